// "Vuoi salvare le modifiche ?" in every editor that asks it on closing, opened from the menus on
// a project that has its rows: a row's value typed and confirmed, then "Esci". The box pushed
// away (by Esc, by its own close button) keeps the window open with what was typed, and asks
// again at the next "Esci"; "Sì" then saves what was typed. In the readings book the same
// question comes on a change of station, also for a value typed and not confirmed.
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "list_windows.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/activatingboxes.h"
#include "support/gui/formdriver.h"

#include <QAction>
#include <QComboBox>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace shelltest::listwindows;
using testsupport::ActivatingBoxes;
using testsupport::FormDriver;
namespace dialogs = platform::dialogs;

// Two rows (at least) in every list: the survey's lists and the sections with two rows (points P1..P9,
// A with two readings, traverses T1 (over A, B, C) and T2, two sections with two ground points
// each), two contours and a 3D model of two vertices, and a road axis of two vertices.
void layOutProject(const QString &base, const QString &ground, const QString &)
{
    layOutRows(base, ground, 2, false);
    testsupport::writeBytes(base + ".ARE", "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"
                                           "No@2=2\r\nNOME@2=Prato\r\nCAMPITO@2=APERTO\r\nDESCRIZIONE@2=erba\r\n"
                                           "[Lotto]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=NERA CONTINUA\r\n"
                                           "VERTICE2=P2\r\nTIPOLINEA2=NERA CONTINUA\r\n");
    testsupport::writeBytes(base + ".MODELLI3D", "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n"
                                                 "[M]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=ROSSA TRATTO\r\n"
                                                 "VERTICE2=P2\r\nTIPOLINEA2=ROSSA TRATTO\r\n");
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                           "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==400.000,0.000,0.000\r\n");
}

struct TSaveCase {
    const char *name;
    TOpen open;
    int keyColumn;     // the grid's column clicked to choose row 1
    const char *field; // the edit bar's field typed over
    const char *typed;
    const char *file;  // the project's file the editor saves
    const char *saved; // what that file holds once "Sì" saved the row (a pattern)
};

const TSaveCase kEditors[] = {
    {"points book", byMenu("InputmodificaCoordinateENQ1", "TFormCoord"), 1, "Edit_Q", "55.5", ".ENQ", "\r\nP1\r\n1010.000\r\n2007.000\r\n55.500\r\n"},
    {"stations", byMenu("InputModificasezioni1", "TFormStazioni"), 1, "Edit_Q", "55.5", ".STZ", "\r\nA\r\n(.*\r\n){5}55.500\r\n"},
    {"readings book", readingsBookOnA(),
     1, "Edit_Dist", "12", ".^STAZ##A", "\r\nR1\r\n(.*\r\n){2}12.000\r\n"},
    {"axis vertices", throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici"), 1, "Edit_VERTICE", "P5", ".POL",
     "\\[Strada\\]\r\n(.*\r\n)*VERTICE1=P5\r\n"},
    {"crossfall nodes", throughList("MenuCigli", "TFormPolig", "butt_FormVerticiAssi", "TFormMODCIGLI"), 2, "Edit_Psx", "-0.07", ".POL",
     "Pend\\. sx@1=-0.070*\r\n"},
    {"sections book", byMenu("PicchettieQuote1", "TFormSEZ"), 2, "Edit_E1", "50", ".SEZ", "\\[SEZIONE1\\]\r\n(.*\r\n){2}E1=50.000\r\n"},
    {"section editor", throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ"), 2, "Edit_Prog", "-4", ".SEZ",
     "PROG@1=-4.000\r\n"},
    {"sections of an axis", throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez"), 2, "Edit_prog", "50",
     ".SEZ", "Progr\\.=50.000\r\n"},
    {"contour vertices", throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree"), 1, "Edit_VERTICE", "P5",
     ".ARE", "\\[Lotto\\]\r\n(.*\r\n)VERTICE1=P5\r\n"},
    {"DTM boundary", byMenu("FrontieraDTM1", "TFormLimitDTM"), 1, "Edit_VERTICE1", "P5", ".VIN",
     "\\[FRONTIERA_EXT_DTM\\]\r\n(.*\r\n)VERTICE1=P5\r\n"},
    {"constrained edges", byMenu("Vincolispigoli1", "TFormlinee_discont"), 1, "Edit_VERTICE1", "P5", ".VIN", "VERTICEi1=P5\r\n"},
    {"3D model vertices", throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D"), 1,
     "Edit_VERTICE", "P5", ".MODELLI3D", "\\[M\\]\r\n(.*\r\n)VERTICE1=P5\r\n"},
    {"traverse vertices", traverseVerticesOfT1(),
     1, "Edit_Dist_I", "12", ".POLTPG", "\\[VERTICI@T1\\]\r\n(.*\r\n)*.*@1=12.000\r\n"},
    {"traverses", byMenu("DefTopPol", "TFormPoligTopog"), 1, "Edit_Nome", "T5", ".POLTPG", "NOME1=T5\r\n"},
    {"offsets", byMenu("MenuSquadri1", "TFormSquadri"), 1, "Edit_D", "12", ".TOPOGRAFIA", "Distanza1=12.000\r\n"},
    // Last: the grade line of the road axis lies on the layer after the ground.
    {"grade line", gradeLine("NUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n", false, TListRow::AsOpened),
     2, "Edit_Prog", "100", ".LIV", "PROG@1=100(\\.0+)?\r\n"},
};

