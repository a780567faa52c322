// Loading a profile point by point, as the section and terrain loaders do: with duplicate
// rejection and auto-sort on, the cost must stay near n log n up to 100,000 points.
#include "foundation/core/ListSezione.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace foundation;

namespace {

std::vector<double> progressivesInOrder(std::int64_t n, int order)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0.0);
    for (double &x : v)
        x *= 0.25;
    if (order == 1)
        std::reverse(v.begin(), v.end());
    else if (order == 2)
        std::shuffle(v.begin(), v.end(), std::mt19937(42));
    return v;
}

// order: 0 ascending, 1 descending, 2 shuffled. Every point is read back once at the end.
void BM_AddItem(benchmark::State &state)
{
    const auto keys = progressivesInOrder(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        TlistSezione list;
        TSectionPoint p;
        p.name = QStringLiteral("P");
        for (double x : keys) {
            p.progressive = x;
            p.elevation = x / 100.0;
            list.AddItem(p);
        }
        // Duplicates of every tenth point are refused.
        for (std::size_t i = 0; i < keys.size(); i += 10) {
            p.progressive = keys[i] + 5e-11;
            list.AddItem(p);
        }
        TSectionPoint out;
        list.GetItem(list.count(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
}

// A loader that reads the list back between additions (elevation look-up of each new point).
void BM_AddAndRead(benchmark::State &state)
{
    const auto keys = progressivesInOrder(state.range(0), 0);
    for (auto _ : state) {
        TlistSezione list;
        TSectionPoint p;
        for (double x : keys) {
            p.progressive = x;
            list.AddItem(p);
            TSectionPoint out;
            list.GetItem(1, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_AddItem)
    ->ArgsProduct({benchmark::CreateRange(1000, 100000, 10), {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAndRead)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
