// The engine's drawing surface: logical units mapped onto any painter's device by window and
// viewport extents, with the pens, brushes, pen modes, paths and fonts the engine draws with.
#pragma once

#include <QColor>
#include <QImage>
#include <QBrush>
#include <QPen>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QPoint>
#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace kelvast {

// Colours are Windows RGB values: red in the low byte.
QColor colourFromRgb(int32_t rgb);

// The face that stands in for a Windows font here ("Courier New" is drawn with Liberation Mono,
// "Arial" with Liberation Sans, "Times New Roman" with Liberation Serif), so that text extents
// are the same on every machine.
QString substituteFontFamily(const QString &face);

// Logical coordinates are integers ("pixels" of the engine); the device position is
// logical x * viewport extent / window extent (both origins at 0), as the anisotropic mapping
// of a screen, a printer page in tenths of a millimetre or a picture needs. Nothing here touches
// the painter's own transform: one routine draws on all of them.
//
// Drawing is batched: consecutive strokes with one pen are kept and painted together when the
// state changes or flush() is called; every engine entry point flushes before it returns.
class TCadCanvas
{
public:
    // Pen modes of the Windows canvas (their numbering is what the engine stores).
    enum PenMode : uint8_t {
        pmBlack = 0, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
        pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
    };
    // Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear.
    // Brush styles: 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward diagonal,
    // 5 backward diagonal, 6 cross, 7 diagonal cross.

    explicit TCadCanvas(QPainter *painter = nullptr);
    ~TCadCanvas();

    void setPainter(QPainter *painter);
    QPainter *painter() const { return m_painter; }
    bool isActive() const;
    // True when the device can combine with what it holds (raster back-store images); other
    // devices draw the modes that need the destination as plain copies.
    bool hasRasterOps() const { return m_rasterOps; }

    void setMapping(int windowExtX, int windowExtY, int viewportExtX, int viewportExtY);
    QPointF toDevice(double lx, double ly) const { return {lx * m_sx, ly * m_sy}; }
    QPointF toLogical(const QPointF &device) const;
    double scaleX() const { return m_sx; }
    double scaleY() const { return m_sy; }

    void setPen(int32_t colour, int style, int width, uint8_t mode)
    {
        if (colour != m_penColour || style != m_penStyle || width != m_penWidth || mode != m_penMode)
            changePen(colour, style, width, mode);
    }
    void setPenColour(int32_t colour);
    void setPenStyle(int style);
    void setPenMode(uint8_t mode);
    void setPenWidth(int width);
    int32_t penColour() const { return m_penColour; }
    int penStyle() const { return m_penStyle; }
    int penWidth() const { return m_penWidth; }
    uint8_t penMode() const { return m_penMode; }
    void setBrush(int32_t colour, int style)
    {
        if (colour != m_brushColour || style != m_brushStyle)
            changeBrush(colour, style);
    }
    void setBrushStyle(int style);
    int brushStyle() const { return m_brushStyle; }
    int32_t brushColour() const { return m_brushColour; }

    // Text: background colour and opaque or transparent background; left and baseline alignment.
    void setTextMode(bool opaque, int32_t backgroundColour);
    void setTextColour(int32_t colour) { m_textColour = colour; }
    // cellHeight in logical units (the character cell, as a positive font height gives it);
    // escapement in tenths of a degree, counter-clockwise.
    void setFont(const QString &face, int cellHeight, int escapementTenths);
    // Width and height of the text in logical units with the current font.
    QSizeF textExtent(const QString &text) const;
    // The same for any face and cell height, without a painter.
    static QSizeF textExtentOf(const QString &face, double cellHeight, const QString &text);
    // A width the text certainly does not pass (twice its characters at the face's widest
    // advance, at least its em), found without laying it out; infinity for a text with a
    // character outside printable ASCII (one character may then make more than one glyph).
    static double textWidthBoundOf(const QString &face, double cellHeight, const QString &text);
    // The same bound for one character of a cell height of 1: a printable ASCII text's bound is
    // its characters times this times its cell height (one face looked up for many texts).
    static double textWidthBoundPerCharOf(const QString &face);
    void textOut(int x, int y, const QString &text);

