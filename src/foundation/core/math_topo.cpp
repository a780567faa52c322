// Surveying and geometric computations shared by the survey, section and alignment editors.
#include "foundation/core/math_topo.h"

#include <cmath>

namespace foundation {

// --- line and plane crossings ---------------------------------------------------------------

bool LineIntersectionPoint(double &x, double &y, double &t, double ax, double ay, double bx, double by, double cx,
                           double cy, double dx, double dy)
{
    // A tighter test than the 1e-10 of the other crossings: callers hand in profile stretches
    // of any length and want the crossing whenever it can be computed.
    const double det = (bx - ax) * (cy - dy) - (cx - dx) * (by - ay);
    if (std::fabs(det) < 1e-20)
        return false;
    const double tt = ((cx - ax) * (cy - dy) - (cx - dx) * (cy - ay)) / det;
    t = tt;
    x = ax + tt * (bx - ax);
    y = ay + tt * (by - ay);
    return true;
}

bool ProjectPointOnLine3D(TRpoint &p, double &t, TRpoint a, TRpoint b)
{
    t = 0.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    if (len2 < 1e-50)
        return false;
    const double tt = ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2;
    t = tt;
    p = TRpoint{a.x + tt * dx, a.y + tt * dy, a.z + tt * dz};
    return true;
}

bool PlanesIntersectionDirection(double &p, double &q, double a1, double b1, double c1, double a2, double b2,
                                 double c2)
{
    p = 0.0;
    q = 0.0;
    if (std::fabs(c1) < kZeroTolerance || std::fabs(c2) < kZeroTolerance)
        return false;
    p = a2 / c2 - a1 / c1;
    q = b2 / c2 - b1 / c1;
    // Planes of the same slope give no line; the first plane's line of steepest slope stands in.
    if (std::fabs(p) < 1e-7 && std::fabs(q) < 1e-7) {
        p = b1;
        q = -a1;
    }
    return true;
}

} // namespace foundation
