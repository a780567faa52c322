// Road axis geometry: generalised clothoids, the design-standard formulas, the alignment
// elements and the axis path.
#include "alignment/core/curve_stradali.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace alignment {

using foundation::Distance2D;
using foundation::FloatToText3;
using foundation::FloatToText5;
using foundation::FloatToTextN;
using foundation::SignEps;
using foundation::VectorAngle;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The series take their factorials from a table of 32-bit integers, as the formulas were
// tabulated.
constexpr std::array<std::int32_t, 11> kFactorial = {1,      1,       2,        6,        24,
                                                     120,    720,     5040,     40320,    362880,
                                                     3628800};

double finiteOr0(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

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

// Rounding of the run time the formulas were tabulated with: to nearest, ties to even.
std::int64_t RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v > 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::nearbyint(v));
}

bool validExponent(double n)
{
    return std::isfinite(n) && n > 0.0;
}

TRpoint plan(double x, double y)
{
    return {x, y, 0.0};
}

double planLength(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

QString pointText(const QString &label, double x, double y)
{
    return label + QStringLiteral("=(") + FloatToText3(x) + QStringLiteral(",") + FloatToText3(y) +
           QStringLiteral(")");
}

QString progressivesLine(double from, double to)
{
    return drawing::TranslateText(QStringLiteral("Da progressiva")) + QStringLiteral("= ") +
           FloatToText3(from) + QStringLiteral(" ") +
           drawing::TranslateText(QStringLiteral("A progressiva")) + QStringLiteral("= ") +
           FloatToText3(to);
}

const QString kCrLf = QStringLiteral("\r\n");

// Samples an arc or a clothoid: every step from the start, the first and last moved 1 mm
// inside the element.
int sampleCurve(const TElemStradale &element, TarraYpuntoPercorso3D &samples, double step)
{
    samples.clear();
    if (!(step >= 0.001))
        return 0;
    const double sp = element.StartProgressive();
    const double ep = element.EndProgressive();
    const std::int64_t n = RoundHalfEven((ep - sp) / step) + 1;
    // Ten million samples (10 km at a millimetre) is beyond any drawing or listing; more
    // would only exhaust memory.
    if (n < 1 || n > 10000000)
        return 0;
    samples.reserve(static_cast<size_t>(n + 1));
    for (std::int64_t i = 0; i <= n; ++i) {
        double s = sp + static_cast<double>(i) * step;
        if (i == 0)
            s = sp + 0.001;
        if (i == n)
            s = ep - 0.001;
        TRpoint normal, point;
        if (element.PointAt(s, normal, point))
            samples.push_back({s, point.x, point.y, point.z});
    }
    return static_cast<int>(samples.size());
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
// Turn, deflection and lines
// ============================================================================================

double DeflectionAngle(TRpoint a, TRpoint b, TRpoint c)
{
    double d = std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x);
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return d;
}

bool TurnsLeft(TRpoint a, TRpoint b, TRpoint c)
{
    return DeflectionAngle(a, b, c) >= 0.0;
}

double DeflectionGon(TRpoint a, TRpoint b, TRpoint c)
{
    return -DeflectionAngle(a, b, c) / kPi * 200.0;
}

bool LineIntersection(TRpoint p1, TRpoint &p2, TRpoint p3, TRpoint &p4)
{
    const double d1x = p2.x - p1.x, d1y = p2.y - p1.y, d1z = p2.z - p1.z;
    const double d2x = p4.x - p3.x, d2y = p4.y - p3.y;
    const double m = d1x * d2y - d2x * d1y;
    if (!(std::fabs(m) >= 1e-20))
        return false;
    const double t = ((p4.x - p1.x) * d2y - d2x * (p4.y - p1.y)) / m;
    const TRpoint i{p1.x + t * d1x, p1.y + t * d1y, p1.z + t * d1z};
    if (!std::isfinite(i.x) || !std::isfinite(i.y))
        return false;
    p2 = i;
    p4 = i;
    return true;
}

bool PerpendicularFoot(TRpoint a, TRpoint b, TRpoint &p)
{
    const double len = planLength(b.x - a.x, b.y - a.y);
    if (!(len >= 1e-6))
        return false;
    const double nx = -(b.y - a.y) / len;
    const double ny = (b.x - a.x) / len;
    TRpoint q{p.x + 10.0 * nx, p.y + 10.0 * ny, p.z};
    TRpoint bb = b;
    if (!LineIntersection(p, q, a, bb))
        return false;
    p = q;
    return true;
}

void OffsetSegment(TRpoint &p, TRpoint &q, double o)
{
    const double len = planLength(q.x - p.x, q.y - p.y);
    if (!(len >= 1.0))
        return;
    const double nx = -(q.y - p.y) / len;
    const double ny = (q.x - p.x) / len;
    p.x += o * nx;
    p.y += o * ny;
    q.x += o * nx;
    q.y += o * ny;
}

bool ShiftLinesAndIntersect(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2)
{
    TRpoint v1 = v;
    TRpoint v2 = v;
    OffsetSegment(p1, v1, o1);
    OffsetSegment(v2, p2, o2);
    if (!LineIntersection(p1, v1, p2, v2))
        return false;
    v = v1;
    // The straights become long enough to hold whatever is fitted at the moved vertex.
    const auto pushAway = [&v](TRpoint &p) {
        const double d = planLength(p.x - v.x, p.y - v.y);
        if (d > 0.003) {
            p.x += 10000.0 * (p.x - v.x) / d;
            p.y += 10000.0 * (p.y - v.y) / d;
        }
    };
    pushAway(p1);
    pushAway(p2);
    return true;
}

bool ShiftStraightsInward(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2)
{
    if (DeflectionAngle(p1, v, p2) >= 0.0)
        return ShiftLinesAndIntersect(p1, v, p2, std::fabs(o1), std::fabs(o2));
    return ShiftLinesAndIntersect(p1, v, p2, -std::fabs(o1), -std::fabs(o2));
}

bool ShiftStraightsOutward(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2)
{
    if (DeflectionAngle(p1, v, p2) > 0.0)
        return ShiftLinesAndIntersect(p1, v, p2, -std::fabs(o1), -std::fabs(o2));
    return ShiftLinesAndIntersect(p1, v, p2, std::fabs(o1), std::fabs(o2));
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
    if (!PerpendicularFoot(straightStart, v, foot))
        return false;
    const double xm = ClothoidTangentOffset(n, A, R);
    const double o = Distance2D(straightStart, foot);
    if (o + 0.01 < xm)
        return false;
    if (o < 1e-9) {
        // Tangent point at the straight's start and no room needed: the clothoid starts there.
        v = straightStart;
        return true;
    }
    const double k = (o - xm) / o;
    v.x = straightStart.x + k * (foot.x - straightStart.x);
    v.y = straightStart.y + k * (foot.y - straightStart.y);
    return true;
}

void ArcPoints(TRpoint centre, double R, double startAngle, double sweep, TRpoint &s, TRpoint &m,
               TRpoint &e)
{
    const auto at = [&](double a) {
        return TRpoint{centre.x + R * std::cos(a), centre.y + R * std::sin(a), 0.0};
    };
    if (DeflectionAngle(s, m, e) > 0.0) {
        s = at(startAngle);
        m = at(startAngle + sweep / 2.0);
        e = at(startAngle + sweep);
    } else {
        e = at(startAngle);
        m = at(startAngle + sweep / 2.0);
        s = at(startAngle + sweep);
    }
}

bool ShortenArcByClothoid(double n, double A, double R, TRpoint centre, double &startAngle,
                          double &sweep, TRpoint &s, TRpoint &m, TRpoint &e)
{
    const double tau = ClothoidAngleAtRadius(n, A, R);
    if (tau >= sweep)
        return false;
    if (DeflectionAngle(s, m, e) > 0.0)
        startAngle += tau;
    sweep -= tau;
    ArcPoints(centre, R, startAngle, sweep, s, m, e);
    return true;
}

void OffsetArcPoints(TRpoint centre, double offset, TRpoint &p1, TRpoint &p2, TRpoint &p3)
{
    const double d = Distance2D(p1, centre);
    if (!(d >= 0.1))
        return;
    const double k = (d + offset) / d;
    for (TRpoint *p : {&p1, &p2, &p3}) {
        p->x = centre.x + k * (p->x - centre.x);
        p->y = centre.y + k * (p->y - centre.y);
    }
}

bool ChordArcPoints(double side, double R, TRpoint s, TRpoint e, TRpoint &middle, TRpoint &vertex)
{
    if (!(R >= 1.0))
        return false;
    const double h = Distance2D(s, e);
    if (!(h >= 0.001))
        return false;
    const double half = h / 2.0;
    if (R * R < half * half)
        return false;
    const double root = std::sqrt(R * R - half * half);
    const double f = R - root;
    if (!(f >= 0.001))
        return false;
    const double nx = -(e.y - s.y) / h * side;
    const double ny = (e.x - s.x) / h * side;
    const double qx = (s.x + e.x) / 2.0, qy = (s.y + e.y) / 2.0;
    middle = plan(qx + f * nx, qy + f * ny);
    // A half circle has parallel end tangents: no vertex.
    if (!(root >= 1e-10))
        return false;
    const double T = R * half / root;
    const double q = T * T - half * half;
    if (q < 0.0)
        return false;
    const double k = std::sqrt(q);
    vertex = plan(qx + k * nx, qy + k * ny);
    return true;
}

// ============================================================================================
// Three points
// ============================================================================================

bool PlaneFrameOfThreePoints(TRpoint p0, TRpoint p1, TRpoint p2, TRpoint &ex, TRpoint &ey,
                             TRpoint &ez)
{
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    const double la = std::sqrt(ax * ax + ay * ay + az * az);
    const double lb = std::sqrt(bx * bx + by * by + bz * bz);
    if (!(la >= 1e-10) || !(lb >= 1e-10))
        return false;
    const TRpoint u{ax / la, ay / la, az / la};
    const TRpoint w{bx / lb, by / lb, bz / lb};
    TRpoint c{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    const double lc = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (!(lc >= 1e-10))
        return false;
    ex = u;
    ez = {c.x / lc, c.y / lc, c.z / lc};
    ey = {ez.y * ex.z - ez.z * ex.y, ez.z * ex.x - ez.x * ex.z, ez.x * ex.y - ez.y * ex.x};
    return true;
}

bool ArcThroughThreePoints(TRpoint s, TRpoint p, TRpoint e, bool wantAngles, double &startAngle,
                           double &sweep, double &radius, TRpoint &centre, TRpoint &vertex)
{
    const TRpoint mid{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, (s.z + e.z) / 2.0};
    vertex = mid;
    TRpoint ex, ey, ez;
    if (!PlaneFrameOfThreePoints(s, p, e, ex, ey, ez))
        return false;
    if (ez.z < 0.0)
        std::swap(s, e);
    // Centre: crossing of the perpendicular bisectors of S-P and P-E.
    const double c1 = Distance2D(s, p), c2 = Distance2D(p, e);
    if (!(c1 >= 1e-10) || !(c2 >= 1e-10))
        return false;
    const double u1x = (p.x - s.x) / c1, u1y = (p.y - s.y) / c1;
    const double u2x = (e.x - p.x) / c2, u2y = (e.y - p.y) / c2;
    const double det = u1x * u2y - u1y * u2x;
    if (!(std::fabs(det) >= 1e-10))
        return false;
    // u1 . X = u1 . M1, u2 . X = u2 . M2
    const double m1x = (s.x + p.x) / 2.0, m1y = (s.y + p.y) / 2.0;
    const double m2x = (p.x + e.x) / 2.0, m2y = (p.y + e.y) / 2.0;
    const double r1 = u1x * m1x + u1y * m1y;
    const double r2 = u2x * m2x + u2y * m2y;
    const TRpoint c{(r1 * u2y - r2 * u1y) / det, (u1x * r2 - u2x * r1) / det, (s.z + p.z + e.z) / 3.0};
    centre = c;
    radius = (Distance2D(c, s) + Distance2D(c, p) + Distance2D(c, e)) / 3.0;
    if (!wantAngles) {
        startAngle = 0.0;
        sweep = kTwoPi;
        return true;
    }
    startAngle = VectorAngle(s.x - c.x, s.y - c.y);
    const double endAngle = VectorAngle(e.x - c.x, e.y - c.y);
    const double m = VectorAngle(p.x - c.x, p.y - c.y);
    sweep = endAngle - startAngle;
    if (startAngle > m || m > endAngle)
        sweep += kTwoPi;
    if (std::fabs(sweep) > 3.0787608005179974)
        return false;
    const double T = std::fabs(std::tan(sweep / 2.0)) * radius;
    const double G = std::sqrt(T * T + radius * radius);
    const double H = planLength(mid.x - c.x, mid.y - c.y);
    if (!(H >= 0.01))
        return false;
    const double k = sweep > kPi ? -G / H : G / H;
    vertex.x = c.x + k * (mid.x - c.x);
    vertex.y = c.y + k * (mid.y - c.y);
    return true;
}

bool CompoundCurveVertices(int count, double directionSign, double multiplier,
                           const std::vector<double> &deflections, const std::vector<double> &radii,
                           TRpoint p0, TRpoint p1, std::vector<TRpoint> &points)
{
    if (count < 1 || static_cast<int>(deflections.size()) < count ||
        static_cast<int>(radii.size()) < count)
        return false;
    if (directionSign < 0.0)
        std::swap(p0, p1);
    if (!(Distance2D(p0, p1) > 0.001))
        return false;
    double theta = std::atan2(p1.y - p0.y, p1.x - p0.x);
    const auto T = [&](int i) { return std::tan(deflections[i] / 2.0) * radii[i]; };
    std::vector<TRpoint> out(static_cast<size_t>(count) + 1);
    TRpoint q = plan(p1.x, p1.y);
    q.x += T(0) * std::cos(theta);
    q.y += T(0) * std::sin(theta);
    out[0] = q;
    for (int k = 1; k <= count; ++k) {
        theta += directionSign * multiplier * deflections[k - 1];
        const double leg = (k == count) ? T(k - 1) : T(k - 1) + T(k);
        q.x += leg * std::cos(theta);
        q.y += leg * std::sin(theta);
        out[k] = q;
    }
    for (const TRpoint &pt : out)
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
            return false;
    points = std::move(out);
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
// Other
// ============================================================================================

double PiecewiseLinearAt(const std::vector<TRpoint2D> &points, double v)
{
    if (points.empty())
        return 0.0;
    if (points.size() == 1)
        return points.front().y;
    if (v <= points.front().x + 1e-6)
        return points.front().y;
    if (v >= points.back().x - 1e-6)
        return points.back().y;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TRpoint2D &a = points[i];
        const TRpoint2D &b = points[i + 1];
        if (a.x - 1e-6 <= v && v <= b.x + 1e-6) {
            if (b.x - a.x < 1e-6)
                return (a.y + b.y) / 2.0;
            return a.y + (v - a.x) * (b.y - a.y) / (b.x - a.x);
        }
    }
    return points.back().y;
}

void SampleListing(const TarraYpuntoPercorso3D *samples, int count, QString &text)
{
    text.clear();
    if (!samples || count < 1 || static_cast<int>(samples->size()) < count)
        return;
    for (int i = 0; i < count; ++i) {
        const TPathSample &s = (*samples)[static_cast<size_t>(i)];
        text += QStringLiteral("Prog. ") + FloatToText3(s.progressive) + QStringLiteral("\t\t") +
                FloatToText3(s.x) + QStringLiteral("\t\t") + FloatToText3(s.y) + kCrLf;
    }
}

// ============================================================================================
// Design-standard formulas
// ============================================================================================

namespace {

constexpr std::array<int, 7> kFrictionSpeeds = {25, 40, 60, 80, 100, 120, 140};
constexpr std::array<double, 7> kLongitudinalMain = {0.44, 0.44, 0.44, 0.44, 0.40, 0.36, 0.34};
constexpr std::array<double, 7> kLongitudinalOther = {0.45, 0.43, 0.35, 0.30, 0.25, 0.21, 0.21};
constexpr std::array<double, 7> kTransverseUrban = {0.22, 0.21, 0.20, 0.16, 0.11, 0.10, 0.09};
constexpr std::array<double, 7> kTransverseOther = {0.22, 0.21, 0.17, 0.13, 0.11, 0.10, 0.09};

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

int SpeedForRadius(int roadType, double R, double qPercent)
{
    std::int64_t V = 0;
    for (int i = 0; i < 10; ++i) {
        const double f = (qPercent / 100.0 + TransverseFriction(roadType, static_cast<int>(V))) * R * 127.0;
        V = RoundHalfEven(std::sqrt(std::max(f, 0.0)));
        V = std::clamp<std::int64_t>(V, -2147483647, 2147483647);
    }
    return static_cast<int>(V);
}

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
    return static_cast<double>(RoundHalfEven(q * 1000.0)) / 10.0;
}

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
    int whole = static_cast<int>(std::trunc(D));
    if (whole > 1)
        whole += 1;
    return whole;
}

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

int MinRadiusAfterStraight(double Rmin, double L)
{
    if (L < 300.0 && L > Rmin)
        return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(L), -2147483647, 2147483647));
    if (L >= 300.0 && Rmin < 400.0)
        return 400;
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(Rmin), -2147483647, 2147483647));
}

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


