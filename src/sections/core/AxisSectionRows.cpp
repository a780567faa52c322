/*
 * Turns the sections of one axis into grid rows of text cells and carries edits on those rows back
 * into the sections list. Fill picks the list rows by axis name, orders them by progressive and
 * keeps the section code of each. Later calls go from grid row to code to list row, so a shift of
 * the list's rows does not break the tie. GetRowRecord parses the cells into numbers, and
 * StoreAxisRow turns such a record into trace ends in plan and writes both the section and the
 * cells. The list, axis and current layer must be set before Fill, which reads them once; changing
 * the axis or layer afterwards leaves the cells as they were.
 */
#include "sections/core/AxisSectionRows.h"

#include "alignment/core/AxisVertices.h"
#include "alignment/core/GradeLines.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace sections {

using foundation::TRpoint;
using foundation::TSectionPoint;
using foundation::TSectionRecord;

const std::array<QString, kAxisSectionColumnCount> &AxisSectionHeaders()
{
    // Built once, at the first call. The order must follow AxisSectionColumn, because Cell picks a
    // header by column number when asked for row 0.
    static const std::array<QString, kAxisSectionColumnCount> headers{
        QStringLiteral("No"),    QStringLiteral("SEZIONE"), QStringLiteral("PROG."), QStringLiteral("Sx."),
        QStringLiteral("Dx."),   QStringLiteral("Quota"),   QStringLiteral("Flags"), QStringLiteral("TIPO"),
        QStringLiteral("NOMETIPO"), QStringLiteral("COMMENTO")};
    return headers;
}

int AxisSectionColumnWidth(int column)
{
    switch (column) {
    case kAxColNo:
        return 40;
    case kAxColFlags:
        return 80;
    case kAxColFamily:
    case kAxColComment:
        return 68;
    default:
        return 60;
    }
}

// Works on a copy, so the caller must keep the answer. The level is stored even when the request
// clears its bit: the flag, not the value, says whether a level counts.
TSectionRecord SetLevelInRecord(int layer, std::int32_t request, const TSectionRecord &record, double level)
{
    TSectionRecord r = record;
    if (layer >= 0 && layer < foundation::kSectionLevelCount)
        r.Levels[static_cast<std::size_t>(layer)] = level;
    // The size of the request is the mask and its sign the action: -4 on flags 7 gives 3, +4 on
    // flags 3 gives 7. A request of 0 has an empty mask and leaves the flags as they were.
    const std::int32_t bit = request < 0 ? -request : request;
    if (request <= 0)
        r.LevelFlags &= ~bit;
    else
        r.LevelFlags |= bit;
    return r;
}

double RecordLevel(int layer, const TSectionRecord &record)
{
    if (layer < 0 || layer >= foundation::kSectionLevelCount)
        return 0.0;
    return record.Levels[static_cast<std::size_t>(layer)];
}

std::int32_t WithLayerBit(std::int32_t a, int layer)
{
    // Bit 31 is the sign of the integer, so layers stop at 30. With a = 0 the answer serves as a
    // mask: layer 3 gives 8, and a layer out of range gives 0, which matches no flag.
    return layer >= 0 && layer < 31 ? (a | (std::int32_t{1} << layer)) : a;
}

double RoundedRightWidth(double traceLength, double origin)
{
    // Rounded as the grid always showed it: to the nearest hundredth, a half to the even one.
    const int mode = std::fegetround();
    // nearbyint follows the current rounding mode, which other code on the thread shares. It is
    // set here to get halves to even and put back after the computation.
    std::fesetround(FE_TONEAREST);
    // A trace of 10.125 with origin 10 leaves 0.125, that is 12.5 hundredths, which goes to 12 and
    // shows 0.12; 0.375 would go to 38 and show 0.38.
    const double v = std::nearbyint((traceLength - origin) * 100.0) / 100.0;
    std::fesetround(mode);
    return v;
}

