// The length field of the two scale dialogs: a real with '.' as decimal point, whatever the
// locale; a text that does not read as one becomes "0.0" when the field is left, and the field
// takes the focus back.
#pragma once

#include "foundation/core/mie_routine.h"

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QTimer>

namespace kelvast {

inline bool ReadLength(const QString &text, double &value)
{
    return foundation::TryTextToFloat(text.trimmed(), value);
}

// The measured length as the field shows it: fixed, with that many decimals.
inline QString LengthText(double value, int decimals)
{
    return foundation::FloatToTextN(decimals, value);
}

class TLengthExitCheck : public QObject
{
public:
    explicit TLengthExitCheck(QLineEdit *field) : QObject(field), m_field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::FocusOut) {
            double v = 0;
            if (!ReadLength(m_field->text(), v)) {
                m_field->setText(QStringLiteral("0.0"));
                QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(Qt::OtherFocusReason); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_field;
};

} // namespace kelvast
