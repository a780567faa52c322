// Surveying and geometric computations shared by the survey, section and alignment editors.
#include "foundation/core/math_topo.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace foundation {

// --- line and plane crossings ---------------------------------------------------------------

bool LineIntersectionPoint(double &x, double &y, double &t, double ax, double ay, double bx, double by, double cx,
                           double cy, double dx, double dy)
{
    // A tighter test than the 1e-10 of the other crossings: callers hand in profile stretches
    // of any length and want the crossing whenever it can be computed.
    const double det = (bx - ax) * (cy - dy) - (cx - dx) * (by - ay);
    // The determinant grows with both lengths, so this is not a pure angle test. On false x, y and
    // t keep the caller's values.
    if (std::fabs(det) < 1e-20)
        return false;
    // t runs from 0 at A to 1 at B and is not limited to that range, so the crossing may lie
    // beyond either stretch. For A(0,0), B(10,0), C(5,-5), D(5,5) the determinant is -100 and t is
    // -50 / -100 = 0.5, which gives the point (5,0).
    const double tt = ((cx - ax) * (cy - dy) - (cx - dx) * (cy - ay)) / det;
    t = tt;
    x = ax + tt * (bx - ax);
    y = ay + tt * (by - ay);
    return true;
}

bool ProjectPointOnLine3D(TRpoint &p, double &t, TRpoint a, TRpoint b)
{
    t = 0.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    // The squared length is compared, so the limit stands for a length of 1e-25: in practice,
    // coinciding ends. The point is then left as it came and t is 0.
    if (len2 < 1e-50)
        return false;
    // The dot product with AB over its squared length gives the foot of the perpendicular as a
    // fraction of AB. It may fall outside 0..1, since the line is not cut at its ends.
    const double tt = ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2;
    t = tt;
    p = TRpoint{a.x + tt * dx, a.y + tt * dy, a.z + tt * dz};
    return true;
}

bool PlanesIntersectionDirection(double &p, double &q, double a1, double b1, double c1, double a2, double b2,
                                 double c2)
{
    p = 0.0;
    q = 0.0;
    // A vertical plane has no z coefficient to divide by, so it is refused with p and q at zero.
    if (std::fabs(c1) < kZeroTolerance || std::fabs(c2) < kZeroTolerance)
        return false;
    // With planes written a*x + b*y + c*z = d, dividing by c and subtracting removes z. What
    // remains is p*x + q*y = constant, the crossing line seen in plan, so (p, q) is perpendicular
    // to that line and not along it.
    p = a2 / c2 - a1 / c1;
    q = b2 / c2 - b1 / c1;
    // Planes of the same slope give no line; the first plane's line of steepest slope stands in.
    if (std::fabs(p) < 1e-7 && std::fabs(q) < 1e-7) {
        // As coefficients, (b1, -a1) describe a line running along (a1, b1), the plan direction in
        // which the first plane is steepest.
        p = b1;
        q = -a1;
    }
    return true;
}

// --- surveying in gon -----------------------------------------------------------------------

