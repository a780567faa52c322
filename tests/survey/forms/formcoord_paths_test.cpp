// The points book window's remaining paths, driven through its widgets: the redraw controls and
// their progress window, imports, geographic entry, modification by picking, the rotation,
// intersection and plane tools, the properties dialog, a new book, the fiducial fit refused, and
// the narrow interface the road editors hold.
#include "foundation/core/TOPOGTYPES.h"
#include "formcoord_fixture.h"

#include "foundation/core/IPointsBook.h"
#include "foundation/widgets/U_Messaggi.h"
#include "support/core/testsupport.h"
#include "survey/forms/frame_SelezioniRighe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QFileInfo>

using platform::dialogs::Icon;
using platform::dialogs::Kind;
using platform::dialogs::No;
using platform::dialogs::Yes;

namespace {

using Fx = TFormCoordFixture;

QByteArray threePoints()
{
    return enqOf({{"A", "0.000", "0.000", "1.000"}, {"B", "10.000", "0.000", "2.000"}, {"C", "0.000", "10.000", "3.000"}});
}

// Records what the progress window says whenever a point is drawn (every style draws one node
// per point; "-" when no progress window is shown).
void watchProgress(testsupport::TRecordingKelvast &cad, QStringList &seen)
{
    cad.OnCall = [&seen](const QString &call) {
        if (!call.startsWith(QLatin1String("traccia_Nodo")))
            return;
        const foundation::TForm_Messaggi *w = foundation::Form_Messaggi();
        seen << (w && w->isVisible() ? w->findChild<QLabel *>(QStringLiteral("messaggio"))->text() : QStringLiteral("-"));
    };
}

TEST_F(Fx, StyleListFixedTextAnd3DRedrawTheWholeBookUnderTheProgressWindow)
{
    open(true, threePoints());
    QStringList seen;
    watchProgress(cad, seen);
    auto *styles = form->findChild<QComboBox *>("Lista_viste");
    auto choose = [&](int style) {
        styles->setCurrentIndex(style);
        emit styles->activated(style); // what a choice in the list sends
    };
    choose(6);
    EXPECT_EQ(cad.CallsOf("traccia_Nodo"), (QStringList{"traccia_Nodo(0, 0, 1, -1, -19, 0, 0)", "traccia_Nodo(10, 0, 2, -1, -19, 0, 0)",
                                                         "traccia_Nodo(0, 10, 3, -1, -19, 0, 0)"}));
    EXPECT_EQ(cad.CountOf("Ridisegna"), 1);
    EXPECT_EQ(cad.CountOf("Zoom_ex"), 0);
    EXPECT_EQ(seen, QStringList(3, "TRACCIAMENTO RILIEVO"));
    EXPECT_EQ(foundation::Form_Messaggi(), nullptr); // released once drawn

    // "Traccia 3D" off: every point drawn anew at elevation 0.
    cad.Calls.clear();
    drive->click("Check3D");
    EXPECT_EQ(cad.CallsOf("traccia_Nodo").value(1), "traccia_Nodo(10, 0, 0, -1, -19, 0, 0)");
    // The drawings replaced are marked deleted and the drawing compacted once.
    EXPECT_EQ(cad.CountOf("Cancella_Gruppo_entita"), 3);
    EXPECT_EQ(cad.CountOf("Purge"), 1);
    EXPECT_EQ(book().Cell(2, survey::colQ), "2.000");

    // "Testo fisso" on the style "Nome": a block with a node and a text for every point.
    choose(0);
    cad.Calls.clear();
    drive->click("butt_testo_fisso");
    EXPECT_EQ(cad.Calls.filter("Nuovo_Blocco(\"PUNTO_TOPOG\"").size(), 3);
    EXPECT_EQ(cad.CountOf("Traccia_simbolo_danome"), 0);

    cad.Calls.clear();
    seen.clear();
    drive->click("ridis_butt");
    EXPECT_EQ(cad.CountOf("Cancella_Gruppo_entita"), 3);
    EXPECT_EQ(cad.CountOf("Elimina_Gruppo_entita"), 0);
    EXPECT_EQ(cad.CountOf("Ridisegna"), 1);
    EXPECT_EQ(seen, QStringList(3, "TRACCIAMENTO RILIEVO"));
    cad.OnCall = nullptr;
}

TEST_F(Fx, ATextImportChosenInTheFilterDialogIsDrawnUnderTheProgressWindow)
{
    open();
    QFile txt(path("punti.txt"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("K1,100.5,200.25,3\r\nK2,101,201,4\r\nK3,102,202,5\r\n");
    txt.close();
    QStringList seen;
    watchProgress(cad, seen);
    dialogs.expectFile(Kind::OpenFile, path("punti.txt"));
    dialogs.expectForm("d_filtroTXT", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        EXPECT_TRUE(f.find<QRadioButton>("Sep_virgola")->isChecked()); // guessed from the first line
        f.click("BitBtn1");
    });
    drive->click("import_butt");
    ASSERT_EQ(book().PointCount(), 3);
    EXPECT_EQ(name(2), "K2");
    EXPECT_EQ(book().Cell(1, survey::colN), "200.250");
    EXPECT_EQ(form->gridENQ()->model()->rowCount(), 3);
    // The grid's current row and the panel under it show the book's current point, not the
    // empty book's "0/0" over three rows.
    EXPECT_EQ(form->gridENQ()->currentIndex().row(), 0);
    EXPECT_EQ(drive->text("label_riga"), "1/3");
    EXPECT_EQ(drive->text("Edit_punto"), "K1");
    // Each point is drawn once, after the reading, under the progress window; the sheet is held
    // once for the whole book.
    EXPECT_EQ(seen, QStringList(3, "TRACCIAMENTO RILIEVO"));
    EXPECT_EQ(cad.CountOf("Zoom_ex"), 1);
    EXPECT_EQ(cad.CountOf("Non_aggiorna_foglio"), 1);
    EXPECT_EQ(cad.CountOf("Elimina_Gruppo_entita") + cad.CountOf("Cancella_Gruppo_entita"), 0);
    EXPECT_EQ(foundation::Form_Messaggi(), nullptr);
    cad.OnCall = nullptr;

    // The same file offered again is refused point by point: the book stays as it was, and the
    // import says that nothing came in.
    const QString none = "Nessun punto importato: righe non leggibili o punti già presenti nel libretto\r\n";
    dialogs.expectFile(Kind::OpenFile, path("punti.txt"));
    dialogs.expectForm("d_filtroTXT", [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn1"); });
    dialogs.expectMessage();
    drive->click("import_butt");
    EXPECT_EQ(book().PointCount(), 3);
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1), none + path("punti.txt"));

    // A ".CSV" is read with ';': one separated by commas gives no point, and says so.
    QFile csv(path("virgole.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("C1,1.5,2.5,3\r\nC2,4,5,6\r\n");
    csv.close();
    dialogs.expectFile(Kind::OpenFile, path("virgole.csv"));
    dialogs.expectMessage();
    drive->click("import_butt");
    EXPECT_EQ(book().PointCount(), 3);
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1), none + path("virgole.csv"));
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: an import that added some points and left other lines out (a line it could not read,
// a point whose name the book holds at another place, one on a point of the book) said nothing.
// One box tells how many came in and which lines did not, by number and why; an empty line is no
// line left out, and an import that adds nothing keeps its own box.
TEST_F(Fx, AnImportThatLeavesLinesOutTellsThemByNumber)
{
    open(true, threePoints());
    QFile csv(path("misti.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("K1;100;200;3\r\nriga senza coordinate\r\nA;500;500;1\r\nK2;10;0;4\r\n\r\nK3;102;x;5\r\nK4;104;204;6\r\n");
    csv.close();
    dialogs.expectFile(Kind::OpenFile, path("misti.csv"));
    dialogs.expectMessage();
    drive->click("import_butt");
    EXPECT_TRUE(dialogs.allUsed());
    ASSERT_EQ(book().PointCount(), 5);
    EXPECT_EQ(name(4), "K1");
    EXPECT_EQ(name(5), "K4");
    // A keeps its place.
    EXPECT_EQ(book().Cell(1, survey::colE), "0.000");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), "Punti importati: 2\r\nRighe del file non importate:\r\n" + path("misti.csv")
                                              + "\r\nNon leggibili: righe 2, 6\r\nNome già presente nel libretto: righe 3"
                                                "\r\nPunto già presente nel libretto nella stessa posizione: righe 4");

    // A file read whole says nothing.
    QFile good(path("buoni.csv"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("K5;300;400;1\r\n\r\n");
    good.close();
    dialogs.expectFile(Kind::OpenFile, path("buoni.csv"));
    drive->click("import_butt");
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(book().PointCount(), 6);
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// A GSI file of coordinates whose N does not read and whose last word is cut short: neither
// line is filed (no 0.000, no 0.001), both are named. A UTF-8 ".csv" without its mark and one
// with it read as UTF-8; a station's readings file is said to hold no points.
TEST_F(Fx, GsiAndUtf8ImportsFileOnlyWhatTheFileHolds)
{
    open(true, threePoints());
    const QByteArray gsi = "110001+000000G1 81..00+00100000 82..00+00900000 83..00+00010000\r\n"
                           "110002+000000G2 81..00+00110000 82..00+009O0000 83..00+00010000\r\n"
                           "110003+000000G3 81..00+00120000 82..00+00900000 83..00+00010000\r\n"
                           "110004+000000G4 81..00+00130000 82..00+00900000 83..00+0";
    testsupport::writeBytes(path("punti.gsi"), gsi);
    dialogs.expectFile(Kind::OpenFile, path("punti.gsi"));
    dialogs.expectMessage();
    drive->click("import_butt");
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(book().PointCount(), 5);
    EXPECT_EQ(name(4), "G1");
    EXPECT_EQ(name(5), "G3");
    EXPECT_EQ(dialogs.messages().last(), "Punti importati: 2\r\nRighe del file non importate:\r\n" + path("punti.gsi")
                                             + "\r\nNon leggibili: righe 2, 4");

    testsupport::writeBytes(path("utf8.csv"), "U1;300;400;1;citt\xC3\xA0\r\n");
    testsupport::writeBytes(path("bom.csv"), "\xEF\xBB\xBFU2;310;400;1;gi\xC3\xA0\r\n");
    for (const char *file : {"utf8.csv", "bom.csv"}) {
        dialogs.expectFile(Kind::OpenFile, path(file));
        drive->click("import_butt");
        ASSERT_TRUE(dialogs.allUsed());
    }
    ASSERT_EQ(book().PointCount(), 7);
    EXPECT_EQ(name(6), "U1");
    EXPECT_EQ(book().Cell(6, survey::colDescription), QString::fromUtf8("città"));
    EXPECT_EQ(name(7), "U2");
    EXPECT_EQ(book().Cell(7, survey::colDescription), QString::fromUtf8("già"));

    const QString station = foundation::StationFileName(path("P.STZ"), "S1");
    testsupport::writeBytes(station, "1\r\nA\r\n0.00000\r\n100.00000\r\n50.000\r\n0.000\r\n\r\n\r\n");
    dialogs.expectFile(Kind::OpenFile, station);
    dialogs.expectMessage();
    drive->click("import_butt");
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().last().startsWith("Nessun punto importato: il file contiene le letture di una stazione"));
    EXPECT_EQ(book().PointCount(), 7);
}

// A drawing with kinds of entity the reader does not draw: the points book's DXF import says
// which, as the CAD window's own ways in say it.
TEST_F(Fx, TheDxfImportTellsTheKindsItDoesNotRead)
{
    open(true, threePoints());
    testsupport::writeBytes(path("tratteggi.dxf"), "0\nSECTION\n2\nENTITIES\n"
                                                   "0\nPOINT\n8\n0\n10\n700.0\n20\n700.0\n30\n1.0\n"
                                                   "0\nHATCH\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
                                                   "0\nENDSEC\n0\nEOF\n");
    dialogs.expectFile(Kind::OpenFile, path("tratteggi.dxf"));
    dialogs.expectForm("DialogoFiltroDXF", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.click("Radio_entita_1"); // the points
        f.click("Radio_linee_0");  // no lines
        f.click("BitBtn1");
    });
    dialogs.expectMessage();
    drive->click("import_butt");
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(book().PointCount(), 4);
    const QString told = dialogs.messages().last();
    EXPECT_TRUE(told.startsWith("Punti importati: 1\r\n")) << told.toStdString();
    EXPECT_TRUE(told.contains("HATCH 1")) << told.toStdString();
}

TEST_F(Fx, GeographicEntryAddsOnePointPerDialogUntilCancelled)
{
    open();
    drive->click("ButtGeografiche");
    dialogs.expectForm("DialogoInGeodet", [](QDialog &d) { testsupport::FormDriver(&d).click("ButConverti"); });
    dialogs.expectForm("DialogoInGeodet", [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn1"); });
    drive->click("new_butt");
    // One point from the first dialog, the row of the cancelled one dropped, no CAD input left.
    ASSERT_EQ(book().PointCount(), 1);
    EXPECT_GT(book().Cell(1, survey::colE).toDouble(), 1000000.0);
    EXPECT_EQ(book().Cell(1, survey::colQ), "0.000");
    EXPECT_EQ(cad.CountOf("Inizia_Input_Punti"), 0);
    EXPECT_EQ(form->InputMode(), 0);
    EXPECT_FALSE(form->findChild<QToolButton *>("new_butt")->isChecked());
}

TEST_F(Fx, DoubleClickModifiesByPickOrTypesThePointIntoARunningInput)
{
    open(false, threePoints());
    drive->pickCell("gridENQ", 1, 2);
    QWidget *vp = form->gridENQ()->viewport();
    const QPoint at = form->gridENQ()->visualRect(form->gridENQ()->model()->index(1, 1)).center();
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(cad.Calls.filter("Inizia_Input_Punti").last().endsWith(", 1, 40, \"Inserimento Punto\", \"Modifica punto\")"));
    ASSERT_TRUE(cad.PressMouse(11, 1, 2.5));
    EXPECT_EQ(book().Cell(2, survey::colE), "11.000");
    EXPECT_EQ(book().Cell(2, survey::colQ), "2.500");
    EXPECT_EQ(book().PointCount(), 3);
    EXPECT_EQ(form->InputMode(), 0);
    // While a tool's input runs, a double click types the row's point on the command line.
    drive->click("butt_Iddistanza");
    drive->pickCell("gridENQ", 1, 3);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier,
                       form->gridENQ()->visualRect(form->gridENQ()->model()->index(2, 1)).center());
    EXPECT_EQ(cad.CallsOf("InputRigaComando"), QStringList{"InputRigaComando(\"0.000,10.000,3.000\")"});
}

TEST_F(Fx, IntersectionAndRotationToolsWorkOnPicks)
{
    open(false, enqOf({{"A", "0.000", "0.000", "1.000"}, {"B", "10.000", "0.000", "2.000"}, {"C", "0.000", "10.000", "3.000"},
                       {"D", "10.000", "10.000", "1.000"}}));
    // The directions A-D and B-C, picked near their points, cross at (5, 5): a new point there.
    drive->click("butt_NuovoPuntoIntersezione");
    for (auto p : {std::array<double, 2>{0.2, 0.1}, {9.8, 10.1}, {10.1, 0.2}, {0.1, 9.9}})
        cad.PressMouse(p[0], p[1], 0);
    ASSERT_EQ(book().PointCount(), 5);
    EXPECT_EQ(book().Cell(5, survey::colE), "5.000");
    EXPECT_EQ(book().Cell(5, survey::colN), "5.000");
    EXPECT_EQ(book().Cell(5, survey::colQ), "1.000");
    EXPECT_EQ(form->gridENQ()->model()->rowCount(), 5);
    EXPECT_EQ(form->InputMode(), 0);

    // D turned a quarter turn counter-clockwise about the origin; the others stay.
    form->gridENQ()->SelectRows({4});
    drive->click("butt_selezione");
    ASSERT_EQ(form->Griglia_selezione()->SelectionCount(), 1);
    drive->click("butt_ruota");
    cad.PressMouse(0, 0, 0);
    cad.PressMouse(1, 0, 0);
    cad.PressMouse(0, 1, 0);
    EXPECT_EQ(book().Cell(4, survey::colE), "-10.000");
    EXPECT_EQ(book().Cell(4, survey::colN), "10.000");
    EXPECT_EQ(book().Cell(2, survey::colE), "10.000");
    EXPECT_EQ(form->InputMode(), 0);
}

TEST_F(Fx, PlaneHeightsAndPropertiesGoToTheGatheredRows)
{
    open(true, threePoints());
    // Neither tool runs without the gathered rows: the frame is shown instead.
    dialogs.expectMessage();
    drive->click("Butt_AssegnaQuotePiano");
    EXPECT_EQ(dialogs.messages().last(), "Selezionare prima i punti da traslare ");
    ASSERT_TRUE(form->Griglia_selezione()->isVisible());
    form->Griglia_selezione()->Clear();
    form->gridENQ()->SelectRows({1, 2, 3});
    form->Griglia_selezione()->AddSelection(form->gridENQ());

    // The plane through A, B, C: Q = 1 + 0.1 E + 0.2 N.
    dialogs.expectForm("Dialogo_Superficie_Piana", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.find<QComboBox>("ScrollPunto0")->setCurrentIndex(1);
        f.find<QComboBox>("ScrollPunto1")->setCurrentIndex(2);
        f.find<QComboBox>("ScrollPunto2")->setCurrentIndex(3);
        f.click("ToolButton1");
    });
    drive->click("Butt_AssegnaQuotePiano");
    EXPECT_EQ(book().Cell(2, survey::colQ), "2.000");
    EXPECT_EQ(book().Cell(3, survey::colQ), "3.000");

    dialogs.expectForm("DialogoProprietaCoord", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.click("Check_codice");
        f.find<QComboBox>("Combo_codice")->setCurrentIndex(2);
        f.click("ToolButton1");
    });
    drive->click("Butt_modificaProprieta");
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(book().Cell(r, survey::colCode), "PF") << r;

    // Mended: the edit bar kept the current row's values from before the tool, and a
    // confirmation wrote them back over the new ones.
    form->gridENQ()->SetRow(2);
    dialogs.expectForm("DialogoProprietaCoord", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.click("Check_quota");
        f.find<QLineEdit>("Edit_Quota")->setText("42.5");
        f.click("ToolButton1");
    });
    drive->click("Butt_modificaProprieta");
    EXPECT_EQ(book().Cell(2, survey::colQ), "42.500");
    EXPECT_EQ(book().CurrentRow(), 2);
    EXPECT_EQ(drive->text("Edit_Q"), "42.500");
    drive->click("RETURN_BUTT");
    EXPECT_EQ(book().Cell(2, survey::colQ), "42.500");
}

TEST_F(Fx, ANewBookAsksThenEmptiesTheBook)
{
    open(false, threePoints());
    dialogs.expectMessage(No);
    drive->click("NuovoLib_butt");
    EXPECT_EQ(book().PointCount(), 3);
    dialogs.expectMessage(Yes);
    drive->click("NuovoLib_butt");
    EXPECT_EQ(book().PointCount(), 0);
    EXPECT_EQ(form->gridENQ()->model()->rowCount(), 0);
    EXPECT_EQ(dialogs.messages().last(), "Attenzione le righe preesistenti verranno eliminate vuoi continuare ?");
}

TEST_F(Fx, AFitThatIsNotMadeSaysSoInAnInformationBox)
{
    open(true, enqOf({{"PF1", "0.000", "0.000", "0.000", "PF"}, {"PF2", "10.000", "0.000", "0.000", "PF"}}));
    struct Case {
        const char *button;
        const char *target2; // the second target; "0" makes both targets one point (no fit)
    } cases[] = {{"Butt_abbandona", "10"}, {"Butt_RotoTrasla", "0"}};
    for (const Case &c : cases) {
        dialogs.expectForm("DialogoRotoTrasla", [&c](QDialog &d) {
            auto *grid = d.findChild<QTableWidget *>("GrigliaPuntiROTOT");
            grid->item(1, 1)->setText(c.target2);
            testsupport::FormDriver(&d).click(c.button);
        });
        dialogs.expectMessage();
        drive->click("butt_rototrasla");
        ASSERT_FALSE(dialogs.shown().isEmpty());
        EXPECT_EQ(dialogs.shown().last().text, "- Rototraslazione non effettuata !!") << c.button;
        EXPECT_EQ(dialogs.shown().last().icon, Icon::Information) << c.button;
        EXPECT_EQ(book().Cell(2, survey::colE), "10.000") << c.button;
    }
}

TEST_F(Fx, TheRoadEditorsReachTheBookThroughItsNarrowInterface)
{
    open(true, threePoints());
    foundation::IPointsBook &port = *form;
    EXPECT_EQ(port.PointCount(), 3);
    EXPECT_EQ(port.PointName(2), "B");
    EXPECT_EQ(port.PointName(0), QString());
    EXPECT_EQ(port.PointName(4), QString());
    double E = 1, N = 1, Q = 1;
    port.GetPointENQ(9, E, N, Q);
    EXPECT_EQ((std::array{E, N, Q}), (std::array{0.0, 0.0, 0.0}));
    EXPECT_EQ(port.GetPointRow(-1).name, QString());
    EXPECT_EQ(port.GetPointRow(3).Q, 3.0);

    // A new point: the default name from the prefix and number fields; the two refusals.
    drive->setText("edit_prefisso", "V");
    form->findChild<QSpinBox *>("SPin_sezioni")->setValue(7);
    foundation::TSurveyPoint p = port.NewPointDefaults();
    EXPECT_EQ(p.name, "V7");
    struct Case {
        QString name;
        int code; // 4 (a vertex) is never refused for its position
        double E;
        int row;
        QString message;
    } cases[] = {
        {"V7", 0, 0.0, -1, "Esiste un punto di uguali coordinate"},
        {"a", 4, 50.0, -1, "Codice esistente "},
        {"V7", 4, 0.0, 4, QString()},
    };
    for (const Case &c : cases) {
        if (!c.message.isEmpty())
            dialogs.expectMessage();
        cad.Calls.clear();
        EXPECT_EQ(port.AddPoint(c.name, c.code, true, "Asse Vert. n°:1", c.E, 0.0, 0.0), c.row) << c.name.toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(dialogs.messages().last(), c.message);
        else
            EXPECT_EQ(cad.CountOf("Traccia_simbolo_danome"), 1); // drawn with the flag
    }
    EXPECT_EQ(port.GetPointRow(4).code, 4);

    // The current row and the selection come from the grid.
    drive->pickCell("gridENQ", 1, 2);
    EXPECT_EQ(port.CurrentPointRow(), 2);
    form->gridENQ()->SelectRows({1, 3});
    EXPECT_EQ(port.SelectedPointRows(), (std::vector<int>{1, 3}));
    const foundation::TDraggedRows dragged = form->gridENQ()->DragRows();
    EXPECT_EQ(dragged.gridName, foundation::IPointsBook::GridName);
    EXPECT_EQ(dragged.windowName, foundation::IPointsBook::WindowName);

    // The receiver: code 41 selects the nearest point and puts the cursor on it.
    cad.World = {9, 1, 0};
    port.Edit_ricevKeyPress(41);
    EXPECT_EQ(port.CurrentPointRow(), 2);
    EXPECT_EQ(cad.Calls.last(), "set_pos_Cursor_w(10, 0, 2)");

    cad.Calls.clear();
    port.DrawPoints(false);
    EXPECT_EQ(cad.CountOf("traccia_Nodo"), 4);
    EXPECT_EQ(cad.CountOf("Ridisegna"), 1);
    QFile::remove(path("p.ENQ"));
    port.SavePointBook();
    EXPECT_TRUE(testsupport::readBytes(path("p.ENQ")).contains("4\r\nV7\r\n0.000\r\n"));
    port.ShowPointBook(false);
    EXPECT_FALSE(port.PointBookShown());
    port.ShowPointBook(true);
    EXPECT_TRUE(form->isVisible());
}

} // namespace

namespace {

TEST_F(Fx, ADrawingFileIsConvertedThenFilteredThroughTheDxfDialog)
{
    const QString sample = testsupport::sharedDataPath("dxf/Leica_Disto_S910.dxf");
    if (sample.isEmpty() || !QFile::exists(sample))
        GTEST_SKIP() << "outside test material missing";
    open();
    // The server converts the drawing beside it; the double leaves that to the test.
    ASSERT_TRUE(QFile::copy(sample, path("rilievo.DXF")));
    QFile dwg(path("rilievo.DWG"));
    ASSERT_TRUE(dwg.open(QIODevice::WriteOnly));
    dwg.close();

    dialogs.expectFile(Kind::OpenFile, path("rilievo.DWG"));
    dialogs.expectForm("DialogoFiltroDXF", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        auto *layers = f.find<QTreeWidget>("Lista_Layers");
        EXPECT_FALSE(layers->findItems("LEICA_DISTO_POINT_ENTITY", Qt::MatchExactly, 1).isEmpty());
        d.reject(); // closed without OK: nothing comes in
    });
    drive->click("import_butt");
    EXPECT_EQ(cad.CallsOf("TrasformaDWGtoDXF"), QStringList{"TrasformaDWGtoDXF(\"" + path("rilievo.DWG") + "\")"});
    EXPECT_EQ(book().PointCount(), 0);

    dialogs.expectFile(Kind::OpenFile, path("rilievo.DWG"));
    dialogs.expectForm("DialogoFiltroDXF", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.click("Radio_entita_3"); // texts give the names
        f.click("Radio_linee_0");  // no lines
        f.click("BitBtn1");
    });
    drive->click("import_butt");
    ASSERT_GT(book().PointCount(), 0);
    EXPECT_EQ(form->gridENQ()->model()->rowCount(), book().PointCount());
    EXPECT_FALSE(name(1).startsWith("P")); // a text of the drawing, not a default name
}

TEST_F(Fx, TheCadInputButtonAndTheReplacedDrawingCode)
{
    open(false, threePoints());
    const auto h = QString::number(platform::winmsg::handleOf(form->findChild<QWidget *>("Edit_ricev")));
    auto *button = form->findChild<QToolButton *>("cad_butt");
    ASSERT_TRUE(button->isChecked()); // showing the window pressed it
    drive->click("cad_butt");
    EXPECT_EQ(cad.CallsOf("set_handle_Mouse").last(), "set_handle_Mouse(0, 0)");
    EXPECT_EQ(cad.CallsOf("set_mostra_nascondi_cursore_w").last(), "set_mostra_nascondi_cursore_w(false)");
    EXPECT_FALSE(form->findChild<QWidget *>("Edit_ricev")->isEnabled());
    drive->click("cad_butt");
    EXPECT_EQ(cad.CallsOf("set_handle_Mouse").last(), "set_handle_Mouse(" + h + ", 41)");
    EXPECT_EQ(cad.CallsOf("set_mostra_nascondi_cursore_w").last(), "set_mostra_nascondi_cursore_w(true)");

    // The drawing replaced from the CAD window: the program's own view settings are opened again.
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 255));
    EXPECT_EQ(cad.CallsOf("Apri_disegno"),
              QStringList{"Apri_disegno(\"" + foundation::ProgramDataFile(QStringLiteral(".WCP")) + "\", \"\")"});
}

} // namespace

