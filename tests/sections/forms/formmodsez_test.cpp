/*
 * Drives the section editor, and in some tests the section list with it, through simulated clicks,
 * keys and CAD picks, then checks grids, messages, recorded CAD calls and the saved file. The
 * recording CAD double stands between test and form: clicking a tool button makes the form start a
 * point input there, and PressMouse or SendCode then play the user's picks and the server's codes
 * back to it. Answers to dialogs are queued before the action that raises them. The form works on
 * real files in a temporary folder, so opening, saving and reopening are exercised end to end.
 * Grid rows and columns follow the string grid's numbering, with the heading at row 0.
 */
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace sections;
using foundation::TSectionRecord;
using foundation::TStringGrid;
using platform::dialogs::No;
using platform::dialogs::Yes;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Two layers and one pair of layers to compare. The pair is what the area report names as TERRENO
// - PROGETTO, so a change here must be followed in the tests that read the memo.
const QByteArray kSettings = "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n"
                             "[AREASEZIONI]\r\nNUM@=1\r\nRAFF_CAMPO11=STERRI\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n";

// One free section, code 7, from (0, 0) to (20, 0) with its origin half way.
const QByteArray kList = "[GENERALI]\r\nNUMERO=1\r\nUCODICE=7\r\n"
                         "[SEZIONE1]\r\nCODICE=7\r\nSEZIONE=S7\r\nE1=0.000\r\nN1=0.000\r\nE2=20.000\r\nN2=0.000\r\nOrigine=10.000\r\n"
                         "QUOTA_T=100.000\r\n";

// Ground points at offsets -5, -2, 0, 3.
const QByteArray kGround = "[TERRENO7]\r\nNUMERO=4\r\n"
                           "No@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-5.000\r\nQUOTA@1=101.000\r\n"
                           "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=-2.000\r\nQUOTA@2=100.500\r\n"
                           "No@3=3\r\nPICCHETTO@3=C\r\nPROG@3=0.000\r\nQUOTA@3=100.000\r\n"
                           "No@4=4\r\nPICCHETTO@4=D\r\nPROG@4=3.000\r\nQUOTA@4=99.000\r\n";

// Has to agree with the block of code 7 in kList, because the form receives both the record and
// the file. The fields left unset (E1, N1, N2) rely on the record's defaults matching the zeros
// written there. Level 0 is the 100.000 that the window title shows.
TSectionRecord section7()
{
    TSectionRecord r;
    r.Number = 1;
    r.Code = 7;
    r.Name = QStringLiteral("S7");
    r.E2 = 20;
    r.Origin = 10;
    r.Levels[0] = 100;
    return r;
}

// A project whose sections file holds section 7, the layer menu of the main window with the
// ground ticked, and the editor bound to the CAD double.
struct TEditorFixture {
    // The order of the members matters: they are destroyed in reverse, so the form goes first,
    // while the CAD double and the menu whose addresses it was given still exist, and the folder
    // goes last.
    QTemporaryDir dir;
    QString sez;
    TRecordingKelvast cad;
    QMenu layers;
    TFormMODSEZ form;

    // The layer blocks in parts are appended to the list of sections. With the default empty text
    // section 7 has no vertices, so a test starts on an empty grid.
    explicit TEditorFixture(const QByteArray &parts = QByteArray())
    {
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        // The settings share the base name of the sections file and lie beside it. The tests hand
        // the form only the .SEZ path, so the names must stay paired.
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), kSettings);
        testsupport::writeBytes(sez, kList + parts);
        for (const char *name : {"TERRENO", "PROGETTO"}) {
            QAction *a = layers.addAction(QString::fromLatin1(name));
            a->setCheckable(true);
        }
        // With TERRENO alone ticked, the grid holds the block TERRENO7 of the file and edits are
        // saved back to it. PROGETTO stays available for comparing and copying.
        layers.actions().first()->setChecked(true);
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.SetLayersMenu(&layers);
    }
    TStringGrid *grid() { return form.findChild<TStringGrid *>(QStringLiteral("gridMODSEZ")); }
    QStringList offsets()
    {
        // Reads column 2, the offset, of the vertex rows as displayed text, so comparisons include
        // the three decimals. Column 0 holds the row number, 1 the stake name and 3 the level.
        // Rows start at 1 and PointCount leaves the heading out, hence the inclusive end. During a
        // point input the blank row that waits for a pick is counted too.
        QStringList out;
        for (int r = 1; r <= form.Editor().PointCount(); ++r)
            out << form.Editor().PointCell(2, r);
        return out;
    }
};

} // namespace

