// The section generator on small hand-made grounds: kind of section, platform and fill sides,
// with every expected point worked out by hand from the template's numbers.
#include "foundation/core/ListSezione.h"
#include "sections/core/SectionGenerator.h"
#include "sections/core/StructureDrawing.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace sections;
using foundation::TlistSezione;
using foundation::TSectionPoint;

namespace {

using TPoints = std::vector<std::pair<double, double>>; // (offset, elevation)

// Sets each key in turn through SetValue. A key for which SetValue returns false is a fatal
// failure, but gtest's ASSERT only leaves this helper: the values after it stay unset and the
// calling test runs on with a half-filled template. That is also why the helper has to return
// void. When a later geometry check fails, look first for a key message from here.
void setAll(TRoadTemplate &t, std::initializer_list<std::pair<const char *, double>> values)
{
    for (const auto &[key, value] : values)
        ASSERT_TRUE(t.SetValue(key, value)) << key;
}

// Left lane 3.0 falling 2 %, right lane 3.5 falling 2.5 %, shoulders 0.5, box 0.5, berms 0.5,
// fill slopes 0.4 (left) and 0.5 (right); no sidewalk, median, gutter, benches, ditch or wall.
TRoadTemplate plainTemplate()
{
    // The template starts from its own defaults, and only the keys below are pinned. A test that
    // leans on another key has to set it itself, or its hand-worked numbers depend on a default.
    TRoadTemplate t;
    // The two limits of 20 decide how far an axis level must lie from the ground before the
    // section turns into a viaduct or a tunnel. The fill and cut tests stay well inside them, and
    // the structure tests use 125 and 70 over ground at about 100. FLAG_ALLCURVA at 1 keeps a
    // widening given by the road data.
    setAll(t, {{"CARREGGIATASX", 3.0}, {"CARREGGIATADX", 3.5}, {"BANCHINASX@", 0.5}, {"BANCHINADX@", 0.5},
               {"MARCIAPIEDESX@", 0}, {"MARCIAPIEDEDX@", 0}, {"SPARTITRAFFICO@", 0}, {"HCASSON@", 0.5},
               {"FLAG_MARGINESX", 1}, {"FLAG_MARGINEDX", 1}, {"ARGINELLOSX@", 0.5}, {"ARGINELLODX@", 0.5},
               {"SCARPARILEVATOSX@", 0.4}, {"SCARPARILEVATODX@", 0.5}, {"CRITERIORILEVATOSX@", 0},
               {"CRITERIORILEVATODX@", 0}, {"HMAXRILEVATOSX@", 0}, {"HMAXRILEVATODX@", 0},
               {"FLAGCUNETTARILSX@", 0}, {"FLAGCUNETTARILDX@", 0}, {"FLAGBANCARILEVATOSX@", 0},
               {"FLAGBANCARILEVATODX@", 0}, {"FLAGFOSSORILEVSX@", 0}, {"FLAGFOSSORILEVDX@", 0},
               {"QUOTAVIADOTTOMINIMA", 20}, {"QUOTAGALLERIAMINIMA", 20}, {"FLAG_ALLCURVA", 1},
               {"FLAGMARCPEND@", 0}, {"HTMURO", 0.8}});
    return t;
}

// Crossfalls are signed outwards from the axis on both sides, so a negative value falls away from
// it: 3.5 at -0.025 lies 0.0875 below the axis. Exists has to be true for a wall record to be
// written, though the slopes and the wall itself are generated without it.
TSectionRoadData roadData()
{
    TSectionRoadData r;
    r.Exists = true;
    r.LeftCrossfall = -0.02;
    r.RightCrossfall = -0.025;
    return r;
}

// Auto-sort is switched on before the first point goes in. The grounds in these tests are already
// listed from left to right, negative offsets on the left, and a vertical step is written as two
// points 1e-5 apart.
void fillGround(TlistSezione &ground, const TPoints &points)
{
    ground.setAutoSort(true);
    for (const auto &[x, z] : points) {
        TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        ground.AddItem(p);
    }
}

// Copies a section line into plain pairs. The tests rely on its order from left to right: front()
// is the outermost point on the left, back() the outermost on the right, and counting back from
// end() gives the tail of the right side.
TPoints pointsOf(const TlistSezione &list)
{
    TPoints out;
    // The list counts from 1, so the loop runs up to and including count(), and the messages of
    // expectPoints number the points the same way.
    for (int i = 1; i <= list.count(); ++i) {
        TSectionPoint p;
        list.GetItem(i, p);
        out.emplace_back(p.progressive, p.elevation);
    }
    return out;
}

// The size is asserted first because the loop indexes both lists by the expected length, and a
// shorter actual list would be read past its end. The failure only leaves this helper, not the
// test. The tolerance of 1e-9 still tells apart the points set 1e-5 beside each other at vertical
// faces, but not the 1e-10 step of the edge gutter.
void expectPoints(const TPoints &actual, const TPoints &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << "point " << i + 1;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << "point " << i + 1;
    }
}

// Each fill side writes this heading once, before its own messages. A run that fills both sides
// cleanly therefore reports it exactly twice, and a message between two headings belongs to the
// side that ran first, the right one.
const QString kFillHeading = QStringLiteral("GENERAZIONE RILEVATO :\r\n");

// The platform of the plain template at axis level L: the left side (lane 3.0, -2 %) and the
// right side (lane 3.5, -2.5 %), box 0.5, then the top of each platform edge 1e-5 further out
// and the berm's edge 0.5 beyond.
TPoints plainPlatform(double l)
{
    // Worked for l = 102: the left edge top is 102 - 3.5 x 0.02 = 101.93 with the formation 0.5
    // lower at 101.43, and the right edge top is 102 - 4.0 x 0.025 = 101.9 over 101.4. The berm is
    // level, so both of its ends share the edge's elevation. The nine points run from left to
    // right and leave out the slopes, which each test adds at the ends.
    return {{-4.00001, l - 0.07},      {-3.50001, l - 0.07},   {-3.5, l - 0.07 - 0.5},
            {-3.0, l - 0.06 - 0.5},    {0.0, l - 0.5},         {3.5, l - 0.0875 - 0.5},
            {4.0, l - 0.1 - 0.5},      {4.00001, l - 0.1},     {4.50001, l - 0.1}};
}

// One complete run, kept together so that a test can look at the generator afterwards. The ground
// is a member because the generator is handed its address, so it has to live as long as the
// generator is used.
struct TRun {
    TlistSezione ground;
    TSectionGenerator gen;
    bool ok = false;

    // The order matters: the edit works on a filled template and comes before the generation, so
    // it may change single keys or replace the whole template, as the cut tests do. The default
    // edit is an empty std::function, which would throw if called, hence the test before the call.
    TRun(const TPoints &groundPoints, double axisLevel, const std::function<void(TRoadTemplate &)> &edit = {})
    {
        fillGround(ground, groundPoints);
        gen.tpl = plainTemplate();
        if (edit)
            edit(gen.tpl);
        // With a template number of 0, GenerateSection stops at once with "Numero sezione non
        // valido", so every full run has to set one. Tests that call a single side or only
        // classify the section do without it.
        gen.templateNumber = 1;
        gen.SetMountContext(&ground, roadData(), axisLevel);
        // The result is stored and not asserted, because several tests expect a failed run and
        // then check what it left behind.
        ok = gen.GenerateSection();
    }
    TPoints points() const { return pointsOf(gen.GeneratedLayer()); }
};

} // namespace

// Two fill slopes on level ground, the base for the tests that follow: nine platform points plus
// one toe on each side.
TEST(SectionGenerator, FlatGroundFillsBothSidesDownToTheGround)
{
    TRun run({{-50, 100}, {50, 100}}, 102.0);
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    EXPECT_EQ(run.gen.road.SectionKind, kKindFillBoth);
    // Left toe: 1.93 down at 0.4 is 4.825 out; right toe: 1.9 down at 0.5 is 3.8 out.
    TPoints expected = plainPlatform(102.0);
    // The toes go in at the two ends so that the expected list keeps its left-to-right order:
    // -8.82501 on the left and 8.30001 on the right.
    expected.insert(expected.begin(), {-4.00001 - 4.825, 100.0});
    expected.emplace_back(4.50001 + 3.8, 100.0);
    expectPoints(run.points(), expected);
    EXPECT_EQ(run.gen.GenerationReport(), kFillHeading + kFillHeading);
    // The road record holds distances from the axis without a sign, so the left edge is 4.00001
    // although its point lies at -4.00001. In a fill the slope edge includes the berm, while the
    // pavement width stops at the shoulder: 3.0 + 0.5 on the left and 3.5 + 0.5 on the right.
    EXPECT_NEAR(run.gen.road.LeftSlopeEdge, 4.00001, 1e-12);
    EXPECT_NEAR(run.gen.road.RightSlopeEdge, 4.50001, 1e-12);
    EXPECT_NEAR(run.gen.road.LeftPavementWidth, 3.5, 1e-12);
    EXPECT_NEAR(run.gen.road.RightPavementWidth, 4.0, 1e-12);
    EXPECT_TRUE(run.gen.road.LeftVerge);
    EXPECT_FALSE(run.gen.road.RightWall);
}

TEST(SectionGenerator, SlopeMeetsRisingAndFallingGroundWhereTheyCross)
{
    // Right: ground rising 5 % from the axis; left: a valley whose floor steps down 0.8 m
    // between -6 and -6.00001, so the left slope crosses the step's lower floor.
    TRun run({{-30, 98.8}, {-6.00001, 98.8}, {-6, 99.6}, {0, 100}, {20, 101}}, 102.0);
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    EXPECT_EQ(run.gen.road.SectionKind, kKindFillBoth);
    const TPoints pts = run.points();
    // Right: 101.9 - 0.5 (x - 4.50001) = 100 + 0.05 x.
    const double xr = (101.9 + 0.5 * 4.50001 - 100.0) / 0.55;
    EXPECT_NEAR(pts.back().first, xr, 1e-9);
    EXPECT_NEAR(pts.back().second, 100.0 + 0.05 * xr, 1e-9);
    // Left: from 101.93 at 4.00001 down at 0.4 to the floor 98.8: 3.13 / 0.4 = 7.825 out.
    EXPECT_NEAR(pts.front().first, -(4.00001 + 7.825), 1e-9);
    EXPECT_NEAR(pts.front().second, 98.8, 1e-9);
}

// Tests the classification alone. ClassifySection needs the template and the mount context, but
// neither a template number nor a generated line.
TEST(SectionGenerator, KindFollowsTheHeightOfEachPlatformEdgeAboveTheGround)
{
    struct TCase {
        const char *name;
        TPoints ground;
        double level;
        int kind;
    };
    // Edge tops lie 0.07 (left) and 0.1 (right) below the axis level; the ground is tested at
    // the berm's edge, -4.0 and 4.5.
    const TCase cases[] = {
        {"fill both", {{-50, 100}, {50, 100}}, 100.2, kKindFillBoth},
        {"right in cut", {{-50, 99}, {0, 99}, {4.5, 101}, {50, 101}}, 100.5, kKindCutRight},
        {"left in cut", {{-50, 101}, {-4, 101}, {0, 99}, {50, 99}}, 100.5, kKindCutLeft},
        {"cut both", {{-50, 100}, {50, 100}}, 99.0, kKindCutBoth},
        {"viaduct", {{-50, 100}, {50, 100}}, 120.1, kKindViaduct},
        {"tunnel wins over viaduct", {{-50, 50}, {-4, 50}, {4.5, 160}, {50, 160}}, 130.0, kKindTunnel},
        {"ground too short", {{-3, 100}, {3, 100}}, 102.0, kKindNone},
    };
    // Worked for the less obvious rows. "Right in cut" at 100.5 has its right edge top at 100.4
    // under ground at 101 and its left one at 100.43 over 99. "Viaduct" at 120.1 puts the edges
    // 20.03 and 20.0 over the ground, at the limit of 20. In the tunnel row the left edge stands
    // 79.93 over the ground while the right one lies 30.1 under it, so one deep side is enough.
    // "Ground too short" covers neither -4.0 nor 4.5.
    for (const TCase &c : cases) {
        TlistSezione ground;
        fillGround(ground, c.ground);
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        gen.SetMountContext(&ground, roadData(), c.level);
        EXPECT_EQ(gen.ClassifySection(), c.kind) << c.name;
    }
}

