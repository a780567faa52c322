// The segments of compound curves (fixed radius and spiral), the ramp clothoid and the vertices
// of a compound curve.
#include "alignment/core/CurveDesign.h"
#include "foundation/core/ETerravox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace alignment;

namespace {
constexpr double kPi = std::numbers::pi;
// 200 gon are half a turn, that is pi.
double fromGon(double gon)
{
    return gon * kPi / 200.0;
}
constexpr int kCategory = 3;
} // namespace

TEST(CurveDesign, FixedRadiusTakesQuarterTurnsThenTheRest)
{
    struct Case {
        double gon;
        std::vector<double> angles;
    };
    // Whole half turns are split into quarters, while 170 gon stay in one piece. The sign of the
    // turn is dropped, and 0.005 gon is too little for a segment.
    const Case cases[] = {
        {200, {kPi / 2, kPi / 2}},
        {170, {fromGon(170)}},
        {-170, {fromGon(170)}},
        {400, {kPi / 2, kPi / 2, kPi / 2, kPi / 2}},
        {0.005, {}},
    };
    for (const Case &c : cases) {
        const std::vector<TCurveSegment> s = FixedRadiusSegments(fromGon(c.gon), 120);
        ASSERT_EQ(s.size(), c.angles.size()) << c.gon;
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_NEAR(s[i].angle, c.angles[i], 1e-12) << c.gon;
            EXPECT_EQ(s[i].radius, 120);
            EXPECT_EQ(s[i].speed, 0);
        }
    }
}

// Segments of two seconds of travel each; a last step that ends within a tenth of the ramp
// takes the rest of it, one that runs past the end does not.
TEST(CurveDesign, SpiralSegmentsCoverTheRampInTwoSecondSteps)
{
    struct Case {
        double vi, vf;
        int length;
        std::vector<double> radii; // of the spiral's steps
        double covered;
    };
    // From 40 to 80 the acceleration is 1.2, so five steps take 10 s and cover 111.11 + 60 =
    // 171.11, past the ramp's 154. From 40 to 100 eight steps cover 305.78 and the last is
    // stretched by the missing 18.2 to reach 324.
    const Case cases[] = {
        {40, 100, 324, {50, 69, 92, 118, 147, 179, 214, 253}, 324},
        {40, 80, 154, {50, 74, 102, 135, 172}, 171.111},
        {100, 40, 162, {309, 227, 157, 100}, 162},
    };
    for (const Case &c : cases) {
        const TRamp ramp = RampOf(c.vi, c.vf, 0, false);
        ASSERT_EQ(ramp.length, c.length);
        const std::vector<TCurveSegment> s = SpiralSegments(c.vi, c.vf, false, ramp, 2 * kPi, kCategory);
        // At least one segment must follow the spiral steps, for the closing arc.
        ASSERT_GT(s.size(), c.radii.size()) << c.vi;
        double covered = 0, turned = 0;
        for (std::size_t i = 0; i < c.radii.size(); ++i) {
            EXPECT_EQ(s[i].radius, c.radii[i]) << c.vi << " step " << i;
            const double v = c.vi / 3.6 + 2 * ramp.acceleration * static_cast<double>(i);
            // Distance covered in two seconds from speed v: 2v + 2a. The last step is left out,
            // since it may be stretched.
            if (i + 1 < c.radii.size())
                EXPECT_NEAR(s[i].angle * s[i].radius, 2 * (v + ramp.acceleration), 1e-9);
            int speed = 0;
            // CurveCrossfall wants the higher speed first, whichever way the ramp goes, and fills
            // in speed, which the next check reads.
            EXPECT_EQ(s[i].crossfall, CurveCrossfall(std::max<int>(c.vi, c.vf), std::min<int>(c.vi, c.vf), kCategory, s[i].radius, speed));
            EXPECT_EQ(s[i].speed, speed);
            covered += s[i].angle * s[i].radius;
        }
        EXPECT_NEAR(covered, c.covered, 1e-3) << c.vi;
        // The arc at the final speed turns what is left.
        const double vf = c.vf / 3.6, rf = std::nearbyint(vf * vf / 2.5 + 0.5);
        for (std::size_t i = c.radii.size(); i < s.size(); ++i)
            EXPECT_EQ(s[i].radius, rf);
        // Steps and closing arc together must turn exactly the deviation asked for.
        for (const TCurveSegment &x : s)
            turned += x.angle;
        EXPECT_NEAR(turned, 2 * kPi, 1e-9);
    }
}

