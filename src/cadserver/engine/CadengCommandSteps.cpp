// The per-point and end actions that the CAD window's commands hand straight to the engine:
// rotations and scaling of the selection, point extraction, copying properties, the layer of a
// picked entity, solids from the input points and ellipses by their centre.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

// The number of usable entries: slot 0 holds the count, cut to the slots that exist. A list of 4
// slots whose count says 9 gives 3.
int32_t listCount(const TSelectionSet &list)
{
    if (list.empty())
        return 0;
    return std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
}

// The top of the vertical line through p.
TRpoint above(const TRpoint &p)
{
    // The square root is at least |z|, so the extra 1 keeps the two ends of the axis apart even at
    // the origin. For (3, 4, 0) the top is at z = 6.
    return {p.x, p.y, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) + 1};
}

} // namespace

// Turns the selection by CommandAngle about the vertical through the first point given; later
// points are ignored.
void Tcadeng::RotateByPoleStep(const TRpoint &, const TRpoint &point, int32_t n)
{
    if (n != 1)
        return;
    DrawEntities(Selection);
    RotateEntities(point, above(point), Selection, CommandAngle);
    HighlightEntities(Selection);
}

// Collects the two ends of the axis in InputPoints[1] and [2], then turns the selection about that
// line on the second one.
void Tcadeng::RotateAboutAxisStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n != 2)
        return;
    DrawEntities(Selection);
    RotateEntities(InputPoints[1], InputPoints[2], Selection, CommandAngle);
    HighlightEntities(Selection);
}

// Point 1 is the pole, and the angle runs from the direction of point 2 to that of point 3. It is
// also left in CommandAngle.
void Tcadeng::RotateByDirectionsStep(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    SetInputPoint(reference, point, n);
    if (n != 3)
        return;
    const TRpoint p1 = InputPoints[1], p2 = InputPoints[2], p3 = InputPoints[3];
    double angle = VectorAngle2D(p3.x - p1.x, p3.y - p1.y) - VectorAngle2D(p2.x - p1.x, p2.y - p1.y);
    // Directions of 300° and 30° differ by -270°; the added full turn makes that 90°, the same
    // rotation as a positive angle.
    if (angle < 0)
        angle += 2 * kPi;
    CommandAngle = angle;
    DrawEntities(Selection);
    RotateEntities(p1, above(p1), Selection, angle);
    HighlightEntities(Selection);
}

// Scales the selection about the given point, with OffsetDistance as the factor on all three axes.
void Tcadeng::ScaleStep(const TRpoint &, const TRpoint &point, int32_t n)
{
    if (n < 1)
        return;
    DrawEntities(Selection);
    ScaleEntities(point, point, true, Selection, OffsetDistance, OffsetDistance, OffsetDistance);
}

// Divides the picked lines, arcs and circles into DivideSteps parts, gathers the division points
// in InputPoints from slot 1, then hands them one by one to NodeStep. What InputPoints held before
// is overwritten.
void Tcadeng::ExtractPointsStep(const TRpoint &, const TRpoint &point, int32_t)
{
    InputPoints[0] = {0, 0, 0};
    const int32_t n = DivideSteps;
    if (!DrawingOpen || !Entities || n <= 0)
        return;
    EmptySelection();
    PickEntities(Selection, false, point.x, point.y);

    // Points already collected, by x then y, to skip a point that lies on one of them.
    std::set<std::pair<double, double>> seen;
    // Slot 0 is kept for the count, so one slot less is available for points.
    const int32_t room = static_cast<int32_t>(InputPoints.size()) - 1;
    int32_t count = 0;
    bool full = false;
    // Keeps a point unless one with the same x and y is already there; z is not compared, so of
    // two points one above the other the first stays. The duplicate test comes before the room
    // test, so a repeated point does not mark the buffer as full.
    auto collect = [&](const TRpoint &p) {
        constexpr double tol = 1e-20;
        // The pair with minus infinity sorts before any point of that x, so the walk starts at the
        // first candidate and ends once x is out of tolerance.
        for (auto it = seen.lower_bound({p.x - tol, -std::numeric_limits<double>::infinity()});
             it != seen.end() && it->first <= p.x + tol; ++it)
            if (std::fabs(it->second - p.y) <= tol)
                return;
        if (count >= room) {
            full = true;
            return;
        }
        InputPoints[static_cast<size_t>(++count)] = p;
        seen.insert({p.x, p.y});
    };
    const int32_t selected = listCount(Selection);
    for (int32_t k = 1; k <= selected && !full; ++k) {
        const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(k)]);
        if (!r)
            continue;
        if (r->type() == etLine) {
            const TRpoint a = r->p1(), b = r->p2();
            // Both ends are included: 4 steps give 5 points, at t = 0, 0.25, 0.5, 0.75 and 1.
            for (int32_t j = 0; j <= n && !full; ++j) {
                const double t = static_cast<double>(j) / n;
                collect({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
            }
        } else if (r->type() == etShape && (r->flags() & (kShapeArc | kShapeCircle))) {
            const TRpoint c = r->p4();
            const double radius = r->radius();
            auto at = [&](double angle) {
                return TRpoint{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle), c.z};
            };
            if (r->flags() & kShapeCircle) {
                // A circle closes on itself, so n steps give n points: 4 steps give 0°, 90°, 180°
                // and 270°. An arc below gets n + 1, both ends included.
                if (n >= 2)
                    for (int32_t j = 0; j < n && !full; ++j)
                        collect(at(2 * kPi * j / n));
            } else {
                const double start = r->startAngle(), sweep = r->usedSweep();
                for (int32_t j = 0; j <= n && !full; ++j)
                    collect(at(start + j * sweep / n));
            }
        }
    }
    EmptySelection();
    // The count is stored twice, in slot 0 and in InputPointCount. A full buffer still yields the
    // nodes gathered so far.
    InputPoints[0].x = count;
    InputPointCount = count;
    if (full)
        ShowMessage(TranslateText(QStringLiteral("Buffer dei punti pieno: sono stati estratti i primi %1 punti"))
                        .arg(room));
    for (int32_t i = 1; i <= count; ++i) {
        const TRpoint p = InputPoints[static_cast<size_t>(i)];
        NodeStep(p, p, i);
    }
}

