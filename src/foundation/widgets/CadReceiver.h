// The CAD receiver of a vertex-style editor (see docs/grid-editor.md): which code the receiver
// listens for, the CAD window's point input into it, and the switch that turns each code the
// CAD window sends into the editor's row. The editor keeps its columns and its row finder and
// hands them over as callbacks; the CAD calls go through its TGridEditor (its receiver, its
// CAD window, its status check).
#pragma once

#include "foundation/widgets/GridEditor.h"

#include <cstdint>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QString;

namespace foundation {

class IPointsBook;

class TCadReceiver
{
public:
    // What each code does to the editor's rows (an empty callback: the code does nothing).
    struct TRows {
        std::function<void(const TCadPoint &at)> point; // a point of the running input (or a confirmation)
        std::function<void(const TCadPoint &at)> pick;  // a click while no input runs
        std::function<void()> sweep;                    // the input ended while it added rows: blank rows go
        std::function<void()> done;                     // the input ended
        std::function<bool()> ready;                    // codes are taken only while it holds (empty: always)
        std::function<IPointsBook *()> book;            // the points book that picks first (empty: none)
        // A new row opened for a point of a run of new rows, the one open having been given up
        // for another row (TGridEditor::PointRow): the editor shows its proposal there.
        std::function<void(int row)> opened = {};
    };

    // pointCode: the code the input's points come with; pickCode: the code of a plain click.
    explicit TCadReceiver(TGridEditor &editor, int pointCode = cadPoint, int pickCode = cadPick);

    // The editor's CAD link (TGridEditor::BindCad) with this receiver taking its codes (see
    // Receive); the drawing the CAD window replaced is opened again from the program's ".WCP".
    void BindCad(QLineEdit *receiver, TGridEditor::TCadSource cad, TGridEditor::TCheck check, TRows rows);

    // The point input runs (its points become rows).
    bool Inputting() const { return m_inputting; }
    // The input was started once for a run of new rows (see StartOnce).
    bool Running() const { return m_running; }
    // No input, no run of new rows.
    void Reset();

    // The code the receiver listens for: the point code while the input runs, else the pick code.
    int Code() const { return m_inputting ? m_pointCode : m_pickCode; }
    void Listen() const;
    // Listens for the point code whatever the mode (a list editor whose grid lost the focus
    // takes the CAD window's Return as a confirmation).
    void ListenForPoint() const;
    // The editor's CAD switch (the grid takes the focus), listening for Code().
    void SwitchCad(bool on) const;
    // The editor's CAD switch button: a click switches the CAD link as the button now stands
    // (SwitchCad), the handler running in the editor's window.
    void BindSwitch(QAbstractButton *button);
    // SwitchCad as the bound button stands (the editor shown or activated again); nothing
    // without a bound button.
    void SyncSwitch() const;
    // The bound switch is off: no input starts and no code is taken (see Receive).
    bool SwitchedOff() const;

    // The CAD window's point input (snap -1: the mouse shape, how many points, the command's name
    // and its prompts "first|next"; the points come with the point code) starts in one of two
    // ways, each giving its points their row. StartRowInput: a pick input that changes the
    // current row on purpose ("Modifica", a double click); the input belongs to that row
    // (TGridEditor::StartRowInput). Another row chosen by
    // the user ends it as the CAD window's end does (done runs), the row as filed; a redraw or a
    // reorder keeps it on its row, and each point goes into that row, made current again
    // (point runs there), or nowhere once the input ended.
    void StartRowInput(int mouseShape, int points, const QString &command, const QString &prompts);
    // StartOnce: the input of a run of new rows, each point into the row opened for it
    // (TGridEditor::PointRow); nothing when the run already started. Neither
    // starts anything while the bound switch is off.
    void StartOnce(int mouseShape, int points, const QString &command, const QString &prompts);
    // Ends the input: the mode goes back to picks, the pending messages pass, the CAD window's
    // input ends (Enter_Sequenza_Input) and the receiver listens for picks again.
    void EndInput();

    // A pick callback for rows drawn each as a group of blockName: the row of the group nearest
    // the click (rowOfGroup; a row outside 1..count is none) becomes current through select, and
    // the CAD cursor stays at the click.
    std::function<void(const TCadPoint &at)> SelectGroupRow(const QString &blockName, std::function<int(std::int32_t group)> rowOfGroup,
                                                            std::function<int()> count, std::function<void(int row)> select) const;

    // A code from the CAD window, while the rows are ready and the bound switch is not off: the
    // cursor is read, the points book (when there is one) picks its point first (the pick code),
    // then the point code runs point (in a run of new rows, into the row opened for it:
    // TGridEditor::PointRow), the pick code pick, and the end of the input sweep (when the input
    // was adding rows) and done.
    void Receive(int code) const;

private:
    // The run of new rows' input (TGridEditor::StartNewRowsInput). Without a CAD window only the
    // mode changes.
    void startRunInput(int mouseShape, int points, const QString &command, const QString &prompts);

    TGridEditor &m_editor;
    int m_pointCode;
    int m_pickCode;
    bool m_inputting = false;
    bool m_running = false;
    bool m_rowInput = false; // the input is a row's own (StartRowInput)
    TRows m_rows;
    QAbstractButton *m_switch = nullptr;
};

} // namespace foundation
