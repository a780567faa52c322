// Corner and offset edits: fillet, chamfer and the parallel copy of lines, arcs, circles and
// polylines.
#include "cadserver/engine/CadengIndex.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using namespace drawing;
using namespace detail;

namespace {

TEntityRecord lineOf(const TRpoint &a, const TRpoint &b)
{
    TEntityRecord r;
    r.setType(etLine);
    r.setP1(a);
    r.setP2(b);
    return r;
}

} // namespace

// The two picks of FILLET and CHAMFER; `shape` brings the two corner lines to their new form.
template <typename F>
static void cornerStep(Tcadeng &e, const TRpoint &p, int32_t n, const QString &failure, F &&shape)
{
    if (!e.DrawingOpen || !e.Entities || n < 1 || n > 2)
        return;
    e.InputPoints[static_cast<size_t>(n)] = p;
    if (n == 1) {
        e.ClearSelection();
        e.PickEntities(e.Selection, false, p.x, p.y);
        if (e.Selection[0] == 1)
            if (const TEntityRecord *r = e.Entities->RecordAt(e.Selection[1]); r && r->type() == etLine)
                e.HighlightEntities(e.Selection);
        return;
    }
    // The second pick works on the list the first one left, so both picks together must leave
    // exactly two entries, both lines. Any other result clears the selection.
    e.PickEntities(e.Selection, false, p.x, p.y);
    const TEntityRecord *a = e.Selection[0] >= 1 ? e.Entities->RecordAt(e.Selection[1]) : nullptr;
    const TEntityRecord *b = e.Selection[0] >= 2 ? e.Entities->RecordAt(e.Selection[2]) : nullptr;
    if (e.Selection[0] == 2 && b && b->type() == etLine) {
        e.SetMapping();
        e.HighlightRecord(*b);
    }
    if (e.Selection[0] != 2 || !a || !b || a->type() != etLine || b->type() != etLine) {
        e.ClearSelection();
        e.ShowMessage(TranslateText(QStringLiteral("La selezione non individua due lati")));
        return;
    }
    const int32_t ia = e.Selection[1], ib = e.Selection[2];
    e.SetMapping();
    e.DrawRecord(*a, true, false, false);
    e.DrawRecord(*b, true, false, false);
    // The corner is worked out on copies, so the stored records stay as they were when CornerLines
    // or shape fails. CornerLines takes `second` before `first`; swapping them would match each
    // line with the wrong pick.
    TEntityRecord first = *a, second = *b;
    if (e.CornerLines(e.InputPoints[1], e.InputPoints[2], second, first) && shape(first, second)) {
        e.UpdateRecord(first, ia);
        e.UpdateRecord(second, ib);
    } else {
        e.ShowMessage(TranslateText(failure));
    }
    // Both records are looked up again by index, not through a and b, because shape may have added
    // an arc or a line to the drawing in between. They are redrawn after a failure too.
    if (const TEntityRecord *r = e.Entities->RecordAt(ia))
        e.DrawRecord(*r, false, false, false);
    if (const TEntityRecord *r = e.Entities->RecordAt(ib))
        e.DrawRecord(*r, false, false, false);
    e.EmptySelection();
}

void Tcadeng::FilletStep(const TRpoint &, const TRpoint &p, int32_t n)
{
    cornerStep(*this, p, n, QStringLiteral("Lati non raccordabili con il raggio scelto"),
               [this](TEntityRecord &first, TEntityRecord &second) {
                   TEntityRecord arc;
                   return FilletLines(first, second, true, OffsetDistance, arc);
               });
}

void Tcadeng::ChamferStep(const TRpoint &, const TRpoint &p, int32_t n)
{
    cornerStep(*this, p, n, QStringLiteral("Lati non raccordabili con gli smussi scelti"),
               [this](TEntityRecord &first, TEntityRecord &second) {
                   // ChamferLines takes the second line's distance before the first's:
                   // OffsetDistance2 is cut from the line of the second pick, OffsetDistance from
                   // that of the first.
                   TEntityRecord line;
                   return ChamferLines(first, second, true, OffsetDistance2, OffsetDistance, line);
               });
}

