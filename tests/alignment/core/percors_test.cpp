// Axis path: look-ups by progressive, projection, trace crossing, crossfall table; road network.
#include "alignment/core/curve_stradali.h"
#include "axis_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace alignment;
using axisfixture::AxisBuilder;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEast = 1512345.678;
constexpr double kNorth = 5034567.891;

// Elements for the crossfall table, which reads only lengths, progressives, crossfalls and
// turn directions: laid along the x axis where their shape does not matter.
Trettifilo *straightAt(double sp, double L, double crossPercent = 2.5)
{
    return new Trettifilo(sp, 0, sp + L, 0, sp, 80, crossPercent, crossPercent, 0);
}

TArco *arcAt(double sp, double L, bool left, double crossPercent = 5.0, double X = 0.0)
{
    const double R = 300, sweep = L / R;
    TRpoint s{R, 0, 0}, m{R * std::cos(sweep / 2), R * std::sin(sweep / 2), 0},
        e{R * std::cos(sweep), R * std::sin(sweep), 0};
    if (!left)
        std::swap(s, e);
    return new TArco(1, s.x, s.y, m.x, m.y, e.x, e.y, 0, 0, R, 0, sweep, sp, 80, X, crossPercent,
                     crossPercent);
}

Tclotoide *clothoidAt(double sp, double L, bool leftTurn, bool fromStart)
{
    return new Tclotoide(leftTurn, fromStart, 0, 0, 100, 0, 300, -1, std::sqrt(300 * L), sp, 0, 80,
                         2.5, 5, 0, 1);
}

struct Entry {
    double p, left, right;
};

void expectTable(const TPercors &path, const std::vector<Entry> &expected)
{
    ASSERT_EQ(path.CrossfallCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        TCrossfallEntry e;
        path.GetCrossfallEntry(static_cast<int>(i), false, e);
        EXPECT_NEAR(e.progressive, expected[i].p, 1e-6) << "entry " << i;
        EXPECT_NEAR(e.leftCrossfall, expected[i].left, 1e-12) << "entry " << i;
        EXPECT_NEAR(e.rightCrossfall, expected[i].right, 1e-12) << "entry " << i;
    }
}

// A long winding axis at national-grid coordinates: curves of both hands, with ordinary and
// generalised clothoids and plain arcs.
void windingAxis(TPercors &path, int curves)
{
    AxisBuilder b{path, {kEast, kNorth, 0}, 0.3};
    for (int i = 0; i < curves; ++i) {
        b.straight(60 + 13 * (i % 4));
        const double sign = (i % 2 == 0) ? 1.0 : -1.0;
        const double R = 150 + 50 * (i % 3);
        if (i % 5 == 4)
            b.curve(sign, R, 0, 1, 0.7);
        else
            b.curve(sign, R, 0.7 * R, (i % 3 == 2) ? 2.0 : 1.0, 0.9);
    }
    b.straight(100);
}

} // namespace

