/*
 * Wraps two CAD server calls, one that computes a circular fillet and one that draws a line, so
 * that a null server pointer does nothing and each status goes through the CAD check.
 */
#include "alignment/forms/VertexCad.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/widgets/CadCheck.h"

namespace alignment {

// The points are copies, so whatever the server writes through the pointers reaches the caller
// only in the fillet, which stays reset on failure.
bool CadFillet(kelvast::IComKelvast *cad, TRpoint p1, TRpoint v, TRpoint p2, double radius, TFillet &fillet)
{
    fillet = {};
    if (!cad)
        return false;
    double xc = 0, yc = 0, zc = 0, a1 = 0, a2 = 0;
    bool exists = false;
    const int32_t st = cad->Calcola_Raccordo_circolare(&p1.x, &p1.y, &p1.z, &v.x, &v.y, &v.z, &p2.x, &p2.y, &p2.z, &xc, &yc,
                                                       &zc, &a1, &a2, radius, &exists);
    if (!foundation::CadCheck(cad, st, QStringLiteral("Calcola_Raccordo_circolare")) || !exists)
        return false;
    fillet.t1 = p1;
    fillet.middle = v;
    fillet.t2 = p2;
    fillet.centre = {xc, yc, zc};
    fillet.exists = true;
    return true;
}

void CadLine(kelvast::IComKelvast *cad, TRpoint a, TRpoint b, int layer)
{
    if (!cad)
        return;
    int32_t value = 0;
    foundation::CadCheck(cad, cad->traccia_retta(a.x, a.y, 0.0, b.x, b.y, 0.0, layer, 0, &value), QStringLiteral("traccia_retta"));
}

} // namespace alignment
