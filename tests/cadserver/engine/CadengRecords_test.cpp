#include "cadserver/engine/Cadeng.h"
#include "support/engine/engineonimage.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace kelvast;
using namespace drawing;
using testsupport::EngineOnImage;

namespace {

constexpr double kPi = std::numbers::pi;

TSelectionSet listOf(int32_t first, int32_t last)
{
    TSelectionSet l{last - first + 1};
    for (int32_t i = first; i <= last; ++i)
        l.push_back(i);
    return l;
}

} // namespace

TEST(CadengConstructors, NewDrawingHeaderAndWhatEachConstructorWrites)
{
    EngineOnImage s;
    ASSERT_EQ(s.count(), 1);
    EXPECT_EQ(s.record(0).type(), etDrawingHeader);
    EXPECT_EQ(s.record(0).int32At(29), 9);
    EXPECT_EQ(s.record(0).textAt(33, 98), QStringLiteral("Zent 2.0 vettoriale"));

    // Single-entity constructors write their fields only: other bytes stay as they were.
    TEntityRecord out;
    out.bytes.fill(0xAA);
    s.engine.AddLine({1, 2, 3}, {4, 5, 6}, -1, true, out);
    EXPECT_EQ(s.count(), 1); // layer -1: only built
    EXPECT_EQ(s.litPixels(), 0);
    EXPECT_EQ(out.type(), etLine);
    EXPECT_EQ(out.p2().z, 6);
    EXPECT_EQ(out.byteAt(60), 0xAA);
    s.engine.AddText({0, 0, 0}, 2, QString(100, u'T'), 2.5, 30, true, true, out);
    EXPECT_EQ(s.record(1).text(), QString(80, u'T'));
    EXPECT_EQ(s.record(1).textHeight(), 2.5);
    EXPECT_EQ(s.record(1).textAngle(), 30);
    EXPECT_EQ(s.record(1).byteAt(126), 1);
    EXPECT_EQ(s.record(1).layer(), 2);
    s.engine.AddNode({1, 1, 0}, 3, 12, 0.5, 2, true, out);
    EXPECT_EQ(s.record(2).int32At(29), 12);
    EXPECT_EQ(s.record(2).nodeSize(), 0.5);
    EXPECT_EQ(s.record(2).int32At(41), 2);
    s.engine.AddFace4({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 0, true, true, out);
    EXPECT_EQ(s.record(3).flags(), 0x1F);
    EXPECT_EQ(s.record(3).fill(), 1);
    s.engine.AddSolid({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 0, true, out);
    EXPECT_EQ(s.record(4).fill(), 2);
    s.engine.AddFace3({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0, false, true, out);
    EXPECT_EQ(s.record(5).flags(), 0x27);
    EXPECT_EQ(s.record(5).p4().x, 0);

    // Store false draws but does not store.
    const int lit = s.litPixels();
    s.engine.AddLine({-50, -50, 0}, {50, -50, 0}, 0, false, out);
    EXPECT_EQ(s.count(), 6);
    EXPECT_GT(s.litPixels(), lit);

    // Fill and group records.
    s.engine.AddFillBegin(4, true);
    s.engine.AddFillEnd(4, true, 6, true, true);
    EXPECT_EQ(s.record(6).type(), etFillBegin);
    EXPECT_EQ(s.record(7).byteAt(29), 6);
    EXPECT_EQ(s.record(7).byteAt(30), 1);
    EXPECT_EQ(s.record(7).byteAt(31), 1);
    const int32_t head = s.engine.AddPolylineHead(5, true, true);
    EXPECT_EQ(head, 8);
    EXPECT_EQ(s.record(8).groupName(), QStringLiteral("POLILINEA"));
    EXPECT_EQ(s.record(8).int16At(114), 8);
    EXPECT_EQ(s.record(9).type(), etPlacement);
    EXPECT_EQ(s.engine.AddPolylineHead(5, false, false), -1);
    s.engine.AddLineOnCurrentLayer({0, 0, 0}, {1, 1, 0}, 1);
    EXPECT_EQ(s.count(), 10);
    s.engine.CurrentLayer = 6;
    s.engine.AddLineOnCurrentLayer({0, 0, 0}, {1, 1, 0}, 2);
    EXPECT_EQ(s.record(10).layer(), 6);
}

TEST(CadengConstructors, ArcsAndCirclesThroughThreePoints)
{
    EngineOnImage s;
    TEntityRecord out;
    s.engine.AddArc3P({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, 0, true, out); // collinear
    s.engine.AddArc3P({0, 0, 0}, {0, 0, 0}, {2, 2, 0}, 0, true, out);
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(out.radius(), 0);
    // Clockwise points are stored counter-clockwise.
    s.engine.AddArc3P({-10, 0, 0}, {0, 10, 0}, {10, 0, 0}, 1, true, out);
    ASSERT_EQ(s.count(), 2);
    const TEntityRecord &arc = s.record(1);
    EXPECT_EQ(arc.flags(), kShapeArc);
    EXPECT_EQ(arc.p1().x, 10);
    EXPECT_EQ(arc.p3().x, -10);
    EXPECT_NEAR(arc.radius(), 10, 1e-12);
    EXPECT_NEAR(arc.sweep(), kPi, 1e-12);
    EXPECT_NEAR(arc.startAngle(), 0, 1e-12);

    s.engine.AddCircle3P({-10, 0, 3}, {0, 10, 3}, {10, 0, 3}, 1, true, true, out);
    EXPECT_EQ(s.record(2).flags(), kShapeCircle);
    EXPECT_EQ(s.record(2).fill(), 1);
    EXPECT_NEAR(s.record(2).sweep(), 2 * kPi, 1e-12);
    EXPECT_NEAR(s.record(2).p4().z, 3, 1e-12);

    // Circles of segments: one group with the centre node, 362 segments and four axes, the axes
    // ten layers up, held at the last layer.
    s.engine.Circles3D = 1;
    s.engine.AddCircle3P({-10, 0, 0}, {0, 10, 0}, {10, 0, 0}, -1, false, true, out);
    EXPECT_EQ(s.count(), 3); // layer -1: nothing
    s.engine.AddCircle3P({-10, 0, 0}, {0, 10, 0}, {10, 0, 0}, 995, false, true, out);
    ASSERT_EQ(s.count(), 3 + 2 + 1 + 362 + 4 + 1);
    EXPECT_EQ(s.record(3).groupName(), QStringLiteral("PLOTRAENT=@@CERCHIO3D"));
    EXPECT_EQ(s.record(5).type(), etNode);
    EXPECT_EQ(s.record(5).int32At(29), Tcadeng::CentreMarkerNodeNumber);
    EXPECT_EQ(s.record(5).nodeSize(), -10);
    EXPECT_EQ(s.record(6).layer(), 995);
    const int32_t last = s.engine.Entities->LastIndex();
    EXPECT_EQ(s.record(last).type(), etGroupEnd);
    EXPECT_EQ(s.record(last - 1).layer(), 999);
    EXPECT_NEAR(s.record(last - 1).p2().y, 10, 1e-12);
    EXPECT_EQ(out.type(), etShape); // Out holds the circle itself
}

TEST(CadengLayers, DefaultsVisibilityFreeEntitiesAndColours)
{
    EngineOnImage s;
    const TLayerTable &layers = *s.engine.Layers;
    EXPECT_EQ(layers[0].penColour(), 0x0000FF);
    EXPECT_EQ(layers[1].penColour(), 0x00FF00);
    EXPECT_EQ(layers[6].penColour(), 0x80FF80);
    EXPECT_EQ(layers[7].brushStyle(), 5);
    EXPECT_EQ(layers[999].name(), QStringLiteral("COMMENTI"));
    EXPECT_EQ(layers[999].penWidth(), 2);
    std::array<int32_t, 1000> used;
    s.engine.GetUsedLayers(used);
    EXPECT_EQ(used[0], 1);
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 1);

    // Layer 3 off: its lines, texts, shapes, nodes, raw data and placements are hidden; fills,
    // group records and the header keep their type.
    TEntityRecord out;
    const int32_t head = s.engine.AddGroupHead(QStringLiteral("G"), 0, true, TGroupAttributes{}, 3); // 1, 2
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 3, true, out);                                             // 3
    s.engine.AddText({0, 0, 0}, 3, QStringLiteral("T"), 1, 0, false, true, out);                       // 4
    s.engine.AddFace3({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, false, true, out);                          // 5
    s.engine.AddNode({0, 0, 0}, 3, 1, 1, 0, true, out);                                                // 6
    QByteArray bytes("dati");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    s.engine.AddRawData(3, &buffer, true); // 7
    s.engine.AddFillBegin(3, true);        // 8
    s.engine.AddFillEnd(3, true, 0, false, true);
    s.engine.AddGroupEnd(true); // 10
    EXPECT_EQ(head, 1);
    (*s.engine.Layers)[3].setVisible(0);
    s.engine.ApplyLayerVisibility();
    const int8_t expected[] = {etDrawingHeader, etGroupHead, -etPlacement, -etLine, -etText, -etShape,
                               -etNode, -etRawData, etFillBegin, etFillEnd, etGroupEnd};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(s.record(i).type(), expected[i]) << i;
    s.engine.GetUsedLayers(used);
    EXPECT_EQ(used[3], 1);
    (*s.engine.Layers)[3].setVisible(1);
    s.engine.ApplyLayerVisibility();
    EXPECT_EQ(s.record(3).type(), etLine);

    // Colours that vanish on the background are turned.
    s.engine.BackgroundColour = 0xFFFFFF;
    (*s.engine.Layers)[10].setPenColour(0xFFFFFF);
    (*s.engine.Layers)[11].setPenColour(0xFFFFF8);
    (*s.engine.Layers)[12].setBrushColour(0xFFFFFE);
    (*s.engine.Layers)[13].setPenColour(0xFFFF00);
    s.engine.AdjustLayerColoursToBackground();
    EXPECT_EQ(layers[10].penColour(), 0);
    EXPECT_EQ(layers[11].penColour(), 7);
    EXPECT_EQ(layers[12].brushColour(), 1);
    EXPECT_EQ(layers[13].penColour(), 0xFFFF00);
    s.engine.BackgroundColour = 0;
    (*s.engine.Layers)[14].setPenColour(5);
    s.engine.AdjustLayerColoursToBackground();
    EXPECT_EQ(layers[14].penColour(), 0xFFFFFF);
}

TEST(CadengLayers, FreeEntitiesAndLockedGroups)
{
    EngineOnImage s;
    TEntityRecord out;
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);                        // 1 free
    s.engine.AddGroupHead(QStringLiteral("CLIENTE"), -1, true, TGroupAttributes{}, 0); // 2, 3
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);                        // 4 locked
    s.engine.AddGroupEnd(true);                                                  // 5
    s.engine.AddGroupHead(QStringLiteral("UTENTE"), 0, true, TGroupAttributes{}, 0);   // 6, 7
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);                        // 8 free
    s.engine.AddGroupEnd(true);                                                  // 9
    s.engine.HideFreeEntities();
    EXPECT_EQ(s.engine.FreeEntitiesVisible, 0);
    EXPECT_EQ(s.record(1).type(), -etLine);
    EXPECT_EQ(s.record(3).type(), etPlacement);
    EXPECT_EQ(s.record(4).type(), etLine);
    EXPECT_EQ(s.record(7).type(), -etPlacement);
    EXPECT_EQ(s.record(8).type(), -etLine);
    EXPECT_EQ(s.record(6).type(), etGroupHead);
    // Shown again through the layers, then deleted: gone at the next purge.
    s.engine.FreeEntitiesVisible = 1;
    s.engine.ApplyLayerVisibility();
    EXPECT_EQ(s.record(1).type(), etLine);
    s.engine.DeleteFreeEntities();
    EXPECT_EQ(s.record(1).type(), etDeleted);
    EXPECT_EQ(s.record(4).type(), etLine);
    s.engine.Purge();
    EXPECT_EQ(s.count(), 1 + 4 + 2); // header, the locked group, the free group's head and end
}