// Some cell of the grid shows the text (a number as any number equal to it).
bool gridShows(const QTableView *grid, const QString &text)
{
    const QAbstractItemModel *m = grid->model();
    double wanted = 0;
    const bool number = foundation::TryTextToFloat(text, wanted);
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString cell = m->data(m->index(r, c)).toString().trimmed();
            double value = 0;
            if (cell == text || (number && foundation::TryTextToFloat(cell, value) && value == wanted))
                return true;
        }
    return false;
}

// Closes every window still shown, answering its questions No.
void closeAll(shell::Tmainform &w, ActivatingBoxes &boxes)
{
    boxes.question = dialogs::No;
    closeWindows(w);
}

// The save questions asked since the boxes' texts were cleared, each with its buttons.
QList<int> saveQuestions(const ActivatingBoxes &boxes)
{
    QList<int> out;
    for (qsizetype i = 0; i < boxes.texts.size(); ++i)
        if (boxes.texts[i].contains(QStringLiteral("Vuoi salvare le modifiche")))
            out << boxes.buttons[i];
    return out;
}

// The project with its rows, the boxes answering Yes.
struct TSaveProject : TOnProject {
    ActivatingBoxes boxes{dialogs::Yes};
    TSaveProject() : TOnProject(layOutProject) {}
};

// An editor of the table, with its row 1's value typed and confirmed.
struct TConfirmed {
    QWidget *editor = nullptr;
    const QTableView *grid = nullptr;
};

// The editor of the case opened, its row 1 chosen by the key column, the value typed over the
// field and confirmed with Return: `out` set once the grid shows the value.
void openAndConfirm(shell::Tmainform &w, const TSaveCase &t, TConfirmed &out)
{
    QWidget *editor = t.open(w);
    ASSERT_NE(editor, nullptr);
    const QTableView *grid = gridOf(editor);
    ASSERT_NE(grid, nullptr);
    FormDriver drive(editor);
    drive.pickCell(grid->objectName(), t.keyColumn, 1);
    drive.setText(q(t.field), q(t.typed));
    drive.pressKey(Qt::Key_Return);
    ASSERT_TRUE(gridShows(grid, q(t.typed))) << "the value typed was not confirmed";
    out = {editor, grid};
}

// Every editor of the table that `takes` takes, in turn: opened with the boxes answering Yes, its
// row 1 typed over and confirmed, then `work`; every window closed after each, its questions
// answered No. A control the driver does not find has failed the test already, with its name.
void onEachEditor(TSaveProject &on, const std::function<bool(const TSaveCase &)> &takes,
                  const std::function<void(const TSaveCase &, const TConfirmed &)> &work)
{
    for (const TSaveCase &t : kEditors) {
        if (!takes(t))
            continue;
        SCOPED_TRACE(t.name);
        const auto step = [&] {
            on.boxes.question = dialogs::Yes;
            TConfirmed typed;
            ASSERT_NO_FATAL_FAILURE(openAndConfirm(on.program.w, t, typed));
            work(t, typed);
        };
        try {
            step();
        } catch (const testsupport::ELookupFailed &) {
        }
        closeAll(on.program.w, on.boxes);
    }
}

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

// The project's file (named by its extension) holds the pattern.
::testing::AssertionResult savedIn(shell::Tmainform &w, const char *file, const char *pattern)
{
    const QString saved = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(file)));
    if (saved.contains(QRegularExpression(q(pattern))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << saved.toStdString();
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
