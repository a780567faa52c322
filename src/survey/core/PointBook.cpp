#include "survey/core/PointBook.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/UserText.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "platform/core/folders.h"
#include "platform/core/memory.h"
#include "platform/core/textfile.h"
#include "survey/core/CadGroups.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <cmath>
#include <limits>
#include <memory>

namespace survey {

using namespace foundation;

namespace {

constexpr int kTextRoom = 255;
// Two points clash on position when |dE| + |dN| is below this.
constexpr double kClashDistance = 0.005;
// Side of the plan cells of the position index; larger than twice the clash distance, so a
// clash is looked for in at most four cells.
constexpr double kGridCell = 0.5;

QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    const QString base = info.completeSuffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    return base + extension;
}

QString withoutExtension(const QString &path)
{
    const QFileInfo info(path);
    return info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
}

bool inRoom(double v)
{
    return std::fabs(v) <= kCoordinateRoom; // false for NaN too
}

bool codeExempt(std::int32_t code)
{
    return code == 4 || code == 10;
}

} // namespace

const std::array<QString, kPointColumns> &PointColumnHeaders()
{
    static const std::array<QString, kPointColumns> headers = {
        QStringLiteral("No"), QStringLiteral("Punto"), QStringLiteral("E"), QStringLiteral("N"),
        QStringLiteral("Quota"), QStringLiteral("Codice"), QStringLiteral("Descrizione")};
    return headers;
}

const std::array<int, kPointColumns> &PointColumnWidths()
{
    static const std::array<int, kPointColumns> widths = {50, 50, 60, 60, 60, 60, 200};
    return widths;
}

const QStringList &LabelStyleItems()
{
    static const QStringList items = {
        QStringLiteral("Nome"), QStringLiteral("Quota"), QStringLiteral("Nome,Q"), QStringLiteral("E,N"),
        QStringLiteral("E,N,Q"), QStringLiteral("Simbolo"), QStringLiteral("Nodo"), QStringLiteral("Nom|Q"),
        QStringLiteral("Nom|E,N"), QStringLiteral("Nom|E,N,Q"), QStringLiteral("Commento|Q")};
    return items;
}

double CoordinateFromText(const QString &text)
{
    double v = 0.0;
    return TryTextToFloat(text, v) ? v : std::numeric_limits<double>::quiet_NaN();
}

bool CoordinatesInRoom(double E, double N, double Q)
{
    return inRoom(E) && inRoom(N) && inRoom(Q);
}

QString CoordinateRoomMessage()
{
    return tr("Coordinata non valida o fuori intervallo (al massimo 1000000000 m)");
}

// --- progress ---------------------------------------------------------------------------

TProgressPace::TProgressPace()
{
    m_clock.start();
}

qint64 &TProgressPace::IntervalMs()
{
    static qint64 interval = 100;
    return interval;
}

bool TProgressPace::clockDue()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_last < IntervalMs())
        return false;
    m_last = now;
    return true;
}

void TPointBook::Working(const QString &text, qint64 position, qint64 maximum)
{
    if (!Host.working)
        return;
    if (position < 0 || m_workPace.due())
        Host.working(text, position, maximum);
}

// --- point codes --------------------------------------------------------------------------