// Three ways to stop before either side is generated, each with its own text. Both missing ground
// strips are reported in one run, the right one before the left.
TEST(SectionGenerator, ProblemsBeforeTheSidesAreReportedAndGenerateNothing)
{
    {
        TRun run({{-3, 100}, {3, 100}}, 102.0);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.gen.road.SectionKind, kKindNone);
        EXPECT_EQ(run.gen.GenerationReport(),
                  QStringLiteral("Fascia terreno a destra della sezione insufficiente\r\n"
                                 "Fascia terreno a sinistra della sezione insufficiente\r\n"));
        EXPECT_EQ(run.gen.GeneratedLayer().count(), 0);
    }
    {
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        gen.templateNumber = 1;
        // A null ground is an accepted input of SetMountContext: the problem comes out as a report
        // line and a false result when the section is generated.
        gen.SetMountContext(nullptr, roadData(), 102.0);
        EXPECT_FALSE(gen.GenerateSection());
        EXPECT_EQ(gen.GenerationReport(), QStringLiteral("Strato terreno non definito\r\n"));
    }
    {
        // Without a template the earlier result stays as it was.
        TRun run({{-50, 100}, {50, 100}}, 102.0);
        const int before = run.gen.GeneratedLayer().count();
        // The template number is checked before anything is reset. Only the report is replaced,
        // without the line end that the other messages carry, while the points and the kind of the
        // good run stay. A caller that ignores the false result would still see that earlier
        // section.
        run.gen.templateNumber = 0;
        EXPECT_FALSE(run.gen.GenerateSection());
        EXPECT_EQ(run.gen.GenerationReport(), QStringLiteral("Numero sezione non valido"));
        EXPECT_EQ(run.gen.GeneratedLayer().count(), before);
        EXPECT_EQ(run.gen.road.SectionKind, kKindFillBoth);
    }
}

// The left slope is the bad one, yet the report holds a single heading: the right side, which runs
// first, already checks both slopes and stops. The left side never starts, so its heading is
// missing. The kind also falls back to kKindNone, although this ground and level would classify as
// a fill on both sides.
TEST(SectionGenerator, ABadSlopeOfEitherSideFailsTheFirstSide)
{
    TRun run({{-50, 100}, {50, 100}}, 102.0, [](TRoadTemplate &t) { t.SetValue("SCARPARILEVATOSX@", 0); });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.gen.road.SectionKind, kKindNone);
    EXPECT_EQ(run.gen.GenerationReport(), kFillHeading + QStringLiteral("Pend. scarpata Sx rilevato errata\r\n"));
    // The right side stopped before its platform.
    EXPECT_EQ(run.gen.GeneratedLayer().count(), 0);
}

// The right slope would need to reach 8.30001, but the survey ends at 6. It is cut off there at
// 101.9 - 0.5 x 1.49999 = 101.150005, hanging above the ground. This is only a warning: the run
// succeeds and the left side still follows, as the second heading shows.
TEST(SectionGenerator, SlopeThatMissesTheSurveyedGroundEndsAtItsLastOffset)
{
    TRun run({{-50, 100}, {6, 100}}, 102.0);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.gen.GenerationReport(),
              kFillHeading + QStringLiteral("La scarpa destra non interseca il terreno\r\n") + kFillHeading);
    const TPoints pts = run.points();
    EXPECT_NEAR(pts.back().first, 6.0, 1e-9);
    EXPECT_NEAR(pts.back().second, 101.9 - 0.5 * (6.0 - 4.50001), 1e-9);
}

TEST(SectionGenerator, EdgeGutterAndBerm)
{
    TRun run({{-50, 100}, {50, 100}}, 102.0, [](TRoadTemplate &t) {
        t.SetValue("FLAGCUNETTARILDX@", 1);
        t.SetValue("LARGCUNETTARIL@", 0.5);
        t.SetValue("SPESSCUNETTARIL@", 0.1);
        t.SetValue("PENDCUNETTARIL@", 0.2);
    });
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    TPoints pts = run.points();
    // Right of the shoulder point (4.0): the gutter's top at the edge, its floor D = 0.2 below
    // the surface at 0.5 out, its outer face and the berm.
    const TPoints right(pts.end() - 5, pts.end());
    // The gutter's outer face is a step at one offset, and the 1e-10 between its two points only
    // fixes which comes first. The slope starts from the shifted berm at 5.00001 and needs the
    // same 3.8 as on the plain platform, which puts the toe at 8.80001.
    expectPoints(right, {{4.00001, 101.8}, {4.50001, 101.7}, {4.50001 + 1e-10, 101.9}, {5.00001, 101.9},
                         {5.00001 + 3.8, 100.0}});
    EXPECT_NEAR(run.gen.road.RightSlopeEdge, 5.00001, 1e-12);
}

// Each full stretch falls 1.0 at slope 0.5, which is 2.0 out, and a level bench of 2.0 follows.
// From 103.9 three stretches bring the line to 100.9 at 16.50001 after the third bench. The last
// 0.9 needs only 1.8 more, so the final stretch ends on the ground before a full bench height.
TEST(SectionGenerator, BenchesMakeAStaircaseDownToTheGround)
{
    TRun run({{-50, 100}, {50, 100}}, 104.0, [](TRoadTemplate &t) {
        t.SetValue("FLAGBANCARILEVATODX@", 1);
        t.SetValue("LBANCARILEVATO@", 2.0);
        t.SetValue("HBANCARILEVATO@", 1.0);
        // A wall is never placed when the ground is met beyond the first stretch.
        t.SetValue("CRITERIORILEVATODX@", 1);
        t.SetValue("HMAXRILEVATODX@", 1.0);
    });
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    TPoints pts = run.points();
    const TPoints right(pts.end() - 8, pts.end());
    expectPoints(right, {{4.50001, 103.9},
                         {6.50001, 102.9},
                         {8.50001, 102.9},
                         {10.50001, 101.9},
                         {12.50001, 101.9},
                         {14.50001, 100.9},
                         {16.50001, 100.9},
                         {16.50001 + 1.8, 100.0}});
    EXPECT_FALSE(run.gen.road.RightWall);
}

// The ditch is added outside the toe only if it can close again on the ground. If it cannot, the
// whole ditch is dropped and not just its outer side, the toe stays the last point, and the run
// still succeeds with a line in the report.
TEST(SectionGenerator, ToeDitchFollowsTheSlopeOrIsLeftOut)
{
    // Builds the template edit for one outer slope. The slope is captured by value because the
    // returned edit is called after this outer lambda has finished.
    auto ditch = [](double outerSlope) {
        return [outerSlope](TRoadTemplate &t) {
            t.SetValue("FLAGFOSSORILEVDX@", 1);
            t.SetValue("RILEVFOSSOB1@", 0.5);
            t.SetValue("RILEVFOSSOB2@", 1.0);
            t.SetValue("RILEVFOSSOP1@", 1.0);
            t.SetValue("RILEVFOSSOP2@", outerSlope);
        };
    };
    {
        TRun run({{-50, 100}, {50, 100}}, 102.0, ditch(1.0));
        ASSERT_TRUE(run.ok);
        TPoints pts = run.points();
        const TPoints right(pts.end() - 4, pts.end());
        // From the toe at 8.30001 the inner side goes 0.5 out and 0.5 down, the floor runs 1.0 at
        // 99.5, and the outer side climbs at 1.0 the same 0.5 back to the ground, ending at
        // 10.30001.
        expectPoints(right, {{8.30001, 100.0}, {8.80001, 99.5}, {9.80001, 99.5}, {10.30001, 100.0}});
        EXPECT_EQ(run.gen.GenerationReport(), kFillHeading + kFillHeading);
    }
    {
        // A level outer side never climbs back to the ground.
        TRun run({{-50, 100}, {50, 100}}, 102.0, ditch(0.0));
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.gen.GenerationReport(),
                  kFillHeading + QStringLiteral("Fosso con dimensioni / pendenze non congruenti\r\n") + kFillHeading);
        const TPoints pts = run.points();
        EXPECT_NEAR(pts.back().first, 8.30001, 1e-9);
        EXPECT_NEAR(pts.back().second, 100.0, 1e-9);
    }
}

// Criterion 1 limits how far out the slope may go, criterion 2 fixes how high over the ground it
// stops, and criterion 0 ignores HMAX. In every wall case the slope ends above the ground and a
// second point 1e-5 further out drops straight down to it.
TEST(SectionGenerator, ToeWallByFootprintOrFixedHeight)
{
    struct TCase {
        const char *name;
        int criterion;
        double hmax;
        bool wall;
        TPoints toe;       // the slope's last points
        double wallHeight; // HTMURO + drop from the slope's end to the ground
    };
    // Edge top 105.9 above flat ground at 100: a fill of 5.9.
    const TCase cases[] = {
        {"footprint 2 m", 1, 2.0, true, {{6.50001, 104.9}, {6.50002, 100.0}}, 0.8 + 4.9},
        {"wall 3 m high", 2, 3.0, true, {{10.30001, 103.0}, {10.30002, 100.0}}, 0.8 + 3.0},
        {"fill lower than the wall", 2, 8.0, false, {{4.50001, 105.9}, {4.50001 + 11.8, 100.0}}, 0.0},
        {"no wall", 0, 1.0, false, {{4.50001, 105.9}, {4.50001 + 11.8, 100.0}}, 0.0},
    };
    // Footprint 2 m: the slope from 105.9 at 4.50001 falls 1.0 and stops at 104.9, leaving 4.9 to
    // the ground. Wall 3 m high: the slope falls 2.9 in 5.8 and stops at 103.0, offset 10.30001. A
    // fixed height of 8.0 exceeds the fill of 5.9, so the slope runs its full 11.8 to the ground
    // and no wall is placed.
    for (const TCase &c : cases) {
        TlistSezione ground;
        fillGround(ground, {{-50, 100}, {50, 100}});
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        setAll(gen.tpl, {{"CRITERIORILEVATODX@", c.criterion}, {"HMAXRILEVATODX@", c.hmax}, {"RILMUROTESTA@", 0.3},
                         {"RILCPENDESTRMURO@@", 0.1}, {"RILlARGDRENO", 0.4}, {"RILBSCARPAMURO@", 0.6}});
        gen.SetMountContext(&ground, roadData(), 106.0);
        // The side is called directly, so neither the classification nor a template number is
        // involved, and the generated line holds the right side only.
        ASSERT_TRUE(gen.GenerateEmbankmentSide(kSideRight)) << c.name;
        const TPoints pts = pointsOf(gen.GeneratedLayer());
        expectPoints(TPoints(pts.end() - 2, pts.end()), c.toe);
        EXPECT_EQ(gen.road.RightWall, c.wall) << c.name;
        if (c.wall) {
            EXPECT_NEAR(gen.road.RightWallHeight, c.wallHeight, 1e-9) << c.name;
            EXPECT_NEAR(gen.road.RightWallLevel, 100.0 - 0.8, 1e-9) << c.name;
            // The offset adds up from the end of the slope: head 0.3, batter 0.1 times the wall
            // height, drain 0.4 and footing 0.6. For the 2 m footprint that is 6.50001 + 0.3 +
            // 0.57 + 0.4 + 0.6 = 8.37001. The wall height counts the 0.8 below the ground, and the
            // wall level is measured down to that same depth.
            EXPECT_NEAR(gen.road.RightWallOffset, c.toe[0].first + 0.3 + 0.1 * c.wallHeight + 0.4 + 0.6, 1e-9)
                << c.name;
        }
    }
}

