// The section sheets as drawing items: datum, labelling thresholds, texts, placement, solids,
// and what a sheet does without anything to lay out.
#include "sections/core/SectionEditor.h"
#include "foundation/core/SheetTextRow.h"
#include "sections/core/SectionSheets.h"
#include "sections_fixture.h"
#include "support/core/sheetclashes.h"

#include <gtest/gtest.h>
#include <cmath>

using foundation::TSectionPoint;
using foundation::TSectionRecord;
using namespace sections;
using sectionstest::TProject;

namespace {

using Polyline = std::vector<std::pair<double, double>>;

const QByteArray kThreeLayers = "[STRATI]\r\nNUM@=3\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\nSTRATO@3=BONIFICA\r\n";

TSectionRecord section()
{
    TSectionRecord r;
    r.Number = 1;
    r.Code = 7;
    r.Name = QStringLiteral("S7");
    r.Axis = QStringLiteral("asse1");
    r.Progressive = 120.0;
    r.Levels[0] = 100.0;
    r.Levels[1] = 101.5;
    r.LevelFlags = 3;
    return r;
}

// Ground in the point rows (layer 0 edited), the other layers in their stored lists.
void setUp(TSectionEditor &editor, const TProject &p, const Polyline &ground, const std::vector<Polyline> &others,
           const QStringList &names = {QStringLiteral("TERRENO"), QStringLiteral("PROGETTO"), QStringLiteral("BONIFICA")})
{
    editor.SetLayerMenu(names, 0);
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(section());
    editor.LoadLayers();
    editor.SetPointRowCount(static_cast<int>(ground.size()));
    int r = 0;
    for (const auto &[x, z] : ground) {
        ++r;
        editor.WritePointRow(r, r, QStringLiteral("P") + QString::number(r), x, z);
    }
    for (std::size_t k = 0; k < others.size(); ++k)
        for (const auto &[x, z] : others[k]) {
            TSectionPoint pt;
            pt.name = QStringLiteral("Q");
            pt.progressive = x;
            pt.elevation = z;
            editor.StoredLayerList(static_cast<int>(k) + 1)->AddItem(pt);
        }
}

std::vector<TDrawItem> ofKind(const std::vector<TDrawItem> &items, TDrawKind kind)
{
    std::vector<TDrawItem> out;
    for (const TDrawItem &d : items)
        if (d.kind == kind)
            out.push_back(d);
    return out;
}

// Texts of a height on a baseline (within 1e-9): values at the default text size, row labels
// at 0.35.
QStringList textsOn(const std::vector<TDrawItem> &items, double baseline, double size = 0.2)
{
    QStringList out;
    for (const TDrawItem &d : ofKind(items, TDrawKind::Text))
        if (std::fabs(d.y1 - baseline) < 1e-9 && std::fabs(d.size - size) < 1e-9)
            out << d.text + (d.rotation != 0.0 ? QStringLiteral("|v") : QString());
    return out;
}

int linesOnLayer(const std::vector<TDrawItem> &items, int layer)
{
    int n = 0;
    for (const TDrawItem &d : ofKind(items, TDrawKind::Line))
        n += d.layer == layer;
    return n;
}

} // namespace

