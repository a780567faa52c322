// The query grid of the terrain model.
#include "terrain/core/dtm_index.h"

#include "platform/core/largepages.h"
#include "terrain/core/dtm_eng.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace terrain {

namespace {
// Builds the query grid in passes over the triangles: a widened plan box for each, the grid's size
// from their union, a list of the triangles reaching each block of cells, then the blocks packed
// into one pool of memory. Each block is laid out twice by the same routine, first to learn its
// size and then to be written, so the pool is allocated once. Corner numbers are checked in the
// first pass alone, since later passes work only from non-empty boxes. The pool holds copies of
// the coordinates, so a query does not read the engine's arrays.
struct Box {
    double x0, y0, x1, y1;
    // The fill value {1, 1, 0, 0} reads as empty and marks a triangle left out of the index. Slot
    // 0 keeps it, as triangles count from 1.
    bool empty() const { return x0 > x1; }
};

template <class I>
void put(std::byte *at, size_t i, size_t value)
{
    const auto v = static_cast<I>(value);
    std::memcpy(at + i * sizeof(I), &v, sizeof(I));
}
} // namespace

void TDtmSpatialIndex::TFree::operator()(std::byte *p) const
{
    // The pool comes from aligned_alloc, so it must go back through free and not delete[].
    std::free(p);
}