// The wall is part of the geometry and is placed in both runs, but its record for the wall
// calculation is filled only when the road data exist. The two runs differ in Exists and the
// crossfalls.
TEST(SectionGenerator, ToeWallGetsItsWallRecordOnlyWithRoadData)
{
    for (const bool exists : {true, false}) {
        TlistSezione ground;
        fillGround(ground, {{-50, 100}, {50, 100}});
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        // The embankment and cut soils get different values for every property, so a property read
        // from the wrong group would show in the layer checks below.
        setAll(gen.tpl, {{"CRITERIORILEVATODX@", 1},      {"HMAXRILEVATODX@", 2.0},     {"RILMUROTESTA@", 0.3},
                         {"RILCPENDESTRMURO@@", 0.1},     {"RILlARGDRENO", 0.4},        {"RILBSCARPAMURO@", 0.6},
                         {"RILB1SCARPAMURO@", 0.7},       {"RILHFONDAZIONE@", 0.6},     {"RILHMAGRO", 0.15},
                         {"CARICODISTR@", 2000},          {"GEOT_PESOTERR_RIL", 1800},  {"GEOT_ANG_ATTR_TERR_RIL", 33},
                         {"GEOT_COES_TERR_RIL", 0.1},     {"GEOT_ANG_ATTRW_TERR_RIL", 34},
                         {"GEOT_COESW_TERR_RIL", 0.2},    {"GEOT_PESOTERR_TRINC", 1900},
                         {"GEOT_ANG_ATTR_TERR_TRINC", 30}, {"GEOT_COES_TERR_TRINC", 0.3},
                         {"GEOT_ANG_ATTRW_TERR_TRINC", 25}, {"GEOT_COESW_TERR_TRINC", 0.5}});
        gen.templateNumber = 1;
        TSectionRoadData r = roadData();
        r.Exists = exists;
        r.RightCrossfall = exists ? -0.025 : 0.0;
        r.LeftCrossfall = exists ? -0.02 : 0.0;
        gen.SetMountContext(&ground, r, 106.0);
        ASSERT_TRUE(gen.GenerateSection()) << gen.GenerationReport().toStdString();
        EXPECT_TRUE(gen.road.RightWall);
        const TSectionWallData &w = gen.WallData();
        EXPECT_FALSE(w.LeftExists);
        EXPECT_EQ(w.LeftWallType, 1);
        EXPECT_EQ(w.RightWallType, 1);
        if (!exists) {
            EXPECT_FALSE(w.RightExists);
            // Without road data there is nothing more to compare. The wall types keep their value
            // of 1, which alone says nothing about whether a wall exists.
            continue;
        }
        // Wall 0.8 + 4.9 high, its top at 104.9; the drain's outer edge 0.4 beyond the wall's
        // foot point at 6.50002; the slope starts at 4.50001 on level 105.9.
        ASSERT_TRUE(w.RightExists);
        ASSERT_EQ(w.RightGroundCount, 3);
        const double r0 = 6.50002 + 0.4;
        // The record uses its own frame: x runs from the drain's outer edge at 6.90002 back
        // towards the axis, and y is measured from the wall's top at 104.9. The drain's inner edge
        // is then (0.4, 0), the start of the slope (2.40001, 1.0), and the third point (6.90002,
        // 1.0) lies above the road axis at the level of the slope's start.
        const double expected[3][2] = {{0.4, 0.0}, {r0 - 4.50001, 1.0}, {r0, 1.0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(w.RightGround[i].x, expected[i][0], 1e-9) << i;
            EXPECT_NEAR(w.RightGround[i].y, expected[i][1], 1e-9) << i;
        }
        // In the paired arrays index 0 is the left wall and index 1 the right one. The foot is
        // thicker than the head by batter times height, 0.3 + 0.57 = 0.87. The footing height is
        // the foundation less the lean concrete layer, 0.6 - 0.15 = 0.45, and the soil height of
        // 1.25 matches 0.8 + 0.45.
        EXPECT_NEAR(w.HeadThickness[1], 0.3, 1e-12);
        EXPECT_NEAR(w.FootThickness[1], 0.3 + 0.1 * 5.7, 1e-9);
        EXPECT_NEAR(w.WallHeight[1], 5.7, 1e-9);
        EXPECT_NEAR(w.FootingHeight[1], 0.45, 1e-12);
        EXPECT_NEAR(w.SoilHeight[1], 1.25, 1e-12);
        EXPECT_NEAR(w.DownhillFootingWidth[1], 0.6, 1e-12);
        EXPECT_NEAR(w.UphillFootingWidth[1], 0.7, 1e-12);
        EXPECT_NEAR(w.DistributedLoad[1], 2000.0, 1e-12);
        // Layer 2 is the fill behind the wall: its thickness is the wall's height less the 0.8
        // below the ground, and it takes the RIL soil values. Layer 3 below it has a fixed 10.0
        // and the TRINC values. Layer 0 keeps a thickness of zero.
        EXPECT_NEAR(w.LayerThickness[2], 4.9, 1e-9);
        EXPECT_NEAR(w.LayerThickness[3], 10.0, 1e-12);
        EXPECT_NEAR(w.LayerUnitWeight[2], 1800.0, 1e-9);
        EXPECT_NEAR(w.LayerFrictionAngle[2], 33.0, 1e-9);
        EXPECT_NEAR(w.LayerCohesion[2], 0.1, 1e-12);
        EXPECT_NEAR(w.LayerFrictionAngle2[2], 34.0, 1e-9);
        EXPECT_NEAR(w.LayerCohesion2[2], 0.2, 1e-12);
        EXPECT_NEAR(w.LayerUnitWeight[3], 1900.0, 1e-9);
        EXPECT_NEAR(w.LayerFrictionAngle[3], 30.0, 1e-9);
        EXPECT_NEAR(w.LayerCohesion[3], 0.3, 1e-12);
        EXPECT_NEAR(w.LayerFrictionAngle2[3], 25.0, 1e-9);
        EXPECT_NEAR(w.LayerCohesion2[3], 0.5, 1e-12);
        EXPECT_DOUBLE_EQ(w.LayerThickness[0], 0.0);
    }
}

TEST(SectionGenerator, MedianSidewalkAndWideningShapeThePlatform)
{
    TRun run({{-50, 100}, {50, 100}}, 102.0, [](TRoadTemplate &t) {
        t.SetValue("SPARTITRAFFICO@", 2.0);
        t.SetValue("HMARCSPARTIT@", 0.2);
        t.SetValue("HCASSONSPARTIT@", 0.3);
        t.SetValue("MARCIAPIEDEDX@", 1.5);
        t.SetValue("HMARCIAPIEDEDX@", 0.15);
        t.SetValue("HFONDOMARCIAPIEDEDX@", 0.1);
        t.SetValue("FLAG_ALLCURVA", 0);
    });
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    // Carriageway axis level 101.8; median half width 1; the right lane runs from 1 to 4.5,
    // the shoulder to 5.0, the level sidewalk to 6.5 lifted 0.1 over its formation; the edge
    // top is the sidewalk's top, 101.8 - 0.025 x 4.0 + 0.15.
    const double l0 = 101.8;
    const double s = l0 - 0.1;
    TPoints pts = run.points();
    // The axis point has an offset of exactly 0.0, so comparing without a tolerance is enough to
    // cut off the left half. The assertion that follows keeps a missing axis from giving an empty
    // list and a misleading size error.
    const auto axis = std::find_if(pts.begin(), pts.end(), [](const auto &p) { return p.first == 0.0; });
    ASSERT_NE(axis, pts.end());
    const TPoints right(axis, pts.end());
    // In numbers: the formation is 101.5 under the median and steps to 101.3 at its edge. It falls
    // to 101.2 at the shoulder and rises to 101.3 under the sidewalk, which is level. The
    // sidewalk's top is 101.85, and the remaining 1.85 at slope 0.5 needs 3.7 to reach the ground
    // at 10.70001. The pavement width counts half the median as well: 1.0 + 3.5 + 0.5 + 1.5.
    expectPoints(right, {{0.0, l0 - 0.3},
                         {1.0, l0 - 0.3},
                         {1.00001, l0 - 0.5},
                         {4.5, l0 - 0.0875 - 0.5},
                         {5.0, s - 0.5},
                         {5.00001, s - 0.5 + 0.1},
                         {6.5, s - 0.5 + 0.1},
                         {6.50001, s + 0.15},
                         {7.00001, s + 0.15},
                         {7.00001 + (s + 0.15 - 100.0) / 0.5, 100.0}});
    EXPECT_NEAR(run.gen.road.RightPavementWidth, 6.5, 1e-12);
}

TEST(SectionGenerator, WideningIsKeptOnlyWhenTheTemplateAsksForIt)
{
    for (const int keep : {0, 1}) {
        TlistSezione ground;
        fillGround(ground, {{-50, 100}, {50, 100}});
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        gen.tpl.SetValue("FLAG_ALLCURVA", keep);
        gen.templateNumber = 1;
        TSectionRoadData r = roadData();
        r.RightWidening = 1.0;
        gen.SetMountContext(&ground, r, 102.0);
        ASSERT_TRUE(gen.GenerateSection());
        EXPECT_DOUBLE_EQ(gen.road.RightWidening, keep ? 1.0 : 0.0);
        EXPECT_NEAR(gen.road.RightPavementWidth, keep ? 5.0 : 4.0, 1e-12);
    }
}

// A preview needs no mount context: the generator works on its own flat ground at 100 and on a
// crossfall that rises to the left and falls to the right.
TEST(SectionGenerator, PreviewIsAFillOnTheFlatGround)
{
    // The cut page's level would make a cut, but with a margin off the preview is a fill; the
    // fill side then lifts the axis to 103 plus the highest wall of the template.
    TSectionGenerator gen;
    gen.tpl = plainTemplate();
    setAll(gen.tpl, {{"FLAG_MARGINESX", 0}, {"HMAXRILEVATODX@", 2.0}, {"ASINO@", 0}});
    gen.templateNumber = 1;
    gen.previewMode = true;
    // Setting the page only chooses a starting level. GenerateSection replaces it later, so
    // projectAxisLevel has to be read before and after the run to see both values.
    gen.SetPreviewAxisLevel(TSectionGenerator::EPreviewPage::Cut);
    EXPECT_DOUBLE_EQ(gen.projectAxisLevel, 90.0);
    ASSERT_TRUE(gen.GenerateSection()) << gen.GenerationReport().toStdString();
    EXPECT_EQ(gen.road.SectionKind, kKindFillBoth);
    // The extra 1.0 over 103 matches HMAXRILEVATODX@ 2.0 times the right fill slope 0.5, and it is
    // added even though the criterion places no wall here. The slope is then long enough to be
    // seen: 3.9 / 0.5 = 7.8 from the berm at 4.50001.
    EXPECT_DOUBLE_EQ(gen.projectAxisLevel, 104.0);
    EXPECT_EQ(gen.GroundLayer(), &gen.PreviewGround());
    const TPoints pts = pointsOf(gen.GeneratedLayer());
    // Left: no margin, the line ends on top of the platform edge (crossfall +2.5 % preview).
    EXPECT_NEAR(pts.front().first, -3.50001, 1e-9);
    EXPECT_NEAR(pts.front().second, 104.0 + 0.025 * 3.5, 1e-9);
    EXPECT_NEAR(gen.road.LeftSlopeEdge, 3.50001, 1e-12);
    // Right: down to the preview ground at 100.
    EXPECT_NEAR(pts.back().second, 100.0, 1e-9);
    EXPECT_NEAR(pts.back().first, 4.50001 + (104.0 - 0.1 - 100.0) / 0.5, 1e-9);
}

// A failure halfway through the section. Unlike a bad slope value, which is caught before the
// platform, the missing ground shows up only when the slope looks for its toe, so the platform
// points are already in the line.
TEST(SectionGenerator, SideWithoutGroundToMeetFailsAndStopsTheRun)
{
    // One ground point answers the kind test at the right berm's edge but gives the slope no
    // stretch to meet; the left margin is off so the kind needs no ground there.
    TRun run({{4.5, 100}}, 102.0, [](TRoadTemplate &t) { t.SetValue("FLAG_MARGINESX", 0); });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.gen.road.SectionKind, kKindNone);
    EXPECT_EQ(run.gen.GenerationReport(), kFillHeading + QStringLiteral("Fascia destra terreno troppo stretta\r\n"));
    // The right platform stays; the left side never ran.
    const TPoints pts = run.points();
    ASSERT_FALSE(pts.empty());
    // The line begins at the axis because no left point was added. The kind is reset and the
    // result is false, so the points that remain must not be taken for a finished section.
    EXPECT_NEAR(pts.front().first, 0.0, 1e-12);
    EXPECT_NEAR(pts.back().first, 4.50001, 1e-12);
}

// The mirrored case on sloping ground, where the ground's level depends on which offset it is read
// at. The slope falls 0.8 over the 2 m footprint and stops at 105.13.
TEST(SectionGenerator, LeftToeWallStandsOnTheGroundOfTheLeftSide)
{
    // Ground rising 2 % left to right; the left edge top is 106 - 0.07 = 105.93 at 3.5 and the
    // slope (0.4) starts from the berm at 4.00001; a 2 m footprint stops it at 6.00001.
    TlistSezione ground;
    fillGround(ground, {{-50, 99}, {50, 101}});
    TSectionGenerator gen;
    gen.tpl = plainTemplate();
    setAll(gen.tpl, {{"CRITERIORILEVATOSX@", 1}, {"HMAXRILEVATOSX@", 2.0}});
    gen.SetMountContext(&ground, roadData(), 106.0);
    ASSERT_TRUE(gen.GenerateEmbankmentSide(kSideLeft));
    // The ground is taken below the slope's end at 6.00001, not at the offset of the dropped
    // point, which is 1e-5 further out. The two readings differ by 2e-7, more than the tolerance
    // allows, so this choice is checked too. It gives about 99.88 and a wall height of about 6.05.
    const double zg = 100.0 - 0.02 * 6.00001;
    const TPoints pts = pointsOf(gen.GeneratedLayer());
    expectPoints(TPoints(pts.begin(), pts.begin() + 2), {{-6.00002, zg}, {-6.00001, 105.93 - 0.8}});
    EXPECT_TRUE(gen.road.LeftWall);
    EXPECT_FALSE(gen.road.RightWall);
    EXPECT_NEAR(gen.road.LeftWallHeight, 0.8 + (105.13 - zg), 1e-9);
    EXPECT_NEAR(gen.road.LeftWallLevel, zg - 0.8, 1e-9);
}

// ---- the cut side ------------------------------------------------------------------------

