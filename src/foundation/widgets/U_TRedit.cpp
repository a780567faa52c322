// Real-number edit fields.
#include "foundation/widgets/U_TRedit.h"

#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <algorithm>

namespace foundation {

namespace redit_detail {

void setValue(QLineEdit &edit, TRealRange &range, double x)
{
    if (!(range.minVal <= x && x <= range.maxVal))
        return;
    range.value = x;
    edit.setText(FloatToTextN(std::clamp(range.cifre, 0, 18), x));
}

double getValue(QLineEdit &edit, TRealRange &range)
{
    double v = 0.0;
    if (TryTextToFloat(edit.text(), v)) {
        range.value = v;
    } else if (edit.isModified()) {
        // Text the user is typing ("-", ".", an emptied field on the way to a number) is theirs
        // until the field's check: writing the middle of the range into it would put the next
        // key after that number. The last value read stands meanwhile.
    } else {
        range.value = 0.0;
        setValue(edit, range, (range.minVal + range.maxVal) / 2);
    }
    return range.value;
}

namespace {

bool inRange(const TRealRange &range, const QString &text, double &v)
{
    return TryTextToFloat(text, v) && range.minVal <= v && v <= range.maxVal;
}

} // namespace

void trackProgramTexts(QLineEdit &edit, TRealRange &range)
{
    // Setting the text clears the modified flag; typing sets it.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit, &range](const QString &text) {
        if (!edit.isModified())
            range.before = text;
    });
}

bool checkEntry(QLineEdit &edit, TRealRange &range, bool reformat)
{
    double v = 0.0;
    if (inRange(range, edit.text(), v)) {
        if (reformat)
            setValue(edit, range, v);
        return true;
    }
    // What the field held before the user edited it comes back: a refused entry changes nothing.
    range.checking = true;
    if (inRange(range, range.before, v))
        edit.setText(range.before);
    else
        setValue(edit, range, range.minVal);
    platform::dialogs::messageBox(&edit, QString::fromLatin1(kRangeErrorText), QString(), platform::dialogs::Icon::Critical,
                                  platform::dialogs::Ok);
    edit.setFocus(Qt::OtherFocusReason);
    QApplication::beep();
    range.checking = false;
    return false;
}

void checkOnFocusLoss(QLineEdit &edit, TRealRange &range, const QFocusEvent *event)
{
    // A context menu does not take the focus away from the text, and a window being closed or
    // hidden is no place to complain. While the error box is up the field must not check again.
    // (A window being hidden is already marked hidden when its focus goes.)
    if (range.checking || event->reason() == Qt::PopupFocusReason || edit.window()->isHidden()
        || !edit.isVisibleTo(edit.window()))
        return;
    checkEntry(edit, range, true);
}

void rememberOnFocusIn(QLineEdit &edit, TRealRange &range)
{
    if (!range.checking && !edit.isModified())
        range.before = edit.text();
}

} // namespace redit_detail

bool CheckRealEntry(QWidget *field)
{
    if (auto *edit = qobject_cast<TRedit *>(field))
        return edit->CheckEntry();
    if (auto *edit = qobject_cast<TRBTNedit *>(field))
        return edit->CheckEntry();
    return true;
}

TRedit::TRedit(QWidget *owner) : QLineEdit(owner)
{
    redit_detail::trackProgramTexts(*this, m_range);
}

bool TRedit::CheckEntry()
{
    return m_range.checking || redit_detail::checkEntry(*this, m_range, false);
}

void TRedit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    redit_detail::rememberOnFocusIn(*this, m_range);
}

void TRedit::Setvalore(double x)
{
    redit_detail::setValue(*this, m_range, x);
}

double TRedit::Getvalore()
{
    return redit_detail::getValue(*this, m_range);
}

void TRedit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    redit_detail::checkOnFocusLoss(*this, m_range, event);
}

TRBTNedit::TRBTNedit(QWidget *owner) : TButtonEdit(owner)
{
    redit_detail::trackProgramTexts(*this, m_range);
}

bool TRBTNedit::CheckEntry()
{
    return m_range.checking || redit_detail::checkEntry(*this, m_range, false);
}

void TRBTNedit::focusInEvent(QFocusEvent *event)
{
    TButtonEdit::focusInEvent(event);
    redit_detail::rememberOnFocusIn(*this, m_range);
}

void TRBTNedit::Setvalore(double x)
{
    redit_detail::setValue(*this, m_range, x);
}

double TRBTNedit::Getvalore()
{
    return redit_detail::getValue(*this, m_range);
}

void TRBTNedit::focusOutEvent(QFocusEvent *event)
{
    TButtonEdit::focusOutEvent(event);
    redit_detail::checkOnFocusLoss(*this, m_range, event);
}

} // namespace foundation
