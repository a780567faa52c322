// Alignment elements: straights, arcs and generalised clothoids.
#include "alignment/core/curve_stradali.h"
#include "axis_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace alignment;

namespace {

constexpr double kPi = std::numbers::pi;

// Gauss-Boaga (national grid) coordinates of a point in the Po valley.
constexpr double kEast = 1512345.678;
constexpr double kNorth = 5034567.891;

double angleBetween(TRpoint a, TRpoint b)
{
    return std::fabs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
}

} // namespace

TEST(Trettifilo, ProgressiveBoundsPointsAndProjection)
{
    const Trettifilo r(0, 0, 30, 40, 100, 90, 2.5, 2.5, 10);
    EXPECT_DOUBLE_EQ(r.Length(), 50.0);
    EXPECT_DOUBLE_EQ(r.EndProgressive(), 150.0);
    TRpoint n, p;
    // 4 mm past the end: still on the element for look-ups, but no point.
    EXPECT_NEAR(r.LocalAbscissa(150.004), 50.004, 1e-9);
    EXPECT_FALSE(r.PointAt(150.004, n, p));
    EXPECT_EQ(p.x, 0.0);
    EXPECT_TRUE(r.PointAt(150.0009, n, p));
    EXPECT_EQ(r.LocalAbscissa(150.006), -1.0);
    EXPECT_EQ(r.LocalAbscissa(99.9999), -1.0);
    ASSERT_TRUE(r.PointAt(125, n, p));
    EXPECT_NEAR(p.x, 15, 1e-12);
    EXPECT_NEAR(p.y, 20, 1e-12);
    EXPECT_NEAR(n.x, -0.8, 1e-12);
    EXPECT_NEAR(n.y, 0.6, 1e-12);

    double fx = -1, fy = -1, prog = -1;
    EXPECT_NEAR(r.Project(15 - 8, 20 + 6, fx, fy, prog), 10.0, 1e-9);
    EXPECT_NEAR(fx, 15, 1e-9);
    EXPECT_NEAR(prog, 125, 1e-9);
    fx = -7;
    EXPECT_EQ(r.Project(-30, -40, fx, fy, prog), -1.0);
    EXPECT_EQ(fx, -7.0);

    EXPECT_EQ(r.CurvatureAt(120), 0.0);
    EXPECT_EQ(r.WideningAt(120), 0.0);
    EXPECT_EQ(r.SpeedAt(1e9), 90.0);
    EXPECT_DOUBLE_EQ(r.StartCrossfall(), 0.025);
    EXPECT_DOUBLE_EQ(r.EndCrossfall(), 0.025);
    EXPECT_NEAR(r.Direction().x, 0.6, 1e-15);
    EXPECT_NEAR(r.LeftNormal().x, -0.8, 1e-15);

    TarraYpuntoPercorso3D s;
    EXPECT_EQ(r.Sample(s, 7), 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].progressive, 150.0);
    EXPECT_NEAR(s[1].y, 40, 1e-12);

    EXPECT_EQ(r.ShortLabel(), QStringLiteral("L=50.000"));
    EXPECT_EQ(r.Report(), QStringLiteral("RETTIFILO\r\nPi=(0.000,0.000)\r\nPf=(30.000,40.000)\r\n"
                                         "Da progressiva= 100.000 A progressiva= 150.000\r\n"
                                         "Lunghezza=50.000"));
}

TEST(Trettifilo, DegenerateStraightGivesNothing)
{
    const Trettifilo r(5, 5, 5.0005, 5, 0, 90, 2.5, 2.5, 0);
    TRpoint n, p;
    EXPECT_FALSE(r.PointAt(0, n, p));
    TarraYpuntoPercorso3D s;
    EXPECT_EQ(r.Sample(s, 1), 0);
    EXPECT_EQ(r.Direction().x, 0.0);
    const Trettifilo same(5, 5, 5, 5, 0, 90, 2.5, 2.5, 0);
    double fx, fy, prog;
    EXPECT_EQ(same.Project(6, 6, fx, fy, prog), -1.0);
}

