// The engine's drawing surface: logical units mapped onto any painter's device by window and
// viewport extents, with the pens, brushes, pen modes, paths and fonts the engine draws with.
#include "cadserver/engine/Cadcanvas.h"

#include "cadserver/engine/Cadcanvas_p.h"
#include "platform/core/processors.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <pthread.h>
#endif

namespace kelvast {

using namespace canvasdetail;

namespace {

Qt::PenStyle qtPenStyle(int style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// The first pixel the stroker paints of a line that stays within the device (it always paints
// one): where a one-pixel stroke can set the stroker's direction without painting anything
// the line does not paint itself.
QPoint firstPixel(const QLineF &l, bool lengthened)
{
    int x1 = static_cast<int>(l.x1() * 64.), y1 = static_cast<int>(l.y1() * 64.);
    int x2 = static_cast<int>(l.x2() * 64.), y2 = static_cast<int>(l.y2() * 64.);
    auto div = [](int a, int b) {
        return std::abs(a) > 0x7fff ? static_cast<int>((static_cast<int64_t>(a) << 16) / b) : a * (1 << 16) / b;
    };
    const bool vertical = std::abs(x2 - x1) < std::abs(y2 - y1);
    if (vertical) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    // Along the major axis from the smaller end; a lengthened line starts half a pixel early
    // when it runs that way, else ends half a pixel late.
    bool swapped = false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        swapped = true;
    }
    const int inc = div(y2 - y1, x2 - x1);
    int minor = y1 * (1 << 10);
    if (lengthened && !swapped) {
        x1 -= 32;
        minor -= inc >> 1;
    }
    const int major = (x1 + 32) >> 6;
    const int round = inc > 0 ? 32 : 0;
    minor += (((major * 64) + round - x1) * inc) >> 6;
    return vertical ? QPoint(minor >> 16, major) : QPoint(major, minor >> 16);
}

// Pixel size of the em square per unit of character cell (ascent plus descent), measured once
// per family at a large size so that it does not depend on hinting.
struct TFaceMetrics {
    double emPerCell = 1;
    QFont reference;
};

const TFaceMetrics &faceMetrics(const QString &family)
{
    static QHash<QString, TFaceMetrics> cache;
    auto it = cache.find(family);
    if (it != cache.end())
        return *it;
    TFaceMetrics m;
    m.reference = QFont(family);
    m.reference.setPixelSize(1000);
    m.reference.setKerning(false);
    m.reference.setHintingPreference(QFont::PreferNoHinting);
    // Texts are erased by drawing them again in the background colour and inverted by feedback:
    // both need every pixel of a glyph either drawn or not.
    m.reference.setStyleStrategy(QFont::NoAntialias);
    const QFontMetricsF fm(m.reference);
    const double cell = fm.ascent() + fm.descent();
    m.emPerCell = cell > 0 ? 1000.0 / cell : 1.0;
    return *cache.insert(family, m);
}

} // namespace

QColor colourFromRgb(int32_t rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QString substituteFontFamily(const QString &face)
{
    const QString f = face.trimmed();
    if (f.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ||
        f.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    if (f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
        f.compare(QLatin1String("Helvetica"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (f.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    return f.isEmpty() ? QStringLiteral("Liberation Mono") : f;
}

TCadCanvas::TCadCanvas(QPainter *painter)
{
    setPainter(painter);
}

TCadCanvas::~TCadCanvas()
{
    settleBands();
}

void TCadCanvas::setPainter(QPainter *painter)
{
    if (m_painter && m_painter != painter)
        endDeferred();
    m_painter = painter;
    m_deferPen = -1;
    m_penApplied = m_brushApplied = false;
    m_modeApplied = 0xFF;
    m_rasterOps = isActive() && m_painter->paintEngine() &&
                  m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

bool TCadCanvas::isActive() const
{
    return m_painter && m_painter->isActive();
}

void TCadCanvas::setMapping(int windowExtX, int windowExtY, int viewportExtX, int viewportExtY)
{
    endDeferred();
    // The same extents on both sides are the screen's one-to-one mapping; an extent of 0 (a
    // one-pixel canvas) keeps that too rather than dividing by it.
    m_sx = (windowExtX != 0 && viewportExtX != 0) ? double(viewportExtX) / windowExtX : 1.0;
    m_sy = (windowExtY != 0 && viewportExtY != 0) ? double(viewportExtY) / windowExtY : 1.0;
    // Whoever else paints on the same painter between two engine calls may have changed its pen.
    m_penApplied = m_brushApplied = false;
    m_modeApplied = 0xFF;
    if (isActive()) {
        // The same painter may have been begun on another device since it was handed over.
        m_rasterOps = m_painter->paintEngine() && m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setBackgroundMode(Qt::TransparentMode);
    }
}

QPointF TCadCanvas::toLogical(const QPointF &device) const
{
    return {device.x() / m_sx, device.y() / m_sy};
}

void TCadCanvas::changePen(int32_t colour, int style, int width, uint8_t mode)
{
    flush();
    m_penColour = colour;
    m_penStyle = style;
    m_penWidth = width;
    m_penMode = mode;
    m_penApplied = false;
    m_brushApplied = false; // the mode colours the brush too
    m_deferPen = -1;
    if (m_deferring)
        resolveDeferPen();
}

void TCadCanvas::setPenColour(int32_t colour)
{
    setPen(colour, m_penStyle, m_penWidth, m_penMode);
}

void TCadCanvas::setPenStyle(int style)
{
    setPen(m_penColour, style, m_penWidth, m_penMode);
}

void TCadCanvas::setPenMode(uint8_t mode)
{
    setPen(m_penColour, m_penStyle, m_penWidth, mode);
}

void TCadCanvas::setPenWidth(int width)
{
    setPen(m_penColour, m_penStyle, width, m_penMode);
}

void TCadCanvas::changeBrush(int32_t colour, int style)
{
    flush();
    m_brushColour = colour;
    m_brushStyle = style;
    m_brushApplied = false;
}

void TCadCanvas::setBrushStyle(int style)
{
    setBrush(m_brushColour, style);
}

QColor TCadCanvas::modeColour(int32_t colour, uint8_t mode) const
{
    switch (mode) {
    case pmBlack:
        return Qt::black;
    case pmWhite:
        return Qt::white;
    case pmNotCopy:
        return colourFromRgb(~colour & 0xFFFFFF);
    default:
        return colourFromRgb(colour);
    }
}

void TCadCanvas::applyMode(uint8_t mode)
{
    if (m_modeApplied == mode)
        return;
    m_modeApplied = mode;
    QPainter::CompositionMode c = QPainter::CompositionMode_SourceOver;
    if (m_rasterOps) {
        switch (mode) {
        case pmNot:
            c = QPainter::RasterOp_NotDestination;
            break;
        case pmMergePenNot:
            c = QPainter::RasterOp_SourceOrNotDestination;
            break;
        case pmMaskPenNot:
            c = QPainter::RasterOp_SourceAndNotDestination;
            break;
        case pmMergeNotPen:
            c = QPainter::RasterOp_NotSourceOrDestination;
            break;
        case pmMaskNotPen:
            c = QPainter::RasterOp_NotSourceAndDestination;
            break;
        case pmMerge:
            c = QPainter::RasterOp_SourceOrDestination;
            break;
        case pmNotMerge:
            c = QPainter::RasterOp_NotSourceAndNotDestination;
            break;
        case pmMask:
            c = QPainter::RasterOp_SourceAndDestination;
            break;
        case pmNotMask:
            c = QPainter::RasterOp_NotSourceOrNotDestination;
            break;
        case pmXor:
            c = QPainter::RasterOp_SourceXorDestination;
            break;
        case pmNotXor:
            c = QPainter::RasterOp_NotSourceXorDestination;
            break;
        default:
            break;
        }
    }
    m_painter->setCompositionMode(c);
}

void TCadCanvas::applyPen()
{
    if (m_penApplied)
        return;
    m_penApplied = true;
    // Drawings switch between a handful of layer pens all the time: the pens made are kept.
    const double w = m_penWidth * (std::fabs(m_sx) + std::fabs(m_sy)) / 2;
    const TPenKey key{m_penColour, m_penStyle, w, m_penMode};
    QPen *pen = nullptr;
    for (TCachedPen &c : m_pens)
        if (c.key == key) {
            pen = &c.pen;
            break;
        }
    if (!pen) {
        TCachedPen &c = m_pens[m_nextPen];
        m_nextPen = (m_nextPen + 1) % m_pens.size();
        c.key = key;
        c.pen = QPen(modeColour(m_penColour, m_penMode));
        if (m_penStyle == 5) {
            c.pen.setStyle(Qt::NoPen);
        } else if (w > 1.0) {
            // A pen wider than one device pixel is a geometric pen: solid, with round ends.
            c.pen.setWidthF(w);
            c.pen.setCapStyle(Qt::RoundCap);
            c.pen.setJoinStyle(Qt::RoundJoin);
        } else {
            c.pen.setWidth(0);
            c.pen.setStyle(qtPenStyle(m_penStyle));
            c.pen.setCapStyle(Qt::FlatCap);
        }
        pen = &c.pen;
    }
    m_painter->setPen(*pen);
    applyMode(m_penMode);
}

void TCadCanvas::applyBrush()
{
    if (m_brushApplied)
        return;
    m_brushApplied = true;
    const QColor colour = modeColour(m_brushColour, m_penMode);
    const Qt::BrushStyle style = qtBrushStyle(m_brushStyle);
    if (m_brush.style() != style || m_brush.color() != colour)
        m_brush = QBrush(colour, style);
    m_painter->setBrush(m_brush);
}

void TCadCanvas::changed()
{
    if (OnChange)
        OnChange();
}

void TCadCanvas::flushPending()
{
    if (!isActive()) {
        m_segments.clear();
        m_run.clear();
        m_deferred.resize(m_batchStart);
        return;
    }
    // The batch of a kept pen is kept, or, where it cannot be, painted here.
    if (m_batchStart != m_deferred.size())
        keepBatch();
    if (!m_deferred.empty() && m_batchStart == m_deferred.size() &&
        (m_topLevel >= m_levelLimit || m_deferred.size() >= m_keptLimit))
        paintDeferred(true);
    if (m_segments.isEmpty() && m_run.size() < 2) {
        m_run.clear();
        return;
    }
    beforeDirectPaint();
    applyPen();
    if (!m_segments.isEmpty())
        m_painter->drawLines(m_segments);
    if (m_run.size() >= 2)
        m_painter->drawPolyline(m_run);
    m_segments.clear();
    m_run.clear();
    changed();
}

void TCadCanvas::strokeTo(const QPoint &p)
{
    if (m_deferring && m_deferPen == -1 && !m_pathOpen && isActive() && strokesVisible()) {
        resolveDeferPen();
        if (m_deferPen >= 0) {
            lineTo(p);
            return;
        }
    }
    const QPoint from = m_pos;
    m_pos = p;
    if (m_pathOpen) {
        if (m_path.elementCount() == 0 || m_path.currentPosition() != QPointF(from))
            m_path.moveTo(from);
        m_path.lineTo(p);
        return;
    }
    if (!isActive() || !strokesVisible())
        return;
    const QPointF a = toDevice(from.x(), from.y()), b = toDevice(p.x(), p.y());
    const double w = m_penWidth * (std::fabs(m_sx) + std::fabs(m_sy)) / 2;
    if (m_penStyle == 0 || w > 1.0) {
        m_segments.append(QLineF(a, b));
        return;
    }
    if (m_run.isEmpty() || m_run.last() != a) {
        if (m_run.size() >= 2 || !m_segments.isEmpty())
            flush();
        m_run.clear();
        m_run << a;
    }
    m_run << b;
}

void TCadCanvas::toDevicePolygon(const QPoint *points, int count)
{
    // A small curve repeats its logical points many times over; repeats add no pixel.
    m_poly.resize(0);
    m_poly.reserve(count);
    QPoint last;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && points[i] == last)
            continue;
        last = points[i];
        m_poly.append(toDevice(last.x(), last.y()));
    }
}

void TCadCanvas::polygon(const QPoint *points, int count)
{
    if (!points || count < 2)
        return;
    if (m_pathOpen) {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly << QPointF(points[i]);
        m_path.addPolygon(poly);
        m_path.closeSubpath();
        return;
    }
    if (!isActive() || m_penMode == pmNop)
        return;
    flush();
    if (m_deferring && keepShape(skPolygon, points, count))
        return;
    beforeDirectPaint();
    toDevicePolygon(points, count);
    applyPen();
    applyBrush();
    m_painter->drawPolygon(m_poly, Qt::OddEvenFill);
    changed();
}

void TCadCanvas::polyline(const QPoint *points, int count)
{
    if (!points || count < 2)
        return;
    if (m_pathOpen) {
        // An outline that reaches this piece at its far end takes it backwards, so that the
        // figure stays one closed run and fills as the user drew it.
        const bool backwards = m_path.elementCount() > 0 &&
                               m_path.currentPosition() == QPointF(points[count - 1]) &&
                               m_path.currentPosition() != QPointF(points[0]);
        for (int k = 0; k < count; ++k) {
            const QPointF p = points[backwards ? count - 1 - k : k];
            if (k == 0) {
                if (m_path.elementCount() == 0 || m_path.currentPosition() != p)
                    m_path.moveTo(p);
            } else {
                m_path.lineTo(p);
            }
        }
        m_pos = points[backwards ? 0 : count - 1];
        return;
    }
    if (!isActive() || !strokesVisible())
        return;
    flush();
    if (m_deferring && keepShape(skPolyline, points, count))
        return;
    beforeDirectPaint();
    toDevicePolygon(points, count);
    applyPen();
    m_painter->drawPolyline(m_poly);
    changed();
}

void TCadCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    const QPoint corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    polygon(corners, 4);
}

void TCadCanvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (m_pathOpen) {
        m_path.addEllipse(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
        return;
    }
    if (!isActive() || m_penMode == pmNop)
        return;
    flush();
    if (m_deferring) {
        const QPoint corners[2] = {{x1, y1}, {x2, y2}};
        if (keepShape(skEllipse, corners, 2))
            return;
    }
    beforeDirectPaint();
    applyPen();
    applyBrush();
    m_painter->drawEllipse(QRectF(toDevice(x1, y1), toDevice(x2, y2)).normalized());
    changed();
}

void TCadCanvas::fillRect(int x1, int y1, int x2, int y2, int32_t colour)
{
    if (!isActive())
        return;
    flush();
    beforeDirectPaint();
    m_penApplied = false;
    m_modeApplied = 0xFF;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF r(toDevice(std::min(x1, x2), std::min(y1, y2)),
                   toDevice(std::max(x1, x2) + 1, std::max(y1, y2) + 1));
    m_painter->fillRect(r, colourFromRgb(colour));
    changed();
}

void TCadCanvas::drawImage(int x1, int y1, int x2, int y2, const QImage &image)
{
    if (!isActive() || image.isNull())
        return;
    flush();
    beforeDirectPaint();
    m_penApplied = false;
    m_modeApplied = 0xFF;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(QRectF(toDevice(x1, y1), toDevice(x2, y2)), image);
    changed();
}

void TCadCanvas::setPixel(int x, int y, int32_t colour)
{
    if (!isActive())
        return;
    flush();
    beforeDirectPaint();
    m_penApplied = false;
    m_modeApplied = 0xFF;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPointF a = toDevice(x, y);
    m_painter->fillRect(QRectF(a.x(), a.y(), std::max(1.0, std::fabs(m_sx)), std::max(1.0, std::fabs(m_sy))),
                        colourFromRgb(colour));
    changed();
}

void TCadCanvas::setTextMode(bool opaque, int32_t backgroundColour)
{
    m_opaqueText = opaque;
    m_textBackground = backgroundColour;
}

void TCadCanvas::setFont(const QString &face, int cellHeight, int escapementTenths)
{
    m_fontFace = face;
    m_fontHeight = cellHeight;
    m_escapement = escapementTenths;
}

QFont TCadCanvas::deviceFont() const
{
    const TFaceMetrics &m = faceMetrics(substituteFontFamily(m_fontFace));
    QFont f = m.reference;
    const double em = std::fabs(m_fontHeight * m_sy) * m.emPerCell;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(em, 1e5)))));
    return f;
}

QSizeF TCadCanvas::textExtent(const QString &text) const
{
    return textExtentOf(m_fontFace, m_fontHeight, text);
}

QSizeF TCadCanvas::textExtentOf(const QString &face, double cellHeight, const QString &text)
{
    if (text.isEmpty() || cellHeight == 0 || !std::isfinite(cellHeight))
        return {0, 0};
    // Measured on the 1000-pixel reference face and scaled: the same width on every device.
    const TFaceMetrics &m = faceMetrics(substituteFontFamily(face));
    const double h = std::fabs(cellHeight);
    const double width = QFontMetricsF(m.reference).horizontalAdvance(text) * h * m.emPerCell / 1000.0;
    return {std::fabs(width), h};
}

void TCadCanvas::textOut(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_pathOpen) {
        const TFaceMetrics &m = faceMetrics(substituteFontFamily(m_fontFace));
        QFont f = m.reference;
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::fabs(double(m_fontHeight)) * m.emPerCell))));
        QPainterPath glyphs;
        glyphs.addText(QPointF(0, 0), f, text);
        QTransform t;
        t.translate(x, y);
        t.rotate(-m_escapement / 10.0);
        m_path.addPath(t.map(glyphs));
        return;
    }
    if (!isActive())
        return;
    flush();
    beforeDirectPaint();
    QFont font = deviceFont();
    const bool invert = m_penMode == pmXor || m_penMode == pmNotXor;
    const QFontMetricsF fm(font);
    m_painter->save();
    m_painter->translate(toDevice(x, y));
    m_painter->rotate(-m_escapement / 10.0);
    m_painter->setFont(font);
    if (m_opaqueText && !invert) {
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->fillRect(QRectF(0, -fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent()),
                            colourFromRgb(m_textBackground));
    }
    if (invert && m_rasterOps) {
        // Feedback texts invert what lies under them, so that drawing them again takes them
        // away like every other feedback stroke.
        m_painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        m_painter->setPen(Qt::black);
    } else {
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->setPen(colourFromRgb(m_textColour));
    }
    m_painter->drawText(QPointF(0, 0), text);
    m_painter->restore();
    m_penApplied = false;
    m_modeApplied = 0xFF;
    changed();
}

