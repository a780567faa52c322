// A surveyor's job on the real module: a scanned map (PNG) loaded behind the drawing,
// georeferenced on three known points, drawn on, kept in the settings file; then a page taken
// from the SANE test scanner. The user works the module's own dialogs as they come up.
#include "cadserver/api/IComKelvast.h"
#include "platform/widgets/winmsg.h"
#include "support/core/pinlibrary.h"
#include "support/core/testsupport.h"
#include "support/gui/kelvastmodule.h"
#include "support/gui/pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

using namespace kelvast;

namespace raster_job {

// The user in front of the module's modal windows: each kind has its script, told how many
// times that window was met before.
class TUser
{
public:
    TUser() { m_timer = watch(); }
    ~TUser() { delete m_timer; }
    std::map<QString, std::function<void(QWidget *, int)>> scripts;
    std::map<QString, int> seen;
    QStringList boxes;

private:
    // A timer does not fire again while its own slot runs: a window a script opens is watched
    // by a timer of its own.
    QTimer *watch()
    {
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [this] { look(); });
        timer->start();
        return timer;
    }
    void look()
    {
        // The modal window on top; the offscreen platform does not always report it as the
        // active modal widget, so the shown modal windows are looked at too.
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || m_busy.contains(w)) {
            w = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->isModal() && !m_busy.contains(top))
                    w = top;
        }
        if (!w)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes.append(box->text());
            box->accept();
            return;
        }
        const QString name = qobject_cast<QFileDialog *>(w) ? QStringLiteral("QFileDialog") : w->objectName();
        const auto script = scripts.find(name);
        if (script == scripts.end())
            return;
        m_busy.insert(w);
        QTimer *nested = watch();
        script->second(w, seen[name]++);
        delete nested;
        m_busy.remove(w);
    }
    QTimer *m_timer = nullptr;
    QSet<QWidget *> m_busy;
};

// The raster's placement as the settings file keeps it: its last 33 bytes are the origin x, y,
// z and the scale (little-endian doubles) and the display switch.
struct TPlacement {
    double x = 0, y = 0, scale = 0;
    int shown = -1;
};

TPlacement placementIn(const QString &wcp)
{
    const QByteArray bytes = testsupport::readBytes(wcp);
    TPlacement p;
    if (bytes.size() < 33)
        return p;
    const char *tail = bytes.constData() + bytes.size() - 33;
    std::memcpy(&p.x, tail, 8);
    std::memcpy(&p.y, tail + 8, 8);
    std::memcpy(&p.scale, tail + 24, 8);
    p.shown = tail[32];
    return p;
}

void setField(QWidget *dialog, const char *name, double value)
{
    auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(value, 'f', 6));
}

} // namespace raster_job

using namespace raster_job;

