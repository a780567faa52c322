/*
 * Tests the small dialogs, the file search and the window's list of toolbars on real widgets and
 * real files in temporary folders. The search tests and the file dialog use the same tree, so both
 * expect four matches for "*.top" and three folders visited. Where a call blocks on a modal
 * dialog, the handler that plays the user is queued in ScriptedDialogs first and runs inside that
 * call. The about box and the drawing choices are built and driven directly instead.
 */
#include "platform/core/folders.h"
#include "shell/FileSearch.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/d_TrovaFile.h"
#include "shell/d_about.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/qtprinters.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;

namespace {

// ASSERT_TRUE needs a function returning void, and a failure leaves only this function: the caller
// goes on with its next file.
void touch(const QString &path)
{
    // Makes the parents as well, so "sub/deep/e.txt" can be asked for without creating its folders
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A small tree: files in several cases, a hidden folder, a link to a folder, a link loop and a
// link to a file.
struct TTree {
    // Must stay declared before root, whose initializer reads its path: members are initialized in
    // order of declaration.
    QTemporaryDir dir;
    QString root = dir.path() + "/";
    TTree()
    {
        // ".hid/h.top" would match "*.top" if hidden folders were entered, and "README" is the one
        // name without an extension.
        for (const char *f : {"a.top", "B.TOP", "x.topx", "c.TOP.bak", "README", "sub/d.Top", "sub/deep/e.txt", ".hid/h.top"})
            touch(root + f);
        // Made after the files, so that the targets exist. "loop" points at the folder that holds
        // it: a search following folder links would descend into it again and again.
        QFile::link(root + "sub", root + "sublink");
        QFile::link(root + "sub/deep", root + "sub/deep/loop");
        QFile::link(root + "a.top", root + "f.top");
    }
    // Cuts by length without looking at the prefix, so each path must begin with root. The sort is
    // by character code, which puts "B.TOP" before "a.top".
    QStringList relative(QStringList files) const
    {
        for (QString &f : files)
            f.remove(0, root.size());
        files.sort();
        return files;
    }
};

} // namespace

TEST(FileSearch, MasksExtensionsCaseAndLinks)
{
    TTree t;
    struct Case {
        const char *mask;
        QStringList expected;
    };
    // The extension is what follows the last dot: "c.TOP.bak" is not found by "*.top*", while
    // "x.topx" is. "*.*" takes names without a dot too, and "*." takes only those.
    const Case cases[] = {
        {"*.top", {"B.TOP", "a.top", "f.top", "sub/d.Top"}},
        {"?.TOP", {"B.TOP", "a.top", "f.top", "sub/d.Top"}},
        {"*.*", {"B.TOP", "README", "a.top", "c.TOP.bak", "f.top", "sub/d.Top", "sub/deep/e.txt", "x.topx"}},
        {"*.", {"README"}},
        {"*.top*", {"B.TOP", "a.top", "f.top", "sub/d.Top", "x.topx"}},
        {"*.t?p", {"B.TOP", "a.top", "f.top", "sub/d.Top"}},
        {"b*", {"B.TOP"}},
    };
    for (const Case &c : cases) {
        const TFileSearchResult r = SearchFiles(t.root, c.mask);
        EXPECT_EQ(t.relative(r.files), c.expected) << c.mask;
        // The root, sub and sub/deep; never the hidden folder nor a folder reached by a link.
        EXPECT_EQ(r.folders, 3) << c.mask;
    }
    int ticks = 0;
    SearchFiles(t.root, "*.*", [&] { ++ticks; });
    EXPECT_EQ(ticks, 0); // fewer than 101 entries
    // A folder that does not exist gives an empty result, not an error.
    EXPECT_TRUE(SearchFiles(t.root + "missing", "*.*").files.isEmpty());
}

TEST(FileSearch, TheRootsAreTheVolumesTheRootAndHome)
{
    QStringList roots = SearchRoots();
    EXPECT_TRUE(roots.contains("/"));
    EXPECT_TRUE(roots.contains(QDir::homePath()));
    // removeDuplicates returns how many entries it took out, so 0 means that no root was listed
    // twice.
    EXPECT_EQ(roots.removeDuplicates(), 0);
}

TEST(TDialogoTrovaFile, AFixedMaskSearchesTheChosenFolderAndReturnsTheChosenFile)
{
    TTree t;
    testsupport::ScriptedDialogs dialogs;
    // Queued before FindFile is called, because that call returns only when the dialog has closed.
    dialogs.expectForm("DialogoTrovaFile", [&](QDialog &d) {
        FormDriver f(&d);
        EXPECT_FALSE(f.find<QLineEdit>("NomeMAschera")->isVisible());
        f.setText("DriveComboBox1", t.dir.path());
        f.click("ToolTrova");
        EXPECT_EQ(d.findChild<QStatusBar *>("StatusBar1")->currentMessage(), "Trovati 4 files in 3 directories");
        auto *list = f.find<QListWidget>("listafile");
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->text(), t.root + "B.TOP"); // sorted
        // Rows count from 0: after "B.TOP", "a.top" and "f.top", row 3 is "sub/d.Top", the path
        // FindFile must return.
        f.pickRow("listafile", 3);
        f.pressKey(Qt::Key_Return);
    });
    EXPECT_EQ(FindFile("*.top", true), t.root + "sub/d.Top");
    // "Esci" with nothing chosen gives nothing.
    dialogs.expectForm("DialogoTrovaFile", [&](QDialog &d) {
        FormDriver f(&d);
        EXPECT_TRUE(f.find<QLineEdit>("NomeMAschera")->isVisible());
        f.click("ToolEsci");
    });
    EXPECT_EQ(FindFile("*.*", false), QString());
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TAboutBox, ShowsTheBuildVersionAndBuildsTheLinks)
{
    TAboutBox box;
    FormDriver f(&box);
    EXPECT_EQ(f.text("Versione"), "Ver: " + GetVersionString(3));
    EXPECT_FALSE(GetVersionString(3).isEmpty());
    // 3 and 9 give the same text, while 0 and 11 give an empty one.
    EXPECT_EQ(GetVersionString(3), GetVersionString(9));
    EXPECT_EQ(GetVersionString(0), QString());
    EXPECT_EQ(GetVersionString(11), QString());
    EXPECT_EQ(LinkText("www.nrp.example", 0, ""), "http://www.nrp.example");
    EXPECT_EQ(LinkText("ftp.nrp.example", 2, ""), "ftp://ftp.nrp.example");
    EXPECT_EQ(LinkText("a@b.example", 1, "Ver: 1.2"),
              "mailto:a@b.example?Subject=Assistenza: Viatrix; Ver: 1.2 ; &body=Scrivi ma non modificare l\" OGGETTO&CC=&BCC=");
    f.click("BitBtn1");
    EXPECT_FALSE(box.isVisible());
}

