// Picking and selection: the entity under the mouse, window, crossing and fence searches, groups
// and filled regions taken whole, and the selection set's own steps.
#include "cadserver/engine/CadengIndex.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;
using namespace detail;

namespace {

// Turns a point, a rectangle, a fence line, a group name or a record index into entries of a
// selection set, where slot 0 holds the count and the record indices follow from slot 1. Searches
// run either through the entity index or as a walk over the list that tracks open groups and fills
// itself, and both must give the same groupings. A group or fill answer from the index needs
// SyncStructure first. Hits are widened to their group, skipped if already listed, and added
// through AppendToList, which raises a flag on overflow for reportListFull to announce. Steps that
// deselect search into an emptied Selection and subtract the result from a saved copy.
const QString kProtected = QStringLiteral("Sono stati selezionati oggetti protetti");

// Records looked at for a group's end before the search index is asked.
constexpr int64_t kShortGroupScan = 64;

// The kinds the index may offer to a hit test. The point pick uses all of them; the window and
// crossing searches take out kFillEnd, since their tests have no answer for a fill region. A kind
// left out here would be found by the plain walk but not through the index.
constexpr uint32_t kHitKinds = TEntityIndex::bit(TEntityIndex::kLine) | TEntityIndex::bit(TEntityIndex::kText) |
                               TEntityIndex::bit(TEntityIndex::kPoint3) | TEntityIndex::bit(TEntityIndex::kCurve) |
                               TEntityIndex::bit(TEntityIndex::kFace) | TEntityIndex::bit(TEntityIndex::kNode) |
                               TEntityIndex::bit(TEntityIndex::kFillEnd);

// Only the outline counts: the modulo closes it from the fourth corner back to the first. A box
// lying wholly inside the face touches no edge and gives false, so a caller that wants the
// interior must test it separately, as the point pick does for filled faces.
bool faceEdgesMeetBox(const TEntityRecord &r, double x0, double y0, double x1, double y1)
{
    const TRpoint p[4] = {r.p1(), r.p2(), r.p3(), r.p4()};
    for (int k = 0; k < 4; ++k)
        if (segmentMeetsBox(p[k], p[(k + 1) % 4], x0, y0, x1, y1))
            return true;
    return false;
}

// Sequential group and fill state of a walk over the list: nested heads counted.
struct TWalkState {
    // The second value lets a composite lookup skip plain groups nested inside. With a POLILINEA
    // head at 10 and a plain head at 12 within it, the top entry is (12, 10): group(false) gives
    // 12, group(true) gives 10.
    std::vector<std::pair<int32_t, int32_t>> open; // head, innermost composite head at or below
    // One value and no stack: a second fill begin replaces the first, and -1 means no fill is
    // open.
    int32_t fill = -1;
    int32_t group(bool composite) const
    {
        return open.empty() ? -1 : composite ? open.back().second : open.back().first;
    }
    // Called after the record at i has been looked at.
    void step(const TEntityRecord &r, int32_t i)
    {
        // Stepping after the test matters. A fill end is tested while its begin is still in
        // `fill`, which the region test needs, and a group's end record still counts as part of
        // that group. The absolute type keeps hidden heads and ends in the nesting.
        switch (r.absType()) {
        case etGroupHead: {
            const int32_t below = open.empty() ? -1 : open.back().second;
            open.emplace_back(i, Tcadeng::IsCompositeGroupName(r.groupName()) ? i : below);
            break;
        }
        case etGroupEnd:
            // An end with no open head is ignored, so a stray one cannot pop an empty stack.
            if (!open.empty())
                open.pop_back();
            break;
        case etFillBegin:
            fill = i;
            break;
        case etFillEnd:
            fill = -1;
            break;
        default:
            break;
        }
    }
};

} // namespace

// The whole name has to match once trimmed and uppercased, not just its beginning. " polilinea "
// is accepted, while "CURVA" without its colon is not.
bool Tcadeng::IsCompositeGroupName(const QString &name)
{
    static const QStringList names = {QStringLiteral("POLILINEA"),       QStringLiteral("CAMPITURA"),
                                      QStringLiteral("CURVA:"),          QStringLiteral("POLIGONO"),
                                      QStringLiteral("HATCHVETTORIALE"), QStringLiteral("SUPERFICIE ROTAZIONE"),
                                      QStringLiteral("RETICOLO"),        QStringLiteral("PLOTRAENT=@@CERCHIO3D")};
    return names.contains(name.trimmed().toUpper());
}

