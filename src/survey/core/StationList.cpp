/*
 * Holds the survey's stations as rows of text cells, reads and writes them as a file with one line
 * per cell, and draws each station as a block through the CAD interface. Rows are counted from 1,
 * row 0 stands for the headers, and look-ups by name go through an index rebuilt after names
 * change. ResetForFile binds the list to a path and LoadStations then fills it. Renames and
 * deletions are queued as name steps, and copied readings are held in a file set, until
 * SaveStations commits them with the list or a reload or reset drops them.
 */
#include "survey/core/StationList.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/fileset.h"
#include "platform/core/automation.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "survey/core/SurveyNames.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace survey {

using namespace foundation;

namespace {

// The literals are read as UTF-8 because some messages hold accented letters.
QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

// A name of exactly one space marks a row inserted but not yet confirmed: stamp skips it and
// DropUnconfirmedRows removes it. An empty name is not the same thing and is kept.
const QString kBlank = QStringLiteral(" ");

// Removes stations' readings files, each with its readings' listing; the listings archive is
// opened on the first station that has readings and closed once at the end.
class TReadingsRemover
{
public:
    explicit TReadingsRemover(const QString &project) : m_project(project) {}

    // The file is looked up whatever the case of its name. A station without one returns before
    // the archive is touched, so a project with no readings never opens it here.
    void Remove(const QString &name)
    {
        const QString file = platform::findFileCaseless(StationFileName(m_project, name));
        if (file.isEmpty())
            return;
        platform::removeFile(file);
        if (!m_open) {
            m_archive.SetProject(m_project);
            m_archive.OpenArchive();
            m_open = true;
        }
        m_archive.DeleteDocument(ReadingsListingTitle(name));
    }

    // Does nothing when no station had readings, so the caller can call it after the loop without
    // checking.
    void Close()
    {
        if (m_open)
            m_archive.CloseArchive();
        m_open = false;
    }

private:
    QString m_project;
    TListingArchive m_archive;
    bool m_open = false;
};


// Fixed-point text of a cell.
QString cellText(int decimals, double value)
{
    return FloatToTextN(decimals, value);
}

} // namespace

// The order must follow the column constants: Cell, the listing and the load messages all index
// this array with them.
const std::array<QString, kStationColumns> &StationColumnHeaders()
{
    static const std::array<QString, kStationColumns> headers = {
        QStringLiteral("No"), QStringLiteral("NOME"), QStringLiteral("H. Strum."), QStringLiteral("Press."),
        QStringLiteral("Temp."), QStringLiteral("E"), QStringLiteral("N"), QStringLiteral("Q"),
        QStringLiteral("Azimut"), QStringLiteral("Commento")};
    return headers;
}

// Parallel to StationColumnHeaders: a column added there needs its width here at the same
// position.
const std::array<int, kStationColumns> &StationColumnWidths()
{
    static const std::array<int, kStationColumns> widths = {50, 50, 60, 60, 60, 60, 60, 60, 60, 200};
    return widths;
}

// Azimuth of the far point seen from the station, less the reading made on it, in gon. With an
// azimuth of 50 and a reading of 120 the difference is -70, and the added full circle makes it
// 330.
double OrientationOnFarPoint(double stationE, double stationN, double E, double N, double reading)
{
    double o = AzimuthGon(stationE, stationN, E, N) - reading;
    if (o < 0.0)
        o += 400.0;
    return NormalizeGon(o);
}

// --- binding and files --------------------------------------------------------------------

std::size_t TStationList::stamp() const
{
    // A digest of the confirmed rows, compared with m_savedStamp to tell whether the list differs
    // from its file. Whatever replaces or saves the list must take it again afterwards.
    TContentStamp stamp;
    for (const TRow &r : m_rows) {
        if (r.cells[scName] == kBlank)
            continue;
        // Starts at the name, so the row number is left out and renumbering alone does not change
        // the stamp.
        for (int c = scName; c < kStationColumns; ++c)
            stamp.add(r.cells[static_cast<std::size_t>(c)]);
        stamp.endRow();
    }
    return stamp.value();
}

// Binds the list to a path and empties it without reading any station; LoadStations does that.
// Copies not yet saved are rolled back here, and the stamp is taken after the rows are cleared, so
// the empty list counts as unchanged.
void TStationList::ResetForFile(const QString &stzPath)
{
    m_path = stzPath;
    m_rows.clear();
    forgetReadingsMoves();
    m_savedStamp = stamp();
    m_loadDamage.clear();
    namesChanged();
    m_current = -1;
    m_live = true;
    m_gps = TGpsFrame{};
    readScales();
}

