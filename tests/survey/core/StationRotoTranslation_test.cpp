/*
 * Feeds ApplyToStation hand-made geometry and checks what it does to a station's E, N, Q and
 * orientation. Each test fills the plain fields of a TStationRotoTranslation, where the computed
 * point and its true position are separate fields, then makes one call that changes the four
 * values in place and returns whether it succeeded. Angles are in gon, clockwise from north, so
 * east is 100 and south 200.
 */
#include "survey/core/StationRotoTranslation.h"

#include "foundation/core/math_topo.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace survey;
using foundation::AzimuthGon;

namespace {

// Station at the origin reading O (30, 40) and P (100, 0) with orientation 0.
TStationRotoTranslation fromTruth()
{
    TStationRotoTranslation c;
    c.EO = c.EOO = 30;
    c.NO = c.NOO = 40;
    c.azimuth0 = AzimuthGon(0, 0, 30, 40);
    c.distance0 = 50;
    c.e1 = c.E11 = 100;
    c.n1 = c.N11 = 0;
    c.azimuth = 100;
    return c;
}

} // namespace

TEST(StationRotoTranslation, TrueDataLeaveTheStationAsItIs)
{
    for (bool directionOnly : {true, false}) {
        TStationRotoTranslation c = fromTruth();
        c.directionOnly = directionOnly;
        double E = 0, N = 0, Q = 5, o = 0;
        ASSERT_TRUE(c.ApplyToStation(E, N, Q, o));
        EXPECT_NEAR(E, 0, 1e-9);
        EXPECT_NEAR(N, 0, 1e-9);
        EXPECT_EQ(Q, 5);
        // The orientation may come back as 399.9999999 as well as 0. Adding 200, taking the
        // remainder and subtracting 200 turns both into a value near 0.
        EXPECT_NEAR(std::fmod(o + 200, 400) - 200, 0, 1e-9);
    }
}

TEST(StationRotoTranslation, AStationTurnedTwoGonComesBack)
{
    // Stored orientation 2 where the truth is 0: every computed point is turned 2 gon about S.
    TStationRotoTranslation c = fromTruth();
    c.directionOnly = false;
    double ex = 30, ny = 40, px = 100, py = 0;
    foundation::RotatePointGon(ex, ny, 0, 0, 102);
    foundation::RotatePointGon(px, py, 0, 0, 102);
    c.EO = ex;
    c.NO = ny;
    c.e1 = px;
    c.n1 = py;
    double E = 0, N = 0, Q = 0, o = 2;
    ASSERT_TRUE(c.ApplyToStation(E, N, Q, o));
    EXPECT_NEAR(E, 0, 1e-6);
    EXPECT_NEAR(N, 0, 1e-6);
    EXPECT_NEAR(o, 0, 1e-6);
}

TEST(StationRotoTranslation, DistanceRatioRule)
{
    // The true points O (0, 0) and P (10, 0) lie 10 apart, so the cases give distance0 ratios of
    // 0.95, 0.8 and 0.0005, of which 0.8 alone is accepted. A refused case must leave E and the
    // orientation as they were.
    struct Case {
        double distance;
        bool ok;
    } cases[] = {{9.5, false}, {8.0, true}, {0.005, false}};
    for (const Case &k : cases) {
        TStationRotoTranslation c;
        c.EOO = 0;
        c.NOO = 0;
        c.E11 = 10;
        c.N11 = 0;
        c.distance0 = k.distance;
        c.azimuth0 = 0;
        c.azimuth = 60;
        double E = 1, N = 2, Q = 3, o = 4;
        EXPECT_EQ(c.ApplyToStation(E, N, Q, o), k.ok) << k.distance;
        if (!k.ok) {
            EXPECT_EQ(E, 1);
            EXPECT_EQ(o, 4);
        }
    }
}

TEST(StationRotoTranslation, OrientationAloneOnAPointDueEast)
{
    TStationRotoTranslation c;
    c.computation = 1;
    c.E11 = 50;
    c.N11 = 0;
    c.azimuth = 0;
    double E = 0, N = 0, Q = 0, o = 33;
    // Azimuth 100 to the true point less reading 0 gives 100; the old 33 has no part in it.
    ASSERT_TRUE(c.ApplyToStation(E, N, Q, o));
    EXPECT_NEAR(o, 100, 1e-9);
    EXPECT_EQ(E, 0);
}

TEST(StationRotoTranslation, TurnAcrossSouthIsTheShortOne)
{
    // Computed orientation point just east of south of O', true one just west: a turn of 2 gon,
    // not of -398.
    TStationRotoTranslation c;
    c.directionOnly = false;
    c.e1 = 100 * std::sin(199 * M_PI / 200);
    c.n1 = 100 * std::cos(199 * M_PI / 200);
    c.E11 = 100 * std::sin(201 * M_PI / 200);
    c.N11 = 100 * std::cos(201 * M_PI / 200);
    double E = 0, N = 10, Q = 0, o = 399;
    ASSERT_TRUE(c.ApplyToStation(E, N, Q, o));
    // 399 + 2 = 401, brought back into 0 to 400 as 1.
    EXPECT_NEAR(o, 1, 1e-9);
    EXPECT_GE(o, 0);
    EXPECT_LT(o, 400);
    EXPECT_NEAR(std::hypot(E, N), 10, 1e-9);
}
