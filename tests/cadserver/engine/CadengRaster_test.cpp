/*
 * Checks how raster pictures are stored, turned, fitted to known points, painted under the drawing
 * and carried through PNG files. Many cases build a picture whose colours encode each pixel's own
 * column and row, send it through the resampler or the engine, and decode the result to see where
 * a pixel came from. Fits run through FitRun, which answers the engine's georeference callback in
 * place of a dialog; the final comparison drives TRasterFit directly. Rows run down the picture
 * while world y grows upwards, and the expected indices depend on that. Two tests also start
 * pngcheck and /usr/bin/python3, and fail where those cannot be run.
 */
#include "cadserver/engine/BrevoBMP.h"
#include "cadserver/engine/Cadeng.h"
#include "cadserver/engine/PngCodec.h"
#include "cadserver/engine/RasterResample.h"
#include "support/drawing/records.h"
#include "support/engine/engineonimage.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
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
    // qRgb keeps eight bits per channel, so the code repeats every 256 columns or rows: column
    // 10001 reads as 17. Places decoded with sourceOf are unambiguous only while both sides are at
    // most 256.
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
    // Coded pixels have red 0, so white can never be one of them and is free to mean "outside".
    if (p == qRgb(255, 255, 255))
        return {-1, -1};
    return {qGreen(p), qBlue(p)};
}

} // namespace