bool Tcadeng::CornerLines(const TRpoint &pick1, const TRpoint &pick2, TEntityRecord &second,
                          TEntityRecord &first) const
{
    double ta = 0, tb = 0;
    TRpoint x;
    const int32_t result = IntersectLines(first, second, 1e-6, true, ta, tb, x);
    if (result == 1 || result == 3)
        return false;
    auto bring = [&](TEntityRecord &line, double t, const TRpoint &pick) {
        if (t >= 0.999999) {
            line.setP2(x);
        } else if (t <= 1e-6) {
            line.setP1(x);
        } else {
            // The crossing lies inside the line, so the pick decides which part stays. On a line
            // from (0,0) to (10,0) crossed at t = 0.4 and picked at u = 0.7, t - u = -0.3, so P1
            // moves to (4,0) and the picked part remains. A pick at u = 0.2 moves P2 instead.
            TRpoint q = pick;
            double u;
            if (!ProjectPointOnLine(q, u, true, line))
                return false;
            if (t - u < 1e-6)
                line.setP1(x);
            else
                line.setP2(x);
        }
        return true;
    };
    TEntityRecord a = first, b = second;
    if (!bring(a, ta, pick1) || !bring(b, tb, pick2))
        return false;
    first = a;
    second = b;
    return true;
}

namespace {

// Sets the end of each line that lies at the crossing exactly onto it; false unless the
// crossing lies at an end of both (within `tolerance` of the parameter). `far` gets the others.
bool meetAtEnds(const Tcadeng &e, TEntityRecord &first, TEntityRecord &second, double tolerance, TRpoint &x,
                TRpoint &farFirst, TRpoint &farSecond)
{
    double ta = 0, tb = 0;
    const int32_t result = e.IntersectLines(first, second, tolerance, true, ta, tb, x);
    if (result == 1 || result == 3)
        return false;
    // The end away from the crossing is handed back because the callers measure the corner's arms
    // from it. On a false result both lines are unchanged, but x and a far point may already be
    // set.
    auto atEnd = [&](TEntityRecord &line, double t, TRpoint &far) {
        if (t <= tolerance) {
            far = line.p2();
            line.setP1(x);
        } else if (t >= 1 - tolerance) {
            far = line.p1();
            line.setP2(x);
        } else {
            return false;
        }
        return true;
    };
    TEntityRecord a = first, b = second;
    if (!atEnd(a, ta, farFirst) || !atEnd(b, tb, farSecond))
        return false;
    first = a;
    second = b;
    return true;
}

// Moves whichever end lies nearer to x, P1 on a tie. The callers pass lines that meetAtEnds has
// already set onto x, so the other end stays put.
void setEndAt(TEntityRecord &line, const TRpoint &x, const TRpoint &to)
{
    if (distance3D(line.p1(), x) <= distance3D(line.p2(), x))
        line.setP1(to);
    else
        line.setP2(to);
}

} // namespace

// Rounds a corner whose lines already meet at their ends, as CornerLines leaves them: the angle
// gives the tangent points, the normals there give the centre, and the arc goes through three
// points. The lines change only on success. A radius up to 0.0001 just closes the corner and
// leaves `arc` as passed in.
bool Tcadeng::FilletLines(TEntityRecord &first, TEntityRecord &second, bool store, double radius,
                          TEntityRecord &arc)
{
    TEntityRecord a = first, b = second;
    TRpoint x, farA, farB;
    if (!meetAtEnds(*this, a, b, 0.0001, x, farA, farB))
        return false;
    if (radius <= 0.0001) {
        first = a;
        second = b;
        return true;
    }
    double theta = std::fabs(AngleBetweenLineRecords(lineOf(farA, x), lineOf(x, farB)));
    if (theta > std::numbers::pi)
        theta = 2 * std::numbers::pi - theta;
    // T is the distance from the corner to each tangent point: the radius times the tangent of
    // half the turn, so a right angle with radius 2 gives T = 2. As the turn nears pi the cosine
    // nears 0, T grows huge and the length test below refuses the fillet.
    const double T = radius * std::sin(theta / 2) / std::cos(theta / 2);
    const double l1 = distance3D(farA, x), l2 = distance3D(farB, x);
    if (l1 < 0.0001 || l2 < 0.0001)
        return false;
    const double g = T / l1, h = T / l2;
    if (!(g <= 1.0001) || !(h <= 1.0001))
        return false;
    const TRpoint A = Interpolate(x, farA, g), B = Interpolate(x, farB, h);
    // The normals at the tangent points: X turned about each by a quarter turn in plan.
    auto normal = [&](const TRpoint &t) {
        return lineOf(t, {t.x - (x.y - t.y), t.y + (x.x - t.x), t.z});
    };
    double s = 0, u = 0;
    TRpoint c;
    // With x at (0,0), arms along +X and +Y and radius 2, A is (2,0) and B is (0,2). The normals
    // run to (2,-2) and (2,2) and cross at the centre (2,2). That is s = -1, behind A, so the
    // crossing has to be found beyond the normals' own length.
    const int32_t result = IntersectLines(normal(A), normal(B), 0.0001, true, s, u, c);
    if (result == 1 || result == 3)
        return false;
    const double xc = distance3D(x, c);
    if (xc < 0.0001)
        return false;
    // The third arc point lies one radius from the centre towards the corner, which settles which
    // of the two arcs between A and B is drawn. In the example above xc is about 2.83 and m about
    // (0.59,0.59).
    const TRpoint m = Interpolate(c, x, radius / xc);
    AddArc3P(A, m, B, store ? CurrentLayer : -1, store, arc);
    setEndAt(a, x, A);
    setEndAt(b, x, B);
    first = a;
    second = b;
    return true;
}

