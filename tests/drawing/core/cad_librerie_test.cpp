/*
 * Checks the geometry behind the drawing entities with figures that can be worked out by hand. The
 * first tests cover angles, offsets, rotation matrices and the circle through three points; the
 * later ones apply them to whole records that are moved, scaled, rotated or placed. Results are
 * compared within a small tolerance where rounding can enter, and exactly where a value must be
 * left alone. Matrix and arc angles are in radians, text angles in degrees.
 */
#include "drawing/core/cad_librerie.h"
#include "support/drawing/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace drawing;
using testsupport::expectPoint;

namespace {

constexpr double kPi = std::numbers::pi;

// Builds an arc record whose stored points agree with its angles. The points are copied first
// because CircleThrough3Points may exchange the first and third to make the arc counter-clockwise,
// and the record must hold them in that final order.
TEntityRecord arcRecord(const TRpoint &a, const TRpoint &b, const TRpoint &c)
{
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(kShapeArc);
    TRpoint p1 = a, p2 = b, p3 = c, centre;
    double radius = 0, start = 0, sweep = 0;
    CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, true);
    r.setP1(p1);
    r.setP2(p2);
    r.setP3(p3);
    r.setP4(centre);
    r.setRadius(radius);
    r.setStartAngle(start);
    r.setSweep(sweep);
    return r;
}

// The angle is in degrees, unlike the start and sweep of an arc.
TEntityRecord textRecord(double x, double y, double height, double angle)
{
    TEntityRecord r;
    r.setType(etText);
    r.setP1({x, y, 0});
    r.setText(QStringLiteral("ABC"));
    r.setTextHeight(height);
    r.setTextAngle(angle);
    return r;
}

} // namespace

