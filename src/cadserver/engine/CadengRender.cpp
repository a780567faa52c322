// The engine's drawing of entity records: styles, clipping, texts, shapes, nodes and repaints.
#include "cadserver/engine/Cadeng.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

bool isIdentity(const TMatrix3 &m)
{
    return m[0][0] == 1 && m[1][1] == 1 && m[2][2] == 1 && m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 &&
           m[1][2] == 0 && m[2][0] == 0 && m[2][1] == 0;
}

bool drawable(int8_t type)
{
    return type == etLine || type == etText || type == etShape || type == etNode || type == etPlacement ||
           type == etFillBegin || type == etFillEnd;
}

// The stored point at `offset`, read straight from the record's bytes where the host is
// little-endian as the records are.
TRpoint storedPoint(const TEntityRecord &r, int offset)
{
    if constexpr (std::endian::native == std::endian::little) {
        TRpoint p;
        std::memcpy(&p.x, r.bytes.data() + offset, 8);
        std::memcpy(&p.y, r.bytes.data() + offset + 8, 8);
        std::memcpy(&p.z, r.bytes.data() + offset + 16, 8);
        return p;
    } else {
        return r.pointAt(offset);
    }
}

// A little-endian 32-bit field of a record or layer, read straight from its bytes.
template <std::size_t N>
int32_t storedInt32(const std::array<uint8_t, N> &bytes, int offset)
{
    if constexpr (std::endian::native == std::endian::little) {
        int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    } else {
        return static_cast<int32_t>(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                                    uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
    }
}

// The layer a record is drawn with: a stored layer outside the table counts as layer 0.
int32_t drawnLayer(const TEntityRecord &r)
{
    const int32_t l = storedInt32(r.bytes, TEntityRecord::kOffLayer);
    return (l >= 0 && l <= 999) ? l : 0;
}

// A finite point within the clipping box (edges included): the clipping leaves it as it is.
bool insideBox(const TRpoint &p, const TRpoint &lo, const TRpoint &hi)
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && std::isfinite(p.x) && std::isfinite(p.y);
}

// The pen, brush and text colour a record is drawn with: its layer's, or those of erasing,
// highlighting and feedback.
void applyRecordPens(TCadCanvas &canvas, const TLayerRecord &layer, const TEntityRecord &record, int8_t type, bool erase,
                     bool selected, bool feedback, int32_t backgroundColour, uint8_t feedbackPenMode)
{
    int32_t penColour = storedInt32(layer.bytes, TLayerRecord::kOffPenColour) & 0xFFFFFF;
    int penStyle = layer.penStyle();
    int width = std::clamp(storedInt32(layer.bytes, TLayerRecord::kOffPenWidth), 0, 1000);
    uint8_t mode = TCadCanvas::pmCopy;
    int32_t brushColour = storedInt32(layer.bytes, TLayerRecord::kOffBrushColour) & 0xFFFFFF;
    int brushStyle = 1;
    int32_t textColour = penColour;
    if ((type == etShape && record.fill() > 0) || type == etFillEnd) {
        brushStyle = layer.brushStyle();
        if (type == etShape && record.fill() == 2) {
            brushColour = penColour;
            brushStyle = 0;
        }
        if (type == etFillEnd && record.byteAt(30) == 0)
            brushStyle = record.byteAt(29);
    }
    if (erase) {
        penColour = brushColour = textColour = backgroundColour & 0xFFFFFF;
    }
    if (selected) {
        width = 1;
        penStyle = 2;
        mode = feedbackPenMode;
        brushStyle = 1;
        penColour = backgroundColour & 0xFFFFFF;
        textColour = penColour ^ 0xFFFFFF;
    }
    if (feedback) {
        // Not-xor with black inverts every pixel drawn: a second drawing restores the picture.
        width = 1;
        penStyle = 0;
        mode = TCadCanvas::pmNotXor;
        brushStyle = 1;
        penColour = 0;
        textColour = 0 ^ 0xFFFFFF;
    }
    canvas.setPen(penColour, penStyle, width, mode);
    canvas.setBrush(brushColour, brushStyle);
    canvas.setTextColour(textColour);
}

} // namespace

// --- Mapping of points ------------------------------------------------------------------------

void Tcadeng::WorldToScreen(const TRpoint &p, QPoint &pixel) const
{
    toPixel(p, pixel);
}

void Tcadeng::ScreenToWorld(const QPoint &pixel, TRpoint &p) const
{
    ScreenToWorld(QPointF(pixel), p);
}

void Tcadeng::ScreenToWorld(const QPointF &pixel, TRpoint &p) const
{
    p.x = pixel.x() * UnitsPerPixel + WorldMin.x;
    p.y = (pixel.y() * YDirection + YOrigin) * UnitsPerPixel + WorldMin.y;
}

