/*
 * Runs the main window against the real settings path, once with a writable file and once with a
 * folder blocking it. Both tests clear that path first and undo their changes through scope
 * guards, since the path and the recent projects list are shared state.
 */
#include "foundation/core/U_Stato_form.h"
#include "platform/core/folders.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace shell;

TEST(Tmainform, KeepsTheRecentProjectsAcrossRuns)
{
    const QString ini = foundation::Tconfigurazione::SettingsFileName();
    QFile::remove(ini);
    const testsupport::Restore recent(foundation::RecentProjects);
    // The display name is captured here, before it is changed below, and the guard also runs when
    // the ASSERT further down leaves the test early.
    const testsupport::ScopeGuard putBack([ini, name = QApplication::applicationDisplayName()] {
        QFile::remove(ini);
        QApplication::setApplicationDisplayName(name);
    });
    QApplication::setApplicationDisplayName("Viatrix - N.R.P.");
    {
        Tmainform w;
        EXPECT_EQ(w.windowTitle(), "Viatrix - N.R.P.");
        EXPECT_EQ(w.FixedFileMenuCount(), 9); // eight items and the separator before the recent ones
        EXPECT_TRUE(foundation::RecentProjects.isEmpty());
        foundation::RecentProjects = {"/lavori/strada", "/lavori/rilievo"};
        w.close();
    }
    // Checked after the block, so both the close and the window's destruction have already
    // happened.
    ASSERT_TRUE(QFile::exists(ini));
    {
        Tmainform w;
        EXPECT_EQ(foundation::RecentProjects, QStringList({"/lavori/strada", "/lavori/rilievo"}));
    }
}

TEST(Tmainform, UnreadableSettingsAreReportedAndTheProgramStarts)
{
    const QString ini = foundation::Tconfigurazione::SettingsFileName();
    QFile::remove(ini);
    QFile::remove(ini);
    // A folder in place of the file: it can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(ini));
    const testsupport::ScopeGuard removeFolder([ini] { QDir(ini).removeRecursively(); });
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectMessage();
    dialogs.expectMessage();
    {
        Tmainform w;
        EXPECT_TRUE(foundation::RecentProjects.isEmpty());
    }
    // Read once the window is destroyed, so messages raised during shutdown count too.
    EXPECT_TRUE(dialogs.allUsed());
}
