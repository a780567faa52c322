/*
 * Turns a closed outline into a triangulated model, either the platform alone or with slopes that
 * run from its edge to a support model. PrepareBuild classes the corners, finds where the slopes
 * land, adds vertices to the outline and finds the landings again; CompleteBuild then adds those
 * toes as model points, sets boundary and edges, and triangulates. Between the two, SlopeCoverage
 * can tell how many slopes found no ground. Outline vertices and model points count from 1, while
 * ToePoints counts from 0. Toe indices hold only for the outline they were computed on, so a
 * change of the outline calls for ComputeToes again.
 */
#include "terrain/core/PlatformModel.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_internal.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace terrain {

using detail::cadCheck;
using detail::tr;
using foundation::ETerravox;

namespace {

// Edges shorter than this in plan have no direction.
constexpr double kPlatformPlanTolerance = 1e-10;

double platformPlanLength(const TDatoVerticePoligono &a, const TDatoVerticePoligono &b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

TRpoint platformPosition(const TDatoVerticePoligono &v)
{
    return TRpoint{v.x, v.y, v.z};
}

// PrepareBuild classes the vertices before any are inserted, so the kind given here stays for the
// rest of the build.
TDatoVerticePoligono platformInserted(const TRpoint &p, uint8_t kind)
{
    TDatoVerticePoligono v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.kind = kind;
    return v;
}

} // namespace

TmodelloPoligonoDTM::TmodelloPoligonoDTM(IDtmMemo *memo, kelvast::IComKelvast *cad, const QString &fileName,
                                         const TDtmCapacity &capacity)
    : TDtm_Eng(memo, capacity)
{
    Name = fileName;
    Cad = cad;
    // The outline makes long thin triangles that the own triangulation must accept.
    SearchRadius = 50000000.0;
    MinAngle = 1e-5;
}

TmodelloPoligonoDTM::~TmodelloPoligonoDTM()
{
    Outline.clear();
    ToePoints.clear();
}

// Neighbours wrap round the ring: with 5 vertices the one before 1 is 5, and NextIndex(5) is 1.
// Below 3 vertices both give 0, which is no vertex.
int32_t TmodelloPoligonoDTM::PrevIndex(int32_t i) const
{
    const int32_t n = vertexCount();
    if (n < 3)
        return 0;
    return i <= 1 ? n : i - 1;
}

int32_t TmodelloPoligonoDTM::NextIndex(int32_t i) const
{
    const int32_t n = vertexCount();
    if (n < 3)
        return 0;
    return i >= n ? 1 : i + 1;
}

// The feet inserted beside a concave corner use that corner's toe, so they add no model point and
// no boundary point of their own.
bool TmodelloPoligonoDTM::IsOwnToeVertex(int32_t i) const
{
    const uint8_t k = vertex(i).kind;
    return k != kVertexBeforeConcave && k != kVertexAfterConcave;
}

// Refreshes the closed ring, its index and the turning sense, which VertexKind and ToePoint read.
// It has to run again after the outline changes, or toes would be tested against the former shape.
void TmodelloPoligonoDTM::FindOrientation()
{
    const int32_t n = vertexCount();
    m_ring.clear();
    for (const TDatoVerticePoligono &v : Outline)
        m_ring.push_back(platformPosition(v));
    if (n > 0)
        m_ring.push_back(m_ring.front());
    // The sign of the area decides: a probe point beside the first edge misses the interior of
    // outlines narrower than its offset.
    Orientation = foundation::IsPolygonCounterClockwise(m_ring, n) ? 1 : -1;
    // Every toe direction is tried against the outline: through its index.
    m_ringIndex = n > 0 ? std::make_unique<foundation::TPolygonIndex>(m_ring, n) : nullptr;
}

uint8_t TmodelloPoligonoDTM::VertexKind(int32_t i) const
{
    const TDatoVerticePoligono &p = vertex(PrevIndex(i));
    const TDatoVerticePoligono &v = vertex(i);
    const TDatoVerticePoligono &q = vertex(NextIndex(i));
    // Multiplying by Orientation makes the answer independent of the drawing direction. A square's
    // corner with edges of 10 turns by +100 counterclockwise and -100 clockwise; times 1 and -1
    // both are positive, hence convex.
    const double c = detail::cross(v.x - p.x, v.y - p.y, q.x - v.x, q.y - v.y);
    const int s = foundation::SignMm(c) * Orientation;
    if (s == 0)
        return kVertexStraight;
    return s > 0 ? kVertexConvex : kVertexConcave;
}

// The two edges that meet at the vertex each carry a slope plane, and the toe lies on the line
// where these planes cross, one metre out in plan. ProjectToes later uses it as the direction of a
// ray.
bool TmodelloPoligonoDTM::ToePoint(int32_t i, double slope, TRpoint &toe) const
{
    const TRpoint P = platformPosition(vertex(PrevIndex(i)));
    const TRpoint V = platformPosition(vertex(i));
    const TRpoint Q = platformPosition(vertex(NextIndex(i)));
    TRpoint n1, n2;
    // The signed slope tilts both planes to the same side of the outline whichever way it is
    // drawn.
    if (!foundation::SlopedPlaneNormal(P, V, Orientation * slope, n1) ||
        !foundation::SlopedPlaneNormal(V, Q, Orientation * slope, n2))
        return false;
    double a = 0, b = 0;
    if (!foundation::PlanesIntersectionDirection(a, b, n1.x, n1.y, n1.z, n2.x, n2.y, n2.z))
        return false;
    // This solves a*dx + b*dy = 0: a = 1 and b = 2 give (1, -0.5), cut to unit length below. With
    // b near zero the quotient is of no use and both values are replaced.
    double dx = 1.0, dy = -a / b;
    if (std::fabs(b) <= kPlatformPlanTolerance) {
        dx = n1.x;
        dy = n1.y;
    }
    const double len = std::hypot(dx, dy);
    // A level slope plane has no direction of fall.
    if (len <= kPlatformPlanTolerance)
        return false;
    dx /= len;
    dy /= len;
    // The crossing line runs both ways from the vertex. One way is tried, and when it lands inside
    // or on the outline the opposite one is taken. The height stays 0 until the direction is
    // settled.
    toe = TRpoint{V.x + dx, V.y + dy, 0};
    const bool inside = m_ringIndex && m_ringIndex->EdgeCount() == vertexCount() ? m_ringIndex->InsideOrOn(toe)
                                                                                 : foundation::PointInOrOnPolygon(m_ring, vertexCount(), toe);
    if (inside) {
        dx = -dx;
        dy = -dy;
        toe = TRpoint{V.x + dx, V.y + dy, 0};
    }
    // The drop is read from the first plane along the chosen direction. A normal of (0.5, 0, 1)
    // and the diagonal (0.707, 0.707) give 0.354 per metre, less than the 0.5 straight down the
    // slope. The absolute value keeps the toe from rising above the vertex; cuts are handled by
    // the mirrored ray in ProjectToes.
    toe.z = V.z - std::fabs((n1.x * dx + n1.y * dy) / n1.z);
    return true;
}

void TmodelloPoligonoDTM::ComputeToes(double slope)
{
    const int32_t n = vertexCount();
    if (n < 3)
        return;
    FindOrientation();
    // Toe k - 1 belongs to vertex k, one for each vertex, the feet beside concave corners included
    // until ShareCornerToes redirects them.
    ToePoints.assign(static_cast<size_t>(n), TRpoint{});
    for (int32_t k = 1; k <= n; ++k) {
        TDatoVerticePoligono &v = vertex(k);
        v.toeCount = 0;
        TRpoint t;
        // One vertex without a toe stops the whole build. PrepareBuild has already cleared Valid
        // and m_prepared, so nothing half made can be completed.
        if (!ToePoint(k, slope, t))
            throw ETerravox(tr("Errore nella generazione della scarpa\r\nVertice n°") + QString::number(k));
        v.toeCount = 1;
        v.toes[0] = k - 1;
        ToePoints[static_cast<size_t>(k - 1)] = t;
    }
}

// Replaces each toe one metre out by the point where its ray meets the support model. The toes are
// overwritten in place, so they must come fresh from ComputeToes.
void TmodelloPoligonoDTM::ProjectToes(TDtm_Eng *support)
{
    if (!support || support->Valid == 0 || support->TriangleCount <= 0)
        throw ETerravox(tr("Modello numerico di supporto non corretto"));
    for (TDatoVerticePoligono &v : Outline) {
        const TRpoint V = platformPosition(v);
        v.onGround = false;
        // A vertex on the ground starts its slope there: a slope of no height meets the ground
        // where it starts. The rays below cannot tell it (a hit closer than 1 cm in plan does not
        // count) and may meet the ground far off instead. On the ground is within the height
        // the slope falls over that centimetre (the toe one metre out gives its fall), or half a
        // millimetre, the file's rounding.
        if (v.toeCount > 0) {
            TRpoint ground{V.x, V.y, 0};
            // A toe that falls 0.5 in its metre allows 0.005 between vertex and ground; one that
            // falls 0.02 would allow 0.0002, so the floor of 0.0005 applies.
            const double fall = std::fabs(V.z - ToePoints[static_cast<size_t>(v.toes[0])].z);
            if (support->ElevationAt(ground) && std::fabs(ground.z - V.z) <= std::max(0.01 * fall, 0.0005)) {
                v.toeCount = 0;
                // The flag tells this vertex from one whose slope missed the support: both have no
                // toe, but SlopeCoverage counts only the miss as outside.
                v.onGround = true;
                continue;
            }
        }
        bool hitAll = true;
        for (int32_t k = 0; k < v.toeCount; ++k) {
            // With the vertex at 100 and the toe at 99.5, the mirrored point is at 100.5: the same
            // plan direction, rising instead of falling.
            TRpoint &t = ToePoints[static_cast<size_t>(v.toes[static_cast<size_t>(k)])];
            // Down through the toe for fill, up through its mirror for cut.
            const TRpoint mirrored{t.x, t.y, 2 * V.z - t.z};
            TRpoint hit;
            if (support->LineHitsModel(V, t, mirrored, hit))
                t = hit;
            else
                hitAll = false;
        }
        // Without a toe, the model's boundary passes through the vertex itself.
        if (!hitAll)
            v.toeCount = 0;
    }
}

// Points the feet beside a concave corner to the corner's toe in place of the one computed for
// them. It must run before the model points are added: a foot's own toe never becomes a model
// point, so its edge would lead to point 0.
void TmodelloPoligonoDTM::ShareCornerToes()
{
    const int32_t n = vertexCount();
    for (int32_t i = 1; i <= n; ++i) {
        TDatoVerticePoligono &v = vertex(i);
        int32_t corner = 0;
        if (v.kind == kVertexBeforeConcave)
            corner = NextIndex(i);
        else if (v.kind == kVertexAfterConcave)
            corner = PrevIndex(i);
        if (corner == 0)
            continue;
        const TDatoVerticePoligono &c = vertex(corner);
        // A corner whose slope missed the support model has nothing to share.
        v.toeCount = c.toeCount > 0 ? 1 : 0;
        v.toes[0] = c.toes[0];
    }
}

// At a concave corner the slopes of both edges close in on one toe. Perpendiculars from that toe
// to the two edges give the feet where the shared part begins, and these become vertices on either
// side of the corner.
void TmodelloPoligonoDTM::insertConcaveFeet()
{
    const int32_t n = vertexCount();
    TarrayDatiVerticiPoligono rebuilt;
    rebuilt.reserve(Outline.size() * 3);
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &c = vertex(i);
        if (c.kind != kVertexConcave || c.toeCount == 0) {
            rebuilt.push_back(c);
            continue;
        }
        const TRpoint C = platformPosition(c);
        const TRpoint T = ToePoints[static_cast<size_t>(c.toes[0])];
        double t = 0;
        TRpoint f;
        // The bounds on t drop a foot that would fall on the corner, on or next to the neighbour,
        // or off the edge. The foot on the previous edge goes in before the corner and the other
        // after it, which keeps the ring in order.
        if (foundation::PerpendicularFoot3D(C, platformPosition(vertex(PrevIndex(i))), T, t, f) && t >= 1e-10 &&
            t < 0.999)
            rebuilt.push_back(platformInserted(f, kVertexBeforeConcave));
        rebuilt.push_back(c);
        if (foundation::PerpendicularFoot3D(C, platformPosition(vertex(NextIndex(i))), T, t, f) && t >= 1e-10 &&
            t < 0.999)
            rebuilt.push_back(platformInserted(f, kVertexAfterConcave));
    }
    Outline = std::move(rebuilt);
}

