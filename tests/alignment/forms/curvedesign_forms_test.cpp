// The curve design of the vertex editor driven through its widgets: the fitting dialogs, the
// circle and clothoid pages, the compound-curve and chord-arc fits, and the axis listing stored
// when the vertices are saved.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormVertici.h"
#include "alignment/forms/d_IperClotoide.h"
#include "alignment/forms/d_OpzioniPlanimetria.h"
#include "alignment/forms/d_RaccordoPlan1.h"
#include "alignment/forms/d_RaccordoPlan2.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/engine/enginefillet.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

// Plays a user of the vertex editor: types into its fields, presses its buttons and answers the
// windows that open, then checks the table rows, the returned values and the listing file. Dialogs
// and messages are modal, so their scripted answers are queued before the click or key that brings
// them up, and a handler may queue more while its dialog is open. The first tests call the dialog
// functions directly; the later ones go through an editor built on a temporary project file, with
// a recording CAD server whose fillets are computed by the engine.
constexpr double kPi = std::numbers::pi;

// A road axis bending by 90 degrees at vertex 2, and one running straight through vertex 2.
const QByteArray kAxes = "[POLIGONALI]\r\nNUM@=3\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\nNOME2=Dritta\r\n"
                         "TIPO2=Tracciato stradale\r\nNOME3=Corta\r\nTIPO3=Tracciato stradale\r\n"
                         "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n"
                         "RAGGIO2=100\r\nVELOCITA2=80\r\nSEMILARGHEZZA2=3.5\r\nVERTICE3==300.000,300.000,0.000\r\n"
                         "[Strada@STRADE]\r\nTIPOSTRADA@=CATEGORIA C \r\nSEMICARREG@=3.5\r\nALLCURVA@=45\r\nVMAX@=100\r\n"
                         "VMIN@=60\r\nVINIZ@=60\r\nVFIN@=60\r\nCATEGSTRADA@=3\r\n"
                         "[Dritta]\r\nNUM@=3\r\nVERTICE1==0,0,0\r\nVERTICE2==100,0,0\r\nVELOCITA2=50\r\nSEMILARGHEZZA2=3\r\n"
                         "VERTICE3==200,0,0\r\n"
                         "[Dritta@STRADE]\r\nSEMICARREG@=3\r\nVMAX@=100\r\nVMIN@=60\r\nCATEGSTRADA@=3\r\n"
                         "[Corta]\r\nNUM@=3\r\nVERTICE1==0,0,0\r\nVERTICE2==60,0,5\r\nVERTICE3==60,80,0\r\n"
                         "[Corta@STRADE]\r\nSEMICARREG@=3\r\nVMAX@=100\r\nVMIN@=60\r\nCATEGSTRADA@=3\r\n";

// Member order matters, because destruction runs backwards: the driver goes before the form it
// points to, the form before the CAD server attached to it, and the scripted dialogs last, so they
// are in place for the form's whole life.
struct TEditor {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString pol;
    TRecordingKelvast cad;
    TFormVertici form;
    std::unique_ptr<FormDriver> drive;

    // The project file is written before the form is pointed at it, and the axis is opened last.
    // The name picks the section of the file; kind 1 marks a road axis, without which the fit
    // buttons refuse to work; number 3 becomes the prefix of the vertex labels, as in 3V5.
    explicit TEditor(const char *axis = "Strada", const QByteArray &axes = kAxes)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        testsupport::writeBytes(pol, axes);
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        testsupport::AnswerFilletsWithEngine(cad);
        form.AttachCad(&cad);
        form.ResetForFile(pol, false, nullptr, nullptr);
        drive = std::make_unique<FormDriver>(&form);
        TAxisRecord a;
        a.name = QString::fromLatin1(axis);
        a.kind = 1;
        a.number = 3;
        form.EditAxis(a);
    }
    QStringList names() const
    {
        QStringList out;
        // Table rows count from 1, as the vertex numbers do.
        for (int r = 1; r <= form.Table().VertexCount(); ++r)
            out << form.Table().Cell(vcVertice, r);
        return out;
    }
    double value(const QString &name)
    {
        // Some edits carry a button and are of another class, so that class is tried first and the
        // plain edit is the fallback. The number held by the edit is returned, not its displayed
        // text.
        if (auto *b = qobject_cast<foundation::TRBTNedit *>(drive->find(name)))
            return b->Getvalore();
        return drive->find<foundation::TRedit>(name)->Getvalore();
    }
    // Types the text into the edit and presses Enter there.
    void enter(const QString &name, const QString &text)
    {
        drive->setText(name, text);
        drive->pressKey(Qt::Key_Return);
    }
};

} // namespace

