// The life of a list window's rows, one piece every list window goes through whatever holds its
// rows (see docs/grid-editor.md):
// - a new row opens after the row the user chose (after the last when none is chosen);
// - a new row given up in any way (its blank row swept: "Nuovo" raised, another row chosen by the
//   user, the CAD input ended, a chooser closed) gives way to the row it was opened after, which
//   is current and shown in the edit bar; a row the user chose instead stays current;
// - a point of the CAD window's input of new rows goes into a row opened for it, never into a
//   row the user chose or a redraw made current (PointRow);
// - a row that takes several points (a trace's two ends, an edge's two vertices) is a new row
//   until its last point is in: every way its input ends sweeps it, and a later point never
//   completes another row (PartRow);
// - a pick input that changes one row on purpose ("Modifica", a double click) belongs to the row
//   it started on (StartRowInput): another row chosen by the user ends it, the row as filed; a
//   redraw or a reorder keeps it on its row; its points never go into another row (RowInputPoint);
// - a point of the CAD window reaches a row only through PointRow, PartRow or RowInputPoint:
//   while a point is handled (TPointTurn), the row a confirmation writes (Target) is the row the
//   point was given, or none;
// - after a deletion the edit bar shows the row now current, or nothing when none is left;
// - a confirmation writes the current row: the edit bar always shows the row it writes, also
//   after a command changed the rows without it ("Trasla", "Inverti", "Ordina", a redraw, an
//   import): whenever the grid's rows change outside the piece, the current row is shown again
//   once the change is done (a new row's proposal and the points a row input holds stay).
// The editor hands over its store as a few functions (TRowStore) and calls the piece where its
// handlers open, give up, confirm and delete rows.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <utility>

namespace foundation {

class TGridEditor;

// What holds a window's rows, as the piece sees it. Rows count from 1.
struct TRowStore {
    std::function<int()> count;
    // A row opened and not yet confirmed.
    std::function<bool(int row)> isNew;
    // Whether any row is new, where the store knows it without reading every row (a sweep with
    // none then reads no row). Optional.
    std::function<bool()> anyNew;
    // Takes every new row out of the store; true when any went.
    std::function<bool()> sweep;
    // A new row after `after` (1..count) into the store; answers it (0: none was opened).
    std::function<int(int after)> open;
    // The grid shows the store again; none of the grid's handlers runs.
    std::function<void()> refresh;
    // The edit bar shows the data row (the editor's current-row handler).
    std::function<void(int row)> show;
    // No row: the edit bar empty. Left out: the grid editor's bound panel cleared.
    std::function<void()> showNone;
    // The current row where the editor keeps one of its own. Left out: the grid's.
    std::function<int()> current;
    // The row made current where the editor keeps it, besides the grid (0: none). Optional.
    std::function<void(int row)> setCurrent;
    // A row holding some of its points (PartRow) was given up for a row the user chose, the
    // input going on: the editor asks for the first point of a new row again. Optional.
    std::function<void()> halfGivenUp;
};

class TRowLife : public QObject
{
    Q_OBJECT

public:
    // Watches the grid of the editor: a row chosen while a new row is open gives the new row up
    // (swept once the choice is done).
    TRowLife(TGridEditor &editor, TRowStore store);

    int Current() const;
    int Count() const;
    // New rows given up first (Sweep), then a new row after the current one (after the last
    // when none is current), made current and counted in the row label: the editor shows its
    // proposal. Answers the new row, 0 when the store opened none.
    int Open();
    // Every new row swept. A new row that was current is given up: the row it was opened after is
    // current and shown in the edit bar (none left: the bar empty). Another current row keeps its
    // place among the rows that stay, and the edit bar what it holds. False when no row went.
    bool Sweep();
    // The row a confirmation writes: the current row, once the new rows other than it went (and
    // shown again where the rows changed under it and the bar was not shown since).
    // While a point of the CAD window is handled (TPointTurn): the row the point was given
    // (PointRow, PartRow, RowInputPoint), made current, or 0 when it was given none.
    int Target();

    // A point of the CAD window's input being handled: the grid editor holds one while the
    // editor's code for it runs. A point is given a row only by PointRow, PartRow or
    // RowInputPoint; a confirmation it runs writes that row or none, never the row that
    // happens to be current.
    class TPointTurn
    {
    public:
        explicit TPointTurn(TRowLife &life) : m_life(life), m_outer(std::exchange(life.m_turn, true)), m_row(std::exchange(life.m_turnRow, 0)) {}
        ~TPointTurn()
        {
            m_life.m_turn = m_outer;
            m_life.m_turnRow = m_row;
        }
        TPointTurn(const TPointTurn &) = delete;
        TPointTurn &operator=(const TPointTurn &) = delete;

