// The DXF reader: text DXF files turned into entity records, blocks expanded at their inserts.
//
// The file is walked in one pass as group-code / value line pairs (a large file read a piece at
// a time, its pairs made ahead on threads beside the reading; a smaller one mapped); numbers
// are converted in place, and texts are decoded only where a record keeps them. Keywords act
// only as the value of a group 0 (or of the group 2 that names a section), so a layer or a text
// that happens to read LINE never starts an entity.
#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdis_p.h"
#include "drawing/core/FileProgress.h"

#include "platform/core/folders.h"

#include <QFile>
#include <optional>

namespace drawing::dxfread {

std::atomic<int64_t> g_recordLimit{20'000'000};
std::atomic<std::size_t> g_readInPiecesFrom{kClearAheadFrom};
std::atomic<std::size_t> g_readPieceBytes{0};
std::atomic<int> g_readThreads{0};
std::atomic<std::size_t> g_failReadFrom{SIZE_MAX};

void TDxfReader::readExtents()
{
    if (m_args.extents)
        *m_args.extents = {0, 0, 0, 0};
    std::string_view line;
    if (m_feed) {
        // The line after EOF was made the code line of a pair.
        if (!fedPairReady())
            return;
        const char *cur = m_fedAt->codeLine;
        const bool crOnly = m_feed->crOnly();
        line = cutLine(cur, lineEnd(cur, m_stretch->end, crOnly ? '\r' : '\n'), m_stretch->end, crOnly);
        ++m_lines;
    } else if (!nextLine(line)) {
        return;
    }
    double x0 = 0, y0 = 0, w = 0, h = 0;
    if (ParseDxfExtentsLine(decode(line.substr(0, 80)), x0, y0, w, h) && m_args.extents)
        *m_args.extents = {x0, y0, w, h};
}

namespace {

// The converter's name of a drawing code page as $DWGCODEPAGE gives it ("ANSI_1251",
// "DOS850", "ISO8859-2"); empty for one it does not know.
QByteArray codePageName(QString page)
{
    page = page.trimmed().toUpper();
    bool number = false;
    if (page.startsWith(QLatin1String("ANSI_"))) {
        const int n = page.mid(5).toInt(&number);
        if (!number)
            return {};
        switch (n) {
        case 932: return "Shift_JIS";
        case 936: return "GBK";
        case 950: return "Big5";
        default: return "windows-" + QByteArray::number(n);
        }
    }
    if (page.startsWith(QLatin1String("DOS"))) {
        const int n = page.mid(3).toInt(&number);
        return number ? "IBM" + QByteArray::number(n) : QByteArray();
    }
    if (page.startsWith(QLatin1String("ISO8859-"))) {
        const int n = page.mid(8).toInt(&number);
        return number ? "ISO-8859-" + QByteArray::number(n) : QByteArray();
    }
    if (page == QLatin1String("MACINTOSH") || page == QLatin1String("MAC-ROMAN"))
        return "macintosh";
    return {};
}

} // namespace

void TDxfReader::readHeaderValue(int32_t code, std::string_view v)
{
    if (code == 9) {
        m_headerVariable.assign(trimBlanks(v));
        return;
    }
    if (m_headerVariable == "$ACADVER" && code == 1) {
        // "AC1021" (2007) and every later version write their texts in UTF-8.
        const std::string_view version = trimBlanks(v);
        int number = 0;
        if (version.size() > 2 && (version.substr(0, 2) == "AC" || version.substr(0, 2) == "ac")) {
            const auto parsed = std::from_chars(version.data() + 2, version.data() + version.size(), number);
            if (parsed.ec != std::errc())
                number = 0;
        }
        m_utf8 = number >= 1021;
    } else if (m_headerVariable == "$DWGCODEPAGE" && code == 3) {
        const QByteArray name = codePageName(QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size())));
        m_codePage.reset();
        // Windows-1252 is the reader's own decoding.
        if (name.isEmpty() || name == "windows-1252")
            return;
        auto decoder = std::make_unique<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
        if (decoder->isValid())
            m_codePage = std::move(decoder);
    }
}

