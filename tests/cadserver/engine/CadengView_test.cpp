#include "cadserver/engine/Cadeng.h"
#include "drawing/core/Cadtypes.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"
#include "support/engine/engineonimage.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include <numbers>

using namespace kelvast;
using namespace drawing;
using testsupport::EngineOnImage;
using testsupport::expectPoint;

namespace {

constexpr double kPi = std::numbers::pi;

const TMatrix3 kIdentity = IdentityMatrix3();

} // namespace

TEST(CadengView, ElevationsAxonometricAndBackTurnEveryStoredRecord)
{
    EngineOnImage s;
    TEntityRecord r;
    s.engine.AddLine({1, 2, 3}, {4, 5, 6}, 0, true, r);
    s.engine.AddText({10, 0, 0}, 0, QStringLiteral("ASSE"), 1, 0, false, true, r);
    s.engine.AddArc3P({10, 0, 2}, {0, 10, 2}, {-10, 0, 2}, 0, true, r);
    s.engine.DxfBackground = std::make_unique<TcadList>();
    s.engine.AddLine({7, 8, 9}, {0, 0, 0}, -1, false, r);
    r.setLayer(0);
    s.engine.DxfBackground->AddRecord(r);
    std::vector<TEntityRecord> before;
    for (int i = 0; i <= s.engine.Entities->LastIndex(); ++i)
        before.push_back(s.record(i));

    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, true); // elevation XZ
    expectPoint(s.record(1).p1(), 1, 3, -2);
    expectPoint(s.engine.DxfBackground->RecordAt(0)->p1(), 7, 9, -8);
    s.engine.SetViewDirection(kIdentity, false, -90, 0, -90, true); // elevation YZ
    expectPoint(s.record(1).p1(), 2, 3, 1);
    TRpoint w{0, 0, 0};
    s.engine.ViewToWorld(w = s.record(1).p2());
    expectPoint(w, 4, 5, 6);
    for (const double az : {-135.0, 45.0, -45.0, 135.0})
        s.engine.SetViewDirection(kIdentity, false, -60, 0, az, false);
    s.engine.SetViewDirection(kIdentity, false, 0, 0, 0, true);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        expectPoint(s.record(i).p1(), before[i].p1().x, before[i].p1().y, before[i].p1().z);
        expectPoint(s.record(i).p2(), before[i].p2().x, before[i].p2().y, before[i].p2().z);
    }
    EXPECT_NEAR(s.record(3).sweep(), before[3].sweep(), 1e-9);
    // The plan view twice in a row changes nothing at all.
    const TEntityRecord line = s.record(1);
    s.engine.SetViewDirection(kIdentity, false, 0, 0, 0, false);
    EXPECT_EQ(s.record(1), line);

    // A turn about the vertical keeps a text reading along its line.
    s.engine.SetViewDirection(kIdentity, false, 0, 0, 90, false);
    expectPoint(s.record(2).p1(), 0, 10, 0);
    EXPECT_NEAR(s.record(2).textAngle(), 90, 1e-9);
    // Without an open drawing nothing turns.
    s.engine.CloseDrawing();
    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, false);
    EXPECT_EQ(s.engine.ViewMatrix[2][2], 1);
}