    private:
        TRowLife &m_life;
        bool m_outer;
        int m_row;
    };
    // Rows from `first` on were deleted from the store: the grid shows it again, the row that took
    // the place of `first` (else the last left) is current and shown in the edit bar, or the bar is
    // empty when no row is left.
    void Removed(int first);
    // The current row shown in the edit bar again (none: the bar empty).
    void ShowCurrent();
    // The row a point of the CAD window's input of new rows goes into (a point picked or typed
    // there): the new row open for it, made current again where the current row moved away
    // without the user's choice (a redraw going back to the first row); when there is none (the
    // user chose another row instead, with the mouse, the arrow keys or a pick, and the new row
    // went), a new row after the current one (Open). Where the current row was another,
    // opened(row) runs so that the editor shows its proposal there before the point goes in.
    // Never a row that was not opened for the point; 0 when the store opened none.
    int PointRow(const std::function<void(int row)> &opened = {});
    // select makes a row current as the user's choice (a pick in the drawing): a new row open
    // is given up as for a click in the grid. Other selections the editor makes (a redraw that
    // goes back to the first row, a row shown after a confirmation) give no new row up.
    void Choose(const std::function<void()> &select);

    // A row that takes several points of the CAD window, one part each (a trace's two ends, an
    // edge's two vertices). Part 1 goes into the row PointRow answers; every later part into that
    // same row, made current again where a redraw moved away, as long as it is open: 0 when the
    // user gave it up meanwhile (another row chosen, the input ended), so the point completes no
    // other row and the editor starts its input over. The row stays new, and every sweep takes it
    // out, until Complete says its last part is in.
    int PartRow(int part, const std::function<void(int row)> &opened = {});
    void Complete();
    // The row holding some of its parts, not all (0: none).
    int HalfMadeRow() const;
    // A row opened and not confirmed, or holding some of its parts.
    bool IsNew(int row) const { return isNew(row); }
    // The row current again, its handlers not run and the edit bar left as it is (a redraw that
    // went to another row gives the open row back).
    void Resume(int row) { place(row, false); }

    // --- a pick input that changes one row on purpose ("Modifica", a double click) ------------
    // The input belongs to `row` (0: the row current now) until it ends, wherever that row goes:
    // a redraw that makes another row current, or a reorder (RowsMoved), keeps it on its row.
    // `parts`: the points it takes (a trace's two ends, an edge's two vertices); the editor holds
    // the points in the edit bar and writes the row once the last is in. The user choosing
    // another row (a click or the arrow keys in the grid, a pick in the drawing, Choose) ends it
    // once the choice is done: the input is forgotten and `ended` runs (the editor ends its CAD
    // input), the row staying as filed. Starting any other input ("Nuovo": Open, another
    // StartRowInput) forgets it without `ended`.
    void StartRowInput(int parts, std::function<void()> ended, int row = 0);
    // A point of the running row input: the row it goes into, made current again and shown in
    // the edit bar where a redraw or a reorder moved the current row away; counted as one of the
    // input's parts. 0 when no row input runs (it ended, or a choice of the user's ended it): the
    // point goes into no row.
    int RowInputPoint();
    // The row the running row input belongs to (0: none).
    int InputRow() const { return m_input.row; }
    // The row input ended (its last point in, Esc, the editor's own end): forgotten, `ended` not
    // run. A row that took some of its points and not all is shown again as filed where it is
    // current (the points held in the edit bar go).
    void EndRowInput();
    // Every row moved by a command of the editor's own ("Inverti"): where(row) answers the place
    // of the row that stood at `row` (0: gone). A row input follows its row; a row gone ends it.
    void RowsMoved(const std::function<int(int row)> &where);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The row current in the grid and the editor, its handlers not run; shown in the edit bar when
    // `show`, else only counted in the row label.
    void place(int row, bool show);
    void watchGrid();
    void chosen(int row);
    // The sweep of a choice of the user's (see chosen).
    void sweepChosen();
    bool isNew(int row) const;
    // The row input ended by a choice of the user's (see StartRowInput).
    void endRowInputChosen();
    // The grid's rows changed: outside the piece's own changes, the current row is shown again
    // once the change is done (see showAfterChange).
    void rowsChanged();
    void queueShow();
    void showAfterChange();
    // The row given to the point being handled (see TPointTurn).
    int given(int row);

    struct TRowInput {
        int row = 0;   // the row it belongs to, 0: none
        int parts = 1; // the points it takes
        int taken = 0; // the points it took
        unsigned id = 0;
        std::function<void()> ended;
    };
    TGridEditor &m_editor;
    TRowStore m_store;
    bool m_opened = false;
    int m_openRow = 0;       // the new row Open answered, while m_opened
    int m_partRow = 0;       // the row holding some of its parts (PartRow), until complete or swept
    bool m_userTurn = false; // a mouse press or a key in the grid, or a pick, is being handled
    bool m_busy = false;
    bool m_sweepQueued = false;
    TRowInput m_input;
    unsigned m_inputIds = 0;
    bool m_inputEndQueued = false;
    QMetaObject::Connection m_watch;
    bool m_turn = false;       // a point of the CAD window is being handled
    int m_turnRow = 0;         // the row it was given
    bool m_showQueued = false; // the rows changed outside the piece: the current row shown again
    bool m_showing = false;    // the current row being shown again
    QStringList m_barAtChange; // what the edit bar showed when the rows changed
    bool m_changedHidden = false; // the rows changed while the window was hidden: shown again with it
    const QMetaObject *m_formType; // the window's own type, while it stands
};

} // namespace foundation
