// Grid and object snap: the cursor filtered through ortho, the object modes, the grid, the axis
// locks and the faces, with the indicator the window draws.
#include "cadserver/engine/CadengIndex.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;
using namespace detail;

namespace {

// Averages the heights of the three outline points and leaves out the fourth, which for a curve
// holds the centre. Curve geometry is worked out in plan, so this one height stands for the whole
// curve: points at z 0, 3 and 6 give 3, even where the curve is tilted.
double meanZ(const TEntityRecord &r)
{
    return (r.p1().z + r.p2().z + r.p3().z) / 3.0;
}

// Makes a bare line that lives only in the caller's memory. It serves as the edge of a face in the
// pick buffer, as the indicator of the extension snap and as a side of the clip box.
TEntityRecord lineRecord(const TRpoint &a, const TRpoint &b, int32_t layer = 0)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(etLine);
    r.setP1(a);
    r.setP2(b);
    return r;
}

} // namespace

// Sets the scale so that the aperture spans five pixels, then centres the window on the point. An
// aperture of 10 gives 2 units per pixel, so a window 800 pixels wide covers 1600 units, 800 on
// either side of p.x. The view stays as it was if a number cannot be used.
void Tcadeng::CentreViewForSnap(const TRpoint &p, double aperture)
{
    // Written as a negated comparison so that a NaN aperture is refused along with zero and
    // negative ones.
    if (!(aperture > 0) || !std::isfinite(aperture) || !std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    const double u = aperture / 5;
    const double w = PixelMaxX * u, h = PixelMaxY * u;
    // Finite inputs can still overflow once multiplied by the pixel counts. The test runs before
    // the first member is written, so a refusal never leaves the scale and the window out of step.
    if (!std::isfinite(p.x - w) || !std::isfinite(p.y - h) || !std::isfinite(p.x + w) || !std::isfinite(p.y + h))
        return;
    UnitsPerPixel = u;
    WorldMin = {p.x - w / 2, p.y - h / 2, 0};
    WorldMax = {WorldMin.x + w, WorldMin.y + h, 0};
    FitScale();
}

void Tcadeng::DrawFeedback()
{
    if (!DrawingOpen || !Entities)
        return;
    SetMapping();
    // The count is held within the record array, so a count that is negative or too large cannot
    // index outside it.
    const int32_t n = std::clamp<int32_t>(FeedbackRecords.count, 0, static_cast<int32_t>(FeedbackRecords.records.size()));
    for (int32_t i = 0; i < n; ++i)
        DrawRecord(FeedbackRecords.records[static_cast<size_t>(i)], false, false, true);
}

// Fills the buffer from slot 1 and leaves slot 0 unused, so valid entries run from 1 to count. The
// modes that need one object take slot 1, which makes the order of the walk, not the distance to
// the cursor, decide which object they use.
bool Tcadeng::CollectRecordsNearPoint(const TRpoint &p, TRecordBuffer &buffer)
{
    buffer.count = 0;
    if (!DrawingOpen || !Entities)
        return false;
    TRpoint mn, mx;
    PickBox(p, mn, mx);
    // With slot 0 unused, a buffer of 200 records has room for 199. Once it is full the walk ends,
    // and what was collected so far still counts as a result.
    const int32_t room = static_cast<int32_t>(buffer.records.size()) - 1;
    auto add = [&](const TEntityRecord &r) {
        if (buffer.count >= room)
            return false;
        buffer.records[static_cast<size_t>(++buffer.count)] = r;
        return true;
    };
    // Returning true carries the walk on, also for missing or unsuitable records; false ends it
    // because the buffer is full.
    auto visit = [&](int32_t i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            return true;
        if (r->type() == etLine) {
            if (segmentMeetsBox(r->p1(), r->p2(), mn.x, mn.y, mx.x, mx.y))
                return add(*r);
        } else if (r->type() == etShape) {
            Tcerchio c;
            if (isCurve(*r)) {
                if (curveOf(*r, c) && c.CrossesRectangle(mn.x, mn.y, mx.x, mx.y))
                    return add(*r);
            } else {
                // A face goes in as those of its four edges that touch the pick box, as plain
                // lines on the face's layer. The line modes therefore work on face edges without a
                // case of their own, and the indicator shows the edge, not the face. The index k +
                // 1 wraps from 3 to 0 to close the outline.
                const TRpoint q[4] = {r->p1(), r->p2(), r->p3(), r->p4()};
                for (int k = 0; k < 4; ++k)
                    if (segmentMeetsBox(q[k], q[(k + 1) % 4], mn.x, mn.y, mx.x, mx.y) &&
                        !add(lineRecord(q[k], q[(k + 1) % 4], r->layer())))
                        return false;
            }
        }
        return true;
    };
    // Both walks use the same visitor and so the same exact tests. The index merely narrows the
    // candidates to lines, curves and faces around the box.
    if (UseSearchIndex)
        Index().ForEachInBox(*this, mn.x, mn.y, mx.x, mx.y,
                             TEntityIndex::bit(TEntityIndex::kLine) | TEntityIndex::bit(TEntityIndex::kCurve) |
                                 TEntityIndex::bit(TEntityIndex::kFace),
                             visit);
    else
        for (int32_t i = 0; i <= Entities->LastIndex() && visit(i); ++i) {
        }
    return buffer.count > 0;
}

namespace {

// The nearest visible node (type exactly 5) by |dx| + |dy|, the first on ties; `number` filters
// when `numbered`.
int32_t nearestNode(Tcadeng &e, TRpoint &p, bool numbered, int32_t number)
{
    if (!e.DrawingOpen || !e.Entities)
        return -1;
    int32_t best = -1;
    double bestDistance = 0;
    auto consider = [&](int32_t i, double x, double y) {
        // The sum of the two offsets ranks nodes differently from the straight distance. Seen from
        // the origin, a node at (5, 0) scores 5 and beats one at (3, 3), which scores 6 although
        // it is nearer in a straight line.
        const double d = std::fabs(p.x - x) + std::fabs(p.y - y);
        // Rejects on distance before the record is fetched, which spares most of the work on a
        // long list. The strict comparison keeps the first of equal nodes.
        if (best >= 0 && !(d < bestDistance))
            return;
        const TEntityRecord *r = e.Entities->RecordAt(i);
        if (!r || r->type() != etNode || (numbered && r->int32At(TEntityRecord::kOffNodeNumber) != number))
            return;
        // The first candidate has no best distance to be compared with, so a NaN or infinite
        // distance must be stopped here. Once stored, a NaN would make each later comparison fail
        // and block the nodes that follow.
        if (!std::isfinite(d))
            return;
        best = i, bestDistance = d;
    };
    if (e.UseSearchIndex) {
        TEntityIndex &ix = e.Index();
        for (const int32_t i : ix.Nodes())
            consider(i, ix.At(i).g[0], ix.At(i).g[1]);
    } else {
        for (int32_t i = 0; i <= e.Entities->LastIndex(); ++i)
            if (const TEntityRecord *r = e.Entities->RecordAt(i); r && r->type() == etNode)
                consider(i, r->p1().x, r->p1().y);
    }
    // The answer comes from the record rather than from the compared coordinates, so the caller
    // also receives the node's z. When no node qualifies, p is left alone.
    if (best >= 0)
        p = e.Entities->RecordAt(best)->p1();
    return best;
}

} // namespace

int32_t Tcadeng::FindNearestNode(TRpoint &p)
{
    return nearestNode(*this, p, false, 0);
}

int32_t Tcadeng::FindNearestNumberedNode(TRpoint &p, int32_t number)
{
    return nearestNode(*this, p, true, number);
}

// Moves the cursor to the nearest node with this number, at whatever distance, since the search
// knows no aperture. The indicator is a fresh node record built at the found point, not a copy of
// the node itself.
bool Tcadeng::SnapToNumberedNode(TRpoint &cursor, int32_t number)
{
    if (!DrawingOpen)
        return false;
    TRpoint p = cursor;
    if (FindNearestNumberedNode(p, number) < 0)
        return false;
    cursor = p;
    TEntityRecord node;
    AddNode(p, -1, -1, DefaultTextHeight, 0, false, node);
    node.setLayer(0);
    FeedbackRecords.records[0] = node;
    FeedbackRecords.count = 1;
    return true;
}

// Works like the numbered form without the filter: there is no distance limit, so a drawing with
// one usable node draws the cursor to it from anywhere.
bool Tcadeng::SnapToNode(TRpoint &cursor)
{
    if (!DrawingOpen)
        return false;
    TRpoint p = cursor;
    if (FindNearestNode(p) < 0)
        return false;
    cursor = p;
    TEntityRecord node;
    AddNode(p, -1, -1, DefaultTextHeight, 0, false, node);
    node.setLayer(0);
    FeedbackRecords.records[0] = node;
    FeedbackRecords.count = 1;
    return true;
}

// Tries each pair in the pick buffer and needs at least two entries. A hit does not end the
// search: a later pair that meets replaces both the point and the indicator, so the last one in
// buffer order stands. The cursor is untouched when no pair meets.
bool Tcadeng::SnapToIntersection(TRpoint &cursor)
{
    if (!DrawingOpen || !CollectRecordsNearPoint(cursor, RecordBuffer) || RecordBuffer.count < 2)
        return false;
    bool found = false;
    const auto &rec = RecordBuffer.records;
    // Both loops follow the buffer's numbering from 1, and j starts after i so that no pair is
    // tried twice and no object is paired with itself.
    for (int32_t i = 1; i <= RecordBuffer.count; ++i)
        for (int32_t j = i + 1; j <= RecordBuffer.count; ++j) {
            const TEntityRecord &a = rec[static_cast<size_t>(i)], &b = rec[static_cast<size_t>(j)];
            TRpoint p1{0, 0, 0}, p2{0, 0, 0};
            int count = 0;
            Tcerchio ca, cb;
            const bool curveA = curveOf(a, ca), curveB = curveOf(b, cb);
            if (a.type() == etLine && b.type() == etLine) {
                double ta, tb;
                if (IntersectLines(a, b, 1e-10, true, ta, tb, p1) == 0)
                    count = 1;
            } else if (a.type() == etLine && curveB) {
                count = cb.IntersectLine(p1, a.p1(), a.p2(), p2, false);
            } else if (curveA && b.type() == etLine) {
                count = ca.IntersectLine(p1, b.p1(), b.p2(), p2, false);
            } else if (curveA && curveB) {
                count = ca.IntersectCircle(cb, p1, p2);
                // The crossing of two curves is found in plan and has no height of its own, so it
                // gets the middle of the two mean heights: curves at z 0 and z 10 meet at z 5.
                const double z = (meanZ(a) + meanZ(b)) / 2;
                p1.z = p2.z = z;
            }
            if (count <= 0)
                continue;
            // Of two crossings the one nearer the cursor is taken, and the second one on a tie.
            if (count == 1)
                cursor = p1;
            else
                cursor = distance3D(p2, cursor) <= distance3D(p1, cursor) ? p2 : p1;
            found = true;
            FeedbackRecords.records[0] = a;
            FeedbackRecords.records[1] = b;
            FeedbackRecords.count = 2;
        }
    return found;
}

// The cursor selects the object, while the foot is dropped from the reference point. A line gets
// its foot by projection, with Circles3D passed on to it; a curve gets it in plan at its mean
// height.
bool Tcadeng::SnapToPerpendicular(const TRpoint &reference, TRpoint &cursor)
{
    if (!DrawingOpen || !CollectRecordsNearPoint(cursor, RecordBuffer))
        return false;
    const TEntityRecord &r = RecordBuffer.records[1];
    if (r.type() == etLine) {
        TRpoint p = reference;
        double t;
        if (!ProjectPointOnLine(p, t, Circles3D != 0, r))
            return false;
        cursor = p;
    } else {
        Tcerchio c;
        if (!curveOf(r, c))
            return false;
        double px, py, a;
        // A result of -0.1 or below means there is no foot to use. The negated form turns away a
        // NaN as well.
        if (!(c.DistanceToArc(px, py, reference.x, reference.y, a) > -0.1))
            return false;
        cursor = {px, py, meanZ(r)};
    }
    // The indicator is written after the last test that can fail, so a mode that finds nothing
    // leaves the indicator of an earlier mode standing. The other modes keep the same order.
    FeedbackRecords.records[0] = r;
    FeedbackRecords.count = 1;
    return true;
}

// Moves the cursor to an end of the first object collected. A line's end comes straight from the
// line, while a curve's end is found in plan and given the mean height of the curve.
bool Tcadeng::SnapToEndPoint(TRpoint &cursor)
{
    if (!DrawingOpen || !CollectRecordsNearPoint(cursor, RecordBuffer))
        return false;
    const TEntityRecord &r = RecordBuffer.records[1];
    if (r.type() == etLine) {
        int32_t which;
        NearerLineEnd(cursor, r, which);
    } else {
        Tcerchio c;
        // The search for the end works in place, so it runs on copies; on failure the caller's
        // cursor is still the one passed in.
        double x = cursor.x, y = cursor.y;
        if (!curveOf(r, c) || !c.NearestEndPoint(x, y))
            return false;
        cursor = {x, y, meanZ(r)};
    }
    FeedbackRecords.records[0] = r;
    FeedbackRecords.count = 1;
    return true;
}

// Handles the first collected object as the end point mode does. A curve for which no midpoint can
// be given makes the snap fail instead of falling back to another object in the buffer.
bool Tcadeng::SnapToMidPoint(TRpoint &cursor)
{
    if (!DrawingOpen || !CollectRecordsNearPoint(cursor, RecordBuffer))
        return false;
    const TEntityRecord &r = RecordBuffer.records[1];
    if (r.type() == etLine) {
        LineMidpoint(cursor, r);
    } else {
        Tcerchio c;
        double x, y;
        if (!curveOf(r, c) || !c.MidPoint(x, y))
            return false;
        cursor = {x, y, meanZ(r)};
    }
    FeedbackRecords.records[0] = r;
    FeedbackRecords.count = 1;
    return true;
}

// Drops the foot from the cursor itself, where the perpendicular mode drops it from the reference
// point. For a line the projection is asked for with false whatever Circles3D says.
bool Tcadeng::SnapToNearest(TRpoint &cursor)
{
    if (!DrawingOpen || !CollectRecordsNearPoint(cursor, RecordBuffer))
        return false;
    const TEntityRecord &r = RecordBuffer.records[1];
    if (r.type() == etLine) {
        TRpoint p = cursor;
        double t;
        if (!ProjectPointOnLine(p, t, false, r))
            return false;
        cursor = p;
    } else if (isCurve(r)) {
        Tcerchio c;
        double px, py, a;
        if (!curveOf(r, c) || !(c.DistanceToArc(px, py, cursor.x, cursor.y, a) > -0.1))
            return false;
        cursor = {px, py, meanZ(r)};
    } else if (r.absType() == etShape && (r.flags() & (kShapeSolid | kShapeFace))) {
        cursor.z = 100;
    } else {
        return false;
    }
    FeedbackRecords.records[0] = r;
    FeedbackRecords.count = 1;
    return true;
}

// Looks at the first collected object alone: if that is a line, a curve further down the buffer is
// not considered. A curve's centre is its fourth point, taken with its own z rather than the mean
// height.
bool Tcadeng::SnapToCentre(TRpoint &cursor)
{
    if (!DrawingOpen)
        return false;
    if (CollectRecordsNearPoint(cursor, RecordBuffer) && isCurve(RecordBuffer.records[1])) {
        const TEntityRecord &r = RecordBuffer.records[1];
        cursor = r.p4();
        FeedbackRecords.records[0] = r;
        FeedbackRecords.count = 1;
        return true;
    }
    // With Circles3D set, centres can also be marked by nodes carrying a reserved number. This
    // fallback has no aperture, so the nearest such marker is taken however far away it lies.
    return Circles3D && SnapToNumberedNode(cursor, CentreMarkerNodeNumber);
}

// Finds where a line from the reference point touches the curve, with the cursor passed along to
// settle which touching point is meant. The first collected object must be a curve, and the height
// is the curve's mean.
bool Tcadeng::SnapToTangent(const TRpoint &reference, TRpoint &cursor)
{
    if (!DrawingOpen || !CollectRecordsNearPoint(cursor, RecordBuffer))
        return false;
    const TEntityRecord &r = RecordBuffer.records[1];
    Tcerchio c;
    TRpoint t;
    if (!curveOf(r, c) || !c.TangentPointNearPick(t, cursor, reference))
        return false;
    cursor = {t.x, t.y, meanZ(r)};
    FeedbackRecords.records[0] = r;
    FeedbackRecords.count = 1;
    return true;
}

namespace {

enum class TOffsetKind { Along, Across, Both };

// Places the cursor at set distances from the line end nearest to it. For a level line from (0, 0)
// to (10, 0), offsets 2 and 1 and a cursor near the origin, Along gives (2, 0), Across gives (0,
// 2) and Both gives (2, 1).
bool offsetSnap(Tcadeng &e, TRpoint &cursor, TOffsetKind kind)
{
    if (!e.DrawingOpen || !e.CollectRecordsNearPoint(cursor, e.RecordBuffer))
        return false;
    const TEntityRecord &r = e.RecordBuffer.records[1];
    if (r.type() != etLine)
        return false;
    TRpoint end = cursor;
    int32_t which = 1;
    Tcadeng::NearerLineEnd(end, r, which);
    const TRpoint far = which == 1 ? r.p2() : r.p1();
    // The length is measured in plan unless Circles3D is set, which changes what the offset means
    // on a sloping line. From (0, 0, 0) to (10, 0, 5) an offset of 2 gives x = 2 in plan measure,
    // but about 1.79 along the true length.
    const double L = e.Circles3D ? distance3D(end, far) : std::hypot(far.x - end.x, far.y - end.y);
    cursor = end;
    // A line this short has no direction to offset along and would divide by almost zero. The snap
    // still succeeds at the end itself, without writing an indicator.
    if (L < 1e-10)
        return true;
    // U runs from the near end to the far one, so a positive distance leads into the line from
    // either end. The sideways direction comes from the stored order of the points instead, so its
    // side does not flip with the chosen end: near (10, 0) the example gives Both at (8, 1).
    const TRpoint U = Tcadeng::UnitVector(end, far);
    const TRpoint u = Tcadeng::UnitVector(r.p1(), r.p2());
    const TRpoint N{-u.y, u.x, u.z};
    const double d = e.OffsetDistance, d2 = e.OffsetDistance2;
    switch (kind) {
    case TOffsetKind::Along:
        cursor = {end.x + (far.x - end.x) * d / L, end.y + (far.y - end.y) * d / L, end.z + (far.z - end.z) * d / L};
        break;
    case TOffsetKind::Across:
        cursor = {end.x + d * N.x, end.y + d * N.y, end.z + d * N.z};
        break;
    case TOffsetKind::Both:
        cursor = {end.x + d * U.x + d2 * N.x, end.y + d * U.y + d2 * N.y, end.z + d * U.z + d2 * N.z};
        break;
    }
    e.FeedbackRecords.records[0] = r;
    e.FeedbackRecords.count = 1;
    return true;
}

} // namespace

bool Tcadeng::SnapToOffset(TRpoint &cursor)
{
    return offsetSnap(*this, cursor, TOffsetKind::Along);
}

bool Tcadeng::SnapToOrthoOffset(TRpoint &cursor)
{
    return offsetSnap(*this, cursor, TOffsetKind::Across);
}

bool Tcadeng::SnapToDoubleOffset(TRpoint &cursor)
{
    return offsetSnap(*this, cursor, TOffsetKind::Both);
}

namespace {

// The five construction lines of one line (the line, then horizontal and vertical through each
// end): the foot nearest the cursor, when strictly nearer than `best`.
struct TExtensionBest {
    // Holds the squared distance, and means nothing until found is set.
    double distance = 0;
    bool found = false;
    TRpoint foot{0, 0, 0}, end{0, 0, 0};
};

void extensionOfLine(const double g[6], const TRpoint &c, TExtensionBest &best)
{
    const TRpoint p1{g[0], g[1], g[2]}, p2{g[3], g[4], g[5]};
    // Squared distances choose the same foot as distances do, without a root per candidate.
    auto offer = [&](const TRpoint &foot, double d2, const TRpoint &end) {
        // A candidate must be strictly nearer, so the first of equal feet stays. Overflowed and
        // NaN distances are dropped even as first candidate.
        if ((best.found && !(d2 < best.distance)) || !std::isfinite(d2))
            return;
        best.found = true;
        best.distance = d2;
        best.foot = foot;
        best.end = end;
    };
    const double dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
    const double dd = dx * dx + dy * dy;
    // A line without length in plan, such as a vertical one, has no foot on itself and would
    // divide by zero. Its ends still offer their horizontals and verticals below.
    if (dd >= 1e-50) {
        // The parameter is not limited to 0..1, which is what makes this an extension. For a line
        // from (0, 0) to (10, 0) and a cursor at (15, 1), t is 1.5 and the foot is (15, 0), with
        // the end at (10, 0) as the nearer one.
        const double t = ((c.x - p1.x) * dx + (c.y - p1.y) * dy) / dd;
        const TRpoint foot{p1.x + dx * t, p1.y + dy * t, p1.z + dz * t};
        const double ex = foot.x - c.x, ey = foot.y - c.y, ez = foot.z - c.z;
        const double d2 = ex * ex + ey * ey + ez * ez;
        if (!best.found || d2 < best.distance)
            offer(foot, d2, distance3D(foot, p2) < distance3D(foot, p1) ? p2 : p1);
    }
    // The horizontal and the vertical through each end: their feet keep the cursor's x or y.
    for (const TRpoint &p : {p1, p2}) {
        // The height gap counts towards the distance, so of two lines that match in plan the one
        // closer to the cursor's z wins.
        const double hz = (p.z - c.z) * (p.z - c.z);
        offer({c.x, p.y, p.z}, (p.y - c.y) * (p.y - c.y) + hz, p);
        offer({p.x, c.y, p.z}, (p.x - c.x) * (p.x - c.x) + hz, p);
    }
}

} // namespace

// Weighs the lines of the whole drawing, not those in the pick box, so it finds a point at any
// distance. The indicator is a line from the foot to the end of the source line it belongs to.
bool Tcadeng::SnapToExtension(TRpoint &cursor)
{
    if (!DrawingOpen || !Entities)
        return false;
    TExtensionBest best;
    bool anyLine = false;
    if (UseSearchIndex) {
        TEntityIndex &ix = Index();
        const TEntityIndex::LineList &l = ix.Lines();
        const double cx = cursor.x, cy = cursor.y, cxy = 1e-9 * (std::fabs(cx) + std::fabs(cy));
        // `bound` only grows the best distance: a line is weighed exactly unless every one of its
        // five feet surely lies farther than the best so far, so ties and first hits stay as the
        // walk over the whole list has them. Rounding in the feet is far below the 1e-9 margins.
        double bound = INFINITY, reach = INFINITY;
        // Both limits start infinite, so nothing is skipped before a first foot has been found.
        // The list is walked in its own order because ties go to the earlier line.
        for (int32_t k = 0; k < l.Count(); ++k) {
            const size_t s = static_cast<size_t>(k);
            const double x1 = l.x1[s], y1 = l.y1[s], x2 = l.x2[s], y2 = l.y2[s];
            // Written so that they compile to plain minimum instructions, without branches.
            auto lo = [](double a, double b) { return a < b ? a : b; };
            // The smallest squared offset to the feet of the horizontals and verticals through the
            // ends. Heights are left out, which can only make it smaller, so it never claims that
            // a foot is farther than it is.
            const double ends = lo(lo((y1 - cy) * (y1 - cy), (x1 - cx) * (x1 - cx)),
                                   lo((y2 - cy) * (y2 - cy), (x2 - cx) * (x2 - cx)));
            const double dx = x2 - x1, dy = y2 - y1, dd = dx * dx + dy * dy;
            // The cross product squared over dd is the squared plan distance to the endless line,
            // and comparing products avoids the division. For (0, 0) to (10, 0) and a cursor at
            // (5, 3), c2 is 900 and dd is 100, so the distance is 3; a reach of 2 gives 400 and
            // the line counts as far.
            const double cross = dx * (cy - y1) - dy * (cx - x1), c2 = cross * cross;
            const double r = reach + 1e-9 * (std::fabs(x1) + std::fabs(y1));
            // No foot on the line itself, or one surely beyond the best; no end near enough.
            const bool footFar = (dd < 0.5e-50) | ((c2 > r * r * dd) & (c2 < 1e300) & (dd < 1e300));
            // A line is skipped when both its ends and its own foot are out of reach. The 1e300
            // limits keep lines with overflowed products in the exact test, and 0.5e-50 stays
            // below the 1e-50 used there, so rounding cannot drop a line that would still have a
            // foot.
            if ((ends > bound) & footFar)
                continue;
            const int32_t i = l.at[s];
            const TEntityRecord *rec = i >= 0 ? Entities->RecordAt(i) : nullptr;
            if (!rec || rec->type() != etLine)
                continue;
            anyLine = true;
            extensionOfLine(ix.At(i).g, cursor, best);
            if (best.found) {
                bound = best.distance * (1 + 1e-9);
                reach = std::sqrt(bound) + cxy;
            }
        }
    } else {
        for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
            const TEntityRecord *r = Entities->RecordAt(i);
            if (!r || r->type() != etLine)
                continue;
            anyLine = true;
            const TRpoint a = r->p1(), b = r->p2();
            const double g[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
            extensionOfLine(g, cursor, best);
        }
    }
    if (!anyLine || !best.found)
        return false;
    cursor = best.foot;
    FeedbackRecords.records[0] = lineRecord(best.foot, best.end);
    FeedbackRecords.count = 1;
    return true;
}

// Lengthens a line to the sides of the clip box and never shortens it. In a box from 0 to 100, the
// line (40, 50) to (60, 50) meets the left side at t = -2 and the right side at t = 3, and becomes
// (0, 50) to (100, 50).
void Tcadeng::ExtendLineToClipBox(const TEntityRecord &in, TEntityRecord &out) const
{
    out = in;
    if (in.type() != etLine)
        return;
    const TRpoint sides[4][2] = {{{ClipBoxMin.x, ClipBoxMin.y, 0}, {ClipBoxMin.x, ClipBoxMax.y, 0}},
                                 {{ClipBoxMax.x, ClipBoxMin.y, 0}, {ClipBoxMax.x, ClipBoxMax.y, 0}},
                                 {{ClipBoxMin.x, ClipBoxMin.y, 0}, {ClipBoxMax.x, ClipBoxMin.y, 0}},
                                 {{ClipBoxMin.x, ClipBoxMax.y, 0}, {ClipBoxMax.x, ClipBoxMax.y, 0}}};
    for (const auto &side : sides) {
        const TEntityRecord s = lineRecord(side[0], side[1]);
        double t = 0, u = 0;
        TRpoint x;
        // Here t runs along the line and u along the side. The untouched input is intersected on
        // each round, not the line already lengthened, so t keeps its meaning from side to side.
        const int32_t result = IntersectLines(in, s, 1e-10, true, t, u, x);
        if (result != 0 && result != 2)
            continue;
        if (u < -1e-10 || u > 1 + 1e-10)
            continue;
        // A crossing between the two ends changes nothing, so a line that already passes through
        // the box keeps its ends.
        if (t <= -1e-10)
            out.setP1(x);
        else if (t >= 1)
            out.setP2(x);
    }
}

// Finds where two lines would meet if they were drawn out to the clip box. The lines are taken
// when their extended form passes through the pick box, and mode 1 admits just those parallel to
// an axis. The indicator shows both lines in extended form.
bool Tcadeng::SnapToVirtualIntersection(TRpoint &cursor, int32_t mode)
{
    if (!DrawingOpen || !Entities)
        return false;
    TRpoint mn, mx;
    PickBox(cursor, mn, mx);
    TRecordBuffer &buffer = RecordBuffer;
    buffer.count = 0;
    const auto &rec = buffer.records;
    const int32_t room = static_cast<int32_t>(buffer.records.size()) - 1;
    // The answer is the first crossing pair (i, j), i < j, in the order the lines were taken.
    int32_t firstI = 0, firstJ = 0;
    TRpoint hit{0, 0, 0};
    auto crossing = [&](int32_t i, int32_t j) {
        double ta, tb;
        TRpoint x;
        if (IntersectLines(rec[static_cast<size_t>(i)], rec[static_cast<size_t>(j)], 1e-10, true, ta, tb, x) != 0)
            return false;
        firstI = i, firstJ = j, hit = x;
        return true;
    };
    // The index weighs each line against those taken before it as it is taken, so that the walk
    // ends once no later pair can come first: the buffer holds only what was taken up to then.
    const bool incremental = UseSearchIndex;
    auto take = [&](const TEntityRecord &r) {
        TEntityRecord extended;
        ExtendLineToClipBox(r, extended);
        const TRpoint a = extended.p1(), b = extended.p2();
        if (!segmentMeetsBox(a, b, mn.x, mn.y, mx.x, mx.y))
            return true;
        // The root of run times rise is near zero if either one is. A line with run 10 and rise 10
        // gives 10 and is refused; a run of 100 with a rise of 1e-9 gives about 0.0003 and passes.
        if (mode == 1 && !(std::sqrt(std::fabs((a.x - b.x) * (a.y - b.y))) <= 0.001))
            return true;
        if (buffer.count >= room)
            return false;
        buffer.records[static_cast<size_t>(++buffer.count)] = extended;
        if (incremental) {
            const int32_t j = buffer.count;
            for (int32_t i = 1; i < j && (firstI == 0 || i < firstI); ++i)
                if (crossing(i, j))
                    break;
            return firstI != 1;
        }
        return true;
    };
    if (UseSearchIndex) {
        const TEntityIndex::LineList &l = Index().Lines();
        const TRpoint corners[4] = {{mn.x, mn.y, 0}, {mx.x, mn.y, 0}, {mn.x, mx.y, 0}, {mx.x, mx.y, 0}};
        const double clip = std::fabs(ClipBoxMin.x) + std::fabs(ClipBoxMin.y) + std::fabs(ClipBoxMax.x) +
                            std::fabs(ClipBoxMax.y);
        for (int32_t k = 0; k < l.Count(); ++k) {
            const size_t s = static_cast<size_t>(k);
            const int32_t i = l.at[s];
            if (i < 0)
                continue;
            const double x1 = l.x1[s], y1 = l.y1[s];
            const double dx = l.x2[s] - x1, dy = l.y2[s] - y1;
            if (mode == 1) {
                // Extending only lengthens a line along itself, so one whose own run and rise
                // are clearly too large for the axis test stays too large, rounding included.
                const double x2 = l.x2[s], y2 = l.y2[s];
                const double m1 = std::fabs(x1) < std::fabs(y1) ? std::fabs(y1) : std::fabs(x1);
                const double m2 = std::fabs(x2) < std::fabs(y2) ? std::fabs(y2) : std::fabs(x2);
                const double e = 1e-9 * ((m1 < m2 ? m2 : m1) + clip);
                const double ax = std::fabs(dx) - e, ay = std::fabs(dy) - e;
                // The limit is the square of the 0.001 in the exact test with a little added, so a
                // line near the limit goes on to that test.
                if ((ax > 0) & (ay > 0) & (ax * ay > 1.001e-6))
                    continue;
            }
            // An extension lies on the line's own infinite line: one that has the whole box
            // clearly on one side cannot meet it.
            int above = 0, below = 0;
            // The cross product tells on which side of the line a corner lies. For a line along y
            // = 0 and a box from y = 2 to 4, the four corners are above, so the line is skipped.
            // Corners within the tolerance count for neither side, which keeps doubtful lines in.
            for (const TRpoint &c : corners) {
                const double rx = c.x - x1, ry = c.y - y1;
                const double side = dx * ry - dy * rx;
                const double tol = 1e-7 * (std::fabs(dx) + std::fabs(dy)) * (std::fabs(rx) + std::fabs(ry) + 1e-300);
                above += side > tol;
                below += side < -tol;
            }
            if ((above == 4) | (below == 4))
                continue;
            const TEntityRecord *r = Entities->RecordAt(i);
            if (r && r->type() == etLine && !take(*r))
                break;
        }
    } else {
        for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
            const TEntityRecord *r = Entities->RecordAt(i);
            if (r && r->type() == etLine && !take(*r))
                break;
        }
        // Without the index the lines are gathered first and paired afterwards. Going through i
        // and then j and stopping at the first crossing gives the same pair as the incremental
        // way.
        for (int32_t i = 1; i <= buffer.count && !firstI; ++i)
            for (int32_t j = i + 1; j <= buffer.count; ++j)
                if (crossing(i, j))
                    break;
    }
    if (!firstI)
        return false;
    cursor = hit;
    FeedbackRecords.records[0] = rec[static_cast<size_t>(firstI)];
    FeedbackRecords.records[1] = rec[static_cast<size_t>(firstJ)];
    FeedbackRecords.count = 2;
    return true;
}

