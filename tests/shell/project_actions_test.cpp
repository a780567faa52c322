// The project menu's writers, each one action from its first byte: "Nuovo Progetto" (its
// preferences' window open included), "Duplica progetto" and the project manager's plan, stopped
// after each of their file operations as a kill would stop them. The next opening finds the
// files from before or the new ones whole, and says when it undid an unfinished action.
#include "crash_walk.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/leftovers_p.h"
#include "shell/ProjectFiles.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace shell;
using namespace shelltest;
using shelltest::crashwalk::projectFiles;
using shelltest::crashwalk::TCrashWalk;

namespace {

// Prototypes with bytes of their own, so that a copy cut short shows.
void fillPrototypes()
{
    for (const char *ext : {".SIM", ".WCP", ".DIS"})
        testsupport::writeBytes(ProgramFile(QString::fromLatin1(ext)), QByteArray("prototype ") + ext + QByteArray(5000, 'p'));
}

// An existing project of the user's: its settings, points, drawing and a companion drawing.
void writeOldProject(const QString &base)
{
    testsupport::writeBytes(base + ".TOP", "[GENERALE]\r\nPROG@=VIATRIX  2026\r\nVER@=26\r\nRIGA1@=old\r\n");
    testsupport::writeBytes(base + ".ENQ", "old points");
    testsupport::writeBytes(base + ".SIM", "old symbols");
    testsupport::writeBytes(base + ".WCP", "old settings");
    testsupport::writeBytes(base + ".DIS", "old drawing");
    testsupport::writeBytes(base + "##Plan.DXF", "old companion");
}

// The folder as a kill at this moment leaves it, hidden leftovers included, put in `copy`; the
// project's lock apart, which names this process (alive, where a killed one's would be gone and
// taken over).
void copyFolder(const QString &from, const QString &copy)
{
    const QMap<QString, QByteArray> files = testsupport::folderFiles(from);
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        if (!f.key().endsWith(".lock"))
            testsupport::writeBytes(copy + u'/' + f.key(), f.value());
}

} // namespace

