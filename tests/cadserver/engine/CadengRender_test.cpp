#include "cadserver/engine/Cadeng.h"
#include "support/drawing/records.h"
#include "support/engine/engineonimage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

using namespace kelvast;
using namespace drawing;
using testsupport::EngineOnImage;
using testsupport::lineRecord;

// Readable failures for colour names.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace {

constexpr double kPi = std::numbers::pi;
const QString kRed = QStringLiteral("#ff0000"), kGreen = QStringLiteral("#00ff00"), kBlack = QStringLiteral("#000000"),
              kWhite = QStringLiteral("#ffffff"), kYellow = QStringLiteral("#ffff00"),
              kMagenta = QStringLiteral("#ff00ff");

} // namespace

TEST(CadengMapping, NewEngineShowsItsDefaultWindowAndMapsPixelsBothWays)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    Tcadeng engine(&painter, 800, 600, 0xFFFFFF, 0);
    EXPECT_DOUBLE_EQ(engine.UnitsPerPixel, 200.0 / 599);
    TRpoint p{0, 0, 7};
    engine.ScreenToWorld(QPoint(0, 599), p);
    EXPECT_NEAR(p.x, -100, 1e-12);
    EXPECT_NEAR(p.y, -100, 1e-12);
    EXPECT_EQ(p.z, 7); // z is left as it was
    engine.ScreenToWorld(QPoint(0, 0), p);
    EXPECT_NEAR(p.y, 100, 1e-12);
    QPoint px;
    engine.WorldToScreen({100, 100, 0}, px);
    EXPECT_EQ(px, QPoint(599, 0));

    // Halves go to the even pixel, both ways.
    engine.WorldMin = {0, 0, 0};
    engine.UnitsPerPixel = 0.5;
    const struct {
        double x;
        int pixel;
    } cases[] = {{1.25, 2}, {1.75, 4}, {-1.25, -2}, {0.25, 0}, {2.25, 4}};
    for (const auto &c : cases) {
        engine.WorldToScreen({c.x, 0, 0}, px);
        EXPECT_EQ(px.x(), c.pixel) << c.x;
    }
    engine.WorldToScreen({0, 1.25, 0}, px);
    EXPECT_EQ(px.y(), 599 - 2);
    // Without a scale the pixel stays as it was.
    engine.UnitsPerPixel = 0;
    px = QPoint(11, 12);
    engine.WorldToScreen({5, 5, 0}, px);
    EXPECT_EQ(px, QPoint(11, 12));
    // A plot scale fixes the scale whatever the window.
    engine.PlotScale = 2;
    engine.FitScale();
    EXPECT_DOUBLE_EQ(engine.UnitsPerPixel, 0.005);
}

TEST(CadengMapping, PrinterUnitsAreMappedOntoTheDevice)
{
    // A page of 400 x 300 device pixels carrying 4000 x 3000 logical units (tenths of a millimetre).
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    Tcadeng engine(&painter, 400, 300, 0xFFFFFF, 0);
    engine.AttachCanvas(&painter, 400, 300, 4000, 3000);
    engine.NewDrawing();
    engine.FitScale();
    engine.Redraw(true);
    TEntityRecord out;
    engine.AddLine({-100, 0, 0}, {100, 0, 0}, 0, true, out);
    // The line lies at logical y = 2999 - round(100 / u), that is near device row 150.
    QPoint logical;
    engine.WorldToScreen({0, 0, 0}, logical);
    const int row = static_cast<int>(logical.y() * 299.0 / 2999);
    int red = 0;
    for (int y = row - 1; y <= row + 1; ++y)
        red += QColor(page.pixel(200, y)) == QColor(Qt::red);
    EXPECT_EQ(red, 1);
    // A text 300 logical units high is 30 device pixels high, whatever the scale of the drawing.
    EXPECT_EQ(engine.TextExtentPixels(QStringLiteral("A"), -300).y(), 300);
    engine.DrawText({-90, -90, 0}, QStringLiteral("HHH"), -300, 0, false);
    engine.Surface().flush();
    int top = 300, bottom = -1;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 120; ++x)
            if (QColor(page.pixel(x, y)) == QColor(Qt::red) && y > row + 5) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Capital height of the face is about 0.58 of its cell.
    EXPECT_NEAR(bottom - top + 1, 17, 2);
}

