// Printing and pictures at scale: 100,000 lines onto one A4 PDF page (goal under 2 s) and over 50
// tiled pages (goal under 20 s), a metafile copy of 100,000 lines (goal under 1 s), and a
// 1920 x 1080 surface written as PNG (goal under 200 ms).
#include "cadserver/window/D_stampa.h"
#include "cadserver/window/ImageWriters.h"
#include "cadserver/window/cad_metafile.h"
#include "support/benchsupport.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace kelvast;

namespace {

// 100,000 short lines over a square of `side` units.
void fill(Tcadeng &engine, double side)
{
    engine.ResetToNewDrawing();
    drawing::TEntityRecord r;
    for (int i = 0; i < 100000; ++i) {
        const double x = std::fmod(i * 7.31, side), y = std::fmod(i * 3.17, side);
        engine.AddLine({x, y, 0}, {x + 1, y + 0.5, 0}, i % 10, true, r);
    }
}

void toPdf(const QString &file)
{
    QPrinter &p = CadPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(file);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

void BM_OnePdfPageOf100000Lines(benchmark::State &state)
{
    QTemporaryDir dir;
    toPdf(dir.filePath(QStringLiteral("one.pdf")));
    Tcadeng engine(nullptr, 400, 300, 0, 0xFFFFFF);
    fill(engine, 150);
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintEngineDrawing(&engine, false, 1, 0, true));
}
BENCHMARK(BM_OnePdfPageOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FiftyTiledPdfPagesOf100000Lines(benchmark::State &state)
{
    QTemporaryDir dir;
    toPdf(dir.filePath(QStringLiteral("tiled.pdf")));
    Tcadeng engine(nullptr, 400, 300, 0, 0xFFFFFF);
    // 1 cm per unit on 190 x 277 mm: 5 columns of 19 units and 10 rows of 27.7 units.
    fill(engine, 90);
    drawing::TEntityRecord r;
    engine.AddLine({0, 0, 0}, {94, 270, 0}, 0, true, r);
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintEngineDrawing(&engine, false, 1, 1.0, true));
}
BENCHMARK(BM_FiftyTiledPdfPagesOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MetafileCopyOf100000Lines(benchmark::State &state)
{
    Tcadeng engine(nullptr, 400, 300, 0, 0xFFFFFF);
    fill(engine, 150);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const TCad_metafile m(engine, 1024, 1024, true, {0, 0, 0}, {151, 151, 0});
        bytes = m.Bytes().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MetafileCopyOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SurfaceAsPng(benchmark::State &state)
{
    QImage surface(1920, 1080, QImage::Format_RGB32);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    painter.setPen(Qt::green);
    for (int i = 0; i < 2000; ++i)
        painter.drawLine(i % 1920, (i * 7) % 1080, (i * 13) % 1920, (i * 3) % 1080);
    painter.end();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodePngNoneAverage(surface));
}
BENCHMARK(BM_SurfaceAsPng)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
