// The readings book at drone and scanner size, through its window and the real CAD server module
// (registered by class identifier and created as the program creates it, its window shown
// offscreen): one station of n readings opened (the station chosen in the combo: a new drawing,
// the readings read, every reading drawn, the view zoomed), saved, a row deleted and a row
// inserted, and the points book computed from the readings ("Calcola le coordinate E,N,Q").
// Each runs at 25,000, 50,000, 100,000 and 200,000 readings, and the complexity fit (the "_BigO"
// and "_RMS" lines) shows the growth: a linear fit with a small RMS; a quadratic part would
// leave the RMS large.
#include "foundation/core/TOPOGTYPES.h"
#include "support/benchsupport.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <cmath>

namespace {

using benchsupport::PeakMegabytes;
using benchsupport::SurveySizes;
using benchsupport::TCadModule;
using benchsupport::TYesToAll;
using benchsupport::WriteFile;

// A project with one station of n readings spread around it, as a scanner delivers them.
struct TSurvey {
    QTemporaryDir dir;
    QString stz = dir.filePath(QStringLiteral("R.STZ"));
    QString enq = dir.filePath(QStringLiteral("R.ENQ"));
    QByteArray readings;
    explicit TSurvey(int n)
    {
        WriteFile(dir.filePath(QStringLiteral("R.TOP")),
                  "[CODICI]\r\nNUM@=3\r\nCOD@0=NN\r\nCOD@1=ST\r\nCOD@2=PF\r\n[VARIE]\r\nACCETTAPUNTIRIPETUTI@=1\r\n");
        WriteFile(stz, "1\r\nS1\r\n1.500\r\n760.000\r\n20.000\r\n1000.000\r\n2000.000\r\n100.000\r\n0.00000\r\n\r\n");
        readings.reserve(static_cast<qsizetype>(n) * 64);
        for (int i = 1; i <= n; ++i) {
            const double hz = std::fmod(i * 0.7318, 400.0), zenith = 95 + (i % 100) * 0.1, distance = 5 + (i % 997) * 0.25;
            readings += QByteArray::number(i) + "\r\nP" + QByteArray::number(i) + "\r\n" + QByteArray::number(hz, 'f', 5) + "\r\n"
                        + QByteArray::number(zenith, 'f', 5) + "\r\n" + QByteArray::number(distance, 'f', 3) + "\r\n1.500\r\nNN\r\nPUNTO\r\n";
        }
        writeBook();
    }
    void writeBook() const { WriteFile(foundation::StationFileName(stz, QStringLiteral("S1")), readings); }
};

// The editors as the main window holds them, bound as "Input/Modifica Punti battuti" binds them.
struct TEditors {
    survey::TFormCoord points;
    survey::TFormStazioni stations;
    survey::TFormBattute readings;
    TEditors(kelvast::IComKelvast *cad, const TSurvey &s)
    {
        points.AttachCad(cad);
        stations.AttachCad(cad);
        readings.AttachCad(cad);
        points.ResetForFile(s.enq, true);
        stations.ResetForFile(s.stz, nullptr, true);
        stations.LoadStations(false);
    }
    void open(const TSurvey &s)
    {
        readings.ResetForFile(s.stz, &stations, true, &points);
        readings.show();
        QCoreApplication::processEvents();
        auto *combo = readings.findChild<QComboBox *>(QStringLiteral("ComboStazione"));
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        QCoreApplication::processEvents();
    }
    void click(const char *button) { benchsupport::Click(readings, button); }
};

void BM_ReadingsOpenLoadDraw(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TSurvey survey(n);
    TEditors e(module.cad.get(), survey);
    for (auto _ : state) {
        e.open(survey);
        state.PauseTiming();
        benchmark::DoNotOptimize(e.readings.Book().ReadingCount());
        e.readings.hide();
        state.ResumeTiming();
    }
    state.counters["readings"] = e.readings.Book().ReadingCount();
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadingsOpenLoadDraw)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

void BM_ReadingsSave(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TSurvey survey(n);
    TEditors e(module.cad.get(), survey);
    e.open(survey);
    for (auto _ : state)
        e.readings.SaveReadings();
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadingsSave)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

// A row in the middle deleted ("Elimina punti selezionati", answered Yes), then a new row
// inserted and given up ("Nuovo punto" down, then up).
void BM_ReadingsDeleteInsertRow(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TSurvey survey(n);
    TEditors e(module.cad.get(), survey);
    e.open(survey);
    for (auto _ : state) {
        e.readings.gridbattute()->SetRow(e.readings.Book().ReadingCount() / 2);
        QCoreApplication::processEvents();
        e.click("del_butt");
        e.click("new_butt");
        e.click("new_butt");
    }
    state.counters["readings"] = e.readings.Book().ReadingCount();
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadingsDeleteInsertRow)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

// "Calcola le coordinate E,N,Q": the points book rebuilt from the station's readings, drawn
// and saved.
void BM_ComputeCoordinates(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TSurvey survey(n);
    TEditors e(module.cad.get(), survey);
    for (auto _ : state) {
        e.stations.ResetForFile(survey.stz, nullptr, true);
        e.stations.LoadStations(false);
        e.readings.ResetForFile(survey.stz, &e.stations, true, nullptr);
        e.points.ResetForFile(survey.enq, false);
        e.points.show();
        e.readings.ComputePointBook(&e.points);
        e.points.SavePointBook();
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["points"] = e.points.Book().PointCount();
        state.counters["peak_MB"] = PeakMegabytes();
        e.points.hide();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ComputeCoordinates)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv, {.ownSettings = true});
}
