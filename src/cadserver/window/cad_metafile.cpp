/*
 * Records drawings as enhanced metafiles by giving QPainter a paint device whose engine turns its
 * figures into GDI calls on a libEMF context. The context writes to a scratch file; once the
 * painter has ended, the device closes the context and returns the file's bytes. A box copy is
 * drawn twice through a temporary drawing engine, as metafile and as bitmap, and both can go to
 * the clipboard. A printer page is drawn by the caller's own engine and written through a staged
 * file. In both cases the painter must end before the device is finished, because ending it still
 * uses the context.
 */
#include "cadserver/window/cad_metafile.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/core/safefile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QBuffer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>
#include <cmath>
#include <cstdio>
#include <vector>

#include <libEMF/emf.h>

namespace kelvast {

namespace {

// One resolution serves the device metrics, the picture frame and the conversion of point sizes,
// so that text and figures keep their relative sizes.
constexpr int kMetafileDpi = 96;

// COLORREF keeps red in the lowest byte, the reverse of the usual RGB notation: red 255, green
// 128, blue 0 gives 0x0080FF.
COLORREF gdiColour(const QColor &c)
{
    return static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// QPainter onto a libEMF device context: every primitive becomes the GDI record of the same
// figure, in the device's pixels.
class TEmfPaintEngine : public QPaintEngine
{
public:
    // These features tell QPainter that the engine applies the transform itself, so coordinates
    // arrive untransformed and each drawing method maps them through m_transform.
    TEmfPaintEngine() : QPaintEngine(PrimitiveTransform | PainterPaths | PixmapTransform) {}
    void setContext(HDC dc) { m_dc = dc; }

    // Returning false without a context keeps the painter from becoming active. The null pen and
    // brush are stock objects, which GDI owns and which are not deleted here.
    bool begin(QPaintDevice *) override
    {
        if (!m_dc)
            return false;
        // Odd-even filling is the resting state: drawPath relies on it, and drawPolygon puts it
        // back after each filled polygon.
        SetPolyFillMode(m_dc, ALTERNATE);
        SetBkMode(m_dc, TRANSPARENT);
        // Qt gives the position of a text item on its baseline, so GDI must align text there too.
        SetTextAlign(m_dc, TA_BASELINE | TA_LEFT);
        m_nullPen = GetStockObject(NULL_PEN);
        m_nullBrush = GetStockObject(NULL_BRUSH);
        return true;
    }
    bool end() override
    {
        releaseObjects();
        return true;
    }
    Type type() const override { return User; }

    // Keeps a copy of whatever parts of the painter's state changed. Pens and brushes are only
    // marked dirty; the GDI objects are made when a figure next needs them.
    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags f = state.state();
        if (f & DirtyPen) {
            m_pen = state.pen();
            m_penDirty = true;
        }
        if (f & DirtyBrush) {
            m_brush = state.brush();
            m_brushDirty = true;
        }
        if (f & DirtyTransform)
            m_transform = state.transform();
        if (f & DirtyFont)
            m_font = state.font();
    }

    // Flattens the mapped path into polygons held in one point array with a count per subpath, the
    // layout PolyPolygon takes. Filling and stroking are separate passes.
    void drawPath(const QPainterPath &path) override
    {
        const QList<QPolygonF> polygons = m_transform.map(path).toSubpathPolygons();
        if (polygons.isEmpty())
            return;
        std::vector<POINT> points;
        std::vector<INT> counts;
        for (const QPolygonF &p : polygons) {
            for (const QPointF &q : p)
                points.push_back(point(q));
            counts.push_back(static_cast<INT>(p.size()));
        }
        // The fill covers all subpaths in one call, so that inner ones cut holes, and uses the
        // null pen because PolyPolygon would otherwise outline open subpaths as if they were
        // closed.
        if (m_brush.style() != Qt::NoBrush) {
            selectPen(true);
            selectBrush();
            PolyPolygon(m_dc, points.data(), counts.data(), static_cast<UINT>(counts.size()));
        }
        if (m_pen.style() != Qt::NoPen) {
            selectPen(false);
            size_t at = 0;
            // The subpaths lie one after another in the array: with counts 5 and 4, the second
            // starts at offset 5.
            for (const INT n : counts) {
                // An open subpath is stroked open; a closed one is closed by its repeated point.
                Polyline(m_dc, points.data() + at, n);
                at += static_cast<size_t>(n);
            }
        }
    }

    // A polyline is only stroked; the other modes are filled and outlined by a single Polygon
    // call, which closes the figure itself.
    void drawPolygon(const QPointF *pts, int count, PolygonDrawMode mode) override
    {
        std::vector<POINT> points;
        points.reserve(static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i)
            points.push_back(point(m_transform.map(pts[i])));
        if (mode == PolylineMode) {
            if (m_pen.style() == Qt::NoPen)
                return;
            selectPen(false);
            Polyline(m_dc, points.data(), count);
            return;
        }
        SetPolyFillMode(m_dc, mode == WindingMode ? WINDING : ALTERNATE);
        selectPen(m_pen.style() == Qt::NoPen);
        // The null brush is selected behind the back of selectBrush, so the dirty flag is raised;
        // otherwise the next filled figure would take the cached brush for the selected one and
        // come out empty.
        if (m_brush.style() == Qt::NoBrush)
            SelectObject(m_dc, m_nullBrush), m_brushDirty = true;
        else
            selectBrush();
        Polygon(m_dc, points.data(), count);
        SetPolyFillMode(m_dc, ALTERNATE);
    }

    void drawLines(const QLineF *lines, int count) override
    {
        if (m_pen.style() == Qt::NoPen)
            return;
        selectPen(false);
        for (int i = 0; i < count; ++i) {
            const POINT a = point(m_transform.map(lines[i].p1())), b = point(m_transform.map(lines[i].p2()));
            MoveToEx(m_dc, a.x, a.y, nullptr);
            LineTo(m_dc, b.x, b.y);
        }
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    // Embeds the source part as an uncompressed 32-bit bitmap and lets the metafile's player
    // stretch it to the mapped target rectangle.
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        const QImage part = image.copy(sr.toAlignedRect()).convertToFormat(QImage::Format_RGB32);
        if (part.isNull())
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = part.width();
        // A positive height would mean rows stored from the bottom up and would turn the picture
        // upside down, as QImage keeps its top row first.
        info.bmiHeader.biHeight = -part.height(); // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const QRectF d = m_transform.mapRect(r);
        StretchDIBits(m_dc, static_cast<INT>(std::lround(d.left())), static_cast<INT>(std::lround(d.top())),
                      static_cast<INT>(std::lround(d.width())), static_cast<INT>(std::lround(d.height())), 0, 0,
                      part.width(), part.height(), part.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
    }

    // Writes the text as characters with a font description, not as outlines, so the player picks
    // the font by its name. The font lives for this one call.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        const QFont font = item.font();
        LOGFONTW lf{};
        // The square root of the determinant is the length scale of the transform: a uniform
        // enlargement by 2 has determinant 4 and gives 2.
        const double scale = std::sqrt(std::fabs(m_transform.determinant()));
        // A font has either a pixel size or a point size, and pixelSize() is -1 in the second
        // case. 9 points become 9 * 96 / 72 = 12 pixels.
        const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kMetafileDpi / 72.0;
        // A negative height asks GDI for the character height; a positive one would be taken as
        // the cell height, with the internal leading included.
        lf.lfHeight = -static_cast<LONG>(std::lround(px * scale));
        const double angle = std::atan2(m_transform.m12(), m_transform.m11()) * 180.0 / M_PI;
        // GDI counts tenths of a degree anticlockwise, while Qt's angles grow clockwise with y
        // pointing down: a turn of 30 degrees in Qt becomes -300.
        lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(std::lround(-angle * 10));
        lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = font.italic() ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        // One place is left for the terminating zero, which the zeroed structure already supplies.
        const QString face = font.family().left(LF_FACESIZE - 1);
        for (qsizetype i = 0; i < face.size(); ++i)
            lf.lfFaceName[i] = face.at(i).unicode();
        HFONT hf = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(m_dc, hf);
        SetTextColor(m_dc, gdiColour(m_pen.color()));
        const POINT at = point(m_transform.map(p));
        std::vector<WCHAR> chars(text.utf16(), text.utf16() + text.size());
        ExtTextOutW(m_dc, at.x, at.y, 0, nullptr, chars.data(), static_cast<UINT>(chars.size()), nullptr);
        // The former font goes back first, because GDI does not delete an object that is still
        // selected.
        SelectObject(m_dc, old);
        DeleteObject(hf);
    }

private:
    static POINT point(const QPointF &p) { return {static_cast<LONG>(std::lround(p.x())), static_cast<LONG>(std::lround(p.y()))}; }

    // Selects the null pen, or a GDI pen made from the painter's pen and kept until the dirty flag
    // is raised. Selecting the null pen raises it, since the cached pen is then no longer the
    // selected one.
    void selectPen(bool none)
    {
        if (none) {
            SelectObject(m_dc, m_nullPen);
            m_penDirty = true;
            return;
        }
        if (!m_penDirty && m_gdiPen)
            return;
        int style = PS_SOLID;
        switch (m_pen.style()) {
        case Qt::DashLine: style = PS_DASH; break;
        case Qt::DotLine: style = PS_DOT; break;
        case Qt::DashDotLine: style = PS_DASHDOT; break;
        case Qt::DashDotDotLine: style = PS_DASHDOTDOT; break;
        case Qt::NoPen: style = PS_NULL; break;
        default: break;
        }
        const double scale = std::sqrt(std::fabs(m_transform.determinant()));
        const int width = (std::max)(1, static_cast<int>(std::lround(m_pen.widthF() * (m_pen.isCosmetic() ? 1.0 : scale))));
        // CreatePen draws dashes and dots only at width 1 and turns wider ones solid, so patterned
        // pens give up their width to keep the pattern.
        HPEN pen = CreatePen(style, style == PS_SOLID ? width : 1, gdiColour(m_pen.color()));
        // The new pen replaces the old one in the context before the old one is deleted, as a
        // selected object must not be.
        SelectObject(m_dc, pen);
        if (m_gdiPen)
            DeleteObject(m_gdiPen);
        m_gdiPen = pen;
        m_penDirty = false;
    }

    // Works like selectPen, with a cached brush and its own dirty flag.
    void selectBrush()
    {
        if (!m_brushDirty && m_gdiBrush)
            return;
        LOGBRUSH lb{};
        lb.lbColor = gdiColour(m_brush.color());
        switch (m_brush.style()) {
        case Qt::NoBrush: lb.lbStyle = BS_NULL; break;
        case Qt::HorPattern: lb.lbStyle = BS_HATCHED, lb.lbHatch = HS_HORIZONTAL; break;
        case Qt::VerPattern: lb.lbStyle = BS_HATCHED, lb.lbHatch = HS_VERTICAL; break;
        case Qt::FDiagPattern: lb.lbStyle = BS_HATCHED, lb.lbHatch = HS_FDIAGONAL; break;
        case Qt::BDiagPattern: lb.lbStyle = BS_HATCHED, lb.lbHatch = HS_BDIAGONAL; break;
        case Qt::CrossPattern: lb.lbStyle = BS_HATCHED, lb.lbHatch = HS_CROSS; break;
        case Qt::DiagCrossPattern: lb.lbStyle = BS_HATCHED, lb.lbHatch = HS_DIAGCROSS; break;
        // Styles with no GDI hatch here, such as Qt's dense patterns, are filled solid in the
        // brush colour.
        default: lb.lbStyle = BS_SOLID; break;
        }
        HBRUSH brush = CreateBrushIndirect(&lb);
        SelectObject(m_dc, brush);
        if (m_gdiBrush)
            DeleteObject(m_gdiBrush);
        m_gdiBrush = brush;
        m_brushDirty = false;
    }

    // Needs the context still open. Selecting the null objects frees the cached pen and brush for
    // deletion; zeroing the handles makes the next selection create new ones.
    void releaseObjects()
    {
        if (!m_dc)
            return;
        SelectObject(m_dc, m_nullPen);
        SelectObject(m_dc, m_nullBrush);
        if (m_gdiPen)
            DeleteObject(m_gdiPen);
        if (m_gdiBrush)
            DeleteObject(m_gdiBrush);
        m_gdiPen = 0;
        m_gdiBrush = 0;
    }

    HDC m_dc = 0;
    HGDIOBJ m_nullPen = 0, m_nullBrush = 0;
    HPEN m_gdiPen = 0;
    HBRUSH m_gdiBrush = 0;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
    bool m_penDirty = true, m_brushDirty = true;
};

// A metafile being recorded: a paint device of width x height screen pixels whose records go
// to a scratch file; finish() closes it and hands the file's bytes over.
class TEmfDevice : public QPaintDevice
{
public:
    // On any failure m_dc stays 0 and valid() is false; callers test that before they paint.
    TEmfDevice(int width, int height) : m_width((std::max)(1, width)), m_height((std::max)(1, height))
    {
        m_file = std::tmpfile();
        if (!m_file)
            return;
        // The picture frame in hundredths of a millimetre.
        const RECT frame{0, 0, static_cast<INT>(std::lround(m_width * 2540.0 / kMetafileDpi)),
                         static_cast<INT>(std::lround(m_height * 2540.0 / kMetafileDpi))};
        m_dc = CreateEnhMetaFileWithFILEA(0, m_file, &frame, "Plotra\0Disegno\0");
        m_engine.setContext(m_dc);
    }
    // Closes the context only if finish() has not done so; the scratch file is closed last because
    // the context writes to it.
    ~TEmfDevice() override
    {
        if (m_dc)
            CloseEnhMetaFileWithFILE(m_dc);
        if (m_file)
            std::fclose(m_file);
    }
    TEmfDevice(const TEmfDevice &) = delete;
    TEmfDevice &operator=(const TEmfDevice &) = delete;

