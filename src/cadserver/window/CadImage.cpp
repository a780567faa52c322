// The drawing surface of the CAD window.
#include "cadserver/window/CadImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvast {

// Copies the damaged part of m_surface to the same place on the screen and passes mouse, wheel and
// resize events to the matching callback, if one is set. While frozen it paints nothing and only
// remembers that a paint was asked for.
TCadImage::TCadImage(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TCadImage::SetFrozen(bool frozen)
{
    m_frozen = frozen;
    // However many paints were missed, one update of the whole widget makes up for them.
    if (!frozen && m_missedPaint) {
        m_missedPaint = false;
        update();
    }
}

void TCadImage::paintEvent(QPaintEvent *event)
{
    // Opaque painting: what is not painted now stays as it was on the screen.
    if (m_frozen) {
        m_missedPaint = true;
        return;
    }
    QPainter p(this);
    if (!m_surface.isNull())
        p.drawImage(event->rect(), m_surface, event->rect());
}

void TCadImage::mousePressEvent(QMouseEvent *event)
{
    if (OnMouseDown)
        OnMouseDown(event);
}

void TCadImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click here, so a double click calls OnMouseDown
    // twice.
    if (OnMouseDown)
        OnMouseDown(event);
}

void TCadImage::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

void TCadImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (OnMouseUp)
        OnMouseUp(event);
}

void TCadImage::enterEvent(QEnterEvent *)
{
    if (OnMouseEnter)
        OnMouseEnter();
}

void TCadImage::leaveEvent(QEvent *)
{
    if (OnMouseLeave)
        OnMouseLeave();
}

void TCadImage::wheelEvent(QWheelEvent *event)
{
    if (OnWheel)
        OnWheel(event);
}

void TCadImage::resizeEvent(QResizeEvent *)
{
    if (OnResized)
        OnResized();
}

} // namespace kelvast
