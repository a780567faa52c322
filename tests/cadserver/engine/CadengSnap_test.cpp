/*
 * Checks how snapping turns a raw cursor point into a final one, on small drawings built in code.
 * The checks go through expectSnap, which sets the mode flags, lets SnapPoint rewrite the cursor
 * and then compares the returned code, the point and the number of feedback records. The first
 * test runs a table of modes over one shared drawing; the later ones build fresh drawings where
 * leftover geometry, another view or the search index would change the answer. Expected points
 * follow from the entity coordinates, so moving one entity can shift the results of several rows.
 */
#include "engine_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

// An axis whose follow bit is left out does not take the snapped value: without sfFollowZ the node
// at z = 3 comes back at z = 0, and without the x and y bits the result has the reference's x and
// y.
constexpr int32_t kLocks = sfFollowX | sfFollowY | sfFollowZ;

// A code of 0 does not prove that the cursor stayed put: in the row with node and end point
// together, the node has moved it although the end point mode found nothing.
struct Expected {
    int32_t code;
    double x, y, z;
    int32_t feedback;
};

// The cursor is taken by value, so SnapPoint's change to it stays in here. The flags are assigned
// whole, not merged, so no mode carries over from the previous call, and the feedback count must
// be that of this call alone: some rows expect 0 right after rows that expect records.
void expectSnap(Drawing &d, int32_t flags, TRpoint reference, TRpoint cursor, const Expected &e)
{
    d.engine.SnapFlags = flags;
    const int32_t code = d.engine.SnapPoint(reference, cursor);
    EXPECT_EQ(code, e.code);
    EXPECT_NEAR(cursor.x, e.x, 1e-9);
    EXPECT_NEAR(cursor.y, e.y, 1e-9);
    EXPECT_NEAR(cursor.z, e.z, 1e-9);
    EXPECT_EQ(d.engine.FeedbackRecords.count, e.feedback);
}

} // namespace