TEST(CadengView, EyeTargetThreePointPlaneAndOrbitAngles)
{
    EngineOnImage s;
    TEntityRecord r;
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, r);
    TMatrix3 m;
    EXPECT_FALSE(s.engine.ViewFromDirection({0, 0, 10}, {0, 0, 0}, m)); // straight down
    EXPECT_FALSE(s.engine.ViewFromDirection({1, 1, 1}, {1, 1, 1}, m));
    EXPECT_EQ(m, kIdentity);
    // Looking from the front (-y) gives the elevation XZ, with the target's depth as work plane.
    s.engine.SetViewFromDirection({0, -10, 0}, {0, 5, 0}, false);
    expectPoint(s.record(1).p2(), 1, 0, 0);
    EXPECT_NEAR(s.engine.ViewMatrix[1][2], 1, 1e-12);
    EXPECT_NEAR(s.engine.DefaultZ, -5, 1e-12);
    s.engine.UpdateOrbitAngles();
    EXPECT_EQ(s.engine.OrbitElevation, 0);
    EXPECT_EQ(s.engine.OrbitAzimuth, -90);
    TRpoint v;
    Tcadeng::DirectionFromAngles(v, 30, 90);
    expectPoint(v, 0, std::cos(kPi / 6), 0.5);

    // Three picked points: the view plane through them (the points are given in view terms).
    s.engine.SetViewDirection(kIdentity, false, 0, 0, 0, false);
    s.engine.SetViewPlaneStep({}, {0, 0, 2}, 1);
    s.engine.SetViewPlaneStep({}, {1, 0, 2}, 2);
    EXPECT_EQ(s.engine.ViewMatrix, kIdentity); // nothing until the third
    s.engine.SetViewPlaneStep({}, {0, 0, 3}, 3);
    EXPECT_NEAR(s.engine.DefaultZ, 0, 1e-12); // the plane y = 0: point 1 lies at depth 0
    expectPoint(s.record(1).p2(), 1, 0, 0);
    EXPECT_NEAR(s.engine.ViewMatrix[2][1], -1, 1e-12);
    // The work plane through three given points, and the angles of its normal.
    s.engine.SetWorkPlane3P({0, 0, 0}, {0, 1, 0}, false, {0, 0, 1});
    EXPECT_EQ(s.engine.OrbitElevation, 0);
    EXPECT_EQ(s.engine.OrbitAzimuth, 0);
    expectPoint(s.record(1).p2(), 0, 0, 1);
    // Collinear points change nothing.
    const TMatrix3 before = s.engine.ViewMatrix;
    s.engine.SetWorkPlane3P({0, 0, 0}, {1, 1, 1}, false, {2, 2, 2});
    EXPECT_EQ(s.engine.ViewMatrix, before);

    TRpoint p{1, 2, 3};
    Tcadeng::RotatePoint2D(p, 90);
    expectPoint(p, -2, 1, 3);
    Tcadeng::RotateAboutX(p, 90);
    expectPoint(p, -2, -3, 1);
    Tcadeng::RotateAboutY(p, 90);
    expectPoint(p, 1, -3, 2);
}

TEST(CadengView, UndoAfterAViewChangeAndTwentyLevels)
{
    EngineOnImage s;
    TEntityRecord r;
    s.engine.AddLine({1, 2, 3}, {4, 5, 6}, 0, true, r);
    for (int step = 1; step <= 21; ++step) {
        s.engine.BeginUndoStep();
        TEntityRecord changed = s.record(1);
        changed.setP1({double(step), 0, 0});
        s.engine.UpdateRecord(changed, 1);
        s.engine.AddLine({0, 0, 0}, {double(step), 1, 0}, 0, true, r);
    }
    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, false);
    for (int i = 0; i < 20; ++i)
        s.engine.Undo();
    EXPECT_TRUE(s.messages.isEmpty());
    // Back to the state after step 1, in the current (elevation) view; added lines gone.
    TRpoint p = s.record(1).p1();
    s.engine.ViewToWorld(p);
    expectPoint(p, 1, 0, 0);
    ASSERT_EQ(s.engine.Entities->Count(), 3);
    s.engine.Undo();
    EXPECT_EQ(s.messages.size(), 1);
}

