// The engine's record constructors, layers and visibility, geometric services on records, and the
// placement and raw-data records that carry a client's data inside groups.
#include "cadserver/engine/Cadeng.h"

#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

namespace kelvast {

using namespace drawing;

namespace {

// Builds entity records, writes them to the drawing, and reads geometry and client data back out
// of them. The constructors fill a caller's record and hand it to AddRecord, while later changes
// go through PutRecord or UpdateRecord. An entity is hidden by negating its type, so code that
// tests type() passes over it and code that tests absType() still finds it. Index lists and point
// lists share one layout: entries start at 1, and in an index list element 0 holds the count.
// Placement and raw-data readers accept only a list that is exactly one group.
constexpr double kPi = std::numbers::pi;

// The count of an index list (element 0), kept within the list.
int32_t listCount(const TSelectionSet &list)
{
    // Without this test there would be no element 0 to read, and the clamp below would get an
    // upper bound of -1 under its lower bound of 0.
    if (list.empty())
        return 0;
    // A list of size 4 has room for three entries, so a stored count of 7 comes back as 3 and a
    // stored -2 as 0.
    return std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
}

} // namespace

// --- Writing stored records ---------------------------------------------------------------------

void Tcadeng::PutRecord(const TEntityRecord &record, int32_t index)
{
    // There is no upper bound here, unlike in UpdateRecord, so an index past the last record is
    // passed on to the list.
    if (index < 0 || !DrawingOpen || !Entities)
        return;
    Entities->PutRecord(record, index);
    NoteRecordChange();
}

// Overwrites a record that already exists. An index past the end is ignored, because there is no
// earlier state to save for it.
void Tcadeng::UpdateRecord(const TEntityRecord &record, int32_t index)
{
    if (index < 0 || !DrawingOpen || !Entities || index > Entities->LastIndex())
        return;
    // Must come before the write, since afterwards the old contents at this index are gone.
    SaveForUndo(index);
    Entities->PutRecord(record, index);
}

// --- Constructors ---------------------------------------------------------------------------------

void Tcadeng::AddLine(const TRpoint &p1, const TRpoint &p2, int32_t layer, bool store, TEntityRecord &out)
{
    // The record is filled whatever the layer, and only a layer of 0 or more gets it added. A
    // caller can thus pass a negative layer to build a record in `out` without touching the
    // drawing; the other constructors that fill `out` keep the same rule.
    out.setLayer(layer);
    out.setType(etLine);
    out.setP1(p1);
    out.setP2(p2);
    if (layer >= 0)
        AddRecord(out, store);
}

void Tcadeng::AddText(const TRpoint &p, int32_t layer, const QString &text, double height, double angle,
                      bool opaque, bool store, TEntityRecord &out)
{
    out.setLayer(layer);
    out.setType(etText);
    out.setP1(p);
    // Text longer than the record's text field is cut to its first kTextRoom characters.
    out.setText(text.left(TEntityRecord::kTextRoom));
    // A positive height is in world units. Zero or a negative one is taken by its absolute value
    // as a size in logical units that does not follow the zoom.
    out.setTextHeight(height);
    out.setTextAngle(angle);
    out.setByteAt(TEntityRecord::kOffTextOpaque, opaque ? 1 : 0);
    if (layer >= 0)
        AddRecord(out, store);
}

// DrawNode skips a node numbered 0 altogether and writes a label only for positive numbers. A
// positive size is in world units, a negative one in pixels.
void Tcadeng::AddNode(const TRpoint &p, int32_t layer, int32_t number, double size, int32_t style, bool store,
                      TEntityRecord &out)
{
    out.setLayer(layer);
    out.setType(etNode);
    out.setP1(p);
    out.setInt32At(TEntityRecord::kOffNodeNumber, number);
    out.setNodeSize(size);
    out.setInt32At(TEntityRecord::kOffNodeStyle, style);
    if (layer >= 0)
        AddRecord(out, store);
}

void Tcadeng::AddFace4(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer,
                       bool filled, bool store, TEntityRecord &out)
{
    out.setLayer(layer);
    out.setType(etShape);
    out.setP1(p1);
    out.setP2(p2);
    out.setP3(p3);
    out.setP4(p4);
    out.setFill(filled ? 1 : 0);
    // The low four bits switch on the edges P1-P2, P2-P3, P3-P4 and P4-P1, so all four sides are
    // outlined.
    out.setFlags(0x1F);
    if (layer >= 0)
        AddRecord(out, store);
}

// Stores a triangle in the four-point shape by repeating P1 as P4.
void Tcadeng::AddFace3(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                       bool store, TEntityRecord &out)
{
    out.setLayer(layer);
    out.setType(etShape);
    out.setP1(p1);
    out.setP2(p2);
    out.setP3(p3);
    out.setP4(p1);
    out.setFill(filled ? 1 : 0);
    // Of the four edge bits only the first three are set. The third edge runs from P3 to P4, which
    // is P1, and so closes the triangle; the fourth would have no length.
    out.setFlags(0x27);
    if (layer >= 0)
        AddRecord(out, store);
}

// Differs from AddFace4 only in its fill value.
void Tcadeng::AddSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer,
                       bool store, TEntityRecord &out)
{
    out.setLayer(layer);
    out.setType(etShape);
    out.setP1(p1);
    out.setP2(p2);
    out.setP3(p3);
    out.setP4(p4);
    // Fill 2 paints the inside solid in the layer's pen colour, where fill 1 uses the layer's
    // brush colour and style.
    out.setFill(2);
    out.setFlags(0x1F);
    if (layer >= 0)
        AddRecord(out, store);
}

