// The symbol window and the group commands, driven as a user does: the library chooser, the
// scroll bar, the fields, INSERT, BLOCK and GROUP on the command line, and the script's symbol
// line. Libraries are written and read back by an independent reader of the record layout.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_simboli.h"
#include "drawing/core/Cadtypes.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QFileInfo>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QScreen>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvast;
using namespace drawing;
namespace dialogs = platform::dialogs;

namespace {

// The independent reader and writer of library files.
QStringList runSimfile(const QString &mode, const QString &path)
{
    // Runs the Python script in the given mode and returns its output, one string per line that is
    // not empty. A failed run is reported by EXPECT, which does not stop the test: the ASSERT
    // macros cannot be used in a function that returns a value.
    QString out;
    const int rc = testsupport::runCommand(
        QStringLiteral("/usr/bin/python3 %1 %2 %3").arg(testsupport::dataPath(QStringLiteral("sim/simfile.py")), mode, path), &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// Gives each test its own folder with a fixture library, a hosted CAD window and its symbol
// window. Answers to dialogs are queued in `dialogs` before the action that opens them.
class SymbolWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fixture = dir.filePath(QStringLiteral("fixture.SIM"));
        runSimfile(QStringLiteral("write"), fixture);
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        form->activateWindow();
        // The helpers send keys to whichever widget has the focus, which exists only once a window
        // is active. If this ASSERT fails, googletest does not run the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
        symbols = &form->SymbolWindow();
    }
    // Destroys the window while the scripted dialogs and the folder, which are members of the
    // fixture, still exist.
    void TearDown() override { form.reset(); }

    static QWidget *focused() { return QApplication::focusWidget(); }
    // The symbol window may have been the active one: the user comes back to the CAD window.
    void backToCommandLine()
    {
        // Activation arrives through window system events, so it is polled for. On a timeout
        // QTRY_VERIFY leaves this helper but not the calling test.
        if (QApplication::activeWindow() != form.get()) {
            form->activateWindow();
            QTRY_VERIFY(QApplication::activeWindow() == form.get());
        }
        form->FocusCommandLine();
    }
    void typeLine(const QString &text)
    {
        backToCommandLine();
        // Qt's key codes for Latin letters are those of the capitals, so 'a' is sent as Key_A with
        // the text "a". The focus is looked up again for each key because typing may move it. An
        // empty text sends only Return.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    // A tool button of the window, on whatever tab it lies.
    void clickButton(const QString &name)
    {
        auto *button = form->findChild<QToolButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // Calls click() instead of sending a mouse event, which could not reach a button on a
        // hidden tab.
        button->click();
    }
    void click(double x, double y)
    {
        // The point is rounded to a whole pixel, so a clicked position matches the given
        // coordinates only approximately.
        const QPoint p = form->ViewToPixel(TRpoint{x, y, 0});
        QTest::mouseMove(form->Surface(), p);
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // Opens a library through the window's open button.
    void openThroughButton(const QString &path)
    {
        symbols->ShowSymbols(true);
        // The answer has to be queued first, because the click below opens the chooser.
        dialogs.expectFile(dialogs::Kind::OpenFile, path);
        testsupport::FormDriver(symbols).click(QStringLiteral("butt_apri"));
    }
    // Describes the live records from index first on, as type, layer and a detail for heads, texts
    // and lines: "1 6 100,50 100,70" is a line on layer 6. Callers take Count() before a command
    // and pass it as first, so they see just what the command added.
    QStringList drawnFrom(int32_t first) const
    {
        QStringList out;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = first; i <= list.LastIndex(); ++i) {
            const TEntityRecord *r = list.RecordAt(i);
            if (!r || r->type() == etDeleted)
                continue;
            QString s = QString::number(r->type()) + u' ' + QString::number(r->layer());
            if (r->type() == etGroupHead)
                s += u' ' + r->groupName();
            else if (r->type() == etText)
                s += u' ' + r->text();
            else if (r->type() == etLine)
                s += QStringLiteral(" %1,%2 %3,%4").arg(r->p1().x).arg(r->p1().y).arg(r->p2().x).arg(r->p2().y);
            out << s;
        }
        return out;
    }

    QTemporaryDir dir;
    QString fixture;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TFormcad> form;
    // Borrowed from the form, so it must not be used after form.reset().
    TDialogo_simboli *symbols = nullptr;
};

} // namespace

// Pages through the three fixture symbols and checks what selecting by index and by name returns.
TEST_F(SymbolWindow, ALibraryOfTheIndependentWriterOpensAndTheScrollBarPagesThroughIt)
{
    openThroughButton(fixture);
    ASSERT_TRUE(symbols->LibraryOpen());
    EXPECT_EQ(symbols->SymbolNames(), QStringList({"CASA", "ALBERO", "SENZAFINE"}));
    EXPECT_EQ(symbols->windowTitle(), QStringLiteral("1/3 : CASA"));
    // The preview shows the symbol.
    EXPECT_EQ(symbols->PreviewEngine().Entities->Count(), 6); // header of the preview, head, 3 records, end
    auto *scroll = symbols->findChild<QScrollBar *>(QStringLiteral("scroll_simboli"));
    ASSERT_NE(scroll, nullptr);
    // The scroll bar counts from 0 and the title from 1: position 1 shows "2/3", and three symbols
    // give a maximum of 2.
    EXPECT_EQ(scroll->maximum(), 2);
    QTest::keyClick(scroll, Qt::Key_Down);
    EXPECT_EQ(symbols->CurrentSymbol(), 1);
    EXPECT_EQ(symbols->windowTitle(), QStringLiteral("2/3 : ALBERO"));
    // The last head has no end: the preview runs to the end of the library.
    QTest::keyClick(scroll, Qt::Key_Down);
    EXPECT_EQ(symbols->CurrentSymbol(), 2);
    // The scroll bar has just made symbol 2 current, and still the call returns false: its result
    // is not a plain range check.
    EXPECT_FALSE(symbols->SelectSymbol(2));
    // Names match whatever their case: "casa" finds CASA.
    EXPECT_TRUE(symbols->SelectSymbolByName(QStringLiteral("casa")));
    EXPECT_FALSE(symbols->SelectSymbolByName(QStringLiteral("nessuno")));
    // Neither the unknown name nor an index past the end moves the selection, which stays at 0
    // from the search for "casa".
    EXPECT_FALSE(symbols->SelectSymbol(3));
    EXPECT_EQ(symbols->CurrentSymbol(), 0);
    testsupport::FormDriver(symbols).click(QStringLiteral("butt_esci"));
    EXPECT_FALSE(symbols->isVisible());
    // No chooser answer is queued: the library stays open while its window is hidden, so the
    // button has only to show it again.
    clickButton(QStringLiteral("Butt_mostra_blocchi"));
    EXPECT_TRUE(symbols->isVisible());
}

TEST_F(SymbolWindow, ANewNameInTheChooserMakesAnEmptyLibraryAndAMissingOneStaysClosed)
{
    // The name has no extension; the window adds .SIM before it makes the file.
    openThroughButton(dir.filePath(QStringLiteral("nuova")));
    ASSERT_TRUE(symbols->LibraryOpen());
    const QString made = dir.filePath(QStringLiteral("nuova.SIM"));
    EXPECT_EQ(runSimfile(QStringLiteral("read"), made), QStringList({"HEADER 9 Zent 2.0 vettoriale"}));
    // An empty library has no symbol to name, so the title shows the path and 0/0, and the current
    // index is -1.
    EXPECT_EQ(symbols->windowTitle(), made + QStringLiteral(" 0/0 : "));
    EXPECT_EQ(symbols->CurrentSymbol(), -1);
    // Opening a missing file directly creates nothing, unlike the chooser, and also closes the
    // library that was open. The steps below depend on that closed state.
    symbols->OpenLibrary(dir.filePath(QStringLiteral("manca.SIM")));
    EXPECT_FALSE(symbols->LibraryOpen());
    // INSERT and BLOCK without a library open the chooser instead, and so does the button that
    // shows the symbols.
    for (const QString &word : {QStringLiteral("insert"), QStringLiteral("block")}) {
        // An empty Answer stands for a cancelled chooser. The command must then end without
        // waiting for a point.
        dialogs.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
        typeLine(word);
        EXPECT_TRUE(dialogs.allUsed()) << word.toStdString();
        EXPECT_FALSE(form->InputActive());
    }
    dialogs.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
    clickButton(QStringLiteral("Butt_mostra_blocchi"));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(symbols->isVisible());
}

// A library named in the chooser without its extension, or with it in another case, is the one
// there whatever the case of its name: it opens with its symbols, no empty one is made beside it.
TEST_F(SymbolWindow, ALibraryNamedInAnotherCaseOpensTheOneThere)
{
    const QString stored = dir.filePath(QStringLiteral("arredi.sim"));
    ASSERT_TRUE(QFile::copy(fixture, stored));
    // Both spellings must lead to arredi.sim: the first lacks the extension, the second differs in
    // case throughout.
    for (const QString &typed : {QStringLiteral("arredi"), QStringLiteral("ARREDI.SIM")}) {
        openThroughButton(dir.filePath(typed));
        EXPECT_TRUE(dialogs.allUsed());
        ASSERT_TRUE(symbols->LibraryOpen()) << typed.toStdString();
        EXPECT_EQ(symbols->SymbolNames(), QStringList({"CASA", "ALBERO", "SENZAFINE"})) << typed.toStdString();
    }
    // Looks for the extension in either case, so a second library made by mistake would show up as
    // a third entry.
    QStringList libraries = QDir(dir.path()).entryList({QStringLiteral("*.sim"), QStringLiteral("*.SIM")}, QDir::Files);
    libraries.sort();
    EXPECT_EQ(libraries, QStringList({"arredi.sim", "fixture.SIM"}));
}

// Runs one insertion with x scale 2, a quarter turn and the current layer, then ends the command
// with an empty line.
TEST_F(SymbolWindow, InsertPlacesTheCurrentSymbolWithTheFieldsAtEveryPointAndHidesAtTheEnd)
{
    openThroughButton(fixture);
    typeLine(QStringLiteral("insert"));
    ASSERT_TRUE(symbols->isVisible());
    testsupport::FormDriver driver(symbols);
    driver.setText(QStringLiteral("Scalax"), QStringLiteral("2"));
    driver.setText(QStringLiteral("Rotz"), QStringLiteral("90"));
    driver.tick(QStringLiteral("Flag_layerC"));
    form->Engine().CurrentLayer = 6;
    // Records are added at the end, so the count before the insertion is the index of the first
    // new one.
    const int32_t first = form->Engine().Entities->Count();
    // The line (0,0)-(10,0) grows to 20 along x, the quarter turn points it along y, and from
    // (100, 50) it ends at (100, 70). The next line runs 5 along y in the symbol, which the turn
    // makes -5 in x: (95, 70).
    typeLine(QStringLiteral("100,50"));
    // (0,0)-(10,0) scaled by 2 in x, turned a quarter, at (100, 50).
    EXPECT_EQ(drawnFrom(first), QStringList({"126 6 casa", "1 6 100,50 100,70", "1 6 100,70 95,70", "2 6 NOME", "127 6"}))
        << drawnFrom(first).join(u'|').toStdString();
    EXPECT_TRUE(form->Engine().Modified);
    // The insertion goes on asking for points until an empty line ends it, and that also hides the
    // symbol window.
    typeLine(QString());
    EXPECT_FALSE(form->InputActive());
    EXPECT_FALSE(symbols->isVisible());
}

TEST_F(SymbolWindow, AFieldOutOfItsRangeIsRefusedAndTurnsYellowWhileEntered)
{
    openThroughButton(fixture);
    symbols->ShowSymbols(true);
    testsupport::FormDriver driver(symbols);
    auto *rot = driver.find<QLineEdit>(QStringLiteral("Rotz"));
    driver.setText(QStringLiteral("Rotz"), QStringLiteral("500"));
    // While 500 is being entered the field only changes colour; no message is queued yet, since
    // none may appear at this stage.
    EXPECT_EQ(rot->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x00));
    dialogs.expectMessage();
    // Clicking another field takes the focus from Rotz, and that is when the value is refused: the
    // message appears, the text goes back to 0.0000 and the colour to white.
    driver.click(QStringLiteral("Scalax"));
    EXPECT_EQ(dialogs.messages(), QStringList({"Stringa non valida o fuori intervallo"}));
    EXPECT_EQ(rot->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(rot->palette().color(QPalette::Base), QColor(Qt::white));
}

// Stores a selected line twice under a name the library already has, first accepting the
// replacement and then declining it.
TEST_F(SymbolWindow, BlockStoresTheSelectionRelativeToThePointAndAsksBeforeReplacing)
{
    openThroughButton(fixture);
    ASSERT_TRUE(form->DrawLine({10, 10, 0}, {30, 10, 0}, 4, true));
    form->Engine().Redraw(true);
    // (20, 10) is the middle of the line just drawn, so this click selects it for the block.
    click(20, 10);
    dialogs.expectInput(QStringLiteral("albero"));
    typeLine(QStringLiteral("block"));
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Punto inserimento  :"));
    // ALBERO is there already: Yes replaces it.
    dialogs.expectMessage(dialogs::Yes);
    // The question about replacing comes only after the insertion point is given, which is why its
    // answer is queued after the command was typed.
    typeLine(QStringLiteral("10,10"));
    EXPECT_EQ(dialogs.messages(), QStringList({"Il gruppo esiste vuoi modificarlo ? "}));
    EXPECT_EQ(form->Engine().Selection[0], 0);
    // The new version of ALBERO goes to the end; the reader sees the group relative to (10, 10).
    EXPECT_EQ(symbols->SymbolNames(), QStringList({"CASA", "SENZAFINE", "ALBERO"}));
    QStringList lines = runSimfile(QStringLiteral("read"), fixture);
    ASSERT_GE(lines.size(), 4);
    // The line (10,10)-(30,10) minus the point (10,10) gives (0,0)-(20,0), still on layer 4. The
    // last four lines are enough because the replaced symbol moved to the end.
    EXPECT_EQ(lines.mid(lines.size() - 4), QStringList({"HEAD 0 ALBERO", "TYPE 123", "LINE 4 0.000000 0.000000 0.000000 20.000000 0.000000 0.000000", "END 0"}));

    // The same name again: No keeps the library as it is.
    const QByteArray before = testsupport::readBytes(fixture);
    ASSERT_TRUE(form->DrawLine({10, 30, 0}, {30, 30, 0}, 4, true));
    form->Engine().Redraw(true);
    // The second line lies at y = 30, well away from the first, so the click picks that one alone.
    click(20, 30);
    dialogs.expectInput(QStringLiteral("albero"));
    typeLine(QStringLiteral("block"));
    dialogs.expectMessage(dialogs::No);
    typeLine(QStringLiteral("0,0"));
    // Comparing all bytes also catches a file that was rewritten with the same symbols in another
    // form.
    EXPECT_EQ(testsupport::readBytes(fixture), before);
    EXPECT_TRUE(dialogs.allUsed());
}

// Saves a block to a nearly full disk. The failure must leave the file, the open library and its
// list of names as they were before.
TEST_F(SymbolWindow, ALibraryThatCannotBeWrittenSaysSoAndStaysAsItWas)
{
    testsupport::SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    // The fixture and enough stray lines that a second copy does not fit beside it.
    QByteArray bytes = testsupport::readBytes(fixture);
    TEntityRecord line;
    line.setType(etLine);
    line.setP2({1, 1, 0});
    // The raw records go after the last symbol, which has no end of its own, so they add size
    // without adding a name.
    for (int i = 0; i < 300; ++i)
        bytes.append(reinterpret_cast<const char *>(line.bytes.data()), TEntityRecord::kSize);
    const QString full = disk.path() + QStringLiteral("/full.SIM");
    testsupport::writeBytes(full, bytes);
    openThroughButton(full);
    ASSERT_TRUE(symbols->LibraryOpen());
    ASSERT_TRUE(form->DrawLine({10, 10, 0}, {30, 10, 0}, 4, true));
    form->Engine().Redraw(true);
    click(20, 10);
    dialogs.expectInput(QStringLiteral("nuovo"));
    typeLine(QStringLiteral("block"));
    dialogs.expectMessage();
    typeLine(QStringLiteral("10,10"));
    // Only one message with some text is required; its wording is left open.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(dialogs.messages().first().isEmpty());
    // Compared with the bytes this test wrote, not with a copy read after opening.
    EXPECT_EQ(testsupport::readBytes(full), bytes);
    EXPECT_TRUE(symbols->LibraryOpen());
    EXPECT_EQ(symbols->SymbolNames(), QStringList({"CASA", "ALBERO", "SENZAFINE"}));
}

// Groups three lines in turn, with a cancelled name dialog, a short name and one that is too long.
// Cancelling does not stop the command: the group gets the proposed name.
TEST_F(SymbolWindow, GroupNamesAreUpperCaseAtMost80AndTheProposedOneOnCancel)
{
    struct Case {
        bool cancel;
        QString typed, stored;
    } cases[] = {
        {true, QString(), QStringLiteral("ANONIMO")},
        {false, QStringLiteral("porta"), QStringLiteral("PORTA")},
        {false, QString(100, u'q'), QString(80, u'Q')},
    };
    double y = 0;
    for (const Case &c : cases) {
        y += 10;
        ASSERT_TRUE(form->DrawLine({10, y, 0}, {30, y, 0}, 4, true));
        form->Engine().Redraw(true);
        click(20, y);
        if (c.cancel)
            dialogs.expect(dialogs::Kind::Input, dialogs::Answer{});
        else
            dialogs.expectInput(c.typed);
        // The group head is appended, so it will sit at the index that equals the count before the
        // command.
        const int32_t head = form->Engine().Entities->Count();
        typeLine(QStringLiteral("group"));
        // Makes sure a record was really added before RecordAt(head) is dereferenced.
        ASSERT_LE(head, form->Engine().Entities->LastIndex());
        EXPECT_EQ(form->Engine().Entities->RecordAt(head)->groupName(), c.stored);
        EXPECT_EQ(form->Engine().Selection[0], 0);
    }
}

TEST_F(SymbolWindow, TheScriptLineMirroredInBothAxesTurnsTheSymbolHalfAround)
{
    openThroughButton(fixture);
    form->ScriptWindow().SetRunTransform({0, 0, 0}, 1, 1, 1, true, true);
    const int32_t first = form->Engine().Entities->Count();
    // The lower case name finds ALBERO, and the two empty fields are the attribute name and value.
    // In the result there is a single line, with no group head or end around it.
    const TScriptRunResult r = form->ScriptWindow().RunScript(QStringLiteral("INSERT_SIMBOLO;1;albero;;;10;20;0;1;1;1;0\n"));
    EXPECT_EQ(r.stored, 1);
    // The point is mirrored to (-10, -20) and the line (0,0)-(0,3) turned half around with it.
    EXPECT_EQ(drawnFrom(first), QStringList({"1 1 -10,-20 -10,-23"}));
    // An unknown symbol places nothing and is no failure.
    EXPECT_EQ(form->ScriptWindow().RunScript(QStringLiteral("INSERT_SIMBOLO;1;NESSUNO;;;0;0;0;1;1;1;0\n")).unavailable, 0);
    // Still only the one line from the first script, so the unknown name added nothing.
    EXPECT_EQ(form->Engine().Entities->Count(), first + 1);
}

// Presses the same button in three states: no application library in the folder, another library
// already open, and none open with the file in place.
TEST_F(SymbolWindow, TheApplicationLibraryIsOpenedFromTheProgramFolderOnlyWhenNoneIsOpen)
{
    // The folder is given with a trailing backslash, and the library must still be found in it.
    form->SetStructuralFolders(QString(), dir.path() + QStringLiteral("\\"));
    dialogs.expectMessage(dialogs::Abort);
    clickButton(QStringLiteral("butt_SimboliAppicativoNRP"));
    EXPECT_EQ(dialogs.messages(), QStringList({"Libreria di applicativo non definita "}));
    QFile::copy(fixture, dir.filePath(QStringLiteral("libplotra.sim")));
    const QString other = dir.filePath(QStringLiteral("altra.SIM"));
    TSymbolLibrary::WriteNewLibrary(other);
    symbols->OpenLibrary(other);
    clickButton(QStringLiteral("butt_SimboliAppicativoNRP"));
    // An open library is kept: the button goes straight to inserting from it, as the active input
    // shows.
    EXPECT_EQ(symbols->LibraryFile(), other);
    EXPECT_TRUE(form->InputActive());
    form->FocusCommandLine();
    // Ends that insertion, so the last step starts with no command running.
    QTest::keyClick(focused(), Qt::Key_Escape);
    // Naming a missing file closes the open library, which the button needs before it will load
    // the one from the folder.
    symbols->OpenLibrary(dir.filePath(QStringLiteral("manca.SIM")));
    clickButton(QStringLiteral("butt_SimboliAppicativoNRP"));
    EXPECT_EQ(symbols->LibraryFile(), dir.filePath(QStringLiteral("libplotra.sim")));
    EXPECT_EQ(symbols->SymbolCount(), 3);
}

// Takes a DXF block from the list dialog to the drawing, with two aborted tries first, and follows
// the scale and the codes reported to the client.
TEST_F(SymbolWindow, TheDxfBlockIsChosenFromTheListShownAsItsOutlineAndInsertedAtItsScale)
{
    const QString block = dir.filePath(QStringLiteral("porta.dxf"));
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 %2 0 0")
                                          .arg(testsupport::dataPath(QStringLiteral("dxf/make_block.py")), block)),
              0);
    // The client attached the file with its own reading scale.
    form->Engine().RegisterDxfFileEx(block, -1, 2);
    QList<int32_t> notified;
    ClientCallbacks().OnClientNotify = [&notified](int32_t code) { notified << code; };
    // The callback holds a reference to the local list. This guard is declared after the list, so
    // it clears the callback before the list is destroyed, even when an ASSERT leaves the test
    // early.
    testsupport::ScopeGuard restore([] { ClientCallbacks().OnClientNotify = nullptr; });

    // Cancelled, or applied with no block picked: the command is aborted.
    for (const QString &button : {QStringLiteral("butt_Annulla"), QStringLiteral("butt_Applica")}) {
        // The handler runs once the dialog is open, so it is queued before the button that opens
        // it. Here butt_Applica is pressed with no row picked and must act like a cancel.
        dialogs.expectForm(QStringLiteral("Dialogo_BLOCCHIDXF"), [button](QDialog &d) { testsupport::FormDriver(&d).click(button); });
        clickButton(QStringLiteral("Butt_Inser_BloccoDXF"));
        EXPECT_FALSE(form->InputActive()) << button.toStdString();
        EXPECT_EQ(form->CommandLineText(), QStringLiteral("Abort - Command :")) << button.toStdString();
    }

    dialogs.expectForm(QStringLiteral("Dialogo_BLOCCHIDXF"), [block](QDialog &d) {
        testsupport::FormDriver driver(&d);
        const QTableWidget *list = driver.find<QTableWidget>(QStringLiteral("ListaBlocchi"));
        // The list splits the path: the name without its extension in the first column, the folder
        // with a closing slash in the second.
        EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("porta"));
        EXPECT_EQ(list->item(0, 1)->text(), QFileInfo(block).path() + u'/');
        driver.pickRow(QStringLiteral("ListaBlocchi"), 0);
        driver.click(QStringLiteral("butt_Applica"));
    });
    // The structural tab's button is the groups tab's.
    clickButton(QStringLiteral("Butt_inserBlocchiDXF_NRP"));
    EXPECT_TRUE(form->InputActive());
    EXPECT_EQ(form->RubberKind(), TFormcad::rbBlock);
    // The cursor already counts: the outline shows and the next point ends the step.
    EXPECT_EQ(form->PointCount(), 1);
    EXPECT_TRUE(form->RubberVisible());
    // The registered reading scale is in force only while the block is being placed; after the
    // click it is back to 1.
    EXPECT_DOUBLE_EQ(form->Engine().BlockScale, 2);
    const int32_t first = form->Engine().Entities->Count();
    click(30, 30);
    EXPECT_FALSE(form->InputActive());
    EXPECT_DOUBLE_EQ(form->Engine().BlockScale, 1);
    // Each abort reports 0, the insertion 100.
    EXPECT_EQ(notified, QList<int32_t>({0, 0, 100}));
    // The group of the two lines, at twice their size from the clicked point.
    const TcadList &list = *form->Engine().Entities;
    // Stops here if the count is wrong, before the records at first + 2 and first + 3 are
    // dereferenced.
    ASSERT_EQ(list.Count(), first + 5);
    EXPECT_EQ(list.RecordAt(first)->type(), etGroupHead);
    const TEntityRecord &a = *list.RecordAt(first + 2), &b = *list.RecordAt(first + 3);
    // The clicked position is rounded to a pixel, hence the half unit. The lengths below do not
    // depend on the click and are checked to 1e-9.
    EXPECT_NEAR(a.p1().x, 30, 0.5);
    EXPECT_NEAR(a.p1().y, 30, 0.5);
    EXPECT_NEAR(a.p2().x - a.p1().x, 20, 1e-9);
    EXPECT_NEAR(b.p2().y - b.p1().y, 10, 1e-9);
}