namespace {

// A quarter arc of radius R about the origin from angle a0, turning left or right.
TArco quarterArc(bool left, double R, double a0, double X = 0, double start = 0)
{
    const double sweep = kPi / 2;
    const auto at = [&](double a) { return TRpoint{R * std::cos(a), R * std::sin(a), 0}; };
    TRpoint s = at(a0), m = at(a0 + sweep / 2), e = at(a0 + sweep);
    if (!left)
        std::swap(s, e);
    return TArco(3, s.x, s.y, m.x, m.y, e.x, e.y, 0, 0, R, a0, sweep, start, 70, X, 6, 6);
}

} // namespace

TEST(TArco, TurnSignsWideningAndLabels)
{
    const TArco left = quarterArc(true, 200, 0, 45);
    const TArco right = quarterArc(false, 200, 0, 45);
    EXPECT_TRUE(left.IsLeftTurn());
    EXPECT_FALSE(right.IsLeftTurn());
    EXPECT_DOUBLE_EQ(left.CurvatureAt(10), -1.0 / 200);
    EXPECT_DOUBLE_EQ(right.CurvatureAt(10), 1.0 / 200);
    EXPECT_DOUBLE_EQ(left.StartCrossfall(), -0.06);
    EXPECT_DOUBLE_EQ(right.EndCrossfall(), 0.06);
    EXPECT_NEAR(left.WideningAt(0), -0.45, 1e-12);
    EXPECT_NEAR(right.WideningAt(0), 0.45, 1e-12);
    EXPECT_EQ(quarterArc(false, 200, 0, 15).WideningAt(0), 0.0);

    const auto label = [](double R) {
        const TArco a(1, R, 0, 0, R, -R, 0, 0, 0, R, 0, kPi / 2, 0, 60, 0, 5, 5);
        return a.ShortLabel();
    };
    EXPECT_TRUE(label(250.004).contains(QStringLiteral(" R=250 ")));
    EXPECT_TRUE(label(250.02).contains(QStringLiteral(" R=250.02 ")));
    EXPECT_TRUE(label(250.004).startsWith(QStringLiteral("Sv=392.705 ")));
    EXPECT_NEAR(left.TangentLength(), 200, 1e-9);
    EXPECT_NEAR(left.BisectorLength(), 200 * (std::sqrt(2.0) - 1), 1e-9);

    const TArco q = quarterArc(true, 100, 0);
    EXPECT_EQ(q.Report(), QStringLiteral("ARCO DI CERCHIO\r\nPi=(100.000,0.000)\r\nPv=(70.711,70.711)\r\n"
                                         "Pf=(0.000,100.000)\r\nDa progressiva= 0.000 A progressiva= 157.080\r\n"
                                         "Lunghezza=157.080\r\nAngolo al centro c°=100.00000 Raggio=100.000\r\n"
                                         "Tang=100.000 Bisett=41.421"));
}

TEST(TArco, PointsAndNormalsFollowTheDirectionOfTravel)
{
    for (bool isLeft : {true, false}) {
        const TArco a = quarterArc(isLeft, 100, 0.3, 0, 50);
        TRpoint n, p;
        ASSERT_TRUE(a.PointAt(50, n, p));
        const TRpoint start = isLeft ? TRpoint{100 * std::cos(0.3), 100 * std::sin(0.3), 0}
                                     : TRpoint{100 * std::cos(0.3 + kPi / 2), 100 * std::sin(0.3 + kPi / 2), 0};
        EXPECT_NEAR(p.x, start.x, 1e-9);
        EXPECT_NEAR(p.y, start.y, 1e-9);
        // The normal lies to the left of the direction of travel.
        TRpoint n2, p2;
        ASSERT_TRUE(a.PointAt(50.01, n2, p2));
        const double tx = p2.x - p.x, ty = p2.y - p.y;
        EXPECT_GT(-ty * n.x + tx * n.y, 0.0) << isLeft;
        EXPECT_FALSE(a.PointAt(49.998, n, p));
        EXPECT_TRUE(a.PointAt(50 + a.Length() + 0.0009, n, p));
    }
    const TArco tiny(1, 0.5, 0, 0, 0.5, -0.5, 0, 0, 0, 0.5, 0, kPi / 2, 0, 60, 0, 5, 5);
    TRpoint n, p;
    EXPECT_EQ(tiny.Length(), 0.0);
    EXPECT_FALSE(tiny.PointAt(0, n, p));
    double fx, fy, prog;
    EXPECT_EQ(tiny.Project(3, 3, fx, fy, prog), -1.0);
}