TEST(CadengMapping, DrawsTheSameRecordsIntoAPdf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tavola.pdf"));
    {
        QPdfWriter pdf(file);
        pdf.setResolution(300);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&pdf);
        // A4 in tenths of a millimetre.
        Tcadeng engine(&painter, pdf.width(), pdf.height(), 0xFFFFFF, 0);
        engine.AttachCanvas(&painter, pdf.width(), pdf.height(), 2100, 2970);
        engine.NewDrawing();
        TEntityRecord out;
        engine.AddLine({0, 0, 0}, {50, 50, 0}, 1, true, out);
        engine.AddText({0, 0, 0}, 0, QStringLiteral("Tavola 1"), 5, 30, true, true, out);
        engine.AddCircle3P({-10, 0, 0}, {0, 10, 0}, {10, 0, 0}, 2, true, true, out);
        engine.AddNode({20, 20, 0}, 3, 7, 2, 1, true, out);
        engine.ZoomExtents();
        // Feedback needs the picture under it; on a printer it draws in black.
        engine.DrawRecord(out, false, false, true);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("Liberation")) << "the text face is embedded";
}

TEST(CadengRender, FourStylesOfEveryRecordType)
{
    EngineOnImage s;
    TEntityRecord r;
    // Solid brushes make fills easy to see.
    for (int l = 0; l < 10; ++l)
        (*s.engine.Layers)[l].setBrushStyle(0);
    std::vector<TEntityRecord> all;
    // Built with layer -1 (built, not drawn), then given their layer.
    auto keep = [&](int32_t layer) {
        r.setLayer(layer);
        all.push_back(r);
    };
    s.engine.AddLine({-80, -80, 0}, {80, -80, 0}, -1, false, r), keep(0);
    s.engine.AddText({-80, 60, 0}, -1, QStringLiteral("Testo"), 10, 0, false, false, r), keep(1);
    s.engine.AddNode({50, 50, 0}, -1, 3, 2, 0, false, r), keep(2);
    s.engine.AddFace4({-60, -60, 0}, {-40, -60, 0}, {-40, -40, 0}, {-60, -40, 0}, -1, true, false, r), keep(3);
    s.engine.AddFace3({-30, -60, 0}, {-10, -60, 0}, {-20, -40, 0}, -1, false, false, r), keep(4);
    s.engine.AddSolid({0, -60, 0}, {20, -60, 0}, {20, -40, 0}, {0, -40, 0}, -1, false, r), keep(5);
    s.engine.AddArc3P({30, -50, 0}, {40, -40, 0}, {50, -50, 0}, -1, false, r), keep(6);
    s.engine.AddCircle3P({60, 0, 0}, {70, 10, 0}, {80, 0, 0}, -1, true, false, r), keep(7);
    s.engine.MakePlacementRecord(8, r);
    r.setByteAt(TEntityRecord::kOffPlacementShowAxes, 1);
    all.push_back(r);
    EXPECT_EQ(s.litPixels(), 0);
    const QImage empty = s.image.copy();
    for (const TEntityRecord &rec : all) {
        SCOPED_TRACE(int(rec.type()));
        s.engine.DrawRecord(rec, false, false, false);
        const QImage normal = s.image.copy();
        EXPECT_NE(normal, empty);
        // Feedback twice leaves the picture as it was, texts included.
        s.engine.DrawRecord(rec, false, false, true);
        EXPECT_NE(s.image, normal);
        s.engine.DrawRecord(rec, false, false, true);
        EXPECT_EQ(s.image, normal);
        // Selected: drawn over in the inverse of the background after erasing.
        s.engine.HighlightRecord(rec);
        EXPECT_NE(s.image, normal);
        // Erase takes it away again.
        s.engine.DrawRecord(rec, true, false, false);
        EXPECT_EQ(s.image, empty);
        s.engine.Redraw(true);
    }
}

