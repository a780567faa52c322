// The traverse editor driven through its widgets, with the stations, readings and points book
// editors and the recording CAD server.
#include "foundation/core/BigIni.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/StringGrid.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "survey/core/StationList.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_VERTPOL.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

using namespace survey;
using platform::dialogs::No;
using platform::dialogs::Yes;

namespace {

// Writes one cell a line with CRLF, the layout of the station and readings files. An empty last
// cell gives the blank line that closes a record.
QByteArray traverseLinesOf(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// A survey of three stations in a right angle: S1 (1000, 2000), S2 due north 100 m, S3 100 m
// east of S2, each oriented to 0 and at the same height; S2 read S1 and S3, S1 read S2, S3 read
// S2. The traverse "T1" names them in order; the points book holds P1 and P2.
struct TTraverseEditor : ::testing::Test {
    QTemporaryDir dir;
    QString base, stz, pol;
    // Declared before the editors, which keep a pointer to it, so it is destroyed after them.
    testsupport::TRecordingKelvast cad;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TFormCoord> points;
    std::unique_ptr<TFormStazioni> stations;
    std::unique_ptr<TFormBattute> readings;
    std::unique_ptr<TFormVERTPOL> editor;
    std::unique_ptr<testsupport::FormDriver> drive;

    void SetUp() override
    {
        base = dir.filePath("RIL");
        stz = base + ".STZ";
        pol = base + ".POLTPG";
        foundation::TBigIniFile top(base + ".TOP");
        top.WriteInteger("CODICI", "LAY@1", 21);
        top.WriteInteger("CODICI", "LAY@3", 23);
        top.UpdateFile();
        QStringList cells;
        const char *names[] = {"S1", "S2", "S3"};
        // Ten cells make one station, the last being the blank line. The coordinates are left at
        // zero in the file.
        for (int i = 0; i < 3; ++i)
            cells << QString::number(i + 1) << names[i] << "1.500" << "760.000" << "20.000" << "0.000" << "0.000" << "0.000"
                  << "0.00000" << "";
        testsupport::writeBytes(stz, traverseLinesOf(cells));
        // A row gives the name, the horizontal reading and the distance; the rest is fixed. A
        // zenith reading of 100 gon is a level sight, and the 1.500 target height equals the 1.500
        // of the stations, so no height difference arises.
        auto readingsOf = [&](const char *station, const QList<QStringList> &list) {
            QStringList c;
            int n = 0;
            for (const QStringList &r : list)
                c << QString::number(++n) << r[0] << r[1] << "100.00000" << r[2] << "1.500" << "NN" << "";
            testsupport::writeBytes(foundation::StationFileName(stz, station), traverseLinesOf(c));
        };
        // Readings are in gon from north: S1 sees S2 at 0 and S2 sees S1 back at 200, S2 sees S3
        // due east at 100, and S3 sees S2 back at 300.
        readingsOf("S1", {{"S2", "0.00000", "100.000"}});
        readingsOf("S2", {{"S1", "200.00000", "100.000"}, {"S3", "100.00000", "100.000"}});
        readingsOf("S3", {{"S2", "300.00000", "100.000"}});
        // The section name carries the traverse name. The vertices have names but no distances or
        // angles, which the reading button has to supply.
        testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=T1\r\nTIPO1=Plano altimetrica\r\n"
                                     "[VERTICI@T1]\r\nNUMERO=3\r\nVertice@1=S1\r\nVertice@2=S2\r\nVertice@3=S3\r\n");
        // The book starts empty; the drop test writes a point of its own and loads it.
        testsupport::writeBytes(base + ".ENQ", "");
        testsupport::AttachChannel(cad);
        points = std::make_unique<TFormCoord>();
        points->AttachCad(&cad);
        points->ResetForFile(base + ".ENQ", true);
        stations = std::make_unique<TFormStazioni>();
        stations->AttachCad(&cad);
        stations->ResetForFile(stz, nullptr, true);
        stations->LoadStations(false);
        readings = std::make_unique<TFormBattute>();
        readings->AttachCad(&cad);
        readings->ResetForFile(stz, stations.get(), true, nullptr);
        editor = std::make_unique<TFormVERTPOL>();
        editor->AttachCad(&cad);
        // The editor works on the three other editors through plain pointers, so they must be set
        // up before it and outlive it.
        editor->ResetForFile(pol, false, points.get(), readings.get(), stations.get());
        alignment::TAxisRecord t;
        // Number and name both match the file above: NOME1 and the section VERTICI@T1.
        t.number = 1;
        t.name = "T1";
        editor->ShowTraverse(t);
        drive = std::make_unique<testsupport::FormDriver>(editor.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        // Forgets the calls made while setting up, so a test counts just its own.
        cad.Calls.clear();
    }
    void TearDown() override
    {
        // The windows are hidden before one of them is destroyed, then the editor goes first
        // because it points to the others. The null check serves a SetUp that stopped early, after
        // which TearDown still runs.
        for (QWidget *w : {static_cast<QWidget *>(editor.get()), static_cast<QWidget *>(readings.get()),
                           static_cast<QWidget *>(stations.get()), static_cast<QWidget *>(points.get())})
            if (w)
                w->hide();
        editor.reset();
        readings.reset();
        stations.reset();
        points.reset();
    }
    QString panel(int i) const { return drive->text(QStringLiteral("StatusPanel%1").arg(i)); }
    // Tells whether both the enter and the drop were accepted; a refused enter ends the drag
    // without a drop.
    bool drop(const char *name, const foundation::TDraggedRows &rows)
    {
        // As the window delivers it: to the field, or to its group when the field is disabled.
        QWidget *field = drive->find(QString::fromLatin1(name));
        QWidget *w = field->isEnabled() ? field : field->parentWidget();
        // The position is relative to the widget that gets the event: a point inside the field
        // itself, or the centre of the field in its parent's coordinates.
        const QPoint at = field->isEnabled() ? QPoint(5, 5) : field->geometry().center();
        // The events hold just a pointer to the data, so it has to live until the drop has been
        // handled.
        std::unique_ptr<QMimeData> data(foundation::EncodeDraggedRows(rows));
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &dropped);
        return dropped.isAccepted();
    }
};

} // namespace

