// The template's median and service blocks and the mounting results, as the CAD server receives
// them and as the caller takes them.
#include "foundation/core/ListSezione.h"
#include "sections/core/TemplateFitting.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/SectionsCad.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/formdriver.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace sections;
using testsupport::TRecordingKelvast;

namespace {

// The defaults go in first so that the values set after them stand. With the axis at 100 and
// HMARCSPARTIT@ at 0.2, the carriageway lies at 99.8, and a box 0.3 deep under it ends at 99.5.
// Kind 1 is the ordinary fill section; tests that need another kind overwrite it on the copy they
// get back.
TTemplateFitting medianFitting(double width, int type)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    f.tpl.SetValue("SPARTITRAFFICO@", width);
    f.tpl.SetValue("TIPOSPARTITRAFFICO@", type);
    f.tpl.SetValue("HMARCSPARTIT@", 0.2);
    f.tpl.SetValue("HCASSONSPARTIT@", 0.3);
    f.road.Exists = true;
    f.road.SectionKind = 1;
    f.projectAxisLevel = 100.0;
    return f;
}

// The recorder lives only for this call, so the list holds nothing but the calls these items
// cause. Coordinates are written with three decimals, which makes the expected strings exact, and
// the mode comes back as the last argument of every drawing call, though not of set_punto, which
// ends with the point's index.
QStringList replayed(const std::vector<TDrawItem> &items, int mode)
{
    TRecordingKelvast cad;
    cad.RealDecimals = 3;
    ReplayItems(&cad, items, mode);
    return cad.Calls;
}

} // namespace

// With type 2 both posts share the line x = 0: the right one fills 0 to 0.05 and the left one 0 to
// -0.05, with two rail arcs on each outer face. The hatch spans half the width of 2 to each side,
// -1 to 1, and runs from 99.5 up to the axis level of 100.
TEST(TemplateMedian, TypeTwoPostsStandBackToBackAtTheAxis)
{
    TTemplateFitting f = medianFitting(2.0, 2);
    f.tpl.SetText("BLK_SPARTITRAFFICO", QStringLiteral("SIEPE"));
    // The offset is stored as text and has to arrive as the number 0.250 in the symbol's x.
    f.tpl.SetText("BLK_SPARTITRAFFICO@@OFFSET@@", QStringLiteral("0.25"));
    // Recorded in the drawing script (mode 2): the block at its offset, the right post and its
    // rails from the axis outwards, the left one mirrored, then the box under the median from
    // the carriageway level (100 - 0.2) 0.3 down.
    const QStringList expected = {
        R"(Traccia_simbolo_danome("SIEPE", 15, "", "", "", 0.250, 100.000, 0.000, 1.000, 1.000, 1.000, 0.000, 2))",
        "set_punto(0.000, 100.000, 0.000, 1)",
        "set_punto(0.050, 100.000, 0.000, 2)",
        "set_punto(0.050, 100.500, 0.000, 3)",
        "set_punto(0.000, 100.500, 0.000, 4)",
        R"(Poligono(4, "", 1.000, 16, false, 2))",
        "traccia_Arco2D(0.050, 100.500, 0.000, 0.100, 100.450, 0.000, 0.050, 100.400, 0.000, 16, 2)",
        "traccia_Arco2D(0.050, 100.370, 0.000, 0.100, 100.320, 0.000, 0.050, 100.270, 0.000, 16, 2)",
        "set_punto(0.000, 100.000, 0.000, 1)",
        "set_punto(-0.050, 100.000, 0.000, 2)",
        "set_punto(-0.050, 100.500, 0.000, 3)",
        "set_punto(0.000, 100.500, 0.000, 4)",
        R"(Poligono(4, "", 1.000, 16, false, 2))",
        "traccia_Arco2D(-0.050, 100.500, 0.000, -0.100, 100.450, 0.000, -0.050, 100.400, 0.000, 16, 2)",
        "traccia_Arco2D(-0.050, 100.370, 0.000, -0.100, 100.320, 0.000, -0.050, 100.270, 0.000, 16, 2)",
        "set_punto(-1.000, 99.500, 0.000, 1)",
        "set_punto(-1.000, 100.000, 0.000, 2)",
        "set_punto(1.000, 100.000, 0.000, 3)",
        "set_punto(1.000, 99.500, 0.000, 4)",
        "CampituraVettoriale(4, 13, 16, 4, 0.100, false, 2)",
    };
    // The whole list is compared, so the order of the parts matters as much as their coordinates:
    // each set_punto run must directly precede the polygon or hatch that uses its points.
    EXPECT_EQ(replayed(DrawMedian(f), 2), expected);
}