// --- dialogs ------------------------------------------------------------------------------------

TEST(FittingDialogs, FixedRadiusDialogGivesItsSegmentsOrChangesNothing)
{
    ScriptedDialogs d;
    d.expectForm(QStringLiteral("DialogoRaccordoPlan1"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        // The dialog shows gon with the sign of the direction: π radians are 200 gon, and
        // direction -1 makes them -200.
        EXPECT_EQ(f.text(QStringLiteral("editDeviaz")), QStringLiteral("-200.00000"));
        f.setText(QStringLiteral("editRaggio1"), QStringLiteral("80"));
        f.click(QStringLiteral("ApplicaBtn"));
    });
    double radius = 50, deviation = kPi;
    int direction = -1;
    std::vector<TCurveSegment> segments;
    ASSERT_TRUE(DesignCompoundCurve(3, radius, deviation, segments, direction));
    ASSERT_EQ(segments.size(), 2u);
    // The half turn is split into two segments of π / 2 each, both with the radius typed in the
    // dialog.
    EXPECT_NEAR(segments[0].angle, kPi / 2, 1e-12);
    EXPECT_EQ(segments[1].radius, 80);
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(radius, 80);

    d.expectForm(QStringLiteral("DialogoRaccordoPlan1"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        f.setText(QStringLiteral("editDeviaz"), QStringLiteral("170"));
        f.click(QStringLiteral("AnnullaBtn"));
    });
    // The variables still hold the results of the first call, so the two segments and the
    // deviation of π show that cancelling wrote nothing back, not even the 170 typed just before.
    EXPECT_FALSE(DesignCompoundCurve(3, radius, deviation, segments, direction));
    EXPECT_EQ(segments.size(), 2u);
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(deviation, kPi);
}

