#include "cadserver/engine/BrevoBMP.h"
#include "cadserver/engine/Cadeng.h"
#include "cadserver/engine/RasterResample.h"
#include "support/drawing/records.h"
#include "support/engine/engineonimage.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace kelvast;
using testsupport::EngineOnImage;

namespace {

constexpr double kPi = std::numbers::pi;

// A picture whose pixel at (column, row) has green = column and blue = row, so that every
// resampled pixel tells where it came from.
QImage codedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image.setPixel(c, r, qRgb(0, c, r));
    return image;
}

// The source pixel a resampled pixel came from; (-1, -1) for white (outside the source).
QPoint sourceOf(const QImage &image, int column, int row)
{
    const QRgb p = image.pixel(column, row);
    if (p == qRgb(255, 255, 255))
        return {-1, -1};
    return {qGreen(p), qBlue(p)};
}

} // namespace

TEST(RasterBitmap, PixelsAreBlueGreenRedWithTheOutsideColourBeyondTheEdges)
{
    TbrevBMP b;
    ASSERT_TRUE(b.SetSize(3, 2));
    FillBitmap(b, 10, 20, 30);
    SetBitmapPixel(b, 2, 1, 0x112233);
    SetBitmapPixel(b, 3, 1, 0x445566); // outside: ignored
    SetBitmapPixel(b, -1, 0, 0x445566);
    EXPECT_EQ(b.Image.constScanLine(1)[6], 0x33); // blue first in memory
    EXPECT_EQ(b.Image.constScanLine(1)[8], 0x11);
    uint8_t bgr[3];
    const struct {
        int c, r;
        uint8_t b, g, red;
    } cases[] = {{2, 1, 0x33, 0x22, 0x11}, {0, 0, 30, 20, 10}, {1, 1, 30, 20, 10}, {3, 0, 255, 255, 255},
                 {0, -1, 255, 255, 255}, {0, 2, 255, 255, 255}};
    for (const auto &c : cases) {
        GetBitmapPixel(b, c.c, c.r, bgr);
        EXPECT_EQ(bgr[0], c.b) << c.c << "," << c.r;
        EXPECT_EQ(bgr[1], c.g) << c.c << "," << c.r;
        EXPECT_EQ(bgr[2], c.red) << c.c << "," << c.r;
    }
}

TEST(RasterResampling, QuarterTurnSwapsTheSidesKeepsTheCentreAndMapsEachPixel)
{
    TbrevBMP source, target;
    source.Image = codedImage(100, 50);
    source.Prepare();
    double x0 = 0, y0 = 0;
    ASSERT_TRUE(ResampleRotated(source, target, x0, y0, 2, kPi / 2, 0, 0, false, nullptr));
    EXPECT_EQ(target.Image.size(), QSize(50, 100));
    // Centre (0 + 2 * 49, 0 + 2 * 24) kept; the new half sizes are 24 and 49.
    EXPECT_NEAR(x0, 98 - 2 * 24, 1e-9);
    EXPECT_NEAR(y0, 48 - 2 * 49, 1e-9);
    // Counter-clockwise: target (i, j) comes from source (98 - j, i); the last row falls
    // outside the source (the half sizes of an even side round down) and is white.
    const struct {
        int i, j;
        QPoint from;
    } cases[] = {{0, 0, {98, 0}}, {49, 0, {98, 49}}, {0, 98, {0, 0}}, {10, 20, {78, 10}}, {5, 99, {-1, -1}}};
    for (const auto &c : cases)
        EXPECT_EQ(sourceOf(target.Image, c.i, c.j), c.from) << c.i << "," << c.j;
}

TEST(RasterResampling, TurnAboutAPointMovesTheCentreWithIt)
{
    TbrevBMP source, target;
    source.Image = codedImage(21, 11);
    source.Prepare();
    double x0 = 10, y0 = 0;
    // Centre (10 + 10, 0 + 5) turned a half turn about (0, 0) lands on (-20, -5).
    ASSERT_TRUE(ResampleRotated(source, target, x0, y0, 1, kPi, 0, 0, true, nullptr));
    EXPECT_EQ(target.Image.size(), QSize(21, 11));
    EXPECT_NEAR(x0, -20 - 10, 1e-9);
    EXPECT_NEAR(y0, -5 - 5, 1e-9);
    EXPECT_EQ(sourceOf(target.Image, 0, 0), QPoint(20, 10));
    EXPECT_EQ(sourceOf(target.Image, 20, 10), QPoint(0, 0));
}

