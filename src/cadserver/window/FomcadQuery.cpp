// Query commands of the CAD window: point identification.
#include "cadserver/window/Fomcad.h"

#include "drawing/core/NRPTraduci.h"

namespace kelvast {

using drawing::TranslateText;

void TFormcad::CommandId()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :ID"));
    PushPrompt(TranslateText(QStringLiteral("Punto")) + QStringLiteral(" :"));
    StartInput(rbNone | rbCrossHair, 1000);
    RepeatAction = [this] { CommandId(); };
    NewUndoLevel();
    m_pointAction = [this](const TRpoint &, const TRpoint &point, int) { IdentifyStep(point); };
}

void TFormcad::IdentifyStep(const TRpoint &point)
{
    // The next prompt shown is the point just given.
    const auto coordinate = [](double v) { return QString::number(v, 'f', 6); };
    PushPrompt(QStringLiteral("ID=") + QStringLiteral("   X=") + coordinate(point.x) + QStringLiteral("   Y=") + coordinate(point.y) +
               QStringLiteral("   Z=") + coordinate(point.z) + QStringLiteral("   ") + TranslateText(QStringLiteral("Punto")) +
               QStringLiteral(":"));
}

} // namespace kelvast
