// Trim, extend and the splitting of lines at their crossings (break all, and the bucketed
// splitting of the hidden-line removal).
#include "cadserver/engine/CadengIndex.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using namespace drawing;
using namespace detail;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Stands for "no fragment". The splitting routines fill unused outputs with it, and callers test
// for etDeleted before using a piece.
TEntityRecord none()
{
    TEntityRecord r;
    r.setType(etDeleted);
    return r;
}

// A line fragment of `parent` from a to b; type 0 when shorter than 1e-10.
TEntityRecord lineFragment(const TEntityRecord &parent, const TRpoint &a, const TRpoint &b)
{
    // Copying the parent first lets the fragment keep its layer and other attributes; only the
    // ends change.
    TEntityRecord r = parent;
    r.setP1(a);
    r.setP2(b);
    if (!(distance3D(a, b) >= 1e-10))
        r.setType(etDeleted);
    return r;
}

} // namespace

// Projects onto the endless line, so t may fall outside 0 to 1 and callers check the range
// themselves. With in3D false, z has no part in finding t, yet the result still gets the line's
// height there. For the line (0, 0, 0) to (10, 0, 10) and p = (5, 0, 0), plan gives t = 0.5 and
// (5, 0, 5), while 3D gives t = 0.25 and (2.5, 0, 2.5). When it returns false, p and t are
// untouched.
bool Tcadeng::ProjectPointOnLine(TRpoint &p, double &t, bool in3D, const TEntityRecord &line) const
{
    if (line.absType() != etLine)
        return false;
    const TRpoint a = line.p1(), b = line.p2();
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double dd = dx * dx + dy * dy + (in3D ? dz * dz : 0);
    if (!(dd >= 1e-50))
        return false;
    t = ((p.x - a.x) * dx + (p.y - a.y) * dy + (in3D ? (p.z - a.z) * dz : 0)) / dd;
    p = {a.x + dx * t, a.y + dy * t, a.z + dz * t};
    return true;
}

// The part before the crossing stays in first or second and the part after it goes to the matching
// rest record. The result is 2 when nothing was cut, 3 when one line was and 4 when both were.
// Note that secondRest comes before firstRest in the parameters.
int32_t Tcadeng::SplitLineAtLine(TEntityRecord &first, TEntityRecord &second, bool checkZ, TEntityRecord &secondRest,
                                 TEntityRecord &firstRest) const
{
    secondRest = none();
    firstRest = none();
    double ta = 0, tb = 0;
    TRpoint x;
    if (IntersectLines(first, second, 1e-10, checkZ, ta, tb, x) != 0)
        return 2;
    int32_t result = 2;
    // Both lines are copied because first and second are overwritten below while the originals are
    // still needed.
    const TEntityRecord a = first, b = second;
    // A crossing at an end of the line does not cut it, which avoids fragments of practically no
    // length. A line that merely touches the other with its end therefore stays whole while the
    // other is split, giving 3.
    if (ta > 1e-10 && ta < 0.9999999999) {
        firstRest = lineFragment(a, x, a.p2());
        first = lineFragment(a, a.p1(), x);
        result = 3;
    }
    TRpoint xb = x;
    // A crossing found in plan can lie at different heights on the two lines, so the second is cut
    // at its own height. If it rises from z = 0 to 10 and tb is 0.5, its cut is at z = 5.
    if (!checkZ)
        xb.z = b.p1().z + tb * (b.p2().z - b.p1().z);
    if (tb > 1e-10 && tb < 0.9999999999) {
        secondRest = lineFragment(b, xb, b.p2());
        second = lineFragment(b, b.p1(), xb);
        ++result;
    }
    return result;
}