namespace {

constexpr double kPi = 3.14159265358979323846;
// A full circle is 400 gon, so 200 gon is pi and a right angle is 100.
constexpr double kGonToRad = kPi / 200.0;
constexpr double kRadToGon = 200.0 / kPi;
// Unit directions whose dot product exceeds this are taken as parallel.
constexpr double kNearlyParallelCosine = 0.9999;

double sinGon(double a)
{
    return std::sin(a * kGonToRad);
}

double cosGon(double a)
{
    return std::cos(a * kGonToRad);
}

// A difference of two angles brought into (-200, 200].
double wrapGonDifference(double d)
{
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 390
    // becomes -10, and -200 becomes 200.
    double r = std::fmod(d, 400.0);
    if (r > 200.0)
        r -= 400.0;
    else if (r <= -200.0)
        r += 400.0;
    return r;
}

bool allFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

double NormalizeGon(double angle)
{
    // The remainder keeps the sign of the angle: -450 leaves -50, which becomes 350. The result
    // lies in [0, 400) for a finite angle.
    double r = std::fmod(angle, 400.0);
    if (r < 0.0)
        r += 400.0;
    if (r >= 400.0) // -tiny + 400 rounds to 400
        r = 0.0;
    return r;
}

void BuildStationReading(const TSurveyStation &station, const TSurveyReading &reading, TStationReading &out)
{
    // Joins the station and one sighting into the record that ReadingToPoint takes. The station's
    // azimuth becomes the orientation, the amount added to a circle reading to turn it into an
    // azimuth.
    out.Hz = reading.horizontalReading;
    out.zenith = reading.zenith;
    out.slopeDistance = reading.slopeDistance;
    out.targetHeight = reading.prismHeight;
    out.instrumentHeight = station.instrumentHeight;
    out.stationE = station.E;
    out.stationN = station.N;
    out.stationElevation = station.Q;
    out.orientation = station.azimuth;
}

void PolarToPoint(TRpoint s, TRpoint &p, double azimuth, double zenith, double slopeDistance)
{
    // The zenith angle is measured from the vertical, so its sine gives the horizontal part and
    // 100 gon is a level sight. Azimuths run clockwise from north, hence sine for x and cosine for
    // y: azimuth 100, zenith 100 and distance 50 move the point 50 to the east.
    const double horizontal = slopeDistance * sinGon(zenith);
    p.x = s.x + horizontal * sinGon(azimuth);
    p.y = s.y + horizontal * cosGon(azimuth);
    p.z = s.z + slopeDistance * cosGon(zenith);
}

void PointToPolar(TRpoint s, TRpoint p, double &azimuth, double &zenith, double &slopeDistance)
{
    azimuth = 0.0;
    zenith = 0.0;
    slopeDistance = 0.0;
    const double dx = p.x - s.x;
    const double dy = p.y - s.y;
    const double dz = p.z - s.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that NaN is refused too; a plain "less than" would let it through.
    // Several checks below rely on the same form. Coinciding points leave all three results at
    // zero.
    if (!(d >= kCoincidenceTolerance))
        return;
    azimuth = AzimuthGon(s.x, s.y, p.x, p.y);
    // Rounding can push the ratio just past 1, where acos would return NaN.
    zenith = std::acos(std::clamp(dz / d, -1.0, 1.0)) * kRadToGon;
    slopeDistance = d;
}

void ReadingToPoint(const TStationReading &r, TRpoint &p)
{
    // The sight runs from instrument to target, so the start is raised by one height and lowered
    // by the other, and the result is the ground point. Station 100, instrument 1.6 and target 1.8
    // start from 99.8.
    const TRpoint from{r.stationE, r.stationN, r.stationElevation + r.instrumentHeight - r.targetHeight};
    PolarToPoint(from, p, r.Hz + r.orientation, r.zenith, r.slopeDistance);
}

void PointToReading(TRpoint p, const TStationReading &r, TStationReading &out)
{
    // The same shifted start as in ReadingToPoint; the two must change together to stay inverse to
    // one another.
    const TRpoint from{r.stationE, r.stationN, r.stationElevation + r.instrumentHeight - r.targetHeight};
    double azimuth = 0.0;
    double zenith = 0.0;
    double distance = 0.0;
    PointToPolar(from, p, azimuth, zenith, distance);
    // Station, heights and orientation are carried over from r, then the three measured values are
    // replaced.
    out = r;
    // The azimuth lies in [0, 400), so one added turn is enough as long as the orientation is in
    // that range as well.
    out.Hz = azimuth - r.orientation;
    if (out.Hz < 0.0)
        out.Hz += 400.0;
    out.zenith = zenith;
    out.slopeDistance = distance;
}

double AzimuthGon(double e1, double n1, double e2, double n2)
{
    // East goes first in atan2, which makes the angle start at north and grow clockwise: a point
    // due east gives 100.
    return NormalizeGon(std::atan2(e2 - e1, n2 - n1) * kRadToGon);
}

double DirectionDifferenceGon(double se, double sn, double ae, double an, double be, double bn)
{
    // Clockwise angle from A to B as seen from S. It is not wrapped: A at azimuth 190 and B at 210
    // give -190 - 190 = -380 instead of 20, so callers comparing angles must wrap it.
    return (std::atan2(be - se, bn - sn) - std::atan2(ae - se, an - sn)) * kRadToGon;
}

double DirectionDifference(double sx, double sy, double ax, double ay, double bx, double by)
{
    // In radians and counterclockwise from A to B, the opposite sense to DirectionDifferenceGon,
    // and not wrapped either.
    return std::atan2(by - sy, bx - sx) - std::atan2(ay - sy, ax - sx);
}

void RotatePointGon(double &x, double &y, double cx, double cy, double a)
{
    // Both offsets are taken before x and y are overwritten.
    const double dx = x - cx;
    const double dy = y - cy;
    const double s = sinGon(a);
    const double c = cosGon(a);
    // The turn is clockwise by a - 100 gon, not by a: 100 leaves the point where it is, and 200
    // takes a point north of the centre to its east. Callers add 100 to turn by a plain angle.
    x = cx + s * dx - c * dy;
    y = cy + c * dx + s * dy;
}

void NextStationFromReading(const TStationReading &r, int &flag, double &distanceDifference,
                            double backwardDistance, double backsightHz, double heightDifferenceBackward,
                            double heightDifferenceForward, TStationReading &out)
{
    // Starts as a copy, so a refused step hands back the old station with flag 1. An accepted one
    // replaces just the station's position and orientation; the reading and both heights are still
    // those of the old station.
    out = r;
    flag = 0;
    distanceDifference = 0.0;
    const double hd = r.slopeDistance * sinGon(r.zenith);
    // Anything not finite is as unusable as a reading without length: the step is refused
    // rather than carrying NaN into the next station.
    if (!(hd >= kCoincidenceTolerance)
        || !allFinite({r.Hz, r.orientation, r.stationE, r.stationN, r.stationElevation, r.instrumentHeight,
                       r.targetHeight, backwardDistance, backsightHz, heightDifferenceBackward,
                       heightDifferenceForward})) {
        flag = 1;
        return;
    }
    TStationReading forward = r;
    // Without a backward distance the forward one is used alone and the difference stays 0. With
    // 100.00 forward and 100.04 back, the difference is -0.04 and the slope distance is scaled by
    // 1.0002, for a horizontal part of 100.02.
    if (backwardDistance > kCoincidenceTolerance) {
        distanceDifference = hd - backwardDistance;
        // The horizontal part becomes the mean of the two measured distances.
        forward.slopeDistance = r.slopeDistance * ((hd + backwardDistance) / 2.0) / hd;
    }
    TRpoint next;
    ReadingToPoint(forward, next);
    out.stationE = next.x;
    out.stationN = next.y;
    // The elevation comes from the two height differences, and the z computed by ReadingToPoint is
    // not used. The backward one has the opposite sign, so subtracting averages them: +2.00
    // forward and -1.98 back raise the station by 1.99.
    out.stationElevation = r.stationElevation + (heightDifferenceForward - heightDifferenceBackward) / 2.0;
    // The direction back to the old station is the forward azimuth less 200; taking away what the
    // circle reads there gives the azimuth of its zero. Hz 50, orientation 0 and backsight 10 give
    // -160, normalized to 240.
    out.orientation = NormalizeGon(r.Hz + r.orientation - 200.0 - backsightHz);
}

int CassiniResection(double e1, double n1, double e2, double n2, double e3, double n3, double alpha,
                     double beta, double &e, double &n)
{
    e = 0.0;
    n = 0.0;
    // Angles near zero would make the cotangents below blow up. The results were zeroed first, so
    // every failing return leaves 0, 0.
    if (!(alpha >= kAngleToleranceGon) || !(beta >= kAngleToleranceGon) || !std::isfinite(alpha)
        || !std::isfinite(beta))
        return -1;
    const double cotA = 1.0 / std::tan(alpha * kGonToRad);
    const double cotB = 1.0 / std::tan(beta * kGonToRad);
    // Auxiliary points on the circles through the station and P1, P2 and through P2, P3; the
    // station is the foot of the perpendicular from P2 on the line joining them.
    const double c1e = e1 + (n2 - n1) * cotA;
    // Each auxiliary point lies diametrically opposite P2 on its circle, so the station sees P2
    // and that point at a right angle. The signs assume P1, P2, P3 are met clockwise from the
    // station, with alpha between the first two and beta between the last two.
    const double c1n = n1 - (e2 - e1) * cotA;
    const double c2e = e3 - (n2 - n3) * cotB;
    const double c2n = n3 + (e2 - e3) * cotB;
    const double d = (c2e - c1e) * (c2e - c1e) + (c2n - c1n) * (c2n - c1n);
    if (!(d >= kFigureTolerance))
        return -2; // both circles are one: the station lies on the circle through the points
    // k places the foot of the perpendicular. For P1(-100,0), P2(0,0), P3(100,0) and both angles
    // 50 gon, the auxiliary points are (-100,-100) and (100,-100), d is 40000, k is 0.5 and the
    // station comes out at (0,-100).
    const double k = ((c1e - e2) * (c2n - n2) - (c1n - n2) * (c2e - e2)) / d;
    const double se = e2 + (c2n - c1n) * k;
    const double sn = n2 - (c2e - c1e) * k;
    if (!std::isfinite(se) || !std::isfinite(sn))
        return -2;
    e = se;
    n = sn;
    return 0;
}

int HansenResection(double pe, double pn, double qe, double qn, double alpha, double beta, double gamma,
                    double delta, double &s1e, double &s1n, double &s2e, double &s2n)
{
    s1e = s1n = s2e = s2n = 0.0;
    // At S1, alpha lies between P and Q and beta between Q and S2. At S2, gamma lies between S1
    // and P and delta between P and Q. The triangles below depend on this order.
    for (double angle : {alpha, beta, gamma, delta})
        if (!(angle >= kAngleToleranceGon) || !std::isfinite(angle))
            return -1;
    const double d = std::hypot(qe - pe, qn - pn);
    if (!(d >= kFigureTolerance))
        return -2;
    const double az = AzimuthGon(pe, pn, qe, qn);

    // The figure with S1S2 = 1: r1 = S1P, r2 = S1Q, w = PQ.
    const double r1 = sinGon(gamma) / sinGon(alpha + beta + gamma);
    // Sine rule in triangle S1 S2 Q: the side S1Q is opposite the whole angle gamma + delta at S2.
    // r1 comes in the same way from triangle S1 S2 P.
    const double r2 = sinGon(gamma + delta) / sinGon(beta + gamma + delta);
    // Cosine rule in triangle P S1 Q, where alpha is the angle between the two sides.
    const double w = std::sqrt(r1 * r1 + r2 * r2 - 2.0 * r1 * r2 * cosGon(alpha));
    if (!(w >= kFigureTolerance) || !(r1 >= kFigureTolerance) || !(r2 >= kFigureTolerance)
        || !std::isfinite(r1) || !std::isfinite(r2))
        return -2;
    // True length over figure length, which is also the real distance S1S2. In a square with side
    // 100 and four angles of 50 gon, r1 is 1, r2 is 1.4142, w is 1 and m is 100.
    const double m = d / w;
    // The sine rule keeps this within [-1, 1] up to rounding.
    const double phi = std::asin(std::clamp((m * r2 / d) * sinGon(alpha), -1.0, 1.0)) * kRadToGon;
    // Angle at P between the directions to S1 and S2, the remainder of the 200 gon in triangle S1
    // S2 P. Near zero those directions are parallel, and the division for the distance PS2 fails.
    const double e = 200.0 - (alpha + beta + gamma);
    const double sinE = sinGon(e);
    if (std::fabs(sinE) < 1e-12)
        return -2;
    const double ps2 = (m / sinE) * sinGon(alpha + beta);

    int result = -3;
    // phi is the angle at P between Q and S1. The arcsine cannot tell it from its supplement, so
    // both are tried, and the one that gives back alpha with the right turning sense is kept.
    for (double candidate : {phi, 200.0 - phi}) {
        // For the square with P(0,100) and Q(100,100), az is 100 and phi is 100. S1 then lies at
        // azimuth 200 from P, at (0,0), and S2 at azimuth 150 and distance 141.42, at (100,0).
        const double az1 = az + candidate;
        const double az2 = az + candidate - e;
        s1e = pe + m * r1 * sinGon(az1);
        s1n = pn + m * r1 * cosGon(az1);
        s2e = pe + ps2 * sinGon(az2);
        s2n = pn + ps2 * cosGon(az2);
        // The check compares directions, so a difference that wraps past north (off by 400)
        // is still the measured angle.
        const double seen = DirectionDifferenceGon(s1e, s1n, pe, pn, qe, qn);
        if (std::fabs(wrapGonDifference(seen - alpha)) <= kAngleToleranceGon) {
            result = 0;
            break;
        }
    }
    // Non-finite coordinates are cleared. With -3 the outputs keep the last candidate tried, so
    // the return code must be checked before they are used.
    if (!allFinite({s1e, s1n, s2e, s2n})) {
        s1e = s1n = s2e = s2n = 0.0;
        return -2;
    }
    return result;
}

namespace {

// Unit direction of the base line: A towards B, turned clockwise by angle.
bool baseDirection(TRpoint a, TRpoint b, double angle, double &ux, double &uy)
{
    if (!(Distance2D(a, b) >= kBaseLineMinimum) || !std::isfinite(angle))
        return false;
    double bx = b.x;
    double by = b.y;
    // RotatePointGon turns by its angle less 100, so the added 100 makes this a clockwise turn by
    // exactly the given angle.
    RotatePointGon(bx, by, a.x, a.y, angle + 100.0);
    const double len = std::hypot(bx - a.x, by - a.y);
    if (!(len >= kBaseLineMinimum))
        return false;
    ux = (bx - a.x) / len;
    uy = (by - a.y) / len;
    return true;
}

} // namespace

bool ToBaseLineCoords(TRpoint a, TRpoint b, TRpoint p, double &abscissa, double &ordinate, double angle)
{
    abscissa = 0.0;
    ordinate = 0.0;
    double ux = 0.0;
    double uy = 0.0;
    if (!baseDirection(a, b, angle, ux, uy))
        return false;
    const double dx = p.x - a.x;
    const double dy = p.y - a.y;
    // Projection on the unit direction. With A at the origin, B due north and angle 0, the point
    // (3,4) has abscissa 4 and ordinate 3: ordinates are positive to the right of the line.
    abscissa = dx * ux + dy * uy;
    ordinate = dx * uy - dy * ux; // u turned a quarter clockwise: (uy, -ux)
    return true;
}

bool FromBaseLineCoords(TRpoint a, TRpoint b, TRpoint &p, double abscissa, double ordinate, double angle)
{
    // The end points are taken by value, so p may be the caller's own a or b although it is
    // cleared first.
    p = TRpoint{};
    double ux = 0.0;
    double uy = 0.0;
    if (!baseDirection(a, b, angle, ux, uy))
        return false;
    // Adds back the two components that ToBaseLineCoords separates; both must use the same
    // direction and the same side for positive ordinates.
    p.x = a.x + abscissa * ux + ordinate * uy;
    p.y = a.y + abscissa * uy - ordinate * ux;
    p.z = 0.0;
    return true;
}

double LinesMeetingPoint(TRpoint a1, TRpoint b1, TRpoint a2, TRpoint b2, double s1, double s2, TRpoint &m,
                         bool &sameDirection, double &d1, double &d2)
{
    m = TRpoint{};
    d1 = 0.0;
    d2 = 0.0;
    TRpoint u1;
    TRpoint u2;
    // Elevations are set to zero so that the unit vectors lie in plan and s1 and s2 are horizontal
    // distances.
    UnitVector3D(TRpoint{a1.x, a1.y, 0.0}, TRpoint{b1.x, b1.y, 0.0}, u1);
    UnitVector3D(TRpoint{a2.x, a2.y, 0.0}, TRpoint{b2.x, b2.y, 0.0}, u2);
    const double st1x = a1.x + s1 * u1.x;
    const double st1y = a1.y + s1 * u1.y;
    const double st2x = a2.x + s2 * u2.x;
    const double st2y = a2.y + s2 * u2.y;
    const double dot = u1.x * u2.x + u1.y * u2.y;
    // A right angle counts as the same direction.
    sameDirection = dot >= 0.0;
    if (!allFinite({st1x, st1y, st2x, st2y}))
        return 0.0;

    // A cosine of 0.9999 is about 0.81 degrees, below which a crossing would lie far off and be
    // poorly fixed. d1 becomes the signed distance between the two starts along the first line, d2
    // half of it, and the angle returned is 0.
    if (std::fabs(dot) > kNearlyParallelCosine) {
        d1 = (st2x - st1x) * u1.x + (st2y - st1y) * u1.y;
        d2 = d1 / 2.0;
        m = TRpoint{a1.x + d2 * u1.x, a1.y + d2 * u1.y, 0.0};
        return 0.0;
    }
    double t = 0.0;
    double u = 0.0;
    if (!SegmentIntersectionParams(a1, b1, a2, b2, t, u))
        return 0.0;
    PointAtParameter(a1, b1, m, t);
    // The arms of 100 serve just to give the two directions from the meeting point. For lines
    // running against each other half a turn is added, so the angle refers to the second line
    // reversed.
    double angle = DirectionDifference(m.x, m.y, m.x + 100.0 * u1.x, m.y + 100.0 * u1.y, m.x + 100.0 * u2.x,
                                       m.y + 100.0 * u2.y);
    if (!sameDirection)
        angle += kPi;
    // Signed distance from the first start to the meeting point, negative when that point lies
    // behind the start. d1 is the whole way through it to the second start and takes the same
    // sign: 30 and 20 give 50, -30 and 20 give -50.
    d2 = (m.x - st1x) * u1.x + (m.y - st1y) * u1.y;
    const double along2 = std::fabs((st2x - m.x) * u2.x + (st2y - m.y) * u2.y);
    d1 = d2 >= 0.0 ? d2 + along2 : d2 - along2;
    // The sign change makes a clockwise turn positive: from east to north the result is -pi/2.
    return -angle;
}

// --- coordinate transformations -------------------------------------------------------------

bool HelmertFit(const VettoriDinPunti &target, const VettoriDinPunti &source, bool withScale,
                TMatriceRotoTrasla &m)
{
    const std::size_t n = target.size();
    // Two pairs are the least that fix a rotation and a scale. Target i is matched with source i,
    // so both lists must be in the same order.
    if (n < 2 || source.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!allFinite({target[i].x, target[i].y, target[i].z, source[i].x, source[i].y, source[i].z}))
            return false;

    // Working from the two centroids takes the translation out of the fit and keeps large map
    // coordinates out of the products.
    double mtx = 0, mty = 0, mtz = 0, msx = 0, msy = 0, msz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mtx += target[i].x;
        mty += target[i].y;
        mtz += target[i].z;
        msx += source[i].x;
        msy += source[i].y;
        msz += source[i].z;
    }
    const double count = static_cast<double>(n);
    mtx /= count;
    mty /= count;
    mtz /= count;
    msx /= count;
    msy /= count;
    msz /= count;

