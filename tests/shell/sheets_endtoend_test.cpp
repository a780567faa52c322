// The section drawings of the main menu on the real CAD module: the chosen sections drawn side
// by side, saved as DXF and read back by an outside reader; the executive drawings of the
// sections of an axis printed to a PDF file.
#include "foundation/core/U_Stato_form.h"
#include "sections/forms/FormMODSEZ.h"
#include "shell_fixture.h"
#include "platform/core/textfile.h"
#include "shell/mainunit.h"
#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shell;
using platform::dialogs::Kind;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// Three sections of "ASSE 1" (S1 to S3, or from S<first>): the ground a ridge, the project a
// ridge that rises section by section, so that the first lies wholly under the ground and the
// third crosses it twice.
void writeSheetSections(const QString &path, const QString &ground, const QString &project, int first = 1)
{
    QStringList lines{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=3"), QStringLiteral("UCODICE=3"), QString()};
    for (int s = 1; s <= 3; ++s)
        lines << QStringLiteral("[SEZIONE%1]").arg(s) << QStringLiteral("CODICE=%1").arg(s) << QStringLiteral("SEZIONE=S%1").arg(first + s - 1)
              << QStringLiteral("E1=%1.000").arg(20 * s) << QStringLiteral("N1=0.000") << QStringLiteral("E2=%1.000").arg(20 * s)
              << QStringLiteral("N2=20.000") << QStringLiteral("Asse=ASSE 1") << QStringLiteral("Progr.=%1.000").arg(20 * s)
              << QStringLiteral("Origine=10.000") << QStringLiteral("FLAG_QUOTE=0") << QString();
    auto layer = [&](const QString &name, int code, const QList<std::pair<double, double>> &points) {
        lines << QStringLiteral("[%1%2]").arg(name).arg(code) << QStringLiteral("NUMERO=%1").arg(points.size());
        for (int i = 0; i < points.size(); ++i)
            lines << QStringLiteral("No@%1=%1").arg(i + 1) << QStringLiteral("PICCHETTO@%1=P%1").arg(i + 1)
                  << QStringLiteral("PROG@%1=%2").arg(i + 1).arg(points[i].first, 0, 'f', 3)
                  << QStringLiteral("QUOTA@%1=%2").arg(i + 1).arg(points[i].second, 0, 'f', 3);
        lines << QString();
    };
    for (int s = 1; s <= 3; ++s) {
        layer(ground, s, {{-10, 100}, {0, 101}, {10, 100}});
        layer(project, s, {{-5, 99.5}, {0, 100.0 + s}, {5, 99.5}});
    }
    ASSERT_TRUE(platform::writeTextLines(path, lines));
}

QMap<QString, int> dxfCounts(const QString &path)
{
    QString out;
    const int rc = testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/count_by_layer.py"))
                                               + u' ' + path,
                                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    QMap<QString, int> counts;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        if (f.size() == 3 && f[0] != u"errors")
            counts[f[0] + u' ' + f[1]] = f[2].toInt();
    }
    return counts;
}

QString run(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The section names that page's text holds.
QStringList sectionNamesOnPage(const QString &pdf, int page)
{
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                           QString::number(page), pdf, QStringLiteral("-")});
    QStringList names;
    for (auto it = QRegularExpression(QStringLiteral("\\bS3[5-7]\\b")).globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(0);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// The program on the CAD module with the axis "ASSE 1" and its sections S35 to S37, the
// sections of the axis open on them.
QWidget *axisOfThreeSections(shelltest::TProgramOnModule &program)
{
    shell::Tmainform &w = program.w;
    if (!program.Start("strada"))
        return nullptr;
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=ASSE 1\r\nTIPO1=Poligonale\r\n"
                            "[ASSE 1]\r\nNUM@=2\r\nVERTICE1==0.000,10.000,0.000\r\nVERTICE2==300.000,10.000,0.000\r\n");
    const QList<QAction *> layers = w.LayerMenu()->actions();
    if (layers.size() < 2)
        return nullptr;
    writeSheetSections(w.BaseName() + QStringLiteral(".SEZ"), layers[0]->text(), layers[1]->text(), 35);
    return shelltest::OpenAxisSections(w);
}

// "Stampa", then "Settaggio stampante e carta": the CAD window's printer set-up, where the user
// chooses a PDF file and its name.
void choosePdf(ScriptedDialogs &dialogs, FormDriver &drive, const QString &pdf)
{
    bool chosen = false;
    dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [&](QDialog &d) {
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *setup = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!setup)
                return;
            user.stop();
            setup->printer()->setOutputFormat(QPrinter::PdfFormat);
            setup->printer()->setOutputFileName(pdf);
            setup->done(QDialog::Accepted);
            chosen = true;
        });
        user.start();
        FormDriver(&d).click(QStringLiteral("SpeedButton1"));
        user.stop();
        FormDriver(&d).click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("butt_stampa_sezioni"));
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_TRUE(chosen);
}

