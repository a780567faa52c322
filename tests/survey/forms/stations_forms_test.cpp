// The stations and readings editors driven through their widgets, with the recording CAD server.
#include "drawing/core/faketranslator.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/D_sel_Stazioni.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/d_scelta_STAZ_ORIG.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace survey;
using platform::dialogs::No;
using platform::dialogs::Yes;

namespace {

// The line numbers in the messages tested below follow from this layout of one cell to a line: 10
// lines to a station and 8 to a reading, with no separator between records.
QByteArray linesOf(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// A test writes its files first, then calls openStations or openReadings, which build the forms on
// them and point the driver at the window under test. The server and the scripted dialogs are
// members, so they outlive the forms, which TearDown destroys.
struct TStationsForms : ::testing::Test {
    QTemporaryDir dir;
    QString stz;
    testsupport::TRecordingKelvast cad;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TFormCoord> points;
    // The readings book holds on to this list and the tests read corrections back from it, so it
    // exists in both kinds of set-up.
    std::unique_ptr<TFormStazioni> stations;
    std::unique_ptr<TFormBattute> readings;
    std::unique_ptr<testsupport::FormDriver> drive;

    void SetUp() override
    {
        stz = dir.filePath("RIL.STZ");
        foundation::TBigIniFile top(dir.filePath("RIL.TOP"));
        // The 11 codes include NN, which writeReadings gives to its readings, and 2D, which the
        // book sets for a plan-only point. The symbol of a code is SIM and its name, hence the
        // SIMNN expected in the drawing call.
        const QStringList names = {"NN", "ST", "PF", "VT", "2D", "X5", "FF", "X7", "X8", "X9", "NO"};
        top.WriteInteger("CODICI", "NUM@", static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
            top.WriteString("CODICI", "SIM@" + QString::number(i), "SIM" + names[i]);
            top.WriteString("CODICI", "DESCRIZIONE@" + QString::number(i), "descr " + names[i]);
        }
        top.UpdateFile();
        testsupport::AttachChannel(cad);
        // Made but bound to no file here; the test that drags points gives it a points book.
        points = std::make_unique<TFormCoord>();
        points->AttachCad(&cad);
    }
    void TearDown() override
    {
        // The readings book goes before the stations list and the points book, whose pointers it
        // was given.
        for (QWidget *w : {static_cast<QWidget *>(readings.get()), static_cast<QWidget *>(stations.get())})
            if (w)
                w->hide();
        readings.reset();
        stations.reset();
        points.reset();
    }
    // Changes one setting in the project file. The tests call it before they open the editor that
    // is to work with the setting.
    void setTop(const QString &section, const QString &key, const QString &value)
    {
        foundation::TBigIniFile top(dir.filePath("RIL.TOP"));
        top.WriteString(section, key, value);
        top.UpdateFile();
    }
    // Stations: name, E, N, Q, orientation (instrument height 1.5).
    void writeStations(const QList<QStringList> &list)
    {
        QStringList cells;
        int n = 0;
        for (const QStringList &s : list)
            cells << QString::number(++n) << s[0] << "1.500" << "760.000" << "20.000" << s.value(1, "0.000")
                  << s.value(2, "0.000") << s.value(3, "0.000") << s.value(4, "0.00000") << "";
        testsupport::writeBytes(stz, linesOf(cells));
    }
    // Readings: name, Hz, zenith, distance, prism height.
    void writeReadings(const QString &station, const QList<QStringList> &list)
    {
        QStringList cells;
        int n = 0;
        for (const QStringList &r : list)
            cells << QString::number(++n) << r[0] << r[1] << r[2] << r[3] << r.value(4, "0.000") << "NN" << "";
        testsupport::writeBytes(foundation::StationFileName(stz, station), linesOf(cells));
    }
    QStringList fileLines(const QString &path) const
    {
        // The split leaves an empty piece after the last line end, which is dropped, so the length
        // of the list is the number of cells: 10 for a file of one station.
        QStringList l = QString::fromLatin1(testsupport::readBytes(path)).split("\r\n");
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    void openStations()
    {
        stations = std::make_unique<TFormStazioni>();
        stations->AttachCad(&cad);
        stations->ResetForFile(stz, points.get(), false);
        // A list without a file is left as ResetForFile made it.
        if (QFileInfo::exists(stz))
            stations->LoadStations(false);
        drive = std::make_unique<testsupport::FormDriver>(stations.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(stations.get()));
        // What opening the form sent to the server is forgotten, so the tests see just the calls
        // they cause.
        cad.Calls.clear();
    }
    void openReadings(bool draw = true)
    {
        stations = std::make_unique<TFormStazioni>();
        stations->AttachCad(&cad);
        // The stations are bound quietly and loaded before the book, which takes its choice of
        // stations from them. The window to drive is the readings book.
        stations->ResetForFile(stz, nullptr, true);
        stations->LoadStations(false);
        readings = std::make_unique<TFormBattute>();
        readings->AttachCad(&cad);
        readings->ResetForFile(stz, stations.get(), draw, points.get());
        drive = std::make_unique<testsupport::FormDriver>(readings.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(readings.get()));
        cad.Calls.clear();
    }
    QString receiver() const
    {
        // The window handle differs from run to run, so the expected calls are built with the one
        // of the form under test: the readings book when there is one, else the stations list.
        QWidget *root = readings ? static_cast<QWidget *>(readings.get()) : stations.get();
        return QString::number(platform::winmsg::handleOf(root->findChild<QWidget *>("Edit_ricev")));
    }
};

} // namespace

TEST_F(TStationsForms, NewStationsFromPicksAndTheUnconfirmedRowGoesAtTheEnd)
{
    writeStations({{"A"}, {"B"}});
    openStations();
    // The row picked is the last, B, so the new station becomes row 3.
    drive->pickCell("gridStazioni", 1, 2);
    drive->click("new_butt");
    EXPECT_EQ(drive->text("Edit_Nome"), "S300");
    EXPECT_EQ(drive->text("Edit_Pr"), "760.0");
    // The input starts with code 40, the one for new points; the modification test below gets 42,
    // and 41 is what the receiver is set to when no input runs.
    EXPECT_EQ(cad.CallsOf("Inizia_Input_Punti"),
              QStringList{"Inizia_Input_Punti(" + receiver()
                          + ", -1, 0, 1000000, 40, \"Inserimento Stazione\", \"Nuova Stazione\")"});
    ASSERT_TRUE(cad.PressMouse(10, 20, 3));
    // Confirmed at row 3, and the next row is opened with its own default name.
    EXPECT_EQ(stations->List().Cell(3, scName), "S300");
    // The pick at 10, 20 gives E 10.000 and confirms row 3 without a key being pressed.
    EXPECT_EQ(stations->List().Cell(3, scE), "10.000");
    EXPECT_EQ(drive->text("Edit_Nome"), "S400");
    // One block for S300: the row for S400 is open but has no position yet, so nothing is drawn
    // for it.
    EXPECT_EQ(cad.Calls.filter("Nuovo_Blocco(\"STAZIONE_TOPOG\"").size(), 1);
    // Code 253 ends the input. The open row S400 is dropped, the three confirmed stations stay,
    // and the receiver goes back to 41.
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 253));
    EXPECT_EQ(stations->InputMode(), 0);
    EXPECT_EQ(stations->List().Names(), (QStringList{"A", "B", "S300"}));
    EXPECT_EQ(cad.Calls.filter("set_handle_Mouse").last(), "set_handle_Mouse(" + receiver() + ", 41)");
}

