// The axes list on the real CAD module: the groups it draws for the project's axes are the
// groups the drawing holds.
#include "alignment/forms/FormPolig.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/classregistry.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "list_windows.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The heads of the groups of that name in the drawing.
QSet<int32_t> groupsNamed(kelvast::IComKelvast *cad, const QString &name)
{
    const QList<int32_t> heads = shelltest::GroupHeads(cad, name);
    return QSet<int32_t>(heads.begin(), heads.end());
}

} // namespace

TEST(AxesOnTheCadModule, ARenamedAxisHasExactlyItsNewGroupInTheDrawing)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=3\r\nNOME1=Asse1\r\nTIPO1=Tracciato stradale\r\nNOME2=Asse2\r\n"
                            "TIPO2=Tracciato stradale\r\nNOME3=Fogna\r\nTIPO3=Scavo per rete tecnologica\r\n");

    w.findChild<QAction *>(QStringLiteral("ElencoAssi"))->trigger();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_EQ(list->List().Count(), 3);
    QSet<int32_t> heads;
    for (int r = 1; r <= 3; ++r) {
        EXPECT_GT(list->GetAxisRow(r).groupHead, 0) << r;
        heads.insert(list->GetAxisRow(r).groupHead);
    }
    EXPECT_EQ(groupsNamed(cad, QStringLiteral("SEZIONE_TOPOG")), heads);

    FormDriver drive(list);
    drive.pickCell(QStringLiteral("gridPolig"), 1, 2);
    const int32_t oldHead = list->GetAxisRow(2).groupHead;
    drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Variante"));
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.pressKey(Qt::Key_Return);
    ASSERT_EQ(list->GetAxisRow(2).name, QStringLiteral("Variante"));
    const int32_t newHead = list->GetAxisRow(2).groupHead;
    EXPECT_GT(newHead, 0);
    EXPECT_NE(newHead, oldHead);
    heads.remove(oldHead);
    heads.insert(newHead);
    EXPECT_EQ(groupsNamed(cad, QStringLiteral("SEZIONE_TOPOG")), heads);
    QString gone;
    cad->estrai_nome_gruppo_da_testa(oldHead, &gone);
    EXPECT_TRUE(gone.isEmpty());

    // Closing writes the list under the new name.
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(testsupport::readBytes(w.BaseName() + QStringLiteral(".POL")).contains("NOME2=Variante\r\n"));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: an axes file in UTF-16 (or garbage) opened as an empty list with no word, and closing
// the list wrote the empty list over it. The list says the file is damaged; closing it unchanged
// writes nothing; closing it with an axis added asks before writing over the file: a no keeps the
// file as it was, a yes writes the list.
TEST(AxesOnTheCadModule, AnAxesFileOfGarbageIsWrittenOverOnlyOnTheUsersYes)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    const QString pol = w.BaseName() + QStringLiteral(".POL");
    QByteArray utf16;
    for (char c : QByteArray("[POLIGONALI]\r\nNUM@=1\r\nNOME1=Asse1\r\nTIPO1=Poligonale\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    testsupport::writeBytes(pol, utf16);
    dialogs.expectMessage(); // the file is damaged
    w.findChild<QAction *>(QStringLiteral("ElencoAssi"))->trigger();
    auto *unchanged = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    ASSERT_TRUE(unchanged && unchanged->isVisible());
    FormDriver(unchanged).click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(unchanged->isVisible());
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(pol), utf16);
    for (const int answer : {platform::dialogs::No, platform::dialogs::Yes}) {
        dialogs.expectMessage();       // the file is damaged
        dialogs.expectMessage(answer); // write over it ?
        w.findChild<QAction *>(QStringLiteral("ElencoAssi"))->trigger();
        auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_EQ(list->List().Count(), 0);
        FormDriver drive(list);
        drive.click(QStringLiteral("new_butt"));
        drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Asse1"));
        drive.pressKey(Qt::Key_Return);
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(dialogs.allUsed()) << answer;
        const QStringList texts = dialogs.messages();
        ASSERT_GE(texts.size(), 2);
        EXPECT_TRUE(texts[texts.size() - 2].startsWith("Il file " + pol + " è danneggiato")) << texts[texts.size() - 2].toStdString();
        EXPECT_EQ(texts.last(), "Il file " + pol + " era danneggiato quando è stato letto: salvarlo con i soli dati letti ?");
        if (answer == platform::dialogs::No)
            EXPECT_EQ(testsupport::readBytes(pol), utf16);
        else
            EXPECT_TRUE(testsupport::readBytes(pol).startsWith("[POLIGONALI]\r\nNUM@=1\r\nNOME1=Asse1\r\n")) << testsupport::readBytes(pol).toStdString();
    }
}

