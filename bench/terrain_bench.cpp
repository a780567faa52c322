// Terrain engine: both triangulators against plain CGAL bulk insertion on a jittered 10 m grid,
// contour drawing of the library's model, and elevation queries per second.
//
// The library against plain CGAL is measured two ways: by the separate benchmarks, each timed
// after an untimed run of its own, so every timed run meets a heap in the state its own work
// leaves it; and by BM_LibraryModel, rounds of plain CGAL, the library and the contours of its
// model taken in turn under the same machine load (medians of thread CPU time), where plain
// CGAL also reuses pages the library has just freed. Queries are measured at 10k, 100k and 1M
// points with two patterns.
//
// BM_PlatformOnSupport: a 2,000-vertex platform with slopes built on a library model of about
// 500,000 triangles (goal: under 2 s), the support's query index built inside the timing.
// BM_StartDtmInput: what the model dialog's start reads, 262,143 points through a
// 20,000-vertex boundary, with 100,000 constrained edges (goal: under 2 s).
//
// Measured figures, before and after, are recorded in docs/decisions.md ("Terrain engine
// speed"). Before: library 1.6-1.9x plain CGAL at 1M; scattered queries 4.7 M/s at 10k and
// 0.62 M/s at 1M (7.6x).
#include "support/core/RecordingKelvast.h"
#include "terrain/core/DtmInput.h"
#include "terrain/core/PlatformModel.h"
#include "terrain/core/dtm_eng.h"

#include <QDir>
#include <QFile>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

terrain::TDtmCapacity capacityFor(int64_t n)
{
    terrain::TDtmCapacity c;
    c.points = static_cast<int32_t>(std::max<int64_t>(n, 262143));
    c.rows = c.points;
    c.triangles = 2 * c.points + 16;
    return c;
}

int sideOf(int64_t n)
{
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
}

std::unique_ptr<terrain::TDtm_Eng> jitteredGrid(int64_t n)
{
    auto e = std::make_unique<terrain::TDtm_Eng>(nullptr, capacityFor(n));
    const int side = sideOf(n);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> j(-3, 3);
    for (int64_t i = 0; i < n; ++i) {
        const double x = 10.0 * static_cast<double>(i % side) + j(rng), y = 10.0 * static_cast<double>(i / side) + j(rng);
        e->AddSourcePoint(static_cast<int32_t>(i + 1), {x, y, 100 + 20 * std::sin(x / 300) * std::cos(y / 200)});
    }
    return e;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

std::vector<K::Point_2> planPoints(const terrain::TDtm_Eng &e)
{
    std::vector<K::Point_2> pts;
    pts.reserve(static_cast<size_t>(e.PointCount));
    for (int32_t i = 1; i <= e.PointCount; ++i)
        pts.emplace_back(e.Points[i].x, e.Points[i].y);
    return pts;
}

size_t plainCgal(const std::vector<K::Point_2> &pts)
{
    CGAL::Delaunay_triangulation_2<K> dt(pts.begin(), pts.end());
    return dt.number_of_faces();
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

// About 100 levels over the relief (100 +- 20).
constexpr double kContourInterval = 0.4;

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
    e->TriangulateLibrary();
    for (auto _ : state)
        e->TriangulateLibrary();
    state.counters["triangles"] = e->TriangleCount;
}

void BM_PlainCgalBulkInsertion(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    const std::vector<K::Point_2> pts = planPoints(*e);
    benchmark::DoNotOptimize(plainCgal(pts));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainCgal(pts));
}

void BM_ContoursOfLibraryModel(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    e->SetEngine(1);
    e->TriangulateLibrary();
    e->ContourInterval = kContourInterval;
    TCountingKelvast cad;
    e->Cad = &cad;
    for (auto _ : state) {
        cad.calls = 0;
        e->DrawContours(false, 1, 0, true);
    }
    state.counters["calls"] = static_cast<double>(cad.calls);
}

// The goals side by side: each round triangulates by plain CGAL, then by the library, then
// draws the contours of the library's model. Counters are medians over the rounds (ms of
// thread CPU time) and their ratios: library_over_plain <= 1.5 and contours_over_library <= 1.
void BM_LibraryModel(benchmark::State &state)
{
    auto e = jitteredGrid(state.range(0));
    const std::vector<K::Point_2> pts = planPoints(*e);
    e->SetEngine(1);
    e->ContourInterval = kContourInterval;
    TCountingKelvast cad;
    e->Cad = &cad;
    benchmark::DoNotOptimize(plainCgal(pts));
    e->TriangulateLibrary();
    double zmin = INFINITY, zmax = -INFINITY;
    for (int32_t i = 1; i <= e->PointCount; ++i) {
        zmin = std::min(zmin, e->Points[i].z);
        zmax = std::max(zmax, e->Points[i].z);
    }
    std::vector<double> plain, library, contours;
    for (auto _ : state) {
        double t = threadCpuMs();
        benchmark::DoNotOptimize(plainCgal(pts));
        plain.push_back(threadCpuMs() - t);
        t = threadCpuMs();
        e->TriangulateLibrary();
        library.push_back(threadCpuMs() - t);
        t = threadCpuMs();
        e->DrawContours(false, 1, 0, true);
        contours.push_back(threadCpuMs() - t);
    }
    state.counters["levels"] = std::floor((zmax - zmin) / kContourInterval);
    state.counters["plain_ms"] = median(plain);
    state.counters["library_ms"] = median(library);
    state.counters["contours_ms"] = median(contours);
    state.counters["library_over_plain"] = median(library) / median(plain);
    state.counters["contours_over_library"] = median(contours) / median(library);
}

