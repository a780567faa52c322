// The raster controls of the CAD window driven as a user does: the raster bar's buttons, points
// typed on the command line, the file dialog, the set-scale and raster dialogs through the
// dialog seam.
#include "cadserver/engine/PngCodec.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/cad_utility.h"
#include "platform/core/folders.h"
#include "support/core/testsupport.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "support/gui/formdriver.h"
#include "support/gui/pictures.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;
using testsupport::PatternPicture;
using testsupport::SamePixels;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

// A message box answered with that button.
dialogs::Answer pressed(int button)
{
    // Accepted is set whatever the button, so No also reaches the form as an answer that was
    // given, not as a dialog left without one.
    dialogs::Answer a;
    a.accepted = true;
    a.button = button;
    return a;
}

// Brings the raster page to the front before each test and gives the tests two shortcuts: clicking
// a button by its object name, and putting a picture straight into the engine.
class CadRaster : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        CadWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this test
        // the code below would go on to use a form that may not have been built.
        if (HasFatalFailure())
            return;
        auto *raster = form->findChild<QWidget *>(QStringLiteral("TabRaster"));
        // A page's direct parent is the tab widget's inner stack, not the QTabWidget itself, so
        // the search climbs the parents until the cast succeeds and stops at the nearest one.
        for (QWidget *p = raster->parentWidget(); p; p = p->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
                tabs->setCurrentWidget(raster);
                break;
            }
    }

    void clickButton(const char *name) { FormDriver(form.get()).click(QString::fromLatin1(name)); }

    // A picture shown at (0, 0) with one unit per pixel.
    void showPicture(const QImage &image)
    {
        // Writes the engine's fields directly, without the file dialog and its fit to the window,
        // so the tests can work out origins and scales by hand from (0, 0) and 1.
        Tcadeng &e = form->Engine();
        e.Raster = image;
        e.ShowRaster = 1;
        e.RasterOrigin = {0, 0, 0};
        e.RasterScale = 1;
    }
};

} // namespace

