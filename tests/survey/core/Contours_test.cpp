#include "survey/core/AreaSubdivision.h"
#include "survey/core/Contours.h"
#include "foundation/core/NameRegister.h"
#include "survey/core/SurveyNames.h"

#include "foundation/core/BigIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

using namespace survey;
using foundation::TBigIniFile;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TContourVertexRows vertices(int n, const std::vector<int> &types = {})
{
    TContourVertexRows v;
    for (int i = 1; i <= n; ++i)
        v.Append(QStringLiteral("P%1").arg(i), i - 1 < static_cast<int>(types.size()) ? types[static_cast<std::size_t>(i - 1)] : 0);
    return v;
}

std::vector<TRpoint> rectangle()
{
    return {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}};
}

} // namespace

TEST(ContourList, FileRoundTripsByteForByteAndUnknownStyleReadsAsPolygon)
{
    QTemporaryDir dir;
    const QString are = dir.filePath(QStringLiteral("P.ARE"));
    const QByteArray text = "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=DTM FORO\r\nDESCRIZIONE@1=corte\r\n"
                            "No@2=2\r\nNOME@2=Strada\r\nCAMPITO@2=ALTRO\r\nDESCRIZIONE@2= \r\n\r\n";
    writeFile(are, text);
    TContourList list;
    {
        TBigIniFile ini(are);
        list.Load(ini);
    }
    ASSERT_EQ(list.ContourCount(), 2);
    const TSurveyContour a = list.GetContourRow(1), b = list.GetContourRow(2);
    EXPECT_EQ(a.name, QStringLiteral("Lotto"));
    EXPECT_EQ(a.style, csDtmHole);
    EXPECT_TRUE(list.IsDtmHole(1));
    EXPECT_FALSE(list.IsDtmEdge(1));
    EXPECT_EQ(b.style, csPolygon);
    EXPECT_EQ(list.GetContourRow(3).style, -1);
    EXPECT_EQ(list.GetContourRow(0).number, 0);
    {
        TBigIniFile ini(are);
        list.Save(ini);
        ini.UpdateFile();
    }
    // The unknown style is kept as the cell text until the row is confirmed again.
    EXPECT_EQ(QString::fromLatin1(fileBytes(are)), QString::fromLatin1(text));
}

TEST(ContourList, NamesCompareWithoutCaseAndGroupsFollowTheirRows)
{
    TContourList list;
    for (int i = 1; i <= 5; ++i) {
        const int r = list.InsertBlank(i - 1);
        list.SetContourRow(r, {0, r, QStringLiteral("Area%1").arg(r), csPolygon, QString()});
        list.SetRowGroup(r, 100 + r);
    }
    EXPECT_EQ(list.RowOfName(QStringLiteral("AREA3"), 0), 3);
    EXPECT_EQ(list.RowOfName(QStringLiteral("area3"), 3), 0);
    list.RemoveRows(2, 3);
    ASSERT_EQ(list.ContourCount(), 3);
    EXPECT_EQ(list.GetContourRow(2).name, QStringLiteral("Area4"));
    EXPECT_EQ(list.GetContourRow(2).number, 2);
    EXPECT_EQ(list.RowGroup(2), 104);
    EXPECT_EQ(list.RowOfGroup(105), 3);
    list.SetRowStyleClosed(3);
    EXPECT_EQ(list.RowGroup(3), 105);
}