TEST(CadengZoom, ExtentsWindowPreviousFactorPointAndPan)
{
    EngineOnImage s;
    TEntityRecord r;
    s.engine.AddNode({5, 5, 0}, 0, 1, 1, 0, true, r);
    ASSERT_TRUE(s.engine.ComputeExtents());
    EXPECT_NEAR(s.engine.WorldMax.x - s.engine.WorldMin.x, 2e-10, 1e-15);
    EXPECT_NEAR(s.engine.WorldMin.x, 5 - 1e-10, 1e-12);
    // Only hidden or deleted records: false, window kept.
    TEntityRecord hidden = s.record(1);
    hidden.setType(-etNode);
    s.engine.PutRecord(hidden, 1);
    const TRpoint kept = s.engine.WorldMin;
    EXPECT_FALSE(s.engine.ComputeExtents());
    EXPECT_EQ(s.engine.WorldMin.x, kept.x);

    s.engine.NewDrawing();
    s.engine.AddLine({0, 0, 0}, {100, 50, 0}, 0, true, r);
    s.engine.ZoomExtents();
    EXPECT_NEAR(s.engine.WorldMin.x, -2, 1e-12);
    EXPECT_NEAR(s.engine.WorldMax.y, 51, 1e-12);
    EXPECT_NEAR(s.engine.DrawingSize.x, 100, 1e-12);

    // Window zoom: the previous view is kept at every point, the window set at the second.
    s.engine.ZoomWindow({10, 10, 0}, {10, 10, 0}, 1);
    s.engine.ZoomWindow({10, 10, 0}, {10, 10, 0}, 2);
    EXPECT_NEAR(s.engine.WorldMin.x, -2, 1e-12);
    EXPECT_EQ(s.engine.PrevWorldMin.x, s.engine.WorldMin.x);
    s.engine.ZoomWindow({30, 40, 0}, {10, 20, 0}, 2);
    EXPECT_EQ(s.engine.WorldMin.x, 10);
    EXPECT_EQ(s.engine.WorldMax.y, 40);
    EXPECT_NEAR(s.engine.UnitsPerPixel, 0.1, 1e-12);
    s.engine.ZoomPrevious();
    EXPECT_NEAR(s.engine.WorldMin.x, -2, 1e-12);
    EXPECT_TRUE(s.messages.isEmpty());
    s.engine.ZoomPrevious();
    EXPECT_EQ(s.messages, QStringList{QStringLiteral("Non disponibile vista precedente")});

    s.engine.WorldMin = {0, 0, 0};
    s.engine.WorldMax = {100, 100, 0};
    s.engine.ZoomByFactor(2);
    EXPECT_EQ(s.engine.WorldMin.x, -50);
    EXPECT_EQ(s.engine.WorldMax.y, 150);
    EXPECT_EQ(s.engine.PrevWorldMax.y, 100);
    s.engine.ZoomByFactor(-1); // refused
    EXPECT_EQ(s.engine.WorldMin.x, -50);

    // The point under the wheel keeps its pixel.
    QPoint before, after;
    const TRpoint p{37, 61, 0};
    s.engine.WorldToScreen(p, before);
    s.engine.ZoomAtPoint(p, 0.9);
    s.engine.WorldToScreen(p, after);
    EXPECT_EQ(before, after);
    EXPECT_NEAR(s.engine.WorldMax.x - s.engine.WorldMin.x, 200 * 0.9, 1e-9);

    // Pan: the drawing follows the move; a pan of no length still keeps the previous view.
    int repaints = 0;
    s.engine.OnAfterRedraw = [&] { ++repaints; };
    const TRpoint min = s.engine.WorldMin;
    s.engine.PanStep({10, 10, 0}, {15, 12, 0}, 1);
    EXPECT_EQ(repaints, 0);
    s.engine.PanStep({10, 10, 0}, {15, 12, 0}, 2);
    EXPECT_NEAR(s.engine.WorldMin.x, min.x - 5, 1e-12);
    EXPECT_NEAR(s.engine.WorldMin.y, min.y - 2, 1e-12);
    s.engine.PanStep({1, 1, 0}, {1, 1, 0}, 2);
    EXPECT_EQ(s.engine.PrevWorldMin.x, s.engine.WorldMin.x);
    EXPECT_EQ(repaints, 2);
}