QString AxisPointFileName(const QString &projectFile, const QString &axisName, const QString &extension)
{
    // The project's own extension goes first, so that "##" and the axis name follow the bare path:
    // "road.prj" with axis "A1" gives "road##A1.ENQ". An axis "V.1" gives "road##V.ENQ", the same
    // file as "V.2"; AxesSharingPointFile looks for such pairs.
    const QString withAxis = WithExtension(projectFile, QString()) + QStringLiteral("##") + axisName;
    return WithExtension(withAxis, extension);
}

namespace {

// The leading integer of a cell ("12abc" gives 12, a blank 0); `complete` says the whole cell
// was that integer.
std::int32_t leadingInt(const QString &text, bool &complete)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const int digitsFrom = i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    // At least one digit is required, so a lone sign or a blank is not complete. StoreAxisRow
    // relies on this to tell a readable flags cell from a blank one.
    complete = i == t.size() && i > digitsFrom;
    if (i == digitsFrom)
        return 0;
    bool ok = false;
    const qlonglong v = t.left(i).toLongLong(&ok);
    if (!ok)
        return 0;
    // A value beyond 32 bits is held to the nearest limit instead of wrapping: "3000000000" reads
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<qlonglong>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Blank and unreadable cells both read 0, so a caller that must tell a blank row from a real
// progressive 0 has to ask IsBlankRow first.
double cellReal(const QString &text)
{
    double v = 0.0;
    return foundation::TryTextToFloat(text.trimmed(), v) ? v : 0.0;
}

} // namespace

// --- rows -------------------------------------------------------------------------------------

void TAxisSections::SetList(TSectionsList *list)
{
    // The rows hold codes of the previous list, which mean nothing in the new one. They are
    // dropped, and Fill has to run again.
    m_list = list;
    m_rows.clear();
}

QString TAxisSections::Cell(int column, int n) const
{
    // Row 0 answers the headers, so a grid can read its title row through the same call. Data rows
    // count from 1, hence n - 1 in the vector.
    if (n == 0 && column >= 0 && column < kAxisSectionColumnCount)
        return AxisSectionHeaders()[static_cast<std::size_t>(column)];
    if (!IsRow(n) || column < 0 || column >= kAxisSectionColumnCount)
        return {};
    return m_rows[static_cast<std::size_t>(n - 1)].cells[static_cast<std::size_t>(column)];
}

void TAxisSections::SetCell(int column, int n, const QString &text)
{
    // Changes only the grid's text; the section in the list stays as it is until StoreAxisRow.
    if (IsRow(n) && column >= 0 && column < kAxisSectionColumnCount)
        m_rows[static_cast<std::size_t>(n - 1)].cells[static_cast<std::size_t>(column)] = text;
}

std::int32_t TAxisSections::CodeOfRow(int n) const
{
    return IsRow(n) ? m_rows[static_cast<std::size_t>(n - 1)].code : 0;
}

void TAxisSections::SetCodeOfRow(int n, std::int32_t code)
{
    if (IsRow(n))
        m_rows[static_cast<std::size_t>(n - 1)].code = code;
}

std::int64_t TAxisSections::TraceHandle(int n) const
{
    return IsRow(n) ? m_rows[static_cast<std::size_t>(n - 1)].traceHandle : 0;
}

void TAxisSections::SetTraceHandle(int n, std::int64_t handle)
{
    if (IsRow(n))
        m_rows[static_cast<std::size_t>(n - 1)].traceHandle = handle;
}

int TAxisSections::ListRow(int n) const
{
    if (!m_list || !IsRow(n))
        return 0;
    // The code is looked up at each call because deletions move the list's rows. A code without a
    // section row answers 0, which callers take as "no section".
    const int row = m_list->RowOfCode(CodeOfRow(n));
    return m_list->IsSectionRow(row) ? row : 0;
}

TSectionRecord TAxisSections::SectionOfRow(int n) const
{
    const int row = ListRow(n);
    // A row without a section gives a default record, so callers that must not mistake it for real
    // data check ListRow themselves.
    return row > 0 ? m_list->GetSectionRow(row) : TSectionRecord{};
}