// Prefers an intersection; without one it takes the nearer of end point and midpoint. The codes
// returned are those SnapPoint gives for the same modes, and 0 leaves the cursor where it was.
int32_t Tcadeng::SnapDynamic(TRpoint &cursor)
{
    if (!DrawingOpen)
        return 0;
    TRpoint p = cursor;
    if (SnapToIntersection(p)) {
        cursor = p;
        return 3;
    }
    TRpoint end = cursor, mid = cursor;
    const bool haveEnd = SnapToEndPoint(end);
    // The midpoint mode overwrites the shared indicator, so the one for the end point is kept
    // aside in case the end wins.
    const TFeedbackRecords endFeedback = FeedbackRecords;
    const bool haveMid = SnapToMidPoint(mid);
    // Both distances are measured from the original cursor, since the two modes ran on copies. A
    // tie goes to the end point.
    if (haveEnd && (!haveMid || distance3D(end, cursor) <= distance3D(mid, cursor))) {
        FeedbackRecords = endFeedback;
        cursor = end;
        return 5;
    }
    if (haveMid) {
        cursor = mid;
        return 6;
    }
    return 0;
}

// Stops at the first face in walk order that accepts the cursor, so where faces lie above one
// another neither the highest nor the nearest is sought. The index is asked with a box shrunk to
// the cursor's own point.
bool Tcadeng::SnapToFace(TRpoint &cursor)
{
    if (!DrawingOpen || !Entities)
        return false;
    bool found = false;
    auto visit = [&](int32_t i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        TRpoint p = cursor;
        if (!r || r->type() != etShape || !PointInFaceZ(*r, p))
            return true;
        cursor = p;
        FeedbackRecords.records[0] = *r;
        FeedbackRecords.count = 1;
        found = true;
        return false;
    };
    if (UseSearchIndex)
        Index().ForEachInBox(*this, cursor.x, cursor.y, cursor.x, cursor.y, TEntityIndex::bit(TEntityIndex::kFace),
                             visit);
    else
        for (int32_t i = 0; i <= Entities->LastIndex() && visit(i); ++i) {
        }
    return found;
}

