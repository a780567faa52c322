/*
 * Checks a list of profile points, indexed from 1 and ordered by progressive, together with the
 * free functions that bench, trim, shift or place such a list on a trace. The tests load points
 * through AddItem, so the sort and duplicate flags in force at that moment decide what is stored
 * and where. They read back through GetItem, where an index outside the list or a freed slot gives
 * a zero record. Expected numbers are worked out by hand from small profiles. The last test
 * instead runs random operations on the list and on a plain scan-and-sort model side by side and
 * demands identical answers.
 */
#include "foundation/core/ListSezione.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>

using namespace foundation;

namespace {

// Sets four fields and leaves the others at the record's defaults, so a test that needs east,
// north, the second text, the further value or the flag must set them afterwards.
TSectionPoint pt(double progressive, double elevation, const char *name = "", double radius = 0)
{
    TSectionPoint p;
    p.name = QString::fromLatin1(name);
    p.progressive = progressive;
    p.elevation = elevation;
    p.radius = radius;
    return p;
}

// Adds one point at a time, so the list's flags act on each: a point too close to one already
// stored is dropped, and order may change. Flags that matter must be set before this call.
void fill(TlistSezione &list, std::initializer_list<TSectionPoint> points)
{
    for (const TSectionPoint &p : points)
        list.AddItem(p);
}

// The index counts from 1. The result is a copy: changing it does not touch the list until SetItem
// writes it back.
TSectionPoint item(const TlistSezione &list, int i)
{
    TSectionPoint p;
    list.GetItem(i, p);
    return p;
}

// Runs up to count(), which includes freed slots; such a slot shows up here as a progressive of 0.
std::vector<double> progressives(const TlistSezione &list)
{
    std::vector<double> v;
    for (int i = 1; i <= list.count(); ++i)
        v.push_back(item(list, i).progressive);
    return v;
}

// Compares exactly, without tolerance, because an absent or freed point must read as true zeros
// and not as something small.
bool isZero(const TSectionPoint &p)
{
    return p.name.isEmpty() && p.secondText.isEmpty() && p.east == 0 && p.north == 0 && p.elevation == 0
        && p.progressive == 0 && p.radius == 0 && p.furtherValue == 0 && p.flag == 0;
}

// A grade line: +2 % up to the vertex at 100 (elevation 2), -2 % after, vertex radius 1000.
void gradeLine(TlistSezione &list)
{
    // Slopes are +0.02 and -0.02, so the change g at the vertex is -0.04 and the tangent length is
    // T = 1000 * 0.04 / 2 = 20. The curve therefore runs from 80 to 120.
    fill(list, {pt(0, 0), pt(100, 2, "V", 1000), pt(200, 0)});
}

} // namespace

TEST(TlistSezione, RejectsDuplicatesWithin1e10)
{
    TlistSezione list;
    EXPECT_TRUE(list.autoSort());
    EXPECT_TRUE(list.rejectDuplicates());
    EXPECT_EQ(list.tag(), 0);
    // Both 5e-11 offsets lie inside the 1e-10 tolerance around 10 and are refused, whichever side
    // they fall on; 1e-9 is ten times the tolerance and is stored. The earliest point wins, it is
    // not replaced.
    fill(list, {pt(10, 1, "first"), pt(10 + 5e-11, 2, "second"), pt(10 - 5e-11, 3, "third"), pt(10 + 1e-9, 4, "kept")});
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(item(list, 1).name, "first");
    EXPECT_EQ(item(list, 2).name, "kept");

    // Switching the check off affects later additions: a second point at exactly 10 is now stored.
    list.setRejectDuplicates(false);
    list.AddItem(pt(10, 5, "again"));
    EXPECT_EQ(list.count(), 3);
}

TEST(TlistSezione, KeepsOrderByProgressive)
{
    TlistSezione list;
    // The points arrive out of order and the last one, -5, has to end up at index 1, so an index
    // noted before an addition may point elsewhere after it.
    fill(list, {pt(30, 3), pt(10, 1), pt(20, 2), pt(-5, 0)});
    EXPECT_EQ(progressives(list), (std::vector<double>{-5, 10, 20, 30}));

    TlistSezione unsorted;
    // Must come before the points are added, otherwise they would be sorted on the way in.
    unsorted.setAutoSort(false);
    fill(unsorted, {pt(30, 3), pt(10, 1), pt(20, 2)});
    EXPECT_EQ(progressives(unsorted), (std::vector<double>{30, 10, 20}));
    // The next addition with sorting on sorts everything.
    unsorted.setAutoSort(true);
    unsorted.AddItem(pt(25, 0));
    EXPECT_EQ(progressives(unsorted), (std::vector<double>{10, 20, 25, 30}));
}

TEST(TlistSezione, OutOfRangeReadsZeroAndWritesNothing)
{
    TlistSezione list;
    // With an empty list even index 1 is out of range.
    EXPECT_TRUE(isZero(item(list, 1)));
    TSectionPoint full = pt(1, 2, "A", 500);
    full.secondText = "ASSE";
    full.east = 7;
    full.north = 8;
    full.furtherValue = 9;
    full.flag = 1;
    list.AddItem(full);
    list.AddItem(pt(5, 6, "B"));
    // With two points stored, 0 and 3 are the nearest indexes outside the list.
    EXPECT_TRUE(isZero(item(list, 0)));
    EXPECT_TRUE(isZero(item(list, 3)));
    EXPECT_TRUE(isZero(item(list, -7)));
    // SetItem at count + 1 does not append, and freeing or deleting outside the list changes
    // nothing, so the two points must still be there.
    list.SetItem(3, pt(99, 99, "X"));
    list.SetItem(0, pt(99, 99, "X"));
    list.FreeItem(3);
    list.DeleteItem(0);
    EXPECT_EQ(progressives(list), (std::vector<double>{1, 5}));

    // Whole records come back.
    const TSectionPoint back = item(list, 1);
    EXPECT_EQ(back.secondText, "ASSE");
    EXPECT_EQ(back.east, 7);
    EXPECT_EQ(back.north, 8);
    EXPECT_EQ(back.radius, 500);
    EXPECT_EQ(back.furtherValue, 9);
    EXPECT_EQ(back.flag, 1);
}