bool Tcadeng::IndexInList(int32_t index, const TSelectionSet &list)
{
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i)
        if (list[static_cast<size_t>(i)] == index)
            return true;
    return false;
}

// Slot 0 is the count, so a list of 5 slots has room for 4 indices; with 4 held, the next call
// stores nothing, sets m_listFull and returns false. Duplicates are not checked here: callers keep
// a TMembers beside the list and must update it after each append that succeeds.
bool Tcadeng::AppendToList(TSelectionSet &list, int32_t index)
{
    if (list.empty())
        return false;
    const int32_t room = static_cast<int32_t>(std::min<size_t>(list.size(), kSelectionSize)) - 1;
    if (list[0] >= room) {
        m_listFull = true;
        return false;
    }
    list[static_cast<size_t>(++list[0])] = index;
    return true;
}

// Called once at the end of a search, however many appends failed, so the user sees one message.
// The flag is cleared here; otherwise the next search would report an overflow that it did not
// have.
void Tcadeng::reportListFull()
{
    if (!m_listFull)
        return;
    m_listFull = false;
    ShowMessage(TranslateText(QStringLiteral("Selezione piena: sono stati tenuti i primi %1 oggetti"))
                    .arg(kSelectionSize - 1));
}

// Counts nesting from the head itself and returns the index where the depth falls back to zero.
// With heads at 3 and 5 and ends at 7 and 9, the depth runs 1, 2, 1, 0 and the answer for 3 is 9.
// A group that is never closed extends to the last record; an index outside the list gives -1.
int32_t Tcadeng::GroupEndOf(int32_t headIndex) const
{
    if (!Entities || headIndex < 0 || headIndex > Entities->LastIndex())
        return -1;
    // Most groups are a few records: their end is found by looking, before the index (which a
    // deletion just before would have it build afresh) is asked.
    if (const TEntityRecord *head = Entities->RecordAt(headIndex); head && head->absType() == etGroupHead) {
        int depth = 0;
        // The sum is made in 64 bits so that a head near the top of the int32_t range cannot
        // overflow before the minimum is taken.
        const int32_t stop = static_cast<int32_t>(std::min<int64_t>(Entities->LastIndex(), int64_t(headIndex) + kShortGroupScan));
        for (int32_t i = headIndex; i <= stop; ++i) {
            const TEntityRecord *r = Entities->RecordAt(i);
            if (!r)
                continue;
            if (r->absType() == etGroupHead)
                ++depth;
            else if (r->absType() == etGroupEnd && --depth <= 0)
                return i;
        }
        // The short scan reached the end of the list without closing the group, so there is
        // nothing further to look for and the index need not be asked.
        if (stop == Entities->LastIndex())
            return stop;
    }
    if (UseSearchIndex && m_index) {
        // The query is const to its callers, but the index is brought up to date on demand, which
        // needs a non-const engine.
        auto &self = const_cast<Tcadeng &>(*this);
        TEntityIndex &ix = self.Index();
        ix.SyncStructure(*this);
        const int32_t end = ix.EndOf(headIndex);
        return end >= 0 ? end : Entities->LastIndex();
    }
    int depth = 0;
    for (int32_t i = headIndex; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        if (r->absType() == etGroupHead)
            ++depth;
        else if (r->absType() == etGroupEnd && --depth <= 0)
            return i;
    }
    return Entities->LastIndex();
}

// Tells how far a deletion starting at this record reaches: a group head takes everything through
// its end, a simple entity only itself, and -1 means the record is not one to start from. Using
// the absolute type treats hidden entities like visible ones.
int32_t Tcadeng::DeletedSpanEndOf(int32_t index) const
{
    const TEntityRecord *r = Entities ? Entities->RecordAt(index) : nullptr;
    if (!r)
        return -1;
    switch (r->absType()) {
    case etGroupHead:
        return GroupEndOf(index);
    case etLine:
    case etText:
    case etLegacyCircle:
    case etShape:
    case etNode:
        return index;
    default:
        return -1;
    }
}

// The box is measured in pixels, so the reach of a pick stays the same on screen at any zoom. A
// point at pixel (100, 200) gives the corners (95, 195) and (105, 205), which are then taken back
// to world units. Minimum and maximum are sorted again there, because screen and world axes may
// run in opposite directions.
void Tcadeng::PickBox(const TRpoint &p, TRpoint &min, TRpoint &max) const
{
    QPoint px;
    WorldToScreen(p, px);
    TRpoint a, b;
    ScreenToWorld(QPoint(px.x() - 5, px.y() - 5), a);
    ScreenToWorld(QPoint(px.x() + 5, px.y() + 5), b);
    min = {std::min(a.x, b.x), std::min(a.y, b.y), 0};
    max = {std::max(a.x, b.x), std::max(a.y, b.y), 0};
}

