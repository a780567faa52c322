// Operations that change or replace whole entities: deleting lists and groups, replacing texts,
// mirroring, scaling, grouping, and surfaces extruded or revolved from the selection.
#include "cadserver/engine/CadengIndex.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using namespace drawing;
using namespace detail;

// Handles every valid index in the list, then sets its count to zero, so the caller's list is
// spent. With removeSlots false the slots stay and every other index keeps its meaning; with true
// the slots go and later records move down.
void Tcadeng::DeleteEntities(TSelectionSet &list, bool removeSlots)
{
    if (!DrawingOpen || !Entities || listCount(list) <= 0)
        return;
    const int32_t n = listCount(list);
    // Handles, because removing a slot moves every later index.
    std::vector<int32_t> handles;
    handles.reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        if (k >= 0 && k <= Entities->LastIndex())
            handles.push_back(Entities->HandleAt(k));
    }
    bool removed = false;
    std::vector<int32_t> newIndex;
    if (removeSlots) {
        // Holds the handle of every old index for now. Once the slots are gone each handle is
        // looked up again, which leaves a table from old index to new: with record 1 of four
        // removed, old index 2 maps to 1.
        newIndex.resize(static_cast<size_t>(Entities->Count()));
        for (int32_t i = 0; i < Entities->Count(); ++i)
            newIndex[static_cast<size_t>(i)] = Entities->HandleAt(i);
    }
    for (const int32_t h : handles) {
        const int32_t k = Entities->IndexOfHandle(h);
        // An index listed twice gives the same handle twice; after its slot has gone the second
        // lookup finds nothing and is passed over.
        if (k < 0)
            continue;
        if (const TEntityRecord *r = Entities->RecordAt(k))
            EraseRecord(*r, k, true);
        if (removeSlots) {
            Entities->DeleteRecord(k);
            removed = true;
        }
    }
    list[0] = 0;
    if (removed) {
        // Undo levels and the selection hold indices that now name other records: they go as
        // they do when the drawing is purged.
        ClearUndo();
        EmptySelection();
        for (int32_t &v : newIndex)
            v = Entities->IndexOfHandle(v);
        renumberZClipped(newIndex);
    }
}

// Works through the shared Selection: whatever was selected before is dropped, the group takes its
// place, and the deletion leaves the selection empty. The slots stay, so indices held elsewhere do
// not shift.
void Tcadeng::EraseGroup(int32_t headIndex)
{
    if (!DrawingOpen || !Entities || headIndex < 0)
        return;
    EmptySelection();
    SelectGroupAt(headIndex);
    DeleteEntities(Selection, false);
}

// Compares whole texts without regard to case: "abc" matches "ABC" but not "ABC1". Returns how
// many records were rewritten; an empty oldText matches nothing.
int32_t Tcadeng::ReplaceTextInSelection(const TSelectionSet &list, const QString &oldText, const QString &newText)
{
    if (!DrawingOpen || !Entities || oldText.isEmpty())
        return 0;
    const QString wanted = oldText.toUpper();
    int32_t count = 0;
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        if (!r || r->absType() != etText || r->text().toUpper() != wanted)
            continue;
        TEntityRecord changed = *r;
        // A longer text is cut to the room the record has.
        changed.setText(newText.left(TEntityRecord::kTextRoom));
        PutRecord(changed, k);
        ++count;
    }
    return count;
}

