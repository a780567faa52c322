// The painting of a deferred repaint's kept strokes and shapes: level by level, each pen of a
// level in as few calls as the raster stroker allows, on the calling thread or in horizontal
// bands on a pool of threads.
#include "cadserver/engine/Cadcanvas_p.h"

#include "platform/core/processors.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <pthread.h>
#endif

namespace kelvast {

using namespace canvasdetail;

namespace {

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

// The work buffers of paintLevelled, one set per painting thread, kept between calls (a drawing
// with many texts paints the kept strokes often, a few at a time) until releaseRoom.
struct TCadCanvas::TPaintRoom {
    std::vector<uint32_t> start, at;
    QVector<QLineF> calls;
    std::vector<int> cuts;
    // The followed strokes (their places in the kept strokes), in the order they came.
    std::vector<uint32_t> followed;
    // The kept shapes by bucket, each bucket's in the order they came (copies: read in the
    // order they are painted, their points are the only memory a shape's paint reaches into).
    std::vector<TKeptShape> shapes;
    std::vector<uint32_t> shapeStart;
    // The kept strokes that need no following, in the order of their levels and each level's by
    // pen: each pen of a level is painted from one stretch of memory (the room only grows).
    std::vector<QLineF> sortedRoom;
    QPolygonF poly;
    // The entries a culling band paints.
    std::vector<uint32_t> mine;
};

// Every thread's room (a TCadCanvas::TPaintRoom), known from its first use until the thread ends.
namespace {
std::mutex g_roomsMutex;
std::vector<void *> g_rooms;
} // namespace

TCadCanvas::TPaintRoom &TCadCanvas::threadRoom()
{
    struct THolder {
        TPaintRoom room;
        THolder()
        {
            const std::lock_guard lock(g_roomsMutex);
            g_rooms.push_back(&room);
        }
        ~THolder()
        {
            const std::lock_guard lock(g_roomsMutex);
            g_rooms.erase(std::remove(g_rooms.begin(), g_rooms.end(), static_cast<void *>(&room)), g_rooms.end());
        }
    };
    static thread_local THolder holder;
    return holder.room;
}

void TCadCanvas::releaseRoom()
{
    waitForBands();
    // Swapped with empty ones: clear(), and an assignment of {}, keep the room.
    std::vector<TDeferredLine>().swap(m_deferred);
    std::vector<TKeptShape>().swap(m_shapes);
    std::vector<QPoint>().swap(m_shapePoints);
    std::vector<TDeferredLine>().swap(m_painting.deferred);
    std::vector<TKeptShape>().swap(m_painting.shapes);
    std::vector<QPoint>().swap(m_painting.shapePoints);
    const std::lock_guard lock(g_roomsMutex);
    for (void *room : g_rooms)
        *static_cast<TPaintRoom *>(room) = TPaintRoom();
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
    // Work buffers kept between calls (TPaintRoom).
    TPaintRoom &room = threadRoom();
    auto &start = room.start;
    auto &at = room.at;
    auto &calls = room.calls;
    auto &cuts = room.cuts;
    auto &followed = room.followed;
    auto &shapes = room.shapes;
    auto &shapeStart = room.shapeStart;
    auto &sortedRoom = room.sortedRoom;
    auto &poly = room.poly;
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
    auto &mine = room.mine;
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
