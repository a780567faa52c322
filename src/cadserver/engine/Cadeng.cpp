// The drawing engine: one per drawing surface; it holds the open drawing and draws it on its canvas.
#include "cadserver/engine/Cadeng.h"
#include "cadserver/engine/PngCodec.h"

#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/folders.h"
#include "platform/core/memory.h"
#include "platform/core/textfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using drawing::EDrawingFile;
using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

TMatrix3 rotationZ(double deg)
{
    const double t = deg / 180.0 * kPi, c = std::cos(t), s = std::sin(t);
    return TMatrix3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

TMatrix3 rotationX(double deg)
{
    const double t = deg / 180.0 * kPi, c = std::cos(t), s = std::sin(t);
    return TMatrix3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

TMatrix3 rotationY(double deg)
{
    const double t = deg / 180.0 * kPi, c = std::cos(t), s = std::sin(t);
    return TMatrix3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

// Decimals of an extents field: `base` minus log10 |v| taken to the nearest integer (halves to
// the even one), within 0..5; 5 for values of at most 1e-5.
int extentsDecimals(double v, int base)
{
    if (std::fabs(v) <= 1e-5 || !std::isfinite(v))
        return 5;
    const double k = std::nearbyint(std::log10(std::fabs(v)));
    return static_cast<int>(std::clamp(base - k, 0.0, 5.0));
}

QString extentsField(double v, int width, int base)
{
    return foundation::PadLeft(foundation::FloatToTextN(extentsDecimals(v, base), v), width);
}

} // namespace

void ResetLayerTable(TLayerTable &table)
{
    for (int i = 0; i < 1000; ++i) {
        TLayerRecord l;
        l.setName(QString::number(i));
        l.setPenColour(0x0000FF);
        l.setPenStyle(0);
        l.setPenWidth(1);
        l.setBrushColour(0x00FFFF);
        l.setBrushStyle(5);
        l.setVisible(1);
        table[i] = l;
    }
    const int32_t pens[] = {0x00FF00, 0x00FFFF, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x80FF80};
    for (int i = 0; i < 6; ++i)
        table[i + 1].setPenColour(pens[i]);
    TLayerRecord &c = table[999];
    c.setName(QStringLiteral("COMMENTI"));
    c.setPenColour(0x0000FF);
    c.setPenStyle(0);
    c.setPenWidth(2);
    c.setBrushColour(0x00FF00);
    c.setBrushStyle(7);
    c.setVisible(1);
}

// --- Creation and defaults ----------------------------------------------------------------

Tcadeng::Tcadeng(QPainter *canvas, int width, int height, int32_t backgroundColour, int32_t foregroundColour)
{
    BlockScale = 1;
    DxfFileScales.assign(1, 0.0);
    Layers = std::make_unique<TLayerTable>();
    EmptySelection();
    Circles3D = 0;
    FreeEntitiesVisible = 1;
    ResetDefaults();
    BackgroundColour = backgroundColour;
    ForegroundColour = foregroundColour;
    AttachCanvas(canvas, width, height, width, height);
    SetMapping();
    FitScale();
}

Tcadeng::~Tcadeng()
{
    ReturnDrawing();
    ResetDxfFileHandles();
    DxfFileList.clear();
    DxfFileScales.clear();
    OnAfterRedraw = nullptr;
    Entities.reset();
    UndoStack.reset();
    DxfBackground.reset();
}

void Tcadeng::ResetDefaults()
{
    WorldMin = {-100, -100, 0};
    WorldMax = {100, 100, 0};
    PrevWorldMin = WorldMin;
    PrevWorldMax = WorldMax;
    ClipBoxMin = WorldMin;
    ClipBoxMax = WorldMax;
    ViewMatrix = IdentityMatrix3();
    GridStep = 10;
    DefaultTextHeight = 1;
    DxfReadScale = 1;
    DimScale = 1;
    DimDecimals = 2;
    HalfTurn = 180;
    RasterOrigin = WorldMin;
    RasterScale = 1;
    FilledShapes = 0;
    DefaultFont = TLogFontA::defaultFont();
    DefaultZ = 0;
    CurrentLayer = 0;
    ShowRaster = 0;
    ShowGrid = 0;
    InsertDxfAs2D = InsertDxfAs2DChoice;
    UnitsPerPixel = 1;
    PlotScale = -1;
    DrawingOrigin = WorldMin;
    DrawingSize = {0, 0};
    ResetLayerTable(*Layers);
    EmptySelection();
    ZClippedEntities.clear();
    InputPointCount = 0;
    EscapementSign = 1;
    ShowConstructionLines = 0;
    OrthoAxis = {1, 0, 0};
    OrbitElevation = 0;
    OrbitAzimuth = 0;
    ReferencePoint = {0, 0, DefaultZ};
    CursorPoint = ReferencePoint;
    DimArrowKind = 1;
    NodeStyle = 0;
    CommandAngle = 0;
    CommandOffset = 0;
    BlockFileName.clear();
    DivideCount = 2;
    RecordBuffer.count = 0;
    ViewGridSettings = TViewGridSettings{};
    SnapFlags = 7;
    HatchSpacing = 1;
    OffsetDistance = 0;
    OffsetDistance2 = 0;
    DivideSteps = 0;
    FeedbackPenMode = 5;
    FeedbackRecords.count = 0;
    HiddenLine3D = 0;
}

void Tcadeng::AttachCanvas(QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth, int logicalHeight)
{
    AttachCanvas(OwnerControl, canvas, deviceWidth, deviceHeight, logicalWidth, logicalHeight);
}

void Tcadeng::AttachCanvas(QObject *owner, QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth,
                           int logicalHeight)
{
    OwnerControl = owner;
    Canvas = canvas;
    m_canvas.setPainter(canvas);
    ViewportMaxX = deviceWidth - 1;
    ViewportMaxY = deviceHeight - 1;
    PixelMaxX = logicalWidth - 1;
    PixelMaxY = logicalHeight - 1;
    if (CanvasOnChange)
        SavedCanvasOnChange = CanvasOnChange;
    YOrigin = PixelMaxY;
    YDirection = -1;
    EscapementSign = 1;
}

void Tcadeng::Resize(QObject *owner, QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth,
                     int logicalHeight)
{
    AttachCanvas(owner, canvas, deviceWidth, deviceHeight, logicalWidth, logicalHeight);
    FitScale();
    Redraw(true);
}

void Tcadeng::SetMapping()
{
    // The painter may have been replaced (a new back-store image, a printer page) since the last
    // call: the surface always wraps the current one.
    if (m_canvas.painter() != Canvas)
        m_canvas.setPainter(Canvas);
    m_canvas.setMapping(PixelMaxX, PixelMaxY, ViewportMaxX, ViewportMaxY);
    m_canvas.OnChange = CanvasOnChange;
}

void Tcadeng::SetTextMode(bool opaque)
{
    m_canvas.setTextMode(opaque, BackgroundColour);
}

void Tcadeng::SuspendCanvasNotify()
{
    if (CanvasOnChange)
        SavedCanvasOnChange = CanvasOnChange;
    CanvasOnChange = nullptr;
    m_canvas.OnChange = nullptr;
}

void Tcadeng::RestoreCanvasNotify()
{
    CanvasOnChange = SavedCanvasOnChange;
    m_canvas.OnChange = CanvasOnChange;
}

void Tcadeng::RestoreCanvasNotifyAndFire()
{
    RestoreCanvasNotify();
    if (CanvasOnChange)
        CanvasOnChange();
}

void Tcadeng::FitScale()
{
    const double kept = UnitsPerPixel;
    const double ux = PixelMaxX != 0 ? (WorldMax.x - WorldMin.x) / PixelMaxX : 0.0;
    const double uy = PixelMaxY != 0 ? (WorldMax.y - WorldMin.y) / PixelMaxY : 0.0;
    UnitsPerPixel = ux > uy ? ux : uy;
    if (PlotScale > 0)
        UnitsPerPixel = 1.0 / (PlotScale * 100.0);
    if (!(UnitsPerPixel >= 1e-20) || !std::isfinite(UnitsPerPixel))
        UnitsPerPixel = kept;
    ClipBoxAroundWindow();
    drawing::NotifyClientViewChanged(2);
}

void Tcadeng::ClipBoxAroundWindow()
{
    const double w = PixelMaxX * UnitsPerPixel, h = PixelMaxY * UnitsPerPixel;
    ClipBoxMin.x = WorldMin.x - std::fabs(w / 2);
    ClipBoxMin.y = WorldMin.y - std::fabs(h / 2);
    ClipBoxMax.x = WorldMin.x + std::fabs(2 * w);
    ClipBoxMax.y = WorldMin.y + std::fabs(2 * h);
}

bool Tcadeng::ExtendExtents(const TEntityRecord &r, TRpoint &min, TRpoint &max)
{
    // A point that is not a finite number (a damaged record) would make the whole window
    // infinite and the drawing vanish from the screen: it does not count.
    bool counted = false;
    auto add = [&](const TRpoint &p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
        counted = true;
    };
    switch (r.type()) {
    case etLine:
        add(r.p1());
        add(r.p2());
        break;
    case etText: {
        const QPointF wh = TextExtentWorld(r.text(), r.textHeight());
        const double a = r.textAngle() * kPi / 180.0;
        const TRpoint p = r.p1();
        add(p);
        add({p.x + wh.x() * std::cos(a) - wh.y() * std::sin(a), p.y + wh.x() * std::sin(a) + wh.y() * std::cos(a), 0});
        break;
    }
    case etLegacyCircle: {
        const TRpoint c = r.p1();
        const double rad = r.doubleAt(TEntityRecord::kOffP2);
        add({c.x - rad, c.y - rad, 0});
        add({c.x + rad, c.y + rad, 0});
        break;
    }
    case etShape: {
        TRpoint p4 = r.p4();
        if (r.flags() & kShapeCircle) {
            const double rad = r.radius();
            add({p4.x - rad, p4.y - rad, 0});
            add({p4.x + rad, p4.y + rad, 0});
        }
        if (r.flags() & kShapeArc)
            p4 = r.p3();
        add(r.p1());
        add(r.p2());
        add(r.p3());
        add(p4);
        break;
    }
    case etNode:
        add(r.p1());
        break;
    default:
        break;
    }
    return counted;
}

namespace {

// The characters of a record's text when every one is printable ASCII, read from its bytes (the
// texts whose width TCadCanvas bounds without laying them out); -1 otherwise.
int printableTextLength(const TEntityRecord &r)
{
    constexpr int offset = TEntityRecord::kOffText;
    constexpr int room = std::min<int>(TEntityRecord::kTextRoom, TEntityRecord::kSize - offset - 1);
    const int length = std::min<int>(r.bytes[offset], room);
    for (int i = 0; i < length; ++i)
        if (const uint8_t b = r.bytes[static_cast<std::size_t>(offset + 1 + i)]; b < 0x20 || b > 0x7E)
            return -1;
    return length;
}

} // namespace

bool Tcadeng::textCornerWithin(const TEntityRecord &r, const TRpoint &min, const TRpoint &max, double perChar) const
{
    // The corner ExtendExtents adds, p + (w cos a - h sin a, w sin a + h cos a) with the text's
    // laid-out width w, lies between the corners of the widths 0 and the width's bound (each
    // step of the sum rounds monotonically): both within the box, so is it.
    const int length = printableTextLength(r);
    if (length < 0)
        return false;
    const int n = fontCellHeight(r.textHeight(), false);
    const double bound = length * perChar * std::fabs(double(std::abs(n)));
    // The height TextExtentWorld gives: the cell's, none for an empty text or cell.
    const double h = n == 0 || length == 0 ? 0.0 : std::fabs(double(std::abs(n))) * UnitsPerPixel;
    const double a = r.textAngle() * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const TRpoint p = r.p1();
    auto within = [&](double w) {
        const double x = p.x + w * c - h * s, y = p.y + w * s + h * c;
        return x >= min.x && x <= max.x && y >= min.y && y <= max.y;
    };
    return std::isfinite(bound) && within(0) && within(bound * UnitsPerPixel);
}

bool Tcadeng::ComputeExtents()
{
    if (!DrawingOpen || !Entities)
        return false;
    PrevWorldMin = WorldMin;
    PrevWorldMax = WorldMax;
    TRpoint min{1e300, 1e300, 0}, max{-1e300, -1e300, 0};
    bool counted = false;
    // Every record but the texts, and the texts' insertion points; then the far corner of each
    // text, laid out only when it may lie outside what was found. The same points count, in
    // another order: the box is the same.
    auto walk = [&](const TcadList &list) {
        list.Settle();
        for (int32_t i = 0; i <= list.LastIndex(); ++i) {
            const TEntityRecord *r = list.RecordAt(i);
            if (!r)
                continue;
            if (r->type() != etText) {
                counted = ExtendExtents(*r, min, max) || counted;
                continue;
            }
            if (const TRpoint p = r->p1(); std::isfinite(p.x) && std::isfinite(p.y)) {
                min.x = std::min(min.x, p.x);
                min.y = std::min(min.y, p.y);
                max.x = std::max(max.x, p.x);
                max.y = std::max(max.y, p.y);
                counted = true;
            }
        }
    };
    const double perChar = TCadCanvas::textWidthBoundPerCharOf(DefaultFont.faceName());
    auto corners = [&](const TcadList &list) {
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etText && !textCornerWithin(*r, min, max, perChar))
                ExtendExtents(*r, min, max);
    };
    walk(*Entities);
    if (DxfBackground)
        walk(*DxfBackground);
    corners(*Entities);
    if (DxfBackground)
        corners(*DxfBackground);
    if (RasterShown()) {
        min.x = std::min(min.x, RasterOrigin.x);
        min.y = std::min(min.y, RasterOrigin.y);
        max.x = std::max(max.x, RasterOrigin.x + Raster.width() * RasterScale);
        max.y = std::max(max.y, RasterOrigin.y + Raster.height() * RasterScale);
        counted = true;
    }
    // Finite points of a few damaged records may still lie so far apart that the window's size
    // is no number: such a window shows nothing, so the one on screen stays.
    if (!counted || !std::isfinite((max.x - min.x) * 1.04) || !std::isfinite((max.y - min.y) * 1.04))
        return false;
    WorldMin = {min.x, min.y, 0};
    WorldMax = {max.x, max.y, 0};
    DrawingOrigin = WorldMin;
    DrawingSize = {max.x - min.x, max.y - min.y};
    const double mx = (max.x - min.x) * 0.02, my = (max.y - min.y) * 0.02;
    WorldMin.x -= mx;
    WorldMin.y -= my;
    WorldMax.x += mx;
    WorldMax.y += my;
    if ((WorldMax.x + WorldMax.y - WorldMin.x - WorldMin.y) / 2 < 1e-10) {
        WorldMin.x -= 1e-10;
        WorldMin.y -= 1e-10;
        WorldMax.x += 1e-10;
        WorldMax.y += 1e-10;
    }
    return true;
}

void Tcadeng::ZoomExtents()
{
    if (ComputeExtents())
        FitScale();
    Redraw(true);
}

void Tcadeng::WorldToScreen(const TRpoint &p, QPointF &pixel) const
{
    if (!(UnitsPerPixel > 0))
        return;
    QPoint px(0, 0);
    WorldToScreen(p, px);
    pixel = QPointF(px);
}

void Tcadeng::WorldToView(TRpoint &p) const
{
    MatrixTimesPoint(p, ViewMatrix);
}

void Tcadeng::ViewToWorld(TRpoint &p) const
{
    MatrixTimesPoint(p, TransposeMatrix3(ViewMatrix));
}

void Tcadeng::ShowMessage(const QString &text) const
{
    if (OnMessage)
        OnMessage(text);
}

// --- Raster ---------------------------------------------------------------------------------

void Tcadeng::CloseRaster()
{
    ShowRaster = 0;
    Raster = QImage();
}

bool Tcadeng::RasterShown()
{
    if (ShowRaster && !Raster.isNull() && qint64(Raster.width()) * Raster.height() > 1)
        return true;
    ShowRaster = 0;
    return false;
}

QByteArray Tcadeng::EncodePngRaster(const QString &fileName) const
{
    const QByteArray png = EncodePngNoneAverage(Raster);
    if (png.isEmpty())
        throw EDrawingFile(TranslateText(QStringLiteral("Impossibile scrivere l'immagine ")) + fileName);
    return png;
}

void Tcadeng::SavePngRaster(const QString &fileName)
{
    const QString name = platform::changeFileExt(fileName, QStringLiteral(".PNG"));
    platform::FileFailure failure;
    if (!platform::writeFileAtomic(name, EncodePngRaster(name), &failure))
        throw EDrawingFile(platform::describeFileFailure(failure));
}

void Tcadeng::LoadPngRaster(const QString &fileName)
{
    QByteArray bytes;
    QImage image;
    if (!platform::readFileBytes(fileName, bytes))
        throw EDrawingFile(TranslateText(QStringLiteral("Impossibile leggere l'immagine ")) + fileName);
    switch (DecodePng(bytes, image)) {
    case TPngDecodeResult::Ok:
        Raster = image;
        return;
    case TPngDecodeResult::TooLarge:
        throw EDrawingFile(TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")));
    case TPngDecodeResult::Unreadable:
        break;
    }
    throw EDrawingFile(TranslateText(QStringLiteral("Impossibile leggere l'immagine ")) + fileName);
}

// --- View direction ---------------------------------------------------------------------------

void Tcadeng::SetViewDirection(const TMatrix3 &matrix, bool useMatrix, double angleX, double angleY,
                               double angleZ, bool zoomAfter)
{
    if (!TurnView(matrix, useMatrix, angleX, angleY, angleZ))
        return;
    if (zoomAfter)
        ZoomExtents();
    else
        Redraw(true);
}

bool Tcadeng::TurnView(const TMatrix3 &matrix, bool useMatrix, double angleX, double angleY, double angleZ)
{
    if (!DrawingOpen)
        return false;
    const TMatrix3 old = ViewMatrix;
    const TMatrix3 t = useMatrix ? matrix
                                 : MultiplyMatrix3(MultiplyMatrix3(rotationY(angleY), rotationX(angleX)), rotationZ(angleZ));
    // Every stored record is rewritten with the new view: angles that are not numbers, or a
    // matrix that is no rotation, would spoil the drawing for good.
    if (!isRotation(t))
        return false;
    // Turning into the direction the drawing has changes no record (a save turns a drawing in
    // plan into the plan view).
    if (!(t == old))
        rotateStoredRecords(MultiplyMatrix3(t, TransposeMatrix3(old)));
    ViewMatrix = t;
    // The client hears of the new direction before the refit that a zoom reports in turn.
    drawing::NotifyClientViewChanged(3);
    return true;
}

// --- Records ----------------------------------------------------------------------------------

void Tcadeng::AddRecord(const TEntityRecord &record, bool store)
{
    if (!DrawingOpen || !Entities)
        return;
    SetMapping();
    DrawRecord(record, false, false, false);
    if (store) {
        Entities->AddRecord(record);
        NoteRecordChange();
    }
}

void Tcadeng::AddDrawingHeader(bool store, TEntityRecord &out)
{
    out = TEntityRecord{};
    out.setType(etDrawingHeader);
    out.setInt32At(TEntityRecord::kOffHeaderVersion, 9);
    out.setTextAt(TEntityRecord::kOffHeaderText, TEntityRecord::kHeaderTextRoom, QStringLiteral("Zent 2.0 vettoriale"));
    AddRecord(out, store);
}

void Tcadeng::MakePlacementRecord(int32_t layer, TEntityRecord &out) const
{
    out = TEntityRecord{};
    out.setLayer(layer);
    out.setType(etPlacement);
    out.setP1({0, 0, 0});
    out.setP2({1, 0, 0});
    out.setP3({0, 1, 0});
    out.setP4({0, 0, 1});
}

int32_t Tcadeng::AddGroupHead(const QString &name, int32_t owner, bool store, const TGroupAttributes &attributes,
                              int32_t layer)
{
    TEntityRecord head;
    head.setLayer(layer);
    head.setType(etGroupHead);
    head.setTextAt(TEntityRecord::kOffGroupName, TEntityRecord::kGroupNameRoom, name);
    head.setInt32At(TEntityRecord::kOffGroupOwner, owner);
    for (int i = 0; i < TEntityRecord::kGroupAttributesSize; ++i)
        head.setByteAt(TEntityRecord::kOffGroupAttributes + i, attributes[i]);
    AddRecord(head, store);
    const int32_t index = (store && DrawingOpen && Entities) ? Entities->LastIndex() : -1;
    TEntityRecord placement;
    MakePlacementRecord(layer, placement);
    AddRecord(placement, store);
    return index;
}

void Tcadeng::AddGroupEnd(bool store)
{
    TEntityRecord end;
    end.setType(etGroupEnd);
    AddRecord(end, store);
}

void Tcadeng::SetRecordZ(TEntityRecord &record, double z)
{
    auto setZ = [&](int offset) {
        TRpoint p = record.pointAt(offset);
        p.z = z;
        record.setPointAt(offset, p);
    };
    switch (record.absType()) {
    case etLine:
        setZ(TEntityRecord::kOffP1);
        setZ(TEntityRecord::kOffP2);
        break;
    case etText:
    case etNode:
        setZ(TEntityRecord::kOffP1);
        break;
    case etShape:
    case etPlacement:
        setZ(TEntityRecord::kOffP1);
        setZ(TEntityRecord::kOffP2);
        setZ(TEntityRecord::kOffP3);
        setZ(TEntityRecord::kOffP4);
        break;
    default:
        break;
    }
}

void Tcadeng::ExplodeSelection(bool redraw)
{
    if (!DrawingOpen || !Entities)
        return;
    const int32_t count = std::min<int32_t>(Selection[0], kSelectionSize - 1);
    if (redraw) {
        for (int32_t i = 1; i <= count; ++i)
            if (const TEntityRecord *r = Entities->RecordAt(Selection[i]))
                DrawRecord(*r, false, false, false);
    }
    for (int32_t i = 1; i <= count; ++i) {
        const TEntityRecord *r = Entities->RecordAt(Selection[i]);
        if (!r)
            continue;
        const int t = r->absType();
        if (t == etRawData || t == etPlacement || t == etGroupHead || t == etGroupEnd) {
            TEntityRecord changed = *r;
            changed.setType(etDeleted);
            UpdateRecord(changed, Selection[i]);
        }
    }
    EmptySelection();
}

void Tcadeng::DeleteGroup(int32_t headIndex)
{
    // A client keeps the handle of a line it drew alone to replace it later, as it keeps a
    // group's head: either goes.
    const int32_t last = DeletedSpanEndOf(headIndex);
    if (last < 0)
        return;
    // Removing slots moves every later index: undo levels and the selection, which hold indices,
    // would then name other records, so they go as they do when the drawing is purged.
    if (UndoStack)
        UndoStack->ClearAll();
    EmptySelection();
    const int32_t removed = last - headIndex + 1, count = Entities->Count();
    Entities->DeleteRange(headIndex, removed);
    NoteRecordChange();
    // The records hidden by the Z band follow theirs; the group's own go with it (and so do
    // indices that name no record).
    std::erase_if(ZClippedEntities, [&](int32_t i) { return i < 0 || i >= count || (i >= headIndex && i <= last); });
    for (int32_t &i : ZClippedEntities)
        if (i > last)
            i -= removed;
}

void Tcadeng::ApplyLayerVisibility()
{
    if (!DrawingOpen || !Entities)
        return;
    EmptySelection();
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        const int t = r->absType();
        if (t >= 124)
            continue;
        const bool on = (*Layers)[r->usedLayer()].visible() != 0;
        r->setType(static_cast<int8_t>(on ? t : -t));
    }
}

int32_t Tcadeng::LayerIndexByName(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (int32_t i = 0; i < 1000; ++i)
        if ((*Layers)[i].name().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int32_t Tcadeng::HighestUsedLayer() const
{
    int32_t highest = 0;
    if (!Entities)
        return 0;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = Entities->RecordAt(i)) {
            const int32_t l = r->layer();
            if (l >= 0 && l < 1000)
                highest = std::max(highest, l);
        }
    return highest;
}

void Tcadeng::FormatDxfExtentsLine(QString &out) const
{
    const double ox = DrawingOrigin.x, oy = DrawingOrigin.y;
    const double x1 = ox + DrawingSize.x, y1 = oy + DrawingSize.y;
    out = extentsField(ox, 20, 15) + extentsField(x1, 20, 15) + extentsField(y1, 20, 15) + extentsField(oy, 20, 15);
    out += u' ';
    out += extentsField(std::min(ox, 0.0), 8, 5) + extentsField(x1, 8, 5) + extentsField(y1, 8, 5) +
           extentsField(std::min(oy, 0.0), 8, 5);
}

qsizetype Tcadeng::DxfFileIndex(const QString &fileName) const
{
    for (qsizetype i = 0; i < DxfFileList.size(); ++i)
        if (DxfFileList[i].name.compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

double Tcadeng::DxfFileScale(const QString &fileName) const
{
    const qsizetype i = DxfFileIndex(fileName);
    if (i >= 0 && i < static_cast<qsizetype>(DxfFileScales.size()) && DxfFileScales[static_cast<std::size_t>(i)] != 0)
        return DxfFileScales[static_cast<std::size_t>(i)];
    return 1;
}

void Tcadeng::ResetDxfFileHandles()
{
    for (TDxfFileEntry &f : DxfFileList)
        f.handle = -1;
    DxfFileScales.resize(std::max<qsizetype>(1, DxfFileList.size()), 0.0);
}

// --- Undo -------------------------------------------------------------------------------------

void Tcadeng::BeginUndoStep()
{
    if (!DrawingOpen || !Entities || !UndoStack)
        return;
    if (TcadUndoList *open = UndoStack->Current())
        open->EndIndex = Entities->LastIndex();
    UndoStack->Push();
    UndoStack->Current()->FirstNewIndex = Entities->LastIndex();
    OpenLevelList = Entities->InstanceId();
}

void Tcadeng::NoteRecordChange()
{
    if (OpenLevelList != 0 && Entities && Entities->InstanceId() == OpenLevelList)
        Modified = 1;
}

void Tcadeng::SaveForUndo(int32_t index)
{
    if (!Entities || !UndoStack)
        return;
    TcadUndoList *level = UndoStack->Current();
    const TEntityRecord *r = Entities->RecordAt(index);
    if (!level || !r)
        return;
    // A record added during the level is erased by its undo: a saved state of it would be
    // written back after the erasing and bring it back.
    if (index > level->FirstNewIndex)
        return;
    // Saved in the world frame, so that undo still fits after the view has turned.
    TEntityRecord copy = *r;
    RotateEntityRecord(copy, TransposeMatrix3(ViewMatrix));
    level->AddRecord(copy, index);
    Modified = 1;
}

void Tcadeng::Undo()
{
    if (!DrawingOpen || !Entities || !UndoStack)
        return;
    EmptySelection();
    TcadUndoList *level = UndoStack->Current();
    if (!level) {
        ShowMessage(TranslateText(QStringLiteral("Non disponibili Comandi da annullare")));
        return;
    }
    SetMapping();
    bool changed = false;
    for (int32_t i = std::max(0, level->FirstNewIndex + 1); i <= Entities->LastIndex(); ++i)
        if (TEntityRecord *r = Entities->RecordAt(i)) {
            changed = changed || r->type() != etDeleted;
            DrawRecord(*r, true, false, false);
            r->setType(etDeleted);
            Entities->NoteChanged(i);
        }
    for (int32_t j = 0; j < level->Count(); ++j) {
        const int32_t k = level->KeyAt(j);
        TEntityRecord *current = Entities->RecordAt(k);
        if (!current)
            continue;
        DrawRecord(*current, true, false, false);
        TEntityRecord saved;
        level->GetRecord(j, saved);
        RotateEntityRecord(saved, ViewMatrix);
        changed = changed || !(*current == saved);
        *current = saved;
        Entities->NoteChanged(k);
    }
    // The drawing differs from what it was before the undo (and from its file, if it was
    // saved in between).
    if (changed)
        Modified = 1;
    for (int32_t j = 0; j < level->Count(); ++j)
        if (const TEntityRecord *r = Entities->RecordAt(level->KeyAt(j)))
            AddRecord(*r, false);
    UndoStack->Pop();
    if (!UndoStack->Current())
        Purge();
}

void Tcadeng::Purge()
{
    if (!DrawingOpen || !Entities)
        return;
    if (UndoStack)
        UndoStack->ClearAll();
    EmptySelection();
    // The records hidden by the Z band are kept by index: they follow their records to the new
    // indices, so that resetting the band shows them and not the records now in their slots.
    std::vector<int32_t> newIndex(static_cast<size_t>(Entities->Count()), -1);
    int32_t next = 0;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *r = Entities->RecordAt(i);
        if (r && r->type() == etDeleted)
            Entities->FreeRecord(i);
        else if (r)
            newIndex[static_cast<size_t>(i)] = next++;
    }
    Entities->Pack();
    renumberZClipped(newIndex);
}

void Tcadeng::renumberZClipped(const std::vector<int32_t> &newIndex)
{
    std::vector<int32_t> kept;
    kept.reserve(ZClippedEntities.size());
    for (const int32_t i : ZClippedEntities)
        if (i >= 0 && static_cast<size_t>(i) < newIndex.size() && newIndex[static_cast<size_t>(i)] >= 0)
            kept.push_back(newIndex[static_cast<size_t>(i)]);
    ZClippedEntities = std::move(kept);
}

// --- Drawing files ------------------------------------------------------------------------------

namespace {

// Writes bytes into a staged file and finishes it; raises EDrawingFile with the reason.
void stageBytes(platform::StagedFile &file, const QByteArray &bytes)
{
    if (!file.open() || !file.write(bytes) || !file.finish())
        throw EDrawingFile(platform::describeFileFailure(file.failure()));
}

void commitOrRaise(std::initializer_list<platform::StagedFile *> files)
{
    platform::FileFailure failure;
    if (!platform::commitStagedFiles(files, &failure))
        throw EDrawingFile(platform::describeFileFailure(failure));
}

} // namespace

TWcpSettings Tcadeng::CurrentWcpSettings() const
{
    TWcpSettings s;
    s.layers = *Layers;
    s.backgroundColour = BackgroundColour;
    s.foregroundColour = ForegroundColour;
    s.gridStep = GridStep;
    s.defaultTextHeight = DefaultTextHeight;
    s.defaultFont = DefaultFont;
    s.dimDecimals = DimDecimals;
    s.dimScale = DimScale;
    s.dxfReadScale = DxfReadScale;
    s.halfTurn = HalfTurn;
    s.rasterOrigin = RasterOrigin;
    s.rasterScale = RasterScale;
    return s;
}

bool Tcadeng::ReadWriteWcp(const QString &fileName, int32_t mode)
{
    if (fileName.isEmpty())
        return true;
    const QString name = platform::changeFileExt(fileName, QStringLiteral(".WCP"));
    if (mode != kWcpRead && mode != kWcpWrite)
        return true;
    TWcpSettings s = CurrentWcpSettings();
    if (mode == kWcpWrite) {
        const bool shown = RasterShown();
        s.showRaster = shown ? 1 : 0;
        // The settings and their picture are put in place together, into the files there are.
        const QString wcpName = platform::resolveFileName(name);
        platform::StagedFile wcp(wcpName);
        stageBytes(wcp, EncodeWcp(s));
        if (!shown) {
            commitOrRaise({&wcp});
            return true;
        }
        const QString pngName = platform::resolveFileName(platform::changeFileExt(wcpName, QStringLiteral(".PNG")));
        platform::StagedFile png(pngName);
        stageBytes(png, EncodePngRaster(pngName));
        commitOrRaise({&wcp, &png});
        return true;
    }
    const QString existing = platform::findFileCaseless(name);
    if (existing.isEmpty())
        return true;
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(existing, bytes, &failure, kWcpFileSize))
        throw EDrawingFile(platform::describeFileFailure(failure));
    const TWcpSettings before = s;
    s.showRaster = 0;
    if (!DecodeWcp(bytes, s))
        return false;
    const QStringList refused = KeepUsableWcpValues(s, before);
    if (!refused.isEmpty())
        ShowMessage(TranslateText(QStringLiteral("Il file %1 contiene valori non utilizzabili, mantenuti i precedenti: %2"))
                        .arg(existing, refused.join(QStringLiteral("; "))));
    *Layers = s.layers;
    BackgroundColour = s.backgroundColour;
    ForegroundColour = s.foregroundColour;
    GridStep = s.gridStep;
    DefaultTextHeight = s.defaultTextHeight;
    DefaultFont = s.defaultFont;
    DimDecimals = s.dimDecimals;
    DimScale = s.dimScale;
    DxfReadScale = s.dxfReadScale;
    HalfTurn = s.halfTurn;
    RasterOrigin = s.rasterOrigin;
    RasterScale = s.rasterScale;
    ShowRaster = s.showRaster;

    QString picture;
    for (const char *ext : {".JPG", ".BMP", ".PNG"}) {
        picture = platform::findFileCaseless(platform::changeFileExt(existing, QString::fromLatin1(ext)));
        if (!picture.isEmpty())
            break;
    }
    if (picture.isEmpty() || ShowRaster != 1) {
        ShowRaster = 0;
        return true;
    }
    // A picture that cannot be read leaves the drawing without its background, not unopened.
    QImage image;
    if (platform::upperFileExt(picture) == QStringLiteral(".PNG")) {
        try {
            LoadPngRaster(picture);
            return true;
        } catch (const EDrawingFile &e) {
            ShowMessage(e.message());
        }
    } else if (image.load(picture)) {
        Raster = image;
        return true;
    } else {
        ShowMessage(TranslateText(QStringLiteral("Impossibile leggere l'immagine ")) + picture);
    }
    ShowRaster = 0;
    return true;
}

void Tcadeng::OpenDrawing(const QString &drawingName, const QString &settingsName, uint8_t readLayers)
{
    DxfExtents = {0, 0, 0, 0};
    const QString kind = platform::upperFileExt(drawingName);
    if (kind == QStringLiteral(".DIS")) {
        ResetEngine();
        ResetDxfFileHandles();
        Entities = std::make_unique<TcadList>();
        UndoStack = std::make_unique<TcadUndo>();
        int32_t refused = 0;
        try {
            drawing::TFileProgress progress =
                FileProgressOf(TranslateText(QStringLiteral("Apertura del  disegno")),
                               QFileInfo(drawingName).size() / TEntityRecord::kSize, 1);
            Entities->LoadFromFile(drawingName, refused, &progress);
        } catch (...) {
            Entities.reset();
            UndoStack.reset();
            DrawingOpen = 0;
            throw;
        }
        if (refused) {
            // An empty drawing under the refused file's name would overwrite it at the next save.
            Entities.reset();
            UndoStack.reset();
            DrawingOpen = 0;
            Modified = 0;
            throw EDrawingFile(TranslateText(QStringLiteral("Il file di disegno non può essere letto: ")) + drawingName);
        }
        const QString cutShort = CutShortMessage(drawingName, *Entities);
        if (!cutShort.isEmpty())
            ShowMessage(cutShort);
        // An empty file (the prototype a new project copies when the program's own is empty)
        // is a new drawing: its first record is the drawing's header, as NewDrawing makes it,
        // so the first group drawn never lies at record 0.
        if (Entities->Count() == 0) {
            TEntityRecord header;
            AddDrawingHeader(false, header);
            Entities->AddRecord(header);
        }
        ReadWriteWcp(settingsName, kWcpRead);
    }
    // The settings already read with the drawing are not read (and reported on) twice.
    if (platform::upperFileExt(settingsName) == QStringLiteral(".WCP") && kind != QStringLiteral(".DIS"))
        ReadWriteWcp(settingsName, kWcpRead);
    if (kind == QStringLiteral(".DXF"))
        ReadDxfIntoDrawing(drawingName, readLayers);
    // Settings alone do not make a drawing: without entities there is nothing open.
    if (Entities) {
        DrawingOpen = 1;
        if (kind == QStringLiteral(".DIS"))
            Modified = 0;
    }
}

drawing::TFileProgress Tcadeng::FileProgressOf(const QString &phase, int64_t total, int stride) const
{
    if (!FileProgress)
        return drawing::TFileProgress();
    return drawing::TFileProgress([this, phase](int64_t done, int64_t of) { FileProgress(phase, done, of); }, total, stride);
}

QStringList Tcadeng::SaveDrawingFiles(const QString &fileName)
{
    const QString kind = platform::upperFileExt(fileName);
    const QString file = platform::resolveFileName(fileName);
    if (kind == QStringLiteral(".SIM") || kind == QStringLiteral(".DXF"))
        return {file};
    if (kind != QStringLiteral(".DIS"))
        return {};
    const QString wcp = platform::resolveFileName(platform::changeFileExt(file, QStringLiteral(".WCP")));
    if (!RasterShown())
        return {file, wcp};
    return {file, wcp, platform::resolveFileName(platform::changeFileExt(wcp, QStringLiteral(".PNG")))};
}

void Tcadeng::SaveDrawing(const QString &fileName, uint8_t keepView)
{
    if (!DrawingOpen || !Entities)
        return;
    EmptySelection();
    Purge();
    // The save's window (when shown) is brought up to date before the turn to the plan view and
    // its zoom, which tell no progress of their own until the redraw.
    if (FileProgress)
        FileProgress(TranslateText(QStringLiteral("Salvataggio del disegno")), 0, Entities->Count());
    if (keepView == 0)
        SetViewDirection(IdentityMatrix3(), false, 0, 0, 0, true);
    const QString kind = platform::upperFileExt(fileName);
    const QStringList files = SaveDrawingFiles(fileName);
    int32_t err = 0;
    if (kind == QStringLiteral(".DIS")) {
        // The drawing and its settings are one: both new files are written whole before either
        // replaces the old one, so a failure leaves the old pair as it was.
        platform::StagedFile dis(files[0]);
        drawing::TFileProgress progress = FileProgressOf(TranslateText(QStringLiteral("Salvataggio del disegno")), Entities->Count(), 1);
        Entities->StageToFile(dis, &progress);
        TWcpSettings s = CurrentWcpSettings();
        const bool shown = files.size() > 2;
        s.showRaster = shown ? 1 : 0;
        platform::StagedFile wcp(files[1]);
        stageBytes(wcp, EncodeWcp(s));
        if (shown) {
            platform::StagedFile png(files[2]);
            stageBytes(png, EncodePngRaster(files[2]));
            commitOrRaise({&dis, &wcp, &png});
        } else {
            commitOrRaise({&dis, &wcp});
        }
        Modified = 0;
        OpenLevelList = 0;
    } else if (kind == QStringLiteral(".SIM")) {
        Entities->SaveToFile(files[0], err);
        Modified = 0;
        OpenLevelList = 0;
    } else if (kind == QStringLiteral(".DXF")) {
        ExportDxf(files[0]);
    }
}

void Tcadeng::NewDrawing()
{
    ResetDxfFileHandles();
    CloseDrawing();
    Entities = std::make_unique<TcadList>();
    UndoStack = std::make_unique<TcadUndo>();
    DrawingOpen = 1;
    Modified = 0;
    TEntityRecord header;
    AddDrawingHeader(true, header);
}

void Tcadeng::ResetToNewDrawing()
{
    ResetEngine();
    NewDrawing();
    Redraw(true);
}

// A drawing closed with this many records or more has its freed memory given back to the system.
constexpr int32_t kGiveBackFrom = 100000;

void Tcadeng::CloseDrawing()
{
    ZClippedEntities.clear();
    DxfExtents = {0, 0, 0, 0};
    EmptySelection();
    InputPointCount = 0;
    if (DrawingOpen || Entities) {
        const bool big = Entities && Entities->Count() >= kGiveBackFrom;
        Entities.reset();
        UndoStack.reset();
        CloseRaster();
        PaintBackground();
        DrawingOpen = 0;
        Modified = 0;
        // The room the repaints of the closed drawing took (for a million points some tens of
        // megabytes on every painting thread) goes with it.
        m_canvas.releaseRoom();
        if (big)
            platform::GiveBackFreedMemory();
    }
}

void Tcadeng::ResetEngine()
{
    CloseDrawing();
    ResetDefaults();
    FitScale();
}

void ExportFreeEntitiesDis(Tcadeng &engine, const QString &fileName)
{
    if (!engine.DrawingOpen || !engine.Entities || platform::upperFileExt(fileName) != QStringLiteral(".DIS"))
        return;
    const TMatrix3 toWorld = TransposeMatrix3(engine.ViewMatrix);
    const TcadList &list = *engine.Entities;
    QByteArray out;
    bool on = true;
    for (int32_t i = 0; i <= list.LastIndex(); ++i) {
        const TEntityRecord *r = list.RecordAt(i);
        if (!r)
            continue;
        if (r->type() == etGroupHead && r->groupOwner() < 0)
            on = false;
        if (on) {
            TEntityRecord copy = *r;
            RotateEntityRecord(copy, toWorld);
            out.append(reinterpret_cast<const char *>(copy.bytes.data()), TEntityRecord::kSize);
        }
        if (r->type() == etGroupEnd)
            on = true;
    }
    platform::FileFailure failure;
    if (!platform::writeFileAtomic(fileName, out, &failure))
        throw EDrawingFile(platform::describeFileFailure(failure));
}

void ExportDrawingCopy(Tcadeng &engine, const QString &fileName)
{
    if (!engine.DrawingOpen || !engine.Entities)
        return;
    const QString kind = platform::upperFileExt(fileName);
    if (kind == QStringLiteral(".DXF")) {
        engine.ExportDxf(fileName);
        return;
    }
    if (kind != QStringLiteral(".DIS"))
        return;
    const TcadList &list = *engine.Entities;
    QByteArray records;
    for (int32_t i = 0; i <= list.LastIndex(); ++i)
        if (const TEntityRecord *r = list.RecordAt(i); r && r->type() != 0)
            records.append(reinterpret_cast<const char *>(r->bytes.data()), TEntityRecord::kSize);
    // The copy carries no raster picture.
    TWcpSettings settings = engine.CurrentWcpSettings();
    settings.showRaster = 0;
    platform::StagedFile dis(fileName);
    stageBytes(dis, records);
    platform::StagedFile wcp(platform::changeFileExt(fileName, QStringLiteral(".WCP")));
    stageBytes(wcp, EncodeWcp(settings));
    commitOrRaise({&dis, &wcp});
}

} // namespace kelvast
