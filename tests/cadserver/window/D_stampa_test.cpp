// Printing the drawing: the page arithmetic, the prints themselves read back from the PDF files
// they make (poppler's pdfinfo and pdftoppm measure them), the dialog worked through its
// widgets, and the drawing that the print engine borrows.
#include "cadserver/window/D_stampa.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/PrintPages.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QPrintDialog>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using namespace kelvast;
using foundation::TRpoint;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

// --- the arithmetic -------------------------------------------------------------------------------

TEST(PrintPages, ScaleListGivesMillimetresPerUnit)
{
    struct Case {
        int index;
        const char *text;
        int unit;
        double value;
    } cases[] = {
        {8, "1:100", 0, 10.0},  // m.: 1 cm of paper per metre
        {10, "1:500", 0, 2.0},  // a 50 m line becomes 100 mm
        {10, "1:500", 2, 0.02}, // cm.
        {2, "1:1", 3, 1.0},     // mm.
        {1, "Adatta dimensioni", 0, 0.0},
        {0, "Personalizza", 3, 1.0}, // the unit plays no part
    };
    for (const Case &c : cases) {
        double v = -1;
        ASSERT_TRUE(ScaleChoiceValue(c.index, QString::fromLatin1(c.text), c.unit, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text << " unit " << c.unit;
    }
    double v = 7;
    EXPECT_FALSE(ScaleChoiceValue(8, QStringLiteral("1:100"), -1, v)); // no unit chosen yet
    EXPECT_EQ(v, 7);
}

TEST(PrintPages, PageGridCountsColumnsAndRows)
{
    // 1 cm per unit on a printable area 200 x 280 mm: a page is 20 x 28 units.
    struct Case {
        double width, height;
        bool tiled;
        int64_t columns, rows;
    } cases[] = {
        {50, 10, true, 3, 1},
        {40, 10, true, 2, 1}, // exactly two pages wide: two columns, no blank third one
        {40.5, 10, true, 3, 1},
        {0, 0, true, 1, 1},
        {39.9, 56.5, true, 2, 3},
        {50, 100, false, 1, 1},
    };
    for (const Case &c : cases) {
        const TPageGrid g = PageGrid(1.0, 200, 280, c.width, c.height, c.tiled);
        EXPECT_DOUBLE_EQ(g.pageWidth, 20);
        EXPECT_DOUBLE_EQ(g.pageHeight, 28);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_EQ(g.rows, c.rows) << c.height;
    }
    // No scale: one page, whatever the tiling.
    EXPECT_EQ(PageGrid(0, 200, 280, 1e6, 1e6, true).count(), 1);
    // A tiny scale on a large drawing asks for more pages than 32 bits hold; the count stays
    // positive and above the limit.
    const TPageGrid huge = PageGrid(1e-6, 200, 280, 1e13, 1e13, true);
    EXPECT_GT(huge.count(), kMaxPrintPages);
    EXPECT_GT(huge.count(), int64_t{INT32_MAX});
}

TEST(PrintPages, PaperLayers)
{
    drawing::TLayerTable source{};
    auto set = [&](int i, int32_t pen, int32_t fill, uint8_t style, int32_t width) {
        source[i].setPenColour(pen);
        source[i].setBrushColour(fill);
        source[i].setPenStyle(style);
        source[i].setPenWidth(width);
    };
    set(0, 0xFFFFFF, 0xFFFFFA, 0, 1);
    set(1, 0xFFFFF9, 0x00FFFF, 1, 1);
    set(2, -5, 0x1000000, 0, 3);
    drawing::TLayerTable out{};
    PreparePrintLayers(source, out, true);
    EXPECT_EQ(out[0].penColour(), 0);
    EXPECT_EQ(out[0].brushColour(), 0);
    EXPECT_EQ(out[1].penColour(), 0xFFFFF9);
    EXPECT_EQ(out[1].brushColour(), 0x00FFFF);
    EXPECT_EQ(out[2].penColour(), -5);          // system colours stay
    EXPECT_EQ(out[2].brushColour(), 0);         // above white prints black
    EXPECT_EQ(out[0].penWidth(), 2);            // solid pens twice as wide
    EXPECT_EQ(out[1].penWidth(), 1);            // dashed ones as they are
    EXPECT_EQ(out[2].penWidth(), 6);
    PreparePrintLayers(source, out, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].penColour(), 0) << i;
        EXPECT_EQ(out[i].brushColour(), 0) << i;
    }
}

