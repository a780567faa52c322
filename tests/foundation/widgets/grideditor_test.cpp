#include "foundation/core/DraggedRows.h"
#include "foundation/core/GridRows.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_TRedit.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/scripteddialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace foundation;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

enum { cNo, cType, cEast, cRadius, kColumns };
constexpr int kPickCode = 41;

// A small editor built on the piece as the program's editors are: a grid over a row store, a
// panel that mirrors the current row, a hidden receiver of CAD picks.
struct TinyEditor : QWidget {
    TGridRows rows{{{QStringLiteral("No"), TCellKind::Number, 0, QString()},
                    {QStringLiteral("TIPO"), TCellKind::Text, 0, kBlankCell},
                    {QStringLiteral("EST"), TCellKind::Real, 3, kBlankCell},
                    {QStringLiteral("RAGGIO"), TCellKind::Real, 3, kBlankCell}},
                   cType};
    TStringGrid *grid = new TStringGrid(this);
    QLabel *label = new QLabel(this);
    QComboBox *type = new QComboBox(this);
    QLineEdit *east = new QLineEdit(this);
    QLineEdit *radius = new QLineEdit(this);
    QLineEdit *receiver = new QLineEdit(this);
    TGridEditor editor{this, grid};
    TRecordingKelvast cad;
    QStringList log;
    std::function<void()> onConfirm; // what the editor's confirmation does besides logging

    TinyEditor()
    {
        grid->setObjectName(QStringLiteral("grid"));
        east->setObjectName(QStringLiteral("Edit_E"));
        radius->setObjectName(QStringLiteral("Edit_R"));
        type->setObjectName(QStringLiteral("type"));
        type->addItems({QStringLiteral("Vertice"), QStringLiteral("Nodo")});
        auto *layout = new QVBoxLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{grid, label, type, east, radius, receiver})
            layout->addWidget(w);
        receiver->setFixedWidth(1);
        rows.SetRows({{"1", "Nodo", "1000000.123", "3000.000"}, {"2", "Vertice", "1000010.000", "0.000"}});
        TGridEditor::ShowRows(*grid, rows);
        editor.SetGridKeys(east, [this] { log << "insert"; }, [this] { log << "delete"; }, [this] { log << "enter"; });
        editor.SetConfirmKeys({east, radius, type}, [this] {
            log << "confirm " + east->text();
            if (onConfirm)
                onConfirm();
        });
        editor.BindPanel(label, {{cType, type}, {cEast, east}, {cRadius, radius}});
        editor.BindCad(
            receiver, [this] { return &cad; }, [](std::int32_t, const char *) {},
            [this](int code) {
                const TCadPoint p = editor.ReadCursor();
                log << QStringLiteral("code %1 at %2").arg(code).arg(p.x, 0, 'f', 3);
                if (code == kPickCode) {
                    const int r = rows.Nearest([&](int r) { return std::abs(rows.Value(r, cEast) - p.x); });
                    editor.SelectPicked(r, rows.Count(), [this](int r) { grid->SetRow(r); },
                                        [this](int r) { return TCadPoint{rows.Value(r, cEast), 0, 0}; });
                }
            });
        testsupport::AttachChannel(cad);
        resize(400, 300);
    }
};

} // namespace

TEST(TGridEditor, KeysInTheGridAndThePanelRunTheEditorsHandlers)
{
    TinyEditor w;
    FormDriver driver(&w);
    driver.pickCell(QStringLiteral("grid"), 1, 2);
    EXPECT_EQ(w.log, QStringList({"enter"})) << "the grid took the focus";
    driver.pressKey(Qt::Key_Insert);
    driver.pressKey(Qt::Key_Delete);
    EXPECT_EQ(w.log, QStringList({"enter", "insert", "delete"}));
    // Return in the grid goes to the panel; Return there confirms what was typed, while the
    // field still has the focus.
    driver.pressKey(Qt::Key_Return);
    EXPECT_EQ(driver.focused(), w.east);
    driver.setText(QStringLiteral("Edit_E"), QStringLiteral("12.5"));
    driver.pressKey(Qt::Key_Return);
    EXPECT_EQ(w.log.last(), QStringLiteral("confirm 12.5"));
    EXPECT_EQ(driver.focused(), w.east);
    // Other keys pass: Down moves the grid's current row.
    driver.pickCell(QStringLiteral("grid"), 1, 1);
    driver.pressKey(Qt::Key_Down);
    EXPECT_EQ(w.grid->Row(), 2);
}

