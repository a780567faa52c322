// Entity transforms: move, flatten, stretch, rotate and the copies of the arrays, with the vector
// routines and rectangle constructions the editing commands share.
#include "cadserver/engine/CadengIndex.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;
using namespace detail;

namespace {

// Rebuilds an arc or circle through its (moved) first three points.
void rebuildCurve(TEntityRecord &r)
{
    if (r.absType() != etShape)
        return;
    // Other shapes are left as they are: their fourth point is an ordinary corner, whereas for an
    // arc or circle it holds the centre and has to agree with the other three.
    const bool arc = (r.flags() & kShapeArc) != 0;
    if (!arc && !(r.flags() & kShapeCircle))
        return;
    TRpoint p1 = r.p1(), p2 = r.p2(), p3 = r.p3(), centre = r.p4();
    double radius = r.radius(), start = r.startAngle(), sweep = r.sweep();
    CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, arc);
    r.setP1(p1);
    r.setP2(p2);
    r.setP3(p3);
    r.setP4(centre);
    r.setRadius(radius);
    r.setStartAngle(start);
    r.setSweep(sweep);
}

} // namespace

void Tcadeng::ClearUndo()
{
    if (UndoStack)
        UndoStack->ClearAll();
}

// The pattern of move, flatten and stretch: unhighlight, erase, rewrite with undo and draw.
template <typename F>
static void rewriteListed(Tcadeng &e, const TSelectionSet &list, bool highlight, F &&transform)
{
    if (!e.DrawingOpen || !e.Entities)
        return;
    // Entity lists count from 1, so the loops run from 1 to n inclusive and slot 0 is not treated
    // as an entity.
    const int32_t n = listCount(list);
    e.DrawEntities(list);
    // Erasing has a pass of its own, finished before any changed record is drawn. In a single
    // pass, erasing a later entity could wipe out parts of one just redrawn.
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = e.Entities->RecordAt(list[static_cast<size_t>(i)]))
            e.EraseRecord(*r, list[static_cast<size_t>(i)], false);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        const TEntityRecord *r = e.Entities->RecordAt(k);
        if (!r)
            continue;
        // The transform works on a copy, so the table still holds the old values until
        // UpdateRecord replaces them.
        TEntityRecord changed = *r;
        transform(changed);
        e.UpdateRecord(changed, k);
        // With false the record is only drawn. The copy routines below pass true, which appends a
        // new record.
        e.AddRecord(changed, false);
    }
    if (highlight)
        e.HighlightEntities(list);
}

void Tcadeng::MoveEntities(const TSelectionSet &list, double dx, double dy, double dz)
{
    rewriteListed(*this, list, true, [&](TEntityRecord &r) { MoveEntityRecord(r, dx, dy, dz); });
}

void Tcadeng::FlattenEntities(const TSelectionSet &list, double z)
{
    rewriteListed(*this, list, true, [&](TEntityRecord &r) { SetRecordZ(r, z); });
}

// The two corners may come in any order, as they are sorted per axis: (10, 2) and (4, 8) give the
// box (4, 2) to (10, 8). The z values are left at 0 because the box is tested in plan only.
void Tcadeng::StretchEntities(const TRpoint &a, const TRpoint &b, const TSelectionSet &list, double dx, double dy,
                              double dz)
{
    const TRpoint mn{std::min(a.x, b.x), std::min(a.y, b.y), 0}, mx{std::max(a.x, b.x), std::max(a.y, b.y), 0};
    rewriteListed(*this, list, false, [&](TEntityRecord &r) { StretchRecord(mn, mx, r, dx, dy, dz); });
}

