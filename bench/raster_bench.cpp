// The background raster at scanned-map size: a 5000 x 5000 picture turned, fitted on four known
// points with the distortion corrected, and written as PNG.
#include "cadserver/engine/PngCodec.h"
#include "cadserver/engine/RasterResample.h"

#include <QImage>
#include <benchmark/benchmark.h>

using namespace kelvast;

namespace {

const QImage &scannedMap()
{
    // Built on the first call and kept, so the three benchmarks share one picture and later calls
    // cost nothing.
    static const QImage image = [] {
        QImage m(5000, 5000, QImage::Format_BGR888);
        for (int r = 0; r < m.height(); ++r) {
            uchar *p = m.scanLine(r);
            for (int c = 0; c < m.width(); ++c, p += 3) {
                // The cast wraps at 256: c = 40, r = 0 gives 280, stored as 24. The next channel
                // is a checkerboard of 50-pixel squares, 255 where c / 50 + r / 50 is odd.
                p[0] = uchar(c * 7 + r);
                p[1] = uchar((c / 50 + r / 50) % 2 ? 255 : 30);
                p[2] = uchar(r * 3);
            }
        }
        return m;
    }();
    return image;
}

void BM_RotateRaster5000(benchmark::State &state)
{
    for (auto _ : state) {
        TbrevBMP source, target;
        source.Image = scannedMap();
        source.Prepare();
        double x0 = 0, y0 = 0;
        benchmark::DoNotOptimize(ResampleRotated(source, target, x0, y0, 1, 0.3, 0, 0, false, nullptr));
    }
}
BENCHMARK(BM_RotateRaster5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FitRasterFourPoints5000(benchmark::State &state)
{
    const double px[4] = {100, 4900, 100, 4900}, py[4] = {100, 100, 4900, 4900};
    // The targets do not form a rectangle: the first pair of points stays 4800 apart, the second
    // shrinks to 4760, and the sides are 4810 and 4795. No plain shift, turn and scale fits all
    // four.
    const double rx[4] = {1000, 5800, 1030, 5790}, ry[4] = {2000, 2000, 6810, 6795};
    for (auto _ : state) {
        // Built inside the loop, so its set-up is timed together with Adapt.
        TRasterFit fit(scannedMap(), 0, 0, 1, px, py, 4);
        benchmark::DoNotOptimize(fit.Adapt(rx, ry, true));
    }
}
BENCHMARK(BM_FitRasterFourPoints5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePngRaster5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodePngNoneAverage(scannedMap()).size());
}
BENCHMARK(BM_SavePngRaster5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
