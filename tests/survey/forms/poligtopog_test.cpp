/*
 * Drives the window that lists a project's traverses through its own widgets, on temporary project
 * files and a recording CAD double. The fixture writes the file, attaches the double, resets the
 * form and loads the list, in that order; the tests then compare the grid, the recorded CAD calls,
 * the message boxes and the bytes left on disk. Each traverse owns a group in the drawing, which
 * links a grid row to a pick in the CAD window. The window is tried in two modes: editing, where
 * changes reach the file only after a Yes on closing, and choose-only, where closing hands the
 * selected row to a callback.
 */
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/form_PoligTopog.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace survey;
using platform::dialogs::Icon;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Two rows are irregular on purpose: Strada has a type text that the list does not know, and Fosso
// has no type at all.
const QByteArray kFiveTraverses = "[POLIGONALI]\r\nNUM@=5\r\nNOME1=Anello\r\nTIPO1=Plano altimetrica\r\nNOME2=Strada\r\n"
                                  "TIPO2=Planimetrica\r\nNOME3=Fosso\r\nNOME4=Ponte\r\nTIPO4=Plano altimetrica\r\n"
                                  "NOME5=Argine\r\nTIPO5=Plano altimetrica\r\n";

// The traverses list of a project on the recording server, shown.
struct TTraverseListFixture {
    // Nothing is queued on this one; a test that expects boxes declares its own ScriptedDialogs.
    ScriptedDialogs unexpected;
    QTemporaryDir dir;
    QString pol;
    // Declared before the form, so it is destroyed after it and the form never outlives the CAD it
    // is attached to.
    TRecordingKelvast cad;
    TFormPoligTopog form;
    std::unique_ptr<FormDriver> drive;

    // Empty bytes mean that no file is written at all, which gives a project without traverses.
    // chooseOnly is passed on to the form's reset and selects its mode.
    explicit TTraverseListFixture(bool chooseOnly = false, const QByteArray &bytes = kFiveTraverses)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POLTPG"));
        if (!bytes.isEmpty())
            testsupport::writeBytes(pol, bytes);
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.ResetForFile(pol, chooseOnly);
        drive = std::make_unique<FormDriver>(&form);
        form.LoadTraverses(true);
    }
    // Gives each row as number:name:type. It starts at 1 because grid row 0 is the header.
    QStringList rows() const
    {
        QStringList out;
        const foundation::TStringGrid *g = form.Grid();
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(0, r) + u':' + g->Cells(1, r) + u':' + g->Cells(2, r);
        return out;
    }
    // Clicks the first row, then shift-clicks the last to extend the selection. The model does not
    // count the header row, so grid row 3 is model row 2, hence last - 1.
    void selectRows(int first, int last)
    {
        drive->pickCell(QStringLiteral("gridPolig"), 1, first);
        auto *g = form.Grid();
        const QModelIndex index = g->model()->index(last - 1, 1);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, g->visualRect(index).center());
    }
};

} // namespace

// The name "Nuovo" proposes is selected: a name typed replaces it instead of following it.
TEST(TFormPoligTopog, ANameTypedAfterNuovoReplacesTheProposedOne)
{
    TTraverseListFixture f(false, QByteArray());
    f.drive->click(QStringLiteral("new_butt"));
    f.drive->typeKeys(QStringLiteral("Argine"));
    f.drive->pressKey(Qt::Key_Return);
    // Were the proposal not selected, the typed letters would be joined to it and the name would
    // not be exactly Argine.
    EXPECT_EQ(f.rows(), QStringList({"1:Argine:Plano altimetrica"}));
}

