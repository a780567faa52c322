// The sections list and the section editor on the real CAD module: traces and points picked on
// its drawing surface reach the sections file.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The CAD window's drawing surface.
QWidget *drawingSurface(Tmainform &w)
{
    return platform::winmsg::widgetOf(w.CadHost()->CadWindow())->findChild<QWidget *>(QStringLiteral("image1"));
}

// A left click on the CAD window's drawing at the world point (x, y), which is in view.
void clickOnDrawing(kelvast::IComKelvast *cad, QWidget *surface, double x, double y)
{
    int32_t px = 0, py = 0;
    ASSERT_EQ(cad->TrasformaPW_Ps(x, y, 0, &px, &py), platform::S_OK);
    ASSERT_TRUE(surface->rect().contains(QPoint(px, py))) << px << "," << py;
    QTest::mouseMove(surface, QPoint(px, py));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
}

} // namespace

TEST(SectionsOnTheCadModule, ATraceFromTwoClicksAndThreePickedPointsReachTheSectionsFile)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    QWidget *surface = drawingSurface(w);
    ASSERT_NE(surface, nullptr);
    auto clickAt = [&](double x, double y) { clickOnDrawing(cad, surface, x, y); };
    auto world = [&](double x, double y) {
        int32_t px = 0, py = 0;
        cad->TrasformaPW_Ps(x, y, 0, &px, &py);
        double xw = 0, yw = 0, zw = 0;
        cad->TrasformaPs_Pw(px, py, &xw, &yw, &zw);
        return std::pair{xw, yw};
    };

    w.findChild<QAction *>(QStringLiteral("PicchettieQuote1"))->trigger();
    auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).click(QStringLiteral("new_butt"));
    ASSERT_EQ(list->List().SectionCount(), 1);
    // The view shows the world around the origin: two clicks give the trace.
    const auto a = world(-20, -10), b = world(20, 10);
    clickAt(-20, -10);
    clickAt(20, 10);
    EXPECT_EQ(list->List().Cell(sections::kColE1, 1), sections::RealCell(a.first));
    EXPECT_EQ(list->List().Cell(sections::kColN1, 1), sections::RealCell(a.second));
    EXPECT_EQ(list->List().Cell(sections::kColE2, 1), sections::RealCell(b.first));
    EXPECT_EQ(list->List().Cell(sections::kColN2, 1), sections::RealCell(b.second));
    EXPECT_GT(list->List().TraceHandle(1), 0);

    // That section in the editor: three points with the new-vertex button.
    FormDriver(list).click(QStringLiteral("butt_modSezioneSel"));
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_TRUE(editor && editor->isVisible());
    FormDriver drive(editor);
    drive.click(QStringLiteral("new_butt"));
    const auto p1 = world(-10, 1), p2 = world(0, 2), p3 = world(10, 3);
    clickAt(-10, 1);
    clickAt(0, 2);
    clickAt(10, 3);
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    ASSERT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche alla sezione ? "));

    // Read back from the file.
    const QByteArray bytes = testsupport::readBytes(w.BaseName() + QStringLiteral(".SEZ"));
    const QByteArray expected = "[" + editor->Editor().LayerName(0).toLatin1() + "1]\r\nNUMERO=3\r\n"
                                "No@1=1\r\nPICCHETTO@1=P1\r\nPROG@1=" + sections::RealCell(p1.first).toLatin1() + "\r\nQUOTA@1="
                                + sections::RealCell(p1.second).toLatin1() + "\r\n"
                                "No@2=2\r\nPICCHETTO@2=P2\r\nPROG@2=" + sections::RealCell(p2.first).toLatin1() + "\r\nQUOTA@2="
                                + sections::RealCell(p2.second).toLatin1() + "\r\n"
                                "No@3=3\r\nPICCHETTO@3=P3\r\nPROG@3=" + sections::RealCell(p3.first).toLatin1() + "\r\nQUOTA@3="
                                + sections::RealCell(p3.second).toLatin1() + "\r\n";
    EXPECT_TRUE(bytes.contains(expected)) << bytes.constData() << "\n---\n" << expected.constData();
    dialogs.expectMessage(platform::dialogs::Yes);
    list->close();
    EXPECT_TRUE(dialogs.allUsed());
}

