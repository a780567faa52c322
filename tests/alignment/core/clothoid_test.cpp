// Clothoid series, solvers and plane constructions of the road geometry.
#include "alignment/core/curve_stradali.h"
#include "support/core/testsupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <functional>
#include <numbers>

using namespace alignment;

namespace {

constexpr double kPi = std::numbers::pi;

// Adaptive Simpson quadrature, independent of the series under test.
double simpson(const std::function<double(double)> &f, double a, double b, double fa, double fm,
               double fb, double whole, double eps, int depth)
{
    // The caller passes the values at both ends and the middle, so each level evaluates f at just
    // two new points, the quarter points lm and rm.
    const double m = (a + b) / 2.0, lm = (a + m) / 2.0, rm = (m + b) / 2.0;
    const double flm = f(lm), frm = f(rm);
    const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
    const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
    // Halving the step cuts Simpson's error about 16 times, so the two estimates differ by about
    // 15 times the error left. That gives the 15 in the stop test and in the correction added to
    // the result. At depth 0 the recursion ends even if the tolerance is not met.
    if (depth <= 0 || std::fabs(left + right - whole) <= 15.0 * eps)
        return left + right + (left + right - whole) / 15.0;
    // Each half gets half the tolerance, so the errors of the parts still add up to no more than
    // eps.
    return simpson(f, a, m, fa, flm, fm, left, eps / 2.0, depth - 1) +
           simpson(f, m, b, fm, frm, fb, right, eps / 2.0, depth - 1);
}

double integrate(const std::function<double(double)> &f, double a, double b)
{
    // Starts the recursion with one Simpson step over the whole range, a tolerance of 1e-11 and at
    // most 40 halvings, far finer than the 1e-4 the series is compared with.
    const double fa = f(a), fb = f(b), fm = f((a + b) / 2.0);
    return simpson(f, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb), 1e-11, 40);
}

// The generalised Fresnel integrals: the clothoid point at the tangent angle tau, integrated
// along the length with tau(s) = s^(n+1) / ((n+1) A^(n+1)).
TRpoint fresnelPoint(double n, double A, double tau)
{
    const double e = n + 1.0;
    // The tangent angle formula solved for the length. With n = 1, A = 100 and tau = 0.5, e is 2
    // and L = 100 * sqrt(1) = 100.
    const double L = A * std::pow(e * tau, 1.0 / e);
    // Tangent angle at the length s: 0 at the start and tau at L. Its cosine and sine are the
    // slopes of x and y along the curve.
    const auto angle = [=](double s) { return std::pow(s, e) / (e * std::pow(A, e)); };
    return {integrate([&](double s) { return std::cos(angle(s)); }, 0.0, L),
            integrate([&](double s) { return std::sin(angle(s)); }, 0.0, L), 0.0};
}

struct SeriesCase {
    double n;
    double A;
    // Largest tangent angle sampled, in radians.
    double maxTau;
};

const SeriesCase kSeriesCases[] = {{1.0, 60.0, 1.5}, {1.5, 60.0, 1.5}, {2.0, 60.0, 1.5},
                                   {3.0, 60.0, 1.5}, {1.0, 100.0, 1.25}, {2.0, 100.0, 1.5}};

} // namespace

TEST(ClothoidSeries, MatchesSamplesOfTheOrdinaryAndCubicClothoid)
{
    // n = 1, A = 100, R = 100
    EXPECT_NEAR(ClothoidLengthAtRadius(1, 100, 100), 100.0, 1e-9);
    // The angle is L / ((n + 1) R): 100 / 200 = 0.5 here, and 100 / 300 = 1/3 for n = 2 below.
    EXPECT_NEAR(ClothoidAngleAtRadius(1, 100, 100), 0.5, 1e-12);
    TRpoint p = ClothoidPoint(1, 100, 0.5);
    // The reference values have four decimals, so the tolerance is half a unit of the last one.
    EXPECT_NEAR(p.x, 97.5288, 5e-5);
    EXPECT_NEAR(p.y, 16.3714, 5e-5);
    EXPECT_NEAR(ClothoidShift(1, 100, 100), 4.1297, 5e-5);
    // The shift is the gap between the straight and the circle extended back beside it: 16.3714 -
    // 100 * (1 - cos 0.5) = 16.3714 - 12.2417 = 4.1297.
    EXPECT_NEAR(ClothoidShift(1, 100, 100), p.y - 100.0 * (1.0 - std::cos(0.5)), 1e-6);
    // Distance along the straight from the clothoid's start to the foot of the circle's centre:
    // 97.5288 - 100 * sin 0.5 = 49.5862.
    EXPECT_NEAR(ClothoidTangentOffset(1, 100, 100), 49.5862, 5e-5);
    EXPECT_NEAR(ClothoidParameter(1, 100, 100), 100.0, 1e-9);
    EXPECT_NEAR(ClothoidLengthAtAngle(1, 100, 0.5), 100.0, 1e-9);
    EXPECT_NEAR(ClothoidAngleAtLength(1, 100, 100), 0.5, 1e-12);

    // n = 2, A = 100, R = 100
    EXPECT_NEAR(ClothoidLengthAtRadius(2, 100, 100), 100.0, 1e-9);
    EXPECT_NEAR(ClothoidAngleAtRadius(2, 100, 100), 1.0 / 3.0, 1e-12);
    p = ClothoidPoint(2, 100, 1.0 / 3.0);
    EXPECT_NEAR(p.x, 99.2103, 5e-5);
    EXPECT_NEAR(p.y, 8.2718, 5e-5);
    EXPECT_NEAR(ClothoidShift(2, 100, 100), 2.7675, 5e-5);

    // n = 1, A = 200, R = 400
    EXPECT_NEAR(ClothoidLengthAtRadius(1, 200, 400), 100.0, 1e-9);
    EXPECT_NEAR(ClothoidAngleAtRadius(1, 200, 400), 0.125, 1e-12);
    EXPECT_NEAR(ClothoidShift(1, 200, 400), 1.0411, 5e-5);
}