// The world point comes from the unrounded logical position, while the drawn box uses the rounded
// one, so no precision is lost to the marker. SetMapping comes first so the conversions use the
// current view. z does not come from the view: it is replaced by DefaultZ.
void Tcadeng::DeviceToWorld(const QPoint &pixel, TRpoint &p, bool drawBox)
{
    SetMapping();
    const QPointF logical = m_canvas.toLogical(QPointF(pixel));
    if (drawBox)
        DrawPixelBox(logical.toPoint());
    ScreenToWorld(logical, p);
    p.z = DefaultZ;
}

// Finds one record under the point, widens it to its group or fill, and appends that span. Records
// already in the list are passed over, so a second pick at the same place can reach an entity
// lying beneath the first. PickedRecord keeps the record actually hit, which can differ from the
// first index appended, and stays -1 on a miss.
void Tcadeng::PickEntities(TSelectionSet &list, bool compositeOnly, double x, double y)
{
    PickedRecord = -1;
    if (!DrawingOpen || !Entities || list.empty())
        return;
    TRpoint mn, mx;
    PickBox({x, y, DefaultZ}, mn, mx);
    TMembers members(list, Entities->Count());
    const TRpoint point{x, y, DefaultZ};

    // The hit test of one visible record; a fill end tests the region from its open fill begin.
    auto hits = [&](const TEntityRecord &r, int32_t i, int32_t openFill) {
        // A hidden record carries its type negated, so this one test keeps hidden entities from
        // being picked.
        if (r.type() <= 0)
            return false;
        switch (r.type()) {
        case etLine:
            return segmentMeetsBox(r.p1(), r.p2(), mn.x, mn.y, mx.x, mx.y);
        case etText: {
            const QString text = r.text();
            if (text.isEmpty())
                return false;
            const QPointF wh = TextExtentWorld(text, r.textHeight());
            const double t = r.textAngle() * std::numbers::pi / 180.0;
            const TRpoint a = r.p1();
            // The offset from the insertion point is turned back by the text angle, so the tilted
            // text box becomes an upright one starting at (0, 0). At 90 degrees, a point 3 units
            // above the insertion point gives u = 3 and v = 0, which is 3 units along the text.
            const double dx = x - a.x, dy = y - a.y;
            const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
            return u >= 0 && u <= wh.x() && v >= 0 && v <= wh.y();
        }
        case etLegacyCircle:
        case etNode:
            return pointInBox(r.p1(), mn.x, mn.y, mx.x, mx.y);
        case etShape: {
            Tcerchio c;
            if (isCurve(r))
                return curveOf(r, c) && c.CrossesRectangle(mn.x, mn.y, mx.x, mx.y);
            const bool edge = faceEdgesMeetBox(r, mn.x, mn.y, mx.x, mx.y);
            // A filled face is decided by its interior, an unfilled one only by whether the pick
            // box meets an edge, so whatever lies behind an outline can still be picked through
            // it.
            return r.fill() != 0 ? PointInFaceXY(r, point) : edge;
        }
        case etFillEnd: {
            // Without an open fill begin there is no range of records to build a region from. The
            // containment test below is made in screen pixels, the units of the path.
            if (openFill < 0)
                return false;
            const QPainterPath region = RegionFromRecords(openFill, i);
            QPoint px;
            WorldToScreen(point, px);
            return region.contains(QPointF(px));
        }
        default:
            return false;
        }
    };

    int32_t hit = -1, group = -1, fill = -1;
    if (UseSearchIndex) {
        TEntityIndex &ix = Index();
        ix.SyncStructure(*this);
        // Returning true asks for the next candidate and false ends the search. The box lookup
        // only narrows the candidates; the exact test is still `hits`, the same one the walk uses.
        ix.ForEachInBox(*this, mn.x, mn.y, mx.x, mx.y, kHitKinds, [&](int32_t i) {
            const TEntityRecord *r = Entities->RecordAt(i);
            if (!r || members.has(i) || !hits(*r, i, ix.FillOf(i)))
                return true;
            hit = i;
            group = compositeOnly ? ix.CompositeGroupOf(i) : ix.GroupOf(i);
            fill = ix.FillOf(i);
            return false;
        });
    } else {
        TWalkState state;
        for (int32_t i = 0; i <= Entities->LastIndex() && hit < 0; ++i) {
            const TEntityRecord *r = Entities->RecordAt(i);
            if (!r)
                continue;
            if (!members.has(i) && hits(*r, i, state.fill)) {
                hit = i;
                group = state.group(compositeOnly);
                fill = state.fill;
                break;
            }
            // Must follow the test, so that a record is judged with the state open before it.
            state.step(*r, i);
        }
    }
    PickedRecord = hit;
    if (hit < 0)
        return;
    int32_t first = hit, last = hit;
    if (group >= 0) {
        const TEntityRecord *head = Entities->RecordAt(group);
        // A negative owner marks a protected group: nothing is appended, though PickedRecord
        // already names the record that was hit.
        if (head && head->groupOwner() < 0) {
            ShowMessage(kProtected);
            return;
        }
        first = group;
        last = GroupEndOf(group);
    } else if (fill >= 0) {
        first = fill;
    }
    for (int32_t i = first; i <= last; ++i)
        if (!members.has(i)) {
            if (!AppendToList(list, i))
                break;
            members.add(i);
        }
    reportListFull();
}

