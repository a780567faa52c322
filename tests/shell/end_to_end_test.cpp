// The shell on the real CAD module, created by its class identifier: a new project, its
// preferences, closing it and reopening it from the recent list.
#include "foundation/core/BigIni.h"
#include "foundation/core/U_Stato_form.h"
#include "shell/mainunit.h"
#include "support/core/qtprinters.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;
using platform::dialogs::Kind;
using testsupport::FormDriver;

TEST(EndToEnd, ANewProjectItsPreferencesAndReopeningItFromTheRecentList)
{
    shelltest::TProgramStartFolders folders;
    // The shipped prototypes, named after this program.
    const QString shipped = QStringLiteral(TVX_TESTS_DIR "/../data/terravox");
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    for (const char *ext : {".SIM", ".WCP", ".DIS", ".INI"}) {
        QFile::remove(folders.data.filePath(exe + ext));
        ASSERT_TRUE(QFile::copy(shipped + ext, folders.data.filePath(exe + ext))) << ext;
    }
    const QString base = folders.work.filePath("strada");
    {
        Tmainform w;
        ASSERT_TRUE(shelltest::ShowOnModule(w));
        testsupport::ScriptedDialogs dialogs;
        dialogs.expectFile(Kind::SaveFile, base);
        dialogs.expectForm("Dialogo_prefer", [](QDialog &d) {
            FormDriver f(&d);
            f.setText("Edit_Progetto1", "Variante nord");
            f.chooseTab("pagine", "Varie");
            f.chooseItem("lista_zenit", "Pendenza");
            f.click("BitBtn1");
        });
        w.findChild<QAction *>("Nuovo2")->trigger();
        ASSERT_TRUE(w.ProjectOpen());
        EXPECT_EQ(w.LayerBox()->currentText(), "TERRENO");
        for (const char *ext : {".TOP", ".SIM", ".WCP", ".DIS"})
            EXPECT_TRUE(QFile::exists(base + ext)) << ext;
        // A new project's session starts before its settings file exists: nothing is logged
        // until the session ends.
        EXPECT_FALSE(QFile::exists(base + ".LOG"));
        {
            foundation::TBigIniFile ini(base + ".TOP");
            EXPECT_EQ(ini.ReadString("GENERALE", "RIGA1@", ""), "Variante nord");
            EXPECT_EQ(ini.ReadString("VARIE", "TIPOZENIT@", ""), "1");
        }

        dialogs.expectMessage(platform::dialogs::Yes);
        w.findChild<QAction *>("chiudi")->trigger();
        EXPECT_FALSE(w.ProjectOpen());
        EXPECT_TRUE(QFile::exists(base + ".LOG"));

        const QList<QAction *> recent = w.menuBar()->findChild<QMenu *>("File1")->actions().mid(w.FixedFileMenuCount());
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent[0]->text(), base);
        dialogs.expectForm("Dialogo_prefer", [](QDialog &d) {
            FormDriver f(&d);
            EXPECT_EQ(f.text("Edit_Progetto1"), "Variante nord");
            EXPECT_EQ(f.find<QComboBox>("lista_zenit")->currentText(), "Pendenza");
            f.click("BitBtn1");
        });
        recent[0]->trigger();
        EXPECT_TRUE(w.ProjectOpen());
        EXPECT_EQ(w.BaseName(), base);
        EXPECT_EQ(w.LayerMenu()->actions().size(), 2);
        dialogs.expectMessage(platform::dialogs::Yes);
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(dialogs.allUsed());
    }
    // The log tells the two sessions; a new project's log starts once its settings file exists,
    // so the first session has no opening line.
    QFile log(base + ".LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count("INIZIO SESSIONE"), 1);
    EXPECT_EQ(text.count("FINE SESSIONE"), 2);
}
