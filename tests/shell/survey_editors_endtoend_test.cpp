// The survey's editors on the CAD module, opened from the menus on a project that has their data:
// closed again as they came they ask nothing and write nothing (a save question with no change
// behind it teaches users to answer without reading, and a "Sì" to the stations list's rewrote
// the project's ".STZ", ".ENQ", ".IDX" and ".STM"); so do the road's grade lines, sections book and
// section editor; a reading needs a station; a traverse opened again shows its state at once.
#include "foundation/core/TOPOGTYPES.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_VERTPOL.h"
#include "survey/forms/form_battute.h"
#include "list_windows.h"
#include "program_on_module.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointF>
#include <QTest>
#include <QWindow>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using testsupport::FormDriver;

namespace {

// Stations A, B, C with A's readings, a points book, a traverse over the stations, an offset
// set, a contour, a 3D model and a constrained edge.
void layOutSurvey(const QString &base)
{
    shelltest::listwindows::writeStations(base);
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "A"),
                            shelltest::listwindows::lines({"1", "P1", "50.00000", "100.00000", "35.210", "1.500", "", ""}));
    testsupport::writeBytes(base + ".ENQ",
                            shelltest::listwindows::lines({"1", "P1", "1000.000", "2000.000", "100.000", "", "PUNTO", //
                                                           "2", "P2", "1030.000", "2000.000", "101.000", "", "PUNTO", //
                                                           "3", "P3", "1030.000", "2040.000", "102.000", "", "PUNTO"}));
    testsupport::writeBytes(base + ".POLTPG", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=T1\r\nTIPO1=Plano altimetrica\r\n"
                                              "[VERTICI@T1]\r\nNUMERO=3\r\nVertice@1=A\r\nVertice@2=B\r\nVertice@3=C\r\n"
                                              "Distanza Av@1=100.000\r\nLettura Av@1=100.00000\r\n"
                                              "Distanza Ind@2=100.000\r\nLettura In@2=300.00000\r\n"
                                              "Distanza Av@2=100.000\r\nLettura Av@2=100.00000\r\n"
                                              "Distanza Ind@3=100.000\r\nLettura In@3=300.00000\r\n");
    testsupport::writeBytes(base + ".TOPOGRAFIA", "[LISTASQUADRI]\r\nSQUADRO@0=P1 , P2\r\n"
                                                  "[SQUADRO@P1 , P2]\r\nNUM@=1\r\nV1@=P1\r\nV2@=P2\r\nAngoloCorr@=0.00000\r\n"
                                                  "No1=1\r\nPunto1=Q1\r\nDistanza1=10.000\r\nSquadro1=5.000\r\nDescrizione1=spigolo\r\n");
    testsupport::writeBytes(base + ".ARE", shelltest::listwindows::areasFile({{"Lotto", "POLIGONO", "corte"}}, 3, "NERA CONTINUA"));
    testsupport::writeBytes(base + ".MODELLI3D", shelltest::listwindows::areasFile({{"M", "Modello3D", "Piazzale"}}, 3, "ROSSA TRATTO"));
    testsupport::writeBytes(base + ".VIN", "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n");
    // A road axis with three sections whose project levels are those of its grade line.
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                           "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==400.000,0.000,0.000\r\n");
    QByteArray sez = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n";
    for (int i = 1; i <= 3; ++i) {
        const double p = 200.0 * (i - 1);
        sez += QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=10.000\r\nE2=%2\r\nN2=-10.000\r\n"
                              "Asse=Strada\r\nProgr.=%2\r\nOrigine=10.000\r\nQUOTA_T=%3\r\nQUOTA_P=%4\r\nFLAG_QUOTE=3\r\n"
                              "[TERRENO%1]\r\nNUM@=2\r\nNo@1=1\r\nPROG@1=-10.000\r\nQUOTA@1=%3\r\nNo@2=2\r\nPROG@2=10.000\r\nQUOTA@2=%3\r\n")
                   .arg(i)
                   .arg(p, 0, 'f', 3)
                   .arg(99.0 + i, 0, 'f', 3)
                   .arg(100.0 + p / 100.0, 0, 'f', 3)
                   .toLatin1();
    }
    testsupport::writeBytes(base + ".SEZ", sez);
}

// The grade line of the road axis on layer 1, 100 at 0 rising to 104 at 400.
void layOutGradeLine(shell::Tmainform &w)
{
    const QString layer = w.LayerMenu()->actions().value(1)->text();
    testsupport::writeBytes(w.BaseName() + ".LIV", "[Strada@" + layer.toLatin1()
                                                       + "]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n");
}

// Every file of the project's folder and what it holds, but the listings and drawings the
// editors keep for themselves.
std::map<QString, QByteArray> projectFiles(const QString &base)
{
    std::map<QString, QByteArray> out;
    const QFileInfo info(base);
    for (const QFileInfo &f : QDir(info.absolutePath()).entryInfoList(QDir::Files))
        if (f.suffix().compare(QStringLiteral("DXF"), Qt::CaseInsensitive) != 0 &&
            f.suffix().compare(QStringLiteral("DIS"), Qt::CaseInsensitive) != 0)
            out[f.fileName()] = testsupport::readBytes(f.absoluteFilePath());
    return out;
}