void TCadCanvas::beginPath()
{
    flush();
    m_pathOpen = true;
    m_path = QPainterPath();
    m_path.setFillRule(Qt::OddEvenFill);
}

void TCadCanvas::endPath()
{
    m_pathOpen = false;
}

QPainterPath TCadCanvas::takePath()
{
    m_pathOpen = false;
    QPainterPath p = m_path;
    p.closeSubpath();
    p.setFillRule(Qt::OddEvenFill);
    m_path = QPainterPath();
    return p;
}

void TCadCanvas::fillPath()
{
    const QPainterPath logical = takePath();
    if (!isActive() || logical.isEmpty() || m_penMode == pmNop)
        return;
    flush();
    beforeDirectPaint();
    const QPainterPath device = QTransform::fromScale(m_sx, m_sy).map(logical);
    m_penApplied = false;
    applyMode(m_penMode);
    m_painter->fillPath(device, QBrush(modeColour(m_brushColour, m_penMode), qtBrushStyle(m_brushStyle)));
    changed();
}

void TCadCanvas::strokeAndFillPath()
{
    const QPainterPath logical = takePath();
    if (!isActive() || logical.isEmpty() || m_penMode == pmNop)
        return;
    flush();
    beforeDirectPaint();
    QPainterPath device = QTransform::fromScale(m_sx, m_sy).map(logical);
    device.setFillRule(Qt::OddEvenFill);
    applyPen();
    applyBrush();
    m_painter->drawPath(device);
    changed();
}

