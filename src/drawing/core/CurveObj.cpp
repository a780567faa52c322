// Working objects for circles, arcs and ellipses in plan.
#include "drawing/core/CurveObj.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace drawing {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A segment parameter up to this still reaches the segment's end.
constexpr double kSegmentEndSlack = 1.0000000001;
// Determinants of the conic below this are taken as zero (degenerate or not elliptic).
constexpr double kConicDeterminantEpsilon = 1e-50;
// Relative size below which two conic coefficients count as equal (a circle).
constexpr double kConicRelativeTolerance = 1e-6;

double snap(double v)
{
    // Values within kCurveEpsilon of zero become exactly 0, so the sign tests that follow do not
    // react to rounding noise. A NaN passes through unchanged.
    return std::fabs(v) < kCurveEpsilon ? 0.0 : v;
}

bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tcerchio

bool Tcerchio::SetCircle(bool isArc, double centreX, double centreY, double r, double startAngle,
                         double sweepAngle)
{
    // Everything is checked before the first assignment, so a refused call leaves the circle as it
    // was.
    if (!finite(centreX) || !finite(centreY) || !finite(r) || !finite(startAngle) || !finite(sweepAngle))
        return false;
    arc = isArc;
    cx = centreX;
    cy = centreY;
    radius = r;
    start = startAngle;
    sweep = sweepAngle;
    // Two corrections at most each way: callers hand in angles that are at most a turn or two
    // off, and arcs already stored must keep the start they had.
    for (int k = 0; k < 2; ++k)
        if (start >= kTwoPi)
            start -= kTwoPi;
    // The comparisons include the limit itself: a start of exactly 2 pi or -2 pi becomes 0, and 5
    // pi comes down to pi in two steps. The sweep is stored as given.
    for (int k = 0; k < 2; ++k)
        if (start <= -kTwoPi)
            start += kTwoPi;
    // Coefficients of x^2 + y^2 + D x + E y + F = 0, which the line and circle intersections use;
    // they must change together with centre and radius. Centre (1, 2) and radius 3 give D = -2, E
    // = -4, F = -4.
    D = -2.0 * cx;
    E = -2.0 * cy;
    F = cx * cx + cy * cy - radius * radius;
    return true;
}

// Moves the point radially onto the circle and tells whether it lands within the arc. x, y and
// angle are overwritten even when the answer is false.
bool Tcerchio::ProjectPoint(double &x, double &y, double &angle) const
{
    double e = start + sweep;
    // The low value makes the second interval empty unless the arc passes 2 pi. With start 3 pi /
    // 2 and sweep pi, e is 5 pi / 2, so the tests cover 3 pi / 2 to 2 pi and 0 to pi / 2.
    double w = -10000.0;
    if (e >= kTwoPi) {
        // The part of the arc that runs past 2 pi is tested separately from 0.
        w = e - kTwoPi;
        e = kTwoPi;
    }
    angle = AngleOnCircle(*this, x, y);
    x = cx + radius * std::cos(angle);
    y = cy + radius * std::sin(angle);
    // Both ends are widened by kCurveEpsilon, so an end point survives rounding. The arc flag
    // plays no part: start and sweep alone decide, for full circles too.
    return (start - kCurveEpsilon < angle && angle < e + kCurveEpsilon)
           || (-kCurveEpsilon < angle && angle < w + kCurveEpsilon);
}

double Tcerchio::angleFromStart(double x, double y) const
{
    // Measures counter-clockwise from the start of the arc, so that positions sort along it even
    // across the 0 direction: start 3 pi / 2 and angle pi / 2 give pi. Snapping keeps a point a
    // hair before the start from counting as nearly a full turn.
    const double angle = snap(AngleOnCircle(*this, x, y));
    const double d = snap(angle - start);
    return d < 0.0 ? kTwoPi - start + angle : d;
}

double Tcerchio::DistanceToArc(double &px, double &py, double x, double y, double &angleFromStartOut) const
{
    px = x;
    py = y;
    double angle = 0.0;
    // -1 marks a projection that misses the arc. By then px and py already hold the projected
    // point, while angleFromStartOut has not been written.
    if (!ProjectPoint(px, py, angle))
        return -1.0;
    const double d = snap(angle - start);
    angleFromStartOut = d < 0.0 ? kTwoPi - start + angle : d;
    return std::hypot(x - px, y - py);
}

