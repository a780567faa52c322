// The property panel on a 10,000-vertex polyline, as a user meets it: PROPERTIES typed with the
// polyline selected (the panel fills its vertex list and grid), and one vertex moved through the
// grid (the polyline rebuilt). Goal: each under 200 ms.
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/Frame_propieta_Entita.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

struct Window {
    std::unique_ptr<TFormcad> form{TFormcad::CreateHosted(nullptr, false, 0)};
    int32_t head = -1;
    explicit Window(int vertices)
    {
        form->resize(1200, 900);
        form->SetWindowBounds(0, 0, 1200, 900);
        Tcadeng &e = form->Engine();
        head = e.AddPolylineHead(1, true, true);
        TEntityRecord r;
        auto point = [](int i) { return TRpoint{i * 0.1, std::sin(i * 0.01) * 50, 0}; };
        for (int i = 1; i < vertices; ++i)
            e.AddLine(point(i - 1), point(i), 1, true, r);
        e.AddGroupEnd(true);
        e.ZoomExtents();
        form->ShowPropertyPanel(true, false);
    }
    void select()
    {
        Tcadeng &e = form->Engine();
        e.EmptySelection();
        for (int32_t i = head; i <= e.Entities->LastIndex(); ++i)
            if (const TEntityRecord *r = e.Entities->RecordAt(i); r && r->type() != etDeleted)
                e.AppendToList(e.Selection, i);
    }
};

void BM_PropertiesOnPolyline(benchmark::State &state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.form->AbortCommand();
        w.select();
        state.ResumeTiming();
        w.form->SubmitCommandLine(QStringLiteral("PROPERTIES"));
    }
    state.counters["vertices"] = static_cast<double>(w.form->PropertyPanel()->Vertices().Count());
}
BENCHMARK(BM_PropertiesOnPolyline)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MoveVertexOfPolyline(benchmark::State &state)
{
    Window w(static_cast<int>(state.range(0)));
    auto *grid = w.form->PropertyPanel()->findChild<QTableWidget *>(QStringLiteral("GrigliaNodi"));
    for (auto _ : state) {
        state.PauseTiming();
        w.form->AbortCommand();
        w.select();
        w.form->SubmitCommandLine(QStringLiteral("PROPERTIES"));
        grid->setCurrentCell(5000, 2);
        grid->item(5000, 2)->setText(QStringLiteral("12.5"));
        grid->setFocus();
        state.ResumeTiming();
        // Enter in the grid applies the row's point and rebuilds the polyline.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(grid, &enter);
    }
    // The move has rebuilt the polyline through the typed point.
    if (w.form->PropertyPanel()->Vertices().GetVertex(5001).y != 12.5)
        state.SkipWithError("the vertex was not moved");
}
BENCHMARK(BM_MoveVertexOfPolyline)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