int TPointCodeTable::IndexOf(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

QString TPointCodeTable::Read(const QString &topFile)
{
    TBigIniFile ini(topFile);
    const QString codes = QStringLiteral("CODICI");
    const int n = ini.ReadCount(codes);
    names.clear();
    symbols.clear();
    layers.clear();
    descriptions.clear();
    m_index.clear();
    for (int i = 0; i < n; ++i) {
        const QString k = QString::number(i);
        names << ini.ReadString(codes, QStringLiteral("COD@") + k, QString());
        symbols << ini.ReadString(codes, QStringLiteral("SIM@") + k, QString());
        layers.push_back(ini.ReadInteger(codes, QStringLiteral("LAY@") + k, 0));
        descriptions << ini.ReadString(codes, QStringLiteral("DESCRIZIONE@") + k, QString());
        m_index.insert(names.back().toUpper(), i); // the first of equal names wins below
    }
    for (int i = n - 1; i >= 0; --i)
        m_index.insert(names[i].toUpper(), i);
    double scale = 1.0;
    symbolScale = TryTextToFloat(TrimControls(ini.ReadString(codes, QStringLiteral("DIMSIM@"), QStringLiteral("1.0"))), scale)
                      ? scale
                      : 1.0;
    const QString plan = QStringLiteral("PLANIMETRIE");
    const double dim = TextToFloat(ini.ReadString(plan, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    const double sc = TextToFloat(ini.ReadString(plan, QStringLiteral("SCALA@"), QStringLiteral("1000")));
    textHeight = sc * dim / 100.0;
    draw3D = ini.ReadBool(plan, QStringLiteral("FLAGTRACCIA3D@"), true);
    labelDecimals = ini.ReadInteger(plan, QStringLiteral("NCIFREQUOTE@"), 3);
    return ini.DamageMessage();
}

// --- the store ------------------------------------------------------------------------------

TPointBook::TPointBook() = default;

std::uint32_t TPointBook::newId()
{
    return m_nextId++;
}

std::int64_t TPointBook::gridCell(double v)
{
    const double c = std::floor(v / kGridCell);
    if (!(c == c))
        return 0;
    return static_cast<std::int64_t>(std::clamp(c, -4.0e15, 4.0e15));
}

TPointBook::TGridKey TPointBook::cellKey(std::int64_t ce, std::int64_t cn)
{
    // Cells far apart may share a key: every candidate is tested on its own values.
    return static_cast<TGridKey>(static_cast<std::uint64_t>(ce) * 1000003ULL + static_cast<std::uint64_t>(cn));
}

TPointBook::TGridKey TPointBook::gridKey(double e, double n)
{
    return cellKey(gridCell(e), gridCell(n));
}

void TPointBook::indexRow(const TRow &r)
{
    m_names[r.cells[colName].toUpper()].push_back(r.id);
    m_grid[gridKey(r.e, r.n)].push_back(r.id);
}

void TPointBook::unindexRow(const TRow &r)
{
    auto drop = [&](std::vector<std::uint32_t> &ids) {
        const auto it = std::find(ids.begin(), ids.end(), r.id);
        if (it != ids.end())
            ids.erase(it);
    };
    const QString key = r.cells[colName].toUpper();
    auto n = m_names.find(key);
    if (n != m_names.end()) {
        drop(n.value());
        if (n.value().empty())
            m_names.erase(n);
    }
    auto g = m_grid.find(gridKey(r.e, r.n));
    if (g != m_grid.end()) {
        drop(g->second);
        if (g->second.empty())
            m_grid.erase(g);
    }
}

void TPointBook::noteAppended(int r)
{
    const std::uint32_t id = row(r).id;
    if (m_rowOfIdDirty)
        return;
    if (m_rowOfId.size() <= id)
        m_rowOfId.resize(static_cast<std::size_t>(m_nextId), -1);
    m_rowOfId[id] = r;
}

int TPointBook::rowOfId(std::uint32_t id) const
{
    if (m_rowOfIdDirty) {
        m_rowOfId.assign(m_nextId, -1);
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_rowOfId[m_rows[i]->id] = static_cast<int>(i) + 1;
        m_rowOfIdDirty = false;
    }
    return id < m_rowOfId.size() ? m_rowOfId[id] : -1;
}

void TPointBook::setCells(int r, const TPointCells &cells)
{
    TRow &x = row(r);
    unindexRow(x);
    x.cells = cells;
    x.e = TextToFloat(cells[colE]);
    x.n = TextToFloat(cells[colN]);
    indexRow(x);
}

void TPointBook::setCell(int r, int column, const QString &text)
{
    if (column == colNumber) {
        row(r).cells[colNumber] = text;
        row(r).indexNumber = false;
        return;
    }
    TPointCells cells = row(r).cells;
    cells[static_cast<std::size_t>(column)] = text;
    setCells(r, cells);
}

void TPointBook::clearRows()
{
    // A big book's rows, names and cells are freed on a pool thread: a million rows of texts
    // take half a second to free, and nothing reads them once they are out of the book (a text
    // the window still holds keeps its own share of it).
    if (m_rows.size() >= kFreeAsideFrom) {
        struct THeld {
            std::vector<std::unique_ptr<TRow>> rows;
            QHash<QString, std::vector<std::uint32_t>> names;
            std::unordered_map<TGridKey, std::vector<std::uint32_t>> grid;
        };
        auto held = std::make_shared<THeld>(THeld{std::move(m_rows), std::move(m_names), std::move(m_grid)});
        QThreadPool::globalInstance()->start([held]() mutable {
            held.reset();
            platform::GiveBackFreedMemory();
        });
    }
    m_rows.clear();
    m_names.clear();
    m_grid.clear();
    m_nextId = 0;
    // Its room too (a million rows' index is 4 MB): clear() keeps it.
    std::vector<int>().swap(m_rowOfId);
    m_rowOfIdDirty = true;
    m_current = -1;
}

QString TPointBook::numberText(int r) const
{
    const TRow &x = row(r);
    return x.indexNumber ? QString::number(r) : x.cells[colNumber];
}

QString TPointBook::Cell(int r, int column) const
{
    if (column < 0 || column >= kPointColumns)
        return QString();
    if (r == 0)
        return PointColumnHeaders()[static_cast<std::size_t>(column)];
    if (!isPointRow(r))
        return QString();
    return column == colNumber ? numberText(r) : row(r).cells[static_cast<std::size_t>(column)];
}

std::int32_t TPointBook::Handle(int r) const
{
    return isPointRow(r) ? row(r).handle : 0;
}

void TPointBook::SetHandle(int r, std::int32_t handle)
{
    if (isPointRow(r))
        row(r).handle = handle;
}

void TPointBook::SetCurrentRow(int r)
{
    m_current = r >= 0 && r <= PointCount() ? r : -1;
}

void TPointBook::showError(const QString &message) const
{
    if (Host.error)
        Host.error(message);
}

void TPointBook::SetCurrentCode(std::int32_t code, const QString &description)
{
    m_currentCode = code;
    m_currentDescription = description;
}

// --- binding and files ----------------------------------------------------------------------

std::size_t TPointBook::stamp() const
{
    // The named rows in parts of a fixed size, each part stamped on its own (on other threads
    // for a big book: a million rows took half a second on one) and the parts chained in order.
    // The parts follow the named rows, so rows without a name change nothing.
    std::vector<const TRow *> named;
    named.reserve(m_rows.size());
    for (const auto &r : m_rows)
        if (!r->cells[colName].isEmpty())
            named.push_back(r.get());
    constexpr std::size_t kPart = 65536;
    const std::size_t parts = (named.size() + kPart - 1) / kPart;
    std::vector<std::size_t> values(parts);
    auto stampPart = [&](std::size_t k) {
        TContentStamp part;
        const std::size_t end = std::min(named.size(), (k + 1) * kPart);
        for (std::size_t i = k * kPart; i < end; ++i) {
            for (int c = colName; c < kPointColumns; ++c)
                part.add(named[i]->cells[static_cast<std::size_t>(c)]);
            part.endRow();
        }
        values[k] = part.value();
    };
    const std::size_t threads = std::min<std::size_t>(parts, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (std::size_t k = 0; k < parts; ++k)
            stampPart(k);
    } else {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t k = next++; k < parts; k = next++)
                stampPart(k);
        };
        std::vector<std::thread> pool;
        for (std::size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread &t : pool)
            t.join();
    }
    TContentStamp stamp;
    for (std::size_t v : values)
        stamp.addStamp(v);
    return stamp.value();
}

void TPointBook::ResetForFile(const QString &path, bool locked, bool keepFileRows)
{
    if (!keepFileRows)
        m_savedStamp = TContentStamp().value();
    m_codes.labelDecimals = 3;
    m_currentCode = 0;
    m_currentDescription.clear();
    m_extraListing.clear();
    DragPointProvider = nullptr;
    m_locked = locked;
    m_path = path;
    m_drawingAll = false;
    m_loadDamage.clear();
    clearRows();
    const QString damage = m_codes.Read(withExtension(path, QStringLiteral(".TOP")));
    if (!damage.isEmpty())
        showError(damage);
}

TSurveyPoint TPointBook::recordFromCells(const TPointCells &cells, bool convertNumber, bool &numberOk) const
{
    TSurveyPoint p;
    numberOk = true;
    if (convertNumber) {
        std::int32_t number = 0;
        numberOk = TextToInt(cells[colNumber], number);
        p.number = numberOk ? number : 0;
    }
    p.name = cells[colName].left(kTextRoom);
    p.E = TextToFloat(cells[colE]);
    p.N = TextToFloat(cells[colN]);
    p.Q = TextToFloat(cells[colQ]);
    p.code = m_codes.IndexOf(cells[colCode]);
    p.description = cells[colDescription].left(kTextRoom);
    return p;
}

TSurveyPoint TPointBook::RecordFromCells(const TPointCells &cells) const
{
    bool ok = true;
    return recordFromCells(cells, true, ok);
}

bool TPointBook::refusedCoordinates(const TPointCells &cells)
{
    for (int c : {colE, colN, colQ}) {
        const QString &text = cells[static_cast<std::size_t>(c)];
        if (!TrimControls(text).isEmpty() && !inRoom(CoordinateFromText(text)))
            return true;
    }
    return false;
}

QString TPointBook::LoadDamageMessage() const
{
    if (m_loadDamage.isEmpty())
        return QString();
    QString message = tr("Il file %1 è danneggiato: letti %2 punti").arg(m_path).arg(PointCount());
    for (int i = 0; i < std::min<int>(12, m_loadDamage.size()); ++i)
        message += QStringLiteral("\r\n") + m_loadDamage[i];
    if (m_loadDamage.size() > 12)
        message += QStringLiteral("\r\n...");
    return message;
}

QStringList TPointBook::familyPaths() const
{
    return {m_path, withExtension(m_path, QStringLiteral(".IDX")), withoutExtension(m_path) + QStringLiteral("_TRAC.GSI"),
            platform::changeFileExt(m_path, QStringLiteral(".STM"))};
}

void TPointBook::LoadPointBook(bool draw)
{
    // A killed save is finished (or its leftovers removed) for every file of the family.
    for (const QString &path : familyPaths())
        platform::tidyAfterKilledSaves(path);
    // The file's reading is the first quarter of the bar, the rows the rest.
    const QString reading = tr("CARICAMENTO PUNTI");
    const auto done = qScopeGuard([&] { Working(reading, -1, 0); });
    QString error;
    const auto lines =
        platform::readTextLines(m_path, &error, [&](qint64 at, qint64 of) { Working(reading, at, 4 * of); });
    if (!lines)
        throw EInOutError(error);
    clearRows();
    // What was read is what the file holds for the book, also when the load stops early: a
    // book nobody changed is not offered for saving over a file it could not read whole.
    const auto read = qScopeGuard([this] { m_savedStamp = stamp(); });
    if (Host.processMessages)
        Host.processMessages();
    const qsizetype total = lines->size();
    m_loadDamage.clear();
    int cut = 0;
    m_rows.reserve(static_cast<std::size_t>((total + 6) / 7));
    for (qsizetype at = 0; at < total; at += 7) {
        Working(reading, total / 3 + at, total + total / 3);
        TPointCells cells;
        for (int c = 0; c < kPointColumns; ++c) {
            QString &cell = cells[static_cast<std::size_t>(c)];
            cell = at + c < total ? lines->at(at + c) : QString();
            // A cell holds a name, a number or a description: anything longer is damage, cut
            // to the room of a cell.
            if (cell.size() > kTextRoom) {
                cell.truncate(kTextRoom);
                ++cut;
            }
        }
        // A coordinate that is there but is no number within the book's room ("nan", "inf",
        // "1e999") is refused: its text stays for the user to mend, the user is told where.
        for (int c : {colE, colN, colQ}) {
            const QString &text = cells[static_cast<std::size_t>(c)];
            if (!TrimControls(text).isEmpty() && !inRoom(CoordinateFromText(text)))
                m_loadDamage << tr("riga") + QStringLiteral(" ") + QString::number(at + c + 1) + QStringLiteral(" (")
                                    + PointColumnHeaders()[static_cast<std::size_t>(c)] + QStringLiteral(" ")
                                    + tr("punto") + QStringLiteral(" ") + cells[colName].left(40) + QStringLiteral(") = ")
                                    + text.left(40);
        }
        bool numberOk = true;
        const TSurveyPoint p = recordFromCells(cells, true, numberOk);
        if (!numberOk) {
            m_current = PointCount() > 0 ? 1 : 0;
            throw ETerravox(tr("Numero di punto non valido") + QStringLiteral(" : \"") + cells[colNumber]
                            + QStringLiteral("\" (") + tr("riga") + QStringLiteral(" ") + QString::number(at + 1)
                            + QStringLiteral(") ") + m_path);
        }
        auto r = std::make_unique<TRow>();
        r->id = newId();
        m_rows.push_back(std::move(r));
        noteAppended(PointCount());
        WriteRecord(PointCount(), p);
        // The coordinate texts stay as the file holds them (a refused value is not turned
        // into 0 by the rewrite of the row).
        if (refusedCoordinates(cells)) {
            TPointCells kept = row(PointCount()).cells;
            for (int c : {colE, colN, colQ}) {
                const QString &text = cells[static_cast<std::size_t>(c)];
                if (!TrimControls(text).isEmpty() && !inRoom(CoordinateFromText(text)))
                    kept[static_cast<std::size_t>(c)] = text;
            }
            setCells(PointCount(), kept);
        }
    }
    if (total % kPointColumns != 0)
        m_loadDamage.prepend(tr("file troncato: l'ultimo punto è incompleto"));
    if (cut > 0)
        m_loadDamage << tr("testi oltre 255 caratteri accorciati") + QStringLiteral(" : ") + QString::number(cut);
    m_current = PointCount() > 0 ? 1 : 0;
    if (!m_loadDamage.isEmpty())
        showError(LoadDamageMessage());
    if (Host.processMessages)
        Host.processMessages();
    if (draw)
        DrawPointsAnew(true);
}

bool TPointBook::ReadCells(const QString &path, std::vector<TPointCells> &rows, foundation::TLineAccount *account)
{
    rows.clear();
    if (!QFileInfo::exists(path))
        return false;
    QString error;
    const auto lines = foundation::ReadUserTextLines(path, &error);
    if (!lines)
        throw EInOutError(error);
    foundation::TLineAccount own;
    foundation::TLineAccount &lineAccount = account ? *account : own;
    lineAccount.Reset(lines->size());
    for (qsizetype at = 0; at < lines->size(); at += kPointColumns) {
        const qsizetype last = std::min<qsizetype>(at + kPointColumns, lines->size()) - 1;
        // A record cut short at the end of the file gives no point.
        if (last - at + 1 < kPointColumns) {
            lineAccount.LeftOutUnmarked(at, last, QStringLiteral("punto incompleto alla fine del file"));
            break;
        }
        TPointCells cells;
        for (int c = 0; c < kPointColumns; ++c)
            cells[static_cast<std::size_t>(c)] = lines->at(at + c);
        // A coordinate that is there and is no number is not taken as 0.
        qsizetype bad = -1;
        for (int c : {colE, colN, colQ}) {
            const QString text = TrimControls(cells[static_cast<std::size_t>(c)]);
            double value = 0.0;
            if (!text.isEmpty() && (!TryTextToFloat(text, value) || !std::isfinite(value))) {
                bad = at + c;
                break;
            }
        }
        if (bad >= 0) {
            lineAccount.LeftOut(bad, QStringLiteral("numeri non leggibili"));
            lineAccount.LeftOutUnmarked(at, last, QStringLiteral("riga di un punto scartato"));
            continue;
        }
        lineAccount.ReadUnmarked(at, last);
        rows.push_back(std::move(cells));
    }
    lineAccount.Close();
    return true;
}

QStringList TPointBook::ListingLines() const
{
    return listingLines(nullptr);
}

QStringList TPointBook::listingLines(const std::function<void(int)> &row) const
{
    const QChar tab = u'\t';
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_rows.size()) + 4 + m_extraListing.size());
    lines << QString(tab) + tab + tr("LIBRETTO DELLE MISURE IN COORDINATE E,N,Q") << QString();
    QStringList header;
    for (int c = colName; c < kPointColumns; ++c)
        header << PointColumnHeaders()[static_cast<std::size_t>(c)];
    lines << header.join(tab);
    int r = 0;
    for (const auto &x : m_rows) {
        if (row)
            row(++r);
        QString line = x->cells[colName];
        for (int c = colE; c < kPointColumns; ++c)
            line += tab + x->cells[static_cast<std::size_t>(c)];
        lines << line;
    }
    if (m_extraListing.size() > 1)
        lines << m_extraListing;
    return lines;
}

