// Commands that take their numbers from a dialog, driven as a user does: words and points on
// the command line, the dialog's controls through the dialog seam.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_setta_scala.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The tests register what each dialog should meet before they type the command, because the dialog
// opens and is answered while that input is still being handled.
class CadDialogs : public cadwindowtest::CadWindowTest
{
protected:
    // A stored line, selected by a click on its middle.
    int32_t selectedLine(const TRpoint &p, const TRpoint &q)
    {
        EXPECT_TRUE(form->DrawLine(p, q, 1, true));
        const int32_t index = form->Engine().Entities->LastIndex();
        form->Engine().Redraw(true);
        // The click falls midway between the ends. For the line from 2,2 to 10,2 that is 6,2.
        click((p.x + q.x) / 2, (p.y + q.y) / 2);
        // Slot 0 of the selection is its count. It must be 1, so nothing else may be selected when
        // this helper is called.
        EXPECT_EQ(form->Engine().Selection[0], 1);
        return index;
    }
    // The pointer is dereferenced unchecked, so the index must belong to a record that still
    // exists.
    const TEntityRecord &at(int32_t i) const { return *form->Engine().Entities->RecordAt(i); }
    // Counts the records of one type from the index start onwards, so entities stored before it do
    // not matter. Null records are skipped.
    int added(int type) const
    {
        int n = 0;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = start; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == type)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(CadDialogs, ZoomScaleTurnsTheConfirmedLengthIntoAViewScaleInDimensionUnits)
{
    struct Case {
        double dimScale;
        const char *shownText, *typed;
        // The expected growth of UnitsPerPixel, which is the typed length over the shown one: 20
        // over 10.00 gives 2. Text that is no number and a negative length both leave the view
        // alone, so 1.
        double factor;
    };
    // The shown length is in dimension units; confirming it as shown changes nothing.
    const Case cases[] = {
        {1, "5.00", "10", 2},
        {2, "10.00", "20", 2},
        {2, "10.00", "10.00", 1},
        {1, "5.00", "abc", 1},
        {1, "5.00", "-3", 1},
    };
    ScriptedDialogs dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Tcadeng &e = form->Engine();
        e.DimScale = c.dimScale;
        // Read again for each case, because the engine keeps the scale the previous case left and
        // only the ratio is comparable.
        const double before = e.UnitsPerPixel;
        QString leftText;
        dialogs.expectForm(QStringLiteral("Dialogo_setta_Scala"), [&](QDialog &d) {
            FormDriver dd(&d);
            // The segment from 0,0 to 3,4 typed below measures 5. Times a DimScale of 2 it is
            // shown as 10.00.
            EXPECT_EQ(dd.text(QStringLiteral("Edit_lung")), QString::fromLatin1(c.shownText));
            dd.setText(QStringLiteral("Edit_lung"), QString::fromLatin1(c.typed));
            dd.click(QStringLiteral("BitBtn1"));
            // Read after the button is pressed, while the dialog object still exists, because the
            // field replaces a bad text only then. The captured string carries the result out to
            // the check below.
            leftText = dd.text(QStringLiteral("Edit_lung"));
        });
        typeLine(QStringLiteral("zoom"));
        type(QStringLiteral("s"));
        EXPECT_TRUE(printed(QStringLiteral("ZOOM SCALA")));
        EXPECT_EQ(shown(), QStringLiteral("Primo punto segmento base :"));
        EXPECT_EQ(form->RubberKind(), 1);
        typeLine(QStringLiteral("0,0"));
        typeLine(QStringLiteral("3,4"));
        EXPECT_NEAR(e.UnitsPerPixel / before, c.factor, 1e-9);
        EXPECT_EQ(form->InputActive(), 0);
        if (QString::fromLatin1(c.typed) == QLatin1String("abc"))
            EXPECT_EQ(leftText, QStringLiteral("0.0"));
    }
    // Every case must have opened its dialog, including those whose typed value was refused.
    EXPECT_TRUE(dialogs.allUsed());
}