// The focus through "Az." changes no code the CAD window sends: with no input the receiver
// stays on picks (before, leaving the field made a click a new station).
TEST_F(TStationsForms, ModifyingTakesThePositionThenTheOrientationAndTheFocusChangesNoCode)
{
    writeStations({{"A", "100.000", "100.000"}});
    openStations();
    const auto registered = [this] { return cad.Calls.filter("set_handle_Mouse"); };
    cad.Calls.clear();
    // Typing puts the focus into the field and picking the cell takes it away again, which is the
    // passage under test.
    drive->setText("Edit_az", "1");
    drive->pickCell("gridStazioni", 1, 1);
    // If the server is not called at all this loop has nothing to check; the code the server still
    // holds, tested after it, covers that case.
    for (const QString &call : registered())
        EXPECT_EQ(call, "set_handle_Mouse(" + receiver() + ", 41)");
    EXPECT_EQ(cad.MouseCode, 41);
    // A double click on the name cell of the first row starts the modification of that station.
    QTest::mouseDClick(stations->gridStazioni()->viewport(), Qt::LeftButton, {},
                       stations->gridStazioni()->visualRect(stations->gridStazioni()->model()->index(0, 1)).center());
    // Two points are asked for in one input, first the position and then the point to orient on.
    EXPECT_EQ(cad.CallsOf("Inizia_Input_Punti").last(),
              "Inizia_Input_Punti(" + receiver()
                  + ", -1, 1, 2, 42, \"Modifica Stazione\", \"Coordinate stazione|Punto Orientamento\")");
    ASSERT_TRUE(cad.PressMouse(50, 50, 7));
    ASSERT_TRUE(cad.PressMouse(40, 60, 0)); // to the north-west
    // The first pick sets the position and the height 7. The second is 10 to the west and 10 to
    // the north of it, an azimuth of 400 - 50 = 350 in a circle of 400, and its own height of 0
    // leaves Q alone.
    const TSurveyStation s = stations->GetStationRow(1);
    EXPECT_EQ(s.E, 50.0);
    EXPECT_EQ(s.Q, 7.0);
    EXPECT_EQ(stations->List().Cell(1, scAzimuth), "350.00000");
}

TEST_F(TStationsForms, RenamingS1ToP1CarriesTheReadingsAndSavesTheList)
{
    writeStations({{"S1"}, {"S2"}});
    writeReadings("S1", {{"S2", "0", "100", "10"}});
    // The reading is named s1 in small letters, to show that the rename finds it whatever its
    // case.
    writeReadings("S2", {{"s1", "0", "100", "10"}, {"P9", "0", "100", "10"}});
    openStations();
    drive->pickCell("gridStazioni", 1, 1);
    drive->setText("Edit_Nome", "p1");
    dialogs.expectMessage(Yes);
    drive->pressKey(Qt::Key_Return);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith("La modifica del nome comporta il rinomino di tutte le\n"));
    // The name typed as p1 is stored in capitals.
    EXPECT_EQ(stations->List().Cell(1, scName), "P1");
    // Index 1 is the name cell of the first record. The rename has written the list by itself:
    // nothing here calls SaveStations.
    EXPECT_EQ(fileLines(stz).at(1), "P1");
    EXPECT_EQ(fileLines(foundation::StationFileName(stz, "S2")).at(1), "P1");
    // The readings file carries the station's name, so it has to move with it; otherwise P1 would
    // be without its readings.
    EXPECT_TRUE(QFileInfo::exists(foundation::StationFileName(stz, "P1")));
    EXPECT_FALSE(QFileInfo::exists(foundation::StationFileName(stz, "S1")));

    // No at the question: neither the list nor the files change.
    drive->pickCell("gridStazioni", 1, 2);
    drive->setText("Edit_Nome", "Q2");
    dialogs.expectMessage(No);
    drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(stations->List().Cell(2, scName), "S2");
    EXPECT_TRUE(QFileInfo::exists(foundation::StationFileName(stz, "S2")));
}

TEST_F(TStationsForms, NameChecksOfTheEditBar)
{
    writeStations({{"S1"}, {"S2"}});
    openStations();
    drive->pickCell("gridStazioni", 1, 2);
    // Tried on S2: "s1" differs from the existing S1 by case alone and counts as the same name,
    // and two blanks count as no name. Either entry raises one box and the list keeps its names.
    for (const char *name : {"s1", "  "}) {
        drive->setText("Edit_Nome", name);
        dialogs.expectMessage();
        drive->pressKey(Qt::Key_Return);
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{"Esiste gia una Stazione con lo stesso nome", "Nome Stazione non valido"}));
    EXPECT_EQ(stations->List().Names(), (QStringList{"S1", "S2"}));
}

// The window's own texts go through the program's translator, not through Qt's.
TEST_F(TStationsForms, TheEditBarsMessagesAreTranslated)
{
    // The fake puts "EN:" before what it translates, so the prefix on the message shows which
    // translator the text went through. It is set up before the form is opened.
    testsupport::TFakeTranslatorScope translator;
    drawing::InitTranslator(QStringLiteral("/nonexistent/terravox"), false);
    writeStations({{"S1"}, {"S2"}});
    openStations();
    drive->pickCell("gridStazioni", 1, 2);
    drive->setText("Edit_Nome", "  ");
    dialogs.expectMessage();
    drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{"EN:Nome Stazione non valido"});
}

