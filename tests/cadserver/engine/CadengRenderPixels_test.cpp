// The repaint of a crowded mixed drawing, pixel for pixel against pictures the engine made
// when it still drew the records one by one in list order: reordering strokes to paint them in
// fewer batches must leave every pixel as it was.
#include "cadserver/engine/Cadeng.h"
#include "support/core/testsupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>

using namespace kelvast;
using namespace drawing;

namespace {

// Lines of every pen kind (solid, dashed, dotted, wide, clear) crossing one another on many
// layers, with texts, numbered nodes of each style, arcs, circles, faces, solids and a filled
// outline among them, dense enough that nearly every stroke overlaps strokes of other pens.
void fillMixedDrawing(Tcadeng &engine)
{
    TLayerTable &layers = *engine.Layers;
    const int32_t pens[12] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
                              0x000000, 0x808080, 0x0080FF, 0x8000FF, 0x00FF80, 0x404040};
    for (int i = 0; i < 12; ++i) {
        layers[i].setPenColour(pens[i]);
        layers[i].setPenStyle(0);
        layers[i].setPenWidth(1);
        layers[i].setBrushColour(pens[(i + 5) % 12]);
        layers[i].setBrushStyle(i % 8);
    }
    layers[7].setPenStyle(1);  // dashed
    layers[8].setPenStyle(2);  // dotted
    layers[9].setPenWidth(3);  // a wide pen
    layers[10].setPenStyle(5); // clear
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<double> pos(0, 640), step(-12, 12), unit(0, 1);
    TEntityRecord r;
    engine.Entities->AddRecord(TEntityRecord{}); // stands for the header
    auto store = [&](int32_t layer) {
        r.setLayer(layer);
        engine.Entities->AddRecord(r);
    };
    for (int i = 1; i < 30000; ++i) {
        const TRpoint a{pos(rng), pos(rng) * 0.75, 0};
        const int32_t layer = static_cast<int32_t>(rng() % 12);
        const int kind = static_cast<int>(rng() % 100);
        if (kind < 3) {
            // Drawn one by one in the order the reference pictures were made with: the order in
            // which a call's arguments are worked out differs between compilers.
            const bool boxed = unit(rng) < 0.1;
            const double angle = unit(rng) < 0.3 ? 37.5 : 0;
            const double height = 2 + unit(rng) * 10;
            engine.AddText(a, -1, QStringLiteral("P%1").arg(i), height, angle, boxed, false, r);
        } else if (kind < 6) {
            const auto style = static_cast<int32_t>(rng() % 3);
            const double size = 1 + unit(rng) * 4;
            engine.AddNode(a, -1, i % 4 ? i : 0, size, style, false, r);
        } else if (kind < 9) {
            engine.AddArc3P(a, {a.x + 5, a.y + 5 + step(rng), 0}, {a.x + 10, a.y, 0}, -1, false, r);
        } else if (kind < 10) {
            engine.AddCircle3P(a, {a.x + 4, a.y + 4, 0}, {a.x + 8, a.y, 0}, -1, unit(rng) < 0.5, false, r);
        } else if (kind < 12) {
            engine.AddFace3(a, {a.x + 8, a.y, 0}, {a.x, a.y + 8, 0}, -1, unit(rng) < 0.5, false, r);
        } else if (kind < 13) {
            engine.AddSolid(a, {a.x + 9, a.y, 0}, {a.x, a.y + 6, 0}, {a.x + 9, a.y + 6, 0}, -1, false, r);
        } else {
            // Short lines, some chained end to end as polylines are.
            engine.AddLine(a, {a.x + step(rng), a.y + step(rng), 0}, -1, false, r);
            store(layer);
            if (kind < 40) {
                const TRpoint b = r.p2();
                engine.AddLine(b, {b.x + step(rng), b.y + step(rng), 0}, -1, false, r);
            } else {
                continue;
            }
        }
        store(layer);
    }
    // A filled outline of lines.
    engine.AddFillBegin(3, true);
    const TRpoint ring[4] = {{100, 100, 0}, {220, 110, 0}, {200, 230, 0}, {90, 210, 0}};
    for (int k = 0; k < 4; ++k) {
        engine.AddLine(ring[k], ring[(k + 1) % 4], -1, false, r);
        store(3);
    }
    engine.AddFillEnd(3, true, 0, true, true);
}