// ============================================================================================
// Alignment elements
// ============================================================================================

void TElemStradale::BoundingCircle(TRpoint &centre, double &radius) const
{
    const double L = Length();
    TRpoint normal;
    if (PointAt(StartProgressive() + L / 2.0, normal, centre) && std::isfinite(L)) {
        // Arc length bounds the chord; the margin covers the projection tolerances.
        radius = L / 2.0 * 1.01 + 0.01;
        return;
    }
    centre = {};
    radius = std::numeric_limits<double>::infinity();
}

// --- straight ---------------------------------------------------------------------------------

Trettifilo::Trettifilo(double x1, double y1, double x2, double y2, double startProgressive,
                       double speed, double startCrossfallPercent, double endCrossfallPercent,
                       double wideningCoefficient)
    : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2), m_startProgressive(startProgressive), m_speed(speed),
      m_startCrossfall(startCrossfallPercent), m_endCrossfall(endCrossfallPercent),
      m_widening(wideningCoefficient)
{
}

double Trettifilo::Length() const
{
    return planLength(m_x2 - m_x1, m_y2 - m_y1);
}

TRpoint Trettifilo::Direction() const
{
    const double L = Length();
    if (!(L > 0.001))
        return {};
    return plan((m_x2 - m_x1) / L, (m_y2 - m_y1) / L);
}

