// The timed message panel.
#include "cadserver/window/Hint_MESSaggi.h"

#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kelvast {

using platform::handlers::connectHandler;

THint_messaggio::THint_messaggio(QWidget *panel) : QFrame(panel)
{
    setObjectName(QStringLiteral("MessageHint"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    // Mouse events fall through to the widget underneath, so a message lying at the cursor doesn't
    // swallow clicks meant for the drawing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);
    m_timer.setInterval(2000);
    m_timer.setSingleShot(false);
    connectHandler(&m_timer, &QTimer::timeout, this, &THint_messaggio::TimerTimer);
    hide();
}

void THint_messaggio::ShowAt(int x, int y, const QString &text)
{
    QWidget *panel = parentWidget();
    if (!panel)
        return;
    QPoint at = panel->mapFromGlobal(QPoint(x, y));
    QApplication::beep();
    // A running timer is left alone, so a second message arriving 1.5 seconds after the first
    // stays up for only about half a second.
    if (!m_timer.isActive())
        m_timer.start();
    m_text = text;
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text);
    int height = metrics.height();
    if (!m_icon.isNull()) {
        width += m_icon.width() + 1;
        height = std::max(height, m_icon.height());
    }
    m_textHeight = height;
    // With text 100 wide and 14 high and a 16 by 16 icon, the panel becomes 119 by 20.
    const QSize size(width + 2, height + 4);
    // A message near the right or bottom edge is moved back inside the panel.
    at.setX(std::clamp(at.x(), 0, std::max(0, panel->width() - size.width())));
    // The inner max keeps the upper bound from going below 0, which std::clamp requires; a message
    // taller than the panel then sits at 0.
    at.setY(std::clamp(at.y(), 0, std::max(0, panel->height() - size.height())));
    setGeometry(QRect(at, size));
    show();
    raise();
    // Painting happens at once rather than on return to the event loop, so the message appears
    // even while the caller stays busy. User input waits in the queue, but other events may run
    // here.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void THint_messaggio::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    int left = 0;
    if (!m_icon.isNull()) {
        p.drawPixmap(0, 2, m_icon);
        left = m_icon.width() + 1;
    }
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawText(QRect(left, 0, width() - left, m_textHeight + 2), Qt::AlignLeft | Qt::AlignBottom, m_text);
}

void THint_messaggio::TimerTimer()
{
    // The timer repeats, so it must be stopped here; that also lets the next ShowAt start a full
    // interval.
    m_timer.stop();
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace kelvast
