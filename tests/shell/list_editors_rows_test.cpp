// Every list window, opened from the menus on a project that gives it three rows, taken through
// every gesture of a row's life (a table of windows times gestures): a row inserted after the row
// chosen and confirmed by Return or by its confirm button (its proposal selected and typed over,
// the next row typed where the focus goes), a new row given up by raising "Nuovo", by a click on
// another row, by Esc on the CAD window's command line, by its chooser closed and by "Elimina"
// answered No, and rows deleted then "Conferma"; and, in every window that fills rows from the drawing, a new row given
// up for another row (a click, the arrow keys, "Ritraccia") before a point is picked, and a row's
// change by picks with another row chosen, the arrow keys, Esc, "Ritraccia" or "Inverti" between
// the picks. The edit
// bar always shows the row the confirm button writes, and what is saved is read back by opening
// the window again.
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"
#include "list_windows.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointF>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::listwindows;
namespace dialogs = platform::dialogs;
using testsupport::FormDriver;
using TTyped = QList<QPair<QString, QString>>;

// Three rows in every list (`layOutThreeOfEach`).
constexpr auto layOutProject = layOutThreeOfEach;

enum TTrait : unsigned {
    kProposalWritten = 1, // "Nuovo" writes its proposal at once and leaves the focus in the grid
                          // (Return there leads to the field): no blank row to give up
    kCadInput = 2,        // "Nuovo" starts the CAD window's input: Esc on its command line ends it
    kGeographic = 4,      // the chooser: a geographic point asked for each new row
    kFolderChooser = 8,   // the chooser: a project's folder chosen for the new row
    kNextByReturn = 16,   // "Nuovo" stays down and opens the next row after Return confirms a row
    kNextByButton = 32,   // the same after "Conferma"
    kNextByBoth = kNextByReturn | kNextByButton,
};

struct TWindow {
    const char *name;
    TOpen open;
    int keyColumn; // the grid's column that tells rows apart
    TTyped first;  // the row opened after row 1: its first text typed over the proposal where the
                   // focus is, the others into their fields
    TTyped second; // the row opened after it, where "Nuovo" stays down
    TTyped third;  // the row opened after row 2, where "Nuovo" stays down
    unsigned traits = 0;
    int typedColumn = -1; // the column the first text lands in, when not the key column
    const char *list = nullptr; // a list of the edit bar that no panel binding shows, and its column
    int listColumn = 0;
};

// "%W" stands for the work folder.
const TWindow kWindows[] = {
    {"contour vertices", throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree", TListRow::First), 1,
     {{q("Edit_VERTICE"), q("P5")}}, {{q("Edit_VERTICE"), q("P6")}}, {{q("Edit_VERTICE"), q("P7")}}, kCadInput | kNextByButton},
    {"contours", byMenu("Vertici2", "TFormAree"), 1, {{q("Edit_Nome"), q("Orto")}}, {{q("Edit_Nome"), q("Vigna")}},
     {{q("Edit_Nome"), q("Campo")}}},
    {"3D model vertices",
     throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D", TListRow::First), 1,
     {{q("Edit_VERTICE"), q("P5")}}, {{q("Edit_VERTICE"), q("P6")}}, {{q("Edit_VERTICE"), q("P7")}}, kCadInput | kNextByBoth},
    {"3D models", byMenu("Modelli3DDTM", "TFormModelli3D"), 1, {{q("Edit_Nome"), q("MA")}}, {{q("Edit_Nome"), q("MB")}},
     {{q("Edit_Nome"), q("MC")}}},
    {"offsets", byMenu("MenuSquadri1", "TFormSquadri"), 1, {{q("Edit_punto"), q("L5")}, {q("Edit_D"), q("12")}},
     {{q("Edit_punto"), q("L6")}, {q("Edit_D"), q("14")}}, {{q("Edit_punto"), q("L7")}, {q("Edit_D"), q("16")}}, kCadInput | kNextByBoth},
    {"constrained edges", byMenu("Vincolispigoli1", "TFormlinee_discont"), 1,
     {{q("Edit_VERTICE1"), q("P7")}, {q("Edit_VERTICE2"), q("P8")}}, {{q("Edit_VERTICE1"), q("P8")}, {q("Edit_VERTICE2"), q("P9")}},
     {{q("Edit_VERTICE1"), q("P9")}, {q("Edit_VERTICE2"), q("P7")}}, kCadInput | kNextByBoth},
    {"DTM boundary", byMenu("FrontieraDTM1", "TFormLimitDTM"), 1, {{q("Edit_VERTICE1"), q("P5")}}, {{q("Edit_VERTICE1"), q("P6")}},
     {{q("Edit_VERTICE1"), q("P7")}}, kCadInput | kNextByBoth},
    {"section editor", throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ", TListRow::First), 2,
     {{q("Edit_Prog"), q("-4")}}, {{q("Edit_Prog"), q("-2")}}, {{q("Edit_Prog"), q("5")}}, kCadInput | kNextByBoth},
    {"sections of an axis", throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), 2,
     {{q("Edit_prog"), q("50")}}, {{q("Edit_prog"), q("100")}}, {{q("Edit_prog"), q("300")}}, kCadInput},
    {"sections book", byMenu("PicchettieQuote1", "TFormSEZ"), 2, {{q("Edit_E1"), q("50")}}, {{q("Edit_E1"), q("60")}},
     {{q("Edit_E1"), q("250")}}, kCadInput},
    {"crossfall nodes", throughList("MenuCigli", "TFormPolig", "butt_FormVerticiAssi", "TFormMODCIGLI", TListRow::First), 2,
     {{q("Edit_Prog"), q("55")}}, {}, {}, kProposalWritten},
    {"axis vertices", throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici", TListRow::First), 1,
     {{q("Edit_VERTICE"), q("P5")}}, {{q("Edit_VERTICE"), q("P6")}}, {{q("Edit_VERTICE"), q("P7")}}, kCadInput | kNextByBoth},
    {"axes", byMenu("ElencoAssi", "TFormPolig"), 1, {{q("Edit_Nome"), q("Fosso")}}, {{q("Edit_Nome"), q("Argine")}},
     {{q("Edit_Nome"), q("Roggia")}}},
    {"traverse vertices", traverseVerticesOfT1(),
     1, {{q("Edit_Dist_I"), q("12")}}, {}, {}, kProposalWritten, 2},
    {"traverses", byMenu("DefTopPol", "TFormPoligTopog"), 1, {{q("Edit_Nome"), q("T5")}}, {{q("Edit_Nome"), q("T6")}},
     {{q("Edit_Nome"), q("T7")}}},
    {"structural project data",
     throughList("InportadaStavix1", "TFormStavix", "butt_FormVerticiArea", "TFormDatiStavix", TListRow::First), 1,
     {{q("Edit_VERTICE"), q("4")}}, {{q("Edit_VERTICE"), q("5")}}, {{q("Edit_VERTICE"), q("6")}}, kCadInput | kNextByBoth},
    {"structural projects", byMenu("InportadaStavix1", "TFormStavix"), 1, {{q("Edit_Nome"), q("%W/Officina/")}}, {}, {},
     kFolderChooser},
    {"readings book", readingsBookOnA(),
     1, {{q("Edit_punto"), q("R5")}, {q("Edit_Dist"), q("12")}}, {{q("Edit_punto"), q("R6")}, {q("Edit_Dist"), q("14")}},
     {{q("Edit_punto"), q("R7")}, {q("Edit_Dist"), q("16")}}, kCadInput | kNextByBoth},
    {"stations", byMenu("InputModificasezioni1", "TFormStazioni"), 1, {{q("Edit_Nome"), q("D")}}, {{q("Edit_Nome"), q("E")}},
     {{q("Edit_Nome"), q("F")}}, kCadInput | kNextByBoth},
    // The grade line of the road axis lies on the layer after the ground: the windows before
    // work on the ground.
    {"grade line", gradeLine("NUMERO=3\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=200\r\nQUOTA@2=102\r\nPROG@3=400\r\nQUOTA@3=104\r\n", true,
                             TListRow::First),
     2, {{q("Edit_Prog"), q("100")}}, {{q("Edit_Prog"), q("150")}}, {{q("Edit_Prog"), q("300")}}, kCadInput | kNextByBoth},
    // Last: every window before takes its points from the book.
    {"points book", byMenu("InputmodificaCoordinateENQ1", "TFormCoord"), 1, {{q("Edit_punto"), q("N7")}, {q("Edit_E"), q("1500")}},
     {{q("Edit_punto"), q("N8")}, {q("Edit_E"), q("1600")}}, {{q("Edit_punto"), q("N9")}, {q("Edit_E"), q("1700")}},
     kCadInput | kGeographic | kNextByBoth, -1, "Combo_codice", 5},
};

