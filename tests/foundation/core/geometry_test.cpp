/*
 * Checks the plan and space geometry routines against results worked out by hand, one family of
 * functions per test: angles, signs, clipping, vectors, crossings, perpendicular feet, planes and
 * polygons. Each test feeds literal points straight into the functions and shares no state with
 * the others. Much of the weight lies on degenerate input, where functions differ in what they
 * leave in their output arguments: some zero them, some write -1, some leave them untouched.
 * Outputs are therefore often preset to 7 or 9, so that a value left over can be told from one
 * written. The polygon tests build their rings with closedPolygon and pass the edge count from
 * edges.
 */
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace foundation;

namespace {

constexpr double pi = std::numbers::pi;

// Repeats the first vertex at the end, the closed form the polygon tests pass on together with an
// edge count. The list must hold at least one point, since front() needs an element.
ArrayDinamicoRpoint closedPolygon(std::initializer_list<TRpoint> pts)
{
    ArrayDinamicoRpoint v(pts);
    v.push_back(v.front());
    return v;
}

// Number of sides of a ring whose first vertex is repeated: a square is stored as 5 points and
// gives 4. An open list would come out one side short.
int edges(const ArrayDinamicoRpoint &v)
{
    return static_cast<int>(v.size()) - 1;
}

} // namespace

TEST(Geometry, VectorAngleCoversTheFullTurn)
{
    struct Case {
        double dx, dy, angle;
    };
    // Angles run counter-clockwise from +x. The zero vector has no direction and is pinned to
    // pi/2. In the last case the true angle is about 1.7e-11 away from 3 pi/2, more than the 1e-12
    // allowed, so a dx of 5e-11 has to be taken as exactly vertical.
    const Case cases[] = {
        {0, 0, pi / 2},   {0, 1, pi / 2},        {0, -1, 3 * pi / 2},  {-1, 0, pi},          {1, 0, 0},
        {1, 1, pi / 4},   {1, -1, 7 * pi / 4},   {-1, -1, 5 * pi / 4}, {-1, 1, 3 * pi / 4},  {5e-11, -3, 3 * pi / 2},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(VectorAngle(c.dx, c.dy), c.angle, 1e-12) << c.dx << "," << c.dy;
    // A vanishing negative dy must not give 2 pi itself.
    const double a = VectorAngle(1.0, -1e-300);
    // Adding 2 pi to an angle of about -1e-300 rounds to 2 pi itself, which would break the
    // half-open range from 0 up to but not including 2 pi.
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * pi);
}

TEST(Geometry, AngleBetweenVectorsStaysDefinedForParallelVectors)
{
    // The first argument is the common origin of both directions, and only the plan counts: the
    // elevation 9 below does not open an angle between two points on the same diagonal.
    const TRpoint o{1, 1, 0};
    EXPECT_NEAR(AngleBetweenVectors(o, {2, 1, 0}, {1, 3, 0}), pi / 2, 1e-12);
    // Near 0 and pi an arc cosine magnifies rounding: an error of 1e-16 in the cosine becomes
    // about 1.5e-8 in the angle. Hence 1e-7 here against 1e-12 for the right angle.
    EXPECT_NEAR(AngleBetweenVectors(o, {2, 2, 0}, {4, 4, 9}), 0.0, 1e-7);
    EXPECT_NEAR(AngleBetweenVectors(o, {2, 2, 0}, {-5, -5, 0}), pi, 1e-7);
    // Directions whose normalised dot product rounds past 1.
    for (double k = 0.1; k < 1e6; k *= 3.7) {
        // Both directions are multiples of (0.3, 0.7), so the angle is zero for every k; only the
        // rounding of the lengths and products changes from one k to the next.
        const double angle = AngleBetweenVectors({0.1, 0.7, 0}, {0.1 + 0.3 * k, 0.7 + 0.7 * k, 0}, {0.1 + 0.3, 0.7 + 0.7, 0});
        EXPECT_FALSE(std::isnan(angle)) << k;
        EXPECT_NEAR(angle, 0.0, 1e-7);
    }
}