TEST(TemplateMedian, WhatIsDrawnFollowsWidthTypeAndKind)
{
    // The expected post position is looked at only when posts are expected, so the zeros in the
    // rows without posts mean nothing. For the rails at the sides it is half the width less the
    // inset: 2.0 / 2 - 0.15 = 0.85.
    struct Case {
        double width;
        int type;
        int kind;
        int posts;
        int hatches;
        double rightPost; // x of the right post's outer face
    } cases[] = {
        {0.09, 1, 1, 0, 0, 0},   // under 0.1 m: nothing, not even the block
        {2.0, 0, 1, 0, 1, 0},    // "Semplice": the box only
        {2.0, 1, 1, 2, 1, 0.85}, // rails at the sides, 0.15 in from the edges
        {2.0, 1, 5, 2, 0, 0.85}, // viaduct: no box
        {2.0, 2, 6, 2, 0, 0.0},
    };
    for (const Case &c : cases) {
        TTemplateFitting f = medianFitting(c.width, c.type);
        f.road.SectionKind = static_cast<std::uint8_t>(c.kind);
        f.tpl.SetText("BLK_SPARTITRAFFICO", QStringLiteral("SIEPE"));
        const std::vector<TDrawItem> items = DrawMedian(f);
        int posts = 0, hatches = 0, symbols = 0;
        // Starts at a value that none of the expected positions has, so a post that was never
        // found can't pass as one standing at the axis, where 0.0 is a valid answer.
        double firstPost = -1;
        for (const TDrawItem &d : items) {
            // The kind is tested before the increment, so only polygons are counted, and the old
            // count of 0 picks out the first of them. That is the right post, because DrawMedian
            // gives the right side before the left; changing that order would break the position
            // check below.
            if (d.kind == TDrawKind::Polygon && posts++ == 0)
                firstPost = d.points[0].x;
            hatches += d.kind == TDrawKind::Hatch;
            symbols += d.kind == TDrawKind::Symbol;
        }
        SCOPED_TRACE(testing::Message() << c.width << " type " << c.type << " kind " << c.kind);
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(hatches, c.hatches);
        // Every case names a block, so whether one is drawn depends on the width alone: a viaduct
        // or a median without posts still gets its symbol.
        EXPECT_EQ(symbols, c.width < 0.1 ? 0 : 1);
        if (c.posts) {
            EXPECT_NEAR(firstPost, c.rightPost, 1e-12);
        }
    }
}

// The level of a block is read off the generated line at its offset: 3 lies halfway between (0,
// 100) and (6, 99), which gives 99.5. Block 2 is at a valid offset but its name is only spaces,
// and block 3 at 7.5 lies past the line's end at 6, so one call remains out of three.
TEST(TemplateServiceBlocks, ABlockBeyondTheGeneratedLineIsSkipped)
{
    foundation::TlistSezione generated;
    generated.setAutoSort(true);
    for (auto [x, z] : {std::pair{-6.0, 99.0}, std::pair{0.0, 100.0}, std::pair{6.0, 99.0}}) {
        foundation::TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        generated.AddItem(p);
    }
    TTemplateFitting f;
    // The fitting keeps a pointer to the line, not a copy, so the list must outlive it; here it is
    // declared first and destroyed last.
    f.generated = &generated;
    f.road.SectionKind = 4;
    f.tpl.SetText("BLK_SOTTOSERVIZIO_1", QStringLiteral("TUBO"));
    f.tpl.SetText("BLK_SOTTOSERVIZIO_1@@OFFSET@@", QStringLiteral("3"));
    f.tpl.SetText("BLK_SOTTOSERVIZIO_2", QStringLiteral("  "));
    f.tpl.SetText("BLK_SOTTOSERVIZIO_2@@OFFSET@@", QStringLiteral("1"));
    f.tpl.SetText("BLK_SOTTOSERVIZIO_3", QStringLiteral("CAVO"));
    f.tpl.SetText("BLK_SOTTOSERVIZIO_3@@OFFSET@@", QStringLiteral("7.5"));
    const QStringList expected = {
        R"(Traccia_simbolo_danome("TUBO", 15, "", "", "", 3.000, 99.500, 0.000, 1.000, 1.000, 1.000, 0.000, 0))"};
    EXPECT_EQ(replayed(DrawServiceBlocks(f), 0), expected);
    // The same line and names are still in place, so the kind alone empties the result.
    for (int kind : {0, 5, 6}) {
        f.road.SectionKind = static_cast<std::uint8_t>(kind);
        EXPECT_TRUE(DrawServiceBlocks(f).empty()) << kind;
    }
}