// --- Painting the kept strokes ------------------------------------------------------------------

namespace {

// The line run down (mostly vertical) or right (mostly horizontal), as the stroker tells the
// major axis: its pixels are the same either way.
QLineF forward(const QLineF &l)
{
    const int ix1 = static_cast<int>(l.x1() * 64.), iy1 = static_cast<int>(l.y1() * 64.);
    const int ix2 = static_cast<int>(l.x2() * 64.), iy2 = static_cast<int>(l.y2() * 64.);
    // Chosen without a branch: the directions come in no order a predictor could learn.
    const int vertical = std::abs(ix2 - ix1) < std::abs(iy2 - iy1);
    const int back = (vertical & (iy1 > iy2)) | ((vertical ^ 1) & (ix1 > ix2));
    const QPointF ends[2] = {l.p1(), l.p2()};
    return QLineF(ends[back], ends[back ^ 1]);
}

} // namespace

// --- Painting in bands ---------------------------------------------------------------------------

namespace {

// Threads that paint the bands of a picture, kept for the next paint. One paint at a time: while
// one runs, another finds the pool busy and paints alone.
class TBandPool
{
public:
    static TBandPool &instance()
    {
        static TBandPool pool;
        return pool;
    }

    ~TBandPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    // Starts job(b) for every band b below `bands` on the pool's threads and returns; false, with
    // nothing started, when another paint holds the pool or no thread can be started. Whoever
    // started a paint calls finish() before anything the job reads changes.
    bool start(int bands, std::function<void(int)> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_busy || bands < 1)
                return false;
            try {
                while (m_threads.size() < static_cast<std::size_t>(bands))
                    m_threads.emplace_back([this] { serve(); });
            } catch (const std::system_error &) {
                // Those started paint the bands; finish() paints what they have not taken.
                if (m_threads.empty())
                    return false;
            }
            m_job = std::move(job);
            m_bands = bands;
            m_next = 0;
            m_pending = bands;
            m_error = nullptr;
            m_busy = true;
        }
        m_wake.notify_all();
        return true;
    }

    // Paints on the calling thread the bands no thread has taken yet, waits for the others and
    // frees the pool; the first exception a band threw, if any.
    std::exception_ptr finish()
    {
        std::unique_lock lock(m_mutex);
        while (m_next < m_bands) {
            const int b = m_next++;
            lock.unlock();
            runBand(b);
            lock.lock();
        }
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_job = nullptr;
        m_bands = m_next = 0;
        m_busy = false;
        std::exception_ptr error = m_error;
        m_error = nullptr;
        return error;
    }

