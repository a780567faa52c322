/*
 * Checks a dialog that keeps named text listings for a project, lets the user tick some in a list
 * and writes the ticked ones into a text edit. Each test builds a fixture with three stored
 * listings, queues a script that works the form, then calls LoadCheckedDocuments and inspects the
 * edit. The script has to be queued first, because the form opens and closes inside that call.
 */
#include "foundation/widgets/DialogoTabulati.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace foundation;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

struct TArchiveFixture {
    // Declared first, so destroyed last: the folder outlives the dialog whose project path lies in
    // it.
    QTemporaryDir dir;
    TDialogoTabulati dialog;
    QTextEdit edit;
    TArchiveFixture()
    {
        dialog.SetProject(dir.filePath(QStringLiteral("demo.TOP")));
        dialog.StoreDocument(QStringLiteral("Vertici"), {QStringLiteral("V1\t10.00"), QString(), QStringLiteral("[fine]")});
        dialog.StoreDocument(QStringLiteral("Quote"), {QStringLiteral("q")});
        dialog.StoreDocument(QStringLiteral("Curve"), {QStringLiteral("R=100")});
        // Old text, so the tests can tell replacing from appending.
        edit.setPlainText(QStringLiteral("testo precedente"));
    }
};

} // namespace

TEST(TDialogoTabulati, ShowsTheCheckedListingsInListOrder)
{
    TArchiveFixture f;
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("DialogoTabulati"), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Tabulati"));
        FormDriver driver(&d);
        auto *list = driver.find<QTreeWidget>(QStringLiteral("Lista_documenti"));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("DOCUMENTO"));
        // A wrong count leaves the lambda here, before topLevelItem can return null.
        ASSERT_EQ(list->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Curve"));
        // Ticked last to first: the result must still follow the list.
        driver.tickItem(QStringLiteral("Lista_documenti"), 2);
        driver.tickItem(QStringLiteral("Lista_documenti"), 0);
        driver.click(QStringLiteral("BUTToK"));
    });
    f.dialog.LoadCheckedDocuments(f.edit);
    // The empty line comes back as one space, and "[fine]" gains a leading space.
    EXPECT_EQ(f.edit.toPlainText(), QStringLiteral("DOC=Vertici\nV1\t10.00\n \n [fine]\nDOC=Curve\nR=100\n"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TDialogoTabulati, NothingCheckedEmptiesTheEdit)
{
    TArchiveFixture f;
    ScriptedDialogs dialogs;
    dialogs.expectForm([](QDialog &d) { FormDriver(&d).click(QStringLiteral("BUTToK")); });
    f.dialog.LoadCheckedDocuments(f.edit);
    EXPECT_EQ(f.edit.toPlainText(), QString());
}

TEST(TDialogoTabulati, ListingsAreShownInTheListingFormat)
{
    TArchiveFixture f;
    ScriptedDialogs dialogs;
    dialogs.expectForm([](QDialog &d) {
        FormDriver driver(&d);
        driver.tickItem(QStringLiteral("Lista_documenti"), 1);
        driver.click(QStringLiteral("BUTToK"));
    });
    f.dialog.LoadCheckedDocuments(f.edit);
    // Points to pixels: at 96 dpi, 70 points are about 93.3 pixels.
    const double px = f.edit.logicalDpiX() / 72.0;
    for (QTextBlock b = f.edit.document()->begin(); b.isValid(); b = b.next()) {
        const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
        // Twelve stops fit steps of 50 points: 70 + 11 * 50 = 620.
        ASSERT_EQ(tabs.size(), 12);
        EXPECT_DOUBLE_EQ(tabs.front().position, 70 * px);
        EXPECT_DOUBLE_EQ(tabs[1].position, 120 * px);
        EXPECT_DOUBLE_EQ(tabs.back().position, 620 * px);
        EXPECT_DOUBLE_EQ(b.blockFormat().textIndent(), 5 * px);
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        EXPECT_EQ(b.charFormat().font().family(), QStringLiteral("Liberation Sans"));
    }
    QTextCursor c(f.edit.document());
    // charFormat() describes the character before the cursor, so step past the first one.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(c.charFormat().font().pointSizeF(), 7.0);
}