namespace {

// The counterpart of the fill heading, once for each cut side. A mixed section reports one of
// each, and their order shows which side ran first.
const QString kCutHeading = QStringLiteral("GENERAZIONE TRINCEA :\r\n");

// The plain template with cut slopes 0.5 (left) and 1.0 (right), no gutter, benches, ditch or
// wall; wall head 0.4, batter 0.1, footing 0.5 uphill and 0.8 downhill.
TRoadTemplate cutTemplate()
{
    // Built on the plain template, so the fill keys stay valid and the same template serves
    // sections with a cut on one side and a fill on the other. All cut options start switched off,
    // and a test turns on only what it is about.
    TRoadTemplate t = plainTemplate();
    setAll(t, {{"SCARPATRINCEASX@", 0.5}, {"SCARPATRINCEADX@", 1.0}, {"CRITERIOTRINCEASX@", 0},
               {"CRITERIOTRINCEADX@", 0}, {"HMAXTRINCEASX@", 0}, {"HMAXTRINCEADX@", 0}, {"RAPPHMUROSX@", 0},
               {"RAPPHMURODX@", 0}, {"HCUNETTA@", 0}, {"HFCUNETTA@", 0}, {"HSTESTACUNETTA@", 0},
               {"FLAGBANCATRINCEASX@", 0}, {"FLAGBANCATRINCEADX@", 0}, {"FLAGFOSSOTRINCSX@", 0},
               {"FLAGFOSSOTRINCDX@", 0}, {"TRINCSPESMUROTESTA@", 0.4}, {"TRINCPENDESTRMURO@", 0.1},
               {"TRINCB1SCARPAMURO@", 0.5}, {"TRINCBSCARPAMURO@", 0.8}, {"PENDSCAVOMUROTRINC@", 0},
               {"LARGSCAVOMUROTRINC@", 0}});
    return t;
}

// The right platform of the plain template at axis level 99: the axis, lane and shoulder
// points on the formation 0.5 under the surface.
const TPoints kRightPlatform99 = {{0.0, 98.5}, {3.5, 98.4125}, {4.0, 98.4}};

// Like TRun but for a single side. GenerateCutSide is called directly, without classification,
// template number or wall records, so ok speaks for the right side alone. A test that wants a
// record calls BuildWallData itself.
struct TCutRun {
    TlistSezione ground;
    TSectionGenerator gen;
    bool ok = false;

    // Only the right side, on `groundPoints`, axis level 99.
    TCutRun(const TPoints &groundPoints, const std::function<void(TRoadTemplate &)> &edit)
    {
        fillGround(ground, groundPoints);
        gen.tpl = cutTemplate();
        if (edit)
            edit(gen.tpl);
        gen.SetMountContext(&ground, roadData(), 99.0);
        ok = gen.GenerateCutSide(kSideRight);
    }
    TPoints points() const { return pointsOf(gen.GeneratedLayer()); }
    // The points beyond the platform.
    TPoints outer() const
    {
        // points() builds a new vector on every call, so the result is kept in a local: begin()
        // and end() have to come from the same one. The first three points are skipped by count,
        // which presumes that the platform is complete.
        const TPoints all = points();
        return TPoints(all.begin() + static_cast<std::ptrdiff_t>(kRightPlatform99.size()), all.end());
    }
};

} // namespace

// In a cut there is no berm, and the slope starts right at the shoulder. The right slope climbs
// 1.1 at 1.0 to 5.1, the left one 1.07 at 0.5, which is 2.14, to 5.64.
TEST(SectionGeneratorCut, ShallowCutRisesFromThePlatformToTheGroundOnBothSides)
{
    // The edit replaces the whole template, so the values TRun put in first have no effect.
    TRun run({{-50, 100}, {50, 100}}, 99.0, [](TRoadTemplate &t) { t = cutTemplate(); });
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    EXPECT_EQ(run.gen.road.SectionKind, kKindCutBoth);
    EXPECT_EQ(run.gen.GenerationReport(), kCutHeading + kCutHeading);
    // Right: the edge top 98.9 at 4.0, 1.1 to climb at 1.0; left: 98.93 at 3.5, 1.07 at 0.5.
    expectPoints(run.points(), {{-5.64, 100.0},
                                {-3.50001, 98.93},
                                {-3.5, 98.43},
                                {-3.0, 98.44},
                                {0.0, 98.5},
                                {3.5, 98.4125},
                                {4.0, 98.4},
                                {4.00001, 98.9},
                                {5.1, 100.0}});
    // In a cut the slope edge is the nominal platform edge, 4.0 and 3.5. The drawn point stands
    // 1e-5 further out only to keep the vertical face up from the formation apart from the
    // platform's last point.
    EXPECT_NEAR(run.gen.road.RightSlopeEdge, 4.0, 1e-12);
    EXPECT_NEAR(run.gen.road.LeftSlopeEdge, 3.5, 1e-12);
    EXPECT_FALSE(run.gen.road.RightWall);
    EXPECT_FALSE(run.gen.road.LeftWall);
}

TEST(SectionGeneratorCut, GutterWidthAndShoulderSetWhereTheSlopeStarts)
{
    struct TCase {
        const char *name;
        double b2;
        TPoints outer;
        double slopeEdge;
    };
    // Gutter floor 0.05 over the formation (98.45); walls 0.1, B1 0.2, B3 0.2; the slope starts
    // 0.1 over the surface at the edge (99.0) and climbs 1.0 to the ground at 100.
    const TCase cases[] = {
        {"with B2: two walls", 0.3, {{4.00001, 98.45}, {4.9, 98.45}, {4.90001, 99.0}, {5.9, 100.0}}, 4.9},
        {"alla francese: one wall", 0.0, {{4.00001, 98.45}, {4.5, 98.45}, {4.50001, 99.0}, {5.5, 100.0}}, 4.5},
    };
    // With B2 the gutter has two walls: 0.1 + 0.2 + 0.3 + 0.2 + 0.1 = 0.9, so the slope starts at
    // 4.9. With B2 at zero one wall and the middle part fall away, 0.2 + 0.2 + 0.1 = 0.5, and the
    // start moves in to 4.5. Both slopes climb the same 1.0 from 99.0, so their tops differ by the
    // same 0.4.
    for (const TCase &c : cases) {
        TCutRun run({{-50, 100}, {50, 100}}, [&](TRoadTemplate &t) {
            setAll(t, {{"HCUNETTA@", 0.3}, {"SCUNETTA@", 0.1}, {"B1CUNETTA@", 0.2}, {"B2CUNETTA@", c.b2},
                       {"B3CUNETTA@", 0.2}, {"HFCUNETTA@", 0.05}, {"HSTESTACUNETTA@", 0.1}});
        });
        ASSERT_TRUE(run.ok) << c.name;
        expectPoints(run.outer(), c.outer);
        EXPECT_NEAR(run.gen.road.RightSlopeEdge, c.slopeEdge, 1e-12) << c.name;
    }
}

TEST(SectionGeneratorCut, WallAtTheFootByCriterion)
{
    struct TCase {
        const char *name;
        int criterion;
        double hmax;
        double ratio;
        TPoints outer; // after the platform
        double wallHeight;
        int wallType;
    };
    // Ground at 105: the slope from 98.9 at 4.0 meets it 6.1 out at 10.1. The back of the wall
    // rises from (4.9, 98.4) (gabions: from 4.0 + HMAX) with batter 0.1 and meets the ground
    // 0.66 further out, 6.6 over the wall's foot.
    const TCase cases[] = {
        {"footprint within HMAX", 1, 8.0, 50, {{4.00001, 98.9}, {10.1, 105.0}}, 0.0, 1},
        {"ratio 50: half the height, a slope above", 1, 2.0, 50,
         {{5.23, 98.4}, {5.23001, 101.7}, {8.53001, 105.0}}, 3.3, 1},
        {"ratio 96: the whole height", 1, 2.0, 96, {{5.56, 98.4}, {5.56001, 105.0}}, 6.6, 1},
        {"ratio 0, footprint twice HMAX: half", 1, 3.05, 0,
         {{5.23, 98.4}, {5.23001, 101.7}, {8.53001, 105.0}}, 3.3, 1},
        {"fixed height lower than the cut", 2, 2.0, 0, {{5.1, 98.4}, {5.10001, 100.4}, {9.70001, 105.0}}, 2.0, 1},
        {"fixed height above the cut: no wall", 2, 8.0, 0, {{4.00001, 98.9}, {10.1, 105.0}}, 0.0, 1},
        {"gabions as wide as HMAX", 3, 2.0, 0, {{6.0, 98.4}, {6.00001, 100.4}, {10.60001, 105.0}}, 2.0, 3},
        {"no wall", 0, 2.0, 0, {{4.00001, 98.9}, {10.1, 105.0}}, 0.0, 1},
    };
    // The back starts at 4.0 + 0.4 + 0.5 = 4.9. At half height, 3.3, it has moved 0.33 to 5.23,
    // and the slope above climbs the other 3.3 to 8.53001. A ratio of 96 gives the full 6.6 and
    // not 6.336, so a share that near to 100 counts as the whole. The fixed 2.0 ends at 100.4 and
    // leaves 4.6 for the slope. Gabions have a vertical back at 4.0 + 2.0 = 6.0.
    for (const TCase &c : cases) {
        TCutRun run({{-50, 105}, {50, 105}}, [&](TRoadTemplate &t) {
            setAll(t, {{"CRITERIOTRINCEADX@", c.criterion}, {"HMAXTRINCEADX@", c.hmax}, {"RAPPHMURODX@", c.ratio}});
        });
        ASSERT_TRUE(run.ok) << c.name;
        expectPoints(run.outer(), c.outer);
        // The expected height also says whether a wall is due. With a wall, the platform's edge
        // top is missing from the line, which goes from the formation straight to the wall's back.
        const bool wall = c.wallHeight > 0.0;
        EXPECT_EQ(run.gen.road.RightWall, wall) << c.name;
        EXPECT_EQ(run.gen.GenerationReport(), kCutHeading) << c.name;
        if (!wall)
            continue;
        EXPECT_NEAR(run.gen.road.RightWallHeight, c.wallHeight, 1e-9) << c.name;
        EXPECT_NEAR(run.gen.road.RightWallLevel, 98.4, 1e-9) << c.name;
        // The wall's back at its top, where any slope above it starts.
        const double back = c.outer[1].first;
        EXPECT_NEAR(run.gen.road.RightWallOffset, back, 1e-9) << c.name;
        EXPECT_NEAR(run.gen.road.RightSlopeEdge, back, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(run.gen.road.RightWallCutExcavation, 0.0) << c.name;
        // The record of a section cut on the right.
        run.gen.road.SectionKind = kKindCutRight;
        // The side was generated on its own, so the kind is set by hand and the record built
        // separately. Criterion 3 gives wall type 3, the other wall cases type 1.
        run.gen.BuildWallData(kKindCutRight);
        EXPECT_TRUE(run.gen.WallData().RightExists) << c.name;
        EXPECT_EQ(run.gen.WallData().RightWallType, c.wallType) << c.name;
    }
}

// No criterion asks for a wall here, yet one is placed, since a cut slope left hanging below the
// ground would not close the section. A fill that misses the survey only stops at the last offset
// with the same message. The section still counts as generated.
TEST(SectionGeneratorCut, SlopeThatCannotReachTheGroundForcesAWall)
{
    // The surveyed ground ends at 8.0, before the slope's 10.1: the slope is carried to 8.0,
    // reported, and a wall of the whole height (no criterion gives it a share) stands at its
    // foot, its back meeting the ground at 5.56.
    TCutRun run({{-50, 105}, {8, 105}}, {});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.gen.GenerationReport(),
              kCutHeading + QStringLiteral("La scarpa destra non interseca il terreno\r\n"));
    expectPoints(run.outer(), {{5.56, 98.4}, {5.56001, 105.0}});
    EXPECT_TRUE(run.gen.road.RightWall);
    EXPECT_NEAR(run.gen.road.RightWallHeight, 6.6, 1e-9);
}

TEST(SectionGeneratorCut, WallWhoseBackFindsNoGroundFailsTheSide)
{
    // The ground reaches only 4.5: the slope is carried to that end and reported, a wall is
    // forced, and its back, starting at 4.9, lies wholly past the ground's end.
    TCutRun run({{-50, 105}, {4.5, 105}}, {});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.gen.GenerationReport(),
              kCutHeading + QStringLiteral("La scarpa destra non interseca il terreno\r\n")
                  + QStringLiteral("Muro trincea: Fascia destra terreno troppo stretta\r\n"));
    // The platform stays as the failed side left it.
    expectPoints(run.points(), kRightPlatform99);
}

// Only the right side is generated, but a zero slope on the left stops it as well: a cut side
// checks both slopes before it adds any point, which leaves the line empty. Each slope has its own
// message.
TEST(SectionGeneratorCut, BadCutSlopeOfEitherSideFailsTheSide)
{
    struct TCase {
        const char *key;
        const char *line;
    };
    const TCase cases[] = {
        {"SCARPATRINCEASX@", "Pend. scarpata Sx trincea errata"},
        {"SCARPATRINCEADX@", "Pend. scarpata DSx trincea errata"},
    };
    for (const TCase &c : cases) {
        TCutRun run({{-50, 100}, {50, 100}}, [&](TRoadTemplate &t) { t.SetValue(c.key, 0.0); });
        EXPECT_FALSE(run.ok) << c.key;
        EXPECT_EQ(run.gen.GenerationReport(), kCutHeading + QLatin1String(c.line) + QStringLiteral("\r\n")) << c.key;
        EXPECT_EQ(run.gen.GeneratedLayer().count(), 0) << c.key;
    }
}