TEST(Geometry, SignsUseTheirTolerances)
{
    struct Case {
        double x;
        int eps, mm;
    };
    // The cases bracket two thresholds. SignEps still gives 0 at 5e-11 but a sign at 2e-10; SignMm
    // gives 0 at 0.0009 and a sign at 0.001, so the limit itself already counts as non-zero.
    const Case cases[] = {{0, 0, 0},     {5e-11, 0, 0},  {-5e-11, 0, 0}, {2e-10, 1, 0}, {-2e-10, -1, 0},
                          {0.0009, 1, 0}, {0.001, 1, 1}, {-0.002, -1, -1}, {-7, -1, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(SignEps(c.x), c.eps) << c.x;
        EXPECT_EQ(SignMm(c.x), c.mm) << c.x;
    }
}

TEST(Geometry, LinearInterpolateAndClip)
{
    EXPECT_DOUBLE_EQ(LinearInterpolate(0, 1, 10, 3, 5), 2.0);
    // Beyond the second point the line is extended, not clamped: 1 + 2 * 20 / 10 = 5.
    EXPECT_DOUBLE_EQ(LinearInterpolate(0, 1, 10, 3, 20), 5.0);
    // With equal abscissas there is no slope to follow, and the answer is the mean of the two
    // ordinates, (1 + 3) / 2, whatever x is asked for.
    EXPECT_DOUBLE_EQ(LinearInterpolate(4, 1, 4, 3, 99), 2.0);

    double x1 = 0, y1 = 0, x2 = 10, y2 = 10;
    EXPECT_TRUE(ClipSegmentToRange(x1, y1, x2, y2, 2, 5));
    EXPECT_DOUBLE_EQ(x1, 2);
    EXPECT_DOUBLE_EQ(y1, 2);
    EXPECT_DOUBLE_EQ(x2, 5);
    EXPECT_DOUBLE_EQ(y2, 5);

    x1 = 0, y1 = 0, x2 = 10, y2 = 10;
    // A segment wholly outside the range is refused with its ends left as they were, so the same
    // variables serve the next call without being reset.
    EXPECT_FALSE(ClipSegmentToRange(x1, y1, x2, y2, 11, 20));
    EXPECT_FALSE(ClipSegmentToRange(x1, y1, x2, y2, -20, -1));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 10);

    // Only the end that sticks out moves; a level stretch keeps its ordinates.
    x1 = 0, y1 = 4, x2 = 10, y2 = 9;
    EXPECT_TRUE(ClipSegmentToRange(x1, y1, x2, y2, -5, 8));
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(y1, 4);
    EXPECT_DOUBLE_EQ(x2, 8);
    EXPECT_DOUBLE_EQ(y2, 8);
    x1 = 0, y1 = 3, x2 = 10, y2 = 3;
    // The ordinate 3 lies outside 1..2 and the call still succeeds: the range limits x, and y only
    // follows along the segment.
    EXPECT_TRUE(ClipSegmentToRange(x1, y1, x2, y2, 1, 2));
    EXPECT_DOUBLE_EQ(y1, 3);
    EXPECT_DOUBLE_EQ(y2, 3);
}

TEST(Geometry, VectorsAllowOutputAliasingAndZeroLengths)
{
    TRpoint p{3, 4, 12};
    // p is both the end point and the result, so the length 13 must be known and the inputs read
    // before any component is overwritten.
    UnitVector3D({0, 0, 0}, p, p);
    EXPECT_NEAR(p.x, 3.0 / 13, 1e-15);
    EXPECT_NEAR(p.z, 12.0 / 13, 1e-15);
    TRpoint u{9, 9, 9};
    // Points 5e-11 apart count as coincident: the result is the zero vector, not a unit vector
    // built from noise.
    UnitVector3D({1, 1, 1}, {1, 1, 1 + 5e-11}, u);
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.z, 0);

    TRpoint n;
    // The normal is the unit vector to the left of the direction: going along +y, left is -x.
    // Coincident points give zero.
    PlanNormalVector({1, 1, 0}, {1, 3, 0}, n);
    EXPECT_DOUBLE_EQ(n.x, -1);
    EXPECT_DOUBLE_EQ(n.y, 0);
    PlanNormalVector({1, 1, 0}, {1, 1, 0}, n);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);

    TRpoint a{1, 2, 3};
    // All three arguments are the same point, which becomes (2, 4, 6); the halving that follows,
    // also in place, brings back (1, 2, 3).
    AddVector3D(a, a, a);
    EXPECT_EQ(a.z, 6);
    ScaleVector3D(a, a, 0.5);
    EXPECT_EQ(a.y, 2);
    PointAtParameter({0, 0, 0}, {10, 20, 30}, a, 0.25);
    EXPECT_DOUBLE_EQ(a.z, 7.5);
    // The first point is the common origin: (1, 0, 0) times (2, 4, 0) gives 2.
    EXPECT_DOUBLE_EQ(DotProduct3D({1, 1, 1}, {2, 1, 1}, {3, 5, 1}), 2.0);
    EXPECT_DOUBLE_EQ(Distance2D(TRpoint{0, 0, 100}, TRpoint{3, 4, 0}), 5.0);
    EXPECT_DOUBLE_EQ(Distance2D(TRpoint2D{1, 1}, TRpoint2D{4, 5}), 5.0);
    EXPECT_DOUBLE_EQ(Distance3D({0, 0, 0}, {2, 3, 6}), 7.0);
    EXPECT_DOUBLE_EQ(Distance3DCoords(1, 1, 1, 3, 4, 7), 7.0);
}