private:
    TBandPool() = default;

    // One band; the count of bands left goes down however it ends.
    void runBand(int b)
    {
        std::exception_ptr error;
        try {
            m_job(b);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        if (error && !m_error)
            m_error = error;
        if (--m_pending == 0)
            m_done.notify_all();
    }

    void serve()
    {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "paint bands");
#endif
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_next < m_bands; });
            if (m_stop)
                return;
            const int b = m_next++;
            lock.unlock();
            runBand(b);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    // Set by start() and cleared by finish(), read by the bands in between.
    std::function<void(int)> m_job;
    int m_bands = 0, m_next = 0, m_pending = 0;
    std::exception_ptr m_error;
    bool m_busy = false, m_stop = false;
};


} // namespace

// How many bands a paint of `entries` kept items takes on this device.
int TCadCanvas::bandsFor(std::size_t entries) const
{
    if (m_paintBands == 1)
        return 1;
    const int rows = m_deviceRect.height();
    if (m_paintBands > 1)
        return std::clamp(m_paintBands, 1, std::max(rows, 1));
    if (entries < kMinBandedEntries)
        return 1;
    static const int processors = platform::UsableProcessors();
    return std::clamp(std::min(processors, rows / kMinBandRows), 1, kMaxBands);
}

// A picture painted directly, with nothing between the painter and its pixels (no clip,
// transform or opacity of its own): painters of bands can share its pixels.
bool TCadCanvas::bandable() const
{
    if (!isActive() || !m_painter->device() || m_painter->device()->devType() != QInternal::Image)
        return false;
    const QImage *const target = static_cast<const QImage *>(m_painter->device());
    return target->depth() >= 8 && target->devicePixelRatio() == 1.0 && target->size() == m_deviceRect.size() &&
           !m_painter->hasClipping() && m_painter->opacity() == 1.0 &&
           m_painter->transform().type() == QTransform::TxNone && m_painter->paintEngine() &&
           m_painter->paintEngine()->type() == QPaintEngine::Raster;
}

