// The DXF reader: text DXF files turned into entity records, blocks expanded at their inserts.
//
// The file is walked in one pass as group-code / value line pairs (a large file read a piece at
// a time, its pairs made ahead on threads beside the reading; a smaller one mapped); numbers
// are converted in place, and texts are decoded only where a record keeps them. Keywords act
// only as the value of a group 0 (or of the group 2 that names a section), so a layer or a text
// that happens to read LINE never starts an entity.
#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdis_p.h"

#include "drawing/core/CurveObj.h"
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

void TDxfReader::finish()
{
    closeOpenPolyline();
    if (m_args.layers) {
        for (int32_t i = 0; i < m_layerCount && i < 1000; ++i)
            (*m_args.layers)[i].setName(m_names[i].left(40));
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
            if (afterSection && code == 2) {
                const int kw = DxfKeywordCode(v);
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
        if (v == "SECTION") {
            afterSection = true;
            continue;
        }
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
        case dkVertex:
            if (m_state == 2 && m_polylineFlags >= 0)
                end = readVertex();
            break;
        case dkSeqEnd:
            if (m_state == 2 && m_polylineFlags >= 0)
                end = readSeqEnd();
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
        default:
            break;
        }
        // An entity the end of the file cut off is not whole, and so not counted.
        if (counts && end != TFieldsEnd::EndOfData)
            ++m_count;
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

namespace drawing::dxfread {

namespace {

// A circle or arc stays one under equal x and y factors (a mirror included); unequal ones make
// it an ellipse.
bool stretches(double sx, double sy)
{
    const double ax = std::fabs(sx), ay = std::fabs(sy);
    return std::fabs(ax - ay) > 1e-12 * std::max(ax, ay);
}

} // namespace

// The points of a circle or arc record at the drawing library's arc step, from its start
// counter-clockwise.
std::vector<TRpoint> roundSamples(const TEntityRecord &r)
{
    static const TListaVerticiPolilinea sampler;
    std::vector<TRpoint> buffer(128);
    int count = 0;
    sampler.ArcSamplePoints(r, buffer, true, count);
    return {buffer.begin() + 1, buffer.begin() + 1 + count};
}

// Applies the placements chain[upto - 1] (the innermost) down to chain[0] (the insert among the
// entities) and appends the result. A circle or arc met by a placement whose x and y factors
// differ becomes the ellipse it really makes, as segments at the arc step on its layer, and
// the segments go on through the placements left.
void TDxfReader::appendPlaced(TEntityRecord r, const std::vector<TPlacement> &chain, std::size_t upto)
{
    for (std::size_t k = upto; k-- > 0;) {
        const TPlacement &p = chain[k];
        if (p.stretching && isRound(r)) {
            const std::vector<TRpoint> points = roundSamples(r);
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                TEntityRecord segment;
                segment.setType(etLine);
                segment.setLayer(r.layer());
                segment.setP1(points[i]);
                segment.setP2(points[i + 1]);
                appendPlaced(segment, chain, k + 1);
            }
            return;
        }
        PlaceEntityRecord(p.base, p.insertion, p.rotation, p.sx, p.sy, p.sz, r);
    }
    append(r);
}

// Walks the block and, depth first, the blocks it refers to, without recursion: nesting may
// be as deep as the file is long.
void TDxfReader::expandBlock(const TBlockPlan &plan, const TPlacement &at)
{
    struct TFrame {
        const TBlockPlan *plan;
        int32_t records;
        std::size_t refs;
        int32_t nextRecord = 1; // past the block's own head
        std::size_t nextRef = 0;
    };
    std::vector<TPlacement> chain{at};
    std::vector<TFrame> stack{TFrame{&plan, plan.list->LastIndex() + 1, plan.refs.size()}};
    while (!stack.empty()) {
        TFrame &f = stack.back();
        if (f.nextRef < f.refs && f.plan->refs[f.nextRef].position <= f.nextRecord) {
            const TBlockRef &ref = f.plan->refs[f.nextRef++];
            chain.push_back(ref.at);
            stack.push_back(TFrame{ref.block, ref.records, ref.refs});
            continue;
        }
        if (f.nextRecord < f.records) {
            const TEntityRecord *src = f.plan->list->RecordAt(f.nextRecord++);
            // Nested group heads and ends stay behind: only the placement and the entities.
            if (src && src->absType() < 126)
                appendPlaced(*src, chain, chain.size());
            continue;
        }
        stack.pop_back();
        chain.pop_back();
    }
}

TFieldsEnd TDxfReader::readInsert()
{
    int32_t layer = 0;
    QString name;
    TRpoint ins{};
    double sx = 1, sy = 1, sz = 1, rotation = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 2: name = decode(v); break;
        case 8: layer = layerOf(v); break;
        case 10: ins.x = length(v); break;
        case 20: ins.y = length(v); break;
        case 30:
        case 38: ins.z = length(v); break;
        // Factors are ratios: the block's contents were already read at the reading scale.
        case 41: sx = real(v); break;
        case 42: sy = real(v); break;
        case 43: sz = real(v); break;
        case 50: rotation = real(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (name.isEmpty() || name.startsWith(u'*'))
        return end;
    TcadList *block = m_blocks.FindBlock(name);
    const auto planIt = block ? m_plans.find(block) : m_plans.end();
    if (planIt == m_plans.end())
        return end;
    const TBlockPlan &plan = *planIt->second;
    // The records the block holds with its references expanded, as the rule on tiny blocks counts them.
    if (addCount(block->Count(), plan.refRecords) < 3)
        return end;
    const TEntityRecord *placement = block->RecordAt(1);
    if (!placement || placement->absType() != etPlacement)
        return end;

    TPlacement at;
    at.base = placement->p1();
    at.insertion = ins;
    at.sx = sx;
    at.sy = sy;
    at.sz = sz;
    at.stretching = stretches(sx, sy);
    const double r = std::sqrt(ins.x * ins.x + ins.y * ins.y + ins.z * ins.z);
    AxisRotationMatrix(ins, TRpoint{ins.x, ins.y, ins.z + r + 100}, at.rotation, rotation * kPi / 180);
    const int64_t makes = at.stretching ? plan.stretched : plan.plain;

    if (m_inBlocks) {
        // Inside a block definition the insert joins the enclosing block, expanded where that
        // block is inserted. When it is the block itself, only what it held before counts.
        TBlockRef ref;
        ref.block = &plan;
        ref.records = block->LastIndex() + 1;
        ref.refs = plan.refs.size();
        ref.position = m_target->LastIndex() + 1;
        ref.at = at;
        const int64_t stretched = plan.stretched;
        m_plan->refs.push_back(ref);
        m_plan->plain = addCount(m_plan->plain, makes);
        m_plan->stretched = addCount(m_plan->stretched, stretched);
        m_plan->refRecords = addCount(m_plan->refRecords, makes);
        return end;
    }
    // Counted before anything is made: nested blocks multiply beyond any memory long before
    // the records would reach the limit one by one.
    if (addCount(m_records, addCount(makes, 2)) > g_recordLimit.load())
        tooMany();
    appendGroupHead(name, layer, 0);
    expandBlock(plan, at);
    appendGroupEnd(layer);
    return end;
}

TFieldsEnd TDxfReader::readBlock(bool &opened)
{
    opened = false;
    int32_t layer = 0;
    QString name;
    TRpoint base{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 2: name = decode(v).trimmed(); break;
        case 8: layer = layerOf(v); break;
        case 10: base.x = length(v); break;
        case 20: base.y = length(v); break;
        case 30:
        case 38: base.z = length(v); break;
        default: break;
        }
    });
    if (end == TFieldsEnd::BadCode || name.isEmpty() || name.startsWith(u'*'))
        return end;
    TcadList *list = m_blocks.AddBlock(name);
    auto plan = std::make_unique<TBlockPlan>();
    plan->list = list;
    setTarget(list, plan.get());
    m_plans.emplace(list, std::move(plan));
    appendGroupHead(name, layer, 0);
    TEntityRecord placement;
    placement.setType(etPlacement);
    placement.setLayer(layer);
    placement.setP1(base);
    placement.setP2({base.x + 1, base.y, base.z});
    placement.setP3({base.x, base.y + 1, base.z});
    placement.setP4({base.x, base.y, base.z + 1});
    append(placement);
    opened = true;
    return end;
}

} // namespace drawing::dxfread

