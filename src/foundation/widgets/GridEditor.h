// What every grid editor of the main program handles the same way, in one helper the editor
// owns and calls (see docs/grid-editor.md): the keys of the grid and of its panel, the panel
// that mirrors the current row, the CAD link (the receiver of the CAD window's picks, reading
// the CAD cursor, selecting the picked row), the questions before deleting rows and on
// closing, and columns that fit what they show.
//
// The editor keeps its own handlers, names and .ui; it hands the helper the widgets and the
// callbacks and calls it where its handlers used to repeat the same code. The rows themselves
// live in the editor's store (foundation::TGridRows or a list of its own core layer).
#pragma once

#include "foundation/widgets/RowLife.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QAbstractButton;
class QCloseEvent;
class QTableView;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPoint;
class QProgressBar;
class QWidget;
class QAction;

namespace kelvast {
class IComKelvast;
}

namespace foundation {

// Every shown column of a grid as wide as its widest text (heading translated, cells as shown)
// with room for the cell's margins, and never narrower than its minimum. For grids that are not
// run by a TGridEditor (lists in dialogs, secondary grids).
void FitGridColumns(QTableView *grid, const std::vector<int> &minimumWidths);
// Fits them now and again once per turn of the event loop whenever the grid's rows change.
void KeepGridColumnsFitted(QTableView *grid, std::vector<int> minimumWidths);

class IPointsBook;
class TGridRows;
class TStringGrid;

// An editor's points-book button: a shown book is hidden, the button raised, then hidden runs;
// for a hidden book shown runs first, then the book is shown and the button pressed.
void TogglePointsBook(IPointsBook &book, QAbstractButton *button, const std::function<void()> &shown,
                      const std::function<void()> &hidden);

// The codes the CAD window sends an editor's receiver.
enum TCadCode : int {
    cadPoint = 40,            // a point of the editor's running input
    cadPick = 41,             // a click while no input runs
    cadCountedPoint = 252,    // a point of a tool's input, counted by the editor
    cadInputDone = 253,       // the running input ended
    cadPointsExtracted = 254, // points taken from the drawing are ready
    cadDrawingReplaced = 255, // the CAD window replaced its drawing
};

struct TCadPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

// An item of the grid's popup menu: its object name (none when null), its untranslated text
// and what it runs.
struct TMenuItem {
    const char *name = nullptr;
    const char *text = "";
    std::function<void()> run;
};

// A panel control that mirrors one column of the current row.
struct TPanelField {
    int column = 0;
    QWidget *field = nullptr; // a QLineEdit (its text) or a QComboBox (the item of that text)
};

// The answer to "Vuoi salvare le modifiche ?": Sì saves, No gives the changes up, Annulla (and
// Esc, and the box's own close button) keeps the window open with everything as it was.
enum class TSaveAnswer { Save, Discard, Keep };

// A save question of the editor's own text, with Sì / No / Annulla (see TSaveAnswer).
TSaveAnswer AskToSave(QWidget *form, const QString &question, bool asQuestion = false);
// What follows the answer: false for Annulla (the window stays as it was); after Sì, save runs
// when changed() still holds; true otherwise. changed() is asked only after a Sì. A save that
// fails (save throws: a full disk, a read-only file) is told in one box and answers false too:
// the caller keeps its window, its rows and its parent as they were, as for Annulla, so that the
// user may free the disk and save again. The files themselves are written whole or not at all,
// and so is the save: the files it wrote before the one that failed are put back as they were
// (platform::FileSet).
bool SaveOnAnswer(TSaveAnswer answer, const std::function<bool()> &changed, const std::function<void()> &save);
// A window's save as one action of the file set, for a save that is no answer to the question
// (a rename saved at once, a save before an import): every file it wrote is put back as it was
// when it throws, and the exception goes on to the caller. SaveOnAnswer runs its saves here.
void RunSaveAction(const std::function<void()> &save);

// Another parent chosen while the window stays (another axis, section, contour, model, baseline,
// layer, station): what the window hands the one path that lets the parent it shows go.
struct TParentSwitch {
    std::function<bool()> changed;    // something to save, asked once the edit bar is confirmed
    std::function<void()> save;       // Sì: the parent's rows written (see SaveOnAnswer)
    std::function<void()> discard = {};    // No: the changes given up (optional)
    std::function<void()> keep = {};       // the parent stays: the choosers back to it (optional)
    std::function<TSaveAnswer()> ask = {}; // the window's own question (optional: "Vuoi salvare le modifiche ?")
};
// The one path of a parent let go: confirm (the edit bar's unconfirmed values, as on closing)
// first, then the save question when changed() holds; Sì saves, No discards. A refused
// confirmation, Annulla or a save that failed keep everything as it was: keep() puts the choosers
// back and the answer is false. True: the window may take the other parent.
bool LetParentGo(QWidget *form, const std::function<bool()> &confirm, const TParentSwitch &parent);

// The editor's points-book button follows the book's window from now on: pressed while it is
// shown, raised when it is closed in any way (a button left pressed over a closed book took
// two clicks to show it again). Binding another book (or none) replaces the earlier binding.
void KeepButtonWithPointsBook(QAbstractButton *button, IPointsBook *book);

// The file next to the program, named after it with that extension (the drawing some
// editors open again when the CAD window replaced its own).
QString FileBesideProgram(const QString &extension);

// A grid editor's window as it opens: the form prepared (PrepareForm), then each grid's rows a
// line of text high, selected whole and in one run. A receiver given is made 1 pixel wide and
// switched off until the CAD switch turns it on.
void PrepareGridForm(QWidget *form, const std::vector<QTableView *> &grids, QLineEdit *receiver = nullptr);

class TGridEditor : public QObject
{
    Q_OBJECT

public:
    // The status check of the editor's CAD calls (each editor keeps its own: one raises, one
    // reports members the module does not offer).
    using TCheck = std::function<void(std::int32_t status, const char *member)>;
    using TCadSource = std::function<kelvast::IComKelvast *()>;

