/*
 * Feeds a table view from a store of cell texts, fits its column widths and carries rows between
 * grids by drag and drop. The model keeps its own row count beside the store's: the store changes
 * first, then the matching model method is called, and the signals it emits move the view and wake
 * the column fitter. Store rows count from 1 and model rows from 0, so conversions run through all
 * three classes. A drag packs the selected rows, and the receiving grid only announces them with a
 * signal, leaving the change of the store to whoever listens.
 */
#include "survey/forms/PointGridView.h"

#include "drawing/core/NRPTraduci.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace survey {

// --- model ------------------------------------------------------------------------------------

TCellsModel::TCellsModel(QStringList headers, std::function<int()> rowCount, TCell cell, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_rowCount(std::move(rowCount)), m_cell(std::move(cell))
{
    // The count is cached because a Qt view must go on seeing the old number of rows until the
    // begin and end calls announce the change.
    m_rows = m_rowCount();
}

int TCellsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TCellsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant TCellsModel::data(const QModelIndex &index, int role) const
{
    // The limit is the cached m_rows, not the store's count, so the view and the model agree
    // between two notifications.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= m_rows)
        return {};
    return m_cell(index.row() + 1, index.column());
}

QVariant TCellsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_headers.size() ? drawing::TranslateText(m_headers.at(section)) : QString();
}

void TCellsModel::Sync()
{
    const int rows = m_rowCount();
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (m_rows > 0) {
        // With no rows there are no corner cells to name, hence the test on m_rows before it.
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    }
}

void TCellsModel::RowChanged(int row)
{
    if (row >= 1 && row <= m_rows)
        emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
}

void TCellsModel::RowsChanged(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, m_rows);
    if (first <= last)
        emit dataChanged(index(first - 1, 0), index(last - 1, columnCount() - 1));
}

void TCellsModel::RowsRenumbered(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, m_rows);
    // RenumberedRole travels with the signal so that TColumnFitter measures only the last row of
    // the range instead of all of it.
    if (first <= last)
        emit dataChanged(index(first - 1, 0), index(last - 1, 0), {Qt::DisplayRole, RenumberedRole});
}

void TCellsModel::RowsInserted(int first, int count)
{
    // first may be m_rows + 1, which appends. A range that does not fit the cached count cannot be
    // announced to Qt, so the model falls back on Sync.
    if (count <= 0 || first < 1 || first > m_rows + 1) {
        Sync();
        return;
    }
    // Qt wants the first and last model rows: with 5 rows, first = 3 and count = 2 give model rows
    // 2 to 3, and m_rows becomes 7. The count must change between the begin and end calls, as
    // views read it on both sides.
    beginInsertRows(QModelIndex(), first - 1, first - 2 + count);
    m_rows += count;
    endInsertRows();
}

void TCellsModel::RowsRemoved(int first, int count)
{
    // The whole run must exist: with 7 rows, first = 6 and count = 2 end at row 7 and pass, while
    // count = 3 would end at 8 and goes to Sync.
    if (count <= 0 || first < 1 || first + count - 1 > m_rows) {
        Sync();
        return;
    }
    beginRemoveRows(QModelIndex(), first - 1, first - 2 + count);
    m_rows -= count;
    endRemoveRows();
}

bool TCellsModel::RowsListRemoved(const std::vector<int> &rows)
{
    if (rows.empty())
        return true;
    if (rows.size() > 64)
        return false;
    // Going from the end keeps the smaller row numbers valid while rows leave. For 2, 3, 7 the
    // first pass removes row 7 alone, the second finds the run 2 to 3 and calls RowsRemoved(2, 2).
    std::size_t i = rows.size();
    while (i > 0) {
        std::size_t j = i - 1;
        while (j > 0 && rows[j - 1] == rows[j] - 1)
            --j;
        RowsRemoved(rows[j], static_cast<int>(i - j));
        i = j;
    }
    // From the first removed number on, the rows moved up and carry new indexes. When the tail of
    // the table went, the range is empty and nothing is emitted.
    RowsRenumbered(rows.front(), m_rows);
    return true;
}

void TCellsModel::RowsSwept(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // The count is compared even after a followed removal, since the store may have changed by
    // more than the listed rows.
    if (!RowsListRemoved(rows) || m_rows != m_rowCount())
        Sync();
}