    // Least squares gives a = scale * cos and b = scale * sin. Source (0,0), (10,0) onto target
    // (100,100), (100,120) gives q = 50, sa = 0 and sb = 100, so a = 0 and b = 2: a quarter turn
    // counterclockwise with scale 2.
    double q = 0.0;
    double sa = 0.0;
    double sb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double sx = source[i].x - msx;
        const double sy = source[i].y - msy;
        const double tx = target[i].x - mtx;
        const double ty = target[i].y - mty;
        q += sx * sx + sy * sy;
        sa += ty * sy + tx * sx;
        sb += ty * sx - tx * sy;
    }
    // Sources that all coincide fix neither rotation nor scale, and q would be a zero divisor.
    if (!(std::sqrt(q) >= kCoincidenceTolerance))
        return false;
    double a = sa / q;
    double b = sb / q;
    double scale = std::hypot(a, b);
    // Targets that all coincide leave the rotation undefined (0 / 0).
    if (!(scale >= kZeroTolerance) || !std::isfinite(scale))
        return false;
    const double c = a / scale;
    const double s = b / scale;
    // The rotation found is kept and its length brought to 1, so that the shift and residuals
    // below are those of a fit without scale.
    if (!withScale) {
        a = c;
        b = s;
        scale = 1.0;
    }
    // First write to m: a failed fit returns before this and leaves the caller's matrix as it was.
    m.S = scale;
    m.r11 = c;
    m.r21 = s;
    // The shift carries the source centroid onto the target centroid. In the example above, Eo =
    // 100 - 0 = 100 and No = 110 - 2 * 5 = 100. Elevations get a mean shift alone, without scale
    // or tilt.
    m.Eo = mtx - (a * msx - b * msy);
    m.No = mty - (b * msx + a * msy);
    m.Dz = mtz - msz;
    m.residuals.assign(n, TRpoint{});
    for (std::size_t i = 0; i < n; ++i) {
        const double sx = source[i].x - msx;
        const double sy = source[i].y - msy;
        // Residuals are transformed source minus target. Offsets from the centroids give the same
        // values, as the shift maps one centroid onto the other.
        m.residuals[i].x = a * sx - b * sy - (target[i].x - mtx);
        m.residuals[i].y = b * sx + a * sy - (target[i].y - mty);
        m.residuals[i].z = source[i].z + m.Dz - target[i].z;
    }
    return true;
}

