// A whole repaint on a raster device, kept: the thin solid strokes and the shapes of one colour
// a repaint brings are kept at levels (above every kept item of another pen they may touch, by
// the cells of the device) and painted later by pen (CadcanvasPaint.cpp).
#include "cadserver/engine/Cadcanvas_p.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace canvasdetail;

bool TCadCanvas::beginDeferred(std::size_t expected)
{
    if (m_deferring)
        return true;
    if (!isActive() || m_pathOpen || !m_painter->paintEngine() || m_painter->paintEngine()->type() != QPaintEngine::Raster ||
        m_painter->transform().type() != QTransform::TxNone || !m_painter->device())
        return false;
    flush();
    m_deviceRect = QRect(0, 0, m_painter->device()->width(), m_painter->device()->height());
    if (m_deviceRect.isEmpty())
        return false;
    // Cells of 8 x 8 pixels (a short stroke touches few of them, and their table stays small
    // enough to be read from the cache), coarser on very large devices.
    m_cellShift = 3;
    while (int64_t((m_deviceRect.width() >> m_cellShift) + 1) * ((m_deviceRect.height() >> m_cellShift) + 1) > (int64_t(1) << 22))
        ++m_cellShift;
    m_cellCols = (m_deviceRect.width() >> m_cellShift) + 1;
    m_cellRows = (m_deviceRect.height() >> m_cellShift) + 1;
    m_cells.assign(static_cast<std::size_t>(m_cellCols) * m_cellRows, 0);
    m_deferredPens.clear();
    m_deferChoices.fill({});
    m_deferPen = -1;
    m_deferred.clear();
    m_shapes.clear();
    m_shapePoints.clear();
    m_batchStart = 0;
    m_keptLimit = bandsFor(kMinBandedEntries) > 1 && bandable() ? kMaxKept / 4 : kMaxKept;
    m_shapePointLimit = kMaxShapePoints / (kMaxKept / m_keptLimit);
    m_deferred.reserve(std::min<std::size_t>(expected, m_keptLimit + (m_keptLimit >> 2)));
    m_baseLevel = m_topLevel = 1;
    m_deferring = true;
    g_deferredUse = {};
    setLevelLimit();
    resolveDeferPen();
    return true;
}

void TCadCanvas::endDeferred()
{
    flush();
    beforeDirectPaint();
    m_deferring = false;
    m_deferPen = -1;
    // The room stays for the next repaint.
    m_deferred.clear();
    m_shapes.clear();
    m_shapePoints.clear();
    m_batchStart = 0;
}

// Whether the strokes of the current pen are kept: when it paints a thin solid line that covers
// what lies under it with its colour (the strokes of one pen then commute). A drawing switches
// between a few layer pens all the time: the answers are kept, each in the place its colour
// names.
void TCadCanvas::resolveDeferPen()
{
    const uint32_t key = static_cast<uint32_t>(m_penColour) ^ (static_cast<uint32_t>(m_penWidth) << 24) ^
                         (static_cast<uint32_t>(m_penStyle) << 28) ^ (uint32_t(m_penMode) << 20);
    TDeferPenChoice &choice = m_deferChoices[(key * 2654435761u) >> 27];
    if (choice.pen != -1 && choice.colour == m_penColour && choice.style == m_penStyle &&
        choice.width == m_penWidth && choice.mode == m_penMode) {
        m_deferPen = choice.pen;
        return;
    }
    chooseDeferPen(choice);
}

void TCadCanvas::chooseDeferPen(TDeferPenChoice &choice)
{
    m_deferPen = kNotDeferred;
    const double w = m_penWidth * (std::fabs(m_sx) + std::fabs(m_sy)) / 2;
    const bool covers = !m_rasterOps || m_penMode == pmBlack || m_penMode == pmWhite || m_penMode == pmCopy ||
                        m_penMode == pmNotCopy;
    if (m_penStyle == 0 && w <= 1.0 && covers && strokesVisible()) {
        if (const int pen = keptPenOf(modeColour(m_penColour, m_penMode).rgb()); pen >= 0)
            m_deferPen = pen;
    }
    choice = {m_penColour, m_penStyle, m_penWidth, m_penMode, m_deferPen};
}