void TAxisSections::writeRowCells(int n, const TSectionsList::TRowCells &cells)
{
    // The row's cells from the list's cells as GetSectionRow would read them (numbers read with
    // '.', texts held to the field's room), touching only the cells the grid shows: a long axis
    // is filled without reading every level of every section.
    const auto real = [&cells](int c) { return foundation::TextToFloat(cells[static_cast<std::size_t>(c)]); };
    const auto text = [&cells](int c) {
        const QString &t = cells[static_cast<std::size_t>(c)];
        return t.size() > kStringFieldMax ? t.left(kStringFieldMax) : t;
    };
    TRow &row = m_rows[static_cast<std::size_t>(n - 1)];
    const double origin = real(kColOrigin);
    // The grid's right width is not read from a cell but derived from the trace: ends (0, 0) and
    // (30, 40) give length 50, and with origin 20 the right width is 30.
    const double traceLength = std::hypot(real(kColE2) - real(kColE1), real(kColN2) - real(kColN1));
    row.cells[kAxColNo] = QString::number(n);
    row.cells[kAxColName] = text(kColName);
    row.cells[kAxColProgressive] = RealCell(real(kColProgressive));
    row.cells[kAxColLeft] = RealCell(origin);
    row.cells[kAxColRight] = RealCell(RoundedRightWidth(traceLength, origin));
    // The level columns are taken as consecutive from kColLevel0, so the current layer is the
    // offset; a layer outside the range shows 0.
    row.cells[kAxColLevel] = RealCell(m_layer >= 0 && m_layer < foundation::kSectionLevelCount ? real(kColLevel0 + m_layer) : 0.0);
    row.cells[kAxColFlags] = QString::number(IntFromCell(cells[kColLevelFlags]));
    row.cells[kAxColTemplate] = QString::number(IntFromCell(cells[kColTemplateNumber]));
    row.cells[kAxColFamily] = text(kColTemplateFamily);
    row.cells[kAxColComment] = text(kColComment);
}

void TAxisSections::Fill()
{
    m_rows.clear();
    if (!m_list)
        return;
    // By progressive; a second section at the same progressive (within 1e-10) is not shown.
    foundation::TlistSezione points;
    // Both settings come before the first AddItem, so that sorting and the refusal of duplicates
    // act while the points go in.
    points.setAutoSort(true);
    points.setRejectDuplicates(true);
    const QString own = m_axis.name.toUpper();
    for (int r = 1; r <= m_list->SectionCount(); ++r) {
        const TSectionsList::TRowCells &cells = m_list->RowCells(r);
        if (cells[kColAxis].toUpper() != own)
            continue;
        TSectionPoint p;
        p.progressive = foundation::TextToFloat(cells[kColProgressive]);
        // The elevation field carries the list row number through the sort. A double holds it
        // exactly, and lround turns it back into an index below.
        p.elevation = r;
        points.AddItem(p);
    }
    // Sized from the points kept, not from the sections matched, since duplicates were refused.
    // The rows are new, so their trace handles start at 0.
    m_rows.resize(static_cast<std::size_t>(points.count()));
    for (int i = 1; i <= points.count(); ++i) {
        TSectionPoint p;
        points.GetItem(i, p);
        const int listRow = static_cast<int>(std::lround(p.elevation));
        m_rows[static_cast<std::size_t>(i - 1)].code = m_list->CodeOfRow(listRow);
        writeRowCells(i, m_list->RowCells(listRow));
    }
}

TAxisSectionRow TAxisSections::GetRowRecord(int n) const
{
    TAxisSectionRow r;
    if (!IsRow(n))
        return r;
    bool complete = false;
    r.number = leadingInt(Cell(kAxColNo, n), complete);
    r.code = CodeOfRow(n);
    r.name = Cell(kAxColName, n);
    r.progressive = cellReal(Cell(kAxColProgressive, n));
    r.leftWidth = cellReal(Cell(kAxColLeft, n));
    r.rightWidth = cellReal(Cell(kAxColRight, n));
    r.level = cellReal(Cell(kAxColLevel, n));
    // With layer 2 current, a cell of 7 gives 4 and a cell of 3 gives 0. The answer is never a
    // negative request, so storing a record read from the grid clears no flag.
    r.flags = leadingInt(Cell(kAxColFlags, n), complete) & WithLayerBit(0, m_layer);
    r.templateNumber = leadingInt(Cell(kAxColTemplate, n), complete);
    r.templateFamily = Cell(kAxColFamily, n);
    r.comment = Cell(kAxColComment, n);
    return r;
}