bool Tcerchio::TangentPoints(TRpoint &first, const TRpoint &outside, TRpoint &second) const
{
    if (!finite(outside.x) || !finite(outside.y))
        return false;
    // The circle seen from the outside point, so that the tangents are the lines y = m x. The
    // object itself is left alone, which is the same as moving it and moving it back.
    const double mcx = cx - outside.x;
    const double mcy = cy - outside.y;
    const double d = -2.0 * mcx;
    const double e = -2.0 * mcy;
    const double f = mcx * mcx + mcy * mcy - radius * radius;

    // Putting y = m x into the circle and asking for a double root gives a m^2 + b m + c = 0 for
    // the slopes. Radius 3 at the origin seen from (5, 0) gives a = -64, b = 0, c = 36, slopes
    // 0.75 and -0.75, and touch points (1.8, -2.4) and (1.8, 2.4).
    const double a = e * e - 4.0 * f;
    const double b = 2.0 * d * e;
    const double c = d * d - 4.0 * f;
    const double disc = snap(b * b - 4.0 * a * c);
    if (disc < 0.0)
        return false; // the point lies inside the circle

    // Touch point of the line of slope m; the denominator 2 m^2 + 2 never vanishes.
    auto touch = [&](double m) {
        // x is the double root of the substituted equation, -(e m + d) / (2 (m^2 + 1)).
        TRpoint p;
        p.x = -(e * m + d) / (2.0 * m * m + 2.0);
        p.y = m * p.x;
        return p;
    };
    // Touch point of the vertical line x = 0 (the slope that the quadratic cannot give).
    const TRpoint vertical{0.0, -e / 2.0, 0.0};

    TRpoint p1;
    TRpoint p2;
    const double root = std::sqrt(disc);
    if (std::fabs(a) < kCurveEpsilon) {
        // One tangent is vertical. The other root is the one that stays finite as a -> 0; it
        // keeps the slot it would have had for a slightly tilted figure.
        if (std::fabs(b) > kCurveEpsilon) {
            // With a near 0 the quadratic shrinks to b m + c = 0, which has this single root.
            const TRpoint finiteTouch = touch(-c / b);
            p1 = b > 0.0 ? vertical : finiteTouch;
            p2 = b > 0.0 ? finiteTouch : vertical;
        } else {
            p1 = vertical; // the point lies on the circle: both tangents touch there
            p2 = vertical;
        }
    } else {
        // m1 = (-b - root) / 2a and m2 = (-b + root) / 2a, taken without cancellation.
        const double q = b >= 0.0 ? -(b + root) / 2.0 : -(b - root) / 2.0;
        double m1;
        double m2;
        // q is 0 when b and root both are; c / q would then divide by zero, and both slopes are 0.
        if (q == 0.0) {
            m1 = 0.0;
            m2 = 0.0;
        } else if (b >= 0.0) {
            m1 = q / a;
            m2 = c / q;
        } else {
            m1 = c / q;
            m2 = q / a;
        }
        p1 = touch(m1);
        p2 = touch(m2);
    }
    // The outputs are written after this test, so on failure the caller's points keep their
    // values.
    if (!finite(p1.x) || !finite(p1.y) || !finite(p2.x) || !finite(p2.y))
        return false;
    // Back from coordinates relative to the outside point to world coordinates; the height is that
    // of the outside point.
    first = {p1.x + outside.x, p1.y + outside.y, outside.z};
    second = {p2.x + outside.x, p2.y + outside.y, outside.z};
    return true;
}

bool Tcerchio::TangentPointNearPick(TRpoint &result, const TRpoint &pick, const TRpoint &outside) const
{
    TRpoint t1;
    TRpoint t2;
    const bool ok = TangentPoints(t1, outside, t2);
    if (!ok)
        return false;
    const double d1 = std::hypot(t1.x - pick.x, t1.y - pick.y);
    const double d2 = std::hypot(t2.x - pick.x, t2.y - pick.y);
    // With equal distances the first tangent point wins. When there is no tangent, result is left
    // as it was.
    result = d2 < d1 ? t2 : t1;
    return true;
}