TDtmSpatialIndex::TDtmSpatialIndex(const TDtm_Eng &e, bool smooth) : m_triangleCount(e.TriangleCount), m_points(e.PointCount)
{
    const int32_t T = m_triangleCount;
    std::vector<Box> boxes(static_cast<size_t>(std::max(T, 0)) + 1, Box{1, 1, 0, 0});
    double gx0 = INFINITY, gy0 = INFINITY, gx1 = -INFINITY, gy1 = -INFINITY;
    for (int32_t t = 1; t <= T; ++t) {
        if (!e.CornersValid(t))
            continue;
        const TTinTriangle &tr = e.Triangles[t];
        const TRpoint &a = e.Points[tr.a], &b = e.Points[tr.b], &c = e.Points[tr.c];
        Box bx{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
        // One infinite bound would make the whole grid's extent infinite, so such a triangle stays
        // without a box.
        if (!(std::isfinite(bx.x0) && std::isfinite(bx.y0) && std::isfinite(bx.x1) && std::isfinite(bx.y1)))
            continue;
        // In smooth mode a box of 100 by 40 grows by about 0.2 on every side, from the longer one.
        double widen = 1e-10;
        if (smooth)
            widen += 0.002 * std::max(bx.x1 - bx.x0, bx.y1 - bx.y0);
        bx = Box{bx.x0 - widen, bx.y0 - widen, bx.x1 + widen, bx.y1 + widen};
        boxes[static_cast<size_t>(t)] = bx;
        gx0 = std::min(gx0, bx.x0);
        gy0 = std::min(gy0, bx.y0);
        gx1 = std::max(gx1, bx.x1);
        gy1 = std::max(gy1, bx.y1);
    }
    // With no box taken, gx0 is still infinite. The 0 x 0 grid makes every lookup return early,
    // before the missing pool is touched, and T = 0 never reaches the division below.
    if (!(gx0 <= gx1)) {
        m_nx = m_ny = 0;
        return;
    }
    // About two cells a triangle: a cell then offers few more triangles than the one that
    // holds the point.
    const double w = std::max(gx1 - gx0, 1e-9), h = std::max(gy1 - gy0, 1e-9);
    // 1000 triangles over 200 x 100 give sqrt(20000 / 2000) = 3.16, hence 64 columns and 32 rows.
    // The second term wins on long narrow models and keeps the longer side near 16384 cells.
    const double cellSide = std::max(std::sqrt(w * h / (2.0 * T)), std::max(w, h) / 16384.0);
    m_inverseCell = 1 / cellSide;
    m_x0 = gx0;
    m_y0 = gy0;
    // cellX and cellY read the origin and the inverse cell size, so those are set first. The added
    // 1 gives the far edge a cell of its own.
    m_nx = static_cast<int32_t>(std::min(cellX(gx1), 16384.0)) + 1;
    m_ny = static_cast<int32_t>(std::min(cellY(gy1), 16384.0)) + 1;
    // Rounded up, so a partly filled block at the edge counts: 65 columns make 9 blocks.
    m_blocksX = (m_nx + kGroup - 1) >> kShift;
    const int32_t blocksY = (m_ny + kGroup - 1) >> kShift;
    const size_t blockCount = static_cast<size_t>(m_blocksX) * static_cast<size_t>(blocksY);

    struct Range {
        int32_t x0, y0, x1, y1;
    };
    const auto cells = [&](const Box &bx) {
        // Clamped while still a double, so an edge that rounds past the last column lands in it
        // and the cast stays in range.
        const auto col = [&](double v, int32_t n) { return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(n - 1))); };
        return Range{col(cellX(bx.x0), m_nx), col(cellY(bx.y0), m_ny), col(cellX(bx.x1), m_nx), col(cellY(bx.y1), m_ny)};
    };
    const auto forBlocks = [&](const Box &bx, auto &&f) {
        const Range r = cells(bx);
        for (int32_t by = r.y0 >> kShift; by <= r.y1 >> kShift; ++by)
            for (int32_t bxi = r.x0 >> kShift; bxi <= r.x1 >> kShift; ++bxi)
                f(static_cast<size_t>(by) * static_cast<size_t>(m_blocksX) + static_cast<size_t>(bxi));
    };

    // The triangles of each block, ascending.
    std::vector<size_t> blockStart(blockCount + 1, 0);
    for (int32_t t = 1; t <= T; ++t)
        if (!boxes[static_cast<size_t>(t)].empty())
            forBlocks(boxes[static_cast<size_t>(t)], [&](size_t b) { ++blockStart[b + 1]; });
    // Counts were stored one place up, so the running sum turns them into starts: 2, 0, 3 becomes
    // 0, 2, 2, 5.
    for (size_t b = 1; b <= blockCount; ++b)
        blockStart[b] += blockStart[b - 1];
    std::vector<int32_t> members(blockStart[blockCount]);
    {
        // These cursors advance while blockStart stays intact. Going through t upwards leaves each
        // block's members ascending.
        std::vector<size_t> fill(blockStart.begin(), blockStart.end() - 1);
        for (int32_t t = 1; t <= T; ++t)
            if (!boxes[static_cast<size_t>(t)].empty())
                forBlocks(boxes[static_cast<size_t>(t)], [&](size_t b) { members[fill[b]++] = t; });
    }

    // One block laid out in scratch arrays: its corners (point numbers, first seen first),
    // each triangle's corners as indices into them, and its cells' list lengths.
    std::vector<int32_t> localOf(static_cast<size_t>(std::max(m_points, 0)) + 1, -1);
    std::vector<int32_t> vertices;
    std::vector<uint32_t> corners;
    constexpr int32_t kCells = kGroup * kGroup;
    size_t cellStart[kCells + 1];
    struct Layout {
        size_t triangles = 0, items = 0, bytes = 0;
        bool wide = false;
    };
    // The result is partly in vertices, corners and cellStart, which the next call overwrites, so
    // the writing pass uses them before moving on.
    const auto layOut = [&](size_t b) {
        Layout l;
        const int32_t *ts = members.data() + blockStart[b];
        l.triangles = blockStart[b + 1] - blockStart[b];
        vertices.clear();
        corners.clear();
        std::fill(cellStart, cellStart + kCells + 1, size_t{0});
        if (l.triangles == 0)
            return l;
        // Blocks run row by row: with 8 blocks a row, block 10 is column 2, row 1, and starts at
        // cell (16, 8).
        const int32_t bx0 = static_cast<int32_t>(b % static_cast<size_t>(m_blocksX)) * kGroup;
        const int32_t by0 = static_cast<int32_t>(b / static_cast<size_t>(m_blocksX)) * kGroup;
        for (size_t j = 0; j < l.triangles; ++j) {
            const TTinTriangle &tr = e.Triangles[ts[j]];
            for (const int32_t p : {tr.a, tr.b, tr.c}) {
                int32_t &local = localOf[static_cast<size_t>(p)];
                if (local < 0) {
                    local = static_cast<int32_t>(vertices.size());
                    vertices.push_back(p);
                }
                corners.push_back(static_cast<uint32_t>(local));
            }
            const Range r = cells(boxes[static_cast<size_t>(ts[j])]);
            // A triangle reaching several blocks is stored in each, so its range is cut here to
            // this block's cells.
            for (int32_t cy = std::max(r.y0, by0); cy <= std::min(r.y1, by0 + kGroup - 1); ++cy)
                for (int32_t cx = std::max(r.x0, bx0); cx <= std::min(r.x1, bx0 + kGroup - 1); ++cx)
                    ++cellStart[(cy - by0) * kGroup + (cx - bx0) + 1];
        }
        // Only the entries this block used are reset, so the cost does not grow with the model's
        // point count.
        for (const int32_t p : vertices)
            localOf[static_cast<size_t>(p)] = -1;
        for (int32_t c = 1; c <= kCells; ++c)
            cellStart[c] += cellStart[c - 1];
        l.items = cellStart[kCells];
        // The last start equals the item count itself, so 65535 items still fit 16 bits and 65536
        // do not.
        l.wide = std::max({vertices.size(), l.triangles, l.items}) > 0xFFFF;
        const size_t index = l.wide ? sizeof(uint32_t) : sizeof(uint16_t);
        // This sum must follow the same order and sizes as view(). For 4 vertices, 2 triangles and
        // 10 items in 16 bits: 152 + 96 + 20 + 20 = 288 bytes, or 5 lines.
        l.bytes = (l.wide ? cornerOffset<uint32_t>() : cornerOffset<uint16_t>()) + vertices.size() * 3 * sizeof(double)
            + l.triangles * (sizeof(int32_t) + 3 * index) + l.items * index;
        return l;
    };

    m_blockLine.assign(blockCount + 1, 0);
    size_t lines = 0;
    for (size_t b = 0; b < blockCount; ++b) {
        m_blockLine[b] = static_cast<uint32_t>(lines);
        lines += (layOut(b).bytes + kLine - 1) / kLine;
    }
    m_blockLine[blockCount] = static_cast<uint32_t>(lines);
    // At least one line, and a whole multiple of the alignment, as aligned_alloc expects.
    m_poolBytes = std::max<size_t>(lines, 1) * kLine;
    m_pool.reset(static_cast<std::byte *>(std::aligned_alloc(kLine, m_poolBytes)));
    if (!m_pool)
        throw std::bad_alloc();
    platform::AdviseLargePages(m_pool.get(), m_poolBytes);

    for (size_t b = 0; b < blockCount; ++b) {
        const Layout l = layOut(b);
        if (l.triangles == 0)
            continue;
        std::byte *block = m_pool.get() + size_t{m_blockLine[b]} * kLine;
        const TBlockHeader header{static_cast<uint32_t>(vertices.size()), static_cast<uint32_t>(l.triangles), l.wide ? 1u : 0u, 0};
        // The header goes in before view() is called, because view() finds the arrays from its
        // counts and wide flag.
        std::memcpy(block, &header, sizeof header);
        const TBlockView v = view(block);
        std::byte *starts = block + sizeof(TBlockHeader);
        auto *corner = const_cast<double *>(v.corner);
        auto *number = const_cast<int32_t *>(v.number);
        auto *cornerIndex = static_cast<std::byte *>(const_cast<void *>(v.corners));
        auto *items = static_cast<std::byte *>(const_cast<void *>(v.items));
        const auto putIndex = [&](std::byte *at, size_t i, size_t value) {
            l.wide ? put<uint32_t>(at, i, value) : put<uint16_t>(at, i, value);
        };
        for (int32_t c = 0; c <= kCells; ++c)
            putIndex(starts, static_cast<size_t>(c), cellStart[c]);
        for (size_t i = 0; i < vertices.size(); ++i) {
            const TRpoint &p = e.Points[static_cast<size_t>(vertices[i])];
            corner[3 * i] = p.x;
            corner[3 * i + 1] = p.y;
            corner[3 * i + 2] = p.z;
        }
        const int32_t *ts = members.data() + blockStart[b];
        const int32_t bx0 = static_cast<int32_t>(b % static_cast<size_t>(m_blocksX)) * kGroup;
        const int32_t by0 = static_cast<int32_t>(b / static_cast<size_t>(m_blocksX)) * kGroup;
        size_t fill[kCells];
        // Each cell gets a write cursor at its start. The loops below repeat the ranges counted in
        // layOut, so each cursor ends where the next cell begins.
        std::copy(cellStart, cellStart + kCells, fill);
        // Triangles go in ascending number, so each cell lists them in that order.
        for (size_t j = 0; j < l.triangles; ++j) {
            number[j] = ts[j];
            for (size_t k = 0; k < 3; ++k)
                putIndex(cornerIndex, 3 * j + k, corners[3 * j + k]);
            const Range r = cells(boxes[static_cast<size_t>(ts[j])]);
            for (int32_t cy = std::max(r.y0, by0); cy <= std::min(r.y1, by0 + kGroup - 1); ++cy)
                for (int32_t cx = std::max(r.x0, bx0); cx <= std::min(r.x1, bx0 + kGroup - 1); ++cx)
                    putIndex(items, fill[(cy - by0) * kGroup + (cx - bx0)]++, j);
        }
    }
}

} // namespace terrain
