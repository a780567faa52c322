#include "formcoord_fixture.h"

#include "support/core/testsupport.h"

#include "survey/forms/frame_SelezioniRighe.h"

#include <QDialog>
#include <functional>
#include <QDropEvent>
#include <QTableWidget>
#include <QMimeData>
#include <QSpinBox>
#include <QToolButton>

using platform::dialogs::Kind;
using platform::dialogs::No;
using platform::dialogs::Yes;

namespace {

using Fx = TFormCoordFixture;

TEST_F(Fx, ClicksInTheDrawingEnterPointsUntilTheInputEnds)
{
    open();
    const auto h = QString::number(platform::winmsg::handleOf(form->findChild<QWidget *>("Edit_ricev")));
    drive->click("new_butt");
    EXPECT_EQ(cad.CallsOf("Inizia_Input_Punti"),
              QStringList{"Inizia_Input_Punti(" + h + ", -1, 0, 1000000, 40, \"Inserimento Punto\", \"Nuovo punto\")"});
    ASSERT_TRUE(cad.PressMouse(10, 20, 3));
    ASSERT_TRUE(cad.PressMouse(30.5, 40, 5));
    // Each pick confirmed its row and opened the next one with the next default name.
    EXPECT_EQ(book().PointCount(), 3);
    EXPECT_EQ(drive->text("Edit_punto"), "P3");
    EXPECT_EQ(book().Cell(2, survey::colE), "30.500");
    // Enter in the drawing: the abandoned row goes, the receiver is registered for picks again.
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 253));
    EXPECT_EQ(form->InputMode(), 0);
    ASSERT_EQ(book().PointCount(), 2);
    EXPECT_EQ(name(1), "P1");
    EXPECT_EQ(name(2), "P2");
    EXPECT_FALSE(form->findChild<QToolButton *>("new_butt")->isChecked());
    EXPECT_EQ(cad.Calls.filter("set_handle_Mouse").last(), "set_handle_Mouse(" + h + ", 41)");
    EXPECT_EQ(form->gridENQ()->model()->rowCount(), 2);
}

TEST_F(Fx, APickSelectsTheNearestPointTheEarlierRowOnATie)
{
    open(false, enqOf({{"A", "0.000", "0.000", "1.000"}, {"B", "2.000", "0.000", "2.000"}}));
    cad.World = {1, 0, 0};
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 41));
    EXPECT_EQ(book().CurrentRow(), 1);
    EXPECT_EQ(cad.Calls.last(), "set_pos_Cursor_w(0, 0, 1)");
    cad.World = {1.5, 0, 0};
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 41));
    EXPECT_EQ(drive->text("Edit_punto"), "B");
    EXPECT_EQ(drive->text("label_riga"), "2/2");
}

TEST_F(Fx, ConfirmingAClashLeavesTheRowAndNamesTheClash)
{
    open(false, enqOf({{"A", "0.000", "0.000", "1.000"}, {"B", "10.000", "0.000", "2.000"}}));
    struct Case {
        QString name, e;
        QString message;
    } cases[] = {
        {"C", "0.003", "Esiste gia un punto con le stesse coordinate"},
        {"a", "50.000", "Esiste gia un punto con lo stesso codice"},
        {"   ", "50.000", "Nome punto non corretto"},
        // Refused values leave the row as it was (they once wrote 0, or froze the duplicate
        // test for good far from the origin). What the field itself refuses is told by the
        // field, in one box, before the row is confirmed.
        {"B", "abc", "Stringa non valida o fuori intervallo"},
        {"B", "1e400", "Stringa non valida o fuori intervallo"},
        {"B", "1e300", "Stringa non valida o fuori intervallo"},
        {"B", "-1000000000.5", "Coordinata non valida o fuori intervallo (al massimo 1000000000 m)"},
    };
    for (const Case &c : cases) {
        drive->pickCell("gridENQ", 1, 2);
        drive->setText("Edit_punto", c.name);
        drive->setText("Edit_E", c.e);
        dialogs.expectMessage();
        drive->pressKey(Qt::Key_Return);
        EXPECT_EQ(dialogs.messages().last(), c.message);
        EXPECT_TRUE(dialogs.allUsed()) << c.e.toStdString(); // one box each
        EXPECT_EQ(name(2), "B");
        EXPECT_EQ(book().Cell(2, survey::colE), "10.000");
        EXPECT_EQ(cad.CountOf("traccia_Nodo"), 0) << c.e.toStdString(); // not drawn anew
    }
    drive->pickCell("gridENQ", 1, 2);
    drive->setText("Edit_punto", "B");
    drive->setText("Edit_E", "12.3456");
    drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(book().Cell(2, survey::colE), "12.346");
    EXPECT_EQ(cad.CountOf("traccia_Nodo"), 1); // the point is drawn anew
}

