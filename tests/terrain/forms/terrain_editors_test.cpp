/*
 * Two terrain editors, one for constrained edges and one for the boundary, are driven here through
 * their widgets, and the results are read back from their grid, the recorded CAD calls, the
 * message texts and the saved bytes. A test builds its own fixture, so nothing carries over
 * between tests. Points reach a form as CAD picks, as names typed in the edit boxes, as rows
 * dropped from the points book, or from a section of the file. Code 41 is a pick and code 253 ends
 * an input. Answers to dialogs are queued before the action that opens them, and the CAD log is
 * cleared where a later check must see just one step.
 */
#include "terrain_forms_fixture.h"

#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/Formlinee_discont.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using terrainforms::TBookDouble;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Six points on a line, 10 m apart, at elevations 101..106.
void sixPoints(TBookDouble &book)
{
    // Name, book row and elevation stay in step: P4 is row 4, at E 40 and Q 104. The expected
    // strings below rely on this.
    for (int i = 1; i <= 6; ++i)
        book.add(QStringLiteral("P%1").arg(i), 10.0 * i, 0, 100.0 + i);
}

// Turns the first cells of each data row into text such as "1:P1:P2", so one comparison checks the
// number of rows, their order and their content. Row 0 is left out, and column 0 holds the row's
// running number.
QStringList gridRows(const foundation::TStringGrid *g, int columns)
{
    QStringList out;
    for (int r = 1; r < g->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << g->Cells(c, r);
        out << cells.join(u':');
    }
    return out;
}

// The order of the members matters. They are destroyed from last to first, so the driver goes
// before the form, and the form goes before the book and the CAD double whose addresses it was
// given.
template <class TForm>
struct TEditorFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString vin;
    TRecordingKelvast cad;
    TBookDouble book;
    TForm form;
    std::unique_ptr<FormDriver> drive;

    explicit TEditorFixture(const QByteArray &vinBytes = QByteArray())
    {
        // The path is set in any case, but the file is written only when bytes are given. Without
        // them a test can tell from the file's existence whether the form saved.
        vin = dir.filePath(QStringLiteral("PRJ.VIN"));
        if (!vinBytes.isEmpty())
            testsupport::writeBytes(vin, vinBytes);
        sixPoints(book);
        // The book reads the cursor from the same CAD double that the form listens to, so a pick
        // can move the book's current row to the nearest point.
        book.cad = &cad;
        // The expected call strings, such as "10.000, 0.000, 101.000", depend on this number of
        // decimals.
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        // The second argument is the lock, which ALockedEditorClosesWithoutAsking sets to true by
        // a second call.
        form.ResetForFile(vin, false, &book);
        drive = std::make_unique<FormDriver>(&form);
    }
};

using TEdgesFixture = TEditorFixture<terrain::TFormlinee_discont>;
using TBoundaryFixture = TEditorFixture<terrain::TFormLimitDTM>;

} // namespace

// A pick takes the nearest book point, and the end of one edge starts the next, so three picks
// give two edges.
TEST(ConstrainedEdgesEditor, PicksInTheCadWindowChainEdgesUntilTheInputEnds)
{
    TEdgesFixture f;
    f.form.LoadEdges(true);
    f.drive->click(QStringLiteral("new_butt"));
    // This must stop the test on failure, because the next check takes element 0 of the same list.
    ASSERT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).size(), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti"))[0].contains(QStringLiteral("1000000, 40, \"Vincolo\", \"Primo vertice|Altro Vertice\"")))
        << f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti"))[0].toStdString();
    // Drops what the button click recorded, so the checks on lines and on the mouse handle see
    // only calls made from the first pick on.
    f.cad.Calls.clear();
    f.cad.PressMouse(10.2, 0.1, 0); // P1
    f.cad.PressMouse(19.8, 0, 0);   // P2: the first edge
    f.cad.PressMouse(30.1, 0, 0);   // P3: chained from P2
    // Ending the input must leave no half-filled row behind: the grid holds exactly the two
    // finished edges.
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(gridRows(f.form.Grid(), 3), (QStringList{QStringLiteral("1:P1:P2"), QStringLiteral("2:P2:P3")}));
    // Every code went to the book first, as a pick.
    EXPECT_EQ(f.book.calls, QStringList(3 + 1, QStringLiteral("Edit_ricevKeyPress(41)")));
    // The lines use the book's coordinates, not those of the cursor: the press at 10.2, 0.1 draws
    // from 10, 0 at elevation 101, which is P1.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("traccia_retta")),
              (QStringList{QStringLiteral("traccia_retta(10.000, 0.000, 101.000, 20.000, 0.000, 102.000, 30, 0)"),
                           QStringLiteral("traccia_retta(20.000, 0.000, 102.000, 30.000, 0.000, 103.000, 30, 0)")}));
    EXPECT_FALSE(f.form.findChild<QToolButton *>(QStringLiteral("new_butt"))->isChecked());
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).last().endsWith(QStringLiteral(", 41)")));
}