    // form: the editor's window (parent of its questions); grid: the grid the rules serve.
    TGridEditor(QWidget *form, QTableView *grid);
    // The editor's window.
    QWidget *Form() const { return m_form; }

    QTableView *Grid() const { return m_grid; }

    // --- keys --------------------------------------------------------------------------------
    // In the grid: Return moves the focus to returnField, Insert runs insert, Delete runs
    // remove, and taking the focus runs enter (an empty callback: the key goes on to the grid).
    // An editor whose keys are characters names them (insertText, removeText): those typed
    // characters insert and delete instead of the Insert and Delete keys.
    void SetGridKeys(QWidget *returnField, std::function<void()> insert, std::function<void()> remove,
                     std::function<void()> enter, const QString &insertText = QString(), const QString &removeText = QString());
    // Return (or Enter) in one of the fields runs confirm, before the field loses the focus (so
    // a number field commits what was typed, not the value rounded on leaving).
    // These fields are the editor's edit bar: what the user typed or chose in one of them and
    // has not confirmed yet is confirmed when the window is closed, before its close handling
    // (so the editor's own save question sees it). A number it refuses keeps the window open;
    // so does a confirmation that stored nothing and said why (its box), at every close while
    // what was typed stands (at Return or on closing: it stays unconfirmed).
    void SetConfirmKeys(const std::vector<QWidget *> &fields, const std::function<void()> &confirm);
    // True once fields were given to SetConfirmKeys.
    bool HasEditBar() const { return !m_editBar.empty(); }
    // A field of the edit bar holds what the user typed or chose and did not confirm.
    bool EditBarPending() const;
    // What the edit bar shows, field by field (the fields given to SetConfirmKeys and BindPanel),
    // and how often the user typed or chose anything in the window: compared, to tell whether the
    // program set the bar or the user entered anything since.
    QStringList EditBarState() const;
    // What the edit bar holds typed or chosen and not confirmed is confirmed now, as on closing:
    // false when a number was refused or the confirmation was refused with a box (what was typed
    // stays, unconfirmed).
    bool ConfirmEditBar() { return confirmEditBarOnClose(); }
    // Return in that field runs the action (a field beside the panel: a scale, a search).
    void SetReturnKey(QWidget *field, std::function<void()> action);
    // The editor's confirm button: a click on it first checks the number field of the form that
    // has the focus (see CheckRealEntry); an entry it refuses stops the click.
    void GuardConfirmButton(QAbstractButton *button);
    // The grid losing the focus runs left (an editor whose receiver then listens for another code).
    void OnGridLeft(std::function<void()> left);
    // The field taking the focus runs the grid's enter callback (the receiver listens again).
    void ListenOnFocus(QWidget *field);
    // The window's rules: shown, it puts the panel's controls under the grid's columns (a string
    // grid's panel, see AlignPanelToGridColumns) and keeps them there when columns change; back
    // from another window, the grid's enter callback runs unless newButton is down (rows are
    // being added). Null panel or button: that rule is left out.
    void SetWindowRules(QWidget *panel, QAbstractButton *newButton);

