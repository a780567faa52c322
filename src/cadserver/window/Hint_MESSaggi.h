// The small panel over the drawing that shows one engine message at the mouse and hides itself
// two seconds after the first message it was given.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QTimer>

namespace kelvast {

class THint_messaggio : public QFrame
{
    Q_OBJECT

public:
    // The panel lives on `panel` (the drawing's client panel), which frees it; without a panel
    // it shows nothing.
    explicit THint_messaggio(QWidget *panel);

    void SetIcon(const QPixmap &icon) { m_icon = icon; }
    // Shows `text` at the screen point (x, y); the hide timer starts unless it already runs.
    void ShowAt(int x, int y, const QString &text);
    QString Text() const { return m_text; }
    const QTimer &Timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void TimerTimer();

    QTimer m_timer;
    QPixmap m_icon;
    QString m_text;
    int m_textHeight = 0;
};

} // namespace kelvast
