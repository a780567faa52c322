// Every list editor with an edit bar, opened from the menus on a project that has its rows: a row
// inserted in the middle and confirmed (by Return, or by "Conferma"), then the next one typed
// where the focus is and confirmed the same way, and "Nuovo" given up before "Conferma". The
// edit bar always shows the row that "Conferma" writes, a proposal is selected so that what is
// typed replaces it, no confirmation writes over a row the user did not choose, and the saved
// file keeps the rows.
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "program_on_module.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/activatingboxes.h"
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::FormDriver;
using TTyped = QList<QPair<QString, QString>>;

QString q(const char *s) { return QString::fromLatin1(s); }

QByteArray lines(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// Two rows (at least) in every list: points P1..P9 (the even ones without a code), stations (A
// with two readings), traverses, an offset set, two
// contours and two 3D models of two vertices, two constrained edges, a boundary and a road axis
// whose first section has two ground points.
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
               << QString::number(2000 + 7 * (i % 4)) + ".000" << "100.000" << (i % 2 ? "PG" : "") << "PUNTO";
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
                                           "VERTICE2=P2\r\nTIPOLINEA2=NERA CONTINUA\r\n"
                                           "[Prato]\r\nNUM@=2\r\nVERTICE1=P3\r\nTIPOLINEA1=NERA CONTINUA\r\n"
                                           "VERTICE2=P4\r\nTIPOLINEA2=NERA CONTINUA\r\n");
    testsupport::writeBytes(base + ".MODELLI3D", "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n"
                                                 "No@2=2\r\nNOME@2=N\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=Rampa\r\n"
                                                 "[M]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=ROSSA TRATTO\r\n"
                                                 "VERTICE2=P2\r\nTIPOLINEA2=ROSSA TRATTO\r\n");
    testsupport::writeBytes(base + ".VIN", "[VINCOLI SPIGOLI]\r\nNUM@=2\r\nVERTICEi1=P1\r\nVERTICEf1=P2\r\n"
                                           "VERTICEi2=P3\r\nVERTICEf2=P4\r\n"
                                           "[FRONTIERA_EXT_DTM]\r\nNUM@=2\r\nVERTICE1=P1\r\nVERTICE2=P2\r\n");
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                           "NOME2=Canale\r\nTIPO2=Tracciato stradale\r\n"
                                           "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==400.000,0.000,0.000\r\n"
                                           "[Canale]\r\nNUM@=2\r\nVERTICE1==0.000,50.000,0.000\r\nVERTICE2==400.000,50.000,0.000\r\n");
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

// A list opened by the menu, whose button opens its first row in its rows' editor.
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

struct TListEditor {
    const char *name;
    TOpen open;
    int keyColumn;  // the grid's column that names a row
    TTyped first;   // the row inserted in the middle: its first text typed where the focus is
    TTyped second;  // the next row, typed the same way (into no row when "Nuovo" is up)
    int goesOn;     // the confirmations after which "Nuovo" stays down with the next row open, and
                    // kProposalWritten for an editor whose "Nuovo" writes its proposal at once,
                    // kDownForPicks when "Nuovo" stays down for the next row picked in the drawing
                    // (none open until then), kAgainOpensRow when "Nuovo" pressed again opens
                    // another new row in place of the blank one (given up with Esc in the drawing),
                    // kFiledByCode when the file keeps the rows by their code
    const char *file; // the project's file the editor saves
    const char *list = nullptr; // a list of the edit bar that no panel binding shows, and its column
    int listColumn = 0;
};

enum : int { kNone = 0, kAfterReturn = 1, kAfterConferma = 2, kAfterBoth = 3, kProposalWritten = 4, kDownForPicks = 8, kAgainOpensRow = 16,
             kFiledByCode = 32 };

