#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/StringGrid.h"
#include "sections/forms/FormSEZ.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "shell/ProjectFiles.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_PoligTopog.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shell;
using platform::dialogs::Kind;

using namespace shelltest;

TEST(TmainformCommands, ANewProjectIsCreatedOpenedAndClosedInOrder)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    ASSERT_NE(w.CadHost(), nullptr);
    EXPECT_FALSE(w.findChild<QMenu *>("Libretti")->isEnabled());
    EXPECT_FALSE(item(w, "preferenze")->isEnabled());
    EXPECT_FALSE(item(w, "ToolButton9")->isEnabled());
    EXPECT_TRUE(item(w, "toolnuovo")->isEnabled());
    fx.cad.Calls.clear();

    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("a.b"));
    ASSERT_TRUE(dialogs.allUsed());
    const QString base = fx.project("a_b");
    EXPECT_EQ(w.BaseName(), base);
    EXPECT_TRUE(w.ProjectOpen());
    // The title names the project by its path, never as a web address.
    EXPECT_EQ(w.windowTitle(), "VIATRIX  2026 - " + QDir::toNativeSeparators(base));
    EXPECT_TRUE(QFile::exists(base + ".TOP"));
    for (const char *ext : {".SIM", ".WCP", ".DIS"})
        EXPECT_TRUE(QFile::exists(base + ext)) << ext;
    // The new drawing first: a user who keeps the drawing stops the opening before anything else.
    EXPECT_EQ(fx.cad.Calls, QStringList({"Nuovo_disegno(\"" + fx.data.filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".DIS") + "\")",
                                         "SvuotaListaFilesDXF()", "apri_file_simboli(\"" + base + ".SIM\")",
                                         "numero_simboli()", "Nascondi_dialogo_simb()"}));
    EXPECT_TRUE(w.findChild<QMenu *>("Libretti")->isEnabled());
    EXPECT_TRUE(item(w, "ToolButton9")->isEnabled());
    EXPECT_EQ(foundation::RecentProjects, QStringList({base}));
    // The preferences built the layer menu and box.
    EXPECT_EQ(w.LayerMenu()->actions().size(), 2);
    EXPECT_TRUE(w.LayerMenu()->actions()[0]->isChecked());
    EXPECT_EQ(w.LayerBox()->currentText(), "TERRENO");
    // A new project gets its log at the first line written after its .TOP exists.
    fx.cad.Calls.clear();
    dialogs.expectMessage(platform::dialogs::Yes);
    item(w, "chiudi")->trigger();
    EXPECT_FALSE(w.ProjectOpen());
    EXPECT_EQ(w.windowTitle(), "VIATRIX  2026");
    EXPECT_EQ(dialogs.messages().last(), "Sei sicuro di Abbandonare il progetto : " + base);
    EXPECT_EQ(fx.cad.CountOf("SvuotaListaFilesDXF"), 1);
    EXPECT_EQ(fx.cad.CountOf("Nuovo_disegno"), 1);
    QFile log(base + ".LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(" LOGIN : "));
    EXPECT_TRUE(lines[1].endsWith(" MESSAGGIO : FINE SESSIONE"));
    EXPECT_FALSE(w.findChild<QMenu *>("Libretti")->isEnabled());

    // Reopened from the recent list (the menu entry after the fixed items).
    const QList<QAction *> entries = w.menuBar()->findChild<QMenu *>("File1")->actions().mid(w.FixedFileMenuCount());
    ASSERT_EQ(entries.size(), 1);
    expectPreferences(dialogs);
    entries[0]->trigger();
    EXPECT_TRUE(w.ProjectOpen());
    EXPECT_EQ(w.BaseName(), base);
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, EveryItemAndButtonAnswersAsItsFamilySays)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());

    // Items that do their own work (or whose refusal order is their own): left out of the table.
    const QSet<QString> ownBehaviour = {"Nuovo2", "Apri2", "Duplica", "chiudi", "menu_esci", "Nuova1",
                                        "Disponiorizzontali1", "Disponi1", "preferenze", "Salvadesktop1", "Menu_Guida",
                                        "Italiano1", "English1", "Francais1", "Espanol1", "Tedesco1", "Albanese1",
                                        "Portoghese1", "Greco1", "Stringmanipulation1", "toolnuovo", "Toolapri",
                                        "ToolDuplica", "ToolChiudi", "ToolHelp", "Tool_preferenze", "ToolButton51",
                                        "TrovaProgetto1", "ToolButton8", "Menu_About", "NRPOnLine1", "ToolButton40",
                                        "Strumenti1", "Collegamenti1", "ToolButton47", "PicchettieQuote1", "ToolButton25",
                                        "Editor1", "ToolEditor", "StampaTabulati1", "Tool_stampeTabulati", "RunLumbra1",
                                        "Computi1", "Tool_stampeComputi"};
    const QSet<QString> freeMenus = {"File1", "Setting", "SelectLANGUAGE", "Finestre1", "Aiuto"};
    auto isFree = [&](QAction *a) {
        QAction *target = a;
        if (const QString f = a->property("forwardsTo").toString(); !f.isEmpty())
            target = item(w, f);
        if (const QString s = a->property("sharesHandlerOf").toString(); !s.isEmpty())
            target = item(w, s);
        for (QObject *o : target->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o)) {
                QWidget *top = m;
                while (qobject_cast<QMenu *>(top->parentWidget()))
                    top = top->parentWidget();
                return freeMenus.contains(top->objectName());
            }
        return false;
    };
    auto captionOf = [&](QAction *a) {
        QAction *target = a;
        if (const QString f = a->property("forwardsTo").toString(); !f.isEmpty())
            target = item(w, f);
        if (const QString s = a->property("sharesHandlerOf").toString(); !s.isEmpty())
            target = item(w, s);
        return target->text().remove('&');
    };

    // With an editor on screen every editor command is refused; the others still answer.
    QDialog editor(&w);
    editor.setWindowFlag(Qt::Window);
    editor.show();
    ASSERT_TRUE(w.AnyEditorVisible());
    int refused = 0;
    for (QAction *a : commandItems(w)) {
        if (ownBehaviour.contains(a->objectName()) || a->objectName() == "ToolButton28")
            continue;
        testsupport::ScriptedDialogs one;
        one.expectMessage();
        a->trigger();
        ASSERT_EQ(one.messages().size(), 1) << a->objectName().toStdString();
        const QString expected = isFree(a) ? "Funzione non disponibile in questa versione : " + captionOf(a)
                                           : QString("CHIUDI GLI ALTRI DIALOGHI !");
        EXPECT_EQ(one.messages()[0], expected) << a->objectName().toStdString();
        EXPECT_EQ(one.shown()[0].icon, platform::dialogs::Icon::Critical);
        refused += !isFree(a);
    }
    EXPECT_GT(refused, 80);
    editor.hide();

    // Without: every command not built yet says so with its caption, and changes nothing. The
    // built editor commands open their editor (their own tests say how).
    auto isBuilt = [&](QAction *a) {
        static const QSet<QString> built = {"InputmodificaCoordinateENQ1", "ElencoAssi", "Attributi1",
                                            "InputModificasezioni1", "Menu_colleg_celer", "menuPuntiBattuti",
                                            "Schemadelrilievo1", "Calcola_ENQ", "Intersezioneinavanti1",
                                            "IntersezioneSNELLIUS", "InteresezioneHansen1", "Vertici1", "DiagrammiVelocita1", "Inputtacheometro1",
                                            "ImportazionedaPalmareNRP1", "import_dati", "MenuCigli", "Livellette1", "Disegnaprofilo1",
                                            "Quotedallesezioni1", "menu_aree", "FrontieraDTM1", "Vincolispigoli1",
                                            "GenerailModello1", "DefTopPol", "TopPolVert", "DisegnaPlanimetria1",
                                            "InserSondaggi", "InportadaStavix1", "DisegnaTutto3D", "menuPoligSezioni",
                                            "Vertici2", "MenuSquadri1", "InputPregeo", "ScriviPregeo", "STANDARD1", "SCAVORETI1",
                                            "Menu_disSEz1", "Menu_disSEz2", "DisegnoAreesezioni1",
                                            "Volumi_da_DTM", "Modelli3DDTM", "CalcoladaDTM1", "DaDTM1", "GeneraPolilineaDTM",
                                            "Montaggioseztipo1", "Disegniassi1", "Modello3DAssi1"};
        return built.contains(a->objectName()) || built.contains(a->property("forwardsTo").toString());
    };
    for (QAction *a : commandItems(w)) {
        if (ownBehaviour.contains(a->objectName()) || a->objectName() == "ToolButton28" || isBuilt(a))
            continue;
        testsupport::ScriptedDialogs one;
        one.expectMessage();
        a->trigger();
        ASSERT_EQ(one.messages().size(), 1) << a->objectName().toStdString();
        EXPECT_EQ(one.messages()[0], "Funzione non disponibile in questa versione : " + captionOf(a)) << a->objectName().toStdString();
        EXPECT_TRUE(w.ProjectOpen());
    }
    // "Sezioni Tipo" does nothing on its own click.
    {
        testsupport::ScriptedDialogs none;
        item(w, "ToolButton28")->trigger();
        EXPECT_TRUE(none.shown().isEmpty());
    }
    dialogs.expectMessage(platform::dialogs::Yes);
}