TEST(SectionGeneratorCut, BenchesAndTopDitch)
{
    // Benches 1.0 high and 2.0 wide on the 1.0 slope from (4.0, 98.9); ground at 102.5 is met
    // on the fourth rise, then a ditch: berm 0.5, inner side 0.5 at 1.0, floor 1.0, outer side
    // climbing 1.0 back to the ground.
    TCutRun run({{-50, 102.5}, {50, 102.5}}, [](TRoadTemplate &t) {
        setAll(t, {{"FLAGBANCATRINCEADX@", 1}, {"LBANCATRINCEA@", 2.0}, {"HBANCATRINCEA@", 1.0},
                   {"FLAGFOSSOTRINCDX@", 1}, {"TRINCFOSSOB0@", 0.5}, {"TRINCFOSSOB1@", 0.5},
                   {"TRINCFOSSOB2@", 1.0}, {"TRINCFOSSOP1@", 1.0}, {"TRINCFOSSOP2@", 1.0}});
    });
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    expectPoints(run.outer(), {{4.00001, 98.9},
                               {5.0, 99.9},
                               {7.0, 99.9},
                               {8.0, 100.9},
                               {10.0, 100.9},
                               {11.0, 101.9},
                               {13.0, 101.9},
                               {13.6, 102.5},
                               {14.1, 102.5},
                               {14.6, 102.0},
                               {15.6, 102.0},
                               {16.1, 102.5}});
    EXPECT_EQ(run.gen.GenerationReport(), kCutHeading);
}

// With the outer side level the floor at 99.5 can never return to the ground at 100. The ditch and
// its berm are left out together, the slope still ends at 5.1, and the side succeeds with a note
// in the report.
TEST(SectionGeneratorCut, TopDitchThatNeverClimbsBackIsLeftOut)
{
    TCutRun run({{-50, 100}, {50, 100}}, [](TRoadTemplate &t) {
        setAll(t, {{"FLAGFOSSOTRINCDX@", 1}, {"TRINCFOSSOB0@", 0.5}, {"TRINCFOSSOB1@", 0.5}, {"TRINCFOSSOB2@", 1.0},
                   {"TRINCFOSSOP1@", 1.0}, {"TRINCFOSSOP2@", 0.0}});
    });
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.gen.GenerationReport(),
              kCutHeading + QStringLiteral("Fosso con dimensioni / pendenze non congruenti\r\n"));
    expectPoints(run.outer(), {{4.00001, 98.9}, {5.1, 100.0}});
}

TEST(SectionGeneratorCut, BackfillBehindTheWall)
{
    struct TCase {
        const char *name;
        double ratio;
        double slope; // of the excavation's back face
        TPoints outer;
        double area;
        std::vector<foundation::TRpoint2D> outline;
    };
    // Ground at 105, criterion 1 with HMAX 2: a half-height wall (back at 5.23001, top 101.7,
    // slope above to 8.53001) or a whole-height one (back at 5.56001, top 105). The floor runs
    // 0.5 beyond the back; the face rises at 2.0 to the finished surface at 105.
    const TCase cases[] = {
        {"half height", 50, 2.0, {{5.73001, 98.4}, {9.03001, 105.0}}, 8.745,
         {{9.03001, 105}, {5.73001, 98.4}, {5.23001, 98.4}, {5.23001, 101.7}, {8.53001, 105}}},
        {"whole height", 96, 2.0, {{6.06001, 98.4}, {9.36001, 105.0}}, (3.8 + 0.5) / 2.0 * 6.6,
         {{9.36001, 105}, {6.06001, 98.4}, {5.56001, 98.4}, {5.56001, 105}}},
        {"face too flat: none", 50, 0.1, {{5.23, 98.4}, {5.23001, 101.7}, {8.53001, 105.0}}, 0.0, {}},
    };
    // Half height: the floor goes from 5.23001 to 5.73001 and the face climbs 6.6 at 2.0, which is
    // 3.3, to 9.03001. The gap widens from 0.5 to 2.15 up to the wall's top and narrows again to
    // 0.5 beside the slope, so the area is 2 x 1.325 x 3.3 = 8.745. A face of 0.1 would need 66 m
    // to reach 105, past the survey's end at 50, so no backfill is made and the wall's own line
    // stays.
    for (const TCase &c : cases) {
        TCutRun run({{-50, 105}, {50, 105}}, [&](TRoadTemplate &t) {
            setAll(t, {{"CRITERIOTRINCEADX@", 1}, {"HMAXTRINCEADX@", 2.0}, {"RAPPHMURODX@", c.ratio},
                       {"LARGSCAVOMUROTRINC@", 0.5}, {"PENDSCAVOMUROTRINC@", c.slope}});
        });
        ASSERT_TRUE(run.ok) << c.name;
        // The platform's outer point is never taken for the floor: the line keeps it and
        // runs from it along the floor.
        expectPoints(run.points(), [&] {
            // When there is a backfill, the section line follows the excavation's floor and face
            // and no longer the wall's back. The wall is then described only by the road record
            // and the outline.
            TPoints all = kRightPlatform99;
            all.insert(all.end(), c.outer.begin(), c.outer.end());
            return all;
        }());
        EXPECT_NEAR(run.gen.road.RightWallCutExcavation, c.area, 1e-9) << c.name;
        // Index 1 is the right side and index 0 the left. The right outline starts at the outer
        // end on the ground, goes down the face, along the floor to the wall, up its back and
        // along any slope above it. The order is part of the check.
        const auto &outline = run.gen.backfill[1];
        ASSERT_EQ(outline.size(), c.outline.size()) << c.name;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            EXPECT_NEAR(outline[i].x, c.outline[i].x, 1e-9) << c.name << " " << i;
            EXPECT_NEAR(outline[i].y, c.outline[i].y, 1e-9) << c.name << " " << i;
        }
        EXPECT_TRUE(run.gen.backfill[0].empty());
    }
}

// The outline on this side runs in the other direction from the one on the right: it begins at the
// foot of the wall, follows the floor outwards, climbs the face and returns along the ground to
// the wall's top.
TEST(SectionGeneratorCut, LeftBackfillRunsFromTheWallOutwards)
{
    // The left side on the same ground: cut slope 0.5 from 98.93 at 3.5 (meets 105 at 15.64);
    // the wall's back rises from (4.4, 98.43) with batter 0.1 to the ground at 4.4 + 0.657;
    // ratio 100: the whole height 6.57, its back at 3.5 + 0.4 + 0.657 + 0.5 + 1e-5.
    TlistSezione ground;
    fillGround(ground, {{-50, 105}, {50, 105}});
    TSectionGenerator gen;
    gen.tpl = cutTemplate();
    setAll(gen.tpl, {{"CRITERIOTRINCEASX@", 1}, {"HMAXTRINCEASX@", 2.0}, {"RAPPHMUROSX@", 100},
                     {"LARGSCAVOMUROTRINC@", 0.5}, {"PENDSCAVOMUROTRINC@", 2.0}});
    gen.SetMountContext(&ground, roadData(), 99.0);
    ASSERT_TRUE(gen.GenerateCutSide(kSideLeft)) << gen.GenerationReport().toStdString();
    // The terms are the platform edge, the wall's head, its batter over the full height, the
    // uphill footing and the small step at the wall's face, together 5.05701. The floor then ends
    // at 5.55701 and the face, 6.57 / 2.0 = 3.285 further out, at 8.84201.
    const double back = 3.5 + 0.4 + 0.657 + 0.5 + 1e-5;
    EXPECT_NEAR(gen.road.LeftWallOffset, back, 1e-9);
    EXPECT_NEAR(gen.road.LeftWallHeight, 6.57, 1e-9);
    const double floorEnd = back + 0.5;
    const double face = floorEnd + 6.57 / 2.0;
    const TPoints pts = pointsOf(gen.GeneratedLayer());
    expectPoints(TPoints(pts.begin(), pts.begin() + 3), {{-face, 105.0}, {-floorEnd, 98.43}, {-3.5, 98.43}});
    const std::vector<foundation::TRpoint2D> outline = {
        {-back, 98.43}, {-floorEnd, 98.43}, {-face, 105.0}, {-back, 105.0}};
    ASSERT_EQ(gen.backfill[0].size(), outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        EXPECT_NEAR(gen.backfill[0][i].x, outline[i].x, 1e-9) << i;
        EXPECT_NEAR(gen.backfill[0][i].y, outline[i].y, 1e-9) << i;
    }
    // A trapezium: 3.785 wide at the top and 0.5 at the floor, over a height of 6.57, which gives
    // about 14.076.
    EXPECT_NEAR(gen.road.LeftWallCutExcavation, (face - back + 0.5) / 2.0 * 6.57, 1e-9);
}

// ---- wall records of generated sections ---------------------------------------------------