namespace {

// Arc fragments of `parent` (an arc or circle) cut at the sorted angles from its start; at most
// three, type 0 where none was built. Returns how many were built.
int32_t arcFragments(Tcadeng &e, const TEntityRecord &parent, const Tcerchio &c, int count, double a1, double a2,
                     TEntityRecord out[3])
{
    out[0] = out[1] = out[2] = none();
    if (count <= 0)
        return 0;
    // The angle from is measured from the start of the curve, hence c.start is added. A failed
    // build returns false, which adds 0 to the count, and its slot is marked deleted or stays so.
    auto build = [&](double from, double sweep, TEntityRecord &r) {
        if (!(sweep > 1e-10))
            return false;
        TRpoint start, end, middle;
        if (!e.ArcPointsFromAngles({c.cx, c.cy, parent.p4().z}, start, sweep, c.start + from, end, middle, c.radius))
            return false;
        e.AddArc3P(start, middle, end, -1, false, r);
        // The arc was made with -1 in place of a layer, so the parent's layer is set afterwards.
        r.setLayer(parent.layer());
        if (!(r.radius() >= 1e-10)) {
            r.setType(etDeleted);
            return false;
        }
        return true;
    };
    int32_t built = 0;
    // One crossing cannot divide a closed circle, so two are needed. The second arc runs from a2
    // through the circle's start and on to a1: cuts at 1 and 3 radians give sweeps of 2 and about
    // 4.28.
    if (!c.arc) {
        if (count < 2)
            return 0;
        built += build(a1, a2 - a1, out[0]);
        built += build(a2, kTwoPi - (a2 - a1), out[1]);
        return built;
    }
    // The slots follow the direction of the arc: before the first cut, up to the second cut or the
    // end, and the remainder. For a sweep of 3 with cuts at 1 and 2.5 the pieces are 0 to 1, 1 to
    // 2.5 and 2.5 to 3; with the single cut at 1 they are 0 to 1 and 1 to 3. A cut right at the
    // start leaves slot 0 deleted.
    if (a1 > 1e-10)
        built += build(0, a1, out[0]);
    built += build(a1, (count >= 2 ? a2 : c.sweep) - a1, out[1]);
    if (count >= 2 && c.sweep - a2 > 1e-10)
        built += build(a2, c.sweep - a2, out[2]);
    return built;
}

} // namespace

// Cuts both curves at their one or two crossings and returns 2 plus the number of arc fragments,
// so 2 by itself speaks only of the arc. Line and arc are overwritten with their first fragments
// once a crossing is found; a caller that still needs the originals must pass copies, as TrimStep
// does.
int32_t Tcadeng::SplitLineArc(TEntityRecord &line, TEntityRecord &arc, TEntityRecord &arc3, TEntityRecord &arc2,
                              TEntityRecord &line3, TEntityRecord &line2)
{
    arc3 = arc2 = line3 = line2 = none();
    Tcerchio c;
    if (line.absType() != etLine || !curveOf(arc, c))
        return 2;
    double a1 = 0, a2 = 0;
    TRpoint q1, q2;
    const TRpoint p1 = line.p1(), p2 = line.p2();
    const int n = c.IntersectLineSorted(a1, a2, q1, q2, p1, p2);
    if (n <= 0)
        return 2;
    const TEntityRecord parentLine = line, parentArc = arc;
    TRpoint x1 = q1, x2 = q2;
    // The crossings arrive in the order of the arc, but the line has to be cut in its own
    // direction. Only the points are swapped; a1 and a2 must stay in arc order for arcFragments.
    // With crossings at 0.8 and 0.3 along the line, the swap gives the pieces 0 to 0.3, 0.3 to 0.8
    // and 0.8 to 1.
    if (n >= 2 && ProjectionParameter(p1, p2, x2) < ProjectionParameter(p1, p2, x1))
        std::swap(x1, x2);
    line = lineFragment(parentLine, p1, x1);
    // With a single crossing the second piece runs through to the end of the line and line3 stays
    // deleted.
    line2 = lineFragment(parentLine, x1, n >= 2 ? x2 : p2);
    if (n >= 2)
        line3 = lineFragment(parentLine, x2, p2);
    TEntityRecord frags[3];
    const int32_t built = arcFragments(*this, parentArc, c, n, a1, a2, frags);
    arc = frags[0];
    arc2 = frags[1];
    arc3 = frags[2];
    return 2 + built;
}