namespace {

// Fills the curve fields of a circle or arc record through three points; degenerate points
// leave the centre and angles as the record had them and the radius 0.
void buildCurve(TEntityRecord &out, TRpoint p1, TRpoint p2, TRpoint p3, bool arc)
{
    TRpoint centre = out.p4();
    double radius = 0, start = out.startAngle(), sweep = out.sweep();
    CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, arc);
    out.setP1(p1);
    out.setP2(p2);
    out.setP3(p3);
    // For circles and arcs P4 is the centre, not a corner; ArcToPoints and DrawShape both read it
    // from there.
    out.setP4(centre);
    // A radius that is infinite or not a number becomes 0, so the callers' single test against
    // 1e-10 also rejects those cases.
    out.setRadius(std::isfinite(radius) ? radius : 0);
    out.setStartAngle(start);
    out.setSweep(sweep);
}

// The circle's record through three points; false when it is not to be added (no layer, or the
// points make no circle).
bool circleRecord(TEntityRecord &out, const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer,
                  bool filled)
{
    out.setLayer(layer);
    out.setType(etShape);
    // Replaces the whole flag byte, so edge bits left in a reused record cannot draw stray sides.
    out.setFlags(kShapeCircle);
    out.setFill(filled ? 1 : 0);
    out.setRadius(0);
    buildCurve(out, p1, p2, p3, false);
    return layer >= 0 && out.radius() >= 1e-10;
}

} // namespace

// Builds an arc through the three points. When they give no usable radius nothing is added, but
// `out` has still been overwritten.
void Tcadeng::AddArc3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store,
                       TEntityRecord &out)
{
    out.setLayer(layer);
    out.setType(etShape);
    out.setFlags(kShapeArc);
    out.setRadius(0);
    buildCurve(out, p1, p2, p3, true);
    if (layer >= 0 && out.radius() >= 1e-10)
        AddRecord(out, store);
}

void Tcadeng::AddCircle3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                          bool store, TEntityRecord &out)
{
    if (!circleRecord(out, p1, p2, p3, layer, filled))
        return;
    // AddCircle3D builds the record again from the same points, so `out` ends as the circle record
    // in both branches; only what is added to the drawing differs.
    if (Circles3D)
        AddCircle3D(p1, p2, p3, layer, filled, store, out);
    else
        AddRecord(out, store);
}

