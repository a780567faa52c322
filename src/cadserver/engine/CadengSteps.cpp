// Rubber-band feedback drawn in the feedback style, and the per-point construction steps of the
// drawing and editing commands. Steps never open an undo level: the command that installs them
// has opened one.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/cad_librerie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

double distance3(const TRpoint &a, const TRpoint &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// --- Feedback ---------------------------------------------------------------------------------

void Tcadeng::DrawRecordXor(const TEntityRecord &record)
{
    if (!DrawingOpen || !Entities)
        return;
    SetMapping();
    DrawRecord(record, false, false, true);
}

// Below two points there is nothing to join, so nothing is drawn. Callers that already hold both
// ends pass 2 to get past this test.
void Tcadeng::FeedbackLine(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (n < 2)
        return;
    TEntityRecord r;
    AddLine(a, b, -1, false, r);
    r.setLayer(0);
    DrawRecordXor(r);
}

// Previews a square with sides along x and y, whatever the direction of q. It uses InputPoints 1
// to 4 as working space, so points stored there are lost.
void Tcadeng::FeedbackSquare(const TRpoint &centre, const TRpoint &q, int32_t n)
{
    if (n < 2)
        return;
    // Half the distance to q makes the full distance the side: centre (0, 0) and q (10, 0) give
    // corners at plus and minus 5.
    const double h = distance3(centre, q) / 2;
    if (!(h >= 1e-10))
        return;
    const TRpoint corners[4] = {{centre.x - h, centre.y - h, centre.z},
                                {centre.x + h, centre.y - h, centre.z},
                                {centre.x + h, centre.y + h, centre.z},
                                {centre.x - h, centre.y + h, centre.z}};
    for (int i = 0; i < 4; ++i) {
        TRpoint c = corners[i];
        WorldToView(c);
        InputPoints[static_cast<size_t>(i + 1)] = c;
    }
    // The index i % 4 + 1 leads from corner 4 back to corner 1 and closes the outline.
    for (int i = 1; i <= 4; ++i)
        FeedbackLine(InputPoints[static_cast<size_t>(i)], InputPoints[static_cast<size_t>(i % 4 + 1)], 2);
}

// Builds the circle from three points at 0, 90 and 180 degrees around the centre, which it writes
// over InputPoints 1 to 3. A radius close to zero, or NaN, draws nothing.
void Tcadeng::FeedbackCircle(const TRpoint &centre, const TRpoint &q, int32_t n)
{
    if (n < 2)
        return;
    const double r = distance3(centre, q);
    if (!(r >= 1e-10))
        return;
    InputPoints[1] = {centre.x + r, centre.y, centre.z};
    InputPoints[2] = {centre.x, centre.y + r, centre.z};
    InputPoints[3] = {centre.x - r, centre.y, centre.z};
    TEntityRecord c;
    AddCircle3P(InputPoints[1], InputPoints[2], InputPoints[3], -1, true, false, c);
    if (!(c.radius() >= 1e-10))
        return;
    c.setLayer(0);
    DrawRecordXor(c);
}

// Expects the centre in InputPoints 1 and, from the second point on, the start in InputPoints 2.
// With the centre alone it draws a radius to the cursor; later it draws both radii and the arc
// between them.
void Tcadeng::FeedbackArc3P(const TRpoint &, const TRpoint &cursor, int32_t n)
{
    const TRpoint centre = InputPoints[1];
    if (n == 1) {
        FeedbackLine(centre, cursor, 2);
        return;
    }
    if (n < 1)
        return;
    const TRpoint start = InputPoints[2];
    FeedbackLine(centre, start, 2);
    FeedbackLine(centre, cursor, 2);
    const double r = distance3(centre, start);
    if (!(r >= 1e-10))
        return;
    const double a0 = VectorAngle2D(start.x - centre.x, start.y - centre.y);
    const double a1 = VectorAngle2D(cursor.x - centre.x, cursor.y - centre.y);
    double sweep = a1 - a0;
    // Keeps the arc running towards increasing angles: from 350 to 10 degrees the difference of
    // -340 becomes 20. Equal directions give a full turn here, while ArcCentreStep makes no arc of
    // them.
    if (sweep <= 0)
        sweep += 2 * kPi;
    TRpoint s, m, e;
    if (!ArcPointsFromAngles(centre, s, sweep, a0, e, m, r))
        return;
    TEntityRecord arc;
    AddArc3P(s, m, e, -1, false, arc);
    if (!(arc.radius() >= 1e-10))
        return;
    arc.setLayer(0);
    DrawRecordXor(arc);
}

void Tcadeng::AddFace4FromInput(int32_t n)
{
    if (n != 4)
        return;
    TEntityRecord f;
    AddFace4(InputPoints[1], InputPoints[2], InputPoints[3], InputPoints[4], -1, FillNewFaces != 0, false, f);
    f.setLayer(0);
    DrawRecordXor(f);
}

// --- Construction steps -------------------------------------------------------------------------

void Tcadeng::NodeStep(const TRpoint &, const TRpoint &point, int32_t)
{
    TEntityRecord r;
    AddNode(point, CurrentLayer, -1, DefaultTextHeight, NodeStyle, true, r);
}

// The range test protects the write into InputPoints. The count is set to n, so going back to a
// lower number also drops the later points from the count.
void Tcadeng::LabelPointStep(const TRpoint &, const TRpoint &point, int32_t n)
{
    if (n < 1 || n >= static_cast<int32_t>(InputPoints.size()))
        return;
    InputPoints[static_cast<size_t>(n)] = point;
    InputPointCount = n;
    TEntityRecord r;
    AddNode(point, CurrentLayer, n, -30, 0, false, r);
}

// Stores one corner per call, so n must run 1, 2, 3. The second and third corners add a line from
// the corner before, and the third also makes the face from the stored points.
void Tcadeng::Face3Step(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n < 1 || n > 3)
        return;
    SetInputPoint(reference, point, n);
    TEntityRecord r;
    if (n >= 2)
        AddLine(InputPoints[static_cast<size_t>(n - 1)], InputPoints[static_cast<size_t>(n)], CurrentLayer, false, r);
    if (n == 3)
        AddFace3(InputPoints[1], InputPoints[2], InputPoints[3], CurrentLayer, FillNewFaces != 0, true, r);
}

