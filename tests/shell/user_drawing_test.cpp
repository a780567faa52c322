// The user's own work in the CAD window against the editors that start a new drawing: drawn with
// the window's command line, it is not thrown away without a question; what the editors draw
// themselves is theirs to draw again and asks nothing. And the DXF drawings the user brings into
// the window keep their levels.
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/cadMemlist.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/textfile.h"
#include "platform/widgets/winmsg.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace shell;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

// The user at the CAD module's own modal dialogs (the module asks through its own dialog seam,
// which a client cannot script): each queued answer waits for its dialog; a dialog nobody
// expected fails the test and is closed.
struct TModalUser {
    QTimer timer;
    QStringList texts;
    QList<std::function<bool(QWidget *)>> queue;
    TModalUser()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (queue.isEmpty()) {
                ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
                return;
            }
            if (queue.first()(modal))
                queue.removeFirst();
            else if (auto *d = qobject_cast<QDialog *>(modal)) {
                // Another dialog than the one awaited: the question it stands for was not asked.
                ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
                d->reject();
            }
        });
        timer.start();
    }
    void answer(QMessageBox::StandardButton button)
    {
        queue << [this, button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->button(button))
                return false;
            texts << box->text();
            box->button(button)->click();
            return true;
        };
    }
    // The save dialog: a name typed and confirmed, or closed without one.
    void save(const QString &path)
    {
        queue << [path](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return false;
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // The name typed into the dialog's name field and confirmed with Enter.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (!name)
                    return false;
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            }
            return true;
        };
    }
    bool allUsed() const { return queue.isEmpty(); }
};

class UserDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shelltest::ShowOnModule(w));
        cad = w.Cad().get();
        ScriptedDialogs d;
        ASSERT_TRUE(shelltest::NewProject(w, d, folders.work.filePath(QStringLiteral("rilievo"))));
        cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
        ASSERT_NE(cadWindow, nullptr);
        commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        ASSERT_NE(commandLine, nullptr);
        book = w.Editors().Editor(QStringLiteral("TFormCoord"));
        ASSERT_NE(book, nullptr);
        fresh = records();
    }

    // A line typed at the CAD window's command line, as the user does: a click into it, the
    // keys, Enter.
    void typeCommand(const QString &text)
    {
        QLineEdit *edit = commandLine->lineEdit();
        // The main window active, as on a screen, so that the click gives the focus.
        testsupport::FormDriver activate(&w);
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    // A line and a circle drawn with the window's own commands.
    void drawLineAndCircle()
    {
        typeCommand(QStringLiteral("LINE"));
        typeCommand(QStringLiteral("100,100"));
        typeCommand(QStringLiteral("130,100"));
        typeCommand(QString());
        typeCommand(QStringLiteral("CIRCLE"));
        typeCommand(QString());
        typeCommand(QStringLiteral("115,120"));
        typeCommand(QStringLiteral("5"));
    }
    // Records of the drawing in the CAD window.
    int records()
    {
        int n = 0;
        for (;; ++n) {
            int32_t layer = 0, type = 0;
            QString layerName;
            bool found = false;
            if (cad->Query_Id_Entita(n, &layer, &layerName, &type, &found) != platform::S_OK || !found || n > 100000)
                return n;
        }
    }
    // The kind of each record of the drawing, a deleted one as 0.
    QList<int32_t> kinds()
    {
        QList<int32_t> out;
        for (int n = 0; n < 100000; ++n) {
            int32_t layer = 0, type = 0;
            QString layerName;
            bool found = false;
            if (cad->Query_Id_Entita(n, &layer, &layerName, &type, &found) != platform::S_OK || !found)
                break;
            out << type;
        }
        return out;
    }
    // The drawing holds the user's line and circle: more records than the drawing it started as.
    bool userWorkShown() { return records() >= fresh + 2; }
    void openPointsBook() { w.findChild<QAction *>(QStringLiteral("InputmodificaCoordinateENQ1"))->trigger(); }

    shelltest::TProgramStartFolders folders;
    Tmainform w;
    kelvast::IComKelvast *cad = nullptr;
    QWidget *cadWindow = nullptr;
    QComboBox *commandLine = nullptr;
    QWidget *book = nullptr;
    int fresh = 0;
};

const QString kQuestion = QStringLiteral("Stai abbandonando un disegno; Vuoi salvare le modifiche  ?");

} // namespace