TEST(CadengLayers, ZBandAroundTheWorkPlane)
{
    EngineOnImage s;
    TEntityRecord out;
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);   // 1 inside
    s.engine.AddLine({0, 0, 0}, {1, 0, 5}, 4, true, out);   // 2 one end above
    s.engine.AddNode({0, 0, -3}, 0, 1, 1, 0, true, out);    // 3 below
    s.engine.AddFace3({0, 0, 0}, {1, 0, 0}, {0, 1, 2}, 0, false, true, out); // 4 one corner above
    s.engine.DefaultZ = 0.5;
    s.engine.BeginUndoStep();
    s.engine.ClipZAroundWorkPlane(-1, 1); // band 0.5 +- 1
    EXPECT_EQ(s.record(1).type(), etLine);
    EXPECT_EQ(s.record(2).type(), -etLine);
    EXPECT_EQ(s.record(3).type(), -etNode);
    EXPECT_EQ(s.record(4).type(), -etShape);
    EXPECT_EQ(s.engine.ZClippedEntities, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(s.engine.UndoStack->Current()->Count(), 3);
    // A new band undoes the previous one first; resetting shows even records on layers that are off.
    (*s.engine.Layers)[4].setVisible(0);
    s.engine.ApplyLayerVisibility();
    s.engine.ClipZBand(10, -10);
    EXPECT_TRUE(s.engine.ZClippedEntities.empty());
    EXPECT_EQ(s.record(2).type(), etLine);
    EXPECT_TRUE(Tcadeng::ZWithin({0, 0, 10}, 10, -10));
    EXPECT_FALSE(Tcadeng::ZWithin({0, 0, 10.1}, 10, -10));
}

