// Composite entities built from plain records: linear and angular dimensions, fitted splines,
// labelled polygons, rectangles, ellipses by semi-axes and through five points.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/CurveObj.h"
#include "drawing/core/cad_librerie.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;
// Limit in characters for a prefix, a suffix, a comment and the text composed from them.
constexpr int kTextRoom = 80;

double length3(const TRpoint &v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TRpoint minus(const TRpoint &a, const TRpoint &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Moves p by k times d; with k = 1 it also serves as a plain vector sum.
TRpoint along(const TRpoint &p, const TRpoint &d, double k)
{
    return {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
}

// A vector too short to have a direction gives zero instead of a division by almost nothing.
// Callers rely on this for coinciding points.
TRpoint unit(const TRpoint &v)
{
    const double l = length3(v);
    return l > 1e-10 ? TRpoint{v.x / l, v.y / l, v.z / l} : TRpoint{0, 0, 0};
}

// The end point plus (x, 0) turned by `degrees` in plan.
TRpoint turnedFrom(const TRpoint &end, double x, double degrees)
{
    TRpoint v{x, 0, 0};
    Tcadeng::RotatePoint2D(v, degrees);
    return {end.x + v.x, end.y + v.y, end.z};
}

} // namespace

// --- Linear dimension ---------------------------------------------------------------------------

int32_t Tcadeng::AddLinearDimension(TRpoint p1, TRpoint p2, bool store, bool asGroup, int32_t arrowKind, int32_t layer,
                                    int32_t decimals, double offset, double factor, double textHeight,
                                    bool usePlacement, const QString &suffix, const QString &prefix,
                                    const TRpoint &placement)
{
    const QString pre = prefix.left(kTextRoom), post = suffix.left(kTextRoom);
    const double l = length3(minus(p2, p1));
    // Written as a negation so that a NaN length is refused too.
    if (!(l >= 1e-10))
        return -1;
    double a = VectorAngle2D(p2.x - p1.x, p2.y - p1.y) * 180 / kPi;
    // The text always reads from left to right.
    if (a > 90 && a < 271)
        std::swap(p1, p2);
    // Must follow the swap, since it depends on the direction. For a flat dimension it is the unit
    // normal on the left of P1 to P2: from (0, 0) to (10, 0) it is (0, 1), and a placement at (4,
    // 3) gives an offset of 3.
    const TRpoint n{-(p2.y - p1.y) / l, (p2.x - p1.x) / l, (p2.z - p1.z) / l};
    if (usePlacement)
        offset = (placement.x - p1.x) * n.x + (placement.y - p1.y) * n.y + (placement.z - p1.z) * n.z;
    // Measured again because the swap turns the direction by half a turn.
    a = VectorAngle2D(p2.x - p1.x, p2.y - p1.y) * 180 / kPi;

    QString text;
    // A negative kind leaves the measured length out of the text, and its absolute value picks the
    // marks. AddFittedSpline passes -4 to get a bare label without marks.
    if (arrowKind < 0) {
        text = pre + QLatin1Char(' ') + post;
        arrowKind = -arrowKind;
    } else {
        // The length was taken before the offset is applied; 2.5 with factor 100 is written as
        // 250.
        text = pre + foundation::FloatToTextN(decimals, l * factor) + QLatin1Char(' ') + post;
    }
    text = text.left(kTextRoom);

    TEntityRecord line;
    // A scratch record, not stored, whose only use is to carry the ends through OffsetLine. If the
    // offset fails the dimension stays on the measured points.
    AddLine(p1, p2, -1, false, line);
    line.setLayer(layer);
    if (std::fabs(offset) > 1e-10 && OffsetLine(line, p1, false, offset)) {
        p1 = line.p1();
        p2 = line.p2();
    }
    const TRpoint d = minus(p2, p1);
    const int32_t head = asGroup ? AddGroupHead(QStringLiteral("QUOTA"), 0, store, TGroupAttributes{}, layer) : -1;

    // The share of the line taken by the text, each character counted as one text height wide. Six
    // characters of height 2 on a length of 40 give g = 0.3 and s = 0.35, so the pieces cover 0 to
    // 0.35 and 0.65 to 1.
    double g = text.size() * textHeight / l;
    double s = (1 - g) / 2;
    const bool inside = s >= 0;
    // The text is longer than the line: the two pieces meet in the middle, and the text starts at
    // P1, beside the line instead of in it.
    if (!inside) {
        s = 0.5;
        g = 0;
    }
    const TRpoint e1 = along(p1, d, s), e2 = along(p1, d, s + g);
    TEntityRecord r;
    AddLine(p1, e1, layer, store, r);
    AddLine(e2, p2, layer, store, r);
    // In the gap the text is lowered by half its height so that the line meets it at mid height.
    const TRpoint at = inside ? along(e1, n, -textHeight / 2) : along(p1, n, textHeight / 2);
    AddText(at, layer, text.trimmed().isEmpty() ? QString() : text, textHeight, a, true, store, r);

    const double h = textHeight;
    // A stroke half a text height long, square to the dimension line and centred on its end.
    auto tick = [&](const TRpoint &end) {
        TRpoint u{0, -h / 4, 0}, v{0, h / 4, 0};
        RotatePoint2D(u, a);
        RotatePoint2D(v, a);
        AddLine({end.x + u.x, end.y + u.y, end.z}, {end.x + v.x, end.y + v.y, end.z}, layer, store, r);
    };
    // The two barb corners of an arrowhead at an end: pointing inwards from P1 and from P2.
    auto barbs = [&](const TRpoint &end, bool first, TRpoint &c1, TRpoint &c2) {
        // Each barb is half a text height long, 30° off the line. The signs of the turns are
        // exchanged for the second end so that c1 lies on the same side of the line at both.
        if (first) {
            c1 = turnedFrom(end, h / 2, a - 30);
            c2 = turnedFrom(end, h / 2, a + 30);
        } else {
            c1 = turnedFrom(end, -h / 2, a + 30);
            c2 = turnedFrom(end, -h / 2, a - 30);
        }
    };
    for (int k = 0; k < 2; ++k) {
        const TRpoint end = k == 0 ? p1 : p2;
        TRpoint c1, c2;
        switch (arrowKind) {
        case 1:
            tick(end);
            break;
        case 2:
            barbs(end, k == 0, c1, c2);
            // The last two corners are the same point, so the solid is a filled triangle with its
            // tip at the end.
            AddSolid(c1, c2, end, end, layer, store, r);
            break;
        case 3:
            // Three points at a quarter of the text height from the end define a circle of that
            // radius around it.
            AddCircle3P({end.x + h / 4, end.y, end.z}, {end.x, end.y + h / 4, end.z}, {end.x - h / 4, end.y, end.z}, layer,
                        false, store, r);
            break;
        case 5:
            barbs(end, k == 0, c1, c2);
            AddLine(end, c1, layer, store, r);
            AddLine(end, c2, layer, store, r);
            break;
        // Other kinds, 4 among them, draw no mark.
        default:
            break;
        }
    }
    if (asGroup)
        AddGroupEnd(store);
    return head;
}

// --- Fitted spline ------------------------------------------------------------------------------

int32_t Tcadeng::AddFittedSpline(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup,
                                 bool closed, double textHeight, const QString &comment, int32_t layer,
                                 int32_t subdivisions, double step)
{
    const QString text = comment.left(kTextRoom);
    const double textLength = text.size() * textHeight;
    const bool hasText = !text.isEmpty() && textLength > 1e-10;
    if (count <= 1 || count >= static_cast<int32_t>(points.size()) || !(subdivisions != 0 || step > 1e-10))
        return -1;
    auto P = [&](int32_t i) -> const TRpoint & { return points[static_cast<size_t>(i)]; };

    int32_t head = -1;
    if (asGroup)
        head = text.isEmpty() ? AddPolylineHead(layer, true, store)
                              : AddGroupHead(QStringLiteral("CURVA:") + text, 0, store, TGroupAttributes{}, layer);
    TEntityRecord r;
    // Two points need no curve: a plain line, or a dimension whose text is the comment.
    if (count == 2) {
        if (hasText && length3(minus(P(2), P(1))) > 1e-10)
            AddLinearDimension(P(1), P(2), store, false, -4, layer, 2, 0, 1, textHeight, false, QString(), text, {});
        else
            AddLine(P(1), P(2), layer, store, r);
        if (asGroup)
            AddGroupEnd(store);
        return head;
    }

    // Tangents: the end chords, and at inner points the mean direction of the two chords scaled
    // to the shorter one.
    std::vector<TRpoint> t(static_cast<size_t>(count) + 1);
    // Chords (4, 0) and (0, 2) have the mean direction (0.71, 0.71) and the shorter length 2, so
    // the tangent is (1.41, 1.41). If the chords are opposite the sum vanishes and the tangent is
    // zero.
    auto blended = [&](const TRpoint &next, const TRpoint &previous) {
        const TRpoint b = unit(along(unit(next), unit(previous), 1));
        const double k = std::min(length3(next), length3(previous));
        return TRpoint{b.x * k, b.y * k, b.z * k};
    };
    t[1] = minus(P(2), P(1));
    t[static_cast<size_t>(count)] = minus(P(count), P(count - 1));
    // No piece is drawn from the last point to the first, so a closed curve needs its last point
    // to repeat the first. The shared tangent then lets the curve pass the joint without a corner.
    if (closed)
        t[1] = t[static_cast<size_t>(count)] = blended(minus(P(2), P(1)), minus(P(1), P(count - 1)));
    int32_t longest = 1;
    double longestChord = -1;
    for (int32_t i = 1; i < count; ++i) {
        const double q = length3(minus(P(i + 1), P(i)));
        // Of equally long chords the first keeps the comment; the start value of -1 lets even a
        // zero chord count.
        if (q > longestChord) {
            longestChord = q;
            longest = i;
        }
        if (i >= 2)
            t[static_cast<size_t>(i)] = blended(minus(P(i + 1), P(i)), minus(P(i), P(i - 1)));
    }

    // Hermite interpolation on span i: s = 0 gives P(i) and s = 1 gives P(i + 1). At s = 0.5 the
    // weights are 0.5 for both points, 0.125 for the first tangent and -0.125 for the second.
    auto curve = [&](int32_t i, double s) {
        const double s2 = s * s, s3 = s2 * s;
        const double h00 = 2 * s3 - 3 * s2 + 1, h01 = -2 * s3 + 3 * s2, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
        const TRpoint &a = P(i), &b = P(i + 1), &ta = t[static_cast<size_t>(i)], &tb = t[static_cast<size_t>(i + 1)];
        return TRpoint{h00 * a.x + h01 * b.x + h10 * ta.x + h11 * tb.x, h00 * a.y + h01 * b.y + h10 * ta.y + h11 * tb.y,
                       h00 * a.z + h01 * b.z + h10 * ta.z + h11 * tb.z};
    };
    for (int32_t i = 1; i < count; ++i) {
        const double q = length3(minus(P(i + 1), P(i)));
        int32_t m = subdivisions;
        if (m < 1) {
            const double v = q / step;
            // A length of 7.2 at step 2 gives 3.6, rounded to 4, plus 1: 5 lines. NaN, from 0 / 0,
            // gives 1, and large or infinite values are caught before the cast, which could not
            // hold them.
            m = v != v ? 1 : v >= 999 ? 1000 : static_cast<int32_t>(std::nearbyint(v)) + 1;
        }
        // The limit holds for the caller's subdivisions as well.
        m = std::min(m, 1000);
        // On the longest span the comment stands in a gap of the curve: the lines that end at
        // points j0 + 1 .. j1 - 1 are left out and the comment spans points j0 to j1 - 1.
        int32_t j0 = m + 1, j1 = m + 1;
        const bool gap = hasText && i == longest && q > textLength;
        if (gap) {
            // With q = 10, textLength = 4 and m = 10, j0 is 3 and j1 is 9: the lines ending at
            // points 4 to 8 are left out and the comment runs from point 3 to point 8.
            j0 = static_cast<int32_t>(std::trunc((q - textLength) * m / (2 * q)));
            j1 = static_cast<int32_t>(std::trunc((q + textLength) * m / (2 * q))) + 2;
        }
        TRpoint previous = curve(i, 0);
        for (int32_t j = 1; j <= m; ++j) {
            const TRpoint p = curve(i, static_cast<double>(j) / m);
            if (!(gap && j > j0 && j < j1))
                AddLine(previous, p, layer, store, r);
            // Advances through the gap too, so that the first line after it starts at the gap's
            // far edge and does not cross it.
            previous = p;
        }
        if (gap)
            AddLinearDimension(curve(i, static_cast<double>(std::max(j0, 0)) / m),
                               curve(i, static_cast<double>(std::min(m, j1 - 1)) / m), store, false, -4, layer, 2, 0, 1,
                               textHeight, false, QString(), text, {});
    }
    if (asGroup)
        AddGroupEnd(store);
    return head;
}

// --- Polygon, rectangle, ellipses ------------------------------------------------------------------

int32_t Tcadeng::AddPolygon(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup, double angle,
                            double textHeight, const QString &comment, int32_t layer)
{
    if (count <= 2 || count >= static_cast<int32_t>(points.size()))
        return -1;
    const int32_t head = asGroup ? AddGroupHead(QStringLiteral("POLIGONO"), 0, store, TGroupAttributes{}, layer) : -1;
    TEntityRecord r;
    for (int32_t i = 1; i < count; ++i)
        AddLine(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)], layer, store, r);
    const QString text = comment.left(kTextRoom);
    if (!text.isEmpty()) {
        TRpoint c{0, 0, 0};
        for (int32_t i = 1; i < count; ++i)
            c = along(c, points[static_cast<size_t>(i)], 1);
        // The mean of the corners; the closing point is left out so that the first corner does not
        // count twice.
        c = {c.x / (count - 1), c.y / (count - 1), c.z / (count - 1)};
        const QPointF extent = TextExtentWorld(text, textHeight);
        // Shifted back by half the text's extent so that its middle falls on the mean point.
        AddText({c.x - extent.x() / 2, c.y - extent.y() / 2, c.z}, layer, text, textHeight, angle, true, store, r);
    }
    if (asGroup)
        AddGroupEnd(store);
    return head;
}

