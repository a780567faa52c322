/*
 * Checks the engine's editing operations by building small drawings through the Drawing fixture,
 * running one operation and comparing the stored records with hand-worked coordinates. Operations
 * get their targets either as an explicit list or through the engine's own Selection, and the
 * interactive ones run as numbered steps, where step 1 picks and step 2 completes. Most
 * expectations lean on record order: an edit may change a record in place, mark it etDeleted in
 * its slot, or append new records at the end, so indices taken earlier stay usable unless
 * DeleteGroup closes the gap. Messages collected by the fixture show which edits were refused.
 */
#include "engine_fixture.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance applies to each coordinate separately. As z defaults to 0, a check that names only
// x and y also asserts that the edit left the point in the ground plane.
void expectPoint(const TRpoint &p, double x, double y, double z = 0, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// A selection set keeps its count in element 0 and the record indices from element 1 on. The
// pre-increment serves both: listOf({7, 9}) ends with s[0] = 2, s[1] = 7, s[2] = 9. The order
// given is kept, which matters where the first selected record takes precedence.
TSelectionSet listOf(std::initializer_list<int32_t> indices)
{
    TSelectionSet s(Tcadeng::kSelectionSize, 0);
    for (const int32_t i : indices)
        s[static_cast<size_t>(++s[0])] = i;
    return s;
}

// For the operations that read the engine's Selection instead of taking a list. The previous
// selection is replaced, not extended.
void select(Drawing &d, std::initializer_list<int32_t> indices)
{
    d.engine.Selection = listOf(indices);
}

// Erased records stay in the list with type etDeleted, so counting by type leaves them out while
// count() still includes them.
int liveOfType(const Drawing &d, int type)
{
    int n = 0;
    for (int32_t i = 0; i < d.count(); ++i)
        n += d.at(i).type() == type;
    return n;
}

// Counterclockwise from P1 through P2 to P3.
bool counterClockwise(const TEntityRecord &arc)
{
    // Sign of the cross product of P1P2 and P1P3 in plan; z is ignored and three collinear points
    // count as not counterclockwise. For (6,5), (4,7), (2,5) it is (-2)(0) - (2)(-4) = 8, so true.
    const TRpoint a = arc.p1(), b = arc.p2(), c = arc.p3();
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
}

} // namespace

// All steps share one drawing, so each expectation depends on the undo and the moves before it.
// The line l, for instance, is back at its first place when it is copied and moved further down.
TEST(CadengTransform, MoveStretchRotateAndCopies)
{
    Drawing d;
    const int32_t l = d.line({0, 0, 0}, {10, 0, 0});
    const int32_t a = d.arc({2, 5, 0}, {4, 7, 0}, {6, 5, 0});
    const int32_t t = d.text({10, 0, 0}, QStringLiteral("Q"), 1, 0);
    d.engine.BeginUndoStep();
    // Only end points inside the window follow the displacement. The window from (9,-1) to (11,1)
    // holds P2 at (10,0) but not P1 at the origin, so the line tilts instead of moving.
    d.engine.StretchEntities({9, -1, 0}, {11, 1, 0}, listOf({l}), 0, 5, 0);
    expectPoint(d.at(l).p1(), 0, 0);
    expectPoint(d.at(l).p2(), 10, 5);
    d.engine.StretchEntities({5, 4, 0}, {7, 6, 0}, listOf({a}), 1, 0, 0); // only the arc's P1 at (6, 5)
    // Both arc ends lie on y = 5, so the centre sits midway between them in x: (2 + 7) / 2 = 4.5
    // after the stretch, (2 + 6) / 2 = 4 before it and after the undo.
    EXPECT_NEAR(d.at(a).p4().x, 4.5, 1e-9);                                 // rebuilt through (7, 5)
    // One undo reverts the whole step.
    d.engine.Undo();
    expectPoint(d.at(l).p2(), 10, 0);
    EXPECT_NEAR(d.at(a).p4().x, 4, 1e-9);

    d.engine.BeginUndoStep();
    // The rotation is given in radians but the text angle is stored in degrees: a quarter turn
    // about the Z axis takes (10,0) to (0,10) and the angle from 0 to 90.
    d.engine.RotateEntities({0, 0, 0}, {0, 0, 1}, listOf({t}), kPi / 2);
    expectPoint(d.at(t).p1(), 0, 10);
    EXPECT_NEAR(d.at(t).textAngle(), 90, 1e-9);

    const int32_t h = d.head(QStringLiteral("PILASTRO"));
    d.line({1, 1, 0}, {2, 1, 0});
    d.end();
    const int32_t e = d.count() - 1;
    TSelectionSet group = listOf({});
    // The list must run from the head to the end record for the copy to be a complete group. Here
    // that is four records: head, placement, line, end. The copy therefore starts at e + 1 and its
    // line is at e + 3, where the half turn has put (1,1) at (-1,-1).
    for (int32_t i = h; i <= e; ++i)
        group[static_cast<size_t>(++group[0])] = i;
    d.engine.CopyEntitiesRotated({0, 0, 0}, group, kPi);
    EXPECT_EQ(d.count(), e + 1 + (e - h + 1));
    EXPECT_EQ(d.at(e + 1).groupName(), QStringLiteral("PILASTRO"));
    expectPoint(d.at(e + 3).p1(), -1, -1);
    d.engine.CopyEntitiesByVector(listOf({l}), 0, 0, 2);
    expectPoint(d.at(d.count() - 1).p1(), 0, 0, 2);
    d.engine.Selection = listOf({l});
    // The displacement is the difference of the two points, (2,3,4) - (1,1,1) = (1,2,3), and not
    // the second point itself.
    d.engine.MoveSelectionByVector({1, 1, 1}, {2, 3, 4}, 2);
    expectPoint(d.at(l).p1(), 1, 2, 3);
    d.engine.FlattenEntities(listOf({l}), 7);
    EXPECT_EQ(d.at(l).p2().z, 7);
}

