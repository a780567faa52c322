// The intersection and resection dialogs driven through their widgets over a points book, and the
// station links and an intersection construction drawn by the real CAD module.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/math_topo.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/d_intersez_Hansen.h"
#include "survey/forms/d_intersez_Snellius.h"
#include "survey/forms/d_intersez_avanti.h"
#include "survey/forms/d_intersez_inversa.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace survey;

namespace {

// Each test gets an empty points book in its own temporary folder, with a recording CAD double and
// scripted message boxes. The book is held by pointer so that TearDown decides when it goes, ahead
// of the double it is attached to.
struct TIntersections : ::testing::Test {
    QTemporaryDir dir;
    testsupport::TRecordingKelvast cad;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TFormCoord> book;

    void SetUp() override
    {
        book = std::make_unique<TFormCoord>();
        book->AttachCad(&cad);
        book->ResetForFile(dir.filePath("R.ENQ"), false);
    }
    // The dialogs were opened on this book, so they are deleted before it. topLevelWidgets()
    // returns a list of its own, so deleting a dialog inside the loop does not disturb the
    // iteration.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TIntersectionDialog *>(w))
                delete w;
        book.reset();
    }
    void add(const QString &name, double e, double n) { book->AddPoint(name, 0, false, QString(), e, n, 0); }
    // Finds an open dialog by its type among the application's top-level windows; null when there
    // is none, which a later test uses to prove that a dialog is gone.
    template <class T>
    T *dialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w))
                return d;
        return nullptr;
    }
};

} // namespace

// The two angles are measured at the ends of the base A-B, from the base towards the point. For
// (40, 60) the angle at A is atan(60/40) = 62.56659 gon, and at B, 60 back and 60 up, it is 50
// gon.
TEST_F(TIntersections, ForwardIntersectionFromPickedPointsIsDrawnAndAdded)
{
    add("A", 0, 0);
    add("B", 100, 0);
    ShowForwardIntersection(book.get());
    auto *d = dialog<Tdialogo_intesez_avanti>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    testsupport::FormDriver drive(d);
    // Target() is the point that the next pick fills. It moves from 1 to 2 and, as this dialog
    // needs two points, back to 1 after the second pick.
    EXPECT_EQ(d->Target(), 1);
    EXPECT_EQ(d->findChild<QFrame *>("Panel2")->palette().color(QPalette::Window), QColor(255, 0, 0));
    drive.chooseItem("ScrollPunto1", "A");
    EXPECT_EQ(d->Target(), 2);
    EXPECT_EQ(d->findChild<QFrame *>("Panel2")->palette().color(QPalette::Window),
              d->findChild<QFrame *>("Panel4") ? QColor() : d->palette().color(QPalette::Window));
    drive.chooseItem("ScrollPunto1", "B");
    EXPECT_EQ(d->Target(), 1);
    EXPECT_EQ(drive.text("Label_P2"), "P2:B");
    EXPECT_EQ(drive.text("Edit_E2"), "100.000");
    drive.setText("E_codice", "x1");
    EXPECT_EQ(drive.text("E_codice"), "X1");
    EXPECT_FALSE(d->findChild<QPushButton *>("butt_aggiungi")->isEnabled());
    drive.setText("Edit_az1", "62.56659");
    drive.setText("Edit_az2", "50");
    drive.click("butt_calcola");
    EXPECT_EQ(drive.text("EstP"), "Est : 40.000");
    EXPECT_EQ(drive.text("NordP"), "Nord : 60.000");
    EXPECT_TRUE(d->findChild<QPushButton *>("butt_aggiungi")->isEnabled());
    // Nothing has been drawn before the first computation, so the group it erases is -1.
    EXPECT_EQ(cad.Calls.filter("Elimina_Gruppo_entita"), QStringList{"Elimina_Gruppo_entita(-1)"});
    // A second computation replaces the construction.
    cad.Calls.clear();
    // With 50 gon at both ends the rays meet above the middle of the base, at (50, 50).
    drive.setText("Edit_az1", "50");
    drive.click("butt_calcola");
    EXPECT_EQ(drive.text("EstP"), "Est : 50.000");
    ASSERT_FALSE(cad.Calls.isEmpty());
    // This time the first call must erase a real group, the one drawn by the first computation.
    // Its number is not pinned, only that it is no longer -1, and mid(1) below skips that call.
    EXPECT_NE(cad.Calls.first(), "Elimina_Gruppo_entita(-1)");
    // The whole construction goes into one block: the base, a ray from each end to the point, then
    // the node. A single group erase can therefore remove it.
    EXPECT_EQ(cad.Calls.mid(1), (QStringList{"Nuovo_Blocco(\"INTERSEZIONE AVANTI\", 0, 18, 0)",
                                      "traccia_retta(0, 0, 0, 100, 0, 0, 18, 0)",
                                      "traccia_retta(0, 0, 0, 50, 50, 0, 21, 0)", "traccia_retta(100, 0, 0, 50, 50, 0, 21, 0)",
                                      "traccia_Nodo(50, 50, 0, -1, 1, 19, 0)", "Fine_Blocco(0)"}));
    drive.click("butt_aggiungi");
    ASSERT_EQ(book->Book().PointCount(), 3);
    EXPECT_EQ(book->Book().Cell(3, colName), "X1");
    // The pick list follows the book: A, B and the new X1 can be chosen at once.
    EXPECT_EQ(d->findChild<QComboBox *>("ScrollPunto1")->count(), 3);
}

