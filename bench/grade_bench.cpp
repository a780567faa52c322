// The grade lines editor's profile redrawn over n sections with five layers of n vertices each,
// through the recording server, and the crossfall read at 2n progressives over n nodes: both
// linear (n log n) in n.
#include "alignment/core/GradeLines.h"
#include "alignment/forms/FormMODLIV.h"
#include "platform/widgets/dialogs.h"

#include "../tests/alignment/forms/sections_double.h"
#include "../tests/support/core/RecordingKelvast.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace alignment;

void BM_RedrawProfile(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString liv = dir.filePath(QStringLiteral("P.LIV"));
    {
        // Both files are closed at the end of this block, which puts their buffered contents on
        // disk before the form is given the path.
        QFile top(dir.filePath(QStringLiteral("P.TOP")));
        top.open(QIODevice::WriteOnly);
        top.write("[STRATI]\r\nNUM@=6\r\n");
        QFile f(liv);
        f.open(QIODevice::WriteOnly);
        for (int layer = 1; layer <= 5; ++layer) {
            // The block name joins the axis name passed to LoadAxisData with a layer name from the
            // menu below, as in [A@L1]; the three must agree.
            f.write(QStringLiteral("[A@L%1]\r\nNUMERO=%2\r\n").arg(layer).arg(n).toLatin1());
            // Vertices stand 10 m apart and every third one has a radius of 40, so the redraw
            // meets both sharp and rounded vertices.
            for (int r = 1; r <= n; ++r)
                f.write(QStringLiteral("PROG@%1=%2\r\nQUOTA@%1=%3\r\nRAGGIO@%1=%4\r\n")
                            .arg(r)
                            .arg(10.0 * r)
                            .arg(100 + layer + std::sin(r * 0.3) * 3)
                            .arg(r % 3 == 0 ? 40 : 0)
                            .toLatin1());
        }
    }
    QMenu layers;
    for (int i = 0; i <= 5; ++i)
        layers.addAction(i == 0 ? QStringLiteral("TERRENO") : QStringLiteral("L%1").arg(i))->setCheckable(true);
    // Index 0 is TERRENO, so this ticks L1.
    layers.actions()[1]->setChecked(true);
    testsupport::TAxisSectionsDouble sections;
    // Sections fall midway between vertices, at 5, 15, 25 and so on, so none shares a progressive
    // with a vertex.
    for (int i = 1; i <= n; ++i)
        sections.add(QStringLiteral("S%1").arg(i), 10.0 * i - 5, 99 + std::cos(i * 0.2));
    testsupport::TRecordingKelvast cad;
    TFormMODLIV form;
    form.AttachCad(&cad);
    form.SetLayerMenu(&layers);
    form.ResetForFile(liv, &sections);
    form.LoadAxisData({0, 1, QStringLiteral("A"), 0});
    std::int64_t calls = 0;
    for (auto _ : state) {
        // Clearing here keeps the log to one redraw, which is what the counter then shows.
        cad.Calls.clear();
        form.Redraw(false);
        calls = cad.Calls.size();
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.SetComplexityN(n);
}
BENCHMARK(BM_RedrawProfile)->Arg(500)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_CrossfallAt(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<TCrossfallEntry> nodes;
    // The second value climbs from -0.025 to -0.0201 and starts again every 50 nodes, so
    // neighbouring nodes differ and there is something to interpolate.
    for (int i = 0; i < n; ++i)
        nodes.push_back({10.0 * i, -0.025 + 0.0001 * (i % 50), 0.025, 0, 0});
    double sum = 0;
    for (auto _ : state) {
        // Two look-ups fall in each 10 m interval and none on a node: 0.3, 5.3, 10.3. The last two
        // lie beyond the last node; with 250 nodes that is at 2490, and they ask for 2490.3 and
        // 2495.3.
        for (int k = 0; k < 2 * n; ++k)
            sum += CrossfallAt(nodes, 5.0 * k + 0.3).leftCrossfall;
        benchmark::DoNotOptimize(sum);
    }
    // The fit is against the nodes, although 2n look-ups are made; the constant factor does not
    // alter the n log n shape.
    state.SetComplexityN(n);
}
BENCHMARK(BM_CrossfallAt)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Nothing may wait on a message box while timing.
    platform::dialogs::setProvider([](const platform::dialogs::Request &) { return platform::dialogs::Answer{}; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
