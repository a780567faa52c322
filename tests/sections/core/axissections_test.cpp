// The rows of an axis, their levels and checks, the profile view and the setting-out files.
#include "sections/core/AxisSectionRows.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/SectionEditor.h"

#include "alignment/core/AxisVertices.h"
#include "foundation/core/ListingArchive.h"
#include "platform/core/textfile.h"
#include "sections_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using foundation::TSectionRecord;
using namespace sections;

namespace {

// A straight axis from (1000, 2000) eastwards, 0 to `length` m; the right of the axis is south.
class TStraightAxis : public alignment::IAxisVertices
{
public:
    double length = 200.0;
    bool orient = false;
    void SetAxis(const alignment::TAxisRecord &) override {}
    alignment::TAxisRecord GetAxisRecord() const override { return {}; }
    alignment::TPercors *Percors() const override { return nullptr; }
    bool OrientSections() const override { return orient; }
    // Outside 0 to length it returns false and leaves both outputs untouched, which is how the
    // tests get a progressive that the axis can't serve.
    bool PointAt(double p, foundation::TRpoint &point, foundation::TRpoint &normal) const override
    {
        if (p < 0 || p > length)
            return false;
        point = {1000.0 + p, 2000.0, 0.0};
        // The normal is a unit vector square to the axis: (0, -1), to the right, by default and
        // (0, 1) with the orientation flag. Storing a row takes the trace direction from it, so
        // the flag swaps the two ends of a trace.
        normal = {0.0, orient ? 1.0 : -1.0, 0.0};
        return true;
    }
    // Plain subtraction without a check against length, so easting 1016 gives progressive 16 and a
    // point beyond either end still gets a value.
    alignment::TAxisProjection ProjectPoint(double e, double) const override { return {e, 2000.0, e - 1000.0}; }
    double LevelAt(double) const override { return 0.0; }
    std::int32_t RoadCategory() const override { return -1; }
    void RedrawAxis(bool) override {}
    int DrawingStyle() const override { return style; }
    void SetDrawingStyle(int s) override { style = s; }
    int style = 0;
    QString ProjectBase() const override { return {}; }
};

// A section of `axis` at `progressive`, its trace square to the straight axis above.
int addSection(TSectionsList &list, const QString &name, const QString &axis, double progressive, double left = 10,
               double right = 10, std::int32_t flags = 0)
{
    // The list hands out a code for the new section, while its records are read and written by
    // row, so the code is turned into a row first.
    const std::int32_t code = list.AppendSection();
    const int row = list.RowOfCode(code);
    TSectionRecord r = list.GetSectionRow(row);
    r.Name = name;
    r.Axis = axis;
    r.Progressive = progressive;
    // Origin is the distance along the trace from its first end to the axis, that is the left
    // width. The right width has no field of its own and follows as trace length minus Origin.
    r.Origin = left;
    // Equal eastings make the trace run due north to south, so its length is simply left + right.
    r.E1 = r.E2 = 1000.0 + progressive;
    r.N1 = 2000.0 + left;
    r.N2 = 2000.0 - right;
    r.LevelFlags = flags;
    // Each layer and progressive gets its own level, so a value read from the wrong layer shows
    // up: layer 3 at progressive 10 holds 100 + 3 + 0.1 = 103.1.
    for (int i = 0; i < foundation::kSectionLevelCount; ++i)
        r.Levels[static_cast<std::size_t>(i)] = 100.0 + i + progressive / 100.0;
    // The record is a copy, so nothing reaches the list until it is written back here.
    list.SetSectionRow(row, r);
    return row;
}

// The rows keep a pointer to the list, so the list must stay declared before them: it is then
// built first and destroyed last. Sections added by a test show up in the rows only after Fill.
struct TAxisFixture : ::testing::Test {
    TSectionsList list;
    TAxisSections rows{&list};
    TStraightAxis axis;
    void SetUp() override { rows.SetAxis(alignment::TAxisRecord{0, 3, QStringLiteral("Asse1"), 1}); }
    QStringList names() const
    {
        QStringList n;
        for (int r = 1; r <= rows.RowCount(); ++r)
            n << rows.Cell(kAxColName, r);
        return n;
    }
};

} // namespace

