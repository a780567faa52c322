// The edit field with a button.
#include "foundation/widgets/SsButtonEd.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>

namespace foundation {

TCustomButtonEdit::TCustomButtonEdit(QWidget *owner) : QLineEdit(owner), m_button(new QPushButton(this))
{
    m_button->setObjectName(QStringLiteral("Button"));
    // The button is part of the field: never a tab stop, and clicking it leaves the focus in
    // the text, so the field's own focus checks do not run.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &TCustomButtonEdit::ButtonClick);
    placeButton();
}

void TCustomButtonEdit::setCtl3D(bool on)
{
    m_ctl3D = on;
    placeButton();
}

void TCustomButtonEdit::ButtonClick()
{
    DoButtonClick();
    setFocus(Qt::OtherFocusReason);
}

void TCustomButtonEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TCustomButtonEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        placeButton();
}

void TCustomButtonEdit::placeButton()
{
    // The client area is inside the frame the style draws.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect client = rect().adjusted(frame, frame, -frame, -frame);
    const int flat = (hasFrame() && !m_ctl3D) ? 1 : 0;
    const int side = std::max(0, client.height() - 2 * flat);
    m_button->setGeometry(client.left() + client.width() - side - flat, client.top() + flat, side, side);
    // The text stops short of the button.
    setTextMargins(0, 0, side + flat, 0);
}

TButtonEdit::TButtonEdit(QWidget *owner) : TCustomButtonEdit(owner) {}

void TButtonEdit::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    showGlyph();
}

void TButtonEdit::setNumGlyphs(int count)
{
    if (count < 1 || count > 4)
        throw ERangeError("NumGlyphs fuori intervallo (1..4)");
    m_numGlyphs = count;
    showGlyph();
}

void TButtonEdit::showGlyph()
{
    if (m_glyph.isNull()) {
        Button()->setIcon(QIcon());
        return;
    }
    const int width = m_glyph.width() / m_numGlyphs;
    Button()->setIcon(QIcon(m_glyph.copy(0, 0, width, m_glyph.height())));
}

void TButtonEdit::DoButtonClick()
{
    emit OnButtonClick();
}

} // namespace foundation
