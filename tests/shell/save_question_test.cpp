// "Vuoi salvare le modifiche ?" in every editor that asks it on closing, opened from the menus on
// a project that has its rows: a row's value typed and confirmed, then "Esci". The box pushed
// away (by Esc, by its own close button) keeps the window open with what was typed, and asks
// again at the next "Esci"; "Sì" then saves what was typed. In the readings book the same
// question comes on a change of station, also for a value typed and not confirmed.
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "program_on_module.h"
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

using testsupport::ActivatingBoxes;
using testsupport::FormDriver;
namespace dialogs = platform::dialogs;

QString q(const char *s) { return QString::fromLatin1(s); }

QByteArray lines(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// Two rows (at least) in every list: points P1..P9, stations A, B, C (A with two readings),
// traverses T1 (over A, B, C) and T2, an offset set of two, two contours and a 3D model of two
// vertices, two constrained edges, a boundary, a road axis of two vertices and two sections with
// two ground points each.
void layOutProject(const QString &base, const QString &ground)
{
    QStringList stations;
    const char *names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        stations << QString::number(i + 1) << q(names[i]) << "1.500" << "760.000" << "20.000"
                 << QString::number(1000 + 100 * i) + ".000" << "2000.000" << "50.000" << "0.00000" << "";
    testsupport::writeBytes(base + ".STZ", lines(stations));
    QStringList points;
    for (int i = 1; i <= 9; ++i)
        points << QString::number(i) << QStringLiteral("P%1").arg(i) << QString::number(1000 + 10 * i) + ".000"
               << QString::number(2000 + 7 * (i % 4)) + ".000" << "100.000" << "PG" << "PUNTO";
    testsupport::writeBytes(base + ".ENQ", lines(points));
    testsupport::writeBytes(base + ".^STAZ##A", lines({"1", "R1", "10.00000", "100.00000", "10.000", "1.500", "PG", "spigolo",
                                                       "2", "R2", "20.00000", "100.00000", "20.000", "1.500", "PG", "palo"}));
    testsupport::writeBytes(base + ".POLTPG", "[POLIGONALI]\r\nNUM@=2\r\nNOME1=T1\r\nTIPO1=Plano altimetrica\r\n"
                                              "NOME2=T2\r\nTIPO2=Plano altimetrica\r\n"
                                              "[VERTICI@T1]\r\nNUMERO=3\r\nVertice@1=A\r\nVertice@2=B\r\nVertice@3=C\r\n");
    testsupport::writeBytes(base + ".TOPOGRAFIA", "[LISTASQUADRI]\r\nSQUADRO@0=P1 , P2\r\n"
                                                  "[SQUADRO@P1 , P2]\r\nNUM@=2\r\nV1@=P1\r\nV2@=P2\r\nAngoloCorr@=0.00000\r\n"
                                                  "No1=1\r\nPunto1=L1\r\nDistanza1=10.000\r\nSquadro1=5.000\r\nDescrizione1=spigolo\r\n"
                                                  "No2=2\r\nPunto2=L2\r\nDistanza2=20.000\r\nSquadro2=6.000\r\nDescrizione2=palo\r\n");
    testsupport::writeBytes(base + ".ARE", "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"
                                           "No@2=2\r\nNOME@2=Prato\r\nCAMPITO@2=APERTO\r\nDESCRIZIONE@2=erba\r\n"
                                           "[Lotto]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=NERA CONTINUA\r\n"
                                           "VERTICE2=P2\r\nTIPOLINEA2=NERA CONTINUA\r\n");
    testsupport::writeBytes(base + ".MODELLI3D", "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n"
                                                 "[M]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=ROSSA TRATTO\r\n"
                                                 "VERTICE2=P2\r\nTIPOLINEA2=ROSSA TRATTO\r\n");
    testsupport::writeBytes(base + ".VIN", "[VINCOLI SPIGOLI]\r\nNUM@=2\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n"
                                           "VERTICEi2=P3\r\nVERTICEf2=P4\r\n"
                                           "[FRONTIERA_EXT_DTM]\r\nNUM@=2\r\nVERTICE1=P1\r\nVERTICE2=P2\r\n");
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                           "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==400.000,0.000,0.000\r\n");
    QByteArray sez = "[GENERALI]\r\nNUMERO=2\r\nUCODICE=2\r\n";
    for (int i = 1; i <= 2; ++i) {
        const double p = 200.0 * (i - 1);
        sez += QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=10.000\r\nE2=%2\r\nN2=-10.000\r\n"
                              "Asse=Strada\r\nProgr.=%2\r\nOrigine=10.000\r\nQUOTA_T=100.000\r\nQUOTA_P=100.000\r\nFLAG_QUOTE=3\r\n"
                              "[%3]\r\nNUMERO=2\r\nPICCHETTO@1=A%1\r\nPROG@1=-10.000\r\nQUOTA@1=100.000\r\n"
                              "PICCHETTO@2=B%1\r\nPROG@2=10.000\r\nQUOTA@2=100.000\r\n")
                   .arg(i)
                   .arg(p, 0, 'f', 3)
                   .arg(ground + QString::number(i))
                   .toLatin1();
    }
    testsupport::writeBytes(base + ".SEZ", sez);
}