const TListEditor kEditors[] = {
    {"contour vertices", throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree"), 1,
     {{q("Edit_VERTICE"), q("P5")}}, {{q("Edit_VERTICE"), q("P6")}}, kAfterConferma, ".ARE"},
    {"contours", byMenu("Vertici2", "TFormAree"), 1, {{q("Edit_Nome"), q("Orto")}}, {{q("Edit_Nome"), q("Vigna")}}, kNone, ".ARE"},
    {"offsets", byMenu("MenuSquadri1", "TFormSquadri"), 1, {{q("Edit_punto"), q("L5")}, {q("Edit_D"), q("12")}},
     {{q("Edit_punto"), q("L6")}, {q("Edit_D"), q("14")}}, kAfterBoth,
     ".TOPOGRAFIA"},
    {"3D models", byMenu("Modelli3DDTM", "TFormModelli3D"), 1, {{q("Edit_Nome"), q("MA")}}, {{q("Edit_Nome"), q("MB")}}, kNone,
     ".MODELLI3D"},
    {"3D model vertices", throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D"), 1,
     {{q("Edit_VERTICE"), q("P5")}}, {{q("Edit_VERTICE"), q("P6")}}, kAfterBoth, ".MODELLI3D"},
    {"constrained edges", byMenu("Vincolispigoli1", "TFormlinee_discont"), 1,
     {{q("Edit_VERTICE1"), q("P5")}, {q("Edit_VERTICE2"), q("P6")}},
     {{q("Edit_VERTICE1"), q("P7")}, {q("Edit_VERTICE2"), q("P8")}}, kAfterBoth, ".VIN"},
    {"DTM boundary", byMenu("FrontieraDTM1", "TFormLimitDTM"), 1, {{q("Edit_VERTICE1"), q("P5")}},
     {{q("Edit_VERTICE1"), q("P6")}}, kAfterBoth, ".VIN"},
    {"section editor", throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ"), 2,
     {{q("Edit_Prog"), q("-4")}}, {{q("Edit_Prog"), q("3")}}, kAfterBoth, ".SEZ"},
    {"stations", byMenu("InputModificasezioni1", "TFormStazioni"), 1, {{q("Edit_Nome"), q("D")}}, {{q("Edit_Nome"), q("E")}},
     kAfterBoth, ".STZ"},
    {"points book", byMenu("InputmodificaCoordinateENQ1", "TFormCoord"), 1, {{q("Edit_punto"), q("N7")}, {q("Edit_E"), q("1500")}},
     {{q("Edit_punto"), q("N8")}, {q("Edit_E"), q("1600")}}, kAfterBoth, ".ENQ", "Combo_codice", 5},
    {"readings book",
     [](shell::Tmainform &w) -> QWidget * {
         QWidget *book = byMenu("menuPuntiBattuti", "TFormBattute")(w);
         if (book)
             FormDriver(book).chooseItem(q("ComboStazione"), q("A"));
         return book;
     },
     1, {{q("Edit_punto"), q("R5")}, {q("Edit_Dist"), q("12")}},
     {{q("Edit_punto"), q("R6")}, {q("Edit_Dist"), q("14")}}, kAfterBoth, ".^STAZ##A"},
    {"axes", byMenu("ElencoAssi", "TFormPolig"), 1, {{q("Edit_Nome"), q("Fosso")}}, {{q("Edit_Nome"), q("Argine")}}, kNone,
     ".POL"},
    {"axis vertices", throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici"), 1,
     {{q("Edit_VERTICE"), q("P5")}}, {{q("Edit_VERTICE"), q("P6")}}, kAfterBoth, ".POL"},
    {"sections book", byMenu("PicchettieQuote1", "TFormSEZ"), 2, {{q("Edit_E1"), q("50")}}, {{q("Edit_E1"), q("60")}},
     kAfterBoth | kDownForPicks | kFiledByCode, ".SEZ"},
    {"sections of an axis", throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez"), 2,
     {{q("Edit_prog"), q("50")}}, {{q("Edit_prog"), q("100")}}, kAfterBoth | kDownForPicks | kAgainOpensRow | kFiledByCode, ".SEZ"},
    {"crossfall nodes", throughList("MenuCigli", "TFormPolig", "butt_FormVerticiAssi", "TFormMODCIGLI"), 2,
     {{q("Edit_Prog"), q("100")}}, {{q("Edit_Prog"), q("200")}}, kProposalWritten, ".POL"},
    {"traverse vertices",
     [](shell::Tmainform &w) -> QWidget * {
         QWidget *list = byMenu("TopPolVert", "TFormPoligTopog")(w);
         if (!list)
             return nullptr;
         FormDriver(list).pickRow(q("gridPolig"), 0); // T1, the list closed on it
         FormDriver(list).click(q("esci_butt"));
         return shown(w, "TFormVERTPOL");
     },
     1, {{q("Edit_Dist_I"), q("12")}}, {{q("Edit_Dist_I"), q("14")}}, kProposalWritten, ".POLTPG"},
    {"traverses", byMenu("DefTopPol", "TFormPoligTopog"), 1, {{q("Edit_Nome"), q("T5")}}, {{q("Edit_Nome"), q("T6")}}, kNone,
     ".POLTPG"},
    // Last: the grade line of the road axis lies on the layer after the ground.
    {"grade line",
     [](shell::Tmainform &w) -> QWidget * {
         w.SelectLayer(1);
         testsupport::writeBytes(w.BaseName() + q(".LIV"), "[Strada@" + QString(w.LayerMenu()->actions()[1]->text()).toLatin1() +
                                                               "]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=400\r\nQUOTA@2=104\r\n");
         return throughList("Livellette1", "TFormPolig", "butt_FormVerticiAssi", "TFormMODLIV")(w);
     },
     2, {{q("Edit_Prog"), q("100")}}, {{q("Edit_Prog"), q("200")}}, kAfterBoth, ".LIV"},
};

