// A survey traverse computed (it is recomputed at every edit), loaded and saved, and a project's
// traverses read and drawn one after the other on the recording server.
#include "foundation/core/BigIni.h"
#include "foundation/core/math_topo.h"
#include "survey/core/Traverse.h"

#include "../tests/support/core/RecordingKelvast.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace survey;

// An open zig-zag traverse of n rows, 50 m legs, readings as directions (orientation 0).
TTraverse zigzag(int n)
{
    TTraverse t;
    for (int i = 1; i <= n; ++i) {
        t.InsertRowAfter(i - 1);
        TVERTPOLIGGrid r;
        r.number = i;
        r.vertex = QStringLiteral("V%1").arg(i);
        const double forward = i % 2 ? 50.0 : 150.0;
        const double back = i % 2 ? 350.0 : 250.0;
        if (i > 1) {
            r.backDistance = 50.0;
            r.backReading = back;
            r.backDZ = -0.5;
        }
        if (i < n) {
            r.forwardDistance = 50.0;
            r.forwardReading = forward;
            r.forwardDZ = 0.5;
        }
        t.SetRow(i, r);
    }
    t.compensation = {true, true, true};
    t.end.E = 2500;
    t.end.N = 0;
    return t;
}

void BM_ComputeTraverse(benchmark::State &state)
{
    TTraverse t = zigzag(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(t.ComputeTraverse());
}
BENCHMARK(BM_ComputeTraverse)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadAndSaveTraverse(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("P.POLTPG"));
    TTraverse t = zigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        {
            foundation::TBigIniFile out(file);
            t.Save(out, QStringLiteral("P1"));
            out.UpdateFile();
        }
        foundation::TBigIniFile in(file);
        TTraverse back;
        back.Load(in, QStringLiteral("P1"));
        benchmark::DoNotOptimize(back.VertexCount());
    }
}
BENCHMARK(BM_LoadAndSaveTraverse)->Arg(1000)->Unit(benchmark::kMillisecond);

// What the plan drawing's traverses entry does for each row: read the traverse from the file
// and draw it (with its computation) through the survey's roto-translation.
void BM_DrawAllTraverses(benchmark::State &state)
{
    const int traverses = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("P.POLTPG"));
    {
        foundation::TBigIniFile out(file);
        TTraverse t = zigzag(static_cast<int>(state.range(1)));
        for (int k = 1; k <= traverses; ++k)
            t.Save(out, QStringLiteral("T%1").arg(k));
        out.UpdateFile();
    }
    foundation::TMatriceRotoTrasla roto;
    roto.Eo = 1000;
    for (auto _ : state) {
        testsupport::TRecordingKelvast cad;
        foundation::TBigIniFile in(file);
        const TTraverseDrawSettings settings = ReadTraverseDrawSettings(file);
        for (int k = 1; k <= traverses; ++k) {
            TTraverse t;
            t.Load(in, QStringLiteral("T%1").arg(k));
            benchmark::DoNotOptimize(t.DrawTraverse(cad, settings, roto, 0, false, false));
        }
    }
}
BENCHMARK(BM_DrawAllTraverses)->Args({100, 50})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