TEST(TlistSezione, StoresCopiesWithinTheRecordLimits)
{
    TlistSezione list;
    TSectionPoint p = pt(1, 2, "A");
    // Texts are cut to 255 characters, and 256 is the shortest length that loses one. A NaN or
    // infinite number is stored as 0.
    p.name = QString(300, u'n');
    p.secondText = QString(256, u's');
    p.elevation = std::numeric_limits<double>::quiet_NaN();
    p.east = std::numeric_limits<double>::infinity();
    list.AddItem(p);
    p.progressive = 50; // the list holds its own copy
    const TSectionPoint back = item(list, 1);
    EXPECT_EQ(back.progressive, 1);
    EXPECT_EQ(back.name.size(), 255);
    EXPECT_EQ(back.secondText.size(), 255);
    EXPECT_EQ(back.elevation, 0);
    EXPECT_EQ(back.east, 0);

    // SetItem cleans values as AddItem does. It matters most for the progressive: a NaN compares
    // false with everything and could not be given a place in the order. The valid elevation
    // beside it is kept.
    TSectionPoint q = pt(std::numeric_limits<double>::quiet_NaN(), 1);
    list.SetItem(1, q);
    EXPECT_EQ(item(list, 1).progressive, 0);
    EXPECT_EQ(item(list, 1).elevation, 1);
}

TEST(TlistSezione, SetFreeDeleteAndPack)
{
    TlistSezione list;
    fill(list, {pt(0, 0, "a"), pt(10, 1, "b"), pt(20, 2, "c"), pt(30, 3, "d")});
    // In place, no re-sort.
    list.SetItem(2, pt(25, 9, "moved"));
    // 25 now stands before 20 although sorting is on: order is restored by an addition, not by
    // SetItem.
    EXPECT_EQ(progressives(list), (std::vector<double>{0, 25, 20, 30}));
    // The freed progressive may come back; the moved one is now taken.
    list.FreeItem(3);
    // Freeing empties the slot but keeps it, so the point at 30 is still item 4 until the list is
    // packed.
    EXPECT_EQ(list.count(), 4);
    EXPECT_TRUE(isZero(item(list, 3)));
    list.pack();
    EXPECT_EQ(progressives(list), (std::vector<double>{0, 25, 30}));
    // 25 entered the list through SetItem, and the duplicate check must know about it just as if
    // it had been added. 20 left through FreeItem, so it is accepted again, and that addition also
    // puts 25 back in order.
    list.AddItem(pt(25, 0, "dup"));
    EXPECT_EQ(list.count(), 3);
    list.AddItem(pt(20, 0, "back"));
    EXPECT_EQ(progressives(list), (std::vector<double>{0, 20, 25, 30}));

    list.FreeItem(1);
    // The index counts the freed slot: the list is (empty, 20, 25, 30), so item 3 is 25. Once it
    // is gone and the empty slot is packed, 20 and 30 remain.
    list.DeleteItem(3); // packs the freed slot as well
    EXPECT_EQ(progressives(list), (std::vector<double>{20, 30}));
    // A slot freed then sorted goes to the end instead of breaking the sort.
    list.FreeItem(1);
    // Before this addition the list is (empty, 30). Afterwards it is (5, 30, empty): the empty
    // slot still counts, but its zero progressive is not sorted as a real 0, which would put it
    // first.
    list.AddItem(pt(5, 0));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(item(list, 1).progressive, 5);
    EXPECT_EQ(item(list, 2).progressive, 30);
    EXPECT_TRUE(isZero(item(list, 3)));
}

TEST(TlistSezione, CompareSectionPoints)
{
    // Progressives closer than the 1e-10 tolerance count as equal; beyond it the result is the
    // sign of first minus second.
    EXPECT_EQ(CompareSectionPoints(pt(1, 0), pt(1 + 5e-11, 0)), 0);
    EXPECT_EQ(CompareSectionPoints(pt(2, 0), pt(1, 0)), 1);
    EXPECT_EQ(CompareSectionPoints(pt(1, 0), pt(2, 0)), -1);
}

TEST(TlistSezione, AssignCopiesPointsAndFlags)
{
    TlistSezione source;
    // Both flags go off before filling, so that the source can hold 5, 1, 1: out of order and with
    // a repeated progressive.
    source.setRejectDuplicates(false);
    source.setAutoSort(false);
    fill(source, {pt(5, 1), pt(1, 2), pt(1, 3)});
    TlistSezione target;
    target.AddItem(pt(100, 0));
    // The target's own point at 100 goes, and the flags come over with the points. The target was
    // sorting and refusing duplicates until now, yet the copy must arrive as 5, 1, 1.
    target.Assign(&source);
    EXPECT_FALSE(target.autoSort());
    EXPECT_FALSE(target.rejectDuplicates());
    EXPECT_EQ(progressives(target), (std::vector<double>{5, 1, 1}));

    // A null source leaves the target as it was. Assigning a list to itself must also keep its
    // three points, so the target cannot be cleared before the source has been read.
    target.Assign(nullptr);
    EXPECT_EQ(target.count(), 3);
    target.Assign(&target);
    EXPECT_EQ(target.count(), 3);

    TlistSezione empty;
    empty.setAutoSort(true);
    target.Assign(&empty);
    EXPECT_EQ(target.count(), 0);
    EXPECT_FALSE(target.autoSort()); // flags stay when the source is empty
}