// Follows one layer from an empty grid to the file: start the input, pick, end the input with a
// code, leave with Yes. The later steps depend on the state left by the earlier ones.
TEST(TFormMODSEZ, PickedVerticesFillTheGridAndTheClosedSectionIsWrittenToTheFile)
{
    TEditorFixture f;
    f.form.OpenSection(f.sez, section7());
    // The title is put together from the record passed in: its number, its name and its first
    // level with three decimals.
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("SEZIONE n° : 1 Nome = S7 Quota : 100.000"));
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).last(),
              QStringLiteral("Inizia_Input_Punti(%1, -1, 1, 1000000, 40, \"Inserimento strato\", \"Nuovo vertice\")").arg(f.cad.InputReceiver));
    // The x of a pick becomes the offset and the y the level, so this one gives -5.000 and
    // 101.000.
    f.cad.PressMouse(-5, 101, 0);
    f.cad.PressMouse(0, 100, 0);
    // Out of order: refused with the message, the input goes on in the same row, which keeps its
    // name.
    dialogs.expectMessage();
    // The row before holds offset 0, so -1 would step back to the left. The pick leaves no trace
    // in the grid: the next good one, 4.5, lands in the third row and is saved as P3, not P4.
    f.cad.PressMouse(-1, 90, 0);
    EXPECT_EQ(dialogs.messages(), QStringList({QStringLiteral("Valore errato della progressiva")}));
    f.cad.PressMouse(4.5, 99.25, 0);
    EXPECT_EQ(f.form.Editor().PointCount(), 4); // the next blank row waits for a point
    // Code 253 ends the input. The blank fourth row is dropped, leaving the three picked vertices,
    // the CAD side is told once that the sequence is over, and the tool button comes back up.
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-5.000"), QStringLiteral("0.000"), QStringLiteral("4.500")}));
    EXPECT_EQ(f.form.Editor().PointCell(1, 1), QStringLiteral("P1"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Enter_Sequenza_Input")), 1);
    EXPECT_FALSE(drive.find<QToolButton>(QStringLiteral("new_butt"))->isChecked());

    // No road templates window is linked: the mounting button stays out of reach, whatever
    // window is offered.
    EXPECT_FALSE(drive.find<QToolButton>(QStringLiteral("Butt_monta_tipo"))->isVisibleTo(&f.form));
    QWidget other;
    f.form.SetTemplateArchive(&other);
    EXPECT_FALSE(drive.find<QToolButton>(QStringLiteral("Butt_monta_tipo"))->isVisibleTo(&f.form));

    // The question comes up during the click on the exit button, so its answer has to be waiting
    // before the click.
    dialogs.expectMessage(Yes);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche alla sezione ? "));
    EXPECT_FALSE(f.form.isVisible());
    const QByteArray bytes = testsupport::readBytes(f.sez);
    // The block name is the layer name followed by the section code, 7, not its row in the list.
    // Only this block is compared, since the file also holds the list of sections and the editor's
    // other data.
    EXPECT_TRUE(bytes.contains("[TERRENO7]\r\nNUMERO=3\r\nNo@1=1\r\nPICCHETTO@1=P1\r\nPROG@1=-5.000\r\nQUOTA@1=101.000\r\n"
                               "No@2=2\r\nPICCHETTO@2=P2\r\nPROG@2=0.000\r\nQUOTA@2=100.000\r\n"
                               "No@3=3\r\nPICCHETTO@3=P3\r\nPROG@3=4.500\r\nQUOTA@3=99.250\r\n"))
        << bytes.constData();
}

TEST(TFormMODSEZ, TheLiveDrawingReplacesTheGroupDrawnBeforeAndTheMemoShowsTheAreas)
{
    // Starting with the four ground points gives the form something to draw as soon as the section
    // is opened.
    TEditorFixture f(kGround);
    f.form.OpenSection(f.sez, section7());
    const QStringList groups = f.cad.CallsOf(QStringLiteral("Nuovo_Blocco"));
    // Opening alone draws the layer, in a single group. Checking this before the redraw keeps the
    // two drawings apart.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0], QStringLiteral("Nuovo_Blocco(\"TERRENO_TOPOG\", 0, 12, 0)"));
    FormDriver drive(&f.form);
    drive.click(QStringLiteral("ridis_butt"));
    const QStringList erased = f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita"));
    ASSERT_EQ(erased.size(), 2);
    // The first erase carries -1, as no group of this editor had been drawn by then. The second
    // has to carry a different value, that of the group being replaced; its number belongs to the
    // CAD double and is therefore not spelled out.
    EXPECT_EQ(erased[0], QStringLiteral("Elimina_Gruppo_entita(-1)"));
    EXPECT_NE(erased[1], erased[0]);
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Ridisegna()")));
    const QString memo = drive.find<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("SEZIONE : S7"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("STRATI CONFRONTATI : TERRENO - PROGETTO"))) << memo.toStdString();
}

