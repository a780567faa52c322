// The geographic and cadastral dialogs against PROJ, and the plane dialog.
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/d_Cassini_Gauss.h"
#include "survey/forms/d_InputGeodetico.h"
#include "survey/forms/d_Superficie_piana.h"

#include <QCheckBox>
#include <QDialog>
#include <QTest>
#include <QLineEdit>
#include <gtest/gtest.h>

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

struct TMemoryGuard {
    TMemoryGuard() { reset(); }
    ~TMemoryGuard() { reset(); }
    static void reset()
    {
        survey::ResetGeographicMemory();
        survey::ResetCassiniMemory();
    }
};

double valueOf(QDialog &d, const char *name)
{
    return d.findChild<QLineEdit *>(QString::fromLatin1(name))->text().toDouble();
}

void setField(QDialog &d, const char *name, const QString &text)
{
    d.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
}

// Reference points from PROJ 9 cs2cs (Rome 1940 geographic, EPSG:4265 from Greenwich and
// EPSG:4806 from Monte Mario, to Monte Mario / Italy zones 1 and 2, EPSG:3003 and 3004).
TEST(TDialogoInGeodet, AgreesWithProjWithinACentimetreAndRemembersTheRun)
{
    TMemoryGuard guard;
    ScriptedDialogs dialogs;
    // First opening: 45 N, 1 degree west of Monte Mario (cs2cs EPSG:4806 -> EPSG:3003).
    dialogs.expectForm("DialogoInGeodet", [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_TRUE(f.find<QCheckBox>("CheckMonteMario")->isChecked());
        EXPECT_EQ(f.text("SegnoMeno"), "-");
        EXPECT_EQ(f.text("LatGradi"), "45");
        EXPECT_EQ(f.text("LongGradi"), "1");
        EXPECT_NEAR(valueOf(d, "Est"), 1693290.4398, 0.01);
        EXPECT_NEAR(valueOf(d, "Nord"), 4985968.9965, 0.01);
        // From Greenwich the sign is always "+": 41 54' N, 14 30' E (EPSG:4265 -> EPSG:3004).
        f.click("CheckMonteMario");
        EXPECT_EQ(f.text("SegnoMeno"), "+");
        setField(d, "LatGradi", "41");
        setField(d, "LatPrimi", "54");
        setField(d, "LongGradi", "14");
        setField(d, "LongPrimi", "30");
        d.findChild<QLineEdit *>("LongGradi")->setFocus();
        QTest::keyClick(d.findChild<QLineEdit *>("LongGradi"), Qt::Key_Minus, Qt::NoModifier);
        EXPECT_EQ(f.text("SegnoMeno"), "+");
        EXPECT_EQ(f.text("LongGradi"), "14"); // the key is dropped
        EXPECT_NEAR(valueOf(d, "Est"), 2478524.4676, 0.01);
        EXPECT_NEAR(valueOf(d, "Nord"), 4638876.3437, 0.01);
        f.click("ButConverti");
    });
    double E = 0, N = 0;
    EXPECT_TRUE(survey::AskGeographicPoint(E, N));
    EXPECT_NEAR(E, 2478524.468, 0.01);
    // The next dialog shows what the last one added; a cancel still gives its results.
    dialogs.expectForm("DialogoInGeodet", [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_FALSE(f.find<QCheckBox>("CheckMonteMario")->isChecked());
        EXPECT_EQ(f.text("LongPrimi"), "30");
        EXPECT_EQ(f.text("SegnoMeno"), "+");
        f.click("BitBtn1");
    });
    EXPECT_FALSE(survey::AskGeographicPoint(E, N));
    EXPECT_NEAR(N, 4638876.344, 0.01);
}

