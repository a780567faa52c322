// The text window driven through its widgets: the formula of the selection, the close modes,
// RTF and text files (RTF judged by unrtf), printing to PDF and the status bar.
#include "shell/REMain.h"

#include "platform/core/textfile.h"
#include "platform/widgets/handlers.h"
#include "shell/Parser10.h"
#include "shell/RtfFormat.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "support/core/noprinter.h"
#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QFile>
#include <QStandardPaths>
#include <QProcess>
#include <QRegularExpression>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

using namespace shell;
using platform::dialogs::Kind;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// Catches what a handler reports instead of showing it.
struct ReportedErrors {
    QStringList messages;
    platform::handlers::TReporter previous = platform::handlers::setReporter(
        [this](QWidget *, const QString &message) { messages << message; });
    ~ReportedErrors() { platform::handlers::setReporter(std::move(previous)); }
};

void typeAndSelectAll(FormDriver &form, const QString &text)
{
    form.setText(QStringLiteral("Editor"), text);
    form.pressKey(Qt::Key_A, Qt::ControlModifier);
}

// The text unrtf reads from an RTF file: its HTML output with unrtf's tab (no-break spaces up to
// the next column and a line end) turned back into a tab, paragraphs into line ends and entities
// decoded.
QString unrtfText(const QString &path)
{
    const QString script = QStringLiteral(
        "import html, re, subprocess, sys\n"
        "out = subprocess.run(['unrtf', '--html', sys.argv[1]], capture_output=True).stdout.decode('latin-1')\n"
        "body = out.split('<body>', 1)[1].rsplit('</body>', 1)[0]\n"
        "body = re.sub(r'(&nbsp;)+\\n', '\\t', body).replace('\\n', '').replace('<br>', '\\n')\n"
        "body = re.sub(r'<[^>]+>', '', body)\n"
        "sys.stdout.buffer.write(html.unescape(body).rstrip('\\n').encode('utf-8'))\n");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unrtf.py"));
    testsupport::writeBytes(file, script.toUtf8());
    QString out;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("python3 '%1' '%2'").arg(file, path), &out), 0);
    return out;
}

} // namespace

TEST(TRtfMainForm, CalcolaReplacesTheSelectionWithItsValue)
{
    TRtfMainForm window;
    FormDriver form(&window);
    const QString dp = QLocale().decimalPoint();
    // "x" multiplies and the locale's separator is a decimal point too (12,5x3 under it_IT); the
    // value is written with the point whatever the locale.
    typeAndSelectAll(form, QStringLiteral("12") + dp + QStringLiteral("5x3"));
    form.pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("12") + dp + QStringLiteral("5x3 = 37.500 "));
    typeAndSelectAll(form, QStringLiteral("1.5x3"));
    form.pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("1.5x3 = 4.500 "));

    // Blanks, line ends and "=" are dropped from the selection; brackets and powers stay.
    typeAndSelectAll(form, QStringLiteral("(1 + 2)^2"));
    form.pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("(1+2)^2 = 9.000 "));

    // Nothing but blanks: nothing happens.
    typeAndSelectAll(form, QStringLiteral("   "));
    form.pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("   "));
}

TEST(TRtfMainForm, AFormulaWithWordsReachesTheErrorHandlerAndLeavesTheText)
{
    TRtfMainForm window;
    FormDriver form(&window);
    ReportedErrors errors;
    const QString text = QStringLiteral("Area = 12") + QLocale().decimalPoint() + QStringLiteral("5x3");
    typeAndSelectAll(form, text);
    form.pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(window.Editor()->toPlainText(), text);
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].startsWith(QStringLiteral("Errore nella formula:"))) << errors.messages[0].toStdString();
}