// Starts painting the kept strokes of m_painting in `bands` bands of rows at once, each by a
// painter of its own on the same pixels, clipped to its rows and leaving out what lies wholly
// outside them. The raster engine cuts a stroke to the device, not to the clip, and the clip only
// keeps pixels from being written: every pixel is painted as one painter paints it, and the bands
// touch no pixel of one another. False, with nothing started, where the picture cannot be shared
// or another paint holds the threads.
bool TCadCanvas::startBands(int bands)
{
    if (bands < 2 || !bandable())
        return false;
    QImage *const target = static_cast<QImage *>(m_painter->device());
    // The pixels the painter paints (constBits: the picture is not detached from them).
    uchar *const bits = const_cast<uchar *>(target->constBits());
    const int width = target->width(), height = target->height();
    const qsizetype bytesPerLine = target->bytesPerLine();
    const QImage::Format format = target->format();
    const QPointF brushOrigin = m_painter->brushOrigin();
    const Qt::BGMode backgroundMode = m_painter->backgroundMode();
    const QBrush background = m_painter->background();
    m_bandsPainting = TBandPool::instance().start(bands, [=, this](int b) {
        const int top = static_cast<int>(int64_t(height) * b / bands);
        const int bottom = static_cast<int>(int64_t(height) * (b + 1) / bands) - 1;
        if (bottom < top)
            return;
        QImage rows(bits, width, height, bytesPerLine, format);
        QPainter painter(&rows);
        painter.setClipRect(QRect(0, top, width, bottom - top + 1));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrushOrigin(brushOrigin);
        painter.setBackgroundMode(backgroundMode);
        painter.setBackground(background);
        paintLevelled({&painter, top, bottom, true}, m_painting);
    });
    return m_bandsPainting;
}