namespace {

TEST_F(Fx, TheCadastralCalculatorTheCodeListAndTheErasingOfGatheredRows)
{
    open(true, threePoints());
    // The calculator opens on the current point (X north, Y east); the book keeps its values.
    drive->pickCell("gridENQ", 1, 2);
    dialogs.expectForm("DialogoCassiniGauss", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        EXPECT_EQ(f.text("X"), "0.000");
        EXPECT_EQ(f.text("Y"), "10.000");
        f.click("BitBtn1");
    });
    drive->click("Butt_Conversioni");
    EXPECT_EQ(book().Cell(2, survey::colE), "10.000");

    // A code chosen in the list becomes current for the next point.
    auto *codes = form->findChild<QComboBox *>("Combo_codice");
    const int pf = codes->findText("PF");
    ASSERT_GE(pf, 0);
    codes->setCurrentIndex(pf);
    emit codes->activated(pf);
    EXPECT_EQ(book().NewPointDefaults().code, pf);

    // The gathered rows are erased from the book by name after the question.
    form->gridENQ()->SelectRows({1, 3});
    drive->click("butt_selezione");
    ASSERT_EQ(form->Griglia_selezione()->SelectionCount(), 2);
    dialogs.expectMessage(No);
    form->Griglia_selezione()->EraseButt()->click();
    EXPECT_EQ(book().PointCount(), 3);
    dialogs.expectMessage(Yes);
    form->Griglia_selezione()->EraseButt()->click();
    ASSERT_EQ(book().PointCount(), 1);
    EXPECT_EQ(name(1), "B");
    EXPECT_EQ(form->Griglia_selezione()->SelectionCount(), 0);
    EXPECT_EQ(form->gridENQ()->model()->rowCount(), 1);
}

} // namespace