// The kind decides for each side whether it is in fill or in cut: 1 is fill on both, 2 fill on the
// left and cut on the right, 3 the reverse, 4 cut on both, while 0, 5 and 6 give no wall. The two
// heights differ, 4 on the left and 2 on the right, so a mix-up of the sides shows in the figures.
TEST(TemplateFitting, WallsOfEachSideByKind)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    // Fill and cut get different figures on purpose. For the left in fill, T = 0.2 x 4 + 0.4 = 1.2
    // and the footing is 1 + 1.2 + 1 = 3.2; for the right in cut, T = 0.1 x 2 + 0.4 = 0.6 and the
    // footing is 1 + 0.6 + 1.5 = 3.1.
    f.tpl.SetValue("RILCPENDESTRMURO@@", 0.2);
    f.tpl.SetValue("TRINCB1SCARPAMURO@", 1.5);
    f.road.LeftWallHeight = 4.0;
    f.road.RightWallHeight = 2.0;
    // Fill: T = 0.2 x H + 0.4, footing = 1 + T + 1, depth 0.8, drain 0.8.
    // Cut: T = 0.1 x H + 0.4, footing = 1 + T + 1.5, projection B1 1.5, no depth.
    struct Case {
        // The third figure has two meanings: the drain for a side in fill, and the projection B1
        // for a side in cut.
        int kind;
        bool left;
        double depth, third, base, footing, lean;
    } cases[] = {
        {0, true, 0, 0, 0, 0, 0},           {5, false, 0, 0, 0, 0, 0},           {6, true, 0, 0, 0, 0, 0},
        {1, true, 0.8, 0.8, 1.2, 3.2, 0.15}, {1, false, 0.8, 0.8, 0.8, 2.8, 0.15},
        {2, true, 0.8, 0.8, 1.2, 3.2, 0.15}, {2, false, 0, 1.5, 0.6, 3.1, 0.15},
        {3, true, 0, 1.5, 0.8, 3.3, 0.15},   {3, false, 0.8, 0.8, 0.8, 2.8, 0.15},
        {4, true, 0, 1.5, 0.8, 3.3, 0.15},   {4, false, 0, 1.5, 0.6, 3.1, 0.15},
    };
    for (const Case &c : cases) {
        f.road.SectionKind = static_cast<std::uint8_t>(c.kind);
        const TWallGeometry g = f.WallGeometry(c.left);
        const double h = c.left ? 4.0 : 2.0;
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.left ? " left" : " right"));
        // The height is given back even for the kinds without a wall, so a height above zero
        // doesn't tell that a wall exists; the base thickness does.
        EXPECT_DOUBLE_EQ(g.height, h);
        EXPECT_NEAR(g.depth, c.depth, 1e-12);
        EXPECT_NEAR(g.third, c.third, 1e-12);
        EXPECT_NEAR(g.baseThickness, c.base, 1e-12);
        EXPECT_NEAR(g.footingWidth, c.footing, 1e-12);
        EXPECT_NEAR(g.leanConcrete, c.lean, 1e-12);
        if (c.base > 0) {
            // The sloping face is the hypotenuse over the part of the base beyond the 0.4 head:
            // for a base of 1.2 and a height of 4 it is the root of 0.8² + 4², about 4.08.
            EXPECT_NEAR(g.backFace, std::hypot(c.base - 0.4, h), 1e-12);
        } else {
            EXPECT_EQ(g.backFace, 0.0);
        }
    }
}

// The arguments are the signed offsets of the two edges, so the left side counts 4 and the right
// side 5. Kind 2 therefore gives 4 of fill and 5 of cut, kind 3 swaps them, and kinds 1 and 4 put
// the full 9 on one side of the account.
TEST(TemplateFitting, ImprovementWidthsCountTheSidesInFillOrCut)
{
    TTemplateFitting f;
    f.tpl.SetValue("RILBONIFICA", 0.5);
    f.tpl.SetValue("TRINCBONIFICA", 0.3);
    struct Case {
        int kind;
        double fill, cut;
    } cases[] = {{0, 0, 0}, {1, 9, 0}, {2, 4, 5}, {3, 5, 4}, {4, 0, 9}, {5, 0, 0}, {6, 0, 0}};
    for (const Case &c : cases) {
        f.road.SectionKind = static_cast<std::uint8_t>(c.kind);
        EXPECT_DOUBLE_EQ(f.FillImprovementWidth(-4, 5), c.fill) << c.kind;
        EXPECT_DOUBLE_EQ(f.CutImprovementWidth(-4, 5), c.cut) << c.kind;
    }
    f.road.SectionKind = 1;
    // A thickness this small counts as no improvement, so the width drops to zero although the
    // section is still in fill on both sides.
    f.tpl.SetValue("RILBONIFICA", 0.009);
    EXPECT_EQ(f.FillImprovementWidth(-4, 5), 0.0);
}