// Mended: "Nuovo Progetto" wrote the ".SIM", ".WCP" and ".DIS" in place before its journal
// existed and deleted the old project's files raw, so a kill while its "Preferenze" window was
// open left neither the old project nor the new one, and the next opening said the project was
// an old version's. Over a fresh name and over an old project: every kill leaves the old files or
// the new project whole; one with the preferences open is undone at the next "Apri Progetto",
// which says so, and never calls the project an old version's.
TEST(ProjectActions, ANewProjectKilledAtAnyStepLeavesTheOldFilesOrTheNewProjectWhole)
{
    for (const bool replaces : {false, true}) {
        SCOPED_TRACE(replaces ? "over an old project" : "a fresh name");
        TShellFixture fx;
        fillPrototypes();
        testsupport::ScriptedDialogs dialogs;
        const QString base = fx.project("Prova");
        testsupport::writeBytes(fx.project("Altro.ENQ"), "another project's points");
        if (replaces)
            writeOldProject(base);
        Tmainform w;
        w.FirstIdle();
        const QMap<QString, QByteArray> before = projectFiles(fx.work.path());
        QTemporaryDir killed;
        TCrashWalk walk(fx.work.path());
        dialogs.expectFile(Kind::SaveFile, base + ".TOP");
        dialogs.expectForm("Dialogo_prefer", [&](QDialog &d) {
            copyFolder(fx.work.path(), killed.path());
            testsupport::FormDriver(&d).click("BitBtn1");
        });
        item(w, "Nuovo2")->trigger();
        walk.stop();
        ASSERT_TRUE(dialogs.allUsed());
        ASSERT_EQ(w.BaseName(), base);
        const QMap<QString, QByteArray> after = projectFiles(fx.work.path());
        EXPECT_EQ(after.value("Prova.SIM"), testsupport::readBytes(ProgramFile(".SIM")));
        EXPECT_FALSE(after.contains("Prova.ENQ"));
        EXPECT_EQ(after.value("Altro.ENQ"), "another project's points");
        EXPECT_GT(walk.steps(), 4);
        EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "");
        EXPECT_TRUE(walk.wholeAfterEveryKill(before, after, "Prova"));

        // The program killed with "Preferenze" open. The hidden leftovers of the new project,
        // copied beside another project of the same names, are no proof against its files: it
        // opens as it is (no "versione precedente"), and the box says nothing was undone.
        ASSERT_TRUE(QFileInfo::exists(killed.filePath("Prova.TOP")));
        if (!replaces) {
            QTemporaryDir foreign;
            const QMap<QString, QByteArray> leftovers = testsupport::folderFiles(killed.path());
            for (auto f = leftovers.cbegin(); f != leftovers.cend(); ++f)
                if (f.key().startsWith('.'))
                    testsupport::writeBytes(foreign.filePath(f.key()), f.value());
            writeOldProject(foreign.filePath("Prova"));
            const QMap<QString, QByteArray> foreignFiles = projectFiles(foreign.path());
            Tmainform other;
            other.FirstIdle();
            dialogs.expectFile(Kind::OpenFile, foreign.filePath("Prova.TOP"));
            QMap<QString, QByteArray> foreignOpened;
            dialogs.expectMessage();
            dialogs.expectForm("Dialogo_prefer", [&](QDialog &d) {
                foreignOpened = projectFiles(foreign.path());
                testsupport::FormDriver(&d).click("BitBtn1");
            });
            item(other, "Apri2")->trigger();
            ASSERT_TRUE(dialogs.allUsed()) << dialogs.messages().join(u'|').toStdString();
            EXPECT_EQ(foreignOpened, foreignFiles);
            EXPECT_TRUE(dialogs.messages().value(dialogs.messages().size() - 1).contains("non è stata annullata"))
                << dialogs.messages().join(u'|').toStdString();
            EXPECT_FALSE(dialogs.messages().join(u'|').contains("versione precedente"));
            dialogs.expectMessage(platform::dialogs::Yes);
            item(other, "chiudi")->trigger();
        }

        // Another program opens what the kill left.
        ASSERT_TRUE(QFileInfo::exists(killed.filePath("Prova.TOP")));
        Tmainform next;
        next.FirstIdle();
        dialogs.expectFile(Kind::OpenFile, killed.filePath("Prova.TOP"));
        dialogs.expectMessage();
        QMap<QString, QByteArray> opened;
        if (replaces)
            dialogs.expectForm("Dialogo_prefer", [&](QDialog &d) {
                opened = projectFiles(killed.path());
                testsupport::FormDriver(&d).click("BitBtn1");
            });
        item(next, "Apri2")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        const QString told = dialogs.messages().join(u'\n');
        EXPECT_TRUE(told.contains("annullata")) << told.toStdString();
        EXPECT_FALSE(told.contains("versione precedente")) << told.toStdString();
        EXPECT_EQ(replaces ? opened : projectFiles(killed.path()), before);
        EXPECT_EQ(next.ProjectOpen(), replaces);
        if (replaces)
            dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectMessage(platform::dialogs::Yes);
    }
}