TEST(PrintPages, NamesAndTractorPaper)
{
    EXPECT_EQ(EmfFileName(QStringLiteral("/tmp/a.b/pagina.wmf")), QStringLiteral("/tmp/a.b/pagina.EMF"));
    EXPECT_EQ(EmfFileName(QStringLiteral("/tmp/pagina")), QStringLiteral("/tmp/pagina.EMF"));
    EXPECT_EQ(TractorPaperLength(0.5, 40, 120, true), 6300);
    EXPECT_EQ(TractorPaperLength(0.5, 40, 120, false), 2300);
}

// --- prints read back -----------------------------------------------------------------------------

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The title the PDF keeps (the print job's).
QString pdfTitle(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Title:")))
            return line.mid(6).trimmed();
    return QString();
}

// Page `page` (from 1) at 254 dots per inch: one pixel is a tenth of a millimetre.
QImage pdfPage(const QString &pdf, int page, const QString &dir)
{
    const QString stem = dir + QStringLiteral("/page");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// The box around the dark pixels, and whether any pixel has a colour.
struct TInk {
    QRect box;
    bool coloured = false;
};
TInk inkOf(const QImage &image)
{
    TInk ink;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x];
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (std::max({r, g, b}) - std::min({r, g, b}) > 40)
                ink.coloured = true;
            if (r + g + b < 3 * 128)
                ink.box = ink.box.united(QRect(x, y, 1, 1));
        }
    }
    return ink;
}

class Printing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTool("pdfinfo") || !haveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils missing";
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        QPrinter &p = CadPrinter();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setPageOrientation(QPageLayout::Portrait);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        p.setPaperSource(QPrinter::Auto);
        engine.ResetToNewDrawing();
    }
    void TearDown() override
    {
        CadPrinter().setOutputFileName(QString());
        CadPrinter().setOutputFormat(QPrinter::NativeFormat);
    }
    void line(const TRpoint &a, const TRpoint &b, int32_t layer = 0)
    {
        drawing::TEntityRecord r;
        engine.AddLine(a, b, layer, true, r);
    }

    QTemporaryDir dir;
    QString pdf;
    Tcadeng engine{nullptr, 400, 300, 0, 0xFFFFFF};
    ScriptedDialogs scripted;
};

TEST_F(Printing, LineAtScaleMeasuresOnPaper)
{
    // A 50 m line at 1:500 (0.2 cm per metre) is 100 mm long on paper, in black and white.
    (*engine.Layers)[0].setPenColour(0x0000FF);
    line({0, 0, 0}, {50, 0, 0});
    line({0, 0, 0}, {0, 20, 0});
    QString failure;
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 0.2, true, &failure)) << failure.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    const TInk ink = inkOf(pdfPage(pdf, 1, dir.path()));
    EXPECT_FALSE(ink.coloured);
    EXPECT_NEAR(ink.box.width(), 1000, 3);
    EXPECT_NEAR(ink.box.height(), 400, 3);
    // The drawing's lower-left corner sits at the lower-left corner of the printable area.
    const int pageHeight = static_cast<int>(std::lround(297 * 10.0));
    EXPECT_NEAR(ink.box.left(), 100, 3);
    EXPECT_NEAR(ink.box.bottom(), pageHeight - 100, 4);
}

TEST_F(Printing, ColourPrintKeepsColours)
{
    (*engine.Layers)[0].setPenColour(0x0000FF);
    line({0, 0, 0}, {50, 0, 0});
    ASSERT_TRUE(PrintEngineDrawing(&engine, true, 1, 0.2, true));
    const QImage page = pdfPage(pdf, 1, dir.path()).convertToFormat(QImage::Format_RGB32);
    bool red = false;
    for (int y = 0; y < page.height() && !red; ++y)
        for (int x = 0; x < page.width() && !red; ++x) {
            const QRgb c = page.pixel(x, y);
            red = qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    EXPECT_TRUE(red);
}

TEST_F(Printing, TiledPrintSendsEveryPage)
{
    // Printable area 190 x 277 mm at 1 cm per unit: pages of 19 x 27.7 units; a drawing 40 x 30
    // needs 3 columns and 2 rows, bottom to top, column by column.
    line({0, 0, 0}, {40, 30, 0});
    line({0, 0, 0}, {40, 0, 0});
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true));
    EXPECT_EQ(pdfPages(pdf), 6);
    // The first page holds the lower-left piece: the base along its bottom edge, the diagonal
    // leaving it on the right.
    const TInk first = inkOf(pdfPage(pdf, 1, dir.path()));
    EXPECT_NEAR(first.box.left(), 100, 4);
    EXPECT_NEAR(first.box.right(), 100 + 1900, 20);
    EXPECT_NEAR(first.box.bottom(), 2970 - 100, 4);
    // The second page is the piece above it, which nothing crosses; the fourth is the piece
    // above the second column, where the diagonal comes in at x = 27.7 / 0.75 = 36.93.
    EXPECT_TRUE(inkOf(pdfPage(pdf, 2, dir.path())).box.isEmpty());
    const TInk fourth = inkOf(pdfPage(pdf, 4, dir.path()));
    EXPECT_NEAR(fourth.box.left(), 100 + (36.93 - 19) * 100, 10);
    EXPECT_NEAR(fourth.box.bottom(), 2970 - 100, 6);
}

