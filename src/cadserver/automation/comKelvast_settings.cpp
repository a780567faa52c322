// The automation object's members for values stored for the engine, the window or a dialog to read
// later; none draws.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"

namespace kelvast {

// Stores values in the engine, the window or the drawing library's shared state without redrawing
// anything. The DXF reading scale can be set through two members, one of which forwards to the
// other, and read back through a third.
int32_t TComKelvast::set_scala_lettura_DXF(double scala)
{
    return call([&] { engine().DxfReadScale = scala; });
}

int32_t TComKelvast::SetScalaLetturaDXF(double nuovascala)
{
    return set_scala_lettura_DXF(nuovascala);
}

int32_t TComKelvast::GetScalaDXF(double *Value)
{
    return call([&] { put(Value, engine().DxfReadScale); });
}

// The first argument is ignored; only the italic and bold choices reach the default font.
int32_t TComKelvast::SettaPropFontDefault(int32_t, bool italico, bool Grassetto)
{
    return call([&] {
        drawing::TLogFontA &font = engine().DefaultFont;
        // In the LOGFONT layout a weight of 700 is bold and 0 asks for the default weight. Italic
        // is a single byte in which any nonzero value means on.
        font.setInt32At(drawing::TLogFontA::kOffWeight, Grassetto ? 700 : 0);
        font.bytes[drawing::TLogFontA::kOffItalic] = italico ? 0xFF : 0;
    });
}

int32_t TComKelvast::SettaVersioneNRP(int32_t versione)
{
    return call([&] { drawing::ClientVersion() = versione; });
}

int32_t TComKelvast::Setta_Z_default(double z_default)
{
    return call([&] { engine().DefaultZ = z_default; });
}

int32_t TComKelvast::SetModoInsertDXF2D(bool mododxf)
{
    // Both fields receive the same 1 or 0, so the setting in use and the remembered choice agree
    // after this call.
    return call([&] { engine().InsertDxfAs2D = engine().InsertDxfAs2DChoice = mododxf ? 1 : 0; });
}

int32_t TComKelvast::Set_Cerchi3D(bool circ3D)
{
    return call([&] { engine().Circles3D = circ3D ? 1 : 0; });
}

int32_t TComKelvast::Set_Popupmenu(bool Attiva)
{
    return call([&] { window().SetPopupEnabled(Attiva); });
}

} // namespace kelvast