TEST(ClothoidSeries, AgreesWithQuadratureOfTheFresnelIntegralsUpTo1_5Rad)
{
    for (const SeriesCase &c : kSeriesCases) {
        // 0.05 has no exact binary form, so the running sum can end slightly above the limit. The
        // extra 1e-9 keeps the last sample from being lost.
        for (double tau = 0.05; tau <= c.maxTau + 1e-9; tau += 0.05) {
            const TRpoint s = ClothoidPoint(c.n, c.A, tau);
            const TRpoint q = fresnelPoint(c.n, c.A, tau);
            EXPECT_NEAR(s.x, q.x, 1e-4) << "n=" << c.n << " A=" << c.A << " tau=" << tau;
            EXPECT_NEAR(s.y, q.y, 1e-4) << "n=" << c.n << " A=" << c.A << " tau=" << tau;
        }
    }
}

TEST(ClothoidSeries, AgreesWithMpmathQuadrature)
{
    // A machine without Python or mpmath skips the test instead of failing it.
    if (testsupport::runCommand(QStringLiteral("python3 -c 'import mpmath'")) != 0)
        GTEST_SKIP() << "python3-mpmath is not installed";
    // The script is placed between double quotes on a shell command line, so it must contain no
    // double quote, dollar sign or backquote of its own. Its length L inverts the angle formula
    // just as fresnelPoint does.
    const QString script = QStringLiteral(
        "from mpmath import mp, quad, cos, sin, mpf\n"
        "mp.dps = 25\n"
        "for n, A, t in [(1,60,1.5),(2,60,1.5),(1.5,60,0.9),(3,60,1.2),(1,100,1.0),(2,100,1.5)]:\n"
        "    e = mpf(n) + 1; A = mpf(A); t = mpf(t); L = A * (e * t) ** (1 / e)\n"
        "    f = lambda u: u ** e / (e * A ** e)\n"
        "    print(n, A, t, quad(lambda u: cos(f(u)), [0, L]), quad(lambda u: sin(f(u)), [0, L]))\n");
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("python3 -c \"%1\"").arg(script), &out), 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // One line for each tuple in the script. Adding a case there means changing this count too.
    ASSERT_EQ(lines.size(), 6);
    for (const QString &line : lines) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        // The fields are n, A, the angle, x and y. The assertion stops the test before a short
        // line is indexed out of range.
        ASSERT_EQ(f.size(), 5);
        const TRpoint s = ClothoidPoint(f[0].toDouble(), f[1].toDouble(), f[2].toDouble());
        EXPECT_NEAR(s.x, f[3].toDouble(), 1e-4) << line.toStdString();
        EXPECT_NEAR(s.y, f[4].toDouble(), 1e-4) << line.toStdString();
    }
}

TEST(ClothoidSeries, ShiftIsTheCircleOffsetForEveryExponent)
{
    for (double n : {1.0, 1.5, 2.0, 3.0}) {
        for (double R : {60.0, 150.0, 600.0}) {
            // A fixed ratio of A to R gives the same angle at each radius, so the radii differ in
            // scale only: for n = 1 it is 0.8 * 0.8 / 2 = 0.32 rad.
            const double A = 0.8 * R;
            const double tau = ClothoidAngleAtRadius(n, A, R);
            const TRpoint p = ClothoidPoint(n, A, tau);
            EXPECT_NEAR(ClothoidShift(n, A, R), p.y - R * (1.0 - std::cos(tau)), 1e-6)
                << "n=" << n << " R=" << R;
            EXPECT_NEAR(ClothoidTangentOffset(n, A, R), p.x - R * std::sin(tau), 1e-9);
            // Length, angle and parameter are one family of formulas.
            const double L = ClothoidLengthAtRadius(n, A, R);
            // Round trips: the length found from A and R must give A back, and length and angle
            // must give each other.
            EXPECT_NEAR(ClothoidParameter(n, L, R), A, 1e-8);
            EXPECT_NEAR(ClothoidAngleAtLength(n, A, L), tau, 1e-12);
            EXPECT_NEAR(ClothoidLengthAtAngle(n, A, tau), L, 1e-8);
        }
    }
}

