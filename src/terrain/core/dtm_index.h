// A uniform grid over the triangles' boxes: the triangles that may hold a plan point, in
// ascending number, so a query takes the same first triangle a scan from triangle 1 would.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace terrain {

class TDtm_Eng;

class TDtmSpatialIndex
{
public:
    // smooth: boxes widened by the cubic interpolation's tolerance.
    TDtmSpatialIndex(const TDtm_Eng &engine, bool smooth);
    bool matches(const TDtm_Eng &engine) const;
    // Triangles whose (widened) box may hold (x, y), ascending; empty outside the grid.
    std::span<const int32_t> candidates(double x, double y) const;

private:
    int32_t m_triangles = 0, m_points = 0;
    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    int32_t m_nx = 0, m_ny = 0;
    std::vector<int32_t> m_start; // CSR offsets per cell
    std::vector<int32_t> m_items;
};

} // namespace terrain
