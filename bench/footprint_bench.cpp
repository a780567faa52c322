// The plan footprint and the 3D model of a 10 km road axis, and the quantities and footprint of a
// 10 km network axis, at 500 to 2,000 sections of 5 layers of 60 points, through the sections
// window of the axis and the recording server. The work must grow linearly, and 2,000 sections
// must take under 5 s each.
#include "alignment/core/AxisVertices.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/TrenchTemplate.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"

#include "../tests/support/core/RecordingKelvast.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Sections are spread evenly over this fixed length, so a larger run packs them closer instead of
// making the road longer: about 20.04 m apart with 500 sections, about 5 m with 2,000.
constexpr double kAxisLength = 10000.0;
// This sizes kLayerNames and drives the loops, but the NUM@=5 line of BENCH.TOP and the five
// QUOTA_ values of a section are written out by hand and must change with it.
constexpr int kLayers = 5;
// The offsets below are laid out for this count: 60 points run from -14.75 to 14.75 on the project
// layer and from -30 to 29 on the others. Another count would make the platform lopsided.
constexpr int kPoints = 60;

// Eastwards from (0, 0); the trace normals point north.
class TBenchAxis : public alignment::IAxisVertices
{
public:
    alignment::TAxisRecord axis;
    int style = 0;
    void SetAxis(const alignment::TAxisRecord &a) override { axis = a; }
    alignment::TAxisRecord GetAxisRecord() const override { return axis; }
    alignment::TPercors *Percors() const override { return nullptr; }
    bool OrientSections() const override { return false; }
    bool PointAt(double p, foundation::TRpoint &point, foundation::TRpoint &normal) const override
    {
        // A millimetre of slack at each end lets a rounded progressive still hit the axis:
        // 10000.0005 gives a point, while 10000.002 returns false and leaves point and normal
        // untouched.
        if (p < -0.001 || p > kAxisLength + 0.001)
            return false;
        point = {p, 0.0, 0.0};
        normal = {0.0, 1.0, 0.0};
        return true;
    }
    // The axis lies along the easting, so the easting already is the progressive and the northing
    // plays no part. The answer takes constant time, which keeps the axis itself out of the
    // measured growth.
    alignment::TAxisProjection ProjectPoint(double e, double) const override { return {e, 0.0, e}; }
    double LevelAt(double) const override { return 0.0; }
    std::int32_t RoadCategory() const override { return 3; }
    void RedrawAxis(bool) override {}
    QString ProjectBase() const override { return {}; }
    int DrawingStyle() const override { return style; }
    void SetDrawingStyle(int s) override { style = s; }
};

// The order matters: index 1 is the layer that section() shapes as the platform and that the
// constructor ticks in the menu. The same names head the layer blocks, with the section code
// appended, as in TERRENO1.
const char *const kLayerNames[kLayers] = {"TERRENO", "PROGETTO", "STRATO3", "STRATO4", "STRATO5"};