struct TCloseCase {
    const char *name;
    const char *action;
    // From the menu's window to the editor that is closed (the menu's window when empty).
    std::function<QWidget *(shell::Tmainform &)> open;
};

QWidget *shown(shell::Tmainform &w, const char *editor)
{
    QWidget *e = w.Editors().Editor(QString::fromLatin1(editor));
    return e && e->isVisible() ? e : nullptr;
}

// A list whose button opens the current row in its vertices editor.
std::function<QWidget *(shell::Tmainform &)> throughList(const char *list, const char *button, const char *editor)
{
    return [=](shell::Tmainform &w) -> QWidget * {
        QWidget *l = shown(w, list);
        if (!l)
            return nullptr;
        FormDriver(l).click(QString::fromLatin1(button));
        return shown(w, editor);
    };
}

const TCloseCase kUnchanged[] = {
    {"stations list", "InputModificasezioni1", [](shell::Tmainform &w) { return shown(w, "TFormStazioni"); }},
    {"offsets", "MenuSquadri1", [](shell::Tmainform &w) { return shown(w, "TFormSquadri"); }},
    {"traverses list", "DefTopPol", [](shell::Tmainform &w) { return shown(w, "TFormPoligTopog"); }},
    {"traverse vertices", "TopPolVert",
     [](shell::Tmainform &w) -> QWidget * {
         QWidget *list = shown(w, "TFormPoligTopog");
         if (!list)
             return nullptr;
         FormDriver(list).click(QStringLiteral("esci_butt"));
         return shown(w, "TFormVERTPOL");
     }},
    {"constrained edges", "Vincolispigoli1", [](shell::Tmainform &w) { return shown(w, "TFormlinee_discont"); }},
    {"contour vertices", "Vertici2", throughList("TFormAree", "butt_FormVerticiArea", "TFormVertici_aree")},
    {"model vertices", "Modelli3DDTM", throughList("TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D")},
    {"grade lines", nullptr,
     [](shell::Tmainform &w) -> QWidget * {
         w.SelectLayer(1);
         layOutGradeLine(w);
         w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
         return throughList("TFormPolig", "butt_FormVerticiAssi", "TFormMODLIV")(w);
     }},
    {"sections book", "PicchettieQuote1", [](shell::Tmainform &w) { return shown(w, "TFormSEZ"); }},
    {"section editor", "PicchettieQuote1", throughList("TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ")},
};

} // namespace

TEST(CloseQuestions, EditorsClosedWithoutAChangeAskNothingAndWriteNothing)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    const QString base = w.BaseName();
    layOutSurvey(base);
    for (const TCloseCase &c : kUnchanged) {
        SCOPED_TRACE(c.name);
        if (c.action)
            w.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        QWidget *editor = c.open(w);
        ASSERT_NE(editor, nullptr);
        const std::map<QString, QByteArray> before = projectFiles(base);
        // An unexpected question fails the test (and is answered Cancel).
        FormDriver(editor).click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(dialogs.messages().filter(QStringLiteral("salvare")).isEmpty()) << dialogs.messages().join(u'|').toStdString();
        EXPECT_TRUE(projectFiles(base) == before);
        for (const char *list : {"TFormAree", "TFormModelli3D", "TFormPoligTopog", "TFormPolig", "TFormSEZ"})
            if (QWidget *l = shown(w, list))
                FormDriver(l).click(QStringLiteral("esci_butt"));
    }
    EXPECT_TRUE(dialogs.allUsed());
}

namespace {

// Every file of the project's folder: what it holds and when it was last written.
std::map<QString, std::pair<QByteArray, QDateTime>> filesAndTimes(const QString &base)
{
    std::map<QString, std::pair<QByteArray, QDateTime>> out;
    for (const QFileInfo &f : QDir(QFileInfo(base).absolutePath()).entryInfoList(QDir::Files))
        out[f.fileName()] = {testsupport::readBytes(f.absoluteFilePath()), f.lastModified()};
    return out;
}

// Every file of the project's folder dated back a day, so that a file written again shows it.
void ageProjectFiles(const QString &base)
{
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo &f : QDir(QFileInfo(base).absolutePath()).entryInfoList(QDir::Files)) {
        QFile file(f.absoluteFilePath());
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(yesterday, QFileDevice::FileModificationTime);
    }
}

} // namespace