TEST(TlistSezione, SearchesAndSlopes)
{
    TlistSezione list;
    fill(list, {pt(0, 10), pt(10, 11), pt(20, 11), pt(30, 8)});
    // The expected indexes count from 1, which leaves 0 free to mean that there is no point on
    // that side.
    struct Case {
        double x;
        int before, after;
    };
    // An exact hit such as 20 gives the same index, 3, from both searches. A value between points,
    // such as 5, gives its two neighbours, 1 and 2.
    for (const Case c : {Case{-1, 0, 1}, Case{0, 1, 1}, Case{5, 1, 2}, Case{20, 3, 3}, Case{30, 4, 4}, Case{31, 4, 0}}) {
        EXPECT_EQ(list.IndexAtOrBefore(c.x), c.before) << c.x;
        EXPECT_EQ(list.IndexAtOrAfter(c.x), c.after) << c.x;
    }
    // Slope(i) belongs to the stretch from point i to point i + 1: (11 - 10) / 10 = 0.1 and (8 -
    // 11) / 10 = -0.3. Point 4 starts no stretch, so its slope is 0.
    EXPECT_DOUBLE_EQ(list.Slope(1), 0.1);
    EXPECT_DOUBLE_EQ(list.Slope(3), -0.3);
    EXPECT_EQ(list.Slope(0), 0);
    EXPECT_EQ(list.Slope(4), 0);
    // The slope after the point minus the slope before it: 0 - 0.1 at point 2 and -0.3 - 0 at
    // point 3. An end has a slope on one side only and gives 0.
    EXPECT_DOUBLE_EQ(list.SlopeChange(2), -0.1);
    EXPECT_DOUBLE_EQ(list.SlopeChange(3), -0.3);
    EXPECT_EQ(list.SlopeChange(1), 0);
    EXPECT_EQ(list.SlopeChange(4), 0);

    TlistSezione vertical;
    // Duplicates must be allowed to get two points at the same progressive. The stretch has no
    // length, and its slope is given as 0 instead of a division by zero.
    vertical.setRejectDuplicates(false);
    fill(vertical, {pt(0, 0), pt(0, 5)});
    EXPECT_EQ(vertical.Slope(1), 0);
}

TEST(TlistSezione, ElevationAtSnapsToTheEnds)
{
    TlistSezione list;
    fill(list, {pt(10, 1), pt(20, 3), pt(30, 2)});
    struct Case {
        double x;
        bool ok;
        double z;
    };
    // Inside, the value is linear: at 15 it is 1 + 5 * 2 / 10 = 2. Just outside, an end's
    // elevation holds for less than 0.01, so 9.995 takes the 1 of the point at 10 while 9.98,
    // which is 0.02 away, fails.
    const Case cases[] = {
        {15, true, 2},    {10, true, 1},       {30, true, 2},      {25, true, 2.5},
        {9.995, true, 1}, {9.98, false, 0},    {30.005, true, 2},  {30.02, false, 0},
        {10 - 5e-11, true, 1},
    };
    for (const Case &c : cases) {
        // Starts at 99 so that a failed call is seen to write 0 into z and not merely to leave it
        // alone.
        double z = 99;
        EXPECT_EQ(list.ElevationAt(z, c.x), c.ok) << c.x;
        EXPECT_NEAR(z, c.z, 1e-9) << c.x;
    }
    TlistSezione one;
    // A single point has no stretch to interpolate on, but the 0.01 snap still applies around it:
    // 5.01 gives 7, 5.02 fails and resets z to 0.
    one.AddItem(pt(5, 7));
    double z = 0;
    EXPECT_TRUE(one.ElevationAt(z, 5.01));
    EXPECT_EQ(z, 7);
    EXPECT_FALSE(one.ElevationAt(z, 5.02));
    EXPECT_EQ(z, 0);
    TlistSezione none;
    EXPECT_FALSE(none.ElevationAt(z, 0));
}

TEST(TlistSezione, VerticalCurves)
{
    TlistSezione list;
    gradeLine(list);
    double radius, mid, tangent;
    // With g = -0.04 and T = 20, the shift at the vertex is T * g / 4 = -0.2. It is negative at a
    // crest, where the curve passes below the vertex.
    list.VerticalCurveAt(2, radius, mid, tangent);
    EXPECT_EQ(radius, 1000);
    EXPECT_NEAR(tangent, 20, 1e-12);
    EXPECT_NEAR(mid, -0.2, 1e-12);

    // At 90, d is 10 from the vertex: the straight value 1.8 loses (20 - 10)^2 * 0.04 / 80 = 0.05.
    // At 100 the loss is 0.2, at 80 and 120 it is 0, so the curve joins the straights without a
    // jump.
    struct Case {
        double x, z;
    };
    // Straight value minus (T - d)^2 |g| / 4T inside the curve.
    for (const Case c : {Case{100, 1.8}, Case{80, 1.6}, Case{90, 1.8 - 0.05}, Case{110, 1.8 - 0.05}, Case{120, 1.6},
                         Case{50, 1.0}, Case{79, 1.58}, Case{200, 0}}) {
        double z = 0;
        ASSERT_TRUE(list.ElevationWithCurvesAt(z, c.x)) << c.x;
        EXPECT_NEAR(z, c.z, 1e-12) << c.x;
    }
    // Unlike ElevationAt, this one has no snap at the ends: 0.001 outside already fails, and z is
    // reset to 0.
    double z = 5;
    EXPECT_FALSE(list.ElevationWithCurvesAt(z, -0.001));
    EXPECT_EQ(z, 0);
    EXPECT_FALSE(list.ElevationWithCurvesAt(z, 200.001));

    // Ends, small radii and short tangents carry no curve.
    for (int a : {1, 3}) {
        // -1 is the mark for "no curve": the first and last points have no slope change for one to
        // round off.
        list.VerticalCurveAt(a, radius, mid, tangent);
        EXPECT_EQ(radius, -1);
        EXPECT_EQ(tangent, -1);
    }
    TlistSezione flat;
    fill(flat, {pt(0, 0), pt(100, 2, "", 0.5), pt(200, 0)});
    flat.VerticalCurveAt(2, radius, mid, tangent);
    EXPECT_EQ(radius, -1);
    TlistSezione shortCurve;
    // This case differs from the one above: the radius is still reported as 4, while the tangent
    // is -1 and the shift 0. Code asking whether a curve exists has to look at the tangent, not at
    // the radius alone. The elevation at the vertex stays the straight one, 2.
    fill(shortCurve, {pt(0, 0), pt(100, 2, "", 4), pt(200, 0)}); // T = 0.08
    shortCurve.VerticalCurveAt(2, radius, mid, tangent);
    EXPECT_EQ(radius, 4);
    EXPECT_EQ(tangent, -1);
    EXPECT_EQ(mid, 0);
    ASSERT_TRUE(shortCurve.ElevationWithCurvesAt(z, 100));
    EXPECT_DOUBLE_EQ(z, 2);
}

