// The indexed polygon answers every point as the plain ray test does.
#include "foundation/core/mie_routine.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <random>

using foundation::TRpoint;

namespace {

// A star-shaped ring of n vertices (concave for wavy radii), closed by its first vertex.
std::vector<TRpoint> wavyRing(int n, double wave, std::mt19937 &rng)
{
    // The jitter moves each radius by at most 0.2, so even the rings with no wave are not
    // perfectly regular.
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::vector<TRpoint> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        // The sine gives seven lobes. With a wave of 60 the radius runs from about 40 to 160, so
        // it stays positive and the ring never crosses itself.
        const double r = 100 + wave * std::sin(7 * a) + jitter(rng);
        ring.push_back({1000 + r * std::cos(a), 2000 + r * std::sin(a), 0});
    }
    // The ring holds n + 1 points, so edge i runs from ring[i] to ring[i + 1] for the last edge
    // too. The polygon calls are given n, the number of edges.
    ring.push_back(ring.front());
    return ring;
}

} // namespace

TEST(PolygonIndex, AnswersAsThePlainTestInsideOutsideAndOnTheEdges)
{
    // A fixed seed gives the same rings and probes on each run, so a mismatch can be repeated.
    std::mt19937 rng(7);
    for (const auto &[n, wave] : {std::pair{3, 0.0}, std::pair{4, 0.0}, std::pair{50, 30.0}, std::pair{2000, 60.0}}) {
        const std::vector<TRpoint> ring = wavyRing(n, wave, rng);
        const foundation::TPolygonIndex index(ring, n);
        std::uniform_real_distribution<double> x(850, 1150), y(1850, 2150), u(0, 1);
        std::vector<TRpoint> probes;
        for (int k = 0; k < 3000; ++k)
            probes.push_back({x(rng), y(rng), 0});
        // Vertices, points on edges and points just off them.
        for (int i = 0; i < n; ++i) {
            const TRpoint &a = ring[static_cast<std::size_t>(i)], &b = ring[static_cast<std::size_t>(i) + 1];
            const double t = u(rng);
            probes.push_back(a);
            probes.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0});
            // A shift of 1e-7 on both axes lands close enough to the edge for a difference in
            // rounding between the two tests to show.
            probes.push_back({a.x + t * (b.x - a.x) + 1e-7, a.y + t * (b.y - a.y) - 1e-7, 0});
        }
        for (const TRpoint &p : probes) {
            ASSERT_EQ(index.Inside(p), foundation::PointInPolygon(ring, n, p)) << n << " " << p.x << " " << p.y;
            ASSERT_EQ(index.InsideOrOn(p), foundation::PointInOrOnPolygon(ring, n, p)) << n << " " << p.x << " " << p.y;
            ASSERT_EQ(index.InsideClear(p, 0.5), foundation::PointInPolygonClear(ring, n, p, 0.5)) << n << " " << p.x << " " << p.y;
        }
    }
    // Too few edges: as the plain tests.
    const std::vector<TRpoint> line{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    const foundation::TPolygonIndex degenerate(line, 2);
    EXPECT_FALSE(degenerate.Inside({0.5, 0, 0}));
    // With two edges the answer does not depend on the position: (5, 5) lies well off the line and
    // still counts as inside or on.
    EXPECT_TRUE(degenerate.InsideOrOn({5, 5, 0}));
}
