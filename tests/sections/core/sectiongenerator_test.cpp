// The section generator on small hand-made grounds: kind of section, platform and fill sides,
// with every expected point worked out by hand from the template's numbers.
#include "foundation/core/ListSezione.h"
#include "sections/core/SectionGenerator.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace sections;
using foundation::TlistSezione;
using foundation::TSectionPoint;

namespace {

using TPoints = std::vector<std::pair<double, double>>; // (offset, elevation)

void setAll(TRoadTemplate &t, std::initializer_list<std::pair<const char *, double>> values)
{
    for (const auto &[key, value] : values)
        ASSERT_TRUE(t.SetValue(key, value)) << key;
}

// Left lane 3.0 falling 2 %, right lane 3.5 falling 2.5 %, shoulders 0.5, box 0.5, berms 0.5,
// fill slopes 0.4 (left) and 0.5 (right); no sidewalk, median, gutter, benches, ditch or wall.
TRoadTemplate plainTemplate()
{
    TRoadTemplate t;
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

TSectionRoadData roadData()
{
    TSectionRoadData r;
    r.Exists = true;
    r.LeftCrossfall = -0.02;
    r.RightCrossfall = -0.025;
    return r;
}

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

TPoints pointsOf(const TlistSezione &list)
{
    TPoints out;
    for (int i = 1; i <= list.count(); ++i) {
        TSectionPoint p;
        list.GetItem(i, p);
        out.emplace_back(p.progressive, p.elevation);
    }
    return out;
}

void expectPoints(const TPoints &actual, const TPoints &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << "point " << i + 1;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << "point " << i + 1;
    }
}

const QString kFillHeading = QStringLiteral("GENERAZIONE RILEVATO :\r\n");

// The platform of the plain template at axis level L: the left side (lane 3.0, -2 %) and the
// right side (lane 3.5, -2.5 %), box 0.5, then the top of each platform edge 1e-5 further out
// and the berm's edge 0.5 beyond.
TPoints plainPlatform(double l)
{
    return {{-4.00001, l - 0.07},      {-3.50001, l - 0.07},   {-3.5, l - 0.07 - 0.5},
            {-3.0, l - 0.06 - 0.5},    {0.0, l - 0.5},         {3.5, l - 0.0875 - 0.5},
            {4.0, l - 0.1 - 0.5},      {4.00001, l - 0.1},     {4.50001, l - 0.1}};
}

struct TRun {
    TlistSezione ground;
    TSectionGenerator gen;
    bool ok = false;

    TRun(const TPoints &groundPoints, double axisLevel, const std::function<void(TRoadTemplate &)> &edit = {})
    {
        fillGround(ground, groundPoints);
        gen.tpl = plainTemplate();
        if (edit)
            edit(gen.tpl);
        gen.templateNumber = 1;
        gen.SetMountContext(&ground, roadData(), axisLevel);
        ok = gen.GenerateSection();
    }
    TPoints points() const { return pointsOf(gen.GeneratedLayer()); }
};

} // namespace

TEST(SectionGenerator, FlatGroundFillsBothSidesDownToTheGround)
{
    TRun run({{-50, 100}, {50, 100}}, 102.0);
    ASSERT_TRUE(run.ok) << run.gen.GenerationReport().toStdString();
    EXPECT_EQ(run.gen.road.SectionKind, kKindFillBoth);
    // Left toe: 1.93 down at 0.4 is 4.825 out; right toe: 1.9 down at 0.5 is 3.8 out.
    TPoints expected = plainPlatform(102.0);
    expected.insert(expected.begin(), {-4.00001 - 4.825, 100.0});
    expected.emplace_back(4.50001 + 3.8, 100.0);
    expectPoints(run.points(), expected);
    EXPECT_EQ(run.gen.GenerationReport(), kFillHeading + kFillHeading);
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
    for (const TCase &c : cases) {
        TlistSezione ground;
        fillGround(ground, c.ground);
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        gen.SetMountContext(&ground, roadData(), c.level);
        EXPECT_EQ(gen.ClassifySection(), c.kind) << c.name;
    }
}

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
        gen.SetMountContext(nullptr, roadData(), 102.0);
        EXPECT_FALSE(gen.GenerateSection());
        EXPECT_EQ(gen.GenerationReport(), QStringLiteral("Strato terreno non definito\r\n"));
    }
    {
        // Without a template the earlier result stays as it was.
        TRun run({{-50, 100}, {50, 100}}, 102.0);
        const int before = run.gen.GeneratedLayer().count();
        run.gen.templateNumber = 0;
        EXPECT_FALSE(run.gen.GenerateSection());
        EXPECT_EQ(run.gen.GenerationReport(), QStringLiteral("Numero sezione non valido"));
        EXPECT_EQ(run.gen.GeneratedLayer().count(), before);
        EXPECT_EQ(run.gen.road.SectionKind, kKindFillBoth);
    }
}