TEST(TPercors, ElementsLengthsAndLookUps)
{
    TPercors path;
    EXPECT_TRUE(path.OnlyStraights());
    TRpoint n, p;
    EXPECT_FALSE(path.PointAt(0, false, n, p));
    EXPECT_EQ(path.Element(0), nullptr);
    AxisBuilder b{path};
    b.straight(100);
    b.curve(-1, 200, 140, 1, 1.0, 6, 45);
    b.straight(50);
    EXPECT_FALSE(path.OnlyStraights());
    ASSERT_EQ(path.Count(), 5);
    EXPECT_EQ(path.Element(-1), nullptr);
    EXPECT_EQ(path.Element(5), nullptr);
    const double total = path.TotalLength();
    EXPECT_NEAR(total, b.progressive, 1e-9);
    EXPECT_EQ(path.LengthOfFirst(0), 0.0);
    EXPECT_EQ(path.LengthOfFirst(6), 0.0);
    EXPECT_NEAR(path.LengthOfFirst(1), 100, 1e-12);
    EXPECT_NEAR(path.LengthOfFirst(5), total, 1e-9);

    // Look-ups take 5 mm past an element's end; points only 1 mm.
    EXPECT_EQ(path.ElementIndexAt(100.004), 0);
    EXPECT_EQ(path.ElementIndexAt(100.006), 1);
    EXPECT_EQ(path.ElementIndexAt(total + 0.004), 4);
    EXPECT_EQ(path.ElementIndexAt(total + 0.006), -1);
    EXPECT_EQ(path.ElementIndexAt(-0.001), -1);
    EXPECT_EQ(path.ElementIndexAt(std::nan("")), -1);
    EXPECT_TRUE(path.PointAt(total + 0.0009, false, n, p));
    EXPECT_FALSE(path.PointAt(total + 0.002, false, n, p));
    EXPECT_FALSE(path.PointAt(-0.002, false, n, p));

    // Right turn: positive curvature and widening; zero outside the axis.
    const double mid = path.Element(2)->StartProgressive() + 1;
    EXPECT_NEAR(path.CurvatureAt(mid), 1.0 / 200, 1e-12);
    EXPECT_NEAR(path.WideningAt(false, mid), 0.45, 1e-12);
    EXPECT_NEAR(path.WideningAt(true, mid), -0.45, 1e-12);
    EXPECT_EQ(path.SpeedAt(mid), 80.0);
    for (double s : {-1.0, total + 1.0}) {
        EXPECT_EQ(path.CurvatureAt(s), 0.0);
        EXPECT_EQ(path.WideningAt(false, s), 0.0);
        EXPECT_EQ(path.SpeedAt(s), 0.0);
    }
    int speed = 0;
    EXPECT_EQ(path.StoppingDistanceAt(3, 0.0, mid, speed), StoppingDistance(3, 80, 0.0));
    EXPECT_EQ(speed, 80);

    // The orientation flag turns the normal round.
    TRpoint n2, p2;
    ASSERT_TRUE(path.PointAt(50, false, n, p));
    ASSERT_TRUE(path.PointAt(50, true, n2, p2));
    EXPECT_EQ(n2.x, -n.x);
    EXPECT_EQ(n2.y, -n.y);
    EXPECT_EQ(p2.x, p.x);

    path.Clear();
    EXPECT_EQ(path.Count(), 0);
    EXPECT_EQ(path.ElementIndexAt(10), -1);
}

TEST(TPercors, LooksUpElementsGivenOutOfOrder)
{
    // A chain whose progressives do not rise is searched element by element.
    TPercors path;
    path.Add(new Trettifilo(100, 0, 200, 0, 100, 80, 2.5, 2.5, 0));
    path.Add(new Trettifilo(0, 0, 100, 0, 0, 60, 2.5, 2.5, 0));
    EXPECT_EQ(path.ElementIndexAt(50), 1);
    EXPECT_EQ(path.ElementIndexAt(150), 0);
    EXPECT_EQ(path.SpeedAt(50), 60.0);
    TRpoint n, p;
    ASSERT_TRUE(path.PointAt(30, false, n, p));
    EXPECT_NEAR(p.x, 30, 1e-12);
    // At the shared progressive the first element in the list answers.
    EXPECT_EQ(path.ElementIndexAt(100), 0);
}

TEST(TPercors, ProjectionIsTheNearestFootOnAnyElement)
{
    TPercors path;
    AxisBuilder b{path, {kEast, kNorth, 0}, 1.0};
    b.straight(100);
    b.curve(1, 150, 120, 2, 1.2);
    b.straight(100);
    TAxisProjection proj;
    for (double s = 3; s < b.progressive - 3; s += 11.1) {
        TRpoint n, p;
        ASSERT_TRUE(path.PointAt(s, false, n, p));
        path.NearestProjection(p.x - 6 * n.x, p.y - 6 * n.y, proj);
        EXPECT_NEAR(proj.progressive, s, 5e-4) << s;
        EXPECT_NEAR(proj.x, p.x, 5e-4) << s;
        EXPECT_NEAR(proj.y, p.y, 5e-4) << s;
    }
    // Nothing projects a point behind the start of a straight: the result keeps the point
    // and -100.
    TPercors line;
    line.Add(new Trettifilo(kEast, kNorth, kEast + 100, kNorth, 0, 80, 2.5, 2.5, 0));
    line.NearestProjection(kEast - 10, kNorth + 3, proj);
    EXPECT_EQ(proj.progressive, -100.0);
    EXPECT_EQ(proj.x, kEast - 10);
    path.NearestProjection(std::nan(""), 0, proj);
    EXPECT_EQ(proj.progressive, -100.0);
    TPercors empty;
    empty.NearestProjection(1, 2, proj);
    EXPECT_EQ(proj.progressive, -100.0);
    EXPECT_EQ(proj.y, 2.0);
}

