// The grid of the editors: row 0 holds the column headings (which double as the keys of the
// stored rows), data rows count from 1, as every editor's code and files number them.
//
// Shown by a QTableWidget whose horizontal header is row 0: the header keeps the untranslated
// heading and paints it translated (DrawTranslatedCell); Qt's row r - 1 is the grid's row r.
#pragma once

#include <QTableWidget>

namespace foundation {

class TStringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget *owner = nullptr);

    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    // Rows including the heading row (so at least 1).
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int count);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    // The current cell; row 0 when no data row is current.
    int Row() const { return currentRow() + 1; }
    int Col() const { return currentColumn(); }
    void SetRow(int row);

    // The cell's rectangle in the grid's own coordinates, without the grid line at its right
    // and bottom (row 0: the heading cell).
    QRect CellRect(int col, int row) const;
};

} // namespace foundation