TEST(TlistSezione, DensifyCurvesLaysPointsAlongTheCurve)
{
    TlistSezione list;
    gradeLine(list);
    // Gives the vertex extra fields, to see which of them pass to the curve points. GetItem
    // returned a copy, hence the SetItem below.
    TSectionPoint v;
    list.GetItem(2, v);
    v.secondText = "keep";
    v.furtherValue = 3.5;
    v.east = 9;
    list.SetItem(2, v);

    TlistSezione target;
    // Switched off first, so that finding both flags on afterwards proves DensifyCurves set them.
    target.setAutoSort(false);
    target.setRejectDuplicates(false);
    target.AddItem(pt(-50, 0, "old"));
    // Adds to the target without clearing it, so the old point at -50 stays and sorts first.
    list.DensifyCurves(target);
    EXPECT_TRUE(target.autoSort());
    EXPECT_TRUE(target.rejectDuplicates());
    // The old point, the two ends and 11 curve points from 80 to 120 every 4.
    ASSERT_EQ(target.count(), 14);
    EXPECT_EQ(item(target, 1).name, "old");
    // Items 1 and 2 are the old point and the profile's start at 0, so the curve begins at item 3;
    // item 14 is the end at 200. The vertex is not copied as such: its place is taken by the curve
    // point k = 5, at 100.
    for (int k = 0; k <= 10; ++k) {
        const TSectionPoint c = item(target, 3 + k);
        EXPECT_NEAR(c.progressive, 80 + 4 * k, 1e-9);
        double z = 0;
        ASSERT_TRUE(list.ElevationWithCurvesAt(z, c.progressive));
        EXPECT_DOUBLE_EQ(c.elevation, z);
        // The flag tells a curve point from a profile point. The second text and further value
        // come from the vertex, but its name, radius and east do not; a radius carried along would
        // ask for a curve at each of these points.
        EXPECT_EQ(c.flag, 1);
        EXPECT_TRUE(c.name.isEmpty());
        EXPECT_EQ(c.radius, 0);
        EXPECT_EQ(c.east, 0);
        EXPECT_EQ(c.secondText, "keep");
        EXPECT_EQ(c.furtherValue, 3.5);
    }
    EXPECT_NEAR(item(target, 8).elevation, 1.8, 1e-12);

    // Densifying into itself reads the profile as it was.
    list.DensifyCurves(list);
    // The profile's two ends are refused as well, since they are already there: 3 stored points
    // plus 10 of the 11 curve points make 13.
    EXPECT_EQ(list.count(), 13); // the curve's middle point meets the vertex and is refused

    // An absurd radius is bounded, never turned into an unbounded count.
    TlistSezione huge;
    fill(huge, {pt(0, 0), pt(100, 2, "", 1e300), pt(200, 0)});
    TlistSezione out;
    huge.DensifyCurves(out);
    EXPECT_LE(out.count(), 100003);
}

TEST(TlistSezione, TrapezoidAreaAndItsFormula)
{
    // The formulas are written with the point whatever the locale.
    auto text = [&](const char *t) { return QString::fromLatin1(t); };
    TlistSezione list;
    fill(list, {pt(0, 1), pt(10, 2), pt(20, -3), pt(30, -5), pt(30.0001, 5)});
    // Filled beforehand, so that a call leaving the old text in place would show.
    QString formula = "stale";
    // Index i is the stretch from point i to i + 1: 10 * (1 + 2) / 2 = 15. With false, the text
    // works out to the area's magnitude while the returned value keeps its sign: stretch 3 returns
    // -40 beside a text worth +40. A positive area reads the same either way.
    EXPECT_DOUBLE_EQ(list.TrapezoidArea(1, formula, false), 15);
    EXPECT_EQ(formula, text("10.000*(1.000+2.000)/2"));
    EXPECT_DOUBLE_EQ(list.TrapezoidArea(2, formula, true), -5);
    EXPECT_EQ(formula, text("10.000*(2.000-3.000)/2"));
    // Without the sign the elevations are shown negated.
    EXPECT_DOUBLE_EQ(list.TrapezoidArea(2, formula, false), -5);
    EXPECT_EQ(formula, text("10.000*(-2.000+3.000)/2"));
    EXPECT_DOUBLE_EQ(list.TrapezoidArea(3, formula, false), -40);
    EXPECT_EQ(formula, text("10.000*(3.000+5.000)/2"));
    EXPECT_EQ(list.TrapezoidArea(4, formula, false), 0);
    EXPECT_TRUE(formula.isEmpty());
    formula = "stale";
    // Point 5 is the last and starts no stretch, so the area is 0 and the text is emptied.
    EXPECT_EQ(list.TrapezoidArea(5, formula, false), 0);
    EXPECT_TRUE(formula.isEmpty());
    EXPECT_EQ(list.TrapezoidArea(0, formula, false), 0);
}