// Adds the circle as a group of plain lines with a centre node and four axes, and returns what
// AddGroupHead gave for its head. The circle record itself is left in `out` and not added. Returns
// -1, with no group opened, when the circle is rejected.
int32_t Tcadeng::AddCircle3D(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                             bool store, TEntityRecord &out)
{
    if (!circleRecord(out, p1, p2, p3, layer, filled))
        return -1;
    // A full circle gives 361 steps and therefore 362 points, stored from element 1, so 400 leaves
    // room. A finer division in ArcToPoints would need a larger buffer, because sampling stops
    // silently when it is full.
    std::vector<TRpoint> points(400);
    int32_t count = 0;
    ArcToPoints(out, points, true, count);
    // The head has to be added before the parts and AddGroupEnd after them, since a group is the
    // run of records between the two.
    const int32_t head = AddGroupHead(QStringLiteral("PLOTRAENT=@@CERCHIO3D"), 0, store, TGroupAttributes{}, layer);
    const TRpoint c = out.p4();
    const double r = out.radius();
    TEntityRecord work;
    // The negative size makes the marker 10 pixels to each side at any zoom.
    AddNode(c, layer, CentreMarkerNodeNumber, -10, 0, store, work);
    for (int32_t i = 1; i < count; ++i)
        AddLine(points[i], points[i + 1], layer, store, work);
    // Joins the last sample back to the first, so the outline closes exactly even if rounding
    // separates the two.
    if (count > 1)
        AddLine(points[count], points[1], layer, store, work);
    // The axes go ten layers up; past the last layer they stay on the last one.
    const int32_t axisLayer = std::min(layer + 10, 999);
    AddLine(c, {c.x - r, c.y, c.z}, axisLayer, store, work);
    AddLine(c, {c.x, c.y - r, c.z}, axisLayer, store, work);
    AddLine(c, {c.x + r, c.y, c.z}, axisLayer, store, work);
    AddLine(c, {c.x, c.y + r, c.z}, axisLayer, store, work);
    AddGroupEnd(store);
    return head;
}

// Opens a polyline group only; the caller adds the segments and then the group end.
int32_t Tcadeng::AddPolylineHead(int32_t layer, bool is3D, bool store)
{
    TGroupAttributes attributes{};
    if (is3D)
        attributes[0] = 8;
    return AddGroupHead(QStringLiteral("POLILINEA"), 0, store, attributes, layer);
}

// While drawing, this record starts a path, and the outlines that follow are collected in it until
// the fill end paints it.
void Tcadeng::AddFillBegin(int32_t layer, bool store)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(etFillBegin);
    AddRecord(r, store);
}

void Tcadeng::AddFillEnd(int32_t layer, bool keepLayerStyle, uint8_t brushStyle, bool outline, bool store)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(etFillEnd);
    // This style is used only when byte 30 is 0; otherwise the brush style of the layer applies.
    r.setByteAt(29, brushStyle);
    r.setByteAt(30, keepLayerStyle ? 1 : 0);
    // Non-zero makes DrawRecord stroke the outline as well as fill the path.
    r.setByteAt(31, outline ? 1 : 0);
    AddRecord(r, store);
}

// Joins a point to its reference. A count of 1 or less adds nothing, so the first point of a run
// draws no line.
void Tcadeng::AddLineOnCurrentLayer(const TRpoint &reference, const TRpoint &point, int32_t n)
{
    if (n <= 1)
        return;
    TEntityRecord r;
    AddLine(reference, point, CurrentLayer, true, r);
}

// --- Layers, free entities and Z clipping --------------------------------------------------------

namespace {

// Walks the drawing and calls `free` for every record outside locked groups (a head with a
// negative owner id up to the next group end).
template <typename F>
void forEachFreeEntity(TcadList &list, F free)
{
    bool locked = false;
    for (int32_t i = 0; i <= list.LastIndex(); ++i) {
        TEntityRecord *r = list.RecordAt(i);
        if (!r)
            continue;
        // Tested before the call so that the locked head itself is skipped. The lock is released
        // only after the call further down, so the group's end record is skipped too.
        if (r->absType() == etGroupHead && r->groupOwner() < 0)
            locked = true;
        if (!locked)
            free(*r, i);
        if (r->absType() == etGroupEnd)
            locked = false;
    }
}

// Gives every free entity but group heads and ends the type `retype` makes of its own; the free
// entities no longer show and the selection, which may name them, is emptied.
template <typename F>
void retypeFreeEntities(Tcadeng &e, F retype)
{
    if (!e.DrawingOpen || !e.Entities)
        return;
    e.FreeEntitiesVisible = 0;
    // Done before any type changes, while the selected entities are still as they were when
    // selected.
    e.EmptySelection();
    forEachFreeEntity(*e.Entities, [&](const TEntityRecord &r, int32_t i) {
        if (r.absType() < 124) {
            // Works on a copy because `r` refers to the record inside the list that PutRecord is
            // about to overwrite.
            TEntityRecord changed = r;
            // Passing the absolute type makes the result independent of the current visibility: an
            // entity already hidden stays hidden instead of flipping back into view.
            changed.setType(retype(r.absType()));
            e.PutRecord(changed, i);
        }
    });
}

} // namespace

