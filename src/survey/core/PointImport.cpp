#include "survey/core/PointImport.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/dxfdis.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"
#include "platform/core/textfile.h"
#include "survey/core/PointBook.h"
#include "survey/core/RecorderImport.h"
#include "terrain/core/ConstraintsFile.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <exception>

namespace survey {

using namespace foundation;
using drawing::TEntityRecord;

namespace {

QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

// What a reader gives of one point; unset parts come from the new row's defaults.
struct TOffered {
    QString checkName;  // the name field while the duplicate test runs
    bool giveName = false;
    QString name;       // the name the accepted row gets
    double E = 0, N = 0, Q = 0;
    bool giveDescription = false;
    QString description;
    bool giveCode = false;
    std::int32_t code = 0;
};

double threeDecimals(double v)
{
    return TextToFloat(FloatToText3(v));
}

// Offers the point as the edit fields do: answers the accepted row's name, "" when the point
// was refused; clashName receives the name of the row a position clash found, and refusal the
// book's answer (1 position, 2 name, 3 no valid name; -1 a confirmation refused otherwise).
QString offerPoint(TPointBook &book, const TOffered &o, TAcceptance acceptance, QString *clashName = nullptr,
                   int *refusal = nullptr)
{
    if (!o.giveName && o.checkName.isEmpty() && book.NamesExhausted()) {
        // No name left to give: the point is left out without a box each, and counted.
        ++book.UnnamedLeftOut;
        return QString();
    }
    TSurveyPoint check;
    // A reader without names leaves the name field as the new row would fill it, so the test
    // still looks at the position (an empty name would end it as "no valid name").
    check.name = o.giveName || !o.checkName.isEmpty() ? o.checkName : book.NewPointDefaults().name;
    check.E = threeDecimals(o.E);
    check.N = threeDecimals(o.N);
    check.Q = threeDecimals(o.Q);
    check.code = o.giveCode ? o.code : book.CurrentCode();
    check.description = book.CurrentDescription();
    QString clash;
    const int answer = book.CheckDuplicate(check, false, &clash);
    if (answer == 1 && clashName)
        *clashName = clash;
    const bool accepted = acceptance == TAcceptance::Strict ? answer == 0 : answer != 1;
    if (!accepted) {
        if (refusal)
            *refusal = answer;
        return QString();
    }
    TSurveyPoint p = book.NewPointDefaults();
    book.InsertRowAfterCurrent();
    if (o.giveName)
        p.name = o.name;
    p.E = check.E;
    p.N = check.N;
    p.Q = check.Q;
    if (o.giveDescription)
        p.description = o.description;
    if (o.giveCode)
        p.code = o.code;
    // A refused confirmation leaves an empty row that the next purge removes.
    if (book.ConfirmRecord(p) != 0) {
        if (refusal)
            *refusal = -1;
        return QString();
    }
    return p.name;
}

// Offers the point of the file's line `line` (from 0): true when the book took it; a point it
// refused is counted in *leftOut by the reason (a point left out for want of a free name is
// the book's own count, UnnamedLeftOut).
bool offerLine(TPointBook &book, const TOffered &o, qsizetype line, TImportLeftOut &leftOut)
{
    int refusal = 0;
    const int unnamed = book.UnnamedLeftOut;
    if (!offerPoint(book, o, TAcceptance::Strict, nullptr, &refusal).isEmpty()) {
        leftOut.lines.Read(line);
        return true;
    }
    leftOut.lines.LeftOut(line, QString::fromUtf8(book.UnnamedLeftOut != unnamed ? NoFreeNameText
                                                  : refusal == 1                 ? PlaceTakenText
                                                  : refusal == 2                 ? NameTakenText
                                                                                 : UnreadableLineText));
    return false;
}

// A line that gives no point, unless it holds nothing at all.
void lineUnread(const TmParser &parser, qsizetype line, TImportLeftOut &leftOut)
{
    if (TrimControls(parser[line]).trimmed().isEmpty())
        leftOut.lines.Unused(line, QStringLiteral("riga vuota"));
    else
        leftOut.lines.LeftOut(line, QString::fromUtf8(UnreadableLineText));
}

// The account of a reader: the caller's, or one of its own; sized to the file's lines.
TImportLeftOut &accountOf(TImportLeftOut *leftOut, TImportLeftOut &own, qsizetype lines)
{
    TImportLeftOut &a = leftOut ? *leftOut : own;
    a.lines.Reset(lines);
    return a;
}

void prepareImport(TPointBook &book)
{
    book.PurgeEmptyRows();
    book.SetCurrentCode(0, QString());
    if (book.PointCount() > 0)
        book.SetCurrentRow(book.PointCount());
}

// The file's lines, its reading shown as the first quarter of the import's bar (the rows take
// the rest, TImportRun); the progress window goes when the file cannot be read.
TmParser loadLines(TPointBook &book, const QString &file, QChar separator)
{
    TmParser parser;
    QString error;
    const QString text = tr("CARICAMENTO PUNTI");
    auto failed = qScopeGuard([&] { book.Working(text, -1, 0); });
    if (!parser.LoadFromFile(file, &error, [&](qint64 done, qint64 total) { book.Working(text, done, 4 * total); }))
        throw EInOutError(error);
    failed.dismiss();
    parser.SetSeparator(separator);
    return parser;
}

QString cleanText(QString text)
{
    text.replace(u'"', u' ');
    return TrimControls(text);
}

// An import that draws all the points at its end: meanwhile the confirmed rows are not drawn
// one by one, and the reading shows its progress. When the reader stops on an error the points
// added so far are drawn all the same.
class TImportRun
{
public:
    // After a file read by loadLines the rows take the last three quarters of the bar.
    explicit TImportRun(TPointBook &book, bool afterRead = false)
        : m_book(book), m_text(tr("CARICAMENTO PUNTI")), m_unwinding(std::uncaught_exceptions()), m_afterRead(afterRead)
    {
        m_book.SetDrawingAll(true);
        m_book.SetDeferredDrawing(true);
    }
    ~TImportRun()
    {
        end();
        if (std::uncaught_exceptions() > m_unwinding) {
            try {
                m_book.DrawPoints(true);
            } catch (...) {
            }
        }
    }
    TImportRun(const TImportRun &) = delete;
    TImportRun &operator=(const TImportRun &) = delete;
    void step(qint64 position, qint64 maximum)
    {
        if (m_afterRead)
            m_book.Working(m_text, maximum / 3 + position, maximum + maximum / 3);
        else
            m_book.Working(m_text, position, maximum);
    }
    // The reading is over: every point drawn, with zoom to extents.
    void drawAll()
    {
        end();
        m_book.DrawPoints(true);
    }

private:
    void end()
    {
        m_book.SetDrawingAll(false);
        m_book.SetDeferredDrawing(false);
        m_book.Working(m_text, -1, 0);
    }
    TPointBook &m_book;
    QString m_text;
    int m_unwinding;
    bool m_afterRead;
};

} // namespace

QChar GuessSeparator(const QStringList &lines, const QString &fileName)
{
    if (fileName.size() <= 1 || lines.size() <= 2)
        return QChar();
    const QString &middle = lines[lines.size() / 2];
    for (QChar c : {QChar(u'\t'), QChar(u';'), QChar(u','), QChar(u'|'), QChar(u' ')})
        if (middle.contains(c))
            return c;
    return QChar();
}

std::vector<int> TImportLeftOut::For(const char *reason) const
{
    const QString wanted = QString::fromUtf8(reason);
    std::vector<int> numbers;
    for (const foundation::TLineAccount::TLeftOut &line : lines.LeftOutLines())
        if (line.reason == wanted)
            numbers.push_back(static_cast<int>(line.line));
    return numbers;
}

int ImportDelimitedText(TPointBook &book, const QString &file, QChar separator, int order, TImportLeftOut *leftOut)
{
    prepareImport(book);
    TmParser parser = loadLines(book, file, separator);
    static const int columns[kTextOrders][6] = {
        // name, E, N, Q, code, description
        {0, 1, 2, 3, -1, 4},
        {3, 0, 1, 2, -1, 4},
        {0, 1, 2, 3, 4, 5},
        {3, 0, 1, 2, 4, 5},
    };
    const int *c = columns[std::clamp(order, 0, kTextOrders - 1)];
    int added = 0;
    TImportLeftOut own;
    TImportLeftOut &account = accountOf(leftOut, own, parser.size());
    TImportRun run(book, true);
    {
        for (qsizetype i = 0; i < parser.size(); ++i) {
            run.step(i, parser.size());
            parser.SplitLine(i);
            TOffered o;
            if (!parser.FieldFloat(c[1], o.E) || !parser.FieldFloat(c[2], o.N) || !parser.FieldFloat(c[3], o.Q)) {
                lineUnread(parser, i, account);
                continue;
            }
            o.name = cleanText(parser.FieldText(c[0]));
            o.checkName = o.name;
            o.giveName = true;
            o.description = cleanText(parser.FieldText(c[5]));
            o.giveDescription = true;
            o.giveCode = true;
            o.code = 0;
            if (c[4] >= 0) {
                const int code = book.Codes().IndexOf(parser.FieldText(c[4]));
                o.code = code < 0 ? 0 : code;
            }
            if (offerLine(book, o, i, account))
                ++added;
        }
    }
    account.lines.Close();
    run.drawAll();
    return added;
}

int ImportCoo(TPointBook &book, const QString &file, TImportLeftOut *leftOut)
{
    prepareImport(book);
    TmParser parser = loadLines(book, file, u' ');
    int added = 0;
    TImportLeftOut own;
    TImportLeftOut &account = accountOf(leftOut, own, parser.size());
    TImportRun run(book, true);
    {
        for (qsizetype i = 0; i < parser.size(); ++i) {
            run.step(i, parser.size());
            parser.SplitLine(i);
            TOffered o;
            if (!parser.FieldFloat(1, o.E) || !parser.FieldFloat(3, o.N) || !parser.FieldFloat(5, o.Q)) {
                lineUnread(parser, i, account);
                continue;
            }
            o.name = parser.FieldText(0);
            o.checkName = o.name;
            o.giveName = true;
            double station = 0;
            if (parser.FieldFloat(8, station)) {
                o.giveCode = true;
                o.code = 1;
            }
            o.description = parser.FieldText(9);
            o.giveDescription = true;
            if (offerLine(book, o, i, account))
                ++added;
        }
    }
    account.lines.Close();
    run.drawAll();
    return added;
}

double GsiLength(const QString &word)
{
    return GsiLength(SplitGsiWord(word, false));
}

int ImportGsi(TPointBook &book, const QString &file, TImportLeftOut *leftOut)
{
    prepareImport(book);
    TmParser parser = loadLines(book, file, u' ');
    QString name;
    int added = 0;
    TImportLeftOut own;
    TImportLeftOut &account = accountOf(leftOut, own, parser.size());
    TImportRun run(book, true);
    for (qsizetype i = 0; i < parser.size(); ++i) {
        run.step(i, parser.size());
        parser.SplitLine(i);
        TOffered o;
        int found = 0;
        bool unreadable = false;
        for (QString word : parser.Fields()) {
            word = TrimControls(word);
            if (word.startsWith(u'*'))
                word.remove(0, 1);
            const QString index = word.left(2);
            // A coordinate is read as the recorder window reads it: a sign and the word's full
            // digits, else the line gives no point (a file cut inside a word, letters).
            const bool coordinate = index == QLatin1String("81") || index == QLatin1String("82") || index == QLatin1String("83");
            const TGsiWord gsi = SplitGsiWord(word, false);
            if (coordinate && !GsiValueReads(gsi.value))
                unreadable = true;
            if (index == QLatin1String("11")) {
                QString value = word.mid(6);
                if (!value.isEmpty())
                    value[0] = u'0';
                int k = 0;
                while (k < value.size() && value[k] == u'0')
                    value[k++] = u' ';
                name = value.trimmed();
            } else if (index == QLatin1String("81")) {
                o.E = GsiLength(gsi);
                found |= 1;
            } else if (index == QLatin1String("82")) {
                o.N = GsiLength(gsi);
                found |= 2;
            } else if (index == QLatin1String("83")) {
                o.Q = GsiLength(gsi);
                found |= 4;
            }
        }
        if (unreadable) {
            account.lines.LeftOut(i, QString::fromUtf8(UnreadableLineText));
            continue;
        }
        // A line without the three coordinates (a station or a plain reading) gives no point.
        if (found != 7) {
            if (TrimControls(parser[i]).trimmed().isEmpty())
                account.lines.Unused(i, QStringLiteral("riga vuota"));
            else if (found == 0)
                account.lines.Unused(i, QStringLiteral("riga senza coordinate"));
            else
                account.lines.LeftOut(i, QString::fromUtf8(IncompleteCoordinatesText));
            continue;
        }
        o.name = name;
        o.checkName = name;
        o.giveName = true;
        o.giveDescription = true;
        if (i == 0) {
            o.giveCode = true;
            o.code = 1;
        }
        if (offerLine(book, o, i, account))
            ++added;
    }
    account.lines.Close();
    run.drawAll();
    return added;
}

int ImportFixedWires(TPointBook &book, const QString &file, TImportLeftOut *leftOut)
{
    prepareImport(book);
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(file, bytes, &failure))
        throw EInOutError(platform::describeFileFailure(failure));
    // The file's records of ten bytes are its lines; bytes left over make a record of their own,
    // incomplete.
    const qsizetype records = bytes.size() / 10;
    TImportLeftOut own;
    TImportLeftOut &account = accountOf(leftOut, own, records + (bytes.size() % 10 != 0 ? 1 : 0));
    if (bytes.size() % 10 != 0)
        account.lines.LeftOut(records, QString::fromUtf8(UnreadableLineText));
    int added = 0;
    for (qsizetype i = 0; i < records; ++i) {
        const auto *r = reinterpret_cast<const uchar *>(bytes.constData() + i * 10);
        const float e = qFromLittleEndian<float>(r);
        const float n = qFromLittleEndian<float>(r + 4);
        const qint16 flag = qFromLittleEndian<qint16>(r + 8);
        // A record not flagged 1 is a wire the instrument's list does not hold (deleted).
        if (flag != 1) {
            account.lines.Unused(i, QStringLiteral("filo non attivo"));
            continue;
        }
        if (!std::isfinite(e) || !std::isfinite(n)) {
            account.lines.LeftOut(i, QString::fromUtf8(UnreadableLineText));
            continue;
        }
        const QString number = QString::number(i + 1);
        TOffered o;
        o.checkName = QStringLiteral("Filo") + number;
        o.giveName = true;
        o.name = QStringLiteral("FF") + number;
        o.E = e;
        o.N = n;
        o.giveDescription = true;
        o.description = tr("Filo fisso");
        o.giveCode = true;
        o.code = 6;
        if (offerLine(book, o, i, account))
            ++added;
    }
    account.lines.Close();
    return added;
}