// Mended: the axes list ("Esci"), the contours list, the 3D models list and the preferences
// ("Chiudi") wrote their files again on every closing with nothing changed, the same contents
// under a new time (and the listings archive two bytes longer). Closed as they came, they leave
// every file of the project as it was, times included; a change is still written.
TEST(CloseQuestions, ListsAndPreferencesClosedWithoutAChangeWriteNothing)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    const QString base = w.BaseName();
    layOutSurvey(base);
    const struct {
        const char *name;
        const char *action;
        const char *editor; // none: the preferences, a dialog
    } cases[] = {
        {"axes list", "ElencoAssi", "TFormPolig"},
        {"contours list", "Vertici2", "TFormAree"},
        {"3D models list", "Modelli3DDTM", "TFormModelli3D"},
        {"preferences", "preferenze", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ageProjectFiles(base);
        const auto before = filesAndTimes(base);
        if (c.editor) {
            w.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
            QWidget *editor = shown(w, c.editor);
            ASSERT_NE(editor, nullptr);
            FormDriver(editor).click(QStringLiteral("esci_butt"));
            EXPECT_FALSE(editor->isVisible());
        } else {
            dialogs.expectForm(QStringLiteral("Dialogo_prefer"),
                               [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
            w.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        }
        const auto after = filesAndTimes(base);
        for (const auto &[name, held] : after) {
            // The drawings the commands open anew are the CAD window's, not the list's.
            if (name.endsWith(QStringLiteral(".DIS"), Qt::CaseInsensitive) || name.endsWith(QStringLiteral(".WCP"), Qt::CaseInsensitive))
                continue;
            ASSERT_TRUE(before.count(name)) << name.toStdString();
            EXPECT_TRUE(held.first == before.at(name).first) << name.toStdString();
            EXPECT_EQ(held.second.toString(Qt::ISODateWithMs).toStdString(), before.at(name).second.toString(Qt::ISODateWithMs).toStdString())
                << name.toStdString();
        }
        EXPECT_TRUE(dialogs.allUsed());
    }

    // A change is still written: an axis added to the list, a project line in the preferences.
    w.findChild<QAction *>(QStringLiteral("ElencoAssi"))->trigger();
    QWidget *axes = shown(w, "TFormPolig");
    ASSERT_NE(axes, nullptr);
    FormDriver drive(axes);
    drive.click(QStringLiteral("new_butt"));
    drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Variante"));
    drive.pressKey(Qt::Key_Return);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(testsupport::readBytes(base + ".POL").contains("NOME2=Variante\r\n"));
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) {
        FormDriver prefs(&d);
        prefs.setText(QStringLiteral("Edit_Progetto1"), QStringLiteral("Variante SP12"));
        prefs.click(QStringLiteral("BitBtn1"));
    });
    w.findChild<QAction *>(QStringLiteral("preferenze"))->trigger();
    EXPECT_TRUE(testsupport::readBytes(base + ".TOP").contains("RIGA1@=Variante SP12\r\n"));
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: the points book shown with the stations list's "ENQ" and closed with the close box of
// its title bar while its "Nuovo Punto" waited for a pick left the CAD window at "Nuovo punto:"
// and "ENQ" pressed (two clicks to show the book again); "Chiudi" of the points book after
// "Estrai" left "Seleziona entita :".
TEST(ClosingInputOnTheCadModule, NoPromptOfAClosedPointsBookWaitsInTheCadWindow)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    layOutSurvey(w.BaseName());
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cadWindow, nullptr);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    auto prompt = [commandLine] { return commandLine->currentText().toStdString(); };

    w.findChild<QAction *>(QStringLiteral("InputModificasezioni1"))->trigger();
    QWidget *stations = shown(w, "TFormStazioni");
    ASSERT_NE(stations, nullptr);
    FormDriver list(stations);
    list.click(QStringLiteral("Butt_ENQ"));
    auto *book = qobject_cast<survey::TFormCoord *>(shown(w, "TFormCoord"));
    ASSERT_NE(book, nullptr);
    FormDriver(book).click(QStringLiteral("new_butt"));
    ASSERT_NE(prompt().find("Nuovo punto"), std::string::npos) << prompt();
    book->close(); // the title bar's close box
    EXPECT_FALSE(book->isVisible());
    EXPECT_EQ(prompt().find("Nuovo punto"), std::string::npos) << prompt();
    EXPECT_FALSE(list.find<QAbstractButton>(QStringLiteral("Butt_ENQ"))->isChecked());
    list.click(QStringLiteral("Butt_ENQ"));
    EXPECT_TRUE(book->isVisible());
    list.click(QStringLiteral("Butt_ENQ"));
    list.click(QStringLiteral("esci_butt"));

    // The points book of the project, "Estrai" with its number box closed by Esc, then "Chiudi".
    w.findChild<QAction *>(QStringLiteral("InputmodificaCoordinateENQ1"))->trigger();
    book = qobject_cast<survey::TFormCoord *>(shown(w, "TFormCoord"));
    ASSERT_NE(book, nullptr);
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        FormDriver box(&d);
        box.setText(QStringLiteral("Input_numero"), QStringLiteral("5"));
        box.pressKey(Qt::Key_Escape);
    });
    FormDriver(book).click(QStringLiteral("Butt_Estrai_Punti_Da_CAD"));
    ASSERT_NE(prompt().find("Seleziona entita"), std::string::npos) << prompt();
    FormDriver(book).click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(book->isVisible());
    EXPECT_EQ(prompt().find("Seleziona entita"), std::string::npos) << prompt();
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: the abort button of the CAD window (or Esc on its command line) while an editor's "Nuovo"
// waited for points showed "Abort - Command :", but the editor was never told: its button stayed
// pressed and its blank row stayed. The abort tells the editor once that its input ended; an
// abort with no input of the editor's running tells nothing, and an input the editor ends itself
// is told no second time. The same for a command the user starts there instead (typed on the
// command line or from a drawing tool's button): it ends the editor's input, and says so once.
TEST(ClosingInputOnTheCadModule, AnAbortInTheCadWindowEndsTheEditorsInput)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    layOutSurvey(w.BaseName());
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cadWindow, nullptr);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    auto *abort = cadWindow->findChild<QAbstractButton *>(QStringLiteral("Defaultbutt"));
    auto *rectangleTool = cadWindow->findChild<QAbstractButton *>(QStringLiteral("quadbutt"));
    ASSERT_TRUE(commandLine && abort && rectangleTool);
    const struct {
        const char *name, *action, *grid;
        std::function<QWidget *(shell::Tmainform &)> open;
    } cases[] = {
        {"points book", "InputmodificaCoordinateENQ1", "gridENQ", [](shell::Tmainform &w) { return shown(w, "TFormCoord"); }},
        {"sections book", "PicchettieQuote1", "gridSEZ", [](shell::Tmainform &w) { return shown(w, "TFormSEZ"); }},
        {"contour vertices", "Vertici2", "gridVert", throughList("TFormAree", "butt_FormVerticiArea", "TFormVertici_aree")},
    };
    enum class Abort { Button, EscOnCommandLine, TypedCommand, ToolButton };
    const char *wayName[] = {" abort button", " Esc", " typed command", " tool button"};
    for (const auto &c : cases)
        for (const Abort way : {Abort::Button, Abort::TypedCommand, Abort::ToolButton, Abort::EscOnCommandLine}) {
            SCOPED_TRACE(std::string(c.name) + wayName[static_cast<int>(way)]);
            w.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
            QWidget *editor = c.open(w);
            ASSERT_NE(editor, nullptr);
            FormDriver drive(editor);
            auto *newButton = drive.find<QAbstractButton>(QStringLiteral("new_butt"));
            auto *grid = drive.find<QAbstractItemView>(QString::fromLatin1(c.grid));
            shelltest::listwindows::TEndCounter counter;
            drive.find<QWidget>(QStringLiteral("Edit_ricev"))->installEventFilter(&counter);
            const int rows = grid->model()->rowCount();

            drive.click(QStringLiteral("new_butt"));
            ASSERT_TRUE(newButton->isChecked());
            if (way == Abort::Button) {
                QTest::mouseClick(abort, Qt::LeftButton);
            } else if (way == Abort::ToolButton) {
                QTest::mouseClick(rectangleTool, Qt::LeftButton);
            } else {
                FormDriver(&w).click(QStringLiteral("Edit_INPUT"));
                if (way == Abort::TypedCommand)
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("linea"));
                QTest::keyClick(QApplication::focusWidget(), way == Abort::TypedCommand ? Qt::Key_Return : Qt::Key_Escape);
            }
            // An abort says so; a command started waits for its first point.
            const QString said = way == Abort::TypedCommand ? QStringLiteral("Da punto")
                                  : way == Abort::ToolButton ? QStringLiteral("Primo angolo")
                                                             : QStringLiteral("Abort");
            EXPECT_NE(commandLine->currentText().indexOf(said), -1) << commandLine->currentText().toStdString();
            EXPECT_EQ(counter.ends, 1);
            EXPECT_FALSE(newButton->isChecked());
            EXPECT_EQ(grid->model()->rowCount(), rows);
            // Nothing of the editor's runs: another abort tells it nothing.
            QTest::mouseClick(abort, Qt::LeftButton);
            EXPECT_EQ(counter.ends, 1);

            // The editor ends its input itself: with its own button (told at most once, as the
            // module tells an input entered), or hidden by the program (given up: not told; the
            // last way, as the book hidden so is not used again here).
            counter.ends = 0;
            drive.click(QStringLiteral("new_butt"));
            ASSERT_TRUE(newButton->isChecked());
            if (way != Abort::EscOnCommandLine) {
                drive.click(QStringLiteral("new_butt"));
                EXPECT_FALSE(newButton->isChecked());
                EXPECT_LE(counter.ends, 1);
            } else {
                editor->hide();
                EXPECT_EQ(counter.ends, 0);
            }
            drive.find<QWidget>(QStringLiteral("Edit_ricev"))->removeEventFilter(&counter);
            editor->hide();
            for (const char *list : {"TFormAree", "TFormSEZ"})
                if (QWidget *l = shown(w, list))
                    FormDriver(l).click(QStringLiteral("esci_butt"));
        }
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: with no station chosen, "Nuovo punto" made a row, Return stored a reading that was
// drawn, and "Chiudi" closed without a question, the reading lost. It is refused at once.
TEST(ReadingsBookOnTheCadModule, AReadingWithoutAStationIsRefusedAtOnce)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    layOutSurvey(w.BaseName());
    w.findChild<QAction *>(QStringLiteral("menuPuntiBattuti"))->trigger();
    auto *readings = qobject_cast<survey::TFormBattute *>(shown(w, "TFormBattute"));
    ASSERT_NE(readings, nullptr);
    FormDriver drive(readings);
    ASSERT_EQ(drive.text(QStringLiteral("ComboStazione")), QString());
    const QString refusal = QStringLiteral("Nessuna stazione attiva: scegliere prima la stazione");
    dialogs.expectMessage();
    drive.click(QStringLiteral("new_butt"));
    drive.setText(QStringLiteral("Edit_az"), QStringLiteral("70"));
    drive.setText(QStringLiteral("Edit_Zen"), QStringLiteral("100"));
    drive.setText(QStringLiteral("Edit_Dist"), QStringLiteral("33"));
    drive.pressKey(Qt::Key_Return);
    // The grid's Insert key is refused the same way.
    dialogs.expectMessage();
    drive.click(QStringLiteral("gridbattute"));
    drive.pressKey(Qt::Key_Insert);
    EXPECT_EQ(dialogs.messages(), (QStringList{refusal, refusal}));
    EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());
    EXPECT_EQ(drive.find<QTableView>(QStringLiteral("gridbattute"))->model()->rowCount(), 0);
    // With a station chosen the same steps store the reading.
    drive.chooseItem(QStringLiteral("ComboStazione"), QStringLiteral("B"));
    drive.click(QStringLiteral("new_butt"));
    drive.setText(QStringLiteral("Edit_az"), QStringLiteral("70"));
    drive.setText(QStringLiteral("Edit_Zen"), QStringLiteral("100"));
    drive.setText(QStringLiteral("Edit_Dist"), QStringLiteral("33"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(readings->Book().GetReadingRow(1).slopeDistance, 33.0);
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(testsupport::readBytes(foundation::StationFileName(w.BaseName() + ".STZ", "B")).contains("33.000"));
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: a saved traverse opened again showed "Sv. 0.000" in its status line, without its state,
// until another row was clicked.
TEST(TraverseEditorOnTheCadModule, AReopenedTraverseShowsItsStateAndLengthAtOnce)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    layOutSurvey(w.BaseName());
    w.findChild<QAction *>(QStringLiteral("TopPolVert"))->trigger();
    QWidget *list = shown(w, "TFormPoligTopog");
    ASSERT_NE(list, nullptr);
    FormDriver(list).click(QStringLiteral("esci_butt"));
    QWidget *editor = shown(w, "TFormVERTPOL");
    ASSERT_NE(editor, nullptr);
    FormDriver drive(editor);
    EXPECT_EQ(drive.text(QStringLiteral("StatusPanel3")), QStringLiteral("Poligonale aperta"));
    EXPECT_EQ(drive.text(QStringLiteral("StatusPanel4")), QStringLiteral("Sv. 200.000"));
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: a point added to the points book shown from the traverse editor was dropped on closing
// the editor (the book was let go unsaved, without a question). Closing asks; a "No" drops it, a
// "Sì" writes it with the traverse.
TEST(TraverseEditorOnTheCadModule, APointAddedInTheBookShownFromTheEditorIsAskedForAndSaved)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    const QString base = w.BaseName();
    layOutSurvey(base);
    for (const auto answer : {platform::dialogs::No, platform::dialogs::Yes}) {
        SCOPED_TRACE(answer == platform::dialogs::Yes ? "Yes" : "No");
        w.findChild<QAction *>(QStringLiteral("TopPolVert"))->trigger();
        QWidget *list = shown(w, "TFormPoligTopog");
        ASSERT_NE(list, nullptr);
        FormDriver(list).click(QStringLiteral("esci_butt"));
        QWidget *editor = shown(w, "TFormVERTPOL");
        ASSERT_NE(editor, nullptr);
        FormDriver(editor).click(QStringLiteral("Butt_ENQ"));
        auto *book = qobject_cast<survey::TFormCoord *>(shown(w, "TFormCoord"));
        ASSERT_NE(book, nullptr);
        {
            FormDriver drive(book);
            drive.click(QStringLiteral("gridENQ"));
            drive.pressKey(Qt::Key_Insert);
            drive.setText(QStringLiteral("Edit_punto"), QStringLiteral("NUOVO"));
            drive.setText(QStringLiteral("Edit_E"), QStringLiteral("1050"));
            drive.setText(QStringLiteral("Edit_N"), QStringLiteral("2050"));
            drive.setText(QStringLiteral("Edit_Q"), QStringLiteral("103"));
            drive.pressKey(Qt::Key_Return);
        }
        ASSERT_GE(book->PointCount(), 4);
        dialogs.expectMessage(answer);
        FormDriver(editor).click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(book->isVisible());
        EXPECT_EQ(testsupport::readBytes(base + ".ENQ").contains("NUOVO"), answer == platform::dialogs::Yes);
    }
    EXPECT_TRUE(dialogs.allUsed());
}

namespace {

namespace lw = shelltest::listwindows;

// Answers as a user who goes on: Yes to questions, OK to messages (their texts kept).
struct TYesBoxes {
    QStringList texts;
    platform::dialogs::Provider previous = platform::dialogs::setProvider([this](const platform::dialogs::Request &r) {
        platform::dialogs::Answer a;
        if (r.kind == platform::dialogs::Kind::Form)
            return a;
        texts << r.text;
        a.accepted = true;
        a.button = (r.buttons & platform::dialogs::Yes) ? platform::dialogs::Yes : platform::dialogs::Ok;
        return a;
    });
    ~TYesBoxes() { platform::dialogs::setProvider(previous); }
};

// The survey's lists of three rows: points P1..P9, offsets L1..L3 on the base line P1-P2, the
// contour Lotto through P1, P2, P3.
void layOutThreeRows(const QString &base, const QString &ground)
{
    lw::layOutRows(base, ground, 3, false);
    testsupport::writeBytes(base + ".ARE", lw::areasFile({{"Lotto", "POLIGONO", "d1"}}, 3, "NERA CONTINUA"));
}

// Every row of the grid, its cells joined.
QStringList gridRows(const QAbstractItemView *grid)
{
    const QAbstractItemModel *m = grid->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c)).toString().trimmed();
        rows << cells.join(u'|');
    }
    return rows;
}