void Tcadeng::HideFreeEntities()
{
    retypeFreeEntities(*this, [](int type) { return static_cast<int8_t>(-type); });
}

// Also deletes entities that were hidden. Records are changed in place, so the indices of all
// others stay valid, but the original type is lost.
void Tcadeng::DeleteFreeEntities()
{
    retypeFreeEntities(*this, [](int) { return etDeleted; });
}

// The signs of both distances are ignored: with DefaultZ 100, below -5 and above 20 the band runs
// from 95 to 120.
void Tcadeng::ClipZAroundWorkPlane(double below, double above)
{
    ClipZBand(DefaultZ + std::fabs(above), DefaultZ - std::fabs(below));
}

// Shows again just the entities that ClipZBand hid, using the indices it noted. Entities hidden
// for another reason are not in that list and stay hidden.
void Tcadeng::ResetZClipping()
{
    if (ZClippedEntities.empty())
        return;
    if (DrawingOpen && Entities)
        for (const int32_t i : ZClippedEntities)
            if (const TEntityRecord *r = Entities->RecordAt(i)) {
                TEntityRecord shown = *r;
                // A type of -128 has no positive counterpart in eight bits, so it is left as it
                // is.
                shown.setType(static_cast<int8_t>(r->absType() < 128 ? r->absType() : r->type()));
                UpdateRecord(shown, i);
            }
    ZClippedEntities.clear();
}

// Hides each visible line, text, node or shape that has a tested point outside the band. An entity
// crossing the limit is hidden whole, not cut.
void Tcadeng::ClipZBand(double upper, double lower)
{
    // Undoes the previous band first, so that successive bands replace each other rather than add
    // up.
    ResetZClipping();
    if (!DrawingOpen || !Entities)
        return;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        bool stays = true;
        // Switching on the signed type sends entities already hidden to the default case. They are
        // therefore not noted, and ResetZClipping will not bring them into view by mistake.
        switch (r->type()) {
        case etLine:
            stays = ZWithin(r->p1(), upper, lower) && ZWithin(r->p2(), upper, lower);
            break;
        case etText:
        case etNode:
            stays = ZWithin(r->p1(), upper, lower);
            break;
        case etShape:
            stays = ZWithin(r->p1(), upper, lower) && ZWithin(r->p2(), upper, lower) &&
                    ZWithin(r->p3(), upper, lower) && ZWithin(r->p4(), upper, lower);
            break;
        default:
            break;
        }
        if (stays)
            continue;
        TEntityRecord hidden = *r;
        hidden.setType(static_cast<int8_t>(-r->absType()));
        UpdateRecord(hidden, i);
        ZClippedEntities.push_back(i);
    }
}

// Marks used layers with 1 and the rest with -1. Layer 0 counts as used even in an empty drawing,
// and since types are not looked at, hidden and deleted records keep their layers marked.
void Tcadeng::GetUsedLayers(std::array<int32_t, 1000> &used) const
{
    used.fill(-1);
    used[0] = 1;
    if (!Entities)
        return;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = Entities->RecordAt(i)) {
            const int32_t l = r->layer();
            if (l >= 0 && l < 1000)
                used[l] = 1;
        }
}

void Tcadeng::AdjustLayerColoursToBackground()
{
    auto adjust = [this](int32_t colour) {
        // Compares the packed colours as plain numbers; the 64-bit difference cannot overflow.
        // Only a colour within 9 of the background is changed.
        if (std::llabs(int64_t(colour) - int64_t(BackgroundColour)) >= 10)
            return colour;
        // Near-black colours turn white. For others the exclusive or cancels the bits shared with
        // the background: 0xFFFFFE on 0xFFFFFF becomes 1, almost black on white.
        return colour <= 10 ? int32_t(0xFFFFFF) : int32_t(colour ^ BackgroundColour);
    };
    for (TLayerRecord &l : *Layers) {
        l.setPenColour(adjust(l.penColour()));
        l.setBrushColour(adjust(l.brushColour()));
    }
}

// --- Geometric services -----------------------------------------------------------------------------