TEST(RasterJob, ScannedMapGeoreferencedDrawnOnAndKeptThenAPageFromTheScanner)
{
    if (QStandardPaths::findExecutable(QStringLiteral("scanimage")).isEmpty())
        GTEST_SKIP() << "scanimage (sane-utils) is not installed";
    platform::TComPtr<IComKelvast> cad;
    ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
    QTemporaryDir work;
    QWidget host;
    QWidget *cadWindow = nullptr;
    ASSERT_TRUE(testsupport::OpenKelvastWindow(cad.get(), host, cadWindow));
    auto *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    const auto type = [&](const QString &text) {
        QTest::keyClicks(line->lineEdit(), text);
        QTest::keyClick(line->lineEdit(), Qt::Key_Return);
    };
    const QString wcp = work.filePath(QStringLiteral("lavoro.WCP"));
    const auto keep = [&] {
        EXPECT_EQ(cad->Salva_leggi_WCP(wcp, 1), platform::S_OK);
        return placementIn(wcp);
    };
    QString hint;
    TUser user;

    // 1. The scanned map, 200 x 100 pixels, opened from the raster bar.
    const QImage map = testsupport::PatternPicture(200, 100);
    const QString mapFile = work.filePath(QStringLiteral("mappa.png"));
    ASSERT_TRUE(map.save(mapFile, "PNG"));
    user.scripts[QStringLiteral("QFileDialog")] = [&](QWidget *w, int) {
        auto *files = static_cast<QFileDialog *>(w);
        // Chosen without waiting for the folder view to be filled, as a typed name is.
        files->setDirectory(QFileInfo(mapFile).absolutePath());
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QFileInfo(mapFile).fileName());
        QTest::keyClick(name, Qt::Key_Return);
    };
    ASSERT_EQ(cad->EseguiClickToolbar(5, 0, &hint), platform::S_OK);
    EXPECT_EQ(hint, QStringLiteral("Apri un file raster"));
    const TPlacement fitted = keep();
    EXPECT_EQ(fitted.shown, 1);
    ASSERT_GT(fitted.scale, 0);
    EXPECT_TRUE(testsupport::SamePixels(QImage(work.filePath(QStringLiteral("lavoro.PNG"))), map));

    // 2. Georeferenced on three known points picked on the map: pixels (20, 79), (120, 79) and
    // (20, 29) from the top, whose real coordinates are 200 m apart from (1000, 2000).
    const double s = fitted.scale;
    const auto at = [&](double c, double up) {
        return QString::number(fitted.x + c * s, 'f', 9) + QLatin1Char(',') + QString::number(fitted.y + up * s, 'f', 9);
    };
    user.scripts[QStringLiteral("Dialogo_Raster")] = [&](QWidget *d, int) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Gestione Raster"));
        setField(d, "editXf1", 1000);
        setField(d, "editYf1", 2000);
        setField(d, "editXf2", 1200);
        setField(d, "editYf2", 2000);
        setField(d, "editXf3", 1000);
        setField(d, "editYf3", 2100);
        QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("ButtApplica")), Qt::LeftButton);
    };
    ASSERT_EQ(cad->EseguiClickToolbar(5, 6, &hint), platform::S_OK);
    type(at(20, 20));
    type(at(120, 20));
    type(at(20, 70));
    type(QString());
    EXPECT_EQ(user.seen[QStringLiteral("Dialogo_Raster")], 1);
    const TPlacement placed = keep();
    EXPECT_NEAR(placed.scale, 2, 1e-6);
    EXPECT_NEAR(placed.x, 960, 1e-5);
    EXPECT_NEAR(placed.y, 1960, 1e-5);
    EXPECT_TRUE(testsupport::SamePixels(QImage(work.filePath(QStringLiteral("lavoro.PNG"))), map));

    // 3. Drawn on it: a line between two of the known points.
    int32_t handle = 0;
    EXPECT_EQ(cad->traccia_retta(1000, 2000, 0, 1200, 2000, 0, 1, 0, &handle), platform::S_OK);
    EXPECT_GT(handle, 0);

    // 4. The settings read back after the raster was closed bring map and placement back.
    ASSERT_EQ(cad->EseguiClickToolbar(5, 2, &hint), platform::S_OK);
    ASSERT_EQ(cad->Salva_leggi_WCP(wcp, 0), platform::S_OK);
    const TPlacement back = keep();
    EXPECT_NEAR(back.scale, 2, 1e-6);
    EXPECT_NEAR(back.x, 960, 1e-5);
    EXPECT_EQ(back.shown, 1);

    // 5. A colour page from the SANE test scanner replaces the map.
    QTemporaryDir sane;
    testsupport::writeBytes(sane.filePath(QStringLiteral("dll.conf")), "test\n");
    testsupport::writeBytes(sane.filePath(QStringLiteral("test.conf")),
                            "number_of_devices 1\nmode \"Color\"\ndepth 8\nhand-scanner false\nthree-pass false\n"
                            "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
                            "resolution 50.0\ntest-picture \"Color pattern\"\ninvert-endianess false\nread-limit false\n"
                            "read-limit-size 1\nread-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\n"
                            "fuzzy-parameters false\nppl-loss 0\nnon-blocking false\nselect-fd false\n"
                            "enable-test-options false\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
                            "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
    testsupport::pinSaneBackend("test");
    const QByteArray savedSane = qgetenv("SANE_CONFIG_DIR");
    qputenv("SANE_CONFIG_DIR", sane.path().toLocal8Bit());
    const testsupport::ScopeGuard restore([savedSane] {
        if (savedSane.isEmpty())
            qunsetenv("SANE_CONFIG_DIR");
        else
            qputenv("SANE_CONFIG_DIR", savedSane);
    });
    QProcess scanimage;
    scanimage.start(QStringLiteral("scanimage"), {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--format=pnm")});
    ASSERT_TRUE(scanimage.waitForFinished(20000));
    const QImage page = QImage::fromData(scanimage.readAllStandardOutput(), "PPM");
    ASSERT_FALSE(page.isNull());
    user.scripts[QStringLiteral("DialogoScanner")] = [](QWidget *d, int) {
        QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("Butt_acquisici")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("Butt_esci")), Qt::LeftButton);
    };
    user.scripts[QStringLiteral("DialogoSorgenti")] = [](QWidget *d, int) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("ListaSorgenti"));
        EXPECT_EQ(list->count(), 1);
        QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    };
    ASSERT_EQ(cad->EseguiClickToolbar(5, 7, &hint), platform::S_OK);
    EXPECT_EQ(user.seen[QStringLiteral("DialogoScanner")], 1);
    keep();
    EXPECT_TRUE(testsupport::SamePixels(QImage(work.filePath(QStringLiteral("lavoro.PNG"))), page));
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();
}
