// The automation object's members for moving, mirroring and turning the drawing's entities.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::Trasla_Oggetti(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/)
{
    return notYet("Trasla_Oggetti");
}

int32_t TComKelvast::Specchia_oggetti(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/,
                                      bool /*FlagCopia*/, bool /*FlagSpecchiaTesto*/)
{
    return notYet("Specchia_oggetti");
}

int32_t TComKelvast::Ruota_Tutto(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/,
                                 double /*Angolo*/)
{
    return notYet("Ruota_Tutto");
}

} // namespace kelvast
