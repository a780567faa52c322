// Acquiring from a scanner through the real SANE library and its "test" backend, configured in
// a folder of the test's own; the pictures are compared with what scanimage reads from the same
// device.
#include "cadserver/engine/Scanners.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "cadserver/window/dialogo_Scanner.h"
#include "support/core/pinlibrary.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvast;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

// What varies between tests in the backend's configuration. The defaults describe a working grey
// scanner, and tests fill the fields by position or by name, so their order matters. With backend
// false no backend is listed and no device is found.
struct TSaneSettings {
    QString mode = QStringLiteral("Gray");
    QString picture = QStringLiteral("Grid");
    bool threePass = false;
    QString status = QStringLiteral("Default");
    bool backend = true;
};

// SANE_CONFIG_DIR at a folder holding dll.conf and test.conf for the duration of a test.
class SaneScanner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test's body from running, so machines without the tool
        // report a skip and not a failure.
        if (QStandardPaths::findExecutable(QStringLiteral("scanimage")).isEmpty())
            GTEST_SKIP() << "scanimage (sane-utils) is not installed";
        testsupport::pinSaneBackend("test");
        saved = qgetenv("SANE_CONFIG_DIR");
        // Set in the process environment, so the library loaded here and the scanimage child
        // process, which inherits it, read the same configuration.
        qputenv("SANE_CONFIG_DIR", dir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // The raster test points the library name at a file that does not exist. The name is
        // global, so it has to be put back for the tests that follow.
        scanners::SetLibraryName(QStringLiteral("libsane.so.1"));
        if (saved.isEmpty())
            qunsetenv("SANE_CONFIG_DIR");
        else
            qputenv("SANE_CONFIG_DIR", saved);
    }
    // Writes both files anew, so a test can call it again to change the scanner between
    // acquisitions. Two devices are configured, which is why the chooser lists test:0 and test:1.
    void configure(const TSaneSettings &s)
    {
        testsupport::writeBytes(dir.filePath(QStringLiteral("dll.conf")), s.backend ? "test\n" : "");
        const QString conf = QStringLiteral(
                                 "number_of_devices 2\nmode \"%1\"\ndepth 8\nhand-scanner false\nthree-pass %2\n"
                                 "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
                                 "resolution 50.0\ntest-picture \"%3\"\ninvert-endianess false\nread-limit false\n"
                                 "read-limit-size 1\nread-delay false\nread-delay-duration 1000\nread-status-code \"%4\"\n"
                                 "fuzzy-parameters false\nppl-loss 0\nnon-blocking false\nselect-fd false\n"
                                 "enable-test-options false\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
                                 "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n")
                                 .arg(s.mode, s.threePass ? QStringLiteral("true") : QStringLiteral("false"), s.picture,
                                      s.status);
        testsupport::writeBytes(dir.filePath(QStringLiteral("test.conf")), conf.toUtf8());
    }
    // What scanimage reads from the device, as a PNM file.
    static QByteArray scanimage(const QString &device)
    {
        QProcess p;
        p.start(QStringLiteral("scanimage"), {QStringLiteral("-d"), device, QStringLiteral("--format=pnm")});
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }
    // The same header, then the picture's samples: grey from a P5 file's one channel, else RGB.
    static QByteArray asPnm(const QByteArray &reference, const QImage &image)
    {
        // The header's length is found by taking the sample bytes off the end: a 10 by 4 grey
        // picture removes 40 bytes, a colour one 120. What stays is the header, so the comparison
        // rests on the samples and on the picture's size.
        const bool grey = reference.startsWith("P5");
        QByteArray out = reference.left(reference.size() - qsizetype(image.width()) * image.height() * (grey ? 1 : 3));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // pixel() converts from whatever format the image is stored in, so the comparison
                // does not depend on it. For a grey pixel the three channels are equal and red
                // stands for all of them.
                const QRgb c = image.pixel(x, y);
                out.append(char(qRed(c)));
                if (!grey) {
                    out.append(char(qGreen(c)));
                    out.append(char(qBlue(c)));
                }
            }
        return out;
    }

    // The user's answers in the scanner window: a script for it, run when it opens.
    static void inScannerWindow(ScriptedDialogs &d, const std::function<void(FormDriver &)> &script)
    {
        // The script is captured by value because it runs later, when the window opens, after this
        // function has returned. Anything the script itself holds by reference must still live
        // then.
        d.expectForm(QStringLiteral("DialogoScanner"), [script](QDialog &w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Scanners"));
            FormDriver dd(&w);
            script(dd);
        });
    }
    // The source chooser: the row to take (-1: cancel); the sources it listed are kept.
    void chooser(ScriptedDialogs &d, int row)
    {
        d.expectForm(QStringLiteral("DialogoSorgenti"), [this, row](QDialog &w) {
            FormDriver dd(&w);
            auto *list = dd.find<QListWidget>(QStringLiteral("ListaSorgenti"));
            // The fixture's list is reused by each chooser in a test, and the case without devices
            // relies on it being emptied here.
            listed.clear();
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            // Read before pickRow() changes the selection, so it shows what the program had
            // selected and not the script's choice.
            preselected = list->currentRow();
            if (row < 0) {
                dd.click(QStringLiteral("CancelBtn"));
                return;
            }
            dd.pickRow(QStringLiteral("ListaSorgenti"), row);
            dd.click(QStringLiteral("OKBtn"));
        });
    }

    QTemporaryDir dir;
    QByteArray saved;
    QStringList listed;
    // Differs from -1, which currentRow() gives for a list without a selection, so a chooser that
    // never opened can be told from one with nothing preselected.
    int preselected = -2;
};

} // namespace