// Dropping n rows gives n - 1 edges, here P3 to P6 in three edges.
TEST(ConstrainedEdgesEditor, DroppedBookRowsBecomeConsecutiveEdgesDrawnFlatWithout3D)
{
    TEdgesFixture f;
    // Set before the drop, because the drop itself draws the lines.
    f.book.draw3D = false;
    ASSERT_TRUE(terrainforms::dropBookRows(f.form.Grid()->viewport(), {3, 4, 5, 6}));
    EXPECT_EQ(gridRows(f.form.Grid(), 3),
              (QStringList{QStringLiteral("1:P3:P4"), QStringLiteral("2:P4:P5"), QStringLiteral("3:P5:P6")}));
    // With N at 0 for all the points, the first pattern needs a start elevation of zero, and the
    // ending needs the same for the end point: P3 to P4 gives "30.000, 0.000, 0.000, 40.000,
    // 0.000, 0.000, 30, 0".
    for (const QString &call : f.cad.CallsOf(QStringLiteral("traccia_retta")))
        EXPECT_TRUE(call.contains(QStringLiteral(", 0.000, 0.000, ")) && call.endsWith(QStringLiteral("0.000, 30, 0)"))) << call.toStdString();
    // The loop above would also pass with no calls at all, so the count is checked separately.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_retta")), 3);
    // The same rows again: each pair exists, in either direction.
    for (int i = 0; i < 3; ++i)
        f.dialogs.expectMessage();
    // The reversed rows give P6-P5, P5-P4 and P4-P3. Each one is refused with its own message, so
    // one refusal doesn't stop the rest of the drop.
    terrainforms::dropBookRows(f.form.Grid()->viewport(), {6, 5, 4, 3});
    EXPECT_EQ(f.dialogs.messages(), QStringList(3, QStringLiteral("Spigolo esistente")));
    EXPECT_EQ(f.form.EdgeCount(), 3);
}

// Return checks the typed names against the book and the edges already held. A refusal leaves the
// row open until code 253 removes it.
TEST(ConstrainedEdgesEditor, TypedEdgesAreCheckedBeforeTheyAreKept)
{
    TEdgesFixture f(QByteArray("[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n"));
    f.form.LoadEdges(false);
    struct Case {
        const char *start, *end, *message;
    };
    // The file holds P1-P2. The first case repeats it reversed and in lower case, and the last
    // names one point in two spellings, so both checks must ignore case and the first must ignore
    // direction.
    const Case cases[] = {
        {"p2", "P1", "Spigolo esistente"},
        {"P9", "P1", "Vertice inesistente"},
        {"P3", "p3", "Vertice iniziale e finale coincidente"},
    };
    for (const Case &c : cases) {
        // The arguments are the column and then the row.
        f.drive->pickCell(QStringLiteral("gridSpigoli"), 1, 1);
        f.drive->pressKey(Qt::Key_Insert);
        f.drive->setText(QStringLiteral("Edit_VERTICE1"), QString::fromLatin1(c.start));
        f.drive->setText(QStringLiteral("Edit_VERTICE2"), QString::fromLatin1(c.end));
        f.dialogs.expectMessage();
        f.drive->pressKey(Qt::Key_Return);
        EXPECT_EQ(f.dialogs.messages().last(), QString::fromUtf8(c.message));
        f.cad.SendCode(f.cad.InputReceiver, 253); // ends the input: the refused row goes
        // Back to the one edge from the file, so the next case starts from the same state.
        EXPECT_EQ(f.form.EdgeCount(), 1) << c.start;
    }
    f.drive->pickCell(QStringLiteral("gridSpigoli"), 1, 1);
    f.drive->pressKey(Qt::Key_Insert);
    f.drive->setText(QStringLiteral("Edit_VERTICE1"), QStringLiteral("P2"));
    f.drive->setText(QStringLiteral("Edit_VERTICE2"), QStringLiteral("P3"));
    f.drive->pressKey(Qt::Key_Return);
    // The edge is kept and a new one waits, from P3, until the input ends.
    EXPECT_EQ(f.form.EdgeCount(), 3);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE1")), QStringLiteral("P3"));
    // The count of 3 above includes the waiting row: P1-P2, P2-P3 and the one begun at P3. Ending
    // the input removes that last one.
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(gridRows(f.form.Grid(), 3), (QStringList{QStringLiteral("1:P1:P2"), QStringLiteral("2:P2:P3")}));
}