// --- DXF ----------------------------------------------------------------------------------

TDxfFilter::TDxfFilter() = default;
TDxfFilter::~TDxfFilter() = default;

void TDxfFilter::LoadDxf(const QString &file, const std::function<void(const QString &)> &warn)
{
    m_vertices.assign(1000, TRpoint{});
    ResetCursors();
    QString font;
    m_list = std::make_unique<drawing::TDXFList>(file, 1.0, nullptr, font, warn ? warn : [](const QString &) {});
    m_active.assign(static_cast<std::size_t>(m_list->LayerNames.size()), true);
}

QString TDxfFilter::LeftOutKinds() const
{
    return m_list ? m_list->LeftOut : QString();
}

void TDxfFilter::ResetCursors()
{
    m_polylineCursor = -1;
    m_blockCursor = -1;
}

int TDxfFilter::EntityCount() const
{
    return m_list ? m_list->Count() : 0;
}

const QStringList &TDxfFilter::LayerNames() const
{
    return m_list ? m_list->LayerNames : m_emptyNames;
}

bool TDxfFilter::LayerActive(int layer) const
{
    return layer >= 0 && layer < static_cast<int>(m_active.size()) && m_active[static_cast<std::size_t>(layer)];
}

void TDxfFilter::SetLayerActive(int layer, bool active)
{
    if (layer >= 0 && layer < static_cast<int>(m_active.size()))
        m_active[static_cast<std::size_t>(layer)] = active;
}

