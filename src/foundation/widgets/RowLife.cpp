#include "foundation/widgets/RowLife.h"

#include "foundation/core/GridRows.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/handlers.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace foundation {

TRowLife::TRowLife(TGridEditor &editor, TRowStore store)
    : QObject(&editor), m_editor(editor), m_store(std::move(store)), m_formType(editor.Form()->metaObject())
{
    watchGrid();
    // The user's own choices of a row: a mouse press or a key in the grid.
    m_editor.Grid()->installEventFilter(this);
    m_editor.Grid()->viewport()->installEventFilter(this);
    // A window shown again after its rows changed while it was hidden shows its current row.
    m_editor.Form()->installEventFilter(this);
    // A reset is watched again once it is over, and only while the grid stands: a grid's own
    // model resets while the grid is being destroyed (its children go before it).
    if (QAbstractItemModel *model = m_editor.Grid()->model()) {
        // Rows changed by a command of the editor's own (a shift, a reorder, a redraw, an
        // import): the edit bar shows the current row again once the change is done.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { rowsChanged(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { rowsChanged(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { rowsChanged(); });
        connect(model, &QAbstractItemModel::rowsMoved, this, [this] { rowsChanged(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { rowsChanged(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this, grid = QPointer<QTableView>(m_editor.Grid())] {
            QMetaObject::invokeMethod(
                this,
                [this, grid] {
                    if (grid)
                        watchGrid();
                },
                Qt::QueuedConnection);
        });
    }
}

void TRowLife::rowsChanged()
{
    // A window being destroyed (its grid's model resets as its children go, no longer of its own
    // type) or hidden shows nothing.
    if (m_busy || m_showing || m_showQueued || m_editor.Form()->metaObject() != m_formType)
        return;
    if (!m_editor.Form()->isVisible()) {
        m_changedHidden = true;
        return;
    }
    queueShow();
}

void TRowLife::queueShow()
{
    m_showQueued = true;
    m_barAtChange = m_editor.EditBarState();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_showQueued)
                platform::handlers::guarded(m_editor.Form(), [this] { showAfterChange(); });
        },
        Qt::QueuedConnection);
}

void TRowLife::showAfterChange()
{
    m_showQueued = false;
    const int row = Current();
    // A new row shows its proposal, a row input the points it holds; a bar set since (by the
    // user's typing or choice, or by the editor itself: the next row's values, a renumbering)
    // stays as it was set; a hidden window shows nothing (its current-row handler moves the CAD
    // cursor).
    if (row < 1 || row > Count() || isNew(row) || (m_input.row == row && m_input.taken > 0) || !m_editor.Form()->isVisible()
        || m_editor.EditBarPending() || m_editor.EditBarState() != m_barAtChange)
        return;
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_store.show(row);
}

int TRowLife::given(int row)
{
    if (m_turn)
        m_turnRow = row;
    return row;
}

void TRowLife::watchGrid()
{
    QObject::disconnect(m_watch);
    if (QItemSelectionModel *selection = m_editor.Grid()->selectionModel())
        m_watch = connect(selection, &QItemSelectionModel::currentRowChanged, this,
                          [this](const QModelIndex &current) { chosen(current.isValid() ? current.row() + 1 : 0); });
}