void Tcadeng::ArcToPoints(const TEntityRecord &record, std::vector<TRpoint> &points, bool forward,
                          int32_t &count) const
{
    if (record.type() != etShape || !(record.flags() & (kShapeArc | kShapeCircle)))
        return;
    const bool circle = record.flags() & kShapeCircle;
    const double start = circle ? 0.0 : record.startAngle();
    // A stored sweep beyond a whole turn is taken as the whole turn.
    const double sweep = circle ? 2 * kPi : record.usedSweep();
    // One step per degree plus one, and at least four steps: a 90 degree arc gives 91 steps and 92
    // points, a 2 degree arc 4 steps and 5 points.
    const int d = static_cast<int>(std::nearbyint(std::fabs(sweep) * 180 / kPi));
    const int n = d >= 3 ? d + 1 : 4;
    const double step = sweep / n;
    const TRpoint c = record.p4();
    const double r = record.radius();
    for (int k = 0; k <= n; ++k) {
        // A full buffer ends the sampling early with no error, so the caller sees only a smaller
        // count.
        if (count < 0 || count + 1 >= static_cast<int32_t>(points.size()))
            return;
        // Walking backwards visits the same angles from the end, so an outline can be followed in
        // either direction.
        const int i = forward ? k : n - k;
        const double a = start + i * step;
        points[count + 1] = {c.x + r * std::cos(a), c.y + r * std::sin(a), c.z};
        ++count;
    }
}

// Gives the start, middle and end of an arc. With centre (0,0), radius 2, start angle 0 and sweep
// pi they are (2,0), (0,2) and (-2,0).
bool Tcadeng::ArcPointsFromAngles(const TRpoint &centre, TRpoint &start, double sweep, double startAngle,
                                  TRpoint &end, TRpoint &middle, double radius) const
{
    // Written as a negated comparison so that a radius that is not a number fails too; the three
    // points are then left untouched.
    if (!(radius >= 1e-10))
        return false;
    auto at = [&](double a) { return TRpoint{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z}; };
    start = at(startAngle);
    middle = at(startAngle + sweep / 2);
    end = at(startAngle + sweep);
    return true;
}

namespace {

// The ends of the record that an index list names at `entry`: P1 and P2 of a line, P1 and P3
// of a shape; for other records (or none) the pair being chained stands for them.
void chainEnds(const TcadList *list, int32_t index, const TRpoint &s, const TRpoint &e, TRpoint &a, TRpoint &b)
{
    TEntityRecord r;
    if (list)
        SafeGetRecord(*list, index, r);
    // These defaults make a record without ends match: one of the distances tested by chainSegment
    // becomes 0, so the segment keeps its direction.
    a = s;
    b = e;
    if (r.type() == etLine) {
        a = r.p1();
        b = r.p2();
    } else if (r.type() == etShape) {
        a = r.p1();
        b = r.p3();
    }
}

// Turns the segment round when it does not meet its neighbour in the list. Returns true if the
// direction was kept and false if it was swapped.
template <typename EntryAt>
bool chainSegment(const TcadList *list, TRpoint &s, TRpoint &e, int32_t count, EntryAt entryAt, int position)
{
    if (position < 1 || count < position)
        return true;
    TRpoint a, b;
    // The first segment has no predecessor, so its end must touch the second entry. Every later
    // one must touch the entry before it with its start.
    if (position == 1) {
        if (count <= 1)
            return true;
        chainEnds(list, entryAt(2), s, e, a, b);
        if (foundation::Distance3D(e, a) <= 1e-6 || foundation::Distance3D(e, b) <= 1e-6)
            return true;
    } else {
        chainEnds(list, entryAt(position - 1), s, e, a, b);
        if (foundation::Distance3D(s, a) <= 1e-6 || foundation::Distance3D(s, b) <= 1e-6)
            return true;
    }
    // After a line (0,0)-(5,0), a segment (10,0)-(5,0) starts away from both ends and becomes
    // (5,0)-(10,0). The swap is made without checking that the other end does meet.
    std::swap(s, e);
    return false;
}

} // namespace

bool Tcadeng::ChainSegmentPoints(TRpoint &s, TRpoint &e, const TSelectionSet &indexList, int position) const
{
    return chainSegment(
        Entities.get(), s, e, listCount(indexList), [&](int k) { return indexList[static_cast<size_t>(k)]; },
        position);
}

bool Tcadeng::ChainSegmentPoints(TRpoint &s, TRpoint &e, const int32_t *indexList, int position) const
{
    // A bare pointer carries no size, so element 0 must not exceed the number of entries that
    // really follow it.
    if (!indexList)
        return true;
    return chainSegment(Entities.get(), s, e, indexList[0], [&](int k) { return indexList[k]; }, position);
}