bool TPointBook::SavePointBook(platform::StagedFile *drawing)
{
    if (m_saving)
        return false;
    m_saving = true;
    const auto saveEnds = qScopeGuard([this] { m_saving = false; });
    // What was read of a damaged file does not replace it unless the user says so.
    if (!m_loadDamage.isEmpty()) {
        if (!Host.askYesNo
            || !Host.askYesNo(tr("Il file %1 era danneggiato quando è stato letto: salvarlo con i soli dati letti ?")
                                  .arg(m_path)))
            return false;
        m_loadDamage.clear();
    }
    PurgeEmptyRows();
    // Progress in five steps of the book's size: the file, the IDX, the GSI, the listing, then
    // the writing.
    const QString saving = tr("SALVATAGGIO PUNTI");
    const qint64 n = PointCount();
    const qint64 steps = 5 * n;
    const auto saved = qScopeGuard([&] { Working(saving, -1, 0); });
    QStringList enq;
    enq.reserve(PointCount() * kPointColumns);
    for (int r = 1; r <= PointCount(); ++r) {
        Working(saving, r, steps);
        enq << numberText(r);
        for (int c = colName; c < kPointColumns; ++c)
            enq << row(r).cells[static_cast<std::size_t>(c)];
    }

    QStringList idx;
    WriteIdxHeader(idx, m_path);
    for (int r = 1; r <= PointCount(); ++r) {
        Working(saving, PointCount() + r, steps);
        const TPointCells &c = row(r).cells;
        WriteIdxPoint(r, c[colName], c[colE], idx, c[colQ], c[colN]);
    }
    WriteIdxFooter(idx);

    // A GSI-8 word holds eight digits: the block number wraps at 10,000 and a name of more than
    // eight characters or a coordinate of 100 km or more cannot be written. Such rows are left
    // out of the export rather than stopping the save of the book itself.
    QStringList gsi;
    WriteGsiHeader();
    int left = 0;
    for (int r = 1; r <= PointCount(); ++r) {
        Working(saving, 2 * static_cast<qint64>(PointCount()) + r, steps);
        const TPointCells &c = row(r).cells;
        if (!TryWriteGsiPoint(r % 10000, c[colName], c[colE], gsi, c[colQ], c[colN]))
            ++left;
    }
    WriteGsiFooter();

    const QStringList listing = listingLines([&](int r) { Working(saving, 3 * n + r, steps); });
    // What the save writes is what the book holds now: the window lets the user's input through
    // while the files are written.
    const std::size_t writtenStamp = stamp();

    // The book, its exports and its listing are one family: a failed or killed save leaves all
    // of them old or all of them new. The listing's archive is made and the files are encoded
    // and written on a thread of their own from these lines, while the window keeps answering
    // and the bar follows the lines written (a million points took two seconds without either).
    const QStringList paths = familyPaths();
    std::vector<platform::StagedFile *> joined;
    if (drawing)
        joined.push_back(drawing);
    const QString title = tr("Libretto ENQ");
    const QString archivePath = m_path;
    std::atomic<qint64> linesWritten{0};
    std::packaged_task<QString()> writing([&] {
        TListingArchive archive;
        archive.SetProject(archivePath);
        const QStringList stm = archive.LinesWithDocument(title, listing);
        QString error;
        if (!platform::writeTextFamily({{paths[0], enq}, {paths[1], idx}, {paths[2], gsi}, {paths[3], stm}}, &error, joined,
                                       &linesWritten))
            return error.isEmpty() ? QStringLiteral("?") : error;
        return QString();
    });
    std::future<QString> written = writing.get_future();
    std::thread writer(std::move(writing));
    const auto joinWriter = qScopeGuard([&] { writer.join(); });
    const qint64 allLines = enq.size() + idx.size() + gsi.size() + listing.size();
    QElapsedTimer shown;
    shown.start();
    while (written.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (shown.elapsed() < TProgressPace::IntervalMs())
            continue;
        shown.restart();
        if (Host.working)
            Host.working(saving, 4 * n + (allLines > 0 ? linesWritten.load() * n / allLines : 0), steps);
    }
    const QString error = written.get();
    if (!error.isEmpty())
        throw EInOutError(error);
    m_savedStamp = writtenStamp;
    if (left > 0) {
        const QString note = tr("Punti non esportati nel file GSI (nome o coordinate non rappresentabili)")
                             + QStringLiteral(" : ") + QString::number(left);
        if (m_cad)
            PrintOnCommandLine(note);
        else
            showError(note);
    }
    return true;
}

