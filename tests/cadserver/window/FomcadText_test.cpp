// Text commands on the command line: TEXT with the text dialog filled through its widgets and the
// insertion point typed, DIMTEXT on the selected texts, DDEDIT on a picked text.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/D_testo.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/inizializzaCad.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;

namespace {

// Each test gets its own hosted 900 by 700 window. Commands reach it as keys sent to the focused
// widget and picks as mouse clicks on the surface, and the results are read back from the engine's
// entity list by index.
class CadText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every window starts with the panel folded away, whatever the window before left.
        savedPanel = CadDisplaySettings().panelVisible;
        // The setting outlives the window, so it is saved first, cleared before CreateHosted, and
        // put back in TearDown.
        CadDisplaySettings().panelVisible = false;
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The index the next stored entity will take, whatever the list already holds, so the
        // tests need not assume it starts empty.
        first = engine().Entities->LastIndex() + 1;
    }
    void TearDown() override
    {
        // The window goes first, so anything it does to the setting while closing is overwritten
        // by the saved value.
        form.reset();
        CadDisplaySettings().panelVisible = savedPanel;
    }

    Tcadeng &engine() { return form->Engine(); }
    // Dereferences without a check, so the index must hold a record. It returns a reference into
    // the list: take a copy to compare a record before and after a command.
    const TEntityRecord &at(int32_t i) { return *engine().Entities->RecordAt(i); }
    // Back from a dialog, the window takes the keyboard again.
    void activate()
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->FocusCommandLine();
    }
    void command(const QString &text)
    {
        // The keys go to whichever widget has the focus, so the command line must be given it
        // before they are typed.
        activate();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // A command that opens a dialog: typed, then Enter given outside a key event of the test
    // (a window cannot take the activation inside a simulated key press).
    void commandWithDialog(const QString &text)
    {
        activate();
        QTest::keyClicks(QApplication::focusWidget(), text);
        form->PressEnter();
    }
    void click(double x, double y)
    {
        activate();
        // Pending events are handled before the point is converted, so the pixel comes from the
        // settled view.
        QApplication::processEvents();
        const QPoint p = form->ViewToPixel(TRpoint{x, y, 0});
        QTest::mouseMove(form->Surface(), p);
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // The memo typed line by line, the height set, then OK.
    static void fill(QDialog &d, const QStringList &lines, const QString &height)
    {
        FormDriver f(&d);
        f.setText(QStringLiteral("Memo_testo"), lines.first());
        // setText places the first line and each further one is typed after a Return: UNO, then
        // Return and DUE, then Return and TRE. The list must not be empty.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            f.pressKey(Qt::Key_Return);
            f.typeKeys(lines[i]);
        }
        f.setText(QStringLiteral("EditDim"), height);
        f.click(QStringLiteral("OKBtn"));
    }
    // Stores a text straight through the engine, without the dialog, and returns its index for
    // later checks.
    int32_t storeText(const TRpoint &p, const QString &text, double height)
    {
        TEntityRecord r;
        engine().AddText(p, 1, text, height, 0, false, true, r);
        return engine().Entities->LastIndex();
    }

    bool savedPanel = false;
    std::unique_ptr<TFormcad> form;
    testsupport::ScriptedDialogs dialogs;
    int32_t first = 0;
};

} // namespace

