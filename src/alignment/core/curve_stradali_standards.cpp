// Design-standard formulas: friction, crossfall, radii, sight and speed-change lengths,
// clothoid parameters.
#include "alignment/core/curve_stradali_p.h"

#include <algorithm>
#include <array>

namespace alignment {

// ============================================================================================
// Design-standard formulas
// ============================================================================================

namespace {

// The four rows below are read against these speeds, entry i to entry i. The speeds must keep
// rising and the sizes must match, because the look-up takes the first interval that holds V.
constexpr std::array<int, 7> kFrictionSpeeds = {25, 40, 60, 80, 100, 120, 140};
constexpr std::array<double, 7> kLongitudinalMain = {0.44, 0.44, 0.44, 0.44, 0.40, 0.36, 0.34};
constexpr std::array<double, 7> kLongitudinalOther = {0.45, 0.43, 0.35, 0.30, 0.25, 0.21, 0.21};
constexpr std::array<double, 7> kTransverseUrban = {0.22, 0.21, 0.20, 0.16, 0.11, 0.10, 0.09};
constexpr std::array<double, 7> kTransverseOther = {0.22, 0.21, 0.17, 0.13, 0.11, 0.10, 0.09};

// Interpolates linearly between the tabulated speeds and holds the end values outside 25 to 140.
// In the main longitudinal row V = 90 lies halfway between 80 (0.44) and 100 (0.40), which gives
// 0.42.
double frictionLookUp(const std::array<double, 7> &row, int V)
{
    if (V <= kFrictionSpeeds.front())
        return row.front();
    if (V >= kFrictionSpeeds.back())
        return row.back();
    for (size_t i = 0; i + 1 < kFrictionSpeeds.size(); ++i) {
        const int v0 = kFrictionSpeeds[i], v1 = kFrictionSpeeds[i + 1];
        if (V >= v0 && V <= v1)
            return row[i] + (row[i + 1] - row[i]) * static_cast<double>(V - v0) / static_cast<double>(v1 - v0);
    }
    return row.back();
}

} // namespace

double LongitudinalFriction(int roadType, int V)
{
    return frictionLookUp((roadType == 1 || roadType == 2) ? kLongitudinalMain : kLongitudinalOther, V);
}

double TransverseFriction(int roadType, int V)
{
    V = std::clamp(V, 25, 140);
    return frictionLookUp((roadType >= 4 && roadType <= 6) ? kTransverseUrban : kTransverseOther, V);
}

// In percent, so callers divide by 100 before adding it to a friction value. Any road type other
// than 4, 5 and 6 gets 7.
double MaxCurveCrossfall(int roadType)
{
    if (roadType == 4)
        return 5.0;
    if (roadType == 5 || roadType == 6)
        return 3.5;
    return 7.0;
}

double BaseCrossfall()
{
    return kBaseCrossfallPercent;
}

// Balances the speed against friction plus the greatest crossfall. For road type 1 at V = 100 the
// sum is 0.11 + 0.07 = 0.18, so the radius is 10000 / (0.18 * 127), about 437 m. Speeds below 25
// count as 25.
double MinRadius(int V, int roadType)
{
    const int v = std::max(V, 25);
    return static_cast<double>(v) * v /
           ((TransverseFriction(roadType, v) + MaxCurveCrossfall(roadType) / 100.0) * 127.0);
}

double BaseCrossfallRadius(int V, int roadType)
{
    return 5.0 * MinRadius(std::max(V, 40), roadType);
}

// Friction depends on the speed being sought, so the formula is iterated ten times from V = 0.
// With type 1, R = 437.4 and 7 percent, V runs 127, 96, 101, 100 and then stays at 100.
int SpeedForRadius(int roadType, double R, double qPercent)
{
    std::int64_t V = 0;
    for (int i = 0; i < 10; ++i) {
        // A negative radius or crossfall can make this product negative; the max below keeps the
        // square root real.
        const double f = (qPercent / 100.0 + TransverseFriction(roadType, static_cast<int>(V))) * R * 127.0;
        V = RoundHalfEven(std::sqrt(std::max(f, 0.0)));
        V = std::clamp<std::int64_t>(V, -2147483647, 2147483647);
    }
    return static_cast<int>(V);
}

// Returns the crossfall in percent and sets speed to the speed that goes with it. Large radii take
// the base value at Vmax, radii under the Vmax minimum take the full crossfall at a reduced speed,
// and those between are interpolated.
double CurveCrossfall(int Vmax, int Vmin, int roadType, double R, int &speed)
{
    const double rLo = MinRadius(Vmin, roadType);
    const double rHi = MinRadius(Vmax, roadType);
    const double r25 = BaseCrossfallRadius(Vmax, roadType);
    const double qmax = MaxCurveCrossfall(roadType);
    if (R >= r25) {
        speed = Vmax;
        return kBaseCrossfallPercent;
    }
    // Written as a negation so that a NaN radius is refused too. The speed of -10 marks a radius
    // too small even for Vmin.
    if (!(R >= rLo)) {
        speed = -10;
        return kBaseCrossfallPercent;
    }
    if (R < rHi) {
        speed = SpeedForRadius(roadType, R, qmax);
        return qmax;
    }
    // Between the two radii the crossfall falls geometrically from qmax to the base value.
    const double qf = qmax / 100.0;
    const double span = std::log(r25 / rHi);
    double q = qf;
    if (span > 0.0)
        q = std::exp(std::log(qf) + std::log(0.025 / qf) * std::log(R / rHi) / span);
    speed = Vmax;
    // Rounds to a tenth of a percent. For type 1 with Vmax = 100, R = 978 is the geometric middle
    // of the range: q = sqrt(0.07 * 0.025) = 0.0418, so the result is 4.2.
    return static_cast<double>(RoundHalfEven(q * 1000.0)) / 10.0;
}

// Adds the distance run during the reaction time to the braking distance; grade is a fraction, and
// a positive one shortens the braking. For type 1, V = 100 on the level: 50 + 98.3 = 148.3,
// returned as 149. When friction plus grade leaves nothing to brake with, the answer is 10000.
int StoppingDistance(int roadType, int V, double grade)
{
    const double t = std::max(2.8 - 0.01 * V, 1.4);
    const double f = LongitudinalFriction(roadType, V) + grade;
    double D = 10000.0;
    if (f > 1e-6)
        D = V / 3.6 * t + static_cast<double>(V) * V * 0.003932746882118272 / f;
    // Absurd speeds or grades could otherwise take D past the integer range either way.
    if (!std::isfinite(D) || D > 2147483646.0 || D < -2147483647.0)
        D = 10000.0;
    // The limit above stops one short of the largest int, which leaves room for this increment.
    int whole = static_cast<int>(std::trunc(D));
    if (whole > 1)
        whole += 1;
    return whole;
}

// Each limit belongs to its own step: V = 80 gives 90, V = 81 already gives 115.
int MinStraightLength(int V)
{
    if (V <= 40) return 30;
    if (V <= 50) return 40;
    if (V <= 60) return 50;
    if (V <= 70) return 65;
    if (V <= 80) return 90;
    if (V <= 90) return 115;
    if (V <= 100) return 150;
    if (V <= 110) return 190;
    if (V <= 120) return 250;
    if (V <= 130) return 300;
    return 360;
}

double MaxStraightLength(double V)
{
    return 22.0 * V;
}

// A straight shorter than 300 m asks for a radius at least its own length, a longer one for at
// least 400. With Rmin = 150, L = 200 gives 200 and L = 350 gives 400.
int MinRadiusAfterStraight(double Rmin, double L)
{
    if (L < 300.0 && L > Rmin)
        return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(L), -2147483647, 2147483647));
    if (L >= 300.0 && Rmin < 400.0)
        return 400;
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(Rmin), -2147483647, 2147483647));
}