    QPoint penPos() const { return m_pos; }
    void moveTo(const QPoint &p) { m_pos = p; }
    void lineTo(const QPoint &p)
    {
        // A kept pen of a deferred repaint: the stroke goes straight among the kept ones.
        if (m_deferPen >= 0 && !m_pathOpen) {
            keepStroke(m_pos, p);
            m_pos = p;
            return;
        }
        strokeTo(p);
    }
    // A closed polygon, filled with the brush (alternate rule) and outlined with the pen.
    void polygon(const QPoint *points, int count);
    // An open polyline; the pen position is not used.
    void polyline(const QPoint *points, int count);
    // Rectangle and ellipse in the box from (x1, y1) to (x2, y2), filled and outlined.
    void rectangle(int x1, int y1, int x2, int y2);
    void ellipse(int x1, int y1, int x2, int y2);
    // Fills the box with a colour, pen and brush untouched (the background of a repaint).
    void fillRect(int x1, int y1, int x2, int y2, int32_t colour);
    void setPixel(int x, int y, int32_t colour);
    // The image stretched over the logical rectangle from (x1, y1) to (x2, y2), pixel by pixel.
    void drawImage(int x1, int y1, int x2, int y2, const QImage &image);

    // Paths: between beginPath and endPath every stroke, polygon and text goes into the path
    // instead of the device.
    void beginPath();
    void endPath();
    bool inPath() const { return m_pathOpen; }
    void fillPath();
    void strokeAndFillPath();
    // The closed path in logical units (alternate filling); it is forgotten.
    QPainterPath takePath();

    // Paints what is batched.
    void flush()
    {
        if (m_segments.isEmpty() && m_run.isEmpty()) {
            // A kept batch of one stroke is kept as it is (the first stroke of a call is never
            // lengthened).
            const std::size_t n = m_deferred.size();
            if (m_batchStart + 1 >= n && m_topLevel < m_levelLimit && n < m_keptLimit) {
                m_batchStart = n;
                return;
            }
        }
        flushPending();
    }

    // A whole repaint on a raster device: between beginDeferred and endDeferred the thin solid
    // strokes are kept and painted at the end, by pen, in as few calls as their overlaps allow;
    // everything else is painted where it comes, after the kept strokes it may cover. The
    // picture is the same, pixel for pixel, as painting each batch where it comes. False (and
    // nothing deferred) on other devices.
    // `expected` is about how many strokes the repaint brings: their room (up to the number
    // painted at a time, kMaxKept) is taken at once,
    // so that the first repaint of a large drawing does not move the kept strokes as it grows.
    bool beginDeferred(std::size_t expected = 0);
    void endDeferred();
    // Waits for kept strokes still being painted in bands, whatever became of them: nothing is
    // left painting when an engine call returns, however it ends (endDeferred waits as well).
    void settleBands() noexcept;
    // Gives back the room kept between repaints for the strokes (here and on every painting
    // thread): a drawing closed or replaced leaves none of its size behind. No repaint may be
    // under way.
    void releaseRoom();

    // How many horizontal bands the kept strokes are painted in, each on a thread of its own:
    // 0 (the default) chooses by the processors and the work, 1 paints on the calling thread
    // alone, more forces that many bands (the tests' seam). Bands are used only where the device
    // is a plain picture; the pixels are those of one thread.
    void setPaintBands(int bands) { m_paintBands = std::max(bands, 0); }
    int paintBands() const { return m_paintBands; }