void TDxfFilter::SetAllLayers(bool active)
{
    std::fill(m_active.begin(), m_active.end(), active);
}

int TDxfFilter::GetEntity(int index, TEntityRecord &record) const
{
    record = TEntityRecord{};
    const TEntityRecord *r = m_list ? m_list->RecordAt(index) : nullptr;
    if (!r)
        return 0;
    record = *r;
    return LayerActive(r->layer()) ? r->absType() : 0;
}

int TDxfFilter::PolylineEnd() const
{
    const int last = EntityCount() - 1;
    for (int i = std::max(m_polylineCursor, 0) + 1; i <= last; ++i)
        if (const TEntityRecord *r = m_list->RecordAt(i); r && r->absType() == drawing::etGroupEnd)
            return i;
    return last;
}

int TDxfFilter::NextDiscretizedPolyline()
{
    const int last = EntityCount() - 1;
    int head = -1;
    for (int i = m_polylineCursor + 1; i <= last; ++i) {
        const TEntityRecord *r = m_list->RecordAt(i);
        if (r && r->absType() == drawing::etGroupHead && r->groupName() == QLatin1String("POLILINEA")
            && LayerActive(r->layer())) {
            head = i;
            break;
        }
    }
    if (head < 0) {
        m_polylineCursor = last;
        return -1;
    }
    m_polylineCursor = head;
    int count = 0;
    double running = 0.0;
    double atVertex = 0.0;
    bool haveLast = false;
    TRpoint lastEnd{};
    for (int i = head + 1; i <= last; ++i) {
        const TEntityRecord *r = m_list->RecordAt(i);
        if (!r)
            continue;
        if (r->absType() == drawing::etGroupEnd)
            break;
        if (r->absType() != drawing::etLine)
            continue;
        const TRpoint a = r->p1();
        const TRpoint b = r->p2();
        if (count == 0)
            m_vertices[static_cast<std::size_t>(++count)] = a;
        running += std::hypot(b.x - a.x, b.y - a.y);
        if (running - atVertex >= Step && count < 998) {
            m_vertices[static_cast<std::size_t>(++count)] = b;
            atVertex = running;
        }
        lastEnd = b;
        haveLast = true;
    }
    if (haveLast && count > 0) {
        const TRpoint &v = m_vertices[static_cast<std::size_t>(count)];
        if (std::hypot(lastEnd.x - v.x, lastEnd.y - v.y) > 1.0)
            m_vertices[static_cast<std::size_t>(++count)] = lastEnd;
    }
    return count;
}