// --- reading and writing rows ---------------------------------------------------------------

TSurveyPoint TPointBook::GetPointRow(int r) const
{
    if (!isPointRow(r))
        return TSurveyPoint{0, QString(), 0, 0, 0, 0, QString()};
    bool ok = true;
    TSurveyPoint p = recordFromCells(row(r).cells, true, ok);
    if (row(r).indexNumber)
        p.number = r;
    return p;
}

void TPointBook::GetPointENQ(int r, double &E, double &N, double &Q) const
{
    E = N = Q = 0.0;
    if (!isPointRow(r))
        return;
    const TPointCells &c = row(r).cells;
    E = TextToFloat(c[colE]);
    N = TextToFloat(c[colN]);
    Q = TextToFloat(c[colQ]);
}

void TPointBook::SetPointENQ(int r, const TSurveyPoint &point)
{
    if (!isPointRow(r))
        return;
    TSurveyPoint p = GetPointRow(r);
    p.E = point.E;
    p.N = point.N;
    p.Q = point.Q;
    WriteRecord(r, p);
}

void TPointBook::WriteRecord(int r, const TSurveyPoint &p)
{
    if (!isPointRow(r))
        return;
    TPointCells cells = row(r).cells;
    cells[colNumber] = QString::number(p.number);
    row(r).indexNumber = false;
    cells[colName] = p.name.left(kTextRoom);
    cells[colE] = FloatToText3(p.E);
    cells[colN] = FloatToText3(p.N);
    cells[colQ] = FloatToText3(p.Q);
    if (p.code >= 0)
        cells[colCode] = m_codes.Has(p.code) ? m_codes.names[p.code] : QString();
    cells[colDescription] = p.description.left(kTextRoom);
    setCells(r, cells);
}