namespace {

// The order in which an area search appends: free records where they stand, groups at their end.
struct TAppendEvent {
    // The record index at which the event sorts: a group's end, or the free record's own index.
    int32_t position;
    int32_t first; // a group's head, or the record itself
    bool group;
};

} // namespace

// The shared frame of the window and crossing searches: `qualifies` is the per-record test.
template <typename F>
static void areaSearch(Tcadeng &e, const TRpoint &mn, const TRpoint &mx, TSelectionSet &list, F &&qualifies)
{
    if (!e.DrawingOpen || !e.Entities || list.empty())
        return;
    TcadList &entities = *e.Entities;
    TMembers members(list, entities.Count());
    std::vector<TAppendEvent> events;
    bool locked = false;
    // A protected group is left out without stopping the search. It only raises a flag, so one
    // message is shown however many such groups the area touches.
    auto appendGroup = [&](int32_t head, int32_t end) {
        const TEntityRecord *h = entities.RecordAt(head);
        if (h && h->groupOwner() < 0) {
            locked = true;
            return;
        }
        events.push_back({end, head, true});
    };
    if (e.UseSearchIndex) {
        TEntityIndex &ix = e.Index();
        ix.SyncStructure(e);
        std::vector<int32_t> groups;
        constexpr uint32_t kinds = kHitKinds & ~TEntityIndex::bit(TEntityIndex::kFillEnd);
        ix.ForEachInBox(e, mn.x, mn.y, mx.x, mx.y, kinds, [&](int32_t i) {
            const TEntityRecord *r = entities.RecordAt(i);
            if (!r || members.has(i) || !qualifies(*r))
                return true;
            // The innermost group is asked for, as in the walk below, where a qualifying member
            // marks only the group on top of the stack and not the ones around it.
            const int32_t g = ix.GroupOf(i);
            if (g < 0)
                events.push_back({i, i, false});
            else
                groups.push_back(g);
            return true;
        });
        // Each qualifying member pushed its group, so a polyline with ten lines inside the area
        // appears ten times here and must be reduced to one event.
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        // Groups without an end are passed over, matching the walk, which adds a group only on
        // reaching its end record.
        for (const int32_t g : groups)
            if (ix.EndOf(g) >= 0)
                appendGroup(g, ix.EndOf(g));
        // Restores the order in which the walk meets the events. With a group at 3 to 9 holding
        // another at 5 to 7, both qualifying, the inner one sorts first at 7 and the outer at 9,
        // so the list gets 5, 6, 7 and then 3, 4, 8, 9.
        std::stable_sort(events.begin(), events.end(),
                         [](const TAppendEvent &a, const TAppendEvent &b) { return a.position < b.position; });
    } else {
        std::vector<std::pair<int32_t, bool>> open; // head, a member qualified
        for (int32_t i = 0; i <= entities.LastIndex(); ++i) {
            const TEntityRecord *r = entities.RecordAt(i);
            if (!r)
                continue;
            const int t = r->absType();
            if (t == etGroupHead) {
                open.emplace_back(i, false);
            } else if (t == etGroupEnd) {
                if (!open.empty()) {
                    if (open.back().second)
                        appendGroup(open.back().first, i);
                    open.pop_back();
                }
            } else if (!members.has(i) && qualifies(*r)) {
                if (open.empty())
                    events.push_back({i, i, false});
                else
                    open.back().second = true;
            }
        }
    }
    // Appending waits until the search is over, so `members` holds only what was selected
    // beforehand while records are being tested. The check inside the loop drops the overlap of
    // nested groups.
    for (const TAppendEvent &ev : events) {
        const int32_t last = ev.group ? ev.position : ev.first;
        for (int32_t i = ev.first; i <= last; ++i)
            if (!members.has(i)) {
                if (!e.AppendToList(list, i))
                    break;
                members.add(i);
            }
    }
    if (locked)
        e.ShowMessage(kProtected);
}