TRpoint Trettifilo::LeftNormal() const
{
    const TRpoint u = Direction();
    return plan(-u.y, u.x);
}

double Trettifilo::LocalAbscissa(double s) const
{
    if (s < m_startProgressive || s > m_startProgressive + Length() + 0.005)
        return -1.0;
    return s - m_startProgressive;
}

bool Trettifilo::PointAt(double s, TRpoint &normal, TRpoint &point) const
{
    normal = {};
    point = {};
    const double L = Length();
    if (!(L > 0.001))
        return false;
    if (!(s >= m_startProgressive - 0.001 && s <= m_startProgressive + L + 0.001))
        return false;
    const TRpoint u = Direction();
    const double d = s - m_startProgressive;
    point = plan(m_x1 + d * u.x, m_y1 + d * u.y);
    normal = plan(-u.y, u.x);
    return true;
}

double Trettifilo::Project(double x, double y, double &footX, double &footY,
                           double &progressive) const
{
    double t = 0.0;
    TRpoint foot;
    const TRpoint a = plan(m_x1, m_y1), b = plan(m_x2, m_y2), p = plan(x, y);
    if (!foundation::PerpendicularFootPlan(a, b, p, t, foot))
        return -1.0;
    if (!(t > -0.0001 && t < 1.0001))
        return -1.0;
    footX = foot.x;
    footY = foot.y;
    progressive = m_startProgressive + Distance2D(a, foot);
    return Distance2D(p, foot);
}

