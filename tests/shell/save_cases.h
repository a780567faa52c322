// The editors that ask "Vuoi salvare le modifiche ?" on closing, shared by the save tests: a
// project with rows in every list, each editor opened from the menus as a user does, its row 1's
// value typed and confirmed, and what its file holds once "Sì" saved it.
#pragma once

#include "foundation/core/mie_routine.h"
#include "list_windows.h"
#include "support/gui/activatingboxes.h"

#include <QRegularExpression>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace shelltest::savecases {

using namespace shelltest::listwindows;
using testsupport::ActivatingBoxes;
using testsupport::FormDriver;
namespace dialogs = platform::dialogs;

// Two rows (at least) in every list: the survey's lists and the sections with two rows (points P1..P9,
// A with two readings, traverses T1 (over A, B, C) and T2, two sections with two ground points
// each), two contours and a 3D model of two vertices, and a road axis of two vertices.
inline void layOutProject(const QString &base, const QString &ground, const QString &)
{
    layOutRows(base, ground, 2, false);
    testsupport::writeBytes(base + ".ARE", areasFile({{"Lotto", "POLIGONO", "corte"}, {"Prato", "APERTO", "erba"}}, 2, "NERA CONTINUA"));
    testsupport::writeBytes(base + ".MODELLI3D", areasFile({{"M", "Modello3D", "Piazzale"}}, 2, "ROSSA TRATTO"));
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

inline const TSaveCase kEditors[] = {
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

// How a window is closed: by its own button, by the frame's close (the window manager's, which
// reaches the window as a close event from the window system), or by Esc in the field that has
// the focus.
enum class TClose { Button, Frame, Escape };

inline const char *closeName(TClose how)
{
    return how == TClose::Button ? "its button" : how == TClose::Frame ? "the frame's close" : "Esc";
}

// Closes the window the way `how` says; `button` names its closing button.
inline void closeBy(TClose how, QWidget *window, const char *button = "esci_butt")
{
    FormDriver drive(window);
    if (how == TClose::Button)
        drive.click(q(button));
    else if (how == TClose::Escape)
        drive.pressKey(Qt::Key_Escape);
    else if (QWindow *frame = window->window()->windowHandle())
        frame->close();
    else
        ADD_FAILURE() << "the window has no frame";
}

// Some cell of the grid shows the text (a number as any number equal to it).
inline bool gridShows(const QTableView *grid, const QString &text)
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
inline void closeAll(shell::Tmainform &w, ActivatingBoxes &boxes)
{
    boxes.question = dialogs::No;
    closeWindows(w);
}

// The save questions asked since the boxes' texts were cleared, each with its buttons.
inline QList<int> saveQuestions(const ActivatingBoxes &boxes)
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
inline void openAndConfirm(shell::Tmainform &w, const TSaveCase &t, TConfirmed &out)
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
inline void onEachEditor(TSaveProject &on, const std::function<bool(const TSaveCase &)> &takes,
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

// The project's file (named by its extension) holds the pattern.
inline ::testing::AssertionResult savedIn(shell::Tmainform &w, const char *file, const char *pattern)
{
    const QString saved = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(file)));
    if (saved.contains(QRegularExpression(q(pattern))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << saved.toStdString();
}

} // namespace shelltest::savecases