TEST(SectionSheets, DatumLiesOneSheetCentimetreUnderTheLeastLevelRoundedHalfToEven)
{
    struct Case {
        double zMin, scaleY, datum;
    } cases[] = {
        {101.3, 100, 100.0}, {101.5, 100, 100.0}, {102.0, 100, 101.0}, {103.0, 100, 101.0}, {101.3, 200, 99.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(DatumLevel(c.zMin, 100.0 / c.scaleY), c.datum) << c.zMin << " 1:" << c.scaleY;

    // On a sheet: the datum symbol shows it, the table starts there.
    TProject p;
    TSectionEditor e;
    setUp(e, p, {{-10, 103.0}, {10, 104.0}}, {});
    const TSheetDrawing sheet = CrossSectionSheet(e, 0, -1, 0, 0, 0, std::nullopt);
    ASSERT_TRUE(sheet.drawn);
    const std::vector<TDrawItem> symbols = ofKind(sheet.group.items, TDrawKind::Symbol);
    ASSERT_FALSE(symbols.empty());
    EXPECT_EQ(symbols.front().text, QStringLiteral("QUOTASEZIONE"));
    EXPECT_EQ(symbols.front().value, QStringLiteral("101.000 m. "));
}

// Default scales: 14 m and more written across, 2.6 m up to 14 m upright, closer vertices get
// no line, tick nor level unless they end the layer.
TEST(SectionSheets, PartialDistancesAndLabelledVerticesFollowTheTextSize)
{
    TProject p;
    TSectionEditor e;
    setUp(e, p, {{0, 100}, {14, 100}, {27.9, 100}, {30.5, 100}, {31.0, 101}, {33.0, 100}}, {});
    const TSheetDrawing sheet = CrossSectionSheet(e, 0, -1, 0, 0, 0, std::nullopt);
    ASSERT_TRUE(sheet.drawn);
    const auto &items = sheet.group.items;
    // Datum R(99.5) - 1 = 99 (ky 1): y0 = 99, levels on 98.03, partial distances on 97.03.
    EXPECT_EQ(textsOn(items, 97.03), QStringList({"14.000", "13.900|v", "2.600|v"}));
    // Vertical lines from the datum: the labelled 0, 14, 27.9, 30.5 and the final 33 (31 is too
    // close to 30.5); level texts alike, the final one to the right of its tick.
    int verticals = 0;
    for (const TDrawItem &d : ofKind(items, TDrawKind::Line))
        verticals += (d.layer == 12 || d.layer == 21) && d.y1 == 99.0 && d.x1 == d.x2;
    EXPECT_EQ(verticals, 5);
    EXPECT_EQ(textsOn(items, 98.03).size(), 5);
    bool finalToTheRight = false;
    for (const TDrawItem &d : ofKind(items, TDrawKind::Text))
        finalToTheRight |= std::fabs(d.y1 - 98.03) < 1e-9 && std::fabs(d.x1 - 3.52) < 1e-9;
    EXPECT_TRUE(finalToTheRight);
    // The vertex at the axis goes on layer 21 only when the section reaches the axis.
    EXPECT_EQ(linesOnLayer(items, 21), 1);
}

TEST(SectionSheets, SheetPositionTextsTitlesAndCornerPoint)
{
    TProject p(QByteArray(kThreeLayers) + "[AREASEZIONI]\r\nNUM@=2\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\nRAFF_CAMPO22=0\r\nRAFF_CAMPO32=2\r\n");
    TSectionEditor e;
    const QString longName = QString(90, u'N');
    setUp(e, p, {{-10, 102}, {10, 100}}, {{{-10, 101}, {10, 101}}, {{-5, 99}, {5, 99}}},
          {QStringLiteral("TERRENO"), QStringLiteral("PROGETTO"), longName});
    TSectionRecord r = section();
    r.Name = QString(90, u'S');
    e.SetSection(r);

    const TSheetDrawing sheet = CrossSectionSheet(e, 0, -1, 0, 0, 0, std::nullopt);
    ASSERT_TRUE(sheet.drawn);
    // kx 0.1: Xmin -1, L 7: xL = -8; X grows by kx Xmax - xL = 1 + 8, Y = -1 stays.
    EXPECT_DOUBLE_EQ(sheet.nextX, 9.0);
    EXPECT_DOUBLE_EQ(sheet.nextY, -1.0);
    ASSERT_EQ(sheet.after.size(), 1u); // no margins: no corner point
    EXPECT_EQ(sheet.after[0].kind, TDrawKind::GroupMove);
    EXPECT_DOUBLE_EQ(sheet.after[0].x1, -8.0);

    int titleRows = 0;
    bool labelCut = false, titleWhole = false;
    for (const TDrawItem &d : ofKind(sheet.group.items, TDrawKind::Text)) {
        EXPECT_LE(d.text.size(), d.text.startsWith(QStringLiteral("Sez.")) ? 95 : 80) << d.text.toStdString();
        labelCut |= d.text == (QStringLiteral("QUOTA ") + longName).left(80);
        titleWhole |= d.text == QStringLiteral("Sez. ") + r.Name;
        titleRows += d.text.startsWith(QStringLiteral("Sc")) || d.text.startsWith(QStringLiteral("Ri"));
    }
    EXPECT_TRUE(labelCut);
    EXPECT_TRUE(titleWhole);
    EXPECT_EQ(titleRows, 4); // two pairs: 2 x 2 + 5 = 9 title rows, 4 of them areas
    // Mode 0 runs the recorded commands at the sheet's scales.
    const std::vector<TDrawItem> commands = ofKind(sheet.group.items, TDrawKind::Commands);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_DOUBLE_EQ(commands[0].x2, 0.1);
    EXPECT_DOUBLE_EQ(commands[0].y2, 1.0);

    // Margins: the corner point outside the group; X and Y from 0 grow both.
    setUp(e, p, {{-10, 102}, {10, 100}}, {{{-10, 101}, {10, 101}}});
    const TSheetDrawing printed = CrossSectionSheet(e, 0, 0, 1, 1.5, 0, std::nullopt);
    ASSERT_EQ(printed.after.size(), 2u);
    EXPECT_EQ(printed.after[1].kind, TDrawKind::Node);
    EXPECT_DOUBLE_EQ(printed.after[1].x1, -1.5);
    EXPECT_EQ(printed.after[1].layer, 1);
    EXPECT_GT(printed.nextY, 0.0);
    EXPECT_TRUE(ofKind(printed.group.items, TDrawKind::Commands).empty());
}

// Nothing to lay out leaves no vertex at the ends of the number range and the position as it
// was.
TEST(SectionSheets, NoSheetWithoutPointsOrWithoutAnyVertex)
{
    TProject p;
    TSectionEditor e;
    setUp(e, p, {{0, 100}}, {});
    EXPECT_FALSE(CrossSectionSheet(e, 3, 4, 0, 0, 0, std::nullopt).drawn);
    EXPECT_FALSE(SectionSheet(e, 3, 4).drawn);

    // Two rows of a damaged file that hold no number: the grid has points, the layer no vertex.
    testsupport::writeBytes(p.sez, "[GENERALI]\r\nNUMERO=1\r\nUCODICE=7\r\n[SEZIONE1]\r\nCODICE=7\r\nSEZIONE=S7\r\n"
                                   "[TERRENO7]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=x\r\nQUOTA@1=100.000\r\n"
                                   "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=y\r\nQUOTA@2=100.000\r\n");
    e.ResetForFile(p.sez, true, false);
    e.SetSection(section());
    e.LoadLayers();
    ASSERT_EQ(e.PointCount(), 2);
    EXPECT_FALSE(CrossSectionSheet(e, 3, 4, 1, 0, 0, std::nullopt).drawn);
    EXPECT_FALSE(SectionSheet(e, 3, 4).drawn);
    TCorrelatedExtents none;
    EXPECT_TRUE(CorrelatedSectionItems(e, none, true, std::nullopt).empty());
}

TEST(SectionSheets, AreaSolidsByPairAndSign)
{
    TProject p(kThreeLayers);
    TSectionEditor e;
    // Ground above layer 2 on the left, below on the right; a flat stretch with zero area.
    setUp(e, p, {{0, 102}, {10, 98}, {20, 98}, {30, 96}}, {{}, {{0, 100}, {10, 100}, {20, 98}, {30, 96}}});
    const std::vector<TDrawItem> solids = AreaSolidItems(e, 0, 2);
    std::vector<int> layers;
    for (const TDrawItem &d : solids) {
        EXPECT_EQ(d.kind, TDrawKind::Solid);
        layers.push_back(d.layer);
    }
    // Crossing at 5: cut (layer of layer 2: 35), fill, fill, then zero area: fill (14).
    EXPECT_EQ(layers, std::vector<int>({35, 14, 14, 14}));
    ASSERT_EQ(solids.size(), 4u);
    // Corners: layer b at the bottom, b + difference on top.
    EXPECT_DOUBLE_EQ(solids[0].points[0].y, 100.0);
    EXPECT_DOUBLE_EQ(solids[0].points[3].y, 102.0);
    EXPECT_DOUBLE_EQ(solids[0].points[1].x, 0.5);
    // The usual pair's cut goes on 7; a missing layer gives nothing.
    setUp(e, p, {{0, 102}, {10, 98}}, {{{0, 100}, {10, 100}}});
    EXPECT_EQ(AreaSolidItems(e, 0, 1).front().layer, 7);
    EXPECT_TRUE(AreaSolidItems(e, 0, 5).empty());
}

TEST(SectionSheets, FurtherLayerLevelsCloseVerticesAndGroundDifferences)
{
    // Layer 2: 0 -> 100, 1 -> 100.5 (close: shifted level), 1.5 -> 100.7 (second close: none),
    // 10 -> 100.
    const Polyline layer2{{0, 100}, {1, 100.5}, {1.5, 100.7}, {10, 100}};
    for (int mode : {0, 1}) {
        TProject p(QByteArray(kThreeLayers) + "[SEZIONE]\r\nTIPOSTAMPAQUOTESEZ@=" + QByteArray::number(mode) + "\r\n");
        TSectionEditor e;
        setUp(e, p, {{0, 99}, {10, 99}}, {{}, layer2});
        const TSheetDrawing sheet = CrossSectionSheet(e, 0, -1, 0, 0, 0, std::nullopt);
        ASSERT_TRUE(sheet.drawn);
        // Datum 98 - 1 = 97; layer 2 is drawn position 2 (the empty project position 1): its
        // level row is row 5, baseline 97 - 5 + 0.03.
        QStringList levels;
        for (const TDrawItem &d : ofKind(sheet.group.items, TDrawKind::Text))
            if (std::fabs(d.y1 - 92.03) < 1e-9 && d.size == 0.2)
                levels << d.text + QStringLiteral("@") + QString::number(d.x1, 'f', 2);
        if (mode == 0)
            EXPECT_EQ(levels, QStringList({"100.000@-0.03", "100.500@0.32", "100.000@0.97"}));
        else
            EXPECT_EQ(levels, QStringList({"1.000@-0.03", "1.500@0.32", "1.000@0.97"}));
    }
}

// Layers switched off are left out of the drawing, not out of the editor: every list stays at
// its index whatever the sheet does.
TEST(SectionSheets, SwitchedOffLayersAreNotDrawnAndTheLayerListsKeepTheirOrder)
{
    TProject p(QByteArray(kThreeLayers) + "FLAGSEZTRASV@2=0\r\n");
    TSectionEditor e;
    setUp(e, p, {{0, 99}, {10, 99}}, {{{0, 100}, {10, 100}}, {{0, 98}, {10, 98}}});
    std::vector<foundation::TlistSezione *> before;
    for (int i = 0; i < e.LayerCount(); ++i)
        before.push_back(e.StoredLayerList(i));
    const TSheetDrawing sheet = CrossSectionSheet(e, 0, -1, 0, 0, 0, std::nullopt);
    ASSERT_TRUE(sheet.drawn);
    for (int i = 0; i < e.LayerCount(); ++i) {
        EXPECT_EQ(e.StoredLayerList(i), before[static_cast<std::size_t>(i)]);
        EXPECT_EQ(e.StoredLayerList(i)->tag(), i);
    }
    // Layer 2 takes drawn position 1: its polyline on 34, its rows right under the ground's.
    EXPECT_EQ(linesOnLayer(sheet.group.items, 34), 1);
    EXPECT_EQ(linesOnLayer(sheet.group.items, 35), 0);
    EXPECT_EQ(textsOn(sheet.group.items, 94.03, 0.35), QStringList({QStringLiteral("QUOTA BONIFICA")}));
    for (const TDrawItem &d : ofKind(sheet.group.items, TDrawKind::Text))
        EXPECT_FALSE(d.text.contains(QStringLiteral("PROGETTO")));
}

TEST(SectionSheets, GroundAndProjectSheetRowsAndInformationLine)
{
    TProject p;
    TSectionEditor e;
    // Ground entirely above the project: no fill.
    setUp(e, p, {{-10, 103}, {10, 103}}, {{{-10, 101}, {10, 101}}});
    TSectionRecord r = section();
    e.SetSection(r);
    TSheetDrawing sheet = SectionSheet(e, 0, -1);
    ASSERT_TRUE(sheet.drawn);
    // Datum 100 - 1 = 99; y6 = 99 - 0.5 - 4 - 0.5 = 94; the information line in the middle of
    // its half row: 94 + (0.5 - 0.2) / 2.
    EXPECT_EQ(textsOn(sheet.group.items, 94.15),
              QStringList({"/S7/1:1000 1:100 Pr. 120.000 ml. Sc.=40.000 mq. Rip.=0.000 mq."}));
    EXPECT_DOUBLE_EQ(sheet.after[0].y1, 94.0);
    EXPECT_DOUBLE_EQ(sheet.nextX, 1.0 + 8.0);
    EXPECT_DOUBLE_EQ(sheet.nextY, -1.0);
    EXPECT_EQ(textsOn(sheet.group.items, 98.5 + 0.075, 0.35), QStringList{QStringLiteral("PICCHETTO")});

    // A 70-character name leaves the slash, the name and nine characters of the scales.
    r.Name = QString(70, u'x');
    setUp(e, p, {{-10, 103}, {10, 103}}, {{{-10, 101}, {10, 101}}});
    e.SetSection(r);
    sheet = SectionSheet(e, 0, -1);
    EXPECT_EQ(textsOn(sheet.group.items, 94.15), QStringList({QStringLiteral("/") + r.Name + QStringLiteral("/1:1000 1")}));

    // Two close project vertices at one level: the second has nothing, the final one its tick
    // and line but no text.
    setUp(e, p, {{0, 103}, {20, 103}}, {{{0, 101}, {10, 101}, {11, 101}}});
    e.SetSection(section());
    sheet = SectionSheet(e, 0, -1);
    EXPECT_EQ(textsOn(sheet.group.items, 97.53), QStringList({"101.000|v", "101.000|v"}));
    int ticks = 0;
    for (const TDrawItem &d : ofKind(sheet.group.items, TDrawKind::Line))
        ticks += d.layer == 16 && d.y1 == 98.5 && d.y2 == 97.5;
    EXPECT_EQ(ticks, 3); // 0, 10 and the final 11
}

// Ground and project vertices close together, the axis vertex read as -0.000 and names that
// do not follow the row: the texts of each row keep clear of each other, the stakes are numbered
// along the row, no value reads as a negative zero and the captions stand clear of the lines.
TEST(SectionSheets, GroundAndProjectSheetTextsKeepClearAndReadInOrder)
{
    TProject p;
    TSectionEditor e;
    // Ground every 2.6 m (the labelling threshold at 1:1000): names in no order, one vertex a
    // hair left of the axis; the project's breakpoints fall between the ground's.
    Polyline ground;
    for (int k = -6; k <= 6; ++k)
        ground.push_back({k == 0 ? -0.0002 : 2.6 * k, 100.0 + 0.37 * std::abs(k)});
    setUp(e, p, ground, {{{-15.6, 102.1}, {-14.6, 101.4}, {-13.0, 101.38}, {-4.75, 100.58}, {-4.5, 100.6}, {-2.0, 100.7},
                          {4.75, 100.61}, {5.0, 100.2}, {5.26, 100.9}, {7.5, 101.0}, {15.6, 102.2}}});
    e.SetSection(section());
    const TSheetDrawing sheet = SectionSheet(e, 0, -1);
    ASSERT_TRUE(sheet.drawn);
    const std::vector<TDrawItem> texts = ofKind(sheet.group.items, TDrawKind::Text);

    // Table lines 99 (datum) .. 93.5: rows of the texts by the line their baseline stands on.
    const double lines[] = {99.0, 98.5, 97.5, 96.5, 95.5, 94.5, 94.0};
    auto rowOf = [&](double y) {
        for (int k = 1; k < 7; ++k)
            if (y > lines[k] - 1e-9 && y < lines[k - 1])
                return k;
        return 0;
    };
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const TDrawItem &u = texts[a], &v = texts[b];
            if (rowOf(u.y1) != rowOf(v.y1) || rowOf(u.y1) == 0)
                continue;
            EXPECT_FALSE(foundation::SheetBoxesOverlap(foundation::SheetTextBox(u.x1, u.y1, u.text, u.size, u.rotation),
                                                       foundation::SheetTextBox(v.x1, v.y1, v.text, v.size, v.rotation)))
                << u.text.toStdString() << " at " << u.x1 << " and " << v.text.toStdString() << " at " << v.x1;
        }

    // Stakes 1, 2, 3, ... left to right, one per labelled ground vertex.
    std::vector<std::pair<double, QString>> stakes;
    for (const TDrawItem &d : texts)
        if (rowOf(d.y1) == 1 && d.size == 0.2)
            stakes.emplace_back(d.x1, d.text);
    std::sort(stakes.begin(), stakes.end());
    ASSERT_GE(stakes.size(), 8u);
    for (std::size_t k = 0; k < stakes.size(); ++k)
        EXPECT_EQ(stakes[k].second, QString::number(k + 1)) << k;

    // No negative zero; the axis reads 0.000 in the offsets row.
    for (const TDrawItem &d : texts)
        EXPECT_FALSE(d.text.startsWith(QStringLiteral("-0.000"))) << d.text.toStdString();
    EXPECT_TRUE(textsOn(sheet.group.items, 94.53).contains(QStringLiteral("0.000|v")));

    // Texts at labelled vertices stay where the vertex puts them: the ground level of the first
    // vertex just left of its tick.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TDrawItem &d) { return d.text == QStringLiteral("102.220") && std::fabs(d.x1 - (-1.56 - 0.03)) < 1e-9; }));

    // Captions and the one-line texts of the half rows lie inside their rows, off the lines.
    for (const TDrawItem &d : texts) {
        if (d.rotation != 0.0 || !(d.size == 0.35 || rowOf(d.y1) == 1 || rowOf(d.y1) == 6))
            continue;
        const int row = rowOf(d.y1);
        ASSERT_NE(row, 0) << d.text.toStdString();
        const foundation::TSheetBox box = foundation::SheetTextBox(d.x1, d.y1, d.text, d.size, 0);
        EXPECT_GT(box.y0, lines[row] + 0.02) << d.text.toStdString();
        EXPECT_LT(box.y1, lines[row - 1] - 0.02) << d.text.toStdString();
    }
}

TEST(SectionSheets, SheetTextRowShiftsOrLeavesOutAndZeroHasNoSign)
{
    foundation::TSheetTextRow row(0.02);
    // Upright texts of height 0.2 take 0.22 across; the second one 0.1 to the right of the first
    // moves 0.14 right, a third one that would have to move more than its width is left out.
    const foundation::TSheetBox a = foundation::SheetTextBox(1.0, 0.0, QStringLiteral("100.00"), 0.2, 90);
    EXPECT_NEAR(a.x0, 0.8, 1e-12);
    EXPECT_NEAR(a.x1, 1.02, 1e-12);
    EXPECT_NEAR(a.y1, 1.08, 1e-12);
    EXPECT_EQ(row.Place(a, 0.2), 0.0);
    const std::optional<double> b = row.Place(foundation::SheetTextBox(1.1, 0.0, QStringLiteral("100.00"), 0.2, 90), 0.2);
    ASSERT_TRUE(b.has_value());
    EXPECT_NEAR(*b, 0.14, 1e-12);
    EXPECT_FALSE(row.Place(foundation::SheetTextBox(1.05, 0.0, QStringLiteral("100.00"), 0.2, 90), 0.2).has_value());
    // A text above the others in the same place does not collide.
    EXPECT_EQ(row.Place(foundation::SheetTextBox(1.0, 1.25, QStringLiteral("1"), 0.2, 0), 0.2), 0.0);
}

// A road in cut, its project with a kerb step on either side just before a verge: with the sizes
// a new project writes, no text of the cross section (table rows, titles, the project-level tag
// on the axis) is crossed by a line or runs into another text. The tag keeps its place beside
// the axis unless a line would cross it: here it goes up over the ground.
TEST(SectionSheets, CrossSectionTextsAreCrossedByNoLineAndRunIntoNoText)
{
    const Polyline ground{{-15, 104.4}, {-8, 104.9}, {0, 105.2}, {7, 105.0}, {15, 104.6}};
    // The kerb steps as mounting stores them, a tenth of a millimetre wide.
    const Polyline project{{-9, 104.9}, {-6, 103.9}, {-3.5, 103.96}, {-3.4999, 104.11}, {-3.0, 104.12}, {0, 104.13}, {3.0, 104.12},
                           {3.4999, 104.11}, {3.5, 103.96}, {6, 103.9}, {9, 105.0}};
    for (const char *sheetKind : {"cross section", "correlated"}) {
        TProject p(QByteArray(kThreeLayers) +
                   "[SEZIONE]\r\nDIMTESTO@=0.1\r\nSCALAX@=200\r\nSCALAY@=200\r\nDIMRIGO@=0.75\r\nNCIFRE@=2\r\nFLAGTRACCIASCALASEZ@=1\r\n");
        TSectionEditor e;
        setUp(e, p, ground, {project});
        TSectionRecord r = section();
        r.Levels[1] = 104.13;
        e.SetSection(r);
        std::vector<TDrawItem> items;
        if (sheetKind == std::string_view("cross section")) {
            const TSheetDrawing sheet = CrossSectionSheet(e, 0, -1, 0, 0, 0, std::nullopt);
            ASSERT_TRUE(sheet.drawn);
            items = sheet.group.items;
        } else {
            TCorrelatedExtents extents;
            CorrelatedSectionItems(e, extents, false, std::nullopt);
            items = CorrelatedSectionItems(e, extents, true, std::nullopt);
        }
        std::vector<testsupport::TSheetText> texts;
        std::vector<testsupport::TSheetSegment> lines;
        for (const TDrawItem &d : items) {
            if (d.kind == TDrawKind::Text)
                texts.push_back({d.x1, d.y1, d.text, d.size, d.rotation});
            else if (d.kind == TDrawKind::Line)
                lines.push_back({d.x1, d.y1, d.x2, d.y2});
        }
        EXPECT_EQ(testsupport::SheetClashes(texts, lines).join(u'\n').toStdString(), "") << sheetKind;
        // Every project level is written; the tag reads the axis level.
        for (const char *level : {"103.90", "103.96", "104.11", "104.12", "104.13"})
            EXPECT_GE(std::count_if(texts.begin(), texts.end(), [&](const testsupport::TSheetText &t) { return t.text == QLatin1String(level); }), 1)
                << sheetKind << " " << level;
    }
}