TEST(CadengSnap, EachModeOnASmallDrawing)
{
    Drawing d;
    d.line({2, 2, 0}, {8, 2, 0});                        // 1: horizontal
    d.line({5, 0, 0}, {5, 4, 0});                        // 2: crosses it at (5, 2)
    d.circle({12, 10, 0}, {14, 12, 0}, {16, 10, 0});      // centre (14, 10), radius 2
    d.arc({2, 10, 1}, {4, 12, 1}, {6, 10, 1});            // centre (4, 10), radius 2, upper half
    d.node({17, 2, 3}, 7);
    d.line({10, 6, 5}, {10, 6 + 1e-11, 5});               // shorter than 1e-10
    // Different values tell the two distances apart. From the end (8, 2), the along mode goes back
    // 1 to (7, 2), the across mode goes up 1 to (8, 3), and the double mode goes 1 along and 0.5
    // across to (7, 2.5).
    d.engine.OffsetDistance = 1;
    d.engine.OffsetDistance2 = 0.5;
    struct Case {
        const char *name;
        int32_t flags;
        TRpoint reference, cursor;
        Expected e;
    };
    // Worked rows: the tangent from (14, 6) to the circle has distance 4 and radius 2, so the
    // touching point lies 60 degrees off the line from centre to reference, at (14 - sqrt 3, 9).
    // The grid row first finds the midpoint (5, 2), which a step of 10 rounds to (10, 0) while the
    // code stays 6. Ortho keeps the distance sqrt 2 from the reference.
    const Case cases[] = {
        {"no object mode: unchanged", kLocks, {0, 0, 0}, {3.3, 7.7, 0}, {1, 3.3, 7.7, 0, 0}},
        {"intersection", kLocks | sfIntersection, {0, 0, 0}, {5.2, 2.3, 0}, {3, 5, 2, 0, 2}},
        {"end point, the nearer end", kLocks | sfEndPoint, {0, 0, 0}, {7.8, 2.2, 0}, {5, 8, 2, 0, 1}},
        {"midpoint", kLocks | sfMidPoint, {0, 0, 0}, {7.8, 2.2, 0}, {6, 5, 2, 0, 1}},
        {"nearest", kLocks | sfNearest, {0, 0, 0}, {7.2, 2.3, 0}, {7, 7.2, 2, 0, 1}},
        {"perpendicular from the reference", kLocks | sfPerpendicular, {3, 9, 0}, {7.2, 2.3, 0}, {4, 3, 2, 0, 1}},
        {"node anywhere in the drawing", kLocks | sfNode, {0, 0, 0}, {1, 1, 0}, {2, 17, 2, 3, 1}},
        {"centre of a circle", kLocks | sfCentre, {0, 0, 0}, {16.2, 10, 0}, {8, 14, 10, 0, 1}},
        {"arc end at its mean elevation", kLocks | sfEndPoint, {0, 0, 0}, {6.2, 10.1, 0}, {5, 6, 10, 1, 1}},
        {"full circle: no end point", kLocks | sfEndPoint, {0, 0, 0}, {16.2, 10, 0}, {0, 16.2, 10, 0, 0}},
        {"full circle: no midpoint", kLocks | sfMidPoint, {0, 0, 0}, {16.2, 10, 0}, {0, 16.2, 10, 0, 0}},
        {"tangent from the reference", kLocks | sfTangent, {14, 6, 0}, {12.1, 9.9, 0}, {9, 14 - std::sqrt(3.0), 9, 0, 1}},
        {"offset along the line", kLocks | sfOffset, {0, 0, 0}, {7.9, 2.1, 0}, {10, 7, 2, 0, 1}},
        {"offset across the line", kLocks | sfOrthoOffset, {0, 0, 0}, {7.9, 2.1, 0}, {14, 8, 3, 0, 1}},
        {"offset along and across", kLocks | sfDoubleOffset, {0, 0, 0}, {7.9, 2.1, 0}, {15, 7, 2.5, 0, 1}},
        {"offset on a line shorter than 1e-10", kLocks | sfOffset, {0, 0, 0}, {10.1, 6, 0}, {10, 10, 6, 5, 0}},
        {"node and end point: the last mode decides", kLocks | sfNode | sfEndPoint, {0, 0, 0}, {16.8, 2.1, 0},
         {0, 17, 2, 3, 1}},
        {"grid after the object snap", kLocks | sfMidPoint | sfGrid, {0, 0, 0}, {7.8, 2.2, 0}, {6, 10, 0, 0, 1}},
        {"z locked ends at the default elevation", sfFollowX | sfFollowY | sfNode, {0, 0, 0}, {1, 1, 0},
         {2, 17, 2, 0, 1}},
        {"x and y locked to the reference", sfFollowZ | sfNode, {1, 2, 0}, {1, 1, 0}, {2, 1, 2, 3, 1}},
        {"ortho at exactly 45 degrees goes onto the axis", kLocks | sfOrtho, {0, 0, 0}, {1, 1, 0},
         {1, std::sqrt(2.0), 0, 0, 0}},
        {"dynamic: the nearer of end and midpoint", kLocks | sfDynamic, {0, 0, 0}, {7.8, 2.2, 0}, {5, 8, 2, 0, 1}},
        {"dynamic: intersection first", kLocks | sfDynamic, {0, 0, 0}, {5.2, 2.3, 0}, {3, 5, 2, 0, 2}},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since the failing line is in the shared helper.
        SCOPED_TRACE(c.name);
        expectSnap(d, c.flags, c.reference, c.cursor, c.e);
    }
}

TEST(CadengSnap, GridOrthoAxisElevationsExtensionAndVirtualIntersections)
{
    Drawing d;
    d.engine.GridStep = 10;
    // Halves of the grid step go away from zero.
    expectSnap(d, kLocks | sfGrid, {0, 0, 0}, {5, -15, 0}, {1, 10, -20, 0, 0});
    // With the axis turned by 0.3 radians the grid leaves (5, -15) as it is, although its flag is
    // set.
    d.engine.OrthoAxis = {std::cos(0.3), std::sin(0.3), 0};
    expectSnap(d, kLocks | sfGrid, {0, 0, 0}, {5, -15, 0}, {1, 5, -15, 0, 0});
    d.engine.OrthoAxis = {1, 0, 0};

    // Even with the cursor exactly on the text's point, extension finds nothing to extend.
    d.text({3, 3, 0}, QStringLiteral("SOLO TESTO"));
    expectSnap(d, kLocks | sfExtension, {0, 0, 0}, {3, 3, 0}, {0, 3, 3, 0, 0});

    d.line({2, 2, 0}, {8, 2, 0});
    d.line({5, 0, 1}, {5, 4, 1}); // crosses the first in plan only
    expectSnap(d, kLocks | sfIntersection, {0, 0, 0}, {5.1, 2.1, 0}, {0, 5.1, 2.1, 0, 0});
    // The horizontal through the first line's start is nearest; the indicator runs to it.
    expectSnap(d, kLocks | sfExtension, {0, 0, 0}, {0.5, 2.3, 0}, {11, 0.5, 2, 0, 1});
    EXPECT_EQ(d.engine.FeedbackRecords.records[0].p2().x, 2);

    // A fresh drawing keeps the lines above out of the search. The first two lines here meet only
    // when extended, at (10, 2).
    Drawing v;
    v.line({2, 2, 0}, {4, 2, 0});
    v.line({10, 5, 0}, {10, 9, 0});
    v.line({11, 11, 0}, {12, 12, 0}); // slanted: not an axis line
    v.engine.ClipBoxAroundWindow();
    expectSnap(v, kLocks | sfVirtualIntersection, {0, 0, 0}, {10.2, 2.1, 0}, {12, 10, 2, 0, 2});
    expectSnap(v, kLocks | sfAxisVirtualIntersection, {0, 0, 0}, {10.2, 2.1, 0}, {13, 10, 2, 0, 2});
    // Near the first line's start but away from the crossing at (10, 2), the slanted line must not
    // supply a crossing, so the cursor stays.
    expectSnap(v, kLocks | sfAxisVirtualIntersection, {0, 0, 0}, {2.2, 0.1, 0}, {0, 2.2, 0.1, 0, 0});
}