// --- Text sizes ---------------------------------------------------------------------------------

int Tcadeng::fontCellHeight(double height, bool limit) const
{
    double h;
    if (height > 0) {
        h = height / UnitsPerPixel * DefaultFont.height() / -26.0;
        if (limit) {
            if (std::fabs(h) > 10000)
                h = 10000;
            if (std::fabs(h) < 1)
                h = 0;
        }
    } else {
        // A size in logical units; a stored value beyond the largest font drawn is taken as it.
        h = std::fabs(height);
        if (limit && h > 10000)
            h = 10000;
    }
    if (!std::isfinite(h))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(h, -1e6, 1e6)));
}

QPointF Tcadeng::TextExtentPixels(const QString &text, double height) const
{
    const int n = fontCellHeight(height, false);
    if (n == 0)
        return QPointF(0, 0);
    const QSizeF s = TCadCanvas::textExtentOf(DefaultFont.faceName(), std::abs(n), text);
    return QPointF(std::fabs(s.width()), std::fabs(s.height()));
}

QPointF Tcadeng::TextExtentWorld(const QString &text, double height) const
{
    const QPointF px = TextExtentPixels(text, height);
    return QPointF(px.x() * UnitsPerPixel, px.y() * UnitsPerPixel);
}

// --- Primitives -----------------------------------------------------------------------------------

// toPixel of each end: the way of ends beyond the rounding trick's range, kept out of line.
__attribute__((noinline)) static void toPixelsOneByOne(const Tcadeng &engine, const TRpoint &a, const TRpoint &b,
                                                       QPoint &pa, QPoint &pb)
{
    engine.WorldToScreen(a, pa);
    engine.WorldToScreen(b, pb);
}

inline void Tcadeng::toPixels(const TRpoint &a, const TRpoint &b, QPoint &pa, QPoint &pb) const
{
#if defined(__SSE2__) && defined(__x86_64__)
    // The x of both ends in one register and their y in another: toPixel's operations two lanes
    // at a time, each lane rounding exactly as toPixel does; an end beyond the rounding trick's
    // range goes toPixel's own way.
    if (UnitsPerPixel > 0) {
        constexpr double kMagic = 6755399441055744.0, kLimit = 1 << 30;
        const __m128d scale = _mm_set1_pd(UnitsPerPixel);
        const __m128d qx = _mm_div_pd(_mm_sub_pd(_mm_set_pd(b.x, a.x), _mm_set1_pd(WorldMin.x)), scale);
        const __m128d qy = _mm_div_pd(_mm_sub_pd(_mm_set_pd(b.y, a.y), _mm_set1_pd(WorldMin.y)), scale);
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)), range = _mm_set1_pd(1e15);
        if ((_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(qx, absMask), range)) &
             _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(qy, absMask), range))) == 3) {
            const __m128d magic = _mm_set1_pd(kMagic), lo = _mm_set1_pd(-kLimit), hi = _mm_set1_pd(kLimit);
            __m128d x = _mm_sub_pd(_mm_add_pd(qx, magic), magic);
            __m128d y = _mm_sub_pd(_mm_add_pd(qy, magic), magic);
            y = _mm_add_pd(_mm_mul_pd(y, _mm_set1_pd(YDirection)), _mm_set1_pd(YOrigin));
            // Not a number counts as 0, the rest is held within the limits and truncated.
            x = _mm_and_pd(_mm_min_pd(_mm_max_pd(x, lo), hi), _mm_cmpord_pd(x, x));
            y = _mm_and_pd(_mm_min_pd(_mm_max_pd(y, lo), hi), _mm_cmpord_pd(y, y));
            // (a.x, a.y, b.x, b.y)
            const __m128i xy = _mm_unpacklo_epi32(_mm_cvttpd_epi32(x), _mm_cvttpd_epi32(y));
            const int64_t ka = _mm_cvtsi128_si64(xy), kb = _mm_cvtsi128_si64(_mm_unpackhi_epi64(xy, xy));
            pa = QPoint(static_cast<int>(ka), static_cast<int>(ka >> 32));
            pb = QPoint(static_cast<int>(kb), static_cast<int>(kb >> 32));
            return;
        }
    }
#endif
    toPixelsOneByOne(*this, a, b, pa, pb);
}

void Tcadeng::DrawLine(const TRpoint &a, const TRpoint &b)
{
    QPoint pa, pb;
    toPixels(a, b, pa, pb);
    // Segments that meet continue one stroke: dash patterns go on and paths stay closed.
    if (m_canvas.penPos() == pa) {
        m_canvas.lineTo(pb);
    } else if (m_canvas.penPos() == pb) {
        m_canvas.lineTo(pa);
    } else {
        m_canvas.moveTo(pa);
        m_canvas.lineTo(pb);
    }
    if (!m_batching)
        m_canvas.flush();
}