// Each defining point is judged on its own, so an entity partly inside the box changes shape while
// one wholly inside simply moves. With the box (0, 0) to (5, 5) and dx = 3, a line from (1, 1) to
// (9, 1) becomes (4, 1) to (9, 1).
void Tcadeng::StretchRecord(const TRpoint &min, const TRpoint &max, TEntityRecord &record, double dx, double dy,
                            double dz)
{
    auto stretch = [&](int offset) {
        TRpoint p = record.pointAt(offset);
        if (PointInBox2D(p, min, max))
            record.setPointAt(offset, {p.x + dx, p.y + dy, p.z + dz});
    };
    switch (record.absType()) {
    case etLine:
        stretch(TEntityRecord::kOffP1);
        stretch(TEntityRecord::kOffP2);
        break;
    case etText:
    case etNode:
        stretch(TEntityRecord::kOffP1);
        break;
    case etShape:
        for (int offset : {TEntityRecord::kOffP1, TEntityRecord::kOffP2, TEntityRecord::kOffP3, TEntityRecord::kOffP4})
            stretch(offset);
        // The box may have caught only some of the points of an arc or circle, its centre
        // included, so centre, radius and angles are derived again from the first three points.
        rebuildCurve(record);
        break;
    default:
        break;
    }
}

// The matrix turns about the origin, so point a of the axis is brought there first and the shift
// is undone afterwards. For half a turn about a vertical axis through (10, 0, 0), the point (12,
// 0, 0) goes to (2, 0, 0), then (-2, 0, 0), and ends at (8, 0, 0).
void Tcadeng::RotateRecordAboutAxis(const TRpoint &a, const TRpoint &b, TEntityRecord &record, double angle)
{
    TMatrix3 m;
    AxisRotationMatrix(a, b, m, angle);
    MoveEntityRecord(record, -a.x, -a.y, -a.z);
    RotateEntityRecord(record, m);
    MoveEntityRecord(record, a.x, a.y, a.z);
}

void Tcadeng::RotateEntities(const TRpoint &a, const TRpoint &b, const TSelectionSet &list, double angle)
{
    if (!DrawingOpen || !Entities)
        return;
    // One matrix serves the whole list, which is why this does not call RotateRecordAboutAxis for
    // each record.
    TMatrix3 m;
    AxisRotationMatrix(a, b, m, angle);
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        if (!r)
            continue;
        EraseRecord(*r, k, false);
        TEntityRecord changed = *r;
        MoveEntityRecord(changed, -a.x, -a.y, -a.z);
        RotateEntityRecord(changed, m);
        // The record is stored while still turned about the origin and is not drawn yet. The table
        // holds these intermediate positions until the closing MoveEntities call.
        UpdateRecord(changed, k);
    }
    // Shifts everything back by a, and also draws and highlights the result, so it has to come
    // after every record has been turned.
    MoveEntities(list, a.x, a.y, a.z);
}

void Tcadeng::AddMovedCopy(const TEntityRecord &record, double dx, double dy, double dz)
{
    TEntityRecord copy = record;
    switch (record.absType()) {
    case etLine:
    case etText:
    case etShape:
    case etNode:
    case etPlacement:
        MoveEntityRecord(copy, dx, dy, dz);
        break;
    // Markers and raw data are copied unchanged, so that copying a whole group or fill also
    // reproduces the records that open and close it.
    case etRawData:
    case etFillEnd:
    case etFillBegin:
    case etGroupHead:
    case etGroupEnd:
        break;
    default:
        // A type not named above is dropped without a copy.
        return;
    }
    AddRecord(copy, true);
}

void Tcadeng::CopyEntitiesByVector(const TSelectionSet &list, double dx, double dy, double dz)
{
    if (!DrawingOpen || !Entities)
        return;
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(list[static_cast<size_t>(i)])) {
            const TEntityRecord copy = *r; // the list grows under the pointer's block
            AddMovedCopy(copy, dx, dy, dz);
        }
}

void Tcadeng::CopyEntitiesRotated(const TRpoint &centre, const TSelectionSet &list, double angle)
{
    if (!DrawingOpen || !Entities)
        return;
    // Only the direction of the axis matters: any point straight above the centre gives a rotation
    // in plan, and 100 merely keeps the two points well apart.
    const TRpoint top{centre.x, centre.y, centre.z + 100};
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(list[static_cast<size_t>(i)]); r && r->type() != etDeleted) {
            // The copy is taken before AddRecord, which may grow the table and leave r pointing at
            // old storage.
            TEntityRecord copy = *r;
            RotateRecordAboutAxis(centre, top, copy, angle);
            AddRecord(copy, true);
        }
}