TEST(TGridEditor, ReturnInANumberFieldThatRefusesItsEntryConfirmsNothing)
{
    TinyEditor w;
    auto *dist = new TRedit(&w);
    dist->setObjectName(QStringLiteral("Edit_D"));
    dist->setMinVal(0);
    dist->setMaxVal(1000);
    dist->setCifre(3);
    w.layout()->addWidget(dist);
    w.editor.SetConfirmKeys({dist}, [&] { w.log << "confirm " + dist->text(); });
    FormDriver driver(&w);
    dist->Setvalore(120.934);
    ScriptedDialogs dialogs;
    for (const char *typed : {"xyz", "1e300", "-5"}) {
        dialogs.expectMessage();
        driver.setText(QStringLiteral("Edit_D"), QString::fromLatin1(typed));
        driver.pressKey(Qt::Key_Return);
        EXPECT_EQ(dist->text(), QStringLiteral("120.934")) << typed;
        EXPECT_EQ(driver.focused(), dist);
    }
    EXPECT_EQ(dialogs.messages(), QStringList(3, QStringLiteral("Stringa non valida o fuori intervallo")));
    EXPECT_TRUE(w.log.filter(QStringLiteral("confirm")).isEmpty()) << w.log.join(u',').toStdString();
    // An accepted entry is confirmed as typed.
    driver.setText(QStringLiteral("Edit_D"), QStringLiteral("99.5"));
    driver.pressKey(Qt::Key_Return);
    EXPECT_EQ(w.log.filter(QStringLiteral("confirm")), QStringList{QStringLiteral("confirm 99.5")});
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TGridEditor, ThePanelMirrorsTheRowItIsShown)
{
    TinyEditor w;
    w.editor.ShowRow(2, w.rows.Count(), [&](int c) { return w.rows.Text(2, c); });
    EXPECT_EQ(w.type->currentText(), QStringLiteral("Vertice"));
    EXPECT_EQ(w.east->text(), QStringLiteral("1000010.000"));
    EXPECT_EQ(w.radius->text(), QStringLiteral("0.000"));
    EXPECT_EQ(w.label->text(), QStringLiteral("2/2"));
    // A type the list lacks shows its first item.
    w.editor.ShowRow(1, 2, [](int c) { return c == cType ? QStringLiteral("?") : QString(); });
    EXPECT_EQ(w.type->currentIndex(), 0);
    EXPECT_EQ(w.label->text(), QStringLiteral("1/2"));
}

TEST(TGridEditor, APickInTheCadWindowSelectsTheNearestRowAndMovesTheCursorThere)
{
    TinyEditor w;
    FormDriver driver(&w);
    w.editor.SwitchCad(false, false, kPickCode);
    EXPECT_FALSE(w.receiver->isEnabled());
    EXPECT_EQ(w.cad.CallsOf(QStringLiteral("set_handle_Mouse")).size(), 1);
    // Off: nothing listens, a click reaches no row.
    w.editor.Listen(kPickCode);
    EXPECT_FALSE(w.cad.PressMouse(1000009, 0, 0));
    w.cad.Calls.clear();
    w.editor.SwitchCad(true, true, kPickCode);
    EXPECT_TRUE(w.receiver->isEnabled());
    EXPECT_EQ(w.cad.MouseCode, kPickCode);
    EXPECT_TRUE(w.cad.PressMouse(1000009, 5, 0));
    EXPECT_EQ(w.log.last(), QStringLiteral("code 41 at 1000009.000"));
    EXPECT_EQ(w.grid->Row(), 2);
    ASSERT_FALSE(w.cad.CallsOf(QStringLiteral("set_pos_Cursor_w")).isEmpty());
    EXPECT_TRUE(w.cad.CallsOf(QStringLiteral("set_pos_Cursor_w")).last().contains(QStringLiteral("1000010")))
        << w.cad.CallsOf(QStringLiteral("set_pos_Cursor_w")).join(u'\n').toStdString();
    // Closing lets the CAD window go.
    w.cad.Calls.clear();
    w.editor.ReleaseCad();
    EXPECT_FALSE(w.receiver->isEnabled());
    EXPECT_EQ(w.cad.CountOf(QStringLiteral("set_handle_Mouse")), 1);
    EXPECT_EQ(w.cad.CountOf(QStringLiteral("set_mostra_nascondi_cursore_w")), 1);
    // No row found: nothing selected.
    EXPECT_FALSE(w.editor.SelectPicked(-1, 2, [](int) { ADD_FAILURE(); }, [](int) { return TCadPoint{}; }));
}

