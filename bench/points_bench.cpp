// Points book at survey size: a book of 100,000 points loaded, drawn and saved, a 100,000-line
// text import, 100,000 points selected by a polygon of 10,000 vertices, and new points named past
// a book read anew. Each runs at a quarter, a half and the whole size, and the complexity fit (the
// "_BigO" and "_RMS" lines) shows the growth: a linear fit with a small RMS; a quadratic part would
// leave the RMS large.
#include "survey/core/PointBook.h"
#include "survey/core/PointImport.h"
#include "survey/core/PointTools.h"
#include "terrain/core/ConstraintsFile.h"

#include "../tests/support/core/RecordingKelvast.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <vector>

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

// A book of n points read from its file; the description of point i is description(i).
void loadBook(survey::TPointBook &book, const QString &enq, int n, const std::function<QByteArray(int)> &description)
{
    QByteArray data;
    data.reserve(n * 60);
    for (int i = 1; i <= n; ++i)
        data += QByteArray::number(i) + "\r\nP" + QByteArray::number(i) + "\r\n" + QByteArray::number(1000.0 + (i % 512) * 3.1, 'f', 3)
                + "\r\n" + QByteArray::number(2000.0 + (i / 512) * 2.9, 'f', 3) + "\r\n100.000\r\nPF\r\n" + description(i) + "\r\n";
    writeFile(enq, data);
    book.ResetForFile(enq, false);
    book.LoadPointBook(false);
}

// The names the terrain model's start resolves in the points book: 100,000 constrained edges
// (two names each) and a boundary of 20,000 vertices (each looked up for its row and again for
// its coordinates), in a book of 262,143 points (goal: well inside the start's 2 s).
void BM_StartDtmNameLookups(benchmark::State &state)
{
    const int n = 262143;
    QTemporaryDir dir;
    survey::TPointBook book;
    loadBook(book, dir.filePath("B.ENQ"), n, [](int) { return QByteArray(); });
    terrain::TConstrainedEdges edges;
    for (int k = 0; k < 100000; ++k) {
        const int row = (k * 7919) % (n - 513) + 1;
        edges.AddEdge("P" + QString::number(row), "p" + QString::number(row + 512));
    }
    terrain::TBoundaryVertices boundary;
    for (int k = 0; k < 20000; ++k)
        boundary.AddVertex("P" + QString::number((k * 104729) % n + 1));
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 1; i <= edges.Count(); ++i) {
            const terrain::TConstrainedEdgeRow e = edges.GetEdgeRow(i);
            sum += book.RowOfPointName(e.start) + book.RowOfPointName(e.end);
        }
        for (int i = 1; i <= boundary.Count(); ++i)
            sum += book.RowOfPointName(boundary.Name(i)) + book.RowOfPointName(boundary.Name(i));
        if (sum <= 0)
            state.SkipWithError("names not found");
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lookups"] = 2.0 * edges.Count() + 2.0 * boundary.Count();
}
BENCHMARK(BM_StartDtmNameLookups)->Unit(benchmark::kMillisecond)->Iterations(3);

// The edges editor's join of the points flagged "+": 100,000 flagged points in chains of 50, the
// store already holding every tenth of their edges, so the join meets duplicates as it goes
// (goal: under 1 s).
void BM_JoinPlusPoints(benchmark::State &state)
{
    const int n = 100000;
    QTemporaryDir dir;
    survey::TPointBook book;
    loadBook(book, dir.filePath("B.ENQ"), n + n / 50, [](int i) { return i % 51 == 0 ? QByteArray("muro") : QByteArray("+ciglio"); });
    for (auto _ : state) {
        state.PauseTiming();
        terrain::TConstrainedEdges edges;
        for (int r = 1; r + 1 <= book.PointCount(); r += 10)
            edges.AddEdge(book.Cell(r + 1, survey::colName), book.Cell(r, survey::colName));
        const int before = edges.Count();
        state.ResumeTiming();
        const auto pairs = terrain::PlusChainEdges(book.PointCount(), [&](int r) { return book.GetPointRow(r).description; });
        std::vector<terrain::TConstrainedEdgeRow> batch;
        batch.reserve(pairs.size());
        for (const auto &[a, b] : pairs)
            batch.push_back({0, book.Cell(a, survey::colName), book.Cell(b, survey::colName)});
        const std::vector<int> codes = edges.AppendCheckedEdges(batch, [&](const QString &name) { return book.RowOfPointName(name); });
        state.PauseTiming();
        state.counters["flagged_pairs"] = static_cast<double>(pairs.size());
        state.counters["joined"] = edges.Count() - before;
        if (edges.Count() == before || codes.size() != pairs.size())
            state.SkipWithError("nothing joined");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JoinPlusPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// A book of n points named P1..Pn read anew, its number field at 1: the first new point's
// name passes over the n names in use (one look-up each), and 1,000 more points entered one after
// another each take the next name. Linear in the book; a scan of the book per name tried would be
// quadratic.
void BM_ProposeNamesPastBook(benchmark::State &state)
{
    constexpr int kEntered = 1000;
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        survey::TPointBook book;
        loadBook(book, dir.filePath("B.ENQ"), n, [](int) { return QByteArray("d"); });
        book.SetNextNumber(1);
        book.SetCurrentRow(book.PointCount()); // the points go in at the end
        state.ResumeTiming();
        QString last;
        for (int k = 0; k < kEntered; ++k) {
            foundation::TSurveyPoint p = book.NewPointDefaults();
            book.InsertRowAfterCurrent();
            p.E = 5000.0 + k;
            p.N = 7000.0;
            book.ConfirmRecord(p);
            last = p.name;
        }
        state.PauseTiming();
        if (last != QStringLiteral("P") + QString::number(n + kEntered))
            state.SkipWithError("a name in use was proposed");
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ProposeNamesPastBook)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