bool TAxisSections::StoreAxisRow(int n, const TAxisSectionRow &row, const alignment::IAxisVertices &vertices)
{
    TSectionRecord r = TSectionsList::DefaultNewRecord(QString(), 0);
    const int listRow = ListRow(n);
    r = listRow > 0 ? m_list->GetSectionRow(listRow) : TSectionRecord{};
    TRpoint p, v;
    // Checked before anything is written, so a failure leaves section and cells untouched. PointAt
    // supplies the axis point and the direction across it along which the widths are measured.
    if (!IsRow(n) || !vertices.PointAt(row.progressive, p, v))
        return false;
    r.Number = row.number;
    r.Name = row.name.left(kStringFieldMax);
    // The left end lies against v and the right end along it. With p (100, 200), v (0, -1), left 5
    // and right 8, the ends are (100, 205) and (100, 192); the length 13 less the origin 5 gives
    // the right width 8 again.
    r.E1 = p.x - v.x * row.leftWidth;
    r.N1 = p.y - v.y * row.leftWidth;
    r.E2 = p.x + v.x * row.rightWidth;
    r.N2 = p.y + v.y * row.rightWidth;
    r.Axis = m_axis.name;
    r.Progressive = row.progressive;
    r.Origin = row.leftWidth;
    // The flags cell as it stands (its leading digits when it is no whole integer, as a blank new
    // row), the request applied only when it is; then the level with the same request.
    bool complete = false;
    std::int32_t flags = leadingInt(Cell(kAxColFlags, n), complete);
    if (complete) {
        // A cell of 5 with request -4 becomes 1, and with request +2 becomes 7; bits of other
        // layers survive.
        if (row.flags < 0)
            flags &= ~(-row.flags);
        else
            flags |= row.flags;
    }
    r.LevelFlags = flags;
    // Applying the request a second time changes nothing when the cell was readable. For a blank
    // new row it is the step that sets the bit: flags 0 with request +4 give 4.
    r = SetLevelInRecord(m_layer, row.flags, r, row.level);
    r.TemplateNumber = row.templateNumber;
    r.TemplateFamily = row.templateFamily.left(kStringFieldMax);
    r.Comment = row.comment.left(kStringFieldMax);
    if (listRow > 0) {
        // Only the section's own cells change: the "No" cell keeps its active or inactive sign.
        const QString number = m_list->Cell(kColNo, listRow);
        m_list->SetSectionRow(listRow, r);
        m_list->SetCell(kColNo, listRow, number);
    }
    // The row is rewritten in place and not moved, so a new progressive has to fit between its
    // neighbours beforehand; ProgressiveInSequence tests that. The widths go in as given, without
    // the rounding that Fill applies to the right one.
    TRow &cells = m_rows[static_cast<std::size_t>(n - 1)];
    cells.cells[kAxColNo] = QString::number(row.number);
    cells.cells[kAxColName] = r.Name;
    cells.cells[kAxColProgressive] = RealCell(row.progressive);
    cells.cells[kAxColLeft] = RealCell(row.leftWidth);
    cells.cells[kAxColRight] = RealCell(row.rightWidth);
    cells.cells[kAxColLevel] = RealCell(row.level);
    cells.cells[kAxColFlags] = QString::number(r.LevelFlags);
    cells.cells[kAxColTemplate] = QString::number(r.TemplateNumber);
    cells.cells[kAxColFamily] = r.TemplateFamily;
    cells.cells[kAxColComment] = r.Comment;
    return true;
}

// --- levels -----------------------------------------------------------------------------------

TSectionPoint TAxisSections::SectionProfilePoint(int layer, int n) const
{
    TSectionPoint p;
    if (!IsRow(n))
        return p;
    const TSectionRecord r = SectionOfRow(n);
    p.name = r.Name;
    p.secondText = r.Comment;
    p.progressive = r.Progressive;
    // When the layer's bit is not set the flag and elevation keep their defaults, and
    // ProfileViewDrawing reads that as a gap in the line.
    if (layer >= 0 && layer < foundation::kSectionLevelCount && (r.LevelFlags & WithLayerBit(0, layer)) != 0) {
        p.flag = 1;
        p.elevation = RecordLevel(layer, r);
    }
    return p;
}