TEST(FittingDialogs, SpiralErrorsKeepTheDialogOpenAndDecelerationShowsRed)
{
    ScriptedDialogs d;
    d.expectForm(QStringLiteral("DialogoRaccordoPlan1"), [&d](QDialog &dialog) {
        FormDriver f(&dialog);
        f.chooseTab(QStringLiteral("PAgine"), QStringLiteral("Spirale"));
        f.setText(QStringLiteral("VelocitaIniziale"), QStringLiteral("80"));
        f.setText(QStringLiteral("VelocitaFinale"), QStringLiteral("80"));
        // Queued inside the handler because the message opens during the next click, while the
        // dialog is still running. Equal speeds of 80 leave no change of speed to compute a length
        // from.
        d.expectMessage();
        f.click(QStringLiteral("ApplicaBtn"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(f.text(QStringLiteral("LunghezzaTronco")), QStringLiteral("ERRORE"));
        f.setText(QStringLiteral("VelocitaIniziale"), QStringLiteral("100"));
        f.setText(QStringLiteral("VelocitaFinale"), QStringLiteral("50"));
        // This button recomputes the figures without closing the dialog. From 100 to 50 km/h at 2
        // m/s² the length is (27.78² - 13.89²) / (2 · 2) = 144.7 m, shown as 145.
        f.click(QStringLiteral("BurParametriSpirale"));
        EXPECT_EQ(f.text(QStringLiteral("accelerazione")), QStringLiteral("Decelerazione m/s²:-2.000"));
        EXPECT_TRUE(f.find<QLabel>(QStringLiteral("accelerazione"))->styleSheet().contains(QStringLiteral("red")));
        EXPECT_EQ(f.text(QStringLiteral("LunghezzaTronco")), QStringLiteral("Lunghezza tronco m. :145"));
        f.setText(QStringLiteral("VelocitaIniziale"), QStringLiteral("40"));
        f.setText(QStringLiteral("VelocitaFinale"), QStringLiteral("100"));
        // With an accelerating pair of speeds the same button now accepts the values and ends the
        // dialog.
        f.click(QStringLiteral("ApplicaBtn"));
    });
    double radius = 50, deviation = kPi;
    int direction = 1;
    std::vector<TCurveSegment> segments;
    ASSERT_TRUE(DesignCompoundCurve(3, radius, deviation, segments, direction));
    // Just the equal speeds raised a message; the deceleration was shown in red but not refused.
    EXPECT_EQ(d.messages(), QStringList{QStringLiteral("Errore nel calcolo del tronco di accelerazione")});
    ASSERT_GE(segments.size(), 5u);
    // The spiral starts from the radius passed in, and its segments bring speeds of their own.
    EXPECT_EQ(segments[0].radius, 50);
    EXPECT_GT(segments[0].speed, 0);
}

TEST(FittingDialogs, ChordArcDialogKeepsItsValuesOnCancel)
{
    ScriptedDialogs d;
    d.expectForm(QStringLiteral("DialogoRaccordoPlan2"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        // Direction 1 is shown as a ticked counterclockwise box, and an unticked box comes back as
        // -1.
        EXPECT_TRUE(f.find<QCheckBox>(QStringLiteral("CheckAntiorario"))->isChecked());
        f.setText(QStringLiteral("editRaggio1"), QStringLiteral("77"));
        f.tick(QStringLiteral("CheckAntiorario"), false);
        f.click(QStringLiteral("AnnullaBtn"));
    });
    double radius = 50;
    int direction = 1;
    // Both fields were changed before the cancel, so radius and direction are each shown to be
    // written back on acceptance only.
    EXPECT_FALSE(AskChordArc(radius, direction));
    EXPECT_EQ(radius, 50);
    EXPECT_EQ(direction, 1);
    d.expectForm(QStringLiteral("DialogoRaccordoPlan2"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        f.setText(QStringLiteral("editRaggio1"), QStringLiteral("77"));
        f.tick(QStringLiteral("CheckAntiorario"), false);
        f.click(QStringLiteral("ApplicaBtn"));
    });
    EXPECT_TRUE(AskChordArc(radius, direction));
    EXPECT_EQ(radius, 77);
    EXPECT_EQ(direction, -1);
}

TEST(FittingDialogs, HyperClothoidFromTheStandardOrFromARamp)
{
    TClothoidDesign design;
    design.maxSpeed = 100;
    design.minSpeed = 40;
    design.vertexSpeed = 80;
    design.arcCurvature = 1.0 / 200;
    design.straightCrossfall = 2.5;
    design.curveCrossfall = 7;
    design.halfWidth = 3.5;
    design.radius = 200;
    int a1 = 0, a2 = 0, a3 = 0;
    // The computation writes its result into the record it is given, so it works on a copy and the
    // dialog still starts from the untouched design.
    TClothoidDesign standard = design;
    MinClothoidParameter(standard, a1, a2, a3);

    ScriptedDialogs d;
    d.expectForm(QStringLiteral("DialogoIperClotoide"), [&](QDialog &dialog) {
        FormDriver f(&dialog);
        EXPECT_EQ(f.text(QStringLiteral("Formula1")), QString::number(a1));
        EXPECT_EQ(f.text(QStringLiteral("Formula2")), QString::number(a2));
        EXPECT_EQ(f.text(QStringLiteral("Formula3")), QString::number(a3));
        // The ramp page starts from the record's minimum and maximum speeds, not from the vertex
        // speed of 80.
        EXPECT_EQ(f.text(QStringLiteral("VelocitaIniziale")), QStringLiteral("40"));
        EXPECT_EQ(f.text(QStringLiteral("VelocitaFinale")), QStringLiteral("100"));
        f.chooseTab(QStringLiteral("PagineClotoidi"), QStringLiteral("Rampe"));
        // Start and end speed are now both 40, which gives no ramp: a message comes up and the
        // dialog stays open for another try.
        f.setText(QStringLiteral("VelocitaFinale"), QStringLiteral("40"));
        d.expectMessage();
        f.click(QStringLiteral("ApplicaBtn"));
        EXPECT_TRUE(dialog.isVisible());
        f.setText(QStringLiteral("VelocitaFinale"), QStringLiteral("80"));
        f.click(QStringLiteral("ApplicaBtn"));
    });
    ASSERT_TRUE(EditClothoidDesign(design));
    // The blank at the end belongs to the text; the compound curve dialog gives the same message
    // without it.
    EXPECT_EQ(d.messages(), QStringList{QStringLiteral("Errore nel calcolo del tronco di accelerazione ")});
    // The expected values are rebuilt from the speeds accepted last, 40 to 80. The parameter is
    // rounded to a whole number, so it can be compared exactly, while the exponent is left
    // unrounded.
    const TRamp ramp = RampOf(40, 80, 0, false);
    EXPECT_DOUBLE_EQ(design.exponent, TransitionExponent(100000, 2));
    EXPECT_EQ(design.parameter, std::nearbyint(ClothoidParameter(design.exponent, ramp.length, 200)));

    // Cancelled, the caller's record stays as it was, whatever the dialog computed.
    TClothoidDesign kept = design;
    d.expectForm(QStringLiteral("DialogoIperClotoide"), [](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("AnnullaBtn")); });
    EXPECT_FALSE(EditClothoidDesign(kept));
    EXPECT_EQ(kept.parameter, design.parameter);
    EXPECT_EQ(kept.exponent, design.exponent);
}

TEST(FittingDialogs, PlanOptionsInPaperCentimetres)
{
    ScriptedDialogs d;
    d.expectForm(QStringLiteral("DialogoOpzioniPlanimetria"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        // The offset is kept in metres and edited in centimetres on paper: 50 m at 1:1000 is 0.05
        // m, shown as 5. The field stays disabled until grouping is ticked.
        EXPECT_EQ(f.text(QStringLiteral("editTabX")), QStringLiteral("5"));
        EXPECT_FALSE(f.find<QWidget>(QStringLiteral("editTabX"))->isEnabled());
        f.tick(QStringLiteral("CheckTabelleRaggruppate"));
        EXPECT_TRUE(f.find<QWidget>(QStringLiteral("editTabX"))->isEnabled());
        f.setText(QStringLiteral("editTabX"), QStringLiteral("-12"));
        f.click(QStringLiteral("OKBtn"));
    });
    bool grouped = false;
    double offset = 50;
    AskPlanOptions(grouped, offset, 1000, nullptr);
    EXPECT_TRUE(grouped);
    // Back from paper to ground, -12 cm · 1000 / 100 = -120 m; a negative offset is accepted.
    EXPECT_EQ(offset, -120);
}

// --- pages ------------------------------------------------------------------------------------

TEST(CurvePages, TangentLengthAndRadiusRecomputeEachOther)
{
    TEditor e;
    e.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    e.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    e.enter(QStringLiteral("edit_raggio"), QStringLiteral("100"));
    // At a 90 degree bend the tangent length is R · tan 45°, so radius and tangent length are
    // equal whichever of the two is typed.
    EXPECT_NEAR(e.value(QStringLiteral("edit_LungTang")), 100, 1e-9);
    e.enter(QStringLiteral("edit_LungTang"), QStringLiteral("150"));
    EXPECT_NEAR(e.value(QStringLiteral("edit_raggio")), 150, 1e-9);
    // Enter in the tangent field also stores the recomputed radius in the vertex row, with no need
    // for the confirm button.
    EXPECT_EQ(e.form.GetVertexRow(2).raggio, 150);
    // "Conferma" with a radius typed shows the tangent length of that radius too.
    e.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("100"));
    e.drive->click(QStringLiteral("buttconfcerchi"));
    EXPECT_EQ(e.form.GetVertexRow(2).raggio, 100);
    EXPECT_NEAR(e.value(QStringLiteral("edit_LungTang")), 100, 1e-9);
    EXPECT_EQ(e.drive->text(QStringLiteral("edit_raggio")), QStringLiteral("100.000"));
    EXPECT_TRUE(e.dialogs.messages().isEmpty());
}