bool TRowLife::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor.Form()) {
        // Shown again: the rows that changed meanwhile are shown once the window's own showing is
        // done (its handlers may set the bar first; what they set then stays).
        if (event->type() == QEvent::Show && m_changedHidden && m_editor.Form()->metaObject() == m_formType) {
            m_changedHidden = false;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_showQueued && !m_busy && !m_showing && m_editor.Form()->isVisible())
                        queueShow();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        // The row made current while the event is handled is the user's choice; the turn ends
        // with the events of this turn of the event loop.
        if (!m_userTurn) {
            m_userTurn = true;
            QMetaObject::invokeMethod(this, [this] { m_userTurn = false; }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool TRowLife::isNew(int row) const
{
    return row >= 1 && row <= Count() && ((m_store.isNew && m_store.isNew(row)) || row == m_partRow);
}

int TRowLife::Count() const
{
    return m_store.count();
}

int TRowLife::Current() const
{
    if (m_store.current)
        return m_store.current();
    const QModelIndex current = m_editor.Grid()->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void TRowLife::place(int row, bool show)
{
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        QTableView *grid = m_editor.Grid();
        if (row >= 1) {
            if (auto *strings = qobject_cast<TStringGrid *>(grid)) {
                const QSignalBlocker block(strings);
                strings->SetRow(row);
            } else if (QItemSelectionModel *selection = grid->selectionModel()) {
                const QModelIndex index = grid->model()->index(row - 1, std::max(0, grid->currentIndex().column()));
                const QSignalBlocker block(selection);
                selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                grid->scrollTo(index);
                grid->viewport()->update();
            }
        }
        if (m_store.setCurrent)
            m_store.setCurrent(row);
    }
    const QScopedValueRollback<bool> showing(m_showing, m_showing || show);
    if (show)
        m_showQueued = false;
    if (show && row >= 1)
        m_store.show(row);
    else if (show && m_store.showNone)
        m_store.showNone();
    else if (show)
        m_editor.ClearPanel();
    else if (row >= 1)
        m_editor.ShowRowNumber(row, Count());
}

int TRowLife::Open()
{
    // A new row's input takes the place of a row's own.
    m_input = {};
    m_inputEndQueued = false;
    Sweep();
    int after = Current();
    if (after < 1 || after > Count())
        after = Count();
    int row = 0;
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        row = m_store.open(after);
        if (row < 1)
            return 0;
        m_store.refresh();
    }
    place(row, false);
    m_opened = true;
    m_openRow = row;
    return row;
}

bool TRowLife::Sweep()
{
    m_sweepQueued = false;
    if (!m_store.sweep)
        return false;
    if (m_store.anyNew && !m_store.anyNew() && m_partRow == 0) {
        m_opened = false;
        return false;
    }
    const int current = Current();
    const auto isNew = [this](int r) { return (m_store.isNew && m_store.isNew(r)) || r == m_partRow; };
    const bool givenUp = current >= 1 && current <= Count() && isNew(current);
    const int row = RowAfterSweep(current, Count(), isNew);
    // A row's own input stays on its row, which moves up past the new rows swept before it.
    int sweptBefore = 0;
    for (int r = 1; m_input.row >= 1 && r <= m_input.row && r <= Count(); ++r)
        sweptBefore += isNew(r) ? 1 : 0;
    const bool inputOnNew = m_input.row >= 1 && isNew(m_input.row);
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        m_opened = false;
        // The store takes out the half-made row as one of its new rows (it knows it as such).
        const bool swept = m_store.sweep();
        m_partRow = 0;
        if (!swept)
            return false;
        if (inputOnNew)
            m_input = {};
        else
            m_input.row -= sweptBefore;
        m_store.refresh();
    }
    place(std::min(row, Count()), givenUp);
    return true;
}

int TRowLife::Target()
{
    // A point of the CAD window writes the row it was given, or none.
    if (m_turn)
        return m_turnRow >= 1 && m_turnRow <= Count() && Current() == m_turnRow ? m_turnRow : 0;
    // Rows changed by a command just before, the event loop not run since: the bar shows the
    // current row as it now stands before it is written.
    if (m_showQueued)
        showAfterChange();
    const int current = Current();
    if (isNew(current))
        return current;
    Sweep();
    return Current();
}

void TRowLife::Removed(int first)
{
    m_partRow = 0;
    // The rows moved under a row input: none of its points goes anywhere now.
    m_input = {};
    m_inputEndQueued = false;
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        m_store.refresh();
    }
    const int n = Count();
    place(n > 0 ? std::clamp(first, 1, n) : 0, true);
}

void TRowLife::ShowCurrent()
{
    const int row = Current();
    place(row >= 1 && row <= Count() ? row : 0, true);
}

int TRowLife::PointRow(const std::function<void(int row)> &opened)
{
    const int current = Current();
    if (isNew(current))
        return given(current);
    int row = 0;
    if (!m_sweepQueued && m_opened && isNew(m_openRow)) {
        // The new row still open, where no choice of the user's gave it up: the point goes there.
        row = m_openRow;
        place(row, false);
    } else {
        // Another row chosen instead: the next new row opens after it.
        row = Open();
    }
    // The bar showed another row meanwhile: the new row's proposal again.
    if (row >= 1 && opened)
        opened(row);
    return given(row);
}

