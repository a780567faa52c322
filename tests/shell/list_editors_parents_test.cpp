// Every window whose rows belong to a parent chosen elsewhere (a contour, a 3D model, an axis, a
// section, a baseline, a layer, a station), opened from the menus on a project that has two of
// each: row 1 typed over, confirmed by Return or left in the edit bar unconfirmed, then another
// parent chosen through the choosers as a user does (a row of the list and its button, a list
// stepped by the arrow keys). The save question comes once whatever was typed; "Annulla" keeps the
// rows with the value and puts the choosers back on the parent shown; "No" takes the other parent
// and the file keeps what it held, the drawing showing the rows the files hold; "Sì" takes it
// with the value saved, the one left in the bar too.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/SectionsStore.h"
#include "list_windows.h"
#include "save_cases.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/activatingboxes.h"
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::listwindows;
using testsupport::ActivatingBoxes;
using testsupport::FormDriver;
namespace dialogs = platform::dialogs;
using shelltest::savecases::gridShows;
using shelltest::savecases::saveQuestions;
using shelltest::savecases::savedIn;
using shelltest::savecases::TClose;

// Two of every parent: the survey's lists and two sections S1, S2 on the road axis Strada (two
// ground points each), contours Lotto (P1, P2) and Prato, 3D models M (P1, P2) and N, road axes
// Strada (with crossfall nodes of the user's) and Variante, offsets on the baselines P1-P2 and
// P3-P4, structural projects Scuola (outlined through joints 1, 2, 3) and Palestra.
void layOutProject(const QString &base, const QString &ground, const QString &work)
{
    layOutRows(base, ground, 2, false);
    // The crossfall nodes of Strada the user's own ("Utente"), read as the file holds them.
    testsupport::writeBytes(base + ".XSTFORM", "[FormMODCIGLI@Strada]\r\nCONSISTENTE=1\r\n[FormVertici@Strada]\r\nCONSISTENTE=1\r\n");
    testsupport::writeBytes(base + ".ARE", areasFile({{"Lotto", "POLIGONO", "corte"}, {"Prato", "APERTO", "erba"}}, 2, "NERA CONTINUA"));
    testsupport::writeBytes(base + ".MODELLI3D",
                            areasFile({{"M", "Modello3D", "Piazzale"}, {"N", "Modello3D", "Rampa"}}, 2, "ROSSA TRATTO"));
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                           "NOME2=Variante\r\nTIPO2=Tracciato stradale\r\n"
                                           "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==400.000,0.000,0.000\r\n"
                                           "[Variante]\r\nNUM@=2\r\nVERTICE1==0.000,100.000,0.000\r\nVERTICE2==400.000,100.000,0.000\r\n"
                                           "[NODICIGLI@Strada]\r\nNUMERO=2\r\nNo@1=1\r\nTIPO NODO@1=Utente\r\nPROG@1=0.000\r\n"
                                           "Pend. sx@1=-0.025\r\nPend. dx@1=-0.025\r\nNo@2=2\r\nTIPO NODO@2=Utente\r\nPROG@2=400.000\r\n"
                                           "Pend. sx@2=-0.025\r\nPend. dx@2=-0.025\r\n");
    QByteArray vxk = "[PROGETTISTAVIX]\r\nNUM@=2\r\nUCODICE=2\r\n";
    const char *projects[] = {"Scuola", "Palestra"};
    for (int i = 1; i <= 2; ++i)
        vxk += QStringLiteral("No@%1=%1\r\nPROGETTO@%1=%2\r\nTIPO@%1=STAVIX\r\nDESCRIZIONE@%1=%3\r\nIDCODICE@%1=%1\r\n")
                   .arg(i)
                   .arg(structureWithJoints(work, projects[i - 1], 6), q(projects[i - 1]))
                   .toLatin1();
    testsupport::writeBytes(base + ".TOP_VXK", vxk + "[DATIVXK_NRP@@@1]\r\nNUM@=3\r\nEo@=1000.0000\r\nNo@=2000.0000\r\n"
                                                     "Qo@=100.0000\r\nEx@=1010.0000\r\nNx@=2000.0000\r\nQUOTAED@=99.5000\r\n"
                                                     "VERTICE1=1\r\nVERTICE2=2\r\nVERTICE3=3\r\n");
    QByteArray offsets = testsupport::readBytes(base + ".TOPOGRAFIA");
    offsets.replace("SQUADRO@0=P1 , P2\r\n", "SQUADRO@0=P1 , P2\r\nSQUADRO@1=P3 , P4\r\n");
    testsupport::writeBytes(base + ".TOPOGRAFIA", offsets + "[SQUADRO@P3 , P4]\r\nNUM@=1\r\nV1@=P3\r\nV2@=P4\r\nAngoloCorr@=0.00000\r\n"
                                                            "No1=1\r\nPunto1=M1\r\nDistanza1=3.000\r\nSquadro1=1.000\r\n"
                                                            "Descrizione1=muro\r\n");
}

// The text of a cell of the current row of a window's grid.
QString currentCell(shell::Tmainform &w, const char *window, const char *grid, int column)
{
    QWidget *win = shown(w, window);
    if (!win)
        return QStringLiteral("(%1 closed)").arg(q(window));
    auto *view = FormDriver(win).find<QTableView>(q(grid));
    return view->model()->data(view->model()->index(view->currentIndex().row(), column)).toString().trimmed();
}

// A parent chosen in a list window: its row clicked, then its button.
struct TListChooser {
    const char *window, *grid, *button;
    int nameColumn = 1; // the column that names the parent
    void choose(shell::Tmainform &w, int row) const
    {
        QWidget *list = shown(w, window);
        ASSERT_NE(list, nullptr) << window;
        FormDriver drive(list);
        drive.pickCell(q(grid), 1, row);
        drive.click(q(button));
    }
    QString chosen(shell::Tmainform &w) const { return currentCell(w, window, grid, nameColumn); }
};

// A parent chosen in a list of a window by the arrow key, as the keyboard does.
struct TComboChooser {
    const char *window, *combo;
    void choose(shell::Tmainform &w) const
    {
        QWidget *win = shown(w, window);
        ASSERT_NE(win, nullptr) << window;
        FormDriver drive(win);
        drive.find<QComboBox>(q(combo))->setFocus(Qt::TabFocusReason);
        drive.pressKey(Qt::Key_Down);
    }
    QString chosen(shell::Tmainform &w) const
    {
        QWidget *win = shown(w, window);
        return win ? FormDriver(win).find<QComboBox>(q(combo))->currentText() : QStringLiteral("(closed)");
    }
};

struct TDoor {
    const char *name;
    TOpen open;        // the rows' window, on the first parent
    int keyColumn;     // the grid's column clicked to choose row 1
    const char *field; // the edit bar's field typed over
    const char *typed;
    std::function<void(shell::Tmainform &)> chooseOther;
    std::function<QString(shell::Tmainform &)> chosen; // the parent the choosers show
    const char *first, *other;
    const char *file;  // the project's file the window saves
    const char *saved; // what the file holds once "Sì" saved the row (a pattern)
    // A field of the bar that shows nothing once the other parent, which has no rows, is taken.
    const char *emptyAfter = nullptr;
};

const TListChooser kAxes{"TFormPolig", "gridPolig", "butt_FormVerticiAssi"};
const TListChooser kContours{"TFormAree", "gridPolig", "butt_FormVerticiArea"};
const TListChooser kModels{"TFormModelli3D", "gridPolig", "butt_FormVerticiArea"};
const TListChooser kAxisSections{"TFormPg_sez", "gridpolsez", "butt_mod_sezione"};
const TListChooser kSectionsBook{"TFormSEZ", "gridSEZ", "butt_modSezioneSel"};
const TListChooser kStructures{"TFormStavix", "gridPolig", "butt_FormVerticiArea", 3}; // by the description
const TComboChooser kStation{"TFormBattute", "ComboStazione"};
const TComboChooser kBaseline{"TFormSquadri", "Lista_strati"};

