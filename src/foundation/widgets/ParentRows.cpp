/*
 * Asks the bound windows through their callbacks which parent they show and acts on those that
 * match; settling and closing stop at the first window that refuses.
 */
#include "foundation/widgets/ParentRows.h"

#include <QPointer>
#include <QWidget>

namespace foundation {

void TParentRows::Renamed(const QString &from, const QString &to) const
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;
    for (const TRowsWindow &w : m_windows)
        if (w.shown && w.rename && w.shown() == from)
            w.rename(to);
}

bool TParentRows::Settle(const QString &from) const
{
    for (const TRowsWindow &w : m_windows)
        if (w.shown && w.settle && !from.isEmpty() && w.shown() == from && !w.settle())
            return false;
    return true;
}

bool TParentRows::LetGo(const QStringList &parents) const
{
    for (const TRowsWindow &w : m_windows) {
        if (!w.shown)
            continue;
        const QString shown = w.shown();
        if (shown.isEmpty() || !parents.contains(shown))
            continue;
        // A window without a release counts as refusing. Windows closed earlier in the loop stay
        // closed.
        if (!w.release || !w.release())
            return false;
    }
    return true;
}

std::function<bool()> CloseWindow(QWidget *window)
{
    // The QPointer turns null if the window is destroyed, which counts as closed.
    return [w = QPointer<QWidget>(window)] {
        if (w)
            w->close();
        return !w || !w->isVisible();
    };
}

} // namespace foundation