// The parameters are not in sequence: the pieces of the first curve land in arcA, a2 and a3, those
// of the second in arcB, b2 and b3. Without a crossing both inputs come back unchanged and the
// result is 2; otherwise the fragments of both curves are added to it.
int32_t Tcadeng::SplitArcArc(TEntityRecord &arcA, TEntityRecord &a2, TEntityRecord &b3, TEntityRecord &b2,
                             TEntityRecord &arcB, TEntityRecord &a3)
{
    a2 = b3 = b2 = a3 = none();
    Tcerchio ca, cb;
    if (!curveOf(arcA, ca) || !curveOf(arcB, cb))
        return 2;
    TRpoint q1, q2;
    double angA1 = 0, angA2 = 0, angB1 = 0, angB2 = 0;
    const int n = ca.IntersectArc(cb, q1, q2, angA1, angA2, angB1, angB2);
    if (n <= 0)
        return 2;
    // The parents are saved first because arcA and arcB also receive the first fragments.
    const TEntityRecord parentA = arcA, parentB = arcB;
    TEntityRecord fa[3], fb[3];
    const int32_t builtA = arcFragments(*this, parentA, ca, n, angA1, angA2, fa);
    const int32_t builtB = arcFragments(*this, parentB, cb, n, angB1, angB2, fb);
    arcA = fa[0], a2 = fa[1], a3 = fa[2];
    arcB = fb[0], b2 = fb[1], b3 = fb[2];
    return 2 + builtA + builtB;
}

namespace {

// The pick's plan distance to an arc fragment, -1 when its direction misses the fragment.
double distanceToFragment(const TEntityRecord &r, const TRpoint &p)
{
    Tcerchio c;
    if (r.type() == etDeleted || !curveOf(r, c))
        return -1;
    double px, py, a;
    return c.DistanceToArc(px, py, p.x, p.y, a);
}

} // namespace