TEST(ClothoidSeries, GuardsAnswerZeroAndNeverNaN)
{
    const double nan = std::nan("");
    // The comparisons with zero are exact, so a tiny result left over from the formula would fail.
    EXPECT_EQ(ClothoidLengthAtRadius(1, 100, 0.5), 0.0);
    EXPECT_EQ(ClothoidLengthAtRadius(1, 0.0005, 100), 0.0);
    EXPECT_EQ(ClothoidAngleAtRadius(1, 100, -5), 0.0);
    EXPECT_EQ(ClothoidParameter(1, 1e-7, 100), 0.0);
    EXPECT_EQ(ClothoidParameter(1, 100, 0), 0.0);
    EXPECT_EQ(ClothoidAngleAtLength(1, 100, 0.0005), 0.0);
    EXPECT_EQ(ClothoidAngleAtLength(1, 100, -3), 0.0);
    EXPECT_EQ(ClothoidLengthAtAngle(1, 100, 0), 0.0);
    EXPECT_EQ(ClothoidTangentOffset(1, 0.5, 100), 0.0);
    EXPECT_EQ(ClothoidShift(1, 100, 0.9), 0.0);
    const TRpoint zero = ClothoidPoint(1, 100, 1e-13);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
    // Exponents that are no clothoid, and not-a-number arguments.
    for (double n : {0.0, -1.0, -3.0, nan}) {
        EXPECT_EQ(ClothoidLengthAtRadius(n, 100, 100), 0.0);
        EXPECT_EQ(ClothoidAngleAtRadius(n, 100, 100), 0.0);
        EXPECT_EQ(ClothoidPoint(n, 100, 0.5).x, 0.0);
        EXPECT_EQ(ClothoidShift(n, 100, 100), 0.0);
    }
    EXPECT_EQ(ClothoidLengthAtRadius(1, nan, 100), 0.0);
    EXPECT_EQ(ClothoidAngleAtLength(1, 100, nan), 0.0);
    // The length would be near 1e6006, far beyond a double. Infinity is accepted here; only NaN is
    // ruled out.
    EXPECT_FALSE(std::isnan(ClothoidLengthAtRadius(1e-3, 1e6, 1)));
}

TEST(ClothoidParameterFromShift, InvertsTheShift)
{
    for (double n : {1.0, 2.0}) {
        for (double R : {100.0, 400.0, 1200.0}) {
            // 0.6 keeps the angle small: 0.18 rad for n = 1.
            const double A = 0.6 * R;
            const double dR = ClothoidShift(n, A, R);
            const double back = ClothoidParameterFromShift(n, R, dR);
            // The iteration's polynomial is the ordinary clothoid's: close, not exact, for n = 2.
            EXPECT_NEAR(back, A, n == 1.0 ? 1e-3 : 0.03 * A) << "n=" << n << " R=" << R;
        }
    }
    // The shift comes from the sample above and is rounded to four decimals. It grows roughly with
    // the fourth power of A, so a rounding error of 0.00005 moves A by about 0.0024, well within
    // 0.01.
    EXPECT_NEAR(ClothoidParameterFromShift(1, 400, 1.0411), 200.0, 0.01);
    // A radius below 1 or a shift of exactly zero answers 0 quietly, unlike the shifts in the next
    // test, which throw.
    EXPECT_EQ(ClothoidParameterFromShift(1, 0.5, 2.0), 0.0);
    EXPECT_EQ(ClothoidParameterFromShift(1, 100, 0.0), 0.0);
}