TEST(cad_librerie, VectorAngleCoversEveryQuadrant)
{
    struct Case {
        double dx, dy, angle;
    };
    // The dx of 1e-11 counts as zero: its true angle would be about 2e-12 short of a quarter turn,
    // outside the tolerance of 1e-12.
    const Case cases[] = {
        {1, 0, 0},           {-1, 0, kPi},      {1e-11, 5, kPi / 2}, {0, -3, 1.5 * kPi},
        {1, 1, kPi / 4},     {-1, -1, 1.25 * kPi}, {1, -1, 1.75 * kPi}, {-1, 1, 0.75 * kPi},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(VectorAngle2D(c.dx, c.dy), c.angle, 1e-12) << c.dx << "," << c.dy;
    // A direction just below the x axis must stay just under a full turn, neither wrapping to 0
    // nor reaching 2 pi.
    const double nearTurn = VectorAngle2D(1, -1e-12);
    EXPECT_LT(nearTurn, 2 * kPi);
    EXPECT_GT(nearTurn, 2 * kPi - 1e-9);
}

TEST(cad_librerie, LineOffsetIsSignedAndOnlyForLines)
{
    TEntityRecord l;
    l.setType(etLine);
    l.setP1({0, 0, 0});
    l.setP2({10, 0, 0});
    // Positive lies to the left when looking from p1 to p2, negative to the right.
    EXPECT_NEAR(LineOffsetOfPoint(l, {5, 2, 0}), 2, 1e-12);
    EXPECT_NEAR(LineOffsetOfPoint(l, {5, -3, 0}), -3, 1e-12);
    l.setType(static_cast<int8_t>(-1)); // a hidden line is not "a line" here
    EXPECT_EQ(LineOffsetOfPoint(l, {5, 2, 0}), 0);
    TEntityRecord t = textRecord(0, 0, 1, 0);
    EXPECT_EQ(LineOffsetOfPoint(t, {5, 2, 0}), 0);
    // The copy carries the hidden type too, so both records are made lines again before the angle
    // is measured.
    TEntityRecord b = l;
    b.setType(etLine);
    l.setType(etLine);
    b.setP2({0, 10, 0});
    EXPECT_NEAR(AngleBetweenLineRecords(l, b), kPi / 2, 1e-12);
    EXPECT_NEAR(AngleBetweenLineRecords(b, l), -kPi / 2, 1e-12);
}

TEST(cad_librerie, AxisRotationIsRightHandedAboutTheAxis)
{
    TMatrix3 m;
    // Two equal points give no axis, so the result is the identity whatever the angle.
    AxisRotationMatrix({1, 1, 1}, {1, 1, 1}, m, 1.0);
    EXPECT_EQ(m, IdentityMatrix3());
    const double t = 0.3;
    AxisRotationMatrix({0, 0, 0}, {0, 0, 5}, m, t);
    TRpoint v{1, 0, 0};
    expectPoint(MatrixTimesPoint(v, m), std::cos(t), std::sin(t), 0);
    AxisRotationMatrix({2, 0, 0}, {7, 0, 0}, m, t); // d = 0
    v = {0, 1, 0};
    expectPoint(MatrixTimesPoint(v, m), 0, std::cos(t), std::sin(t));
    // Reversing the axis reverses the turn, hence the minus sign on z.
    AxisRotationMatrix({0, 0, 0}, {-3, 0, 0}, m, t);
    v = {0, 1, 0};
    expectPoint(MatrixTimesPoint(v, m), 0, std::cos(t), -std::sin(t));
    // An oblique axis: its own direction stays put.
    AxisRotationMatrix({0, 0, 0}, {1, 2, 3}, m, 1.1);
    v = {1, 2, 3};
    expectPoint(MatrixTimesPoint(v, m), 1, 2, 3);
}

TEST(cad_librerie, PlaneAxesRefuseDegeneratePoints)
{
    TMatrix3 m = IdentityMatrix3();
    EXPECT_FALSE(PlaneAxesFrom3Points({0, 0, 0}, {0, 0, 0}, {1, 1, 0}, m));
    // Three points on one line span no plane, just as two equal points give no first axis.
    EXPECT_FALSE(PlaneAxesFrom3Points({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, m));
    // The sides of length 2 and 3 come out as unit axes, which here form the identity.
    ASSERT_TRUE(PlaneAxesFrom3Points({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, m));
    EXPECT_EQ(m, IdentityMatrix3());
}

TEST(cad_librerie, CircleThroughThreePoints)
{
    // Start values that no case computes, so an untouched output can be told from a written one.
    TRpoint centre{9, 9, 9};
    double radius = 7, start = 7, sweep = 7;
    // Collinear: nothing changes.
    TRpoint a{0, 0, 0}, b{1, 1, 0}, c{2, 2, 0};
    CircleThrough3Points(a, b, c, centre, radius, start, sweep, true);
    expectPoint(centre, 9, 9, 9);
    EXPECT_EQ(radius, 7);
    // A vertical plane: only centre.z.
    a = {0, 0, 0}, b = {0, 0, 3}, c = {0, 0, 6};
    // Seen from above these points are on one line; the height found, 2, is the mean of 0, 1 and
    // 5.
    TRpoint v1{0, 0, 0}, v2{1, 0, 1}, v3{2, 0, 5};
    CircleThrough3Points(v1, v2, v3, centre, radius, start, sweep, true);
    EXPECT_NEAR(centre.z, 2, 1e-12);
    EXPECT_EQ(centre.x, 9);
    EXPECT_EQ(radius, 7);
    // Counter-clockwise quarter arc on the unit circle about (1, 1).
    a = {2, 1, 0}, b = {1 + std::sqrt(0.5), 1 + std::sqrt(0.5), 0}, c = {1, 2, 0};
    CircleThrough3Points(a, b, c, centre, radius, start, sweep, true);
    expectPoint(centre, 1, 1, 0);
    EXPECT_NEAR(radius, 1, 1e-12);
    EXPECT_NEAR(start, 0, 1e-12);
    EXPECT_NEAR(sweep, kPi / 2, 1e-12);
    // Given clockwise: the caller's first and third points are exchanged.
    a = {1, 2, 0}, c = {2, 1, 0};
    CircleThrough3Points(a, b, c, centre, radius, start, sweep, true);
    expectPoint(a, 2, 1, 0);
    expectPoint(c, 1, 2, 0);
    EXPECT_NEAR(sweep, kPi / 2, 1e-12);
    // An arc through the +x direction: start beyond its end.
    a = {1, -1, 0}, b = {3, 1, 0}, c = {1, 3, 0};
    // About the centre (1, 1) the arc runs from 270 to 90 degrees, so a full turn is added: 90 -
    // 270 + 360 = 180.
    CircleThrough3Points(a, b, c, centre, radius, start, sweep, true);
    EXPECT_NEAR(start, 1.5 * kPi, 1e-12);
    EXPECT_NEAR(sweep, kPi, 1e-12);
    // With the last argument false the result is a whole circle, starting at 0 whatever the first
    // point.
    CircleThrough3Points(a, b, c, centre, radius, start, sweep, false);
    EXPECT_EQ(start, 0);
    EXPECT_NEAR(sweep, 2 * kPi, 1e-15);
}

TEST(cad_librerie, MoveTouchesThePointsOfEachType)
{
    TEntityRecord r;
    r.setType(static_cast<int8_t>(-1)); // hidden records move too
    r.setP1({1, 1, 1});
    r.setP2({2, 2, 2});
    r.setP3({3, 3, 3});
    MoveEntityRecord(r, 1, 2, 3);
    expectPoint(r.p1(), 2, 3, 4);
    expectPoint(r.p2(), 3, 4, 5);
    // A line has two points, so p3 is left where it was.
    expectPoint(r.p3(), 3, 3, 3);
    r.setType(etGroupHead);
    MoveEntityRecord(r, 1, 1, 1);
    // A group head keeps its points when moved.
    expectPoint(r.p1(), 2, 3, 4);
}

TEST(cad_librerie, ScalingAnArcDoublesItsRadiusAndKeepsItsAngles)
{
    TEntityRecord r = arcRecord({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    const double start = r.startAngle(), sweep = r.sweep();
    ScaleEntityRecord({0, 0, 0}, {}, true, 2, 2, 1, r);
    EXPECT_NEAR(r.radius(), 2, 1e-12);
    EXPECT_NEAR(r.startAngle(), start, 1e-12);
    EXPECT_NEAR(r.sweep(), sweep, 1e-12);
    expectPoint(r.p2(), 0, 2, 0);
}

TEST(cad_librerie, ScalingATextUsesTheMeanOfTheFactors)
{
    TEntityRecord t = textRecord(1, 1, 2, 0);
    // The height takes the mean of the x and y factors alone: 2 * (2 + 4) / 2 = 6. The position
    // takes each factor on its own axis.
    ScaleEntityRecord({0, 0, 0}, {}, true, 2, 4, 1, t);
    EXPECT_NEAR(t.textHeight(), 6, 1e-12);
    expectPoint(t.p1(), 2, 4, 0);
    // Directional: the component along u is stretched by sx.
    TEntityRecord l;
    l.setType(etLine);
    l.setP1({1, 1, 0});
    l.setP2({3, 5, 0});
    // From the base (1, 1), p2 lies 2 along u, which becomes 6 and gives x = 7; its y stays 5. The
    // factors of 99 must have no effect in this mode.
    ScaleEntityRecord({1, 1, 0}, {1, 0, 0}, false, 3, 99, 99, l);
    expectPoint(l.p1(), 1, 1, 0);
    expectPoint(l.p2(), 7, 5, 0);
}

// Mended: hidden records were skipped by scaling while move and rotate handled them, so a
// scaled selection left its hidden parts behind.
TEST(cad_librerie, HiddenRecordsAreScaledLikeShownOnes)
{
    TEntityRecord shown;
    shown.setType(etNode);
    shown.setP1({2, 2, 2});
    shown.setNodeSize(1);
    TEntityRecord hidden = shown;
    hidden.setType(static_cast<int8_t>(-etNode));
    ScaleEntityRecord({0, 0, 0}, {}, true, 3, 3, 3, shown);
    ScaleEntityRecord({0, 0, 0}, {}, true, 3, 3, 3, hidden);
    expectPoint(hidden.p1(), 6, 6, 6);
    EXPECT_EQ(hidden.nodeSize(), 3);
    EXPECT_EQ(hidden.type(), -etNode);
    // With the sign of the type put back, the comparison covers every byte of the two records.
    hidden.setType(etNode);
    EXPECT_EQ(hidden, shown);
}

TEST(cad_librerie, RotatingATextTurnsItsAngleWithItsPosition)
{
    TMatrix3 m;
    AxisRotationMatrix({0, 0, 0}, {0, 0, 1}, m, kPi / 2);
    TEntityRecord t = textRecord(10, 0, 1, 30);
    RotateEntityRecord(t, m);
    expectPoint(t.p1(), 0, 10, 0);
    // The quarter turn of the matrix is added in degrees: 30 + 90 = 120.
    EXPECT_NEAR(t.textAngle(), 120, 1e-9);
    // Whole turns are taken out, keeping the sign.
    t = textRecord(10, 0, 1, 300);
    RotateEntityRecord(t, m);
    // 300 + 90 = 390, less one whole turn of 360.
    EXPECT_NEAR(t.textAngle(), 30, 1e-9);
    // A text of height 0 keeps its angle.
    TEntityRecord flat = textRecord(10, 0, 0, 30);
    RotateEntityRecord(flat, m);
    EXPECT_EQ(flat.textAngle(), 30);
}

TEST(cad_librerie, RotatingAnArcAboutTheVerticalRebuildsIt)
{
    TEntityRecord r = arcRecord({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    TMatrix3 m;
    AxisRotationMatrix({0, 0, 0}, {0, 0, 1}, m, kPi / 2);
    RotateEntityRecord(r, m);
    // The half circle started at 0, so a quarter turn moves its start to pi / 2 and leaves the
    // sweep at pi.
    EXPECT_NEAR(r.startAngle(), kPi / 2, 1e-9);
    EXPECT_NEAR(r.sweep(), kPi, 1e-9);
    // About x: points turn, angles stay.
    TEntityRecord s = arcRecord({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    AxisRotationMatrix({0, 0, 0}, {1, 0, 0}, m, kPi / 2);
    RotateEntityRecord(s, m);
    // The turned arc stands upright and looks like a straight line from above, so its angles can
    // no longer be measured in the xy plane.
    expectPoint(s.p2(), 0, 0, 1);
    EXPECT_NEAR(s.startAngle(), 0, 1e-12);
    EXPECT_NEAR(s.sweep(), kPi, 1e-12);
}

TEST(cad_librerie, PlaceMovesScalesRotatesAndInserts)
{
    TEntityRecord l;
    l.setType(etLine);
    l.setP1({11, 10, 0});
    l.setP2({12, 10, 0});
    TMatrix3 m;
    AxisRotationMatrix({0, 0, 0}, {0, 0, 1}, m, kPi / 2);
    // Worked for p1: (11, 10) less the base is (1, 0), scaled (2, 0), turned (0, 2), and inserted
    // at (100, 0) it becomes (100, 2).
    PlaceEntityRecord({10, 10, 0}, {100, 0, 0}, m, 2, 2, 1, l);
    expectPoint(l.p1(), 100, 2, 0);
    expectPoint(l.p2(), 100, 4, 0);
}

TEST(cad_librerie, UnitVectorsAndNormalisation)
{
    TRpoint v;
    // A vector this short counts as having no direction and yields zero, not a unit vector along
    // z.
    NormalizeVector3({0, 0, 1e-11}, v);
    expectPoint(v, 0, 0, 0);
    NormalizeVector3({3, 0, 4}, v);
    expectPoint(v, 0.6, 0, 0.8);
    // Both angles are in degrees: the first turns about z from the x axis, the second raises the
    // vector towards z.
    UnitVectorFromAngles(v, 90, 0);
    expectPoint(v, 0, 1, 0);
    UnitVectorFromAngles(v, 0, 90);
    expectPoint(v, 0, 0, 1);
}