void Tcadeng::DrawText(const TRpoint &p, const QString &text, double height, double angle, bool opaque)
{
    SetTextMode(opaque);
    const int n = fontCellHeight(height, true);
    if (n < 1 || text.isEmpty())
        return;
    const double tenths = std::isfinite(angle) ? std::fmod(std::trunc(angle * 10), 3600.0) : 0.0;
    m_canvas.setFont(DefaultFont.faceName(), n, static_cast<int>(tenths) * EscapementSign);
    QPoint px;
    toPixel(p, px);
    m_canvas.textOut(px.x(), px.y(), text);
}

void Tcadeng::circlePoints(const TRpoint &centre, double radius, double start, double sweep, int n,
                           std::vector<QPoint> &out) const
{
    // Circles and arcs lie in the world's horizontal plane, seen through the view.
    const bool plan = isIdentity(ViewMatrix);
    TRpoint c = centre;
    if (!plan)
        ViewToWorld(c);
    out.resize(n);
    // The vertices turn by one step each: one sine and cosine per curve instead of one per vertex.
    const double step = sweep / (n - 1);
    const double cs = std::cos(step), sn = std::sin(step);
    double vx = radius * std::cos(start), vy = radius * std::sin(start);
    if (plan && UnitsPerPixel > 0) {
        // The plan, the common case: toPixel's own arithmetic on values held in registers.
        constexpr double kMagic = 6755399441055744.0, kLimit = 1 << 30;
        const double minX = WorldMin.x, minY = WorldMin.y, upp = UnitsPerPixel, yDir = YDirection, yOrigin = YOrigin;
        auto clamp = [](double v) { return v != v ? 0 : static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v); };
        QPoint *px = out.data();
        int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        // Both coordinates in one register: the very operations of the loop below, two lanes at a
        // time (each lane rounds exactly as the scalar operation does). A vertex beyond the
        // rounding trick's range goes the scalar way.
        {
            const __m128d centre = _mm_set_pd(c.y, c.x), min = _mm_set_pd(minY, minX), scale = _mm_set1_pd(upp);
            // (vx * cs - vy * sn, vx * sn + vy * cs): vy * -sn is -(vy * sn) to the last bit.
            const __m128d turnA = _mm_set_pd(sn, cs), turnB = _mm_set_pd(cs, -sn);
            const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)), range = _mm_set1_pd(1e15);
            const __m128d magic = _mm_set1_pd(kMagic), dir = _mm_set_pd(yDir, 1.0), origin = _mm_set_pd(yOrigin, 0.0);
            const __m128d lo = _mm_set1_pd(-kLimit), hi = _mm_set1_pd(kLimit);
            __m128d v = _mm_set_pd(vy, vx);
            auto turn = [&] {
                v = _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(v, v), turnA), _mm_mul_pd(_mm_unpackhi_pd(v, v), turnB));
            };
            // Each step keeps the vertex's distance from the centre to within a few parts in 10^16,
            // so every vertex lies within `bound` of the centre in each direction; each operation
            // of the mapping keeps the order of its operand, so the vertices map between the
            // corners of that box. When both corners lie within the rounding trick's range and
            // their pixels within the limits, so does every vertex: no vertex needs the checks.
            const double bound = std::fabs(radius) * (1 + 1e-6);
            const __m128d qLo = _mm_div_pd(_mm_sub_pd(_mm_sub_pd(centre, _mm_set1_pd(bound)), min), scale);
            const __m128d qHi = _mm_div_pd(_mm_sub_pd(_mm_add_pd(centre, _mm_set1_pd(bound)), min), scale);
            auto pixel = [&](__m128d q) {
                return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_add_pd(q, magic), magic), dir), origin);
            };
            auto within = [&](__m128d q, __m128d limit) {
                return _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(q, absMask), limit)) == 3;
            };
            if (n <= 4096 && std::isfinite(step) && within(qLo, range) && within(qHi, range) && within(pixel(qLo), hi) && within(pixel(qHi), hi)) {
                for (; i < n; ++i) {
                    const __m128d q = _mm_div_pd(_mm_sub_pd(_mm_add_pd(centre, v), min), scale);
                    const int64_t k = _mm_cvtsi128_si64(_mm_cvttpd_epi32(pixel(q)));
                    px[i] = QPoint(static_cast<int>(k), static_cast<int>(k >> 32));
                    turn();
                }
            }
            for (; i < n; ++i) {
                const __m128d q = _mm_div_pd(_mm_sub_pd(_mm_add_pd(centre, v), min), scale);
                if (!within(q, range))
                    break;
                __m128d r = pixel(q);
                // Not a number counts as 0, the rest is held within the limits and truncated.
                r = _mm_and_pd(_mm_min_pd(_mm_max_pd(r, lo), hi), _mm_cmpord_pd(r, r));
                const int64_t k = _mm_cvtsi128_si64(_mm_cvttpd_epi32(r));
                px[i] = QPoint(static_cast<int>(k), static_cast<int>(k >> 32));
                turn();
            }
            vx = _mm_cvtsd_f64(v);
            vy = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
        }