// Skipping far elements and bisecting along clothoids must not change the answer of asking
// every element with its full scan.
TEST(TPercors, FastProjectionGivesTheFullScansAnswer)
{
    TPercors path;
    windingAxis(path, 30);
    ASSERT_GT(path.Count(), 100);
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double total = path.TotalLength();
    for (int i = 0; i < 400; ++i) {
        TRpoint n, p;
        const double s = u(rng) * total;
        ASSERT_TRUE(path.PointAt(s, false, n, p));
        const double off = (i % 10 == 0) ? (u(rng) - 0.5) * 800 : (u(rng) - 0.5) * 60;
        const double x = p.x + off * n.x, y = p.y + off * n.y;
        TAxisProjection fast, scan;
        path.NearestProjection(x, y, fast);
        path.NearestProjectionByScan(x, y, scan);
        EXPECT_NEAR(fast.progressive, scan.progressive, 1e-6) << i;
        EXPECT_NEAR(fast.x, scan.x, 1e-6) << i;
        EXPECT_NEAR(fast.y, scan.y, 1e-6) << i;
    }
}

TEST(TPercors, TraceCrossingMeetsItsDefinition)
{
    TPercors path;
    AxisBuilder b{path, {kEast, kNorth, 0}, 0.2};
    b.straight(120);
    b.curve(-1, 180, 130, 1, 1.0);
    b.straight(120);
    for (double s : {60.0, 150.0, 230.0, 330.0}) {
        TRpoint n, p;
        ASSERT_TRUE(path.PointAt(s, false, n, p));
        // A trace through a point 8 m to the left, skewed by 30 degrees from the normal.
        const TRpoint t{p.x + 8 * n.x, p.y + 8 * n.y, 0};
        const double c = std::cos(kPi / 6), sn = std::sin(kPi / 6);
        const TRpoint d{c * n.x - sn * n.y, sn * n.x + c * n.y, 0};
        double prog = 0;
        TRpoint at;
        ASSERT_TRUE(path.TraceCrossing(prog, at, false, d.x, d.y, 0, t.x, t.y, 0)) << s;
        EXPECT_NEAR(prog, s, 6.0);
        // The answer lies on the trace ...
        EXPECT_NEAR((at.x - t.x) * d.y - (at.y - t.y) * d.x, 0.0, 1e-6);
        // ... as far from the trace point as from the axis point, on that point's normal.
        TRpoint n2, p2;
        ASSERT_TRUE(path.PointAt(prog, false, n2, p2));
        const double dt = std::hypot(at.x - t.x, at.y - t.y);
        const double dp = std::hypot(at.x - p2.x, at.y - p2.y);
        EXPECT_NEAR(dt, dp, 0.12) << s;
        EXPECT_NEAR((at.x - p2.x) * n2.y - (at.y - p2.y) * n2.x, 0.0, 0.1) << s;
    }
    // Perpendicular trace: the projection's progressive at once, and the midpoint.
    TRpoint n, p;
    ASSERT_TRUE(path.PointAt(40, false, n, p));
    double prog = 0;
    TRpoint at;
    ASSERT_TRUE(path.TraceCrossing(prog, at, false, n.x, n.y, 0, p.x + 10 * n.x, p.y + 10 * n.y, 0));
    EXPECT_NEAR(prog, 40, 1e-6);
    EXPECT_NEAR(at.x, p.x + 5 * n.x, 1e-6);
    EXPECT_NEAR(at.y, p.y + 5 * n.y, 1e-6);
}

// Regression: a trace whose crossing lies beyond the end of the axis is not a crossing, even
// though the scan found a best progressive on the axis.
TEST(TPercors, TraceCrossingFailsWhenTheWalkDoesNotSettle)
{
    TPercors path;
    path.Add(new Trettifilo(0, 0, 60, 0, 0, 80, 2.5, 2.5, 0));
    double prog = -5;
    TRpoint at;
    // The point of the trace equally far from T and the axis is at progressive 91.4.
    EXPECT_FALSE(path.TraceCrossing(prog, at, false, 1, -1, 0, 50, 100, 0));
    // With the axis long enough it is found.
    path.Add(new Trettifilo(60, 0, 200, 0, 60, 80, 2.5, 2.5, 0));
    ASSERT_TRUE(path.TraceCrossing(prog, at, false, 1, -1, 0, 50, 100, 0));
    EXPECT_NEAR(prog, (150 + 50 * std::sqrt(2.0)) / (1 + std::sqrt(2.0)), 0.1);

    // Bad input: no direction, no point on the axis, an empty path.
    EXPECT_FALSE(path.TraceCrossing(prog, at, false, 0, 0, 0, 50, 10, 0));
    EXPECT_FALSE(path.TraceCrossing(prog, at, false, 1, 1, 0, -500, 10, 0));
    EXPECT_FALSE(path.TraceCrossing(prog, at, false, 1, 1, 0, std::nan(""), 10, 0));
    TPercors empty;
    EXPECT_FALSE(empty.TraceCrossing(prog, at, false, 1, 1, 0, 5, 5, 0));
    EXPECT_EQ(prog, 0.0);
}

