// Settings commands: the drawing modes the command line switches; layers, printer, hidden lines
// and memory join here.
#include "cadserver/window/Fomcad.h"

#include <array>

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

void TFormcad::SetSnapFilter(uint32_t kind)
{
    // Client kinds 1 to 12 in order: node, intersection, end point, perpendicular, nearest,
    // midpoint, dynamic, centre, tangent, virtual intersection, axis-parallel virtual
    // intersection, extension.
    static constexpr std::array<uint32_t, 13> kBits = {0,      0x40,   0x80,    0x100,   0x200,   0x400,  0x800,
                                                       0x1000, 0x2000, 0x4000, 0x20000, 0x40000, 0x10000};
    if (kind >= kBits.size())
        return;
    m_engine->SnapFlags = static_cast<int32_t>(m_initialSnapFlags | kBits[kind]);
}

} // namespace kelvast
