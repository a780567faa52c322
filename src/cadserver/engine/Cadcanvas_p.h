// What the canvas's own units share (Cadcanvas.cpp, the surface; CadcanvasKeep.cpp, the strokes
// a repaint keeps; CadcanvasPaint.cpp, their painting): the brush styles, the raster stroker's
// model and the levels of the kept strokes. Nothing outside those units includes it.
#pragma once

#include "cadserver/engine/Cadcanvas.h"

#include <QLineF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kelvast::canvasdetail {

inline Qt::BrushStyle qtBrushStyle(int style)
{
    switch (style) {
    case 0:
        return Qt::SolidPattern;
    case 2:
        return Qt::HorPattern;
    case 3:
        return Qt::VerPattern;
    case 4:
        return Qt::FDiagPattern;
    case 5:
        return Qt::BDiagPattern;
    case 6:
        return Qt::CrossPattern;
    case 7:
        return Qt::DiagCrossPattern;
    default:
        return Qt::NoBrush;
    }
}

// The raster engine's thin-line stroker, as far as the order of lines matters to it. A line
// of a drawLines call whose major direction is the opposite of the last drawn line's is
// lengthened by half a pixel at its start; so a line's pixels depend on the line drawn before
// it in the same call, and on nothing else (its own direction changes none of its pixels).
enum TStrokeDirection : uint8_t { sdNone = 0, sdTopToBottom = 1, sdBottomToTop = 2, sdLeftToRight = 4, sdRightToLeft = 8 };

struct TStrokeBounds {
    double xmin, xmax, ymin, ymax;
};

// The direction the stroker leaves after drawing `l` with `last` before it; `lengthened` when
// `last` lengthens it, `moved` when the stroker cuts an end of it to the device (its pixels may
// then depend on its direction).
inline uint8_t strokeDirection(const QLineF &l, uint8_t last, const TStrokeBounds &b, bool &lengthened, bool &moved)
{
    lengthened = moved = false;
    // Equal ends as QPointF compares them: drawn as a point.
    if (std::fabs(l.x1() - l.x2()) <= 1e-12 && std::fabs(l.y1() - l.y2()) <= 1e-12)
        return last;
    double x1 = l.x1(), y1 = l.y1(), x2 = l.x2(), y2 = l.y2();
    if (x1 < b.xmin || x1 > b.xmax || x2 < b.xmin || x2 > b.xmax || y1 < b.ymin || y1 > b.ymax || y2 < b.ymin ||
        y2 > b.ymax) {
        moved = true;
        if (x1 < b.xmin) {
            if (x2 <= b.xmin)
                return last;
            y1 += (y2 - y1) / (x2 - x1) * (b.xmin - x1);
            x1 = b.xmin;
        } else if (x1 > b.xmax) {
            if (x2 >= b.xmax)
                return last;
            y1 += (y2 - y1) / (x2 - x1) * (b.xmax - x1);
            x1 = b.xmax;
        }
        if (x2 < b.xmin) {
            y2 += (y2 - y1) / (x2 - x1) * (b.xmin - x2);
            x2 = b.xmin;
        } else if (x2 > b.xmax) {
            y2 += (y2 - y1) / (x2 - x1) * (b.xmax - x2);
            x2 = b.xmax;
        }
        if (y1 < b.ymin) {
            if (y2 <= b.ymin)
                return last;
            x1 += (x2 - x1) / (y2 - y1) * (b.ymin - y1);
            y1 = b.ymin;
        } else if (y1 > b.ymax) {
            if (y2 >= b.ymax)
                return last;
            x1 += (x2 - x1) / (y2 - y1) * (b.ymax - y1);
            y1 = b.ymax;
        }
        if (y2 < b.ymin) {
            x2 += (x2 - x1) / (y2 - y1) * (b.ymin - y2);
            y2 = b.ymin;
        } else if (y2 > b.ymax) {
            x2 += (x2 - x1) / (y2 - y1) * (b.ymax - y2);
            y2 = b.ymax;
        }
    }
    // 26.6 fixed point, as the stroker works.
    int ix1 = static_cast<int>(x1 * 64.), iy1 = static_cast<int>(y1 * 64.);
    int ix2 = static_cast<int>(x2 * 64.), iy2 = static_cast<int>(y2 * 64.);
    const int dx = std::abs(ix2 - ix1), dy = std::abs(iy2 - iy1);
    if (dx < dy) {
        uint8_t dir = sdTopToBottom;
        bool swapped = false;
        if (iy1 > iy2) {
            std::swap(iy1, iy2);
            swapped = true;
            dir = sdBottomToTop;
        }
        if ((last ^ (sdTopToBottom | sdBottomToTop)) == dir) {
            lengthened = true;
            if (swapped)
                iy2 += 32;
            else
                iy1 -= 32;
        }
        return ((iy1 + 32) >> 6) != ((iy2 + 32) >> 6) ? dir : last;
    }
    if (dx == 0)
        return last;
    uint8_t dir = sdLeftToRight;
    bool swapped = false;
    if (ix1 > ix2) {
        std::swap(ix1, ix2);
        swapped = true;
        dir = sdRightToLeft;
    }
    if ((last ^ (sdLeftToRight | sdRightToLeft)) == dir) {
        lengthened = true;
        if (swapped)
            ix2 += 32;
        else
            ix1 -= 32;
    }
    return ((ix1 + 32) >> 6) != ((ix2 + 32) >> 6) ? dir : last;
}

// Paints of the kept strokes in the running repaint and the strokes they painted: a drawing
// whose texts and curves come between every few strokes keeps too few for the work to pay, and
// its repaint goes on painting where things come.
struct TDeferredUse {
    int64_t paints = 0;
    int64_t strokes = 0;
};
inline thread_local TDeferredUse g_deferredUse;

constexpr int kLevelShift = 12;
constexpr uint32_t kPenMask = (1u << kLevelShift) - 1;
constexpr uint32_t kMaxLevel = (1u << (32 - kLevelShift)) - 4;
// The most pens of levels one paint of the kept strokes counts.
constexpr uint64_t kMaxPaintBuckets = uint64_t(1) << 22;
// The most points of kept shapes held at once (a drawing of many large circles is painted in
// parts rather than held whole).
constexpr std::size_t kMaxShapePoints = std::size_t(1) << 19;
// Rows beyond its own that a band looks at for what it may paint: a stroke paints within a pixel
// of its ends' rows, a shape within its box; the band's clip takes the rest away.
constexpr int kBandMargin = 4;
// The fewest kept items a paint splits into bands, and the fewest rows a band takes: below them
// the threads cost more than they give.
constexpr std::size_t kMinBandedEntries = 16384;
constexpr int kMinBandRows = 64;
constexpr int kMaxBands = 8;

inline TStrokeBounds boundsOf(const QRect &device)
{
    return {double(device.left() - 1), double(device.right() + 2), double(device.top() - 1), double(device.bottom() + 2)};
}

} // namespace kelvast::canvasdetail