TEST(CadengTransform, RectanglesAndExtrusionFaces)
{
    TRpoint c1, c2, c3, c4;
    // The same base point, direction and 4 by 2 size under three placement modes. Mode 0 grows the
    // rectangle from the base point, so the opposite corner is (1+4, 1+2). Mode 1 centres it
    // there, giving c1 = (1-2, 1-1). Mode 2 keeps the size but leaves the base point one unit
    // inside, with corners (0,0) and (4,2).
    Tcadeng::RectangleCorners({1, 1, 0}, {5, 1, 0}, 4, 2, 0, c1, c2, c3, c4);
    expectPoint(c3, 5, 3);
    Tcadeng::RectangleCorners({1, 1, 0}, {5, 1, 0}, 4, 2, 1, c1, c2, c3, c4);
    expectPoint(c1, -1, 0);
    Tcadeng::RectangleCorners({1, 1, 0}, {5, 1, 0}, 4, 2, 2, c1, c2, c3, c4);
    expectPoint(c1, 0, 0);
    expectPoint(c3, 4, 2);

    Drawing d;
    const int32_t a = d.line({0, 0, 0}, {4, 0, 0});
    const int32_t b = d.line({5, 0, 0}, {7, 0, 0});
    select(d, {a, b});
    std::array<TRpoint, 4> corners;
    d.engine.SelectionBoundingRectangle(corners);
    expectPoint(corners[2], 4, 0); // collinear: width 0
    // The call empties the selection, so a caller that wants to go on with the same records has to
    // select them again.
    EXPECT_EQ(d.engine.Selection[0], 0);
    // The third point only sets the height: (1,3) is 3 away from the base line, and its x of 1
    // plays no part in the corner at (4,3).
    d.engine.RotatedRectangleCorners({0, 0, 0}, {4, 0, 0}, {1, 3, 0}, corners);
    expectPoint(corners[2], 4, 3);
    // Two coincident points have no direction. The result is then a zero vector, and a point asked
    // to move towards itself stays put whatever the distance, so no division by zero reaches the
    // coordinates.
    expectPoint(Tcadeng::UnitVector({1, 1, 1}, {1, 1, 1}), 0, 0, 0);
    expectPoint(Tcadeng::PointTowards({1, 1, 1}, {1, 1, 1}, 5), 1, 1, 1);
}

