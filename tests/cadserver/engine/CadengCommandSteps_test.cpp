/*
 * Drives the engine's interactive commands on small drawings and checks the records they leave.
 * Most tests select entities or set parameters, call a command step with a point and a step
 * number, then read the result back by record index. Some commands work on the selection, others
 * on the numbered input points or on a picked entity. State stays in the engine between calls, so
 * within a test each expected position builds on the previous command.
 */
#include "engine_fixture.h"

#include "support/drawing/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

constexpr double kPi = std::numbers::pi;

// Slot 0 holds the count and the indices start at slot 1: listOf({7}) gives s[0] = 1, s[1] = 7.
// The list must be shorter than kSelectionSize.
TSelectionSet listOf(std::initializer_list<int32_t> indices)
{
    TSelectionSet s(Tcadeng::kSelectionSize, 0);
    for (const int32_t i : indices)
        s[static_cast<size_t>(++s[0])] = i;
    return s;
}

// The x of input point 0 carries the number of points collected; the points themselves start at 1.
int32_t extracted(const Drawing &d)
{
    return static_cast<int32_t>(d.engine.InputPoints[0].x);
}

} // namespace

TEST(CadengExtractPoints, PointsByEntityKindWithSharedEndsOnce)
{
    // With n steps an open entity gives n + 1 points, both ends included, and a circle n, as its
    // last point would repeat the first.
    struct Case {
        const char *name;
        int32_t steps;
        int kind; // 0 line, 1 circle, 2 arc
        int32_t points;
    } const cases[] = {
        {"line n=4", 4, 0, 5}, {"circle n=4", 4, 1, 4}, {"arc n=4", 4, 2, 5},
        {"circle n=1", 1, 1, 0}, {"line n=0", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        if (c.kind == 0)
            d.line({2, 2, 0}, {10, 2, 0});
        else if (c.kind == 1)
            d.circle({12, 7, 0}, {10, 9, 0}, {8, 7, 0});
        else
            d.arc({12, 7, 0}, {10, 9, 0}, {8, 7, 0});
        d.engine.DivideSteps = c.steps;
        const int32_t before = d.count();
        // The pick has to lie on the entity: (10, 9) is on both the circle and the arc, centred at
        // (10, 7) with radius 2.
        const TRpoint pick = c.kind == 0 ? TRpoint{6, 2, 0} : TRpoint{10, 9, 0};
        d.engine.ExtractPointsStep(pick, pick, 1);
        EXPECT_EQ(extracted(d), c.points);
        EXPECT_EQ(d.count(), before + c.points) << "a node at every point";
        EXPECT_EQ(d.engine.Selection[0], 0);
    }

    // A polyline of two lines meeting at (10, 2): the common end is collected once.
    Drawing d;
    d.engine.AddPolylineHead(0, false, true);
    d.line({2, 2, 0}, {10, 2, 0});
    d.line({10, 2, 0}, {10, 10, 0});
    d.end();
    d.engine.DivideSteps = 4;
    d.engine.ExtractPointsStep({6, 2, 0}, {6, 2, 0}, 1);
    // Two lines of 5 points each, less the shared end: 5 + 5 - 1 = 9.
    EXPECT_EQ(extracted(d), 9);
    testsupport::expectPoint(d.engine.InputPoints[1], 2, 2, 0);
}

// The points stop at the input buffer's last slot, and the user is told.
TEST(CadengExtractPoints, StopsAtTheInputBuffer)
{
    const int32_t room = Tcadeng::kInputPointCount - 1;
    // The first count fills the buffer exactly and raises no message; the second makes one point
    // too many.
    for (const int32_t steps : {room - 1, room}) {
        SCOPED_TRACE(steps);
        Drawing d;
        d.line({0, 5, 0}, {19, 5, 0});
        d.engine.DivideSteps = steps; // steps + 1 points
        const int32_t before = d.count();
        d.engine.ExtractPointsStep({5, 5, 0}, {5, 5, 0}, 1);
        EXPECT_EQ(extracted(d), room);
        EXPECT_EQ(d.count() - before, room);
        EXPECT_EQ(d.messages.size(), steps == room ? 1 : 0);
        testsupport::expectPoint(d.engine.InputPoints[static_cast<size_t>(room)], 19.0 * (room - 1) / steps, 5, 0,
                                 1e-9);
    }
}

TEST(CadengCommandSteps, RotationsAndScale)
{
    Drawing d;
    const int32_t l = d.line({2, 1, 0}, {4, 1, 0});
    // Set once for the whole test: the rotations and the scaling all act on this selection.
    d.engine.Selection = listOf({l});
    // P2 east and P3 north of P1: a quarter turn about P1.
    d.engine.RotateByDirectionsStep({}, {2, 1, 0}, 1);
    d.engine.RotateByDirectionsStep({}, {5, 1, 0}, 2);
    d.engine.RotateByDirectionsStep({}, {2, 6, 0}, 3);
    EXPECT_NEAR(d.engine.CommandAngle, kPi / 2, 1e-12);
    testsupport::expectPoint(d.at(l).p2(), 2, 3, 0);

    // Half a turn about (2, 1) takes the end from (2, 3) to (2, -1); step 2 must not turn it
    // again.
    d.engine.CommandAngle = kPi;
    d.engine.RotateByPoleStep({}, {2, 1, 0}, 1);
    testsupport::expectPoint(d.at(l).p2(), 2, -1, 0);
    d.engine.RotateByPoleStep({}, {2, 1, 0}, 2);
    testsupport::expectPoint(d.at(l).p2(), 2, -1, 0);

    // The scale factor: the end lies 2 below the pole, so doubling puts it 4 below, at y = -3.
    d.engine.OffsetDistance = 2;
    d.engine.ScaleStep({}, {2, 1, 0}, 1);
    testsupport::expectPoint(d.at(l).p2(), 2, -3, 0);
}

TEST(CadengCommandSteps, CopyPropertiesAndLayerFromPick)
{
    Drawing d;
    const int32_t target = d.text({2, 2, 0}, QStringLiteral("AB"), 0.5, 0);
    const int32_t line = d.line({2, 8, 0}, {8, 8, 0});
    TEntityRecord r;
    d.engine.AddText({12, 2, 0}, 5, QStringLiteral("S"), 2, 30, true, true, r);
    const int32_t source = d.count() - 1;
    d.engine.AddLine({12, 12, 0}, {18, 12, 0}, 999, true, r);
    const int32_t on999 = d.count() - 1;

    d.engine.Selection = listOf({target, line});
    d.engine.CopyPropertiesStep({}, {12.2, 2.2, 0}, 1);
    EXPECT_EQ(d.at(target).layer(), 5);
    EXPECT_DOUBLE_EQ(d.at(target).textHeight(), 2);
    EXPECT_DOUBLE_EQ(d.at(target).textAngle(), 30);
    EXPECT_EQ(d.at(target).text(), QStringLiteral("AB"));
    EXPECT_EQ(d.at(line).layer(), 5);
    EXPECT_EQ(d.engine.Selection[0], 0);

    // Selected again because the previous copy emptied the selection.
    d.engine.Selection = listOf({line});
    d.engine.CopyPropertiesStep({}, {15, 12, 0}, 1);
    EXPECT_EQ(d.at(line).layer(), 5) << "a source on layer 999 changes nothing";
    (void)source;
    (void)on999;

    d.engine.SetCurrentLayerFromPick({}, {15, 12, 0}, 1);
    EXPECT_EQ(d.engine.CurrentLayer, 999);
    EXPECT_EQ(d.engine.Selection[0], 0);
}

TEST(CadengCommandSteps, SolidAndEllipseByCentre)
{
    Drawing d;
    d.engine.CurrentLayer = 3;
    // Points (i, i²) differ in both coordinates, so a swapped corner would show.
    for (int i = 1; i <= 4; ++i)
        d.engine.SetInputPoint({}, {double(i), double(i * i), 0}, i);
    int32_t first = d.count();
    d.engine.SolidFromInput();
    ASSERT_EQ(d.count(), first + 1);
    testsupport::expectPoint(d.at(first).p4(), 4, 16, 0);

    d.engine.OffsetDistance = 3;
    d.engine.OffsetDistance2 = 1;
    first = d.count();
    d.engine.EllipseCentreStep({}, {10, 7, 0}, 1);
    // Head and placement, 400 lines, then the group end.
    ASSERT_EQ(d.count(), first + 2 + 400 + 1);
    testsupport::expectPoint(d.at(first + 2).p1(), 13, 7, 0);
    testsupport::expectPoint(d.at(first + 2 + 399).p2(), 13, 7, 0);
    testsupport::expectPoint(d.at(first + 2 + 99).p2(), 10, 8, 0);
}
