// An axis of 500 vertices, each with entry and exit clothoids, built and drawn in plan through the
// recording server whose fillets the engine answers: time and server calls, linear in the
// vertices.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/VertexCad.h"
#include "alignment/forms/VertexDrawing.h"

#include "../tests/support/core/RecordingKelvast.h"
#include "../tests/support/engine/enginefillet.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace alignment;

// A zigzag: every interior vertex bends by about 60 degrees, alternately left and right.
void zigzag(TVertexTable &t, int n)
{
    // The table gets its size first, because the loop then writes rows 1 to n by number.
    t.SetVertexCount(n);
    for (int r = 1; r <= n; ++r) {
        TVertexRecord rec;
        // The name carries the vertex position as text, which pointOfName later parses back. Odd
        // rows lie at N 400 and even ones at 0: row 1 is (400, 400), row 2 is (800, 0).
        rec.name = FormatLiteralPoint(400.0 * r, (r % 2) * 400.0, 0);
        // The first and last vertices have a leg on one side only, so they get no radius and no
        // clothoids.
        if (r > 1 && r < n) {
            rec.raggio = 150;
            rec.clotoideSx = rec.clotoideDx = 80;
            // The shift is derived from the same 80 and 150 set just above; change them together
            // or the row contradicts itself.
            rec.scostamentoSx = rec.scostamentoDx = ClothoidShift(1, 80, 150);
        }
        rec.fattFormaSx = rec.fattFormaDx = 1;
        t.SetVertexRow(r, rec);
    }
}

void BM_ComputeAndDrawAxis(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    testsupport::TRecordingKelvast cad;
    testsupport::AnswerFilletsWithEngine(cad);
    TVertexTable table;
    zigzag(table, n);
    TPercors path;
    TAxisBuildServices services;
    // The builder reaches the server only through these callbacks. They capture cad by reference,
    // so cad must outlive both services and builder.
    services.fillet = [&](TRpoint a, TRpoint b, TRpoint c, double R, TFillet &f) { return CadFillet(&cad, a, b, c, R, f); };
    services.constructionLine = [&](TRpoint a, TRpoint b) { CadLine(&cad, a, b, 3); };
    services.message = [](const QString &, bool) {};
    // Accepts only names written as literal points, which is how zigzag fills the table.
    services.pointOfName = [](const QString &name) {
        double e, nn, q;
        ParseLiteralPoint(name, e, nn, q);
        return TRpoint{e, nn, q};
    };
    TAxisBuilder builder(table, path, services);
    TVertexAxisAttributes attributes;
    std::int64_t calls = 0;
    for (auto _ : state) {
        // Drops the calls recorded by the previous pass, so the counter reports one drawing
        // instead of a running sum and the record does not grow with the iterations.
        cad.Calls.clear();
        TAxisDrawer drawer(&cad, table, path, 2.0);
        // The drawer calls back for the geometry: the builder computes the path, fills the extents
        // and hands out its own points. The explicit return type keeps this a reference; a deduced
        // one would copy the vector.
        drawer.DrawAxis(-1, {}, QStringLiteral("ASSE"), 1, [&](TAxisExtents &x) -> const std::vector<TRpoint> & {
            builder.ComputePath(attributes, 1, x);
            return builder.Points();
        });
        calls = cad.Calls.size();
        benchmark::DoNotOptimize(path.TotalLength());
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["elements"] = path.Count();
    state.SetComplexityN(n);
}
BENCHMARK(BM_ComputeAndDrawAxis)->Arg(125)->Arg(250)->Arg(500)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