void TmodelloPoligonoDTM::densify(double step)
{
    const int32_t n = vertexCount();
    TarrayDatiVerticiPoligono dense;
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &a = vertex(i);
        const TDatoVerticePoligono &b = vertex(NextIndex(i));
        const double len = platformPlanLength(a, b);
        // Number of pieces of the edge. With a step of 3, an edge of 10 gives 3 pieces and two new
        // vertices; an edge of 1 rounds to 0 and is still halved.
        long long w = 1;
        // An edge without plan length gets no copies of its ends.
        if (len > kPlatformPlanTolerance)
            w = std::max(2LL, detail::roundEven(len / step));
        // Edges at a concave corner stay whole, so its feet remain its direct neighbours, as
        // ShareCornerToes expects.
        if (a.kind == kVertexConcave || b.kind == kVertexConcave)
            w = 1;
        dense.push_back(a);
        for (long long v = 1; v < w; ++v) {
            const double r = static_cast<double>(v) / static_cast<double>(w);
            const TRpoint p{a.x + (b.x - a.x) * r, a.y + (b.y - a.y) * r, a.z + (b.z - a.z) * r};
            dense.push_back(platformInserted(p, kVertexStraight));
        }
    }
    Outline = std::move(dense);
}

// Vertex i becomes model point i and slot 0 stays unused. The edges and the boundary ring use
// vertex numbers as point numbers on this ground, and the toes are appended after them.
void TmodelloPoligonoDTM::copyOutlineToPoints()
{
    const int32_t n = vertexCount();
    for (int32_t i = 1; i <= n; ++i)
        Points[static_cast<size_t>(i)] = platformPosition(vertex(i));
    PointCount = n;
}