// Looks in plan only, ignoring Z, and returns the position counted from 1, or -1. At ordinary
// coordinates the tiny tolerance means equal x and y.
int32_t Tcadeng::IndexOfPoint(const std::vector<TRpoint> &points, int32_t count, double x, double y)
{
    // Element 0 is unused, so the last valid position is the size less one; an empty list gives -1
    // and the loop does not run.
    count = std::min<int32_t>(count, static_cast<int32_t>(points.size()) - 1);
    for (int32_t i = 1; i <= count; ++i)
        if (std::hypot(points[i].x - x, points[i].y - y) < 1e-20)
            return i;
    return -1;
}

namespace {

// The points already collected, ordered by x and then y, so that the duplicate test of a whole
// selection does not compare every new point with all the earlier ones.
class TPlanPointIndex
{
public:
    void insert(const TRpoint &p)
    {
        // Not-a-number values would break the ordering the set relies on. Leaving them out changes
        // no answer, as a distance to them never tests below the limit.
        if (!std::isnan(p.x) && !std::isnan(p.y))
            m_points.insert({p.x, p.y});
    }
    // The same answer as the list's own test (a plan distance below 1e-20), from the few points
    // that lie inside a box a little wider than that distance.
    bool contains(double x, double y) const
    {
        if (std::isnan(x) || std::isnan(y))
            return false;
        constexpr double kReach = 2e-20, inf = std::numeric_limits<double>::infinity();
        // Starting at minus infinity in y takes in every point that has the first x within reach.
        auto it = m_points.lower_bound({x - kReach, -inf});
        while (it != m_points.end() && it->first <= x + kReach) {
            const double px = it->first;
            // Jumps straight to the y wanted within this x, so a long column of points sharing one
            // x is not scanned.
            for (auto jt = m_points.lower_bound({px, y - kReach});
                 jt != m_points.end() && jt->first == px && jt->second <= y + kReach; ++jt)
                if (std::hypot(px - x, jt->second - y) < 1e-20)
                    return true;
            // Skips the remaining points of this x and lands on the next larger one.
            it = m_points.upper_bound({px, inf});
        }
        return false;
    }

private:
    std::set<std::pair<double, double>> m_points;
};

// The vertices of one record appended to points[count + 1 ..]; a point is left out when `seen`
// already finds its x and y, except the samples of arcs and circles, which all go in.
template <typename Seen, typename Added>
int32_t appendVertices(const Tcadeng &engine, const TEntityRecord &record, std::vector<TRpoint> &points,
                       int32_t count, Seen seen, Added added)
{
    // Drops a point when the buffer is full or the point was seen. `added` runs only for points
    // really stored, which keeps the caller's index in step with the list.
    auto add = [&](const TRpoint &p) {
        if (count < 0 || count + 1 >= static_cast<int32_t>(points.size()) || seen(count, p))
            return;
        points[++count] = p;
        added(p);
    };
    switch (record.type()) {
    case etLine:
        add(record.p1());
        add(record.p2());
        break;
    case etText:
    case etLegacyCircle:
    case etNode:
        add(record.p1());
        break;
    case etShape:
        // A face adds only three corners, since its P4 merely repeats P1.
        if (record.flags() & (kShapeSolid | kShapeFace)) {
            add(record.p1());
            add(record.p2());
            add(record.p3());
            if (record.flags() & kShapeSolid)
                add(record.p4());
        } else if (record.flags() & (kShapeArc | kShapeCircle)) {
            const int32_t first = count + 1;
            engine.ArcToPoints(record, points, true, count);
            // ArcToPoints writes the samples itself, so they are reported here afterwards;
            // otherwise later lines ending on the arc would not be recognised as duplicates.
            for (int32_t i = std::max(first, 1); i <= count; ++i)
                added(points[i]);
        }
        break;
    default:
        break;
    }
    return count;
}

} // namespace

// Returns the new count. Each point is checked against the list itself, so points already there
// from earlier calls also count as duplicates.
int32_t Tcadeng::AppendRecordVertices(const TEntityRecord &record, std::vector<TRpoint> &points, int32_t count) const
{
    return appendVertices(
        *this, record, points, count,
        [&](int32_t n, const TRpoint &p) { return PointListContains(points, n, p.x, p.y); }, [](const TRpoint &) {});
}

