// Section editor tools: areas, clipping, related sections, benching, selection and copies.
#include "sections/core/SectionEditor.h"
#include "sections_fixture.h"

#include <gtest/gtest.h>
#include <cmath>

using foundation::TlistSezione;
using foundation::TSectionPoint;
using foundation::TSectionRecord;
using namespace sections;
using sectionstest::TProject;

namespace {

using Polyline = std::vector<std::pair<double, double>>;

// The code doubles as the name suffix, so section(7) is named "S7", the text the area report is
// later expected to print. Coordinates, axis and the parent and child codes keep the record's
// defaults; tests that depend on them set them on their own copy and hand it back with SetSection.
TSectionRecord section(int code)
{
    TSectionRecord r;
    r.Number = 1;
    r.Code = code;
    r.Name = QStringLiteral("S") + QString::number(code);
    return r;
}

// Ground in the point rows (layer 0), the project in the stored list of layer 1.
void setUp(TSectionEditor &editor, const TProject &p, const Polyline &ground, const Polyline &project)
{
    // The points go in last, after the file, the section and LoadLayers, so the tests start from
    // exactly these points. Layer 0 is the one being edited, which is why its points live in the
    // rows while layer 1 is filled through its stored list.
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 0);
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(section(7));
    editor.LoadLayers();
    editor.SetPointRowCount(static_cast<int>(ground.size()));
    int r = 0;
    // Rows count from 1 and the names follow them (P1, P2, P3). The crossing names and the
    // reversed rows checked further on depend on this naming.
    for (const auto &[x, z] : ground) {
        ++r;
        editor.WritePointRow(r, r, QStringLiteral("P") + QString::number(r), x, z);
    }
    // Project points get no name, so in a merged list an empty name marks an original project
    // point and a filled one marks an added crossing.
    for (const auto &[x, z] : project) {
        TSectionPoint pt;
        pt.progressive = x;
        pt.elevation = z;
        editor.StoredLayerList(1)->AddItem(pt);
    }
}

// Items are numbered from 1 to count() inclusive. Names are dropped here, so comparisons built on
// this function look at offsets and levels alone.
Polyline points(const TlistSezione &list)
{
    Polyline out;
    for (int i = 1; i <= list.count(); ++i) {
        TSectionPoint p;
        list.GetItem(i, p);
        out.emplace_back(p.progressive, p.elevation);
    }
    return out;
}

// Linear interpolation on the first segment whose end reaches x: on (0, 3)-(10, 6) an x of 5 gives
// 3 + 3 * 5 / 10 = 4.5. It needs at least two points in ascending offset. Past the last point it
// holds the last level, while before the first it extends the first segment, so callers keep to
// the common range.
double at(const Polyline &l, double x)
{
    for (std::size_t i = 1; i < l.size(); ++i)
        if (x <= l[i].first)
            return l[i - 1].second + (l[i].second - l[i - 1].second) * (x - l[i - 1].first) / (l[i].first - l[i - 1].first);
    return l.back().second;
}

// The area between two polylines over their common range, by a fine midpoint sum.
double areaBetween(const Polyline &a, const Polyline &b)
{
    // Offsets covered by a single polyline do not count: layers over -12..15 and -8..12 are
    // compared over -8..12.
    const double x0 = std::max(a.front().first, b.front().first);
    const double x1 = std::min(a.back().first, b.back().first);
    const int steps = 200000;
    const double h = (x1 - x0) / steps;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        // Sampling mid-step is exact on straight stretches, so the error comes from the few steps
        // that hold a crossing. Taking the absolute value makes cut and fill add up instead of
        // cancelling.
        const double x = x0 + (i + 0.5) * h;
        sum += std::fabs(at(a, x) - at(b, x)) * h;
    }
    return sum;
}

} // namespace