void TCadCanvas::waitForBands()
{
    if (!m_bandsPainting)
        return;
    m_bandsPainting = false;
    const std::exception_ptr error = TBandPool::instance().finish();
    m_painting.deferred.clear();
    m_painting.shapes.clear();
    m_painting.shapePoints.clear();
    if (error)
        std::rethrow_exception(error);
}

void TCadCanvas::settleBands() noexcept
{
    try {
        waitForBands();
    } catch (...) {
        // What a band could not paint is lost with the exception that stopped the walk.
    }
}


// Paints the kept strokes level by level, each pen of a level in one run of calls whose
// strokes are turned and ordered so that the stroker lengthens exactly the strokes their own
// batch lengthened.
void TCadCanvas::paintDeferred(bool overlap)
{
    if (m_deferred.empty()) {
        m_baseLevel = m_topLevel = std::max(m_baseLevel, m_topLevel);
        return;
    }
    const std::size_t painted = m_deferred.size();
    // The paint before this one is done; what it painted is taken away and its room kept.
    waitForBands();
    std::swap(m_deferred, m_painting.deferred);
    std::swap(m_shapes, m_painting.shapes);
    std::swap(m_shapePoints, m_painting.shapePoints);
    m_painting.pens = m_deferredPens;
    m_painting.baseLevel = m_baseLevel;
    m_painting.topLevel = m_topLevel;
    if (isActive() && startBands(bandsFor(painted))) {
        // The walk goes on only where nobody is told of the change before the pixels are there.
        if (!overlap || OnChange)
            waitForBands();
    } else {
        if (isActive())
            paintLevelled({m_painter, m_deviceRect.top(), m_deviceRect.bottom(), false}, m_painting);
        m_painting.deferred.clear();
        m_painting.shapes.clear();
        m_painting.shapePoints.clear();
    }
    // What comes after is painted above.
    m_baseLevel = m_topLevel + 1;
    m_topLevel = m_baseLevel;
    if (m_baseLevel >= kMaxLevel - 2) {
        std::fill(m_cells.begin(), m_cells.end(), 0u);
        m_baseLevel = m_topLevel = 1;
    }
    setLevelLimit();
    m_batchStart = 0;
    m_penApplied = m_brushApplied = false;
    m_modeApplied = 0xFF;
    changed();
    // Everything kept is painted: stopping here leaves the picture as painting where things come.
    ++g_deferredUse.paints;
    g_deferredUse.strokes += static_cast<int64_t>(painted);
    if (g_deferredUse.paints >= 64 && g_deferredUse.strokes < g_deferredUse.paints * 48) {
        m_deferring = false;
        m_deferPen = -1;
    }
}

