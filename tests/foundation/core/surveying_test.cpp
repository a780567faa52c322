#include "foundation/core/math_topo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace foundation;

namespace {

constexpr double kPi = std::numbers::pi;

// Clockwise angle at S from A to B as an instrument reads it, in [0, 400).
double observed(TRpoint s, TRpoint a, TRpoint b)
{
    return NormalizeGon(AzimuthGon(s.x, s.y, b.x, b.y) - AzimuthGon(s.x, s.y, a.x, a.y));
}

// Turns p about c clockwise by g gon (the surveying sense).
TRpoint turned(TRpoint p, TRpoint c, double g)
{
    RotatePointGon(p.x, p.y, c.x, c.y, g + 100.0);
    return p;
}

TRpoint mirrored(TRpoint p)
{
    return {-p.x, p.y, p.z};
}

} // namespace

TEST(SurveyingGon, AzimuthsAndNormalisation)
{
    struct Case {
        double e, n, az;
    };
    const Case cases[] = {{1, 0, 100}, {0, -1, 200}, {-1, 0, 300}, {0, 1, 0}, {1, 1, 50}, {-1, 1, 350}, {-1e-300, 1, 0}};
    for (const Case &c : cases) {
        const double az = AzimuthGon(0, 0, c.e, c.n);
        EXPECT_NEAR(az, c.az, 1e-12) << c.e << "," << c.n;
        EXPECT_GE(az, 0.0);
        EXPECT_LT(az, 400.0);
    }
    EXPECT_DOUBLE_EQ(NormalizeGon(-50), 350);
    EXPECT_DOUBLE_EQ(NormalizeGon(850), 50);
    EXPECT_EQ(NormalizeGon(-1e-17), 0.0); // not 400
    EXPECT_EQ(NormalizeGon(400), 0.0);

    // Differences are not reduced: each direction is taken in (-200, 200].
    EXPECT_NEAR(DirectionDifferenceGon(0, 0, -1, 1, 1, 1), 100, 1e-12);
    EXPECT_NEAR(DirectionDifferenceGon(0, 0, 1, 1, -1, 1), -100, 1e-12);
    EXPECT_NEAR(DirectionDifferenceGon(0, 0, 1, -1, -1, -1), -300, 1e-12);
    EXPECT_NEAR(DirectionDifference(0, 0, 1, 0, 0, 1), kPi / 2, 1e-15);
    EXPECT_NEAR(DirectionDifference(5, 5, 4, 6, 4, 4), -1.5 * kPi, 1e-15);
}

TEST(SurveyingGon, RotatePointGon)
{
    double x = 3, y = 4;
    RotatePointGon(x, y, 1, 1, 100);
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 4, 1e-12);
    x = 1, y = 0;
    RotatePointGon(x, y, 0, 0, 0);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
    // 100 + 100: a quarter turn clockwise, north becomes east.
    x = 10, y = 11;
    RotatePointGon(x, y, 10, 10, 200);
    EXPECT_NEAR(x, 11, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
}

