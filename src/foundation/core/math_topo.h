// Surveying and geometric computations shared by the survey, section and alignment editors.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"

namespace foundation {

// --- line and plane crossings ---------------------------------------------------------------
// The plan lines AB and CD cross at (x, y), at parameter t on AB. False, with the outputs
// untouched, when they are parallel.
bool LineIntersectionPoint(double &x, double &y, double &t, double ax, double ay, double bx, double by, double cx,
                           double cy, double dx, double dy);
// P becomes its foot on the space line AB, t its parameter; false (P untouched, t 0) when AB
// has no length.
bool ProjectPointOnLine3D(TRpoint &p, double &t, TRpoint a, TRpoint b);
// Two planes through one point, normals (a1, b1, c1) and (a2, b2, c2): their line of
// intersection in plan is p x + q y = 0. False (p = q = 0) when a plane is vertical.
bool PlanesIntersectionDirection(double &p, double &q, double a1, double b1, double c1, double a2, double b2,
                                 double c2);

} // namespace foundation
