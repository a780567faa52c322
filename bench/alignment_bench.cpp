// Axis queries at the sizes of a real project: projecting survey points onto a 200-element
// axis, and finding where each section trace crosses it.
#include "alignment/core/curve_stradali.h"
#include "../tests/alignment/core/axis_fixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace alignment;

namespace {

// Measures three queries on one TPercors: the nearest projection of points, the same projection by
// scanning, and the crossing of skewed lines. The axis, the points and the traces are built once
// in a static Fixture that the three benchmarks share, and it is fetched before the timed loops so
// that its cost stays out of them. Each loop gathers its results into a sum or a count and passes
// it to DoNotOptimize, which keeps the calls from being dropped as dead code.
constexpr double kEast = 1512345.678;
constexpr double kNorth = 5034567.891;

// 50 curves of both hands (clothoid, arc, clothoid; every fifth a plain arc, every third with
// generalised clothoids) between straights: 201 elements at national-grid coordinates.
void buildAxis(TPercors &path)
{
    axisfixture::AxisBuilder b{path, {kEast, kNorth, 0}, 0.3};
    int curves = 0;
    // A pass adds a straight and a curve, which is one element as a plain arc and three with a
    // clothoid on either side. Stopping at 197 leaves room for the largest pass: from 196 elements
    // it adds four and reaches exactly 200.
    while (path.Count() < 197) {
        b.straight(60 + 13 * (curves % 4));
        const double sign = (curves % 2 == 0) ? 1.0 : -1.0;
        const double R = 150 + 50 * (curves % 3);
        if (curves % 5 == 4)
            b.curve(sign, R, 0, 1, 0.7);
        else
            b.curve(sign, R, 0.7 * R, (curves % 3 == 2) ? 2.0 : 1.0, 0.9);
        ++curves;
    }
    while (path.Count() < 200)
        b.straight(100);
}

struct Fixture {
    TPercors path;
    std::vector<TRpoint> points;
    std::vector<std::pair<TRpoint, TRpoint>> traces; // point, direction

    Fixture()
    {
        buildAxis(path);
        const double total = path.TotalLength();
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < 10000; ++i) {
            TRpoint n, p;
            path.PointAt(u(rng) * total, false, n, p);
            // Runs from -50 up to, but not including, 50 along the normal, so the points fall on
            // both sides of the axis.
            const double off = (u(rng) - 0.5) * 100;
            points.push_back({p.x + off * n.x, p.y + off * n.y, 0});
        }
        for (int i = 0; i < 2000; ++i) {
            TRpoint n, p;
            path.PointAt((i + 0.5) * total / 2000, false, n, p);
            const double a = 0.2; // traces skewed from the normal
            // The normal turned by 0.2 radians. As the trace starts 6 along the normal, it meets a
            // straight about 6 * tan(0.2) = 1.22 away from the station given to PointAt.
            const TRpoint d{std::cos(a) * n.x - std::sin(a) * n.y, std::sin(a) * n.x + std::cos(a) * n.y, 0};
            traces.push_back({{p.x + 6 * n.x, p.y + 6 * n.y, 0}, d});
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Project10000PointsOn200Elements(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        double sum = 0;
        for (const TRpoint &p : f.points) {
            TAxisProjection proj;
            f.path.NearestProjection(p.x, p.y, proj);
            sum += proj.progressive;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.points.size()));
}
BENCHMARK(BM_Project10000PointsOn200Elements)->Unit(benchmark::kMillisecond);

// The plain scan over every element, for comparison (100 points).
void BM_Project100PointsByFullScan(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < 100; ++i) {
            TAxisProjection proj;
            f.path.NearestProjectionByScan(f.points[i].x, f.points[i].y, proj);
            sum += proj.progressive;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items are points, so this rate compares directly with that of the 10,000-point benchmark
    // although a pass here does only 100.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Project100PointsByFullScan)->Unit(benchmark::kMillisecond);

void BM_TraceCrossingOf2000Sections(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        int found = 0;
        for (const auto &[t, d] : f.traces) {
            double prog = 0;
            TRpoint at;
            found += f.path.TraceCrossing(prog, at, false, d.x, d.y, 0, t.x, t.y, 0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.traces.size()));
}
BENCHMARK(BM_TraceCrossingOf2000Sections)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