void Tcadeng::MoveSelectionByVector(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    // A displacement needs both the reference and a second point, so nothing happens until n
    // reaches 2.
    if (n > 1)
        MoveEntities(Selection, point.x - reference.x, point.y - reference.y, point.z - reference.z);
}

// --- Vectors ---------------------------------------------------------------------------------------

double Tcadeng::DotProduct(const TRpoint &a, const TRpoint &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TRpoint Tcadeng::CrossProduct(const TRpoint &a, const TRpoint &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TRpoint Tcadeng::UnitVector(const TRpoint &a, const TRpoint &b)
{
    const double d = distance3D(a, b);
    // Points closer than 1e-10 have no usable direction and give the zero vector, which callers
    // must expect. The negated test also catches a NaN distance.
    if (!(d >= 1e-10))
        return {0, 0, 0};
    return {(b.x - a.x) / d, (b.y - a.y) / d, (b.z - a.z) / d};
}

// The plan direction is turned a quarter counterclockwise: from (0, 0, 0) to (3, 4, 0) the unit
// vector is (0.6, 0.8, 0) and the result (-0.8, 0.6, 0). The z component is carried over as it is.
TRpoint Tcadeng::LeftNormal(const TRpoint &a, const TRpoint &b)
{
    const TRpoint u = UnitVector(a, b);
    return {-u.y, u.x, u.z};
}

// Gives 0 at a and 1 at b, and is not clamped, so values below 0 or above 1 mean that the foot of
// p lies beyond an end. For a = (0, 0, 0), b = (10, 0, 0) and p = (4, 3, 0) it is 0.4. Coincident
// ends give 0.
double Tcadeng::ProjectionParameter(const TRpoint &a, const TRpoint &b, const TRpoint &p)
{
    const double d = distance3D(a, b);
    if (!(d >= 1e-10))
        return 0;
    const TRpoint u = UnitVector(a, b);
    return DotProduct({p.x - a.x, p.y - a.y, p.z - a.z}, u) / d;
}

TRpoint Tcadeng::Interpolate(const TRpoint &a, const TRpoint &b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The distance is not limited to the segment: with a and b 10 apart, d = 15 gives t = 1.5, a point
// 5 beyond b, and a negative d goes behind a. Coincident points return a.
TRpoint Tcadeng::PointTowards(const TRpoint &a, const TRpoint &b, double d)
{
    const double l = distance3D(a, b);
    if (!(l > 1e-20))
        return a;
    return Interpolate(a, b, d / l);
}

// --- Rectangles ---------------------------------------------------------------------------------------

void Tcadeng::RotatedRectangleCorners(const TRpoint &p1, const TRpoint &p2, const TRpoint &side,
                                      std::array<TRpoint, 4> &corners) const
{
    TRpoint a = p1, b = p2, s = side;
    ViewToWorld(a);
    ViewToWorld(b);
    ViewToWorld(s);
    // Base line and side point are put on the level of the first point, so the offset is measured
    // within one plane.
    b.z = a.z;
    s.z = a.z;
    TEntityRecord line;
    line.setType(etLine);
    line.setP1(a);
    line.setP2(b);
    const double d = LineOffsetOfPoint(line, s);
    TEntityRecord offset = line;
    OffsetLine(offset, s, false, d);
    // The offset line is listed from its far end, so the corners run round the outline instead of
    // crossing over.
    corners = {a, b, offset.p2(), offset.p1()};
    for (TRpoint &c : corners)
        WorldToView(c);
}

// Point p2 gives only the direction. In mode 0 p1 is the first corner, in mode 1 the centre: with
// p1 at the origin, p2 along x, length 10 and width 4, mode 1 gives (-5, -2), (5, -2), (5, 2) and
// (-5, 2). In other modes c1 stays at the origin.
void Tcadeng::RectangleCorners(const TRpoint &p1, const TRpoint &p2, double length, double width, int32_t mode,
                               TRpoint &c1, TRpoint &c2, TRpoint &c3, TRpoint &c4)
{
    const TRpoint u = UnitVector(p1, p2), n = LeftNormal(p1, p2);
    c1 = c2 = c3 = c4 = {0, 0, 0};
    if (mode == 0)
        c1 = p1;
    else if (mode == 1)
        c1 = {p1.x - u.x * length / 2 - n.x * width / 2, p1.y - u.y * length / 2 - n.y * width / 2,
              p1.z - u.z * length / 2 - n.z * width / 2};
    c2 = {c1.x + u.x * length, c1.y + u.y * length, c1.z + u.z * length};
    c3 = {c2.x + n.x * width, c2.y + n.y * width, c2.z + n.z * width};
    c4 = {c3.x - u.x * length, c3.y - u.y * length, c3.z - u.z * length};
}

// The longest selected line becomes the base, and the end of another line lying farthest from it
// sets the width and the side. The corners stay at zero, and the selection is kept, when fewer
// than two entities or no line are selected.
void Tcadeng::SelectionBoundingRectangle(std::array<TRpoint, 4> &corners)
{
    corners.fill({0, 0, 0});
    if (!DrawingOpen || !Entities || listCount(Selection) < 2)
        return;
    const int32_t n = listCount(Selection);
    int32_t base = -1;
    double longest = -1;
    for (int32_t i = 1; i <= n; ++i) {
        const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(i)]);
        // The strict comparison keeps the first of several equally long lines.
        if (r && r->type() == etLine && distance3D(r->p1(), r->p2()) > longest)
            longest = distance3D(r->p1(), r->p2()), base = i;
    }
    if (base < 0)
        return;
    TEntityRecord b = *Entities->RecordAt(Selection[static_cast<size_t>(base)]);
    RotateEntityRecord(b, TransposeMatrix3(ViewMatrix));
    const double z = b.p1().z;
    double d = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(i)]);
        if (i == base || !r || r->type() != etLine)
            continue;
        TEntityRecord other = *r;
        RotateEntityRecord(other, TransposeMatrix3(ViewMatrix));
        for (TRpoint p : {other.p1(), other.p2()}) {
            p.z = z;
            const double s = LineOffsetOfPoint(b, p);
            // Magnitudes are compared but the signed value is kept, because the sign tells the
            // side: offsets 3 and -5 leave d at -5.
            if (std::fabs(s) > std::fabs(d))
                d = s;
        }
    }
    TEntityRecord offset = b;
    OffsetLine(offset, b.p1(), false, d);
    corners = {b.p1(), b.p2(), offset.p2(), offset.p1()};
    for (TRpoint &c : corners)
        WorldToView(c);
    ClearSelection();
}

