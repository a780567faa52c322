/*
 * Checks three lists used for drawing work: crossing points along a segment, 3D faces by height,
 * and polyline vertices, together with the sampling of arcs into points. Small builders supply
 * entity records that differ just in the values under test. Positions count from 1 in the lists
 * and in the sample buffers, whose slot 0 stays unused.
 */
#include "drawing/core/CurveObj.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

TEntityRecord face(double z1, double z2, double z3, double z4, uint8_t flags = kShapeFace)
{
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(flags);
    r.setP1({0, 0, z1});
    r.setP2({1, 0, z2});
    r.setP3({1, 1, z3});
    r.setP4({0, 1, z4});
    return r;
}

// P4 is the centre here, so with radius 2 the angle 0 falls on (12, 20) and a quarter turn on (10,
// 22), both at height 3.
TEntityRecord arc(double start, double sweep, uint8_t flags = kShapeArc)
{
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(flags);
    r.setP4({10, 20, 3});
    r.setRadius(2);
    r.setStartAngle(start);
    r.setSweep(sweep);
    return r;
}

} // namespace

TEST(TlistSezioneCAD, SegmentEndsAndCrossingsInOrder)
{
    TlistSezioneCAD list;
    list.SetSegment({0, 0, 0}, {10, 0, 10});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetPoint(1).t, 0);
    EXPECT_EQ(list.GetPoint(2).t, 1);
    EXPECT_EQ(list.GetPoint(2).x, 10);
    const TSplitPoint none = list.GetPoint(3);
    EXPECT_EQ(none.x + none.y + none.z + none.t, 0);

    // Added out of order on purpose: the list sorts by t, giving 0, 0.3, 0.7, 1. The height comes
    // from the list's own segment, 0.3 * 10 = 3, not from the crossing one at 0.
    list.AddIntersection({7, -1, 0}, {7, 1, 0}, false);
    list.AddIntersection({3, 1, 0}, {3, -1, 0}, false);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_NEAR(list.GetPoint(2).t, 0.3, 1e-12);
    EXPECT_NEAR(list.GetPoint(2).z, 3, 1e-12);
    EXPECT_NEAR(list.GetPoint(3).t, 0.7, 1e-12);
    // Not on the other segment / beyond the segment's end.
    list.AddIntersection({5, 1, 0}, {5, 3, 0}, false);
    list.AddIntersection({11, -1, 0}, {11, 1, 0}, false);
    EXPECT_EQ(list.Count(), 4);
    // The z test: the other segment at z 0 meets the sloping one only at its start.
    list.AddIntersection({5, -1, 0}, {5, 1, 0}, true);
    EXPECT_EQ(list.Count(), 4);
    // Halfway along, the sloping segment is at height 5, so this one passes the z test.
    list.AddIntersection({5, -1, 5}, {5, 1, 5}, true);
    EXPECT_EQ(list.Count(), 5);
}

TEST(TlistSezioneCAD, NearDuplicatesAndNearParallelsAreRefused)
{
    TlistSezioneCAD list;
    list.SetSegment({0, 0, 0}, {1, 0, 0});
    // This point and the next lie within 0.001 of the start and the end, so both are refused.
    list.Add({0.0005, 0, 0, 0.0005});
    list.Add({1.0008, 0, 0, 1.0008});
    EXPECT_EQ(list.Count(), 2);
    list.Add({0.5, 0, 0, 0.5});
    EXPECT_EQ(list.Count(), 3);
    double tA = 0, tB = 0;
    // Direction cross product 0.0005.
    EXPECT_EQ(list.IntersectSegments({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.0005, 0}, false, tA, tB), 0);
    EXPECT_EQ(tA, -1);
    // They cross at (1, 0), a quarter of the way from (1, -1) to (1, 3); counted from the far end
    // that makes tB 0.75.
    EXPECT_EQ(list.IntersectSegments({0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 3, 0}, false, tA, tB), 1);
    EXPECT_NEAR(tA, 0.5, 1e-12);
    EXPECT_NEAR(tB, 0.75, 1e-12); // from Be towards Bs
}

// A face ranks by its highest corner, here 5, 3 and 2 for the indexes 11, 10 and 14. A negated
// type code keeps an entity out.
TEST(TListaFacce3d, FacesComeHighestFirst)
{
    TListaFacce3d list;
    list.AddFace(face(1, 3, 3, 2), 10);
    list.AddFace(face(5, 0, 0, 0, kShapeSolid), 11);
    list.AddFace(face(9, 9, 9, 9, kShapeArc), 12);  // an arc is no face
    TEntityRecord hidden = face(7, 7, 7, 7);
    hidden.setType(static_cast<int8_t>(-etShape));
    list.AddFace(hidden, 13);
    list.AddFace(face(2, 0, 0, 0), 14);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetFace(1).index, 11);
    EXPECT_EQ(list.GetFace(2).index, 10);
    EXPECT_EQ(list.GetFace(2).z, 3);
    EXPECT_EQ(list.GetFace(3).index, 14);
    EXPECT_THROW(list.GetFace(4), EListIndexError);
    EXPECT_THROW(list.GetFace(0), EListIndexError);
}