// The file's irregular rows show how loading treats types: a missing one becomes Plano
// altimetrica, while an unknown one keeps its text in the grid and gets the kind -1.
TEST(TFormPoligTopog, LoadingDrawsOneEmptyGroupPerTraverseAndReadsTheDefaults)
{
    TTraverseListFixture f;
    EXPECT_EQ(f.rows(), QStringList({"1:Anello:Plano altimetrica", "2:Strada:Planimetrica", "3:Fosso:Plano altimetrica",
                                     "4:Ponte:Plano altimetrica", "5:Argine:Plano altimetrica"}));
    const QStringList blocks = f.cad.CallsOf(QStringLiteral("Nuovo_Blocco"));
    ASSERT_EQ(blocks.size(), 5);
    // Only the start of the call is compared, so the arguments after it are left open.
    for (const QString &b : blocks)
        EXPECT_TRUE(b.startsWith(QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 12, 0"))) << b.toStdString();
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Fine_Blocco")), 5);
    EXPECT_EQ(f.form.GetTraverseRow(2).kind, -1); // a type text not in the list
    EXPECT_EQ(f.form.GetTraverseRow(3).kind, 0);
    // Asking for a row beyond the list gives a record numbered 0, so callers can tell it from a
    // real row.
    EXPECT_EQ(f.form.GetTraverseRow(9).number, 0);
    EXPECT_EQ(f.form.GetTraverseRow(4).name, QStringLiteral("Ponte"));
}

TEST(TFormPoligTopog, EditModeAddsNamesChecksDuplicatesAndSavesOnYes)
{
    TTraverseListFixture f(false, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Anello\r\nTIPO1=Plano altimetrica\r\n");
    ScriptedDialogs dialogs;
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    // A minus typed in the grid adds a row and moves the focus to its name field, with a name
    // proposed from the row's number.
    f.drive->typeKeys(QStringLiteral("-"));
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_Nome")), QStringLiteral("Poligonale2"));
    EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
    // Another row's name in other letters is the same name.
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("ANELLO"));
    dialogs.expectMessage();
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Esiste gia una poligonale con lo stesso nome"));
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Aperta"));
    f.drive->pressKey(Qt::Key_Return);
    // The added row takes its first name without the rename question, which is kept for rows that
    // already had one.
    EXPECT_EQ(f.rows(), QStringList({"1:Anello:Plano altimetrica", "2:Aperta:Plano altimetrica"}));
    // Renaming a named row asks first.
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Chiusa"));
    dialogs.expectMessage(platform::dialogs::Yes);
    f.drive->click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Le modifiche del nome comportano la perdita delle informazioni collegate vuoi continuare ?"));
    dialogs.expectMessage();
    f.drive->click(QStringLiteral("butt_FormVerticiPoligonale"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Comando non attivo  "));
    EXPECT_EQ(dialogs.shown().last().icon, Icon::Warning);

    // Yes writes the list to the file and closes the window. The bytes are compared whole, which
    // pins the renamed first row, the added second one, the new count and the blank line at the
    // end.
    dialogs.expectMessage(platform::dialogs::Yes);
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?  "));
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(testsupport::readBytes(f.pol).toStdString(),
              "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Chiusa\r\nTIPO1=Plano altimetrica\r\nNOME2=Aperta\r\nTIPO2=Plano altimetrica\r\n\r\n");
    // Fails if a queued answer was never asked for, so a question that silently disappears is
    // noticed too.
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: a click in the CAD window after a row was chosen took the grid's lost focus (its
// window no longer active) for leaving the grid, so the pick confirmed the panel and asked the
// rename question; a pick selected no traverse, and confirming a row under its own name asked
// the rename question too. A pick selects the traverse of the nearest group; only a new name asks.
TEST(TFormPoligTopog, APickInTheCadWindowSelectsItsTraverseAndOnlyANewNameAsks)
{
    TTraverseListFixture f;
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    // A plain window stands in for the CAD window: activating it takes the activation from the
    // list, as a click in the drawing would.
    QWidget cadWindow;
    cadWindow.show();
    cadWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cadWindow));
    // The form's mouse mode must still be in force after the list has lost the activation, or the
    // pick below would not reach it.
    EXPECT_EQ(f.cad.MouseCode, 41);
    // The double will report the group of row 4 as the nearest one, whatever point is pressed.
    f.cad.NearestGroup = f.form.GetTraverseRow(4).groupHead;
    ASSERT_GT(f.cad.NearestGroup, 0);
    f.cad.Calls.clear();
    ASSERT_TRUE(f.cad.PressMouse(10, 20, 0));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("seleziona_Gruppo_vicino")).value(0),
              QStringLiteral("seleziona_Gruppo_vicino(10, 20, 0, \"SEZIONE_TOPOG\")"));
    // The form turns the group found back into its row: the selection moves from 1 to 4, and the
    // name field follows.
    EXPECT_EQ(f.form.Grid()->Row(), 4);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_Nome")), QStringLiteral("Ponte"));
    // No group near: the selection stays.
    f.cad.NearestGroup = -1;
    f.cad.PressMouse(0, 0, 0);
    EXPECT_EQ(f.form.Grid()->Row(), 4);

    FormDriver drive(&f.form); // the list active again
    drive.pickCell(QStringLiteral("gridPolig"), 1, 4);
    // Confirms Ponte under its own name. No answer is queued, since no question may come.
    drive.click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(f.rows()[3], QStringLiteral("4:Ponte:Plano altimetrica"));
    ScriptedDialogs dialogs;
    drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Ponte2"));
    dialogs.expectMessage(platform::dialogs::No);
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Le modifiche del nome comportano la perdita delle informazioni collegate vuoi continuare ?")});
    // After No the row keeps its old name, although the field held Ponte2.
    EXPECT_EQ(f.rows()[3], QStringLiteral("4:Ponte:Plano altimetrica"));
}

// Strada and Fosso go, and Ponte and Argine move up from 4 and 5 to 2 and 3, so a row's number is
// its place in the list and not a lasting identifier.
TEST(TFormPoligTopog, DeletingRowsTwoAndThreeRenumbersTheRest)
{
    TTraverseListFixture f;
    ScriptedDialogs dialogs;
    f.selectRows(2, 3);
    dialogs.expectMessage(platform::dialogs::Yes);
    f.cad.Calls.clear();
    // A full stop typed in the grid deletes the selected rows, after a question that names them.
    f.drive->typeKeys(QStringLiteral("."));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 2 ; 3?  "));
    EXPECT_EQ(f.rows(), QStringList({"1:Anello:Plano altimetrica", "2:Ponte:Plano altimetrica", "3:Argine:Plano altimetrica"}));
    // One erase for each deleted row: the groups of the three rows that remain are not erased.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 2);
    dialogs.expectMessage(platform::dialogs::No);
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(testsupport::readBytes(f.pol), kFiveTraverses); // No: nothing written
}

// Choose-only: the chosen row goes to the callback when the window closes, its group erased;
// nothing can be inserted or deleted (none of it would be saved) and the file stays as it was.
TEST(TFormPoligTopog, ChooseOnlyHandsTheRowOverAndNeverChangesTheList)
{
    TTraverseListFixture f(true);
    ScriptedDialogs dialogs;
    for (const char *name : {"new_butt", "del_butt", "RETURN_BUTT", "butt_FormVerticiPoligonale", "cad_butt", "ridis_butt"})
        EXPECT_FALSE(f.drive->find<QToolButton>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(f.drive->find<QToolButton>(QStringLiteral("esci_butt"))->isEnabled());
    EXPECT_FALSE(f.drive->find(QStringLiteral("pannellobasso"))->isEnabled());
    QList<TAxisRecord> handed;
    f.form.SetOnTraverseChosen([&](const TAxisRecord &t) { handed << t; });
    // Tries each keyboard way to insert or delete, since disabled buttons alone would not stop the
    // keys. The row is picked again after the first key so that row 4 is selected for the
    // deletions.
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 4);
    f.drive->typeKeys(QStringLiteral("-"));
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 4);
    f.drive->typeKeys(QStringLiteral("."));
    f.drive->pressKey(Qt::Key_Insert);
    f.drive->pressKey(Qt::Key_Delete);
    EXPECT_EQ(f.rows().size(), 5);
    EXPECT_EQ(f.rows()[3], QStringLiteral("4:Ponte:Plano altimetrica"));
    // Read before closing, because closing erases the group and the check below needs its number.
    const std::int32_t group = f.form.List().Group(4);
    ASSERT_GT(group, 0);
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("esci_butt"));
    // Exactly one call, with the complete record of the selected row.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].name, QStringLiteral("Ponte"));
    EXPECT_EQ(handed[0].number, 4);
    EXPECT_EQ(handed[0].kind, 0);
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Elimina_Gruppo_entita(%1)").arg(group)));
    // Closing in this mode asks nothing, not even whether to save.
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(testsupport::readBytes(f.pol), kFiveTraverses);
    EXPECT_FALSE(f.form.isVisible());
}

// With no traverse in the list there is no row to hand over, so the callback must stay silent and
// not receive an empty record. Closing must not create the project file either.
TEST(TFormPoligTopog, ClosingOnNoTraverseCallsNoCallback)
{
    TTraverseListFixture f(true, QByteArray());
    int calls = 0;
    f.form.SetOnTraverseChosen([&](const TAxisRecord &) { ++calls; });
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFile::exists(f.pol));
}
