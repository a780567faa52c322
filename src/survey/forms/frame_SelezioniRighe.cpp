/*
 * Gathers rows from another grid, each kept as its 1-based source index plus a copy of its first
 * two cell texts. BindToGrid sets the source grid and starts an empty list; rows then arrive
 * through AddSelection or through a drop caught by the event filter, and both end in AddRows. The
 * ordered list m_rows and the index set m_held must always change together, since the set is what
 * refuses duplicates. The grid's model reads m_rows directly through lambdas, so a change to the
 * list is followed by Sync and showCount.
 */
#include "survey/forms/frame_SelezioniRighe.h"

#include "ui_frame_SelezioniRighe.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"
#include "survey/forms/PointGridView.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <algorithm>

namespace survey {

namespace {

// The hourglass for the length of a scope, restored on every path.
struct TWaitCursor {
    // Qt stacks override cursors, so each set here needs its one restore, and nested scopes stay
    // balanced.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFRAMESelezioniRighe::TFRAMESelezioniRighe(QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::FRAMESelezioniRighe>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFRAMESelezioniRighe::~TFRAMESelezioniRighe() = default;

void TFRAMESelezioniRighe::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->Butt_Annulla, &QToolButton::clicked, this, [this] { Clear(); });
    connectHandler(ui->Butt_deseleziona, &QToolButton::clicked, this, &TFRAMESelezioniRighe::Butt_deselezionaClick);
}

void TFRAMESelezioniRighe::FormCreate()
{
    // The model asks for 1-based rows, hence the row - 1; the mask holds the column inside the
    // two-element array. Row 1, column 1 reads m_rows[0].cells[1].
    m_model = std::make_unique<TCellsModel>(
        m_headers, [this] { return SelectionCount(); },
        [this](int row, int column) { return m_rows[static_cast<std::size_t>(row - 1)].cells[column & 1]; });
    auto *view = ui->Griglia_ricezione;
    view->setModel(m_model.get());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 7);
    view->horizontalHeader()->setDefaultSectionSize(40);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    // Drag and drop events of an item view reach its viewport, so the filter has to sit there and
    // not on the view.
    view->viewport()->installEventFilter(this);
}

void TFRAMESelezioniRighe::BindToGrid(TPointGridView *grid)
{
    // Stored before the test, so binding null makes takesDrop refuse every drop while the rows
    // already held stay.
    m_grid = grid;
    if (!grid || !grid->model())
        return;
    // The held indexes refer to the former grid's rows and would mean nothing in the new one.
    m_rows.clear();
    m_held.clear();
    m_headers = {grid->model()->headerData(0, Qt::Horizontal, Qt::UserRole).toString(),
                 grid->model()->headerData(1, Qt::Horizontal, Qt::UserRole).toString()};
    if (auto *source = qobject_cast<TCellsModel *>(grid->model()))
        m_headers = {source->Headers().value(0), source->Headers().value(1)};
    m_model = std::make_unique<TCellsModel>(
        m_headers, [this] { return SelectionCount(); },
        [this](int row, int column) { return m_rows[static_cast<std::size_t>(row - 1)].cells[column & 1]; });
    ui->Griglia_ricezione->setModel(m_model.get());
    const int w0 = grid->columnWidth(0);
    const int w1 = grid->columnWidth(1);
    ui->Griglia_ricezione->setColumnWidth(0, w0);
    ui->Griglia_ricezione->setColumnWidth(1, w1);
    // Both column widths plus 32 pixels: columns of 60 and 100 give a frame 192 wide.
    setFixedWidth(w0 + w1 + 32);
    ui->Panel_righe->setText(drawing::TranslateText(QStringLiteral("Righe")) + QStringLiteral(" :"));
    drawing::TranslateForm(this);
    showCount();
}

void TFRAMESelezioniRighe::AddSelection(TPointGridView *grid)
{
    if (grid)
        AddRows(grid, grid->SelectedRows());
}