// National-grid coordinates are shown whole: each column is as wide as its widest text, and a
// longer number typed later widens its column.
TEST_F(Fx, ColumnsShowNationalGridCoordinatesWhole)
{
    open(false, enqOf({{"P1", "1512345.678", "5034567.890", "96.537"}, {"P2", "1512350.000", "5034570.000", "97.000"}}));
    QCoreApplication::processEvents();
    const QTableView &grid = *form->gridENQ();
    const QAbstractItemModel &model = *grid.model();
    const QFontMetrics fm(grid.font());
    auto cut = [&] {
        QStringList out;
        for (int c = 0; c < model.columnCount(); ++c)
            for (int r = 0; r < model.rowCount(); ++r) {
                const QString text = model.index(r, c).data().toString();
                if (!grid.isColumnHidden(c) && grid.columnWidth(c) < fm.horizontalAdvance(text) + 6)
                    out << QStringLiteral("%1 in column %2 (%3 px)").arg(text).arg(c).arg(grid.columnWidth(c));
            }
        return out.join(u", ").toStdString();
    };
    EXPECT_EQ(cut(), "");
    const int before = grid.columnWidth(survey::colE);
    drive->pickCell("gridENQ", 1, 2);
    drive->setText("Edit_E", "123456789.125");
    drive->pressKey(Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(book().Cell(2, survey::colE), "123456789.125");
    EXPECT_GT(grid.columnWidth(survey::colE), before);
    EXPECT_EQ(cut(), "");
}

// A row put in near the top of a big grid and the last row renumbered are measured alone, not
// the rows between them, and each widens its column.
TEST(PointGridColumns, ARowPutInAndTheLastOneRenumberedAreMeasuredAlone)
{
    std::vector<QStringList> rows;
    for (int r = 1; r <= 1000; ++r)
        rows.push_back({QString::number(r), QStringLiteral("P"), QStringLiteral("1.000")});
    int reads = 0;
    survey::TCellsModel model({QStringLiteral("No"), QStringLiteral("Punto"), QStringLiteral("E")},
                              [&] { return static_cast<int>(rows.size()); },
                              [&](int r, int c) {
                                  ++reads;
                                  return rows[static_cast<std::size_t>(r - 1)][c];
                              });
    QTableView grid;
    grid.setModel(&model);
    new survey::TColumnFitter(&grid, &model, {10, 10, 10}); // the grid owns it
    const int number = grid.columnWidth(0), name = grid.columnWidth(1);
    reads = 0;
    rows.insert(rows.begin() + 2, {QStringLiteral("3"), QStringLiteral("PUNTO CON UN NOME LUNGO"), QStringLiteral("1.000")});
    model.RowsInserted(3, 1);
    rows.back()[0] = QStringLiteral("1000001");
    model.RowsRenumbered(4, static_cast<int>(rows.size()));
    QCoreApplication::processEvents();
    EXPECT_LE(reads, 2 * 3);
    EXPECT_GT(grid.columnWidth(1), name);
    EXPECT_GT(grid.columnWidth(0), number);
}

// The names run on from the number field past those in use (the book's P11 was given to the
// second point, which was refused: "Codice esistente ").
TEST_F(Fx, ExtractedPointsRunOnFromTheNumberField)
{
    open(false, enqOf({{"P11", "50.000", "50.000", "0.000"}}));
    form->findChild<QSpinBox *>("SPin_sezioni")->setValue(10);
    dialogs.expectForm("dlg_input_reale", [](QDialog &d) {
        testsupport::FormDriver dd(&d);
        EXPECT_EQ(dd.text("Input_numero"), "1");
        dd.click("OKBtn");
    });
    drive->click("Butt_Estrai_Punti_Da_CAD");
    EXPECT_EQ(cad.CallsOf("Comando_Seleziona_ed_EstraiPuntiEx"), QStringList{"Comando_Seleziona_ed_EstraiPuntiEx(1)"});
    cad.PointBuffer = {{3, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 1}};
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 254));
    ASSERT_EQ(book().PointCount(), 4);
    EXPECT_EQ(name(2), "P10");
    EXPECT_EQ(name(3), "P12");
    EXPECT_EQ(name(4), "P13");
    EXPECT_EQ(form->findChild<QSpinBox *>("SPin_sezioni")->value(), 14);
}