// The partial pages show distances between neighbouring points instead of offsets. Coming back to
// the first page turns them into offsets again, so an edit on one partial moves the vertex that
// depends on it.
TEST(TFormMODSEZ, PartialPagesShowThePointsFromTheOriginOutwardsAndRebuildThem)
{
    TEditorFixture f(kGround);
    f.form.OpenSection(f.sez, section7());
    FormDriver drive(&f.form);
    auto *pages = drive.find<QTabWidget>(QStringLiteral("Pagine"));
    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Quote a sinistra"));
    ASSERT_EQ(pages->currentIndex(), 1);
    auto *sx = drive.find<TStringGrid>(QStringLiteral("GrigliaSx"));
    auto *dx = drive.find<TStringGrid>(QStringLiteral("GrigliaDx"));
    // Three rows are the heading and the two points left of the origin. Going outwards, offset -2
    // gives 2.000 and offset -5 gives 5 - 2 = 3.000. The 0.500 of the first row is its level 100.5
    // against 100.
    ASSERT_EQ(sx->RowCount(), 3);
    EXPECT_EQ(sx->Cells(1, 1), QStringLiteral("2.000"));
    EXPECT_EQ(sx->Cells(2, 1), QStringLiteral("0.500"));
    EXPECT_EQ(sx->Cells(1, 2), QStringLiteral("3.000"));
    // The point at offset 0 belongs to the right side and opens it with a partial of 0.000; the
    // point at 3 follows with 3.000.
    ASSERT_EQ(dx->RowCount(), 3);
    EXPECT_EQ(dx->Cells(1, 1), QStringLiteral("0.000"));
    EXPECT_EQ(dx->Cells(1, 2), QStringLiteral("3.000"));
    // The CAD input is released on a partial page.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).last(), QStringLiteral("set_handle_Mouse(0, 0)"));

    // Typed into the outer left partial: a comma and a minus sign are refused.
    drive.pickCell(QStringLiteral("GrigliaSx"), 1, 2);
    // One key at a time, each to the widget that has the focus then (the cell's editor).
    for (QChar c : QStringLiteral("4,-5"))
        drive.typeKeys(QString(c));
    drive.pressKey(Qt::Key_Return);
    QCoreApplication::processEvents(); // the cell's editor hands its text over from the event loop
    // Of the keys 4, comma, minus and 5 only the two digits are taken, which gives 45 and not an
    // error.
    EXPECT_EQ(sx->Cells(1, 2), QStringLiteral("45"));
    // The second entry replaces the 45. A decimal point is accepted, and this is the value that
    // the rebuilt offsets below depend on.
    drive.pickCell(QStringLiteral("GrigliaSx"), 1, 2);
    for (QChar c : QStringLiteral("4.5"))
        drive.typeKeys(QString(c));
    drive.pressKey(Qt::Key_Return);
    QCoreApplication::processEvents();
    drive.chooseTab(QStringLiteral("Pagine"), pages->tabText(0));
    ASSERT_EQ(pages->currentIndex(), 0);
    // The outer left vertex is the sum of the partials up to it, 2.000 + 4.5 = 6.5, with a minus
    // sign because it lies left of the origin. The other three vertices keep their offsets.
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-6.500"), QStringLiteral("-2.000"), QStringLiteral("0.000"), QStringLiteral("3.000")}));
    // The stakes keep the names they had, whatever page they were edited on.
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(f.form.Editor().PointCell(1, r), QString(QChar(u'A' + r - 1))) << r;
    // Changing a horizontal partial leaves the level of that vertex as it was.
    EXPECT_EQ(f.form.Editor().PointCell(3, 1), QStringLiteral("101.000"));
}

// One selection feeds the next command: the rows chosen by the box are those the translation
// moves. Each command takes two picks, and the second one completes it.
TEST(TFormMODSEZ, BoxSelectionAndTranslationFollowTheCodeSequence)
{
    TEditorFixture f(kGround);
    f.form.OpenSection(f.sez, section7());
    FormDriver drive(&f.form);
    drive.click(QStringLiteral("butt_selBox"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).last(),
              QStringLiteral("Inizia_Input_Punti(%1, 0, 2, 2, 252, \"Selezione Finestra  \", \"Primo spigolo|Secondo Spigolo\")").arg(f.cad.InputReceiver));
    // Right to left, offsets -2.0005 .. 0.0005: rows 2 and 3.
    f.cad.PressMouse(0.0005, 0, 0);
    // The picks span levels 0 to 50, while the rows selected lie at 100.5 and 100. So the box
    // selects by offset alone, and the order of the two corners does not matter.
    f.cad.PressMouse(-2.0005, 50, 0);
    auto rows = f.grid()->selectedRanges();
    ASSERT_EQ(rows.size(), 1);
    // The selection counts rows from 0 without the heading, so 1 is added to compare with grid row
    // numbers.
    EXPECT_EQ(rows[0].topRow() + 1, 2);
    EXPECT_EQ(rows[0].bottomRow() + 1, 3);

    drive.click(QStringLiteral("butt_traslaNodi"));
    // The vector runs from the first pick to the second, here +10 in offset and +1 in level. Rows
    // 2 and 3 go from -2 and 0 to 8 and 10, and level 100.5 becomes 101.5. Rows 1 and 4 are not
    // selected and stay.
    f.cad.PressMouse(0, 0, 0);
    f.cad.PressMouse(10, 1, 0); // offsets now out of order: written all the same
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-5.000"), QStringLiteral("8.000"), QStringLiteral("10.000"), QStringLiteral("3.000")}));
    EXPECT_EQ(f.form.Editor().PointCell(3, 2), QStringLiteral("101.500"));
    // One end of sequence for the box selection and one for the translation: both close by
    // themselves after the second pick, with no code sent.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Enter_Sequenza_Input")), 2);

    // Levels only, of every row.
    drive.click(QStringLiteral("butt_selTutto"));
    drive.click(QStringLiteral("buttTraslaQuota"));
    f.cad.PressMouse(0, 0, 0);
    // The 10 in x is ignored by this command. Only the -1 in y counts, so the levels 101 and 101.5
    // become 100 and 100.5 while the offsets stay as they were.
    f.cad.PressMouse(10, -1, 0);
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-5.000"), QStringLiteral("8.000"), QStringLiteral("10.000"), QStringLiteral("3.000")}));
    EXPECT_EQ(f.form.Editor().PointCell(3, 1), QStringLiteral("100.000"));
    EXPECT_EQ(f.form.Editor().PointCell(3, 2), QStringLiteral("100.500"));
}