TEST_F(CadDialogs, SetScaleOfTheRasterScalesThePictureAndLeavesTheView)
{
    Tcadeng &e = form->Engine();
    e.DimScale = 2;
    const double before = e.UnitsPerPixel;
    // The last argument, 1, makes the dialog act on the raster picture and not on the view. The
    // dialog is built directly here, with no command typed.
    TDialogo_setta_Scala dialog(nullptr, e, 1);
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_setta_Scala"), [](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("Edit_lung")), QStringLiteral("10.00"));
        dd.setText(QStringLiteral("Edit_lung"), QStringLiteral("30"));
        dd.click(QStringLiteral("BitBtn1"));
    });
    // The two points are 5 apart, shown as 10.00 at a DimScale of 2. The typed 30 is three times
    // that, hence the raster scale of 3 below.
    dialog.MeasureBase({0, 0, 0}, {5, 0, 0}, 2);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Compared for exact equality, since the view's scale must not be written at all in this mode.
    EXPECT_EQ(e.UnitsPerPixel, before);
    EXPECT_DOUBLE_EQ(e.RasterScale, 3);
}

TEST_F(CadDialogs, ScaleByMeasureScalesTheSelectionAboutTheBasePointInOneUndoStep)
{
    Tcadeng &e = form->Engine();
    e.DimScale = 2;
    const int32_t l = selectedLine({2, 2, 0}, {10, 2, 0});
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_scala_selezione"), [](QDialog &d) {
        FormDriver dd(&d);
        // Measured 4, shown in dimension units.
        EXPECT_EQ(dd.text(QStringLiteral("Edit_lung")), QStringLiteral("8.00"));
        // The segment from 2,2 to 6,2 measures 4 and is shown as 8.00, so typing 4 asks for a
        // factor of 0.5.
        dd.setText(QStringLiteral("Edit_lung"), QStringLiteral("4"));
        dd.click(QStringLiteral("BitBtn1"));
    });
    typeLine(QStringLiteral("scale"));
    type(QStringLiteral("b"));
    EXPECT_EQ(shown(), QStringLiteral("Punto base :"));
    typeLine(QStringLiteral("2,2"));
    EXPECT_EQ(shown(), QStringLiteral("Estremo segmento base :"));
    typeLine(QStringLiteral("6,2"));
    EXPECT_TRUE(dialogs.allUsed());
    // Half as long about the first point, the selection emptied.
    EXPECT_NEAR(at(l).p1().x, 2, 1e-12);
    // The far end was 8 from the base point at x 2 and is now 4 from it, so x goes from 10 to 6.
    // The near end is the base point and does not move.
    EXPECT_NEAR(at(l).p2().x, 6, 1e-12);
    EXPECT_EQ(e.Selection[0], 0);
    // A single undo has to bring back the full length, so the whole scaling is one undo step.
    typeLine(QStringLiteral("u"));
    EXPECT_NEAR(at(l).p2().x, 10, 1e-12);
}

TEST_F(CadDialogs, ScaleByMeasureNotIsotropicStretchesAlongTheMeasuredDirectionOnly)
{
    // A diagonal line, with extent in both x and y, so that a stretch in one direction can be told
    // from a scaling in both.
    const int32_t l = selectedLine({0, 0, 0}, {4, 4, 0});
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_scala_selezione"), [](QDialog &d) {
        FormDriver dd(&d);
        // With the box unticked the factor works only along the measured segment. That segment
        // lies on x and 8 typed over 4 measured gives 2, so x goes from 4 to 8 and y stays 4.
        dd.tick(QStringLiteral("Checkisotrop"), false);
        dd.setText(QStringLiteral("Edit_lung"), QStringLiteral("8"));
        dd.click(QStringLiteral("BitBtn1"));
    });
    typeLine(QStringLiteral("scale"));
    type(QStringLiteral("b"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("4,0"));
    EXPECT_NEAR(at(l).p2().x, 8, 1e-12);
    EXPECT_NEAR(at(l).p2().y, 4, 1e-12);
}