void TDxfReader::finish()
{
    closeOpenPolyline();
    if (m_args.layers) {
        for (int32_t i = 0; i < m_layerCount && i < 1000; ++i) {
            (*m_args.layers)[i].setName(m_names[i].left(40));
            // The file's own layers take its colours too: a layer without one keeps the colour
            // its slot had.
            if (m_args.ownLayers)
                DxfTakeLayerColour((*m_args.layers)[i], m_colours[static_cast<std::size_t>(i)]);
        }
    }
    if (m_args.names)
        *m_args.names = m_names;
    if (m_args.colours)
        *m_args.colours = m_colours;
    if (m_args.movedToLayerZero)
        *m_args.movedToLayerZero = m_movedToZero;
    if (m_args.incomplete) {
        QString note;
        if (m_badCodeLine > 0)
            note = TranslateText(QStringLiteral("Il file DXF è interrotto alla riga %1, che non è un codice di gruppo: lette %2 entità, il resto è ignorato"))
                       .arg(m_badCodeLine)
                       .arg(m_count);
        else if (!m_sawEof)
            note = TranslateText(QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette %1 righe e %2 entità"))
                       .arg(m_lines)
                       .arg(m_count);
        if (!note.isEmpty() && !m_fileName.isEmpty())
            note += QStringLiteral(" : ") + m_fileName;
        *m_args.incomplete = note;
    }
    if (m_args.leftOut)
        *m_args.leftOut = leftOutMessage();
}

void TDxfReader::leaveOut(std::string_view kind)
{
    kind = trimBlanks(kind);
    // The pieces of what is read (an insert's attributes end with a SEQEND, a polyline's
    // vertices stray after a damaged head) and what draws nothing of the drawing: an attribute
    // definition is the pattern of the attributes its inserts carry, a viewport a view onto the
    // drawing from a sheet.
    if (kind.empty() || kind == "SEQEND" || kind == "VERTEX" || kind == "ATTDEF" || kind == "VIEWPORT")
        return;
    for (auto &[name, count] : m_leftOut)
        if (name == kind) {
            count = addCount(count, 1);
            return;
        }
    if (m_leftOut.size() < kMostLeftOutKinds)
        m_leftOut.emplace_back(kind, 1);
    else
        m_leftOutOthers = addCount(m_leftOutOthers, 1);
}

QString TDxfReader::leftOutMessage() const
{
    if (m_leftOut.empty())
        return {};
    QStringList kinds;
    for (const auto &[name, count] : m_leftOut)
        kinds << QStringLiteral("%1 %2").arg(dxfread::decode(name)).arg(count);
    if (m_leftOutOthers > 0)
        kinds << TranslateText(QStringLiteral("altri tipi %1")).arg(m_leftOutOthers);
    QString note = TranslateText(QStringLiteral("Entità del file DXF non lette, di tipi che il programma non disegna: %1"))
                       .arg(kinds.join(QStringLiteral(", ")));
    if (!m_fileName.isEmpty())
        note += QStringLiteral(" : ") + m_fileName;
    return note;
}

int32_t TDxfReader::run()
{
    setTarget(m_args.target, nullptr);
    // A table of slots for as many entities as the text can hold at about 40 bytes each: the
    // appends then never move it (a large file otherwise copies and first-touches the table
    // again at each doubling). Unused room is address space only.
    constexpr int64_t kBytesPerEntity = 40, kMostReserved = 8'000'000;
    m_args.target->ReserveSlots(static_cast<int32_t>(
        std::min({static_cast<int64_t>(m_size) / kBytesPerEntity, kMostReserved, g_recordLimit.load()})));
    if (m_args.extents)
        *m_args.extents = {0, 0, 0, 0};
    if (m_args.incomplete)
        m_args.incomplete->clear();
    if (!m_args.ownLayers && m_args.layers) {
        m_layerCount = 1000;
        for (int i = 0; i < 1000; ++i) {
            m_names << (*m_args.layers)[i].name();
            m_colours.push_back(0);
        }
    }
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString key = m_names[i].toUpper();
        if (!m_nameIndex.contains(key))
            m_nameIndex.insert(key, static_cast<int32_t>(i));
    }

    // The records' fresh memory of a large text is cleared beside the reading; a small one
    // (a block library, a sheet's frame) fills less than the blocks made ahead would clear.
    std::optional<TcadList::TAppendRun> appending;
    if (m_size >= kClearAheadFrom)
        appending.emplace(*m_args.target);
    try {
        loop();
    } catch (const EDrawingFile &) {
        // What was read stays, its groups closed.
        m_closing = true;
        finish();
        throw;
    }
    finish();
    return m_count;
}