// Rows S35 to S37 chosen (the window active again, as a click on its title makes it), then the
// drawing button.
void drawThreeRows(QWidget *form, FormDriver &drive, const char *button)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.pressKey(Qt::Key_Down, Qt::ShiftModifier);
    drive.pressKey(Qt::Key_Down, Qt::ShiftModifier);
    auto *grid = form->findChild<QTableWidget *>(QStringLiteral("gridpolsez"));
    ASSERT_EQ(grid->selectedRanges().size(), 1);
    ASSERT_EQ(grid->selectedRanges().first().rowCount(), 3);
    drive.click(QString::fromLatin1(button));
}

} // namespace


TEST(SectionSheetsOnTheCadModule, ChosenSectionsDrawnSideBySideAndSavedAsDxf)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    writeSheetSections(w.BaseName() + QStringLiteral(".SEZ"), layers[0]->text(), layers[1]->text());
    const QString sezBefore = QString::fromLatin1(testsupport::readBytes(w.BaseName() + QStringLiteral(".SEZ")));

    struct Case {
        const char *item;
        QString dxf;
    } cases[] = {{"Menu_disSEz1", QStringLiteral("sheets.DXF")},
                 {"Menu_disSEz2", QStringLiteral("cross.DXF")},
                 {"DisegnoAreesezioni1", QStringLiteral("areas.DXF")}};
    QMap<QString, QMap<QString, int>> counts;
    for (const Case &c : cases) {
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
            FormDriver form(&d);
            form.tickItem(QStringLiteral("Lista_sezione"), 0);
            form.tickItem(QStringLiteral("Lista_sezione"), 2);
            form.click(QStringLiteral("BitBtn1"));
        });
        w.findChild<QAction *>(QString::fromLatin1(c.item))->trigger();
        ASSERT_TRUE(dialogs.allUsed()) << c.item;
        EXPECT_FALSE(w.AnyEditorVisible()) << c.item;
        const QString dxf = folders.work.filePath(c.dxf);
        ASSERT_EQ(w.Cad()->Salva_disegno(dxf), platform::S_OK) << c.item;
        counts[QString::fromLatin1(c.item)] = dxfCounts(dxf);
    }
    // The sections file is only read.
    EXPECT_EQ(QString::fromLatin1(testsupport::readBytes(w.BaseName() + QStringLiteral(".SEZ"))), sezBefore);

    // The solids of the areas: the first section is all cut (two stretches on 7), the third
    // crosses twice (cut, fill, fill, cut). Only "Disegno Aree sezioni" draws them.
    const QMap<QString, int> &areas = counts[QStringLiteral("DisegnoAreesezioni1")];
    EXPECT_EQ(areas.value(QStringLiteral("7 SOLID")), 4);
    EXPECT_EQ(areas.value(QStringLiteral("14 SOLID")), 2);
    EXPECT_EQ(counts[QStringLiteral("Menu_disSEz2")].value(QStringLiteral("7 SOLID")), 0);
    EXPECT_EQ(counts[QStringLiteral("Menu_disSEz2")].value(QStringLiteral("14 SOLID")), 0);
    for (const char *item : {"Menu_disSEz1", "Menu_disSEz2", "DisegnoAreesezioni1"}) {
        const QMap<QString, int> &c = counts[QString::fromLatin1(item)];
        // The merged ground: 4 segments in the first section, 6 in the third (its crossings);
        // the line at the axis once for each pass in each section.
        EXPECT_EQ(c.value(QStringLiteral("13 LINE")), 10) << item;
        EXPECT_EQ(c.value(QStringLiteral("21 LINE")), 4) << item;
        // The project: 2 + 4 segments, on 14 in the data-table sheet, on 34 in the cross sections.
        EXPECT_EQ(c.value(QString::fromLatin1(item) == u"Menu_disSEz1" ? QStringLiteral("14 LINE") : QStringLiteral("34 LINE")), 6) << item;
    }
}

// Mended: each sheet was a print job of its own, and every job opened the PDF file the user named
// afresh: the file held the last section alone. The sheets of one run are the pages of one file,
// in the grid's order, with the executive drawings and with the areas alike.
TEST(SectionSheetsOnTheCadModule, EverySheetPrintedIsAPageOfTheOnePdfFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    QWidget *form = axisOfThreeSections(program);
    ASSERT_NE(form, nullptr);
    FormDriver drive(form);

    struct TCase {
        const char *button;
        const char *file;
    } cases[] = {{"butt_disegnaSezioniTrasversali", "esecutivi.pdf"}, {"butt_disegnaSezioniTrasversaliAree", "aree.pdf"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.button);
        const QString pdf = folders.work.filePath(QString::fromLatin1(c.file));
        ASSERT_NO_FATAL_FAILURE(choosePdf(dialogs, drive, pdf));
        ASSERT_NO_FATAL_FAILURE(drawThreeRows(form, drive, c.button));
        EXPECT_TRUE(form->isEnabled());
        ASSERT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(pdfPages(pdf), 3);
        for (int page = 1; page <= 3; ++page)
            EXPECT_EQ(sectionNamesOnPage(pdf, page), QStringList{QStringLiteral("S%1").arg(34 + page)}) << "page " << page;
    }
}