// Works in two stages that depend on Selection. While it is empty, a pick chooses the cutting
// edges; after that, each pick names the piece to remove. Selection is not cleared after a cut, so
// the same edges can serve for further picks.
void Tcadeng::TrimStep(const TRpoint &, const TRpoint &p, int32_t n)
{
    if (!DrawingOpen || !Entities || n < 1)
        return;
    if (Selection[0] <= 0) {
        PickEntities(Selection, true, p.x, p.y);
        return;
    }
    // The target is picked into a separate set, as picking into Selection would lose the cutting
    // edges.
    TSelectionSet work(kSelectionSize, 0);
    PickEntities(work, true, p.x, p.y);
    // Slot 0 holds the number of entities hit and the entities follow from slot 1. Anything but
    // exactly one hit counts as no target.
    const int32_t target = work[0] == 1 ? work[1] : -1;
    const TEntityRecord *tr = target >= 0 ? Entities->RecordAt(target) : nullptr;
    if (!tr || !(tr->type() == etLine || (tr->type() == etShape && isCurve(*tr)))) {
        ShowMessage(TranslateText(QStringLiteral("Nessun oggetto valido da tagliare")));
        return;
    }
    // A copy is kept because erasing and adding records changes the table that tr points into.
    const TEntityRecord original = *tr;
    const bool targetIsLine = original.type() == etLine;
    // Keeps the fragment the pick does not lie on; true when something was cut.
    auto replaceByArcFragments = [&](TEntityRecord frags[3]) {
        int go = -1;
        double best = 0;
        for (int k = 0; k < 3; ++k) {
            const double d = distanceToFragment(frags[k], p);
            // A fragment that the pick's direction misses reports -1, and the limit of -0.5 tells
            // that apart from a true distance. With distances -1, 0.2 and 3, fragment 1 is the one
            // removed, and 0 and 2 are kept if they exist.
            if (d > -0.5 && (go < 0 || d < best))
                go = k, best = d;
        }
        if (go < 0)
            return false;
        EraseRecord(original, target, true);
        for (int k = 0; k < 3; ++k)
            if (k != go && frags[k].type() != etDeleted)
                AddRecord(frags[k], true);
        return true;
    };
    auto replaceByLineFragments = [&](TEntityRecord frags[3]) {
        int live = 0;
        for (int k = 0; k < 3; ++k)
            live += frags[k].type() != etDeleted;
        // With fewer than two pieces the crossing lies at an end of the line, so there is nothing
        // to cut off.
        if (live < 2)
            return false;
        int go = -1;
        // The fragments are tried from the last to the first, and the first whose span contains
        // the foot of the pick is removed. The small allowance below 0 accepts a pick that
        // rounding puts just before a fragment's start.
        for (int k : {2, 1, 0}) {
            TRpoint q = p;
            double t;
            if (frags[k].type() != etDeleted && ProjectPointOnLine(q, t, true, frags[k]) && t > -1e-6 && t < 1) {
                go = k;
                break;
            }
        }
        if (go < 0)
            return false;
        EraseRecord(original, target, true);
        for (int k = 0; k < 3; ++k)
            if (k != go && frags[k].type() != etDeleted)
                AddRecord(frags[k], true);
        return true;
    };
    const int32_t count = listCount(Selection);
    // Edges are tried in the order of the selection, and the first one that cuts the target ends
    // the step.
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t k = Selection[static_cast<size_t>(i)];
        const TEntityRecord *er = Entities->RecordAt(k);
        // The target may itself be among the edges, and it cannot be cut by itself.
        if (k == target || !er)
            continue;
        TEntityRecord edge = *er;
        if (edge.type() == etLine && targetIsLine) {
            TEntityRecord t = original, tRest, eRest;
            // The edge goes in as the first line and the target as the second, so the target's two
            // pieces are t and tRest. What happens to the copy of the edge is of no interest.
            SplitLineAtLine(edge, t, true, tRest, eRest);
            if (tRest.type() == etDeleted || t.type() == etDeleted)
                continue;
            EraseRecord(original, target, false);
            TRpoint q = p;
            double u = -2;
            // The piece under the pick goes and the other stays. For a target from 0 to 10 cut at
            // 4, a pick at 2 gives u = 0.5 and keeps 4 to 10; a pick at 7 gives u = 1.75 and keeps
            // 0 to 4.
            const bool onFirst = ProjectPointOnLine(q, u, true, t) && u > -1e-6 && u < 1;
            const TEntityRecord kept = onFirst ? tRest : t;
            // Exactly one piece remains, so the target's own record is rewritten rather than
            // replaced by a new one.
            UpdateRecord(kept, target);
            AddRecord(kept, false);
            return;
        }
        if (edge.type() == etLine && !targetIsLine) {
            TEntityRecord arc = original, frags[3], l2, l3;
            TEntityRecord line = edge;
            TEntityRecord a2, a3;
            // A result of 2 means that the target arc gave no fragments, so the next edge is
            // tried.
            if (SplitLineArc(line, arc, a3, a2, l3, l2) <= 2)
                continue;
            frags[0] = arc, frags[1] = a2, frags[2] = a3;
            if (replaceByArcFragments(frags))
                return;
            continue;
        }
        if (isCurve(edge) && targetIsLine) {
            TEntityRecord line = original, arc = edge, a2, a3, l2, l3;
            if (SplitLineArc(line, arc, a3, a2, l3, l2) <= 2)
                continue;
            TEntityRecord frags[3] = {line, l2, l3};
            if (replaceByLineFragments(frags))
                return;
            continue;
        }
        if (isCurve(edge) && !targetIsLine) {
            TEntityRecord e = edge, e2, e3, t = original, t2, t3;
            // The target goes in as the second curve, so its pieces come back in t, t2 and t3.
            SplitArcArc(e, e2, t3, t2, t, e3);
            TEntityRecord frags[3] = {t, t2, t3};
            if (frags[0].type() == etDeleted && frags[1].type() == etDeleted && frags[2].type() == etDeleted)
                continue;
            if (replaceByArcFragments(frags))
                return;
        }
    }
    ShowMessage(TranslateText(QStringLiteral("Gli oggetti non si intersecano")));
}