// Section s of n: ground rolling about the platform at 100 (cut and fill both), a project layer
// of a 10 m platform and slopes, three further layers under the ground; 60 points each.
QByteArray section(int s, int n, bool network)
{
    // The first section falls at 0 and the last at 10000; n must be at least 2, because n = 1
    // would divide by zero. With n = 2000, section 1 is written at 5.003.
    const double p = s * kAxisLength / (n - 1);
    const double ground = 100.0 + 3.0 * std::sin(p * 0.01);
    const int code = s + 1;
    // Each arg call fills every occurrence of the lowest marker left, so the values must follow in
    // the order %1 to %7. %2 serves E1, E2 and Progr. alike, which makes the section line run
    // straight across the axis, from 30 north to 30 south.
    QByteArray out = QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=30.000\r\nE2=%2\r\nN2=-30.000\r\n"
                                    "Asse=A\r\nProgr.=%2\r\nOrigine=30.000\r\nQUOTA_T=%3\r\nQUOTA_P=%4\r\nQUOTA_1=%5\r\n"
                                    "QUOTA_2=%6\r\nQUOTA_3=%7\r\nFLAG_QUOTE=31\r\n")
                         .arg(code)
                         .arg(p, 0, 'f', 3)
                         .arg(ground, 0, 'f', 3)
                         .arg(ground - 2.0 - 0.3 * std::cos(s * 0.11), 0, 'f', 3)
                         .arg(ground - 0.3, 0, 'f', 3)
                         .arg(ground - 1.0, 0, 'f', 3)
                         .arg(ground - 1.6, 0, 'f', 3)
                         .toLatin1();
    // In a network every tenth section, starting with the first, takes template 2, the one written
    // to BENCH.SXP with FLAGPOZZETTO set; the rest take template 1. 500 sections therefore give 50
    // of type 2.
    out += network ? "TIPO=" + QByteArray(s % 10 == 0 ? "2" : "1") + "\r\nNOMETIPO=SCAVO_RETI\r\n"
                   : QByteArray("TIPO=1\r\nNOMETIPO=STANDARD\r\n");
    for (int layer = 0; layer < kLayers; ++layer) {
        out += "[" + QByteArray(kLayerNames[layer]) + QByteArray::number(code) + "]\r\nNUMERO=" + QByteArray::number(kPoints) + "\r\n";
        for (int i = 1; i <= kPoints; ++i) {
            double offset = 0, level = 0;
            if (layer == 1) {
                // Platform from -5 to 5 at 100, slopes of 1:2 out to +-14.75.
                offset = -14.75 + 0.5 * (i - 1);
                // The distance beyond the platform edge, zero on the platform itself: offset
                // -14.75 gives 9.75, offset 3 gives 0.
                const double out5 = std::max(std::fabs(offset) - 5.0, 0.0);
                // Slopes rise where the ground is above 100 and fall otherwise, so the outermost
                // point lies at 104.875 or 95.125. Ground of exactly 100, as in the first section,
                // takes the falling side.
                level = 100.0 + (ground > 100.0 ? 0.5 : -0.5) * out5;
            } else {
                offset = -30.0 + (i - 1);
                // The ripple depends on the point alone, so these layers stay parallel and never
                // cross: layer 2 runs 1 m under the ground, layer 4 runs 2 m under it.
                level = ground - 0.5 * layer + 0.05 * std::sin(i * 0.3);
            }
            out += "PROG@" + QByteArray::number(i) + "=" + QByteArray::number(offset, 'f', 3) + "\r\nQUOTA@" + QByteArray::number(i)
                   + "=" + QByteArray::number(level, 'f', 3) + "\r\n";
        }
    }
    // Only road sections carry this block. Its BORDOSCSX and BORDOSCDX of 5 agree with the
    // platform edges at -5 and 5 used for the project layer above.
    if (!network)
        out += "[EX_STRADALE_@" + QByteArray::number(code)
               + "]\r\nESISTE=1\r\nTIPOSCARPA=1\r\nBORDOSCSX=5\r\nBORDOSCDX=5\r\nLARGPAVSX=3.5\r\nLARGPAVDX=3.5\r\n"
                 "FLAG_MARGINESX=1\r\nFLAG_MARGINEDX=1\r\n";
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The sections window on axis "A" of a project of n sections, with its editors.
struct TBenchWindow {
    // Members are destroyed in reverse order, so the windows go first, while the server, menu and
    // axis whose addresses they were given still exist, and the folder is removed last.
    QTemporaryDir dir;
    testsupport::TRecordingKelvast cad;
    QMenu layers;
    TBenchAxis axis;
    sections::TFormSEZ list;
    sections::TFormMODSEZ editor;
    sections::TFormArchivioSezioniReti trench;
    sections::TFormPg_sez form;