int Tcerchio::IntersectLine(TRpoint &first, const TRpoint &P, const TRpoint &Q, TRpoint &second,
                            bool infiniteLine) const
{
    const double dx = Q.x - P.x;
    const double dy = Q.y - P.y;
    // P + t (Q - P) put into the circle equation gives a t^2 + b t + c = 0, with t = 0 at P and 1
    // at Q. For the unit circle and P = (-2, 0), Q = (2, 0): a = 16, b = -16, c = 3, so t = 0.75
    // and 0.25, the points x = 1 and x = -1.
    const double a = dx * dx + dy * dy;
    const double b = E * dy + D * dx + 2.0 * P.y * dy + 2.0 * P.x * dx;
    const double c = E * P.y + D * P.x + P.y * P.y + P.x * P.x + F;
    // A discriminant within kCurveEpsilon of zero counts as touching. Both roots are then equal,
    // so a tangent line can report the same point twice, with a count of 2. The negated test below
    // also turns away NaN.
    const double disc = snap(b * b - 4.0 * a * c);
    if (!(disc >= 0.0))
        return 0;

    double t[2];
    bool candidate[2] = {true, true};
    if (std::fabs(a) <= kCurveEpsilon) {
        // No usable direction: only the linear root, if any, is a candidate. The -1 markers
        // would otherwise be accepted on an infinite line as if they were real crossings.
        t[1] = -1.0;
        candidate[1] = false;
        if (std::fabs(b) > kCurveEpsilon) {
            t[0] = -c / b;
        } else {
            t[0] = -1.0;
            candidate[0] = false;
        }
    } else {
        const double root = std::sqrt(disc);
        t[0] = (-b + root) / (2.0 * a);
        t[1] = (-b - root) / (2.0 * a);
    }

    int count = 0;
    for (int k = 0; k < 2; ++k) {
        if (!candidate[k] || !finite(t[k]))
            continue;
        // On a segment the parameter may overshoot either end by a tiny amount, so a crossing
        // exactly at an end is not lost to rounding.
        if (!infiniteLine && !(-kCurveEpsilon <= t[k] && t[k] < kSegmentEndSlack))
            continue;
        TRpoint p{P.x + t[k] * dx, P.y + t[k] * dy, P.z + t[k] * (Q.z - P.z)};
        // ProjectPoint moves the coordinates it is given, so it works on copies and p stays the
        // point on the line, with its interpolated height.
        double px = p.x;
        double py = p.y;
        double angle = 0.0;
        if (!ProjectPoint(px, py, angle))
            continue;
        // Accepted points fill first before second, so a lone crossing is in first whichever root
        // produced it.
        if (count == 0)
            first = p;
        else
            second = p;
        ++count;
    }
    return count;
}

int Tcerchio::IntersectLineSorted(double &angle1, double &angle2, TRpoint &first, TRpoint &second,
                                  const TRpoint &P, const TRpoint &Q) const
{
    // Searches the segment between P and Q, not the endless line. Angles are measured from the
    // start of the arc, and outputs beyond the returned count are not meaningful.
    const int n = IntersectLine(first, P, Q, second, false);
    if (n >= 1)
        angle1 = angleFromStart(first.x, first.y);
    if (n == 2) {
        angle2 = angleFromStart(second.x, second.y);
        // Points and angles swap together, so angle1 goes on belonging to first.
        if (angle2 < angle1) {
            std::swap(first, second);
            std::swap(angle1, angle2);
        }
    }
    return n;
}

int Tcerchio::IntersectCircle(const Tcerchio &other, TRpoint &first, TRpoint &second) const
{
    // Subtracting the two circle equations cancels the squares and leaves the line dD x + dE y +
    // dF = 0 through both crossings. For radius 5 at (0, 0) and (6, 0): dD = 12, dE = 0, dF = -36,
    // the line x = 3, which meets the circles at y = 4 and y = -4.
    const double dD = D - other.D;
    const double dE = E - other.E;
    const double dF = F - other.F;
    if (std::fabs(dE) < kCurveEpsilon && std::fabs(dD) < kCurveEpsilon)
        return 0; // concentric
    TRpoint p;
    TRpoint q;
    if (std::fabs(dE) <= kCurveEpsilon) {
        if (std::fabs(dD) < kCurveEpsilon)
            return 0;
        // The line is vertical here, so x is fixed; radius merely serves as a convenient distance
        // between the two points that define it.
        p = {-dF / dD, 0.0, 0.0};
        q = {-dF / dD, radius, 0.0};
    } else {
        p = {0.0, -dF / dE, 0.0};
        q = {radius, (-dD * radius - dF) / dE, 0.0};
    }
    // The line is taken as endless because p and q are arbitrary points on it. A crossing must lie
    // on this object's arc; the other circle enters through its coefficients alone. Heights come
    // out as 0.
    return IntersectLine(first, p, q, second, true);
}

int Tcerchio::IntersectArc(const Tcerchio &other, TRpoint &first, TRpoint &second, double &angle1,
                           double &angle2, double &otherAngle1, double &otherAngle2) const
{
    const int n = IntersectCircle(other, first, second);
    if (n == 0)
        return 0;
    angle1 = angleFromStart(first.x, first.y);
    otherAngle1 = other.angleFromStart(first.x, first.y);
    if (n == 2) {
        angle2 = angleFromStart(second.x, second.y);
        otherAngle2 = other.angleFromStart(second.x, second.y);
        if (angle2 < angle1) {
            std::swap(first, second);
            std::swap(angle1, angle2);
        }
        // The angles on the other arc are sorted for themselves. After this swap otherAngle1 need
        // not belong to first, so they cannot be paired with the points by position.
        if (otherAngle2 < otherAngle1)
            std::swap(otherAngle1, otherAngle2);
    }
    return n;
}