TEST(TArco, SamplesAtTheStepWithEndsMovedInside)
{
    const double R = 200.0 / kPi; // 100 m quarter arc
    const TArco a = quarterArc(true, R, 0, 0, 1000);
    ASSERT_NEAR(a.Length(), 100.0, 1e-12);
    TarraYpuntoPercorso3D s;
    ASSERT_EQ(a.Sample(s, 10), 12);
    EXPECT_NEAR(s[0].progressive, 1000.001, 1e-9);
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(s[static_cast<size_t>(i)].progressive, 1000 + 10 * i, 1e-9);
    EXPECT_NEAR(s[11].progressive, 1099.999, 1e-9);
    ASSERT_EQ(a.Sample(s, 0.5), 202);
    EXPECT_NEAR(s.back().progressive, 1099.999, 1e-9);
    EXPECT_EQ(a.Sample(s, 0.0009), 0);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(a.Sample(s, std::nan("")), 0);
    // A step that would give billions of samples gives none.
    const TArco huge(1, 1e6, 0, 0, 1e6, -1e6, 0, 0, 0, 1e6, 0, kPi, 0, 60, 0, 5, 5);
    EXPECT_EQ(huge.Sample(s, 0.001), 0);
}

TEST(TArco, ProjectsAcrossTheXAxisDirection)
{
    // From 350 to 80 degrees: start angle plus sweep passes 2 pi.
    const double R = 100, a0 = 350 * kPi / 180, sweep = 90 * kPi / 180;
    const auto at = [&](double deg) {
        return TRpoint{R * std::cos(deg * kPi / 180), R * std::sin(deg * kPi / 180), 0};
    };
    const TRpoint s = at(350), m = at(35), e = at(80);
    const TArco arc(1, s.x, s.y, m.x, m.y, e.x, e.y, 0, 0, R, a0, sweep, 0, 60, 0, 5, 5);
    double fx, fy, prog;
    for (double deg : {355.0, 5.0, 45.0, 79.0}) {
        const TRpoint q{1.2 * R * std::cos(deg * kPi / 180), 1.2 * R * std::sin(deg * kPi / 180), 0};
        ASSERT_NEAR(arc.Project(q.x, q.y, fx, fy, prog), 0.2 * R, 1e-9) << deg;
        const double expected = std::fmod(deg - 350 + 360, 360) * kPi / 180 * R;
        EXPECT_NEAR(prog, expected, 1e-9) << deg;
    }
    EXPECT_EQ(arc.Project(0, -120, fx, fy, prog), -1.0);
    EXPECT_EQ(arc.Project(-120, 0, fx, fy, prog), -1.0);

    // The same arc given by a negative start angle projects the same points.
    const TArco neg(1, s.x, s.y, m.x, m.y, e.x, e.y, 0, 0, R, a0 - 2 * kPi, sweep, 0, 60, 0, 5, 5);
    EXPECT_NEAR(neg.Project(120 * std::cos(-5 * kPi / 180), 120 * std::sin(-5 * kPi / 180), fx, fy, prog),
                20, 1e-9);
    EXPECT_NEAR(prog, 5 * kPi / 180 * R, 1e-9);
    // A start angle beyond two turns is folded.
    const TArco folded(1, s.x, s.y, m.x, m.y, e.x, e.y, 0, 0, R, a0 + 4 * kPi, sweep, 0, 60, 0, 5, 5);
    EXPECT_NEAR(folded.StartAngle(), a0, 1e-12);
}

