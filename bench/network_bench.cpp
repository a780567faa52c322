// Quantities of a utility-network axis of 10 km with 500 to 2,000 sections, 5 layers with levels
// and 3 layer pairs used, a manhole every tenth section: both passes over the trench templates
// of the archive and the three files written. The work must grow linearly, and 2,000 sections
// must take under 5 s.
#include "foundation/core/BigIni.h"
#include "sections/core/NetworkQuantities.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Builds a synthetic network axis in a temporary folder, then times computing its quantities and
// writing the result files. The constructor puts the template archive on disk and the sections in
// memory, outside the timing; each timed pass reuses both but opens the archive anew.
struct TNetworkBench {
    QTemporaryDir dir;
    // Must stay declared after dir: members initialise in declaration order, and this path is
    // built from it.
    QString axes = dir.filePath(QStringLiteral("BENCH.POL"));
    sections::TNetworkRun run;

    explicit TNetworkBench(int count)
    {
        {
            foundation::TBigIniFile ini(dir.filePath(QStringLiteral("BENCH.SXP")));
            sections::TTrenchTemplate pipe = sections::TTrenchTemplate::NewTemplate();
            pipe.SetValue("FLAGVOLDIST3D", 1);
            pipe.Write(ini, 1);
            // A copy of template 1, so the two differ in the flag set next and nothing else.
            sections::TTrenchTemplate manhole = pipe;
            manhole.SetValue("FLAGPOZZETTO", 1);
            manhole.Write(ini, 2);
            ini.UpdateFile();
        }
        run.layerCount = 5;
        run.pairs = {{0, 1}, {0, 2}, {2, 3}, {3, 4}};
        run.pairNames = {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4")};
        // There are count - 1 gaps, so the last section falls at 10000: 500 sections stand about
        // 20.04 apart. A count of 1 would divide by zero.
        const double step = 10000.0 / (count - 1);
        for (int s = 0; s < count; ++s) {
            foundation::TSectionRecord r;
            r.Name = QStringLiteral("S%1").arg(s + 1);
            r.Progressive = s * step;
            r.TemplateFamily = QStringLiteral("SCAVO_RETI");
            r.TemplateNumber = s % 10 == 0 ? 2 : 1;
            const double ground = 100.0 + 3.0 * std::sin(s * 0.05);
            // At s = 0 these are 100, 97.7, 99.7, 99 and 98.4. The second level stays 1.7 to 2.3
            // under the ground, so below the other four at every section.
            r.Levels = {ground, ground - 2.0 - 0.3 * std::cos(s * 0.11), ground - 0.3, ground - 1.0, ground - 1.6};
            r.LevelFlags = 0x1F;
            run.sections.push_back(r);
        }
    }
};

void BM_NetworkQuantities(benchmark::State &state)
{
    TNetworkBench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sections::TTrenchArchive archive(bench.dir.filePath(QStringLiteral("BENCH.SXP")));
        const sections::TNetworkResult result = sections::ComputeNetworkQuantities(archive, bench.run);
        QString error;
        // The test stops at its first operand when the run did not complete, so no files are
        // written then.
        if (!result.completed || !sections::WriteNetworkFiles(result.quantities, bench.axes, QStringLiteral("A1"),
                                                              QStringLiteral("13/12/2026"), &error)) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    // Reached only when no pass failed; it supplies the N of the linear fit.
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_NetworkQuantities)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