int TPointBook::RowOfPointName(const QString &name) const
{
    if (name.compare(PointColumnHeaders()[colName], Qt::CaseInsensitive) == 0)
        return 0;
    const auto it = m_names.constFind(name.toUpper());
    if (it == m_names.constEnd())
        return -1;
    int best = -1;
    for (std::uint32_t id : it.value()) {
        const int r = rowOfId(id);
        if (r > 0 && (best < 0 || r < best))
            best = r;
    }
    return best;
}

TSurveyPoint TPointBook::NewPointDefaults() const
{
    // The counter moves on to the first free name: a name in use (read from the file, typed,
    // imported) is never proposed. Each number tried is one look-up in the name index, and the
    // counter stays past the names tried, so proposing names along a whole book is linear.
    const int free = FreeNameNumber(m_prefix, m_number, kMaxNumber, [this](const QString &upper) {
        const auto it = m_names.constFind(upper);
        return it != m_names.constEnd() && !it.value().empty();
    });
    if (free < 0)
        m_exhaustedFrom = m_number;
    m_number = free < 0 ? kMaxNumber : free;
    TSurveyPoint p;
    p.name = free < 0 ? QString() : m_prefix + QString::number(m_number);
    p.code = m_currentCode;
    p.description = m_currentDescription;
    return p;
}

bool TPointBook::NamesExhausted() const
{
    return NewPointDefaults().name.isEmpty();
}

QString TPointBook::NamesExhaustedMessage() const
{
    return tr("Nomi esauriti: nessun nome libero da %1 a %2; cambiare il prefisso o il numero")
        .arg(m_prefix + QString::number(std::min(m_exhaustedFrom, m_number)), m_prefix + QString::number(kMaxNumber));
}

int TPointBook::CheckDuplicate(const TSurveyPoint &point, bool skipCurrent, QString *clashName) const
{
    if (TrimControls(point.name).toUpper().isEmpty())
        return 3;
    const int skip = skipCurrent ? m_current : -1;
    // The scan in row order stops at the first row that fails either test: the answer is that
    // of the lowest clashing row, the position test first within a row.
    int positionRow = std::numeric_limits<int>::max();
    if (!codeExempt(point.code)) {
        // The walk counts whole cells: far from the origin a real step of one cell no longer
        // moves the value, and the clash distance spans two cells at most.
        const std::int64_t e0 = gridCell(point.E - kClashDistance);
        const std::int64_t e1 = std::min(gridCell(point.E + kClashDistance), e0 + 1);
        const std::int64_t n0 = gridCell(point.N - kClashDistance);
        const std::int64_t n1 = std::min(gridCell(point.N + kClashDistance), n0 + 1);
        std::vector<TGridKey> keys;
        for (std::int64_t ce = e0; ce <= e1; ++ce)
            for (std::int64_t cn = n0; cn <= n1; ++cn) {
                const TGridKey k = cellKey(ce, cn);
                if (std::find(keys.begin(), keys.end(), k) == keys.end())
                    keys.push_back(k);
            }
        for (TGridKey k : keys) {
            const auto it = m_grid.find(k);
            if (it == m_grid.end())
                continue;
            for (std::uint32_t id : it->second) {
                const int r = rowOfId(id);
                if (r < 1 || r == skip || r >= positionRow)
                    continue;
                const TRow &x = row(r);
                if (std::fabs(point.E - x.e) + std::fabs(point.N - x.n) < kClashDistance)
                    positionRow = r;
            }
        }
    }
    int nameRow = std::numeric_limits<int>::max();
    const auto it = m_names.constFind(point.name.toUpper());
    if (it != m_names.constEnd())
        for (std::uint32_t id : it.value()) {
            const int r = rowOfId(id);
            if (r >= 1 && r != skip && r < nameRow)
                nameRow = r;
        }
    if (positionRow == std::numeric_limits<int>::max() && nameRow == std::numeric_limits<int>::max())
        return 0;
    if (positionRow <= nameRow) {
        if (clashName)
            *clashName = row(positionRow).cells[colName];
        return 1;
    }
    return 2;
}