// `bands`: how many bands the kept strokes are painted in (0 as the engine chooses).
QImage render(bool turned, int bands = 0)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    Tcadeng engine(&painter, 640, 480, 0x000000, 0xFFFFFF);
    engine.Surface().setPaintBands(bands);
    engine.NewDrawing();
    engine.Entities->FreeAll();
    fillMixedDrawing(engine);
    engine.ZoomExtents();
    if (turned) {
        engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, -135, false);
        engine.ZoomExtents();
    }
    engine.Redraw(true);
    painter.end();
    return image;
}

// `got` against the reference picture `name` pixel for pixel, and drawn on over at least
// `litShare` of its area. Writing the references anew is a deliberate step:
// TVX_WRITE_RENDER_REFERENCE=1.
void expectReferencePixels(const QImage &got, const QString &name, double litShare)
{
    if (qEnvironmentVariableIsSet("TVX_WRITE_RENDER_REFERENCE")) {
        ASSERT_TRUE(got.save(testsupport::dataPath(name)));
        return;
    }
    const QImage expected = QImage(testsupport::dataPath(name)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), got.size());
    int differing = 0, first = -1, lit = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            if ((got.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF) && differing++ == 0)
                first = y * got.width() + x;
            lit += (got.pixel(x, y) & 0xFFFFFF) != 0;
        }
    EXPECT_EQ(differing, 0) << "first at x " << first % got.width() << ", y " << first / got.width();
    EXPECT_GT(lit, got.width() * got.height() * litShare);
}

TEST(CadengRenderPixels, MixedDrawingKeepsEveryPixel)
{
    for (bool turned : {false, true}) {
        const QString name = QStringLiteral("drawing/render_mixed_%1.png").arg(turned ? u"turned" : u"plan");
        SCOPED_TRACE(name.toStdString());
        // The picture is crowded: much of it is drawn on.
        expectReferencePixels(render(turned), name, 0.2);
    }
}

// Lines alone, the strokes a repaint keeps to its end: a dozen thin solid pens (and a dashed
// and a wide one among them, painted where they come), in runs of one layer whose lines chain
// end to end and turn back on themselves (the raster engine lengthens such lines), lines
// reaching far past the window on every side and lines lying wholly outside it.
void fillLines(Tcadeng &engine)
{
    TLayerTable &layers = *engine.Layers;
    for (int i = 0; i < 14; ++i) {
        layers[i].setPenColour((0x102030 * (i + 1)) & 0xFFFFFF);
        layers[i].setPenStyle(i == 12 ? 1 : 0);
        layers[i].setPenWidth(i == 13 ? 3 : 1);
    }
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> pos(0, 640), step(-9, 9), far(-2000, 2600), unit(0, 1);
    TEntityRecord r;
    engine.Entities->AddRecord(TEntityRecord{});
    for (int run = 0; run < 6000; ++run) {
        const int32_t layer = static_cast<int32_t>(rng() % 14);
        TRpoint a{pos(rng), pos(rng) * 0.75, 0};
        const double kind = unit(rng);
        const int lines = kind < 0.5 ? 1 : 2 + static_cast<int>(rng() % 6);
        for (int k = 0; k < lines; ++k) {
            TRpoint b{a.x + step(rng), a.y + step(rng), 0};
            if (k % 2 == 1 && unit(rng) < 0.5)
                b = {a.x - (b.x - a.x) * 0.5, a.y + (b.y - a.y) * 0.1, 0}; // back along the axis
            if (kind > 0.95)
                b = {far(rng), far(rng), 0}; // past the window, or wholly outside it
            engine.AddLine(a, b, -1, false, r);
            r.setLayer(layer);
            engine.Entities->AddRecord(r);
            a = b;
        }
    }
}

// The engine painting the drawing of `fill` over the whole window of a black picture.
QImage paintDrawing(void (*fill)(Tcadeng &), int bands = 0)
{
    QImage got(640, 480, QImage::Format_RGB32);
    got.fill(Qt::black);
    QPainter painter(&got);
    {
        Tcadeng engine(&painter, 640, 480, 0x000000, 0xFFFFFF);
        engine.Surface().setPaintBands(bands);
        engine.NewDrawing();
        engine.Entities->FreeAll();
        fill(engine);
        engine.ZoomWindow({0, 0, 0}, {640, 480, 0}, 2);
        engine.Redraw(true);
    }
    painter.end();
    return got;
}

// The repaint keeps these strokes to its end and paints them by pen: every pixel stays as the
// engine painted it when it kept them batch by batch.
TEST(CadengRenderPixels, LinesKeptToTheEndKeepEveryPixel)
{
    expectReferencePixels(paintDrawing(fillLines), QStringLiteral("drawing/render_lines_plan.png"), 1.0 / 10);
}