TEST(TGridEditor, DeletingAsksForTheSelectedRangeAndClosingAsksToSave)
{
    TinyEditor w;
    FormDriver driver(&w);
    w.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(w.editor.SelectedRange(2), std::make_pair(2, 2)) << "nothing selected: the current row";
    w.grid->selectAll();
    EXPECT_EQ(w.editor.SelectedRange(2), std::make_pair(1, 2));
    ScriptedDialogs dialogs;
    dialogs.expectMessage(platform::dialogs::No);
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectMessage(platform::dialogs::No);
    dialogs.expectDismissed();
    EXPECT_FALSE(w.editor.AskDeleteRows(QStringLiteral("Saranno cancellate le righe n°"), 1, 2));
    // Sì saves, No gives up, and Esc or the box's close keep the window as it was.
    EXPECT_EQ(w.editor.AskSaveChanges(), foundation::TSaveAnswer::Save);
    EXPECT_EQ(w.editor.AskSaveChanges(), foundation::TSaveAnswer::Discard);
    EXPECT_EQ(w.editor.AskSaveChanges(), foundation::TSaveAnswer::Keep);
    ASSERT_EQ(dialogs.messages().size(), 4);
    EXPECT_EQ(dialogs.messages()[0], QStringLiteral("Saranno cancellate le righe n° 1 ; 2?  "));
    EXPECT_EQ(dialogs.messages()[1], QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_EQ(dialogs.shown()[1].buttons, platform::dialogs::Yes | platform::dialogs::No | platform::dialogs::Cancel);
}

TEST(TGridEditor, ColumnsFitTheirWidestTextAndKeepTheirMinimum)
{
    TinyEditor w;
    FormDriver driver(&w);
    for (int c = 0; c < kColumns; ++c)
        w.grid->setColumnWidth(c, 40);
    w.editor.FitColumns({40, 100, 60, 60});
    const QAbstractItemView &view = *w.grid;
    for (int c = 0; c < kColumns; ++c) {
        // What the grid's own delegate needs to show every cell whole.
        EXPECT_GE(w.grid->columnWidth(c), view.sizeHintForColumn(c)) << c;
    }
    const QFontMetrics fm(w.grid->font());
    EXPECT_GT(w.grid->columnWidth(cEast), fm.horizontalAdvance(QStringLiteral("1000000.123")));
    EXPECT_GT(w.grid->columnWidth(cRadius), fm.horizontalAdvance(QStringLiteral("3000.000")));
    EXPECT_EQ(w.grid->columnWidth(cType), 100) << "the minimum holds where the texts are short";
    // The grid shows a longer number later: its column grows with it.
    const int before = w.grid->columnWidth(cEast);
    w.rows.SetText(2, cEast, QStringLiteral("123456789012.345"));
    TGridEditor::ShowRows(*w.grid, w.rows);
    w.editor.FitColumns({40, 100, 60, 60});
    EXPECT_GT(w.grid->columnWidth(cEast), before);
    EXPECT_GE(w.grid->columnWidth(cEast), view.sizeHintForColumn(cEast));
}

TEST(TGridEditor, EditorsThatNameTheirKeysInsertAndDeleteWithThoseCharacters)
{
    TinyEditor w;
    w.editor.SetGridKeys(w.east, [&] { w.log << "insert"; }, [&] { w.log << "delete"; }, {}, QStringLiteral("-"),
                         QStringLiteral("."));
    FormDriver driver(&w);
    driver.pickCell(QStringLiteral("grid"), 1, 1);
    driver.typeKeys(QStringLiteral("-"));
    driver.pressKey(Qt::Key_Insert);
    driver.typeKeys(QStringLiteral("."));
    driver.pressKey(Qt::Key_Delete);
    EXPECT_EQ(w.log, QStringList({"insert", "delete"})) << "the Insert and Delete keys are not theirs";
}

TEST(TGridEditor, ABoundStoreGetsBlankRowsAfterTheCurrentOneAndSweepsThem)
{
    TinyEditor w;
    w.editor.BindRows(&w.rows, {40, 100, 60, 60});
    FormDriver driver(&w);
    driver.pickCell(QStringLiteral("grid"), 1, 1);
    EXPECT_EQ(w.editor.InsertBlankRow(), 2);
    EXPECT_EQ(w.grid->RowCount(), 4);
    EXPECT_EQ(w.grid->Row(), 2);
    EXPECT_EQ(w.grid->Cells(cType, 2), kBlankCell);
    EXPECT_EQ(w.grid->Cells(cNo, 3), QStringLiteral("3")) << "rows below renumbered";
    EXPECT_EQ(w.label->text(), QStringLiteral("2/3"));
    // Confirmed rows stay; the blank one goes (a new row given up) and the row it was opened
    // after is current again, counted in the row label.
    w.rows.SetText(2, cType, QStringLiteral("Nodo"));
    w.editor.ShowRowCells(2);
    EXPECT_EQ(w.editor.InsertBlankRow(), 3);
    EXPECT_TRUE(w.editor.SweepBlankRows());
    EXPECT_EQ(w.grid->RowCount(), 4);
    EXPECT_EQ(w.grid->Row(), 2);
    EXPECT_EQ(w.label->text(), QStringLiteral("2/3"));
    EXPECT_FALSE(w.editor.SweepBlankRows());
    // Deleting the selected rows asks first and removes them on Yes.
    ScriptedDialogs dialogs;
    dialogs.expectMessage(platform::dialogs::Yes);
    w.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.grid->selectRow(0);
    EXPECT_TRUE(w.editor.DeleteSelectedRows(1, w.rows.Count(), QStringLiteral("Via le righe n°"), [&](int first, int last) {
        w.rows.RemoveRows(first, last);
        w.editor.ShowRows();
    }));
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("Via le righe n° 1 ; 1?  "));
    EXPECT_EQ(w.grid->RowCount(), 3);
    EXPECT_EQ(w.grid->Cells(cEast, 2), QStringLiteral("1000010.000"));
    EXPECT_FALSE(w.editor.DeleteSelectedRows(0, w.rows.Count(), QString(), [](int, int) { ADD_FAILURE(); }))
        << "no current row: nothing to ask";
}

