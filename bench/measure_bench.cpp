// Measuring at scale: AREA of 10,000 typed points with the formula written out and delivered to
// a receiving control one character at a time (goal under 1 s), the area of a picked closed
// polyline of 10,000 segments with 100 arcs (goal under 50 ms), and a flat "=" sum of 100,000
// terms parsed and evaluated (goal under 100 ms).
#include "cadserver/window/D_lung.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/prExpr.h"
#include "drawing/core/Cadtypes.h"
#include "support/benchsupport.h"

#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

// A client's receiving control that only counts what it is sent.
class TCountingReceiver : public QWidget
{
public:
    qsizetype count = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++count; }
};

std::unique_ptr<TFormcad> newWindow()
{
    std::unique_ptr<TFormcad> form(TFormcad::CreateHosted(nullptr, false, 0));
    form->resize(1200, 900);
    form->SetWindowBounds(0, 0, 1200, 900);
    return form;
}

void BM_AreaOf10000PointsWithFormulaDelivered(benchmark::State &state)
{
    auto form = newWindow();
    TCountingReceiver receiver;
    form->SetMainReceiver(platform::winmsg::handleOf(&receiver));
    form->findChild<QWidget *>(QStringLiteral("formula_on_off_butt"))->setProperty("checked", true);
    const int n = static_cast<int>(state.range(0));
    qsizetype delivered = 0;
    const auto point = [n](int i) {
        const double a = 2 * M_PI * i / n, r = 1000 + 37 * std::sin(i * 0.7);
        return QString::number(r * std::cos(a), 'f', 4) + u',' + QString::number(r * std::sin(a), 'f', 4);
    };
    for (auto _ : state) {
        state.PauseTiming();
        receiver.count = 0;
        form->SubmitCommandLine(QStringLiteral("AREA"));
        for (int i = 0; i < n - 1; ++i)
            form->SubmitCommandLine(point(i));
        const QString last = point(n - 1);
        state.ResumeTiming();
        // The step takes at most 10,000 points: the last one ends it, and the area is computed,
        // written out and delivered.
        form->SubmitCommandLine(last);
        state.PauseTiming();
        delivered = receiver.count;
        if (delivered == 0)
            state.SkipWithError("nothing was delivered");
        state.ResumeTiming();
    }
    state.counters["characters"] = static_cast<double>(delivered);
}
BENCHMARK(BM_AreaOf10000PointsWithFormulaDelivered)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AreaOfPickedPolylineWithArcs(benchmark::State &state)
{
    auto form = newWindow();
    Tcadeng &e = form->Engine();
    // A closed outline round a circle of radius 1000: 9,900 segments and 100 small arcs.
    const int segments = 10000, arcs = 100;
    const int32_t head = e.AddPolylineHead(1, false, true);
    TEntityRecord r;
    auto at = [](double a) { return TRpoint{1000 * std::cos(a), 1000 * std::sin(a), 0}; };
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
        if (i % (segments / arcs) == 0)
            e.AddArc3P(at(a0), TRpoint{1001 * std::cos((a0 + a1) / 2), 1001 * std::sin((a0 + a1) / 2), 0}, at(a1), 1, true, r);
        else
            e.AddLine(at(a0), at(a1), 1, true, r);
    }
    e.AddGroupEnd(true);
    QString text;
    for (auto _ : state) {
        state.PauseTiming();
        e.EmptySelection();
        for (int32_t i = head; i <= e.Entities->LastIndex(); ++i)
            e.AppendToList(e.Selection, i);
        auto *measure = new TDialogo_misura(form.get(), nullptr, true, false, &e, 0, QStringLiteral("AREA"), 1, 2);
        state.ResumeTiming();
        measure->FinishEntityMeasure();
        state.PauseTiming();
        text = form->CommandLineText();
        state.ResumeTiming();
    }
    state.SetLabel(text.right(30).toStdString());
}
BENCHMARK(BM_AreaOfPickedPolylineWithArcs)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FlatSumOf100000Terms(benchmark::State &state)
{
    QString text = QStringLiteral("1");
    for (int i = 1; i < 100000; ++i)
        text += QStringLiteral("+1.5");
    double value = 0;
    for (auto _ : state)
        value = ParseExpression(text)->AsReal();
    state.counters["value"] = value;
}
BENCHMARK(BM_FlatSumOf100000Terms)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