// Refills InputPoints from element 1 with the vertices of the selection. The count is only
// returned, not stored in InputPointCount.
int32_t Tcadeng::CollectSelectionVertices()
{
    int32_t count = 0;
    if (!Entities)
        return 0;
    TPlanPointIndex index;
    const int32_t n = listCount(Selection);
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(Selection[i]))
            count = appendVertices(
                *this, *r, InputPoints, count, [&](int32_t, const TRpoint &p) { return index.contains(p.x, p.y); },
                [&](const TRpoint &p) { index.insert(p); });
    return count;
}

// Collects the positions of the visible nodes selected, repeated positions included, and stops
// when InputPoints is full.
int32_t Tcadeng::CollectSelectionNodes()
{
    InputPointCount = 0;
    int32_t count = 0;
    if (!Entities)
        return 0;
    const int32_t n = listCount(Selection);
    for (int32_t i = 1; i <= n && count + 1 < static_cast<int32_t>(InputPoints.size()); ++i)
        if (const TEntityRecord *r = Entities->RecordAt(Selection[i]); r && r->type() == etNode)
            InputPoints[++count] = r->p1();
    return count;
}

// Replaces `p` with the nearer end, Z included, and sets `which` to 1 or 2. For a record that is
// not a line both stay as they were.
bool Tcadeng::NearerLineEnd(TRpoint &p, const TEntityRecord &record, int32_t &which)
{
    if (record.type() != etLine)
        return false;
    const TRpoint g = p, a = record.p1(), b = record.p2();
    p = a;
    which = 1;
    // Adds the x and y differences instead of taking the true distance. The strict comparison lets
    // P1 win a tie.
    if (std::fabs(b.x - g.x) + std::fabs(b.y - g.y) < std::fabs(a.x - g.x) + std::fabs(a.y - g.y)) {
        p = b;
        which = 2;
    }
    return true;
}

bool Tcadeng::LineMidpoint(TRpoint &p, const TEntityRecord &record)
{
    if (record.type() != etLine)
        return false;
    const TRpoint a = record.p1(), b = record.p2();
    p = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    return true;
}

// --- Group placement and raw data ----------------------------------------------------------------

namespace {

// A list that is exactly one group: more than two entries, a head first, and the first group end
// met being the last entry.
bool isOneGroup(const TcadList *list, const TSelectionSet &indices)
{
    const int32_t n = listCount(indices);
    if (!list || n <= 2)
        return false;
    const TEntityRecord *head = list->RecordAt(indices[1]);
    if (!head || head->type() != etGroupHead)
        return false;
    // Stopping at the first group end rejects two groups in a row, whose first end comes before
    // the last entry.
    for (int32_t i = 1; i <= n; ++i) {
        const TEntityRecord *r = list->RecordAt(indices[i]);
        if (r && r->type() == etGroupEnd)
            return i == n;
    }
    return false;
}

} // namespace

// Returns the position within `list`, not the record's index in the drawing, and copies the first
// placement found. On -1 `out` is unchanged.
int32_t Tcadeng::FindGroupPlacement(const TSelectionSet &list, TEntityRecord &out) const
{
    if (!isOneGroup(Entities.get(), list))
        return -1;
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i) {
        const TEntityRecord *r = Entities->RecordAt(list[i]);
        // A placement on a layer that is off is hidden, not gone.
        if (r && r->absType() == etPlacement) {
            out = *r;
            return i;
        }
    }
    return -1;
}