void TAxisSections::SetSectionLevel(int layer, int n, bool set, double level)
{
    // Writes to the list only. The grid shows the change after RefreshLevelCells or
    // RefreshLevelColumn.
    const int listRow = ListRow(n);
    if (listRow > 0)
        m_list->SetSectionLevel(layer, listRow, set, level);
}

void TAxisSections::RefreshLevelColumn()
{
    for (int n = 1; n <= RowCount(); ++n)
        RefreshLevelCells(n);
}

void TAxisSections::RefreshLevelCells(int n)
{
    // A row just inserted keeps its blanks instead of showing the zeros of its newly opened
    // section.
    if (IsBlankRow(n) || ListRow(n) == 0)
        return;
    const TSectionRecord r = SectionOfRow(n);
    SetCell(kAxColLevel, n, RealCell(RecordLevel(m_layer, r)));
    SetCell(kAxColFlags, n, QString::number(r.LevelFlags));
}

std::int32_t TAxisSections::TakeGradeLevels(int n, foundation::TBigIniFile &gradeLines, const QStringList &layers)
{
    std::int32_t graded = 0;
    const int listRow = ListRow(n);
    if (listRow == 0 || m_axis.name.isEmpty())
        return graded;
    // Read from the stored section and not from the grid cell, so a new row must have gone through
    // StoreAxisRow first.
    const double progressive = SectionOfRow(n).Progressive;
    // The ground is surveyed, never drawn as a grade line.
    for (int layer = 1; layer < layers.size() && layer < foundation::kSectionLevelCount; ++layer) {
        const alignment::TStoredGradeLevel grade = alignment::StoredGradeLevelAt(gradeLines, m_axis.name, layers[layer], progressive);
        if (!grade.exists)
            continue;
        // The bit is reported even where the line does not reach this progressive and the level is
        // unset. Grade lines on layers 1 and 3 answer 2 + 8 = 10.
        graded = WithLayerBit(graded, layer);
        m_list->SetSectionLevel(layer, listRow, grade.reached, grade.level);
    }
    RefreshLevelCells(n);
    return graded;
}

// --- checks -----------------------------------------------------------------------------------

bool TAxisSections::ProgressiveInSequence(int n, double p) const
{
    // Between neighbours at 100 and 120, progressives from 100.001 to 119.999 pass. The first and
    // last rows are open on their outer side.
    const double lower = n >= 2 ? cellReal(Cell(kAxColProgressive, n - 1)) : -1e100;
    const double upper = n < RowCount() ? cellReal(Cell(kAxColProgressive, n + 1)) : 1e100;
    return lower + 0.001 <= p && p <= upper - 0.001;
}

bool TAxisSections::ProgressiveTaken(double p) const
{
    // Blank rows are passed over because their cell reads 0 and would claim that progressive. A
    // row being edited counts as well, so its own unchanged progressive is reported as taken.
    for (int n = 1; n <= RowCount(); ++n)
        if (!IsBlankRow(n) && std::abs(cellReal(Cell(kAxColProgressive, n)) - p) < 0.001)
            return true;
    return false;
}

// --- blank rows and deletion ------------------------------------------------------------------

void TAxisSections::renumber()
{
    // Only the grid's numbers change; the "No" cells of the sections list are left alone.
    for (int n = 1; n <= RowCount(); ++n)
        m_rows[static_cast<std::size_t>(n - 1)].cells[kAxColNo] = QString::number(n);
}

