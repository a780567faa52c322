/*
 * Tests the shared number dialogs, the string grid and the panel aligned under it, the progress
 * window and some small form routines. Modal dialogs are driven by handlers queued in
 * ScriptedDialogs before the call that opens them, since that call returns only once the dialog is
 * closed; its result is then compared with what the handler typed. The grid tests share one widget
 * with fixed geometry, so the expected tags and positions can be worked out from its numbers.
 */
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/U_TRedit.h"
#include "foundation/widgets/d_input_2reale.h"
#include "foundation/widgets/d_input_reale.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace foundation;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {
const QString kRangeError = QStringLiteral("Stringa non valida o fuori intervallo");
}

TEST(AskReal, ReturnsTheNumberOnlyWhenClosedWithOk)
{
    ScriptedDialogs dialogs;
    // Typed and confirmed.
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Input : Raggio"));
        FormDriver driver(&d);
        EXPECT_EQ(driver.text(QStringLiteral("Commento")), QStringLiteral("Raggio"));
        EXPECT_EQ(driver.text(QStringLiteral("Input_numero")), QStringLiteral("2.500"));
        driver.setText(QStringLiteral("Input_numero"), QStringLiteral("7.25"));
        driver.click(QStringLiteral("OKBtn"));
    });
    // The arguments are label, decimals, maximum, minimum and default, so 2.5 with 3 decimals
    // opens as 2.500, and 7.25 lies within 1..10.
    EXPECT_DOUBLE_EQ(AskReal(QStringLiteral("Raggio"), 3, 10, 1, 2.5), 7.25);
    // Typed, then closed from the keyboard without OK: the default comes back.
    dialogs.expectForm([](QDialog &d) {
        FormDriver driver(&d);
        driver.setText(QStringLiteral("Input_numero"), QStringLiteral("7"));
        // Tab makes the field accept the 7, which is within 1..10, so Escape has to discard a
        // value that already passed.
        driver.pressKey(Qt::Key_Tab);
        driver.pressKey(Qt::Key_Escape);
    });
    EXPECT_DOUBLE_EQ(AskReal(QStringLiteral("Raggio"), 3, 10, 1, 2.5), 2.5);
    // A default outside the range leaves the text the dialog was made with.
    dialogs.expectForm([](QDialog &d) {
        FormDriver driver(&d);
        EXPECT_EQ(driver.text(QStringLiteral("Input_numero")), QStringLiteral("0"));
        driver.click(QStringLiteral("OKBtn"));
    });
    // The default 20 is above the maximum 10 and is ignored; OK then accepts the 0 because the
    // minimum here is 0.
    EXPECT_DOUBLE_EQ(AskReal(QStringLiteral("Raggio"), 3, 10, 0, 20), 0.0);
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(AskReal, TheRangeCheckRunsBeforeOkIsAccepted)
{
    ScriptedDialogs dialogs;
    // Captured by reference so that the message box can be announced from inside the handler,
    // right before the click that raises it. A box caused by the earlier Enter would find no
    // expectation.
    dialogs.expectForm([&dialogs](QDialog &d) {
        FormDriver driver(&d);
        driver.setText(QStringLiteral("Input_numero"), QStringLiteral("25"));
        // Enter in the field: the dialog does not close while the field has the focus.
        driver.pressKey(Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // OK takes the focus, the field refuses its text, shows the value it held and takes
        // the focus back, so OK does not close either.
        dialogs.expectMessage();
        driver.click(QStringLiteral("OKBtn"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(driver.focused()->objectName(), QStringLiteral("Input_numero"));
        EXPECT_EQ(driver.text(QStringLiteral("Input_numero")), QStringLiteral("3.0"));
        driver.click(QStringLiteral("OKBtn"));
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_DOUBLE_EQ(AskReal(QStringLiteral("Quota"), 1, 10, 1, 3), 3.0);
    EXPECT_EQ(dialogs.messages(), QStringList{kRangeError});
}

// Esc and the close box of the title bar close the number boxes at once with their defaults,
// whatever the field that has the focus holds ("Numero suddivisioni" closed only with OK).
TEST(AskReal, EscAndTheCloseBoxGiveTheDefaultWhileTheFieldHasTheFocus)
{
    enum class Way { Escape, CloseBox };
    const struct {
        bool two;
        Way way;
        const char *typed;
    } cases[] = {
        {false, Way::Escape, "7"},   {false, Way::CloseBox, "7"}, {false, Way::Escape, "25"},
        {true, Way::Escape, "9"},    {true, Way::CloseBox, "9"},  {true, Way::CloseBox, "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.two ? "two " : "one ") + (c.way == Way::Escape ? "Esc " : "close box ") + c.typed);
        ScriptedDialogs dialogs;
        // Starts as true so that a handler that never ran, or left early at its ASSERT, fails the
        // check after the call.
        bool stillOpen = true;
        dialogs.expectForm([&](QDialog &d) {
            FormDriver driver(&d);
            driver.setText(c.two ? QStringLiteral("Input_numero1") : QStringLiteral("Input_numero"), QString::fromLatin1(c.typed));
            ASSERT_TRUE(driver.focused()->objectName().startsWith(QStringLiteral("Input_numero")));
            if (c.way == Way::Escape)
                driver.pressKey(Qt::Key_Escape);
            else
                d.close(); // what the window manager's close box sends
            stillOpen = d.isVisible();
        });
        // Distinct start values show whether either variable was touched or the two were swapped.
        // In the one-field cases first takes the returned default, which is also 3, so one check
        // serves both.
        double first = 3, second = 4;
        if (c.two) {
            EXPECT_FALSE(AskTwoReals(QStringLiteral("Passo"), QStringLiteral("X"), QStringLiteral("Y"), 2, 10, 1, first, second));
            EXPECT_DOUBLE_EQ(second, 4);
        } else {
            first = AskReal(QStringLiteral("Numero suddivisioni 1..10000 :"), 0, 10, 1, 3);
        }
        EXPECT_FALSE(stillOpen);
        EXPECT_DOUBLE_EQ(first, 3);
        // 25 and abc would be refused on leaving the field, yet closing the dialog must raise no
        // box for them.
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.allUsed());
    }
}

namespace {

// A grid of three columns above a panel whose buttons are created out of left-to-right order, so
// numbering by position can be told from numbering by creation. The children are owned through
// their Qt parents and go with the widget.
struct TGridWithPanel : QWidget {
    TGridWithPanel()
    {
        grid = new TStringGrid(this);
        grid->setObjectName(QStringLiteral("Griglia"));
        grid->SetColCount(3);
        grid->SetRowCount(4);
        grid->setGeometry(10, 10, 400, 150);
        const int widths[] = {50, 60, 70};
        for (int c = 0; c < 3; ++c)
            grid->setColumnWidth(c, widths[c]);
        panel = new QWidget(this);
        panel->setGeometry(30, 170, 400, 40); // not aligned with the grid
        for (int left : {200, 10, 100}) {
            auto *b = new QPushButton(panel);
            b->setGeometry(left, 5, 20, 20);
            buttons.append(b);
        }
        // Sits further left than the buttons: if it were numbered it would take tag 1 and shift
        // the others.
        bar = new QProgressBar(panel);
        bar->setGeometry(0, 5, 10, 10);
        resize(450, 230);
    }
    // Gives the expected x of a column in panel coordinates. Header and panel lie in different
    // branches of the widget tree, so the point is mapped through the screen;
    // sectionViewportPosition also takes scrolling into account.
    int columnLeftInPanel(int c) const
    {
        return panel->mapFromGlobal(grid->horizontalHeader()->viewport()->mapToGlobal(
                                        QPoint(grid->horizontalHeader()->sectionViewportPosition(c), 0)))
            .x();
    }
    TStringGrid *grid;
    QWidget *panel;
    QList<QPushButton *> buttons;
    QProgressBar *bar;
};

} // namespace

TEST(AlignPanelToGridColumns, NumbersOnceByLeftEdgeAndPlacesTheControlsUnderTheColumns)
{
    TGridWithPanel w;
    w.show();
    AlignPanelToGridColumns(*w.grid, *w.panel);
    // Left edges 200, 10 and 100 rank third, first and second.
    const int tags[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = w.buttons[i];
        EXPECT_EQ(b->property("Tag").toInt(), tags[i]);
        const int col = tags[i] - 1;
        EXPECT_EQ(b->x(), w.columnLeftInPanel(col)) << i;
        EXPECT_EQ(b->width(), w.grid->columnWidth(col)) << "cell width and its grid line";
    }
    EXPECT_EQ(w.bar->property("Tag").toInt(), 0);
    EXPECT_EQ(w.bar->geometry(), QRect(0, 5, 10, 10));
    // Tags stay: a second call after the columns change only moves the controls.
    w.grid->setColumnWidth(0, 90);
    AlignPanelToGridColumns(*w.grid, *w.panel);
    EXPECT_EQ(w.buttons[0]->property("Tag").toInt(), 3);
    // This button belongs to column 2, so it moves right by the 40 that column 0 gained when it
    // went from 50 to 90.
    EXPECT_EQ(w.buttons[0]->x(), w.columnLeftInPanel(2));
    EXPECT_EQ(w.buttons[1]->width(), 90);
}

TEST(AlignPanelToGridColumns, LeavesTagsBeyondTheColumnsAndDoesNothingWithoutColumns)
{
    TGridWithPanel w;
    w.show();
    // A tag already set is kept rather than reassigned. Tag 7 has no column in a grid of three, so
    // this button must stay where it is, while the others are numbered from 1.
    w.buttons[0]->setProperty("Tag", 7);
    AlignPanelToGridColumns(*w.grid, *w.panel);
    EXPECT_EQ(w.buttons[0]->geometry(), QRect(200, 5, 20, 20));
    EXPECT_EQ(w.buttons[1]->property("Tag").toInt(), 1);
    EXPECT_EQ(w.buttons[2]->property("Tag").toInt(), 2);

    TGridWithPanel empty;
    empty.grid->SetColCount(0);
    AlignPanelToGridColumns(*empty.grid, *empty.panel);
    // An unset Tag reads as 0, so 0 means the button was never numbered.
    for (QPushButton *b : empty.buttons)
        EXPECT_EQ(b->property("Tag").toInt(), 0);
}

TEST(TStringGrid, RowZeroHoldsTheHeadingsAndDataRowsCountFromOne)
{
    TGridWithPanel w;
    TStringGrid &g = *w.grid;
    // The heading row is counted, so 4 rows are row 0 and data rows 1 to 3. Cells and SetCells
    // take the column first.
    EXPECT_EQ(g.RowCount(), 4);
    g.SetCells(1, 0, QStringLiteral("NOME"));
    g.SetCells(1, 1, QStringLiteral("Asse1"));
    g.SetCells(1, 3, QStringLiteral("Asse3"));
    g.SetCells(1, 4, QStringLiteral("fuori")); // beyond the last row: nothing
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("NOME"));
    EXPECT_EQ(g.horizontalHeaderItem(1)->text(), QStringLiteral("NOME"));
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("Asse3"));
    EXPECT_EQ(g.Cells(1, 4), QString());
    FormDriver driver(&w);
    driver.pickCell(QStringLiteral("Griglia"), 1, 3);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.CellRect(1, 0).width(), g.columnWidth(1) - 1);
}

TEST(TForm_Messaggi, AToolWindowAboveTheOwnersWindowThatFollowsTheOperation)
{
    QWidget main;
    auto *embedded = new QWidget(&main); // an editor placed inside the main window
    EXPECT_EQ(Form_Messaggi(), nullptr);
    {
        TProgressWindow progress(embedded);
        ASSERT_EQ(Form_Messaggi(), progress.get());
        // The parent is the top-level window, not the embedded widget passed in.
        EXPECT_EQ(progress->parentWidget(), &main);
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Avanzamento Processo"));
        EXPECT_TRUE(progress->windowFlags() & Qt::Tool);
        EXPECT_FALSE(progress->windowFlags() & Qt::WindowCloseButtonHint);
        // Position, maximum and text, in that order.
        progress->Callback()(30, 60, QStringLiteral("Lettura sezioni"));
        EXPECT_TRUE(progress->isVisible());
        FormDriver driver(progress.get());
        EXPECT_EQ(driver.text(QStringLiteral("messaggio")), QStringLiteral("Lettura sezioni"));
        auto *bar = driver.find<QProgressBar>(QStringLiteral("ProgressBar1"));
        EXPECT_EQ(bar->maximum(), 60);
        EXPECT_EQ(bar->value(), 30);
    }
    EXPECT_EQ(Form_Messaggi(), nullptr);
    // The owner's window may go first.
    auto *owner = new QWidget;
    {
        TProgressWindow progress(owner);
        delete owner;
        // Deleting owner deletes its child window too, while progress is still in scope.
        // Form_Messaggi must not keep the old pointer, and the destructor of progress then runs
        // with the window already gone.
        EXPECT_EQ(Form_Messaggi(), nullptr);
    }
}

TEST(FormRoutines, ErrorMessageAndPopupParent)
{
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    ShowErrorMessage(QStringLiteral("File non trovato"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("File non trovato"));
    EXPECT_EQ(dialogs.shown()[0].icon, platform::dialogs::Icon::Critical);
    EXPECT_EQ(dialogs.shown()[0].buttons, platform::dialogs::Ok);

    QWidget main;
    auto *editor = new QWidget;
    SetExplicitPopupParent(editor, &main);
    EXPECT_EQ(editor->parentWidget(), &main);
    // Setting a plain parent would embed the editor in main; it must stay a window of its own. The
    // new parent also owns it, so it is deleted with main.
    EXPECT_TRUE(editor->isWindow());
    EXPECT_EQ(editor->windowType(), Qt::Tool);
}