bool Tcerchio::CrossesRectangle(double x1, double y1, double x2, double y2) const
{
    // The first corner is repeated at the end so that four neighbouring pairs make the four sides.
    // Crossings of the outline are what counts: a circle wholly inside the rectangle, or wholly
    // around it, gives false.
    const TRpoint corners[5] = {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}};
    int total = 0;
    for (int k = 0; k < 4; ++k) {
        TRpoint a;
        TRpoint b;
        total += IntersectLine(a, corners[k], corners[k + 1], b, false);
    }
    return total > 0;
}

bool Tcerchio::NearestEndPoint(double &x, double &y) const
{
    // A full circle has no ends; the point is then left unchanged.
    if (!arc)
        return false;
    const double sx = cx + radius * std::cos(start);
    const double sy = cy + radius * std::sin(start);
    const double ex = cx + radius * std::cos(start + sweep);
    const double ey = cy + radius * std::sin(start + sweep);
    // A tie goes to the start of the arc.
    if (std::hypot(ex - x, ey - y) < std::hypot(sx - x, sy - y)) {
        x = ex;
        y = ey;
    } else {
        x = sx;
        y = sy;
    }
    return true;
}

bool Tcerchio::MidPoint(double &x, double &y) const
{
    if (!arc)
        return false;
    // Half the sweep is added to the start, instead of averaging two end angles, so an arc running
    // through the 0 direction still gets its own middle.
    x = cx + radius * std::cos(start + sweep / 2.0);
    y = cy + radius * std::sin(start + sweep / 2.0);
    return true;
}

double AngleOnCircle(const Tcerchio &circle, double x, double y)
{
    double angle = std::atan2(y - circle.cy, x - circle.cx);
    // atan2 gives -pi to pi; this moves the result to above 0 and up to 2 pi. The direction
    // straight right is therefore 2 pi, not 0, and straight down is 3 pi / 2.
    if (angle <= 0.0)
        angle += kTwoPi;
    return angle;
}

double PositiveAngleDifference(const Tcerchio &, double from, double to)
{
    // The turn from one angle to the other, counter-clockwise: from 3 pi / 2 to pi / 2 is pi. At
    // most one turn is added, so the angles should lie within a turn of each other.
    const double d = snap(to - from);
    return d < 0.0 ? to + kTwoPi - from : d;
}

// ---------------------------------------------------------------------------------------------
// TEllisse

TEllisse::TEllisse()
{
    // Bounds of 4 make a 5x5 system: one row for each of five points, one column for each conic
    // coefficient.
    SetDblMatrixSize(system, 4, 4);
    SetDblArraySize(coefficients, 4);
    outline.resize(static_cast<std::size_t>(outlineSize));
}

void TEllisse::SetPoint(std::int32_t i, double x, double y)
{
    // i counts from 1 to 5; any other value raises in the index check, before the x range is
    // touched. The row holds the terms x^2, xy, y^2, x and y in the order ComputeAxes reads the
    // coefficients.
    SetDblMatrixItem(system, i - 1, 0, x * x);
    SetDblMatrixItem(system, i - 1, 1, x * y);
    SetDblMatrixItem(system, i - 1, 2, y * y);
    SetDblMatrixItem(system, i - 1, 3, x);
    SetDblMatrixItem(system, i - 1, 4, y);
    if (x < minX)
        minX = x;
    if (x > maxX)
        maxX = x;
}

bool TEllisse::SolveConic()
{
    // Zeroing first means that a refused system leaves zeros here and not the previous solution.
    SetDblArraySize(coefficients, 4);
    for (const auto &row : system.rows)
        for (double v : row)
            if (!finite(v))
                return false;
    TVBDblMAT inverse;
    InvertDblMatrix(system, inverse);
    TVBDblArray minusOnes;
    // The conic is A x^2 + B xy + C y^2 + D x + E y = -1, its constant term fixed at 1. A point at
    // the origin makes a row of zeros and so a singular system.
    SetDblArraySize(minusOnes, 4);
    FillDblArray(minusOnes, -1.0);
    // A singular system leaves a zero inverse, hence zero coefficients, which ComputeAxes
    // turns down as degenerate.
    DblMatrixTimesArray(inverse, minusOnes, coefficients);
    return true;
}