// The base rate depends on the higher of the two speeds. From 100 to 60 on the level it is 2.0,
// and 6400 / 26 / 2 + 0.5 = 123.6 rounds to 124. Returns -1 when the grade leaves no usable rate.
int SpeedChangeLength(int V1, int V2, double grade, double &acceleration)
{
    double a;
    const bool deceleration = V2 < V1;
    if (deceleration) {
        a = 2.0;
        if (V1 <= 59)
            a = 1.5;
        else if (V1 <= 80)
            a = 1.7;
    } else {
        a = 1.0;
        if (V2 <= 59)
            a = 1.5;
        else if (V2 <= 80)
            a = 1.2;
        // An upgrade helps braking but hinders speeding up, so the sign turns here before the
        // common correction.
        grade = -grade;
    }
    a += 10.0 * grade;
    acceleration = a;
    if (a < 0.001)
        return -1;
    const double v1 = V1, v2 = V2;
    const std::int64_t L = RoundHalfEven(std::fabs(v1 * v1 - v2 * v2) / 26.0 / a + 0.5);
    if (deceleration)
        acceleration = -std::fabs(a);
    return static_cast<int>(std::clamp<std::int64_t>(L, -2147483647, 2147483647));
}

// Too slow a rotation, under 0.09 percent per metre, is refused only where the crossfall gets
// nearly flat or changes side. From 2.5 to -2.5 percent passes over 50 m (0.1) but fails over 60 m
// (0.083).
bool CrossfallRotationOk(double p1, double c1, double p2, double c2)
{
    const double C1 = 100.0 * c1, C2 = 100.0 * c2;
    const double dp = std::fabs(p2 - p1);
    if (dp <= 0.001)
        return true;
    if (std::fabs(C2 - C1) / dp < 0.09 &&
        (std::min(std::fabs(C1), std::fabs(C2)) < 2.499 || C1 * C2 <= 0.0))
        return false;
    return true;
}