bool Tcadeng::ReadGroupPlacement(const TSelectionSet &list, TRpoint &origin, double &sz, double &sy, double &sx,
                                 double &angle, TRpoint &unitZ, TRpoint &unitY, TRpoint &unitX) const
{
    // Set before the search, so a caller that ignores a false result still holds a neutral
    // placement: no shift, scale 1, no turn.
    origin = {0, 0, 0};
    unitX = {1, 0, 0};
    unitY = {0, 1, 0};
    unitZ = {0, 0, 1};
    sx = sy = sz = 1;
    angle = 0;
    TEntityRecord placement;
    if (FindGroupPlacement(list, placement) < 0)
        return false;
    // The stored points are in the turned view. For a rotation the transpose is the inverse, so
    // this brings them back to world axes before anything is measured.
    RotateEntityRecord(placement, TransposeMatrix3(ViewMatrix));
    origin = placement.p1();
    const TRpoint ends[3] = {placement.p2(), placement.p3(), placement.p4()};
    TRpoint axes[3], units[3];
    for (int i = 0; i < 3; ++i) {
        axes[i] = {ends[i].x - origin.x, ends[i].y - origin.y, ends[i].z - origin.z};
        double len = std::sqrt(axes[i].x * axes[i].x + axes[i].y * axes[i].y + axes[i].z * axes[i].z);
        // Avoids dividing by zero: an axis with no length keeps a near-zero direction instead of
        // becoming infinite.
        if (!(len >= 1e-10))
            len = 1;
        units[i] = {axes[i].x / len, axes[i].y / len, axes[i].z / len};
    }
    const TMatrix3 u{{{units[0].x, units[0].y, units[0].z},
                      {units[1].x, units[1].y, units[1].z},
                      {units[2].x, units[2].y, units[2].z}}};
    // Expresses the axis along the three unit directions and takes its length. With perpendicular
    // axes an X axis drawn 3 long gives sx = 3.
    auto scaled = [&](TRpoint v) {
        MatrixTimesPoint(v, u);
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    };
    sx = scaled(axes[0]);
    sy = scaled(axes[1]);
    sz = scaled(axes[2]);
    unitX = units[0];
    unitY = units[1];
    unitZ = units[2];
    angle = VectorAngle2D(unitX.x, unitX.y);
    return true;
}

// Splits the whole stream into numbered chunk records. It adds no group head or end, which the
// caller must supply because ReadRawData accepts only a complete group.
int32_t Tcadeng::AddRawData(int32_t layer, QIODevice *stream, bool store)
{
    if (!stream || !stream->isOpen())
        return -1;
    stream->seek(0);
    const QByteArray data = stream->readAll();
    const int64_t n = data.size();
    // Rounds up: one byte more than two full chunks gives three, the last with a single byte used.
    // An empty stream gives none and returns -1.
    const int64_t chunks = n / kRawChunkBytes + (n % kRawChunkBytes > 0 ? 1 : 0);
    if (chunks == 0 || layer < 0 || !DrawingOpen || !Entities)
        return -1;
    // Taken before the loop, as each added record moves the last index. Without storing there is
    // no index, so -1 is returned even though the chunks were handed to AddRecord.
    const int32_t first = store ? Entities->LastIndex() + 1 : -1;
    for (int64_t k = 0; k < chunks; ++k) {
        const int64_t used = std::min<int64_t>(kRawChunkBytes, n - k * kRawChunkBytes);
        TEntityRecord r;
        r.setLayer(layer);
        // Each chunk carries its number from 1, the total and its used bytes, which lets
        // ReadRawData detect lost or reordered chunks.
        r.setDoubleAt(4, double(k + 1));
        r.setDoubleAt(12, double(chunks));
        r.setDoubleAt(20, double(used));
        r.setType(etRawData);
        std::copy_n(reinterpret_cast<const uint8_t *>(data.constData()) + k * kRawChunkBytes, used, r.bytes.begin() + 29);
        AddRecord(r, store);
    }
    return first;
}

// Returns the number of bytes restored, 0 when the list is not one group or holds no raw data, and
// -1 when the chunks are inconsistent.
int32_t Tcadeng::ReadRawData(const TSelectionSet &list, QIODevice *stream) const
{
    if (!stream || !isOneGroup(Entities.get(), list))
        return 0;
    const int32_t n = listCount(list);
    QByteArray data;
    int32_t k = 0;
    double chunks = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const TEntityRecord *r = Entities->RecordAt(list[i]);
        if (!r || r->absType() != etRawData)
            continue;
        ++k;
        // The chunks must follow in the order they were written; a gap, a repeat or a swap ends
        // the reading.
        if (r->doubleAt(4) != double(k))
            return -1;
        if (k == 1)
            chunks = r->doubleAt(12);
        // A byte count outside the record's room is a damaged chunk, never a reason to read on.
        const double used = r->doubleAt(20);
        if (!(used >= 1 && used <= kRawChunkBytes) || used != std::floor(used))
            return -1;
        data.append(reinterpret_cast<const char *>(r->bytes.data() + 29), static_cast<int>(used));
    }
    // Catches missing chunks at the end: three found where the first one announced four gives -1.
    if (double(k) != chunks)
        return -1;
    // Written only once the chunks proved consistent: a damaged run leaves the stream alone.
    if (!data.isEmpty()) {
        stream->write(data);
        stream->seek(0);
    }
    return static_cast<int32_t>(data.size());
}

} // namespace kelvast
