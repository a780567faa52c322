// The CAD server's small owning lists: split points of a segment, faces by height, polyline vertices.
#include "drawing/core/CurveObjLists.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing {

// --- TlistSezioneCAD ----------------------------------------------------------------------

void TlistSezioneCAD::SetSegment(const TRpoint &start, const TRpoint &end)
{
    // The old points must go first: with Unique set, one left near t 0 or 1 would keep the new
    // ends out.
    Clear();
    Start = {start.x, start.y, start.z, 0};
    End = {end.x, end.y, end.z, 1};
    Add(Start);
    Add(End);
}

void TlistSezioneCAD::Add(const TSplitPoint &point)
{
    // Only t is compared, so Tolerance is a fraction of the segment's length: at 0.001, points at
    // t 0.5 and 0.5005 count as one, and the first stays.
    if (Unique) {
        for (const TSplitPoint &p : m_items)
            if (std::fabs(p.t - point.t) <= Tolerance)
                return;
    }
    if (!Sorted) {
        m_items.push_back(point);
        return;
    }
    // Two parameters closer than 1e-10 count as equal: the newcomer goes after them.
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const TSplitPoint &p) { return p.t - point.t >= 1e-10; });
    m_items.insert(it, point);
}

int TlistSezioneCAD::IntersectSegments(const TRpoint &as, const TRpoint &ae, const TRpoint &bs,
                                       const TRpoint &be, bool zTest, double &tA, double &tB) const
{
    tA = -1;
    tB = -1;
    const double dax = ae.x - as.x, day = ae.y - as.y;
    const double dbx = be.x - bs.x, dby = be.y - bs.y;
    // Cross product of the two directions; it grows with both lengths, so the parallel test below
    // depends on length as well as angle.
    const double m = dax * dby - dbx * day;
    if (std::fabs(m) < Tolerance)
        return 0;
    // Cramer's rule on tA * dA + tB * dB = Be - As. With A (0,0)-(10,0) and B (4,-1)-(4,3), m is
    // 40, tA is 16/40 = 0.4 and tB is 30/40 = 0.75, counted from Be. Neither is limited to 0..1
    // here; AddIntersection does that.
    const double o = be.x - as.x, r = be.y - as.y;
    tA = (dby * o - dbx * r) / m;
    tB = (dax * r - day * o) / m;
    // Both heights are interpolated at the plan crossing. On a mismatch the result is 0, but tA
    // and tB keep their computed values.
    if (zTest) {
        const double za = as.z + (ae.z - as.z) * tA;
        const double zb = be.z + (bs.z - be.z) * tB;
        if (std::fabs(za - zb) > Tolerance)
            return 0;
    }
    return 1;
}

void TlistSezioneCAD::AddIntersection(const TRpoint &p, const TRpoint &q, bool zTest)
{
    const TRpoint s{Start.x, Start.y, Start.z}, e{End.x, End.y, End.z};
    double tA = 0, tB = 0;
    // Q goes in as Bs and P as Be, so tB runs from P to Q.
    if (IntersectSegments(s, e, q, p, zTest, tA, tB) != 1)
        return;
    // The margin lets through crossings just past an end. With the default settings, one at tA
    // 1.0005 is then dropped by Add as a duplicate of the end at t 1.
    if (tA < -0.001 || tA > 1.001 || tB < -0.001 || tB > 1.001)
        return;
    // The height comes from the stored segment, even when P-Q passes above or below it.
    Add(TSplitPoint{s.x + tA * (e.x - s.x), s.y + tA * (e.y - s.y), s.z + tA * (e.z - s.z), tA});
}

TSplitPoint TlistSezioneCAD::GetPoint(int i) const
{
    if (i < 1 || i > Count())
        return TSplitPoint{};
    return m_items[i - 1];
}

// --- TListaFacce3d ------------------------------------------------------------------------

void TListaFacce3d::AddFace(const TEntityRecord &record, int32_t index)
{
    if (record.type() != etShape || !(record.flags() & (kShapeFace | kShapeSolid)))
        return;
    const double z = std::max({record.p1().z, record.p2().z, record.p3().z, record.p4().z});
    // Stops at the first face lower by at least 1e-10, so faces of equal height stay in the order
    // they were added.
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const TFaceDepth &f) { return z - f.z >= 1e-10; });
    m_items.insert(it, TFaceDepth{index, z});
}

TFaceDepth TListaFacce3d::GetFace(int i) const
{
    if (i < 1 || i > Count())
        throw EListIndexError("Indice di lista fuori dai limiti (" + std::to_string(i) + ")");
    return m_items[i - 1];
}

// --- TListaVerticiPolilinea ---------------------------------------------------------------

void TListaVerticiPolilinea::Add(const TPolylineVertex &vertex)
{
    // A vertex at a known position is dropped even if its extra1 differs.
    if (!Contains(TRpoint{vertex.x, vertex.y, vertex.z}))
        m_items.push_back(vertex);
    ZeroLastField();
}

