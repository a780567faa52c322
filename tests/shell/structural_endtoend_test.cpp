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
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QCheckBox>
#include <QSpinBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The Python with ezdxf, which writes the structural program's folder; empty without it.
QString ezdxfPython()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (testsupport::runCommand(candidate + QStringLiteral(" -c 'import ezdxf' 2>/dev/null")) == 0)
            return candidate;
    return {};
}

} // namespace

TEST(StructuralCommands, BoreholesThenTheExchangeDrawsAndOpensEachProject)
{
    const QString py = ezdxfPython();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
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
    // With the book open, a click on the "Stavix" title still lands on the menu bar and opens
    // the menu (the book once covered the bar).
    {
        QMenuBar *bar = w.menuBar();
        auto *stavix = w.findChild<QMenu *>(QStringLiteral("Stavix1"));
        ASSERT_TRUE(stavix && stavix->isEnabled());
        const QPoint title = bar->mapToGlobal(bar->actionGeometry(stavix->menuAction()).center());
        QWidget *hit = QApplication::widgetAt(title);
        ASSERT_EQ(hit, bar) << (hit ? hit->window()->objectName().toStdString() : std::string("nothing"));
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(title));
        EXPECT_TRUE(QTest::qWaitFor([stavix] { return stavix->isVisible(); }, 1000));
        stavix->hide();
    }
    FormDriver bookDrive(book);
    EXPECT_EQ(bookDrive.text(QStringLiteral("edit_prefisso")), QStringLiteral("S-"));
    EXPECT_EQ(bookDrive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 1);
    book->hide();

    // One linked structure: the structural program's folder (12 joints, the 3D drawing) from
    // the script, its outline through the four corner joints.
    const QString structure = folders.work.filePath(QStringLiteral("Edificio")) + u'/';
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("%1 '%2' '%3'").arg(py, testsupport::dataPath(QStringLiteral("sibling_files/make_structure.py")), structure)), 0);
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".TOP_VXK"),
                            QStringLiteral("[PROGETTISTAVIX]\r\nNUM@=1\r\nUCODICE=1\r\nNo@1=1\r\nPROGETTO@1=%1\r\nTIPO@1=STAVIX\r\n"
                                           "DESCRIZIONE@1=Magazzino\r\nIDCODICE@1=1\r\n[DATIVXK_NRP@@@1]\r\nNUM@=4\r\nEo@=100\r\n"
                                           "No@=200\r\nEx@=110\r\nNx@=200\r\nVERTICE1=1\r\nVERTICE2=4\r\nVERTICE3=12\r\nVERTICE4=9\r\n")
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
    EXPECT_EQ(data->Joints().highest(), 12);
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
