// The engine's composite builders at their target sizes: a hatch of a 10,000-segment outline at
// 5,000 lines a family (goal under 1 s), a fitted spline through 1,000 points at 10
// subdivisions (under 100 ms), a 1000 x 1000-cell labelled grid (under 2 s) and the paste of a
// 100,000-record clipboard file (under 1 s). Each stores into a fresh drawing on a full-HD
// picture, as the window's engine does.
#include "cadserver/engine/Cadeng.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <numbers>

using namespace kelvast;
using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

struct Scene {
    QImage image{1920, 1080, QImage::Format_RGB32};
    QPainter painter{&image};
    Tcadeng engine{&painter, 1920, 1080, 0xFFFFFF, 0};
    Scene()
    {
        engine.NewDrawing();
        engine.WorldMin = {-1100, -1100, 0};
        engine.WorldMax = {1100, 1100, 0};
        engine.FitScale();
    }
};

// A closed wavy outline of n segments around the origin, radius about 1000.
std::vector<TEntityRecord> outline(int n)
{
    std::vector<TEntityRecord> out;
    auto at = [&](int i) {
        const double t = 2 * kPi * i / n, r = 1000 + 30 * std::sin(40 * t);
        return TRpoint{r * std::cos(t), r * std::sin(t), 0};
    };
    for (int i = 0; i < n; ++i) {
        TEntityRecord r;
        r.setType(etLine);
        r.setP1(at(i));
        r.setP2(at((i + 1) % n));
        out.push_back(r);
    }
    return out;
}

void BM_Hatch10kOutline5kLines(benchmark::State &state)
{
    const auto boundary = outline(10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scene>();
        state.ResumeTiming();
        // The box is widened to about 2 x 1.1 x 1030: the step gives 5,000 lines.
        const double step = 2 * 1030 * 1.21 / 5000;
        s->engine.HatchLines(boundary, 1, true, kPi / 6, step);
        state.counters["records"] = s->engine.Entities->Count();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Hatch10kOutline5kLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Spline1000Points(benchmark::State &state)
{
    std::vector<TRpoint> points(1001 + 4);
    for (int i = 1; i <= 1000; ++i)
        points[static_cast<size_t>(i)] = {i * 2.0 - 1000, 300 * std::sin(i * 0.05), 0};
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scene>();
        state.ResumeTiming();
        s->engine.AddFittedSpline(points, 1000, true, true, false, 0, QString(), 1, 10, 0);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Spline1000Points)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Grid1000x1000(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scene>();
        state.ResumeTiming();
        // Step 2 m at 1:100 over a 2 km box: 1000 x 1000 cells, 999 x 999 inner nodes.
        s->engine.CreateViewGrid(3, 1, 0, -1000, -1000, 998, 998, 2, 0.3, 0.3, 100, true, true, 0);
        state.counters["records"] = s->engine.Entities->Count();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Grid1000x1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Paste100kRecords(benchmark::State &state)
{
    QTemporaryDir dir;
    Scene source;
    source.engine.ClipFileName = dir.filePath(QStringLiteral("bench.TMPCLIP"));
    TEntityRecord r;
    source.engine.EmptySelection();
    for (int i = 0; i < 100000; ++i) {
        const double x = (i % 1000) * 2 - 1000, y = (i / 1000) * 20 - 1000;
        source.engine.AddLine({x, y, 0}, {x + 1.5, y + 10, 0}, 1, true, r);
        source.engine.Selection[static_cast<size_t>(++source.engine.Selection[0])] = source.engine.Entities->LastIndex();
    }
    source.engine.CopySelectionToClipFile({}, {0, 0, 0}, 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scene>();
        s->engine.ClipFileName = source.engine.ClipFileName;
        state.ResumeTiming();
        s->engine.PasteClipFile({}, {5, 5, 0}, 1);
        state.counters["records"] = s->engine.Entities->Count();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste100kRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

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