// The grid editor of a window that has an edit bar; null when it has none.
foundation::TGridEditor *editBarOf(const QWidget *w)
{
    for (foundation::TGridEditor *editor : w->findChildren<foundation::TGridEditor *>())
        if (editor->Form() == w && editor->HasEditBar())
            return editor;
    return nullptr;
}

bool sameCell(const QString &a, const QString &b)
{
    double x = 0, y = 0;
    return a.trimmed() == b.trimmed() ||
           (foundation::TryTextToFloat(a.trimmed(), x) && foundation::TryTextToFloat(b.trimmed(), y) && x == y);
}

struct TGrid {
    const QTableView *view;
    int rows() const { return view->model()->rowCount(); }
    int columns() const { return view->model()->columnCount(); }
    QString cell(int row, int c) const { return view->model()->data(view->model()->index(row - 1, c)).toString(); }
    int current() const { return view->currentIndex().isValid() ? view->currentIndex().row() + 1 : 0; }
    // The first column numbers the rows (a new row's number may be 0 until it is confirmed).
    bool numbered() const
    {
        bool number = false;
        for (int r = 1; r <= rows(); ++r)
            if (cell(r, 0).trimmed().toInt(&number), !number)
                return false;
        return rows() > 0;
    }
    // A row as its cells (numbers with 3 decimals, as shown once confirmed), but its number.
    QString row(int r) const
    {
        QStringList cells;
        for (int c = numbered() ? 1 : 0; c < columns(); ++c)
            if (!view->isColumnHidden(c)) {
                double number = 0;
                const QString text = cell(r, c).trimmed();
                cells << (foundation::TryTextToFloat(text, number) ? foundation::FloatToText3(number) : text);
            }
        return cells.join(u'|');
    }
    QStringList allRows() const
    {
        QStringList out;
        for (int r = 1; r <= rows(); ++r)
            out << row(r);
        return out;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 1; r <= rows(); ++r)
            out << cell(r, c).trimmed();
        return out;
    }
};

