/*
 * Checks how a point book draws survey points into a CAD, by comparing the calls it sends with
 * exact expected text. A fixture writes a code table to a temporary file, opens a book on it and
 * attaches a recorder that stands in for the CAD. The tests then draw single points, a whole book
 * or an edited row, and read back the recorder's log and the row handles. Expected lists fix the
 * order of calls as well as their arguments, so an added, missing or moved call fails.
 */
#include "QtPrinters.h"
#include "survey/core/PointBook.h"

#include "foundation/core/BigIni.h"
#include "support/core/RecordingKelvast.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;
using foundation::TSurveyPoint;

namespace {

// Each fixture has its own directory, book and recorder, so handles and logged calls do not carry
// over between cases.
struct TDrawFixture {
    QTemporaryDir dir;
    TPointBook book;
    testsupport::TRecordingKelvast cad;

    // The settings must be on disk before ResetForFile, which is given only the R.ENQ path; the
    // book finds R.TOP beside it under the same base name. With codes false the CODICI section is
    // not written at all, and only the scale remains.
    explicit TDrawFixture(bool codes = true)
    {
        foundation::TBigIniFile top(dir.filePath("R.TOP"));
        if (codes) {
            top.WriteInteger("CODICI", "NUM@", 2);
            top.WriteString("CODICI", "COD@0", "PT");
            top.WriteString("CODICI", "SIM@0", "CROCE");
            top.WriteInteger("CODICI", "LAY@0", 7);
            top.WriteString("CODICI", "COD@1", "ST");
            top.WriteString("CODICI", "SIM@1", "STAZ");
            top.WriteInteger("CODICI", "LAY@1", 8);
            // One symbol size for the whole table: it comes back as the pair 1.5, 1.5 in the
            // symbol calls.
            top.WriteString("CODICI", "DIMSIM@", "1.5");
        }
        top.WriteString("PLANIMETRIE", "SCALA@", "500");  // text height 500 x 0.2 / 100 = 1
        top.UpdateFile();
        book.ResetForFile(dir.filePath("R.ENQ"), false);
        book.AttachCad(&cad);
        // Drops whatever attaching logged, so a test's expected list starts with its own first
        // call.
        cad.Calls.clear();
    }
};

// Code 1 selects the entries ending in @1, hence STAZ and layer 8 in the logs. The elevation has
// three decimals so that rounding shows: 3.456 becomes 3.46 at two decimals.
const TSurveyPoint kP7{7, "P7", 10, 20, 3.456, 1, "muro"};

} // namespace

TEST(PointDrawing, EveryLabelStyleAsCallLog)
{
    // One-line styles pass their label inside the symbol call. Two-line styles put a blank before
    // the first line there and add the second as separate text at N 22, which is the point's 20
    // plus twice the text height of 1. The node style needs no block, as it draws a single entity.
    struct Case {
        int style;
        QStringList calls;
    } cases[] = {
        {lsName,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)", "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \"P7\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)", "Fine_Blocco(0)"}},
        {lsElevation,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)", "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \" 3.46\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)", "Fine_Blocco(0)"}},
        {lsNameElevation,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)", "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \"P7/3.46\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)", "Fine_Blocco(0)"}},
        {lsEN,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)", "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \"P7 E10.00 N20.00\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)", "Fine_Blocco(0)"}},
        {lsENQ,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)", "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \"P7 E10.00 N20.00 Q3.46\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)", "Fine_Blocco(0)"}},
        {lsSymbol,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)", "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \"\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)", "Fine_Blocco(0)"}},
        {lsNode, {"traccia_Nodo(10, 20, 3.456, -1, -19, 8, 0)"}},
        {lsNameOverElevation,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)",
          "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \" P7\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)",
          "traccia_Testo(10, 22, 3.456, \"3.46\", 1, 0, false, 5, 0)", "Fine_Blocco(0)"}},
        {lsNameOverEN,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)",
          "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \" P7\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)",
          "traccia_Testo(10, 22, 3.456, \"E10.00 N20.00\", 1, 0, false, 5, 0)", "Fine_Blocco(0)"}},
        {lsNameOverENQ,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)",
          "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \" P7\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)",
          "traccia_Testo(10, 22, 3.456, \"E10.00 N20.00 Q3.46\", 1, 0, false, 5, 0)", "Fine_Blocco(0)"}},
        {lsCommentOverElevation,
         {"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)",
          "traccia_Nodo(10, 20, 3.456, 0, -19, 8, 0)",
          "Traccia_simbolo_danome(\"STAZ\", 8, \"\", \"nome\", \" muro\", 10, 20, 3.456, 1.5, 1.5, 1, 0, 0)",
          "traccia_Testo(10, 22, 3.456, \"3.46\", 1, 0, false, 5, 0)", "Fine_Blocco(0)"}},
    };
    for (const Case &c : cases) {
        TDrawFixture f;
        f.book.SetLabelDecimals(2);
        f.book.SetLabelStyle(c.style);
        // 33 plays the handle of an earlier drawing, which has to be deleted before the new one is
        // made.
        const std::int32_t handle = f.book.DrawPoint(kP7, 33, false);
        EXPECT_GT(handle, 0);
        EXPECT_EQ(f.cad.Calls, QStringList{"Elimina_Gruppo_entita(33)"} + c.calls) << LabelStyleItems()[c.style].toStdString();
    }
}