// The readings file goes with the save of the list, never before it.
TEST_F(TStationsForms, DeletingAsksAndRemovesTheReadingsFileWithTheSave)
{
    writeStations({{"S1"}, {"S2"}, {"S3"}});
    writeReadings("S2", {{"P1", "0", "100", "10"}});
    openStations();
    drive->pickCell("gridStazioni", 1, 2);
    dialogs.expectMessage(Yes);
    drive->click("del_butt");
    // With a single row chosen the question gives its number twice.
    EXPECT_EQ(dialogs.messages(), QStringList{"Sei sicuro di cancellare le righe n° 2 ; 2?  "});
    EXPECT_EQ(stations->List().Names(), (QStringList{"S1", "S3"}));
    EXPECT_TRUE(QFileInfo::exists(foundation::StationFileName(stz, "S2")));
    stations->SaveStations();
    EXPECT_FALSE(QFileInfo::exists(foundation::StationFileName(stz, "S2")));
}

TEST_F(TStationsForms, ChoosingAStationLoadsAndDrawsItsReadings)
{
    writeStations({{"S1", "1000.000", "2000.000", "100.000", "50.00000"}, {"S2"}});
    // The orientation 50 and the reading 50 add up to an azimuth of 100, due east. With a zenith
    // of 100 the sight is level, and instrument and prism are both 1.500 high, so P1 falls 100 m
    // east of S1 at the same height: 1100, 2000, 100.
    writeReadings("S1", {{"P1", "50.00000", "100.00000", "100.000", "1.500"}});
    openReadings();
    drive->chooseItem("ComboStazione", "S1");
    EXPECT_EQ(readings->Book().ReadingCount(), 1);
    EXPECT_TRUE(cad.Calls.contains(
        "Traccia_simbolo_danome(\"SIMNN\", 0, \"\", \"nome\", \"P1\", 1100, 2000, 100, 2, 2, 1, 0, 0)"))
        << cad.Calls.join('\n').toStdString();
    // Choosing the station starts the drawing once and puts one station symbol in it, though the
    // list holds two stations. The last call gives the mouse back to the form.
    EXPECT_EQ(cad.CountOf("Nuovo_disegno"), 1);
    EXPECT_EQ(cad.Calls.filter("Traccia_simbolo_danome(\"STAZIONE\"").size(), 1);
    EXPECT_EQ(cad.Calls.last(), "set_handle_Mouse(" + receiver() + ", 41)");
}