// Mended: the sheets printed to a PDF file that could not be written (a full disk) said nothing
// and left an empty file, and every later print of the CAD window left an empty file too. The
// failure is told in words, no file is left, and the next print holds every sheet; on a read-only
// folder as well.
TEST(SectionSheetsOnTheCadModule, SheetsNotWrittenAreToldAndTheNextPrintHoldsThemAll)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    using Way = testsupport::UnwritableFolder::Way;
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    QWidget *form = axisOfThreeSections(program);
    ASSERT_NE(form, nullptr);
    FormDriver drive(form);
    const QString folder = folders.work.filePath(QStringLiteral("stampe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/esecutivi.pdf");
    ASSERT_NO_FATAL_FAILURE(choosePdf(dialogs, drive, pdf));
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        {
            const testsupport::UnwritableFolder unwritable(folder, way);
            if (!unwritable.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            const qsizetype told = dialogs.messages().size();
            dialogs.expectMessage();
            ASSERT_NO_FATAL_FAILURE(drawThreeRows(form, drive, "butt_disegnaSezioniTrasversali"));
            EXPECT_TRUE(dialogs.allUsed());
            ASSERT_EQ(dialogs.messages().size(), told + 1);
            EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("Impossibile scrivere il file ") + pdf))
                << dialogs.messages().last().toStdString();
            EXPECT_TRUE(testsupport::folderFiles(folder).isEmpty());
            EXPECT_TRUE(form->isEnabled());
        }
        ASSERT_NO_FATAL_FAILURE(drawThreeRows(form, drive, "butt_disegnaSezioniTrasversali"));
        EXPECT_EQ(pdfPages(pdf), 3);
        QFile::remove(pdf);
    }
}

// On the recording double: the drawing starts from the program's own prototype, moves each
// sheet 5 further than the previous one's width, and a CAD call that fails mid-sheet still
// leaves the group closed, the updates resumed, the editor let go of the file and the cursor
// shown before the failure is reported.
TEST(SectionSheetsCommands, SheetsSideBySideAndAFailureLeavesEverythingAsItWas)
{
    shelltest::TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    ScriptedDialogs dialogs;
    shelltest::createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());
    const QList<QAction *> layers = w.LayerMenu()->actions();
    writeSheetSections(w.BaseName() + QStringLiteral(".SEZ"), layers[0]->text(), layers[1]->text());
    auto tickAll = [&] {
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
            FormDriver form(&d);
            form.click(QStringLiteral("Butt_selezt"));
            form.click(QStringLiteral("BitBtn1"));
        });
    };
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_NE(editor, nullptr);

    fx.cad.Calls.clear();
    tickAll();
    shelltest::item(w, "Menu_disSEz2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_FALSE(fx.cad.CallsOf(QStringLiteral("Nuovo_disegno")).isEmpty());
    EXPECT_TRUE(fx.cad.CallsOf(QStringLiteral("Nuovo_disegno")).first().endsWith(QStringLiteral(".DIS\")")));
    const QStringList moves = fx.cad.CallsOf(QStringLiteral("Trasla_Oggetti"));
    ASSERT_EQ(moves.size(), 3);
    // Three sheets of one width, each from its lower-left corner, 5 apart: the second starts at
    // that width + 5, the third twice as far; Y = -1 stays.
    auto args = [](const QString &call) {
        QList<double> v;
        for (const QString &a : call.section(u'(', 1).chopped(1).split(QStringLiteral(", ")))
            v << a.toDouble();
        return v;
    };
    const QList<double> a = args(moves[0]), b = args(moves[1]), c = args(moves[2]);
    EXPECT_EQ(a[3], 0.0);
    EXPECT_NEAR(c[3] - b[3], b[3], 1e-9);
    EXPECT_GT(b[3] - 5.0, -a[0]); // wider than its label column and left half
    for (const QList<double> &m : {a, b, c})
        EXPECT_EQ(m[4], -1.0);
    EXPECT_EQ(fx.cad.Calls.filter(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
    EXPECT_TRUE(editor->Editor().SectionsFile().isEmpty());

    fx.cad.FailNthCall(QStringLiteral("traccia_retta"), fx.cad.CountOf(QStringLiteral("traccia_retta")) + 30);
    fx.cad.Calls.clear();
    tickAll();
    dialogs.expectMessage();
    shelltest::item(w, "DisegnoAreesezioni1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Fine_Blocco")), fx.cad.CountOf(QStringLiteral("Nuovo_Blocco")));
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Aggiorna_foglio")), fx.cad.CountOf(QStringLiteral("Non_aggiorna_foglio")));
    EXPECT_EQ(fx.cad.Calls.filter(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
    EXPECT_TRUE(editor->Editor().SectionsFile().isEmpty());
    EXPECT_FALSE(w.AnyEditorVisible());
}