int32_t TmodelloPoligonoDTM::DrawOutline()
{
    if (!Cad)
        return 0;
    const int32_t n = vertexCount();
    int32_t head = 0, value = 0;
    cadCheck(Cad->Nuovo_Blocco(QStringLiteral("MODELLI3D_SCARPATE"), 0, 0, 0, &head), "Nuovo_Blocco");
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &a = vertex(i);
        const TDatoVerticePoligono &b = vertex(NextIndex(i));
        int32_t h = 0;
        cadCheck(Cad->traccia_retta(a.x, a.y, a.z, b.x, b.y, b.z, 0, 0, &h), "traccia_retta");
    }
    // Feet beside a concave corner get a line too, to the toe they share with it once
    // ShareCornerToes has run.
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &a = vertex(i);
        for (int32_t k = 0; k < a.toeCount; ++k) {
            const TRpoint &t = ToePoints[static_cast<size_t>(a.toes[static_cast<size_t>(k)])];
            int32_t h = 0;
            cadCheck(Cad->traccia_retta(a.x, a.y, a.z, t.x, t.y, t.z, 1, 0, &h), "traccia_retta");
        }
    }
    cadCheck(Cad->Fine_Blocco(0, &value), "Fine_Blocco");
    return std::max(head, 0);
}

void TmodelloPoligonoDTM::addModelPointsAndConstraints()
{
    const int32_t n = vertexCount();
    // Model point of each toe point.
    std::vector<int32_t> toeModel(ToePoints.size(), 0);
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &v = vertex(i);
        if (!IsOwnToeVertex(i))
            continue;
        // With 4 vertices that each have a toe, the toes become model points 5 to 8, and toeModel
        // turns toe 0 into 5 and toe 3 into 8.
        for (int32_t k = 0; k < v.toeCount; ++k) {
            const int32_t t = v.toes[static_cast<size_t>(k)];
            if (PointCount >= Capacity().points)
                throw ETerravox(tr("Capacità del modello superata: ") + tr("punti"));
            Points[static_cast<size_t>(++PointCount)] = ToePoints[static_cast<size_t>(t)];
            toeModel[static_cast<size_t>(t)] = PointCount;
        }
    }

    // The outer boundary runs from toe to toe and steps back to the platform's own vertex where
    // there is none. Feet are skipped, as their shared toe is already in the ring through the
    // corner.
    std::vector<int32_t> ring;
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &v = vertex(i);
        if (!IsOwnToeVertex(i))
            continue;
        if (v.toeCount == 0)
            ring.push_back(i);
        for (int32_t k = 0; k < v.toeCount; ++k)
            ring.push_back(toeModel[static_cast<size_t>(v.toes[static_cast<size_t>(k)])]);
    }
    ClearConstraints();
    for (int32_t m : ring)
        if (!AddBoundaryPoint(Points[static_cast<size_t>(m)]))
            throw ETerravox(tr("Capacità del modello superata: ") + tr("vertici di frontiera e fori"));
    CloseBoundary();
    const auto ringSize = static_cast<int32_t>(ring.size());
    // The remainder closes the ring: in a ring of 4, the last point joins to the first.
    for (int32_t k = 0; k < ringSize; ++k)
        AddEdge(ring[static_cast<size_t>(k)], ring[static_cast<size_t>((k + 1) % ringSize)]);

    // The platform's rim now lies inside the boundary, so its edges are added as constraints of
    // their own.
    for (int32_t i = 1; i <= n; ++i)
        AddEdge(i, NextIndex(i));
    // Feet are included here: each is tied to the corner's toe, which has its model point by now.
    for (int32_t i = 1; i <= n; ++i) {
        const TDatoVerticePoligono &v = vertex(i);
        for (int32_t k = 0; k < v.toeCount; ++k)
            AddEdge(i, toeModel[static_cast<size_t>(v.toes[static_cast<size_t>(k)])]);
    }
}