#endif
        for (; i < n; ++i) {
            double x = (c.x + vx - minX) / upp, y = (c.y + vy - minY) / upp;
            x = std::fabs(x) < 1e15 ? (x + kMagic) - kMagic : std::nearbyint(x);
            y = (std::fabs(y) < 1e15 ? (y + kMagic) - kMagic : std::nearbyint(y)) * yDir + yOrigin;
            px[i] = QPoint(clamp(x), clamp(y));
            const double nx = vx * cs - vy * sn;
            vy = vx * sn + vy * cs;
            vx = nx;
        }
        return;
    }
    int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    if (!plan && UnitsPerPixel > 0 && std::isfinite(step)) {
        // A turned view: WorldToView's and toPixel's operations on both coordinates at a time
        // (each lane rounds exactly as the scalar operations do; the depth is not needed). A
        // vertex beyond the rounding trick's range goes the scalar way.
        constexpr double kMagic = 6755399441055744.0, kLimit = 1 << 30;
        const TMatrix3 &m = ViewMatrix;
        const __m128d centre = _mm_set_pd(c.y, c.x), min = _mm_set_pd(WorldMin.y, WorldMin.x);
        const __m128d scale = _mm_set1_pd(UnitsPerPixel);
        const __m128d column0 = _mm_set_pd(m[1][0], m[0][0]), column1 = _mm_set_pd(m[1][1], m[0][1]);
        const __m128d depth = _mm_set_pd(m[1][2] * c.z, m[0][2] * c.z);
        const __m128d turnA = _mm_set_pd(sn, cs), turnB = _mm_set_pd(cs, -sn);
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)), range = _mm_set1_pd(1e15);
        const __m128d magic = _mm_set1_pd(kMagic), dir = _mm_set_pd(YDirection, 1.0), origin = _mm_set_pd(YOrigin, 0.0);
        const __m128d lo = _mm_set1_pd(-kLimit), hi = _mm_set1_pd(kLimit);
        __m128d v = _mm_set_pd(vy, vx);
        QPoint *px = out.data();
        for (; i < n; ++i) {
            const __m128d p = _mm_add_pd(centre, v);
            const __m128d viewed = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(column0, _mm_unpacklo_pd(p, p)), _mm_mul_pd(column1, _mm_unpackhi_pd(p, p))), depth);
            const __m128d q = _mm_div_pd(_mm_sub_pd(viewed, min), scale);
            if (_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(q, absMask), range)) != 3)
                break;
            __m128d r = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_add_pd(q, magic), magic), dir), origin);
            // Not a number counts as 0, the rest is held within the limits and truncated.
            r = _mm_and_pd(_mm_min_pd(_mm_max_pd(r, lo), hi), _mm_cmpord_pd(r, r));
            const int64_t k = _mm_cvtsi128_si64(_mm_cvttpd_epi32(r));
            px[i] = QPoint(static_cast<int>(k), static_cast<int>(k >> 32));
            v = _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(v, v), turnA), _mm_mul_pd(_mm_unpackhi_pd(v, v), turnB));
        }
        vx = _mm_cvtsd_f64(v);
        vy = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
    }
#endif
    for (; i < n; ++i) {
        TRpoint p{c.x + vx, c.y + vy, c.z};
        if (!plan)
            WorldToView(p);
        toPixel(p, out[i]);
        const double nx = vx * cs - vy * sn;
        vy = vx * sn + vy * cs;
        vx = nx;
    }
}

void Tcadeng::DrawCircleInPlan(const TRpoint &centre, double radius)
{
    if (!std::isfinite(radius))
        return;
    circlePoints(centre, radius, 0, 2 * kPi, 360, m_vertices);
    m_canvas.polygon(m_vertices.data(), static_cast<int>(m_vertices.size()));
}

void Tcadeng::DrawArcInPlan(const TRpoint &centre, double sweep, double start, double radius)
{
    if (!std::isfinite(radius) || !std::isfinite(sweep) || !std::isfinite(start))
        return;
    // A stored sweep beyond a whole turn (a damaged record) is drawn as the whole turn.
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
    const int n = std::max(6, static_cast<int>(std::nearbyint(std::fabs(sweep) * 180 / kPi)));
    circlePoints(centre, radius, start, sweep, n, m_vertices);
    m_canvas.polyline(m_vertices.data(), static_cast<int>(m_vertices.size()));
}