QWidget *shown(shell::Tmainform &w, const char *editor)
{
    QWidget *e = w.Editors().Editor(q(editor));
    return e && e->isVisible() ? e : nullptr;
}

using TOpen = std::function<QWidget *(shell::Tmainform &)>;

TOpen byMenu(const char *action, const char *editor)
{
    return [=](shell::Tmainform &w) {
        w.findChild<QAction *>(q(action))->trigger();
        return shown(w, editor);
    };
}

// A list opened by the menu, whose button opens its current row in its rows' editor.
TOpen throughList(const char *action, const char *list, const char *button, const char *editor)
{
    return [=](shell::Tmainform &w) -> QWidget * {
        QWidget *l = byMenu(action, list)(w);
        if (!l)
            return nullptr;
        FormDriver(l).click(q(button));
        return shown(w, editor);
    };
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
    {"readings book",
     [](shell::Tmainform &w) -> QWidget * {
         QWidget *book = byMenu("menuPuntiBattuti", "TFormBattute")(w);
         if (book)
             FormDriver(book).chooseItem(q("ComboStazione"), q("A"));
         return book;
     },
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
    {"traverse vertices",
     [](shell::Tmainform &w) -> QWidget * {
         QWidget *list = byMenu("TopPolVert", "TFormPoligTopog")(w);
         if (!list)
             return nullptr;
         FormDriver(list).pickRow(q("gridPolig"), 0); // T1, the list closed on it
         FormDriver(list).click(q("esci_butt"));
         return shown(w, "TFormVERTPOL");
     },
     1, "Edit_Dist_I", "12", ".POLTPG", "\\[VERTICI@T1\\]\r\n(.*\r\n)*.*@1=12.000\r\n"},
    {"traverses", byMenu("DefTopPol", "TFormPoligTopog"), 1, "Edit_Nome", "T5", ".POLTPG", "NOME1=T5\r\n"},
    {"offsets", byMenu("MenuSquadri1", "TFormSquadri"), 1, "Edit_D", "12", ".TOPOGRAFIA", "Distanza1=12.000\r\n"},
    // Last: the grade line of the road axis lies on the layer after the ground.
    {"grade line",
     [](shell::Tmainform &w) -> QWidget * {
         w.SelectLayer(1);
         testsupport::writeBytes(w.BaseName() + q(".LIV"), "[Strada@" + QString(w.LayerMenu()->actions()[1]->text()).toLatin1() +
                                                               "]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n");
         return throughList("Livellette1", "TFormPolig", "butt_FormVerticiAssi", "TFormMODLIV")(w);
     },
     2, "Edit_Prog", "100", ".LIV", "PROG@1=100(\\.0+)?\r\n"},
};

// The grid the edit bar of the window serves.
const QTableView *gridOf(const QWidget *w)
{
    for (foundation::TGridEditor *editor : w->findChildren<foundation::TGridEditor *>())
        if (editor->Form() == w && editor->HasEditBar())
            return editor->Grid();
    return nullptr;
}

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
    for (const char *e : {"TFormVertici_aree", "TFormVertici_Modelli3D", "TFormMODSEZ", "TFormAree", "TFormModelli3D", "TFormSquadri",
                          "TFormlinee_discont", "TFormLimitDTM", "TFormSEZ", "TFormStazioni", "TFormBattute", "TFormVERTPOL",
                          "TFormPoligTopog", "TFormCoord", "TFormVertici", "TFormMODLIV", "TFormMODCIGLI", "TFormPg_sez", "TFormPolig"})
        if (QWidget *editor = shown(w, e)) {
            FormDriver(editor).click(QStringLiteral("esci_butt"));
            editor->hide();
        }
}