bool TmodelloPoligonoDTM::Build(uint8_t mode, TDtm_Eng *support, double slope, double step)
{
    return PrepareBuild(mode, support, slope, step) && CompleteBuild();
}

// Does everything short of triangulating, so a caller can look at SlopeCoverage before going on.
// With slopes the toes are found twice: first on the given outline, to place the feet of concave
// corners, then on the denser one for the model itself.
bool TmodelloPoligonoDTM::PrepareBuild(uint8_t mode, TDtm_Eng *support, double slope, double step)
{
    // A build that stops part-way leaves no earlier model looking valid.
    Valid = 0;
    m_prepared = false;
    if (vertexCount() < 3)
        return false;
    // Every mode other than 1 builds the platform alone and uses neither support, slope nor step.
    const bool withSlopes = mode == 1;
    // Written as a negation so that a step that is not a number is refused along with zero and
    // negatives.
    if (withSlopes && !(step > 0.0))
        throw ETerravox(tr("Passo di densificazione non valido"));

    FindOrientation();
    for (int32_t i = 1; i <= vertexCount(); ++i) {
        TDatoVerticePoligono &v = vertex(i);
        v.kind = VertexKind(i);
        v.toeCount = 0;
    }
    ToePoints.clear();

    if (withSlopes) {
        ComputeToes(slope);
        ProjectToes(support);
        insertConcaveFeet();
        densify(step);
    }

    // Every outline vertex and (with slopes) one toe each must fit among the model points.
    const int64_t needed = static_cast<int64_t>(vertexCount()) * (withSlopes ? 2 : 1);
    // Checked after densifying, when the vertex count is final, and before Points is filled. A
    // boundary capacity of 500 lets through at most 498 vertices, since 499 + 1 already reaches
    // it.
    if (needed > Capacity().points || vertexCount() + 1 >= Capacity().boundary)
        throw ETerravox(tr("Capacità del modello superata: ") + tr("punti"));

    copyOutlineToPoints();
    ClearConstraints();
    if (!withSlopes) {
        for (int32_t i = 1; i <= vertexCount(); ++i)
            AddBoundaryPoint(Points[static_cast<size_t>(i)]);
        CloseBoundary();
        for (int32_t i = 1; i <= vertexCount(); ++i)
            AddEdge(i, NextIndex(i));
    } else {
        // The first toes belong to the outline before feet and intermediate vertices went in, and
        // their indices no longer fit. Sharing comes last because it copies whether the corner's
        // slope met the support.
        ComputeToes(slope);
        ProjectToes(support);
        ShareCornerToes();
    }
    m_withSlopes = withSlopes;
    // Set only once all steps have passed: an exception above leaves it false and CompleteBuild
    // then refuses.
    m_prepared = true;
    return true;
}