TEST_F(UserDrawing, CancelKeepsTheDrawingAndTheEditorDoesNotStart)
{
    ScriptedDialogs program; // the program itself asks nothing here
    drawLineAndCircle();
    ASSERT_TRUE(userWorkShown());
    TModalUser user;
    user.answer(QMessageBox::Cancel);
    openPointsBook();
    EXPECT_TRUE(user.allUsed());
    EXPECT_EQ(user.texts, QStringList{kQuestion});
    EXPECT_FALSE(book->isVisible());
    EXPECT_TRUE(userWorkShown());

    // Asked again next time: the work is still the user's and still unsaved. No discards it.
    user.answer(QMessageBox::No);
    openPointsBook();
    EXPECT_TRUE(user.allUsed());
    EXPECT_TRUE(book->isVisible());
    EXPECT_FALSE(userWorkShown());
    book->close(); // an empty book nobody changed: no save question

    // What the points book drew is not the user's: opening it again asks nothing.
    openPointsBook();
    EXPECT_TRUE(book->isVisible());
    EXPECT_EQ(user.texts.size(), 2);
    book->close();
    EXPECT_TRUE(program.shown().isEmpty());
}

TEST_F(UserDrawing, YesSavesThroughTheSaveDialogBeforeTheEditorStarts)
{
    ScriptedDialogs program;
    drawLineAndCircle();
    const QString saved = folders.work.filePath(QStringLiteral("mio.dis"));
    TModalUser user;
    // Yes, then the save dialog closed without a name: nothing is saved, nothing is lost.
    user.answer(QMessageBox::Yes);
    user.save(QString());
    openPointsBook();
    EXPECT_TRUE(user.allUsed());
    EXPECT_FALSE(book->isVisible());
    EXPECT_TRUE(userWorkShown());

    user.answer(QMessageBox::Yes);
    user.save(saved);
    openPointsBook();
    EXPECT_TRUE(user.allUsed());
    EXPECT_TRUE(book->isVisible());
    ASSERT_TRUE(QFileInfo::exists(saved));
    book->close();
    // The saved drawing holds the user's work.
    ASSERT_EQ(cad->Apri_disegno(saved, saved), platform::S_OK);
    EXPECT_TRUE(userWorkShown());
    // Opened from its file, it asks nothing before the next editor starts.
    openPointsBook();
    EXPECT_TRUE(book->isVisible());
    EXPECT_EQ(user.texts.size(), 2);
    book->close();
    EXPECT_TRUE(program.shown().isEmpty());
}