// The plus sign counts at the front, at the end or alone: P5 "+ciglio", P6 "+" and P7 "ciglio+"
// form one chain. P8 has no plus and gets no edge, although it follows directly.
TEST(ConstrainedEdgesEditor, PlusFlaggedPointsAreJoinedInChains)
{
    TEdgesFixture f;
    // The vector counts from 0, so index 4 is P5 and index 5, further down, is P6.
    f.book.points[4].description = QStringLiteral("+ciglio");
    f.book.add(QStringLiteral("P7"), 70, 0, 107, QStringLiteral("ciglio+"));
    f.book.add(QStringLiteral("P8"), 80, 0, 108, QStringLiteral("muro"));
    f.book.points[5].description = QStringLiteral("+");
    f.drive->click(QStringLiteral("Butt_unisciPunti"));
    EXPECT_EQ(gridRows(f.form.Grid(), 3), (QStringList{QStringLiteral("1:P5:P6"), QStringLiteral("2:P6:P7")}));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_retta")), 2);
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("Zoom_ex()"));
}

// The four rows give three edges, and row 2 is P2-P3.
TEST(ConstrainedEdgesEditor, DeletingAsksForTheRangeAndErasesItsLines)
{
    TEdgesFixture f;
    terrainforms::dropBookRows(f.form.Grid()->viewport(), {1, 2, 3, 4});
    const QStringList lines = f.cad.CallsOf(QStringLiteral("traccia_retta"));
    ASSERT_EQ(lines.size(), 3);
    f.drive->pickCell(QStringLiteral("gridSpigoli"), 1, 2);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    // Leaves out the calls of the drop, so the count at the end covers the deletion alone.
    f.cad.Calls.clear();
    f.drive->pressKey(Qt::Key_Delete);
    // The question names the first and last row of the range. One picked cell gives the same
    // number twice.
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 2 ; 2?  "));
    // The edge after the deleted one moves up from number 3 to 2 and keeps its own points; P2 and
    // P3 are not joined again.
    EXPECT_EQ(gridRows(f.form.Grid(), 3), (QStringList{QStringLiteral("1:P1:P2"), QStringLiteral("2:P3:P4")}));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 1);
}

// A "Sì" on closing writes the edges, saves the drawing and adds it to the DXF list, and saves the
// points book. The form then hides and lets go of the book.
TEST(ConstrainedEdgesEditor, ClosingSavesTheFileTheListingAndTheCompanionDrawing)
{
    TEdgesFixture f(QByteArray("[FRONTIERA_EXT_DTM]\r\nNUM@=1\r\nVERTICE1=P1\r\n"));
    f.form.LoadEdges(true);
    terrainforms::dropBookRows(f.form.Grid()->viewport(), {1, 2});
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.form.close();
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
    // The boundary section belongs to the other editor and must survive byte for byte, with the
    // edges added after it.
    EXPECT_EQ(testsupport::readBytes(f.vin), QByteArray("[FRONTIERA_EXT_DTM]\r\nNUM@=1\r\nVERTICE1=P1\r\n"
                                                        "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n"));
    // The drawing's name comes from the file's: PRJ.VIN gives PRJ##VincoliDTM.DXF in the same
    // directory.
    const QString dxf = f.dir.filePath(QStringLiteral("PRJ##VincoliDTM.DXF"));
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Salva_disegno(\"%1\")").arg(dxf)));
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("AggiungiInListaFilesDXF(\"%1\")").arg(dxf)));
    EXPECT_TRUE(f.book.calls.contains(QStringLiteral("SavePointBook")));
    EXPECT_TRUE(f.form.isHidden());
    EXPECT_EQ(f.form.PointsBook(), nullptr);
}

// The drop would otherwise be a change worth asking about. No answer is queued, and the file must
// still not exist after closing.
TEST(ConstrainedEdgesEditor, ALockedEditorClosesWithoutAsking)
{
    TEdgesFixture f;
    f.form.ResetForFile(f.vin, true, &f.book);
    terrainforms::dropBookRows(f.form.Grid()->viewport(), {1, 2});
    f.form.close();
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(f.vin));
}