// The section editor opened on S1 from the sections of the axis Strada.
TOpen sectionEditorFromAxis()
{
    return [](shell::Tmainform &w) -> QWidget * {
        QWidget *sections = throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First)(w);
        if (!sections)
            return nullptr;
        kAxisSections.choose(w, 1);
        return shown(w, "TFormMODSEZ");
    };
}

// The layer of the sections of an axis as its list and the main window's "SCELTA STRATO" show it.
QString layerShown(shell::Tmainform &w)
{
    QWidget *sections = shown(w, "TFormPg_sez");
    if (!sections)
        return QStringLiteral("(closed)");
    QString ticked;
    for (QAction *a : w.LayerMenu()->actions())
        if (a->isChecked())
            ticked = QString::number(w.LayerMenu()->actions().indexOf(a));
    return QString::number(FormDriver(sections).find<QComboBox>(q("Lista_strati"))->currentIndex()) + u'|' + ticked;
}

auto byList(const TListChooser &c)
{
    return std::pair{[c](shell::Tmainform &w) { c.choose(w, 2); }, [c](shell::Tmainform &w) { return c.chosen(w); }};
}

auto byCombo(const TComboChooser &c)
{
    return std::pair{[c](shell::Tmainform &w) { c.choose(w); }, [c](shell::Tmainform &w) { return c.chosen(w); }};
}

const auto kAxisChoice = byList(kAxes);
const auto kContourChoice = byList(kContours);
const auto kModelChoice = byList(kModels);
const auto kAxisSectionChoice = byList(kAxisSections);
const auto kBookSectionChoice = byList(kSectionsBook);
const auto kStructureChoice = byList(kStructures);
const auto kStationChoice = byCombo(kStation);
const auto kBaselineChoice = byCombo(kBaseline);

const TDoor kDoors[] = {
    {"contour vertices, another contour",
     throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree", TListRow::First), 1, "Edit_VERTICE", "P5",
     kContourChoice.first, kContourChoice.second, "Lotto", "Prato", ".ARE", "\\[Lotto\\]\r\n(.*\r\n)VERTICE1=P5\r\n",
     "Edit_VERTICE"},
    {"3D model vertices, another model",
     throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D", TListRow::First), 1,
     "Edit_VERTICE", "P5", kModelChoice.first, kModelChoice.second, "M", "N", ".MODELLI3D", "\\[M\\]\r\n(.*\r\n)VERTICE1=P5\r\n",
     "Edit_VERTICE"},
    {"axis vertices, another axis", throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici", TListRow::First), 1,
     "Edit_VERTICE", "P5", kAxisChoice.first, kAxisChoice.second, "Strada", "Variante", ".POL",
     "\\[Strada\\]\r\n(.*\r\n)*VERTICE1=P5\r\n"},
    {"crossfall nodes, another axis", throughList("MenuCigli", "TFormPolig", "butt_FormVerticiAssi", "TFormMODCIGLI", TListRow::First),
     2, "Edit_Psx", "-0.07", kAxisChoice.first, kAxisChoice.second, "Strada", "Variante", ".POL", "Pend\\. sx@1=-0.070*\r\n"},
    {"sections of an axis, another axis",
     throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), 2, "Edit_prog", "50",
     kAxisChoice.first, kAxisChoice.second, "Strada", "Variante", ".SEZ", "Progr\\.=50.000\r\n", "Edit_SEZIONE"},
    {"section editor of an axis, another axis", sectionEditorFromAxis(), 2, "Edit_Prog", "-4", kAxisChoice.first, kAxisChoice.second,
     "Strada", "Variante", ".SEZ", "PROG@1=-4.000\r\n"},
    {"section editor of an axis, another section", sectionEditorFromAxis(), 2, "Edit_Prog", "-4", kAxisSectionChoice.first,
     kAxisSectionChoice.second, "S1", "S2", ".SEZ", "PROG@1=-4.000\r\n"},
    {"section editor of an axis, another layer", sectionEditorFromAxis(), 2, "Edit_Prog", "-4",
     [](shell::Tmainform &w) { TComboChooser{"TFormPg_sez", "Lista_strati"}.choose(w); }, layerShown, "0|0", "1|1", ".SEZ",
     "PROG@1=-4.000\r\n"},
    {"section editor of the sections book, another section",
     throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ"), 2, "Edit_Prog", "-4",
     kBookSectionChoice.first, kBookSectionChoice.second, "S1", "S2", ".SEZ", "PROG@1=-4.000\r\n"},
    {"offsets, another baseline", byMenu("MenuSquadri1", "TFormSquadri"), 1, "Edit_D", "12", kBaselineChoice.first,
     kBaselineChoice.second, "P1 , P2", "P3 , P4", ".TOPOGRAFIA", "Distanza1=12.000\r\n"},
    {"structural project data, another project",
     throughList("InportadaStavix1", "TFormStavix", "butt_FormVerticiArea", "TFormDatiStavix", TListRow::First), 1, "Edit_VERTICE", "4",
     kStructureChoice.first, kStructureChoice.second, "Scuola", "Palestra", ".TOP_VXK", "\\[DATIVXK_NRP@@@1\\]\r\n(.*\r\n)*VERTICE1=4\r\n"},
    {"readings book, another station", readingsBookOnA(), 1, "Edit_Dist", "12", kStationChoice.first, kStationChoice.second, "A", "B",
     ".^STAZ##A", "\r\nR1\r\n(.*\r\n){2}12.000\r\n"},
    // Last: the grade line of the road axis lies on the layer after the ground.
    {"grade line, another axis",
     gradeLine("NUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n", false, TListRow::First), 2, "Edit_Prog", "100",
     kAxisChoice.first, kAxisChoice.second, "Strada", "Variante", ".LIV", "PROG@1=100(\\.0+)?\r\n"},
};

struct TParentsProject : TOnProject {
    ActivatingBoxes boxes{dialogs::Yes};
    QString ground;
    TParentsProject() : TOnProject(layOutProject), ground(program.w.CurrentLayerName()) {}
    // Every window closed (their questions answered No), the ground layer current and the
    // project's files laid out again.
    void reset()
    {
        boxes.question = dialogs::No;
        closeWindows(program.w);
        if (QWidget *attributes = shown(program.w, "TDialogo_Attributi"))
            attributes->hide();
        program.w.SelectLayer(0);
        layOutProject(program.w.BaseName(), ground, QString());
    }
};

enum class TTyped { Confirmed, Unconfirmed };

// The door's window opened on its first parent, row 1's value typed over (confirmed with Return
// when `typed` says so), then the other parent chosen with the save question answered `answer`.
void tryDoor(TParentsProject &on, const TDoor &door, TTyped typed, int answer)
{
    shell::Tmainform &w = on.program.w;
    on.boxes.question = dialogs::Yes;
    QWidget *editor = door.open(w);
    ASSERT_NE(editor, nullptr);
    const QTableView *grid = gridOf(editor);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(door.chosen(w), q(door.first));
    FormDriver drive(editor);
    drive.pickCell(grid->objectName(), door.keyColumn, 1);
    drive.setText(q(door.field), q(door.typed));
    if (typed == TTyped::Confirmed) {
        drive.pressKey(Qt::Key_Return);
        ASSERT_TRUE(gridShows(grid, q(door.typed))) << "the value typed was not confirmed";
    }

    on.boxes.question = answer;
    on.boxes.texts.clear();
    door.chooseOther(w);
    EXPECT_GE(saveQuestions(on.boxes).size(), 1) << "no save question: " << on.boxes.texts.join(u'|').toStdString();
    if (answer == ActivatingBoxes::kDismissed) {
        EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(editor->isVisible()) << "the window went";
        EXPECT_TRUE(gridShows(grid, q(door.typed))) << "the value typed is gone";
        EXPECT_EQ(door.chosen(w), q(door.first)) << "the chooser stays on the parent given up";
        EXPECT_FALSE(savedIn(w, door.file, door.saved)) << "saved on Annulla";
    } else {
        EXPECT_EQ(door.chosen(w), q(door.other));
        if (door.emptyAfter)
            EXPECT_EQ(drive.text(q(door.emptyAfter)), QString()) << "the bar shows a row of the parent given up";
        if (answer == dialogs::Yes)
            EXPECT_TRUE(savedIn(w, door.file, door.saved));
        else
            EXPECT_FALSE(savedIn(w, door.file, door.saved)) << "saved on No";
    }
}