TEST(ClothoidParameterFromShift, RaisesItsMessageWhenTheIterationDoesNotSettle)
{
    const QString message =
        QStringLiteral("Errore nel calcolo del parametro della clotoide a partire dallo scostamento");
    for (double dR : {-1.0, 5000.0, std::nan("")}) {
        try {
            ClothoidParameterFromShift(1, 100, dR);
            // Reached only if nothing was thrown; without it a call that returns normally would
            // pass unnoticed.
            ADD_FAILURE() << "no error for shift " << dR;
        } catch (const ECurveStradali &e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(PlaneConstructions, TurnAndDeflection)
{
    // From the first leg along x, c lies to the left, d to the right and e straight ahead.
    const TRpoint a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{1, -1, 0}, e{2, 0, 0};
    EXPECT_NEAR(DeflectionAngle(a, b, c), kPi / 2.0, 1e-15);
    EXPECT_NEAR(DeflectionAngle(a, b, d), -kPi / 2.0, 1e-15);
    EXPECT_TRUE(TurnsLeft(a, b, c));
    EXPECT_FALSE(TurnsLeft(a, b, d));
    // Going straight on counts as a left turn, so callers get no third answer for collinear
    // points.
    EXPECT_TRUE(TurnsLeft(a, b, e));
    // The angle in gon carries no sign: the right turn of -pi/2 gives +100, a quarter of the 400
    // gon circle.
    EXPECT_NEAR(DeflectionGon(a, b, d), 100.0, 1e-12);
    // Across the negative x axis the difference of directions is brought back into [-pi, pi].
    EXPECT_NEAR(DeflectionAngle({0, 0, 0}, {-1, 0.1, 0}, {-2, -0.1, 0}),
                std::atan2(-0.2, -1) - std::atan2(0.1, -1) + 2 * kPi, 1e-12);
}

TEST(PlaneConstructions, LinesAndFeet)
{
    TRpoint p2{10, 10, 0}, p4{10, 0, 0};
    // The second point of each line is both input and output: p2 and p4 give the directions and
    // both receive the crossing at (5, 5).
    ASSERT_TRUE(LineIntersection({0, 0, 0}, p2, {0, 10, 0}, p4));
    EXPECT_NEAR(p2.x, 5.0, 1e-12);
    EXPECT_NEAR(p2.y, 5.0, 1e-12);
    EXPECT_NEAR(p4.x, 5.0, 1e-12);

    TRpoint q2{10, 0, 0}, q4{10, 5, 0};
    // Parallel lines have no crossing, and the points must keep their input values.
    EXPECT_FALSE(LineIntersection({0, 0, 0}, q2, {0, 5, 0}, q4));
    EXPECT_EQ(q2.x, 10.0);
    EXPECT_EQ(q4.y, 5.0);

    TRpoint p{3, 7, 0};
    // p goes in as the point to project and comes back as its foot on the line.
    ASSERT_TRUE(PerpendicularFoot({0, 0, 0}, {10, 0, 0}, p));
    EXPECT_NEAR(p.x, 3.0, 1e-12);
    EXPECT_NEAR(p.y, 0.0, 1e-12);
    TRpoint same{3, 7, 0};
    // Two equal points give no direction to project on.
    EXPECT_FALSE(PerpendicularFoot({1, 1, 0}, {1, 1, 0}, same));

    TRpoint s{0, 0, 0}, t{10, 0, 0};
    // A positive offset moves the segment to the left of its direction, here towards +y.
    OffsetSegment(s, t, 2.0);
    EXPECT_NEAR(s.y, 2.0, 1e-12);
    EXPECT_NEAR(t.y, 2.0, 1e-12);
    TRpoint u{0, 0, 0}, w{0.5, 0, 0};
    // A segment only 0.5 long is left where it is.
    OffsetSegment(u, w, 2.0);
    EXPECT_EQ(u.y, 0.0);
}

TEST(PlaneConstructions, CoincidentVerticesFailQuietly)
{
    // Each call below gets two equal points where it needs a direction or a distance. It must
    // answer false, or zero for the angle, instead of dividing by a zero length.
    const TRpoint a{5, 5, 0};
    EXPECT_EQ(DeflectionAngle(a, a, a), 0.0);
    TRpoint p1 = a, v = a, p2{20, 5, 0};
    EXPECT_FALSE(ShiftStraightsInward(p1, v, p2, 3, 3));
    EXPECT_EQ(v.x, 5.0);
    TRpoint onStraight = a;
    EXPECT_FALSE(PlaceClothoidStart(1, 100, 100, {30, 10, 0}, a, onStraight));
    TRpoint local{1, 1, 0};
    double angle = 0;
    EXPECT_FALSE(FrameToWorld(local, a, a, angle));
    double A = 0, dR1 = 0, dR2 = 0;
    TRpoint f1, f2;
    EXPECT_FALSE(FlexClothoid(a, 100, a, 200, false, A, dR1, dR2, f1, f2));
    TRpoint o, q;
    EXPECT_FALSE(ContinuityClothoid(a, 100, a, 200, false, A, o, q, f1, f2));
}

TEST(PlaneConstructions, ShiftedStraightsMeetInsideOrOutsideTheTurn)
{
    // Left turn of 90 degrees at (100, 0).
    TRpoint p1{0, 0, 0}, v{100, 0, 0}, p2{100, 100, 0};
    // The sign of a shift does not count: x = 95 comes from the second straight moved inward by 5
    // although -5 is passed. Had the sign counted, x would be 105.
    ASSERT_TRUE(ShiftStraightsInward(p1, v, p2, 5, -5));
    EXPECT_NEAR(v.x, 95.0, 1e-9);
    EXPECT_NEAR(v.y, 5.0, 1e-9);
    // The ends were pushed 10000 m further away from the new vertex.
    EXPECT_NEAR(p1.x, -10000.0, 1e-6);
    EXPECT_NEAR(p2.y, 10100.0, 1e-6);

    TRpoint q1{0, 0, 0}, vq{100, 0, 0}, q2{100, 100, 0};
    ASSERT_TRUE(ShiftStraightsOutward(q1, vq, q2, 5, 5));
    EXPECT_NEAR(vq.x, 105.0, 1e-9);
    EXPECT_NEAR(vq.y, -5.0, 1e-9);

    // Collinear straights never meet again.
    TRpoint c1{0, 0, 0}, cv{100, 0, 0}, c2{200, 0, 0};
    // Both straights move to the same side by the same amount and stay parallel, so the vertex
    // must keep its place.
    EXPECT_FALSE(ShiftStraightsInward(c1, cv, c2, 5, 5));
    EXPECT_EQ(cv.x, 100.0);
}

TEST(PlaneConstructions, ClothoidPlacementAndArcShortening)
{
    TRpoint local{10, 5, 0};
    double angle = 0.0;
    // The frame starts at (100, 100) and its x axis points north, so local x = 10 goes 10 north
    // and local y = 5 goes 5 to the left, west: (95, 110).
    ASSERT_TRUE(FrameToWorld(local, {100, 100, 0}, {100, 200, 0}, angle));
    EXPECT_NEAR(local.x, 95.0, 1e-12);
    EXPECT_NEAR(local.y, 110.0, 1e-12);
    EXPECT_NEAR(angle, kPi / 2.0, 1e-15);
    TRpoint untouched{1, 2, 0};
    // Points 0.0005 apart count as one, and the local point stays as it was.
    EXPECT_FALSE(FrameToWorld(untouched, {0, 0, 0}, {0.0005, 0, 0}, angle));
    EXPECT_EQ(untouched.x, 1.0);

    // The clothoid starts Xm before the foot of the tangent point on the straight.
    TRpoint v{500, 0, 0};
    // v enters as a second point of the straight and leaves as the clothoid's start. The foot of
    // (300, 80) is at x = 300, so the start is at 250.4138.
    ASSERT_TRUE(PlaceClothoidStart(1, 100, 100, {300, 80, 0}, {0, 0, 0}, v));
    EXPECT_NEAR(v.x, 300.0 - 49.5862, 5e-5);
    EXPECT_NEAR(v.y, 0.0, 1e-9);
    TRpoint tooShort{500, 0, 0};
    // The foot at x = 30 is less than 49.5862 from the straight's first point, so the clothoid
    // would begin before it, at -19.6.
    EXPECT_FALSE(PlaceClothoidStart(1, 100, 100, {30, 80, 0}, {0, 0, 0}, tooShort));
    EXPECT_EQ(tooShort.x, 500.0);
    EXPECT_FALSE(PlaceClothoidStart(1, 100, 0.5, {300, 80, 0}, {0, 0, 0}, tooShort));

    // A left-turning arc of radius 100 from angle 0 through 1 rad loses 0.5 rad at its start.
    const TRpoint c{0, 0, 0};
    TRpoint s{100, 0, 0}, m{100 * std::cos(0.5), 100 * std::sin(0.5), 0},
        e{100 * std::cos(1.0), 100 * std::sin(1.0), 0};
    double start = 0.0, sweep = 1.0;
    // Angles and points are updated together: the start moves on by the clothoid's angle, the
    // sweep loses it, and the end point stays.
    ASSERT_TRUE(ShortenArcByClothoid(1, 100, 100, c, start, sweep, s, m, e));
    EXPECT_NEAR(start, 0.5, 1e-12);
    EXPECT_NEAR(sweep, 0.5, 1e-12);
    EXPECT_NEAR(s.x, 100 * std::cos(0.5), 1e-9);
    EXPECT_NEAR(e.y, 100 * std::sin(1.0), 1e-9);
    // The arc has just 0.5 rad left and the clothoid would use it up, so the call is refused.
    EXPECT_FALSE(ShortenArcByClothoid(1, 100, 100, c, start, sweep, s, m, e));

    TRpoint a1{10, 0, 0}, a2{0, 10, 0}, a3{-10, 0, 0};
    // The points move outward along their own radii, from 10 to 12.
    OffsetArcPoints({0, 0, 0}, 2.0, a1, a2, a3);
    EXPECT_NEAR(a1.x, 12.0, 1e-12);
    EXPECT_NEAR(a2.y, 12.0, 1e-12);
    EXPECT_NEAR(a3.x, -12.0, 1e-12);
}

TEST(PlaneConstructions, ArcFromChordAndThroughThreePoints)
{
    TRpoint mid, vertex;
    // Quarter circle of radius 10 on the chord (0,0)-(10,10), bulging to the right of it.
    ASSERT_TRUE(ChordArcPoints(-1, 10, {0, 0, 0}, {10, 10, 0}, mid, vertex));
    EXPECT_NEAR(mid.x, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(mid.y, 10 - 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(vertex.x, 10.0, 1e-9);
    EXPECT_NEAR(vertex.y, 0.0, 1e-9);
    // A circle of radius 4 cannot span this chord, whose half length is 7.07.
    EXPECT_FALSE(ChordArcPoints(1, 4, {0, 0, 0}, {10, 10, 0}, mid, vertex));
    EXPECT_FALSE(ChordArcPoints(1, 10, {0, 0, 0}, {0, 0, 0}, mid, vertex));
    // Half circle: the end tangents are parallel.
    EXPECT_FALSE(ChordArcPoints(1, 5, {0, 0, 0}, {10, 0, 0}, mid, vertex));

    double start = 0, sweep = 0, radius = 0;
    TRpoint centre, v;
    const double r = 50;
    // A point of the test circle at an angle in degrees. The centre is away from the origin, so a
    // result that forgot to add it would show.
    const auto on = [&](double deg) {
        return TRpoint{1000 + r * std::cos(deg * kPi / 180), 2000 + r * std::sin(deg * kPi / 180), 0};
    };
    // The arc runs through angle 0, so the end angle is smaller than the start. The sweep must
    // still be 60 degrees, not -300.
    ASSERT_TRUE(ArcThroughThreePoints(on(350), on(20), on(50), true, start, sweep, radius, centre, v));
    EXPECT_NEAR(centre.x, 1000, 1e-9);
    EXPECT_NEAR(radius, r, 1e-9);
    EXPECT_NEAR(start, 350 * kPi / 180, 1e-12);
    EXPECT_NEAR(sweep, 60 * kPi / 180, 1e-12);
    // The vertex is where the end tangents meet.
    EXPECT_NEAR(std::hypot(v.x - 1000, v.y - 2000), r / std::cos(30 * kPi / 180), 1e-9);
    // Clockwise points give the same arc.
    ASSERT_TRUE(ArcThroughThreePoints(on(50), on(20), on(350), true, start, sweep, radius, centre, v));
    EXPECT_NEAR(sweep, 60 * kPi / 180, 1e-12);
    // 177 degrees is more than the 0.98 pi limit.
    EXPECT_FALSE(ArcThroughThreePoints(on(0), on(88.5), on(177), true, start, sweep, radius, centre, v));
    // With the flag clear the same points describe the whole circle, which the limit on the sweep
    // does not concern.
    ASSERT_TRUE(ArcThroughThreePoints(on(0), on(88.5), on(177), false, start, sweep, radius, centre, v));
    EXPECT_EQ(start, 0.0);
    EXPECT_NEAR(sweep, 2 * kPi, 1e-15);
    // A repeated point, and below it three points on one line, fix no circle.
    EXPECT_FALSE(ArcThroughThreePoints(on(0), on(0), on(50), true, start, sweep, radius, centre, v));
    EXPECT_FALSE(ArcThroughThreePoints({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, true, start, sweep, radius,
                                       centre, v));
}

TEST(PlaneConstructions, CompoundCurveVerticesFollowTheTangents)
{
    std::vector<TRpoint> pts;
    // Two segments of 90 degrees, radius 10: tangents of 10 each.
    ASSERT_TRUE(CompoundCurveVertices(2, 1, 1, {kPi / 2, kPi / 2}, {10, 10}, {-5, 0, 0}, {0, 0, 0}, pts));
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[0].x, 10, 1e-9);
    EXPECT_NEAR(pts[1].x, 10, 1e-9);
    EXPECT_NEAR(pts[1].y, 20, 1e-9);
    EXPECT_NEAR(pts[2].x, 0, 1e-9);
    EXPECT_NEAR(pts[2].y, 20, 1e-9);
    // The two starting points coincide, so there is no first direction. The next call asks for
    // three segments but gives data for two.
    EXPECT_FALSE(CompoundCurveVertices(2, 1, 1, {1, 1}, {10, 10}, {0, 0, 0}, {0, 0, 0}, pts));
    EXPECT_FALSE(CompoundCurveVertices(3, 1, 1, {1, 1}, {10, 10}, {-5, 0, 0}, {0, 0, 0}, pts));
}

TEST(PlaneConstructions, FrameOfThreePoints)
{
    TRpoint ex, ey, ez;
    // The legs are 2 and 3 long, yet the axes must come back with length 1.
    ASSERT_TRUE(PlaneFrameOfThreePoints({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, ex, ey, ez));
    EXPECT_NEAR(ex.x, 1, 1e-15);
    EXPECT_NEAR(ey.y, 1, 1e-15);
    EXPECT_NEAR(ez.z, 1, 1e-15);
    EXPECT_FALSE(PlaneFrameOfThreePoints({0, 0, 0}, {2, 0, 0}, {4, 0, 0}, ex, ey, ez));
}

namespace {

// Circle centres of an S-curve or of a clothoid joining two circles turning the same way, for
// a known parameter: the solvers must find that parameter back.
struct Circles {
    double xm1, ym1, xm2, ym2;
};

// The clothoid starts at the origin, with its straight along x, and bends left. A circle touching
// it at its own radius has its centre at x = tangent offset and y = R + shift.
Circles centresInFrame(double A, double R1, double R2)
{
    const auto c = [A](double R) {
        const double tau = ClothoidAngleAtRadius(1, A, R);
        const TRpoint p = ClothoidPoint(1, A, tau);
        return std::pair{p.x - R * std::sin(tau), p.y + R * std::cos(tau)};
    };
    const auto [x1, y1] = c(R1);
    const auto [x2, y2] = c(R2);
    return {x1, y1, x2, y2};
}

} // namespace

TEST(FlexClothoid, FindsTheParameterAndTheCommonTangent)
{
    const double A = 150, R1 = 200, R2 = 300;
    const Circles k = centresInFrame(A, R1, R2);
    // The second branch is the first one turned half a turn about the flex point.
    const TRpoint c1{5000 + k.xm1, 3000 + k.ym1, 0};
    const TRpoint c2{5000 - k.xm2, 3000 - k.ym2, 0};
    const double D = std::hypot(c1.x - c2.x, c1.y - c2.y);
    double beta = 0;
    // The solver sees only the distance of the centres and the radii, so it has to find again the
    // A the centres were built with.
    EXPECT_NEAR(SolveFlexParameter(D, R1, R2, false, beta), A, 1e-6);

    double a = 0, dR1 = 0, dR2 = 0;
    TRpoint p1, p2;
    ASSERT_TRUE(FlexClothoid(c1, R1, c2, R2, false, a, dR1, dR2, p1, p2));
    EXPECT_NEAR(a, A, 1e-6);
    EXPECT_NEAR(dR1, ClothoidShift(1, A, R1), 1e-12);
    // P1 is the foot of the first centre on the common straight, hence one shift further away than
    // the radius.
    EXPECT_NEAR(std::hypot(p1.x - c1.x, p1.y - c1.y), R1 + dR1, 1e-9);
    EXPECT_NEAR(std::hypot(p2.x - c2.x, p2.y - c2.y), R2 + dR2, 1e-9);
    // P1 and P2 lie on one line square to both radii: the straight of the clothoid's frame.
    const double tx = p2.x - p1.x, ty = p2.y - p1.y;
    // Scalar product of the straight's direction with the radius to P1, divided by the length of
    // the straight: zero when they are square.
    EXPECT_NEAR((tx * (p1.x - c1.x) + ty * (p1.y - c1.y)) / std::hypot(tx, ty), 0.0, 1e-6);
    // Their distance is the sum of the two tangent offsets.
    EXPECT_NEAR(std::hypot(tx, ty), k.xm1 + k.xm2, 1e-6);
    double b2 = 0;
    // The flag changes the sign of the angle and nothing else in its size.
    SolveFlexParameter(D, R1, R2, true, b2);
    EXPECT_NEAR(b2, -beta, 1e-12);

    // The mirrored S-curve takes the flag.
    const TRpoint m1{c1.x, 6000 - c1.y, 0}, m2{c2.x, 6000 - c2.y, 0};
    ASSERT_TRUE(FlexClothoid(m1, R1, m2, R2, true, a, dR1, dR2, p1, p2));
    EXPECT_NEAR(p1.x, 5000 + k.xm1, 1e-6);
    EXPECT_NEAR(p1.y, 3000, 1e-6);
    EXPECT_NEAR(p2.x, 5000 - k.xm2, 1e-6);
    EXPECT_NEAR(p2.y, 3000, 1e-6);

    EXPECT_FALSE(FlexClothoid(c1, 0.5, c2, 1.0, false, a, dR1, dR2, p1, p2));
    // Centres 0.5 apart put the circles one over the other, and no S-curve can join them; the
    // answer is 0.
    EXPECT_EQ(SolveFlexParameter(0.5, R1, R2, false, beta), 0.0);
}

TEST(ContinuityClothoid, FindsTheParameterAndEndsOnBothCircles)
{
    // The clothoid from the larger circle to the smaller one, bending left (flag set) or right
    // (flag clear) of its straight, at national-grid coordinates.
    const double A = 180, R1 = 400, R2 = 150;
    const Circles k = centresInFrame(A, R1, R2);
    // At 5000000 neighbouring doubles are about 1e-9 apart, so the tolerance of 1e-6 can still be
    // met.
    const TRpoint origin{1500000, 5000000, 0};
    for (bool left : {true, false}) {
        // Puts both centres above or below the straight. Their distance is the same either way, so
        // the flag has to carry the side.
        const double side = left ? 1.0 : -1.0;
        const TRpoint c1{origin.x + k.xm1, origin.y + side * k.ym1, 0};
        const TRpoint c2{origin.x + k.xm2, origin.y + side * k.ym2, 0};
        double beta = 0;
        EXPECT_NEAR(SolveContinuityParameter(std::hypot(c1.x - c2.x, c1.y - c2.y), R1, R2, left, beta),
                    A, 1e-6);
        double a = 0;
        TRpoint o, q, b1, b2;
        ASSERT_TRUE(ContinuityClothoid(c1, R1, c2, R2, left, a, o, q, b1, b2));
        EXPECT_NEAR(a, A, 1e-6);
        // o is the point where the clothoid leaves its straight. q lies further along the same
        // straight and gives its direction.
        EXPECT_NEAR(o.x, origin.x, 1e-6) << "left=" << left;
        EXPECT_NEAR(o.y, origin.y, 1e-6) << "left=" << left;
        EXPECT_NEAR(q.y, origin.y, 1e-6) << "left=" << left;
        EXPECT_GT(q.x, o.x);
        // Its ends lie on both circles.
        EXPECT_NEAR(std::hypot(b1.x - c1.x, b1.y - c1.y), R1, 1e-6) << "left=" << left;
        EXPECT_NEAR(std::hypot(b2.x - c2.x, b2.y - c2.y), R2, 1e-6) << "left=" << left;
    }
    double a = 0;
    TRpoint o, q, b1, b2;
    // One circle must lie inside the other, with centres closer than the difference of the radii.
    // Here they are 10 apart and the radii differ by 2, so the circles cross.
    EXPECT_FALSE(ContinuityClothoid({0, 0, 0}, 150, {10, 0, 0}, 152, true, a, o, q, b1, b2));
    EXPECT_FALSE(ContinuityClothoid({0, 0, 0}, 0.5, {10, 0, 0}, 1.5, true, a, o, q, b1, b2));
}

TEST(PiecewiseLinearAt, InterpolatesAndClamps)
{
    // An empty table gives 0, and a single point gives its own value everywhere.
    EXPECT_EQ(PiecewiseLinearAt({}, 3), 0.0);
    EXPECT_EQ(PiecewiseLinearAt({{1, 7}}, 3), 7.0);
    // The repeated 2 makes a step from 20 to 30. Reading at 3 starts from the later entry: halfway
    // between 30 and 50 is 40.
    const std::vector<TRpoint2D> t = {{1, 10}, {2, 20}, {2, 30}, {4, 50}};
    EXPECT_EQ(PiecewiseLinearAt(t, 0), 10.0);
    EXPECT_EQ(PiecewiseLinearAt(t, 5), 50.0);
    EXPECT_NEAR(PiecewiseLinearAt(t, 1.5), 15.0, 1e-12);
    EXPECT_NEAR(PiecewiseLinearAt(t, 3), 40.0, 1e-12);
    EXPECT_NEAR(TransitionExponent(100000, 1.45), 1.75, 1e-12);
    // Ratios beyond the table stop at its ends, 5 and 1.5, while a first argument of 100 gives the
    // ordinary clothoid's 1.
    EXPECT_EQ(TransitionExponent(100000, 9), 5.0);
    EXPECT_EQ(TransitionExponent(100000, 1.0), 1.5);
    EXPECT_EQ(TransitionExponent(100, 2.0), 1.0);
}

TEST(SampleListing, OneLinePerSample)
{
    // Old content shows that the text is cleared even when there are no samples.
    QString text = QStringLiteral("old");
    SampleListing(nullptr, 2, text);
    EXPECT_TRUE(text.isEmpty());
    const TarraYpuntoPercorso3D samples = {{0.001, 1.5, 2.25, 0}, {10, -3, 4.0006, 0}};
    // Asking for three of two samples writes nothing at all, not the two that exist.
    SampleListing(&samples, 3, text);
    EXPECT_TRUE(text.isEmpty());
    SampleListing(&samples, 0, text);
    EXPECT_TRUE(text.isEmpty());
    SampleListing(&samples, 2, text);
    EXPECT_EQ(text, QStringLiteral("Prog. 0.001\t\t1.500\t\t2.250\r\nProg. 10.000\t\t-3.000\t\t4.001\r\n"));
}