// The three minima come from crossfall rotation, speed and radius, and the largest becomes the
// design parameter. A vertexSpeed of 100 asks for 210 and a radius of 450 for 150, so here the
// speed outweighs the radius.
void MinClothoidParameter(TClothoidDesign &design, int &A1, int &A2, int &A3)
{
    const double dk = std::fabs(design.straightCurvature - design.arcCurvature);
    double rotation = 0.0;
    // Equal curvatures at both ends ask nothing of the crossfall rotation.
    if (dk > 0.0)
        rotation = std::sqrt(std::fabs(design.curveCrossfall - design.straightCrossfall) *
                             design.halfWidth / 100.0 / dk * 100.0);
    const auto toInt = [](double v) {
        return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(v), -2147483647, 2147483647));
    };
    A1 = toInt(rotation);
    A2 = toInt(0.021 * static_cast<double>(design.vertexSpeed) * design.vertexSpeed);
    A3 = toInt(design.radius / 3.0);
    int A = A1;
    if (A < A2)
        A = A2;
    if (A < A3)
        A = A3;
    design.parameter = A;
    design.exponent = 1.0;
}

double TransitionExponent(double x, double ratio)
{
    if (x <= 100.0)
        return 1.0;
    static const std::vector<TRpoint2D> table = {{1.3, 1.5}, {1.4, 1.7}, {1.5, 1.8},
                                                 {1.6, 2.0}, {1.8, 2.4}, {2.0, 2.8},
                                                 {2.2, 3.2}, {2.5, 3.8}, {3.0, 5.0}};
    return PiecewiseLinearAt(table, ratio);
}

double SpeedChangeDistance(double Va, double Vb)
{
    return std::fabs(Vb * Vb - Va * Va) / 10.368;
}

// Inverse of SpeedChangeDistance for rising speeds, capped at Vcap: from 80, after 347.2 m, it
// gives 100.
double SpeedAfterDistance(double V, double Vcap, double d)
{
    return std::min(std::sqrt(std::fabs(V * V + 10.368 * d)), Vcap);
}

double SpeedProfileStretch(double V1, double V2, double Vmax, double L, double &rise,
                           double &constant, double &fall)
{
    rise = -1.0;
    constant = -1.0;
    fall = -1.0;
    if (!(SpeedChangeDistance(V1, V2) < L))
        return -1.0;
    // The peak speed whose rise from V1 and fall to V2 together use up L exactly. With V1 = V2 =
    // 80 and L = 694.4 it is 100; a Vmax of 90 cuts it, leaving 164 m at each end and about 366 m
    // constant.
    double vp = std::sqrt(std::fabs(V1 * V1 + 10.368 * L + V2 * V2) / 2.0);
    if (vp > Vmax)
        vp = Vmax;
    rise = SpeedChangeDistance(V1, vp);
    fall = SpeedChangeDistance(vp, V2);
    constant = L - rise - fall;
    if (constant < 0.0)
        constant = 0.0;
    return vp;
}

} // namespace alignment