TEST(TextTabs, TabsWidenToTheNextStopAndLinesStopAt80)
{
    // The text before a tab is filled up to the width: "A" at 15 gets 14 spaces, and at width 4
    // both "A" and "B" get 3. Text already longer than the width, such as 17 characters at 15,
    // gets a single space. The result is cut at 80 characters, so after 79 characters the tab's
    // one space takes the last place and W is dropped.
    const struct {
        QString line;
        int width;
        QString stored;
    } cases[] = {
        {QStringLiteral("A\tB"), 15, QStringLiteral("A") + QString(14, u' ') + QStringLiteral("B")},
        {QString(17, u'X') + QStringLiteral("\tY"), 15, QString(17, u'X') + QStringLiteral(" Y")},
        {QStringLiteral("A\tB\tC"), 4, QStringLiteral("A   B   C")},
        {QString(100, u'Z'), 15, QString(80, u'Z')},
        {QString(79, u'Z') + QStringLiteral("\tW"), 15, QString(79, u'Z') + QStringLiteral(" ")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDialogo_testo::ExpandTabs(c.line, c.width), c.stored) << c.line.toStdString();
}

TEST_F(CadText, ThreeMemoLinesMakeAMemoGroupOfTextsOneBelowTheOtherAndOneUndoTakesItBack)
{
    // The expected dialog is registered before the command that opens it, because the script must
    // be ready when the dialog appears.
    dialogs.expectForm(QStringLiteral("TDialogo_testo"),
                       [](QDialog &d) { fill(d, {QStringLiteral("UNO"), QStringLiteral("DUE"), QStringLiteral("TRE")}, QStringLiteral("2")); });
    commandWithDialog(QStringLiteral("TEXT"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command :TEXT")));
    EXPECT_TRUE(form->CommandLineText().startsWith(QStringLiteral("Punto di inserimento :")));
    command(QStringLiteral("10,20"));
    const int32_t last = engine().Entities->LastIndex();
    EXPECT_EQ(at(first).type(), etGroupHead);
    EXPECT_EQ(at(first).groupName(), QStringLiteral("MEMO_TESTO"));
    EXPECT_EQ(at(last).type(), etGroupEnd);
    std::vector<TEntityRecord> texts;
    for (int32_t i = first; i <= last; ++i)
        if (at(i).type() == etText)
            texts.push_back(at(i));
    // Stops the test here if the count differs, since the loop below indexes three elements.
    ASSERT_EQ(texts.size(), 3u);
    const QString words[] = {QStringLiteral("UNO"), QStringLiteral("DUE"), QStringLiteral("TRE")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text(), words[i]);
        EXPECT_DOUBLE_EQ(texts[i].textHeight(), 2);
        EXPECT_DOUBLE_EQ(texts[i].p1().x, 10);
        // Only the downward order is checked, not the spacing; the first text is held to the typed
        // y of 20 further down.
        if (i > 0)
            EXPECT_LT(texts[i].p1().y, texts[i - 1].p1().y);
    }
    EXPECT_DOUBLE_EQ(texts[0].p1().y, 20);
    // The height given in the dialog also becomes the engine's default.
    EXPECT_DOUBLE_EQ(engine().DefaultTextHeight, 2);
    command(QStringLiteral("U"));
    for (int32_t i = first; i <= last; ++i) {
        // An undone entity may be missing or left as a deleted record, and either passes. RecordAt
        // is used directly because at() would dereference a null.
        const TEntityRecord *r = engine().Entities->RecordAt(i);
        EXPECT_TRUE(!r || r->type() == etDeleted) << i;
    }
}

TEST_F(CadText, OneLineIsALooseTextAndCancelAddsNothing)
{
    dialogs.expectForm(QStringLiteral("TDialogo_testo"), [](QDialog &d) { fill(d, {QStringLiteral("SOLO")}, QStringLiteral("1.5")); });
    commandWithDialog(QStringLiteral("TEXT"));
    command(QStringLiteral("5,5"));
    // One line makes exactly one record, with no group head or end around it.
    ASSERT_EQ(engine().Entities->LastIndex(), first);
    EXPECT_EQ(at(first).type(), etText);
    EXPECT_EQ(at(first).text(), QStringLiteral("SOLO"));
    EXPECT_DOUBLE_EQ(at(first).textHeight(), 1.5);

    dialogs.expectForm(QStringLiteral("TDialogo_testo"), [](QDialog &d) {
        FormDriver f(&d);
        f.setText(QStringLiteral("Memo_testo"), QStringLiteral("NO"));
        f.click(QStringLiteral("CancelBtn"));
    });
    commandWithDialog(QStringLiteral("TEXT"));
    EXPECT_EQ(engine().Entities->LastIndex(), first);
    // Cancelling also leaves no step waiting for an insertion point.
    EXPECT_EQ(form->InputActive(), 0);
}

TEST_F(CadText, DimTextScalesOrSetsTheSelectedTextsOnly)
{
    const int32_t t = storeText({0, 0, 0}, QStringLiteral("QUOTA"), 3);
    ASSERT_TRUE(form->DrawLine({0, -20, 0}, {40, -20, 0}, 1, true));
    const int32_t l = engine().Entities->LastIndex();
    // A copy, not a reference, or the later comparison would set the record against itself.
    const TEntityRecord lineBefore = at(l);
    engine().Redraw(true);
    click(2, 1);
    click(20, -20);
    ASSERT_EQ(engine().Selection[0], 2);
    // Reads the record anew at each call, so it shows the height while the dialog is still open.
    auto height = [&] { return at(t).textHeight(); };
    dialogs.expectForm(QStringLiteral("TDialogo_proprietaDimTesto"), [&](QDialog &d) {
        FormDriver f(&d);
        // The dialog counts the whole selection, the line included, although only the text will
        // change.
        EXPECT_EQ(f.text(QStringLiteral("n_entita")), QStringLiteral("2"));
        f.setText(QStringLiteral("edit_scala_testo"), QStringLiteral("2"));
        f.click(QStringLiteral("scalatestobutt"));
        // Scaling acts at once, before the dialog closes: 3 times 2 is 6.
        EXPECT_DOUBLE_EQ(height(), 6);
        // This field sets the height outright, so the result is 4.5 whatever the scaling left.
        f.setText(QStringLiteral("edit_dimtesto"), QStringLiteral("4.5"));
        f.click(QStringLiteral("dimtestobutt"));
        // CancelBtn only closes the dialog here; the changes already applied stay.
        f.click(QStringLiteral("CancelBtn"));
    });
    commandWithDialog(QStringLiteral("DIMTEXT"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_DOUBLE_EQ(at(t).textHeight(), 4.5);
    EXPECT_EQ(at(l), lineBefore);
    EXPECT_EQ(engine().Selection[0], 0);
    // A single undo takes back both steps, from 4.5 past 6 to the original 3.
    command(QStringLiteral("U"));
    EXPECT_DOUBLE_EQ(at(t).textHeight(), 3);
}

TEST_F(CadText, DdeditEditsThePickedTextAndAPickWithoutTextChangesNothing)
{
    const int32_t t = storeText({0, 0, 0}, QStringLiteral("PRIMA"), 3);
    ASSERT_TRUE(form->DrawLine({0, -20, 0}, {40, -20, 0}, 1, true));
    engine().Redraw(true);
    dialogs.expectForm(QStringLiteral("TDialogo_testo"), [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(f.text(QStringLiteral("Memo_testo")), QStringLiteral("PRIMA"));
        f.setText(QStringLiteral("Memo_testo"), QStringLiteral("DOPO"));
        f.click(QStringLiteral("OKBtn"));
    });
    // Plain command() is enough, because the dialog opens on the later pick and not on Enter.
    command(QStringLiteral("DDEDIT"));
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command:ETEXT")));
    click(2, 1);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(at(t).text(), QStringLiteral("DOPO"));
    // The script left the height field alone, so the edited text keeps its height of 3.
    EXPECT_DOUBLE_EQ(at(t).textHeight(), 3);
    EXPECT_EQ(engine().Selection[0], 0);

    // A line picked: no dialog, nothing changed, the selection emptied.
    command(QStringLiteral("DDEDIT"));
    click(20, -20);
    EXPECT_EQ(at(t).text(), QStringLiteral("DOPO"));
    EXPECT_EQ(engine().Selection[0], 0);
    // Still the one dialog from the first pick, so picking the line opened none.
    EXPECT_EQ(dialogs.shown().size(), 1);
}