TEST(CurveDesign, SpiralErrorsNameWhatFailed)
{
    struct Case {
        double vi, vf, deviation;
        bool opposite;
        const char *message;
    };
    // In the fourth case the five steps alone turn about 1.77 rad, more than the 1.5 available.
    const Case cases[] = {
        {80, 80, kPi, false, "Errore nel calcolo del tronco di accelerazione"},
        {0, 50, kPi, false, "Errore nel calcolo del raggio della spirale"},
        {18, 40, kPi, false, "Velocità di progetto incompatibili"},
        {40, 80, 1.5, false, "Angolo di deviazione troppo piccolo"},
        // Slowing to a stop: the first step already runs backwards and covers nothing.
        {5, 0, kPi, false, "Errore nella generazione della spirale"},
    };
    for (const Case &c : cases) {
        const TRamp ramp = RampOf(c.vi, c.vf, 0, c.opposite);
        try {
            SpiralSegments(c.vi, c.vf, c.opposite, ramp, c.deviation, kCategory);
            ADD_FAILURE() << c.message;
        } catch (const ECurveStradali &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(CurveDesign, OppositeTravelComputesTheRampTheOtherWay)
{
    const TRamp same = RampOf(60, 100, 2, false), opposite = RampOf(60, 100, 2, true);
    double a = 0;
    EXPECT_EQ(same.length, SpeedChangeLength(60, 100, 0.02, a));
    // The ramp takes its slope in percent, the length function as a ratio: 2 becomes 0.02. Each
    // call overwrites a, so the acceleration is compared before the next one.
    EXPECT_EQ(same.acceleration, a);
    EXPECT_EQ(opposite.length, SpeedChangeLength(100, 60, 0.02, a));
    EXPECT_EQ(opposite.acceleration, a);
    // Travelled the other way, the ramp goes from 100 down to 60 and slows down.
    EXPECT_LT(opposite.acceleration, 0);
}

TEST(CurveDesign, RampClothoidTakesTheExponentOfTheSpeedRatio)
{
    TClothoidDesign d;
    d.radius = 200;
    const TRamp ramp = RampOf(40, 80, 0, false);
    ASSERT_TRUE(RampClothoid(40, 80, ramp, d));
    // 80 / 40 gives the ratio 2. The parameter below is rounded to a whole number.
    EXPECT_DOUBLE_EQ(d.exponent, TransitionExponent(100000, 2.0));
    EXPECT_EQ(d.parameter, std::nearbyint(ClothoidParameter(d.exponent, ramp.length, 200)));
    TClothoidDesign untouched;
    // A starting speed of 0 allows no ratio: the answer is false and the design keeps its values.
    EXPECT_FALSE(RampClothoid(0, 80, ramp, untouched));
    EXPECT_EQ(untouched.parameter, 0);
    try {
        RampClothoid(80, 80, RampOf(80, 80, 0, false), d);
        ADD_FAILURE();
    } catch (const ECurveStradali &e) {
        // This message ends in a blank, unlike the spiral's.
        EXPECT_EQ(e.message(), QStringLiteral("Errore nel calcolo del tronco di accelerazione "));
    }
}

TEST(CurveDesign, CompoundCurveRowsTakeSpeedsFromTheSegmentsOrTheStandard)
{
    TVertexAxisAttributes at;
    at.values.vMax = 100;
    at.values.vMin = 60;
    at.values.semiCarreg = 3.75;
    at.values.allCurva = 45;
    at.category = kCategory;
    at.rMin = 250;
    // Angle, radius, speed and crossfall. A speed of 0 leaves the choice to the standard; the
    // third segment brings its own 87.6, rounded to 88.
    const std::vector<TCurveSegment> segments = {{0.5, 300, 0, 0}, {0.4, 120, 0, 0}, {0.3, 500, 87.6, 4.5}};
    // One point more than segments, for the closing vertex. The height 9 must not reach the names,
    // which end in 0.000.
    const std::vector<TRpoint> points = {{1, 2, 9}, {3, 4, 9}, {5, 6, 9}, {7, 8, 9}};
    const std::vector<TNewVertex> rows = CompoundCurveRows(segments, points, at);
    ASSERT_EQ(rows.size(), 4u);
    int speed = 0;
    const double q = CurveCrossfall(100, 60, kCategory, 300, speed);
    EXPECT_EQ(rows[0].name, QStringLiteral("=1.000,2.000,0.000"));
    EXPECT_EQ(rows[0].speed, speed);
    EXPECT_EQ(rows[0].curveCrossfall, q);
    EXPECT_EQ(rows[1].speed, 60); // below Rmin: VMIN and the base crossfall
    EXPECT_EQ(rows[1].curveCrossfall, 2.5);
    EXPECT_EQ(rows[2].speed, 88);
    EXPECT_EQ(rows[2].curveCrossfall, 4.5);
    for (const TNewVertex &v : rows) {
        EXPECT_EQ(v.straightCrossfall, 2.5);
        EXPECT_EQ(v.halfWidth, 3.75);
        EXPECT_EQ(v.widening, 45);
        EXPECT_EQ(v.type, 0);
    }
    EXPECT_EQ(rows[3].name, QStringLiteral("=7.000,8.000,0.000"));
    // The closing vertex has no curve, so it takes radius 0, the highest speed and the base
    // crossfall.
    EXPECT_EQ(rows[3].radius, 0);
    EXPECT_EQ(rows[3].speed, 100);
    EXPECT_EQ(rows[3].curveCrossfall, 2.5);

    at.values.vMin = 0.4;
    // A lowest speed of 0.4 km/h raises an exception instead of giving rows.
    EXPECT_THROW(CompoundCurveRows(segments, points, at), foundation::ETerravox);
}