TEST_F(Printing, TooManyPagesSendsNothing)
{
    line({0, 0, 0}, {100000, 100000, 0});
    QString failure;
    EXPECT_FALSE(PrintEngineDrawing(&engine, false, 1, 1.0, true, &failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Troppe pagine da stampare : "))) << failure.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

// Mended: without a print system to ask and without a PDF file named (a new settings folder),
// every print failed ("Nessuna stampante installata", which the client saw as a bare status
// code). Each print now goes to a PDF beside the drawing (or in the current folder, the
// project's), named after its job and never over an earlier one; a folder that cannot take it is
// said in words. CUPS_SERVER at a dead socket is set before the printer is first used, so in a
// process of its own.
TEST(PrintNoPrinter, WithoutQueueOrFileEachPrintIsAPdfBesideTheWork)
{
    if (qEnvironmentVariableIsSet("TVX_PRINT_NO_PRINTER")) {
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("strada"));
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(QDir::setCurrent(project));
        Tcadeng engine(nullptr, 400, 300, 0, 0xFFFFFF);
        engine.ResetToNewDrawing();
        drawing::TEntityRecord r;
        engine.AddLine({0, 0, 0}, {10, 0, 0}, 0, true, r);
        auto pdfsIn = [](const QString &folder) {
            return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        };
        QString failure;
        // A drawing without a file, as a client's sections are: into the current folder.
        ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true, &failure)) << failure.toStdString();
        ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true, &failure)) << failure.toStdString();
        const QStringList unnamed = pdfsIn(project);
        ASSERT_EQ(unnamed.size(), 2) << unnamed.join(u'|').toStdString();
        for (const QString &name : unnamed) {
            EXPECT_TRUE(name.startsWith(QStringLiteral("Disegno senza nome "))) << name.toStdString();
            EXPECT_TRUE(testsupport::readBytes(QDir(project).filePath(name)).startsWith("%PDF"));
        }
        // A drawing's file names the job and the folder; the second print does not take the first's file.
        const QString drawings = dir.filePath(QStringLiteral("tavole"));
        ASSERT_TRUE(QDir().mkpath(drawings));
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true, &failure, QStringLiteral("TAV1.DIS"), drawings))
                << failure.toStdString();
        EXPECT_EQ(pdfsIn(drawings), QStringList({QStringLiteral("TAV1.DIS - Stampa di Plotra N.R.P. s.r.l (2).pdf"),
                                                 QStringLiteral("TAV1.DIS - Stampa di Plotra N.R.P. s.r.l.pdf")}));
        ASSERT_TRUE(PrintTestSheet(&failure, drawings)) << failure.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(drawings).filePath(QStringLiteral("Pagina di prova di Plotra.pdf"))));
        // A folder that is gone: said in words, nothing printed.
        const QString gone = dir.filePath(QStringLiteral("rimossa"));
        EXPECT_FALSE(PrintEngineDrawing(&engine, false, 1, 1.0, true, &failure, QStringLiteral("TAV1.DIS"), gone));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Impossibile scrivere il file ") + gone + u'/')) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("file o cartella inesistente"))) << failure.toStdString();
        failure.clear();
        EXPECT_FALSE(PrintTestSheet(&failure, gone));
        EXPECT_TRUE(failure.contains(gone)) << failure.toStdString();
        // A queue the user had chosen that is not there any more is named.
        CadPrinter().setOutputFormat(QPrinter::NativeFormat);
        CadPrinter().setPrinterName(QStringLiteral("Ufficio"));
        if (CadPrinter().outputFormat() == QPrinter::NativeFormat) {
            EXPECT_FALSE(PrintEngineDrawing(&engine, false, 1, 1.0, true, &failure));
            EXPECT_TRUE(failure.contains(QStringLiteral("Ufficio"))) << failure.toStdString();
        }
        return;
    }
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TVX_PRINT_NO_PRINTER"), QStringLiteral("1"));
    env.insert(QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("nessun-cups.sock")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PrintNoPrinter.*")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

TEST_F(Printing, TestPageRectangleInPlace)
{
    QString failure;
    ASSERT_TRUE(PrintTestSheet(&failure)) << failure.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    const QImage page = pdfPage(pdf, 1, dir.path());
    // The rectangle alone: the band left of the caption's column.
    const TInk ink = inkOf(page.copy(0, 0, 300 + 50, page.height()));
    // 1 cm from the left and 5 cm from the top of the printable area (10 mm page margins).
    EXPECT_NEAR(ink.box.left(), 100 + 100, 3);
    EXPECT_NEAR(ink.box.top(), 100 + 500, 3);
    const TInk whole = inkOf(page);
    EXPECT_NEAR(whole.box.right(), 100 + 600, 3);
    EXPECT_NEAR(whole.box.bottom(), 100 + 1500, 3);
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.simplified().remove(u' ').contains(QStringLiteral("PROVADISTAMPA(5x10cm.)"))) << text.toStdString();
}