TEST(CadengRender, StylesUseTheLayerPenTheBackgroundAndInversion)
{
    EngineOnImage s;
    const TEntityRecord line = lineRecord({-80, 0, 0}, {80, 0, 0}, 1);
    s.engine.DrawRecord(line, false, false, false);
    EXPECT_EQ(s.colourAt(0, 0), kGreen);
    // Selected: dotted, in the inverse of the (black) background.
    s.engine.DrawRecord(line, true, false, false);
    EXPECT_EQ(s.colourAt(0, 0), kBlack);
    s.engine.DrawRecord(line, false, true, false);
    int white = 0, dark = 0;
    for (int x = -60; x <= 60; ++x)
        (s.colourAt(x, 0) == kWhite ? white : dark)++;
    EXPECT_GT(white, 20);
    EXPECT_GT(dark, 20);
    // Feedback inverts what lies under it: the green line turns magenta where it crosses.
    s.engine.Redraw(true);
    s.engine.DrawRecord(line, false, false, false);
    s.engine.DrawRecord(lineRecord({0, -50, 0}, {0, 50, 0}), false, false, true);
    EXPECT_EQ(s.colourAt(0, 0), kMagenta);
    EXPECT_EQ(s.colourAt(0, 20), kWhite);
}

TEST(CadengRender, TextHeightRuleEscapementAndLimits)
{
    EngineOnImage s;
    // A cell of H / units-per-pixel x 44 / 26 logical units.
    EXPECT_EQ(s.engine.TextExtentPixels(QStringLiteral("ABC"), 13).y(), 22);
    EXPECT_EQ(s.engine.TextExtentPixels(QStringLiteral("ABC"), -40).y(), 40);
    EXPECT_EQ(s.engine.TextExtentPixels(QStringLiteral("ABC"), 0.1).x(), 0);
    // Courier New is drawn with Liberation Mono: 0.6 em a character, a cell of 2320/2048 em.
    const QPointF w = s.engine.TextExtentPixels(QStringLiteral("ABCDEFGHIJ"), -100);
    EXPECT_NEAR(w.x(), 10 * 0.6 * 100 * 2048 / 2320, 1.0);
    EXPECT_EQ(s.engine.TextExtentWorld(QStringLiteral("ABC"), -100).y(), 100 * s.engine.UnitsPerPixel);

    auto litAboveBelow = [&](double angle, bool sign) {
        s.engine.Redraw(true);
        s.engine.SetEscapementSign(sign);
        TEntityRecord t;
        s.engine.AddText({0, 0, 0}, 0, QStringLiteral("XXXXXX"), 10, angle, false, false, t);
        return std::pair(s.litPixels(QRect(0, 0, 201, 95)), s.litPixels(QRect(0, 106, 201, 95)));
    };
    const auto up = litAboveBelow(90, true);
    EXPECT_GT(up.first, 50);
    EXPECT_EQ(up.second, 0);
    const auto down = litAboveBelow(90, false);
    EXPECT_EQ(down.first, 0);
    EXPECT_GT(down.second, 50);

    // Below one logical unit nothing is drawn; a huge height is held at 10000 units.
    s.engine.Redraw(true);
    TEntityRecord t;
    s.engine.AddText({0, 0, 0}, 0, QStringLiteral("X"), 0.5, 0, false, false, t);
    EXPECT_EQ(s.litPixels(), 0);
    s.engine.AddText({-100, -100, 0}, 0, QStringLiteral("X"), 1e12, 0, false, false, t);
    s.engine.AddText({-100, -100, 0}, 0, QStringLiteral("X"), -1e12, 0, false, false, t);
    // Opaque texts paint the background colour behind their characters.
    (*s.engine.Layers)[0].setPenColour(0);
    s.engine.BackgroundColour = 0x00FF00;
    s.engine.AddText({-50, 0, 0}, 0, QStringLiteral("MMMM"), 20, 0, true, false, t);
    EXPECT_GT(s.litPixels(QRect(60, 80, 60, 20)), 100);
}

