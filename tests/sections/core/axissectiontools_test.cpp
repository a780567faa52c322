// Where the notable sections of an axis go, and the levels of the wall and slope profile lines
// of one section.
#include "sections/core/AxisSectionTools.h"

#include "alignment/core/curve_stradali.h"
#include "foundation/core/ListSezione.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace sections;

namespace {

struct TNotableCase {
    const char *what;
    std::vector<TPathElementSpan> elements;
    double step;
    std::vector<double> expected;
};

} // namespace

TEST(NotableSections, ProgressivesByTable)
{
    // Without the maximum step the result is 1e30, longer than the paths here, so no stepped
    // section is ever reached.
    const double none = NotableSectionStep(25.0, false);
    // Steps count afresh from each element start: 30 + 25 = 55 in the first case. They do so even
    // if that start was left out for being less than 1 m after the previous section: 25.5 is
    // dropped, yet the next one is 25.5 + 25 = 50.5.
    const std::vector<TNotableCase> cases{
        {"two straights, step 25", {{30, false}, {40, false}}, 25, {0, 25, 30, 55, 70}},
        {"an arc from 100 to 130 gets its midpoint", {{100, false}, {30, true}}, 25, {0, 25, 50, 75, 100, 115, 130}},
        {"an arc shorter than the step, midpoint once", {{10, true}}, 25, {0, 5, 10}},
        {"without the maximum step: starts, arc midpoints, end", {{30, false}, {40, true}, {20, false}}, none, {0, 30, 50, 70, 90}},
        {"a start 0.5 m after a stepped section is left out", {{25.5, false}, {30, false}}, 25, {0, 25, 50.5, 55.5}},
        {"0.99 m after the previous one is too close", {{25.99, false}, {10, false}}, 25, {0, 25, 35.99}},
        {"1.00 m after the previous one is far enough", {{26.0, false}, {10, false}}, 25, {0, 25, 26, 36}},
        {"an axis without elements: the start only", {}, 25, {0}},
    };
    for (const TNotableCase &c : cases) {
        const std::vector<double> got = NotableProgressives(c.elements, c.step);
        // The sizes must agree before the loop, which indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.what << " #" << i;
    }
}

TEST(NotableSections, StepAndElementsOfARealPath)
{
    EXPECT_EQ(NotableSectionStep(25.0, true), 25.0);
    EXPECT_EQ(NotableSectionStep(0.05, true), 1e30); // below 0.1: no step
    EXPECT_EQ(NotableSectionStep(25.0, false), 1e30);

    alignment::TPercors path;
    path.Add(new alignment::Trettifilo(0, 0, 30, 0, 0, 80, 2.5, 2.5, 0));
    // Arc length is radius times angle, so 60 / 300 = 0.2 rad gives an arc of 60 m.
    const double R = 300, sweep = 60 / R;
    path.Add(new alignment::TArco(1, R, 0, R * std::cos(sweep / 2), R * std::sin(sweep / 2), R * std::cos(sweep), R * std::sin(sweep), 0,
                                  0, R, 0, sweep, 30, 80, 0, 5, 5));
    // The arc doesn't start where the straight ends; the spans hold just each element's length and
    // kind, so that doesn't matter.
    const std::vector<TPathElementSpan> spans = PathElementSpans(path);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].length, 30, 1e-9);
    EXPECT_FALSE(spans[0].arc);
    EXPECT_NEAR(spans[1].length, 60, 1e-9);
    EXPECT_TRUE(spans[1].arc);
    const std::vector<double> got = NotableProgressives(spans, NotableSectionStep(0, false));
    ASSERT_EQ(got.size(), 4u);
    // The arc starts at 30 and its midpoint is 30 + 60 / 2 = 60; the path ends at 90.
    EXPECT_NEAR(got[2], 60, 1e-9);
    EXPECT_NEAR(got[3], 90, 1e-9);
}

TEST(ProfileLines, LevelsOfWallsAndSlopes)
{
    foundation::TlistSezione project;
    // The points are added out of order on purpose of the slope checks: the outermost ones are
    // found by progressive, -7 on the left and 6 on the right, not by position in the list.
    for (const auto &[x, z] : std::vector<std::pair<double, double>>{{6.0, 101.5}, {-7.0, 99.25}, {0.0, 102.0}}) {
        foundation::TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        project.AddItem(p);
    }
    TSectionRoadData road;
    road.Exists = true;
    road.LeftWall = true;
    road.LeftWallLevel = 98.0;
    road.LeftWallHeight = 3.5;
    road.RightWallLevel = 50.0; // no right wall: its level is not read
    TProfileLineLevels l = ProfileLineLevels(road, &project);
    // The wall line is the top of the wall, level plus height: 98 + 3.5 = 101.5.
    EXPECT_EQ(l.leftWall, 101.5);
    EXPECT_FALSE(l.rightWall.has_value());
    // The slopes are the outermost project points, left first.
    EXPECT_EQ(l.leftSlope, 99.25);
    EXPECT_EQ(l.rightSlope, 101.5);

    for (const std::uint8_t structure : {5, 6}) {
        road.SectionKind = structure; // viaduct, tunnel: no slopes
        l = ProfileLineLevels(road, &project);
        EXPECT_FALSE(l.leftSlope.has_value());
        EXPECT_FALSE(l.rightSlope.has_value());
        // The wall comes from the road data alone, so it stays where the slopes are dropped.
        EXPECT_EQ(l.leftWall, 101.5);
    }
    // Without project points there is no slope toe to take.
    road.SectionKind = 1;
    foundation::TlistSezione empty;
    l = ProfileLineLevels(road, &empty);
    EXPECT_FALSE(l.leftSlope.has_value());
    EXPECT_FALSE(l.rightSlope.has_value());
}