TEST_F(CadDialogs, Flat2DCancelledChangesNothingConfirmedFlattensToTheTypedZ)
{
    Tcadeng &e = form->Engine();
    e.DefaultZ = 1.5;
    ScriptedDialogs dialogs;
    // The two ends have different elevations, 3 and 4, so a flattening shows on both and the
    // cancelled run can be checked against each.
    const int32_t l = selectedLine({0, 0, 3}, {6, 0, 4});
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("Commento")), QStringLiteral("Elevazione Z ="));
        // The dialog opens with the current DefaultZ, 1.5, written with five decimals.
        EXPECT_EQ(dd.text(QStringLiteral("Input_numero")), QStringLiteral("1.50000"));
        dd.pressKey(Qt::Key_Tab);
        dd.pressKey(Qt::Key_Escape);
    });
    typeLine(QStringLiteral("flat2d"));
    EXPECT_TRUE(printed(QStringLiteral("Command:FLAT2D")));
    EXPECT_EQ(at(l).p1().z, 3);
    EXPECT_EQ(at(l).p2().z, 4);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));

    click(3, 0);
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        FormDriver dd(&d);
        dd.setText(QStringLiteral("Input_numero"), QStringLiteral("7"));
        dd.click(QStringLiteral("OKBtn"));
    });
    // Another word for the same command. This time the dialog is confirmed, and both ends move to
    // the typed 7.
    typeLine(QStringLiteral("collassa2d"));
    EXPECT_EQ(at(l).p1().z, 7);
    EXPECT_EQ(at(l).p2().z, 7);
    EXPECT_EQ(e.Selection[0], 0);
    EXPECT_TRUE(dialogs.allUsed());
}

TEST_F(CadDialogs, RevsurfAsksTheDialogFirstAndThenTheAxis)
{
    // The line is parallel to the y axis at a distance of 5, so turning it round that axis gives
    // part of a cylinder of radius 5.
    selectedLine({5, 0, 0}, {5, 10, 0});
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_surf_rot"), [](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("edit_Ang")), QStringLiteral("360.0000"));
        EXPECT_EQ(dd.text(QStringLiteral("Edit_sudd")), QStringLiteral("20"));
        dd.click(QStringLiteral("BitBtn2"));
    });
    typeLine(QStringLiteral("revsurf"));
    EXPECT_TRUE(printed(QStringLiteral("Command:REVSURF")));
    // Annulla starts no step.
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));

    // Fewer than 3 steps are refused by the field as the dialog closes: the 20 it held stay.
    dialogs.expectForm(QStringLiteral("Dialogo_surf_rot"), [&dialogs](QDialog &d) {
        FormDriver dd(&d);
        dd.setText(QStringLiteral("edit_Ang"), QStringLiteral("90"));
        dd.setText(QStringLiteral("Edit_sudd"), QStringLiteral("2"));
        // Registered from inside the handler, because the message appears while the button press
        // below is being handled, with this dialog still open.
        dialogs.expectMessage();
        dd.click(QStringLiteral("ButOk"));
        // The refused 2 is replaced by the earlier 20, and the dialog still closes as confirmed:
        // the command goes on to ask for the axis.
        EXPECT_EQ(dd.text(QStringLiteral("Edit_sudd")), QStringLiteral("20"));
    });
    typeLine(QStringLiteral("revsurf"));
    EXPECT_EQ(shown(), QStringLiteral("Origine asse di rotazione :"));
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(shown(), QStringLiteral("Estremo asse rotazione :"));
    typeLine(QStringLiteral("0,10"));
    // One face for each step: 90 degrees in 20 steps of 4.5 degrees.
    EXPECT_EQ(added(etShape), 20);
    // The last face ends a quarter turn round the axis: x 0, z 5 on one side or the other.
    const TcadList &list = *form->Engine().Entities;
    const TEntityRecord *last = nullptr;
    // Runs through to the end without stopping, so last holds the shape with the highest index,
    // which is the final step of the turn.
    for (int32_t i = start; i <= list.LastIndex(); ++i)
        if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etShape)
            last = r;
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->p2().x, 0, 1e-9);
    // The sign of z depends on the sense of rotation, so only the distance from the axis is
    // checked.
    EXPECT_NEAR(std::fabs(last->p2().z), 5, 1e-9);
    // The 20 faces are stored under a single group head, not as loose shapes.
    EXPECT_EQ(added(etGroupHead), 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Stringa non valida o fuori intervallo")});
    EXPECT_TRUE(dialogs.allUsed());
}

