// Elevations, normals, sections, profiles and line hits read from the triangulated model.
// Point location goes through the query grid; among the triangles it offers, ascending, the
// first that holds the point wins, after the cached one.
#include "alignment/core/curve_stradali.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_index.h"
#include "terrain/core/dtm_internal.h"

#include "platform/core/textfile.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <limits>

namespace terrain {

using namespace detail;

namespace {

// Whether the plan triangle (a, b, c) holds (x, y): inside its box, then on the inner side of
// each edge, within 1e-10.
[[gnu::always_inline]] inline bool holdsPlan(double ax, double ay, double bx, double by, double cx, double cy, double x, double y)
{
    // The box is what bounds a flat triangle: with its corners in line, the cross products below
    // are all near zero anywhere on that line. Writing the test as a negated "inside" also turns
    // away a NaN coordinate, which fails every comparison.
    if (!(x >= std::min({ax, bx, cx}) - 1e-10 && x <= std::max({ax, bx, cx}) + 1e-10 && y >= std::min({ay, by, cy}) - 1e-10
          && y <= std::max({ay, by, cy}) + 1e-10))
        return false;
    // Each product is twice the signed area between an edge and the point, so the 1e-10 slack is
    // an area and not a distance. For (0,0), (4,0), (0,4) and the point (1,1) they are 4, 8 and 4,
    // together twice the triangle's area of 8.
    double c1 = cross(bx - ax, by - ay, x - ax, y - ay);
    double c2 = cross(cx - bx, cy - by, x - bx, y - by);
    double c3 = cross(ax - cx, ay - cy, x - cx, y - cy);
    // A clockwise triangle has its inner side on the negative sign, so the three products are
    // flipped and one comparison serves both windings. A nearly flat triangle keeps its signs.
    if (cross(bx - ax, by - ay, cx - bx, cy - by) <= -1e-10) {
        c1 = -c1;
        c2 = -c2;
        c3 = -c3;
    }
    return c1 >= -1e-10 && c2 >= -1e-10 && c3 >= -1e-10;
}

// The same test read from the model's own arrays, for a cached triangle whose index record can no
// longer be matched. The corners are validated first because they are used as subscripts into
// Points.
bool holds(const TDtm_Eng &e, int32_t t, double x, double y)
{
    if (!e.CornersValid(t))
        return false;
    const TTinTriangle &tr = e.Triangles[t];
    const TRpoint &a = e.Points[tr.a], &b = e.Points[tr.b], &c = e.Points[tr.c];
    return holdsPlan(a.x, a.y, b.x, b.y, c.x, c.y, x, y);
}

// Only the plan coordinates of the record take part; its third component, the elevation, is left
// to the caller.
[[gnu::always_inline]] inline bool holdsPlan(const TIndexedTriangle &r, double x, double y)
{
    return holdsPlan(r.a[0], r.a[1], r.b[0], r.b[1], r.c[0], r.c[1], x, y);
}

// The first of the index's candidates that holds (x, y); empty when none does.
TIndexSlot firstHolding(const TDtmSpatialIndex &index, double x, double y)
{
    return index.first(x, y, [x, y](const TIndexedTriangle &r) __attribute__((always_inline)) { return holdsPlan(r, x, y); });
}

// The nine-parameter cubic triangle with corner slopes from the normals.
class TTriangolo
{
public:
    // Row i of V belongs to corner i: minus the slope along y, then the slope along x, then the
    // elevation. SmoothElevationAt fills it in that order and the formula in At depends on it.
    TTriangolo(const TRpoint P[3], const double V[3][3]) : m_P{P[0], P[1], P[2]}
    {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                m_V[i][k] = V[i][k];
    }
    // Returns false when the triangle is too small or does not hold the point, and leaves z as it
    // was in that case.
    bool At(double x, double y, double &z) const
    {
        const TRpoint &a = m_P[0], &b = m_P[1], &c = m_P[2];
        // The area is signed and divides the area coordinates below, so the sign cancels and
        // either winding works. Areas under 0.001 are refused before the division.
        const double area = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        if (std::fabs(area) < 0.001)
            return false;
        double L[3];
        // Area coordinates: L[i] is the share of the triangle facing corner i, 1 at that corner
        // and 0 on the opposite edge. For (0,0), (4,0), (0,4) and the point (1,1) they are 0.5,
        // 0.25 and 0.25.
        L[0] = ((b.x - x) * (c.y - y) - (c.x - x) * (b.y - y)) / (2 * area);
        L[1] = ((c.x - x) * (a.y - y) - (a.x - x) * (c.y - y)) / (2 * area);
        L[2] = ((a.x - x) * (b.y - y) - (b.x - x) * (a.y - y)) / (2 * area);
        // The slack is on the lower bound only: a point may lie outside an edge by a thousandth of
        // the height over it, so neighbouring triangles can both accept a point near their common
        // edge.
        for (double l : L)
            if (l < -0.001 || l > 1)
                return false;
        // The three shares add up to 1 by construction, so this trips only when rounding has
        // spoiled them.
        if (std::fabs(L[0] + L[1] + L[2] - 1) > 0.001)
            return false;
        // The term shared by the slope weights; it vanishes on all three edges because one of the
        // coordinates is zero there.
        const double m = L[0] * L[1] * L[2] / 2;
        z = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const TRpoint &pi = m_P[i], &pj = m_P[j], &pk = m_P[k];
            const double Li = L[i], Lj = L[j], Lk = L[k];
            // At corner i, where Li is 1 and the others 0, the sum reduces to that corner's
            // elevation, so the surface passes through the model's points. On an edge the opposite
            // corner contributes nothing, so two triangles with the same end points and normals
            // meet there without a step. Halfway along an edge the elevation weight is 0.5 + 0.125
            // - 0.125 = 0.5.
            z += m_V[i][2] * (Li + Li * Li * Lj + Li * Li * Lk - Li * Lj * Lj - Li * Lk * Lk)
                + m_V[i][0] * ((Li * Li * Lj + m) * (pi.y - pj.y) - (Li * Li * Lk + m) * (pk.y - pi.y))
                + m_V[i][1] * ((Li * Li * Lj + m) * (pj.x - pi.x) - (Li * Li * Lk + m) * (pi.x - pk.x));
        }
        return true;
    }

private:
    TRpoint m_P[3];
    double m_V[3][3];
};

// The end of a computation over the chosen sections: how many got their ground, the list saved
// when any did.
void finishSections(TDtm_Eng &e, const QString &title, const TModelResult &result)
{
    // The second memo line reads Ok when every chosen section was computed, else the two counts,
    // such as "3 / 5".
    e.SetMemo(1, title);
    e.SetMemo(2, result.computed == result.chosen ? QStringLiteral("Ok")
                                                  : QString::number(result.computed) + QStringLiteral(" / ") + QString::number(result.chosen));
    if (result.computed > 0)
        e.SectionsList->Save();
    if (e.OnPause)
        e.OnPause(1000);
    e.MemoDone();
}

} // namespace