TEST(TGridEditor, OnlyRowsDraggedFromThePointsBookAreDroppedOntoTheGrid)
{
    TinyEditor w;
    std::vector<int> dropped;
    w.editor.AcceptPointsBookDrops([&](const std::vector<int> &rows) { dropped = rows; });
    w.show();
    QWidget *viewport = w.grid->viewport();
    EXPECT_TRUE(viewport->acceptDrops());
    struct Case {
        const char *grid, *window;
        bool taken;
    } cases[] = {{IPointsBook::GridName, IPointsBook::WindowName, true},
                 {IPointsBook::GridName, "TFormBattute", false},
                 {"gridVert", IPointsBook::WindowName, false}};
    for (const Case &c : cases) {
        dropped.clear();
        std::unique_ptr<QMimeData> data(EncodeDraggedRows({QString::fromLatin1(c.grid), QString::fromLatin1(c.window), {3, 4}}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(!c.taken);
        QCoreApplication::sendEvent(viewport, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.grid << " " << c.window;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(viewport, &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken);
        EXPECT_EQ(dropped, c.taken ? std::vector<int>({3, 4}) : std::vector<int>()) << c.grid << " " << c.window;
    }
    // Anything else than dragged rows is refused.
    QMimeData text;
    text.setText(QStringLiteral("P1"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(true);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

namespace {

struct ClosingEditor : TinyEditor {
    std::function<bool()> query = [] { return true; };
    std::function<void()> onClose = [] {};
    void closeEvent(QCloseEvent *event) override { editor.GuardClose(event, query, onClose); }
};

} // namespace

TEST(TGridEditor, TheWindowClosesOnlyWhenTheQueryAgreesAndTheCloseReturns)
{
    QStringList reported;
    const auto previous = platform::handlers::setReporter([&](QWidget *, const QString &m) { reported << m; });
    ClosingEditor w;
    w.show();
    // The grid losing the focus runs the editor's own handler.
    w.editor.OnGridLeft([&w] { w.log << "left"; });
    FormDriver driver(&w);
    driver.pickCell(QStringLiteral("grid"), 1, 1);
    driver.pressKey(Qt::Key_Return);
    EXPECT_EQ(w.log.last(), QStringLiteral("left"));

    w.query = [] { return false; };
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.query = [] { return true; };
    w.onClose = [] { throw std::runtime_error("disco pieno"); };
    EXPECT_FALSE(w.close()) << "a save that failed keeps the rows on screen";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(reported.size(), 1) << "the failure is reported";
    w.onClose = [&w] { w.log << "closed"; };
    EXPECT_TRUE(w.close());
    EXPECT_EQ(w.log.last(), QStringLiteral("closed"));
    platform::handlers::setReporter(previous);
}

TEST(TGridEditor, ARowRedrawnAsABlockReplacesItsGroupAndNeverLeavesTheSheetFrozen)
{
    TinyEditor w;
    TGridEditor editor(&w, w.grid);
    editor.BindCad(w.receiver, [&w] { return &w.cad; }, [](std::int32_t status, const char *member) {
        if (status < 0)
            throw std::runtime_error(member);
    }, {});
    const std::int32_t head = editor.RedrawGroupAsBlock(7, false, true, QStringLiteral("SEZIONE_TOPOG"), 12);
    EXPECT_GT(head, 0);
    QStringList names;
    for (const QString &call : w.cad.Calls)
        names << call.section(u'(', 0, 0);
    EXPECT_EQ(names, QStringList({"Non_aggiorna_foglio", "Elimina_Gruppo_entita", "Nuovo_Blocco", "Fine_Blocco", "Aggiorna_foglio"}));
    EXPECT_TRUE(w.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")).first().contains(QStringLiteral("7")));
    EXPECT_TRUE(w.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).first().contains(QStringLiteral("SEZIONE_TOPOG")));

    // Erasing only, with no group yet and the sheet left running: no block, no suspension.
    w.cad.Calls.clear();
    EXPECT_EQ(editor.RedrawGroupAsBlock(0, true, false, QStringLiteral("SEZIONE_TOPOG"), 12), 0);
    EXPECT_EQ(w.cad.Calls.size(), 1);
    EXPECT_TRUE(w.cad.Calls.first().contains(QStringLiteral("-1")));

    // A call that fails stops the drawing; the sheet is updated again all the same.
    w.cad.Calls.clear();
    w.cad.Failing.insert(QStringLiteral("Nuovo_Blocco"), platform::E_FAIL);
    EXPECT_THROW(editor.RedrawGroupAsBlock(head, false, true, QStringLiteral("SEZIONE_TOPOG"), 12), std::runtime_error);
    EXPECT_EQ(w.cad.CountOf(QStringLiteral("Aggiorna_foglio")), 1);
    EXPECT_EQ(w.cad.CountOf(QStringLiteral("Fine_Blocco")), 0);

    // A pick names the nearest group of the block.
    w.cad.NearestGroup = head;
    EXPECT_EQ(editor.PickedGroup({1, 2, 0}, QStringLiteral("SEZIONE_TOPOG")), head);
    EXPECT_TRUE(w.cad.CallsOf(QStringLiteral("seleziona_Gruppo_vicino")).last().contains(QStringLiteral("SEZIONE_TOPOG")));
}

// A list the editor keeps itself, run through the piece: a new row goes after the current one
// (after the last when none is current) and becomes current, left for the editor's proposal; deleting asks for the current row
// and mirrors the row current afterwards; stepping through the rows counts them on the bar.
TEST(TGridEditor, AListOfTheEditorsOwnInsertsDeletesAndStepsThroughItsRows)
{
    QWidget form;
    auto *grid = new TStringGrid(&form);
    TGridEditor editor(&form, grid);
    QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QStringList mirrored;
    editor.BindList({2, [&] { return static_cast<int>(names.size()); },
                     [&](int c, int r) { return r == 0 ? QStringLiteral("NOME") : c == 0 ? QString::number(r) : names[r - 1]; },
                     {40, 60}, [&](int r) { mirrored << names[r - 1]; }, {}, {}, {}});
    editor.ShowList();
    auto insert = [&](int after) {
        names.insert(after, QStringLiteral("new%1").arg(after));
        return after + 1;
    };

    EXPECT_EQ(editor.InsertListRow(insert), 4) << "no row current: after the last";
    editor.SelectListRow(1);
    EXPECT_EQ(editor.InsertListRow(insert), 2);
    EXPECT_EQ(names, QStringList({"A", "new1", "B", "C", "new3"}));
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("new1"));
    EXPECT_EQ(grid->Cells(0, 5), QStringLiteral("5"));
    EXPECT_EQ(editor.CurrentRow(), 2);
    // A new row shows the editor's proposal: only the row chosen is mirrored.
    EXPECT_EQ(mirrored, QStringList({"A"}));

    ScriptedDialogs dialogs;
    dialogs.expectMessage(platform::dialogs::No);
    dialogs.expectMessage(platform::dialogs::Yes);
    auto remove = [&](int first, int last) { names.remove(first - 1, last - first + 1); };
    EXPECT_FALSE(editor.DeleteListRows(QStringLiteral("Saranno cancellate le righe n°"), remove));
    EXPECT_EQ(names.size(), 5);
    mirrored.clear();
    EXPECT_TRUE(editor.DeleteListRows(QStringLiteral("Saranno cancellate le righe n°"), remove));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 2 ; 2?  "));
    EXPECT_EQ(names, QStringList({"A", "B", "C", "new3"}));
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("B"));
    EXPECT_EQ(mirrored, QStringList({"B"}));

    QProgressBar bar;
    QStringList stepped;
    editor.StepListRows(&bar, [&](int r) { stepped << QStringLiteral("%1 at %2").arg(names[r - 1]).arg(bar.value()); });
    EXPECT_EQ(stepped, QStringList({"A at 0", "B at 1", "C at 2", "new3 at 3"}));
    EXPECT_EQ(bar.maximum(), 4);
    EXPECT_EQ(bar.value(), 4);
    EXPECT_EQ(editor.CurrentRow(), 1);
}

namespace {

// The closing editor whose confirmation stores the panel into the current row, as the program's
// do, and refuses an east of "no" with a box.
struct StoringEditor : ClosingEditor {
    StoringEditor()
    {
        onConfirm = [this] {
            const int row = grid->Row();
            if (east->text() == QStringLiteral("no")) {
                platform::dialogs::showError(this, QStringLiteral("Valore non accettato"));
                return;
            }
            rows.SetText(row, cEast, east->text());
            rows.SetText(row, cType, type->currentText());
            TGridEditor::ShowCells(*grid, rows, row);
        };
        onClose = [this] { log << "closed"; };
        show();
    }
    void showRow(int row)
    {
        grid->SetRow(row);
        editor.ShowRow(row, rows.Count(), [this, row](int c) { return rows.Text(row, c); });
    }
};

} // namespace

// Mended: a value typed into an editor's edit bar and not confirmed was dropped by "Chiudi"
// without a word. Closing confirms it first, so the editor's own save question sees the change.
TEST(TGridEditor, WhatTheEditBarHoldsUnconfirmedIsConfirmedOnClosing)
{
    ScriptedDialogs dialogs;
    {   // Typed and closed: confirmed into its row, then the editor's close runs.
        StoringEditor w;
        FormDriver driver(&w);
        w.showRow(1);
        driver.setText(QStringLiteral("Edit_E"), QStringLiteral("55.5"));
        EXPECT_TRUE(w.close());
        EXPECT_EQ(w.log.filter(QStringLiteral("confirm")), QStringList{QStringLiteral("confirm 55.5")});
        EXPECT_EQ(w.rows.Text(1, cEast), QStringLiteral("55.5"));
        EXPECT_EQ(w.log.last(), QStringLiteral("closed"));
    }
    {   // A type chosen in the list is the user's too.
        StoringEditor w;
        FormDriver driver(&w);
        w.showRow(1);
        driver.chooseItem(QStringLiteral("type"), QStringLiteral("Vertice"));
        EXPECT_TRUE(w.close());
        EXPECT_EQ(w.rows.Text(1, cType), QStringLiteral("Vertice"));
    }
    {   // What the program put there, the same number typed again, a row shown anew after typing,
        // or a confirmed entry: nothing to confirm.
        StoringEditor w;
        FormDriver driver(&w);
        w.showRow(1);
        w.east->setText(QStringLiteral("77"));
        driver.setText(QStringLiteral("Edit_R"), QStringLiteral("3000"));
        driver.setText(QStringLiteral("Edit_E"), QStringLiteral("44"));
        w.showRow(2);
        driver.setText(QStringLiteral("Edit_E"), QStringLiteral("12"));
        driver.pressKey(Qt::Key_Return);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(w.log.filter(QStringLiteral("confirm")), QStringList{QStringLiteral("confirm 12")});
    }
    {   // Refused with a word on closing: the window stays with what was typed, and every close
        // asks again (two fields typed, one confirmation, one box) until the row is left.
        StoringEditor w;
        FormDriver driver(&w);
        w.showRow(1);
        driver.setText(QStringLiteral("Edit_R"), QStringLiteral("12.5"));
        driver.setText(QStringLiteral("Edit_E"), QStringLiteral("no"));
        for (int close = 1; close <= 2; ++close) {
            dialogs.expectMessage();
            EXPECT_FALSE(w.close());
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.east->text(), QStringLiteral("no"));
            EXPECT_EQ(w.radius->text(), QStringLiteral("12.5"));
            EXPECT_EQ(dialogs.messages().size(), close);
            EXPECT_EQ(w.log.filter(QStringLiteral("confirm")).size(), close);
        }
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Valore non accettato"));
        w.showRow(2);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(w.log.filter(QStringLiteral("confirm")).size(), 2);
    }
    {   // Refused at Return: closing asks again.
        StoringEditor w;
        FormDriver driver(&w);
        w.showRow(1);
        driver.setText(QStringLiteral("Edit_E"), QStringLiteral("no"));
        dialogs.expectMessage();
        driver.pressKey(Qt::Key_Return);
        dialogs.expectMessage();
        EXPECT_FALSE(w.close());
        EXPECT_EQ(w.east->text(), QStringLiteral("no"));
        EXPECT_EQ(w.log.filter(QStringLiteral("confirm")).size(), 2);
    }
    {   // A number its field refuses: the range box, the old value back, and the window stays.
        StoringEditor w;
        auto *dist = new TRedit(&w);
        dist->setObjectName(QStringLiteral("Edit_D"));
        dist->setMinVal(0);
        dist->setMaxVal(1000);
        dist->setCifre(3);
        w.layout()->addWidget(dist);
        w.editor.SetConfirmKeys({dist}, [&w] { w.log << "confirm distance"; });
        FormDriver driver(&w);
        dist->Setvalore(120.934);
        driver.setText(QStringLiteral("Edit_D"), QStringLiteral("xyz"));
        dialogs.expectMessage();
        EXPECT_FALSE(w.close());
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Stringa non valida o fuori intervallo"));
        EXPECT_EQ(dist->text(), QStringLiteral("120.934"));
        EXPECT_TRUE(w.log.filter(QStringLiteral("confirm")).isEmpty());
    }
    EXPECT_TRUE(dialogs.allUsed());
}

// Another parent chosen while the window stays: the value typed in the bar is confirmed first
// (refused with its box: nothing asked, everything kept and the choosers put back), then the
// save question; Annulla keeps, No gives up and Sì saves what the bar held.
TEST(TGridEditor, AnotherParentConfirmsTheEditBarThenAsksAndKeepsGivesUpOrSaves)
{
    namespace dialogs = platform::dialogs;
    ScriptedDialogs scripted;
    struct TCase {
        const char *typed;
        int answer; // the save question's; 0: not asked
        bool letGo;
        const char *log; // what the switch ran
    };
    const TCase cases[] = {
        {"no", 0, false, "keep"},                // refused with a box: nothing asked
        {"55.5", dialogs::Cancel, false, "keep"}, // Annulla
        {"55.5", dialogs::No, true, "discard"},
        {"55.5", dialogs::Yes, true, "save 55.5"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.typed + QString::number(c.answer).toStdString());
        StoringEditor w;
        FormDriver driver(&w);
        w.showRow(1);
        driver.setText(QStringLiteral("Edit_E"), QString::fromLatin1(c.typed));
        if (c.answer == 0)
            scripted.expectMessage();
        else
            scripted.expectMessage(c.answer);
        QStringList ran;
        const bool letGo = w.editor.LetParentGo({[&] { return w.rows.Text(1, cEast) != QStringLiteral("1000000.123"); },
                                                 [&] { ran << "save " + w.rows.Text(1, cEast); }, [&] { ran << "discard"; },
                                                 [&] { ran << "keep"; }});
        EXPECT_EQ(letGo, c.letGo);
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(c.log)});
        EXPECT_EQ(w.east->text(), QString::fromLatin1(c.typed)) << "the bar lost what was typed";
        EXPECT_EQ(w.log.filter(QStringLiteral("confirm")).size(), 1);
    }
    EXPECT_TRUE(scripted.allUsed());
}


// A pick input that changes one row ("Modifica") belongs to the row it started on: a row the user
// chose ends it (the editor told as at the CAD window's end, the row as filed, a later point into
// no row); a redraw that makes another row current or a reorder keeps it on its row; a point held
// in the edit bar goes when the input ends before its last point.
TEST(TGridEditor, ARowsOwnInputStaysOnTheRowItStartedOn)
{
    TinyEditor w;
    w.rows.SetRows({{"1", "Nodo", "100.000", "1.000"}, {"2", "Vertice", "200.000", "2.000"}, {"3", "Nodo", "300.000", "3.000"}});
    w.editor.BindRows(&w.rows, {40, 100, 60, 60});
    w.editor.ShowRows();
    QStringList done;
    TCadReceiver receiver(w.editor);
    receiver.BindCad(w.receiver, [&] { return &w.cad; }, [](std::int32_t, const char *) {},
                     {[&](const TCadPoint &at) {
                          // As the program's editors do: the point into the bar, the bar into the current row.
                          const int r = w.editor.CurrentRow();
                          w.rows.SetText(r, cEast, QString::number(at.x, 'f', 3));
                          w.editor.ShowRowCells(r);
                      },
                      [&](const TCadPoint &at) {
                          const int r = w.rows.Nearest([&](int r) { return std::abs(w.rows.Value(r, cEast) - at.x); });
                          w.editor.SelectPicked(r, w.rows.Count(), [&](int r) { w.grid->SetRow(r); },
                                                [&](int r) { return TCadPoint{w.rows.Value(r, cEast), 0, 0}; });
                      },
                      {}, [&] {
                          done << QStringLiteral("done");
                          receiver.EndInput();
                      },
                      {}, {}});
    w.show();
    FormDriver driver(&w);
    const auto east = [&] { return QStringList{w.rows.Text(1, cEast), w.rows.Text(2, cEast), w.rows.Text(3, cEast)}; };
    const QStringList filed = east();
    const auto modify = [&](int row, int points = 1) {
        driver.pickCell(QStringLiteral("grid"), cEast, row);
        QCoreApplication::processEvents();
        receiver.StartRowInput(0, points, QStringLiteral("Modifica"), QStringLiteral("Modifica vertice"));
    };
    auto *grid = w.grid;
    struct TChoice {
        const char *name;
        std::function<void()> choose;
    };
    const TChoice choices[] = {
        {"a click on row 1", [&] { driver.pickCell(QStringLiteral("grid"), cEast, 1); }},
        {"the arrow key up", [&] {
             grid->setFocus();
             QTest::keyClick(grid, Qt::Key_Up);
         }},
        {"a double click on row 3 starting its own input",
         [&] {
             driver.pickCell(QStringLiteral("grid"), cEast, 3);
             receiver.StartRowInput(0, 1, QStringLiteral("Modifica"), QStringLiteral("Modifica vertice"));
         }},
    };
    for (const TChoice &c : choices) {
        SCOPED_TRACE(c.name);
        done.clear();
        modify(2);
        c.choose();
        const bool restarted = QString::fromLatin1(c.name).contains(QStringLiteral("row 3"));
        // The point comes before the choice's turn of the event loop is over, as a typed point may.
        w.cad.PressMouse(555, 0, 0);
        QCoreApplication::processEvents();
        QStringList expected = filed;
        if (restarted) // the input started on row 3 is that row's: the point goes there
            expected[2] = QStringLiteral("555.000");
        EXPECT_EQ(east(), expected);
        EXPECT_FALSE(done.isEmpty()) << "the editor was not told the input ended";
        if (restarted) {
            w.rows.SetText(3, cEast, filed[2]);
            w.editor.ShowRowCells(3);
        }
        receiver.EndInput();
    }
    {
        SCOPED_TRACE("a redraw going back to row 1");
        modify(2);
        w.editor.SelectRow(1, [&](int r) { w.editor.ShowRow(r, 3, [&](int col) { return w.rows.Text(r, col); }); });
        w.cad.PressMouse(555, 0, 0);
        EXPECT_EQ(east(), (QStringList{filed[0], QStringLiteral("555.000"), filed[2]}));
        EXPECT_EQ(w.grid->Row(), 2);
        EXPECT_EQ(w.label->text(), QStringLiteral("2/3")) << "the bar shows the row the point went into";
        w.rows.SetText(2, cEast, filed[1]);
        w.editor.ShowRowCells(2);
    }
    {
        SCOPED_TRACE("the rows turned");
        modify(1);
        const QList<QStringList> turned = {w.rows.Rows()[2], w.rows.Rows()[1], w.rows.Rows()[0]};
        w.rows.SetRows(turned);
        w.editor.ShowRows();
        w.editor.RowLife()->RowsMoved([](int r) { return 4 - r; });
        w.editor.SelectRow(1, [](int) {});
        w.cad.PressMouse(555, 0, 0);
        EXPECT_EQ(east(), (QStringList{filed[2], filed[1], QStringLiteral("555.000")}));
    }
    {
        SCOPED_TRACE("a new row open above, swept once the row below was chosen");
        w.rows.SetRows({{"1", "Nodo", "100.000", "1.000"}, {"2", "Vertice", "200.000", "2.000"}, {"3", "Nodo", "300.000", "3.000"}});
        w.editor.ShowRows();
        driver.pickCell(QStringLiteral("grid"), cEast, 1);
        ASSERT_EQ(w.editor.InsertBlankRow(), 2);
        // A double click on the row filed as row 2: its input starts before the new row is swept.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(2, cEast)).center());
        receiver.StartRowInput(0, 1, QStringLiteral("Modifica"), QStringLiteral("Modifica vertice"));
        QCoreApplication::processEvents();
        w.cad.PressMouse(555, 0, 0);
        EXPECT_EQ(east(), (QStringList{filed[0], QStringLiteral("555.000"), filed[2]}));
    }
    {
        SCOPED_TRACE("two points, the input ended after the first");
        w.rows.SetRows({{"1", "Nodo", "100.000", "1.000"}, {"2", "Vertice", "200.000", "2.000"}, {"3", "Nodo", "300.000", "3.000"}});
        w.editor.ShowRows();
        modify(2, 2);
        ASSERT_EQ(w.editor.RowInputPoint(), 2);
        w.east->setText(QStringLiteral("555.000")); // held in the bar until the second point
        receiver.EndInput();
        EXPECT_EQ(w.east->text(), QStringLiteral("200.000")) << "the bar shows the row as filed";
        EXPECT_EQ(east(), filed);
    }
}

// After a change of the rows made outside the edit bar, the bar shows the row as it now stands:
// also when the window set a field of its own outside the bar meanwhile (a total, a shift
// measured), and when the rows changed while the window was hidden, once it is shown again. What
// was set in the bar itself since (the editor's next proposal) and what the user typed anywhere
// in the window stay.
TEST(TGridEditor, TheEditBarFollowsTheRowsChangedOutsideIt)
{
    TinyEditor w;
    auto *total = new QLineEdit(&w); // a field of the window, no field of the bar
    total->setObjectName(QStringLiteral("total"));
    w.layout()->addWidget(total);
    w.rows.SetRows({{"1", "Nodo", "100.000", "1.000"}, {"2", "Vertice", "200.000", "2.000"}});
    w.editor.BindRows(&w.rows, {40, 100, 60, 60});
    w.editor.ShowRows();
    w.show();
    FormDriver driver(&w);
    driver.pickCell(QStringLiteral("grid"), cEast, 1);
    QCoreApplication::processEvents();
    w.editor.ShowRow(1, 2, [&](int c) { return w.rows.Text(1, c); });
    ASSERT_EQ(w.east->text(), QStringLiteral("100.000"));
    const auto change = [&](const char *east) {
        w.rows.SetText(1, cEast, QString::fromLatin1(east));
        w.editor.ShowRowCells(1);
    };

    change("111.000");
    total->setText(QStringLiteral("42")); // the program's own figure, set in the same turn
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.east->text(), QStringLiteral("111.000")) << "a field outside the bar kept the bar stale";

    change("122.000");
    w.east->setText(QStringLiteral("7.000")); // the editor's own proposal in the bar
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.east->text(), QStringLiteral("7.000"));

    w.editor.ShowRow(1, 2, [&](int c) { return w.rows.Text(1, c); });
    change("133.000");
    QTest::keyClicks(total, QStringLiteral("5")); // the user's typing, anywhere in the window
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.east->text(), QStringLiteral("122.000"));

    w.editor.ShowRow(1, 2, [&](int c) { return w.rows.Text(1, c); });
    w.hide();
    change("144.000");
    w.show();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(w.east->text(), QStringLiteral("144.000")) << "the window shown again shows the row as it stands";
}

