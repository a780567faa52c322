// A save that fails on closing, in every editor that asks "Vuoi salvare le modifiche ?": the
// project's folder read-only, or its disk full, a row's value typed and confirmed, then "Esci" and
// "Sì". The program goes on, the failure is told in one box, the window stays open with its rows
// and the value typed, and the project's files are byte for byte as they were (no file more); the
// next "Esci", with the folder writable again, asks again and "Sì" saves the value.
#include "save_cases.h"

#include <QTableView>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::savecases;
using Way = testsupport::UnwritableFolder::Way;

// The boxes other than the save question since the texts were cleared.
QStringList otherBoxes(const ActivatingBoxes &boxes)
{
    QStringList out;
    for (const QString &text : boxes.texts)
        if (!text.contains(QStringLiteral("Vuoi salvare le modifiche")))
            out << text;
    return out;
}

// The files that differ between two looks at a folder, or are in one only; the project's log
// apart, which records the failure where there is room for a line.
QStringList changedFiles(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    for (auto f = before.cbegin(); f != before.cend(); ++f)
        if (after.value(f.key(), QByteArray("\0gone")) != f.value())
            changed << f.key();
    for (auto f = after.cbegin(); f != after.cend(); ++f)
        if (!before.contains(f.key()))
            changed << f.key();
    changed.removeIf([](const QString &name) { return name.endsWith(QStringLiteral(".LOG")); });
    return changed;
}

void expectFailedSavesKeepTheWindows(Way way)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = on.boxes;
    const QString folder = on.program.folders.work.path();
    if (!testsupport::UnwritableFolder(folder, way).isActive())
        GTEST_SKIP() << "no way to make the folder unwritable here";
    std::size_t worked = 0;
    onEachEditor(
        on, [](const TSaveCase &) { return true; },
        [&](const TSaveCase &t, const TConfirmed &typed) {
            FormDriver drive(typed.editor);
            const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
            const int rows = typed.grid->model()->rowCount();
            {
                const testsupport::UnwritableFolder unwritable(folder, way);
                ASSERT_TRUE(unwritable.isActive());
                boxes.question = dialogs::Yes;
                boxes.texts.clear();
                drive.click(QStringLiteral("esci_butt"));
                EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
                const QStringList told = otherBoxes(boxes);
                EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
                // The file named is one the user knows, never the hidden one a save writes first.
                if (!told.isEmpty()) {
                    EXPECT_TRUE(told.first().contains(QStringLiteral("Impossibile scrivere il file"))) << told.first().toStdString();
                    EXPECT_FALSE(told.first().contains(QStringLiteral(".tvx-"))) << told.first().toStdString();
                }
                ASSERT_TRUE(typed.editor->isVisible()) << "closed by a save that failed";
                EXPECT_TRUE(w.isVisible());
                EXPECT_TRUE(gridShows(typed.grid, q(t.typed))) << "the value typed is gone";
                EXPECT_EQ(typed.grid->model()->rowCount(), rows) << "rows gone";
                EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
            }
            boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
            EXPECT_TRUE(otherBoxes(boxes).isEmpty()) << otherBoxes(boxes).join(u'|').toStdString();
            EXPECT_FALSE(typed.editor->isVisible());
            EXPECT_TRUE(savedIn(w, t.file, t.saved));
            ++worked;
        });
    EXPECT_EQ(worked, std::size(kEditors));
}

} // namespace

// The contours list saves each row as it is confirmed and, without a question, what is left on
// closing: on an unwritable project the confirmation tells the failure once, then "Esci" tells it
// once more and keeps the list open with the row; writable again, "Esci" saves and closes.
TEST(FailedSaves, TheContoursListKeepsItsRowsWhenItsSaveOnClosingFails)
{
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        TSaveProject on;
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        const QString folder = on.program.folders.work.path();
        QWidget *list = byMenu("Vertici2", "TFormAree")(w);
        ASSERT_NE(list, nullptr);
        const QTableView *grid = gridOf(list);
        ASSERT_NE(grid, nullptr);
        FormDriver drive(list);
        const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
        {
            const testsupport::UnwritableFolder unwritable(folder, way);
            if (!unwritable.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            on.boxes.texts.clear();
            drive.pickCell(grid->objectName(), 1, 1);
            drive.setText(q("Edit_commento"), q("vigneto"));
            drive.pressKey(Qt::Key_Return);
            EXPECT_EQ(otherBoxes(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
            on.boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_EQ(otherBoxes(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
            ASSERT_TRUE(list->isVisible()) << "closed by a save that failed";
            EXPECT_TRUE(gridShows(grid, q("vigneto")));
            EXPECT_TRUE(gridShows(grid, q("Prato")));
            EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
        }
        on.boxes.texts.clear();
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_TRUE(on.boxes.texts.isEmpty()) << on.boxes.texts.join(u'|').toStdString();
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(savedIn(w, ".ARE", "DESCRIZIONE@1=vigneto\r\n"));
    }
}

// New sections on a road axis, then "Esci" and "Sì" on a full disk: the program ended there
// (the failure left the letting go of the sections file in a scope guard); now the window stays
// with every new section, and the next close saves them.
TEST(FailedSaves, NewSectionsOfAnAxisOnAFullDiskKeepTheProgramAndTheSections)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString folder = on.program.folders.work.path();
    QWidget *axis = throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First)(w);
    ASSERT_NE(axis, nullptr);
    const QTableView *grid = gridOf(axis);
    ASSERT_NE(grid, nullptr);
    FormDriver drive(axis);
    for (const char *at : {"250", "300", "350"}) {
        drive.pickCell(grid->objectName(), 2, grid->model()->rowCount());
        drive.click(q("new_butt"));
        drive.setText(q("Edit_prog"), q(at));
        drive.pressKey(Qt::Key_Return);
        ASSERT_TRUE(gridShows(grid, q(at)));
    }
    const int rows = grid->model()->rowCount();
    const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
    {
        const testsupport::UnwritableFolder unwritable(folder, Way::FullDisk);
        if (!unwritable.isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        on.boxes.question = dialogs::Yes;
        on.boxes.texts.clear();
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_EQ(otherBoxes(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
        ASSERT_TRUE(axis->isVisible()) << "closed by a save that failed";
        EXPECT_EQ(grid->model()->rowCount(), rows);
        EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
    }
    on.boxes.texts.clear();
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(axis->isVisible());
    EXPECT_TRUE(savedIn(w, ".SEZ", "Progr\\.=350.000\r\n"));
}

TEST(FailedSaves, OnAReadOnlyProjectTheWindowStaysWithItsRowsAndTheFilesAsTheyWere)
{
    expectFailedSavesKeepTheWindows(Way::ReadOnly);
}

TEST(FailedSaves, OnAFullDiskTheWindowStaysWithItsRowsAndTheFilesAsTheyWere)
{
    expectFailedSavesKeepTheWindows(Way::FullDisk);
}