// Returns the triangle's number, or -1 when none holds the point. It neither consults nor sets
// LastTriangle, unlike the two elevation queries.
int32_t TDtm_Eng::FindTriangle(double x, double y)
{
    const TDtmSpatialIndex &ix = index(false);
    const TIndexSlot s = firstHolding(ix, x, y);
    return s.empty() ? -1 : ix.triangle(s).t;
}

// Takes x and y from the point and writes z only on success. The triangle found is remembered,
// which pays off for callers that walk along a line, since successive points often share a
// triangle.
bool TDtm_Eng::ElevationAt(TRpoint &point)
{
    if (TriangleCount <= 0)
        return false;
    // The cache is cleared before the search so that a point off the model leaves nothing
    // remembered; a success sets it again.
    const int32_t cached = LastTriangle;
    LastTriangle = -1;
    // The cached triangle is asked first, through the index's record of it while that record
    // is still the one it found last (the same corners), else through the model's arrays.
    const TDtmSpatialIndex &ix = index(false);
    TIndexSlot slot;
    const TIndexSlot last{m_lastBlock, m_lastEntry};
    bool inCached = false;
    // The upper bound guards against a number left from a larger model. Triangle 1 is not asked
    // through the cache; the index search finds it.
    if (cached >= 2 && cached <= TriangleCount) {
        // Both conditions are needed: SmoothElevationAt changes LastTriangle without touching the
        // remembered slot, so the slot may exist and still describe another triangle.
        if (ix.holds(last) && ix.triangle(last).t == cached) {
            inCached = holdsPlan(ix.triangle(last), point.x, point.y);
            if (inCached)
                slot = last;
        } else {
            inCached = holds(*this, cached, point.x, point.y);
        }
    }
    if (!inCached) {
        slot = firstHolding(ix, point.x, point.y);
        if (slot.empty())
            return false;
    }
    TRpoint a, b, c;
    // The slot is empty here only when the cached triangle was confirmed through the model's
    // arrays, so its corners are read from there and the remembered slot is left alone.
    if (!slot.empty()) {
        const TIndexedTriangle r = ix.triangle(slot);
        LastTriangle = r.t;
        m_lastBlock = slot.block;
        m_lastEntry = slot.entry;
        a = TRpoint{r.a[0], r.a[1], r.a[2]};
        b = TRpoint{r.b[0], r.b[1], r.b[2]};
        c = TRpoint{r.c[0], r.c[1], r.c[2]};
    } else {
        LastTriangle = cached;
        const TTinTriangle &tr = Triangles[cached];
        a = Points[tr.a];
        b = Points[tr.b];
        c = Points[tr.c];
    }
    double nx, ny, nz;
    newellNormal(a, b, c, nx, ny, nz);
    // A triangle that stands vertical or has no area gives no single elevation. Its number stays
    // in LastTriangle, but z is not written.
    if (std::fabs(nz) < 1e-10)
        return false;
    // The plane through b solved for z. With normal (-0.5, 0, 1) and b = (4, 0, 4), x = 1 gives
    // (-2 + 0 + 4 + 0.5) / 1 = 2.5.
    point.z = (nx * b.x + ny * b.y + nz * b.z - nx * point.x - ny * point.y) / nz;
    return true;
}