TEST_F(Printing, TractorPaperFollowsTheDrawingAndGoesBack)
{
    CadPrinter().setPaperSource(QPrinter::Tractor);
    if (CadPrinter().paperSource() != QPrinter::Tractor)
        GTEST_SKIP() << "this printer keeps no paper source";
    line({0, 0, 0}, {40, 120, 0});
    const QSizeF before = CadPrinter().pageLayout().pageSize().size(QPageSize::Millimeter);
    QSizeF during;
    {
        TDialogo_stampa dialog;
        dialog.findChild<QCheckBox *>(QStringLiteral("Checkpagine"))->setChecked(true);
        dialog.Init(engine, true);
        dialog.findChild<QLineEdit *>(QStringLiteral("Edit_scala"))->setText(QStringLiteral("5.00000"));
        dialog.SetTractorPaperLength();
        during = CadPrinter().pageLayout().pageSize().size(QPageSize::Millimeter);
    }
    EXPECT_NEAR(during.height(), 630.0, 0.1);
    EXPECT_GE(during.width(), 210.0 - 0.1);
    EXPECT_EQ(CadPrinter().pageLayout().pageSize().size(QPageSize::Millimeter), before);
    CadPrinter().setPaperSource(QPrinter::Auto);
}

// --- the dialog -----------------------------------------------------------------------------------

TEST_F(Printing, DialogScaleListsAndMultiPagePreview)
{
    line({0, 0, 0}, {50, 0, 0});
    TDialogo_stampa dialog;
    dialog.Init(engine, false);
    dialog.resize(900, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *scale = dialog.findChild<QComboBox *>(QStringLiteral("ListaScale"));
    auto *unit = dialog.findChild<QComboBox *>(QStringLiteral("ListaUnitaMisura"));
    auto *mm = dialog.findChild<QLineEdit *>(QStringLiteral("Edit_scala"));
    auto *units = dialog.findChild<QLineEdit *>(QStringLiteral("UnitaDis"));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("PagineVista"));
    unit->setCurrentIndex(0);
    scale->setCurrentIndex(scale->findText(QStringLiteral("1:100")));
    EXPECT_EQ(mm->text(), QStringLiteral("10.00000"));
    EXPECT_EQ(units->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(dialog.PlotScale(), 1.0);
    EXPECT_FALSE(dialog.PreviewImage().isNull());
    scale->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(dialog.PlotScale(), 0.0);
    EXPECT_EQ(dialog.PageCount(), 1);
    // Unreadable text: fit.
    mm->setText(QStringLiteral("abc"));
    EXPECT_EQ(mm->text(), QStringLiteral("0.000"));
    EXPECT_DOUBLE_EQ(dialog.PlotScale(), 0.0);
    units->setText(QStringLiteral("xyz"));
    EXPECT_EQ(units->text(), QStringLiteral("0.000"));
    // Tiled: no preview.
    dialog.findChild<QCheckBox *>(QStringLiteral("Checkpagine"))->click();
    dialog.findChild<QToolButton *>(QStringLiteral("Butt_preview"))->click();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("La preview non è disponibile per la stampa pluripagina"));
}