// Takes entities whose defining points all fall within the rectangle, compared in whole pixels.
// The left and top edges belong to it, the right and bottom do not: between 100 and 200, pixel 199
// is inside and 200 is not, so a window of zero width selects nothing.
void Tcadeng::SelectWindow(TRpoint &a, TRpoint &b, TSelectionSet &list)
{
    QPoint pa, pb;
    WorldToScreen(a, pa);
    WorldToScreen(b, pb);
    const int left = std::min(pa.x(), pb.x()), right = std::max(pa.x(), pb.x());
    const int top = std::min(pa.y(), pb.y()), bottom = std::max(pa.y(), pb.y());
    auto inside = [&](const TRpoint &p) {
        // An infinite or NaN coordinate has no meaningful pixel, so it is refused before the
        // conversion to integers.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        QPoint px;
        WorldToScreen(p, px);
        return px.x() >= left && px.x() < right && px.y() >= top && px.y() < bottom;
    };
    // A point maps into the pixel region only from within a pixel of the corners.
    const double m = 2 * std::fabs(UnitsPerPixel);
    const TRpoint mn{std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, 0};
    const TRpoint mx{std::max(a.x, b.x) + m, std::max(a.y, b.y) + m, 0};
    areaSearch(*this, mn, mx, list, [&](const TEntityRecord &r) {
        switch (r.type()) {
        case etLine:
            return inside(r.p1()) && inside(r.p2());
        case etText:
        case etNode:
            return inside(r.p1());
        case etShape:
            // An arc is judged by its first three points; the fourth must be inside only for the
            // other shapes.
            return inside(r.p1()) && inside(r.p2()) && inside(r.p3()) && ((r.flags() & kShapeArc) || inside(r.p4()));
        default:
            return false;
        }
    });
    reportListFull();
}

void Tcadeng::SelectCrossing(TRpoint &a, TRpoint &b, TSelectionSet &list)
{
    // The caller's corners are put in order in place, x and y only, so afterwards a is the lower
    // corner and b the upper. Steps that hold const points must pass copies.
    const TRpoint mn{std::min(a.x, b.x), std::min(a.y, b.y), a.z}, mx{std::max(a.x, b.x), std::max(a.y, b.y), b.z};
    a.x = mn.x, a.y = mn.y, b.x = mx.x, b.y = mx.y;
    areaSearch(*this, mn, mx, list, [&](const TEntityRecord &r) {
        switch (r.type()) {
        case etLine:
            return segmentMeetsBox(r.p1(), r.p2(), mn.x, mn.y, mx.x, mx.y);
        case etText: {
            const QString text = r.text();
            if (text.isEmpty())
                return false;
            const double w = TextExtentWorld(text, r.textHeight()).x();
            const double t = r.textAngle() * std::numbers::pi / 180.0;
            const TRpoint p = r.p1();
            // Text is tested along its base line only, from the insertion point over its width;
            // its height plays no part, unlike in the point pick. A rectangle touching just the
            // upper part of the letters does not select it.
            return segmentMeetsBox(p, {p.x + w * std::cos(t), p.y + w * std::sin(t), p.z}, mn.x, mn.y, mx.x, mx.y);
        }
        case etLegacyCircle:
        case etNode:
            return pointInBox(r.p1(), mn.x, mn.y, mx.x, mx.y);
        case etShape: {
            if (isCurve(r)) {
                Tcerchio c;
                // A curve also counts when p1 or p2 lies in the rectangle, even if the crossing
                // test fails or curveOf cannot describe the curve.
                return (curveOf(r, c) && c.CrossesRectangle(mn.x, mn.y, mx.x, mx.y)) ||
                       pointInBox(r.p1(), mn.x, mn.y, mx.x, mx.y) || pointInBox(r.p2(), mn.x, mn.y, mx.x, mx.y);
            }
            // Filled or not, a face is taken only through its edges, so a rectangle drawn wholly
            // inside it does not select it.
            return faceEdgesMeetBox(r, mn.x, mn.y, mx.x, mx.y);
        }
        default:
            return false;
        }
    });
    reportListFull();
}