void TCellsModel::RowOpened(int row)
{
    // The store must already hold the new row: m_rowCount() counts it here. For a row opened at
    // the very end the renumbered range is empty.
    RowsInserted(row, 1);
    RowsRenumbered(row + 1, m_rowCount());
}

// --- column widths ----------------------------------------------------------------------------

TColumnFitter::TColumnFitter(QTableView *grid, TCellsModel *model, std::vector<int> minimumWidths, QWidget *counter)
    : QObject(grid), m_grid(grid), m_model(model), m_minimumWidths(std::move(minimumWidths)), m_counter(counter)
{
    // The first fit is made at once, later ones on the model's signals. Removed rows are not
    // listened to, so their texts go on counting until the next full fit.
    FitAll();
    connect(model, &QAbstractItemModel::modelReset, this, [this] { later(0, 0); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { later(0, 0); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { later(first + 1, last + 1); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &roles) {
        // Renumbered rows hold their indexes: the last is the longest.
        if (roles.contains(TCellsModel::RenumberedRole))
            later(b.row() + 1, b.row() + 1);
        else
            later(a.row() + 1, b.row() + 1);
    });
}

void TColumnFitter::later(int first, int last)
{
    // A full fit covers every range, so the ranges collected so far are dropped and later ones are
    // not recorded until it has run.
    if (first < 1) {
        m_pendingAll = true;
        m_pendingRows.clear();
    } else if (!m_pendingAll) {
        // The ranges are kept apart (a row inserted and the last row renumbered are two rows,
        // not the rows between them); many are measured as the one range that holds them.
        m_pendingRows.emplace_back(first, last);
        // The 33rd range folds them all into one: 5 to 5 and 900 to 900 become part of 5 to 900.
        // More rows are measured than needed, but none is missed.
        if (m_pendingRows.size() > 32) {
            int low = first, high = last;
            for (const auto &[a, b] : m_pendingRows) {
                low = std::min(low, a);
                high = std::max(high, b);
            }
            m_pendingRows.assign(1, {low, high});
        }
    }
    // A call already waiting in the event queue will pick up what was just added.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const bool all = m_pendingAll;
            // The pending state is taken and cleared before the work, so a change reported during
            // the fit queues a new one instead of being lost.
            const auto ranges = std::exchange(m_pendingRows, {});
            m_pending = m_pendingAll = false;
            if (all) {
                FitAll();
            } else {
                for (const auto &[a, b] : ranges)
                    fitRows(a, b);
                apply();
            }
        },
        Qt::QueuedConnection);
}

void TColumnFitter::FitAll()
{
    // The starting length of -1 lets even an empty text count as the longest so far.
    m_longest.assign(static_cast<std::size_t>(m_model->columnCount()), TLongest{});
    fitRows(1, m_model->rowCount());
    apply();
}

// Compares texts by their number of characters, which is cheap, and leaves the measuring in pixels
// to apply. Texts of equal length can differ in width, as "111" and "WWW" do, so up to 16
// different ones are kept per column.
void TColumnFitter::fitRows(int first, int last)
{
    const int columns = m_model->columnCount();
    if (static_cast<int>(m_longest.size()) != columns)
        m_longest.assign(static_cast<std::size_t>(columns), TLongest{});
    // Ranges reach here later than they were recorded, when the table may have become shorter.
    first = std::max(first, 1);
    last = std::min(last, m_model->rowCount());
    for (int c = 0; c < columns; ++c) {
        TLongest &longest = m_longest[static_cast<std::size_t>(c)];
        for (int r = first; r <= last; ++r) {
            const QString text = m_model->Text(r, c);
            if (text.size() > longest.length) {
                longest.length = text.size();
                longest.texts = {text};
            } else if (text.size() == longest.length && longest.texts.size() < 16 && !longest.texts.contains(text)) {
                longest.texts << text;
            }
        }
    }
}