TEST(CrossfallTable, StraightsOnly)
{
    TPercors path;
    path.Add(straightAt(0, 100, 2.5));
    path.Add(straightAt(100, 50, 3));
    ASSERT_TRUE(path.Configure(1, false, 3.5, 4.0));
    expectTable(path, {{0, -0.025, 0.025}, {100, -0.03, 0.03}, {150, -0.03, 0.03}});
    TCrossfallEntry e;
    path.GetCrossfallEntry(1, false, e);
    EXPECT_NEAR(e.leftRise, -0.03 * 3.5, 1e-12);
    EXPECT_NEAR(e.rightRise, 0.03 * 4.0, 1e-12);
    path.GetCrossfallEntry(1, true, e);
    EXPECT_NEAR(e.leftCrossfall, 0.03, 1e-12);
    EXPECT_NEAR(e.leftRise, 0.03 * 4.0, 1e-12);
    for (int bad : {-1, 3}) {
        path.GetCrossfallEntry(bad, false, e);
        EXPECT_EQ(e.progressive, 0.0);
        EXPECT_EQ(e.rightRise, 0.0);
    }
    ASSERT_TRUE(path.Configure(1, true, 3.5, 4.0));
    expectTable(path, {{0, -0.025, -0.025}, {100, -0.03, -0.03}, {150, -0.03, -0.03}});
    // Other kinds keep the table they had.
    ASSERT_TRUE(path.Configure(0, false, 3.5, 4.0));
    EXPECT_EQ(path.CrossfallCount(), 3);
}

TEST(CrossfallTable, StraightArcStraight)
{
    TPercors path;
    path.Add(straightAt(0, 100));
    path.Add(arcAt(100, 150, false));
    path.Add(straightAt(250, 100));
    path.Configure(1, false, 3, 3);
    // Run-in of 25 m on the straight before the arc, run-out of 25 m after it.
    expectTable(path, {{0, -0.025, 0.025},
                       {75, -0.025, 0.025},
                       {100, -0.05, 0.05},
                       {250, -0.05, 0.05},
                       {275, -0.025, 0.025},
                       {350, -0.025, 0.025}});
    path.Configure(1, true, 3, 3);
    expectTable(path, {{0, -0.025, -0.025},
                       {25, -0.025, -0.025},
                       {75, -0.025, 0.025},
                       {100, -0.05, 0.05},
                       {250, -0.05, 0.05},
                       {275, -0.025, 0.025},
                       {325, -0.025, -0.025},
                       {350, -0.025, -0.025}});
    // A left turn mirrors the crossfalls.
    TPercors left;
    left.Add(straightAt(0, 100));
    left.Add(arcAt(100, 150, true));
    left.Add(straightAt(250, 100));
    left.Configure(1, false, 3, 3);
    TCrossfallEntry e;
    left.GetCrossfallEntry(2, false, e);
    EXPECT_NEAR(e.leftCrossfall, 0.05, 1e-12);
    EXPECT_NEAR(e.rightCrossfall, -0.05, 1e-12);

    // An arc with fewer than three elements gives no table.
    TPercors shortPath;
    shortPath.Add(straightAt(0, 100));
    shortPath.Add(arcAt(100, 150, false));
    shortPath.Configure(1, false, 3, 3);
    EXPECT_EQ(shortPath.CrossfallCount(), 0);
    TPercors none;
    none.Configure(1, false, 3, 3);
    EXPECT_EQ(none.CrossfallCount(), 0);
}

TEST(CrossfallTable, OppositeTurnsRotateThroughTheFlatOnTheStraightBetween)
{
    // Right curve, straight of 60 m, left curve; clothoids of 133.3 m.
    TPercors path;
    AxisBuilder b{path};
    b.straight(100);
    b.curve(-1, 300, 200, 1, 0.8);
    b.straight(60);
    b.curve(1, 300, 200, 1, 0.8);
    b.straight(100);
    ASSERT_EQ(path.Count(), 9);
    path.Configure(1, false, 3, 3);
    const double L = 400.0 / 3.0, La = 300 * (0.8 - 4.0 / 9.0);
    const double a1 = 100 + L, s4 = a1 + La + L, a2 = s4 + 60 + L;
    expectTable(path, {{0, -0.025, 0.025},
                       {100, -0.025, 0.025},
                       {a1, -0.05, 0.05},
                       {a1 + La, -0.05, 0.05},
                       {s4, -0.025, 0.025},
                       {s4 + 60, -0.025, 0.025},
                       {s4 + 110, 0.025, -0.025},
                       {a2, 0.05, -0.05},
                       {a2 + La, 0.05, -0.05},
                       {a2 + La + L, 0.025, -0.025},
                       {a2 + La + L + 100, 0.025, -0.025}});
}