    bool valid() const { return m_dc != 0; }
    QPaintEngine *paintEngine() const override { return const_cast<TEmfPaintEngine *>(&m_engine); }

    // Call it after the painter has ended, and once: a second call returns nothing. The file is
    // complete only when the context is closed, since the header holds totals for the whole
    // recording.
    QByteArray finish()
    {
        if (!m_dc)
            return {};
        HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(m_dc);
        // Cleared so that the destructor does not close the context again.
        m_dc = 0;
        if (metafile)
            DeleteEnhMetaFile(metafile);
        QByteArray bytes;
        std::fflush(m_file);
        std::rewind(m_file);
        char block[65536];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, m_file)) > 0)
            bytes.append(block, static_cast<qsizetype>(n));
        return bytes;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        case PdmWidthMM: return static_cast<int>(std::lround(m_width * 25.4 / kMetafileDpi));
        case PdmHeightMM: return static_cast<int>(std::lround(m_height * 25.4 / kMetafileDpi));
        case PdmNumColors: return 1 << 24;
        case PdmDepth: return 24;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return kMetafileDpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int m_width, m_height;
    std::FILE *m_file = nullptr;
    HDC m_dc = 0;
    TEmfPaintEngine m_engine;
};

// The steps stop at the first failure, and only a fully written staged file is committed. The
// reported cause is the file's own failure if it has one, otherwise that of the commit.
bool writeWhole(const QString &fileName, const QByteArray &bytes, QString *failure)
{
    platform::StagedFile file(fileName);
    platform::FileFailure commitFailure;
    if (file.open() && file.write(bytes) && file.finish() && platform::commitStagedFiles({&file}, &commitFailure))
        return true;
    if (failure)
        *failure = platform::describeFileFailure(file.failure().error ? file.failure() : commitFailure);
    return false;
}