TEST(PointDrawing, FixedTextDrawsNodeAndTextInAGroupButNotForNodeStyle)
{
    // Runs through the style numbers themselves, so a newly added style is tested too.
    for (int style = 0; style < kLabelStyles; ++style) {
        TDrawFixture f;
        f.book.SetFixedText(true);
        f.book.SetDraw3D(false); // elevation 0 in the drawing, unchanged in the book
        f.book.SetLabelStyle(style);
        // A handle of -1 means no earlier drawing: no deletion is logged.
        f.book.DrawPoint(kP7, -1, false);
        if (style == lsNode) {
            EXPECT_EQ(f.cad.Calls, (QStringList{"traccia_Nodo(10, 20, 0, -1, -19, 8, 0)"}));
            continue;
        }
        QString first, second;
        // The expected text comes from the book's own label, so this test fixes placement and
        // grouping, not wording. Only the first line is drawn; the second is left out even for
        // two-line styles.
        f.book.LabelLines(kP7, first, second);
        EXPECT_EQ(f.cad.Calls, (QStringList{"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 8, 0)",
                                            "traccia_Nodo(10, 20, 0, -1, -19, 8, 0)",
                                            "traccia_Testo(10, 20, 0, \"" + first.trimmed() + "\", -19, 0, false, 8, 0)",
                                            "Fine_Blocco(0)"}))
            << style;
    }
}

// The whole book holds the sheet once; the earlier drawings are marked deleted and the drawing
// compacted once (a deletion by handle compacts the drawing each time); a row never drawn has
// nothing to delete.
TEST(PointDrawing, WholeBookHoldsTheSheetOnceAndReplacesHandles)
{
    TDrawFixture f;
    f.book.SetLabelStyle(lsNode);
    f.book.AddPoint("A", 0, false, "", 1, 2, 3);
    f.book.AddPoint("B", -1, false, "", 4, 5, 6); // no code draws with code 0
    // Gives row 1 an earlier drawing while row 2 has none, so exactly one Cancella_Gruppo_entita
    // is expected.
    f.book.SetHandle(1, 50);
    f.book.DrawPoints(false);
    EXPECT_EQ(f.cad.Calls, (QStringList{"Non_aggiorna_foglio()", "Cancella_Gruppo_entita(50)", "Purge()",
                                        "traccia_Nodo(1, 2, 3, -1, -19, 7, 0)", "traccia_Nodo(4, 5, 6, -1, -19, 7, 0)",
                                        "Aggiorna_foglio()", "Ridisegna()"}));
    EXPECT_GT(f.book.Handle(1), 0);
    // Rows sharing a handle would lose both drawings when one is deleted.
    EXPECT_NE(f.book.Handle(1), f.book.Handle(2));
    EXPECT_FALSE(f.book.DrawingAll());
    f.cad.Calls.clear();
    // Both rows hold handles from the drawing above, yet drawing anew sends no deletion for them.
    f.book.DrawPointsAnew(true);
    EXPECT_EQ(f.cad.CountOf("Elimina_Gruppo_entita") + f.cad.CountOf("Cancella_Gruppo_entita") + f.cad.CountOf("Purge"), 0);
    EXPECT_EQ(f.cad.CountOf("traccia_Nodo"), 2);
    EXPECT_EQ(f.cad.Calls.last(), "Zoom_ex()");
    // A product that zooms right after the points has no redraw sent before its zoom.
    f.cad.Calls.clear();
    f.book.DrawPointsAnew(false, false);
    EXPECT_EQ(f.cad.Calls, (QStringList{"Non_aggiorna_foglio()", "traccia_Nodo(1, 2, 3, -1, -19, 7, 0)",
                                        "traccia_Nodo(4, 5, 6, -1, -19, 7, 0)", "Aggiorna_foglio()"}));
    // An empty book draws nothing at all.
    TDrawFixture empty;
    // Even with the zoom asked for, no call goes out, not even the hold and release of the sheet.
    empty.book.DrawPoints(true);
    EXPECT_TRUE(empty.cad.Calls.isEmpty());
}