    // The grid's popup menu (right click), named menuName, its items translated.
    QMenu *SetPopupMenu(const QString &menuName, const std::vector<TMenuItem> &items);
    // The grid's current row changing runs changed(row) (0 when none), guarded; it follows the
    // grid's model when the model is reset (a new selection model).
    void OnCurrentRowChanged(std::function<void(int row)> changed);

    // Rows dragged onto the grid: accepts decides as they enter, move and drop (an accepted drag
    // shows the drop; another is refused), and an accepted drop runs drop (guarded).
    void AcceptDrops(std::function<bool(const QMimeData *)> accepts, std::function<void(const QMimeData *)> drop);
    // Rows dragged from the points book's grid (see DecodePointsBookRows): drop takes their rows.
    void AcceptPointsBookDrops(std::function<void(const std::vector<int> &rows)> drop);

    // --- panel -------------------------------------------------------------------------------
    void BindPanel(QLabel *rowLabel, std::vector<TPanelField> fields);
    // Fills every bound field from its column of the row, and the row label.
    void ShowRow(int row, int count, const std::function<QString(int column)> &cell) const;
    // What the bound field of a column holds: its text (a list: the item shown), or its number
    // (a number field's value, its range applied as the field applies it; 0 for no number).
    QString PanelText(int column) const;
    double PanelValue(int column) const;
    // The CAD cursor's point into the bound fields of three columns (-1: that coordinate is
    // left out): a number field takes the value, another field its text with 3 decimals.
    void ShowPoint(const TCadPoint &at, int columnX, int columnY, int columnZ) const;
    // The row label alone: "row/count".
    void ShowRowNumber(int row, int count) const;
    // No row to show: the bound fields empty (a number field 0, a list its first item) and no
    // row label, so nothing of a row gone (deleted, of another axis or project) stays under the grid.
    void ClearPanel() const;