TEST_F(CadDialogs, ReticoloEditsTheGridSettingsThenDrawsTheGridInTheBox)
{
    Tcadeng &e = form->Engine();
    // The kind joins two choices in one number: the tens give the coordinate type and the units
    // the grid type. 13 therefore checks Tipo_coordinate_1 and Tipo_reticolo_3.
    e.ViewGridSettings.kind = 13;
    e.ViewGridSettings.unitKind = 1;
    e.ViewGridSettings.scaleDenominator = 500;
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_Reticolo"), [](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_TRUE(dd.find<QAbstractButton>(QStringLiteral("Tipo_reticolo_3"))->isChecked());
        EXPECT_TRUE(dd.find<QAbstractButton>(QStringLiteral("Tipo_coordinate_1"))->isChecked());
        EXPECT_EQ(dd.text(QStringLiteral("Label_passo")), QStringLiteral("Passo (cm.) : "));
        EXPECT_EQ(dd.text(QStringLiteral("edit_DenomStampa")), QStringLiteral("500.000"));
        // Drawing units hide the print scale and reset it to 100.
        dd.tick(QStringLiteral("Tipo_unita_0"));
        EXPECT_FALSE(dd.find(QStringLiteral("edit_DenomStampa"))->isVisible());
        EXPECT_EQ(dd.text(QStringLiteral("Label_passo")), QStringLiteral("Passo : "));
        dd.tick(QStringLiteral("Tipo_unita_1"));
        // Going back to unit 1 does not bring back the 500 the dialog opened with, because the
        // change to drawing units had already reset it.
        EXPECT_EQ(dd.text(QStringLiteral("edit_DenomStampa")), QStringLiteral("100.000"));
        dd.tick(QStringLiteral("Tipo_reticolo_0"));
        dd.setText(QStringLiteral("edit_passo"), QStringLiteral("10"));
        dd.click(QStringLiteral("ButApplica"));
    });
    typeLine(QStringLiteral("reticolo"));
    // Grid type 0 with coordinate type 1 unchanged: 1 times 10 plus 0 gives 10.
    EXPECT_EQ(e.ViewGridSettings.kind, 10);
    EXPECT_EQ(e.ViewGridSettings.unitKind, 1);
    EXPECT_EQ(e.ViewGridSettings.scaleDenominator, 100);
    EXPECT_EQ(e.ViewGridSettings.step, 10);
    EXPECT_TRUE(printed(QStringLiteral("Command :RETICOLO")));
    EXPECT_EQ(shown(), QStringLiteral("Primo angolo rettangolo :"));
    EXPECT_EQ(form->RubberKind(), 66);
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("50,40"));
    // All the parts of the grid are collected under one group head. The texts are only required to
    // exist, not to be of a given number.
    EXPECT_EQ(added(etGroupHead), 1);
    EXPECT_GT(added(etText), 0);

    dialogs.expectForm(QStringLiteral("Dialogo_Reticolo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("ButAnnulla")); });
    typeLine(QStringLiteral("reticolo"));
    // Leaving the dialog by ButAnnulla ends the command before it asks for the box, so no step is
    // waiting.
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST_F(CadDialogs, ModivarAppliesValidRowsAndReportsEachInvalidOne)
{
    Tcadeng &e = form->Engine();
    ScriptedDialogs dialogs;
    // Replaces the value in column 1 of a row: F2 opens the cell's editor, Ctrl+A selects the old
    // text so that typing overwrites it, and Return commits it. Rows are numbered as in their
    // labels, so row 5 is the grid's item 4.
    auto edit = [](FormDriver &dd, int row, const QString &text) {
        dd.pickCell(QStringLiteral("GrigliaVariabili"), 1, row);
        dd.pressKey(Qt::Key_F2);
        dd.pressKey(Qt::Key_A, Qt::ControlModifier);
        dd.typeKeys(text);
        dd.pressKey(Qt::Key_Return);
    };
    dialogs.expectForm(QStringLiteral("Dialogovariabili"), [&](QDialog &d) {
        FormDriver dd(&d);
        auto *grid = dd.find<QTableWidget>(QStringLiteral("GrigliaVariabili"));
        EXPECT_EQ(grid->item(4, 0)->text(), QStringLiteral("5: Visualizza la griglia <Tipo Bool :Si/No>"));
        EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("0.000000000000000"));
        // The yes/no rows take only Si or No, so this one is refused and ShowGrid stays 0. The
        // lower-case si in row 10 is accepted.
        edit(dd, 5, QStringLiteral("yes"));
        // A number, yet not one this row allows: it is reported as wrong and DimDecimals stays 2.
        edit(dd, 9, QStringLiteral("16"));
        edit(dd, 10, QStringLiteral("si"));
        edit(dd, 13, QStringLiteral("200"));
        edit(dd, 2, QStringLiteral("-4.5"));
        dd.click(QStringLiteral("OKBtn"));
    });
    // One message for each of the two bad rows, 5 and 9, in row order. Answering Abort does not
    // stop the rest: rows 10 and 13 come after them and are still applied.
    dialogs.expectMessage(platform::dialogs::Abort);
    dialogs.expectMessage(platform::dialogs::Abort);
    typeLine(QStringLiteral("modivar"));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Errore riga < 5>  Tipo boolean valori ammessi Si/No"),
                                               QStringLiteral("Errore riga < 9>  Tipo numerico ERRATO")}));
    EXPECT_EQ(e.ShowGrid, 0);
    EXPECT_EQ(e.DimDecimals, 2);
    EXPECT_EQ(e.ShowConstructionLines, 1);
    EXPECT_EQ(e.HalfTurn, 200);
    EXPECT_EQ(e.DefaultZ, -4.5);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
}