// The "Stampe" menu opened from the menu bar says that an editor is open, and opens all the same.
TEST(TmainformCommands, StampeOpensEvenWithAnEditorOpenAfterSayingSo)
{
    TShellFixture fx;
    Tmainform w;
    w.resize(1000, 700);
    w.show();
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("s"));
    auto *stampe = w.findChild<QMenu *>(QStringLiteral("Stampe1"));
    ASSERT_NE(stampe, nullptr);
    QMenuBar *bar = w.menuBar();
    const QPoint title = bar->actionGeometry(stampe->menuAction()).center();
    for (bool editorOpen : {true, false}) {
        SCOPED_TRACE(editorOpen);
        QDialog editor(&w);
        editor.setWindowFlag(Qt::Window);
        if (editorOpen) {
            editor.show();
            dialogs.expectMessage();
        }
        const qsizetype before = dialogs.shown().size();
        QTest::mouseClick(bar, Qt::LeftButton, {}, title);
        EXPECT_TRUE(stampe->isVisible());
        ASSERT_EQ(dialogs.shown().size() - before, editorOpen ? 1 : 0);
        if (editorOpen)
            EXPECT_EQ(dialogs.messages().last(), QStringLiteral("CHIUDI GLI ALTRI DIALOGHI !"));
        stampe->hide();
    }
    EXPECT_TRUE(dialogs.allUsed());
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, ClosingIsRefusedWithAnEditorOpenAndKeptOnNo)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    {
        QDialog editor(&w);
        editor.setWindowFlag(Qt::Window);
        editor.show();
        dialogs.expectMessage();
        EXPECT_FALSE(w.close());
        EXPECT_EQ(dialogs.messages().last(), "CHIUDI GLI ALTRI DIALOGHI !");
    }
    dialogs.expectMessage(platform::dialogs::No);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.ProjectOpen());
    dialogs.expectMessage(platform::dialogs::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(dialogs.allUsed());
}

// An open editor is an owned tool window, kept above the main window. A command refused because
// of it brings it to the front, and "Finestre" lists the open editors: choosing one brings it up.
TEST(TmainformCommands, TheBlockingEditorComesToTheFrontAndFinestreListsTheOpenEditors)
{
    TShellFixture fx;
    Tmainform w;
    w.show();
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    QWidget *book = w.Editors().Editor("TFormCoord");
    QWidget *stations = w.Editors().Editor("TFormStazioni");
    ASSERT_TRUE(book && stations);
    EXPECT_EQ(book->parentWidget(), &w);
    EXPECT_EQ(book->windowType(), Qt::Tool);

    item(w, "InputmodificaCoordinateENQ1")->trigger();
    ASSERT_TRUE(book->isVisible());
    // The user works in the main window; the next editor command is refused and the points book
    // is the active window again.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    dialogs.expectMessage();
    item(w, "InputModificasezioni1")->trigger();
    EXPECT_EQ(dialogs.messages().last(), "CHIUDI GLI ALTRI DIALOGHI !");
    EXPECT_FALSE(stations->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(book));

    // "Finestre" ends with the open editors, by their titles.
    auto *menu = w.findChild<QMenu *>("Finestre1");
    ASSERT_NE(menu, nullptr);
    auto listed = [&] {
        menu->popup(QPoint(0, 0));
        QStringList titles;
        QList<QAction *> items;
        for (QAction *a : menu->actions())
            if (a->property("editorWindow").value<QObject *>()) {
                titles << a->text();
                items << a;
            }
        menu->hide();
        return std::make_pair(titles, items);
    };
    EXPECT_EQ(listed().first, QStringList{book->windowTitle().trimmed()});
    stations->show(); // a second editor open (as a command of the editors may leave it)
    auto [titles, items] = listed();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains(stations->windowTitle().trimmed()));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    items[titles.indexOf(book->windowTitle().trimmed())]->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(book));
    // Items of editors closed since are gone the next time the menu opens; the window commands
    // above the list stay.
    book->hide();
    stations->hide();
    EXPECT_TRUE(listed().first.isEmpty());
    EXPECT_TRUE(menu->actions().contains(item(w, "Editor1")));
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, DuplicateRefusesTheSameNameInAnotherCase)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("prog"));
    dialogs.expectFile(Kind::SaveFile, fx.project("PROG"));
    dialogs.expectMessage();
    item(w, "Duplica")->trigger();
    EXPECT_EQ(dialogs.messages().last(), "Non puoi duplicare lo stesso file");
    dialogs.expectFile(Kind::SaveFile, fx.project("prog1"));
    item(w, "ToolDuplica")->trigger();
    EXPECT_TRUE(QFile::exists(fx.project("prog1.TOP")));
    EXPECT_EQ(w.BaseName(), fx.project("prog")); // the duplicate is not opened
    dialogs.expectMessage(platform::dialogs::Yes);
}

