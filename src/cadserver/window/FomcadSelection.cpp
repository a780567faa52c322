// Selection steps: the one-pick selection of a plain click, the selection step a command waits
// on, window and crossing rectangles, and the selection buttons of the tool bar.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"

#include <QApplication>
#include <QCoreApplication>
#include <QToolButton>

namespace kelvast {

using drawing::ClientCallbacks;
using drawing::TranslateText;

// Routes mouse picks, keys and tool bar buttons to the engine's select and deselect steps. A
// command that needs objects goes through RequireSelection: with a selection it may go on,
// otherwise a selection step opens and the command is stored in m_afterSelectionAction. The
// starters share one pattern: prompts, StartInput, then the handlers for points and keys. Window
// and crossing rectangles called by a key run as a nested step, with the outer prompts set aside.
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
    // The second argument is the number of points, 2 for a rectangle. With 100000 the picks
    // practically never run out, so Enter is what ends the step.
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { SelectionPickPoint(a, b, n); };
    m_keyAction = [this](int &key, int shift) { SelectionKeyAction(key, shift); };
}

// Picks go straight to PickDeselect here, without the button test of SelectionPickPoint, and
// m_selectionStep is not set. The key handler is shared, so Enter and the window letters work as
// in a selection step.
void TFormcad::StartDeselectionStep()
{
    PushPrompt(TranslateText(QStringLiteral("Seleziona oggetti")) + QStringLiteral(" : "));
    m_snapActive = 0;
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->PickDeselect(a, b, n); };
    m_keyAction = [this](int &key, int shift) { SelectionKeyAction(key, shift); };
}

void TFormcad::SelectionPickPoint(const TRpoint &previous, const TRpoint &point, int n)
{
    // The mask drops other state bits so that the comparisons below can be exact. Left alone and
    // left with Shift act; Ctrl with left, or the right button, matches neither and the pick is
    // ignored.
    const uint8_t buttons = m_lastShift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    if (buttons == ssLeft) {
        if (m_clickSelects) {
            m_engine->PickSelect(previous, point, n);
        } else {
            // The deselect button counts for one plain pick: the first click removes, the flag
            // returns to 1, and the second click selects again.
            m_engine->PickDeselect(previous, point, n);
            m_clickSelects = 1;
        }
    } else if (buttons == (ssLeft | ssShift)) {
        m_engine->PickDeselect(previous, point, n);
    }
}

// The key comes by reference: a branch that uses it up sets it to 0. An Enter that ends the step
// stays 13.
void TFormcad::SelectionKeyAction(int &key, int shift)
{
    switch (key) {
    case 13:
        if (!m_pointAction)
            break;
        // Enter ends the selection. Typed text is no pick: a command word runs (a nested zoom
        // or pan), anything else is said and the selection goes on.
        if (!nothingTyped()) {
            key = 0;
            // The text is copied before DispatchCommand runs, so the refusal can still quote it
            // afterwards, cut to 80 characters.
            const QString typed = TypedText().left(80);
            if (DispatchCommand() != TDispatchResult::NoCommand)
                break;
            QApplication::beep();
            printRefusal(TranslateText(QStringLiteral("Opzione non valida")) + QStringLiteral(" (") + typed + u')');
            break;
        }
        EndInputStep();
        break;
    case 87:
    case 70:
    case 119:
    case 102:
        // Pending repaints are handled before the step is swapped, while clicks and keys wait in
        // the queue and cannot reach half-changed handlers.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if ((shift & (ssShift | ssAlt | ssCtrl)) == ssShift)
            StartWindowDeselection();
        else
            StartWindowSelection();
        // The letter chose the window: it is not typed after the new prompt.
        key = 0;
        break;
    case 67:
    case 73:
    case 99:
    case 105:
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        StartCrossingSelection();
        key = 0;
        break;
    default:
        break;
    }
}

// The two corners of a selection rectangle, in a nested step; the engine's step acts at the
// second corner.
void TFormcad::startSelectionRectangle(TEngineStep step)
{
    // One rectangle is nested at a time. A second letter typed during a rectangle ends the first
    // one before the prompts are saved, as m_savedPrompts holds a single set.
    if (m_nestedInput)
        EndInputStep();
    m_savedPrompts = m_prompts;
    m_prompts.clear();
    m_snapActive = 0;
    PushPrompt(TranslateText(QStringLiteral("Primo angolo finestra")) + QStringLiteral(" : "));
    PushPrompt(TranslateText(QStringLiteral("Secondo angolo finestra")) + QStringLiteral(" : "));
    StartNestedInput(rbRectangle, 2);
    // The step is a pointer to an engine method, so one function serves all three rectangles.
    // Smart pointers have no ->* of their own, hence get().
    m_pointAction = [this, step](const TRpoint &a, const TRpoint &b, int n) { (m_engine.get()->*step)(a, b, n); };
    m_endAction = [this] { EndNestedInput(); };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

void TFormcad::StartWindowSelection()
{
    startSelectionRectangle(&Tcadeng::WindowSelect);
}

void TFormcad::StartCrossingSelection()
{
    startSelectionRectangle(&Tcadeng::CrossingSelect);
}

void TFormcad::StartWindowDeselection()
{
    startSelectionRectangle(&Tcadeng::WindowDeselect);
}

void TFormcad::StartClickSelection(Qt::MouseButton, uint8_t shift)
{
    // The click is left alone when a receiver is set, a client listens for mouse-down, or an input
    // step is already running.
    if (m_inputReceiver != 0 || !ClientCallbacks().IsEmpty(CadEventChannel::OnClientMouseDown) || m_inputActive)
        return;
    // Kept aside and put back after both ResetInput and StartInput, so that a plain click does not
    // change which command is repeated.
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
        m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->PickSelect(a, b, n); };
    } else if (state == (ssLeft | ssShift)) {
        ResetInput();
        RepeatAction = repeat;
        m_snapActive = 0;
        const QString prompt = TranslateText(QStringLiteral("Deselezione oggetti")) + QStringLiteral(" : ");
        PrintCommandLine(prompt);
        PushPrompt(prompt);
        StartInput(rbNone, 1);
        RepeatAction = repeat;
        m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->PickDeselect(a, b, n); };
    } else {
        return;
    }
    m_engine->CursorPoint = m_rawCursor;
    // Computed from the point stored just above, so the engine's cursor and the pixel cursor
    // agree; the order matters.
    m_cursorPixel = ViewToPixel(m_engine->CursorPoint);
}

void TFormcad::VicinoSelbutClick(QToolButton *sender)
{
    // Either button returns to selecting first. During a running step the select button does no
    // more than this, while the deselect button then clears the flag for the next pick.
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
        // During a running step the button acts as a typed W, with Shift for deselection, so the
        // key handling of that step decides what happens. The variable is needed because the key
        // is passed by reference.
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
    const TEngineStep step = deselect ? &Tcadeng::WindowDeselect : &Tcadeng::WindowSelect;
    m_pointAction = [this, step](const TRpoint &a, const TRpoint &b, int n) { (m_engine.get()->*step)(a, b, n); };
}

void TFormcad::AnnullaSelbutClick()
{
    AbortCommand();
}

} // namespace kelvast
