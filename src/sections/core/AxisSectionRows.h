// The sections of one axis as the axis sections window shows them: rows picked out of the
// project's sections list by axis name, sorted by progressive, each tied to its list row by the
// section code only. Every change is written back into the sections list.
#pragma once

#include "alignment/core/AxesList.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/TOPOGTYPES.h"
#include "sections/core/SectionDrawing.h"
#include "sections/core/SectionsList.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace alignment {
class IAxisVertices;
}

namespace foundation {
class TBigIniFile;
}

namespace sections {

enum AxisSectionColumn : int {
    kAxColNo = 0,
    kAxColName = 1,
    kAxColProgressive = 2,
    kAxColLeft = 3,
    kAxColRight = 4,
    kAxColLevel = 5,
    kAxColFlags = 6,
    kAxColTemplate = 7,
    kAxColFamily = 8,
    kAxColComment = 9,
    kAxisSectionColumnCount = 10,
};

// "No", "SEZIONE", "PROG.", "Sx.", "Dx.", "Quota", "Flags", "TIPO", "NOMETIPO", "COMMENTO".
const std::array<QString, kAxisSectionColumnCount> &AxisSectionHeaders();
// Widths in pixels: "No" 40, the section 60, "Flags" 80, the two texts 68, the others 60.
int AxisSectionColumnWidth(int column);

// One row of the window, from the grid or from the edit panel.
struct TAxisSectionRow {
    std::int32_t number = 0;
    std::int32_t code = 0;
    QString name;
    QString comment;
    double progressive = 0.0;
    double leftWidth = 0.0;
    double rightWidth = 0.0;
    double level = 0.0;
    // From the grid: the current layer's bit of FLAG_QUOTE. From the panel: +2^layer when the
    // level is set, -2^layer when not.
    std::int32_t flags = 0;
    std::int32_t templateNumber = 0;
    QString templateFamily;
};

// The record with level `layer` replaced and the signed bit `request` applied to FLAG_QUOTE
// (cleared for request <= 0, set for request > 0); a layer outside 0..9 changes no level.
foundation::TSectionRecord SetLevelInRecord(int layer, std::int32_t request, const foundation::TSectionRecord &record,
                                            double level);
// Level `layer` of the record, 0 outside 0..9.
double RecordLevel(int layer, const foundation::TSectionRecord &record);
std::int32_t WithLayerBit(std::int32_t a, int layer);
// The right width shown in the grid: rounded to 0.01, halves to even.
double RoundedRightWidth(double traceLength, double origin);

// The setting-out point file of an axis: the project path without extension, "##", the axis
// name, with the extension then set to `extension` (".ENQ", ".IDX"): the last dot-part of an
// axis name that holds a dot gives way to it.
QString AxisPointFileName(const QString &projectFile, const QString &axisName, const QString &extension = QStringLiteral(".ENQ"));

class TAxisSections
{
public:
    explicit TAxisSections(TSectionsList *list = nullptr) : m_list(list) {}

    void SetList(TSectionsList *list);
    TSectionsList *List() const { return m_list; }
    void SetAxis(const alignment::TAxisRecord &axis) { m_axis = axis; }
    const alignment::TAxisRecord &Axis() const { return m_axis; }
    void SetCurrentLayer(int layer) { m_layer = layer; }
    int CurrentLayer() const { return m_layer; }

    // --- rows (1..RowCount) --------------------------------------------------------------
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    bool IsRow(int n) const { return n >= 1 && n <= RowCount(); }
    QString Cell(int column, int n) const;
    void SetCell(int column, int n, const QString &text);
    std::int32_t CodeOfRow(int n) const;
    void SetCodeOfRow(int n, std::int32_t code);
    std::int64_t TraceHandle(int n) const;
    void SetTraceHandle(int n, std::int64_t handle);
    void Clear() { m_rows.clear(); }
    // The sections-list row of grid row n's section, 0 when none.
    int ListRow(int n) const;