// A project's family is its own files only: beside "Rilievo" lies the project "Rilievo.2024" (and
// a "Rilievo.bak.ENQ" that sorts after Rilievo's own files); station names hold dots.
TEST(TmainformCommands, NewDuplicateOpenAndCloseTouchOnlyTheProjectsOwnFiles)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    const QByteArray top = "[GENERALE]\r\nVER@=26\r\n";
    const QStringList own = {"Rilievo.TOP", "Rilievo.ENQ", "Rilievo.STZ", "Rilievo.^STAZ##S.1", "Rilievo.^STAZ##100.5",
                             "Rilievo.^STAZ##S2", "Rilievo##Plan.DXF"};
    const QStringList neighbour = {"Rilievo.2024.TOP", "Rilievo.2024.ENQ", "Rilievo.2024.STZ", "Rilievo.2024.^STAZ##S.1",
                                   "Rilievo.2024##Plan.DXF", "Rilievo.bak.ENQ", "Scavo.v2.TOP", "Scavo.v2.ENQ", "Scavo.ENQ"};
    QHash<QString, QByteArray> bytes;
    for (const QString &name : own + neighbour) {
        bytes[name] = name.endsWith(".TOP") ? top : "contents of " + name.toUtf8();
        testsupport::writeBytes(fx.project(name.toUtf8().constData()), bytes[name]);
    }
    auto neighbourKept = [&] {
        for (const QString &name : neighbour)
            EXPECT_EQ(testsupport::readBytes(fx.project(name.toUtf8().constData())), bytes[name]) << name.toStdString();
    };
    auto filesStartingWith = [&](const QString &prefix) {
        return QDir(fx.work.path()).entryList({prefix + "*"}, QDir::Files, QDir::Name);
    };

    // "Apri" and "Duplica" as "Copia": every own file, dotted stations too, and nothing else.
    dialogs.expectFile(Kind::OpenFile, fx.project("Rilievo.TOP"));
    expectPreferences(dialogs);
    item(w, "Apri2")->trigger();
    ASSERT_EQ(w.BaseName(), fx.project("Rilievo"));
    dialogs.expectFile(Kind::SaveFile, fx.project("Copia"));
    item(w, "Duplica")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    QStringList copies = filesStartingWith("Copia");
    for (const QString &name : own) {
        const QString copy = "Copia" + name.mid(7);
        EXPECT_TRUE(copies.removeOne(copy)) << copy.toStdString();
        if (!name.endsWith(".TOP") && !name.endsWith(".DXF"))
            EXPECT_EQ(testsupport::readBytes(fx.project(copy.toUtf8().constData())), bytes[name]) << copy.toStdString();
    }
    // Opening added the log, the drawing files and the listings archive.
    for (const char *ext : {".LOG", ".SIM", ".WCP", ".DIS", ".STM"})
        EXPECT_TRUE(copies.removeOne(QStringLiteral("Copia") + ext)) << ext;
    EXPECT_EQ(copies, QStringList()) << "not of the project";
    neighbourKept();

    // "Chiudi".
    dialogs.expectMessage(platform::dialogs::Yes);
    item(w, "chiudi")->trigger();
    ASSERT_FALSE(w.ProjectOpen());
    neighbourKept();

    // "Nuovo" over the existing "Rilievo", the dialog having asked about that file: Rilievo's own
    // files go, the neighbours stay.
    dialogs.expectFile(Kind::SaveFile, fx.project("Rilievo.TOP"));
    expectPreferences(dialogs);
    item(w, "Nuovo2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(w.BaseName(), fx.project("Rilievo"));
    for (const QString &name : own.mid(1))
        EXPECT_FALSE(QFile::exists(fx.project(name.toUtf8().constData()))) << name.toStdString();
    neighbourKept();

    // "Nuovo" named "Copia" (the dialog returned the name without ".TOP", so it could not ask):
    // the program asks, and No keeps the copy and the open project.
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(Kind::SaveFile, fx.project("Copia"));
    dialogs.expectMessage(platform::dialogs::No);
    item(w, "Nuovo2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), "Copia.TOP esiste già. Vuoi sostituirlo?");
    EXPECT_EQ(w.BaseName(), fx.project("Rilievo"));
    EXPECT_TRUE(QFile::exists(fx.project("Copia.^STAZ##S.1")));

    // "Nuovo" named "Scavo", which has no ".TOP": nothing is deleted.
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(Kind::SaveFile, fx.project("Scavo"));
    expectPreferences(dialogs);
    item(w, "Nuovo2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(w.BaseName(), fx.project("Scavo"));
    neighbourKept();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: the temporary file of a save killed half-way (a companion drawing's, 2 MB) stayed
// beside the project through every restart until that file was written again. "Apri" clears
// what killed saves left of the project's files, and nothing of a neighbour's.
TEST(TmainformCommands, OpeningAProjectClearsWhatKilledSavesLeftOfItsFiles)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    testsupport::writeBytes(fx.project("Prog1.TOP"), "[GENERALE]\r\nVER@=26\r\n");
    testsupport::writeBytes(fx.project("Prog1##Pianoquotato.DXF"), "0\nEOF\n");
    const char *killed = ".Prog1##Pianoquotato.DXF.tvx-h7Gk2Q";
    const char *neighbours = ".Prog1.2024.ENQ.tvx-h7Gk2Q";
    testsupport::writeBytes(fx.project(killed), QByteArray(2 << 20, '0'));
    testsupport::writeBytes(fx.project(neighbours), "left");
    dialogs.expectFile(Kind::OpenFile, fx.project("Prog1.TOP"));
    expectPreferences(dialogs);
    item(w, "Apri2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(w.BaseName(), fx.project("Prog1"));
    EXPECT_FALSE(QFile::exists(fx.project(killed)));
    EXPECT_TRUE(QFile::exists(fx.project(neighbours)));
    EXPECT_TRUE(QFile::exists(fx.project("Prog1##Pianoquotato.DXF")));
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, ToolBarsKeepTheirLayoutUnderTheirOwnKeys)
{
    TShellFixture fx;
    {
        // No layout yet: the shipped one is used, the settings file has none.
        QFile ini(fx.data.filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[FINESTRATOOLS]\r\nToolTop1=1\r\nToolBar9=1\r\nToolBar9TOP=29\r\n");
    }
    {
        Tmainform w;
        w.show();
        QCoreApplication::processEvents();
        const QList<QToolBar *> bars = w.ToolBars();
        ASSERT_EQ(bars.size(), 11);
        for (QToolBar *b : bars)
            EXPECT_EQ(b->isVisible(), b->objectName() == "ToolTop1" || b->objectName() == "ToolBar9") << b->objectName().toStdString();
        EXPECT_GT(w.findChild<QToolBar *>("ToolBar9")->y(), w.findChild<QToolBar *>("ToolTop1")->y());
        w.findChild<QToolBar *>("ToolBar4")->show();
        w.findChild<QToolBar *>("ToolBar9")->hide();
        w.close();
    }
    foundation::Tconfigurazione settings;
    EXPECT_TRUE(settings.ReadBool("FINESTRATOOLS", "ToolTop1", false));
    EXPECT_FALSE(settings.ReadBool("FINESTRATOOLS", "ToolBar9", true));
    EXPECT_TRUE(settings.ReadBool("FINESTRATOOLS", "ToolBar4", false));
    EXPECT_FALSE(settings.ReadBool("FINESTRATOOLS", "ToolBar2", true));
    QStringList keys;
    settings.ReadSection("FINESTRATOOLS", keys);
    EXPECT_EQ(keys.size(), 44);
    EXPECT_TRUE(keys.contains("ToolBar4WIDTH"));
}

TEST(TmainformCommands, AServerMemberNotOfferedYetIsReportedOnTheCommandLineAndTheCommandGoesOn)
{
    TShellFixture fx;
    for (const char *m : {"apri_file_simboli", "Nuovo_disegno", "numero_simboli", "Nascondi_dialogo_simb"})
        fx.cad.Failing.insert(QString::fromLatin1(m), platform::E_NOTIMPL);
    fx.cad.Failing.insert("SvuotaListaFilesDXF", platform::E_FAIL);
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    // Nuovo_disegno answers E_NOTIMPL: said on the command line, the project still opens; the
    // failing list call raises and stops the command with its message.
    dialogs.expectFile(Kind::SaveFile, fx.project("p"));
    dialogs.expectMessage();
    item(w, "Nuovo2")->trigger();
    EXPECT_FALSE(w.ProjectOpen());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("SvuotaListaFilesDXF")) << dialogs.messages()[0].toStdString();

    fx.cad.Failing.remove("SvuotaListaFilesDXF");
    fx.cad.Calls.clear();
    dialogs.expectFile(Kind::SaveFile, fx.project("p"));
    expectPreferences(dialogs);
    item(w, "Nuovo2")->trigger();
    EXPECT_TRUE(w.ProjectOpen());
    EXPECT_EQ(fx.cad.CallsOf("VisualizzaSuStringaComando"),
              QStringList({"VisualizzaSuStringaComando(\"Funzione non disponibile in questa versione : Nuovo_disegno\")",
                           "VisualizzaSuStringaComando(\"Funzione non disponibile in questa versione : apri_file_simboli\")",
                           "VisualizzaSuStringaComando(\"Funzione non disponibile in questa versione : numero_simboli\")",
                           "VisualizzaSuStringaComando(\"Funzione non disponibile in questa versione : Nascondi_dialogo_simb\")"}));
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, TheServersDxfListHoldsTheCompanionDrawingsThenTheLinks)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    const QString base = fx.project("prog");
    for (const char *name : {"prog.TOP", "prog##b.dxf", "prog##A.DXF", "prog##C.TXT", "other##D.DXF", "Prog##E.DXF", "prog.DXF"}) {
        QFile f(fx.project(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        QFile links(base + ".#LINKEXT");
        ASSERT_TRUE(links.open(QIODevice::WriteOnly));
        links.write("[LINKDXF]\r\nLINK8=/srv/plans/z.dxf\r\nLINK9=\r\nLINK10=/srv/plans/a.dxf\r\n[LINKRASTER]\r\nLINK12=/srv/r.bmp\r\n");
    }
    fx.cad.Calls.clear();
    w.LoadDxfFileList(base);
    EXPECT_EQ(fx.cad.Calls, QStringList({"SvuotaListaFilesDXF()", "AggiungiInListaFilesDXF(\"" + base + "##A.DXF\")",
                                         "AggiungiInListaFilesDXF(\"" + base + "##b.dxf\")",
                                         "AggiungiInListaFilesDXF(\"/srv/plans/z.dxf\")",
                                         "AggiungiInListaFilesDXF(\"/srv/plans/a.dxf\")"}));
}

TEST(RecordingKelvast, ChannelCodesReachTheReceiverBeforeTheServerGoesOn)
{
    testsupport::TRecordingKelvast cad;
    testsupport::AttachChannel(cad);
    QLineEdit Edit_ricev;
    QList<int> heard;
    QList<double> seenX;
    QObject::connect(&Edit_ricev, &QLineEdit::textEdited, &Edit_ricev, [&](const QString &) {
        heard << Edit_ricev.text().back().unicode();
        seenX << cad.World[0];
        Edit_ricev.clear();
    });
    const auto h = platform::winmsg::handleOf(&Edit_ricev);
    cad.set_handle_Mouse(h, 41);
    cad.PressMouse(5, 6, 0);
    cad.Inizia_Input_Punti(h, 0, 1, 2, 252, "Linea", "Primo|Secondo");
    cad.PressMouse(1, 0, 0);
    cad.PressMouse(2, 0, 0);
    EXPECT_EQ(heard, QList<int>({41, 252, 252, 253}));
    EXPECT_EQ(seenX, QList<double>({5, 1, 2, 2}));
    ASSERT_GE(cad.PointBuffer.size(), 3u);
    EXPECT_EQ(cad.PointBuffer[2][0], 2);
    // Enter ends an input early; nothing goes to a handle of 0.
    cad.Inizia_Input_Punti(h, 0, 1, 5, 45, "", "");
    cad.Enter_Sequenza_Input();
    cad.set_handle(0);
    cad.CloseCadWindow();
    EXPECT_EQ(heard.mid(4), QList<int>({253}));
}

TEST(TmainformCommands, TheProjectManagersPlanReplacesTheDrawingOnlyOnceTheServerSavedIt)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    const QString base = fx.project("p");
    {
        QFile dis(base + ".DIS");
        ASSERT_TRUE(dis.open(QIODevice::WriteOnly));
        dis.write("the user's drawing");
        QFile plan(fx.project("plan.dxf"));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        QFile links(base + ".#LINKEXT");
        ASSERT_TRUE(links.open(QIODevice::WriteOnly));
        links.write(("[LINKPLANIMETRIA]\r\nLINK9=" + fx.project("plan.dxf") + "\r\n").toUtf8());
    }
    auto confirm = [&] {
        dialogs.expectForm("DialogoCollegamentiExt", [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn4"); });
    };
    // The server cannot save drawings yet: the project keeps its own.
    fx.cad.Failing.insert("Salva_disegno", platform::E_NOTIMPL);
    fx.cad.Calls.clear();
    confirm();
    item(w, "ToolButton47")->trigger();
    EXPECT_EQ(fx.cad.CallsOf("AggiungiDXFDWGSoloEntita"), QStringList({"AggiungiDXFDWGSoloEntita(\"" + fx.project("plan.dxf") + "\")"}));
    EXPECT_EQ(testsupport::readBytes(base + ".DIS"), "the user's drawing");
    EXPECT_TRUE(QFile::exists(base + ".WCP"));
    EXPECT_FALSE(BackgroundPlanOn);

    fx.cad.Failing.remove("Salva_disegno");
    confirm();
    item(w, "Collegamenti1")->trigger();
    EXPECT_TRUE(BackgroundPlanOn);
    EXPECT_EQ(w.DrawingsList()->Choices()->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(QFile::exists(base + ".WCP"));
    EXPECT_EQ(fx.cad.CallsOf("Salva_disegno").last(), "Salva_disegno(\"" + base + ".DIS\")");
    EXPECT_EQ(fx.cad.Calls.last(), "SvuotaListaFilesDXF()"); // the DXF list is refilled last (it holds no drawing here)
    dialogs.expectMessage(platform::dialogs::Yes);
}

namespace {

// What the project's drawing held when its new files were about to take their place.
QString g_resetBase;
QByteArray g_wcpAtSwitch, g_disAtSwitch;
int g_switches = 0;

void recordDrawingAtSwitch(int step)
{
    if (step != 0)
        return;
    ++g_switches;
    g_wcpAtSwitch = testsupport::readBytes(g_resetBase + ".WCP");
    g_disAtSwitch = testsupport::readBytes(g_resetBase + ".DIS");
}

} // namespace

// Mended: the project manager's deleted plan removed the project's ".WCP" and ".DIS" before it
// copied the program's in their place, so a kill in between left the project without a drawing.
// The copies are written beside them and take their place in one step, byte for byte the
// prototypes; a file of the user's with a temporary-looking name stays as it was.
TEST(TmainformCommands, TheProjectManagersDeletedPlanPutsThePrototypeDrawingBackInOneStep)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    const QString base = fx.project("p");
    testsupport::writeBytes(base + ".DIS", "the user's drawing");
    testsupport::writeBytes(base + ".WCP", "the user's settings");
    testsupport::writeBytes(base + ".~DIS", "mine");
    testsupport::writeBytes(base + ".DIS.tmp", "mine too");
    testsupport::writeBytes(fx.project("plan.dxf"), "");
    testsupport::writeBytes(base + ".#LINKEXT", ("[LINKPLANIMETRIA]\r\nLINK9=" + fx.project("plan.dxf") + "\r\n").toUtf8());
    dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) {
        testsupport::FormDriver f(&d);
        auto *tree = f.find<QTreeWidget>("listaRisorse");
        const QList<QTreeWidgetItem *> plan = tree->findItems(fx.project("plan.dxf"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(plan.size(), 1);
        tree->scrollToItem(plan[0]);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(plan[0]).center());
        f.click("del_butt");
        f.click("BitBtn4");
    });
    g_resetBase = base;
    g_switches = 0;
    platform::setFamilyStepHook(&recordDrawingAtSwitch);
    const auto unhook = qScopeGuard([] { platform::setFamilyStepHook(nullptr); });
    item(w, "Collegamenti1")->trigger();
    EXPECT_EQ(g_switches, 1);
    EXPECT_EQ(g_wcpAtSwitch, "the user's settings");
    EXPECT_EQ(g_disAtSwitch, "the user's drawing");
    EXPECT_EQ(testsupport::readBytes(base + ".WCP"), testsupport::readBytes(ProgramFile(".WCP")));
    EXPECT_EQ(testsupport::readBytes(base + ".DIS"), testsupport::readBytes(ProgramFile(".DIS")));
    EXPECT_EQ(testsupport::readBytes(base + ".~DIS"), "mine");
    EXPECT_EQ(testsupport::readBytes(base + ".DIS.tmp"), "mine too");
    EXPECT_FALSE(BackgroundPlanOn);
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, TracesCommandOpensTheSectionsListOnTheProjectsSectionsFile)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());
    QWidget *list = w.Editors().Editor(QStringLiteral("TFormSEZ"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(w.Editors().Editor(QStringLiteral("TFormMODSEZ")), nullptr);
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    QFile::remove(sez);
    fx.cad.Calls.clear();
    item(w, "ToolButton25")->trigger();
    EXPECT_TRUE(list->isVisible());
    // A missing sections file is created empty, after the plan drawing started the drawing (the
    // points book bound to the project, locked) and hid the drawings list again.
    EXPECT_EQ(testsupport::readBytes(sez).toStdString(), "[GENERALI]\r\nNUMERO=0\r\nUCODICE=0\r\n\r\n");
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 1);
    auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Book().FileName(), w.BaseName() + QStringLiteral(".ENQ"));
    EXPECT_TRUE(book->Book().Locked());
    EXPECT_FALSE(w.DrawingsList()->isVisible());
    // The list is an editor: a second editor command is refused while it is open.
    dialogs.expectMessage();
    item(w, "PicchettieQuote1")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("CHIUDI GLI ALTRI DIALOGHI !"));
    list->hide();
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, ThePlanDrawingRunsTheTickedLayersInTheListsOrder)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("q"));
    ASSERT_TRUE(w.ProjectOpen());
    const QString base = w.BaseName();
    {
        QFile enq(base + ".ENQ");
        ASSERT_TRUE(enq.open(QIODevice::WriteOnly));
        enq.write("1\r\nA\r\n1.000\r\n2.000\r\n3.000\r\n\r\n\r\n");
        QFile stz(base + ".STZ");
        ASSERT_TRUE(stz.open(QIODevice::WriteOnly));
        QFile dis(base + ".DIS");
        ASSERT_TRUE(dis.open(QIODevice::WriteOnly));
    }
    QListWidget *choices = w.DrawingsList()->Choices();
    ASSERT_EQ(choices->count(), 8);
    auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    ASSERT_NE(book, nullptr);
    const QString notAvailable = QStringLiteral("Funzione non disponibile in questa versione : ");
    struct Case {
        std::vector<int> ticked;
        QString prototype; // what the new drawing starts from
        int pointsDrawn;
        QStringList missing; // editors reported on the command line
    } cases[] = {
        // Nothing ticked: the book is still bound and loaded, not drawn.
        {{}, "", 0, {}},
        {{0, 1}, base + ".DIS", 1, {}},
        // Ticked layers with their files but without their editors say so; the others stay silent.
        {{1, 3, 4, 6}, "", 1, {}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < choices->count(); ++i)
            choices->item(i)->setCheckState(std::count(c.ticked.begin(), c.ticked.end(), i) ? Qt::Checked : Qt::Unchecked);
        book->Book().ResetForFile(QString(), false);
        fx.cad.Calls.clear();
        w.DrawingsList()->DrawUnattended();
        const QStringList news = fx.cad.CallsOf("Nuovo_disegno");
        ASSERT_EQ(news.size(), 1);
        if (c.prototype.isEmpty())
            EXPECT_FALSE(news[0].contains(base)) << news[0].toStdString();
        else
            EXPECT_EQ(news[0], "Nuovo_disegno(\"" + c.prototype + "\")");
        EXPECT_EQ(fx.cad.Calls.first(), news[0]); // the drawing starts first
        EXPECT_EQ(book->Book().FileName(), base + ".ENQ");
        EXPECT_TRUE(book->Book().Locked());
        EXPECT_EQ(book->Book().PointCount(), 1);
        // Each point is one group "PUNTO_TOPOG", whatever its label style.
        EXPECT_EQ(fx.cad.Calls.filter("Nuovo_Blocco(\"PUNTO_TOPOG\"").size(), c.pointsDrawn);
        QStringList printed;
        for (const QString &call : fx.cad.CallsOf("VisualizzaSuStringaComando"))
            printed << call.section('"', 1, 1);
        EXPECT_EQ(printed, c.missing);
    }
    // Opening a project again unticks every entry but the first.
    choices->item(0)->setCheckState(Qt::Checked);
    choices->item(5)->setCheckState(Qt::Checked);
    ASSERT_TRUE(w.OpenProject(base + ".TOP"));
    EXPECT_EQ(choices->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(choices->item(5)->checkState(), Qt::Unchecked);
    choices->item(0)->setCheckState(Qt::Unchecked);
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, SurveyCommandsRunTheStationsAndReadingsOfTheProject)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("r"));
    const QString base = fx.project("r");
    // With no stations yet, the commands on them say so and open nothing.
    for (const char *command : {"menuPuntiBattuti", "Schemadelrilievo1", "Menu_colleg_celer", "Calcola_ENQ"}) {
        dialogs.expectMessage();
        item(w, command)->trigger();
        ASSERT_TRUE(dialogs.allUsed()) << command;
        EXPECT_EQ(dialogs.messages().last(), "Genera prima il libretto delle stazioni !") << command;
        EXPECT_FALSE(w.AnyEditorVisible()) << command;
    }
    // S1 at the origin, oriented 0, reads S2 and P1; S2 reads S1 back.
    testsupport::writeBytes(base + ".STZ", "1\r\nS1\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n100.000\r\n0.00000\r\n\r\n"
                                           "2\r\nS2\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n");
    testsupport::writeBytes(base + ".^STAZ##S1", "1\r\nS2\r\n100.00000\r\n100.00000\r\n100.000\r\n1.500\r\n\r\n\r\n"
                                                 "2\r\nP1\r\n0.00000\r\n100.00000\r\n10.000\r\n1.500\r\n\r\n\r\n");
    testsupport::writeBytes(base + ".^STAZ##S2", "1\r\nS1\r\n300.00000\r\n100.00000\r\n100.000\r\n1.500\r\n\r\n\r\n");

    // The network from the origin chosen in its dialog; the final box says all are linked.
    dialogs.expectForm("dialogo_scelta_stazione", [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn1"); });
    dialogs.expectMessage();
    item(w, "Menu_colleg_celer")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), "Calcolo eseguito Tutte le stazioni sono collegate");
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(base + ".STZ")).contains("S2\r\n1.500\r\n760.000\r\n20.000\r\n100.000\r\n0.000\r\n100.000\r\n"));
    EXPECT_FALSE(w.AnyEditorVisible());

    // The points book from the readings: no question while there is no points file, nor while
    // it is empty (the stations saved beside a book without points leave one).
    testsupport::writeBytes(base + ".ENQ", "");
    fx.cad.Calls.clear();
    item(w, "Calcola_ENQ")->trigger();
    const QString enq = QString::fromLatin1(testsupport::readBytes(base + ".ENQ"));
    EXPECT_TRUE(enq.startsWith("1\r\nS1\r\n0.000\r\n0.000\r\n100.000\r\nST")) << enq.toStdString();
    EXPECT_TRUE(enq.contains("P1\r\n0.000\r\n10.000\r\n100.000\r\n"));
    // The offset sets (none here) joined without a notice.
    EXPECT_EQ(fx.cad.CallsOf("VisualizzaSuStringaComando"), QStringList{});
    // A second run asks first; No leaves the book as it is.
    w.Editors().Editor("TFormCoord")->hide();
    const QByteArray computed = testsupport::readBytes(base + ".ENQ");
    dialogs.expectMessage(platform::dialogs::No);
    item(w, "Calcola_ENQ")->trigger();
    EXPECT_EQ(dialogs.messages().last(),
              "La procedura sostituisce il libretto ENQ esistente.\r\nSei sicuro di volere rigenerare il rilievo ? ");
    EXPECT_EQ(testsupport::readBytes(base + ".ENQ"), computed);

    // The stations editor opens on the project's list, drawn.
    fx.cad.Calls.clear();
    item(w, "InputModificasezioni1")->trigger();
    QWidget *stations = w.Editors().Editor("TFormStazioni");
    EXPECT_TRUE(stations->isVisible());
    EXPECT_EQ(fx.cad.Calls.filter("Nuovo_Blocco(\"STAZIONE_TOPOG\"").size(), 2);
    stations->hide();
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, TheAxesCommandsBindTheListToTheProjectsAxesFile)
{
    TShellFixture fx;
    fx.cad.RealDecimals = 3;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *attributes = w.Editors().Editor(QStringLiteral("TDialogo_Attributi"));
    ASSERT_TRUE(list && attributes);
    const QString pol = w.BaseName() + QStringLiteral(".POL");

    // No axes file yet: the attributes need one; the list opens empty and draws nothing.
    dialogs.expectMessage();
    item(w, "ToolButton34")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Definisci prima le poligonali !"));
    EXPECT_FALSE(list->isVisible());
    fx.cad.Calls.clear();
    item(w, "ElencoAssi")->trigger();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->FileName(), pol);
    EXPECT_EQ(list->Grid()->RowCount(), 1);
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 0);
    list->hide();

    // With one: the list is drawn and a chosen axis goes to the attributes dialog.
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=2\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\nNOME2=A2\r\nTIPO2=Poligonale\r\n");
    fx.cad.Calls.clear();
    item(w, "Attributi1")->trigger();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 2);
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Zoom_ex")), 1);
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 0);
    EXPECT_EQ(list->ProgressBar()->maximum(), 2);
    testsupport::FormDriver drive(list);
    drive.pickCell("gridPolig", 1, 2);
    drive.click("butt_FormVerticiAssi");
    EXPECT_TRUE(attributes->isVisible());
    EXPECT_EQ(testsupport::FormDriver(attributes).text("Nome_asse"), QStringLiteral("A2"));
    attributes->hide();
    list->hide();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// "Livellette" and "Disegna profilo" look for the axes file first (refused, they leave the
