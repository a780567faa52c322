/*
 * Holds the readings of one active station as rows of text cells, checks new ones against them,
 * files them in the station's readings file and draws them through the CAD interface. ResetForFile
 * binds the book to a project; the active station must be set before loading or saving, since it
 * gives the file name. A checked reading goes from CheckReading to InsertRowAfterCurrent,
 * SetReadingRow and, in most paths, DrawReading. Rows are numbered from 1. The name and position
 * index is shared by the checks and must be updated or marked dirty whenever rows, names or
 * positions change.
 */
#include "survey/core/ReadingBook.h"
#include "foundation/core/UserText.h"
#include "survey/core/SurveyNames.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "survey/core/CadGroups.h"
#include "survey/core/StationList.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace survey {

namespace {
// The room of a cell as read from the file: longer texts are damage, cut to it.
constexpr int kReadingCellRoom = 255;
} // namespace

using namespace foundation;

namespace {

// Turns gon into radians: 400 gon make a full circle, so 100 gon give pi / 2.
constexpr double kGon = std::numbers::pi / 200.0;

QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

// Zenith 100 is level and gives the whole distance; a distance of 10 at zenith 50 gives 7.071.
double horizontalOf(double zenith, double slopeDistance)
{
    return slopeDistance * std::sin(zenith * kGon);
}

// Two readings whose horizontal distances and horizontal readings differ by less than this in
// all are on the same position.
constexpr double kSamePosition = 0.005;
// The position index files the rows in cells twice that size, so that a reading on the same
// position as a row lies in the row's cell or a neighbouring one; values beyond kFarPosition
// stay out of the cells and are searched row by row.
constexpr double kPositionCell = 0.01;
constexpr double kFarPosition = 1e9;

// The horizontal distance and horizontal reading of a row as the checks compare them.
void rowPosition(const TReadingCells &c, double &h, double &hz)
{
    // The comparison works on the cell texts, so a row set by SetReadingRow is compared with its
    // rounded values and not with the ones first measured.
    hz = TextToFloat(c[rcHz]);
    h = horizontalOf(TextToFloat(c[rcZenith]), TextToFloat(c[rcDistance]));
}

// This guards the cast in positionCellOf: infinite, NaN or huge values have no usable cell number.
// At the limit, 1e9 / 0.01 is 1e11, well inside 64 bits.
bool inPositionCells(double h, double hz)
{
    return std::isfinite(h) && std::isfinite(hz) && std::abs(h) < kFarPosition && std::abs(hz) < kFarPosition;
}

std::int64_t positionCellOf(double v)
{
    // Rounding down, not towards zero, keeps the cells equally wide around zero: 0.003 falls in
    // cell 0 and -0.003 in cell -1.
    return static_cast<std::int64_t>(std::floor(v / kPositionCell));
}

// Different cells may share a key: they only add rows to be compared.
quint64 positionKey(std::int64_t i, std::int64_t j)
{
    // Unsigned arithmetic wraps round, so negative cell numbers give valid keys as well.
    return (static_cast<quint64>(i) * 0x9E3779B97F4A7C15ull) ^ static_cast<quint64>(j);
}


// Fixed-point text of a cell.
QString cellText(int decimals, double value)
{
    return FloatToTextN(decimals, value);
}

} // namespace

// The titles stand in the order of the cells of a row, because the listing and the damage report
// take them by the same column index.
const std::array<QString, kReadingColumns> &ReadingColumnHeaders()
{
    static const std::array<QString, kReadingColumns> headers = {
        QStringLiteral("No"), QStringLiteral("Punto"), QStringLiteral("Azimut"), QStringLiteral("Zenit"),
        QStringLiteral("Dist.Incl."), QStringLiteral("H.Prisma"), QStringLiteral("Codice"),
        QStringLiteral("Descrizione")};
    return headers;
}

const std::array<int, kReadingColumns> &ReadingColumnWidths()
{
    static const std::array<int, kReadingColumns> widths = {50, 50, 60, 60, 60, 60, 60, 200};
    return widths;
}

// --- zenith types -------------------------------------------------------------------------

TReadingDisplay ReadingToDisplay(int type, double Hz, double z, double s)
{
    // The three members start as the plain reading, so type 0 and unknown types show it unchanged,
    // and each case replaces just what differs.
    TReadingDisplay d{Hz, z, s};
    switch (type) {
    // The slope as a tangent: zenith 50 gives 1, zenith 100 gives 0, and below the horizon it
    // turns negative.
    case 1:
        d.Z = std::tan((100.0 - z) * kGon);
        break;
    // The same slope in percent, so zenith 50 gives 100.
    case 2:
        d.Z = 100.0 * std::tan((100.0 - z) * kGon);
        break;
    // Height difference and horizontal distance: 10 at zenith 50 gives 7.071 for both.
    case 3:
        d.Z = s * std::cos(z * kGon);
        d.D = s * std::sin(z * kGon);
        break;
    case 4:
        d.D = s * std::sin(z * kGon);
        break;
    // Plane offsets and height difference: A takes the sine and Z the cosine of the horizontal
    // reading. With Hz 100, zenith 100 and distance 10 the result is A 10, Z 0, D 0.
    case 5:
        d.A = s * std::sin(z * kGon) * std::sin(Hz * kGon);
        d.Z = s * std::sin(z * kGon) * std::cos(Hz * kGon);
        d.D = s * std::cos(z * kGon);
        break;
    default:
        break;
    }
    return d;
}