TEST_F(TStationsForms, ZenithTypeThreeShowsHeightAndHorizontalDistance)
{
    setTop("VARIE", "TIPOZENIT@", "3");
    writeStations({{"S1"}});
    // A zenith of 90 is 81 degrees: the height difference is 100 * cos 81 = 15.643 and the
    // horizontal distance 100 * sin 81 = 98.769, which is what the two fields show.
    writeReadings("S1", {{"A", "10.00000", "90.00000", "100.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    drive->pickCell("gridbattute", 1, 1);
    EXPECT_EQ(drive->text("Edit_Zen"), "15.643");
    EXPECT_EQ(drive->text("Edit_Dist"), "98.769");
    EXPECT_EQ(drive->text("StatusPanel3"), "dH (m.)");
    // A horizontal distance of half a millimetre is stored as a horizontal sight.
    drive->setText("Edit_Dist", "0.0005");
    drive->setText("Edit_Zen", "0");
    drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(readings->Book().Cell(1, rcZenith), "100.00000");
}

TEST_F(TStationsForms, ZenithTypeFourTakesTheZenithAndTheHorizontalDistance)
{
    setTop("VARIE", "TIPOZENIT@", "4");
    writeStations({{"S1"}});
    writeReadings("S1", {{"A", "10.00000", "90.00000", "100.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    drive->pickCell("gridbattute", 1, 1);
    // A zenith of 50 is 45 degrees, so the slope distance stored is 70.711 / sin 45 = 100.000.
    drive->setText("Edit_Zen", "50");
    drive->setText("Edit_Dist", "70.711");
    drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(readings->Book().Cell(1, rcZenith), "50.00000");
    EXPECT_EQ(readings->Book().Cell(1, rcDistance), "100.000");
}

TEST_F(TStationsForms, APickGivesTheReadingToTheCursorAndRepeatedPositionsAsk)
{
    writeStations({{"S1", "0.000", "0.000", "0.000", "0.00000"}});
    // A is sighted at 100, due east, 10 m away from a station at the origin, so it stands at E 10,
    // N 0.
    writeReadings("S1", {{"A", "100.00000", "100.00000", "10.000", "0.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    drive->pickCell("gridbattute", 1, 1);
    drive->click("new_butt");
    EXPECT_EQ(drive->text("Edit_punto"), "P1");
    // A pick where A already stands: the repeated-position question, then the plan-only code.
    dialogs.expectMessage(Yes);
    // The position is A's in plan but the height is another, so the reading may be kept as a
    // plan-only one, code 2D.
    ASSERT_TRUE(cad.PressMouse(10, 0, 1.5));
    // The three rows are A, P1 and the row already opened for the next pick.
    ASSERT_EQ(readings->Book().ReadingCount(), 3);
    EXPECT_EQ(readings->Book().Cell(2, rcName), "P1");
    EXPECT_EQ(readings->Book().Cell(2, rcCode), "2D");
    EXPECT_EQ(readings->Book().Cell(2, rcHz), "100.00000");
    EXPECT_EQ(dialogs.messages(), QStringList{"Esistoni punti con le stesse coordinate planimetriche, vuoi accettarli ?"});
    ASSERT_TRUE(cad.PressMouse(0, 20, 1.5)); // the instrument's height: a horizontal sight
    EXPECT_EQ(readings->Book().Cell(3, rcName), "P2");
    EXPECT_EQ(readings->Book().Cell(3, rcZenith), "100.00000");
    EXPECT_EQ(readings->Book().Cell(3, rcDistance), "20.000");
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 253));
    // P2 has been confirmed and a fourth row opened after it; ending the input removes that one
    // and leaves A, P1 and P2.
    EXPECT_EQ(readings->Book().ReadingCount(), 3);
}

// A reading confirmed where it already stands keeps its code, unasked, though another reading
// shares its position; moved off and back onto that position, it is asked about and marked
// plan only again.
TEST_F(TStationsForms, AReadingConfirmedWhereItStandsKeepsItsCode)
{
    writeStations({{"S1", "0.000", "0.000", "0.000", "0.00000"}});
    // A and B have the same position, while C stands apart from both.
    writeReadings("S1", {{"A", "100.00000", "100.00000", "10.000"}, {"B", "100.00000", "100.00000", "10.000"},
                         {"C", "200.00000", "100.00000", "30.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    // Both readings of the pair are tried, so it makes no difference which comes first in the
    // book.
    for (int row : {2, 1}) {
        drive->pickCell("gridbattute", 1, row);
        drive->click("RETURN_BUTT");
        EXPECT_EQ(readings->Book().Cell(row, rcCode), "NN") << row;
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    drive->pickCell("gridbattute", 1, 2);
    drive->setText("Edit_Dist", "20");
    drive->click("RETURN_BUTT");
    // At 20 m B shares its position with no other reading, so it is moved without a question and
    // keeps NN.
    EXPECT_EQ(readings->Book().Cell(2, rcCode), "NN");
    dialogs.expectMessage(Yes);
    // Back at 10 m it lies on A again. This time the position has changed, so the question comes,
    // and Yes makes it plan only.
    drive->setText("Edit_Dist", "10");
    drive->click("RETURN_BUTT");
    EXPECT_EQ(dialogs.messages(), QStringList{"Esistoni punti con le stesse coordinate planimetriche, vuoi accettarli ?"});
    EXPECT_EQ(readings->Book().Cell(2, rcCode), "2D");
}

// The code list shows the code of the row clicked, none when it has none: "Conferma" on a
// reading without a code leaves it without one, whatever the row shown before held.
TEST_F(TStationsForms, TheCodeListShowsTheRowsCodeOrNone)
{
    writeStations({{"S1", "0.000", "0.000", "0.000", "0.00000"}});
    // Written by hand because writeReadings gives NN to all its readings, while B needs an empty
    // code.
    QStringList cells = {"1", "A", "100.00000", "100.00000", "10.000", "0.000", "2D", "",
                         "2", "B", "200.00000", "100.00000", "30.000", "0.000", "", ""};
    testsupport::writeBytes(foundation::StationFileName(stz, "S1"), linesOf(cells));
    openReadings(false);
    readings->SelectStationByName("S1");
    drive->pickCell("gridbattute", 1, 1);
    EXPECT_EQ(drive->text("Combo_codice"), "2D");
    // Going from the row with 2D to the one without a code is the case that matters: a list left
    // on 2D would hand that code to B when the row is confirmed.
    drive->pickCell("gridbattute", 1, 2);
    EXPECT_EQ(drive->text("Combo_codice"), "");
    drive->click("RETURN_BUTT");
    EXPECT_EQ(readings->Book().Cell(2, rcCode), "");
    EXPECT_EQ(readings->Book().Cell(1, rcCode), "2D");
}

TEST_F(TStationsForms, OriginDialogAnswersTheFirstStationUntouched)
{
    // The answer counts from 1, while pickRow counts from 0: index 2 is S3, answered as 3. With no
    // dialog touched the first station is chosen, and an empty list gives -1 without a dialog, as
    // none is expected for it.
    int row = 0;
    dialogs.expectForm("dialogo_scelta_stazione", [](QDialog &d) {
        testsupport::FormDriver dd(&d);
        dd.click("BitBtn1");
    });
    row = ChooseOriginStation({"S1", "S2", "S3"}, {"", "", ""}, nullptr);
    EXPECT_EQ(row, 1);
    dialogs.expectForm("dialogo_scelta_stazione", [](QDialog &d) {
        testsupport::FormDriver dd(&d);
        dd.pickRow("ListSTAZIONI", 2);
        dd.click("BitBtn1");
    });
    EXPECT_EQ(ChooseOriginStation({"S1", "S2", "S3"}, {"", "", ""}, nullptr), 3);
    EXPECT_EQ(ChooseOriginStation({}, {}, nullptr), -1);
}

TEST_F(TStationsForms, ActiveStationsNegateTheOthersInTheGridOnly)
{
    writeStations({{"S1"}, {"S2"}, {"S3"}});
    openStations();
    // The sign of the number is a mark in the grid, so the file is compared byte for byte to show
    // that the choice does not reach it.
    const QByteArray before = testsupport::readBytes(stz);
    dialogs.expectForm("DialogoselStaz", [](QDialog &d) {
        testsupport::FormDriver dd(&d);
        // Items count from 0, so this ticks S2. The others get -1 and -3, with their own number
        // still readable in them.
        dd.tickItem("Lista_Stazioni", 1);
        dd.click("BitBtn1");
    });
    ShowActiveStations(stations->List(), stations.get());
    EXPECT_EQ(stations->List().Cell(1, scNumber), "-1");
    EXPECT_EQ(stations->List().Cell(2, scNumber), "2");
    EXPECT_EQ(stations->List().Cell(3, scNumber), "-3");
    EXPECT_EQ(testsupport::readBytes(stz), before);
}

TEST_F(TStationsForms, OrientationAloneThroughTheRotoTranslationForm)
{
    writeStations({{"S1", "0.000", "0.000", "0.000", "30.00000"}});
    writeReadings("S1", {{"A", "0.00000", "100.00000", "50.000"}, {"B", "100.00000", "100.00000", "50.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    dialogs.expectForm("FormRuotaTrasla", [](QDialog &d) {
        testsupport::FormDriver drive(&d);
        drive.tick("TipoCalcolo1");
        // With the orientation alone to be found, the first point is not needed and its list is
        // disabled.
        EXPECT_FALSE(d.findChild<QComboBox *>("ScrollPunto0")->isEnabled());
        EXPECT_TRUE(d.findChild<QCheckBox *>("CheckAngolo")->isChecked());
        drive.chooseItem("ScrollPunto1", "A");
        EXPECT_EQ(drive.text("edit_azimut"), "0.00000");
        // A's true position is due east of the station.
        drive.setText("E11", "50");
        drive.setText("N11", "0");
        drive.click("BitBtn1");
    });
    drive->click("butt_Ruota_trasla");
    // A lies at an azimuth of 100 from the station and was read at 0, so the orientation is 100 -
    // 0 = 100, in place of the 30 stored. The stations list and the active station of the book
    // must both have it.
    EXPECT_EQ(stations->List().Cell(1, scAzimuth), "100.00000");
    EXPECT_EQ(readings->Book().ActiveStation().azimuth, 100.0);
}

// The readings book asks to save, on closing and on a change of station, only when a save would
// write something new: the readings, or the stations list after a station was corrected here.
TEST_F(TStationsForms, TheSaveQuestionComesOnlyAfterAChange)
{
    // An action may raise boxes of its own, such as the one for a deletion; it queues the answers
    // itself, so that the save question is counted apart from them.
    const struct {
        const char *name;
        std::function<void(TStationsForms &)> act;
        bool asks;
    } cases[] = {
        {"nothing", [](TStationsForms &) {}, false},
        {"a row looked at", [](TStationsForms &f) { f.drive->pickCell("gridbattute", 1, 2); }, false},
        {"a new reading given up",
         [](TStationsForms &f) {
             // The row was opened and dropped again, so the book is as it was and there is nothing
             // to ask.
             f.drive->click("new_butt");
             ASSERT_TRUE(f.cad.SendCode(f.cad.InputReceiver, 253));
         },
         false},
        {"a reading confirmed as it was",
         [](TStationsForms &f) {
             // Confirming writes the same values back, which does not count as a change.
             f.drive->pickCell("gridbattute", 1, 1);
             f.drive->click("RETURN_BUTT");
         },
         false},
        {"a distance changed",
         [](TStationsForms &f) {
             f.drive->pickCell("gridbattute", 1, 1);
             f.drive->setText("Edit_Dist", "60");
             f.drive->pressKey(Qt::Key_Return);
         },
         true},
        {"a reading deleted",
         [](TStationsForms &f) {
             f.drive->pickCell("gridbattute", 1, 2);
             f.dialogs.expectMessage(Yes);
             f.drive->pressKey(Qt::Key_Delete);
         },
         true},
        {"the station oriented",
         [](TStationsForms &f) {
             // The odd case of the table: the change is in the stations list and the readings stay
             // as they are.
             f.dialogs.expectForm("FormRuotaTrasla", [](QDialog &d) {
                 testsupport::FormDriver drive(&d);
                 drive.tick("TipoCalcolo1");
                 drive.chooseItem("ScrollPunto1", "A");
                 drive.setText("E11", "50");
                 drive.setText("N11", "0");
                 drive.click("BitBtn1");
             });
             f.drive->click("butt_Ruota_trasla");
         },
         true},
    };
    for (const auto &k : cases) {
        for (const bool byClosing : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (byClosing ? ", closed" : ", another station"));
            // The files are written again for each pass, as a pass that saved would otherwise
            // change what the next one starts from.
            writeStations({{"S1", "0.000", "0.000", "0.000", "0.00000"}, {"S2"}});
            writeReadings("S1", {{"A", "0.00000", "100.00000", "50.000"}, {"B", "100.00000", "100.00000", "50.000"}});
            const QByteArray readingsBefore = testsupport::readBytes(foundation::StationFileName(stz, "S1"));
            const QByteArray stationsBefore = testsupport::readBytes(stz);
            openReadings(false);
            drive->chooseItem("ComboStazione", "S1");
            ASSERT_EQ(readings->Book().ReadingCount(), 2);
            k.act(*this);
            // Taken after the action, so that the boxes it raised itself are not counted as the
            // save question.
            const qsizetype shown = dialogs.shown().size();
            // Closing saves on "Sì"; a change of station is answered "No".
            const int answer = byClosing ? Yes : No;
            // The answer is queued where the question is due and nowhere else, so an unexpected
            // question has no answer waiting for it.
            if (k.asks)
                dialogs.expectMessage(answer);
            if (byClosing)
                readings->close();
            else
                drive->chooseItem("ComboStazione", "S2");
            EXPECT_EQ(dialogs.shown().size(), shown + (k.asks ? 1 : 0));
            if (k.asks)
                EXPECT_EQ(dialogs.messages().last(), "Vuoi salvare le modifiche ?");
            EXPECT_TRUE(dialogs.allUsed());
            const bool saved = k.asks && answer == Yes;
            // After a save just the file that was changed may differ. A distance changed and saved
            // alters the readings file and leaves the stations alone; the station oriented and
            // saved does the opposite. Without a save both stay as they were.
            EXPECT_EQ(testsupport::readBytes(foundation::StationFileName(stz, "S1")) == readingsBefore,
                      !saved || QLatin1String(k.name) == QLatin1String("the station oriented"));
            EXPECT_EQ(testsupport::readBytes(stz) == stationsBefore, !saved || QLatin1String(k.name) != QLatin1String("the station oriented"));
            // A change of station leaves the window open, so it is put away before the next pass
            // opens its own.
            readings->hide();
        }
    }
}

// Over an empty grid the edit bar shows no reading: not the last station's, not the last
// project's.
TEST_F(TStationsForms, TheEditBarOfAnEmptyBookShowsNoReading)
{
    writeStations({{"S1"}, {"S2"}});
    writeReadings("S1", {{"A", "50.00000", "90.00000", "100.000", "1.800"}});
    openReadings(false);
    // The state of no reading: no name, no code, a level sight with zenith 100, and the prism
    // height of the default field, which is compared with that field because its value is the
    // form's own.
    const auto expectNoReading = [this] {
        EXPECT_EQ(drive->text("Edit_punto"), "");
        EXPECT_EQ(drive->text("Edit_az"), "0.00000");
        EXPECT_EQ(drive->text("Edit_Zen"), "100.00000");
        EXPECT_EQ(drive->text("Edit_Dist"), "0.000");
        EXPECT_EQ(drive->text("edit_Hpr"), drive->text("edit_Hpr_default"));
        EXPECT_EQ(drive->find<QComboBox>("Combo_codice")->currentIndex(), -1);
        EXPECT_EQ(drive->text("Edit_Tx"), "");
        EXPECT_EQ(drive->text("label_riga"), "0/0");
    };
    drive->chooseItem("ComboStazione", "S1");
    drive->pickCell("gridbattute", 1, 1);
    // Makes sure the bar did show reading A; without this the empty bar tested next would prove
    // nothing.
    ASSERT_EQ(drive->text("Edit_punto"), "A");
    ASSERT_EQ(drive->text("Edit_Dist"), "100.000");
    // S2 has no readings file, so its book is empty.
    drive->chooseItem("ComboStazione", "S2");
    ASSERT_EQ(readings->Book().ReadingCount(), 0);
    expectNoReading();

    // Another project's book, bound as the menu command binds it.
    drive->chooseItem("ComboStazione", "S1");
    ASSERT_EQ(drive->text("Edit_punto"), "A");
    readings->close();
    const QString other = dir.filePath("ALTRO.STZ");
    testsupport::writeBytes(other, linesOf({"1", "X1", "1.500", "760.000", "20.000", "0.000", "0.000", "0.000", "0.00000", ""}));
    // The same two forms are bound to the other file instead of being made anew, since it is what
    // they keep from the first project that is tested. The stations come first, as the book refers
    // to them.
    stations->ResetForFile(other, nullptr, true);
    stations->LoadStations(false);
    readings->ResetForFile(other, stations.get(), false, points.get());
    readings->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(readings.get()));
    expectNoReading();
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TStationsForms, RenumberingAsksAndTextFilesAreRefused)
{
    writeStations({{"S1"}});
    writeReadings("S1", {{"A", "0.00000", "100.00000", "50.000"}, {"B", "100.00000", "100.00000", "50.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    dialogs.expectMessage(Yes);
    drive->click("Butt_Rinomina");
    EXPECT_EQ(dialogs.messages().last(), "Vuoi rinominare i punti ?");
    EXPECT_EQ(readings->Book().Cell(1, rcName), "P1");
    EXPECT_EQ(readings->Book().Cell(2, rcName), "P2");
    // The next free number after P1 and P2.
    EXPECT_EQ(readings->findChild<QSpinBox *>("SPin_sezioni")->value(), 3);

    const QString txt = dir.filePath("letture.TXT");
    testsupport::writeBytes(txt, "X;1;100;5;0\r\n");
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, txt);
    // The input form comes before the format is looked at, so it needs an answer even though the
    // file is then refused.
    dialogs.expectForm("dlg_input_reale", [](QDialog &d) { testsupport::FormDriver(&d).click("OKBtn"); });
    dialogs.expectMessage();
    drive->click("butt_inportPunti");
    EXPECT_EQ(dialogs.messages().last(), "Formato non supportato");
    EXPECT_EQ(readings->Book().ReadingCount(), 2);
}

TEST_F(TStationsForms, ImportTakesTheReadingsOfAStationWhoseNameHoldsADot)
{
    // The name makes the path end in something that looks like a file extension, which must not
    // decide how the file is read.
    writeStations({{"S1"}, {"100.5"}});
    writeReadings("S1", {{"A", "0.00000", "100.00000", "50.000"}});
    writeReadings("100.5", {{"B", "100.00000", "100.00000", "20.000"}, {"C", "200.00000", "100.00000", "30.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, foundation::StationFileName(stz, "100.5"));
    dialogs.expectForm("dlg_input_reale", [](QDialog &d) { testsupport::FormDriver(&d).click("OKBtn"); });
    drive->click("butt_inportPunti");
    EXPECT_TRUE(dialogs.allUsed());
    // The A already in the book and the two readings of the other station.
    ASSERT_EQ(readings->Book().ReadingCount(), 3);
    EXPECT_EQ(readings->Book().Cell(2, rcName), "B");
    EXPECT_EQ(readings->Book().Cell(3, rcName), "C");
}

// The readings book's "Importa" names every line it leaves out: a UTF-8 file with its mark
// (the mark is no part of the first name, "Città" reads as written), a zenith that does not
// read, a name the book holds, a last line cut short; and another station's file with a
// record whose distance does not read and a record cut by the end of the file.
TEST_F(TStationsForms, ImportOfReadingsNamesTheLinesItLeavesOut)
{
    writeStations({{"S1"}, {"S2"}});
    writeReadings("S1", {{"A", "0.00000", "100.00000", "50.000"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    const QString csv = dir.filePath("letture.CSV");
    testsupport::writeBytes(csv, "\xEF\xBB\xBFP1;10;100;50;1.5;;uno\r\n"
                                 "P2;20;1O0;50;1.5;;due\r\n"
                                 "Citt\xC3\xA0;30;100;50;1.5;;tre\r\n"
                                 "A;40;100;50;1.5;;gia\r\n"
                                 "P5;50;100;5");
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, csv);
    dialogs.expectForm("dlg_input_reale", [](QDialog &d) { testsupport::FormDriver(&d).click("OKBtn"); });
    dialogs.expectMessage();
    drive->click("butt_inportPunti");
    ASSERT_TRUE(dialogs.allUsed());
    // The five lines are all accounted for, two imported and three named with their reason. The
    // path of the file stands above the list of lines.
    EXPECT_EQ(dialogs.messages().last(), "Letture importate: 2\nRighe del file non importate: 3\n" + csv
                                             + "\nRiga 2: numeri non leggibili\nRiga 4: Esiste gia un punto con lo stesso codice"
                                               "\nRiga 5: numeri non leggibili");
    ASSERT_EQ(readings->Book().ReadingCount(), 3);
    EXPECT_EQ(readings->Book().Cell(2, rcName), "P1");
    EXPECT_EQ(readings->Book().Cell(3, rcName), QString::fromUtf8("Città"));

    // Another station's file: record 2's distance does not read, record 3 is cut short.
    writeReadings("S2", {{"B", "100.00000", "100.00000", "20.000"}, {"C", "200.00000", "100.00000", "2x.000"}});
    const QString s2 = foundation::StationFileName(stz, "S2");
    testsupport::writeBytes(s2, testsupport::readBytes(s2) + "3\r\nD\r\n300.00000\r\n");
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, s2);
    dialogs.expectForm("dlg_input_reale", [](QDialog &d) { testsupport::FormDriver(&d).click("OKBtn"); });
    dialogs.expectMessage();
    drive->click("butt_inportPunti");
    ASSERT_TRUE(dialogs.allUsed());
    const QString told = dialogs.messages().last();
    // Lines are counted here, not readings: the 8 of C and the 3 of D make 11.
    EXPECT_TRUE(told.startsWith("Letture importate: 1\nRighe del file non importate: 11\n")) << told.toStdString();
    EXPECT_TRUE(told.contains("Riga 13: numeri non leggibili")) << told.toStdString();
    EXPECT_TRUE(told.contains("Riga 17: lettura incompleta alla fine del file")) << told.toStdString();
    // B joins the three readings left by the first import.
    ASSERT_EQ(readings->Book().ReadingCount(), 4);
    EXPECT_EQ(readings->Book().Cell(4, rcName), "B");
}

TEST_F(TStationsForms, OrientingTheCurrentStationOnAFarPoint)
{
    writeStations({{"S1", "100.000", "100.000"}});
    openStations();
    drive->pickCell("gridStazioni", 1, 1);
    dialogs.expectForm("Dialogo_OrientaStaz", [](QDialog &d) {
        testsupport::FormDriver drive(&d);
        drive.setText("Est", "200");
        drive.setText("Nord", "100");
        drive.setText("Azimut", "350");
        drive.click("BitBtn1");
    });
    drive->click("Butt_Orienta");
    // The point lies due east of the station, at an azimuth of 100, and was read at 350: 100 - 350
    // = -250, and one full circle of 400 more gives 150.
    EXPECT_EQ(stations->List().Cell(1, scAzimuth), "150.00000");
    // "Annulla" leaves the station as it is.
    dialogs.expectForm("Dialogo_OrientaStaz", [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn2"); });
    drive->click("Butt_Orienta");
    EXPECT_EQ(stations->List().Cell(1, scAzimuth), "150.00000");
}

TEST_F(TStationsForms, StationsCopiedFromAnotherProject)
{
    writeStations({{"S1"}});
    QTemporaryDir other;
    const QString otherStz = other.filePath("ALTRO.STZ");
    // The project file may be empty: it is the one chosen in the file dialog, and the stations
    // come from the .STZ of the same name beside it.
    testsupport::writeBytes(other.filePath("ALTRO.TOP"), "");
    testsupport::writeBytes(otherStz, linesOf({"1", "A", "1.500", "760.000", "20.000", "5.000", "6.000", "7.000", "0.00000", "",
                                               "2", "S1", "1.500", "760.000", "20.000", "0.000", "0.000", "0.000", "0.00000", ""}));
    openStations();
    dialogs.expectMessage(Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, other.filePath("ALTRO.TOP"));
    dialogs.expectForm("DialogogCopiaStaz", [this](QDialog &d) {
        testsupport::FormDriver drive(&d);
        drive.click("ToolButton1"); // all: S1 clashes with this project's S1
        // The answer has to be queued before the click, as the message comes up during it.
        dialogs.expectMessage();
        drive.click("ToolButton3");
        // A clash of names leaves the dialog open, so the choice can be changed.
        EXPECT_TRUE(d.isVisible());
        // Index 1 is S1, second in the other project's file. Without it the copy goes through with
        // A alone.
        drive.tickItem("Lista_Stazioni", 1, false);
        drive.click("ToolButton3");
    });
    drive->click("butt_caricaLibrettoSecondario");
    EXPECT_EQ(dialogs.messages().last(), "Esiste nel progetto una stazione con il nome : S1\nModificare il nome della destinazione !");
    EXPECT_EQ(stations->List().Names(), (QStringList{"S1", "A"}));
    EXPECT_EQ(stations->List().Cell(2, scE), "5.000");
}

// Another project's stations whose numbers do not read are told before they are offered, as
// the project's own are: the loader's message names the line.
TEST_F(TStationsForms, StationsOfAnotherProjectThatDoNotReadAreTold)
{
    writeStations({{"S1"}});
    QTemporaryDir other;
    const QString otherStz = other.filePath("ALTRO.STZ");
    testsupport::writeBytes(other.filePath("ALTRO.TOP"), "");
    testsupport::writeBytes(otherStz, linesOf({"1", "A", "1.500", "760.000", "20.000", "5.x00", "6.000", "7.000", "0.00000", ""}));
    openStations();
    dialogs.expectMessage(Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, other.filePath("ALTRO.TOP"));
    dialogs.expectMessage();
    // The dialog is still offered after the message; giving it up leaves this project's list as it
    // was.
    dialogs.expectForm("DialogogCopiaStaz", [](QDialog &d) { d.reject(); });
    drive->click("butt_caricaLibrettoSecondario");
    ASSERT_TRUE(dialogs.allUsed());
    const QString told = dialogs.messages().last();
    EXPECT_TRUE(told.contains("danneggiato") && told.contains("riga 6")) << told.toStdString();
    EXPECT_EQ(stations->List().Names(), QStringList{"S1"});
}

// Mended: the readings of the stations copied from another project were written at once, so
// "No" on closing left readings files of stations never filed. They are there for the readings
// book meanwhile, and go with the copy given up; "Sì" files them with the stations.
TEST_F(TStationsForms, StationsCopiedThenGivenUpLeaveNoReadings)
{
    writeStations({{"S1"}});
    QTemporaryDir other;
    testsupport::writeBytes(other.filePath("ALTRO.TOP"), "");
    testsupport::writeBytes(other.filePath("ALTRO.STZ"), linesOf({"1", "A", "1.500", "760.000", "20.000", "5.000", "6.000", "7.000", "0.00000", ""}));
    testsupport::writeBytes(foundation::StationFileName(other.filePath("ALTRO.STZ"), "A"),
                            linesOf({"1", "S1", "0", "100", "10", "0.000", "NN", ""}));
    // The order matters: after No the folder is as it was, with S1 alone, so the second pass can
    // copy A again. The other way round A would already be in the project and the copy would clash
    // with it.
    for (const auto answer : {No, Yes}) {
        openStations();
        dialogs.expectMessage(Yes);
        dialogs.expectFile(platform::dialogs::Kind::OpenFile, other.filePath("ALTRO.TOP"));
        dialogs.expectForm("DialogogCopiaStaz", [](QDialog &d) {
            testsupport::FormDriver drive(&d);
            drive.click("ToolButton1"); // all
            drive.click("ToolButton3");
        });
        drive->click("butt_caricaLibrettoSecondario");
        ASSERT_TRUE(dialogs.allUsed());
        ASSERT_EQ(stations->List().Names(), (QStringList{"S1", "A"}));
        // The readings of A are already on disk while the stations list is not saved yet, so that
        // the readings book can open them.
        EXPECT_EQ(fileLines(foundation::StationFileName(stz, "A")).value(1), "S1");
        dialogs.expectMessage(answer);
        stations->close();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_FALSE(stations->isVisible());
        // Nothing hidden stays behind either way (old copies, a journal).
        EXPECT_EQ(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList{});
        if (answer == No) {
            EXPECT_FALSE(QFileInfo::exists(foundation::StationFileName(stz, "A"))) << "the copy given up";
            // Ten lines are one station.
            EXPECT_EQ(fileLines(stz).size(), 10) << "S1 alone filed";
        } else {
            // Index 11 is the name cell of the second record. value() gives an empty string if the
            // file is too short, so the check fails instead of reading past the end.
            EXPECT_EQ(fileLines(stz).value(11), "A");
            EXPECT_EQ(fileLines(foundation::StationFileName(stz, "A")).value(1), "S1");
        }
    }
}

TEST_F(TStationsForms, ReadingsInputStartsWithItsArgumentsAndTheDrawingCanBeReopened)
{
    writeStations({{"S1"}});
    openReadings(false);
    readings->SelectStationByName("S1");
    drive->click("new_butt");
    EXPECT_EQ(cad.CallsOf("Inizia_Input_Punti"),
              QStringList{"Inizia_Input_Punti(" + receiver() + ", -1, 0, 1000000, 40, \"Inserimento Punto\", \"Nuovo punto\")"});
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 253));
    EXPECT_EQ(readings->InputMode(), 0);
    // The button had added a row without a name, and ending the input takes it out again.
    EXPECT_EQ(readings->Book().ReadingCount(), 0); // the unnamed row went
    cad.Calls.clear();
    // Code 255 asks for the drawing again: one call opens it, with an empty second argument.
    ASSERT_TRUE(cad.SendCode(cad.InputReceiver, 255));
    ASSERT_EQ(cad.CallsOf("Apri_disegno").size(), 1);
    EXPECT_TRUE(cad.CallsOf("Apri_disegno").first().contains(".WCP\", \"\")"));
}

TEST_F(TStationsForms, PointsDraggedBothWaysBetweenTheBooks)
{
    writeStations({{"S1", "0.000", "0.000", "0.000", "0.00000"}});
    writeReadings("S1", {{"A", "100.00000", "100.00000", "10.000", "1.500"}, {"B", "200.00000", "100.00000", "30.000", "1.500"}});
    points->ResetForFile(dir.filePath("RIL.ENQ"), false);
    // Q1 is placed 20 m north of S1, a position that none of its readings has.
    points->AddPoint("Q1", 0, false, QString(), 0, 20, 0);
    points->AddPoint("Q2", 0, false, QString(), 10, 0, 0); // where A stands
    openReadings(false);
    readings->SelectStationByName("S1");
    // Plays a drag by hand: the rows are encoded as the grids do it, then an enter and a drop
    // event are sent to the viewport, where an item view gets them. The events do not own the
    // data, so it is held here until both are handled.
    auto drop = [](QAbstractItemView *grid, const TDraggedRows &rows) {
        std::unique_ptr<QMimeData> data(EncodeDraggedRows(rows));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &dropped);
        return dropped.isAccepted();
    };
    // From the points book: Q1 becomes a reading, Q2 is refused where A stands.
    dialogs.expectMessage();
    // The drop is accepted as a whole though one of the two rows is refused: Q2 gives the box, Q1
    // becomes row 3, and as it lies due north its reading is 0.
    ASSERT_TRUE(drop(readings->gridbattute(), {"gridENQ", "TFormCoord", {1, 2}}));
    EXPECT_EQ(dialogs.messages(), QStringList{"Esiste gia un punto con le stesse coordinate"});
    ASSERT_EQ(readings->Book().ReadingCount(), 3);
    EXPECT_EQ(readings->Book().Cell(3, rcName), "Q1");
    EXPECT_EQ(readings->Book().Cell(3, rcHz), "0.00000");
    // To the points book: the reading arrives as the point it reads.
    points->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(points.get()));
    // Row 2 is B.
    ASSERT_TRUE(drop(points->gridENQ(), {"gridbattute", "TFormBattute", {2}}));
    const int row = points->RowOfPointName("B");
    ASSERT_GE(row, 1);
    // B was read at 200, due south, 30 m away from a station at the origin, so its N is -30.
    EXPECT_EQ(points->Book().Cell(row, colN), "-30.000");
    points->hide();
}

TEST_F(TStationsForms, EveryZenithTypeShowsAndTakesBackTheStoredReading)
{
    struct Case {
        const char *type;
        const char *A, *Z, *D; // what the edit bar shows for Hz 50, z 90, s 100
        const char *caption;   // over the zenith edit
    } cases[] = {
        {"0", "50.00000", "90.00000", "100.000", "Zenit"},
        {"1", "50.00000", "0.15838", "100.000", "Pend."},
        {"2", "50.00000", "15.83844", "100.000", "Pend. %"},
        {"3", "50.00000", "15.643", "98.769", "dH (m.)"},
        {"4", "50.00000", "90.00000", "98.769", "Zenit. (m.)"},
        {"5", "69.840", "69.840", "15.643", "No (m.)"},
    };
    for (const Case &c : cases) {
        // Set before the forms are made, so each type is tried on new ones.
        setTop("VARIE", "TIPOZENIT@", c.type);
        writeStations({{"S1"}});
        writeReadings("S1", {{"A", "50.00000", "90.00000", "100.000"}});
        openReadings(false);
        readings->SelectStationByName("S1");
        drive->pickCell("gridbattute", 1, 1);
        EXPECT_EQ(drive->text("Edit_az"), c.A) << c.type;
        EXPECT_EQ(drive->text("Edit_Zen"), c.Z) << c.type;
        EXPECT_EQ(drive->text("Edit_Dist"), c.D) << c.type;
        EXPECT_EQ(drive->text("StatusPanel3"), c.caption) << c.type;
        // Confirming what is shown gives the stored reading back (within the shown decimals).
        drive->setText("Edit_punto", "A");
        drive->pressKey(Qt::Key_Return);
        const TSurveyReading r = readings->Book().GetReadingRow(1);
        // The tolerance covers the rounding of the fields: for some types the angles are computed
        // back from lengths shown to three decimals.
        EXPECT_NEAR(r.horizontalReading, 50, 2e-3) << c.type;
        EXPECT_NEAR(r.zenith, 90, 2e-3) << c.type;
        EXPECT_NEAR(r.slopeDistance, 100, 2e-3) << c.type;
        readings->hide();
        // The book goes first, as it holds the pointer to the stations list.
        readings.reset();
        stations.reset();
    }
}

// One reading deleted or inserted moves the grid's rows (renumbered below) rather than reading
// the book anew: no reset of the grid, whose current row stays where the book has it.
TEST_F(TStationsForms, OneRowInOrOutMovesTheGridRowsWithoutReadingTheBookAnew)
{
    writeStations({{"S1"}});
    writeReadings("S1", {{"A", "10", "100", "10"}, {"B", "20", "100", "10"}, {"C", "30", "100", "10"}, {"D", "40", "100", "10"}});
    openReadings(false);
    drive->chooseItem("ComboStazione", "S1");
    auto *grid = drive->find<QTableView>("gridbattute");
    // Connected after the station is chosen, so a reset from loading its readings is not counted.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    // Reads a grid column from top to bottom: 0 holds the row numbers, 1 the names.
    const auto column = [grid](int c) {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, c).data().toString();
        return texts;
    };
    drive->pickCell("gridbattute", 1, 2);
    dialogs.expectMessage(Yes);
    drive->click("del_butt");
    EXPECT_EQ(column(1), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    // With B gone, C moves up into its row, which stays current, so the edit bar shows C and the
    // label 2/3.
    EXPECT_EQ(drive->text("Edit_punto"), "C");
    EXPECT_EQ(drive->text("label_riga"), "2/3");
    // A new row after C, then given up: out again.
    drive->click("new_butt");
    EXPECT_EQ(column(1), (QStringList{"A", "C", "", "D"}));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3", "4"}));
    // The model counts from 0, so this is the third row, the new one.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // Pressed a second time while the new row is open, the same button gives the row up.
    drive->click("new_butt");
    EXPECT_EQ(column(1), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(readings->Book().ReadingCount(), 3);
    // Covers the deletion, the insertion and the row given up together.
    EXPECT_EQ(resets.count(), 0);
}
