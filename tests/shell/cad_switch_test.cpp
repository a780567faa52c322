// Every editor with a CAD switch ("cad_butt"), switched off, takes nothing from the CAD window:
// its "Nuovo" starts no point input and no code the CAD window sends reaches its rows.
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"
#include "shell/EditorTable.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/programfolders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSet>
#include <gtest/gtest.h>

namespace {

namespace dialogs = platform::dialogs;

// Whatever an editor asks without a project is answered as a user who goes on would: No,
// Cancel, nothing chosen.
struct TDialogsDeclined {
    dialogs::Provider previous = dialogs::setProvider([](const dialogs::Request &) { return dialogs::Answer{}; });
    ~TDialogsDeclined() { dialogs::setProvider(std::move(previous)); }
};

} // namespace

TEST(CadSwitch, AnEditorSwitchedOffTakesNothingFromTheCadWindow)
{
    testsupport::TProgramFolders folders;
    TDialogsDeclined declined;
    testsupport::TRecordingKelvast cad;
    testsupport::AttachChannel(cad);
    QMainWindow main;
    QMenu layers;
    layers.addAction(QStringLiteral("TERRENO"));
    shell::TEditorHolder holder;
    holder.CreateAll(&main, &cad, &layers, shell::EditorTable());

    // The editors with a switch, those of the table and the ones they own.
    QList<QWidget *> editors;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *sw = w->isWindow() ? w->findChild<QAbstractButton *>(QStringLiteral("cad_butt")) : nullptr;
        if (sw && sw->window() == w && sw->isCheckable() && w->findChild<QLineEdit *>(QStringLiteral("Edit_ricev")))
            editors << w;
    }
    QSet<QString> found;
    for (QWidget *w : editors)
        found << QString::fromLatin1(w->metaObject()->className());
    for (const char *name : {"alignment::TFormMODCIGLI", "alignment::TFormMODLIV", "alignment::TFormPolig", "alignment::TFormVertici",
                             "sections::TFormMODSEZ", "sections::TFormSEZ", "sections::TFormPg_sez", "survey::TFormAree",
                             "survey::TFormCoord", "survey::TFormPoligTopog", "survey::TFormBattute", "survey::TFormStazioni",
                             "survey::TFormSquadri", "survey::TFormVertici_aree", "survey::TFormVERTPOL", "shell::TFormStavix",
                             "shell::TFormDatiStavix", "terrain::TFormLimitDTM", "terrain::TFormModelli3D",
                             "terrain::TFormVertici_Modelli3D", "terrain::TFormlinee_discont"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(name))) << name;

    for (QWidget *w : editors) {
        SCOPED_TRACE(w->metaObject()->className());
        testsupport::FormDriver drive(w);
        auto *sw = drive.find<QAbstractButton>(QStringLiteral("cad_butt"));
        if (sw->isChecked())
            drive.click(QStringLiteral("cad_butt"));
        ASSERT_FALSE(sw->isChecked());
        cad.Calls.clear();
        auto *newButton = w->findChild<QAbstractButton *>(QStringLiteral("new_butt"));
        if (newButton && newButton->isVisible() && newButton->isEnabled())
            drive.click(QStringLiteral("new_butt"));
        EXPECT_EQ(cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
        cad.Calls.clear();
        const auto receiver = platform::winmsg::handleOf(drive.find<QLineEdit>(QStringLiteral("Edit_ricev")));
        for (int code : {40, 41, 252, 253, 254})
            cad.SendCode(receiver, code);
        // Every editor reads the cursor first thing when it takes a code: none was read.
        EXPECT_EQ(cad.CountOf(QStringLiteral("get_XW")), 0);
        EXPECT_EQ(cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
        w->hide();
    }
    holder.ReleaseAll();
}
