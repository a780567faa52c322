// The start the shell's end-to-end tests share: the main window on the CAD module, shown and
// idle, and a new project in a work folder with its preferences closed as they are.
#pragma once

#include "alignment/forms/FormPolig.h"
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/mainunit.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QString>

namespace shelltest {

// Shows the window at a size its editors fit and lets it start; fails when its CAD window did not.
inline ::testing::AssertionResult ShowOnModule(shell::Tmainform &w)
{
    w.resize(1200, 800);
    w.show();
    w.FirstIdle();
    if (!w.Cad())
        return ::testing::AssertionFailure() << "the CAD window did not start";
    return ::testing::AssertionSuccess();
}

// "Nuovo" at path, the preferences a new project shows closed with "Chiudi"; fails when no
// project is open afterwards.
inline ::testing::AssertionResult NewProject(shell::Tmainform &w, testsupport::ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.expectFile(platform::dialogs::Kind::SaveFile, path);
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { testsupport::FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    if (!w.ProjectOpen())
        return ::testing::AssertionFailure() << "no project open at " << path.toStdString();
    return ::testing::AssertionSuccess();
}

// "Sezioni " with the axes list's current axis chosen: the sections window shown on that axis,
// or null when the list or the window did not come up.
inline sections::TFormPg_sez *OpenAxisSections(shell::Tmainform &w)
{
    w.findChild<QAction *>(QStringLiteral("menuPoligSezioni"))->trigger();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *form = qobject_cast<sections::TFormPg_sez *>(w.Editors().Editor(QStringLiteral("TFormPg_sez")));
    if (!list || !form || !list->isVisible())
        return nullptr;
    testsupport::FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    return form->isVisible() ? form : nullptr;
}

// The heads of the groups of that name in the drawing.
inline QList<int32_t> GroupHeads(kelvast::IComKelvast *cad, const QString &name)
{
    QList<int32_t> heads;
    EXPECT_EQ(cad->SelezionaBlocchiDaNome(name), platform::S_OK);
    int32_t count = 0;
    EXPECT_EQ(cad->ListaEntitaSelezionate(0, &count), platform::S_OK);
    for (int32_t i = 1; i <= count; ++i) {
        int32_t handle = -1;
        QString group;
        cad->ListaEntitaSelezionateAddr(i, &handle);
        if (cad->estrai_nome_gruppo_da_testa(handle, &group) == platform::S_OK && group == name)
            heads.append(handle);
    }
    cad->SvuotaSelezioneCorrente();
    return heads;
}

// Folders of the program's own, with no class registry left from an earlier run.
struct TProgramStartFolders : testsupport::TProgramFolders {
    TProgramStartFolders() { QFile::remove(platform::classRegistryPath()); }
};

// What a test of the program starts from: its folders, the main window and the scripted
// dialogs, taken apart in the test as `auto &[folders, w, dialogs] = program;`. The window is
// not shown until Start (or ShowOnModule) runs, so a test can lay files out first.
struct TProgramOnModule {
    TProgramStartFolders folders;
    shell::Tmainform w;
    testsupport::ScriptedDialogs dialogs;

    // The window shown on the CAD module and a new project named `project` in the work folder.
    ::testing::AssertionResult Start(const char *project)
    {
        if (::testing::AssertionResult shown = ShowOnModule(w); !shown)
            return shown;
        return NewProject(w, dialogs, folders.work.filePath(QString::fromLatin1(project)));
    }
};

} // namespace shelltest