// Follows the same two stages as TrimStep: the first pick chooses the boundary edges, later ones
// the entity to lengthen. The first edge that offers a usable crossing ends the step.
void Tcadeng::ExtendStep(const TRpoint &, const TRpoint &p, int32_t n)
{
    if (!DrawingOpen || !Entities || n < 1)
        return;
    if (Selection[0] <= 0) {
        PickEntities(Selection, true, p.x, p.y);
        return;
    }
    TSelectionSet work(kSelectionSize, 0);
    PickEntities(work, true, p.x, p.y);
    const int32_t target = work[0] == 1 ? work[1] : -1;
    const TEntityRecord *tr = target >= 0 ? Entities->RecordAt(target) : nullptr;
    // Only lines and arcs are accepted, since a full circle has no end to extend.
    if (!tr || !(tr->type() == etLine || (tr->type() == etShape && (tr->flags() & kShapeArc)))) {
        ShowMessage(TranslateText(QStringLiteral("Nessun oggetto valido da Estendere")));
        return;
    }
    const TEntityRecord original = *tr;
    // The old image has to be erased with the old geometry before the record is overwritten and
    // drawn anew. The entity keeps its place in the table.
    auto writeBack = [&](const TEntityRecord &changed) {
        EraseRecord(original, target, false);
        UpdateRecord(changed, target);
        AddRecord(changed, false);
    };
    // An arc rebuilt through its new ends and its old middle point.
    auto rebuiltArc = [&](const TRpoint &start, const TRpoint &end) {
        TEntityRecord r = original;
        // Both ends lie on the arc's own circle, so going through the old middle point keeps the
        // centre and radius and picks the right side of the circle.
        AddArc3P(start, original.p2(), end, -1, false, r);
        r.setLayer(original.layer());
        return r;
    };
    const int32_t count = listCount(Selection);
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t k = Selection[static_cast<size_t>(i)];
        const TEntityRecord *er = Entities->RecordAt(k);
        if (k == target || !er)
            continue;
        const TEntityRecord edge = *er;
        Tcerchio ce, ct;
        if (original.type() == etLine) {
            if (edge.type() == etLine) {
                double te = 0, tt = 0;
                TRpoint x;
                // The crossing must lie on the edge itself, with a small tolerance at its ends; tt
                // then tells where it falls along the target.
                if (IntersectLines(edge, original, 1e-6, true, te, tt, x) != 2 || !(te > -1e-6 && te <= 1.000001))
                    continue;
                TEntityRecord changed = original;
                // For two lines the crossing decides which end moves, not the pick. On a target
                // from (0, 0) to (10, 0), a crossing at x = 15 gives tt = 1.5 and moves the second
                // point there. A crossing inside the target calls for no extension, so the next
                // edge is tried.
                if (tt <= -1e-6)
                    changed.setP1(x);
                else if (tt >= 1)
                    changed.setP2(x);
                else
                    continue;
                writeBack(changed);
                return;
            }
            if (!curveOf(edge, ce))
                continue;
            TRpoint x1, x2;
            const TRpoint a = original.p1(), b = original.p2();
            const int m = ce.IntersectLine(x1, a, b, x2, true);
            if (m <= 0)
                continue;
            // Against a curve, the end nearer to the pick is the one that moves.
            const bool extendEnd = distance3D(p, b) < distance3D(p, a);
            TRpoint to = x1;
            if (m >= 2) {
                const double f = ProjectionParameter(a, b, x1), g = ProjectionParameter(a, b, x2);
                // The sign of f * g shows whether both crossings lie on the same side of the
                // line's first point. Extending the end with 1.5 and 3 takes the smaller, the
                // first one reached; with -0.5 and 2 it takes the larger, the one ahead. Extending
                // the start turns the choice round: of -3 and -1.5 it takes -1.5.
                const bool larger = extendEnd ? f * g < 0 : !(f * g < 0);
                to = (g > f) == larger ? x2 : x1;
            }
            TEntityRecord changed = original;
            if (extendEnd)
                changed.setP2(to);
            else
                changed.setP1(to);
            writeBack(changed);
            return;
        }
        // An arc target: its circle against the edge.
        if (!curveOf(original, ct))
            continue;
        // The arc is widened to its whole circle, because the crossings wanted lie beyond its
        // present ends.
        Tcerchio full;
        full.SetCircle(false, ct.cx, ct.cy, ct.radius, 0, kTwoPi);
        const TRpoint start = original.p1(), end = original.p3();
        const bool atStart = distance3D(p, start) < distance3D(p, end);
        TRpoint x1, x2;
        int m = 0;
        if (edge.type() == etLine) {
            m = full.IntersectLine(x1, edge.p1(), edge.p2(), x2, false);
            if (m <= 0)
                continue;
            x1.z = x2.z = start.z;
            const TEntityRecord changed = atStart ? rebuiltArc(x1, end) : rebuiltArc(start, m >= 2 ? x2 : x1);
            writeBack(changed);
            return;
        }
        if (!curveOf(edge, ce))
            continue;
        // An edge that is an arc also counts with its whole circle, so the crossing may lie
        // outside the drawn part of the edge.
        Tcerchio edgeFull;
        edgeFull.SetCircle(false, ce.cx, ce.cy, ce.radius, 0, kTwoPi);
        m = full.IntersectCircle(edgeFull, x1, x2);
        if (m <= 0)
            continue;
        // Both crossings are put on the arc's level so that the rebuilt arc stays flat.
        x1.z = x2.z = start.z;
        TRpoint to = x1;
        if (m >= 2) {
            // The crossing reached first when the arc goes on beyond the end being extended.
            const double e = AngleOnCircle(full, (atStart ? start : end).x, (atStart ? start : end).y);
            const double g1 = AngleOnCircle(full, x1.x, x1.y), g2 = AngleOnCircle(full, x2.x, x2.y);
            // A start grows backwards and an end forwards, hence the exchanged arguments. With the
            // end at 1 radian and crossings at 2 and 5, the distances are 1 and 4 and x1 is taken.
            const double d1 = atStart ? PositiveAngleDifference(full, e, g1) : PositiveAngleDifference(full, g1, e);
            const double d2 = atStart ? PositiveAngleDifference(full, e, g2) : PositiveAngleDifference(full, g2, e);
            to = d2 < d1 ? x2 : x1;
        }
        writeBack(atStart ? rebuiltArc(to, end) : rebuiltArc(start, to));
        return;
    }
    ShowMessage(TranslateText(QStringLiteral("Oggetto gia esteso o estensione non valida")));
}