TEST(SectionGeneratorWalls, FillWallOnTheLeftAndCutWallOnTheRight)
{
    // Low ground on the left (94), high on the right (105, surveyed every metre from 9 to 20):
    // kind 2. Left: fill wall by a 2 m footprint; right: a half-height cut wall, its back at
    // 5.23001 with top 101.7, a slope above to 8.53001 on 105.
    TPoints groundPoints = {{-50, 94}, {0, 94}, {4.5, 105}};
    // The points a metre apart give the wall record more ground than it can take, so the cut-off
    // after the tenth entry can be seen.
    for (int x = 9; x <= 20; ++x)
        groundPoints.emplace_back(x, 105);
    groundPoints.emplace_back(50, 105);
    TlistSezione ground;
    fillGround(ground, groundPoints);
    TSectionGenerator gen;
    // The cut template still holds the fill keys of the plain one, and both are needed, because
    // each side uses a different set. The two walls are asked for by the criteria set next.
    gen.tpl = cutTemplate();
    setAll(gen.tpl, {{"CRITERIORILEVATOSX@", 1}, {"HMAXRILEVATOSX@", 2.0}, {"CRITERIOTRINCEADX@", 1},
                     {"HMAXTRINCEADX@", 2.0}, {"RAPPHMURODX@", 50}, {"TRINCHFONDAZIONE@", 0.6}, {"TRINCHMAGRO", 0.1},
                     {"GEOT_PESOTERR_TRINC", 1950}, {"GEOT_ANG_ATTR_TERR_TRINC", 31}, {"GEOT_COES_TERR_TRINC", 0.2},
                     {"GEOT_ANG_ATTRW_TERR_TRINC", 22}, {"GEOT_COESW_TERR_TRINC", 0.4}, {"CARICODISTR@", 1500}});
    gen.templateNumber = 1;
    gen.SetMountContext(&ground, roadData(), 99.0);
    ASSERT_TRUE(gen.GenerateSection()) << gen.GenerationReport().toStdString();
    ASSERT_EQ(gen.road.SectionKind, kKindCutRight);
    // The right side comes first also when the two sides differ, so the cut's heading stands
    // before the fill's.
    EXPECT_EQ(gen.GenerationReport(), kCutHeading + kFillHeading);
    const TSectionWallData &w = gen.WallData();
    ASSERT_TRUE(w.LeftExists);
    ASSERT_TRUE(w.RightExists);
    EXPECT_EQ(w.LeftWallType, 1);
    EXPECT_EQ(w.RightWallType, 1);
    // The fill wall's record carries the road's load; the cut wall's none.
    EXPECT_NEAR(w.DistributedLoad[0], 1500.0, 1e-9);
    EXPECT_DOUBLE_EQ(w.DistributedLoad[1], 0.0);

    // Right frame: from 0.5 inside the wall's back (4.73001) outwards, heights over the top
    // 101.7: the wall's back, the line's end, then the first eight ground points beyond it.
    ASSERT_EQ(w.RightGroundCount, 10);
    // The frame for a cut wall starts 0.5 inside the back of the wall, 5.23001 - 0.5, and x grows
    // outwards, against the fill wall's frame where it grows towards the axis. The end of the
    // slope at 8.53001 becomes (3.8, 3.3), since 105 lies 3.3 over the wall's top.
    const double r = 4.73001;
    std::vector<std::pair<double, double>> expected = {{0.5, 0.0}, {8.53001 - r, 3.3}};
    // Eight survey points from 9 to 16 join the two wall points and make up the ten. Those from 17
    // on are left out.
    for (int x = 9; x <= 16; ++x)
        expected.emplace_back(x - r, 3.3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(w.RightGround[i].x, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(w.RightGround[i].y, expected[i].second, 1e-9) << i;
    }
    // The sizes come from the cut keys: foot 0.4 + 0.33 = 0.73 and footing 0.6 - 0.1 = 0.5. Unlike
    // the record of a fill wall, layers 2 and 3 carry the same TRINC soil, and the lower one is
    // 5.0 thick instead of 10.0.
    EXPECT_NEAR(w.HeadThickness[1], 0.4, 1e-12);
    EXPECT_NEAR(w.FootThickness[1], 0.4 + 0.1 * 3.3, 1e-9);
    EXPECT_NEAR(w.WallHeight[1], 3.3, 1e-9);
    EXPECT_NEAR(w.FootingHeight[1], 0.5, 1e-12);
    EXPECT_NEAR(w.SoilHeight[1], 0.5 + 0.5, 1e-12);
    EXPECT_NEAR(w.DownhillFootingWidth[1], 0.8, 1e-12);
    EXPECT_NEAR(w.UphillFootingWidth[1], 0.5, 1e-12);
    EXPECT_NEAR(w.LayerThickness[2], 2 * 0.5 + 3.3, 1e-9);
    EXPECT_NEAR(w.LayerThickness[3], 5.0, 1e-12);
    for (const std::size_t l : {2u, 3u}) {
        EXPECT_NEAR(w.LayerUnitWeight[l], 1950.0, 1e-9) << l;
        EXPECT_NEAR(w.LayerFrictionAngle[l], 31.0, 1e-9) << l;
        EXPECT_NEAR(w.LayerCohesion[l], 0.2, 1e-12) << l;
        EXPECT_NEAR(w.LayerFrictionAngle2[l], 22.0, 1e-9) << l;
        EXPECT_NEAR(w.LayerCohesion2[l], 0.4, 1e-12) << l;
    }
}

// A record needs three things at once: road data, the wall flag and a height that is not below
// 0.01. Each row after the first takes away one of them.
TEST(SectionGeneratorWalls, NoRecordForALowOrUnflaggedWallOrWithoutRoadData)
{
    struct TCase {
        const char *name;
        bool flag;
        double height;
        bool exists;
        bool record;
    };
    const TCase cases[] = {
        {"wall", true, 3.0, true, true},
        {"lower than 0.01", true, 0.005, true, false},
        {"flag off", false, 3.0, true, false},
        {"no road data", true, 3.0, false, false},
    };
    for (const TCase &c : cases) {
        // The side has no wall of its own here. The flag, height and level are written over its
        // results, so that only the conditions of BuildWallData are tested.
        TCutRun run({{-50, 105}, {50, 105}}, {});
        run.gen.road.Exists = c.exists;
        run.gen.road.RightWall = c.flag;
        run.gen.road.RightWallHeight = c.height;
        run.gen.road.RightWallLevel = 98.4;
        run.gen.BuildWallData(kKindCutBoth);
        EXPECT_EQ(run.gen.WallData().RightExists, c.record) << c.name;
        EXPECT_FALSE(run.gen.WallData().LeftExists) << c.name;
    }
    // A run resets both records before its sides.
    TRun run({{-50, 100}, {50, 100}}, 99.0, [](TRoadTemplate &t) { t = cutTemplate(); });
    EXPECT_FALSE(run.gen.WallData().RightExists);
    EXPECT_EQ(run.gen.WallData().RightWallType, 1);
    EXPECT_EQ(run.gen.WallData().LeftWallType, 1);
}

// ---- viaduct and tunnel -----------------------------------------------------------------

TEST(SectionGeneratorStructures, DeckOrTunnelLineWithTheStructuresSidewalks)
{
    // On a viaduct or in a tunnel one line runs from edge to edge, without formation, berm or
    // slopes. The expected points trace the surface, with the kerbs as steps.
    struct TCase {
        const char *name;
        double level;
        std::function<void(TRoadTemplate &)> edit;
        int kind;
        const char *heading;
        TPoints line;
        double le, re;
    };
    // With these sidewalks the viaduct's left edge lies 4.5 out at 125 - 0.09 = 124.91 and its top
    // 0.2 higher. The right edge lies 5.2 out at 124.87 with its top at 125.12. A median moves
    // both sides 1.0 outwards and lowers the carriageway by 0.2, while its own top stays at the
    // axis level of 125.0.
    auto viaduct = [](TRoadTemplate &t) {
        setAll(t, {{"VIAD_MARCIAPIEDESX", 1.0}, {"VIAD_HMARCIAPIEDESX", 0.2}, {"VIAD_MARCIAPIEDEDX", 1.2},
                   {"VIAD_HMARCIAPIEDEDX", 0.25}});
    };
    // Sidewalks follow the crossfall on a structure (-2 % left, -2.5 % right); each kerb rises
    // 1e-5 inside its outer edge and drops 1e-5 beyond its inner edge.
    const TCase cases[] = {
        {"viaduct", 125.0, viaduct, kKindViaduct, "GENERAZIONE VIADOTTO :\r\n",
         {{-4.5, 124.91},
          {-4.49999, 125.11},
          {-3.5, 125.13},
          {-3.49999, 124.93},
          {0.0, 125.0},
          {4.0, 124.9},
          {4.00001, 125.15},
          {5.2, 125.12},
          {5.20001, 124.87}},
         4.5, 5.2},
        {"viaduct with a median", 125.0,
         [&](TRoadTemplate &t) {
             viaduct(t);
             setAll(t, {{"SPARTITRAFFICO@", 2.0}, {"HMARCSPARTIT@", 0.2}});
         },
         kKindViaduct, "GENERAZIONE VIADOTTO :\r\n",
         {{-5.5, 124.71},
          {-5.49999, 124.91},
          {-4.5, 124.93},
          {-4.49999, 124.73},
          {-1.0, 124.8},
          {-0.99999, 125.0},
          {0.0, 125.0},
          {1.0, 125.0},
          {1.00001, 124.8},
          {5.0, 124.7},
          {5.00001, 124.95},
          {6.2, 124.92},
          {6.20001, 124.67}},
         5.5, 6.2},
        {"tunnel, its own shoulders", 70.0,
         [](TRoadTemplate &t) {
             setAll(t, {{"GALL_MARCIAPIEDESX", 1.0}, {"GALL_HMARCIAPIEDESX", 0.2}, {"GALL_MARCIAPIEDEDX", 1.0},
                        {"GALL_HMARCIAPIEDEDX", 0.2}, {"GALL_BANCHINASX", 0.25}, {"GALL_BANCHINADX", 0.0}});
         },
         kKindTunnel, "GENERAZIONE GALLERIA :\r\n",
         {{-4.25, 69.915},
          {-4.24999, 70.115},
          {-3.25, 70.135},
          {-3.24999, 69.935},
          {0.0, 70.0},
          {3.5, 69.9125},
          {3.50001, 70.1125},
          {4.5, 70.0875},
          {4.50001, 69.8875}},
         4.25, 4.5},
    };
    // The elevations are those of the nominal offsets; only the offsets move by 1e-5. The kerb
    // point at -4.49999 has exactly 124.91 + 0.2, and even the 2e-7 that the crossfall makes over
    // that shift would fail the comparison.
    for (const TCase &c : cases) {
        TRun run({{-50, 100}, {50, 100}}, c.level, c.edit);
        ASSERT_TRUE(run.ok) << c.name;
        EXPECT_EQ(run.gen.road.SectionKind, c.kind) << c.name;
        // A structure writes one heading for its whole line, not one for each side as fills and
        // cuts do.
        EXPECT_EQ(run.gen.GenerationReport(), QLatin1String(c.heading)) << c.name;
        expectPoints(run.points(), c.line);
        EXPECT_NEAR(run.gen.road.LeftPavementWidth, c.le, 1e-12) << c.name;
        // There is no berm on a structure, so the slope edge and the pavement width are the same
        // distance. In the tunnel they come from its own shoulders, 3.0 + 0.25 + 1.0 on the left
        // and 3.5 + 0.0 + 1.0 on the right.
        EXPECT_NEAR(run.gen.road.LeftSlopeEdge, c.le, 1e-12) << c.name;
        EXPECT_NEAR(run.gen.road.RightPavementWidth, c.re, 1e-12) << c.name;
        EXPECT_NEAR(run.gen.road.RightSlopeEdge, c.re, 1e-12) << c.name;
        // The template's own sidewalks, shoulders and flat sidewalks are back.
        EXPECT_DOUBLE_EQ(run.gen.tpl.Value("MARCIAPIEDESX@"), 0.0) << c.name;
        // While it runs, a structure works with its own sidewalk and shoulder values. They have to
        // be undone afterwards, because the same template object may be used for the next section
        // and is also what the case writer puts out as input.
        EXPECT_DOUBLE_EQ(run.gen.tpl.Value("MARCIAPIEDEDX@"), 0.0) << c.name;
        EXPECT_DOUBLE_EQ(run.gen.tpl.Value("BANCHINASX@"), 0.5) << c.name;
        EXPECT_DOUBLE_EQ(run.gen.tpl.Value("BANCHINADX@"), 0.5) << c.name;
        EXPECT_FALSE(run.gen.tpl.Flag("FLAGMARCPEND@")) << c.name;
    }
}

// The page chooses only the level, and the kind then follows from the usual classification: 20
// over or under the preview ground at 100 reaches the template's limits.
TEST(SectionGeneratorStructures, PreviewKindFollowsThePage)
{
    struct TCase {
        TSectionGenerator::EPreviewPage page;
        int kind;
        double level; // as the generator leaves it
    };
    // Cut page: 97 less the deepest of HMAX x slope (2 x 1.0) and twice the bench height (3).
    const TCase cases[] = {
        {TSectionGenerator::EPreviewPage::Viaduct, kKindViaduct, 100.0 + 20.0},
        {TSectionGenerator::EPreviewPage::Tunnel, kKindTunnel, 100.0 - 20.0},
        {TSectionGenerator::EPreviewPage::Cut, kKindCutBoth, 97.0 - 3.0},
        {TSectionGenerator::EPreviewPage::Fill, kKindFillBoth, 103.0},
    };
    for (const TCase &c : cases) {
        TSectionGenerator gen;
        gen.tpl = cutTemplate();
        // The bench flag is on for the left side only and still counts for the level of the whole
        // preview. Twice 1.5 is 3.0, more than 2.0 x 1.0 from HMAXTRINCEADX@, so the cut level
        // becomes 94.
        setAll(gen.tpl, {{"HMAXTRINCEADX@", 2.0}, {"FLAGBANCATRINCEASX@", 1}, {"HBANCATRINCEA@", 1.5},
                         {"LBANCATRINCEA@", 1.0}});
        gen.templateNumber = 1;
        gen.previewMode = true;
        gen.SetPreviewAxisLevel(c.page);
        ASSERT_TRUE(gen.GenerateSection()) << gen.GenerationReport().toStdString();
        EXPECT_EQ(gen.road.SectionKind, c.kind);
        EXPECT_DOUBLE_EQ(gen.projectAxisLevel, c.level);
    }
}

// ---- cases for the independent check -----------------------------------------------------
// Each case is generated here and, when TVX_GENERATOR_CASES_OUT names a folder, written there
// with its inputs and results; tests/sections/section_generator_oracle.py works every case out
// again from the generator's rules and compares.

namespace {

// One row of the table: the name goes into the case file, and an empty edit means the common
// template is used as it stands.
struct TOracleCase {
    const char *name;
    TPoints ground;
    double level;
    std::function<void(TRoadTemplate &)> edit;
};

// Wall sizes, load and soils shared by every case. They are set before a case's own edit, so a
// case can override them. Fill and cut values differ, so a mix-up between the two groups would
// change the results.
void oracleWalls(TRoadTemplate &t)
{
    setAll(t, {{"RILMUROTESTA@", 0.3},       {"RILCPENDESTRMURO@@", 0.1},   {"RILlARGDRENO", 0.4},
               {"RILBSCARPAMURO@", 0.6},     {"RILB1SCARPAMURO@", 0.7},     {"RILHFONDAZIONE@", 0.6},
               {"RILHMAGRO", 0.15},          {"CARICODISTR@", 2000},        {"GEOT_PESOTERR_RIL", 1800},
               {"GEOT_ANG_ATTR_TERR_RIL", 33}, {"GEOT_COES_TERR_RIL", 0.1}, {"GEOT_ANG_ATTRW_TERR_RIL", 34},
               {"GEOT_COESW_TERR_RIL", 0.2}, {"GEOT_PESOTERR_TRINC", 1900}, {"GEOT_ANG_ATTR_TERR_TRINC", 30},
               {"GEOT_COES_TERR_TRINC", 0.3}, {"GEOT_ANG_ATTRW_TERR_TRINC", 25}, {"GEOT_COESW_TERR_TRINC", 0.5},
               {"TRINCHFONDAZIONE@", 0.6},   {"TRINCHMAGRO", 0.1}});
}

// Level at 94 up to the axis, a steep rise to 105 at 4.5, then points every metre climbing from
// 105 at 9 to 106.1 at 20. Because the ground rises there, each point copied into a wall record
// has its own height.
TPoints sideHill()
{
    TPoints g = {{-50, 94}, {0, 94}, {4.5, 105}};
    for (int x = 9; x <= 20; ++x)
        g.emplace_back(x, 105 + 0.1 * (x - 9));
    g.emplace_back(50, 108);
    return g;
}

// The table is built once, at the first call, and the returned reference stays valid for the whole
// run. The order of the rows gives the case files their numbers, so a row added in the middle
// renumbers those after it.
const std::vector<TOracleCase> &oracleCases()
{
    static const std::vector<TOracleCase> cases = {
        {"valley with a 0.8 m step", {{-30, 98.8}, {-6.00001, 98.8}, {-6, 99.6}, {0, 100}, {20, 101}}, 102.0, {}},
        {"side-hill: fill wall left, half-height cut wall right with backfill", sideHill(), 99.0,
         [](TRoadTemplate &t) {
             setAll(t, {{"CRITERIORILEVATOSX@", 1}, {"HMAXRILEVATOSX@", 2.0}, {"CRITERIOTRINCEADX@", 1},
                        {"HMAXTRINCEADX@", 2.0}, {"RAPPHMURODX@", 50}, {"LARGSCAVOMUROTRINC@", 0.5},
                        {"PENDSCAVOMUROTRINC@", 2.0}});
         }},
        {"cut both: gutter, benches right, ditch left", {{-50, 103}, {-20, 104}, {50, 103.5}}, 99.0,
         [](TRoadTemplate &t) {
             setAll(t, {{"HCUNETTA@", 0.3}, {"SCUNETTA@", 0.1}, {"B1CUNETTA@", 0.2}, {"B2CUNETTA@", 0.3},
                        {"B3CUNETTA@", 0.2}, {"HFCUNETTA@", 0.05}, {"HSTESTACUNETTA@", 0.1},
                        {"FLAGBANCATRINCEADX@", 1}, {"LBANCATRINCEA@", 2.0}, {"HBANCATRINCEA@", 1.0},
                        {"FLAGFOSSOTRINCSX@", 1}, {"TRINCFOSSOB0@", 0.5}, {"TRINCFOSSOB1@", 0.5},
                        {"TRINCFOSSOB2@", 1.0}, {"TRINCFOSSOP1@", 1.0}, {"TRINCFOSSOP2@", 1.0}});
         }},
        {"cut both: fixed wall right, gabions left, backfill", {{-50, 105}, {-10, 106}, {50, 104}}, 99.0,
         [](TRoadTemplate &t) {
             setAll(t, {{"CRITERIOTRINCEADX@", 2}, {"HMAXTRINCEADX@", 2.0}, {"CRITERIOTRINCEASX@", 3},
                        {"HMAXTRINCEASX@", 2.0}, {"LARGSCAVOMUROTRINC@", 0.6}, {"PENDSCAVOMUROTRINC@", 1.5}});
         }},
        {"cut slope past the survey forces a wall", {{-50, 105}, {8, 105}}, 99.0, {}},
        {"left in cut by ratio 0, right in fill with gutter and ditch", {{-50, 105}, {-4.5, 105}, {0, 94}, {50, 93}},
         99.0,
         [](TRoadTemplate &t) {
             // RAPPHMUROSX@ stays at the template's 0, so the share of the wall follows from the
             // footprint and HMAX. The right side shows a gutter and a ditch in one fill, which
             // the single tests treat separately.
             setAll(t, {{"CRITERIOTRINCEASX@", 1}, {"HMAXTRINCEASX@", 3.0}, {"FLAGCUNETTARILDX@", 1},
                        {"LARGCUNETTARIL@", 0.5}, {"SPESSCUNETTARIL@", 0.1}, {"PENDCUNETTARIL@", 0.2},
                        {"FLAGFOSSORILEVDX@", 1}, {"RILEVFOSSOB1@", 0.5}, {"RILEVFOSSOB2@", 1.0},
                        {"RILEVFOSSOP1@", 1.0}, {"RILEVFOSSOP2@", 1.0}});
         }},
        {"viaduct with a median and sidewalks", {{-50, 99}, {0, 100.5}, {50, 98}}, 125.0,
         [](TRoadTemplate &t) {
             // The road's own right sidewalk, 0.8 wide, is set next to the viaduct's 1.2. The two
             // widths differ, so using the wrong one would change the line.
             setAll(t, {{"SPARTITRAFFICO@", 2.0}, {"HMARCSPARTIT@", 0.2}, {"HCASSONSPARTIT@", 0.3},
                        {"VIAD_MARCIAPIEDESX", 1.0}, {"VIAD_HMARCIAPIEDESX", 0.2}, {"VIAD_MARCIAPIEDEDX", 1.2},
                        {"VIAD_HMARCIAPIEDEDX", 0.25}, {"MARCIAPIEDEDX@", 0.8}, {"HMARCIAPIEDEDX@", 0.15}});
         }},
        {"tunnel with its own shoulders", {{-50, 100}, {-10, 101}, {50, 99}}, 70.0,
         [](TRoadTemplate &t) {
             // The right sidewalk has a height but no width, and the right shoulder is zero, so
             // the platform ends at the lane's edge on that side.
             setAll(t, {{"GALL_MARCIAPIEDESX", 0.9}, {"GALL_HMARCIAPIEDESX", 0.2}, {"GALL_MARCIAPIEDEDX", 0.0},
                        {"GALL_HMARCIAPIEDEDX", 0.2}, {"GALL_BANCHINASX", 0.25}, {"GALL_BANCHINADX", 0.0}});
         }},
        {"ground too short", {{-3, 100}, {3, 100}}, 102.0, {}},
        {"whole-height wall behind a gutter, backfill", {{-50, 105}, {50, 105}}, 99.0,
         [](TRoadTemplate &t) {
             setAll(t, {{"HCUNETTA@", 0.3}, {"SCUNETTA@", 0.1}, {"B1CUNETTA@", 0.2}, {"B2CUNETTA@", 0.0},
                        {"B3CUNETTA@", 0.2}, {"HFCUNETTA@", 0.05}, {"HSTESTACUNETTA@", 0.1},
                        {"CRITERIOTRINCEADX@", 1}, {"HMAXTRINCEADX@", 2.0}, {"RAPPHMURODX@", 100},
                        {"LARGSCAVOMUROTRINC@", 0.5}, {"PENDSCAVOMUROTRINC@", 2.0}});
         }},
        {"fill: median, sidewalk, benches, gutter and ditch", {{-50, 99}, {50, 100.5}}, 106.0,
         [](TRoadTemplate &t) {
             setAll(t, {{"SPARTITRAFFICO@", 2.0}, {"HMARCSPARTIT@", 0.2}, {"HCASSONSPARTIT@", 0.3},
                        {"MARCIAPIEDEDX@", 1.5}, {"HMARCIAPIEDEDX@", 0.15}, {"HFONDOMARCIAPIEDEDX@", 0.1},
                        {"FLAGBANCARILEVATODX@", 1}, {"LBANCARILEVATO@", 2.0}, {"HBANCARILEVATO@", 1.0},
                        {"FLAGCUNETTARILSX@", 1}, {"LARGCUNETTARIL@", 0.5}, {"SPESSCUNETTARIL@", 0.1},
                        {"PENDCUNETTARIL@", 0.2}, {"FLAGFOSSORILEVSX@", 1}, {"RILEVFOSSOB1@", 0.5},
                        {"RILEVFOSSOB2@", 1.0}, {"RILEVFOSSOP1@", 1.0}, {"RILEVFOSSOP2@", 1.0}});
         }},
        {"fill walls of fixed height on a cross slope", {{-50, 97}, {50, 99}}, 106.0,
         [](TRoadTemplate &t) {
             // The fill is almost 8 m high on both sides, more than the fixed heights of 3.0 and
             // 2.5, so each side gets its wall, on ground of a different level.
             setAll(t, {{"CRITERIORILEVATOSX@", 2}, {"HMAXRILEVATOSX@", 3.0}, {"CRITERIORILEVATODX@", 2},
                        {"HMAXRILEVATODX@", 2.5}});
         }},
        {"bad right cut slope", {{-50, 105}, {50, 105}}, 99.0,
         [](TRoadTemplate &t) { t.SetValue("SCARPATRINCEADX@", 0.0); }},
    };
    return cases;
}

// 17 significant digits are enough to read back exactly the same double, so the comparison outside
// this program is not blurred by printing.
QString oracleNumber(double v)
{
    return QString::number(v, 'g', 17);
}

// Writes one case as text, one value or point to a line, with a leading word that says what the
// line holds. The road input is passed separately because the run changes gen.road: a widening may
// be set to zero there, and the widths and the kind are filled in.
void writeOracleCase(const QString &path, const TOracleCase &c, const TSectionGenerator &gen, const TPoints &ground,
                     const TSectionRoadData &input, bool ok)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    QTextStream out(&file);
    const auto n = oracleNumber;
    // The name may contain spaces, so it has a line of its own and takes all the rest of it.
    out << "name " << c.name << "\n";
    out << "level " << n(c.level) << "\n";
    out << "road " << (input.Exists ? 1 : 0) << ' ' << n(input.LeftCrossfall) << ' ' << n(input.RightCrossfall) << ' '
        << n(input.LeftWidening) << ' ' << n(input.RightWidening) << "\n";
    for (const auto &[x, z] : ground)
        out << "ground " << n(x) << ' ' << n(z) << "\n";
    // The keys are written after the run. They can still stand for the input because a viaduct or
    // tunnel run puts back the template values it had replaced.
    const auto &keys = TemplateKeys();
    for (int i = 0; i < kTemplateKeyCount; ++i)
        out << "key " << keys[static_cast<std::size_t>(i)].key << ' ' << n(gen.tpl.Value(i)) << "\n";
    out << "ok " << (ok ? 1 : 0) << "\n";
    for (const auto &[x, z] : pointsOf(gen.GeneratedLayer()))
        out << "point " << n(x) << ' ' << n(z) << "\n";
    // The report holds spaces and CR LF line ends, which would break the line-by-line layout. As
    // hex digits it stays one word on one line.
    out << "report " << gen.GenerationReport().toUtf8().toHex() << "\n";
    const TSectionRoadData &r = gen.road;
    // Kinds and flags are turned into numbers, so that one loop can write them in the same form as
    // the lengths.
    const std::pair<const char *, double> road[] = {
        {"SectionKind", r.SectionKind},
        {"LeftPavementWidth", r.LeftPavementWidth},
        {"RightPavementWidth", r.RightPavementWidth},
        {"LeftSlopeEdge", r.LeftSlopeEdge},
        {"RightSlopeEdge", r.RightSlopeEdge},
        {"LeftWall", r.LeftWall ? 1.0 : 0.0},
        {"RightWall", r.RightWall ? 1.0 : 0.0},
        {"LeftWallHeight", r.LeftWallHeight},
        {"RightWallHeight", r.RightWallHeight},
        {"LeftWallLevel", r.LeftWallLevel},
        {"RightWallLevel", r.RightWallLevel},
        {"LeftWallOffset", r.LeftWallOffset},
        {"RightWallOffset", r.RightWallOffset},
        {"LeftWallCutExcavation", r.LeftWallCutExcavation},
        {"RightWallCutExcavation", r.RightWallCutExcavation},
        {"LeftVerge", r.LeftVerge ? 1.0 : 0.0},
        {"RightVerge", r.RightVerge ? 1.0 : 0.0},
    };
    for (const auto &[key, value] : road)
        out << "roadout " << key << ' ' << n(value) << "\n";
    const TSectionWallData &w = gen.WallData();
    out << "wallout LeftExists " << (w.LeftExists ? 1 : 0) << "\nwallout RightExists " << (w.RightExists ? 1 : 0)
        << "\nwallout LeftWallType " << w.LeftWallType << "\nwallout RightWallType " << w.RightWallType << "\n";
    // The sizes are written only if one of the walls exists, and then for both sides. A case
    // without walls has just the two flags and the two types, so a reader must not expect the
    // remaining names in every file.
    if (w.LeftExists || w.RightExists) {
        for (const bool left : {true, false}) {
            const char *side = left ? "Left" : "Right";
            const int count = left ? w.LeftGroundCount : w.RightGroundCount;
            const auto &g = left ? w.LeftGround : w.RightGround;
            out << "wallout " << side << "GroundCount " << count << "\n";
            // Only the first count entries of the ground array are meaningful, so the loop stops
            // there.
            for (int i = 0; i < count; ++i)
                out << "wallout " << side << "Ground_" << i << "_x " << n(g[static_cast<std::size_t>(i)].x) << "\nwallout "
                    << side << "Ground_" << i << "_y " << n(g[static_cast<std::size_t>(i)].y) << "\n";
        }
        const std::pair<const char *, const std::array<double, 2> *> sizes[] = {
            {"HeadThickness", &w.HeadThickness},
            {"FootThickness", &w.FootThickness},
            {"WallHeight", &w.WallHeight},
            {"SoilHeight", &w.SoilHeight},
            {"FootingHeight", &w.FootingHeight},
            {"DownhillFootingWidth", &w.DownhillFootingWidth},
            {"UphillFootingWidth", &w.UphillFootingWidth},
            {"DistributedLoad", &w.DistributedLoad}};
        for (const auto &[key, values] : sizes)
            for (int s = 0; s < 2; ++s)
                out << "wallout " << key << '_' << s << ' ' << n((*values)[static_cast<std::size_t>(s)]) << "\n";
        const std::pair<const char *, const std::array<double, 4> *> layers[] = {
            {"LayerThickness", &w.LayerThickness},         {"LayerUnitWeight", &w.LayerUnitWeight},
            {"LayerFrictionAngle", &w.LayerFrictionAngle}, {"LayerCohesion", &w.LayerCohesion},
            {"LayerFrictionAngle2", &w.LayerFrictionAngle2}, {"LayerCohesion2", &w.LayerCohesion2}};
        for (const auto &[key, values] : layers)
            for (int l = 0; l < 4; ++l)
                out << "wallout " << key << '_' << l << ' ' << n((*values)[static_cast<std::size_t>(l)]) << "\n";
    }
    // Side 0 is the left and 1 the right. An empty outline writes nothing, so a missing line means
    // that there is no backfill on that side.
    for (int s = 0; s < 2; ++s)
        for (const auto &p : gen.backfill[static_cast<std::size_t>(s)])
            out << "backfill " << s << ' ' << n(p.x) << ' ' << n(p.y) << "\n";
}

} // namespace