// Mended: "Duplica progetto" deleted the target's files raw and copied onto them in place, so a
// kill or a failure in the middle left a target that was neither the old one nor a copy. It is
// one action: every kill leaves the target's old files or the whole duplicate, and the source is
// never touched.
TEST(ProjectActions, ADuplicateKilledAtAnyStepLeavesTheOldTargetOrTheWholeCopy)
{
    TShellFixture fx;
    fillPrototypes();
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir targetFolder;
    const QString source = fx.project("Rilievo");
    const QString target = targetFolder.filePath("Copia");
    writeOldProject(source);
    testsupport::writeBytes(source + ".STZ", QByteArray(70000, 's'));
    testsupport::writeBytes(target + ".TOP", "[GENERALE]\r\nVER@=26\r\nRIGA1@=target\r\n");
    testsupport::writeBytes(target + ".ARE", "the target's own contours");
    testsupport::writeBytes(target + "##Old.DXF", "the target's companion");
    Tmainform w;
    w.FirstIdle();
    dialogs.expectFile(Kind::OpenFile, source + ".TOP");
    expectPreferences(dialogs);
    item(w, "Apri2")->trigger();
    ASSERT_EQ(w.BaseName(), source);
    const QMap<QString, QByteArray> sourceFiles = projectFiles(fx.work.path());
    const QMap<QString, QByteArray> before = projectFiles(targetFolder.path());

    TCrashWalk walk(targetFolder.path());
    dialogs.expectFile(Kind::SaveFile, target + ".TOP");
    item(w, "Duplica")->trigger();
    walk.stop();
    ASSERT_TRUE(dialogs.allUsed());
    const QMap<QString, QByteArray> after = projectFiles(targetFolder.path());
    QMap<QString, QByteArray> expected;
    for (auto f = sourceFiles.cbegin(); f != sourceFiles.cend(); ++f)
        expected.insert(QString(f.key()).replace("Rilievo", "Copia"), f.value());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(projectFiles(fx.work.path()), sourceFiles);
    EXPECT_GT(walk.steps(), 10);
    EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "");
    EXPECT_TRUE(walk.wholeAfterEveryKill(before, after, "Copia"));

    // A pipe named like a file of the source is no file to copy: the duplicate stops with the
    // name, never waiting on it, and the target stays as it was.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + ".PIP").constData(), 0600), 0);
    dialogs.expectFile(Kind::SaveFile, target + ".TOP");
    dialogs.expectMessage();
    item(w, "Duplica")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().last().contains("Rilievo.PIP")) << dialogs.messages().last().toStdString();
    EXPECT_EQ(projectFiles(targetFolder.path()), after);
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: the project manager's plan saved the project's drawing outside any action and removed
// its ".WCP" raw, after the links were saved in an action of their own: a kill in between left
// the new links with the old drawing's settings. The links, the drawing and its settings are one
// action.
TEST(ProjectActions, TheProjectManagersPlanKilledAtAnyStepLeavesLinksAndDrawingTogether)
{
    TShellFixture fx;
    fillPrototypes();
    testsupport::ScriptedDialogs dialogs;
    const QString base = fx.project("Rilievo");
    writeOldProject(base);
    testsupport::writeBytes(fx.project("plan.dxf"), "0\r\nEOF\r\n");
    Tmainform w;
    w.FirstIdle();
    dialogs.expectFile(Kind::OpenFile, base + ".TOP");
    expectPreferences(dialogs);
    item(w, "Apri2")->trigger();
    ASSERT_EQ(w.BaseName(), base);
    const QMap<QString, QByteArray> before = projectFiles(fx.work.path());

    dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) {
        testsupport::FormDriver f(&d);
        auto *tree = f.find<QTreeWidget>("listaRisorse");
        const QList<QTreeWidgetItem *> plan = tree->findItems("PLANIMETRIA", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(plan.size(), 1);
        tree->scrollToItem(plan[0]);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(plan[0]).center());
        dialogs.expectFile(Kind::OpenFile, fx.project("plan.dxf"));
        f.click("new_butt");
        f.click("BitBtn4");
    });
    fx.cad.Calls.clear();
    TCrashWalk walk(fx.work.path());
    item(w, "Collegamenti1")->trigger();
    walk.stop();
    const auto planOff = qScopeGuard([] { SetBackgroundPlanOn(false); });
    ASSERT_TRUE(dialogs.allUsed());
    const QMap<QString, QByteArray> after = projectFiles(fx.work.path());
    EXPECT_TRUE(after.value("Rilievo.#LINKEXT").contains("plan.dxf"));
    EXPECT_FALSE(after.contains("Rilievo.WCP"));
    EXPECT_EQ(fx.cad.CallsOf("Salva_disegno").value(0), "Salva_disegno(\"" + base + ".DIS\")");
    EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "");
    EXPECT_TRUE(walk.wholeAfterEveryKill(before, after, "Rilievo"));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// A "Nuovo Progetto" killed with its preferences open, on a folder that lets nothing change (a