// Mended: "Sì" at the window's question before an editor starts, and a name whose file cannot be
// written (a read-only folder, a full disk): the program said "Nuovo_disegno: 0x8000ffff" (and
// wrote it into the project's log). The window tells the failure in words, in its own box, and
// counts it as a cancel: the editor does not start, the drawing stays unsaved and is asked about
// again, and the program adds no box of its own.
TEST_F(UserDrawing, ASaveThatFailsAtTheQuestionIsToldInWordsAndTheEditorDoesNotStart)
{
    using Way = testsupport::UnwritableFolder::Way;
    ScriptedDialogs program;
    drawLineAndCircle();
    const QString folder = folders.work.filePath(QStringLiteral("tavole"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        const testsupport::UnwritableFolder unwritable(folder, way);
        if (!unwritable.isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        TModalUser user;
        user.answer(QMessageBox::Yes);
        user.save(folder + QStringLiteral("/mio.dis"));
        user.answer(QMessageBox::Ok);
        openPointsBook();
        EXPECT_TRUE(user.allUsed());
        ASSERT_EQ(user.texts.size(), 2);
        EXPECT_EQ(user.texts[0], kQuestion);
        EXPECT_TRUE(user.texts[1].startsWith(QStringLiteral("Impossibile scrivere il file ") + folder)) << user.texts[1].toStdString();
        EXPECT_FALSE(book->isVisible());
        EXPECT_TRUE(userWorkShown());
        EXPECT_TRUE(testsupport::folderFiles(folder).isEmpty());
        EXPECT_TRUE(program.messages().isEmpty()) << program.messages().join(u'|').toStdString();
    }
}

// "Esci" with the user's drawing not on file: the window's save question comes first; Cancel
// keeps the program running, Yes saves through the save dialog, and only then the project
// question.
TEST_F(UserDrawing, ExitAsksAboutTheDrawingBeforeTheProject)
{
    ScriptedDialogs program;
    drawLineAndCircle();
    QAction *esci = w.findChild<QAction *>(QStringLiteral("menu_esci"));
    ASSERT_NE(esci, nullptr);
    TModalUser user;
    user.answer(QMessageBox::Cancel);
    esci->trigger();
    EXPECT_TRUE(user.allUsed());
    EXPECT_EQ(user.texts, QStringList{kQuestion});
    EXPECT_TRUE(program.messages().isEmpty()) << "no project question after Cancel";
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ProjectOpen());
    EXPECT_TRUE(userWorkShown());

    // Yes saves; No at the project question then keeps the program running.
    const QString saved = folders.work.filePath(QStringLiteral("uscita.dis"));
    user.answer(QMessageBox::Yes);
    user.save(saved);
    program.expectMessage(dialogs::No);
    esci->trigger();
    EXPECT_TRUE(user.allUsed());
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(program.messages(), QStringList{QStringLiteral("Sei sicuro di Abbandonare il progetto : ") + w.BaseName()});
    EXPECT_TRUE(w.isVisible());

    // Saved, the drawing asks nothing more: only the project question, and the program ends.
    program.expectMessage(dialogs::Yes);
    esci->trigger();
    EXPECT_TRUE(program.allUsed());
    EXPECT_EQ(user.texts.size(), 2);
    EXPECT_FALSE(w.isVisible());
}

// Every path that clears or replaces the CAD window's drawing, over the user's line and circle
// not on file: the window's own commands, the calls a client makes, and the main program's
// commands that take the window over. Each asks the save question first, and Cancel leaves
// everything as it was: the drawing, the project, its files; a client hears E_ABORT.
TEST_F(UserDrawing, EveryPathThatReplacesTheDrawingAsksFirstAndCancelKeepsEverything)
{
    ScriptedDialogs program;
    const QString base = w.BaseName();
    const QString dis = base + QStringLiteral(".DIS");
    const QString other = folders.work.filePath(QStringLiteral("altro.TOP"));
    testsupport::writeBytes(other, "[GENERALI]\r\n");
    const QString newProject = folders.work.filePath(QStringLiteral("Prog2.TOP"));
    // The files of a project besides its ".TOP": a cancelled opening leaves none it copied.
    auto companions = [&](const QString &name) {
        return QDir(folders.work.path()).entryList({name + QStringLiteral(".*")}, QDir::Files).filter(QRegularExpression(QStringLiteral("\\.(SIM|WCP|DIS)$")));
    };
    const QString enq = base + QStringLiteral(".ENQ");
    testsupport::writeBytes(enq, "P1|100.000|200.000|10.000|\r\n");
    const QString palm = folders.work.filePath(QStringLiteral("palm.EWR"));
    testsupport::writeBytes(palm, "1|A|1.550|20.000|760.000|1000.000|2000.000|50.000|0.00000|\r\n"
                                  "2|B|0.00000|100.00000|100.000|1.550|0||\r\n");
    const QString plan = folders.work.filePath(QStringLiteral("pianta.dxf"));
    testsupport::writeBytes(plan, "0\nEOF\n");
    testsupport::writeBytes(base + QStringLiteral(".#LINKEXT"), ("[LINKPLANIMETRIA]\r\nLINK9=" + plan + "\r\n").toUtf8());
    const QByteArray disBytes = testsupport::readBytes(dis);
    const bool backgroundOn = BackgroundPlanOn;

    auto cadButton = [this](const char *name) {
        return [this, name] {
            testsupport::FormDriver(cadWindow).chooseTab(QStringLiteral("Pag_Toolbar"), QStringLiteral("File"));
            QTest::mouseClick(cadWindow->findChild<QToolButton *>(QString::fromLatin1(name)), Qt::LeftButton);
            return platform::S_OK;
        };
    };
    auto cadItem = [this](const char *name) {
        return [this, name] {
            cadWindow->findChild<QAction *>(QString::fromLatin1(name))->trigger();
            return platform::S_OK;
        };
    };
    auto command = [this, &program](const char *name, std::function<void()> before = {}) {
        return [this, &program, name, before] {
            if (before)
                before();
            w.findChild<QAction *>(QString::fromLatin1(name))->trigger();
            EXPECT_TRUE(program.allUsed()) << name;
            return platform::S_OK;
        };
    };
    struct TPath {
        const char *name;
        bool client; // a call of the client's, which hears the cancel
        std::function<int32_t()> run;
        std::function<bool()> keptBesides = [] { return true; };
    };
    const std::vector<TPath> paths = {
        // The CAD window's own file commands.
        {"Importa DXF", false, cadItem("ImportaDXF1")},
        {"DXF P", false, cadButton("ApributtDXF_OLD_Proto")},
        {"Nuovo disegno", false, cadButton("NuovoButt")},
        {"Apri un disegno", false, cadButton("Apributt")},
        {"Chiudi disegno corrente", false, cadButton("Chiudibutt")},
        // The calls a client makes.
        {"Nuovo_disegno", true, [&] { return cad->Nuovo_disegno(dis); }},
        {"Apri_disegno", true, [&] { return cad->Apri_disegno(dis, QString()); }},
        {"Apri_disegno_riga_comando", true, [&] { return cad->Apri_disegno_riga_comando(dis); }},
        {"AggiungiDXFDWGSoloEntita .DIS", true, [&] { return cad->AggiungiDXFDWGSoloEntita(dis); }},
        {"PulisciSoloEntita", true, [&] { return cad->PulisciSoloEntita(); }},
        {"Cancella_Entita_Libere", true, [&] { return cad->Cancella_Entita_Libere(); }},
        {"Stampa_file", true, [&] { return cad->Stampa_file(QString(), dis, 1.0, false, 1); }},
        // The main program's commands.
        {"Input/modifica Coordinate", false, command("InputmodificaCoordinateENQ1"), [&] { return !book->isVisible(); }},
        {"Chiudi progetto", false, command("chiudi", [&] { program.expectMessage(dialogs::Yes); }),
         [&] { return w.ProjectOpen() && w.BaseName() == base; }},
        {"Apri Progetto", false,
         command("Apri2",
                 [&] {
                     program.expectMessage(dialogs::Yes);
                     program.expectFile(dialogs::Kind::OpenFile, other);
                 }),
         [&] { return w.ProjectOpen() && w.BaseName() == base && companions(QStringLiteral("altro")).isEmpty(); }},
        {"Nuovo Progetto", false,
         command("Nuovo2",
                 [&] {
                     program.expectMessage(dialogs::Yes);
                     program.expectFile(dialogs::Kind::SaveFile, newProject);
                 }),
         [&] { return w.ProjectOpen() && w.BaseName() == base && companions(QStringLiteral("Prog2")).isEmpty(); }},
        {"Nuovo Progetto over a project", false,
         command("Nuovo2",
                 [&] {
                     program.expectMessage(dialogs::Yes);
                     program.expectFile(dialogs::Kind::SaveFile, other);
                 }),
         [&] { return w.ProjectOpen() && w.BaseName() == base && testsupport::readBytes(other) == "[GENERALI]\r\n"; }},
        {"Importazione da Palmare NRP", false,
         command("ImportazionedaPalmareNRP1",
                 [&] {
                     program.expectMessage(dialogs::Yes);
                     program.expectFile(dialogs::Kind::OpenFile, palm);
                 }),
         [&] { return QFileInfo::exists(enq) && testsupport::readBytes(dis) == disBytes; }},
        {"Project manager plan", false,
         command("Collegamenti1",
                 [&] {
                     program.expectForm(QStringLiteral("DialogoCollegamentiExt"),
                                        [](QDialog &d) { testsupport::FormDriver(&d).click(QStringLiteral("BitBtn4")); });
                 }),
         [&] { return BackgroundPlanOn == backgroundOn && testsupport::readBytes(dis) == disBytes; }},
    };
    drawLineAndCircle();
    ASSERT_TRUE(userWorkShown());
    QList<int32_t> drawn = kinds();
    for (const TPath &path : paths) {
        TModalUser user;
        user.answer(QMessageBox::Cancel);
        const int32_t status = path.run();
        EXPECT_TRUE(user.allUsed()) << path.name << ": no save question";
        EXPECT_EQ(user.texts, QStringList{kQuestion}) << path.name;
        EXPECT_EQ(kinds(), drawn) << path.name << ": the drawing changed";
        EXPECT_TRUE(path.keptBesides()) << path.name;
        if (path.client)
            EXPECT_EQ(status, platform::E_ABORT) << path.name;
        // A path that did not ask took the work away: drawn again for the next one.
        if (kinds() != drawn) {
            TModalUser discard;
            discard.answer(QMessageBox::No);
            ASSERT_EQ(cad->Apri_disegno(dis, QString()), platform::S_OK);
            drawLineAndCircle();
            drawn = kinds();
        }
    }
    EXPECT_TRUE(program.allUsed());
}

// "Chiudi progetto" asks about the drawing before anything of the project is closed, once: No
// lets the drawing go and the project closes without a second question.
TEST_F(UserDrawing, CloseProjectAsksAboutTheDrawingOnceBeforeClosing)
{
    ScriptedDialogs program;
    drawLineAndCircle();
    TModalUser user;
    user.answer(QMessageBox::No);
    program.expectMessage(dialogs::Yes);
    w.findChild<QAction *>(QStringLiteral("chiudi"))->trigger();
    EXPECT_TRUE(program.allUsed());
    EXPECT_TRUE(user.allUsed());
    EXPECT_EQ(user.texts, QStringList{kQuestion});
    EXPECT_FALSE(w.ProjectOpen());
    EXPECT_FALSE(userWorkShown());
}

// With a second CAD window opened ("Finestre > Nuova finestra") and a line drawn there, "Chiudi
// progetto" asked nothing and the line stayed on screen with the project closed. Every CAD window
// starts its new drawing as the project closes, each asking about the user's work in it: Cancel
// keeps the project open and the line, No lets it go.
TEST_F(UserDrawing, CloseProjectAsksAboutTheDrawingOfEveryCadWindow)
{
    w.findChild<QAction *>(QStringLiteral("Nuova1"))->trigger();
    TFormPlotra *second = nullptr;
    for (TFormPlotra *host : w.findChildren<TFormPlotra *>())
        if (host != w.CadHost())
            second = host;
    ASSERT_NE(second, nullptr) << "no second CAD window";
    QWidget *secondWindow = platform::winmsg::widgetOf(second->CadWindow());
    ASSERT_NE(secondWindow, nullptr);
    commandLine = secondWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    cad = second->Cad().get();
    const int empty = records();
    drawLineAndCircle();
    const int drawn = records();
    ASSERT_GE(drawn, empty + 2) << "nothing drawn in the second window";

    QAction *closeProject = w.findChild<QAction *>(QStringLiteral("chiudi"));
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::No}) {
        ScriptedDialogs program;
        TModalUser user;
        program.expectMessage(dialogs::Yes);
        user.answer(answer);
        closeProject->trigger();
        EXPECT_TRUE(program.allUsed());
        EXPECT_TRUE(user.allUsed());
        EXPECT_EQ(user.texts, QStringList{kQuestion});
        EXPECT_EQ(w.ProjectOpen(), answer == QMessageBox::Cancel);
        EXPECT_EQ(records() >= drawn, answer == QMessageBox::Cancel) << "records: " << records();
    }
}

