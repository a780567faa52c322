// Metafile copies and pictures of the drawing, read back by readers of their own: a record
// walker of ours for the metafiles, `file`, ImageMagick's identify and pngcheck for the pictures.
#include "cadserver/window/D_stampa.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/ImageWriters.h"
#include "cadserver/window/cad_metafile.h"
#include "support/gui/scripteddialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kelvast;
using foundation::TRpoint;
namespace dialogs = platform::dialogs;

namespace {

// Returns standard output only. A program that does not start gives an empty string, and the exit
// code is not passed on, so callers judge by the text.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Output that is not a JSON object turns into an empty one, in which "ok" reads as false. Tests
// therefore assert "ok" before they use any other field.
QJsonObject readEmf(const QString &path)
{
    const QString out = runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TVX_TESTS_DIR "/cadserver/window/emf_check.py"), path});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// The longer side of the box takes the full 1024 and the other follows in proportion: 200 x 100
// gives 1024 * 100 / 200 = 512. The sign of a side is ignored.
TEST(ClipboardCopy, SizeFollowsTheBoxOnTheShorterScreenSide)
{
    struct Case {
        double w, h;
        int width, height;
        bool copied;
    } cases[] = {
        {200, 100, 1024, 512, true},
        {100, 200, 512, 1024, true},
        {-300, 300, 1024, 1024, true},
        {200, 0, 0, 0, false}, // no height
        {0, 200, 0, 0, false}, // no width: nothing either, not a picture 0 wide
    };
    for (const Case &c : cases) {
        // Starting from -1 shows that the zeros of the refused boxes are written by the call and
        // not left over.
        int w = -1, h = -1;
        EXPECT_EQ(ClipboardCopySize(c.w, c.h, 1024, w, h), c.copied) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// Two lines on layer 3 for each test. The tests cut out the box (0,0)-(100,50), whose 2:1 shape
// matches their picture sizes, so 400 x 200 pixels means 4 pixels per drawing unit.
class Metafile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The colours set below hold red in the low byte, which makes 0x00FFFF yellow; read as RGB
        // it would be cyan.
        engine.ResetToNewDrawing();
        (*engine.Layers)[3].setPenColour(0x00FFFF); // yellow
        (*engine.Layers)[3].setBrushColour(0x00FFFF);
        drawing::TEntityRecord r;
        // This one is the diagonal of the box; the next runs level at half its height and sticks
        // out by 50 on both sides.
        engine.AddLine({0, 0, 0}, {100, 50, 0}, 3, true, r);
        engine.AddLine({-50, 25, 0}, {150, 25, 0}, 3, true, r); // crosses the box's edges
    }
    // The file is closed when f goes out of scope, before the caller has the path, so an outside
    // program finds all the bytes written.
    QString save(const TCad_metafile &m, const char *name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m.Bytes());
        return path;
    }

    QTemporaryDir dir;
    Tcadeng engine{nullptr, 400, 300, 0, 0xFFFFFF};
};

TEST_F(Metafile, RecordsReadBackInColourAndInBlack)
{
    // Taken before the metafiles are made from this engine, to compare at the end.
    const int32_t before = engine.Entities->Count();
    const TCad_metafile colour(engine, 400, 200, false, {0, 0, 0}, {100, 50, 0});
    const TCad_metafile black(engine, 400, 200, true, {0, 0, 0}, {100, 50, 0});
    const QJsonObject c = readEmf(save(colour, "colour.emf")), b = readEmf(save(black, "black.emf"));
    ASSERT_TRUE(c.value(QStringLiteral("ok")).toBool()) << QJsonDocument(c).toJson().toStdString();
    ASSERT_TRUE(b.value(QStringLiteral("ok")).toBool()) << QJsonDocument(b).toJson().toStdString();
    // The frame (hundredths of a millimetre) holds 400 x 200 pixels at 96 per inch.
    const QJsonArray frame = c.value(QStringLiteral("frame")).toArray();
    // The frame lists left, top, right, bottom. 400 pixels are 400 * 2540 / 96 = 10583 hundredths
    // and 200 are 5291; the tolerance of 30 is little more than one pixel (26.5).
    EXPECT_NEAR(frame[2].toInt() - frame[0].toInt(), 400 * 2540 / 96, 30);
    EXPECT_NEAR(frame[3].toInt() - frame[1].toInt(), 200 * 2540 / 96, 30);
    // Yellow on paper in colour; black only in black and white (white is the background's).
    bool yellow = false;
    // One yellow pen is enough; other pens may be in the list.
    for (const QJsonValue v : c.value(QStringLiteral("pens")).toArray())
        yellow = yellow || v.toInt() == 0x00FFFF;
    EXPECT_TRUE(yellow);
    for (const char *key : {"pens", "brushes"})
        for (const QJsonValue v : b.value(QString::fromLatin1(key)).toArray())
            EXPECT_TRUE(v.toInt() == 0 || v.toInt() == 0xFFFFFF) << key << " " << v.toInt();
    // The tool may not be installed, in which case this check is skipped and the others still
    // count.
    if (!QStandardPaths::findExecutable(QStringLiteral("file")).isEmpty())
        EXPECT_TRUE(runTool(QStringLiteral("file"), {QStringLiteral("-b"), dir.filePath(QStringLiteral("colour.emf"))})
                        .contains(QStringLiteral("Enhanced Metafile")));
    // The source's drawing is where it was.
    ASSERT_TRUE(engine.Entities);
    EXPECT_EQ(engine.Entities->Count(), before);
}

