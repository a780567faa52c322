// The engine at drawing scale: a full repaint, a zoom to the extents and a turn of the view of
// drawings of 100,000 and 1,000,000 records on a full-HD back-store picture; the repaint of a
// million short lines beside QPainter drawing the very same segments in the same run; the
// peak memory of a million-record drawing opened, repainted and saved.
#include "cadserver/engine/Cadeng.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Short lines (2.4 pixels long on the picture) on seven layers, every record on another layer
// than the one before.
void fillShortLines(Tcadeng &engine, int n)
{
    engine.NewDrawing();
    engine.Entities->FreeAll();
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> pos(0, 10000), turn(0, 6.283185307179586);
    const double length = 2.4 * 10000.0 / 1080.0; // world units of 2.4 pixels at the extents
    TEntityRecord r;
    engine.Entities->AddRecord(TEntityRecord{});
    for (int i = 1; i < n; ++i) {
        const TRpoint a{pos(rng), pos(rng), 0};
        const double t = turn(rng);
        engine.AddLine(a, {a.x + length * std::cos(t), a.y + length * std::sin(t), 0}, -1, false, r);
        r.setLayer(i % 7);
        engine.Entities->AddRecord(r);
    }
    engine.ZoomExtents();
}

// A million short lines. The engine's repaint is timed; in the same iterations QPainter draws the
// very same segments (as the engine maps them) once with a pen change per line and once with one
// pen, and the ratios of the engine's time to those two are reported.
void BM_RedrawShortLines(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    Tcadeng engine(&painter, 1920, 1080, 0xFFFFFF, 0);
    fillShortLines(engine, n);
    // The segments and pens the engine paints.
    std::vector<QLineF> segments;
    std::vector<QPen> pens;
    for (int i = 1; i < n; ++i) {
        const TEntityRecord *rec = engine.Entities->RecordAt(i);
        QPoint a, b;
        engine.WorldToScreen(rec->p1(), a);
        engine.WorldToScreen(rec->p2(), b);
        segments.emplace_back(a, b);
        const int32_t rgb = (*engine.Layers)[rec->layer()].penColour();
        QPen pen(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pens.push_back(pen);
    }
    double engineMs = 0, perLineMs = 0, onePenMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine.Redraw(true);
        const double e = millisecondsSince(t0);
        engineMs += e;
        state.SetIterationTime(e / 1000);
        t0 = Clock::now();
        for (std::size_t k = 0; k < segments.size(); ++k) {
            painter.setPen(pens[k]);
            painter.drawLine(segments[k]);
        }
        perLineMs += millisecondsSince(t0);
        t0 = Clock::now();
        painter.setPen(pens[0]);
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
        onePenMs += millisecondsSince(t0);
    }
    const double k = static_cast<double>(state.iterations());
    state.counters["painter_pen_per_line_ms"] = perLineMs / k;
    state.counters["painter_one_pen_ms"] = onePenMs / k;
    state.counters["engine_to_pen_per_line"] = engineMs / perLineMs;
    state.counters["engine_to_one_pen"] = engineMs / onePenMs;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RedrawShortLines)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZoomExtents(benchmark::State &state)
{
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.engine.ZoomExtents();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZoomExtents)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One turn into an axonometric view and one back to the plan, each with its repaint. In the
// same iterations the plan is repainted on its own; the ratio is one turn to that repaint.
void BM_ViewRotation(benchmark::State &state)
{
    Scene s(static_cast<int>(state.range(0)));
    double turnsMs = 0, redrawMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        s.engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, -135, false);
        s.engine.SetViewDirection(IdentityMatrix3(), false, 0, 0, 0, false);
        const double t = millisecondsSince(t0);
        turnsMs += t;
        state.SetIterationTime(t / 1000);
        t0 = Clock::now();
        s.engine.Redraw(true);
        redrawMs += millisecondsSince(t0);
    }
    state.counters["redraw_ms"] = redrawMs / static_cast<double>(state.iterations());
    state.counters["turn_to_redraw"] = turnsMs / 2 / redrawMs;
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ViewRotation)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Peak memory of a million-record drawing opened from its file, repainted and saved: each
// iteration runs in a child process of its own and reports the child's peak resident size.
void BM_PeakMemoryOpenRedrawSave(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("GRANDE.DIS"));
    auto inChild = [](const std::function<void()> &body) -> long {
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        return usage.ru_maxrss; // KiB
    };
    const long made = inChild([&] {
        QImage image(1920, 1080, QImage::Format_RGB32);
        QPainter painter(&image);
        Scene s(n);
        s.engine.SaveDrawing(file, 0);
    });
    if (made < 0) {
        state.SkipWithError("the drawing could not be made");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, inChild([&] {
            QImage image(1920, 1080, QImage::Format_RGB32);
            QPainter painter(&image);
            Tcadeng engine(&painter, 1920, 1080, 0xFFFFFF, 0);
            engine.OpenDrawing(file, QString(), 1);
            engine.Redraw(true);
            engine.SaveDrawing(file, 0);
        }));
    }
    if (peak < 0)
        state.SkipWithError("the child failed");
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_PeakMemoryOpenRedrawSave)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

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

// The pictures of the million-record drawings, to compare two builds byte for byte: the mixed
// records in plan, with a selection, turned and zoomed eight times in, and the million short lines.
int writePictures(const QString &folder)
{
    Scene s(1000000);
    auto save = [&](const QImage &image, const char *name) {
        return image.save(folder + QLatin1Char('/') + QLatin1String(name)) ? 0 : 1;
    };
    int failed = 0;
    s.engine.Redraw(true);
    failed += save(s.image, "mixed_plan.png");
    s.engine.EmptySelection();
    for (int32_t i = 1; i < s.engine.Entities->LastIndex(); i += 97)
        s.engine.Selection[++s.engine.Selection[0]] = i;
    s.engine.Redraw(true);
    failed += save(s.image, "mixed_selected.png");
    s.engine.EmptySelection();
    s.engine.ZoomWindow({4300, 4500, 0}, {5550, 5200, 0}, 2);
    failed += save(s.image, "mixed_zoomed.png");
    s.engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, -135, false);
    s.engine.ZoomExtents();
    s.engine.Redraw(true);
    failed += save(s.image, "mixed_turned.png");
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    Tcadeng engine(&painter, 1920, 1080, 0xFFFFFF, 0);
    fillShortLines(engine, 1000000);
    engine.Redraw(true);
    failed += save(image, "short_lines.png");
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const QString folder = qEnvironmentVariable("TVX_ENGINE_BENCH_PICTURES"); !folder.isEmpty())
        return writePictures(folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
