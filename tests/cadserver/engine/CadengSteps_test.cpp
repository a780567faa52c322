/*
 * Drives the engine's point-by-point drawing commands as the input window would and checks what
 * they draw and store. A step gets a reference, the current point and the point's number; several
 * steps keep earlier points in the engine and store records only at their last point. The tests
 * therefore note the record count first, run the step, and read the new records from that index
 * on. The feedback tests instead compare pixels and the record count, because feedback must leave
 * no trace in the drawing.
 */
#include "engine_fixture.h"

#include "support/drawing/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

constexpr double kPi = std::numbers::pi;

void expectAt(const TRpoint &p, double x, double y, double z = 0, double tol = 1e-9)
{
    testsupport::expectPoint(p, x, y, z, tol);
}

// Builds a selection in the engine's layout: slot 0 holds the count and the indices follow from
// slot 1. The count is raised before it is used as a position, so a first index of 5 gives {1, 5,
// 0, ...}. There is no bounds check, so at most kSelectionSize - 1 indices fit.
TSelectionSet listOf(std::initializer_list<int32_t> indices)
{
    TSelectionSet s(Tcadeng::kSelectionSize, 0);
    for (const int32_t i : indices)
        s[static_cast<size_t>(++s[0])] = i;
    return s;
}

// Runs a step through points 1..n as the window's point input does (reference = the previous).
template <class Step>
void feed(Tcadeng &e, Step step, std::initializer_list<TRpoint> points)
{
    // The first point is its own reference. From the second on, the reference is the point before,
    // so a step that should measure from its first point is caught if it uses the reference
    // instead.
    TRpoint previous{};
    int32_t n = 0;
    for (const TRpoint &p : points) {
        ++n;
        (e.*step)(n == 1 ? p : previous, p, n);
        previous = p;
    }
}

// Copies out the records from index first to the end. Callers take first from count() before
// running the step.
std::vector<TEntityRecord> storedFrom(const Drawing &d, int32_t first)
{
    std::vector<TEntityRecord> out;
    for (int32_t i = first; i < d.count(); ++i)
        out.push_back(d.at(i));
    return out;
}

} // namespace

