// A surveyor's points drawn through the CAD server at survey size, as the points book draws them:
// each point a group (head, node, label text, end) made member by member through the real module
// created by class identifier, with the sheet's updates suspended around each point. Then the
// same points drawn again, each replacing its earlier group by handle (the book's redraw after an
// import), the zoom to the extents and the repaint, a window and a crossing selection over half
// the drawing, and the drawing saved and opened again as .DIS and as DXF. Each runs at 25,000,
// 50,000, 100,000 and 200,000 points (a point is four records) and the complexity fit (the "_BigO"
// and "_RMS" lines) shows the growth: a linear fit with a small RMS; a quadratic part would leave
// the RMS large.
#include "cadserver/engine/Cadeng.h"
#include "support/benchsupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <vector>

namespace {

using benchsupport::SurveySizes;

double eastOf(int i)
{
    return 1500000.0 + (i % 317) * 3.1;
}

double northOf(int i)
{
    return 5000000.0 + (i / 317) * 2.9;
}

// The CAD server module with its window in a host, as the program opens it.
using Server = benchsupport::TCadModule;

// One point as the points book draws it while drawing them all: the sheet held, the earlier
// group deleted by its handle (-1 for none), the new group made; its head's handle.
int32_t drawPoint(kelvast::IComKelvast &cad, int i, int32_t previous)
{
    int32_t head = -1, ignored = -1;
    const double e = eastOf(i), n = northOf(i);
    cad.Non_aggiorna_foglio();
    cad.Elimina_Gruppo_entita(previous > 0 ? previous : -1);
    cad.Nuovo_Blocco(QStringLiteral("PUNTO_TOPOG"), 0, 0, 0, &head);
    cad.traccia_Nodo(e, n, 0, -1, -19, 0, 0, &ignored);
    cad.traccia_Testo(e, n, 0, QStringLiteral("P%1").arg(i), 1, 0, false, 0, 0, &ignored);
    cad.Fine_Blocco(0, &ignored);
    cad.Aggiorna_foglio();
    return head;
}

std::vector<int32_t> drawPoints(kelvast::IComKelvast &cad, int n, const std::vector<int32_t> &previous = {})
{
    std::vector<int32_t> heads(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        heads[static_cast<size_t>(i)] = drawPoint(cad, i + 1, previous.empty() ? -1 : previous[static_cast<size_t>(i)]);
    return heads;
}

void BM_DrawPoints(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Server s;
    if (!s.Started(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        s.cad->Nuovo_disegno(QString());
        state.ResumeTiming();
        drawPoints(*s.cad.get(), n);
        s.cad->Zoom_ex();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DrawPoints)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// Every point drawn again over its earlier group (deleted by handle) and the drawing repainted.
void BM_RedrawPointsReplacingGroups(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Server s;
    if (!s.Started(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        s.cad->Nuovo_disegno(QString());
        const std::vector<int32_t> first = drawPoints(*s.cad.get(), n);
        s.cad->Zoom_ex();
        state.ResumeTiming();
        drawPoints(*s.cad.get(), n, first);
        s.cad->Ridisegna();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RedrawPointsReplacingGroups)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// A million points: drawn, zoomed to, drawn again over their earlier groups and repainted (the
// goal is under a minute for the import and drawing as a whole); each part's seconds are counters.
void BM_MillionPoints(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Server s;
    if (!s.Started(state))
        return;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    for (auto _ : state) {
        s.cad->Nuovo_disegno(QString());
        auto t0 = Clock::now();
        const std::vector<int32_t> first = drawPoints(*s.cad.get(), n);
        s.cad->Zoom_ex();
        state.counters["draw_s"] = seconds(t0);
        t0 = Clock::now();
        drawPoints(*s.cad.get(), n, first);
        s.cad->Ridisegna();
        state.counters["draw_again_s"] = seconds(t0);
    }
}
BENCHMARK(BM_MillionPoints)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine on its own, on a full-HD picture, holding n points drawn by the same members the
// automation object calls.
struct Scene {
    QImage image{1920, 1080, QImage::Format_RGB32};
    QPainter painter{&image};
    kelvast::Tcadeng engine{&painter, 1920, 1080, 0xFFFFFF, 0};
    std::vector<int32_t> heads;
    explicit Scene(int n)
    {
        engine.NewDrawing();
        for (int i = 1; i <= n; ++i) {
            const drawing::TRpoint p{eastOf(i), northOf(i), 0};
            drawing::TEntityRecord r;
            const int32_t head = engine.AddGroupHead(QStringLiteral("PUNTO_TOPOG"), 0, true, {}, 0);
            heads.push_back(engine.Entities->HandleAt(head));
            engine.AddNode(p, 0, -1, -19, 0, true, r);
            engine.AddText(p, 0, QStringLiteral("P%1").arg(i), 1, 0, false, true, r);
            engine.AddGroupEnd(true);
        }
        engine.ZoomExtents();
    }
};

void BM_ZoomExtentsAndRedraw(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    for (auto _ : state) {
        s.engine.ZoomExtents();
        s.engine.Redraw(true);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ZoomExtentsAndRedraw)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Through the module, on the points drawn: the zoom to the extents, a redraw ("Ridisegna") and
// the new drawing that clears them ("Nuovo_disegno"), each part's seconds a counter; the time is
// the three together.
void BM_ZoomRedrawAndNewDrawing(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Server s;
    if (!s.Started(state))
        return;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    for (auto _ : state) {
        state.PauseTiming();
        s.cad->Nuovo_disegno(QString());
        drawPoints(*s.cad.get(), n);
        state.ResumeTiming();
        auto t0 = Clock::now();
        s.cad->Zoom_ex();
        state.counters["zoom_s"] = seconds(t0);
        t0 = Clock::now();
        s.cad->Ridisegna();
        state.counters["redraw_s"] = seconds(t0);
        t0 = Clock::now();
        s.cad->Nuovo_disegno(QString());
        state.counters["new_s"] = seconds(t0);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ZoomRedrawAndNewDrawing)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// A window and a crossing selection over the lower half of the drawing, each right after a group
// was deleted (so the search index has to follow the list).
void BM_SelectWindowAndCrossing(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    int k = 0;
    // The index is built once before: each search then follows a deletion.
    {
        drawing::TRpoint a{0, 0, 0}, b{1, 1, 0};
        s.engine.SelectWindow(a, b, s.engine.Selection);
        s.engine.EmptySelection();
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.engine.DeleteGroup(s.engine.Entities->IndexOfHandle(s.heads[static_cast<size_t>(k++)]));
        state.ResumeTiming();
        drawing::TRpoint a{eastOf(0) - 10, northOf(0) - 10, 0}, b{eastOf(316) + 10, northOf(n / 2), 0};
        s.engine.EmptySelection();
        s.engine.SelectWindow(a, b, s.engine.Selection);
        const int32_t inWindow = s.engine.Selection[0];
        s.engine.EmptySelection();
        s.engine.SelectCrossing(a, b, s.engine.Selection);
        benchmark::DoNotOptimize(inWindow + s.engine.Selection[0]);
        s.engine.EmptySelection();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SelectWindowAndCrossing)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Every point's group deleted by its handle, one after another from the first.
void BM_DeleteEveryGroupByHandle(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scene>(n);
        state.ResumeTiming();
        for (const int32_t h : s->heads)
            s->engine.DeleteGroup(s->engine.Entities->IndexOfHandle(h));
        benchmark::DoNotOptimize(s->engine.Entities->Count());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DeleteEveryGroupByHandle)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// The drawing saved and opened again, as .DIS and as DXF.
void BM_SaveAndOpen(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("PUNTI.DIS")), dxf = dir.filePath(QStringLiteral("PUNTI.DXF"));
    for (auto _ : state) {
        s.engine.SaveDrawing(dis, 0);
        s.engine.ExportDxf(dxf);
        QImage image(1920, 1080, QImage::Format_RGB32);
        QPainter painter(&image);
        kelvast::Tcadeng other(&painter, 1920, 1080, 0xFFFFFF, 0);
        other.OpenDrawing(dis, QString(), 1);
        other.OpenDrawing(dxf, QString(), 1);
        benchmark::DoNotOptimize(other.Entities->Count());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SaveAndOpen)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
