// The CAD window's rectangular array as a user runs it: ARRAY on the command line, R, the
// dialog's rows, columns and distances, OK (goal: 100 x 100 copies of a 10-entity selection, and
// their undo level, under 2 s).
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_SERIE_R.h"
#include "foundation/widgets/U_TRedit.h"
#include "support/benchsupport.h"

#include <QPushButton>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

// Times a rectangular array, and the undo of one, driven through the CAD window's own command line
// and dialog. Window owns a hosted form whose engine already holds ten lines, all selected,
// because the command works on the selection. Each iteration builds a new Window and destroys it
// with the timer paused, so no run starts from a drawing that an earlier array has filled.
struct Window {
    std::unique_ptr<TFormcad> form{TFormcad::CreateHosted(nullptr, false, 0)};
    Window()
    {
        form->resize(1200, 900);
        form->SetWindowBounds(0, 0, 1200, 900);
        Tcadeng &e = form->Engine();
        TEntityRecord r;
        for (int i = 0; i < 10; ++i) {
            e.AddLine({double(i) * 0.1, 0, 0}, {double(i) * 0.1 + 0.05, 0.5, 0}, 1, true, r);
            e.AppendToList(e.Selection, e.Entities->LastIndex());
        }
        // With columns 2 apart and rows 1 apart, 100 x 100 copies reach about 198.95 by 99.5, so
        // the whole result lies inside this view.
        e.ZoomWindow({-1, -1, 0}, {300, 300, 0}, 2);
    }
    void array(int rows, int columns)
    {
        form->SubmitCommandLine(QStringLiteral("ARRAY"));
        int key = 'R';
        form->Edit_INPUTKeyDown(key, 0);
        TDialogoSerieR *dialog = form->RectangularArrayDialog();
        // findChild returns null when no child has the given object name and the result is used at
        // once, so these names must match the dialog's exactly.
        dialog->findChild<foundation::TRedit *>(QStringLiteral("Righe"))->Setvalore(rows);
        dialog->findChild<foundation::TRedit *>(QStringLiteral("Colonne"))->Setvalore(columns);
        dialog->findChild<foundation::TRedit *>(QStringLiteral("Dx"))->Setvalore(2);
        dialog->findChild<foundation::TRedit *>(QStringLiteral("DY"))->Setvalore(1);
        dialog->findChild<QPushButton *>(QStringLiteral("Butt_Esegui"))->click();
    }
};

void BM_RectangularArray(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        const int32_t before = w->form->Engine().Entities->Count();
        state.ResumeTiming();
        w->array(n, n);
        state.PauseTiming();
        // The selection itself fills one cell of the array, so 100 x 100 cells of ten lines add 10
        // * 9,999 = 99,990 entities.
        if (w->form->Engine().Entities->Count() - before != 10 * (n * n - 1))
            state.SkipWithError("the array did not make every copy");
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RectangularArray)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoArray(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        // Made with the timer paused, so that only the undo command is measured.
        w->array(n, n);
        state.ResumeTiming();
        w->form->SubmitCommandLine(QStringLiteral("U"));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoArray)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Widgets cannot be constructed without a Qt application object, which BENCHMARK_MAIN does not
    // make, so the run starts through the shared helper.
    return benchsupport::RunOffscreen(argc, argv);
}