// Builds the corners from the first two input points and joins them as c4, c3, c2, c1 and back to
// c4, between a polyline head and its end.
void Tcadeng::AddRectangleBxH(int32_t mode, double length, double width)
{
    TRpoint c1, c2, c3, c4;
    RectangleCorners(InputPoints[1], InputPoints[2], length, width, mode, c1, c2, c3, c4);
    AddPolylineHead(CurrentLayer, true, true);
    TEntityRecord r;
    AddLine(c4, c3, CurrentLayer, true, r);
    AddLine(c3, c2, CurrentLayer, true, r);
    AddLine(c2, c1, CurrentLayer, true, r);
    AddLine(c1, c4, CurrentLayer, true, r);
    AddGroupEnd(true);
}

// Draws the arc from startAngle to endAngle as 400 lines. All angles are in radians, and both
// semi-axes must be at least 1e-10, which also refuses NaN.
int32_t Tcadeng::AddEllipse(const TRpoint &centre, int32_t layer, bool store, bool asGroup, double rotation,
                            double endAngle, double startAngle, double semiAxisY, double semiAxisX)
{
    if (!(semiAxisX >= 1e-10) || !(semiAxisY >= 1e-10))
        return -1;
    const int32_t head = asGroup ? AddPolylineHead(layer, true, store) : -1;
    // The number of lines is fixed, so a shorter arc is drawn more finely; a full turn gives 0.9°
    // per line.
    const double step = (endAngle - startAngle) / 400;
    // RotatePoint2D takes degrees.
    const double degrees = rotation * 180 / kPi;
    auto at = [&](double t) {
        TRpoint p{semiAxisX * std::cos(t), semiAxisY * std::sin(t), 0};
        RotatePoint2D(p, degrees);
        return TRpoint{centre.x + p.x, centre.y + p.y, centre.z};
    };
    TEntityRecord r;
    TRpoint previous = at(startAngle);
    for (int i = 1; i <= 400; ++i) {
        // Computed from the start each time, so rounding errors do not add up over the 400 steps.
        const TRpoint p = at(startAngle + i * step);
        AddLine(previous, p, layer, store, r);
        previous = p;
    }
    if (asGroup)
        AddGroupEnd(store);
    return head;
}