// --- Splitting at crossings ----------------------------------------------------------------------

namespace {

// Bounds of a segment in plan. Height is left out, so the box test can only rule out pairs that do
// not meet in plan.
struct TBox2 {
    double x0, y0, x1, y1;
};

TBox2 boxOf(const TSegment &s)
{
    return {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)};
}

// Splits every entry of `items` (positions in `work`) at its crossings with the others whose
// boxes overlap within 1e-6; the fragments go to `out` on the entry's layer. The others are
// offered in table order, as the split list keeps the first of two points closer than its
// tolerance.
void splitEntries(const TSegmentTable &work, const std::vector<int32_t> &items, bool checkZ, TSegmentTable &out)
{
    const size_t n = items.size();
    std::vector<TBox2> boxes(n);
    std::vector<int32_t> byX(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = boxOf(work[static_cast<size_t>(items[i])]);
        byX[i] = static_cast<int32_t>(i);
    }
    std::sort(byX.begin(), byX.end(), [&](int32_t a, int32_t b) { return boxes[a].x0 < boxes[b].x0; });
    // The sorted left edges are kept in an array of their own so that upper_bound can search them
    // directly; xs[k] belongs to the entry byX[k].
    std::vector<double> xs(n);
    for (size_t i = 0; i < n; ++i)
        xs[i] = boxes[static_cast<size_t>(byX[i])].x0;
    std::vector<int32_t> others;
    TlistSezioneCAD list;
    for (size_t i = 0; i < n; ++i) {
        const TSegment &s = work[static_cast<size_t>(items[i])];
        // A segment shorter than 1e-6 yields no fragment of its own, but it is still offered as a
        // cutter to the others.
        if (!(distance3D(s.a, s.b) >= 1e-6))
            continue;
        const TBox2 b = boxes[i];
        others.clear();
        // Entries from end onwards start to the right of this box and cannot touch it. For a box
        // spanning x from 2 to 5, only those starting at 5.000001 or less are looked at; the loop
        // then drops any that finish before 2 or miss it in y.
        const size_t end = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), b.x1 + 1e-6) - xs.begin());
        for (size_t k = 0; k < end; ++k) {
            const int32_t j = byX[k];
            if (static_cast<size_t>(j) == i)
                continue;
            const TBox2 &o = boxes[static_cast<size_t>(j)];
            if (o.x1 >= b.x0 - 1e-6 && o.y0 <= b.y1 + 1e-6 && o.y1 >= b.y0 - 1e-6)
                others.push_back(j);
        }
        std::sort(others.begin(), others.end());
        list.SetSegment(s.a, s.b);
        for (const int32_t j : others) {
            const TSegment &o = work[static_cast<size_t>(items[static_cast<size_t>(j)])];
            list.AddIntersection(o.a, o.b, checkZ);
        }
        // The points count from 1 and each neighbouring pair makes one fragment, so four points
        // give three pieces.
        for (int k = 1; k < list.Count(); ++k) {
            const TSplitPoint p = list.GetPoint(k), q = list.GetPoint(k + 1);
            out.push_back({s.layer, {p.x, p.y, p.z}, {q.x, q.y, q.z}});
        }
    }
}

} // namespace

