// Settings commands: the drawing modes the command line switches; layers, printer, hidden lines
// and memory join here.
#include "cadserver/window/Fomcad.h"



namespace kelvast {

void TFormcad::SetCircles3D()
{
    m_engine->Circles3D = 1;
    PrintCommandLine(QStringLiteral("Command :ModoCerchio3D"));
    PrintCommandPrompt();
}

void TFormcad::SetCircles2D()
{
    m_engine->Circles3D = 0;
    PrintCommandLine(QStringLiteral("Command :ModoCerchio2D"));
    PrintCommandPrompt();
}

} // namespace kelvast