TEST(CurvePages, OnAStraightVertexATangentLengthGivesNoRadius)
{
    TEditor e("Dritta");
    e.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    e.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    e.dialogs.expectMessage(); // no curve fits a straight vertex
    e.enter(QStringLiteral("edit_raggio"), QStringLiteral("80"));
    // The radius is stored although the message came up. This has to hold first, or the last check
    // of the test would say nothing about the row being left alone.
    ASSERT_EQ(e.form.GetVertexRow(2).raggio, 80); // the page applies on Enter
    EXPECT_EQ(e.value(QStringLiteral("edit_LungTang")), 0);
    // With no deflection the tangent of the half angle is 0, so no radius can be derived from a
    // length: the field falls to 0 while the row keeps its 80.
    e.enter(QStringLiteral("edit_LungTang"), QStringLiteral("40"));
    EXPECT_EQ(e.value(QStringLiteral("edit_raggio")), 0);
    EXPECT_EQ(e.form.GetVertexRow(2).raggio, 80);
}

TEST(CurvePages, StandardButtonRaisesARadiusBelowTheMinimumOnlyWhenAsked)
{
    TEditor e;
    // The minimum is cut to whole metres and raised by one, so the proposed radius lies above the
    // limit even when the limit is a whole number. The 60 and the 3 are VMIN and the category of
    // the axis in the project file.
    const double rMin = std::trunc(MinRadius(60, 3)) + 1;
    e.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    e.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    e.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("50"));
    // The first answer declines the correction and the typed 50 has to survive; the second press
    // puts the same question and accepts it.
    e.dialogs.expectMessage(dialogs::No);
    e.drive->click(QStringLiteral("buttNomtativacerchi"));
    EXPECT_EQ(e.value(QStringLiteral("edit_raggio")), 50);
    e.dialogs.expectMessage(dialogs::Yes);
    e.drive->click(QStringLiteral("buttNomtativacerchi"));
    EXPECT_EQ(e.dialogs.messages().last(), QStringLiteral("Raggio inferiore al minimo ammissibile, vuoi correggerlo ?"));
    EXPECT_EQ(e.value(QStringLiteral("edit_raggio")), rMin);
    int speed = 0;
    // Crossfall and speed are expected to follow from the corrected radius with the axis's VMAX,
    // VMIN and category; speed is filled in by the call.
    const double q = CurveCrossfall(100, 60, 3, rMin, speed);
    const TVertexRecord v = e.form.GetVertexRow(2);
    EXPECT_EQ(v.raggio, rMin);
    EXPECT_NEAR(v.pendCurva, q, 1e-9);
    EXPECT_EQ(v.velocita, speed);
    EXPECT_NEAR(e.value(QStringLiteral("edit_LungTang")), rMin, 1e-3);
}