TEST_F(Fx, SearchFindsByNameOrSaysTheNameIsMissing)
{
    open(false, enqOf({{"A", "0.000", "0.000", "1.000"}, {"Bx", "2.000", "0.000", "2.000"}}));
    drive->setText("edit_cerca_punto", " bX ");
    drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(book().CurrentRow(), 2);
    dialogs.expectMessage();
    drive->setText("edit_cerca_punto", "Z");
    drive->click("Butt_Find");
    EXPECT_EQ(dialogs.messages(), QStringList{"- Attenzione il punto non esiste!!"});
}

TEST_F(Fx, DistanceToolPrintsItsMeasureWhenTheInputEnds)
{
    open(false, enqOf({{"A", "0.000", "0.000", "10.000"}, {"B", "3.000", "4.000", "12.000"}}));
    drive->click("butt_Iddistanza");
    EXPECT_TRUE(cad.Calls.filter("Inizia_Input_Punti").last().endsWith(
        ", 1, 1, 2, 252, \"DISTANZA TRA DUE PUNTI\", \"Punto iniziale|Punto finale\")"));
    cad.PressMouse(0.1, 0.1, 0);
    cad.PressMouse(2.9, 4.1, 0);
    EXPECT_EQ(cad.CallsOf("VisualizzaSuStringaComando"),
              QStringList{"VisualizzaSuStringaComando(\"A-->B Do:5.000 Dh:2.000 Az.40.96655c    -\")"});
    EXPECT_EQ(form->InputMode(), 0);
}

TEST_F(Fx, PolygonPicksFillTheSelectionFrameAndTranslationMovesIt)
{
    open(false, enqOf({{"A", "1.000", "1.000", "1.000"}, {"B", "5.000", "5.000", "2.000"}, {"C", "2.000", "0.000", "3.000"}}));
    // Without a shown selection the translation refuses and shows the frame.
    drive->click("butt_trasla");
    dialogs.expectMessage();
    cad.PressMouse(0, 0, 0);
    cad.PressMouse(1, 1, 0);
    EXPECT_EQ(dialogs.messages().last(), "Selezionare prima i punti da traslare ");
    auto *frame = form->Griglia_selezione();
    EXPECT_TRUE(frame->isVisible());
    frame->Clear();

    drive->click("Butt_selezionaPoligono");
    cad.PressMouse(0, -1, 0);
    cad.PressMouse(4, -1, 0);
    cad.PressMouse(4, 3, 0);
    cad.PressMouse(0, 3, 0);
    cad.SendCode(cad.InputReceiver, 253);
    ASSERT_EQ(frame->SelectionCount(), 2); // A inside, C on no edge but inside; B outside
    EXPECT_EQ(frame->RowName(1), "A");
    EXPECT_EQ(frame->RowName(2), "C");
    EXPECT_EQ(cad.CountOf("traccia_retta"), 4);

    drive->click("butt_trasla");
    dialogs.expectMessage(No);
    cad.PressMouse(0, 0, 0);
    cad.PressMouse(10, 20, 5);
    EXPECT_EQ(book().Cell(1, survey::colE), "11.000");
    EXPECT_EQ(book().Cell(1, survey::colQ), "1.000"); // "No": elevations stay
    EXPECT_EQ(book().Cell(3, survey::colN), "20.000");
    EXPECT_EQ(book().Cell(2, survey::colE), "5.000");
}

