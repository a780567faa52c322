// A grid over the triangles' boxes: the triangles that may hold a plan point, in ascending
// number, so a query takes the same first triangle a scan from triangle 1 would.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace terrain {

class TDtm_Eng;

// One triangle as the index keeps it: its number and its corners' x, y, z, so that a query
// decides on it, and computes its plane, without reaching into the model's arrays.
struct TIndexedTriangle {
    int32_t t;
    const double *a, *b, *c;
};

// Where the index keeps one triangle: the byte offset of its block and its place there.
struct TIndexSlot {
    int64_t block = -1;
    int32_t entry = -1;
    bool empty() const { return block < 0; }
};

class TDtmSpatialIndex
{
public:
    // smooth: boxes widened by the cubic interpolation's tolerance.
    TDtmSpatialIndex(const TDtm_Eng &engine, bool smooth);
    bool matches(int32_t triangles, int32_t points) const { return triangles == m_triangleCount && points == m_points; }
    // The first triangle, in ascending number among those whose (widened) box holds (x, y),
    // that accept(const TIndexedTriangle &) takes; an empty slot when none does or the point
    // is off the grid. Triangles with a corner that is not a point are left out.
    template <class F>
    TIndexSlot first(double x, double y, F &&accept) const;
    // Whether the slot is one of this index's triangles.
    bool holds(const TIndexSlot &slot) const
    {
        return slot.block >= 0 && static_cast<size_t>(slot.block) < m_poolBytes && slot.entry >= 0
            && static_cast<uint32_t>(slot.entry) < reinterpret_cast<const TBlockHeader *>(m_pool.get() + slot.block)->triangles;
    }
    TIndexedTriangle triangle(const TIndexSlot &slot) const;
    // Every triangle listed in cell (cx, cy), in ascending number; nothing off the grid.
    template <class F>
    void visitCell(int64_t cx, int64_t cy, F &&visit) const;
    // Every triangle listed in the cells a plan segment crosses, walked from its start: the
    // segment leaves (x, y) and moves (ux, uy) metres per unit of its parameter, from 0 to end
    // (infinite for a ray). A triangle listed in several cells is visited once per cell.
    // stop(p, step) is asked before each step of the walk, at parameter p: true ends it. A ray
    // without plan direction visits nothing; a segment without one, the cells around its ends.
    template <class F, class S>
    void visitAlong(double x, double y, double ux, double uy, double end, F &&visit, S &&stop) const;
    // The grid: cell coordinates of a plan position (their integer parts name the cell) and
    // the number of columns and rows.
    double gridX(double x) const { return cellX(x); }
    double gridY(double y) const { return cellY(y); }
    double cellsPerMetre() const { return m_inverseCell; }
    int32_t columns() const { return m_nx; }
    int32_t rows() const { return m_ny; }

private:
    // The plane is cut into square cells; blocks of kGroup x kGroup cells are stored each in
    // one stretch of memory that holds everything a query in it reads: the corners of the
    // block's triangles (once each), the triangles' numbers and corners, and per cell the
    // triangles whose box reaches it, ascending. A query reads the block's place from a
    // directory small enough to stay in the processor's caches, then fetches the whole block
    // at once (one memory latency on a large model, instead of one per step of a chain).
    //
    // Block layout, from its 64-byte aligned start, I the block's index type (uint16_t, or
    // uint32_t when a count exceeds it):
    //   uint32_t vertices, triangles, wide, unused
    //   I starts[kGroup * kGroup + 1]     cell lists, as item ranges of `items`
    //   (to 8 bytes) double corner[vertices][3]
    //   int32_t number[triangles]         ascending
    //   I corners[triangles][3]           indices into corner, in the triangle's a, b, c order
    //   I items[...]                      indices into number, ascending per cell
    static constexpr int32_t kShift = 3;
    static constexpr int32_t kGroup = 1 << kShift;
    static constexpr size_t kLine = 64;
    struct TBlockHeader {
        uint32_t vertices, triangles, wide, unused;
    };
    struct TBlockView {
        const double *corner;
        const int32_t *number;
        const void *corners;
        const void *items;
        const void *starts;
        bool wide;
    };
    template <class I>
    static constexpr size_t cornerOffset()
    {
        return (sizeof(TBlockHeader) + (kGroup * kGroup + 1) * sizeof(I) + 7) & ~size_t{7};
    }
    static TBlockView view(const std::byte *block);
    template <class I, class F>
    static int32_t scan(const TBlockView &v, int32_t cell, F &accept);
    // The cell column (row) of an x (y), before its integer part is taken: the same monotone
    // function when building and asking; below 0 or from m_nx (m_ny) on, off the grid.
    double cellX(double x) const { return (x - m_x0) * m_inverseCell; }
    double cellY(double y) const { return (y - m_y0) * m_inverseCell; }

