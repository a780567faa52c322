// The engine's DXF exports, and the drawings (DXF, binary STL, .DIS) it takes in without
// replacing itself, with the list of attached DXF files.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdrvw.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <numbers>

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

// The file name without its extension, folder kept: the name of the group that shows it.
QString groupNameOf(const QString &fileName)
{
    const QString file = QFileInfo(fileName).fileName();
    const int dot = file.lastIndexOf(u'.');
    if (dot < 0)
        return fileName;
    return fileName.left(fileName.size() - (file.size() - dot));
}

bool isArc(const TEntityRecord &r) { return r.absType() == etShape && (r.flags() & kShapeArc); }

// The chain test of the engine on a neighbour the caller supplies: true when `probe` (E for
// position 1, S for position 2) touches one of the neighbour's end points, otherwise S and E
// are exchanged and the answer is false.
bool chainPoints(TRpoint &s, TRpoint &e, const TEntityRecord *neighbour, int position)
{
    TRpoint a = s, b = e;
    if (neighbour && neighbour->type() == etLine) {
        a = neighbour->p1();
        b = neighbour->p2();
    } else if (neighbour && neighbour->type() == etShape && (neighbour->flags() & kShapeArc)) {
        a = neighbour->p1();
        b = neighbour->p3();
    }
    const TRpoint &probe = position == 1 ? e : s;
    if (foundation::Distance3D(probe, a) <= 1e-6 || foundation::Distance3D(probe, b) <= 1e-6)
        return true;
    std::swap(s, e);
    return false;
}

// The polyline state's bit for a chain whose vertices do not all stand at one level: it is
// written as a 3D polyline (flag 8, every vertex flag 32) whatever its head says, so that other
// programs read each vertex's own level, and one that ends where it starts is written closed
// (flag 1) without the repeated vertex. Never written itself.
constexpr int32_t kDxfPolylineLifted = 0x10000;

// Kinds that stand between a POLYLINE and its SEQEND as vertices.
bool isDxfVertexKind(const TEntityRecord &r)
{
    const int type = r.absType();
    const uint8_t f = r.flags();
    return type == etLine || (type == etShape && (f & kShapeArc) && !(f & (kShapeSolid | kShapeFace | kShapeCircle)));
}

// Records that end an open polyline in the file: a group end, a new polyline, or an entity of
// another kind.
bool endsDxfPolyline(const TEntityRecord &r)
{
    const int type = r.absType();
    if (type == etGroupEnd)
        return true;
    if (type == etGroupHead)
        return r.groupName().trimmed().toUpper() == QStringLiteral("POLILINEA");
    const bool writesEntity = type == etText || type == etNode || type == etShape;
    return writesEntity && !isDxfVertexKind(r);
}

} // namespace

// --- Export ------------------------------------------------------------------------------------

