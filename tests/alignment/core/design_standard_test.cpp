// Road design-standard formulas: friction tables, radii, crossfall, stopping distance, lengths.
#include "alignment/core/curve_stradali.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace alignment;

TEST(DesignStandard, FrictionTablesInterpolateAndClamp)
{
    struct Case {
        int type;
        int V;
        double fl;
        double ft;
    };
    const Case cases[] = {
        {3, 70, 0.325, 0.15},   {4, 70, 0.325, 0.18},        {1, 200, 0.34, 0.09},
        {2, 100, 0.40, 0.11},   {1, 20, 0.44, 0.22},         {3, 30, 0.45 - 0.02 / 3, 0.22 - 0.01 / 3},
        {7, 140, 0.21, 0.09},   {6, 90, 0.275, 0.135},       {-1, 110, 0.23, 0.105},
        {5, 25, 0.45, 0.22},    {2, 130, 0.35, 0.095},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(LongitudinalFriction(c.type, c.V), c.fl, 1e-12) << c.type << " " << c.V;
        EXPECT_NEAR(TransverseFriction(c.type, c.V), c.ft, 1e-12) << c.type << " " << c.V;
    }
    EXPECT_EQ(MaxCurveCrossfall(4), 5.0);
    EXPECT_EQ(MaxCurveCrossfall(5), 3.5);
    EXPECT_EQ(MaxCurveCrossfall(6), 3.5);
    for (int t : {1, 2, 3, 7, -1})
        EXPECT_EQ(MaxCurveCrossfall(t), 7.0);
    EXPECT_EQ(BaseCrossfall(), 2.5);
}

// The standard's table of smallest radii: category C from 118 m at 60 km/h to 437 m at
// 100 km/h, category A about 965 m at 140 km/h, local urban roads 19 m at 25 km/h.
TEST(DesignStandard, MinimumRadiiOfTheStandardsTables)
{
    EXPECT_NEAR(MinRadius(100, 3), 10000.0 / (0.18 * 127.0), 1e-9);
    EXPECT_EQ(std::lround(MinRadius(100, 3)), 437);
    EXPECT_EQ(std::lround(MinRadius(60, 3)), 118);
    EXPECT_EQ(std::lround(MinRadius(140, 1)), 965);
    EXPECT_EQ(std::lround(MinRadius(25, 6)), 19);
    EXPECT_EQ(MinRadius(20, 5), MinRadius(25, 5));
    EXPECT_EQ(BaseCrossfallRadius(100, 3), 5.0 * MinRadius(100, 3));
    EXPECT_EQ(BaseCrossfallRadius(30, 3), 5.0 * MinRadius(40, 3));
}

TEST(DesignStandard, CurveCrossfallAndSpeed)
{
    int speed = 0;
    const double r25 = BaseCrossfallRadius(100, 3);
    EXPECT_EQ(CurveCrossfall(100, 60, 3, r25, speed), 2.5);
    EXPECT_EQ(speed, 100);
    EXPECT_EQ(CurveCrossfall(100, 60, 3, 100, speed), 2.5);
    EXPECT_EQ(speed, -10);
    // Between the two minimum radii the curve takes the largest crossfall and a lower speed.
    EXPECT_EQ(CurveCrossfall(100, 60, 3, 300, speed), 7.0);
    EXPECT_EQ(speed, 86);
    EXPECT_EQ(SpeedForRadius(3, 300, 7), 86);
    // Geometric fall from 7 % at 437.4 m to 2.5 % at 2187 m.
    EXPECT_DOUBLE_EQ(CurveCrossfall(100, 60, 3, 1000, speed), 4.1);
    EXPECT_EQ(speed, 100);
    EXPECT_DOUBLE_EQ(CurveCrossfall(100, 60, 3, MinRadius(100, 3), speed), 7.0);
    EXPECT_EQ(speed, 100);
}

TEST(DesignStandard, StoppingDistance)
{
    EXPECT_EQ(StoppingDistance(3, 100, 0.0), 208);
    // Uphill shortens it, downhill lengthens it.
    EXPECT_LT(StoppingDistance(3, 100, 0.05), 208);
    EXPECT_GT(StoppingDistance(3, 100, -0.05), 208);
    // No friction left: the fixed 10000 m (plus the metre every distance above 1 gets).
    EXPECT_EQ(StoppingDistance(3, 25, -0.45), 10001);
    EXPECT_EQ(StoppingDistance(3, 0, 0.0), 0);
    // A distance beyond the integer range (here far below it) takes the fixed 10000 m rather
    // than an undefined conversion.
    EXPECT_EQ(StoppingDistance(3, -1000000, 1e9), 10001);
}

