// The quantities dialog: the codes of the file offered unticked, the ticked ones shown.
#include "sections/forms/d_Computi.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using testsupport::ScriptedDialogs;

// PRJ.TOP is never created here: the dialog is given the project's path, and OpenFile finds the
// quantities file beside it under the same base name.
TEST(TDialogoComputi, ShowsTheTickedCodesInListOrder)
{
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("PRJ.COMPUTI"), "[Scavo0001]\r\nQUANTITA=\r\nS1-S2 = 240.00\r\n\r\n"
                                                         "[Bitume0001]\r\nQUANTITA=\r\nS1-S2 = 31.00\r\nS2-S3 = 12.00\r\n\r\n"
                                                         "[Cls0001]\r\nQUANTITA=\r\nS1-S2 = 1.00\r\n\r\n");
    sections::TDialogoComputi dialog;
    dialog.SetProjectFile(dir.filePath("PRJ.TOP"));
    ASSERT_TRUE(dialog.OpenFile());
    // The answer to the form has to be scripted before ShowSelected opens it. The lambda runs
    // during that call, so the list it fills can be compared afterwards.
    ScriptedDialogs dialogs;
    QStringList offered;
    dialogs.expectForm(QStringLiteral("d_Computi"), [&offered](QDialog &d) {
        auto *list = d.findChild<QTreeWidget *>(QStringLiteral("Lista_Prezzi"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("PREZZO"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            offered << list->topLevelItem(i)->text(0);
            EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked);
        }
        // Ticked from the bottom up on purpose: the text expected below has Bitume0001 before
        // Cls0001, so the order comes from the list and not from the clicks.
        list->topLevelItem(2)->setCheckState(0, Qt::Checked);
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        d.accept();
    });
    QTextEdit text;
    // Text left from before must be replaced, not appended to: "old" is absent from the expected
    // result.
    text.setPlainText(QStringLiteral("old"));
    dialog.ShowSelected(text);
    EXPECT_EQ(offered, (QStringList{"Scavo0001", "Bitume0001", "Cls0001"}));
    // The bracketed heading turns into a "Codice : " line, the blank line between sections is
    // dropped, and the unticked Scavo0001 leaves no trace.
    EXPECT_EQ(text.toPlainText(),
              QStringLiteral("Codice : Bitume0001\nQUANTITA=\nS1-S2 = 31.00\nS2-S3 = 12.00\nCodice : Cls0001\nQUANTITA=\nS1-S2 = 1.00\n"));
    EXPECT_TRUE(dialogs.allUsed());
    // Nothing was added: the file is not written again.
    const QByteArray before = testsupport::readBytes(dir.filePath("PRJ.COMPUTI"));
    EXPECT_TRUE(dialog.CloseFile());
    EXPECT_EQ(testsupport::readBytes(dir.filePath("PRJ.COMPUTI")), before);
}