// --- Extrusion faces -----------------------------------------------------------------------------------

void Tcadeng::SweptEdgeFace(const TRpoint &a, const TRpoint &b, TEntityRecord &out, int32_t layer, const TRpoint &v)
{
    // Starting from a blank record keeps old values of the caller's record from surviving in
    // fields not set below.
    out = TEntityRecord{};
    out.setLayer(layer);
    out.setType(etShape);
    out.setFill(0);
    out.setFlags(0x1F);
    out.setP1(a);
    out.setP2(b);
    // The third point lies above b and the fourth above a, so the outline runs round the face
    // without crossing itself.
    out.setP3({b.x + v.x, b.y + v.y, b.z + v.z});
    out.setP4({a.x + v.x, a.y + v.y, a.z + v.z});
}

void Tcadeng::TranslatedFaceCopy(const TEntityRecord &record, const TRpoint &v, TEntityRecord &out)
{
    out = record;
    // A record with neither flag is handed back as an unmoved copy.
    if (!(record.flags() & (kShapeSolid | kShapeFace)))
        return;
    for (int offset : {TEntityRecord::kOffP1, TEntityRecord::kOffP2, TEntityRecord::kOffP3, TEntityRecord::kOffP4}) {
        const TRpoint p = out.pointAt(offset);
        out.setPointAt(offset, {p.x + v.x, p.y + v.y, p.z + v.z});
    }
}

} // namespace kelvast