// The drawing as the door's window, opened on its first parent with row 1 chosen, showed it
// and once the other parent was chosen: with row 1's value typed over and confirmed where
// `typed`, the question answered `answer`.
struct TDrawnAround {
    QStringList before, after;
};
TDrawnAround drawnAroundTheChoice(TParentsProject &on, const TDoor &door, bool typed, int answer)
{
    shell::Tmainform &w = on.program.w;
    const QString folder = on.program.folders.work.path();
    on.reset();
    on.boxes.question = dialogs::Yes;
    QWidget *editor = door.open(w);
    if (!editor || !gridOf(editor))
        return {{}, {QStringLiteral("(the window did not open)")}};
    FormDriver drive(editor);
    drive.pickCell(gridOf(editor)->objectName(), door.keyColumn, 1);
    if (typed) {
        drive.setText(q(door.field), q(door.typed));
        drive.pressKey(Qt::Key_Return);
        EXPECT_TRUE(gridShows(gridOf(editor), q(door.typed))) << "the value typed was not confirmed";
    }
    TDrawnAround drawn;
    drawn.before = drawnEntities(w, folder);
    on.boxes.question = answer;
    on.boxes.texts.clear();
    door.chooseOther(w);
    EXPECT_EQ(door.chosen(w), answer == ActivatingBoxes::kDismissed ? q(door.first) : q(door.other));
    if (typed)
        EXPECT_FALSE(saveQuestions(on.boxes).isEmpty()) << on.boxes.texts.join(u'|').toStdString();
    drawn.after = drawnEntities(w, folder);
    return drawn;
}

QString answerText(int answer)
{
    return answer == dialogs::Yes ? q("Sì") : answer == dialogs::No ? q("No") : q("Annulla");
}

const int kAnswers[] = {ActivatingBoxes::kDismissed, dialogs::No, dialogs::Yes};

} // namespace

// Every door, with the value confirmed and with it left in the edit bar, answered Annulla, No and
// Sì: nothing was asked with the value unconfirmed (and it was lost), the contours, models,
// baselines and layers changed without a question, "Annulla" left the choosers on the other
// parent, and "Sì" saved without the value in the bar.
TEST(ListEditorsParents, AnotherParentChosenAsksOnceAndKeepsSavesOrGivesUpTheRows)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    for (const TDoor &door : kDoors)
        for (TTyped typed : {TTyped::Confirmed, TTyped::Unconfirmed})
            for (int answer : kAnswers) {
                SCOPED_TRACE(QStringLiteral("%1, %2, answered %3")
                                 .arg(q(door.name), typed == TTyped::Confirmed ? q("confirmed") : q("unconfirmed"), answerText(answer))
                                 .toStdString());
                on.reset();
                try {
                    tryDoor(on, door, typed, answer);
                } catch (const testsupport::ELookupFailed &) {
                }
            }
    on.reset();
}

