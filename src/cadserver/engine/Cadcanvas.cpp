// The engine's drawing surface: logical units mapped onto any painter's device by window and
// viewport extents, with the pens, brushes, pen modes, paths and fonts the engine draws with.
// A repaint's strokes kept to be painted by pen: CadcanvasKeep.cpp keeps them, CadcanvasPaint.cpp
// paints them; what the three share is in Cadcanvas_p.h.
#include "cadserver/engine/Cadcanvas.h"

#include "cadserver/engine/Cadcanvas_p.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelvast {

using namespace canvasdetail;

namespace {

// Style 5 draws nothing, and a number outside 1 to 5 gives a solid line.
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

// Pixel size of the em square per unit of character cell (ascent plus descent), measured once
// per family at a large size so that it does not depend on hinting.
struct TFaceMetrics {
    // A face whose ascent plus descent is 1250 at an em of 1000 pixels has 0.8 here, so a 20-pixel
    // cell needs a 16-pixel em.
    double emPerCell = 1;
    double widest = 1000; // the widest advance of the reference face, at least its em
    QFont reference;
    // A face that neither substitutes nor positions glyphs (no GSUB, GPOS or kern table) and
    // holds every printable ASCII character lays out such a text glyph by glyph: its width is
    // the sum of its characters' advances, kept here (each a multiple of 1/64 pixel, so that
    // the sum is exactly the laid-out width).
    bool asciiBySum = false;
    // Indexed by character code minus 0x20: the space is entry 0 and the tilde, 0x7E, is entry 94.
    std::array<double, 95> asciiAdvance{};
};

// Whether the face lays out printable ASCII glyph by glyph, and the advances if so; checked
// against whole texts laid out as well.
void measureAsciiAdvances(TFaceMetrics &m, const QFontMetricsF &fm)
{
    // Each early return below leaves asciiBySum false, so advances filled in halfway are not used
    // and such texts are laid out in full.
    const QRawFont raw = QRawFont::fromFont(m.reference);
    if (!raw.isValid())
        return;
    // One non-empty table among these is enough to give up the shortcut, since it could replace
    // glyphs or shift them according to their neighbours.
    for (const char *table : {"GSUB", "GPOS", "kern", "morx", "mort", "kerx"})
        if (!raw.fontTable(table).isEmpty())
            return;
    QString all;
    for (int c = 0x20; c <= 0x7E; ++c) {
        if (!raw.supportsCharacter(QChar(c)))
            return;
        m.asciiAdvance[static_cast<std::size_t>(c - 0x20)] = fm.horizontalAdvance(QString(QChar(c)));
        all += QChar(c);
    }
    QString reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    // The samples put the characters side by side in both orders and add pairs that fonts tend to
    // join or kern, such as ffi and AV. One difference from the laid-out width rejects the
    // shortcut.
    for (const QString &text : {all, reversed, QStringLiteral("P1 ffi fl  Wi 1.234,5 -- \"AV\" Ty")}) {
        double sum = 0;
        for (const QChar c : text)
            sum += m.asciiAdvance[static_cast<std::size_t>(c.unicode() - 0x20)];
        // An exact comparison is meant: advances in multiples of 1/64 add up without rounding at
        // these sizes.
        if (sum != fm.horizontalAdvance(text))
            return;
    }
    m.asciiBySum = true;
}

// Measures a family on its first request and answers from the cache afterwards. The result refers
// into the hash, where a later insertion may move entries, so use it before asking for another
// family.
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
    // Falls back to 1 when the face reports no height, which avoids a division by zero.
    m.emPerCell = cell > 0 ? 1000.0 / cell : 1.0;
    // widest starts at 1000, the em, and can only grow, so a face that reports a small or
    // non-finite maximum still gives a usable bound.
    if (const double w = fm.maxWidth(); std::isfinite(w))
        m.widest = std::max(m.widest, w);
    measureAsciiAdvances(m, fm);
    return *cache.insert(family, m);
}

} // namespace

// Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue, the reverse of the order
// SetBitmapPixel takes.
QColor colourFromRgb(int32_t rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Names are trimmed and compared without regard to case. An empty name becomes the monospaced
// face, and a name not listed here is returned trimmed.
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
    // Must run while m_painter still points to the old painter, because the kept strokes belong to
    // it.
    if (m_painter && m_painter != painter)
        endDeferred();
    m_painter = painter;
    // -1 means that the kept pen has not been looked up yet; strokeTo does so at the next stroke.
    m_deferPen = -1;
    // A new painter has none of the state set on the old one, so pen, brush and mode are marked as
    // not applied. 0xFF stands for no mode applied.
    m_penApplied = m_brushApplied = false;
    m_modeApplied = 0xFF;
    // Without this feature, applyMode paints with plain source-over whatever the pen mode.
    m_rasterOps = isActive() && m_painter->paintEngine() &&
                  m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

bool TCadCanvas::isActive() const
{
    return m_painter && m_painter->isActive();
}

void TCadCanvas::setMapping(int windowExtX, int windowExtY, int viewportExtX, int viewportExtY)
{
    // Comes before the scales change, so that strokes kept under the old mapping are dealt with
    // under it.
    endDeferred();
    // The same extents on both sides are the screen's one-to-one mapping; an extent of 0 (a
    // one-pixel canvas) keeps that too rather than dividing by it.
    m_sx = (windowExtX != 0 && viewportExtX != 0) ? double(viewportExtX) / windowExtX : 1.0;
    // Each axis has its own scale and keeps its sign: a window extent of 1000 with a viewport
    // extent of -500 gives -0.5, which flips the axis.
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
    // The division is possible because setMapping does not produce a scale of 0.
    return {device.x() / m_sx, device.y() / m_sy};
}

void TCadCanvas::changePen(int32_t colour, int style, int width, uint8_t mode)
{
    // Waiting strokes get their pen only when they are flushed, so they must go out before the
    // pen's fields change; otherwise they would be drawn with the new pen.
    flush();
    m_penColour = colour;
    m_penStyle = style;
    m_penWidth = width;
    m_penMode = mode;
    m_penApplied = false;
    m_brushApplied = false; // the mode colours the brush too
    // The kept pen belonged to the old attributes. While strokes are being kept it is looked up
    // again at once, otherwise at a later stroke.
    m_deferPen = -1;
    if (m_deferring)
        resolveDeferPen();
}

// This setter and the three below pass the other attributes on unchanged, so that a pen change has
// a single route.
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
    // Flushed first so that what was drawn before the change keeps its place in the painting
    // order.
    flush();
    m_brushColour = colour;
    m_brushStyle = style;
    m_brushApplied = false;
}

void TCadCanvas::setBrushStyle(int style)
{
    setBrush(m_brushColour, style);
}

// Black and white ignore the given colour. pmNotCopy inverts its 24 bits: red, 0x0000FF, becomes
// 0xFFFF00, which is cyan. These modes therefore need no raster operation.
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

// Sets the painter's composition mode if it differs from the last one applied. Code that sets that
// mode directly must put 0xFF into m_modeApplied, or the next call would skip a change that is
// needed.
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
        // The modes that modeColour expresses through the colour itself end here and keep
        // source-over.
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
    // The width in the key is in device pixels, averaged over both axes, so the same pen under
    // another mapping is another entry. A width of 3 at scales 0.5 and 0.5 gives 1.5 and a
    // geometric pen; a width of 2 gives 1.0 and a thin one.
    const TPenKey key{m_penColour, m_penStyle, w, m_penMode};
    QPen *pen = nullptr;
    for (TCachedPen &c : m_pens)
        if (c.key == key) {
            pen = &c.pen;
            break;
        }
    if (!pen) {
        // The slots are reused in turn: when all are taken, the one filled longest ago is
        // overwritten, however recently it was used.
        TCachedPen &c = m_pens[m_nextPen];
        m_nextPen = (m_nextPen + 1) % m_pens.size();
        c.key = key;
        c.pen = QPen(modeColour(m_penColour, m_penMode));
        // Tested before the width, so that an invisible pen stays invisible however wide it is.
        if (m_penStyle == 5) {
            c.pen.setStyle(Qt::NoPen);
        } else if (w > 1.0) {
            // A pen wider than one device pixel is a geometric pen: solid, with round ends.
            c.pen.setWidthF(w);
            c.pen.setCapStyle(Qt::RoundCap);
            c.pen.setJoinStyle(Qt::RoundJoin);
        } else {
            // Width 0 is Qt's cosmetic pen, one device pixel at any scale. Dash styles are
            // honoured only in this branch.
            c.pen.setWidth(0);
            c.pen.setStyle(qtPenStyle(m_penStyle));
            c.pen.setCapStyle(Qt::FlatCap);
        }
        pen = &c.pen;
    }
    m_painter->setPen(*pen);
    // The mode belongs to the painter and not to the QPen, so it is applied for a pen found in the
    // cache too.
    applyMode(m_penMode);
}

