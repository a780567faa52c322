// Driving windows through their widgets.
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVariant>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Rows of a grid that keeps its headings in row 0 are one above Qt's rows; such a grid says so
// with this property.
int qtRowOf(QAbstractItemView *view, int row)
{
    // A view without the property gives an invalid QVariant, which reads as false, and the row
    // stays as it is. With it, row 0 becomes -1, which pickCell takes as the heading, and row 1
    // becomes Qt's row 0.
    const QVariant headingRow = view->property("headingRowIsZero");
    return headingRow.toBool() ? row - 1 : row;
}

} // namespace

// The root may be any widget inside a window; it is the enclosing window that is shown and
// activated, since key events and focus depend on it. A null root throws, because no later call
// could work, while a window that stays inactive is only reported.
FormDriver::FormDriver(QWidget *root) : m_root(root)
{
    if (!root) {
        ADD_FAILURE() << "no window to drive";
        throw ELookupFailed("no window to drive");
    }
    QWidget *window = root->window();
    if (!window->isVisible())
        window->show();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        // The activation is queued: let it through before asking, since the platform window
        // counts as active already while a sibling of the same owner has the focus.
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() != window && !QTest::qWaitForWindowActive(window))
            ADD_FAILURE() << "window " << window->objectName().toStdString() << " did not become active";
    }
}

// findChild() looks at descendants only, so the root's own name is compared first. Answers null
// when nothing matches.
QWidget *FormDriver::findWidget(const QString &name) const
{
    if (m_root->objectName() == name)
        return m_root;
    return m_root->findChild<QWidget *>(name);
}

// Reports and throws: the report marks the test as failed even if the exception is caught, and the
// exception keeps the caller from going on with a missing control.
void FormDriver::lookupFailed(const QString &name, const char *kind) const
{
    const std::string what = "no control \"" + name.toStdString() + "\" (" + kind + ") in "
                             + m_root->metaObject()->className() + " " + m_root->objectName().toStdString();
    ADD_FAILURE() << what;
    throw ELookupFailed(what);
}

// Clicks at a point in w's own coordinates. A control the user could not reach is refused first;
// isVisible() is also false when a parent is hidden, for instance on a tab page not shown.
void FormDriver::focusByClick(QWidget *w, QPoint at)
{
    if (!w->isVisible() || !w->isEnabled()) {
        ADD_FAILURE() << "control " << w->objectName().toStdString() << " is hidden or disabled";
        throw ELookupFailed("control not usable: " + w->objectName().toStdString());
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

void FormDriver::setText(const QString &name, const QString &text)
{
    QWidget *w = find(name);
    // The click goes to target, the part that takes the mouse: the inner line edit of an editable
    // combo box, or the viewport of a scrolling text edit. w is kept for the focus check.
    QWidget *target = w;
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        target = combo->lineEdit();
    else if (auto *edit = qobject_cast<QTextEdit *>(w))
        target = edit->viewport();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        target = plain->viewport();
    // Near the left edge, clear of a button a control may hold at its right.
    focusByClick(target, QPoint(4, target->height() / 2));
    // The focus may rest on w or on a child such as a combo box's line edit. isAncestorOf() is
    // false for the widget itself, so both are tested.
    if (!w->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != w) {
        ADD_FAILURE() << "control " << name.toStdString() << " did not take the focus";
        throw ELookupFailed("no focus: " + name.toStdString());
    }
    // Selecting everything makes the first typed key replace the old text. An empty text types no
    // key, so the selection has to be deleted explicitly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    else
        QTest::keyClicks(QApplication::focusWidget(), text);
}

void FormDriver::click(const QString &name)
{
    QWidget *w = find(name);
    focusByClick(w, w->rect().center());
}

// Clicks only while the state differs, so a button already right is left alone. A partly checked
// box counts as checked: clearing it goes from partly checked to checked to unchecked, two clicks.
// A button that does not follow, such as the chosen radio button of a group when asked to go off,
// fails the check at the end.
void FormDriver::tick(const QString &name, bool on)
{
    auto *b = find<QAbstractButton>(name);
    if (!b->isCheckable()) {
        ADD_FAILURE() << "control " << name.toStdString() << " cannot be ticked";
        throw ELookupFailed("not checkable: " + name.toStdString());
    }
    // On the box itself: a check box stretched by its layout is not hit right of its caption.
    // A tri-state box may need two clicks.
    for (int i = 0; i < 3 && b->isChecked() != on; ++i)
        focusByClick(b, QPoint(6, b->height() / 2));
    EXPECT_EQ(b->isChecked(), on) << "control " << name.toStdString();
}

void FormDriver::pickCell(const QString &name, int col, int row)
{
    auto *view = find<QTableView>(name);
    const int qtRow = qtRowOf(view, row);
    if (qtRow < 0) {
        QHeaderView *header = view->horizontalHeader();
        // The section position already allows for horizontal scrolling; half the width leads to
        // the middle of the heading. A section at 100 that is 60 wide is clicked at x = 130.
        const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
        focusByClick(header->viewport(), QPoint(x, header->height() / 2));
        return;
    }
    const QModelIndex index = view->model() ? view->model()->index(qtRow, col) : QModelIndex();
    if (!index.isValid()) {
        ADD_FAILURE() << "grid " << name.toStdString() << " has no cell " << col << ", " << row;
        throw ELookupFailed("no cell in " + name.toStdString());
    }
    // Scrolling comes first, because visualRect() gives a place in the viewport and a cell out of
    // view has none that can be clicked.
    view->scrollTo(index);
    focusByClick(view->viewport(), view->visualRect(index).center());
}

// Here row is Qt's own row, with no allowance for a heading row: in a grid with headings in row 0,
// pickCell's row 1 is row 0 here. Only top-level rows of a tree can be reached.
void FormDriver::pickRow(const QString &name, int row)
{
    auto *view = find<QAbstractItemView>(name);
    const QModelIndex index = view->model() ? view->model()->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        ADD_FAILURE() << "list " << name.toStdString() << " has no row " << row;
        throw ELookupFailed("no row in " + name.toStdString());
    }
    view->scrollTo(index);
    focusByClick(view->viewport(), view->visualRect(index).center());
}

void FormDriver::chooseTab(const QString &name, const QString &caption)
{
    auto *tabs = find<QTabWidget>(name);
    // The caption must match exactly, including any "&" that marks a shortcut letter; the first
    // match wins.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
            // A disabled tab ignores the click, which shows up here as an index that did not move.
            EXPECT_EQ(tabs->currentIndex(), i) << "tab " << caption.toStdString() << " of " << name.toStdString();
            return;
        }
    ADD_FAILURE() << "tab widget " << name.toStdString() << " has no tab \"" << caption.toStdString() << "\"";
    throw ELookupFailed("no tab in " + name.toStdString());
}