void TDxfReader::loop()
{
    bool afterSection = false;
    TFieldsEnd end = TFieldsEnd::Keyword;
    for (;;) {
        int32_t code = 0;
        std::string_view v;
        if (m_pending) {
            m_pending = false;
            v = m_pendingValue;
        } else if (!readPair(code, v)) {
            break;
        }
        if (code < 0) {
            m_badCodeLine = m_codeLine;
            break;
        }
        if (code != 0) {
            if (m_state == 0)
                readHeaderValue(code, v);
            if (afterSection && code == 2) {
                const int kw = DxfKeywordCode(v);
                m_drawingSection = kw == dkBlocks || kw == dkEntities;
                if (kw == dkBlocks) {
                    closeOpenPolyline();
                    m_inBlocks = true;
                    m_state = 3;
                } else if (kw == dkEntities) {
                    closeOpenPolyline();
                    m_inBlocks = false;
                    m_inBlockDefinition = false;
                    setTarget(m_args.target, nullptr);
                    m_state = 2;
                }
            }
            afterSection = false;
            continue;
        }
        afterSection = false;
        // The header's variables end with it: later values are no header values.
        m_headerVariable.clear();
        if (v == "SECTION") {
            afterSection = true;
            continue;
        }
        if (v == "ENDSEC")
            m_drawingSection = false;
        const int kw = DxfKeywordCode(v);
        if (m_state == 2 && kw != dkVertex && kw != dkSeqEnd && kw != dkNone)
            closeOpenPolyline();
        bool counts = false;
        switch (kw) {
        case dkLine:
        case dkPoint:
        case dkCircle:
        case dkArc:
        case dk3DFace:
        case dkSolid:
        case dkText:
        case dkMText:
        case dkLwPolyline:
        case dkSpline:
            if (m_state != 2)
                break;
            switch (kw) {
            case dkLine: end = readLine(); break;
            case dkPoint: end = readPoint(); break;
            case dkCircle: end = readCircle(false); break;
            case dkArc: end = readCircle(true); break;
            case dk3DFace: end = readFace(false); break;
            case dkSolid: end = readFace(true); break;
            case dkText: end = readText(); break;
            case dkMText: end = readMText(); break;
            case dkLwPolyline: end = readLwPolyline(false); break;
            default: end = readLwPolyline(true); break;
            }
            counts = true;
            break;
        case dkPolyline:
            if (m_state != 2)
                break;
            end = readPolyline();
            counts = true;
            break;
        case dkEllipse: {
            if (m_state != 2)
                break;
            bool drawn = false;
            end = readEllipse(drawn);
            counts = drawn;
            break;
        }
        case dkVertex:
            if (m_state == 2 && m_polylineFlags >= 0)
                end = readVertex();
            break;
        case dkSeqEnd:
            if (m_state == 2 && m_polylineFlags >= 0)
                end = readSeqEnd();
            break;
        case dkMesh:
            if (m_state != 2)
                break;
            end = readMesh();
            counts = true;
            break;
        case dkInsert:
            if (m_state != 2)
                break;
            end = readInsert();
            counts = true;
            break;
        case dkBlock:
            if (m_state == 3) {
                bool opened = false;
                end = readBlock(opened);
                if (opened) {
                    m_state = 2;
                    m_inBlockDefinition = true;
                }
            }
            break;
        case dkEndBlk:
            // Only a block definition ends here: a stray ENDBLK among the entities would leave
            // an unmatched group end and hide everything after it.
            if (m_state == 2 && m_inBlockDefinition) {
                appendGroupEnd(0);
                m_inBlockDefinition = false;
                m_state = 3;
            }
            break;
        case dkStyle:
            // Its answer is not looked at: a damaged style ends nothing.
            if (m_args.ownLayers)
                readStyle();
            break;
        case dkLayer:
            if (m_args.ownLayers)
                end = readLayer();
            else if (m_args.newLayers && m_args.layers)
                end = readLayerColours();
            break;
        case dkEof:
            m_sawEof = true;
            readExtents();
            m_cur = m_end; // what follows EOF is no part of the drawing
            if (m_source)
                m_source->finished = true;
            m_fedAt = m_fedEnd;
            m_fedDone = true;
            break;
        case dkNone:
            if (m_state == 2 && m_drawingSection)
                leaveOut(v);
            break;
        default:
            break;
        }
        // An entity the end of the file cut off is not whole, and so not counted.
        if (counts && end != TFieldsEnd::EndOfData) {
            ++m_count;
            if (m_args.progress)
                m_args.progress->Step(static_cast<int64_t>(position()));
        }
        if (end == TFieldsEnd::BadCode) {
            m_badCodeLine = m_codeLine;
            break;
        }
        end = TFieldsEnd::Keyword;
    }
}

} // namespace drawing::dxfread