// Cuts the corner with a straight line, d1 along `first` and d2 along `second`, both from the
// crossing. When the two distances add up to almost nothing, the lines are only joined and `out`
// stays as passed in.
bool Tcadeng::ChamferLines(TEntityRecord &first, TEntityRecord &second, bool store, double d2, double d1,
                           TEntityRecord &out)
{
    TEntityRecord a = first, b = second;
    TRpoint x, farA, farB;
    if (!meetAtEnds(*this, a, b, 1e-6, x, farA, farB))
        return false;
    if (d1 + d2 <= 1e-6) {
        first = a;
        second = b;
        return true;
    }
    const TRpoint A = PointTowards(x, farA, d1), B = PointTowards(x, farB, d2);
    setEndAt(a, x, A);
    setEndAt(b, x, B);
    AddLine(A, B, store ? CurrentLayer : -1, store, out);
    first = a;
    second = b;
    return true;
}

// Shifts a line sideways in plan and keeps the z of its ends. (nx, ny) is the unit normal to the
// left of P1-P2, so without sideFlag a positive d goes left. A line with no length in plan has no
// normal and is refused unchanged.
bool Tcadeng::OffsetLine(TEntityRecord &record, const TRpoint &side, bool sideFlag, double d)
{
    if (record.absType() != etLine)
        return false;
    const TRpoint a = record.p1(), b = record.p2();
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    if (!(l >= 1e-20))
        return false;
    const double ux = (b.x - a.x) / l, uy = (b.y - a.y) / l;
    const double nx = -uy, ny = ux;
    // The side point overrides the sign of d: for (0,0)-(10,0), d = 2 and side (5,-3) the product
    // is -3, so the copy lies at y = -2. A point on the line counts as right.
    if (sideFlag)
        d = (side.x - a.x) * nx + (side.y - a.y) * ny <= 1e-20 ? -std::fabs(d) : std::fabs(d);
    record.setP1({a.x + d * nx, a.y + d * ny, a.z});
    record.setP2({b.x + d * nx, b.y + d * ny, b.z});
    return true;
}

// Offsets an arc or circle by scaling its three points about the centre P4, by 0.6 for radius 5
// and d = -2, and then deriving the other fields from them so that the record stays consistent.
// Without sideFlag a positive d enlarges it. A shrink that would leave no radius is refused.
bool Tcadeng::OffsetArc(TEntityRecord &record, const TRpoint &side, bool sideFlag, double d)
{
    if (record.absType() != etShape || !(record.flags() & (kShapeArc | kShapeCircle)))
        return false;
    const double r = record.radius();
    if (!(std::fabs(d) >= 1e-10) || !(r > 1e-10))
        return false;
    const TRpoint c = record.p4();
    if (sideFlag)
        d = std::hypot(side.x - c.x, side.y - c.y) >= r ? std::fabs(d) : -std::fabs(d);
    if (r + d <= 1e-10)
        return false;
    const double k = (r + d) / r;
    auto scaled = [&](const TRpoint &p) { return TRpoint{c.x + (p.x - c.x) * k, c.y + (p.y - c.y) * k, c.z + (p.z - c.z) * k}; };
    TRpoint p1 = scaled(record.p1()), p2 = scaled(record.p2()), p3 = scaled(record.p3()), centre = c;
    double radius = r, start = record.startAngle(), sweep = record.sweep();
    CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, (record.flags() & kShapeArc) != 0);
    record.setP1(p1);
    record.setP2(p2);
    record.setP3(p3);
    record.setP4(centre);
    record.setRadius(radius);
    record.setStartAngle(start);
    record.setSweep(sweep);
    return true;
}