int TRowLife::PartRow(int part, const std::function<void(int row)> &opened)
{
    if (part <= 1) {
        m_partRow = PointRow(opened);
        return given(m_partRow);
    }
    // A choice of the user's that gave the row up is done first: the point then finds no row.
    if (m_sweepQueued)
        sweepChosen();
    const int row = m_partRow;
    if (row < 1 || row > Count() || !m_opened || row != m_openRow)
        return given(0);
    if (Current() != row)
        place(row, false);
    return given(row);
}

void TRowLife::sweepChosen()
{
    const bool half = m_partRow >= 1;
    if (Sweep() && half && m_store.halfGivenUp)
        m_store.halfGivenUp();
}

void TRowLife::Complete()
{
    m_partRow = 0;
}

int TRowLife::HalfMadeRow() const
{
    return m_partRow;
}

void TRowLife::Choose(const std::function<void()> &select)
{
    const QScopedValueRollback<bool> turn(m_userTurn, true);
    select();
    // A select that keeps the grid's signals still: the row chosen ends a row input all the same.
    if (m_input.row >= 1 && Current() >= 1 && Current() != m_input.row)
        chosen(Current());
}

void TRowLife::chosen(int row)
{
    // A row the user chose while a row's own input runs ends that input once the choice is done
    // (or at its next point, whichever comes first): the row it started on stays as filed.
    if (!m_busy && m_userTurn && m_input.row >= 1 && row >= 1 && row != m_input.row && !m_inputEndQueued) {
        m_inputEndQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this, id = m_input.id] {
                if (m_inputEndQueued && m_input.id == id)
                    platform::handlers::guarded(m_editor.Form(), [this] { endRowInputChosen(); });
            },
            Qt::QueuedConnection);
    }
    // A row the user chose while a new row is open gives the new row up: swept once the choice is
    // done (a click goes on selecting after the current row changed), or at the next gesture. A
    // row the editor makes current itself (a redraw going back to the first row) gives none up.
    if (m_busy || !m_opened || !m_userTurn || m_sweepQueued || row < 1 || row > Count() || isNew(row))
        return;
    m_sweepQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_sweepQueued)
                platform::handlers::guarded(m_editor.Form(), [this] { sweepChosen(); });
        },
        Qt::QueuedConnection);
}

void TRowLife::StartRowInput(int parts, std::function<void()> ended, int row)
{
    if (row < 1)
        row = Current();
    m_inputEndQueued = false;
    m_input = {};
    if (row < 1 || row > Count())
        return;
    m_input.row = row;
    m_input.parts = std::max(1, parts);
    m_input.id = ++m_inputIds;
    m_input.ended = std::move(ended);
}

int TRowLife::RowInputPoint()
{
    // A choice of the user's that ended the input is done first: the point then finds no row.
    if (m_inputEndQueued)
        endRowInputChosen();
    const int row = m_input.row;
    if (row < 1 || row > Count())
        return given(0);
    if (Current() != row)
        place(row, true);
    ++m_input.taken;
    return given(row);
}

void TRowLife::EndRowInput()
{
    const TRowInput input = std::exchange(m_input, {});
    m_inputEndQueued = false;
    // Points held in the edit bar, not all in: the bar shows the row as filed again.
    if (input.row >= 1 && input.row <= Count() && input.taken > 0 && input.taken < input.parts && Current() == input.row)
        place(input.row, true);
}

void TRowLife::RowsMoved(const std::function<int(int row)> &where)
{
    if (m_input.row < 1)
        return;
    const int row = where(m_input.row);
    if (row >= 1 && row <= Count()) {
        m_input.row = row;
        return;
    }
    // The row is gone: its input ends.
    m_inputEndQueued = true;
    endRowInputChosen();
}

void TRowLife::endRowInputChosen()
{
    m_inputEndQueued = false;
    const TRowInput input = std::exchange(m_input, {});
    if (input.ended)
        input.ended();
}

} // namespace foundation
