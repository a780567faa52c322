// Drives a window the way a user does: controls are found by name (objectName), clicks are
// mouse clicks, texts and keys are typed into the widget that has the keyboard focus. Nothing
// here calls a handler: whatever runs, runs because a widget received an event.
//
// A name that names no control (or not one of the wanted kind) fails the test with that name and
// throws, which ends the test or the dialog script it happened in.
#pragma once

#include <QString>
#include <QWidget>
#include <stdexcept>

namespace testsupport {

class ELookupFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FormDriver
{
public:
    // Shows the window of root when hidden and makes it the active window, so that the focus
    // moves as it does on a screen.
    explicit FormDriver(QWidget *root);

    QWidget *root() const { return m_root; }

    // The control of that name under root (root itself included), of the wanted kind.
    template <class T = QWidget>
    T *find(const QString &name) const
    {
        T *w = qobject_cast<T *>(findWidget(name));
        if (!w)
            lookupFailed(name, T::staticMetaObject.className());
        return w;
    }

    // Clicks into the control (which takes the focus), selects its whole text and types the new
    // one. Line edits, combo boxes with an edit field, spin boxes and text edits.
    void setText(const QString &name, const QString &text);
    // Left click in the middle of the control (button, check box, ...).
    void click(const QString &name);
    // Clicks a check box or radio button until it shows the wanted state.
    void tick(const QString &name, bool on = true);
    // Clicks a cell of a table. Grids that keep their headings in row 0 (TStringGrid) are
    // addressed by their own row numbers (data from 1); other tables by Qt's rows.
    void pickCell(const QString &name, int col, int row);
    // Ticks or clears the check box of a row of a list or tree (clicks the row, then Space).
    void tickItem(const QString &name, int row, bool on = true);
    // Clicks a row of a list, tree or table (Qt's rows, first column).
    void pickRow(const QString &name, int row);
    // Clicks the tab of a tab widget that shows that caption.
    void chooseTab(const QString &name, const QString &caption);
    // Moves a combo box to the item with that text with the arrow keys, as the keyboard does.
    void chooseItem(const QString &name, const QString &text);

    // Keys to the widget that has the focus now.
    void typeKeys(const QString &text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The widget that has the keyboard focus; fails the test when none has.
    QWidget *focused() const;

    // Control's text as shown (line edits, labels, buttons, combo boxes, text edits).
    QString text(const QString &name) const;

private:
    QWidget *findWidget(const QString &name) const;
    [[noreturn]] void lookupFailed(const QString &name, const char *kind) const;
    void focusByClick(QWidget *w, QPoint at);

    QWidget *m_root;
};

} // namespace testsupport
