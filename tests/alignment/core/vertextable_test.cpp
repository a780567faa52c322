/*
 * Tests the vertex table of an axis, whose cells are texts in rows numbered from 1, and the
 * helpers around it: literal points, drawing file names, plan settings and axis attributes. Load
 * fills the rows from an ini section, they are changed as whole TVertexRecord values or as single
 * cells, and Save writes them back. Three defences are checked as well: a damaged count is cut to
 * what the section holds, numbers written through a record are brought into range, and MendRow
 * replaces cells that are not valid.
 */
#include "alignment/core/VertexTable.h"
#include "alignment/core/curve_stradali.h"
#include "foundation/core/BigIni.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <limits>
#include <gtest/gtest.h>

using namespace alignment;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    testsupport::writeBytes(path, text);
    return path;
}

} // namespace

// Blanks around the parts are dropped and a fourth part is ignored, but a third part that is
// present and empty, as after the last comma of "=1,2,", makes the text invalid.
TEST(ParseLiteralPoint, ReadsOnlyCompleteTexts)
{
    struct Case {
        const char *text;
        bool ok;
        double e, n, q;
    } cases[] = {
        {"=100,200", true, 100, 200, 0},
        {"=100", false, 100, 0, 0},
        {"=,200,5", false, 0, 0, 0},
        {" = 100 , 200 , 5 , 9", true, 100, 200, 5},
        {"=1000.000,2000.000,0.000", true, 1000, 2000, 0},
        {"=100,2x0", false, 100, 0, 0},
        {"=", false, 0, 0, 0},
        {"P12", false, 0, 0, 0},
        {"=1,2,", false, 1, 2, 0},
    };
    for (const Case &c : cases) {
        // Starting from -1 shows that all three outputs are written even on failure: "=100" leaves
        // 100, 0, 0, the part read before the error followed by zeros.
        double e = -1, n = -1, q = -1;
        EXPECT_EQ(ParseLiteralPoint(QString::fromLatin1(c.text), e, n, q), c.ok) << c.text;
        EXPECT_EQ(e, c.e) << c.text;
        EXPECT_EQ(n, c.n) << c.text;
        EXPECT_EQ(q, c.q) << c.text;
    }
    EXPECT_EQ(FormatLiteralPoint(1000, 2000, 0), QStringLiteral("=1000.000,2000.000,0.000"));
    // A literal point has no name to show, so its label is made from the two numbers: 5 and 3 give
    // 3V5. A named vertex keeps its name.
    EXPECT_EQ(VertexLabel(QStringLiteral("=1,2,3"), 5, 3), QStringLiteral("3V5"));
    EXPECT_EQ(VertexLabel(QStringLiteral("P7"), 5, 3), QStringLiteral("P7"));
}