TEST(Geometry, PlanLineCrossings)
{
    double t = 0, u = 0;
    // The crossing is at (2, 0): 2 of 10 along the first segment, 1 of 4 along the second.
    ASSERT_TRUE(SegmentIntersectionParams({0, 0, 0}, {10, 0, 0}, {2, -1, 0}, {2, 3, 0}, t, u));
    EXPECT_DOUBLE_EQ(t, 0.2);
    EXPECT_DOUBLE_EQ(u, 0.25);
    // Collinear and parallel segments.
    EXPECT_FALSE(SegmentIntersectionParams({0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {5, 0, 0}, t, u));
    EXPECT_EQ(t, -1);
    EXPECT_EQ(u, -1);

    double x = 7, y = 7;
    t = 7;
    ASSERT_TRUE(LineIntersectionPoint(x, y, t, 0, 0, 4, 4, 0, 4, 4, 0));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(t, 0.5);
    // Unlike SegmentIntersectionParams, which writes -1 on failure, LineIntersectionPoint leaves
    // its outputs alone when the lines are parallel; the sevens must survive.
    x = y = t = 7;
    EXPECT_FALSE(LineIntersectionPoint(x, y, t, 0, 0, 4, 4, 1, 0, 5, 4));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(t, 7);
}

TEST(Geometry, IntersectLines3DTellsCrossingCoincidentAndApart)
{
    TRpoint p;
    double t = 0, u = 0;
    // The crossing takes its elevation from CD.
    EXPECT_EQ(IntersectLines3D({0, 0, 100}, {10, 0, 100}, {5, -5, 0}, {5, 5, 10}, p, t, u), 1);
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 0);
    EXPECT_DOUBLE_EQ(p.z, 5);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(u, 0.5);

    struct Case {
        double offset;
        int result;
    };
    // Parallel lines: 0.0005 apart they count as coincident (2), 0.01 apart on either side they do
    // not (0). In both outcomes t is the position of C along AB, 3 / 10, while u is -1 and the
    // point is zeroed.
    for (const Case c : {Case{0.0005, 2}, Case{0.0, 2}, Case{0.01, 0}, Case{-0.01, 0}}) {
        p = {9, 9, 9};
        EXPECT_EQ(IntersectLines3D({0, 0, 0}, {10, 0, 0}, {3, c.offset, 0}, {8, c.offset, 0}, p, t, u), c.result)
            << c.offset;
        EXPECT_DOUBLE_EQ(t, 0.3);
        EXPECT_EQ(u, -1);
        EXPECT_EQ(p.x, 0);
    }
    // AB is vertical and CD is a single point, so neither has a direction in plan; the result is 0
    // although they touch.
    EXPECT_EQ(IntersectLines3D({1, 1, 0}, {1, 1, 5}, {1, 1, 0}, {1, 1, 0}, p, t, u), 0);
}