void TCadCanvas::applyBrush()
{
    if (m_brushApplied)
        return;
    m_brushApplied = true;
    // The brush has no mode of its own and is coloured by the pen's, which is why changePen marks
    // the brush as not applied as well.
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

// Sends out the strokes collected so far: a batch of a kept pen goes to keepBatch, then the
// segments and the dashed run are painted directly with the current pen.
void TCadCanvas::flushPending()
{
    // With no painter the waiting strokes are dropped. m_deferred is cut back to m_batchStart,
    // which removes the open batch and leaves what was kept before it.
    if (!isActive()) {
        m_segments.clear();
        m_run.clear();
        m_deferred.resize(m_batchStart);
        return;
    }
    // The batch of a kept pen is kept, or, where it cannot be, painted here.
    if (m_batchStart != m_deferred.size())
        keepBatch();
    // Kept strokes are painted early once either limit is reached, and only when no batch is open,
    // so that a batch is not split.
    if (!m_deferred.empty() && m_batchStart == m_deferred.size() &&
        (m_topLevel >= m_levelLimit || m_deferred.size() >= m_keptLimit))
        paintDeferred(true);
    // A run of one point is just the start of a stroke that never came, so it is discarded.
    if (m_segments.isEmpty() && m_run.size() < 2) {
        m_run.clear();
        return;
    }
    // Goes before applyPen, so that the pen set last is the one these strokes are drawn with.
    beforeDirectPaint();
    applyPen();
    if (!m_segments.isEmpty())
        m_painter->drawLines(m_segments);
    if (m_run.size() >= 2)
        m_painter->drawPolyline(m_run);
    // Emptied before changed(), so that a handler which draws or flushes again cannot paint the
    // same strokes twice.
    m_segments.clear();
    m_run.clear();
    changed();
}

// Takes a stroke from the current position to p along one of three ways: to lineTo for a kept pen,
// into the open path in logical units, or into the waiting lists in device units.
void TCadCanvas::strokeTo(const QPoint &p)
{
    // The lookup happens before m_pos moves, so lineTo still starts from the right point. With
    // m_deferPen at 0 or more this condition no longer holds, so the stroke cannot come round here
    // again.
    if (m_deferring && m_deferPen == -1 && !m_pathOpen && isActive() && strokesVisible()) {
        resolveDeferPen();
        if (m_deferPen >= 0) {
            lineTo(p);
            return;
        }
    }
    const QPoint from = m_pos;
    // The position moves even when nothing can be painted, so that the next stroke starts in the
    // right place.
    m_pos = p;
    if (m_pathOpen) {
        // A new subpath starts only where the stroke does not continue from the path's end;
        // connected strokes thus form one outline that can be filled.
        if (m_path.elementCount() == 0 || m_path.currentPosition() != QPointF(from))
            m_path.moveTo(from);
        m_path.lineTo(p);
        return;
    }
    if (!isActive() || !strokesVisible())
        return;
    const QPointF a = toDevice(from.x(), from.y()), b = toDevice(p.x(), p.y());
    const double w = m_penWidth * (std::fabs(m_sx) + std::fabs(m_sy)) / 2;
    // Solid and wide strokes have no dash pattern to carry on, so they are collected as separate
    // segments. Thin dashed ones are joined into a run, which lets the pattern continue round the
    // corners.
    if (m_penStyle == 0 || w > 1.0) {
        m_segments.append(QLineF(a, b));
        return;
    }
    // Strokes 0,0 to 5,0 and 5,0 to 5,5 share one run of three points. A stroke starting at 9,9
    // then flushes that run and begins another.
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
    // The test for i > 0 matters: last starts as 0,0, and a first point at 0,0 would otherwise be
    // skipped as a repeat. Points that are all equal leave a single one.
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
    // The path collects logical units; the scale is applied when the path is filled or stroked.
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
    // Earlier strokes go out first, so that the shape lies on top of them.
    flush();
    // When keepShape answers true the shape is dealt with; otherwise it is painted now.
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
        // If the path ends at the last of four points, k = 0 takes index 3 and k = 3 takes index
        // 0. A closed piece, whose two ends are equal, is taken forwards.
        for (int k = 0; k < count; ++k) {
            const QPointF p = points[backwards ? count - 1 - k : k];
            if (k == 0) {
                // The moveTo is left out when the path already ends here, because it would start a
                // new subpath and break the outline.
                if (m_path.elementCount() == 0 || m_path.currentPosition() != p)
                    m_path.moveTo(p);
            } else {
                m_path.lineTo(p);
            }
        }
        // The current position is left where the walk ended, which is the first point when the
        // piece was taken backwards.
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
    // The corners go round the outline in order, so the polygon's edges do not cross.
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
        // An ellipse is kept by two opposite corners of its box, not by points on its outline.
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
    // The composition mode is set directly below, so both marks are cleared: m_penApplied makes
    // the next applyPen run in full, and 0xFF makes applyMode set its mode again.
    m_penApplied = false;
    m_modeApplied = 0xFF;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The corners may come in either order and the far ones are included: 0 to 9 covers 10 logical
    // units, which is 5 pixels at a scale of 0.5.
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
    // Enlarged pictures keep hard pixel edges instead of being blended.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The second corner is the far edge itself, with no unit added as in fillRect.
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
    // A logical point covers at least one device pixel: 1 by 1 at a scale of 0.5, 3 by 3 at a
    // scale of 3.
    m_painter->fillRect(QRectF(a.x(), a.y(), std::max(1.0, std::fabs(m_sx)), std::max(1.0, std::fabs(m_sy))),
                        colourFromRgb(colour));
    changed();
}

void TCadCanvas::setTextMode(bool opaque, int32_t backgroundColour)
{
    m_opaqueText = opaque;
    m_textBackground = backgroundColour;
}

// Only records the font; deviceFont builds it when a text is drawn.
void TCadCanvas::setFont(const QString &face, int cellHeight, int escapementTenths)
{
    m_fontFace = face;
    m_fontHeight = cellHeight;
    m_escapement = escapementTenths;
}

QFont TCadCanvas::deviceFont() const
{
    // A size of 0 means that no font has been built. A new face sets it back to 0, which forces
    // the size to be set again below.
    if (m_deviceFontPixels == 0 || m_fontFace != m_deviceFontFace) {
        const TFaceMetrics &m = faceMetrics(substituteFontFamily(m_fontFace));
        m_deviceFont = m.reference;
        m_deviceFontFace = m_fontFace;
        m_deviceFontEmPerCell = m.emPerCell;
        m_deviceFontPixels = 0;
    }
    // A cell height of 20 at a vertical scale of 1.5 with 0.8 em per cell gives 24 pixels. The
    // result is held between 1 and 100000, since a pixel size must be positive and fit the
    // conversion to an integer.
    const double em = std::fabs(m_fontHeight * m_sy) * m_deviceFontEmPerCell;
    const int pixels = std::max(1, static_cast<int>(std::lround(std::min(em, 1e5))));
    if (pixels != m_deviceFontPixels) {
        m_deviceFont.setPixelSize(pixels);
        m_deviceFontPixels = pixels;
    }
    return m_deviceFont;
}

QSizeF TCadCanvas::textExtent(const QString &text) const
{
    // Uses the logical cell height, so the extent is in logical units and does not depend on the
    // mapping.
    return textExtentOf(m_fontFace, m_fontHeight, text);
}

QSizeF TCadCanvas::textExtentOf(const QString &face, double cellHeight, const QString &text)
{
    if (text.isEmpty() || cellHeight == 0 || !std::isfinite(cellHeight))
        return {0, 0};
    // Measured on the 1000-pixel reference face and scaled: the same width on every device.
    const TFaceMetrics &m = faceMetrics(substituteFontFamily(face));
    const double h = std::fabs(cellHeight);
    double advance = 0;
    // The stored advances serve only if the whole text is printable ASCII. The first other
    // character ends the sum, and the layout of the full text replaces the partial value.
    bool summed = m.asciiBySum;
    if (summed)
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
                summed = false;
                break;
            }
            advance += m.asciiAdvance[static_cast<std::size_t>(c.unicode() - 0x20)];
        }
    if (!summed)
        advance = QFontMetricsF(m.reference).horizontalAdvance(text);
    // An advance of 2500 on the reference face, at a height of 10 and 0.8 em per cell, gives a
    // width of 20.
    const double width = advance * h * m.emPerCell / 1000.0;
    return {std::fabs(width), h};
}