TEST(TVertexTable, MissingKeysReadAsTheirDefaultsAndSavingWritesEveryCell)
{
    QTemporaryDir dir;
    const QString pol = writeFile(dir, QStringLiteral("P.POL"),
                                  "[ASSE 1]\r\nNUM@=2\r\nVERTICE1=A\r\nRAGGIO1=150.5\r\nVERTICE2==1,2,3\r\n"
                                  "TIPOCLOTOIDE_DX2=2\r\n[OTHER]\r\nX=1\r\n");
    TVertexTable t;
    {
        // The block ends this ini object before the same file is opened again below.
        foundation::TBigIniFile ini(pol);
        t.Load(ini, QStringLiteral("ASSE 1"));
    }
    ASSERT_EQ(t.VertexCount(), 2);
    EXPECT_EQ(t.Cell(vcNo, 1), QStringLiteral("1"));
    EXPECT_EQ(t.Cell(vcVertice, 1), QStringLiteral("A"));
    // Text found in the file is kept as written, so 150.5 does not become 150.500. A missing key
    // gets a formatted default, which is 1.000 for the exponents because 0 is not valid there.
    EXPECT_EQ(t.Cell(vcRaggio, 1), QStringLiteral("150.5"));
    EXPECT_EQ(t.Cell(vcVelocita, 1), QStringLiteral("0.000"));
    EXPECT_EQ(t.Cell(vcTipoClotoideDx, 1), QStringLiteral("0"));
    EXPECT_EQ(t.Cell(vcFattFormaSx, 1), QStringLiteral("1.000"));
    EXPECT_EQ(t.Cell(vcFattFormaDx, 1), QStringLiteral("1.000"));
    EXPECT_EQ(t.Cell(vcFlagTipoVertice, 1), QStringLiteral("0.000"));
    EXPECT_EQ(t.GetVertexRow(2).tipoClotoideDx, 2);

    // Going through a record rewrites the cells in fixed form: a speed of 80 becomes 80.000, while
    // the clothoid kind stays a whole number.
    TVertexRecord r = t.GetVertexRow(1);
    r.velocita = 80;
    r.flagTipoVertice = 1;
    r.tipoClotoideDx = 1;
    t.SetVertexRow(1, r);
    EXPECT_EQ(t.Cell(vcVelocita, 1), QStringLiteral("80.000"));
    EXPECT_EQ(t.Cell(vcTipoClotoideDx, 1), QStringLiteral("1"));
    EXPECT_EQ(t.Cell(vcFlagTipoVertice, 1), QStringLiteral("1.000"));
    {
        foundation::TBigIniFile ini(pol);
        t.Save(ini, QStringLiteral("ASSE 1"));
        ini.UpdateFile();
    }
    // A second object reads the file afresh, so the checks see what was written to disk and not
    // what the first object held.
    foundation::TBigIniFile back(pol);
    EXPECT_EQ(back.ReadString(QStringLiteral("ASSE 1"), QStringLiteral("NUM@"), QString()), QStringLiteral("2"));
    EXPECT_EQ(back.ReadString(QStringLiteral("ASSE 1"), QStringLiteral("VELOCITA1"), QString()), QStringLiteral("80.000"));
    EXPECT_EQ(back.ReadString(QStringLiteral("ASSE 1"), QStringLiteral("FLAGTIPOVERTICE2"), QString()),
              QStringLiteral("0.000"));
    // The number column follows from the row's position and gets no key in the file.
    EXPECT_EQ(back.ReadString(QStringLiteral("ASSE 1"), QStringLiteral("No1"), QStringLiteral("absent")),
              QStringLiteral("absent"));
    EXPECT_EQ(back.ReadString(QStringLiteral("OTHER"), QStringLiteral("X"), QString()), QStringLiteral("1"));
    // A missing section is no vertex.
    t.Load(back, QStringLiteral("NONE"));
    EXPECT_EQ(t.VertexCount(), 0);
}

TEST(TVertexTable, BlankRowsAreInsertedAfterTheCurrentRowAndRemovedTogether)
{
    TVertexTable t;
    EXPECT_EQ(t.InsertBlankRow(0), 1);
    t.SetCell(vcVertice, 1, QStringLiteral("A"));
    EXPECT_EQ(t.InsertBlankRow(1), 2);
    t.SetCell(vcVertice, 2, QStringLiteral("B"));
    // Inserting after row 1 pushes B from row 2 to row 3, and its number cell follows.
    EXPECT_EQ(t.InsertBlankRow(1), 2);
    EXPECT_EQ(t.Cell(vcVertice, 3), QStringLiteral("B"));
    EXPECT_EQ(t.Cell(vcNo, 3), QStringLiteral("3"));
    // A current row of -1 appends at the end. Rows 2 and 4 are now the blank ones, so the removal
    // returns 2 and B moves back to row 2.
    EXPECT_EQ(t.InsertBlankRow(-1), 4);
    EXPECT_EQ(t.RemoveBlankRows(), 2);
    ASSERT_EQ(t.VertexCount(), 2);
    EXPECT_EQ(t.Cell(vcVertice, 2), QStringLiteral("B"));
    EXPECT_EQ(t.Cell(vcNo, 2), QStringLiteral("2"));
    EXPECT_TRUE(t.HasFixedVertices());
    // A literal point is not a fixed vertex: once both names are literals the answer turns false,
    // as it is for an empty table.
    t.SetCell(vcVertice, 1, QStringLiteral("=1,2"));
    t.SetCell(vcVertice, 2, QStringLiteral("=3,4,5"));
    EXPECT_FALSE(t.HasFixedVertices());
    EXPECT_FALSE(TVertexTable().HasFixedVertices());
}