// Elevation on the curved surface instead of the flat triangle. It depends on Normals, so
// ComputeNormals has to run after a change of the model and before this query.
bool TDtm_Eng::SmoothElevationAt(TRpoint &point)
{
    if (TriangleCount <= 0)
        return false;
    // Decides and evaluates in one go: a triangle is accepted when the cubic surface can be
    // computed at the point, and z is written only then. Both the cached triangle and the index
    // candidates pass through it.
    const auto accepts = [&](int32_t t, double &z) {
        if (!CornersValid(t))
            return false;
        const TTinTriangle &tr = Triangles[t];
        const int32_t c[3] = {tr.a, tr.b, tr.c};
        TRpoint P[3];
        double V[3][3];
        for (int i = 0; i < 3; ++i) {
            const TRpoint &n = Normals[c[i]];
            // The slopes divide by n.z, so a zero, vertical or downward normal at any corner rules
            // out the whole triangle. The negated form refuses NaN as well.
            if (!(n.z > 1e-6))
                return false;
            P[i] = Points[c[i]];
            // A plane with normal n rises by -n.x / n.z along x and by -n.y / n.z along y; the
            // second is stored with its sign reversed. A normal of (-0.5, 0, 1) gives 0 and 0.5.
            V[i][0] = n.y / n.z;
            V[i][1] = -n.x / n.z;
            V[i][2] = P[i].z;
        }
        return TTriangolo(P, V).At(point.x, point.y, z);
    };
    const int32_t cached = LastTriangle;
    LastTriangle = -1;
    double z = 0;
    if (cached >= 2 && cached <= TriangleCount && accepts(cached, z)) {
        LastTriangle = cached;
        point.z = z;
        return true;
    }
    const TDtmSpatialIndex &smooth = index(true);
    const TIndexSlot s = smooth.first(point.x, point.y, [&](const TIndexedTriangle &r) { return accepts(r.t, z); });
    if (s.empty())
        return false;
    // Only the number is remembered, not the slot: this slot belongs to the other index, and
    // ElevationAt compares numbers before it trusts its own.
    LastTriangle = smooth.triangle(s).t;
    point.z = z;
    return true;
}

// Off the model, or on a triangle without area, the answer is the vertical (0, 0, 1), so callers
// never receive a zero vector and cannot tell these cases from level ground.
TRpoint TDtm_Eng::NormalAt(const TRpoint &point)
{
    const int32_t t = FindTriangle(point.x, point.y);
    if (t < 0)
        return TRpoint{0, 0, 1};
    TRpoint n;
    foundation::TriangleNormal(Points[Triangles[t].a], Points[Triangles[t].b], Points[Triangles[t].c], n);
    if (std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) < 1e-10)
        return TRpoint{0, 0, 1};
    return n;
}