    // --- CAD link ----------------------------------------------------------------------------
    // receiver: the hidden field the CAD window sends its codes to as key presses; each code
    // runs onCode (guarded). With drawingFile, cadDrawingReplaced opens that file again (after
    // reading the cursor, as with every code) instead of reaching onCode.
    void BindCad(QLineEdit *receiver, TCadSource cad, TCheck check, std::function<void(int code)> onCode,
                 std::function<QString()> drawingFile = {});
    kelvast::IComKelvast *Cad() const;
    // The CAD cursor's position (get_XW, get_YW, get_ZW); zeros without a CAD window.
    TCadPoint ReadCursor() const;
    void MoveCursor(const TCadPoint &at) const;
    // Registers the receiver for the code, when there is a CAD window and the receiver is on.
    // Listening never touches a running input: while this editor's point input runs, the
    // receiver listens for the code the input's points come with, whatever code was asked (a
    // field's focus, a page, the points book shown or hidden). With no input of its own running,
    // an input's code (see DeclareInputCodes) is listened for by nobody: it is left as it was.
    void Listen(int code) const;
    // The codes the editor's point inputs send their points with (the Start...Input calls add
    // theirs too). Such a code reaches the editor only as a point of its own running input: one
    // that comes while no such input runs (no input step the user started) is dropped before the
    // editor's handler, so it reaches no row.
    void DeclareInputCodes(std::initializer_list<int> codes) const;
    // The running input's next points come with another code (a trace's second end): the
    // receiver listens for it, and its points stay the input's. Nothing when no input of this
    // editor runs.
    void NextPointCode(int code) const;
    // The editor's CAD switch: on enables the receiver (and, with focusGrid, gives the grid the
    // focus) and listens for code; off gives up the CAD input the editor runs (as when its window
    // goes away: the editor is told its end, a new row swept, a row's change left as filed), then
    // unregisters and disables the receiver. The CAD cursor follows.
    void SwitchCad(bool on, bool focusGrid, int code) const;
    // The CAD window's receiver let go (a list opening its rows' window, closing): unregistered,
    // unless another window's point input runs, whose points stay its own.
    void LetReceiverGo() const;
    // On closing: unregisters the receiver, disables it and hides the CAD cursor.
    void ReleaseCad() const;
    // The editor's CAD switch ("cad_butt", a two-state button of the form, found on construction;
    // SetCadSwitch names another). This is the one place that decides what a switch that is off
    // means, in every editor: no point input starts (StartNewRowsInput ...) and no code the CAD window
    // sends reaches the editor, but the drawing the CAD window replaced is opened again.
    void SetCadSwitch(QAbstractButton *button);
    bool CadSwitchedOff() const;
    // The CAD window's point input into the receiver (Inizia_Input_Punti) starts in one of three
    // ways, each saying where its points may go; there is no other. In each: the snap, the mouse
    // shape, how many points, the code they come with, the command's name and its prompts
    // ("first|next"). Nothing happens without a CAD window or with the CAD switch off; true when
    // the input started (or would have, without a CAD window). While a point of the input is
    // handled (its code), the row a confirmation writes (TargetRow) is the row the point was
    // given (PointRow, PartRow, RowInputPoint) or none: a point never reaches "the current row"
    // on its own.
    //
    // A run of new rows ("Nuovo"): each point's row comes from PointRow (PartRow for a row of
    // several points).
    bool StartNewRowsInput(int snap, int mouseShape, int points, int code, const QString &command, const QString &prompts) const;
    // A command of the editor's own whose points write no row (a selection window, a shift's or a
    // rotation's points, an element's information, a new section of another list): its points
    // are given no row, so a confirmation they run writes none.
    bool StartCommandInput(int snap, int mouseShape, int points, int code, const QString &command, const QString &prompts) const;
    // Ends the CAD window's running point input (Enter_Sequenza_Input); a row's own input
    // (StartRowInput) ends with it (TRowLife::EndRowInput).
    void EndPointInput() const;
    // A pick input that changes the current row on purpose ("Modifica", a double click): the CAD
    // window's point input bound to that row (TRowLife::StartRowInput, `points` its parts):
    // another row chosen by the user ends it, ended running (the editor ends its CAD input as at
    // the CAD window's end of it), the row as filed; a redraw or a reorder keeps it on its row.
    // Every point of it takes its row from RowInputPoint. False when no input started (the CAD
    // switch off).
    bool StartRowInput(int snap, int mouseShape, int points, int code, const QString &command, const QString &prompts,
                       std::function<void()> ended);
    // The row a point of the row's own input goes into (TRowLife::RowInputPoint), made current
    // and shown again where it moved; 0: the input ended, the point goes into no row.
    int RowInputPoint();
    // The CAD input the CAD window runs now is this editor's: a command the editor started
    // itself (the Start...Input calls note their own). It stays the editor's until EndPointInput, the CAD
    // window's end of the input (cadInputDone, cadPointsExtracted) or another editor's input.
    // The editor's window going away (closed however, or hidden by the program) gives it up
    // (Esci_Sequenza_input), so no prompt of a closed window waits in the CAD window.
    void OwnCadInput() const;
    bool OwnsCadInput() const;
    // The CAD window shows the drawing again: zoomed to all (Zoom_ex) or redrawn (Ridisegna).
    void RedrawCad(bool zoom) const;
    // The CAD window replaced its drawing: the editor's drawing file is opened again.
    void ReopenDrawing(const QString &file) const;
    // A pick in the CAD window: the row found (1..count) becomes current through select, as the
    // user's choice (TRowLife::Choose), and the CAD cursor moves to where that row is drawn.
    // False when no row was found.
    bool SelectPicked(int row, int count, const std::function<void(int row)> &select,
                      const std::function<TCadPoint(int row)> &drawnAt) const;