// The axis must pass through the origin, so the caller moves the record there first and back
// afterwards. Texts return early with only anchor and angle changed; other records go through the
// matrix.
void Tcadeng::MirrorRecord(TEntityRecord &record, const TMatrix3 &m, bool mirrorTexts) const
{
    if (record.absType() == etText) {
        const QPointF wh = TextExtentWorld(record.text(), record.textHeight());
        const double t = record.textAngle();
        const double rad = t * std::numbers::pi / 180.0;
        TRpoint p = record.p1();
        // The far end of the text's base line, found from its measured width and angle. Mirroring
        // both ends shows where the text's span comes to lie.
        TRpoint e{p.x + wh.x() * std::cos(rad), p.y + wh.x() * std::sin(rad), p.z};
        TEntityRecord before;
        before.setType(etLine);
        before.setP1(p);
        before.setP2(e);
        MatrixTimesPoint(p, m);
        MatrixTimesPoint(e, m);
        TEntityRecord after = before;
        after.setP1(p);
        after.setP2(e);
        // Brings an angle between -360 and 360 and keeps its sign: -450 becomes -90.
        auto reduce = [](double a) { return a - 360.0 * std::trunc(a / 360.0); };
        if (mirrorTexts) {
            const double d = AngleBetweenLineRecords(after, before) * 180.0 / std::numbers::pi;
            // The mirrored far end becomes the new start. A level text from x 1 to 5, mirrored
            // about the y axis, spans -1 to -5; it now starts at -5, and with a half turn between
            // the two lines its angle comes back to 0.
            record.setP1(e);
            record.setTextAngle(reduce(t - d - 180.0));
        } else {
            const double a = reduce(t);
            record.setTextAngle(a);
            // The text keeps its angle here. Below one degree it starts at the mirrored far end
            // and so fills the mirrored span; otherwise it starts at its mirrored anchor.
            record.setP1(std::fabs(a) >= 1 ? p : e);
        }
        return;
    }
    // Mirroring reverses the direction in which an arc runs, so its end points change places
    // before the matrix is applied.
    if (record.absType() == etShape && (record.flags() & kShapeArc)) {
        const TRpoint p1 = record.p1();
        record.setP1(record.p3());
        record.setP3(p1);
    }
    RotateEntityRecord(record, m);
}

// Mirrors by a half turn in space about the line a-b, which in plan is a reflection when the axis
// lies level. With an upright plan axis at x 2, a point at 5 moves to 3, turns to -3 and moves
// back to -1.
void Tcadeng::MirrorEntities(const TRpoint &a, const TRpoint &b, bool mirrorTexts, bool keepOriginals,
                             const TSelectionSet &list)
{
    if (!DrawingOpen || !Entities || listCount(list) <= 0)
        return;
    DrawEntities(list);
    TMatrix3 m;
    AxisRotationMatrix(a, b, m, std::numbers::pi);
    const int32_t n = listCount(list);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        if (!r)
            continue;
        TEntityRecord changed = *r;
        // Must come before the moves below, while the copy still has the geometry that is on the
        // screen.
        if (!keepOriginals)
            EraseRecord(changed, k, false);
        MoveEntityRecord(changed, -a.x, -a.y, -a.z);
        MirrorRecord(changed, m, mirrorTexts);
        MoveEntityRecord(changed, a.x, a.y, a.z);
        if (keepOriginals) {
            if (changed.type() != etDeleted)
                AddRecord(changed, true);
        } else {
            // The record is rewritten in its own slot, so its index and its place in the drawing
            // order stay.
            UpdateRecord(changed, k);
            AddRecord(changed, false);
        }
    }
}

// The list should name each record once: the second loop reads the record afresh, so a repeated
// index would be scaled again, and a factor of 2 would act as 4.
void Tcadeng::ScaleEntities(const TRpoint &base, const TRpoint &reference, bool perAxis, const TSelectionSet &list,
                            double fx, double fy, double fz)
{
    if (!DrawingOpen || !Entities)
        return;
    const int32_t n = listCount(list);
    // All old shapes are erased before the first scaled one is drawn; in a single loop, erasing a
    // later record could damage a neighbour already redrawn.
    for (int32_t i = 1; i <= n; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(list[static_cast<size_t>(i)]))
            EraseRecord(*r, list[static_cast<size_t>(i)], false);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = list[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        if (!r)
            continue;
        TEntityRecord changed = *r;
        ScaleEntityRecord(base, reference, perAxis, fx, fy, fz, changed);
        UpdateRecord(changed, k);
        AddRecord(changed, false);
    }
}

// Members must stand between a group head and its end, so the selected records are copied to the
// end of the list between the two and their old slots are marked deleted. Raw data from the
// stream, if given, follows the head directly.
void Tcadeng::GroupSelection(const QString &name, int32_t owner, QIODevice *stream, const TGroupAttributes &attributes)
{
    if (!DrawingOpen || !Entities || listCount(Selection) <= 0)
        return;
    AddGroupHead(name.left(TEntityRecord::kGroupNameRoom), owner, true, attributes, CurrentLayer);
    if (stream)
        AddRawData(CurrentLayer, stream, true);
    const int32_t n = listCount(Selection);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = Selection[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        if (!r)
            continue;
        const int t = r->absType();
        // Taken by value, because AddRecord may grow the list that r points into.
        const TEntityRecord original = *r;
        if ((t >= 1 && t <= 121) || t == etFillEnd || t == etFillBegin)
            AddRecord(original, true);
        TEntityRecord gone = original;
        gone.setType(etDeleted);
        // Done for every record found, including those whose type gets no copy in the group.
        UpdateRecord(gone, k);
    }
    AddGroupEnd(true);
    EmptySelection();
}

