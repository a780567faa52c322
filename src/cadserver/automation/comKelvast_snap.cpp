// The automation object's members for object snap and the Z snap.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::Setta_Z_snap(int32_t TipoZSnap, int32_t *Value)
{
    return call([&] {
        TFormcad &w = window();
        const int shown = w.ZSnapIndex();
        put(Value, int32_t(shown));
        if (TipoZSnap >= 0 && TipoZSnap < w.ZSnapCount() && TipoZSnap != shown)
            w.ChooseZSnap(TipoZSnap);
    });
}

int32_t TComKelvast::FiltroSnap(int32_t /*tipoSnap*/, double /*xf*/, double /*yf*/, double /*zf*/, double * /*xp*/, double * /*yp*/,
                                double * /*zp*/, double /*dimMirino*/, int32_t * /*nlineeguida*/, int32_t * /*Value*/)
{
    return notYet("FiltroSnap");
}

int32_t TComKelvast::LiberaSnap()
{
    return call([&] { window().ResetSnapModes(); });
}

} // namespace kelvast