TEST(CadengRender, NodesShapesPlacementsAndTheGrid)
{
    EngineOnImage s;
    TEntityRecord r;
    s.engine.AddNode({0, 0, 0}, 0, 0, 2, 0, true, r);
    EXPECT_EQ(s.litPixels(), 0); // number 0: stored, never drawn
    EXPECT_EQ(s.engine.Entities->Count(), 2);
    s.engine.AddNode({0, 0, 0}, 0, 7, 2, 0, true, r);
    // Strokes end one unit short of their end point, as the line primitive does.
    EXPECT_EQ(s.colourAt(4, 0), kRed);
    EXPECT_EQ(s.colourAt(-5, 0), kRed);
    EXPECT_EQ(s.colourAt(0, 5), kRed);
    EXPECT_EQ(s.colourAt(0, -4), kRed);
    EXPECT_EQ(s.colourAt(-7, -7), kBlack);
    EXPECT_GT(s.litPixels(QRect(100, 85, 20, 16)), 5); // the label "7" up and right of the point

    // A filled circle takes its layer's brush; an arc is never filled.
    s.engine.Redraw(true);
    (*s.engine.Layers)[2].setBrushStyle(0);
    s.engine.AddCircle3P({-60, 0, 0}, {-40, 20, 0}, {-20, 0, 0}, 2, true, true, r);
    EXPECT_EQ(s.colourAt(-40, 0), kYellow);
    EXPECT_EQ(s.colourAt(-40, 20), kYellow); // layer 2 draws in yellow
    s.engine.AddArc3P({20, 0, 0}, {40, 20, 0}, {60, 0, 0}, 2, true, r);
    EXPECT_EQ(s.colourAt(40, 5), kBlack);
    EXPECT_EQ(s.colourAt(40, 20), kYellow);
    // Construction lines show the whole circle of an arc.
    s.engine.ShowConstructionLines = 1;
    s.engine.Redraw(true);
    EXPECT_GT(s.litPixels(QRect(115, 101, 50, 25)), 10);
    s.engine.ShowConstructionLines = 0;

    // Placement axes are drawn 50 pixels long only when asked.
    s.engine.NewDrawing();
    s.engine.Redraw(true);
    s.engine.MakePlacementRecord(0, r);
    s.engine.AddRecord(r, true);
    EXPECT_EQ(s.litPixels(), 0);
    r.setByteAt(TEntityRecord::kOffPlacementShowAxes, 1);
    s.engine.AddRecord(r, true);
    EXPECT_EQ(s.colourAt(40, 0), kRed);
    EXPECT_EQ(s.colourAt(0, 40), kRed);
    EXPECT_EQ(s.colourAt(60, 0), kBlack);

    // Grid dots on the multiples of the step, in the foreground colour.
    s.engine.NewDrawing();
    s.engine.ShowGrid = 1;
    s.engine.GridStep = 20;
    s.engine.Redraw(true);
    EXPECT_EQ(s.colourAt(20, 40), kWhite);
    EXPECT_EQ(s.colourAt(30, 40), kBlack);
    s.engine.GridStep = 2; // fewer than 5 pixels apart: none
    s.engine.Redraw(true);
    EXPECT_EQ(s.litPixels(), 0);
}