TEST_F(SymbolWindow, TheGroupAndShapeCommandsRunByTheirItalianAndEnglishWords)
{
    // With no library open, insert and block would bring up the file chooser instead of running.
    openThroughButton(fixture);
    struct Case {
        QStringList words;
        QString title;
    } cases[] = {
        {{"raggruppa", "group"}, "Command:GROUPED"},   {{"blocco", "block"}, "Commnd:BLOCK"},
        {{"inserisci", "insert"}, "Command:INSERT"},   {{"editpl", "pedit"}, "Command:EDITPL"},
        {{"dividi", "divide"}, "Command :DIVIDE"},     {{"serie", "array"}, "Command :ARRAY"},
        {{"retino", "hatch"}, "Command:HATCH"},        {{"corrisprop", "copyprop"}, "Command:COPYPROP"},
    };
    for (const Case &c : cases) {
        for (const QString &word : c.words) {
            backToCommandLine();
            // Ends whatever the previous word started; otherwise the next word would be taken as
            // input to that command.
            QTest::keyClick(focused(), Qt::Key_Escape);
            // Both words of a case write the same title, so merely finding it would prove nothing
            // for the second. The count must grow by one each time.
            const qsizetype before = form->CommandHistory().count(c.title);
            typeLine(word);
            EXPECT_EQ(form->LastDispatch(), TDispatchResult::Ran) << word.toStdString();
            EXPECT_EQ(form->CommandHistory().count(c.title), before + 1) << word.toStdString();
        }
    }
}

