// The vertex editor's computations bound to the CAD server: the circular fillet and the
// construction lines of the axis builder go through the automation interface, every status
// through the one CAD check.
#pragma once

#include "alignment/core/AxisBuilder.h"

namespace kelvast {
class IComKelvast;
}

namespace alignment {

// The fillet asked of the server (Calcola_Raccordo_circolare). False when no fillet of that
// radius fits, or when the server does not offer the member (reported by the check).
bool CadFillet(kelvast::IComKelvast *cad, TRpoint p1, TRpoint v, TRpoint p2, double radius, TFillet &fillet);
// A line on a layer (traccia_retta, mode 0).
void CadLine(kelvast::IComKelvast *cad, TRpoint a, TRpoint b, int layer);

} // namespace alignment