bool TEllisse::ComputeAxes()
{
    // The semi-axes are cleared first, so after any failure they read 0.
    semiAxisA = 0.0;
    semiAxisB = 0.0;
    if (coefficients.upperBound != 4)
        return false;
    const double A = coefficients.items[0];
    const double B = coefficients.items[1];
    const double C = coefficients.items[2];
    const double D = coefficients.items[3];
    const double E = coefficients.items[4];
    for (double v : coefficients.items)
        if (!finite(v))
            return false;

    TVBDblMAT m3;
    SetDblMatrixSize(m3, 2, 2);
    // The symmetric matrix of the conic, with the fixed constant 1 in the corner. The determinant
    // below vanishes when the conic falls apart into lines.
    m3.rows = {{A, B / 2, D / 2}, {B / 2, C, E / 2}, {D / 2, E / 2, 1.0}};
    const double det3 = DblMatrixDeterminant(m3);
    const double det2 = A * C - (B / 2) * (B / 2);
    // det2 is compared without its absolute value: an ellipse needs it positive, while a hyperbola
    // makes it negative and a parabola 0.
    if (std::fabs(det3) < kConicDeterminantEpsilon || det2 < kConicDeterminantEpsilon)
        return false;
    // k is the value of the conic at its centre. In axes through the centre the equation becomes
    // lambda1 u^2 + lambda2 v^2 + k = 0.
    const double k = det3 / det2;

    TVBDblMAT centreSystem;
    SetDblMatrixSize(centreSystem, 1, 1);
    // The centre is where both partial derivatives vanish: 2A x + B y = -D and B x + 2C y = -E.
    centreSystem.rows = {{2 * A, B}, {B, 2 * C}};
    TVBDblMAT inverse;
    InvertDblMatrix(centreSystem, inverse);
    if (DblMatrixStatus(inverse) != kMatrixOk)
        return false;
    const double ccx = inverse.rows[0][0] * -D + inverse.rows[0][1] * -E;
    const double ccy = inverse.rows[1][0] * -D + inverse.rows[1][1] * -E;

    // Eigenvalues of ((A, h), (h, C)), lambda1 <= lambda2. det2 > 0 makes them share the sign
    // of A + C, so the smaller one in magnitude comes from the product without cancellation.
    const double h = B / 2;
    // The tolerance grows with the coefficients, so the circle test below does not depend on their
    // scale. For a circle the eigenvalues coincide and no direction stands out.
    const double g = (std::fabs(A) + std::fabs(C)) * kConicRelativeTolerance;
    const double r = std::hypot((A - C) / 2, h);
    double lambda1;
    double lambda2;
    if (A + C > 0) {
        lambda2 = (A + C) / 2 + r;
        lambda1 = det2 / lambda2;
    } else {
        lambda1 = (A + C) / 2 - r;
        lambda2 = det2 / lambda1;
    }

    // Axis direction: the eigenvector of lambda1. Half of atan2(B, A - C) is the direction of
    // lambda2, a quarter turn away. It holds for every orientation, the 45-degree one included;
    // a circle keeps the x axis. The sign is chosen with a non-negative y component, as the
    // eigenvector (h / (lambda1 - A), 1) always had.
    double ux = 1.0;
    double uy = 0.0;
    if (!(std::fabs(A - C) < g && std::fabs(h) < g)) {
        const double theta = 0.5 * std::atan2(B, A - C) + std::numbers::pi / 2;
        ux = std::cos(theta);
        uy = std::sin(theta);
        // The small margin keeps rounding noise in uy from flipping a horizontal axis; such an
        // axis is made to point to positive x.
        if (uy < -1e-12 || (std::fabs(uy) <= 1e-12 && ux < 0)) {
            ux = -ux;
            uy = -uy;
        }
    }

    // An imaginary ellipse (no real point) has -lambda / k negative: nothing to draw.
    const double qa = -lambda1 / k;
    const double qb = -lambda2 / k;
    if (!(qa > 0.0) || !(qb > 0.0))
        return false;
    // semiAxisA goes with lambda1 and need not be the longer one. For x^2 / 4 + y^2 = 1, A =
    // -0.25, C = -1 and k = 1 give lambda1 = -1 and lambda2 = -0.25, so a = 1 along y and b = 2
    // along x.
    const double a = std::sqrt(1.0 / qa);
    const double b = std::sqrt(1.0 / qb);
    if (!finite(a) || !finite(b) || !finite(ccx) || !finite(ccy))
        return false;

    // Results are stored once every check has passed; on failure the centre and direction of an
    // earlier fit remain, with semi-axes of 0.
    centreX = ccx;
    centreY = ccy;
    axisCos = ux;
    axisSin = uy;
    semiAxisA = a;
    semiAxisB = b;
    return true;
}

