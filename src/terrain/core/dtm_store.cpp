// The ".OBJDTM3D" model file: little-endian, field by field, no header. Written whole through
// a temporary file; read against the file's size and the engine's capacities.
#include "platform/core/fileset.h"
#include "platform/core/textfile.h"
#include "terrain/core/dtm_internal.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace terrain {

using namespace detail;

namespace {

// Turns the engine's model into one byte buffer and back, in a fixed field order that saving and
// loading must share because nothing in the file names a field. Loading parses into local vectors
// and copies them into the engine's arrays only once the checks of that path have passed. A
// triangles-only load stops after the points and sets them aside in m_storedPoints; once the
// caller has read its own points again, ConfirmStoredTriangles decides whether the triangles still
// belong to them.
class TWriter
{
public:
    void i32(int32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void u8(uint8_t v) { m_bytes.append(static_cast<char>(v)); }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_bytes.append(b, 8);
    }
    void point(const TRpoint &p)
    {
        f64(p.x);
        f64(p.y);
        f64(p.z);
    }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Only has() and i32() look at the remaining size. u8(), f64() and point() read straight on, so a
// has() covering them must come first.
class TReader
{
public:
    explicit TReader(const QByteArray &b) : m_b(b) {}
    // Whether n more items of the given size are there.
    bool has(int64_t n, int64_t size) const { return n >= 0 && n * size <= static_cast<int64_t>(m_b.size()) - m_pos; }
    // Leaves v and the position untouched when fewer than four bytes remain. The loops that ignore
    // the result depend on an earlier has() for the whole block.
    bool i32(int32_t &v)
    {
        if (!has(1, 4))
            return false;
        v = qFromLittleEndian<int32_t>(m_b.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    uint8_t u8() { return static_cast<uint8_t>(m_b.at(static_cast<qsizetype>(m_pos++))); }
    double f64()
    {
        const double v = qFromLittleEndian<double>(m_b.constData() + m_pos);
        m_pos += 8;
        return v;
    }
    TRpoint point()
    {
        TRpoint p;
        p.x = f64();
        p.y = f64();
        p.z = f64();
        return p;
    }

private:
    // Held by reference, so the byte array must outlive the reader.
    const QByteArray &m_b;
    int64_t m_pos = 0;
};

} // namespace

QString TDtm_Eng::ModelFileName() const
{
    return replaceExtension(Name, QStringLiteral(".OBJDTM3D"));
}

// Looks only at the triangle count, the first four bytes of the file; a missing, unreadable or
// shorter file counts as having none. The rest of the file is not checked.
bool ModelFileHasTriangles(const QString &name)
{
    QFile f(replaceExtension(name, QStringLiteral(".OBJDTM3D")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    return head.size() == 4 && qFromLittleEndian<int32_t>(head.constData()) > 0;
}

bool TDtm_Eng::SaveModel()
{
    // Only a model that was made is stored: a failed or empty one would replace the last good
    // model and its LandXML with files that hold nothing.
    if (!HasTriangles()) {
        ShowError(tr("Modello non salvato: il modello non ha triangoli. I file del modello restano com'erano."));
        return false;
    }
    TWriter w;
    // The count has to stay the first field, since ModelFileHasTriangles reads nothing else.
    w.i32(TriangleCount);
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        w.i32(Triangles[t].a);
        w.i32(Triangles[t].b);
        w.i32(Triangles[t].c);
    }
    // The flags follow all the corners, one byte each: two triangles take 4 + 24 + 6 = 34 bytes
    // with their count.
    for (int32_t t = 1; t <= TriangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            w.u8(EdgeFlag(t, k));
    // Slot 0 of the boundary is stored too, so a count of 4 is followed by five points.
    w.i32(BoundaryCount);
    for (int32_t i = 0; i <= BoundaryCount; ++i)
        w.point(Boundary[i]);
    w.i32(PointCount);
    for (int32_t i = 1; i <= PointCount; ++i)
        w.point(Points[i]);
    for (int32_t i = 1; i <= PointCount; ++i)
        w.i32(SourceNumber[i]);
    // EngineIndex may be shorter than the point list; a 0 fills each gap so that every point still
    // takes the 32 bytes LoadModel counts on.
    for (int32_t i = 1; i <= PointCount; ++i)
        w.i32(i < static_cast<int32_t>(EngineIndex.size()) ? EngineIndex[i] : 0);
    w.i32(HoleCount);
    // Hole points lie in Boundary right after the outer ring, and HoleEnds holds the last slot of
    // each hole. With BoundaryCount 4 and ends 8 and 12, slots 5 to 12 are written.
    if (HoleCount > 0) {
        for (int32_t k = 1; k <= HoleCount; ++k)
            w.i32(HoleEnds[k]);
        for (int32_t i = BoundaryCount + 1; i <= HoleEnds[HoleCount]; ++i)
            w.point(Boundary[i]);
    }
    w.i32(EdgeCount);
    for (int32_t i = 1; i <= EdgeCount; ++i) {
        w.i32(Edges[i].a);
        w.i32(Edges[i].b);
    }
    // The model and its LandXML are one save: when the second cannot be written the first is
    // put back as it was.
    platform::FileSet files;
    const platform::FileSetScope writing(files);
    QString error;
    if (!platform::writeFileAtomic(ModelFileName(), w.bytes(), &error)) {
        ShowError(error); // names the file and the reason
        return false;
    }
    if (!WriteLandXml())
        return false;
    files.commit();
    return true;
}

bool TDtm_Eng::LoadModel(uint8_t trianglesOnly)
{
    // Cleared before the file is touched, so any failure leaves no triangles and an invalid model.
    // Points, holes and edges keep their old values until a full load succeeds.
    Valid = 0;
    TriangleCount = 0;
    BoundaryCount = 0;
    m_storedPending = false;
    m_storedOfOtherPoints = false;
    TrianglesChanged();
    const QString fileName = ModelFileName();
    QFile f(fileName);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(tr("Impossibile leggere il file: ") + fileName);
        return false;
    }
    const QByteArray bytes = f.readAll();
    f.close();

    const auto damaged = [&]() {
        TriangleCount = 0;
        BoundaryCount = 0;
        TrianglesChanged();
        ShowError(tr("File del modello danneggiato: ") + fileName);
        return false;
    };
    TReader r(bytes);
    int32_t T = 0;
    // A triangle takes 15 bytes, three 4-byte corners and three flags. Testing the size before the
    // vectors are made keeps a false count from allocating memory, and covers the unchecked reads
    // below.
    if (!r.i32(T) || T < 0 || T > m_capacity.triangles || !r.has(T, 15))
        return damaged();
    std::vector<TTinTriangle> tri(static_cast<size_t>(T));
    for (TTinTriangle &t : tri) {
        r.i32(t.a);
        r.i32(t.b);
        r.i32(t.c);
        // The point count comes later in the file, so corners can only be held against the
        // capacity here.
        if (t.a < 1 || t.b < 1 || t.c < 1 || t.a > m_capacity.points || t.b > m_capacity.points || t.c > m_capacity.points)
            return damaged();
    }
    std::vector<uint8_t> flags(3 * static_cast<size_t>(T));
    for (uint8_t &b : flags)
        b = r.u8();
    int32_t B = 0;
    // Counts are compared without adding to them: a count near the int32 limit would overflow.
    if (!r.i32(B) || B < 0 || B >= m_capacity.boundary || !r.has(int64_t{B} + 1, 24))
        return damaged();
    // A coordinate that is no finite number is no model: the file is damaged.
    const auto finite = [](const TRpoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    std::vector<TRpoint> boundary(static_cast<size_t>(B) + 1);
    for (TRpoint &p : boundary) {
        p = r.point();
        if (!finite(p))
            return damaged();
    }
    int32_t P = 0;
    // 32 bytes a point: 24 of coordinates, 4 of source number and 4 of engine index, so the two
    // later number lists need no check of their own.
    if (!r.i32(P) || P < 0 || P > m_capacity.points || !r.has(P, 32))
        return damaged();
    std::vector<TRpoint> pts(static_cast<size_t>(P));
    for (TRpoint &p : pts) {
        p = r.point();
        if (!finite(p))
            return damaged();
    }

    // Triangles start at slot 1, flags and boundary at slot 0.
    const auto takeTriangles = [&]() {
        TriangleCount = T;
        std::copy(tri.begin(), tri.end(), Triangles.begin() + 1);
        std::copy(flags.begin(), flags.end(), EdgeFlags.begin());
        BoundaryCount = B;
        std::copy(boundary.begin(), boundary.end(), Boundary.begin());
    };

    // Nothing after the points is read or checked on this path, and corners are not compared with
    // P; ConfirmStoredTriangles tests them later.
    if (trianglesOnly) {
        takeTriangles();
        // The points are read again by the caller; these wait for the comparison.
        m_storedPoints = std::move(pts);
        m_storedPending = true;
        TrianglesChanged();
        Valid = 1;
        return true;
    }

    for (const TTinTriangle &t : tri)
        if (t.a > P || t.b > P || t.c > P)
            return damaged();
    std::vector<int32_t> source(static_cast<size_t>(P)), engineIndex(static_cast<size_t>(P));
    for (int32_t &v : source)
        r.i32(v);
    for (int32_t &v : engineIndex)
        r.i32(v);
    int32_t H = 0;
    if (!r.i32(H) || H < 0 || H > m_capacity.points || !r.has(H, 4))
        return damaged();
    std::vector<int32_t> ends(static_cast<size_t>(H));
    // Starting from B keeps the first hole from ending before the outer ring. With B = 4, ends 8
    // and 12 pass, while 8 and 6 are refused; equal ends pass.
    int32_t previous = B;
    for (int32_t &v : ends) {
        r.i32(v);
        if (v < previous || v >= m_capacity.boundary)
            return damaged();
        previous = v;
    }
    // The last end less B gives the hole points stored: 12 - 4 = 8, or 192 bytes.
    const int32_t holeSlots = H > 0 ? ends.back() - B : 0;
    if (!r.has(holeSlots, 24))
        return damaged();
    std::vector<TRpoint> holePts(static_cast<size_t>(holeSlots));
    for (TRpoint &p : holePts)
        p = r.point();
    int32_t E = 0;
    if (!r.i32(E) || E < 0 || E > m_capacity.edges || !r.has(E, 8))
        return damaged();
    std::vector<TDtmEdge> edges(static_cast<size_t>(E));
    for (TDtmEdge &ed : edges) {
        r.i32(ed.a);
        r.i32(ed.b);
        // Unlike a triangle corner, an edge end may be 0.
        if (ed.a < 0 || ed.b < 0 || ed.a > P || ed.b > P)
            return damaged();
    }
    if (r.has(1, 1))
        return damaged(); // bytes after the last item

    // No check follows this point, so a damaged file never leaves the arrays half replaced.
    takeTriangles();
    PointCount = P;
    std::copy(pts.begin(), pts.end(), Points.begin() + 1);
    std::copy(source.begin(), source.end(), SourceNumber.begin() + 1);
    // EngineIndex is not resized here; stored values beyond its end are dropped.
    for (int32_t i = 0; i < P && i + 1 < static_cast<int32_t>(EngineIndex.size()); ++i)
        EngineIndex[static_cast<size_t>(i) + 1] = engineIndex[static_cast<size_t>(i)];
    HoleCount = H;
    std::copy(ends.begin(), ends.end(), HoleEnds.begin() + 1);
    std::copy(holePts.begin(), holePts.end(), Boundary.begin() + B + 1);
    EdgeCount = E;
    std::copy(edges.begin(), edges.end(), Edges.begin() + 1);
    edgesReplaced();
    TrianglesChanged();
    Valid = 1;
    return true;
}

// Call it after the points have been read again. With no comparison waiting, it just answers
// whether the model is valid.
bool TDtm_Eng::ConfirmStoredTriangles()
{
    if (!m_storedPending)
        return Valid == 1;
    m_storedPending = false;
    bool same = static_cast<int32_t>(m_storedPoints.size()) == PointCount;
    for (int32_t i = 1; same && i <= PointCount; ++i) {
        const TRpoint &a = m_storedPoints[static_cast<size_t>(i) - 1], &b = Points[i];
        // Only plan positions count, compared exactly: a point whose z goes from 10 to 12 keeps
        // the triangles, one whose x goes from 5 to 5.001 drops them all.
        same = a.x == b.x && a.y == b.y;
    }
    for (int32_t t = 1; same && t <= TriangleCount; ++t)
        same = CornersValid(t);
    m_storedPoints.clear();
    if (!same) {
        // Only a stored model that had triangles is one of other points; an empty one has none.
        m_storedOfOtherPoints = TriangleCount > 0;
        // Must come after m_storedOfOtherPoints is set, which depends on the old count.
        TriangleCount = 0;
        Valid = 0;
    }
    TrianglesChanged();
    return same;
}

} // namespace terrain