// The pieces are appended to table, which is not emptied first.
void Tcadeng::SplitSelectedLines(bool checkZ, TSegmentTable &table)
{
    if (!DrawingOpen || !Entities || listCount(Selection) <= 0)
        return;
    // The selection is saved and put back around ExplodeSelection, so the loop below and the
    // caller go on with the entities chosen at the start.
    const TSelectionSet kept = Selection;
    ExplodeSelection(false);
    Selection = kept;
    TSegmentTable work;
    const int32_t n = listCount(Selection);
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(i)]); r && r->type() == etLine)
            work.push_back({r->layer(), r->p1(), r->p2()});
    // All lines form a single group here, so each is compared with every other whose box overlaps.
    // ComputeIntersections makes the same call once per grid cell instead.
    std::vector<int32_t> items(work.size());
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = static_cast<int32_t>(i);
    splitEntries(work, items, checkZ, table);
}

TSelectionSet &Tcadeng::BreakAllAtIntersections()
{
    if (!DrawingOpen || !Entities || listCount(Selection) <= 0)
        return Selection;
    TSegmentTable table;
    // The pieces are computed before anything is erased, since they are derived from the lines
    // that are about to go. This call uses the 3D check, so lines that cross only in plan are not
    // cut there.
    SplitSelectedLines(true, table);
    DrawEntities(Selection);
    // Only the lines are replaced by their pieces: faces, solids and every other record stay.
    const int32_t n = listCount(Selection);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = Selection[static_cast<size_t>(i)];
        if (const TEntityRecord *r = Entities->RecordAt(k); r && r->type() == etLine)
            EraseRecord(*r, k, true);
    }
    TEntityRecord out;
    for (const TSegment &s : table)
        AddLine(s.a, s.b, s.layer, true, out);
    // The selection still names the erased lines, so it is emptied before being returned.
    EmptySelection();
    return Selection;
}