// The points the windows that fill rows from the drawing are given, typed on the CAD window's
// command line while "Nuovo" waits for them (a second for the edge's other end); a row opened
// after row 1 takes them in the order of the rows where the rows keep one. `computed`: the
// row's other cells follow from its neighbours (the grade line's slopes).
struct TPicked {
    const char *window;
    std::vector<QPointF> points;
    bool computed = false;
};
const TPicked kPicked[] = {
    {"contour vertices", {{1060, 2014}}},
    {"3D model vertices", {{1060, 2014}}},
    {"offsets", {{1065, 2030}}},
    {"constrained edges", {{1080, 2000}, {1090, 2007}}},
    {"DTM boundary", {{1060, 2014}}},
    {"section editor", {{-5, 100}}},
    {"sections of an axis", {{100, 5}}},
    {"sections book", {{70, 10}, {70, -10}}},
    {"axis vertices", {{100, 30}}},
    {"structural project data", {{1000, 2005}}},
    {"readings book", {{1060, 2014}}},
    {"stations", {{1500, 2100}}},
    {"grade line", {{100, 101}}, true},
    {"points book", {{1500, 2100}}},
};

const TPicked *pickedOf(const TWindow &t)
{
    for (const TPicked &p : kPicked)
        if (QString::fromLatin1(p.window) == QString::fromLatin1(t.name))
            return &p;
    return nullptr;
}

// The same text, or the same number (an empty cell shown as 0).
bool sameCell(const QString &a, const QString &b)
{
    auto number = [](const QString &text, double &value) {
        value = 0;
        return text.trimmed().isEmpty() || foundation::TryTextToFloat(text.trimmed(), value);
    };
    double x = 0, y = 0;
    return a.trimmed() == b.trimmed() || (number(a, x) && number(b, y) && x == y);
}