// A double click on the row (from 1) of the grid, as the user starts "Modifica" there.
void doubleClickRow(QAbstractItemView *grid, int row)
{
    const QModelIndex index = grid->model()->index(row - 1, 1);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

// A click into the CAD window's drawing at the point, as the user picks it (the drawing zoomed
// around it first).
void pickInDrawing(shell::Tmainform &w, const QPointF &at)
{
    kelvast::IComKelvast *cad = w.Cad().get();
    ASSERT_NE(cad, nullptr);
    QWidget *surface = nullptr;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QStringLiteral("image1") && widget->isVisible())
            surface = widget;
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(cad->Zoom_finestra(at.x() - 100, at.y() - 100, at.x() + 100, at.y() + 100), platform::S_OK);
    surface->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(surface->window()));
    std::int32_t px = 0, py = 0;
    ASSERT_EQ(cad->TrasformaPW_Ps(at.x(), at.y(), 0, &px, &py), platform::S_OK);
    QTest::mouseMove(surface, QPoint(px, py));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
    QCoreApplication::processEvents();
}

} // namespace

// Mended: "Modifica" on a row of the offsets ("Squadri"), the points book or a contour's vertices,
// then another row chosen (a click, the arrow keys), then a point typed on the CAD window's command
// line: the point changed the row chosen (a surveyed point of the book moved) and left the row
// the input started on as it was; "Ritraccia" between made row 1 current and the point went over
// it. A change by picks belongs to its row: another row chosen ends it with every row as filed,
// and a redraw keeps it on its row.
TEST(ChangesByPicksOnTheCadModule, APointGoesOnlyIntoTheRowItsModificaStartedOn)
{
    lw::TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString ground = w.CurrentLayerName();
    TYesBoxes boxes;
    const struct {
        const char *name;
        lw::TOpen open;
        const char *grid, *file;
        int row;      // the row "Modifica" starts on
        QPointF at;   // the point typed
    } windows[] = {
        {"offsets", lw::byMenu("MenuSquadri1", "TFormSquadri"), "gridMisure", ".TOPOGRAFIA", 2, {1065, 2030}},
        {"points book", lw::byMenu("InputmodificaCoordinateENQ1", "TFormCoord"), "gridENQ", ".ENQ", 6, {1500, 2100}},
        {"contour vertices", lw::throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree", lw::TListRow::First),
         "gridVert", ".ARE", 2, {1070, 2021}},
    };
    enum TWay { Click, KeyDown, KeyUp, Ritraccia };
    const std::pair<TWay, const char *> ways[] = {
        {Click, "a click on the next row"}, {KeyDown, "the arrow key down"}, {KeyUp, "the arrow key up"}, {Ritraccia, "Ritraccia"}};
    for (const auto &t : windows)
        for (const auto &[way, wayName] : ways) {
            SCOPED_TRACE(std::string(t.name) + ", " + wayName);
            layOutThreeRows(w.BaseName(), ground);
            const QByteArray before = testsupport::readBytes(w.BaseName() + t.file);
            QStringList rowsBefore, rowsAfter;
            QWidget *window = nullptr;
            try {
                window = t.open(w);
                ASSERT_NE(window, nullptr);
                FormDriver drive(window);
                auto *grid = drive.find<QAbstractItemView>(QString::fromLatin1(t.grid));
                rowsBefore = gridRows(grid);
                doubleClickRow(grid, t.row);
                ASSERT_EQ(grid->currentIndex().row() + 1, t.row);
                switch (way) {
                case Click:
                    drive.pickCell(grid->objectName(), 1, t.row + 1);
                    break;
                case KeyDown:
                case KeyUp:
                    grid->setFocus();
                    QTest::keyClick(grid, way == KeyDown ? Qt::Key_Down : Qt::Key_Up);
                    break;
                case Ritraccia:
                    drive.click(QStringLiteral("ridis_butt"));
                    break;
                }
                QCoreApplication::processEvents();
                lw::typePoint(w, t.at);
                rowsAfter = gridRows(grid);
            } catch (const testsupport::ELookupFailed &) {
            }
            ASSERT_EQ(rowsAfter.size(), rowsBefore.size()) << rowsAfter.join(u" / ").toStdString();
            for (int r = 1; r <= rowsBefore.size(); ++r) {
                const bool changed = rowsAfter[r - 1] != rowsBefore[r - 1];
                EXPECT_EQ(changed, way == Ritraccia && r == t.row)
                    << "row " << r << ": " << rowsBefore[r - 1].toStdString() << " -> " << rowsAfter[r - 1].toStdString();
            }
            // Another row chosen leaves nothing to save.
            boxes.texts.clear();
            if (window)
                FormDriver(window).click(QStringLiteral("esci_butt"));
            if (way != Ritraccia) {
                EXPECT_EQ(boxes.texts.join(u'|').toStdString(), "");
                EXPECT_EQ(testsupport::readBytes(w.BaseName() + t.file), before);
            }
            lw::closeWindows(w);
        }
}

