// The engine's views: clipping, coordinate read-out and typed input, view direction, zoom and pan.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

// Sums the gaps between the three diagonal entries only. The view setters take a sum below 1e-6 as
// the view already being in place and then leave the records, DefaultZ and the screen alone.
double diagonalDifference(const TMatrix3 &a, const TMatrix3 &b)
{
    return std::fabs(a[0][0] - b[0][0]) + std::fabs(a[1][1] - b[1][1]) + std::fabs(a[2][2] - b[2][2]);
}

// A world window that the scale can be fitted to: points that are not finite numbers would
// leave a window in which nothing can be drawn.
bool finitePlan(std::initializer_list<double> values)
{
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Right-handed: X crossed with Y gives Z. Swapping the arguments flips the result, so the order
// used in ViewFromDirection matters.
TRpoint cross(const TRpoint &a, const TRpoint &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

// --- Clipping ------------------------------------------------------------------------------------

void Tcadeng::SetClipBox(const TRpoint &p1, const TRpoint &p2, int32_t n)
{
    // With fewer than two points the box keeps its former corners. The corners may come in any
    // order, and Z is zeroed because clipping looks at X and Y alone.
    if (n < 2)
        return;
    ClipBoxMin = {std::min(p1.x, p2.x), std::min(p1.y, p2.y), 0};
    ClipBoxMax = {std::max(p1.x, p2.x), std::max(p1.y, p2.y), 0};
}

// One bit for each side the point lies beyond: 1 below, 2 above, 4 left, 8 right. Points on an
// edge count as inside and give 0, and a point below and to the left gives 1 + 4 = 5.
int Tcadeng::ClipOutcode(const TRpoint &p) const
{
    int c = 0;
    if (p.y < ClipBoxMin.y)
        c |= 1;
    else if (p.y > ClipBoxMax.y)
        c |= 2;
    if (p.x < ClipBoxMin.x)
        c |= 4;
    else if (p.x > ClipBoxMax.x)
        c |= 8;
    return c;
}

// Cohen-Sutherland clipping in plan. True means that some part of the segment lies in the box; a
// and b change only when that is so and modify is set, and their Z is left as it was.
bool Tcadeng::ClipSegmentToBox(TRpoint &a, TRpoint &b, bool modify) const
{
    // A NaN fails both comparisons in ClipOutcode and would count as inside, and an infinite end
    // would spoil the interpolation below.
    for (const TRpoint *p : {&a, &b})
        if (!std::isfinite(p->x) || !std::isfinite(p->y))
            return false;
    TRpoint p = a, q = b;
    int ca = ClipOutcode(p), cb = ClipOutcode(q);
    // Each pass moves one end onto a box edge; four edges per end bound the passes.
    for (int pass = 0; pass < 8 && (ca | cb); ++pass) {
        // Both ends lie beyond the same side, so no part can reach the box. Past this test the
        // other end is not beyond the side being handled, which keeps the divisor dy or dx away
        // from zero.
        if (ca & cb)
            return false;
        TRpoint &e = ca ? p : q;
        const int c = ca ? ca : cb;
        // Taken afresh on each pass, since an end may have moved. With a box from 0 to 10, the
        // segment (-5,5) to (15,5) first gets its left end moved to x = 0 and then its right end
        // to x = 10.
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (c & 1) {
            // Here e may be p itself, so the interpolated coordinate is worked out before the edge
            // value overwrites the one it reads. Storing the edge value exactly, not a computed
            // one, makes that side's bit clear in the next outcode.
            e.x = p.x + dx * (ClipBoxMin.y - p.y) / dy;
            e.y = ClipBoxMin.y;
        } else if (c & 2) {
            e.x = p.x + dx * (ClipBoxMax.y - p.y) / dy;
            e.y = ClipBoxMax.y;
        } else if (c & 4) {
            e.y = p.y + dy * (ClipBoxMin.x - p.x) / dx;
            e.x = ClipBoxMin.x;
        } else {
            e.y = p.y + dy * (ClipBoxMax.x - p.x) / dx;
            e.x = ClipBoxMax.x;
        }
        if (ca)
            ca = ClipOutcode(p);
        else
            cb = ClipOutcode(q);
    }
    if (ca | cb)
        return false;
    if (modify) {
        a.x = p.x, a.y = p.y;
        b.x = q.x, b.y = q.y;
    }
    return true;
}

// Returns 0 when the segments meet, 1 when they are parallel or too far apart in Z, 2 when they
// would meet only if extended, and 3 when a record is not a line. For 0 and 2 the outputs ta, tb
// and p are filled, so a caller can still use the meeting point of the extended lines. The
// tolerance is a fraction of each line's length, not a distance.
int32_t Tcadeng::IntersectLines(const TEntityRecord &la, const TEntityRecord &lb, double tolerance, bool checkZ,
                                double &ta, double &tb, TRpoint &p) const
{
    if (la.type() != etLine || lb.type() != etLine)
        return 3;
    const TRpoint a1 = la.p1(), a2 = la.p2(), b1 = lb.p1(), b2 = lb.p2();
    const double dax = a2.x - a1.x, day = a2.y - a1.y, dbx = b2.x - b1.x, dby = b2.y - b1.y;
    // Cramer's rule for a1 + ta * da = b1 + tb * db in plan. Lines (0,0)-(10,0) and (4,-2)-(4,6)
    // give det = -80, ta = 0.4 and tb = 0.25, which puts p at (4,0).
    const double det = dax * (-dby) - (-dbx) * day;
    // Written as a negated test so that a determinant that is NaN is refused along with parallel
    // lines.
    if (!(std::fabs(det) >= 1e-50))
        return 1;
    const double rx = b1.x - a1.x, ry = b1.y - a1.y;
    ta = (rx * (-dby) - (-dbx) * ry) / det;
    tb = (dax * ry - day * rx) / det;
    p = {a1.x + ta * dax, a1.y + ta * day, a1.z + ta * (a2.z - a1.z)};
    // The crossing was found in plan only. Each line's height is interpolated at its own
    // parameter, and a gap above 1e-5 means that the lines pass over each other.
    if (checkZ) {
        const double zb = b1.z + tb * (b2.z - b1.z);
        if (std::fabs(zb - p.z) > 1e-5)
            return 1;
    }
    if (ta < -tolerance || ta > 1 + tolerance || tb < -tolerance || tb > 1 + tolerance)
        return 2;
    return 0;
}

// --- Coordinates for the user -------------------------------------------------------------------

void Tcadeng::FormatCoordinates(const TRpoint &reference, const TRpoint &cursor, QString &text, QString &xText,
                                QString &yText, QString &zText, int32_t kind) const
{
    // Decimals follow the grid step's precision (a step of 0.001 shows four).
    int d = 6;
    if (GridStep > 0 && std::isfinite(GridStep))
        d = 1 - static_cast<int>(std::nearbyint(std::log10(GridStep)));
    // Coarse grids still show three decimals: a step of 10 gives 1 - 1 = 0 before the clamp. The
    // value 6 stands when there is no usable grid step.
    d = std::clamp(d, 3, 20);
    // Set before the switch so that an unknown kind returns with this text and three empty fields.
    text = QStringLiteral("Non disponibile");
    xText.clear();
    yText.clear();
    zText.clear();
    // HalfTurn is the number of display units in pi radians, so a value of 180 turns radians into
    // degrees.
    const double toUnit = HalfTurn / kPi;
    double v[3];
    // Kinds 0 and 1 are Cartesian and 2 and 3 polar, measured from the zero point or from the
    // reference; 4 shows world coordinates. In the relative kinds 1 and 3, Z remains the cursor's
    // own Z and is not a difference.
    switch (kind) {
    case 0:
        v[0] = cursor.x, v[1] = cursor.y, v[2] = cursor.z;
        break;
    case 1:
        v[0] = cursor.x - reference.x, v[1] = cursor.y - reference.y, v[2] = cursor.z;
        break;
    case 2:
        v[0] = std::hypot(cursor.x, cursor.y);
        v[1] = VectorAngle2D(cursor.x, cursor.y) * toUnit;
        v[2] = cursor.z;
        break;
    case 3: {
        const double dx = cursor.x - reference.x, dy = cursor.y - reference.y;
        v[0] = std::hypot(dx, dy);
        v[1] = VectorAngle2D(dx, dy) * toUnit;
        v[2] = cursor.z;
        break;
    }
    case 4: {
        // ViewToWorld changes its argument, so it works on a copy and the cursor stays in view
        // coordinates.
        TRpoint w = cursor;
        ViewToWorld(w);
        v[0] = w.x, v[1] = w.y, v[2] = w.z;
        break;
    }
    default:
        return;
    }
    xText = foundation::FloatToTextN(d, v[0]);
    yText = foundation::FloatToTextN(d, v[1]);
    zText = foundation::FloatToTextN(d, v[2]);
    text = xText + QStringLiteral(", ") + yText + QStringLiteral(", ") + zText;
}

// The distance is measured in space, while the angle is that of the segment's projection in plan.
QString Tcadeng::FormatDistanceAngle(const TRpoint &a, const TRpoint &b) const
{
    const double angle = VectorAngle2D(b.x - a.x, b.y - a.y) * HalfTurn / kPi;
    return foundation::FloatToText3(foundation::Distance3D(a, b)) + u'<' + foundation::FloatToText3(angle) + QChar(0xB0);
}

// Turns typed text into a point in view coordinates. The cursor is written only at the very end,
// so a false result leaves it where it was.
bool Tcadeng::ParseCoordinateInput(TRpoint &cursor, const TRpoint &reference, const QString &xText,
                                   const QString &yText, const QString &zText, int32_t kind) const
{
    // A number beyond the range of a double reads as infinite: no point can lie there.
    auto read = [](const QString &t, double &v) {
        return foundation::TryTextToFloat(t.left(80), v) && std::isfinite(v);
    };
    double x = 0, y = 0, z = 0;
    if (!read(xText, x))
        return false;
    // Kind 0 with an empty Y field means a bare distance from the reference towards the cursor.
    // With the reference at zero, the cursor at (3,4,0) and 10 typed, the direction is (0.6,0.8,0)
    // and the point (6,8,0).
    const bool distanceOnly = kind == 0 && yText.isEmpty();
    if (!distanceOnly && kind >= 0 && kind <= 5) {
        if (!read(yText, y) || !read(zText, z))
            return false;
    }
    TRpoint d{0, 0, 0};
    const double len = foundation::Distance3D(reference, cursor);
    // When the cursor sits on the reference there is no direction; d stays zero, and a bare
    // distance then gives the reference itself.
    if (len >= 1e-10)
        d = {(cursor.x - reference.x) / len, (cursor.y - reference.y) / len, (cursor.z - reference.z) / len};
    TRpoint out{0, 0, 0};
    switch (kind) {
    case 0:
        if (distanceOnly)
            out = {reference.x + x * d.x, reference.y + x * d.y, reference.z + x * d.z};
        else
            out = {x, y, z};
        break;
    case 1:
        out = {reference.x + x, reference.y + y, reference.z + z};
        break;
    case 2: {
        const double t = y * kPi / HalfTurn;
        out = {x * std::cos(t), x * std::sin(t), z};
        break;
    }
    case 3: {
        // The typed angle counts from OrthoAxis and not from the X axis: with the axis along Y, an
        // angle of 0 goes straight up. Z is taken as absolute here, whereas kinds 1 and 5 add it
        // to the reference.
        const double t = y * kPi / HalfTurn, t0 = std::atan2(OrthoAxis.y, OrthoAxis.x);
        out = {reference.x + x * std::cos(t + t0), reference.y + x * std::sin(t + t0), z};
        break;
    }
    case 4:
        out = {x, y, z};
        WorldToView(out);
        break;
    case 5: {
        // The typed values are an offset in world axes. Passing an offset through WorldToView
        // holds only while that call turns without shifting.
        TRpoint r{x, y, z};
        WorldToView(r);
        out = {reference.x + r.x, reference.y + r.y, reference.z + r.z};
        break;
    }
    default:
        break;
    }
    // Finite numbers may still give a point beyond the doubles (a distance of 1e308 at 45
    // degrees): it would reach the drawing as a record that cannot be drawn or measured.
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
        return false;
    cursor = out;
    return true;
}

void Tcadeng::SetInputPoint(const TRpoint &, const TRpoint &point, int32_t n)
{
    // Slot 0 is never filled, so points are numbered from 1. The count follows the latest n, which
    // means that giving point 1 again starts a new sequence.
    if (n <= 0 || n >= static_cast<int32_t>(InputPoints.size()))
        return;
    InputPoints[n] = point;
    InputPointCount = n;
}

void Tcadeng::ShareRaster(const Tcadeng *other)
{
    if (!other)
        return;
    // The visibility flag is taken over even when the other engine has no picture; in that case
    // this engine keeps the raster, origin and scale it had.
    ShowRaster = other->ShowRaster;
    if (ShowRaster && !other->Raster.isNull()) {
        // QImage shares its pixels: nothing is copied and the other engine keeps its picture.
        Raster = other->Raster;
        RasterOrigin = other->RasterOrigin;
        RasterScale = other->RasterScale;
    }
}

// --- View direction ------------------------------------------------------------------------------

void Tcadeng::RotatePoint2D(TRpoint &p, double angle)
{
    // Degrees, counter-clockwise: (1,0) turned by 90 becomes (0,1). Both results wait in locals
    // because each formula needs both old coordinates.
    const double t = angle / 180.0 * kPi, c = std::cos(t), s = std::sin(t);
    const double x = p.x * c - p.y * s, y = p.x * s + p.y * c;
    p.x = x, p.y = y;
}

// A positive angle carries Y towards Z: (0,1,0) turned by 90 becomes (0,0,1).
void Tcadeng::RotateAboutX(TRpoint &p, double angle)
{
    const double t = angle / 180.0 * kPi, c = std::cos(t), s = std::sin(t);
    const double y = p.y * c - p.z * s, z = p.y * s + p.z * c;
    p.y = y, p.z = z;
}

// A positive angle carries Z towards X: (0,0,1) turned by 90 becomes (1,0,0).
void Tcadeng::RotateAboutY(TRpoint &p, double angle)
{
    const double t = angle / 180.0 * kPi, c = std::cos(t), s = std::sin(t);
    const double x = p.x * c + p.z * s, z = -p.x * s + p.z * c;
    p.x = x, p.z = z;
}

// Records are stored in the coordinates of the current view, so a change of view rewrites them.
// Both lists have to get the same turn, or the background would drift away from the drawing.
void Tcadeng::rotateStoredRecords(const TMatrix3 &r)
{
    auto turn = [&](TcadList &list) {
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (TEntityRecord *rec = list.RecordAt(i))
                RotateEntityRecord(*rec, r);
    };
    if (Entities)
        turn(*Entities);
    if (DxfBackground)
        turn(*DxfBackground);
}

// Checks that the rows have unit length and stand at right angles to each other, within 1e-6. The
// transpose is then the inverse, which SetViewMatrix depends on.
bool Tcadeng::isRotation(const TMatrix3 &m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Needed for each entry because a NaN dot product would pass the comparison below.
            if (!std::isfinite(m[i][j]))
                return false;
            const double dot = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-6)
                return false;
        }
    return true;
}

