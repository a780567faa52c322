// 3D points, directions, rotations, planes and circles, and the moves that place one entity record.
#include "drawing/core/cad_librerie.h"

#include <cmath>
#include <numbers>

namespace drawing {

namespace {

// Works out plan and space geometry on bare points and 3x3 matrices, then applies it to entity
// records, changing them in place. The vector helpers feed the matrix builders;
// PlaneAxesFrom3Points tells CircleThrough3Points which way three points turn, and that function
// re-derives arcs and circles once their points have been scaled or, for arcs, rotated.
// PlaceEntityRecord chains the move, scale and rotate steps for one record. Nothing is kept
// between calls, and lengths or sines below small fixed limits count as degenerate.
constexpr double kPi = std::numbers::pi;

TRpoint sub(const TRpoint &a, const TRpoint &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TRpoint scaled(const TRpoint &a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

double dot(const TRpoint &a, const TRpoint &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TRpoint cross(const TRpoint &a, const TRpoint &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const TRpoint &a)
{
    return std::sqrt(dot(a, a));
}

TMatrix3 rows(const TRpoint &r0, const TRpoint &r1, const TRpoint &r2)
{
    return TMatrix3{{{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}}};
}

// The record's points of one type: count of points starting at point 1.
int pointsOfType(int absType)
{
    switch (absType) {
    case 1:
        return 2;
    case 2:
    case 5:
        return 1;
    case 4:
    case 123:
        return 4;
    default:
        return 0;
    }
}

// Indexed from 0 by loops that run up to pointsOfType, so the order must stay p1 to p4 and no
// count there may exceed 4.
constexpr int kPointOffsets[4] = {TEntityRecord::kOffP1, TEntityRecord::kOffP2,
                                  TEntityRecord::kOffP3, TEntityRecord::kOffP4};

// Rebuilds a type-4 arc or circle from its (already transformed) points 1..3.
void rebuildCircle(TEntityRecord &r, bool arc)
{
    // The outputs start from the record's own values because CircleThrough3Points may return
    // early; a degenerate shape then gets its old radius and angles written back. p2 is only read
    // there, so it is not stored again, while p1 and p3 may come back exchanged.
    TRpoint p1 = r.p1(), p2 = r.p2(), p3 = r.p3(), centre = r.p4();
    double radius = r.radius(), start = r.startAngle(), sweep = r.sweep();
    CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, arc);
    r.setP1(p1);
    r.setP3(p3);
    r.setP4(centre);
    r.setRadius(radius);
    r.setStartAngle(start);
    r.setSweep(sweep);
}

} // namespace

TMatrix3 IdentityMatrix3()
{
    return TMatrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// For a rotation the transpose is also the inverse, which AxisRotationMatrix uses to undo its
// alignment steps.
TMatrix3 TransposeMatrix3(const TMatrix3 &m)
{
    TMatrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = m[j][i];
    return t;
}

// The product applies b first and then a when it multiplies a point.
TMatrix3 MultiplyMatrix3(const TMatrix3 &a, const TMatrix3 &b)
{
    TMatrix3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return c;
}

// The result is complete before out is assigned, so out may be the same variable as v.
void NormalizeVector3(const TRpoint &v, TRpoint &out)
{
    const double l = length(v);
    out = l <= 1e-10 ? TRpoint{} : scaled(v, 1.0 / l);
}

void UnitVectorFromAngles(TRpoint &out, double azimuthDeg, double elevationDeg)
{
    const double a = azimuthDeg * kPi / 180.0;
    const double e = elevationDeg * kPi / 180.0;
    NormalizeVector3(TRpoint{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)}, out);
}

double VectorAngle2D(double dx, double dy)
{
    // A near-vertical direction is settled here, before the division by dx.
    if (std::fabs(dx) < 1e-10)
        return dy < 0 ? 1.5 * kPi : 0.5 * kPi;
    // atan only covers -90 to 90 degrees, so the left half gets 180 added and the lower right
    // quarter 360. For (-1, -1) it gives 45 + 180 = 225 degrees, for (1, -1) -45 + 360 = 315.
    const double t = std::atan(dy / dx);
    if (dx < 0)
        return t + kPi;
    return dy < 0 ? t + 2 * kPi : t;
}

double LineOffsetOfPoint(const TEntityRecord &line, const TRpoint &p)
{
    if (line.type() != etLine)
        return 0.0;
    const TRpoint a = line.p1(), b = line.p2();
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l = std::hypot(dx, dy);
    if (l < 1e-20)
        return 0.0;
    // The plan cross product of the line's direction with the vector from p1, divided by the
    // line's length. For a line from (0, 0) to (10, 0) and the point (5, 3) it is 3 * 10 / 10 = 3.
    return ((p.x - a.x) * -dy + (p.y - a.y) * dx) / l;
}

double AngleBetweenLineRecords(const TEntityRecord &a, const TEntityRecord &b)
{
    if (a.type() != etLine || b.type() != etLine)
        return 0.0;
    const TRpoint da = sub(a.p2(), a.p1()), db = sub(b.p2(), b.p1());
    return VectorAngle2D(db.x, db.y) - VectorAngle2D(da.x, da.y);
}

TRpoint &MatrixTimesPoint(TRpoint &v, const TMatrix3 &m)
{
    // Each row needs all three old coordinates, so they are copied before v is overwritten.
    const TRpoint p = v;
    v.x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
    v.y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
    v.z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
    return v;
}

void AxisRotationMatrix(const TRpoint &p1, const TRpoint &p2, TMatrix3 &m, double theta)
{
    m = IdentityMatrix3();
    TRpoint u = sub(p2, p1);
    const double l = length(u);
    if (l < 1e-50)
        return;
    u = scaled(u, 1.0 / l);
    const double a = u.x, b = u.y, c = u.z;
    // d is the length of u's projection on the yz plane. When it vanishes, u lies along the x
    // axis, and A stays the identity to avoid dividing by zero.
    const double d = std::sqrt(b * b + c * c);
    TMatrix3 A = IdentityMatrix3();
    if (d > 1e-50)
        A = TMatrix3{{{1, 0, 0}, {0, c / d, b / d}, {0, -b / d, c / d}}};
    const TMatrix3 B{{{d, 0, a}, {0, 1, 0}, {-a, 0, d}}};
    const TMatrix3 C{{{std::cos(theta), -std::sin(theta), 0}, {std::sin(theta), std::cos(theta), 0}, {0, 0, 1}}};
    // A·B carries the z axis onto u. Read from right to left, the product brings u onto z, turns
    // by theta about z, and carries z back onto u.
    m = MultiplyMatrix3(MultiplyMatrix3(MultiplyMatrix3(MultiplyMatrix3(A, B), C), TransposeMatrix3(B)),
                        TransposeMatrix3(A));
}

bool PlaneAxesFrom3Points(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, TMatrix3 &m)
{
    const TRpoint u = sub(p2, p1), v = sub(p3, p1);
    const double lu = length(u), lv = length(v);
    if (lu < 1e-10 || lv < 1e-10)
        return false;
    const TRpoint ex = scaled(u, 1.0 / lu);
    // Both edges have unit length here, so the length of w is the sine of the angle between them.
    // The limit below therefore tests how nearly the points are in line, whatever their distances.
    const TRpoint w = cross(ex, scaled(v, 1.0 / lv));
    const double lw = length(w);
    if (lw < 1e-10)
        return false;
    const TRpoint ez = scaled(w, 1.0 / lw);
    const TRpoint ey = cross(ez, ex);
    m = rows(ex, ey, ez);
    return true;
}

void CircleThrough3Points(TRpoint &p1, TRpoint &p2, TRpoint &p3, TRpoint &centre, double &radius,
                          double &start, double &sweep, bool arc)
{
    TMatrix3 axes;
    if (!PlaneAxesFrom3Points(p1, p2, p3, axes))
        return;
    // A normal pointing down means the points turn clockwise in plan. Exchanging the ends makes
    // the path counter-clockwise, as the sweep formula expects, and keeps p2 in the middle. It
    // must precede the edge directions, which are taken from the new order.
    if (axes[2][2] < 0)
        std::swap(p1, p3);
    centre.z = (p1.z + p2.z + p3.z) / 3.0;
    double e1x = p2.x - p1.x, e1y = p2.y - p1.y;
    double e2x = p3.x - p2.x, e2y = p3.y - p2.y;
    const double l1 = std::hypot(e1x, e1y), l2 = std::hypot(e2x, e2y);
    if (l1 < 1e-10 || l2 < 1e-10)
        return;
    e1x /= l1, e1y /= l1, e2x /= l2, e2y /= l2;
    const double r = e1x * e2y - e1y * e2x;
    if (std::fabs(r) < 1e-10)
        return;
    // The centre lies on the perpendicular bisectors of both edges, so its product with each unit
    // edge equals that of the edge's midpoint. These are two linear equations in cx and cy, solved
    // with r, the sine of the turn at p2, as determinant.
    const double b1 = e1x * (p1.x + p2.x) / 2 + e1y * (p1.y + p2.y) / 2;
    const double b2 = e2x * (p2.x + p3.x) / 2 + e2y * (p2.y + p3.y) / 2;
    const double cx = (b1 * e2y - b2 * e1y) / r;
    const double cy = (e1x * b2 - e2x * b1) / r;
    centre.x = cx;
    centre.y = cy;
    radius = (std::hypot(p1.x - cx, p1.y - cy) + std::hypot(p2.x - cx, p2.y - cy) +
              std::hypot(p3.x - cx, p3.y - cy)) / 3.0;
    if (arc) {
        start = VectorAngle2D(p1.x - cx, p1.y - cy);
        const double e = VectorAngle2D(p3.x - cx, p3.y - cy);
        const double m = VectorAngle2D(p2.x - cx, p2.y - cy);
        // If the angles do not rise from start through the middle to the end, the arc crosses 0
        // and needs a full turn added. With start 270, middle 0 and end 90 degrees, the sweep is
        // 90 - 270 + 360 = 180.
        sweep = (start > m || m > e) ? e - start + 2 * kPi : e - start;
    } else {
        start = 0.0;
        sweep = 2 * kPi;
    }
}

void MoveEntityRecord(TEntityRecord &record, double dx, double dy, double dz)
{
    const int n = pointsOfType(record.absType());
    for (int i = 0; i < n; ++i) {
        TRpoint p = record.pointAt(kPointOffsets[i]);
        record.setPointAt(kPointOffsets[i], {p.x + dx, p.y + dy, p.z + dz});
    }
}

void ScaleEntityRecord(const TRpoint &base, const TRpoint &u, bool perAxis, double sx, double sy,
                       double sz, TEntityRecord &record)
{
    auto scalePoint = [&](int offset) {
        TRpoint p = record.pointAt(offset);
        if (perAxis) {
            p = {(p.x - base.x) * sx + base.x, (p.y - base.y) * sy + base.y, (p.z - base.z) * sz + base.z};
        } else {
            // Only the part of the offset along u changes, by sx - 1 times itself. With base at
            // the origin, u = (1, 0, 0) and sx = 2, the point (4, 3, 0) gets t = 4 and becomes (8,
            // 3, 0). u enters twice, so it must have unit length.
            const double t = dot(sub(p, base), u) * (sx - 1.0);
            p = {p.x + t * u.x, p.y + t * u.y, p.z + t * u.z};
        }
        record.setPointAt(offset, p);
    };
    // Absolute values keep sizes positive when a factor mirrors: 2 and -4 give 3. The directional
    // mode also reads sy here, though its points ignore it.
    const double sizeFactor = (std::fabs(sx) + std::fabs(sy)) / 2.0;
    // Hidden records (negative type) are scaled like shown ones: they stay part of the drawing
    // and must land where the rest of the scaled selection lands.
    switch (record.absType()) {
    case 1:
        scalePoint(TEntityRecord::kOffP1);
        scalePoint(TEntityRecord::kOffP2);
        break;
    case 2:
        scalePoint(TEntityRecord::kOffP1);
        record.setTextHeight(record.textHeight() * sizeFactor);
        break;
    case 3:
        scalePoint(TEntityRecord::kOffP1);
        break;
    case 4:
        // All points must be scaled before the rebuild, which derives centre, radius and angles
        // from p1 to p3 and so replaces the scaled p4 unless they are degenerate.
        for (int off : kPointOffsets)
            scalePoint(off);
        if (record.flags() & kShapeArc)
            rebuildCircle(record, true);
        if (record.flags() & kShapeCircle)
            rebuildCircle(record, false);
        break;
    case 5:
        scalePoint(TEntityRecord::kOffP1);
        record.setNodeSize(record.nodeSize() * sizeFactor);
        break;
    case 123:
        for (int off : kPointOffsets)
            scalePoint(off);
        break;
    default:
        break;
    }
}

void RotateEntityRecord(TEntityRecord &record, const TMatrix3 &m)
{
    const int type = record.absType();
    const int n = pointsOfType(type);
    // Kept because the loop overwrites p1, and the text branch compares its direction about the
    // origin before and after.
    const TRpoint before = record.p1();
    for (int i = 0; i < n; ++i) {
        TRpoint p = record.pointAt(kPointOffsets[i]);
        record.setPointAt(kPointOffsets[i], MatrixTimesPoint(p, m));
    }
    if (type == 2 && record.textHeight() > 0) {
        const TRpoint after = record.p1();
        const double a = VectorAngle2D(before.x, before.y);
        const double a2 = VectorAngle2D(after.x, after.y);
        double angle = record.textAngle() + (a2 - a) * 180.0 / kPi;
        // Drops whole turns but keeps the sign, so the angle ends strictly between -360 and 360:
        // 390 becomes 30 and -400 becomes -40.
        angle -= std::trunc(angle / 360.0) * 360.0;
        record.setTextAngle(angle);
    }
    // Under a rotation these two terms vanish only if horizontal planes stay horizontal; then the
    // stored start angle can be worked out again in plan. Circles need no rebuild, since p4 turns
    // with the other points and the radius does not change.
    if (type == 4 && (record.flags() & kShapeArc) && std::fabs(m[2][0]) + std::fabs(m[2][1]) < 1e-10)
        rebuildCircle(record, true);
}

void PlaceEntityRecord(const TRpoint &base, const TRpoint &insertion, const TMatrix3 &m, double sx,
                       double sy, double sz, TEntityRecord &record)
{
    // Scaling and rotation both work about the origin, so the base point must be brought there
    // first. With base (1, 1), factors 2, a quarter turn and insertion (10, 0), the point (3, 1)
    // goes to (2, 0), (4, 0), (0, 4) and finally (10, 4).
    MoveEntityRecord(record, -base.x, -base.y, -base.z);
    ScaleEntityRecord(TRpoint{}, TRpoint{}, true, sx, sy, sz, record);
    RotateEntityRecord(record, m);
    MoveEntityRecord(record, insertion.x, insertion.y, insertion.z);
}

} // namespace drawing