int TPointBook::InsertRowAfterCurrent()
{
    if (m_current < 0)
        m_current = PointCount();
    const int at = m_current + 1; // the new row's index
    auto fresh = std::make_unique<TRow>();
    fresh->id = newId();
    if (at <= PointCount()) {
        // The row that moves away leaves its number text behind, as the grid's row move does.
        fresh->cells[colNumber] = numberText(at);
        m_rows.insert(m_rows.begin() + (at - 1), std::move(fresh));
        renumberFrom(at + 1);
        m_rowOfIdDirty = true;
    } else {
        m_rows.push_back(std::move(fresh));
        noteAppended(at);
    }
    indexRow(row(at));
    row(PointCount()).indexNumber = true;
    m_current = at;
    m_number = std::min<std::int32_t>(m_number + 1, kMaxNumber);
    return at;
}

void TPointBook::renumberFrom(int first)
{
    for (int r = std::max(first, 1); r <= PointCount(); ++r)
        row(r).indexNumber = true;
}

int TPointBook::AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E,
                         double N, double Q)
{
    if (!CoordinatesInRoom(E, N, Q)) {
        showError(CoordinateRoomMessage());
        return -1;
    }
    TSurveyPoint p{0, name.left(kTextRoom), E, N, Q, code, description.left(kTextRoom)};
    const int clash = CheckDuplicate(p, false);
    if (clash == 1) {
        showError(tr("Esiste un punto di uguali coordinate"));
        return -1;
    }
    if (clash == 2) {
        showError(tr("Codice esistente "));
        return -1;
    }
    m_current = PointCount();
    const int r = InsertRowAfterCurrent();
    p.number = r;
    WriteRecord(r, p);
    if (draw)
        row(r).handle = DrawPoint(GetPointRow(r), -1, false);
    return r;
}

int TPointBook::SetOrAveragePoint(const QString &name, std::int32_t code, const QString &description, double E,
                                  double N, double Q)
{
    int r = RowOfPointName(name);
    const bool isNew = r < 1;
    if (isNew) {
        m_current = PointCount();
        r = InsertRowAfterCurrent();
    }
    TSurveyPoint p = GetPointRow(r);
    p.number = r;
    p.name = name;
    p.code = code;
    p.description = description;
    if (isNew) {
        p.E = E;
        p.N = N;
        p.Q = Q;
    } else {
        // The stored values are the rounded cell texts: the mean is of what the book holds.
        p.E = (p.E + E) / 2.0;
        p.N = (p.N + N) / 2.0;
        p.Q = (p.Q + Q) / 2.0;
    }
    WriteRecord(r, p);
    return r;
}

int TPointBook::PutPointByName(const QString &name, std::int32_t code, bool draw, const QString &description,
                               double E, double N, double Q)
{
    const int r = RowOfPointName(name);
    if (r >= 1)
        return UpdatePointRow(r, description, draw, E, N, Q);
    return AddPoint(name, code, draw, description, E, N, Q);
}

int TPointBook::UpdatePointRow(int r, const QString &description, bool draw, double E, double N, double Q)
{
    if (!isPointRow(r))
        return -1;
    if (!CoordinatesInRoom(E, N, Q)) {
        showError(CoordinateRoomMessage());
        return -1;
    }
    m_current = r;
    TSurveyPoint p = GetPointRow(r);
    p.number = r;
    p.E = E;
    p.N = N;
    p.Q = Q;
    p.description = description;
    if (CheckDuplicate(p, true) == 1) {
        showError(tr("Esiste un punto di uguali coordinate"));
        return -1;
    }
    WriteRecord(r, p);
    if (draw)
        row(r).handle = DrawPoint(GetPointRow(r), row(r).handle, false);
    return r;
}

void TPointBook::ClearPointBook(bool newDrawing)
{
    if (newDrawing && m_cad)
        cadCheck(m_cad->Nuovo_disegno(ProjectDisFileName(m_path)), "Nuovo_disegno");
    if (Host.processMessages)
        Host.processMessages();
    ResetForFile(m_path, m_locked, true);
}

void TPointBook::SelectCode(const QString &name)
{
    const int i = m_codes.IndexOf(name);
    if (i < 0)
        return;
    m_currentCode = i;
    m_currentDescription = m_codes.descriptions.value(i);
}

void TPointBook::DeleteRows(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, PointCount());
    if (PointCount() == 0 || first > last)
        return;
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(last - first + 1));
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    DeleteRowList(rows);
    if (m_current > PointCount())
        m_current = PointCount();
}

// The progress of drawing or erasing a list of rows: the progress window of the book's long
// operations (its text, the bar in thousandths), shown only when the work lasts past 100 ms, at
// a bounded rate, and closed at the end, also when a call fails.
class TPointBook::TListProgress
{
public:
    TListProgress(const TPointBook &book, QString text, std::size_t steps)
        : m_book(book), m_text(std::move(text)), m_steps(std::max<std::size_t>(steps, 1))
    {
    }
    ~TListProgress()
    {
        if (m_shown)
            m_book.Host.working(QString(), -1, 0);
    }
    void step()
    {
        ++m_done;
        if (!m_book.Host.working || !m_pace.due())
            return;
        m_shown = true;
        m_book.Host.working(m_text, static_cast<qint64>(m_done), static_cast<qint64>(m_steps));
    }

private:
    const TPointBook &m_book;
    QString m_text;
    std::size_t m_steps;
    std::size_t m_done = 0;
    bool m_shown = false;
    TProgressPace m_pace;
};

void TPointBook::eraseDrawings(const std::vector<int> &rows, TListProgress &progress)
{
    if (!m_cad)
        return;
    std::vector<std::int32_t> heads;
    heads.reserve(rows.size());
    for (int r : rows)
        heads.push_back(row(r).handle);
    EraseGroups(*m_cad, heads, [&progress] { progress.step(); });
    for (int r : rows)
        row(r).handle = 0;
}