// Reading from the survey fills the rows and the end points, the computation shows the
// misclosures, and closing with save writes the stations and the listing.
TEST_F(TTraverseEditor, ReadComputeAndSaveUpdatesTheStationsAndTheListing)
{
    drive->click("butt_Leggi_dati");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Row 2 is S2: its distance back to S1 and its reading of 100 gon forward to S3.
    EXPECT_EQ(editor->Traverse().Cell(2, tvcBackDistance), QStringLiteral("100.000"));
    EXPECT_EQ(editor->Traverse().Cell(2, tvcForwardReading), QStringLiteral("100.00000"));
    // The end point is the last station's (0, 0, 0 in the list): give it the true one and
    // switch the linear compensation on.
    drive->click("butt_esegui_calcoli");
    drive->setText("edit_Eb", "100.000");
    // From (0, 0) the legs run 100 north and 100 east, so the computed end is (100, 100). An end
    // of 100.020 north leaves a misclosure of 0.020.
    drive->setText("edit_Nb", "100.020");
    drive->tickItem("Lista_Compensazioni", 1);
    drive->click("butt_esegui_calcoli");
    EXPECT_EQ(drive->text("edit_ErrorLinear"), QStringLiteral("0.020"));
    // The linear compensation shares 0.020 by length: S2 lies 100 along a traverse of 200, so it
    // gets half, and 100 becomes 100.010.
    EXPECT_NEAR(editor->Traverse().Point(2).N, 100.010, 1e-9);
    EXPECT_EQ(panel(3), QStringLiteral("Poligonale aperta"));
    EXPECT_TRUE(panel(4).startsWith(QStringLiteral("Sv. ")));
    EXPECT_GE(cad.CountOf("Nuovo_Blocco"), 1);
    EXPECT_TRUE(cad.CallsOf("Nuovo_Blocco").last().startsWith(QStringLiteral("Nuovo_Blocco(\"POLIGONALE_TOPOGRAFICA\"")));

    // The answer is queued before the click because the question comes up while the click is being
    // handled.
    dialogs.expectMessage(Yes);
    drive->click("esci_butt");
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_FALSE(editor->isVisible());
    // A fresh list loaded from disk shows what was written, not what the editors still hold in
    // memory.
    TStationList list;
    list.ResetForFile(stz);
    list.LoadStations();
    TSurveyStation s2;
    ASSERT_TRUE(list.GetStationByName("S2", s2));
    // The tolerance is half of the last of three decimals, unlike the 1e-9 used on the computed
    // value.
    EXPECT_NEAR(s2.N, 100.010, 0.0005);
    foundation::TListingArchive archive;
    archive.SetProject(pol);
    archive.OpenArchive();
    EXPECT_FALSE(archive.ReadDocument(QStringLiteral("CALCOLI POLIGONALE :T1")).isEmpty());
    foundation::TBigIniFile file(pol);
    EXPECT_TRUE(file.ReadBool("VERTICI@T1", "CheckCompLin", false));
    EXPECT_EQ(file.ReadString("VERTICI@T1", "Distanza Ind@2", ""), QStringLiteral("100.000"));
}

