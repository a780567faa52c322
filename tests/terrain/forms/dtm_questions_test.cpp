// The questions before a comparison with another project's model and before a profile.
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/forms/DialogoconfermaDTM.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

// The answers are queued in ScriptedDialogs before each call, because AskDtmComparison returns
// only once its message or form has been answered.
TEST(DtmComparisonQuestion, OldProjectsAreRefusedAndTheListGivesTheDrawingMode)
{
    QTemporaryDir dir;
    // The path is passed without an extension: the question itself looks for the project under
    // base + ".TOP", which is the file written below.
    const QString base = dir.filePath(QStringLiteral("ALTRO"));
    ScriptedDialogs dialogs;
    // 99 is none of the modes the list can give (-1, 0 and 3 below), so finding it unchanged after
    // a refusal proves that the output was not written.
    int mode = 99;
    // No version at all: written before models could be compared.
    testsupport::writeBytes(base + ".TOP", "[GENERALE]\r\nRIGA1@=Strada\r\n");
    dialogs.expectMessage();
    EXPECT_FALSE(terrain::AskDtmComparison(nullptr, base, mode));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Progetto generato con una versione precedente del programma\r\n"
                                                        "L eventuale modello del terreno (DTM) deve essere\r\nricalcolato"));
    EXPECT_EQ(mode, 99);
    // Versions 3 and 4 stand on the two sides of the limit: 3 is still refused with a message, 4
    // opens the form.
    testsupport::writeBytes(base + ".TOP", "[GENERALE]\r\nVER@=3\r\n");
    dialogs.expectMessage();
    EXPECT_FALSE(terrain::AskDtmComparison(nullptr, base, mode));

    testsupport::writeBytes(base + ".TOP", "[GENERALE]\r\nVER@=4\r\nRIGA1@=Strada\r\nRIGA3@=Comune X\r\n");
    struct Case {
        const char *item;
        int mode;
    };
    // "Nessuno " is an accepted answer, not a cancel: the call returns true with mode -1. The
    // expected values differ from one case to the next (99, then -1, 0, 3), so a mode left over
    // from the case before would fail.
    const Case cases[] = {{"Nessuno ", -1}, {"Differenza delle quote", 0}, {"Entrambi le quote", 3}};
    for (const Case &c : cases) {
        dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"), [&](QDialog &d) {
            FormDriver drive(&d);
            EXPECT_EQ(drive.text(QStringLiteral("Edit_Progetto1")), QStringLiteral("Strada"));
            EXPECT_EQ(drive.text(QStringLiteral("Edit_Progetto3")), QStringLiteral("Comune X"));
            EXPECT_TRUE(drive.find<QLineEdit>(QStringLiteral("Edit_Progetto2"))->isReadOnly());
            drive.chooseItem(QStringLiteral("Lista_viste"), QString::fromLatin1(c.item));
            drive.click(QStringLiteral("Butt_applica"));
        });
        EXPECT_TRUE(terrain::AskDtmComparison(nullptr, base, mode)) << c.item;
        EXPECT_EQ(mode, c.mode) << c.item;
    }
    // Cancelling is told by the false result alone; mode still holds 3 from the last case.
    dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_annulla")); });
    EXPECT_FALSE(terrain::AskDtmComparison(nullptr, base, mode));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(ProfileFromDtmQuestion, TheChosenAxisRowWithStepAndPrecisionOrNothing)
{
    ScriptedDialogs dialogs;
    // Both are read and written by the call: they fill the fields on showing, with three decimals
    // (0.01 becomes "0.010"), and take the accepted values.
    double step = 1.0, precision = 0.01;
    // Only the heading: there is no axis to choose.
    dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_esegui")); });
    EXPECT_EQ(terrain::AskProfileFromDtm(nullptr, {QStringLiteral("NOME")}, step, precision), -1);

    // The first name is a heading and is not listed, so three names give two rows.
    const QStringList names{QStringLiteral("NOME"), QStringLiteral("Asse 1"), QStringLiteral("Asse 2")};
    dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [](QDialog &d) {
        FormDriver drive(&d);
        auto *axes = drive.find<QListWidget>(QStringLiteral("ListaAssi"));
        EXPECT_EQ(axes->count(), 2);
        EXPECT_EQ(axes->currentRow(), 0); // the first axis is chosen on showing
        EXPECT_EQ(drive.text(QStringLiteral("edit_Passo")), QStringLiteral("1.000"));
        EXPECT_EQ(drive.text(QStringLiteral("Edit_precQuote")), QStringLiteral("0.010"));
        // A row other than the proposed one is picked before closing, so -1 shows that the choice
        // is dropped.
        drive.pickRow(QStringLiteral("ListaAssi"), 1);
        drive.click(QStringLiteral("Butt_chiudi"));
    });
    EXPECT_EQ(terrain::AskProfileFromDtm(nullptr, names, step, precision), -1);
    EXPECT_EQ(step, 1.0);

    // A value outside its range is refused in place, also when Return closes the dialog, and the
    // dialog stays until it is mended.
    dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [&](QDialog &d) {
        FormDriver drive(&d);
        drive.pickRow(QStringLiteral("ListaAssi"), 1);
        drive.setText(QStringLiteral("edit_Passo"), QStringLiteral("2.5"));
        drive.setText(QStringLiteral("Edit_precQuote"), QStringLiteral("1.5"));
        // Queued from inside the form's own script, since the message comes up while the form is
        // still open. Only the precision of 1.5 is refused; the step of 2.5 stands and is returned
        // later.
        dialogs.expectMessage();
        drive.pressKey(Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Stringa non valida o fuori intervallo"));
        drive.setText(QStringLiteral("Edit_precQuote"), QStringLiteral("0.05"));
        drive.click(QStringLiteral("Butt_esegui"));
    });
    // The result is an index into names, heading included: list row 1 is "Asse 2", names[2].
    EXPECT_EQ(terrain::AskProfileFromDtm(nullptr, names, step, precision), 2);
    EXPECT_DOUBLE_EQ(step, 2.5);
    EXPECT_DOUBLE_EQ(precision, 0.05);
    EXPECT_TRUE(dialogs.allUsed());
}