// A DXF the user inserts with "File > Inserisci DXF" and a raster picture they load are their
// work as much as a drawn line: "Chiudi progetto" asks about them first, Cancel keeps them.
TEST_F(UserDrawing, WhatTheUserInsertsIsAskedAboutBeforeTheProjectCloses)
{
    ScriptedDialogs program;
    const QString dxf = folders.work.filePath(QStringLiteral("rilievo_esterno.dxf"));
    testsupport::writeBytes(dxf, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\n"
                                 "CIRCLE\n8\n0\n10\n5\n20\n5\n40\n2\n0\nENDSEC\n0\nEOF\n");
    const QString png = folders.work.filePath(QStringLiteral("ortofoto.png"));
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(png));
    }
    QAction *closeProject = w.findChild<QAction *>(QStringLiteral("chiudi"));
    ASSERT_NE(closeProject, nullptr);
    struct TCase {
        const char *item; // the CAD window's menu item
        QString file;     // picked in its open dialog
    };
    for (const TCase &c : {TCase{"AggiungiDXF1", dxf}, TCase{"LeggiBMPdaFile", png}}) {
        SCOPED_TRACE(c.item);
        QAction *item = cadWindow->findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        const int before = records();
        TModalUser user;
        user.save(c.file); // the open dialog: the name typed and confirmed
        item->trigger();
        ASSERT_TRUE(user.allUsed());
        const int after = records();
        if (QString::fromLatin1(c.item) == QLatin1String("AggiungiDXF1"))
            ASSERT_GT(after, before) << "the DXF was not inserted";

        // Yes to the project's question, Cancel at the drawing's: the project and what was
        // inserted stay.
        program.expectMessage(dialogs::Yes);
        user.answer(QMessageBox::Cancel);
        closeProject->trigger();
        EXPECT_TRUE(program.allUsed());
        EXPECT_TRUE(user.allUsed());
        EXPECT_EQ(user.texts, QStringList{kQuestion});
        EXPECT_TRUE(w.ProjectOpen());
        EXPECT_EQ(records(), after);
        // Saved, the drawing asks nothing more.
        const QString saved = folders.work.filePath(QString::fromLatin1(c.item) + QStringLiteral(".dis"));
        ASSERT_EQ(cad->Salva_disegno(saved), platform::S_OK);
    }
    // All on file: the project closes on its own question alone.
    TModalUser user;
    program.expectMessage(dialogs::Yes);
    closeProject->trigger();
    EXPECT_TRUE(program.allUsed());
    EXPECT_TRUE(user.texts.isEmpty());
    EXPECT_FALSE(w.ProjectOpen());
}