TEST(CadengCoordinates, ReadOutOfEveryKind)
{
    EngineOnImage s;
    const TRpoint ref{1, 1, 1}, cur{4, 5, 6};
    QString text, x, y, z;
    const struct {
        double grid;
        int32_t kind;
        const char *expected;
    } cases[] = {
        {10, 0, "4.000, 5.000, 6.000"},
        {0.001, 0, "4.0000, 5.0000, 6.0000"},
        {0, 0, "4.000000, 5.000000, 6.000000"},
        {10, 1, "3.000, 4.000, 6.000"}, // z is not relative
        {10, 2, "6.403, 51.340, 6.000"},
        {10, 3, "5.000, 53.130, 6.000"},
        {10, 7, "Non disponibile"},
    };
    for (const auto &c : cases) {
        s.engine.GridStep = c.grid;
        s.engine.FormatCoordinates(ref, cur, text, x, y, z, c.kind);
        EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.kind;
    }
    EXPECT_TRUE(x.isEmpty());
    s.engine.GridStep = 10;
    s.engine.HalfTurn = 200;
    s.engine.FormatCoordinates(ref, {0, -2, 0}, text, x, y, z, 2);
    EXPECT_EQ(y, QStringLiteral("300.000"));
    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, false);
    s.engine.FormatCoordinates(ref, {1, 3, -2}, text, x, y, z, 4);
    EXPECT_EQ(text, QStringLiteral("1.000, 2.000, 3.000"));
    s.engine.HalfTurn = 180;
    EXPECT_EQ(s.engine.FormatDistanceAngle({0, 0, 0}, {10, 10, 0}), QStringLiteral("14.142<45.000") + QChar(0xB0));
}

TEST(CadengCoordinates, TypedInputOfEveryKind)
{
    EngineOnImage s;
    const TRpoint ref{1, 1, 1};
    const struct {
        int32_t kind;
        const char *x, *y, *z;
        TRpoint cursor, expected;
    } cases[] = {
        {0, "5", "", "", {1, 11, 1}, {1, 6, 1}},       // distance towards the cursor
        {0, "5", "", "", {1, 1, 1}, {1, 1, 1}},        // cursor on the reference
        {0, "5", "6", "7", {0, 0, 0}, {5, 6, 7}},      // absolute
        {1, "1", "2", "3", {0, 0, 0}, {2, 3, 4}},      // relative, z too
        {2, "2", "90", "7", {0, 0, 0}, {0, 2, 7}},     // polar from the origin
        {3, "2", "90", "7", {0, 0, 0}, {1, 3, 7}},     // polar from the reference
        {9, "2", "9", "7", {5, 5, 5}, {0, 0, 0}},      // no such kind
    };
    for (const auto &c : cases) {
        TRpoint cursor = c.cursor;
        ASSERT_TRUE(s.engine.ParseCoordinateInput(cursor, ref, QString::fromLatin1(c.x), QString::fromLatin1(c.y),
                                                  QString::fromLatin1(c.z), c.kind))
            << c.kind;
        expectPoint(cursor, c.expected.x, c.expected.y, c.expected.z);
    }
    TRpoint cursor{9, 9, 9};
    EXPECT_FALSE(s.engine.ParseCoordinateInput(cursor, ref, QStringLiteral("1,5"), QStringLiteral("2"),
                                               QStringLiteral("3"), 1));
    EXPECT_FALSE(s.engine.ParseCoordinateInput(cursor, ref, QStringLiteral("1"), QStringLiteral("x"),
                                               QStringLiteral("3"), 1));
    // Mended: numbers beyond a double, or a result beyond one, gave an infinite cursor point that
    // the window then drew and stored.
    EXPECT_FALSE(s.engine.ParseCoordinateInput(cursor, ref, QStringLiteral("1e999"), QStringLiteral("2"),
                                               QStringLiteral("3"), 0));
    EXPECT_FALSE(s.engine.ParseCoordinateInput(cursor, {1e308, 0, 0}, QStringLiteral("1e308"), QStringLiteral("0"),
                                               QStringLiteral("0"), 1));
    EXPECT_FALSE(s.engine.ParseCoordinateInput(cursor, {1e308, 0, 0}, QStringLiteral("1e308"), QStringLiteral("0"),
                                               QStringLiteral("0"), 3));
    expectPoint(cursor, 9, 9, 9);
    // The ortho axis turns polar input; world input goes through the view.
    s.engine.OrthoAxis = {0, 1, 0};
    ASSERT_TRUE(s.engine.ParseCoordinateInput(cursor, ref, QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), 3));
    expectPoint(cursor, 1, 3, 0);
    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, false);
    ASSERT_TRUE(s.engine.ParseCoordinateInput(cursor, ref, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), 4));
    expectPoint(cursor, 1, 3, -2);
    ASSERT_TRUE(s.engine.ParseCoordinateInput(cursor, ref, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), 5));
    expectPoint(cursor, 2, 4, -1);
}