// Shows the symbols first for a dialog, which must not be covered, and then for the CAD window,
// where the user's own placement is kept.
TEST_F(SymbolWindow, ShownForAnotherWindowItStandsBesideItNotOverIt)
{
    // A dialog in the middle of the screen asks for the symbols (the preferences' symbols page).
    QDialog caller;
    caller.resize(300, 200);
    const QRect area = caller.screen()->availableGeometry();
    // A small dialog near the corner of the usable screen area leaves room beside it for the
    // symbol window.
    caller.move(area.left() + 40, area.top() + 40);
    caller.show();
    caller.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&caller));
    symbols->ShowSymbols(false);
    // Lets the pending window events run before the geometry is compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(symbols->isVisible());
    // frameGeometry() includes the title bar and borders, so these may not overlap either.
    EXPECT_FALSE(symbols->frameGeometry().intersects(caller.frameGeometry()))
        << symbols->frameGeometry().x() << "," << symbols->frameGeometry().y();
    symbols->HideSymbols();
    // From the CAD window itself it stays where it is.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Puts the window at a known place while it is hidden; showing it from the CAD window must not
    // move it from there.
    symbols->move(area.topLeft() + QPoint(10, 10));
    const QPoint before = symbols->pos();
    symbols->ShowSymbols(true);
    EXPECT_EQ(symbols->pos(), before);
    symbols->HideSymbols();
}
