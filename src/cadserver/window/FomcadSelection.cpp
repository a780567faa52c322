// Selection steps: the one-pick selection of a plain click, the selection step a command waits
// on, window and crossing rectangles, and the selection buttons of the tool bar.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"

#include <QCoreApplication>
#include <QToolButton>

namespace kelvast {

using drawing::ClientCallbacks;
using drawing::TranslateText;

bool TFormcad::RequireSelection(const TAction &command)
{
    if (HasSelection())
        return true;
    ResetInput();
    StartSelectionStep();
    m_afterSelectionAction = command;
    return false;
}

void TFormcad::StartSelectionStep()
{
    m_selectionStep = 1;
    PushPrompt(TranslateText(QStringLiteral("Seleziona oggetti")) + QStringLiteral(" : "));
    m_snapActive = 0;
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { SelectionPickPoint(a, b, n); };
    m_keyAction = [this](int &key, int shift) { SelectionKeyAction(key, shift); };
}

void TFormcad::StartDeselectionStep()
{
    PushPrompt(TranslateText(QStringLiteral("Seleziona oggetti")) + QStringLiteral(" : "));
    m_snapActive = 0;
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &, const TRpoint &, int) { notAvailable(QStringLiteral("PickDeselect")); };
    m_keyAction = [this](int &key, int shift) { SelectionKeyAction(key, shift); };
}

void TFormcad::SelectionPickPoint(const TRpoint &, const TRpoint &, int)
{
    const uint8_t buttons = m_lastShift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    if (buttons == ssLeft) {
        if (m_clickSelects) {
            notAvailable(QStringLiteral("PickSelect"));
        } else {
            notAvailable(QStringLiteral("PickDeselect"));
            m_clickSelects = 1;
        }
    } else if (buttons == (ssLeft | ssShift)) {
        notAvailable(QStringLiteral("PickDeselect"));
    }
}

void TFormcad::SelectionKeyAction(int &key, int shift)
{
    switch (key) {
    case 13:
        if (m_pointAction)
            EndInputStep();
        break;
    case 87:
    case 70:
    case 119:
    case 102:
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if ((shift & (ssShift | ssAlt | ssCtrl)) == ssShift)
            StartWindowDeselection();
        else
            StartWindowSelection();
        break;
    case 67:
    case 73:
    case 99:
    case 105:
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        StartCrossingSelection();
        break;
    default:
        break;
    }
}

// The two corners of a selection rectangle, in a nested step; what the rectangle selects is
// the picking engine's, which this build does not have yet.
void TFormcad::startSelectionRectangle(const QString &command)
{
    if (m_nestedInput)
        EndInputStep();
    m_savedPrompts = m_prompts;
    m_prompts.clear();
    m_snapActive = 0;
    PushPrompt(TranslateText(QStringLiteral("Primo angolo finestra")) + QStringLiteral(" : "));
    PushPrompt(TranslateText(QStringLiteral("Secondo angolo finestra")) + QStringLiteral(" : "));
    StartNestedInput(rbRectangle, 2);
    m_pointAction = [this, command](const TRpoint &, const TRpoint &, int n) {
        if (n >= 2)
            notAvailable(command);
    };
    m_endAction = [this] { EndNestedInput(); };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

void TFormcad::StartWindowSelection()
{
    startSelectionRectangle(QStringLiteral("WindowSelect"));
}

void TFormcad::StartCrossingSelection()
{
    startSelectionRectangle(QStringLiteral("CrossingSelect"));
}

void TFormcad::StartWindowDeselection()
{
    startSelectionRectangle(QStringLiteral("WindowDeselect"));
}

void TFormcad::StartClickSelection(Qt::MouseButton, uint8_t shift)
{
    if (m_inputReceiver != 0 || !ClientCallbacks().IsEmpty(CadEventChannel::OnClientMouseDown) || m_inputActive)
        return;
    const TAction repeat = RepeatAction;
    const uint8_t state = shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    if (state == ssLeft) {
        ResetInput();
        RepeatAction = repeat;
        m_snapActive = 0;
        const QString prompt = TranslateText(QStringLiteral("Selezione oggetti")) + QStringLiteral(" : ");
        PrintCommandLine(prompt);
        PushPrompt(prompt);
        StartInput(rbNone, 1);
        RepeatAction = repeat;
        m_selectionStep = 1;
        m_pointAction = [this](const TRpoint &, const TRpoint &, int) { notAvailable(QStringLiteral("PickSelect")); };
    } else if (state == (ssLeft | ssShift)) {
        ResetInput();
        RepeatAction = repeat;
        m_snapActive = 0;
        const QString prompt = TranslateText(QStringLiteral("Deselezione oggetti")) + QStringLiteral(" : ");
        PrintCommandLine(prompt);
        PushPrompt(prompt);
        StartInput(rbNone, 1);
        RepeatAction = repeat;
        m_pointAction = [this](const TRpoint &, const TRpoint &, int) { notAvailable(QStringLiteral("PickDeselect")); };
    } else {
        return;
    }
    m_engine->CursorPoint = m_rawCursor;
    m_cursorPixel = ViewToPixel(m_engine->CursorPoint);
}

void TFormcad::VicinoSelbutClick(QToolButton *sender)
{
    m_clickSelects = 1;
    if (!m_inputActive) {
        ResetInput();
        if (sender == ui->VicinoSelbut)
            StartSelectionStep();
        else
            StartDeselectionStep();
    } else if (sender == ui->VicinoDEselbut) {
        m_clickSelects = 0;
    }
}

void TFormcad::FinestraSelbutClick(QToolButton *sender)
{
    const bool deselect = sender == ui->FinestraDEselbut;
    if (m_inputActive) {
        int key = 87;
        Edit_INPUTKeyDown(key, deselect ? ssShift : 0);
        return;
    }
    ResetInput();
    m_snapActive = 0;
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("Selezione finestra")));
    PushPrompt(TranslateText(QStringLiteral("Primo angolo finestra")) + QStringLiteral(" :"));
    PushPrompt(TranslateText(QStringLiteral("Secondo angolo finestra")) + QStringLiteral(" :"));
    StartInput(rbRectangle, 2);
    m_selectionStep = 1;
    const QString routine = deselect ? QStringLiteral("WindowDeselect") : QStringLiteral("WindowSelect");
    m_pointAction = [this, routine](const TRpoint &, const TRpoint &, int n) {
        if (n >= 2)
            notAvailable(routine);
    };
}

void TFormcad::AnnullaSelbutClick()
{
    AbortCommand();
}

} // namespace kelvast