TEST_F(Printing, DialogMarginsShiftThePage)
{
    // Margins of 1.0 and 2.0 cm at 1 cm per unit move the drawing 1 and 2 units up and right.
    line({0, 0, 0}, {10, 10, 0});
    TDialogo_stampa dialog;
    dialog.Init(engine, false);
    dialog.resize(900, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QLineEdit *>(QStringLiteral("Edit_scala"))->setText(QStringLiteral("10"));
    dialog.findChild<QLineEdit *>(QStringLiteral("Margine_sinistro"))->setText(QStringLiteral("1.0"));
    dialog.findChild<QLineEdit *>(QStringLiteral("Margine_Basso"))->setText(QStringLiteral("2.0"));
    ASSERT_TRUE(dialog.Print());
    const TInk ink = inkOf(pdfPage(pdf, 1, dir.path()));
    EXPECT_NEAR(ink.box.left(), 100 + 100, 4);
    EXPECT_NEAR(ink.box.bottom(), 2970 - 100 - 200, 4);
    EXPECT_NEAR(ink.box.width(), 1000, 4);
}

// The dialog opens on the scale in force (the drawing fitted to the page, at the scale the fit
// comes to), keeps its page drawn after a printer is chosen, and titles the job after the
// drawing.
TEST_F(Printing, DialogShowsTheFitKeepsItsPreviewOnAnotherPrinterAndTitlesTheJob)
{
    // 50 x 20 units fitted to a printable area of 190 x 277 mm: at most 3.8 mm per unit, a
    // little less for the fit's margin.
    line({0, 0, 0}, {50, 0, 0});
    line({0, 0, 0}, {0, 20, 0});
    TDialogo_stampa dialog;
    dialog.JobName = QStringLiteral("TAV1.DIS");
    dialog.Init(engine, false);
    dialog.resize(900, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *scale = dialog.findChild<QComboBox *>(QStringLiteral("ListaScale"));
    auto *mm = dialog.findChild<QLineEdit *>(QStringLiteral("Edit_scala"));
    auto *preview = dialog.findChild<QLabel *>(QStringLiteral("box_preview"));
    EXPECT_EQ(scale->currentText(), QStringLiteral("Adatta dimensioni"));
    const double fitted = mm->text().toDouble();
    EXPECT_GT(fitted, 3.4);
    EXPECT_LE(fitted, 3.8);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("UnitaDis"))->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(dialog.PlotScale(), 0.0);
    const auto shownPreview = [&] { return preview->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(shownPreview(), dialog.PreviewImage().convertToFormat(QImage::Format_RGB32));

    // The printer set-up closed with OK: the page is drawn again, still fitted.
    scripted.expectForm([](QDialog &d) { d.done(QDialog::Accepted); });
    dialog.findChild<QToolButton *>(QStringLiteral("Butt_Stampante"))->click();
    EXPECT_TRUE(scripted.allUsed());
    EXPECT_DOUBLE_EQ(dialog.PlotScale(), 0.0);
    EXPECT_EQ(shownPreview(), dialog.PreviewImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(scale->currentText(), QStringLiteral("Adatta dimensioni"));

    dialog.findChild<QToolButton *>(QStringLiteral("Butt_Avvia"))->click();
    EXPECT_EQ(pdfTitle(pdf), QStringLiteral("TAV1.DIS - Stampa di Plotra N.R.P. s.r.l."));
    // The line is as long on paper as the scale shown says (tenths of a millimetre).
    EXPECT_NEAR(inkOf(pdfPage(pdf, 1, dir.path())).box.width(), fitted * 500, 10);
}

// Mended: a section sheet of 26.4 x 20 cm at its scale, printed by the section tools (no
// orientation asked for) on the A4 portrait page, was split over two pages and stood on the bottom
// edge with 9 cm blank above. A drawing that fits one page turned is printed on the turned page,
// which the printer dialog then shows; an orientation the user turns to there holds.
TEST_F(Printing, ASheetThatFitsThePageTurnedIsPrintedOnItUnlessTheUserChoseOtherwise)
{
    // Printable A4: 202 x 289 mm standing, 289 x 202 mm turned.
    CadPrinter().setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    const auto frame = [&](double w, double h) {
        engine.ResetToNewDrawing();
        line({0, 0, 0}, {w, 0, 0});
        line({w, 0, 0}, {w, h, 0});
        line({w, h, 0}, {0, h, 0});
        line({0, h, 0}, {0, 0, 0});
    };
    struct TCase {
        double width, height; // units, at 1 cm per unit
        bool turned;
        int pages;
    } cases[] = {{26.4, 20, true, 1}, {40, 30, false, 4}, {18, 25, false, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.width);
        CadPrinter().setPageOrientation(QPageLayout::Portrait);
        QFile::remove(pdf);
        frame(c.width, c.height);
        ASSERT_TRUE(PrintEngineDrawing(&engine, false, 0, 1.0, true));
        ASSERT_EQ(pdfPages(pdf), c.pages);
        const QImage page = pdfPage(pdf, 1, dir.path());
        EXPECT_EQ(page.width() > page.height(), c.turned);
        if (c.pages == 1) {
            // The whole sheet, from the lower-left corner of the printable area.
            const TInk ink = inkOf(page);
            EXPECT_NEAR(ink.box.width(), c.width * 100, 8);
            EXPECT_NEAR(ink.box.height(), c.height * 100, 8);
            EXPECT_NEAR(ink.box.left(), 40, 4);
            EXPECT_NEAR(ink.box.bottom(), page.height() - 40, 4);
        }
    }
    // A client asking for portrait gets it.
    frame(26.4, 20);
    QFile::remove(pdf);
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true));
    EXPECT_EQ(pdfPages(pdf), 2);

    // The client's page print shows the print dialog: the sheet is proposed on the turned page,
    // and the printer dialog shows it so; the user turns the page back there.
    CadPrinter().setPageOrientation(QPageLayout::Portrait);
    QString width;
    std::optional<QPageLayout::Orientation> proposed;
    scripted.expectForm(QStringLiteral("TDialogo_stampa"), [&](QDialog &d) {
        width = d.findChild<QLabel *>(QStringLiteral("Label1"))->text();
        scripted.expectForm([&](QDialog &printerDialog) {
            QPrinter *printer = dynamic_cast<QPrintDialog &>(printerDialog).printer();
            proposed = printer->pageLayout().orientation();
            printer->setPageOrientation(QPageLayout::Portrait);
            printerDialog.done(QDialog::Accepted);
        });
        d.findChild<QToolButton *>(QStringLiteral("Butt_Stampante"))->click();
        d.findChild<QToolButton *>(QStringLiteral("Esci"))->click();
    });
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 0, 1.0, false));
    EXPECT_TRUE(scripted.allUsed());
    EXPECT_EQ(width, QStringLiteral("Larghezza foglio : cm. 28.9"));
    EXPECT_EQ(proposed, QPageLayout::Landscape);
    // The user's portrait holds for the prints that follow.
    QFile::remove(pdf);
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 0, 1.0, true));
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(CadPrinter().pageLayout().orientation(), QPageLayout::Portrait);
}