TEST(CrossfallTable, OppositeTurnsMeetingAtAFlex)
{
    // Right arc, exit clothoid, entry clothoid of a left arc, left arc: the crossfall turns
    // over 50 m centred on the flex point.
    for (bool crowned : {false, true}) {
        TPercors path;
        path.Add(straightAt(0, 100));
        path.Add(arcAt(100, 100, false));
        path.Add(clothoidAt(200, 75, true, false));
        path.Add(clothoidAt(275, 75, true, true));
        path.Add(arcAt(350, 100, true));
        path.Add(straightAt(450, 100));
        path.Configure(1, crowned, 3, 3);
        TCrossfallEntry flexIn, flexOut;
        bool found = false;
        for (int i = 0; i + 1 < path.CrossfallCount(); ++i) {
            path.GetCrossfallEntry(i, false, flexIn);
            path.GetCrossfallEntry(i + 1, false, flexOut);
            if (std::fabs(flexIn.progressive - 250) < 1e-9) {
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << "crowned=" << crowned;
        EXPECT_NEAR(flexIn.leftCrossfall, -0.025, 1e-12);
        EXPECT_NEAR(flexIn.rightCrossfall, 0.025, 1e-12);
        EXPECT_NEAR(flexOut.progressive, 300, 1e-9);
        EXPECT_NEAR(flexOut.leftCrossfall, 0.025, 1e-12);
        EXPECT_NEAR(flexOut.rightCrossfall, -0.025, 1e-12);
    }
}

TEST(CrossfallTable, RisesIncludeTheWidening)
{
    TPercors path;
    path.Add(straightAt(0, 100));
    path.Add(arcAt(100, 150, false, 5, 45)); // right turn, R 300: widening 0.3 m
    path.Add(straightAt(250, 100));
    path.Configure(1, false, 3.5, 4.0);
    TCrossfallEntry e;
    // At the arc's end (at its start the straight before it answers).
    path.GetCrossfallEntry(3, false, e);
    ASSERT_NEAR(e.progressive, 250, 1e-12);
    EXPECT_NEAR(e.leftRise, (0.3 + 3.5) * -0.05, 1e-12);
    EXPECT_NEAR(e.rightRise, 4.0 * 0.05, 1e-12);
}

// Regression: the table and the arc list once had fixed room (1000 entries, 999 arcs) that
// nothing checked; a long winding axis now gets its whole table.
TEST(CrossfallTable, LongAxisWithManyArcsGetsItsWholeTable)
{
    TPercors path;
    double sp = 0;
    path.Add(straightAt(sp, 100));
    sp += 100;
    for (int i = 0; i < 1100; ++i) {
        path.Add(arcAt(sp, 150, false));
        sp += 150;
        path.Add(straightAt(sp, 100));
        sp += 100;
    }
    path.Configure(1, false, 3, 3);
    EXPECT_EQ(path.CrossfallCount(), 2 + 4 * 1099 + 3 + 1);
    TCrossfallEntry prev, e;
    path.GetCrossfallEntry(0, false, prev);
    for (int i = 1; i < path.CrossfallCount(); ++i) {
        path.GetCrossfallEntry(i, false, e);
        EXPECT_GE(e.progressive, prev.progressive) << i;
        prev = e;
    }
    EXPECT_NEAR(prev.progressive, sp, 1e-6);
}

TEST(TReteStradale, OwnsItsPaths)
{
    TReteStradale net;
    EXPECT_EQ(net.Count(), 0);
    auto *a = new TPercors;
    a->Add(straightAt(0, 10));
    net.AddPercors(a);
    net.AddPercors(new TPercors);
    net.AddPercors(nullptr);
    EXPECT_EQ(net.Count(), 2);
    EXPECT_EQ(net.Item(0), a);
    EXPECT_EQ(net.Item(2), nullptr);
    EXPECT_EQ(net.Item(-1), nullptr);
    net.Clear();
    EXPECT_EQ(net.Count(), 0);
    net.AddPercors(new TPercors); // freed by the network's destructor
}