TEST(TVertexTable, ReversingSwapsRowsAndEntryWithExitAndMovesTransitionsToTheirNewStart)
{
    // An even and an odd count are both run: with 5 rows the middle one swaps with itself, and
    // just its entry and exit sides change places.
    for (int n : {4, 5}) {
        TVertexTable t;
        t.SetVertexCount(n);
        for (int r = 1; r <= n; ++r) {
            TVertexRecord rec;
            rec.name = QStringLiteral("V%1").arg(r);
            rec.raggio = 100 * r;
            // Entry and exit get different values in each row, so a swap left out would show.
            rec.clotoideSx = 10 * r;
            rec.scostamentoSx = r;
            rec.fattFormaSx = 1;
            rec.clotoideDx = 20 * r;
            rec.scostamentoDx = 2 * r;
            rec.fattFormaDx = 1.5;
            t.SetVertexRow(r, rec);
        }
        TVertexRecord r2 = t.GetVertexRow(2);
        // The kind sits on the row where the transition starts. Reversing turns the old end into
        // the start: 4 + 1 - 3 = 2 for the flex, 5 + 1 - 4 = 2 for the continuity, so row 2 is
        // expected in both runs.
        r2.tipoClotoideDx = n == 5 ? 2 : 1; // continuity 2 -> 4, or flex 2 -> 3
        t.SetVertexRow(2, r2);
        const TVertexTable original = t;
        t.Reverse();
        for (int r = 1; r <= n; ++r) {
            const TVertexRecord now = t.GetVertexRow(r), was = original.GetVertexRow(n + 1 - r);
            EXPECT_EQ(now.row, r);
            EXPECT_EQ(now.name, was.name);
            EXPECT_EQ(now.raggio, was.raggio);
            EXPECT_EQ(now.clotoideSx, was.clotoideDx);
            EXPECT_EQ(now.scostamentoSx, was.scostamentoDx);
            EXPECT_EQ(now.fattFormaSx, was.fattFormaDx);
            EXPECT_EQ(now.clotoideDx, was.clotoideSx);
        }
        // Flex 2->3 of 4 becomes 2->3 of the reversed axis (old 3 is new 2); continuity 2->4 of
        // 5 becomes old 4 -> old 2, new rows 2 -> 4.
        for (int r = 1; r <= n; ++r)
            EXPECT_EQ(t.GetVertexRow(r).tipoClotoideDx, r == 2 ? r2.tipoClotoideDx : 0) << n << " " << r;
        // Reversing twice must give back every cell text, the number column included.
        t.Reverse();
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < kVertexColumns; ++c)
                EXPECT_EQ(t.Cell(c, r), original.Cell(c, r)) << n << " " << r << " " << c;
    }
}

// The axis name becomes part of a path, so A/../B put in unchanged would step out of the intended
// file name. The slash turns into } and the backslash into {, two different characters, so A/B and
// A\B do not share a drawing.
TEST(VertexDrawingFileName, FolderSeparatorsInTheAxisNameStayInsideTheProjectFolder)
{
    EXPECT_EQ(VertexDrawingFileName(QStringLiteral("/p/PROG.POL"), QStringLiteral("ASSE 1")),
              QStringLiteral("/p/PROG##Vert_ASSE 1.DXF"));
    EXPECT_EQ(VertexDrawingFileName(QStringLiteral("/p/PROG.POL"), QStringLiteral("A/../B")),
              QStringLiteral("/p/PROG##Vert_A}..}B.DXF"));
    EXPECT_EQ(VertexDrawingFileName(QStringLiteral("/p/PROG.POL"), QStringLiteral("A\\B")),
              QStringLiteral("/p/PROG##Vert_A{B.DXF"));
}

TEST(LoadPlanSettings, MissingKeysGiveTheProjectDefaults)
{
    QTemporaryDir dir;
    const TPlanSettings none = LoadPlanSettings(writeFile(dir, QStringLiteral("E.TOP"), ""));
    EXPECT_EQ(none.dimTesto, 0.2);
    EXPECT_EQ(none.scala, 1000);
    EXPECT_EQ(none.passoPlanTraccia, 10);
    EXPECT_FALSE(none.orientSections);
    EXPECT_EQ(none.scalaY, 100);
    EXPECT_EQ(none.hPagina, 20);
    // 0.2 times 1000 over 100 gives 2.0; the second file's 0.3 times 500 over 100 gives 1.5.
    EXPECT_DOUBLE_EQ(none.TextHeight(), 2.0);
    const TPlanSettings s = LoadPlanSettings(writeFile(
        dir, QStringLiteral("S.TOP"), "[PLANIMETRIE]\r\nDIMTESTO@=0.3\r\nSCALA@=500\r\n[SEZIONE]\r\nFLAGORIENTSEZ@=1\r\n"));
    EXPECT_DOUBLE_EQ(s.TextHeight(), 1.5);
    EXPECT_TRUE(s.orientSections);
}