// A drawing exactly two pages wide prints on two pages, not on a third blank one; a drawing
// without a name is titled by the time of its print.
TEST_F(Printing, ADrawingExactlyTwoPagesWideTakesTwoPages)
{
    // Pages of 19 x 27.7 units at 1 cm per unit.
    line({0, 0, 0}, {38, 10, 0});
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true, nullptr, QStringLiteral("TAV2.DIS")));
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfTitle(pdf), QStringLiteral("TAV2.DIS - Stampa di Plotra N.R.P. s.r.l."));
    QFile::remove(pdf);
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 1.0, true));
    const QString title = pdfTitle(pdf);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Disegno senza nome 20"))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - Stampa di Plotra N.R.P. s.r.l."))) << title.toStdString();
}

TEST_F(Printing, FailedPreviewGivesTheDrawingBack)
{
    line({0, 0, 0}, {50, 0, 0});
    const int32_t count = engine.Entities->Count();
    {
        TDialogo_stampa dialog;
        dialog.Init(engine, true);
        dialog.PrintEngine().OnAfterRedraw = [] { throw std::runtime_error("scheda grafica"); };
        EXPECT_THROW(dialog.Print(), std::runtime_error);
        EXPECT_EQ(dialog.PrintEngine().Entities.get(), engine.Entities.get());
    }
    // The window's drawing is whole and still draws.
    ASSERT_TRUE(engine.Entities);
    EXPECT_EQ(engine.Entities->Count(), count);
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    engine.AttachCanvas(&painter, 200, 100, 200, 100);
    engine.ZoomExtents();
    engine.AttachCanvas(nullptr, 1, 1, 1, 1);
    EXPECT_EQ(engine.Entities->Count(), count);
}

} // namespace

namespace {

TEST_F(Printing, ModalDialogPicksTheCentreInTheDrawingSpace)
{
    // The client's page print shows the dialog modally: the user picks the centre of the page on
    // the picture of the whole drawing, prints and closes.
    line({0, 0, 0}, {10, 0, 0});
    line({90, 40, 0}, {100, 40, 0});
    bool worked = false;
    scripted.expectForm(QStringLiteral("TDialogo_stampa"), [&](QDialog &d) {
        auto *tabs = d.findChild<QTabWidget *>(QStringLiteral("PagineVista"));
        auto *space = d.findChild<QWidget *>(QStringLiteral("IconaDisegno"));
        ASSERT_TRUE(tabs->isTabVisible(1));
        d.findChild<QToolButton *>(QStringLiteral("Butt_centra"))->click();
        EXPECT_EQ(tabs->currentIndex(), 1);
        // The middle of the drawing, found on its picture.
        const auto *picture = qobject_cast<QLabel *>(space);
        ASSERT_NE(picture, nullptr);
        const QPoint middle = inkOf(picture->pixmap().toImage()).box.center();
        QTest::mouseMove(space, middle);
        QTest::mouseClick(space, Qt::LeftButton, Qt::NoModifier, middle);
        EXPECT_EQ(tabs->currentIndex(), 0);
        // The margins now bring that point to the middle of the page.
        EXPECT_NE(d.findChild<QLineEdit *>(QStringLiteral("Margine_sinistro"))->text(), QStringLiteral("0.0"));
        d.findChild<QToolButton *>(QStringLiteral("Butt_Avvia"))->click();
        d.findChild<QToolButton *>(QStringLiteral("Esci"))->click();
        worked = true;
    });
    // 0.1 cm per unit: the drawing is 100 x 40 mm on paper.
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 0.1, false));
    EXPECT_TRUE(worked);
    ASSERT_EQ(pdfPages(pdf), 1);
    const TInk ink = inkOf(pdfPage(pdf, 1, dir.path()));
    // Centred on the printable area (190 x 277 mm from 10 mm): its middle at 105 x 148.5 mm, to
    // within the picture's pixel.
    EXPECT_NEAR(ink.box.center().x(), 1050, 40);
    EXPECT_NEAR(ink.box.center().y(), 1485, 40);
    EXPECT_NEAR(ink.box.width(), 1000, 4);
}