void Tcadeng::Face4Step(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n < 1 || n > 4)
        return;
    SetInputPoint(reference, point, n);
    TEntityRecord r;
    if (n >= 2)
        AddLine(InputPoints[static_cast<size_t>(n - 1)], InputPoints[static_cast<size_t>(n)], CurrentLayer, false, r);
    if (n == 4)
        AddFace4(InputPoints[1], InputPoints[2], InputPoints[3], InputPoints[4], CurrentLayer, FillNewFaces != 0, true,
                 r);
}

void Tcadeng::Circle3PStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n <= 2)
        return;
    TEntityRecord r;
    AddCircle3P(InputPoints[1], InputPoints[2], InputPoints[3], CurrentLayer, FillNewFaces != 0, true, r);
}

// The reference is the centre. The circle comes from three points at the measured radius, which
// replace InputPoints 1 to 3.
void Tcadeng::CircleCentreRadiusStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n < 2)
        return;
    TRpoint p = point;
    // Puts the point at the centre's height so that the radius is measured in plan: a point (3, 4,
    // 12) from a centre at the origin gives 5, not 13.
    p.z = reference.z;
    const double r = distance3(reference, p);
    if (!(r >= 1e-10))
        return;
    InputPoints[1] = {reference.x + r, reference.y, reference.z};
    InputPoints[2] = {reference.x, reference.y + r, reference.z};
    InputPoints[3] = {reference.x - r, reference.y, reference.z};
    TEntityRecord c;
    AddCircle3P(InputPoints[1], InputPoints[2], InputPoints[3], CurrentLayer, FillNewFaces != 0, true, c);
}

void Tcadeng::Arc3PStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n <= 2)
        return;
    TEntityRecord r;
    AddArc3P(InputPoints[1], InputPoints[2], InputPoints[3], CurrentLayer, true, r);
}

// Takes centre, start and end in that order. The start sets the radius and the end sets a
// direction only, so the arc need not pass through the third point.
void Tcadeng::ArcCentreStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n != 3)
        return;
    const TRpoint c = InputPoints[1], s = InputPoints[2], e = InputPoints[3];
    const double r = distance3(s, c);
    if (!(r >= 1e-10))
        return;
    const double a0 = VectorAngle2D(s.x - c.x, s.y - c.y);
    const double a1 = VectorAngle2D(e.x - c.x, e.y - c.y);
    double sweep = a1 - a0;
    if (sweep < 0)
        sweep += 2 * kPi;
    // The end in the start's direction makes no arc.
    if (!(sweep >= 1e-10))
        return;
    TRpoint p1, p2, p3;
    // The end comes back before the middle point, hence p3 ahead of p2. The arc is then built in
    // the order start, middle, end.
    if (!ArcPointsFromAngles(c, p1, sweep, a0, p3, p2, r))
        return;
    InputPoints[1] = p1;
    InputPoints[2] = p2;
    InputPoints[3] = p3;
    TEntityRecord arc;
    AddArc3P(p1, p2, p3, CurrentLayer, true, arc);
}