TEST(LoadVertexAxisAttributes, ReadsTheRoadSectionWithItsDefaultsAndDerivesTheRadii)
{
    QTemporaryDir dir;
    const QString pol = writeFile(dir, QStringLiteral("P.POL"),
                                  "[A@STRADE]\r\nCATEGSTRADA@=3\r\nVMIN@=60\r\nVMAX@=100\r\nSEMICARREG@=3.75\r\n"
                                  "BANCHINASX@=1.5\r\nBANCHINADX@=1\r\nSPARTITRAFFICO@=2\r\n");
    const TVertexAxisAttributes a = LoadVertexAxisAttributes(pol, QStringLiteral("A"));
    EXPECT_EQ(a.category, 3);
    // Each side adds the lane, its own shoulder and half the median: 3.75 + 1.5 + 2 / 2 = 6.25 on
    // the left and 5.75 on the right.
    EXPECT_DOUBLE_EQ(a.LeftHalfWidth(), 3.75 + 1.5 + 1);
    EXPECT_DOUBLE_EQ(a.RightHalfWidth(), 3.75 + 1 + 1);
    // Cutting the fraction and adding one gives a whole radius above the computed minimum, even
    // when that minimum is already whole. The other radius is rounded to the nearest whole number.
    EXPECT_EQ(a.rMin, std::trunc(MinRadius(60, 3)) + 1);
    EXPECT_EQ(a.r25, std::round(BaseCrossfallRadius(100, 3)));
    const TVertexAxisAttributes none = LoadVertexAxisAttributes(pol, QStringLiteral("B"));
    EXPECT_EQ(none.category, -1);
    EXPECT_FALSE(none.values.asino);
    EXPECT_EQ(none.values.semiCarreg, 0);
}

// Mended: an axis count of 5000000 grew past 8 GB, 100000000 showed "std::bad_alloc" and
// 2147483647 overflowed. The count is checked against the lines the axis section holds before
// any row is made, and the refused count is noted for the user.
TEST(TVertexTable, ADamagedVertexCountReadsWhatTheSectionHolds)
{
    QTemporaryDir dir;
    // The dollar sign marks a hexadecimal number, here 2147483647 once more. The damage list must
    // repeat the text of the file, not the number read from it.
    for (const char *count : {"5000000", "100000000", "2147483647", "-3", "$7FFFFFFF"}) {
        const QString pol = writeFile(dir, QStringLiteral("P.POL"),
                                      QByteArray("[Strada]\r\nNUM@=") + count + "\r\nVERTICE1=A\r\nVERTICE2=B\r\n");
        TVertexTable t;
        foundation::TBigIniFile ini(pol);
        t.Load(ini, QStringLiteral("Strada"));
        EXPECT_LE(t.VertexCount(), 2) << count;
        EXPECT_EQ(ini.Damage(), QStringList{QStringLiteral("[Strada] NUM@=") + count}) << count;
        EXPECT_TRUE(ini.DamageMessage().startsWith("Il file " + pol + " è danneggiato")) << count;
    }
    // Cut short after the second vertex: no third and fourth vertex of defaults.
    const QString pol = writeFile(dir, QStringLiteral("P.POL"),
                                  "[Strada]\r\nNUM@=4\r\nVERTICE1=A\r\nRAGGIO1=1\r\nVERTICE2=B\r\nRAGGIO2=2\r\n");
    TVertexTable t;
    foundation::TBigIniFile ini(pol);
    t.Load(ini, QStringLiteral("Strada"));
    EXPECT_EQ(t.VertexCount(), 2);
    EXPECT_EQ(ini.Damage(), QStringList{QStringLiteral("[Strada] NUM@=4")});
}

