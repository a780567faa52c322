// The editors' grid.
#include "foundation/widgets/StringGrid.h"

#include "foundation/widgets/FormUtils.h"

#include <QHeaderView>
#include <QPainter>

namespace foundation {

namespace {

// Paints the heading row through DrawTranslatedCell, so that the stored keys stay Italian.
class THeadingRow : public QHeaderView
{
public:
    explicit THeadingRow(TStringGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        // A header view built by hand starts with clicks off, unlike the one the table makes for
        // itself; without this a click on a heading would not select its column.
        setSectionsClickable(true);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        DrawTranslatedCell(*painter, *m_grid, logicalIndex, 0, rect);
    }

private:
    TStringGrid *m_grid;
};

} // namespace

TStringGrid::TStringGrid(QWidget *owner) : QTableWidget(owner)
{
    setHorizontalHeader(new THeadingRow(this));
    verticalHeader()->hide();
    // Tells the test driver that rows are numbered from the heading row.
    setProperty("headingRowIsZero", true);
}

void TStringGrid::SetColCount(int count)
{
    setColumnCount(std::max(0, count));
}

void TStringGrid::SetRowCount(int count)
{
    // The count includes the heading row, which is no table row: 5 leaves 4 data rows, and both 1
    // and 0 leave none.
    setRowCount(std::max(0, count - 1));
}

QString TStringGrid::Cells(int col, int row) const
{
    // The heading shifts the rows by one, so row == rowCount() is the last data row and still
    // valid: with 4 data rows, 0 to 4 pass.
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return QString();
    const QTableWidgetItem *i = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    // A cell nothing was written to has no item and reads as empty.
    return i ? i->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString &text)
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return;
    if (row == 0) {
        QTableWidgetItem *i = horizontalHeaderItem(col);
        if (!i)
            setHorizontalHeaderItem(col, i = new QTableWidgetItem);
        i->setText(text);
        return;
    }
    QTableWidgetItem *i = item(row - 1, col);
    // Items are made on the first write; the table then owns them.
    if (!i)
        setItem(row - 1, col, i = new QTableWidgetItem);
    i->setText(text);
}

void TStringGrid::SetRow(int row)
{
    // The heading row can't be current, so 0 is ignored like a row past the end. The column is
    // kept; currentColumn() is -1 when no cell is current, hence the floor at 0.
    if (row >= 1 && row <= rowCount())
        setCurrentCell(row - 1, std::max(0, currentColumn()));
}

QRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return QRect();
    const QHeaderView *header = horizontalHeader();
    // This position follows horizontal scrolling, so it is negative for a column starting left of
    // the view. Both results below are mapped to the grid widget's own coordinates, not the
    // viewport's.
    const int x = header->sectionViewportPosition(col);
    const int w = header->sectionSize(col) - (showGrid() ? 1 : 0);
    if (row == 0)
        return QRect(header->mapTo(this, QPoint(x, 0)), QSize(w, header->height()));
    const QRect cell = visualRect(model()->index(row - 1, col));
    return QRect(viewport()->mapTo(this, cell.topLeft()), QSize(w, cell.height() - (showGrid() ? 1 : 0)));
}

} // namespace foundation