// The cases are generated on every run, also when no folder is named, so the check on the kinds
// holds in an ordinary test run. Files are an extra output, and the folder has to exist already
// because it is not created here.
TEST(SectionGeneratorOracle, CasesForTheIndependentCheck)
{
    const QByteArray folder = qgetenv("TVX_GENERATOR_CASES_OUT");
    int number = 0;
    // Collects the kind that each case ends with. Failed runs leave 0, so the ground that is too
    // short and the bad cut slope supply that value. If a case is removed, another one has to
    // reach its kind or the final check fails.
    QSet<int> kinds;
    for (const TOracleCase &c : oracleCases()) {
        TlistSezione ground;
        fillGround(ground, c.ground);
        TSectionGenerator gen;
        gen.tpl = cutTemplate();
        oracleWalls(gen.tpl);
        if (c.edit)
            c.edit(gen.tpl);
        gen.templateNumber = 1;
        const TSectionRoadData input = roadData();
        gen.SetMountContext(&ground, input, c.level);
        // The result is kept for the file and not asserted, because some rows are meant to fail
        // and their report and remaining points belong to the comparison.
        const bool ok = gen.GenerateSection();
        kinds.insert(gen.road.SectionKind);
        // The number is raised only while writing and is padded to two digits, so the first file
        // is case_01.txt. The folder name is decoded in the local 8-bit encoding because it comes
        // from the environment.
        if (!folder.isEmpty())
            writeOracleCase(QString::fromLocal8Bit(folder) + QStringLiteral("/case_%1.txt").arg(++number, 2, 10, QChar(u'0')),
                            c, gen, c.ground, input, ok);
    }
    // The table reaches every kind.
    EXPECT_EQ(kinds, (QSet<int>{0, 1, 2, 3, 4, 5, 6}));
}

