// A parent list and the windows open on the rows of one of its parents (the contours list and a
// contour's vertices, the 3D models list and a model's vertices, the axes list and an axis's
// vertices, crossfall nodes, grade line, sections or road attributes): one door for a parent
// renamed or deleted in its list while a window shows its rows (see docs/grid-editor.md).
// - renamed: the window takes the new name (its title, and its next save files the rows under
//   it), once the list wrote the rename through the register of names;
// - deleted: the window is closed as its own close does, with its save question; Annulla (or a
//   save that failed) keeps the window, and the list keeps the parent.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace foundation {

// A window showing the rows of one parent, as the parent's list sees it.
struct TRowsWindow {
    // The parent whose rows the window shows; empty while it shows none (closed).
    std::function<QString()> shown;
    // That parent renamed in the list: the window takes the new name.
    std::function<void(const QString &name)> rename;
    // That parent deleted: the window's own close, its save question first. False: it stays
    // (Annulla, a save that failed).
    std::function<bool()> release;
    // Before a rename of that parent is written: what the window keeps aside under the parent's
    // name until its rows are filed (a 3D model's build of rows not saved yet) is settled by its
    // save question, as leaving the parent does. False (Annulla, a save that failed): the rename
    // is given up. None: nothing to settle.
    std::function<bool()> settle = {};
};

class TParentRows
{
public:
    // The windows a list hands its parents to (a list bound to another window forgets the
    // earlier). What else names the parent is the register's (foundation/core/NameRegister.h),
    // which the list's own rename and delete go through, whatever window is bound.
    void Bind(std::vector<TRowsWindow> windows) { m_windows = std::move(windows); }
    void Clear() { m_windows.clear(); }
    // After a rename confirmed in the list and written through the register: every window on
    // `from` takes `to`.
    // Before a rename of `from` is written: every window on it settles what it keeps under the
    // name (TRowsWindow::settle). False when one would not: the list gives the rename up.
    bool Settle(const QString &from) const;
    void Renamed(const QString &from, const QString &to) const;
    // Before the parents named go from the list: every window showing one of them closes as its
    // own close does. False when one stayed: the list then keeps every row.
    bool LetGo(const QStringList &parents) const;

private:
    std::vector<TRowsWindow> m_windows;
};

// The lists move and erase what a parent's name keys through foundation/core/NameRegister.h.

// A release for a window whose own close asks and saves: closed, it answers whether it went.
std::function<bool()> CloseWindow(QWidget *window);

} // namespace foundation