// Shapes among lines, the way a repaint keeps them to its end: arcs, circles, faces, solids and
// nodes of every style, outlined, filled with each brush, or both, small and large, crossing
// one another and the lines of other pens. Most layers fill with their pen's colour; one fills
// with another colour and one has no pen, so shapes of both kinds come between the kept ones.
void fillShapes(Tcadeng &engine)
{
    TLayerTable &layers = *engine.Layers;
    for (int i = 0; i < 12; ++i) {
        const int32_t colour = (0x3070B0 * (i + 3)) & 0xFFFFFF;
        layers[i].setPenColour(colour);
        layers[i].setPenStyle(i == 11 ? 5 : 0);
        layers[i].setPenWidth(1);
        layers[i].setBrushColour(i == 10 ? colour ^ 0x808080 : colour);
        layers[i].setBrushStyle(i % 8);
    }
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> pos(-20, 660), step(-12, 12), unit(0, 1);
    TEntityRecord r;
    engine.Entities->AddRecord(TEntityRecord{});
    auto store = [&](int32_t layer) {
        r.setLayer(layer);
        engine.Entities->AddRecord(r);
    };
    for (int i = 1; i < 12000; ++i) {
        const TRpoint a{pos(rng), pos(rng) * 0.75, 0};
        const auto layer = static_cast<int32_t>(rng() % 12);
        const int kind = static_cast<int>(rng() % 100);
        const double size = unit(rng) < 0.9 ? 2 + unit(rng) * 10 : 20 + unit(rng) * 120;
        if (kind < 4) {
            engine.AddArc3P(a, {a.x + size, a.y + size * unit(rng), 0}, {a.x + 2 * size, a.y, 0}, -1, false, r);
        } else if (kind < 8) {
            engine.AddCircle3P(a, {a.x + size, a.y + size, 0}, {a.x + 2 * size, a.y, 0}, -1, unit(rng) < 0.5, false, r);
        } else if (kind < 11) {
            // Drawn in a fixed order: the order in which a call's arguments are worked out
            // differs between compilers.
            const bool hidden = unit(rng) < 0.7;
            const double dx = step(rng);
            engine.AddFace3(a, {a.x + size, a.y, 0}, {a.x + dx, a.y + size, 0}, -1, hidden, false, r);
        } else if (kind < 13) {
            engine.AddSolid(a, {a.x + size, a.y, 0}, {a.x, a.y + size, 0}, {a.x + size, a.y + size, 0}, -1, false, r);
        } else if (kind < 16) {
            const auto shape = static_cast<int32_t>(rng() % 3);
            const double nodeSize = 1 + unit(rng) * 4;
            engine.AddNode(a, -1, -i, nodeSize, shape, false, r);
        } else {
            engine.AddLine(a, {a.x + step(rng), a.y + step(rng), 0}, -1, false, r);
        }
        store(layer);
    }
}

// The repaint keeps these shapes among its strokes and paints them at the end by pen: every
// pixel stays as the engine painted it when it painted each shape where it came.
TEST(CadengRenderPixels, ShapesKeptToTheEndKeepEveryPixel)
{
    expectReferencePixels(paintDrawing(fillShapes), QStringLiteral("drawing/render_shapes_plan.png"), 1.0 / 4);
}

// Painted in bands of rows on threads of their own, the kept strokes leave every reference pixel
// as one thread paints it: strokes and shapes crossing the bands' edges, lengthened strokes,
// strokes reaching past the picture.
TEST(CadengRenderPixels, BandsKeepTheReferencePixels)
{
    for (int bands : {2, 3, 8}) {
        SCOPED_TRACE(bands);
        expectReferencePixels(render(false, bands), QStringLiteral("drawing/render_mixed_plan.png"), 0.2);
        expectReferencePixels(render(true, bands), QStringLiteral("drawing/render_mixed_turned.png"), 0.2);
        expectReferencePixels(paintDrawing(fillLines, bands), QStringLiteral("drawing/render_lines_plan.png"), 1.0 / 10);
        expectReferencePixels(paintDrawing(fillShapes, bands), QStringLiteral("drawing/render_shapes_plan.png"),
                              1.0 / 4);
    }
}

// The mixed drawing with every kind of record and pen, a selection highlighted over it, on a
// picture of 1000 x 700 pixels: in plan, turned, zoomed in (most records cut by the picture's
// edges) and with logical units of two device pixels.
struct TBandView {
    const char *name;
    bool turned, zoomed, scaled;
};