struct TOnProject {
    shelltest::TProgramOnModule program;
    std::unique_ptr<ActivatingBoxes> boxes;
    bool started = false;

    TOnProject()
    {
        started = program.Start("rilievo");
        if (!started)
            return;
        layOutProject(program.w.BaseName(), program.w.CurrentLayerName());
        boxes = std::make_unique<ActivatingBoxes>(dialogs::Yes);
    }
};

// The save questions asked since the boxes' texts were cleared, each with its buttons.
QList<int> saveQuestions(const ActivatingBoxes &boxes)
{
    QList<int> out;
    for (qsizetype i = 0; i < boxes.texts.size(); ++i)
        if (boxes.texts[i].contains(QStringLiteral("Vuoi salvare le modifiche")))
            out << boxes.buttons[i];
    return out;
}

} // namespace

// A row's value typed and confirmed with Return, then "Esci": the save question pushed away by
// Esc, then by its own close button, keeps the window open with the value, and asks again each
// time; "Sì" closes it and the file holds the value. Pushed away, the box answered "No" before:
// the window closed and what was typed was lost.
TEST(SaveQuestion, PushedAwayKeepsTheWindowOpenWithWhatWasTypedAndSiSavesIt)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = *on.boxes;
    std::size_t worked = 0;
    for (const TSaveCase &t : kEditors) {
        SCOPED_TRACE(t.name);
        // A control the driver does not find has failed the test already, with its name.
        const auto work = [&] {
            boxes.question = dialogs::Yes;
            QWidget *editor = t.open(w);
            ASSERT_NE(editor, nullptr);
            const QTableView *grid = gridOf(editor);
            ASSERT_NE(grid, nullptr);
            FormDriver drive(editor);
            drive.pickCell(grid->objectName(), t.keyColumn, 1);
            drive.setText(q(t.field), q(t.typed));
            drive.pressKey(Qt::Key_Return);
            ASSERT_TRUE(gridShows(grid, q(t.typed))) << "the value typed was not confirmed";
            for (const char *away : {"Esc", "the box's close"}) {
                SCOPED_TRACE(away);
                boxes.question = ActivatingBoxes::kDismissed;
                boxes.texts.clear();
                boxes.buttons.clear();
                drive.click(QStringLiteral("esci_butt"));
                const QList<int> asked = saveQuestions(boxes);
                ASSERT_EQ(asked.size(), 1) << boxes.texts.join(u'|').toStdString();
                EXPECT_EQ(asked.first(), dialogs::Yes | dialogs::No | dialogs::Cancel);
                ASSERT_TRUE(editor->isVisible()) << "closed by a box pushed away";
                EXPECT_TRUE(gridShows(grid, q(t.typed))) << "the value typed is gone";
            }
            boxes.question = dialogs::Yes;
            boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
            EXPECT_FALSE(editor->isVisible());
            const QString saved = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(t.file)));
            EXPECT_TRUE(saved.contains(QRegularExpression(q(t.saved)))) << saved.toStdString();
            ++worked;
        };
        try {
            work();
        } catch (const testsupport::ELookupFailed &) {
        }
        closeAll(w, boxes);
    }
    EXPECT_EQ(worked, std::size(kEditors));
}