// Distances along the fall start at the edge of the median, 1 m from the axis, not at the axis:
// offset -3 has 2 m of fall, 2 x 0.025 = 0.05 below 99.8. The sign of the crossfall tells the
// direction outwards, so the left side goes down and the right side goes up to 99.88 at offset 5.
TEST(TemplateFitting, SurfaceLevelsAndPlatformEdges)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    f.tpl.SetValue("CARREGGIATASX", 3.5);
    f.tpl.SetValue("CARREGGIATADX", 3.0);
    f.tpl.SetValue("BANCHINASX@", 0.5);
    f.tpl.SetValue("BANCHINADX@", 1.0);
    f.tpl.SetValue("MARCIAPIEDESX@", 1.5);
    f.tpl.SetValue("MARC_CUNETTA_FLAGSX", 1);
    f.tpl.SetValue("MARC_CUNETTA_B", 0.5);
    f.tpl.SetValue("SPARTITRAFFICO@", 2.0);
    f.tpl.SetValue("HMARCSPARTIT@", 0.2);
    f.road.Exists = true;
    f.road.LeftCrossfall = -0.025;
    f.road.RightCrossfall = 0.02;
    f.road.LeftWidening = 0.4;
    f.projectAxisLevel = 100.0;
    EXPECT_DOUBLE_EQ(f.CarriagewayAxisLevel(), 99.8);
    // The 2.0 is the sidewalk of 1.5 plus the gutter of 0.5 that its flag turns on, and the last
    // 1.0 is half the median; together they give 7.4. The right side has neither sidewalk, gutter
    // nor widening here and ends at 5.
    EXPECT_DOUBLE_EQ(f.LeftPlatformEdge(), 3.5 + 0.5 + 2.0 + 0.4 + 1.0);
    EXPECT_DOUBLE_EQ(f.RightPlatformEdge(), 3.0 + 1.0 + 1.0);
    EXPECT_DOUBLE_EQ(f.LeftSurfaceLevelAt(-0.5), 99.8); // inside the median
    EXPECT_DOUBLE_EQ(f.LeftSurfaceLevelAt(-3.0), 99.8 - 2.0 * 0.025);
    EXPECT_DOUBLE_EQ(f.RightSurfaceLevelAt(5.0), 99.8 + 4.0 * 0.02);
    // The sidewalk stays level at its inner edge (5.4 from the axis) unless it follows the fall.
    EXPECT_DOUBLE_EQ(f.LeftSurfaceLevelAt(-7.0), 99.8 - 4.4 * 0.025);
    // With the flag the fall goes on under the sidewalk: 7 - 1 = 6 m of it instead of stopping
    // after 5.4 - 1 = 4.4 m.
    f.tpl.SetValue("FLAGMARCPEND@", 1);
    EXPECT_DOUBLE_EQ(f.LeftSurfaceLevelAt(-7.0), 99.8 - 6.0 * 0.025);
    // Without road data the crossfall is ignored and the surface is flat, but the median's kerb
    // height is still taken off the axis level.
    f.road.Exists = false;
    EXPECT_DOUBLE_EQ(f.RightSurfaceLevelAt(5.0), 99.8);
}