void Tcadeng::SetViewMatrix(const TMatrix3 &matrix, bool zoomAfter)
{
    // The turn is written into the stored records, so a matrix that scales or skews would deform
    // the drawing itself and not just its picture.
    if (!isRotation(matrix))
        return;
    // The transpose takes the records from the old view back to world axes, and the new matrix
    // takes them on from there. It must run while ViewMatrix still holds the old view. Going from
    // 30 to 50 degrees about Z thus turns the records by 20.
    rotateStoredRecords(MultiplyMatrix3(matrix, TransposeMatrix3(ViewMatrix)));
    ViewMatrix = matrix;
    if (zoomAfter)
        ZoomExtents();
    else
        Redraw(true);
}

// The two angles change places in this call: UnitVectorFromAngles takes the azimuth first.
void Tcadeng::DirectionFromAngles(TRpoint &v, double elevation, double azimuth)
{
    UnitVectorFromAngles(v, azimuth, elevation);
}

// The rows of the result are the view's axes in world terms: horizontal to the right, up, and
// towards the eye. An eye at (0,-10,0) looking at the origin gives the rows (1,0,0), (0,0,1) and
// (0,-1,0), so world Z points up on the screen. On failure the matrix is left as the identity.
bool Tcadeng::ViewFromDirection(const TRpoint &eye, const TRpoint &target, TMatrix3 &matrix) const
{
    matrix = IdentityMatrix3();
    const double len = foundation::Distance3D(eye, target);
    if (!(len >= 1e-10) || !std::isfinite(len))
        return false;
    const TRpoint d{(eye.x - target.x) / len, (eye.y - target.y) / len, (eye.z - target.z) / len};
    // Within about a quarter of a degree of vertical, the cross product with world Z nearly
    // vanishes and gives no dependable horizontal axis.
    if (std::fabs(d.z) >= 0.99999)
        return false;
    TRpoint x, y;
    NormalizeVector3(cross({0, 0, 1}, d), x);
    NormalizeVector3(cross(d, x), y);
    matrix = TMatrix3{{{x.x, x.y, x.z}, {y.x, y.y, y.z}, {d.x, d.y, d.z}}};
    return true;
}