// read-only disc): the unfinished action cannot be undone, so the project is not opened
// half-written. The user is told why, naming the action and where the old copies lie, with the
// files left as they are, and is refused again at each try of this run (the tidy reads such a
// journal once a run). The folder is read-only for real (a read-only bind mount, or its rights
// where the test does not run as root); where neither is allowed the tidy's test seam stands in.
TEST(ProjectActions, AnUnfinishedActionThatCannotBeUndoneKeepsTheProjectClosedAndSaysWhy)
{
    TShellFixture fx;
    fillPrototypes();
    testsupport::ScriptedDialogs dialogs;
    const QString base = fx.project("Prova");
    writeOldProject(base);
    const QMap<QString, QByteArray> before = projectFiles(fx.work.path());
    QTemporaryDir killed;
    Tmainform w;
    w.FirstIdle();
    dialogs.expectFile(Kind::SaveFile, base + ".TOP");
    dialogs.expectForm("Dialogo_prefer", [&](QDialog &d) {
        copyFolder(fx.work.path(), killed.path());
        testsupport::FormDriver(&d).click("BitBtn1");
    });
    item(w, "Nuovo2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    const QMap<QString, QByteArray> left = testsupport::folderFiles(killed.path());
    ASSERT_NE(projectFiles(killed.path()), before);
    const QString top = killed.filePath("Prova.TOP");

    Tmainform next;
    next.FirstIdle();
    auto refusedAsLeft = [&] {
        dialogs.expectFile(Kind::OpenFile, top);
        dialogs.expectMessage();
        item(next, "Apri2")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_FALSE(next.ProjectOpen());
        const QString told = dialogs.messages().last();
        EXPECT_TRUE(told.contains("non può essere aperto")) << told.toStdString();
        EXPECT_TRUE(told.contains("lasciati come sono")) << told.toStdString();
        EXPECT_FALSE(told.contains("versione precedente")) << told.toStdString();
        EXPECT_EQ(testsupport::folderFiles(killed.path()), left);
    };
    {
        testsupport::UnwritableFolder readOnly(killed.path(), testsupport::UnwritableFolder::Way::ReadOnly);
        if (!readOnly.isActive())
            platform::treatFoldersAsReadOnlyForTests(true);
        const auto seam = qScopeGuard([] { platform::treatFoldersAsReadOnlyForTests(false); });
        for (int attempt = 0; attempt < 2; ++attempt)
            refusedAsLeft();
    }
    // Once read, the journal is not read again in this run: the project stays refused until the
    // program starts again, the folder writable or not.
    refusedAsLeft();
    // The first refusal names the unfinished action and where the old copies lie.
    const QString first = dialogs.messages().value(dialogs.messages().size() - 3);
    EXPECT_TRUE(first.contains("Nuovo Progetto")) << first.toStdString();
    EXPECT_TRUE(first.contains("Le copie precedenti restano")) << first.toStdString();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: opening a project of an older version copied each station's readings to this version's
// name in place, outside any action. They are copied through the file layer in the action of the
// preferences shown at the opening: nothing is written alone, and a kill at any step leaves the
// old names alone or the project upgraded whole.
TEST(ProjectActions, AnOldProjectsReadingsGetTheirNewNamesInTheOpeningsAction)
{
    TShellFixture fx;
    fillPrototypes();
    testsupport::ScriptedDialogs dialogs;
    const QString base = fx.project("Vecchio");
    testsupport::writeBytes(base + ".TOP", "[GENERALE]\r\nVER@=2\r\n");
    for (const char *ext : {".SIM", ".WCP", ".DIS"})
        testsupport::writeBytes(base + ext, "own");
    QByteArray stations;
    for (const char *name : {"A", "B"})
        stations += QByteArray(name == QByteArray("A") ? "1" : "2") + "\r\n" + name
                    + "\r\n1.500\r\n760.000\r\n20.000\r\n1000.000\r\n2000.000\r\n50.000\r\n0.00000\r\n\r\n";
    testsupport::writeBytes(base + ".STZ", stations);
    const QByteArray readings = "1\r\nP1\r\n0\r\n100\r\n5\r\n0\r\n\r\n\r\n";
    testsupport::writeBytes(base + ".A", readings);
    Tmainform w;
    w.FirstIdle();
    const QMap<QString, QByteArray> before = projectFiles(fx.work.path());
    TCrashWalk walk(fx.work.path());
    dialogs.expectFile(Kind::OpenFile, base + ".TOP");
    dialogs.expectMessage(); // an older version's: the terrain model to compute again
    dialogs.expectMessage(); // the stations upgraded
    expectPreferences(dialogs);
    item(w, "Apri2")->trigger();
    walk.stop();
    ASSERT_TRUE(dialogs.allUsed()) << dialogs.messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.messages().last().contains("Eseguito adeguamento dati STAZIONI"));
    EXPECT_EQ(testsupport::readBytes(foundation::StationFileName(base + ".STZ", "A")), readings);
    EXPECT_FALSE(QFileInfo::exists(foundation::StationFileName(base + ".STZ", "B")));
    EXPECT_EQ(testsupport::readBytes(base + ".A"), readings);
    EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "");
    EXPECT_TRUE(walk.wholeAfterEveryKill(before, projectFiles(fx.work.path()), "Vecchio"));
    dialogs.expectMessage(platform::dialogs::Yes);
}