TEST(CadengRender, FillsPathsRepaintAndHooks)
{
    EngineOnImage s;
    (*s.engine.Layers)[0].setBrushStyle(0);
    // An outline made of a line, an arc reached at its far end and a line: one filled area.
    s.engine.AddFillBegin(0, true);
    TEntityRecord r;
    s.engine.AddLine({-50, 0, 0}, {50, 0, 0}, 0, true, r);
    s.engine.AddArc3P({50, 0, 0}, {0, 50, 0}, {-50, 0, 0}, 0, true, r);
    s.engine.AddFillEnd(0, true, 0, false, true);
    EXPECT_EQ(s.colourAt(0, 25), kYellow);
    EXPECT_EQ(s.colourAt(0, -10), kBlack);
    EXPECT_EQ(s.colourAt(0, 1), kYellow);
    EXPECT_NE(s.colourAt(0, 0), kRed); // filled, not stroked
    const QPainterPath region = s.engine.RegionFromRecords(2, 3);
    QPoint inside, outside;
    s.engine.WorldToScreen({0, 25, 0}, inside);
    s.engine.WorldToScreen({0, -25, 0}, outside);
    EXPECT_TRUE(region.contains(inside));
    EXPECT_FALSE(region.contains(outside));
    // Mended: a range that takes in the fill begin and end painted the area while the region
    // was being built, and gave an empty region.
    (*s.engine.Layers)[0].setBrushColour(0x00FF00);
    const QImage before = s.image.copy();
    const QPainterPath whole = s.engine.RegionFromRecords(1, 4);
    EXPECT_EQ(s.image, before);
    EXPECT_TRUE(whole.contains(inside));
    EXPECT_FALSE(whole.contains(outside));
    (*s.engine.Layers)[0].setBrushColour(0x00FFFF);

    // With the outline byte the path is stroked in the pen colour too; a fill without its end
    // does not swallow what follows it.
    s.engine.NewDrawing();
    s.engine.AddFillBegin(0, true);
    s.engine.AddLine({-50, -50, 0}, {50, -50, 0}, 0, true, r);
    s.engine.AddLine({50, -50, 0}, {0, 50, 0}, 0, true, r);
    s.engine.AddLine({0, 50, 0}, {-50, -50, 0}, 0, true, r);
    s.engine.AddFillEnd(0, false, 0, true, true);
    s.engine.AddFillBegin(0, true);
    s.engine.Redraw(true);
    EXPECT_EQ(s.colourAt(0, 0), kYellow);
    EXPECT_EQ(s.colourAt(0, -50), kRed);
    s.engine.DxfBackground = std::make_unique<TcadList>();
    s.engine.DxfBackground->AddRecord(lineRecord({-90, 90, 0}, {90, 90, 0}, 1));
    s.engine.Redraw(true);
    EXPECT_EQ(s.colourAt(0, 90), kGreen);

    // The change handler fires once per repaint; one stopped by the caller stays stopped.
    int changes = 0, after = 0;
    s.engine.CanvasOnChange = [&] { ++changes; };
    s.engine.OnAfterRedraw = [&] { ++after; };
    s.engine.Redraw(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(after, 1);
    s.engine.SuspendCanvasNotify();
    s.engine.Redraw(true);
    s.engine.AddLine({0, 0, 0}, {1, 1, 0}, 0, true, r);
    EXPECT_EQ(changes, 1);
    s.engine.RestoreCanvasNotifyAndFire();
    EXPECT_EQ(changes, 2);
    s.engine.AddLine({0, 0, 0}, {1, 1, 0}, 0, true, r);
    EXPECT_EQ(changes, 3);

    // No drawing open: a repaint does nothing at all.
    s.engine.CloseDrawing();
    s.image.fill(Qt::blue);
    s.engine.Redraw(true);
    EXPECT_EQ(QColor(s.image.pixel(5, 5)).name(), QStringLiteral("#0000ff"));
    EXPECT_EQ(after, 2);
}

TEST(CadengRender, PixelBoxAndBadRecordsStayInsideTheirBuffers)
{
    EngineOnImage s;
    s.engine.DrawPixelBox(QPoint(100, 100));
    EXPECT_EQ(QColor(s.image.pixel(95, 100)).name(), kWhite);
    s.engine.DrawPixelBox(QPoint(100, 100)); // not-copy: the same colour again
    EXPECT_EQ(QColor(s.image.pixel(95, 100)).name(), kWhite);
    // Sweeps far past a whole turn, empty lengths, huge node sizes, huge pen widths.
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(kShapeArc);
    r.setRadius(30);
    r.setSweep(-50 * kPi);
    s.engine.AddRecord(r, true);
    s.engine.AddNode({0, 0, 0}, 0, 1, 1e300, 1, true, r);
    s.engine.AddNode({0, 0, 0}, 0, -1, -1e300, 2, true, r);
    (*s.engine.Layers)[12].setPenWidth(INT32_MAX);
    s.engine.AddLine({0, 0, 0}, {10, 10, 0}, 12, true, r);
    r = TEntityRecord{};
    r.setType(etText);
    r.bytes[TEntityRecord::kOffText] = 255; // a length beyond the field
    r.setTextHeight(5);
    s.engine.AddRecord(r, true);
    EXPECT_EQ(r.text().size(), 80);
    s.engine.Redraw(true);
    s.engine.ZoomExtents();
}

TEST(CadengRender, APainterBegunLaterStillInvertsFeedback)
{
    QImage image(101, 101, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter; // not yet begun, as a window's painter before its first paint
    Tcadeng engine(&painter, 101, 101, 0xFFFFFF, 0);
    engine.NewDrawing();
    ASSERT_TRUE(painter.begin(&image));
    const QImage before = image.copy();
    const TEntityRecord line = lineRecord({-50, 0, 0}, {50, 0, 0});
    engine.DrawRecord(line, false, false, true);
    QPoint px;
    engine.WorldToScreen({0, 0, 0}, px);
    EXPECT_EQ(QColor(image.pixel(px)).name(), kBlack);
    engine.DrawRecord(line, false, false, true);
    EXPECT_EQ(image, before);
    painter.end();
}

// Records read from damaged files: any bytes in any field are drawn, measured, turned and
// sampled without reading or writing outside their buffers.
TEST(CadengRender, RecordsOfRandomBytesAreHandledSafely)
{
    EngineOnImage s;
    uint32_t seed = 2024;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int8_t types[] = {etLine, etText, etLegacyCircle, etShape, etNode, etRawData, etPlacement,
                            etFillEnd, etFillBegin, etGroupHead, etGroupEnd, -etLine, -etShape};
    for (int i = 0; i < 3000; ++i) {
        TEntityRecord r;
        for (auto &b : r.bytes)
            b = static_cast<uint8_t>(next());
        r.setType(types[next() % std::size(types)]);
        // Half of them with coordinates near the window, so that they reach the painter.
        if (i % 2)
            for (int off : {4, 12, 20, 29, 37, 45, 53, 61, 69, 77, 85, 93})
                r.setDoubleAt(off, double(int(next() % 400)) - 200);
        s.engine.Entities->AddRecord(r);
    }
    s.engine.Redraw(true);
    s.engine.ZoomExtents();
    s.engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, 45, false);
    s.engine.Selection = {3000};
    for (int i = 1; i <= 3000; ++i)
        s.engine.Selection.push_back(i);
    s.engine.Redraw(true);
    EXPECT_GE(s.engine.CollectSelectionVertices(), 0);
    std::vector<TRpoint> points(1000);
    int32_t count = 0;
    for (int i = 1; i <= 3000; ++i)
        s.engine.ArcToPoints(*s.engine.Entities->RecordAt(i), points, true, count);
    EXPECT_LE(count, 999);
    s.engine.ClipZBand(100, -100);
    QByteArray sink;
    QBuffer b(&sink);
    b.open(QIODevice::ReadWrite);
    EXPECT_LE(s.engine.ReadRawData(s.engine.Selection, &b), 0);
    s.engine.SetViewDirection(IdentityMatrix3(), false, 0, 0, 0, true);
}

// A line's ends reach the painter on the pixels WorldToScreen names for them, halves going to
// the even neighbour whatever their sign, in plan and on a window whose y runs upwards.
TEST(CadengRender, LineEndsRoundAsTheMappingDoes)
{
    EngineOnImage s;
    const double ends[][4] = {
        {0.5, 0.5, -1.5, -1.5},     // halves either side of the centre
        {1.5, -2.5, 2.5, 3.5},      // odd and even neighbours
        {-99.5, 99.5, 99.5, -99.5}, // the window's edges
        {0.49999999, 0.50000001, -1.50000001, -1.49999999},
        {-0.0, 0.0, 37.25, -12.75},
    };
    for (double scale : {1.0, 0.5, 0.3}) {
        s.engine.ZoomByFactor(scale);
        s.engine.Redraw(true);
        for (const auto &e : ends) {
            const TRpoint a{e[0] * scale, e[1] * scale, 0}, b{e[2] * scale, e[3] * scale, 0};
            s.engine.NewDrawing();
            s.engine.Entities->AddRecord(lineRecord(a, b));
            const QPainterPath path = s.engine.RegionFromRecords(1, 1);
            QPoint pa, pb;
            s.engine.WorldToScreen(a, pa);
            s.engine.WorldToScreen(b, pb);
            ASSERT_GE(path.elementCount(), 2) << e[0] << ' ' << e[1] << " at " << scale;
            EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(pa)) << e[0] << ' ' << e[1] << " at " << scale;
            EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(pb)) << e[2] << ' ' << e[3] << " at " << scale;
        }
    }
}

