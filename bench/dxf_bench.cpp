// DXF at scale: reading a million entities, a block inserted ten thousand times, and writing a
// million-entity drawing. Throughput in MB/s of DXF text. A file of 200,000 lines is read
// from disk by the reader and, in the same iterations, by dxflib (the peer, linked into this
// program alone), and the ratio of their times is reported.
#include "cadserver/engine/Cadeng.h"
#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdrvw.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#ifdef TVX_HAVE_DXFLIB
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#endif

using namespace drawing;

namespace {

// The header, the tables with `layers` layers STRATO_<n> (colours 1 to 7 in turn), the style and
// the blocks, up to the start of the entities.
void writeHeadUpToEntities(TDxfFile &f, int layers)
{
    DxfWriteHeader(f);
    DxfBeginTables(f);
    DxfWriteLineTypeTable(f);
    DxfBeginLayerTable(f, layers);
    for (int i = 0; i < layers; ++i)
        DxfWriteLayer(f, QStringLiteral("STRATO_%1").arg(i), i % 7 + 1);
    DxfEndTable(f);
    DxfWriteStyleTable(f, QStringLiteral("COURIER NEW.TTF"), 10);
    DxfEndSection(f);
    DxfWriteBlocks(f);
    DxfBeginEntities(f);
}

// Lines, arcs, circles, texts and points, as the server's own writer writes them.
const QByteArray &millionEntities()
{
    static const QByteArray text = [] {
        TDxfFile f;
        DxfOpenWrite(f, QString());
        writeHeadUpToEntities(f, 10);
        for (int i = 0; i < 1000000; ++i) {
            const QString layer = QStringLiteral("STRATO_%1").arg(i % 10);
            const double x = i * 0.731, y = std::fmod(i * 1.37, 5000.0);
            switch (i % 10) {
            case 7: DxfWriteArc(f, layer, x, y, 0, 2.5, 10, 200); break;
            case 8: DxfWriteCircle(f, layer, x, y, 1, 1.25); break;
            case 9: DxfWriteText(f, layer, QStringLiteral("Testo %1").arg(i), x, y, 0, 2, 30); break;
            default: DxfWriteLine(f, layer, x, y, 0, x + 10.5, y - 3.25, 1.5); break;
            }
        }
        DxfEndEntities(f);
        f.text.append("EOF\r\n");
        return QByteArray::fromStdString(f.text);
    }();
    return text;
}

// One block of 100 entities and 10,000 inserts of it, rotated and scaled.
const QByteArray &tenThousandInserts()
{
    static const QByteArray text = [] {
        QByteArray t = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPEZZO\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n";
        for (int i = 0; i < 100; ++i)
            t += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i) + "\n20\n0.0\n30\n0.0\n11\n" + QByteArray::number(i) +
                 "\n21\n1.0\n31\n0.0\n";
        t += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 10000; ++i)
            t += "0\nINSERT\n8\n0\n2\nPEZZO\n10\n" + QByteArray::number(i * 200) + "\n20\n" +
                 QByteArray::number(i % 100) + "\n30\n0.0\n41\n1.5\n42\n1.5\n43\n1.5\n50\n" +
                 QByteArray::number(i % 360) + "\n";
        t += "0\nENDSEC\n0\nEOF\n";
        return t;
    }();
    return text;
}

// A fresh list and layer table that a read fills, as the drawing's own.
struct TReadTarget {
    TcadList list;
    TLayerTable layers{};
    TDxfReadArgs args;
    TReadTarget()
    {
        args.target = &list;
        args.layers = &layers;
        args.ownLayers = true;
    }
    TReadTarget(const TReadTarget &) = delete;
    TReadTarget &operator=(const TReadTarget &) = delete;
};

