// Earthwork volumes of one axis of 500 to 5,000 sections, each of 5 layers of 40 points, with 3
// layer pairs listed: the sections read through the section editor, the stretches computed and
// every file written (quantities file, both exports, the listing in the archive). The work must
// grow linearly (time per section at 5,000 within 1.5x of that at 500), and 5,000 sections must
// take under 10 s.
#include "sections/core/AxisSectionRows.h"
#include "sections/core/EarthworkVolumes.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionSheets.h"
#include "sections/core/SectionsList.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kPoints = 40;
// The position in this array is the layer number used by the loops below, where 1 (PROGETTO) gets
// its own profile. Adding a layer also means changing the literal 5 in the loops and in NUM@.
const char *const kLayers[] = {"TERRENO", "PROGETTO", "STRATO3", "STRATO4", "STRATO5"};

// Writes one synthetic axis to disk as a .SEZ file and a .TOP file of the same base name. The
// temporary directory belongs to the object, so the files vanish with it, along with whatever the
// benchmark wrote beside them.
struct Fixture {
    QTemporaryDir dir;
    QString sez;

    explicit Fixture(int sections)
    {
        sez = dir.filePath(QStringLiteral("BENCH.SEZ"));
        QByteArray top = "[STRATI]\r\nNUM@=5\r\n";
        for (int l = 0; l < 5; ++l)
            top += "STRATO@" + QByteArray::number(l + 1) + "=" + kLayers[l] + "\r\n";
        top += "[AREASEZIONI]\r\nNUM@=4\r\n";
        // Layer numbers here start at 0, while the STRATO@ keys start at 1. The entry number is
        // appended straight after the field digit: the second entry becomes RAFF_CAMPO12=C2,
        // RAFF_CAMPO22=0 and RAFF_CAMPO32=2.
        const int pairs[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 4}};
        for (int k = 0; k < 4; ++k) {
            const QByteArray n = QByteArray::number(k + 1);
            top += "RAFF_CAMPO1" + n + "=C" + n + "\r\nRAFF_CAMPO2" + n + "=" + QByteArray::number(pairs[k][0]) + "\r\nRAFF_CAMPO3" + n
                   + "=" + QByteArray::number(pairs[k][1]) + "\r\n";
        }
        write(dir.filePath(QStringLiteral("BENCH.TOP")), top);

        QByteArray bytes;
        // The codes written below run from 1 to the section count, so UCODICE is one above the
        // highest of them.
        bytes += "[GENERALI]\r\nNUMERO=" + QByteArray::number(sections) + "\r\nUCODICE=" + QByteArray::number(sections + 1) + "\r\n\r\n";
        for (int s = 1; s <= sections; ++s) {
            const QByteArray n = QByteArray::number(s);
            const QByteArray e = QByteArray::number(s * 20) + ".000";
            bytes += "[SEZIONE" + n + "]\r\nCODICE=" + n + "\r\nSEZIONE=S" + n + "\r\nE1=" + e + "\r\nN1=20.000\r\nE2=" + e
                     + "\r\nN2=-20.000\r\nAsse=A1\r\nProgr.=" + e + "\r\nOrigine=20.000\r\n\r\n";
        }
        for (int s = 1; s <= sections; ++s) {
            // Ground and project cross each other, and the lift changes sign along the axis.
            const double lift = 2.0 * std::sin(s * 0.37);
            for (int l = 0; l < 5; ++l) {
                // The layer name and the section number are joined without a separator, so layer
                // STRATO3 of section 12 is headed [STRATO312].
                bytes += "[" + QByteArray(kLayers[l]) + QByteArray::number(s) + "]\r\nNUMERO=" + QByteArray::number(kPoints) + "\r\n";
                for (int r = 1; r <= kPoints; ++r) {
                    const QByteArray row = QByteArray::number(r);
                    // Each layer is shifted by 0.25, so layers less than four apart never share an
                    // abscissa and their points have to be interpolated against each other. For r
                    // = 1 the layers start at -18.5, -18.75, -19.0, -19.25 and -19.5.
                    const double x = -19.5 + r - 0.25 * l;
                    // The project falls 2% to both sides from 100 at x = 0; the other layers tilt,
                    // follow the lift and carry a ripple of 0 to 0.4. For s = 1 and r = 20 the
                    // ground is 100 + 0.723 + 0.075 + 0.1 = 100.898 and the project 99.995.
                    const double z = l == 1 ? 100.0 - 0.02 * std::fabs(x) : 100.0 + lift + 0.15 * x - 0.3 * l + 0.1 * ((r * 7 + s) % 5);
                    bytes += "No@" + row + "=" + row + "\r\nPICCHETTO@" + row + "=P" + row + "\r\nPROG@" + row + "="
                             + QByteArray::number(x, 'f', 3) + "\r\nQUOTA@" + row + "=" + QByteArray::number(z, 'f', 3) + "\r\n";
                }
                bytes += "\r\n";
            }
        }
        write(sez, bytes);
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // An incomplete input file would still give a time, only a meaningless one, so the run
        // stops here.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
};