bool TListaVerticiPolilinea::Contains(const TRpoint &p) const
{
    // The distance is in space, so vertices one above the other are distinct. Each call scans the
    // whole list.
    return std::any_of(m_items.begin(), m_items.end(), [&](const TPolylineVertex &v) {
        return std::sqrt((v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y) + (v.z - p.z) * (v.z - p.z)) <= 1e-6;
    });
}

namespace {

TPolylineVertex vertexOf(const TRpoint &p)
{
    return TPolylineVertex{p.x, p.y, p.z, 0, 0};
}

} // namespace

void TListaVerticiPolilinea::AddLine(const TEntityRecord &line)
{
    // Lines joined end to end share a vertex, which Add stores once: two such lines give three
    // vertices.
    Add(vertexOf(line.p1()));
    Add(vertexOf(line.p2()));
}

void TListaVerticiPolilinea::AddEntity(const TEntityRecord &record)
{
    if (record.type() == etLine) {
        AddLine(record);
    } else if (record.type() == etShape && (record.flags() & kShapeArc)) {
        // An arc gives only its three stored points here; AddArcPoints is the way to get a sampled
        // curve.
        Add(vertexOf(record.p1()));
        Add(vertexOf(record.p2()));
        Add(vertexOf(record.p3()));
    }
}

void TListaVerticiPolilinea::ArcSamplePoints(const TEntityRecord &record, std::vector<TRpoint> &buffer,
                                             bool forward, int &count) const
{
    if (record.type() != etShape || !(record.flags() & (kShapeArc | kShapeCircle)))
        return;
    const bool circle = record.flags() & kShapeCircle;
    const double start = circle ? 0.0 : record.startAngle();
    const double sweep = circle ? 2 * std::numbers::pi : record.usedSweep();
    if (!std::isfinite(start))
        return;
    // Slot 0 is never filled, hence the - 1. At least three free slots are needed because n is
    // never below 2.
    const int free = static_cast<int>(buffer.size()) - 1 - std::max(count, 0);
    if (free < 3 || count < 0)
        return;
    const double step = ArcStep * std::numbers::pi / 180.0;
    // n + 1 points must fit the free slots; a tiny or unusable step is coarsened to fit.
    double wanted = (step > 0 && std::isfinite(step)) ? std::round(std::fabs(sweep / step)) + 1 : free - 1.0;
    if (!std::isfinite(wanted) || wanted > free - 1)
        wanted = free - 1;
    // n counts intervals. A 90 degree sweep at step 6 gives 15 + 1 = 16 intervals of 5.625
    // degrees, hence 17 points.
    const int n = std::max(2, static_cast<int>(wanted));
    const double w = sweep / n;
    const TRpoint c = record.p4();
    const double r = record.radius();
    for (int j = 0; j <= n; ++j) {
        // Backward runs the same samples from the far end, so an arc can be joined to a polyline
        // travelling against its sweep.
        const int k = forward ? j : n - j;
        const double a = start + k * w;
        buffer[++count] = TRpoint{c.x + r * std::cos(a), c.y + r * std::sin(a), c.z};
    }
}

void TListaVerticiPolilinea::AddArcPoints(const TEntityRecord &record, bool forward)
{
    std::vector<TRpoint> buffer(kArcBufferSlots + 1);
    int count = 0;
    ArcSamplePoints(record, buffer, forward, count);
    // Going through Add drops a first sample that repeats the previous vertex.
    for (int i = 1; i <= count; ++i)
        Add(vertexOf(buffer[i]));
}

void TListaVerticiPolilinea::Insert(const TPolylineVertex &vertex, int i)
{
    if (i < 1 || i > Count() + 1)
        throw EListIndexError("Indice di lista fuori dai limiti (" + std::to_string(i) + ")");
    m_items.insert(m_items.begin() + (i - 1), vertex);
    ZeroLastField();
}

TPolylineVertex TListaVerticiPolilinea::GetVertex(int i) const
{
    if (i < 1 || i > Count())
        return TPolylineVertex{};
    return m_items[i - 1];
}

void TListaVerticiPolilinea::PutVertex(int i, const TPolylineVertex &vertex)
{
    // A position out of range changes no vertex, and there is no duplicate test.
    if (i >= 1 && i <= Count())
        m_items[i - 1] = vertex;
    ZeroLastField();
}

void TListaVerticiPolilinea::Delete(int i)
{
    // Later vertices move down one position, so a loop that deletes should run from the end.
    if (i >= 1 && i <= Count())
        m_items.erase(m_items.begin() + (i - 1));
}

void TListaVerticiPolilinea::ZeroLastField()
{
    // Add, Insert and PutVertex all finish here, so a value given in extra2 does not survive them;
    // extra1 does.
    for (TPolylineVertex &v : m_items)
        v.extra2 = 0;
}

} // namespace drawing
