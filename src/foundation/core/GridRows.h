// The rows of a grid editor without its window: a column table (key, kind, decimals, default)
// and the rows as the texts their cells show and their files store. Data rows count from 1, as
// every editor's code and files number them; row 0 is the heading row, whose texts are the keys.
//
// An inserted row is marked blank (a single " " in the marker column) until the editor
// confirms it; a blank row is swept before the rows are read as records or saved, so a refused
// new row never turns into a record of zeros.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace foundation {

enum class TCellKind {
    Number, // the row's number: rewritten whenever rows move
    Text,
    Real, // a real number shown with the column's decimals, "." as separator
};

struct TGridColumn {
    QString key;      // the heading and the key the stored rows are filed under
    TCellKind kind = TCellKind::Text;
    int decimals = 3; // Real columns only
    QString fallback; // what a new row's cell holds before it is filled
};

// The marker a new, unconfirmed row holds in the marker column.
inline const QString kBlankCell = QStringLiteral(" ");

// The row current once the rows `swept` names (among `count`) went: a current row that stays
// keeps its place among the rows that stay; a current row that went (a new row given up) gives way
// to the row it was opened after, the row before it (the first row left when it led). 0 when no
// row stays or none was current.
int RowAfterSweep(int current, int count, const std::function<bool(int row)> &swept);

class TGridRows
{
public:
    // markerColumn: the column whose single blank marks an unconfirmed row (-1: none).
    explicit TGridRows(std::vector<TGridColumn> columns, int markerColumn = -1);

    const std::vector<TGridColumn> &Columns() const { return m_columns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    QStringList Keys() const;
    int Count() const { return static_cast<int>(m_rows.size()); }

    // Empty outside the rows and columns; row 0 gives the key.
    QString Text(int row, int column) const;
    // The cell read as a real ("." separator); 0 when it holds no number.
    double Value(int row, int column) const;
    // Ignored outside the rows and columns. A Real column's value is written with its decimals.
    void SetText(int row, int column, const QString &text);
    void SetValue(int row, int column, double value);

    // The rows as lists of cell texts, as the files store them, and back (a short row takes
    // empty cells, a long one is cut to the columns).
    QList<QStringList> Rows() const { return m_rows; }
    void SetRows(const QList<QStringList> &rows);
    void Clear() { m_rows.clear(); }

    // A row as typed values (Number: int, Text: QString, Real: double) and back; a record
    // shorter than the columns leaves the cells beyond it as they are. The number column takes
    // the row's number whatever the record holds.
    QVariantList Record(int row) const;
    void SetRecord(int row, const QVariantList &values);

    // Inserts a row after `after` (at the end when `after` is no data row), every cell holding
    // its column's fallback and the marker column the blank; rows are renumbered. Returns the
    // new row.
    int InsertBlank(int after);
    // Appends a row of fallbacks (not marked blank); returns it.
    int Append();
    bool IsBlank(int row) const;
    // The cells a save writes, row after row: blank rows and the number columns (renumbered by
    // every sweep) left out. Two stores of equal content give equal lists.
    QStringList ContentCells() const;
    // Removes every blank row and renumbers; true when any went.
    bool SweepBlank();
    // Removes rows first..last (clamped) and renumbers.
    void RemoveRows(int first, int last);
    void Renumber();

    // The row whose distance is least (the first of equals); -1 when there are no rows.
    int Nearest(const std::function<double(int row)> &distance) const;

private:
    QString format(int column, double value) const;

    std::vector<TGridColumn> m_columns;
    int m_marker = -1;
    QList<QStringList> m_rows;
};

} // namespace foundation