TRpoint ApplyRotoTranslation(TRpoint p, const TMatriceRotoTrasla &m)
{
    return TRpoint{(m.r11 * p.x - m.r21 * p.y) * m.S + m.Eo, (m.r21 * p.x + m.r11 * p.y) * m.S + m.No,
                   p.z + m.Dz};
}

TRpoint InverseRotoTranslation(TRpoint p, const TMatriceRotoTrasla &m)
{
    // A matrix with no usable scale cannot be undone, so the point comes back unchanged.
    if (m.S == 0.0 || !std::isfinite(m.S))
        return p;
    const double dx = p.x - m.Eo;
    const double dy = p.y - m.No;
    // The transposed rotation serves as the inverse, which holds as long as r11 and r21 are the
    // cosine and sine of one angle, as HelmertFit leaves them.
    return TRpoint{(m.r11 * dx + m.r21 * dy) / m.S, (-m.r21 * dx + m.r11 * dy) / m.S, p.z - m.Dz};
}

bool RadiansToDms(double angle, TAngleDms &dms)
{
    dms = TAngleDms{};
    const double deg = angle * 180.0 / kPi;
    // Degrees must fit a 32-bit integer, as casting a larger value or NaN is undefined.
    if (!std::isfinite(deg) || std::fabs(deg) >= 2147483647.0)
        return false;
    // Truncation is towards zero, so all parts carry the sign: -10.5 degrees gives -10, -30 and 0,
    // which dmsDegrees adds up again. Seconds are not rounded.
    const double d = std::trunc(deg);
    const double minutes = (deg - d) * 60.0;
    const double m = std::trunc(minutes);
    dms.degrees = static_cast<std::int32_t>(d);
    dms.minutes = static_cast<std::int32_t>(m);
    dms.seconds = (minutes - m) * 60.0;
    return true;
}