// A command given up in the CAD window changes nothing: after "Edita Testo", "Taglia" or
// "Estendi" aborted with the window's abort button, the editors that take the window over and
// "Sequenza vertici" start without the save question.
TEST_F(UserDrawing, CadCommandsGivenUpLeaveNothingToAskAbout)
{
    ScriptedDialogs program;
    TModalUser user; // no dialog of the module is expected
    auto *abort = cadWindow->findChild<QToolButton *>(QStringLiteral("Defaultbutt"));
    ASSERT_NE(abort, nullptr);
    for (const char *item : {"ModificaTesto1", "Taglia1", "Estendi1"}) {
        SCOPED_TRACE(item);
        cadWindow->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        QTest::mouseClick(abort, Qt::LeftButton);
    }
    // A new project has no axes: the editor says so, after no question about the drawing.
    program.expectMessage();
    w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
    EXPECT_EQ(program.messages(), QStringList{QStringLiteral("Definisci prima gli Assi !")});
    openPointsBook();
    EXPECT_TRUE(book->isVisible());
    book->close();
    EXPECT_TRUE(user.texts.isEmpty());
    EXPECT_TRUE(program.allUsed());
}

// The points book listens to the CAD window ("Input da Cad"). "Inserisci DXF" cancelled in its
// file dialog inserted nothing: no question, no message. A DXF inserted over the user's own
// drawing makes the book read the program's settings again, which replaces nothing: no question
// either, and both the drawing and the insertion stay. The book's "Nuovo" over the user's work
// asks the window's question; "Annulla" there ends the command without a message and keeps the
// drawing.
TEST_F(UserDrawing, ACancelledInsertOrAnAnsweredQuestionEndsWithoutAMessage)
{
    ScriptedDialogs program;
    openPointsBook();
    ASSERT_TRUE(book->isVisible());
    testsupport::FormDriver(book).click(QStringLiteral("cad_butt"));
    QAction *insert = cadWindow->findChild<QAction *>(QStringLiteral("AggiungiDXF1"));
    ASSERT_NE(insert, nullptr);
    {
        cadWindow->findChild<QAction *>(QStringLiteral("ModificaTesto1"))->trigger();
        QTest::mouseClick(cadWindow->findChild<QToolButton *>(QStringLiteral("Defaultbutt")), Qt::LeftButton);
        TModalUser user;
        user.save(QString()); // Esc in the file dialog
        insert->trigger();
        EXPECT_TRUE(user.allUsed());
        EXPECT_TRUE(user.texts.isEmpty());
        EXPECT_TRUE(program.shown().isEmpty());
    }
    drawLineAndCircle();
    ASSERT_TRUE(userWorkShown());
    const QString dxf = folders.work.filePath(QStringLiteral("esterno.dxf"));
    testsupport::writeBytes(dxf, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n");
    {
        const int before = records();
        TModalUser user;
        user.save(dxf);
        insert->trigger();
        EXPECT_TRUE(user.allUsed());
        EXPECT_TRUE(user.texts.isEmpty());
        EXPECT_TRUE(program.shown().isEmpty());
        EXPECT_GT(records(), before);
    }
    const QList<int32_t> drawn = kinds();
    {
        TModalUser user;
        user.answer(QMessageBox::Cancel);
        program.expectMessage(dialogs::Yes); // "le righe preesistenti verranno eliminate"
        testsupport::FormDriver(book).click(QStringLiteral("NuovoLib_butt"));
        EXPECT_TRUE(user.allUsed());
        EXPECT_EQ(user.texts, QStringList{kQuestion});
        EXPECT_TRUE(program.allUsed());
        EXPECT_EQ(program.shown().size(), 1) << "a message after Annulla";
        EXPECT_EQ(kinds(), drawn);
    }
    book->close();
}

// DXF drawings brought into the main program's CAD window keep their levels: the program asks
// at start-up that an inserted DXF is not flattened, and that choice holds for every drawing
// opened afterwards (the project's, one opened with "Apri").

namespace {

// The user at the CAD module's own dialogs while one of its file commands runs: a question about
// the drawing in the window is answered so that it goes (No to saving it, Yes to leaving it),
// and the file dialog is given the file's name, typed and confirmed.
struct TFileChooser {
    QTimer timer;
    bool chosen = false;
    explicit TFileChooser(const QString &file)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, file] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                QAbstractButton *go = box->button(QMessageBox::No) && box->button(QMessageBox::Cancel)
                                          ? box->button(QMessageBox::No)
                                          : box->button(QMessageBox::Yes);
                if (go)
                    go->click();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // The name field has the focus, as where the user types: a name put into it
                // otherwise leaves the file the dialog proposed chosen in its list, and that
                // choice is what the dialog answers.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                dialog->activateWindow();
                name->setFocus(Qt::MouseFocusReason);
                if (!name->hasFocus())
                    return;
                name->setText(file);
                QTest::keyClick(name, Qt::Key_Return);
                chosen = true;
            }
        });
        timer.start();
    }
};