TEST(CadengGeometry, ArcPointsVerticesChainsAndLineEnds)
{
    EngineOnImage s;
    TEntityRecord arc, circle, line, face;
    s.engine.AddArc3P({10, 0, 1}, {7.0710678118654755, 7.0710678118654755, 1}, {0, 10, 1}, -1, false, arc);
    std::vector<TRpoint> pts(500);
    int32_t count = 0;
    s.engine.ArcToPoints(arc, pts, true, count);
    EXPECT_EQ(count, 92);
    EXPECT_NEAR(pts[1].x, 10, 1e-9);
    EXPECT_NEAR(pts[92].y, 10, 1e-9);
    EXPECT_EQ(pts[50].z, 1);
    count = 0;
    s.engine.ArcToPoints(arc, pts, false, count);
    EXPECT_NEAR(pts[1].y, 10, 1e-9);
    TEntityRecord small = arc;
    small.setSweep(2 * kPi / 180);
    count = 0;
    s.engine.ArcToPoints(small, pts, true, count);
    EXPECT_EQ(count, 5);
    s.engine.AddCircle3P({10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, -1, false, false, circle);
    count = 0;
    s.engine.ArcToPoints(circle, pts, true, count);
    EXPECT_EQ(count, 362);
    EXPECT_NEAR(pts[362].x, pts[1].x, 1e-9);
    EXPECT_NEAR(pts[362].y, pts[1].y, 1e-9);
    // A sweep far beyond a whole turn samples one turn; a short buffer is never overrun.
    small.setSweep(1e6);
    count = 0;
    s.engine.ArcToPoints(small, pts, true, count);
    EXPECT_EQ(count, 362);
    std::vector<TRpoint> tiny(10);
    count = 0;
    s.engine.ArcToPoints(circle, tiny, true, count);
    EXPECT_EQ(count, 9);
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, -1, false, line);
    s.engine.AddFace3({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -1, false, false, face);
    count = 0;
    s.engine.ArcToPoints(line, pts, true, count);
    s.engine.ArcToPoints(face, pts, true, count);
    EXPECT_EQ(count, 0);

    TRpoint start, end, middle;
    EXPECT_FALSE(s.engine.ArcPointsFromAngles({0, 0, 0}, start, kPi, 0, end, middle, 1e-11));
    ASSERT_TRUE(s.engine.ArcPointsFromAngles({1, 1, 4}, start, kPi, 0, end, middle, 2));
    EXPECT_NEAR(middle.y, 3, 1e-12);
    EXPECT_NEAR(end.x, -1, 1e-12);
    EXPECT_EQ(end.z, 4);

    // Vertices: two lines sharing an end give three points; a face its three corners.
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, line);
    s.engine.AddLine({1, 0, 0}, {1, 1, 0}, 0, true, line);
    s.engine.AddFace3({5, 5, 0}, {6, 5, 0}, {5, 6, 0}, 0, false, true, face);
    s.engine.AddNode({9, 9, 0}, 0, 1, 1, 0, true, face);
    s.engine.Selection = listOf(1, 4);
    s.engine.Selection.resize(Tcadeng::kSelectionSize);
    EXPECT_EQ(s.engine.CollectSelectionVertices(), 7);
    EXPECT_EQ(s.engine.IndexOfPoint(s.engine.InputPoints, 7, 1, 1), 3);
    EXPECT_EQ(s.engine.IndexOfPoint(s.engine.InputPoints, 7, 2, 2), -1);
    EXPECT_EQ(s.engine.CollectSelectionNodes(), 1);
    EXPECT_EQ(s.engine.InputPoints[1].x, 9);
    EXPECT_EQ(s.engine.InputPointCount, 0);

    // Chaining the first of two lines that meet at their first points turns it round.
    s.engine.NewDrawing();
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, line);
    s.engine.AddLine({0, 0, 0}, {0, 1, 0}, 0, true, line);
    s.engine.AddLine({0, 1, 0}, {2, 2, 0}, 0, true, line);
    const int32_t list[4] = {3, 1, 2, 3};
    TRpoint a{0, 0, 0}, b{1, 0, 0};
    EXPECT_FALSE(s.engine.ChainSegmentPoints(a, b, list, 1));
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(b.x, 0);
    TRpoint c{2, 2, 0}, d{0, 1, 0};
    EXPECT_FALSE(s.engine.ChainSegmentPoints(c, d, list, 3)); // compared with entry 2
    EXPECT_EQ(c.y, 1);
    TRpoint e{0, 1, 0}, f{2, 2, 0};
    EXPECT_TRUE(s.engine.ChainSegmentPoints(e, f, list, 3));
    EXPECT_TRUE(s.engine.ChainSegmentPoints(e, f, list, 4)); // past the list

    // Line ends and midpoints.
    TRpoint p{0.5, 0, 0};
    int32_t which = 0;
    ASSERT_TRUE(Tcadeng::NearerLineEnd(p, s.record(1), which));
    EXPECT_EQ(which, 1); // exactly midway keeps the first end
    p = {0.9, 0.2, 0};
    Tcadeng::NearerLineEnd(p, s.record(1), which);
    EXPECT_EQ(which, 2);
    EXPECT_EQ(p.x, 1);
    ASSERT_TRUE(Tcadeng::LineMidpoint(p, s.record(3)));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1.5);
    EXPECT_FALSE(Tcadeng::LineMidpoint(p, s.record(0)));
    EXPECT_TRUE(Tcadeng::PointInBox2D({1, 1, 9}, {0, 0, 0}, {1, 1, 0}));
}