TEST(CadengRaster, RotationWhoseResultIsTooSmallOrTooLargeKeepsThePicture)
{
    const struct {
        int w, h;
        double angle;
    } cases[] = {{5, 5, 0.3}, {10002, 8, 0}, {8, 10002, 0}};
    for (const auto &c : cases) {
        EngineOnImage s;
        s.engine.Raster = codedImage(c.w, c.h);
        s.engine.ShowRaster = 1;
        s.engine.RasterOrigin = {3, 4, 0};
        s.engine.RotateRaster(c.angle);
        EXPECT_EQ(s.engine.Raster.size(), QSize(c.w, c.h));
        EXPECT_EQ(s.engine.Raster.pixel(c.w - 1, 0), qRgb(0, (c.w - 1) & 0xFF, 0));
        EXPECT_EQ(s.engine.RasterOrigin.x, 3);
        EXPECT_EQ(s.engine.RasterOrigin.y, 4);
    }
}

TEST(CadengRaster, PickedVectorBecomesThePicturesHorizontal)
{
    EngineOnImage s;
    s.engine.Raster = codedImage(100, 50);
    s.engine.ShowRaster = 1;
    s.engine.RasterOrigin = {0, 0, 0};
    s.engine.RotateRasterStep({5, 5, 0}, {5, 10, 0}, 1); // first point: nothing yet
    EXPECT_EQ(s.engine.Raster.size(), QSize(100, 50));
    // Picked straight up: the picture turns a quarter clockwise, target (i, j) from source (j, 48 - i).
    s.engine.RotateRasterStep({5, 5, 0}, {5, 10, 0}, 2);
    ASSERT_EQ(s.engine.Raster.size(), QSize(50, 100));
    EXPECT_EQ(sourceOf(s.engine.Raster, 0, 0), QPoint(0, 48));
    EXPECT_EQ(sourceOf(s.engine.Raster, 10, 20), QPoint(20, 38));
    EXPECT_EQ(sourceOf(s.engine.Raster, 49, 99), QPoint(-1, -1)); // source (99, -1): outside
}

TEST(CadengRaster, FittingAndScaling)
{
    EngineOnImage s; // world window -100..100 both ways
    s.engine.Raster = codedImage(100, 50);
    s.engine.RasterScale = 7;
    s.engine.FitRasterToWorld(); // not shown: corner only, scale 1
    EXPECT_EQ(s.engine.RasterOrigin.x, -100);
    EXPECT_EQ(s.engine.RasterOrigin.y, -100);
    EXPECT_EQ(s.engine.RasterScale, 1);
    s.engine.ShowRaster = 1;
    s.engine.FitRasterToWorld();
    EXPECT_DOUBLE_EQ(s.engine.RasterScale, 200 / (50 * 1.1));
    s.engine.RasterScale = 1.5;
    s.engine.ScaleRaster(1e-7);
    EXPECT_EQ(s.engine.RasterScale, 1.5);
    s.engine.ScaleRaster(2);
    EXPECT_EQ(s.engine.RasterScale, 3);
}

TEST(CadengRaster, RedrawPaintsThePictureUnderTheRecords)
{
    EngineOnImage s; // one unit a pixel, black background, white records
    QImage picture(4, 2, QImage::Format_RGB32);
    const QRgb colours[2][4] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)},
                                {qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(128, 128, 128), qRgb(0, 128, 0)}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            picture.setPixel(c, r, colours[r][c]);
    s.engine.Raster = picture;
    s.engine.RasterOrigin = {10, 20, 0};
    s.engine.RasterScale = 5; // covers x 10..30, y 20..30
    s.render();
    EXPECT_EQ(s.colourAt(12.5, 22.5), QStringLiteral("#000000")); // switched off: not drawn

    s.engine.ShowRaster = 1;
    s.add(testsupport::lineRecord({-50, 26, 0}, {50, 26, 0}));
    s.render();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.colourAt(10 + 5 * c + 2.5, 20 + (1 - r) * 5 + 2.5), QColor(colours[r][c]).name())
                << c << "," << r;
    // The line is drawn over the picture in its own colour.
    EXPECT_NE(s.colourAt(-20, 26), QStringLiteral("#000000"));
    EXPECT_EQ(s.colourAt(17.5, 26), s.colourAt(-20, 26));
    for (const auto &outside : {QPointF(8, 22), QPointF(32, 22), QPointF(12, 32), QPointF(12, 18)})
        EXPECT_EQ(s.colourAt(outside.x(), outside.y()), QStringLiteral("#000000")) << outside.x() << "," << outside.y();
}