// Stores points until the fifth arrives, then fits an ellipse through their x and y and draws it
// with its centre and axes as one group.
void Tcadeng::AddEllipse5P(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n != 5)
        return;
    TEllisse ellipse;
    double z = 0;
    for (int32_t i = 1; i <= 5; ++i) {
        ellipse.SetPoint(i, InputPoints[static_cast<size_t>(i)].x, InputPoints[static_cast<size_t>(i)].y);
        z += InputPoints[static_cast<size_t>(i)].z;
    }
    // The ellipse is flat, so it is drawn at the mean height of the five points.
    z /= 5;
    // The index of the last outline point. Fewer than two lines, or an index past the outline,
    // ends here, before a group is opened.
    const int32_t last = ellipse.BuildOutline(z);
    if (last < 2 || last >= static_cast<int32_t>(ellipse.outline.size()))
        return;
    const int32_t layer = CurrentLayer;
    // Axis lines go ten layers up, as the circles made of segments do: never past the last layer.
    const int32_t axisLayer = std::min(layer + 10, 999);
    double cx, cy, x[4], y[4];
    ellipse.AxisEndPoints(cx, cy, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
    AddGroupHead(QStringLiteral("PLOTRAENT=@@CERCHIO3D"), 0, true, TGroupAttributes{}, layer);
    TEntityRecord r;
    AddNode({cx, cy, z}, layer, CentreMarkerNodeNumber, -10, 0, true, r);
    // Four half axes, each from the centre to one axis end.
    for (int k = 0; k < 4; ++k)
        AddLine({cx, cy, z}, {x[k], y[k], z}, axisLayer, true, r);
    for (int32_t i = 0; i < last; ++i)
        AddLine(ellipse.outline[static_cast<size_t>(i)], ellipse.outline[static_cast<size_t>(i + 1)], layer, true, r);
    AddGroupEnd(true);
}