// Draws the line from a to b and a second one of equal length at right angles, with its middle at
// a. For a = (0, 0) and b = (10, 0) the second runs from (0, -5) to (0, 5).
void Tcadeng::SquareStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n < 2)
        return;
    TRpoint a = reference, b = point;
    a.z = b.z = DefaultZ;
    const double d = distance3(a, b);
    if (!(d >= 1e-10))
        return;
    const double dx = b.x - a.x, dy = b.y - a.y;
    TEntityRecord r;
    AddLine(a, b, CurrentLayer, true, r);
    AddLine({a.x + dy / 2, a.y - dx / 2, a.z}, {a.x - dy / 2, a.y + dx / 2, a.z}, CurrentLayer, true, r);
}

void Tcadeng::DimensionStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n <= 2)
        return;
    AddLinearDimension(InputPoints[1], InputPoints[2], true, true, DimArrowKind, CurrentLayer, DimDecimals, 0, DimScale,
                       DefaultTextHeight, true, QString(), QStringLiteral(" "), InputPoints[3]);
}

// The second and third points are each joined to the first, which shows the two arms. The fourth
// point completes the dimension.
void Tcadeng::AngularDimensionStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n == 2 || n == 3) {
        TEntityRecord r;
        AddLine(InputPoints[1], point, CurrentLayer, false, r);
    } else if (n == 4) {
        AddAngularDimension(InputPoints[1], InputPoints[2], true, true, DimArrowKind, CurrentLayer, DimDecimals, 0,
                            DefaultTextHeight, true, QString(), QString(), InputPoints[4], InputPoints[3]);
    }
}

void Tcadeng::SetOrthoAxisStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n < 2)
        return;
    const double dx = point.x - reference.x, dy = point.y - reference.y, dz = point.z - reference.z;
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) >= 1e-10))
        return;
    // Ortho multiplies the axis by a distance and compares its dot product with the cosine of 45
    // degrees, so the axis must have unit length in plan. A direction of (3, 4) is stored as (0.6,
    // 0.8).
    const double l = std::hypot(dx, dy);
    // Straight up gives no direction in plan: the axis stays.
    if (!(l > 0))
        return;
    OrthoAxis = {dx / l, dy / l, 0};
}

void Tcadeng::CopyStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n < 2)
        return;
    // The vector starts at the first point for each copy, not at the previous one: with a base at
    // 0, points at 10 and 20 copy by 10 and by 20.
    const TRpoint base = InputPoints[1];
    CopyEntitiesByVector(Selection, point.x - base.x, point.y - base.y, point.z - base.z);
}

// The first two points are handed on as a pair, and the third and fourth give the displacement.
// Nothing is stretched before the fourth; until then the selection is highlighted.
void Tcadeng::StretchStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n < 2)
        return;
    HighlightEntities(Selection);
    if (n == 4)
        StretchEntities(InputPoints[1], InputPoints[2], Selection, InputPoints[4].x - InputPoints[3].x,
                        InputPoints[4].y - InputPoints[3].y, InputPoints[4].z - InputPoints[3].z);
}

void Tcadeng::MirrorStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n > 1)
        MirrorEntities(reference, point, true, true, Selection);
}

// Turns each selected line into a triangular face with the reference point as its tip. The face
// takes over the line's layer and its place in the entity list.
void Tcadeng::SurfaceFromLinesStep(const TRpoint &reference, const TRpoint &, int32_t)
{
    if (!DrawingOpen || !Entities || Selection.empty() || Selection[0] <= 0)
        return;
    // Slot 0 of the selection holds the count and the indices follow from 1. The count is held to
    // the slots present.
    const int32_t count = std::min<int32_t>(Selection[0], static_cast<int32_t>(Selection.size()) - 1);
    SetMapping();
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t i = Selection[static_cast<size_t>(k)];
        const TEntityRecord *line = Entities->RecordAt(i);
        if (!line || line->type() != etLine)
            continue;
        TEntityRecord face;
        face.setLayer(line->layer());
        face.setType(etShape);
        face.setP1(line->p1());
        face.setP2(line->p2());
        face.setP3(reference);
        // A triangle repeats its first point as the fourth to close the outline.
        face.setP4(line->p1());
        face.setFill(0);
        face.setFlags(kShapeFace | kShapeEdge12);
        // The old line has to be erased while its record still holds the line; after the update
        // the same index holds the face.
        EraseRecord(*line, i, false);
        UpdateRecord(face, i);
        DrawRecord(face, false, false, false);
    }
    EmptySelection();
}

// Acts on the second point alone and adds the displacement to the present origin, so repeated
// moves add up.
void Tcadeng::MoveRasterStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n != 2)
        return;
    RasterOrigin.x += point.x - reference.x;
    RasterOrigin.y += point.y - reference.y;
    Redraw(false);
}

} // namespace kelvast