TEST(PointDrawing, FailedCadCallStopsTheWholeBookDrawingAndClearsItsFlag)
{
    TDrawFixture f;
    f.book.AddPoint("A", 0, false, "", 1, 2, 3);
    // The default label style inserts a symbol, so this failure strikes in the middle of the
    // point, after the sheet was held.
    f.cad.Failing.insert("Traccia_simbolo_danome", -2147467263); // E_NOTIMPL
    EXPECT_ANY_THROW(f.book.DrawPoints(false));
    EXPECT_FALSE(f.book.DrawingAll());
    // The sheet is not left held.
    EXPECT_EQ(f.cad.Calls.last(), "Aggiorna_foglio()");
}

// With no entry for the code in the table there is no symbol to insert.
TEST(PointDrawing, EmptyCodeTableDrawsWithoutSymbolOnLayerZero)
{
    TDrawFixture f(false);
    f.book.SetLabelStyle(lsNameOverElevation);
    f.book.DrawPoint(kP7, -1, false);
    // Without a symbol to carry it, the name becomes a text of its own at the point, with no
    // leading blank. The elevation keeps three decimals here because SetLabelDecimals is not
    // called.
    EXPECT_EQ(f.cad.Calls, (QStringList{"Nuovo_Blocco(\"PUNTO_TOPOG\", 0, 0, 0)",
                                        "traccia_Nodo(10, 20, 3.456, -1, -19, 0, 0)",
                                        "traccia_Testo(10, 20, 3.456, \"P7\", 1, 0, false, 0, 0)",
                                        "traccia_Testo(10, 22, 3.456, \"3.456\", 1, 0, false, 5, 0)", "Fine_Blocco(0)"}));
    EXPECT_EQ(f.cad.CountOf("Traccia_simbolo_danome"), 0);
}

TEST(PointDrawing, EraseOnlyAndNearestRow)
{
    TDrawFixture f;
    // The last argument asks for erasing only: the old group goes, nothing is drawn, and the
    // returned handle is 0.
    EXPECT_EQ(f.book.DrawPoint(kP7, 12, true), 0);
    EXPECT_EQ(f.cad.Calls, (QStringList{"Elimina_Gruppo_entita(12)", "Aggiorna_foglio()"}));
    // Rows count from 1, and -1 reports an empty book.
    EXPECT_EQ(f.book.NearestPointRow(0, 0), -1);
    f.book.AddPoint("A", 0, false, "", 0, 0, 0);
    f.book.AddPoint("B", 0, false, "", 2, 0, 0);
    EXPECT_EQ(f.book.NearestPointRow(1, 0), 1); // equal distances: the earlier row
    // Squared distances are 1.44 + 25 = 26.44 to A and 0.64 + 25 = 25.64 to B, so B is nearer.
    EXPECT_EQ(f.book.NearestPointRow(1.2, 5), 2);
}

TEST(PointDrawing, UpdateAndAddDrawReplacingTheRowGroup)
{
    TDrawFixture f;
    f.book.SetLabelStyle(lsNode);
    // The third argument draws the point at once; a new row has nothing to delete first.
    ASSERT_EQ(f.book.AddPoint("A", 0, true, "", 1, 1, 1), 1);
    const std::int32_t first = f.book.Handle(1);
    EXPECT_EQ(f.cad.Calls, (QStringList{"traccia_Nodo(1, 1, 1, -1, -19, 7, 0)"}));
    f.cad.Calls.clear();
    EXPECT_EQ(f.book.UpdatePointRow(1, "new", true, 2, 2, 2), 1);
    EXPECT_EQ(f.cad.Calls.first(), "Elimina_Gruppo_entita(" + QString::number(first) + ")");
    EXPECT_EQ(f.book.Cell(1, colDescription), "new");
    const std::int32_t second = f.book.Handle(1);
    EXPECT_NE(second, first);
    // Deletion must use the handle stored by the update. With the first one, the redrawn point
    // would stay in the drawing without a row.
    f.book.DeleteRows(1, 1);
    EXPECT_EQ(f.cad.Calls.last(), "Elimina_Gruppo_entita(" + QString::number(second) + ")");
}
