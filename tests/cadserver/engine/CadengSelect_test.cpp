/*
 * Checks how the engine finds and selects records: picks, windows, crossings, fences, whole groups
 * and nearest searches, and that its search index changes none of the answers compared. The tests
 * build records through a Drawing, keep the indices its helpers return, run a search and compare
 * the resulting list with those indices. A selection list holds its count in slot 0 and record
 * indices from slot 1 on. Picks and area searches append to what the list already holds, so the
 * order of calls on one list matters. Record 0 is the drawing's header, which makes count() - 1
 * the index of the record added last.
 */
#include "engine_fixture.h"
#include "cadserver/engine/CadengIndex.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>

using namespace enginetest;

namespace {

// Compared for equality with the engine's message, so the two texts must stay the same to the
// letter.
const QString kProtected = QStringLiteral("Sono stati selezionati oggetti protetti");

} // namespace

// The point (10, 5) lies on both a and b. Each pick skips what the list already holds: the first
// gives a, the second b, and the third finds nothing new and leaves the count at 2.
TEST(CadengPick, RepeatedPicksReachWhatLiesBelowAndThenNothing)
{
    Drawing d;
    const int32_t a = d.line({5, 5, 0}, {15, 5, 0});
    const int32_t b = d.line({10, 0, 0}, {10, 10, 0});
    d.line({1, 1, 0}, {2, 1, 0});
    TSelectionSet l = d.list();
    d.engine.PickEntities(l, false, 10, 5);
    EXPECT_EQ(Drawing::entries(l), std::vector<int32_t>{a});
    d.engine.PickEntities(l, false, 10, 5);
    EXPECT_EQ(Drawing::entries(l), (std::vector<int32_t>{a, b}));
    d.engine.PickEntities(l, false, 10, 5);
    EXPECT_EQ(l[0], 2);
    // The box is five pixels (half a unit here) each way, whatever the scale.
    TSelectionSet far = d.list();
    // The point is 0.6 above line a, beyond the half unit the box reaches. After setView with 0.2
    // the same five pixels reach a whole unit, so the same pick finds a; b, two units to the left,
    // stays out both times.
    d.engine.PickEntities(far, false, 12, 5.6);
    EXPECT_EQ(far[0], 0);
    d.setView(0, 0, 0.2);
    d.engine.PickEntities(far, false, 12, 5.6);
    EXPECT_EQ(Drawing::entries(far), std::vector<int32_t>{a});
}