// Mended: an import whose points come without names gave each the number field's name even when
// the book held it, and each such point brought its own box ("Esiste gia un punto con lo stesso
// codice"); a field at its top (after an import of 1,000,000 points) refused every further point
// so. The names go on past those in use, and the points no name is left for are left out and
// counted in one message at the import's end.
TEST_F(Fx, AnImportOfPointsWithoutNamesSkipsNamesInUseAndSaysOnceWhenNoneIsLeft)
{
    open(false, enqOf({{"P1000000", "500.000", "500.000", "1.000"}, {"P999998", "600.000", "500.000", "1.000"}}));
    QByteArray dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
                     "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 1; i <= 4; ++i)
        dxf += "0\nPOINT\n8\n0\n10\n" + QByteArray::number(i * 10) + ".0\n20\n20.0\n30\n1.0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    testsupport::writeBytes(path("punti.DXF"), dxf);
    drive->setText("SPin_sezioni", "999997");
    dialogs.expectFile(Kind::OpenFile, path("punti.DXF"));
    dialogs.expectForm("DialogoFiltroDXF", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.click("Radio_entita_1"); // the points
        f.click("Radio_linee_0");  // no lines
        f.click("BitBtn1");
    });
    dialogs.expectMessage();
    drive->click("import_butt");
    QStringList names;
    for (int r = 1; r <= book().PointCount(); ++r)
        names << name(r);
    EXPECT_EQ(names, (QStringList{"P1000000", "P999998", "P999997", "P999999"}));
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Nomi esauriti: nessun nome libero da P1000000 a P1000000; cambiare il prefisso o il numero\r\n"
                          "Punti non importati: 2"});
    EXPECT_TRUE(dialogs.allUsed());
}