    int32_t m_triangleCount = 0, m_points = 0;
    double m_x0 = 0, m_y0 = 0, m_inverseCell = 1;
    int32_t m_nx = 0, m_ny = 0, m_blocksX = 0;
    // Start of each block in lines of kLine bytes, blocks row by row; a block with no
    // triangles takes no line.
    std::vector<uint32_t> m_blockLine;
    struct TFree {
        void operator()(std::byte *p) const;
    };
    std::unique_ptr<std::byte[], TFree> m_pool;
    size_t m_poolBytes = 0;
};

inline TDtmSpatialIndex::TBlockView TDtmSpatialIndex::view(const std::byte *block)
{
    const auto *h = reinterpret_cast<const TBlockHeader *>(block);
    const bool wide = h->wide != 0;
    const size_t corner = wide ? cornerOffset<uint32_t>() : cornerOffset<uint16_t>();
    const size_t number = corner + size_t{h->vertices} * 3 * sizeof(double);
    const size_t corners = number + size_t{h->triangles} * sizeof(int32_t);
    const size_t items = corners + size_t{h->triangles} * 3 * (wide ? sizeof(uint32_t) : sizeof(uint16_t));
    return TBlockView{reinterpret_cast<const double *>(block + corner), reinterpret_cast<const int32_t *>(block + number),
                      block + corners, block + items, block + sizeof(TBlockHeader), wide};
}

template <class I, class F>
int32_t TDtmSpatialIndex::scan(const TBlockView &v, int32_t cell, F &accept)
{
    const I *starts = static_cast<const I *>(v.starts);
    const I *items = static_cast<const I *>(v.items);
    const I *corners = static_cast<const I *>(v.corners);
    for (size_t k = starts[cell], end = starts[cell + 1]; k < end; ++k) {
        const size_t j = items[k];
        const I *c = corners + 3 * j;
        if (accept(TIndexedTriangle{v.number[j], v.corner + 3 * size_t{c[0]}, v.corner + 3 * size_t{c[1]}, v.corner + 3 * size_t{c[2]}}))
            return static_cast<int32_t>(j);
    }
    return -1;
}

inline TIndexedTriangle TDtmSpatialIndex::triangle(const TIndexSlot &s) const
{
    const TBlockView v = view(m_pool.get() + s.block);
    const auto j = static_cast<size_t>(s.entry);
    size_t c[3];
    for (size_t k = 0; k < 3; ++k)
        c[k] = v.wide ? static_cast<const uint32_t *>(v.corners)[3 * j + k] : static_cast<const uint16_t *>(v.corners)[3 * j + k];
    return TIndexedTriangle{v.number[j], v.corner + 3 * c[0], v.corner + 3 * c[1], v.corner + 3 * c[2]};
}

