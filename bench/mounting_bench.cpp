// Unattended mounting of road template 1 on every section of a sections file (sections of 200
// ground points), as "Montaggio sezioni" runs it through the section editor; compared, in the
// same program, with one load and write-back of that sections file by the sectioned-file
// store: the mounting must stay linear and within three of those.
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "sections/core/RoadTemplate.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/FormMODSEZ.h"
#include "support/benchsupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kGroundPoints = 200;

// The files of one size of run. The sections file exists only as bytes in memory until reset()
// writes it, so reset() has to come before anything opens sez.
struct Fixture {
    QTemporaryDir dir;
    QString sez;
    QString sxp;
    QByteArray original;

    explicit Fixture(int sections)
    {
        sez = dir.filePath(QStringLiteral("BENCH.SEZ"));
        sxp = dir.filePath(QStringLiteral("BENCH.SXP"));
        QFile top(dir.filePath(QStringLiteral("BENCH.TOP")));
        // There is no benchmark state here to report an error to, so a failed write ends the
        // program rather than letting it time an absent file.
        if (!top.open(QIODevice::WriteOnly))
            std::abort();
        top.write("[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n");
        top.close();
        QByteArray text = "[GENERALI]\r\nNUMERO=" + QByteArray::number(sections) + "\r\nUCODICE=" + QByteArray::number(sections)
                          + "\r\n";
        for (int s = 1; s <= sections; ++s) {
            const QByteArray n = QByteArray::number(s);
            text += "[SEZIONE" + n + "]\r\nCODICE=" + n + "\r\nSEZIONE=S" + n + "\r\nE2=100.000\r\nOrigine=50.000\r\n"
                    "TIPO=1\r\nNOMETIPO=STANDARD\r\nQUOTA_P=100.000\r\nFLAG_QUOTE=2\r\n";
        }
        for (int s = 1; s <= sections; ++s) {
            text += "[TERRENO" + QByteArray::number(s) + "]\r\nNUMERO=" + QByteArray::number(kGroundPoints) + "\r\n";
            for (int i = 1; i <= kGroundPoints; ++i) {
                const QByteArray k = QByteArray::number(i);
                // The points run evenly from -50 at i = 1 to 50 at i = 200, the full width of the
                // section.
                const double x = -50.0 + 100.0 * (i - 1) / (kGroundPoints - 1);
                // The section number shifts the wave, so no two grounds are alike. Levels stay
                // between 96.9 and 98.1, below the project level of 100 given to every section.
                const double z = 97.0 + 0.02 * std::fabs(x) + 0.1 * std::sin(x + s);
                text += "No@" + k + "=" + k + "\r\nPICCHETTO@" + k + "=G" + k + "\r\nPROG@" + k + "=" + QByteArray::number(x, 'f', 3)
                        + "\r\nQUOTA@" + k + "=" + QByteArray::number(z, 'f', 3) + "\r\n";
            }
        }
        original = text;
        sections::TRoadTemplate t;
        t.ApplyNewDefaults(nullptr);
        foundation::TBigIniFile ini(sxp);
        // Stored under number 1, which is the TemplateNumber that mountAll asks for.
        t.Write(ini, 1);
        ini.UpdateFile();
    }
    // Both timed steps change the file, so it is put back before each iteration; otherwise the
    // second would start from sections already mounted. A short write aborts.
    void reset() const
    {
        QFile f(sez);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(original) != original.size())
            std::abort();
    }
};

// Fixtures are built on first use and kept until the program ends, so the cost of generating a
// size is paid once. The reference stays valid when further sizes are added, since the map holds
// pointers.
Fixture &fixture(int sections)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[sections];
    if (!f)
        f = std::make_unique<Fixture>(sections);
    return *f;
}

// The menu is declared first and so outlives the editor that was given its address.
struct Windows {
    QMenu layers;
    sections::TFormMODSEZ editor;
    sections::TFormArchivioSezioniTipo templates;
    Windows()
    {
        for (const char *name : {"TERRENO", "PROGETTO"}) {
            QAction *a = layers.addAction(QString::fromLatin1(name));
            a->setCheckable(true);
        }
        layers.actions()[1]->setChecked(true);
        editor.SetLayersMenu(&layers);
    }
};

// Every section mounted in row order and the sections file written back.
void mountAll(const Fixture &f, Windows &w, int sections)
{
    w.templates.OpenArchive(f.sxp, false);
    w.editor.ResetForFile(f.sez, true, false);
    for (int s = 1; s <= sections; ++s) {
        // The record is filled by hand with the values that the fixture wrote in the section's own
        // block, such as E2 of 100, Origin of 50 and a project level of 100. Change one side and
        // the other must follow.
        foundation::TSectionRecord r;
        r.Number = s;
        r.Code = s;
        r.Name = QStringLiteral("S%1").arg(s);
        r.E2 = 100;
        r.Origin = 50;
        r.TemplateNumber = 1;
        r.TemplateFamily = QStringLiteral("STANDARD");
        r.Levels[1] = 100;
        r.LevelFlags = 2;
        w.editor.SetTemplateArchive(&w.templates);
        w.editor.LoadSection(r);
        benchmark::DoNotOptimize(w.editor.MountTemplate());
    }
    // This call lies before the closing clock reading, so what it costs counts as mounting.
    w.editor.ResetForFile(QString(), true, true);
}

// Writing one key under a section of its own gives the store a change to save without touching the
// sections themselves. The mounting that follows loads the file with this extra entry in it.
void storeRoundTrip(const Fixture &f, int k)
{
    foundation::TBigIniFile ini(f.sez);
    ini.WriteInteger(QStringLiteral("BENCH"), QStringLiteral("K"), k);
    ini.UpdateFile();
}

// Each iteration times one store round trip of the file and one mounting of all its sections;
// "mounting_over_store" is their ratio. A ratio above 3 marks the run failed.
void BM_MountingOverStore(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    // Built once before the loop, so creating the windows is in neither of the two times.
    Windows w;
    double store = 0.0, mounting = 0.0;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The restore comes before t0 and so enters neither sum.
        f.reset();
        state.ResumeTiming();
        const auto t0 = clock::now();
        storeRoundTrip(f, ++k);
        const auto t1 = clock::now();
        mountAll(f, w, sections);
        const auto t2 = clock::now();
        // Times are summed and divided at the end, so the ratio is that of the totals: stores of
        // 0.4 and 0.6 s with mountings of 1.1 and 1.3 s give 2.4.
        store += std::chrono::duration<double>(t1 - t0).count();
        mounting += std::chrono::duration<double>(t2 - t1).count();
        // Only the mounting is reported as the iteration's time, so the linear fit concerns it
        // alone; the store shows up just in the ratio.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.SetComplexityN(sections);
    // With no store time measured the ratio is 0, which passes the limit.
    const double ratio = store > 0 ? mounting / store : 0.0;
    state.counters["mounting_over_store"] = ratio;
    // Being set is enough, whatever the value; the totals go to stderr, apart from the benchmark's
    // own report.
    if (std::getenv("TVX_BENCH_VERBOSE"))
        std::fprintf(stderr, "sections %d store %.3f s mounting %.3f s\n", sections, store, mounting);
    if (ratio > 3.0)
        state.SkipWithError("mounting takes more than three loads and write-backs of the sections file");
}

} // namespace

// Manual time makes the report use the value set in the loop. The count is fixed at two
// iterations, so each size costs two stores and two mountings.
BENCHMARK(BM_MountingOverStore)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
    ->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