TEST(Geometry, FeetOfPerpendiculars)
{
    // Plan only: 4 * 10 / 100 = 0.4. With elevations included the rise of 50 would pull the value
    // below zero.
    EXPECT_DOUBLE_EQ(SegmentParameter({0, 0, 0}, {10, 0, 50}, {4, 7, -3}), 0.4);
    EXPECT_EQ(SegmentParameter({2, 2, 0}, {2, 2, 9}, {4, 7, -3}), 0.0);

    double t = -5;
    TRpoint f;
    // The foot takes its elevation from the line, 10 + 0.4 * 10 = 14, not from the projected
    // point.
    ASSERT_TRUE(PerpendicularFootPlan({0, 0, 10}, {10, 0, 20}, {4, 7, -3}, t, f));
    EXPECT_DOUBLE_EQ(t, 0.4);
    EXPECT_DOUBLE_EQ(f.x, 4);
    EXPECT_DOUBLE_EQ(f.y, 0);
    EXPECT_DOUBLE_EQ(f.z, 14);
    f = {9, 9, 9};
    // A line without plan length is refused, with both t and the foot zeroed.
    EXPECT_FALSE(PerpendicularFootPlan({1, 1, 0}, {1, 1, 9}, {4, 7, -3}, t, f));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.z, 0);

    ASSERT_TRUE(PerpendicularFoot3D({0, 0, 0}, {0, 0, 10}, {3, 4, 5}, t, f));
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(f.z, 5);
    EXPECT_EQ(f.x, 0);
    EXPECT_FALSE(PerpendicularFoot3D({1, 1, 1}, {1, 1, 1}, {3, 4, 5}, t, f));
    EXPECT_EQ(t, 0);

    TRpoint p{3, 4, 5};
    ASSERT_TRUE(ProjectPointOnLine3D(p, t, {0, 0, 0}, {0, 0, 10}));
    EXPECT_EQ(p.x, 0);
    EXPECT_DOUBLE_EQ(p.z, 5);
    EXPECT_DOUBLE_EQ(t, 0.5);
    p = {3, 4, 5};
    // A line a hair long still projects: only a truly empty line refuses.
    EXPECT_TRUE(ProjectPointOnLine3D(p, t, {0, 0, 0}, {1e-12, 0, 0}));
    p = {3, 4, 5};
    // Here the point is input and output at once, so a refusal must leave it where it was instead
    // of zeroing it.
    EXPECT_FALSE(ProjectPointOnLine3D(p, t, {1, 1, 1}, {1, 1, 1}));
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.z, 5);
}

TEST(Geometry, PlaneNormalsPointUp)
{
    TRpoint n;
    // Clockwise and counter-clockwise triangles of the plane z = x give the same normal.
    for (bool clockwise : {false, true}) {
        // The cross product of AB and AC is (-1, 0, 1). With B and C swapped it comes out as (1,
        // 0, -1) and has to be turned round to point up.
        const TRpoint a{0, 0, 0}, b{1, 0, 1}, c{0, 1, 0};
        if (clockwise)
            TriangleNormal(a, c, b, n);
        else
            TriangleNormal(a, b, c, n);
        EXPECT_NEAR(n.x, -std::sqrt(0.5), 1e-15);
        EXPECT_NEAR(n.y, 0, 1e-15);
        EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-15);
    }
    TriangleNormal({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, n);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.z, 0);

    // AB along +x, rising 0.1 to the left (+y): the plane z = 5 + 0.1 y.
    ASSERT_TRUE(SlopedPlaneNormal({0, 0, 5}, {10, 0, 5}, 0.1, n));
    // The unnormalised normal is (0, -0.1, 1), of length sqrt(0.01 + 1).
    const double len = std::sqrt(1.01);
    EXPECT_NEAR(n.x, 0, 1e-15);
    EXPECT_NEAR(n.y, -0.1 / len, 1e-15);
    EXPECT_NEAR(n.z, 1 / len, 1e-15);
    EXPECT_FALSE(SlopedPlaneNormal({2, 2, 0}, {2, 2, 7}, 0.1, n));
    EXPECT_EQ(n.z, 0);
}

TEST(Geometry, PolygonPlaneThroughItsVertices)
{
    // The plane z = 0.5 x - 0.25 y + 2.
    auto z = [](double x, double y) { return 0.5 * x - 0.25 * y + 2; };
    const auto poly = closedPolygon({{0, 0, z(0, 0)}, {10, 0, z(10, 0)}, {12, 8, z(12, 8)}, {-1, 9, z(-1, 9)}});
    double a, b, c, d;
    ASSERT_TRUE(PolygonPlane(poly, edges(poly), a, b, c, d));
    for (const TRpoint &p : poly)
        EXPECT_NEAR(a * p.x + b * p.y + c * p.z + d, 0, 1e-9);
    // The four coefficients are fixed only up to a common factor, so the slopes are compared as
    // ratios: z = -a/c x - b/c y - d/c.
    EXPECT_NEAR(-a / c, 0.5, 1e-12);
    EXPECT_NEAR(-b / c, -0.25, 1e-12);

    // A vertical wall has no z as a function of x and y: the call fails and zeroes the
    // coefficients. Fewer than three edges are refused as well.
    const auto wall = closedPolygon({{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 5}});
    EXPECT_FALSE(PolygonPlane(wall, edges(wall), a, b, c, d));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(PolygonPlane(poly, 2, a, b, c, d));
}