template <class F>
void TDtmSpatialIndex::visitCell(int64_t cx, int64_t cy, F &&visit) const
{
    if (cx < 0 || cy < 0 || cx >= m_nx || cy >= m_ny)
        return;
    const size_t b = static_cast<size_t>(cy >> kShift) * static_cast<size_t>(m_blocksX) + static_cast<size_t>(cx >> kShift);
    const size_t line = m_blockLine[b], lines = m_blockLine[b + 1] - line;
    if (lines == 0)
        return;
    const TBlockView v = view(m_pool.get() + line * kLine);
    const auto cell = static_cast<int32_t>((cy & (kGroup - 1)) * kGroup + (cx & (kGroup - 1)));
    auto all = [&](const TIndexedTriangle &t) {
        visit(t);
        return false;
    };
    if (v.wide)
        scan<uint32_t>(v, cell, all);
    else
        scan<uint16_t>(v, cell, all);
}

template <class F, class S>
void TDtmSpatialIndex::visitAlong(double x, double y, double ux, double uy, double end, F &&visit, S &&stop) const
{
    const double x0 = cellX(x), y0 = cellY(y);
    const double dx = ux * m_inverseCell, dy = uy * m_inverseCell;
    const double dominant = std::max(std::fabs(dx), std::fabs(dy));
    // Steps of half a cell, visiting the cells around each step: every cell the segment crosses
    // is among them.
    double step = 0;
    if (dominant > 1e-12)
        step = 0.5 / dominant;
    else if (std::isfinite(end))
        step = end + 1;
    else
        return;
    // The stretch of parameters over which the segment is within a cell of the grid.
    double lo = 0, hi = end;
    const auto within = [&](double f0, double d, double n) {
        if (std::fabs(d) <= 1e-300) {
            if (f0 < -1 || f0 > n + 1)
                hi = -1;
            return;
        }
        double p1 = (-1 - f0) / d, p2 = (n + 1 - f0) / d;
        if (p1 > p2)
            std::swap(p1, p2);
        lo = std::max(lo, p1);
        hi = std::min(hi, p2);
    };
    within(x0, dx, m_nx);
    within(y0, dy, m_ny);
    // The cells move monotonically along the segment, so a cell of the previous window is never
    // met again after it leaves: only the new ones are visited.
    int64_t prevX = std::numeric_limits<int64_t>::min() / 2, prevY = prevX;
    for (double p = lo; p <= hi + step; p += step) {
        if (stop(p, step))
            break;
        const double at = std::min(p, hi);
        const auto cx = static_cast<int64_t>(std::floor(x0 + at * dx));
        const auto cy = static_cast<int64_t>(std::floor(y0 + at * dy));
        if (cx == prevX && cy == prevY)
            continue;
        for (int64_t j = cy - 1; j <= cy + 1; ++j)
            for (int64_t i = cx - 1; i <= cx + 1; ++i)
                if (std::abs(i - prevX) > 1 || std::abs(j - prevY) > 1)
                    visitCell(i, j, visit);
        prevX = cx;
        prevY = cy;
    }
}

template <class F>
TIndexSlot TDtmSpatialIndex::first(double x, double y, F &&accept) const
{
    const double fx = cellX(x), fy = cellY(y);
    if (!(fx >= 0 && fy >= 0 && fx < m_nx && fy < m_ny)) // also NaN and infinities
        return {};
    // From 0 on the integer part is the floor.
    const auto cx = static_cast<uint32_t>(fx), cy = static_cast<uint32_t>(fy);
    const size_t b = size_t{cy >> kShift} * static_cast<size_t>(m_blocksX) + (cx >> kShift);
    const size_t line = m_blockLine[b], lines = m_blockLine[b + 1] - line;
    if (lines == 0)
        return {};
    const std::byte *block = m_pool.get() + line * kLine;
    // The whole block is asked for at once, so its lines arrive together.
#pragma GCC unroll 8
    for (size_t i = 1; i < lines; ++i)
        __builtin_prefetch(block + i * kLine);
    const TBlockView v = view(block);
    const auto cell = static_cast<int32_t>((cy & (kGroup - 1)) * kGroup + (cx & (kGroup - 1)));
    const int32_t j = v.wide ? scan<uint32_t>(v, cell, accept) : scan<uint16_t>(v, cell, accept);
    if (j < 0)
        return {};
    return TIndexSlot{static_cast<int64_t>(line * kLine), j};
}

} // namespace terrain
