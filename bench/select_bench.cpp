// The interactive steps of the engine at drawing scale, on the engine benchmark's drawing mix:
// a pick, window and crossing selections, the snap with every object mode, TRIM, EXTEND and
// FILLET picks, select-all with its highlight, break all, and the hidden-line removal.
#include "cadserver/engine/Cadeng.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>

using namespace kelvast;
using namespace drawing;

namespace {

// Mostly short lines, with texts, nodes, arcs and faces among them, over a 10 km square.
void fillDrawing(Tcadeng &engine, int n)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, 10000), step(-30, 30);
    TEntityRecord r;
    for (int i = engine.Entities->Count(); i < n; ++i) {
        const TRpoint a{pos(rng), pos(rng), 0};
        const int kind = i % 20;
        if (kind == 0)
            engine.AddText(a, -1, QStringLiteral("P%1").arg(i), 2, 0, false, false, r);
        else if (kind == 1)
            engine.AddNode(a, -1, i, 1, 0, false, r);
        else if (kind == 2)
            engine.AddArc3P(a, {a.x + 5, a.y + 5, 0}, {a.x + 10, a.y, 0}, -1, false, r);
        else if (kind == 3)
            engine.AddFace3(a, {a.x + 8, a.y, 0}, {a.x, a.y + 8, 0}, -1, true, false, r);
        else
            engine.AddLine(a, {a.x + step(rng), a.y + step(rng), 0}, -1, false, r);
        r.setLayer(i % 7);
        engine.Entities->AddRecord(r);
    }
}

struct Scene {
    QImage image{1920, 1080, QImage::Format_RGB32};
    QPainter painter{&image};
    Tcadeng engine{&painter, 1920, 1080, 0xFFFFFF, 0};
    explicit Scene(int n)
    {
        engine.NewDrawing();
        fillDrawing(engine, n);
        engine.ZoomExtents();
        // The index and its grid are built by the first search after opening a drawing.
        TSelectionSet warm(Tcadeng::kSelectionSize, 0);
        engine.PickEntities(warm, false, 5000, 5000);
    }
};

// One scene per size for the whole program: building a million records takes a while.
Scene &scene(int n)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto &s = scenes[n];
    if (!s)
        s = std::make_unique<Scene>(n);
    return *s;
}