TEST(TlistSezione, IntersectLineResults)
{
    TlistSezione list;
    fill(list, {pt(0, 10), pt(10, 10), pt(20, 0)});
    // The line starts at (x1, z1) and heads towards (x2, z2), which sets the direction and not a
    // limit. A result of 0 means a meeting point, 1 a substitute point and -1 nothing, with x and
    // z reset to 0.
    struct Case {
        double x1, z1, x2, z2;
        int result;
        double x, z;
    };
    // In the third row the line is z = x / 2 and the falling stretch is z = 20 - x, which meet at
    // x = 13.33, z = 6.67. In the row starting at -10 the line is z = x + 30, so at the first end,
    // x = 0, its height is 30: a substitute point lies on the line, not on the profile.
    const Case cases[] = {
        {5, 20, 5, 19, 0, 5, 10},          // straight down onto the first stretch
        {10, 20, 10, 15, 0, 10, 10},       // exactly through a vertex
        {0, 0, 20, 10, 0, 13.3333333333333, 6.6666666666667},
        {5, 5, 6, 5, 0, 15, 5},            // level line, hits the falling stretch ahead
        {12, 5, 11, 5, 1, 0, 5},           // heads away from the crossing behind: carried to the first end
        {15, 5, 14, 5, 0, 15, 5},          // starts on the profile
        {-10, 20, -9, 21, 1, 0, 30},       // rising away above the profile: carried to the first end
        {25, 20, 26, 21, -1, 0, 0},        // beyond the last end, heading away: nothing
        {15, 20, 15, 15, 0, 15, 5},        // vertical, downward
        {5, 5, 5, 5, -1, 0, 0},            // no line
    };
    for (const Case &c : cases) {
        double x = 99, z = 99;
        EXPECT_EQ(list.IntersectLine(x, z, c.x1, c.z1, c.x2, c.z2), c.result) << c.x1 << "," << c.z1;
        EXPECT_NEAR(x, c.x, 1e-9) << c.x1 << "," << c.z1;
        EXPECT_NEAR(z, c.z, 1e-9) << c.x1 << "," << c.z1;
    }
    // A vertical line above the profile that points up: the profile under its start.
    double x = 0, z = 0;
    // A vertical line cannot be carried to an end of the profile, so its substitute lies on the
    // profile itself: at 15 that is 10 - 5 = 5.
    EXPECT_EQ(list.IntersectLine(x, z, 15, 20, 15, 30), 1);
    EXPECT_DOUBLE_EQ(x, 15);
    EXPECT_DOUBLE_EQ(z, 5);
    TlistSezione one;
    one.AddItem(pt(0, 0));
    // One point makes no stretch, so nothing can be met even by a line passing straight through
    // it.
    EXPECT_EQ(one.IntersectLine(x, z, 0, 5, 0, -5), -1);
}