    // Picks the sections of the axis out of the list (upper-cased names equal; of two at the same
    // progressive the lower list row wins), sorted by progressive. Trace handles are cleared.
    void Fill();
    // The grid row as a record: numbers read with '.', unreadable reads 0, flags reduced to the
    // current layer's bit; only the number (0) outside the rows.
    TAxisSectionRow GetRowRecord(int n) const;
    // Writes the row into its section (found by grid row n's code) and into grid row n. False,
    // nothing stored, outside the rows or where the axis has no point at the progressive.
    bool StoreAxisRow(int n, const TAxisSectionRow &row, const alignment::IAxisVertices &vertices);
    foundation::TSectionRecord SectionOfRow(int n) const;

    // --- levels ----------------------------------------------------------------------------
    foundation::TSectionPoint SectionProfilePoint(int layer, int n) const;
    void SetSectionLevel(int layer, int n, bool set, double level);
    // The level cells show `layer` again (after levels were written into the list).
    void RefreshLevelColumn();
    // The level cells of row n show its section again.
    void RefreshLevelCells(int n);
    // A section just made at row n takes the levels the axis's grade lines (the grade lines file,
    // `layers` the layer names by index) give at its progressive: on every layer but the ground
    // whose grade line the file holds, the level there, or none beyond the line's ends, as saving
    // that grade line writes them. Answers the bits of the layers that have a grade line.
    std::int32_t TakeGradeLevels(int n, foundation::TBigIniFile &gradeLines, const QStringList &layers);

    // --- checks ----------------------------------------------------------------------------
    // lower + 0.001 <= p <= upper - 0.001 with the neighbours of row n (-1e100, 1e100 at the ends).
    bool ProgressiveInSequence(int n, double progressive) const;
    // Some row lies within 0.001 of the progressive.
    bool ProgressiveTaken(double progressive) const;

    // --- blank rows and deletion -----------------------------------------------------------
    // A new row after `current` (the last row when none) with blanks in cells 1..9 and a new
    // section appended to the list; answers the new row.
    int InsertBlankRow(int current);
    bool IsBlankRow(int n) const;
    void RemoveBlankRows();
    // Deletes rows first..last and their sections (their links undone, their codes purged at the
    // next save). Answers the trace handles of the removed rows, for the window to erase.
    std::vector<std::int64_t> DeleteRows(int first, int last);

    // --- plan and profile ------------------------------------------------------------------
    foundation::TRpoint RowOrigin(int n) const;
    TOriginAndDirection SectionOriginAndBearing(int n) const;
    // The row whose section origin is nearest in plan (the first of equals), -1 without rows.
    int NearestTraceRow(double e, double n) const;
    // (progressive, level of the current layer, 0); zeros outside the rows.
    foundation::TRpoint ProfilePointOfRow(int n) const;
    // The row minimising |progressive - x| + |level - y|, -1 without rows.
    int NearestProfileRow(double x, double y) const;
    // Names of the other axes of the list whose sections go to the same point file as this axis.
    QStringList AxesSharingPointFile(const QString &projectFile) const;

private:
    struct TRow {
        std::array<QString, kAxisSectionColumnCount> cells;
        std::int64_t traceHandle = 0;
        std::int32_t code = 0;
    };
    void writeRowCells(int n, const TSectionsList::TRowCells &cells);
    void renumber();

    TSectionsList *m_list = nullptr;
    alignment::TAxisRecord m_axis;
    int m_layer = 0;
    std::vector<TRow> m_rows; // grid rows 1..n
};

// The profile view: level lines of every layer (the current one last, on layer 23, the others on
// 15), the section names at the current layer's set levels (layer 16, size -19) and the two
// reference lines (16). False, nothing to draw, with fewer than two rows or when no level of
// any layer is set.
bool ProfileViewDrawing(const TAxisSections &rows, int layerCount, TGroupDrawing &drawing);

} // namespace sections