// drawing as it was), then start their own drawing without running the drawings list; the points
// book (not locked) and the sections list are bound to the project's files and read, not drawn.
TEST(TmainformCommands, GradeLinesAndProfileStartTheirDrawingWithTheAxesAndReadTheProjectsSections)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("g"));
    ASSERT_TRUE(w.ProjectOpen());
    ASSERT_GE(w.LayerMenu()->actions().size(), 2);
    const QString base = w.BaseName();
    auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    auto *sections = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    auto *list = w.Editors().Editor(QStringLiteral("TFormPolig"));
    ASSERT_TRUE(book && sections && list);

    for (const char *command : {"Livellette1", "Disegnaprofilo1"}) {
        SCOPED_TRACE(command);
        w.SelectLayer(1);
        fx.cad.Calls.clear();
        dialogs.expectMessage();
        item(w, command)->trigger();
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Definisci prima le poligonali !"));
        EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 0);
    }

    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n");
    testsupport::writeBytes(base + ".ENQ", "1\r\nA\r\n1.000\r\n2.000\r\n3.000\r\n\r\n\r\n");
    QStringList sez{"[GENERALI]", "NUMERO=2", "UCODICE=2", ""};
    for (int s = 1; s <= 2; ++s) {
        sez << QString("[SEZIONE%1]").arg(s) << QString("CODICE=%1").arg(s) << QString("SEZIONE=S%1").arg(s)
            << QString("E1=%1.000").arg(20 * s) << "N1=0.000" << QString("E2=%1.000").arg(20 * s) << "N2=20.000" << "Asse=A1"
            << QString("Progr.=%1.000").arg(20 * s) << "Origine=10.000" << "TIPO=0" << "NOMETIPO=0" << "QUOTA_T=0.000"
            << "QUOTA_P=0.000";
        for (int q = 1; q <= 8; ++q)
            sez << QString("QUOTA_%1=0.000").arg(q);
        sez << "FLAG_QUOTE=0" << "COMMENTO=" << "CODICEFIGLIASX=0" << "CODICEFIGLIADX=0" << "CODICEGENITORE=0" << "";
    }
    testsupport::writeBytes(base + ".SEZ", sez.join("\r\n").toLatin1());
    for (const char *command : {"Livellette1", "Disegnaprofilo1"}) {
        SCOPED_TRACE(command);
        book->Book().ResetForFile(QString(), false);
        sections->ResetForFile(QString(), false);
        w.SelectLayer(1);
        fx.cad.Calls.clear();
        item(w, command)->trigger();
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 1);
        EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Traccia_simbolo_danome")), 0); // the points are read, not drawn
        EXPECT_EQ(book->Book().FileName(), base + ".ENQ");
        EXPECT_FALSE(book->Book().Locked());
        EXPECT_EQ(book->Book().PointCount(), 1);
        EXPECT_EQ(sections->List().SectionCount(), 2);
        EXPECT_FALSE(sections->isVisible());
        for (QWidget *editor : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (editor->isWindow() && editor->isVisible() && !qobject_cast<TFormPlotra *>(editor))
                editor->hide();
    }
    EXPECT_TRUE(dialogs.allUsed());
    dialogs.expectMessage(platform::dialogs::Yes);
}