void Tcadeng::SelectFence(const TRpoint &a, const TRpoint &b, TSelectionSet &list, bool)
{
    if (!DrawingOpen || !Entities || list.empty())
        return;
    // The fence is wrapped in a line record so that the same routine that intersects two drawn
    // lines can test it. Only visible lines are candidates, and each is added alone: its group is
    // not brought along.
    TEntityRecord fence;
    fence.setType(etLine);
    fence.setP1(a);
    fence.setP2(b);
    TMembers members(list, Entities->Count());
    auto test = [&](int32_t i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r || r->type() != etLine || members.has(i))
            return true;
        double ta = 0, tb = 0;
        TRpoint x;
        if (IntersectLines(*r, fence, 1e-6, false, ta, tb, x) == 0) {
            // False stops the index search and the plain loop alike, since further hits could not
            // be stored in a full list.
            if (!AppendToList(list, i))
                return false;
            members.add(i);
        }
        return true;
    };
    // The tolerance reaches a millionth of either segment beyond its ends.
    const double m = 1e-6 * (std::fabs(b.x - a.x) + std::fabs(b.y - a.y)) + 1e-9;
    if (UseSearchIndex)
        Index().ForEachInBox(*this, std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m,
                             std::max(a.y, b.y) + m, TEntityIndex::bit(TEntityIndex::kLine), test);
    else
        for (int32_t i = 0; i <= Entities->LastIndex() && test(i); ++i) {
        }
    reportListFull();
}

// Names are compared trimmed and without regard to case, and hidden heads match as well. When a
// matching group contains another of the same name, the outer one brings in the inner, whose
// records are then skipped when the loop reaches its head.
void Tcadeng::SelectGroupsByName(const QString &name, TSelectionSet &list)
{
    if (!DrawingOpen || !Entities || list.empty())
        return;
    const QString wanted = name.trimmed();
    TMembers members(list, Entities->Count());
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r || r->absType() != etGroupHead || r->groupName().trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const int32_t end = GroupEndOf(i);
        for (int32_t k = i; k <= end; ++k)
            if (!members.has(k)) {
                if (!AppendToList(list, k))
                    break;
                members.add(k);
            }
    }
    reportListFull();
}

// --- Steps on the selection set ----------------------------------------------------------------

void Tcadeng::PickSelect(const TRpoint &, const TRpoint &p, int32_t n)
{
    if (!DrawingOpen || n < 1)
        return;
    PickEntities(Selection, false, p.x, p.y);
    if (Selection[0] > 0)
        HighlightEntities(Selection);
}

// With compositeOnly set, a hit inside a plain group nested in a polyline takes the whole
// polyline. Where no composite group surrounds the hit, plain groups are disregarded too, and the
// record is handled as though it stood free.
void Tcadeng::PickAddComposite(const TRpoint &, const TRpoint &p, int32_t n)
{
    if (!DrawingOpen || n < 1)
        return;
    PickEntities(Selection, true, p.x, p.y);
}

namespace {

// Drops from `kept` every index of `found`, keeping the order of the rest.
void dropFound(TSelectionSet &kept, const TSelectionSet &found, int32_t size)
{
    // Compacts in place: `out` never gets ahead of `i`, so no entry is overwritten before it is
    // read. Taking 8 out of 4, 8, 9 leaves 4, 9 and a count of 2; slots past the count keep old
    // values that nobody should read.
    TMembers gone(found, size);
    const int32_t n = listCount(kept);
    int32_t out = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (!gone.has(kept[static_cast<size_t>(i)]))
            kept[static_cast<size_t>(++out)] = kept[static_cast<size_t>(i)];
    kept[0] = out;
}

} // namespace

void Tcadeng::PickDeselect(const TRpoint &, const TRpoint &p, int32_t n)
{
    if (!DrawingOpen || !Entities || n < 1 || Selection[0] <= 0)
        return;
    // The redraw must come before Selection is emptied, because DrawEntities does nothing while
    // Selection has no entries. Emptying is needed in turn because PickEntities skips records
    // already in its list, and would pass over exactly those to be removed.
    DrawEntities(Selection);
    TSelectionSet kept = Selection;
    EmptySelection();
    PickEntities(Selection, false, p.x, p.y);
    dropFound(kept, Selection, Entities->Count());
    Selection = std::move(kept);
    HighlightEntities(Selection);
}