// The vertices of an arc reaching far past the largest pixel the mapping gives are held at that
// pixel, those within it land where the mapping puts them.
TEST(CadengRender, ArcVerticesFarOffThePictureAreHeldAtTheLimit)
{
    EngineOnImage s;
    constexpr double kLimit = 1 << 30;
    for (double radius : {2e9, 5e8}) {
        s.engine.NewDrawing();
        TEntityRecord r;
        s.engine.AddArc3P({radius, 0, 0}, {0, radius, 0}, {-radius, 0, 0}, 0, true, r);
        const QPainterPath path = s.engine.RegionFromRecords(1, 1);
        ASSERT_GE(path.elementCount(), 6) << radius;
        double lowest = 0, highest = 0;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPointF p = path.elementAt(i);
            EXPECT_LE(std::fabs(p.x()), kLimit) << radius;
            EXPECT_LE(std::fabs(p.y()), kLimit) << radius;
            lowest = std::min(lowest, p.x());
            highest = std::max(highest, p.x());
        }
        QPoint a, c;
        s.engine.WorldToScreen({radius, 0, 0}, a);
        s.engine.WorldToScreen({-radius, 0, 0}, c);
        EXPECT_EQ(highest, a.x()) << radius;
        EXPECT_EQ(lowest, c.x()) << radius;
    }
}

