// The progress window of a long redraw: the engine tells how far its walk of the records is, and
// once a redraw has lasted a while the window shows the bar, brought up to date a few times a
// second, until the picture is done. Short redraws show nothing.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace kelvast {

class TCadImage;
class TDialogoMessaggi;

class TRedrawProgress
{
public:
    TRedrawProgress(QWidget *owner, TCadImage *surface);
    ~TRedrawProgress();
    TRedrawProgress(const TRedrawProgress &) = delete;
    TRedrawProgress &operator=(const TRedrawProgress &) = delete;

    // The engine's report: (0, total) starts a redraw, done >= total ends it. A redraw started
    // inside another one (a client called while the bar let events through) counts as the outer.
    void Step(int64_t done, int64_t total) noexcept;

    // How long a redraw runs before the bar shows, and the least time between two updates.
    void SetDelay(int milliseconds) { m_delayMs = milliseconds; }
    int Delay() const { return m_delayMs; }
    static constexpr int kDefaultDelayMs = 700;
    static constexpr int kIntervalMs = 100;

    // The window while a redraw shows it (nullptr otherwise), and how many redraws showed it.
    TDialogoMessaggi *Window() const { return m_window.get(); }
    int TimesShown() const { return m_timesShown; }

private:
    void show(int64_t done, int64_t total);
    void close();

    QWidget *m_owner;
    TCadImage *m_surface;
    std::unique_ptr<TDialogoMessaggi> m_window;
    QElapsedTimer m_clock;
    int64_t m_lastUpdateMs = 0;
    int m_depth = 0;
    int m_delayMs = kDefaultDelayMs;
    int m_timesShown = 0;
    bool m_cursorSet = false;
};

} // namespace kelvast
