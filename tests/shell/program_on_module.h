// The start the shell's end-to-end tests share: the main window on the CAD module, shown and
// idle, and a new project in a work folder with its preferences closed as they are.
#pragma once

#include "shell/mainunit.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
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

} // namespace shelltest