// Cut is positive where the ground lies above the project, fill negative where it lies below. The
// third case is an even X: 25 of each, which would cancel to 0 if the layers were not split at the
// crossing.
TEST(SectionAreas, CrossingLayersSplitCutAndFillAtTheirCrossings)
{
    struct Case {
        Polyline ground;
        Polyline project;
    } cases[] = {
        {{{-10, 5}, {0, 3}, {10, 6}}, {{-10, 4}, {10, 4}}},
        {{{-12, 2}, {-3, 7.5}, {4, 1}, {9, 1.2}, {15, 8}}, {{-8, 3}, {0, 5}, {6, 2}, {12, 6}}},
        {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}},
    };
    for (const Case &c : cases) {
        TProject p;
        TSectionEditor editor;
        setUp(editor, p, c.ground, c.project);
        const TPairAreas areas = editor.LayerPairAreas(0, 1);
        EXPECT_GT(areas.cut, 0.0);
        EXPECT_LT(areas.fill, 0.0);
        // Fill is negative, so subtracting it adds the two sizes: 25 - (-25) = 50 for the X, the
        // same total the independent sum gives.
        EXPECT_NEAR(areas.cut - areas.fill, areaBetween(c.ground, c.project), 1e-4);
    }

    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-10, 5}, {0, 3}, {10, 6}}, {{-10, 4}, {10, 4}});
    // The ground meets level 4 at -5 (falling from 5 to 3) and at 10/3 (rising from 3 to 6). Both
    // layers gain those two nodes: the ground goes from 3 to 5 points, the project from 2 to 4. A
    // crossing is named after the ground point before it plus "a".
    const TMergedLayers merged = editor.MergeLayerBreakpoints(0, 1);
    QStringList names;
    for (int i = 1; i <= merged.b->count(); ++i) {
        TSectionPoint pt;
        merged.b->GetItem(i, pt);
        names.append(pt.name);
    }
    EXPECT_EQ(names, QStringList({QString(), QStringLiteral("P1a"), QStringLiteral("P2a"), QString()}));
    EXPECT_EQ(merged.a->count(), 5);
    const TPairAreas areas = editor.LayerPairAreas(0, 1);
    // Four triangles: cut is 5 * 1 / 2 on the left and (20/3) * 2 / 2 on the right, fill is 5 * 1
    // / 2 and (10/3) * 1 / 2 on either side of offset 0.
    EXPECT_NEAR(areas.cut, 2.5 + 20.0 / 3.0, 1e-9);
    EXPECT_NEAR(areas.fill, -(2.5 + 5.0 / 3.0), 1e-9);
    EXPECT_EQ(areas.cutText.count(QStringLiteral("\r\n")), 2);
}

TEST(SectionAreas, ReportShowsEveryPairAndZeroTotalsWithoutCommonOffsets)
{
    // Each numbered area has a title and two layer indexes. The first compares layers 0 and 1; the
    // second names layer 5, which a file of two layers does not have.
    TProject p("[STRATI]\r\nNUM@=2\r\n[AREASEZIONI]\r\nNUM@=2\r\nRAFF_CAMPO11=Sterro\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n"
               "RAFF_CAMPO12=Nulla\r\nRAFF_CAMPO22=0\r\nRAFF_CAMPO32=5\r\n");
    TSectionEditor editor;
    setUp(editor, p, {{0, 1}, {10, 1}}, {{20, 0}, {30, 0}});
    QStringList lines;
    editor.AreaReport(lines);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("SEZIONE : S7"));
    // Two areas with two totals each make four. Neither the layers without a shared offset (0..10
    // against 20..30) nor the absent layer 5 drops an area from the report; both come out as zero.
    EXPECT_EQ(lines.count(QStringLiteral("\t\tTOTALE\t0.00 mq.")), 4);
    EXPECT_TRUE(lines.contains(QStringLiteral("STRATI CONFRONTATI : TERRENO - PROGETTO")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DENOMINAZIONE : Nulla")));
}

TEST(SectionAreas, LevelAtOffsetAndGroundMinusProject)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-10, 5}, {0, 3}, {10, 6}}, {{-10, 4}, {10, 4}});
    EXPECT_DOUBLE_EQ(*editor.LevelAtOffset(5), 4.5);
    // An offset 5 mm past the end still gets the end level, while one a metre past it gets no
    // value at all.
    EXPECT_DOUBLE_EQ(*editor.LevelAtOffset(10.005), 6.0);
    EXPECT_FALSE(editor.LevelAtOffset(11).has_value());
    TlistSezione diff;
    editor.GroundMinusProject(diff);
    const Polyline d = points(diff);
    // The differences stand at the merged nodes, crossings included: levels 1, 0, -1, 0, 2 at
    // offsets -10, -5, 0, 10/3, 10. Without the crossings the zero at -5 would be missing.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_NEAR(d[1].first, -5.0, 1e-9);
    EXPECT_NEAR(d[1].second, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(d[4].second, 2.0);
}