// Mended: with an axis chosen in the list, a click on another axis in the CAD window asked the
// rename question (the list's window was no longer the active one, and the click was taken for
// a confirmation), and no click selected an axis drawn from its vertices. The click selects it.
TEST(AxesOnTheCadModule, AClickOnAnAxisInTheDrawingSelectsItsRow)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Sud\r\nTIPO1=Poligonale\r\nNOME2=Nord\r\nTIPO2=Poligonale\r\n"
                            "[Sud]\r\nNUM@=2\r\nVERTICE1==0,0,0\r\nVERTICE2==100,0,0\r\n"
                            "[Nord]\r\nNUM@=2\r\nVERTICE1==0,100,0\r\nVERTICE2==100,100,0\r\n");
    w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver drive(list);
    drive.pickCell(QStringLiteral("gridPolig"), 1, 1);

    QWidget *surface = nullptr;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QStringLiteral("image1") && widget->isVisible())
            surface = widget;
    ASSERT_TRUE(surface);
    ASSERT_EQ(cad->Zoom_finestra(-50, -50, 150, 150), platform::S_OK);
    // The CAD window takes the activation from the list, as a click into it does.
    surface->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(surface->window()));
    std::int32_t px = 0, py = 0;
    ASSERT_EQ(cad->TrasformaPW_Ps(50, 98, 0, &px, &py), platform::S_OK);
    QTest::mouseMove(surface, QPoint(px, py));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->Grid()->Row(), 2);
    EXPECT_EQ(FormDriver(list).text(QStringLiteral("Edit_Nome")), QStringLiteral("Nord"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

// Mended: "Ritraccia" in the list of "Sequenza vertici" left the plan without the axes (the list
// drew its own empty group of each row in place of the drawing from the vertices), and a rename
// that could not be written (a read-only project) took the axis's drawing with it. "Ritraccia"
// shows every axis as it was drawn; a rename given up leaves the drawing as it was.
TEST(AxesOnTheCadModule, RitracciaAndARenameGivenUpKeepEveryAxisDrawn)
{
    shelltest::TProgramOnModule program;
    shell::Tmainform &w = program.w;
    testsupport::ScriptedDialogs &dialogs = program.dialogs;
    ASSERT_TRUE(program.Start("strada"));
    QTemporaryDir saves; // the drawings read back, out of the project's folder made read-only
    ASSERT_TRUE(saves.isValid());
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Sud\r\nTIPO1=Poligonale\r\nNOME2=Nord\r\nTIPO2=Poligonale\r\n"
                            "[Sud]\r\nNUM@=3\r\nVERTICE1==0,0,0\r\nVERTICE2==100,0,0\r\nVERTICE3==100,80,0\r\n"
                            "[Nord]\r\nNUM@=2\r\nVERTICE1==0,200,0\r\nVERTICE2==100,200,0\r\n");
    w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    ASSERT_TRUE(list && list->isVisible());
    const QString line = QString::number(drawing::etLine) + u'/';
    const auto axisLines = [&] {
        QStringList lines;
        for (const QString &e : shelltest::listwindows::drawnEntities(w, saves.path()))
            if (e.startsWith(line))
                lines << e;
        return lines.join(u'|').toStdString();
    };
    const std::string drawn = axisLines();
    // Both axes: Sud's two legs, Nord's one.
    ASSERT_GE(std::count(drawn.begin(), drawn.end(), '|'), 2) << drawn;

    FormDriver drive(list);
    drive.click(QStringLiteral("ridis_butt"));
    EXPECT_EQ(axisLines(), drawn);
    drive.click(QStringLiteral("ridis_butt"));
    EXPECT_EQ(axisLines(), drawn);

    // Sud renamed in a project that cannot be written: the box tells why, the row keeps its
    // name and the plan its axes.
    drive.pickCell(QStringLiteral("gridPolig"), 1, 1);
    {
        const testsupport::UnwritableFolder unwritable(program.folders.work.path(), testsupport::UnwritableFolder::Way::ReadOnly);
        if (!unwritable.isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Variante"));
        dialogs.expectMessage(platform::dialogs::Yes); // the rename question
        dialogs.expectMessage();                       // the write failed
        drive.pressKey(Qt::Key_Return);
        EXPECT_TRUE(dialogs.allUsed());
        const QStringList told = dialogs.messages();
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.last().startsWith(QStringLiteral("Impossibile scrivere il file"))) << told.last().toStdString();
        EXPECT_EQ(list->GetAxisRow(1).name, QStringLiteral("Sud"));
        EXPECT_EQ(axisLines(), drawn);
    }
    drive.click(QStringLiteral("ridis_butt"));
    EXPECT_EQ(axisLines(), drawn);
}