// The end of `first` and the start of `second` move to the crossing, so the lines must be passed
// in running order. On a refused crossing both stay as they are.
bool Tcadeng::JoinLineEnds(TEntityRecord &first, TEntityRecord &second) const
{
    double ta = 0, tb = 0;
    TRpoint x;
    const int32_t result = IntersectLines(first, second, 1e-6, false, ta, tb, x);
    if (result == 1 || result == 3)
        return false;
    first.setP2(x);
    second.setP1(x);
    return true;
}

// Judges the side by the nearest segment onto which p projects. `vertices` counts from 1, hence
// the limit on count. True means left; false covers right, a point on the line and a point that
// projects onto no segment.
bool Tcadeng::PolylineSideOfPoint(const TRpoint &p, int32_t count, const std::vector<TRpoint> &vertices) const
{
    count = std::min<int32_t>(count, static_cast<int32_t>(vertices.size()) - 1);
    int best = -1;
    double bestDistance = 0;
    for (int32_t i = 1; i < count; ++i) {
        TRpoint q = p;
        double t;
        if (!ProjectPointOnLine(q, t, true, lineOf(vertices[static_cast<size_t>(i)], vertices[static_cast<size_t>(i + 1)])))
            continue;
        if (!(t > -1e-10 && t < 1.0000000001))
            continue;
        const double d = distance3D(q, p);
        if (best < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    if (best < 0)
        return false;
    const TRpoint a = vertices[static_cast<size_t>(best)], b = vertices[static_cast<size_t>(best + 1)];
    const TRpoint n = LeftNormal(a, b);
    return (p.x - a.x) * n.x + (p.y - a.y) * n.y > 1e-10;
}

bool Tcadeng::ParallelCopyPolyline(const TRpoint &side, bool sideFlag, double d)
{
    const int32_t count = listCount(Selection);
    if (!DrawingOpen || !Entities || count < 3)
        return false;
    RecordBuffer.count = 0;
    // The members between head and end, in order, as their own count-first list.
    TSelectionSet members(1, 0);
    for (int32_t i = 2; i < count; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(i)]);
            r && (r->absType() == etLine || r->absType() == etShape)) {
            members.push_back(Selection[static_cast<size_t>(i)]);
            ++members[0];
        }
    const int32_t m = members[0];
    if (m < 1)
        return false;
    std::vector<std::pair<TRpoint, TRpoint>> ends(static_cast<size_t>(m) + 1);
    int32_t points = 0;
    auto put = [&](const TRpoint &q) {
        if (points + 1 < static_cast<int32_t>(InputPoints.size()))
            InputPoints[static_cast<size_t>(++points)] = q;
    };
    for (int32_t i = 1; i <= m; ++i) {
        const TEntityRecord &r = *Entities->RecordAt(members[static_cast<size_t>(i)]);
        if (r.absType() == etLine) {
            put(r.p1());
            put(r.p2());
            ends[static_cast<size_t>(i)] = {r.p1(), r.p2()};
        } else {
            // An arc enters the point list as start, middle and end, so two chords stand in for it
            // in the side test. The ends are kept as well, because the offset below needs the
            // arc's direction of travel.
            TRpoint s = r.p1(), e = r.p3();
            ChainSegmentPoints(s, e, members, i);
            put(s);
            put(r.p2());
            put(e);
            ends[static_cast<size_t>(i)] = {s, e};
        }
    }
    InputPointCount = points;
    // One sign, positive for left, is settled for the whole polyline and the members are then
    // offset with sideFlag false. Asking each member about the side point could send neighbours to
    // opposite sides.
    if (sideFlag)
        d = (PolylineSideOfPoint(side, points, InputPoints) ? 1 : -1) * std::fabs(d);
    const int32_t room = static_cast<int32_t>(RecordBuffer.records.size()) - 1;
    int32_t firstLine = -1, previous = -1;
    for (int32_t i = 1; i <= m && RecordBuffer.count < room; ++i) {
        TEntityRecord r = *Entities->RecordAt(members[static_cast<size_t>(i)]);
        if (r.absType() == etLine) {
            OffsetLine(r, side, false, d);
            TEntityRecord &slot = RecordBuffer.records[static_cast<size_t>(++RecordBuffer.count)];
            slot = r;
            // The join works in place on the buffered copies, so the new line must already be in
            // its slot. It needs two lines in a row; next to an arc the offset ends stay as they
            // are.
            if (previous >= 0 && RecordBuffer.records[static_cast<size_t>(previous)].absType() == etLine)
                JoinLineEnds(RecordBuffer.records[static_cast<size_t>(previous)], slot);
            if (firstLine < 0)
                firstLine = RecordBuffer.count;
            previous = RecordBuffer.count;
        } else if (r.flags() & kShapeArc) {
            const TRpoint c = r.p4(), s = ends[static_cast<size_t>(i)].first, e = ends[static_cast<size_t>(i)].second;
            // For an arc of less than half a turn, z is positive when it runs counterclockwise.
            // Left then points to the centre, so a left offset must shrink it: c = (0,0), s =
            // (1,0), e = (0,1) give z = 1, and d = 0.25 is passed as -0.25.
            const double z = (s.x - c.x) * (e.y - c.y) - (s.y - c.y) * (e.x - c.x);
            OffsetArc(r, side, false, z < -1e-10 ? d : -d);
            RecordBuffer.records[static_cast<size_t>(++RecordBuffer.count)] = r;
            previous = RecordBuffer.count;
        }
    }
    // A closed polyline: its first line's start meets its last line's end.
    const TEntityRecord *firstMember = Entities->RecordAt(members[1]);
    const TEntityRecord *lastMember = Entities->RecordAt(members[static_cast<size_t>(m)]);
    // Closure is judged on the source records, while the join changes the offset copies. The test
    // previous > firstLine keeps a lone line from being joined to itself.
    if (firstLine >= 0 && previous > firstLine && firstMember && lastMember && firstMember->absType() == etLine &&
        lastMember->absType() == etLine && distance3D(firstMember->p1(), lastMember->p2()) <= 1e-6 &&
        RecordBuffer.records[static_cast<size_t>(previous)].absType() == etLine)
        JoinLineEnds(RecordBuffer.records[static_cast<size_t>(previous)],
                     RecordBuffer.records[static_cast<size_t>(firstLine)]);
    const TEntityRecord head = *Entities->RecordAt(Selection[1]);
    AddRecord(head, true);
    for (int32_t i = 1; i <= RecordBuffer.count; ++i)
        AddRecord(RecordBuffer.records[static_cast<size_t>(i)], true);
    AddGroupEnd(true);
    return true;
}