// Lines and visible face edges are first cut at the borders of a square grid, then each cell is
// split on its own. Two pieces that cross lie in the same cell, so comparing within cells is
// enough and far cheaper than comparing all with all. Results are appended to table.
void Tcadeng::ComputeIntersections(bool checkZ, bool selectAll, TSegmentTable &table, const TProgressSink *progress)
{
    if (!DrawingOpen || !Entities)
        return;
    // The sink may be null and each of its callbacks may be unset, so these small wrappers check
    // both and the code below can report freely.
    auto phase = [&](const QString &text) {
        if (progress && progress->phase)
            progress->phase(text);
    };
    auto range = [&](int32_t a, int32_t b) {
        if (progress && progress->range)
            progress->range(a, b);
    };
    auto position = [&](int32_t v) {
        if (progress && progress->position)
            progress->position(v);
    };
    auto repaint = [&] {
        if (progress && progress->repaint)
            progress->repaint();
    };
    if (selectAll)
        SelectAll();
    if (listCount(Selection) <= 0)
        return;
    const TSelectionSet kept = Selection;
    ExplodeSelection(false);
    Selection = kept;
    phase(TranslateText(QStringLiteral("Calcolo intersezioni")));
    range(0, 1);
    position(1);
    repaint();

    const int32_t n = HiddenLineGridSize();
    // The cell size is taken from DrawingSize, so the drawing has to be measured before the two
    // divisions below.
    MeasureDrawing();
    const double cellWidth = DrawingSize.x / n, cellHeight = DrawingSize.y / n;
    TSegmentTable work;
    const int32_t count = listCount(Selection);
    phase(TranslateText(QStringLiteral("Calcolo intersezioni Fase 1")));
    range(1, std::max(count, 1));
    repaint();
    // Progress is reported about a hundred times: 250 entities give a step of 2, and fewer than
    // 200 give a step of 1.
    const int32_t step = std::max(count / 100, 1);
    TEntityRecord edge;
    edge.setType(etLine);
    for (int32_t i = 1; i <= count; ++i) {
        if (i % step == 0) {
            position(i);
            repaint();
        }
        const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(i)]);
        if (!r)
            continue;
        if (r->type() == etLine) {
            CutLineAtCells(*r, work, cellHeight, cellWidth);
        } else if (r->type() == etShape && (r->flags() & (kShapeFace | kShapeSolid))) {
            const TRpoint q[4] = {r->p1(), r->p2(), r->p3(), r->p4()};
            // A record with the face flag is a triangle and uses three points; otherwise it is a
            // solid with four.
            const bool four = (r->flags() & kShapeFace) == 0;
            const uint8_t bits[4] = {kShapeEdge12, kShapeEdge23, kShapeEdge34, kShapeEdge41};
            for (int e = 0; e < (four ? 4 : 3); ++e)
                if (r->flags() & bits[e]) {
                    // Only edges whose bit is set take part. For a triangle the third bit stands
                    // for the edge from point 3 back to point 1, as the index wraps at 3 instead
                    // of 4. The one line record is reused because CutLineAtCells is given its
                    // current ends each time.
                    edge.setLayer(r->layer());
                    edge.setP1(q[e]);
                    edge.setP2(four ? q[(e + 1) % 4] : q[(e + 1) % 3]);
                    CutLineAtCells(edge, work, cellHeight, cellWidth);
                }
        }
    }
    TCellIndex cells;
    // The index can only be built once every entity has been cut, as it refers to pieces by their
    // position in work.
    IndexSegmentsByCell(cells, work);
    const int32_t total = cells.n * cells.n;
    phase(TranslateText(QStringLiteral("Calcolo intersezioni Fase 2")));
    range(1, total);
    repaint();
    // Cells count from 1 to n * n, so slot 0 is not visited.
    for (int32_t c = 1; c <= total; ++c) {
        splitEntries(work, cells.cells[static_cast<size_t>(c)], checkZ, table);
        position(c);
        if (progress && progress->info)
            progress->info(TranslateText(QStringLiteral("Segmenti")) + QStringLiteral(" n° ") +
                           QString::number(table.size()));
        repaint();
    }
}

} // namespace kelvast