namespace drawing {

using namespace dxfread;

int DxfKeywordCode(std::string_view line)
{
    switch (line.size()) {
    case 3:
        if (line == "ARC") return dkArc;
        if (line == "EOF") return dkEof;
        break;
    case 4:
        if (line == "LINE") return dkLine;
        if (line == "TEXT") return dkText;
        if (line == "MESH") return dkMesh;
        break;
    case 5:
        if (line == "POINT") return dkPoint;
        if (line == "MTEXT") return dkMText;
        if (line == "SOLID") return dkSolid;
        if (line == "BLOCK") return dkBlock;
        if (line == "STYLE") return dkStyle;
        if (line == "LAYER") return dkLayer;
        break;
    case 6:
        if (line == "3DFACE") return dk3DFace;
        if (line == "CIRCLE") return dkCircle;
        if (line == "VERTEX") return dkVertex;
        if (line == "SEQEND") return dkSeqEnd;
        if (line == "SPLINE") return dkSpline;
        if (line == "INSERT") return dkInsert;
        if (line == "ENDBLK") return dkEndBlk;
        if (line == "BLOCKS") return dkBlocks;
        break;
    case 7:
        if (line == "ELLIPSE") return dkEllipse;
        break;
    case 8:
        if (line == "POLYLINE") return dkPolyline;
        if (line == "ENTITIES") return dkEntities;
        break;
    case 10:
        if (line == "LWPOLYLINE") return dkLwPolyline;
        break;
    default:
        break;
    }
    return dkNone;
}

void SetDxfReaderRecordLimit(int64_t limit) { g_recordLimit = limit; }
int64_t DxfReaderRecordLimit() { return g_recordLimit.load(); }

void DxfSetReadPiecesForTests(std::size_t fromFileBytes, std::size_t pieceBytes)
{
    g_readInPiecesFrom = fromFileBytes == 0 ? kClearAheadFrom : fromFileBytes;
    g_readPieceBytes = pieceBytes;
}

void DxfSetReadThreadsForTests(int threads) { g_readThreads = threads; }

void DxfSetReadFailureForTests(std::size_t fromOffset) { g_failReadFrom = fromOffset; }

namespace {

int32_t readDxfImage(const char *data, std::size_t size, const TDxfReadArgs &args, const QString &fileName)
{
    if (!args.target)
        return 0;
    TDxfReader reader(data, size, args, fileName);
    return reader.run();
}

} // namespace

int32_t ReadDxfData(const char *data, std::size_t size, const TDxfReadArgs &args)
{
    return readDxfImage(data, size, args, QString());
}

int32_t ReadDxf(const QString &fileName, const TDxfReadArgs &args)
{
    const QString existing = platform::findFileCaseless(fileName);
    QFile f(existing.isEmpty() ? fileName : existing);
    if (!f.open(QIODevice::ReadOnly))
        throw EDrawingFile(TranslateText(QStringLiteral("Impossibile aprire il file ")) + fileName + u' ' + f.errorString());
    // One pass over the file: a large one read a piece at a time (its pairs made ahead on
    // threads where there are processors for them), a smaller one as the system maps it; a
    // file that cannot be mapped (a pipe, a device) is read whole.
    if (const qint64 size = f.size(); size > 0) {
        if (f.handle() >= 0 && static_cast<std::uint64_t>(size) >= g_readInPiecesFrom.load() &&
            static_cast<std::uint64_t>(size) <= SIZE_MAX) {
            if (!args.target)
                return 0;
            if (const auto feed = TPairFeed::start(f.handle(), static_cast<std::size_t>(size))) {
                TDxfReader reader(*feed, static_cast<std::size_t>(size), args, fileName);
                return reader.run();
            }
            TPieceSource source(f.handle(), static_cast<std::size_t>(size), fileName);
            TDxfReader reader(source, static_cast<std::size_t>(size), args, fileName);
            return reader.run();
        }
        if (const uchar *mapped = f.map(0, size)) {
            const int32_t n = readDxfImage(reinterpret_cast<const char *>(mapped), static_cast<std::size_t>(size), args, fileName);
            f.unmap(const_cast<uchar *>(mapped));
            return n;
        }
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EDrawingFile(TranslateText(QStringLiteral("Impossibile leggere il file ")) + fileName + u' ' + f.errorString());
    return readDxfImage(bytes.constData(), static_cast<std::size_t>(bytes.size()), args, fileName);
}

} // namespace drawing