TEST(CadengGroups, PlacementTellsWhereAGroupWentAndHowItWasTurned)
{
    EngineOnImage s;
    TEntityRecord out;
    s.engine.AddGroupHead(QStringLiteral("G"), 0, true, TGroupAttributes{}, 0); // 1, 2
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);                      // 3
    s.engine.AddGroupEnd(true);                                                // 4
    const TSelectionSet group = listOf(1, 4);
    // Turned by 90 degrees about the vertical and moved to (10, 20, 0).
    TMatrix3 turn;
    AxisRotationMatrix({0, 0, 0}, {0, 0, 1}, turn, kPi / 2);
    for (int32_t i = 1; i <= 4; ++i) {
        TEntityRecord r = s.record(i);
        RotateEntityRecord(r, turn);
        MoveEntityRecord(r, 10, 20, 0);
        s.engine.PutRecord(r, i);
    }
    TRpoint origin, ux, uy, uz;
    double sx, sy, sz, angle;
    // Read back in a rotated view all the same.
    s.engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, 45, false);
    ASSERT_TRUE(s.engine.ReadGroupPlacement(group, origin, sz, sy, sx, angle, uz, uy, ux));
    EXPECT_NEAR(origin.x, 10, 1e-9);
    EXPECT_NEAR(origin.y, 20, 1e-9);
    EXPECT_NEAR(sx, 1, 1e-9);
    EXPECT_NEAR(sz, 1, 1e-9);
    EXPECT_NEAR(angle, kPi / 2, 1e-9);
    EXPECT_NEAR(ux.y, 1, 1e-9);
    s.engine.SetViewDirection(IdentityMatrix3(), false, 0, 0, 0, false);
    // Scaled by 2 in x only.
    TEntityRecord placement = s.record(2);
    ScaleEntityRecord({10, 20, 0}, {1, 0, 0}, true, 2, 1, 1, placement);
    s.engine.PutRecord(placement, 2);
    ASSERT_TRUE(s.engine.ReadGroupPlacement(group, origin, sz, sy, sx, angle, uz, uy, ux));
    EXPECT_NEAR(sx, 1, 1e-9); // the x axis points along y: x scaling stretched the y axis
    EXPECT_NEAR(sy, 2, 1e-9);
    EXPECT_NEAR(sz, 1, 1e-9);

    // Not one group: nothing found.
    TEntityRecord found;
    EXPECT_EQ(s.engine.FindGroupPlacement(listOf(1, 3), found), -1);
    EXPECT_EQ(s.engine.FindGroupPlacement(listOf(2, 4), found), -1);
    EXPECT_EQ(s.engine.FindGroupPlacement(group, found), 2);
    TSelectionSet lying{200, 1, 2, 3, 4}; // a count beyond the list is held to it
    EXPECT_EQ(s.engine.FindGroupPlacement(lying, found), 2);
    EXPECT_FALSE(s.engine.ReadGroupPlacement(listOf(3, 4), origin, sz, sy, sx, angle, uz, uy, ux));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(sx, 1);
}

