// The background raster: placement, drawing, scaling and rotation.
#include "cadserver/engine/Cadeng.h"
#include "cadserver/engine/RasterResample.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace kelvast {

using namespace drawing;

namespace {

// Halves to the even neighbour, as the default rounding mode does.
inline int rasterRound(double v)
{
    // Adding and taking away 1.5 * 2^52 rounds as the default rounding mode does, without a call.
    constexpr double kMagic = 6755399441055744.0;
    // Written as a negated test so that NaN lands here too and gives 0. Larger values stop at a
    // thousand million, which still fits an int.
    if (!(std::fabs(v) < 1e9))
        return v != v ? 0 : v < 0 ? -1000000000 : 1000000000;
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>((v + kMagic) - kMagic);
}

} // namespace

// Finds the size of the turned picture from its corners, then fetches every target pixel from the
// source by the turn back, so no target pixel is skipped. On false, target, x0 and y0 are
// untouched; a bitmap that cannot be made throws bad_alloc.
bool ResampleRotated(TbrevBMP &source, TbrevBMP &target, double &x0, double &y0, double s, double theta,
                     double cx, double cy, bool aboutCentre, const TProgressSink *progress)
{
    if (progress && progress->repaint)
        progress->repaint();
    const int w = source.Width(), h = source.Height();
    const double c = std::cos(theta), sn = std::sin(theta);
    int minX = 10000000, maxX = -10000000, minY = 10000000, maxY = -10000000;
    const int corners[4][2] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
    for (const auto &corner : corners) {
        const int x = rasterRound(corner[0] * c + corner[1] * sn);
        const int y = rasterRound(-corner[0] * sn + corner[1] * c);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // These are distances between outermost pixels, so the bitmap is one larger each way: 101 by
    // 51 pixels turned a quarter give 50 and 100, a bitmap of 51 by 101.
    const int w2 = maxX - minX, h2 = maxY - minY;
    if (w2 <= 6 || h2 <= 6 || w2 > 10000 || h2 > 10000)
        return false;
    TbrevBMP result;
    if (!result.SetSize(w2 + 1, h2 + 1))
        throw std::bad_alloc();
    FillBitmap(result, 0, 0, 0);
    if (progress && progress->range)
        progress->range(0, result.Height());

    const int hw = (w - 1) / 2, hh = (h - 1) / 2, hw2 = w2 / 2, hh2 = h2 / 2;
    // World position of the source's middle pixel. It stays put unless aboutCentre is set, which
    // swings it round (cx, cy).
    double k = x0 + s * hw, l = y0 + s * hh;
    if (aboutCentre) {
        const double dk = k - cx, dl = l - cy;
        k = cx + dk * c - dl * sn;
        l = cy + dk * sn + dl * c;
    }
    source.Prepare();
    uint8_t bgr[3];
    for (int j = 0; j <= h2; ++j) {
        if (progress && progress->position)
            progress->position(j);
        const int t = j - hh2;
        const double rowX = -t * sn, rowY = t * c;
        for (int i = 0; i <= w2; ++i) {
            const int sx = i - hw2;
            GetBitmapPixel(source, rasterRound(sx * c + rowX) + hw, rasterRound(sx * sn + rowY) + hh, bgr);
            // The bytes come in the order blue, green, red and are packed with red highest: 1, 2,
            // 3 becomes 0x030201.
            SetBitmapPixel(result, i, j, bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
        }
    }
    target.Image = std::move(result.Image);
    target.Prepare();
    // Steps back from the middle by half the new size. With x0 100, s 0.5 and the 101 by 51
    // picture above, the middle is at 125 and the new x0 is 112.5.
    x0 = k - s * hw2;
    y0 = l - s * hh2;
    return true;
}

// The origin is the lower left corner; screen y grows downwards, so the top is the height
// subtracted. A width of 200 at scale 0.5 and 0.25 units per pixel covers 400 pixels.
void Tcadeng::DrawRaster(const TRpoint &origin, double scale)
{
    if (!(UnitsPerPixel > 0) || !RasterShown())
        return;
    QPoint p(0, 0);
    WorldToScreen(origin, p);
    const int a = rasterRound(Raster.width() * scale / UnitsPerPixel);
    const int b = rasterRound(Raster.height() * scale / UnitsPerPixel);
    m_canvas.drawImage(p.x(), p.y() - b, p.x() + a, p.y(), Raster);
}

void Tcadeng::FitRasterToWorld()
{
    RasterOrigin.x = WorldMin.x;
    RasterOrigin.y = WorldMin.y;
    RasterScale = 1;
    // The larger ratio wins. A world of 220 by 110 and a picture of 100 by 100 give 2 and 1, so
    // the scale is 2 and the picture measures 200 each way.
    if (RasterShown())
        RasterScale = std::max((WorldMax.x - WorldMin.x) / (Raster.width() * 1.1),
                               (WorldMax.y - WorldMin.y) / (Raster.height() * 1.1));
}

void Tcadeng::ScaleRaster(double factor)
{
    // Also turns away NaN, zero and negative factors, which would spoil the scale for later calls.
    if (!(factor >= 1e-6))
        return;
    RasterScale *= factor;
    Redraw(true);
}

// Turns the picture about its own middle; the zero centre passed on is not used. It does not
// redraw, which is left to the caller.
void Tcadeng::RotateRaster(double angle)
{
    if (!RasterShown())
        return;
    TbrevBMP source, target;
    source.Image = Raster;
    source.Prepare();
    target.Prepare();
    double x0 = RasterOrigin.x, y0 = RasterOrigin.y;
    // A turn whose result would be too small or too large leaves the picture as it was.
    bool turned = false;
    try {
        turned = ResampleRotated(source, target, x0, y0, RasterScale, angle, 0, 0, false, &RasterProgress);
    } catch (const std::bad_alloc &) {
        ShowMessage(TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")));
    }
    if (turned) {
        Raster = target.Image;
        RasterOrigin.x = x0;
        RasterOrigin.y = y0;
    }
}

// Needs three picked points and uses at most the first four; they are stored from element 1 on.
void Tcadeng::GeoreferenceRaster()
{
    if (InputPointCount < 3 || !RasterShown())
        return;
    if (!OnGeoreferenceRaster) {
        ShowMessage(TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) +
                    QStringLiteral(": GeoreferenceRaster"));
        return;
    }
    const int count = std::min(InputPointCount, 4);
    double px[4] = {}, py[4] = {};
    for (int k = 0; k < count; ++k) {
        px[k] = InputPoints[k + 1].x;
        py[k] = InputPoints[k + 1].y;
    }
    TRasterFit fit(Raster, RasterOrigin.x, RasterOrigin.y, RasterScale, px, py, count);
    fit.Progress = &RasterProgress;
    // Until the dialog ends with a confirmed fit the picture and its placement stay as they were.
    if (OnGeoreferenceRaster(fit)) {
        Raster = fit.Result;
        RasterOrigin.x = fit.X0;
        RasterOrigin.y = fit.Y0;
        RasterScale = fit.Scale;
    }
    Redraw(true);
}

// Acts only on the second point. The angle is taken between the picked line and a level line from
// the same start.
void Tcadeng::RotateRasterStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n != 2)
        return;
    TRpoint p1 = reference;
    // Both ends get the same height, so the angle is measured in plan only.
    p1.z = point.z;
    drawing::TEntityRecord picked, horizontal;
    picked.setType(drawing::etLine);
    picked.setP1(p1);
    picked.setP2(point);
    horizontal.setType(drawing::etLine);
    horizontal.setP1(p1);
    horizontal.setP2({p1.x + 1, p1.y, p1.z});
    RotateRaster(-drawing::AngleBetweenLineRecords(horizontal, picked));
    Redraw(true);
}

} // namespace kelvast