TEST(Geometry, PlanesIntersectionDirection)
{
    double p = 9, q = 9;
    // z = x and z = y: they meet along x = y, i.e. p x + q y = 0 with p = -q.
    ASSERT_TRUE(PlanesIntersectionDirection(p, q, -1, 0, 1, 0, -1, 1));
    EXPECT_DOUBLE_EQ(p, 1);
    EXPECT_DOUBLE_EQ(q, -1);
    // Same slope: the first plane's line of steepest slope.
    ASSERT_TRUE(PlanesIntersectionDirection(p, q, -2, -3, 1, -4, -6, 2));
    // The second plane is twice the first. -3 x + 2 y = 0 runs along (2, 3), the gradient of z = 2
    // x + 3 y.
    EXPECT_EQ(p, -3);
    EXPECT_EQ(q, 2);
    // A zero c makes the first plane vertical, so it has no slope to work with; p and q are
    // zeroed.
    EXPECT_FALSE(PlanesIntersectionDirection(p, q, 1, 0, 0, 0, -1, 1));
    EXPECT_EQ(p, 0);
    EXPECT_EQ(q, 0);
}

TEST(Geometry, LinePlaneIntersection)
{
    TRpoint x;
    double t = 0;
    // A vertical line through the plane z = 0.5 x + 1.
    ASSERT_TRUE(LinePlaneIntersection({4, 4, 0}, {4, 4, 10}, {0, 0, 1}, {2, 0, 2}, {0, 2, 1}, x, t));
    EXPECT_DOUBLE_EQ(x.z, 3);
    EXPECT_DOUBLE_EQ(t, 0.3);
    // Parallel to the plane.
    EXPECT_FALSE(LinePlaneIntersection({0, 0, 5}, {10, 0, 5}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, x, t));
    EXPECT_EQ(x.z, 0);
    EXPECT_EQ(t, -1);
}

TEST(Geometry, PolygonAreaOpenOrClosed)
{
    const ArrayDinamicoRpoint open{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    ArrayDinamicoRpoint closed = open;
    closed.push_back(open.front());
    ArrayDinamicoRpoint reversed(open.rbegin(), open.rend());
    EXPECT_DOUBLE_EQ(PolygonArea(open), 12);
    EXPECT_DOUBLE_EQ(PolygonArea(closed), 12);
    // The area carries no sign, so the winding does not matter; IsPolygonCounterClockwise is the
    // one that tells it.
    EXPECT_DOUBLE_EQ(PolygonArea(reversed), 12);
    EXPECT_EQ(PolygonArea({{0, 0, 0}, {4, 0, 0}}), 0);
    EXPECT_EQ(PolygonArea({}), 0);
}

TEST(Geometry, PointInPolygonRules)
{
    const auto square = closedPolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const int n = edges(square);
    EXPECT_TRUE(PointInPolygon(square, n, {0.5, 0.5, 0}));
    EXPECT_FALSE(PointInPolygon(square, n, {1.5, 0.5, 0}));
    EXPECT_FALSE(PointInPolygon(square, n, {-0.5, -0.5, 0}));
    EXPECT_FALSE(PointInPolygon(square, 2, {0.5, 0.5, 0}));

    EXPECT_TRUE(PointInOrOnPolygon(square, n, {0.5, 0.5, 0}));
    EXPECT_TRUE(PointInOrOnPolygon(square, n, {0.5, 0, 0}));
    EXPECT_TRUE(PointInOrOnPolygon(square, n, {1, 0.3, 0}));
    EXPECT_TRUE(PointInOrOnPolygon(square, n, {1, 1, 0}));
    EXPECT_TRUE(PointInOrOnPolygon(square, n, {0.5, 1 + 5e-7, 0}));
    EXPECT_FALSE(PointInOrOnPolygon(square, n, {0.5, 1.001, 0}));
    // With fewer than three edges this function accepts any point, while PointInPolygon above
    // rejects it. Callers relying on either answer would notice a change.
    EXPECT_TRUE(PointInOrOnPolygon(square, 2, {50, 50, 0}));

    // A concave polygon: the notch is outside.
    const auto ushape = closedPolygon({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}});
    EXPECT_FALSE(PointInPolygon(ushape, edges(ushape), {1.5, 2, 0}));
    EXPECT_TRUE(PointInPolygon(ushape, edges(ushape), {0.5, 2, 0}));
    EXPECT_TRUE(PointInPolygon(ushape, edges(ushape), {1.5, 0.5, 0}));

    // n beyond the array is clamped, never read past the end.
    EXPECT_TRUE(PointInPolygon(square, 50, {0.5, 0.5, 0}));
}