// Loads two good files, then tries two unreadable ones and a cancelled dialog against the picture
// left by the last good load, and closes the raster at the end because the earlier checks still
// need it.
TEST_F(CadRaster, PicturesAreReadFromFilesOrRefusedLeavingTheRasterAsItWas)
{
    QTemporaryDir dir;
    const QImage picture = PatternPicture(40, 30);
    // One extension is in capitals and the other in small letters, so both spellings go through
    // the loader.
    const QString png = dir.filePath(QStringLiteral("mappa.PNG")), bmp = dir.filePath(QStringLiteral("foto.bmp"));
    testsupport::writeBytes(png, EncodePngNoneAverage(picture));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    Tcadeng &e = form->Engine();
    ScriptedDialogs dialogs;
    for (const QString &name : {png, bmp}) {
        SCOPED_TRACE(name.toStdString());
        // Each round starts with no raster and the grid on. Otherwise the second file would pass
        // on the picture and switches left by the first.
        e.CloseRaster();
        e.ShowGrid = 1;
        // The answer is queued before the click, because the dialog opens and is answered while
        // the click is still being handled.
        dialogs.expectFile(name, 1);
        clickButton("LeggiBMPbutt");
        const dialogs::Request &asked = dialogs.shown().last();
        // Only the kinds that are read are offered.
        EXPECT_EQ(asked.filter, QStringLiteral("IMMAGINI (*.BMP,*.JPG,*.JPEG,*.PNG)|*.BMP;*.JPG;*.JPEG;*.PNG"));
        EXPECT_TRUE(SamePixels(e.Raster, picture));
        EXPECT_EQ(e.ShowGrid, 0);
        EXPECT_EQ(e.ShowRaster, 1);
        // Fitted to the window: its lower corner, the picture a little inside the window.
        EXPECT_DOUBLE_EQ(e.RasterOrigin.x, e.WorldMin.x);
        EXPECT_DOUBLE_EQ(e.RasterOrigin.y, e.WorldMin.y);
        // 44 and 33 are the 40 x 30 pixels plus a tenth, and the larger ratio wins. In a window of
        // 88 x 66 units both ratios are 2, so the 40 pixels cover 80 of the 88 units.
        EXPECT_NEAR(e.RasterScale,
                    std::max((e.WorldMax.x - e.WorldMin.x) / 44.0, (e.WorldMax.y - e.WorldMin.y) / 33.0), 1e-9);
    }

    // A metafile (not offered, no reader here) and a damaged picture: the loader's message, and the raster, its switches and its placement as they were.
    const QString emf = dir.filePath(QStringLiteral("tavola.EMF")), bad = dir.filePath(QStringLiteral("rotto.jpg"));
    testsupport::writeBytes(emf, QByteArray(200, '\1'));
    testsupport::writeBytes(bad, "not a picture");
    // The good loads left the grid off; it goes back on so that a refused load which still
    // switched it off would be noticed.
    e.ShowGrid = 1;
    const TRpoint origin = e.RasterOrigin;
    const double scale = e.RasterScale;
    const struct {
        QString file, message;
    } refused[] = {
        {emf, QStringLiteral("Impossibile leggere l'immagine ") + emf},
        {bad, QStringLiteral("Impossibile leggere l'immagine ") + bad},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.file.toStdString());
        dialogs.expectFile(r.file, 1);
        clickButton("LeggiBMPbutt");
        EXPECT_EQ(form->MessageHint()->Text(), r.message);
        EXPECT_TRUE(SamePixels(e.Raster, picture));
        EXPECT_EQ(e.ShowGrid, 1);
        EXPECT_EQ(e.RasterOrigin.x, origin.x);
        EXPECT_EQ(e.RasterScale, scale);
    }
    // Cancelling the file dialog changes nothing either.
    dialogs.expectFile(QString(), 1);
    clickButton("LeggiBMPbutt");
    EXPECT_TRUE(SamePixels(e.Raster, picture));
    EXPECT_TRUE(dialogs.allUsed());

    clickButton("CloseBMPbutt");
    EXPECT_TRUE(e.Raster.isNull());
    EXPECT_EQ(e.ShowRaster, 0);
}

// Runs three commands that each take two typed points. Scale and origin are put back after the
// first two, so every expected number starts from one unit per pixel at (0, 0).
TEST_F(CadRaster, RescaleMoveAndTurnTheRasterOnPickedPoints)
{
    Tcadeng &e = form->Engine();
    showPicture(PatternPicture(100, 50));
    e.DimScale = 1;

    // Rescale: a segment measured 5 that should be 10 doubles the size of a pixel.
    ScriptedDialogs dialogs;
    // The handler runs once the second point has been typed. The points (0,0) and (3,4) are 5
    // apart, the length the dialog must offer; entering 10 gives a factor 10 / 5 = 2 on the scale
    // of 1.
    dialogs.expectForm(QStringLiteral("Dialogo_setta_Scala"), [](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_EQ(dd.text(QStringLiteral("Edit_lung")), QStringLiteral("5.00"));
        dd.setText(QStringLiteral("Edit_lung"), QStringLiteral("10"));
        dd.click(QStringLiteral("BitBtn1"));
    });
    clickButton("ScalaBmpButt");
    EXPECT_TRUE(printed(QStringLiteral("Command: SCALARASTER")));
    EXPECT_EQ(shown(), QStringLiteral("Primo punto segmento base :"));
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(shown(), QStringLiteral("Secondo punto segmento base :"));
    typeLine(QStringLiteral("3,4"));
    EXPECT_DOUBLE_EQ(e.RasterScale, 2);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_TRUE(dialogs.allUsed());
    // The turn below counts its centre in pixels and units alike, which holds at a scale of 1.
    e.RasterScale = 1;

    // Move: by the vector from the current to the new position.
    clickButton("TraslaBMPbutt");
    EXPECT_TRUE(printed(QStringLiteral("Command:PANRASTER")));
    EXPECT_EQ(shown(), QStringLiteral("Posizione corrente :"));
    typeLine(QStringLiteral("1,1"));
    EXPECT_EQ(shown(), QStringLiteral("Nuova posizione :"));
    typeLine(QStringLiteral("4,5"));
    // (4,5) minus (1,1) is (3,4), added to an origin of (0, 0).
    EXPECT_DOUBLE_EQ(e.RasterOrigin.x, 3);
    EXPECT_DOUBLE_EQ(e.RasterOrigin.y, 4);
    e.RasterOrigin = {0, 0, 0};

    // Turn: a vertical picked vector becomes the horizontal; 100 x 50 becomes 50 x 100 about the
    // same centre (49, 24).
    clickButton("ruotaBMPbutt");
    EXPECT_TRUE(printed(QStringLiteral("Command:ROTATION_RASTER")));
    EXPECT_EQ(shown(), QStringLiteral("Inizio vettore X :"));
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(shown(), QStringLiteral("Fine Vettore X :"));
    // The direction counts, not the length: 7 units straight up ask for a quarter turn, which
    // swaps width and height.
    typeLine(QStringLiteral("0,7"));
    EXPECT_EQ(e.Raster.width(), 50);
    EXPECT_EQ(e.Raster.height(), 100);
    // Centres are counted in whole pixels: (100-1)/2 = 49 and (50-1)/2 = 24 before the turn, 24
    // and 49 after it. The origin must therefore move to (25, -25) to keep the centre in place.
    EXPECT_DOUBLE_EQ(e.RasterOrigin.x + 24, 49);
    EXPECT_DOUBLE_EQ(e.RasterOrigin.y + 49, 24);
    EXPECT_EQ(form->InputActive(), 0);
}