namespace drawing {

TcadList *TBLOCKList::AddBlock(const QString &name)
{
    m_lists.push_back(std::make_unique<TcadList>(TcadList::WithoutHandles{}));
    TcadList *list = m_lists.back().get();
    m_byName.try_emplace(name.toUpper(), list);
    return list;
}

TcadList *TBLOCKList::FindBlock(const QString &name) const
{
    const auto it = m_byName.find(name.toUpper());
    return it == m_byName.end() ? nullptr : it->second;
}

} // namespace drawing

namespace drawing {

using dxfread::kMaxLine;
using dxfread::trimBlanks;

bool DxfCleanNumber(std::string_view text, double &value)
{
    char buf[kMaxLine + 2];
    std::size_t n = 0;
    for (char c : text) {
        if (n >= kMaxLine)
            break;
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            buf[n++] = c;
    }
    const char *b = buf;
    const char *e = buf + n;
    if (b < e && *b == '+')
        ++b;
    if (b == e || *b == '+')
        return false;
    double x = 0;
    const auto r = std::from_chars(b, e, x, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(x))
        return false;
    value = x;
    return true;
}

int32_t DxfGroupCodeOf(std::string_view line)
{
    const std::string_view t = trimBlanks(line);
    if (!t.empty() && t.size() <= 9) {
        int32_t code = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), code);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size())
            return code;
    }
    double x = 0;
    if (!DxfCleanNumber(line, x))
        return -1;
    x = std::nearbyint(x);
    if (!(x >= -2147483647.0 && x <= 2147483647.0))
        return -1;
    return static_cast<int32_t>(x);
}

