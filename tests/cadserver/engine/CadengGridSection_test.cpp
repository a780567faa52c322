/*
 * Checks the view grid, the step grid and the section properties of a polygon through the engine
 * that the Drawing fixture holds. The grid tests note the record count, call the engine, then read
 * back what was appended, so their index checks rely on the order in which records are stored. The
 * section tests work on plain point vectors instead and compare the results with values worked out
 * by hand. Rejected input is checked on both sides: by the returned value or flag, and by what
 * must stay unchanged or be cleared.
 */
#include "engine_fixture.h"

#include "support/drawing/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

constexpr double kPi = std::numbers::pi;
using testsupport::expectPoint;

// The start index must be read with count() before the engine call; the result then holds just the
// records that the call appended.
std::vector<TEntityRecord> from(const Drawing &d, int32_t first)
{
    std::vector<TEntityRecord> out;
    for (int32_t i = first; i < d.count(); ++i)
        out.push_back(d.at(i));
    return out;
}

// Keeps the stored order, so index 0 of the result is the first record of that type the engine
// made.
std::vector<TEntityRecord> ofType(const std::vector<TEntityRecord> &records, int type)
{
    std::vector<TEntityRecord> out;
    for (const TEntityRecord &r : records)
        if (r.type() == type)
            out.push_back(r);
    return out;
}

} // namespace

// Nodes fill only the inside of the frame: 11 by 6 grid lines leave 10 * 5 nodes, and the first
// node lies one step in from the origin on both axes.
TEST(CadengGrid, ColumnsRowsAndOrigin)
{
    struct Case {
        double x1, y1, x2, y2;
        size_t nodes;
        double x0, y0;
    } const cases[] = {
        // Box 0..10 x 0..5 at w = 1: A = 11, B = 6, origin (0, 0) since Int(-0.5) is 0.
        {0, 0, 10, 5, 10 * 5, 0, 0},
        {2.7, 0, 12.7, 5, 10 * 5, 2, 0},
        {-2.7, 0, 7.3, 5, 10 * 5, -3, 0},
        // R(2.5) = 2: halves go to the even neighbour.
        {0, 0, 2.5, 2.5, 2 * 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x1);
        Drawing d;
        const int32_t first = d.count();
        const int32_t head = d.engine.CreateViewGrid(0, 2, 1.5, c.x1, c.y1, c.x2, c.y2, 1, 0.3, 0.3, 100, true, true, 1);
        EXPECT_EQ(head, first);
        const auto made = from(d, first);
        EXPECT_EQ(made[0].groupName(), QStringLiteral("RETICOLO"));
        const auto nodes = ofType(made, etNode);
        EXPECT_EQ(nodes.size(), c.nodes);
        expectPoint(nodes[0].p1(), c.x0 + 1, c.y0 + 1, 1.5);
        const auto frame = ofType(made, etLine);
        ASSERT_EQ(frame.size(), 4u);
        expectPoint(frame[0].p1(), c.x0, c.y0, 1.5);
        // The y label is stored before the x label, and only the x label is expected to be turned.
        // The one decimal in the text goes with the last argument, 1; the next test passes 0 and
        // expects whole numbers.
        const auto labels = ofType(made, etText);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0].text(), QStringLiteral("Y = ") + QString::number(c.y0, 'f', 1));
        EXPECT_EQ(labels[1].text(), QStringLiteral("X = ") + QString::number(c.x0, 'f', 1));
        EXPECT_DOUBLE_EQ(labels[1].textAngle(), 90);
        EXPECT_DOUBLE_EQ(labels[0].textHeight(), 0.3);
    }
}

