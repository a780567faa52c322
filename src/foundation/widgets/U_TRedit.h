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
// Value, range and decimals of a field, and the state of its focus check.
struct TRealRange {
    double value = 0.0;
    double minVal = 0.0;
    double maxVal = 0.0;
    int cifre = 0;
    bool checking = false;
};
void setValue(QLineEdit &edit, TRealRange &range, double x);
double getValue(QLineEdit &edit, TRealRange &range);
void checkOnFocusLoss(QLineEdit &edit, TRealRange &range, const QFocusEvent *event);
} // namespace redit_detail

// The text of the range error, shown untranslated as the program always has.
inline constexpr const char *kRangeErrorText = "Stringa non valida o fuori intervallo";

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
    // replaced by the middle of the range, which is returned; a number outside the range is
    // returned as it is (the range is enforced when the field loses the focus).
    double Getvalore();

    double minVal() const { return m_range.minVal; }
    void setMinVal(double v) { m_range.minVal = v; }
    double maxVal() const { return m_range.maxVal; }
    void setMaxVal(double v) { m_range.maxVal = v; }
    int cifre() const { return m_range.cifre; }
    void setCifre(int n) { m_range.cifre = n; }

protected:
    // A text that is no number or lies outside the range gives minVal, the error box, the
    // focus back and a beep; otherwise the text is shown again with cifre decimals.
    void focusOutEvent(QFocusEvent *event) override;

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

    double minVal() const { return m_range.minVal; }
    void setMinVal(double v) { m_range.minVal = v; }
    double maxVal() const { return m_range.maxVal; }
    void setMaxVal(double v) { m_range.maxVal = v; }
    int cifre() const { return m_range.cifre; }
    void setCifre(int n) { m_range.cifre = n; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    redit_detail::TRealRange m_range;
};

} // namespace foundation