// Each kind of entity of the fixtures (tests/data/dxf/make_levels.py) stands on a layer of its
// own at the levels given here; an insert's block line at 0.5 in a block inserted at 7.
const std::map<std::string, std::set<double>> kDxfKindLevels = {
    {"Q_LINE", {1.125}},   {"Q_POLY3D", {0.506, 2.0, 5.001}}, {"Q_POLY2D", {2.75}}, {"Q_LWPOLY", {3.5}},
    {"Q_POINT", {4.25}},   {"Q_TEXT", {5.5}},                 {"Q_MTEXT", {6.75}},  {"Q_INSERT", {7.5}},
    {"Q_FACE", {8.125}},   {"Q_CIRCLE", {9.5}},               {"Q_ARC", {10.25}},   {"Q_SOLID", {11.5}},
};

// The levels of a record's points that carry one.
std::vector<double> recordLevels(const drawing::TEntityRecord &r)
{
    switch (r.type()) {
    case drawing::etLine: return {r.p1().z, r.p2().z};
    case drawing::etText:
    case drawing::etNode: return {r.p1().z};
    case drawing::etShape:
        if (r.flags() & drawing::kShapeArc)
            return {r.p1().z, r.p3().z, r.p4().z};
        if (r.flags() & drawing::kShapeCircle)
            return {r.p4().z};
        return {r.p1().z, r.p2().z, r.p3().z, r.p4().z};
    default: return {};
    }
}