double Trettifilo::CurvatureAt(double) const
{
    return 0.0;
}

double Trettifilo::StartCrossfall() const
{
    return m_startCrossfall / 100.0;
}

double Trettifilo::EndCrossfall() const
{
    return m_startCrossfall / 100.0;
}

double Trettifilo::WideningAt(double) const
{
    return 0.0;
}

double Trettifilo::SpeedAt(double) const
{
    return m_speed;
}

int Trettifilo::Sample(TarraYpuntoPercorso3D &samples, double) const
{
    samples.clear();
    TRpoint normal, point;
    if (PointAt(StartProgressive(), normal, point))
        samples.push_back({StartProgressive(), point.x, point.y, point.z});
    if (PointAt(EndProgressive(), normal, point))
        samples.push_back({EndProgressive(), point.x, point.y, point.z});
    return static_cast<int>(samples.size());
}

QString Trettifilo::ShortLabel() const
{
    return QStringLiteral("L=") + FloatToText3(Length());
}

QString Trettifilo::Report() const
{
    return drawing::TranslateText(QStringLiteral("RETTIFILO")) + kCrLf +
           pointText(QStringLiteral("Pi"), m_x1, m_y1) + kCrLf +
           pointText(QStringLiteral("Pf"), m_x2, m_y2) + kCrLf +
           progressivesLine(StartProgressive(), EndProgressive()) + kCrLf +
           drawing::TranslateText(QStringLiteral("Lunghezza")) + QStringLiteral("=") +
           FloatToText3(Length());
}

// --- arc --------------------------------------------------------------------------------------

TArco::TArco(std::int32_t vertexNumber, double sx, double sy, double vx, double vy, double ex,
             double ey, double cx, double cy, double R, double startAngle, double sweep,
             double startProgressive, double speed, double wideningCoefficient,
             double crossfallCopyPercent, double crossfallPercent)
    : m_sx(sx), m_sy(sy), m_vx(vx), m_vy(vy), m_ex(ex), m_ey(ey), m_cx(cx), m_cy(cy), m_R(R),
      m_startAngle(startAngle), m_sweep(sweep), m_startProgressive(startProgressive),
      m_speed(speed), m_widening(wideningCoefficient), m_crossfallCopy(crossfallCopyPercent),
      m_crossfall(crossfallPercent), m_vertexNumber(vertexNumber)
{
    for (int i = 0; i < 2 && m_startAngle >= kTwoPi; ++i)
        m_startAngle -= kTwoPi;
    for (int i = 0; i < 2 && m_startAngle <= -kTwoPi; ++i)
        m_startAngle += kTwoPi;
}

bool TArco::IsLeftTurn() const
{
    return TurnsLeft(plan(m_sx, m_sy), plan(m_vx, m_vy), plan(m_ex, m_ey));
}

double TArco::Length() const
{
    if (!(m_R >= 1.0))
        return 0.0;
    return finiteOr0(std::fabs(m_R * m_sweep));
}

double TArco::TangentLength() const
{
    return finiteOr0(m_R * std::tan(std::fabs(m_sweep) / 2.0));
}

double TArco::BisectorLength() const
{
    const double T = TangentLength();
    return finiteOr0(std::sqrt(T * T + m_R * m_R) - m_R);
}

double TArco::LocalAbscissa(double s) const
{
    if (s < m_startProgressive || s > m_startProgressive + Length() + 0.005)
        return -1.0;
    return s - m_startProgressive;
}

bool TArco::PointAt(double s, TRpoint &normal, TRpoint &point) const
{
    normal = {};
    point = {};
    const double L = Length();
    if (!(L > 0.001) || !(m_R >= 1.0))
        return false;
    if (!(s >= m_startProgressive - 0.001 && s <= m_startProgressive + L + 0.001))
        return false;
    const bool left = IsLeftTurn();
    double phi = (s - m_startProgressive) / m_R;
    if (!left)
        phi = m_sweep - phi;
    const double a = m_startAngle + phi;
    point = plan(m_cx + m_R * std::cos(a), m_cy + m_R * std::sin(a));
    normal = plan(std::cos(a), std::sin(a));
    if (left)
        normal = plan(-normal.x, -normal.y);
    return true;
}