TEST(TFormArchivioSezioniTipoMounting, TheResultIsACopyNamedInOrderAndNothingWithoutATarget)
{
    TFormArchivioSezioniTipo form;
    {
        foundation::TlistSezione ground;
        ground.setAutoSort(true);
        foundation::TSectionPoint p;
        p.progressive = -10;
        p.elevation = 95;
        ground.AddItem(p);
        TSectionRoadData road;
        road.Exists = true;
        road.LeftCrossfall = 0.03;
        foundation::TSectionRecord record;
        record.Number = 4;
        form.SetMountContext(&ground, road, record, 101.5);
    } // the caller's ground is gone: the window keeps its own copy
    EXPECT_EQ(form.GroundLayer().count(), 1);
    EXPECT_DOUBLE_EQ(form.ProjectAxisLevel(), 101.5);

    for (auto [x, z] : {std::pair{-4.0, 100.0}, std::pair{0.0, 101.5}, std::pair{4.0, 100.0}}) {
        foundation::TSectionPoint p;
        // All points carry the same name, so the names 1, 2, 3 found later can only come from
        // taking the result.
        p.name = QStringLiteral("x");
        p.progressive = x;
        p.elevation = z;
        form.GeneratedLayer().AddItem(p);
    }
    ASSERT_EQ(form.GeneratedLayer().count(), 3);
    // These accessors give references: what is written here changes the window's own data and must
    // come out with the result, next to the crossfall that was set with the mount context.
    form.RoadData().SectionKind = 1;
    form.WallData().LeftExists = true;

    TSectionRoadData road;
    // A value the window doesn't hold, so that an untouched argument can be told from one
    // overwritten with the window's 0.03.
    road.LeftCrossfall = 9;
    TSectionWallData walls;
    // A null target refuses the whole result: neither the road data nor the wall data may change,
    // not just the missing list.
    form.TakeMountResult(nullptr, road, walls);
    EXPECT_EQ(road.LeftCrossfall, 9);
    EXPECT_FALSE(walls.LeftExists);

    foundation::TlistSezione target;
    foundation::TSectionPoint old;
    // This point must vanish: the target is replaced, not added to, which is why the count below
    // is 3 and not 4.
    old.progressive = 50;
    target.AddItem(old);
    form.TakeMountResult(&target, road, walls);
    EXPECT_EQ(road.SectionKind, 1);
    EXPECT_DOUBLE_EQ(road.LeftCrossfall, 0.03);
    EXPECT_TRUE(walls.LeftExists);
    ASSERT_EQ(target.count(), 3);
    const double offsets[] = {-4.0, 0.0, 4.0};
    // GetItem counts from 1, while the array of offsets counts from 0.
    for (int i = 1; i <= 3; ++i) {
        foundation::TSectionPoint p;
        target.GetItem(i, p);
        EXPECT_EQ(p.name, QString::number(i));
        EXPECT_DOUBLE_EQ(p.progressive, offsets[i - 1]);
    }
    EXPECT_TRUE(form.TakeMessages().isEmpty());
}

namespace {

// A fill section generated earlier: the road data and project layer the drawing reads.
void giveGeneration(TFormArchivioSezioniTipo &form, TRecordingKelvast &cad)
{
    form.AttachCad(&cad);
    TSectionRoadData road;
    road.Exists = true;
    road.SectionKind = 1;
    road.LeftCrossfall = road.RightCrossfall = -0.025;
    // Widths to the left of the axis are kept as negative offsets, and they match the points at
    // -3.75 and 3.75 of the line below.
    road.LeftPavementWidth = -3.75;
    road.RightPavementWidth = 3.75;
    foundation::TSectionRecord record;
    form.SetMountContext(&form.GroundLayer(), road, record, 100.0);
    for (auto [x, z] : {std::pair{-6.0, 98.0}, std::pair{-3.75, 99.1}, std::pair{0.0, 99.2}, std::pair{3.75, 99.1},
                        std::pair{6.0, 98.0}}) {
        foundation::TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        form.GeneratedLayer().AddItem(p);
    }
}

} // namespace

TEST(TemplateDrawing, TwoPreviewsLeaveOneGroup)
{
    TFormArchivioSezioniTipo form;
    TRecordingKelvast cad;
    giveGeneration(form, cad);
    // Drops whatever the set-up sent, so that the counts below belong to the two drawings alone.
    cad.Calls.clear();
    form.DrawTemplate();
    // The number must be read before the second drawing, which replaces it. The second drawing has
    // to delete exactly this group; the first had none yet and passes -1, and the check for a
    // positive number keeps the two apart.
    const std::int64_t first = form.PreviewGroup();
    ASSERT_GT(first, 0);
    form.DrawTemplate();
    EXPECT_EQ(cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")),
              QStringList({"Elimina_Gruppo_entita(-1)", QStringLiteral("Elimina_Gruppo_entita(%1)").arg(first)}));
    EXPECT_EQ(cad.CallsOf(QStringLiteral("Nuovo_Blocco")).size(), 2);
    EXPECT_TRUE(cad.CallsOf(QStringLiteral("Nuovo_Blocco")).first().startsWith(R"(Nuovo_Blocco("SEZIONETIPO_TOPOG", 0, 12, 0)"));
    EXPECT_EQ(cad.CountOf(QStringLiteral("Zoom_ex")), 2);
    // The generated line (4 stretches), then the ground 3 m beyond both ends at its first level.
    const QStringList lines = cad.CallsOf(QStringLiteral("traccia_retta"));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[4], "traccia_retta(-9, 100, 0, 9, 100, 0, 16, 0)");
}