// Mended: in "Squadri", "Nuovo", a description typed, then the points book shown with "ENQ": the
// next pick in the drawing only chose a row (the new row and its description lost) while "Nuovo punto" was still
// asked, and so every pick after, also with the book hidden again or closed by its frame. The
// input keeps the CAD window's points whatever the book does.
TEST(ChangesByPicksOnTheCadModule, TheOffsetsInputKeepsItsPointsWithThePointsBookShownOrHidden)
{
    lw::TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    layOutThreeRows(w.BaseName(), w.CurrentLayerName());
    TYesBoxes boxes;
    try {
        QWidget *window = lw::byMenu("MenuSquadri1", "TFormSquadri")(w);
        ASSERT_NE(window, nullptr);
        FormDriver drive(window);
        auto *grid = drive.find<QAbstractItemView>(QStringLiteral("gridMisure"));
        drive.pickCell(grid->objectName(), 1, 3);
        drive.click(QStringLiteral("new_butt"));
        const QPointF points[] = {{1065, 2030}, {1075, 2040}, {1085, 2050}};
        enum { Shown, Hidden, ClosedByFrame };
        for (const int book : {Shown, Hidden, ClosedByFrame}) {
            SCOPED_TRACE(book == Shown ? "the book shown" : book == Hidden ? "the book hidden" : "the book closed by its frame");
            window->activateWindow(); // the user goes back to the window
            QCoreApplication::processEvents();
            drive.setText(QStringLiteral("Edit_Tx"), QStringLiteral("muro %1").arg(book));
            drive.click(QStringLiteral("Butt_ENQ")); // shown, hidden, shown
            QWidget *bookWindow = lw::shown(w, "TFormCoord");
            EXPECT_EQ(bookWindow != nullptr, book != Hidden);
            if (book == ClosedByFrame) {
                ASSERT_NE(bookWindow, nullptr);
                bookWindow->window()->windowHandle()->close();
                QCoreApplication::processEvents();
                EXPECT_FALSE(bookWindow->isVisible());
                EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("Butt_ENQ"))->isChecked());
            }
            pickInDrawing(w, points[book]);
            const QStringList rows = gridRows(grid);
            EXPECT_EQ(rows.filter(QStringLiteral("muro %1").arg(book)).size(), 1) << rows.join(u" / ").toStdString();
        }
        EXPECT_TRUE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());
    } catch (const testsupport::ELookupFailed &) {
    }
    lw::closeWindows(w);
    const QByteArray file = testsupport::readBytes(w.BaseName() + ".TOPOGRAFIA");
    EXPECT_TRUE(file.contains("NUM@=6")) << file.toStdString();
    for (const char *description : {"muro 0", "muro 1", "muro 2"})
        EXPECT_TRUE(file.contains(description)) << description << "\n" << file.toStdString();
}