void Tcadeng::WindowSelect(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (!DrawingOpen || n < 2)
        return;
    // Copies, because SelectWindow takes its corners by non-const reference.
    TRpoint p = a, q = b;
    SelectWindow(p, q, Selection);
    HighlightEntities(Selection);
}

void Tcadeng::CrossingSelect(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (!DrawingOpen || n < 2)
        return;
    TRpoint p = a, q = b;
    SelectCrossing(p, q, Selection);
    HighlightEntities(Selection);
}

// Same order as PickDeselect: redraw, save, empty, search, subtract. Whatever the window finds
// that was not selected before has no effect, since only the saved set is kept.
void Tcadeng::WindowDeselect(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (!DrawingOpen || !Entities || n < 2 || Selection[0] <= 0)
        return;
    DrawEntities(Selection);
    TSelectionSet kept = Selection;
    EmptySelection();
    TRpoint p = a, q = b;
    SelectWindow(p, q, Selection);
    dropFound(kept, Selection, Entities->Count());
    Selection = std::move(kept);
    HighlightEntities(Selection);
}

void Tcadeng::SelectInRotatedRectangle(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (!DrawingOpen || n < 2)
        return;
    // The two points act as the ends of a fence, so this adds the visible lines that meet the
    // segment from a to b.
    SelectFence(a, b, Selection, true);
    HighlightEntities(Selection);
}

void Tcadeng::SelectAll()
{
    if (!DrawingOpen || !Entities)
        return;
    ClearSelection();
    const int32_t last = Entities->LastIndex();
    // Slot 0 is the count, so one entry fewer than the set's size fits. ClearSelection runs first,
    // before any slot is written directly without AppendToList.
    const int32_t n = std::min(last, kSelectionSize - 1);
    for (int32_t i = 1; i <= n; ++i)
        Selection[static_cast<size_t>(i)] = i;
    // An empty drawing may have a negative last index; the count must not go below 0.
    Selection[0] = std::max(n, 0);
    if (last > n)
        m_listFull = true;
    reportListFull();
    HighlightEntities(Selection);
}

void Tcadeng::ClearSelection()
{
    if (Selection.size() != kSelectionSize) {
        EmptySelection();
        return;
    }
    // The entities are redrawn while the count still stands, as DrawEntities returns at once when
    // it is 0. Resetting the count alone then empties the set without touching the remaining
    // slots.
    if (DrawingOpen)
        DrawEntities(Selection);
    Selection[0] = 0;
}

// Adds to the current selection and does not replace it. A head brings everything through its end;
// an index that is not a head is added alone. Neither path checks visibility or draws anything, so
// the caller does the highlighting.
void Tcadeng::SelectGroupAt(int32_t index)
{
    if (!DrawingOpen || !Entities || index < 0 || index > Entities->LastIndex())
        return;
    TMembers members(Selection, Entities->Count());
    const TEntityRecord *r = Entities->RecordAt(index);
    if (!r || r->absType() != etGroupHead) {
        if (!members.has(index))
            AppendToList(Selection, index);
    } else {
        const int32_t end = GroupEndOf(index);
        for (int32_t i = index; i <= end; ++i)
            if (!members.has(i)) {
                if (!AppendToList(Selection, i))
                    break;
                members.add(i);
            }
    }
    reportListFull();
}

// Relies on PickEntities appending a group from its head onwards: with Selection emptied first,
// the head lands in slot 1. On success the group stays selected; on any other result Selection is
// left empty and -1 is returned.
int32_t Tcadeng::FindGroupAtPick(double x, double y)
{
    if (!DrawingOpen || !Entities)
        return -1;
    EmptySelection();
    PickEntities(Selection, false, x, y);
    if (Selection[0] > 0) {
        const TEntityRecord *r = Entities->RecordAt(Selection[1]);
        if (r && r->absType() == etGroupHead)
            return Selection[1];
    }
    EmptySelection();
    return -1;
}