TModelCoverage TmodelloPoligonoDTM::SlopeCoverage() const
{
    TModelCoverage c;
    c.work = TModelCoverage::TWork::Slopes;
    // The result is then empty: with a total of 0, None() is false and Whole() is true. The same
    // happens after CompleteBuild, which clears the flag, so the question has to come before it.
    if (!m_prepared || !m_withSlopes)
        return c;
    // The vertices with a slope of their own; the feet beside a concave corner share its toe.
    for (int32_t i = 1; i <= vertexCount(); ++i) {
        if (!IsOwnToeVertex(i))
            continue;
        c.total += 1;
        if (vertex(i).toeCount == 0 && !vertex(i).onGround)
            c.outside += 1;
    }
    return c;
}

bool TmodelloPoligonoDTM::CompleteBuild()
{
    if (!m_prepared)
        return false;
    // One preparation serves one completion. A second run would append the toes to the points
    // again.
    m_prepared = false;
    if (m_withSlopes)
        addModelPointsAndConstraints();

    // Numbers the points by their own position before triangulating; EngineIndex may be shorter
    // than the points, hence the bound.
    for (int32_t i = 1; i <= PointCount; ++i) {
        SourceNumber[static_cast<size_t>(i)] = i;
        if (i < static_cast<int32_t>(EngineIndex.size()))
            EngineIndex[static_cast<size_t>(i)] = i;
    }
    Triangulate();
    // PrepareBuild set Valid to 0, so a nonzero value here comes from this build and not an
    // earlier one.
    return Valid != 0;
}

} // namespace terrain