double TArco::ProjectOnCircle(double x, double y, double &footX, double &footY,
                              double &progressive) const
{
    // A degenerate arc has no points to project on.
    if (!(m_R >= 1.0))
        return -1.0;
    const double dx = x - m_cx, dy = y - m_cy;
    double a = std::atan2(dy, dx);
    if (a <= 0.0)
        a += kTwoPi;
    // Start angles below zero are taken a turn up, so that the angle tests below see the arc
    // where the point's angle (in (0, 2 pi]) can be found.
    double a0 = m_startAngle;
    if (a0 < 0.0)
        a0 += kTwoPi;
    const double e = a0 + m_sweep;
    bool on;
    if (e < kTwoPi)
        on = a0 - 1e-10 < a && a < e + 1e-10;
    else
        on = (a0 - 1e-10 < a && a < kTwoPi + 1e-10) || (-1e-10 < a && a < e - kTwoPi + 1e-10);
    if (!on)
        return -1.0;
    const double fx = m_cx + m_R * std::cos(a), fy = m_cy + m_R * std::sin(a);
    double d = a - a0;
    if (d < 0.0)
        d += kTwoPi;
    if (!IsLeftTurn())
        d = m_sweep - d;
    footX = fx;
    footY = fy;
    progressive = m_startProgressive + d * m_R;
    return planLength(x - fx, y - fy);
}

double TArco::Project(double x, double y, double &footX, double &footY, double &progressive) const
{
    return ProjectOnCircle(x, y, footX, footY, progressive);
}

double TArco::CurvatureAt(double) const
{
    if (!(std::fabs(m_R) >= 0.01))
        return 0.0;
    const double k = 1.0 / m_R;
    return IsLeftTurn() ? -k : k;
}

double TArco::StartCrossfall() const
{
    const double c = m_crossfall / 100.0;
    return IsLeftTurn() ? -c : c;
}

double TArco::EndCrossfall() const
{
    return StartCrossfall();
}

double TArco::WideningAt(double) const
{
    if (!(std::fabs(m_R) >= 0.01))
        return 0.0;
    double w = 2.0 * m_widening / m_R;
    if (IsLeftTurn())
        w = -w;
    if (std::fabs(w) < 0.2)
        return 0.0;
    return w;
}

double TArco::SpeedAt(double) const
{
    return m_speed;
}

int TArco::Sample(TarraYpuntoPercorso3D &samples, double step) const
{
    return sampleCurve(*this, samples, step);
}

QString TArco::ShortLabel() const
{
    const bool whole = std::fabs(static_cast<double>(RoundHalfEven(m_R)) - m_R) <= 0.01;
    return QStringLiteral("Sv=") + FloatToText3(Length()) + QStringLiteral(" R=") +
           FloatToTextN(whole ? 0 : 2, m_R) + QStringLiteral(" Tg=") + FloatToText3(TangentLength()) +
           QStringLiteral(" Bs=") + FloatToText3(BisectorLength());
}

QString TArco::Report() const
{
    return drawing::TranslateText(QStringLiteral("ARCO DI CERCHIO")) + kCrLf +
           pointText(QStringLiteral("Pi"), m_sx, m_sy) + kCrLf +
           pointText(QStringLiteral("Pv"), m_vx, m_vy) + kCrLf +
           pointText(QStringLiteral("Pf"), m_ex, m_ey) + kCrLf +
           progressivesLine(StartProgressive(), EndProgressive()) + kCrLf +
           drawing::TranslateText(QStringLiteral("Lunghezza")) + QStringLiteral("=") +
           FloatToText3(Length()) + kCrLf +
           drawing::TranslateText(QStringLiteral("Angolo al centro")) + QStringLiteral(" c°=") +
           FloatToText5(m_sweep * 200.0 / kPi) + QStringLiteral(" ") +
           drawing::TranslateText(QStringLiteral("Raggio")) + QStringLiteral("=") +
           FloatToText3(m_R) + kCrLf + QStringLiteral("Tang=") + FloatToText3(TangentLength()) +
           QStringLiteral(" Bisett=") + FloatToText3(BisectorLength());
}

// --- clothoid ---------------------------------------------------------------------------------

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
    if (s < m_startProgressive || s > m_startProgressive + L + 0.005)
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
    const double w = CurvatureAt(s) * m_widening * 2.0;
    if (std::fabs(w) < 0.2)
        return 0.0;
    return w;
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

// ============================================================================================
// Axis path
// ============================================================================================

// What the path keeps about its elements to find them quickly: their progressive ranges (in
// chain order they rise, which lets a look-up start by bisection) and their bounding circles.
struct TPercors::Index {
    std::vector<double> start;
    std::vector<double> end;
    std::vector<TRpoint> centre;
    std::vector<double> radius;
    bool ordered = true;
};

TPercors::TPercors() = default;

TPercors::~TPercors() = default;

void TPercors::Add(TElemStradale *element)
{
    if (!element)
        return;
    m_elements.emplace_back(element);
    m_index.reset();
}

void TPercors::Clear()
{
    m_elements.clear();
    m_index.reset();
}

TElemStradale *TPercors::Element(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

const TPercors::Index &TPercors::index() const
{
    if (m_index)
        return *m_index;
    auto ix = std::make_unique<Index>();
    const size_t n = m_elements.size();
    ix->start.resize(n);
    ix->end.resize(n);
    ix->centre.resize(n);
    ix->radius.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TElemStradale &e = *m_elements[i];
        ix->start[i] = e.StartProgressive();
        ix->end[i] = e.EndProgressive();
        e.BoundingCircle(ix->centre[i], ix->radius[i]);
        if (!std::isfinite(ix->start[i]) || !std::isfinite(ix->end[i]))
            ix->ordered = false;
        if (i > 0 && (ix->start[i] < ix->start[i - 1] || ix->end[i] < ix->end[i - 1]))
            ix->ordered = false;
    }
    m_index = std::move(ix);
    return *m_index;
}

// The first element that may hold s within the tolerance: every earlier one ends before it.
int TPercors::firstCandidate(double s, double tolerance) const
{
    const Index &ix = index();
    if (!ix.ordered)
        return 0;
    const auto it = std::partition_point(ix.end.begin(), ix.end.end(),
                                         [&](double e) { return e + tolerance < s; });
    return static_cast<int>(it - ix.end.begin());
}

