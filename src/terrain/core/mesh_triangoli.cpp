/*
 * Divides a triangle into nI by nJ cells and places their nodes. Init comes first: Node blends the
 * corners by the counts it sets, and a refused Init leaves both at zero.
 */
#include "terrain/core/mesh_triangoli.h"

#include <cmath>

namespace terrain {

namespace {
long long cellsAlong(double length, double step)
{
    // At least one cell, since Node divides by the counts; 2.5 rounds to 2 in the default mode.
    return std::max(1LL, static_cast<long long>(std::nearbyint(length / step)));
}
} // namespace

bool TMeshTriangolo::Init(const TRpoint &p1, const TRpoint &p2, double step, const TRpoint &p3)
{
    P1 = p1;
    P2 = p2;
    P3 = p3;
    P4 = p3;
    Step = step;
    nI = nJ = 0;
    m_grid.clear();
    if (!(step > 0) || !std::isfinite(step))
        return false;
    const double l12 = std::hypot(p2.x - p1.x, p2.y - p1.y), l23 = std::hypot(p3.x - p2.x, p3.y - p2.y),
                 l13 = std::hypot(p3.x - p1.x, p3.y - p1.y);
    const double side = l23 < l13 ? l13 : l23;
    // Bounding the ratios first keeps the casts and the node product below from overflowing.
    if (!std::isfinite(l12) || !std::isfinite(side) || l12 / step > kMaxNodes || side / step > kMaxNodes)
        return false;
    const long long i = cellsAlong(l12, step), j = cellsAlong(side, step);
    if ((i + 1) * (j + 1) > kMaxNodes)
        return false;
    nI = static_cast<int32_t>(i);
    nJ = static_cast<int32_t>(j);
    m_grid.assign(static_cast<size_t>((i + 1) * (j + 1)), 0.0);
    return true;
}

TRpoint TMeshTriangolo::Node(int32_t i, int32_t j) const
{
    if (i < 0 || j < 0 || i > nI || j > nJ || nI == 0 || nJ == 0)
        return TRpoint{0, 0, 0};
    // The weights add up to 1: i = 0, j = 1 of nJ = 2 gives u = -1, v = 0, halfway from P1 to P3.
    const double u = 2.0 * i / nI - 1, v = 2.0 * j / nJ - 1;
    const double w1 = (1 - u) * (1 - v) / 4, w2 = (1 + u) * (1 - v) / 4, w3 = (1 + u) * (1 + v) / 4, w4 = (1 - u) * (1 + v) / 4;
    // The last row of nodes is the third corner itself, not a rounding of it.
    if (j == nJ)
        return P3;
    return TRpoint{w1 * P1.x + w2 * P2.x + w3 * P3.x + w4 * P4.x, w1 * P1.y + w2 * P2.y + w3 * P3.y + w4 * P4.y,
                   w1 * P1.z + w2 * P2.z + w3 * P3.z + w4 * P4.z};
}

} // namespace terrain