TEST_F(TTraverseEditor, NewVertexTakesTheFirstStationAndDeletingAsksForTheRows)
{
    // Row 3 is the last, so the new vertex becomes row 4.
    drive->pickCell("gridVerticiPol", 1, 3);
    drive->click("new_butt");
    ASSERT_EQ(editor->Traverse().VertexCount(), 4);
    EXPECT_EQ(editor->Traverse().Cell(4, tvcVertex), QStringLiteral("S1"));
    EXPECT_EQ(editor->Traverse().Cell(4, tvcBackDistance), QStringLiteral("0.000"));
    EXPECT_EQ(panel(1), QStringLiteral("4/4"));
    EXPECT_EQ(panel(2), QStringLiteral("Vert. : S1"));

    drive->pickCell("gridVerticiPol", 1, 2);
    auto *g = editor->Grid();
    // Model rows count from zero, so index 2 is row 3. With Shift the selection runs from row 2,
    // picked just before, to row 3.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, g->visualRect(g->model()->index(2, 1)).center());
    dialogs.expectMessage(Yes);
    drive->click("del_butt");
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Sei sicuro di cancellare le righe n° 2 ; 3?  "));
    ASSERT_EQ(editor->Traverse().VertexCount(), 2);
    // The vertex that was row 4 is now row 2 and its number has followed.
    EXPECT_EQ(editor->Traverse().Cell(2, tvcNumber), QStringLiteral("2"));
    EXPECT_EQ(panel(3), QStringLiteral("Numero Vertici inferiori a tre"));
    EXPECT_TRUE(panel(4).startsWith(QStringLiteral("Sv. ")));
    // With two vertices left the computation is refused with a message, so a dialog is expected
    // here too.
    dialogs.expectMessage();
    drive->click("butt_esegui_calcoli");
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Numero vertici inferiore a tre"));
}

TEST_F(TTraverseEditor, PicksStartAnInputAndTheCursorGivesTheConstraint)
{
    drive->click("butt_Leggi_dati");
    drive->chooseTab("PageControl1", "Calcolo");
    drive->click("Pick4");
    EXPECT_TRUE(drive->find<QCheckBox>("CheckOrB")->isChecked());
    const QStringList starts = cad.CallsOf("Inizia_Input_Punti");
    // One start in total, as SetUp cleared the recorded calls.
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts[0].contains(QStringLiteral("-1, 0, 1, 45, \"VINCOLI POLIGONALE\", \"Punto\""))) << starts[0].toStdString();
    ASSERT_TRUE(cad.PressMouse(250, 100, 0));
    EXPECT_EQ(drive->text("edit_OrEb"), QStringLiteral("250.000"));
    EXPECT_EQ(drive->text("edit_OrNb"), QStringLiteral("100.000"));
    // This pick takes the third coordinate of the point, while the one before filled the east and
    // north of the orientation.
    drive->click("Pick3");
    ASSERT_TRUE(cad.PressMouse(100, 100, 3));
    EXPECT_EQ(drive->text("edit_Qb"), QStringLiteral("3.000"));
}

TEST_F(TTraverseEditor, DropsAreTakenOnlyFromThePointsBookWhileVisible)
{
    testsupport::writeBytes(base + ".ENQ", "1\r\nP1\r\n10.000\r\n20.000\r\n30.000\r\nNN\r\n\r\n");
    points->ResetForFile(base + ".ENQ", true);
    points->LoadPointBook(false);
    // Makes sure the point was loaded, so that a refused drop below cannot be due to an empty
    // book.
    ASSERT_GE(points->GetPointRow(1).E, 9.0);
    drive->click("butt_Leggi_dati");
    // The row number is the same as in the next drop; just the source grid and form differ.
    EXPECT_FALSE(drop("edit_Ea", {"gridbattute", "TFormBattute", {1}}));
    EXPECT_TRUE(drop("edit_Ea", {"gridENQ", "TFormCoord", {1}}));
    // One drop on the east field fills the height as well.
    EXPECT_EQ(drive->text("edit_Ea"), QStringLiteral("10.000"));
    EXPECT_EQ(drive->text("edit_Qa"), QStringLiteral("30.000"));
    // Dropping on the orientation's name also ticks its check box, with no click on it.
    EXPECT_TRUE(drop("edit_NomeOrB", {"gridENQ", "TFormCoord", {1}}));
    EXPECT_TRUE(drive->find<QCheckBox>("CheckOrB")->isChecked());
    EXPECT_EQ(drive->text("edit_NomeOrB"), QStringLiteral("P1"));
    // The source is the accepted one again, so the refusal comes from the editor being hidden.
    editor->hide();
    EXPECT_FALSE(drop("edit_Eb", {"gridENQ", "TFormCoord", {1}}));
}