// Reference: the PROJ pipeline "+inv +proj=cass +ellps=bessel +pm=rome +lat_0=43.3176333
// +lon_0=-1.1198822" then "+proj=tmerc +ellps=intl +lon_0=9 +k=0.9996 +x_0=1500000" (cct 9.1).
// The cadastral series leaves a residual against it of 0.23 m at 2.2 km from the origin
// (dE -0.12 m, dN -0.19 m; against a Hayford Cassini step dE +0.21 m, dN -0.04 m); the origin
// itself agrees within a centimetre (5 mm north).
TEST(TDialogoCassiniGauss, AgreesWithTheProjPipelineAndKeepsResultsOnBadInput)
{
    TMemoryGuard guard;
    ScriptedDialogs dialogs;
    dialogs.expectForm("DialogoCassiniGauss", [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(f.text("LatPrimi"), "19");
        EXPECT_EQ(f.text("LongSecondi"), "11.57600");
        EXPECT_EQ(f.text("SegnoMeno"), "-");
        EXPECT_NEAR(valueOf(d, "Est"), 1691115.5823, 0.25);
        EXPECT_NEAR(valueOf(d, "Nord"), 4799872.8942, 0.25);
        setField(d, "X", "0");
        setField(d, "Y", "0");
        EXPECT_NEAR(valueOf(d, "Est"), 1689143.8804, 0.01);
        EXPECT_NEAR(valueOf(d, "Nord"), 4798817.2168, 0.01);
        setField(d, "X", "-1000");
        setField(d, "Y", "-2000");
        EXPECT_NEAR(valueOf(d, "Est"), 1687172.1915, 0.25);
        EXPECT_NEAR(valueOf(d, "Nord"), 4797761.5588, 0.25);
        const double east = valueOf(d, "Est");
        setField(d, "X", "abc");
        EXPECT_EQ(valueOf(d, "Est"), east);
        f.click("ButConverti");
        f.click("BitBtn1");
    });
    foundation::TSurveyPoint p{0, "P", 2000.0, 1000.0, 0.0, -1, ""};
    survey::ConvertCassiniPoint(p);
    EXPECT_NEAR(p.E, 1687172.1915, 0.25);
}

TEST(TDialogo_Superficie_Piana, ThreePointsOrAFixedSlopeGiveThePlane)
{
    ScriptedDialogs dialogs;
    const double pts[][3] = {{0, 0, 0}, {10, 0, 1}, {0, 10, 0}, {0, 100, 3}};
    auto get = [&](int row, double &E, double &N, double &Q) {
        E = pts[row - 1][0];
        N = pts[row - 1][1];
        Q = pts[row - 1][2];
    };
    const QStringList names = {"Punto", "A", "B", "C", "D"};
    dialogs.expectForm("Dialogo_Superficie_Piana", [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(f.text("LabPendenza"), "0.100");
        EXPECT_EQ(f.text("labAngolo"), "100.00000");
        f.click("ToolButton1");
    });
    survey::TPlane plane;
    ASSERT_TRUE(survey::DefinePlane(names, get, plane));
    EXPECT_NEAR(plane.A, -0.1, 1e-12);
    EXPECT_NEAR(plane.B, 0.0, 1e-12);
    EXPECT_NEAR(plane.D, 0.0, 1e-12);

    // Fixed slope 0.05 from A towards D: elevation 0 + 5 at D.
    dialogs.expectForm("Dialogo_Superficie_Piana", [](QDialog &d) {
        FormDriver f(&d);
        f.click("CheckPendenza");
        f.chooseItem("ScrollPunto1", "D");
        EXPECT_FALSE(f.find<QWidget>("EO2")->isVisible());
        setField(d, "LabPendenza", "0.050");
        f.click("ToolButton1");
    });
    ASSERT_TRUE(survey::DefinePlane(names, get, plane));
    EXPECT_NEAR(-(plane.A * 0 + plane.B * 100 + plane.D), 5.0, 1e-9);

    // Three collinear points: the box, and the previous results stay.
    const double line[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    auto getLine = [&](int row, double &E, double &N, double &Q) {
        E = line[row - 1][0];
        N = line[row - 1][1];
        Q = line[row - 1][2];
    };
    dialogs.expectForm("Dialogo_Superficie_Piana", [](QDialog &d) { FormDriver(&d).click("ToolButton1"); });
    dialogs.expectMessage();
    survey::DefinePlane({"Punto", "A", "B", "C"}, getLine, plane);
    EXPECT_EQ(dialogs.messages().last(), "- Attenzione coordinate dei punti errate !!");

    dialogs.expectMessage();
    EXPECT_FALSE(survey::DefinePlane({"Punto", "A", "B"}, getLine, plane));
    EXPECT_EQ(dialogs.messages().last(), "- Attenzione numero di punti inferiore a tre !!");
}

} // namespace