// Mended: in "Squadri", "Vertici" and one point (P5), then "Nuovo": the fields kept showing P5 as
// the base line's origin while the new offsets were measured on the set's base line P1-P2. The
// fields show the base line the offsets are measured on.
TEST(ChangesByPicksOnTheCadModule, NuovoAfterHalfABaseLineShowsTheBaseLineItMeasuresOn)
{
    lw::TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    layOutThreeRows(w.BaseName(), w.CurrentLayerName());
    TYesBoxes boxes;
    try {
        QWidget *window = lw::byMenu("MenuSquadri1", "TFormSquadri")(w);
        ASSERT_NE(window, nullptr);
        FormDriver drive(window);
        auto *grid = drive.find<QAbstractItemView>(QStringLiteral("gridMisure"));
        drive.click(QStringLiteral("pickVerticiSquadro"));
        lw::typePoint(w, {1050, 2007}); // P5
        EXPECT_EQ(drive.text(QStringLiteral("Edit_VERTICE1")), QStringLiteral("P5"));
        drive.pickCell(grid->objectName(), 1, 3);
        drive.click(QStringLiteral("new_butt"));
        EXPECT_EQ(drive.text(QStringLiteral("Edit_VERTICE1")), QStringLiteral("P1"));
        EXPECT_EQ(drive.text(QStringLiteral("Edit_VERTICE2")), QStringLiteral("P2"));
        EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("Lista_strati"))->currentText(), QStringLiteral("P1 , P2"));
        // Measured along P1 (1010, 2007) - P2 (1020, 2014): (55 * 10 + 23 * 7) / |(10, 7)|.
        lw::typePoint(w, {1065, 2030});
        EXPECT_NEAR(drive.find<QLineEdit>(QStringLiteral("Edit_D"))->text().toDouble(), 0, 1e-9) << "the next row's proposal";
        const QStringList rows = gridRows(grid);
        ASSERT_GE(rows.size(), 4);
        EXPECT_TRUE(rows[3].contains(QStringLiteral("|58.247|"))) << rows.join(u" / ").toStdString();
    } catch (const testsupport::ELookupFailed &) {
    }
    lw::closeWindows(w);
    const QByteArray file = testsupport::readBytes(w.BaseName() + ".TOPOGRAFIA");
    EXPECT_TRUE(file.contains("[SQUADRO@P1 , P2]\r\nNUM@=4\r\nV1@=P1\r\nV2@=P2")) << file.toStdString();
}