// Every feedback primitive draws in the feedback style: drawing it again gives the picture back.
TEST(CadengFeedback, SecondIdenticalCallRestoresThePicture)
{
    Drawing d;
    d.line({1, 1, 0}, {18, 13, 0});
    d.render();
    // copy() takes the pixels themselves, so later drawing on the image cannot alter this
    // reference picture.
    const QImage before = d.image.copy();
    struct Case {
        const char *name;
        std::function<void(Tcadeng &)> draw;
    };
    const Case cases[] = {
        {"line", [](Tcadeng &e) { e.FeedbackLine({2, 2, 0}, {15, 9, 0}, 2); }},
        {"square", [](Tcadeng &e) { e.FeedbackSquare({10, 7, 0}, {14, 7, 0}, 2); }},
        {"circle", [](Tcadeng &e) { e.FeedbackCircle({10, 7, 0}, {13, 7, 0}, 2); }},
        {"arc", [](Tcadeng &e) {
             // FeedbackArc3P is given only the third point; the first two must already be in the
             // input points. The face below likewise reads its corners from slots 1 to 4.
             e.InputPoints[1] = {10, 7, 0};
             e.InputPoints[2] = {14, 7, 0};
             e.FeedbackArc3P({}, {10, 12, 0}, 2);
         }},
        {"face", [](Tcadeng &e) {
             e.InputPoints[1] = {2, 2, 0};
             e.InputPoints[2] = {8, 2, 0};
             e.InputPoints[3] = {8, 8, 0};
             e.InputPoints[4] = {2, 8, 0};
             e.AddFace4FromInput(4);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t count = d.count();
        c.draw(d.engine);
        // Without this check a primitive that draws nothing would pass the comparison after the
        // second call.
        EXPECT_NE(d.image, before) << "nothing was drawn";
        c.draw(d.engine);
        EXPECT_EQ(d.image, before);
        EXPECT_EQ(d.count(), count) << "feedback is never stored";
    }
}

TEST(CadengFeedback, BelowTheSecondPointOrTooSmallNothingIsDrawn)
{
    Drawing d;
    d.render();
    const int lit = d.litPixels();
    // Each call fails one condition: point number 1 is too early for a line, the square and the
    // circle have no size, and a four-cornered face needs point 4.
    d.engine.FeedbackLine({2, 2, 0}, {15, 9, 0}, 1);
    d.engine.FeedbackSquare({5, 5, 0}, {5, 5, 0}, 2);
    d.engine.FeedbackCircle({5, 5, 0}, {5, 5, 0}, 2);
    d.engine.AddFace4FromInput(3);
    EXPECT_EQ(d.litPixels(), lit);
}

TEST(CadengFeedback, SquareLeavesItsViewCornersInTheInputPoints)
{
    Drawing d;
    // The points are 4 apart, so h is half of that, and the corners lie at 10 ± 2 and 7 ± 2. They
    // follow the view axes, starting at the lower left and going counterclockwise, and keep z = 1.
    d.engine.FeedbackSquare({10, 7, 1}, {10, 11, 1}, 2); // h = 2
    expectAt(d.engine.InputPoints[1], 8, 5, 1);
    expectAt(d.engine.InputPoints[2], 12, 5, 1);
    expectAt(d.engine.InputPoints[3], 12, 9, 1);
    expectAt(d.engine.InputPoints[4], 8, 9, 1);
}

TEST(CadengSteps, SquareAndCircleAndArcSteps)
{
    Drawing d;
    d.engine.DefaultZ = 0;
    int32_t first = d.count();
    feed(d.engine, &Tcadeng::SquareStep, {{0, 0, 0}, {4, 0, 0}});
    auto made = storedFrom(d, first);
    // Two lines are stored: the one between the picked points and a cross line through the first
    // point, reaching half the length, 4 / 2 = 2, to each side.
    ASSERT_EQ(made.size(), 2u);
    expectAt(made[0].p1(), 0, 0);
    expectAt(made[0].p2(), 4, 0);
    expectAt(made[1].p1(), 0, -2);
    expectAt(made[1].p2(), 0, 2);

    first = d.count();
    feed(d.engine, &Tcadeng::Circle3PStep, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
    EXPECT_EQ(d.count(), first) << "collinear points make no circle";
    // The offset (3, 4) in plan gives radius 5. The second point's z of 3 counts neither in the
    // radius nor in the centre's elevation.
    feed(d.engine, &Tcadeng::CircleCentreRadiusStep, {{5, 5, 0}, {8, 9, 3}});
    ASSERT_EQ(d.count(), first + 1);
    EXPECT_NEAR(d.at(first).radius(), 5, 1e-9);
    expectAt(d.at(first).p4(), 5, 5, 0);

    first = d.count();
    feed(d.engine, &Tcadeng::ArcCentreStep, {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}});
    EXPECT_EQ(d.count(), first) << "end in the start's direction: sweep 0, no arc";
    // The second point fixes the radius and the start, the third only the end direction. From 0
    // degrees counterclockwise to (0, -7) is 270 degrees, or 1.5 pi, and the radius stays 3 rather
    // than 7.
    feed(d.engine, &Tcadeng::ArcCentreStep, {{0, 0, 0}, {3, 0, 0}, {0, -7, 0}});
    ASSERT_EQ(d.count(), first + 1);
    EXPECT_NEAR(d.at(first).sweep(), 1.5 * kPi, 1e-9);
    EXPECT_NEAR(d.at(first).radius(), 3, 1e-9);
}

TEST(CadengSteps, FacesStoreOnlyAtTheirLastCorner)
{
    Drawing d;
    d.engine.CurrentLayer = 4;
    const int32_t first = d.count();
    // The references are empty, so the corners of the stored face can come only from the points
    // handed over in the earlier calls.
    d.engine.Face4Step({}, {0, 0, 0}, 1);
    d.engine.Face4Step({}, {5, 0, 0}, 2);
    d.engine.Face4Step({}, {5, 5, 1}, 3);
    EXPECT_EQ(d.count(), first);
    d.engine.Face4Step({}, {0, 5, 1}, 4);
    ASSERT_EQ(d.count(), first + 1);
    EXPECT_EQ(d.at(first).layer(), 4);
    expectAt(d.at(first).p3(), 5, 5, 1);
    expectAt(d.at(first).p4(), 0, 5, 1);
    feed(d.engine, &Tcadeng::Face3Step, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    EXPECT_EQ(d.count(), first + 2);
}

TEST(CadengSteps, CopyMakesACopyPerPointFromTheFirst)
{
    Drawing d;
    const int32_t l = d.line({0, 0, 0}, {1, 0, 0});
    d.engine.Selection = listOf({l});
    feed(d.engine, &Tcadeng::CopyStep, {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {5, 5, 0}});
    // Four points make three copies, since the first is only the base. The source starts at the
    // origin, so each copy's start equals its displacement; measured from the previous point, the
    // last copy would start at (3, 2) instead of (5, 5).
    ASSERT_EQ(d.count(), l + 4);
    expectAt(d.at(l + 1).p1(), 2, 0);
    expectAt(d.at(l + 2).p1(), 2, 3);
    expectAt(d.at(l + 3).p1(), 5, 5);
}

TEST(CadengSteps, OrthoAxisSurfaceAndRaster)
{
    Drawing d;
    // The direction (3, 4) has length 5, so the unit axis is (0.6, 0.8). The second call has no
    // length at all and must keep that axis.
    d.engine.SetOrthoAxisStep({1, 1, 0}, {4, 5, 0}, 2);
    expectAt(d.engine.OrthoAxis, 0.6, 0.8, 0);
    d.engine.SetOrthoAxisStep({1, 1, 0}, {1, 1, 0}, 2);
    expectAt(d.engine.OrthoAxis, 0.6, 0.8, 0);
    // Straight above the reference: no direction in plan, the axis stays (not a NaN axis).
    d.engine.SetOrthoAxisStep({1, 1, 0}, {1, 1, 5}, 2);
    expectAt(d.engine.OrthoAxis, 0.6, 0.8, 0);
    d.engine.ResetOrthoAxis();
    expectAt(d.engine.OrthoAxis, 1, 0, 0);

    const int32_t l = d.line({0, 0, 0}, {4, 0, 0}, 7);
    const int32_t t = d.text({1, 1, 0}, QStringLiteral("A"));
    // The selection mixes a line with a text. Only the line becomes a face, in its own record and
    // on its own layer: the picked point is its third corner and the line's start its fourth. The
    // text is untouched and the selection ends up empty.
    d.engine.Selection = listOf({l, t});
    d.engine.SurfaceFromLinesStep({2, 3, 0}, {2, 3, 0}, 1);
    const TEntityRecord &f = d.at(l);
    EXPECT_EQ(f.type(), etShape);
    EXPECT_EQ(f.flags(), 0x21);
    EXPECT_EQ(f.layer(), 7);
    expectAt(f.p3(), 2, 3);
    expectAt(f.p4(), 0, 0);
    EXPECT_EQ(d.at(t).type(), etText);
    EXPECT_EQ(d.engine.Selection[0], 0);

    // Copied before the move, which is added to the old origin: (1, 1) to (4, -1) shifts it by 3
    // and -2. The 9 in z must not reach it.
    const TRpoint origin = d.engine.RasterOrigin;
    d.engine.MoveRasterStep({1, 1, 0}, {4, -1, 9}, 2);
    expectAt(d.engine.RasterOrigin, origin.x + 3, origin.y - 2, origin.z);
}

TEST(CadengSteps, LabelPointAndNodeSteps)
{
    Drawing d;
    const int32_t count = d.count();
    // Only the input point and the point count change; no record is stored.
    d.engine.LabelPointStep({}, {3, 4, 0}, 2);
    expectAt(d.engine.InputPoints[2], 3, 4);
    EXPECT_EQ(d.engine.InputPointCount, 2);
    EXPECT_EQ(d.count(), count);
    d.engine.NodeStyle = 2;
    d.engine.DefaultTextHeight = 0.5;
    d.engine.NodeStep({}, {3, 4, 0}, 1);
    ASSERT_EQ(d.count(), count + 1);
    // A node placed by this step gets the number -1, and its size comes from DefaultTextHeight.
    EXPECT_EQ(d.at(count).int32At(TEntityRecord::kOffNodeNumber), -1);
    EXPECT_EQ(d.at(count).int32At(TEntityRecord::kOffNodeStyle), 2);
    EXPECT_DOUBLE_EQ(d.at(count).nodeSize(), 0.5);
}

TEST(CadengSteps, DimensionStepsStoreTheirGroupsAtTheLastPoint)
{
    Drawing d;
    d.engine.DimArrowKind = 1;
    d.engine.DimDecimals = 1;
    d.engine.DefaultTextHeight = 0.5;
    int32_t first = d.count();
    // The first two points give the measured length of 10. The third sets only where the dimension
    // line runs, here at y = 2, so that line starts at (0, 2).
    d.engine.DimensionStep({}, {0, 0, 0}, 1);
    d.engine.DimensionStep({}, {10, 0, 0}, 2);
    EXPECT_EQ(d.count(), first);
    d.engine.DimensionStep({}, {5, 2, 0}, 3);
    ASSERT_GT(d.count(), first);
    EXPECT_EQ(d.at(first).groupName(), QStringLiteral("QUOTA"));
    expectAt(d.at(first + 2).p1(), 0, 2); // the line through the third point
    // The group is searched for its text, so the test does not depend on where the text stands
    // among the records. One decimal turns the length into 10.0.
    bool valueBetweenSpaces = false;
    for (int32_t i = first; i < d.count(); ++i)
        valueBetweenSpaces |= d.at(i).type() == etText && d.at(i).text() == QStringLiteral(" 10.0 ");
    EXPECT_TRUE(valueBetweenSpaces);

    first = d.count();
    for (int32_t n = 1; n <= 3; ++n) {
        // Points are numbered from 1 but the array starts at 0. These three must store nothing;
        // the group appears with the fourth point below.
        const TRpoint p[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        d.engine.AngularDimensionStep({}, p[n - 1], n);
    }
    EXPECT_EQ(d.count(), first);
    d.engine.AngularDimensionStep({}, {3, 4, 0}, 4);
    // Stops the test here if nothing was added, because the next line reads the record at first.
    ASSERT_GT(d.count(), first);
    EXPECT_EQ(d.at(first).groupName(), QStringLiteral("QUOTAANGOLARE"));
}