// Paints the kept strokes by level and pen on the band's painter; a culling band leaves out what
// lies wholly outside its rows (its painter's clip keeps the rest within them).
void TCadCanvas::paintLevelled(const TBand &band, const TKeptPaint &keptPaint) const
{
    QPainter *const painter = band.painter;
    const uint32_t base = keptPaint.baseLevel, levels = keptPaint.topLevel - base + 1;
    const uint32_t pens = static_cast<uint32_t>(std::max<std::size_t>(keptPaint.pens.size(), 1));
    const std::size_t buckets = std::size_t(levels) * pens;
    // Work buffers kept between calls: a drawing with many texts paints the kept strokes
    // often, a few at a time.
    static thread_local std::vector<uint32_t> start, at;
    static thread_local QVector<QLineF> calls;
    static thread_local std::vector<int> cuts;
    // The followed strokes (their places in keptPaint.deferred), in the order they came.
    static thread_local std::vector<uint32_t> followed;
    // The kept shapes by bucket, each bucket's in the order they came (copies: read in the
    // order they are painted, their points are the only memory a shape's paint reaches into).
    static thread_local std::vector<TKeptShape> shapes;
    static thread_local std::vector<uint32_t> shapeStart;
    // The kept strokes that need no following, in the order of their levels and each level's by
    // pen: each pen of a level is painted from one stretch of memory (the room only grows).
    static thread_local std::vector<QLineF> sortedRoom;
    static thread_local QPolygonF poly;
    // Whether an entry may paint in the band's rows: a stroke paints within a pixel of its ends'
    // rows (half a pixel more when lengthened), a shape within the rows it keeps.
    const bool cull = band.cull;
    const int top = band.top - kBandMargin, bottom = band.bottom + kBandMargin;
    const bool logical = m_sx == 1 && m_sy == 1;
    auto inBand = [&](const TDeferredLine &d) {
        if (!cull)
            return true;
        if (d.pen & kShapeEntry)
            return d.to.y() >= top && d.to.x() <= bottom;
        if (logical)
            return std::max(d.from.y(), d.to.y()) >= top && std::min(d.from.y(), d.to.y()) <= bottom;
        const double y0 = d.from.y() * m_sy, y1 = d.to.y() * m_sy;
        return std::max(y0, y1) >= top && std::min(y0, y1) <= bottom;
    };
    // Each pen of each level (a bucket) takes one stretch of `sortedRoom`, the strokes in the
    // order they came; the followed ones are painted after the others of their bucket.
    start.assign(buckets + 1, 0);
    shapeStart.assign(keptPaint.shapes.empty() ? 1 : buckets + 1, 0);
    followed.clear();
    const TDeferredLine *kept = keptPaint.deferred.data();
    const std::size_t n = keptPaint.deferred.size();
    // The entries a culling band paints, found once; the passes below go through them alone.
    static thread_local std::vector<uint32_t> mine;
    if (cull) {
        mine.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (kept[i].level >= base && inBand(kept[i]))
                mine.push_back(static_cast<uint32_t>(i));
    }
    auto forEach = [&](auto &&visit) {
        if (cull) {
            for (const uint32_t i : mine)
                visit(i);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (kept[i].level >= base)
                    visit(i);
        }
    };
    forEach([&](std::size_t i) {
        const TDeferredLine &d = kept[i];
        if (d.pen & kShapeEntry)
            ++shapeStart[std::size_t(d.level - base) * pens + (d.pen & ~kShapeEntry) + 1];
        else if (d.followed)
            followed.push_back(static_cast<uint32_t>(i));
        else
            ++start[std::size_t(d.level - base) * pens + d.pen + 1];
    });
    for (std::size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    if (!keptPaint.shapes.empty()) {
        for (std::size_t b = 1; b <= buckets; ++b)
            shapeStart[b] += shapeStart[b - 1];
        shapes.resize(shapeStart[buckets]);
        forEach([&](std::size_t i) {
            const TDeferredLine &d = kept[i];
            if (d.pen & kShapeEntry)
                shapes[shapeStart[std::size_t(d.level - base) * pens + (d.pen & ~kShapeEntry)]++] =
                    keptPaint.shapes[static_cast<std::size_t>(d.from.x())];
        });
        // Each bucket's start moved to its end: shift back.
        for (std::size_t b = buckets; b > 0; --b)
            shapeStart[b] = shapeStart[b - 1];
        shapeStart[0] = 0;
    }
    if (sortedRoom.size() < start[buckets])
        sortedRoom.resize(start[buckets]);
    at.assign(start.begin(), start.end() - 1);
    QLineF *sorted = sortedRoom.data();
    if (m_sx == 1 && m_sy == 1) {
        // The device's pixels are the logical ones: a stroke that needs no following lies within
        // the device, and its ends in 26.6 are its logical ones times 64, so `forward` reads the
        // logical points as they are.
        forEach([&](std::size_t i) {
            const TDeferredLine &d = kept[i];
            if (!d.followed && !(d.pen & kShapeEntry)) {
                const int dx = std::abs(d.to.x() - d.from.x()), dy = std::abs(d.to.y() - d.from.y());
                const int vertical = dx < dy;
                const int back = (vertical & (d.from.y() > d.to.y())) | ((vertical ^ 1) & (d.from.x() > d.to.x()));
                const QPoint ends[2] = {d.from, d.to};
                sorted[at[std::size_t(d.level - base) * pens + d.pen]++] = QLineF(ends[back], ends[back ^ 1]);
            }
        });
    } else {
        forEach([&](std::size_t i) {
            const TDeferredLine &d = kept[i];
            if (!d.followed && !(d.pen & kShapeEntry))
                sorted[at[std::size_t(d.level - base) * pens + d.pen]++] = forward(d.line(*this));
        });
    }
    auto bucketOf = [&](uint32_t i) {
        return std::size_t(kept[i].level - base) * pens + (kept[i].pen & ~kShapeEntry);
    };
    std::stable_sort(followed.begin(), followed.end(), [&](uint32_t a, uint32_t b) { return bucketOf(a) < bucketOf(b); });
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const TStrokeBounds bounds = boundsOf(m_deviceRect);
    QPen qpen;
    qpen.setWidth(0);
    qpen.setStyle(Qt::SolidLine);
    qpen.setCapStyle(Qt::FlatCap);
    // The brush last given to the painter by a kept shape (style, colour).
    int brushStyle = -1;
    QRgb brushColour = 0;
    std::size_t f = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const uint32_t s0 = start[b], s1 = start[b + 1];
        const std::size_t f0 = f;
        while (f < followed.size() && bucketOf(followed[f]) == b)
            ++f;
        const std::size_t h0 = keptPaint.shapes.empty() ? 0 : shapeStart[b], h = keptPaint.shapes.empty() ? 0 : shapeStart[b + 1];
        if (s0 == s1 && f0 == f && h0 == h)
            continue;
        qpen.setColor(QColor::fromRgb(keptPaint.pens[b % pens]));
        painter->setPen(qpen);
        // First every stroke that its batch did not lengthen and that lies within the device,
        // turned to run down or right along its major axis: no stroke of the call then runs
        // against the one before it, so none is lengthened.
        if (s1 > s0)
            painter->drawLines(sorted + s0, static_cast<int>(s1 - s0));
        // The kept shapes, each by the very call that would have painted it where it came,
        // with the same pen and brush (their pixels are all of this colour).
        bool outlinePen = true;
        for (std::size_t k = h0; k < h; ++k) {
            const TKeptShape &shape = shapes[k];
            const QPoint *p = keptPaint.shapePoints.data() + shape.first;
            // The points of the shape after next are fetched while these two are painted.
            if (k + 2 < h)
                __builtin_prefetch(keptPaint.shapePoints.data() + shapes[k + 2].first);
            if (shape.outlined != outlinePen) {
                outlinePen = shape.outlined;
                painter->setPen(outlinePen ? qpen : QPen(Qt::NoPen));
            }
            const QRgb colour = keptPaint.pens[b % pens];
            if (shape.kind != skPolyline && (shape.brush != brushStyle || colour != brushColour)) {
                brushStyle = shape.brush;
                brushColour = colour;
                painter->setBrush(QBrush(QColor::fromRgb(colour), qtBrushStyle(shape.brush)));
            }
            if (shape.kind == skEllipse) {
                painter->drawEllipse(QRectF(toDevice(p[0].x(), p[0].y()), toDevice(p[1].x(), p[1].y())).normalized());
                continue;
            }
            poly.resize(shape.count);
            QPointF *device = poly.data();
            for (uint32_t i = 0; i < shape.count; ++i)
                device[i] = toDevice(p[i].x(), p[i].y());
            if (shape.kind == skPolyline)
                painter->drawPolyline(poly);
            else
                painter->drawPolygon(poly, Qt::OddEvenFill);
        }
        if (!outlinePen)
            painter->setPen(qpen);
        if (f0 == f)
            continue;
        // The others follow in calls of their own, the stroker's state followed stroke by
        // stroke.
        calls.resize(0);
        cuts.clear();
        uint8_t last = sdNone;
        bool lengthened, moved;
        for (std::size_t g = f0; g < f; ++g) {
            const TDeferredLine &d = kept[followed[g]];
            const QLineF l = d.line(*this);
            const uint8_t dir = strokeDirection(l, last, bounds, lengthened, moved);
            if (lengthened == d.lengthened) {
                calls.append(l);
                last = dir;
                continue;
            }
            const QLineF back(l.p2(), l.p1());
            if (!d.lengthened) {
                // Lengthened here but not in its batch: drawn the other way round, or at
                // the start of a call where the stroker cuts it.
                if (moved) {
                    cuts.push_back(static_cast<int>(calls.size()));
                    last = sdNone;
                    calls.append(l);
                    last = strokeDirection(l, last, bounds, lengthened, moved);
                } else {
                    calls.append(back);
                    last = strokeDirection(back, last, bounds, lengthened, moved);
                }
                continue;
            }
            // Lengthened in its batch: a one-pixel stroke the other way on its first pixel
            // leaves the direction that lengthens it.
            const uint8_t own = strokeDirection(l, sdNone, bounds, lengthened, moved);
            if (last == own) {
                cuts.push_back(static_cast<int>(calls.size()));
                last = sdNone;
            }
            const QPointF p = firstPixel(l, true);
            QLineF setter;
            switch (own) {
            case sdLeftToRight: setter = QLineF(p + QPointF(1, 0), p); break;
            case sdRightToLeft: setter = QLineF(p, p + QPointF(1, 0)); break;
            case sdTopToBottom: setter = QLineF(p + QPointF(0, 1), p); break;
            default: setter = QLineF(p, p + QPointF(0, 1)); break;
            }
            calls.append(setter);
            last = strokeDirection(setter, last, bounds, lengthened, moved);
            calls.append(l);
            last = strokeDirection(l, last, bounds, lengthened, moved);
        }
        cuts.push_back(static_cast<int>(calls.size()));
        int from = 0;
        for (int to : cuts) {
            if (to > from)
                painter->drawLines(calls.constData() + from, to - from);
            from = to;
        }
    }
}

} // namespace kelvast