// A client redrawing its points: each old group deleted by its head, the new one drawn at the
// end, a long group and one left open among them, a repaint half-way. Records, handles, group
// ends, searches, the records hidden by the Z band and the saved file are those of a drawing
// that only ever held what is left; an erase of a group in between is undone in place.
TEST(CadengModify, GroupsDeletedOneByOneLeaveTheDrawingAsIfItNeverHeldThem)
{
    // Draws one point group of six records (head, placement, node, line, text, end) on a grid of
    // 20 columns and 15 rows. A replacement numbered 1000 + i keeps its column but lands five rows
    // higher, since 1000 / 20 % 15 = 5. The returned head index holds only until an earlier group
    // is deleted.
    auto point = [](Drawing &x, int i) {
        const TRpoint p{(i % 20) * 0.9 + 0.5, (i / 20 % 15) * 0.9 + 0.5, 0};
        const int32_t h = x.head(QStringLiteral("PUNTO_TOPOG"));
        x.node(p, i);
        x.line(p, {p.x + 0.3, p.y + 0.1, 0});
        x.text(p, QStringLiteral("P%1").arg(i), 0.4);
        x.end();
        return h;
    };
    auto longGroup = [](Drawing &x) {
        const int32_t h = x.head(QStringLiteral("LUNGO"));
        for (int k = 0; k < 100; ++k)
            x.line({0.1 * k, 14, 0}, {0.1 * k + 0.05, 14.2, 0});
        x.end();
        return h;
    };
    constexpr int kPoints = 200;
    // Points replaced in a scrambled order: every third one and the long group.
    std::vector<int> replaced;
    // Gives 67 numbers, 0 to 198. After reversing the second half and rotating by 7 the order is
    // 21 to 96 rising, 198 to 99 falling, then 0 to 18, so groups vanish from the front, the back
    // and the middle of the list.
    for (int i = 0; i < kPoints; i += 3)
        replaced.push_back(i);
    std::reverse(replaced.begin() + replaced.size() / 2, replaced.end());
    std::rotate(replaced.begin(), replaced.begin() + 7, replaced.end());

    Drawing d, reference;
    std::vector<int32_t> heads;
    for (int i = 0; i < kPoints; ++i) {
        // Handles are kept rather than indices because every deletion shifts the records behind
        // it, while a handle goes on naming the same record.
        heads.push_back(d.engine.Entities->HandleAt(point(d, i)));
        if (i == kPoints / 2)
            heads.push_back(d.engine.Entities->HandleAt(longGroup(d)));
    }
    // Records hidden by the Z band: some in groups that go, some in groups that stay.
    std::vector<int32_t> hidden;
    // A stride of 5 over groups of six hits a different member from one group to the next, so
    // heads, inner records and ends all occur among the hidden ones.
    for (int32_t i = 1; i < d.count(); i += 5)
        hidden.push_back(d.engine.Entities->HandleAt(i));
    // ZClippedEntities holds indices, not handles, so each deletion has to drop the entries of the
    // removed group and renumber those behind it.
    for (const int32_t h : hidden)
        d.engine.ZClippedEntities.push_back(d.engine.Entities->IndexOfHandle(h));
    // Searches before and between the deletions: the index follows the list each time.
    TRpoint a{2, 2, 0}, b{12, 9, 0};
    // Taking the search as a member pointer lets both kinds of search run over the same two
    // corners on either drawing.
    auto search = [&](Drawing &x, void (Tcadeng::*how)(TRpoint &, TRpoint &, TSelectionSet &)) {
        TSelectionSet found = x.list();
        (x.engine.*how)(a, b, found);
        return Drawing::entries(found);
    };
    EXPECT_FALSE(search(d, &Tcadeng::SelectWindow).empty());
    std::vector<bool> gone(heads.size());
    const size_t longAt = kPoints / 2 + 1;
    for (size_t k = 0; k < replaced.size(); ++k) {
        const int i = replaced[k];
        // The long group's handle was pushed right after point 100 and takes slot 101, so later
        // points sit one slot further on: point 99 is in slot 99, point 102 in slot 103.
        const size_t slot = static_cast<size_t>(i) + (i > kPoints / 2 ? 1 : 0);
        d.engine.DeleteGroup(d.engine.Entities->IndexOfHandle(heads[slot]));
        gone[slot] = true;
        point(d, 1000 + i);
        // Half-way, the long group goes as well and the drawing is repainted and searched. The
        // remaining deletions thus start from whatever state those calls have built up, not from
        // an untouched list.
        if (k == replaced.size() / 2) {
            d.engine.DeleteGroup(d.engine.Entities->IndexOfHandle(heads[longAt]));
            gone[longAt] = true;
            d.render();
            EXPECT_FALSE(search(d, &Tcadeng::SelectCrossing).empty());
        }
    }
    // A group left open at the end runs to the last record.
    const int32_t open = d.head(QStringLiteral("APERTO"));
    d.line({1, 1, 0}, {2, 2, 0});
    EXPECT_EQ(d.engine.GroupEndOf(open), d.count() - 1);

    // The reference draws the untouched points first and then the replacements in the same
    // scrambled order, because that is the order d must end up with once its gaps are closed.
    for (int i = 0; i < kPoints; ++i) {
        if (std::find(replaced.begin(), replaced.end(), i) == replaced.end())
            point(reference, i);
        if (i == kPoints / 2)
            reference.engine.DeleteGroup(longGroup(reference)); // the same records, then none
    }
    for (const int i : replaced)
        point(reference, 1000 + i);
    reference.head(QStringLiteral("APERTO"));
    reference.line({1, 1, 0}, {2, 2, 0});

    ASSERT_EQ(d.count(), reference.count());
    for (int32_t i = 0; i < d.count(); ++i) {
        ASSERT_EQ(d.at(i), reference.at(i)) << i;
        if (d.at(i).type() == etGroupHead)
            ASSERT_EQ(d.engine.GroupEndOf(i), reference.engine.GroupEndOf(i)) << i;
    }
    int32_t kept = 0;
    for (size_t k = 0; k < heads.size(); ++k) {
        // A handle whose record was deleted yields -1. Survivors must be packed without gaps: the
        // first kept head is at 1, the second at 7, the third at 13.
        const int32_t at = d.engine.Entities->IndexOfHandle(heads[k]);
        if (gone[k]) {
            EXPECT_EQ(at, -1) << k;
        } else {
            EXPECT_EQ(at, 1 + 6 * kept++) << k; // after the header, six records each, in their first order
        }
    }
    // Expected content of the hidden list: the surviving handles in their original order, turned
    // into today's indices. The vectors are compared element by element, so the order counts too.
    std::vector<int32_t> stillHidden;
    for (const int32_t h : hidden)
        if (const int32_t at = d.engine.Entities->IndexOfHandle(h); at >= 0)
            stillHidden.push_back(at);
    EXPECT_EQ(d.engine.ZClippedEntities, stillHidden);

    for (auto how : {&Tcadeng::SelectWindow, &Tcadeng::SelectCrossing}) {
        const std::vector<int32_t> mine = search(d, how);
        EXPECT_GT(mine.size(), 10u);
        EXPECT_EQ(mine, search(reference, how));
    }

    QTemporaryDir dir;
    d.engine.SaveDrawing(dir.filePath(QStringLiteral("A.DIS")), 0);
    reference.engine.SaveDrawing(dir.filePath(QStringLiteral("B.DIS")), 0);
    const QByteArray saved = testsupport::readBytes(dir.filePath(QStringLiteral("A.DIS")));
    // Every record takes 132 bytes and the file holds nothing besides the records, so a leftover
    // from a deleted group would already show in the size.
    EXPECT_EQ(saved.size(), 132 * d.count());
    EXPECT_EQ(saved, testsupport::readBytes(dir.filePath(QStringLiteral("B.DIS"))));

    // Erased and undone in place, between groups that went.
    const int32_t middle = d.engine.Entities->IndexOfHandle(heads[kPoints / 2 + 5]);
    // Slot 105 is point 104, which is no multiple of 3 and so was kept, while points 102 and 105
    // near it were deleted. The record after the head is compared in full to show that undo brings
    // back its content and not just its type.
    const TEntityRecord before = d.at(middle + 1);
    d.engine.BeginUndoStep();
    d.engine.EraseGroup(middle);
    EXPECT_EQ(d.at(middle + 1).type(), etDeleted);
    d.engine.Undo();
    EXPECT_EQ(d.at(middle + 1), before);
    EXPECT_EQ(d.engine.Entities->IndexOfHandle(heads[kPoints / 2 + 5]), middle);
}