// The offset snaps and the "2D" elevation ask in the window's range-checked number dialogs: a
// text that is no number or a number beyond 1e10 is refused in the dialog, and the value kept is
// the last one accepted. The double offset is one dialog of two values.
TEST_F(CadDialogs, OffsetSnapsAndTheFlatElevationAskInTheRangeCheckedDialogs)
{
    Tcadeng &e = form->Engine();
    // Two different distances, so that the double dialog further on shows which field belongs to
    // which value.
    e.OffsetDistance = 1;
    e.OffsetDistance2 = 2;
    const auto snapButton = [&](const char *name) { return form->findChild<QToolButton *>(QString::fromLatin1(name)); };
    ScriptedDialogs dialogs;
    const QString range = QStringLiteral("Stringa non valida o fuori intervallo");

    // A refused text leaves the field to be corrected; Esc then keeps the distance it had.
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [&](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("Commento")).trimmed(), QStringLiteral("Offset   da un estremo"));
        EXPECT_EQ(dd.text(QStringLiteral("Input_numero")), QStringLiteral("1.000000"));
        // The first text is no number and the second lies beyond 1e10. Each must raise its own
        // message and leave the dialog open, so a message is registered on every pass.
        for (const char *typed : {"abc", "1e12"}) {
            dd.setText(QStringLiteral("Input_numero"), QString::fromLatin1(typed));
            dialogs.expectMessage();
            dd.click(QStringLiteral("OKBtn"));
            EXPECT_TRUE(d.isVisible()) << typed;
        }
        dd.pressKey(Qt::Key_Tab);
        dd.pressKey(Qt::Key_Escape);
    });
    QTest::mouseClick(snapButton("Snap_Offset2D"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 1);
    EXPECT_EQ(dialogs.messages(), (QStringList{range, range}));
    // The snap is switched on although its dialog was cancelled; only the distance is left as it
    // was.
    EXPECT_EQ(e.SnapFlags, 7 | 0x8000);

    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("Commento")).trimmed(), QStringLiteral("Distanza Ortogonale   da un estremo"));
        // A negative offset is accepted, since the limit of 1e10 applies to the size of the number
        // on either side of zero.
        dd.setText(QStringLiteral("Input_numero"), QStringLiteral("-2.125"));
        dd.click(QStringLiteral("OKBtn"));
    });
    QTest::mouseClick(snapButton("Snap_Orto2D"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(e.OffsetDistance, -2.125);

    // Both offsets in one dialog, titled "Valori Scostamento".
    dialogs.expectForm(QStringLiteral("dlg_input_2reale"), [](QDialog &d) {
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("Valori Scostamento")));
        FormDriver dd(&d);
        // The first field opens with the distance the orthogonal snap has just stored, so the
        // single and double dialogs share OffsetDistance. The second still holds the 2 set at the
        // start.
        EXPECT_EQ(dd.text(QStringLiteral("Input_numero1")), QStringLiteral("-2.125000"));
        EXPECT_EQ(dd.text(QStringLiteral("Input_numero2")), QStringLiteral("2.000000"));
        dd.setText(QStringLiteral("Input_numero1"), QStringLiteral("0.5"));
        dd.setText(QStringLiteral("Input_numero2"), QStringLiteral("3.25"));
        dd.click(QStringLiteral("OKBtn"));
    });
    QTest::mouseClick(snapButton("Snap_Offset_Orto2D"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 0.5);
    EXPECT_DOUBLE_EQ(e.OffsetDistance2, 3.25);
    // The flag 0x8000 set by the first button is gone: choosing one offset snap replaces the
    // other, while the low bits 7 are kept.
    EXPECT_EQ(e.SnapFlags, 7 | 0x100000);

    // "2D": the elevation, 5 decimals, refused beyond the range.
    e.DefaultZ = 4;
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [&](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("Commento")), QStringLiteral("Elevazione Z ="));
        EXPECT_EQ(dd.text(QStringLiteral("Input_numero")), QStringLiteral("4.00000"));
        // Beyond the range on the negative side, so it is refused like a value too large. The same
        // open dialog then takes the corrected 12.5.
        dd.setText(QStringLiteral("Input_numero"), QStringLiteral("-2e10"));
        dialogs.expectMessage();
        dd.click(QStringLiteral("OKBtn"));
        EXPECT_TRUE(d.isVisible());
        dd.setText(QStringLiteral("Input_numero"), QStringLiteral("12.5"));
        dd.click(QStringLiteral("OKBtn"));
    });
    FormDriver(form.get()).chooseItem(QStringLiteral("SceltaSnapZ"), QStringLiteral("2D"));
    EXPECT_DOUBLE_EQ(e.DefaultZ, 12.5);
    // The value before was 7 | 0x100000, in which bit 4 of this mask was set, so choosing "2D" has
    // to clear it and not merely leave it alone.
    EXPECT_EQ(e.SnapFlags & 0xC, 0);
    EXPECT_TRUE(dialogs.allUsed());
}