int TAxisSections::InsertBlankRow(int current)
{
    // On an empty grid this gives 0, so the new row goes in at the front and the answer is 1.
    if (!IsRow(current))
        current = RowCount();
    TRow row;
    // The single space marks a blank row; an empty text would not pass IsBlankRow. Cell 0 is left
    // out because renumber fills it.
    for (int c = 1; c < kAxisSectionColumnCount; ++c)
        row.cells[static_cast<std::size_t>(c)] = QStringLiteral(" ");
    // The section is opened at once so that the row has a code for StoreAxisRow to find it by. If
    // the row is given up, RemoveBlankRows takes the section back.
    if (m_list)
        row.code = m_list->AppendSection();
    m_rows.insert(m_rows.begin() + current, row);
    renumber();
    return current + 1;
}

bool TAxisSections::IsBlankRow(int n) const
{
    // The progressive cell alone decides: once StoreAxisRow writes a number there, the row is no
    // longer blank and RemoveBlankRows keeps it.
    return IsRow(n) && Cell(kAxColProgressive, n) == QStringLiteral(" ");
}

void TAxisSections::RemoveBlankRows()
{
    const auto blank = [](const TRow &r) { return r.cells[kAxColProgressive] == QStringLiteral(" "); };
    if (m_list) {
        // A blank row's section was only opened in the list: it goes as if never opened (no
        // change left to save, its code given back), the newest first so that every code goes
        // back to the counter.
        std::vector<std::int32_t> codes;
        // A row inserted without a list has code 0 and no section to take back.
        for (const TRow &r : m_rows)
            if (blank(r) && r.code > 0)
                codes.push_back(r.code);
        std::sort(codes.begin(), codes.end(), std::greater<>());
        for (const std::int32_t code : codes)
            m_list->TakeBackRow(m_list->RowOfCode(code));
    }
    // The rows go last, since their codes were needed to find the sections.
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), blank), m_rows.end());
    renumber();
}

std::vector<std::int64_t> TAxisSections::DeleteRows(int first, int last)
{
    std::vector<std::int64_t> handles;
    // The bounds may come in either order and beyond the grid: with 5 rows, (7, 4) deletes rows 4
    // and 5, while a range wholly outside deletes nothing.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 1);
    last = std::min(last, RowCount());
    if (first > last)
        return handles;
    std::vector<std::int32_t> codes;
    for (int n = first; n <= last; ++n) {
        handles.push_back(TraceHandle(n));
        codes.push_back(CodeOfRow(n));
    }
    if (m_list) {
        // The links go with the section: a child left tied to a purged code could never be
        // linked again.
        for (const std::int32_t code : codes) {
            // Looked up anew for each code, because the deletion before it may have moved the rows
            // that follow.
            const int row = m_list->RowOfCode(code);
            if (m_list->IsSectionRow(row))
                m_list->DeleteRows(row, row, true);
        }
    }
    // The end of the erased range is exclusive: rows 2 to 4 are the indexes 1 to 3.
    m_rows.erase(m_rows.begin() + (first - 1), m_rows.begin() + last);
    renumber();
    return handles;
}

// --- plan and profile -------------------------------------------------------------------------

TRpoint TAxisSections::RowOrigin(int n) const
{
    const int row = ListRow(n);
    return row > 0 ? m_list->SectionOrigin(row) : TRpoint{};
}

TOriginAndDirection TAxisSections::SectionOriginAndBearing(int n) const
{
    const int row = ListRow(n);
    return row > 0 ? m_list->SectionOriginAndDirection(row) : TOriginAndDirection{};
}

