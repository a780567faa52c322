// Editing commands: moving the selection now; erase, rotate, scale, mirror, copy, trim and the
// others join here.
#include "cadserver/window/Fomcad.h"

#include "drawing/core/NRPTraduci.h"

namespace kelvast {

using drawing::TranslateText;

void TFormcad::CommandMove()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:MOVE"));
    // With nothing selected the user selects first; Enter then runs the command again.
    if (!RequireSelection([this] { CommandMove(); }))
        return;
    NewUndoLevel();
    PushPrompt(TranslateText(QStringLiteral("Punto base")) + QStringLiteral(" : "));
    PushPrompt(TranslateText(QStringLiteral("Secondo punto")) + QStringLiteral(" : "));
    StartInput(rbLine | rbCrossHair, 2);
    m_snapActive = 1;
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->MoveSelectionByVector(a, b, n); };
    m_endAction = [this] { m_engine->ClearSelection(); };
    RepeatAction = [this] { CommandMove(); };
}

} // namespace kelvast