// ---- deck and tunnel drawing ------------------------------------------------------------

namespace {

// Compares an outline point by point, so its starting point and its direction count as well as its
// shape. The size is asserted first for the same reason as in expectPoints.
void expectOutline(const std::vector<foundation::TRpoint2D> &actual, const TPoints &expected, const char *what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].first, 1e-9) << what << " " << i;
        EXPECT_NEAR(actual[i].y, expected[i].second, 1e-9) << what << " " << i;
    }
}

// Picks the items of one kind and keeps their drawing order, on which the tests rely when they
// index the result. The default layer of -1 accepts every layer. The items are copies, so pointers
// to them are good only while the returned vector lives.
std::vector<TDrawItem> itemsOf(const std::vector<TDrawItem> &items, TDrawKind kind, int layer = -1)
{
    std::vector<TDrawItem> out;
    for (const TDrawItem &d : items)
        if (d.kind == kind && (layer < 0 || d.layer == layer))
            out.push_back(d);
    return out;
}

} // namespace

// The drawing is made from a generated section and returns a plain list of items, which is
// compared here without any painting.
TEST(SectionGeneratorStructures, DeckOutlineWearingCourseGuardRailsAndBlock)
{
    TRun run({{-50, 100}, {50, 100}}, 125.0, [](TRoadTemplate &t) {
        setAll(t, {{"VIAD_MARCIAPIEDESX", 1.0}, {"VIAD_HMARCIAPIEDESX", 0.2}, {"VIAD_MARCIAPIEDEDX", 1.2},
                   {"VIAD_HMARCIAPIEDEDX", 0.25}, {"HUSURA@", 0.03}, {"HSEZIONEIMPALCATO", 0.5}});
        // The block's name and its offset are both text values of the template. The offset is
        // given as a string and has to come out as the number 0.5 in the block's position.
        t.SetText("BLK_IMPALCATO", QStringLiteral("DECK"));
        t.SetText("BLK_IMPALCATO@@OFFSET@@", QStringLiteral("0.5"));
    });
    ASSERT_EQ(run.gen.road.SectionKind, kKindViaduct);
    // Each drawing function answers only for its own kind of section: asked for a tunnel on a
    // viaduct it returns an empty list.
    EXPECT_TRUE(DrawTunnel(run.gen).empty());
    const std::vector<TDrawItem> items = DrawViaduct(run.gen);

    // The deck 0.5 thick under a 0.03 wearing course, the sidewalks' kerbs standing on it.
    const auto hatches = itemsOf(items, TDrawKind::Hatch);
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0].layer, kTemplateOutlineLayer);
    EXPECT_EQ(hatches[0].fillLayer, kTemplateLineLayer);
    EXPECT_EQ(hatches[0].pattern, 2);
    // The underside is the surface less 0.03 and 0.5: 124.91 - 0.53 = 124.38 on the left and
    // 124.87 - 0.53 = 124.34 on the right. Between the kerbs the outline follows the bottom of the
    // wearing course, 124.97 at the axis. The small 1e-5 steps of the section line are gone, so
    // the kerb faces are truly vertical.
    expectOutline(hatches[0].points,
                  {{-4.5, 124.38},
                   {-4.5, 125.11},
                   {-3.5, 125.13},
                   {-3.5, 124.90},
                   {0.0, 124.97},
                   {4.0, 124.87},
                   {4.0, 125.15},
                   {5.2, 125.12},
                   {5.2, 124.34}},
                  "deck");
    const auto lines = itemsOf(items, TDrawKind::Line, kTemplateLineLayer);
    ASSERT_EQ(lines.size(), 2u);
    // Each line is split into its two ends so that expectPoints can compare them. Together they
    // follow the road surface from one kerb to the other, with a break at the axis where the
    // crossfall changes.
    expectPoints({{lines[0].x1, lines[0].y1}, {lines[0].x2, lines[0].y2}, {lines[1].x1, lines[1].y1},
                  {lines[1].x2, lines[1].y2}},
                 {{-3.5, 124.93}, {0.0, 125.0}, {0.0, 125.0}, {4.0, 124.9}});

    // A post 0.1 outside each sidewalk's inner edge, on its top, the rails towards the road.
    const auto posts = itemsOf(items, TDrawKind::Polygon);
    ASSERT_EQ(posts.size(), 2u);
    // The post's level follows the sidewalk's crossfall at the post itself: 125 - 0.072 + 0.2 =
    // 125.128 on the left and 125 - 0.1025 + 0.25 = 125.1475 on the right. The second point lies
    // 0.05 nearer to the road on both sides, which shows that the rail is mirrored.
    EXPECT_NEAR(posts[0].points[0].x, -3.6, 1e-12);
    EXPECT_NEAR(posts[0].points[0].y, 125.0 - 0.02 * 3.6 + 0.2, 1e-9);
    EXPECT_NEAR(posts[0].points[1].x, -3.55, 1e-12);
    EXPECT_NEAR(posts[1].points[0].x, 4.1, 1e-12);
    EXPECT_NEAR(posts[1].points[0].y, 125.0 - 0.025 * 4.1 + 0.25, 1e-9);
    EXPECT_NEAR(posts[1].points[1].x, 4.05, 1e-12);
    EXPECT_EQ(itemsOf(items, TDrawKind::Arc3).size(), 4u);

    // The block under the deck at its offset, tilted from the template's own edge to edge.
    const auto blocks = itemsOf(items, TDrawKind::Symbol);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, QStringLiteral("DECK"));
    EXPECT_EQ(blocks[0].layer, 7);
    // The block hangs under the deck at its own offset: 125 - 0.0125 - 0.53 = 124.4575. The tilt
    // is taken between the edges at -3.5 and 4.0, 7.5 apart and without the viaduct's sidewalks,
    // and comes to about -0.004 rad.
    EXPECT_NEAR(blocks[0].x1, 0.5, 1e-12);
    EXPECT_NEAR(blocks[0].y1, 125.0 - 0.025 * 0.5 - 0.53, 1e-9);
    EXPECT_NEAR(blocks[0].rotation, std::atan2(124.9 - 124.93, 7.5), 1e-12);
}

// The same floor with three kinds of lining. The arch is a half circle over the full width, so the
// clear height has to be at least half of that width.
TEST(SectionGeneratorStructures, TunnelArchRectangleOrTooLow)
{
    struct TCase {
        const char *name;
        bool rectangular;
        double clearHeight;
        int arcs;
        int liningLines;
        bool tooLow;
    };
    const TCase cases[] = {
        {"arched", false, 6.0, 1, 4, false},
        {"rectangular", true, 6.0, 0, 5, false},
        {"arch lower than half the width", false, 4.0, 0, 0, true},
    };
    for (const TCase &c : cases) {
        // The edges lie at -4.25 and 4.5, so the width is 8.75 and its half 4.375. A clear height
        // of 6.0 is enough for the arch, while 4.0 is not and brings the message.
        TRun run({{-50, 100}, {50, 100}}, 70.0, [&](TRoadTemplate &t) {
            setAll(t, {{"GALL_MARCIAPIEDESX", 1.0}, {"GALL_HMARCIAPIEDESX", 0.2}, {"GALL_MARCIAPIEDEDX", 1.0},
                       {"GALL_HMARCIAPIEDEDX", 0.2}, {"GALL_BANCHINASX", 0.25}, {"GALL_BANCHINADX", 0.0},
                       {"HUSURA@", 0.03}, {"GALL_H_RIVESTIMENTO", 0.5}, {"HSEZIONEGALLERIA", c.clearHeight},
                       {"GALL_FLAG_SEZRETTANGOLARE", c.rectangular ? 1.0 : 0.0}});
        });
        ASSERT_EQ(run.gen.road.SectionKind, kKindTunnel) << c.name;
        EXPECT_TRUE(DrawViaduct(run.gen).empty());
        QString problem;
        // The problem text comes back through an optional pointer, and stays empty when the lining
        // can be drawn. The items are returned in either case, so a height that is too low costs
        // only the lining, not the floor.
        const std::vector<TDrawItem> items = DrawTunnel(run.gen, &problem);
        EXPECT_EQ(problem, c.tooLow ? QStringLiteral("Altezza inferiore alla semicarreggiata !") : QString()) << c.name;
        // The floor slab and both guard rails are always there.
        const auto slab = itemsOf(items, TDrawKind::Hatch);
        ASSERT_EQ(slab.size(), 1u) << c.name;
        // The slab's first and last points are its lower corners, 0.03 + 0.5 under the surface at
        // each edge: 69.385 on the left and 69.3575 on the right.
        EXPECT_NEAR(slab[0].points.front().y, 70.0 - 0.02 * 4.25 - 0.53, 1e-9) << c.name;
        EXPECT_NEAR(slab[0].points.back().y, 70.0 - 0.025 * 4.5 - 0.53, 1e-9) << c.name;
        EXPECT_EQ(itemsOf(items, TDrawKind::Polygon).size(), 2u) << c.name;
        // These counts look at the lining layer only, so the arcs and lines of the guard rails and
        // the road surface do not disturb them.
        EXPECT_EQ(itemsOf(items, TDrawKind::Line, kTunnelLiningLayer).size(), static_cast<std::size_t>(c.liningLines))
            << c.name;
        EXPECT_EQ(itemsOf(items, TDrawKind::Arc3, kTunnelLiningLayer).size(), static_cast<std::size_t>(c.arcs)) << c.name;
        if (!c.rectangular && !c.tooLow) {
            // Half width 4.375 from the middle 0.125; crown 6 over the surface at the axis.
            const auto arcs = itemsOf(items, TDrawKind::Arc3);
            const TDrawItem *arch = nullptr;
            const TDrawItem *outer = nullptr;
            for (const TDrawItem &a : arcs) {
                // The guard rails are drawn with arcs too, so the kind and layer alone might not
                // single out the arch. Its middle point at 76.0 does, since the rails stand near
                // the road at about 70.
                if (a.layer == kTemplateLineLayer && a.y2 > 75.0)
                    arch = &a;
                if (a.layer == kTunnelLiningLayer)
                    outer = &a;
            }
            ASSERT_NE(arch, nullptr);
            ASSERT_NE(outer, nullptr);
            // The crown is 70 + 6 = 76 and the springing lies one radius lower, 76 - 4.375 =
            // 71.625. The outer face of the lining keeps the same centre with a radius larger by
            // 0.5, so its ends move to -4.75 and 5.0 and its crown to 76.5.
            expectPoints({{arch->x1, arch->y1}, {arch->x2, arch->y2}, {arch->x3, arch->y3}},
                         {{-4.25, 71.625}, {0.125, 76.0}, {4.5, 71.625}});
            expectPoints({{outer->x1, outer->y1}, {outer->x2, outer->y2}, {outer->x3, outer->y3}},
                         {{-4.75, 71.625}, {0.125, 76.5}, {5.0, 71.625}});
            EXPECT_EQ(itemsOf(items, TDrawKind::Dimension).size(), 3u);
        }
        if (c.rectangular) {
            const auto dims = itemsOf(items, TDrawKind::Dimension);
            // The rectangular form has a single dimension, the clear height measured from the
            // surface at the axis, 70, to the ceiling at 76. The arched form has three.
            ASSERT_EQ(dims.size(), 1u);
            EXPECT_EQ(dims[0].text, QStringLiteral(" H ="));
            EXPECT_NEAR(dims[0].y1, 70.0, 1e-12);
            EXPECT_NEAR(dims[0].y2, 76.0, 1e-12);
        }
    }
}