// Elevation queries. Scattered: independent random points over the whole model, so nearly
// every query misses the cached triangle and, on a large model, the processor caches: the
// worst case, bound by memory latency. Profiles: what the program asks for (profiles along an
// axis, section ends, levels at the stations): random lines over the whole model, each sampled
// every 2 m for 250 m, all on the model. Both patterns are the same at every size.
terrain::TDtm_Eng &queryModel(benchmark::State &state, std::unique_ptr<terrain::TDtm_Eng> &e)
{
    e = jitteredGrid(state.range(0));
    e->SetEngine(1);
    e->TriangulateLibrary();
    terrain::TRpoint p{100, 100, 0};
    e->ElevationAt(p); // builds the index
    return *e;
}

void BM_ElevationQueriesScattered(benchmark::State &state)
{
    std::unique_ptr<terrain::TDtm_Eng> owner;
    terrain::TDtm_Eng &e = queryModel(state, owner);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(20, 10.0 * sideOf(state.range(0)) - 20);
    int64_t found = 0;
    for (auto _ : state) {
        terrain::TRpoint q{u(rng), u(rng), 0};
        found += e.ElevationAt(q);
        benchmark::DoNotOptimize(q.z);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_ElevationQueriesProfiles(benchmark::State &state)
{
    std::unique_ptr<terrain::TDtm_Eng> owner;
    terrain::TDtm_Eng &e = queryModel(state, owner);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(20, 10.0 * sideOf(state.range(0)) - 20), angle(0, 2 * std::numbers::pi);
    constexpr int kSamples = 125;
    constexpr double kStep = 2.0;
    const double centre = 5.0 * sideOf(state.range(0));
    double x = 0, y = 0, dx = 0, dy = 0;
    int left = 0;
    int64_t found = 0;
    for (auto _ : state) {
        if (left == 0) {
            x = u(rng);
            y = u(rng);
            // Headed towards the middle on both axes, so the whole line stays on the model.
            const double a = angle(rng);
            dx = std::copysign(kStep * std::cos(a), centre - x);
            dy = std::copysign(kStep * std::sin(a), centre - y);
            left = kSamples;
        }
        terrain::TRpoint q{x, y, 0};
        found += e.ElevationAt(q);
        benchmark::DoNotOptimize(q.z);
        x += dx;
        y += dy;
        --left;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

} // namespace

void BM_PlatformOnSupport(benchmark::State &state)
{
    auto support = jitteredGrid(250000);
    support->SetEngine(1);
    support->TriangulateLibrary();
    const int n = static_cast<int>(state.range(0));
    // A wavy ring about 1 km across in the middle of the 5 km support: convex and concave
    // corners, the platform partly above and partly below the ground.
    const double cx = 2500, cy = 2500;
    for (auto _ : state) {
        state.PauseTiming();
        TCountingKelvast cad;
        terrain::TmodelloPoligonoDTM platform(nullptr, &cad, QStringLiteral("/tmp/bench_platform"));
        platform.SetEngine(1);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            const double r = 1000 + 60 * std::sin(12 * a);
            terrain::TDatoVerticePoligono v;
            v.x = cx + r * std::cos(a);
            v.y = cy + r * std::sin(a);
            v.z = 105;
            platform.Outline.push_back(v);
        }
        state.ResumeTiming();
        const bool built = platform.Build(1, support.get(), 0.66, 10);
        state.PauseTiming();
        if (!built)
            state.SkipWithError("platform not built");
        state.counters["vertices"] = static_cast<double>(platform.Outline.size());
        state.counters["triangles"] = platform.TriangleCount;
        support->TrianglesChanged(); // the next round builds the support's index again
        state.ResumeTiming();
    }
    state.counters["support_triangles"] = support->TriangleCount;
}

// What the model dialog's start does with the project: the points file read through the
// boundary's filter, then the constrained edges and the boundary by their points' rows.
// 262,143 points on a jittered grid, a wavy boundary of 20,000 of them, 100,000 edges.
class TBenchBoundary : public terrain::IDtmBoundaryRows
{
public:
    std::vector<int> rows;
    const std::vector<foundation::TRpoint> *points = nullptr;
    int VertexCount() const override { return static_cast<int>(rows.size()); }
    bool VertexPointRow(int i, int &row) const override
    {
        row = rows[static_cast<size_t>(i - 1)];
        return true;
    }
    void VertexPoint(int i, double &E, double &N, double &Q) const override
    {
        const foundation::TRpoint &p = (*points)[static_cast<size_t>(rows[static_cast<size_t>(i - 1)] - 1)];
        E = p.x;
        N = p.y;
        Q = p.z;
    }
};

class TBenchEdges : public terrain::IDtmEdgeRows
{
public:
    std::vector<std::pair<int, int>> rows;
    int EdgeCount() const override { return static_cast<int>(rows.size()); }
    bool EdgePointRows(int i, int &a, int &b) const override
    {
        a = rows[static_cast<size_t>(i - 1)].first;
        b = rows[static_cast<size_t>(i - 1)].second;
        return true;
    }
};

void BM_StartDtmInput(benchmark::State &state)
{
    const int n = 262143, side = sideOf(n);
    std::vector<foundation::TRpoint> points;
    QByteArray enq;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> j(-3, 3);
    for (int i = 0; i < n; ++i) {
        // At the file's millimetres, as the points book hands the boundary's vertices.
        const auto mm = [](double v) { return std::round(v * 1000) / 1000; };
        const foundation::TRpoint p{mm(10.0 * (i % side) + j(rng)), mm(10.0 * (i / side) + j(rng)), mm(100 + 0.01 * (i % 97))};
        points.push_back(p);
        enq += QByteArray::number(i + 1) + "\r\nP" + QByteArray::number(i + 1) + "\r\n" + QByteArray::number(p.x, 'f', 3) + "\r\n"
               + QByteArray::number(p.y, 'f', 3) + "\r\n" + QByteArray::number(p.z, 'f', 3) + "\r\n\r\n\r\n";
    }
    const QString file = QDir::temp().filePath(QStringLiteral("bench_startdtm.ENQ"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("points file not written");
            return;
        }
        f.write(enq);
    }
    // The boundary: a wavy star walked cell by cell over the grid, about 20,000 vertices.
    TBenchBoundary boundary;
    boundary.points = &points;
    const double centre = side / 2.0, radius = 0.28 * side;
    int cx = -1, cy = -1;
    auto visit = [&](int gx, int gy) {
        if (gx == cx && gy == cy)
            return;
        cx = gx;
        cy = gy;
        boundary.rows.push_back(gy * side + gx + 1);
    };
    for (int k = 0; k <= 200000; ++k) {
        const double a = 2 * std::numbers::pi * k / 200000;
        const double r = radius * (1 + 0.35 * std::sin(80 * a));
        const int gx = static_cast<int>(std::lround(centre + r * std::cos(a)));
        const int gy = static_cast<int>(std::lround(centre + r * std::sin(a)));
        if (cx < 0) {
            visit(gx, gy);
            continue;
        }
        while (cx != gx)
            visit(cx + (gx > cx ? 1 : -1), cy);
        while (cy != gy)
            visit(cx, cy + (gy > cy ? 1 : -1));
    }
    if (boundary.rows.size() > 1 && boundary.rows.back() == boundary.rows.front())
        boundary.rows.pop_back();
    TBenchEdges edges;
    for (int k = 0; static_cast<int>(edges.rows.size()) < 100000; ++k) {
        const int row = (k * 7919) % (n - side - 1) + 1;
        edges.rows.emplace_back(row, row + side);
    }
    for (auto _ : state) {
        state.PauseTiming();
        terrain::TDtm_Eng engine(nullptr, capacityFor(n));
        state.ResumeTiming();
        terrain::TDtmPointsFilter filter;
        filter.lowest = -1e9;
        filter.highest = 1e9;
        filter.polygon = terrain::DtmFilterPolygon(engine, &boundary);
        if (!terrain::LoadDtmPoints(engine, file, filter)) {
            state.SkipWithError("points not read");
            break;
        }
        QString refused;
        terrain::LoadDtmConstraints(engine, &edges, &boundary, nullptr, nullptr, nullptr, QString(),
                                    [&refused](const QString &text) { refused = text; });
        static std::string why; // the benchmark keeps the pointer
        why = refused.toStdString();
        if (!refused.isEmpty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.counters["points"] = engine.PointCount;
        state.counters["edges"] = engine.EdgeCount;
        state.counters["boundary"] = engine.BoundaryCount;
        state.counters["boundary_vertices"] = boundary.VertexCount();
    }
    QFile::remove(file);
}

BENCHMARK(BM_TriangulateOwn)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulateLibrary)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainCgalBulkInsertion)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ContoursOfLibraryModel)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibraryModel)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ElevationQueriesScattered)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_ElevationQueriesProfiles)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_PlatformOnSupport)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StartDtmInput)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