void Tcadeng::WriteDxfEntity(TDxfFile &file, int32_t r, bool &inPolyline, int32_t &flag3D,
                             const TEntityRecord &record, const TEntityRecord &previous,
                             const TDxfNeighbour &neighbour)
{
    auto layerName = [&](const TEntityRecord &rec) {
        const int32_t l = rec.usedLayer();
        return file.layerNames.size() == 1000 ? file.layerNames[l] : (*Layers)[l].name();
    };
    auto fetch = [&](int32_t index, TEntityRecord &out) -> bool {
        if (neighbour)
            return neighbour(index, out);
        if (!Entities || !Entities->RecordAt(index))
            return false;
        out = *Entities->RecordAt(index);
        return true;
    };
    auto orient = [&](TRpoint &s, TRpoint &e, int32_t index, int position) {
        TEntityRecord n;
        const bool have = fetch(index, n);
        return chainPoints(s, e, have ? &n : nullptr, position);
    };
    const bool lifted = inPolyline && (flag3D & kDxfPolylineLifted);
    // A flat polyline keeps the flags it always had: 32 on the lines' vertices of a 3D one.
    auto vertexFlags = [&](bool arc) { return lifted ? 32 : (!arc && flag3D == 8 ? 32 : 0); };
    // The last vertex (the end of the previous segment) and the end of the sequence; a closed
    // chain has it already as its first vertex.
    auto endPolyline = [&] {
        const bool implied = lifted && (flag3D & 1);
        if (isArc(previous)) {
            TRpoint s = previous.p1(), e = previous.p3();
            orient(s, e, r - 2, 2);
            if (!implied)
                DxfWriteVertex(file, layerName(previous), vertexFlags(true), 0, e.x, e.y, e.z);
        } else if (previous.absType() == etLine) {
            const TRpoint b = previous.p2();
            if (!implied)
                DxfWriteVertex(file, layerName(previous), vertexFlags(false), 0, b.x, b.y, b.z);
        }
        inPolyline = false;
        DxfWriteSeqEnd(file, file.polylineLayer);
    };
    // The chain that a polyline head opens, walked before its first vertex is written as the
    // writer will walk it: the levels of its vertices and where its first and last vertex are.
    // A flat chain's level is left in flatLevel, for its head.
    double flatLevel = 0;
    auto liftedFlags = [&]() -> int32_t {
        const int32_t last = Entities ? Entities->LastIndex() : -1;
        TEntityRecord member, before = record;
        bool haveZ = false, flat = true;
        double z0 = 0;
        TRpoint first{}, end{};
        int vertices = 0;
        bool haveEnd = false;
        auto level = [&](const TRpoint &p) {
            if (!haveZ) {
                z0 = p.z;
                haveZ = true;
            } else if (!(std::fabs(p.z - z0) <= 1e-9)) {
                flat = false;
            }
        };
        int32_t i = r + 1;
        for (; i <= last; ++i) {
            if (!fetch(i, member))
                continue;
            if (endsDxfPolyline(member))
                break;
            if (isDxfVertexKind(member)) {
                TRpoint s = member.p1(), e = member.absType() == etLine ? member.p2() : member.p3();
                level(s);
                level(e);
                if (vertices++ == 0) {
                    if (isArc(member)) {
                        const int pt = before.absType();
                        const bool head = pt == etGroupHead || pt == etPlacement;
                        head ? orient(s, e, i + 1, 1) : orient(s, e, i - 1, 2);
                    }
                    first = s;
                }
            }
            before = member;
        }
        // The last vertex comes from the record just before the end, when it is a segment.
        if (before.absType() == etLine) {
            end = before.p2();
            haveEnd = true;
        } else if (isArc(before)) {
            TRpoint s = before.p1(), e = before.p3();
            orient(s, e, i - 2, 2);
            end = e;
            haveEnd = true;
        }
        if (flat) {
            flatLevel = haveZ ? z0 : 0;
            return flag3D;
        }
        const bool closed = vertices >= 2 && haveEnd && foundation::Distance3D(first, end) <= 1e-6;
        return kDxfPolylineLifted | 8 | (closed ? 1 : 0);
    };
    const QString layer = layerName(record);
    const int type = record.absType();
    // Only vertices may stand between a POLYLINE and its SEQEND: a member of another kind, or a
    // new polyline, ends the open one there, so every program can read the file.
    if (inPolyline && type != etGroupEnd && endsDxfPolyline(record))
        endPolyline();
    switch (type) {
    case etLine: {
        const TRpoint a = record.p1(), b = record.p2();
        if (inPolyline)
            DxfWriteVertex(file, layer, vertexFlags(false), 0, a.x, a.y, a.z);
        else
            DxfWriteLine(file, layer, a.x, a.y, a.z, b.x, b.y, b.z);
        break;
    }
    case etText: {
        const TRpoint p = record.p1();
        DxfWriteText(file, layer, record.text(), p.x, p.y, p.z, record.textHeight(), record.textAngle());
        break;
    }
    case etShape: {
        const uint8_t f = record.flags();
        if (f & (kShapeSolid | kShapeFace)) {
            std::array<std::array<double, 3>, 4> c{};
            const TRpoint p[4] = {record.p1(), record.p2(), record.p3(), record.p4()};
            for (int i = 0; i < 4; ++i)
                c[i] = {p[i].x, p[i].y, p[i].z};
            DxfWriteFace(file, layer, c, DxfInvisibleEdges(f), record.fill() != 0);
        }
        if (f & kShapeCircle) {
            const TRpoint c = record.p4();
            DxfWriteCircle(file, layer, c.x, c.y, c.z, record.radius());
        }
        if (f & kShapeArc) {
            const TRpoint c = record.p4();
            const double start = record.startAngle(), sweep = record.sweep();
            if (!inPolyline) {
                DxfWriteArc(file, layer, c.x, c.y, c.z, record.radius(), start * 180 / kPi,
                            (start + sweep) * 180 / kPi);
                break;
            }
            TRpoint s = record.p1(), e = record.p3();
            // The first segment of a polyline follows the chain to the next record (the
            // placement record of the engine's own polylines counts as the head).
            const int pt = previous.absType();
            const bool first = pt == etGroupHead || pt == etPlacement;
            const bool kept = first ? orient(s, e, r + 1, 1) : orient(s, e, r - 1, 2);
            double bulge = std::tan(sweep / 4);
            if (!kept)
                bulge = -bulge;
            DxfWriteVertex(file, layer, vertexFlags(true), bulge, s.x, s.y, s.z);
        }
        break;
    }
    case etNode: {
        const TRpoint p = record.p1();
        DxfWritePoint(file, layer, p.x, p.y, p.z);
        break;
    }
    case etGroupHead:
        if (record.groupName().trimmed().toUpper() == QStringLiteral("POLILINEA")) {
            flag3D = record.int16At(TEntityRecord::kOffGroupAttributes) & 8;
            flag3D = liftedFlags();
            inPolyline = true;
            file.polylineLayer = layer;
            DxfWritePolylineHead(file, flag3D & 9, layer, flag3D & 8 ? 0 : flatLevel);
        }
        break;
    case etGroupEnd:
        if (inPolyline)
            endPolyline();
        break;
    default:
        break;
    }
}