void TFRAMESelezioniRighe::AddRows(TPointGridView *grid, const std::vector<int> &rows)
{
    if (!grid)
        return;
    TWaitCursor wait;
    const int before = SelectionCount();
    for (int r : rows) {
        // Inserting into m_held at once also catches repeats within the same call: rows 0, 3, 3
        // add a single entry for row 3.
        if (r < 1 || m_held.contains(r))
            continue;
        m_held.insert(r);
        // The texts are copied now, so later edits in the source grid do not show here, and the
        // stored index is not adjusted if the source rows are renumbered.
        m_rows.push_back({r, {grid->Cell(0, r), grid->Cell(1, r)}});
    }
    if (SelectionCount() != before)
        m_model->Sync();
    showCount();
}

void TFRAMESelezioniRighe::Clear()
{
    m_rows.clear();
    m_held.clear();
    m_model->Sync();
    showCount();
}

int TFRAMESelezioniRighe::SourceRow(int i) const
{
    // AddRows refuses indexes below 1, so -1 cannot be mistaken for a held row.
    return i >= 1 && i <= SelectionCount() ? m_rows[static_cast<std::size_t>(i - 1)].source : -1;
}

QString TFRAMESelezioniRighe::RowName(int i) const
{
    return i >= 1 && i <= SelectionCount() ? m_rows[static_cast<std::size_t>(i - 1)].cells[1] : QString();
}

std::vector<int> TFRAMESelezioniRighe::SourceRows() const
{
    std::vector<int> out;
    out.reserve(m_rows.size());
    for (const TRow &r : m_rows)
        out.push_back(r.source);
    return out;
}

QToolButton *TFRAMESelezioniRighe::EraseButt() const
{
    return ui->EraseButt;
}

void TFRAMESelezioniRighe::Butt_deselezionaClick()
{
    auto *view = ui->Griglia_ricezione;
    if (m_rows.empty() || !view->currentIndex().isValid())
        return;
    // View rows are 0-based and match the positions in m_rows, so selected ranges can be marked
    // directly, without the shift the model lambdas need.
    std::vector<bool> gone(m_rows.size(), false);
    bool any = false;
    for (const QItemSelectionRange &range : view->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && r < static_cast<int>(gone.size()))
                gone[static_cast<std::size_t>(r)] = any = true;
    // With nothing selected, the current row alone is removed.
    if (!any)
        gone[static_cast<std::size_t>(view->currentIndex().row())] = true;
    std::vector<TRow> kept;
    kept.reserve(m_rows.size());
    // One pass keeps the order of the remaining rows. Each removed row's index must also leave
    // m_held, or that source row could not be gathered again.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (gone[i])
            m_held.remove(m_rows[i].source);
        else
            kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    m_model->Sync();
    showCount();
}

void TFRAMESelezioniRighe::showCount()
{
    ui->Panel_conta->setText(QString::number(SelectionCount()));
}

bool TFRAMESelezioniRighe::takesDrop(const TDraggedRows &rows) const
{
    // Only rows of the bound grid: the host acts on its own rows by the indexes held here.
    return isVisible() && m_grid && rows.gridName == m_grid->objectName();
}

bool TFRAMESelezioniRighe::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->Griglia_ricezione->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *e = static_cast<QDragMoveEvent *>(event);
        TDraggedRows rows;
        if (DecodeDraggedRows(e->mimeData(), rows) && takesDrop(rows))
            e->acceptProposedAction();
        else
            e->ignore();
        // Returning true on acceptance and refusal alike keeps the view's own drag handling from
        // overriding the answer.
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        TDraggedRows rows;
        // The payload is decoded and checked anew, because the drag steps keep no state.
        if (!DecodeDraggedRows(e->mimeData(), rows) || !takesDrop(rows)) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        platform::handlers::guarded(this, [&] { AddRows(m_grid, rows.rows); });
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace survey