TEST(CadengGroups, RawDataChunksRoundTripAndDamagedRunsAreRefused)
{
    EngineOnImage s;
    QByteArray data(250, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    in.seek(100); // rewound before reading
    s.engine.AddGroupHead(QStringLiteral("DATI"), -3, true, TGroupAttributes{}, 1); // 1, 2
    EXPECT_EQ(s.engine.AddRawData(1, &in, true), 3);
    s.engine.AddGroupEnd(true); // 6
    ASSERT_EQ(s.count(), 7);
    EXPECT_EQ(s.record(3).doubleAt(20), 103);
    EXPECT_EQ(s.record(5).doubleAt(4), 3);
    EXPECT_EQ(s.record(5).doubleAt(12), 3);
    EXPECT_EQ(s.record(5).doubleAt(20), 44);
    EXPECT_EQ(s.record(5).byteAt(29 + 44), 0);
    const TSelectionSet group = listOf(1, 6);
    QByteArray back;
    QBuffer out(&back);
    out.open(QIODevice::ReadWrite);
    EXPECT_EQ(s.engine.ReadRawData(group, &out), 250);
    EXPECT_EQ(back, data);
    EXPECT_EQ(out.pos(), 0);

    // Empty streams, negative layers, no stream.
    QByteArray none;
    QBuffer empty(&none);
    empty.open(QIODevice::ReadOnly);
    EXPECT_EQ(s.engine.AddRawData(1, &empty, true), -1);
    EXPECT_EQ(s.engine.AddRawData(-1, &in, true), -1);
    EXPECT_EQ(s.engine.AddRawData(1, nullptr, true), -1);
    EXPECT_EQ(s.engine.AddRawData(1, &in, false), -1);
    EXPECT_EQ(s.count(), 7);
    EXPECT_EQ(s.engine.ReadRawData(group, nullptr), 0);
    EXPECT_EQ(s.engine.ReadRawData(listOf(1, 5), &out), 0);
    TSelectionSet two = listOf(1, 6);
    two.push_back(1);
    two[0] = 7;
    EXPECT_EQ(s.engine.ReadRawData(two, &out), 0); // the first group end is not the last entry

    // Damaged runs: a chunk skipped, a byte count past the record's room, a wrong chunk total.
    auto damaged = [&](int32_t index, int offset, double value) {
        const TEntityRecord saved = s.record(index);
        TEntityRecord r = saved;
        r.setDoubleAt(offset, value);
        s.engine.PutRecord(r, index);
        QByteArray sink;
        QBuffer b(&sink);
        b.open(QIODevice::ReadWrite);
        const int32_t result = s.engine.ReadRawData(group, &b);
        s.engine.PutRecord(saved, index);
        EXPECT_TRUE(sink.isEmpty());
        return result;
    };
    EXPECT_EQ(damaged(4, 4, 3), -1);
    EXPECT_EQ(damaged(4, 20, 104), -1);
    EXPECT_EQ(damaged(4, 20, 1e300), -1);
    EXPECT_EQ(damaged(4, 20, 0), -1);
    EXPECT_EQ(damaged(3, 12, 4), -1);
    EXPECT_EQ(damaged(3, 20, std::nan("")), -1);
    // Hidden with their layer, the chunks still read.
    (*s.engine.Layers)[1].setVisible(0);
    s.engine.ApplyLayerVisibility();
    back.clear();
    out.seek(0);
    EXPECT_EQ(s.engine.ReadRawData(group, &out), 250);
}

TEST(CadengConstructors, ErasingDeletesWithUndoAndOutOfRangeWritesNothing)
{
    EngineOnImage s;
    TEntityRecord out;
    s.engine.AddLine({-50, 0, 0}, {50, 0, 0}, 0, true, out);
    ASSERT_GT(s.litPixels(), 0);
    s.engine.BeginUndoStep();
    s.engine.EraseRecord(s.record(1), 1, true);
    EXPECT_EQ(s.litPixels(), 0);
    EXPECT_EQ(s.record(1).type(), etDeleted);
    EXPECT_EQ(s.count(), 2); // the slot stays
    s.engine.UpdateRecord(out, 7);
    s.engine.UpdateRecord(out, -1);
    s.engine.PutRecord(out, 9);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.engine.UndoStack->Current()->Count(), 1);
    s.engine.Undo();
    EXPECT_EQ(s.record(1).type(), etLine);
    EXPECT_GT(s.litPixels(), 0);
    // Erasing without deleting only paints.
    s.engine.EraseRecord(s.record(1), 1, false);
    EXPECT_EQ(s.litPixels(), 0);
    EXPECT_EQ(s.record(1).type(), etLine);
}