TEST(CurvePages, ClothoidEditsRecomputeTheOtherTwo)
{
    TEditor e;
    e.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    e.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Raccordi clotoidi"));
    e.enter(QStringLiteral("edit_lungDx"), QStringLiteral("50"));
    // Length, parameter and shift are tied by A² = R · L. With the file's radius of 100, a length
    // of 50 gives A = √5000 = 70.71.
    EXPECT_NEAR(e.value(QStringLiteral("edit_paramDx")), std::sqrt(5000.0), 1e-3);
    EXPECT_NEAR(e.value(QStringLiteral("edit_scostDx")), ClothoidShift(1, std::sqrt(5000.0), 100), 1e-3);
    e.enter(QStringLiteral("edit_paramDx"), QStringLiteral("60"));
    EXPECT_NEAR(e.value(QStringLiteral("edit_scostDx")), ClothoidShift(1, 60, 100), 1e-3);
    // The other way round, A = 60 gives L = 3600 / 100 = 36.
    EXPECT_NEAR(e.value(QStringLiteral("edit_lungDx")), 36, 1e-3);
    EXPECT_EQ(e.form.GetVertexRow(2).clotoideDx, 60);
    // Starting from the shift, the parameter is solved for and stored in the row; the entry side
    // is edited here, the exit side above.
    e.enter(QStringLiteral("edit_scostSx"), QStringLiteral("1.5"));
    const double A = ClothoidParameterFromShift(1, 100, 1.5);
    EXPECT_NEAR(e.value(QStringLiteral("edit_paramSx")), A, 1e-3);
    EXPECT_NEAR(e.form.GetVertexRow(2).clotoideSx, A, 1e-3);

    // A shift no parameter gives: the message, the edits as typed, nothing applied.
    const TVertexRecord before = e.form.GetVertexRow(2);
    e.dialogs.expectMessage();
    e.enter(QStringLiteral("edit_scostSx"), QStringLiteral("4000"));
    ASSERT_EQ(e.dialogs.messages().size(), 1);
    EXPECT_EQ(e.value(QStringLiteral("edit_scostSx")), 4000);
    EXPECT_NEAR(e.form.GetVertexRow(2).clotoideSx, before.clotoideSx, 1e-9);
}

