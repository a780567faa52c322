// The main window's test fixture, shared by the shell's command tests.
#pragma once

#include "foundation/core/U_Stato_form.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace shelltest {

using platform::dialogs::Kind;
using shell::TFormPlotra;
using shell::Tmainform;

// The main window on the recording double, with its prototypes in a data folder of its own and
// its settings in a folder of its own; everything put back afterwards.
struct TShellFixture {
    QTemporaryDir data, config, work;
    QByteArray savedData = qgetenv("TERRAVOX_DATA_DIR");
    QByteArray savedConfig = qgetenv("TERRAVOX_CONFIG_DIR");
    TFormPlotra::TServerFactory savedFactory = TFormPlotra::ServerFactory();
    testsupport::TRecordingKelvast cad;

    TShellFixture()
    {
        qputenv("TERRAVOX_DATA_DIR", data.path().toUtf8());
        qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        for (const char *ext : {".SIM", ".WCP", ".DIS"}) {
            QFile f(data.filePath(exe + ext));
            f.open(QIODevice::WriteOnly);
        }
        TFormPlotra::ServerFactory() = [this](platform::TComPtr<kelvast::IComKelvast> &out, QString *) {
            out = platform::TComPtr<kelvast::IComKelvast>(&cad);
            return platform::S_OK;
        };
        foundation::RecentProjects.clear();
    }
    ~TShellFixture()
    {
        TFormPlotra::ServerFactory() = savedFactory;
        auto restore = [](const char *name, const QByteArray &v) {
            if (v.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, v);
        };
        restore("TERRAVOX_DATA_DIR", savedData);
        restore("TERRAVOX_CONFIG_DIR", savedConfig);
        foundation::RecentProjects.clear();
    }
    QString project(const char *name) const { return work.filePath(QString::fromLatin1(name)); }
};

inline QAction *item(QWidget &w, const QString &name)
{
    auto *a = w.findChild<QAction *>(name);
    EXPECT_NE(a, nullptr) << name.toStdString();
    return a;
}

// Every menu item and tool button with a name, in the window (the editors' own items apart).
inline QList<QAction *> commandItems(QWidget &w)
{
    auto inEditor = [&w](const QObject *o) {
        for (; o && o != &w; o = o->parent())
            if (auto *widget = qobject_cast<const QWidget *>(o); widget && widget->isWindow())
                return true;
        return false;
    };
    QList<QAction *> out;
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty() && !a->property("recentProject").toBool()
            && !inEditor(a->parent()))
            out << a;
    return out;
}

// The preferences shown after a project is opened, closed with "Chiudi".
inline void expectPreferences(testsupport::ScriptedDialogs &dialogs)
{
    dialogs.expectForm("Dialogo_prefer", [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn1"); });
}

inline void createProject(Tmainform &w, testsupport::ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.expectFile(Kind::SaveFile, path);
    expectPreferences(dialogs);
    item(w, "Nuovo2")->trigger();
}

// "Dichiarazione" with a new traverse of that name typed and confirmed (its question answered
// "Sì"), the list closed by "Esci", which saves it: the traverses' list, or null when it did not
// show.
inline QWidget *declareTraverse(Tmainform &w, testsupport::ScriptedDialogs &dialogs, const QString &name)
{
    item(w, "DefTopPol")->trigger();
    QWidget *list = w.Editors().Editor(QStringLiteral("TFormPoligTopog"));
    if (!list || !list->isVisible())
        return nullptr;
    testsupport::FormDriver drive(list);
    drive.click(QStringLiteral("new_butt"));
    drive.setText(QStringLiteral("Edit_Nome"), name);
    drive.pressKey(Qt::Key_Return);
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    return list;
}

} // namespace shelltest
