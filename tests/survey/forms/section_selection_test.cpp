// The section selection dialog, driven through its widgets: every section inactive while it is
// open, the ticked ones made active again by OK, whatever way the dialog is left.
#include "survey/forms/D_sel_Sezioni.h"

#include "sections/core/SectionsList.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace survey;
using sections::TSectionsList;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// Sections "S1".."Sn" on the axes given, as the list holds them right after loading.
void fill(TSectionsList &list, const QStringList &axes)
{
    list.ResetForFile(QString(), false);
    for (int i = 0; i < axes.size(); ++i) {
        const int row = list.InsertBlankRow(list.SectionCount());
        foundation::TSectionRecord r;
        r.Name = QStringLiteral("S%1").arg(i + 1);
        r.Axis = axes[i];
        r.E2 = 10.0;
        list.SetSectionRow(row, r);
    }
}

QStringList numbers(const TSectionsList &list)
{
    QStringList out;
    for (int r = 1; r <= list.SectionCount(); ++r)
        out << QString::number(list.GetSectionRow(r).Number);
    return out;
}

} // namespace

TEST(TDialogo_SEL_SEZ, TicksBecomeActiveSectionsAndTheRestStayInactive)
{
    TSectionsList list;
    fill(list, {QStringLiteral("ASSE 1"), QStringLiteral("asse 2"), QStringLiteral("Asse 1"), QStringLiteral("ASSE 2")});
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [&](QDialog &d) {
        FormDriver form(&d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Selezione sezioni attive"));
        // While the dialog is open every section is inactive.
        EXPECT_EQ(numbers(list), (QStringList{"-1", "-2", "-3", "-4"}));
        auto *view = form.find<QTreeWidget>(QStringLiteral("Lista_sezione"));
        ASSERT_EQ(view->topLevelItemCount(), 4);
        EXPECT_EQ(view->topLevelItem(1)->text(1), QStringLiteral("S2"));
        EXPECT_EQ(view->topLevelItem(1)->text(2), QStringLiteral("asse 2"));
        // Ticking an item puts its axis into the name box; the axis buttons ignore case.
        form.tickItem(QStringLiteral("Lista_sezione"), 3);
        EXPECT_EQ(form.text(QStringLiteral("nome_prof")), QStringLiteral("ASSE 2"));
        form.setText(QStringLiteral("nome_prof"), QStringLiteral("asse 1"));
        form.click(QStringLiteral("sel_nome_prof"));
        EXPECT_EQ(view->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(view->topLevelItem(2)->checkState(0), Qt::Checked);
        EXPECT_EQ(view->topLevelItem(1)->checkState(0), Qt::Unchecked);
        form.setText(QStringLiteral("nome_prof"), QStringLiteral("ASSE 1"));
        form.click(QStringLiteral("desel_nome_prof"));
        EXPECT_EQ(view->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(view->topLevelItem(3)->checkState(0), Qt::Checked);
        form.tickItem(QStringLiteral("Lista_sezione"), 0);
        form.click(QStringLiteral("BitBtn1"));
    });
    ShowSectionSelection(list);
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(numbers(list), (QStringList{"1", "-2", "-3", "4"}));
    // The number read back is the list's "No" cell, so the sign reaches the commands.
    EXPECT_EQ(list.Cell(sections::kColNo, 2), QStringLiteral("-2"));
}

TEST(TDialogo_SEL_SEZ, EscapeAndTheWindowCloseApplyTheChoiceLikeOk)
{
    TSectionsList list;
    fill(list, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        form.click(QStringLiteral("Butt_selezt"));
        form.tickItem(QStringLiteral("Lista_sezione"), 1, false);
        form.pressKey(Qt::Key_Escape);
    });
    ShowSectionSelection(list);
    EXPECT_EQ(numbers(list), (QStringList{"1", "-2", "3"}));

    // Opened again on inactive sections: the sign is not doubled.
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        form.click(QStringLiteral("Butt_selezt"));
        form.click(QStringLiteral("Butt_Deselezt"));
        form.tickItem(QStringLiteral("Lista_sezione"), 1);
        d.close();
    });
    ShowSectionSelection(list);
    EXPECT_EQ(numbers(list), (QStringList{"-1", "2", "-3"}));
}

TEST(TDialogo_SEL_SEZ, NothingTickedLeavesEverySectionInactiveAndAnEmptyListIsFine)
{
    TSectionsList list;
    fill(list, {QStringLiteral("A"), QStringLiteral("B")});
    ScriptedDialogs dialogs;
    dialogs.expectForm([](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    ShowSectionSelection(list);
    EXPECT_EQ(numbers(list), (QStringList{"-1", "-2"}));

    TSectionsList empty;
    empty.ResetForFile(QString(), false);
    dialogs.expectForm([](QDialog &d) {
        EXPECT_EQ(d.findChild<QTreeWidget *>(QStringLiteral("Lista_sezione"))->topLevelItemCount(), 0);
        FormDriver(&d).click(QStringLiteral("BitBtn1"));
    });
    ShowSectionSelection(empty);
    EXPECT_EQ(empty.SectionCount(), 0);
}
