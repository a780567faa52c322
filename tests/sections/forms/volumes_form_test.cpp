// "Calcola il volume" of the sections window: the stretches dialog worked through its widgets,
// the files written, the window held disabled while it runs, and the commands that stop.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/d_sel_sez_volumi.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace volumesformtest {

using namespace sections;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

struct TStraightAxis : testsupport::TStraightAxisDouble {
    // Fixes the double's arguments, so that the fixture can hold the axis as a plain member.
    TStraightAxis() : TStraightAxisDouble(kUnbounded, false, kUnbounded) {}
};

// Section `code` of axis "A.1" at `progressive`: ground at `ground` and a 10 m platform at 100.
QByteArray volumeSection(int code, double progressive, double ground)
{
    // The ground spans 20 m and the platform the middle 10 m, so the area between them is 10 m
    // times the difference in level: ground at 101 gives 10 m2 of cut, ground at 98 gives 20 m2 of
    // fill. The expected volumes rest on these round figures.
    return QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=2010.000\r\nE2=%2\r\nN2=1990.000\r\n"
                          "Asse=A.1\r\nProgr.=%3\r\nOrigine=10.000\r\n"
                          "[TERRENO%1]\r\nNUMERO=2\r\nPROG@1=-10.000\r\nQUOTA@1=%4\r\nPROG@2=10.000\r\nQUOTA@2=%4\r\n"
                          "[PROGETTO%1]\r\nNUMERO=2\r\nPROG@1=-5.000\r\nQUOTA@1=100.000\r\nPROG@2=5.000\r\nQUOTA@2=100.000\r\n")
        .arg(code)
        .arg(1000.0 + progressive, 0, 'f', 3)
        .arg(progressive, 0, 'f', 3)
        .arg(ground, 0, 'f', 3)
        .toLatin1();
}

// A project of three sections on disk and the windows that work on it. The axis is not chosen and
// no window is shown here, because the tests differ in the kind of axis and in which window is
// open. The folder is declared first so that it outlives the windows.
struct TVolumesFixture {
    QTemporaryDir dir;
    QString pol, sez;
    TRecordingKelvast cad;
    QMenu layers;
    TStraightAxis vertices;
    TFormSEZ list;
    TFormMODSEZ editor;
    TFormPg_sez form;
    ScriptedDialogs dialogs;

    TVolumesFixture()
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n");
        // Cut of 1 m over 10 m, fill of 2 m, cut again: 100 m stretches.
        testsupport::writeBytes(sez, "[GENERALI]\r\nNUMERO=3\r\nUCODICE=4\r\n" + volumeSection(1, 0, 101) + volumeSection(2, 100, 98)
                                         + volumeSection(3, 200, 101));
        // The actions follow the order of the TOP file, so that action 1 is the project layer
        // ticked below.
        for (const char *name : {"TERRENO", "PROGETTO"})
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        layers.actions()[1]->setChecked(true);
        testsupport::AttachChannel(cad);
        list.AttachCad(&cad);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        form.SetLayerChoiceMenu(&layers);
        form.AttachCad(&cad);
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        // The first null is the place of the trench templates window. Axes of the other kinds do
        // without it here; the refusal test depends on its absence.
        form.ResetForFile(pol, false, nullptr, nullptr, nullptr, &editor, &list, &vertices);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList written() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("*.COMPUTI"), QStringLiteral("Exp_c.txt"), QStringLiteral("*.IMPORTLBK"),
                                           QStringLiteral("*.STM")},
                                          QDir::Files, QDir::Name);
    }
};