    // A row drawn as one CAD group, drawn again: its old group (when any) is erased and, unless
    // eraseOnly, an empty block named blockName on the layer is opened and closed in its place.
    // Returns the new group (0: none). With suspend, the sheet is not updated meanwhile (and is
    // updated again whatever way the drawing ends).
    std::int32_t RedrawGroupAsBlock(std::int32_t group, bool eraseOnly, bool suspend, const QString &blockName, int layer) const;
    // A row's drawing again, in place of its old group: with suspend the sheet is not updated
    // meanwhile (and is updated again whatever way the drawing ends); the old group (when any)
    // is erased, then draw runs. Nothing happens without a CAD window.
    void RedrawGroup(std::int32_t group, bool suspend, const std::function<void(kelvast::IComKelvast &cad)> &draw) const;
    // The editor's listing into the project's archive under title, and, with a CAD window, its
    // drawing saved as dxf and added to the project's drawings (on closing with changes).
    void StoreListingAndDrawing(const QString &projectFile, const QString &title, const QStringList &listing,
                                const QString &dxf) const;
    // The group of blockName nearest the point (the CAD window's pick); 0 without a CAD window.
    std::int32_t PickedGroup(const TCadPoint &at, const QString &blockName) const;

    // --- questions ---------------------------------------------------------------------------
    // The first and last selected rows (1-based), else the current row twice.
    std::pair<int, int> SelectedRange(int current) const;
    // Asks question + " " + first + " ; " + last + "?  " (Yes/No, warning); true for Yes.
    // On No, a new row open while "Nuovo" is raised (the input that filled it ended) is swept.
    bool AskDeleteRows(const QString &question, int first, int last, bool asQuestion = false) const;
    // Asks for the selected range (see AskDeleteRows) and on Yes runs remove(first, last) under
    // the wait cursor; the rows' life then shows the row now current in the edit bar, or none
    // (TRowLife::Removed). False when there was no row or the user said No. letGo, given, runs
    // after the Yes and before remove: false keeps every row (a window open on a row's parent
    // stayed, see TParentRows::LetGo).
    bool DeleteSelectedRows(int current, int count, const QString &question, const std::function<void(int first, int last)> &remove,
                            bool asQuestion = false, const std::function<bool(int first, int last)> &letGo = {}) const;
    // The usual close query: the grid takes the focus (a panel field still editing gives it up
    // and commits), the pending messages pass, and the grid must still have it.
    bool GridKeepsFocus() const;
    // The window's close: query decides, then close runs, each guarded; the window closes only
    // when query said yes and close returned.
    void GuardClose(QCloseEvent *event, const std::function<bool()> &query, const std::function<void()> &close) const;
    // The same with the save question: once query said yes, ask gives the answer (Discard when
    // nothing is asked), asked while the window may still stay: Annulla (Keep) keeps it open as
    // it was; any other answer goes to close, which saves first (SaveOnAnswer) and answers false
    // when the save failed: the window then stays open as it was, and the next close asks again.
    void GuardSaveClose(QCloseEvent *event, const std::function<bool()> &query, const std::function<TSaveAnswer()> &ask,
                        const std::function<bool(TSaveAnswer)> &close) const;
    // "Vuoi salvare le modifiche ?" (translated, Sì / No / Annulla). An editor asks it before it
    // lets anything of its window go, so that Annulla keeps the window as it was.
    TSaveAnswer AskSaveChanges(bool asQuestion = false) const;
    // Another parent chosen while the window stays: its edit bar confirmed first (as on closing,
    // while the window is shown), then the save question (see foundation::LetParentGo). True:
    // the window may take the other parent, its CAD input given up (the editor told as when the
    // CAD window ends it); false: everything kept, the choosers put back.
    bool LetParentGo(const TParentSwitch &parent);
    // A redraw ("Ritraccia", a zoom) that goes through the rows: a new row current before it
    // (a row being entered, maybe holding the first of its points), or the row of a row's own
    // input (StartRowInput, maybe holding some of its points in the edit bar), is current again
    // after it, and the edit bar shows what it showed, the user's typing still unconfirmed.
    void KeepNewRowThrough(const std::function<void()> &redraw);
    // What the window drew of its rows is drawn again as its file holds them once the user gave
    // the changes up: the save question answered No on closing (GuardSaveClose) or with another
    // parent chosen (LetParentGo, after the parent's own discard). Runs before the window lets its
    // CAD link go or takes the other parent; nothing runs when no question was asked.
    void OnChangesGivenUp(std::function<void()> redrawFromFile);
    // The save question of a window that closes through a handler of its own: ask's answer,
    // the rows drawn again from the file first when it was a No to a question asked.
    TSaveAnswer AskOrGiveUp(const std::function<TSaveAnswer()> &ask) const;