// --- Angular dimension -----------------------------------------------------------------------------

int32_t Tcadeng::AddAngularDimension(TRpoint p1, TRpoint p2, bool store, bool asGroup, int32_t kind, int32_t layer,
                                     int32_t digits, double radius, double textHeight, bool radiusFromP4,
                                     const QString &suffix, const QString &prefix, TRpoint p4, TRpoint p3)
{
    p1.z = p2.z = p3.z = p4.z = 0;
    const QString pre = prefix.left(kTextRoom), post = suffix.left(kTextRoom);
    double angle = VectorAngle2D(p3.x - p1.x, p3.y - p1.y) - VectorAngle2D(p2.x - p1.x, p2.y - p1.y);
    // Brings the angle from the P2 side to the P3 side into a positive turn: -90° becomes 270°.
    if (angle < 0)
        angle += 2 * kPi;
    QString text;
    // As in the linear dimension, a negative kind leaves the measured value out of the text.
    if (kind < 0) {
        text = pre + QLatin1Char(' ') + post;
        kind = -kind;
    } else {
        // HalfTurn sets the unit of the written value: with 180 a right angle reads 90, with 200
        // it reads 100.
        text = pre + foundation::FloatToTextN(digits, angle / kPi * HalfTurn) + QLatin1Char(' ') + post;
    }
    if (radiusFromP4)
        radius = std::hypot(p4.x - p1.x, p4.y - p1.y);
    if (!(radius >= 1e-6))
        return -1;
    // Each point is brought to the radius from the vertex, so the arc through the three is centred
    // on P1. A point on the vertex has no direction and stays there.
    const TRpoint a = along(p1, unit(minus(p2, p1)), radius), m = along(p1, unit(minus(p4, p1)), radius),
                  b = along(p1, unit(minus(p3, p1)), radius);
    TEntityRecord arc;
    AddArc3P(a, m, b, -1, false, arc);
    // Sides in one direction, or a choosing point on the vertex, give no arc: nothing is drawn.
    if (!(arc.radius() >= 1e-10))
        return -1;
    arc.setLayer(layer);
    // The middle of the arc; the label stands one text height outside it.
    const double s = arc.startAngle() + arc.sweep() / 2;
    TEntityRecord label;
    // The text is turned square to the radius: with the middle at 90°, straight above the vertex,
    // it lies level.
    AddText({p1.x + (radius + textHeight) * std::cos(s), p1.y + (radius + textHeight) * std::sin(s), 0}, -1, text,
            textHeight, s * 180 / kPi - 90, true, false, label);
    label.setLayer(layer);

    // Opened after the checks on radius and arc, so that a refused dimension leaves no group
    // without an end.
    const int32_t head =
        asGroup ? AddGroupHead(QStringLiteral("QUOTAANGOLARE"), 0, store, TGroupAttributes{}, layer) : -1;
    if (kind <= 2) {
        AddRecord(label, store);
        AddRecord(arc, store);
    }
    // Kind 2 adds the two sides, from the vertex to the ends of the arc.
    if (kind == 2) {
        TEntityRecord r;
        AddLine(p1, a, layer, store, r);
        AddLine(p1, b, layer, store, r);
    }
    if (asGroup)
        AddGroupEnd(store);
    // The head is reported for a stored dimension of a drawn kind; a preview returns -1 even if it
    // succeeded.
    return store && kind <= 2 ? head : -1;
}

} // namespace kelvast