bool TPercors::Configure(std::int32_t kind, bool crowned, double leftHalfWidth,
                         double rightHalfWidth)
{
    m_kind = kind;
    m_crowned = crowned;
    m_leftHalfWidth = leftHalfWidth;
    m_rightHalfWidth = rightHalfWidth;
    if (kind == 1)
        BuildCrossfallTable();
    return true;
}

void TPercors::GetCrossfallEntry(int index, bool exchangeSides, TCrossfallEntry &entry) const
{
    if (index < 0 || index >= CrossfallCount()) {
        entry = {};
        return;
    }
    entry = m_table[static_cast<size_t>(index)];
    if (exchangeSides) {
        std::swap(entry.leftCrossfall, entry.rightCrossfall);
        std::swap(entry.leftRise, entry.rightRise);
    }
}

bool TPercors::OnlyStraights() const
{
    for (const auto &e : m_elements)
        if (!dynamic_cast<const Trettifilo *>(e.get()))
            return false;
    return true;
}

int TPercors::ElementIndexAt(double s) const
{
    const Index &ix = index();
    const int n = Count();
    for (int i = firstCandidate(s, 0.0051); i < n; ++i) {
        if (ix.ordered && ix.start[static_cast<size_t>(i)] > s)
            break; // this one and every later one start after s
        if (m_elements[static_cast<size_t>(i)]->LocalAbscissa(s) > -0.005)
            return i;
    }
    return -1;
}

void TPercors::NearestProjectionByScan(double x, double y, TAxisProjection &projection) const
{
    projection = {x, y, -100.0};
    double best = 1e300;
    for (const auto &e : m_elements) {
        double fx = 0.0, fy = 0.0, p = 0.0;
        const auto *c = dynamic_cast<const Tclotoide *>(e.get());
        const double d = c ? c->ProjectByScan(x, y, fx, fy, p) : e->Project(x, y, fx, fy, p);
        if (d > -1e-10 && d < best) {
            projection = {fx, fy, p};
            best = d;
        }
    }
}

// The answer of asking every element in order (the nearest foot, the first element on a tie);
// elements whose bounding circle lies farther than the best foot so far cannot change it and
// are not asked. The element whose circle is nearest is asked first, so that the bound is
// tight from the start.
void TPercors::NearestProjection(double x, double y, TAxisProjection &projection) const
{
    projection = {x, y, -100.0};
    const int n = Count();
    if (n == 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    const Index &ix = index();
    std::vector<double> lower(static_cast<size_t>(n));
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        lower[k] = planLength(x - ix.centre[k].x, y - ix.centre[k].y) - ix.radius[k];
        if (std::isnan(lower[k]))
            lower[k] = -std::numeric_limits<double>::infinity();
        if (lower[k] < lower[static_cast<size_t>(first)])
            first = i;
    }
    double best = 1e300;
    int bestIndex = -1;
    const auto ask = [&](int i) {
        double fx = 0.0, fy = 0.0, p = 0.0;
        const double d = m_elements[static_cast<size_t>(i)]->Project(x, y, fx, fy, p);
        if (d > -1e-10 && (d < best || (d == best && i < bestIndex))) {
            projection = {fx, fy, p};
            best = d;
            bestIndex = i;
        }
    };
    ask(first);
    for (int i = 0; i < n; ++i) {
        if (i == first)
            continue;
        if (lower[static_cast<size_t>(i)] > best + 1e-9 * (1.0 + best))
            continue;
        ask(i);
    }
}

bool TPercors::PointAt(double s, bool orientation, TRpoint &normal, TRpoint &point) const
{
    normal = {};
    point = {};
    const Index &ix = index();
    const int n = Count();
    for (int i = firstCandidate(s, 0.0011); i < n; ++i) {
        if (ix.ordered && ix.start[static_cast<size_t>(i)] - 0.0011 > s)
            break;
        TRpoint nv, pv;
        if (m_elements[static_cast<size_t>(i)]->PointAt(s, nv, pv)) {
            if (orientation)
                nv = plan(-nv.x, -nv.y);
            normal = nv;
            point = pv;
            return true;
        }
    }
    return false;
}

double TPercors::CurvatureAt(double s) const
{
    const int i = ElementIndexAt(s);
    return i < 0 ? 0.0 : m_elements[static_cast<size_t>(i)]->CurvatureAt(s);
}

double TPercors::WideningAt(bool orientation, double s) const
{
    const int i = ElementIndexAt(s);
    if (i < 0)
        return 0.0;
    const double w = m_elements[static_cast<size_t>(i)]->WideningAt(s);
    return orientation ? -w : w;
}

double TPercors::SpeedAt(double s) const
{
    const int i = ElementIndexAt(s);
    return i < 0 ? 0.0 : m_elements[static_cast<size_t>(i)]->SpeedAt(s);
}

double TPercors::TotalLength() const
{
    double sum = 0.0;
    for (const auto &e : m_elements)
        sum += e->Length();
    return sum;
}

double TPercors::LengthOfFirst(int n) const
{
    if (n < 1 || n > Count())
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += m_elements[static_cast<size_t>(i)]->Length();
    return sum;
}

int TPercors::StoppingDistanceAt(int roadType, double grade, double s, int &speed) const
{
    const std::int64_t v = std::clamp<std::int64_t>(RoundHalfEven(SpeedAt(s)), -2147483647, 2147483647);
    speed = static_cast<int>(v);
    return StoppingDistance(roadType, speed, grade);
}

