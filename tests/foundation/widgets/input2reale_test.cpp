/*
 * Runs the two-number dialog twice over the same pair of variables, with scripted handlers acting
 * as the user while AskTwoReals is open. The first run edits one field and confirms, the second
 * edits the other and cancels, so swapped fields or a write-back without OK would show in a or b.
 */
#include "foundation/widgets/d_input_2reale.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace foundation;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

TEST(AskTwoReals, WritesBothValuesBackOnlyWithOkEachToItsOwnField)
{
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("dlg_input_2reale"), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Input : Passo"));
        FormDriver driver(&d);
        EXPECT_EQ(driver.text(QStringLiteral("Commento1")), QStringLiteral("X"));
        EXPECT_EQ(driver.text(QStringLiteral("Commento2")), QStringLiteral("Y"));
        EXPECT_EQ(driver.text(QStringLiteral("Input_numero1")), QStringLiteral("1.00"));
        EXPECT_EQ(driver.text(QStringLiteral("Input_numero2")), QStringLiteral("2.00"));
        driver.setText(QStringLiteral("Input_numero2"), QStringLiteral("5.5"));
        // Enter while a field has the focus does not close the dialog before its check.
        driver.pressKey(Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        driver.click(QStringLiteral("OKBtn"));
    });
    double a = 1, b = 2;
    // The numbers after the labels are the decimals, the maximum and the minimum: 2 decimals turn
    // 1 into 1.00, and 5.5 lies within 0..100.
    EXPECT_TRUE(AskTwoReals(QStringLiteral("Passo"), QStringLiteral("X"), QStringLiteral("Y"), 2, 100, 0, a, b));
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_DOUBLE_EQ(b, 5.5);

    dialogs.expectForm([](QDialog &d) {
        FormDriver driver(&d);
        driver.setText(QStringLiteral("Input_numero1"), QStringLiteral("9"));
        driver.pressKey(Qt::Key_Tab);
        driver.pressKey(Qt::Key_Tab);
        driver.pressKey(Qt::Key_Escape);
    });
    EXPECT_FALSE(AskTwoReals(QStringLiteral("Passo"), QStringLiteral("X"), QStringLiteral("Y"), 2, 100, 0, a, b));
    // The 9 is within 0..100, yet a keeps 1 because Escape cancels the entry.
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_DOUBLE_EQ(b, 5.5);
    EXPECT_TRUE(dialogs.allUsed());
}