TEST(CadengModify, DeleteReplaceMirrorGroupAndSolids)
{
    Drawing d;
    const int32_t before = d.line({0, 0, 0}, {1, 0, 0});
    const int32_t h = d.head(QStringLiteral("G"));
    d.line({1, 1, 0}, {2, 1, 0});
    d.end();
    const int32_t after = d.line({5, 5, 0}, {6, 5, 0});
    const int32_t handle = d.engine.Entities->HandleAt(after);
    // DeleteGroup takes the records out of the list, unlike EraseGroup below. The group has four
    // records, so the line after it drops from h + 4 to h and only its handle still finds it.
    d.engine.DeleteGroup(h);
    EXPECT_EQ(d.engine.Entities->IndexOfHandle(handle), h); // later records moved down by the group
    const int32_t h2 = d.head(QStringLiteral("G2"));
    d.line({1, 1, 0}, {2, 1, 0});
    d.end();
    const int32_t total = d.count();
    d.engine.EraseGroup(h2);
    EXPECT_EQ(d.count(), total); // erased records keep their slots until a purge
    EXPECT_EQ(d.at(h2).type(), etDeleted);
    EXPECT_EQ(d.at(total - 1).type(), etDeleted);
    (void)before;

    const int32_t t1 = d.text({0, 5, 0}, QStringLiteral("ABC"));
    const int32_t t2 = d.text({0, 6, 0}, QStringLiteral("abcd"));
    const int32_t t3 = d.text({0, 7, 0}, QStringLiteral("abc"));
    // The whole text must match, regardless of case: "ABC" and "abc" are replaced, "abcd" is not,
    // so the count is 2. An empty search text matches nothing and returns 0.
    EXPECT_EQ(d.engine.ReplaceTextInSelection(listOf({t1, t2, t3}), QStringLiteral("abc"), QStringLiteral("X")), 2);
    EXPECT_EQ(d.at(t2).text(), QStringLiteral("abcd"));
    EXPECT_EQ(d.engine.ReplaceTextInSelection(listOf({t1}), QString(), QStringLiteral("X")), 0);

    const int32_t arc = d.arc({2, 5, 0}, {4, 7, 0}, {6, 5, 0});
    // Mirroring about y = x swaps the coordinates, so the centre (4,5) becomes (5,4). A reflection
    // also reverses the sense of an arc, so its ends have to be exchanged for it to stay
    // counterclockwise.
    d.engine.MirrorEntities({0, 0, 0}, {1, 1, 0}, false, false, listOf({arc}));
    EXPECT_TRUE(counterClockwise(d.at(arc)));
    expectPoint(d.at(arc).p4(), 5, 4);
    // A horizontal text mirrored about the y axis without mirroring texts reads left to right
    // over the mirrored place.
    const int32_t t = d.text({2, 0, 0}, QStringLiteral("MM"), 1, 0);
    // The text covers x from 2 to 2 + w, and its mirror image from -2 - w to -2. Text that still
    // reads left to right has to be inserted at the left end of that span.
    const double w = d.engine.TextExtentWorld(QStringLiteral("MM"), 1).x();
    d.engine.MirrorEntities({0, 0, 0}, {0, 1, 0}, false, true, listOf({t}));
    expectPoint(d.at(d.count() - 1).p1(), -2 - w, 0);
    EXPECT_EQ(d.at(d.count() - 1).textAngle(), 0);

    // Grouping a selection that holds a whole group dissolves the inner group into the new one.
    Drawing g;
    const int32_t free = g.line({0, 0, 0}, {1, 0, 0});
    const int32_t ih = g.head(QStringLiteral("INTERNO"));
    g.line({1, 1, 0}, {2, 1, 0});
    g.end();
    select(g, {free, ih, ih + 1, ih + 2, ih + 3});
    g.engine.GroupSelection(QStringLiteral("NUOVO"), 3, nullptr, TGroupAttributes{});
    // The new group is appended behind the old records, which keep their slots as deleted ones.
    // That is why its head is at ih + 4 although only one group head is left alive.
    EXPECT_EQ(g.at(ih + 4).groupName(), QStringLiteral("NUOVO"));
    EXPECT_EQ(g.count(), ih + 4 + 5); // head, placement, two lines, end
    EXPECT_EQ(liveOfType(g, etGroupHead), 1);
    EXPECT_EQ(g.engine.Selection[0], 0);

    // Extruding a closed square of four lines yields four side faces and deletes the lines.
    Drawing x;
    const int32_t s0 = x.line({0, 0, 0}, {1, 0, 0});
    x.line({1, 0, 0}, {1, 1, 0});
    x.line({1, 1, 0}, {0, 1, 0});
    x.line({0, 1, 0}, {0, 0, 0});
    select(x, {s0, s0 + 1, s0 + 2, s0 + 3});
    x.engine.ExtrudeSelection({0, 0, 0}, {0, 0, 10}, 2);
    EXPECT_EQ(liveOfType(x, etShape), 4);
    EXPECT_EQ(liveOfType(x, etLine), 0);
    // The last face comes from the line (0,1)-(0,0). Its third corner lies above the line's second
    // point, which fixes the corner order around the face.
    expectPoint(x.at(x.count() - 1).p3(), 0, 0, 10);

    // Revolving one line in 8 steps of 45 degrees: 8 faces; a text in the selection goes.
    Drawing r;
    const int32_t rl = r.line({1, 0, 0}, {1, 0, 5});
    const int32_t rt = r.text({3, 3, 0}, QStringLiteral("T"));
    select(r, {rl, rt});
    r.engine.RevolveSelection({0, 0, 0}, {0, 0, 1}, true, 0, 2 * kPi); // no steps: nothing at all
    EXPECT_EQ(r.at(rl).type(), etLine);
    // With zero steps the call returns without consuming the selection, so the valid call that
    // follows can work on the same two records.
    EXPECT_EQ(r.engine.Selection[0], 2);
    r.engine.RevolveSelection({0, 0, 0}, {0, 0, 1}, true, 8, 2 * kPi);
    EXPECT_EQ(liveOfType(r, etShape), 8);
    EXPECT_EQ(r.at(rt).type(), etDeleted);
    EXPECT_EQ(r.at(rt + 1).groupName(), QStringLiteral("SUPERFICIE ROTAZIONE"));
}