// The box of the source's drawing on the painter of a width x height device.
void drawBox(Tcadeng &source, QPainter &painter, int width, int height, bool blackAndWhite, const TRpoint &a,
             const TRpoint &b, bool whiteEdge)
{
    // A temporary engine on this painter takes the world window, scale and clipping for the box,
    // so these are not set on the source.
    Tcadeng engine(&painter, width, height, 0xFFFFFF, 0);
    engine.ResetToNewDrawing();
    // Asked for by the metafile alone, whose bounds come from what is recorded; the bitmap has a
    // fixed size.
    if (whiteEdge) {
        // The picture's bounds span its whole size.
        painter.setPen(QPen(Qt::white, 0));
        painter.drawLine(QPointF(0, height - 1), QPointF(width, height - 1));
    }
    engine.ShowGrid = 0;
    engine.DefaultFont = source.DefaultFont;
    *engine.Layers = *source.Layers;
    if (blackAndWhite)
        for (auto &layer : *engine.Layers) {
            // The colours are changed in the temporary engine's layer table, after the source's
            // layers were assigned to it.
            layer.setPenColour(0);
            layer.setBrushColour(0);
        }
    // Must last until Redraw has finished; declared after the engine, it is also destroyed before
    // it.
    TDrawingBorrow borrow(engine, source, false);
    engine.SetClipBox(a, b, 2);
    engine.ApplyClipBoxAsWorld();
    engine.FitScale();
    engine.SetClipBox(a, b, 2);
    engine.Redraw(false);
}

} // namespace