namespace {

Tclotoide entryClothoid(double n, double A, double R, double ox, double oy, bool left = true,
                        double R0 = -1, double X = 0)
{
    return Tclotoide(left, true, ox, oy, ox + 1000, oy, R, R0, A, 0, 0, 80, 2.5, 7, X, n);
}

} // namespace

TEST(Tclotoide, LengthsAnglesAndExactBounds)
{
    const Tclotoide c = entryClothoid(1, 100, 100, 0, 0);
    EXPECT_NEAR(c.Length(), 100, 1e-9);
    EXPECT_EQ(c.StartAngle(), 0.0);
    EXPECT_NEAR(c.EndAngle(), 0.5, 1e-12);
    EXPECT_NEAR(c.AngleSpan(), 0.5, 1e-12);
    TRpoint n, p;
    ASSERT_TRUE(c.PointAt(100, n, p));
    EXPECT_NEAR(p.x, 97.5288, 5e-5);
    EXPECT_NEAR(p.y, 16.3714, 5e-5);
    EXPECT_FALSE(c.PointAt(100.0001, n, p));
    EXPECT_FALSE(c.PointAt(-0.0001, n, p));
    EXPECT_NEAR(c.LocalAbscissa(100.004), 100.004, 1e-9);

    TRpoint v;
    ASSERT_TRUE(c.TangentsVertex(v));
    EXPECT_NEAR(v.x, 97.5288 - 16.3714 / std::tan(0.5), 1e-3);
    EXPECT_NEAR(v.y, 0, 1e-9);
    // The vertex is the same for the mirrored clothoid.
    TRpoint vr;
    ASSERT_TRUE(entryClothoid(1, 100, 100, 0, 0, false).TangentsVertex(vr));
    EXPECT_NEAR(vr.x, v.x, 1e-9);
    EXPECT_NEAR(vr.y, 0, 1e-9);

    // A partial clothoid from R0 = 400 to R1 = 100.
    const Tclotoide part = entryClothoid(1, 100, 100, 0, 0, true, 400);
    EXPECT_NEAR(part.Length(), 75, 1e-9);
    EXPECT_NEAR(part.StartAngle(), 0.03125, 1e-12);
    EXPECT_NEAR(part.AngleSpan(), 0.46875, 1e-12);
    ASSERT_TRUE(part.PointAt(0, n, p));
    const TRpoint at25 = ClothoidPoint(1, 100, 0.03125);
    EXPECT_NEAR(p.x, at25.x, 1e-9);

    // Void and reversed clothoids hold nothing and answer quietly.
    for (const Tclotoide &bad : {entryClothoid(1, 100, 0.5, 0, 0), entryClothoid(1, 100, 400, 0, 0, true, 100),
                                 entryClothoid(1, 0, 100, 0, 0), entryClothoid(0, 100, 100, 0, 0)}) {
        EXPECT_EQ(bad.Length(), 0.0);
        EXPECT_EQ(bad.CurvatureAt(0), 0.0);
        double fx, fy, prog;
        EXPECT_EQ(bad.Project(10, 10, fx, fy, prog), -1.0);
        EXPECT_FALSE(bad.TangentsVertex(v));
        TarraYpuntoPercorso3D s;
        bad.Sample(s, 1);
        for (const TPathSample &sm : s)
            EXPECT_TRUE(std::isfinite(sm.x) && std::isfinite(sm.y));
    }
}