// Takes the layer of the first entity picked at the point; a miss or a layer outside 0 to 999
// leaves CurrentLayer as it was.
void Tcadeng::SetCurrentLayerFromPick(const TRpoint &, const TRpoint &point, int32_t)
{
    if (!DrawingOpen || !Entities)
        return;
    EmptySelection();
    PickEntities(Selection, false, point.x, point.y);
    if (Selection[0] > 0)
        if (const TEntityRecord *r = Entities->RecordAt(Selection[1]))
            if (r->type() > 0 && r->layer() >= 0 && r->layer() <= 999)
                CurrentLayer = r->layer();
    EmptySelection();
}

// The selection made earlier holds the targets, and the entity picked now is the source. The
// selection is emptied afterwards, whether or not something was picked.
void Tcadeng::CopyPropertiesStep(const TRpoint &, const TRpoint &point, int32_t n)
{
    if (!DrawingOpen || !Entities || n <= 0 || Selection.empty() || Selection[0] <= 0)
        return;
    const int32_t before = Selection[0];
    PickEntities(Selection, false, point.x, point.y);
    // The pick adds to the list. With 3 targets and one hit the count becomes 4: slot 4 is the
    // source, and the count goes back to 3 so that it is not its own target.
    if (Selection[0] > before) {
        const int32_t source = Selection[static_cast<size_t>(Selection[0])];
        --Selection[0];
        TEntityRecord r;
        if (const TEntityRecord *s = Entities->RecordAt(source)) {
            // A copy is passed because CopyProperties rewrites records while it reads the source.
            r = *s;
            CopyProperties(r, Selection);
        }
    }
    EmptySelection();
}

// Gives the listed entities the layer of the source, and further properties to those of its own
// type. Nothing is changed if the source type is outside 1 to 125 or its layer outside 0 to 998.
void Tcadeng::CopyProperties(const TEntityRecord &source, const TSelectionSet &list)
{
    if (!DrawingOpen || !Entities)
        return;
    if (source.type() <= 0 || source.type() > 125 || source.layer() < 0 || source.layer() > 998)
        return;
    SetMapping();
    const int32_t n = listCount(list);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = list[static_cast<size_t>(k)];
        const TEntityRecord *stored = Entities->RecordAt(i);
        if (!stored)
            continue;
        TEntityRecord r = *stored;
        // Erased with the old properties, before the layer or text size changes.
        EraseRecord(r, i, false);
        r.setLayer(source.layer());
        if (r.type() == source.type()) {
            if (r.type() == etText) {
                r.setTextHeight(source.textHeight());
                r.setTextAngle(source.textAngle());
                // The tail of the record, from the opaque setting to its end, is copied byte by
                // byte; the text itself is not set here.
                for (int b = TEntityRecord::kOffTextOpaque; b < TEntityRecord::kSize; ++b)
                    r.setByteAt(b, source.byteAt(b));
            } else if (r.type() == etFillEnd) {
                for (int b = 29; b <= 31; ++b)
                    r.setByteAt(b, source.byteAt(b));
            }
        }
        UpdateRecord(r, i);
        DrawRecord(r, false, false, false);
    }
}

void Tcadeng::SolidFromInput()
{
    const int32_t n = InputPointCount;
    if (n <= 2 || n >= static_cast<int32_t>(InputPoints.size()))
        return;
    TEntityRecord r;
    // The last point is the fourth corner. With 3 points it repeats the third, which makes a
    // triangle.
    AddSolid(InputPoints[1], InputPoints[2], InputPoints[3], InputPoints[static_cast<size_t>(n)], CurrentLayer, true, r);
}

void Tcadeng::EllipseCentreStep(const TRpoint &, const TRpoint &point, int32_t n)
{
    if (n < 1)
        return;
    // A whole unrotated ellipse. The end angle comes before the start angle, and the y semi-axis,
    // OffsetDistance2, before the x one, OffsetDistance.
    AddEllipse(point, CurrentLayer, true, true, 0, 2 * kPi, 0, OffsetDistance2, OffsetDistance);
}

// Sets layer, type and both ends; the caller's record is otherwise not touched here.
void Tcadeng::SegmentToLine(const TSegment &segment, TEntityRecord &out)
{
    out.setLayer(segment.layer);
    out.setType(etLine);
    out.setP1(segment.a);
    out.setP2(segment.b);
}

} // namespace kelvast