TEST_F(Fx, DeletingSelectedRowsAsksAndRenumbers)
{
    QList<QStringList> points;
    for (int i = 1; i <= 10; ++i)
        points << QStringList{"P" + QString::number(i), QString::number(i) + ".000", "0.000", "0.000"};
    open(false, enqOf(points));
    drive->pickCell("gridENQ", 1, 3);
    QTest::mouseClick(form->gridENQ()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      form->gridENQ()->visualRect(form->gridENQ()->model()->index(4, 1)).center());
    dialogs.expectMessage(Yes);
    drive->click("del_butt");
    EXPECT_EQ(dialogs.messages().last(), "Saranno cancellate le righe n° 3 ; 5?  ");
    ASSERT_EQ(book().PointCount(), 7);
    for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(book().Cell(r, survey::colNumber), QString::number(r));
    EXPECT_EQ(name(3), "P6");
}

// One row inserted or deleted moves the grid's rows along (no reading of the book anew): the
// grid shows what the book holds, the numbers read from the file above the change and the row
// indexes below it, and keeps the book's current row.
TEST_F(Fx, OneRowInsertedOrDeletedKeepsTheGridInStepWithTheBook)
{
    QByteArray enq;
    for (int i = 1; i <= 5; ++i)
        enq += QByteArray::number(i * 10) + "\r\nP" + QByteArray::number(i) + "\r\n" + QByteArray::number(i) + ".000\r\n0.000\r\n0.000\r\n\r\n\r\n";
    open(false, enq);
    const QAbstractItemModel &model = *form->gridENQ()->model();
    auto shown = [&] {
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows << model.index(r, 0).data().toString() + ":" + model.index(r, 1).data().toString();
        return rows.join(' ').toStdString();
    };
    auto inStep = [&] {
        QStringList rows;
        for (int r = 1; r <= book().PointCount(); ++r)
            rows << book().Cell(r, survey::colNumber) + ":" + name(r);
        return rows.join(' ').toStdString();
    };
    EXPECT_EQ(shown(), "10:P1 20:P2 30:P3 40:P4 50:P5");

    drive->pickCell("gridENQ", 1, 2);
    QTest::keyClick(form->gridENQ(), Qt::Key_Insert);
    EXPECT_EQ(book().CurrentRow(), 3);
    EXPECT_EQ(form->gridENQ()->Row(), 3);
    // The proposed name is selected: the name typed replaces it.
    EXPECT_EQ(drive->focused()->objectName(), "Edit_punto");
    drive->typeKeys("N1");
    EXPECT_EQ(drive->text("Edit_punto"), "N1");
    drive->setText("Edit_E", "9");
    drive->pressKey(Qt::Key_Return);
    drive->click("new_butt"); // released: the next new row is given up
    QCoreApplication::processEvents();
    EXPECT_EQ(inStep(), "10:P1 20:P2 3:N1 4:P3 5:P4 6:P5");
    EXPECT_EQ(shown(), inStep());

    drive->pickCell("gridENQ", 1, 4);
    dialogs.expectMessage(Yes);
    QTest::keyClick(form->gridENQ(), Qt::Key_Delete);
    EXPECT_EQ(dialogs.messages().last(), "Saranno cancellate le righe n° 4 ; 4?  ");
    EXPECT_EQ(inStep(), "10:P1 20:P2 3:N1 4:P4 5:P5");
    EXPECT_EQ(shown(), inStep());
    // The row that took the deleted row's place is the current one, in the grid and the fields.
    EXPECT_EQ(book().CurrentRow(), 4);
    EXPECT_EQ(form->gridENQ()->Row(), 4);
    EXPECT_EQ(form->gridENQ()->SelectedRows(), std::vector<int>{4});
    EXPECT_EQ(drive->text("Edit_punto"), name(book().CurrentRow()));
    // The last row goes: the current row follows it up.
    drive->pickCell("gridENQ", 1, 5);
    dialogs.expectMessage(Yes);
    QTest::keyClick(form->gridENQ(), Qt::Key_Delete);
    EXPECT_EQ(shown(), "10:P1 20:P2 3:N1 4:P4");
    EXPECT_EQ(book().CurrentRow(), 4);
    EXPECT_EQ(form->gridENQ()->Row(), 4);
}