// A client's page print whose preview cannot be drawn says so and fails, with nothing printed;
// the window's drawing comes back whole. A preview that works again clears the failure.
TEST_F(Printing, FailedPreviewFailsTheClientsPagePrint)
{
    line({0, 0, 0}, {50, 0, 0});
    const int32_t count = engine.Entities->Count();
    for (const bool recovers : {false, true}) {
        SCOPED_TRACE(recovers);
        scripted.expectForm(QStringLiteral("TDialogo_stampa"), [&](QDialog &d) {
            auto &dialog = static_cast<TDialogo_stampa &>(d);
            dialog.PrintEngine().OnAfterRedraw = [] { throw std::runtime_error("scheda grafica"); };
            scripted.expectMessage();
            d.findChild<QToolButton *>(QStringLiteral("Butt_preview"))->click();
            EXPECT_TRUE(dialog.LastFailure.contains(QStringLiteral("scheda grafica"))) << dialog.LastFailure.toStdString();
            if (recovers) {
                dialog.PrintEngine().OnAfterRedraw = nullptr;
                d.findChild<QToolButton *>(QStringLiteral("Butt_preview"))->click();
            }
            d.findChild<QToolButton *>(QStringLiteral("Esci"))->click();
        });
        QString failure;
        EXPECT_EQ(PrintEngineDrawing(&engine, false, 1, 0.1, false, &failure), recovers);
        EXPECT_EQ(failure.contains(QStringLiteral("scheda grafica")), !recovers) << failure.toStdString();
        EXPECT_TRUE(scripted.allUsed());
        EXPECT_FALSE(QFile::exists(pdf));
        ASSERT_TRUE(engine.Entities);
        EXPECT_EQ(engine.Entities->Count(), count);
    }
}

TEST_F(Printing, UnwritableEmfPageSaysSoAndLeavesNothing)
{
    line({0, 0, 0}, {10, 0, 0});
    TDialogo_stampa dialog;
    dialog.Init(engine, false);
    dialog.resize(900, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString target = dir.filePath(QStringLiteral("manca/pagina.emf"));
    scripted.expectFile(dialogs::Kind::SaveFile, target);
    scripted.expectMessage();
    dialog.findChild<QToolButton *>(QStringLiteral("ButtSalvaEMF"))->click();
    EXPECT_TRUE(scripted.allUsed());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("manca/pagina.EMF"))));
    EXPECT_FALSE(dialog.LastFailure.isEmpty());
}

