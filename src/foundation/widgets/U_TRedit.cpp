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
    } else {
        range.value = 0.0;
        setValue(edit, range, (range.minVal + range.maxVal) / 2);
    }
    return range.value;
}

void checkOnFocusLoss(QLineEdit &edit, TRealRange &range, const QFocusEvent *event)
{
    // A context menu does not take the focus away from the text, and a window being closed or
    // hidden is no place to complain. While the error box is up the field must not check again.
    // (A window being hidden is already marked hidden when its focus goes.)
    if (range.checking || event->reason() == Qt::PopupFocusReason || edit.window()->isHidden()
        || !edit.isVisibleTo(edit.window()))
        return;
    double v = 0.0;
    if (TryTextToFloat(edit.text(), v) && range.minVal <= v && v <= range.maxVal) {
        setValue(edit, range, v);
        return;
    }
    range.checking = true;
    setValue(edit, range, range.minVal);
    platform::dialogs::messageBox(&edit, QString::fromLatin1(kRangeErrorText), QString(), platform::dialogs::Icon::Critical,
                                  platform::dialogs::Ok);
    edit.setFocus(Qt::OtherFocusReason);
    QApplication::beep();
    range.checking = false;
}

} // namespace redit_detail

TRedit::TRedit(QWidget *owner) : QLineEdit(owner) {}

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

TRBTNedit::TRBTNedit(QWidget *owner) : TButtonEdit(owner) {}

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