// The batch being flushed (the kept strokes from m_batchStart on), kept when each of its
// strokes can be painted again exactly as the batch would paint it; false hands it back to
// be painted now.
bool TCadCanvas::keepBatch()
{
    std::size_t first = m_batchStart;
    const TStrokeBounds bounds = boundsOf(m_deviceRect);
    auto paintHere = [&] {
        for (std::size_t k = first; k < m_deferred.size(); ++k)
            m_segments.append(m_deferred[k].line(*this));
        m_deferred.resize(first);
        m_batchStart = first;
        return false;
    };
    // The stroker's state through the batch (its first stroke is never lengthened); a stroke
    // that the one before lengthens must be one that can be lengthened again in any order: not
    // cut by the device, and one that leaves its direction when drawn the other way.
    if (m_deferred.size() - first > 1) {
        uint8_t last = sdNone;
        for (std::size_t k = first; k < m_deferred.size(); ++k) {
            bool lengthened, moved;
            last = strokeDirection(m_deferred[k].line(*this), last, bounds, lengthened, moved);
            if (lengthened && moved)
                return paintHere();
            m_deferred[k].lengthened = lengthened;
            m_deferred[k].followed = m_deferred[k].followed || lengthened;
        }
    }
    m_batchStart = m_deferred.size();
    return true;
}

void TCadCanvas::setLevelLimit()
{
    const uint64_t pens = std::max<std::size_t>(m_deferredPens.size(), 1);
    m_levelLimit = static_cast<uint32_t>(std::min<uint64_t>(kMaxLevel - 2, m_baseLevel + kMaxPaintBuckets / pens));
}

// A stroke of a kept pen, kept at its level: above every kept stroke of another pen that it may
// touch. A stroke that needs following (cut by the device) is marked; one lengthened in its
// batch is marked when the batch ends.
void TCadCanvas::keepStroke(const QPoint &from, const QPoint &to)
{
    // Most strokes of a repaint are short ones within the device whose pixels are the logical
    // ones: at most two by two cells, handled here with no more state than they need.
    if (m_sx == 1 && m_sy == 1) {
        const int maxX = m_deviceRect.right(), maxY = m_deviceRect.bottom();
        const int ix0 = std::min(from.x(), to.x()), ix1 = std::max(from.x(), to.x());
        const int iy0 = std::min(from.y(), to.y()), iy1 = std::max(from.y(), to.y());
        if (ix0 >= -1 && ix1 <= maxX + 2 && iy0 >= -1 && iy1 <= maxY + 2) {
            const int shift = m_cellShift;
            const int cx0 = std::clamp(ix0 - 1, 0, maxX) >> shift, cx1 = std::clamp(ix1 + 1, 0, maxX) >> shift;
            const int cy0 = std::clamp(iy0 - 1, 0, maxY) >> shift, cy1 = std::clamp(iy1 + 1, 0, maxY) >> shift;
            if (cx1 - cx0 <= 1 && cy1 - cy0 <= 1) {
                const uint32_t pen = static_cast<uint32_t>(m_deferPen), base = m_baseLevel;
                auto need = [base, pen](uint32_t v) {
                    const uint32_t lv = v >> kLevelShift;
                    return lv >= base ? lv + ((v & kPenMask) != pen ? 1u : 0u) : 0u;
                };
                uint32_t *r0 = m_cells.data() + static_cast<std::size_t>(cy0) * m_cellCols + cx0;
                uint32_t *r1 = r0 + static_cast<std::size_t>(cy1 - cy0) * m_cellCols;
                const int dx = cx1 - cx0;
                const uint32_t level =
                    std::max(std::max(base, std::max(need(r0[0]), need(r0[dx]))), std::max(need(r1[0]), need(r1[dx])));
                const uint32_t mark = (level << kLevelShift) | pen;
                r0[0] = mark;
                r0[dx] = mark;
                r1[0] = mark;
                r1[dx] = mark;
                m_topLevel = std::max(m_topLevel, level);
                m_deferred.push_back({from, to, level, static_cast<uint16_t>(pen), false, false});
                return;
            }
        }
    }
    keepAnyStroke(from, to);
}