struct TGrid {
    const QTableView *view;
    int rows() const { return view->model()->rowCount(); }
    int columns() const { return view->model()->columnCount(); }
    QString cell(int row, int c) const { return view->model()->data(view->model()->index(row - 1, c)).toString(); }
    int current() const { return view->currentIndex().isValid() ? view->currentIndex().row() + 1 : 0; }
    // A row as its shown cells, numbers with 3 decimals, but the first column (its number).
    QString row(int r) const
    {
        QStringList cells;
        for (int c = 1; c < columns(); ++c)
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

::testing::AssertionResult sameKeys(const QStringList &expected, const QStringList &actual)
{
    bool same = expected.size() == actual.size();
    for (qsizetype i = 0; same && i < expected.size(); ++i)
        same = sameCell(expected[i], actual[i]);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.join(u" / ").toStdString() << "\n  but got "
                                         << actual.join(u" / ").toStdString();
}

// Where the typing goes.
QLineEdit *focusedField(QWidget *window)
{
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return field && field->window() == window ? field : nullptr;
}

// What the window's fields show: the text fields' texts, and the items of its lists (`lists`).
QStringList shownTexts(QWidget *window, bool lists)
{
    QStringList texts;
    for (QLineEdit *f : window->findChildren<QLineEdit *>())
        if (f->isVisible())
            texts << f->text();
    for (QComboBox *f : window->findChildren<QComboBox *>())
        if (lists && f->isVisible() && !f->isEditable())
            texts << f->currentText();
    return texts;
}

// The edit bar shows the row "Conferma" writes: the row label names the current row, the key
// cell's text is shown, the fields bound to columns hold that row's cells; with no row, the bar
// holds nothing of the rows gone (`gone`, their keys). A new row's proposal is selected where the
// focus is.
void expectBarShowsCurrentRow(QWidget *window, const foundation::TGridEditor &bar, const TGrid &grid, const TWindow &t,
                              const char *step, const QStringList &gone = {})
{
    SCOPED_TRACE(step);
    const int r = grid.current();
    auto *label = window->findChild<QLabel *>(QStringLiteral("label_riga"));
    if (grid.rows() == 0) {
        if (label)
            EXPECT_TRUE(label->text().isEmpty() || label->text() == q("0/0")) << label->text().toStdString();
        for (const QString &shown : shownTexts(window, false))
            for (const QString &key : gone) {
                double value = 0;
                if (!(foundation::TryTextToFloat(key.trimmed(), value) && value == 0))
                    EXPECT_FALSE(sameCell(shown, key)) << "the bar shows \"" << shown.toStdString() << "\" with no row";
            }
        return;
    }
    ASSERT_GE(r, 1) << "no current row";
    if (label && !label->text().isEmpty())
        EXPECT_EQ(label->text().toStdString(), QStringLiteral("%1/%2").arg(r).arg(grid.rows()).toStdString());
    const QString key = grid.cell(r, t.keyColumn).trimmed();
    if (key.isEmpty()) {
        QLineEdit *field = focusedField(window);
        if (field && !field->text().isEmpty())
            EXPECT_EQ(field->selectedText().toStdString(), field->text().toStdString()) << "proposal not selected";
        return;
    }
    for (int c = 0; c < grid.columns(); ++c) {
        const QString shown = bar.PanelText(c);
        if (!shown.isEmpty())
            EXPECT_TRUE(sameCell(shown, grid.cell(r, c)))
                << "column " << c << " shows \"" << shown.toStdString() << "\" for \"" << grid.cell(r, c).toStdString() << '"';
    }
    bool keyShown = false;
    for (const QString &shown : shownTexts(window, true))
        keyShown = keyShown || sameCell(shown, key);
    EXPECT_TRUE(keyShown) << "no field shows \"" << key.toStdString() << '"';
    // A list shows the row's item, or none when the row has none.
    if (t.list)
        EXPECT_EQ(window->findChild<QComboBox *>(q(t.list))->currentText().toStdString(),
                  grid.cell(r, t.listColumn).trimmed().toStdString());
}

// Answers as a user who goes on: Yes (or `answer`) to questions, OK to messages; a file chooser
// gives `file` (none: closed), a window of the program's own is closed.
struct TBoxes {
    QStringList texts;
    QString file;
    int answer = dialogs::Yes;
    dialogs::Provider previous = dialogs::setProvider([this](const dialogs::Request &r) {
        dialogs::Answer a;
        if (r.kind == dialogs::Kind::Form)
            return a;
        if (r.kind == dialogs::Kind::OpenFile || r.kind == dialogs::Kind::SaveFile) {
            a.accepted = !file.isEmpty();
            a.text = file;
            return a;
        }
        texts << r.text;
        a.accepted = true;
        a.button = (r.buttons & answer) ? answer : dialogs::Ok;
        return a;
    });
    ~TBoxes() { dialogs::setProvider(previous); }
};

QString expand(const QString &text, const QString &work)
{
    QString out = text;
    return out.replace(q("%W"), work);
}

// The first text typed where the focus is (as a user goes on typing), the others into their fields.
void typeRow(FormDriver &drive, const TTyped &typed, const QString &work)
{
    drive.typeKeys(expand(typed.first().second, work));
    for (qsizetype i = 1; i < typed.size(); ++i)
        drive.setText(typed[i].first, expand(typed[i].second, work));
}

void confirm(FormDriver &drive, bool byReturn)
{
    if (byReturn)
        drive.pressKey(Qt::Key_Return);
    else
        drive.click(QStringLiteral("RETURN_BUTT"));
}

enum class TGesture {
    InsertByReturn,
    InsertByButton,
    GiveUpByNuovo,
    GiveUpByClick,
    GiveUpByEsc,
    GiveUpByChooser,
    DeleteThenConfirm,
    DeleteNewRowAnsweredNo,
    PickAfterClick,
    PickAfterKeys,
    PickAfterRedraw,
    PickAfterEscAndNuovo,
};

// One window taken through a gesture: what it does and the key column it leaves.
struct TWork {
    const TWindow &t;
    shell::Tmainform &w;
    TBoxes &boxes;
    QWidget *window;
    foundation::TGridEditor &bar;
    TGrid grid;
    FormDriver drive;
    QString work;

    QStringList keys() const { return grid.column(t.keyColumn); }
    bool nextRowOpen() const
    {
        auto *newButton = drive.find<QAbstractButton>(QStringLiteral("new_butt"));
        return newButton->isCheckable() && newButton->isChecked() && grid.current() >= 1 &&
               grid.cell(grid.current(), t.keyColumn).trimmed().isEmpty();
    }
    void pick(int row)
    {
        drive.pickCell(grid.view->objectName(), t.keyColumn, row);
        QCoreApplication::processEvents();
    }
    // Rows first..last chosen: the first clicked, the last clicked with Shift.
    void pickRange(int first, int last)
    {
        pick(first);
        const QModelIndex index = grid.view->model()->index(last - 1, t.keyColumn);
        QTest::mouseClick(grid.view->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid.view->visualRect(index).center());
        QCoreApplication::processEvents();
    }
    // Row 1 chosen, "Nuovo": the edit bar shows the new row's proposal, selected where the focus
    // goes (Return in the grid leads there where the row was written at once).
    void openNew()
    {
        pick(1);
        drive.click(QStringLiteral("new_butt"));
        QCoreApplication::processEvents();
        if (!focusedField(window))
            drive.pressKey(Qt::Key_Return);
        expectBarShowsCurrentRow(window, bar, grid, t, "Nuovo");
        QLineEdit *field = focusedField(window);
        ASSERT_NE(field, nullptr) << "no field takes the typing";
        EXPECT_EQ(field->selectedText().toStdString(), field->text().toStdString()) << "proposal not selected";
    }
};

// What the window holds once the gesture is done (its key column), or nothing when the gesture
// does not apply to it.
std::optional<QStringList> runGesture(TGesture g, TWork &k)
{
    const TWindow &t = k.t;
    const QStringList before = k.keys();
    const QStringList rowsBefore = k.grid.allRows();
    EXPECT_GE(before.size(), 3) << before.join(u" / ").toStdString();
    if (before.size() < 3)
        return std::nullopt;
    auto *newButton = k.drive.find<QAbstractButton>(QStringLiteral("new_butt"));
    const bool written = t.traits & kProposalWritten;
    // What "Conferma" leaves when the rows should stay as they are (a question it asks, as
    // whether to take a section off its axis, answered No).
    auto confirmWritesNothing = [&](const char *step) {
        SCOPED_TRACE(step);
        const QStringList rows = k.grid.allRows();
        const int current = k.grid.current();
        k.boxes.answer = dialogs::No;
        k.drive.click(QStringLiteral("RETURN_BUTT"));
        k.boxes.answer = dialogs::Yes;
        EXPECT_EQ(k.grid.allRows().join(u" / ").toStdString(), rows.join(u" / ").toStdString()) << "written over";
        EXPECT_EQ(k.grid.current(), current);
    };
    switch (g) {
    case TGesture::InsertByReturn:
    case TGesture::InsertByButton: {
        const bool byReturn = g == TGesture::InsertByReturn;
        if (t.traits & kFolderChooser)
            k.boxes.file = expand(q("%W/Mensa/JOINT.dat"), k.work);
        k.openNew();
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        const QString proposalKey = k.grid.cell(k.grid.current(), t.keyColumn).trimmed();
        typeRow(k.drive, t.first, k.work);
        confirm(k.drive, byReturn);
        QCoreApplication::processEvents();
        QStringList expected = before;
        const QString typed = expand(t.first.first().second, k.work);
        expected.insert(1, t.typedColumn >= 0 ? proposalKey : typed);
        if (t.typedColumn >= 0)
            EXPECT_TRUE(sameCell(k.grid.cell(2, t.typedColumn), typed)) << k.grid.cell(2, t.typedColumn).toStdString();
        expectBarShowsCurrentRow(k.window, k.bar, k.grid, t, "first row confirmed");
        EXPECT_EQ(k.nextRowOpen(), (t.traits & (byReturn ? kNextByReturn : kNextByButton)) != 0) << "the next row";
        if (k.nextRowOpen()) {
            EXPECT_EQ(k.grid.current(), 3) << "the next row does not follow the row confirmed";
            typeRow(k.drive, t.second, k.work);
            confirm(k.drive, byReturn);
            QCoreApplication::processEvents();
            expected.insert(2, t.second.first().second);
            expectBarShowsCurrentRow(k.window, k.bar, k.grid, t, "second row confirmed");
        }
        QStringList now = k.keys();
        now.removeIf([](const QString &key) { return key.isEmpty(); }); // the row left open for the next
        EXPECT_TRUE(sameKeys(expected, now));
        EXPECT_TRUE(k.boxes.texts.isEmpty()) << k.boxes.texts.join(u'|').toStdString();
        return expected;
    }
    case TGesture::GiveUpByNuovo:
    case TGesture::GiveUpByEsc:
    case TGesture::GiveUpByChooser:
    case TGesture::DeleteNewRowAnsweredNo: {
        if (written)
            return std::nullopt;
        if (g == TGesture::DeleteNewRowAnsweredNo && (t.traits & kFolderChooser))
            k.boxes.file = expand(q("%W/Mensa/JOINT.dat"), k.work);
        if (g == TGesture::GiveUpByNuovo && !newButton->isCheckable())
            return std::nullopt;
        if (g == TGesture::GiveUpByEsc && !(t.traits & kCadInput))
            return std::nullopt;
        if (g == TGesture::GiveUpByChooser && !(t.traits & (kGeographic | kFolderChooser)))
            return std::nullopt;
        TEndCounter ends;
        bool stillDown = false; // "Nuovo" that opens another row stays down
        k.drive.find<QWidget>(QStringLiteral("Edit_ricev"))->installEventFilter(&ends);
        if (g == TGesture::GiveUpByChooser && (t.traits & kGeographic))
            k.drive.click(QStringLiteral("ButtGeografiche"));
        if (g == TGesture::GiveUpByChooser) {
            k.pick(1);
            k.drive.click(QStringLiteral("new_butt")); // the chooser closed at once
        } else {
            k.openNew();
            if (::testing::Test::HasFatalFailure())
                return std::nullopt;
            typeRow(k.drive, t.first, k.work);
        }
        if (g == TGesture::GiveUpByNuovo) {
            k.drive.click(QStringLiteral("new_butt"));
            QCoreApplication::processEvents();
            if (newButton->isChecked()) {
                // "Nuovo" that stays down opens the row again, in place of the one given up:
                // after the row chosen. A click on that row gives it up.
                QStringList again = before;
                again.insert(1, QString());
                EXPECT_TRUE(sameKeys(again, k.keys()));
                EXPECT_EQ(k.grid.current(), 2);
                k.pick(1);
                stillDown = true;
            }
        } else if (g == TGesture::DeleteNewRowAnsweredNo) {
            // "Elimina" ends the CAD input: the new row is given up as by Esc. A list without
            // an input keeps it open (No changes nothing), current, with what was typed, which
            // closing confirms.
            k.boxes.answer = dialogs::No;
            k.drive.click(QStringLiteral("del_butt"));
            k.boxes.answer = dialogs::Yes;
            QCoreApplication::processEvents();
            if (!(t.traits & kCadInput)) {
                QStringList open = before;
                open.insert(1, QString());
                EXPECT_TRUE(sameKeys(open, k.keys())) << "the new row is not kept open";
                EXPECT_EQ(k.grid.current(), 2) << "the new row is not current";
                const QString typed = expand(t.first.first().second, k.work);
                EXPECT_TRUE(shownTexts(k.window, false).contains(typed)) << "what was typed is gone";
                k.drive.find<QWidget>(QStringLiteral("Edit_ricev"))->removeEventFilter(&ends);
                open[1] = typed;
                return open;
            }
        } else if (g == TGesture::GiveUpByEsc) {
            FormDriver(&k.w).click(QStringLiteral("Edit_INPUT"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(ends.ends, 1) << "no CAD input ended";
        }
        QCoreApplication::processEvents();
        k.drive.find<QWidget>(QStringLiteral("Edit_ricev"))->removeEventFilter(&ends);
        if (!stillDown)
            EXPECT_FALSE(newButton->isCheckable() && newButton->isChecked());
        EXPECT_TRUE(sameKeys(before, k.keys()));
        EXPECT_EQ(k.grid.current(), 1) << "the row the new one was opened after is not current";
        expectBarShowsCurrentRow(k.window, k.bar, k.grid, t, "given up");
        confirmWritesNothing("Conferma after the new row was given up");
        EXPECT_EQ(k.grid.allRows().join(u" / ").toStdString(), rowsBefore.join(u" / ").toStdString());
        return before;
    }
    case TGesture::GiveUpByClick: {
        if (written)
            return std::nullopt;
        if (t.traits & kFolderChooser)
            k.boxes.file = expand(q("%W/Mensa/JOINT.dat"), k.work);
        k.openNew();
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        typeRow(k.drive, t.first, k.work);
        // The row that was row 2 is now row 3, under the new one.
        const int opened = k.grid.rows() > before.size() ? 1 : 0;
        k.pick(2 + opened);
        EXPECT_TRUE(sameKeys(before, k.keys())) << "the new row given up stays";
        EXPECT_TRUE(sameCell(k.grid.cell(k.grid.current(), t.keyColumn), before[1])) << "the row clicked is not current";
        expectBarShowsCurrentRow(k.window, k.bar, k.grid, t, "another row clicked");
        // "Conferma" writes the row clicked as it is (a question it asks answered No); where "Nuovo"
        // stays down the next row opens after it.
        k.boxes.answer = dialogs::No;
        k.drive.click(QStringLiteral("RETURN_BUTT"));
        k.boxes.answer = dialogs::Yes;
        QCoreApplication::processEvents();
        QStringList expected = before;
        if (k.nextRowOpen()) {
            EXPECT_EQ(k.grid.current(), 3) << "the next row does not follow the row chosen";
            typeRow(k.drive, t.third, k.work);
            k.drive.click(QStringLiteral("RETURN_BUTT"));
            QCoreApplication::processEvents();
            expected.insert(2, t.third.first().second);
        }
        QStringList now = k.keys();
        now.removeIf([](const QString &key) { return key.isEmpty(); });
        EXPECT_TRUE(sameKeys(expected, now));
        QStringList rowsNow = k.grid.allRows();
        if (expected.size() > before.size())
            rowsNow.removeAt(2);
        rowsNow.removeIf([](const QString &row) { return QString(row).remove(u'|').trimmed().isEmpty(); });
        EXPECT_EQ(rowsNow.join(u" / ").toStdString(), rowsBefore.join(u" / ").toStdString());
        return expected;
    }
    case TGesture::PickAfterClick:
    case TGesture::PickAfterKeys:
    case TGesture::PickAfterRedraw:
    case TGesture::PickAfterEscAndNuovo: {
        // Row 1 chosen, "Nuovo" (a new row 2 waits for the drawing's point), then the new row is
        // given up for row 1 (or row 1 made current by the redraw) while "Nuovo" stays down: the
        // point goes into a new row after row 1, never over it.
        const TPicked *picked = pickedOf(t);
        if (!picked)
            return std::nullopt;
        auto *descriptionField = k.window->findChild<QLineEdit *>(QStringLiteral("Edit_Tx"));
        const bool description = g == TGesture::PickAfterRedraw && descriptionField && descriptionField->isVisible();
        k.openNew();
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        if (g == TGesture::PickAfterEscAndNuovo) {
            FormDriver(&k.w).click(QStringLiteral("Edit_INPUT"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            k.drive.click(QStringLiteral("new_butt"));
            QCoreApplication::processEvents();
        }
        auto *grid = const_cast<QTableView *>(k.grid.view);
        if (g == TGesture::PickAfterKeys) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Up);
        } else if (g == TGesture::PickAfterRedraw) {
            // A description typed into the row being entered stays through the redraw.
            if (description)
                k.drive.setText(QStringLiteral("Edit_Tx"), QStringLiteral("muro nuovo"));
            k.drive.click(QStringLiteral("ridis_butt"));
        } else {
            k.pick(1);
        }
        QCoreApplication::processEvents();
        // The redraw goes to row 1, or keeps the new row current.
        if (g != TGesture::PickAfterRedraw)
            EXPECT_EQ(k.grid.current(), 1) << "row 1 is not current";
        EXPECT_TRUE(newButton->isChecked()) << "Nuovo does not stay down";
        for (const QPointF &at : picked->points)
            typePoint(k.w, at);
        QCoreApplication::processEvents();
        EXPECT_TRUE(k.boxes.texts.isEmpty()) << k.boxes.texts.join(u'|').toStdString();
        QStringList rows = k.grid.allRows();
        QStringList now = k.keys();
        for (int r = static_cast<int>(now.size()) - 1; r >= 0; --r)
            if (now[r].isEmpty()) { // the row left open for the next point
                now.removeAt(r);
                rows.removeAt(r);
            }
        EXPECT_EQ(now.size(), before.size() + 1) << now.join(u" / ").toStdString();
        if (now.size() != before.size() + 1)
            return now;
        // Row 1 as it was, the point in the row after it, the other rows after that.
        EXPECT_TRUE(sameCell(now[0], before[0])) << "row 1 written over: " << now[0].toStdString();
        if (!picked->computed)
            EXPECT_EQ(rows[0].toStdString(), rowsBefore[0].toStdString()) << "row 1 written over";
        QStringList others = now;
        others.removeAt(1);
        EXPECT_TRUE(sameKeys(before, others));
        if (description)
            EXPECT_TRUE(rows[1].contains(QStringLiteral("muro nuovo"))) << "the description typed is gone: " << rows[1].toStdString();
        return now;
    }
    case TGesture::DeleteThenConfirm: {
        // The middle row, the last row, then all rows: the bar shows the row now current, and
        // "Conferma" writes nothing over it.
        QStringList expected = before;
        enum { Second, Last, Every };
        for (const int which : {Second, Last, Every}) {
            SCOPED_TRACE(which == Second ? "the second row" : which == Last ? "the last row" : "every row");
            const int n = static_cast<int>(expected.size());
            const int first = which == Second ? 2 : which == Last ? n : 1;
            const int last = which == Second ? 2 : n;
            k.pickRange(first, last);
            k.drive.click(QStringLiteral("del_butt"));
            QCoreApplication::processEvents();
            expected.remove(first - 1, last - first + 1);
            EXPECT_TRUE(sameKeys(expected, k.keys()));
            // The row that took the place of the first deleted, else the last left.
            EXPECT_EQ(k.grid.current(), std::min(first, static_cast<int>(expected.size())));
            expectBarShowsCurrentRow(k.window, k.bar, k.grid, t, "deleted", before);
            confirmWritesNothing("Conferma after the deletion");
            EXPECT_TRUE(sameKeys(expected, k.keys()));
        }
        return expected;
    }
    }
    return std::nullopt;
}

const char *gestureName(TGesture g)
{
    switch (g) {
    case TGesture::InsertByReturn:
        return "insert by Return";
    case TGesture::InsertByButton:
        return "insert by Conferma";
    case TGesture::GiveUpByNuovo:
        return "given up by raising Nuovo";
    case TGesture::GiveUpByClick:
        return "given up by a click on another row";
    case TGesture::GiveUpByEsc:
        return "given up by Esc on the command line";
    case TGesture::GiveUpByChooser:
        return "given up by closing the chooser";
    case TGesture::DeleteThenConfirm:
        return "deleted, then Conferma";
    case TGesture::DeleteNewRowAnsweredNo:
        return "Elimina on a new row answered No";
    case TGesture::PickAfterClick:
        return "a point after the new row was given up by a click on row 1";
    case TGesture::PickAfterKeys:
        return "a point after the new row was given up by the arrow key up";
    case TGesture::PickAfterRedraw:
        return "a point after Ritraccia made row 1 current";
    case TGesture::PickAfterEscAndNuovo:
        return "a point after Esc, Nuovo again and a click on row 1";
    }
    return "";
}

// Every window in turn, on a new project, through the gesture; what it leaves is saved ("Sì")
// and read back by opening the window again.
void everyWindow(TGesture g)
{
    SCOPED_TRACE(gestureName(g));
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    {   // Every window of the program with an edit bar over a grid is in the table.
        QStringList withEditBar, inTable;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (editBarOf(window))
                withEditBar << QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
        for (const char *c : kWindowClasses)
            inTable << q(c);
        withEditBar.sort();
        inTable.sort();
        EXPECT_EQ(withEditBar.join(u' ').toStdString(), inTable.join(u' ').toStdString());
        EXPECT_EQ(std::size(kWindows), std::size(kWindowClasses));
    }
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    for (const TWindow &t : kWindows) {
        SCOPED_TRACE(t.name);
        // Each window starts from the same project, whatever the windows before it saved.
        layOutProject(w.BaseName(), ground, work);
        boxes.file.clear();
        std::optional<QStringList> left;
        try {
            QWidget *window = t.open(w);
            ASSERT_NE(window, nullptr);
            foundation::TGridEditor *bar = editBarOf(window);
            ASSERT_NE(bar, nullptr);
            boxes.texts.clear();
            TWork k{t, w, boxes, window, *bar, TGrid{bar->Grid()}, FormDriver(window), work};
            left = runGesture(g, k);
        } catch (const testsupport::ELookupFailed &) { // failed already, with the control's name
        }
        closeWindows(w);
        if (!left)
            continue;
        boxes.file.clear();
        try {
            QWidget *again = t.open(w);
            ASSERT_NE(again, nullptr);
            EXPECT_TRUE(sameKeys(*left, TGrid{editBarOf(again)->Grid()}.column(t.keyColumn))) << "read back";
        } catch (const testsupport::ELookupFailed &) {
        }
        closeWindows(w);
    }
}

// An input of two picks given up half-way: "Nuovo", the first of a row's two points (a section's
// trace, an edge's vertices) typed on the CAD window's command line, then the input left in every
// way the window offers before the second. Each way sweeps the half-made row or keeps it open to
// go on; a point after it never completes another row.
enum class THalfWay { Click, ArrowKeys, Esc, CadCommand, Elimina, Picchetti, Close, Ritraccia, Zoom, BookShown };

const char *halfWayName(THalfWay h)
{
    switch (h) {
    case THalfWay::Click:
        return "another row clicked, then the second point";
    case THalfWay::ArrowKeys:
        return "the arrow key up, then the second point";
    case THalfWay::Esc:
        return "Esc on the command line";
    case THalfWay::CadCommand:
        return "LINE started on the command line, then Esc";
    case THalfWay::Elimina:
        return "Elimina answered No";
    case THalfWay::Picchetti:
        return "Picchetti";
    case THalfWay::Close:
        return "the window closed with Si";
    case THalfWay::Ritraccia:
        return "Ritraccia, then the second point";
    case THalfWay::Zoom:
        return "a zoom window in the CAD window, then the second point";
    case THalfWay::BookShown:
        return "the points book shown, then the second point";
    }
    return "";
}

struct TTwoPicks {
    const char *window; // as kWindows names it
    QPointF first, second;
    const char *made; // the new row's cells once both points are in (TGrid::row holds it)
    const char *file; // the project's file that holds the rows
    bool book;        // the window shows the points book ("Butt_ENQ")
    int rows = 1;     // the rows the two points make (a row of one point each: only the book shown)
};
const TTwoPicks kTwoPicks[] = {
    {"sections book", {70, 10}, {70, -10}, "|70.000|10.000|70.000|-10.000|", ".SEZ", false},
    {"constrained edges", {1080, 2000}, {1090, 2007}, "P8|P9", ".VIN", true},
    {"DTM boundary", {1060, 2014}, {1070, 2021}, "P6", ".VIN", true, 2},
};

const TWindow &windowNamed(const char *name)
{
    for (const TWindow &t : kWindows)
        if (QString::fromLatin1(t.name) == QString::fromLatin1(name))
            return t;
    return kWindows[0];
}

void everyHalfWay(THalfWay h)
{
    SCOPED_TRACE(halfWayName(h));
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    for (const TTwoPicks &p : kTwoPicks) {
        if ((h == THalfWay::BookShown && !p.book) || (h != THalfWay::BookShown && p.rows != 1) ||
            (h == THalfWay::Picchetti && q(p.window) != q("sections book")))
            continue;
        SCOPED_TRACE(p.window);
        const TWindow &t = windowNamed(p.window);
        layOutProject(w.BaseName(), ground, work);
        const QString file = w.BaseName() + q(p.file);
        const QByteArray before = testsupport::readBytes(file);
        QStringList expected;
        bool completes = false;
        try {
            QWidget *window = t.open(w);
            ASSERT_NE(window, nullptr);
            const TGrid grid{editBarOf(window)->Grid()};
            FormDriver drive(window);
            expected = grid.allRows();
            drive.pickCell(grid.view->objectName(), t.keyColumn, 1);
            drive.click(QStringLiteral("new_butt"));
            QCoreApplication::processEvents();
            typePoint(w, p.first);
            auto *gridView = const_cast<QTableView *>(grid.view);
            switch (h) {
            case THalfWay::Click:
                drive.pickCell(grid.view->objectName(), t.keyColumn, 3); // the row after the new one
                QCoreApplication::processEvents();
                EXPECT_EQ(grid.rows(), expected.size()) << "the half-made row stays";
                typePoint(w, p.second);
                break;
            case THalfWay::ArrowKeys:
                gridView->setFocus();
                QTest::keyClick(gridView, Qt::Key_Up);
                QCoreApplication::processEvents();
                typePoint(w, p.second);
                break;
            case THalfWay::Esc:
                commandLineKeys(w, {});
                break;
            case THalfWay::CadCommand:
                commandLineKeys(w, {QStringLiteral("LINE")});
                break;
            case THalfWay::Zoom:
                commandLineKeys(w, {QStringLiteral("ZOOM"), QStringLiteral("-100,-100"), QStringLiteral("3000,3000")}, false);
                typePoint(w, p.second);
                completes = true;
                break;
            case THalfWay::Elimina:
                boxes.answer = dialogs::No;
                drive.click(QStringLiteral("del_butt"));
                boxes.answer = dialogs::Yes;
                QCoreApplication::processEvents();
                break;
            case THalfWay::Picchetti:
                drive.click(QStringLiteral("butt_modSezioneSel"));
                QCoreApplication::processEvents();
                EXPECT_NE(shown(w, "TFormMODSEZ"), nullptr) << "no section editor";
                break;
            case THalfWay::Close:
                break;
            case THalfWay::Ritraccia:
                drive.click(QStringLiteral("ridis_butt"));
                QCoreApplication::processEvents();
                typePoint(w, p.second);
                completes = true;
                break;
            case THalfWay::BookShown:
                drive.click(QStringLiteral("Butt_ENQ"));
                QCoreApplication::processEvents();
                typePoint(w, p.second);
                completes = true;
                break;
            }
            // No row but the new one changed on screen, whatever the second point did.
            const QStringList now = grid.allRows();
            for (const QString &row : expected)
                EXPECT_TRUE(now.contains(row)) << "written over: " << row.toStdString() << "\n  now " << now.join(u" / ").toStdString();
            if (completes) {
                // The next row may stand open for the next point, blank ("Nuovo" still down).
                QStringList made = now;
                made.removeIf([](const QString &row) { return QString(row).remove(u'|').trimmed().isEmpty(); });
                EXPECT_EQ(made.size(), expected.size() + p.rows) << made.join(u" / ").toStdString();
                EXPECT_TRUE(grid.row(2).contains(q(p.made))) << grid.row(2).toStdString();
                for (int r = 2; r < 2 + p.rows; ++r)
                    expected.insert(r - 1, grid.row(r));
            }
        } catch (const testsupport::ELookupFailed &) {
        }
        // Closed with "Sì" and opened again: the rows as they were, or with the completed row.
        // A row swept leaves nothing to save: closing asks nothing and the file stays as it was.
        const qsizetype asked = boxes.texts.size();
        closeWindows(w);
        EXPECT_TRUE(boxes.texts.filter(q("Esiste")).isEmpty()) << boxes.texts.join(u'|').toStdString();
        if (!completes) {
            EXPECT_EQ(boxes.texts.mid(asked).join(u'|').toStdString(), "") << "asked on closing";
            EXPECT_TRUE(testsupport::readBytes(file) == before) << testsupport::readBytes(file).constData();
        }
        try {
            QWidget *again = t.open(w);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(TGrid{editBarOf(again)->Grid()}.allRows().join(u" / ").toStdString(), expected.join(u" / ").toStdString())
                << "read back";
        } catch (const testsupport::ELookupFailed &) {
        }
        closeWindows(w);
    }
}

// A row's change by picks ("Modifica": a double click on a row) with another row chosen, the
// arrow keys, Esc, "Ritraccia" or "Inverti" before its last point: the input belongs to the row it
// started on. Another row chosen or Esc ends it with that row as filed (a change of two picks with
// one in leaves it unchanged) and the point after it goes into no row; a redraw or a reorder keeps
// it on its row, wherever that row now stands, and the point goes there.
enum class TBetween { Click, ArrowKeys, Esc, Ritraccia, Inverti };

const char *betweenName(TBetween b)
{
    switch (b) {
    case TBetween::Click:
        return "a click on row 1 between the picks";
    case TBetween::ArrowKeys:
        return "the arrow key up between the picks";
    case TBetween::Esc:
        return "Esc on the command line between the picks";
    case TBetween::Ritraccia:
        return "Ritraccia between the picks";
    case TBetween::Inverti:
        return "Inverti between the picks";
    }
    return "";
}

struct TRowChange {
    const char *window;          // as kWindows names it
    std::vector<QPointF> points; // the row's points, in order
    const char *made;            // what the changed row holds once they are in (TGrid::row)
};
const TRowChange kRowChanges[] = {
    {"sections book", {{250, 10}, {250, -10}}, "|250.000|10.000|250.000|-10.000|"},
    {"constrained edges", {{1070, 2021}, {1080, 2000}}, "P7|P8"},
    {"DTM boundary", {{1060, 2014}}, "P6"},
    {"3D model vertices", {{1060, 2014}}, "=1060.000,2014.000"},
    {"contour vertices", {{1060, 2014}}, "P6"},
    {"axis vertices", {{100, 30}}, "100.000"},
    {"crossfall nodes", {{50, 5}}, "50.000"},
    {"section editor", {{-5, 100}}, "-5.000"},
};

void everyRowChange(TBetween b)
{
    SCOPED_TRACE(betweenName(b));
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    // "Inverti" is tried on the last row too: the input follows its row to the top.
    std::vector<std::pair<const TRowChange *, int>> runs;
    for (const TRowChange &p : kRowChanges)
        for (const int started : {2, 3})
            if (started == 2 || b == TBetween::Inverti)
                runs.emplace_back(&p, started);
    for (const auto &[change, started] : runs) {
        const TRowChange &p = *change;
        SCOPED_TRACE(p.window);
        SCOPED_TRACE(started);
        const TWindow &t = windowNamed(p.window);
        layOutProject(w.BaseName(), ground, work);
        QStringList expected;
        bool applies = true;
        try {
            QWidget *window = t.open(w);
            ASSERT_NE(window, nullptr);
            const TGrid grid{editBarOf(window)->Grid()};
            FormDriver drive(window);
            if (b == TBetween::Inverti && !window->findChild<QAbstractButton *>(q("butt_inverti"))) {
                applies = false;
                closeWindows(w);
                continue;
            }
            const QStringList before = grid.allRows();
            ASSERT_GE(before.size(), 3);
            auto *view = const_cast<QTableView *>(grid.view);
            drive.pickCell(view->objectName(), t.keyColumn, started);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                               view->visualRect(view->model()->index(started - 1, t.keyColumn)).center());
            QCoreApplication::processEvents();
            for (std::size_t i = 0; i + 1 < p.points.size(); ++i)
                typePoint(w, p.points[i]);
            switch (b) {
            case TBetween::Click:
                drive.pickCell(view->objectName(), t.keyColumn, 1);
                break;
            case TBetween::ArrowKeys:
                view->setFocus();
                QTest::keyClick(view, Qt::Key_Up);
                break;
            case TBetween::Esc:
                commandLineKeys(w, {});
                break;
            case TBetween::Ritraccia:
                drive.click(q("ridis_butt"));
                break;
            case TBetween::Inverti:
                drive.click(q("butt_inverti"));
                break;
            }
            typePoint(w, p.points.back());
            QCoreApplication::processEvents();
            const QStringList now = grid.allRows();
            expected = before;
            if (b == TBetween::Inverti)
                std::reverse(expected.begin(), expected.end());
            if (b == TBetween::Ritraccia || b == TBetween::Inverti) {
                // The started row, wherever it now stands, with the points; the others as they were.
                const int at = b == TBetween::Inverti ? static_cast<int>(before.size()) - started : started - 1;
                EXPECT_TRUE(now.value(at).contains(q(p.made))) << "the started row: " << now.value(at).toStdString();
                expected[at] = now.value(at);
            }
            EXPECT_EQ(now.join(u" / ").toStdString(), expected.join(u" / ").toStdString());
        } catch (const testsupport::ELookupFailed &) {
        }
        if (!applies)
            continue;
        // Closed with "Sì" and opened again: the files hold the rows as the window showed them.
        closeWindows(w);
        EXPECT_TRUE(boxes.texts.filter(q("Esiste")).isEmpty()) << boxes.texts.join(u'|').toStdString();
        try {
            QWidget *again = t.open(w);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(TGrid{editBarOf(again)->Grid()}.allRows().join(u" / ").toStdString(), expected.join(u" / ").toStdString())
                << "read back";
        } catch (const testsupport::ELookupFailed &) {
        }
        closeWindows(w);
    }
}

} // namespace

TEST(ListEditorRows, ARowInsertedAndConfirmedByReturn) { everyWindow(TGesture::InsertByReturn); }
TEST(ListEditorRows, ARowInsertedAndConfirmedByTheButton) { everyWindow(TGesture::InsertByButton); }
TEST(ListEditorRows, ANewRowGivenUpByRaisingNuovo) { everyWindow(TGesture::GiveUpByNuovo); }
TEST(ListEditorRows, ANewRowGivenUpByAClickOnAnotherRow) { everyWindow(TGesture::GiveUpByClick); }
TEST(ListEditorRows, ANewRowGivenUpByEscOnTheCommandLine) { everyWindow(TGesture::GiveUpByEsc); }
TEST(ListEditorRows, ANewRowGivenUpByClosingTheChooser) { everyWindow(TGesture::GiveUpByChooser); }
TEST(ListEditorRows, RowsDeletedThenConfirmed) { everyWindow(TGesture::DeleteThenConfirm); }
// Mended: after "Elimina" answered No with a new row open, the blank row stayed shown with the
// input ended.
TEST(ListEditorRows, ANewRowGivenUpByElimina) { everyWindow(TGesture::DeleteNewRowAnsweredNo); }
// Mended: a point picked after the new row was given up for another row went over that row.
TEST(ListEditorRows, APointAfterTheNewRowWasGivenUpByAClickOpensARowAfterTheRowChosen) { everyWindow(TGesture::PickAfterClick); }
TEST(ListEditorRows, APointAfterTheNewRowWasGivenUpByTheArrowKeysOpensARowAfterTheRowChosen)
{
    everyWindow(TGesture::PickAfterKeys);
}
TEST(ListEditorRows, APointAfterRitracciaGoesIntoTheNewRow) { everyWindow(TGesture::PickAfterRedraw); }
TEST(ListEditorRows, APointAfterEscNuovoAndAClickOpensARowAfterTheRowChosen) { everyWindow(TGesture::PickAfterEscAndNuovo); }
// Mended: the first point of a row of two was filed (a section's trace to 0,0), completed by a
// point into another row, or dropped by the redraw; with the points book shown the picks only chose
// its points.
TEST(ListEditorRows, TwoPicksGivenUpByAClickOnAnotherRow) { everyHalfWay(THalfWay::Click); }
TEST(ListEditorRows, TwoPicksGivenUpByTheArrowKeys) { everyHalfWay(THalfWay::ArrowKeys); }
TEST(ListEditorRows, TwoPicksGivenUpByEscOnTheCommandLine) { everyHalfWay(THalfWay::Esc); }
TEST(ListEditorRows, TwoPicksGivenUpByACadCommand) { everyHalfWay(THalfWay::CadCommand); }
TEST(ListEditorRows, TwoPicksGivenUpByEliminaAnsweredNo) { everyHalfWay(THalfWay::Elimina); }
TEST(ListEditorRows, TwoPicksGivenUpByPicchetti) { everyHalfWay(THalfWay::Picchetti); }
TEST(ListEditorRows, TwoPicksGivenUpByClosingWithSi) { everyHalfWay(THalfWay::Close); }
TEST(ListEditorRows, TwoPicksKeptThroughRitraccia) { everyHalfWay(THalfWay::Ritraccia); }
TEST(ListEditorRows, TwoPicksKeptThroughAZoom) { everyHalfWay(THalfWay::Zoom); }
TEST(ListEditorRows, TwoPicksKeptWithThePointsBookShown) { everyHalfWay(THalfWay::BookShown); }

// Mended: "Vertici" in "Squadri", one point, then the input ended: the chooser showed "P5 , P2" at
// once, and the offsets measured on P1-P2 were saved on that base line the user never finished.
// The base line is the set's once both its points are in.
TEST(ListEditorRows, ABaseLineOfOnePointLeavesTheSetOnItsOwn)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    const QPointF p5{1050, 2007}, p6{1060, 2014};
    enum { EscThenClose, Close, BothPoints };
    for (const int way : {EscThenClose, Close, BothPoints}) {
        SCOPED_TRACE(way == EscThenClose ? "Esc, then closed" : way == Close ? "closed with Si" : "both points");
        layOutProject(w.BaseName(), ground, work);
        try {
            QWidget *window = byMenu("MenuSquadri1", "TFormSquadri")(w);
            ASSERT_NE(window, nullptr);
            FormDriver drive(window);
            auto *chooser = drive.find<QComboBox>(q("Lista_strati"));
            drive.click(q("pickVerticiSquadro"));
            typePoint(w, p5);
            EXPECT_EQ(chooser->currentText(), q("P1 , P2")) << "the base line taken at its first point";
            if (way == BothPoints) {
                typePoint(w, p6);
                EXPECT_EQ(chooser->currentText(), q("P5 , P6"));
            }
            if (way == EscThenClose) {
                commandLineKeys(w, {});
                EXPECT_EQ(drive.text(q("Edit_VERTICE1")), q("P1"));
                EXPECT_EQ(chooser->currentText(), q("P1 , P2"));
            }
        } catch (const testsupport::ELookupFailed &) {
        }
        closeWindows(w);
        const QByteArray file = testsupport::readBytes(w.BaseName() + q(".TOPOGRAFIA"));
        EXPECT_EQ(file.contains("[SQUADRO@P5 , P6]"), way == BothPoints) << file.toStdString();
        EXPECT_FALSE(file.contains("[SQUADRO@P5 , P2]")) << file.toStdString();
        if (way != BothPoints)
            EXPECT_TRUE(file.contains("[SQUADRO@P1 , P2]\r\nNUM@=3\r\nV1@=P1\r\nV2@=P2")) << file.toStdString();
    }
}

// Mended: an offset whose computed point the points book refused ("Esiste un punto di uguali
// coordinate": a point of the book lies there) was filed all the same, the window closing on
// it: "Nuovo", something typed and "Esci" filed the new row at distance 0 and offset 0, on the
// base line's first point, and a point picked on a point of the book filed its row without its
// point. The refusal now leaves the row being entered as it was and nothing filed: the window
// stays, and the next point goes into the row.
TEST(ListEditorRows, AnOffsetWhosePointTheBookRefusesIsNotFiled)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    const QString refusal = q("Esiste un punto di uguali coordinate");
    enum { Description, BaseLine, Pick };
    for (const int way : {Description, BaseLine, Pick}) {
        SCOPED_TRACE(way == Description ? "a description typed, Esci" : way == BaseLine ? "the base line typed, Esci" : "a pick on P5");
        layOutProject(w.BaseName(), ground, work);
        const QByteArray before = testsupport::readBytes(w.BaseName() + q(".TOPOGRAFIA"));
        try {
            QWidget *window = byMenu("MenuSquadri1", "TFormSquadri")(w);
            ASSERT_NE(window, nullptr);
            FormDriver drive(window);
            const TGrid grid{editBarOf(window)->Grid()};
            drive.click(q("new_butt"));
            const QStringList rows = grid.allRows();
            boxes.texts.clear();
            if (way == Pick) {
                typePoint(w, {1050, 2007});
                EXPECT_EQ(boxes.texts.join(u'|').toStdString(), refusal.toStdString());
                EXPECT_EQ(grid.allRows().join(u" / ").toStdString(), rows.join(u" / ").toStdString()) << "filed";
                // The next point goes into the row still open.
                typePoint(w, {1065, 2030});
                EXPECT_TRUE(grid.row(2).startsWith(q("P10|"))) << grid.row(2).toStdString();
            } else {
                drive.setText(way == Description ? q("Edit_Tx") : q("Edit_VERTICE1"), way == Description ? q("muro") : q("P5"));
                for (int close = 1; close <= 2; ++close) {
                    SCOPED_TRACE(close);
                    boxes.texts.clear();
                    drive.click(q("esci_butt"));
                    EXPECT_EQ(boxes.texts.join(u'|').toStdString(), refusal.toStdString());
                    ASSERT_TRUE(window->isVisible());
                    EXPECT_EQ(grid.allRows().join(u" / ").toStdString(), rows.join(u" / ").toStdString()) << "filed";
                }
                drive.click(q("new_butt")); // the row given up
            }
        } catch (const testsupport::ELookupFailed &) {
        }
        boxes.texts.clear();
        closeWindows(w);
        const QByteArray file = testsupport::readBytes(w.BaseName() + q(".TOPOGRAFIA"));
        if (way == Description) {
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
            EXPECT_EQ(file, before);
        } else if (way == BaseLine) {
            EXPECT_TRUE(file.contains("[SQUADRO@P5 , P2]\r\nNUM@=3\r\nV1@=P5\r\nV2@=P2")) << file.toStdString();
            EXPECT_FALSE(file.contains("P10")) << file.toStdString();
        } else {
            EXPECT_TRUE(file.contains("NUM@=4")) << file.toStdString();
            EXPECT_EQ(file.count("P10"), 1) << file.toStdString();
            EXPECT_FALSE(file.contains("Distanza2=0.000\r\nSquadro2=0.000")) << file.toStdString();
        }
    }
}

