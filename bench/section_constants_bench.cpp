// Section constants at scale: the boundary-element torsion and shear computation of a small
// rectangle (24 nodes), a box section of about 1,000 nodes (goal under 1 s) and one of about
// 3,000 nodes (goal under 10 s); and loading a drawn contour of 100,000 vertices into the
// vertex list with its duplicate test (goal under 0.5 s).
#include "cadserver/window/D_lung.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/TorsionShear.h"
#include "drawing/core/Cadtypes.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

TSectionContour box(double x0, double y0, double x1, double y1, bool hole)
{
    return {{x0, x1, x1, x0}, {y0, y0, y1, y1}, hole};
}

// A hollow box of side a with walls of a / 20: about 2.5 a nodes (the 20 x 10 rectangle below 20).
void BM_TorsionShearOfBox(benchmark::State &state)
{
    const double a = static_cast<double>(state.range(0));
    const std::vector<TSectionContour> section =
        a < 20 ? std::vector<TSectionContour>{box(5, 7, 25, 17, false)}
               : std::vector<TSectionContour>{box(0, 0, a, a, false), box(a / 20, a / 20, a - a / 20, a - a / 20, true)};
    int nodes = 0;
    for (auto _ : state) {
        TSectionResult r;
        const TSectionStatus s = ComputeTorsionShear(section, r, &nodes);
        benchmark::DoNotOptimize(r.J);
        if (s != TSectionStatus::Ok)
            state.SkipWithError("no constants");
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_TorsionShearOfBox)->Arg(10)->Arg(380)->Arg(1140)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadContourOf100000Vertices(benchmark::State &state)
{
    std::unique_ptr<TFormcad> form(TFormcad::CreateHosted(nullptr, false, 0));
    const int n = 100000;
    form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, 999, true);
    TRpoint previous{1000, 0, 0};
    TEntityRecord r;
    for (int i = 1; i <= n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        const TRpoint p{1000 * std::cos(a), 1000 * std::sin(a), 0};
        form->Engine().AddLine(previous, p, 999, true, r);
        previous = p;
    }
    form->DrawGroupEnd(true);
    int count = 0;
    for (auto _ : state) {
        count = form->OpenSectionContours() > 0 ? form->BeginSectionContour(1, 6) : 0;
        form->CloseSectionContours();
    }
    if (count != n)
        state.SkipWithError("vertices lost");
    state.counters["vertices"] = count;
}
BENCHMARK(BM_LoadContourOf100000Vertices)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