// Builds the files for a section count on first use and keeps them until the program ends. Both
// benchmarks share the 500 and 1000 section sets, and references stay valid because the map holds
// pointers.
Fixture &fixture(int sections)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[sections];
    if (!f)
        f = std::make_unique<Fixture>(sections);
    return *f;
}

void BM_ComputeRoadVolumes(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    sections::TSectionsList list;
    list.ResetForFile(f.sez, true);
    list.LoadSections();
    sections::TAxisSections rows(&list);
    // The name must equal the Asse=A1 written by the fixture, since the rows are gathered by axis.
    rows.SetAxis(alignment::TAxisRecord{0, 1, QStringLiteral("A1"), 0});
    rows.Fill();
    // With fewer rows the time per section would be divided by sections that were never processed.
    if (rows.RowCount() != sections)
        std::abort();
    QStringList layers;
    for (const char *l : kLayers)
        layers << QString::fromLatin1(l);
    double cut = 0.0;
    for (auto _ : state) {
        // The editor is created inside the loop, so reading the layers from the file is timed on
        // every pass; the section list above is loaded once, outside the clock.
        sections::TSectionEditor editor;
        editor.SetLayerMenu(layers, 0);
        editor.ResetForFile(f.sez, false, false);
        sections::TEditorVolumeSections source(editor, rows);
        sections::TVolumesRun run;
        run.axisName = QStringLiteral("A1");
        const sections::TVolumesResult r = sections::ComputeRoadVolumes(source, run);
        QString error;
        // The files are written only when the computation completed, and either failure ends the
        // run instead of timing partial work.
        if (!r.completed || !sections::WriteVolumeFiles(r, f.sez, run.axisName, 0, QStringLiteral("13/12/2026"), &error))
            std::abort();
        cut = r.cut;
    }
    // Written as a negation so that a NaN is caught as well as zero.
    if (!(cut > 0.0))
        state.SkipWithError("no cut computed");
    state.counters["sections"] = sections;
    // The two flags turn the count into time per section: 5,000 sections in 2 passes over 10 s
    // give 1000 per second, inverted to 1 ms. Linear growth shows as a nearly constant value
    // across the sizes.
    state.counters["per_section"] = benchmark::Counter(sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(sections);
}

} // namespace

BENCHMARK(BM_ComputeRoadVolumes)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

namespace {

// The cross-section sheets (area solids, data table, frame) of 250 to 1,000 sections of the same
// axis laid side by side, as item lists: the work must grow linearly with the sections.
void BM_SectionSheetItems(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    Fixture &f = fixture(sections);
    sections::TSectionsList list;
    list.ResetForFile(f.sez, true);
    list.LoadSections();
    sections::TAxisSections rows(&list);
    rows.SetAxis(alignment::TAxisRecord{0, 1, QStringLiteral("A1"), 0});
    rows.Fill();
    if (rows.RowCount() != sections)
        std::abort();
    QStringList layers;
    for (const char *l : kLayers)
        layers << QString::fromLatin1(l);
    std::size_t items = 0;
    for (auto _ : state) {
        sections::TSectionEditor editor;
        editor.SetLayerMenu(layers, 0);
        editor.ResetForFile(f.sez, false, false);
        double x = 0.0, y = -1.0;
        // Reset on every pass, so the counter holds the items of one full row of sheets.
        items = 0;
        for (int n = 1; n <= sections; ++n) {
            // The section has to be chosen before LoadLayers, which reads the layers of the
            // current one.
            editor.SetSection(rows.SectionOfRow(n));
            editor.LoadLayers();
            const sections::TSheetDrawing sheet = sections::CrossSectionSheet(editor, x, y, 1, 0.0, 0.0, std::nullopt);
            if (!sheet.drawn)
                std::abort();
            // Each sheet returns where the next one starts, so the sheets must be made in order
            // and the position cannot be computed from n alone.
            x = sheet.nextX;
            y = sheet.nextY;
            items += sheet.group.items.size() + sheet.after.size();
        }
        benchmark::DoNotOptimize(items);
    }
    state.counters["sections"] = sections;
    state.counters["items"] = static_cast<double>(items);
    state.counters["per_section"] = benchmark::Counter(sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(sections);
}

} // namespace

// Two fixed passes keep the run short at these sizes; the three counts feed the linear fit.
BENCHMARK(BM_SectionSheetItems)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