    TBenchWindow(int n, bool network)
    {
        // No file is written under this name; the path is only handed to form.ResetForFile. The
        // other files share its base name and folder.
        const QString pol = dir.filePath(QStringLiteral("BENCH.POL"));
        const QString sez = dir.filePath(QStringLiteral("BENCH.SEZ"));
        QByteArray top = "[STRATI]\r\nNUM@=5\r\n";
        for (int i = 0; i < kLayers; ++i)
            top += "STRATO@" + QByteArray::number(i + 1) + "=" + kLayerNames[i] + "\r\n";
        top += "[AREASEZIONI]\r\nNUM@=4\r\n";
        // Pair k is written under the number k + 1: the third pair, {2, 3}, becomes
        // RAFF_CAMPO13=C3, RAFF_CAMPO23=2 and RAFF_CAMPO33=3. The NUM@=4 line above must equal the
        // number of pairs.
        const int pairs[4][2] = {{0, 1}, {0, 2}, {2, 3}, {3, 4}};
        for (int k = 0; k < 4; ++k)
            top += "RAFF_CAMPO1" + QByteArray::number(k + 1) + "=C" + QByteArray::number(k + 1) + "\r\nRAFF_CAMPO2"
                   + QByteArray::number(k + 1) + "=" + QByteArray::number(pairs[k][0]) + "\r\nRAFF_CAMPO3" + QByteArray::number(k + 1)
                   + "=" + QByteArray::number(pairs[k][1]) + "\r\n";
        writeFile(dir.filePath(QStringLiteral("BENCH.TOP")), top);
        {
            QByteArray sxp;
            for (int number : {1, 2}) {
                sections::TTrenchTemplate t = sections::TTrenchTemplate::NewTemplate();
                t.SetValue("FLAGVOLDIST3D", 1);
                // The two templates differ in this flag alone, so type 2 sections get the same
                // trench as the others with the flag added.
                t.SetValue("FLAGPOZZETTO", number == 2 ? 1 : 0);
                t.SetText("POZZETTO_DESCRIZ", QStringLiteral("POZZ."));
                sxp += "[SCAVO_RETI@" + QByteArray::number(number) + "]\r\n";
                // Keys and stored texts are matched by index. The first key is written as 1
                // whatever the template holds for it.
                for (int i = 0; i < sections::kTrenchKeyCount; ++i)
                    sxp += QByteArray(sections::TrenchKeys()[static_cast<std::size_t>(i)].key) + "="
                           + (i == 0 ? QStringLiteral("1") : t.StoredText(i)).toLatin1() + "\r\n";
                sxp += "\r\n";
            }
            writeFile(dir.filePath(QStringLiteral("BENCH.SXP")), sxp);
        }
        // UCODICE is set one above the highest section code, since the codes run from 1 to n.
        QByteArray sections = "[GENERALI]\r\nNUMERO=" + QByteArray::number(n) + "\r\nUCODICE=" + QByteArray::number(n + 1) + "\r\n";
        for (int s = 0; s < n; ++s)
            sections += section(s, n, network);
        writeFile(sez, sections);
        for (const char *name : kLayerNames)
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        // Actions were added in the order of kLayerNames, so this ticks PROGETTO.
        layers.actions()[1]->setChecked(true);
        list.AttachCad(&cad);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        trench.AttachCad(&cad);
        trench.OpenArchive(dir.filePath(QStringLiteral("BENCH.SXP")), true);
        form.SetLayerChoiceMenu(&layers);
        form.AttachCad(&cad);
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        form.ResetForFile(pol, false, &trench, nullptr, nullptr, &editor, &list, &axis);
        // The name must be the one in the Asse= line of every section, or the sections would not
        // belong to the chosen axis.
        form.ChooseAxis(alignment::TAxisRecord{0, 1, QStringLiteral("A"), network ? 2 : 1});
    }
};

template <class Run>
void timeWindow(benchmark::State &state, bool network, Run run)
{
    const int n = static_cast<int>(state.range(0));
    TBenchWindow w(n, network);
    // The grid must hold n + 1 rows, 501 for 500 sections. Without this check a partly loaded axis
    // would be timed as a full one and look faster than it is.
    if (w.form.GridRowCount() != n + 1) {
        state.SkipWithError("the axis has not all its sections");
        return;
    }
    std::int64_t calls = 0;
    for (auto _ : state) {
        // The recorded calls are dropped before each run, so the log does not grow over the
        // iterations and the counter reports a single run.
        w.cad.Calls.clear();
        // A refused run ends the benchmark with an error, because a drawing that stops early would
        // give a flattering time.
        if (!run(w)) {
            state.SkipWithError("the run failed");
            return;
        }
        calls = w.cad.Calls.size();
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.SetComplexityN(n);
}

void BM_RoadFootprint(benchmark::State &state)
{
    timeWindow(state, false, [](TBenchWindow &w) { return w.form.DrawRoadFootprint(); });
}

void BM_RoadModel3D(benchmark::State &state)
{
    timeWindow(state, false, [](TBenchWindow &w) { return w.form.BuildRoadModel3D(); });
}

void BM_NetworkQuantities(benchmark::State &state)
{
    timeWindow(state, true, [](TBenchWindow &w) { return w.form.ComputeNetworkQuantities({}, 0, 1); });
}

void BM_NetworkFootprint(benchmark::State &state)
{
    // Success also needs at least one recorded symbol call, so a footprint drawn without its
    // symbols fails. The count is taken inside the timed loop and is part of the result.
    timeWindow(state, true, [](TBenchWindow &w) { return w.form.DrawNetworkFootprint() && w.cad.CountOf(QStringLiteral("Traccia_simbolo_danome")) > 0; });
}

BENCHMARK(BM_RoadFootprint)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RoadModel3D)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NetworkQuantities)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NetworkFootprint)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first; it lets the windows work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Nothing may wait on a message box while timing.
    platform::dialogs::setProvider([](const platform::dialogs::Request &) { return platform::dialogs::Answer{}; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