namespace {

// Monte Mario east of Greenwich, and the zones' central meridians west and east of it.
constexpr double kMonteMarioRad = 0.21733421622250723;     // 12.452333 degrees
// 12.452333 - 3.452333 = 9 and 12.452333 + 2.547667 = 15: the central meridians in degrees east of
// Greenwich.
constexpr double kWestZoneOffsetRad = 0.06025458354301757; // 3.452333 degrees
constexpr double kEastZoneOffsetRad = 0.044465171576642204; // 2.547667 degrees

double dmsDegrees(const TAngleDms &a)
{
    return a.degrees + a.minutes / 60.0 + a.seconds / 3600.0;
}

} // namespace

bool GeographicToGaussBoaga(const TAngleDms &latitude, const TAngleDms &longitude, int longitudeSign,
                            TRpoint &point, bool fromMonteMario)
{
    point = TRpoint{};
    const double phi = dmsDegrees(latitude) * kPi / 180.0;
    // The sign is passed apart because 0 degrees 30 minutes west cannot show it in its degrees.
    // Minutes and seconds are expected to be positive.
    const double sign = longitudeSign < 0 ? -1.0 : 1.0;
    double lambda = sign * (std::abs(static_cast<double>(longitude.degrees)) + longitude.minutes / 60.0
                            + longitude.seconds / 3600.0)
                    * kPi / 180.0;
    if (!fromMonteMario)
        lambda -= kMonteMarioRad;
    // The zone follows from the side of Monte Mario. 12 degrees east of Greenwich is -0.452333
    // from it, so the west zone applies, and dl is 3 degrees from the 9-degree meridian.
    const bool west = lambda < 0.0;
    const double dl = west ? lambda + kWestZoneOffsetRad : lambda - kEastZoneOffsetRad;

    // Hayford ellipsoid, scale 0.9996 folded into the constants.
    const double ep2 = 0.0067681702;
    const double cphi = std::cos(phi);
    const double v = std::sqrt(1.0 + ep2 * cphi * cphi);
    // On the central meridian dl is 0, so phi1 equals phi and the easting is the false origin
    // alone, 1500000 or 2520000.
    const double phi1 = std::atan(std::tan(phi) / std::cos(v * dl));
    const double cphi1 = std::cos(phi1);
    const double v1 = std::sqrt(1.0 + ep2 * cphi1 * cphi1);
    const double east = 6397376.633 * std::asinh(cphi1 * std::tan(dl) / v1) + (west ? 1500000.0 : 2520000.0);
    const double north = 111092.0821 * (phi1 * 180.0 / kPi) - 16100.59187 * std::sin(2.0 * phi1)
                         + 16.96942 * std::sin(4.0 * phi1) - 0.02226 * std::sin(6.0 * phi1);
    if (!std::isfinite(east) || !std::isfinite(north))
        return false;
    point.x = east;
    point.y = north;
    return true;
}

