// The query grid of the terrain model.
#include "terrain/core/dtm_index.h"

#include "terrain/core/dtm_eng.h"

#include <algorithm>
#include <cmath>

namespace terrain {

namespace {
struct Box {
    double x0, y0, x1, y1;
};
} // namespace

TDtmSpatialIndex::TDtmSpatialIndex(const TDtm_Eng &e, bool smooth) : m_triangleCount(e.TriangleCount), m_points(e.PointCount)
{
    const int32_t T = m_triangleCount;
    std::vector<Box> boxes(static_cast<size_t>(T) + 1, Box{1, 1, 0, 0});
    double gx0 = INFINITY, gy0 = INFINITY, gx1 = -INFINITY, gy1 = -INFINITY;
    for (int32_t t = 1; t <= T; ++t) {
        if (!e.CornersValid(t))
            continue;
        const TTinTriangle &tr = e.Triangles[t];
        const TRpoint &a = e.Points[tr.a], &b = e.Points[tr.b], &c = e.Points[tr.c];
        Box bx{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
        if (!(std::isfinite(bx.x0) && std::isfinite(bx.y0) && std::isfinite(bx.x1) && std::isfinite(bx.y1)))
            continue;
        double widen = 1e-10;
        if (smooth)
            widen += 0.002 * std::max(bx.x1 - bx.x0, bx.y1 - bx.y0);
        bx = Box{bx.x0 - widen, bx.y0 - widen, bx.x1 + widen, bx.y1 + widen};
        boxes[t] = bx;
        gx0 = std::min(gx0, bx.x0);
        gy0 = std::min(gy0, bx.y0);
        gx1 = std::max(gx1, bx.x1);
        gy1 = std::max(gy1, bx.y1);
    }
    if (!(gx0 <= gx1)) {
        m_nx = m_ny = 0;
        return;
    }
    const double w = std::max(gx1 - gx0, 1e-9), h = std::max(gy1 - gy0, 1e-9);
    const double cells = std::max(1.0, T / 2.0);
    m_cell = std::max(std::sqrt(w * h / cells), std::max(w, h) / 4096.0);
    m_x0 = gx0;
    m_y0 = gy0;
    m_nx = static_cast<int32_t>(std::floor(w / m_cell)) + 1;
    m_ny = static_cast<int32_t>(std::floor(h / m_cell)) + 1;
    const auto cellRange = [&](const Box &bx, int32_t &cx0, int32_t &cy0, int32_t &cx1, int32_t &cy1) {
        cx0 = std::clamp(static_cast<int32_t>(std::floor((bx.x0 - m_x0) / m_cell)), 0, m_nx - 1);
        cy0 = std::clamp(static_cast<int32_t>(std::floor((bx.y0 - m_y0) / m_cell)), 0, m_ny - 1);
        cx1 = std::clamp(static_cast<int32_t>(std::floor((bx.x1 - m_x0) / m_cell)), 0, m_nx - 1);
        cy1 = std::clamp(static_cast<int32_t>(std::floor((bx.y1 - m_y0) / m_cell)), 0, m_ny - 1);
    };
    const auto cellOf = [&](double x, double y) {
        const int32_t cx = std::clamp(static_cast<int32_t>(std::floor((x - m_x0) / m_cell)), 0, m_nx - 1);
        const int32_t cy = std::clamp(static_cast<int32_t>(std::floor((y - m_y0) / m_cell)), 0, m_ny - 1);
        return cellIndex(cx, cy);
    };
    m_tilesX = (m_nx + kTile - 1) / kTile;
    const size_t cellCount = static_cast<size_t>(m_tilesX) * static_cast<size_t>((m_ny + kTile - 1) / kTile) * kTile * kTile;

    // Slots: the triangles counted out by the cell of their box's centre.
    std::vector<int32_t> slot(static_cast<size_t>(T) + 1, -1);
    {
        std::vector<int32_t> home(cellCount + 1, 0);
        for (int32_t t = 1; t <= T; ++t)
            if (boxes[t].x0 <= boxes[t].x1)
                ++home[cellOf((boxes[t].x0 + boxes[t].x1) / 2, (boxes[t].y0 + boxes[t].y1) / 2) + 1];
        for (size_t i = 1; i < home.size(); ++i)
            home[i] += home[i - 1];
        m_triangles.resize(static_cast<size_t>(home.back()));
        for (int32_t t = 1; t <= T; ++t) {
            if (boxes[t].x0 > boxes[t].x1)
                continue;
            const int32_t s = home[cellOf((boxes[t].x0 + boxes[t].x1) / 2, (boxes[t].y0 + boxes[t].y1) / 2)]++;
            slot[t] = s;
            const TTinTriangle &tr = e.Triangles[t];
            const TRpoint &a = e.Points[tr.a], &b = e.Points[tr.b], &c = e.Points[tr.c];
            m_triangles[static_cast<size_t>(s)] = TIndexedTriangle{t, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
        }
    }

    m_start.assign(cellCount + 1, 0);
    for (int32_t t = 1; t <= T; ++t) {
        if (boxes[t].x0 > boxes[t].x1)
            continue;
        int32_t cx0, cy0, cx1, cy1;
        cellRange(boxes[t], cx0, cy0, cx1, cy1);
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                ++m_start[cellIndex(cx, cy) + 1];
    }
    for (size_t i = 1; i < m_start.size(); ++i)
        m_start[i] += m_start[i - 1];
    m_items.resize(static_cast<size_t>(m_start.back()));
    std::vector<int32_t> fill(m_start.begin(), m_start.end() - 1);
    // Triangles go in ascending number, so each cell lists them in that order.
    for (int32_t t = 1; t <= T; ++t) {
        if (boxes[t].x0 > boxes[t].x1)
            continue;
        int32_t cx0, cy0, cx1, cy1;
        cellRange(boxes[t], cx0, cy0, cx1, cy1);
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                m_items[static_cast<size_t>(fill[cellIndex(cx, cy)]++)] = slot[t];
    }
}

bool TDtmSpatialIndex::matches(const TDtm_Eng &e) const
{
    return e.TriangleCount == m_triangleCount && e.PointCount == m_points;
}

std::span<const int32_t> TDtmSpatialIndex::candidates(double x, double y) const
{
    if (m_nx == 0 || !std::isfinite(x) || !std::isfinite(y))
        return {};
    const double fx = std::floor((x - m_x0) / m_cell), fy = std::floor((y - m_y0) / m_cell);
    if (fx < 0 || fy < 0 || fx >= m_nx || fy >= m_ny)
        return {};
    const size_t c = cellIndex(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
    return std::span<const int32_t>(m_items.data() + m_start[c], static_cast<size_t>(m_start[c + 1] - m_start[c]));
}

} // namespace terrain