// The vertices need not be neighbours in the book: the pick at 40 adds P4 straight after P2.
TEST(BoundaryEditor, PicksAddVerticesAndThePolygonIsRedrawnWithEach)
{
    TBoundaryFixture f;
    EXPECT_DOUBLE_EQ(f.form.TextSize(), 4.0);
    f.drive->click(QStringLiteral("new_butt"));
    f.cad.Calls.clear();
    for (double x : {10.0, 20.0, 40.0})
        f.cad.PressMouse(x, 0, 0);
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(gridRows(f.form.Grid(), 2), (QStringList{QStringLiteral("1:P1"), QStringLiteral("2:P2"), QStringLiteral("3:P4")}));
    // The first argument grows with the number of vertices, 1, 2 and then 3, and the third is the
    // text size checked at the top.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Poligono")),
              (QStringList{QStringLiteral("Poligono(1, \"\", 4.000, 29, true, 0)"), QStringLiteral("Poligono(2, \"\", 4.000, 29, true, 0)"),
                           QStringLiteral("Poligono(3, \"\", 4.000, 29, true, 0)")}));
    // The old polygon goes before each new one.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 3);
}

// The current book row supplies the proposed name. Typing must replace all of it, since "P2"
// followed by "P4" would name no point in the book.
TEST(BoundaryEditor, ANameTypedForANewVertexReplacesTheProposedPoint)
{
    TBoundaryFixture f;
    f.book.current = 2;
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE1")), QStringLiteral("P2"));
    f.drive->typeKeys(QStringLiteral("P4"));
    f.drive->pressKey(Qt::Key_Return);
    f.drive->typeKeys(QStringLiteral("P1"));
    f.drive->pressKey(Qt::Key_Return);
    // The second click ends the input. The vertex still on offer is dropped without a message, so
    // two rows remain.
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(gridRows(f.form.Grid(), 2), (QStringList{QStringLiteral("1:P4"), QStringLiteral("2:P1")}));
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join(u'|').toStdString();
}

// Both ways in are checked: the dropped row 1 repeats P1 from the file, and the typed P9 is not in
// the book.
TEST(BoundaryEditor, RepeatedOrMissingVerticesAreRefused)
{
    TBoundaryFixture f(QByteArray("[FRONTIERA_EXT_DTM]\r\nNUM@=1\r\nVERTICE1=P1\r\n"));
    f.form.LoadBoundary(false);
    f.dialogs.expectMessage();
    f.dialogs.expectMessage();
    terrainforms::dropBookRows(f.form.Grid()->viewport(), {1});
    f.drive->pickCell(QStringLiteral("gridSpigoli"), 1, 1);
    f.drive->pressKey(Qt::Key_Insert);
    f.drive->setText(QStringLiteral("Edit_VERTICE1"), QStringLiteral("P9"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.dialogs.messages(), (QStringList{QStringLiteral("Esiste gia un Vertice con lo stesso nome"), QStringLiteral("Vertice inesistente")}));
}

// GONE keeps its place in the file but has no coordinates in the book, so the polygon is drawn
// with four vertices out of five.
TEST(BoundaryEditor, AVertexMissingFromTheBookIsLeftOutOfThePolygonAndTheSelection)
{
    TBoundaryFixture f(QByteArray("[FRONTIERA_EXT_DTM]\r\nNUM@=5\r\nVERTICE1=P1\r\nVERTICE2=P2\r\nVERTICE3=GONE\r\n"
                                  "VERTICE4=P5\r\nVERTICE5=P6\r\n"));
    f.form.LoadBoundary(true);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Poligono")), QStringList{QStringLiteral("Poligono(4, \"\", 4.000, 29, true, 0)")});
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("Butt_selezionaPuntiInterniFrontiera"));
    // The outline is sent as numbered points without a gap where GONE stood: P1, P2, P5 and P6
    // take 1 to 4, and P1 comes again as number 5 to close the ring.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_punto")),
              (QStringList{QStringLiteral("set_punto(10.000, 0.000, 101.000, 1)"), QStringLiteral("set_punto(20.000, 0.000, 102.000, 2)"),
                           QStringLiteral("set_punto(50.000, 0.000, 105.000, 3)"), QStringLiteral("set_punto(60.000, 0.000, 106.000, 4)"),
                           QStringLiteral("set_punto(10.000, 0.000, 101.000, 5)")}));
    // The old selection is cleared first. The count of 5 includes the repeated closing point.
    EXPECT_EQ(f.book.calls, (QStringList{QStringLiteral("ClearRowSelection"), QStringLiteral("SelectPointsInPolygon(5)")}));
    EXPECT_TRUE(f.book.shown);
}

