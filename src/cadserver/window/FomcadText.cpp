// Text commands: TEXT places a text typed in the text dialog at the given point, DIMTEXT changes
// the height of the selected texts, DDEDIT edits a picked text in the text dialog.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/D_propie.h"
#include "cadserver/window/D_testo.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"

#include <memory>

namespace kelvast {

using drawing::TranslateText;

void TFormcad::CommandText()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :TEXT"));
    auto dialog = std::make_shared<TDialogo_testo>(nullptr, m_engine.get());
    if (platform::dialogs::execDialog(*dialog) != QDialog::Accepted) {
        PrintCommandPrompt();
        return;
    }
    m_engine->InputPointCount = 0;
    PushPrompt(TranslateText(QStringLiteral("Punto di inserimento")) + QStringLiteral(" :"));
    StartInput(rbNone, 1);
    NewUndoLevel();
    m_pointAction = [this, dialog](const TRpoint &, const TRpoint &point, int) {
        dialog->PlaceText(point);
        updateSurface(QRect());
    };
    // The dialog goes with the step.
    m_endAction = [dialog] {};
    RepeatAction = [this] { CommandText(); };
}

void TFormcad::CommandDimText()
{
    runOnSelection(QStringLiteral("Command:DIMTEXT"), [this] { CommandDimText(); }, [this] {
        ShowTextSizeDialog(nullptr, m_engine.get());
        m_engine->ClearSelection();
    });
}

void TFormcad::CommandEditText()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:ETEXT"));
    PushPrompt(TranslateText(QStringLiteral("Seleziona il testo")) + QStringLiteral(" :"));
    auto dialog = std::make_shared<TDialogo_testo>(nullptr, m_engine.get());
    StartInput(rbNone, 1);
    m_snapActive = 0;
    RepeatAction = [this] { CommandEditText(); };
    NewUndoLevel();
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->PickAddComposite(a, b, n); };
    m_endAction = [this, dialog] {
        dialog->EditSelectedText();
        updateSurface(QRect());
    };
}

} // namespace kelvast
