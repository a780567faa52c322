// A save that fails on closing, in every editor that asks "Vuoi salvare le modifiche ?": the
// project's folder read-only, or its disk full, a row's value typed and confirmed, then "Esci" and
// "Sì". The program goes on, the failure is told in one box, the window stays open with its rows
// and the value typed, and the project's files are byte for byte as they were (no file more); the
// next "Esci", with the folder writable again, asks again and "Sì" saves the value.
#include "save_cases.h"

#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/safefile.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/Dialogo_DTM.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <algorithm>
#include <cerrno>
#include <initializer_list>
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

void expectFailedSavesKeepTheWindows(Way way, TClose close)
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
            const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
            const int rows = typed.grid->model()->rowCount();
            {
                const testsupport::UnwritableFolder unwritable(folder, way);
                ASSERT_TRUE(unwritable.isActive());
                boxes.question = dialogs::Yes;
                boxes.texts.clear();
                closeBy(close, typed.editor);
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
            closeBy(close, typed.editor);
            EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
            EXPECT_TRUE(otherBoxes(boxes).isEmpty()) << otherBoxes(boxes).join(u'|').toStdString();
            EXPECT_FALSE(typed.editor->isVisible());
            EXPECT_TRUE(savedIn(w, t.file, t.saved));
            ++worked;
        });
    EXPECT_EQ(worked, std::size(kEditors));
}

// One page left on the disk: a save of several files may write its first small file and fail
// at a later one. Each editor's "Sì" either saves (the window goes, the value is in its file) or
// fails whole: told once, the window stays with the value, and every file of the project is as
// it was, none written and none removed. Writable again, the next close saves the value.
void expectSavesOnOnePageLeftAreWholeOrNothing()
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = on.boxes;
    const QString folder = on.program.folders.work.path();
    if (!testsupport::UnwritableFolder(folder, Way::OnePageLeft).isActive())
        GTEST_SKIP() << "no way to fill the disk here";
    std::size_t worked = 0;
    onEachEditor(
        on, [](const TSaveCase &) { return true; },
        [&](const TSaveCase &t, const TConfirmed &typed) {
            const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
            bool failed = false;
            {
                const testsupport::UnwritableFolder nearlyFull(folder, Way::OnePageLeft);
                ASSERT_TRUE(nearlyFull.isActive());
                boxes.question = dialogs::Yes;
                boxes.texts.clear();
                closeBy(TClose::Button, typed.editor);
                failed = typed.editor->isVisible();
                const QStringList told = otherBoxes(boxes);
                if (failed) {
                    EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
                    EXPECT_TRUE(gridShows(typed.grid, q(t.typed))) << "the value typed is gone";
                    // Whole or nothing: not one file written before the one that failed.
                    EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
                } else {
                    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
                    EXPECT_TRUE(savedIn(w, t.file, t.saved));
                }
            }
            if (failed) {
                boxes.texts.clear();
                closeBy(TClose::Button, typed.editor);
                EXPECT_TRUE(otherBoxes(boxes).isEmpty()) << otherBoxes(boxes).join(u'|').toStdString();
                EXPECT_FALSE(typed.editor->isVisible());
                EXPECT_TRUE(savedIn(w, t.file, t.saved));
            }
            ++worked;
        });
    EXPECT_EQ(worked, std::size(kEditors));
}

} // namespace

// Mended: the grade line's save wrote the sections' levels and then failed at the sections'
// setting-out files, the sections of an axis wrote their file and then failed at the plan's
// drawing: the file written stayed, and "No" then kept it. Every editor's save on a nearly full
// disk is whole now or leaves every file as it was.
TEST(FailedSaves, OnANearlyFullDiskEverySaveIsWholeOrLeavesTheFilesAsTheyWere)
{
    expectSavesOnOnePageLeftAreWholeOrNothing();
}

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
    expectFailedSavesKeepTheWindows(Way::ReadOnly, TClose::Button);
}

TEST(FailedSaves, OnAFullDiskTheWindowStaysWithItsRowsAndTheFilesAsTheyWere)
{
    expectFailedSavesKeepTheWindows(Way::FullDisk, TClose::Button);
}