TEST(CadengTrim, TrimAndExtendByTheirRules)
{
    const QString noCross = QStringLiteral("Gli oggetti non si intersecano");
    {
        // Two edges cross the target: the first selected cuts; a second pick trims again.
        Drawing d;
        const int32_t e1 = d.line({5, 0, 0}, {5, 10, 0});
        const int32_t e2 = d.line({8, 0, 0}, {8, 10, 0});
        const int32_t t = d.line({0, 5, 0}, {10, 5, 0});
        select(d, {e1, e2});
        // The pick tells which side is cut away. At x = 2 both edges could cut, at 5 and at 8; the
        // first selected wins and P1 moves to 5. At x = 9 the first edge only touches the target's
        // end and cuts nothing, so the second one brings P2 to 8.
        d.engine.TrimStep({}, {2, 5, 0}, 1);
        expectPoint(d.at(t).p1(), 5, 5);
        expectPoint(d.at(t).p2(), 10, 5);
        d.engine.TrimStep({}, {9, 5, 0}, 2);
        expectPoint(d.at(t).p2(), 8, 5);
        EXPECT_TRUE(d.messages.isEmpty());
        // An edge meeting the target exactly at its end cuts nothing.
        Drawing e;
        const int32_t edge = e.line({10, 0, 0}, {10, 10, 0});
        const int32_t target = e.line({0, 5, 0}, {10, 5, 0});
        select(e, {edge});
        e.engine.TrimStep({}, {5, 5, 0}, 1);
        EXPECT_EQ(e.messages, QStringList{noCross});
        expectPoint(e.at(target).p2(), 10, 5);
        e.engine.TrimStep({}, {15, 15, 0}, 2);
        EXPECT_EQ(e.messages.last(), QStringLiteral("Nessun oggetto valido da tagliare"));
    }
    {
        // A circle crossed twice by a line: the picked side goes, the other stays as an arc.
        Drawing d;
        const int32_t edge = d.line({0, 5, 0}, {20, 5, 0});
        const int32_t c = d.circle({8, 5, 0}, {10, 7, 0}, {12, 5, 0});
        select(d, {edge});
        d.engine.BeginUndoStep();
        // The edge crosses the circle of centre (10,5) and radius 2 at (8,5) and (12,5). Picking
        // the top removes the upper half; the circle is erased and the rest is appended as an arc,
        // so undo must both revive the one and remove the other.
        d.engine.TrimStep({}, {10, 7, 0}, 1);
        EXPECT_EQ(d.at(c).type(), etDeleted);
        const TEntityRecord &kept = d.at(d.count() - 1);
        EXPECT_TRUE(kept.flags() & kShapeArc);
        EXPECT_LT(kept.p2().y, 5); // the lower half
        d.engine.Undo();
        EXPECT_EQ(d.at(c).type(), etShape);
        EXPECT_EQ(d.count(), c + 1);
    }
    {
        // An arc edge trims a line.
        Drawing d;
        const int32_t arc = d.arc({12, 5, 0}, {10, 7, 0}, {8, 5, 0});
        const int32_t t = d.line({0, 6, 0}, {20, 6, 0});
        select(d, {arc});
        // The arc is the upper half of a circle of radius 2 about (10,5), so it meets y = 6 at x =
        // 10 ± √3, about 8.27 and 11.73. The pick lies between them: the middle goes and two lines
        // remain.
        d.engine.TrimStep({}, {10, 6, 0}, 1);
        EXPECT_EQ(d.at(t).type(), etDeleted);
        EXPECT_EQ(liveOfType(d, etLine), 2);
    }
    {
        Drawing d;
        const int32_t edge = d.line({5, 0, 0}, {5, 10, 0});
        const int32_t target = d.line({0, 5, 0}, {3, 5, 0});
        const int32_t miss = d.line({0, 12, 0}, {3, 12.5, 0});
        const int32_t c = d.circle({10, 1, 0}, {11, 2, 0}, {12, 1, 0});
        select(d, {edge});
        d.engine.ExtendStep({}, {2.5, 5, 0}, 1);
        expectPoint(d.at(target).p2(), 5, 5);
        // Prolonged to x = 5 this line would be at y = 12 + 5/6, above the edge's upper end at 10.
        // An edge counts only over its real length, so nothing is extended. A circle, picked next,
        // is refused as a target with a different message.
        d.engine.ExtendStep({}, {2.5, 12.4, 0}, 1);
        EXPECT_EQ(d.messages.last(), QStringLiteral("Oggetto gia esteso o estensione non valida"));
        d.engine.ExtendStep({}, {11, 2, 0}, 1);
        EXPECT_EQ(d.messages.last(), QStringLiteral("Nessun oggetto valido da Estendere"));
        (void)miss;
        (void)c;
    }
}

