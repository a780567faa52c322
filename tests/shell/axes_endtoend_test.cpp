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
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QDialog>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

struct TFolders {
    QTemporaryDir data, config, work;
    QByteArray savedData = qgetenv("TERRAVOX_DATA_DIR");
    QByteArray savedConfig = qgetenv("TERRAVOX_CONFIG_DIR");
    TFolders()
    {
        qputenv("TERRAVOX_DATA_DIR", data.path().toUtf8());
        qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        for (const char *ext : {".SIM", ".WCP", ".DIS"}) {
            QFile f(data.filePath(exe + ext));
            f.open(QIODevice::WriteOnly);
        }
        foundation::RecentProjects.clear();
    }
    ~TFolders()
    {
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
};

// The heads of the groups of that name in the drawing.
QSet<int32_t> groupsNamed(kelvast::IComKelvast *cad, const QString &name)
{
    QSet<int32_t> heads;
    EXPECT_EQ(cad->SelezionaBlocchiDaNome(name), platform::S_OK);
    int32_t count = 0;
    EXPECT_EQ(cad->ListaEntitaSelezionate(0, &count), platform::S_OK);
    for (int32_t i = 1; i <= count; ++i) {
        int32_t handle = -1;
        QString group;
        cad->ListaEntitaSelezionateAddr(i, &handle);
        if (cad->estrai_nome_gruppo_da_testa(handle, &group) == platform::S_OK && group == name)
            heads.insert(handle);
    }
    cad->SvuotaSelezioneCorrente();
    return heads;
}

} // namespace

TEST(AxesOnTheCadModule, ARenamedAxisHasExactlyItsNewGroupInTheDrawing)
{
    TFolders folders;
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1200, 800);
    w.show();
    w.FirstIdle();
    ASSERT_TRUE(w.Cad());
    kelvast::IComKelvast *cad = w.Cad().get();
    ScriptedDialogs dialogs;
    dialogs.expectFile(platform::dialogs::Kind::SaveFile, folders.work.filePath(QStringLiteral("strada")));
    // A new project shows its preferences; closed as they are.
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());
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