// Every row of `before` is in `after`, unchanged and in the same order.
::testing::AssertionResult keptInOrder(const QStringList &before, const QStringList &after)
{
    qsizetype from = 0;
    for (const QString &r : before) {
        const qsizetype at = after.indexOf(r, from);
        if (at < 0)
            return ::testing::AssertionFailure() << "row \"" << r.toStdString() << "\" lost or written over; rows: "
                                                 << after.join(u" / ").toStdString();
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}

// The edit bar shows the row that "Conferma" writes: the row label names the current row, the
// fields hold that row's cells (a new row: its proposal, selected where the focus is).
void expectBarShowsCurrentRow(QWidget *editor, const foundation::TGridEditor &bar, const TGrid &grid, const TListEditor &t,
                              const char *step)
{
    const int keyColumn = t.keyColumn;
    SCOPED_TRACE(step);
    const int r = grid.current();
    ASSERT_GE(r, 1) << "no current row";
    if (auto *label = editor->findChild<QLabel *>(QStringLiteral("label_riga")); label && !label->text().isEmpty())
        EXPECT_EQ(label->text().toStdString(), QStringLiteral("%1/%2").arg(r).arg(grid.rows()).toStdString());
    const bool newRow = grid.cell(r, keyColumn).trimmed().isEmpty();
    if (!newRow) {
        for (int c = 0; c < grid.columns(); ++c) {
            const QString shown = bar.PanelText(c);
            if (!shown.isEmpty())
                EXPECT_TRUE(sameCell(shown, grid.cell(r, c)))
                    << "column " << c << " shows \"" << shown.toStdString() << "\" for \"" << grid.cell(r, c).toStdString() << '"';
        }
        // A list shows the row's item, or none when the row has none.
        if (t.list)
            EXPECT_EQ(editor->findChild<QComboBox *>(q(t.list))->currentText().toStdString(),
                      grid.cell(r, t.listColumn).trimmed().toStdString());
        return;
    }
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (field && field->window() == editor && !field->text().isEmpty())
        EXPECT_EQ(field->selectedText().toStdString(), field->text().toStdString()) << "proposal not selected";
}

// The first text typed where the focus is (as a user goes on typing), the others into their fields.
void typeRow(FormDriver &drive, const TTyped &typed)
{
    drive.typeKeys(typed.first().second);
    for (qsizetype i = 1; i < typed.size(); ++i)
        drive.setText(typed[i].first, typed[i].second);
}

void confirm(FormDriver &drive, bool byReturn)
{
    if (byReturn)
        drive.pressKey(Qt::Key_Return);
    else
        drive.click(QStringLiteral("RETURN_BUTT"));
}

// Closes every editor still shown, answering its questions with the boxes.
void closeEditors(shell::Tmainform &w)
{
    for (const char *e : {"TFormVertici_aree", "TFormVertici_Modelli3D", "TFormMODSEZ", "TFormAree", "TFormModelli3D", "TFormSquadri",
                          "TFormlinee_discont", "TFormLimitDTM", "TFormSEZ", "TFormStazioni", "TFormBattute", "TFormVERTPOL", "TFormPoligTopog", "TFormCoord", "TFormVertici", "TFormMODLIV", "TFormMODCIGLI", "TFormPg_sez", "TFormPolig"})
        if (QWidget *editor = shown(w, e)) {
            FormDriver(editor).click(QStringLiteral("esci_butt"));
            editor->hide();
        }
}

struct TOnProject {
    shelltest::TProgramOnModule program;
    std::unique_ptr<testsupport::ActivatingBoxes> boxes;
    bool started = false;

    TOnProject()
    {
        started = program.Start("rilievo");
        if (!started)
            return;
        layOutProject(program.w.BaseName(), program.w.CurrentLayerName());
        boxes = std::make_unique<testsupport::ActivatingBoxes>(platform::dialogs::Yes);
    }
};

// Works a list editor opened: given the editor, its edit bar and grid, a driver on it and its rows
// as opened.
using TWork = std::function<void(const TListEditor &, QWidget *, foundation::TGridEditor &, const TGrid &, FormDriver &,
                                 const QStringList &)>;

// Opens every list editor in turn on the project and works it with `work`. A control that
// `work` does not find has failed the test already: that editor is closed and the next one
// worked. Every editor must be worked to the end.
void workEveryEditor(TOnProject &on, const TWork &work)
{
    shell::Tmainform &w = on.program.w;
    std::size_t worked = 0;
    for (const TListEditor &t : kEditors) {
        SCOPED_TRACE(t.name);
        QWidget *editor = t.open(w);
        ASSERT_NE(editor, nullptr);
        foundation::TGridEditor *bar = editBarOf(editor);
        ASSERT_NE(bar, nullptr);
        const TGrid grid{bar->Grid()};
        FormDriver drive(editor);
        const QStringList before = grid.allRows();
        on.boxes->texts.clear();
        try {
            work(t, editor, *bar, grid, drive, before);
        } catch (const testsupport::ELookupFailed &) { // failed already, with the control's name
            closeEditors(w);
            continue;
        }
        ++worked;
    }
    EXPECT_EQ(worked, std::size(kEditors));
}

} // namespace

