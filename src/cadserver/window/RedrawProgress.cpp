// The progress window of a long redraw.
#include "cadserver/window/RedrawProgress.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/d_form_messaggi.h"
#include "drawing/core/NRPTraduci.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace kelvast {

using drawing::TranslateText;

TRedrawProgress::TRedrawProgress(QWidget *owner, TCadImage *surface) : m_owner(owner), m_surface(surface) {}

TRedrawProgress::~TRedrawProgress()
{
    close();
}

void TRedrawProgress::Step(int64_t done, int64_t total) noexcept
{
    try {
        if (done == 0 && total > 0 && m_depth == 0) {
            m_depth = 1;
            m_clock.start();
            return;
        }
        if (done == 0 && total > 0) {
            ++m_depth;
            return;
        }
        if (done >= total) {
            if (m_depth > 0 && --m_depth == 0)
                close();
            return;
        }
        if (m_depth != 1)
            return;
        const int64_t now = m_clock.elapsed();
        if (now < m_delayMs)
            return;
        if (m_window && now - m_lastUpdateMs < kIntervalMs)
            return;
        m_lastUpdateMs = now;
        show(done, total);
    } catch (...) {
        // A window that cannot be shown leaves the redraw to go on without it.
    }
}

void TRedrawProgress::show(int64_t done, int64_t total)
{
    const bool first = !m_window;
    if (first) {
        m_window = std::make_unique<TDialogoMessaggi>(m_owner);
        m_window->setWindowTitle(TranslateText(QStringLiteral("Rigenerazione")));
        m_window->SetPhase(TranslateText(QStringLiteral("RIGENERAZIONE DISEGNO")));
        m_window->SetRange(0, 1000);
        ++m_timesShown;
        // The picture is half drawn, partly by other threads: the surface keeps showing the
        // last one until the redraw ends.
        if (m_surface)
            m_surface->SetFrozen(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    m_window->SetPosition(static_cast<int32_t>(std::clamp<int64_t>(done * 1000 / std::max<int64_t>(total, 1), 0, 1000)));
    m_window->SetInformation(TranslateText(QStringLiteral("Entità ridisegnate: %1 di %2")).arg(done).arg(total));
    if (first) {
        m_window->show();
        m_window->raise();
    }
    // The user's input and the timers wait: a redraw started by either would go over this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

void TRedrawProgress::close()
{
    m_depth = 0;
    if (m_window) {
        m_window->hide();
        m_window.reset();
    }
    if (m_surface && m_surface->Frozen())
        m_surface->SetFrozen(false);
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace kelvast