void Tcadeng::EndDxfPolyline(TDxfFile &file, int32_t r, bool &inPolyline, int32_t &flag3D,
                             const TEntityRecord &previous, const TDxfNeighbour &neighbour)
{
    if (!inPolyline)
        return;
    TEntityRecord end;
    end.setType(etGroupEnd);
    WriteDxfEntity(file, r, inPolyline, flag3D, end, previous, neighbour);
}

namespace {

void writeDxfPreamble(Tcadeng &e, TDxfFile &f, const QString &fileName)
{
    DxfOpenWrite(f, fileName);
    DxfWriteHeader(f);
    DxfBeginTables(f);
    DxfWriteLineTypeTable(f);
    const int32_t n = e.HighestUsedLayer();
    DxfBeginLayerTable(f, n + 1);
    for (int32_t i = 0; i <= n; ++i)
        DxfWriteLayer(f, (*e.Layers)[i].name(), DxfColourNumber((*e.Layers)[i].penColour()));
    DxfEndTable(f);
    f.layerNames.reserve(1000);
    for (int32_t i = 0; i < 1000; ++i)
        f.layerNames.append((*e.Layers)[i].name());
    DxfWriteStyleTable(f, e.DefaultFont.faceName().toUpper() + QStringLiteral(".TTF"), 10);
    DxfEndSection(f);
    DxfWriteBlocks(f);
    DxfBeginEntities(f);
}

} // namespace

void Tcadeng::ExportDxf(const QString &fileName)
{
    if (!Entities)
        return;
    TDxfFile f;
    writeDxfPreamble(*this, f, fileName);
    bool inPolyline = false;
    int32_t flag3D = 0;
    TEntityRecord previous;
    drawing::TFileProgress progress =
        FileProgressOf(TranslateText(QStringLiteral("Salvataggio del disegno")), int64_t(Entities->LastIndex()) + 1);
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        progress.Step(i);
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        WriteDxfEntity(f, i, inPolyline, flag3D, *r, previous);
        previous = *r;
    }
    // A polyline whose group never ended still ends in the file.
    EndDxfPolyline(f, Entities->LastIndex() + 1, inPolyline, flag3D, previous);
    DxfEndEntities(f);
    QString extents;
    FormatDxfExtentsLine(extents);
    DxfWriteEof(f, extents);
}