// Mended: collecting the vertices of a selection compared every new point with all the points
// before it, so a selection of 50,000 joined lines took seconds and a full one minutes. The
// collection of a whole selection must still give what the point-by-point test gives.
TEST(CadengGeometry, SelectionVerticesMatchThePointByPointCollection)
{
    EngineOnImage s;
    TEntityRecord r;
    auto store = [&](TEntityRecord rec) {
        rec.setLayer(0);
        s.engine.Entities->AddRecord(rec);
    };
    const double nan = std::nan("");
    s.engine.AddLine({0, 0, 0}, {1e-25, 0, 1}, -1, false, r), store(r);   // one point: 1e-25 apart
    s.engine.AddLine({1e-19, 0, 0}, {0, 3e-21, 0}, -1, false, r), store(r); // 1e-19 apart: new; 3e-21: not
    s.engine.AddLine({-0.0, 5, 0}, {0.0, 5, 0}, -1, false, r), store(r);  // minus zero is zero
    s.engine.AddNode({nan, 1, 0}, -1, 1, 1, 0, false, r), store(r), store(r); // never found again
    s.engine.AddArc3P({10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, -1, false, r), store(r);
    s.engine.AddLine({10, 0, 0}, {50, 50, 0}, -1, false, r), store(r);   // starts on the arc's first sample
    s.engine.AddCircle3P({60, 0, 0}, {50, 10, 0}, {40, 0, 0}, -1, false, false, r), store(r), store(r);
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        auto coordinate = [&] {
            seed = seed * 1664525u + 1013904223u;
            return double((seed >> 8) % 40) - 20;
        };
        s.engine.AddLine({coordinate(), coordinate(), 0}, {coordinate(), coordinate(), 0}, -1, false, r);
        store(r);
        if (i % 100 == 0)
            s.engine.AddFace4({coordinate(), 0, 0}, {0, coordinate(), 0}, {1, 1, 0}, {2, 2, 0}, -1, false, false, r),
                store(r);
    }
    s.engine.Selection = listOf(1, s.engine.Entities->LastIndex());
    s.engine.Selection.resize(Tcadeng::kSelectionSize);

    std::vector<TRpoint> expected(Tcadeng::kInputPointCount);
    int32_t n = 0;
    for (int32_t i = 1; i <= s.engine.Entities->LastIndex(); ++i)
        n = s.engine.AppendRecordVertices(s.record(i), expected, n);
    ASSERT_GT(n, 400);
    ASSERT_EQ(s.engine.CollectSelectionVertices(), n);
    for (int32_t i = 1; i <= n; ++i) {
        const TRpoint &a = s.engine.InputPoints[i], &b = expected[i];
        ASSERT_TRUE((a.x == b.x || (std::isnan(a.x) && std::isnan(b.x))) && a.y == b.y && a.z == b.z) << i;
    }
    EXPECT_EQ(s.engine.InputPoints[2].x, 1e-19);
    EXPECT_TRUE(std::isnan(s.engine.InputPoints[4].x));
    EXPECT_TRUE(std::isnan(s.engine.InputPoints[5].x));
}