void Tcadeng::SetViewFromDirection(const TRpoint &eye, const TRpoint &target, bool zoomAfter)
{
    TMatrix3 m;
    if (!ViewFromDirection(eye, target, m) || !isRotation(m) || diagonalDifference(m, ViewMatrix) < 1e-6)
        return;
    // The target's depth in the new view becomes the default Z. The product overwrites its
    // argument, hence the copy.
    TRpoint t = target;
    MatrixTimesPoint(t, m);
    DefaultZ = t.z;
    SetViewMatrix(m, zoomAfter);
}

void Tcadeng::SetViewPlaneStep(const TRpoint &, const TRpoint &point, int32_t n)
{
    if (n <= 0 || n >= static_cast<int32_t>(InputPoints.size()))
        return;
    TRpoint p = point;
    // Picks arrive in view coordinates but are kept in world ones, since the plane's frame is
    // compared with ViewMatrix and replaces it. The slots are the same ones that SetInputPoint
    // fills, so the two sequences must not be mixed.
    ViewToWorld(p);
    InputPoints[n] = p;
    if (n != 3)
        return;
    TMatrix3 frame;
    if (!PlaneAxesFrom3Points(InputPoints[1], InputPoints[2], InputPoints[3], frame) || !isRotation(frame) ||
        diagonalDifference(frame, ViewMatrix) < 1e-6)
        return;
    // The three points share one plane, so the depth of the first is the depth of all.
    TRpoint first = InputPoints[1];
    MatrixTimesPoint(first, frame);
    DefaultZ = first.z;
    SetViewDirection(frame, true, 0, 0, 0, true);
}