// The layer in force cannot change under an open section: the layer box and "SCELTA STRATO" say
// so and stay on the checked layer, and the ground points are saved as ground.
TEST(SectionsOnTheCadModule, TheLayerStaysWhileASectionIsOpenAndItsPointsAreSavedUnderIt)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    const QString ground = w.CurrentLayerName(), design = QString(layers[1]->text()).remove(u'&');
    ASSERT_EQ(w.CurrentLayerIndex(), 0);
    QWidget *surface = drawingSurface(w);
    auto clickAt = [&](double x, double y) { clickOnDrawing(cad, surface, x, y); };

    w.findChild<QAction *>(QStringLiteral("PicchettieQuote1"))->trigger();
    auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).click(QStringLiteral("new_butt"));
    clickAt(-20, -10);
    clickAt(20, 10);
    FormDriver(list).click(QStringLiteral("butt_modSezioneSel"));
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_TRUE(editor && editor->isVisible());
    FormDriver drive(editor);
    drive.click(QStringLiteral("new_butt"));
    clickAt(-10, 1);
    clickAt(0, 2);
    clickAt(10, 3);

    // The layer box of the main window, with the keys, and the menu item: both refused.
    const QString refusal = QStringLiteral("CHIUDI GLI ALTRI DIALOGHI !");
    dialogs.expectMessage();
    // The arrow key on the box, as FormDriver::chooseItem gives it.
    w.LayerBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.LayerBox(), Qt::Key_Down);
    dialogs.expectMessage();
    layers[1]->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().mid(dialogs.messages().size() - 2), (QStringList{refusal, refusal}));
    EXPECT_EQ(w.CurrentLayerIndex(), 0);
    EXPECT_TRUE(layers[0]->isChecked());
    EXPECT_FALSE(layers[1]->isChecked());
    EXPECT_EQ(w.LayerBox()->currentIndex(), 0);

    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    dialogs.expectMessage(platform::dialogs::Yes);
    list->close();
    ASSERT_TRUE(dialogs.allUsed());
    const QByteArray bytes = testsupport::readBytes(w.BaseName() + QStringLiteral(".SEZ"));
    EXPECT_TRUE(bytes.contains("[" + ground.toLatin1() + "1]\r\nNUMERO=3\r\n")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("[" + design.toLatin1() + "1]")) << bytes.constData();

    // With every editor closed the box changes the layer.
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), design);
    EXPECT_EQ(w.CurrentLayerIndex(), 1);
    EXPECT_EQ(w.CurrentLayerName(), design);
    EXPECT_TRUE(layers[1]->isChecked());
}

// The section editor draws its section in the CAD window (offsets and levels); once it closes the
// sections book is in the plan again, with its traces, and "Nuova" takes its two clicks as plan
// points there. The section's drawing stayed, and the clicks on it filed offsets and levels as a
// trace.
TEST(SectionsOnTheCadModule, AfterTheSectionEditorClosesTheBookShowsThePlan)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    QWidget *surface = drawingSurface(w);
    ASSERT_NE(surface, nullptr);
    auto clickAt = [&](double x, double y) { clickOnDrawing(cad, surface, x, y); };

    w.findChild<QAction *>(QStringLiteral("PicchettieQuote1"))->trigger();
    auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).click(QStringLiteral("new_butt"));
    clickAt(-20, -10);
    clickAt(20, 10);
    ASSERT_EQ(shelltest::GroupHeads(cad, QStringLiteral("SEZIONE_TOPOG")).size(), 1);

    // S1 in the editor, three points picked on its section (offsets -10 to 10, levels 1 to 3);
    // closed with "Sì".
    FormDriver(list).click(QStringLiteral("butt_modSezioneSel"));
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_TRUE(editor && editor->isVisible());
    FormDriver drive(editor);
    drive.click(QStringLiteral("new_butt"));
    clickAt(-10, 1);
    clickAt(0, 2);
    clickAt(10, 3);
    ASSERT_EQ(shelltest::GroupHeads(cad, QStringLiteral("TERRENO_TOPOG")).size(), 1);
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_FALSE(editor->isVisible());

    // The plan: S1's trace, no section drawing, the view on the trace.
    EXPECT_EQ(shelltest::GroupHeads(cad, QStringLiteral("TERRENO_TOPOG")).size(), 0);
    EXPECT_EQ(shelltest::GroupHeads(cad, QStringLiteral("SEZIONE_TOPOG")).size(), 1);
    int32_t px = 0, py = 0;
    ASSERT_EQ(cad->TrasformaPW_Ps(20, 10, 0, &px, &py), platform::S_OK);
    EXPECT_TRUE(surface->rect().contains(QPoint(px, py))) << px << "," << py;

    // "Nuova" and two clicks across S1: a trace in the plan.
    FormDriver back(list);
    back.click(QStringLiteral("new_butt"));
    ASSERT_EQ(list->List().SectionCount(), 2);
    clickAt(-15, 10);
    clickAt(15, -10);
    const foundation::TSectionRecord s2 = list->List().GetSectionRow(2);
    EXPECT_NEAR(s2.E1, -15, 0.5);
    EXPECT_NEAR(s2.N1, 10, 0.5);
    EXPECT_NEAR(s2.E2, 15, 0.5);
    EXPECT_NEAR(s2.N2, -10, 0.5);
    EXPECT_EQ(shelltest::GroupHeads(cad, QStringLiteral("SEZIONE_TOPOG")).size(), 2);

    // S1 open again, nothing changed, and "Nuova" in the book: the editor goes, the plan comes
    // back before the first click.
    back.pickCell(QStringLiteral("gridSEZ"), 1, 1);
    back.click(QStringLiteral("butt_modSezioneSel"));
    ASSERT_TRUE(editor->isVisible());
    ASSERT_EQ(shelltest::GroupHeads(cad, QStringLiteral("TERRENO_TOPOG")).size(), 1);
    back.click(QStringLiteral("new_butt"));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(shelltest::GroupHeads(cad, QStringLiteral("TERRENO_TOPOG")).size(), 0);
    ASSERT_EQ(list->List().SectionCount(), 3);
    const int added = list->CurrentRow();
    clickAt(5, -10);
    clickAt(-5, 10);
    const foundation::TSectionRecord s3 = list->List().GetSectionRow(added);
    EXPECT_NEAR(s3.E1, 5, 0.5);
    EXPECT_NEAR(s3.N2, 10, 0.5);
    EXPECT_EQ(shelltest::GroupHeads(cad, QStringLiteral("SEZIONE_TOPOG")).size(), 3);
    dialogs.expectMessage(platform::dialogs::Yes);
    list->close();
    EXPECT_TRUE(dialogs.allUsed());
}