class DxfLevels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start("rilievo"));
        cad = program.w.Cad().get();
        cadWindow = platform::winmsg::widgetOf(program.w.CadHost()->CadWindow());
        ASSERT_NE(cadWindow, nullptr);
    }

    // One of the CAD window's file commands, the file chosen in its dialog.
    void bringIn(const char *way, const QString &file)
    {
        TFileChooser user(file);
        if (QLatin1String(way) == QLatin1String("Apri")) {
            testsupport::FormDriver(cadWindow).chooseTab(QStringLiteral("Pag_Toolbar"), QStringLiteral("File"));
            auto *open = cadWindow->findChild<QToolButton *>(QStringLiteral("Apributt"));
            QTest::mouseClick(open, Qt::LeftButton);
        } else {
            const char *item = QLatin1String(way) == QLatin1String("Importa DXF") ? "ImportaDXF1" : "AggiungiDXF1";
            cadWindow->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        }
        ASSERT_TRUE(user.chosen);
    }

    // The drawing saved as the program's own files and read back record by record: each
    // entity's record with its layer's name from the settings.
    void eachRecord(const std::function<void(const drawing::TEntityRecord &, const std::string &layer)> &visit)
    {
        const QString dis = program.folders.work.filePath(QStringLiteral("livelli%1.DIS").arg(++saves));
        EXPECT_EQ(cad->Salva_disegno(dis), platform::S_OK);
        const QByteArray wcp = testsupport::readBytes(dis.left(dis.size() - 4) + QStringLiteral(".WCP"));
        drawing::TcadList list(drawing::TcadList::WithoutHandles{});
        int32_t refused = 0;
        list.LoadFromFile(dis, refused);
        EXPECT_EQ(refused, 0);
        for (int32_t i = 0; i <= list.LastIndex(); ++i) {
            const drawing::TEntityRecord *r = list.RecordAt(i);
            if (!r || r->type() <= 0)
                continue;
            const qsizetype at = 80 + qsizetype(r->layer()) * 64;
            if (r->layer() < 0 || at + 41 > wcp.size())
                continue;
            visit(*r, wcp.mid(at + 1, static_cast<uchar>(wcp[at])).toStdString());
        }
    }

    // Every level of the drawing's records on the fixtures' layers, by layer.
    std::map<std::string, std::set<double>> drawingLevels()
    {
        std::map<std::string, std::set<double>> out;
        eachRecord([&](const drawing::TEntityRecord &r, const std::string &layer) {
            if (kDxfKindLevels.contains(layer))
                for (double z : recordLevels(r))
                    out[layer].insert(std::round(z * 1000) / 1000);
        });
        return out;
    }

    shelltest::TProgramOnModule program;
    kelvast::IComKelvast *cad = nullptr;
    QWidget *cadWindow = nullptr;
    int saves = 0;
};

} // namespace

// Mended: "Importa DXF" and "Inserisci DXF" put every level at 0 without a word, because the
// engine's defaults, put back whenever a drawing was opened (the project's own at once), set
// flattening on again over the program's choice; and a 2D polyline (contour lines drawn at their
// level) came in at 0 through every way, its elevation on the head not read. Each kind, in an
// R12 and an R2018 file, through "Apri", then "Importa DXF" and "Inserisci DXF" after it, and
// "Importa DXF" again after another "Apri": every level as the file has it.
TEST_F(DxfLevels, EveryKindKeepsItsLevelThroughEveryWayIn)
{
    for (const char *name : {"levels_r12.dxf", "levels_r2018.dxf"}) {
        const QString file = testsupport::dataPath(QStringLiteral("dxf/") + QString::fromLatin1(name));
        std::map<std::string, std::set<double>> want = kDxfKindLevels;
        // R12 has neither light polylines nor multi-line texts.
        if (QLatin1String(name) == QLatin1String("levels_r12.dxf")) {
            want.erase("Q_LWPOLY");
            want.erase("Q_MTEXT");
        }
        for (const char *way : {"Apri", "Importa DXF", "Inserisci DXF", "Apri", "Importa DXF"}) {
            SCOPED_TRACE(std::string(name) + ", " + way);
            bringIn(way, file);
            EXPECT_EQ(drawingLevels(), want);
        }
    }
}