TEST(CadengTrim, BreakAllSplitsLinesAndKeepsEverythingElse)
{
    Drawing d;
    const int32_t a = d.line({0, 0, 0}, {10, 10, 0});
    const int32_t b = d.line({0, 10, 0}, {10, 0, 0});
    const int32_t high = d.line({0, 5, 3}, {10, 5, 3}); // crosses both in plan only
    const int32_t f = d.face({20, 0, 0}, {21, 0, 0}, {21, 1, 0}, {20, 1, 0});
    select(d, {a, b, high, f});
    d.engine.BreakAllAtIntersections();
    // Regression: the face stays; only the lines are replaced by their pieces.
    EXPECT_EQ(d.at(f).type(), etShape);
    // Only the two diagonals meet in space, at (5,5,0), and give two pieces each. The line at z =
    // 3 passes over that point uncut, so 2 + 2 + 1 = 5 lines are left, four of them with an end at
    // the centre.
    EXPECT_EQ(liveOfType(d, etLine), 5);
    int atCentre = 0;
    for (int32_t i = f + 1; i < d.count(); ++i)
        atCentre += (std::fabs(d.at(i).p1().x - 5) < 1e-9 && std::fabs(d.at(i).p1().y - 5) < 1e-9) ||
                    (std::fabs(d.at(i).p2().x - 5) < 1e-9 && std::fabs(d.at(i).p2().y - 5) < 1e-9);
    EXPECT_EQ(atCentre, 4);
    EXPECT_EQ(d.engine.Selection[0], 0);
}