// The readings book on a change of station: a distance typed and not confirmed counts as a
// change (it was dropped without a word); the question pushed away keeps station A, its rows
// and the value, the chooser back on A; "Sì" at the next change saves A's readings with it.
TEST(SaveQuestion, AChangeOfStationInTheReadingsBookAsksAndKeepsTheStationOnAnnulla)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = *on.boxes;
    QWidget *book = byMenu("menuPuntiBattuti", "TFormBattute")(w);
    ASSERT_NE(book, nullptr);
    FormDriver drive(book);
    drive.chooseItem(q("ComboStazione"), q("A"));
    const QTableView *grid = gridOf(book);
    ASSERT_NE(grid, nullptr);
    drive.pickCell(grid->objectName(), 1, 1);
    drive.setText(q("Edit_Dist"), q("12"));

    boxes.question = ActivatingBoxes::kDismissed;
    boxes.texts.clear();
    boxes.buttons.clear();
    auto *chooser = drive.find<QComboBox>(q("ComboStazione"));
    chooser->setFocus(Qt::TabFocusReason);
    drive.pressKey(Qt::Key_Down); // to B, as the keyboard chooses
    const QList<int> asked = saveQuestions(boxes);
    ASSERT_EQ(asked.size(), 1) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(asked.first(), dialogs::Yes | dialogs::No | dialogs::Cancel);
    EXPECT_EQ(chooser->currentText(), q("A"));
    EXPECT_TRUE(gridShows(grid, q("R1")));
    EXPECT_TRUE(gridShows(grid, q("12"))) << "the distance typed is gone";

    boxes.question = dialogs::Yes;
    boxes.texts.clear();
    drive.chooseItem(q("ComboStazione"), q("B"));
    EXPECT_EQ(saveQuestions(boxes).size(), 1) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(chooser->currentText(), q("B"));
    const QString saved = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(".^STAZ##A")));
    EXPECT_TRUE(saved.contains(QRegularExpression(q("\r\nR1\r\n(.*\r\n){2}12.000\r\n")))) << saved.toStdString();
    closeAll(w, boxes);
}

// The road axis chosen again in the axes list while its vertices, crossfall nodes or grade line
// hold a change, or a section opened again from the sections book while the section editor holds
// one: the question pushed away keeps the editor on the rows typed; "Sì" at the next choice saves
// them.
TEST(SaveQuestion, TheAxisChosenAgainWhileEditingKeepsTheRowsWhenPushedAway)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    ActivatingBoxes &boxes = *on.boxes;
    struct TChosenAgain {
        const char *editor, *list, *button;
    };
    const TChosenAgain chosenAgain[] = {{"axis vertices", "TFormPolig", "butt_FormVerticiAssi"},
                                        {"crossfall nodes", "TFormPolig", "butt_FormVerticiAssi"},
                                        {"section editor", "TFormSEZ", "butt_modSezioneSel"},
                                        {"grade line", "TFormPolig", "butt_FormVerticiAssi"}};
    for (const TSaveCase &t : kEditors) {
        const auto again = std::find_if(std::begin(chosenAgain), std::end(chosenAgain),
                                        [&](const TChosenAgain &c) { return q(c.editor) == q(t.name); });
        if (again == std::end(chosenAgain))
            continue;
        SCOPED_TRACE(t.name);
        const auto work = [&] {
            boxes.question = dialogs::Yes;
            QWidget *editor = t.open(w);
            ASSERT_NE(editor, nullptr);
            QWidget *list = shown(w, again->list);
            ASSERT_NE(list, nullptr);
            const QTableView *grid = gridOf(editor);
            ASSERT_NE(grid, nullptr);
            FormDriver drive(editor);
            drive.pickCell(grid->objectName(), t.keyColumn, 1);
            drive.setText(q(t.field), q(t.typed));
            drive.pressKey(Qt::Key_Return);
            ASSERT_TRUE(gridShows(grid, q(t.typed))) << "the value typed was not confirmed";

            boxes.question = ActivatingBoxes::kDismissed;
            boxes.texts.clear();
            boxes.buttons.clear();
            FormDriver(list).click(q(again->button));
            const QList<int> asked = saveQuestions(boxes);
            ASSERT_EQ(asked.size(), 1) << boxes.texts.join(u'|').toStdString();
            EXPECT_EQ(asked.first(), dialogs::Yes | dialogs::No | dialogs::Cancel);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_TRUE(gridShows(grid, q(t.typed))) << "the value typed is gone";

            boxes.question = dialogs::Yes;
            FormDriver(list).click(q(again->button));
            const QString saved = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(t.file)));
            EXPECT_TRUE(saved.contains(QRegularExpression(q(t.saved)))) << saved.toStdString();
            EXPECT_TRUE(gridShows(grid, q(t.typed))) << "read back without the value";
        };
        try {
            work();
        } catch (const testsupport::ELookupFailed &) {
        }
        closeAll(w, boxes);
    }
}
