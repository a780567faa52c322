/*
 * Grows a triangle net outwards from one starting triangle, then cuts out the holes and marks the
 * edges that belong to a single triangle. The lambdas in triangulate share the arrays dist, side,
 * cand and angles, so their order matters: flagSide sets what filter reads, and filter sets what
 * nearest, anyInside and find read. Points, edges and working triangles count from 1, with slot 0
 * unused; the result list counts from 0. If no starting triangle is found, the result comes back
 * empty with ok false.
 */
#include "support/terrain/plain_triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plain {

TResult triangulate(const TDtm_Eng &e)
{
    TResult res;
    const int32_t n = e.PointCount;
    std::vector<double> dist(n + 1), angles(n + 1, 0.0);
    std::vector<uint8_t> side(n + 1, 0);
    std::vector<int32_t> cand;
    // A dummy triangle and its three flags fill slot 0, so edge k of triangle j has its flag at 3
    // * j + k.
    std::vector<TTinTriangle> tri(1);
    std::vector<uint8_t> flags(3);
    const auto &pt = e.Points;

    // Measures every point from (x, y) and gives -1 to those out of play: beyond the radius,
    // already surrounded by triangles, or on the excluded side. A radius of 0 sets no limit.
    const auto filter = [&](double x, double y, double radius) {
        cand.clear();
        for (int32_t i = 1; i <= n; ++i) {
            const double d = own::planDistance(x, y, pt[i]);
            dist[i] = d;
            if ((d > radius && radius > 0) || angles[i] >= own::kSurrounded || side[i] == 1)
                dist[i] = -1;
            else
                cand.push_back(i);
        }
    };
    // On equal distances the lowest index wins, because the comparison is strict. 0 means no point
    // is left.
    const auto nearest = [&]() {
        int32_t best = 0;
        for (int32_t i = 1; i <= n; ++i)
            if (dist[i] >= 0 && (best == 0 || dist[i] < dist[best]))
                best = i;
        return best;
    };
    const auto flagSide = [&](int32_t P, int32_t Q, int32_t R) {
        const double sR = own::edgeSide(pt[P], pt[Q], pt[R]);
        for (int32_t i = 1; i <= n; ++i)
            side[i] = own::sideExcluded(sR, pt[P], pt[Q], pt[i]) ? 1 : 0;
    };
    const auto crossesTriangle = [&](int32_t P, int32_t Q, const TTinTriangle &t, int32_t C) {
        // A triangle with all three corners on the excluded side is passed over without the six
        // crossing tests.
        if (side[t.a] && side[t.b] && side[t.c])
            return false;
        return own::SegmentsCross(e, P, C, t.a, t.b) || own::SegmentsCross(e, Q, C, t.a, t.b)
            || own::SegmentsCross(e, P, C, t.a, t.c) || own::SegmentsCross(e, Q, C, t.a, t.c)
            || own::SegmentsCross(e, P, C, t.b, t.c) || own::SegmentsCross(e, Q, C, t.b, t.c);
    };
    // A new triangle may not cut a given edge with either of its new sides, and its centroid must
    // lie within the boundary. Edges whose first end is not positive are ignored.
    const auto admissible = [&](int32_t P, int32_t Q, int32_t C) {
        for (int32_t i = 1; i <= e.EdgeCount; ++i) {
            const auto &ed = e.Edges[i];
            if (ed.a <= 0)
                continue;
            if (own::SegmentsCross(e, ed.a, ed.b, P, C) || own::SegmentsCross(e, ed.a, ed.b, Q, C))
                return false;
        }
        return own::CentroidInBoundary(e, P, Q, C);
    };
    const auto anyInside = [&](int32_t P, int32_t Q, int32_t C) {
        // cand still holds points that find has since rejected, so a point unfit as a corner can
        // still block a triangle that would cover it.
        for (int32_t q : cand)
            if (q != P && q != Q && q != C && own::InsideOrOn(pt[P], pt[Q], pt[C], pt[q]))
                return true;
        return false;
    };
    // Returns the nearest point that passes all tests, or 0. Each rejection sets that point's
    // distance to -1, so the loop moves on to the next nearest and must end. It needs a fresh
    // filter for each new edge.
    const auto find = [&](int32_t P, int32_t Q) {
        dist[P] = -1;
        dist[Q] = -1;
        int32_t a = 0;
        bool ok = false;
        do {
            a = nearest();
            ok = false;
            if (a > 0) {
                ok = true;
                for (size_t t = 1; t < tri.size() && ok; ++t) {
                    const auto &tt = tri[t];
                    // True when the triangle already has these three corners in any order: (4, 7,
                    // 9) matches P = 9, Q = 4, a = 7.
                    const bool has = [&](int32_t v) { return tt.a == v || tt.b == v || tt.c == v; }(P)
                        && (tt.a == Q || tt.b == Q || tt.c == Q) && (tt.a == a || tt.b == a || tt.c == a);
                    if (has || crossesTriangle(P, Q, tt, a)) {
                        dist[a] = -1;
                        ok = false;
                    }
                }
                if (ok && !admissible(P, Q, a)) {
                    dist[a] = -1;
                    ok = false;
                }
                if (ok && anyInside(P, Q, a)) {
                    dist[a] = -1;
                    ok = false;
                }
            }
        } while (!ok && a != 0);
        return ok ? a : 0;
    };
    // Each corner sums the angles of its triangles; once the sum reaches kSurrounded, filter drops
    // the point.
    const auto addAngles = [&](int32_t P, int32_t Q, int32_t C) {
        angles[P] += foundation::AngleBetweenVectors(pt[P], pt[Q], pt[C]);
        angles[Q] += foundation::AngleBetweenVectors(pt[Q], pt[C], pt[P]);
        angles[C] += foundation::AngleBetweenVectors(pt[C], pt[P], pt[Q]);
    };
    const auto closeShared = [&](int32_t A, int32_t B) {
        // The last triangle is left out because it is the new one and would match itself: with a
        // size of 4, only 1 and 2 are scanned.
        for (size_t t = 1; t + 1 < tri.size(); ++t) {
            const auto &tt = tri[t];
            const auto match = [&](int32_t u, int32_t v) { return (u == A && v == B) || (u == B && v == A); };
            const bool m0 = match(tt.a, tt.b), m1 = match(tt.b, tt.c), m2 = match(tt.c, tt.a);
            if (m0 || m1 || m2) {
                if (m0)
                    flags[3 * t] = 0;
                if (m1)
                    flags[3 * t + 1] = 0;
                if (m2)
                    flags[3 * t + 2] = 0;
                return true;
            }
        }
        return false;
    };
    const auto addTriangle = [&](int32_t P, int32_t Q, int32_t C) {
        addAngles(P, Q, C);
        tri.push_back(TTinTriangle{P, Q, C});
        // Three open edges, added together with the triangle so that both lists stay in step.
        flags.insert(flags.end(), {1, 1, 1});
    };

    if (n < 2)
        return res;
    filter(pt[1].x, pt[1].y, 0);
    int32_t P = 1;
    dist[P] = -1;
    int32_t Q = nearest();
    // A nearest neighbour that practically coincides with point 1 gives no usable first edge.
    if (Q == 0 || dist[Q] < 1e-10)
        return res;
    dist[Q] = -1;
    int32_t first = 0;
    for (int32_t i = 1; i <= e.EdgeCount && first == 0; ++i)
        if (e.Edges[i].a > 0 && e.Edges[i].b > 0)
            first = i;
    // A given edge takes precedence over point 1 and its neighbour. The new filter measures from
    // its midpoint and brings back the points struck out above.
    if (first > 0) {
        P = e.Edges[first].a;
        Q = e.Edges[first].b;
        filter((pt[P].x + pt[Q].x) / 2.0, (pt[P].y + pt[Q].y) / 2.0, 0);
    }
    int32_t C = 0;
    bool ok = false;
    do {
        C = find(P, Q);
        if (C > 0) {
            ok = own::AnglesAboveMinimum(e, P, Q, C);
            // Strikes the point out so that, if its angles were too small, the next call of find
            // offers another.
            dist[C] = -1;
        }
    } while (!ok && C != 0);
    if (!ok)
        return res;
    addTriangle(P, Q, C);

    bool done = false;
    while (!done) {
        done = true;
        // The size is read anew on each turn, so triangles added in this pass are also worked
        // through in it.
        for (size_t j = 1; j < tri.size(); ++j) {
            for (int k = 0; k < 3; ++k) {
                if (flags[3 * j + k] != 1)
                    continue;
                // A copy, because addTriangle can move the list in memory.
                const TTinTriangle tj = tri[j];
                // Each row is an edge followed by the opposite corner; closeShared and the final
                // flags number the edges the same way.
                const int32_t ends[3][3] = {{tj.a, tj.b, tj.c}, {tj.b, tj.c, tj.a}, {tj.c, tj.a, tj.b}};
                const int32_t p = ends[k][0], q = ends[k][1], r = ends[k][2];
                // Must come before filter, which leaves out the points flagged here.
                flagSide(p, q, r);
                filter((pt[p].x + pt[q].x) / 2.0, (pt[p].y + pt[q].y) / 2.0, e.SearchRadius);
                const int32_t c = find(p, q);
                // Unlike the starting triangle, an edge whose best point gives too small an angle
                // gets no second candidate.
                if (c > 0 && own::AnglesAboveMinimum(e, p, q, c)) {
                    addTriangle(p, q, c);
                    const size_t t = tri.size() - 1;
                    done = false;
                    // Edge 0 is the one just grown from. The other two close only if an older
                    // triangle has them, and closeShared then closes that side as well.
                    flags[3 * t] = 0;
                    if (closeShared(q, c))
                        flags[3 * t + 1] = 0;
                    if (closeShared(p, c))
                        flags[3 * t + 2] = 0;
                }
                // Closed whether or not a triangle was added, so each edge is tried once.
                flags[3 * j + k] = 0;
            }
        }
    }

    // Holes: delete the first triangle whose centroid is inside, and scan again.
    for (int k = 1; k <= e.HoleCount; ++k) {
        int32_t firstSlot = 0, last = 0;
        terrain::HoleSlots(e, k, firstSlot, last);
        // Both slots are included: slots 5 to 9 give 5, and the polygon test is then passed 4.
        // Fewer than 4 slots are skipped.
        const int32_t hn = last - firstSlot + 1;
        if (hn < 4)
            continue;
        const std::span<const TRpoint> hole(e.Boundary.data() + firstSlot, static_cast<size_t>(hn));
        bool deleted = true;
        while (deleted) {
            deleted = false;
            for (size_t t = 1; t < tri.size(); ++t) {
                const auto &tt = tri[t];
                const TRpoint g{(pt[tt.a].x + pt[tt.b].x + pt[tt.c].x) / 3.0, (pt[tt.a].y + pt[tt.b].y + pt[tt.c].y) / 3.0, 0};
                if (foundation::PointInPolygon(hole, hn - 1, g)) {
                    // Erasing shifts the later triangles, hence the fresh scan. The working flags
                    // are not shifted with them and are not used after this.
                    tri.erase(tri.begin() + static_cast<long>(t));
                    deleted = true;
                    break;
                }
            }
        }
    }
    // Boundary flags: 1 where no other triangle has the edge.
    res.triangles.assign(tri.begin() + 1, tri.end());
    const size_t T = res.triangles.size();
    res.flags.assign(3 * T, 1);
    const auto same = [](int32_t a, int32_t b, int32_t c, int32_t d) { return (a == c && b == d) || (a == d && b == c); };
    for (size_t i = 0; i < T; ++i) {
        const auto &ti = res.triangles[i];
        const int32_t ei[3][2] = {{ti.a, ti.b}, {ti.b, ti.c}, {ti.c, ti.a}};
        for (size_t k = 0; k < T; ++k) {
            if (k == i)
                continue;
            const auto &tk = res.triangles[k];
            const int32_t ek[3][2] = {{tk.a, tk.b}, {tk.b, tk.c}, {tk.c, tk.a}};
            // Only the flag of triangle k is cleared; that of i follows when the two change roles.
            // Triangles (1, 2, 3) and (3, 2, 4) share edge 2-3 and end with flags 1, 0, 1 and 0,
            // 1, 1.
            for (const auto &a : ei)
                for (int m = 0; m < 3; ++m)
                    if (same(a[0], a[1], ek[m][0], ek[m][1]))
                        res.flags[3 * k + m] = 0;
        }
    }
    // Set even when the holes have removed every triangle.
    res.ok = true;
    return res;
}

} // namespace plain