void TCadCanvas::keepAnyStroke(const QPoint &from, const QPoint &to)
{
    const uint32_t pen = static_cast<uint32_t>(m_deferPen);
    const int maxX = m_deviceRect.width() - 1, maxY = m_deviceRect.height() - 1;
    const int shift = m_cellShift;
    // The cells a stroke may paint in: it paints within a pixel of its ends' box (half a pixel
    // more when lengthened).
    int cx0, cx1, cy0, cy1;
    bool inside;
    const int ix0 = std::min(from.x(), to.x()), ix1 = std::max(from.x(), to.x());
    const int iy0 = std::min(from.y(), to.y()), iy1 = std::max(from.y(), to.y());
    if (m_sx == 1 && m_sy == 1 && ix0 >= -1 && ix1 <= maxX + 2 && iy0 >= -1 && iy1 <= maxY + 2) {
        // The device's pixels are the logical ones and the stroke lies within the device.
        inside = true;
        cx0 = std::clamp(ix0 - 1, 0, maxX) >> shift, cx1 = std::clamp(ix1 + 1, 0, maxX) >> shift;
        cy0 = std::clamp(iy0 - 1, 0, maxY) >> shift, cy1 = std::clamp(iy1 + 1, 0, maxY) >> shift;
    } else {
        const QLineF line(toDevice(from.x(), from.y()), toDevice(to.x(), to.y()));
        const double x1 = line.x1(), y1 = line.y1(), x2 = line.x2(), y2 = line.y2();
        const double fx0 = std::min(x1, x2), fx1 = std::max(x1, x2);
        const double fy0 = std::min(y1, y2), fy1 = std::max(y1, y2);
        if (!(fx1 >= -2 && fy1 >= -2 && fx0 <= maxX + 2 && fy0 <= maxY + 2)) {
            m_deferred.push_back({from, to, 0, static_cast<uint16_t>(pen), false, true}); // off the device: not painted
            return;
        }
        const TStrokeBounds bounds = boundsOf(m_deviceRect);
        inside = fx0 >= bounds.xmin && fx1 <= bounds.xmax && fy0 >= bounds.ymin && fy1 <= bounds.ymax;
        deviceCells(fx0, fx1, fy0, fy1, cx0, cx1, cy0, cy1);
    }
    // What a cell asks of a stroke of this pen: above its level when another pen painted it
    // in this paint.
    const uint32_t base = m_baseLevel;
    auto need = [base, pen](uint32_t v) {
        const uint32_t lv = v >> kLevelShift;
        return lv >= base ? lv + ((v & kPenMask) != pen ? 1u : 0u) : 0u;
    };
    uint32_t *const cells = m_cells.data();
    const int cols = m_cellCols;
    uint32_t level = base;
    if (cx1 - cx0 <= 1 && cy1 - cy0 <= 1) {
        // A short stroke: at most two by two cells (a repeated cell counts once either way).
        uint32_t *r0 = cells + static_cast<std::size_t>(cy0) * cols + cx0;
        uint32_t *r1 = cells + static_cast<std::size_t>(cy1) * cols + cx0;
        const int dx = cx1 - cx0;
        const uint32_t a = r0[0], b = r0[dx], c = r1[0], e = r1[dx];
        level = std::max(std::max(level, std::max(need(a), need(b))), std::max(need(c), need(e)));
        const uint32_t mark = (level << kLevelShift) | pen;
        r0[0] = mark;
        r0[dx] = mark;
        r1[0] = mark;
        r1[dx] = mark;
    } else {
        for (int cy = cy0; cy <= cy1; ++cy) {
            const uint32_t *row = cells + static_cast<std::size_t>(cy) * cols;
            for (int cx = cx0; cx <= cx1; ++cx)
                level = std::max(level, need(row[cx]));
        }
        const uint32_t mark = (level << kLevelShift) | pen;
        for (int cy = cy0; cy <= cy1; ++cy) {
            uint32_t *row = cells + static_cast<std::size_t>(cy) * cols;
            std::fill(row + cx0, row + cx1 + 1, mark);
        }
    }
    m_topLevel = std::max(m_topLevel, level);
    m_deferred.push_back({from, to, level, static_cast<uint16_t>(pen), false, !inside});
}