std::int32_t TEllisse::BuildOutline(double z)
{
    // The order matters, since ComputeAxes reads the coefficients SolveConic has just written. The
    // result is the index of the last outline point, or -1 when there is no ellipse.
    if (!SolveConic() || !ComputeAxes() || outlineSize < 1)
        return -1;
    const std::int32_t n = outlineSize;
    outline.resize(static_cast<std::size_t>(n));
    // The last point repeats the first, so n points span n - 1 steps: 5 points give a step of pi /
    // 2 and a return value of 4. A single point gets step 0, which avoids a division by zero.
    const double step = n > 1 ? kTwoPi / (n - 1) : 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double theta = i * step;
        const double p = semiAxisA * std::cos(theta);
        const double q = semiAxisB * std::sin(theta);
        // (p, q) is the point in the ellipse's own axes; it is rotated by the axis direction and
        // then moved to the centre.
        outline[static_cast<std::size_t>(i)] = {centreX + p * axisCos - q * axisSin,
                                                centreY + p * axisSin + q * axisCos, z};
    }
    // cos and sin of 2 pi are not exactly 1 and 0: close the outline exactly.
    outline[static_cast<std::size_t>(n - 1)] = outline[0];
    return n - 1;
}

void TEllisse::AxisEndPoints(double &centreXOut, double &centreYOut, double &x1, double &y1,
                             double &x2, double &y2, double &x3, double &y3, double &x4,
                             double &y4) const
{
    // The second axis is the first turned a quarter counter-clockwise. The end points therefore go
    // round in order: plus A, plus B, minus A, minus B. With semi-axes of 0 all four fall on the
    // centre.
    const double vx = -axisSin;
    const double vy = axisCos;
    centreXOut = centreX;
    centreYOut = centreY;
    x1 = centreX + semiAxisA * axisCos;
    y1 = centreY + semiAxisA * axisSin;
    x2 = centreX + semiAxisB * vx;
    y2 = centreY + semiAxisB * vy;
    x3 = centreX - semiAxisA * axisCos;
    y3 = centreY - semiAxisA * axisSin;
    x4 = centreX - semiAxisB * vx;
    y4 = centreY - semiAxisB * vy;
}

// --- TlistSezioneCAD ----------------------------------------------------------------------

void TlistSezioneCAD::SetSegment(const TRpoint &start, const TRpoint &end)
{
    Clear();
    // The fourth value is the position along the segment, 0 at the start and 1 at the end;
    // crossings added later lie on the same scale.
    Start = {start.x, start.y, start.z, 0};
    End = {end.x, end.y, end.z, 1};
    Add(Start);
    Add(End);
}

void TlistSezioneCAD::Add(const TSplitPoint &point)
{
    // Duplicates are judged by parameter, not by distance, so the tolerance is a fraction of the
    // segment's length. The point already in the list stays.
    if (Unique) {
        for (const TSplitPoint &p : m_items)
            if (std::fabs(p.t - point.t) <= Tolerance)
                return;
    }
    if (!Sorted) {
        m_items.push_back(point);
        return;
    }
    // Two parameters closer than 1e-10 count as equal: the newcomer goes after them.
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const TSplitPoint &p) { return p.t - point.t >= 1e-10; });
    m_items.insert(it, point);
}

int TlistSezioneCAD::IntersectSegments(const TRpoint &as, const TRpoint &ae, const TRpoint &bs,
                                       const TRpoint &be, bool zTest, double &tA, double &tB) const
{
    tA = -1;
    tB = -1;
    const double dax = ae.x - as.x, day = ae.y - as.y;
    const double dbx = be.x - bs.x, dby = be.y - bs.y;
    // The cross product of the two plan directions, near 0 when the segments are parallel or one
    // has no length. The parameters then stay at -1.
    const double m = dax * dby - dbx * day;
    if (std::fabs(m) < Tolerance)
        return 0;
    // tA runs from as to ae, but tB runs backwards, from be to bs. For A from (0, 0) to (4, 0) and
    // B from (1, -1) to (1, 3): m = 16, tA = 0.25 and tB = 0.75, which is 3 down from y = 3.
    const double o = be.x - as.x, r = be.y - as.y;
    tA = (dby * o - dbx * r) / m;
    tB = (dax * r - day * o) / m;
    if (zTest) {
        const double za = as.z + (ae.z - as.z) * tA;
        const double zb = be.z + (bs.z - be.z) * tB;
        if (std::fabs(za - zb) > Tolerance)
            return 0;
    }
    // 1 means that the lines cross, possibly outside both segments; limiting the parameters is
    // left to the caller.
    return 1;
}

void TlistSezioneCAD::AddIntersection(const TRpoint &p, const TRpoint &q, bool zTest)
{
    const TRpoint s{Start.x, Start.y, Start.z}, e{End.x, End.y, End.z};
    double tA = 0, tB = 0;
    // q is passed before p because the second parameter is measured from the last point given, so
    // here tB runs from p to q.
    if (IntersectSegments(s, e, q, p, zTest, tA, tB) != 1)
        return;
    // Each segment may be overshot by a thousandth of its length, so the stored t can lie slightly
    // outside 0 to 1.
    if (tA < -0.001 || tA > 1.001 || tB < -0.001 || tB > 1.001)
        return;
    // The point is taken along the list's own segment, so its height is that segment's and not
    // that of the crossing line.
    Add(TSplitPoint{s.x + tA * (e.x - s.x), s.y + tA * (e.y - s.y), s.z + tA * (e.z - s.z), tA});
}

