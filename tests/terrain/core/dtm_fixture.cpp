/*
 * Checks a triangulation through its edges: one pass over the triangles sums plan areas and files
 * the corner opposite each edge, and that map then serves the fold and constraint checks.
 */
#include "dtm_fixture.h"

#include <map>
#include <set>

namespace dtmfixture {

void expectSoundNetwork(const TDtm_Eng &e, double expectedArea, bool checkConstraints)
{
    double area = 0;
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> third;
    for (int32_t t = 1; t <= e.TriangleCount; ++t) {
        const auto &tr = e.Triangles[t];
        // Stops here on a bad corner number, before it can index Points.
        ASSERT_TRUE(e.CornersValid(t)) << "triangle " << t;
        const double a = planArea(e, t);
        EXPECT_GT(std::fabs(a), 0.0) << "degenerate triangle " << t;
        // Absolute value, so triangles of opposite winding add up instead of cancelling.
        area += std::fabs(a);
        const int32_t c[3] = {tr.a, tr.b, tr.c};
        for (int k = 0; k < 3; ++k) {
            const int32_t u = c[k], v = c[(k + 1) % 3];
            // Smaller number first, so both neighbours share one entry: triangle (1,2,4) files 4
            // under 1-2.
            third[{std::min(u, v), std::max(u, v)}].push_back(c[(k + 2) % 3]);
        }
    }
    EXPECT_NEAR(area, expectedArea, 1e-6 * std::max(1.0, expectedArea));
    for (const auto &[edge, others] : third) {
        ASSERT_LE(others.size(), 2u) << "edge " << edge.first << "-" << edge.second;
        if (others.size() == 2) {
            const TRpoint &p = e.Points[edge.first], &q = e.Points[edge.second];
            const auto side = [&](int32_t i) {
                const TRpoint &r = e.Points[i];
                return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            };
            // Corners on opposite sides give opposite signs: for edge (0,0)-(1,1), corners (1,0)
            // and (0,1) give -1 and 1.
            EXPECT_LT(side(others[0]) * side(others[1]), 0.0) << "folded edge " << edge.first << "-" << edge.second;
        }
    }
    if (checkConstraints)
        for (int32_t i = 1; i <= e.EdgeCount; ++i) {
            const auto &ed = e.Edges[i];
            // Point numbers start at 1, so 0 names no point.
            if (ed.a == 0)
                continue;
            EXPECT_TRUE(third.count({std::min(ed.a, ed.b), std::max(ed.a, ed.b)})) << "constraint " << ed.a << "-" << ed.b;
        }
}

} // namespace dtmfixture
