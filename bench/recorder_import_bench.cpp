// A recorder file that repeats one job many times (10 set-ups of 100 points, each set-up and
// point met again in every round) taken the whole way into a project: the conversion, the
// stations of the field book and every reading checked into its station's book. Every second
// round sights each point again on its own position, the others on another one (a check shot):
// the books refuse all of them, and the repeated-position question is answered No once. The
// counters give the seconds of each step, the readings left out and the messages shown (one).
#include "survey/core/FieldBookImport.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/RecorderImport.h"
#include "survey/core/StationList.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kStations = 10;
constexpr int kPoints = 100;

// Horizontal reading of a point in a round: its own in even rounds, moved in odd ones.
double roundHz(int point, int round)
{
    return (point * 3.7) + (round % 2 ? 0.01 * (1 + round % 5) : 0.0);
}

QByteArray nikonJob(qint64 bytes)
{
    QByteArray text = "CO,Nikon RAW data format V2.00\r\nCO,Dist Units: Metres\r\nCO,Angle Units: Gons\r\n";
    text.reserve(bytes + 4096);
    for (int round = 0; text.size() < bytes; ++round)
        for (int s = 1; s <= kStations; ++s) {
            text += "ST,S" + QByteArray::number(s) + ",,,,1.520,0.0000,0.0000\r\n";
            for (int p = 1; p <= kPoints; ++p)
                text += "SS,P" + QByteArray::number(s * 1000 + p) + ",1.600," + QByteArray::number(10 + p % 50) + ".345,"
                        + QByteArray::number(roundHz(p, round), 'f', 4) + ",98.7654,10:01:00,WALL\r\n";
        }
    return text;
}

QByteArray geodimeterJob(qint64 bytes)
{
    QByteArray text = "23=1111\r\n";
    text.reserve(bytes + 4096);
    for (int round = 0; text.size() < bytes; ++round)
        for (int s = 1; s <= kStations; ++s) {
            text += "2=S" + QByteArray::number(s) + "\r\n3=1.650\r\n";
            for (int p = 1; p <= kPoints; ++p)
                text += "5=" + QByteArray::number(s * 1000 + p) + "\r\n6=1.300\r\n7=" + QByteArray::number(roundHz(p, round), 'f', 4)
                        + "\r\n8=98.4524\r\n9=" + QByteArray::number(5 + p % 300) + ".605\r\n";
        }
    return text;
}

template<QByteArray (*Make)(qint64), int Model>
void BM_ImportRepeatedJob(benchmark::State &state)
{
    const qint64 size = state.range(0) << 20;
    double convertSeconds = 0, stationsSeconds = 0, readingsSeconds = 0;
    int messages = 0, questions = 0;
    std::size_t dropped = 0;
    int repeated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray text = Make(size);
        QTemporaryDir dir;
        const QString stz = dir.filePath("JOB.STZ");
        messages = questions = 0;
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        survey::TRecorderConverter c;
        c.input = survey::RecorderInputLines(text);
        c.askWildDataKind = [] { return 0; };
        if (!c.Convert(Model) || !c.ProjectRefusal().isEmpty()) {
            state.SkipWithError("the job did not convert");
            return;
        }
        repeated = c.counts.repeated;
        const QStringList book = c.output.toStringList();
        c = survey::TRecorderConverter{};
        convertSeconds = clock.restart() / 1000.0;

        survey::TStationList stations;
        stations.ResetForFile(stz);
        survey::AddFieldBookStations(stations, book, nullptr);
        stations.SaveStations();
        stationsSeconds = clock.restart() / 1000.0;

        survey::TReadingBook readings;
        readings.ResetForFile(stz, &stations, false);
        readings.Host.error = [&](const QString &) { ++messages; };
        readings.Host.askYesNo = [&](const QString &) {
            ++questions;
            return false;
        };
        dropped = survey::ReadFieldBookReadings(readings, stations, book, nullptr).dropped.size();
        readingsSeconds = clock.restart() / 1000.0;
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["convertSeconds"] = convertSeconds;
    state.counters["stationsSeconds"] = stationsSeconds;
    state.counters["readingsSeconds"] = readingsSeconds;
    state.counters["repeated"] = repeated;
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["messages"] = messages;
    state.counters["questions"] = questions;
}

} // namespace

BENCHMARK(BM_ImportRepeatedJob<nikonJob, 20>)->Name("BM_ImportRepeatedJobNikonRaw")->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportRepeatedJob<geodimeterJob, 5>)->Name("BM_ImportRepeatedJobGeodimeter")->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