// Puts copies of the selected records at the end of the list, adds the swept faces and then
// deletes the originals. Lines leave only their swept face. A solid with all four edges flagged
// gives six records: its copy, four sides and the moved copy.
void Tcadeng::ExtrudeSelection(const TRpoint &a, const TRpoint &b, int32_t n)
{
    if (n < 2 || !DrawingOpen || !Entities || listCount(Selection) <= 0)
        return;
    const TRpoint v{b.x - a.x, b.y - a.y, b.z - a.z};
    const int32_t count = listCount(Selection);
    TEntityRecord out;
    for (int32_t i = 1; i <= count; ++i) {
        const TEntityRecord *p = Entities->RecordAt(Selection[static_cast<size_t>(i)]);
        if (!p)
            continue;
        const TEntityRecord r = *p;
        if (r.absType() == etLine) {
            SweptEdgeFace(r.p1(), r.p2(), out, r.layer(), v);
            AddRecord(out, true);
        } else if (r.absType() == etShape) {
            AddRecord(r, true);
            if (r.flags() & (kShapeSolid | kShapeFace)) {
                const TRpoint q[4] = {r.p1(), r.p2(), r.p3(), r.p4()};
                const bool four = (r.flags() & kShapeSolid) != 0;
                const uint8_t edgeBits[4] = {kShapeEdge12, kShapeEdge23, kShapeEdge34, kShapeEdge41};
                // Only flagged edges get a side. A record without the solid flag has three
                // candidates, the last from p3 to p4.
                for (int e = 0; e < (four ? 4 : 3); ++e)
                    if (r.flags() & edgeBits[e]) {
                        SweptEdgeFace(q[e], q[(e + 1) % 4], out, r.layer(), v);
                        AddRecord(out, true);
                    }
                TranslatedFaceCopy(r, v, out);
                AddRecord(out, true);
            }
        } else if (r.type() != etDeleted) {
            AddRecord(r, true);
        }
    }
    DeleteEntities(Selection, false);
}

// Each selected line gives one four-cornered face per step, so 2 lines and 12 steps make 24 faces.
// Other records give none but are deleted with the selection.
void Tcadeng::RevolveSelection(const TRpoint &axisA, const TRpoint &axisB, bool asGroup, int32_t steps, double angle)
{
    // Fewer than one step would make nothing and still delete the selection.
    if (steps < 1 || !std::isfinite(angle) || !DrawingOpen || !Entities || listCount(Selection) <= 0)
        return;
    const double s = angle / steps;
    if (asGroup)
        AddGroupHead(QStringLiteral("SUPERFICIE ROTAZIONE"), 0, true, TGroupAttributes{}, CurrentLayer);
    const int32_t count = listCount(Selection);
    TEntityRecord face;
    for (int32_t k = 1; k <= steps; ++k)
        for (int32_t i = 1; i <= count; ++i) {
            const TEntityRecord *p = Entities->RecordAt(Selection[static_cast<size_t>(i)]);
            if (!p || p->absType() != etLine)
                continue;
            TEntityRecord first = *p;
            // Each step starts again from the stored line, so rounding does not build up from step
            // to step. With angle 6 and 3 steps, s is 2 and the second step spans 2 to 4.
            RotateRecordAboutAxis(axisA, axisB, first, (k - 1) * s);
            TEntityRecord second = first;
            RotateRecordAboutAxis(axisA, axisB, second, s);
            // The corners go round the outline, out along one position and back along the other;
            // another order could make the face cross itself.
            AddFace4(first.p1(), second.p1(), second.p2(), first.p2(), first.layer(), false, true, face);
        }
    if (asGroup)
        AddGroupEnd(true);
    DeleteEntities(Selection, false);
}

} // namespace kelvast