// Where a section trace (through T along D) meets the axis: the progressive s' at which the
// normal of the axis meets the trace at a point I as far from T as from the axis point, found
// by a scan of 5 m either side of T's projection and refined by Newton steps on
// f = (|T - I| - |P' - I|)^2. The answer is a crossing only where f comes down to 0.01 m^2.
bool TPercors::TraceCrossing(double &progressive, TRpoint &point, bool orientation, double dx,
                             double dy, double dz, double x, double y, double z) const
{
    progressive = 0.0;
    point = {};
    (void)dz;
    const double s0 = LengthOfFirst(0);
    const double sE = LengthOfFirst(Count());
    const TRpoint T{x, y, z};
    TAxisProjection proj;
    NearestProjection(x, y, proj);
    double s = proj.progressive;
    if (!(s > -0.001))
        return false;
    TRpoint N, P;
    if (!PointAt(s, true, N, P))
        return false;
    point = plan((P.x + T.x) / 2.0, (P.y + T.y) / 2.0);
    const double nLen = planLength(N.x, N.y);
    const double dLen = planLength(dx, dy);
    if (!(nLen >= 1e-6) || !(dLen >= 1e-6))
        return false;
    if (std::fabs(N.x * dx + N.y * dy) / (nLen * dLen) > 0.9999) {
        progressive = s;
        return true;
    }
    const auto f = [&](double sp, double &value) {
        TRpoint n, p;
        if (!PointAt(sp, orientation, n, p))
            return false;
        TRpoint a = plan(T.x + 10.0 * dx, T.y + 10.0 * dy);
        TRpoint b = p;
        if (!LineIntersection(T, a, plan(p.x + 10.0 * n.x, p.y + 10.0 * n.y), b))
            return false;
        const double dt = planLength(T.x - a.x, T.y - a.y);
        const double dp = planLength(p.x - a.x, p.y - a.y);
        value = (dt - dp) * (dt - dp);
        point = plan(a.x, a.y);
        return std::isfinite(value);
    };
    const double lo = std::max(s - 5.0, s0 + 0.001);
    const double hi = std::min(s + 5.0, sE - 0.001);
    const double h = (hi - lo) / 100.0;
    double best = std::numeric_limits<double>::infinity();
    double v = 0.0;
    if (f(s, v))
        best = v;
    for (int j = 0; j <= 100; ++j) {
        const double sj = lo + j * h;
        if (f(sj, v) && v < best) {
            best = v;
            s = sj;
        }
    }
    bool converged = false;
    for (int step = 0; step < 1000; ++step) {
        double fa = 0.0, fb = 0.0, g;
        bool ok;
        if (s < s0 + 0.001) {
            ok = f(s + 0.001, fa) && f(s, fb);
            g = (fa - fb) / 0.001;
        } else if (s > sE - 0.001) {
            ok = f(s, fa) && f(s - 0.001, fb);
            g = (fa - fb) / 0.001;
        } else {
            ok = f(s + 0.001, fa) && f(s - 0.001, fb);
            g = (fa - fb) / 0.002;
        }
        if (!ok || !(std::fabs(g) >= 1e-6))
            break;
        if (!f(s, v))
            break;
        const double next = s - v / g;
        if (std::fabs(v) <= 0.01) {
            // Settled: keep the step only when it stays on the axis.
            if (next >= s0 && next <= sE)
                s = next;
            converged = true;
            break;
        }
        s = next;
    }
    // A walk that stopped without settling is a crossing only when it stopped on one.
    if (!converged)
        converged = f(s, v) && std::fabs(v) <= 0.01;
    progressive = s;
    return converged;
}