// Mended: a print whose PDF file could not be written (a full disk) reported it saved and left an
// empty file, and the printer stayed broken: every later print, to a disk with room, left an
// empty file as well. Now a print that is not written fails with the file and the reason, leaves
// no file, and the next print is whole; a print on many pages, the test page and a series of
// prints, on a read-only folder and on a full disk.
TEST_F(Printing, APrintThatIsNotWrittenSaysSoLeavesNoFileAndTheNextOneIsWhole)
{
    using Way = testsupport::UnwritableFolder::Way;
    // 3 x 3 pages of 19 x 27.7 units at 1 cm per unit, with lines enough for the writer to send
    // part of the file before its end.
    for (int i = 0; i < 3000; ++i)
        line({i % 50 * 1.0, 0, 0}, {50.0 - i % 47, 70, 0});
    const QString folder = dir.filePath(QStringLiteral("stampe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::writeBytes(folder + QStringLiteral("/relazione.txt"), "tavole\n");
    const QString out = folder + QStringLiteral("/tavola.pdf");
    const auto drawing = [this](QString *failure) { return PrintEngineDrawing(&engine, false, 1, 1.0, true, failure); };
    const struct {
        const char *name;
        std::function<bool(QString *)> print;
        int pages;
    } prints[] = {
        {"drawing on 9 pages", drawing, 9},
        {"test page", [&](QString *failure) { return PrintTestSheet(failure, folder); }, 1},
        {"series of two", [&](QString *failure) {
             BeginCadPrintSeries();
             const bool first = drawing(failure), second = drawing(failure);
             return EndCadPrintSeries(failure) && first && second;
         }, 18},
    };
    for (const Way way : {Way::ReadOnly, Way::FullDisk})
        for (const auto &p : prints) {
            SCOPED_TRACE(std::string(p.name) + (way == Way::ReadOnly ? " read-only" : " full disk"));
            CadPrinter().setOutputFileName(out);
            const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
            {
                const testsupport::UnwritableFolder unwritable(folder, way);
                if (!unwritable.isActive())
                    GTEST_SKIP() << "no way to make the folder unwritable here";
                QString failure;
                EXPECT_FALSE(p.print(&failure));
                EXPECT_TRUE(failure.startsWith(QStringLiteral("Impossibile scrivere il file ") + out)) << failure.toStdString();
                EXPECT_EQ(testsupport::folderFiles(folder), before);
            }
            EXPECT_EQ(testsupport::folderFiles(folder), before);
            QString failure;
            EXPECT_TRUE(p.print(&failure)) << failure.toStdString();
            EXPECT_EQ(pdfPages(out), p.pages);
            QFile::remove(out);
        }
}

} // namespace

namespace {

// Through the print system: the queue that the ctest fixture sets up writes PDF files.
TEST(PrintQueue, DrawingAtScaleThroughTheQueue)
{
    const QString queue = QStringLiteral("TerravoxPDF");
    if (QPrinterInfo::printerInfo(queue).isNull() || !haveTool("pdfinfo"))
        GTEST_SKIP() << "no cups-pdf queue (scripts/cups-pdf-queue.sh start)";
    const QString out = qEnvironmentVariable("TVX_CUPS_PDF_DIR", QStringLiteral("/tmp/terravox-cups-pdf"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther | QFileDevice::ExeOther);
    QPrinter &p = CadPrinter();
    p.setOutputFileName(QString());
    p.setOutputFormat(QPrinter::NativeFormat);
    p.setPrinterName(queue);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    Tcadeng engine(nullptr, 400, 300, 0, 0xFFFFFF);
    engine.ResetToNewDrawing();
    drawing::TEntityRecord r;
    engine.AddLine({0, 0, 0}, {50, 0, 0}, 0, true, r);
    QString failure;
    ASSERT_TRUE(PrintEngineDrawing(&engine, false, 1, 0.2, true, &failure)) << failure.toStdString();
    // The queue writes its file when the job has gone through.
    QString pdf;
    for (int i = 0; i < 200 && pdf.isEmpty(); ++i) {
        QTest::qWait(100);
        const QFileInfoList found = QDir(out).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        for (const QFileInfo &f : found)
            if (f.size() > 0 && pdfPages(f.filePath()) == 1)
                pdf = f.filePath();
    }
    ASSERT_FALSE(pdf.isEmpty()) << "nothing came out of the queue";
    QTemporaryDir dir;
    const TInk ink = inkOf(pdfPage(pdf, 1, dir.path()));
    // The print system's filters may fit the page to the queue's imageable area: up to half a
    // per cent more here than on a PDF file.
    EXPECT_NEAR(ink.box.width(), 1002, 6);
    EXPECT_FALSE(ink.coloured);
    CadPrinter().setPrinterName(QString());
}

} // namespace

TEST_F(Printing, BackgroundRasterIsPrintedInItsPlace)
{
    // A green picture 50 x 20 units at the origin, under a line: 100 x 40 mm on paper at 1:500.
    QImage picture(50, 20, QImage::Format_RGB32);
    picture.fill(qRgb(0, 200, 0));
    engine.Raster = picture;
    engine.ShowRaster = 1;
    engine.RasterOrigin = {0, 0, 0};
    engine.RasterScale = 1;
    line({0, 0, 0}, {50, 0, 0});
    ASSERT_TRUE(PrintEngineDrawing(&engine, true, 1, 0.2, true));
    const QImage page = pdfPage(pdf, 1, dir.path()).convertToFormat(QImage::Format_RGB32);
    QRect green;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            if (qGreen(c) > 150 && qRed(c) < 80 && qBlue(c) < 80)
                green = green.united(QRect(x, y, 1, 1));
        }
    EXPECT_NEAR(green.width(), 1000, 4);
    EXPECT_NEAR(green.height(), 400, 4);
    EXPECT_NEAR(green.left(), 100, 4);
    // The source keeps its picture after the print engine gave it back.
    EXPECT_EQ(engine.Raster.size(), QSize(50, 20));
}