// Here e and n are plan coordinates, and the grid row is r.
int TAxisSections::NearestTraceRow(double e, double n) const
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int r = 1; r <= RowCount(); ++r) {
        const TRpoint o = TSectionsList::SectionOriginOf(SectionOfRow(r));
        const double d = std::hypot(o.x - e, o.y - n);
        // The strict comparison keeps the earlier row when two origins are equally far.
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

TRpoint TAxisSections::ProfilePointOfRow(int n) const
{
    if (!IsRow(n))
        return {};
    const TSectionRecord r = SectionOfRow(n);
    // The level is given whether or not its flag is set, unlike SectionProfilePoint, which leaves
    // out unset levels.
    return TRpoint{r.Progressive, RecordLevel(m_layer, r), 0.0};
}

int TAxisSections::NearestProfileRow(double x, double y) const
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int r = 1; r <= RowCount(); ++r) {
        const TRpoint p = ProfilePointOfRow(r);
        // A sum of the two differences, not a straight distance: from (100, 50), a row at (103,
        // 54) counts 7 and one at (106, 50) counts 6, so the second wins although the first is
        // nearer in a straight line.
        const double d = std::abs(p.x - x) + std::abs(p.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

QStringList TAxisSections::AxesSharingPointFile(const QString &projectFile) const
{
    QStringList names;
    if (!m_list)
        return names;
    // Compared in upper case, so file names that differ only in case count as the same file.
    const QString own = AxisPointFileName(projectFile, m_axis.name).toUpper();
    const QString ownName = m_axis.name.toUpper();
    for (int r = 1; r <= m_list->SectionCount(); ++r) {
        const QString axis = m_list->Cell(kColAxis, r);
        // Sections without an axis, those of this axis and names already collected are passed
        // over, so each other axis appears once however many sections it has.
        if (axis.trimmed().isEmpty() || axis.toUpper() == ownName || names.contains(axis, Qt::CaseInsensitive))
            continue;
        if (AxisPointFileName(projectFile, axis).toUpper() == own)
            names << axis;
    }
    return names;
}

// --- profile view -----------------------------------------------------------------------------

bool ProfileViewDrawing(const TAxisSections &rows, int layerCount, TGroupDrawing &drawing)
{
    drawing = TGroupDrawing{QStringLiteral("PROFILO_TOPOG"), 12, {}};
    const int n = rows.RowCount();
    if (n < 2)
        return false;
    const int current = rows.CurrentLayer();
    std::vector<int> order;
    for (int layer = 0; layer < layerCount; ++layer)
        if (layer != current)
            order.push_back(layer);
    // Last in the list, so its lines come after those of the other layers in the drawing.
    order.push_back(current);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    bool any = false;
    for (const int layer : order) {
        // Starts afresh for every layer, so that the last point of one layer is not joined to the
        // first of the next.
        bool havePrevious = false;
        TSectionPoint previous;
        for (int r = 1; r <= n; ++r) {
            const TSectionPoint p = rows.SectionProfilePoint(layer, r);
            if (p.flag) {
                any = true;
                minX = std::min(minX, p.progressive);
                maxX = std::max(maxX, p.progressive);
                minY = std::min(minY, p.elevation);
                maxY = std::max(maxY, p.elevation);
                // Only neighbouring rows that both have the level are joined. With levels at rows
                // 1, 2 and 4 there is one line, from 1 to 2: the gap at row 3 breaks the profile.
                if (havePrevious && previous.flag) {
                    TDrawItem line;
                    line.x1 = previous.progressive;
                    line.y1 = previous.elevation;
                    line.x2 = p.progressive;
                    line.y2 = p.elevation;
                    line.layer = layer == current ? 23 : 15;
                    drawing.items.push_back(line);
                }
                if (layer == current) {
                    TDrawItem text;
                    text.kind = TDrawKind::Text;
                    text.x1 = p.progressive;
                    text.y1 = p.elevation;
                    text.text = p.name;
                    text.size = -19.0;
                    text.layer = 16;
                    drawing.items.push_back(text);
                }
            }
            // Taken over for unset rows too; keeping the last set point instead would draw a line
            // across the gap.
            previous = p;
            havePrevious = true;
        }
    }
    // Without a single level the extents would stay at +-1e300: nothing worth a drawing.
    if (!any) {
        drawing.items.clear();
        return false;
    }
    // The reference lines use the extents of all the layers drawn. Progressives 0 to 200 and
    // levels 100 to 150 give a base from 0 to 210 at level 100, and a vertical at 0 from 95 to
    // 157.5.
    TDrawItem base;
    base.x1 = minX;
    base.y1 = minY;
    base.x2 = 1.05 * maxX;
    base.y2 = minY;
    base.layer = 16;
    drawing.items.push_back(base);
    TDrawItem vertical;
    vertical.x1 = minX;
    vertical.y1 = 0.95 * minY;
    vertical.x2 = minX;
    vertical.y2 = 1.05 * maxY;
    vertical.layer = 16;
    drawing.items.push_back(vertical);
    return true;
}

} // namespace sections