// A contour renamed through the register of names takes its vertices and dividers, only where
// the new name has none of its own.
TEST(ContourList, RenamedContourTakesItsSectionsOnlyWhenTheNewNameHasNone)
{
    QTemporaryDir dir;
    const QString are = dir.filePath(QStringLiteral("P.ARE"));
    {
        TBigIniFile ini(are);
        TContourVertexRows v = vertices(3);
        v.AddDivider(1, 2, 3, 4, 5);
        v.Save(ini, QStringLiteral("Old"));
        vertices(4).Save(ini, QStringLiteral("Taken"));
        ini.UpdateFile();
    }
    ProvideSurveyNames();
    const auto rename = [&](const char *from, const char *to) {
        foundation::TNameAction action(foundation::TParentKind::Contour, are);
        action.Rename(QString::fromLatin1(from), QString::fromLatin1(to));
        return action.Commit();
    };
    ASSERT_TRUE(rename("Old", "New"));
    TContourVertexRows back;
    {
        TBigIniFile ini(are);
        back.Load(ini, QStringLiteral("New"));
    }
    EXPECT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Dividers().Count(), 1);
    ASSERT_TRUE(rename("New", "Taken"));
    TBigIniFile ini(are);
    back.Load(ini, QStringLiteral("Taken"));
    EXPECT_EQ(back.Count(), 4);
    back.Load(ini, QStringLiteral("New"));
    EXPECT_EQ(back.Count(), 3);
}