TEST(CadengGrid, KindsLettersAndBadInput)
{
    Drawing d;
    int32_t first = d.count();
    // Kind 13: kind 3 with "E = " and "N = "; scale 200 doubles the world step and the text.
    d.engine.CreateViewGrid(13, 2, 0, 0, 0, 10, 6, 1, 0.3, 0.3, 200, true, false, 0);
    auto made = from(d, first);
    const auto texts = ofType(made, etText);
    ASSERT_EQ(texts.size(), 5u + 7u); // w = 2, A = 6, B = 4: y lines j = 0..4, x lines i = 0..6
    EXPECT_EQ(texts[0].text(), QStringLiteral("N = 0"));
    EXPECT_EQ(texts[1].text(), QStringLiteral("2"));
    // Five y labels take indexes 0 to 4, so index 5 is the first x label. The height checked next
    // is 0.3 * 200 / 100 = 0.6.
    EXPECT_EQ(texts[5].text(), QStringLiteral("E = 0"));
    EXPECT_DOUBLE_EQ(texts[0].textHeight(), 0.6);
    EXPECT_EQ(ofType(made, etNode)[0].int32At(TEntityRecord::kOffNodeNumber), 0);

    // Text size 0: no labels at all. Kind 5: symbol nodes and arrows to the box's sides.
    first = d.count();
    d.engine.CreateViewGrid(5, 2, 0, 0, 0, 10, 6, 1, 0.3, 0, 100, true, false, 0);
    made = from(d, first);
    EXPECT_TRUE(ofType(made, etText).empty());
    const auto nodes = ofType(made, etNode);
    EXPECT_EQ(nodes[0].int32At(TEntityRecord::kOffNodeStyle), 1);
    EXPECT_DOUBLE_EQ(nodes[0].nodeSize(), 0.3);
    const auto axes = ofType(made, etLine);
    ASSERT_EQ(axes.size(), 2u);
    // Both arrows start the axes at the origin and end on the box sides themselves, x = 10 and y =
    // 6.
    expectPoint(axes[0].p2(), 10, 0, 0);
    expectPoint(axes[1].p2(), 0, 6, 0);
    EXPECT_EQ(ofType(made, etShape).size(), 2u);

    first = d.count();
    // In turn a scale of 0.4, a step of 0, a box 1001 steps wide and a box 0.2 steps wide; each
    // must give -1. The record count is compared before the last call, because that one, 999 steps
    // wide, is accepted and does store records.
    EXPECT_EQ(d.engine.CreateViewGrid(0, 2, 0, 0, 0, 10, 6, 1, 0.3, 0.3, 0.4, true, true, 0), -1);
    EXPECT_EQ(d.engine.CreateViewGrid(0, 2, 0, 0, 0, 10, 6, 0, 0.3, 0.3, 100, true, true, 0), -1);
    EXPECT_EQ(d.engine.CreateViewGrid(0, 2, 0, 0, 0, 1001, 6, 1, 0.3, 0.3, 100, true, true, 0), -1);
    EXPECT_EQ(d.engine.CreateViewGrid(0, 2, 0, 0, 0, 0.2, 6, 1, 0.3, 0.3, 100, true, true, 0), -1);
    EXPECT_EQ(d.count(), first);
    EXPECT_NE(d.engine.CreateViewGrid(0, 2, 0, 0, 0, 999, 6, 1, 0.3, 0.3, 100, true, true, 0), -1);
}

TEST(CadengGrid, StepGridMovesItsRightAndTopSides)
{
    Drawing d;
    d.engine.CurrentLayer = 8;
    // The corners are given with the larger one first, so the grid must put them in order itself.
    // Its z is the middle of the two heights, (1 + 3) / 2 = 2.
    d.engine.InputPoints[1] = {5, 3, 1};
    d.engine.InputPoints[2] = {0, 0, 3};
    const int32_t first = d.count();
    d.engine.AddStepGrid(2, 1);
    const auto lines = from(d, first);
    // A width of 5 holds two whole steps of 2, so the right side moves from 5 to 4. The four
    // horizontal lines come first, which makes index 6 the vertical line at x = 4.
    ASSERT_EQ(lines.size(), 4u + 3u); // y = 0..3, x = 0, 2, 4
    expectPoint(lines[0].p1(), 0, 0, 2);
    expectPoint(lines[0].p2(), 4, 0, 2);
    expectPoint(lines[6].p1(), 4, 0, 2);
    expectPoint(lines[6].p2(), 4, 3, 2);
    EXPECT_EQ(lines[6].layer(), 8);
    const int32_t count = d.count();
    // A zero step and one too small to use must both return without storing a line.
    d.engine.AddStepGrid(0, 1);
    d.engine.AddStepGrid(1e-12, 1);
    EXPECT_EQ(d.count(), count);
}