TEST(VolumesCommand, StretchesChosenInTheDialogAreComputedAndTheFilesWritten)
{
    TVolumesFixture f;
    f.form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), 0});
    f.form.show();
    f.dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) {
        FormDriver drive(&d);
        auto *stretches = drive.find<QTreeWidget>(QStringLiteral("Lista_Tronchi"));
        // Three sections make two stretches. The count is asserted because the items are used
        // straight after; a failure leaves just this script, before Applica is clicked.
        ASSERT_EQ(stretches->topLevelItemCount(), 2);
        EXPECT_EQ(stretches->topLevelItem(0)->text(1), QStringLiteral("S1 - S2"));
        EXPECT_EQ(stretches->topLevelItem(1)->text(0), QStringLiteral("2"));
        EXPECT_EQ(stretches->topLevelItem(1)->checkState(0), Qt::Checked);
        auto *initial = drive.find<QComboBox>(QStringLiteral("Lista_Strato_Iniziale"));
        auto *final = drive.find<QComboBox>(QStringLiteral("Lista_Strato_Finale"));
        EXPECT_EQ(initial->currentText(), QStringLiteral("TERRENO"));
        EXPECT_EQ(final->currentText(), QStringLiteral("PROGETTO"));
        EXPECT_FALSE(initial->isEnabled() || final->isEnabled()); // for trench axes only
        // Both buttons are tried before the single untick, so the choice that reaches the command
        // is stretch 1 alone, left after ticking all and clearing item 1, counted from 0.
        drive.click(QStringLiteral("Butt_Deselezt"));
        EXPECT_EQ(stretches->topLevelItem(0)->checkState(0), Qt::Unchecked);
        drive.click(QStringLiteral("Butt_selezt"));
        drive.tickItem(QStringLiteral("Lista_Tronchi"), 1, false);
        drive.click(QStringLiteral("Applica"));
    });
    // The window is disabled until the final message has been answered.
    bool enabledAtMessage = true;
    f.dialogs.expectMessage();
    // Setting an empty provider hands back the scripted one, which the wrapper below then calls
    // for the real answers. The flag starts as true, so a run that shows no message box fails the
    // check instead of passing unseen.
    const auto scripted = platform::dialogs::setProvider({});
    platform::dialogs::setProvider([&](const platform::dialogs::Request &r) {
        // The stretches dialog comes through the same provider and is passed over: what counts is
        // the state of the window while the final message is open.
        if (r.kind != platform::dialogs::Kind::Form)
            enabledAtMessage = f.form.isEnabled();
        return scripted(r);
    });
    FormDriver(&f.form).click(QStringLiteral("Butt_calcVol"));
    // The scripted provider goes back before the test ends. The wrapper refers to local variables
    // by reference, and these are destroyed before the fixture.
    platform::dialogs::setProvider(scripted);

    // The split lies where cut turns to fill, 100 x 10 / (10 + 20) = 33.333 m from S1. Each side
    // is then a wedge, half its area times its length: 10 x 33.333 / 2 = 166.667 of cut and 20 x
    // 66.667 / 2 = 666.667 of fill.
    ASSERT_TRUE(f.dialogs.allUsed());
    // Stretch 1 only: cut 10 m2 at S1 against fill 20 m2 at S2 over 100 m, split at 33.333 m.
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Scavo = 166.667 mc. Riporto = 666.667 mc."));
    EXPECT_FALSE(enabledAtMessage);
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_EQ(f.written(), QStringList({QStringLiteral("Exp_c.txt"), QStringLiteral("PRJ##A.IMPORTLBK"), QStringLiteral("PRJ.COMPUTI"),
                                        QStringLiteral("PRJ.STM")}));
    // The unticked stretch is still listed, with a quantity of 0.000, unlike on a network axis,
    // where an unticked stretch is missing from the file.
    EXPECT_TRUE(testsupport::readBytes(f.file("PRJ.COMPUTI")).contains("< Tratto S2 Prog. 100.000 ml. - S3 Prog. 200.000 ml. > 0.000"));
    EXPECT_TRUE(testsupport::readBytes(f.file("PRJ.STM")).contains("VOLUMI SEZIONI : A.1"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("ImmagineBmpDaSfondo")).size(), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("ImmagineBmpDaSfondo")).value(0).contains(QStringLiteral("PRJ##A.BMP")));
    // The cursor call has to come last, after the image has been asked for.
    EXPECT_TRUE(f.cad.Calls.last().startsWith(QStringLiteral("set_mostra_nascondi_cursore_w")));
}