// Takes its three points at once and, unlike SetViewPlaneStep, does not pass them through
// ViewToWorld: they have to be world coordinates already.
void Tcadeng::SetWorkPlane3P(const TRpoint &p1, const TRpoint &p2, bool zoomAfter, const TRpoint &p3)
{
    TMatrix3 frame;
    if (!PlaneAxesFrom3Points(p1, p2, p3, frame) || !isRotation(frame) || diagonalDifference(frame, ViewMatrix) < 1e-6)
        return;
    TRpoint first = p1;
    MatrixTimesPoint(first, frame);
    DefaultZ = first.z;
    SetViewMatrix(frame, zoomAfter);
    // Must follow SetViewMatrix, because the angles are read from the new ViewMatrix.
    UpdateOrbitAngles();
}

// Derives whole-degree orbit angles from the third matrix row, the direction towards the eye. The
// row (0,-1,0) gives elevation 0 and azimuth -90.
bool Tcadeng::UpdateOrbitAngles()
{
    const double a = ViewMatrix[2][0], b = ViewMatrix[2][1], c = ViewMatrix[2][2];
    const double len = std::sqrt(a * a + b * b + c * c);
    // A matrix set from outside with entries that are no numbers leaves the angles as they are.
    if (!(len > 0) || !std::isfinite(len))
        return true;
    // Rounding can push the ratio slightly past 1, where asin would return NaN; the clamp prevents
    // that.
    OrbitElevation = static_cast<int32_t>(std::nearbyint(std::asin(std::clamp(c / len, -1.0, 1.0)) * 180 / kPi));
    OrbitAzimuth = static_cast<int32_t>(std::nearbyint(std::atan2(b, a) * 180 / kPi));
    return true;
}