TEST(CadengFillet, FilletChamferAndOffsetByTheirRules)
{
    const QString noRadius = QStringLiteral("Lati non raccordabili con il raggio scelto");
    struct Case {
        const char *name;
        TRpoint a1, a2, b1, b2;
        double radius;
        bool ok;
        int arcs;
    };
    // The lines lie on y = 5 and x = 5 and would meet at (5,5). Radius 1 puts the tangent points
    // at (4,5) and (5,4) and the centre at (4,4). Radius 10 would need them 10 away from the
    // corner, beyond the far ends of both lines, so it is refused.
    const Case cases[] = {
        {"radius 0 meets at the corner", {0, 5, 0}, {4, 5, 0}, {5, 0, 0}, {5, 3, 0}, 0, true, 0},
        {"lines that do not reach are extended, then filleted", {0, 5, 0}, {4, 5, 0}, {5, 0, 0}, {5, 3, 0}, 1, true, 1},
        {"radius too large", {0, 5, 0}, {4, 5, 0}, {5, 0, 0}, {5, 3, 0}, 10, false, 0},
        {"parallel lines", {0, 5, 0}, {4, 5, 0}, {0, 1, 0}, {4, 1, 0}, 1, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        const int32_t a = d.line(c.a1, c.a2);
        const int32_t b = d.line(c.b1, c.b2);
        const TEntityRecord ra = d.at(a), rb = d.at(b);
        // The fillet takes its radius from OffsetDistance, which also serves as the chamfer and
        // parallel copy distance, so it has to be set before the steps run.
        d.engine.OffsetDistance = c.radius;
        d.engine.BeginUndoStep();
        d.engine.FilletStep({}, Tcadeng::Interpolate(c.a1, c.a2, 0.5), 1);
        d.engine.FilletStep({}, Tcadeng::Interpolate(c.b1, c.b2, 0.5), 2);
        EXPECT_EQ(d.messages.contains(noRadius), !c.ok);
        EXPECT_EQ(liveOfType(d, etShape), c.arcs);
        if (!c.ok) {
            EXPECT_EQ(d.at(a), ra);
            EXPECT_EQ(d.at(b), rb);
        } else if (c.radius == 0) {
            expectPoint(d.at(a).p2(), 5, 5);
            expectPoint(d.at(b).p2(), 5, 5);
        } else {
            expectPoint(d.at(a).p2(), 4, 5);
            expectPoint(d.at(b).p2(), 5, 4);
            expectPoint(d.at(b + 1).p4(), 4, 4);
        }
    }
    {
        Drawing d;
        const int32_t a = d.line({0, 5, 0}, {5, 5, 0});
        const int32_t b = d.line({5, 0, 0}, {5, 5, 0});
        d.engine.OffsetDistance = d.engine.OffsetDistance2 = 0;
        d.engine.ChamferStep({}, {2, 5, 0}, 1);
        d.engine.ChamferStep({}, {5, 2, 0}, 2);
        // With both distances 0 the sides already meet at the corner, and no connecting line of
        // zero length is added.
        EXPECT_EQ(d.count(), b + 1);
        d.engine.OffsetDistance = 1;
        d.engine.OffsetDistance2 = 2;
        d.engine.ChamferStep({}, {2, 5, 0}, 1);
        d.engine.ChamferStep({}, {5, 2, 0}, 2);
        // The first distance belongs to the side picked first, the second to the other: 5 - 1 = 4
        // along the horizontal line and 5 - 2 = 3 along the vertical one. The joining line is
        // appended after both.
        expectPoint(d.at(a).p2(), 4, 5);
        expectPoint(d.at(b).p2(), 5, 3);
        EXPECT_EQ(d.at(b + 1).type(), etLine);
    }
    {
        // A line inside a group brings its whole group: not two sides.
        Drawing d;
        d.line({0, 5, 0}, {5, 5, 0});
        d.head(QStringLiteral("G"));
        d.line({5, 0, 0}, {5, 5, 0});
        d.end();
        d.engine.FilletStep({}, {2, 5, 0}, 1);
        d.engine.FilletStep({}, {5, 2, 0}, 2);
        EXPECT_EQ(d.messages, QStringList{QStringLiteral("La selezione non individua due lati")});
    }
}

TEST(CadengFillet, ParallelCopies)
{
    const QString cannot = QStringLiteral("Non e possibile effetture la copia di questo tipo di oggetto");
    Drawing d;
    const int32_t c = d.circle({4, 5, 0}, {5, 6, 0}, {6, 5, 0}); // radius 1
    d.engine.OffsetDistance = 2;
    d.engine.ParallelCopy({}, {6, 5, 0}, 1);
    // An inside copy would need radius 1 - 2 = -1 and is refused; outside it is 1 + 2 = 3. The
    // object is picked again with step 1 before the second attempt.
    d.engine.ParallelCopy({}, {5, 5.2, 0}, 2); // inside, further than the radius
    EXPECT_EQ(d.messages, QStringList{cannot});
    d.engine.ParallelCopy({}, {6, 5, 0}, 1);
    d.engine.ParallelCopy({}, {9, 5, 0}, 2);
    EXPECT_NEAR(d.at(d.count() - 1).radius(), 3, 1e-9);
    (void)c;

    d.text({10, 10, 0}, QStringLiteral("T"), 1);
    d.engine.ParallelCopy({}, {10.2, 10.2, 0}, 1);
    d.engine.ParallelCopy({}, {12, 12, 0}, 2);
    EXPECT_EQ(d.messages.last(), cannot);

    d.engine.OffsetDistance = 0;
    const int32_t l = d.line({1, 1, 0}, {3, 1, 0});
    d.engine.ParallelCopy({}, {2, 1, 0}, 1);
    d.engine.ParallelCopy({}, {2, 3, 0}, 2);
    EXPECT_EQ(d.messages.last(), QStringLiteral("Distanza della copia = 0"));
    d.engine.OffsetDistance = 1;
    // After the refusal for distance 0 only step 2 is repeated: the line picked in step 1 is still
    // held, and the copy goes one unit towards the pick, from y = 1 to y = 2.
    d.engine.ParallelCopy({}, {2, 3, 0}, 2);
    expectPoint(d.at(d.count() - 1).p1(), 1, 2);
    (void)l;

    // A closed rectangle drawn as a polyline: four offset lines meeting at the new corners.
    Drawing p;
    const int32_t h = p.engine.AddPolylineHead(0, false, true);
    p.line({2, 2, 0}, {8, 2, 0});
    p.line({8, 2, 0}, {8, 6, 0});
    p.line({8, 6, 0}, {2, 6, 0});
    p.line({2, 6, 0}, {2, 2, 0});
    p.end();
    const int32_t end = p.count() - 1;
    p.engine.OffsetDistance = 1;
    p.engine.ParallelCopy({}, {5, 2, 0}, 1);
    // Picking a single side selects the whole polyline from head to end record, which is what lets
    // the copy work out its corners.
    EXPECT_EQ(p.selected(), range(h, end));
    p.engine.ParallelCopy({}, {5, 4, 0}, 2); // inside: the copy shrinks
    EXPECT_EQ(p.at(end + 1).groupName(), QStringLiteral("POLILINEA"));
    EXPECT_EQ(p.at(p.count() - 1).type(), etGroupEnd);
    // Each side moves inwards by 1, so x runs from 3 to 7 and y from 3 to 5. In the copy the lines
    // follow the head directly, from end + 2 to end + 5, and the last one ends where the first
    // begins, which keeps the outline closed.
    expectPoint(p.at(end + 2).p1(), 3, 3);
    expectPoint(p.at(end + 2).p2(), 7, 3);
    expectPoint(p.at(end + 5).p2(), 3, 3);
}