// A contour line drawn at its level by another program is a 2D POLYLINE whose level is the
// elevation on its head (group 30), its vertices at 0: "Importa" with "Linee e polilinee" puts
// every vertex at that level. (A vertex's own level is kept where the head gives none.)
TEST_F(Fx, TheDxfImportPutsAContourPolylineAtItsLevel)
{
    open();
    const QByteArray dxf = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nCURVE\n70\n0\n62\n7\n6\n"
                           "CONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                           "0\nPOLYLINE\n8\nCURVE\n66\n1\n10\n0.0\n20\n0.0\n30\n12.5\n70\n0\n"
                           "0\nVERTEX\n8\nCURVE\n10\n0.0\n20\n0.0\n30\n0.0\n"
                           "0\nVERTEX\n8\nCURVE\n10\n10.0\n20\n0.0\n30\n0.0\n"
                           "0\nVERTEX\n8\nCURVE\n10\n10.0\n20\n10.0\n30\n0.0\n0\nSEQEND\n8\nCURVE\n"
                           "0\nPOLYLINE\n8\nCURVE\n66\n1\n70\n0\n"
                           "0\nVERTEX\n8\nCURVE\n10\n50.0\n20\n0.0\n30\n7.25\n"
                           "0\nVERTEX\n8\nCURVE\n10\n60.0\n20\n0.0\n30\n7.25\n0\nSEQEND\n8\nCURVE\n"
                           "0\nENDSEC\n0\nEOF\n";
    testsupport::writeBytes(path("curve.DXF"), dxf);
    dialogs.expectFile(Kind::OpenFile, path("curve.DXF"));
    dialogs.expectForm("DialogoFiltroDXF", [](QDialog &d) {
        testsupport::FormDriver f(&d);
        f.click("Radio_entita_0"); // no points
        f.click("Radio_linee_1");  // lines and polylines
        f.click("BitBtn1");
    });
    drive->click("import_butt");
    EXPECT_TRUE(dialogs.allUsed());
    QStringList rows;
    for (int r = 1; r <= book().PointCount(); ++r)
        rows << book().Cell(r, survey::colE) + ' ' + book().Cell(r, survey::colN) + ' ' + book().Cell(r, survey::colQ);
    EXPECT_EQ(rows, (QStringList{"0.000 0.000 12.500", "10.000 0.000 12.500", "10.000 10.000 12.500",
                                 "50.000 0.000 7.250", "60.000 0.000 7.250"}));
}

