// Generalised clothoids: their formulas, their placement between straights and circles, and
// the clothoid element.
#include "alignment/core/curve_stradali_p.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>
#include <array>
#include <limits>

namespace alignment {

namespace {

// The series take their factorials from a table of 32-bit integers, as the formulas were
// tabulated.
constexpr std::array<std::int32_t, 11> kFactorial = {1,      1,       2,        6,        24,
                                                     120,    720,     5040,     40320,    362880,
                                                     3628800};

// Powers: an integral exponent by repeated multiplication (exact for the small integers the
// series use), any other by exp(y ln x). Bases that have no real power give 0: every caller
// guards its arguments, so this only keeps a not-a-number out of the results.
double Power(double base, double exponent)
{
    if (exponent == 0.0)
        return 1.0;
    if (std::floor(exponent) == exponent && std::fabs(exponent) <= 2147483647.0) {
        auto e = static_cast<std::int64_t>(std::fabs(exponent));
        double result = 1.0;
        double b = base;
        while (e > 0) {
            if (e & 1)
                result *= b;
            b *= b;
            e >>= 1;
        }
        return exponent < 0 ? 1.0 / result : result;
    }
    if (base > 0.0)
        return std::exp(exponent * std::log(base));
    if (base == 0.0 && exponent > 0.0)
        return 0.0;
    return 0.0;
}

bool validExponent(double n)
{
    return std::isfinite(n) && n > 0.0;
}

} // namespace

// ============================================================================================
// Clothoid formulas
// ============================================================================================

double ClothoidLengthAtRadius(double n, double A, double R)
{
    if (!(R >= 1.0 && A >= 0.001) || !validExponent(n))
        return 0.0;
    return finiteOr0(Power(Power(A, n + 1.0) / R, 1.0 / n));
}

double ClothoidAngleAtRadius(double n, double A, double R)
{
    if (!(R >= 1.0 && A >= 0.001) || !validExponent(n))
        return 0.0;
    return finiteOr0(Power(A / R, (n + 1.0) / n) / (n + 1.0));
}

double ClothoidParameter(double n, double L, double R)
{
    if (!(R >= 1.0 && L >= 1e-6) || !validExponent(n))
        return 0.0;
    return finiteOr0(Power(R * Power(L, n), 1.0 / (n + 1.0)));
}

double ClothoidAngleAtLength(double n, double A, double s)
{
    if (!(s >= 0.001 && A >= 0.001) || !validExponent(n))
        return 0.0;
    return finiteOr0(Power(s, n + 1.0) / ((n + 1.0) * Power(A, n + 1.0)));
}

double ClothoidLengthAtAngle(double n, double A, double tau)
{
    if (!(tau >= 1e-12 && A >= 0.001) || !validExponent(n))
        return 0.0;
    return finiteOr0(A * Power((n + 1.0) * tau, 1.0 / (n + 1.0)));
}

// Five terms of the power series of the generalised Fresnel integrals, always, without a
// convergence test. The first omitted term bounds the error: for x it is
// F tau^10 / ((10 e + 1) 10!) with F = A (e tau)^(1/e), about 1.3e-4 m for A = 100, n = 1 at
// tau = 1.5 rad and growing as tau^10.5: some 2 cm at tau = 2.5, metres beyond tau = 4. Road
// clothoids stay well below 1.5 rad, where the series is exact to a tenth of a millimetre
// for parameters up to about 75 m and proportionally for larger ones.
TRpoint ClothoidPoint(double n, double A, double tau)
{
    if (!(tau > 1e-12) || !validExponent(n))
        return {};
    const double e = n + 1.0;
    const double F = A * Power(e * tau, 1.0 / e);
    double sx = 0.0;
    double sy = 0.0;
    for (int k = 0; k <= 4; ++k) {
        const double sign = (k % 2 == 0) ? 1.0 : -1.0;
        sx += sign * Power(tau, 2.0 * k) / ((2.0 * k * e + 1.0) * kFactorial[2 * k]);
        sy += sign * Power(tau, 2.0 * k + 1.0) / (((2.0 * k + 1.0) * e + 1.0) * kFactorial[2 * k + 1]);
    }
    return {finiteOr0(F * sx), finiteOr0(F * sy), 0.0};
}

double ClothoidShift(double n, double A, double R)
{
    if (!(R >= 1.0) || !validExponent(n))
        return 0.0;
    const double tau = ClothoidAngleAtRadius(n, A, R);
    if (!(tau >= 1e-10))
        return 0.0;
    const double e = n + 1.0;
    double sum = 0.0;
    for (int i = 1; i <= 5; ++i) {
        const double sign = (i % 2 == 1) ? 1.0 : -1.0;
        sum += sign * Power(tau, 2.0 * i - 1.0) / (((2.0 * i - 1.0) * e + 1.0) * kFactorial[2 * i]);
    }
    return finiteOr0((n / (n + 1.0)) * A * Power(e * tau, 1.0 / e) * sum);
}

double ClothoidParameterFromShift(double n, double R, double dR)
{
    if (!(R >= 1.0))
        return 0.0;
    const auto fail = [] {
        return ECurveStradali(drawing::TranslateText(
            QStringLiteral("Errore nel calcolo del parametro della clotoide a partire dallo scostamento")));
    };
    // A negative shift has no clothoid (its fourth power would be negative).
    if (!std::isfinite(dR) || dR < 0.0 || !std::isfinite(R))
        throw fail();
    const double r3 = 24.0 * R * R * R * dR;
    double A = Power(r3 * (1.0 + (3.0 / 14.0) * dR / R), 0.25);
    for (int round = 0; round < 20; ++round) {
        const double tau = ClothoidAngleAtRadius(n, A, R);
        const double next = Power(r3 / (1.0 - tau * tau / 28.0 + Power(tau, 4.0) / 1320.0), 0.25);
        if (!std::isfinite(next))
            break;
        if (std::fabs(next - A) < 1e-6)
            return next;
        A = next;
    }
    throw fail();
}

double ClothoidTangentOffset(double n, double A, double R)
{
    if (!(R >= 1.0 && A >= 1.0))
        return 0.0;
    const double tau = ClothoidAngleAtRadius(n, A, R);
    const TRpoint p = ClothoidPoint(n, A, tau);
    return finiteOr0(p.x - R * std::sin(tau));
}

// ============================================================================================
// Clothoid frame and placement
// ============================================================================================

bool FrameToWorld(TRpoint &local, TRpoint origin, TRpoint directionPoint, double &angle)
{
    const double dx = directionPoint.x - origin.x;
    const double dy = directionPoint.y - origin.y;
    const double len = planLength(dx, dy);
    if (!(len >= 0.001))
        return false;
    const double ux = dx / len, uy = dy / len;
    const double x = local.x, y = local.y;
    local.x = origin.x + x * ux - y * uy;
    local.y = origin.y + x * uy + y * ux;
    angle = std::atan2(uy, ux);
    return true;
}

bool PlaceClothoidStart(double n, double A, double R, TRpoint tangentPoint, TRpoint straightStart,
                        TRpoint &v)
{
    if (!(R >= 1.0))
        return false;
    TRpoint foot = tangentPoint;
    const TRpoint towards = v;
    if (!PerpendicularFoot(straightStart, v, foot))
        return false;
    const double xm = ClothoidTangentOffset(n, A, R);
    const double o = Distance2D(straightStart, foot);
    // The clothoid starts on the straight, ahead of its start: a foot behind the start would
    // put it back over the element before, and one short of its room would leave a gap.
    const double along = (foot.x - straightStart.x) * (towards.x - straightStart.x) + (foot.y - straightStart.y) * (towards.y - straightStart.y);
    if (along < 0.0 && o > 1e-9)
        return false;
    if (o + 0.0005 < xm)
        return false;
    if (o < 1e-9) {
        // Tangent point at the straight's start and no room needed: the clothoid starts there.
        v = straightStart;
        return true;
    }
    const double k = std::max(0.0, (o - xm) / o);
    v.x = straightStart.x + k * (foot.x - straightStart.x);
    v.y = straightStart.y + k * (foot.y - straightStart.y);
    return true;
}

// ============================================================================================
// Flex and continuity clothoids
// ============================================================================================

namespace {

struct CircleInFrame {
    double xm = 0.0; // centre of the circle along the clothoid's straight
    double ym = 0.0; // and across it
};

CircleInFrame circleInFrame(double A, double R)
{
    const double tau = ClothoidAngleAtRadius(1.0, A, R);
    const TRpoint p = ClothoidPoint(1.0, A, tau);
    return {p.x - R * std::sin(tau), R * std::cos(tau) + p.y};
}

double flexObjective(double A, double D, double R1, double R2, double &beta)
{
    const CircleInFrame c1 = circleInFrame(A, R1), c2 = circleInFrame(A, R2);
    const double sx = c1.xm + c2.xm, sy = c1.ym + c2.ym;
    beta = std::atan2(sx, sy);
    return sx * sx + sy * sy - D * D;
}

double continuityObjective(double A, double D, double R1, double R2, double &beta)
{
    const CircleInFrame c1 = circleInFrame(A, R1), c2 = circleInFrame(A, R2);
    const double dx = c2.xm - c1.xm, dy = c2.ym - c1.ym;
    beta = std::atan2(c1.xm - c2.xm, c2.ym - c1.ym);
    return dx * dx + dy * dy - D * D;
}

using Objective = double (*)(double, double, double, double, double &);

// Brackets the root stepping A by 10, then refines it by Newton steps. 0 when either gives up.
double solveClothoidParameter(Objective f, double firstA, double D, double R1, double R2,
                              double &beta)
{
    if (!(R1 * R2 >= 1.0) || !(D >= 1.0))
        return 0.0;
    double b = 0.0;
    double A = firstA;
    int steps = 0;
    while (true) {
        const double v0 = f(A, D, R1, R2, b);
        const double v1 = f(A + 10.0, D, R1, R2, b);
        if (!std::isfinite(v0) || !std::isfinite(v1))
            return 0.0;
        if (v0 * v1 <= 1e-6)
            break;
        A += 10.0;
        if (++steps > 1000)
            return 0.0;
    }
    const double h = 1e-6;
    for (int i = 0; i <= 1000; ++i) {
        const double value = f(A, D, R1, R2, b);
        if (!std::isfinite(value))
            return 0.0;
        if (std::fabs(value) <= 1e-6) {
            beta = b;
            return A;
        }
        double bh = 0.0;
        const double slope = (f(A + h, D, R1, R2, bh) - f(A - h, D, R1, R2, bh)) / (2.0 * h);
        if (!(std::fabs(slope) >= 1e-6))
            return 0.0;
        A -= value / slope;
        if (!std::isfinite(A))
            return 0.0;
    }
    return 0.0;
}

} // namespace

double SolveFlexParameter(double D, double R1, double R2, bool flag, double &beta)
{
    const double A = solveClothoidParameter(flexObjective, 10.0, D, R1, R2, beta);
    if (A != 0.0 && flag)
        beta = -beta;
    return A;
}

double SolveContinuityParameter(double D, double R1, double R2, bool flag, double &beta)
{
    const double A = solveClothoidParameter(continuityObjective, 0.0, D, R1, R2, beta);
    if (A != 0.0 && !flag)
        beta = -beta;
    return A;
}

bool FlexClothoid(TRpoint c1, double R1, TRpoint c2, double R2, bool flag, double &A, double &dR1,
                  double &dR2, TRpoint &p1, TRpoint &p2)
{
    if (!(R1 * R2 >= 1.0))
        return false;
    const double D = Distance2D(c1, c2);
    double beta = 0.0;
    const double a = SolveFlexParameter(D, R1, R2, flag, beta);
    if (!(a >= 1.0))
        return false;
    A = a;
    dR1 = ClothoidShift(1.0, a, R1);
    dR2 = ClothoidShift(1.0, a, R2);
    const double phi = std::atan2(c2.y - c1.y, c2.x - c1.x) + beta;
    const double ux = std::cos(phi), uy = std::sin(phi);
    p1 = plan(c1.x + (R1 + dR1) * ux, c1.y + (R1 + dR1) * uy);
    p2 = plan(c2.x - (R2 + dR2) * ux, c2.y - (R2 + dR2) * uy);
    return true;
}

bool ContinuityClothoid(TRpoint c1, double R1, TRpoint c2, double R2, bool flag, double &A,
                        TRpoint &origin, TRpoint &directionPoint, TRpoint &b1, TRpoint &b2)
{
    if (!(R1 * R2 >= 1.0) || !(std::fabs(R1 - R2) >= 5.0))
        return false;
    const double D = Distance2D(c1, c2);
    double beta = 0.0;
    const double a = SolveContinuityParameter(D, R1, R2, flag, beta);
    if (!(a >= 1.0))
        return false;
    double dir = std::atan2(c2.y - c1.y, c2.x - c1.x);
    if (dir < -1e-10)
        dir += kTwoPi;
    // u points from the straight of the clothoid's frame towards the two centres: the feet of
    // the centres on that straight lie Ym back along it.
    const double phi = dir - beta;
    const double ux = std::cos(phi), uy = std::sin(phi);
    const CircleInFrame f1 = circleInFrame(a, R1), f2 = circleInFrame(a, R2);
    const TRpoint o0 = plan(c1.x - f1.ym * ux, c1.y - f1.ym * uy);
    const TRpoint q = plan(c2.x - f2.ym * ux, c2.y - f2.ym * uy);
    const double len = Distance2D(o0, q);
    if (!(len >= 0.1))
        return false;
    const TRpoint o = plan(o0.x - f1.xm * (q.x - o0.x) / len, o0.y - f1.xm * (q.y - o0.y) / len);
    // The clothoid bends towards the centres, to the left or to the right of its straight.
    const bool bendsLeft = (q.x - o0.x) * uy - (q.y - o0.y) * ux >= 0.0;
    TRpoint p1 = ClothoidPoint(1.0, a, ClothoidAngleAtRadius(1.0, a, R1));
    TRpoint p2 = ClothoidPoint(1.0, a, ClothoidAngleAtRadius(1.0, a, R2));
    if (!bendsLeft) {
        p1.y = -p1.y;
        p2.y = -p2.y;
    }
    double angle = 0.0;
    FrameToWorld(p1, o, q, angle);
    FrameToWorld(p2, o, q, angle);
    A = a;
    origin = o;
    directionPoint = q;
    b1 = plan(p1.x, p1.y);
    b2 = plan(p2.x, p2.y);
    return true;
}

// ============================================================================================
// The clothoid element
// ============================================================================================

Tclotoide::Tclotoide(bool leftTurn, bool measuredFromStart, double originX, double originY,
                     double directionX, double directionY, double endRadius, double startRadius,
                     double parameter, double startProgressive, double shift, double speed,
                     double straightCrossfallPercent, double curveCrossfallPercent,
                     double wideningCoefficient, double exponent)
    : m_ox(originX), m_oy(originY), m_qx(directionX), m_qy(directionY), m_R1(endRadius),
      m_R0(startRadius), m_A(parameter), m_startProgressive(startProgressive), m_shift(shift),
      m_speed(speed), m_straightCrossfall(straightCrossfallPercent),
      m_curveCrossfall(curveCrossfallPercent), m_widening(wideningCoefficient), m_n(exponent),
      m_leftTurn(leftTurn), m_fromStart(measuredFromStart)
{
    // The circle that holds the element, from points evenly spaced in length: a point between
    // two samples lies within half their spacing of one of them.
    const double L = Length();
    const double pre = PreLength();
    const double L1 = pre + L;
    for (int i = 0; i <= kSamples; ++i) {
        const double c = pre + L * i / kSamples;
        m_samples[static_cast<size_t>(i)] = WorldPoint(ClothoidAngleAtLength(m_n, m_A, c));
        m_sampleCurvature[static_cast<size_t>(i)] =
            L1 > 0.0 && m_R1 >= 1.0 ? finiteOr0(Power(c / L1, m_n) / m_R1) : 0.0;
    }
    m_boundCentre = m_samples[kSamples / 2];
    double r = 0.0;
    double gap = 0.0;
    for (int i = 0; i <= kSamples; ++i) {
        const TRpoint &p = m_samples[static_cast<size_t>(i)];
        r = std::max(r, Distance2D(p, m_boundCentre));
        if (i > 0)
            gap = std::max(gap, Distance2D(p, m_samples[static_cast<size_t>(i - 1)]));
    }
    m_boundRadius = r + std::max(gap, L / kSamples) * 0.55 + L * 1e-3 + 0.01;
    if (!std::isfinite(m_boundRadius) || !std::isfinite(m_boundCentre.x) ||
        !std::isfinite(m_boundCentre.y))
        m_boundRadius = std::numeric_limits<double>::infinity();
}

double Tclotoide::PreLength() const
{
    return m_R0 >= 1.0 ? ClothoidLengthAtRadius(m_n, m_A, m_R0) : 0.0;
}

double Tclotoide::Length() const
{
    // A partial clothoid whose start radius is not above its end radius holds nothing.
    return std::max(0.0, ClothoidLengthAtRadius(m_n, m_A, m_R1) - PreLength());
}

double Tclotoide::StartAngle() const
{
    return m_R0 >= 1.0 ? ClothoidAngleAtRadius(m_n, m_A, m_R0) : 0.0;
}

double Tclotoide::EndAngle() const
{
    return m_R1 >= 1.0 ? ClothoidAngleAtRadius(m_n, m_A, m_R1) : 0.0;
}

double Tclotoide::AngleSpan() const
{
    if (!(m_R1 >= 1.0))
        return 0.0;
    return EndAngle() - StartAngle();
}

void Tclotoide::LocalAxes(TRpoint &u, TRpoint &v) const
{
    const double dx = m_qx - m_ox, dy = m_qy - m_oy;
    const double len = planLength(dx, dy);
    // Without a direction point the frame keeps the x axis east.
    u = len >= 0.001 ? plan(dx / len, dy / len) : plan(1.0, 0.0);
    v = plan(-u.y, u.x);
}

TRpoint Tclotoide::LocalPoint(double tau) const
{
    TRpoint p = ClothoidPoint(m_n, m_A, tau);
    if (!m_leftTurn)
        p.y = -p.y;
    return p;
}

TRpoint Tclotoide::WorldPoint(double tau) const
{
    const TRpoint p = LocalPoint(tau);
    TRpoint u, v;
    LocalAxes(u, v);
    return plan(m_ox + p.x * u.x + p.y * v.x, m_oy + p.x * u.y + p.y * v.y);
}

// The tangent of the series curve is (cos tau, sin tau) in its frame. Taken analytically: a
// difference of world points 1e-10 apart loses every digit at national-grid coordinates.
TRpoint Tclotoide::TangentAt(double tau) const
{
    TRpoint u, v;
    LocalAxes(u, v);
    const double c = std::cos(tau);
    const double s = m_leftTurn ? std::sin(tau) : -std::sin(tau);
    TRpoint t = plan(c * u.x + s * v.x, c * u.y + s * v.y);
    if (!m_fromStart)
        t = plan(-t.x, -t.y);
    return t;
}

TRpoint Tclotoide::NormalAt(double tau) const
{
    const TRpoint t = TangentAt(tau);
    return plan(-t.y, t.x);
}

double Tclotoide::DistanceToPoint(double x, double y, double tau) const
{
    const TRpoint p = WorldPoint(tau);
    return planLength(x - p.x, y - p.y);
}

bool Tclotoide::TangentsVertex(TRpoint &vertex) const
{
    if (!(AngleSpan() >= 1e-10))
        return false;
    const double tau = EndAngle();
    const double sn = std::sin(tau);
    if (!(std::fabs(sn) >= 1e-12))
        return false;
    // The crossing of the end tangent with the straight does not depend on the side the
    // clothoid bends to.
    const TRpoint p = ClothoidPoint(m_n, m_A, tau);
    const double xv = p.x - p.y * std::cos(tau) / sn;
    TRpoint u, v;
    LocalAxes(u, v);
    vertex = plan(m_ox + xv * u.x, m_oy + xv * u.y);
    return true;
}

double Tclotoide::LocalAbscissa(double s) const
{
    const double L = Length();
    if (!withinElement(s, m_startProgressive, L))
        return -1.0;
    return m_fromStart ? s - m_startProgressive : m_startProgressive + L - s;
}

bool Tclotoide::PointAt(double s, TRpoint &normal, TRpoint &point) const
{
    normal = {};
    point = {};
    const double L = Length();
    if (!(s >= m_startProgressive && s <= m_startProgressive + L))
        return false;
    // Distance from the zero-curvature point; a clothoid travelled towards its reference end
    // meets it at its end progressive plus the part before its start radius.
    const double pre = PreLength();
    const double c = m_fromStart ? s - m_startProgressive + pre : m_startProgressive + L - s + pre;
    const double tau = ClothoidAngleAtLength(m_n, m_A, c);
    point = WorldPoint(tau);
    normal = NormalAt(tau);
    return true;
}

double Tclotoide::Project(double x, double y, double &footX, double &footY,
                          double &progressive) const
{
    return ProjectImpl(x, y, footX, footY, progressive, true);
}

double Tclotoide::ProjectByScan(double x, double y, double &footX, double &footY,
                                double &progressive) const
{
    return ProjectImpl(x, y, footX, footY, progressive, false);
}

void Tclotoide::BoundingCircle(TRpoint &centre, double &radius) const
{
    centre = m_boundCentre;
    radius = m_boundRadius;
}

// The nearest point is searched by samples in tangent angle: a scan of 10000 steps from the
// start while the distance falls, then scans ten times finer around the best sample down to
// 1e-10 rad. Where the distance has a single minimum over the clothoid, the first sample at
// which it stops falling is found by bisection instead of by walking up to it; the finer
// scans are the same either way.
double Tclotoide::ProjectImpl(double x, double y, double &footX, double &footY,
                              double &progressive, bool allowShortCut) const
{
    if (!(m_R1 >= 1.0) || !std::isfinite(x) || !std::isfinite(y))
        return -1.0;
    const double t0 = StartAngle();
    const double t1 = EndAngle();
    const double span = t1 - t0;
    if (!(span > 0.0))
        return -1.0;
    const auto D = [&](double tau) { return DistanceToPoint(x, y, tau); };
    const double d0 = D(t0);
    if (D(t0 + 1e-7) > d0 && D(t0 - 1e-7) < d0)
        return -1.0; // nearest point before the start
    const double d1 = D(t1);
    if (D(t1 + 1e-7) < d1)
        return -1.0; // beyond the end
    double h = span / 10000.0;
    const auto sampleAt = [&](std::int64_t k) { return t0 + static_cast<double>(k) * h; };
    // Bounds the walks: the distance cannot fall for ever along a clothoid.
    constexpr std::int64_t kMaxSteps = 40000;

    std::int64_t bestK = -1;
    if (allowShortCut) {
        // (P - C(s)) . t(s) falls strictly along the curve while |P - C| times the curvature
        // stays below 1: then the distance has one minimum and no other stationary point. The
        // curvature grows along the clothoid, so each stretch between two samples is bounded
        // by the curvature at its far end and by the farther of its ends plus half its length.
        const double half = Length() / kSamples / 2.0 + Length() * 1e-3 + 0.01;
        bool single = std::isfinite(m_boundRadius);
        double dPrev = planLength(x - m_samples[0].x, y - m_samples[0].y);
        for (int i = 1; single && i <= kSamples; ++i) {
            const TRpoint &p = m_samples[static_cast<size_t>(i)];
            const double d = planLength(x - p.x, y - p.y);
            single = (std::max(d, dPrev) + half) * m_sampleCurvature[static_cast<size_t>(i)] * 1.001 < 0.99;
            dPrev = d;
        }
        if (single) {
            const auto falls = [&](std::int64_t k) { return D(sampleAt(k + 1)) < D(sampleAt(k)); };
            if (!falls(9999)) {
                std::int64_t lo = 0, hi = 9999;
                while (lo < hi) {
                    const std::int64_t mid = (lo + hi) / 2;
                    if (falls(mid))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                bestK = lo;
            }
        }
    }
    if (bestK < 0) {
        bestK = 0;
        double prev = D(sampleAt(0));
        for (std::int64_t k = 1; k <= kMaxSteps; ++k) {
            const double d = D(sampleAt(k));
            if (!(d < prev))
                break;
            prev = d;
            bestK = k;
        }
    }
    double bestTau = sampleAt(bestK);
    double bestD = D(bestTau);
    while (h > 1e-10) {
        h /= 10.0;
        const double from = std::max(bestTau - 10.0 * h, 0.0);
        double prev = D(from);
        if (prev < bestD) {
            bestD = prev;
            bestTau = from;
        }
        for (std::int64_t k = 1; k <= kMaxSteps; ++k) {
            const double tau = from + static_cast<double>(k) * h;
            const double d = D(tau);
            if (!(d < prev))
                break;
            prev = d;
            if (d < bestD) {
                bestD = d;
                bestTau = tau;
            }
        }
    }
    if (bestTau > t1 || bestTau < 0.0 || !std::isfinite(bestD))
        return -1.0;
    const TRpoint foot = WorldPoint(bestTau);
    const double s = ClothoidLengthAtAngle(m_n, m_A, bestTau) - PreLength();
    footX = foot.x;
    footY = foot.y;
    progressive = m_fromStart ? m_startProgressive + s : m_startProgressive + Length() - s;
    return planLength(x - foot.x, y - foot.y);
}

// The curvature of the generalised clothoid is c^n / A^(n+1) at the distance c from its
// zero-curvature point, that is t^n / R1 with t = c / L(R1).
double Tclotoide::CurvatureAt(double s) const
{
    const double L = Length();
    if (L < 0.1 || !(std::fabs(m_R1) >= 1.0))
        return 0.0;
    const double la = LocalAbscissa(s);
    if (la < 0.0)
        return 0.0;
    const double pre = PreLength();
    const double t = (la + pre) / (L + pre);
    if (t < 1e-6)
        return 0.0;
    double k = finiteOr0(Power(t, m_n) / m_R1);
    if (!m_fromStart)
        k = -k;
    if (m_leftTurn)
        k = -k;
    return k;
}

double Tclotoide::StartCrossfall() const
{
    double c = m_fromStart ? m_straightCrossfall / 100.0 : -(m_curveCrossfall / 100.0);
    if (m_leftTurn)
        c = -c;
    return c;
}

double Tclotoide::EndCrossfall() const
{
    double c = m_fromStart ? m_curveCrossfall / 100.0 : -(m_straightCrossfall / 100.0);
    if (m_leftTurn)
        c = -c;
    return c;
}

double Tclotoide::WideningAt(double s) const
{
    if (!(std::fabs(m_R1) >= 0.01))
        return 0.0;
    return builtWidening(CurvatureAt(s) * m_widening * 2.0);
}

double Tclotoide::SpeedAt(double) const
{
    return m_speed;
}

int Tclotoide::Sample(TarraYpuntoPercorso3D &samples, double step) const
{
    return sampleCurve(*this, samples, step);
}

QString Tclotoide::ShortLabel() const
{
    return QStringLiteral("L=") + FloatToText3(Length()) + QStringLiteral(" A=") + FloatToText3(m_A);
}

QString Tclotoide::Report() const
{
    QString text = drawing::TranslateText(QStringLiteral("CLOTOIDE")) + kCrLf;
    TRpoint normal, point;
    if (PointAt(StartProgressive() + 0.001, normal, point))
        text += pointText(QStringLiteral("Pi"), point.x, point.y) + kCrLf;
    if (PointAt(EndProgressive() - 0.001, normal, point))
        text += pointText(QStringLiteral("Pf"), point.x, point.y) + kCrLf;
    text += progressivesLine(StartProgressive(), EndProgressive()) + kCrLf;
    text += QStringLiteral("L=") + FloatToText3(Length()) + QStringLiteral(" Parametro=") +
            FloatToText3(m_A) + kCrLf;
    text += drawing::TranslateText(QStringLiteral("Sviluppo Angolo")) + QStringLiteral(" c°=") +
            FloatToText5(AngleSpan() * 200.0 / kPi);
    return text;
}

} // namespace alignment