TEST(Geometry, PointInPolygonClearKeepsAwayFromTheBoundary)
{
    const auto square = closedPolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const int n = edges(square);
    // 0.1 inside the top edge and inside the right edge: the steep ray crosses the top edge
    // 0.104 away, the flat ray the right edge 0.105 away.
    EXPECT_TRUE(PointInPolygonClear(square, n, {5, 9.9, 0}, 0.05));
    // The point is inside, but 0.2 is more than the distance to the crossing, so it is refused;
    // the margin can only narrow the answer, never admit a point outside.
    EXPECT_FALSE(PointInPolygonClear(square, n, {5, 9.9, 0}, 0.2));
    EXPECT_TRUE(PointInPolygonClear(square, n, {9.9, 5, 0}, 0.05));
    EXPECT_FALSE(PointInPolygonClear(square, n, {9.9, 5, 0}, 0.2));
    EXPECT_FALSE(PointInPolygonClear(square, n, {15, 5, 0}, 0.05));
}

TEST(Geometry, IsPolygonCounterClockwiseBySignedArea)
{
    const auto ccw = closedPolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const auto cw = closedPolygon({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    EXPECT_TRUE(IsPolygonCounterClockwise(ccw, edges(ccw)));
    EXPECT_FALSE(IsPolygonCounterClockwise(cw, edges(cw)));
    // Fewer than three edges have no winding, and the answer defaults to true even for this
    // clockwise ring.
    EXPECT_TRUE(IsPolygonCounterClockwise(cw, 2));
    // A zero first edge changes nothing.
    const auto repeated = closedPolygon({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_TRUE(IsPolygonCounterClockwise(repeated, edges(repeated)));
}

TEST(Geometry, RegressionThinCounterClockwisePolygonIsCounterClockwise)
{
    // 10 long and 0.5 wide, first edge a long side: a probe one unit to its left lands outside.
    const auto thin = closedPolygon({{0, 0, 0}, {10, 0, 0}, {10, 0.5, 0}, {0, 0.5, 0}});
    EXPECT_TRUE(IsPolygonCounterClockwise(thin, edges(thin)));
    const auto thinCw = closedPolygon({{0, 0, 0}, {0, 0.5, 0}, {10, 0.5, 0}, {10, 0, 0}});
    EXPECT_FALSE(IsPolygonCounterClockwise(thinCw, edges(thinCw)));
}

TEST(Geometry, RegressionSmallPolygonAtSurveyCoordinates)
{
    // A 0.3 by 0.01 strip at Gauss-Boaga coordinates: the plain shoelace products are of the
    // order of 1e13 and lose its sign and its area.
    const double e = 1523456.789;
    const double n = 5023456.321;
    const auto ccw = closedPolygon({{e, n, 0}, {e + 0.3, n, 0}, {e + 0.3, n + 0.01, 0}, {e, n + 0.01, 0}});
    const auto cw = closedPolygon({{e, n, 0}, {e, n + 0.01, 0}, {e + 0.3, n + 0.01, 0}, {e + 0.3, n, 0}});
    EXPECT_TRUE(IsPolygonCounterClockwise(ccw, edges(ccw)));
    EXPECT_FALSE(IsPolygonCounterClockwise(cw, edges(cw)));
    // Doubles near 5e6 are about 1e-9 apart, so n + 0.01 is off by up to 5e-10; over a length of
    // 0.3 that is about 1.5e-10 of area, inside the tolerance.
    EXPECT_NEAR(PolygonArea(ccw), 0.003, 1e-9);
    EXPECT_NEAR(PolygonArea(cw), 0.003, 1e-9);
}