void Tcadeng::DrawShape(const TEntityRecord &r)
{
    const uint8_t flags = r.flags();
    const TRpoint pts[4] = {r.p1(), r.p2(), r.p3(), r.p4()};
    QPoint px[4];
    for (int i = 0; i < 4; ++i)
        toPixel(pts[i], px[i]);
    if (r.fill() > 0 && (flags & (kShapeSolid | kShapeFace))) {
        const int style = m_canvas.penStyle();
        m_canvas.setPenStyle(5);
        m_canvas.polygon(px, 4);
        m_canvas.setPenStyle(style);
    }
    if (r.fill() == 0)
        m_canvas.setBrushStyle(1);
    static constexpr int kEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for (int e = 0; e < 4; ++e)
        if (flags & (1 << e)) {
            m_canvas.moveTo(px[kEdges[e][0]]);
            m_canvas.lineTo(px[kEdges[e][1]]);
        }
    if (flags & kShapeCircle)
        DrawCircleInPlan(pts[3], r.radius());
    if (flags & kShapeArc)
        DrawArcInPlan(pts[3], r.sweep(), r.startAngle(), r.radius());
    if (ShowConstructionLines && (flags & (kShapeCircle | kShapeArc))) {
        const int32_t colour = m_canvas.penColour();
        const int style = m_canvas.penStyle(), width = m_canvas.penWidth();
        const uint8_t mode = m_canvas.penMode();
        const int brush = m_canvas.brushStyle();
        m_canvas.setPen(BackgroundColour, 2, 1, TCadCanvas::pmNotCopy);
        m_canvas.setBrushStyle(1);
        DrawCircleInPlan(pts[3], r.radius());
        m_canvas.setPen(colour, style, width, mode);
        m_canvas.setBrushStyle(brush);
    }
    if (!m_batching)
        m_canvas.flush();
}

void Tcadeng::DrawNode(const TRpoint &p, int32_t number, double size, int32_t style)
{
    if (number == 0)
        return;
    // The label is spelled out only when it is big enough to be drawn at all.
    if (number > 0 && fontCellHeight(size, true) >= 1)
        DrawText(p, QString::number(number), size, 0, false);
    const double c = size > 0 ? std::nearbyint(size / UnitsPerPixel) : std::nearbyint(std::fabs(size));
    if (!std::isfinite(c))
        return;
    const int half = static_cast<int>(std::min(c, 100000.0));
    QPoint px;
    toPixel(p, px);
    if (style == 1 || style == 2) {
        const int32_t brushColour = m_canvas.brushColour();
        const int brushStyle = m_canvas.brushStyle();
        m_canvas.setBrush(m_canvas.penColour(), 0);
        if (style == 1)
            m_canvas.ellipse(px.x() - half, px.y() - half, px.x() + half, px.y() + half);
        else
            m_canvas.rectangle(px.x() - half, px.y() - half, px.x() + half, px.y() + half);
        m_canvas.setBrush(brushColour, brushStyle);
    } else {
        m_canvas.moveTo(QPoint(px.x() - 5, px.y()));
        m_canvas.lineTo(QPoint(px.x() + 5, px.y()));
        m_canvas.moveTo(QPoint(px.x(), px.y() - 5));
        m_canvas.lineTo(QPoint(px.x(), px.y() + 5));
    }
    if (!m_batching)
        m_canvas.flush();
}

void Tcadeng::DrawPlacementAxes(const TEntityRecord &r)
{
    if (!(UnitsPerPixel > 0) || r.byteAt(TEntityRecord::kOffPlacementShowAxes) == 0)
        return;
    const TRpoint o = r.p1();
    const TRpoint ends[3] = {r.p2(), r.p3(), r.p4()};
    static const QString kLabels[3] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    for (int i = 0; i < 3; ++i) {
        const TRpoint d{ends[i].x - o.x, ends[i].y - o.y, ends[i].z - o.z};
        const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(len > 1e-20) || !std::isfinite(len))
            continue;
        const double k = 50 * UnitsPerPixel / len;
        const TRpoint e{o.x + d.x * k, o.y + d.y * k, o.z + d.z * k};
        DrawLine(o, e);
        DrawText(e, kLabels[i], -30, 0, false);
    }
    if (!m_batching)
        m_canvas.flush();
}

// --- Records --------------------------------------------------------------------------------------

