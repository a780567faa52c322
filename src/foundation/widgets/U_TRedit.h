// Edit fields that hold one real number within a range, shown with a fixed number of decimals
// and "." as separator whatever the locale (the project files' form).
//
// The properties can be set from .ui files (as dynamic properties, stdset="0"); set minVal,
// maxVal and cifre before valore, since a value outside the range is ignored.
#pragma once

#include "foundation/widgets/SsButtonEd.h"

#include <QLineEdit>

namespace foundation {

namespace redit_detail {
// Value, range and decimals of a field, the text it held before the user edited it, and the
// state of its check.
struct TRealRange {
    double value = 0.0;
    double minVal = 0.0;
    double maxVal = 0.0;
    int cifre = 0;
    bool checking = false;
    QString before;
};
// The field's texts set by the program (not typed) become its text before editing.
void trackProgramTexts(QLineEdit &edit, TRealRange &range);
void setValue(QLineEdit &edit, TRealRange &range, double x);
double getValue(QLineEdit &edit, TRealRange &range);
// The text checked against the range: true when it is a number within it (shown again with cifre
// decimals when reformat). Otherwise the field shows what it held before the user edited it (when
// that was a number within the range; minVal else), the error box is shown once, the focus comes
// back and false is returned.
bool checkEntry(QLineEdit &edit, TRealRange &range, bool reformat);
void checkOnFocusLoss(QLineEdit &edit, TRealRange &range, const QFocusEvent *event);
void rememberOnFocusIn(QLineEdit &edit, TRealRange &range);
} // namespace redit_detail

// The text of the range error, shown untranslated as the program always has.
inline constexpr const char *kRangeErrorText = "Stringa non valida o fuori intervallo";

// A real-number field's entry checked as leaving the field checks it, the text left as typed
// when it is accepted (a confirmation reads what was typed): false when it was refused (the
// box shown, the field back to what it held before). True for any other widget.
bool CheckRealEntry(QWidget *field);

class TRedit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double minVal READ minVal WRITE setMinVal)
    Q_PROPERTY(double maxVal READ maxVal WRITE setMaxVal)
    Q_PROPERTY(int cifre READ cifre WRITE setCifre)
    Q_PROPERTY(double valore READ Getvalore WRITE Setvalore)

public:
    explicit TRedit(QWidget *owner = nullptr);

    // Ignored unless minVal <= x <= maxVal; otherwise the value, shown with cifre decimals.
    void Setvalore(double x);
    // The number the text holds ("." only, leading blanks allowed). A text that is no number is
    // replaced by the middle of the range, which is returned, unless the user is typing it (the
    // text changed by keys since the program last set it): that text stays as typed and the last
    // value read is returned. A number outside the range is returned as it is (the range is
    // enforced when the field loses the focus).
    double Getvalore();
    // See CheckRealEntry.
    bool CheckEntry();

    double minVal() const { return m_range.minVal; }
    void setMinVal(double v) { m_range.minVal = v; }
    double maxVal() const { return m_range.maxVal; }
    void setMaxVal(double v) { m_range.maxVal = v; }
    int cifre() const { return m_range.cifre; }
    void setCifre(int n) { m_range.cifre = n; }

protected:
    // A text that is no number or lies outside the range is refused: the field shows again what
    // it held before the user edited it (minVal when that was no number within the range), the
    // error box, the focus back and a beep; otherwise the text is shown again with cifre decimals.
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    redit_detail::TRealRange m_range;
};

class TRBTNedit : public TButtonEdit
{
    Q_OBJECT
    Q_PROPERTY(double minVal READ minVal WRITE setMinVal)
    Q_PROPERTY(double maxVal READ maxVal WRITE setMaxVal)
    Q_PROPERTY(int cifre READ cifre WRITE setCifre)
    Q_PROPERTY(double valore READ Getvalore WRITE Setvalore)

public:
    explicit TRBTNedit(QWidget *owner = nullptr);

    void Setvalore(double x);
    double Getvalore();
    bool CheckEntry();

    double minVal() const { return m_range.minVal; }
    void setMinVal(double v) { m_range.minVal = v; }
    double maxVal() const { return m_range.maxVal; }
    void setMaxVal(double v) { m_range.maxVal = v; }
    int cifre() const { return m_range.cifre; }
    void setCifre(int n) { m_range.cifre = n; }

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    redit_detail::TRealRange m_range;
};

} // namespace foundation
