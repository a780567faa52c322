// One axis of 500 to 5,000 sections of 40 project points: picking the axis's rows out of the
// sections list, sorting them with every row stored again, and saving (the list, the setting-out
// listings and point files). The work must grow linearly (time per section at 5,000 within 1.5x
// of that at 500), and the save within four loads and write-backs of the same file by the
// sectioned-file store.
#include "alignment/core/AxisVertices.h"
#include "foundation/core/BigIni.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Times the work on one axis's sections at 500 and 5,000 sections: filling the rows, storing each
// again under a new name, and saving everything. A Fixture writes the input files once per size; a
// TSectionsList loads them, and a TAxisSections built on that list picks out the rows of kAxis.
// The saving benchmarks work on the fixture's own file, which later benchmarks of the same size
// then load. The limit of four store round trips is checked in code, while the growth is read from
// the per_section counter and the complexity fit.
constexpr int kPoints = 40;

// Stands in for a real axis: a straight along north 0 where the station equals the easting. Its
// normal points to negative north, the way the fixture's sections run from N1=10 to N2=-10, so
// computing a point costs next to nothing and the timing is that of the rows.
class TStraight : public alignment::IAxisVertices
{
public:
    void SetAxis(const alignment::TAxisRecord &) override {}
    alignment::TAxisRecord GetAxisRecord() const override { return {}; }
    alignment::TPercors *Percors() const override { return nullptr; }
    bool OrientSections() const override { return false; }
    bool PointAt(double p, foundation::TRpoint &point, foundation::TRpoint &normal) const override
    {
        point = {p, 0.0, 0.0};
        normal = {0.0, -1.0, 0.0};
        return true;
    }
    alignment::TAxisProjection ProjectPoint(double e, double) const override { return {e, 0.0, e}; }
    double LevelAt(double) const override { return 0.0; }
    std::int32_t RoadCategory() const override { return -1; }
    void RedrawAxis(bool) override {}
    int DrawingStyle() const override { return 0; }
    void SetDrawingStyle(int) override {}
    QString ProjectBase() const override { return {}; }
};

struct Fixture {
    QTemporaryDir dir;
    QString sez, pol;

