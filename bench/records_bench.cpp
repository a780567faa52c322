// Drawing records at scale: record files, undo steps and handle lookups must stay linear.
#include "cadserver/engine/Cadeng.h"
#include "drawing/core/cadMemlist.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace drawing;

namespace {

TEntityRecord lineRecord(int i)
{
    TEntityRecord r;
    r.setLayer(i % 1000);
    r.setType(etLine);
    r.setP1({double(i), 0, 0});
    r.setP2({double(i), 1, 0});
    return r;
}

void fill(TcadList &list, int n)
{
    for (int i = 0; i < n; ++i)
        list.AddRecord(lineRecord(i));
}

void BM_SaveDis(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("BIG.DIS"));
    TcadList list;
    fill(list, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int32_t err = 0;
        list.SaveToFile(name, err);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadDis(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("BIG.DIS"));
    {
        TcadList list;
        fill(list, static_cast<int>(state.range(0)));
        int32_t err = 0;
        list.SaveToFile(name, err);
    }
    for (auto _ : state) {
        TcadList list;
        int32_t err = 0;
        list.LoadFromFile(name, err);
        benchmark::DoNotOptimize(list.LastIndex());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One step that changes every record of a large drawing, then its undo.
void BM_UndoStep(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    kelvast::Tcadeng engine(nullptr, 800, 600, 0, 0xFFFFFF);
    engine.NewDrawing();
    for (int i = 0; i < n; ++i)
        engine.AddRecord(lineRecord(i), true);
    for (auto _ : state) {
        engine.BeginUndoStep();
        for (int i = 1; i <= n; ++i) {
            TEntityRecord r = *engine.Entities->RecordAt(i);
            r.setP2({0, 0, 0});
            engine.UpdateRecord(r, i);
            engine.UpdateRecord(r, i); // a second change of the same record keeps the first state
        }
        engine.Undo();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Lookups of every surviving handle after half the records were deleted and purged.
void BM_HandleLookupAfterPurge(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TcadList list;
    fill(list, n);
    for (int i = 0; i < n; i += 2)
        list.FreeRecord(i);
    list.Pack();
    std::vector<int32_t> handles;
    for (int i = 0; i <= list.LastIndex(); ++i)
        handles.push_back(list.HandleAt(i));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t h : handles)
            sum += list.IndexOfHandle(h);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(handles.size()));
}

} // namespace

// Small drawings, where buffers sized for a large one would cost more than the records.
BENCHMARK(BM_SaveDis)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDis)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDis)->Arg(100000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDis)->Arg(100000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandleLookupAfterPurge)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
