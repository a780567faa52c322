#include "foundation/widgets/CadReceiver.h"

#include "foundation/core/IPointsBook.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QAbstractButton>

namespace foundation {

TCadReceiver::TCadReceiver(TGridEditor &editor, int pointCode, int pickCode)
    : m_editor(editor), m_pointCode(pointCode), m_pickCode(pickCode)
{
}

void TCadReceiver::BindCad(QLineEdit *receiver, TGridEditor::TCadSource cad, TGridEditor::TCheck check, TRows rows)
{
    m_rows = std::move(rows);
    // A receiver whose rows take an input (its end told) takes its point code from that input
    // alone; a list's receiver takes it as a confirmation (ListenForPoint).
    if (m_rows.done || m_rows.sweep)
        m_editor.DeclareInputCodes({m_pointCode});
    m_editor.BindCad(receiver, std::move(cad), std::move(check), [this](int code) { Receive(code); },
                     [] { return ProgramDataFile(QStringLiteral(".WCP")); });
}

void TCadReceiver::Reset()
{
    m_rowInput = false;
    m_inputting = false;
    m_running = false;
}

void TCadReceiver::Listen() const
{
    m_editor.Listen(Code());
}

void TCadReceiver::ListenForPoint() const
{
    m_editor.Listen(m_pointCode);
}

void TCadReceiver::SwitchCad(bool on) const
{
    m_editor.SwitchCad(on, true, Code());
}

void TCadReceiver::BindSwitch(QAbstractButton *button)
{
    m_switch = button;
    m_editor.SetCadSwitch(button);
    platform::handlers::connectHandler(button, &QAbstractButton::clicked, m_editor.Form(), [this] { SyncSwitch(); });
}

void TCadReceiver::SyncSwitch() const
{
    if (m_switch)
        SwitchCad(m_switch->isChecked());
}

bool TCadReceiver::SwitchedOff() const
{
    // The grid editor decides for every editor.
    return m_editor.CadSwitchedOff();
}

void TCadReceiver::startRunInput(int mouseShape, int points, const QString &command, const QString &prompts)
{
    // A switch that is off takes nothing from the CAD window: no input starts.
    if (!m_editor.StartNewRowsInput(-1, mouseShape, points, m_pointCode, command, prompts))
        return;
    m_rowInput = false;
    m_inputting = true;
    m_running = true;
}

void TCadReceiver::StartRowInput(int mouseShape, int points, const QString &command, const QString &prompts)
{
    // Ended by another row chosen: the editor ends its input as at the CAD window's end of it.
    if (!m_editor.StartRowInput(-1, mouseShape, points, m_pointCode, command, prompts, [this] {
            if (m_rows.done)
                m_rows.done();
        }))
        return;
    m_rowInput = true;
    m_inputting = true;
    m_running = false;
}

void TCadReceiver::StartOnce(int mouseShape, int points, const QString &command, const QString &prompts)
{
    if (m_running || SwitchedOff())
        return;
    startRunInput(mouseShape, points, command, prompts);
}

void TCadReceiver::EndInput()
{
    m_running = false;
    m_inputting = false;
    m_rowInput = false;
    platform::winmsg::letMessagesThrough();
    m_editor.EndPointInput();
    Listen();
}

std::function<void(const TCadPoint &at)> TCadReceiver::SelectGroupRow(const QString &blockName,
                                                                      std::function<int(std::int32_t group)> rowOfGroup,
                                                                      std::function<int()> count,
                                                                      std::function<void(int row)> select) const
{
    return [this, blockName, rowOfGroup = std::move(rowOfGroup), count = std::move(count), select = std::move(select)](const TCadPoint &at) {
        m_editor.SelectPicked(rowOfGroup(m_editor.PickedGroup(at, blockName)), count(), select, [at](int) { return at; });
    };
}

void TCadReceiver::Receive(int code) const
{
    if (m_rows.ready && !m_rows.ready())
        return;
    const TCadPoint at = m_editor.ReadCursor();
    if (IPointsBook *book = m_rows.book ? m_rows.book() : nullptr)
        book->Edit_ricevKeyPress(m_pickCode);
    if (code == m_pointCode) {
        // A point of a run of new rows goes into a row opened for it.
        if (m_running && m_rows.point && m_editor.PointRow(m_rows.opened) < 1)
            return;
        // A point of a row's own input goes into that row, or nowhere once it ended.
        if (m_rowInput && m_rows.point && m_editor.RowInputPoint() < 1)
            return;
        if (m_rows.point)
            m_rows.point(at);
    } else if (code == m_pickCode) {
        if (m_rows.pick)
            m_rows.pick(at);
    } else if (code == cadInputDone) {
        if (m_inputting && m_rows.sweep)
            m_rows.sweep();
        if (m_rows.done)
            m_rows.done();
    }
}

} // namespace foundation