// The axis name is compared without regard to case but with its blanks. Rows come out by
// progressive, whatever the order in the list, and of two sections at the same progressive the
// earlier list row wins.
TEST_F(TAxisFixture, PicksTheAxisSectionsByNameAndProgressive)
{
    addSection(list, "S3", "ASSE1", 40);
    addSection(list, "T1", "Asse2", 10);
    addSection(list, "S1", "asse1", 0);
    addSection(list, "TRAIL", "Asse1 ", 5); // trailing blank: another axis
    addSection(list, "S2", "Asse1", 20);
    addSection(list, "S2BIS", "Asse1", 20); // same progressive, later row: not shown
    rows.Fill();
    EXPECT_EQ(names(), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(rows.Cell(kAxColNo, 3), "3");
    // ListRow leads from an axis row back to the list row. S2 was the fifth section added, so the
    // two numberings differ.
    EXPECT_EQ(list.GetSectionRow(rows.ListRow(2)).Name, "S2");
}

// Cells as a file may hold them (never stored through a record) show as the record read from
// them: numbers with three decimals, unreadable ones as 0, integers rounded, texts cut to 255.
TEST_F(TAxisFixture, RowsShowTheListCellsAsTheirRecord)
{
    const int row = addSection(list, "S", "Asse1", 10);
    const struct {
        int column;
        const char *text;
    } cells[] = {{kColProgressive, "20"}, {kColOrigin, " 5"},      {kColE1, "1020"},
                 {kColN1, "2005"},       {kColE2, "1020"},        {kColN2, "1990.5"},      {kColLevel0, "abc"},
                 {kColLevel0 + 2, "7"},  {kColLevelFlags, "2.6"}, {kColTemplateNumber, "7.4"}, {kColTemplateFamily, "STANDARD"}};
    // SetCell puts the raw text in the list after addSection has stored a regular record, so the
    // odd spellings survive until the rows read them.
    for (const auto &c : cells)
        list.SetCell(c.column, row, QString::fromLatin1(c.text));
    list.SetCell(kColName, row, QString(300, u'N'));
    list.SetCell(kColComment, row, QString(256, u'c'));
    // Layer 0 holds the unreadable "abc" and shows 0, layer 2 holds 7, and layer 10 lies past the
    // last level 9 and shows 0 as well.
    const struct {
        int layer;
        const char *level;
    } layers[] = {{0, "0.000"}, {2, "7.000"}, {10, "0.000"}};
    for (const auto &l : layers) {
        rows.SetCurrentLayer(l.layer);
        rows.Fill();
        ASSERT_EQ(rows.RowCount(), 1);
        EXPECT_EQ(rows.Cell(kAxColLevel, 1), l.level) << l.layer;
    }
    EXPECT_EQ(rows.Cell(kAxColName, 1), QString(255, u'N'));
    EXPECT_EQ(rows.Cell(kAxColProgressive, 1), "20.000");
    EXPECT_EQ(rows.Cell(kAxColLeft, 1), "5.000");
    // The trace runs from N 2005 to N 1990.5, which is 14.5 long; less the origin of 5 that leaves
    // 9.5 on the right.
    EXPECT_EQ(rows.Cell(kAxColRight, 1), "9.500");
    EXPECT_EQ(rows.Cell(kAxColFlags, 1), "3");
    EXPECT_EQ(rows.Cell(kAxColTemplate, 1), "7");
    EXPECT_EQ(rows.Cell(kAxColFamily, 1), "STANDARD");
    EXPECT_EQ(rows.Cell(kAxColComment, 1), QString(255, u'c'));
}

// 0.125 and 0.375 are exact in binary, so they are true ties: 12.5 hundredths go to the even 12
// and 37.5 to the even 38. Rounding halves upwards would show 0.130 for the first.
TEST_F(TAxisFixture, RightWidthIsRoundedToHundredthsHalvesToEven)
{
    const struct {
        double right;
        const char *shown;
    } cases[] = {{12.3456, "12.350"}, {0.125, "0.120"}, {0.375, "0.380"}, {7.0, "7.000"}};
    for (const auto &c : cases) {
        // Every case uses the same progressive, and only the first section at a progressive is
        // shown, so the list is emptied before each one.
        list.ResetForFile(QString(), false);
        const int row = addSection(list, "S", "Asse1", 10, 3.14159, 0);
        TSectionRecord r = list.GetSectionRow(row);
        r.N2 = 2000.0 - c.right; // trace length = left + right; E equal, so exact in N
        // With the first end on the axis and Origin 0 the whole trace is right width, which
        // replaces the widths given to addSection.
        r.N1 = 2000.0;
        r.Origin = 0.0;
        list.SetSectionRow(row, r);
        rows.Fill();
        EXPECT_EQ(rows.Cell(kAxColRight, 1), c.shown) << c.right;
        EXPECT_EQ(rows.Cell(kAxColLeft, 1), "0.000");
    }
}

TEST_F(TAxisFixture, LevelRequestsWorkOnTheCurrentLayerBitOnly)
{
    addSection(list, "S1", "Asse1", 10, 10, 10, 9); // bits 0 and 3
    rows.SetCurrentLayer(3);
    rows.Fill();
    TAxisSectionRow row = rows.GetRowRecord(1);
    // The row record carries only the bit of the current layer: flags 9 masked with 8 gives 8, and
    // bit 0 isn't visible here.
    EXPECT_EQ(row.flags, 8);
    EXPECT_EQ(rows.Cell(kAxColLevel, 1), "103.100");

    // A negative value asks for the bit to be cleared, a positive one for it to be set. The stored
    // 9 becomes 1, because the bits of the other layers are kept.
    row.flags = -8; // "Qu. attiva" unchecked
    row.level = 55.5;
    ASSERT_TRUE(rows.StoreAxisRow(1, row, axis));
    const TSectionRecord r = list.GetSectionRow(rows.ListRow(1));
    EXPECT_EQ(r.LevelFlags, 1);
    EXPECT_DOUBLE_EQ(r.Levels[3], 55.5);
    EXPECT_EQ(rows.Cell(kAxColFlags, 1), "1");
    // The level 55.5 is stored all the same, but with its bit cleared the profile point reports
    // flag 0 and elevation 0. Code that draws has to look at the flag, not at the elevation alone.
    EXPECT_EQ(rows.SectionProfilePoint(3, 1).flag, 0);
    EXPECT_EQ(rows.SectionProfilePoint(3, 1).elevation, 0.0);
    EXPECT_EQ(rows.SectionProfilePoint(0, 1).flag, 1);

    // Outside 0..9 no level moves, the bit still does.
    const TSectionRecord s = SetLevelInRecord(12, 4, r, 1.0);
    EXPECT_EQ(s.Levels, r.Levels);
    EXPECT_EQ(s.LevelFlags, 5);
    EXPECT_EQ(RecordLevel(-1, r), 0.0);
}

TEST_F(TAxisFixture, StoringRebuildsTheTraceSquareToTheAxisBothOrientations)
{
    for (const bool orient : {false, true}) {
        list.ResetForFile(QString(), false);
        addSection(list, "S1", "ASSE1", 10);
        rows.Fill();
        // The axis is handed over only when a row is stored, so the orientation can change after
        // Fill and still decides the new trace.
        axis.orient = orient;
        TAxisSectionRow row = rows.GetRowRecord(1);
        row.progressive = 50.0;
        row.leftWidth = 4.0;
        row.rightWidth = 6.0;
        row.number = 7;
        ASSERT_TRUE(rows.StoreAxisRow(1, row, axis));
        const TSectionRecord r = list.GetSectionRow(rows.ListRow(1));
        // The left end lies against the normal. By default that is N 2000 + 4 = 2004 with the
        // right end at 1994; with the flag the ends are 1996 and 2006.
        const double side = orient ? -1.0 : 1.0;
        EXPECT_DOUBLE_EQ(r.E1, 1050.0);
        EXPECT_DOUBLE_EQ(r.N1, 2000.0 + side * 4.0);
        EXPECT_DOUBLE_EQ(r.N2, 2000.0 - side * 6.0);
        // The section was added under "ASSE1"; storing writes the axis name as given to SetAxis.
        EXPECT_EQ(r.Axis, "Asse1");
        EXPECT_DOUBLE_EQ(r.Origin, 4.0);
        EXPECT_EQ(rows.Cell(kAxColNo, 1), "7");
        EXPECT_EQ(rows.Cell(kAxColProgressive, 1), "50.000");
        // The origin lies on the axis.
        EXPECT_NEAR(rows.RowOrigin(1).y, 2000.0, 1e-9);
    }
    // No axis point at the progressive: nothing stored.
    TAxisSectionRow row = rows.GetRowRecord(1);
    // The straight axis ends at 200, so PointAt refuses 500. The record read before and after
    // shows that the refusal comes before anything is written.
    row.progressive = 500.0;
    const TSectionRecord before = list.GetSectionRow(rows.ListRow(1));
    EXPECT_FALSE(rows.StoreAxisRow(1, row, axis));
    EXPECT_DOUBLE_EQ(list.GetSectionRow(rows.ListRow(1)).Progressive, before.Progressive);
    EXPECT_FALSE(rows.StoreAxisRow(2, row, axis));
}

TEST_F(TAxisFixture, BlankFlagsCellTakesOnlyTheLevelRequest)
{
    rows.Fill();
    // With no sections on the axis the inserted row becomes row 1. It counts as blank until a
    // record is stored in it.
    const int n = rows.InsertBlankRow(0);
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(rows.IsBlankRow(1));
    rows.SetCurrentLayer(1);
    TAxisSectionRow row;
    row.number = 1;
    row.name = "N";
    row.progressive = 30;
    row.leftWidth = row.rightWidth = 20;
    row.level = 12.5;
    // Bit 1 belongs to the current layer 1. A blank flags cell counts as no bits set, so the
    // result is just the requested 2.
    row.flags = 2;
    ASSERT_TRUE(rows.StoreAxisRow(1, row, axis));
    EXPECT_EQ(list.GetSectionRow(rows.ListRow(1)).LevelFlags, 2);
    EXPECT_FALSE(rows.IsBlankRow(1));
}

// A row must stay at least 0.001 from both neighbours: for row 2, between 10 and 30, 10.001 passes
// and 10.0005 doesn't. The first row has no lower bound and the last no upper one.
// ProgressiveTaken uses the same distance, so 20.0009 is taken and 20.001 is free.
TEST_F(TAxisFixture, ProgressiveSequenceAndTakenBounds)
{
    addSection(list, "S1", "Asse1", 10);
    addSection(list, "S2", "Asse1", 20);
    addSection(list, "S3", "Asse1", 30);
    rows.Fill();
    const struct {
        int row;
        double p;
        bool ok;
    } cases[] = {{2, 15, true},      {2, 10.0005, false}, {2, 10.001, true}, {2, 29.9995, false}, {2, 5, false},
                 {1, -1e6, true},    {1, 19.9995, false}, {3, 1e9, true},    {3, 20.0005, false}};
    for (const auto &c : cases)
        EXPECT_EQ(rows.ProgressiveInSequence(c.row, c.p), c.ok) << c.row << " " << c.p;
    EXPECT_TRUE(rows.ProgressiveTaken(20.0009));
    EXPECT_FALSE(rows.ProgressiveTaken(20.001));
}

TEST_F(TAxisFixture, DeletingUnlinksTheDeletedSections)
{
    const int other = addSection(list, "M", "Asse2", 5);
    addSection(list, "S1", "Asse1", 10);
    const int childRow = addSection(list, "S2", "Asse1", 20);
    const int masterOfMine = addSection(list, "S3", "Asse1", 30);
    const int childOfMine = addSection(list, "C", "Asse3", 1);
    // S2 hangs below a section of another axis, and S3 has a child on a third axis, so deleting
    // both has to clean up a link in each direction.
    list.LinkChildSections(other, childRow, 0);
    list.LinkChildSections(masterOfMine, childOfMine, 0);
    // Deleting moves the rows of the list, so the sections that stay are followed by their codes.
    const std::int32_t otherCode = list.CodeOfRow(other), childOfMineCode = list.CodeOfRow(childOfMine);
    rows.Fill();
    rows.SetTraceHandle(2, 77);
    // The two bounds may come in either order; rows 2 and 3 go. The trace handles return in row
    // order so the caller can remove the drawn traces, with 0 for a row that had none.
    const auto handles = rows.DeleteRows(3, 2);
    EXPECT_EQ(handles, (std::vector<std::int64_t>{77, 0}));
    EXPECT_EQ(names(), QStringList{"S1"});
    EXPECT_EQ(list.GetSectionRow(list.RowOfCode(otherCode)).LeftChildCode, 0);
    EXPECT_EQ(list.GetSectionRow(list.RowOfCode(childOfMineCode)).ParentCode, 0);
    // Five sections less two. The codes of the two deleted ones are kept in a list of their own.
    EXPECT_EQ(list.SectionCount(), 3);
    EXPECT_EQ(list.DeletedCodes().size(), 2u);
}

TEST_F(TAxisFixture, NearestRowsInPlanAndProfile)
{
    EXPECT_EQ(rows.NearestTraceRow(0, 0), -1);
    EXPECT_EQ(rows.NearestProfileRow(0, 0), -1);
    addSection(list, "S1", "Asse1", 10);
    addSection(list, "S2", "Asse1", 20);
    rows.Fill();
    // Easting 1016 is 4 from the trace at 1020 and 6 from the one at 1010.
    EXPECT_EQ(rows.NearestTraceRow(1016, 2003), 2);
    EXPECT_EQ(rows.NearestTraceRow(1015, 2000), 1); // equal: the first
    EXPECT_EQ(rows.NearestProfileRow(19, 0), 2);
    EXPECT_EQ(rows.ProfilePointOfRow(2).x, 20.0);
    // A row past the last one gives a zero point instead of failing.
    EXPECT_EQ(rows.ProfilePointOfRow(3).x, 0.0);
}

// A line needs the level bit at both neighbouring rows. Layer 1 is missing at row 3, so its line
// stops at row 2, and row 4 keeps its label but gets no line. Names are written only where the
// current layer has a level, at that level.
TEST_F(TAxisFixture, ProfileViewJoinsOnlyNeighboursWithLevels)
{
    // Layer 1 (current) set at rows 1, 2 and 4; layer 0 at every row.
    addSection(list, "S1", "Asse1", 0, 10, 10, 3);
    addSection(list, "S2", "Asse1", 100, 10, 10, 3);
    addSection(list, "S3", "Asse1", 200, 10, 10, 1);
    addSection(list, "S4", "Asse1", 300, 10, 10, 3);
    rows.SetCurrentLayer(1);
    rows.Fill();
    TGroupDrawing d;
    ASSERT_TRUE(ProfileViewDrawing(rows, 2, d));
    QStringList log;
    // A number passed to arg is written with six significant digits at most, so 109.2 compares as
    // text without binary noise. The order of the log is the drawing order and is checked too.
    for (const TDrawItem &i : d.items)
        log << (i.kind == TDrawKind::Line ? QStringLiteral("L%1 %2,%3-%4,%5").arg(i.layer).arg(i.x1).arg(i.y1).arg(i.x2).arg(i.y2)
                                          : QStringLiteral("T%1 %2 %3,%4 %5").arg(i.layer).arg(i.text).arg(i.x1).arg(i.y1).arg(i.size));
    EXPECT_EQ(d.name, "PROFILO_TOPOG");
    EXPECT_EQ(d.layer, 12);
    // The last two items are the frame: one line at the lowest level, 100, running to 315, which
    // is 5% past 300, and one from 95, 5% below 100, to 109.2, 5% above 104.
    EXPECT_EQ(log, (QStringList{"L15 0,100-100,101", "L15 100,101-200,102", "L15 200,102-300,103",
                                "T16 S1 0,101 -19", "L23 0,101-100,102", "T16 S2 100,102 -19", "T16 S4 300,104 -19",
                                "L16 0,100-315,100", "L16 0,95-0,109.2"}));

    // No level anywhere: nothing to draw.
    list.ResetForFile(QString(), false);
    // addSection fills the levels but leaves the flags at 0, so no level counts as set.
    addSection(list, "S1", "Asse1", 0);
    addSection(list, "S2", "Asse1", 100);
    rows.Fill();
    EXPECT_FALSE(ProfileViewDrawing(rows, 2, d));
    // The drawing still held the nine items of the first call; a failed call must leave it empty.
    EXPECT_TRUE(d.items.empty());
    // One row: nothing either.
    list.ResetForFile(QString(), false);
    addSection(list, "S1", "Asse1", 0, 10, 10, 3);
    rows.Fill();
    EXPECT_FALSE(ProfileViewDrawing(rows, 2, d));
}

// The extension is cut from the project's file name only, so the dot in the folder "/p.d" stays.
// Of the axis name just the part after the last dot goes: "B.x.2" gives "B.x".
TEST(AxisPointFileName, ReplacesTheLastDotPartOfTheAxisName)
{
    const struct {
        const char *project, *axis, *ext, *name;
    } cases[] = {{"/p/PRJ.POL", "A.1", ".ENQ", "/p/PRJ##A.ENQ"},
                 {"/p/PRJ.POL", "A.1", ".IDX", "/p/PRJ##A.IDX"},
                 {"/p/PRJ.POL", "ASSE", ".ENQ", "/p/PRJ##ASSE.ENQ"},
                 {"/p.d/PRJ.POL", "B.x.2", ".ENQ", "/p.d/PRJ##B.x.ENQ"},
                 {"/p.d/PRJ", "C", ".IDX", "/p.d/PRJ##C.IDX"}};
    for (const auto &c : cases)
        EXPECT_EQ(AxisPointFileName(c.project, c.axis, c.ext), c.name);
}

// A.1 writes to PRJ##A, and so do A.2, a.3 and A. The names are compared without case, each is
// given once in list order, and the axis itself and the empty name are left out. Fill isn't
// needed, as the whole section list is searched.
TEST_F(TAxisFixture, AxesSharingThePointFileAreNamed)
{
    rows.SetAxis(alignment::TAxisRecord{0, 1, QStringLiteral("A.1"), 1});
    addSection(list, "S1", "A.1", 0);
    addSection(list, "S2", "A.2", 0);
    addSection(list, "S3", "a.3", 0);
    addSection(list, "S4", "A", 0); // "A" has no dot-part to lose: the same file
    addSection(list, "S5", "A.2", 10);
    addSection(list, "S6", "", 10);
    EXPECT_EQ(rows.AxesSharingPointFile("/p/PRJ.POL"), (QStringList{"A.2", "a.3", "A"}));
}

namespace {

// A file's text as its lines.
QStringList textLines(const QByteArray &text)
{
    // The bytes are Windows-1252, so they are decoded before splitting; otherwise the degree sign
    // in "n°" would not compare.
    return platform::splitLines(platform::decode1252(text));
}

// The sections have two, one and no points, so the running numbers are 1 and 2, then 3, then none.
std::vector<TSettingOutSection> twoSections()
{
    TSettingOutSection a;
    a.name = "S1";
    a.progressiveCell = "0.000";
    a.origin = {1000.0, 2000.0, 100.0};
    a.levels = {101.5, 0.0, 3.0};
    a.points = {{-5.0, 1000.0, 2005.0, 101.0}, {5.0, 1000.0, 1995.0, 101.25}};
    TSettingOutSection b;
    b.name = "S2";
    b.progressiveCell = "20.000";
    b.progressive = 20.0;
    // The third origin value is the azimuth printed under TANGENTE, with five decimals: 300.123456
    // becomes 300.12346.
    b.origin = {1020.0, 2000.0, 300.123456};
    b.levels = {102.0, 103.0, 0.0};
    b.points = {{-2.5, 1020.0, 2002.5, 102.5}};
    TSettingOutSection c; // no project layer
    c.name = "S3";
    c.progressiveCell = "40.000";
    c.progressive = 40.0;
    return {a, b, c};
}

} // namespace

TEST(AxisSettingOut, PointsAreNumberedAcrossTheAxis)
{
    const TSettingOut built = BuildSettingOut("A.1", 4, {"TERRENO", "PROGETTO", "FONDAZIONE"}, twoSections(), "/p/PRJ.POL");
    const QStringList enq = textLines(built.enq), dataListing = textLines(built.dataListing);
    // Each of the three points takes seven lines. The first line is the running number over the
    // whole axis; the name after it is axis number, row and point within the row, so the third
    // point is 3 but 4_2_1.
    EXPECT_EQ(enq.size(), 3 * 7);
    EXPECT_EQ(enq.mid(0, 7), (QStringList{"1", "4_1_1", "1000.000", "2005.000", "101.000", "NO", "Sez.1Prog. dall asse :-5.000"}));
    EXPECT_EQ(enq.mid(14, 7), (QStringList{"3", "4_2_1", "1020.000", "2002.500", "102.500", "NO", "Sez.2Prog. dall asse :-2.500"}));
    // Five lines come before the rows, the column header being the last of them. A section without
    // points still gets its row.
    EXPECT_EQ(dataListing.size(), 5 + 3);
    EXPECT_EQ(dataListing[4], "SEZ\tPROG.\tE\tN\tTANGENTE\tQ.TERR.\tQ.PROG.\tQ.FONDAZ");
    EXPECT_EQ(dataListing[6], "S2\t20.000\t1020.000\t2000.000\t300.12346\t102.000\t103.000\t0.000\t");
    EXPECT_EQ(built.dataTitle, "DATI SEZIONI ASSE :A.1");
    // Per section: heading, column header, points, underscores, blank.
    const QStringList b = textLines(built.coordinateListing);
    EXPECT_EQ(b[4], "SEZIONE :S1 Prog. 0.000");
    EXPECT_EQ(b[5], "n°\t\tProg\t\tE\t\tN\t\tQ");
    EXPECT_EQ(b[7], "2\t\t5.000\t\t1000.000\t\t1995.000\t\t101.250");
    EXPECT_EQ(b[8], QString(71, u'_'));
    EXPECT_EQ(b.mid(15), (QStringList{"SEZIONE :S3 Prog. 40.000", "n°\t\tProg\t\tE\t\tN\t\tQ", QString(71, u'_'), " "}));
    // The IDX holds the same running numbers, named by row and k only.
    const QString idx = textLines(built.idx).join(u'\n');
    EXPECT_TRUE(idx.contains("2_1")) << idx.toStdString();
    EXPECT_FALSE(idx.contains("4_2_1"));
}

TEST(AxisSettingOut, FilesAreWrittenTogetherOrNotAtAll)
{
    sectionstest::TProject project;
    const QString pol = QFileInfo(project.top).path() + "/PRJ.POL";
    QString error;
    ASSERT_TRUE(WriteSettingOutFiles(pol, "A.1", 4, {"TERRENO", "PROGETTO"}, twoSections(), &error)) << error.toStdString();
    const QString enq = QFileInfo(project.top).path() + "/PRJ##A.ENQ";
    const QByteArray bytes = testsupport::readBytes(enq);
    EXPECT_TRUE(bytes.startsWith("1\r\n4_1_1\r\n1000.000\r\n"));
    EXPECT_TRUE(QFile::exists(QFileInfo(project.top).path() + "/PRJ##A.IDX"));
    const QByteArray stm = testsupport::readBytes(QFileInfo(project.top).path() + "/PRJ.STM");
    EXPECT_TRUE(stm.contains("DATI SEZIONI ASSE :A.1"));
    EXPECT_TRUE(stm.contains("COORDINATE PROGETTO ASSE :A.1"));

    // A target that cannot be replaced (a folder where the IDX goes): the failure is told and
    // the ENQ written before stays whole.
    const QString idx = QFileInfo(project.top).path() + "/PRJ##A.IDX";
    // A folder can't be replaced by a file, so putting one in the place of the IDX makes the write
    // fail.
    ASSERT_TRUE(QFile::remove(idx));
    ASSERT_TRUE(QDir().mkdir(idx));
    std::vector<TSettingOutSection> changed = twoSections();
    // The new northing would change the ENQ, so equal bytes at the end prove that the old file was
    // kept and not written again with the same content.
    changed[0].points[0].n = 9999.0;
    error.clear();
    EXPECT_FALSE(WriteSettingOutFiles(pol, "A.1", 4, {"TERRENO", "PROGETTO"}, changed, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readBytes(enq), bytes);
}

// The archive's other listings stay as they were and the axis's two listings go last, as the
// archive stores them one after the other (each compared with the archive's own StoreDocument
// on a copy); saving again replaces them where they are, whatever else the archive holds.
TEST(AxisSettingOut, ListingsReplaceTheirOwnInTheArchiveAndKeepTheOthers)
{
    sectionstest::TProject project;
    const QString folder = QFileInfo(project.top).path();
    const QString pol = folder + "/PRJ.POL", stm = folder + "/PRJ.STM";
    // The other listings hold a bracketed line, blank lines in several forms and a byte outside
    // ASCII; all must come through byte for byte.
    const QByteArray others = "[ALTRO]\r\nDOC=ALTRO\r\nriga\r\n [x]\r\n \r\n\r\n[ZETA]\r\nDOC=ZETA\r\nz\xe8\r\n\r\n\r\n";
    const QStringList layers{"TERRENO", "PROGETTO"};
    std::vector<TSettingOutSection> sections = twoSections();
    // The row of this section then starts with a bracket, as an archive heading does.
    sections[1].name = "[S2]";
    QString error;
    // Round 2 starts from the archive left by round 1, while its expected copy starts again from
    // the other listings alone. Appending instead of replacing would make the two differ.
    for (const int round : {1, 2}) {
        if (round == 2)
            sections[0].points.push_back({7.0, 1000.0, 1993.0, 100.5});
        if (round == 1)
            testsupport::writeBytes(stm, others);
        ASSERT_TRUE(WriteSettingOutFiles(pol, "A.1", 4, layers, sections, &error)) << error.toStdString();

        QTemporaryDir copy;
        testsupport::writeBytes(copy.filePath("PRJ.STM"), others);
        foundation::TListingArchive archive;
        archive.SetProject(copy.filePath("PRJ.POL"));
        // The real project path is passed, not that of the copy, so the expected texts are built
        // from the same input as the saved ones.
        const TSettingOut built = BuildSettingOut("A.1", 4, layers, sections, pol);
        archive.StoreDocument(built.dataTitle, textLines(built.dataListing));
        archive.StoreDocument(built.coordinateTitle, textLines(built.coordinateListing));
        EXPECT_EQ(testsupport::readBytes(stm), testsupport::readBytes(copy.filePath("PRJ.STM"))) << round;
        EXPECT_EQ(testsupport::readBytes(folder + "/PRJ##A.ENQ"), built.enq) << round;
    }
}

// The listing's azimuths against a reference computed outside, with Python's atan2: the
// direction line of a section is its trace turned a right angle (the other way round with the
// project's orientation flag), measured clockwise from north in gon.
TEST(AxisSettingOut, ListingAzimuthsAgreeWithAnOutsideReference)
{
    // The last trace is about 0.0005 long, below the 0.001 limit, and must give azimuth 0. The
    // first runs due south: turned right it points west, 300 gon, and with the flag east, 100 gon.
    const struct {
        double e1, n1, e2, n2, origin;
    } traces[] = {{0, 10, 0, -10, 10}, {5, 5, -5, -5, 3}, {100, 0, 120, 0, 10}, {-3, 4, 6, -8, 2.5}, {1, 1, 1.0005, 1.0002, 0}};
    for (const bool orient : {false, true}) {
        sectionstest::TProject project(orient ? "[SEZIONE]\r\nFLAGORIENTSEZ@=1\r\n" : "[SEZIONE]\r\nFLAGORIENTSEZ@=0\r\n");
        TSectionsList list;
        list.ResetForFile(project.sez, false);
        ASSERT_EQ(list.OrientSections(), orient);
        QString script = QStringLiteral("import math\nfor e1,n1,e2,n2 in [");
        for (const auto &t : traces) {
            const int row = list.RowOfCode(list.AppendSection());
            TSectionRecord r = list.GetSectionRow(row);
            r.Name = QStringLiteral("S%1").arg(row);
            r.Axis = QStringLiteral("A");
            // Each section needs its own progressive, since a second one at the same value would
            // not be shown, and rising values keep the rows in the order of the reference.
            r.Progressive = row;
            r.E1 = t.e1;
            r.N1 = t.n1;
            r.E2 = t.e2;
            r.N2 = t.n2;
            r.Origin = t.origin;
            list.SetSectionRow(row, r);
            script += QStringLiteral("(%1,%2,%3,%4),").arg(t.e1).arg(t.n1).arg(t.e2).arg(t.n2);
        }
        // Giving atan2 the easting first measures clockwise from north, and Python's % returns a
        // result from 0 up to 400 for negative angles too: -100 becomes 300.
        script += QStringLiteral("]:\n    L=math.hypot(e2-e1,n2-n1)\n"
                                 "    if L<=0.001:\n        print('%.5f' % 0.0); continue\n"
                                 "    ux,uy=(e2-e1)/L,(n2-n1)/L\n    dx,dy=(-uy,ux) if %1 else (uy,-ux)\n"
                                 "    print('%.5f' % (math.atan2(dx,dy)*200/math.pi % 400))\n")
                      .arg(orient ? 1 : 0);
        testsupport::writeBytes(project.dir.filePath("azimuth.py"), script.toUtf8());
        QString reference;
        ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + project.dir.filePath("azimuth.py"), &reference), 0)
            << reference.toStdString();

        TAxisSections rows(&list);
        rows.SetAxis(alignment::TAxisRecord{0, 1, QStringLiteral("A"), 0});
        rows.Fill();
        sections::TSectionEditor editor;
        const TSettingOut out = BuildSettingOut("A", 1, {"TERRENO", "PROGETTO"}, CollectSettingOut(rows, editor, 2), project.sez);
        const QStringList dataListing = textLines(out.dataListing);
        QStringList azimuths;
        // The rows follow the five heading lines, and the azimuth is the fifth column. A short row
        // yields an empty text, which fails the comparison instead of reading out of bounds.
        for (qsizetype i = 5; i < dataListing.size(); ++i)
            azimuths << dataListing[i].split(u'\t').value(4);
        EXPECT_EQ(azimuths, reference.trimmed().split(u'\n')) << orient;
    }
}
