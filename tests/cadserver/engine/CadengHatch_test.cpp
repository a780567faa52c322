/*
 * Checks hatching, labelled polygons and solid fills, both for point lists passed in and for the
 * current selection. Boundaries reach the engine either as point lists counted from index 1 or as
 * line records, and the tests read back the records appended after a noted count. Layers tell
 * hatch lines from outline lines, so the two are given different numbers. The low-level hatch call
 * is also tried on its own with extreme steps and very large boundaries. The selection tests also
 * check what the engine leaves in its Selection afterwards.
 */
#include "engine_fixture.h"

#include "support/drawing/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

using testsupport::expectPoint;

std::vector<TEntityRecord> from(const Drawing &d, int32_t first)
{
    std::vector<TEntityRecord> out;
    for (int32_t i = first; i < d.count(); ++i)
        out.push_back(d.at(i));
    return out;
}

// Points start at index 1, behind one unused entry, and four zero entries follow them. The number
// of points is therefore passed to the engine separately and cannot be taken from the vector's
// size.
std::vector<TRpoint> pointList(std::initializer_list<TRpoint> points)
{
    std::vector<TRpoint> v(1);
    v.insert(v.end(), points);
    v.resize(v.size() + 4);
    return v;
}

// The first corner is repeated at the end to close the outline, which is why callers pass 5 for a
// square.
std::vector<TRpoint> square10()
{
    return pointList({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
}

std::vector<TEntityRecord> linesOnLayer(const std::vector<TEntityRecord> &records, int32_t layer)
{
    std::vector<TEntityRecord> out;
    for (const TEntityRecord &r : records)
        if (r.type() == etLine && r.layer() == layer)
            out.push_back(r);
    return out;
}

// Entry 0 holds the number of selected records and the indices follow from entry 1: listOf({7, 9})
// gives 2, 7, 9 and then zeros. The full fixed size lets whole sets be compared with ==.
TSelectionSet listOf(std::initializer_list<int32_t> indices)
{
    TSelectionSet s(Tcadeng::kSelectionSize, 0);
    for (const int32_t i : indices)
        s[static_cast<size_t>(++s[0])] = i;
    return s;
}

} // namespace

// The square from (0, 0) to (10, 10) at step 1: the widened box runs from -1 to 11.1, n = 12,
// and the ten lines with k = 1..10 run from x = 0 to x = 10.
TEST(CadengHatch, SquareExampleGivesTenLines)
{
    Drawing d;
    const int32_t first = d.count();
    // The result is -1 although lines are stored, because no group was asked for; only a stored
    // group returns the index of its head.
    EXPECT_EQ(d.engine.AddVectorHatch(square10(), 5, true, false, 1, 0, 3, -1), -1);
    const auto lines = linesOnLayer(from(d, first), 3);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(d.count() - first, 10) << "a negative outline layer draws no outline";
    for (size_t k = 0; k < lines.size(); ++k) {
        // k counts from 0 here, so the first line is at -1 + 12.1 / 12 = 0.0083 and the last at
        // 9.083. The next one, at 10.092, would already lie above the square.
        const double y = -1 + (k + 1) * 12.1 / 12;
        expectPoint(lines[k].p1(), 0, y, 0, 1e-9);
        expectPoint(lines[k].p2(), 10, y, 0, 1e-9);
    }
}

TEST(CadengHatch, KindsGroupsAndOutline)
{
    struct Case {
        int32_t kind;
        // Kind 4 gives twice the ten lines of kinds 0 and 1. Kind 6 gives no hatch line, yet the
        // group and the four outline lines are still made.
        size_t lines;
    } const cases[] = {{0, 10}, {1, 10}, {4, 20}, {6, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Drawing d;
        const int32_t first = d.count();
        const int32_t head = d.engine.AddVectorHatch(square10(), 5, true, true, 1, c.kind, 3, 2);
        EXPECT_EQ(head, first);
        const auto made = from(d, first);
        EXPECT_EQ(made[0].groupName(), QStringLiteral("HATCHVETTORIALE"));
        EXPECT_EQ(made.back().type(), etGroupEnd);
        EXPECT_EQ(linesOnLayer(made, 2).size(), 4u);
        EXPECT_EQ(linesOnLayer(made, 3).size(), c.lines);
    }
    // Diagonals: every line ends on the square's sides, inside it.
    Drawing d;
    const int32_t first = d.count();
    d.engine.AddVectorHatch(square10(), 5, true, false, 1, 5, 3, -1);
    const auto lines = linesOnLayer(from(d, first), 3);
    EXPECT_GT(lines.size(), 20u);
    for (const TEntityRecord &l : lines)
        for (const TRpoint &p : {l.p1(), l.p2()}) {
            // An end lies on a side when one of its coordinates is 0 or 10, so a line that stops
            // short inside the square fails here.
            EXPECT_TRUE(std::fabs(p.x) < 1e-9 || std::fabs(p.x - 10) < 1e-9 || std::fabs(p.y) < 1e-9 ||
                        std::fabs(p.y - 10) < 1e-9);
        }
    // Not stored: drawn only, result -1 even as a group.
    const int32_t count = d.count();
    EXPECT_EQ(d.engine.AddVectorHatch(square10(), 5, false, true, 1, 0, 3, 2), -1);
    EXPECT_EQ(d.count(), count);
}

TEST(CadengHatch, StepsThatMakeNoLine)
{
    Drawing d;
    const int32_t first = d.count();
    std::vector<TEntityRecord> boundary;
    const auto sq = square10();
    // Pairs each corner with the next, from entries 1 and 2 up to 4 and 5; the repeated first
    // corner supplies the closing side.
    for (int i = 1; i < 5; ++i)
        boundary.push_back(testsupport::lineRecord(sq[static_cast<size_t>(i)], sq[static_cast<size_t>(i + 1)]));
    // Box height 12.1: a step of 25 rounds to no line, as does a negative or zero step.
    for (const double step : {25.0, -1.0, 0.0})
        EXPECT_EQ(d.engine.HatchLines(boundary, 3, true, 0, step), 0) << step;
    // The step that gives exactly 65535 lines is the last one accepted; one line more and the call
    // returns 0 without hatching.
    EXPECT_EQ(d.engine.HatchLines(boundary, 3, true, 0, 12.1 / 65535), 1);
    EXPECT_EQ(d.engine.HatchLines(boundary, 3, true, 0, 12.1 / 65536), 0) << "beyond 65535 lines a family";
    EXPECT_EQ(d.engine.HatchLines({}, 3, true, 0, 1), 0);
    EXPECT_GT(d.count(), first);
}

// Boundaries and the crossings of one hatch line are not held to fixed buffers: a saw-tooth of
// 300,000 teeth crossed by each hatch line 600,000 times, and a boundary of 20,000 records.
TEST(CadengHatch, LargeBoundariesAndManyCrossingsPerLine)
{
    Drawing d;
    std::vector<TEntityRecord> boundary;
    const int teeth = 300000;
    // Each tooth rises from (x, 0) to (x + 0.5, 10) and falls to (x + 1, 0), and one long line
    // along y = 0 closes the shape.
    for (int i = 0; i < teeth; ++i) {
        const double x = i;
        boundary.push_back(testsupport::lineRecord({x, 0, 0}, {x + 0.5, 10, 0}));
        boundary.push_back(testsupport::lineRecord({x + 0.5, 10, 0}, {x + 1, 0, 0}));
    }
    boundary.push_back(testsupport::lineRecord({teeth, 0, 0}, {0, 0, 0}));
    const int32_t first = d.count();
    // Box height 12.1: step 4 gives n = 3, lines at y = -1, 3.03, 7.07 and 11.1; two cross.
    ASSERT_EQ(d.engine.HatchLines(boundary, 3, true, 0, 4), 1);
    EXPECT_EQ(d.count() - first, 2 * teeth);
    // At height y a tooth's sides lie y / 20 in from its foot on either side. With y = 3.0333 the
    // first piece runs from 0.1517 to 0.8483.
    const double y = -1 + 12.1 / 3;
    expectPoint(d.at(first).p1(), y / 20, y, 0, 1e-9);
    expectPoint(d.at(first).p2(), 1 - y / 20, y, 0, 1e-9);

    // 19,996 short sides of a square outline (no hatch line through a vertex): still ten lines.
    boundary.clear();
    const int perSide = 4999;
    const TRpoint c[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < perSide; ++i) {
            // Interpolates along side s. The end of one piece and the start of the next use the
            // same fraction, so they meet exactly and the outline has no gaps.
            auto at = [&](double t) {
                return TRpoint{c[s].x + (c[s + 1].x - c[s].x) * t, c[s].y + (c[s + 1].y - c[s].y) * t, 0};
            };
            boundary.push_back(testsupport::lineRecord(at(double(i) / perSide), at(double(i + 1) / perSide)));
        }
    const int32_t before = d.count();
    d.engine.HatchLines(boundary, 3, true, 0, 12.1 / 12);
    EXPECT_EQ(d.count() - before, 10);
}

TEST(CadengHatch, SortPointsByDistanceAlongTheSegment)
{
    // Entry 0 is a filler, so the count of 5 covers entries 1 to 5. One point lies before the
    // start of the segment and must still come first.
    std::vector<TRpoint> p = {{}, {5, 0, 0}, {-1, 0, 0}, {3, 0, 0}, {2, 0, 0}, {9, 0, 0}};
    Tcadeng::SortPointsByDistance({0, 0, 0}, {10, 0, 0}, p, 5);
    const double want[] = {-1, 2, 3, 5, 9};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(p[static_cast<size_t>(i + 1)].x, want[i]);
}

TEST(CadengHatch, LabelledPolygonLeavesItsLabelFree)
{
    Drawing d;
    const auto box = pointList({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    int32_t first = d.count();
    const int32_t head = d.engine.AddLabelledPolygon(box, 5, true, true, QStringLiteral("AB"), 2, 0.5, 0, 3, 2);
    EXPECT_EQ(head, first);
    auto made = from(d, first);
    EXPECT_EQ(made[0].groupName(), QStringLiteral("ETICHETTAVETTORIALE"));
    ASSERT_EQ(made[2].type(), etText);
    // Position ((20 + 0 - 4) / 2, (10 + 0 - 2) / 2) = (8, 4); frame x 7..12, y 3.6..6.4.
    expectPoint(made[2].p1(), 8, 4, 0);
    EXPECT_EQ(made[2].byteAt(TEntityRecord::kOffTextOpaque), 0);
    // A line at the label's height must be split around the frame: its left piece ends before x =
    // 11.5 and its right piece starts after 7.5. Only an unbroken line meets both conditions.
    bool crossesLabel = false;
    for (const TEntityRecord &l : linesOnLayer(made, 3))
        if (l.p1().y > 3.6 && l.p1().y < 6.4 && l.p1().x < 7.5 && l.p2().x > 11.5)
            crossesLabel = true;
    EXPECT_FALSE(crossesLabel);
    EXPECT_EQ(linesOnLayer(made, 2).size(), 4u) << "the frame is not drawn, the outline is";

    // Too narrow for its comment: no label, no frame, the hatch crosses the whole polygon.
    first = d.count();
    // Two letters of size 2 took a width of 4 above, so "ABC" needs 6 and cannot fit into 5. With
    // outline layer -1 as well, every record must be a hatch line from x = 0 to x = 5.
    const auto narrow = pointList({{0, 0, 0}, {5, 0, 0}, {5, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    d.engine.AddLabelledPolygon(narrow, 5, true, false, QStringLiteral("ABC"), 2, 0.5, 0, 3, -1);
    made = from(d, first);
    for (const TEntityRecord &r : made) {
        EXPECT_EQ(r.type(), etLine);
        EXPECT_NEAR(r.p1().x, 0, 1e-9);
        EXPECT_NEAR(r.p2().x, 5, 1e-9);
    }
}

TEST(CadengFill, FilledPolygonAndSelection)
{
    Drawing d;
    int32_t first = d.count();
    EXPECT_EQ(d.engine.AddFilledPolygon(square10(), 5, 4, false, 5, QStringLiteral("A"), 1, 0, true, true), first);
    auto made = from(d, first);
    ASSERT_EQ(made.size(), 10u); // head, placement, begin, 4 lines, end, text, group end
    EXPECT_EQ(made[0].groupName(), QStringLiteral("CAMPITURA"));
    EXPECT_EQ(made[2].type(), etFillBegin);
    EXPECT_EQ(made[7].type(), etFillEnd);
    EXPECT_EQ(made[7].byteAt(29), 5);
    EXPECT_EQ(made[7].byteAt(31), 1);
    EXPECT_EQ(made[8].type(), etText);
    // Two points enclose no area, so the call is refused with -1.
    EXPECT_EQ(d.engine.AddFilledPolygon(square10(), 2, 4, false, 5, {}, 1, 0, true, true), -1);

    // A polyline group, a circle, a text and a plain line selected: the line is left out, the
    // text takes part in the path, the circle comes as segments.
    const int32_t head = d.engine.AddPolylineHead(0, false, true);
    const int32_t l1 = d.line({0, 0, 0}, {5, 0, 0});
    d.line({5, 0, 0}, {0, 5, 0});
    d.line({0, 5, 0}, {0, 0, 0});
    d.end();
    const int32_t circle = d.circle({12, 5, 0}, {10, 7, 0}, {8, 5, 0});
    const int32_t text = d.text({1, 1, 0}, QStringLiteral("T"));
    const int32_t loose = d.line({15, 15, 0}, {18, 18, 0});
    // Of the polyline only the head, the record after it and its first line are listed, yet the
    // fill must contain all three of its lines, and each just once.
    const TSelectionSet selection = listOf({head, head + 1, l1, circle, text, loose});
    d.engine.Selection = selection;
    first = d.count();
    d.engine.FillSelection(6, true, true, false, 2);
    made = from(d, first);
    EXPECT_EQ(made[0].groupName(), QStringLiteral("CAMPITURA"));
    EXPECT_EQ(made[2].type(), etFillBegin);
    EXPECT_EQ(made[3].type(), etPlacement) << "the polyline's records after its head";
    EXPECT_EQ(made[4].type(), etLine);
    int lines = 0, texts = 0;
    for (const TEntityRecord &r : made) {
        if (r.type() == etLine || r.type() == etText) {
            EXPECT_EQ(r.layer(), 6);
        }
        lines += r.type() == etLine;
        texts += r.type() == etText;
    }
    EXPECT_EQ(texts, 1);
    // Three lines come from the polyline and 361 from the circle; the loose line would make it one
    // more.
    EXPECT_EQ(lines, 3 + 361);
    EXPECT_EQ(made[made.size() - 2].type(), etFillEnd);
    EXPECT_EQ(d.engine.Selection, selection) << "the selection is put back";

    // With only a loose line there is nothing to fill: no record is added, and the selection ends
    // up empty instead of being put back.
    d.engine.Selection = listOf({loose});
    first = d.count();
    d.engine.FillSelection(6, true, true, false, 2);
    EXPECT_EQ(d.count(), first);
    EXPECT_EQ(d.engine.Selection[0], 0);
}

TEST(CadengHatch, HatchOfTheSelectionTakesArcsAsSegments)
{
    Drawing d;
    // The three points give a circle about (10, 10) with radius 5. The hatch ends on short chords,
    // which run slightly inside the true circle, so the distance to the centre is checked to 0.01
    // only.
    const int32_t c = d.circle({15, 10, 0}, {10, 15, 0}, {5, 10, 0});
    d.engine.Selection = listOf({c});
    const int32_t first = d.count();
    d.engine.HatchSelection(3, 0, true, true, false, 1);
    const auto made = from(d, first);
    const auto lines = linesOnLayer(made, 3);
    EXPECT_GE(lines.size(), 9u);
    for (const TEntityRecord &l : lines) {
        EXPECT_NEAR(std::hypot(l.p1().x - 10, l.p1().y - 10), 5, 0.01);
        EXPECT_NEAR(std::hypot(l.p2().x - 10, l.p2().y - 10), 5, 0.01);
    }
}