// The road attributes of Strada with a width typed, then Variante chosen in the axes list: the
// dialog turned to Variante with no question and the width was lost.
TEST(ListEditorsParents, AnotherAxisInTheAttributesAsksAndKeepsSavesOrGivesUpTheWidths)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const char *saved = "SEMICARREG@=4\\.250*\r\n";
    for (int answer : kAnswers) {
        SCOPED_TRACE(answerText(answer).toStdString());
        on.reset();
        on.boxes.question = dialogs::Yes;
        try {
            QWidget *list = byMenu("Attributi1", "TFormPolig")(w);
            ASSERT_NE(list, nullptr);
            kAxes.choose(w, 1);
            QWidget *dialog = shown(w, "TDialogo_Attributi");
            ASSERT_NE(dialog, nullptr);
            FormDriver drive(dialog);
            ASSERT_EQ(drive.text(q("Nome_asse")), q("Strada"));
            drive.chooseTab(q("pagine"), q("Strade"));
            drive.setText(q("edit_carr"), q("4.25"));

            on.boxes.question = answer;
            on.boxes.texts.clear();
            kAxes.choose(w, 2);
            EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
            const bool kept = answer == ActivatingBoxes::kDismissed;
            EXPECT_EQ(drive.text(q("Nome_asse")), kept ? q("Strada") : q("Variante"));
            EXPECT_EQ(kAxes.chosen(w), kept ? q("Strada") : q("Variante"));
            if (kept)
                EXPECT_EQ(drive.text(q("edit_carr")).toDouble(), 4.25) << "the width typed is gone";
            EXPECT_EQ(static_cast<bool>(savedIn(w, ".POL", saved)), answer == dialogs::Yes)
                << testsupport::readBytes(w.BaseName() + q(".POL")).toStdString();
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// "Attributi" ignored Esc and its frame's close: only "Applica" closed it, writing the road's
// values whether the user entered any or not, and while it stayed every other window was refused.
// It closes as every editor does: a width typed, then Esc or the frame's close asks; Annulla keeps
// the dialog with the width, No closes it with the file as it was, Sì saves the width. With
// nothing changed (a "Poligonale" axis, the axes list closed) it closes without a question and
// writes nothing, and the other windows open again.
TEST(ListEditorsParents, TheAttributesCloseByEscAndByTheFrameThroughTheSaveQuestion)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const char *saved = "SEMICARREG@=4\\.250*\r\n";
    for (const TClose how : {TClose::Escape, TClose::Frame})
        for (int answer : kAnswers) {
            SCOPED_TRACE((q(shelltest::savecases::closeName(how)) + u' ' + answerText(answer)).toStdString());
            on.reset();
            on.boxes.question = dialogs::Yes;
            try {
                ASSERT_NE(byMenu("Attributi1", "TFormPolig")(w), nullptr);
                kAxes.choose(w, 1);
                QWidget *dialog = shown(w, "TDialogo_Attributi");
                ASSERT_NE(dialog, nullptr);
                FormDriver drive(dialog);
                drive.chooseTab(q("pagine"), q("Strade"));
                drive.setText(q("edit_carr"), q("4.25"));
                on.boxes.question = answer;
                on.boxes.texts.clear();
                shelltest::savecases::closeBy(how, dialog);
                EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
                const bool kept = answer == ActivatingBoxes::kDismissed;
                EXPECT_EQ(dialog->isVisible(), kept);
                if (kept)
                    EXPECT_EQ(drive.text(q("edit_carr")).toDouble(), 4.25) << "the width typed is gone";
                EXPECT_EQ(static_cast<bool>(savedIn(w, ".POL", saved)), answer == dialogs::Yes)
                    << testsupport::readBytes(w.BaseName() + q(".POL")).toStdString();
            } catch (const testsupport::ELookupFailed &) {
            }
        }

    for (const TClose how : {TClose::Escape, TClose::Frame}) {
        SCOPED_TRACE(shelltest::savecases::closeName(how));
        on.reset();
        const QString pol = w.BaseName() + q(".POL");
        QByteArray axes = testsupport::readBytes(pol);
        axes.replace("TIPO2=Tracciato stradale", "TIPO2=Poligonale");
        testsupport::writeBytes(pol, axes);
        on.boxes.question = dialogs::Yes;
        try {
            QWidget *list = byMenu("Attributi1", "TFormPolig")(w);
            ASSERT_NE(list, nullptr);
            kAxes.choose(w, 2);
            QWidget *dialog = shown(w, "TDialogo_Attributi");
            ASSERT_NE(dialog, nullptr);
            FormDriver(list).click(q("esci_butt"));
            ASSERT_FALSE(list->isVisible());
            on.boxes.texts.clear();
            shelltest::savecases::closeBy(how, dialog);
            EXPECT_TRUE(on.boxes.texts.isEmpty()) << on.boxes.texts.join(u'|').toStdString();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(testsupport::readBytes(pol), axes);
            EXPECT_NE(byMenu("ElencoAssi", "TFormPolig")(w), nullptr) << on.boxes.texts.join(u'|').toStdString();
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// Mended: "Nuovo" down in the vertices of Lotto (of M), then another contour (model) chosen with
// nothing changed: no question, but the input went on with "Nuovo" raised, and the next point
// became a vertex of the other parent. Another parent ends the input.
TEST(ListEditorsParents, AnotherParentEndsThePointInput)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    for (const TDoor &door : {kDoors[0], kDoors[1]}) {
        SCOPED_TRACE(door.name);
        on.reset();
        try {
            QWidget *editor = door.open(w);
            ASSERT_NE(editor, nullptr);
            const QTableView *grid = gridOf(editor);
            FormDriver drive(editor);
            const QByteArray file = testsupport::readBytes(w.BaseName() + q(door.file));
            drive.pickCell(grid->objectName(), door.keyColumn, 1);
            drive.click(q("new_butt"));
            on.boxes.texts.clear();
            door.chooseOther(w);
            EXPECT_EQ(door.chosen(w), q(door.other));
            EXPECT_TRUE(saveQuestions(on.boxes).isEmpty()) << on.boxes.texts.join(u'|').toStdString();
            EXPECT_FALSE(drive.find<QAbstractButton>(q("new_butt"))->isChecked());
            typePoint(w, {1060, 2014});
            EXPECT_EQ(grid->model()->rowCount(), 0) << "a vertex went into " << door.other;
            on.boxes.question = dialogs::Yes;
            closeWindows(w);
            EXPECT_EQ(testsupport::readBytes(w.BaseName() + q(door.file)).toStdString(), file.toStdString());
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// Every door, row 1 changed and confirmed, the other parent chosen: with "No" the drawing is the
// one the files' rows give (the same door without a change), with "Annulla" the one shown before
// the choice. The contours' and 3D models' vertices left the parent given up drawn with the
// vertices given up until it was loaded again; the axes list erased the axis chosen before the
// question, and "Annulla" left it erased.
TEST(ListEditorsParents, TheDrawingShowsTheRowsTheFileHoldsAfterNoAndStaysAsItWasAfterAnnulla)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    for (const TDoor &door : kDoors) {
        SCOPED_TRACE(door.name);
        try {
            const QStringList fromFile = drawnAroundTheChoice(on, door, false, dialogs::No).after;
            {
                SCOPED_TRACE("No");
                EXPECT_TRUE(sameDrawing(drawnAroundTheChoice(on, door, true, dialogs::No).after, fromFile));
            }
            {
                SCOPED_TRACE("Annulla");
                const TDrawnAround kept = drawnAroundTheChoice(on, door, true, ActivatingBoxes::kDismissed);
                EXPECT_TRUE(sameDrawing(kept.after, kept.before));
            }
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// --- a parent renamed or deleted in its list while the window of its rows is open ---------------

namespace {

// A list and the window open on the rows of its first parent: row 1 of the window typed over and
// confirmed, then the parent renamed ("Nuovo") or deleted in the list.
struct TListDoor {
    const char *name;
    TOpen open;          // the rows' window on the list's row 1
    TListChooser list;   // the list, its grid and the button that opens a parent's rows
    int keyColumn;       // the window's grid column clicked to choose row 1
    const char *field, *typed;
    const char *first;   // the parent's name in the list
    const char *file;    // the project's file the window saves
    const char *saved;   // the typed row filed under the parent "%1" (a pattern)
    const char *rows;    // any row of the parent "%1" filed (a pattern)
    bool renamed = true; // the list takes a name typed (a structural project is named by its folder)
    bool rowsGo = true;  // the parent may go with its rows (an axis that sections name may not)
};

QString named(const char *pattern, const char *name)
{
    return q(pattern).arg(q(name));
}

::testing::AssertionResult fileHolds(shell::Tmainform &w, const char *file, const QString &pattern)
{
    return savedIn(w, file, pattern.toLatin1().constData());
}

// The project's sections name no axis any more (through the store the windows share): an axis
// that sections name is not deleted.
void sectionsOnNoAxis(shell::Tmainform &w)
{
    const auto store = sections::TSectionsStore::Acquire(w.BaseName() + q(".SEZ"));
    QStringList names;
    store->Ini().ReadSections(names);
    for (const QString &section : names)
        if (!store->Ini().ReadString(section, q("Asse"), QString()).isEmpty())
            store->Ini().WriteString(section, q("Asse"), QString());
    store->Flush();
}

const TListDoor kListDoors[] = {
    {"contours / contour vertices",
     throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree", TListRow::First), kContours, 1, "Edit_VERTICE",
     "P5", "Lotto", ".ARE", "\\[%1\\]\r\n(.*\r\n)VERTICE1=P5\r\n", "\\[%1\\]"},
    {"3D models / model vertices",
     throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D", TListRow::First), kModels, 1,
     "Edit_VERTICE", "P5", "M", ".MODELLI3D", "\\[%1\\]\r\n(.*\r\n)VERTICE1=P5\r\n", "\\[%1\\]"},
    {"axes / axis vertices", throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici", TListRow::First), kAxes, 1,
     "Edit_VERTICE", "P5", "Strada", ".POL", "\\[%1\\]\r\n(.*\r\n)*VERTICE1=P5\r\n", "\\[%1\\]"},
    {"axes / crossfall nodes", throughList("MenuCigli", "TFormPolig", "butt_FormVerticiAssi", "TFormMODCIGLI", TListRow::First), kAxes,
     2, "Edit_Psx", "-0.07", "Strada", ".POL", "\\[NODICIGLI@%1\\]\r\n(.*\r\n)*Pend\\. sx@1=-0.070*\r\n", "\\[NODICIGLI@%1\\]"},
    // An axis that sections name is not deleted: the box names them.
    {"axes / sections of an axis",
     throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), kAxes, 2, "Edit_prog", "50",
     "Strada", ".SEZ", "Asse=%1\r\nProgr\\.=50\\.000\r\n", "Asse=%1\r\n", true, false},
    {"axes / grade line",
     gradeLine("NUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n", false, TListRow::First), kAxes, 2, "Edit_Prog",
     "100", "Strada", ".LIV", "\\[%1@[^\\]]+\\]\r\n(.*\r\n)*PROG@1=100(\\.0+)?\r\n", "\\[%1@"},
    // Filed by its code (1): the name in the pattern is optional.
    {"structural projects / project data",
     throughList("InportadaStavix1", "TFormStavix", "butt_FormVerticiArea", "TFormDatiStavix", TListRow::First), kStructures, 1,
     "Edit_VERTICE", "4", "Scuola", ".TOP_VXK", "\\[DATIVXK_NRP@@@1\\]\r\n(.*\r\n)*VERTICE1=4\r\n(%1)?", "\\[DATIVXK_NRP@@@1\\](%1)?", false},
};

// The save question answered `answer`, every other question Sì (the list's own: "Saranno
// cancellate le righe", the axes list's warnings).
struct TSaveAnswered {
    ActivatingBoxes &boxes;
    int answer;
    dialogs::Provider previous;
    TSaveAnswered(ActivatingBoxes &b, int a) : boxes(b), answer(a)
    {
        previous = dialogs::setProvider([this](const dialogs::Request &r) {
            boxes.question = r.text.contains(q("Vuoi salvare le modifiche")) ? answer : dialogs::Yes;
            return previous(r);
        });
    }
    ~TSaveAnswered() { dialogs::setProvider(previous); }
    TSaveAnswered(const TSaveAnswered &) = delete;
    TSaveAnswered &operator=(const TSaveAnswered &) = delete;
};

// The door's window opened on the first parent with row 1 typed over and confirmed; the window.
QWidget *openTyped(TParentsProject &on, const TListDoor &door)
{
    shell::Tmainform &w = on.program.w;
    on.boxes.question = dialogs::Yes;
    QWidget *editor = door.open(w);
    if (!editor || !gridOf(editor))
        return nullptr;
    FormDriver drive(editor);
    drive.pickCell(gridOf(editor)->objectName(), door.keyColumn, 1);
    drive.setText(q(door.field), q(door.typed));
    drive.pressKey(Qt::Key_Return);
    return gridShows(gridOf(editor), q(door.typed)) ? editor : nullptr;
}

// The parent of the list's row 1 given another name, confirmed with Return.
void renameFirst(shell::Tmainform &w, const TListChooser &list, const char *name)
{
    QWidget *l = shown(w, list.window);
    ASSERT_NE(l, nullptr);
    FormDriver drive(l);
    drive.pickCell(q(list.grid), 1, 1);
    drive.setText(q("Edit_Nome"), q(name));
    drive.pressKey(Qt::Key_Return);
}

// Whether the list's grid names the parent in any row.
bool listNames(shell::Tmainform &w, const TListChooser &list, const char *name)
{
    QWidget *l = shown(w, list.window);
    return l && gridShows(FormDriver(l).find<QTableView>(q(list.grid)), q(name));
}

} // namespace

// Renamed: the window went on under the old name (its title, and its "Sì" filed the rows under a
// parent the list no longer held, the renamed one opening without them); the axes moved none of
// their rows to the new name. Now the window takes the new name, saves under it, and the renamed
// parent opens with the rows.
TEST(ListEditorsParents, ParentRenamedInItsListWhileItsRowsAreOpenCarriesTheRows)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    for (const TListDoor &door : kListDoors) {
        if (!door.renamed)
            continue;
        SCOPED_TRACE(door.name);
        on.reset();
        try {
            QWidget *editor = openTyped(on, door);
            ASSERT_NE(editor, nullptr) << "the value typed was not confirmed";
            on.boxes.texts.clear();
            ASSERT_NO_FATAL_FAILURE(renameFirst(w, door.list, "Nuovo"));
            EXPECT_TRUE(listNames(w, door.list, "Nuovo")) << on.boxes.texts.join(u'|').toStdString();
            EXPECT_TRUE(editor->isVisible());
            EXPECT_TRUE(editor->windowTitle().contains(q("Nuovo"))) << editor->windowTitle().toStdString();

            on.boxes.question = dialogs::Yes;
            FormDriver(editor).click(q("esci_butt"));
            EXPECT_FALSE(editor->isVisible());
            EXPECT_TRUE(fileHolds(w, door.file, named(door.saved, "Nuovo")));
            EXPECT_FALSE(fileHolds(w, door.file, named(door.saved, door.first))) << "filed under the old name";

            // The renamed parent opens with its rows.
            door.list.choose(w, 1);
            ASSERT_TRUE(editor->isVisible());
            EXPECT_TRUE(editor->windowTitle().contains(q("Nuovo"))) << editor->windowTitle().toStdString();
            EXPECT_TRUE(gridShows(gridOf(editor), q(door.typed))) << "the renamed parent opened without its rows";

            // Renamed again with the window closed: the rows follow the name all the same.
            FormDriver(editor).click(q("esci_butt"));
            ASSERT_FALSE(editor->isVisible());
            ASSERT_NO_FATAL_FAILURE(renameFirst(w, door.list, "Altro"));
            EXPECT_TRUE(fileHolds(w, door.file, named(door.rows, "Altro")));
            EXPECT_FALSE(fileHolds(w, door.file, named(door.rows, "Nuovo")));
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// Deleted: the window said nothing and its "Sì" wrote the deleted parent's rows back, for a later
// parent of that name to open with them. Now the window's close comes first: Annulla keeps the
// window and the parent, No and Sì close it and the parent's rows go with it.
TEST(ListEditorsParents, ParentDeletedInItsListWhileItsRowsAreOpenAsksAndClosesTheWindow)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    for (const TListDoor &door : kListDoors)
        for (int answer : kAnswers) {
            SCOPED_TRACE(QStringLiteral("%1, answered %2").arg(q(door.name), answerText(answer)).toStdString());
            on.reset();
            try {
                QWidget *editor = openTyped(on, door);
                ASSERT_NE(editor, nullptr) << "the value typed was not confirmed";
                // An axis goes once no section names it; the sections of an axis are its sections.
                if (q(door.file) == q(".POL") || q(door.file) == q(".LIV"))
                    sectionsOnNoAxis(w);
                on.boxes.texts.clear();
                {
                    TSaveAnswered answered(on.boxes, answer);
                    QWidget *list = shown(w, door.list.window);
                    ASSERT_NE(list, nullptr);
                    FormDriver(list).pickCell(q(door.list.grid), 1, 1);
                    FormDriver(list).click(q("del_butt"));
                }
                if (!door.rowsGo) {
                    // Refused while its sections name it, the box naming them: no question, the
                    // window and the axis stay.
                    EXPECT_EQ(saveQuestions(on.boxes).size(), 0) << on.boxes.texts.join(u'|').toStdString();
                    EXPECT_EQ(on.boxes.texts.filter(q("S1, S2")).size(), 1) << on.boxes.texts.join(u'|').toStdString();
                    EXPECT_TRUE(editor->isVisible());
                    EXPECT_TRUE(listNames(w, door.list, door.first));
                    continue;
                }
                EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
                if (answer == ActivatingBoxes::kDismissed) {
                    EXPECT_TRUE(editor->isVisible()) << "the window went";
                    EXPECT_TRUE(gridShows(gridOf(editor), q(door.typed))) << "the value typed is gone";
                    EXPECT_TRUE(listNames(w, door.list, door.first)) << "the parent was deleted on Annulla";
                    EXPECT_FALSE(fileHolds(w, door.file, named(door.saved, door.first))) << "saved on Annulla";
                } else {
                    EXPECT_FALSE(editor->isVisible()) << "the window stays on a deleted parent";
                    EXPECT_FALSE(listNames(w, door.list, door.first));
                    // Closed, the list is written (a list may write its deletions only then).
                    FormDriver(shown(w, door.list.window)).click(q("esci_butt"));
                    EXPECT_FALSE(fileHolds(w, door.file, named(door.rows, door.first))) << "the deleted parent's rows stay filed";
                }
            } catch (const testsupport::ELookupFailed &) {
            }
        }
    on.reset();
}

// "Attributi" on Strada with a width typed, Strada renamed in the axes list: the form kept "Asse :
// Strada" and "Applica" wrote the width under the old name. Deleted: the form stayed on it.
TEST(ListEditorsParents, AxisRenamedOrDeletedUnderTheAttributesFollowsOrAsks)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const auto openOnStrada = [&]() -> QWidget * {
        on.reset();
        on.boxes.question = dialogs::Yes;
        if (!byMenu("Attributi1", "TFormPolig")(w))
            return nullptr;
        kAxes.choose(w, 1);
        QWidget *dialog = shown(w, "TDialogo_Attributi");
        if (!dialog)
            return nullptr;
        FormDriver drive(dialog);
        drive.chooseTab(q("pagine"), q("Strade"));
        drive.setText(q("edit_carr"), q("4.25"));
        return dialog;
    };
    try {
        QWidget *dialog = openOnStrada();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(renameFirst(w, kAxes, "Nuovo"));
        EXPECT_EQ(FormDriver(dialog).text(q("Nome_asse")), q("Nuovo"));
        FormDriver(dialog).click(q("BitBtn1"));
        EXPECT_TRUE(savedIn(w, ".POL", "\\[Nuovo@STRADE\\]\r\n(.*\r\n)*SEMICARREG@=4\\.250*\r\n"));
        EXPECT_FALSE(savedIn(w, ".POL", "\\[Strada@STRADE\\]"));

        for (int answer : kAnswers) {
            SCOPED_TRACE(answerText(answer).toStdString());
            dialog = openOnStrada();
            ASSERT_NE(dialog, nullptr);
            sectionsOnNoAxis(w);
            on.boxes.texts.clear();
            {
                TSaveAnswered answered(on.boxes, answer);
                FormDriver list(shown(w, "TFormPolig"));
                list.pickCell(q("gridPolig"), 1, 1);
                list.click(q("del_butt"));
            }
            EXPECT_EQ(saveQuestions(on.boxes).size(), 1) << on.boxes.texts.join(u'|').toStdString();
            const bool kept = answer == ActivatingBoxes::kDismissed;
            EXPECT_EQ(dialog->isVisible(), kept);
            EXPECT_EQ(listNames(w, kAxes, "Strada"), kept);
            EXPECT_FALSE(savedIn(w, ".POL", "\\[Strada@STRADE\\]\r\n(.*\r\n)*SEMICARREG@=4\\.250*\r\n"))
                << "the deleted axis's attributes stay filed";
        }
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}

namespace {

// The texts of the CAD window's drawing.
QStringList drawingTexts(kelvast::IComKelvast *cad)
{
    QStringList texts;
    std::int32_t head = 0;
    for (int i = 0; cad && cad->Da_Indice_A_Mem(i, &head) == platform::S_OK && i < 100000; ++i) {
        std::int32_t layer = -1, kind = 0;
        QString layerName, text;
        bool found = false;
        double height = 0, rotation = 0;
        cad->Query_Id_Entita(i, &layer, &layerName, &kind, &found);
        if (found && cad->QEntita_AS_Testo(&text, &height, &rotation) == platform::S_OK && !text.isEmpty())
            texts << text;
    }
    return texts;
}

} // namespace

// S1 renamed S9 in the sections of Strada while the section editor shows it: the editor's title
// and its drawing's label ("Strada/S1 / <layer>") kept the old name.
TEST(ListEditorsParents, SectionRenamedWhileItsEditorIsOpenTakesTheNewName)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    on.reset();
    try {
        QWidget *editor = sectionEditorFromAxis()(w);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->windowTitle().contains(q("S1"))) << editor->windowTitle().toStdString();
        ASSERT_FALSE(drawingTexts(w.Cad().get()).filter(q("Strada/S1")).isEmpty());
        QWidget *sections = shown(w, "TFormPg_sez");
        ASSERT_NE(sections, nullptr);
        FormDriver drive(sections);
        drive.pickCell(q("gridpolsez"), 1, 1);
        drive.setText(q("Edit_SEZIONE"), q("S9"));
        drive.pressKey(Qt::Key_Return);
        ASSERT_TRUE(gridShows(gridOf(sections), q("S9")));
        EXPECT_TRUE(editor->windowTitle().contains(q("S9"))) << editor->windowTitle().toStdString();
        EXPECT_FALSE(editor->windowTitle().contains(q("S1"))) << editor->windowTitle().toStdString();
        const QStringList texts = drawingTexts(w.Cad().get());
        EXPECT_FALSE(texts.filter(q("Strada/S9")).isEmpty()) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.filter(q("Strada/S1")).isEmpty()) << texts.join(u'|').toStdString();
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}

// --- a parent's name freed by a delete, or changed on a disk that takes nothing ---------------------

namespace {

using Way = testsupport::UnwritableFolder::Way;

// A list whose two parents both have rows of their own: the first's row 1 is `firstRow`, the
// second's `secondRow`, in the section named by `section` ("%1" the parent's name).
struct TNamedList {
    const char *name;
    const char *action, *window; // the list as its menu opens it
    const char *file;            // the project's file of the list and its parents' rows
    const char *first, *second;  // the parents of rows 1 and 2
    const char *section;
    const char *firstRow, *secondRow;
    QByteArray secondRows; // the second parent's rows, added to the project's file
    bool writesAtOnce = true; // a rename or a deletion written as it is confirmed (else on closing, "Sì")
};

const TNamedList kNamedLists[] = {
    {"contours", "Vertici2", "TFormAree", ".ARE", "Lotto", "Prato", "%1", "VERTICE1=P1", "VERTICE1=P3",
     "[Prato]\r\nNUM@=3\r\nVERTICE1=P3\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=P4\r\nTIPOLINEA2=NERA CONTINUA\r\n"
     "VERTICE3=P5\r\nTIPOLINEA3=NERA CONTINUA\r\n"},
    {"3D models", "Modelli3DDTM", "TFormModelli3D", ".MODELLI3D", "M", "N", "%1", "VERTICE1=P1", "VERTICE1=P3",
     "[N]\r\nNUM@=3\r\nVERTICE1=P3\r\nTIPOLINEA1=ROSSA TRATTO\r\nVERTICE2=P4\r\nTIPOLINEA2=ROSSA TRATTO\r\n"
     "VERTICE3=P5\r\nTIPOLINEA3=ROSSA TRATTO\r\n"},
    {"axes", "Vertici1", "TFormPolig", ".POL", "Strada", "Variante", "%1", "VERTICE1==0.000,0.000,0.000",
     "VERTICE1==0.000,100.000,0.000", ""},
    {"traverses", "DefTopPol", "TFormPoligTopog", ".POLTPG", "T1", "T2", "VERTICI@%1", "Vertice@1=A", "Vertice@1=C",
     "[VERTICI@T2]\r\nNUMERO=3\r\nVertice@1=C\r\nVertice@2=B\r\nVertice@3=A\r\n", false},
};

// The lines of a section of the project's file (its name in any letter case), none when absent.
QStringList sectionLines(shell::Tmainform &w, const TNamedList &list, const QString &parent)
{
    foundation::TBigIniFile ini(w.BaseName() + q(list.file));
    QStringList values;
    ini.ReadSectionValues(q(list.section).arg(parent), values);
    return values;
}

// The project laid out again with the second parent's rows too; the list opened.
QWidget *openNamedList(TParentsProject &on, const TNamedList &list)
{
    on.reset();
    on.boxes.question = dialogs::Yes;
    shell::Tmainform &w = on.program.w;
    const QString file = w.BaseName() + q(list.file);
    testsupport::writeBytes(file, testsupport::readBytes(file) + list.secondRows);
    if (q(list.file) == q(".POL"))
        sectionsOnNoAxis(w);
    return byMenu(list.action, list.window)(w);
}

// Row `row` of the list given the name, confirmed with Return (its questions answered Sì).
void nameRow(QWidget *window, int row, const QString &name)
{
    FormDriver drive(window);
    drive.pickCell(q("gridPolig"), 1, row);
    drive.setText(q("Edit_Nome"), name);
    drive.pressKey(Qt::Key_Return);
}

// A new row after row 1 named so.
void newRow(QWidget *window, const QString &name)
{
    FormDriver drive(window);
    drive.pickCell(q("gridPolig"), 1, 1);
    drive.click(q("new_butt"));
    drive.setText(q("Edit_Nome"), name);
    drive.pressKey(Qt::Key_Return);
}

void deleteRow(QWidget *window, int row)
{
    FormDriver drive(window);
    drive.pickCell(q("gridPolig"), 1, row);
    drive.click(q("del_butt"));
}

// The list closed with its save question answered Sì.
void closeSaving(TParentsProject &on, QWidget *window)
{
    on.boxes.question = dialogs::Yes;
    FormDriver(window).click(q("esci_butt"));
}

} // namespace

// A parent deleted, then its name given to another row by a rename or by "Nuovo", or a parent
// renamed in letter case only and then deleted. The contours list erased a deleted contour's rows
// only while no row bore its name (a rename to it kept the deleted one's vertices and left the
// renamed one's under the old name); the traverses list carried no vertices through a rename
// and left a deleted traverse's for good; the sections of a parent renamed in case only kept the
// old spelling, which the delete then missed. Each parent's rows go with it, whatever the order.
TEST(ListEditorsParents, ANameFreedByADeleteStartsWithTheRowsOfItsNewOwnerOnly)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    for (const TNamedList &list : kNamedLists) {
        SCOPED_TRACE(list.name);
        const QString first = q(list.first), second = q(list.second), firstRow = q(list.firstRow);
        try {
            {
                SCOPED_TRACE("the second deleted, the first renamed to its name");
                QWidget *window = openNamedList(on, list);
                ASSERT_NE(window, nullptr);
                ASSERT_TRUE(sectionLines(w, list, second).contains(q(list.secondRow)));
                deleteRow(window, 2);
                nameRow(window, 1, second);
                ASSERT_TRUE(listNames(w, {list.window, "gridPolig", ""}, list.second));
                closeSaving(on, window);
                EXPECT_FALSE(window->isVisible());
                EXPECT_TRUE(sectionLines(w, list, second).contains(firstRow)) << sectionLines(w, list, second).join(u'|').toStdString();
                EXPECT_FALSE(sectionLines(w, list, second).contains(q(list.secondRow))) << "the deleted parent's rows came back";
                EXPECT_TRUE(sectionLines(w, list, first).isEmpty()) << "the renamed parent's rows stay under its old name";
            }
            {
                SCOPED_TRACE("the first deleted, a new row given its name");
                QWidget *window = openNamedList(on, list);
                ASSERT_NE(window, nullptr);
                deleteRow(window, 1);
                newRow(window, first);
                ASSERT_TRUE(listNames(w, {list.window, "gridPolig", ""}, list.first));
                closeSaving(on, window);
                EXPECT_TRUE(sectionLines(w, list, first).isEmpty()) << "the new parent opens with the deleted one's rows";
            }
            {
                SCOPED_TRACE("the first renamed, a new row given its old name");
                QWidget *window = openNamedList(on, list);
                ASSERT_NE(window, nullptr);
                nameRow(window, 1, q("Altro"));
                newRow(window, first);
                closeSaving(on, window);
                EXPECT_TRUE(sectionLines(w, list, q("Altro")).contains(firstRow));
                EXPECT_TRUE(sectionLines(w, list, first).isEmpty()) << "the new parent took the renamed one's rows";
            }
            {
                SCOPED_TRACE("the first renamed in case only, then deleted");
                QWidget *window = openNamedList(on, list);
                ASSERT_NE(window, nullptr);
                nameRow(window, 1, first.toLower() == first ? first.toUpper() : first.toLower());
                if (list.writesAtOnce) {
                    foundation::TBigIniFile ini(w.BaseName() + q(list.file));
                    QStringList sections;
                    ini.ReadSections(sections);
                    EXPECT_FALSE(sections.contains(q(list.section).arg(first))) << "the rows' section kept the old spelling";
                }
                deleteRow(window, 1);
                closeSaving(on, window);
                EXPECT_TRUE(sectionLines(w, list, first).isEmpty()) << "the deleted parent's rows stay filed";
            }
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// A rename on a read-only project or a full disk: the axes, contours and 3D models lists told the
// failed write and kept the new name, so that a later write filed the name without the rows
// (the axis opened empty). A rename that cannot be written is given up: the old name back and
// every file as it was; the traverses list, which writes on closing, stays open with it and
// files the rename with its rows once the disk takes it.
TEST(ListEditorsParents, ARenameThatCannotBeWrittenIsGivenUpOrWrittenWhole)
{
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        TParentsProject on;
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        const QString folder = on.program.folders.work.path();
        for (const TNamedList &list : kNamedLists) {
            SCOPED_TRACE(list.name);
            try {
                QWidget *window = openNamedList(on, list);
                ASSERT_NE(window, nullptr);
                const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
                {
                    const testsupport::UnwritableFolder unwritable(folder, way);
                    if (!unwritable.isActive())
                        GTEST_SKIP() << "no way to make the folder unwritable here";
                    on.boxes.texts.clear();
                    nameRow(window, 1, q("Nuovo"));
                    if (!list.writesAtOnce)
                        closeSaving(on, window);
                    EXPECT_EQ(on.boxes.texts.filter(q("Impossibile scrivere il file")).size(), 1)
                        << on.boxes.texts.join(u'|').toStdString();
                    EXPECT_TRUE(window->isVisible());
                    EXPECT_EQ(listNames(w, {list.window, "gridPolig", ""}, "Nuovo"), !list.writesAtOnce)
                        << "a rename that was not written stays in the list";
                    EXPECT_EQ(listNames(w, {list.window, "gridPolig", ""}, list.first), list.writesAtOnce);
                    QMap<QString, QByteArray> after = testsupport::folderFiles(folder);
                    for (const QString &name : after.keys())
                        if (name.endsWith(q(".LOG")))
                            after.remove(name);
                    for (auto f = before.cbegin(); f != before.cend(); ++f)
                        if (!f.key().endsWith(q(".LOG")))
                            EXPECT_EQ(after.value(f.key()), f.value()) << f.key().toStdString() << " changed";
                }
                // Room again: the list closes, and what is filed is whole.
                closeSaving(on, window);
                EXPECT_FALSE(window->isVisible());
                const QString kept = list.writesAtOnce ? q(list.first) : q("Nuovo");
                EXPECT_TRUE(sectionLines(w, list, kept).contains(q(list.firstRow))) << "the rows are not under the name filed";
                const QByteArray file = testsupport::readBytes(w.BaseName() + q(list.file));
                EXPECT_EQ(file.contains("=Nuovo\r\n"), !list.writesAtOnce) << file.toStdString();
            } catch (const testsupport::ELookupFailed &) {
            }
        }
        on.reset();
    }
}

// The vertices of Variante open, a name typed in the edit bar and not confirmed, then Variante
// renamed in the axes list: the name typed was lost (the window drew the axis again and showed
// the row as filed). With a new vertex row open, the axis was drawn through the blank row as a
// vertex at 0,0. The value typed stays, and the new row is no vertex of the drawing.
TEST(ListEditorsParents, AxisRenamedUnderItsVerticesKeepsWhatIsTypedAndDrawsNoBlankRow)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString folder = on.program.folders.work.path();
    for (const bool newRow : {false, true}) {
        SCOPED_TRACE(newRow ? "in a new row" : "over row 1");
        on.reset();
        on.boxes.question = dialogs::Yes;
        try {
            QWidget *vertices = throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici", TListRow::AsOpened)(w);
            ASSERT_NE(vertices, nullptr);
            kAxes.choose(w, 2);
            ASSERT_TRUE(vertices->windowTitle().contains(q("Variante"))) << vertices->windowTitle().toStdString();
            // The drawing read first: its save ends the CAD input (and the new row with it).
            const QStringList before = drawnEntities(w, folder);
            FormDriver drive(vertices);
            drive.pickCell(q("gridVert"), 1, 1);
            if (newRow)
                drive.click(q("new_butt"));
            const int rows = gridOf(vertices)->model()->rowCount();
            drive.setText(q("Edit_VERTICE"), q("P5"));
            QWidget *list = shown(w, "TFormPolig");
            ASSERT_NE(list, nullptr);
            FormDriver(list).pickCell(q("gridPolig"), 1, 2);
            FormDriver(list).setText(q("Edit_Nome"), q("Nuovo"));
            FormDriver(list).pressKey(Qt::Key_Return);
            ASSERT_TRUE(vertices->windowTitle().contains(q("Nuovo"))) << vertices->windowTitle().toStdString();
            EXPECT_EQ(drive.text(q("Edit_VERTICE")), q("P5")) << "the name typed is gone";
            EXPECT_EQ(gridOf(vertices)->model()->rowCount(), rows);
            QStringList drawnAnew;
            for (const QString &e : drawnEntities(w, folder))
                if (!before.contains(e))
                    drawnAnew << e;
            EXPECT_TRUE(drawnAnew.filter(q(" 0.000,0.000,")).isEmpty()) << drawnAnew.join(u'|').toStdString();
            if (newRow)
                continue; // the drawing's save ended the input, and the new row with it
            // Closed with "Sì": the value typed is filed under the new name.
            drive.click(q("esci_butt"));
            EXPECT_FALSE(vertices->isVisible());
            EXPECT_TRUE(savedIn(w, ".POL", "\\[Nuovo\\]\r\n(.*\r\n)*VERTICE1=P5\r\n"));
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// Lotto renamed "lotto" in the contours list (or "Altro"), then opened in its vertices window and
// its vertex 1 changed and saved: the outline of the old vertices stayed drawn beside the new
// one (the list drew its row anew for the rename and lost the contour's drawing). The drawing
// shows the contour once, as its file holds it.
TEST(ListEditorsParents, AContourRenamedInItsListIsDrawnOnceAfterItsNextSave)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString folder = on.program.folders.work.path();
    // The outline of Lotto through P1 (1010, 2007): no line of the drawing starts or ends there
    // once P1 is no vertex (the points book draws P1 itself: only lines count).
    const QString p1 = q(" 1010.000,2007.000,");
    const QString line = QString::number(drawing::etLine) + u'/';
    const auto outlineAtP1 = [&] {
        QStringList outline;
        for (const QString &e : drawnEntities(w, folder))
            if (e.startsWith(line) && e.contains(p1))
                outline << e;
        return outline;
    };
    for (const char *name : {"lotto", "Altro"}) {
        SCOPED_TRACE(name);
        on.reset();
        on.boxes.question = dialogs::Yes;
        try {
            QWidget *list = byMenu("Vertici2", "TFormAree")(w);
            ASSERT_NE(list, nullptr);
            ASSERT_FALSE(outlineAtP1().isEmpty());
            nameRow(list, 1, q(name));
            kContours.choose(w, 1);
            QWidget *vertices = shown(w, "TFormVertici_aree");
            ASSERT_NE(vertices, nullptr);
            ASSERT_TRUE(vertices->windowTitle().contains(q(name))) << vertices->windowTitle().toStdString();
            FormDriver drive(vertices);
            drive.pickCell(q("gridVert"), 1, 1);
            drive.setText(q("Edit_VERTICE"), q("P5"));
            drive.pressKey(Qt::Key_Return);
            drive.click(q("esci_butt"));
            ASSERT_FALSE(vertices->isVisible());
            ASSERT_TRUE(savedIn(w, ".ARE", "VERTICE1=P5\r\n"));
            EXPECT_TRUE(outlineAtP1().isEmpty()) << "the old outline is still drawn: " << outlineAtP1().join(u'|').toStdString();
        } catch (const testsupport::ELookupFailed &) {
        }
    }
    on.reset();
}

// Sections book: a section deleted while the section editor shows it. The editor was not told and
// its later "Sì" filed the parts of a section that no longer exists. The book refuses the delete
// while the editor is open, as the sections of an axis do.
TEST(ListEditorsParents, TheSectionsBookDeletesNoSectionUnderItsOpenEditor)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    on.reset();
    try {
        on.boxes.question = dialogs::Yes;
        QWidget *editor = throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ", TListRow::First)(w);
        ASSERT_NE(editor, nullptr);
        FormDriver(editor).pickCell(gridOf(editor)->objectName(), 2, 1);
        FormDriver(editor).setText(q("Edit_Prog"), q("-4"));
        FormDriver(editor).pressKey(Qt::Key_Return);
        QWidget *book = shown(w, "TFormSEZ");
        ASSERT_NE(book, nullptr);
        on.boxes.texts.clear();
        FormDriver(book).pickCell(q("gridSEZ"), 1, 1);
        FormDriver(book).click(q("del_butt"));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(listNames(w, kSectionsBook, "S1")) << "deleted under its open editor";
        EXPECT_FALSE(on.boxes.texts.filter(q("chiudere  il dialogo di modifica sezione")).isEmpty())
            << on.boxes.texts.join(u'|').toStdString();
        // The editor closed ("Sì"), the delete goes through, and the book's "Sì" files the
        // section with none of its parts.
        FormDriver(editor).click(q("esci_butt"));
        ASSERT_FALSE(editor->isVisible());
        FormDriver(book).pickCell(q("gridSEZ"), 1, 1);
        FormDriver(book).click(q("del_butt"));
        EXPECT_FALSE(listNames(w, kSectionsBook, "S1"));
        FormDriver(book).click(q("esci_butt"));
        const QByteArray sez = testsupport::readBytes(w.BaseName() + q(".SEZ"));
        EXPECT_FALSE(sez.contains("SEZIONE=S1\r\n")) << sez.toStdString();
        EXPECT_FALSE(sez.contains("@1]")) << sez.toStdString();
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}

// Sections book: a new section traced, its editor opened on it and its stakes saved ("Sì"), then
// the book closed with "No": the file kept the parts of a section it never filed, for the next
// section given that code. A section's parts go with it.
TEST(ListEditorsParents, ANewSectionGivenUpInTheBookTakesItsSavedPartsAlong)
{
    TParentsProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    on.reset();
    try {
        on.boxes.question = dialogs::Yes;
        QWidget *book = byMenu("PicchettieQuote1", "TFormSEZ")(w);
        ASSERT_NE(book, nullptr);
        FormDriver drive(book);
        drive.pickCell(q("gridSEZ"), 1, 2);
        drive.click(q("new_butt"));
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(typePoint(w, {70, 10}));
        ASSERT_NO_FATAL_FAILURE(typePoint(w, {70, -10}));
        ASSERT_EQ(gridOf(book)->model()->rowCount(), 3);
        drive.pickCell(q("gridSEZ"), 1, 3);
        drive.click(q("butt_modSezioneSel"));
        QWidget *editor = shown(w, "TFormMODSEZ");
        ASSERT_NE(editor, nullptr);
        FormDriver edit(editor);
        edit.click(q("new_butt"));
        edit.setText(q("Edit_Prog"), q("-4"));
        edit.pressKey(Qt::Key_Return);
        edit.click(q("esci_butt"));
        ASSERT_FALSE(editor->isVisible());
        const auto parts = [&] {
            foundation::TBigIniFile ini(w.BaseName() + q(".SEZ"));
            QStringList sections, ofThree;
            ini.ReadSections(sections);
            for (const QString &s : sections)
                if (s.endsWith(u'3') && !s.startsWith(q("SEZIONE")))
                    ofThree << s;
            return ofThree;
        };
        ASSERT_FALSE(parts().isEmpty()) << "the editor filed nothing";
        on.boxes.question = dialogs::No;
        drive.click(q("esci_butt"));
        ASSERT_FALSE(book->isVisible());
        EXPECT_TRUE(parts().isEmpty()) << parts().join(u' ').toStdString();
        EXPECT_FALSE(testsupport::readBytes(w.BaseName() + q(".SEZ")).contains("SEZIONE=S3"));
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}