// The inverse of ReadingToDisplay for the same type; what a case does not compute passes through
// as shown.
void ReadingFromDisplay(int type, const TReadingDisplay &d, double &Hz, double &z, double &s)
{
    Hz = d.A;
    z = d.Z;
    s = d.D;
    switch (type) {
    case 1:
        // The angle above the horizon is taken from 100: a slope of 1 has an arctangent of 50 gon
        // and gives zenith 50.
        z = 100.0 - std::atan(d.Z) * 200.0 / std::numbers::pi;
        break;
    case 2:
        z = 100.0 - std::atan(d.Z / 100.0) * 200.0 / std::numbers::pi;
        break;
    case 3:
        // D 3 and Z 4 give slope distance 5 and zenith 40.97. With D at 0.001 or less the quotient
        // is not formed and zenith is set to 100.
        s = std::sqrt(d.D * d.D + d.Z * d.Z);
        z = d.D <= 0.001 ? 100.0 : 100.0 - std::atan(d.Z / d.D) * 200.0 / std::numbers::pi;
        break;
    case 4:
        // A zenith near 0 has a sine near 0, so the division is avoided and both values are set to
        // 0. Otherwise a horizontal distance of 7.071 at zenith 50 gives back 10.
        if (std::abs(d.Z) <= 0.01) {
            s = 0.0;
            z = 0.0;
        } else {
            s = d.D / std::sin(d.Z * kGon);
        }
        break;
    case 5:
        // The members go in as x, y and z in the order in which the display's case 5 fills them:
        // A, Z, D.
        PointToPolar(TRpoint{0, 0, 0}, TRpoint{d.A, d.Z, d.D}, Hz, z, s);
        break;
    default:
        break;
    }
}

// --- binding and files --------------------------------------------------------------------

TReadingBook::TReadingBook() = default;

void TReadingBook::ResetForFile(const QString &stzPath, const TStationList *stations, bool draw)
{
    m_path = stzPath;
    m_stations = stations;
    m_draw = draw;
    m_live = true;
    m_acceptRepeated = false;
    m_station = TSurveyStation{};
    ClearReadings();
    // Taken right after the clearing, so that the empty book counts as unchanged.
    m_savedStamp = stamp();
    m_zenithType = 0;
    m_codes = TPointCodeTable{};
    m_codes.textHeight = 2.0;
    // Without a project the defaults set above stay: zenith type 0, a fresh code table and no
    // repeated points accepted.
    if (m_path.isEmpty())
        return;
    const QString top = platform::changeFileExt(m_path, QStringLiteral(".TOP"));
    m_codes.Read(top);
    TBigIniFile ini(top);
    // The stored number is held to 0 to 5, the types the two display conversions know; a 9 in the
    // file becomes 5.
    m_zenithType = std::clamp(static_cast<int>(ini.ReadInteger(QStringLiteral("VARIE"), QStringLiteral("TIPOZENIT@"), 0)), 0, 5);
    m_acceptRepeated = ini.ReadBool(QStringLiteral("VARIE"), QStringLiteral("ACCETTAPUNTIRIPETUTI@"), false);
}

QString TReadingBook::ReadingsFile() const
{
    // A file already there under another letter case is preferred, so saving does not put a second
    // file beside it on a file system that tells case apart. With none found, the built name
    // serves for a new file.
    const QString built = StationFileName(m_path, m_station.name);
    const QString found = platform::findFileCaseless(built);
    return found.isEmpty() ? built : found;
}

// Clears memory only: the file, the drawn entities and the saved stamp are left as they are.
void TReadingBook::ClearReadings()
{
    m_rows.clear();
    m_indexDirty = true;
    m_current = -1;
}

// Sums up the content that would be filed. Unnamed rows are passed over because SaveReadings drops
// them, and the number column is left out so that a mere renumbering does not count as a change.
std::size_t TReadingBook::stamp() const
{
    TContentStamp stamp;
    for (const TRow &r : m_rows) {
        if (r.cells[rcName].isEmpty())
            continue;
        for (int c = rcName; c < kReadingColumns; ++c)
            stamp.add(r.cells[static_cast<std::size_t>(c)]);
        stamp.endRow();
    }
    return stamp.value();
}