TEST(TRtfMainForm, ClosingMinimisesInTheMainWindowsModeAndAsksOtherwise)
{
    ScriptedDialogs dialogs;
    auto *window = new TRtfMainForm();
    QPointer<TRtfMainForm> alive = window;
    FormDriver form(window);
    form.setText(QStringLiteral("Editor"), QStringLiteral("changed"));
    window->SetCloseMode(TRtfMainForm::caMinimize);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    window->SetCloseMode(TRtfMainForm::caFree);
    window->showNormal();
    dialogs.expectMessage(platform::dialogs::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Salva le modifiche di Untitled?")});
    dialogs.expectMessage(platform::dialogs::No);
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(TRtfMainForm, SavesRtfThatUnrtfReadsAndReopensTextAndAttributes)
{
    if (!testsupport::haveProgram(QStringLiteral("unrtf")))
        GTEST_SKIP() << "unrtf is not installed";
    QTemporaryDir dir;
    TRtfMainForm window;
    window.SetStartFolder(dir.path());
    FormDriver form(&window);
    QTextEdit *editor = window.Editor();
    // The content: several fonts and styles, centred and indented paragraphs, tab stops, a
    // bullet, Windows-1252 letters and a character outside that code page.
    QTextCursor c(editor->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("Liberation Serif")});
    bold.setFontPointSize(14);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Liberation Sans")});
    plain.setFontPointSize(9);
    QTextCharFormat styled = plain;
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    c.insertText(QStringLiteral("Tabulato {sezioni}"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextBlockFormat indented;
    indented.setLeftMargin(40);
    indented.setTextIndent(-20);
    indented.setRightMargin(30);
    indented.setTabPositions({QTextOption::Tab(100, QTextOption::LeftTab), QTextOption::Tab(200, QTextOption::LeftTab)});
    c.insertBlock(indented);
    c.insertText(QStringLiteral("Sez.\t1\tarea €12,5 àèéìòù"), plain);
    c.insertText(QStringLiteral(" Ω \\ fine"), styled);
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("voce"), plain);
    c.createList(QTextListFormat::ListDisc);
    const QString text = editor->toPlainText();

    const QString rtf = dir.filePath(QStringLiteral("report.rtf"));
    ScriptedDialogs dialogs;
    dialogs.expectFile(Kind::SaveFile, rtf);
    editor->setFocus();
    form.pressKey(Qt::Key_S, Qt::ControlModifier); // "Untitled": saved under a new name
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(window.FileName(), rtf);
    EXPECT_EQ(dialogs.shown().first().value, dir.path());
    EXPECT_TRUE(testsupport::readBytes(rtf).startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_EQ(unrtfText(rtf).toStdString(), text.toStdString());

    form.pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QString());
    dialogs.expectFile(rtf, 1);
    form.pressKey(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(editor->toPlainText(), text);
    QTextBlock b = editor->document()->begin();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCharFormat f = b.begin().fragment().charFormat();
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(f.fontPointSize(), 14);
    b = b.next();
    EXPECT_NEAR(b.blockFormat().leftMargin(), 40, 0.5);
    EXPECT_NEAR(b.blockFormat().textIndent(), -20, 0.5);
    EXPECT_NEAR(b.blockFormat().rightMargin(), 30, 0.5);
    ASSERT_EQ(b.blockFormat().tabPositions().size(), 2);
    EXPECT_NEAR(b.blockFormat().tabPositions()[1].position, 200, 0.5);
    bool sawStyled = false;
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().text().contains(QStringLiteral("Ω"))) {
            sawStyled = true;
            EXPECT_TRUE(it.fragment().charFormat().fontItalic());
            EXPECT_TRUE(it.fragment().charFormat().fontUnderline());
            EXPECT_EQ(it.fragment().charFormat().fontPointSize(), 9);
        }
    EXPECT_TRUE(sawStyled);
    ASSERT_NE(b.next().textList(), nullptr);
    EXPECT_EQ(b.next().textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(b.textList(), nullptr);
}

TEST(TRtfMainForm, TextFilterSavesPlainTextOnceThenRichTextAgain)
{
    QTemporaryDir dir;
    TRtfMainForm window;
    FormDriver form(&window);
    form.setText(QStringLiteral("Editor"), QStringLiteral("riga "));
    window.Editor()->insertPlainText(QStringLiteral("€")); // not a key of the test's keyboard
    const QString txt = dir.filePath(QStringLiteral("nota.TXT"));
    ScriptedDialogs dialogs;
    dialogs.expectFile(Kind::SaveFile, txt);
    form.pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(testsupport::readBytes(txt), QByteArray("riga \x80"));
    // Plain-text mode ends with that save: "&Salva" under the same name writes rich text.
    form.typeKeys(QStringLiteral("z"));
    form.pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::readBytes(txt).startsWith("{\\rtf1"));
}

// Saving over a file asks first and only Yes writes; opening another file with changes asks
// whether to save them, and Cancel leaves everything as it was.
TEST(TRtfMainForm, SavingOverAFileAndOpeningOverChangesAskFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aree.rtf"));
    testsupport::writeBytes(path, "vecchio");
    TRtfMainForm window;
    FormDriver form(&window);
    form.setText(QStringLiteral("Editor"), QStringLiteral("nuovo"));
    ScriptedDialogs dialogs;
    for (const platform::dialogs::Button answer : {platform::dialogs::No, platform::dialogs::Cancel}) {
        dialogs.expectFile(Kind::SaveFile, path);
        dialogs.expectMessage(answer);
        form.pressKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi sovrascrivere ") + path);
        EXPECT_EQ(testsupport::readBytes(path), QByteArray("vecchio"));
        EXPECT_EQ(window.FileName(), QStringLiteral("Untitled"));
        EXPECT_TRUE(window.Editor()->document()->isModified());
    }
    dialogs.expectFile(Kind::SaveFile, path);
    dialogs.expectMessage(platform::dialogs::Yes);
    form.pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::readBytes(path).startsWith("{\\rtf1"));
    EXPECT_EQ(window.FileName(), path);
    EXPECT_FALSE(window.Editor()->document()->isModified());

    form.typeKeys(QStringLiteral("x"));
    dialogs.expectMessage(platform::dialogs::Cancel);
    form.pressKey(Qt::Key_O, Qt::ControlModifier); // no open dialog follows
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Salva le modifiche di ") + path + u'?');
    EXPECT_TRUE(window.Editor()->toPlainText().contains(u'x'));
    EXPECT_TRUE(dialogs.allUsed());
}

namespace {

// The print dialog answered with a PDF file: closed as accepted without the dialog writing its
// own page back into the printer.
void expectPdfChosen(ScriptedDialogs &dialogs, const QString &pdf)
{
    dialogs.expectForm(QStringLiteral("PrintDialog"), [pdf](QDialog &d) {
        auto &print = dynamic_cast<QPrintDialog &>(d);
        print.printer()->setOutputFormat(QPrinter::PdfFormat);
        print.printer()->setOutputFileName(pdf);
        d.done(QDialog::Accepted);
    });
}

} // namespace

TEST(TRtfMainForm, PrintsThroughThePrintDialogToPdf)
{
    QTemporaryDir dir;
    TRtfMainForm window;
    FormDriver form(&window);
    form.setText(QStringLiteral("Editor"), QStringLiteral("stampa di prova"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ScriptedDialogs dialogs;
    expectPdfChosen(dialogs, pdf);
    form.pressKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(testsupport::readBytes(pdf).startsWith("%PDF"));
}

// Mended: a listing printed to a PDF file that could not be written (a full disk) said nothing and
// left an empty file. Now it says which file and why, and leaves none; so does a read-only folder.
TEST(TRtfMainForm, APrintThatIsNotWrittenSaysSoAndLeavesNoFile)
{
    using Way = testsupport::UnwritableFolder::Way;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("stampe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/volumi.pdf");
    TRtfMainForm window;
    FormDriver form(&window);
    window.Editor()->setPlainText(QStringLiteral("VOLUMI ASSE 1\nSezione 1  12.500\n"));
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        const testsupport::UnwritableFolder unwritable(folder, way);
        if (!unwritable.isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        ScriptedDialogs dialogs;
        expectPdfChosen(dialogs, pdf);
        dialogs.expectMessage();
        form.pressKey(Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(dialogs.allUsed());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Impossibile scrivere il file ") + pdf))
            << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(testsupport::folderFiles(folder).isEmpty());
    }
}

// Mended: in a new session without a print queue the print dialog proposed a file of its own
// making (in the home folder) and a print that could not be written went unsaid. The dialog now
// proposes a PDF beside the project named after the listing, and each print keeps its own file.
// Without a print system from the start (CUPS_SERVER at a dead socket), so in a process of its own.
TEST(TRtfMainForm, WithoutAQueueAListingIsPrintedToAPdfBesideTheProject)
{
    if (!testsupport::InProcessWithoutPrinter("TVX_TEXT_NO_PRINTER"))
        return;
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("strada"));
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir::setCurrent(project));
    TRtfMainForm window;
    FormDriver form(&window);
    window.Editor()->setPlainText(QStringLiteral("VOLUMI ASSE 1\nSezione 1  12.500\n"));
    ScriptedDialogs dialogs;
    // The dialog as the user finds it, confirmed with its own button.
    QStringList proposed;
    auto confirm = [&](QDialog &d) {
        if (auto *name = d.findChild<QLineEdit *>(QStringLiteral("filename")))
            proposed << name->text();
        auto *buttons = d.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
    for (int i = 0; i < 2; ++i) {
        dialogs.expectForm(QStringLiteral("PrintDialog"), confirm);
        form.pressKey(Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(dialogs.allUsed());
    }
    EXPECT_EQ(proposed, QStringList({project + QStringLiteral("/VOLUMI ASSE 1.pdf"), project + QStringLiteral("/VOLUMI ASSE 1 (2).pdf")}));
    for (const QString &pdf : {QStringLiteral("VOLUMI ASSE 1.pdf"), QStringLiteral("VOLUMI ASSE 1 (2).pdf")})
        EXPECT_TRUE(testsupport::readBytes(QDir(project).filePath(pdf)).startsWith("%PDF")) << pdf.toStdString();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

// A listing put into the window is printed as a job titled after its heading (its first line),
// a file after its name: a queue that names its files after the jobs keeps each one.
TEST(TRtfMainForm, TitlesEachPrintAfterTheListingOrTheFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    TRtfMainForm window;
    FormDriver form(&window);
    const auto printedTitle = [&](const QString &name) {
        const QString pdf = dir.filePath(name);
        ScriptedDialogs dialogs;
        expectPdfChosen(dialogs, pdf);
        form.pressKey(Qt::Key_P, Qt::ControlModifier);
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(20000);
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QStringLiteral("Title:")))
                return line.mid(6).trimmed();
        return QString();
    };
    window.Editor()->setPlainText(QStringLiteral("\n   LIBRETTO DELLE MISURE   \nStazione 1\n"));
    EXPECT_EQ(printedTitle(QStringLiteral("a.pdf")), QStringLiteral("LIBRETTO DELLE MISURE"));
    window.Editor()->setPlainText(QStringLiteral("VOLUMI ASSE 1\n"));
    EXPECT_EQ(printedTitle(QStringLiteral("b.pdf")), QStringLiteral("VOLUMI ASSE 1"));
    const QString path = dir.filePath(QStringLiteral("relazione.rtf"));
    ScriptedDialogs save;
    save.expectFile(platform::dialogs::Kind::SaveFile, path);
    form.pressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(printedTitle(QStringLiteral("c.pdf")), QStringLiteral("relazione.rtf"));
}

// Mended: a listing wider than the page lost its last columns beyond the paper's right edge (the
// contour's dividers and sub-areas: "Sup.(mq)" and its 1554.167 were not on the A4 page). The
// text is made smaller until its widest line reaches the right margin; one wider still is printed
// at the smallest scale with its lines wrapped. A listing that fits prints as it did.
TEST(TRtfMainForm, EveryColumnOfAWideListingReachesThePaper)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    TRtfMainForm window;
    FormDriver form(&window);
    const QString tab2 = QStringLiteral("\t\t");
    QStringList wide{QStringLiteral("C1")}, wideValues;
    for (int c = 1; c <= 24; ++c)
        wideValues << QStringLiteral("%1.%2").arg(1000 + c).arg(100 + c);
    wide << QStringLiteral("1") + tab2 + wideValues.join(tab2);
    const QStringList dividers{QStringLiteral("DIVIDENDI E SUB AREE"), QStringList{"No", "E1", "N1", "E2", "N2", "Sup.(mq)"}.join(tab2),
                               QStringList{"1", "1512345.12345", "5034567.12345", "1512398.54321", "5034612.54321", "1554.167"}.join(tab2)};
    const QStringList dividerValues{QStringLiteral("1"),           QStringLiteral("1512345.12345"), QStringLiteral("5034567.12345"),
                                    QStringLiteral("1512398.54321"), QStringLiteral("5034612.54321"), QStringLiteral("1554.167")};
    // The dialog shows the page the print proposes; the user may turn it back to portrait.
    struct TCase {
        const char *name;
        QStringList lines;
        QStringList values;  // on the row's line, in this order
        bool userPortrait;   // the user picks portrait in the dialog
        bool proposedTurned; // the dialog shows the landscape page
        bool smaller;        // printed smaller than the window's 7 points
        bool wrapped;        // the row goes on over more than one line
    } cases[] = {
        {"narrow", {QStringLiteral("VERTICE") + tab2 + QStringLiteral("TIPOLINEA"), QStringLiteral("V1") + tab2 + QStringLiteral("RETTA")},
         {QStringLiteral("V1"), QStringLiteral("RETTA")}, false, false, false, false},
        {"dividers", dividers, dividerValues, false, true, false, false},
        {"dividers on the portrait page", dividers, dividerValues, true, true, true, false},
        {"wider than the smallest scale", wide, QStringList{QStringLiteral("1")} + wideValues, true, true, true, true},
    };
    double fullHeight = 0;
    QMap<QString, double> heights;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        window.Editor()->setPlainText(c.lines.join(u'\n') + u'\n');
        foundation::ApplyListingFormat(*window.Editor());
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ScriptedDialogs dialogs;
        std::optional<QPageLayout::Orientation> proposed;
        dialogs.expectForm(QStringLiteral("PrintDialog"), [&](QDialog &d) {
            QPrinter &printer = *dynamic_cast<QPrintDialog &>(d).printer();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            proposed = printer.pageLayout().orientation();
            if (c.userPortrait)
                printer.setPageOrientation(QPageLayout::Portrait);
            d.done(QDialog::Accepted);
        });
        form.pressKey(Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(proposed, c.proposedTurned ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Every word where poppler finds it on the page (points, y downwards).
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(20000));
        const QString html = QString::fromUtf8(text.readAllStandardOutput());
        const QRegularExpression pageSize(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
        const QRegularExpressionMatch page = pageSize.match(html);
        ASSERT_TRUE(page.hasMatch());
        const double paperWidth = page.captured(1).toDouble();
        // The page printed is the one the dialog was left with.
        EXPECT_EQ(paperWidth > page.captured(2).toDouble(), c.proposedTurned && !c.userPortrait) << paperWidth;
        struct TWord {
            double left, top, right, bottom;
        };
        QMap<QString, TWord> words; // the first of each (the page number comes last)
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!words.contains(m.captured(5)))
                words.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
        // Within the page's 2 cm margins (56.7 points), every value whole, in the row's order.
        double top = 0, height = 0;
        int lines = 0;
        std::optional<TWord> previous;
        for (const QString &value : c.values) {
            ASSERT_TRUE(words.contains(value)) << value.toStdString();
            const TWord w = words.value(value);
            EXPECT_GE(w.left, 56.0) << value.toStdString();
            EXPECT_LE(w.right, paperWidth - 56.0) << value.toStdString();
            if (!previous) {
                top = w.top;
                height = w.bottom - w.top;
            }
            if (previous && std::abs(w.top - previous->top) > 0.5) {
                EXPECT_GT(w.top, previous->top) << value.toStdString();
                ++lines;
            } else if (previous) {
                EXPECT_GT(w.left, previous->right) << value.toStdString();
            }
            previous = w;
        }
        EXPECT_GT(top, 56.0);
        EXPECT_EQ(lines > 0, c.wrapped);
        // The first case is printed at the window's size.
        if (!c.smaller && fullHeight == 0)
            fullHeight = height;
        EXPECT_EQ(height < 0.9 * fullHeight, c.smaller);
        heights.insert(QString::fromLatin1(c.name), height);
    }
    // The dividers table on the turned page is printed larger than on the portrait one.
    EXPECT_GT(heights.value(QStringLiteral("dividers")), 1.1 * heights.value(QStringLiteral("dividers on the portrait page")));

    // A listing of many pages, made smaller: every row on paper once, none cut between pages.
    QStringList rows{QStringLiteral("DIVIDENDI E SUB AREE")};
    for (int r = 1; r <= 250; ++r)
        rows << QStringList{QString::number(r), "1512345.12345", "5034567.12345", "1512398.54321", "5034612.54321", QStringLiteral("%1.167").arg(r)}.join(tab2);
    window.Editor()->setPlainText(rows.join(u'\n') + u'\n');
    foundation::ApplyListingFormat(*window.Editor());
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("PrintDialog"), [&](QDialog &d) {
        QPrinter &printer = *dynamic_cast<QPrintDialog &>(d).printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        d.done(QDialog::Accepted);
    });
    form.pressKey(Qt::Key_P, Qt::ControlModifier);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QStringList printed = QString::fromUtf8(text.readAllStandardOutput()).split(u'\n');
    EXPECT_GT(printed.filter(QStringLiteral("\f")).size(), 1);
    for (int r = 1; r <= 250; ++r)
        EXPECT_EQ(printed.filter(QRegularExpression(QStringLiteral("(^|\\s)%1\\.167\\s*$").arg(r))).size(), 1) << r;
}

TEST(TRtfMainForm, StatusShowsTheCaretAndTheModifiedState)
{
    TRtfMainForm window;
    FormDriver form(&window);
    auto *line = window.findChild<QLabel *>(QStringLiteral("StatusPanel0"));
    auto *modified = window.findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    EXPECT_EQ(modified->text(), QString());
    form.setText(QStringLiteral("Editor"), QStringLiteral("ab"));
    form.pressKey(Qt::Key_Return);
    form.typeKeys(QStringLiteral("cd"));
    EXPECT_EQ(line->text(), QStringLiteral("Line:   2   Col:   3"));
    EXPECT_EQ(modified->text(), QStringLiteral("Modified"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Untitled - ")));
    // Cut and copy follow the selection.
    EXPECT_FALSE(window.findChild<QAction *>(QStringLiteral("EditCopy"))->isEnabled());
    form.pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(window.findChild<QAction *>(QStringLiteral("EditCopy"))->isEnabled());
}

// The File menu reads as the window's commands name it, and the window's context menu (tool
// bars shown or hidden) names its tool bar in Italian.
TEST(TRtfMainForm, MenusAndTheToolBarReadInItalian)
{
    TRtfMainForm window;
    QStringList file;
    for (const char *name : {"FileNew", "FileOpen", "FileSave", "FileSaveAs", "FilePrint", "FileExit"})
        file << window.findChild<QAction *>(QString::fromLatin1(name))->text();
    EXPECT_EQ(file, QStringList({QStringLiteral("&Nuovo"), QStringLiteral("&Apri"), QStringLiteral("&Salva"),
                                 QStringLiteral("Salva &col nome"), QStringLiteral("&Stampa"), QStringLiteral("E&sci")}));
    std::unique_ptr<QMenu> context(window.createPopupMenu());
    ASSERT_NE(context, nullptr);
    QStringList bars;
    for (const QAction *a : context->actions())
        if (!a->isSeparator())
            bars << a->text();
    EXPECT_EQ(bars, QStringList({QStringLiteral("Barra strumenti")}));
}

// The ruler works in points scaled by 4/3: its handles follow the paragraph's indents, and a
// handle dropped elsewhere sets them from its new place.
TEST(TRtfMainForm, RulerHandlesFollowAndSetTheParagraphIndents)
{
    TRtfMainForm window;
    window.resize(800, 500);
    FormDriver form(&window);
    auto *ruler = form.find<QWidget>(QStringLiteral("Ruler"));
    auto *first = form.find<QLabel>(QStringLiteral("FirstInd"));
    auto *left = form.find<QLabel>(QStringLiteral("LeftInd"));
    auto *right = form.find<QLabel>(QStringLiteral("RightInd"));
    auto *line = form.find<QWidget>(QStringLiteral("RulerLine"));
    // Shown, the ruler spans the window and the right handle stands at its end (no indent).
    EXPECT_GT(ruler->width(), 700);
    EXPECT_EQ(right->x(), ruler->width() - 8 - 6); // width - trunc(6 x 4/3) - 6
    EXPECT_EQ(line->width(), ruler->width() - 2 * line->x());

    form.setText(QStringLiteral("Editor"), QStringLiteral("uno"));
    form.pressKey(Qt::Key_Return);
    form.typeKeys(QStringLiteral("due"));
    form.pressKey(Qt::Key_Up);
    QTextEdit *editor = window.Editor();
    const double pixels = window.logicalDpiX() / 72.0;
    auto indentsInPoints = [&] {
        const QTextBlockFormat f = editor->textCursor().blockFormat();
        return std::array<double, 3>{(f.leftMargin() + f.textIndent()) / pixels, -f.textIndent() / pixels, f.rightMargin() / pixels};
    };

    // First line at 30 points, the other lines 15 further, right indent 9: the caret's move
    // brings the handles in line.
    QTextBlockFormat f;
    f.setLeftMargin(45 * pixels);
    f.setTextIndent(-15 * pixels);
    f.setRightMargin(9 * pixels);
    editor->textCursor().mergeBlockFormat(f);
    form.pressKey(Qt::Key_Home);
    form.pressKey(Qt::Key_End);
    EXPECT_EQ(first->x(), 42);                            // trunc(30 x 4/3) + 2
    EXPECT_EQ(left->x(), 62);                             // trunc(45 x 4/3) + 2
    EXPECT_EQ(right->x(), ruler->width() - 20 - 6);        // width - trunc((9 + 6) x 4/3) - 6
    const int half = left->width() / 2;

    // The left handle dropped with its middle at 86: other lines at trunc(80 x 3/4) = 60.
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(half, 2));
    QTest::mouseMove(left, left->mapFrom(ruler, QPoint(86, 2)));
    QTest::mouseRelease(left, Qt::LeftButton, {}, left->mapFrom(ruler, QPoint(86, 2)));
    EXPECT_EQ(left->x(), 82); // brought in line: trunc(60 x 4/3) + 2
    auto points = indentsInPoints();
    EXPECT_NEAR(points[0], 30, 1e-6);
    EXPECT_NEAR(points[1], 30, 1e-6); // 60 - the first indent
    EXPECT_NEAR(points[2], 9, 1e-6);

    // The first-line handle dropped with its middle at 26: first line at trunc(20 x 3/4) = 15,
    // the other lines read again from the left handle's place.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(half, 2));
    QTest::mouseMove(first, first->mapFrom(ruler, QPoint(26, 2)));
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFrom(ruler, QPoint(26, 2)));
    points = indentsInPoints();
    EXPECT_NEAR(points[0], 15, 1e-6);
    EXPECT_NEAR(points[1], std::trunc((82 + half - 6) * 0.75) - 15, 1e-6);

    // The right handle dropped with its middle 40 pixels inside the ruler's end.
    const int rightHalf = right->width() / 2;
    QTest::mousePress(right, Qt::LeftButton, {}, QPoint(rightHalf, 2));
    const QPoint drop = right->mapFrom(ruler, QPoint(ruler->width() - 40, 2));
    QTest::mouseMove(right, drop);
    QTest::mouseRelease(right, Qt::LeftButton, {}, drop);
    points = indentsInPoints();
    // trunc((width + half - (width - 40 - half) - 2) x 3/4) - 12
    EXPECT_NEAR(points[2], std::trunc((38 + 2 * rightHalf) * 0.75) - 12, 1e-6);
    // Only the caret's paragraph changed.
    EXPECT_EQ(editor->document()->lastBlock().blockFormat().leftMargin(), 0);
}

TEST(RtfFormat, ReadsForeignRtfSkippingWhatItDoesNotKnow)
{
    QTextDocument document;
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}{\\colortbl;\\red255\\green0\\blue0;}"
                           "{\\*\\generator Other;}{\\info{\\title x}}\\pard\\qr\\f1\\fs20 Uno \\'e8 \\uc2\\u8364\\'80\\'80 fine\\par"
                           "\\pard\\b Due\\b0  \\emdash  tre}";
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, document, 96, &error));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Uno è € fine\nDue — tre"));
    EXPECT_EQ(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(document.begin().begin().fragment().charFormat().font().family(), QStringLiteral("Times"));
    EXPECT_FALSE(ReadRtf("plain text", document, 96, &error));
}

// "Nuovo" empties the text for good (its undo goes too): typed text asks first, and a Yes whose
// save dialog is closed without a name keeps the text.
TEST(TRtfMainForm, NuovoAsksBeforeTypedTextGoesAndASaveNotMadeKeepsIt)
{
    TRtfMainForm window;
    FormDriver form(&window);
    form.setText(QStringLiteral("Editor"), QStringLiteral("nota"));
    ScriptedDialogs dialogs;
    dialogs.expectMessage(platform::dialogs::Cancel);
    form.pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Salva le modifiche di Untitled?")});
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("nota"));
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(Kind::SaveFile, QString());
    form.pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("nota"));
    EXPECT_TRUE(window.Editor()->document()->isModified());
    dialogs.expectMessage(platform::dialogs::No);
    form.pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(window.Editor()->toPlainText().isEmpty());
    // Nothing typed since: nothing asked.
    form.pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages().size(), 3);
}