TEST(SectionClipping, BoxAndTrimOfTheStoredLists)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-10, 1}, {0, 2}, {10, 3}}, {{-10, 1}, {10, 1}});
    // The corners are given right to left on purpose; the box has to sort them into -3..5. Flag 3
    // means cut on both sides.
    editor.ClipBoxFromPoints(5, -3);
    const TClipping c = editor.GetClipping();
    EXPECT_EQ(c.Flag, 3);
    EXPECT_EQ(c.Left, -3.0);
    EXPECT_EQ(c.Right, 5.0);
    EXPECT_EQ(points(*editor.LayerList(1)), (Polyline{{-3, 1}, {5, 1}}));
    // The stored list itself is shortened, not just the view of it. New end points are
    // interpolated on the cut: the ground at -3 is 1 + 7 * 0.1 = 1.7 and at 5 it is 2.5.
    EXPECT_EQ(points(*editor.StoredLayerList(1)), (Polyline{{-3, 1}, {5, 1}}));
    EXPECT_EQ(points(*editor.LayerList(0)), (Polyline{{-3, 1.7}, {0, 2}, {5, 2.5}}));
    editor.SetDrawModes(false, false);
    EXPECT_EQ(editor.LayerList(0)->count(), 3);

    // A box 0.09 wide is too narrow to be a cut. It removes the clipping already in force, putting
    // back flag 0 and the open limits of -1e10 and 1e10.
    editor.ClipBoxFromPoints(1, 1.09);
    EXPECT_EQ(editor.GetClipping().Flag, 0);
    EXPECT_EQ(editor.GetClipping().Left, -1e10);
    EXPECT_EQ(editor.GetClipping().Right, 1e10);

    TSectionRecord child = section(7);
    child.Axis = QStringLiteral("A");
    child.ParentCode = 3;
    editor.SetSection(child);
    EXPECT_EQ(editor.ClipBoxRefusal(), QStringLiteral("Il taglio delle sezioni correlate va fatto sulla sezione MASTER"));
    // ParentCode is still 3 here, so it is the blank axis that lifts the refusal: spaces count as
    // no axis.
    child.Axis = QStringLiteral("  ");
    editor.SetSection(child);
    EXPECT_TRUE(editor.ClipBoxRefusal().isEmpty());
}

// A section running the other way with its origin 50 m along the master: offsets -10..10
// become 40..60 in reverse order, in the layers, the point rows and the clipping.
TEST(SectionRelated, ReferringToAMasterOfOppositeDirection)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-10, 1}, {0, 2}, {10, 3}}, {{-10, 7}, {10, 8}});
    editor.SetClipping(TClipping{3, -8, 8});
    TSectionRecord self = editor.GetSection();
    // The section starts at E 60 and runs towards lower E, so its origin, 10 m along, falls at E
    // 50. That is the Shift of 50, and an offset x becomes 50 - x.
    self.E1 = 60;
    self.N1 = 5;
    self.E2 = -40;
    self.N2 = 5;
    self.Origin = 10;
    editor.SetSection(self);
    TSectionRecord master = section(1);
    master.E2 = 100;
    editor.SetDrawModes(false, false);
    editor.ReferToMasterSection(master);

    const TMasterFrame f = editor.GetMasterFrame();
    EXPECT_TRUE(f.Valid);
    EXPECT_FALSE(f.SameDirection);
    EXPECT_DOUBLE_EQ(f.Shift, 50.0);
    EXPECT_EQ(points(*editor.StoredLayerList(1)), (Polyline{{40, 8}, {60, 7}}));
    // Reversing keeps the offsets ascending, and each name and level travels with its point: P1,
    // once at -10, is now the last row at 60.
    const char *rows[][3] = {{"P3", "40.000", "3.000"}, {"P2", "50.000", "2.000"}, {"P1", "60.000", "1.000"}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(editor.PointCell(c, r), QString::fromLatin1(rows[r - 1][c - 1]));
    EXPECT_EQ(editor.GetClipping().Flag, 3);
    // The limits swap as well as move: 50 - 8 = 42 becomes the left one and 50 + 8 = 58 the right
    // one.
    EXPECT_EQ(editor.GetClipping().Left, 42.0);
    EXPECT_EQ(editor.GetClipping().Right, 58.0);
}

