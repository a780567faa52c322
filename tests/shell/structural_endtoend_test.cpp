// The "Stavix" menu on the real CAD module: boreholes in the points book, and the exchange that
// draws every linked structural project and opens it from the list.
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "shell/FormDatiStavix.h"
#include "shell/FormStavix.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/formE_N_Q.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

QByteArray structureJoints()
{
    QByteArray bytes;
    const float xy[][2] = {{0, 0}, {12, 0}, {12, 9}, {0, 9}};
    for (int k = 0; k < 4; ++k) {
        QByteArray r(30, '\0');
        for (int c = 0; c < 2; ++c) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &xy[k][c], 4);
            qToLittleEndian(bits, r.data() + 4 * c);
        }
        qToLittleEndian(static_cast<std::int16_t>(k + 1), r.data() + 28);
        bytes += r;
    }
    return bytes;
}

} // namespace

TEST(StructuralCommands, BoreholesThenTheExchangeDrawsAndOpensEachProject)
{
    testsupport::TProgramFolders folders;
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1200, 800);
    w.show();
    w.FirstIdle();
    ASSERT_TRUE(w.Cad());
    ScriptedDialogs dialogs;
    dialogs.expectFile(platform::dialogs::Kind::SaveFile, folders.work.filePath(QStringLiteral("rilievo")));
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());

    // "Sondaggi": the points book with the borehole prefix and counter.
    w.findChild<QAction *>(QStringLiteral("InserSondaggi"))->trigger();
    auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    ASSERT_TRUE(book && book->isVisible());
    FormDriver bookDrive(book);
    EXPECT_EQ(bookDrive.text(QStringLiteral("edit_prefisso")), QStringLiteral("S-"));
    EXPECT_EQ(bookDrive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 1);
    book->hide();

    // One linked structure.
    const QString structure = folders.work.filePath(QStringLiteral("Edificio")) + u'/';
    QDir().mkpath(structure);
    testsupport::writeBytes(structure + QStringLiteral("JOINT.dat"), structureJoints());
    testsupport::writeBytes(structure + QStringLiteral("file3d.dat"), QByteArray("\x00\x00\x80\x40", 4)); // 4.0f
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".TOP_VXK"),
                            QStringLiteral("[PROGETTISTAVIX]\r\nNUM@=1\r\nUCODICE=1\r\nNo@1=1\r\nPROGETTO@1=%1\r\nTIPO@1=STAVIX\r\n"
                                           "DESCRIZIONE@1=Magazzino\r\nIDCODICE@1=1\r\n[DATIVXK_NRP@@@1]\r\nNUM@=4\r\nEo@=100\r\n"
                                           "No@=200\r\nEx@=110\r\nNx@=200\r\nVERTICE1=1\r\nVERTICE2=2\r\nVERTICE3=3\r\nVERTICE4=4\r\n")
                                .arg(structure)
                                .toLatin1());
    w.findChild<QAction *>(QStringLiteral("InportadaStavix1"))->trigger();
    auto *list = qobject_cast<TFormStavix *>(w.Editors().Editor(QStringLiteral("TFormStavix")));
    auto *data = qobject_cast<TFormDatiStavix *>(w.Editors().Editor(QStringLiteral("TFormDatiStavix")));
    ASSERT_TRUE(list && data);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isEnabled());
    const std::int32_t group = list->GetProjectRow(1).group;
    EXPECT_GT(group, 0);
    // A pick on the drawing selects the project's row (code 41 through the real channel is the
    // list's own test); the row opens the data window on the project.
    FormDriver listDrive(list);
    listDrive.pickCell(QStringLiteral("gridPolig"), 1, 1);
    listDrive.click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_TRUE(data->isVisible());
    EXPECT_EQ(data->Joints().highest(), 4);
    EXPECT_EQ(data->Data().vertices.size(), 4);
    dialogs.expectMessage(platform::dialogs::No);
    data->close();
    listDrive.click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(list->isVisible());

    // "Disegno 3D completo" without the terrain drawing: the box is ticked and says so; the list
    // ends hidden and unbound.
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("DisegnaTutto3D"))->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Generare prima il disegno del DTM a triangoli !"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(list->FileName().isEmpty());
    EXPECT_TRUE(dialogs.allUsed());
}
