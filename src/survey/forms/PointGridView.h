// The grids of the points book: views on a store of cell texts (no widget or item per cell),
// row 0 of the stores being the header, and rows dragged between grids as the source grid's
// name, its window and its rows in a MIME type of our own.
#pragma once

#include "foundation/core/DraggedRows.h"
#include "foundation/widgets/RowLife.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <utility>
#include <vector>

class QMimeData;

namespace survey {

// Rows dragged between grids (foundation's format, shared by every editor that takes drops).
using foundation::DecodeDraggedRows;
using foundation::EncodeDraggedRows;
using foundation::kGridRowsMime;
using foundation::TDraggedRows;

// A table of texts read through two functions; the grid's row r is the model's row r - 1.
class TCellsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TCell = std::function<QString(int row, int column)>;
    TCellsModel(QStringList headers, std::function<int()> rowCount, TCell cell, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Headers are stored untranslated and shown translated.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const QStringList &Headers() const { return m_headers; }

    // The store changed: a changed row count resets the view, otherwise every cell is repainted
    // (the selection stays).
    void Sync();
    // One row changed.
    void RowChanged(int row);
    // Rows first..last changed (clamped to the rows; nothing when none is left).
    void RowsChanged(int first, int last);
    // Rows first..last were renumbered with their indexes (only column 0 changed).
    void RowsRenumbered(int first, int last);
    // The role dataChanged carries for RowsRenumbered: the texts grow down the range.
    static constexpr int RenumberedRole = Qt::UserRole + 41;
    // count rows were inserted at row first of the store, or removed from it: the view moves its
    // rows, selection and current row along without a reset.
    void RowsInserted(int first, int count);
    void RowsRemoved(int first, int count);
    // The rows listed (ascending, numbered as before they went) left the store and the rows
    // below were renumbered: a few move out run by run, from the last. More than 64 are not
    // followed (false): the caller reads the store anew.
    bool RowsListRemoved(const std::vector<int> &rows);
    // The rows listed were swept from the store (as RowsListRemoved); the view reads the store
    // anew when it could not follow them or no longer counts the store's rows.
    void RowsSwept(const std::vector<int> &rows);
    // One row opened at row of the store: the view moves the rows below, renumbered, rather than
    // reading the store anew.
    void RowOpened(int row);
    // The text of a cell of the store (row from 1), as the view shows it.
    QString Text(int row, int column) const { return m_cell(row, column); }
    // The rows of the store.
    int StoreRows() const { return m_rowCount(); }

private:
    QStringList m_headers;
    std::function<int()> m_rowCount;
    TCell m_cell;
    int m_rows = 0;
};

// The rows' life of a book shown through model: a new row is one without a name (the cell of
// nameColumn empty); purge takes those out of the book and lists them; a row opens after the row
// the book makes current, and the book keeps its current row. The editor adds show and showNone.
template <class Book>
foundation::TRowStore BookRowStore(Book &book, TCellsModel &model, int nameColumn, std::function<std::vector<int>()> purge)
{
    foundation::TRowStore rows;
    rows.count = [&model] { return model.StoreRows(); };
    rows.isNew = [&book, nameColumn](int r) { return book.Cell(r, nameColumn).isEmpty(); };
    rows.sweep = [&model, purge = std::move(purge)] {
        const std::vector<int> gone = purge();
        model.RowsSwept(gone);
        return !gone.empty();
    };
    rows.open = [&book, &model](int after) {
        book.SetCurrentRow(after);
        const int r = book.InsertRowAfterCurrent();
        model.RowOpened(r);
        return r;
    };
    rows.refresh = [] {};
    rows.current = [&book] { return book.CurrentRow(); };
    rows.setCurrent = [&book](int r) { book.SetCurrentRow(r); };
    return rows;
}

// Keeps the columns of a grid over a TCellsModel as wide as their widest texts (and their
// headings and minimum widths): the whole store measured when the model is reset, only the rows
// that change or come in otherwise, so that a row edited in a big book does not measure the book.
// Between resets the widths only grow. One fit per turn of the event loop.
class TColumnFitter : public QObject
{
public:
    // counter: the row counter ("12/345") standing under the first column, which the column is
    // kept wide enough to show whole; none when nullptr.
    TColumnFitter(QTableView *grid, TCellsModel *model, std::vector<int> minimumWidths, QWidget *counter = nullptr);
    // Measures every row now.
    void FitAll();

private:
    void fitRows(int first, int last); // data rows of the store, from 1
    void later(int first, int last);    // first < 1: all
    void apply();

    struct TLongest {
        qsizetype length = -1;
        QStringList texts; // the first texts of that length, at most 16
    };
    QTableView *m_grid;
    TCellsModel *m_model;
    std::vector<int> m_minimumWidths;
    QWidget *m_counter = nullptr;
    std::vector<TLongest> m_longest;
    bool m_pending = false;
    bool m_pendingAll = false;
    std::vector<std::pair<int, int>> m_pendingRows; // data rows from 1, first and last
};

class TPointGridView : public QTableView
{
    Q_OBJECT

public:
    explicit TPointGridView(QWidget *owner = nullptr);

    // The current data row, 0 when none.
    int Row() const;
    // Makes the data row current (0 or out of range: none) and shows it.
    void SetRow(int row);
    // The data rows of the selection, ascending; the current row when nothing is selected.
    std::vector<int> SelectedRows() const;
    // The selection becomes the rows (whole rows), in as few ranges as they allow.
    void SelectRows(const std::vector<int> &rows);
    QString Cell(int column, int row) const;
    // The drag payload of the selected rows.
    TDraggedRows DragRows() const;

    // Whether a drop of these rows is taken; empty: none is.
    std::function<bool(const TDraggedRows &)> AcceptDrop;

signals:
    void rowsDropped(const survey::TDraggedRows &rows);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool takes(const QMimeData *data) const;
};

} // namespace survey