TEST(Tclotoide, CrossfallsAndSpeed)
{
    // Entry clothoid of a right turn, exit clothoid of the same turn (built reversed, so its
    // turn flag says left).
    const Tclotoide entry(false, true, 0, 0, 100, 0, 100, -1, 100, 0, 0, 80, 2.5, 7, 0, 1);
    const Tclotoide exit(true, false, 0, 0, 100, 0, 100, -1, 100, 0, 0, 80, 2.5, 7, 0, 1);
    EXPECT_DOUBLE_EQ(entry.StartCrossfall(), 0.025);
    EXPECT_DOUBLE_EQ(entry.EndCrossfall(), 0.07);
    EXPECT_DOUBLE_EQ(exit.StartCrossfall(), 0.07);
    EXPECT_DOUBLE_EQ(exit.EndCrossfall(), 0.025);
    EXPECT_GT(entry.CurvatureAt(50), 0.0);
    EXPECT_GT(exit.CurvatureAt(50), 0.0);
    EXPECT_EQ(entry.SpeedAt(-5), 80.0);
}

// Regression: the curvature of a generalised clothoid is t^n / R1, as its points bend; it is
// linear in the length only for n = 1.
TEST(Tclotoide, CurvatureFollowsTheExponent)
{
    for (double n : {1.0, 2.0, 3.0}) {
        const Tclotoide c = entryClothoid(n, 100, 100, 0, 0, false, -1, 40);
        const double L = c.Length();
        for (double s : {0.25 * L, 0.5 * L, 0.9 * L}) {
            // Curvature from the points: change of direction over length.
            TRpoint n1, p1, n2, p2;
            ASSERT_TRUE(c.PointAt(s - 0.05, n1, p1));
            ASSERT_TRUE(c.PointAt(s + 0.05, n2, p2));
            const double measured = angleBetween(n1, n2) / 0.1;
            EXPECT_NEAR(c.CurvatureAt(s), measured, 1e-6) << "n=" << n << " s=" << s;
            EXPECT_NEAR(c.CurvatureAt(s), std::pow(s / L, n) / 100, 1e-12);
        }
        EXPECT_NEAR(c.CurvatureAt(L), 0.01, 1e-12);
        // Widening follows the curvature: 2 X k.
        EXPECT_NEAR(c.WideningAt(L), 0.8, 1e-12);
        EXPECT_EQ(c.WideningAt(0.1 * L), 0.0);
    }
}

// Regression: tangents and normals at national-grid coordinates are those of the same
// clothoid near the origin (a difference quotient over 1e-10 rad loses them there).
TEST(Tclotoide, TangentAndNormalHoldAtNationalGridCoordinates)
{
    for (bool fromStart : {true, false}) {
        for (bool left : {true, false}) {
            const Tclotoide near(left, fromStart, 0, 0, 600, 800, 150, -1, 120, 0, 0, 80, 2.5, 6, 0, 1.5);
            const Tclotoide far(left, fromStart, kEast, kNorth, kEast + 600, kNorth + 800, 150, -1, 120,
                                0, 0, 80, 2.5, 6, 0, 1.5);
            for (double tau = 0.0; tau <= far.EndAngle(); tau += far.EndAngle() / 7) {
                const TRpoint t0 = near.TangentAt(tau), t1 = far.TangentAt(tau);
                EXPECT_NEAR(std::hypot(t1.x, t1.y), 1.0, 1e-12);
                EXPECT_LT(angleBetween(t0, t1), 1e-12) << "tau=" << tau;
                EXPECT_LT(angleBetween(near.NormalAt(tau), far.NormalAt(tau)), 1e-12);
                // And they agree with the curve itself: a chord over +-1e-4 rad.
                const double h = 1e-4;
                const double a = std::max(tau - h, 0.0), b = tau + h;
                const TRpoint pa = far.WorldPoint(a), pb = far.WorldPoint(b);
                TRpoint chord{pb.x - pa.x, pb.y - pa.y, 0};
                if (!fromStart)
                    chord = {-chord.x, -chord.y, 0};
                EXPECT_LT(angleBetween(chord, t1), 2e-4) << "tau=" << tau;
            }
        }
    }
}