// A line already longer than the clipping box keeps its length, so its own run times rise meets
// the axis test's limit (a product of 1e-6) as it stands: the search index must not drop it.
TEST(CadengSnap, AxisVirtualIntersectionAtTheLimitOfTheAxisTest)
{
    // With a run of 200, a rise of 4.9e-9 gives a product of 9.8e-7, just under the limit, and
    // 5.1e-9 gives 1.02e-6, just over it.
    const struct {
        double rise;
        int32_t code;
    } cases[] = {{0, 13}, {4.9e-9, 13}, {5.1e-9, 0}, {1e-3, 0}};
    for (const auto &c : cases)
        for (const bool indexed : {true, false}) {
            SCOPED_TRACE(testing::Message() << "rise " << c.rise << (indexed ? " indexed" : " walked"));
            Drawing d;
            d.engine.UseSearchIndex = indexed;
            d.line({-100, 2, 0}, {100, 2 + c.rise, 0}); // run 200
            d.line({10, 0, 0}, {10, 4, 0});
            d.engine.ClipBoxAroundWindow();
            // At x = 10 the line has covered 110 of its 200 units, so it has climbed that share of
            // the rise. For 4.9e-9 this is about 2.7e-9, more than the 1e-9 tolerance, so the
            // climb is really checked. Without a hit the cursor must come back unchanged.
            const TRpoint at = c.code ? TRpoint{10, 2 + c.rise * 110 / 200, 0} : TRpoint{10.2, 2.1, 0};
            expectSnap(d, kLocks | sfAxisVirtualIntersection, {0, 0, 0}, {10.2, 2.1, 0},
                       {c.code, at.x, at.y, 0, c.code ? 2 : 0});
        }
}

TEST(CadengSnap, FacesGiveTheirElevationAndCentreViewSetsTheAperture)
{
    Drawing d;
    // The face lies in the plane z = x, so the cursor at x = 4 gets z = 4.
    d.face({0, 0, 0}, {10, 0, 10}, {10, 10, 10}, {0, 10, 0});
    expectSnap(d, kLocks | sfFaceZ, {0, 0, 0}, {4, 5, 0}, {1, 4, 5, 4, 1});
    // A vertical face is seen edge-on: no elevation from it.
    Drawing e;
    e.face({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10});
    expectSnap(e, kLocks | sfFaceZ, {0, 0, 0}, {4, 0, 7}, {1, 4, 0, 7, 0});

    Drawing c;
    c.line({100, 100, 0}, {200, 100, 0});
    c.engine.CentreViewForSnap({150, 101.5, 0}, 2);
    EXPECT_NEAR(c.engine.UnitsPerPixel, 0.4, 1e-12);
    expectSnap(c, kLocks | sfNearest, {0, 0, 0}, {150, 101.5, 0}, {7, 150, 100, 0, 1});
    const TRpoint before = c.engine.WorldMin;
    // Zero, negative, NaN and infinite distances must leave the window alone. The centre differs
    // from the one above, so an accepted call would show in WorldMin.
    for (const double bad : {0.0, -1.0, std::nan(""), double(INFINITY)})
        c.engine.CentreViewForSnap({0, 0, 0}, bad);
    EXPECT_EQ(c.engine.WorldMin.x, before.x);
}