// Every case picks the same three points; what changes is the real position of the third, whether
// deformation is ticked and how the dialog is answered.
TEST_F(CadRaster, GeoreferencingOnKnownPointsThroughTheRasterDialog)
{
    Tcadeng &e = form->Engine();
    const QImage picture = PatternPicture(100, 50);
    const QString refused = QStringLiteral("Non e stato possibile effettuare l adattemento");
    // Picked at (10, 10), (20, 10), (10, 30); the real points twice as far apart, from (100, 100).
    struct Case {
        const char *name;
        // Without the tick the third real point has no effect: the first case leaves it at (0, 0)
        // and still gets the plain two-point fit.
        bool deform;
        // At scale 2 the third point, picked 20 above the first, belongs 40 above it, at (100,
        // 140). Placing it at (100, 142) makes 42 instead of 40, a deformation of 2 / 40 = 5%
        // along Y. (140, 100) lies on the line through the other two, so no fit exists.
        double r3x, r3y;
        int confirm;          // answer to the deformation report (0: no report expected)
        bool apply;           // the fit is taken; otherwise, after the refusal, "Annulla"
        // Deformation along X, along Y and the angle, separated by bars. Null skips the comparison
        // of the text, even where the report itself is expected, as in the collinear case.
        const char *report;   // the report's numbers
    } cases[] = {
        {"two-point fit", false, 0, 0, 0, true, nullptr},
        {"annulla", false, 0, 0, 0, false, nullptr},
        {"third point already in place", true, 100, 140, dialogs::Yes, true, "0.00|0.00|0.000000"},
        {"deformation refused", true, 100, 142, dialogs::No, false, "0.00|5.00|0.000000"},
        {"collinear known points", true, 140, 100, dialogs::Yes, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also resets origin and scale, which an applied case leaves at (80, 80) and 2.
        showPicture(picture);
        // A new script for each case, so that its messages and the check for unused answers don't
        // mix with those of the case before.
        ScriptedDialogs dialogs;
        dialogs.expectForm(QStringLiteral("Dialogo_Raster"), [&](QDialog &d) {
            FormDriver dd(&d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Gestione Raster"));
            // Three points were picked, so the fields of the fourth stay hidden.
            EXPECT_FALSE(dd.find<QWidget>(QStringLiteral("editXf4"))->isVisible());
            dd.setText(QStringLiteral("editXf1"), QStringLiteral("100"));
            dd.setText(QStringLiteral("editYf1"), QStringLiteral("100"));
            dd.setText(QStringLiteral("editXf2"), QStringLiteral("120"));
            dd.setText(QStringLiteral("editYf2"), QStringLiteral("100"));
            dd.setText(QStringLiteral("editXf3"), QString::number(c.r3x));
            dd.setText(QStringLiteral("editYf3"), QString::number(c.r3y));
            if (c.deform)
                dd.tick(QStringLiteral("Checkdeforma"));
            // The plain cancel: Annulla is clicked before any fit is tried, so no message is
            // queued.
            if (!c.apply && !c.deform) {
                dd.click(QStringLiteral("ButtAnnulla"));
                return;
            }
            // Both messages are queued before Applica is clicked, in the order they appear: first
            // the report, then the refusal.
            if (c.confirm)
                dialogs.expect(dialogs::Kind::Message, pressed(c.confirm));
            if (!c.apply)
                dialogs.expectMessage(dialogs::Abort);
            dd.click(QStringLiteral("ButtApplica"));
            // A refused fit leaves the dialog open for another attempt; the user gives up.
            if (!c.apply) {
                EXPECT_TRUE(d.isVisible());
                dd.click(QStringLiteral("ButtAnnulla"));
            }
        });
        clickButton("AdattaBMPbutt");
        EXPECT_TRUE(printed(QStringLiteral("Command:STRECHRARASTER")));
        EXPECT_EQ(shown(), QStringLiteral("Primo punto noto :"));
        typeLine(QStringLiteral("10,10"));
        EXPECT_EQ(shown(), QStringLiteral("Secondo punto noto :"));
        typeLine(QStringLiteral("20,10"));
        EXPECT_EQ(shown(), QStringLiteral("Terzo punto noto :"));
        typeLine(QStringLiteral("10,30"));
        EXPECT_EQ(shown(), QStringLiteral("Quarto punto noto o <INVIO> :"));
        // Enter ends the step with three points.
        press(Qt::Key_Return);
        // Also fails if an expected report or refusal never came up, since its queued answer would
        // be left over.
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_EQ(form->InputActive(), 0);

        const QStringList messages = dialogs.messages();
        if (c.report) {
            const QStringList n = QString::fromLatin1(c.report).split(u'|');
            // Fatal, because first() must not be called on an empty list.
            ASSERT_FALSE(messages.isEmpty());
            EXPECT_EQ(messages.first(),
                      QStringLiteral("Sono stati calcolati i seguenti moduli di deformazione :\n"
                                     "Deformazione lungo X (%) %1\nDeformazione lungo Y (%) %2\n"
                                     "Deformazione angolare (\u00B0) %3\nVuoi effettuare l adattamento ?")
                          .arg(n[0], n[1], n[2]));
        }
        if (c.apply) {
            // Twice the scale, P1 onto R1, no turn: the same pixels.
            EXPECT_DOUBLE_EQ(e.RasterScale, 2);
            // The first point lies 10 pixels from the origin, 20 units at scale 2, so the origin
            // must be at 100 - 20 = 80 for it to land on 100.
            EXPECT_NEAR(e.RasterOrigin.x, 80, 1e-9);
            EXPECT_NEAR(e.RasterOrigin.y, 80, 1e-9);
            EXPECT_TRUE(SamePixels(e.Raster, picture));
        } else {
            // The plain cancel raises no message, so last() is read just for the cases with
            // deformation, where the refusal closes the list.
            if (c.deform) {
                EXPECT_EQ(messages.last(), refused);
            }
            // Nothing of the attempt reaches the engine.
            EXPECT_EQ(e.RasterScale, 1);
            EXPECT_EQ(e.RasterOrigin.x, 0);
            EXPECT_EQ(e.RasterOrigin.y, 0);
            EXPECT_TRUE(SamePixels(e.Raster, picture));
        }
    }
}

// With four points the dialog shows the fourth pair of fields, and a rectangle matched to one of
// equal size must come out as a pure shift.
TEST_F(CadRaster, FourthKnownPointCorrectsTheBilinearDistortion)
{
    Tcadeng &e = form->Engine();
    const QImage picture = PatternPicture(100, 50);
    showPicture(picture);
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_Raster"), [&](QDialog &d) {
        FormDriver dd(&d);
        EXPECT_TRUE(dd.find<QWidget>(QStringLiteral("editXf4"))->isVisible());
        EXPECT_EQ(dd.text(QStringLiteral("editXf4")), QStringLiteral("0.000000"));
        // The real corners go round the rectangle in the same order as the points typed below, so
        // each pair of fields matches its pick: (0, 0) to (10,10), (10, 0) to (20,10), and so on.
        const char *values[8] = {"0", "0", "10", "0", "10", "20", "0", "20"};
        const char *names[8] = {"editXf1", "editYf1", "editXf2", "editYf2", "editXf3", "editYf3", "editXf4", "editYf4"};
        for (int k = 0; k < 8; ++k)
            dd.setText(QString::fromLatin1(names[k]), QString::fromLatin1(values[k]));
        dd.tick(QStringLiteral("Checkdeforma"));
        dialogs.expect(dialogs::Kind::Message, pressed(dialogs::Yes));
        dd.click(QStringLiteral("ButtApplica"));
    });
    clickButton("AdattaBMPbutt");
    // No Enter is needed here: the fourth point ends the picking and opens the dialog.
    for (const char *p : {"10,10", "20,10", "20,30", "10,30"})
        typeLine(QString::fromLatin1(p));
    EXPECT_TRUE(dialogs.allUsed());
    // The picked rectangle 10 x 20 lands on the real one 10 x 20 at the origin: same scale, the
    // picture moved by (-10, -10) and its pixels kept.
    EXPECT_DOUBLE_EQ(e.RasterScale, 1);
    EXPECT_NEAR(e.RasterOrigin.x, -10, 1e-9);
    EXPECT_NEAR(e.RasterOrigin.y, -10, 1e-9);
    EXPECT_TRUE(SamePixels(e.Raster, picture));
}