TEST_F(SaneScanner, AcquiredPicturesEqualWhatScanimageReads)
{
    const struct {
        const char *name;
        TSaneSettings settings;
    } cases[] = {
        {"grey grid", {QStringLiteral("Gray"), QStringLiteral("Grid"), false}},
        {"colour pattern", {QStringLiteral("Color"), QStringLiteral("Color pattern"), false}},
        {"three-pass colour pattern", {QStringLiteral("Color"), QStringLiteral("Color pattern"), true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.settings);
        const QByteArray reference = scanimage(QStringLiteral("test:0"));
        // Rules out an empty match: with no reference and a null picture, asPnm() would return an
        // empty array equal to the reference.
        ASSERT_GT(reference.size(), 1000);
        QImage picture;
        ScriptedDialogs d;
        inScannerWindow(d, [](FormDriver &w) {
            w.click(QStringLiteral("Butt_acquisici"));
            w.click(QStringLiteral("Butt_esci"));
        });
        chooser(d, 0);
        EXPECT_TRUE(AcquireScannerImage(&picture));
        EXPECT_TRUE(d.allUsed());
        EXPECT_EQ(listed, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
        // Compares whole files inside EXPECT_TRUE, so a mismatch reports the failed condition
        // without printing the bytes.
        EXPECT_TRUE(asPnm(reference, picture) == reference);
        EXPECT_FALSE(scanners::ManagerOpen());
    }
}

TEST_F(SaneScanner, TheChoiceIsKeptWhenTheChooserIsCancelledAndSuccessNeedsAnImage)
{
    configure({});
    QImage picture;
    ScriptedDialogs d;
    // Choose the second source, close without acquiring: no success, picture untouched.
    inScannerWindow(d, [](FormDriver &w) {
        w.click(QStringLiteral("Butt_seleziona"));
        w.click(QStringLiteral("Butt_esci"));
    });
    chooser(d, 1);
    EXPECT_FALSE(AcquireScannerImage(&picture));
    EXPECT_TRUE(picture.isNull());
    // The chosen source outlives the scanner window and the call, and the next acquisition below
    // starts from it.
    EXPECT_EQ(scanners::SourceName(), QStringLiteral("test:1"));

    // Acquire with the chooser cancelled: the kept source, preselected, is used.
    inScannerWindow(d, [](FormDriver &w) {
        w.click(QStringLiteral("Butt_acquisici"));
        w.click(QStringLiteral("Butt_esci"));
    });
    chooser(d, -1);
    EXPECT_TRUE(AcquireScannerImage(&picture));
    // Row 1 is test:1, the source kept from the first call. Cancelling the chooser leaves it in
    // force and does not stop the acquisition.
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(scanners::SourceName(), QStringLiteral("test:1"));
    EXPECT_FALSE(picture.isNull());

    // An image, but the window closed by its frame: no success.
    QImage other;
    inScannerWindow(d, [](FormDriver &w) {
        w.click(QStringLiteral("Butt_acquisici"));
        // Here the window goes without Butt_esci being clicked. The acquisition alone is not
        // enough: the same steps ended with that button succeed above.
        w.root()->close();
    });
    chooser(d, 0);
    EXPECT_FALSE(AcquireScannerImage(&other));
    EXPECT_TRUE(d.allUsed());
    // No window is scripted for this call; without a picture to fill it has to return false on its
    // own.
    EXPECT_FALSE(AcquireScannerImage(nullptr));
}

TEST_F(SaneScanner, FailuresAreReportedWithTheCallAndTheCondition)
{
    // A jammed feeder while reading: the transfer's error; the source stays open until the
    // window closes, and a second acquisition is refused meanwhile.
    TSaneSettings jammed;
    jammed.status = QStringLiteral("SANE_STATUS_JAMMED");
    configure(jammed);
    QImage picture;
    ScriptedDialogs d;
    // The script holds d by reference so that it can announce each box just before the click that
    // raises it. By then the chooser's answer is already queued, which matches the order in which
    // they open.
    inScannerWindow(d, [&d](FormDriver &w) {
        d.expectMessage();
        w.click(QStringLiteral("Butt_acquisici"));
        EXPECT_TRUE(scanners::SourceOpen());
        // The second click brings no further chooser, just the refusal, because the source is
        // still open from the failed transfer.
        d.expectMessage();
        w.click(QStringLiteral("Butt_acquisici"));
        w.click(QStringLiteral("Butt_esci"));
    });
    chooser(d, 0);
    EXPECT_FALSE(AcquireScannerImage(&picture));
    EXPECT_TRUE(picture.isNull());
    // Closing the window has to release source and manager after a failure too, or the next
    // acquisition would be refused in the same way.
    EXPECT_FALSE(scanners::SourceOpen());
    EXPECT_FALSE(scanners::ManagerOpen());
    EXPECT_EQ(d.messages(), (QStringList{QStringLiteral("DS Error at sane_read:\rTransfer failed because of a feeder error"),
                                         QStringLiteral("Source must not be open")}));

    // No device: an empty chooser, then the user is told in words (mended: an English box named
    // the library's call and the manager's condition 3).
    configure({.backend = false});
    ScriptedDialogs none;
    inScannerWindow(none, [&none](FormDriver &w) {
        none.expectMessage();
        w.click(QStringLiteral("Butt_acquisici"));
        w.click(QStringLiteral("Butt_esci"));
    });
    chooser(none, -1);
    EXPECT_FALSE(AcquireScannerImage(&picture));
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_EQ(none.messages(),
              QStringList{QStringLiteral("Nessuno scanner trovato: collegare lo scanner o la fotocamera e riprovare")});

    // Calls out of order.
    EXPECT_THROW(scanners::SelectSource(nullptr), ETwainError);
    try {
        scanners::EnableSource();
        // Reached when nothing was thrown. The try block is used in place of EXPECT_THROW because
        // the message is checked as well.
        ADD_FAILURE() << "no error";
    } catch (const ETwainError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("DS must be open"));
    }

    // Condition texts by status, and one outside the table.
    EXPECT_EQ(scanners::TwainConditionText(scanners::ConditionOfSaneStatus(10)),
              QStringLiteral("Not enough memory to complete operation."));
    // Statuses and conditions are separate numberings that overlap: status 4 maps to condition 10,
    // while 10 is also a status. A raw status must go through this mapping before a text is looked
    // up.
    EXPECT_EQ(scanners::ConditionOfSaneStatus(4), 10);
    EXPECT_EQ(scanners::ConditionOfSaneStatus(1), 13);
    EXPECT_EQ(scanners::ConditionOfSaneStatus(7), 20);
    EXPECT_EQ(scanners::ConditionOfSaneStatus(11), 16);
    EXPECT_EQ(scanners::ConditionOfSaneStatus(3), 1);
    // An unknown condition is shown in hexadecimal, padded to four digits, so 0x105 reads 0105.
    EXPECT_EQ(scanners::TwainConditionText(0x105), QStringLiteral("Unknown Condition 0105"));
}

TEST_F(SaneScanner, TheCadWindowTakesTheScannedPageAsItsRasterOrKeepsItClosed)
{
    configure({QStringLiteral("Color"), QStringLiteral("Color pattern"), false});
    const QByteArray reference = scanimage(QStringLiteral("test:0"));
    std::unique_ptr<TFormcad> form(TFormcad::CreateHosted(nullptr, false, 0));
    form->resize(900, 700);
    form->SetWindowBounds(0, 0, 900, 700);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *tab = form->findChild<QWidget *>(QStringLiteral("TabRaster"));
    // Brings the raster page to the front so that its button can be clicked. A page's direct
    // parent is the tab widget's inner stack, so the search climbs until it meets the QTabWidget
    // itself.
    for (QWidget *p = tab->parentWidget(); p; p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
            tabs->setCurrentWidget(tab);
            break;
        }
    Tcadeng &e = form->Engine();
    // Switched on first, so that the 0 expected after the scan proves the acquisition turned it
    // off.
    e.ShowGrid = 1;
    ScriptedDialogs d;
    inScannerWindow(d, [](FormDriver &w) {
        w.click(QStringLiteral("Butt_acquisici"));
        w.click(QStringLiteral("Butt_esci"));
    });
    chooser(d, 0);
    // The whole acquisition runs inside this click, so both windows had to be scripted before it.
    FormDriver(form.get()).click(QStringLiteral("butt_sorgente"));
    EXPECT_TRUE(d.allUsed());
    EXPECT_TRUE(asPnm(reference, e.Raster) == reference);
    EXPECT_EQ(e.ShowRaster, 1);
    EXPECT_EQ(e.ShowGrid, 0);
    // The raster is placed with its origin at the left edge of the drawing's world.
    EXPECT_DOUBLE_EQ(e.RasterOrigin.x, e.WorldMin.x);

    // The library missing: its message, and the raster closed.
    scanners::SetLibraryName(QStringLiteral("libsane-not-here.so.9"));
    // No windows are scripted this time, as the failure is reported in the message hint. The
    // raster from the first scan is dropped and not left showing.
    FormDriver(form.get()).click(QStringLiteral("butt_sorgente"));
    EXPECT_EQ(form->MessageHint()->Text(), QStringLiteral("SANE library couldn't be loaded"));
    EXPECT_TRUE(e.Raster.isNull());
    EXPECT_EQ(e.ShowRaster, 0);
}
