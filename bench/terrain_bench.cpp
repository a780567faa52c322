// Terrain engine: both triangulators against plain CGAL bulk insertion on a jittered 10 m grid,
// contour drawing of the library's model, and elevation queries per second.
#include "support/core/RecordingKelvast.h"
#include "terrain/core/dtm_eng.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {

terrain::TDtmCapacity capacityFor(int64_t n)
{
    terrain::TDtmCapacity c;
    c.points = static_cast<int32_t>(std::max<int64_t>(n, 262143));
    c.rows = c.points;
    c.triangles = 2 * c.points + 16;
    return c;
}

std::unique_ptr<terrain::TDtm_Eng> jitteredGrid(int64_t n)
{
    auto e = std::make_unique<terrain::TDtm_Eng>(nullptr, capacityFor(n));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> j(-3, 3);
    for (int64_t i = 0; i < n; ++i) {
        const double x = 10.0 * static_cast<double>(i % side) + j(rng), y = 10.0 * static_cast<double>(i / side) + j(rng);
        e->AddSourcePoint(static_cast<int32_t>(i + 1), {x, y, 100 + 20 * std::sin(x / 300) * std::cos(y / 200)});
    }
    return e;
}

void BM_TriangulateOwn(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    for (auto _ : state)
        e->TriangulateOwn();
    state.counters["triangles"] = e->TriangleCount;
}

void BM_TriangulateLibrary(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    e->SetEngine(1);
    for (auto _ : state)
        e->TriangulateLibrary();
    state.counters["triangles"] = e->TriangleCount;
}

void BM_PlainCgalBulkInsertion(benchmark::State &state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    auto e = jitteredGrid(state.range(0));
    std::vector<K::Point_2> pts;
    for (int32_t i = 1; i <= e->PointCount; ++i)
        pts.emplace_back(e->Points[i].x, e->Points[i].y);
    for (auto _ : state) {
        CGAL::Delaunay_triangulation_2<K> dt(pts.begin(), pts.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
}

// Counts the drawing calls of contours without writing them out, so the contours' own work is
// what is measured.
class TCountingKelvast : public testsupport::TRecordingKelvast
{
public:
    int64_t calls = 0;
    int32_t Non_aggiorna_foglio() override { return ++calls, 0; }
    int32_t Aggiorna_foglio() override { return ++calls, 0; }
    int32_t Zoom_ex() override { return ++calls, 0; }
    int32_t set_punto(double, double, double, int32_t) override { return ++calls, 0; }
    int32_t traccia_retta(double, double, double, double, double, double, int32_t, int32_t, int32_t *v) override
    {
        *v = static_cast<int32_t>(++calls);
        return 0;
    }
    int32_t traccia_Spline_Fitting(int32_t, bool, int32_t, int32_t, double, int32_t, const QString &, double, bool, int32_t,
                                   int32_t *v) override
    {
        *v = static_cast<int32_t>(++calls);
        return 0;
    }
};

void BM_ContoursOfLibraryModel(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    e->SetEngine(1);
    e->TriangulateLibrary();
    e->ContourInterval = 0.4; // about 100 levels over the relief
    TCountingKelvast cad;
    e->Cad = &cad;
    for (auto _ : state) {
        cad.calls = 0;
        e->DrawContours(false, 1, 0, true);
    }
    state.counters["calls"] = static_cast<double>(cad.calls);
}

void BM_ElevationQueries(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    e->SetEngine(1);
    e->TriangulateLibrary();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(state.range(0)))));
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(20, 10.0 * side - 20);
    terrain::TRpoint p;
    p.x = u(rng);
    e->ElevationAt(p); // builds the index
    for (auto _ : state) {
        terrain::TRpoint q{u(rng), u(rng), 0};
        benchmark::DoNotOptimize(e->ElevationAt(q));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_TriangulateOwn)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulateLibrary)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainCgalBulkInsertion)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ContoursOfLibraryModel)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ElevationQueries)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK_MAIN();