TRpoint TDxfFilter::PolylineVertex(int i) const
{
    if (i <= 0 || i >= static_cast<int>(m_vertices.size()))
        return TRpoint{};
    return m_vertices[static_cast<std::size_t>(i)];
}

bool TDxfFilter::NextBlockInsertion(TRpoint &point)
{
    const QString wanted = TrimControls(BlockName).toUpper();
    const int last = EntityCount() - 1;
    for (int i = m_blockCursor + 1; i <= last; ++i) {
        const TEntityRecord *r = m_list->RecordAt(i);
        if (!r || r->absType() != drawing::etGroupHead || !LayerActive(r->layer()) || r->groupName().toUpper() != wanted)
            continue;
        const TEntityRecord *next = i < last ? m_list->RecordAt(i + 1) : nullptr;
        if (!next || next->absType() != drawing::etPlacement)
            continue;
        m_blockCursor = i;
        point = next->p1();
        return true;
    }
    m_blockCursor = last;
    return false;
}

namespace {

// The kind of a drawing entity, as the DXF import names the entities it does not use.
QString entityKindName(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("entita' su un layer non attivo");
    case drawing::etLine: return QStringLiteral("linea non richiesta");
    case drawing::etText: return QStringLiteral("testo non richiesto");
    case drawing::etShape: return QStringLiteral("faccia o arco non richiesti");
    case drawing::etNode: return QStringLiteral("punto non richiesto");
    case drawing::etPlacement: return QStringLiteral("inserimento di blocco non richiesto");
    case drawing::etGroupHead:
    case drawing::etGroupEnd: return QStringLiteral("gruppo non richiesto");
    default: return QStringLiteral("entita' non richiesta");
    }
}

