// Stations and readings at survey size: the points book computed from 50 stations of 2,000
// readings each, the network of 500 stations with 1,000 readings each, and a rename in a project
// of 300 stations.
#include "survey/core/PointBook.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"
#include "survey/core/StationNetwork.h"

#include "foundation/core/TOPOGTYPES.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Opening for writing only truncates, so a file already at the path is replaced whole.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

// A chain of stations 100 m apart along east, each reading its neighbours back and forth and
// `points` further points.
void writeSurvey(const QString &stz, int stations, int points)
{
    QByteArray list;
    // Nine lines and a blank one make each station's record; only the number and the name change
    // from one to the next.
    for (int s = 1; s <= stations; ++s)
        list += QByteArray::number(s) + "\r\nS" + QByteArray::number(s)
                + "\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n100.000\r\n0.00000\r\n\r\n";
    writeFile(stz, list);
    for (int s = 1; s <= stations; ++s) {
        QByteArray book;
        int n = 0;
        auto add = [&](const QByteArray &name, double hz, double dist) {
            book += QByteArray::number(++n) + "\r\n" + name + "\r\n" + QByteArray::number(hz, 'f', 5)
                    + "\r\n100.00000\r\n" + QByteArray::number(dist, 'f', 3) + "\r\n1.500\r\nNN\r\n\r\n";
        };
        // The first station has none behind and the last none ahead, so these two get one
        // neighbour reading where the others get two. The directions 300 and 100 are half a turn
        // apart on a circle of 400.
        if (s > 1)
            add("S" + QByteArray::number(s - 1), 300.0, 100.0);
        if (s < stations)
            add("S" + QByteArray::number(s + 1), 100.0, 100.0);
        // Direction repeats after 400 points and distance after 90, so the pair repeats only after
        // 3,600, and up to 2,000 points of a station fall in different places: p = 100 gives 700 %
        // 400 = 300 and 5 + 10 = 15. The station number in the name keeps the points of different
        // stations apart.
        for (int p = 0; p < points; ++p)
            add("P" + QByteArray::number(s) + "_" + QByteArray::number(p % 2000), (p * 7) % 400, 5.0 + p % 90);
        writeFile(foundation::StationFileName(stz, "S" + QString::number(s)), book);
    }
}

void BM_ComputePointBook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString stz = dir.filePath("B.STZ");
    writeSurvey(stz, 50, 2000);
    // The objects are new in each round, so loading the station list is part of the time; writing
    // the files is not.
    for (auto _ : state) {
        survey::TStationList stations;
        stations.ResetForFile(stz);
        stations.LoadStations();
        survey::TReadingBook readings;
        readings.ResetForFile(stz, &stations, false);
        survey::TPointBook book;
        book.ResetForFile(dir.filePath("B.ENQ"), false);
        survey::ComputePointBook(stations, readings, book, {}, {});
        benchmark::DoNotOptimize(book.PointCount());
    }
}
BENCHMARK(BM_ComputePointBook)->Unit(benchmark::kMillisecond);

void BM_SolveStationNetwork(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString stz = dir.filePath("B.STZ");
    writeSurvey(stz, 500, 1000);
    for (auto _ : state) {
        survey::TStationList stations;
        stations.ResetForFile(stz);
        stations.LoadStations();
        survey::TReadingBook readings;
        readings.ResetForFile(stz, &stations, false);
        const auto result = survey::SolveStationNetwork(stations, readings, 1, {});
        benchmark::DoNotOptimize(result.unlinked.size());
    }
}
BENCHMARK(BM_SolveStationNetwork)->Unit(benchmark::kMillisecond);

void BM_RenameStation(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString stz = dir.filePath("B.STZ");
    writeSurvey(stz, 300, 50);
    survey::TStationList stations;
    stations.ResetForFile(stz);
    stations.LoadStations();
    bool forth = true;
    for (auto _ : state) {
        // Swapping the two names leaves the next round a station to rename: S150 becomes X150,
        // then X150 becomes S150. The list is loaded once and carries this state between rounds.
        stations.RenameStation(forth ? "S150" : "X150", forth ? "X150" : "S150");
        forth = !forth;
    }
}
BENCHMARK(BM_RenameStation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