void Tcadeng::ExportSelectionDxf(const QString &fileName, const TRpoint &base)
{
    if (!Entities || Selection.empty() || Selection[0] <= 0)
        return;
    const TMatrix3 toWorld = TransposeMatrix3(ViewMatrix);
    auto transformed = [&](int32_t index, TEntityRecord &out) -> bool {
        const TEntityRecord *r = Entities->RecordAt(index);
        if (!r)
            return false;
        out = *r;
        MoveEntityRecord(out, -base.x, -base.y, -base.z);
        RotateEntityRecord(out, toWorld);
        return true;
    };
    TDxfFile f;
    writeDxfPreamble(*this, f, fileName);
    bool inPolyline = false;
    int32_t flag3D = 0;
    TEntityRecord previous;
    const int32_t count = std::min<int32_t>(Selection[0], static_cast<int32_t>(Selection.size()) - 1);
    int32_t last = -1;
    for (int32_t k = 1; k <= count; ++k) {
        TEntityRecord r;
        if (!transformed(Selection[k], r))
            continue;
        WriteDxfEntity(f, Selection[k], inPolyline, flag3D, r, previous, transformed);
        previous = r;
        last = Selection[k];
    }
    EndDxfPolyline(f, last + 1, inPolyline, flag3D, previous, transformed);
    DxfEndEntities(f);
    DxfWriteEof(f, QString());
}

void Tcadeng::ExportFreeEntitiesDxf(const QString &fileName, bool extents)
{
    if (!Entities)
        return;
    const TMatrix3 toWorld = TransposeMatrix3(ViewMatrix);
    auto transformed = [&](int32_t index, TEntityRecord &out) -> bool {
        const TEntityRecord *r = Entities->RecordAt(index);
        if (!r)
            return false;
        out = *r;
        RotateEntityRecord(out, toWorld);
        return true;
    };
    TDxfFile f;
    writeDxfPreamble(*this, f, fileName);
    bool inPolyline = false;
    int32_t flag3D = 0;
    TEntityRecord previous;
    bool on = true;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *src = Entities->RecordAt(i);
        if (!src)
            continue;
        if (src->type() == etGroupHead && src->groupOwner() < 0)
            on = false;
        TEntityRecord r;
        transformed(i, r);
        if (on)
            WriteDxfEntity(f, i, inPolyline, flag3D, r, previous, transformed);
        previous = r;
        if (src->type() == etGroupEnd)
            on = true;
    }
    EndDxfPolyline(f, Entities->LastIndex() + 1, inPolyline, flag3D, previous, transformed);
    DxfEndEntities(f);
    QString line;
    if (extents)
        FormatDxfExtentsLine(line);
    DxfWriteEof(f, line);
}

// --- Reading into the drawing ----------------------------------------------------------------

void Tcadeng::ReadDxfIntoDrawing(const QString &fileName, uint8_t readLayers)
{
    // A DXF read on its own still needs a drawing to land in.
    if (!Entities)
        NewDrawing();
    QString font;
    TDxfReadArgs args;
    args.target = Entities.get();
    args.layers = Layers.get();
    args.ownLayers = readLayers != 0;
    // The file's layers are those of its LAYER table, then those only its entities name (a
    // valid file may have no table, or one that leaves some out), in the order they first
    // use them, as a DXF read for its own layers takes them everywhere.
    args.usedLayers = args.ownLayers;
    args.scale = DxfReadScale;
    args.textHeight = &DefaultTextHeight;
    args.extents = &DxfExtents;
    args.fontName = &font;
    QString incomplete;
    args.incomplete = &incomplete;
    QString leftOut;
    args.leftOut = &leftOut;
    int64_t movedToZero = 0;
    args.newLayers = true;
    args.movedToLayerZero = &movedToZero;
    const QString existing = platform::findFileCaseless(fileName);
    drawing::TFileProgress progress = FileProgressOf(TranslateText(QStringLiteral("Apertura del  disegno")),
                                                     QFileInfo(existing.isEmpty() ? fileName : existing).size());
    args.progress = &progress;
    // A read of several files (a prototype, then the DXF) tells what each left out.
    const auto keepLeftOut = [&] {
        if (leftOut.isEmpty())
            return;
        if (!DxfLeftOut.isEmpty())
            DxfLeftOut += u'\n';
        DxfLeftOut += leftOut;
    };
    try {
        ReadDxf(fileName, args);
    } catch (...) {
        DrawingOpen = 1;
        keepLeftOut();
        throw;
    }
    keepLeftOut();
    if (!font.isEmpty())
        DefaultFont.setFaceName(font);
    // The file's layers that found no free layer of the drawing: their entities are on layer 0.
    if (movedToZero > 0)
        ShowMessage(TranslateText(QStringLiteral("Nessun layer libero per alcuni layer del file DXF: %1 entità sono state poste sul layer 0"))
                        .arg(movedToZero));
    // What was whole stays in the drawing; the caller hears that the rest is missing.
    if (!incomplete.isEmpty()) {
        DrawingOpen = 1;
        throw EDrawingFile(incomplete);
    }
}