    // Called after a primitive reached the device (the image control repaints then).
    std::function<void()> OnChange;

private:
    void changePen(int32_t colour, int style, int width, uint8_t mode);
    void changeBrush(int32_t colour, int style);
    void strokeTo(const QPoint &p);
    void flushPending();
    void applyPen();
    void applyBrush();
    void applyMode(uint8_t mode);
    QColor modeColour(int32_t colour, uint8_t mode) const;
    bool strokesVisible() const { return m_penStyle != 5 && m_penMode != pmNop; }
    void changed();
    void toDevicePolygon(const QPoint *points, int count);
    QFont deviceFont() const;
    // Deferred painting: whether the current pen's strokes are kept, keeping the batch being
    // flushed, and painting them all.
    void resolveDeferPen();
    struct TDeferPenChoice;
    // The answer for a pen not met before, kept in `choice` (out of line: a repaint meets few).
    __attribute__((noinline)) void chooseDeferPen(TDeferPenChoice &choice);
    void keepStroke(const QPoint &from, const QPoint &to);
    // Any stroke, however long and wherever it lies (out of line: the short strokes within the
    // device, most of them, take the way of keepStroke without its state).
    __attribute__((noinline)) void keepAnyStroke(const QPoint &from, const QPoint &to);
    // A polyline, polygon or ellipse painted in one colour, kept at its level among the strokes
    // (painted by a call of its own, as where it comes); false when it must be painted now.
    enum TShapeKind : uint8_t { skPolyline, skPolygon, skEllipse };
    bool keepShape(TShapeKind kind, const QPoint *points, int count);
    int keptPenOf(QRgb colour);
    uint32_t levelOfCells(int cx0, int cx1, int cy0, int cy1, uint32_t pen, uint32_t level) const;
    void markCells(int cx0, int cx1, int cy0, int cy1, uint32_t mark);
    void deviceCells(double x0, double x1, double y0, double y1, int &cx0, int &cx1, int &cy0, int &cy1) const;
    bool keepBatch();
    void setLevelLimit();
    // The rows of the device one painter paints the kept strokes on; `cull` leaves out what
    // lies wholly outside rows top to bottom (the painter's clip).
    struct TBand {
        QPainter *painter;
        int top, bottom;
        bool cull;
    };
    struct TKeptPaint;
    int bandsFor(std::size_t entries) const;
    // The painter paints straight onto a picture's pixels, which bands can share.
    bool bandable() const;
    bool startBands(int bands);
    // Waits for the kept strokes painted in bands meanwhile (a repaint's walk goes on while they
    // are painted), and forgets them.
    void waitForBands();
    void paintLevelled(const TBand &band, const TKeptPaint &kept) const;
    struct TPaintRoom;
    static TPaintRoom &threadRoom();
    // `overlap`: the walk may go on while the bands paint (nothing else paints meanwhile).
    void paintDeferred(bool overlap = false);
    // Before anything is painted directly: the kept strokes it may cover go first.
    void beforeDirectPaint()
    {
        if (m_bandsPainting)
            waitForBands();
        if (!m_deferred.empty())
            paintDeferred();
    }

    QPainter *m_painter = nullptr;
    bool m_rasterOps = false;
    double m_sx = 1, m_sy = 1;
    int32_t m_penColour = 0;
    int m_penStyle = 0;
    int m_penWidth = 1;
    uint8_t m_penMode = pmCopy;
    int32_t m_brushColour = 0xFFFFFF;
    int m_brushStyle = 0;
    bool m_opaqueText = false;
    int32_t m_textBackground = 0xFFFFFF;
    int32_t m_textColour = 0;
    QString m_fontFace = QStringLiteral("Courier New");
    int m_fontHeight = 16;
    int m_escapement = 0;
    // The last device font made and what it was made of: texts one after another in one face
    // and size share it, and with it the font engine Qt found for it.
    mutable QFont m_deviceFont;
    mutable QString m_deviceFontFace;
    mutable int m_deviceFontPixels = 0;
    mutable double m_deviceFontEmPerCell = 0;
    QPoint m_pos;
    // Strokes waiting to be painted: separate segments for solid pens, one continuous run for
    // patterned ones (so that a dash pattern goes on along a polyline).
    QVector<QLineF> m_segments;
    QPolygonF m_run;
    QPolygonF m_poly; // work buffer of polygons and polylines
    // The painter already holds the pen, brush and mode set here (nothing else touched it since).
    bool m_penApplied = false;
    bool m_brushApplied = false;
    uint8_t m_modeApplied = 0xFF;
    struct TPenKey {
        int32_t colour = -1;
        int style = -1;
        double width = -1;
        uint8_t mode = 0xFF;
        bool operator==(const TPenKey &) const = default;
    };
    struct TCachedPen {
        TPenKey key;
        QPen pen;
    };
    std::array<TCachedPen, 16> m_pens{};
    size_t m_nextPen = 0;
    QBrush m_brush;
    bool m_pathOpen = false;
    QPainterPath m_path; // logical units