// --- Zoom and pan ----------------------------------------------------------------------------------

void Tcadeng::ZoomWindow(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (!DrawingOpen)
        return;
    PrevWorldMin = WorldMin;
    PrevWorldMax = WorldMax;
    // The differences are tested as well as the corners: -1e308 and 1e308 are both finite, but the
    // width between them is not.
    if (n < 2 || !(foundation::Distance3D(a, b) >= 1e-20) || !finitePlan({a.x, a.y, b.x, b.y, b.x - a.x, b.y - a.y}))
        return;
    WorldMin = {std::min(a.x, b.x), std::min(a.y, b.y), WorldMin.z};
    WorldMax = {std::max(a.x, b.x), std::max(a.y, b.y), WorldMax.z};
    FitScale();
    Redraw(true);
}

// There is a single earlier window, not a stack, and it is not exchanged with the current one.
void Tcadeng::ZoomPrevious()
{
    if (foundation::Distance3D(WorldMin, PrevWorldMin) + foundation::Distance3D(WorldMax, PrevWorldMax) >= 1e-10) {
        WorldMin = PrevWorldMin;
        WorldMax = PrevWorldMax;
        FitScale();
    } else {
        ShowMessage(TranslateText(QStringLiteral("Non disponibile vista precedente")));
    }
    Redraw(true);
}