// The same closes by the frame (the window manager's close), which go through the same question.
TEST(FailedSaves, ClosedByTheFrameOnAReadOnlyProjectTheWindowStays)
{
    expectFailedSavesKeepTheWindows(Way::ReadOnly, TClose::Frame);
}

TEST(FailedSaves, ClosedByTheFrameOnAFullDiskTheWindowStays)
{
    expectFailedSavesKeepTheWindows(Way::FullDisk, TClose::Frame);
}

namespace {

// The windows without a grid whose every close saves (the road attributes after their question):
// a value typed, then each way of closing on an unwritable project, then the same way once more
// with the project writable. `%1` in the value typed and in what is saved stands for the way of
// closing tried (1, 2, 3), so that every try is a change.
struct TDialogCase {
    const char *name;
    const char *action; // the menu item that opens it
    const char *list;   // the axes list it is opened through (its button), or null
    const char *window; // a modal dialog's object name, or the class of a window the program keeps
    bool modal;
    const char *tabs, *page; // the page of the field, or null
    const char *field, *typed;
    const char *button; // its closing button, or null
    bool asks;          // "Vuoi salvare le modifiche ?" (answered Sì) on the frame's close and Esc
    const char *file, *saved;
};

const TDialogCase kDialogs[] = {
    {"preferences", "preferenze", nullptr, "Dialogo_prefer", true, nullptr, nullptr, "Edit_Progetto3", "Vignola%1", "BitBtn1", false,
     ".TOP", "RIGA3@=Vignola%1\r\n"},
    {"terrain model", "GenerailModello1", nullptr, "Dialogo_DTM", true, "PageControl1", "Impostazioni", "edit_dx", "1%1", "Butt_esci",
     false, ".TOP", "DELTAX@=1%1\r\n"},
    {"road attributes", "Attributi1", "TFormPolig", "TDialogo_Attributi", false, "pagine", "Strade", "edit_carr", "4.2%1", "BitBtn1", true,
     ".POL", "SEMICARREG@=4\\.2%1(0*)\r\n"},
    {"road templates", "STANDARD1", nullptr, "TFormArchivioSezioniTipo", false, nullptr, nullptr, "edit_carrsx", "3.2%1", nullptr, false,
     ".SXP", "CARREGGIATASX=3\\.2%1(0*)\r\n"},
    {"trench templates", "SCAVORETI1", nullptr, "TFormArchivioSezioniReti", false, nullptr, nullptr, "LARGSCAVO", "0.7%1", nullptr, false,
     ".SXP", "LARGSCAVO=0\\.7%1(0*)\r\n"},
};

// The save project with a road template 1 and a trench template 1 in its archive.
void layOutDialogs(const QString &base, const QString &ground, const QString &work)
{
    layOutProject(base, ground, work);
    testsupport::writeBytes(base + ".SXP", "[STANDARD@1]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=Strada\r\n"
                                        "[SCAVO_RETI@1]\r\nFLAGESISTENZA=1\r\n");
}

// Opens the case's window and runs `work` on it while it is shown (a modal dialog inside its own
// modal loop, as the program shows it).
void whileOpen(shell::Tmainform &w, testsupport::ScriptedDialogs &script, const TDialogCase &c,
               const std::function<void(QWidget *)> &work)
{
    if (c.modal) {
        script.expectForm(q(c.window), [&](QDialog &d) { work(&d); });
        w.findChild<QAction *>(q(c.action))->trigger();
        EXPECT_TRUE(script.allUsed()) << "the dialog did not open";
        return;
    }
    QWidget *window = c.list ? throughList(c.action, c.list, "butt_FormVerticiAssi", c.window)(w) : byMenu(c.action, c.window)(w);
    ASSERT_NE(window, nullptr) << "the window did not open";
    work(window);
}

void expectDialogsKeepTheValueWhenTheSaveFails(Way way)
{
    for (const TDialogCase &c : kDialogs) {
        SCOPED_TRACE(c.name);
        TOnProject on(layOutDialogs);
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        testsupport::ScriptedDialogs &script = on.program.dialogs;
        const QString folder = on.program.folders.work.path();
        if (!testsupport::UnwritableFolder(folder, way).isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        int tried = 0;
        for (const TClose how : {TClose::Button, TClose::Frame, TClose::Escape}) {
            if (how == TClose::Button && !c.button)
                continue;
            SCOPED_TRACE(closeName(how));
            const QString typed = q(c.typed).arg(++tried);
            const bool asks = c.asks && how != TClose::Button;
            whileOpen(w, script, c, [&](QWidget *window) {
                FormDriver drive(window);
                if (c.tabs)
                    drive.chooseTab(q(c.tabs), q(c.page));
                drive.setText(q(c.field), typed);
                const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
                qsizetype count = script.messages().size();
                {
                    const testsupport::UnwritableFolder unwritable(folder, way);
                    if (asks)
                        script.expectMessage(dialogs::Yes);
                    script.expectMessage();
                    closeBy(how, window, c.button);
                    EXPECT_TRUE(script.allUsed()) << script.messages().mid(count).join(u'|').toStdString();
                    const QStringList told = script.messages().mid(count + (asks ? 1 : 0));
                    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
                    EXPECT_TRUE(told.first().contains(QStringLiteral("Impossibile scrivere il file"))) << told.first().toStdString();
                    ASSERT_TRUE(window->isVisible()) << "closed by a save that failed";
                    const QString kept = drive.text(q(c.field));
                    EXPECT_TRUE(kept == typed || (kept.toDouble() != 0 && kept.toDouble() == typed.toDouble()))
                        << "the value typed is gone: " << kept.toStdString();
                    EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
                }
                count = script.messages().size();
                if (asks)
                    script.expectMessage(dialogs::Yes);
                closeBy(how, window, c.button);
                EXPECT_TRUE(script.allUsed());
                EXPECT_EQ(script.messages().size(), count + (asks ? 1 : 0)) << script.messages().mid(count).join(u'|').toStdString();
                EXPECT_FALSE(window->isVisible());
                EXPECT_TRUE(savedIn(w, c.file, q(c.saved).arg(tried).toLatin1().constData()));
            });
            if (QWidget *list = shown(w, "TFormPolig"))
                FormDriver(list).click(q("esci_butt"));
        }
        // Nothing changed: the window closes on the unwritable project with nothing to tell
        // (a close that always wrote would keep it open there for good).
        whileOpen(w, script, c, [&](QWidget *window) {
            const qsizetype count = script.messages().size();
            const testsupport::UnwritableFolder unwritable(folder, way);
            closeBy(TClose::Frame, window);
            EXPECT_FALSE(window->isVisible()) << "an unchanged window kept open";
            EXPECT_EQ(script.messages().size(), count) << script.messages().mid(count).join(u'|').toStdString();
        });
        if (QWidget *list = shown(w, "TFormPolig"))
            FormDriver(list).click(q("esci_butt"));
    }
}

} // namespace

// Mended: "Preferenze" and the terrain model's window closed by the frame's close (and the model's
// by "Esci") with a save that failed went all the same, the value typed lost; the road attributes
// could not be closed but by "Applica", and the template archives lost the template on closing.
TEST(FailedSaves, WindowsThatSaveOnClosingStayWithTheValueOnAReadOnlyProject)
{
    expectDialogsKeepTheValueWhenTheSaveFails(Way::ReadOnly);
}

TEST(FailedSaves, WindowsThatSaveOnClosingStayWithTheValueOnAFullDisk)
{
    expectDialogsKeepTheValueWhenTheSaveFails(Way::FullDisk);
}

// The sections of an axis in the sheet view ("Esecutivi"), nothing changed, closed with "Sì" on
// a read-only project: the setting-out points could not be written, said in their box, and the
// window closed all the same (the write's answer was not looked at). It stays now, by "Esci" and
// by the frame's close alike; writable again, the same close writes the points and closes.
TEST(FailedSaves, TheSectionsOfAnAxisInTheSheetViewStayWhenTheSettingOutCannotBeWritten)
{
    for (const TClose how : {TClose::Button, TClose::Frame}) {
        SCOPED_TRACE(closeName(how));
        TSaveProject on;
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        const QString folder = on.program.folders.work.path();
        const QString points = w.BaseName() + q("##Strada.ENQ");
        const TOpen sheets = [](shell::Tmainform &w) {
            QWidget *axis = throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First)(w);
            if (axis)
                FormDriver(axis).click(q("butt_disegnaSezioniTrasversali"));
            return axis;
        };
        // Saved once, so that the sections' file holds what the window writes.
        QWidget *axis = sheets(w);
        ASSERT_NE(axis, nullptr);
        on.boxes.question = dialogs::Yes;
        closeBy(how, axis);
        ASSERT_FALSE(axis->isVisible());
        closeAll(w, on.boxes);
        on.boxes.question = dialogs::Yes;
        ASSERT_EQ(sheets(w), axis);
        QFile::remove(points);
        const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
        {
            const testsupport::UnwritableFolder unwritable(folder, Way::ReadOnly);
            if (!unwritable.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            on.boxes.question = dialogs::Yes;
            on.boxes.texts.clear();
            closeBy(how, axis);
            EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
            const QStringList told = otherBoxes(on.boxes);
            ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
            EXPECT_TRUE(told.first().contains(QFileInfo(points).fileName())) << told.first().toStdString();
            EXPECT_TRUE(axis->isVisible()) << "closed by a save that failed";
            EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
        }
        on.boxes.texts.clear();
        closeBy(how, axis);
        EXPECT_EQ(saveQuestions(on.boxes).size(), 1);
        EXPECT_TRUE(otherBoxes(on.boxes).isEmpty()) << otherBoxes(on.boxes).join(u'|').toStdString();
        EXPECT_FALSE(axis->isVisible());
        EXPECT_TRUE(QFileInfo::exists(points));
        closeAll(w, on.boxes);
    }
}

// "Nuovo Progetto" into a folder where the new project's first files cannot be written: the box
// named no file and no reason ("ERRORE COPIA FILE"); it says which file and why, as every failed
// write does, and no project is left open on files that are not there.
TEST(FailedSaves, ANewProjectThatCannotBeWrittenNamesTheFileAndTheReason)
{
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        shelltest::TProgramOnModule program;
        ASSERT_TRUE(shelltest::ShowOnModule(program.w));
        const QString folder = program.folders.work.path();
        // The symbol library the new project starts from, as the program ships it: bytes to copy.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        testsupport::writeBytes(program.folders.data.filePath(exe + q(".SIM")), QByteArray(8192, 'S'));
        const testsupport::UnwritableFolder unwritable(folder, way);
        if (!unwritable.isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        program.dialogs.expectFile(platform::dialogs::Kind::SaveFile, folder + q("/nuovo"));
        program.dialogs.expectMessage();
        program.w.findChild<QAction *>(q("Nuovo2"))->trigger();
        EXPECT_TRUE(program.dialogs.allUsed());
        const QStringList told = program.dialogs.messages();
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told.first().startsWith(q("Impossibile scrivere il file ") + folder + q("/nuovo."))) << told.first().toStdString();
        // A read-only mount or the folder's permissions; a full disk or, without the right to
        // mount one, the file size limit that stands in for it.
        const std::initializer_list<int> reasons = way == Way::ReadOnly ? std::initializer_list<int>{EROFS, EACCES}
                                                                          : std::initializer_list<int>{ENOSPC, EFBIG};
        EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](int e) { return told.first().contains(platform::systemReason(e)); }))
            << told.first().toStdString();
        EXPECT_FALSE(program.w.ProjectOpen());
        EXPECT_TRUE(QDir(folder).entryList({q("nuovo*")}, QDir::Files).isEmpty());
    }
}