// What the editor's fields can hold, column by column, and what a row written or read holds.
TEST(TVertexTable, ValuesOutsideTheirFieldsAreNeverHeld)
{
    struct Case {
        int col;
        const char *text;
        bool valid;
    };
    // Limits are probed from just outside: 500.001 fails as a speed and 5000.1 as a shift.
    // 0.9999999, which prints as 1.000, passes as an exponent. A blank fails in a number column
    // but is allowed as a name.
    const Case cases[] = {
        {vcVelocita, "80", true},          {vcVelocita, " ", false},         {vcVelocita, "", false},
        {vcVelocita, "500.001", false},    {vcRaggio, "100000", true},       {vcRaggio, "-1", false},
        {vcPendenza, "2.500", true},       {vcPendenza, "10.5", false},      {vcPendCurva, "abc", false},
        {vcSemilarghezza, "50", true},     {vcAllargamento, "nan", false},   {vcClotoideSx, "5000", true},
        {vcScostamentoDx, "5000.1", false}, {vcTipoClotoideDx, "2", true},   {vcTipoClotoideDx, "3", false},
        {vcTipoClotoideDx, "-1", false},   {vcFattFormaSx, "1.000", true},   {vcFattFormaSx, "0.000", false},
        {vcFattFormaDx, "0.9999999", true}, {vcFattFormaDx, "50.5", false},  {vcFlagTipoVertice, "1.000", true},
        {vcFlagTipoVertice, "2", false},   {vcVertice, " ", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VertexCellValid(c.col, QString::fromLatin1(c.text)), c.valid) << VertexHeadings()[c.col].toStdString() << "=" << c.text;

    // Written: brought into range, an exponent below 1 becoming 1.
    TVertexTable t;
    t.SetVertexCount(1);
    TVertexRecord r;
    r.name = QStringLiteral("=0,0");
    r.velocita = 900;
    r.pendenza = -1;
    r.fattFormaSx = 0;
    // NaN compares false with any bound, so a plain range check would let it through; it has to
    // end as 1, like the exponent of 0 above.
    r.fattFormaDx = std::numeric_limits<double>::quiet_NaN();
    r.tipoClotoideDx = 5;
    t.SetVertexRow(1, r);
    EXPECT_EQ(t.Cell(vcVelocita, 1), QStringLiteral("500.000"));
    EXPECT_EQ(t.Cell(vcPendenza, 1), QStringLiteral("0.000"));
    EXPECT_EQ(t.Cell(vcFattFormaSx, 1), QStringLiteral("1.000"));
    EXPECT_EQ(t.Cell(vcFattFormaDx, 1), QStringLiteral("1.000"));
    EXPECT_EQ(t.Cell(vcTipoClotoideDx, 1), QStringLiteral("2"));
    // Writing and checking must agree on the ranges: whatever the record held, the cells made from
    // it have to pass VertexCellValid.
    for (int c = vcVelocita; c < kVertexColumns; ++c)
        EXPECT_TRUE(VertexCellValid(c, t.Cell(c, 1))) << c;

    // A new row's blanks are mended from the values given; a valid cell stays.
    TVertexAxisAttributes a;
    a.values.vMax = 90;
    a.values.semiCarreg = 3.75;
    a.values.allCurva = 45;
    // The speed comes from vMax and the half width from semiCarreg, so a mended row suits the road
    // it belongs to.
    const TVertexRecord d = NewVertexDefaults(a);
    EXPECT_EQ(d.velocita, 90.0);
    EXPECT_EQ(d.pendenza, 2.5);
    EXPECT_EQ(d.pendCurva, 2.5);
    EXPECT_EQ(d.fattFormaSx, 1.0);
    const int row = t.InsertBlankRow(1);
    t.SetCell(vcVertice, row, QStringLiteral("=1,1"));
    t.SetCell(vcRaggio, row, QStringLiteral("150"));
    const QStringList mended = t.MendRow(row, d);
    // The radius set above is valid and stays. The 13 others are the speed, two slopes, two
    // widths, three values for each clothoid side, the kind and the flag. Each entry gives the
    // key, the row and the old text, here a blank.
    EXPECT_EQ(mended.size(), 13);
    EXPECT_EQ(mended.first(), QStringLiteral("VELOCITA2= "));
    EXPECT_EQ(t.Cell(vcRaggio, row), QStringLiteral("150"));
    EXPECT_EQ(t.Cell(vcVelocita, row), QStringLiteral("90.000"));
    EXPECT_EQ(t.Cell(vcSemilarghezza, row), QStringLiteral("3.750"));
    EXPECT_EQ(t.Cell(vcFattFormaDx, row), QStringLiteral("1.000"));
    // Mending again finds nothing to do, because the values put in are valid themselves.
    EXPECT_TRUE(t.MendRow(row, d).isEmpty());
}