TEST(TemplateDrawing, MountingRecordsEveryPartInTheScript)
{
    TFormArchivioSezioniTipo form;
    TRecordingKelvast cad;
    giveGeneration(form, cad);
    form.SetPreviewMode(false);
    cad.Calls.clear();
    form.DrawTemplate();
    ASSERT_FALSE(cad.Calls.isEmpty());
    EXPECT_EQ(cad.Calls.first(), R"(put_StringaComandi(""))");
    // Groups, blocks and zooming belong to the preview. The counts are added up, and as none can
    // be negative, a sum of zero rules out each of the four.
    EXPECT_EQ(cad.CountOf(QStringLiteral("Nuovo_Blocco")) + cad.CountOf(QStringLiteral("Elimina_Gruppo_entita"))
                  + cad.CountOf(QStringLiteral("Fine_Blocco")) + cad.CountOf(QStringLiteral("Zoom_ex")),
              0);
    int drawn = 0;
    for (const QString &c : cad.Calls.mid(1)) {
        // The last argument of set_punto is the point's index, not the mode, so it can't be
        // checked for the script mode of 2.
        if (c.startsWith(QStringLiteral("set_punto")))
            continue;
        ++drawn;
        EXPECT_TRUE(c.endsWith(QStringLiteral(", 2)"))) << c.toStdString();
    }
    // Keeps the loop from passing on an almost empty script: the generated line alone accounts for
    // four stretches, so something besides it must have been recorded.
    EXPECT_GT(drawn, 4);
}

TEST(TemplateDrawing, ZeroPavementDrawsOnlyTheSurfaceLine)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    f.road.Exists = true;
    f.road.SectionKind = 1;
    f.road.LeftPavementWidth = -3.5;
    f.road.RightPavementWidth = 3.5;
    f.projectAxisLevel = 50.0;
    // The fitting is captured by reference, so the second call sees the thicknesses set to zero in
    // between. The kind check inside also makes any polygon or hatch a failure here, as this
    // section has no sidewalk to fill.
    const auto lines = [&] {
        int surface = 0, layers = 0;
        for (const TDrawItem &d : DrawPlatform(f, false)) {
            EXPECT_EQ(d.kind, TDrawKind::Line);
            (d.layer == kTemplateOutlineLayer ? surface : layers) += 1;
        }
        return std::pair{surface, layers};
    };
    EXPECT_EQ(lines(), (std::pair{2, 8})); // four courses above the sub-base, both sides
    for (const char *key : {"HUSURA@", "HBINDER@", "HBASE@", "HMISTOCEME@", "HFONDAZ@"})
        f.tpl.SetValue(key, 0.0);
    EXPECT_EQ(lines(), (std::pair{2, 0}));
}

// The outline starts at the foot at -10 and reaches 3 m towards the road, to -7; each course is 1
// m high and 1 m shorter than the one below, so the steps go back to -8 and -9 and the top ends at
// level 93. All three courses form one closed polygon, not three.
TEST(TemplateDrawing, ThreeGabionCoursesOfOneMetre)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    f.tpl.SetValue("CRITERIOTRINCEASX@", 3);
    f.tpl.SetValue("HMAXTRINCEASX@", 3);
    f.tpl.SetValue("NUMGRADONIMUROTRINCSX@", 3);
    f.road.SectionKind = 4;
    f.road.LeftWall = true;
    f.road.LeftWallHeight = 3;
    f.road.LeftWallOffset = -10;
    f.road.LeftWallLevel = 90;
    // The wall flag and height are set, so it is the criterion of 3 that takes the side away from
    // DrawCutWall and gives it to DrawGabions; the two must not both draw it.
    EXPECT_TRUE(DrawCutWall(f).empty()); // gabions, not a wall
    const std::vector<TDrawItem> items = DrawGabions(f);
    ASSERT_EQ(items.size(), 1u);
    std::vector<std::pair<double, double>> pts;
    for (const auto &p : items[0].points)
        pts.emplace_back(p.x, p.y);
    const std::vector<std::pair<double, double>> expected = {{-10, 90}, {-7, 90}, {-7, 91}, {-8, 91},
                                                             {-8, 92},  {-9, 92}, {-9, 93}, {-10, 93}};
    EXPECT_EQ(pts, expected);
    EXPECT_EQ(items[0].layer, 13);
    EXPECT_EQ(items[0].fillLayer, 16);
    EXPECT_EQ(items[0].pattern, 3);
}

