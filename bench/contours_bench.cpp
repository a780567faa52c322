// Contours at survey size: 99 dividers of a 1,000-vertex contour from a pole and parallel, the
// contours file of 100 contours of 1,000 vertices loaded and saved, and a cadastral book of 50
// stations with 2,000 readings each read into the project.
#include "survey/core/AreaSubdivision.h"
#include "survey/core/Contours.h"
#include "survey/core/PregeoBook.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"

#include "foundation/core/BigIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>

namespace {

// A wavy ring of 1,000 vertices in national-grid coordinates, radius 180 to 220 m.
std::vector<survey::TRpoint> ring()
{
    std::vector<survey::TRpoint> v;
    for (int i = 0; i < 1000; ++i) {
        const double t = 2 * std::numbers::pi * i / 1000;
        // The two factors give an amplitude of 4, so r runs between 196 and 204 in five waves: at
        // i = 50, 5t is pi/2 and r is 204.
        const double r = 200 + 20 * std::sin(5 * t) * 0.2;
        v.push_back({1600000 + r * std::cos(t), 5000000 + r * std::sin(t), 0});
    }
    return v;
}

void BM_PoleDividers99(benchmark::State &state)
{
    const auto v = ring();
    for (auto _ : state) {
        // Built inside the loop, so its construction is timed too and every iteration starts from
        // an empty row list.
        survey::TAreaDivider d(v, true);
        std::vector<survey::TDividerRow> rows;
        // The pole on the contour's first vertex.
        survey::DivideContour(d, true, v[0], {v[0].x - 10, v[0].y, 0}, 0, 100, rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
// Pinned to one iteration, so the figure is a single run and not an average.
BENCHMARK(BM_PoleDividers99)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParallelDividers99(benchmark::State &state)
{
    const auto v = ring();
    for (auto _ : state) {
        survey::TAreaDivider d(v, true);
        std::vector<survey::TDividerRow> rows;
        // The line lies at x = 1599700, at least 96 m clear of the ring, and its 600 m in y reach
        // past the ring at both ends.
        survey::DivideContour(d, false, {1599700, 4999700, 0}, {1599700, 5000300, 0}, 0, 100, rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ParallelDividers99)->Unit(benchmark::kMillisecond);

void BM_ContoursFileLoadSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString are = dir.filePath(QStringLiteral("P.ARE"));
    {
        // The timed loop opens this path through new objects, so the contents must be on disk
        // before the block ends.
        foundation::TBigIniFile ini(are);
        survey::TContourList list;
        for (int c = 1; c <= 100; ++c) {
            const int r = list.InsertBlank(c - 1);
            list.SetContourRow(r, {0, r, QStringLiteral("C%1").arg(c), 0, QString()});
            survey::TContourVertexRows v;
            for (int i = 1; i <= 1000; ++i)
                v.Append(QStringLiteral("P%1_%2").arg(c).arg(i), i % 6);
            // The section name must match the name set in the contour's row, because the timed
            // loop finds the vertices by that name.
            v.Save(ini, QStringLiteral("C%1").arg(c));
        }
        list.Save(ini);
        ini.UpdateFile();
    }
    for (auto _ : state) {
        // Opened anew each time, so reading the file is timed; from the second iteration on it
        // reads what the previous one saved.
        foundation::TBigIniFile ini(are);
        survey::TContourList list;
        list.Load(ini);
        survey::TContourVertexRows v;
        for (int r = 1; r <= list.ContourCount(); ++r) {
            const QString name = list.GetContourRow(r).name;
            v.Load(ini, name);
            v.Save(ini, name);
        }
        list.Save(ini);
        ini.UpdateFile();
    }
}
BENCHMARK(BM_ContoursFileLoadSave)->Unit(benchmark::kMillisecond);

void BM_PregeoBookRead(benchmark::State &state)
{
    QStringList lines{QStringLiteral("9|a|b|c|d|10.00|")};
    // With the leading line this makes 1 + 50 * 2,001 = 100,051 lines, built once outside the
    // timing.
    for (int s = 1; s <= 50; ++s) {
        lines << QStringLiteral("1|S%1|1.500|").arg(s);
        for (int i = 1; i <= 2000; ++i)
            lines << QStringLiteral("2|P%1_%2|%3|100.00000|%4|1.500|").arg(s).arg(i).arg(i * 0.17, 0, 'f', 5).arg(5 + i * 0.05, 0, 'f', 3);
    }
    for (auto _ : state) {
        // A new folder per iteration keeps one run's files from the next; making and removing it
        // is timed as well.
        QTemporaryDir dir;
        const QString stz = dir.filePath(QStringLiteral("P.STZ"));
        survey::TStationList stations;
        stations.ResetForFile(stz);
        std::vector<foundation::TSurveyPoint> fiducials;
        // The same lines are passed over twice: first for the stations, then for the readings,
        // which are given the filled list.
        survey::AddPregeoStations(stations, lines, 10, fiducials, nullptr);
        stations.SaveStations();
        survey::TReadingBook book;
        // The book is handed the address of the list, which is declared earlier and so destroyed
        // after it.
        book.ResetForFile(stz, &stations, false);
        survey::ReadPregeoReadingRows(book, stations, lines, 10, nullptr);
    }
}
BENCHMARK(BM_PregeoBookRead)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
