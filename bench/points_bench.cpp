// Points book at survey size: a book of 100,000 points loaded, drawn and saved, a 100,000-line
// text import, and 100,000 points selected by a polygon of 10,000 vertices. Each runs at a
// quarter, a half and the whole size, and the complexity fit (the "_BigO" and "_RMS" lines) shows
// the growth: a linear fit with a small RMS; a quadratic part would leave the RMS large.
#include "survey/core/PointBook.h"
#include "survey/core/PointImport.h"
#include "survey/core/PointTools.h"

#include "../tests/support/core/RecordingKelvast.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kPoints = 100'000;

void sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {kPoints / 4, kPoints / 2, kPoints})
        b->Arg(n);
}

QByteArray bookFile(int n)
{
    QByteArray data;
    data.reserve(n * 60);
    for (int i = 1; i <= n; ++i) {
        const double e = 1500000.0 + (i % 317) * 3.1;
        const double nn = 5000000.0 + (i / 317) * 2.9;
        data += QByteArray::number(i) + "\r\nP" + QByteArray::number(i) + "\r\n" + QByteArray::number(e, 'f', 3) + "\r\n"
                + QByteArray::number(nn, 'f', 3) + "\r\n" + QByteArray::number(100.0 + i % 50, 'f', 3) + "\r\nPF\r\ndescr\r\n";
    }
    return data;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

void BM_LoadDrawSaveBook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath("B.ENQ");
    const int n = static_cast<int>(state.range(0));
    const QByteArray data = bookFile(n);
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(enq, data);
        testsupport::TRecordingKelvast cad;
        survey::TPointBook book;
        book.ResetForFile(enq, false);
        book.AttachCad(&cad);
        state.ResumeTiming();
        book.LoadPointBook(true);
        book.SavePointBook();
        benchmark::DoNotOptimize(book.PointCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadDrawSaveBook)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

void BM_ImportCsv(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("I.CSV");
    const int n = static_cast<int>(state.range(0));
    QByteArray data;
    for (int i = 1; i <= n; ++i)
        data += "Q" + QByteArray::number(i) + ";" + QByteArray::number(1000.0 + (i % 331) * 1.7, 'f', 3) + ";"
                + QByteArray::number(2000.0 + (i / 331) * 1.3, 'f', 3) + ";" + QByteArray::number(i % 90) + "\r\n";
    writeFile(csv, data);
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TRecordingKelvast cad;
        survey::TPointBook book;
        book.ResetForFile(dir.filePath("B.ENQ"), false);
        book.AttachCad(&cad);
        state.ResumeTiming();
        survey::ImportDelimitedText(book, csv, u';', 0);
        benchmark::DoNotOptimize(book.PointCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportCsv)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

void BM_SelectByPolygon(benchmark::State &state)
{
    // n points on a square lattice and a star-shaped polygon of n / 10 vertices around its middle:
    // points and vertices grow together, so testing every point against every edge would be
    // quadratic in n.
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
    const double mid = side / 2.0;
    QTemporaryDir dir;
    survey::TPointBook book;
    book.ResetForFile(dir.filePath("B.ENQ"), false);
    for (int i = 0; i < n; ++i)
        book.AddPoint("P" + QString::number(i), 0, false, QString(), (i % side) * 1.0, (i / side) * 1.0, 0);
    std::vector<foundation::TRpoint> polygon;
    const int m = n / 10;
    for (int k = 0; k < m; ++k) {
        const double a = 2 * M_PI * k / m;
        const double r = (k % 2 ? 0.47 : 0.38) * side;
        polygon.push_back({mid + r * std::cos(a), mid + r * std::sin(a), 0});
    }
    polygon.push_back(polygon.front());
    for (auto _ : state) {
        const std::vector<int> rows = survey::RowsInPolygon(book, polygon);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SelectByPolygon)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