// The two cases use separate fixtures, so the recorded calls of the refused case cannot mix with
// those of the accepted one.
TEST(TFormMODSEZ, ClippingBoxIsRefusedForChildrenAndTakesTheOffsetsOfTwoPicks)
{
    {
        TEditorFixture f(kGround);
        TSectionRecord child = section7();
        child.Axis = QStringLiteral("A1");
        // A parent code other than 0 makes this section a child. The refusal has to come before
        // any input is started, which is why the count of started inputs must be 0.
        child.ParentCode = 3;
        f.form.OpenSection(f.sez, child);
        // The button is disabled until the related frames are set, as the second case shows.
        // Without this call the click would not get as far as the message.
        f.form.SetRelatedFrames(TMasterFrame{}, TMasterFrame{});
        FormDriver drive(&f.form);
        ScriptedDialogs dialogs;
        dialogs.expectMessage();
        drive.click(QStringLiteral("Butt_clippBox"));
        EXPECT_EQ(dialogs.messages(), QStringList({QStringLiteral("Il taglio delle sezioni correlate va fatto sulla sezione MASTER")}));
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
    }
    TEditorFixture f(kGround);
    f.form.OpenSection(f.sez, section7());
    FormDriver drive(&f.form);
    EXPECT_FALSE(drive.find<QToolButton>(QStringLiteral("Butt_clippBox"))->isEnabled());
    f.form.SetRelatedFrames(TMasterFrame{}, TMasterFrame{});
    drive.click(QStringLiteral("Butt_clippBox"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).last(),
              QStringLiteral("Inizia_Input_Punti(%1, -1, 2, 2, 252, \"Clipping sezione \", \"Primo spigolo|Secondo Spigolo\")").arg(f.cad.InputReceiver));
    // Picked from right to left on purpose: the smaller offset, -4, has to end up as the left
    // limit and 1 as the right one. The y of the picks plays no part in the limits.
    f.cad.PressMouse(1, 0, 0);
    f.cad.PressMouse(-4, 0, 0);
    const TClipping c = f.form.Editor().GetClipping();
    EXPECT_EQ(c.Flag, 3);
    EXPECT_DOUBLE_EQ(c.Left, -4);
    EXPECT_DOUBLE_EQ(c.Right, 1);
    // The marks of both sides are in the redrawn group.
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("traccia_retta(-4, 94.05, 0, -4, 106.05, 0, 19, 0)"))) << f.cad.Calls.join(u'\n').toStdString();
}

