// The engine at drawing scale: a full repaint, a zoom to the extents and a turn of the view of
// drawings of 100,000 and 1,000,000 records on a full-HD back-store picture.
#include "cadserver/engine/Cadeng.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

using namespace kelvast;
using namespace drawing;

namespace {

// Mostly short lines, as surveys and road drawings are, with texts, nodes, arcs and faces
// among them, spread over a few layers.
void fillDrawing(Tcadeng &engine, int n)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, 10000), step(-30, 30);
    TEntityRecord r;
    engine.Entities->AddRecord(TEntityRecord{}); // stands for the header
    for (int i = 1; i < n; ++i) {
        const TRpoint a{pos(rng), pos(rng), 0};
        const int kind = i % 20;
        const int32_t layer = i % 7;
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
        r.setLayer(layer);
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
        engine.Entities->FreeAll();
        fillDrawing(engine, n);
        engine.ZoomExtents();
    }
};

void BM_Redraw(benchmark::State &state)
{
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.engine.Redraw(true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Redraw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ZoomExtents(benchmark::State &state)
{
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.engine.ZoomExtents();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZoomExtents)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One turn into an axonometric view and one back to the plan, each with its repaint.
void BM_ViewRotation(benchmark::State &state)
{
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, -135, false);
        s.engine.SetViewDirection(IdentityMatrix3(), false, 0, 0, 0, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ViewRotation)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The vertices of a selection of joined lines (the navigator's input), every point shared by two.
void BM_CollectSelectionVertices(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Tcadeng engine(nullptr, 100, 100, 0xFFFFFF, 0);
    engine.NewDrawing();
    TEntityRecord r;
    for (int i = 0; i < n; ++i) {
        engine.AddLine({double(i % 1000), double(i / 1000), 0}, {double(i % 1000 + 1), double(i / 1000), 0}, -1,
                       false, r);
        r.setLayer(0);
        engine.Entities->AddRecord(r);
    }
    engine.Selection[0] = n;
    for (int i = 1; i <= n; ++i)
        engine.Selection[i] = i;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.CollectSelectionVertices());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectSelectionVertices)->Arg(100000)->Arg(262143)->Unit(benchmark::kMillisecond);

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