void TPercors::BuildCrossfallTable()
{
    constexpr double b = 0.025;      // base crossfall
    constexpr double r = 0.001;      // rotation rate, per metre
    constexpr double flatMin = 5.0;  // shortest straight kept flat
    constexpr double runMin = 0.5;   // shortest run
    const auto sg = [](double v) { return static_cast<double>(SignEps(v)); };

    m_table.clear();
    const int count = Count();
    if (count == 0)
        return;
    const auto E = [&](int i) { return m_elements[static_cast<size_t>(i)].get(); };
    const auto append = [&](double p, double left, double right) {
        TCrossfallEntry e;
        e.progressive = p;
        e.leftCrossfall = left;
        e.rightCrossfall = right;
        m_table.push_back(e);
    };
    const auto repeat = [&](double p) {
        if (m_table.empty())
            return;
        TCrossfallEntry e = m_table.back();
        e.progressive = p;
        m_table.push_back(e);
    };
    const auto repeatSwapped = [&](double p) {
        if (m_table.empty())
            return;
        TCrossfallEntry e = m_table.back();
        e.progressive = p;
        std::swap(e.leftCrossfall, e.rightCrossfall);
        m_table.push_back(e);
    };

    std::vector<int> arcs;
    for (int i = 0; i < count; ++i)
        if (dynamic_cast<const TArco *>(E(i)))
            arcs.push_back(i);

    if (arcs.empty()) {
        for (int i = 0; i < count; ++i) {
            const double c = E(i)->StartCrossfall();
            if (m_crowned)
                append(E(i)->StartProgressive(), -std::fabs(c), -std::fabs(c));
            else
                append(E(i)->StartProgressive(), -c, c);
        }
        repeat(E(count - 1)->EndProgressive());
    } else if (count >= 3) {
        double p = 0.0;
        for (size_t k = 0; k < arcs.size(); ++k) {
            const int a = arcs[k];
            const double cA = E(a)->StartCrossfall();
            const double sA = sg(cA);

            // Lead-in before the first arc.
            if (k == 0) {
                const double c0 = sA * std::fabs(E(0)->StartCrossfall());
                if (m_crowned)
                    append(E(0)->StartProgressive(), -std::fabs(c0), -std::fabs(c0));
                else
                    append(E(0)->StartProgressive(), -c0, c0);
                double p1;
                if (a >= 2) {
                    p1 = E(1)->StartProgressive();
                } else {
                    const double d0 = m_crowned ? (std::fabs(c0) + std::fabs(cA)) / r
                                                : (std::fabs(cA) - std::fabs(c0)) / r;
                    p1 = E(0)->EndProgressive() - std::min(E(0)->Length(), d0);
                }
                repeat(p1);
                if (m_crowned) {
                    const double Lr = E(a)->StartProgressive() - p1;
                    const double d = Lr > 0.0
                                         ? 2.0 * std::fabs(c0) / std::max((std::fabs(c0) + std::fabs(cA)) / Lr, r)
                                         : (std::fabs(cA) - std::fabs(c0)) / r;
                    if (sA == 1.0) {
                        repeat(p1 + d);
                        m_table.back().rightCrossfall = -m_table.back().rightCrossfall;
                    } else if (sA == -1.0) {
                        repeat(p1 + d);
                        m_table.back().leftCrossfall = -m_table.back().leftCrossfall;
                    }
                }
            }

            // The arc, one-sided also on crowned roads.
            const double c = E(a)->StartCrossfall();
            append(E(a)->StartProgressive(), -c, c);
            repeat(E(a)->EndProgressive());
            p = E(a)->EndProgressive();

            // The next arc, or the end of the path after the last one.
            const bool last = k + 1 == arcs.size();
            int nIdx;
            double cN;
            if (!last) {
                nIdx = arcs[k + 1];
                cN = E(nIdx)->StartCrossfall();
            } else {
                nIdx = count;
                cN = sA * std::fabs(E(count - 1)->EndCrossfall());
            }
            const int g = nIdx - a;
            const double sAN = sg(cA * cN);

            // Run-out, flat stretch and run-in between this arc and the next.
            double L1 = 0.0, Lf = 0.0, L2 = 0.0, cM = 0.0;
            bool haveCS = false;
            double cS = 0.0;
            if (g == 2) {
                cM = E(a + 1)->EndCrossfall();
                cS = m_crowned ? -std::fabs(cM) : -sA * std::fabs(cM);
                haveCS = true;
                L1 = m_crowned ? (std::fabs(cS) + std::fabs(cA)) / r : (std::fabs(cA) - std::fabs(cS)) / r;
                L2 = m_crowned ? (std::fabs(cS) + std::fabs(cN)) / r
                               : (std::fabs(cN) - sAN * std::fabs(cS)) / r;
                if (last)
                    L2 = 0.0;
                Lf = E(a + 1)->Length();
                if (Lf - flatMin < L1 + L2)
                    L1 = L2 = 0.0;
                else
                    Lf -= L1 + L2;
            } else if (g == 3) {
                cM = (E(a + 1)->EndCrossfall() + E(a + 2)->StartCrossfall()) / 2.0;
                L1 = E(a + 1)->Length();
                L2 = E(a + 2)->Length();
                Lf = 0.0;
                if (last) {
                    L2 = 0.0;
                    cM = E(a + 1)->EndCrossfall();
                }
            } else if (g >= 4) {
                // Clothoid, straights, clothoid: the elements between the two clothoids make
                // the flat stretch (one straight in the usual case).
                const int lastIn = nIdx - 1;
                L1 = E(a + 1)->Length();
                for (int i = a + 2; i < lastIn; ++i)
                    Lf += E(i)->Length();
                L2 = E(lastIn)->Length();
                cM = E(a + 2)->StartCrossfall();
                if (Lf < flatMin) {
                    cM = (E(a + 1)->EndCrossfall() + E(lastIn)->StartCrossfall()) / 2.0;
                    L1 += Lf / 2.0;
                    L2 += Lf / 2.0;
                    Lf = 0.0;
                }
            }
            // g = 1 (two arcs that touch): no run lengths; the crossfall turns from one arc's
            // entry to the next one's.

            const double aM = std::fabs(cM);
            if (!m_crowned && sAN >= 0.0) {
                if (L1 > runMin) {
                    p += L1;
                    append(p, -sA * aM, sA * aM);
                }
                if (L2 > runMin && Lf > runMin) {
                    p += Lf;
                    repeat(p);
                }
            } else if (!m_crowned) {
                bool runOut = false;
                if (L1 > runMin) {
                    p += L1;
                    append(p, -sA * aM, sA * aM);
                    runOut = true;
                }
                if (L2 > runMin) {
                    if (Lf > runMin) {
                        p += Lf;
                        repeat(p);
                        double cs = -cA;
                        if (haveCS)
                            cs = cS;
                        else if (runOut)
                            cs = -sA * aM;
                        if ((std::fabs(cN) + std::fabs(cs)) / r < L2) {
                            const double d = 2.0 * std::fabs(cs) / r;
                            L2 -= d;
                            p += d;
                            repeatSwapped(p);
                        }
                    } else if ((std::fabs(cN) + std::fabs(cA)) / r < L1 + L2) {
                        p -= b / r;
                        m_table.back() = {};
                        m_table.back().progressive = p;
                        m_table.back().leftCrossfall = -sA * b;
                        m_table.back().rightCrossfall = sA * b;
                        p += 2.0 * b / r;
                        repeatSwapped(p);
                    }
                }
            } else if (sAN >= 0.0 || Lf >= 0.5) {
                if (L1 > runMin) {
                    const double d = 2.0 * aM / std::max((std::fabs(cA) + aM) / L1, r);
                    p += L1 - d;
                    append(p, -sA * aM, sA * aM);
                    p += d;
                    append(p, -aM, -aM);
                }
                if (Lf > runMin)
                    p += Lf;
                if (L2 > runMin) {
                    repeat(p);
                    const double d = 2.0 * aM / std::max((std::fabs(cN) + aM) / L2, r);
                    p += d;
                    append(p, -sg(cN) * aM, sg(cN) * aM);
                }
            } else {
                p += L1;
                append(p, 0.0, 0.0);
                if ((std::fabs(cN) + std::fabs(cA)) / r < L1 + L2) {
                    p -= b / r;
                    m_table.back() = {};
                    m_table.back().progressive = p;
                    m_table.back().leftCrossfall = -sA * b;
                    m_table.back().rightCrossfall = sA * b;
                    p += 2.0 * b / r;
                    repeatSwapped(p);
                }
            }
        }
        repeat(E(count - 1)->EndProgressive());
    }

    for (TCrossfallEntry &e : m_table) {
        const double w = WideningAt(false, e.progressive);
        e.leftRise = ((w > 0.0 ? w : 0.0) + m_leftHalfWidth) * e.leftCrossfall;
        e.rightRise = ((w < 0.0 ? std::fabs(w) : 0.0) + m_rightHalfWidth) * e.rightCrossfall;
    }
}

// ============================================================================================
// Road network
// ============================================================================================

TReteStradale::~TReteStradale() = default;

void TReteStradale::AddPercors(TPercors *path)
{
    if (path)
        m_paths.emplace_back(path);
}

void TReteStradale::Clear()
{
    m_paths.clear();
}

TPercors *TReteStradale::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_paths[static_cast<size_t>(index)].get();
}

} // namespace alignment