    // A kept stroke: its logical ends (the device line is mapped from them when painted, the
    // mapping being the same through a deferred repaint), the order it is painted in (strokes
    // of one level never overlap strokes of another pen of that level), its pen, whether the
    // stroke before it in its batch made the raster engine lengthen its start by half a pixel,
    // and whether it must be painted with the stroker's state followed (lengthened, or cut by
    // the device); the others are painted turned to run down or right along their major axis.
    struct TDeferredLine {
        QPoint from, to;
        QLineF line(const TCadCanvas &canvas) const
        {
            return {canvas.toDevice(from.x(), from.y()), canvas.toDevice(to.x(), to.y())};
        }
        uint32_t level;
        uint16_t pen;
        bool lengthened;
        bool followed;
    };
    bool m_deferring = false;
    // The kept pen of the current pen; -1 not known yet (or nothing is kept), kNotDeferred when
    // its strokes are painted where they come.
    static constexpr int kNotDeferred = -2;
    int m_deferPen = -1;
    // A kept shape (its place in m_shapes stands in `from.x` of its entry among the kept
    // strokes, whose pen has kShapeEntry set, and the device rows it may paint, top and bottom,
    // in `to`): its logical points in m_shapePoints (the corners of an ellipse's box), whether
    // the thin pen of its colour outlines it and its brush style.
    struct TKeptShape {
        uint32_t first;
        uint32_t count;
        TShapeKind kind;
        bool outlined;
        uint8_t brush;
    };
    static constexpr uint16_t kShapeEntry = 0x8000;
    // The kept strokes and shapes are painted at the end of a batch once they are this many:
    // the memory of a repaint of a large drawing stays that of a part of it.
    static constexpr std::size_t kMaxKept = std::size_t(1) << 18;
    // The part of a repaint painted at a time: kMaxKept, a quarter of it where the parts are painted
    // in bands while the walk goes on (less is left to paint when the walk ends); and the most
    // points of kept shapes held at once, in the same proportion.
    std::size_t m_keptLimit = kMaxKept;
    std::size_t m_shapePointLimit = std::size_t(1) << 19;
    std::vector<TKeptShape> m_shapes;
    std::vector<QPoint> m_shapePoints;
    // The kept strokes; those from m_batchStart on belong to the batch not flushed yet.
    std::vector<TDeferredLine> m_deferred;
    std::size_t m_batchStart = 0;
    // The kept pens of pens set before (-1 an empty place).
    struct TDeferPenChoice {
        int32_t colour = 0;
        int style = 0;
        int width = 0;
        uint8_t mode = 0;
        int pen = -1;
    };
    std::array<TDeferPenChoice, 32> m_deferChoices{};
    std::vector<QRgb> m_deferredPens;
    // Per cell of the device: the highest level painted there (shifted by 12 bits) and its pen.
    std::vector<uint32_t> m_cells;
    int m_cellCols = 0, m_cellRows = 0, m_cellShift = 0;
    QRect m_deviceRect;
    uint32_t m_baseLevel = 1, m_topLevel = 1;
    // A top level from which the kept strokes are painted at the end of the batch: the levels of
    // one paint stay few enough to count each pen of each level.
    uint32_t m_levelLimit = 1;
    int m_paintBands = 0;
    // The kept strokes and shapes of one paint, taken from those above when it starts, with the
    // pens and levels they were kept at: the bands paint them while new ones are kept.
    struct TKeptPaint {
        std::vector<TDeferredLine> deferred;
        std::vector<TKeptShape> shapes;
        std::vector<QPoint> shapePoints;
        std::vector<QRgb> pens;
        uint32_t baseLevel = 1, topLevel = 1;
    };
    TKeptPaint m_painting;
    bool m_bandsPainting = false;
};

} // namespace kelvast
