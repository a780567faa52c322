// The automation object's members for object snap and the Z snap.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"
#include "drawing/core/NRPTraduci.h"

#include <cmath>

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

int32_t TComKelvast::FiltroSnap(int32_t tipoSnap, double xf, double yf, double zf, double *xp, double *yp, double *zp, double dimMirino,
                                int32_t *nlineeguida, int32_t *Value)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        if (!xp || !yp || !zp || !nlineeguida || !Value)
            throw EOleSysError(QStringLiteral("Parametro di uscita mancante"), E_POINTER);
        // Refused before anything changes: the view, the snap flags and the points stay.
        if (!(dimMirino > 0) || !std::isfinite(dimMirino))
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Apertura dello snap non valida")) + QStringLiteral(" : ")
                                   + QString::number(dimMirino),
                               platform::E_INVALIDARG);
        const TRpoint reference{xf, yf, zf};
        TRpoint cursor{*xp, *yp, *zp};
        if (!std::isfinite(reference.x) || !std::isfinite(reference.y) || !std::isfinite(reference.z) || !std::isfinite(cursor.x)
            || !std::isfinite(cursor.y) || !std::isfinite(cursor.z))
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Punto dello snap non valido")), platform::E_INVALIDARG);
        e.ReferencePoint = reference;
        e.CursorPoint = cursor;
        w.SetSnapFilter(static_cast<uint32_t>(tipoSnap));
        e.CentreViewForSnap(cursor, dimMirino);
        const int32_t result = e.SnapPoint(e.ReferencePoint, cursor);
        e.CursorPoint = cursor;
        *xp = cursor.x;
        *yp = cursor.y;
        *zp = cursor.z;
        *nlineeguida = e.FeedbackRecords.count;
        *Value = result;
    });
}

int32_t TComKelvast::LiberaSnap()
{
    return call([&] { window().ResetSnapModes(); });
}

} // namespace kelvast