void readAll(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        TReadTarget into;
        TDxfReadArgs &args = into.args;
        const int32_t n = ReadDxfData(text.constData(), static_cast<std::size_t>(text.size()), args);
        benchmark::DoNotOptimize(n);
        state.PauseTiming();
        into.list.FreeAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void setRecordsPerSecond(benchmark::State &state, int64_t records)
{
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadDxfMillionEntities(benchmark::State &state) { readAll(state, millionEntities()); }

// The same text with every entity of a kind the reader does not keep: the pair scanning alone,
// without building records.
void BM_ScanDxfMillionUnreadEntities(benchmark::State &state)
{
    static const QByteArray text = [] {
        QByteArray t = millionEntities();
        for (const char *kind : {"LINE", "ARC", "CIRCLE", "TEXT"})
            t.replace(QByteArray("\r\n") + kind + "\r\n", QByteArray("\r\nX") + kind + "\r\n");
        return t;
    }();
    readAll(state, text);
}
void BM_ReadDxfTenThousandInserts(benchmark::State &state)
{
    readAll(state, tenThousandInserts());
    setRecordsPerSecond(state, 10000 * 102);
}

// Forty blocks, each inserting the one before twice, one insert of the last among the
// entities: 3 KB that would make 2^40 records. The time and memory to refuse it.
void BM_RefuseDxfNestedBlocks(benchmark::State &state)
{
    static const QByteArray text = [] {
        QByteArray t = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n0\nLINE\n11\n1\n0\nENDBLK\n";
        for (int b = 1; b <= 40; ++b) {
            t += "0\nBLOCK\n2\nB" + QByteArray::number(b) + "\n";
            for (int k = 0; k < 2; ++k)
                t += "0\nINSERT\n2\nB" + QByteArray::number(b - 1) + "\n10\n" + QByteArray::number(k) + "\n";
            t += "0\nENDBLK\n";
        }
        t += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB40\n0\nENDSEC\n0\nEOF\n";
        return t;
    }();
    int64_t refused = 0;
    for (auto _ : state) {
        TcadList list;
        TDxfReadArgs args;
        args.target = &list;
        try {
            ReadDxfData(text.constData(), static_cast<std::size_t>(text.size()), args);
        } catch (const EDrawingFile &) {
            ++refused;
        }
    }
    state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
}

// A million entities saved again and again under one name: each save after the first replaces
// the one before. `threads` -1 makes the text on the saving thread alone, as before the threads.
void writeMillionEntities(benchmark::State &state, int threads)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("BIG.DXF"));
    kelvast::Tcadeng engine(nullptr, 800, 600, 0, 0xFFFFFF);
    engine.NewDrawing();
    {
        const QByteArray &text = millionEntities();
        TDxfReadArgs args;
        args.target = engine.Entities.get();
        args.layers = engine.Layers.get();
        args.ownLayers = true;
        ReadDxfData(text.constData(), static_cast<std::size_t>(text.size()), args);
    }
    if (threads != 0)
        DxfSetWriteThreadsForTests(threads);
    for (auto _ : state)
        engine.ExportDxf(name);
    DxfSetWriteThreadsForTests(0);
    state.SetBytesProcessed(state.iterations() * QFile(name).size());
    state.counters["records"] = engine.Entities->Count();
}

void BM_WriteDxfMillionEntities(benchmark::State &state) { writeMillionEntities(state, 0); }
void BM_WriteDxfMillionEntitiesOnOneThread(benchmark::State &state) { writeMillionEntities(state, -1); }

// 200,000 lines in an R12 file (about 26 MB), as the writer writes them.
void writeLinesFile(const QString &name)
{
    TDxfFile f;
    DxfOpenWrite(f, name);
    writeHeadUpToEntities(f, 7);
    for (int i = 0; i < 200000; ++i) {
        const double x = i * 0.731, y = std::fmod(i * 1.37, 5000.0);
        DxfWriteLine(f, QStringLiteral("STRATO_%1").arg(i % 7), x, y, 0, x + 10.5, y - 3.25, 1.5);
    }
    DxfEndEntities(f);
    DxfWriteEof(f, QString());
}

// The same file read alone, timed as beside dxflib: what the reading costs without the peer
// between reads (which churns the memory and caches).
void BM_ReadDxfFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("LINEE.DXF"));
    writeLinesFile(name);
    int64_t records = 0;
    for (auto _ : state) {
        TReadTarget into;
        TDxfReadArgs &args = into.args;
        const auto t0 = std::chrono::steady_clock::now();
        records = ReadDxf(name, args);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(name).size());
    state.counters["records"] = static_cast<double>(records);
}

#ifdef TVX_HAVE_DXFLIB
// What dxflib hands over of each line, summed so that nothing is left out.
class TLineSum : public DL_CreationAdapter
{
public:
    void addLine(const DL_LineData &d) override
    {
        sum += d.x1 + d.y1 + d.x2 + d.y2;
        ++lines;
    }
    double sum = 0;
    int64_t lines = 0;
};

// The lines file read by the reader and by dxflib in turns.
void BM_ReadDxfFileBesideDxflib(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("LINEE.DXF"));
    writeLinesFile(name);
    const double megabytes = static_cast<double>(QFile(name).size()) / 1e6;
    using Clock = std::chrono::steady_clock;
    double oursS = 0, peerS = 0;
    int64_t records = 0, peerLines = 0;
    for (auto _ : state) {
        TReadTarget into;
        TDxfReadArgs &args = into.args;
        auto t0 = Clock::now();
        records = ReadDxf(name, args);
        const double ours = std::chrono::duration<double>(Clock::now() - t0).count();
        oursS += ours;
        state.SetIterationTime(ours);
        state.PauseTiming();
        into.list.FreeAll();
        state.ResumeTiming();
        t0 = Clock::now();
        TLineSum sum;
        DL_Dxf peer;
        peer.in(name.toStdString(), &sum);
        peerS += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(sum.sum);
        peerLines = sum.lines;
    }
    const double k = static_cast<double>(state.iterations());
    state.counters["MB/s"] = megabytes * k / oursS;
    state.counters["dxflib_MB/s"] = megabytes * k / peerS;
    state.counters["dxflib_to_ours"] = peerS / oursS;
    state.counters["records"] = static_cast<double>(records);
    state.counters["dxflib_lines"] = static_cast<double>(peerLines);
}
BENCHMARK(BM_ReadDxfFileBesideDxflib)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace

// Wall-clock time: the reader and the writer hand work to threads of their own, whose time
// the calling thread's processor time would leave out, and a save waits for the disk.
BENCHMARK(BM_ReadDxfFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxfMillionEntities)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDxfMillionUnreadEntities)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxfTenThousandInserts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseDxfNestedBlocks)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDxfMillionEntities)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDxfMillionEntitiesOnOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