// The kept pen of a colour (a new one when the colour is new); -1 when there are too many.
int TCadCanvas::keptPenOf(QRgb colour)
{
    std::size_t pen = 0;
    while (pen < m_deferredPens.size() && m_deferredPens[pen] != colour)
        ++pen;
    if (pen == m_deferredPens.size() && pen < kPenMask) {
        m_deferredPens.push_back(colour);
        setLevelLimit();
    }
    return pen < kPenMask ? static_cast<int>(pen) : -1;
}

// The cells within a pixel of the device box from (x0, y0) to (x1, y1), clamped to the device.
void TCadCanvas::deviceCells(double x0, double x1, double y0, double y1, int &cx0, int &cx1, int &cy0, int &cy1) const
{
    const int maxX = m_deviceRect.width() - 1, maxY = m_deviceRect.height() - 1;
    auto below = [](double v, int hi) {
        const double c = std::clamp(v, -4.0, hi + 4.0);
        const int t = static_cast<int>(c);
        return t > c ? t - 1 : t;
    };
    auto above = [](double v, int hi) {
        const double c = std::clamp(v, -4.0, hi + 4.0);
        const int t = static_cast<int>(c);
        return t < c ? t + 1 : t;
    };
    cx0 = std::clamp(below(x0, maxX) - 1, 0, maxX) >> m_cellShift;
    cx1 = std::clamp(above(x1, maxX) + 1, 0, maxX) >> m_cellShift;
    cy0 = std::clamp(below(y0, maxY) - 1, 0, maxY) >> m_cellShift;
    cy1 = std::clamp(above(y1, maxY) + 1, 0, maxY) >> m_cellShift;
}

// The level a kept item of `pen` takes in the cells (at least `level`): above the level of
// every cell another pen painted in this paint.
uint32_t TCadCanvas::levelOfCells(int cx0, int cx1, int cy0, int cy1, uint32_t pen, uint32_t level) const
{
    const uint32_t base = m_baseLevel;
    for (int cy = cy0; cy <= cy1; ++cy) {
        const uint32_t *row = m_cells.data() + static_cast<std::size_t>(cy) * m_cellCols;
        for (int cx = cx0; cx <= cx1; ++cx) {
            const uint32_t v = row[cx], lv = v >> kLevelShift;
            if (lv >= base)
                level = std::max(level, lv + ((v & kPenMask) != pen ? 1u : 0u));
        }
    }
    return level;
}

void TCadCanvas::markCells(int cx0, int cx1, int cy0, int cy1, uint32_t mark)
{
    for (int cy = cy0; cy <= cy1; ++cy) {
        uint32_t *row = m_cells.data() + static_cast<std::size_t>(cy) * m_cellCols;
        std::fill(row + cx0, row + cx1 + 1, mark);
    }
}