void TColumnFitter::apply()
{
    QHeaderView *header = m_grid->horizontalHeader();
    if (!header)
        return;
    const QFontMetrics cells(m_grid->font());
    const QFontMetrics headings(header->font());
    // The text's margins inside a cell, its grid line and a little air.
    const int margin = 2 * m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 8;
    for (int c = 0; c < m_model->columnCount() && c < static_cast<int>(m_longest.size()); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // Columns beyond the list of minimum widths have a minimum of 0.
        int width = c < static_cast<int>(m_minimumWidths.size()) ? m_minimumWidths[static_cast<std::size_t>(c)] : 0;
        const QString heading = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        width = std::max(width, headings.horizontalAdvance(heading) + margin);
        for (const QString &text : m_longest[static_cast<std::size_t>(c)].texts)
            width = std::max(width, cells.horizontalAdvance(text) + margin);
        // The counter under the first column shows its longest text ("345/345") whole.
        if (c == 0 && m_counter) {
            const QString widest = QStringLiteral("%1/%1").arg(m_model->rowCount());
            width = std::max(width, QFontMetrics(m_counter->font()).horizontalAdvance(widest) + margin);
        }
        // A width the user dragged by hand is also replaced here at the next fit.
        if (header->sectionSize(c) != width)
            header->resizeSection(c, width);
    }
}

// --- view -------------------------------------------------------------------------------------

TPointGridView::TPointGridView(QWidget *owner) : QTableView(owner)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows, taken from the font, spares the view measuring each row.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
    horizontalHeader()->setHighlightSections(false);
}

int TPointGridView::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void TPointGridView::SetRow(int row)
{
    if (!model())
        return;
    if (row < 1 || row > model()->rowCount()) {
        // Only the current index goes; the selection stays as it was.
        selectionModel()->clearCurrentIndex();
        return;
    }
    // Keeps the current column; an invalid index has column -1, which becomes 0.
    const int column = std::max(currentIndex().column(), 0);
    const QModelIndex i = model()->index(row - 1, column);
    // The selection model knows nothing of the view's SelectRows behaviour, so the Rows flag is
    // needed to take the whole row.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

std::vector<int> TPointGridView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r + 1);
    // Ranges come in no promised order and may share rows when they cover different columns, so
    // the numbers are sorted and doubles removed.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() && Row() > 0)
        rows.push_back(Row());
    return rows;
}

void TPointGridView::SelectRows(const std::vector<int> &rows)
{
    if (!model())
        return;
    QItemSelection selection;
    const int last = model()->columnCount() - 1;
    std::size_t i = 0;
    // Each pass takes one run of consecutive numbers: 2, 3, 7 give the ranges 2 to 3 and 7 to 7.
    while (i < rows.size()) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(model()->index(rows[i] - 1, 0), model()->index(rows[j] - 1, last));
        i = j + 1;
    }
    // An empty list clears the selection. The current row is not moved.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QString TPointGridView::Cell(int column, int row) const
{
    if (!model() || row < 1)
        return {};
    return model()->index(row - 1, column).data().toString();
}

TDraggedRows TPointGridView::DragRows() const
{
    TDraggedRows d;
    d.gridName = objectName();
    // Keeps the class name without its namespaces: "survey::TBook" would give "TBook".
    if (const QWidget *w = window())
        d.windowName = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    d.rows = SelectedRows();
    return d;
}

// Replaces the base drag, which would pack the model's own data, and offers a copy whatever
// actions are passed in.
void TPointGridView::startDrag(Qt::DropActions)
{
    const TDraggedRows rows = DragRows();
    if (rows.rows.empty())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(EncodeDraggedRows(rows));
    drag->exec(Qt::CopyAction);
}

bool TPointGridView::takes(const QMimeData *data) const
{
    TDraggedRows rows;
    // The order matters: calling an empty std::function throws, and AcceptDrop needs the decoded
    // rows.
    return AcceptDrop && DecodeDraggedRows(data, rows) && AcceptDrop(rows);
}

void TPointGridView::dragEnterEvent(QDragEnterEvent *event)
{
    if (takes(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPointGridView::dragMoveEvent(QDragMoveEvent *event)
{
    if (takes(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPointGridView::dropEvent(QDropEvent *event)
{
    TDraggedRows rows;
    // Makes the same tests as takes, but keeps the decoded rows, which the signal hands on.
    if (!AcceptDrop || !DecodeDraggedRows(event->mimeData(), rows) || !AcceptDrop(rows)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit rowsDropped(rows);
}

} // namespace survey