TEST(TlistSezione, IntersectPolylineReplacesTheMeetingEnd)
{
    TlistSezione ground;
    fill(ground, {pt(0, 0), pt(100, 0)});
    int index = 0;
    // Second stretch of a falling polyline crosses the ground.
    ArrayDinamicoRpoint poly{{10, 10, 7}, {20, 5, 7}, {30, -5, 7}, {40, -10, 7}};
    // n counts stretches, and stretch i runs from poly[i - 1] to poly[i]; the index returned is
    // thus also that of the replaced point. From (20, 5) to (30, -5) the height is 0 halfway, at
    // 25. The new point's z becomes 0, and the points after it stay.
    EXPECT_EQ(ground.IntersectPolyline(poly, 3, index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_DOUBLE_EQ(poly[2].x, 25);
    EXPECT_DOUBLE_EQ(poly[2].y, 0);
    EXPECT_EQ(poly[2].z, 0);
    EXPECT_EQ(poly[3].x, 40);

    // The last stretch takes any crossing ahead, even past its end; an earlier one only within.
    TlistSezione wide;
    // The polyline falls 1 in 10 and would reach the ground at 110. Stretch 1 ends at 20, so that
    // crossing is refused for it; stretch 2 is the last and is prolonged to reach it.
    fill(wide, {pt(0, 0), pt(1000, 0)});
    ArrayDinamicoRpoint high{{10, 10, 0}, {20, 9, 0}, {30, 8, 0}};
    EXPECT_EQ(wide.IntersectPolyline(high, 2, index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_DOUBLE_EQ(high[1].x, 20);
    EXPECT_NEAR(high[2].x, 110, 1e-9);
    EXPECT_NEAR(high[2].y, 0, 1e-9);

    // No stretch accepted: the first one's substitute point, at the profile's end.
    ArrayDinamicoRpoint missing{{10, 10, 0}, {20, 9, 0}, {30, 8, 0}};
    // The same polyline over a ground ending at 100, short of the crossing at 110. The first
    // stretch is carried to that end, where its height is 10 - 90 * 0.1 = 1.
    EXPECT_EQ(ground.IntersectPolyline(missing, 2, index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(missing[1].x, 100, 1e-9);
    EXPECT_NEAR(missing[1].y, 1, 1e-9);
    EXPECT_EQ(missing[2].x, 30);

    // One stretch: whatever IntersectLine says.
    ArrayDinamicoRpoint single{{10, 10, 0}, {10, 5, 0}};
    EXPECT_EQ(ground.IntersectPolyline(single, 1, index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_DOUBLE_EQ(single[1].y, 0);

    // With no stretch to try, the index is -1 too, so it must not be used to reach into the
    // points.
    EXPECT_EQ(ground.IntersectPolyline(single, 0, index), -1);
    EXPECT_EQ(index, -1);
    // n beyond the points given is clamped.
    ArrayDinamicoRpoint shortPoly{{10, 10, 0}, {10, 5, 0}};
    EXPECT_EQ(ground.IntersectPolyline(shortPoly, 5, index), 0);
    EXPECT_EQ(index, 1);
}

TEST(TlistSezione, RegressionIntersectPolylineKeepsPointsWhenNothingMeets)
{
    TlistSezione ground;
    fill(ground, {pt(0, 0), pt(100, 0)});
    int index = 0;
    // Starts beyond the profile's end and heads away from it.
    ArrayDinamicoRpoint poly{{200, 10, 1}, {210, 12, 2}, {220, 14, 3}};
    // The index is 1 although nothing was replaced, so the result has to be tested first. Where
    // IntersectLine finds nothing it gives 0, 0; copying that into the polyline would move its
    // point to the origin.
    EXPECT_EQ(ground.IntersectPolyline(poly, 2, index), -1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(poly[1].x, 210);
    EXPECT_EQ(poly[1].y, 12);
    EXPECT_EQ(poly[1].z, 2);
}

TEST(TlistSezione, BuildBenchingCutsSteepStretches)
{
    TlistSezione gentle;
    // The slopes, 0.1 and 0.05 in size, stay under the limit of 0.5, so no step is cut. The points
    // are still renamed by their position, and their old names are lost.
    fill(gentle, {pt(0, 0, "a"), pt(10, 1, "b"), pt(20, 0.5, "c")});
    BuildBenching(gentle, 1, 0.5, 2);
    ASSERT_EQ(gentle.count(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(item(gentle, i).name, QString::number(i));
    EXPECT_EQ(item(gentle, 2).elevation, 1);

    // Rising 1 in 2 over 5: steps of 2, 2 and 1; risers of gradient 2.
    TlistSezione rising;
    TSectionPoint start = pt(0, 0);
    start.east = 5;
    start.secondText = "x";
    fill(rising, {start, pt(5, 2.5)});
    BuildBenching(rising, 2, 0.3, 2);
    // Each full step is 2 wide and climbs 1; a riser of gradient 2 needs 0.5 for that, leaving a
    // tread of 1.5. The last step is 1 wide and climbs 0.5, so its riser takes 0.25 and starts at
    // 4.75.
    const double expected[][2] = {{0, 0}, {1.5, 0}, {2, 1}, {3.5, 1}, {4, 2}, {4.75, 2}, {5, 2.5}};
    ASSERT_EQ(rising.count(), 7);
    // East and the second text are empty even at the first point, which had both: the result
    // carries progressive, elevation and number, not the source's other fields.
    for (int i = 1; i <= 7; ++i) {
        const TSectionPoint p = item(rising, i);
        EXPECT_NEAR(p.progressive, expected[i - 1][0], 1e-12) << i;
        EXPECT_NEAR(p.elevation, expected[i - 1][1], 1e-12) << i;
        EXPECT_EQ(p.name, QString::number(i));
        EXPECT_EQ(p.east, 0);
        EXPECT_TRUE(p.secondText.isEmpty());
    }

    // Falling: the riser comes first.
    TlistSezione falling;
    // The slope is 1, so each step of 2 drops 2, and a riser of gradient 4 takes 0.5. The ground
    // falls to 2 at 0.5, stays level to 2, then falls to 0 at 2.5.
    fill(falling, {pt(0, 4), pt(4, 0)});
    BuildBenching(falling, 4, 0.3, 2);
    EXPECT_EQ(progressives(falling), (std::vector<double>{0, 0.5, 2, 2.5, 4}));
    EXPECT_EQ(item(falling, 2).elevation, 2);
    EXPECT_EQ(item(falling, 5).elevation, 0);
}

TEST(TlistSezione, RegressionBuildBenchingRefusesUnusableSteps)
{
    // A flat riser would put points at infinity; a step below 0.01 would drop the steep part;
    // a step far too fine for the profile would never end.
    struct Case {
        // k is the gradient of the risers and w the width of a step.
        double k, w;
    };
    for (const Case c : {Case{0, 2}, Case{-1, 2}, Case{std::numeric_limits<double>::quiet_NaN(), 2}, Case{1, 0.001},
                         Case{1, 0}, Case{1, std::numeric_limits<double>::infinity()}}) {
        // A refusal leaves the list wholly as it was: the name "a" shows that not even the
        // renumbering took place.
        TlistSezione list;
        fill(list, {pt(0, 0, "a"), pt(5, 2.5, "b")});
        BuildBenching(list, c.k, 0.3, c.w);
        EXPECT_EQ(progressives(list), (std::vector<double>{0, 5})) << c.k << " " << c.w;
        EXPECT_EQ(item(list, 1).name, "a");
    }
    TlistSezione far;
    // The slope of 0.5 is above the limit, but steps of 0.5 over 1e9 would number two billion, so
    // the profile is left uncut.
    fill(far, {pt(0, 0), pt(1e9, 5e8)});
    BuildBenching(far, 1, 0.3, 0.5);
    EXPECT_EQ(far.count(), 2);
}

TEST(TlistSezione, PlaceOnTraceAndCopies)
{
    TlistSezione list;
    fill(list, {pt(0, 1), pt(5, 2)});
    // The trace runs from (100, 200) along (3, 4), a unit direction of (0.6, 0.8). The offset 10
    // is added to each progressive: the point at 0 lands at 100 + 6, 200 + 8, and the one at 5 at
    // 100 + 9, 200 + 12.
    PlaceOnTrace(list, 10, 100, 200, 103, 204);
    EXPECT_DOUBLE_EQ(item(list, 1).east, 106);
    EXPECT_DOUBLE_EQ(item(list, 1).north, 208);
    EXPECT_DOUBLE_EQ(item(list, 2).east, 109);
    EXPECT_DOUBLE_EQ(item(list, 2).north, 212);
    // Two trace points 5e-11 apart give no usable direction, so the positions already set are
    // kept.
    PlaceOnTrace(list, 10, 100, 200, 100, 200 + 5e-11);
    EXPECT_DOUBLE_EQ(item(list, 1).east, 106);

    TlistSezione source;
    fill(source, {pt(0, 1, "a"), pt(10, 2, "b"), pt(30, 3, "c")});
    TlistSezione target;
    target.AddItem(pt(99, 0));
    // With false each progressive becomes 30 minus itself, so 0, 10, 30 turn into 30, 20, 0 and
    // the names come out reversed. With true the value is added instead. The target's previous
    // points are replaced in both cases.
    ASSERT_TRUE(CopyShiftedOrReversed(&target, &source, false, 30));
    EXPECT_EQ(progressives(target), (std::vector<double>{0, 20, 30}));
    EXPECT_EQ(item(target, 1).name, "c");
    EXPECT_EQ(item(target, 3).name, "a");
    ASSERT_TRUE(CopyShiftedOrReversed(&target, &source, true, 5));
    EXPECT_EQ(progressives(target), (std::vector<double>{5, 15, 35}));
    // Source and target are the same list here, so the points must be read before the target is
    // emptied.
    ASSERT_TRUE(CopyShiftedOrReversed(&target, &target, true, 1));
    EXPECT_EQ(progressives(target), (std::vector<double>{6, 16, 36}));
    TlistSezione empty;
    // An empty or null source is refused before the target is touched, which keeps its three
    // points.
    EXPECT_FALSE(CopyShiftedOrReversed(&target, &empty, true, 5));
    EXPECT_FALSE(CopyShiftedOrReversed(&target, nullptr, true, 5));
    EXPECT_EQ(target.count(), 3);
}

TEST(TlistSezione, TrimToRangeInterpolatesNewEnds)
{
    TlistSezione list;
    for (int i = 0; i <= 5; ++i) {
        TSectionPoint p = pt(i * 10, i, "p");
        p.east = 100 + i * 10;
        p.secondText = QString::number(i);
        list.AddItem(p);
    }
    // The new start at 15 lies halfway between 10 and 20, giving elevation 1.5 and east 115; the
    // end at 32 gives 3.2. Fields that cannot be interpolated come from the neighbour just outside
    // the range: text "1" from the point at 10, "4" from the one at 40.
    TrimToRange(list, 15, 32);
    EXPECT_EQ(progressives(list), (std::vector<double>{15, 20, 30, 32}));
    EXPECT_DOUBLE_EQ(item(list, 1).elevation, 1.5);
    EXPECT_DOUBLE_EQ(item(list, 1).east, 115);
    EXPECT_EQ(item(list, 1).secondText, "1");
    EXPECT_DOUBLE_EQ(item(list, 4).elevation, 3.2);
    EXPECT_EQ(item(list, 4).secondText, "4");

    // Within the 0.01 snap nothing moves.
    TlistSezione snap;
    fill(snap, {pt(0, 0), pt(10, 1)});
    TrimToRange(snap, 0.005, 9.995);
    EXPECT_EQ(progressives(snap), (std::vector<double>{0, 10}));

    TSectionPoint out;
    const TSectionPoint tmpl = pt(0, 0, "t");
    // A stretch only 0.0005 long is too short to interpolate on, so the template comes back
    // unchanged. The same happens at 10.002, which is 0.002 past the stretch, while 10.0005 is
    // near enough to be accepted.
    InterpolatedEndPoint(snap, pt(0, 0), pt(0.0005, 1), out, tmpl, 0.0002);
    EXPECT_EQ(out.name, "t");
    EXPECT_EQ(out.progressive, 0);
    InterpolatedEndPoint(snap, pt(0, 0), pt(10, 1), out, tmpl, 10.002);
    EXPECT_EQ(out.progressive, 0);
    InterpolatedEndPoint(snap, pt(0, 0), pt(10, 1), out, tmpl, 10.0005);
    EXPECT_DOUBLE_EQ(out.progressive, 10.0005);
}

// The list's bookkeeping (deferred sorting, the index of progressives) must not be visible:
// every sequence of operations answers as a list that scans and sorts on every addition.
TEST(TlistSezione, BehavesAsAScanAndSortListUnderRandomOperations)
{
    // The reference behaviour in its simplest form. An empty optional is a freed slot: it keeps
    // its position and counts in the size until something packs it.
    struct Model {
        std::vector<std::optional<TSectionPoint>> items;
        bool autoSort = true, reject = true;
        void add(const TSectionPoint &p)
        {
            // Freed slots are skipped, since their zero progressive must not block a real point at
            // 0. A refused point returns before the sort, so it does not put a disordered list
            // back in order either.
            if (reject)
                for (const auto &q : items)
                    if (q && std::fabs(q->progressive - p.progressive) < 1e-10)
                        return;
            items.push_back(p);
            // Empty slots sort behind the stored points. The sort is stable, so points with equal
            // progressives keep their order, which shows when duplicates are allowed.
            if (autoSort)
                std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
                    return a && (!b || a->progressive < b->progressive);
                });
        }
    };
    // The fixed seed makes a failure repeatable; the messages give round and operation to find it.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        TlistSezione list;
        Model model;
        for (int op = 0; op < 400; ++op) {
            const int kind = static_cast<int>(rng() % 20);
            const int n = static_cast<int>(model.items.size());
            // Runs from 0 to n + 1, so that operations also hit the indexes just outside the list.
            const int i = n == 0 ? 1 : 1 + static_cast<int>(rng() % static_cast<unsigned>(n + 1)) - (rng() % 8 == 0 ? 1 : 0);
            // Just 200 different half-unit values for 400 operations, so collisions are frequent.
            // One in five is shifted by 5e-11, inside the duplicate tolerance, or by 2e-10,
            // outside it.
            double prog = static_cast<int>(rng() % 200) * 0.5;
            if (rng() % 5 == 0)
                prog += (rng() % 2 ? 5e-11 : 2e-10);
            // The operation number serves as elevation, so the comparison below can tell which of
            // two points at the same progressive survived.
            TSectionPoint p = pt(prog, op, "p");
            if (kind == 11) {
                // A batch, mostly in increasing order: steps of a point, within the duplicate
                // tolerance of the one before, or now and then backwards.
                std::vector<TSectionPoint> batch;
                double x = prog;
                for (int k = static_cast<int>(rng() % 6); k >= 0; --k) {
                    batch.push_back(pt(x, op + 0.001 * k, "b"));
                    const int step = static_cast<int>(rng() % 8);
                    x += step == 0 ? 5e-11 : step == 1 ? -0.5 : 0.5 * step;
                }
                // Adding a batch has to give the same list as adding its points one by one, which
                // is what the model does.
                list.AddItems(batch);
                for (const TSectionPoint &q : batch)
                    model.add(q);
            } else if (kind < 12) {
                list.AddItem(p);
                model.add(p);
            } else if (kind == 12) {
                // The model overwrites in place with no sort and no duplicate check, so the list
                // may now be out of order or hold duplicates.
                list.SetItem(i, p);
                if (i >= 1 && i <= n)
                    model.items[static_cast<std::size_t>(i - 1)] = p;
            } else if (kind == 13) {
                list.FreeItem(i);
                if (i >= 1 && i <= n)
                    model.items[static_cast<std::size_t>(i - 1)].reset();
            } else if (kind == 14) {
                list.DeleteItem(i);
                // The packing sits inside the range check: deleting outside the list must not drop
                // freed slots either.
                if (i >= 1 && i <= n) {
                    model.items[static_cast<std::size_t>(i - 1)].reset();
                    std::erase_if(model.items, [](const auto &q) { return !q; });
                }
            } else if (kind == 15) {
                // Switching the flag on sorts nothing by itself; in the model the order changes at
                // the next accepted addition.
                const bool on = rng() % 2;
                list.setAutoSort(on);
                model.autoSort = on;
            } else if (kind == 16) {
                const bool on = rng() % 3 != 0;
                list.setRejectDuplicates(on);
                model.reject = on;
            } else if (kind == 17) {
                list.pack();
                std::erase_if(model.items, [](const auto &q) { return !q; });
            } else {
                // Reads only: they must not change what follows. The elevation is the first
                // stretch holding x in list order (an empty slot reads as a zero point), then
                // the ends within 0.01, at vertices, between them and beyond the ends.
                const double x = prog + 0.25 * static_cast<int>(rng() % 3) - 0.25;
                double z = -1.0;
                const bool found = list.ElevationAt(z, x);
                const TSectionPoint zero;
                auto at = [&](int k) -> const TSectionPoint & {
                    const auto &q = model.items[static_cast<std::size_t>(k - 1)];
                    return q ? *q : zero;
                };
                std::optional<double> want;
                if (n == 1 && std::fabs(at(1).progressive - x) <= 0.01)
                    want = at(1).elevation;
                for (int k = 1; n > 1 && k < n && !want; ++k) {
                    const TSectionPoint &a = at(k);
                    const TSectionPoint &b = at(k + 1);
                    // The list may be unsorted here, so several stretches can hold x. The loop
                    // stops at the first, and a faster search in the list must choose the same
                    // one.
                    if (a.progressive - 1e-10 <= x && x <= b.progressive + 1e-10) {
                        // Two points at the same progressive use a length of 1, avoiding a
                        // division by zero.
                        const double len = std::fabs(b.progressive - a.progressive) < 1e-10 ? 1.0 : b.progressive - a.progressive;
                        want = a.elevation + (x - a.progressive) * (b.elevation - a.elevation) / len;
                    }
                }
                if (n > 1 && !want && std::fabs(at(1).progressive - x) < 0.01)
                    want = at(1).elevation;
                if (n > 1 && !want && std::fabs(at(n).progressive - x) < 0.01)
                    want = at(n).elevation;
                ASSERT_EQ(found, want.has_value()) << round << ":" << op << " x " << x;
                // Exact equality on doubles: the list has to do the same arithmetic as the model,
                // not merely come close.
                if (want)
                    ASSERT_EQ(z, *want) << round << ":" << op << " x " << x;
                // The result is dropped on purpose. The call is made for what it might disturb
                // inside the list, which later comparisons would reveal.
                list.IndexAtOrBefore(prog);
            }
            ASSERT_EQ(list.count(), static_cast<int>(model.items.size())) << round << ":" << op;
            // Reads back whole contents only now and then, so that several changes can pile up
            // between two full reads; the count is compared after each operation.
            if (op % 7 == 0 || op == 399) {
                for (int k = 1; k <= list.count(); ++k) {
                    const TSectionPoint got = item(list, k);
                    const auto &want = model.items[static_cast<std::size_t>(k - 1)];
                    if (want) {
                        ASSERT_EQ(got.progressive, want->progressive) << round << ":" << op << " @" << k;
                        ASSERT_EQ(got.elevation, want->elevation) << round << ":" << op << " @" << k;
                    } else {
                        ASSERT_TRUE(isZero(got)) << round << ":" << op << " @" << k;
                    }
                }
            }
        }
    }
}