// The view repainted in each number of bands of `bands`, a picture each.
std::vector<QImage> paintMixedView(const TBandView &view, const std::vector<int> &bands)
{
    QImage image(1000, 700, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    std::vector<QImage> pictures;
    {
        Tcadeng engine(&painter, 1000, 700, 0x000000, 0xFFFFFF);
        if (view.scaled)
            engine.AttachCanvas(&painter, 1000, 700, 500, 350);
        engine.NewDrawing();
        engine.Entities->FreeAll();
        fillMixedDrawing(engine);
        engine.EmptySelection();
        for (int32_t i = 1; i < engine.Entities->LastIndex(); i += 37)
            engine.Selection[++engine.Selection[0]] = i;
        engine.ZoomExtents();
        if (view.turned) {
            engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, -135, false);
            engine.ZoomExtents();
        }
        if (view.zoomed)
            engine.ZoomWindow({180, 120, 0}, {330, 230, 0}, 2);
        for (int count : bands) {
            engine.Surface().setPaintBands(count);
            engine.Redraw(true);
            pictures.push_back(image.copy());
        }
    }
    painter.end();
    return pictures;
}

// `got` equal to `expected`, pixel for pixel.
void expectSamePixels(const QImage &got, const QImage &expected)
{
    ASSERT_EQ(got.size(), expected.size());
    int differing = 0, first = -1;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = y * expected.width() + x;
    EXPECT_EQ(differing, 0) << "first at x " << first % expected.width() << ", y " << first / expected.width();
}

TEST(CadengRenderPixels, BandsPaintEveryPixelAsOneThreadDoes)
{
    const TBandView views[] = {{"plan", false, false, false},
                               {"turned", true, false, false},
                               {"zoomed", false, true, false},
                               {"scaled", false, false, true},
                               {"turned and zoomed", true, true, false}};
    for (const TBandView &view : views) {
        const std::vector<int> bands = {1, 2, 5, 7};
        const std::vector<QImage> pictures = paintMixedView(view, bands);
        for (std::size_t k = 1; k < pictures.size(); ++k) {
            SCOPED_TRACE(std::string(view.name) + ", " + std::to_string(bands[k]) + " bands");
            expectSamePixels(pictures[k], pictures[0]);
        }
    }
}

// Large circles and arcs (hundreds of points each) among lines of six pens, with a text every
// 2,500 records: the repaint paints what it keeps in several parts, the walk going on while
// the bands paint a part, and each text waiting for the part beneath it.
void fillLargeCurves(Tcadeng &engine)
{
    TLayerTable &layers = *engine.Layers;
    for (int i = 0; i < 6; ++i) {
        layers[i].setPenColour((0x4090D0 * (i + 1)) & 0xFFFFFF);
        layers[i].setPenStyle(0);
        layers[i].setPenWidth(1);
        layers[i].setBrushColour((0x4090D0 * (i + 1)) & 0xFFFFFF);
        layers[i].setBrushStyle(i % 8);
    }
    std::mt19937 rng(97);
    std::uniform_real_distribution<double> pos(0, 640), radius(60, 150), step(-10, 10), unit(0, 1);
    TEntityRecord r;
    engine.Entities->AddRecord(TEntityRecord{});
    for (int i = 1; i < 9000; ++i) {
        const TRpoint a{pos(rng), pos(rng) * 0.75, 0};
        const int kind = static_cast<int>(rng() % 10);
        if (i % 2500 == 0) {
            engine.AddText(a, -1, QStringLiteral("T%1").arg(i), 10, 0, false, false, r);
        } else if (kind < 6) {
            const double d = radius(rng);
            const bool filled = unit(rng) < 0.1;
            engine.AddCircle3P(a, {a.x + d, a.y + d, 0}, {a.x + 2 * d, a.y, 0}, -1, filled, false, r);
        } else if (kind < 7) {
            const double d = radius(rng);
            engine.AddArc3P(a, {a.x + d, a.y + d * unit(rng), 0}, {a.x + 2 * d, a.y, 0}, -1, false, r);
        } else {
            engine.AddLine(a, {a.x + step(rng), a.y + step(rng), 0}, -1, false, r);
        }
        r.setLayer(static_cast<int32_t>(rng() % 6));
        engine.Entities->AddRecord(r);
    }
}

TEST(CadengRenderPixels, BandsPaintWhileTheWalkGoesOn)
{
    const QImage whole = paintDrawing(fillLargeCurves, 1);
    for (int bands : {3, 6}) {
        SCOPED_TRACE(bands);
        expectSamePixels(paintDrawing(fillLargeCurves, bands), whole);
    }
}

} // namespace