// A row's change by points ended by the CAD switch turned off ends as at Esc (the editor told, the
// CAD window's input given up), and a point code with no input of the editor's running reaches no
// row; while its input runs, listening again keeps the input's code.
TEST(TGridEditor, NoPointReachesARowWithoutItsInput)
{
    TinyEditor w;
    w.rows.SetRows({{"1", "Nodo", "100.000", "1.000"}, {"2", "Vertice", "200.000", "2.000"}});
    w.editor.BindRows(&w.rows, {40, 100, 60, 60});
    w.editor.ShowRows();
    auto *sw = new QToolButton(&w);
    sw->setObjectName(QStringLiteral("cad_butt"));
    sw->setCheckable(true);
    sw->setChecked(true);
    w.layout()->addWidget(sw);
    QStringList done;
    TCadReceiver receiver(w.editor, cadPoint, kPickCode);
    receiver.BindSwitch(sw);
    receiver.BindCad(w.receiver, [&] { return &w.cad; }, [](std::int32_t, const char *) {},
                     {[&](const TCadPoint &at) {
                          const int r = w.editor.CurrentRow();
                          w.rows.SetText(r, cEast, QString::number(at.x, 'f', 3));
                          w.editor.ShowRowCells(r);
                      },
                      {}, {}, [&] {
                          done << QStringLiteral("done");
                          receiver.EndInput();
                      },
                      {}, {}});
    w.show();
    receiver.SyncSwitch();
    FormDriver driver(&w);
    const auto east = [&] { return QStringList{w.rows.Text(1, cEast), w.rows.Text(2, cEast)}; };
    const QStringList filed = east();
    const auto receiverHandle = platform::winmsg::handleOf(w.receiver);

    // No input: the point code reaches no row (not the current one), and nothing listens for it.
    driver.pickCell(QStringLiteral("grid"), cEast, 2);
    ASSERT_TRUE(w.cad.SendCode(receiverHandle, cadPoint));
    EXPECT_EQ(east(), filed);
    w.editor.Listen(cadPoint);
    EXPECT_EQ(w.cad.MouseCode, kPickCode);

    // A row's change: listening again (a field's focus) keeps the input's code.
    receiver.StartRowInput(0, 1, QStringLiteral("Modifica"), QStringLiteral("Modifica vertice"));
    w.editor.Listen(kPickCode);
    EXPECT_EQ(w.cad.MouseCode, cadPoint);

    // The switch turned off ends the input, told once; a point after it goes nowhere.
    w.cad.Calls.clear();
    driver.click(QStringLiteral("cad_butt"));
    EXPECT_EQ(done, QStringList{QStringLiteral("done")});
    EXPECT_EQ(w.cad.CountOf(QStringLiteral("Esci_Sequenza_input")), 1);
    driver.click(QStringLiteral("cad_butt"));
    ASSERT_TRUE(w.cad.SendCode(receiverHandle, cadPoint));
    EXPECT_EQ(east(), filed);
    EXPECT_EQ(w.cad.MouseCode, kPickCode);
}