TSplitPoint TlistSezioneCAD::GetPoint(int i) const
{
    // Positions count from 1. Outside the list the answer is a default point, not an exception as
    // in GetFace.
    if (i < 1 || i > Count())
        return TSplitPoint{};
    return m_items[i - 1];
}

// --- TListaFacce3d ------------------------------------------------------------------------

void TListaFacce3d::AddFace(const TEntityRecord &record, int32_t index)
{
    if (record.type() != etShape || !(record.flags() & (kShapeFace | kShapeSolid)))
        return;
    // Faces are kept from highest to lowest by their highest corner: with 5 and 3 in the list, 4
    // goes in before the 3. Heights closer than 1e-10 count as equal and keep the order of
    // arrival.
    const double z = std::max({record.p1().z, record.p2().z, record.p3().z, record.p4().z});
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const TFaceDepth &f) { return z - f.z >= 1e-10; });
    m_items.insert(it, TFaceDepth{index, z});
}

TFaceDepth TListaFacce3d::GetFace(int i) const
{
    if (i < 1 || i > Count())
        throw EListIndexError("Indice di lista fuori dai limiti (" + std::to_string(i) + ")");
    return m_items[i - 1];
}

// --- TListaVerticiPolilinea ---------------------------------------------------------------

namespace {

// Serves both as the joining distance and as the cell edge; Contains relies on this when it
// searches just the neighbouring cells.
constexpr double kVertexJoin = 1e-6;

std::int64_t vertexCell(double v)
{
    const double c = std::floor(v / kVertexJoin);
    // Clamping keeps the conversion to an integer in range. Coordinates beyond about 1e9 share the
    // outermost cells and non-finite ones go to cell 0, which costs time but not correctness, as
    // Contains compares real distances.
    return std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -1e15, 1e15)) : 0;
}

std::uint64_t vertexCellKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // The key is a hash, so different cells may share one; the distance test in Contains sorts out
    // the mix. The unsigned arithmetic wraps by design of the type.
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return h;
}

} // namespace

void TListaVerticiPolilinea::indexVertex(int i) const
{
    const TPolylineVertex &v = m_items[static_cast<size_t>(i)];
    m_cells[vertexCellKey(vertexCell(v.x), vertexCell(v.y), vertexCell(v.z))].push_back(i);
}

void TListaVerticiPolilinea::Add(const TPolylineVertex &vertex)
{
    // The first vertex at a place is kept; the others only ever change through PutVertex and
    // Insert, which clear the last field of the whole list themselves.
    if (Contains(TRpoint{vertex.x, vertex.y, vertex.z}))
        return;
    m_items.push_back(vertex);
    m_items.back().extra2 = 0;
    // The Contains call above has already rebuilt a stale index, so adding this one entry is
    // enough to keep it valid.
    indexVertex(Count() - 1);
}

bool TListaVerticiPolilinea::Contains(const TRpoint &p) const
{
    // The cells hold list positions, which Insert and Delete shift and PutVertex can make wrong.
    // The index is rebuilt here, at the next search, and not at every edit.
    if (!m_cellsValid) {
        m_cells.clear();
        for (int i = 0; i < Count(); ++i)
            indexVertex(i);
        m_cellsValid = true;
    }
    const std::int64_t cx = vertexCell(p.x), cy = vertexCell(p.y), cz = vertexCell(p.z);
    // Two points within 1e-6 can lie on either side of a cell border: 0.9e-6 and 1.1e-6 are in
    // cells 0 and 1. The cell edge equals the joining distance, so one neighbour each way, 27
    // cells in all, is enough.
    for (std::int64_t i = -1; i <= 1; ++i)
        for (std::int64_t j = -1; j <= 1; ++j)
            for (std::int64_t k = -1; k <= 1; ++k) {
                const auto it = m_cells.find(vertexCellKey(cx + i, cy + j, cz + k));
                if (it == m_cells.end())
                    continue;
                for (int n : it->second) {
                    const TPolylineVertex &v = m_items[static_cast<size_t>(n)];
                    if (std::sqrt((v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y) + (v.z - p.z) * (v.z - p.z)) <= kVertexJoin)
                        return true;
                }
            }
    return false;
}

namespace {

TPolylineVertex vertexOf(const TRpoint &p)
{
    return TPolylineVertex{p.x, p.y, p.z, 0, 0};
}

} // namespace

