// The crossfall nodes and grade lines editors and the profile drawing dialog opened from the main
// menu on the real CAD module: the axis chosen in the list is drawn as the editor's one group, or
// prepared for its profile.
#include "alignment/forms/FormMODCIGLI.h"
#include "alignment/forms/FormMODLIV.h"
#include "alignment/forms/FormMODprofili.h"
#include "alignment/forms/FormPolig.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/classregistry.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

const QByteArray kAxes = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                         "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\nRAGGIO2=250\r\n"
                         "VELOCITA2=60\r\nVERTICE3==300.000,300.000,0.000\r\n"
                         "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n"
                         "[NODICIGLI@Strada]\r\nNUMERO=2\r\nNo@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0\r\nPend. sx@1=-0.025\r\n"
                         "Pend. dx@1=-0.025\r\nNo@2=2\r\nTIPO NODO@2=Nodo\r\nPROG@2=400\r\nPend. sx@2=0.025\r\nPend. dx@2=0.025\r\n";

// The number of heads of the groups of that name in the drawing.
int groupCount(kelvast::IComKelvast *cad, const QString &name)
{
    return static_cast<int>(shelltest::GroupHeads(cad, name).size());
}

} // namespace

TEST(GradeEditorsOnTheCadModule, CrossfallAndGradeLinesFromTheMenu)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kAxes);
    {
        foundation::TstatoForm state(w.BaseName() + QStringLiteral(".POL"));
        state.SetConsistent(QStringLiteral("FormMODCIGLI@Strada"), true);
        state.UpdateFile();
    }
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *crossfall = qobject_cast<alignment::TFormMODCIGLI *>(w.Editors().Editor(QStringLiteral("TFormMODCIGLI")));
    auto *grade = qobject_cast<alignment::TFormMODLIV *>(w.Editors().Editor(QStringLiteral("TFormMODLIV")));
    ASSERT_TRUE(list && crossfall && grade);

    // "Profili dei cigli": the chosen axis shows its two nodes and their diagram.
    w.findChild<QAction *>(QStringLiteral("MenuCigli"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(crossfall->isVisible());
    EXPECT_EQ(crossfall->NodeCount(), 2);
    EXPECT_GT(crossfall->DrawnGroup(), 0);
    EXPECT_EQ(groupCount(cad, QStringLiteral("PROFILICIGLI")), 1);
    EXPECT_NEAR(crossfall->CrossfallAt(200).leftCrossfall, 0, 1e-12);
    // Nothing changed: closing asks nothing.
    FormDriver(crossfall).click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    list->hide();

    // "Livellette" is refused on the ground layer, then opens the grade line of layer 1.
    QMenu *layers = w.LayerMenu();
    ASSERT_GE(layers->actions().size(), 2);
    w.SelectLayer(0);
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1),
              QStringLiteral("Selezionare uno strato diverso da - TERRENO - !"));
    w.SelectLayer(1);
    const QString layer = layers->actions()[1]->text();
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".LIV"),
                            QByteArray("[Strada@") + layer.toLatin1() +
                                "]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n");
    w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(grade->isVisible());
    EXPECT_EQ(grade->VertexCount(), 2);
    EXPECT_GT(grade->DrawnGroup(), 0);
    EXPECT_EQ(groupCount(cad, QStringLiteral("TERRENO_TOPOG")), 1);
    // Nothing changed: closing asks nothing.
    const qsizetype asked = dialogs.messages().size();
    FormDriver(grade).click(QStringLiteral("esci_butt"));
    EXPECT_EQ(dialogs.messages().size(), asked);
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(GradeEditorsOnTheCadModule, ProfileDialogFromTheMenu)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *profiles = qobject_cast<alignment::TFormMODprofili *>(w.Editors().Editor(QStringLiteral("TFormMODprofili")));
    ASSERT_TRUE(list && profiles);
    EXPECT_FALSE(profiles->isVisible());

    // Without axes there is nothing to draw a profile of.
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("Disegnaprofilo1"))->trigger();
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1), QStringLiteral("Definisci prima le poligonali !"));

    // The axis chosen in the list is prepared in the dialog, from the ground layer on.
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kAxes);
    w.SelectLayer(1);
    w.findChild<QAction *>(QStringLiteral("Disegnaprofilo1"))->trigger();
    EXPECT_TRUE(w.LayerMenu()->actions()[0]->isChecked());
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(profiles->isVisible());
    FormDriver drive(profiles);
    EXPECT_EQ(drive.text(QStringLiteral("AvvisoStato")), QStringLiteral("PRONTO A ESEGUIRE DISEGNO"));
    EXPECT_EQ(profiles->Data().Axis().name, QStringLiteral("Strada"));
    EXPECT_EQ(profiles->Data().LayerCount(), w.LayerMenu()->actions().size());
    EXPECT_TRUE(drive.find<QWidget>(QStringLiteral("pannello_basso"))->isEnabled());

    // The sections of an axis are not bound yet: "Disegna" opens a new drawing and draws no sheet.
    drive.click(QStringLiteral("BitBtn1"));
    EXPECT_FALSE(profiles->isVisible());
    EXPECT_EQ(groupCount(w.Cad().get(), QStringLiteral("Strada")), 0);
    EXPECT_TRUE(dialogs.allUsed());
}