TEST(ContourVertices, CadastralRowsBreakAtTenNamesAndAtLineTypeChanges)
{
    const struct {
        int n;
        std::vector<int> types;
        bool closed;
        QStringList rows;
    } cases[] = {
        {3, {}, true, {QStringLiteral("7|4|P1|P2|P3|P1|NC|")}},
        {3, {}, false, {QStringLiteral("7|3|P1|P2|P3|NC|")}},
        {12, {}, true,
         {QStringLiteral("7|13|P1|P2|P3|P4|P5|P6|P7|P8|P9|P10|NC|"), QStringLiteral("7|0|P11|P12|P1|NC|")}},
        // The segment P1-P2 is black (P2's type), P2-P3 red: the row ends at P2; vertex 1 never
        // ends a row.
        {4, {4, 0, 4, 4}, false, {QStringLiteral("7|4|P1|P2|NC|"), QStringLiteral("7|0|P3|P4|RT|")}},
        {3, {0, 4, 0}, true, {QStringLiteral("7|4|P1|P2|RT|"), QStringLiteral("7|0|P3|P1|NC|")}},
        {1, {}, true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vertices(c.n, c.types).PregeoRows(c.closed), c.rows) << c.n;
}

TEST(ContourVertices, CadastralRowsReadBackWithReversedCodesAndClosingName)
{
    std::vector<TPregeoContour> contours;
    ASSERT_TRUE(ReadPregeoContours({QStringLiteral("7|4|A|B|C|A|TR|"), QStringLiteral("6|x|"), QStringLiteral("7|3|D|E|PN|"),
                                    QStringLiteral("7|0|F|NC|")},
                                   contours));
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours[0].names, (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(contours[0].closed);
    EXPECT_EQ(contours[0].lineTypes, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(contours[1].names, (QStringList{"D", "E", "F"}));
    EXPECT_EQ(contours[1].lineTypes, (std::vector<int>{2, 2, 0}));
    EXPECT_FALSE(contours[1].closed);
    // A count that is no number stops the reading; what came before stays.
    EXPECT_FALSE(ReadPregeoContours({QStringLiteral("7|3|A|B|NC|"), QStringLiteral("7|x|C|NC|")}, contours));
    EXPECT_EQ(contours.size(), 1u);
}

TEST(ContourVertices, CadastralCommentsGoOnlyToTheContourRightAfterThem)
{
    EXPECT_EQ(FindPregeoContourComments({QStringLiteral("6|prima|"), QStringLiteral("7|3|A|B|C|NC|"), QStringLiteral("6|persa|"),
                                         QStringLiteral("1|S1|"), QStringLiteral("7|3|D|E|F|NC|"), QStringLiteral("7|0|G|NC|"),
                                         QStringLiteral("6|vecchia|"), QStringLiteral("6|nuova|"), QStringLiteral("7|2|H|I|NC|")}),
              (QStringList{"prima", "", "nuova"}));
}

TEST(ContourVertices, DividerLabelsGoOnPastZ)
{
    EXPECT_EQ(TContourVertexRows::DividerLabel(1), QStringLiteral("a"));
    EXPECT_EQ(TContourVertexRows::DividerLabel(26), QStringLiteral("z"));
    EXPECT_EQ(TContourVertexRows::DividerLabel(27), QStringLiteral("aa"));
    EXPECT_EQ(TContourVertexRows::DividerLabel(28), QStringLiteral("ab"));
}

TEST(ContourVertices, AreaIsPositiveInEitherSense)
{
    std::vector<TVertexPoint> p{{1500000, 5000000, 0}, {1500030, 5000000, 0}, {1500000, 5000040, 0}};
    EXPECT_DOUBLE_EQ(PolygonArea(p), 600.0);
    std::reverse(p.begin(), p.end());
    EXPECT_DOUBLE_EQ(PolygonArea(p), 600.0);
    EXPECT_EQ(PolygonArea({{0, 0, 0}, {1, 1, 0}}), 0.0);
}

TEST(AreaSubdivision, RectangleCutsAsTheSurveyorExpects)
{
    // The 100 x 50 rectangle cut from the direction (0, 0) -> (0, 50). Each row lists the area
    // of its own part (a cut of 1000 leaves 4000 to the reversed row), and each row's letter,
    // with a text size of 0.5, lies inside that part: one text size (two would pass the 0.5 m
    // strip's middle) up to two from the divider.
    const struct {
        bool right;
        double area, parts;
        std::vector<double> eastings; // E of each row's chord
        std::vector<double> rowAreas;
        std::vector<std::pair<double, double>> parts_; // E span of each row's part
    } cases[] = {
        {true, 1000, 0, {80, 80}, {1000, 4000}, {{80, 100}, {0, 80}}},
        {false, 1000, 0, {20, 20}, {1000, 4000}, {{0, 20}, {20, 100}}},
        {true, 0, 4, {75, 50, 25, 25}, {1250, 1250, 1250, 1250}, {{75, 100}, {50, 75}, {25, 50}, {0, 25}}},
        {false, 0, 4, {25, 50, 75, 75}, {1250, 1250, 1250, 1250}, {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        // A strip narrower than two text sizes still holds its letter.
        {true, 25, 0, {99.5, 99.5}, {25, 4975}, {{99.5, 100}, {0, 99.5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.area + c.parts);
        TAreaDivider d(rectangle(), c.right);
        std::vector<TDividerRow> rows;
        ASSERT_EQ(DivideContour(d, false, {0, 0, 0}, {0, 50, 0}, c.area, c.parts, rows), TDivideOutcome::Done);
        ASSERT_EQ(rows.size(), c.eastings.size());
        const std::vector<TRpoint> labels = DividerLabelPoints(rectangle(), rows, 0.5);
        ASSERT_EQ(labels.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i].from.x, c.eastings[i], 1e-6);
            EXPECT_NEAR(rows[i].to.x, c.eastings[i], 1e-6);
            EXPECT_NEAR(rows[i].area, c.rowAreas[i], 1e-6);
            EXPECT_GT(labels[i].x, c.parts_[i].first) << "row " << i;
            EXPECT_LT(labels[i].x, c.parts_[i].second) << "row " << i;
            EXPECT_NEAR(labels[i].y, 25, 1e-9);
        }
        // Every row but the closing reversed one runs northwards, like the direction line.
        EXPECT_NEAR(rows[0].from.y, 0, 1e-6);
        EXPECT_NEAR(rows.back().from.y, 50, 1e-6);
    }
}

TEST(AreaSubdivision, RefusalsAndPoleDividers)
{
    TAreaDivider d(rectangle(), true);
    std::vector<TDividerRow> rows;
    EXPECT_EQ(DivideContour(d, false, {0, 0, 0}, {0, 50, 0}, 5000, 0, rows), TDivideOutcome::AreaTooLarge);
    // A pole inside the contour: its ray crosses the boundary once.
    EXPECT_EQ(DivideContour(d, true, {50, 25, 0}, {60, 25, 0}, 1000, 0, rows), TDivideOutcome::Failed);
    EXPECT_TRUE(rows.empty());
    // From the corner (0, 0): three equal parts.
    EXPECT_EQ(DivideContour(d, true, {0, 0, 0}, {10, 10, 0}, 0, 3, rows), TDivideOutcome::Done);
    ASSERT_EQ(rows.size(), 3u);
    for (const TDividerRow &r : rows)
        EXPECT_NEAR(r.area, 5000.0 / 3, 1e-9);
    // Each divider cuts off k thirds measured on its right.
    for (int k = 1; k <= 2; ++k) {
        TRpoint a = rows[static_cast<std::size_t>(k - 1)].from, b = rows[static_cast<std::size_t>(k - 1)].to;
        EXPECT_NEAR(d.CutOffArea(true, a, b), k * 5000.0 / 3, 1.0);
    }
}

TEST(AreaSubdivision, ConcaveContourRefusesACutThroughItsNotch)
{
    // A U open to the north: a west-east line through both arms crosses four edges.
    TAreaDivider d({{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {20, 30, 0}, {20, 10, 0}, {10, 10, 0}, {10, 30, 0}, {0, 30, 0}}, true);
    TRpoint a{-5, 20, 0}, b{40, 20, 0};
    EXPECT_FALSE(d.Cut(a, b, false));
    TRpoint c{-5, 5, 0}, e{40, 5, 0};
    ASSERT_TRUE(d.Cut(c, e, false));
    EXPECT_NEAR(d.CutOffArea(false, {-5, 5, 0}, {40, 5, 0}), 150.0, 1e-9);
}

// The pole search measures its rays without building the parts: over whole turns of rays from
// poles on a vertex, on an edge, inside and outside convex, wavy and notched contours in
// national-grid coordinates, both senses, it gives the area the full cut gives.
TEST(AreaSubdivision, QuickPolarAreaIsTheFullCutsArea)
{
    std::vector<std::vector<TRpoint>> contours;
    for (const double wave : {0.0, 40.0}) {
        std::vector<TRpoint> v;
        for (int i = 0; i < 240; ++i) {
            const double t = 2 * std::numbers::pi * i / 240;
            const double r = 100 + wave * std::sin(7 * t);
            v.push_back({1600000 + r * std::cos(t), 5000000 + r * std::sin(t), 0});
        }
        contours.push_back(v);
    }
    contours.push_back({{1600000, 5000000, 0}, {1600030, 5000000, 0}, {1600030, 5000030, 0}, {1600020, 5000030, 0},
                        {1600020, 5000010, 0}, {1600010, 5000010, 0}, {1600010, 5000030, 0}, {1600000, 5000030, 0}});
    int measured = 0;
    for (const auto &v : contours) {
        const TRpoint &a = v[1], &b = v[2];
        const std::vector<TRpoint> poles = {v[0], v[3], {(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, {1600012, 5000005, 0},
                                            {1600015, 5000045, 0}, {1599800, 4999900, 0}};
        for (const bool right : {true, false}) {
            TAreaDivider d(v, right);
            for (const TRpoint &p : poles)
                for (int k = 0; k < 720; ++k) {
                    // Rays on and off the vertices' directions.
                    const double theta = 2 * std::numbers::pi * k / 720 + (k % 3) * 1e-4;
                    const TRpoint q{p.x + 7 * std::cos(theta), p.y + 7 * std::sin(theta), 0};
                    const double full = d.CutOffArea(true, p, q);
                    ASSERT_NEAR(d.PolarCutOffArea(p, q), full, 1e-6 * std::max(1.0, full)) << k << " " << right;
                    measured += full > 0;
                }
        }
    }
    EXPECT_GT(measured, 5000);
}