void Tcadeng::ZoomByFactor(double factor)
{
    // A factor that is not a positive number would turn the window inside out.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    PrevWorldMin = WorldMin;
    PrevWorldMax = WorldMax;
    // The centre stays fixed and the half sizes are scaled, so a factor above 1 shows more. A
    // window from 0 to 100 with factor 0.5 becomes 25 to 75.
    const double cx = (WorldMin.x + WorldMax.x) / 2, cy = (WorldMin.y + WorldMax.y) / 2;
    const double hx = (WorldMax.x - WorldMin.x) / 2, hy = (WorldMax.y - WorldMin.y) / 2;
    if (!finitePlan({cx - hx * factor, cx + hx * factor, cy - hy * factor, cy + hy * factor, 2 * hx * factor,
                     2 * hy * factor}))
        return;
    WorldMin.x = cx - hx * factor;
    WorldMin.y = cy - hy * factor;
    WorldMax.x = cx + hx * factor;
    WorldMax.y = cy + hy * factor;
    FitScale();
    Redraw(true);
}

void Tcadeng::ZoomAtPoint(const TRpoint &p, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    QPoint px(0, 0);
    WorldToScreen(p, px);
    // Solves for the window that keeps p under the same pixel at the new scale. With p.x = 100 at
    // pixel 200, 0.5 units per pixel and factor 0.5, u is 0.25 and the left edge moves from 0 to
    // 50. YOrigin and YDirection convert the screen row into a count along world Y.
    const double u = UnitsPerPixel * factor;
    const double minX = p.x - px.x() * u, minY = p.y - ((px.y() - YOrigin) * YDirection) * u;
    const double maxX = minX + PixelMaxX * u, maxY = minY + PixelMaxY * u;
    if (!finitePlan({minX, minY, maxX, maxY, maxX - minX, maxY - minY}))
        return;
    PrevWorldMin = WorldMin;
    PrevWorldMax = WorldMax;
    WorldMin.x = minX;
    WorldMin.y = minY;
    WorldMax.x = maxX;
    WorldMax.y = maxY;
    FitScale();
    Redraw(true);
}

void Tcadeng::PanStep(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (!DrawingOpen || n < 2)
        return;
    // The window moves against the drag so that the drawing follows it: from x = 10 to x = 30
    // gives dx = -20, and what lay at 10 then appears where 30 was.
    const double dx = a.x - b.x, dy = a.y - b.y;
    if (!finitePlan({WorldMin.x + dx, WorldMin.y + dy, WorldMax.x + dx, WorldMax.y + dy}))
        return;
    PrevWorldMin = WorldMin;
    PrevWorldMax = WorldMax;
    // Both corners shift equally, so the scale still holds and FitScale is not called.
    WorldMin.x += dx;
    WorldMin.y += dy;
    WorldMax.x += dx;
    WorldMax.y += dy;
    drawing::NotifyClientViewChanged(1);
    Redraw(true);
}

} // namespace kelvast