// Another project's points: a point whose E does not read and one cut by the end of the file
// are not shown (no point at 0), and the box names their lines.
TEST_F(Fx, TheSecondaryBookNamesThePointsItCannotRead)
{
    open();
    testsupport::writeBytes(path("other.ENQ"), enqOf({{"S1", "1.000", "2.000", "3.000", "", "uno"}, {"S2", "4.x00", "5.000", "6.000"}})
                                                   + "3\r\nS3\r\n7.000\r\n");
    drive->click("butt_GrigliaSecondaria");
    dialogs.expectFile(Kind::OpenFile, path("other.ENQ"));
    dialogs.expectMessage();
    drive->click("butt_caricaGrigliaSecond");
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(form->Griglia_secondaria()->model()->rowCount(), 1);
    const QString told = dialogs.messages().last();
    EXPECT_TRUE(told.startsWith("Punti letti: 1\nRighe del file non importate: 10\n")) << told.toStdString();
    EXPECT_TRUE(told.contains("Riga 10: numeri non leggibili")) << told.toStdString();
    EXPECT_TRUE(told.contains("Riga 15: punto incompleto alla fine del file")) << told.toStdString();
}

TEST_F(Fx, RowsDroppedFromTheSecondaryBookAndTheReadingsEditorAreAdded)
{
    open();
    QFile other(path("other.ENQ"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(enqOf({{"S1", "1.000", "2.000", "3.000", "", "uno"}, {"S2", "4.000", "5.000", "6.000"}}));
    other.close();
    drive->click("butt_GrigliaSecondaria");
    dialogs.expectFile(Kind::OpenFile, path("other.enq"));
    drive->click("butt_caricaGrigliaSecond");
    ASSERT_EQ(form->Griglia_secondaria()->model()->rowCount(), 2);
    EXPECT_TRUE(drive->text("Label1").endsWith("other"));

    auto drop = [&](const survey::TDraggedRows &rows) {
        std::unique_ptr<QMimeData> data(survey::EncodeDraggedRows(rows));
        QWidget *target = form->gridENQ()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    form->Griglia_secondaria()->selectAll();
    const survey::TDraggedRows fromSecondary = form->Griglia_secondaria()->DragRows();
    EXPECT_EQ(fromSecondary.gridName, "Griglia_secondaria");
    EXPECT_EQ(fromSecondary.rows, (std::vector<int>{1, 2}));
    ASSERT_TRUE(drop(fromSecondary));
    ASSERT_EQ(book().PointCount(), 2);
    EXPECT_EQ(book().Cell(1, survey::colDescription), "uno");

    // The readings editor's rows come through its drag point provider.
    form->SetDragPointProvider([](int row) {
        return foundation::TSurveyPoint{0, "R" + QString::number(row), 100.0 + row, 0, 0, 0, "lettura"};
    });
    ASSERT_TRUE(drop({"GrigliaBattute", "TFormBattute", {3, 7}}));
    ASSERT_EQ(book().PointCount(), 4);
    EXPECT_EQ(name(4), "R7");
    EXPECT_EQ(book().Cell(4, survey::colE), "107.000");
    // Any other grid is refused.
    EXPECT_FALSE(drop({"GrigliaAltro", "TFormStazioni", {1}}));
    EXPECT_EQ(book().PointCount(), 4);
}

// Closing asks to save only when the book's rows differ from its file: a question with nothing
// behind it would be answered without reading. A "Sì" writes the book and the drawing.
TEST_F(Fx, ClosingAsksToSaveOnlyAfterAChange)
{
    const struct {
        const char *name;
        std::function<void(Fx &)> act;
        bool asks;
    } cases[] = {
        {"nothing", [](Fx &) {}, false},
        {"a row looked at", [](Fx &f) { f.drive->pickCell("gridENQ", 1, 2); }, false},
        {"a distance measured",
         [](Fx &f) {
             f.drive->click("butt_Iddistanza");
             f.cad.PressMouse(0.1, 0.1, 0);
             f.cad.PressMouse(2.9, 4.1, 0);
             ASSERT_EQ(f.cad.CountOf("VisualizzaSuStringaComando"), 1);
         },
         false},
        {"a new point given up",
         [](Fx &f) {
             f.drive->click("new_butt");
             ASSERT_TRUE(f.cad.SendCode(f.cad.InputReceiver, 253));
         },
         false},
        {"a row confirmed as it was",
         [](Fx &f) {
             f.drive->pickCell("gridENQ", 1, 1);
             f.drive->click("RETURN_BUTT");
         },
         false},
        {"a point moved",
         [](Fx &f) {
             f.drive->pickCell("gridENQ", 1, 1);
             f.drive->setText("Edit_E", "7");
             f.drive->pressKey(Qt::Key_Return);
         },
         true},
        {"a point picked in",
         [](Fx &f) {
             f.drive->click("new_butt");
             ASSERT_TRUE(f.cad.PressMouse(30, 40, 5));
             ASSERT_TRUE(f.cad.SendCode(f.cad.InputReceiver, 253));
         },
         true},
        {"a new book",
         [](Fx &f) {
             f.dialogs.expectMessage(Yes);
             f.drive->click("NuovoLib_butt");
         },
         true},
    };
    const QByteArray file = enqOf({{"A", "0.000", "0.000", "10.000"}, {"B", "3.000", "4.000", "12.000"}});
    for (const auto &k : cases) {
        for (const int answer : {No, Yes}) {
            SCOPED_TRACE(std::string(k.name) + (answer == Yes ? " Yes" : " No"));
            if (!k.asks && answer == Yes)
                continue;
            open(false, file);
            k.act(*this);
            const int shown = dialogs.shown().size();
            if (k.asks)
                dialogs.expectMessage(answer);
            form->close();
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(dialogs.shown().size(), shown + (k.asks ? 1 : 0));
            if (k.asks)
                EXPECT_EQ(dialogs.messages().last(), "Vuoi salvare le modifiche ?");
            // The file changes only on "Sì", and only then the drawing is saved beside it.
            EXPECT_EQ(testsupport::readBytes(path("p.ENQ")) == file, answer == No);
            EXPECT_EQ(cad.CountOf("Salva_disegno"), answer == Yes ? 1 : 0);
            EXPECT_EQ(cad.CountOf("AggiungiInListaFilesDXF"), answer == Yes ? 1 : 0);
            EXPECT_EQ(book().FileName(), QString()); // bound to no file afterwards
            EXPECT_TRUE(dialogs.allUsed());
        }
    }
}

// A book bound to another project's file shows nothing of the last one: the edit fields are
// empty over its empty grid and the default names count from 1 again; the same project's book,
// opened again, goes on counting.
TEST_F(Fx, AnotherProjectStartsWithEmptyFieldsAndNamesFromOne)
{
    open(false, enqOf({{"A", "1.000", "2.000", "3.000", "", "muro"}}));
    auto *number = form->findChild<QSpinBox *>("SPin_sezioni");
    drive->click("new_butt");
    ASSERT_TRUE(cad.PressMouse(10, 20, 3));
    ASSERT_TRUE(cad.PressMouse(30, 40, 5));
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 253));
    ASSERT_EQ(name(3), "P2");
    // The row given up at the end had taken P3.
    EXPECT_EQ(number->value(), 4);
    drive->pickCell("gridENQ", 1, 1);
    EXPECT_EQ(drive->text("Edit_punto"), "A");
    // A name searched for.
    drive->setText("edit_cerca_punto", "A");
    drive->pressKey(Qt::Key_Return);
    dialogs.expectMessage(Yes);
    form->close();

    // The same book again: the names go on.
    form->ResetForFile(path("p.ENQ"), false);
    form->LoadPointBook(false);
    form->show();
    EXPECT_EQ(number->value(), 4);
    form->close();

    // Another project's book, empty.
    const QString other = path("q.ENQ");
    form->ResetForFile(other, false);
    form->show();
    EXPECT_EQ(book().PointCount(), 0);
    for (const char *field : {"Edit_punto", "Edit_Tx"})
        EXPECT_EQ(drive->text(field), "") << field;
    for (const char *field : {"Edit_E", "Edit_N", "Edit_Q"})
        EXPECT_EQ(drive->text(field), "0.000") << field;
    EXPECT_EQ(drive->text("label_riga"), "0/0");
    EXPECT_EQ(drive->text("edit_cerca_punto"), "");
    EXPECT_EQ(number->value(), 1);
    drive->click("new_butt");
    ASSERT_TRUE(cad.PressMouse(5, 5, 0));
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 253));
    EXPECT_EQ(name(1), "P1");
    dialogs.expectMessage(No);
    form->close();
    EXPECT_TRUE(dialogs.allUsed());
}