void TPointBook::DeleteRowList(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // The bar runs over the drawings erased, the rows moved up and the rows let go.
    TListProgress progress(*this, tr("CANCELLAZIONE PUNTI"), 3 * rows.size());
    eraseDrawings(rows, progress);
    // Most of the book going: the indexes are made anew from the rows left rather than
    // emptied row by row (they answer by the lowest row, whatever the order of their lists).
    const bool reindex = rows.size() * 2 > m_rows.size();
    if (!reindex)
        for (int r : rows)
            unindexRow(row(r));
    // One pass: the rows after each deleted one move up.
    std::size_t kept = static_cast<std::size_t>(rows.front() - 1);
    std::size_t next = 0;
    for (std::size_t i = kept; i < m_rows.size(); ++i) {
        if (next < rows.size() && static_cast<int>(i) + 1 == rows[next]) {
            ++next;
            progress.step();
            continue;
        }
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    // The rows go a block at a time, the bar moving with them.
    constexpr std::size_t kBlock = 4096;
    while (m_rows.size() > kept) {
        const std::size_t n = std::min(kBlock, m_rows.size() - kept);
        m_rows.erase(m_rows.end() - static_cast<std::ptrdiff_t>(n), m_rows.end());
        for (std::size_t i = 0; i < n; ++i)
            progress.step();
    }
    m_rowOfIdDirty = true;
    renumberFrom(rows.front());
    if (reindex) {
        m_names.clear();
        m_grid.clear();
        for (const auto &x : m_rows)
            indexRow(*x);
    }
}

void TPointBook::RedrawRowList(const std::vector<int> &rows, bool hide)
{
    if (!m_cad || rows.empty())
        return;
    if (rows.size() == 1) {
        TRow &x = row(rows.front());
        if (hide) {
            DrawPoint(GetPointRow(rows.front()), x.handle, true);
            x.handle = 0;
        } else {
            x.handle = DrawPoint(GetPointRow(rows.front()), x.handle, false);
        }
        return;
    }
    TListProgress progress(*this, tr("TRACCIAMENTO RILIEVO"), (hide ? 1 : 2) * rows.size());
    eraseDrawings(rows, progress);
    if (hide)
        return;
    const TSheetHold hold(*m_cad);
    for (int r : rows) {
        if (!refusedCoordinates(row(r).cells))
            row(r).handle = DrawPoint(GetPointRow(r), 0, false);
        progress.step();
    }
}

std::vector<int> TPointBook::PurgeEmptyRows()
{
    // One pass: every row without a name goes, the rows after it move up renumbered.
    std::vector<int> gone;
    // The name index knows whether any row has no name: most calls find none without a scan.
    if (!m_names.contains(QString()))
        return gone;
    int firstGone = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->cells[colName].isEmpty()) {
            if (firstGone == 0)
                firstGone = static_cast<int>(i) + 1;
            gone.push_back(static_cast<int>(i) + 1);
            unindexRow(*m_rows[i]);
            continue;
        }
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    if (firstGone == 0)
        return gone;
    m_rows.resize(kept);
    m_rowOfIdDirty = true;
    renumberFrom(firstGone);
    if (m_current > PointCount())
        m_current = PointCount();
    return gone;
}

int TPointBook::ConfirmRecord(const TSurveyPoint &point)
{
    if (m_current < 1 || !isPointRow(m_current))
        return -1;
    // A value refused (no number, or beyond the room) leaves the row as it was.
    if (!CoordinatesInRoom(point.E, point.N, point.Q)) {
        showError(CoordinateRoomMessage());
        return 4;
    }
    TSurveyPoint p = point;
    p.number = m_current;
    const int clash = CheckDuplicate(p, true);
    switch (clash) {
    case 1: showError(tr("Esiste gia un punto con le stesse coordinate")); return 1;
    case 2: showError(tr("Esiste gia un punto con lo stesso codice")); return 2;
    case 3: showError(tr("Nome punto non corretto")); return 3;
    default: break;
    }
    WriteRecord(m_current, p);
    // An import draws all its points at its end.
    if (!m_deferDrawing) {
        TRow &x = row(m_current);
        x.handle = DrawPoint(p, x.handle, false);
    }
    return 0;
}

void TPointBook::AddDroppedRecords(const std::vector<TSurveyPoint> &points)
{
    for (const TSurveyPoint &p : points)
        AddPoint(p.name, p.code, true, p.description, p.E, p.N, p.Q);
}

// --- drawing ------------------------------------------------------------------------------

