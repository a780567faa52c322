/*
 * Keeps a list of group handles parallel to the grid's rows: row r, counted from 1, has its handle
 * at index r - 1. Edits that shift rows first bring the handle list to the row count, then change
 * both in the same place. Loading and saving move the cell texts alone, so after a load no row has
 * a group until SetGroup gives it one.
 */
#include "foundation/core/DrawnRows.h"

#include "foundation/core/BigIni.h"

#include <algorithm>

namespace foundation {

TDrawnRows::TDrawnRows(std::vector<TGridColumn> columns, int markerColumn) : m_rows(std::move(columns), markerColumn) {}

void TDrawnRows::Clear()
{
    m_rows.Clear();
    m_groups.clear();
}

// Rows() lets callers change the row store without touching the handles, so the lengths can
// differ. This matches the length only, adding zeros or cutting at the end; it cannot tell which
// row moved.
void TDrawnRows::fitGroups()
{
    m_groups.resize(static_cast<std::size_t>(m_rows.Count()), 0);
}

void TDrawnRows::Load(TBigIniFile &ini, const QString &section)
{
    const int n = ini.ReadCount(section);
    const QStringList keys = m_rows.Keys();
    QList<QStringList> rows;
    for (int r = 1; r <= n; ++r) {
        QStringList cells;
        // A column key K in row 3 is read from "K@3", the form Save writes.
        for (const QString &k : keys)
            cells << ini.ReadString(section, k + u'@' + QString::number(r), QStringLiteral("0"));
        rows << cells;
    }
    m_rows.SetRows(rows);
    // Comes after SetRows because the handle list is sized from the new row count.
    ClearGroups();
}

void TDrawnRows::Save(TBigIniFile &ini, const QString &section) const
{
    // Erasing first keeps no keys of rows that are gone: saving 5 rows over 8 would otherwise
    // leave those ending in @6 to @8.
    ini.EraseSection(section);
    ini.WriteString(section, QStringLiteral("NUM@"), QString::number(m_rows.Count()));
    const QStringList keys = m_rows.Keys();
    for (int r = 1; r <= m_rows.Count(); ++r)
        for (int c = 0; c < keys.size(); ++c)
            ini.WriteString(section, keys[c] + u'@' + QString::number(r), m_rows.Text(r, c));
}

TSurveyContour TDrawnRows::Record(int r, const std::function<int(const QString &)> &styleOf) const
{
    TSurveyContour c;
    if (r < 1 || r > m_rows.Count()) {
        c.number = 0;
        c.style = -1;
        return c;
    }
    c.number = m_rows.Text(r, cNo).trimmed().toInt();
    c.name = m_rows.Text(r, cName).trimmed();
    c.style = styleOf(m_rows.Text(r, cStyle).trimmed());
    c.description = m_rows.Text(r, cDescription);
    if (c.description == kBlankCell)
        c.description.clear();
    c.group = Group(r);
    return c;
}

void TDrawnRows::SetRecord(int r, const TSurveyContour &record, const QString &styleText)
{
    if (r < 1 || r > m_rows.Count())
        return;
    // The number stored is the row's position; record.number is not used.
    m_rows.SetText(r, cNo, QString::number(r));
    m_rows.SetText(r, cName, record.name.left(255));
    m_rows.SetText(r, cStyle, styleText);
    m_rows.SetText(r, cDescription, record.description.left(255));
}

std::int32_t TDrawnRows::Group(int r) const
{
    // The test is on the handle list, which may be shorter than the rows; a row it does not reach
    // yet reads as not drawn.
    return r >= 1 && r <= static_cast<int>(m_groups.size()) ? m_groups[static_cast<std::size_t>(r - 1)] : 0;
}

void TDrawnRows::SetGroup(int r, std::int32_t group)
{
    fitGroups();
    if (r >= 1 && r <= m_rows.Count())
        m_groups[static_cast<std::size_t>(r - 1)] = group;
}

void TDrawnRows::ClearGroups()
{
    m_groups.assign(static_cast<std::size_t>(m_rows.Count()), 0);
}

// Rows count from 1, so a skip of 0 leaves no row out.
int TDrawnRows::RowOfText(int column, const QString &text, int skip) const
{
    const QString t = text.trimmed();
    for (int r = 1; r <= m_rows.Count(); ++r)
        if (r != skip && m_rows.Text(r, column).trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

int TDrawnRows::RowOfGroup(std::int32_t group) const
{
    // Undrawn rows hold 0, so a search for 0 would otherwise return the first of them.
    if (group <= 0)
        return 0;
    for (int r = 1; r <= static_cast<int>(m_groups.size()); ++r)
        if (m_groups[static_cast<std::size_t>(r - 1)] == group)
            return r;
    return 0;
}

int TDrawnRows::InsertBlank(int after)
{
    // Must precede the insertion: fitted afterwards, the list would gain its zero at the end, and
    // the handles below the new row would belong to the wrong rows.
    fitGroups();
    const int r = m_rows.InsertBlank(after);
    m_groups.insert(m_groups.begin() + (r - 1), 0);
    return r;
}

void TDrawnRows::RemoveRows(int first, int last)
{
    fitGroups();
    first = std::max(first, 1);
    last = std::min(last, m_rows.Count());
    if (first > last)
        return;
    m_rows.RemoveRows(first, last);
    // The end of the range is exclusive: rows 2 to 4 erase indexes 1 to 3.
    m_groups.erase(m_groups.begin() + (first - 1), m_groups.begin() + last);
}

bool TDrawnRows::SweepBlank()
{
    fitGroups();
    // The surviving handles are picked before the sweep, while row numbers still match their
    // indexes, and replace the list only if rows were removed.
    std::vector<std::int32_t> kept;
    for (int r = 1; r <= m_rows.Count(); ++r)
        if (!m_rows.IsBlank(r))
            kept.push_back(m_groups[static_cast<std::size_t>(r - 1)]);
    if (!m_rows.SweepBlank())
        return false;
    m_groups = std::move(kept);
    return true;
}

} // namespace foundation