// Mended: in "Squadri", the arrow key onto the base lines' empty entry, "Nuovo" and a point typed
// made an offset at distance 0, offset 0 that "Sì" filed under "[SQUADRO@ , ]", a set the list
// does not hold. Without a base line "Nuovo" is refused; a base line with one point only (typed in
// its field) is filed under no name, its slot left empty.
TEST(ChangesByPicksOnTheCadModule, NoOffsetIsMadeOrFiledWithoutABaseLine)
{
    for (const bool halfBaseLine : {false, true}) {
        SCOPED_TRACE(halfBaseLine ? "one point of the base line typed" : "no base line");
        lw::TOnProject on;
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        layOutThreeRows(w.BaseName(), w.CurrentLayerName());
        const QByteArray before = testsupport::readBytes(w.BaseName() + ".TOPOGRAFIA");
        TYesBoxes boxes;
        try {
            QWidget *window = lw::byMenu("MenuSquadri1", "TFormSquadri")(w);
            ASSERT_NE(window, nullptr);
            FormDriver drive(window);
            auto *grid = drive.find<QAbstractItemView>(QStringLiteral("gridMisure"));
            drive.find<QComboBox>(QStringLiteral("Lista_strati"))->setFocus(Qt::TabFocusReason);
            drive.pressKey(Qt::Key_Down);
            ASSERT_EQ(drive.find<QComboBox>(QStringLiteral("Lista_strati"))->currentIndex(), 1);
            EXPECT_EQ(grid->model()->rowCount(), 0);
            if (halfBaseLine)
                drive.setText(QStringLiteral("Edit_VERTICE1"), QStringLiteral("P3"));
            boxes.texts.clear();
            drive.click(QStringLiteral("new_butt"));
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Nessuna linea base: selezionare prima i vertici dello squadro")});
            EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());
            lw::typePoint(w, {1065, 2030});
            EXPECT_EQ(gridRows(grid).join(u" / ").toStdString(), "");
            boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_FALSE(window->isVisible());
        } catch (const testsupport::ELookupFailed &) {
        }
        lw::closeWindows(w);
        const QByteArray file = testsupport::readBytes(w.BaseName() + ".TOPOGRAFIA");
        if (!halfBaseLine) {
            EXPECT_EQ(boxes.texts.join(u'|').toStdString(), "") << "nothing changed, nothing asked";
            EXPECT_EQ(file.toStdString(), before.toStdString());
        } else {
            EXPECT_FALSE(file.contains(" , ]")) << file.toStdString();
            EXPECT_TRUE(file.contains("SQUADRO@1=______________")) << file.toStdString();
            EXPECT_TRUE(file.contains("SQUADRO@0=P1 , P2")) << file.toStdString();
            EXPECT_TRUE(file.contains("[SQUADRO@P1 , P2]\r\nNUM@=3")) << file.toStdString();
        }
    }
}