void TPointBook::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        cadCheck(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TPointBook::SetViewStyle(int style, bool draw3D)
{
    SetLabelStyle(style);
    m_codes.draw3D = draw3D;
}

void TPointBook::LabelLines(const TSurveyPoint &p, QString &first, QString &second) const
{
    const int d = m_codes.labelDecimals;
    auto num = [d](double v) { return FloatToTextN(d, v); };
    const QString en = QStringLiteral(" E") + num(p.E) + QStringLiteral(" N") + num(p.N);
    second.clear();
    switch (m_style) {
    case lsName: first = p.name; break;
    case lsElevation: first = QStringLiteral(" ") + num(p.Q); break;
    case lsNameElevation: first = p.name + QStringLiteral("/") + num(p.Q); break;
    case lsEN: first = p.name + en; break;
    case lsENQ: first = p.name + en + QStringLiteral(" Q") + num(p.Q); break;
    case lsNameOverElevation: first = QStringLiteral(" ") + p.name; second = num(p.Q); break;
    case lsNameOverEN: first = QStringLiteral(" ") + p.name; second = en; break;
    case lsNameOverENQ: first = QStringLiteral(" ") + p.name; second = en + QStringLiteral(" Q") + num(p.Q); break;
    case lsCommentOverElevation: first = QStringLiteral(" ") + p.description; second = num(p.Q); break;
    default: first.clear(); break;
    }
}

std::int32_t TPointBook::DrawPoint(const TSurveyPoint &p, std::int32_t previousHandle, bool eraseOnly)
{
    if (!m_cad)
        return 0;
    kelvast::IComKelvast &cad = *m_cad;
    // Within a whole-book drawing that holds the sheet updates itself, a point does not.
    const bool bracket = m_drawingAll && !m_sheetSuspended;
    if (bracket)
        cadCheck(cad.Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    // A point never drawn has no drawing to delete.
    if (previousHandle > 0)
        cadCheck(cad.Elimina_Gruppo_entita(previousHandle), "Elimina_Gruppo_entita");
    if (eraseOnly) {
        if (bracket || !m_drawingAll)
            cadCheck(cad.Aggiorna_foglio(), "Aggiorna_foglio");
        return 0;
    }
    QString first, second;
    LabelLines(p, first, second);
    const double z = m_codes.draw3D ? p.Q : 0.0;
    const double h = m_codes.textHeight;
    const double s = m_codes.symbolScale * h;
    const int code = p.code < 0 ? 0 : p.code;
    // A code without an entry in the table (an empty table above all) has no symbol: the point
    // is drawn as a node with its label texts, on layer 0.
    const bool hasSymbol = m_codes.Has(code);
    const QString symbol = hasSymbol ? m_codes.symbols[code] : QString();
    const std::int32_t layer = hasSymbol ? m_codes.layers[static_cast<std::size_t>(code)] : 0;
    const QString group = QStringLiteral("PUNTO_TOPOG");
    const bool twoLines = m_style >= lsNameOverElevation;
    std::int32_t handle = -1;
    std::int32_t ignored = -1;
    if (m_style == lsNode) {
        cadCheck(cad.traccia_Nodo(p.E, p.N, z, -1, -19, layer, 0, &handle), "traccia_Nodo");
    } else if (m_fixedText) {
        cadCheck(cad.Nuovo_Blocco(group, 0, layer, 0, &handle), "Nuovo_Blocco");
        cadCheck(cad.traccia_Nodo(p.E, p.N, z, -1, -19, layer, 0, &ignored), "traccia_Nodo");
        cadCheck(cad.traccia_Testo(p.E, p.N, z, first.trimmed(), -19, 0, false, layer, 0, &ignored), "traccia_Testo");
        cadCheck(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    } else if (!hasSymbol) {
        cadCheck(cad.Nuovo_Blocco(group, 0, layer, 0, &handle), "Nuovo_Blocco");
        cadCheck(cad.traccia_Nodo(p.E, p.N, z, -1, -19, layer, 0, &ignored), "traccia_Nodo");
        if (!first.trimmed().isEmpty())
            cadCheck(cad.traccia_Testo(p.E, p.N, z, first.trimmed(), h, 0, false, layer, 0, &ignored), "traccia_Testo");
        if (twoLines)
            cadCheck(cad.traccia_Testo(p.E, p.N + 2 * h, z, second.trimmed(), h, 0, false, 5, 0, &ignored),
                     "traccia_Testo");
        cadCheck(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    } else {
        // A symbol is lines only: an unseen node (number 0) at the point, in the point's group,
        // lets the CAD window's node snap take the point where it stands.
        cadCheck(cad.Nuovo_Blocco(group, 0, layer, 0, &handle), "Nuovo_Blocco");
        cadCheck(cad.traccia_Nodo(p.E, p.N, z, 0, -19, layer, 0, &ignored), "traccia_Nodo");
        cadCheck(cad.Traccia_simbolo_danome(symbol, layer, QString(), QStringLiteral("nome"), first, p.E, p.N, z, s, s,
                                            1, 0, 0, &ignored),
                 "Traccia_simbolo_danome");
        if (twoLines)
            cadCheck(cad.traccia_Testo(p.E, p.N + 2 * h, z, second.trimmed(), h, 0, false, 5, 0, &ignored),
                     "traccia_Testo");
        cadCheck(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    }
    if (bracket)
        cadCheck(cad.Aggiorna_foglio(), "Aggiorna_foglio");
    return handle > 0 ? handle : 0;
}

void TPointBook::DrawPoints(bool zoom, bool redraw)
{
    if (PointCount() == 0 || !m_cad)
        return;
    const int n = PointCount();
    if (Host.wholeDrawing)
        Host.wholeDrawing(n);
    struct TFlag {
        TPointBook &book;
        bool wasDrawingAll;
        ~TFlag()
        {
            book.m_drawingAll = wasDrawingAll;
            if (book.m_sheetSuspended) {
                book.m_sheetSuspended = false;
                // Not raised from a destructor: a failed drawing has raised already.
                book.m_cad->Aggiorna_foglio();
            }
            if (book.Host.wholeDrawing)
                book.Host.wholeDrawing(-1);
        }
    } guard{*this, m_drawingAll};
    if (Host.processMessages)
        Host.processMessages();
    m_drawingAll = true;
    m_current = 1;
    // The sheet waits for the whole book, not for each point.
    cadCheck(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    m_sheetSuspended = true;
    // The earlier drawings go first, marked deleted, and the drawing is compacted once: a
    // deletion by handle compacts the whole entity list, so one per point would cost n².
    // The bars run over the drawings to delete, then over the rows.
    int toErase = 0;
    for (int r = 1; r <= n; ++r)
        if (row(r).handle > 0 && !refusedCoordinates(row(r).cells))
            ++toErase;
    const int total = n + toErase;
    TProgressPace pace;
    int erased = 0;
    for (int r = 1; r <= n && erased < toErase; ++r) {
        TRow &x = row(r);
        if (x.handle <= 0 || refusedCoordinates(x.cells))
            continue;
        cadCheck(m_cad->Cancella_Gruppo_entita(x.handle), "Cancella_Gruppo_entita");
        x.handle = 0;
        ++erased;
        if (Host.progress && pace.due())
            Host.progress(erased, total);
    }
    if (erased > 0)
        cadCheck(m_cad->Purge(), "Purge");
    for (int r = 1; r <= n; ++r) {
        TRow &x = row(r);
        // A row whose coordinates were refused on reading is not drawn at the origin.
        if (refusedCoordinates(x.cells))
            continue;
        x.handle = DrawPoint(GetPointRow(r), x.handle, false);
        if (Host.progress && (r == n || pace.due()))
            Host.progress(toErase + r, total);
    }
    m_sheetSuspended = false;
    cadCheck(m_cad->Aggiorna_foglio(), "Aggiorna_foglio");
    m_drawingAll = false;
    if (zoom)
        cadCheck(m_cad->Zoom_ex(), "Zoom_ex");
    else if (redraw)
        cadCheck(m_cad->Ridisegna(), "Ridisegna");
}

void TPointBook::DrawPointsAnew(bool zoom, bool redraw)
{
    for (const auto &x : m_rows)
        x->handle = 0;
    DrawPoints(zoom, redraw);
}

int TPointBook::NearestPointRow(double x, double y) const
{
    int best = -1;
    double bestDistance = 1e300;
    for (int r = 1; r <= PointCount(); ++r) {
        const TRow &p = row(r);
        const double d = std::hypot(p.e - x, p.n - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

void TPointBook::PrintOnCommandLine(const QString &text)
{
    if (m_cad && !TrimControls(text).isEmpty())
        cadCheck(m_cad->VisualizzaSuStringaComando(text), "VisualizzaSuStringaComando");
}

} // namespace survey