bool CassiniToGaussBoaga(const TAngleDms &originLatitude, const TAngleDms &originLongitude, int originSign,
                         double X, double Y, TRpoint &point)
{
    point = TRpoint{};
    if (!std::isfinite(X) || !std::isfinite(Y))
        return false;
    const double phi0 = dmsDegrees(originLatitude) * kPi / 180.0;
    // Counted from Monte Mario, as the final conversion is told, and not from Greenwich.
    const double lambda0 = (originSign < 0 ? -1.0 : 1.0) * dmsDegrees(originLongitude) * kPi / 180.0;

    // The cadastral formulas take both radii at one fixed latitude (44 25' 8.235"), whatever
    // the origin: the numbers of existing surveys depend on it.
    const double e2 = 0.0066743723;
    const double phiR = 0.7752570005007874;
    const double w2 = 1.0 - e2 * std::sin(phiR) * std::sin(phiR);
    const double M0 = 6334832.027115941 / std::pow(w2, 1.5);
    const double N0 = 6377397.15 / std::sqrt(w2);

    const double axy = std::fabs(X * Y);
    // X runs north and Y east, in metres. k is the small correction for the curved surface: X = Y
    // = 10000 gives about 4.1e-7, which shortens the distance s by some 3 mm.
    const double k = axy / (6.0 * M0 * N0);
    const double s = std::sqrt(std::max(0.0, X * X + Y * Y - 2.0 * k * axy));
    double theta0 = kPi / 2.0;
    // Within 1 cm of the origin's east-west line the ratio would run away, so the direction stays
    // a quarter turn.
    if (std::fabs(X) > 0.01) {
        const double ratio = Y / X;
        theta0 = std::atan(std::fabs(ratio) + (1.0 + 2.0 * ratio * ratio) * k);
    }
    // theta0 was built from absolute values and lies in the first quadrant; the signs now place
    // it, clockwise from north. X = -100 with Y = 50 gives pi - theta0, and X = 0 with Y = -50
    // gives three quarters of a turn.
    double theta = theta0;
    if (X < -0.01 && Y >= 0.0)
        theta = kPi - theta0;
    else if (X < -0.01 && Y < 0.0)
        theta = kPi + theta0;
    else if (Y <= -0.01)
        theta = 2.0 * kPi - theta0; // west of the origin, also for X just below 0
    const double tphi0 = std::tan(phi0);
    const double cphi0 = std::cos(phi0);
    const double st = std::sin(theta);
    const double ct = std::cos(theta);
    // s and theta are the polar form of X and Y. Dividing by the radius turns metres into radians,
    // and the inner terms are corrections that shrink with s. At the origin itself s is 0 and the
    // starting latitude and longitude come back.
    const double phi = phi0
                       + (s / M0)
                             * (ct * (1.0 - (st * st * s / (6.0 * M0 * M0)) * (1.0 + 3.0 * tphi0 * tphi0))
                                - (s * tphi0 / (2.0 * M0))
                                      * (st * st + 0.0200231169 * ct * ct * cphi0 * cphi0 / 0.9933256277));
    const double lambda =
        lambda0
        + (s / N0) / cphi0
              * (st + (s / N0)
                          * (std::sin(2.0 * theta) * tphi0 / 2.0
                             + (s / 6.0)
                                   * (ct * std::sin(2.0 * theta) / M0
                                      + 2.0 * tphi0 * tphi0 * std::sin(3.0 * theta) / N0)));
    TAngleDms lat;
    TAngleDms lon;
    // Longitude goes over as an absolute value with a separate sign, the form the next call
    // expects, while latitude keeps its sign in its parts. Non-finite results of the series stop
    // here.
    if (!RadiansToDms(phi, lat) || !RadiansToDms(std::fabs(lambda), lon))
        return false;
    return GeographicToGaussBoaga(lat, lon, lambda < 0.0 ? -1 : 1, point, true);
}