// In each case the pick falls on the first line of a group. The name, the owner and the composite
// flag decide between three results: the whole group, that line alone, or nothing but the message.
// A negative owner is what locks a group here.
TEST(CadengPick, GroupsFillsAndLockedGroupsByTheirRules)
{
    struct Case {
        const char *name;
        QString group;
        int32_t owner;
        bool composite;
        bool wholeGroup;
        bool message;
    };
    const Case cases[] = {
        {"plain group brings the group", QStringLiteral("MURO"), 0, false, true, false},
        {"locked group brings nothing", QStringLiteral("MURO"), -5, false, false, true},
        {"composite flag: polyline taken whole", QStringLiteral("POLILINEA"), 0, true, true, false},
        {"composite flag: other name, the line alone", QStringLiteral("MURO"), 0, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh drawing for each case, so that a message from the locked case cannot satisfy or
        // spoil the check of a later one.
        Drawing d;
        d.line({0, 0, 0}, {1, 0, 0});
        const int32_t h = d.head(c.group, c.owner);
        const int32_t l = d.line({5, 5, 0}, {15, 5, 0});
        d.line({5, 8, 0}, {15, 8, 0});
        d.end();
        // Taken after end(), so the range from h to e includes the record that closes the group.
        const int32_t e = d.count() - 1;
        TSelectionSet s = d.list();
        d.engine.PickEntities(s, c.composite, 10, 5);
        if (c.wholeGroup)
            EXPECT_EQ(Drawing::entries(s), range(h, e));
        else if (c.message)
            EXPECT_EQ(s[0], 0);
        else
            EXPECT_EQ(Drawing::entries(s), std::vector<int32_t>{l});
        EXPECT_EQ(d.messages.contains(kProtected), c.message);
    }
}

// The pick at (5, 5) is three units from the nearest side of the square, far outside the box of
// half a unit, so only the test for lying inside the area can find it. The answer must run from
// the fill begin through the four lines to the fill end.
TEST(CadengPick, InsideAFilledRegionTakesItFromBeginToEnd)
{
    Drawing d;
    d.line({0, 0, 0}, {1, 0, 0});
    d.engine.AddFillBegin(0, true);
    const int32_t begin = d.count() - 1;
    d.line({2, 2, 0}, {8, 2, 0});
    d.line({8, 2, 0}, {8, 8, 0});
    d.line({8, 8, 0}, {2, 8, 0});
    d.line({2, 8, 0}, {2, 2, 0});
    d.engine.AddFillEnd(0, true, 0, false, true);
    const int32_t end = d.count() - 1;
    TSelectionSet s = d.list();
    d.engine.PickEntities(s, false, 5, 5);
    EXPECT_EQ(Drawing::entries(s), range(begin, end));
    TSelectionSet outside = d.list();
    d.engine.PickEntities(outside, false, 12, 12);
    EXPECT_EQ(outside[0], 0);
}

TEST(CadengArea, WindowCrossingAndFenceByTheirRules)
{
    Drawing d;
    const int32_t cut = d.line({1, 1, 0}, {9, 1, 0});     // crosses the window's side
    const int32_t inside = d.line({3, 3, 0}, {4, 3, 0}); // wholly inside
    const int32_t h = d.head(QStringLiteral("G"));
    d.line({3, 4, 0}, {4, 4, 0});       // inside
    d.line({30, 40, 0}, {31, 40, 0}); // far outside
    d.end();
    const int32_t e = d.count() - 1;
    const int32_t arc = d.arc({4, 5, 0}, {5, 6, 0}, {6, 5, 0});       // centre (5, 5) outside the window
    const int32_t circle = d.circle({3, 6, 0}, {4, 7, 0}, {5, 6, 0}); // centre (4, 6) inside
    const int32_t circleOut = d.circle({5.5, 5.5, 0}, {6, 6, 0}, {6.5, 5.5, 0});
    d.text({3, 2, 0}, QStringLiteral("T"), 0.2);
    d.face({6.5, 6.5, 0}, {7, 6.5, 0}, {7, 7, 0}, {6.5, 7, 0});
    (void)circleOut;

    // The window spans x 2 to 8 and y 2.5 to 9. The line cut, at y = 1, lies wholly below it and
    // must stay out.
    TRpoint a{2, 2.5, 0}, b{8, 9, 0};
    TSelectionSet w = d.list();
    d.engine.SelectWindow(a, b, w);
    auto has = [](const TSelectionSet &s, int32_t i) { return Tcadeng::IndexInList(i, s); };
    EXPECT_FALSE(has(w, cut));
    EXPECT_TRUE(has(w, inside));
    // One member inside is enough to bring the whole group, including its line at (30, 40).
    for (int32_t i = h; i <= e; ++i)
        EXPECT_TRUE(has(w, i)) << i;
    EXPECT_TRUE(has(w, arc));
    EXPECT_TRUE(has(w, circle));
    // The corners' direction does not matter.
    TRpoint a2{8, 2.5, 0}, b2{2, 9, 0};
    TSelectionSet w2 = d.list();
    d.engine.SelectWindow(a2, b2, w2);
    EXPECT_EQ(Drawing::entries(w2), Drawing::entries(w));

    // Now y starts at 0.5, so cut at y = 1 runs through the box from x = 1 to x = 9 with both ends
    // outside, and a crossing takes it. The corners are given in reverse on purpose: c1 comes back
    // as the low corner and c2 as the high one.
    TRpoint c1{8, 9, 0}, c2{2, 0.5, 0};
    TSelectionSet c = d.list();
    d.engine.SelectCrossing(c1, c2, c);
    EXPECT_TRUE(has(c, cut));
    EXPECT_EQ(c1.x, 2); // written back sorted
    EXPECT_EQ(c2.y, 9);

    TSelectionSet f = d.list();
    // The circle spans x 3 to 5, so the fence at x = 3.5 does cut it, and its absence from the
    // result shows that kinds are filtered. A group's head takes two records, h and h + 1, so the
    // group's first line is h + 2.
    d.engine.SelectFence({3.5, 0, 0}, {3.5, 10, 0}, f, false);
    // Lines only, and one in a group alone: no arcs, circles, texts or faces.
    EXPECT_EQ(Drawing::entries(f), (std::vector<int32_t>{cut, inside, h + 2}));
}

// Both locked groups lie inside the window, yet the message must come once for the whole search
// and not once a group. The free line shows that the search goes on past them.
TEST(CadengArea, LockedGroupIsSkippedWithOneMessage)
{
    Drawing d;
    d.head(QStringLiteral("A"), -1);
    d.line({3, 3, 0}, {4, 3, 0});
    d.end();
    d.head(QStringLiteral("B"), -1);
    d.line({3, 4, 0}, {4, 4, 0});
    d.end();
    const int32_t free = d.line({3, 5, 0}, {4, 5, 0});
    TRpoint a{2, 2, 0}, b{8, 8, 0};
    TSelectionSet s = d.list();
    d.engine.SelectWindow(a, b, s);
    EXPECT_EQ(Drawing::entries(s), std::vector<int32_t>{free});
    EXPECT_EQ(d.messages.count(kProtected), 1);
}

TEST(CadengSelection, StepsSelectAllAndTheNearestSearches)
{
    Drawing one;
    one.engine.SelectAll();
    EXPECT_EQ(one.engine.Selection[0], 0); // the header record is never selected

    Drawing d;
    const int32_t a = d.line({5, 5, 0}, {15, 5, 0});
    const int32_t h = d.head(QStringLiteral("PALO"));
    const int32_t n = d.node({2, 2, 0});
    d.end();
    // The last argument counts the points given so far: a pick acts at 1, a window waits for 2.
    d.engine.PickSelect({}, {10, 5, 0}, 1);
    d.engine.WindowSelect({1, 1, 0}, {3, 3, 0}, 1); // acts on the second point only
    EXPECT_EQ(d.selected(), std::vector<int32_t>{a});
    d.engine.WindowSelect({1, 1, 0}, {3, 3, 0}, 2);
    // The window holds only the node, but its group comes whole: two head records, the node and
    // the end at n + 1.
    EXPECT_EQ(d.selected(), (std::vector<int32_t>{a, h, h + 1, n, n + 1}));
    d.engine.WindowDeselect({1, 1, 0}, {3, 3, 0}, 2);
    EXPECT_EQ(d.selected(), std::vector<int32_t>{a});
    d.engine.PickDeselect({}, {10, 5, 0}, 1);
    EXPECT_EQ(d.engine.Selection[0], 0);

    // The centroid of a is (10, 5), one unit from the point given. The -1 passed as the layer here
    // sets no limit, while a -1 returned below means that nothing was found.
    EXPECT_EQ(d.engine.SelectNearestByCentroid(1, -1, {10, 6, 0}), a);
    EXPECT_EQ(d.engine.SelectNearestByCentroid(5, 3, {10, 6, 0}), -1); // no node on layer 3
    EXPECT_EQ(d.engine.FindGroupAtPick(2, 2), h);
    d.engine.ClearSelection();
    // The name matches whatever its case, and the group is found although it lies about eight
    // units from the point, so no pick box applies.
    d.engine.SelectNearestNamedGroup(QStringLiteral("palo"), {10, 5, 0});
    EXPECT_EQ(d.selected(), range(h, n + 1));
    d.engine.ClearSelection();
    d.engine.SelectGroupAt(99999); // an index not in the drawing: nothing
    EXPECT_EQ(d.engine.Selection[0], 0);
}

// The inner group's end comes first in the list. A search for the outer end that stopped there
// would leave out the line at (5, 5) and the last end, so selecting, finding the end and deleting
// must all count the nesting.
TEST(CadengSelection, NestedGroupsCloseAtTheirOwnEnd)
{
    Drawing d;
    const int32_t outer = d.head(QStringLiteral("ESTERNO"));
    d.head(QStringLiteral("INTERNO"));
    d.line({1, 1, 0}, {2, 1, 0});
    d.end();
    d.line({5, 5, 0}, {6, 5, 0});
    d.end();
    const int32_t last = d.count() - 1;
    d.engine.SelectGroupAt(outer);
    EXPECT_EQ(d.selected(), range(outer, last));
    EXPECT_EQ(d.engine.GroupEndOf(outer), last);
    d.engine.DeleteGroup(outer);
    // The group was the last thing in the list, so once its records are gone the count equals the
    // index its head had.
    EXPECT_EQ(d.count(), outer);
}

// Regression: appends stop at the room of the list (262143 for the selection) and say so once;
// the box search keeps to its 16384 records.
TEST(CadengSelection, RegressionListsStopAtTheirRoom)
{
    Drawing d;
    TEntityRecord r;
    for (int i = 0; i < Tcadeng::kSelectionSize + 1; ++i) {
        // The line is only built here, with layer -1 and no storing, then given layer 0 and
        // appended straight to the list. That leaves one record more than the selection has slots,
        // and two more than it has room for.
        d.engine.AddLine({10, 5, 0}, {10.1, 5, 0}, -1, false, r);
        r.setLayer(0);
        d.engine.Entities->AddRecord(r);
    }
    d.engine.SelectAll();
    EXPECT_EQ(d.engine.Selection[0], Tcadeng::kSelectionSize - 1);
    // Records enter in list order from 1, so slot k holds record k up to the last slot.
    EXPECT_EQ(d.engine.Selection[Tcadeng::kSelectionSize - 1], Tcadeng::kSelectionSize - 1);
    EXPECT_EQ(d.messages.size(), 1);
    d.engine.PickEntities(d.engine.Selection, false, 10, 5); // full: nothing more
    EXPECT_EQ(d.engine.Selection[0], Tcadeng::kSelectionSize - 1);
    EXPECT_EQ(d.messages.size(), 2);

    // Slot 0 is the count, so a vector of four leaves room for three. The limit must come from the
    // size of the list passed in, not from kSelectionSize.
    TSelectionSet small(4, 0); // a list of three entries
    TRpoint a{9, 4, 0}, b{11, 6, 0};
    d.engine.SelectCrossing(a, b, small);
    EXPECT_EQ(small[0], 3);

    EXPECT_TRUE(d.engine.CollectRecordsNearPoint({10, 5, 0}, d.engine.RecordBuffer));
    EXPECT_EQ(d.engine.RecordBuffer.count, TRecordBuffer::kSlots - 1);
}

// The index answers every search exactly as the walk over the whole list, through adds, edits,
// undo, purge, view turns and group explosions.
TEST(CadengIndex, AnswersAsTheListWalkThroughChanges)
{
    Drawing d;
    d.setView(0, 0, 0.25);
    d.engine.Index().GridFrom = 0; // the grid of cells answers the box searches from the start
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 40), step(-3, 3), unit(0, 1);
    // Points fall on a half-unit lattice now and then, so that feet and distances tie.
    auto point = [&] {
        TRpoint p{pos(rng), pos(rng), std::floor(unit(rng) * 3)};
        // Rounds to the nearest half: 12.3 becomes 24.6, then 25, then 12.5.
        if (unit(rng) < 0.3)
            p.x = std::round(p.x * 2) / 2, p.y = std::round(p.y * 2) / 2;
        return p;
    };
    // Lines along an axis, or off it by a rise around what the axis test lets through once the
    // line is extended across the clipping box (about 125 units); some already reach past it.
    auto axisLine = [&](const TRpoint &p) {
        const double run = unit(rng) < 0.3 ? (unit(rng) < 0.5 ? -150 : 150) : step(rng);
        const double across = std::max(std::fabs(run), 125.0);
        // With a run of 2, across is 125 and the base rise is 1e-6 * 2 / 15625 = 1.28e-10. The
        // power of ten scales it by about 0.03 to 32, which puts lines on both sides of the limit.
        const double off = unit(rng) < 0.3 ? 0.0 : 1e-6 * std::fabs(run) / (across * across) * std::pow(10.0, 3 * unit(rng) - 1.5);
        // On one level, so that they cross one another.
        if (unit(rng) < 0.5)
            d.line({p.x, p.y, 0}, {p.x + run, p.y + off, 0});
        else
            d.line({p.x, p.y, 0}, {p.x + off, p.y + run, 0});
    };
    auto addRandom = [&] {
        // The limits below are cumulative: 0.33 then 0.45 makes 33% plain lines and 12% axis
        // lines, and what is left above 0.92 makes filled triangles.
        const double k = unit(rng);
        const TRpoint p = point();
        if (k < 0.33)
            d.line(p, {p.x + step(rng), p.y + step(rng), p.z});
        else if (k < 0.45)
            axisLine(p);
        else if (k < 0.55)
            d.arc(p, {p.x + 1, p.y + 1, p.z}, {p.x + 2, p.y, p.z});
        else if (k < 0.6)
            d.circle(p, {p.x + 1, p.y + 1, p.z}, {p.x + 2, p.y, p.z});
        else if (k < 0.7)
            d.node(p, static_cast<int32_t>(unit(rng) * 3));
        else if (k < 0.75)
            d.text(p, QStringLiteral("TXT"), unit(rng) < 0.5 ? 1 : -12, unit(rng) * 90);
        else if (k < 0.82)
            d.face(p, {p.x + 2, p.y, p.z}, {p.x + 2, p.y + 2, p.z + 1}, {p.x, p.y + 2, p.z}, unit(rng) < 0.3);
        else if (k < 0.92) {
            // One draw decides both name and lock, so a group called POLILINEA is never locked;
            // about 15% are, all of them named G.
            const double u = unit(rng);
            d.head(u < 0.3 ? QStringLiteral("POLILINEA") : QStringLiteral("G"), u > 0.85 ? -1 : 0);
            for (int i = 0; i < 3; ++i)
                d.line(p, {p.x + step(rng), p.y + step(rng), p.z});
            if (unit(rng) < 0.3) { // a group inside
                d.head(QStringLiteral("INNER"));
                d.line(p, {p.x + 1, p.y - 1, p.z});
                d.end();
            }
            d.end();
        } else {
            d.engine.AddFillBegin(0, true);
            d.line(p, {p.x + 3, p.y, p.z});
            d.line({p.x + 3, p.y, p.z}, {p.x + 3, p.y + 3, p.z});
            d.line({p.x + 3, p.y + 3, p.z}, p);
            d.engine.AddFillEnd(0, true, 0, false, true);
        }
    };
    // One list a mode, emptied to zeros before each query as a fresh one would be: a million bytes
    // mapped anew 880 times were most of this test's time under the sanitizers.
    TSelectionSet lists[2] = {d.list(), d.list()};
    auto compare = [&](int round) {
        for (int q = 0; q < 40; ++q) {
            SCOPED_TRACE(testing::Message() << "round " << round << " query " << q);
            // Drawn once, before the loop over the modes, so that both modes answer the same
            // query. A draw inside that loop would compare different questions.
            const TRpoint p = point(), p2 = point();
            std::vector<int32_t> answers[2];
            for (int mode = 0; mode < 2; ++mode) {
                // Mode 0 searches through the index, mode 1 walks the list.
                d.engine.UseSearchIndex = mode == 0;
                std::vector<int32_t> &out = answers[mode];
                TSelectionSet &s = lists[mode];
                std::memset(s.data(), 0, s.size() * sizeof s[0]);
                // The three picks share one list, so each must go past what the earlier ones
                // found; the second one sets the composite flag.
                for (int k = 0; k < 3; ++k)
                    d.engine.PickEntities(s, k == 1, p.x, p.y);
                // Copies, because a crossing writes its corners back sorted, and the fence and
                // snaps below need p and p2 as drawn.
                TRpoint a = p, b = p2;
                d.engine.SelectWindow(a, b, s);
                d.engine.SelectCrossing(a, b, s);
                d.engine.SelectFence(p, p2, s, false);
                const auto e = Drawing::entries(s);
                out.insert(out.end(), e.begin(), e.end());
                d.engine.CollectRecordsNearPoint(p, d.engine.RecordBuffer);
                out.push_back(d.engine.RecordBuffer.count);
                // The point and the indicator's records, to the bit.
                auto push = [&out](const TRpoint &c) {
                    for (const double v : {c.x, c.y, c.z}) {
                        int32_t w[2];
                        // Comparing the bits also tells -0.0 from 0.0, which a comparison of
                        // doubles would take as equal.
                        std::memcpy(w, &v, sizeof v);
                        out.insert(out.end(), {w[0], w[1]});
                    }
                };
                for (const int32_t flags : {0x7 | 0x1FFFC0, 0x7 | 0x40 | 0x80 | 0x100, 0x7 | 0x10000 | 0x20000 | 0x40000 | 0x8,
                                            0x7 | 0x10000, 0x7 | 0x20000, 0x7 | 0x40000}) {
                    d.engine.SnapFlags = flags;
                    // SnapPoint changes the point it is given, so each set of flags starts again
                    // from p.
                    TRpoint c = p;
                    out.push_back(d.engine.SnapPoint(p2, c));
                    push(c);
                    const TFeedbackRecords &f = d.engine.FeedbackRecords;
                    out.push_back(f.count);
                    for (int32_t k = 0; k < f.count; ++k) {
                        push(f.records[static_cast<size_t>(k)].p1());
                        push(f.records[static_cast<size_t>(k)].p2());
                    }
                }
            }
            // Switched back on before the check, because a failing ASSERT leaves only this lambda:
            // the rounds go on, and the edits between them must run with the index in use.
            d.engine.UseSearchIndex = true;
            ASSERT_EQ(answers[0], answers[1]);
        }
    };
    for (int i = 0; i < 300; ++i)
        addRandom();
    // Each round compares first and changes the drawing afterwards, so the change made in case n
    // is checked in round n + 1. Round 10 makes no change and only checks what case 9 left.
    for (int round = 0; round < 11; ++round) {
        compare(round);
        switch (round) {
        case 0: // edits that move records, with undo
            d.engine.BeginUndoStep();
            for (int i = 0; i < 30; ++i) {
                // Gives 1 to count() - 1, so the header record is never moved.
                const int32_t k = 1 + static_cast<int32_t>(unit(rng) * (d.count() - 1));
                TEntityRecord r = d.at(k);
                MoveEntityRecord(r, step(rng), step(rng), 0);
                d.engine.UpdateRecord(r, k);
            }
            break;
        case 1:
            d.engine.Undo();
            break;
        case 2:
            for (int i = 0; i < 50; ++i)
                addRandom();
            break;
        case 3: { // explode some groups and delete some records, then purge
            d.engine.SelectAll();
            d.engine.ExplodeSelection(false);
            // Erases records 1, 8, 15 and so on up to 134 before the purge.
            for (int i = 0; i < 20; ++i)
                d.engine.EraseRecord(d.at(1 + i * 7), 1 + i * 7, true);
            d.engine.Purge();
            break;
        }
        case 4:
            d.engine.SetViewDirection(IdentityMatrix3(), false, -60, 0, -135, false);
            break;
        case 5:
            // Back to plan before the records are added. They go into an undo step of their own,
            // which the next case takes back, so the index must also forget appended records.
            d.engine.SetViewDirection(IdentityMatrix3(), false, 0, 0, 0, false);
            d.engine.BeginUndoStep();
            for (int i = 0; i < 10; ++i)
                addRandom();
            break;
        case 6:
            d.engine.Undo();
            break;
        case 7: { // lines hidden, erased without a purge, turned into texts, then lines appended
            d.engine.BeginUndoStep();
            for (int i = 0; i < 40; ++i) {
                const int32_t k = 1 + static_cast<int32_t>(unit(rng) * (d.count() - 1));
                TEntityRecord r = d.at(k);
                // Only visible lines are changed: one already hidden has the negated type and is
                // passed over, as are records of other kinds.
                if (r.type() != etLine)
                    continue;
                if (i % 3 == 0) {
                    r.setType(-etLine);
                    d.engine.UpdateRecord(r, k);
                } else if (i % 3 == 1) {
                    d.engine.EraseRecord(r, k, true);
                } else {
                    TEntityRecord t;
                    d.engine.AddText(r.p1(), 0, QStringLiteral("T"), 1, 0, false, false, t);
                    d.engine.UpdateRecord(t, k);
                }
            }
            for (int i = 0; i < 20; ++i)
                axisLine(point());
            break;
        }
        case 8: { // records in the middle turned into lines, then all of it undone
            d.engine.BeginUndoStep();
            for (int32_t k = 1; k < d.count(); ++k) {
                const TEntityRecord &old = d.at(k);
                if ((old.type() != etText && old.type() != etNode) || unit(rng) < 0.3)
                    continue;
                TEntityRecord r;
                // Copied out before UpdateRecord writes over the record that old refers to.
                const TRpoint p = old.p1();
                d.engine.AddLine(p, {p.x + step(rng), p.y, p.z}, 0, false, r);
                d.engine.UpdateRecord(r, k);
            }
            break;
        }
        case 9:
            // Undoes the step of case 8 first, then that of case 7. Lines return to places that
            // held texts or hidden records, and the last round checks that the index follows.
            d.engine.Undo();
            d.engine.Undo();
            break;
        default:
            break;
        }
    }
}
