/*
 * Drives the external links dialog as a user would, through EditExternalLinks, and checks both the
 * plan path it hands back and the sections it writes to the project's .#LINKEXT file. A script
 * queued for the dialog clicks tree nodes and buttons while the dialog is up, and the fixture then
 * reads the stored sections from disk. The runs in the test build on each other: each opens with
 * the links the one before it stored, so their order cannot be changed.
 */
#include "foundation/core/BigIni.h"
#include "shell/D_Lista_CollegamentiExt.h"
#include "support/core/qtprinters.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shell;
using platform::dialogs::Kind;
using testsupport::FormDriver;

namespace {

struct TLinksFixture {
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared before it. It carries no extension: the
    // project's files are this path plus a suffix.
    QString base = dir.filePath("prog");
    testsupport::ScriptedDialogs dialogs;

    // Creates empty files, as only their names and places matter here. The five prog.* files are
    // the ones later counted under "Files di progetto".
    TLinksFixture()
    {
        for (const char *name : {"prog.TOP", "prog.LOG", "prog.DIS", "prog.WCP", "prog.SIM", "a.dxf", "b.dxf", "p1.dwg", "p2.dxf",
                                 "stavix/one/Joint.dat"}) {
            // Opening a file for writing does not create its folder, and Joint.dat lies two
            // folders down.
            QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
        }
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Opens the ini file afresh at each call and returns the section as "KEY=value" lines, empty
    // when the section holds nothing.
    QStringList section(const char *name) const
    {
        foundation::TBigIniFile ini(base + ".#LINKEXT");
        QStringList lines;
        ini.ReadSectionValues(name, lines);
        return lines;
    }
};

// Finds a node at any depth by its exact text. Texts must be unique in the tree: none or several
// fails the test, and with none the result is null.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    return found.value(0);
}

void clickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // visualItemRect() gives a place within the viewport, so the item must be scrolled into sight
    // before the click can hit it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

} // namespace

TEST(TDialogoCollegamentiExt, LinksAreStoredUnderTheirTreePositionsAndReadBack)
{
    TLinksFixture fx;
    fx.dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) {
        FormDriver f(&d);
        auto *tree = f.find<QTreeWidget>("listaRisorse");
        EXPECT_EQ(tree->topLevelItem(0)->text(0), fx.base);
        EXPECT_EQ(node(tree, "Files di progetto")->childCount(), 5);
        clickNode(tree, node(tree, "Files DXF utente"));
        for (const char *name : {"a.dxf", "b.dxf"}) {
            // Queued before the click, because the button opens the file dialog at once and waits
            // for its answer.
            fx.dialogs.expectFile(Kind::OpenFile, fx.file(name));
            f.click("new_butt");
        }
        clickNode(tree, node(tree, "PLANIMETRIA"));
        fx.dialogs.expectFile(Kind::OpenFile, fx.file("p1.dwg"));
        f.click("new_butt");
        // No other node is clicked first, yet this link is expected under LINKSTAVIX and not with
        // the plan, stored as the folder stavix/one/ without the file name.
        fx.dialogs.expectFile(Kind::OpenFile, fx.file("stavix/one/Joint.dat"));
        f.click("new_butt");
        // Categories and the project's own files cannot be deleted.
        clickNode(tree, node(tree, "RASTER"));
        f.click("del_butt");
        clickNode(tree, node(tree, fx.base + ".LOG"));
        f.click("del_butt");
        EXPECT_EQ(node(tree, "Files di progetto")->childCount(), 5);
        f.click("BitBtn4");
    });
    QString plan = "untouched";
    ASSERT_TRUE(EditExternalLinks(fx.base, plan));
    EXPECT_EQ(plan, fx.file("p1.dwg"));
    // The numbers fit a count of tree rows from 0: the project is 0, "Files di progetto" 1, its
    // five files 2 to 6, "Files DXF utente" 7, so the two drawings get 8 and 9. Adding a project
    // file or a category above them shifts these keys.
    EXPECT_EQ(fx.section("LINKDXF"), QStringList({"LINK8=" + fx.file("a.dxf"), "LINK9=" + fx.file("b.dxf")}));
    EXPECT_EQ(fx.section("LINKSTAVIX"), QStringList({"LINK12=" + fx.file("stavix/one") + "/"}));
    EXPECT_EQ(fx.section("LINKPLANIMETRIA"), QStringList({"LINK14=" + fx.file("p1.dwg")}));

    // Reopened: "Conferma" without changes gives the stored plan; a second plan replaces it.
    fx.dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) { FormDriver(&d).click("BitBtn4"); });
    ASSERT_TRUE(EditExternalLinks(fx.base, plan));
    EXPECT_EQ(plan, fx.file("p1.dwg"));
    fx.dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) {
        FormDriver f(&d);
        auto *tree = f.find<QTreeWidget>("listaRisorse");
        EXPECT_EQ(node(tree, "Files DXF utente")->childCount(), 2);
        // The plan itself is selected this time, not its category. Adding then leaves one child,
        // as PLANIMETRIA holds a single plan.
        clickNode(tree, node(tree, fx.file("p1.dwg")));
        fx.dialogs.expectFile(Kind::OpenFile, fx.file("p2.dxf"));
        f.click("new_butt");
        EXPECT_EQ(node(tree, "PLANIMETRIA")->childCount(), 1);
        f.click("BitBtn4");
    });
    ASSERT_TRUE(EditExternalLinks(fx.base, plan));
    EXPECT_EQ(plan, fx.file("p2.dxf"));

    // The plan deleted: "*", and the section is left empty. "Annulla" changes nothing.
    fx.dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) {
        FormDriver f(&d);
        auto *tree = f.find<QTreeWidget>("listaRisorse");
        clickNode(tree, node(tree, fx.file("p2.dxf")));
        f.click("del_butt");
        f.click("BitBtn4");
    });
    ASSERT_TRUE(EditExternalLinks(fx.base, plan));
    EXPECT_EQ(plan, "*");
    EXPECT_TRUE(fx.section("LINKPLANIMETRIA").isEmpty());
    // Takes the file's bytes in a lambda so that it is closed again before the dialog next runs.
    const QByteArray before = [&] {
        QFile f(fx.base + ".#LINKEXT");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The deletion is made in the tree and then cancelled with BitBtn3, so it must not reach the
    // file.
    fx.dialogs.expectForm("DialogoCollegamentiExt", [&](QDialog &d) {
        FormDriver f(&d);
        auto *tree = f.find<QTreeWidget>("listaRisorse");
        clickNode(tree, node(tree, fx.file("a.dxf")));
        f.click("del_butt");
        f.click("BitBtn3");
    });
    // A fresh value, so that a cancelled run writing to plan would show.
    plan = "as passed";
    EXPECT_FALSE(EditExternalLinks(fx.base, plan));
    EXPECT_EQ(plan, "as passed");
    QFile after(fx.base + ".#LINKEXT");
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), before);
    // Covers the forms and file answers of all the runs above.
    EXPECT_TRUE(fx.dialogs.allUsed());
}