// Regression: a clothoid travelled towards its reference end that starts at a finite radius
// (a partial exit clothoid) meets its points where it projects them.
TEST(Tclotoide, PartialExitClothoidPointsAndProjectionAgree)
{
    const Tclotoide c(true, false, kEast, kNorth, kEast + 1000, kNorth, 100, 300, 120, 500, 0, 80,
                      2.5, 7, 0, 1);
    const double pre = ClothoidLengthAtRadius(1, 120, 300);
    ASSERT_NEAR(c.Length(), 144 - pre, 1e-9);
    TRpoint n, p;
    // The element starts at its curved end (R1) and ends at the start radius.
    ASSERT_TRUE(c.PointAt(500, n, p));
    const TRpoint curved = c.WorldPoint(c.EndAngle());
    EXPECT_NEAR(p.x, curved.x, 1e-6);
    EXPECT_NEAR(p.y, curved.y, 1e-6);
    ASSERT_TRUE(c.PointAt(c.EndProgressive(), n, p));
    const TRpoint flat = c.WorldPoint(c.StartAngle());
    EXPECT_NEAR(p.x, flat.x, 1e-6);
    EXPECT_NEAR(p.y, flat.y, 1e-6);
    for (double s = 500.5; s < c.EndProgressive(); s += 7.3) {
        ASSERT_TRUE(c.PointAt(s, n, p));
        double fx, fy, prog;
        const double d = c.Project(p.x + 3 * n.x, p.y + 3 * n.y, fx, fy, prog);
        EXPECT_NEAR(d, 3.0, 1e-6);
        EXPECT_NEAR(prog, s, 5e-4);
        EXPECT_NEAR(c.CurvatureAt(s), (c.LocalAbscissa(s) + pre) / 144 / 100, 1e-12);
    }
}

TEST(Tclotoide, ProjectionFindsTheFootAndRefusesPointsOffItsEnds)
{
    const Tclotoide c = entryClothoid(2, 100, 100, kEast, kNorth, false);
    TRpoint n, p;
    for (double s : {0.5, 10.0, 37.7, 80.0, 99.5}) {
        ASSERT_TRUE(c.PointAt(s, n, p));
        for (double off : {-12.0, 0.0, 4.5}) {
            double fx, fy, prog;
            const double d = c.Project(p.x + off * n.x, p.y + off * n.y, fx, fy, prog);
            EXPECT_NEAR(d, std::fabs(off), 1e-5) << s << " " << off;
            // Where the distance is flat, 1e-9 m of rounding at these coordinates moves the foot
            // by some 1e-4 m.
            EXPECT_NEAR(prog, s, 5e-4) << s << " " << off;
        }
    }
    // A point behind a full clothoid's start goes to the start (the straight before it is
    // nearer); one beyond its end does not project.
    double fx, fy, prog;
    EXPECT_NEAR(c.Project(kEast - 20, kNorth + 3, fx, fy, prog), std::hypot(20.0, 3.0), 1e-6);
    EXPECT_NEAR(prog, 0.0, 1e-9);
    ASSERT_TRUE(c.PointAt(100, n, p));
    const TRpoint t = c.TangentAt(c.EndAngle());
    EXPECT_EQ(c.Project(p.x + 20 * t.x, p.y + 20 * t.y, fx, fy, prog), -1.0);
}

