// The listing of a road axis with its design-standard checks, for axes of up to 1,000 elements
// sampled every 10 m: time and listed points, linear in the axis's length.
#include "alignment/core/AxisListing.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace alignment;

// Straights of 150 m and arcs of 120 m alternating, and a vertex per arc.
struct TAxisFixture {
    TVertexTable table;
    TPercors path;
    // This holds the addresses of table and path, and its vertexPoint captures this, so a fixture
    // must stay where it was built: a copy would still read the first one's members.
    TAxisListingSource source;
    explicit TAxisFixture(int elements)
    {
        double s = 0;
        for (int i = 0; i < elements; ++i) {
            // Even elements are straights and odd ones arcs, each starting at the s where the
            // previous one ended. 250 elements make 125 of each, 33,750 m in all.
            if (i % 2 == 0) {
                path.Add(new Trettifilo(s, 0, s + 150, 0, s, 90, 2.5, 2.5, 0));
                s += 150;
            } else {
                path.Add(new TArco(i, s, 0, s + 60, 0, s + 120, 0, s + 60, -300, 300, 1.77, 0.4, s, 90, 0, 2.5, 4));
                s += 120;
            }
        }
        // One vertex per arc plus one for each end of the axis: 250 elements give 127.
        table.SetVertexCount(elements / 2 + 2);
        for (int r = 1; r <= table.VertexCount(); ++r) {
            TVertexRecord v;
            // The spacing of 270 is one straight plus one arc; odd rows lie 50 to the north and
            // even rows at 0, which makes a zigzag.
            v.name = FormatLiteralPoint(270.0 * r, (r % 2) * 50.0, 0);
            v.raggio = 300;
            v.velocita = 90;
            v.clotoideSx = v.clotoideDx = 110;
            v.fattFormaSx = v.fattFormaDx = 1;
            table.SetVertexRow(r, v);
        }
        source.axis = {0, 1, QStringLiteral("ASSE"), 1};
        source.table = &table;
        // The point is parsed back from the table's text on each call, so that cost is part of any
        // listing that asks for it.
        source.vertexPoint = [this](int r) {
            double e, n, q;
            ParseLiteralPoint(table.Cell(vcVertice, r), e, n, q);
            return TRpoint{e, n, q};
        };
        source.attributes.values.vMax = 100;
        source.attributes.values.vMin = 60;
        source.attributes.rMin = 250;
        source.path = &path;
    }
};

void BM_AxisListing(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TAxisFixture f(n);
    qsizetype characters = 0;
    for (auto _ : state) {
        const QStringList lines = AxisListingLines(f.source);
        // Restarted each time, so the counter describes one listing.
        characters = 0;
        for (const QString &l : lines)
            characters += l.size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = static_cast<double>(characters);
    // The fit is against the length in metres, not the element count, because sampling at a fixed
    // step makes the output follow the length.
    state.SetComplexityN(static_cast<std::int64_t>(f.path.TotalLength()));
}
BENCHMARK(BM_AxisListing)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