    // --- columns -----------------------------------------------------------------------------
    // Every column as wide as its widest text (heading translated, cells as shown) with room
    // for the cell's margins, and never narrower than its minimum; hidden columns stay as they
    // are. The longest texts of a
    // column are measured, not all, so a long grid costs little.
    void FitColumns(const std::vector<int> &minimumWidths) const;
    // Fits them now and again whenever the grid's rows change (once per turn of the event
    // loop, however many rows changed): for grids over a model that many places refresh.
    void KeepColumnsFitted(std::vector<int> minimumWidths);
    // Where a column of the grid lies in the panel's coordinates: left edge and width.
    std::pair<int, int> ColumnInPanel(int column, const QWidget *panel) const;
    // Puts field c under column c, as wide as it, 2 pixels below the panel's top and 2 above
    // its bottom (a panel that places its fields itself).
    void AlignPanelFields(QWidget *panel, const std::vector<QWidget *> &fields) const;
    // Makes the row current through the grid, so the grid's current-row handler runs; when the
    // grid already has it current, changed(row) runs instead. setRow is the grid's own setter.
    // The insert key of an editor whose new-row button stays down while rows are added: when
    // the button is up, it goes down and insert runs; when down, nothing happens.
    static void InsertOnce(QAbstractButton *newButton, const std::function<void()> &insert);
    // The field holding a new row's proposed value takes the focus with its whole text
    // selected, so what is typed replaces the proposal instead of being appended to it.
    static void FocusProposal(QLineEdit *field);
    static void GoToRow(int row, int gridRow, const std::function<void(int)> &setRow, const std::function<void(int)> &changed);

    // --- a string grid over a list of the editor's own ----------------------------------------
    // The grid (a TStringGrid) shows rows 0 (the headings) to `rows` from cell(column, row);
    // the current row stays where it still is a data row; no signal of the grid fires; the
    // columns are fitted.
    void ShowList(int rows, int columns, const std::function<QString(int column, int row)> &cell,
                  const std::vector<int> &minimumWidths);