// Why the book refused a point offered (offerPoint's refusal), as the text imports name it.
QString refusalText(int refusal, const QString &clash)
{
    switch (refusal) {
    case 1: return QString::fromUtf8(PlaceTakenText) + (clash.isEmpty() ? QString() : QStringLiteral(": ") + clash);
    case 2: return QString::fromUtf8(NameTakenText);
    default: return QString::fromUtf8(UnreadableLineText);
    }
}

} // namespace

int ImportDxf(TPointBook &book, TDxfFilter &filter, const TDxfImportChoice &choice, foundation::TLineAccount *account)
{
    prepareImport(book);
    filter.ResetCursors();
    TImportRun run(book);
    int added = 0;
    const int count = filter.EntityCount();
    // What became of each entity: the entities are the account's lines.
    foundation::TLineAccount own;
    foundation::TLineAccount &entities = account ? *account : own;
    entities.Reset(count);
    TEntityRecord record;
    for (int i = 0; i < count && choice.pointItem > 0; ++i) {
        const int kind = filter.GetEntity(i, record);
        TOffered o;
        const TRpoint p = record.p1();
        o.E = p.x;
        o.N = p.y;
        o.Q = p.z;
        TAcceptance acceptance = TAcceptance::CoordinatesOnly;
        if (choice.pointItem == 1 && kind == drawing::etNode) {
        } else if (choice.pointItem == 2 && kind == drawing::etText) {
            o.giveDescription = true;
            o.description = TrimControls(record.text()).left(80);
        } else if (choice.pointItem == 3 && kind == drawing::etText) {
            o.checkName = TrimControls(record.text()).left(80);
            o.name = o.checkName;
            o.giveName = true;
            acceptance = TAcceptance::Strict;
        } else if (choice.pointItem == 4 && kind == drawing::etText) {
            QString text = record.text();
            text.replace(u',', u'.');
            double q = 0;
            if (!TryTextToFloat(TrimControls(text), q)) {
                entities.LeftOut(i, QStringLiteral("quota non leggibile"));
                continue;
            }
            o.Q = q;
        } else {
            continue;
        }
        QString clash;
        int refusal = 0;
        const int unnamed = book.UnnamedLeftOut;
        if (!offerPoint(book, o, acceptance, &clash, &refusal).isEmpty()) {
            ++added;
            entities.Read(i);
        } else if (book.UnnamedLeftOut != unnamed)
            entities.LeftOut(i, QString::fromUtf8(NoFreeNameText));
        else
            entities.LeftOut(i, refusalText(refusal, clash));
    }

    terrain::TConstrainedEdges edges;
    // The vertices of the entity being read that the book refused, with why: a vertex on the
    // place of an earlier point is no point of its own (an edge still reaches that point), and
    // the entity is named among those left out for it.
    QStringList refused;
    int vertexNumber = 0;
    // A vertex is named after the point it clashes with, or the row it made.
    auto vertex = [&](const TRpoint &p) {
        ++vertexNumber;
        TOffered o;
        o.E = p.x;
        o.N = p.y;
        o.Q = p.z;
        QString clash;
        int refusal = 0;
        const int unnamed = book.UnnamedLeftOut;
        const QString made = offerPoint(book, o, TAcceptance::CoordinatesOnly, &clash, &refusal);
        if (!made.isEmpty()) {
            ++added;
            return made;
        }
        // A vertex shared with the point already there (the same elevation too, as the book
        // writes it) is that point: nothing of it is lost.
        if (refusal == 1 && book.UnnamedLeftOut == unnamed) {
            double E = 0, N = 0, Q = 0;
            const int row = book.RowOfPointName(clash);
            if (row >= 1) {
                book.GetPointENQ(row, E, N, Q);
                if (threeDecimals(Q) == threeDecimals(p.z))
                    return clash;
            }
        }
        refused << QStringLiteral("vertice ") + QString::number(vertexNumber) + QStringLiteral(": ")
                       + (book.UnnamedLeftOut != unnamed ? QString::fromUtf8(NoFreeNameText) : refusalText(refusal, clash));
        return clash;
    };
    // Entity i read: whole, or left out in the vertices the book refused.
    auto entityDone = [&](int i) {
        if (refused.isEmpty())
            entities.Read(i);
        else
            entities.LeftOut(i, refused.join(QStringLiteral("; ")));
        refused.clear();
        vertexNumber = 0;
    };
    auto edge = [&](const QString &a, const QString &b) {
        if (choice.constraints && !a.isEmpty() && !b.isEmpty())
            edges.AddEdge(a, b);
    };
    switch (choice.lineItem) {
    case 1:
        for (int i = 0; i < count; ++i)
            if (filter.GetEntity(i, record) == drawing::etLine) {
                const QString a = vertex(record.p1());
                const QString b = vertex(record.p2());
                edge(a, b);
                entityDone(i);
            }
        break;
    case 2:
        for (int n = filter.NextDiscretizedPolyline(); n >= 0; n = filter.NextDiscretizedPolyline()) {
            QString previous;
            for (int v = 1; v <= n; ++v) {
                const QString name = vertex(filter.PolylineVertex(v));
                if (v > 1)
                    edge(previous, name);
                previous = name;
            }
            // The polyline's group head carries its verdict; its pieces were read with it.
            const int head = filter.PolylineHead();
            entityDone(head);
            for (int i = head + 1; i < count && filter.GetEntity(i, record) != drawing::etGroupEnd; ++i)
                entities.Read(i);
            entities.Read(filter.PolylineEnd());
            if (book.Host.processMessages)
                book.Host.processMessages();
        }
        break;
    case 3:
        for (int i = 0; i < count; ++i)
            if (filter.GetEntity(i, record) == drawing::etShape
                && !(record.flags() & (drawing::kShapeArc | drawing::kShapeCircle))) {
                const QString a = vertex(record.p1());
                const QString b = vertex(record.p2());
                const QString c = vertex(record.p3());
                edge(a, b);
                edge(b, c);
                edge(c, a);
                entityDone(i);
            }
        break;
    case 4: {
        TRpoint p;
        for (int k = 1; filter.NextBlockInsertion(p); ++k) {
            vertex(p);
            entityDone(filter.BlockHead());
            entities.Read(filter.BlockHead() + 1);
            if (k % 1000 == 0 && book.Host.processMessages)
                book.Host.processMessages();
        }
        break;
    }
    default: break;
    }
    if (choice.constraints && choice.lineItem > 0) {
        QFileInfo info(book.FileName());
        const QString base = info.suffix().isEmpty() ? book.FileName()
                                                     : book.FileName().left(book.FileName().size() - info.suffix().size() - 1);
        edges.SaveEdges(base + QStringLiteral(".VIN"));
    }
    // Every other entity is of a kind the import was not asked for, or on a layer left out.
    for (int i = 0; i < count; ++i)
        if (entities.VerdictOf(i) == foundation::TLineAccount::TVerdict::None)
            entities.Unused(i, entityKindName(filter.GetEntity(i, record)));
    entities.Close();
    run.drawAll();
    return added;
}

} // namespace survey