void FormDriver::tickItem(const QString &name, int row, bool on)
{
    auto *view = find<QAbstractItemView>(name);
    const QModelIndex index = view->model() ? view->model()->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        ADD_FAILURE() << "list " << name.toStdString() << " has no row " << row;
        throw ELookupFailed("no row in " + name.toStdString());
    }
    view->scrollTo(index);
    // The click makes the row current, so that Space below acts on it. It may also change the tick
    // by itself, which is why the state is read only afterwards.
    focusByClick(view->viewport(), view->visualRect(index).center());
    // Reads the model afresh at each call. A partly checked row, or one without a check state,
    // counts as not ticked.
    const auto state = [&] { return index.data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    if (state() != on)
        QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(state(), on) << "row " << row << " of " << name.toStdString();
}

void FormDriver::chooseItem(const QString &name, const QString &text)
{
    auto *combo = find<QComboBox>(name);
    const int target = combo->findText(text);
    if (target < 0) {
        ADD_FAILURE() << "combo box " << name.toStdString() << " has no item \"" << text.toStdString() << "\"";
        throw ELookupFailed("no item in " + name.toStdString());
    }
    // Keys move the choice, as a user would, so the box must have the focus; opening its list is
    // not needed.
    combo->setFocus(Qt::TabFocusReason);
    while (combo->currentIndex() != target) {
        const int before = combo->currentIndex();
        // One item at a time: from index 1 to 4 takes three Down keys. With nothing chosen the
        // index is -1 and Down is pressed as well.
        QTest::keyClick(combo, before < target ? Qt::Key_Down : Qt::Key_Up);
        // A key that moves nothing would repeat for ever, so the loop gives up with a failure.
        if (combo->currentIndex() == before) {
            ADD_FAILURE() << "combo box " << name.toStdString() << " did not move to \"" << text.toStdString() << "\"";
            return;
        }
    }
}

// Asks the whole application, not just the root, so typeKeys and pressKey also reach another
// window of the program that has taken the focus.
QWidget *FormDriver::focused() const
{
    QWidget *w = QApplication::focusWidget();
    if (!w) {
        ADD_FAILURE() << "no widget has the keyboard focus";
        throw ELookupFailed("no focus");
    }
    return w;
}

void FormDriver::typeKeys(const QString &text)
{
    QTest::keyClicks(focused(), text);
}

void FormDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(focused(), key, modifiers);
}

// Reads what the control holds according to its kind; a button's caption keeps its "&". Any kind
// not listed answers with its window title, which makes this work for the window itself.
QString FormDriver::text(const QString &name) const
{
    QWidget *w = find(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    return w->windowTitle();
}

} // namespace testsupport