void TListaVerticiPolilinea::AddLine(const TEntityRecord &line)
{
    // Both ends go through Add, so lines joined end to end give their common point once:
    // (0,0)-(1,0) and (1,0)-(1,1) leave three vertices.
    Add(vertexOf(line.p1()));
    Add(vertexOf(line.p2()));
}

void TListaVerticiPolilinea::AddEntity(const TEntityRecord &record)
{
    if (record.type() == etLine) {
        AddLine(record);
    } else if (record.type() == etShape && (record.flags() & kShapeArc)) {
        // An arc gives its three stored points here, not samples along the curve; AddArcPoints
        // does the sampling.
        Add(vertexOf(record.p1()));
        Add(vertexOf(record.p2()));
        Add(vertexOf(record.p3()));
    }
}

void TListaVerticiPolilinea::ArcSamplePoints(const TEntityRecord &record, std::vector<TRpoint> &buffer,
                                             bool forward, int &count) const
{
    if (record.type() != etShape || !(record.flags() & (kShapeArc | kShapeCircle)))
        return;
    const bool circle = record.flags() & kShapeCircle;
    const double start = circle ? 0.0 : record.startAngle();
    const double sweep = circle ? 2 * std::numbers::pi : record.usedSweep();
    if (!std::isfinite(start))
        return;
    // count is the index of the last slot filled and writing starts at count + 1, so with count 0
    // the first slot stays unused. At least three free slots are needed, for the minimum of two
    // intervals.
    const int free = static_cast<int>(buffer.size()) - 1 - std::max(count, 0);
    if (free < 3 || count < 0)
        return;
    const double step = ArcStep * std::numbers::pi / 180.0;
    // n + 1 points must fit the free slots; a tiny or unusable step is coarsened to fit.
    double wanted = (step > 0 && std::isfinite(step)) ? std::round(std::fabs(sweep / step)) + 1 : free - 1.0;
    if (!std::isfinite(wanted) || wanted > free - 1)
        wanted = free - 1;
    // n counts intervals, one more than the rounded quotient: a 90 degree sweep with a step of 10
    // gives n = 10, hence 11 points 9 degrees apart. Dividing the sweep by n puts the last point
    // exactly on the arc's end.
    const int n = std::max(2, static_cast<int>(wanted));
    const double w = sweep / n;
    const TRpoint c = record.p4();
    const double r = record.radius();
    for (int j = 0; j <= n; ++j) {
        // Backwards takes the same points in reverse order, from the end of the arc to its start.
        const int k = forward ? j : n - j;
        const double a = start + k * w;
        buffer[++count] = TRpoint{c.x + r * std::cos(a), c.y + r * std::sin(a), c.z};
    }
}

void TListaVerticiPolilinea::AddArcPoints(const TEntityRecord &record, bool forward)
{
    // One slot more than the points need, because slot 0 is never filled. A refused record leaves
    // count at 0 and adds nothing. On a full circle of ordinary size the last sample meets the
    // first, and Add drops it.
    std::vector<TRpoint> buffer(kArcBufferSlots + 1);
    int count = 0;
    ArcSamplePoints(record, buffer, forward, count);
    for (int i = 1; i <= count; ++i)
        Add(vertexOf(buffer[i]));
}

void TListaVerticiPolilinea::Insert(const TPolylineVertex &vertex, int i)
{
    // Positions count from 1, and Count() + 1 appends. Unlike Add, this does not look for a vertex
    // already at the same place.
    if (i < 1 || i > Count() + 1)
        throw EListIndexError("Indice di lista fuori dai limiti (" + std::to_string(i) + ")");
    m_items.insert(m_items.begin() + (i - 1), vertex);
    m_cellsValid = false;
    ZeroLastField();
}

TPolylineVertex TListaVerticiPolilinea::GetVertex(int i) const
{
    if (i < 1 || i > Count())
        return TPolylineVertex{};
    return m_items[i - 1];
}

void TListaVerticiPolilinea::PutVertex(int i, const TPolylineVertex &vertex)
{
    // A position outside the list replaces nothing, yet the last field of every vertex is still
    // cleared below.
    if (i >= 1 && i <= Count()) {
        m_items[i - 1] = vertex;
        m_cellsValid = false;
    }
    ZeroLastField();
}

void TListaVerticiPolilinea::Delete(int i)
{
    // A position outside the list is ignored. Later vertices move up by one, which makes the
    // positions held in the cells stale.
    if (i >= 1 && i <= Count()) {
        m_items.erase(m_items.begin() + (i - 1));
        m_cellsValid = false;
    }
}

void TListaVerticiPolilinea::ZeroLastField()
{
    for (TPolylineVertex &v : m_items)
        v.extra2 = 0;
}

} // namespace drawing