// Mended: "Apri" of a DXF without a LAYER table (or with one that leaves some layers out) put
// the entities of the layers it does not list on layer 0 without a word, where "Importa DXF" and
// "Inserisci DXF" kept their names. Opening takes them as layers of their own too, after the
// table's, in the order the entities first use them. `minimal_r12.dxf` names its layers on its
// entities only: a line on "STRADA 1", two on "Muro di cinta", a point and a text on "Quote", a
// line on "0"; the second file's table lists "0" and "STRADA 1" only.
TEST_F(DxfLevels, EveryEntityKeepsItsLayerWhenTheFileLacksTheTable)
{
    const QString minimal = testsupport::dataPath(QStringLiteral("dxf/minimal_r12.dxf"));
    QByteArray partial = testsupport::readBytes(minimal);
    const QByteArray table = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
                             "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
                             "0\nLAYER\n2\nSTRADA 1\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n";
    const qsizetype entities = partial.indexOf("0\nSECTION\n2\nENTITIES");
    ASSERT_GT(entities, 0);
    partial.insert(entities, table);
    const QString withPartialTable = program.folders.work.filePath(QStringLiteral("tabella_parziale.dxf"));
    testsupport::writeBytes(withPartialTable, partial);
    using TKinds = std::map<std::string, std::set<int>>;
    const TKinds want = {{"STRADA 1", {drawing::etLine}},
                         {"Muro di cinta", {drawing::etLine}},
                         {"Quote", {drawing::etNode, drawing::etText}},
                         {"0", {drawing::etLine}}};
    for (const QString &file : {minimal, withPartialTable})
        for (const char *way : {"Apri", "Importa DXF", "Inserisci DXF", "Apri"}) {
            SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + ", " + way);
            bringIn(way, file);
            TKinds kinds;
            eachRecord([&](const drawing::TEntityRecord &r, const std::string &layer) {
                if (r.type() == drawing::etLine || r.type() == drawing::etNode || r.type() == drawing::etText)
                    kinds[layer].insert(r.type());
            });
            EXPECT_EQ(kinds, want);
        }
}


// Mended: through the CAD window's three ways in, a DXF of 2007 or later had its texts and layer
// names garbled ("CittÃ  12Â°"), its ELLIPSE dropped without a word and its POLYFACE mesh drawn
// as a polyline through its vertices and the origin; and an entity that names no layer went on
// "0" by "Apri" but, by "Importa DXF" and "Inserisci DXF" after it, on the drawing's first layer
// (the layer the file's first named entity had taken). `unnamed_layer_r2018.dxf` (UTF-8) holds a
// line on "Scarpata_è", a line and the text "Città 12°" naming no layer, an ellipse and a
// polyface mesh of two faces on "Scarpata_è".
TEST_F(DxfLevels, UnnamedLayersEllipsesMeshesAndUtf8TextsAgreeThroughEveryWayIn)
{
    const QString file = testsupport::dataPath(QStringLiteral("dxf/unnamed_layer_r2018.dxf"));
    // How many copies of the file the drawing holds after each way: "Inserisci DXF" adds one.
    const std::pair<const char *, int> ways[] = {
        {"Importa DXF", 1}, {"Inserisci DXF", 2}, {"Apri", 1}, {"Importa DXF", 1}, {"Inserisci DXF", 2}};
    for (const auto &[way, copies] : ways) {
        SCOPED_TRACE(way);
        bringIn(way, file);
        // Per layer: lines, texts, faces, and the texts read.
        std::map<QString, std::vector<int>> counts;
        std::set<QString> texts;
        bool throughOrigin = false;
        eachRecord([&](const drawing::TEntityRecord &r, const std::string &layerBytes) {
            const QString layer = platform::decode1252(QByteArray::fromStdString(layerBytes));
            const int kind = r.type() == drawing::etLine ? 0 : r.type() == drawing::etText ? 1 : r.type() == drawing::etShape ? 2 : -1;
            if (kind < 0)
                return;
            auto &c = counts[layer];
            c.resize(3);
            ++c[static_cast<std::size_t>(kind)];
            if (kind == 1)
                texts.insert(r.text());
            if (kind == 0)
                throughOrigin = throughOrigin || (r.p1().x == 0 && r.p1().y == 0 && r.p1().z == 0 && r.p2().x != 10) ||
                                (r.p2().x == 0 && r.p2().y == 0 && r.p2().z == 0);
        });
        // The line and the ellipse's 61 segments; the mesh's two faces.
        const std::map<QString, std::vector<int>> want = {{QStringLiteral("Scarpata_è"), {62 * copies, 0, 2 * copies}},
                                                          {QStringLiteral("0"), {copies, copies, 0}}};
        EXPECT_EQ(counts, want);
        EXPECT_EQ(texts, std::set<QString>{QStringLiteral("Città 12°")});
        EXPECT_FALSE(throughOrigin);
    }
}
