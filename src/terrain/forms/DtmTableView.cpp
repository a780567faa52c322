/*
 * Writes table text only when it is asked for: the model keeps the headings, a row count and a
 * function that makes one cell's text. Qt numbers rows from 0, while the cell function counts data
 * rows from 1 and keeps 0 for the headings, so each crossing shifts by one. New headings or rows
 * reset the model; smaller changes are only signalled.
 */
#include "terrain/forms/DtmTableView.h"

#include <QHeaderView>

namespace terrain {

QVariant TDtmTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Cell(index.column(), index.row() + 1);
}

QVariant TDtmTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_headings.value(section);
}

void TDtmTableModel::SetHeadings(const QStringList &headings)
{
    beginResetModel();
    m_headings = headings;
    endResetModel();
}

void TDtmTableModel::SetHeading(int col, const QString &text)
{
    // The headings also set the column count, so a column beyond them is ignored, not added.
    if (col < 0 || col >= m_headings.size())
        return;
    m_headings[col] = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void TDtmTableModel::SetRows(int rows, TCell cell)
{
    beginResetModel();
    m_rows = std::max(0, rows);
    m_cell = std::move(cell);
    endResetModel();
}

void TDtmTableModel::RowsChanged(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, m_rows);
    // Data rows 3 to 5 go out as Qt rows 2 to 4. With 5 rows, a request for 8 to 9 is clamped to 8
    // to 5 and signals nothing.
    if (first <= last)
        emit dataChanged(index(first - 1, 0), index(last - 1, columnCount() - 1));
}

QString TDtmTableModel::Cell(int col, int row) const
{
    if (col < 0 || col >= m_headings.size() || row < 0 || row > m_rows)
        return {};
    if (row == 0)
        return m_headings.at(col);
    return m_cell ? m_cell(col, row) : QString();
}

TDtmTableView::TDtmTableView(QWidget *owner) : QTableView(owner)
{
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    // Every row as high as the first: the view never measures the rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Tells the test driver that rows are numbered from the heading row.
    setProperty("headingRowIsZero", true);
}

} // namespace terrain