TEST(CurvePages, HyperClothoidButtonNamesWhatIsMissing)
{
    TEditor e;
    e.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    e.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Raccordi clotoidi"));
    e.dialogs.expectForm(QStringLiteral("DialogoIperClotoide"),
                         [](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("AnnullaBtn")); });
    // Cancelling the dialog is reported by a message of its own, which therefore has to be queued
    // along with the form.
    e.dialogs.expectMessage();
    e.drive->find<foundation::TRBTNedit>(QStringLiteral("edit_EspclotoSx"))->Button()->click();
    EXPECT_EQ(e.dialogs.messages().last(), QStringLiteral("Calcolo della clotoide non eseguito"));

    e.dialogs.expectForm(QStringLiteral("DialogoIperClotoide"),
                         [](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("ApplicaBtn")); });
    e.dialogs.expectMessage(dialogs::No); // the parameter is larger than the radius: kept
    e.drive->find<foundation::TRBTNedit>(QStringLiteral("edit_EspclotoDx"))->Button()->click();
    const TVertexRecord v = e.form.GetVertexRow(2);
    TClothoidDesign d;
    // The expectation is rebuilt from the row after the button has changed it, so the design must
    // not depend on the parameter just stored. The parameter to compare with is the one the
    // minimum computation writes into the record.
    ASSERT_TRUE(e.form.BuildClothoidDesign(v, EClothoidSide::Exit, d));
    int a1, a2, a3;
    MinClothoidParameter(d, a1, a2, a3);
    EXPECT_EQ(v.clotoideDx, d.parameter);
    EXPECT_EQ(v.fattFormaDx, 1);

    TVertexRecord flat = e.form.GetVertexRow(2);
    flat.raggio = 0;
    // The row is set directly, past the widgets, to reach a vertex without radius. The button then
    // stops at the message, and no dialog is scripted.
    e.form.SetVertexRow(2, flat);
    e.dialogs.expectMessage();
    e.drive->find<foundation::TRBTNedit>(QStringLiteral("edit_EspclotoSx"))->Button()->click();
    EXPECT_EQ(e.dialogs.messages().last(), QStringLiteral("Definire prima il raggio di curvatura"));
}

// --- fits -------------------------------------------------------------------------------------

namespace {
// Runs a fit as the user does: choose the tool, pick the last vertex concerned, confirm. Dialog
// and message answers must already be queued, since they are used up inside these clicks.
void confirmWith(TEditor &e, const char *fitButton, int row)
{
    e.drive->click(QString::fromLatin1(fitButton));
    e.drive->pickCell(QStringLiteral("gridVert"), 1, row);
    e.drive->click(QStringLiteral("RETURN_BUTT"));
}
} // namespace

TEST(CurveFits, CompoundCurveReplacesTheTangentsByItsVertices)
{
    TEditor e;
    e.dialogs.expectForm(QStringLiteral("DialogoRaccordoPlan1"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        // A 90 degree bend proposes a deviation of 200 gon.
        EXPECT_EQ(f.text(QStringLiteral("editDeviaz")), QStringLiteral("200.00000"));
        EXPECT_EQ(f.text(QStringLiteral("editRaggio1")), QStringLiteral("50.000"));
        f.click(QStringLiteral("ApplicaBtn"));
    });
    confirmWith(e, "Butt_generaCurvaCircolare", 3);
    EXPECT_TRUE(e.dialogs.allUsed());
    // Two quarter turns of radius 50 from (300, 0) on the line from the origin; below Rmin the
    // segments take VMIN and the base crossfall.
    EXPECT_EQ(e.names(), (QStringList{QStringLiteral("=0.000,0.000,0.000"), QStringLiteral("=350.000,0.000,0.000"),
                                      QStringLiteral("=350.000,100.000,0.000"), QStringLiteral("=300.000,100.000,0.000")}));
    // Both curve vertices get the same attributes: half width 3.5 from SEMICARREG and widening 45
    // from ALLCURVA of the axis.
    for (int r : {2, 3}) {
        const TVertexRecord v = e.form.GetVertexRow(r);
        EXPECT_EQ(v.raggio, 50);
        EXPECT_EQ(v.velocita, 60);
        EXPECT_EQ(v.pendCurva, 2.5);
        EXPECT_EQ(v.pendenza, 2.5);
        EXPECT_EQ(v.semilarghezza, 3.5);
        EXPECT_EQ(v.allargamento, 45);
    }
    // The closing vertex is no curve and takes VMAX, not the VMIN of the segments before it.
    EXPECT_EQ(e.form.GetVertexRow(4).velocita, 100);
    EXPECT_TRUE(e.drive->find<QToolButton>(QStringLiteral("Butt_Tangenti"))->isChecked());
}

