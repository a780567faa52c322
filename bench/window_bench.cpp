// The CAD window's MOVE on a large selection and its undo, through the command line and two
// typed points, as a user runs them (goal: each under 1 s for 100,000 entities).
#include "cadserver/window/Fomcad.h"
#include "support/benchsupport.h"

#include <QComboBox>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

// Owns a CAD form filled with n short lines, and drives it by selecting them and by typing answers
// at its command line.
struct Window {
    std::unique_ptr<TFormcad> form{TFormcad::CreateHosted(nullptr, false, 0)};
    explicit Window(int n)
    {
        form->resize(1200, 900);
        form->SetWindowBounds(0, 0, 1200, 900);
        Tcadeng &e = form->Engine();
        TEntityRecord r;
        for (int i = 0; i < n; ++i) {
            // Lays the lines out on a grid 1000 wide, using integer division for the row: i = 1234
            // runs from (234, 1) to (234.5, 1.5).
            e.AddLine({double(i % 1000), double(i / 1000), 0}, {double(i % 1000) + 0.5, double(i / 1000) + 0.5, 0}, -1,
                      false, r);
            // The record is reused for every line, so the layer is set after AddLine and before
            // the record is stored.
            r.setLayer(1);
            e.Entities->AddRecord(r);
        }
        e.ZoomExtents();
    }
    void selectAll()
    {
        Tcadeng &e = form->Engine();
        // Emptied first, so that repeated calls do not list the same line twice.
        e.EmptySelection();
        // LastIndex is itself a valid index, hence the <=. Null records and entities other than
        // lines are passed over.
        for (int32_t i = 0; i <= e.Entities->LastIndex(); ++i)
            if (const TEntityRecord *r = e.Entities->RecordAt(i); r && r->type() == etLine)
                e.AppendToList(e.Selection, i);
    }
    void type(const QString &text)
    {
        auto *line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        const QString current = line->currentText();
        // Keeps the prompt up to its colon and replaces what follows: "Point: 3" becomes
        // "Point:0,0". Without a colon indexOf gives -1, so left(0) leaves only the typed text.
        line->setEditText(current.left(current.indexOf(u':') + 1) + text);
        form->PressEnter();
    }
};

void BM_MoveSelection(benchmark::State &state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Selected anew before each pass with the clock stopped, so only the command and its two
        // points are timed. The moves add up: after three passes the lines have shifted by (30,
        // 15).
        w.selectAll();
        state.ResumeTiming();
        w.form->SubmitCommandLine(QStringLiteral("MOVE"));
        w.type(QStringLiteral("0,0"));
        w.type(QStringLiteral("10,5"));
    }
}
BENCHMARK(BM_MoveSelection)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoMove(benchmark::State &state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.selectAll();
        // Each pass makes its own move off the clock, so every timed U has exactly one fresh move
        // to take back.
        w.form->SubmitCommandLine(QStringLiteral("MOVE"));
        w.type(QStringLiteral("0,0"));
        w.type(QStringLiteral("10,5"));
        state.ResumeTiming();
        w.form->SubmitCommandLine(QStringLiteral("U"));
    }
}
BENCHMARK(BM_UndoMove)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