void Tcadeng::ParallelCopy(const TRpoint &, const TRpoint &p, int32_t n)
{
    if (!DrawingOpen || !Entities || n < 1)
        return;
    // The selection, not n, tells the step: when it is empty this pick chooses the object,
    // otherwise p is the side the copy goes to.
    if (Selection[0] <= 0) {
        PickEntities(Selection, true, p.x, p.y);
        return;
    }
    const TEntityRecord *first = Entities->RecordAt(Selection[1]);
    if (Selection[0] > 1 && !(first && first->absType() == etGroupHead && first->groupName() == QStringLiteral("POLILINEA"))) {
        ClearSelection();
        ShowMessage(TranslateText(QStringLiteral("Non e possibile effettuare la copia parallela di gruppi od oggetti composti")));
        return;
    }
    // The selection is kept here, so the side can be picked again once a distance is set.
    if (std::fabs(OffsetDistance) < 1e-10) {
        ShowMessage(TranslateText(QStringLiteral("Distanza della copia")) + QStringLiteral(" = 0"));
        return;
    }
    bool copied = false;
    if (first) {
        TEntityRecord r = *first;
        // OffsetLine leaves r unchanged when it refuses, so OffsetArc still sees the original. A
        // polyline's head fails both and goes to ParallelCopyPolyline, which reads Selection; it
        // must not be cleared before that.
        if (OffsetLine(r, p, true, OffsetDistance) || OffsetArc(r, p, true, OffsetDistance)) {
            AddRecord(r, true);
            copied = true;
        } else {
            copied = ParallelCopyPolyline(p, true, OffsetDistance);
        }
    }
    ClearSelection();
    if (!copied)
        ShowMessage(TranslateText(QStringLiteral("Non e possibile effetture la copia di questo tipo di oggetto")));
}

} // namespace kelvast