void Tcadeng::ClipRecord(const TEntityRecord &record, TEntityRecord &clipped) const
{
    clipped = record;
    auto outside = [&](double x0, double y0, double x1, double y1) {
        return !(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) ||
               x1 < ClipBoxMin.x || x0 > ClipBoxMax.x || y1 < ClipBoxMin.y || y0 > ClipBoxMax.y;
    };
    switch (record.type()) {
    case etLine: {
        TRpoint a = record.p1(), b = record.p2();
        if (ClipSegmentToBox(a, b, true)) {
            clipped.setP1(a);
            clipped.setP2(b);
        } else {
            clipped.setType(etDeleted);
        }
        break;
    }
    case etText: {
        TRpoint a = record.p1();
        const QString text = record.text();
        const double h = record.textHeight() / 2;
        // A text far outside the box is told so without laying it out: the far corner lies
        // within its width and half its height of the insertion point.
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(h)) {
            const int n = fontCellHeight(record.textHeight(), false);
            const double bound = TCadCanvas::textWidthBoundOf(DefaultFont.faceName(), std::abs(n), text);
            const double reach = bound * std::fabs(UnitsPerPixel) + std::fabs(h);
            if (std::isfinite(reach) && (a.x + reach < ClipBoxMin.x || a.x - reach > ClipBoxMax.x ||
                                         a.y + reach < ClipBoxMin.y || a.y - reach > ClipBoxMax.y)) {
                clipped.setType(etDeleted);
                break;
            }
            // A text inside the box is kept without laying it out when its far corner stays inside
            // whatever its width up to the bound: that corner lies between the corners of the
            // widths 0 and the bound (each step of its sum rounds monotonically), and a segment
            // from a point inside to one inside is kept.
            if (std::isfinite(reach) && ClipOutcode(a) == 0) {
                const double t = record.textAngle() * kPi / 180.0;
                auto inside = [&](double w) {
                    const TRpoint c{a.x + w * std::cos(t) - h * std::sin(t), a.y + w * std::sin(t) + h * std::cos(t), 0};
                    return std::isfinite(c.x) && std::isfinite(c.y) && ClipOutcode(c) == 0;
                };
                if (inside(0) && inside(bound * UnitsPerPixel))
                    break;
            }
        }
        const QPointF wh = TextExtentWorld(text, record.textHeight());
        const double t = record.textAngle() * kPi / 180.0;
        TRpoint b{a.x + wh.x() * std::cos(t) - h * std::sin(t), a.y + wh.x() * std::sin(t) + h * std::cos(t), 0};
        if (!ClipSegmentToBox(a, b, false))
            clipped.setType(etDeleted);
        break;
    }
    case etShape: {
        const uint8_t f = record.flags();
        double x0, y0, x1, y1;
        if (f & kShapeCircle) {
            const TRpoint c = record.p4();
            const double r = std::fabs(record.radius());
            x0 = c.x - r, y0 = c.y - r, x1 = c.x + r, y1 = c.y + r;
        } else {
            const TRpoint p[4] = {record.p1(), record.p2(), record.p3(), record.p4()};
            const int n = (f & (kShapeFace | kShapeArc)) ? 3 : 4;
            x0 = x1 = p[0].x, y0 = y1 = p[0].y;
            for (int i = 1; i < n; ++i) {
                x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
                y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
            }
        }
        if (outside(x0, y0, x1, y1))
            clipped.setType(etDeleted);
        break;
    }
    case etNode: {
        const TRpoint p = record.p1();
        const double m = record.int32At(TEntityRecord::kOffNodeNumber) > 0 ? 10 * std::fabs(record.nodeSize()) : 0;
        if (outside(p.x - m, p.y - m, p.x + m, p.y + m))
            clipped.setType(etDeleted);
        break;
    }
    case etPlacement: {
        const TRpoint o = record.p1();
        for (const TRpoint &end : {record.p2(), record.p3(), record.p4()}) {
            TRpoint a = o, b = end;
            if (!ClipSegmentToBox(a, b, false)) {
                clipped.setType(etDeleted);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void Tcadeng::DrawRecord(const TEntityRecord &original, bool erase, bool selected, bool feedback)
{
    if (!m_batching)
        SetMapping();
    if (!m_canvas.isActive() && !m_canvas.inPath())
        return;
    // Off-screen coordinates never reach the device: the drawn copy is cut to the clipping box.
    // Lines, most of any drawing, are cut on their two points alone and drawn without a copy.
    if (original.type() == etLine) {
        TRpoint a = storedPoint(original, TEntityRecord::kOffP1), b = storedPoint(original, TEntityRecord::kOffP2);
        if (!insideBox(a, ClipBoxMin, ClipBoxMax) || !insideBox(b, ClipBoxMin, ClipBoxMax))
            if (!ClipSegmentToBox(a, b, true))
                return;
        applyRecordPens(m_canvas, (*Layers)[drawnLayer(original)], original, etLine, erase, selected, feedback,
                        BackgroundColour, FeedbackPenMode);
        DrawLine(a, b);
        if (!m_batching)
            m_canvas.flush();
        return;
    }
    TEntityRecord record;
    ClipRecord(original, record);
    const int8_t type = record.type();
    if (!drawable(type))
        return;
    // A stored layer outside the table is drawn with layer 0.
    applyRecordPens(m_canvas, (*Layers)[drawnLayer(record)], record, type, erase, selected, feedback, BackgroundColour,
                    FeedbackPenMode);
    switch (type) {
    case etText:
        // A text too small to be drawn is not spelled out (DrawText would only set the mode).
        if (fontCellHeight(record.textHeight(), true) < 1)
            SetTextMode(record.byteAt(TEntityRecord::kOffTextOpaque) != 0);
        else
            DrawText(record.p1(), record.text(), record.textHeight(), record.textAngle(),
                     record.byteAt(TEntityRecord::kOffTextOpaque) != 0);
        break;
    case etShape:
        DrawShape(record);
        break;
    case etNode:
        DrawNode(record.p1(), record.int32At(TEntityRecord::kOffNodeNumber), record.nodeSize(),
                 record.int32At(TEntityRecord::kOffNodeStyle));
        break;
    case etPlacement:
        DrawPlacementAxes(record);
        break;
    case etFillBegin:
        m_canvas.beginPath();
        break;
    case etFillEnd:
        m_canvas.endPath();
        if (record.byteAt(31) != 0)
            m_canvas.strokeAndFillPath();
        else
            m_canvas.fillPath();
        break;
    default:
        break;
    }
    if (!m_batching)
        m_canvas.flush();
}

void Tcadeng::EraseRecord(const TEntityRecord &record, int32_t index, bool del)
{
    if (!DrawingOpen)
        return;
    SetMapping();
    DrawRecord(record, true, false, false);
    if (del) {
        TEntityRecord deleted = record;
        deleted.setType(etDeleted);
        UpdateRecord(deleted, index);
    }
}

void Tcadeng::HighlightRecord(const TEntityRecord &record)
{
    DrawRecord(record, true, false, false);
    DrawRecord(record, false, true, false);
}

void Tcadeng::HighlightEntities(const TSelectionSet &list)
{
    if (!Entities || list.empty())
        return;
    SetMapping();
    const int32_t count = std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
    for (int32_t i = 1; i <= count; ++i)
        if (const TEntityRecord *r = Entities->RecordAt(list[i]))
            HighlightRecord(*r);
    if (!m_batching)
        m_canvas.flush();
}

QPainterPath Tcadeng::RegionFromRecords(int32_t first, int32_t last)
{
    SetMapping();
    m_canvas.beginPath();
    if (Entities) {
        first = std::max(first, 0);
        last = std::min(last, Entities->LastIndex());
        // The outline alone makes the region: a fill begin in the range would start the path
        // afresh, and a fill end would paint the path on the canvas and use it up.
        for (int32_t i = first; i <= last; ++i)
            if (const TEntityRecord *r = Entities->RecordAt(i); r && r->type() != etFillBegin && r->type() != etFillEnd)
                DrawRecord(*r, false, false, false);
    }
    m_canvas.endPath();
    return m_canvas.takePath();
}

void Tcadeng::DrawAllRecords()
{
    if (!DrawingOpen || !Entities || m_drawingAll)
        return;
    const bool batching = m_batching;
    SetMapping();
    m_batching = true;
    m_drawingAll = true;
    // Strokes kept in the walk are painted on other threads while it goes on: none of them is
    // still painting when this returns, by an exception too.
    const int64_t total = int64_t{Entities->Count()} + (DxfBackground ? DxfBackground->Count() : 0);
    // The progress hears of the end once the strokes are painted (declared first, ended last).
    struct TEnd {
        const std::function<void(int64_t, int64_t)> *progress;
        int64_t total;
        ~TEnd()
        {
            if (progress && *progress)
                (*progress)(total, total);
        }
    } end{OnRedrawProgress ? &OnRedrawProgress : nullptr, total};
    struct TSettle {
        TCadCanvas &canvas;
        bool &drawingAll;
        ~TSettle()
        {
            canvas.settleBands();
            drawingAll = false;
        }
    } settle{m_canvas, m_drawingAll};
    if (end.progress)
        OnRedrawProgress(0, total);
    int64_t done = 0;
    constexpr int32_t kProgressStep = 16384;
    auto walk = [&](const TcadList &list) {
        list.Settle();
        // The end is asked again after each report: a client may have drawn meanwhile.
        for (int32_t from = 0; from <= list.LastIndex(); from += kProgressStep) {
            const int32_t last = list.LastIndex(), to = std::min(last, from + (kProgressStep - 1));
            for (int32_t i = from; i <= to; ++i)
                if (const TEntityRecord *r = list.RecordAt(i))
                    DrawRecord(*r, false, false, false);
            done += to - from + 1;
            if (end.progress && to < last && done < total)
                OnRedrawProgress(done, total);
        }
        // A fill begin without its end must not swallow what follows.
        if (m_canvas.inPath())
            m_canvas.takePath();
    };
    // Thin solid strokes are painted by pen at the end of the walk, the picture unchanged.
    const bool deferred =
        m_canvas.beginDeferred(static_cast<std::size_t>(Entities->Count()) + (DxfBackground ? DxfBackground->Count() : 0));
    walk(*Entities);
    if (DxfBackground)
        walk(*DxfBackground);
    if (deferred)
        m_canvas.endDeferred();
    m_batching = batching;
    if (!m_batching)
        m_canvas.flush();
}

// --- Repaint ----------------------------------------------------------------------------------------

void Tcadeng::DrawGrid()
{
    SetMapping();
    if (!ShowGrid || !(GridStep > 0) || !(UnitsPerPixel > 0) || !std::isfinite(GridStep))
        return;
    double p = GridStep / UnitsPerPixel;
    p = p > 30000 ? 30000 : std::nearbyint(p);
    if (p < 5)
        return;
    const int step = static_cast<int>(p);
    const int cols = PixelMaxX / step, rows = PixelMaxY / step;
    if (cols <= 0 || rows <= 0)
        return;
    const double mx = std::nearbyint(WorldMin.x / GridStep) * GridStep;
    const double my = std::nearbyint(WorldMin.y / GridStep) * GridStep;
    const int32_t colour = m_canvas.penColour();
    const int style = m_canvas.penStyle(), width = m_canvas.penWidth();
    const uint8_t mode = m_canvas.penMode();
    m_canvas.setPen(ForegroundColour & 0xFFFFFF, 0, 1, TCadCanvas::pmCopy);
    for (int r = 0; r <= rows + 1; ++r)
        for (int k = 0; k <= cols + 1; ++k) {
            QPoint px;
            toPixel({mx + k * GridStep, my + r * GridStep, 0}, px);
            m_canvas.moveTo(px);
            m_canvas.lineTo(QPoint(px.x() + 1, px.y()));
        }
    m_canvas.setPen(colour, style, width, mode);
    if (!m_batching)
        m_canvas.flush();
}

void Tcadeng::PaintBackground()
{
    SetMapping();
    if (m_canvas.inPath())
        m_canvas.takePath();
    m_canvas.moveTo(QPoint(0, 0));
    m_canvas.setPen(BackgroundColour & 0xFFFFFF, 0, 1, TCadCanvas::pmCopy);
    m_canvas.setBrush(BackgroundColour & 0xFFFFFF, 0);
    m_canvas.fillRect(0, 0, PixelMaxX, PixelMaxY, BackgroundColour & 0xFFFFFF);
    DrawGrid();
}

void Tcadeng::Redraw(bool recomputeClip)
{
    if (!DrawingOpen || m_drawingAll)
        return;
    SetMapping();
    // The image control repaints once, at the end; a caller that stopped the updates itself
    // keeps them stopped.
    const bool notify = static_cast<bool>(CanvasOnChange);
    SuspendCanvasNotify();
    if (recomputeClip)
        ClipBoxAroundWindow();
    m_batching = true;
    PaintBackground();
    DrawRaster(RasterOrigin, RasterScale);
    DrawAllRecords();
    HighlightEntities(Selection);
    m_batching = false;
    m_canvas.flush();
    if (notify)
        RestoreCanvasNotifyAndFire();
    if (OnAfterRedraw)
        OnAfterRedraw();
}

void Tcadeng::DrawPixelBox(const QPoint &pixel)
{
    SetMapping();
    const int32_t colour = m_canvas.penColour();
    const int style = m_canvas.penStyle(), width = m_canvas.penWidth(), brush = m_canvas.brushStyle();
    const uint8_t mode = m_canvas.penMode();
    m_canvas.setPen(BackgroundColour & 0xFFFFFF, 0, 1, FeedbackPenMode);
    m_canvas.setBrushStyle(1);
    m_canvas.rectangle(pixel.x() - 5, pixel.y() - 5, pixel.x() + 5, pixel.y() + 5);
    m_canvas.setPen(colour, style, width, mode);
    m_canvas.setBrushStyle(brush);
    m_canvas.flush();
}

} // namespace kelvast