void GpsDatumInitWgs84(TGPSDatum &datum)
{
    datum.a = 6378137.0;
    datum.b = 6356752.3142;
    const double a2 = datum.a * datum.a;
    const double b2 = datum.b * datum.b;
    // First and second eccentricity squared: the same difference over a squared and over b
    // squared. GpsDatumLatitude needs both.
    datum.e2 = (a2 - b2) / a2;
    datum.ep2 = (a2 - b2) / b2;
}

bool GpsDatumSetOrigin(TGPSDatum &datum, double x0, double y0, double z0)
{
    // The ellipsoid comes first, then the origin, p and theta, because the latitude and longitude
    // calls below read all of them from the datum.
    GpsDatumInitWgs84(datum);
    const bool usable = allFinite({x0, y0, z0});
    // Unusable coordinates fall back to zero, so the datum holds finite values even when false is
    // returned.
    if (!usable)
        x0 = y0 = z0 = 0.0;
    datum.X0 = x0;
    datum.Y0 = y0;
    datum.Z0 = z0;
    datum.p = std::hypot(x0, y0);
    datum.theta = std::atan2(z0 * datum.a, datum.p * datum.b);
    const double phi = GpsDatumLatitude(datum);
    const double lambda = GpsDatumLongitude(datum);
    const double sp = std::sin(phi);
    const double cp = std::cos(phi);
    const double sl = std::sin(lambda);
    const double cl = std::cos(lambda);
    // The rows are the local east, north and up directions in geocentric axes. At latitude 0 and
    // longitude 0 they are (0,1,0), (0,0,1) and (1,0,0).
    const double rows[3][3] = {{-sl, cl, 0.0}, {-sp * cl, -sp * sl, cp}, {cp * cl, cp * sl, sp}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            datum.rotation[i][j] = rows[i][j];
    return usable;
}

double GpsDatumOriginX(const TGPSDatum &datum)
{
    return datum.X0;
}

double GpsDatumOriginY(const TGPSDatum &datum)
{
    return datum.Y0;
}

double GpsDatumOriginZ(const TGPSDatum &datum)
{
    return datum.Z0;
}

double GpsDatumLatitude(const TGPSDatum &datum)
{
    const double st = std::sin(datum.theta);
    const double ct = std::cos(datum.theta);
    // Closed formula for the geodetic latitude from the auxiliary angle theta, so no iteration is
    // needed. It is valid once GpsDatumSetOrigin has filled p and theta.
    return std::atan2(datum.Z0 + datum.ep2 * datum.b * st * st * st, datum.p - datum.e2 * datum.a * ct * ct * ct);
}

double GpsDatumLongitude(const TGPSDatum &datum)
{
    return std::atan2(datum.Y0, datum.X0);
}

double GpsDatumNormalRadius(const TGPSDatum &datum)
{
    const double s = std::sin(GpsDatumLatitude(datum));
    // Radius of curvature across the meridian at the origin: it equals a on the equator and grows
    // towards the poles.
    return datum.a / std::sqrt(1.0 - datum.e2 * s * s);
}

void GpsLocalToGeocentric(const TGPSDatum &datum, double &dX, double &dY, double &dZ, double e, double n,
                          double elevation)
{
    const double r = GpsDatumNormalRadius(datum);
    // Elevations are counted from the curved surface, which drops below the tangent plane by the
    // squared distance over twice the radius, about 0.08 m at 1 km. The drop is taken off before
    // the rotation.
    const double v[3] = {e, n, elevation - (e * e + n * n) / (2.0 * r)};
    const auto &m = datum.rotation;
    // Multiplies by the transposed matrix, the inverse of a rotation. The results are differences
    // from the origin, which is not added here.
    dX = m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2];
    dY = m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2];
    dZ = m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2];
}

void GpsGeocentricToLocal(const TGPSDatum &datum, double &e, double &n, double &elevation, double dX, double dY,
                          double dZ)
{
    const double r = GpsDatumNormalRadius(datum);
    const auto &m = datum.rotation;
    e = m[0][0] * dX + m[0][1] * dY + m[0][2] * dZ;
    n = m[1][0] * dX + m[1][1] * dY + m[1][2] * dZ;
    // Uses the e and n just computed, so it must come last. It adds back the drop that
    // GpsLocalToGeocentric subtracts, with the same radius, so the two calls undo each other up to
    // rounding.
    elevation = m[2][0] * dX + m[2][1] * dY + m[2][2] * dZ + (e * e + n * n) / (2.0 * r);
}

} // namespace foundation