    // A list of named rows the editor keeps itself (rows 1..count, row 0 the headings), each
    // drawn as one CAD group: what the piece needs to show it and to mirror its current row.
    struct TListBinding {
        int columns = 0;
        std::function<int()> count;
        std::function<QString(int column, int row)> cell;
        std::vector<int> minimumWidths;
        std::function<void(int row)> mirror; // the editor's panel from a data row
        std::function<bool(int row)> isNew;  // a row inserted and not yet confirmed
        std::function<bool()> sweep;         // every such row out of the list; true when any went
        std::function<void()> clear;         // the editor's panel with no row to show
    };
    // Binds the list and runs its rows' life (RowLife) over it.
    void BindList(TListBinding list);
    // The bound list again (see ShowList above).
    void ShowList();
    // One row's cells again, after the editor wrote them into its list; columns fitted.
    void ShowListRow(int row);
    // Makes the row current without the grid's signals and mirrors it when it is a data row.
    void SelectListRow(int row);
    // A new row after the row chosen (after the last when none is current; see TRowLife::Open):
    // insertAfter puts it into the list and answers it; the list is shown again and the row made
    // current. Returns it.
    int InsertListRow(const std::function<int(int after)> &insertAfter);
    // Asks for the selected rows (see DeleteSelectedRows) and on Yes runs remove(first, last);
    // the list is shown again and the row now current mirrored, or the panel cleared when none is
    // left. False when there was no row or the user said No.
    bool DeleteListRows(const QString &question, const std::function<void(int first, int last)> &remove,
                        const std::function<bool(int first, int last)> &letGo = {});
    // A pick in the CAD window: the group of blockName nearest the point; when there is one, its
    // row (rowOfGroup, 0 for none) becomes current, as the user's choice, and the CAD cursor goes
    // to cursor.
    void SelectPickedGroup(const TCadPoint &at, const QString &blockName, const std::function<int(std::int32_t head)> &rowOfGroup,
                           const TCadPoint &cursor);
    // The same over several blocks, in order: the first whose nearest group is a row's makes that
    // row current and moves the CAD cursor to cursor; nothing changes when none is.
    void SelectPickedGroup(const TCadPoint &at, const QStringList &blockNames, const std::function<int(std::int32_t head)> &rowOfGroup,
                           const TCadPoint &cursor);
    // Every row in turn, row 1 made current first: each(row), the bar counting the rows done.
    void StepListRows(QProgressBar *bar, const std::function<void(int row)> &each);
    // The list drawn again, every row as its group (the redraw button): the pending messages
    // pass; with rows, each(row) runs for every row in turn (StepListRows) while RedrawingList()
    // holds, then the CAD window shows the drawing again (RedrawCad(zoom)).
    void RedrawListRows(QProgressBar *bar, bool zoom, const std::function<void(int row)> &each);
    // RedrawListRows is drawing the rows.
    bool RedrawingList() const { return m_redrawingList; }
    // The popup of a list editor's own actions, named menuName, at the point of `on`.
    void PopUp(const QString &menuName, const QList<QAction *> &actions, QWidget *on, const QPoint &at) const;

    // --- a string grid over a row store ------------------------------------------------------
    // The grid (a TStringGrid) shows the store; changed runs after every change of the rows the
    // piece makes (an editor's cached records are dropped there). The store's rows live through
    // RowLife (blank rows are its new rows).
    void BindRows(TGridRows *rows, std::vector<int> minimumWidths, std::function<void()> changed = {});
    // The bound row store as the rows' life sees it (what BindRows binds): an editor whose store
    // keeps more beside the rows replaces the members that must keep it in step.
    TRowStore StoreOfRows();
    // The whole store again, columns fitted.
    void ShowRows();
    // One row's cells again, after the editor wrote them into the store.
    void ShowRowCells(int row);
    // The grid's current data row, 0 when none.
    int CurrentRow() const;
    // The row a confirmation writes (TRowLife::Target): the current row, new rows other than it
    // given up first. The grid's current row while no life is bound.
    int TargetRow();
    // Makes the row current without the grid's signals; a data row is then mirrored (mirror).
    void SelectRow(int row, const std::function<void(int row)> &mirror);
    // A blank row after the row chosen (TRowLife::Open), made current and counted in the row
    // label. Returns it.
    int InsertBlankRow();
    // The row a point of the CAD window's input of new rows goes into (TRowLife::PointRow): the
    // new row open for it, else a new row after the row the user chose, where opened(row) shows
    // the editor's proposal. Every editor's point handler takes its row here before it writes.
    int PointRow(const std::function<void(int row)> &opened = {});
    // Sweeps the blank rows (TRowLife::Sweep): the current row stays (where it went); a blank
    // current row (a new row given up) gives way to the row it was opened after, which the panel
    // then shows (through the current-row handler, else from the store). False when none went.
    bool SweepBlankRows();

