// Circular arcs: their construction from vertices, chords and three points, and the arc
// element.
#include "alignment/core/curve_stradali_p.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>

namespace alignment {

// ============================================================================================
// Arcs from vertices and chords
// ============================================================================================
void ArcPoints(TRpoint centre, double R, double startAngle, double sweep, TRpoint &s, TRpoint &m,
               TRpoint &e)
{
    const auto at = [&](double a) {
        return TRpoint{centre.x + R * std::cos(a), centre.y + R * std::sin(a), 0.0};
    };
    // The points passed in are read before they are overwritten: their turn decides which end
    // becomes s. startAngle is the low-angle end of the arc either way. With centre (0, 0), R =
    // 10, startAngle 0 and sweep pi/2, a positive deflection gives s = (10, 0) and e = (0, 10);
    // otherwise the two are exchanged.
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

// Cuts the clothoid's angle off the s end of the arc, whichever way it turns, and rebuilds the
// three points.
bool ShortenArcByClothoid(double n, double A, double R, TRpoint centre, double &startAngle,
                          double &sweep, TRpoint &s, TRpoint &m, TRpoint &e)
{
    const double tau = ClothoidAngleAtRadius(n, A, R);
    // An arc wholly used up by the clothoid is refused before any argument has changed.
    if (tau >= sweep)
        return false;
    // s lies at startAngle only for a positive deflection. Otherwise it lies at startAngle +
    // sweep, and the smaller sweep alone moves it. With startAngle 0, sweep 1 and tau 0.125, s
    // goes from 0 to 0.125 in the first case and from 1 to 0.875 in the second.
    if (DeflectionAngle(s, m, e) > 0.0)
        startAngle += tau;
    sweep -= tau;
    ArcPoints(centre, R, startAngle, sweep, s, m, e);
    return true;
}

void OffsetArcPoints(TRpoint centre, double offset, TRpoint &p1, TRpoint &p2, TRpoint &p3)
{
    // The radius is measured at p1 alone, so the three points are expected to lie on one circle
    // about the centre.
    const double d = Distance2D(p1, centre);
    // Written as a negated comparison so that a not-a-number is refused too; the points then stay
    // as they were.
    if (!(d >= 0.1))
        return;
    // One factor moves all three points radially, outwards for a positive offset: d = 100 and
    // offset 5 give k = 1.05.
    const double k = (d + offset) / d;
    for (TRpoint *p : {&p1, &p2, &p3}) {
        p->x = centre.x + k * (p->x - centre.x);
        p->y = centre.y + k * (p->y - centre.y);
    }
}

// Builds the arc of at most half a circle over the chord s-e. side is a factor on the chord's
// normal, so it has to be 1 (left of s to e) or -1 (right) for the distances to hold.
bool ChordArcPoints(double side, double R, TRpoint s, TRpoint e, TRpoint &middle, TRpoint &vertex)
{
    if (!(R >= 1.0))
        return false;
    const double h = Distance2D(s, e);
    if (!(h >= 0.001))
        return false;
    const double half = h / 2.0;
    // A chord longer than the diameter fits no circle of this radius.
    if (R * R < half * half)
        return false;
    const double root = std::sqrt(R * R - half * half);
    // Rise of the arc over its chord: R = 50 and a chord of 60 give root = 40 and f = 10. A rise
    // under a millimetre counts as straight.
    const double f = R - root;
    if (!(f >= 0.001))
        return false;
    const double nx = -(e.y - s.y) / h * side;
    const double ny = (e.x - s.x) / h * side;
    const double qx = (s.x + e.x) / 2.0, qy = (s.y + e.y) / 2.0;
    // Written before the half-circle test, so a false return from here on still leaves a valid
    // middle, with vertex untouched.
    middle = plan(qx + f * nx, qy + f * ny);
    // A half circle has parallel end tangents: no vertex.
    if (!(root >= 1e-10))
        return false;
    // T is the tangent length and k, below, the height of the vertex over the chord. For R = 50
    // and a chord of 60, T = 37.5 and k = sqrt(1406.25 - 900) = 22.5.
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
    // u and w are unit vectors, so lc is the sine of the angle between them: the test for points
    // in line does not depend on how far apart they are.
    if (!(lc >= 1e-10))
        return false;
    ex = u;
    ez = {c.x / lc, c.y / lc, c.z / lc};
    // ez and ex are perpendicular unit vectors, so their product needs no scaling and completes a
    // right-handed frame.
    ey = {ez.y * ex.z - ez.z * ex.y, ez.z * ex.x - ez.x * ex.z, ez.x * ex.y - ez.y * ex.x};
    return true;
}

bool ArcThroughThreePoints(TRpoint s, TRpoint p, TRpoint e, bool wantAngles, double &startAngle,
                           double &sweep, double &radius, TRpoint &centre, TRpoint &vertex)
{
    const TRpoint mid{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, (s.z + e.z) / 2.0};
    // The chord's middle stands in as vertex on every failure and for a whole circle. Its height
    // also remains on success, where only x and y are replaced.
    vertex = mid;
    TRpoint ex, ey, ez;
    // Only the failure for points in line and the sign of ez.z are used here; the circle itself is
    // computed in plan.
    if (!PlaneFrameOfThreePoints(s, p, e, ex, ey, ez))
        return false;
    // A normal pointing down means the points run clockwise in plan. Swapping the local copies
    // makes s, p, e anticlockwise, so startAngle belongs to the caller's e in that case.
    if (ez.z < 0.0)
        std::swap(s, e);
    // Centre: crossing of the perpendicular bisectors of S-P and P-E.
    const double c1 = Distance2D(s, p), c2 = Distance2D(p, e);
    if (!(c1 >= 1e-10) || !(c2 >= 1e-10))
        return false;
    const double u1x = (p.x - s.x) / c1, u1y = (p.y - s.y) / c1;
    const double u2x = (e.x - p.x) / c2, u2y = (e.y - p.y) / c2;
    const double det = u1x * u2y - u1y * u2x;
    // Points in a vertical plane pass the frame test above but are in line in plan, where the
    // bisectors are parallel.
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
    // When the three angles do not rise in order, the arc crosses the zero direction. Angles 6.0,
    // 0.1 and 0.4 give -5.6, and a full turn more makes the sweep about 0.683.
    if (startAngle > m || m > endAngle)
        sweep += kTwoPi;
    // Close to half a circle the end tangents meet very far away: at this limit T is about 32
    // radii. Start angle, sweep, radius and centre are already set when this returns false.
    if (std::fabs(sweep) > 3.0787608005179974)
        return false;
    const double T = std::fabs(std::tan(sweep / 2.0)) * radius;
    const double G = std::sqrt(T * T + radius * radius);
    const double H = planLength(mid.x - c.x, mid.y - c.y);
    if (!(H >= 0.01))
        return false;
    // The vertex lies on the line from the centre through the chord's middle, at distance G. With
    // radius 50, T = 37.5 and H = 40, G is 62.5 and k is 1.5625.
    const double k = sweep > kPi ? -G / H : G / H;
    vertex.x = c.x + k * (mid.x - c.x);
    vertex.y = c.y + k * (mid.y - c.y);
    return true;
}

// Chains arcs that touch end to end. p1 is the first tangent point and p0 gives the direction of
// arrival; the result holds one vertex for each arc, then the end tangent point of the last.
bool CompoundCurveVertices(int count, double directionSign, double multiplier,
                           const std::vector<double> &deflections, const std::vector<double> &radii,
                           TRpoint p0, TRpoint p1, std::vector<TRpoint> &points)
{
    if (count < 1 || static_cast<int>(deflections.size()) < count ||
        static_cast<int>(radii.size()) < count)
        return false;
    // A negative sign starts the chain from the other end, and below it also reverses the turns.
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
        // Between two vertices lie the tangents of both arcs; the last leg has only its own. For
        // two right-angle turns with radii 10 and 20, p0 = (0, 0), p1 = (10, 0) and both factors
        // 1, the points are (20, 0), (20, 30) and (0, 30).
        const double leg = (k == count) ? T(k - 1) : T(k - 1) + T(k);
        q.x += leg * std::cos(theta);
        q.y += leg * std::sin(theta);
        out[k] = q;
    }
    for (const TRpoint &pt : out)
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
            return false;
    // The caller's vector is replaced only once all coordinates have proved finite.
    points = std::move(out);
    return true;
}

// ============================================================================================
// The arc element
// ============================================================================================

TArco::TArco(std::int32_t vertexNumber, double sx, double sy, double vx, double vy, double ex,
             double ey, double cx, double cy, double R, double startAngle, double sweep,
             double startProgressive, double speed, double wideningCoefficient,
             double crossfallCopyPercent, double crossfallPercent)
    : m_sx(sx), m_sy(sy), m_vx(vx), m_vy(vy), m_ex(ex), m_ey(ey), m_cx(cx), m_cy(cy), m_R(R),
      m_startAngle(startAngle), m_sweep(sweep), m_startProgressive(startProgressive),
      m_speed(speed), m_widening(wideningCoefficient), m_crossfallCopy(crossfallCopyPercent),
      m_crossfall(crossfallPercent), m_vertexNumber(vertexNumber)
{
    // At most two turns are taken off, so the loop ends even for an infinite angle. Negative
    // angles within one turn are kept, and ProjectOnCircle lifts them itself.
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
    // A radius under 1 makes the arc empty, which in turn makes PointAt fail.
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
    // Distance from the vertex to the arc along the bisector: R = 100 and sweep 1 give T = 54.63
    // and a bisector of 13.95.
    return finiteOr0(std::sqrt(T * T + m_R * m_R) - m_R);
}

double TArco::LocalAbscissa(double s) const
{
    if (!withinElement(s, m_startProgressive, Length()))
        return -1.0;
    return s - m_startProgressive;
}

bool TArco::PointAt(double s, TRpoint &normal, TRpoint &point) const
{
    // Cleared first, so a false return leaves zeros rather than earlier values.
    normal = {};
    point = {};
    const double L = Length();
    if (!(L > 0.001) || !(m_R >= 1.0))
        return false;
    if (!(s >= m_startProgressive - 0.001 && s <= m_startProgressive + L + 0.001))
        return false;
    const bool left = IsLeftTurn();
    double phi = (s - m_startProgressive) / m_R;
    // A right turn is travelled from startAngle + sweep downwards. With R = 100 and sweep 1, 30 m
    // from the start is phi = 0.3 on a left turn and 0.7 on a right one.
    if (!left)
        phi = m_sweep - phi;
    const double a = m_startAngle + phi;
    point = plan(m_cx + m_R * std::cos(a), m_cy + m_R * std::sin(a));
    normal = plan(std::cos(a), std::sin(a));
    // The radial direction is reversed on left turns so that the normal points to the left of
    // travel on both, as it does for the clothoid.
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
    // Brings the angle from atan2 into (0, 2 pi]; the zero direction becomes 2 pi.
    if (a <= 0.0)
        a += kTwoPi;
    // Start angles below zero are taken a turn up, so that the angle tests below see the arc
    // where the point's angle (in (0, 2 pi]) can be found.
    double a0 = m_startAngle;
    if (a0 < 0.0)
        a0 += kTwoPi;
    const double e = a0 + m_sweep;
    bool on;
    // An arc that passes the zero direction is tested in two pieces. With a0 = 6 and sweep 1, e is
    // 7, so angles from 6 to 2 pi and from 0 to about 0.717 are on it.
    if (e < kTwoPi)
        on = a0 - 1e-10 < a && a < e + 1e-10;
    else
        on = (a0 - 1e-10 < a && a < kTwoPi + 1e-10) || (-1e-10 < a && a < e - kTwoPi + 1e-10);
    // The foot and progressive are left unwritten when the radial foot falls outside the arc; the
    // ends are not tried as nearest points.
    if (!on)
        return -1.0;
    const double fx = m_cx + m_R * std::cos(a), fy = m_cy + m_R * std::sin(a);
    double d = a - a0;
    // Past the zero direction the difference is negative: a = 0.5 and a0 = 6 give -5.5, hence
    // about 0.783 along the arc.
    if (d < 0.0)
        d += kTwoPi;
    // The same mirroring as in PointAt, so that the progressive counts from the travelled start.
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
    // Left turns are negative, the sign the clothoid's curvature uses as well.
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
    // Same formula as the clothoid's, twice the coefficient times the curvature: a coefficient of
    // 45 at R = 100 gives 0.9, negative on left turns.
    double w = 2.0 * m_widening / m_R;
    if (IsLeftTurn())
        w = -w;
    return builtWidening(w);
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
    // A radius within a centimetre of a whole number is shown without decimals: 250.004 counts as
    // whole, 250.25 does not.
    const bool whole = std::fabs(static_cast<double>(RoundHalfEven(m_R)) - m_R) <= 0.01;
    return QStringLiteral("Sv=") + FloatToText3(Length()) + QStringLiteral(" R=") +
           FloatToTextN(whole ? 0 : 2, m_R) + QStringLiteral(" Tg=") + FloatToText3(TangentLength()) +
           QStringLiteral(" Bs=") + FloatToText3(BisectorLength());
}

QString TArco::Report() const
{
    // The central angle is printed in centesimal degrees, 400 to the turn, so a sweep of pi/2
    // appears as 100.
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

} // namespace alignment