// A cheap upper estimate of a text's width, made without laying it out. Outside printable ASCII
// the answer is infinity, because another face may supply the glyph and widest says nothing about
// that one.
double TCadCanvas::textWidthBoundOf(const QString &face, double cellHeight, const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return std::numeric_limits<double>::infinity();
    const TFaceMetrics &m = faceMetrics(substituteFontFamily(face));
    // Twice the widest advance is allowed for each character: 5 characters with a widest advance
    // of 1000, a height of 10 and 0.8 em per cell give 80.
    return 2.0 * text.size() * m.widest * std::fabs(cellHeight) * m.emPerCell / 1000.0;
}

// The same bound for one character and a height of 1; multiply it by the count and the height. It
// does not look at the text, so the restriction to printable ASCII is the caller's to keep.
double TCadCanvas::textWidthBoundPerCharOf(const QString &face)
{
    const TFaceMetrics &m = faceMetrics(substituteFontFamily(face));
    return 2.0 * m.widest * m.emPerCell / 1000.0;
}

void TCadCanvas::textOut(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_pathOpen) {
        const TFaceMetrics &m = faceMetrics(substituteFontFamily(m_fontFace));
        QFont f = m.reference;
        // Sized from the logical height without m_sy, because the whole path is scaled later;
        // including it here would scale the glyphs twice.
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
    const QFont font = deviceFont();
    // These two pen modes mark a feedback text, which must vanish when it is drawn a second time.
    const bool invert = m_penMode == pmXor || m_penMode == pmNotXor;
    m_painter->save();
    m_painter->translate(toDevice(x, y));
    // Qt turns clockwise for positive angles and the escapement counts tenths of a degree the
    // other way: 900 becomes -90, a text running upwards.
    m_painter->rotate(-m_escapement / 10.0);
    m_painter->setFont(font);
    // The background box reaches from the ascent above the baseline to the descent below it and is
    // painted before the glyphs. Feedback texts go without it, since drawing them again could not
    // take a filled box away.
    if (m_opaqueText && !invert) {
        const QFontMetricsF fm(font);
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->fillRect(QRectF(0, -fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent()),
                            colourFromRgb(m_textBackground));
    }
    if (invert && m_rasterOps) {
        // Feedback texts invert what lies under them, so that drawing them again takes them
        // away like every other feedback stroke.
        m_painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        // Black is all zero bits, so this operation yields the complement of the destination, and
        // a second drawing restores it.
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
    // Strokes made before the path are painted as strokes and do not become part of it.
    flush();
    m_pathOpen = true;
    m_path = QPainterPath();
    m_path.setFillRule(Qt::OddEvenFill);
}

// Collecting stops, but m_path keeps its outline until takePath hands it over.
void TCadCanvas::endPath()
{
    m_pathOpen = false;
}

// Hands over the outline with its last subpath closed and leaves an empty path behind, so an
// outline can be taken only once.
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
    // Taken before the checks, so that the path is closed and emptied even when nothing can be
    // painted.
    const QPainterPath logical = takePath();
    if (!isActive() || logical.isEmpty() || m_penMode == pmNop)
        return;
    flush();
    beforeDirectPaint();
    const QPainterPath device = QTransform::fromScale(m_sx, m_sy).map(logical);
    // Filling does not go through applyPen, so the mode is applied by itself and the pen is marked
    // to be set again before the next stroke.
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
    // The outline is scaled before it is stroked, because applyPen already gives the pen its width
    // in device pixels.
    QPainterPath device = QTransform::fromScale(m_sx, m_sy).map(logical);
    device.setFillRule(Qt::OddEvenFill);
    applyPen();
    applyBrush();
    m_painter->drawPath(device);
    changed();
}

} // namespace kelvast