// A shape is kept when all it paints is of one colour covering what lies under it: a thin
// solid outline, a brush, or both of the same colour. Its pixels then do not depend on what
// comes before or after it, so it is painted at its level by the very call that would paint it
// here, with the same pen and brush.
bool TCadCanvas::keepShape(TShapeKind kind, const QPoint *points, int count)
{
    if (m_pathOpen || !isActive() || count < 1)
        return false;
    const bool covers = !m_rasterOps || m_penMode == pmBlack || m_penMode == pmWhite || m_penMode == pmCopy ||
                        m_penMode == pmNotCopy;
    if (!covers)
        return false;
    const bool outlined = strokesVisible();
    const bool filled = kind != skPolyline && qtBrushStyle(m_brushStyle) != Qt::NoBrush;
    if (outlined && !(m_penStyle == 0 && m_penWidth * (std::fabs(m_sx) + std::fabs(m_sy)) / 2 <= 1.0))
        return false;
    if (!outlined && !filled)
        return true; // neither pen nor brush: nothing is painted
    const QRgb colour = (outlined ? modeColour(m_penColour, m_penMode) : modeColour(m_brushColour, m_penMode)).rgb();
    if (outlined && filled && modeColour(m_brushColour, m_penMode).rgb() != colour)
        return false;
    const int keptPen = keptPenOf(colour);
    if (keptPen < 0)
        return false;
    const uint32_t pen = static_cast<uint32_t>(keptPen);
    // The logical points as they are painted: a point repeating the one before adds no pixel.
    const std::size_t first = m_shapePoints.size();
    if (kind == skEllipse) {
        m_shapePoints.insert(m_shapePoints.end(), points, points + 2);
    } else {
        m_shapePoints.push_back(points[0]);
        for (int i = 1; i < count; ++i)
            if (points[i] != m_shapePoints.back())
                m_shapePoints.push_back(points[i]);
    }
    const QPoint *kept = m_shapePoints.data() + first;
    const std::size_t n = m_shapePoints.size() - first;
    double x0 = kept[0].x() * m_sx, x1 = x0, y0 = kept[0].y() * m_sy, y1 = y0;
    for (std::size_t i = 1; i < n; ++i) {
        const double x = kept[i].x() * m_sx, y = kept[i].y() * m_sy;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const int maxX = m_deviceRect.width() - 1, maxY = m_deviceRect.height() - 1;
    if (!(x1 >= -2 && y1 >= -2 && x0 <= maxX + 2 && y0 <= maxY + 2)) {
        // Wholly off the device: nothing is painted.
        m_shapePoints.resize(first);
        return true;
    }
    // The cells it may paint: its box when filled or small, else those of each side (a large
    // circle leaves the cells inside it free).
    int cx0, cx1, cy0, cy1;
    deviceCells(x0, x1, y0, y1, cx0, cx1, cy0, cy1);
    const bool whole = filled || kind == skEllipse || (cx1 - cx0 <= 2 && cy1 - cy0 <= 2);
    const std::size_t sides = whole ? 0 : (kind == skPolygon ? n : n - 1);
    auto side = [&](std::size_t i, int &a0, int &a1, int &b0, int &b1) {
        const QPoint &p = kept[i], &q = kept[(i + 1) % n];
        const double px = p.x() * m_sx, py = p.y() * m_sy, qx = q.x() * m_sx, qy = q.y() * m_sy;
        deviceCells(std::min(px, qx), std::max(px, qx), std::min(py, qy), std::max(py, qy), a0, a1, b0, b1);
    };
    uint32_t level = m_baseLevel;
    if (whole) {
        level = levelOfCells(cx0, cx1, cy0, cy1, pen, level);
    } else {
        for (std::size_t i = 0; i < sides; ++i) {
            int a0, a1, b0, b1;
            side(i, a0, a1, b0, b1);
            level = levelOfCells(a0, a1, b0, b1, pen, level);
        }
    }
    const uint32_t mark = (level << kLevelShift) | pen;
    if (whole) {
        markCells(cx0, cx1, cy0, cy1, mark);
    } else {
        for (std::size_t i = 0; i < sides; ++i) {
            int a0, a1, b0, b1;
            side(i, a0, a1, b0, b1);
            markCells(a0, a1, b0, b1, mark);
        }
    }
    m_topLevel = std::max(m_topLevel, level);
    // The rows it may paint, held near the device (a painter's clip holds them within a band).
    const int top = static_cast<int>(std::floor(std::clamp(y0, -16.0, maxY + 16.0)));
    const int bottom = static_cast<int>(std::ceil(std::clamp(y1, -16.0, maxY + 16.0)));
    m_shapes.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(n), kind, outlined,
                        static_cast<uint8_t>(filled ? m_brushStyle : 1)});
    m_deferred.push_back({QPoint(static_cast<int>(m_shapes.size() - 1), 0), QPoint(top, bottom), level,
                          static_cast<uint16_t>(pen | kShapeEntry), false, false});
    m_batchStart = m_deferred.size();
    if (m_topLevel >= m_levelLimit || m_shapePoints.size() >= m_shapePointLimit || m_deferred.size() >= m_keptLimit)
        paintDeferred(true);
    return true;
}

} // namespace kelvast
