/*
 * Holds a grid's rows as cell texts and converts them to and from numbers and records by the kind
 * of each column. Callers count rows from 1 while m_rows counts from 0, so a row is read at row -
 * 1. Typed access goes through Text and SetText, which check the bounds. Inserting, sweeping and
 * removing rows end in Renumber, which rewrites the Number columns, and a row made by InsertBlank
 * counts as blank until its marker cell is overwritten.
 */
#include "foundation/core/GridRows.h"

#include "foundation/core/mie_routine.h"

#include <algorithm>

namespace foundation {

// Counts the staying rows before the current one. With 5 rows, current 4 and row 2 swept, rows 1
// and 3 stay before it and the result is 3. If row 4 itself is swept, the three rows before it
// stay and the result is again 3.
int RowAfterSweep(int current, int count, const std::function<bool(int row)> &swept)
{
    if (current < 1 || current > count)
        return 0;
    int before = 0, left = 0;
    for (int r = 1; r <= count; ++r)
        if (!swept(r)) {
            ++left;
            if (r < current)
                ++before;
        }
    if (left == 0)
        return 0;
    return swept(current) ? std::max(before, 1) : before + 1;
}

// m_columns is declared before m_marker, so the marker is checked against the columns already
// moved in. An index outside them becomes -1, and then no row counts as blank.
TGridRows::TGridRows(std::vector<TGridColumn> columns, int markerColumn)
    : m_columns(std::move(columns)), m_marker(markerColumn >= 0 && markerColumn < static_cast<int>(m_columns.size()) ? markerColumn : -1)
{
}

QStringList TGridRows::Keys() const
{
    QStringList keys;
    for (const TGridColumn &c : m_columns)
        keys << c.key;
    return keys;
}

QString TGridRows::Text(int row, int column) const
{
    if (column < 0 || column >= ColumnCount())
        return QString();
    if (row == 0)
        return m_columns[static_cast<std::size_t>(column)].key;
    if (row < 1 || row > Count())
        return QString();
    return m_rows[row - 1].value(column);
}

double TGridRows::Value(int row, int column) const
{
    return TextToFloat(Text(row, column));
}

void TGridRows::SetText(int row, int column, const QString &text)
{
    if (row < 1 || row > Count() || column < 0 || column >= ColumnCount())
        return;
    m_rows[row - 1][column] = text;
}

QString TGridRows::format(int column, double value) const
{
    const TGridColumn &c = m_columns[static_cast<std::size_t>(column)];
    switch (c.kind) {
    case TCellKind::Number:
        // The cast drops the fraction: 2.9 is written as 2.
        return QString::number(static_cast<long long>(value));
    case TCellKind::Real:
        return FloatToTextN(c.decimals, value);
    case TCellKind::Text:
        break;
    }
    return QString::number(value);
}

void TGridRows::SetValue(int row, int column, double value)
{
    if (column < 0 || column >= ColumnCount())
        return;
    SetText(row, column, format(column, value));
}

void TGridRows::SetRows(const QList<QStringList> &rows)
{
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const QStringList &r : rows) {
        // Cutting and padding give a row exactly one cell per column; SetText, IsBlank and
        // SweepBlank index cells directly and rely on it.
        QStringList cells = r.mid(0, ColumnCount());
        while (cells.size() < ColumnCount())
            cells << QString();
        m_rows << cells;
    }
}

QVariantList TGridRows::Record(int row) const
{
    QVariantList values;
    for (int c = 0; c < ColumnCount(); ++c) {
        switch (m_columns[static_cast<std::size_t>(c)].kind) {
        case TCellKind::Number:
            values << static_cast<int>(Value(row, c));
            break;
        case TCellKind::Real:
            values << Value(row, c);
            break;
        case TCellKind::Text:
            values << Text(row, c);
            break;
        }
    }
    return values;
}

void TGridRows::SetRecord(int row, const QVariantList &values)
{
    if (row < 1 || row > Count())
        return;
    for (int c = 0; c < ColumnCount() && c < values.size(); ++c) {
        switch (m_columns[static_cast<std::size_t>(c)].kind) {
        case TCellKind::Number:
            SetText(row, c, QString::number(row));
            break;
        case TCellKind::Real:
            // The value goes through the column's format, so a later Record reads it back with no
            // more than the column's decimals.
            SetValue(row, c, values[c].toDouble());
            break;
        case TCellKind::Text:
            SetText(row, c, values[c].toString());
            break;
        }
    }
}

int TGridRows::InsertBlank(int after)
{
    // The heading row 0 counts as no data row too, so it appends instead of inserting at the
    // front.
    if (after < 1 || after > Count())
        after = Count();
    QStringList cells;
    for (const TGridColumn &c : m_columns)
        cells << c.fallback;
    if (m_marker >= 0)
        cells[m_marker] = kBlankCell;
    // Index `after` is the place just behind row `after`: with 3 rows and after = 1, the new row
    // gets index 1 and is row 2.
    m_rows.insert(after, cells);
    Renumber();
    return after + 1;
}

int TGridRows::Append()
{
    QStringList cells;
    for (const TGridColumn &c : m_columns)
        cells << c.fallback;
    // The rows before keep their numbers: only the new last row is numbered, so that a long
    // list built row by row stays linear.
    for (int c = 0; c < ColumnCount(); ++c)
        if (m_columns[static_cast<std::size_t>(c)].kind == TCellKind::Number)
            cells[c] = QString::number(m_rows.size() + 1);
    m_rows << cells;
    return Count();
}

bool TGridRows::IsBlank(int row) const
{
    // Only the exact single blank marks a row; an empty cell does not.
    return m_marker >= 0 && row >= 1 && row <= Count() && m_rows[row - 1][m_marker] == kBlankCell;
}

QStringList TGridRows::ContentCells() const
{
    QStringList cells;
    for (int r = 1; r <= Count(); ++r) {
        if (IsBlank(r))
            continue;
        for (int c = 0; c < ColumnCount(); ++c)
            if (m_columns[static_cast<std::size_t>(c)].kind != TCellKind::Number)
                cells << m_rows[r - 1].value(c);
    }
    return cells;
}

bool TGridRows::SweepBlank()
{
    if (m_marker < 0)
        return false;
    const qsizetype before = m_rows.size();
    m_rows.removeIf([this](const QStringList &cells) { return cells[m_marker] == kBlankCell; });
    if (m_rows.size() == before)
        return false;
    Renumber();
    return true;
}

void TGridRows::RemoveRows(int first, int last)
{
    // Clamping comes before the index arithmetic: with 5 rows, RemoveRows(0, 2) becomes rows 1 to
    // 2 and removes two rows from index 0.
    first = std::max(first, 1);
    last = std::min(last, Count());
    if (first > last)
        return;
    m_rows.remove(first - 1, last - first + 1);
    Renumber();
}

void TGridRows::Renumber()
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (m_columns[static_cast<std::size_t>(c)].kind == TCellKind::Number)
            for (int r = 0; r < m_rows.size(); ++r)
                m_rows[r][c] = QString::number(r + 1);
}

int TGridRows::Nearest(const std::function<double(int row)> &distance) const
{
    int best = -1;
    double bestD = 0;
    for (int r = 1; r <= Count(); ++r) {
        const double d = distance(r);
        // The strict comparison keeps the earlier row when two distances are equal.
        if (best < 0 || d < bestD) {
            best = r;
            bestD = d;
        }
    }
    return best;
}

} // namespace foundation
