// A grid editor's rows when each row is drawn in the CAD window as one group (the contours and
// the 3D models lists): the row store with the handle of each row's group beside it (0: not
// drawn), kept in step as rows are inserted and removed, and the rows filed in one section of a
// project file as "NUM@" and "<key>@<row>".
#pragma once

#include "foundation/core/GridRows.h"
#include "foundation/core/SurveyRecords.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace foundation {

class TBigIniFile;

class TDrawnRows
{
public:
    // The columns of a list of drawn outlines (the columns given follow this order).
    enum : int { cNo, cName, cStyle, cDescription };

    TDrawnRows(std::vector<TGridColumn> columns, int markerColumn);

    TGridRows &Rows() { return m_rows; }
    const TGridRows &Rows() const { return m_rows; }
    int Count() const { return m_rows.Count(); }
    void Clear();

    // Every cell of the section's rows from its key (default "0"); the groups are cleared.
    void Load(TBigIniFile &ini, const QString &section);
    // Erases the section and writes it whole (blank rows are the caller's to sweep).
    void Save(TBigIniFile &ini, const QString &section) const;

    // Row r as a record: its number, name and description (a blank one reads empty), the style
    // styleOf gives for the style cell (trimmed) and the group. Number 0 and style -1 outside the
    // rows.
    TSurveyContour Record(int r, const std::function<int(const QString &)> &styleOf) const;
    // Writes the record's name, description (each cut to 255 characters) and the style text into
    // row r, its number r; the group is left as it is. Nothing outside the rows.
    void SetRecord(int r, const TSurveyContour &record, const QString &styleText);

    // The row's group; 0 outside the rows or when not drawn.
    std::int32_t Group(int r) const;
    void SetGroup(int r, std::int32_t group);
    void ClearGroups();
    // The first row other than skip whose cell of the column equals text, trimmed and without
    // regard to case; 0 when none.
    int RowOfText(int column, const QString &text, int skip) const;
    // The row drawn as that group; 0 when none (or no group).
    int RowOfGroup(std::int32_t group) const;
    // A blank row after `after` (see TGridRows::InsertBlank), not drawn; returns it.
    int InsertBlank(int after);
    // Removes rows first..last (clamped) with their groups.
    void RemoveRows(int first, int last);
    // Removes the blank rows with their groups (see TGridRows::SweepBlank); true when any went.
    bool SweepBlank();

private:
    void fitGroups();

    TGridRows m_rows;
    std::vector<std::int32_t> m_groups; // index r - 1
};

} // namespace foundation