// Gives each point the direction of the sum of its triangles' normals, so a triangle weighs by the
// length TriangleNormal gives it.
void TDtm_Eng::ComputeNormals()
{
    SetMemo(1, QStringLiteral("Calcolo normali"));
    // Points are numbered from 1, hence the extra entry: Normals must hold at least PointCount +
    // 1. Old sums have to be cleared because the loop below only adds.
    std::fill(Normals.begin(), Normals.begin() + PointCount + 1, TRpoint{});
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        if (!CornersValid(t))
            continue;
        if (t % 1000 == 0)
            SetMemo(2, QStringLiteral("Triangolo n° ") + QString::number(t));
        const TTinTriangle &tr = Triangles[t];
        TRpoint n;
        foundation::TriangleNormal(Points[tr.a], Points[tr.b], Points[tr.c], n);
        for (int32_t p : {tr.a, tr.b, tr.c}) {
            Normals[p].x += n.x;
            Normals[p].y += n.y;
            Normals[p].z += n.z;
        }
    }
    for (int32_t i = 1; i <= PointCount; ++i) {
        TRpoint &n = Normals[i];
        const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A point with no valid triangle keeps its zero normal, and SmoothElevationAt then refuses
        // the triangles that use it.
        if (l > 1e-10)
            n = TRpoint{n.x / l, n.y / l, n.z / l};
    }
    MemoDone();
}