TEST(TFormMODSEZ, BenchingAndLevelCopyActOnlyWhenTheirDialogsAreConfirmed)
{
    // The project layer has its vertices at other offsets than the ground, -10 and 10, so that
    // after the copy it is plain which layer the rows came from. Its block has no No@ keys and is
    // read all the same.
    TEditorFixture f("[PROGETTO7]\r\nNUMERO=2\r\nPICCHETTO@1=X\r\nPROG@1=-10.000\r\nQUOTA@1=90.000\r\nPICCHETTO@2=Y\r\nPROG@2=10.000\r\nQUOTA@2=91.000\r\n"
                     + kGround);
    f.form.OpenSection(f.sez, section7());
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    // The function runs on the dialog while it is open and has to close it, otherwise the click
    // that opened it would not return.
    dialogs.expectForm(QStringLiteral("DialogoGrdonatureSezioni"), [](QDialog &d) {
        FormDriver(&d).click(QStringLiteral("CancelBtn"));
    });
    drive.click(QStringLiteral("Butt_Gradonature"));
    EXPECT_EQ(f.form.Editor().PointCount(), 4);

    // Copy from the project raised by 1.5: the rows go (asked), the project's vertices come.
    dialogs.expectForm(QStringLiteral("Dialogo_Copia_Quote"), [](QDialog &d) {
        FormDriver dd(&d);
        dd.chooseItem(QStringLiteral("Lista_strato_source"), QStringLiteral("PROGETTO"));
        dd.setText(QStringLiteral("Edit_deltaQ"), QStringLiteral("1.5"));
        dd.click(QStringLiteral("OKBtn"));
    });
    // Confirming the dialog is not enough: the rows already in the grid are removed only after a
    // second question, whose answer is queued here behind the form.
    dialogs.expectMessage(Yes);
    drive.click(QStringLiteral("Butt_copia_quoteStrato"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 1 ; 4?  "));
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-10.000"), QStringLiteral("10.000")}));
    // The delta is added to the source level, 91 + 1.5 = 92.5.
    EXPECT_EQ(f.form.Editor().PointCell(3, 2), QStringLiteral("92.500"));
    // The copied vertices take their row number as name; the Y of the source layer is not carried
    // over.
    EXPECT_EQ(f.form.Editor().PointCell(1, 2), QStringLiteral("2"));
    EXPECT_TRUE(dialogs.allUsed());
}

// The extraction works in two stages. The click asks for a number and sends the command with it;
// the points arrive later, when the server signals that its buffer is ready.
TEST(TFormMODSEZ, ExtractedPointsReplaceTheLayerOnTheServersSignal)
{
    TEditorFixture f;
    f.form.OpenSection(f.sez, section7());
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    f.cad.FailAsTheModuleDoes();
    // Makes this one member answer "not implemented". The form must carry on: it reports the name
    // on the command line and still reacts to the signal that follows.
    f.cad.Failing.insert(QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx"), platform::E_NOTIMPL);
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        FormDriver dd(&d);
        dd.setText(QStringLiteral("Input_numero"), QStringLiteral("4"));
        dd.click(QStringLiteral("OKBtn"));
    });
    drive.click(QStringLiteral("Butt_Estrai_Punti_Da_CAD"));
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx(4)")));
    // The member the module does not offer yet is reported on its command line.
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("VisualizzaSuStringaComando")).last().contains(QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx")));
    // Of the four points two survive. The one with y = 0 is left out, and of the two at x = -2.346
    // the first is kept, so the level is 100 and not 99. Offsets are rounded to two decimals
    // before they are shown with three, which turns -2.346 into -2.350. The z of 7 has no effect.
    f.cad.PointBuffer = {{3, 0, 0}, {-2.346, 100, 7}, {5, 101, 0}, {-2.346, 99, 0}};
    // Code 254 is the signal to read the buffer, so the buffer has to be filled before it is sent.
    f.cad.SendCode(f.cad.InputReceiver, 254);
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-2.350"), QStringLiteral("5.000")}));
    EXPECT_EQ(f.form.Editor().PointCell(3, 1), QStringLiteral("100.000"));
}

TEST(TFormMODSEZ, TheCommandTextSavedWithASectionComesBackWhenItIsOpenedAgain)
{
    TEditorFixture f(kGround);
    f.form.OpenSection(f.sez, section7());
    // Set after opening, so that the text differs from what was loaded. No vertex is touched, yet
    // leaving asks whether to save: a changed command text counts as a change of the section.
    f.cad.CommandText = QStringLiteral("LINEA 0,0 1,1\r\n[BLOCCO]\r\n\r\nTESTO A\r\n");
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    dialogs.expectMessage(Yes);
    drive.click(QStringLiteral("esci_butt"));
    // Emptied so that the text checked below can only have come from the file.
    f.cad.CommandText.clear();
    f.form.OpenSection(f.sez, section7());
    // The text does not come back byte for byte. A line that begins with a bracket would look like
    // a block heading in the sections file and returns with a space in front, and the blank line
    // is gone.
    EXPECT_EQ(f.cad.CommandText, QStringLiteral("LINEA 0,0 1,1\r\n [BLOCCO]\r\nTESTO A\r\n"));
    EXPECT_EQ(f.offsets().size(), 4);
}

TEST(TFormMODSEZ, ListAndEditorBoundToOneFileNeverWriteOverEachOther)
{
    TEditorFixture f(kGround);
    // Declared after the fixture, so the list is destroyed first, while the editor and the CAD
    // double it refers to are still alive.
    TFormSEZ list;
    list.AttachCad(&f.cad);
    list.ResetForFile(f.sez, false);
    list.LoadSections(false);
    // The list does not open the editor itself but calls this function with the path of its file
    // and the record of the chosen row.
    list.SetSectionEditor(&f.form, [&](const QString &path, const TSectionRecord &r) { f.form.OpenSection(path, r); });
    FormDriver drive(&list);
    drive.pickCell(QStringLiteral("gridSEZ"), 1, 1);
    drive.click(QStringLiteral("butt_modSezioneSel"));
    ASSERT_TRUE(f.form.isVisible());
    EXPECT_EQ(f.offsets().size(), 4);
    // The list renames and saves while the editor holds the file.
    list.List().SetCell(kColName, 1, QStringLiteral("RINOMINATA"));
    list.SaveSections();
    ScriptedDialogs dialogs;
    dialogs.expectMessage(Yes);
    FormDriver(&f.form).click(QStringLiteral("esci_butt"));
    const QByteArray bytes = testsupport::readBytes(f.sez);
    EXPECT_TRUE(bytes.contains("SEZIONE=RINOMINATA")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("[TERRENO7]\r\nNUMERO=4\r\n")) << bytes.constData();
}

// The only test that compares the whole file byte for byte, so it also fixes the order of blocks
// and keys, the blank lines and the number formats. It starts from a file with no sections and
// builds its own forms instead of using the fixture.
TEST(TFormMODSEZ, AProjectEditedThroughBothWindowsSavesTheExpectedSectionsFile)
{
    QTemporaryDir dir;
    const QString sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
    testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n");
    testsupport::writeBytes(sez, "[GENERALI]\r\nNUMERO=0\r\nUCODICE=0\r\n\r\n");
    TRecordingKelvast cad;
    QMenu layers;
    for (const char *name : {"TERRENO", "PROGETTO"})
        layers.addAction(QString::fromLatin1(name))->setCheckable(true);
    layers.actions().first()->setChecked(true);
    TFormMODSEZ editor;
    testsupport::AttachChannel(cad);
    editor.AttachCad(&cad);
    editor.SetLayersMenu(&layers);
    TFormSEZ list;
    list.AttachCad(&cad);
    list.ResetForFile(sez, false);
    list.LoadSections(false);
    list.SetSectionEditor(&editor, [&](const QString &path, const TSectionRecord &r) { editor.OpenSection(path, r); });
    ScriptedDialogs dialogs;
    {
        FormDriver drive(&list);
        // Two picks make one section, from (0, n) to (10, n). The first round gives S1 with code
        // 1, the second S2 with code 2 at N = 20.
        for (double n : {0.0, 20.0}) {
            drive.click(QStringLiteral("new_butt"));
            cad.PressMouse(0, n, 0);
            cad.PressMouse(10, n, 0);
        }
        // S1 goes, its code is not given again.
        drive.pickCell(QStringLiteral("gridSEZ"), 1, 1);
        dialogs.expectMessage(Yes);
        drive.click(QStringLiteral("del_butt"));
        // No row is picked after the deletion, so the editor opens on the row that is left, S2.
        // This is why the blocks it writes end in 2.
        drive.click(QStringLiteral("butt_modSezioneSel"));
    }
    {
        FormDriver drive(&editor);
        drive.click(QStringLiteral("new_butt"));
        cad.PressMouse(-5, 1, 0);
        cad.PressMouse(5, 2.5, 0);
        cad.SendCode(cad.InputReceiver, 253);
        dialogs.expectMessage(Yes);
        drive.click(QStringLiteral("esci_butt"));
    }
    // The list has changes of its own, the added and the deleted section, and asks separately from
    // the editor. The file is read only after both windows are closed.
    dialogs.expectMessage(Yes);
    list.close();
    EXPECT_TRUE(dialogs.allUsed());
    // Checked by hand: one row left, the next code after 2 would be 3; the editor's parts of
    // code 2 (an empty command text, no clipping, the ground layer) came first into the shared
    // copy, the list's rows after them with every key in column order.
    const std::string expected = "[GENERALI]\r\nNUMERO=1\r\nUCODICE=2\r\n\r\n"
                                 "[COMANDICAD@2]\r\nCOMANDI=\r\n\r\n\r\n"
                                 "[DATITAGLIOSEZ@2]\r\nFLAGTAGLIATA=0\r\nPROGSXTAGLIATA=-1.00000000000000E+0100\r\n"
                                 "PROGDXTAGLIATA= 1.00000000000000E+0100\r\n\r\n"
                                 "[TERRENO2]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=P1\r\nPROG@1=-5.000\r\nQUOTA@1=1.000\r\n"
                                 "No@2=2\r\nPICCHETTO@2=P2\r\nPROG@2=5.000\r\nQUOTA@2=2.500\r\n\r\n"
                                 "[SEZIONE1]\r\nCODICE=2\r\nSEZIONE=S2\r\nE1=0.000\r\nN1=20.000\r\nE2=10.000\r\nN2=20.000\r\n"
                                 "Asse=\r\nProgr.=0.000\r\nOrigine=0.000\r\nTIPO=0\r\nNOMETIPO=0\r\nQUOTA_T=0.000\r\nQUOTA_P=0.000\r\n"
                                 "QUOTA_1=0.000\r\nQUOTA_2=0.000\r\nQUOTA_3=0.000\r\nQUOTA_4=0.000\r\nQUOTA_5=0.000\r\n"
                                 "QUOTA_6=0.000\r\nQUOTA_7=0.000\r\nQUOTA_8=0.000\r\nFLAG_QUOTE=0\r\nCOMMENTO=\r\n"
                                 "CODICEFIGLIASX=0\r\nCODICEFIGLIADX=0\r\nCODICEGENITORE=0\r\n\r\n";
    EXPECT_EQ(testsupport::readBytes(sez).toStdString(), expected);
}

TEST(TFormMODSEZ, DrawingHelpersOfTheSectionSheets)
{
    TEditorFixture f;
    // The helpers need the form bound to a file but no open section. Clearing the calls afterwards
    // leaves only what the helpers draw themselves.
    f.form.ResetForFile(f.sez, true, false);
    f.cad.Calls.clear();
    f.form.DrawLevelSymbol(2, 3, 101.23456, 2);
    // Passed by reference and moved down by the call: each row takes 1, twice the text height of
    // 0.5, so two rows bring 10 down to 8 and a following block could go on from there.
    double y = 10;
    f.form.DrawTextRows(y, 1, 0.5, 4, {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_DOUBLE_EQ(y, 8);
    f.form.DrawVerticalTag(QStringLiteral("P1"), 5, 6, 0.5);
    // The joined text checks the order of the calls as well as their arguments. In each text row
    // the line runs from x = 1 to 1 + 4 = 5 and the text sits 0.25 above it. The tag is a filled
    // triangle with its tip at (5, 6), its last corner repeated to make four, then a vertical line
    // and the text turned by 90 degrees.
    EXPECT_EQ(f.cad.Calls.join(u'\n').toStdString(),
              QStringList({
                              QStringLiteral("Traccia_simbolo_danome(\"QUOTASEZIONE\", 16, \"\", \"nome\", \"101.235 m. \", 2, 3.03, 0, 2, 2, 1, 0, 0)"),
                              QStringLiteral("traccia_retta(1, 9, 0, 5, 9, 0, 16, 0)"),
                              QStringLiteral("traccia_Testo(1.03, 9.25, 0, \"A\", 0.5, 0, false, 16, 0)"),
                              QStringLiteral("traccia_retta(1, 8, 0, 5, 8, 0, 16, 0)"),
                              QStringLiteral("traccia_Testo(1.03, 8.25, 0, \"B\", 0.5, 0, false, 16, 0)"),
                              QStringLiteral("Traccia_solid(5, 6, 0, 4.5, 6.5, 0, 5.5, 6.5, 0, 5.5, 6.5, 0, 16, 0)"),
                              QStringLiteral("traccia_retta(5, 6, 0, 5, 8, 0, 27, 0)"),
                              QStringLiteral("traccia_Testo(4.97, 7, 0, \"P1\", 0.5, 90, false, 16, 0)"),
                          })
                  .join(u'\n')
                  .toStdString());
}

TEST(TFormMODSEZ, RowsAreDeletedAfterTheQuestionAVertexIsMovedByPickingAndPartialRowsComeAndGo)
{
    TEditorFixture f(kGround);
    f.form.OpenSection(f.sez, section7());
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    auto *grid = f.grid();
    // Gives the point to click for a grid row. When the heading is not a row of the model, grid
    // row 1 is model row 0, so the number is lowered by one; otherwise it is used as it stands.
    auto rowPoint = [&](int row) {
        const int qtRow = grid->property("headingRowIsZero").toBool() ? row - 1 : row;
        return grid->visualRect(grid->model()->index(qtRow, 1)).center();
    };

    // B and C selected: the question names the first and the last row; No keeps them.
    drive.pickCell(QStringLiteral("gridMODSEZ"), 1, 2);
    // Shift extends the selection from row 2, picked just before, to row 3.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    dialogs.expectMessage(No);
    drive.click(QStringLiteral("del_butt"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 2 ; 3?  "));
    EXPECT_EQ(f.form.Editor().PointCount(), 4);
    dialogs.expectMessage(Yes);
    drive.click(QStringLiteral("del_butt"));
    // Offsets -2 and 0 are gone. The first and last vertices stay and the former row 4 is now row
    // 2.
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-5.000"), QStringLiteral("3.000")}));
    EXPECT_EQ(f.form.Editor().PointCell(0, 2), QStringLiteral("2")); // renumbered

    // A double click on a row (its first click picks the row) moves that vertex to the next pick.
    drive.pickCell(QStringLiteral("gridMODSEZ"), 1, 1);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    ASSERT_FALSE(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).isEmpty()) << f.cad.Calls.join('\n').toStdString();
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).last(),
              QStringLiteral("Inizia_Input_Punti(%1, -1, 0, 1, 40, \"Inserimento strato\", \"Modifica vertice\")").arg(f.cad.InputReceiver));
    // A single pick completes the move. It replaces both offset and level of row 1 and adds no
    // row.
    f.cad.PressMouse(-7, 99.5, 0);
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-7.000"), QStringLiteral("3.000")}));
    EXPECT_EQ(f.form.Editor().PointCell(3, 1), QStringLiteral("99.500"));

    // On the left page a partial row is inserted after the current one, then taken away again.
    auto *pages = drive.find<QTabWidget>(QStringLiteral("Pagine"));
    pages->setCurrentIndex(1);
    auto *sx = drive.find<TStringGrid>(QStringLiteral("GrigliaSx"));
    // Heading plus one partial, as only the vertex at -7 lies left of the origin.
    ASSERT_EQ(sx->RowCount(), 2);
    drive.pickCell(QStringLiteral("GrigliaSx"), 1, 1);
    drive.click(QStringLiteral("buttNewParzialiSx"));
    ASSERT_EQ(sx->RowCount(), 3);
    EXPECT_EQ(sx->Cells(1, 2), QStringLiteral("0.000")); // selecting its cell wrote every cell as a number
    EXPECT_EQ(sx->Cells(1, 1), QStringLiteral("7.000"));
    // The inserted row has to be the current one, since the deletion acts on the selection. The
    // question then names the same row as first and last.
    drive.pickCell(QStringLiteral("GrigliaSx"), 1, 2);
    dialogs.expectMessage(Yes);
    drive.click(QStringLiteral("delParzialiSx"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 2 ; 2?  "));
    EXPECT_EQ(sx->RowCount(), 2);
    pages->setCurrentIndex(0);
    // Inserting a partial row and removing it again must leave the vertices as they were when the
    // first page rebuilds them.
    EXPECT_EQ(f.offsets(), QStringList({QStringLiteral("-7.000"), QStringLiteral("3.000")}));
}

// Mended: the area report was filled only while the editor showed, so an editor opened (hidden)
// on a second section kept the report of the section edited before. Opened from the sections
// book, the report names the section in the editor and gives its own areas.
TEST(TFormMODSEZ, TheAreaReportIsThatOfTheSectionOpened)
{
    // S7 as in the fixture, and S8 whose ground lies 2 m above its project across 10 m.
    const QByteArray list = "[GENERALI]\r\nNUMERO=2\r\nUCODICE=8\r\n"
                            "[SEZIONE1]\r\nCODICE=7\r\nSEZIONE=S7\r\nE1=0.000\r\nN1=0.000\r\nE2=20.000\r\nN2=0.000\r\nOrigine=10.000\r\n"
                            "[SEZIONE2]\r\nCODICE=8\r\nSEZIONE=S8\r\nE1=0.000\r\nN1=30.000\r\nE2=20.000\r\nN2=30.000\r\nOrigine=10.000\r\n";
    // In both sections the ground is level above a level project over the 10 m from -5 to 5. S7
    // differs by 101 - 100 = 1 m, an area of 10; S8 by 52 - 50 = 2 m, an area of 20. The totals
    // differ so that a report of the wrong section shows up.
    const QByteArray layers = "[TERRENO7]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-5.000\r\nQUOTA@1=101.000\r\n"
                              "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=5.000\r\nQUOTA@2=101.000\r\n"
                              "[PROGETTO7]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-5.000\r\nQUOTA@1=100.000\r\n"
                              "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=5.000\r\nQUOTA@2=100.000\r\n"
                              "[TERRENO8]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-5.000\r\nQUOTA@1=52.000\r\n"
                              "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=5.000\r\nQUOTA@2=52.000\r\n"
                              "[PROGETTO8]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-5.000\r\nQUOTA@1=50.000\r\n"
                              "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=5.000\r\nQUOTA@2=50.000\r\n";
    TEditorFixture f;
    // Replaces the file written by the fixture. It has to happen before the list reads it and
    // before the editor is opened on it.
    testsupport::writeBytes(f.sez, list + layers);
    TFormSEZ sections;
    sections.AttachCad(&f.cad);
    sections.ResetForFile(f.sez, false);
    sections.LoadSections(false);
    sections.SetSectionEditor(&f.form, [&](const QString &path, const TSectionRecord &r) { f.form.OpenSection(path, r); });
    FormDriver book(&sections);
    auto *memo = FormDriver(&f.form).find<QPlainTextEdit>(QStringLiteral("Memo1"));
    // S7 comes a second time to check that going back to a section already shown also renews the
    // report. The tab in the expected total keeps a larger number ending in the same digits from
    // matching.
    const struct {
        int row;
        const char *name, *cut, *other;
    } opened[] = {{1, "S7", "TOTALE\t10.00 mq.", "S8"}, {2, "S8", "TOTALE\t20.00 mq.", "S7"}, {1, "S7", "TOTALE\t10.00 mq.", "S8"}};
    for (const auto &o : opened) {
        SCOPED_TRACE(o.name);
        book.pickCell(QStringLiteral("gridSEZ"), 1, o.row);
        book.click(QStringLiteral("butt_modSezioneSel"));
        ASSERT_TRUE(f.form.isVisible());
        const QString report = memo->toPlainText();
        // The line end after the name makes sure that the whole name is matched and not just its
        // beginning.
        EXPECT_TRUE(report.contains(QStringLiteral("SEZIONE : ") + QString::fromLatin1(o.name) + u'\n')) << report.toStdString();
        EXPECT_FALSE(report.contains(QStringLiteral("SEZIONE : ") + QString::fromLatin1(o.other))) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromLatin1(o.cut))) << report.toStdString();
        // Redrawn (the report made again while shown), then closed: nothing changed, nothing asked.
        FormDriver(&f.form).click(QStringLiteral("ridis_butt"));
        FormDriver(&f.form).click(QStringLiteral("esci_butt"));
        // The editor has to be hidden again here, because the next round is meant to open it from
        // that state.
        ASSERT_FALSE(f.form.isVisible());
    }
}
