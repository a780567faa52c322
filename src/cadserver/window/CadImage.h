// The drawing surface of the CAD window: shows the back-store picture that the engine draws on
// and hands mouse events to the window.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace kelvast {

class TCadImage : public QWidget
{
public:
    explicit TCadImage(QWidget *parent = nullptr);

    // The picture the engine and the rubber band draw on; shown as it is.
    QImage &Surface() { return m_surface; }
    void SetSurface(QImage image) { m_surface = std::move(image); }
    // While frozen the widget keeps what it last showed: the picture is being drawn (partly on
    // other threads) and a repaint asked for meanwhile waits for the thaw.
    void SetFrozen(bool frozen);
    bool Frozen() const { return m_frozen; }

    std::function<void(QMouseEvent *)> OnMouseDown;
    std::function<void(QMouseEvent *)> OnMouseMove;
    std::function<void(QMouseEvent *)> OnMouseUp;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void(QWheelEvent *)> OnWheel;
    std::function<void()> OnResized;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_surface;
    bool m_frozen = false;
    bool m_missedPaint = false;
};

} // namespace kelvast