// In a turned view each vertex of an arc lands on the pixel the view and the mapping give it one
// by one: the vertex turned about the centre step by step, taken through the view and rounded as
// WorldToScreen rounds it. The window is 10^-11 units a pixel ten thousand units from the origin,
// so that the last bits of each product and sum decide pixels.
TEST(CadengRender, TurnedArcVerticesLandWhereTheViewPutsThem)
{
    EngineOnImage::Setup setup;
    setup.worldMin = {12345.6, -9876.5, 0};
    setup.worldMax = {12345.6 + 2e-9, -9876.5 + 2e-9, 0};
    EngineOnImage s(setup);
    s.engine.SetViewDirection(IdentityMatrix3(), false, -60, 10, -135, false);
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> unit(0, 1);
    int vertices = 0;
    for (int k = 0; k < 300; ++k) {
        const TRpoint a{12345.6 + 2e-10 + 1.2e-9 * unit(rng), -9876.5 + 2e-10 + 1.2e-9 * unit(rng),
                        -50 + 100 * unit(rng)};
        const double d = 1e-10 + 5e-10 * unit(rng);
        TEntityRecord r;
        s.engine.AddArc3P(a, {a.x + d, a.y + d * unit(rng), a.z}, {a.x + 2 * d, a.y, a.z}, 0, false, r);
        s.engine.NewDrawing();
        s.engine.Entities->AddRecord(r);
        const QPainterPath path = s.engine.RegionFromRecords(1, 1);
        const double sweep = std::clamp(r.sweep(), -2 * kPi, 2 * kPi);
        const int n = std::max(6, static_cast<int>(std::nearbyint(std::fabs(sweep) * 180 / kPi)));
        const double step = sweep / (n - 1), cs = std::cos(step), sn = std::sin(step);
        double vx = r.radius() * std::cos(r.startAngle()), vy = r.radius() * std::sin(r.startAngle());
        TRpoint c = r.p4();
        s.engine.ViewToWorld(c);
        // The path keeps a vertex repeating the one before once (and is closed back to its start).
        std::vector<QPointF> expected;
        for (int i = 0; i < n; ++i) {
            TRpoint p{c.x + vx, c.y + vy, c.z};
            s.engine.WorldToView(p);
            QPoint pixel;
            s.engine.WorldToScreen(p, pixel);
            if (expected.empty() || expected.back() != QPointF(pixel))
                expected.push_back(pixel);
            const double nx = vx * cs - vy * sn;
            vy = vx * sn + vy * cs;
            vx = nx;
        }
        ASSERT_GE(path.elementCount(), static_cast<int>(expected.size())) << "arc " << k;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(QPointF(path.elementAt(static_cast<int>(i))), expected[i]) << "arc " << k << ", vertex " << i;
        vertices += static_cast<int>(expected.size());
    }
    EXPECT_GT(vertices, 3000);
}