TEST(DesignStandard, StraightLengthsAndRadiusAfterAStraight)
{
    const std::pair<int, int> minLengths[] = {{30, 30},  {40, 30},   {41, 40},   {60, 50},
                                             {75, 90},  {100, 150}, {120, 250}, {130, 300},
                                             {131, 360}};
    for (const auto &[V, L] : minLengths)
        EXPECT_EQ(MinStraightLength(V), L) << V;
    EXPECT_EQ(MaxStraightLength(100), 2200.0);
    EXPECT_EQ(MinRadiusAfterStraight(250, 280), 280);
    EXPECT_EQ(MinRadiusAfterStraight(250, 320), 400);
    EXPECT_EQ(MinRadiusAfterStraight(450, 320), 450);
    EXPECT_EQ(MinRadiusAfterStraight(250, 200), 250);
    // The run time rounded halves to even.
    EXPECT_EQ(MinRadiusAfterStraight(250, 280.5), 280);
    EXPECT_EQ(MinRadiusAfterStraight(250, 281.5), 282);
    // Rounded lengths outside the integer range are held at its ends.
    EXPECT_EQ(MinRadiusAfterStraight(-1e30, -1e12), -2147483647);
}

TEST(DesignStandard, SpeedChangeLength)
{
    double a = 0;
    EXPECT_EQ(SpeedChangeLength(100, 60, 0.0, a), 124);
    EXPECT_EQ(a, -2.0);
    EXPECT_EQ(SpeedChangeLength(70, 40, 0.0, a), std::lround(3300.0 / 26.0 / 1.7 + 0.5));
    EXPECT_NEAR(a, -1.7, 1e-12);
    EXPECT_EQ(SpeedChangeLength(60, 100, 0.0, a), 247);
    EXPECT_EQ(a, 1.0);
    // Uphill takes from the acceleration; too steep a climb cannot be done.
    EXPECT_EQ(SpeedChangeLength(40, 70, 0.02, a), std::lround(3300.0 / 26.0 / 1.0 + 0.5));
    EXPECT_NEAR(a, 1.0, 1e-12);
    EXPECT_EQ(SpeedChangeLength(60, 100, 0.1, a), -1);
    EXPECT_NEAR(a, 0.0, 1e-12);
}

TEST(DesignStandard, CrossfallRotation)
{
    EXPECT_TRUE(CrossfallRotationOk(0, -0.025, 10, 0.025));
    EXPECT_FALSE(CrossfallRotationOk(0, 0.02, 100, 0.025));
    EXPECT_TRUE(CrossfallRotationOk(5, 0.02, 5.0005, 0.07));
    // Slow but both sides above the base crossfall on the same side: allowed.
    EXPECT_TRUE(CrossfallRotationOk(0, 0.03, 100, 0.035));
    // Slow through zero: not allowed.
    EXPECT_FALSE(CrossfallRotationOk(0, -0.03, 1000, 0.03));
}

TEST(DesignStandard, MinimumClothoidParameter)
{
    TClothoidDesign d;
    d.vertexSpeed = 80;
    d.straightCurvature = 0;
    d.arcCurvature = 1.0 / 300.0;
    d.straightCrossfall = 2.5;
    d.curveCrossfall = 7;
    d.halfWidth = 3.75;
    d.radius = 300;
    d.parameter = 55;
    d.exponent = 1.7;
    int A1 = 0, A2 = 0, A3 = 0;
    MinClothoidParameter(d, A1, A2, A3);
    EXPECT_EQ(A1, 71);
    EXPECT_EQ(A2, 134);
    EXPECT_EQ(A3, 100);
    EXPECT_EQ(d.parameter, 134.0);
    EXPECT_EQ(d.exponent, 1.0);

    d.vertexSpeed = 40;
    d.radius = 900;
    d.arcCurvature = 1.0 / 900.0;
    MinClothoidParameter(d, A1, A2, A3);
    EXPECT_EQ(d.parameter, 300.0);
    // Equal curvatures ask nothing of the rotation, and give no not-a-number.
    d.arcCurvature = 0;
    MinClothoidParameter(d, A1, A2, A3);
    EXPECT_EQ(A1, 0);
}

TEST(DesignStandard, OperatingSpeedStretches)
{
    EXPECT_NEAR(SpeedChangeDistance(60, 100), 6400 / 10.368, 1e-9);
    EXPECT_NEAR(SpeedAfterDistance(60, 100, 100), std::sqrt(3600 + 1036.8), 1e-9);
    EXPECT_EQ(SpeedAfterDistance(60, 65, 100), 65.0);

    double rise = 0, constant = 0, fall = 0;
    EXPECT_EQ(SpeedProfileStretch(60, 80, 100, 200, rise, constant, fall), -1.0);
    EXPECT_EQ(rise, -1.0);
    EXPECT_EQ(constant, -1.0);
    EXPECT_EQ(fall, -1.0);
    const double vp = SpeedProfileStretch(60, 80, 100, 500, rise, constant, fall);
    EXPECT_NEAR(vp, std::sqrt((3600 + 5184 + 6400) / 2.0), 1e-9);
    EXPECT_NEAR(rise + constant + fall, 500, 1e-9);
    EXPECT_NEAR(constant, 0, 1e-9);
    // Capped by the top speed, the rest of the stretch is driven at it.
    EXPECT_EQ(SpeedProfileStretch(60, 80, 70, 500, rise, constant, fall), 70.0);
    EXPECT_NEAR(rise, 1300 / 10.368, 1e-9);
    EXPECT_NEAR(fall, 1500 / 10.368, 1e-9);
    EXPECT_NEAR(constant, 500 - 2800 / 10.368, 1e-9);
}