// Mended: a DXF whose layers are only named by its entities (no LAYER table, as a file without
// a TABLES section) showed no layer in the filter, and so brought nothing in without a word. The
// filter lists the table's layers first, then those only the entities name; each layer's points
// and lines come in.
TEST_F(Fx, TheDxfFilterListsTheLayersTheEntitiesNameBesideTheTablesOnes)
{
    const QByteArray entities = "0\nSECTION\n2\nENTITIES\n"
                                "0\nPOINT\n8\nPUNTI\n10\n10.0\n20\n20.0\n30\n1.0\n"
                                "0\nLINE\n8\nLinee\n10\n0.0\n20\n0.0\n30\n5.0\n11\n40.0\n21\n0.0\n31\n6.0\n"
                                "0\nPOINT\n8\nPunti\n10\n30.0\n20\n20.0\n30\n2.0\n"
                                "0\nENDSEC\n0\nEOF\n";
    const QByteArray table = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nLINEE\n70\n0\n62\n7\n6\n"
                             "CONTINUOUS\n0\nENDTAB\n0\nENDSEC\n";
    const struct {
        const char *file;
        QByteArray dxf;
        QStringList layers;
    } cases[] = {
        {"senza_tabelle.DXF", entities, {"PUNTI", "Linee"}},
        {"con_tabella.DXF", table + entities, {"LINEE", "PUNTI"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        open(); // an empty book
        testsupport::writeBytes(path(c.file), c.dxf);
        QStringList shown;
        dialogs.expectFile(Kind::OpenFile, path(c.file));
        dialogs.expectForm("DialogoFiltroDXF", [&](QDialog &d) {
            testsupport::FormDriver f(&d);
            auto *layers = f.find<QTreeWidget>("Lista_Layers");
            for (int i = 0; i < layers->topLevelItemCount(); ++i)
                shown << layers->topLevelItem(i)->text(1) + (layers->topLevelItem(i)->checkState(0) == Qt::Checked ? "" : " off");
            f.click("Radio_entita_1"); // the points
            f.click("Radio_linee_1");  // lines and polylines
            f.click("BitBtn1");
        });
        drive->click("import_butt");
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_EQ(shown, c.layers);
        QStringList rows;
        for (int r = 1; r <= book().PointCount(); ++r)
            rows << book().Cell(r, survey::colE) + ' ' + book().Cell(r, survey::colN) + ' ' + book().Cell(r, survey::colQ);
        EXPECT_EQ(rows, (QStringList{"10.000 20.000 1.000", "30.000 20.000 2.000", "0.000 0.000 5.000", "40.000 0.000 6.000"}));
    }
}