TEST(CadengGeometry, IntersectionsClipBoxAndInputPoints)
{
    EngineOnImage s;
    TEntityRecord a, b, t;
    s.engine.AddLine({0, 0, 0}, {10, 0, 10}, -1, false, a);
    double ta = 0, tb = 0;
    TRpoint p;
    const struct {
        TRpoint b1, b2;
        bool checkZ;
        int32_t result;
    } cases[] = {
        {{5, -5, 5}, {5, 5, 5}, true, 0},
        {{5, -5, 0}, {5, 5, 0}, true, 1},   // 5 apart in z
        {{5, -5, 0}, {5, 5, 0}, false, 0},
        {{0, 1, 0}, {10, 1, 0}, false, 1},  // parallel
        {{20, -5, 0}, {20, 5, 0}, false, 2}, // beyond the first line's end
    };
    for (const auto &c : cases) {
        s.engine.AddLine(c.b1, c.b2, -1, false, b);
        EXPECT_EQ(s.engine.IntersectLines(a, b, 1e-6, c.checkZ, ta, tb, p), c.result);
    }
    s.engine.AddLine({5, -5, 0}, {5, 5, 0}, -1, false, b);
    s.engine.IntersectLines(a, b, 0, false, ta, tb, p);
    expectPoint(p, 5, 0, 5);
    EXPECT_DOUBLE_EQ(ta, 0.5);
    EXPECT_DOUBLE_EQ(tb, 0.5);
    s.engine.AddNode({0, 0, 0}, -1, 1, 1, 0, false, t);
    EXPECT_EQ(s.engine.IntersectLines(a, t, 0, false, ta, tb, p), 3);

    const double before = s.engine.ClipBoxMin.x;
    s.engine.SetClipBox({5, 6, 7}, {-1, -2, -3}, 1);
    EXPECT_EQ(s.engine.ClipBoxMin.x, before);
    s.engine.SetClipBox({5, 6, 7}, {-1, -2, -3}, 2);
    expectPoint(s.engine.ClipBoxMin, -1, -2, 0);
    expectPoint(s.engine.ClipBoxMax, 5, 6, 0);
    EXPECT_EQ(s.engine.ClipOutcode({-5, 10, 0}), 4 | 2);

    s.engine.SetInputPoint({}, {1, 2, 3}, 4);
    EXPECT_EQ(s.engine.InputPointCount, 4);
    s.engine.SetInputPoint({}, {1, 2, 3}, 0);
    s.engine.SetInputPoint({}, {1, 2, 3}, Tcadeng::kInputPointCount); // past the buffer: nothing
    EXPECT_EQ(s.engine.InputPointCount, 4);
}

TEST(CadengView, TheClientHearsOfPansRefitsAndViewDirections)
{
    EngineOnImage s;
    std::vector<int32_t> codes;
    const testsupport::Restore callbacks(drawing::ClientCallbacks()); // the slot captures `codes`
    drawing::ClientCallbacks().OnClientViewChanged = [&](int32_t code) { codes.push_back(code); };
    TEntityRecord r;
    s.engine.AddLine({0, 0, 0}, {10, 10, 0}, 0, true, r);
    s.engine.PanStep({0, 0, 0}, {1, 1, 0}, 2);
    EXPECT_EQ(codes, (std::vector<int32_t>{1}));
    codes.clear();
    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, true);
    EXPECT_EQ(codes, (std::vector<int32_t>{3, 2}));
    codes.clear();
    // Setting a matrix directly (the orbit, work planes) tells the client nothing of a direction.
    s.engine.SetViewMatrix(kIdentity, false);
    EXPECT_TRUE(codes.empty());
    s.engine.ZoomByFactor(2);
    EXPECT_EQ(codes, (std::vector<int32_t>{2}));
}