TEST_F(Metafile, BoxCutsEntitiesAtItsEdge)
{
    const TCad_metafile m(engine, 400, 200, true, {0, 0, 0}, {100, 50, 0});
    const QImage &p = m.Picture();
    ASSERT_EQ(p.size(), QSize(400, 200));
    // The horizontal line runs across the whole picture and no further: both ends are inked.
    auto inked = [&](int x) {
        // Height 25 of 50 falls on row 100 of 200; five rows either way allow for rounding and pen
        // width. The diagonal is near a corner at both columns tested, so it cannot supply the ink
        // in this band.
        for (int y = 95; y <= 105; ++y)
            if (qGray(p.pixel(x, y)) < 128)
                return true;
        return false;
    };
    // Columns 1 and 395 rather than 0 and 399 leave a little room at the picture's edges.
    EXPECT_TRUE(inked(1));
    EXPECT_TRUE(inked(395));
}

TEST_F(Metafile, ClipboardGetsMetafileAndPicture)
{
    const TCad_metafile m(engine, 300, 150, false, {0, 0, 0}, {100, 50, 0});
    PutMetafileOnClipboard(m);
    // The clipboard owns this object, so it is not deleted here and must not be used after the
    // clipboard's content changes.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The same bytes are offered under two type names, for programs that know only one of them;
    // the image below serves those that read neither.
    EXPECT_EQ(data->data(QStringLiteral("image/emf")), m.Bytes());
    EXPECT_EQ(data->data(QStringLiteral("image/x-emf")), m.Bytes());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(300, 150));
}

TEST_F(Metafile, PrintDialogPageAsEmfFile)
{
    QPrinter &p = CadPrinter();
    // PDF output makes the page independent of any installed printer.
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(dir.filePath(QStringLiteral("unused.pdf")));
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    testsupport::ScriptedDialogs scripted;
    // The answer has to be queued before the click below, which is what brings up the file
    // question.
    scripted.expectFile(dialogs::Kind::SaveFile, dir.filePath(QStringLiteral("pagina.wmf")));
    {
        TDialogo_stampa dialog;
        dialog.Init(engine, false);
        dialog.resize(900, 640);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QToolButton *>(QStringLiteral("ButtSalvaEMF"))->click();
    }
    // CadPrinter returns a reference, so the file name set above would outlast this test.
    p.setOutputFileName(QString());
    // The name was answered with .wmf, yet the file must appear with .EMF in its place. The
    // capitals matter on file systems that tell case apart.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pagina.wmf"))));
    const QJsonObject emf = readEmf(dir.filePath(QStringLiteral("pagina.EMF")));
    ASSERT_TRUE(emf.value(QStringLiteral("ok")).toBool()) << QJsonDocument(emf).toJson().toStdString();
    const QJsonArray frame = emf.value(QStringLiteral("frame")).toArray();
    // Portrait page: taller than wide.
    EXPECT_GT(frame[3].toInt() - frame[1].toInt(), frame[2].toInt() - frame[0].toInt());
}

// --- pictures -------------------------------------------------------------------------------------

TEST(Pictures, EncodersFollowTheirRules)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A slanted red line makes neighbouring rows differ. From x = 48 the row starts again at 0,
    // which keeps it inside the 48 rows.
    for (int x = 0; x < 64; ++x)
        image.setPixel(x, x % 48, qRgb(200, 30, 30));
    QTemporaryDir dir;
    auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QString jpg = write("a.jpg", EncodeJpeg(image, 100));
    const QString png = write("a.png", EncodePngNoneAverage(image));
    const QByteArray bmp = EncodeBmp24(image);
    // 14 bytes of file header and 40 of picture header come before the pixels. Asserted first
    // because byte 28, the bits per pixel, is read directly below.
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24);
    EXPECT_EQ(QImage::fromData(bmp).size(), image.size());
    // identify works out the quality from the tables stored in the JPEG, so this confirms that the
    // 100 passed in reached the encoder.
    if (!QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        EXPECT_EQ(runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), jpg}).trimmed(),
                  QStringLiteral("100"));
    if (!QStandardPaths::findExecutable(QStringLiteral("pngcheck")).isEmpty()) {
        // The row filters are listed only at this level of detail.
        const QString report = runTool(QStringLiteral("pngcheck"), {QStringLiteral("-vv"), png});
        EXPECT_TRUE(report.contains(QStringLiteral("No errors"))) << report.toStdString();
        // The row filter of every row: none (0) or average (3) only.
        const qsizetype at = report.indexOf(QStringLiteral("row filters"));
        ASSERT_GE(at, 0) << report.toStdString();
        // The numbers stand on the line after the heading, hence field 1; simplified() leaves
        // single spaces for the split.
        const QString filters = report.mid(at).section(u'\n', 1, 1).simplified();
        for (const QString &f : filters.split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(f == QStringLiteral("0") || f == QStringLiteral("3")) << report.toStdString();
    }
    // PNG loses nothing, so the pixel must come back exactly. (5, 5) is on the red line; a white
    // pixel would prove less.
    EXPECT_EQ(QImage(png).pixel(5, 5), image.pixel(5, 5));
}

} // namespace