TEST(CurveFits, CancelledOrRefusedCompoundCurveLeavesTheGrid)
{
    QByteArray axes = kAxes;
    // Every VMIN in the copied file is set to 0, which leaves the axis without a minimum speed to
    // hand to the segments.
    axes.replace("VMIN@=60", "VMIN@=0");
    TEditor e("Strada", axes);
    const QStringList before = e.names();
    e.dialogs.expectForm(QStringLiteral("DialogoRaccordoPlan1"),
                         [](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("AnnullaBtn")); });
    confirmWith(e, "Butt_generaCurvaCircolare", 3);
    EXPECT_EQ(e.names(), before);
    // Segments without a speed of their own need VMIN: refused before any row goes.
    e.dialogs.expectForm(QStringLiteral("DialogoRaccordoPlan1"),
                         [](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("ApplicaBtn")); });
    e.dialogs.expectMessage();
    confirmWith(e, "Butt_generaCurvaCircolare", 3);
    EXPECT_EQ(e.dialogs.messages().last(), QStringLiteral("Attributi non definiti o non corretti"));
    EXPECT_EQ(e.names(), before);
    // The names alone would not show a change of attributes, so the radius of the bend is checked
    // too.
    EXPECT_EQ(e.form.GetVertexRow(2).raggio, 100);
    // Too few vertices.
    e.dialogs.expectMessage();
    // Picking row 2 leaves two vertices where three are needed. The refusal comes before the
    // dialog, so only a message is queued.
    confirmWith(e, "Butt_generaCurvaCircolare", 2);
    EXPECT_EQ(e.dialogs.messages().last(),
              QStringLiteral("E necessario definire almeno tre vertici da usare come tangente iniziale e orientamento"));
    EXPECT_EQ(e.names(), before);
}

TEST(CurveFits, ChordArcInsertsTheTangentsVertexAndMakesTheEndLiteral)
{
    TEditor e;
    e.dialogs.expectForm(QStringLiteral("DialogoRaccordoPlan2"),
                         [](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("ApplicaBtn")); });
    e.dialogs.expectMessage();
    // The chord runs from the vertex before the picked one to the picked one, here from (0, 0) to
    // (300, 0).
    confirmWith(e, "butt_ArcoDaCorda", 2);
    // A chord of 300 m is longer than 2 R.
    EXPECT_EQ(e.dialogs.messages(), QStringList{QStringLiteral("Errore nella definizione della Corda")});
    EXPECT_EQ(e.names().size(), 3);

    TEditor c("Corta");
    c.dialogs.expectForm(QStringLiteral("DialogoRaccordoPlan2"), [](QDialog &dialog) {
        FormDriver f(&dialog);
        f.tick(QStringLiteral("CheckAntiorario"), false);
        f.click(QStringLiteral("ApplicaBtn"));
    });
    confirmWith(c, "butt_ArcoDaCorda", 2);
    TRpoint middle, vertex;
    // For a 60 m chord and radius 50 the half chord is 30 and the centre lies 40 m away, so the
    // tangents are 50 · 30 / 40 = 37.5 m long and meet 22.5 m off the middle of the chord.
    // Direction -1 matches the box unticked above.
    ASSERT_TRUE(ChordArcPoints(-1, 50, {0, 0, 0}, {60, 0, 0}, middle, vertex));
    ASSERT_EQ(c.names().size(), 4);
    EXPECT_EQ(c.names()[1], FormatLiteralPoint(vertex.x, vertex.y, 0));
    // The end keeps its elevation.
    EXPECT_EQ(c.names()[2], QStringLiteral("=60.000,0.000,5.000"));
    const TVertexRecord v = c.form.GetVertexRow(2);
    EXPECT_EQ(v.raggio, 50);
    // The inserted vertex takes VMAX, where a compound curve segment of the same radius 50 takes
    // VMIN.
    EXPECT_EQ(v.velocita, 100);
    EXPECT_EQ(v.pendenza, 2.5);
}

