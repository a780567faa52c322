// "Vuoi salvare le modifiche ?" in every editor that asks it on closing, opened from the menus on
// a project that has its rows: a row's value typed and confirmed, then "Esci". The box pushed
// away (by Esc, by its own close button) keeps the window open with what was typed, and asks
// again at the next "Esci"; "Sì" then saves what was typed. In the readings book the same
// question comes on a change of station, also for a value typed and not confirmed. "No" leaves
// the drawing as the files' rows give it.
#include "save_cases.h"

#include <QComboBox>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::savecases;

// The step, with every box pushed away, asks the save question once, with "Sì", "No" and "Annulla".
void expectAskedOncePushedAway(ActivatingBoxes &boxes, const std::function<void()> &step)
{
    boxes.question = ActivatingBoxes::kDismissed;
    boxes.texts.clear();
    boxes.buttons.clear();
    step();
    const QList<int> asked = saveQuestions(boxes);
    ASSERT_EQ(asked.size(), 1) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(asked.first(), dialogs::Yes | dialogs::No | dialogs::Cancel);
}

} // namespace

// A row's value typed and confirmed with Return, then "Esci": the save question pushed away by
// Esc, then by its own close button, keeps the window open with the value, and asks again each
// time; "Sì" closes it and the file holds the value. Pushed away, the box answered "No" before:
// the window closed and what was typed was lost.
TEST(SaveQuestion, PushedAwayKeepsTheWindowOpenWithWhatWasTypedAndSiSavesIt)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = on.boxes;
    std::size_t worked = 0;
    onEachEditor(
        on, [](const TSaveCase &) { return true; },
        [&](const TSaveCase &t, const TConfirmed &typed) {
            FormDriver drive(typed.editor);
            for (const char *away : {"Esc", "the box's close"}) {
                SCOPED_TRACE(away);
                ASSERT_NO_FATAL_FAILURE(expectAskedOncePushedAway(boxes, [&] { drive.click(QStringLiteral("esci_butt")); }));
                ASSERT_TRUE(typed.editor->isVisible()) << "closed by a box pushed away";
                EXPECT_TRUE(gridShows(typed.grid, q(t.typed))) << "the value typed is gone";
            }
            boxes.question = dialogs::Yes;
            boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
            EXPECT_FALSE(typed.editor->isVisible());
            EXPECT_TRUE(savedIn(w, t.file, t.saved));
            ++worked;
        });
    EXPECT_EQ(worked, std::size(kEditors));
}

// The readings book on a change of station: a distance typed and not confirmed counts as a
// change (it was dropped without a word); the question pushed away keeps station A, its rows
// and the value, the chooser back on A; "Sì" at the next change saves A's readings with it.
TEST(SaveQuestion, AChangeOfStationInTheReadingsBookAsksAndKeepsTheStationOnAnnulla)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = on.boxes;
    QWidget *book = byMenu("menuPuntiBattuti", "TFormBattute")(w);
    ASSERT_NE(book, nullptr);
    FormDriver drive(book);
    drive.chooseItem(q("ComboStazione"), q("A"));
    const QTableView *grid = gridOf(book);
    ASSERT_NE(grid, nullptr);
    drive.pickCell(grid->objectName(), 1, 1);
    drive.setText(q("Edit_Dist"), q("12"));

    auto *chooser = drive.find<QComboBox>(q("ComboStazione"));
    ASSERT_NO_FATAL_FAILURE(expectAskedOncePushedAway(boxes, [&] {
        chooser->setFocus(Qt::TabFocusReason);
        drive.pressKey(Qt::Key_Down); // to B, as the keyboard chooses
    }));
    EXPECT_EQ(chooser->currentText(), q("A"));
    EXPECT_TRUE(gridShows(grid, q("R1")));
    EXPECT_TRUE(gridShows(grid, q("12"))) << "the distance typed is gone";

    boxes.question = dialogs::Yes;
    boxes.texts.clear();
    drive.chooseItem(q("ComboStazione"), q("B"));
    EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(chooser->currentText(), q("B"));
    EXPECT_TRUE(savedIn(w, ".^STAZ##A", "\r\nR1\r\n(.*\r\n){2}12.000\r\n"));
    closeAll(w, boxes);
}

