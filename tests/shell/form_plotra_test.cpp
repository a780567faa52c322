#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "shell/REMain.h"
#include "shell/mainunit.h"
#include "program_on_module.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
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

namespace {

QAction *menuItem(QWidget &w, const char *name)
{
    auto *item = w.findChild<QAction *>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
}

// What the screen shows of a child (the window's backing store) against what the child paints
// when rendered alone: the same unless something stray is left on the screen.
bool paintedCleanly(QWidget &window, QWidget *child)
{
    QTest::qWait(300);
    const QRect r(child->mapTo(&window, QPoint(0, 0)), child->size());
    const qreal dpr = window.devicePixelRatio();
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage().copy(QRect(r.topLeft() * dpr, r.size() * dpr));
    const QImage rendered = window.grab(r).toImage();
    return screen.convertToFormat(QImage::Format_RGB32) == rendered.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(TFormPlotra, TheHostIsNeverLostAndRepaintsCleanly)
{
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1000, 700);
    w.show();
    w.FirstIdle();
    ASSERT_NE(w.CadHost(), nullptr);
    TFormPlotra *host = w.CadHost();
    auto *area = w.findChild<QMdiArea *>(QStringLiteral("ClientArea"));
    QMdiSubWindow *frame = area->subWindowList().value(0);
    ASSERT_NE(frame, nullptr);
    QPointer<QWidget> cad = platform::winmsg::widgetOf(host->CadWindow());
    ASSERT_FALSE(cad.isNull());
    auto *topArea = cad->findChild<QWidget *>(QStringLiteral("PannelTopArea"));
    ASSERT_NE(topArea, nullptr);

    // A resize leaves no title bar of the document frame over the server's window.
    QTest::qWait(200);
    w.resize(900, 560);
    EXPECT_TRUE(paintedCleanly(w, topArea));

    // The close box of the document window only minimises it: the server's window lives on.
    frame->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(cad.isNull());
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_EQ(area->subWindowList().size(), 1);

    // "Disponi orizzontali" shows it again over the whole area, painted whole.
    menuItem(w, "Disponiorizzontali1")->trigger();
    // The server's window takes the frame's size once the frame is laid out.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), area->viewport()->rect());
    EXPECT_TRUE(cad->isVisible());
    EXPECT_EQ(cad->size(), host->size());
    EXPECT_TRUE(paintedCleanly(w, topArea));

    // Hidden by any other means, "Disponi verticali" brings it back too; a second window made by
    // "Nuova finestra" (its own server) shares the area side by side.
    frame->hide();
    menuItem(w, "Nuova1")->trigger();
    ASSERT_EQ(area->subWindowList().size(), 2);
    menuItem(w, "Disponi1")->trigger();
    const QList<QMdiSubWindow *> frames = area->subWindowList(QMdiArea::CreationOrder);
    const QRect all = area->viewport()->rect();
    EXPECT_TRUE(frames[0]->isVisible());
    EXPECT_EQ(frames[0]->geometry().left(), 0);
    EXPECT_EQ(frames[0]->geometry().height(), all.height());
    EXPECT_EQ(frames[1]->geometry().left(), frames[0]->geometry().right() + 1);
    EXPECT_EQ(frames[1]->geometry().right(), all.right());
    EXPECT_EQ(w.CadHost(), host);
    EXPECT_FALSE(cad.isNull());
}

TEST(Tmainform, FinestraTestoShowsTheTextWindowRestored)
{
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.FirstIdle();
    TRtfMainForm *text = w.TextWindow();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isMinimized());
    EXPECT_EQ(text->CloseMode(), TRtfMainForm::caMinimize);
    testsupport::ScriptedDialogs dialogs;
    menuItem(w, "Editor1")->trigger();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(text->isMinimized());
    // It has no owner: it never counts as an open editor.
    EXPECT_FALSE(w.AnyEditorVisible());
}

// Mended: the first time the pointer passed over the drawing, the whole CAD window jumped 24
// pixels up and 4 left, so a click aimed just before landed off target: the document frame, laid
// out as a restored window while it was maximised at the start, kept room for a caption and
// border until that first pass laid it out again.
TEST(TFormPlotra, TheDrawingStaysPutWhenThePointerFirstPassesOverIt)
{
    shelltest::TProgramStartFolders folders;
    Tmainform w;
    // As the program starts: maximised, the CAD window made at the first idle moment.
    w.showMaximized();
    QTRY_VERIFY(w.Cad());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    QWidget *cad = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cad, nullptr);
    QWidget *surface = cad->findChild<QWidget *>(QStringLiteral("image1"));
    ASSERT_NE(surface, nullptr);
    const QRect before(surface->mapToGlobal(QPoint(0, 0)), surface->size());
    // The pointer comes in from outside and moves over the drawing.
    QCursor::setPos(w.mapToGlobal(QPoint(2, 2)));
    QTest::qWait(50);
    for (const QPoint p : {QPoint(200, 200), QPoint(205, 203), QPoint(260, 240)}) {
        QCursor::setPos(surface->mapToGlobal(p));
        QTest::qWait(50);
    }
    EXPECT_EQ(QRect(surface->mapToGlobal(QPoint(0, 0)), surface->size()), before);
    // The frame shows no caption of its own: its window fills it.
    EXPECT_EQ(w.CadHost()->geometry(), w.CadHost()->parentWidget()->rect());
}