    // --- the rows' life ------------------------------------------------------------------------
    // The life of the rows (see RowLife.h) over the editor's store: bound by BindRows and
    // BindList, or by the editor for rows it keeps otherwise. Binding again replaces it.
    TRowLife &BindRowLife(TRowStore store);
    // Null until bound.
    TRowLife *RowLife() const { return m_life; }
    // The grid shows the store: the keys as headings, every row's cells; the current row is
    // kept where it can be. No signal of the grid fires.
    static void ShowRows(TStringGrid &grid, const TGridRows &rows);
    // The cells of one row again, after the store changed them.
    static void ShowCells(TStringGrid &grid, const TGridRows &rows, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A field of the edit bar: what the program last put into it and what the user did since.
    struct TEditBarField {
        QWidget *field = nullptr;
        std::size_t confirm = 0; // index into m_returnKeys
        QString shown;           // the text the program last set (line edits)
        QString typed;           // the user's text, as it stands
        bool edited = false;     // typed or chosen by the user since the program last set it
    };
    void watchEditBar(QWidget *field, std::size_t confirm);
    bool fieldPending(const TEditBarField &f) const;
    void forgetEditBar() const;
    // Counts the user's typing and choices in every field of the window (EditBarState).
    void watchEntries() const;
    // Confirms what the edit bar holds unconfirmed (see SetConfirmKeys); false keeps the window open.
    bool confirmEditBarOnClose();
    void endCadInputOnClosing() const;
    // What the running input's points may write (see StartNewRowsInput).
    enum class TInputKind { None, NewRows, Row, Command };
    // The CAD window's point input started into the receiver, of that kind (a row's own input is
    // left alone: StartRowInput binds it first).
    void beginCadInput(TInputKind kind, int snap, int mouseShape, int points, int code, const QString &command,
                       const QString &prompts) const;
    bool startPlainInput(TInputKind kind, int snap, int mouseShape, int points, int code, const QString &command,
                         const QString &prompts) const;
    // A code the CAD window sent is a point of this editor's running input.
    bool isInputPoint(int code) const;
    // This editor's point input runs in the CAD window.
    bool ownInputRuns() const;
    // One of the codes the editor's inputs send their points with.
    bool isInputCode(int code) const;
    // The CAD input this editor owns given up (Esci_Sequenza_input) and the editor told its end.
    void giveUpCadInput() const;
    // Another editor's point input runs, its window shown: its receiver stays the CAD window's.
    bool anotherInputRuns() const;

    QWidget *m_form;
    QTableView *m_grid;
    mutable std::vector<TEditBarField> m_editBar;
    unsigned long m_gridChanges = 0; // changes of the grid's rows, counted while an edit bar is watched
    bool m_watchingGrid = false;
    // The grid's viewport while drops are taken: compared, never called, as the grid may be
    // half destroyed when its last events pass the filter.
    QPointer<QObject> m_dropViewport;
    // The form's own type when the focus-loss step was given.
    const QMetaObject *m_leftFormType = nullptr;
    // The form's own type when the CAD link was bound.
    const QMetaObject *m_cadFormType = nullptr;
    QWidget *m_returnField = nullptr;
    std::function<void()> m_insert, m_remove, m_enter, m_left;
    std::function<void()> m_givenUp; // the rows drawn again from the file after a No
    QString m_insertText, m_removeText;
    std::vector<std::pair<QWidget *, std::function<void()>>> m_returnKeys;
    std::vector<QWidget *> m_focusFields;
    std::vector<QObject *> m_confirmButtons;
    std::function<bool(const QMimeData *)> m_acceptsDrop;
    std::function<void(const QMimeData *)> m_drop;
    QWidget *m_alignedPanel = nullptr;
    TGridRows *m_rows = nullptr;
    std::function<void()> m_rowsChanged;
    std::function<void(int row)> m_rowMirror; // the editor's current-row handler, when given
    QAbstractButton *m_newButton = nullptr;
    QLabel *m_rowLabel = nullptr;
    std::vector<TPanelField> m_panel;
    QLineEdit *m_receiver = nullptr;
    QAbstractButton *m_cadSwitch = nullptr;
    TCadSource m_cad;
    TCheck m_check;
    std::function<void(int)> m_onCode;
    std::function<QString()> m_drawingFile;
    std::vector<int> m_minimumWidths;
    TListBinding m_list;
    std::function<int(int after)> m_listInsert; // the insertion InsertListRow runs
    TRowLife *m_life = nullptr;
    mutable TInputKind m_inputKind = TInputKind::None;
    mutable int m_inputCode = -1;
    mutable std::vector<int> m_inputCodes; // every code an input of the editor sends its points with
    mutable unsigned long m_userEntries = 0; // the user's keys in any field of the window
    mutable QSet<QObject *> m_entryFields;   // the fields whose keys are counted
    bool m_redrawingList = false;
    bool m_fitPending = false;
};

} // namespace foundation