namespace {

// The point that stands for a record in the nearest-entity searches; false for other types.
bool representativePoint(const Tcadeng &e, const TEntityRecord &r, TRpoint &p)
{
    auto mean = [](std::initializer_list<TRpoint> pts) {
        TRpoint m{0, 0, 0};
        for (const TRpoint &q : pts)
            m.x += q.x, m.y += q.y, m.z += q.z;
        const double n = static_cast<double>(pts.size());
        return TRpoint{m.x / n, m.y / n, m.z / n};
    };
    switch (r.type()) {
    case etLine:
        p = mean({r.p1(), r.p2()});
        return true;
    case etText: {
        const QPointF wh = e.TextExtentWorld(r.text(), r.textHeight());
        const double t = r.textAngle() * std::numbers::pi / 180.0;
        // The middle of the text box, half its width and height turned by the text angle. A 4 by 2
        // text at 90 degrees has its centre at (-1, 2) from the insertion point.
        const double hx = wh.x() / 2, hy = wh.y() / 2;
        p = r.p1();
        p.x += hx * std::cos(t) - hy * std::sin(t);
        p.y += hx * std::sin(t) + hy * std::cos(t);
        return true;
    }
    case etShape:
        // The order of the flag tests decides for a shape carrying more than one: arc comes before
        // face, and face before circle. A circle is represented by p4, not by an average.
        if (r.flags() & kShapeArc)
            p = mean({r.p1(), r.p2(), r.p3()});
        else if (r.flags() & kShapeFace)
            p = mean({r.p1(), r.p2(), r.p3()});
        else if (r.flags() & kShapeCircle)
            p = r.p4();
        else
            p = mean({r.p1(), r.p2(), r.p3(), r.p4()});
        return true;
    case etNode:
        p = r.p1();
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns the index without touching Selection, or -1 if nothing fits. A negative layer accepts
// every layer, hidden records drop out because their type is negative, and on equal distances the
// lower index wins.
int32_t Tcadeng::SelectNearestByCentroid(int32_t type, int32_t layer, const TRpoint &p)
{
    if (!DrawingOpen || !Entities || (type != 1 && type != 2 && type != 4 && type != 5))
        return -1;
    int32_t best = -1;
    double bestDistance = 0;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        TRpoint c;
        if (!r || r->type() != type || (layer >= 0 && r->layer() != layer) || !representativePoint(*this, *r, c))
            continue;
        // With z made equal, the distance is measured in plan only, so height differences do not
        // affect which entity is nearest.
        c.z = p.z;
        const double d = distance3D(c, p);
        if (best < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

void Tcadeng::SelectNearestNamedGroup(const QString &name, const TRpoint &p)
{
    if (!DrawingOpen || !Entities)
        return;
    const QString wanted = name.trimmed();
    int32_t best = -1;
    double bestDistance = 0;
    TWalkState state;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        TRpoint c;
        const int32_t g = state.group(false);
        if (representativePoint(*this, *r, c)) {
            const TEntityRecord *head = g >= 0 ? Entities->RecordAt(g) : nullptr;
            // Only the innermost group's name is compared, so a match further out does not count.
            // An empty name lets every record compete, including those outside any group.
            const bool competes =
                wanted.isEmpty() || (head && head->groupName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0);
            c.z = p.z;
            const double d = distance3D(c, p);
            // Nearness is that of a single member, not of the group's centre, but the group's head
            // is what gets remembered, so the whole group is selected afterwards.
            if (competes && (best < 0 || d < bestDistance))
                best = g >= 0 ? g : i, bestDistance = d;
        }
        state.step(*r, i);
    }
    if (best < 0)
        return;
    SelectGroupAt(best);
    HighlightEntities(Selection);
}

void Tcadeng::DrawEntities(const TSelectionSet &list)
{
    // The guard looks at Selection and not at `list`, so nothing is drawn while Selection is
    // empty. Callers therefore draw first and empty it afterwards.
    if (!Entities || Selection.empty() || Selection[0] <= 0)
        return;
    SetMapping();
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(list[static_cast<size_t>(i)]))
            DrawRecord(*r, false, false, false);
}

void Tcadeng::SetEntitiesVisible(const TSelectionSet &list, bool visible)
{
    if (!Entities || Selection.empty() || Selection[0] <= 0)
        return;
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        if (!r || r->absType() > 123)
            continue;
        TEntityRecord changed = *r;
        // Visibility is the sign of the type. Starting from the absolute value makes repeated
        // calls harmless: hiding a record of type 5 twice still gives -5, and showing it gives 5.
        changed.setType(static_cast<int8_t>(visible ? r->absType() : -r->absType()));
        PutRecord(changed, k);
    }
}

} // namespace kelvast