// The handheld's field book replaces the survey; a book that is not there deletes nothing.
TEST(TmainformCommands, FieldBookImportsReplaceTheSurveyOnlyWhenTheBookReads)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("r"));
    const QString base = fx.project("r");
    const QByteArray oldStz = "1\r\nOLD\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n";
    testsupport::writeBytes(base + ".STZ", oldStz);

    // A missing book: refused with a message, the survey kept.
    const qsizetype before = dialogs.shown().size();
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, fx.project("missing.txt"));
    dialogs.expectMessage();
    item(w, "ImportazionedaPalmareNRP1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.shown()[before].text, "VERRA CANCELLATO IL RILIEVO ESISTENTE continuare ?");
    EXPECT_EQ(dialogs.shown()[before + 1].filter, "Dati di campagna Palm NRP (*.EWR|*.EWR");
    EXPECT_TRUE(dialogs.messages().last().startsWith("Libretto di campagna non leggibile")) << dialogs.messages().last().toStdString();
    EXPECT_EQ(testsupport::readBytes(base + ".STZ"), oldStz);

    // A book chosen as .txt is read as its .EWR.
    testsupport::writeBytes(fx.project("palm.EWR"), "1|S1|1.550|20.000|760.000|10.000|20.000|30.000|0.00000|\r\n"
                                                    "2|101|100.00000|100.00000|10.000|1.300|0||\r\n");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, fx.project("palm.txt"));
    dialogs.expectMessage(); // the station count
    item(w, "ImportazionedaPalmareNRP1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), " Trovate n. 1 Stazioni - Continuo la decodifica delle battute");
    const QString stz = QString::fromLatin1(testsupport::readBytes(base + ".STZ"));
    EXPECT_TRUE(stz.contains("S1\r\n1.550")) << stz.toStdString();
    EXPECT_FALSE(stz.contains("OLD"));
    QWidget *readings = w.Editors().Editor("TFormBattute");
    EXPECT_TRUE(readings->isVisible());
    readings->hide();
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(base + ".^STAZ##S1")).contains("101\r\n100.00000"));

    // "No" to the question changes nothing.
    dialogs.expectMessage(platform::dialogs::No);
    item(w, "Inputtacheometro1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(base + ".STZ")).contains("S1"));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// A recorder file converted through "Importazione dati da registratore" becomes the survey: its
// station in the stations list, its readings in the station's readings; leaving the recorder
// dialog without a conversion deletes nothing.
TEST(TmainformCommands, RecorderImportFillsTheStationsAndReadings)
{
    TShellFixture fx;
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento = foundation::TconfigStrumento();
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("rec"));
    const QString base = fx.project("rec");
    const QByteArray oldStz = "1\r\nOLD\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n";
    testsupport::writeBytes(base + ".STZ", oldStz);

    // Left without converting: the survey stays.
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        dialogs.expectMessage(platform::dialogs::Yes); // leave without importing
        testsupport::FormDriver(&d).click("esci_butt");
    });
    item(w, "ToolButton5")->trigger(); // the "Registratori" tool button
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(base + ".STZ"), oldStz);

    const QString raw = testsupport::dataPath("recorders/nikon_raw_v200/nikon_raw_v200.tops");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        testsupport::FormDriver f(&d);
        dialogs.expectFile(raw, 20);
        dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectMessage(platform::dialogs::Yes); // go on without the line left out
        f.click("apri_butt");
        EXPECT_TRUE(dialogs.messages().last().startsWith("Righe scartate: 1\nRiga ")) << dialogs.messages().last().toStdString();
        // The sample's record of a kind no reading takes is counted, not named.
        EXPECT_EQ(f.text("StatusBar1").toStdString(), "File convertito - Ok - Stazioni: 1, letture: 82, righe scartate: 1 "
                                                      "(lettura senza nome del punto: 1), record non usati: 1");
        dialogs.expectMessage(); // the station count, once the dialog is closed
        f.click("esci_butt");
    });
    item(w, "import_dati")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), " Trovate n. 1 Stazioni - Continuo la decodifica delle battute");
    const QString stz = QString::fromLatin1(testsupport::readBytes(base + ".STZ"));
    EXPECT_TRUE(stz.startsWith("1\r\n1\r\n1.430\r\n")) << stz.toStdString();
    EXPECT_FALSE(stz.contains("OLD"));
    const QString readingsFile = QString::fromLatin1(testsupport::readBytes(base + ".^STAZ##1"));
    EXPECT_TRUE(readingsFile.contains("2\r\n107.99160\r\n102.33760\r\n8.986\r\n1.500")) << readingsFile.left(200).toStdString();
    QWidget *readings = w.Editors().Editor("TFormBattute");
    EXPECT_TRUE(readings->isVisible());
    auto *combo = testsupport::FormDriver(readings).find<QComboBox>("ComboStazione");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "1");
    // The book opens on its first station with that station's readings, without a click.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(combo->isEnabled());
    auto *grid = testsupport::FormDriver(readings).find<QAbstractItemView>("gridbattute");
    ASSERT_TRUE(grid && grid->model());
    EXPECT_GE(grid->model()->rowCount(), 80);
    bool found = false;
    for (int r = 0; r < grid->model()->rowCount() && !found; ++r)
        found = grid->model()->index(r, 1).data().toString() == "2"
                && grid->model()->index(r, 2).data().toString().startsWith("107.9916");
    EXPECT_TRUE(found) << "the reading of point 2 is not in the grid";
    readings->hide();
    EXPECT_EQ(foundation::configStrumento.idstrumento, 20);
    dialogs.expectMessage(platform::dialogs::Yes);
}