TEST(TDialogoTraccDisegni, TheFirstEntrySwitchesTheBackgroundPlanAndDrawingRunsTheCallback)
{
    TDialogoTraccDisegni d;
    FormDriver f(&d);
    int runs = 0;
    f.click("BitBtnEsegui"); // no callback yet: nothing
    d.SetCallback([&](QListWidget *choices) {
        ++runs;
        EXPECT_EQ(choices->count(), 8);
    });
    // A global that outlives the dialog, so it is set here rather than relied on from an earlier
    // test.
    BackgroundPlanOn = false;
    f.tickItem("Flags_scelte", 0, true);
    EXPECT_TRUE(BackgroundPlanOn);
    f.tickItem("Flags_scelte", 4, true);
    // Clears entry 4 but leaves entry 0 ticked, since that one stands for BackgroundPlanOn and not
    // for a single drawing.
    d.ClearChoices();
    EXPECT_EQ(d.Choices()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d.Choices()->item(4)->checkState(), Qt::Unchecked);
    f.click("BitBtnEsegui");
    d.DrawUnattended();
    // One run from the button and one from DrawUnattended; the click made before the callback was
    // set does not count.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Choices()->isEnabled());
    d.show();
    f.tickItem("Flags_scelte", 0, false);
    EXPECT_FALSE(BackgroundPlanOn);
}

TEST(TDialogoListaToolbar, TicksShowAndHideTheBarsInOrder)
{
    QTemporaryDir config;
    const QByteArray saved = qgetenv("TERRAVOX_CONFIG_DIR");
    qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
    {
        // The window lives in an inner block, so it is destroyed while the settings folder is
        // still the temporary one.
        Tmainform w;
        // The splash stands until the first idle moment.
        ASSERT_NE(w.Splash(), nullptr);
        EXPECT_TRUE(w.Splash()->isVisible());
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.Splash(), nullptr);
        const QList<QToolBar *> bars = w.ToolBars();
        testsupport::ScriptedDialogs dialogs;
        dialogs.expectForm("DialogoListaToolbar", [&](QDialog &d) {
            FormDriver f(&d);
            auto *list = f.find<QTreeWidget>("Lista_Controlli");
            ASSERT_EQ(list->topLevelItemCount(), bars.size());
            EXPECT_EQ(list->topLevelItem(2)->text(0), bars[2]->windowTitle());
            EXPECT_EQ(list->topLevelItem(2)->checkState(0) == Qt::Checked, bars[2]->isVisible());
            list->topLevelItem(2)->setCheckState(0, bars[2]->isVisible() ? Qt::Unchecked : Qt::Checked);
            f.click("OKBtn");
        });
        // Read before the trigger, because the handler above runs inside it and flips the tick of
        // this bar.
        const bool before = bars[2]->isVisible();
        w.findChild<QAction *>("Strumenti1")->trigger();
        EXPECT_NE(bars[2]->isVisible(), before);
        EXPECT_TRUE(dialogs.allUsed());
    }
    // qgetenv gives an empty array for an unset variable as for an empty one, so both end up
    // unset.
    if (saved.isEmpty())
        qunsetenv("TERRAVOX_CONFIG_DIR");
    else
        qputenv("TERRAVOX_CONFIG_DIR", saved);
}
