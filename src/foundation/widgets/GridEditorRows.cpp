// The grid editor's rows: a string grid over a row store, and the rows' life bound over it (see
// docs/grid-editor.md "The rows' life").
#include "foundation/widgets/GridEditor.h"

#include "foundation/core/GridRows.h"
#include "foundation/widgets/RowLife.h"
#include "foundation/widgets/StringGrid.h"

#include <QSignalBlocker>
#include <QTableView>

namespace foundation {

// --- a string grid over a row store ----------------------------------------------------------

void TGridEditor::BindRows(TGridRows *rows, std::vector<int> minimumWidths, std::function<void()> changed)
{
    m_rows = rows;
    m_minimumWidths = std::move(minimumWidths);
    m_rowsChanged = std::move(changed);
    // Runs last, though the store's lambdas read m_rows only when called, so they follow whichever
    // rows are bound at that moment.
    BindRowLife(StoreOfRows());
}

TRowStore TGridEditor::StoreOfRows()
{
    TRowStore store;
    store.count = [this] { return m_rows->Count(); };
    store.isNew = [this](int row) { return m_rows->IsBlank(row); };
    store.sweep = [this] { return m_rows->SweepBlank(); };
    store.open = [this](int after) { return m_rows->InsertBlank(after); };
    store.refresh = [this] { ShowRows(); };
    store.show = [this](int row) {
        // A mirror, when set, shows the row alone; ShowRow is then not called.
        if (m_rowMirror)
            m_rowMirror(row);
        else
            ShowRow(row, m_rows->Count(), [this, row](int c) { return m_rows->Text(row, c); });
    };
    return store;
}

TRowLife &TGridEditor::BindRowLife(TRowStore store)
{
    // The old life goes before the new one starts watching the grid. A reference returned by an
    // earlier call dangles from here on.
    delete m_life;
    m_life = new TRowLife(*this, std::move(store));
    return *m_life;
}

void TGridEditor::ShowRows()
{
    // The callback runs before the cells are read, so what it changes in the rows is drawn too.
    if (m_rowsChanged)
        m_rowsChanged();
    ShowRows(*static_cast<TStringGrid *>(m_grid), *m_rows);
    FitColumns(m_minimumWidths);
    if (m_rows->Count() == 0)
        ClearPanel();
}

void TGridEditor::ShowRowCells(int row)
{
    if (m_rowsChanged)
        m_rowsChanged();
    ShowCells(*static_cast<TStringGrid *>(m_grid), *m_rows, row);
    FitColumns(m_minimumWidths);
}

int TGridEditor::CurrentRow() const
{
    // Rows count from 1 here, the model's from 0: model row 2 gives 3, and 0 means no current row.
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() + 1 : 0;
}

int TGridEditor::TargetRow()
{
    // Target may sweep new rows first, so row numbers taken before this call can be stale after
    // it.
    return m_life ? m_life->Target() : CurrentRow();
}

void TGridEditor::SelectRow(int row, const std::function<void(int row)> &mirror)
{
    {
        const QSignalBlocker block(m_grid);
        if (auto *grid = qobject_cast<TStringGrid *>(m_grid))
            grid->SetRow(row);
    }
    // A grid that is not a TStringGrid keeps its current row, yet the mirror still runs for a row
    // within the count.
    const int count = m_rows ? m_rows->Count() : (m_grid->model() ? m_grid->model()->rowCount() : 0);
    if (row >= 1 && row <= count)
        mirror(row);
}

int TGridEditor::PointRow(const std::function<void(int row)> &opened)
{
    return m_life ? m_life->PointRow(opened) : CurrentRow();
}

int TGridEditor::InsertBlankRow()
{
    // A life must be bound first: unlike TargetRow and PointRow, there is no fallback. 0 means the
    // store opened no row.
    return m_life->Open();
}

bool TGridEditor::SweepBlankRows()
{
    return m_life->Sweep();
}

void TGridEditor::ShowRows(TStringGrid &grid, const TGridRows &rows)
{
    const QSignalBlocker block(&grid);
    grid.SetColCount(rows.ColumnCount());
    // One more than the rows, as grid row 0 is filled from Text(0, c): 3 rows take grid rows 0 to
    // 3.
    grid.SetRowCount(rows.Count() + 1);
    for (int c = 0; c < rows.ColumnCount(); ++c)
        for (int r = 0; r <= rows.Count(); ++r)
            grid.SetCells(c, r, rows.Text(r, c));
}

void TGridEditor::ShowCells(TStringGrid &grid, const TGridRows &rows, int row)
{
    const QSignalBlocker block(&grid);
    for (int c = 0; c < rows.ColumnCount(); ++c)
        grid.SetCells(c, row, rows.Text(row, c));
}

} // namespace foundation