void BM_Pick(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> pos(0, 10000);
    TSelectionSet list(Tcadeng::kSelectionSize, 0);
    for (auto _ : state) {
        list[0] = 0;
        s.engine.PickEntities(list, false, pos(rng), pos(rng));
    }
}
BENCHMARK(BM_Pick)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A window and a crossing that take about 100,000 entities of a million.
void BM_WindowAndCrossing(benchmark::State &state)
{
    Scene &s = scene(1000000);
    TSelectionSet list(Tcadeng::kSelectionSize, 0);
    int64_t taken = 0;
    for (auto _ : state) {
        list[0] = 0;
        TRpoint a{1000, 1000, 0}, b{4160, 4160, 0};
        if (state.range(0) == 0)
            s.engine.SelectWindow(a, b, list);
        else
            s.engine.SelectCrossing(a, b, list);
        taken = list[0];
    }
    state.counters["taken"] = static_cast<double>(taken);
}
BENCHMARK(BM_WindowAndCrossing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SnapEveryMode(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    s.engine.SnapFlags = 0x1FFFFF & ~(0x10 | 0x20 | 0x1000);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> pos(1000, 9000);
    for (auto _ : state) {
        TRpoint c{pos(rng), pos(rng), 0};
        benchmark::DoNotOptimize(s.engine.SnapPoint({5000, 5000, 0}, c));
    }
    s.engine.SnapFlags = 7;
}
BENCHMARK(BM_SnapEveryMode)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One object mode at a time (node, intersection, end point, face elevation, extension and the two
// virtual intersections), to see where the time of the snap above goes.
void BM_SnapOneMode(benchmark::State &state)
{
    Scene &s = scene(1000000);
    s.engine.SnapFlags = 7 | static_cast<int32_t>(state.range(0));
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> pos(1000, 9000);
    for (auto _ : state) {
        TRpoint c{pos(rng), pos(rng), 0};
        benchmark::DoNotOptimize(s.engine.SnapPoint({5000, 5000, 0}, c));
    }
    s.engine.SnapFlags = 7;
}
BENCHMARK(BM_SnapOneMode)->Arg(0x40)->Arg(0x80)->Arg(0x100)->Arg(0x8)->Arg(0x10000)->Arg(0x20000)->Arg(0x40000)->Unit(benchmark::kMillisecond);

// TRIM, EXTEND and FILLET picks on a million records: each pick works on its own pair of lines
// far from the rest of the drawing.
void BM_EditPick(benchmark::State &state)
{
    Scene &s = scene(1000000);
    Tcadeng &e = s.engine;
    TEntityRecord r;
    const int kind = static_cast<int>(state.range(0));
    double y = 20000 + kind * 100000;
    e.OffsetDistance = 1;
    for (auto _ : state) {
        state.PauseTiming();
        y += 20;
        e.EmptySelection();
        e.BeginUndoStep();
        e.AddLine({20000, y, 0}, {20000, y + 10, 0}, 0, true, r); // the edge
        const int32_t edge = e.Entities->LastIndex();
        e.AddLine({19990, y + 5, 0}, {kind == 1 ? 19995.0 : 20010.0, y + 5, 0}, 0, true, r);
        e.Selection[0] = 1;
        e.Selection[1] = edge;
        state.ResumeTiming();
        if (kind == 0)
            e.TrimStep({}, {20005, y + 5, 0}, 1);
        else if (kind == 1)
            e.ExtendStep({}, {19994, y + 5, 0}, 1);
        else {
            e.FilletStep({}, {20000, y + 2, 0}, 1);
            e.FilletStep({}, {19992, y + 5, 0}, 2);
        }
    }
}
BENCHMARK(BM_EditPick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_SelectAllHighlight(benchmark::State &state)
{
    Scene &s = scene(262144);
    for (auto _ : state) {
        s.engine.SelectAll();
        s.engine.EmptySelection();
    }
}
BENCHMARK(BM_SelectAllHighlight)->Unit(benchmark::kMillisecond);

// 20,000 lines of 20 m over a kilometre square: each crosses a handful of others.
void BM_BreakAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Tcadeng e(nullptr, 1000, 1000, 0xFFFFFF, 0);
        e.NewDrawing();
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> pos(0, 1000), dir(0, 6.283);
        TEntityRecord r;
        for (int i = 0; i < 20000; ++i) {
            const TRpoint a{pos(rng), pos(rng), 0};
            const double t = dir(rng);
            e.AddLine(a, {a.x + 20 * std::cos(t), a.y + 20 * std::sin(t), 0}, 0, true, r);
        }
        e.SelectAll();
        e.BeginUndoStep();
        state.ResumeTiming();
        e.BreakAllAtIntersections();
        state.counters["lines"] = e.Entities->Count();
    }
}
BENCHMARK(BM_BreakAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100,000 segments under 10,000 faces.
void BM_HiddenLines(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Tcadeng e(nullptr, 1000, 1000, 0xFFFFFF, 0);
        e.NewDrawing();
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> pos(0, 1000), step(-5, 5), z(0, 10);
        TEntityRecord r;
        for (int i = 0; i < 100000; ++i) {
            const TRpoint a{pos(rng), pos(rng), z(rng)};
            e.AddLine(a, {a.x + step(rng), a.y + step(rng), a.z}, 0, true, r);
        }
        for (int i = 0; i < 10000; ++i) {
            const TRpoint a{pos(rng), pos(rng), z(rng)};
            e.AddFace4(a, {a.x + 4, a.y, a.z}, {a.x + 4, a.y + 4, a.z + 1}, {a.x, a.y + 4, a.z + 1}, 1, false, true, r);
        }
        state.ResumeTiming();
        e.RemoveHiddenLines(-1, nullptr);
        state.counters["lines"] = e.Entities->Count();
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MiB"] = u.ru_maxrss / 1024.0;
}
BENCHMARK(BM_HiddenLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