TEST(TFormArchivioSezioniTipoMounting, ThePreviewLevelFollowsThePageShown)
{
    TFormArchivioSezioniTipo form;
    testsupport::FormDriver d(&form);
    struct Case {
        const char *page;
        double level; // with the new-template thresholds of 20 m
    } cases[] = {{"Carreggiata", 110.0}, {"Dati trincea", 90.0}, {"Viadotto", 1e8}, {"Galleria", 0.0}, {"Blocchi", 110.0}};
    for (const Case &c : cases) {
        d.chooseTab(QStringLiteral("Paginesezionitipo"), QString::fromLatin1(c.page));
        // The level is worked out from the page that is open at the time of the click, so the page
        // has to be chosen first. Fill pages give a level above 100 and the cut page one below it.
        d.click(QStringLiteral("butt_modifica"));
        EXPECT_DOUBLE_EQ(form.ProjectAxisLevel(), c.level) << c.page;
    }
    form.SetPreviewContext();
    EXPECT_TRUE(form.RoadData().Exists);
    EXPECT_DOUBLE_EQ(form.RoadData().LeftCrossfall, 0.025);
    EXPECT_DOUBLE_EQ(form.RoadData().RightCrossfall, -0.025);
    EXPECT_EQ(form.GroundLayer().count(), 2);
    // Must come before the next call: in preview mode SetPreviewContext would put its own
    // crossfall of 0.025 back over the 0.07.
    form.SetPreviewMode(false);
    form.RoadData().LeftCrossfall = 0.07;
    form.SetPreviewContext(); // mounting: the section's own context stays
    EXPECT_DOUBLE_EQ(form.RoadData().LeftCrossfall, 0.07);
}

TEST(TemplateDrawing, WallsWithTheirDrains)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    f.road.RightWall = true;
    f.road.RightWallHeight = 2.0;
    f.road.RightWallOffset = 12.0;
    f.road.RightWallLevel = 95.0;
    // Right side in fill: S 0.4, P 0.1, B 1, B1 1 give F = 2.6 inwards from the toe at 12.
    f.road.SectionKind = 1;
    std::vector<TDrawItem> items = DrawEmbankmentWall(f);
    ASSERT_EQ(items.size(), 2u);
    std::vector<std::pair<double, double>> outline, expected = {{12, 95},   {12, 94.4}, {9.4, 94.4}, {9.4, 95},
                                                                {10.4, 95}, {10.4, 97}, {10.8, 97},  {11, 95}};
    // Rounded to nine decimals because the pairs are compared exactly, and sums such as 12 - 2.6
    // may miss 9.4 by the last bits. The base is 0.1 x 2 + 0.4 = 0.6 thick, so the stem runs from
    // 10.4 to 11 at its foot and to 10.8 at its head.
    for (const auto &p : items[0].points)
        outline.emplace_back(std::round(p.x * 1e9) / 1e9, std::round(p.y * 1e9) / 1e9);
    EXPECT_EQ(outline, expected);
    EXPECT_EQ(items[1].layer, 14);
    EXPECT_EQ(items[1].fillLayer, 14);
    EXPECT_EQ(items[1].pattern, 4);
    // Without a width the drain is left out and only the wall remains. The value stays zero to the
    // end of the test, yet the cut wall below still has its drain: that one depends on B1.
    f.tpl.SetValue("RILlARGDRENO", 0.0);
    EXPECT_EQ(DrawEmbankmentWall(f).size(), 1u);
    EXPECT_TRUE(DrawCutWall(f).empty());
    // The same side in cut: a wall of its own, with the drain over B1.
    f.road.SectionKind = 2;
    EXPECT_TRUE(DrawEmbankmentWall(f).empty());
    EXPECT_EQ(DrawCutWall(f).size(), 2u);
    f.tpl.SetValue("TRINCB1SCARPAMURO@", 0.0);
    EXPECT_EQ(DrawCutWall(f).size(), 1u);
    f.road.RightWall = false;
    EXPECT_TRUE(DrawCutWall(f).empty());

    // A left wall stands left of the axis, mirrored, whether its offset is kept with its sign or
    // as a distance from the axis.
    f.road.SectionKind = 1;
    f.road.LeftWall = true;
    f.road.LeftWallHeight = 2.0;
    f.road.LeftWallLevel = 95.0;
    for (const double offset : {-12.0, 12.0}) {
        f.road.LeftWallOffset = offset;
        items = DrawEmbankmentWall(f);
        // One item, as the drain's width is still zero from above, and the right wall was switched
        // off before, so this outline can only be the left one.
        ASSERT_EQ(items.size(), 1u);
        outline.clear();
        // The x is negated so that the mirrored wall can be compared with the same expected
        // outline as the right one.
        for (const auto &p : items[0].points)
            outline.emplace_back(std::round(-p.x * 1e9) / 1e9, std::round(p.y * 1e9) / 1e9);
        EXPECT_EQ(outline, expected) << offset;
    }
}