TEST(CurveFits, FitButtonsAreOnlyForRoadAxes)
{
    TEditor e;
    TAxisRecord a = e.form.GetAxisRecord();
    a.kind = 0;
    e.form.SetAxisRecord(a);
    // The refusal comes on the press of the tool itself, before any vertex is picked, and the
    // tangents tool is selected again.
    e.dialogs.expectMessage();
    e.drive->click(QStringLiteral("butt_ArcoDaCorda"));
    EXPECT_EQ(e.dialogs.messages(), QStringList{QStringLiteral("Opzioni disponibili solo per gli assi stradali")});
    EXPECT_TRUE(e.drive->find<QToolButton>(QStringLiteral("Butt_Tangenti"))->isChecked());
}

// --- listing ----------------------------------------------------------------------------------

TEST(AxisListingStore, SavingStoresTheListingOfTheShownEditorOnly)
{
    TEditor hidden;
    // The save is confirmed just as below; the hidden form is what keeps the listing from being
    // written.
    hidden.form.hide();
    hidden.dialogs.expectMessage(dialogs::Yes);
    hidden.form.SaveVertices();
    EXPECT_FALSE(QFile::exists(hidden.dir.filePath(QStringLiteral("PRJ.STM"))));

    // The five vertices vary what the listing has to cover: vertex 2 has a clothoid on the entry
    // side only, vertex 3 a plain arc, vertex 4 no radius.
    const QByteArray axes = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Asse 3\r\nTIPO1=Tracciato stradale\r\n"
                            "[Asse 3]\r\nNUM@=5\r\nVERTICE1==0,0,1\r\nVERTICE2==200,0,2\r\nRAGGIO2=250\r\nVELOCITA2=100\r\n"
                            "PENDENZA2=2.5\r\nPEND_CURVA2=2.5\r\nSEMILARGHEZZA2=3.5\r\nCLOTOIDE_SX2=90\r\nFATTFORMACLOTOIDE_SX2=1\r\n"
                            "VERTICE3==400,200,3\r\nRAGGIO3=260\r\nVELOCITA3=100\r\nVERTICE4==600,200,4\r\n"
                            "VERTICE5==650,260,5.5\r\n"
                            "[Asse 3@STRADE]\r\nTIPOSTRADA@=CATEGORIA C \r\nSEMICARREG@=3.5\r\nVMAX@=100\r\nVMIN@=60\r\n"
                            "CATEGSTRADA@=3\r\n";
    TEditor e("Asse 3", axes);
    testsupport::writeBytes(e.dir.filePath(QStringLiteral("PRJ.TOP")), "[PLANIMETRIE]\r\nPASSOPLANTRACCIA@=100\r\n");
    // The constructor opened the project before the settings file next to it existed, so the form
    // is reset, and the axis opened again after it, with the new step of 100 in place.
    e.form.ResetForFile(e.pol, false, nullptr, nullptr);
    TAxisRecord a;
    a.name = QStringLiteral("Asse 3");
    a.kind = 1;
    a.number = 3;
    e.form.EditAxis(a);
    e.dialogs.expectMessage(dialogs::Yes);
    e.form.SaveVertices();
    const QByteArray stm = testsupport::readBytes(e.dir.filePath(QStringLiteral("PRJ.STM")));
    // Setting the variable stores the current bytes as the reference, and the comparison that
    // follows then reads them back.
    if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
        testsupport::writeBytes(testsupport::dataPath(QStringLiteral("alignment/axis_listing.STM")), stm);
    EXPECT_EQ(stm, testsupport::readBytes(testsupport::dataPath(QStringLiteral("alignment/axis_listing.STM"))));
    EXPECT_TRUE(stm.contains("3V5\t\t650.000\t\t260.000\t\t5.500\r\n"));
    // The degree sign is the single byte B0, so the listing is written in a one-byte encoding and
    // not in UTF-8.
    EXPECT_TRUE(stm.contains("ARCO n\xb0\t"));
    // Saved again, the listing replaces the one of the same title.
    e.dialogs.expectMessage(dialogs::Yes);
    e.form.SaveVertices();
    // Equal bytes show that the old section was replaced: a listing appended to it would make the
    // file longer.
    EXPECT_EQ(testsupport::readBytes(e.dir.filePath(QStringLiteral("PRJ.STM"))), stm);
}