// Mended: the terrain model's "Curve" with one page left on the disk told in one box that
// "##Curvelivello.DXF" could not be written, but the memo then read "Curve di livello: n° ..."
// and the plan kept levels that were in no file. The memo says the drawing was not saved, no
// file is written, and the plan holds what the files hold: the book's points on the prototype's
// new drawing while no contours were saved, the contours saved before once there are some.
TEST(FailedSaves, ContoursThatCannotBeWrittenLeaveThePlanAsTheFilesHoldIt)
{
    shelltest::TProgramOnModule program;
    auto &folders = program.folders;
    auto &w = program.w;
    auto &dialogs = program.dialogs;
    ASSERT_TRUE(program.Start("curve"));
    const QString folder = folders.work.path();
    if (!testsupport::UnwritableFolder(folder, Way::OnePageLeft).isActive())
        GTEST_SKIP() << "no way to fill the disk here";
    const QString base = w.BaseName();
    QByteArray book;
    for (int n = 1; n <= 9; ++n)
        book += QByteArray::number(n) + "\r\nP" + QByteArray::number(n) + "\r\n" + QByteArray::number(10.0 * ((n - 1) % 3), 'f', 3) +
                "\r\n" + QByteArray::number(10.0 * ((n - 1) / 3), 'f', 3) + "\r\n" + QByteArray::number(50.0 + 4.0 * n, 'f', 3) +
                "\r\n\r\n\r\n";
    testsupport::writeBytes(base + q(".ENQ"), book);
    kelvast::IComKelvast *cad = w.Cad().get();
    const auto entities = [cad] {
        int32_t h = 0;
        int i = 0;
        while (i < 100000 && cad->Da_Indice_A_Mem(i, &h) == platform::S_OK)
            ++i;
        return i;
    };
    const QString contours = QFileInfo(base).absolutePath() + u'/' + QFileInfo(base).fileName() + q("##Curvelivello.DXF");
    const QString prototype = foundation::ProgramDataFile(q(".DIS"));
    bool worked = false;
    dialogs.expectForm(q("Dialogo_DTM"), [&](QDialog &d) {
        auto &dtm = static_cast<terrain::TDialogo_DTM &>(d);
        testsupport::FormDriver drive(&d);
        drive.click(q("Triangolaz_butt"));
        ASSERT_TRUE(dtm.Engine().HasTriangles());
        for (const bool savedBefore : {false, true}) {
            SCOPED_TRACE(savedBefore ? "contours saved before" : "no contours saved");
            int drawnAndSaved = 0;
            if (savedBefore) {
                drive.click(q("butt_isocurve"));
                ASSERT_TRUE(QFile::exists(contours)) << dialogs.messages().join(u'|').toStdString();
                drawnAndSaved = entities();
            }
            const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
            const qsizetype told = dialogs.messages().size();
            {
                const testsupport::UnwritableFolder nearlyFull(folder, Way::OnePageLeft);
                dialogs.expectMessage();
                drive.click(q("butt_isocurve"));
            }
            ASSERT_TRUE(dialogs.allUsed());
            ASSERT_EQ(dialogs.messages().size(), told + 1) << dialogs.messages().join(u'|').toStdString();
            EXPECT_TRUE(dialogs.messages().last().contains(q("##Curvelivello.DXF"))) << dialogs.messages().last().toStdString();
            EXPECT_EQ(dtm.MemoLine(1), q("Disegno non salvato: ") + QFileInfo(contours).fileName());
            EXPECT_EQ(dtm.MemoLine(2), savedBefore ? q("Il disegno salvato resta com'era") : q("Nessun disegno salvato"));
            EXPECT_EQ(changedFiles(before, testsupport::folderFiles(folder)).join(u' ').toStdString(), "");
            const int shown = entities();
            if (savedBefore)
                ASSERT_EQ(cad->Apri_disegno(contours, prototype), platform::S_OK);
            else
                ASSERT_EQ(cad->Nuovo_disegno(prototype), platform::S_OK);
            // With no contours saved, the book's points on a new drawing: never a blank plan.
            if (!savedBefore) {
                auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(q("TFormCoord")));
                ASSERT_NE(book, nullptr);
                book->DrawPointsAnew(false);
                EXPECT_GT(entities(), 1);
            }
            EXPECT_EQ(shown, entities()) << "the plan is what the files hold (the drawn contours: " << drawnAndSaved << ")";
        }
        worked = true;
        drive.click(q("Butt_esci"));
    });
    w.findChild<QAction *>(q("GenerailModello1"))->trigger();
    EXPECT_TRUE(worked);
}