namespace {

// The text form starts with "solid" and holds only printable text; a binary file may start its
// header with "solid" too, but its counts and coordinates soon give bytes no text holds.
bool looksLikeTextStl(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    if (bytes.mid(i, 5).toLower() != "solid")
        return false;
    const qsizetype looked = std::min<qsizetype>(bytes.size(), 4096);
    for (qsizetype k = 0; k < looked; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f')
            return false;
        if (c >= 0x7F)
            return false;
    }
    return true;
}

} // namespace

TStlRead ReadBinaryStl(const QByteArray &bytes)
{
    TStlRead out;
    if (looksLikeTextStl(bytes)) {
        out.status = TStlRead::Text;
        return out;
    }
    if (bytes.size() < 84) {
        out.status = TStlRead::NoCount;
        return out;
    }
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    out.declared = qFromLittleEndian<uint32_t>(data + 80);
    const int64_t present = (bytes.size() - 84) / 50;
    const int64_t n = std::min<int64_t>(out.declared, present);
    out.read = n;
    out.facets.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        const uchar *facet = data + 84 + k * 50;
        std::array<TRpoint, 3> v;
        bool finite = true;
        for (int j = 0; j < 3; ++j) {
            const uchar *p = facet + 12 + j * 12;
            v[j] = {qFromLittleEndian<float>(p), qFromLittleEndian<float>(p + 4), qFromLittleEndian<float>(p + 8)};
            finite = finite && std::isfinite(v[j].x) && std::isfinite(v[j].y) && std::isfinite(v[j].z);
        }
        // A facet whose corners are no numbers would poison extents and every later computation.
        if (!finite) {
            ++out.damaged;
            continue;
        }
        out.facets.push_back(v);
    }
    return out;
}

int32_t Tcadeng::InsertStlFile(const QString &fileName)
{
    if (!DrawingOpen || !Entities || platform::upperFileExt(fileName) != QStringLiteral(".STL"))
        return -1;
    const QString existing = platform::findFileCaseless(fileName);
    if (existing.isEmpty())
        return -1;
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(existing, bytes, &failure))
        throw EDrawingFile(platform::describeFileFailure(failure));
    const TStlRead stl = ReadBinaryStl(bytes);
    bytes = QByteArray();
    if (stl.status == TStlRead::Text)
        throw EDrawingFile(TranslateText(QStringLiteral("Il file STL %1 è in formato testo (ASCII): si leggono solo i file STL binari"))
                               .arg(fileName));
    if (stl.status == TStlRead::NoCount)
        throw EDrawingFile(TranslateText(QStringLiteral("Il file STL non contiene il numero delle facce: ")) + fileName);

    const int32_t head = AddGroupHead(groupNameOf(fileName).left(80), 0, true, TGroupAttributes{}, CurrentLayer);
    for (const auto &v : stl.facets) {
        TEntityRecord face;
        AddFace3(v[0], v[1], v[2], CurrentLayer, FilledShapes != 0, true, face);
    }
    AddGroupEnd(true);
    EmptySelection();
    RegisterDxfFile(fileName, head);
    if (stl.declared > stl.read)
        ShowMessage(TranslateText(QStringLiteral("Il file STL è incompleto: facce lette %1 su %2 dichiarate"))
                        .arg(stl.read)
                        .arg(stl.declared));
    if (stl.damaged > 0)
        ShowMessage(TranslateText(QStringLiteral("Il file STL contiene %1 facce con coordinate non valide, tralasciate"))
                        .arg(stl.damaged));
    return head;
}