// The plain form draws walls under the flagged edges, the triangles and the numbered nodes; the
// coloured form draws the triangles and leaves the points to the points book. Without a CAD
// connection nothing happens.
void TDtm_Eng::Draw3DTriangles(bool coloured, bool newDrawing, bool numbering)
{
    if (!Cad)
        return;
    guardedProduct(*this, [&] {
        // The parameter hides the function of the same name, so the call needs its namespace.
        if (newDrawing)
            detail::newDrawing(*this);
        cadCheck(Cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        SetMemo(1, QStringLiteral("Creazione file disegno 3D"));
        double zmin = INFINITY, zmax = -INFINITY;
        for (int32_t i = 1; i <= PointCount; ++i) {
            zmin = std::min(zmin, Points[i].z);
            zmax = std::max(zmax, Points[i].z);
        }
        // The foot of the walls lies 1% of the height range below the lowest point: elevations
        // from 100 to 200 give 99. Without points the limits are still infinite, so 0 is used.
        const double base = PointCount > 0 ? zmin - (zmax - zmin) * 0.01 : 0;
        int32_t h = 0;
        if (!coloured)
            for (int32_t t = 1; t <= TriangleCount; ++t) {
                if (!CornersValid(t))
                    continue;
                const TTinTriangle &tr = Triangles[t];
                const int32_t c[3] = {tr.a, tr.b, tr.c};
                for (int k = 0; k < 3; ++k) {
                    // Edge k runs from corner k to the next one, the last closing on the first.
                    // Only edges flagged 1 get a wall.
                    if (EdgeFlag(t, k) != 1)
                        continue;
                    const TRpoint &p = Points[c[k]], &q = Points[c[(k + 1) % 3]];
                    // The corners go round the wall, along the edge at ground level and back along
                    // the base; another order would cross the quad over itself.
                    cadCheck(Cad->traccia_3D_QUAD(p.x, p.y, p.z, q.x, q.y, q.z, q.x, q.y, base, p.x, p.y, base, false, 0, 0, &h),
                             "traccia_3D_QUAD");
                    if (k == 0) {
                        SetMemo(2, QString::number(t));
                        if (t % 100 == 0)
                            ProcessMessages();
                    }
                }
            }
        for (int32_t t = 1; t <= TriangleCount; ++t) {
            if (!CornersValid(t))
                continue;
            const TTinTriangle &tr = Triangles[t];
            const TRpoint &a = Points[tr.a], &b = Points[tr.b], &c = Points[tr.c];
            cadCheck(Cad->traccia_3D_TRIA(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, coloured, coloured ? 22 : 28, 0, &h),
                     "traccia_3D_TRIA");
            SetMemo(2, QString::number(t));
            // The window stays alive through a drawing of hundreds of thousands of triangles.
            if (t % 1000 == 0)
                ProcessMessages();
            if (numbering) {
                // The label sits over the centroid at the elevation of the highest corner, so a
                // sloping triangle does not cover it. In the coloured form a text height of 0.2 at
                // scale 1000 gives 2 * 0.2 * 1000 / 100 = 4.
                const double height = coloured ? 2 * ContourTextHeight * DrawingScale / 100 : 2.0;
                cadCheck(Cad->traccia_Testo((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, std::max({a.z, b.z, c.z}),
                                            QStringLiteral("T") + QString::number(t), height, 0, true, 2, 0, &h),
                         "traccia_Testo");
            }
        }
        if (!coloured) {
            for (int32_t i = 1; i <= PointCount; ++i) {
                cadCheck(Cad->traccia_Nodo(Points[i].x, Points[i].y, Points[i].z, i, 2.0, 1, 0, &h), "traccia_Nodo");
                if (i % 1000 == 0)
                    ProcessMessages();
            }
        } else if (PointsEditor) {
            PointsEditor->SetTextHeight(ContourTextHeight * DrawingScale / 100);
            // No redraw is requested because the zoom follows at once.
            PointsEditor->DrawPointsAnew(false);
        }
        cadCheck(Cad->Zoom_ex(), "Zoom_ex");
        cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
        if (newDrawing && !coloured)
            saveCompanionDrawing(*this, QStringLiteral("Triangoli3D"));
        MemoDone();
    });
}

// Collects ground points along the trace by one of three methods: 0 cuts the triangles, 1 takes
// model points near the trace, 2 cuts the constraint edges. The working list carries the fraction
// of the trace, 0 to 1, as progressive; distances replace it at the end. With fewer than two
// points out stays empty.
void TDtm_Eng::SectionGround(const TDtmSectionRow &row, int method, foundation::TlistSezione &out)
{
    out.ClearAll();
    const TRpoint P1{row.e1, row.n1, 0}, P2{row.e2, row.n2, 0};
    const double len = foundation::Distance2D(P1, P2);
    foundation::TlistSezione list;
    const auto add = [&](double t, double e, double n, double z) {
        foundation::TSectionPoint p;
        p.east = e;
        p.north = n;
        p.elevation = z;
        p.progressive = t;
        list.AddItem(p);
    };
    if (len >= 0.001) {
        // One millimetre as a fraction of the trace: 0.00002 for a trace of 50 m. The same
        // fraction is applied to the edges, where its length varies with the edge.
        const double tol = 0.001 / len;
        if (method == 0) {
            for (int32_t t = 1; t <= TriangleCount; ++t) {
                if (!CornersValid(t))
                    continue;
                const TTinTriangle &tr = Triangles[t];
                const int32_t c[3] = {tr.a, tr.b, tr.c};
                double ts[2];
                TRpoint at[2];
                int found = 0;
                for (int k = 0; k < 3 && found < 2; ++k) {
                    const TRpoint &a = Points[c[k]], &b = Points[c[(k + 1) % 3]];
                    double tt = 0, u = 0;
                    if (!foundation::SegmentIntersectionParams(P1, P2, a, b, tt, u))
                        continue;
                    if (!(tt > -tol && tt < 1 + tol && u > -tol && u < 1 + tol))
                        continue;
                    // A trace through a corner meets two edges at the same place. The repeat is
                    // dropped so that the third edge can still supply the second crossing.
                    if (found == 1 && std::fabs(tt - ts[0]) < tol)
                        continue;
                    ts[found] = tt;
                    at[found] = TRpoint{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z)};
                    ++found;
                }
                if (found == 2 && ts[1] < ts[0]) {
                    std::swap(ts[0], ts[1]);
                    std::swap(at[0], at[1]);
                }
                // The two ends are left out here because they are added once each below, from the
                // elevation of the model there.
                for (int k = 0; k < found; ++k)
                    if (ts[k] > 1e-10 && ts[k] < 0.9999999999)
                        add(ts[k], at[k].x, at[k].y, at[k].z);
            }
            for (const double t : {0.0, 1.0}) {
                TRpoint q = t == 0 ? P1 : P2;
                if (ElevationAt(q))
                    add(t, q.x, q.y, q.z);
            }
        } else if (method == 1) {
            // The point is placed at its foot on the trace but keeps its own elevation, so a point
            // 0.3 off the trace counts as if it lay on it when the tolerance is larger.
            for (int32_t i = 1; i <= PointCount; ++i) {
                double t = 0;
                TRpoint foot;
                if (!foundation::PerpendicularFootPlan(P1, P2, Points[i], t, foot))
                    continue;
                if (t > -tol && t < 1 + tol && foundation::Distance2D(foot, Points[i]) < SectionTolerance)
                    add(t, foot.x, foot.y, Points[i].z);
            }
        } else if (method == 2) {
            for (int32_t i = 1; i <= EdgeCount; ++i) {
                const TDtmEdge &ed = Edges[i];
                if (ed.a < 1 || ed.b < 1 || ed.a > PointCount || ed.b > PointCount)
                    continue;
                const TRpoint &a = Points[ed.a], &b = Points[ed.b];
                TRpoint p;
                double t = 0, u = 0;
                const int kind = foundation::IntersectLines3D(P1, P2, a, b, p, t, u);
                if (kind == 1 && t > -tol && t < 1 + tol && u > -tol && u < 1 + tol) {
                    // The trace has elevation 0 throughout, so the ground elevation is
                    // interpolated on the edge.
                    add(t, p.x, p.y, a.z + u * (b.z - a.z));
                } else if (kind == 2) {
                    // Here the ends of the trace are projected onto the edge and kept where the
                    // foot falls within it; k serves both as the end and as its fraction, 0 or 1.
                    for (int k = 0; k < 2; ++k) {
                        double ue = 0;
                        TRpoint f;
                        if (foundation::PerpendicularFootPlan(a, b, k == 0 ? P1 : P2, ue, f) && ue > -tol && ue < 1 + tol)
                            add(k, f.x, f.y, f.z);
                    }
                }
            }
        }
    }
    if (list.count() < 2)
        return;
    // Names by position, progressives from the origin.
    for (int i = 1; i <= list.count(); ++i) {
        foundation::TSectionPoint p;
        list.GetItem(i, p);
        p.name = QString::number(i);
        // With the origin 20 along the trace, a point 12.5 from the first end gets -7.5.
        p.progressive = foundation::Distance2D(P1, TRpoint{p.east, p.north, 0}) - row.origin;
        out.AddItem(p);
    }
}

// Computes the ground line of every numbered row and reports how many were chosen and computed,
// which got no ground and which kept their old level at the origin.
TModelResult TDtm_Eng::ComputeSections(int method)
{
    TModelResult result;
    SetMemo(1, QStringLiteral("CALCOLA SEZIONI DA DTM"));
    SectionMethod = method;
    if (!SectionsList || !SectionEditor || SectionsList->RowCount() <= 0)
        return result;
    // Why a section got no ground line, by method.
    result.reason = method == 1   ? tr("meno di due punti del modello entro la tolleranza fuori asse di") + QStringLiteral(" ")
                                        + foundation::FloatToText3(SectionTolerance) + QStringLiteral(" m")
                    : method == 2 ? tr("meno di due vincoli del modello attraversano la traccia")
                                  : tr("la traccia non incontra il modello");
    // Read once, so all the rows of a run fill the same level index.
    const int32_t layerIndex = SectionsList->CurrentLayerIndex();
    for (int32_t r = 1; r <= SectionsList->RowCount(); ++r) {
        const TDtmSectionRow row = SectionsList->Row(r);
        if (row.number <= 0)
            continue;
        ++result.chosen;
        SetMemo(2, QStringLiteral("SEZIONE n° : ") + row.name);
        foundation::TlistSezione out;
        SectionGround(row, method, out);
        // Fewer than two points are no ground line: the section keeps the lines it holds.
        if (out.count() < 2) {
            result.withoutGround << row.name;
            continue;
        }
        // The order matters: the editor must hold this row's points before the layer is saved, and
        // LevelAtOrigin afterwards answers for that same layer.
        SectionEditor->TakeSectionPoints(row, out);
        ProcessMessages();
        SectionEditor->SaveEditedLayer();
        // A ground line that misses the origin (the model does not reach it) gives no level
        // there: the section keeps the one it had, and is named.
        double level = 0;
        if (SectionEditor->LevelAtOrigin(level))
            SectionsList->SetRowLevel(r, layerIndex, true, level);
        else
            result.levelKept << row.name;
        // Counted even when the origin level was kept, since the ground line itself was stored.
        ++result.computed;
    }
    finishSections(*this, QStringLiteral("SEZIONI CALCOLATE"), result);
    return result;
}

namespace detail {

// Divides each element of the axis into equal parts and returns the stations with their plan
// positions, in element order.
std::vector<TProfileSample> profileSamples(const alignment::TPercors &path, double step)
{
    std::vector<TProfileSample> samples;
    // Guards the division below, and refuses NaN too.
    if (!(step >= 1e-6))
        return samples;
    for (int e = 0; e < path.Count(); ++e) {
        const alignment::TElemStradale *el = path.Element(e);
        const double s0 = el->StartProgressive(), s1 = el->EndProgressive();
        const double length = s1 - s0;
        if (length < 0.01)
            continue;
        // The added interval keeps k at least 1 and the spacing below the requested step. A length
        // of 100 with step 30 rounds to 3, becomes 4 intervals and gives stations every 25.
        const long long k = roundEven(length / step) + 1;
        const double delta = length / static_cast<double>(k);
        // Later elements skip their first station, which is the end of the element before;
        // otherwise each joint would appear twice.
        for (long long u = (e == 0 ? 0 : 1); u <= k; ++u) {
            const double prog = s0 + static_cast<double>(u) * delta;
            TRpoint normal, pt;
            if (!el->PointAt(prog, normal, pt))
                continue;
            samples.push_back(TProfileSample{prog, pt, e});
        }
    }
    return samples;
}

} // namespace detail

// Samples the elevations along the current axis, merges stations that lie in line within the
// precision, and writes the result to the profile's file.
TModelResult TDtm_Eng::ComputeProfile(const QString &name, double step, double precision)
{
    TModelResult result;
    if (!(step >= 1e-6) || !VertexEditor || !VertexEditor->Percors())
        return result;
    result.chosen = 1;
    const alignment::TPercors &path = *VertexEditor->Percors();
    SetMemo(1, QStringLiteral("ATTENDERE CALCOLO PROFILO DA DTM"));
    std::vector<std::pair<double, double>> prof;
    int element = -1;
    for (const TProfileSample &sample : profileSamples(path, step)) {
        if (sample.element != element) {
            element = sample.element;
            SetMemo(2, QStringLiteral("ELEMENTO n° : ") + QString::number(element + 1) + QStringLiteral(" / ")
                           + QString::number(prof.size()) + QStringLiteral(" ") + path.Element(element)->ShortLabel());
        }
        const double prog = sample.progressive;
        TRpoint pt = sample.at;
        // Stations off the model are skipped, so the profile runs straight across a gap.
        if (!ElevationAt(pt))
            continue;
        const double z = pt.z;
        if (prof.size() < 2) {
            prof.emplace_back(prog, z);
            continue;
        }
        const auto [p1, z1] = prof[prof.size() - 2];
        const auto [p2, z2] = prof.back();
        // This starting value is far enough from z that the station is kept as a new point when
        // the last two are too close to give a slope.
        double predicted = z + 100 * precision;
        if (p2 - p1 > 0.001)
            predicted = z2 + (prog - p2) * (z2 - z1) / (p2 - p1);
        // With points (0, 100) and (10, 101), station 20 is predicted at 102. If the model says
        // 102.003 and the precision is 0.01, the last point moves to (20, 102). The predicted
        // value is stored because the measured one would tilt the line slightly at every merge.
        if (std::fabs(predicted - z) < precision)
            prof.back() = {prog, predicted};
        else
            prof.emplace_back(prog, z);
    }
    // An axis the model gave no point keeps the profile it had.
    if (prof.empty()) {
        result.withoutGround << VertexEditor->AxisName();
        result.reason = tr("l'asse non incontra il modello");
        MemoDone();
        return result;
    }
    QByteArray bytes;
    // The type of the argument decides how many bytes are written, so the file layout rests on it:
    // a 32-bit count, then a progressive and an elevation as doubles for each point, all
    // little-endian.
    const auto put = [&](auto v) {
        char b[sizeof(v)];
        qToLittleEndian(v, b);
        bytes.append(b, sizeof(v));
    };
    put(static_cast<int32_t>(prof.size()));
    for (const auto &[p, z] : prof) {
        put(p);
        put(z);
    }
    const QString file = foundation::ProfileFromDtmFileName(VertexEditor->ProjectBase(), VertexEditor->AxisName(), name);
    QString error;
    // On failure computed stays 0, so the caller can tell that no profile was stored.
    if (platform::writeFileAtomic(file, bytes, &error))
        result.computed = 1;
    else
        ShowError(error); // names the file and the reason
    if (OnPause)
        OnPause(1000);
    MemoDone();
    return result;
}

// Sets the given level index of each numbered row to the elevation of the model at the section's
// origin. Here level is the index, whereas in ComputeSections the variable of that name is an
// elevation.
TModelResult TDtm_Eng::ComputeAxisLevels(int32_t level)
{
    TModelResult result;
    SetMemo(1, QStringLiteral("CALCOLA QUOTE IN ASSE DA DTM"));
    if (!SectionsList)
        return result;
    result.reason = tr("origine fuori dal modello");
    for (int32_t r = 1; r <= SectionsList->RowCount(); ++r) {
        const TDtmSectionRow row = SectionsList->Row(r);
        if (row.number <= 0)
            continue;
        ++result.chosen;
        SetMemo(2, QStringLiteral("SEZIONE n° : ") + row.name);
        TRpoint p{row.originE, row.originN, 0};
        // An origin off the model keeps the level it had.
        if (!ElevationAt(p)) {
            result.withoutGround << row.name;
            continue;
        }
        SectionsList->SetRowLevel(r, level, true, p.z);
        ++result.computed;
    }
    finishSections(*this, QStringLiteral("QUOTE CALCOLATE"), result);
    return result;
}

// Follows two rays from A, one through B and one through C, and gives the nearest hit of the two.
// When it returns false, hit has not been written.
bool TDtm_Eng::LineHitsModel(const TRpoint &A, const TRpoint &B, const TRpoint &C, TRpoint &hit)
{
    // The nearest hit by ray parameter; equal parameters go to the lower triangle number, then
    // to the ray through B, as a scan of the triangles in order would decide.
    bool any = false;
    // The best hit is shared by both rays, so the second walk can stop as soon as it passes what
    // the first one found.
    double best = 0;
    int32_t bestTriangle = 0;
    int bestRay = 0;
    if (TriangleCount <= 0)
        return false;
    const TDtmSpatialIndex &ix = index(false);
    const TRpoint *targets[2] = {&B, &C};
    for (int ray = 0; ray < 2; ++ray) {
        const TRpoint &to = *targets[ray];
        // The hit lies on the ray's plan line: a triangle wholly on one side of it (by more than
        // rounding could move the hit) is passed over before its plane is formed.
        const double ux = to.x - A.x, uy = to.y - A.y;
        const double planLength = std::hypot(ux, uy);
        // The products below are a distance from the line times planLength, so the margin is
        // scaled likewise. For A = (500000, 4500000) it amounts to 0.000001 + 0.000005 = 0.000006
        // in plan.
        const double side = (1e-6 + 1e-12 * (std::fabs(A.x) + std::fabs(A.y))) * planLength;
        auto test = [&](const TIndexedTriangle &tri) {
            const double sa = ux * (tri.a[1] - A.y) - uy * (tri.a[0] - A.x);
            const double sb = ux * (tri.b[1] - A.y) - uy * (tri.b[0] - A.x);
            const double sc = ux * (tri.c[1] - A.y) - uy * (tri.c[0] - A.x);
            if ((sa > side && sb > side && sc > side) || (sa < -side && sb < -side && sc < -side))
                return;
            const TRpoint a{tri.a[0], tri.a[1], tri.a[2]}, b{tri.b[0], tri.b[1], tri.b[2]}, c{tri.c[0], tri.c[1], tri.c[2]};
            TRpoint x;
            double par = 0;
            // Only hits ahead of A count; the plane alone would also be met behind it.
            if (!foundation::LinePlaneIntersection(A, to, a, b, c, x, par) || !(par > 0))
                return;
            // A line that starts on the ground would otherwise hit the triangle under its own
            // start.
            if (std::hypot(x.x - A.x, x.y - A.y) < 0.01)
                return;
            const double c1 = cross(b.x - a.x, b.y - a.y, x.x - a.x, x.y - a.y);
            const double c2 = cross(c.x - b.x, c.y - b.y, x.x - b.x, x.y - b.y);
            const double c3 = cross(a.x - c.x, a.y - c.y, x.x - c.x, x.y - c.y);
            // Either winding is accepted by requiring the three products to share a sign, within
            // the slack.
            const bool inside = (c1 >= -1e-10 && c2 >= -1e-10 && c3 >= -1e-10) || (c1 <= 1e-10 && c2 <= 1e-10 && c3 <= 1e-10);
            if (!inside)
                return;
            // The walk meets triangles in the order of the cells, not of their numbers, so ties
            // must be settled explicitly to keep the result independent of the path. Testing the
            // same triangle again on the same ray changes nothing.
            if (!any || par < best || (par == best && (tri.t < bestTriangle || (tri.t == bestTriangle && ray < bestRay)))) {
                any = true;
                best = par;
                bestTriangle = tri.t;
                bestRay = ray;
                hit = x;
            }
        };
        // A hit lies in a cell that lists its triangle, so once the walk is half a cell past
        // the best parameter nothing nearer is left. A ray without plan direction meets nothing
        // far enough from A.
        ix.visitAlong(A.x, A.y, to.x - A.x, to.y - A.y, std::numeric_limits<double>::infinity(), test,
                      [&](double p, double step) { return any && p > best + step; });
    }
    return any;
}

} // namespace terrain
