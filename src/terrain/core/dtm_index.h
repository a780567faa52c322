// A uniform grid over the triangles' boxes: the triangles that may hold a plan point, in
// ascending number, so a query takes the same first triangle a scan from triangle 1 would.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace terrain {

class TDtm_Eng;

// One triangle as the index keeps it: its number and its corners' positions, so that a query
// decides on it, and computes its plane, without reaching into the model's arrays.
struct TIndexedTriangle {
    int32_t t;
    double ax, ay, az, bx, by, bz, cx, cy, cz;
};

class TDtmSpatialIndex
{
public:
    // smooth: boxes widened by the cubic interpolation's tolerance.
    TDtmSpatialIndex(const TDtm_Eng &engine, bool smooth);
    bool matches(const TDtm_Eng &engine) const;
    // Slots of the triangles whose (widened) box may hold (x, y), in ascending triangle
    // number; empty outside the grid. Triangles with a corner that is not a point are left out.
    std::span<const int32_t> candidates(double x, double y) const;
    const TIndexedTriangle &triangle(int32_t slot) const { return m_triangles[static_cast<size_t>(slot)]; }
    int32_t size() const { return static_cast<int32_t>(m_triangles.size()); }

private:
    // Cells are stored by tiles of kTile x kTile, row by row within a tile, so that cells near
    // in the plane are near in memory whichever way a run of queries moves.
    static constexpr int32_t kTile = 8;
    size_t cellIndex(int32_t cx, int32_t cy) const
    {
        const size_t tile = static_cast<size_t>(cy / kTile) * static_cast<size_t>(m_tilesX) + static_cast<size_t>(cx / kTile);
        return tile * kTile * kTile + static_cast<size_t>(cy % kTile) * kTile + static_cast<size_t>(cx % kTile);
    }

    int32_t m_triangleCount = 0, m_points = 0;
    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    int32_t m_nx = 0, m_ny = 0, m_tilesX = 0;
    std::vector<int32_t> m_start; // CSR offsets per cell
    std::vector<int32_t> m_items; // slots into m_triangles
    // Ordered by the cell of each box's centre, so that the triangles offered for one cell lie
    // in a few runs of neighbouring cache lines.
    std::vector<TIndexedTriangle> m_triangles;
};

} // namespace terrain