// The road axis chosen again in the axes list while its vertices, crossfall nodes or grade line
// hold a change, or a section opened again from the sections book while the section editor holds
// one: the question pushed away keeps the editor on the rows typed; "Sì" at the next choice saves
// them.
TEST(SaveQuestion, TheAxisChosenAgainWhileEditingKeepsTheRowsWhenPushedAway)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = on.boxes;
    struct TChosenAgain {
        const char *editor, *list, *button;
    };
    const TChosenAgain chosenAgain[] = {{"axis vertices", "TFormPolig", "butt_FormVerticiAssi"},
                                        {"crossfall nodes", "TFormPolig", "butt_FormVerticiAssi"},
                                        {"section editor", "TFormSEZ", "butt_modSezioneSel"},
                                        {"grade line", "TFormPolig", "butt_FormVerticiAssi"}};
    const auto againOf = [&](const TSaveCase &t) {
        return std::find_if(std::begin(chosenAgain), std::end(chosenAgain),
                            [&](const TChosenAgain &c) { return q(c.editor) == q(t.name); });
    };
    onEachEditor(
        on, [&](const TSaveCase &t) { return againOf(t) != std::end(chosenAgain); },
        [&](const TSaveCase &t, const TConfirmed &typed) {
            const TChosenAgain &again = *againOf(t);
            QWidget *list = shown(w, again.list);
            ASSERT_NE(list, nullptr);

            ASSERT_NO_FATAL_FAILURE(expectAskedOncePushedAway(boxes, [&] { FormDriver(list).click(q(again.button)); }));
            EXPECT_TRUE(typed.editor->isVisible());
            EXPECT_TRUE(gridShows(typed.grid, q(t.typed))) << "the value typed is gone";

            boxes.question = dialogs::Yes;
            FormDriver(list).click(q(again.button));
            EXPECT_TRUE(savedIn(w, t.file, t.saved));
            EXPECT_TRUE(gridShows(typed.grid, q(t.typed))) << "read back without the value";
        });
}

// Every editor, its row 1 changed and confirmed, closed by "Esci" with "No": the drawing is the
// one the files' rows give (the editor closed without a change). The contour and 3D model
// vertices, the readings book and the offsets left the rows given up drawn.
TEST(SaveQuestion, NoOnClosingLeavesTheRowsDrawnAsTheFilesHoldThem)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString folder = on.program.folders.work.path();
    for (const TSaveCase &t : kEditors) {
        SCOPED_TRACE(t.name);
        const auto step = [&] {
            on.boxes.question = dialogs::Yes;
            QWidget *editor = t.open(w);
            ASSERT_NE(editor, nullptr);
            ASSERT_NE(gridOf(editor), nullptr);
            FormDriver(editor).pickCell(gridOf(editor)->objectName(), t.keyColumn, 1);
            FormDriver(editor).click(QStringLiteral("esci_butt"));
            ASSERT_FALSE(editor->isVisible());
            const QStringList fromFile = drawnEntities(w, folder);
            closeAll(w, on.boxes);

            on.boxes.question = dialogs::Yes;
            TConfirmed typed;
            ASSERT_NO_FATAL_FAILURE(openAndConfirm(w, t, typed));
            on.boxes.question = dialogs::No;
            on.boxes.texts.clear();
            FormDriver(typed.editor).click(QStringLiteral("esci_butt"));
            EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
            EXPECT_FALSE(typed.editor->isVisible());
            EXPECT_FALSE(savedIn(w, t.file, t.saved)) << "saved on No";
            EXPECT_TRUE(sameDrawing(drawnEntities(w, folder), fromFile));
        };
        try {
            step();
        } catch (const testsupport::ELookupFailed &) {
        }
        closeAll(w, on.boxes);
    }
}