TEST(VolumesCommand, ARunThatStopsLeavesNoQuantitiesOfAnEarlierRun)
{
    TVolumesFixture f;
    // The files of an earlier run; the second layer pair now names a layer the project lacks.
    testsupport::writeBytes(f.file("PRJ.COMPUTI"), "[Old]\r\nQUANTITA=\r\nkept\r\n\r\n");
    // The exports and the listing are planted with text of their own because they fare
    // differently: a stopped run empties the first and leaves the second as it was.
    testsupport::writeBytes(f.file("Exp_c.txt"), "kept\r\n");
    testsupport::writeBytes(f.file("PRJ.STM"), "[OLD]\r\nNUM@=1\r\nRIGA@1=kept\r\n");
    // Replaces the project's layers after the windows are set up. Pair 1 is good, from layer 0 to
    // layer 1; pair 2 points to index 5 where there are two layers, so one bad pair is enough to
    // stop the run.
    testsupport::writeBytes(f.file("PRJ.TOP"), "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n"
                                               "[AREASEZIONI]\r\nNUM@=2\r\nRAFF_CAMPO11=A\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n"
                                               "RAFF_CAMPO12=Sterro\r\nRAFF_CAMPO22=0\r\nRAFF_CAMPO32=5\r\n");
    f.form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), 1});
    f.form.show();
    f.dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
    f.dialogs.expectMessage();
    FormDriver(&f.form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().value(0), QStringLiteral("La coppia di strati \"Sterro\" nomina uno strato inesistente"));
    // The planted quantities file is gone and the listing remains. Both exports are there,
    // PRJ##A.IMPORTLBK though it was not planted.
    EXPECT_EQ(f.written(), (QStringList{QStringLiteral("Exp_c.txt"), QStringLiteral("PRJ##A.IMPORTLBK"), QStringLiteral("PRJ.STM")}));
    EXPECT_TRUE(testsupport::readBytes(f.file("Exp_c.txt")).isEmpty());
    EXPECT_EQ(testsupport::readBytes(f.file("PRJ.STM")), QByteArray("[OLD]\r\nNUM@=1\r\nRIGA@1=kept\r\n")) << "listings kept";
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("ImmagineBmpDaSfondo")), 0);
    EXPECT_TRUE(f.form.isEnabled());
}

// Two refusals at different points: one after the stretches dialog has been accepted, the other
// before it opens. Neither leaves even the empty exports that a stopped run does. Each has its own
// block, so that the first fixture is torn down before the second is built.
TEST(VolumesCommand, RefusalsWriteNothing)
{
    // A trench axis without a trench templates window: nothing is computed or written.
    {
        TVolumesFixture f;
        f.form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), 2});
        f.form.show();
        f.dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) {
            FormDriver drive(&d);
            // Kind 2 is a trench axis, for which the two layer lists can be changed; on the road
            // axis of the first test they are disabled.
            EXPECT_TRUE(drive.find<QComboBox>(QStringLiteral("Lista_Strato_Iniziale"))->isEnabled());
            drive.click(QStringLiteral("Applica"));
        });
        FormDriver(&f.form).click(QStringLiteral("Butt_calcVol"));
        EXPECT_TRUE(f.dialogs.allUsed());
        // This refusal is silent: the dialog closes, no box follows and the window is enabled
        // again.
        EXPECT_TRUE(f.dialogs.messages().isEmpty());
        EXPECT_TRUE(f.written().isEmpty());
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("ImmagineBmpDaSfondo")), 0);
        EXPECT_TRUE(f.form.isEnabled());
    }
    // The section editor open: the warning and nothing else.
    {
        TVolumesFixture f;
        f.form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), 0});
        f.editor.show();
        f.dialogs.expectMessage();
        FormDriver(&f.form).click(QStringLiteral("Butt_calcVol"));
        EXPECT_EQ(f.dialogs.messages().value(0), QStringLiteral("Per il calcolo dei volumi chiudere prima il dialogo di modifica sezione"));
        // No script for the stretches dialog is queued, and the one dialog shown is the warning:
        // the command stops before asking for stretches.
        EXPECT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_TRUE(f.written().isEmpty());
    }
}

} // namespace volumesformtest