TEST(RasterBitmap, PixelsAreBlueGreenRedWithTheOutsideColourBeyondTheEdges)
{
    TbrevBMP b;
    ASSERT_TRUE(b.SetSize(3, 2));
    // The three values go in as red, green, blue; the cases below read them back blue first, as
    // 30, 20, 10.
    FillBitmap(b, 10, 20, 30);
    SetBitmapPixel(b, 2, 1, 0x112233);
    SetBitmapPixel(b, 3, 1, 0x445566); // outside: ignored
    SetBitmapPixel(b, -1, 0, 0x445566);
    // Three bytes a pixel: column 2 starts at byte 6. The colour 0x112233 has red on top, so its
    // lowest byte, 0x33, is the blue one.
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
    // The origin goes in and comes back through x0 and y0. With the flag before the last argument
    // false, the picture turns about its own centre and the point (0, 0) plays no part; the next
    // test passes true. Here the corner moves from (0, 0) to (50, -50).
    ASSERT_TRUE(ResampleRotated(source, target, x0, y0, 2, kPi / 2, 0, 0, false, nullptr));
    EXPECT_EQ(target.Image.size(), QSize(50, 100));
    // Centre (0 + 2 * 49, 0 + 2 * 24) kept; the new half sizes are 24 and 49.
    EXPECT_NEAR(x0, 98 - 2 * 24, 1e-9);
    EXPECT_NEAR(y0, 48 - 2 * 49, 1e-9);
    // Counter-clockwise: target (i, j) comes from source (98 - j, i); the last row falls
    // outside the source (the half sizes of an even side round down) and is white.
    const struct {
        // Row 0 is the top, so target (0, 0) lies 24 left of and 49 above the centre. Turned back
        // by a quarter, that is 49 right and 24 up, which from the source centre (49, 24) gives
        // column 98, row 0.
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
    // Both sides are odd, so the halves 10 and 5 are exact: a half turn puts corner on corner and
    // leaves no white strip, unlike the even sides above.
    EXPECT_EQ(sourceOf(target.Image, 0, 0), QPoint(20, 10));
    EXPECT_EQ(sourceOf(target.Image, 20, 10), QPoint(0, 0));
}

TEST(CadengRaster, RotationWhoseResultIsTooSmallOrTooLargeKeepsThePicture)
{
    const struct {
        int w, h;
        // The long pictures use angle 0, so the result would keep the source's size and the side
        // of 10002 alone has to cause the refusal.
        double angle;
    } cases[] = {{5, 5, 0.3}, {10002, 8, 0}, {8, 10002, 0}};
    for (const auto &c : cases) {
        EngineOnImage s;
        s.engine.Raster = codedImage(c.w, c.h);
        s.engine.ShowRaster = 1;
        // An origin away from zero, so that a refused turn which still moved the picture would be
        // noticed.
        s.engine.RasterOrigin = {3, 4, 0};
        s.engine.RotateRaster(c.angle);
        EXPECT_EQ(s.engine.Raster.size(), QSize(c.w, c.h));
        // The last column checks that the pixels were kept as well as the size; the mask repeats
        // what qRgb did to the coded column.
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
    // The last argument is the step. Both points are already passed at step 1, yet the picture
    // must stay as it is until step 2.
    s.engine.RotateRasterStep({5, 5, 0}, {5, 10, 0}, 1); // first point: nothing yet
    EXPECT_EQ(s.engine.Raster.size(), QSize(100, 50));
    // Picked straight up: the picture turns a quarter clockwise, target (i, j) from source (j, 48 - i).
    s.engine.RotateRasterStep({5, 5, 0}, {5, 10, 0}, 2);
    // An ASSERT because the reads below go up to pixel (49, 99), which exists only if the sides
    // were really swapped.
    ASSERT_EQ(s.engine.Raster.size(), QSize(50, 100));
    EXPECT_EQ(sourceOf(s.engine.Raster, 0, 0), QPoint(0, 48));
    EXPECT_EQ(sourceOf(s.engine.Raster, 10, 20), QPoint(20, 38));
    EXPECT_EQ(sourceOf(s.engine.Raster, 49, 99), QPoint(-1, -1)); // source (99, -1): outside
}

TEST(CadengRaster, FittingAndScaling)
{
    EngineOnImage s; // world window -100..100 both ways
    s.engine.Raster = codedImage(100, 50);
    // A value that neither fit would give, so the reset to 1 shows even while the picture is
    // switched off.
    s.engine.RasterScale = 7;
    s.engine.FitRasterToWorld(); // not shown: corner only, scale 1
    EXPECT_EQ(s.engine.RasterOrigin.x, -100);
    EXPECT_EQ(s.engine.RasterOrigin.y, -100);
    EXPECT_EQ(s.engine.RasterScale, 1);
    s.engine.ShowRaster = 1;
    s.engine.FitRasterToWorld();
    // The 50 rows set this scale: 200 / 55 is about 3.636, so the picture's height takes up 200 /
    // 1.1, about 181.8 of the window's 200 units.
    EXPECT_DOUBLE_EQ(s.engine.RasterScale, 200 / (50 * 1.1));
    s.engine.RasterScale = 1.5;
    // A factor this close to zero is ignored; multiplying it in would shrink the picture to
    // nothing, with no practical way back.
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
    // The line at y 26 crosses the top row's cells, which span y 25 to 30, but misses their sample
    // points at 27.5, so the picture's colours can still be checked with the line in place.
    s.add(testsupport::lineRecord({-50, 26, 0}, {50, 26, 0}));
    s.render();
    // Each cell is 5 x 5 units and is sampled at its middle. Row 0 is the upper one: its middle is
    // 20 + 5 + 2.5 = 27.5, that of row 1 is 22.5.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.colourAt(10 + 5 * c + 2.5, 20 + (1 - r) * 5 + 2.5), QColor(colours[r][c]).name())
                << c << "," << r;
    // The line is drawn over the picture in its own colour.
    EXPECT_NE(s.colourAt(-20, 26), QStringLiteral("#000000"));
    EXPECT_EQ(s.colourAt(17.5, 26), s.colourAt(-20, 26));
    // One point 2 units beyond each side of the picture: left, right, above and below.
    for (const auto &outside : {QPointF(8, 22), QPointF(32, 22), QPointF(12, 32), QPointF(12, 18)})
        EXPECT_EQ(s.colourAt(outside.x(), outside.y()), QStringLiteral("#000000")) << outside.x() << "," << outside.y();
}

TEST(RasterFitting, GaussJordanInvertsAndSolvesOrRefusesASingularSystem)
{
    // x + y = 3, 2x - y = 0 (and 2x + 2y = 6 on the right of the second column too).
    double a[2][4] = {{1, 1, 0, 0}, {2, -1, 0, 0}};
    double b[2][2] = {{3, 6}, {0, 0}};
    // Works in place: b receives one solution per column and a its own inverse. The rows of a are
    // four wide whatever the order of the system, so a 2 x 2 system uses only the first two
    // columns.
    ASSERT_TRUE(SolveGaussJordan(a, 2, b, 2));
    EXPECT_NEAR(b[0][0], 1, 1e-12);
    EXPECT_NEAR(b[1][0], 2, 1e-12);
    EXPECT_NEAR(b[0][1], 2, 1e-12);
    EXPECT_NEAR(b[1][1], 4, 1e-12);
    // The inverse of [[1, 1], [2, -1]] is [[1, 1], [2, -1]] / 3.
    EXPECT_NEAR(a[0][0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(a[0][1], 1.0 / 3, 1e-12);
    EXPECT_NEAR(a[1][0], 2.0 / 3, 1e-12);
    EXPECT_NEAR(a[1][1], -1.0 / 3, 1e-12);

    // The second row is twice the first, and so is its right side (1 and 2). The equations do not
    // contradict each other, but they have no single solution, and that is enough for a refusal.
    double s[3][4] = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 1, 1, 0}};
    double r[3][2] = {{1, 0}, {2, 0}, {3, 0}};
    EXPECT_FALSE(SolveGaussJordan(s, 3, r, 2));
}

namespace {

// The engine with a coded picture at (0, 0), a unit a pixel, the given places picked on it, and
// a dialog that types the given real coordinates once and confirms when Adapt succeeds.
struct FitRun {
    EngineOnImage s;
    QStringList errors, questions;
    // The reply given to every question Adapt asks; false plays a user who declines the
    // deformation.
    bool answerYes = true;

    FitRun(int width, int height, const std::vector<QPointF> &picked)
    {
        s.engine.Raster = codedImage(width, height);
        s.engine.ShowRaster = 1;
        s.engine.RasterOrigin = {0, 0, 0};
        s.engine.RasterScale = 1;
        // Picks are stored from slot 1, so the point with index k goes to slot k + 1, while the
        // count is the plain number of picks.
        s.engine.InputPointCount = int32_t(picked.size());
        for (size_t k = 0; k < picked.size(); ++k)
            s.engine.InputPoints[k + 1] = {picked[k].x(), picked[k].y(), 0};
    }

    void fit(const std::vector<QPointF> &real, bool deform)
    {
        // The handler holds real and deform by reference and stays installed after fit returns. It
        // may therefore run only during the GeoreferenceRaster call below; a later call needs a
        // new fit first.
        s.engine.OnGeoreferenceRaster = [&](TRasterFit &f) {
            f.Error = [&](const QString &t) { errors << t; };
            f.Confirm = [&](const QString &t) {
                questions << t;
                return answerYes;
            };
            // Room for four points, so real must not hold more. Places that are not given stay at
            // (0, 0).
            double rx[4] = {}, ry[4] = {};
            for (size_t k = 0; k < real.size(); ++k) {
                rx[k] = real[k].x();
                ry[k] = real[k].y();
            }
            return f.Adapt(rx, ry, deform); // a failure stands for "Annulla" after it
        };
        s.engine.GeoreferenceRaster();
    }
};

// Compared for equality with what the engine reports, so the spelling has to stay exactly as the
// engine writes it.
const QString kNotAdapted = QStringLiteral("Non e stato possibile effettuare l adattemento");

} // namespace

TEST(RasterFitting, TwoPointsScaleShiftAndTurnThePicture)
{
    // Picked 10 apart, real 20 apart: the scale doubles and P1 lands exactly on R1.
    FitRun a(20, 10, {{0, 0}, {10, 0}, {5, 5}});
    // The third pair, (5, 5) to (0, 0), contradicts the other two and must have no effect while
    // deform is false. It is given because with fewer than three picks the engine does nothing.
    a.fit({{100, 100}, {120, 100}, {0, 0}}, false);
    EXPECT_DOUBLE_EQ(a.s.engine.RasterScale, 2);
    EXPECT_NEAR(a.s.engine.RasterOrigin.x, 100, 1e-9);
    EXPECT_NEAR(a.s.engine.RasterOrigin.y, 100, 1e-9);
    // The doubled scale is kept as a number beside the picture and is not worked into the pixels,
    // so without a turn the size and each pixel stay the same.
    EXPECT_EQ(a.s.engine.Raster.size(), QSize(20, 10));
    EXPECT_EQ(sourceOf(a.s.engine.Raster, 7, 3), QPoint(7, 3));

    // Picked upwards, real to the right: a quarter turn clockwise about R1; the centre (10, 5)
    // goes to (5, -10) and the new picture is 11 x 21.
    FitRun b(21, 11, {{0, 0}, {0, 10}, {5, 5}});
    b.fit({{0, 0}, {10, 0}, {0, 0}}, false);
    EXPECT_DOUBLE_EQ(b.s.engine.RasterScale, 1);
    // The new half sizes are 5 and 10, so the corner comes to (0, -20).
    EXPECT_NEAR(b.s.engine.RasterOrigin.x, 5 - 5, 1e-9);
    EXPECT_NEAR(b.s.engine.RasterOrigin.y, -10 - 10, 1e-9);
    ASSERT_EQ(b.s.engine.Raster.size(), QSize(11, 21));
    // Clockwise: target (i, j) from source (j, 10 - i).
    EXPECT_EQ(sourceOf(b.s.engine.Raster, 0, 0), QPoint(0, 10));
    EXPECT_EQ(sourceOf(b.s.engine.Raster, 3, 17), QPoint(17, 7));
    EXPECT_TRUE(b.errors.isEmpty());
}

TEST(RasterFitting, DeformationCorrectsTheThirdAndFourthPoint)
{
    // R3 lies 2 to the right of P3 at height 10, R4 likewise at P4: a shear x' = x - 0.2 y, so
    // target (i, j) comes from source (round(i - 2 + 0.2 j), j) in both cases.
    const struct {
        std::vector<QPointF> picked, real;
    } cases[] = {{{{0, 0}, {20, 0}, {0, 10}}, {{0, 0}, {20, 0}, {2, 10}}},
                 {{{0, 0}, {20, 0}, {0, 10}, {20, 10}}, {{0, 0}, {20, 0}, {2, 10}, {22, 10}}}};
    for (const auto &c : cases) {
        FitRun r(21, 11, c.picked);
        r.fit(c.real, true);
        ASSERT_EQ(r.questions.size(), 1);
        // The angle is atan(2 / 10) in degrees: 2 units sideways over a height of 10. P3 and R3
        // have the same height and P1 and P2 stay in place, so both stretches are zero.
        EXPECT_EQ(r.questions[0], QStringLiteral("Sono stati calcolati i seguenti moduli di deformazione :\n"
                                                 "Deformazione lungo X (%) 0.00\n"
                                                 "Deformazione lungo Y (%) 0.00\n"
                                                 "Deformazione angolare (\u00B0) 11.309932\n"
                                                 "Vuoi effettuare l adattamento ?"));
        // The shear does not enlarge the picture. What it pushes past an edge is lost and what
        // enters is white: target (0, 0) would need source column -2.
        ASSERT_EQ(r.s.engine.Raster.size(), QSize(21, 11));
        const struct {
            int i, j;
            QPoint from;
        } pixels[] = {{5, 0, {3, 0}}, {5, 5, {4, 5}}, {5, 10, {5, 10}}, {0, 0, {-1, -1}}, {20, 2, {18, 2}}};
        for (const auto &p : pixels)
            EXPECT_EQ(sourceOf(r.s.engine.Raster, p.i, p.j), p.from) << c.picked.size() << ": " << p.i << "," << p.j;
    }

    // P3 already on R3: nothing to correct, the picture stays the same.
    FitRun same(21, 11, {{0, 0}, {20, 0}, {4, 7}});
    same.fit({{0, 0}, {20, 0}, {4, 7}}, true);
    ASSERT_EQ(same.questions.size(), 1);
    EXPECT_TRUE(same.questions[0].contains(QStringLiteral("X (%) 0.00\n")));
    EXPECT_TRUE(same.questions[0].contains(QStringLiteral("(\u00B0) 0.000000\n")));
    // QImage finds pictures of different formats unequal, and the fit may leave another format
    // than codedImage makes, so the expected picture is converted first.
    EXPECT_EQ(same.s.engine.Raster, codedImage(21, 11).convertToFormat(same.s.engine.Raster.format()));
}

TEST(RasterFitting, FailuresAndCancelLeavePictureOriginAndScale)
{
    const struct {
        const char *what;
        std::vector<QPointF> picked, real;
        // The answer to the deformation question. Only the last case declines; the others must
        // fail in the calculation itself.
        bool deform, yes;
    } cases[] = {
        {"picked points coincide", {{3, 3}, {3, 3}, {5, 5}}, {{0, 0}, {10, 0}, {0, 0}}, false, true},
        {"real points coincide", {{0, 0}, {10, 0}, {5, 5}}, {{7, 7}, {7, 7}, {0, 0}}, false, true},
        {"third picked point on the line", {{0, 0}, {20, 0}, {5, 0}}, {{0, 0}, {20, 0}, {5, 3}}, true, true},
        {"known points on one line", {{0, 0}, {20, 0}, {5, 5}}, {{0, 0}, {20, 0}, {5, 0}}, true, true},
        {"four points singular", {{0, 0}, {20, 0}, {0, 10}, {20, 10}}, {{0, 0}, {20, 0}, {0, 10}, {0, 10}}, true, true},
        {"deformation refused", {{0, 0}, {20, 0}, {0, 10}}, {{0, 0}, {20, 0}, {2, 10}}, true, false},
    };
    for (const auto &c : cases) {
        FitRun r(21, 11, c.picked);
        r.answerYes = c.yes;
        r.s.engine.RasterOrigin = {0, 0, 0};
        r.fit(c.real, c.deform);
        // Exactly one message per case, and the same one whether the calculation failed or the
        // user declined.
        EXPECT_EQ(r.errors, QStringList{kNotAdapted}) << c.what;
        // Compared without converting the format: after a failure the engine must still hold the
        // picture it had before.
        EXPECT_EQ(r.s.engine.Raster, codedImage(21, 11)) << c.what;
        EXPECT_EQ(r.s.engine.RasterOrigin.x, 0) << c.what;
        EXPECT_EQ(r.s.engine.RasterScale, 1) << c.what;
    }

    // Fewer than three points, or no picture: nothing happens at all.
    FitRun two(21, 11, {{0, 0}, {10, 0}});
    // The points are 10 apart as picked and 20 as given, so a fit that did run would show as scale
    // 2.
    two.fit({{0, 0}, {20, 0}}, false);
    EXPECT_EQ(two.s.engine.RasterScale, 1);
    EXPECT_TRUE(two.errors.isEmpty());
}

namespace {

// Works bit by bit from the lowest bit, with the register inverted at the start and at the end.
uint32_t pngCrc(const QByteArray &data)
{
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be widened to
        // 0xFFFFFF89 and disturb the upper bits too.
        c ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A valid PNG whose header claims width x height pixels (its data is one pixel's).
QByteArray pngClaiming(uint32_t width, uint32_t height)
{
    QByteArray png = EncodePngNoneAverage(QImage(1, 1, QImage::Format_RGB32));
    // Signature (8), IHDR length (4) and type (4), then width and height, big-endian.
    for (int k = 0; k < 4; ++k) {
        // Highest byte first: 20000 is 0x4E20 and is written as 00 00 4E 20.
        png[16 + k] = char(width >> (24 - 8 * k));
        png[20 + k] = char(height >> (24 - 8 * k));
    }
    // The checksum covers the chunk type and its 13 data bytes, 12 to 28, and sits at 29 to 32.
    // Without a new one, a reader could refuse the file as damaged before its size is ever
    // considered.
    const uint32_t crc = pngCrc(png.mid(12, 17));
    for (int k = 0; k < 4; ++k)
        png[29 + k] = char(crc >> (24 - 8 * k));
    return png;
}

} // namespace

TEST(CadengRasterPng, SavedPictureReadsBackIdenticalWithFiltersNoneAndAverageOnly)
{
    QTemporaryDir dir;
    EngineOnImage s;
    QImage picture(64, 40, QImage::Format_RGB32);
    for (int r = 0; r < picture.height(); ++r)
        for (int c = 0; c < picture.width(); ++c)
            picture.setPixel(c, r, qRgb(c * 4, r * 6, (c * r) & 0xFF));
    s.engine.Raster = picture;
    s.engine.SavePngRaster(dir.filePath(QStringLiteral("mappa.tif"))); // written as .PNG
    const QString file = dir.filePath(QStringLiteral("mappa.PNG"));
    ASSERT_TRUE(QFile::exists(file));

    EngineOnImage t;
    // A second engine, so the pixels can only have come from the file.
    t.engine.LoadPngRaster(file);
    EXPECT_EQ(t.engine.Raster.convertToFormat(QImage::Format_RGB32), picture);

    QProcess check;
    check.start(QStringLiteral("pngcheck"), {QStringLiteral("-vv"), file});
    // Also false when pngcheck could not be started, so a machine without it fails here instead of
    // passing unchecked.
    ASSERT_TRUE(check.waitForFinished(5000));
    const QString out = QString::fromLatin1(check.readAllStandardOutput());
    ASSERT_TRUE(out.contains(QStringLiteral("No errors"))) << out.toStdString();
    // The filter of every row is listed under each data chunk's "row filters" line.
    QSet<QString> filters;
    bool inList = false;
    int rows = 0;
    for (QString line : out.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("row filters"))) {
            inList = true;
            continue;
        }
        // Removes the counter such as "(40 out of 40)". Its digits would be counted as filters,
        // and its words would make the line end the list.
        line.remove(QRegularExpression(QStringLiteral("\\(\\d+ out of \\d+\\)")));
        // A list goes on for as long as lines hold only digits and spaces; the first other line,
        // an empty one included, closes it until the next "row filters".
        if (!inList || !QRegularExpression(QStringLiteral("^[\\d\\s]+$")).match(line).hasMatch()) {
            inList = false;
            continue;
        }
        for (const QString &f : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            filters.insert(f);
            ++rows;
        }
    }
    // One filter per row, 40 in all. This also guards the next check, which an empty set would
    // pass if the output had not been understood.
    EXPECT_EQ(rows, picture.height()) << out.toStdString();
    // What remains after removing 0 (None) and 3 (Average) would be a filter the writer must not
    // use.
    EXPECT_TRUE(filters.subtract({QStringLiteral("0"), QStringLiteral("3")}).isEmpty()) << out.toStdString();
}

TEST(CadengRasterPng, UnreadableOrTooLargePicturesLeaveTheRasterAsItWas)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray bytes;
        // Empty where no fixed text is expected; then the message only has to end with the file's
        // path.
        QString message;
    } cases[] = {
        {"big.png", pngClaiming(20000, 20000), QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")},
        {"wide.png", pngClaiming(100000001, 1), QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")},
        {"cut.png", EncodePngNoneAverage(codedImage(30, 30)).left(60), QString()},
        {"text.png", QByteArray("not a picture"), QString()},
    };
    for (const auto &c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before loading, so that the buffered bytes are on disk when the engine opens the
        // file.
        f.close();
        EngineOnImage s;
        s.engine.Raster = codedImage(5, 4);
        try {
            s.engine.LoadPngRaster(file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const drawing::EDrawingFile &e) {
            if (!c.message.isEmpty())
                EXPECT_EQ(e.message(), c.message) << c.name << " " << e.message().toStdString();
            else
                EXPECT_TRUE(e.message().endsWith(file)) << c.name << " " << e.message().toStdString();
        }
        // Holds for each kind of failure, so loading may replace the raster only once the new
        // picture has been read completely.
        EXPECT_EQ(s.engine.Raster, codedImage(5, 4)) << c.name;
    }
}

// The turn and the fits on three and four points compared with an independent reference
// written from the same rules (tests/cadserver/engine/raster_reference.py, numpy).
TEST(RasterFitting, PixelsMatchTheReferenceResampling)
{
    // At 61 x 41 no channel passes 255: red tells the column, green the row, and none of the
    // pixels is white. A result shifted by one pixel therefore differs.
    const auto pattern = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                image.setPixel(c, r, qRgb((c * 2) & 255, (r * 5) & 255, (c + 3 * r) & 255));
        return image;
    };
    struct Case {
        const char *name;
        int count;                // 0: a plain turn by theta
        double theta;
        // Picked and real places as x, y pairs, of which the first 2 * count numbers are used.
        double p[8], r[8];
        bool deform;
        double tolerance;         // share of pixels allowed to differ (the 4 x 4 solve's last bits)
    } cases[] = {
        {"turn by 0.3 rad", 0, 0.3, {}, {}, false, 0},
        {"turn by -2.2 rad", 0, -2.2, {}, {}, false, 0},
        {"two points, turned", 3, 0, {10, 10, 40, 12, 38, 30}, {100, 100, 150, 140, 70, 140}, false, 0},
        {"three points, deformed", 3, 0, {10, 10, 40, 12, 38, 30}, {100, 100, 150, 140, 118, 162}, true, 0},
        {"four points, deformed", 4, 0, {10, 10, 40, 12, 38, 30, 9, 28}, {100, 100, 150, 140, 118, 162, 82, 128}, true,
         0.005},
    };
    const QImage source = pattern(61, 41);
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QStringLiteral("ref.ppm"));
        // Only the size is handed over, not the picture, so the script has to draw the same
        // pattern itself. The numbers repeat the 61 x 41 of the source and the starting 5, -3 and
        // 1 below; change them together.
        QStringList args = {QStringLiteral(TVX_TESTS_DIR "/cadserver/engine/raster_reference.py"), out,
                            QStringLiteral("61"), QStringLiteral("41"), QStringLiteral("5"), QStringLiteral("-3"),
                            QStringLiteral("1")};
        QImage result;
        double x0 = 5, y0 = -3, s = 1;
        if (c.count == 0) {
            // Seventeen significant digits bring a double back exactly, so both sides calculate
            // with the same angle and points.
            args << QStringLiteral("rotate") << QString::number(c.theta, 'g', 17);
            TbrevBMP src, dst;
            src.Image = source;
            src.Prepare();
            dst.Prepare();
            ASSERT_TRUE(ResampleRotated(src, dst, x0, y0, s, c.theta, 0, 0, false, nullptr));
            result = dst.Image;
        } else {
            args << QStringLiteral("fit") << QString::number(c.count);
            for (int k = 0; k < 2 * c.count; ++k)
                args << QString::number(c.p[k], 'g', 17);
            for (int k = 0; k < 2 * c.count; ++k)
                args << QString::number(c.r[k], 'g', 17);
            args << (c.deform ? QStringLiteral("1") : QStringLiteral("0"));
            double px[4] = {}, py[4] = {}, rx[4] = {}, ry[4] = {};
            for (int k = 0; k < c.count; ++k) {
                px[k] = c.p[2 * k];
                py[k] = c.p[2 * k + 1];
                rx[k] = c.r[2 * k];
                ry[k] = c.r[2 * k + 1];
            }
            if (c.count < 4) {
                rx[3] = rx[2];
                ry[3] = ry[2];
            }
            // Neither Error nor Confirm is set here, and the deformed cases must still succeed:
            // Adapt may not depend on someone being there to answer.
            TRasterFit fit(source, x0, y0, s, px, py, c.count);
            ASSERT_TRUE(fit.Adapt(rx, ry, c.deform));
            result = fit.Result;
            x0 = fit.X0;
            y0 = fit.Y0;
            s = fit.Scale;
        }
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), args);
        ASSERT_TRUE(python.waitForFinished(30000));
        // Has to come before the picture is read. All cases write to the same file, so after a
        // failed run the previous case's picture could be compared instead.
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // The script prints the corner's x and y and the scale, parted by single spaces, and
        // nothing else.
        const QStringList placement = QString::fromUtf8(python.readAllStandardOutput()).split(u' ');
        ASSERT_EQ(placement.size(), 3);
        EXPECT_NEAR(x0, placement[0].toDouble(), 1e-9);
        EXPECT_NEAR(y0, placement[1].toDouble(), 1e-9);
        EXPECT_NEAR(s, placement[2].toDouble(), 1e-12);
        const QImage reference(out, "PPM");
        ASSERT_EQ(result.size(), reference.size());
        int differ = 0;
        // The mask drops the alpha byte, which may differ between the two image formats without
        // any visible difference.
        for (int r = 0; r < result.height(); ++r)
            for (int col = 0; col < result.width(); ++col)
                differ += (result.pixel(col, r) & 0xFFFFFF) != (reference.pixel(col, r) & 0xFFFFFF);
        // A tolerance of 0 demands that all pixels agree; 0.005 would let 12 differ in a picture
        // of 61 x 41 = 2501 pixels.
        EXPECT_LE(differ, c.tolerance * result.width() * result.height()) << differ << " pixels differ";
    }
}