TEST(CadengZoom, ExtentsOfEveryRecordKindTheRasterAndTheClipBox)
{
    EngineOnImage s;
    // 201 x 201 pixels on the window (-100, -100)-(100, 100): one unit a pixel; the clip box
    // reaches half a window below and left, and a whole window beyond.
    EXPECT_DOUBLE_EQ(s.engine.UnitsPerPixel, 1);
    expectPoint(s.engine.ClipBoxMin, -200, -200, 0);
    expectPoint(s.engine.ClipBoxMax, 300, 300, 0);

    TRpoint min{1e300, 1e300, 0}, max{-1e300, -1e300, 0};
    TEntityRecord r;
    s.engine.AddText({10, 20, 0}, -1, QStringLiteral("QUOTA"), 10, 90, false, false, r);
    ASSERT_TRUE(s.engine.ExtendExtents(r, min, max));
    const QPointF wh = s.engine.TextExtentWorld(QStringLiteral("QUOTA"), 10);
    ASSERT_GT(wh.x(), 20);
    EXPECT_NEAR(min.x, 10 - wh.y(), 1e-9); // the box turned with the text
    EXPECT_NEAR(max.y, 20 + wh.x(), 1e-9);
    EXPECT_NEAR(min.y, 20, 1e-9);

    const struct {
        const char *what;
        TEntityRecord record;
        bool counts;
        double x0, y0, x1, y1;
    } cases[] = {
        {"legacy circle", [] {
             TEntityRecord c;
             c.setType(etLegacyCircle);
             c.setP1({5, 5, 0});
             c.setDoubleAt(29, 2);
             return c;
         }(), true, 3, 3, 7, 7},
        {"circle", [&] {
             TEntityRecord c;
             s.engine.AddCircle3P({10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, -1, false, false, c);
             return c;
         }(), true, -10, -10, 10, 10},
        {"arc: its end point stands for the centre", [&] {
             TEntityRecord c;
             s.engine.AddArc3P({10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, -1, false, c);
             return c;
         }(), true, -10, 0, 10, 10},
        {"hidden line", [] {
             TEntityRecord c;
             c.setType(-etLine);
             return c;
         }(), false, 0, 0, 0, 0},
        {"group head", [] {
             TEntityRecord c;
             c.setType(etGroupHead);
             return c;
         }(), false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TRpoint lo{1e300, 1e300, 0}, hi{-1e300, -1e300, 0};
        EXPECT_EQ(s.engine.ExtendExtents(c.record, lo, hi), c.counts);
        if (c.counts) {
            expectPoint(lo, c.x0, c.y0, 0);
            expectPoint(hi, c.x1, c.y1, 0);
        }
    }

    // A shown raster widens the extents by its corners.
    s.engine.AddLine({0, 0, 0}, {10, 10, 0}, 0, true, r);
    s.engine.Raster = QImage(10, 20, QImage::Format_RGB32);
    s.engine.RasterOrigin = {100, 100, 0};
    s.engine.RasterScale = 2;
    s.engine.ShowRaster = 1;
    ASSERT_TRUE(s.engine.ComputeExtents());
    EXPECT_DOUBLE_EQ(s.engine.DrawingSize.x, 120);
    EXPECT_DOUBLE_EQ(s.engine.DrawingSize.y, 140);
    s.engine.SetWorldMinAndOrigin({-7, -8, 0});
    expectPoint(s.engine.DrawingOrigin, -7, -8, 0);
}

TEST(CadengView, DefaultsResizeSharedRasterAndTheSelectionInARepaint)
{
    EngineOnImage s;
    s.engine.GridStep = 3;
    s.engine.CurrentLayer = 7;
    s.engine.WorldMax = {5, 5, 0};
    s.engine.FeedbackPenMode = 15;
    s.engine.ZClippedEntities = {1, 2};
    s.engine.InputPointCount = 9;
    (*s.engine.Layers)[0].setPenColour(0x123456);
    s.engine.ResetDefaults();
    EXPECT_EQ(s.engine.GridStep, 10);
    EXPECT_EQ(s.engine.CurrentLayer, 0);
    EXPECT_EQ(s.engine.WorldMax.x, 100);
    EXPECT_EQ(s.engine.FeedbackPenMode, 5);
    EXPECT_TRUE(s.engine.ZClippedEntities.empty());
    EXPECT_EQ(s.engine.InputPointCount, 0);
    EXPECT_EQ((*s.engine.Layers)[0].penColour(), 0x0000FF);
    EXPECT_EQ(s.engine.DrawingOpen, 1); // the drawing stays

    // A resize takes the new surface, refits and repaints it.
    QImage bigger(401, 301, QImage::Format_RGB32);
    bigger.fill(Qt::blue);
    QPainter painter(&bigger);
    int repaints = 0;
    s.engine.OnAfterRedraw = [&] { ++repaints; };
    s.engine.Resize(nullptr, &painter, 401, 301, 401, 301);
    EXPECT_EQ(s.engine.PixelMaxX, 400);
    EXPECT_EQ(s.engine.YOrigin, 300);
    EXPECT_DOUBLE_EQ(s.engine.UnitsPerPixel, 200.0 / 300);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(QColor(bigger.pixel(400, 300)), QColor(Qt::black));

    // The print engine takes the window's picture itself, with its place and scale.
    Tcadeng printer(nullptr, 10, 10, 0xFFFFFF, 0);
    s.engine.Raster = QImage(4, 4, QImage::Format_RGB32);
    s.engine.RasterOrigin = {3, 4, 0};
    s.engine.RasterScale = 0.5;
    s.engine.ShowRaster = 1;
    printer.ShareRaster(&s.engine);
    EXPECT_EQ(printer.ShowRaster, 1);
    EXPECT_EQ(printer.Raster.cacheKey(), s.engine.Raster.cacheKey());
    EXPECT_EQ(printer.RasterScale, 0.5);
    printer.ShareRaster(nullptr);
    EXPECT_EQ(printer.ShowRaster, 1);

    // A repaint shows the selection highlighted: dotted in the inverse of the background, not in
    // the layer's colour.
    TEntityRecord r;
    s.engine.AddLine({-80, 0, 0}, {80, 0, 0}, 0, true, r);
    s.engine.Selection[0] = 1;
    s.engine.Selection[1] = 1;
    s.engine.Redraw(true);
    int red = 0, white = 0;
    for (int x = -60; x <= 60; ++x) {
        QPoint px;
        s.engine.WorldToScreen({double(x), 0, 0}, px);
        const QColor c(bigger.pixel(px));
        red += c == QColor(Qt::red);
        white += c == QColor(Qt::white);
    }
    EXPECT_EQ(red, 0);
    EXPECT_GT(white, 20);
    painter.end();
}

TEST(CadengView, CirclesAreDrawnInTheWorldsHorizontalPlane)
{
    EngineOnImage s;
    TEntityRecord r;
    s.engine.AddCircle3P({50, 0, 0}, {0, 50, 0}, {-50, 0, 0}, 0, false, true, r);
    // Seen from the front the horizontal circle is a flat stroke along the view's x axis.
    s.engine.SetViewDirection(kIdentity, false, -90, 0, 0, false);
    const QString red = QColor(Qt::red).name(), black = QColor(Qt::black).name();
    EXPECT_EQ(s.colourAt(0, 0), red);
    EXPECT_EQ(s.colourAt(45, 0), red);
    EXPECT_EQ(s.colourAt(0, 30), black);
    EXPECT_EQ(s.colourAt(0, -30), black);
    s.engine.SetViewDirection(kIdentity, false, 0, 0, 0, false);
    EXPECT_EQ(s.colourAt(0, 50), red);
    EXPECT_EQ(s.colourAt(0, 0), black);
}

// Mended: one record with an infinite coordinate made the extents infinite, so zoom to extents
// left a window in which nothing could be drawn; angles or points that are not numbers turned
// every stored record into not-a-number coordinates for good.
TEST(CadengView, DamagedNumbersNeitherBlankTheExtentsNorSpoilTheRecords)
{
    EngineOnImage s;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    TEntityRecord r;
    s.engine.AddLine({0, 0, 0}, {10, 10, 0}, 0, true, r);
    s.engine.AddLine({20, 20, 0}, {inf, 0, 0}, 0, true, r); // its finite end still counts
    s.engine.AddNode({-inf, 3, 0}, 0, 1, 1, 0, true, r);
    s.engine.AddNode({nan, nan, 0}, 0, 1, 1, 0, true, r);
    s.engine.ZoomExtents();
    EXPECT_NEAR(s.engine.WorldMin.x, -0.4, 1e-12);
    EXPECT_NEAR(s.engine.WorldMax.y, 20.4, 1e-12);
    TRpoint lo{1e300, 1e300, 0}, hi{-1e300, -1e300, 0};
    EXPECT_FALSE(s.engine.ExtendExtents(s.record(3), lo, hi));
    QPoint px;
    s.engine.WorldToScreen({5, 5, 0}, px);
    EXPECT_EQ(QColor(s.image.pixel(px)), QColor(Qt::red));
    // Finite points too far apart for a window: the window on screen stays.
    s.engine.AddLine({-1.5e308, 0, 0}, {1.5e308, 0, 0}, 0, true, r);
    const TRpoint before = s.engine.WorldMin;
    EXPECT_FALSE(s.engine.ComputeExtents());
    EXPECT_EQ(s.engine.WorldMin.x, before.x);

    const TEntityRecord line = s.record(1);
    const double z = s.engine.DefaultZ;
    s.engine.SetViewDirection(kIdentity, false, nan, 0, 0, false);
    s.engine.SetViewDirection(kIdentity, false, 0, inf, 0, false);
    TMatrix3 stretch = kIdentity;
    stretch[0][0] = 2;
    s.engine.SetViewDirection(stretch, true, 0, 0, 0, false);
    s.engine.SetViewMatrix(stretch, false);
    s.engine.SetWorkPlane3P({0, 0, 0}, {nan, 1, 0}, false, {0, 0, 1});
    s.engine.SetViewPlaneStep({}, {0, 0, 0}, 1);
    s.engine.SetViewPlaneStep({}, {1, 0, 0}, 2);
    s.engine.SetViewPlaneStep({}, {0, nan, 1}, 3);
    s.engine.SetViewFromDirection({nan, 0, 0}, {0, 0, 0}, false);
    EXPECT_EQ(s.record(1), line);
    EXPECT_EQ(s.engine.ViewMatrix, kIdentity);
    EXPECT_EQ(s.engine.DefaultZ, z);

    // Zooms and pans to places that are no numbers keep the window and the previous one.
    s.engine.ZoomExtents();
    const TRpoint min = s.engine.WorldMin, max = s.engine.WorldMax;
    s.engine.ZoomWindow({0, 0, 0}, {inf, 5, 0}, 2);
    s.engine.ZoomWindow({-1e308, 0, 0}, {1e308, 5, 0}, 2);
    s.engine.ZoomAtPoint({nan, 0, 0}, 0.9);
    s.engine.ZoomAtPoint({0, 0, 0}, 1e308);
    s.engine.ZoomByFactor(1e308);
    s.engine.PanStep({0, 0, 0}, {-inf, 0, 0}, 2);
    s.engine.PanStep({0, 0, 0}, {0, nan, 0}, 2);
    for (const TRpoint &p : {s.engine.WorldMin, s.engine.WorldMax})
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(s.engine.WorldMin.x, min.x);
    EXPECT_EQ(s.engine.WorldMax.y, max.y);
    EXPECT_TRUE(std::isfinite(s.engine.PrevWorldMin.x) && std::isfinite(s.engine.PrevWorldMax.y));

    // Orbit angles of a matrix written from outside with no numbers in it stay as they were.
    s.engine.OrbitAzimuth = 33;
    s.engine.ViewMatrix[2] = {nan, nan, nan};
    EXPECT_TRUE(s.engine.UpdateOrbitAngles());
    EXPECT_EQ(s.engine.OrbitAzimuth, 33);
}