    explicit Fixture(int sections)
    {
        sez = dir.filePath(QStringLiteral("BENCH.SEZ"));
        pol = dir.filePath(QStringLiteral("BENCH.POL"));
        QFile top(dir.filePath(QStringLiteral("BENCH.TOP")));
        if (!top.open(QIODevice::WriteOnly) || top.write("[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n") < 0)
            std::abort();
        top.close();
        QByteArray bytes;
        bytes += "[GENERALI]\r\nNUMERO=" + QByteArray::number(sections) + "\r\nUCODICE=" + QByteArray::number(sections) + "\r\n\r\n";
        // Rows in reverse progressive order, so that picking them out sorts them.
        for (int s = 1; s <= sections; ++s) {
            const QByteArray n = QByteArray::number(s);
            // Sections lie 10 apart and the first has the highest station: with 500 sections,
            // number 1 is at 4990.000 and number 500 at 0.000.
            const QByteArray e = QByteArray::number((sections - s) * 10) + ".000";
            bytes += "[SEZIONE" + n + "]\r\nCODICE=" + n + "\r\nSEZIONE=S" + n + "\r\nE1=" + e + "\r\nN1=10.000\r\nE2=" + e
                     + "\r\nN2=-10.000\r\nAsse=A1\r\nProgr.=" + e + "\r\nOrigine=10.000\r\nQUOTA_T=100.000\r\n"
                     + "QUOTA_P=101.000\r\nFLAG_QUOTE=3\r\n\r\n";
        }
        for (int s = 1; s <= sections; ++s) {
            bytes += "[PROGETTO" + QByteArray::number(s) + "]\r\nNUMERO=" + QByteArray::number(kPoints) + "\r\n";
            for (int r = 1; r <= kPoints; ++r) {
                const QByteArray row = QByteArray::number(r);
                // Forty points give offsets from -19.000 to 20.000, and r % 7 makes the levels
                // cycle between 100.250 and 106.250.
                bytes += "No@" + row + "=" + row + "\r\nPICCHETTO@" + row + "=P" + row + "\r\nPROG@" + row + "="
                         + QByteArray::number(r - 20) + ".000\r\nQUOTA@" + row + "=" + QByteArray::number(100 + r % 7) + ".250\r\n";
            }
            bytes += "\r\n";
        }
        // Closed by its destructor when the constructor ends, so the bytes are on file before a
        // benchmark opens it.
        QFile f(sez);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
};

Fixture &fixture(int sections)
{
    // Keyed by section count, so benchmarks of one size share one set of files. The temporary
    // directories live until the program exits, when the map is destroyed.
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[sections];
    if (!f)
        f = std::make_unique<Fixture>(sections);
    return *f;
}

// The name must equal the Asse=A1 written in every section of the fixture, since that is what ties
// the sections to this axis.
const alignment::TAxisRecord kAxis{0, 1, QStringLiteral("A1"), 1};

void perSection(benchmark::State &state, int sections)
{
    state.counters["sections"] = sections;
    // Gives seconds per section: the count is multiplied by the iterations, divided by the time
    // and then inverted. For 500 sections and 3 iterations in 0.3 s, 1,500 / 0.3 = 5,000 a second,
    // shown as 0.0002.
    state.counters["per_section"] = benchmark::Counter(sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(sections);
}

void BM_FillAxisSections(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    sections::TSectionsList list;
    list.ResetForFile(f.sez, false);
    list.LoadSections();
    sections::TAxisSections rows(&list);
    rows.SetAxis(kAxis);
    for (auto _ : state) {
        // Loading the list and choosing the axis come before the loop, so only the picking and
        // sorting are timed.
        rows.Fill();
        benchmark::DoNotOptimize(rows.RowCount());
    }
    perSection(state, sections);
}

// The sort with renumbering: the rows picked out again and every row stored with its new name.
void BM_SortAndRenumber(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    sections::TSectionsList list;
    list.ResetForFile(f.sez, false);
    list.LoadSections();
    sections::TAxisSections rows(&list);
    rows.SetAxis(kAxis);
    const TStraight axis;
    for (auto _ : state) {
        rows.Fill();
        // Rows count from 1. With 500 sections, the row at station 0 comes first, so the section
        // written as S500 is stored as S1. The record is changed in a local copy, and nothing
        // changes in the rows until StoreAxisRow is called.
        for (int v = 1; v <= rows.RowCount(); ++v) {
            sections::TAxisSectionRow row = rows.GetRowRecord(v);
            row.name = QStringLiteral("S") + QString::number(v);
            row.number = v;
            rows.StoreAxisRow(v, row, axis);
        }
    }
    perSection(state, sections);
}

void saveAll(const Fixture &f, sections::TSectionsList &list, sections::TAxisSections &rows)
{
    // The list is saved before the editor opens the same file, so the editor finds the sections as
    // the list has just written them.
    list.SaveSections();
    sections::TSectionEditor editor;
    // The same two names, in the same order, as the STRATO entries of the .TOP file and the list
    // given to WriteSettingOutFiles below.
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 1);
    editor.ResetForFile(f.sez, false, false);
    const auto data = sections::CollectSettingOut(rows, editor, 2);
    editor.ResetForFile(QString(), false, false);
    QString error;
    if (!sections::WriteSettingOutFiles(f.pol, kAxis.name, kAxis.number, {QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, data, &error))
        std::abort();
}

void storeRoundTrip(const Fixture &f, int k)
{
    foundation::TBigIniFile ini(f.sez);
    // The caller passes a different k each time, so every round trip has a changed value to write.
    // The key goes into the fixture's shared file.
    ini.WriteInteger(QStringLiteral("GENERALI"), QStringLiteral("BENCH"), k);
    ini.UpdateFile();
}

void BM_SaveAll(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    sections::TSectionsList list;
    list.ResetForFile(f.sez, false);
    list.LoadSections();
    sections::TAxisSections rows(&list);
    rows.SetAxis(kAxis);
    // Filled once before the loop, because saveAll takes its setting-out data from these rows.
    rows.Fill();
    for (auto _ : state)
        saveAll(f, list, rows);
    perSection(state, sections);
}

// Each iteration times one store round trip and one save back to back; "save_over_store" is their
// ratio. Above 4 the run fails.
void BM_SaveAllOverStore(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    sections::TSectionsList list;
    list.ResetForFile(f.sez, false);
    list.LoadSections();
    sections::TAxisSections rows(&list);
    rows.SetAxis(kAxis);
    rows.Fill();
    double store = 0.0, save = 0.0;
    int k = 0;
    for (auto _ : state) {
        // Both parts run in the same iteration, one straight after the other, so that a change in
        // the machine's load tends to affect them alike.
        const auto t0 = clock::now();
        storeRoundTrip(f, ++k);
        const auto t1 = clock::now();
        saveAll(f, list, rows);
        const auto t2 = clock::now();
        store += std::chrono::duration<double>(t1 - t0).count();
        save += std::chrono::duration<double>(t2 - t1).count();
        // The reported time is the save alone; the store round trip enters only the ratio. This
        // works together with UseManualTime at the registration.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    // A ratio of totals over all iterations, not a mean of ratios: 0.5 s of store and 1.5 s of
    // save give 3. A store total of zero gives 0, which avoids the division and passes the limit.
    const double ratio = store > 0 ? save / store : 0.0;
    state.counters["save_over_store"] = ratio;
    perSection(state, sections);
    if (ratio > 4.0) {
        const std::string message = "saving the axis takes more than four loads and write-backs of the file: " + std::to_string(ratio);
        state.SkipWithError(message.c_str());
    }
}

} // namespace

BENCHMARK(BM_FillAxisSections)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SortAndRenumber)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveAll)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveAllOverStore)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

BENCHMARK_MAIN();