// A book that brings no station in deletes nothing: the recorder file of readings without a
// set-up is refused in the recorder dialog, the handheld's book of readings only is refused
// before the survey is touched. Points read again from one station (check shot, second face)
// are counted by the conversion and named in one message once the readings are read.
TEST(TmainformCommands, FieldBookImportsKeepTheSurveyWithoutStationsAndNameTheReadingsLeftOut)
{
    TShellFixture fx;
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento = foundation::TconfigStrumento();
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("rec"));
    const QString base = fx.project("rec");
    const QByteArray oldStz = "1\r\nOLD\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n";
    testsupport::writeBytes(base + ".STZ", oldStz);

    const QString noSetUp = testsupport::dataPath("recorders/leica_gsi/RILIEVO.gsi");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        testsupport::FormDriver f(&d);
        dialogs.expectFile(noSetUp, 14);
        dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectForm("DialogoTipoWild", [](QDialog &k) { testsupport::FormDriver(&k).click("BitBtn1"); });
        dialogs.expectMessage();
        f.click("apri_butt");
        EXPECT_TRUE(dialogs.messages().last().startsWith("Nessuna stazione nel file")) << dialogs.messages().last().toStdString();
        EXPECT_FALSE(f.text("StatusBar1").contains("Ok"));
        dialogs.expectMessage(platform::dialogs::Yes); // leave without importing
        f.click("esci_butt");
    });
    item(w, "import_dati")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(base + ".STZ"), oldStz);

    testsupport::writeBytes(fx.project("readings.EWR"), "2|101|100.00000|100.00000|10.000|1.300|0||\r\n"
                                                         "1||1.500|20.000|760.000|0.000|0.000|0.000|0.00000|\r\n");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, fx.project("readings.EWR"));
    dialogs.expectMessage();
    item(w, "ImportazionedaPalmareNRP1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), "Nessuna stazione nel libretto: " + QDir::toNativeSeparators(fx.project("readings.EWR"))
                                             + " - righe di stazione senza nome o con valori non leggibili: 1\n"
                                               "Il rilievo esistente non viene cancellato");
    EXPECT_EQ(testsupport::readBytes(base + ".STZ"), oldStz);

    // Point 101 on its second face, point 102 shot again: both left out, named in one message.
    const QString repeated = fx.project("repeated.gsi");
    testsupport::writeBytes(repeated, "410001+00000001 42....+000000S1 43....+00001550\r\n"
                                      "110001+00000101 21.102+10000000 22.102+10000000 31..00+00010000\r\n"
                                      "110002+00000101 21.102+29000000 22.102+30000000 31..00+00010000\r\n"
                                      "110003+00000102 21.102+20000000 22.102+10000000 31..00+00010000\r\n"
                                      "110004+00000102 21.102+20010000 22.102+10000000 31..00+00010000\r\n");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        testsupport::FormDriver f(&d);
        dialogs.expectFile(repeated, 14);
        dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectForm("DialogoTipoWild", [](QDialog &k) { testsupport::FormDriver(&k).click("BitBtn1"); });
        f.click("apri_butt");
        EXPECT_EQ(f.text("StatusBar1"), "File convertito - Ok - Stazioni: 1, letture: 4, ripetute: 2, righe scartate: 0");
        dialogs.expectMessage(); // the station count
        dialogs.expectMessage(); // the readings left out
        f.click("esci_butt");
    });
    item(w, "import_dati")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().filter("Esiste gia").size(), 1);
    EXPECT_EQ(dialogs.messages().last(), "Letture non importate: 2\nEsiste gia un punto con lo stesso codice (2):\n  Stazione S1: 101, 102");
    const QString readingsFile = QString::fromLatin1(testsupport::readBytes(base + ".^STAZ##S1"));
    EXPECT_EQ(readingsFile.count("\r\n101\r\n"), 1) << readingsFile.toStdString();
    EXPECT_EQ(readingsFile.count("\r\n102\r\n"), 1);
    EXPECT_TRUE(readingsFile.contains("101\r\n100.00000\r\n")) << readingsFile.toStdString();
    w.Editors().Editor("TFormBattute")->hide();
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, SequenzaVerticiDrawsEveryAxisThenOpensTheChosenOneInTheVertexEditor)
{
    TShellFixture fx;
    fx.cad.RealDecimals = 3;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
    ASSERT_TRUE(list && vertices);
    const QString pol = w.BaseName() + QStringLiteral(".POL");

    dialogs.expectMessage();
    item(w, "Vertici1")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Definisci prima gli Assi !"));

    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=2\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\nNOME2=A2\r\nTIPO2=Poligonale\r\n"
                                 "[A1]\r\nNUM@=2\r\nVERTICE1==0,0\r\nVERTICE2==100,0\r\n"
                                 "[A2]\r\nNUM@=3\r\nVERTICE1==0,0\r\nVERTICE2==0,100\r\nVERTICE3==50,100\r\n");
    fx.cad.Calls.clear();
    item(w, "Vertici1")->trigger();
    EXPECT_TRUE(list->isVisible());
    // Both axes drawn as vertex groups, in batch mode on layer 16.
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).filter(QStringLiteral("POLIGONALE_TOPOG")),
              (QStringList{QStringLiteral("Nuovo_Blocco(\"POLIGONALE_TOPOG\", 0, 16, 0)"),
                           QStringLiteral("Nuovo_Blocco(\"POLIGONALE_TOPOG\", 0, 16, 0)")}));
    EXPECT_GT(list->List().Group(1), 0);
    EXPECT_GT(list->List().Group(2), 0);
    testsupport::FormDriver drive(list);
    drive.pickCell("gridPolig", 1, 2);
    drive.click("butt_FormVerticiAssi");
    EXPECT_TRUE(vertices->isVisible());
    EXPECT_EQ(vertices->Table().VertexCount(), 3);
    EXPECT_EQ(vertices->windowTitle(), QStringLiteral("ASSE : A2"));
    dialogs.expectMessage(platform::dialogs::No); // "Vuoi salvare le modifiche ?"
    vertices->close();
    list->hide();
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, DiagrammiVelocitaHandsTheChosenAxisToTheSpeedDiagram)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
    ASSERT_TRUE(list && vertices);

    fx.cad.Calls.clear();
    dialogs.expectMessage();
    item(w, "DiagrammiVelocita1")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Definisci prima gli Assi !"));
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 0);

    // An axis that is not a road: the chosen handler is the speed diagram's, which refuses it.
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Poligonale\r\n"
                            "[A1]\r\nNUM@=3\r\nVERTICE1==0,0\r\nVERTICE2==300,0\r\nVERTICE3==300,300\r\n");
    item(w, "DiagrammiVelocita1")->trigger();
    EXPECT_TRUE(list->isVisible());
    EXPECT_GE(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 1);
    fx.cad.Calls.clear();
    testsupport::FormDriver drive(list);
    drive.pickCell("gridPolig", 1, 1);
    dialogs.expectMessage();
    drive.click("butt_FormVerticiAssi");
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Opzioni disponibili solo per gli assi stradali"));
    EXPECT_FALSE(vertices->isVisible());
    EXPECT_EQ(vertices->windowTitle(), QStringLiteral("ASSE : A1"));
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    list->hide();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// "Dichiarazione" and "Vertici" of "Poligonali" and the traverses of the plan drawing: the list
// and the traverse editor bound to the project's traverses file, every traverse drawn once, each
// row keeping the group the traverse editor drew.
TEST(TmainformCommands, TraverseCommandsDrawEveryTraverseAndOpenTheChosenOne)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("t"));
    const QString base = fx.project("t");
    testsupport::writeBytes(base + ".STZ", "1\r\nS1\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n");

    // Without a traverses file there is nothing to open.
    dialogs.expectMessage();
    item(w, "TopPolVert")->trigger();
    EXPECT_EQ(dialogs.messages().last(), "Nessuna poligonale definita !");

    const QByteArray section = "NUMERO=3\r\nVertice@1=S1\r\nDistanza Av@1=100.000\r\nVertice@2=S2\r\nDistanza Ind@2=100.000\r\n"
                               "Distanza Av@2=100.000\r\nLettura In@2=200.00000\r\nLettura Av@2=100.00000\r\nVertice@3=S3\r\n"
                               "Distanza Ind@3=100.000\r\n";
    testsupport::writeBytes(base + ".POLTPG", "[POLIGONALI]\r\nNUM@=2\r\nNOME1=T1\r\nTIPO1=Plano altimetrica\r\nNOME2=T2\r\n"
                                              "TIPO2=Plano altimetrica\r\n[VERTICI@T1]\r\n" + section + "[VERTICI@T2]\r\n" + section);
    fx.cad.Calls.clear();
    item(w, "DefTopPol")->trigger();
    QWidget *list = w.Editors().Editor("TFormPoligTopog");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(fx.cad.Calls.filter("Nuovo_Blocco(\"SEZIONE_TOPOG\"").size(), 2);
    list->hide();

    fx.cad.Calls.clear();
    item(w, "TopPolVert")->trigger();
    EXPECT_EQ(fx.cad.Calls.first().left(13), QStringLiteral("Nuovo_disegno"));
    ASSERT_TRUE(list->isVisible());
    auto *bar = list->findChild<QProgressBar *>("ProgressBar1");
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(fx.cad.Calls.filter("Nuovo_Blocco(\"POLIGONALE_TOPOGRAFICA\"").size(), 2);
    // Each row holds the traverse editor's group of its traverse, which goes when it is chosen.
    auto *traverses = qobject_cast<survey::TFormPoligTopog *>(list);
    const std::int32_t head1 = traverses->GetTraverseRow(1).groupHead, head2 = traverses->GetTraverseRow(2).groupHead;
    EXPECT_GT(head1, 0);
    EXPECT_GT(head2, head1);
    EXPECT_TRUE(fx.cad.Calls.filter("Nuovo_Blocco(\"SEZIONE_TOPOG\"").size() == 2);
    // Closing the list on T2 opens it in the traverse editor.
    testsupport::FormDriver drive(list);
    drive.pickCell("gridPolig", 1, 2);
    drive.click("esci_butt");
    QWidget *traverse = w.Editors().Editor("TFormVERTPOL");
    ASSERT_TRUE(traverse->isVisible());
    EXPECT_TRUE(fx.cad.Calls.contains(QStringLiteral("Elimina_Gruppo_entita(%1)").arg(head2)));
    EXPECT_EQ(traverse->windowTitle(), QStringLiteral("POLIGONALE = T2"));
    dialogs.expectMessage(platform::dialogs::No);
    testsupport::FormDriver(traverse).click("esci_butt");
    EXPECT_FALSE(traverse->isVisible());

    // The plan drawing's station links (3) and traverses (5), in that order, nothing "missing".
    QListWidget *choices = w.DrawingsList()->Choices();
    for (int i = 0; i < choices->count(); ++i)
        choices->item(i)->setCheckState(i == 3 || i == 5 ? Qt::Checked : Qt::Unchecked);
    fx.cad.Calls.clear();
    w.DrawingsList()->DrawUnattended();
    EXPECT_TRUE(fx.cad.CallsOf("VisualizzaSuStringaComando").isEmpty()) << fx.cad.CallsOf("VisualizzaSuStringaComando").join('\n').toStdString();
    EXPECT_EQ(fx.cad.Calls.filter("Nuovo_Blocco(\"POLIGONALE_TOPOGRAFICA\"").size(), 2);
    dialogs.expectMessage(platform::dialogs::Yes);
}

TEST(TmainformCommands, HelpAndTheWebPageSayWhenNothingOpensThem)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    // No manual is shipped: "Guida" and its button say that it is not installed.
    for (const char *command : {"Menu_Guida", "ToolHelp"}) {
        dialogs.expectMessage();
        item(w, command)->trigger();
        ASSERT_TRUE(dialogs.allUsed()) << command;
        EXPECT_EQ(dialogs.messages().last(),
                  "Il manuale del programma non è installato : " + platform::dataFolder() + "/viatrix.pdf");
    }
    // A desktop with no program for web addresses: the menu item and the globe button say so.
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER"), preferred = qgetenv("DEFAULT_BROWSER");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
        if (!preferred.isEmpty())
            qputenv("DEFAULT_BROWSER", preferred);
    });
    for (const char *command : {"NRPOnLine1", "ToolButton40"}) {
        dialogs.expectMessage();
        item(w, command)->trigger();
        ASSERT_TRUE(dialogs.allUsed()) << command;
        EXPECT_EQ(dialogs.messages().last(), "Nessun programma del desktop può aprire l'indirizzo : http://www.nrp.example");
    }
}