// Reads the drawing scales from the .TOP file beside the stations file. With no path both stay at
// 2.0, which is also what the default texts give: 1000 * 0.2 / 100 = 2.0, times a factor of 1.0.
void TStationList::readScales()
{
    m_symbolScale = 2.0;
    m_textScale = 2.0;
    if (m_path.isEmpty())
        return;
    TBigIniFile ini(platform::changeFileExt(m_path, QStringLiteral(".TOP")));
    double factor = 1.0;
    if (!TryTextToFloat(TrimControls(ini.ReadString(QStringLiteral("CODICI"), QStringLiteral("DIMSIM@"),
                                                     QStringLiteral("1.0"))),
                        factor))
        factor = 1.0;
    const QString plan = QStringLiteral("PLANIMETRIE");
    const double dim = TextToFloat(ini.ReadString(plan, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    const double scale = TextToFloat(ini.ReadString(plan, QStringLiteral("SCALA@"), QStringLiteral("1000")));
    m_textScale = scale * dim / 100.0;
    m_symbolScale = factor * m_textScale;
}

// The origin is kept twice, in the plain fields and in the datum. Setting it through here keeps
// the two in step.
void TGpsFrame::SetOrigin(double x, double y, double z)
{
    X0 = x;
    Y0 = y;
    Z0 = z;
    foundation::GpsDatumSetOrigin(datum, x, y, z);
}

// The frame is first reset to its defaults, so a missing path or a cleared ISGPS@ flag leaves GPS
// off with nothing carried over from the former project.
void TStationList::readGps()
{
    m_gps = TGpsFrame{};
    if (m_path.isEmpty())
        return;
    TBigIniFile ini(platform::changeFileExt(m_path, QStringLiteral(".TOP")));
    const QString s = QStringLiteral("GPS");
    if (!ini.ReadBool(s, QStringLiteral("ISGPS@"), false))
        return;
    m_gps.on = true;
    m_gps.stationRow = ini.ReadString(s, QStringLiteral("Riga1@"), QString());
    m_gps.type6Row = ini.ReadString(s, QStringLiteral("Riga6@"), QString());
    m_gps.SetOrigin(TextToFloat(ini.ReadString(s, QStringLiteral("X0@"), QStringLiteral("0.0"))),
                    TextToFloat(ini.ReadString(s, QStringLiteral("Y0@"), QStringLiteral("0.0"))),
                    TextToFloat(ini.ReadString(s, QStringLiteral("Z0@"), QStringLiteral("0.0"))));
}

void TStationList::SaveGps() const
{
    if (m_path.isEmpty())
        return;
    TBigIniFile ini(platform::changeFileExt(m_path, QStringLiteral(".TOP")));
    const QString s = QStringLiteral("GPS");
    // With GPS off the origin is written as zeros and the two rows as empty texts, so no values of
    // an earlier frame stay in the file.
    const auto origin = [&](double v) { return m_gps.on ? FloatToText5(v) : QStringLiteral("0.0"); };
    ini.WriteBool(s, QStringLiteral("ISGPS@"), m_gps.on);
    ini.WriteString(s, QStringLiteral("X0@"), origin(m_gps.X0));
    ini.WriteString(s, QStringLiteral("Y0@"), origin(m_gps.Y0));
    ini.WriteString(s, QStringLiteral("Z0@"), origin(m_gps.Z0));
    ini.WriteString(s, QStringLiteral("Riga1@"), m_gps.on ? m_gps.stationRow : QString());
    ini.WriteString(s, QStringLiteral("Riga6@"), m_gps.on ? m_gps.type6Row : QString());
    ini.UpdateFile();
}

// Replaces the rows with those of the bound file. Ordinary damage is collected in m_loadDamage,
// shown once at the end and remembered for SaveStations; an unreadable file or a station number
// that is no integer throws.
void TStationList::LoadStations()
{
    readGps();
    if (Host.processMessages)
        Host.processMessages();
    QString error;
    const auto lines = platform::readTextLines(m_path, &error);
    if (!lines)
        throw EInOutError(error);
    // Cleared only once the file has been read: a read that fails throws above and leaves the rows
    // as they were.
    m_rows.clear();
    namesChanged();
    // Name steps and copies belonged to the rows just dropped. The copied files are rolled back,
    // or they would stay on disk for stations the list no longer holds.
    forgetReadingsMoves();
    // What was read is what the file holds for the list, also when the load stops early.
    const auto read = qScopeGuard([this] { m_savedStamp = stamp(); });
    const qsizetype total = lines->size();
    m_loadDamage.clear();
    int cut = 0;
    // The list takes as many stations as the file holds.
    m_rows.reserve(static_cast<std::size_t>((total + kStationColumns - 1) / kStationColumns));
    // Each block of kStationColumns lines is one station. With ten columns, a file of 25 lines
    // gives three rows, the last with its five missing cells left empty, and the remainder of 5
    // reports the file as truncated below.
    for (qsizetype at = 0; at < total; at += kStationColumns) {
        TRow r;
        for (int c = 0; c < kStationColumns; ++c) {
            QString &cell = r.cells[static_cast<std::size_t>(c)];
            cell = at + c < total ? lines->at(at + c) : QString();
            if (cell.size() > kStationCellRoom) {
                cell.truncate(kStationCellRoom);
                ++cut;
            }
            // A number that is there but no finite number is refused: its text stays for the
            // user to mend, and the user is told where.
            const bool numeric = c >= scHeight && c <= scAzimuth;
            double value = 0.0;
            const QString trimmed = TrimControls(cell);
            if (numeric && !trimmed.isEmpty() && (!TryTextToFloat(trimmed, value) || !std::isfinite(value)))
                m_loadDamage << tr("riga") + QStringLiteral(" ") + QString::number(at + c + 1) + QStringLiteral(" (")
                                    + StationColumnHeaders()[static_cast<std::size_t>(c)] + QStringLiteral(") = ")
                                    + cell.left(40);
        }
        // A number that does not parse ends the load, since the blocks may no longer line up with
        // the stations. The rows already read stay, the first becomes current, and the scope guard
        // above still takes the stamp.
        std::int32_t number = 0;
        if (!TextToInt(r.cells[scNumber].trimmed(), number)) {
            m_current = StationCount() > 0 ? 1 : -1;
            throw ETerravox(tr("Numero di stazione non valido") + QStringLiteral(" : \"") + r.cells[scNumber]
                            + QStringLiteral("\" (") + tr("riga") + QStringLiteral(" ") + QString::number(at + 1)
                            + QStringLiteral(") ") + m_path);
        }
        m_rows.push_back(std::move(r));
    }
    // Put first so that it is among the twelve entries shown, however many bad cells were found.
    if (total % kStationColumns != 0)
        m_loadDamage.prepend(tr("file troncato: l'ultima stazione è incompleta"));
    if (cut > 0)
        m_loadDamage << tr("testi oltre 255 caratteri accorciati") + QStringLiteral(" : ") + QString::number(cut);
    m_current = StationCount() > 0 ? 1 : -1;
    if (!m_loadDamage.isEmpty() && Host.error) {
        QString message = tr("Il file %1 è danneggiato: lette %2 stazioni").arg(m_path).arg(StationCount());
        for (int i = 0; i < std::min<int>(12, m_loadDamage.size()); ++i)
            message += QStringLiteral("\r\n") + m_loadDamage[i];
        Host.error(message);
    }
    if (Host.processMessages)
        Host.processMessages();
}

// Returns false only when a damaged file is not to be overwritten; a failed write comes out as an
// exception.
bool TStationList::SaveStations()
{
    // What was read of a damaged file does not replace it unless the user says so.
    if (!m_loadDamage.isEmpty()) {
        // Without a handler to ask with, the answer counts as no, so an unattended run does not
        // replace a damaged file with the part that could be read.
        if (!Host.askYesNo
            || !Host.askYesNo(tr("Il file %1 era danneggiato quando è stato letto: salvarlo con i soli dati letti ?").arg(m_path)))
            return false;
        m_loadDamage.clear();
    }
    // Must come before the lines are built, so that no placeholder row reaches the file or the
    // listing.
    DropUnconfirmedRows();
    QStringList lines;
    lines.reserve(StationCount() * kStationColumns);
    for (const TRow &r : m_rows)
        for (const QString &c : r.cells)
            lines << c;
    // The stations renamed or deleted since the list was read: what the register of stations'
    // names holds under their names follows or goes, in the order the user gave, written with the
    // stations file as one action (a save that fails leaves every file as it was).
    ProvideSurveyNames();
    TNameAction action(TParentKind::Station, m_path);
    // The stations' listing names every station: made again in the same action.
    action.Write([this, &lines] {
        QString error;
        if (!platform::writeTextLines(m_path, lines, &error))
            throw EInOutError(error);
        TListingArchive archive;
        archive.SetProject(m_path);
        archive.OpenArchive();
        archive.StoreDocument(tr("Stazioni"), ListingLines());
        archive.CloseArchive();
    });
    // An empty second name means a deletion. The order matters: when A became B and then B became
    // C, the second step finds its name only after the first has been applied.
    for (const auto &[from, to] : m_nameSteps) {
        if (to.isEmpty())
            action.Erase(from);
        else
            action.Rename(from, to);
    }
    // The stations copied from another project are filed with the list: their readings stay.
    if (action.Commit() && m_copiedReadings) {
        // The set is committed and released before forgetReadingsMoves, which would otherwise roll
        // the copied readings back.
        m_copiedReadings->commit();
        m_copiedReadings.reset();
    }
    forgetReadingsMoves();
    m_savedStamp = stamp();
    return true;
}

// Tab-separated lines for the listings archive. Both the header and the rows put two tabs after
// the name, so their columns line up; the station number is not listed.
QStringList TStationList::ListingLines() const
{
    QStringList out;
    out << QStringLiteral("\t\t") + tr("STAZIONI TOPOGRAFICHE") << QString();
    const QString tab = QStringLiteral("\t");
    QString header = QStringLiteral("NOME\t");
    for (int c = scHeight; c <= scComment; ++c)
        header += tab + StationColumnHeaders()[static_cast<std::size_t>(c)];
    out << header;
    for (const TRow &r : m_rows) {
        QString line = r.cells[scName] + tab;
        for (int c = scHeight; c <= scComment; ++c)
            line += tab + r.cells[static_cast<std::size_t>(c)];
        out << line;
    }
    return out;
}

// Gives the file as it is spelled on disk when one matches regardless of case, otherwise the path
// it would have, so the result does not prove that the file exists.
QString TStationList::ReadingsFile(const QString &stationName) const
{
    const QString built = StationFileName(m_path, stationName);
    const QString found = platform::findFileCaseless(built);
    return found.isEmpty() ? built : found;
}

// The older naming, with the station's name as the extension: for job.stz and station S100 it
// gives job.S100. UpgradeReadingFileNames copies from these files.
QString TStationList::OldReadingsFile(const QString &stationName) const
{
    return platform::changeFileExt(m_path, QStringLiteral(".") + stationName);
}

// --- rows ---------------------------------------------------------------------------------

const QString &TStationList::Cell(int r, int column) const
{
    // A reference is returned, so the answer for a cell outside the list must outlive the call.
    static const QString empty;
    // Row 0 answers with the headers, which lets a grid ask for its title row like the others.
    if (r == 0 && column >= 0 && column < kStationColumns)
        return StationColumnHeaders()[static_cast<std::size_t>(column)];
    if (!isRow(r) || column < 0 || column >= kStationColumns)
        return empty;
    return row(r).cells[static_cast<std::size_t>(column)];
}

// In row order: the name at index i belongs to row i + 1, and a row not yet confirmed appears as a
// single space.
QStringList TStationList::Names() const
{
    QStringList out;
    out.reserve(StationCount());
    for (const TRow &r : m_rows)
        out << r.cells[scName];
    return out;
}

QStringList TStationList::Comments() const
{
    QStringList out;
    out.reserve(StationCount());
    for (const TRow &r : m_rows)
        out << r.cells[scComment];
    return out;
}

// 0 means that the station has no block in the drawing, or that there is no such row.
std::int32_t TStationList::Handle(int r) const
{
    return isRow(r) ? row(r).handle : 0;
}

void TStationList::SetHandle(int r, std::int32_t handle)
{
    if (isRow(r))
        row(r).handle = handle;
}

// A row outside the list clears the selection to -1, which InsertRowAfterCurrent takes as the end
// of the list.
void TStationList::SetCurrentRow(int r)
{
    m_current = isRow(r) ? r : -1;
}

// Turns the cells of a row into values. A row outside the list gives a default station, and a
// number that does not parse is read as 0.
TSurveyStation TStationList::GetStationRow(int r) const
{
    TSurveyStation s;
    if (!isRow(r))
        return s;
    const TStationCells &c = row(r).cells;
    std::int32_t number = 0;
    s.number = TextToInt(c[scNumber].trimmed(), number) ? number : 0;
    s.name = c[scName];
    // A number the file held as no finite number stays NaN: nothing is computed from it.
    s.instrumentHeight = CellNumber(c[scHeight]);
    s.pressure = CellNumber(c[scPressure]);
    s.temperature = CellNumber(c[scTemperature]);
    s.E = CellNumber(c[scE]);
    s.N = CellNumber(c[scN]);
    s.Q = CellNumber(c[scQ]);
    s.azimuth = CellNumber(c[scAzimuth]);
    s.comment = c[scComment];
    return s;
}

// Numbers are stored as text, so what is read back is rounded: three decimals, five for the
// azimuth. The row must already exist, and its drawing handle is left alone.
void TStationList::SetStationRow(int r, const TSurveyStation &s)
{
    if (!isRow(r))
        return;
    TStationCells &c = row(r).cells;
    c[scNumber] = QString::number(s.number);
    c[scName] = s.name.left(255);
    c[scHeight] = cellText(3, s.instrumentHeight);
    c[scPressure] = cellText(3, s.pressure);
    c[scTemperature] = cellText(3, s.temperature);
    c[scE] = cellText(3, s.E);
    c[scN] = cellText(3, s.N);
    c[scQ] = cellText(3, s.Q);
    c[scAzimuth] = cellText(5, s.azimuth);
    c[scComment] = s.comment.left(255);
    namesChanged();
}

// Answers from an index keyed by upper-case name, or -1 for an unknown name. The index is rebuilt
// here on the first look-up after namesChanged, so code that alters a name cell or moves rows must
// call that.
int TStationList::RowOfStation(const QString &name) const
{
    if (m_indexDirty) {
        m_index.clear();
        m_index.reserve(StationCount());
        // Filled from the last row backwards, so that with a repeated name the first row wins:
        // with S200 in rows 5 and 2, row 2 is inserted last and replaces 5.
        for (int r = StationCount(); r >= 1; --r)
            m_index.insert(row(r).cells[scName].toUpper(), r);
        m_indexDirty = false;
    }
    return m_index.value(name.toUpper(), -1);
}

// The station passed in is left untouched when the name is unknown.
bool TStationList::GetStationByName(const QString &name, TSurveyStation &station) const
{
    const int r = RowOfStation(name);
    if (r < 1)
        return false;
    station = GetStationRow(r);
    return true;
}

// A row outside the list gives zeros, which cannot be told from a station at the origin: callers
// should check the row first.
void TStationList::StationPoint(int r, double &E, double &N, double &Q) const
{
    E = N = Q = 0.0;
    if (!isRow(r))
        return;
    E = TextToFloat(row(r).cells[scE]);
    N = TextToFloat(row(r).cells[scN]);
    Q = TextToFloat(row(r).cells[scQ]);
}

// Compares distances in plan only, without the height. Of stations at equal distance the lowest
// row is taken, and an empty list gives -1.
int TStationList::NearestStation(double x, double y) const
{
    int best = -1;
    double bestDistance = 1e300;
    for (int r = 1; r <= StationCount(); ++r) {
        double e, n, q;
        StationPoint(r, e, n, q);
        const double d = std::hypot(e - x, n - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

// The sign of the station number carries the state: station 7 is written as -7 when inactive and
// as 7 again when active. The magnitude is kept.
void TStationList::SetStationActive(int r, bool active)
{
    if (!isRow(r))
        return;
    TSurveyStation s = GetStationRow(r);
    const std::int32_t magnitude = s.number < 0 ? -s.number : s.number;
    row(r).cells[scNumber] = QString::number(active ? magnitude : -magnitude);
}

void TStationList::renumberFrom(int first)
{
    for (int r = std::max(1, first); r <= StationCount(); ++r)
        row(r).cells[scNumber] = QString::number(r);
}

// Adds a placeholder row and makes it current. With row 2 of 5 current, the new row is 3 and the
// former rows 3 to 5 become 4 to 6; with no current row it goes to the end. Its one-space name
// keeps it out of the file until a real name is set.
int TStationList::InsertRowAfterCurrent()
{
    const int after = isRow(m_current) ? m_current : StationCount();
    TRow r;
    for (QString &c : r.cells)
        c = kBlank;
    m_rows.insert(m_rows.begin() + after, std::move(r));
    renumberFrom(after + 1);
    namesChanged();
    m_current = after + 1;
    return m_current;
}

// Builds the values without checking the name: row 3 gives S300 even if that is taken.
// FreeStationName finds one that is not.
TSurveyStation TStationList::NewStationDefaults(int r)
{
    TSurveyStation s;
    s.number = r;
    s.name = QStringLiteral("S") + QString::number(r * 100);
    s.instrumentHeight = 0.0;
    s.pressure = 760.0;
    s.temperature = 20.0;
    return s;
}

// For row 3 with S300 and S400 already taken the answer is S500. The counter is 64 bits wide, so
// the multiplication by 100 does not overflow.
QString TStationList::FreeStationName(int r) const
{
    // Hundreds from the row's on: one look-up in the name index each, and the list's n names
    // leave one of n + 1 hundreds free.
    for (qint64 k = std::max(r, 1);; ++k) {
        const QString name = QStringLiteral("S") + QString::number(k * 100);
        if (RowOfStation(name) < 1)
            return name;
    }
}

void TStationList::DropUnconfirmedRows()
{
    const auto before = m_rows.size();
    std::erase_if(m_rows, [](const TRow &r) { return r.cells[scName] == kBlank; });
    if (m_rows.size() == before)
        return;
    renumberFrom(1);
    namesChanged();
    // A current row beyond the shortened list falls back to the last station, or to -1 when
    // nothing is left.
    if (!isRow(m_current))
        m_current = StationCount() > 0 ? StationCount() : -1;
}

// Returns 1 for an empty name, 2 for one held by another row and 0 when it can be used. The row
// being edited is passed as skipRow so that it does not clash with itself. The rows are scanned
// because the index knows only one row per name, which could be the skipped one.
int TStationList::CheckName(const QString &name, int skipRow) const
{
    if (name.trimmed().isEmpty())
        return 1;
    const QString key = name.toUpper();
    for (int r = 1; r <= StationCount(); ++r)
        if (r != skipRow && row(r).cells[scName].toUpper() == key)
            return 2;
    return 0;
}

// Giving a blank row its first name is no rename, since no readings exist under a blank name. Nor
// is a change of case alone, which FollowCaseOfName deals with.
bool TStationList::IsRename(int r, const QString &newName) const
{
    if (!isRow(r))
        return false;
    const QString old = row(r).cells[scName];
    return !old.trimmed().isEmpty() && old.compare(newName, Qt::CaseInsensitive) != 0;
}

// Rewrites the second field of each eight-line record in a station's readings where it names the
// old target, ignoring case. Unlike RenameStation it writes to disk at once; CopyStations uses it
// on the copies it has just made.
void TStationList::RenameReadingTarget(const QString &stationName, const QString &oldTarget,
                                       const QString &newTarget)
{
    if (stationName.isEmpty())
        return;
    const QString file = platform::findFileCaseless(StationFileName(m_path, stationName));
    if (file.isEmpty())
        return;
    TTextFile in;
    in.openRead(file);
    std::vector<std::array<QString, 8>> records;
    bool touched = false;
    while (!in.atEnd()) {
        std::array<QString, 8> t;
        ReadEightLineRecord(in, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
        if (t[1].compare(oldTarget, Qt::CaseInsensitive) == 0) {
            t[1] = newTarget;
            touched = true;
        }
        records.push_back(std::move(t));
    }
    // A book that does not read the renamed station is left as it is.
    if (!touched)
        return;
    // Written in place of the old book in one step (a temporary file swapped in): never
    // removed first, so a program stopped halfway keeps the old book whole.
    TTextFile out;
    out.openWrite(file);
    for (const auto &t : records)
        WriteEightLineRecord(out, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    out.close();
}

// Queues the rename for SaveStations and returns the upper-case name. The row itself is not
// changed here: the caller has to store the result in it.
QString TStationList::RenameStation(const QString &oldName, const QString &newName)
{
    const QString upper = newName.toUpper();
    // Nothing moves on disk before the list is saved.
    m_nameSteps.emplace_back(oldName.trimmed(), upper.trimmed());
    return upper;
}

// Keeps the case as typed, where RenameStation turns the name to upper case. Names that differ
// only in surrounding spaces queue nothing.
void TStationList::FollowCaseOfName(const QString &oldName, const QString &newName)
{
    // The readings file takes the new case with the next save.
    if (oldName.trimmed() != newName.trimmed())
        m_nameSteps.emplace_back(oldName.trimmed(), newName.trimmed());
}

// The range is clamped to the list, so 0 to 99 on five rows deletes rows 1 to 5, and a range that
// ends up inverted deletes nothing.
void TStationList::DeleteRows(int first, int last)
{
    first = std::max(1, first);
    last = std::min(last, StationCount());
    if (first > last)
        return;
    // Drawings and names are dealt with before the erase, while the rows still hold the handles
    // and names needed. The block leaves the drawing at once, but the readings only go with the
    // save.
    for (int r = first; r <= last; ++r) {
        if (m_cad && row(r).handle > 0)
            cadCheck(m_cad->Elimina_Gruppo_entita(row(r).handle), "Elimina_Gruppo_entita");
        // What its name keys goes with the next save of the list; a later station of that name
        // starts without it.
        if (const QString name = row(r).cells[scName].trimmed(); !name.isEmpty())
            m_nameSteps.emplace_back(name, QString());
    }
    // The end is exclusive: for rows 2 to 3 it erases from begin + 1 up to begin + 3.
    m_rows.erase(m_rows.begin() + (first - 1), m_rows.begin() + last);
    renumberFrom(first);
    namesChanged();
    if (!isRow(m_current))
        m_current = StationCount() > 0 ? std::min(first, StationCount()) : -1;
}

// Appends a station at the point and draws it, returning its row, or -1 when the name is taken. In
// that case showError throws instead if the host has no error handler.
int TStationList::AddStationFromPoint(const TSurveyPoint &point)
{
    if (RowOfStation(point.name) >= 1) {
        showError(tr("Esiste gia una stazione con questo nome"));
        return -1;
    }
    TRow r;
    // The empty row comes first because SetStationRow ignores rows that do not exist.
    m_rows.push_back(std::move(r));
    const int at = StationCount();
    TSurveyStation s;
    s.number = at;
    s.name = point.name;
    s.comment = point.description;
    s.instrumentHeight = 1.5;
    s.temperature = 20.0;
    s.pressure = 760.0;
    s.E = point.E;
    s.N = point.N;
    s.Q = point.Q;
    SetStationRow(at, s);
    row(at).handle = DrawStation(s, 0, false);
    return at;
}

// Copies readings from the older file names to the present ones. The old files are left in place,
// and the list in memory is replaced by what the file holds.
void TStationList::UpgradeReadingFileNames()
{
    if (!QFileInfo::exists(m_path))
        return;
    LoadStations();
    for (int r = 1; r <= StationCount(); ++r) {
        const QString name = row(r).cells[scName];
        const QString old = platform::findFileCaseless(OldReadingsFile(name));
        // A station that never had readings has no old file: the others are still converted.
        if (old.isEmpty())
            continue;
        CopyFileContents(old, StationFileName(m_path, name));
    }
}

void TStationList::DeleteAllStations()
{
    if (!QFileInfo::exists(m_path))
        return;
    // Read from disk first, because the names in the file tell which readings have to go. The
    // stations file itself is removed last, after its readings.
    LoadStations();
    // Each station goes with its readings' listing, as a deleted row does: the print list would
    // otherwise still offer the readings of a survey that is gone.
    TReadingsRemover readings(m_path);
    for (int r = 1; r <= StationCount(); ++r)
        readings.Remove(row(r).cells[scName]);
    readings.Close();
    platform::removeFile(m_path);
    // An empty path unbinds the list, so a later SaveGps returns without writing a .TOP file.
    ResetForFile(QString());
}

// Returns the message for the first problem found, or an empty text when the copy can go ahead.
// CopyStations does not repeat these checks, so this must be called before it.
QString TStationList::CheckCopyChoice(const QList<TCopyItem> &items) const
{
    const QString again = QStringLiteral("\n") + tr("Modificare il nome della destinazione !");
    bool any = false;
    for (const TCopyItem &i : items)
        any = any || i.checked;
    if (!any)
        return tr("Nessuna stazione selezionata") + QStringLiteral("\n") + tr("Selezionare almeno una stazione da copiare !");
    for (const TCopyItem &i : items)
        if (i.checked && RowOfStation(i.destination) >= 1)
            return tr("Esiste nel progetto una stazione con il nome") + QStringLiteral(" : ") + i.destination + again;
    for (int a = 0; a < items.size(); ++a)
        for (int b = a + 1; b < items.size(); ++b)
            if (items[a].checked && items[b].checked
                && QString::localeAwareCompare(items[a].destination.toUpper(), items[b].destination.toUpper()) == 0)
                return tr("Nome delle stazioni destinazioni ripetuto") + QStringLiteral(": ") + items[a].destination + again;
    // A destination may not be the source name of another item, checked or not. CopyStations
    // renames targets one pair after another: with S1 to S2 and S2 to S3, a reading on S1 would
    // become S2 and then S3. An item may keep its own name.
    for (int a = 0; a < items.size(); ++a)
        for (int b = 0; b < items.size(); ++b)
            if (a != b && items[a].checked && items[a].destination.compare(items[b].source, Qt::CaseInsensitive) == 0)
                return tr("Nome delle stazioni destinazioni duplicato") + QStringLiteral(": ") + items[a].destination + again;
    return QString();
}

// Gives up what waits for a save: queued steps are dropped and copied readings files rolled back.
// After a successful save the set has already been released, so only the steps are cleared.
void TStationList::forgetReadingsMoves()
{
    m_nameSteps.clear();
    if (m_copiedReadings) {
        m_copiedReadings->rollBack();
        m_copiedReadings.reset();
    }
}

// The items run parallel to the other list's rows: item r - 1 decides about row r, and rows beyond
// the shorter of the two are ignored. The new stations are appended and are not drawn here.
void TStationList::CopyStations(const TStationList &other, const QList<TCopyItem> &items)
{
    // The files written here stay kept until the list is saved or given up (forgetReadingsMoves).
    if (!m_copiedReadings)
        m_copiedReadings = std::make_unique<platform::FileSet>();
    const platform::FileSetScope writing(*m_copiedReadings);
    QList<TCopyItem> copied;
    for (int r = 1; r <= other.StationCount() && r <= items.size(); ++r) {
        const TCopyItem &item = items[r - 1];
        if (!item.checked)
            continue;
        m_rows.push_back(TRow{});
        const int at = StationCount();
        const QString target = StationFileName(m_path, item.destination);
        const QString source = platform::findFileCaseless(StationFileName(other.FileName(), item.source));
        // A station that has no readings is copied all the same, without readings. The copy is
        // written whole, kept in the set of the copies.
        if (!source.isEmpty()) {
            QByteArray bytes;
            platform::FileFailure failure;
            if (!platform::readFileBytes(source, bytes, &failure))
                throw EFOpenError(platform::describeFileFailure(failure));
            if (!platform::writeFileAtomic(target, bytes, &failure))
                throw EFCreateError(platform::describeFileFailure(failure));
        }
        TSurveyStation s = other.GetStationRow(r);
        s.name = item.destination;
        // Numbered by its place in this list, not by the number it had in the other project.
        s.number = at;
        SetStationRow(at, s);
        copied << item;
    }
    // A second pass, once all the files are copied, because readings name other stations that were
    // copied too. With S100 copied as A1 and S200 as A2, the readings of A1 that aim at S200 are
    // changed to A2.
    for (const TCopyItem &i : copied)
        for (const TCopyItem &j : copied)
            if (&i != &j)
                RenameReadingTarget(i.destination, j.source, j.destination.toUpper());
    namesChanged();
}

// Without a handler the message is thrown, so code after a call to this runs only when the host
// has shown it.
void TStationList::showError(const QString &message) const
{
    if (Host.error)
        Host.error(message);
    else
        throw ETerravox(message);
}

// --- drawing ------------------------------------------------------------------------------

std::int32_t TStationList::DrawStation(const TSurveyStation &s, std::int32_t previousHandle, bool eraseOnly)
{
    // Replaces a station's block by a new one and returns its handle, which the caller must store
    // to be able to erase it later. 0 means nothing was drawn: no CAD, or only an erase was asked
    // for.
    if (!m_cad)
        return 0;
    kelvast::IComKelvast &cad = *m_cad;
    if (!m_live)
        cadCheck(cad.Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    // A handle of 0 means no earlier drawing and is passed on as -1.
    cadCheck(cad.Elimina_Gruppo_entita(previousHandle == 0 ? -1 : previousHandle), "Elimina_Gruppo_entita");
    if (eraseOnly) {
        cadCheck(cad.Aggiorna_foglio(), "Aggiorna_foglio");
        return 0;
    }
    const double sc = m_symbolScale;
    std::int32_t handle = -1;
    std::int32_t ignored = -1;
    // The pieces drawn up to Fine_Blocco go into this block. Only the block's handle is kept;
    // those of the pieces are ignored, as the station is erased as a whole.
    cadCheck(cad.Nuovo_Blocco(QStringLiteral("STAZIONE_TOPOG"), 0, 18, 0, &handle), "Nuovo_Blocco");
    TRpoint arrow;
    PolarToPoint(TRpoint{s.E, s.N, s.Q}, arrow, s.azimuth, 100.0, 10.0 * sc);
    cadCheck(cad.traccia_retta(s.E, s.N, s.Q, arrow.x, arrow.y, arrow.z, 18, 0, &ignored), "traccia_retta");
    // Gon become radians, 200 gon being pi, with the sign turned: an azimuth of 100 gives a
    // rotation of -pi / 2. The symbol sits at the tip of the arrow.
    cadCheck(cad.Traccia_simbolo_danome(QStringLiteral("NORD"), 18, QString(), QString(), QString(), arrow.x, arrow.y,
                                        arrow.z, sc, sc, 1, -(s.azimuth / 200.0 * std::numbers::pi), 0, &ignored),
             "Traccia_simbolo_danome");
    cadCheck(cad.Traccia_simbolo_danome(QStringLiteral("STAZIONE"), 18, QString(), QStringLiteral("NOME"), s.name, s.E,
                                        s.N, s.Q, sc, sc, 1, 0, 0, &ignored),
             "Traccia_simbolo_danome");
    cadCheck(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    if (!m_live)
        cadCheck(cad.Aggiorna_foglio(), "Aggiorna_foglio");
    return handle > 0 ? handle : 0;
}

// An unknown name returns 0 before anything is erased, so a drawing under the previous handle
// stays.
std::int32_t TStationList::DrawStationByName(const QString &name, std::int32_t previousHandle)
{
    const int r = RowOfStation(name);
    if (r < 1)
        return 0;
    return DrawStation(GetStationRow(r), previousHandle, false);
}

void TStationList::RedrawAllStations(bool zoom)
{
    if (Host.processMessages)
        Host.processMessages();
    if (StationCount() == 0 || !m_cad)
        return;
    // Restores m_live and resets the progress display on every way out, also when a CAD call
    // throws in the loop. Otherwise later single stations would still be drawn as part of a batch.
    struct TLive {
        bool &flag;
        const TStationHost &host;
        ~TLive()
        {
            flag = true;
            if (host.progress)
                host.progress(0, 0);
        }
    } guard{m_live, Host};
    m_live = false;
    m_current = 1;
    for (int r = 1; r <= StationCount(); ++r) {
        if (Host.progress)
            Host.progress(r, StationCount());
        // The old handle goes in and the new one replaces it in the row, so a second redraw erases
        // the right block.
        row(r).handle = DrawStation(GetStationRow(r), row(r).handle, false);
    }
    // Set back before the closing zoom or redraw, while the guard still covers an early exit.
    m_live = true;
    if (zoom)
        cadCheck(m_cad->Zoom_ex(), "Zoom_ex");
    else
        cadCheck(m_cad->Ridisegna(), "Ridisegna");
}

// Forgets the handles first, so that no old number is passed for erasing. For a drawing that does
// not hold the blocks those handles stood for; on one that does, RedrawAllStations replaces them.
void TStationList::DrawAllStationsAnew(bool zoom)
{
    for (TRow &r : m_rows)
        r.handle = 0;
    RedrawAllStations(zoom);
}

} // namespace survey