TEST(SectionRelated, ClippingHandedToTheChildren)
{
    // The left child ends where the master's left cut is, the right child begins at its right cut.
    // With Shift 2 a master offset m becomes m - 2 in a child of the same direction (-5 gives -7)
    // and 2 - m in an opposite one (-5 gives 7), where the bounded side flips too. Flag 1 bounds
    // the left, 2 the right. An invalid frame, or a master not cut on that side, leaves the child
    // uncut.
    const TClipping master{3, -5, 5};
    TMasterFrame same;
    same.Valid = true;
    same.Shift = 2;
    TMasterFrame opposite = same;
    opposite.SameDirection = false;
    TMasterFrame invalid = same;
    invalid.Valid = false;
    struct Case {
        bool left;
        TMasterFrame frame;
        TClipping master;
        TClipping expected;
    } cases[] = {
        {true, same, master, {2, -1e10, -7}},
        {true, opposite, master, {1, 7, 1e10}},
        {false, opposite, master, {2, -1e10, -3}},
        {false, same, master, {1, 3, 1e10}},
        {true, invalid, master, {0, -1e10, 1e10}},
        {false, same, {1, -5, 1e100}, {0, -1e10, 1e10}},
    };
    for (const Case &c : cases) {
        const TClipping got = TSectionEditor::RelatedClipping(c.left, c.frame, c.master);
        EXPECT_EQ(got.Flag, c.expected.Flag);
        EXPECT_EQ(got.Left, c.expected.Left);
        EXPECT_EQ(got.Right, c.expected.Right);
    }

    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-10, 1}, {10, 1}}, {});
    TSectionRecord s = editor.GetSection();
    s.LeftChildCode = 8;
    s.RightChildCode = 9;
    editor.SetSection(s);
    editor.SetClipping(master);
    editor.SaveLayer(QString());
    // Saving writes nothing for a child until its frame has been supplied.
    EXPECT_EQ(editor.Store()->SectionLineCount(QStringLiteral("DATITAGLIOSEZ@8")), 0);
    editor.SetRelatedFrames(same, opposite);
    editor.SaveLayer(QString());
    auto &ini = editor.Store()->Ini();
    // The fallbacks (-1 and 0) differ from the expected values, so a missing key cannot pass.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DATITAGLIOSEZ@8"), QStringLiteral("FLAGTAGLIATA"), -1), 2);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("DATITAGLIOSEZ@8"), QStringLiteral("PROGDXTAGLIATA"), 0), -7.0);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("DATITAGLIOSEZ@9"), QStringLiteral("PROGDXTAGLIATA"), 0), -3.0);
}

TEST(SectionTools, BenchingRewritesThePointRows)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{0, 0}, {10, 5}}, {});
    editor.ApplyBenching(5.0, 0.2, 3.0);
    TlistSezione expected;
    for (auto [x, z] : Polyline{{0, 0}, {10, 5}}) {
        TSectionPoint pt;
        pt.progressive = x;
        pt.elevation = z;
        expected.AddItem(pt);
    }
    // The expected rows come from the same routine run on the same two points; the count check
    // makes sure that steps really were added.
    foundation::BuildBenching(expected, 5.0, 0.2, 3.0);
    ASSERT_GT(expected.count(), 2);
    ASSERT_EQ(editor.PointCount(), expected.count());
    for (int r = 1; r <= expected.count(); ++r) {
        TSectionPoint pt;
        expected.GetItem(r, pt);
        // Benching renames the points by row number, so P1 and P2 do not survive.
        EXPECT_EQ(editor.PointCell(1, r), QString::number(r));
        EXPECT_EQ(editor.PointCell(2, r), foundation::FloatToText3(pt.progressive));
    }
}