// Mended: the dividing line of a contour ("Origine", "Estremo") took its origin at the first
// point: given up before the other (Esc, a command of the CAD window's own, "Nuovo", "Elimina",
// a division, another contour), it left a direction from the new origin to the old end, which the
// next division used; a new vertex left open when the line's input started stayed open. The
// direction is the fields' once both points are in; an input that ends before puts them back.
TEST(ListEditorRows, ADividingLineOfOnePointLeavesTheDirectionAsItWas)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    const QStringList fields = {q("edit_E1"), q("Edit_N1"), q("edit_e2"), q("Edit_n2")};
    const QStringList typed = {q("1000"), q("1990"), q("1040"), q("2040")};
    enum TWay { Esc, CadCommand, Nuovo, Elimina, Division, AnotherContour, NuovoBefore, BothPoints };
    const std::pair<TWay, const char *> ways[] = {
        {Esc, "Esc on the command line"}, {CadCommand, "LINE, then Esc"}, {Nuovo, "Nuovo, then a point"},
        {Elimina, "Elimina answered No"}, {Division, "a division"}, {AnotherContour, "another contour"},
        {NuovoBefore, "a new vertex open before, then Esc"}, {BothPoints, "both points"},
    };
    for (const auto &[way, name] : ways) {
        SCOPED_TRACE(name);
        layOutProject(w.BaseName(), ground, work);
        try {
            QWidget *window =
                throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree", TListRow::First)(w);
            ASSERT_NE(window, nullptr);
            FormDriver drive(window);
            const TGrid grid{editBarOf(window)->Grid()};
            const QStringList rows = grid.allRows();
            for (int i = 0; i < fields.size(); ++i)
                drive.setText(fields[i], typed[i]);
            if (way == Division)
                drive.setText(q("e_nsudd"), q("2"));
            if (way == NuovoBefore)
                drive.click(q("new_butt"));
            drive.click(q("pickdividente"));
            typePoint(w, {1015, 2010});
            EXPECT_EQ(drive.text(q("edit_E1")), q("1015.000")) << "the origin shown";
            switch (way) {
            case Esc:
            case NuovoBefore:
                commandLineKeys(w, {});
                break;
            case CadCommand:
                commandLineKeys(w, {QStringLiteral("LINE")});
                break;
            case Nuovo:
                drive.click(q("new_butt"));
                typePoint(w, {1050, 2007}); // P5: a vertex, not the line's end
                EXPECT_TRUE(grid.column(1).contains(q("P5"))) << grid.allRows().join(u" / ").toStdString();
                break;
            case Elimina:
                boxes.answer = dialogs::No;
                drive.click(q("del_butt"));
                boxes.answer = dialogs::Yes;
                break;
            case Division:
                drive.click(q("Butt_dividi"));
                break;
            case AnotherContour:
                if (QWidget *list = shown(w, "TFormAree")) {
                    FormDriver(list).pickCell(list->findChild<QTableView *>()->objectName(), 1, 2);
                    FormDriver(list).click(q("butt_FormVerticiArea"));
                }
                EXPECT_EQ(window->windowTitle(), q("Area : Prato"));
                break;
            case BothPoints:
                typePoint(w, {1025, 2020});
                break;
            }
            QCoreApplication::processEvents();
            QStringList shownNow;
            for (const QString &f : fields)
                shownNow << QString::number(drive.text(f).toDouble(), 'f', 3);
            const QStringList expected = way == BothPoints ? QStringList{q("1015.000"), q("2010.000"), q("1025.000"), q("2020.000")}
                                                           : QStringList{q("1000.000"), q("1990.000"), q("1040.000"), q("2040.000")};
            EXPECT_EQ(shownNow.join(u' ').toStdString(), expected.join(u' ').toStdString());
            if (way == NuovoBefore) {
                EXPECT_EQ(grid.allRows().join(u" / ").toStdString(), rows.join(u" / ").toStdString()) << "the new vertex given up";
                EXPECT_FALSE(drive.find<QAbstractButton>(q("new_butt"))->isChecked());
            }
        } catch (const testsupport::ELookupFailed &) {
        }
        closeWindows(w);
        if (QWidget *list = shown(w, "TFormAree"))
            list->close();
    }
}

// Mended: a row's change by picks ("Modifica", a double click) wrote whichever row was current when
// its point came: the row chosen meanwhile (by a click or the arrow keys), row 1 after "Ritraccia",
// the turned axis's first vertex after "Inverti"; a trace's first end was filed alone by Esc.
TEST(ListEditorRows, ARowsChangeByPicksEndsWhenAnotherRowIsClicked) { everyRowChange(TBetween::Click); }
TEST(ListEditorRows, ARowsChangeByPicksEndsWithTheArrowKeys) { everyRowChange(TBetween::ArrowKeys); }
TEST(ListEditorRows, ARowsChangeByPicksEndedByEscLeavesTheRowAsFiled) { everyRowChange(TBetween::Esc); }
TEST(ListEditorRows, ARowsChangeByPicksStaysOnItsRowThroughRitraccia) { everyRowChange(TBetween::Ritraccia); }
TEST(ListEditorRows, ARowsChangeByPicksFollowsItsRowThroughInverti) { everyRowChange(TBetween::Inverti); }