// A small shell script plays the vectorizer and records the argument it is given; then the setting
// is pointed at a program that doesn't exist.
TEST_F(CadRaster, VectorizerGetsThePictureOrIsReportedMissing)
{
    testsupport::TProgramFolders folders;
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("mark"));
    const QString program = dir.filePath(QStringLiteral("vett"));
    // Using printf %s writes the argument without a newline, so the recorded bytes can be compared
    // with the path exactly.
    testsupport::writeBytes(program, "#!/bin/sh\nprintf %s \"$1\" > " + mark.toUtf8() + "\n");
    // Without the execute permission the script could not be started, and the first half would get
    // the message for a missing program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto configure = [](const QString &path) {
        Tconfigurazione ini;
        ini.WriteString(QStringLiteral("PROGRAMMI_ESTERNI"), QStringLiteral("Vettorizzatore"), path);
        ini.UpdateFile();
    };
    const QImage picture = PatternPicture(30, 20);
    showPicture(picture);
    ScriptedDialogs dialogs;

    configure(program);
    dialogs.expectMessage();
    clickButton("butt_Terravo");
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Per visualizzare il file vettorializzato inserire il file DXF prodotto"));
    const QString bmp = QDir(platform::userSettingsFolder()).filePath(QStringLiteral("tempbmp.bmp"));
    // The record is read as soon as the click returns, so the program must have finished by then.
    EXPECT_EQ(testsupport::readBytes(mark), bmp.toUtf8());
    EXPECT_TRUE(SamePixels(QImage(bmp, "BMP"), picture));

    // A vectorizer that cannot be started is not installed, whatever the folder holds.
    configure(dir.filePath(QStringLiteral("manca")));
    dialogs.expectMessage();
    clickButton("butt_Terravo");
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("Vettorializzatore non installato, installare una versione aggiornata di Plotra"));
    EXPECT_TRUE(dialogs.allUsed());
}
