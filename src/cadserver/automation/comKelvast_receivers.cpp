// The automation object's members for what the window reports back to the client: the receiving
// windows, the client's callback slots and the formula texts sent with the reports.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"

namespace kelvast {

namespace {

// A slot holds the client's routine at the address it gave; the routine is called with the
// slot's arguments exactly.
void setCallbackSlot(int32_t slot, intptr_t address)
{
    namespace ch = CadEventChannel;
    drawing::TClientCallbacks &c = drawing::ClientCallbacks();
    if (slot < 1 || slot > 9)
        return;
    if (address <= 0) {
        c.ClearSlot(slot);
        return;
    }
    switch (slot) {
    case ch::OnClientMouseEnter:
        c.OnClientMouseEnter = reinterpret_cast<ch::TMouseEnterProc>(address);
        break;
    case ch::OnClientMouseDown:
        c.OnClientMouseDown = reinterpret_cast<ch::TMouseDownProc>(address);
        break;
    case ch::OnClientMouseMove:
        c.OnClientMouseMove = reinterpret_cast<ch::TMouseMoveProc>(address);
        break;
    case ch::OnClientMouseUp:
        c.OnClientMouseUp = reinterpret_cast<ch::TMouseUpProc>(address);
        break;
    case ch::OnClientMouseLeave:
        c.OnClientMouseLeave = reinterpret_cast<ch::TMouseLeaveProc>(address);
        break;
    case ch::OnClientViewChanged:
        c.OnClientViewChanged = reinterpret_cast<ch::TViewChangedProc>(address);
        break;
    case ch::OnClientPointsReady:
        c.OnClientPointsReady = reinterpret_cast<ch::TPointsReadyProc>(address);
        break;
    case ch::OnClientNotify:
        c.OnClientNotify = reinterpret_cast<ch::TNotifyProc>(address);
        break;
    case ch::OnClientStructureDone:
        c.OnClientStructureDone = reinterpret_cast<ch::TStructureDoneProc>(address);
        break;
    default:
        break;
    }
}

} // namespace

int32_t TComKelvast::set_handle(THwnd h_ric)
{
    return call([&] { window().SetMainReceiver(h_ric); });
}

int32_t TComKelvast::set_handle_Mouse(THwnd h_ric_mouse, int32_t Ole_mess_mouse_giu)
{
    return call([&] { window().SetInputReceiver(h_ric_mouse, Ole_mess_mouse_giu & 0xFFFF); });
}

int32_t TComKelvast::set_salto_riga_formule(const QString &salto)
{
    return call([&] { drawing::SetFormulaLineBreak(salto); });
}

int32_t TComKelvast::Setta_Inizio_Fine_Blocco_MisureLumbra(bool FlagBlocco)
{
    return call([&] { drawing::FormulaFraming() = FlagBlocco; });
}

int32_t TComKelvast::SetOleOnMouseEvent(int32_t indice, intptr_t indirizzo)
{
    return call([&] {
        setCallbackSlot(indice, indirizzo);
    });
}

} // namespace kelvast
