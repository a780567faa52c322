// Switching road template in archives of 10, 100 and 1,000 templates: the template left is
// written back and the next one read through one store, as the template window does. Compared, in the same program, with one load and write-back of the same archive by the
// sectioned-file store alone: a switch must stay linear and within two of those.
#include "foundation/core/BigIni.h"
#include "sections/core/RoadTemplate.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString sxp;

    explicit Fixture(int templates)
    {
        sxp = dir.filePath(QStringLiteral("BENCH.SXP"));
        {
            foundation::TBigIniFile ini(sxp);
            sections::TRoadTemplate t;
            t.ApplyNewDefaults(nullptr);
            for (int n = 1; n <= templates; ++n) {
                t.SetValue("CARREGGIATASX", 3.0 + n % 10 * 0.1);
                t.Write(ini, n);
            }
            ini.UpdateFile();
        }
        if (!QFile::exists(sxp))
            std::abort();
    }
};

Fixture &fixture(int templates)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[templates];
    if (!f)
        f = std::make_unique<Fixture>(templates);
    return *f;
}

// The template shown is saved and the next one loaded, through the one store of the switch.
void switchTemplate(const Fixture &f, sections::TRoadTemplate &shown, int current, int next)
{
    foundation::TBigIniFile ini(f.sxp);
    shown.Write(ini, current);
    ini.UpdateFile();
    if (sections::TRoadTemplate::Exists(ini, next))
        shown = sections::TRoadTemplate::Read(ini, next, nullptr);
}

void storeRoundTrip(const Fixture &f, int k)
{
    foundation::TBigIniFile ini(f.sxp);
    ini.WriteInteger(QStringLiteral("BENCH"), QStringLiteral("K"), k);
    ini.UpdateFile();
}

void BM_TemplateSwitch(benchmark::State &state)
{
    const int templates = static_cast<int>(state.range(0));
    Fixture &f = fixture(templates);
    sections::TRoadTemplate shown;
    int current = 1;
    for (auto _ : state) {
        const int next = current % templates + 1;
        switchTemplate(f, shown, current, next);
        current = next;
    }
    state.SetComplexityN(templates);
}

void BM_StoreLoadAndWriteBack(benchmark::State &state)
{
    const int templates = static_cast<int>(state.range(0));
    Fixture &f = fixture(templates);
    int k = 0;
    for (auto _ : state)
        storeRoundTrip(f, ++k);
    state.SetComplexityN(templates);
}

// Each iteration times one store round trip and one switch back to back; "switch_over_store" is
// their ratio over all iterations. A ratio above 2 marks the run failed.
void BM_SwitchOverStore(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const int templates = static_cast<int>(state.range(0));
    Fixture &f = fixture(templates);
    sections::TRoadTemplate shown;
    double store = 0.0, cycle = 0.0;
    int k = 0, current = 1;
    for (auto _ : state) {
        const auto t0 = clock::now();
        storeRoundTrip(f, ++k);
        const auto t1 = clock::now();
        const int next = current % templates + 1;
        switchTemplate(f, shown, current, next);
        current = next;
        const auto t2 = clock::now();
        store += std::chrono::duration<double>(t1 - t0).count();
        cycle += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double ratio = store > 0 ? cycle / store : 0.0;
    state.counters["switch_over_store"] = ratio;
    if (ratio > 2.0)
        state.SkipWithError("a switch takes more than two loads and write-backs of the archive");
}

} // namespace

BENCHMARK(BM_TemplateSwitch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_StoreLoadAndWriteBack)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SwitchOverStore)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