bool ParseDxfExtentsLine(const QString &line, double &x0, double &y0, double &width, double &height)
{
    if (line.size() < 32)
        return false;
    const int w = (line.size() == 32 || line.size() == 33) ? 8 : 20;
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const QByteArray field = line.mid(i * w, w).trimmed().toLatin1();
        const char *b = field.constData();
        const char *e = b + field.size();
        if (b < e && *b == '+')
            ++b;
        const auto r = std::from_chars(b, e, v[i], std::chars_format::general);
        if (field.isEmpty() || r.ec != std::errc() || r.ptr != e)
            return false;
    }
    x0 = v[0];
    y0 = v[3];
    width = v[1] - v[0];
    height = v[2] - v[3];
    return true;
}

bool ReadDxfExtents(const QString &fileName, double &x0, double &y0, double &width, double &height)
{
    x0 = y0 = width = height = 0;
    const QString name = platform::findFileCaseless(platform::changeFileExt(fileName, QStringLiteral(".DXF")));
    if (name.isEmpty())
        return false;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const QStringList lines = platform::splitLines(platform::decode1252(bytes));
    if (lines.size() <= 1)
        return false;
    return ParseDxfExtentsLine(lines.last(), x0, y0, width, height);
}

} // namespace drawing

namespace drawing {

TDXFList::TDXFList(const QString &fileName, double scale, const TLayerTable *table, QString &fontName,
                   const TWarning &warn)
    : LayerTable(std::make_unique<TLayerTable>())
{
    if (table) {
        *LayerTable = *table;
    } else {
        for (int i = 0; i < 1000; ++i) {
            TLayerRecord &l = (*LayerTable)[i];
            l = TLayerRecord{};
            l.setName(QString::number(i));
            l.setPenColour(0);
            l.setPenStyle(0);
            l.setPenWidth(1);
            l.setBrushColour(0);
            l.setBrushStyle(0);
            l.setVisible(1);
        }
    }
    double cell = 0;
    TDxfReadArgs args;
    args.target = this;
    args.layers = LayerTable.get();
    args.ownLayers = table == nullptr;
    args.names = &LayerNames;
    args.colours = &LayerColours;
    args.scale = scale;
    args.textHeight = &cell;
    args.extents = &Extents;
    args.fontName = &fontName;
    QString incomplete;
    args.incomplete = &incomplete;
    try {
        ReadDxf(fileName, args);
        if (!incomplete.isEmpty()) {
            if (warn)
                warn(incomplete);
            else
                qWarning("%s", qPrintable(incomplete));
        }
    } catch (...) {
        const QString message = QStringLiteral("ERROR READER DXF FILE ");
        if (warn)
            warn(message);
        else
            qWarning("%s", qPrintable(message + fileName));
    }
    if (!table) {
        const int n = std::min<int>(1000, static_cast<int>(std::min<qsizetype>(LayerNames.size(), LayerColours.size())));
        for (int i = 0; i < n; ++i) {
            const int32_t rgb = AciToColor(LayerColours[static_cast<std::size_t>(i)]);
            (*LayerTable)[i].setPenColour(rgb);
            (*LayerTable)[i].setBrushColour(rgb);
        }
    }
}

TDXFList::~TDXFList() = default;

int32_t TDXFList::AciToColor(int32_t colour)
{
    auto rgb = [](int r, int g, int b) { return static_cast<int32_t>(r | (g << 8) | (b << 16)); };
    switch (colour) {
    case 1: return rgb(255, 0, 0);
    case 2: return rgb(255, 255, 0);
    case 3: return rgb(0, 255, 0);
    case 4: return rgb(0, 255, 255);
    case 5: return rgb(0, 0, 255);
    case 6: return rgb(255, 0, 255);
    case 8: return rgb(128, 128, 128);
    case 9: return rgb(192, 192, 192);
    default: return 0;
    }
}

} // namespace drawing