TEST_F(Fx, ALockedBookHidesInsteadOfClosing)
{
    open();
    form->ResetForFile(path("p.ENQ"), true);
    EXPECT_FALSE(form->findChild<QToolButton *>("esci_butt")->isEnabled());
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(book().FileName(), path("p.ENQ"));
}

TEST_F(Fx, FiducialFitMovesTheBook)
{
    open(true, enqOf({{"PF1", "0.000", "0.000", "0.000", "PF"}, {"PF2", "10.000", "0.000", "0.000", "PF"},
                      {"X", "5.000", "5.000", "1.000", "A"}}));
    dialogs.expectForm("DialogoRotoTrasla", [](QDialog &d) {
        auto *grid = d.findChild<QTableWidget *>("GrigliaPuntiROTOT");
        ASSERT_EQ(grid->rowCount(), 2);
        grid->item(0, 1)->setText("100");
        grid->item(0, 2)->setText("50");
        grid->item(1, 1)->setText("110");
        grid->item(1, 2)->setText("50");
        testsupport::FormDriver(&d).click("Butt_RotoTrasla");
    });
    drive->click("butt_rototrasla");
    EXPECT_EQ(book().Cell(3, survey::colE), "105.000");
    EXPECT_EQ(book().Cell(3, survey::colN), "55.000");
}