TEST(CadengSection, RectangleInBothOrdersAndTurned)
{
    Drawing d;
    const std::vector<TRpoint> ccw = {{}, {0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}};
    const std::vector<TRpoint> cw = {{}, {0, 10, 0}, {20, 10, 0}, {20, 0, 0}, {0, 0, 0}};
    // Each round works on a copy, since the call writes the last vertex into entry 0 to close the
    // ring. The clockwise order must give the same positive values as the other.
    for (std::vector<TRpoint> v : {ccw, cw}) {
        Tcadeng::TSectionProperties p;
        ASSERT_TRUE(d.engine.SectionProperties(v, 4, p));
        EXPECT_NEAR(p.A, 200, 1e-9);
        EXPECT_NEAR(p.Xg, 10, 1e-9);
        EXPECT_NEAR(p.Yg, 5, 1e-9);
        EXPECT_NEAR(p.Sx, 1000, 1e-9);
        EXPECT_NEAR(p.Sy, 2000, 1e-9);
        // For a 20 by 10 rectangle, 20 * 10^3 / 12 = 5000/3 and 10 * 20^3 / 12 = 20000/3. Dividing
        // these by the half sides 5 and 10 gives the 1000/3 and 2000/3 expected below.
        EXPECT_NEAR(p.IxG, 5000.0 / 3, 1e-6);
        EXPECT_NEAR(p.IyG, 20000.0 / 3, 1e-6);
        EXPECT_NEAR(p.IxyG, 0, 1e-6);
        EXPECT_NEAR(p.I1, 5000.0 / 3, 1e-6);
        EXPECT_NEAR(p.I2, 20000.0 / 3, 1e-6);
        EXPECT_EQ(p.theta, 0);
        EXPECT_NEAR(p.W1, 1000.0 / 3, 1e-6);
        EXPECT_NEAR(p.W2, 2000.0 / 3, 1e-6);
        EXPECT_NEAR(p.perimeter, 60, 1e-9);
        EXPECT_NEAR(p.r1, std::sqrt(p.I1 / 200), 1e-12);
        expectPoint(v[0], v[4].x, v[4].y, 0);
    }
    std::vector<TRpoint> turned = ccw;
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    for (size_t i = 1; i <= 4; ++i)
        turned[i] = {c * ccw[i].x - s * ccw[i].y, s * ccw[i].x + c * ccw[i].y, 0};
    Tcadeng::TSectionProperties p;
    ASSERT_TRUE(d.engine.SectionProperties(turned, 4, p));
    // At 30 degrees the values mix with cos^2 = 0.75 and sin^2 = 0.25: 1666.67 * 0.75 + 6666.67 *
    // 0.25 = 2916.67, and with the weights swapped 5416.67.
    EXPECT_NEAR(p.IxG, 2916.67, 0.01);
    EXPECT_NEAR(p.IyG, 5416.67, 0.01);
    EXPECT_NEAR(p.I1, 20000.0 / 3, 1e-6);
    EXPECT_NEAR(p.I2, 5000.0 / 3, 1e-6);
    EXPECT_NEAR(p.theta, 2 * kPi / 3, 1e-9);
    EXPECT_NEAR(p.A, 200, 1e-9);
}

TEST(CadengSection, DegeneratePolygons)
{
    Drawing d;
    Tcadeng::TSectionProperties p;
    std::vector<TRpoint> line = {{}, {0, 0, 0}, {5, 5, 0}, {10, 10, 0}};
    EXPECT_FALSE(d.engine.SectionProperties(line, 3, p));
    std::vector<TRpoint> two = {{7, 7, 7}, {0, 0, 0}, {5, 5, 0}};
    // A stale value is put in first, to show that a refused call still clears the result. With two
    // points the vector's entry 0 must stay untouched.
    p.A = 3;
    EXPECT_FALSE(d.engine.SectionProperties(two, 2, p));
    EXPECT_EQ(p.A, 0);
    expectPoint(two[0], 7, 7, 7);
}
