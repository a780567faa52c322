// A sections file of 1,250 to 5,000 sections of 200 points in two layers (ground, project):
// load the list, open a section, change a point, save the layer, release the editor, save the
// list. Compared, in the same program, with one load and write-back of the same file by the
// sectioned-file store alone: the sections code must stay linear and within three times that.
#include "foundation/core/BigIni.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kPoints = 200;

struct Fixture {
    QTemporaryDir dir;
    QString sez;

    explicit Fixture(int sections)
    {
        sez = dir.filePath(QStringLiteral("BENCH.SEZ"));
        QFile top(dir.filePath(QStringLiteral("BENCH.TOP")));
        if (!top.open(QIODevice::WriteOnly) || top.write("[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n") < 0)
            std::abort();
        top.close();
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(sections) * kPoints * 2 * 80);
        bytes += "[GENERALI]\r\nNUMERO=" + QByteArray::number(sections) + "\r\nUCODICE=" + QByteArray::number(sections) + "\r\n\r\n";
        static const char *keys[] = {"SEZIONE", "E1", "N1", "E2", "N2", "Asse", "Progr.", "Origine", "TIPO", "NOMETIPO",
                                     "QUOTA_T", "QUOTA_P", "QUOTA_1", "QUOTA_2", "QUOTA_3", "QUOTA_4", "QUOTA_5",
                                     "QUOTA_6", "QUOTA_7", "QUOTA_8", "FLAG_QUOTE", "COMMENTO", "CODICEFIGLIASX",
                                     "CODICEFIGLIADX", "CODICEGENITORE"};
        for (int s = 1; s <= sections; ++s) {
            const QByteArray n = QByteArray::number(s);
            bytes += "[SEZIONE" + n + "]\r\nCODICE=" + n + "\r\n";
            for (const char *k : keys)
                bytes += QByteArray(k) + "=" + (QByteArray(k) == "SEZIONE" ? "S" + n : QByteArray("12.345")) + "\r\n";
            bytes += "\r\n";
        }
        for (int s = 1; s <= sections; ++s) {
            for (const char *layer : {"TERRENO", "PROGETTO"}) {
                bytes += "[" + QByteArray(layer) + QByteArray::number(s) + "]\r\nNUMERO=" + QByteArray::number(kPoints) + "\r\n";
                for (int r = 1; r <= kPoints; ++r) {
                    const QByteArray row = QByteArray::number(r);
                    bytes += "No@" + row + "=" + row + "\r\nPICCHETTO@" + row + "=P" + row + "\r\nPROG@" + row + "="
                             + QByteArray::number(r - 100) + ".000\r\nQUOTA@" + row + "=" + QByteArray::number(100 + r % 7)
                             + ".250\r\n";
                }
                bytes += "\r\n";
            }
        }
        QFile f(sez);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
};

Fixture &fixture(int sections)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[sections];
    if (!f)
        f = std::make_unique<Fixture>(sections);
    return *f;
}

// One edit cycle of the list and the editor on the file.
void editCycle(const Fixture &f, int sections, double level)
{
    sections::TSectionsList list;
    list.ResetForFile(f.sez, false);
    list.LoadSections();
    sections::TSectionEditor editor;
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 0);
    editor.ResetForFile(f.sez, true, false);
    editor.SetSection(list.GetSectionRow(sections / 2));
    editor.LoadLayers();
    editor.WritePointRow(100, 100, QStringLiteral("P100"), 0.0, 100.0 + level);
    editor.SaveLayer(QStringLiteral("LINEA 0 0 1 1"));
    editor.ResetForFile(QString(), true, false);
    list.SaveSections();
    list.ResetForFile(QString(), false);
}

// One load and write-back of the file by the sectioned-file store alone.
void storeRoundTrip(const Fixture &f, int k)
{
    foundation::TBigIniFile ini(f.sez);
    ini.WriteInteger(QStringLiteral("GENERALI"), QStringLiteral("BENCH"), k);
    ini.UpdateFile();
}

void perSection(benchmark::State &state, int sections)
{
    state.counters["sections"] = sections;
    state.counters["per_section"] = benchmark::Counter(sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(sections);
}

void BM_SectionsEditCycle(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    double level = 0.0;
    for (auto _ : state)
        editCycle(f, sections, level += 0.001);
    perSection(state, sections);
}

void BM_StoreLoadAndWriteBack(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    int k = 0;
    for (auto _ : state)
        storeRoundTrip(f, ++k);
    perSection(state, sections);
}

// The goal itself: each iteration times one store round trip and one edit cycle on the same file,
// back to back, and the counter "cycle_over_store" is their ratio over all iterations. A ratio
// above 3 marks the run as failed.
void BM_EditCycleOverStore(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    double level = 0.0, store = 0.0, cycle = 0.0;
    int k = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        storeRoundTrip(f, ++k);
        const auto t1 = clock::now();
        editCycle(f, sections, level += 0.001);
        const auto t2 = clock::now();
        store += std::chrono::duration<double>(t1 - t0).count();
        cycle += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double ratio = store > 0 ? cycle / store : 0.0;
    state.counters["cycle_over_store"] = ratio;
    state.counters["store_ms"] = benchmark::Counter(store * 1000.0 / static_cast<double>(state.iterations()));
    perSection(state, sections);
    if (ratio > 3.0)
        state.SkipWithError("the edit cycle takes more than three loads and write-backs of the file");
}

// A list of n sections named S1..Sn, the counter at 1: 1,000 copies of the last section, each
// named past the names in use. The first copy's name passes over the n names (one look-up each
// in the list's name index), the others take the next number: linear in the list, where a scan
// of the list for each number tried is quadratic.
void BM_CopiesNamedPastList(benchmark::State &state)
{
    constexpr int kCopies = 1000;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sections::TSectionsList list;
        list.ResetForFile(QString(), false);
        for (int i = 1; i <= n; ++i) {
            list.AppendSection();
            foundation::TSectionRecord r;
            r.Name = QStringLiteral("S") + QString::number(i);
            r.E2 = 20.0;
            r.N1 = r.N2 = 10.0 * i;
            list.SetSectionRow(i, r);
        }
        int counter = 1, last = 0;
        state.ResumeTiming();
        list.CopySection(n, 1.0, kCopies, QStringLiteral("S"), counter, &last, 1000000);
        state.PauseTiming();
        if (list.Cell(sections::kColName, last) != QStringLiteral("S") + QString::number(n + kCopies))
            state.SkipWithError("a name in use was given");
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}

} // namespace

// The complexity fits ("_BigO", "_RMS") show the growth over 1,250, 2,500 and 5,000 sections.
BENCHMARK(BM_SectionsEditCycle)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(BM_StoreLoadAndWriteBack)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(BM_EditCycleOverStore)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

BENCHMARK(BM_CopiesNamedPastList)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