// Passes the cursor through the stages in a fixed order, each starting from what the one before
// left: ortho, object modes, grid, axis locks, then the face. The return value tells about the
// object modes alone; grid, locks and face do not change it.
int32_t Tcadeng::SnapPoint(const TRpoint &reference, TRpoint &cursor)
{
    FeedbackRecords.count = 0;
    const int32_t flags = SnapFlags;
    if (flags & sfOrtho) {
        const double dx = cursor.x - reference.x, dy = cursor.y - reference.y;
        const double c = std::hypot(dx, dy);
        // A cursor on the reference point has no direction, so ortho leaves it there.
        if (c > 1e-50) {
            const double nx = dx / c, ny = dy / c;
            const double dot = OrthoAxis.x * nx + OrthoAxis.y * ny;
            // cos 45° as the machine holds it: a cursor exactly at 45° goes onto the axis.
            if (std::fabs(dot) >= std::cos(std::numbers::pi / 4) - 1e-15) {
                // The distance from the reference is kept, not the projection. With the axis along
                // x, an offset of (4, 3) has dot 0.8 and becomes (5, 0); (3, 4) has dot 0.6 and
                // goes to the perpendicular as (0, 5).
                const double s = dot >= 0 ? c : -c;
                cursor.x = reference.x + OrthoAxis.x * s;
                cursor.y = reference.y + OrthoAxis.y * s;
            } else {
                const double s = OrthoAxis.x * ny - OrthoAxis.y * nx >= 0 ? c : -c;
                cursor.x = reference.x - OrthoAxis.y * s;
                cursor.y = reference.y + OrthoAxis.x * s;
            }
        }
    }
    // Stays 1 when no object mode is on. With several on, the last one run decides: if the end
    // point mode hits and the midpoint mode then fails, the result is 0 although the cursor keeps
    // the end point.
    int32_t result = 1;
    auto run = [&](int32_t bit, int32_t code, auto &&mode) {
        if (flags & bit)
            result = mode() ? code : 0;
    };
    run(sfNode, 2, [&] { return SnapToNode(cursor); });
    run(sfIntersection, 3, [&] { return SnapToIntersection(cursor); });
    run(sfPerpendicular, 4, [&] { return SnapToPerpendicular(reference, cursor); });
    run(sfEndPoint, 5, [&] { return SnapToEndPoint(cursor); });
    run(sfMidPoint, 6, [&] { return SnapToMidPoint(cursor); });
    run(sfNearest, 7, [&] { return SnapToNearest(cursor); });
    run(sfCentre, 8, [&] { return SnapToCentre(cursor); });
    run(sfTangent, 9, [&] { return SnapToTangent(reference, cursor); });
    run(sfOffset, 10, [&] { return SnapToOffset(cursor); });
    run(sfExtension, 11, [&] { return SnapToExtension(cursor); });
    run(sfVirtualIntersection, 12, [&] { return SnapToVirtualIntersection(cursor, 0); });
    run(sfAxisVirtualIntersection, 13, [&] { return SnapToVirtualIntersection(cursor, 1); });
    run(sfOrthoOffset, 14, [&] { return SnapToOrthoOffset(cursor); });
    run(sfDoubleOffset, 15, [&] { return SnapToDoubleOffset(cursor); });
    if (flags & sfDynamic)
        result = SnapDynamic(cursor);
    // The grid comes after the object modes, so it also moves a point they have found. With a step
    // of 5, x = 12.4 goes to 10 and 12.6 to 15. A turned ortho axis switches the grid off.
    if ((flags & sfGrid) && GridStep > 0 && std::fabs(OrthoAxis.x - 1) < 1e-10) {
        const double gx = std::round(cursor.x / GridStep) * GridStep, gy = std::round(cursor.y / GridStep) * GridStep;
        if (std::isfinite(gx) && std::isfinite(gy))
            cursor.x = gx, cursor.y = gy;
    }
    // A coordinate that may not follow the cursor is taken from the reference, and z from the
    // default height. The locks come after the grid so that a locked coordinate is not rounded.
    if (!(flags & sfFollowX))
        cursor.x = reference.x;
    if (!(flags & sfFollowY))
        cursor.y = reference.y;
    if (!(flags & sfFollowZ))
        cursor.z = DefaultZ;
    // Must come last: it needs the final x and y, and the z lock would overwrite the height it
    // finds. A hit also replaces the indicator of the object mode.
    if (flags & sfFaceZ)
        SnapToFace(cursor);
    return result;
}

} // namespace kelvast