TEST_F(TIntersections, FailuresKeepTheAddButtonOff)
{
    ShowForwardIntersection(book.get());
    auto *d = dialog<Tdialogo_intesez_avanti>();
    testsupport::FormDriver drive(d);
    drive.setText("E_codice", "X");
    // No point was picked and no coordinate typed, so the two base points have the same position
    // and there is no base to compute from.
    dialogs.expectMessage();
    drive.click("butt_calcola");
    EXPECT_EQ(dialogs.messages(), QStringList{"Punti coincidenti"});
    EXPECT_FALSE(d->findChild<QPushButton *>("butt_aggiungi")->isEnabled());
    // "Esci" ends the dialog and gives the points book back.
    drive.click("SpeedOk");
    // The closed dialog is destroyed by a deferred delete, which waits for an event loop. Sending
    // those events here makes the deletion happen before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog<Tdialogo_intesez_avanti>(), nullptr);
    EXPECT_TRUE(book->isVisible());
    book->hide();

    ShowSnelliusResection(book.get());
    auto *s = dialog<Tdialogo_intesez_Snellius>();
    testsupport::FormDriver sd(s);
    // Three distinct points, but only the second angle is typed, so it is the angles that are
    // refused and not the positions.
    sd.setText("Edit_E2", "100");
    sd.setText("Edit_N3", "100");
    sd.setText("Edit_az2", "50");
    dialogs.expectMessage();
    sd.click("butt_calcola");
    EXPECT_EQ(dialogs.messages().last(), "Angoli non corretti");
}

// Works backwards from the answer: the four angles are computed from known stations (30, 60) and
// (80, 70), and the dialog has to find those stations again from P and Q.
TEST_F(TIntersections, HansenFindsBothStationsAndAddsThemInUpperCase)
{
    add("P", 0, 0);
    add("Q", 100, 0);
    const double ae = 30, an = 60, be = 80, bn = 70;
    using foundation::AzimuthGon;
    using foundation::NormalizeGon;
    // Each angle is a difference of two azimuths, and with these positions all four come out
    // negative. At the first station Q lies at about 145.1 gon and P at about 229.5, so a1 is
    // -84.4, which is 315.6 on the full circle.
    const double a1 = NormalizeGon(AzimuthGon(ae, an, 100, 0) - AzimuthGon(ae, an, 0, 0));
    const double a2 = NormalizeGon(AzimuthGon(ae, an, be, bn) - AzimuthGon(ae, an, 100, 0));
    const double a3 = NormalizeGon(AzimuthGon(be, bn, 0, 0) - AzimuthGon(be, bn, ae, an));
    const double a4 = NormalizeGon(AzimuthGon(be, bn, 100, 0) - AzimuthGon(be, bn, 0, 0));
    ShowHansenResection(book.get());
    auto *d = dialog<Tdialogo_intesez_HANSEN>();
    testsupport::FormDriver drive(d);
    drive.chooseItem("ScrollPunto1", "P");
    drive.chooseItem("ScrollPunto1", "Q");
    EXPECT_EQ(d->Target(), 3);
    int i = 0;
    // The order matters: a1 and a2 belong to the first station, a3 and a4 to the second, and they
    // fill Edit_az1 to Edit_az4 in turn.
    for (double a : {a1, a2, a3, a4})
        drive.setText(QStringLiteral("Edit_az%1").arg(++i), QString::number(a, 'f', 6));
    drive.setText("E_codice", "sa");
    drive.setText("E_codice1", "sb");
    drive.click("butt_calcola");
    EXPECT_EQ(drive.text("EstP"), "Est1 : 30.000 Est2 : 80.000");
    EXPECT_EQ(drive.text("NordP"), "Nord1 : 60.000 Nord2 : 70.000");
    drive.click("butt_aggiungi");
    // One click adds both stations, the first in row 3 and the second in row 4.
    ASSERT_EQ(book->Book().PointCount(), 4);
    EXPECT_EQ(book->Book().Cell(3, colName), "SA");
    EXPECT_EQ(book->Book().Cell(4, colName), "SB");
    EXPECT_EQ(book->Book().Cell(4, colN), "70.000");
}

