#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Puts the real server factory back whatever a test did.
struct TFactoryGuard {
    TFormPlotra::TServerFactory saved = TFormPlotra::ServerFactory();
    ~TFactoryGuard() { TFormPlotra::ServerFactory() = saved; }
};

} // namespace

TEST(TFormPlotra, FirstIdleEmbedsTheCadWindowInItsHostAndPassesEveryResize)
{
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1000, 700);
    w.show();
    w.FirstIdle();
    ASSERT_NE(w.CadHost(), nullptr);
    ASSERT_TRUE(w.Cad());
    // A maximised document window adds its caption to the frame's, as MDI frames do.
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("VIATRIX  2026")));
    TFormPlotra *host = w.CadHost();
    EXPECT_EQ(host->windowTitle(), QStringLiteral("VIATRIX  2026"));
    ASSERT_GT(host->CadWindow(), 0);
    QWidget *cad = platform::winmsg::widgetOf(host->CadWindow());
    ASSERT_NE(cad, nullptr);
    EXPECT_EQ(cad->parentWidget(), host);
    EXPECT_EQ(cad->size(), host->size());
    // The host is the main window's only document window.
    auto *area = w.findChild<QMdiArea *>(QStringLiteral("ClientArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
    host->resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(cad->size(), QSize(500, 300));
    // A second idle does nothing.
    w.FirstIdle();
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST(TFormPlotra, AMissingServerIsReportedAndStopsTheStartUp)
{
    TFactoryGuard guard;
    TFormPlotra::ServerFactory() = [](platform::TComPtr<kelvast::IComKelvast> &, QString *error) {
        if (error)
            *error = QStringLiteral("Classe non registrata");
        return platform::REGDB_E_CLASSNOTREG;
    };
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectMessage();
    Tmainform w;
    EXPECT_FALSE(w.CreateChildForms());
    EXPECT_EQ(w.CadHost(), nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0],
              QStringLiteral("Attenzione manca Plotra o non e installato correttamente, il programma verra terminato !!!!! "
                             " Assicurarsi che Plotra sia installato avviandolo dal menu avvio di Windows  "));
    auto *area = w.findChild<QMdiArea *>(QStringLiteral("ClientArea"));
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST(TFormPlotra, ABrokenModuleIsReportedAsAMissingServer)
{
    // A registered file that is no module: creation fails through the registry and the user is
    // told, the program does not crash.
    TFactoryGuard guard;
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("libkelvast_broken.so"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeBytes(fake, "not a module"));
    constexpr platform::TGuid kOther = platform::TGuid::fromLiteral("{E8CE87E9-C6F3-4143-87D0-38E69C110A9D}");
    ASSERT_EQ(platform::registerClass(kOther, fake, QStringLiteral("broken")), platform::S_OK);
    const testsupport::ScopeGuard unregister([kOther] { platform::unregisterClass(kOther); });
    TFormPlotra::ServerFactory() = [kOther](platform::TComPtr<kelvast::IComKelvast> &out, QString *error) {
        return platform::createInstance(kOther, out, error, QStringLiteral("libkelvast_broken.so"));
    };
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectMessage();
    TFormPlotra host;
    EXPECT_FALSE(host.FormCreate());
    EXPECT_EQ(host.CadWindow(), -1);
    EXPECT_EQ(dialogs.messages().size(), 1);
}