int32_t Tcadeng::InsertDxfFile(const QString &fileName)
{
    if (InsertStlFile(fileName) > 0)
        return -1;
    if (!DrawingOpen || !Entities || platform::upperFileExt(fileName) != QStringLiteral(".DXF"))
        return -1;
    if (platform::findFileCaseless(fileName).isEmpty())
        return -1;
    const int32_t head = AddGroupHead(groupNameOf(fileName).left(80), 0, true, TGroupAttributes{}, CurrentLayer);
    const int32_t first = Entities->LastIndex() + 1;
    // What was read before a failure stays, made like the rest and inside a group that is
    // closed; the failure is raised afterwards.
    std::exception_ptr failure;
    try {
        OpenDrawing(fileName, QString(), 0);
    } catch (const EDrawingFile &) {
        failure = std::current_exception();
    }
    // Walked by index, not through the selection: a file may bring more records than a
    // selection holds.
    for (int32_t i = first; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        TEntityRecord changed = *r;
        if (InsertDxfAs2D)
            SetRecordZ(changed, DefaultZ);
        const int t = changed.absType();
        if (t == etRawData || t == etPlacement || t == etGroupHead || t == etGroupEnd)
            changed.setType(etDeleted);
        if (!(changed == *r))
            UpdateRecord(changed, i);
    }
    AddGroupEnd(true);
    EmptySelection();
    RegisterDxfFile(fileName, head);
    if (failure)
        std::rethrow_exception(failure);
    return head;
}

void Tcadeng::AppendDxfEntities(const QString &fileName, bool flatten, double z)
{
    if (!DrawingOpen || !Entities || platform::upperFileExt(fileName) != QStringLiteral(".DXF"))
        return;
    // The step is opened before the records arrive, so undoing it removes them.
    BeginUndoStep();
    const int32_t a = Entities->LastIndex();
    // Records read before a failure are turned into the view like the rest before it is raised.
    std::exception_ptr failure;
    try {
        OpenDrawing(fileName, QString(), 0);
    } catch (const EDrawingFile &) {
        failure = std::current_exception();
    }
    const int32_t n = Entities->LastIndex();
    for (int32_t i = a + 1; i <= n; ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        TEntityRecord copy = *r;
        if (flatten)
            SetRecordZ(copy, z);
        RotateEntityRecord(copy, ViewMatrix);
        Entities->PutRecord(copy, i);
    }
    ApplyLayerVisibility();
    if (failure)
        std::rethrow_exception(failure);
}

void Tcadeng::AppendDisEntities(const QString &fileName, bool flatten, double z)
{
    if (!DrawingOpen || !Entities || platform::upperFileExt(fileName) != QStringLiteral(".DIS"))
        return;
    TcadList temp(TcadList::WithoutHandles{});
    int32_t refused = 0;
    temp.LoadFromFile(fileName, refused);
    // The same words as opening the file as the drawing: nothing added is no success.
    if (refused)
        throw EDrawingFile(TranslateText(QStringLiteral("Il file di disegno non può essere letto: ")) + fileName);
    const QString cutShort = CutShortMessage(fileName, temp);
    if (!cutShort.isEmpty())
        ShowMessage(cutShort);
    for (int32_t i = 0; i <= temp.LastIndex(); ++i) {
        const TEntityRecord *r = temp.RecordAt(i);
        if (!r)
            continue;
        TEntityRecord copy = *r;
        if (flatten)
            SetRecordZ(copy, z);
        RotateEntityRecord(copy, ViewMatrix);
        Entities->AddRecord(copy);
    }
}

