// Settings commands: the drawing modes the command line switches; layers, printer, hidden lines
// and memory join here.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/D_layer.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QCoreApplication>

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

// --- layers ------------------------------------------------------------------------------------

void TFormcad::CommandLayer()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:LAYER"));
    {
        TDialogoLayer dialog(this, m_engine->Layers.get());
        m_engine->GetUsedLayers(dialog.UsedLayers());
        dialog.FillGrid();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        platform::dialogs::execDialog(dialog);
        // However the dialog was closed.
        dialog.ReadBack();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    fillLayerList();
    m_engine->ApplyLayerVisibility();
    m_engine->Redraw(true);
    updateSurface(QRect());
}

} // namespace kelvast