// Row 1 clicked, "Nuovo", a name typed and confirmed, the next typed and confirmed: by Return,
// then by "Conferma". Both rows follow row 1, no row is lost, and the saved file keeps them all.
TEST(ListEditorRows, ARowInsertedInTheMiddleAndTheNextOneTypedWriteOverNoRow)
{
    for (const bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "Conferma");
        TOnProject on;
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        workEveryEditor(on, [&](const TListEditor &t, QWidget *editor, foundation::TGridEditor &bar, const TGrid &grid,
                                FormDriver &drive, const QStringList &before) {
            ASSERT_GE(before.size(), 2);
            drive.pickCell(grid.view->objectName(), t.keyColumn, 1);
            drive.click(QStringLiteral("new_butt"));
            expectBarShowsCurrentRow(editor, bar, grid, t, "Nuovo");
            const QString proposal = grid.cell(grid.current(), t.keyColumn).trimmed();
            typeRow(drive, t.first);
            confirm(drive, byReturn);
            expectBarShowsCurrentRow(editor, bar, grid, t, "first row confirmed");
            // "Nuovo" left down means the next row is open, and that is where typing goes.
            auto *newButton = drive.find<QAbstractButton>(QStringLiteral("new_butt"));
            bool goesOn = newButton->isCheckable() && newButton->isChecked();
            EXPECT_EQ(goesOn, (t.goesOn & (byReturn ? kAfterReturn : kAfterConferma)) != 0);
            if (t.goesOn & kDownForPicks)
                goesOn = false;
            if (goesOn)
                EXPECT_TRUE(grid.cell(grid.current(), t.keyColumn).trimmed().isEmpty()) << "no next row open";
            typeRow(drive, t.second);
            confirm(drive, byReturn);
            expectBarShowsCurrentRow(editor, bar, grid, t, "second row confirmed");
            EXPECT_TRUE(on.boxes->texts.isEmpty()) << on.boxes->texts.join(u'|').toStdString();
            QStringList after = grid.allRows();
            EXPECT_TRUE(keptInOrder(before, after));
            // The row "Nuovo" left open for the next one is none yet.
            const QStringList all = grid.column(t.keyColumn);
            for (qsizetype i = all.size() - 1; i >= 0; --i)
                if (all[i].isEmpty())
                    after.removeAt(i);
            // The rows typed follow row 1; the second is in no row when no next row was open. An
            // editor whose "Nuovo" writes its proposal (the crossfall nodes: the focus stays in the
            // grid, and Return there takes it to the fields of the row written) has that row.
            QStringList keys = grid.column(t.keyColumn);
            const QString first = t.goesOn & kProposalWritten ? proposal : t.first.first().second;
            const QString second = t.second.first().second;
            auto keyAt = [&](int r) { return r <= keys.size() ? keys[r - 1] : QString(); };
            EXPECT_TRUE(sameCell(keyAt(2), first)) << keys.join(u" / ").toStdString();
            const bool secondStored = goesOn;
            if (!secondStored)
                EXPECT_FALSE(keys.contains(second)) << keys.join(u" / ").toStdString();
            if (secondStored)
                EXPECT_TRUE(sameCell(keyAt(3), second)) << keys.join(u" / ").toStdString();
            EXPECT_EQ(after.size(), before.size() + (secondStored ? 2 : 1)) << after.join(u" / ").toStdString();
            // Closed with "Sì": the file keeps every row, in order (a file of sections, by code).
            keys.removeIf([](const QString &k) { return k.isEmpty(); });
            closeEditors(w);
            const QString saved = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(t.file)));
            qsizetype from = 0;
            for (const QString &k : keys) {
                double number = 0;
                const QString text = foundation::TryTextToFloat(k, number) ? foundation::FloatToText3(number) : k;
                QString pattern = QRegularExpression::escape(text);
                if (text != k) // a number: "100.000" or "100"
                    pattern = QRegularExpression::escape(QString::number(number, 'g', 15)) + QStringLiteral("(\\.0*)?");
                const QRegularExpression entry(QStringLiteral("[=\\n]") + pattern + QStringLiteral("\r\n"));
                const qsizetype at = saved.indexOf(entry, from);
                EXPECT_GE(at, 0) << text.toStdString() << " not saved in order";
                if (at >= 0 && !(t.goesOn & kFiledByCode))
                    from = at + 1;
            }
        });
    }
}

// Row 1 clicked, "Nuovo", "Nuovo" again to give the new row up, then "Conferma": the edit bar
// shows a row of the list and "Conferma" writes over none.
TEST(ListEditorRows, ANewRowGivenUpLeavesNoProposalForConferma)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    workEveryEditor(on, [&](const TListEditor &t, QWidget *editor, foundation::TGridEditor &bar, const TGrid &grid,
                            FormDriver &drive, const QStringList &before) {
        drive.pickCell(grid.view->objectName(), t.keyColumn, 1);
        drive.click(QStringLiteral("new_butt"));
        drive.click(QStringLiteral("new_butt"));
        expectBarShowsCurrentRow(editor, bar, grid, t, "Nuovo given up");
        if (t.goesOn & kAgainOpensRow) {
            // The row opened again follows the row chosen, and takes what is typed.
            EXPECT_EQ(grid.current(), 2);
            EXPECT_TRUE(grid.cell(2, t.keyColumn).trimmed().isEmpty()) << "no new row open";
            typeRow(drive, t.first);
        }
        drive.click(QStringLiteral("RETURN_BUTT"));
        if (t.goesOn & kAgainOpensRow)
            EXPECT_TRUE(sameCell(grid.cell(2, t.keyColumn), t.first.first().second)) << grid.column(t.keyColumn).join(u" / ").toStdString();
        EXPECT_TRUE(keptInOrder(before, grid.allRows()));
        EXPECT_TRUE(on.boxes->texts.isEmpty()) << on.boxes->texts.join(u'|').toStdString();
        closeEditors(w);
    });
}