void Tcadeng::AppendDxfStructuralLayers(const QString &fileName, bool flatten, double z)
{
    if (!DrawingOpen || !Entities || platform::upperFileExt(fileName) != QStringLiteral(".DXF"))
        return;
    static const char *const kNames[] = {"IMPORT_PIL",    "IMPORT_TRA",     "IMPORT_FON", "IMPORT_SETTI",
                                         "IMPORT_PLATEE", "IMPORT_PIASTRE", "LDXF"};
    int32_t engineLayer[7];
    for (int i = 0; i < 7; ++i)
        engineLayer[i] = std::max(0, LayerIndexByName(QString::fromLatin1(kNames[i])));
    QString font;
    TDXFList list(fileName, DxfReadScale, nullptr, font, [this](const QString &m) { ShowMessage(m); });
    // The kinds the reader does not draw are told as every other way in tells them.
    if (!list.LeftOut.isEmpty())
        DxfLeftOut += (DxfLeftOut.isEmpty() ? QString() : QStringLiteral("\n")) + list.LeftOut;
    int32_t dxfLayer[6];
    for (int i = 0; i < 6; ++i) {
        dxfLayer[i] = -1;
        for (qsizetype k = 0; k < list.LayerNames.size(); ++k)
            if (list.LayerNames[k].compare(QString::fromLatin1(kNames[i]), Qt::CaseInsensitive) == 0) {
                dxfLayer[i] = static_cast<int32_t>(k);
                break;
            }
    }
    BeginUndoStep();
    for (int32_t i = 0; i <= list.LastIndex(); ++i) {
        const TEntityRecord *r = list.RecordAt(i);
        if (!r)
            continue;
        TEntityRecord copy = *r;
        if (flatten)
            SetRecordZ(copy, z);
        RotateEntityRecord(copy, ViewMatrix);
        int32_t layer = engineLayer[6];
        for (int k = 0; k < 6; ++k)
            if (dxfLayer[k] >= 0 && dxfLayer[k] == r->layer())
                layer = engineLayer[k];
        copy.setLayer(layer);
        AddRecord(copy, true);
    }
}

// --- Attached DXF files ------------------------------------------------------------------------

void Tcadeng::RegisterDxfFile(const QString &fileName, int32_t headIndex)
{
    qsizetype at = DxfFileIndex(fileName);
    if (at < 0) {
        // The name as given: the list shows the real path (names compare without regard to case).
        DxfFileList.append(TDxfFileEntry{fileName, -1});
        at = DxfFileList.size() - 1;
    }
    int32_t handle = -1;
    if (Entities && headIndex >= 0 && headIndex <= Entities->LastIndex())
        handle = Entities->HandleAt(headIndex);
    DxfFileList[at].handle = handle;
}

void Tcadeng::RegisterDxfFileEx(const QString &fileName, int32_t headIndex, double scale)
{
    RegisterDxfFile(fileName, headIndex);
    DxfFileScales.resize(std::max<std::size_t>(DxfFileScales.size(), static_cast<std::size_t>(DxfFileList.size())), 0.0);
    const qsizetype at = DxfFileIndex(fileName);
    if (at >= 0)
        DxfFileScales[static_cast<std::size_t>(at)] = scale;
}

void Tcadeng::ToggleDxfFile(const QString &fileName, bool show)
{
    const qsizetype at = DxfFileIndex(fileName);
    if (at < 0) {
        if (show)
            InsertDxfFile(fileName);
        else
            RegisterDxfFile(fileName, -1);
        return;
    }
    const int32_t handle = DxfFileList[at].handle;
    if (show && handle == -1) {
        InsertDxfFile(fileName);
        ZoomExtents();
    } else if (!show && handle != -1) {
        const int32_t index = Entities ? Entities->IndexOfHandle(handle) : -1;
        if (index >= 0)
            DeleteGroup(index);
        DxfFileList[at].handle = -1;
        Purge();
    }
}

void Tcadeng::ClearDxfFileList()
{
    ResetDxfFileHandles();
    DxfFileList.clear();
    DxfFileScales.clear();
}

} // namespace kelvast