TCad_metafile::TCad_metafile(Tcadeng &engine, int width, int height, bool blackAndWhite, const TRpoint &cornerA,
                             const TRpoint &cornerB)
    : m_width((std::max)(1, width)), m_height((std::max)(1, height))
{
    {
        // If no metafile can be made, the bytes stay empty and the bitmap is still drawn.
        TEmfDevice device(m_width, m_height);
        if (device.valid()) {
            {
                // The inner block ends the painter before finish() closes the context.
                QPainter painter(&device);
                drawBox(engine, painter, m_width, m_height, blackAndWhite, cornerA, cornerB, true);
            }
            m_bytes = device.finish();
        }
    }
    m_picture = QImage(m_width, m_height, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    QPainter painter(&m_picture);
    drawBox(engine, painter, m_width, m_height, blackAndWhite, cornerA, cornerB, false);
}

// Unlike a box copy, this draws with the caller's engine, attached to the page's painter only for
// the redraw.
bool WriteEmfPage(Tcadeng &engine, const QString &fileName, int deviceWidth, int deviceHeight, int logicalWidth,
                  int logicalHeight, bool recomputeClip, QString *failure)
{
    TEmfDevice device(deviceWidth - 1, deviceHeight - 1);
    QByteArray bytes;
    if (device.valid()) {
        {
            QPainter painter(&device);
            engine.AttachCanvas(&painter, deviceWidth - 1, deviceHeight - 1, logicalWidth, logicalHeight);
            engine.Redraw(recomputeClip);
            // Detached before the painter goes out of scope, so that the engine keeps no pointer
            // to it.
            engine.AttachCanvas(nullptr, 1, 1, 1, 1);
        }
        bytes = device.finish();
    }
    if (bytes.isEmpty()) {
        if (failure)
            *failure = drawing::TranslateText(QStringLiteral("Impossibile creare il metafile")) + QStringLiteral(" : ") + fileName;
        return false;
    }
    return writeWhole(fileName, bytes, failure);
}

// Without metafile bytes the clipboard keeps its former content, even though a bitmap may exist.
void PutMetafileOnClipboard(const TCad_metafile &metafile)
{
    if (metafile.Bytes().isEmpty())
        return;
    auto *data = new QMimeData;
    // The same bytes go under two type names, as programs differ in which one they look for.
    data->setData(QStringLiteral("image/emf"), metafile.Bytes());
    data->setData(QStringLiteral("image/x-emf"), metafile.Bytes());
    data->setImageData(metafile.Picture());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// With d = 1080, a box of 200 x 100 has ratio 2 and gives 1080 x 540; one of 50 x 200 has ratio
// 0.25 and gives 270 x 1080. Corners may come in any order, as the signs are dropped.
bool ClipboardCopySize(double boxWidth, double boxHeight, int d, int &width, int &height)
{
    width = height = 0;
    boxWidth = std::fabs(boxWidth);
    boxHeight = std::fabs(boxHeight);
    if (boxHeight < 1e-10 || boxWidth < 1e-10 || d <= 0)
        return false;
    const double r = boxWidth / boxHeight;
    if (r >= 1) {
        width = d;
        height = static_cast<int>(std::lround(d / r));
    } else {
        width = static_cast<int>(std::lround(d * r));
        height = d;
    }
    // A very thin box can round its short side to 0: ratio 10000 with d = 1080 gives 0.108, hence
    // height 0 and false.
    return width > 0 && height > 0;
}

} // namespace kelvast