TEST(SectionGenerator, CutViaductAndTunnelSidesFailVisiblyUntilTheyExist)
{
    struct TCase {
        TPoints ground;
        double level;
        const char *member;
        int fillHeadings; // sides generated in fill before the failure (the right side runs first)
    };
    const TCase cases[] = {
        {{{-50, 100}, {50, 100}}, 99.0, "GenerateCutSide", 0},
        {{{-50, 99}, {0, 99}, {4.5, 101}, {50, 101}}, 100.5, "GenerateCutSide", 0},
        {{{-50, 101}, {-4, 101}, {0, 99}, {50, 99}}, 100.5, "GenerateCutSide", 1},
        {{{-50, 100}, {50, 100}}, 125.0, "GenerateViaduct", 0},
        {{{-50, 100}, {50, 100}}, 70.0, "GenerateTunnel", 0},
    };
    for (const TCase &c : cases) {
        TRun run(c.ground, c.level);
        EXPECT_FALSE(run.ok) << c.member;
        EXPECT_EQ(run.gen.road.SectionKind, kKindNone) << c.member;
        QString expected;
        for (int i = 0; i < c.fillHeadings; ++i)
            expected += kFillHeading;
        expected += QStringLiteral("Funzione non disponibile in questa versione : ") + QLatin1String(c.member)
                    + QStringLiteral("\r\n");
        EXPECT_EQ(run.gen.GenerationReport(), expected) << c.member;
    }
}

TEST(SectionGenerator, ABadSlopeOfEitherSideFailsTheFirstSide)
{
    TRun run({{-50, 100}, {50, 100}}, 102.0, [](TRoadTemplate &t) { t.SetValue("SCARPARILEVATOSX@", 0); });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.gen.road.SectionKind, kKindNone);
    EXPECT_EQ(run.gen.GenerationReport(), kFillHeading + QStringLiteral("Pend. scarpata Sx rilevato errata\r\n"));
    // The right side stopped before its platform.
    EXPECT_EQ(run.gen.GeneratedLayer().count(), 0);
}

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
    expectPoints(right, {{4.00001, 101.8}, {4.50001, 101.7}, {4.50001 + 1e-10, 101.9}, {5.00001, 101.9},
                         {5.00001 + 3.8, 100.0}});
    EXPECT_NEAR(run.gen.road.RightSlopeEdge, 5.00001, 1e-12);
}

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

TEST(SectionGenerator, ToeDitchFollowsTheSlopeOrIsLeftOut)
{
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
    for (const TCase &c : cases) {
        TlistSezione ground;
        fillGround(ground, {{-50, 100}, {50, 100}});
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
        setAll(gen.tpl, {{"CRITERIORILEVATODX@", c.criterion}, {"HMAXRILEVATODX@", c.hmax}, {"RILMUROTESTA@", 0.3},
                         {"RILCPENDESTRMURO@@", 0.1}, {"RILlARGDRENO", 0.4}, {"RILBSCARPAMURO@", 0.6}});
        gen.SetMountContext(&ground, roadData(), 106.0);
        ASSERT_TRUE(gen.GenerateEmbankmentSide(kSideRight)) << c.name;
        const TPoints pts = pointsOf(gen.GeneratedLayer());
        expectPoints(TPoints(pts.end() - 2, pts.end()), c.toe);
        EXPECT_EQ(gen.road.RightWall, c.wall) << c.name;
        if (c.wall) {
            EXPECT_NEAR(gen.road.RightWallHeight, c.wallHeight, 1e-9) << c.name;
            EXPECT_NEAR(gen.road.RightWallLevel, 100.0 - 0.8, 1e-9) << c.name;
            EXPECT_NEAR(gen.road.RightWallOffset, c.toe[0].first + 0.3 + 0.1 * c.wallHeight + 0.4 + 0.6, 1e-9)
                << c.name;
        }
    }
}