TEST_F(Fx, TheSelectionFrameHoldsEachSourceRowOnce)
{
    open(false, enqOf({{"A", "1.000", "1.000", "1.000"}, {"B", "5.000", "5.000", "2.000"}, {"C", "2.000", "0.000", "3.000"}}));
    auto *frame = form->Griglia_selezione();
    form->gridENQ()->SelectRows({1, 2});
    frame->AddSelection(form->gridENQ());
    form->gridENQ()->SelectRows({2, 3});
    frame->AddSelection(form->gridENQ());
    EXPECT_EQ(frame->SourceRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frame->SourceRow(0), -1);
    EXPECT_EQ(frame->SourceRow(4), -1);
    EXPECT_EQ(frame->RowName(2), "B");
}

} // namespace

// Insert proposes the next name selected in the name field: the keys typed replace it, for the
// first new row and for the one the confirmation opens next.
TEST_F(Fx, TypedNamesReplaceTheProposedOnes)
{
    open(false, enqOf({{"A", "1.000", "2.000", "3.000"}}));
    drive->pickCell("gridENQ", 1, 1);
    drive->pressKey(Qt::Key_Insert);
    EXPECT_EQ(drive->focused()->objectName(), "Edit_punto");
    EXPECT_EQ(drive->text("Edit_punto"), "P1");
    drive->typeKeys("B");
    EXPECT_EQ(drive->text("Edit_punto"), "B");
    drive->setText("Edit_E", "5");
    drive->pressKey(Qt::Key_Return);
    ASSERT_EQ(name(2), "B");
    // The next row, still in entry: its proposal is selected too.
    EXPECT_EQ(drive->text("Edit_punto"), "P2");
    EXPECT_EQ(drive->focused()->objectName(), "Edit_punto");
    drive->typeKeys("C");
    EXPECT_EQ(drive->text("Edit_punto"), "C");
}

// The row counter under the "No" column shows "1200/1200" whole: the column is kept as wide as
// the counter's longest text (it was cut to "1200/12" under a column as wide as "1200").
TEST_F(Fx, TheRowCounterShowsWholeUnderTheFirstColumn)
{
    QList<QStringList> points;
    for (int i = 1; i <= 1200; ++i)
        points << QStringList{"Q" + QString::number(i), QString::number(i) + ".000", "5.000", "1.000"};
    open(false, enqOf(points));
    QCoreApplication::processEvents();
    form->gridENQ()->setFocus();
    drive->pressKey(Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    auto *counter = form->findChild<QLabel *>("label_riga");
    ASSERT_EQ(counter->text(), "1200/1200");
    EXPECT_GE(counter->contentsRect().width(), QFontMetrics(counter->font()).horizontalAdvance(counter->text()));
}