// Mended: the records hidden by a Z band were remembered by their old indices; after a purge or
// a group deletion moved the records, resetting the band showed whatever records had come into
// those slots (records of layers that are off among them) and left the clipped ones hidden.
TEST(CadengLayers, ZBandFollowsItsRecordsWhenSlotsAreRemoved)
{
    EngineOnImage s;
    TEntityRecord out;
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);  // 1: deleted below
    s.engine.AddLine({0, 0, 0}, {1, 0, 9}, 0, true, out);  // 2: outside the band
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 4, true, out);  // 3: its layer off
    s.engine.AddGroupHead(QStringLiteral("G"), 0, true, TGroupAttributes{}, 0); // 4, 5
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, out);  // 6
    s.engine.AddGroupEnd(true);                            // 7
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 4, true, out);  // 8: layer off
    s.engine.AddNode({0, 0, -9}, 0, 1, 1, 0, true, out);   // 9: outside the band
    (*s.engine.Layers)[4].setVisible(0);
    s.engine.ApplyLayerVisibility();
    s.engine.ClipZBand(1, -1);
    ASSERT_EQ(s.engine.ZClippedEntities, (std::vector<int32_t>{2, 9}));
    TEntityRecord deleted = s.record(1);
    deleted.setType(etDeleted);
    s.engine.PutRecord(deleted, 1);
    s.engine.Purge(); // 2 -> 1, 3 -> 2, ..., 9 -> 8
    EXPECT_EQ(s.engine.ZClippedEntities, (std::vector<int32_t>{1, 8}));
    s.engine.DeleteGroup(3); // the group 3..6 goes: 8 -> 4
    EXPECT_EQ(s.engine.ZClippedEntities, (std::vector<int32_t>{1, 4}));
    s.engine.ResetZClipping();
    ASSERT_EQ(s.count(), 5);
    EXPECT_EQ(s.record(1).type(), etLine);
    EXPECT_EQ(s.record(2).type(), -etLine); // still off with its layer
    EXPECT_EQ(s.record(3).type(), -etLine);
    EXPECT_EQ(s.record(4).type(), etNode);
}

TEST(CadengGeometry, ChainingOnASelectionListHoldsItsCountToTheList)
{
    EngineOnImage s;
    TEntityRecord line;
    s.engine.AddLine({0, 0, 0}, {1, 0, 0}, 0, true, line);
    s.engine.AddLine({0, 0, 0}, {0, 1, 0}, 0, true, line);
    const TSelectionSet list{2, 1, 2};
    TRpoint a{0, 0, 0}, b{1, 0, 0};
    EXPECT_FALSE(s.engine.ChainSegmentPoints(a, b, list, 1)); // as with the count-first array
    EXPECT_EQ(a.x, 1);
    // A count beyond the list: entries past its end are neither read nor taken as present.
    const TSelectionSet lying{1000, 1, 2};
    TRpoint c{0, 1, 0}, d{0, 0, 0};
    EXPECT_TRUE(s.engine.ChainSegmentPoints(c, d, lying, 5));
    EXPECT_EQ(c.y, 1);
    EXPECT_FALSE(s.engine.ChainSegmentPoints(c, d, lying, 2));
    EXPECT_EQ(c.y, 0);
}
