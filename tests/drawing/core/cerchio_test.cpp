#include "drawing/core/CurveObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

Tcerchio circle(double cx, double cy, double r, double start = 0.0, double sweep = 2 * kPi, bool arc = false)
{
    Tcerchio c;
    EXPECT_TRUE(c.SetCircle(arc, cx, cy, r, start, sweep));
    return c;
}

TRpoint onCircle(const Tcerchio &c, double angle, double z = 0.0)
{
    return {c.cx + c.radius * std::cos(angle), c.cy + c.radius * std::sin(angle), z};
}

double dist(const TRpoint &a, const TRpoint &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

TEST(Tcerchio, SetCircleReducesTheStartAndKeepsTheEquation)
{
    Tcerchio c;
    EXPECT_EQ(c.D, 0.0);
    EXPECT_EQ(c.radius, 0.0);
    EXPECT_FALSE(c.arc);

    ASSERT_TRUE(c.SetCircle(true, 3, -4, 2, 7, 1));
    EXPECT_DOUBLE_EQ(c.start, 7 - 2 * kPi);
    EXPECT_DOUBLE_EQ(c.D, -6);
    EXPECT_DOUBLE_EQ(c.E, 8);
    EXPECT_DOUBLE_EQ(c.F, 9 + 16 - 4);
    c.SetCircle(true, 0, 0, 1, -2 * kPi, 1);
    EXPECT_EQ(c.start, 0.0);
    c.SetCircle(true, 0, 0, 1, 13, 1);
    EXPECT_NEAR(c.start, 13 - 4 * kPi, 1e-12);
    c.SetCircle(true, 0, 0, 1, -13, 1);
    EXPECT_NEAR(c.start, -13 + 4 * kPi, 1e-12);

    // Non-finite input is turned down and the object keeps what it had.
    EXPECT_FALSE(c.SetCircle(true, std::nan(""), 0, 1, 0, 1));
    EXPECT_FALSE(c.SetCircle(true, 0, 0, INFINITY, 0, 1));
    EXPECT_EQ(c.radius, 1.0);
}

TEST(Tcerchio, ProjectionHonoursTheArcAndItsWrapPast2Pi)
{
    const Tcerchio full = circle(10, 20, 5);
    for (double a : {0.0, 1.0, kPi, 4.0, 2 * kPi - 1e-3}) {
        double x = 10 + 9 * std::cos(a), y = 20 + 9 * std::sin(a), angle = 0;
        EXPECT_TRUE(full.ProjectPoint(x, y, angle)) << a;
        EXPECT_NEAR(std::hypot(x - 10, y - 20), 5, 1e-12);
    }
    // A point straight east gets the angle 2 pi, not 0.
    double x = 30, y = 20, angle = 0;
    full.ProjectPoint(x, y, angle);
    EXPECT_DOUBLE_EQ(angle, 2 * kPi);
    EXPECT_NEAR(x, 15, 1e-12);

    // Arc from 270 degrees across east to 90 degrees.
    const Tcerchio wrap = circle(0, 0, 1, 1.5 * kPi, kPi, true);
    struct Case {
        double angle;
        bool on;
    };
    const Case cases[] = {{0.1, true},       {kPi / 2 - 0.01, true}, {kPi / 2 + 0.01, false},
                          {kPi, false},      {1.5 * kPi + 0.01, true}, {1.5 * kPi - 0.01, false},
                          {2 * kPi - 0.1, true}};
    for (const Case &c : cases) {
        double px = 3 * std::cos(c.angle), py = 3 * std::sin(c.angle), a = 0;
        EXPECT_EQ(wrap.ProjectPoint(px, py, a), c.on) << c.angle;
    }

    double fx = 0, fy = 0, fromStart = -1;
    EXPECT_NEAR(wrap.DistanceToArc(fx, fy, 2 * std::cos(kPi / 4), 2 * std::sin(kPi / 4), fromStart), 1.0, 1e-12);
    EXPECT_NEAR(fromStart, 0.75 * kPi, 1e-12);
    EXPECT_NEAR(fx, std::cos(kPi / 4), 1e-12);
    EXPECT_EQ(wrap.DistanceToArc(fx, fy, -2, 0, fromStart), -1.0);
}

TEST(Tcerchio, TangentPointsIncludingVerticalAndSlopeMinusOneTangents)
{
    struct Case {
        const char *what;
        double cx, cy, r, ox, oy;
    };
    // Expected points from the right angle at the touch point: C + r (cos, sin)(phi +- beta),
    // with phi the direction from C to O and cos beta = r / |CO|.
    const Case cases[] = {
        {"general", 3, 4, 2, 10, -1},
        {"slope -1 tangent", 0, 0, 1, std::sqrt(2.0), 0},
        {"slope -1 and slope +1 off origin", 50, 60, 1, 50, 60 + std::sqrt(2.0)},
        {"vertical tangent", 5, 0, 5, 0, 10},
        {"vertical tangent, other side", -5, 0, 5, 0, -10},
        {"vertical and horizontal", 0, 0, 1, 1, 1},
        {"far away, large coordinates", 1000.5, 2000.25, 30, 1800, 2500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Tcerchio circ = circle(c.cx, c.cy, c.r);
        const TRpoint o{c.ox, c.oy, 7.5};
        TRpoint t1{-1, -1, -1}, t2{-1, -1, -1};
        ASSERT_TRUE(circ.TangentPoints(t1, o, t2));
        const double d = std::hypot(c.ox - c.cx, c.oy - c.cy);
        const double phi = std::atan2(c.oy - c.cy, c.ox - c.cx);
        const double beta = std::acos(c.r / d);
        const TRpoint e1 = onCircle(circ, phi + beta), e2 = onCircle(circ, phi - beta);
        const double tol = 1e-9 * (1 + d);
        const bool direct = dist(t1, e1) < tol && dist(t2, e2) < tol;
        const bool swapped = dist(t1, e2) < tol && dist(t2, e1) < tol;
        EXPECT_TRUE(direct || swapped) << t1.x << "," << t1.y << " " << t2.x << "," << t2.y;
        EXPECT_EQ(t1.z, 7.5);
        // The circle itself is not moved by the computation.
        EXPECT_EQ(circ.cx, c.cx);
        EXPECT_DOUBLE_EQ(circ.D, -2 * c.cx);
    }

    // Away from the vertical and slope -1 figures the slots stay what they always were: the
    // first point from the root (-b - sqrt(disc)) / 2a of the slope equation.
    {
        TRpoint t1, t2;
        ASSERT_TRUE(circle(3, 4, 2).TangentPoints(t1, {10, -1, 0}, t2));
        EXPECT_NEAR(t1.x, 2.2477567208998988, 1e-12);
        EXPECT_NEAR(t1.y, 2.1468594092598567, 1e-12);
        EXPECT_NEAR(t2.x, 4.509000035856859, 1e-12);
        EXPECT_NEAR(t2.y, 5.3126000501996025, 1e-12);
    }

    const Tcerchio unit = circle(0, 0, 1);
    TRpoint t1, t2;
    EXPECT_FALSE(unit.TangentPoints(t1, {0.5, 0.2, 0}, t2)); // inside
    EXPECT_EQ(unit.cx, 0.0);
    ASSERT_TRUE(unit.TangentPoints(t1, {0, 1, 0}, t2)); // on the circle: both at the point
    EXPECT_NEAR(dist(t1, {0, 1, 0}), 0, 1e-12);
    EXPECT_NEAR(dist(t2, {0, 1, 0}), 0, 1e-12);
    EXPECT_FALSE(unit.TangentPoints(t1, {std::nan(""), 1, 0}, t2));

    TRpoint pick;
    ASSERT_TRUE(unit.TangentPointNearPick(pick, {0.7, -0.8, 0}, {std::sqrt(2.0), 0, 0}));
    EXPECT_NEAR(pick.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(pick.y, -std::sqrt(0.5), 1e-12);
    ASSERT_TRUE(unit.TangentPointNearPick(pick, {0.7, 0.8, 0}, {std::sqrt(2.0), 0, 0}));
    EXPECT_NEAR(pick.y, std::sqrt(0.5), 1e-12);
    EXPECT_FALSE(unit.TangentPointNearPick(pick, {0, 0, 0}, {0, 0, 0}));
}

TEST(Tcerchio, IntersectLineSegmentsInfiniteLinesAndArcs)
{
    const Tcerchio c = circle(0, 0, 5);
    TRpoint p1{-1, -1, -1}, p2{-1, -1, -1};

    // Crossing segment, z interpolated.
    ASSERT_EQ(c.IntersectLine(p1, {-10, 3, 0}, {10, 3, 20}, p2, false), 2);
    EXPECT_NEAR(p1.x, 4, 1e-12);
    EXPECT_NEAR(p1.z, 14, 1e-12);
    EXPECT_NEAR(p2.x, -4, 1e-12);
    EXPECT_NEAR(p2.z, 6, 1e-12);

    // Segment ending exactly on the circle counts that end.
    p1 = p2 = {-1, -1, -1};
    ASSERT_EQ(c.IntersectLine(p1, {0, 0, 0}, {3, 4, 0}, p2, false), 1);
    EXPECT_NEAR(p1.x, 3, 1e-12);
    EXPECT_EQ(p2.x, -1.0); // left as it was

    // Tangent line: one point counted twice.
    ASSERT_EQ(c.IntersectLine(p1, {-10, 5, 0}, {10, 5, 0}, p2, false), 2);
    EXPECT_NEAR(dist(p1, p2), 0, 1e-12);
    EXPECT_NEAR(p1.y, 5, 1e-12);

    // Short segment inside: nothing on the segment, two on the line.
    EXPECT_EQ(c.IntersectLine(p1, {0, 0, 0}, {1, 0, 0}, p2, false), 0);
    ASSERT_EQ(c.IntersectLine(p1, {0, 0, 0}, {1, 0, 0}, p2, true), 2);
    EXPECT_NEAR(p1.x, 5, 1e-12);
    EXPECT_NEAR(p2.x, -5, 1e-12);
    EXPECT_EQ(c.IntersectLine(p1, {-10, 6, 0}, {10, 6, 0}, p2, true), 0); // misses

    // The upper half arc takes only the upper crossing.
    const Tcerchio upper = circle(0, 0, 5, 0, kPi, true);
    ASSERT_EQ(upper.IntersectLine(p1, {-3, -10, 0}, {-3, 10, 0}, p2, false), 1);
    EXPECT_NEAR(p1.y, 4, 1e-12);
}

TEST(Tcerchio, ZeroLengthLineOnAnInfiniteLineFindsNothing)
{
    // Both "no root" markers of a line without direction used to pass as crossings once the
    // segment limits were lifted.
    const Tcerchio c = circle(0, 0, 5);
    TRpoint p1{-1, -1, -1}, p2{-1, -1, -1};
    EXPECT_EQ(c.IntersectLine(p1, {1, 1, 0}, {1, 1, 0}, p2, true), 0);
    EXPECT_EQ(c.IntersectLine(p1, {1, 1, 0}, {1, 1, 0}, p2, false), 0);
    EXPECT_EQ(p1.x, -1.0);
}

TEST(Tcerchio, SortedCrossingsAndCircleAndArcIntersections)
{
    // Arc from 90 degrees to 270 degrees; a horizontal segment meets it on the left only, a
    // vertical one through the centre at both ends of the arc.
    const Tcerchio left = circle(0, 0, 5, kPi / 2, kPi, true);
    double a1 = -1, a2 = -1;
    TRpoint p1, p2;
    ASSERT_EQ(left.IntersectLineSorted(a1, a2, p1, p2, {0, -10, 0}, {0, 10, 0}), 2);
    EXPECT_NEAR(p1.y, 5, 1e-12); // the start end comes first although the segment meets it last
    EXPECT_NEAR(a1, 0, 1e-12);
    EXPECT_NEAR(a2, kPi, 1e-12);
    EXPECT_NEAR(p2.y, -5, 1e-12);

    const Tcerchio a = circle(0, 0, 5);
    const Tcerchio b = circle(8, 0, 5);
    EXPECT_EQ(a.IntersectCircle(circle(0, 0, 3), p1, p2), 0); // concentric
    ASSERT_EQ(a.IntersectCircle(b, p1, p2), 2);
    EXPECT_NEAR(p1.x, 4, 1e-12);
    EXPECT_NEAR(std::fabs(p1.y), 3, 1e-12);
    EXPECT_NEAR(p2.x, 4, 1e-12);
    EXPECT_NEAR(p1.y + p2.y, 0, 1e-12);
    EXPECT_EQ(a.IntersectCircle(circle(20, 0, 5), p1, p2), 0); // apart
    // Radical line vertical in the other branch (centres one above the other).
    ASSERT_EQ(a.IntersectCircle(circle(0, 8, 5), p1, p2), 2);
    EXPECT_NEAR(p1.y, 4, 1e-12);

    // Only the crossings on this object's arc count; the other's limits do not.
    const Tcerchio upper = circle(0, 0, 5, 0, kPi, true);
    const Tcerchio otherLower = circle(8, 0, 5, kPi, kPi, true);
    ASSERT_EQ(upper.IntersectCircle(otherLower, p1, p2), 1);
    EXPECT_NEAR(p1.y, 3, 1e-12);

    double o1 = -1, o2 = -1;
    a1 = a2 = -1;
    ASSERT_EQ(a.IntersectArc(b, p1, p2, a1, a2, o1, o2), 2);
    // On a (start 0): (4, 3) at atan2(3, 4), (4, -3) at 2 pi - atan2(3, 4).
    EXPECT_NEAR(a1, std::atan2(3, 4), 1e-12);
    EXPECT_NEAR(p1.y, 3, 1e-12);
    EXPECT_NEAR(a2, 2 * kPi - std::atan2(3, 4), 1e-12);
    // On b: (4, 3) at pi - atan2(3, 4), (4, -3) at pi + atan2(3, 4).
    EXPECT_NEAR(o1, kPi - std::atan2(3, 4), 1e-12);
    EXPECT_NEAR(o2, kPi + std::atan2(3, 4), 1e-12);

    // The other arc's angles are measured from its own start.
    const Tcerchio bTurned = circle(8, 0, 5, kPi / 2, 2 * kPi);
    ASSERT_EQ(a.IntersectArc(bTurned, p1, p2, a1, a2, o1, o2), 2);
    EXPECT_NEAR(o1, kPi / 2 - std::atan2(3, 4), 1e-12);
    EXPECT_NEAR(o2, kPi / 2 + std::atan2(3, 4), 1e-12);
}

TEST(Tcerchio, RectanglesEndsAndMidPoints)
{
    const Tcerchio c = circle(0, 0, 5);
    EXPECT_TRUE(c.CrossesRectangle(4, -1, 10, 1));
    EXPECT_FALSE(c.CrossesRectangle(-10, -10, 10, 10)); // the circle lies wholly inside
    EXPECT_FALSE(c.CrossesRectangle(-1, -1, 1, 1));     // wholly inside the circle
    EXPECT_FALSE(c.CrossesRectangle(6, 6, 9, 9));
    EXPECT_FALSE(circle(0, 0, 5, 0, kPi / 2, true).CrossesRectangle(-10, -1, -4, 1));

    double x = 1, y = 1;
    EXPECT_FALSE(c.NearestEndPoint(x, y));
    EXPECT_FALSE(c.MidPoint(x, y));
    EXPECT_EQ(x, 1.0);

    const Tcerchio quarter = circle(10, 0, 2, 0, kPi / 2, true);
    x = 10, y = 0; // same distance from both ends: the start end
    ASSERT_TRUE(quarter.NearestEndPoint(x, y));
    EXPECT_NEAR(x, 12, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    x = 9, y = 3;
    ASSERT_TRUE(quarter.NearestEndPoint(x, y));
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    ASSERT_TRUE(quarter.MidPoint(x, y));
    EXPECT_NEAR(x, 10 + std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(y, std::sqrt(2.0), 1e-12);
}

TEST(Tcerchio, AngleHelpers)
{
    const Tcerchio c = circle(1, 1, 1);
    EXPECT_DOUBLE_EQ(AngleOnCircle(c, 2, 1), 2 * kPi);
    EXPECT_DOUBLE_EQ(AngleOnCircle(c, 1, 2), kPi / 2);
    EXPECT_DOUBLE_EQ(AngleOnCircle(c, 1, 0), 1.5 * kPi);
    EXPECT_DOUBLE_EQ(PositiveAngleDifference(c, 1, 3), 2);
    EXPECT_DOUBLE_EQ(PositiveAngleDifference(c, 3, 1), 2 * kPi - 2);
    EXPECT_EQ(PositiveAngleDifference(c, 1, 1 + 1e-12), 0.0);
}