// Without an active station or a readings file the method returns with the rows in memory
// untouched, so a caller changing station must clear them first.
void TReadingBook::LoadReadings()
{
    // A station without a readings file has none on file.
    m_savedStamp = TContentStamp().value();
    if (!HasActiveStation())
        return;
    const QString file = platform::findFileCaseless(StationFileName(m_path, m_station.name));
    if (file.isEmpty())
        return;
    if (Host.processMessages)
        Host.processMessages();
    TTextFile in;
    in.openRead(file);
    m_rows.clear();
    m_indexDirty = true;
    // What was read is what the file holds for the book, also when the load stops early: a
    // book nobody changed is not offered for saving over a file it could not read whole.
    const auto read = qScopeGuard([this] { m_savedStamp = stamp(); });
    int line = 1;
    QStringList damage;
    int cut = 0;
    while (!in.atEnd()) {
        TRow r;
        QString *c = r.cells.data();
        ReadEightLineRecord(in, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        for (int k = 0; k < kReadingColumns; ++k) {
            if (c[k].size() > kReadingCellRoom) {
                c[k].truncate(kReadingCellRoom);
                ++cut;
            }
            // A number that is there but no finite number is refused: its text stays for the
            // user to mend, and the user is told where.
            double value = 0.0;
            const QString trimmed = TrimControls(c[k]);
            // An empty cell is not damage; a text that is no finite number is reported with its
            // line and column.
            if (k >= rcHz && k <= rcPrism && !trimmed.isEmpty() && (!TryTextToFloat(trimmed, value) || !std::isfinite(value)))
                damage << tr("riga") + QStringLiteral(" ") + QString::number(line + k) + QStringLiteral(" (")
                              + ReadingColumnHeaders()[static_cast<std::size_t>(k)] + QStringLiteral(") = ") + c[k].left(40);
        }
        std::int32_t number = 0;
        // A record whose first line is no whole number ends the load. The rows before it stay in
        // the book, and the current row is set here because the throw skips the same step after
        // the loop.
        if (!TextToInt(c[0].trimmed(), number)) {
            m_current = ReadingCount() > 0 ? 1 : -1;
            throw ETerravox(tr("Numero di battuta non valido") + QStringLiteral(" : \"") + c[0] + QStringLiteral("\" (")
                            + tr("riga") + QStringLiteral(" ") + QString::number(line) + QStringLiteral(") ") + file);
        }
        // A code not in the project's list reads as none.
        if (m_codes.IndexOf(c[rcCode]) < 0)
            c[rcCode].clear();
        // The stamp is taken from the rows as stored here, so shortened texts and cleared codes do
        // not count as changes by the user.
        m_rows.push_back(std::move(r));
        line += kReadingColumns;
    }
    m_current = ReadingCount() > 0 ? 1 : -1;
    if (cut > 0)
        damage << tr("testi oltre 255 caratteri accorciati") + QStringLiteral(" : ") + QString::number(cut);
    if (!damage.isEmpty() && Host.error) {
        QString message = tr("Il file %1 è danneggiato: lette %2 battute").arg(file).arg(ReadingCount());
        // The message lists at most twelve entries, to stay readable when a whole file is damaged.
        for (int i = 0; i < std::min<int>(12, damage.size()); ++i)
            message += QStringLiteral("\r\n") + damage[i];
        Host.error(message);
    }
    if (Host.processMessages)
        Host.processMessages();
}

// Unnamed rows go first, so they reach neither the file nor the listing. The stamp is renewed
// after the file is closed: an exception on the way leaves the book still counted as changed.
void TReadingBook::SaveReadings(TListingArchive *held)
{
    if (!HasActiveStation())
        return;
    DropUnnamedRows();
    TTextFile out;
    out.openWrite(ReadingsFile());
    for (const TRow &r : m_rows) {
        const QString *c = r.cells.data();
        WriteEightLineRecord(out, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    out.close();
    m_savedStamp = stamp();
    const QString title = ReadingsListingTitle(m_station.name);
    // An archive held by the caller takes the listing without being opened and closed for each
    // station; without one, the project's archive is opened just for this document.
    if (held && held->Store()) {
        held->StoreDocument(title, ListingLines());
        return;
    }
    TListingArchive archive;
    archive.SetProject(m_path);
    archive.OpenArchive();
    archive.StoreDocument(title, ListingLines());
    archive.CloseArchive();
}

// Writes the cells from the name to the code, then two computed columns, then the description. D0
// is the horizontal distance and dH the height difference along the sight, without instrument or
// prism height: 10 at zenith 50 gives 7.071 for both.
QStringList TReadingBook::ListingLines() const
{
    const QString tab = QStringLiteral("\t");
    QStringList out;
    out << ReadingsListingHeading(m_station.name)
        << QString();
    QString header;
    for (int c = rcName; c <= rcCode; ++c)
        header += (c == rcName ? QString() : tab) + ReadingColumnHeaders()[static_cast<std::size_t>(c)];
    header += tab + QStringLiteral("D0") + tab + QStringLiteral("dH") + tab + ReadingColumnHeaders()[rcDescription];
    out << header;
    for (const TRow &r : m_rows) {
        QString line;
        for (int c = rcName; c <= rcCode; ++c)
            line += (c == rcName ? QString() : tab) + r.cells[static_cast<std::size_t>(c)];
        const double z = TextToFloat(r.cells[rcZenith]);
        const double s = TextToFloat(r.cells[rcDistance]);
        line += tab + cellText(3, s * std::sin(z * kGon)) + tab + cellText(3, s * std::cos(z * kGon)) + tab
                + r.cells[rcDescription];
        out << line;
    }
    return out;
}

// --- rows ---------------------------------------------------------------------------------

const QString &TReadingBook::Cell(int r, int column) const
{
    // Cell returns a reference, so the empty answer must outlive the call. A reference to a real
    // cell holds only until the rows change.
    static const QString empty;
    // Row 0 stands for the heading line, so a grid can ask for titles and cells the same way.
    if (r == 0 && column >= 0 && column < kReadingColumns)
        return ReadingColumnHeaders()[static_cast<std::size_t>(column)];
    if (!isRow(r) || column < 0 || column >= kReadingColumns)
        return empty;
    return row(r).cells[static_cast<std::size_t>(column)];
}

// 0 means either that the row does not exist or that nothing is drawn for it.
std::int32_t TReadingBook::Handle(int r) const
{
    return isRow(r) ? row(r).handle : 0;
}

void TReadingBook::SetHandle(int r, std::int32_t handle)
{
    if (isRow(r))
        row(r).handle = handle;
}

void TReadingBook::SetCurrentRow(int r)
{
    // A row out of range leaves no current row, and InsertRowAfterCurrent then appends at the end.
    m_current = isRow(r) ? r : -1;
}

// A row out of range gives a default reading, and an unreadable number cell gives 0. The code
// comes back as its place in the project's code table, since the cell holds its name.
TSurveyReading TReadingBook::GetReadingRow(int r) const
{
    TSurveyReading out;
    if (!isRow(r))
        return out;
    const TReadingCells &c = row(r).cells;
    std::int32_t number = 0;
    out.number = TextToInt(c[rcNumber].trimmed(), number) ? number : 0;
    out.pointName = c[rcName];
    // A number the file held as no finite number stays NaN: nothing is computed from it.
    out.horizontalReading = CellNumber(c[rcHz]);
    out.zenith = CellNumber(c[rcZenith]);
    out.slopeDistance = CellNumber(c[rcDistance]);
    out.prismHeight = CellNumber(c[rcPrism]);
    out.code = m_codes.IndexOf(c[rcCode]);
    out.description = c[rcDescription];
    return out;
}

void TReadingBook::SetReadingRow(int r, const TSurveyReading &reading)
{
    if (!isRow(r))
        return;
    // The old entry is found through the old cell texts, so it must be removed before they are
    // overwritten; the new one goes in at the end. A dirty index is left alone, as it will be
    // rebuilt whole.
    if (!m_indexDirty)
        unindexRow(r);
    TReadingCells &c = row(r).cells;
    c[rcNumber] = QString::number(reading.number);
    c[rcName] = reading.pointName.left(255);
    // Angles keep five decimals and lengths three; later checks, drawing and listing work from
    // these rounded texts.
    c[rcHz] = cellText(5, reading.horizontalReading);
    c[rcZenith] = cellText(5, reading.zenith);
    c[rcDistance] = cellText(3, reading.slopeDistance);
    c[rcPrism] = cellText(3, reading.prismHeight);
    // A code outside the table is stored as an empty cell.
    c[rcCode] = m_codes.Has(reading.code) ? m_codes.names[reading.code] : QString();
    c[rcDescription] = reading.description.left(255);
    if (!m_indexDirty)
        indexRow(r);
}

// The index is rebuilt only when a search needs it, so a run of changes that mark it dirty costs
// one rebuild.
void TReadingBook::ensureIndex() const
{
    if (!m_indexDirty)
        return;
    m_names.clear();
    m_positionCells.clear();
    m_names.reserve(ReadingCount());
    m_positionCells.reserve(ReadingCount());
    for (int r = 1; r <= ReadingCount(); ++r)
        indexRow(r);
    m_indexDirty = false;
}

// Rows are kept ascending in each list: rows are mostly appended, so an entry mostly goes last.
void TReadingBook::indexRow(int r) const
{
    // The name key is in upper case, so "p1" and "P1" count as the same name.
    const TReadingCells &c = row(r).cells;
    std::vector<int> &names = m_names[c[rcName].toUpper()];
    names.insert(std::lower_bound(names.begin(), names.end(), r), r);
    double h = 0, hz = 0;
    rowPosition(c, h, hz);
    // A row whose position is not finite or too far out is kept in the name list alone;
    // CheckReading has a row by row search for far positions.
    if (inPositionCells(h, hz)) {
        std::vector<TPositionEntry> &cell = m_positionCells[positionKey(positionCellOf(h), positionCellOf(hz))];
        const auto at = std::lower_bound(cell.begin(), cell.end(), r, [](const TPositionEntry &e, int v) { return e.row < v; });
        cell.insert(at, TPositionEntry{r, h, hz});
    }
}

// Must see the same cell texts that indexRow saw, since both keys are computed from them again.
// Lists left empty are removed from the maps.
void TReadingBook::unindexRow(int r) const
{
    const TReadingCells &c = row(r).cells;
    const auto n = m_names.find(c[rcName].toUpper());
    if (n != m_names.end()) {
        std::erase(*n, r);
        if (n->empty())
            m_names.erase(n);
    }
    double h = 0, hz = 0;
    rowPosition(c, h, hz);
    if (inPositionCells(h, hz)) {
        const auto cell = m_positionCells.find(positionKey(positionCellOf(h), positionCellOf(hz)));
        if (cell != m_positionCells.end()) {
            std::erase_if(*cell, [r](const TPositionEntry &e) { return e.row == r; });
            if (cell->empty())
                m_positionCells.erase(cell);
        }
    }
}

// With repeated names the lowest row is the answer, because each list is ascending; -1 means not
// found.
int TReadingBook::RowOfPoint(const QString &name) const
{
    ensureIndex();
    const auto it = m_names.constFind(name.toUpper());
    return it == m_names.constEnd() || it->empty() ? -1 : it->front();
}

// When the name is not found, the caller's reading keeps its content.
bool TReadingBook::GetReadingByName(const QString &name, TSurveyReading &reading) const
{
    const int r = RowOfPoint(name);
    if (r < 1)
        return false;
    reading = GetReadingRow(r);
    return true;
}

// Computes the point from the active station's data, so a reading of another station would land in
// the wrong place.
TRpoint TReadingBook::TargetOf(const TSurveyReading &reading) const
{
    TStationReading sr;
    BuildStationReading(m_station, reading, sr);
    TRpoint p;
    ReadingToPoint(sr, p);
    return p;
}

TRpoint TReadingBook::ReadingTarget(int r) const
{
    // The origin returned here looks like a real point, so callers that need to tell them apart
    // must check the row first.
    if (!isRow(r))
        return TRpoint{0, 0, 0};
    return TargetOf(GetReadingRow(r));
}

// Distance is measured in plan, without heights. A row with unreadable numbers gives NaN, which
// fails the comparison and is passed over; of equal distances the first row wins, and an empty
// book gives -1.
int TReadingBook::NearestReading(double x, double y) const
{
    int best = -1;
    double bestDistance = 1e300;
    for (int r = 1; r <= ReadingCount(); ++r) {
        const TRpoint p = ReadingTarget(r);
        const double d = std::hypot(p.x - x, p.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

TSurveyReading TReadingBook::ReadingToward(double E, double N, double Q, double prismHeight) const
{
    TSurveyReading reading;
    // The prism height is set before the station reading is built, so that it is part of the base
    // from which angles and distance are worked out. Name, code and description are left to the
    // caller.
    reading.prismHeight = prismHeight;
    TStationReading sr;
    BuildStationReading(m_station, reading, sr);
    TStationReading out;
    PointToReading(TRpoint{E, N, Q}, sr, out);
    reading.horizontalReading = out.Hz;
    reading.zenith = out.zenith;
    reading.slopeDistance = out.slopeDistance;
    return reading;
}

// The numbers are not part of the index, so it need not be marked dirty for this.
void TReadingBook::renumberFrom(int first)
{
    for (int r = std::max(1, first); r <= ReadingCount(); ++r)
        row(r).cells[rcNumber] = QString::number(r);
}

// The new row is blank and becomes the current one. With five rows and row 2 current it becomes
// row 3, and the old rows 3 to 5 become 4 to 6, which is why the index is then marked dirty.
int TReadingBook::InsertRowAfterCurrent()
{
    const int after = isRow(m_current) ? m_current : ReadingCount();
    const bool appended = after == ReadingCount();
    m_rows.insert(m_rows.begin() + after, TRow{});
    renumberFrom(after + 1);
    // A row appended moves no other row: the index takes it as it is.
    if (appended && !m_indexDirty)
        indexRow(after + 1);
    else
        m_indexDirty = true;
    m_current = after + 1;
    return m_current;
}

// Returns the row numbers as they were before the removal, ascending, so a caller can remove the
// same lines elsewhere.
std::vector<int> TReadingBook::DropUnnamedRows()
{
    std::vector<int> dropped;
    for (int r = 1; r <= ReadingCount(); ++r)
        if (row(r).cells[rcName].isEmpty())
            dropped.push_back(r);
    if (dropped.empty())
        return dropped;
    std::erase_if(m_rows, [](const TRow &r) { return r.cells[rcName].isEmpty(); });
    renumberFrom(dropped.front());
    m_indexDirty = true;
    // The current row keeps its number if that still exists; otherwise the last row becomes
    // current.
    if (!isRow(m_current))
        m_current = ReadingCount() > 0 ? ReadingCount() : -1;
    return dropped;
}

void TReadingBook::DeleteRows(int first, int last)
{
    // The range is cut to the rows that exist; an empty range changes nothing.
    first = std::max(1, first);
    last = std::min(last, ReadingCount());
    if (first > last)
        return;
    // The drawn groups must be erased first, because their handles are kept in the rows about to
    // go.
    if (m_cad && m_draw) {
        std::vector<std::int32_t> heads;
        heads.reserve(static_cast<std::size_t>(last - first + 1));
        for (int r = first; r <= last; ++r)
            heads.push_back(row(r).handle);
        EraseGroups(*m_cad, heads);
    }
    // From row numbers to positions: rows 2 to 4 are the half-open range from 1 to 4, three rows.
    m_rows.erase(m_rows.begin() + (first - 1), m_rows.begin() + last);
    renumberFrom(first);
    m_indexDirty = true;
    if (!isRow(m_current))
        m_current = ReadingCount() > 0 ? std::min(first, ReadingCount()) : -1;
}

// Gives the first objection found, in a fixed order: same position or same name, whichever row
// comes first, then the active station's name, then a missing name. A code is suggested only when
// there is no objection; -2 says there is none.
int TReadingBook::CheckReading(const TSurveyReading &reading, bool skipCurrent, int *suggestedCode) const
{
    if (suggestedCode)
        *suggestedCode = -2;
    // A hidden node may share its position with another reading, so it is tested by name alone.
    const bool positionTested = reading.code != kCodeHiddenNode;
    const double h = horizontalOf(reading.zenith, reading.slopeDistance);
    const double hz = reading.horizontalReading;
    const int skip = skipCurrent ? m_current : -1;
    ensureIndex();
    // The first row, in row order, on the same position and the first of the same name: the
    // earlier of the two answers (the position when it is the same row). The lists hold their
    // rows ascending, so each is read only up to its first hit.
    int samePosition = -1, sameName = -1;
    if (positionTested) {
        // The two differences are added: 0.002 in distance and 0.002 in angle make 0.004 and count
        // as the same position, while 0.003 and 0.003 do not.
        auto within = [&](int r, double hr, double hzr) {
            return r != skip && std::abs(hr - h) + std::abs(hzr - hz) < kSamePosition;
        };
        // The margin of 1 keeps this path away from the limit, where a row close by could lie
        // outside the cells and be missed.
        if (inPositionCells(h, hz) && std::abs(h) < kFarPosition - 1 && std::abs(hz) < kFarPosition - 1) {
            const std::int64_t i = positionCellOf(h), j = positionCellOf(hz);
            // The neighbouring cells are needed because close values can fall on two sides of a
            // border: 10.009 lies in cell 1000 and 10.011 in cell 1001, yet they differ by 0.002.
            for (std::int64_t di = -1; di <= 1; ++di)
                for (std::int64_t dj = -1; dj <= 1; ++dj) {
                    const auto cell = m_positionCells.constFind(positionKey(i + di, j + dj));
                    if (cell == m_positionCells.constEnd())
                        continue;
                    for (const TPositionEntry &e : *cell) {
                        // The entries ascend by row, so once a row is not below the best hit,
                        // nothing later in this cell can improve on it.
                        if (samePosition >= 0 && e.row >= samePosition)
                            break;
                        if (within(e.row, e.h, e.hz)) {
                            samePosition = e.row;
                            break;
                        }
                    }
                }
        } else if (std::isfinite(h) && std::isfinite(hz)) {
            // Slow path for far positions, reading the cells of each row; it stops at the first
            // hit. A reading that is not finite takes neither path.
            for (int r = 1; r <= ReadingCount() && samePosition < 0; ++r) {
                double hr = 0, hzr = 0;
                rowPosition(row(r).cells, hr, hzr);
                if (within(r, hr, hzr))
                    samePosition = r;
            }
        }
    }
    const auto names = m_names.constFind(reading.pointName.toUpper());
    if (names != m_names.constEnd())
        for (int r : *names)
            if (r != skip) {
                sameName = r;
                break;
            }
    if (samePosition >= 0 && (sameName < 0 || samePosition <= sameName))
        return rcSamePosition;
    if (sameName >= 0)
        return rcSameName;
    // An active station without a name is left out of this test, so that an empty point name gets
    // its own answer below.
    if (reading.pointName.compare(m_station.name, Qt::CaseInsensitive) == 0 && !m_station.name.isEmpty())
        return rcStationName;
    if (reading.pointName.trimmed().isEmpty())
        return rcNoName;
    // The station list is asked before the prefix, so a listed station whose name starts with PF
    // gets the station code. Otherwise "pf12" is suggested as a fiducial point.
    if (suggestedCode) {
        if (m_stations && m_stations->RowOfStation(reading.pointName) >= 1)
            *suggestedCode = kCodeStation;
        else if (reading.pointName.trimmed().toUpper().startsWith(QStringLiteral("PF")))
            *suggestedCode = kCodeFiducial;
    }
    return rcOk;
}

// Stores the reading in the current row and draws it. The caller's reading may come back with
// another code and gets the row's number; on false the row is unchanged.
bool TReadingBook::ConfirmReading(TSurveyReading &reading)
{
    if (!isRow(m_current))
        return false;
    int suggested = -2;
    // The current row is skipped, otherwise a reading confirmed again would collide with itself.
    switch (CheckReading(reading, true, &suggested)) {
    case rcSamePosition: {
        // A reading confirmed where it already stood keeps its code: the other reading on its
        // position was judged when it came (and marked plan only then), and marking this one too
        // would leave the position with no elevation at all.
        double h = 0, hz = 0;
        rowPosition(row(m_current).cells, h, hz);
        if (std::abs(h - horizontalOf(reading.zenith, reading.slopeDistance)) + std::abs(hz - reading.horizontalReading)
            < kSamePosition)
            break;
        // A yes holds for the book until ResetForFile reads the setting again, so the question is
        // not repeated. Without a question handler the answer counts as no.
        if (!m_acceptRepeated) {
            if (!Host.askYesNo
                || !Host.askYesNo(tr("Esistoni punti con le stesse coordinate planimetriche, vuoi accettarli ?")))
                return false;
            m_acceptRepeated = true;
        }
        reading.code = kCodePlanOnly;
        break;
    }
    case rcSameName:
        showError(tr("Esiste gia un punto con lo stesso codice"));
        return false;
    case rcStationName:
        showError(tr("Punto con lo stesso codice della stazione attiva"));
        return false;
    case rcNoName:
        showError(tr("Nome punto non corretto"));
        return false;
    default:
        // A suggestion replaces the code that came in with the reading.
        if (suggested >= 0)
            reading.code = suggested;
        break;
    }
    reading.number = m_current;
    SetReadingRow(m_current, reading);
    // The reading is taken back from the row, so the drawing shows the rounded values that will be
    // filed; the old handle lets DrawReading remove the previous drawing.
    row(m_current).handle = DrawReading(GetReadingRow(m_current), row(m_current).handle, false);
    return true;
}

bool TReadingBook::AppendImportedReading(TSurveyReading &reading, TReadingImport &import)
{
    // Unlike ConfirmReading this shows no message for a single reading: each refusal is noted in
    // the import with its station and check, for DroppedMessage to report together.
    int suggested = -2;
    const int check = CheckReading(reading, false, &suggested);
    bool refused = check == rcSameName || check == rcStationName || check == rcNoName;
    if (check == rcSamePosition && !m_acceptRepeated) {
        // Asked once for the whole import; a No leaves out every reading on a position read.
        if (!import.repeatedAsked) {
            import.repeatedAsked = true;
            import.repeatedAccepted
                = Host.askYesNo && Host.askYesNo(tr("Esistoni punti con le stesse coordinate planimetriche, vuoi accettarli ?"));
        }
        if (import.repeatedAccepted)
            m_acceptRepeated = true;
        else
            refused = true;
    }
    if (refused) {
        import.dropped.push_back(TDroppedReading{m_station.name, reading.pointName, check});
        return false;
    }
    // A reading accepted on an occupied position is marked plan only, and that takes the place of
    // any suggested code.
    if (check == rcSamePosition)
        reading.code = kCodePlanOnly;
    else if (suggested >= 0)
        reading.code = suggested;
    // Moving to the last row makes the insertion an append, which the index can follow. Inserting
    // in the middle would force a rebuild at the next check, once for every reading imported.
    m_current = ReadingCount();
    const int at = InsertRowAfterCurrent();
    reading.number = at;
    SetReadingRow(at, reading);
    if (m_draw)
        row(at).handle = DrawReading(GetReadingRow(at), 0, false);
    return true;
}

// The limit applies to names over the whole message, while the counts stay complete: with 30
// readings dropped and a limit of 20, 20 are named and the last line says that 10 more follow.
QString TReadingImport::DroppedMessage(int maxNames) const
{
    if (dropped.empty())
        return QString();
    QString text = tr("Letture non importate") + QStringLiteral(": ") + QString::number(dropped.size());
    int shown = 0;
    // By check in the order of the checks, then by station in the order met.
    for (int check : {int(rcSameName), int(rcSamePosition), int(rcStationName), int(rcNoName)}) {
        QStringList stations;
        QHash<QString, QStringList> points;
        int count = 0;
        for (const TDroppedReading &d : dropped) {
            if (d.check != check)
                continue;
            ++count;
            // Must be asked before the line below, which creates the entry; this way each station
            // is listed once and in the order met.
            if (!points.contains(d.station))
                stations << d.station;
            QStringList &list = points[d.station];
            if (shown < maxNames) {
                list << (d.point.trimmed().isEmpty() ? QStringLiteral("\"\"") : d.point);
                ++shown;
            }
        }
        if (count == 0)
            continue;
        const char *why = check == rcSameName       ? "Esiste gia un punto con lo stesso codice"
                          : check == rcSamePosition ? "Esiste gia un punto con le stesse coordinate"
                          : check == rcStationName  ? "Punto con lo stesso codice della stazione attiva"
                                                    : "Nome punto non corretto";
        text += QStringLiteral("\n") + tr(why) + QStringLiteral(" (") + QString::number(count) + QStringLiteral("):");
        // Stations whose names fell beyond the limit have an empty list and get no line.
        for (const QString &station : stations)
            if (!points[station].isEmpty())
                text += QStringLiteral("\n  ") + tr("Stazione") + u' ' + station + QStringLiteral(": ")
                        + points[station].join(QStringLiteral(", "));
    }
    if (shown < static_cast<int>(dropped.size()))
        text += QStringLiteral("\n") + tr("e altre") + u' ' + QString::number(dropped.size() - shown);
    return text;
}

// Returns the new row, or -1 after showing why the point was refused. A repeated position is
// refused here without asking, even if repeated points are accepted elsewhere.
int TReadingBook::AddReadingFromPoint(const TSurveyPoint &point, double prismHeight)
{
    TSurveyReading r = ReadingToward(point.E, point.N, point.Q, prismHeight);
    r.pointName = point.name;
    r.code = point.code;
    r.description = point.description;
    if (m_stations && m_stations->RowOfStation(point.name) >= 1)
        r.code = kCodeStation;
    switch (CheckReading(r, false)) {
    case rcSamePosition:
        showError(tr("Esiste gia un punto con le stesse coordinate"));
        return -1;
    case rcSameName:
        showError(tr("Esiste gia un punto con lo stesso codice"));
        return -1;
    case rcStationName:
        showError(tr("Punto con lo stesso codice della stazione attiva"));
        return -1;
    case rcNoName:
        showError(tr("Nome punto non corretto"));
        return -1;
    default:
        break;
    }
    m_current = ReadingCount();
    const int row = InsertRowAfterCurrent();
    r.number = row;
    SetReadingRow(row, r);
    // The local variable hides the method of the same name, hence the explicit this.
    this->row(row).handle = DrawReading(GetReadingRow(row), 0, false);
    return row;
}

// The point's coordinates depend on the active station; its number stays 0, and a row out of range
// gives a default point.
TSurveyPoint TReadingBook::ReadingAsPoint(int r) const
{
    TSurveyPoint p;
    if (!isRow(r))
        return p;
    const TSurveyReading reading = GetReadingRow(r);
    const TRpoint t = TargetOf(reading);
    p.number = 0;
    p.name = reading.pointName;
    p.E = t.x;
    p.N = t.y;
    p.Q = t.z;
    p.code = reading.code;
    p.description = reading.description;
    return p;
}

namespace {

// Accepts a decimal comma, so "12,345" reads as 12.345. This helps only when the comma is not the
// separator, since the line is split before.
bool readReal(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    return TryTextToFloat(t, value);
}

} // namespace

const char *ReadingCheckText(int check)
{
    switch (check) {
    case rcSamePosition: return "Esiste gia un punto con le stesse coordinate";
    case rcSameName: return "Esiste gia un punto con lo stesso codice";
    case rcStationName: return "Punto con lo stesso codice della stazione attiva";
    case rcNoName: return "Nome punto non corretto";
    default: return "";
    }
}

// Reads one reading a line: name, horizontal reading, zenith, slope distance, prism height; field
// 5 is not used and field 6 is the description. Returns the number added and throws when the file
// cannot be read. The new rows are not drawn here.
int TReadingBook::ImportTextReadings(const QString &file, QChar separator, double heightDifference, foundation::TLineAccount *account)
{
    QString error;
    const auto lines = foundation::ReadUserTextLines(file, &error);
    if (!lines)
        throw EInOutError(error);
    foundation::TLineAccount own;
    // Without an account from the caller a local one takes the verdicts, so the loop need not test
    // for it.
    foundation::TLineAccount &lineAccount = account ? *account : own;
    lineAccount.Reset(lines->size());
    int added = 0;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString &line = lines->at(i);
        if (TrimControls(line).trimmed().isEmpty()) {
            lineAccount.Unused(i, QStringLiteral("riga vuota"));
            continue;
        }
        const QStringList f = line.split(separator);
        TSurveyReading r;
        if (f.size() < 5 || !readReal(f[1], r.horizontalReading) || !readReal(f[2], r.zenith)
            || !readReal(f[3], r.slopeDistance) || !readReal(f[4], r.prismHeight) || !std::isfinite(r.horizontalReading)
            || !std::isfinite(r.zenith) || !std::isfinite(r.slopeDistance) || !std::isfinite(r.prismHeight)) {
            lineAccount.LeftOut(i, QString::fromLatin1(UnreadableReadingText));
            continue;
        }
        r.pointName = QString(f[0]).replace(u'"', u' ').trimmed();
        // value(6) gives an empty text when the line is shorter, so the description may be
        // missing.
        r.description = QString(f.value(6)).replace(u'"', u' ').trimmed();
        r.code = 0;
        // The difference is taken from the prism height: 1.600 with a difference of 0.100 becomes
        // 1.500. Up to half a thousandth it is ignored, as cells keep three decimals.
        if (std::abs(heightDifference) > 0.0005)
            r.prismHeight -= heightDifference;
        int suggested = -2;
        // Every objection leaves the line out, a repeated position included, with no question to
        // the user.
        if (const int check = CheckReading(r, false, &suggested); check != rcOk) {
            lineAccount.LeftOut(i, QString::fromLatin1(ReadingCheckText(check)));
            continue;
        }
        if (suggested >= 0)
            r.code = suggested;
        // Imported values are stored as the file gives them, whatever the zenith type shown.
        m_current = ReadingCount();
        const int at = InsertRowAfterCurrent();
        r.number = at;
        SetReadingRow(at, r);
        lineAccount.Read(i);
        ++added;
    }
    lineAccount.Close();
    return added;
}

// Takes the records as text and adds them with the numbers they were filed under, without calling
// CheckReading. Returns how many records were added.
int TReadingBook::ImportStationFileReadings(const QString &file, double heightDifference, foundation::TLineAccount *account)
{
    QString error;
    const auto lines = foundation::ReadUserTextLines(file, &error);
    if (!lines)
        throw EInOutError(error);
    foundation::TLineAccount own;
    foundation::TLineAccount &lineAccount = account ? *account : own;
    lineAccount.Reset(lines->size());
    int added = 0;
    // Records of eight lines, as the book files its own: number, point, the four values, code
    // and description.
    for (qsizetype at = 0; at < lines->size(); at += kReadingColumns) {
        // A file of 20 lines has records at 0 and 8; the rest, from 16 to 19, is four lines long,
        // too short for a record, and ends the import.
        const qsizetype last = std::min<qsizetype>(at + kReadingColumns, lines->size()) - 1;
        if (last - at + 1 < kReadingColumns) {
            lineAccount.LeftOutUnmarked(at, last, QString::fromLatin1(IncompleteReadingRecordText));
            break;
        }
        TRow r;
        for (int c = 0; c < kReadingColumns; ++c)
            r.cells[static_cast<std::size_t>(c)] = lines->at(at + c);
        QString *c = r.cells.data();
        // The values must read (a number the load would refuse is not filed as 0): the record
        // is left out at the line that does not.
        qsizetype bad = -1;
        std::int32_t number = 0;
        if (!TextToInt(TrimControls(c[rcNumber]).trimmed(), number))
            bad = at + rcNumber;
        // The loop stops at the first value that does not read, so bad points to the earliest
        // failing line of the record.
        for (int k = rcHz; bad < 0 && k <= rcPrism; ++k) {
            double value = 0.0;
            const QString trimmed = TrimControls(c[k]);
            if (!TryTextToFloat(trimmed, value) || !std::isfinite(value))
                bad = at + k;
        }
        if (bad >= 0) {
            // The failing line is given its own reason before the other lines of the record are
            // accounted for.
            lineAccount.LeftOut(bad, QString::fromLatin1(UnreadableReadingText));
            lineAccount.LeftOutUnmarked(at, at + kReadingColumns - 1, QStringLiteral("riga di una lettura scartata"));
            continue;
        }
        for (QString &cell : r.cells)
            if (cell.size() > kReadingCellRoom)
                cell.truncate(kReadingCellRoom);
        if (m_codes.IndexOf(c[rcCode]) < 0)
            c[rcCode].clear();
        if (std::abs(heightDifference) > 0.0005)
            c[rcPrism] = cellText(3, TextToFloat(c[rcPrism]) - heightDifference);
        m_rows.push_back(std::move(r));
        lineAccount.ReadUnmarked(at, at + kReadingColumns - 1);
        ++added;
    }
    lineAccount.Close();
    // Handles are forgotten for every row, the older ones included, so the next redraw has no
    // previous drawing to erase.
    for (TRow &r : m_rows)
        r.handle = 0;
    // The rows were added directly to m_rows, past the index, so it must be rebuilt.
    m_indexDirty = true;
    m_current = ReadingCount() > 0 ? 1 : -1;
    return added;
}

// Renames only the rows whose code is the first of the table, counting up at each: with prefix P
// and 5, rows of code 0, 3 and 0 become P5, unchanged and P6. A candidate that is a station name
// stops the run with a message; earlier rows keep their new names and number stays at the clash.
// An empty result means success.
QString TReadingBook::RenumberPoints(const QString &prefix, std::int32_t &number)
{
    for (int r = 1; r <= ReadingCount(); ++r) {
        const QString candidate = prefix.trimmed() + QString::number(number);
        if (m_stations && m_stations->RowOfStation(candidate) >= 1) {
            m_current = 1;
            return tr("Il codice") + QStringLiteral(": ") + candidate + QStringLiteral(" ") + tr("è una stazione");
        }
        if (m_codes.IndexOf(row(r).cells[rcCode]) == 0) {
            row(r).cells[rcName] = candidate;
            m_indexDirty = true;
            ++number;
        }
    }
    m_current = ReadingCount() > 0 ? 1 : -1;
    return QString();
}

void TReadingBook::showError(const QString &message) const
{
    // Without a message handler the error becomes an exception, so the return that follows in the
    // callers is not reached.
    if (Host.error)
        Host.error(message);
    else
        throw ETerravox(message);
}

// --- drawing ------------------------------------------------------------------------------

std::int32_t TReadingBook::DrawReading(const TSurveyReading &reading, std::int32_t previousHandle, bool eraseOnly)
{
    // Erases the previous drawing and, unless eraseOnly is set, draws the reading anew. Returns
    // the new group's handle, or 0 when nothing is drawn, which callers store in the row.
    if (!m_draw || !m_cad)
        return 0;
    kelvast::IComKelvast &cad = *m_cad;
    // While the whole book is drawn the sheet's updates stay suspended for all of it.
    const bool suspend = !m_live && !m_sheetSuspended;
    if (suspend)
        cadCheck(cad.Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    // Comes before any drawing, so a reading that can no longer be drawn loses its old symbol too.
    // Having no handle is passed on as -1.
    cadCheck(cad.Elimina_Gruppo_entita(previousHandle == 0 ? -1 : previousHandle), "Elimina_Gruppo_entita");
    if (eraseOnly) {
        if (!m_sheetSuspended)
            cadCheck(cad.Aggiorna_foglio(), "Aggiorna_foglio");
        return 0;
    }
    std::int32_t handle = -1;
    if (reading.slopeDistance >= 0.001 && ReadingIsUsable(reading)) {
        // A reading without a code takes the symbol and layer of code 0.
        const int k = reading.code < 0 ? 0 : reading.code;
        const QString symbol = m_codes.Has(k) ? m_codes.symbols[k] : QString();
        const std::int32_t layer = m_codes.Has(k) ? m_codes.layers[static_cast<std::size_t>(k)] : 0;
        const double s = SymbolScale();
        const TRpoint p = TargetOf(reading);
        std::int32_t ignored = -1;
        // The symbol and the line from the station are put inside one block, so the block's handle
        // is enough to erase both later.
        cadCheck(cad.Nuovo_Blocco(QStringLiteral("BATTUTA_TOPOG"), 0, 14, 0, &handle), "Nuovo_Blocco");
        cadCheck(cad.Traccia_simbolo_danome(symbol, layer, QString(), QStringLiteral("nome"), reading.pointName, p.x,
                                            p.y, p.z, s, s, 1, 0, 0, &ignored),
                 "Traccia_simbolo_danome");
        cadCheck(cad.traccia_retta(m_station.E, m_station.N, m_station.Q, p.x, p.y, p.z, 20, 0, &ignored),
                 "traccia_retta");
        cadCheck(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    }
    if (suspend)
        cadCheck(cad.Aggiorna_foglio(), "Aggiorna_foglio");
    return handle > 0 ? handle : 0;
}

void TReadingBook::RedrawAllReadings(bool zoom, bool redraw)
{
    if (Host.processMessages)
        Host.processMessages();
    if (ReadingCount() > 0 && m_draw && m_cad) {
        // Restores the drawing state on every way out, also when cadCheck throws in the middle of
        // the loop.
        struct TLive {
            bool &flag;
            bool &suspended;
            kelvast::IComKelvast &cad;
            const TReadingHost &host;
            // The CAD call here is not checked, because an exception leaving a destructor during
            // another one would end the program. The progress call with 0, 0 closes the run.
            ~TLive()
            {
                flag = true;
                // Reached early only when a call failed: the sheet must not stay frozen.
                if (suspended)
                    cad.Aggiorna_foglio();
                suspended = false;
                if (host.progress)
                    host.progress(0, 0);
            }
        } guard{m_live, m_sheetSuspended, *m_cad, Host};
        m_live = false;
        m_current = 1;
        // One suspension of the sheet's updates for the whole book, not one a reading: each
        // resumption repaints the sheet.
        cadCheck(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        // Set only after the suspension has succeeded, so the guard does not resume a sheet that
        // was not suspended.
        m_sheetSuspended = true;
        // The bar moves by whole thousandths: a book of 100,000 readings redraws its bar a
        // thousand times, not once a reading.
        const int n = ReadingCount();
        std::int64_t shown = -1;
        for (int r = 1; r <= n; ++r) {
            // With 100,000 readings, rows 100 to 199 all give step 1 and move the bar once. The
            // product is formed in 64 bits, as a 32-bit one would overflow above about two million
            // rows.
            const std::int64_t step = static_cast<std::int64_t>(r) * 1000 / n;
            if (Host.progress && (step != shown || r == n)) {
                shown = step;
                Host.progress(r, n);
            }
            row(r).handle = DrawReading(GetReadingRow(r), row(r).handle, false);
        }
        // Cleared before the call, so that if it fails the guard does not call it a second time.
        m_sheetSuspended = false;
        cadCheck(m_cad->Aggiorna_foglio(), "Aggiorna_foglio");
    }
    if (!m_cad || !m_draw)
        return;
    // A zoom takes precedence, and the plain redraw is done only without it.
    if (zoom)
        cadCheck(m_cad->Zoom_ex(), "Zoom_ex");
    else if (redraw)
        cadCheck(m_cad->Ridisegna(), "Ridisegna");
}

// With the handles set to 0, DrawReading has no earlier group to erase and each row gets a new
// one.
void TReadingBook::DrawAllReadingsAnew(bool zoom)
{
    for (TRow &r : m_rows)
        r.handle = 0;
    RedrawAllReadings(zoom, true);
}

} // namespace survey