// Less the orientation of 80, the azimuths 350, 50 and 150 give readings of 270, 370 and 70. The
// circle passes zero between P2 and P3, yet each angle between neighbours must still be 100.
TEST_F(TIntersections, StationResectionFromThreeReadingsAcrossZero)
{
    // Station (50, 50), orientation 80: readings of P1 (0, 100), P2 (100, 100), P3 (100, 0).
    const double pts[3][2] = {{0, 100}, {100, 100}, {100, 0}};
    // Rows count from 1 in both callbacks, hence row - 1 into the table.
    auto point = [&](int row) { return foundation::TRpoint{pts[row - 1][0], pts[row - 1][1], 8.5}; };
    auto reading = [&](int row) {
        foundation::TSurveyReading r;
        r.horizontalReading = foundation::NormalizeGon(foundation::AzimuthGon(50, 50, pts[row - 1][0], pts[row - 1][1]) - 80);
        r.zenith = 100;
        // A zenith of 100 gon is a level sight, so the slope distance equals the plane distance.
        // The station height is then the point's 8.5 plus the prism's 1.5, the 10 expected below.
        r.slopeDistance = std::hypot(pts[row - 1][0] - 50, pts[row - 1][1] - 50);
        r.prismHeight = 1.5;
        return r;
    };
    // The script is queued before ResectStation is called, because the call returns only when its
    // dialog has been closed.
    dialogs.expectForm("Dialogo_intersezione_inversa", [](QDialog &d) {
        testsupport::FormDriver drive(&d);
        for (const char *name : {"P1", "P2", "P3"})
            drive.chooseItem("ScrollPunto1", name);
        EXPECT_EQ(drive.text("Label_P3"), "P3:P3");
        drive.click("SpeedButton1");
        EXPECT_EQ(drive.text("angp1p2"), "P1^P2= 100.00000");
        EXPECT_EQ(drive.text("Errore_label"), "Errore= 0.000");
        EXPECT_EQ(drive.text("Ang_orient"), "Azimut= 80.00000");
        drive.click("BitBtn2");
    });
    double E, N, Q, o;
    ASSERT_TRUE(ResectStation({"P1", "P2", "P3"}, E, N, Q, o, point, reading, nullptr));
    // The fields hold 5 decimals of gon and millimetres.
    EXPECT_NEAR(E, 50, 1e-3);
    EXPECT_NEAR(N, 50, 1e-3);
    EXPECT_NEAR(Q, 10, 1e-3);
    EXPECT_NEAR(o, 80, 1e-4);

    // Two readings on the same direction: refused with the sequence message, nothing returned.
    auto same = [&](int row) {
        foundation::TSurveyReading r = reading(row);
        r.horizontalReading = 10;
        return r;
    };
    dialogs.expectForm("Dialogo_intersezione_inversa", [this](QDialog &d) {
        testsupport::FormDriver drive(&d);
        for (const char *name : {"P1", "P2", "P3"})
            drive.chooseItem("ScrollPunto1", name);
        // Queued inside the script, just ahead of the click that raises the box.
        dialogs.expectMessage();
        drive.click("SpeedButton1");
        drive.click("BitBtn2");
    });
    EXPECT_FALSE(ResectStation({"P1", "P2", "P3"}, E, N, Q, o, point, same, nullptr));
    EXPECT_EQ(dialogs.messages().last(), "Sequenza punti non corretta");
    // E held about 50 after the first call, so 0 shows that a refused resection resets it and does
    // not leave the earlier station there.
    EXPECT_EQ(E, 0.0);
}
