// The terrain model dialog's points and triangles grids: views whose cells are written out from
// the engine's arrays only when shown (a model of 200,000 points and 400,000 triangles holds no
// text and no item per cell). Row 0 is the heading row, shown as the header, and data rows count
// from 1, as the dialog's other grids number them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace terrain {

class TDtmTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TCell = std::function<QString(int col, int row)>;
    explicit TDtmTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(m_headings.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetHeadings(const QStringList &headings);
    void SetHeading(int col, const QString &text);
    // The data rows and how each cell is written; the view shows them anew.
    void SetRows(int rows, TCell cell);
    // Cells of these data rows changed.
    void RowsChanged(int first, int last);
    QString Cell(int col, int row) const;

private:
    QStringList m_headings;
    int m_rows = 0;
    TCell m_cell;
};

class TDtmTableView : public QTableView
{
    Q_OBJECT

public:
    explicit TDtmTableView(QWidget *owner = nullptr);

    TDtmTableModel &Model() { return m_model; }
    int ColCount() const { return m_model.columnCount(); }
    // Rows including the heading row.
    int RowCount() const { return m_model.rowCount() + 1; }
    QString Cells(int col, int row) const { return m_model.Cell(col, row); }

private:
    TDtmTableModel m_model;
};

} // namespace terrain