TEST(SectionSelection, BoxSelectsARangeOfOffsetsEitherWay)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-5, 1}, {0, 2}, {5, 3}}, {});
    struct Case {
        double x1, x2;
        int first, last;
    } cases[] = {{-0.0005, 5.0005, 2, 3}, {5.0005, -0.0005, 2, 3}, {-5.0009, -4.9991, 1, 1}, {-6, 6, 1, 3}, {6, 7, 0, 0}};
    for (const Case &c : cases) {
        const auto range = editor.SelectRowsInBox(c.x1, c.x2);
        // Rows count from 1, so 0 can stand for an empty selection, as with the box 6..7 beyond
        // the last point.
        EXPECT_EQ(range ? range->first : 0, c.first) << c.x1;
        EXPECT_EQ(range ? range->last : 0, c.last) << c.x1;
    }
}

TEST(SectionSelection, TranslationOfLevelsOrOfNodes)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-5, 1}, {0, 2}, {5, 3}}, {});
    // Set beforehand so that the last check can tell that translating leaves the flag as it was.
    editor.SetUnattended(false);
    // A reversed range and a row 0 are both refused.
    EXPECT_FALSE(editor.TranslateSelectedRows(2, 1, 1, 1, true));
    EXPECT_FALSE(editor.TranslateSelectedRows(0, 0, 1, 1, true));
    // With the last argument false only levels move: the 100 is ignored, and 2 + 0.5 gives 2.500.
    // With true the offsets move as well.
    ASSERT_TRUE(editor.TranslateSelectedRows(1, 2, 100, 0.5, false));
    EXPECT_EQ(editor.PointCell(2, 1), QStringLiteral("-5.000"));
    EXPECT_EQ(editor.PointCell(3, 2), QStringLiteral("2.500"));
    ASSERT_TRUE(editor.TranslateSelectedRows(1, 2, 100, 0, true));
    EXPECT_EQ(editor.PointCell(2, 1), QStringLiteral("95.000")); // out of order, written all the same
    EXPECT_EQ(editor.PointCell(2, 2), QStringLiteral("100.000"));
    EXPECT_FALSE(editor.Unattended());
}

TEST(SectionSelection, ExtractedPointsAndLevelsCopiedFromAnotherLayer)
{
    TProject p;
    TSectionEditor editor;
    setUp(editor, p, {{-5, 1}}, {{-2, 7}, {2, 8}});
    // One point does not make a section: the call is refused and the existing row stays.
    EXPECT_FALSE(editor.LoadExtractedPoints({{1, 1, 0}}));
    EXPECT_EQ(editor.PointCount(), 1);
    // x is the offset and y the level; z is ignored. Points are sorted by offset but named by
    // their place in the input, hence 4, 1, 2. Of the two at 2.344 the first is kept, and the
    // offset is rounded to 2.340.
    ASSERT_TRUE(editor.LoadExtractedPoints({{0, 1, 9}, {2.344, 2, 0}, {2.344, 9, 0}, {-1, 0, 0}}));
    const char *rows[][4] = {{"1", "4", "-1.000", "0.000"}, {"2", "1", "0.000", "1.000"}, {"3", "2", "2.340", "2.000"}};
    ASSERT_EQ(editor.PointCount(), 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(editor.PointCell(c, r), QString::fromLatin1(rows[r - 1][c])) << r << c;

    // The copied points replace the three rows, each raised by 0.5: 8 becomes 8.500.
    editor.CopyLevelsFromLayer(1, 0.5);
    ASSERT_EQ(editor.PointCount(), 2);
    EXPECT_EQ(editor.PointCell(1, 2), QStringLiteral("2"));
    EXPECT_EQ(editor.PointCell(3, 2), QStringLiteral("8.500"));
    editor.CopyLevelsFromLayer(0, 0.5); // the layer being edited has no stored points
    EXPECT_EQ(editor.PointCount(), 0);
}