TEST(SectionGenerator, ToeWallGetsItsWallRecordOnlyWithRoadData)
{
    for (const bool exists : {true, false}) {
        TlistSezione ground;
        fillGround(ground, {{-50, 100}, {50, 100}});
        TSectionGenerator gen;
        gen.tpl = plainTemplate();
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
            continue;
        }
        // Wall 0.8 + 4.9 high, its top at 104.9; the drain's outer edge 0.4 beyond the wall's
        // foot point at 6.50002; the slope starts at 4.50001 on level 105.9.
        ASSERT_TRUE(w.RightExists);
        ASSERT_EQ(w.RightGroundCount, 3);
        const double r0 = 6.50002 + 0.4;
        const double expected[3][2] = {{0.4, 0.0}, {r0 - 4.50001, 1.0}, {r0, 1.0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(w.RightGround[i].x, expected[i][0], 1e-9) << i;
            EXPECT_NEAR(w.RightGround[i].y, expected[i][1], 1e-9) << i;
        }
        EXPECT_NEAR(w.HeadThickness[1], 0.3, 1e-12);
        EXPECT_NEAR(w.FootThickness[1], 0.3 + 0.1 * 5.7, 1e-9);
        EXPECT_NEAR(w.WallHeight[1], 5.7, 1e-9);
        EXPECT_NEAR(w.FootingHeight[1], 0.45, 1e-12);
        EXPECT_NEAR(w.SoilHeight[1], 1.25, 1e-12);
        EXPECT_NEAR(w.DownhillFootingWidth[1], 0.6, 1e-12);
        EXPECT_NEAR(w.UphillFootingWidth[1], 0.7, 1e-12);
        EXPECT_NEAR(w.DistributedLoad[1], 2000.0, 1e-12);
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
    const auto axis = std::find_if(pts.begin(), pts.end(), [](const auto &p) { return p.first == 0.0; });
    ASSERT_NE(axis, pts.end());
    const TPoints right(axis, pts.end());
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

TEST(SectionGenerator, PreviewIsAFillOnTheFlatGround)
{
    // The cut page's level would make a cut, but with a margin off the preview is a fill; the
    // fill side then lifts the axis to 103 plus the highest wall of the template.
    TSectionGenerator gen;
    gen.tpl = plainTemplate();
    setAll(gen.tpl, {{"FLAG_MARGINESX", 0}, {"HMAXRILEVATODX@", 2.0}, {"ASINO@", 0}});
    gen.templateNumber = 1;
    gen.previewMode = true;
    gen.SetPreviewAxisLevel(TSectionGenerator::EPreviewPage::Cut);
    EXPECT_DOUBLE_EQ(gen.projectAxisLevel, 90.0);
    ASSERT_TRUE(gen.GenerateSection()) << gen.GenerationReport().toStdString();
    EXPECT_EQ(gen.road.SectionKind, kKindFillBoth);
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
    EXPECT_NEAR(pts.front().first, 0.0, 1e-12);
    EXPECT_NEAR(pts.back().first, 4.50001, 1e-12);
}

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
    const double zg = 100.0 - 0.02 * 6.00001;
    const TPoints pts = pointsOf(gen.GeneratedLayer());
    expectPoints(TPoints(pts.begin(), pts.begin() + 2), {{-6.00002, zg}, {-6.00001, 105.93 - 0.8}});
    EXPECT_TRUE(gen.road.LeftWall);
    EXPECT_FALSE(gen.road.RightWall);
    EXPECT_NEAR(gen.road.LeftWallHeight, 0.8 + (105.13 - zg), 1e-9);
    EXPECT_NEAR(gen.road.LeftWallLevel, zg - 0.8, 1e-9);
}