TEST(BoundaryEditor, ClosingSavesTheSectionAndKeepsTheEdges)
{
    TBoundaryFixture f(QByteArray("[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n"));
    f.form.LoadBoundary(true);
    terrainforms::dropBookRows(f.form.Grid()->viewport(), {1, 2, 3});
    // Row 2 is P2, so P1 and P3 remain and the polygon is redrawn with two vertices.
    f.drive->pickCell(QStringLiteral("gridSpigoli"), 1, 2);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.cad.Calls.clear();
    f.drive->pressKey(Qt::Key_Delete);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Poligono")), QStringList{QStringLiteral("Poligono(2, \"\", 4.000, 29, true, 0)")});
    // A second answer, for the save question; the earlier one confirmed the deletion.
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.form.close();
    // The edges section stays in front, unchanged. This editor puts an empty line before and after
    // its section, which the edges editor does not.
    EXPECT_EQ(testsupport::readBytes(f.vin), QByteArray("[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n\r\n"
                                                        "[FRONTIERA_EXT_DTM]\r\nNUM@=2\r\nVERTICE1=P1\r\nVERTICE2=P3\r\n\r\n"));
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Salva_disegno(\"%1\")").arg(f.dir.filePath(QStringLiteral("PRJ##FrontieraDTM.DXF")))));
}

// Closing asks to save only when a save would write something new: the vertices, or the points
// book that a "Sì" saves with them. Nothing is written on "No".
TEST(BoundaryEditor, TheSaveQuestionComesOnlyAfterAChange)
{
    const QByteArray file("[FRONTIERA_EXT_DTM]\r\nNUM@=3\r\nVERTICE1=P1\r\nVERTICE2=P3\r\nVERTICE3=P5\r\n");
    // Each case acts on a freshly loaded form and says whether closing must then ask. The last one
    // leaves the vertices alone and changes only the book.
    const struct {
        const char *name;
        std::function<void(TBoundaryFixture &)> act;
        bool asks;
    } cases[] = {
        {"nothing", [](TBoundaryFixture &) {}, false},
        {"a vertex picked in the drawing",
         [](TBoundaryFixture &f) {
             f.cad.World = {30, 0, 0};
             // A failed ASSERT inside a lambda leaves only the lambda; the loop below still goes
             // on to close the form and make its checks.
             ASSERT_TRUE(f.cad.SendCode(f.cad.InputReceiver, 41));
         },
         false},
        {"a new vertex given up",
         [](TBoundaryFixture &f) {
             f.drive->click(QStringLiteral("new_butt"));
             ASSERT_TRUE(f.cad.SendCode(f.cad.InputReceiver, 253));
         },
         false},
        {"the inside points selected", [](TBoundaryFixture &f) { f.drive->click(QStringLiteral("Butt_selezionaPuntiInterniFrontiera")); },
         false},
        {"a vertex added", [](TBoundaryFixture &f) { terrainforms::dropBookRows(f.form.Grid()->viewport(), {6}); }, true},
        {"a vertex deleted",
         [](TBoundaryFixture &f) {
             f.drive->pickCell(QStringLiteral("gridSpigoli"), 1, 2);
             // This answers the question about the deletion, not the one about saving.
             f.dialogs.expectMessage(platform::dialogs::Yes);
             f.drive->pressKey(Qt::Key_Delete);
         },
         true},
        {"the points book changed", [](TBoundaryFixture &f) { f.book.modified = true; }, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        TBoundaryFixture f(file);
        f.form.LoadBoundary(true);
        k.act(f);
        // Counted after the action, so the question asked by a deletion isn't taken for the save
        // question.
        const qsizetype shown = f.dialogs.shown().size();
        if (k.asks)
            f.dialogs.expectMessage(platform::dialogs::No);
        f.form.close();
        EXPECT_TRUE(f.form.isHidden());
        EXPECT_EQ(f.dialogs.shown().size(), shown + (k.asks ? 1 : 0));
        if (k.asks)
            EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
        EXPECT_TRUE(f.dialogs.allUsed());
        // Holds for all the cases: either no question came, or it was answered "No".
        EXPECT_EQ(testsupport::readBytes(f.vin), file);
        EXPECT_FALSE(f.book.calls.contains(QStringLiteral("SavePointBook")));
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Salva_disegno")), 0);
    }
}