TEST(TListaVerticiPolilinea, VerticesWithoutDuplicates)
{
    TListaVerticiPolilinea list;
    TEntityRecord l;
    l.setType(etLine);
    l.setP1({0, 0, 0});
    l.setP2({1, 0, 0});
    list.AddLine(l);
    list.AddLine(l);
    EXPECT_EQ(list.Count(), 2);
    // Vertices are compared by position within a small tolerance; differing extra values do not
    // make a new one.
    list.Add({1 + 5e-7, 0, 0, 7, 8});
    EXPECT_EQ(list.Count(), 2);
    list.Insert({5, 5, 5, 7, 8}, 1);
    EXPECT_EQ(list.GetVertex(1).x, 5);
    EXPECT_EQ(list.GetVertex(1).extra1, 7);
    EXPECT_EQ(list.GetVertex(1).extra2, 0);
    EXPECT_THROW(list.Insert({}, 5), EListIndexError);
    // One past the last vertex is the highest position allowed. Unlike Add, Insert does not look
    // for duplicates: (0, 0, 0) is already in the list.
    list.Insert({}, 4);
    EXPECT_EQ(list.Count(), 4);
    // Put and Delete ignore a position outside the list, where Insert throws.
    list.PutVertex(9, {1, 1, 1, 1, 1});
    list.Delete(9);
    EXPECT_EQ(list.Count(), 4);
    list.Delete(1);
    EXPECT_EQ(list.GetVertex(1).x, 0);
    EXPECT_EQ(list.GetVertex(0).x, 0);
    TEntityRecord a = arc(0, kPi / 2);
    a.setP1({1, 1, 1});
    a.setP2({2, 2, 2});
    a.setP3({3, 3, 3});
    list.AddEntity(a);
    EXPECT_EQ(list.Count(), 6);
    a.setFlags(kShapeCircle);
    list.AddEntity(a); // circles give no vertices here
    EXPECT_EQ(list.Count(), 6);
}

TEST(TListaVerticiPolilinea, ArcSampling)
{
    TListaVerticiPolilinea list;
    std::vector<TRpoint> buffer(1001);
    int count = 0;
    // `count` goes in as the number of slots already used and comes out as the new total, hence
    // the reset to 0 before the later calls.
    list.ArcSamplePoints(arc(0, kPi / 2), buffer, true, count);
    ASSERT_EQ(count, 17);
    EXPECT_NEAR(buffer[1].x, 12, 1e-12);
    EXPECT_NEAR(buffer[17].y, 22, 1e-12);
    EXPECT_EQ(buffer[17].z, 3);
    count = 0;
    list.ArcSamplePoints(arc(0, kPi / 2), buffer, false, count);
    EXPECT_NEAR(buffer[1].y, 22, 1e-12);
    count = 0;
    list.ArcSamplePoints(arc(1, 1, kShapeCircle), buffer, true, count);
    EXPECT_EQ(count, 62);
    list.AddArcPoints(arc(1, 1, kShapeCircle), true);
    EXPECT_EQ(list.Count(), 61); // the closing point is the first again
}

TEST(TListaVerticiPolilinea, HugeSweepsAndTinyStepsStayInsideTheBuffer)
{
    TListaVerticiPolilinea list;
    std::vector<TRpoint> buffer(101);
    int count = 90;
    // Ten free slots remain after the 90 in use, so sampling stops at 100 whatever the sweep asks
    // for.
    list.ArcSamplePoints(arc(0, 1e9), buffer, true, count);
    EXPECT_EQ(count, 100);
    list.ArcStep = 0;
    count = 0;
    list.ArcSamplePoints(arc(0, kPi), buffer, true, count);
    EXPECT_EQ(count, 100);
    list.ArcStep = 1e-300;
    // Sweep divided by step overflows a double here, so the number of points must be limited
    // before it is used as an integer.
    list.AddArcPoints(arc(0, 1e300), true);
    EXPECT_LE(list.Count(), TListaVerticiPolilinea::kArcBufferSlots);
    count = 99;
    list.ArcSamplePoints(arc(0, kPi), buffer, true, count); // no room for even three points
    EXPECT_EQ(count, 99);
}