// Mended: after a save of the points book that failed on a full disk, the CAD window's command
// line read "Salvataggio del disegno : .../.rilievo##Pianoquotato.DXF.tvx-XXXXXX.DXF", the hidden
// name the drawing is written under first, as if it had been saved. A failed save does not read as
// done there, and the hidden name is never shown; the save that works names the drawing as the
// user knows it.
TEST(ChangesByPicksOnTheCadModule, AFailedSaveOfThePointsBookDoesNotReadAsSavedOnTheCommandLine)
{
    using Way = testsupport::UnwritableFolder::Way;
    lw::TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    layOutThreeRows(w.BaseName(), w.CurrentLayerName());
    const QString folder = on.program.folders.work.path();
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cadWindow, nullptr);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    const auto history = [commandLine] {
        QStringList items;
        for (int i = 0; i < commandLine->count(); ++i)
            items << commandLine->itemText(i);
        return items << commandLine->currentText();
    };
    TYesBoxes boxes;
    for (const Way way : {Way::FullDisk, Way::ReadOnly}) {
        SCOPED_TRACE(way == Way::FullDisk ? "full disk" : "read-only");
        QWidget *book = lw::byMenu("InputmodificaCoordinateENQ1", "TFormCoord")(w);
        ASSERT_NE(book, nullptr);
        FormDriver drive(book);
        drive.pickCell(QStringLiteral("gridENQ"), 1, 1);
        drive.setText(QStringLiteral("Edit_Q"), way == Way::FullDisk ? QStringLiteral("55.5") : QStringLiteral("66.5"));
        drive.pressKey(Qt::Key_Return);
        {
            const testsupport::UnwritableFolder unwritable(folder, way);
            if (!unwritable.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            ASSERT_TRUE(book->isVisible()) << "closed by a save that failed";
            EXPECT_EQ(boxes.texts.filter(QStringLiteral("Impossibile scrivere il file")).size(), 1) << boxes.texts.join(u'|').toStdString();
            EXPECT_EQ(history().filter(QStringLiteral(".tvx-")).join(u'|').toStdString(), "");
            EXPECT_FALSE(commandLine->currentText().contains(QStringLiteral("Salvataggio del disegno")))
                << commandLine->currentText().toStdString();
        }
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(book->isVisible());
        EXPECT_EQ(history().filter(QStringLiteral(".tvx-")).join(u'|').toStdString(), "");
        EXPECT_FALSE(history().filter(QStringLiteral("Salvataggio del disegno : ") + w.BaseName() + QStringLiteral("##Pianoquotato.DXF"),
                                      Qt::CaseInsensitive)
                         .isEmpty())
            << history().join(u'|').toStdString();
    }
}