TEST(TemplateDrawing, SidewalkGutterLiesOnTheRoadSideOfTheSidewalk)
{
    TTemplateFitting f;
    f.tpl.ApplyNewDefaults(nullptr);
    f.road.Exists = true;
    f.road.SectionKind = 1;
    f.road.RightPavementWidth = 6.0;
    f.projectAxisLevel = 100.0;
    for (auto [key, v] : {std::pair{"MARCIAPIEDEDX@", 1.5}, {"HMARCIAPIEDEDX@", 0.15}, {"HFONDOMARCIAPIEDEDX@", 0.3},
                          {"HCASSON@", 0.8}, {"MARC_CUNETTA_FLAGDX", 1.0}, {"MARC_CUNETTA_B", 0.5}, {"MARC_CUNETTA_B1", 0.1},
                          {"MARC_CUNETTA_B2", 0.2}, {"MARC_CUNETTA_phB", 0.2}})
        f.tpl.SetValue(key, v);
    // Keeps only the filled areas, in the order they are drawn, and skips the lines of the
    // pavement courses. Each outline is opened empty and then filled point by point, rounded for
    // the exact comparison.
    const auto outlines = [&] {
        std::vector<std::vector<std::pair<double, double>>> out;
        for (const TDrawItem &d : DrawPlatform(f, false)) {
            if (d.kind != TDrawKind::Polygon && d.kind != TDrawKind::Hatch)
                continue;
            out.emplace_back();
            for (const auto &p : d.points)
                out.back().emplace_back(std::round(p.x * 1e9) / 1e9, std::round(p.y * 1e9) / 1e9);
        }
        return out;
    };
    // The sidewalk from the kerb (4.5) to its edge (6), on the formation 0.8 - 0.3 below the
    // surface; the gutter 0.5 wide from the road edge at 4: its bottom falls at 0.2 to the foot
    // 0.2 before the kerb, the kerb's face rises to the head 0.1 wide.
    const std::vector<std::vector<std::pair<double, double>>> expected = {
        {{6, 100.15}, {4.5, 100.15}, {4.5, 99.5}, {6, 99.5}},
        {{4.5, 99.5}, {4, 99.5}, {4, 100}, {4.3, 99.94}, {4.4, 100.15}, {4.5, 100.15}},
    };
    // The gutter's foot is at 4.5 - 0.2 = 4.3, where the bottom has fallen 0.3 x 0.2 = 0.06 to
    // 99.94; its head starts at 4.5 - 0.1 = 4.4, level with the sidewalk at 100.15.
    EXPECT_EQ(outlines(), expected);
    f.tpl.SetValue("MARC_CUNETTA_FLAGDX", 0.0);
    // The pavement loses the gutter's 0.5 as well, so the road edge stays at 4 and the sidewalk,
    // still 1.5 wide, now begins right there.
    f.road.RightPavementWidth = 5.5;
    EXPECT_EQ(outlines(), (std::vector<std::vector<std::pair<double, double>>>{{{5.5, 100.15}, {4, 100.15}, {4, 99.5}, {5.5, 99.5}}}));
}

// Decimals and dimension type are not set, so the 3 and the 2 before the mode are the item's own
// initial values. The 3 is the precision of the dimension's text and has nothing to do with the
// three decimals of the recorder. The prefix keeps its leading space.
TEST(TemplateDrawing, DimensionsReachTheServerWithTheirTexts)
{
    TDrawItem d;
    d.kind = TDrawKind::Dimension;
    d.x1 = 0.0;
    d.y1 = 100.0;
    d.x2 = 0.0;
    d.y2 = 106.5;
    d.text = QStringLiteral(" H =");
    d.size = 0.2;
    d.layer = 16;
    EXPECT_EQ(replayed({d}, 2),
              QStringList{R"(traccia_quotatura(0.000, 100.000, 0.000, 0.000, 106.500, 0.000, " H =", "", 0.200, 1.000, 0.000, false, 3, 16, 2, 2))"});
}