// The short cut that bisects for the first sample where the distance stops falling gives the
// answer of the plain scan.
TEST(Tclotoide, ProjectionShortCutGivesTheScansAnswer)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int compared = 0;
    for (double n : {1.0, 2.0}) {
        for (bool fromStart : {true, false}) {
            for (double R0 : {-1.0, 600.0}) {
                // A hairpin's clothoid (R 40) as well as a road's (R 150).
                const double R1 = (R0 < 0 && n == 2.0) ? 40.0 : 150.0;
                const Tclotoide c(n == 1.0, fromStart, kEast, kNorth, kEast + 300, kNorth + 400, R1,
                                  R0, R1, 1000, 0, 80, 2.5, 7, 0, n);
                for (int i = 0; i < 60; ++i) {
                    TRpoint nn, p;
                    const double s = c.StartProgressive() + u(rng) * c.Length();
                    ASSERT_TRUE(c.PointAt(s, nn, p));
                    // Near points mostly, some far ones on either side.
                    const double off = (i % 5 == 0) ? (u(rng) - 0.5) * 600 : (u(rng) - 0.5) * 40;
                    const double x = p.x + off * nn.x + (u(rng) - 0.5) * 10;
                    const double y = p.y + off * nn.y + (u(rng) - 0.5) * 10;
                    double fx1 = 0, fy1 = 0, p1 = 0, fx2 = 0, fy2 = 0, p2 = 0;
                    const double d1 = c.Project(x, y, fx1, fy1, p1);
                    const double d2 = c.ProjectByScan(x, y, fx2, fy2, p2);
                    EXPECT_EQ(d1 < 0, d2 < 0);
                    if (d1 >= 0 && d2 >= 0) {
                        ++compared;
                        EXPECT_NEAR(d1, d2, 1e-7);
                        EXPECT_NEAR(p1, p2, 1e-4);
                        EXPECT_NEAR(fx1, fx2, 1e-4);
                        EXPECT_NEAR(fy1, fy2, 1e-4);
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 300);
}

TEST(Tclotoide, LabelReportAndSamples)
{
    const Tclotoide c = entryClothoid(1, 100, 100, 0, 0);
    EXPECT_EQ(c.ShortLabel(), QStringLiteral("L=100.000 A=100.000"));
    EXPECT_EQ(c.Report(), QStringLiteral("CLOTOIDE\r\nPi=(0.001,0.000)\r\nPf=(97.528,16.371)\r\n"
                                         "Da progressiva= 0.000 A progressiva= 100.000\r\n"
                                         "L=100.000 Parametro=100.000\r\nSviluppo Angolo c°=31.83099"));
    TarraYpuntoPercorso3D s;
    // Exactly at the end a clothoid still answers; samples beyond it are skipped.
    EXPECT_EQ(c.Sample(s, 10), 12);
    EXPECT_NEAR(s.back().progressive, 99.999, 1e-9);
    EXPECT_EQ(c.Sample(s, 30), 5);
    EXPECT_EQ(c.Sample(s, 0), 0);
}

TEST(Elements, CurveOfTheFixtureIsContinuousInPointAndDirection)
{
    for (double n : {1.0, 2.0}) {
        for (double sign : {1.0, -1.0}) {
            TPercors path;
            axisfixture::AxisBuilder b{path, {kEast, kNorth, 0}, 0.4};
            b.straight(100);
            b.curve(sign, 250, 160, n, 1.1);
            b.straight(80);
            ASSERT_EQ(path.Count(), 5);
            for (int i = 0; i + 1 < path.Count(); ++i) {
                const TElemStradale *e = path.Element(i);
                const TElemStradale *f = path.Element(i + 1);
                EXPECT_NEAR(e->EndProgressive(), f->StartProgressive(), 1e-9);
                TRpoint n1, p1, n2, p2;
                ASSERT_TRUE(e->PointAt(e->EndProgressive(), n1, p1)) << i;
                ASSERT_TRUE(f->PointAt(f->StartProgressive(), n2, p2)) << i;
                EXPECT_NEAR(p1.x, p2.x, 1e-5) << "n=" << n << " sign=" << sign << " joint " << i;
                EXPECT_NEAR(p1.y, p2.y, 1e-5) << "n=" << n << " sign=" << sign << " joint " << i;
                EXPECT_LT(angleBetween(n1, n2), 1e-6) << "n=" << n << " sign=" << sign << " joint " << i;
                // Curvature and crossfall change without jumps at the joints.
                EXPECT_NEAR(e->CurvatureAt(e->EndProgressive()), f->CurvatureAt(f->StartProgressive()), 1e-9);
                if (!dynamic_cast<const Trettifilo *>(e) && !dynamic_cast<const Trettifilo *>(f)) {
                    EXPECT_NEAR(e->EndCrossfall(), f->StartCrossfall(), 1e-12) << i;
                }
            }
            // Left turns bend negative.
            EXPECT_LT(sign * path.Element(2)->CurvatureAt(path.Element(2)->StartProgressive()), 0.0);
        }
    }
}