TEST(SurveyingGon, PolarReadingsBothWays)
{
    TRpoint p;
    PolarToPoint({100, 200, 50}, p, 50, 100, 10);
    EXPECT_NEAR(p.x, 100 + 10 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(p.y, 200 + 10 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(p.z, 50, 1e-12);
    PolarToPoint({0, 0, 0}, p, 300, 50, 2);
    EXPECT_NEAR(p.x, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(p.z, std::sqrt(2.0), 1e-12);

    double az = -1, zen = -1, s = -1;
    PointToPolar({1, 1, 1}, {1.0003, 1.0003, 1.0002}, az, zen, s); // 0.0005 away
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(zen, 0.0);
    EXPECT_EQ(s, 0.0);
    PointToPolar({0, 0, 0}, {0, -3, 4}, az, zen, s);
    EXPECT_NEAR(az, 200, 1e-12);
    EXPECT_NEAR(s, 5, 1e-12);
    EXPECT_NEAR(zen, std::acos(0.8) * 200 / kPi, 1e-12);

    TSurveyStation st;
    st.instrumentHeight = 1.55;
    st.E = 1000;
    st.N = 2000;
    st.Q = 120;
    st.azimuth = 350;
    TSurveyReading rd;
    rd.horizontalReading = 120.5;
    rd.zenith = 98.2;
    rd.slopeDistance = 87.654;
    rd.prismHeight = 1.3;
    TStationReading r;
    BuildStationReading(st, rd, r);
    EXPECT_EQ(r.Hz, 120.5);
    EXPECT_EQ(r.zenith, 98.2);
    EXPECT_EQ(r.slopeDistance, 87.654);
    EXPECT_EQ(r.targetHeight, 1.3);
    EXPECT_EQ(r.instrumentHeight, 1.55);
    EXPECT_EQ(r.stationE, 1000);
    EXPECT_EQ(r.stationN, 2000);
    EXPECT_EQ(r.stationElevation, 120);
    EXPECT_EQ(r.orientation, 350);

    // Reading -> point -> reading, with the azimuth running past 400 and Hz coming back below 0.
    const double hzs[] = {0.0, 45.5, 120.5, 199.99, 260, 399.9};
    for (double hz : hzs) {
        TStationReading in = r;
        in.Hz = hz;
        TRpoint target;
        ReadingToPoint(in, target);
        EXPECT_NEAR(target.z, 120 + 1.55 - 1.3 + 87.654 * std::cos(98.2 * kPi / 200), 1e-9);
        TStationReading back;
        PointToReading(target, in, back);
        EXPECT_NEAR(std::remainder(back.Hz - hz, 400.0), 0, 1e-9) << hz;
        EXPECT_GE(back.Hz, 0.0);
        EXPECT_NEAR(back.zenith, 98.2, 1e-9);
        EXPECT_NEAR(back.slopeDistance, 87.654, 1e-9);
        EXPECT_EQ(back.stationE, in.stationE);
    }
}

TEST(SurveyingGon, TraverseStep)
{
    TStationReading r;
    r.stationE = 1000;
    r.stationN = 2000;
    r.stationElevation = 100;
    r.orientation = 30;
    r.Hz = 70; // azimuth 100: due east
    r.zenith = 100;
    r.slopeDistance = 100;
    r.instrumentHeight = 1.5;
    r.targetHeight = 1.5;

    TStationReading next;
    int flag = -1;
    double diff = -1;
    NextStationFromReading(r, flag, diff, 0, 250, -0.4, 0.6, next);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(diff, 0.0);
    EXPECT_NEAR(next.stationE, 1100, 1e-9);
    EXPECT_NEAR(next.stationN, 2000, 1e-9);
    EXPECT_NEAR(next.stationElevation, 100.5, 1e-12);
    // At the new station the old one (azimuth 300) is read at 250: orientation 50.
    EXPECT_NEAR(next.orientation, 50, 1e-12);
    EXPECT_NEAR(NormalizeGon(250 + next.orientation), 300, 1e-12);
    EXPECT_EQ(next.Hz, 70);
    EXPECT_EQ(next.slopeDistance, 100);

    // The backward distance averages the horizontal length.
    NextStationFromReading(r, flag, diff, 100.2, 250, -0.4, 0.6, next);
    EXPECT_NEAR(diff, -0.2, 1e-12);
    EXPECT_NEAR(next.stationE, 1100.1, 1e-9);
    EXPECT_EQ(next.slopeDistance, 100); // the record keeps the measured distance

    // Orientation brought into [0, 400) from both sides.
    NextStationFromReading(r, flag, diff, 0, 0.5, 0, 0, next);
    EXPECT_NEAR(next.orientation, 299.5, 1e-12);
    r.Hz = 390;
    r.orientation = 390;
    NextStationFromReading(r, flag, diff, 0, 10, 0, 0, next);
    EXPECT_NEAR(next.orientation, 170, 1e-9);

    // A vertical sight has no horizontal length: flag, record unchanged.
    r.zenith = 0;
    NextStationFromReading(r, flag, diff, 0, 10, 0, 0, next);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(next.stationE, 1000);
    EXPECT_EQ(next.orientation, 390);
    r.zenith = 100;
    NextStationFromReading(r, flag, diff, 0, std::nan(""), 0, 0, next);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(next.orientation, 390);
}

TEST(SurveyingGon, CassiniResectionSolvesBackTheStation)
{
    const TRpoint s{10, 20, 0};
    struct Figure {
        TRpoint p1, p2, p3;
    };
    const Figure figures[] = {
        {{-40, 80, 0}, {30, 95, 0}, {110, 40, 0}},     // all ahead
        {{60, 70, 0}, {80, -30, 0}, {-50, -10, 0}},     // spread round the station (angles > 200)
        {{510, 20, 0}, {10, 520, 0}, {-490, 20, 0}},    // far and wide
        {{12, 21, 0}, {11, 23, 0}, {7, 22, 0}},         // very near
    };
    for (const Figure &f : figures) {
        const double alpha = observed(s, f.p1, f.p2);
        const double beta = observed(s, f.p2, f.p3);
        double e = -1, n = -1;
        ASSERT_EQ(CassiniResection(f.p1.x, f.p1.y, f.p2.x, f.p2.y, f.p3.x, f.p3.y, alpha, beta, e, n), 0);
        EXPECT_NEAR(e, 10, 1e-7);
        EXPECT_NEAR(n, 20, 1e-7);
    }
    // In Gauss-Boaga magnitudes.
    const TRpoint gs{1512345.678, 4987654.321, 0};
    const TRpoint g1{1512000.5, 4988000.25, 0}, g2{1513000.75, 4987900.5, 0}, g3{1512800.125, 4987000.0, 0};
    double e = 0, n = 0;
    ASSERT_EQ(CassiniResection(g1.x, g1.y, g2.x, g2.y, g3.x, g3.y, observed(gs, g1, g2), observed(gs, g2, g3), e, n), 0);
    EXPECT_NEAR(e, gs.x, 1e-5);
    EXPECT_NEAR(n, gs.y, 1e-5);

    // Station on the circle through the three points: no unique solution.
    const TRpoint c1{10, 0, 0}, c2{0, 10, 0}, c3{-10, 0, 0}, cs{0, -10, 0};
    e = n = -1;
    EXPECT_EQ(CassiniResection(c1.x, c1.y, c2.x, c2.y, c3.x, c3.y, observed(cs, c1, c2), observed(cs, c2, c3), e, n),
              -2);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(n, 0.0);
    EXPECT_EQ(CassiniResection(0, 0, 1, 1, 2, 0, 0, 50, e, n), -1);
    EXPECT_EQ(CassiniResection(0, 0, 1, 1, 2, 0, 50, std::nan(""), e, n), -1);
    EXPECT_EQ(e, 0.0);
}

TEST(SurveyingGon, HansenResectionInEveryOrientationAndOnBothSides)
{
    // Two figures: the angle at P between PQ and PS1 acute (first candidate) and obtuse (only the
    // second candidate reproduces alpha). Each is turned in 16 steps and mirrored, so that the
    // stations lie on either side of PQ and the directions wrap past north in many ways.
    struct Figure {
        TRpoint p, q, s1, s2;
    };
    const Figure figures[] = {
        {{0, 0, 0}, {100, 0, 0}, {30, -60, 0}, {85, -70, 0}},
        {{0, 0, 0}, {100, 0, 0}, {-30, -40, 0}, {60, -80, 0}},
    };
    int solved = 0;
    for (const Figure &f : figures) {
        for (int step = 0; step < 16; ++step) {
            for (bool mirror : {false, true}) {
                const double g = step * 25.0 + 3.7;
                const TRpoint c{500, 1000, 0};
                auto place = [&](TRpoint p) {
                    p = mirror ? mirrored(p) : p;
                    p = {p.x + c.x, p.y + c.y, 0};
                    return turned(p, c, g);
                };
                const TRpoint p = place(f.p), q = place(f.q), s1 = place(f.s1), s2 = place(f.s2);
                const double alpha = observed(s1, p, q);
                const double beta = observed(s1, q, s2);
                const double gamma = observed(s2, s1, p);
                const double delta = observed(s2, p, q);
                double a = 0, b = 0, cc = 0, d = 0;
                const int rc = HansenResection(p.x, p.y, q.x, q.y, alpha, beta, gamma, delta, a, b, cc, d);
                ASSERT_EQ(rc, 0) << "step " << step << " mirror " << mirror;
                EXPECT_NEAR(a, s1.x, 1e-7);
                EXPECT_NEAR(b, s1.y, 1e-7);
                EXPECT_NEAR(cc, s2.x, 1e-7);
                EXPECT_NEAR(d, s2.y, 1e-7);
                ++solved;
            }
        }
    }
    EXPECT_EQ(solved, 64);
}

TEST(SurveyingGon, HansenResectionFailures)
{
    double a = -1, b = -1, c = -1, d = -1;
    EXPECT_EQ(HansenResection(0, 0, 100, 0, 0, 50, 50, 50, a, b, c, d), -1);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(HansenResection(0, 0, 100, 0, 50, 50, 50, std::nan(""), a, b, c, d), -1);
    EXPECT_EQ(HansenResection(5, 5, 5, 5, 50, 50, 50, 50, a, b, c, d), -2);
    // gamma + delta = 400: r2 = 0.
    EXPECT_EQ(HansenResection(0, 0, 100, 0, 50, 50, 150, 250, a, b, c, d), -2);
    EXPECT_EQ(a, 0.0);
    // alpha + beta + gamma = 200: S2, S1 and P in line, the auxiliary triangle has no size.
    a = b = c = d = -1;
    EXPECT_EQ(HansenResection(0, 0, 100, 0, 50, 50, 100, 50, a, b, c, d), -2);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(c, 0.0);
}

TEST(SurveyingGon, BaseLineCoordinates)
{
    const TRpoint a{10, 10, 5}, b{10, 20, 7};
    struct Case {
        double angle;
        TRpoint p;
        double abscissa, ordinate;
    };
    const Case cases[] = {
        {0, {13, 15, 0}, 5, 3},        // base north: east is to the right
        {100, {13, 15, 0}, 3, -5},     // turned to the east: north is to the left
        {200, {13, 15, 0}, -5, -3},
        {50, {10 + std::sqrt(2.0), 10 + std::sqrt(2.0), 0}, 2, 0},
    };
    for (const Case &c : cases) {
        double s = 0, o = 0;
        ASSERT_TRUE(ToBaseLineCoords(a, b, c.p, s, o, c.angle));
        EXPECT_NEAR(s, c.abscissa, 1e-12) << c.angle;
        EXPECT_NEAR(o, c.ordinate, 1e-12) << c.angle;
        TRpoint back{-1, -1, -1};
        ASSERT_TRUE(FromBaseLineCoords(a, b, back, s, o, c.angle));
        EXPECT_NEAR(back.x, c.p.x, 1e-12);
        EXPECT_NEAR(back.y, c.p.y, 1e-12);
        EXPECT_EQ(back.z, 0.0);
    }
    double s = -1, o = -1;
    EXPECT_FALSE(ToBaseLineCoords(a, {10.005, 10.005, 0}, {1, 1, 0}, s, o, 0));
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(o, 0.0);
    TRpoint p{1, 1, 1};
    EXPECT_FALSE(FromBaseLineCoords(a, a, p, 3, 4, 0));
    EXPECT_EQ(p.x, 0.0);
}

TEST(SurveyingGon, LinesMeetingPoint)
{
    TRpoint m;
    bool same = false;
    double d1 = 0, d2 = 0;
    // East-running line with its station at 2, north-running line crossing at (5, 0), station 3.
    double angle = LinesMeetingPoint({0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 2, 3, m, same, d1, d2);
    EXPECT_NEAR(angle, -kPi / 2, 1e-12);
    EXPECT_TRUE(same);
    EXPECT_NEAR(m.x, 5, 1e-12);
    EXPECT_NEAR(m.y, 0, 1e-12);
    EXPECT_NEAR(d2, 3, 1e-12);
    EXPECT_NEAR(d1, 5, 1e-12);

    // Running against each other: the angle gains pi; the crossing behind station 1.
    angle = LinesMeetingPoint({0, 0, 0}, {10, 0, 0}, {8, 3, 0}, {2, -3, 0}, 7, 0, m, same, d1, d2);
    EXPECT_FALSE(same);
    EXPECT_NEAR(angle, -(-0.75 * kPi + kPi), 1e-12);
    EXPECT_NEAR(m.x, 5, 1e-12);
    EXPECT_NEAR(d2, -2, 1e-12);
    EXPECT_NEAR(d1, -2 - 3 * std::sqrt(2.0), 1e-12);

    // Nearly parallel: half of the distance between the stations, measured from A1.
    angle = LinesMeetingPoint({0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1.0001, 0}, 2, 7, m, same, d1, d2);
    EXPECT_EQ(angle, 0.0);
    EXPECT_TRUE(same);
    EXPECT_NEAR(d1, 5, 1e-6);
    EXPECT_NEAR(d2, 2.5, 1e-6);
    EXPECT_NEAR(m.x, 2.5, 1e-6);
    EXPECT_EQ(m.z, 0.0);

    // A line without length: nothing.
    angle = LinesMeetingPoint({0, 0, 0}, {0, 0, 0}, {5, -5, 0}, {5, 5, 0}, 2, 3, m, same, d1, d2);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(m.x, 0.0);
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(d2, 0.0);
}
