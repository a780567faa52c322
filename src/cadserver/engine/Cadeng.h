// The drawing engine: one per drawing surface; it holds the open drawing and draws it on its canvas.
#pragma once

#include "cadserver/engine/Cadcanvas.h"
#include "drawing/core/cadMemlist.h"
#include "drawing/core/cadWcp.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/core/dxfdrvw.h"
#include "drawing/core/FileProgress.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QIODevice>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace drawing {
class Tcerchio;
class TListaFacce3d;
}

namespace kelvast {

// The drawing's modified flag. Besides the flag it counts the changes made while no client's
// call runs, that is by the window's own commands (the user's work), since the flag was last
// cleared (new drawing, drawing opened or saved). A client that replaces the drawing asks only
// when that count is not zero: what the program's editors draw is theirs to draw again.
struct TModifiedFlag {
    // Client calls running now (the automation object counts its calls in and out).
    static inline int ClientCallDepth = 0;
    uint8_t value = 0;
    int64_t userChanges = 0;

    TModifiedFlag &operator=(int v)
    {
        value = static_cast<uint8_t>(v);
        if (v == 0)
            userChanges = 0;
        else if (ClientCallDepth == 0)
            ++userChanges;
        return *this;
    }
    operator uint8_t() const { return value; }
    bool UserWork() const { return value != 0 && userChanges > 0; }
    // Saved, opened or started: nothing of the user's is left to lose.
    void ClearUserWork() { userChanges = 0; }
};

// Counts one client call for the time it runs (nested calls count once each).
struct TClientCallScope {
    TClientCallScope() { ++TModifiedFlag::ClientCallDepth; }
    ~TClientCallScope() { --TModifiedFlag::ClientCallDepth; }
    TClientCallScope(const TClientCallScope &) = delete;
    TClientCallScope &operator=(const TClientCallScope &) = delete;
};

using drawing::TcadList;
using drawing::TcadUndo;
using drawing::TEntityRecord;
using drawing::TLayerTable;
using drawing::TMatrix3;
using foundation::TRpoint;
using foundation::TRpoint2D;

// Element 0 the count, then drawing indices in the order added.
using TSelectionSet = std::vector<int32_t>;

// An attached DXF file: its upper-cased path and the handle of the group that shows it (-1 none).
struct TDxfFileEntry {
    QString name;
    int32_t handle = -1;
};

// The 18-byte attribute block of a group head; the first 16-bit word holds the polyline flags.
using TGroupAttributes = std::array<uint8_t, drawing::TEntityRecord::kGroupAttributesSize>;

// A binary STL file read into facets: an 80-byte header, a facet count, 50 bytes a facet.
struct TStlRead {
    enum Status { Binary, Text, NoCount };
    Status status = Binary;
    uint32_t declared = 0;  // the count the file gives
    int64_t read = 0;       // complete facets present (at most the count)
    int64_t damaged = 0;    // of which left out for corners that are no numbers
    std::vector<std::array<TRpoint, 3>> facets;
};
// Text: the file is the text form of STL, which is not read. NoCount: too short for the count.
TStlRead ReadBinaryStl(const QByteArray &bytes);

// Records of the engine's work list: element 0 of `records` is unused, records sit in 1..16384.
struct TRecordBuffer {
    static constexpr int32_t kSlots = 16385;
    int32_t count = 0;
    std::vector<TEntityRecord> records = std::vector<TEntityRecord>(kSlots);
};

// The records redrawn as XOR feedback (snap indicators, interactive steps).
struct TFeedbackRecords {
    int32_t count = 0;
    std::array<TEntityRecord, 5> records{};
};

// Settings of the coordinate-grid service, in their stored order.
struct TViewGridSettings {
    int32_t kind = 0;
    int32_t digits = 0;
    int32_t unitKind = 0; // 0 drawing units, 1 print units (the grid dialog)
    double step = 1;
    double textSize = 0.3;
    double symbolSize = 0.3;
    double scaleDenominator = 100;
};

// Snap modes of Tcadeng::SnapFlags.
enum TSnapFlag : int32_t {
    sfFollowX = 0x1,
    sfFollowY = 0x2,
    sfFollowZ = 0x4,
    sfFaceZ = 0x8,
    sfGrid = 0x10,
    sfOrtho = 0x20,
    sfNode = 0x40,
    sfIntersection = 0x80,
    sfEndPoint = 0x100,
    sfPerpendicular = 0x200,
    sfNearest = 0x400,
    sfMidPoint = 0x800,
    sfDynamic = 0x1000,
    sfCentre = 0x2000,
    sfTangent = 0x4000,
    sfOffset = 0x8000,
    sfExtension = 0x10000,
    sfVirtualIntersection = 0x20000,
    sfAxisVirtualIntersection = 0x40000,
    sfOrthoOffset = 0x80000,
    sfDoubleOffset = 0x100000,
};

// One entry of a segment table (break all, hidden lines): the source's layer and the two ends.
struct TSegment {
    int32_t layer = 0;
    TRpoint a{0, 0, 0};
    TRpoint b{0, 0, 0};
};
using TSegmentTable = std::vector<TSegment>;

// Per-cell item lists of the uniform grid the intersection and hidden-line phases use; cells
// are numbered from 1 (cells[0] unused) and grow as needed.
struct TCellIndex {
    int32_t n = 1;
    std::vector<std::vector<int32_t>> cells;
};

// Where long operations report: phase label, information line, bar range and position, and a
// repaint that also lets pending events through. Any member may be empty.
struct TProgressSink {
    std::function<void(const QString &)> phase;
    std::function<void(const QString &)> info;
    std::function<void(int32_t, int32_t)> range;
    std::function<void(int32_t)> position;
    std::function<void()> repaint;
};

class TRasterFit;
class TEntityIndex;
struct TEntityIndexDeleter {
    void operator()(TEntityIndex *index) const;
};

class Tcadeng
{
public:
    static constexpr int kSelectionSize = 262144;
    static constexpr int kInputPointCount = 262144;
    static constexpr int32_t kWcpWrite = 0xFFFF;
    static constexpr int32_t kWcpRead = 0;
    // Number of the centre node of circles and ellipses made of segments.
    static constexpr int32_t CentreMarkerNodeNumber = INT32_MIN;
    // Bytes of client data one raw-data record carries.
    static constexpr int32_t kRawChunkBytes = 103;

    // Draws on `canvas` (may be null: the engine then keeps its drawing without painting), whose
    // drawing area is width x height logical units. Colours are Windows RGB values (red low).
    Tcadeng(QPainter *canvas, int width, int height, int32_t backgroundColour, int32_t foregroundColour);
    ~Tcadeng();
    Tcadeng(const Tcadeng &) = delete;
    Tcadeng &operator=(const Tcadeng &) = delete;

    // --- The open drawing and the settings that other units read and write directly ------
    std::unique_ptr<TcadList> Entities;      // null while no drawing is open
    std::unique_ptr<TcadUndo> UndoStack;
    std::unique_ptr<TcadList> DxfBackground; // the background DXF drawing (a TDXFList), or null
    std::unique_ptr<TLayerTable> Layers;
    int32_t CurrentLayer = 0;
    uint8_t DrawingOpen = 0;
    TModifiedFlag Modified;
    // The list (its instance id) the undo level opened last works on; 0 when none is open or
    // the drawing was saved since.
    uint64_t OpenLevelList = 0;
    TMatrix3 ViewMatrix = drawing::IdentityMatrix3(); // world to view
    TSelectionSet Selection;
    // The record the last pick hit itself (a member of the group it selected), -1 when it hit none.
    int32_t PickedRecord = -1;
    int32_t BackgroundColour = 0;
    int32_t ForegroundColour = 0;
    double GridStep = 10;
    double DefaultTextHeight = 1;
    double DimScale = 1;
    double DxfReadScale = 1;
    double HalfTurn = 180;
    double RasterScale = 1;
    double DefaultZ = 0;
    drawing::TLogFontA DefaultFont = drawing::TLogFontA::defaultFont();
    int32_t DimDecimals = 2;
    TRpoint RasterOrigin{-100, -100, 0};
    uint8_t ShowRaster = 0;
    // Whether an inserted DXF is flattened to DefaultZ. ResetDefaults puts back the host's choice
    // (InsertDxfAs2DChoice, set through the automation), so a new or opened drawing keeps it.
    uint8_t InsertDxfAs2D = 1;
    uint8_t InsertDxfAs2DChoice = 1;
    uint8_t FilledShapes = 0;
    uint8_t &FillNewFaces = FilledShapes; // fill byte of faces built by the interactive steps
    TRpoint DrawingOrigin{-100, -100, 0};
    TRpoint2D DrawingSize{0, 0};
    std::array<double, 4> DxfExtents{}; // x0, y0, width, height
    // What the last DXF read into the drawing left out: the reader's message naming the kinds
    // of entity it does not draw, with their counts; empty when it left nothing out. The window
    // tells it once its command has read the file, and empties it.
    QString DxfLeftOut;
    QList<TDxfFileEntry> DxfFileList;
    std::vector<double> DxfFileScales = std::vector<double>(1, 0.0);
    std::vector<double> &DxfScales = DxfFileScales;

    // --- Canvas, world window and hooks the operations below work with ---------------------
    QPainter *Canvas = nullptr;
    QObject *OwnerControl = nullptr;
    TRpoint WorldMin{-100, -100, 0};
    TRpoint WorldMax{100, 100, 0};
    TRpoint PrevWorldMin{-100, -100, 0};
    TRpoint PrevWorldMax{100, 100, 0};
    TRpoint ClipBoxMin{-100, -100, 0};
    TRpoint ClipBoxMax{100, 100, 0};
    double UnitsPerPixel = 1;
    double PlotScale = -1;
    int32_t PixelMaxX = 0, PixelMaxY = 0;
    int32_t ViewportMaxX = 0, ViewportMaxY = 0;
    int32_t YOrigin = 0, YDirection = -1;
    int32_t EscapementSign = 1;
    QImage Raster;
    uint8_t ShowGrid = 0;
    uint8_t ShowConstructionLines = 0;
    std::vector<int32_t> ZClippedEntities;
    int32_t InputPointCount = 0;
    std::vector<TRpoint> InputPoints = std::vector<TRpoint>(kInputPointCount); // used from index 1
    std::function<void(const QString &)> OnMessage;
    std::function<void()> OnAfterRedraw;
    // How far a redraw's walk of the records has gone: (0, total) as it starts, (done, total)
    // every few thousand records, and (total, total) once everything is painted, also when the
    // walk stops on an exception. The window shows a progress bar from it when a redraw lasts.
    std::function<void(int64_t done, int64_t total)> OnRedrawProgress;
    // The canvas's change handler (the image control repaints): the window sets it; it is
    // detached while the engine redraws and kept meanwhile in SavedCanvasOnChange.
    std::function<void()> CanvasOnChange;
    std::function<void()> SavedCanvasOnChange;

    // --- Interactive state and values other units keep here ----------------------------------
    TRpoint OrthoAxis{1, 0, 0};
    int32_t OrbitElevation = 0, OrbitAzimuth = 0;
    TRpoint CursorPoint{0, 0, 0};
    TRpoint ReferencePoint{0, 0, 0};
    int32_t DimArrowKind = 1;
    int32_t NodeStyle = 0;
    double CommandAngle = 0, CommandOffset = 0;
    QString BlockFileName;
    int32_t DivideCount = 2;
    TRecordBuffer RecordBuffer;
    TViewGridSettings ViewGridSettings;
    int32_t SnapFlags = 7;
    double HatchSpacing = 1;
    double OffsetDistance = 0, OffsetDistance2 = 0;
    int32_t DivideSteps = 0;
    uint8_t FeedbackPenMode = 5;
    TFeedbackRecords FeedbackRecords;
    double BlockScale = 1;
    uint8_t HiddenLine3D = 0;
    uint8_t Circles3D = 0;
    uint8_t FreeEntitiesVisible = 1;

    // --- Defaults, canvas and view mapping -----------------------------------------------
    void ResetDefaults();
    void AttachCanvas(QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth, int logicalHeight);
    void AttachCanvas(QObject *owner, QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth,
                      int logicalHeight);
    // AttachCanvas, FitScale and a full redraw: the window calls it on every resize.
    void Resize(QObject *owner, QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth,
                int logicalHeight);
    // Maps the logical drawing area (0..PixelMaxX, 0..PixelMaxY) onto the device
    // (0..ViewportMaxX, 0..ViewportMaxY); every drawing entry point calls it first.
    void SetMapping();
    void SetTextMode(bool opaque);
    void SetEscapementSign(bool flag) { EscapementSign = flag ? 1 : -1; }
    void SetMessageHandler(std::function<void(const QString &)> handler) { OnMessage = std::move(handler); }
    void SuspendCanvasNotify();
    void RestoreCanvasNotify();
    void RestoreCanvasNotifyAndFire();
    // The surface the engine draws through (logical units, pens, pen modes, paths).
    TCadCanvas &Surface() { return m_canvas; }

    void GetWorldMin(TRpoint &p) const { p = WorldMin; }
    void GetWorldMax(TRpoint &p) const { p = WorldMax; }
    void SetWorldMin(const TRpoint &p) { WorldMin = p; }
    void SetWorldMax(const TRpoint &p) { WorldMax = p; }
    void SetWorldMinAndOrigin(const TRpoint &p)
    {
        WorldMin = p;
        DrawingOrigin = p;
    }
    void FitScale();
    void ClipBoxAroundWindow();
    void SetClipBox(const TRpoint &p1, const TRpoint &p2, int32_t n);
    bool ComputeExtents();
    bool ExtendExtents(const TEntityRecord &record, TRpoint &min, TRpoint &max);
    // Whether the far corner ExtendExtents would add for a text lies within min..max, told
    // without laying the text out; false when that cannot be told.
    // perChar: TCadCanvas::textWidthBoundPerCharOf the drawing's face.
    bool textCornerWithin(const TEntityRecord &record, const TRpoint &min, const TRpoint &max, double perChar) const;
    void ZoomExtents();

    // Pixels are logical units; points are view coordinates.
    void ScreenToWorld(const QPoint &pixel, TRpoint &p) const;
    void ScreenToWorld(const QPointF &pixel, TRpoint &p) const;
    void WorldToScreen(const TRpoint &p, QPoint &pixel) const;
    void WorldToScreen(const TRpoint &p, QPointF &pixel) const;
    void WorldToView(TRpoint &p) const;
    void ViewToWorld(TRpoint &p) const;
    void ShowMessage(const QString &text) const;
    void EmptySelection()
    {
        if (Selection.size() != kSelectionSize)
            Selection.assign(kSelectionSize, 0);
        Selection[0] = 0;
    }

    // The coordinate read-out of the window: kind 0 absolute, 1 relative, 2 polar from the
    // origin, 3 polar from the reference, 4 world; any other kind gives "Non disponibile".
    void FormatCoordinates(const TRpoint &reference, const TRpoint &cursor, QString &text, QString &xText,
                           QString &yText, QString &zText, int32_t kind) const;
    QString FormatDistanceAngle(const TRpoint &a, const TRpoint &b) const;
    // Typed coordinates (kinds 0..5); false on the first text that is not a number.
    bool ParseCoordinateInput(TRpoint &cursor, const TRpoint &reference, const QString &xText,
                              const QString &yText, const QString &zText, int32_t kind) const;
    void DrawPixelBox(const QPoint &pixel);
    // The per-point step that fills the input point buffer (n from 1).
    void SetInputPoint(const TRpoint &reference, const TRpoint &point, int32_t n);

    // Four-bit code of a point against the clipping box: 1 below, 2 above, 4 left, 8 right.
    int ClipOutcode(const TRpoint &p) const;
    // Cohen-Sutherland clipping of the segment's x and y to the clipping box; false when it lies
    // wholly outside. With modify the ends are moved onto the box.
    bool ClipSegmentToBox(TRpoint &a, TRpoint &b, bool modify) const;
    // 0 crossing within both segments (widened by the tolerance), 1 parallel or apart in z,
    // 2 crossing outside a segment, 3 not two lines.
    int32_t IntersectLines(const TEntityRecord &lineA, const TEntityRecord &lineB, double tolerance, bool checkZ,
                           double &ta, double &tb, TRpoint &p) const;

    // --- Drawing on the canvas ------------------------------------------------------------
    void Redraw(bool recomputeClip);
    void PaintBackground();
    void DrawGrid();
    void DrawRecord(const TEntityRecord &record, bool erase, bool selected, bool feedback);
    void DrawAllRecords();
    // Draws the record in the background colour; with del it becomes a deleted record (undo kept).
    void EraseRecord(const TEntityRecord &record, int32_t index, bool del);
    // The copy to draw: lines cut to the clipping box, records wholly outside it get type 0.
    void ClipRecord(const TEntityRecord &record, TEntityRecord &clipped) const;
    void DrawLine(const TRpoint &a, const TRpoint &b);
    void DrawText(const TRpoint &p, const QString &text, double height, double angle, bool opaque);
    // Width and height of a text in logical units, and in drawing units, at the height rule.
    QPointF TextExtentPixels(const QString &text, double height) const;
    QPointF TextExtentWorld(const QString &text, double height) const;
    void DrawShape(const TEntityRecord &record);
    void DrawNode(const TRpoint &p, int32_t number, double size, int32_t style);
    void DrawPlacementAxes(const TEntityRecord &record);
    void DrawCircleInPlan(const TRpoint &centre, double radius);
    void DrawArcInPlan(const TRpoint &centre, double sweep, double start, double radius);
    // The closed outline of records first..last in logical units (alternate filling).
    QPainterPath RegionFromRecords(int32_t first, int32_t last);
    // Each listed record erased and drawn again in the selected style.
    void HighlightEntities(const TSelectionSet &list);
    void HighlightRecord(const TEntityRecord &record);

    // --- Raster background ------------------------------------------------------------------
    void CloseRaster();
    bool RasterShown();
    // Takes the other engine's picture (shared), origin and scale when it shows one.
    void ShareRaster(const Tcadeng *other);
    // Raise drawing::EDrawingFile when the picture cannot be written / read.
    void SavePngRaster(const QString &fileName);
    QByteArray EncodePngRaster(const QString &fileName) const;
    void LoadPngRaster(const QString &fileName);
    // Stretches the picture over the drawing from its lower-left corner origin, scale units a pixel.
    void DrawRaster(const TRpoint &origin, double scale);
    // Corner at the world window's lower corner; a shown picture is sized to fill the window
    // less a tenth.
    void FitRasterToWorld();
    // Factors below 1e-6 are ignored.
    void ScaleRaster(double factor);
    // Resamples the picture turned by angle (radians, counter-clockwise) about its centre.
    void RotateRaster(double angle);
    // Per-point action: the vector picked from the first to the second point becomes the
    // picture's horizontal.
    void RotateRasterStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    // End action of the georeferencing command: input points 1 to 3 (or 4) are the places picked
    // on the picture; the window's dialog asks their real coordinates.
    void GeoreferenceRaster();
    // Where the resampling reports its progress (the window's progress page).
    TProgressSink RasterProgress;
    // The georeferencing dialog: runs the fit's Adapt with the coordinates the user types until
    // the user confirms a result (true) or gives up (false).
    std::function<bool(TRasterFit &)> OnGeoreferenceRaster;

    // --- View direction ----------------------------------------------------------------------
    // Angles in degrees; with useMatrix the given matrix is the new view. (identity, false, 0, 0,
    // 0, ...) is the plan view. Every stored record is turned into the new view.
    void SetViewDirection(const TMatrix3 &matrix, bool useMatrix, double angleX, double angleY,
                          double angleZ, bool zoomAfter);
    // SetViewDirection's turn without the redraw (the drawing is about to be replaced, or is
    // drawn afresh by the caller); false when nothing was turned.
    bool TurnView(const TMatrix3 &matrix, bool useMatrix, double angleX, double angleY, double angleZ);
    void SetViewMatrix(const TMatrix3 &matrix, bool zoomAfter);
    bool ViewFromDirection(const TRpoint &eye, const TRpoint &target, TMatrix3 &matrix) const;
    void SetViewFromDirection(const TRpoint &eye, const TRpoint &target, bool zoomAfter);
    static void DirectionFromAngles(TRpoint &v, double elevation, double azimuth);
    void SetViewPlaneStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void SetWorkPlane3P(const TRpoint &p1, const TRpoint &p2, bool zoomAfter, const TRpoint &p3);
    bool UpdateOrbitAngles();
    // Elementary turns of a point by degrees: about z, x and y.
    static void RotatePoint2D(TRpoint &p, double angle);
    static void RotateAboutX(TRpoint &p, double angle);
    static void RotateAboutY(TRpoint &p, double angle);

    // --- Zoom and pan -------------------------------------------------------------------------
    void ZoomWindow(const TRpoint &a, const TRpoint &b, int32_t n);
    void ZoomPrevious();
    void ZoomByFactor(double factor);
    void ZoomAtPoint(const TRpoint &p, double factor);
    void PanStep(const TRpoint &a, const TRpoint &b, int32_t n);

    // --- Records -------------------------------------------------------------------------------
    void AddRecord(const TEntityRecord &record, bool store);
    // Replaces a stored record: no undo, nothing drawn. UpdateRecord saves the old one for undo.
    void PutRecord(const TEntityRecord &record, int32_t index);
    void UpdateRecord(const TEntityRecord &record, int32_t index);
    // Single-entity constructors: Out gets layer, type and the type's fields (other bytes stay);
    // stored (and drawn) only for layer >= 0.
    void AddLine(const TRpoint &p1, const TRpoint &p2, int32_t layer, bool store, TEntityRecord &out);
    void AddText(const TRpoint &p, int32_t layer, const QString &text, double height, double angle, bool opaque,
                 bool store, TEntityRecord &out);
    void AddNode(const TRpoint &p, int32_t layer, int32_t number, double size, int32_t style, bool store,
                 TEntityRecord &out);
    void AddFace4(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer,
                  bool filled, bool store, TEntityRecord &out);
    void AddFace3(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                  bool store, TEntityRecord &out);
    void AddSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer,
                  bool store, TEntityRecord &out);
    void AddArc3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store,
                  TEntityRecord &out);
    void AddCircle3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                     bool store, TEntityRecord &out);
    // The circle as a group of segments with its centre node and axes; the head's index or -1.
    int32_t AddCircle3D(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                        bool store, TEntityRecord &out);
    void AddDrawingHeader(bool store, TEntityRecord &out);
    int32_t AddGroupHead(const QString &name, int32_t owner, bool store, const TGroupAttributes &attributes,
                         int32_t layer);
    int32_t AddPolylineHead(int32_t layer, bool is3D, bool store);
    void AddGroupEnd(bool store);
    void AddFillBegin(int32_t layer, bool store);
    void AddFillEnd(int32_t layer, bool keepLayerStyle, uint8_t brushStyle, bool outline, bool store);
    void AddLineOnCurrentLayer(const TRpoint &reference, const TRpoint &point, int32_t n);
    void MakePlacementRecord(int32_t layer, TEntityRecord &out) const;
    static void SetRecordZ(TEntityRecord &record, double z);
    void ExplodeSelection(bool redraw);
    void DeleteGroup(int32_t headIndex);
    int32_t LayerIndexByName(const QString &name) const;
    int32_t HighestUsedLayer() const;
    void FormatDxfExtentsLine(QString &out) const;
    static int32_t DxfInvisibleEdges(uint8_t flags) { return 15 - (flags & 0x0F); }
    double DxfFileScale(const QString &fileName) const;
    // Position of a file in DxfFileList (names compared in upper case), -1 when not listed.
    qsizetype DxfFileIndex(const QString &fileName) const;
    void ResetDxfFileHandles();

    // --- Layers, free entities and Z clipping -----------------------------------------------
    void ApplyLayerVisibility();
    void HideFreeEntities();
    void DeleteFreeEntities();
    void ClipZAroundWorkPlane(double below, double above);
    void ClipZBand(double upper, double lower);
    void ResetZClipping();
    static bool ZWithin(const TRpoint &p, double upper, double lower) { return lower <= p.z && p.z <= upper; }
    void GetUsedLayers(std::array<int32_t, 1000> &used) const;
    void AdjustLayerColoursToBackground();

    // --- Geometric services ------------------------------------------------------------------
    // Point lists are 1-based; nothing is written past the end of `points`.
    void ArcToPoints(const TEntityRecord &record, std::vector<TRpoint> &points, bool forward, int32_t &count) const;
    bool ArcPointsFromAngles(const TRpoint &centre, TRpoint &start, double sweep, double startAngle, TRpoint &end,
                             TRpoint &middle, double radius) const;
    // indexList: element 0 the count, then drawing indices; position from 1.
    bool ChainSegmentPoints(TRpoint &s, TRpoint &e, const int32_t *indexList, int position) const;
    // The same on a list that knows its size: a count beyond it is held to it.
    bool ChainSegmentPoints(TRpoint &s, TRpoint &e, const TSelectionSet &indexList, int position) const;
    int32_t AppendRecordVertices(const TEntityRecord &record, std::vector<TRpoint> &points, int32_t count) const;
    int32_t CollectSelectionVertices();
    int32_t CollectSelectionNodes();
    static bool PointInBox2D(const TRpoint &p, const TRpoint &min, const TRpoint &max)
    {
        return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
    }
    static int32_t IndexOfPoint(const std::vector<TRpoint> &points, int32_t count, double x, double y);
    static bool PointListContains(const std::vector<TRpoint> &points, int32_t count, double x, double y)
    {
        return IndexOfPoint(points, count, x, y) >= 0;
    }
    static bool NearerLineEnd(TRpoint &p, const TEntityRecord &record, int32_t &which);
    static bool LineMidpoint(TRpoint &p, const TEntityRecord &record);

    // --- Group placement and raw data --------------------------------------------------------
    // Lists: element 0 the count, then drawing indices.
    int32_t FindGroupPlacement(const TSelectionSet &list, TEntityRecord &out) const;
    bool ReadGroupPlacement(const TSelectionSet &list, TRpoint &origin, double &sz, double &sy, double &sx,
                            double &angle, TRpoint &unitZ, TRpoint &unitY, TRpoint &unitX) const;
    // Index of the first raw record, or -1 (nothing stored).
    int32_t AddRawData(int32_t layer, QIODevice *stream, bool store);
    // Bytes read; 0 when the list is not one group or holds no data; -1 for inconsistent chunks.
    int32_t ReadRawData(const TSelectionSet &list, QIODevice *stream) const;

    // --- Undo ------------------------------------------------------------------------------
    // Opens an undo level. Opening one changes nothing and marks nothing: the records the level
    // then sees added, rewritten or removed mark the drawing modified (the user's work when no
    // client's call runs), so a command given up before it changed anything leaves the drawing
    // unmodified.
    void BeginUndoStep();
    void SaveForUndo(int32_t index);
    // Takes the newest level back; the drawing is modified when that changed any record.
    void Undo();
    void Purge();
    // A record of the drawing was added, rewritten or removed: marks the drawing modified while
    // an undo level is open on it (not after a save, nor on a drawing read or started since).
    void NoteRecordChange();

    // --- Drawing files ---------------------------------------------------------------------
    // mode kWcpRead or kWcpWrite; any other mode does nothing. False when reading found a file
    // that is not a settings file (nothing read). Values the drawing cannot work with are refused
    // with a message and the settings in force kept. A file that cannot be read or written
    // raises drawing::EDrawingFile; the settings file and its picture are written together.
    bool ReadWriteWcp(const QString &fileName, int32_t mode);
    // The engine's settings as the settings file holds them (picture switch 0).
    drawing::TWcpSettings CurrentWcpSettings() const;
    // A record file refused by the pre-read check, or one that cannot be read, raises
    // drawing::EDrawingFile and leaves no drawing open. A DXF cut short keeps what was whole
    // and then raises EDrawingFile saying how much was read.
    void OpenDrawing(const QString &drawingName, const QString &settingsName, uint8_t readLayers);
    void SaveDrawing(const QString &fileName, uint8_t keepView);
    // Where the drawing's files being read and written (.DIS, DXF) tell how far they are: the
    // phase, what is done of the total (records or bytes), at most every 100 ms. Unset: nobody
    // listens and the loops pay one test a record.
    std::function<void(const QString &phase, int64_t done, int64_t total)> FileProgress;
    // The progress of one reading or writing for FileProgress (an empty one when unset).
    drawing::TFileProgress FileProgressOf(const QString &phase, int64_t total, int stride = 64) const;
    // The files SaveDrawing writes for that name, the drawing first and then its companions
    // (".DIS": its ".WCP", and its ".PNG" while a picture is shown), each under the name of the
    // file that exists whatever its case; empty for a kind it does not save.
    QStringList SaveDrawingFiles(const QString &fileName);
    void NewDrawing();
    void ResetToNewDrawing();
    void CloseDrawing();
    void ResetEngine();

    // --- DXF and STL export and import (CadengDxf.cpp) ------------------------------------
    // Writes the DXF entities of one record. `neighbour` gives the record at a drawing index
    // as the export sees it (moved and turned like the record); false when there is none.
    using TDxfNeighbour = std::function<bool(int32_t index, TEntityRecord &out)>;
    void WriteDxfEntity(drawing::TDxfFile &file, int32_t r, bool &inPolyline, int32_t &flag3D,
                        const TEntityRecord &record, const TEntityRecord &previous,
                        const TDxfNeighbour &neighbour = {});
    // Closes a polyline left open at the end of an export (its group had no end).
    void EndDxfPolyline(drawing::TDxfFile &file, int32_t r, bool &inPolyline, int32_t &flag3D,
                        const TEntityRecord &previous, const TDxfNeighbour &neighbour = {});
    void ExportDxf(const QString &fileName);
    void ExportSelectionDxf(const QString &fileName, const TRpoint &base);
    void ExportFreeEntitiesDxf(const QString &fileName, bool extents);
    // A DXF read that fails or is cut short still finishes with what was read (grouped,
    // registered, turned into the view), then raises its EDrawingFile.
    int32_t InsertDxfFile(const QString &fileName);
    int32_t InsertStlFile(const QString &fileName);
    void AppendDxfEntities(const QString &fileName, bool flatten, double z);
    void AppendDisEntities(const QString &fileName, bool flatten, double z);
    void AppendDxfStructuralLayers(const QString &fileName, bool flatten, double z);
    void RegisterDxfFile(const QString &fileName, int32_t headIndex);
    void RegisterDxfFileEx(const QString &fileName, int32_t headIndex, double scale);
    void ToggleDxfFile(const QString &fileName, bool show);
    void ClearDxfFileList();
    // The DXF branch of OpenDrawing: the file's entities appended to the open drawing.
    void ReadDxfIntoDrawing(const QString &fileName, uint8_t readLayers);

    // --- Grid and object snap (CadengSnap.cpp) ------------------------------------------------
    // Filters the cursor through ortho, the object modes, grid, locks and faces; the code of the
    // mode that took effect (1 no object mode enabled, 0 the deciding mode found nothing).
    int32_t SnapPoint(const TRpoint &reference, TRpoint &cursor);
    void CentreViewForSnap(const TRpoint &p, double aperture);
    void DrawFeedback();
    bool SnapToNode(TRpoint &cursor);
    bool SnapToNumberedNode(TRpoint &cursor, int32_t number);
    bool SnapToIntersection(TRpoint &cursor);
    bool SnapToPerpendicular(const TRpoint &reference, TRpoint &cursor);
    bool SnapToEndPoint(TRpoint &cursor);
    bool SnapToMidPoint(TRpoint &cursor);
    bool SnapToNearest(TRpoint &cursor);
    bool SnapToCentre(TRpoint &cursor);
    bool SnapToTangent(const TRpoint &reference, TRpoint &cursor);
    bool SnapToOffset(TRpoint &cursor);
    bool SnapToOrthoOffset(TRpoint &cursor);
    bool SnapToDoubleOffset(TRpoint &cursor);
    bool SnapToExtension(TRpoint &cursor);
    // mode 0 every line, 1 horizontal and vertical lines only.
    bool SnapToVirtualIntersection(TRpoint &cursor, int32_t mode);
    int32_t SnapDynamic(TRpoint &cursor);
    bool SnapToFace(TRpoint &cursor);
    // The records within 5 pixels of the point (faces as their edges), at most the buffer's
    // 16384; true when something was collected.
    bool CollectRecordsNearPoint(const TRpoint &p, TRecordBuffer &buffer);
    int32_t FindNearestNode(TRpoint &p);
    int32_t FindNearestNumberedNode(TRpoint &p, int32_t number);
    void ExtendLineToClipBox(const TEntityRecord &in, TEntityRecord &out) const;

    // --- Picking and selection (CadengSelect.cpp) ----------------------------------------------
    // Lists are count-first (TSelectionSet layout); appends stop at the list's room (262143 for
    // the selection) and say so once per operation through the message sink.
    static bool IsCompositeGroupName(const QString &name);
    // The box 5 pixels each way around the point's pixel, in drawing units.
    void PickBox(const TRpoint &p, TRpoint &min, TRpoint &max) const;
    void DeviceToWorld(const QPoint &pixel, TRpoint &p, bool drawBox);
    void PickEntities(TSelectionSet &list, bool compositeOnly, double x, double y);
    void SelectWindow(TRpoint &a, TRpoint &b, TSelectionSet &list);
    void SelectCrossing(TRpoint &a, TRpoint &b, TSelectionSet &list);
    void SelectFence(const TRpoint &a, const TRpoint &b, TSelectionSet &list, bool flag);
    void SelectGroupsByName(const QString &name, TSelectionSet &list);
    static bool IndexInList(int32_t index, const TSelectionSet &list);
    // Per-point steps on the selection (previous point, point, point number from 1).
    void PickSelect(const TRpoint &previous, const TRpoint &p, int32_t n);
    void PickAddComposite(const TRpoint &previous, const TRpoint &p, int32_t n);
    void PickDeselect(const TRpoint &previous, const TRpoint &p, int32_t n);
    void WindowSelect(const TRpoint &a, const TRpoint &b, int32_t n);
    void CrossingSelect(const TRpoint &a, const TRpoint &b, int32_t n);
    void WindowDeselect(const TRpoint &a, const TRpoint &b, int32_t n);
    void SelectInRotatedRectangle(const TRpoint &a, const TRpoint &b, int32_t n);
    void SelectAll();
    void ClearSelection();
    void SelectGroupAt(int32_t index);
    int32_t FindGroupAtPick(double x, double y);
    int32_t SelectNearestByCentroid(int32_t type, int32_t layer, const TRpoint &p);
    void SelectNearestNamedGroup(const QString &name, const TRpoint &p);
    void DrawEntities(const TSelectionSet &list);
    void SetEntitiesVisible(const TSelectionSet &list, bool visible);
    // The index of the group end that closes the group of this head (nested heads counted), the
    // drawing's last index for a group left open.
    int32_t GroupEndOf(int32_t headIndex) const;
    // The last index of what deleting the record at index as a group takes: a group head's whole
    // group, a drawing entity (line, text, shape, node) alone; -1 for a record that only makes
    // up the group around it (its end, placement, fill marks or raw data) or no record.
    int32_t DeletedSpanEndOf(int32_t index) const;
    // Appends unless the list is full; false when full.
    bool AppendToList(TSelectionSet &list, int32_t index);
    // Test seam: false makes every search walk the whole list instead of the index.
    bool UseSearchIndex = true;

    // --- Entity transforms (CadengTransform.cpp) ------------------------------------------------
    void ClearUndo();
    void MoveEntities(const TSelectionSet &list, double dx, double dy, double dz);
    void FlattenEntities(const TSelectionSet &list, double z);
    void StretchEntities(const TRpoint &a, const TRpoint &b, const TSelectionSet &list, double dx, double dy,
                         double dz);
    void RotateEntities(const TRpoint &a, const TRpoint &b, const TSelectionSet &list, double angle);
    void CopyEntitiesByVector(const TSelectionSet &list, double dx, double dy, double dz);
    void CopyEntitiesRotated(const TRpoint &centre, const TSelectionSet &list, double angle);
    void AddMovedCopy(const TEntityRecord &record, double dx, double dy, double dz);
    static void StretchRecord(const TRpoint &min, const TRpoint &max, TEntityRecord &record, double dx, double dy,
                              double dz);
    static void RotateRecordAboutAxis(const TRpoint &a, const TRpoint &b, TEntityRecord &record, double angle);
    void MoveSelectionByVector(const TRpoint &reference, const TRpoint &point, int32_t n);
    static double DotProduct(const TRpoint &a, const TRpoint &b);
    static TRpoint CrossProduct(const TRpoint &a, const TRpoint &b);
    static TRpoint UnitVector(const TRpoint &a, const TRpoint &b);
    static TRpoint LeftNormal(const TRpoint &a, const TRpoint &b);
    static double ProjectionParameter(const TRpoint &a, const TRpoint &b, const TRpoint &p);
    static TRpoint Interpolate(const TRpoint &a, const TRpoint &b, double t);
    static TRpoint PointTowards(const TRpoint &a, const TRpoint &b, double d);
    void RotatedRectangleCorners(const TRpoint &p1, const TRpoint &p2, const TRpoint &side,
                                 std::array<TRpoint, 4> &corners) const;
    static void RectangleCorners(const TRpoint &p1, const TRpoint &p2, double length, double width, int32_t mode,
                                 TRpoint &c1, TRpoint &c2, TRpoint &c3, TRpoint &c4);
    void SelectionBoundingRectangle(std::array<TRpoint, 4> &corners);
    static void SweptEdgeFace(const TRpoint &a, const TRpoint &b, TEntityRecord &out, int32_t layer,
                              const TRpoint &v);
    static void TranslatedFaceCopy(const TEntityRecord &record, const TRpoint &v, TEntityRecord &out);

    // --- Deleting, mirroring, scaling, grouping and solids (CadengModify.cpp) ------------------
    void DeleteEntities(TSelectionSet &list, bool removeSlots);
    void EraseGroup(int32_t headIndex);
    int32_t ReplaceTextInSelection(const TSelectionSet &list, const QString &oldText, const QString &newText);
    void MirrorEntities(const TRpoint &a, const TRpoint &b, bool mirrorTexts, bool keepOriginals,
                        const TSelectionSet &list);
    void MirrorRecord(TEntityRecord &record, const TMatrix3 &m, bool mirrorTexts) const;
    void ScaleEntities(const TRpoint &base, const TRpoint &reference, bool perAxis, const TSelectionSet &list,
                       double fx, double fy, double fz);
    void GroupSelection(const QString &name, int32_t owner, QIODevice *stream, const TGroupAttributes &attributes);
    void ExtrudeSelection(const TRpoint &a, const TRpoint &b, int32_t n);
    void RevolveSelection(const TRpoint &axisA, const TRpoint &axisB, bool asGroup, int32_t steps, double angle);

    // --- Trim, extend and splitting (CadengTrim.cpp) --------------------------------------------
    bool ProjectPointOnLine(TRpoint &p, double &t, bool in3D, const TEntityRecord &line) const;
    int32_t SplitLineAtLine(TEntityRecord &first, TEntityRecord &second, bool checkZ, TEntityRecord &secondRest,
                            TEntityRecord &firstRest) const;
    int32_t SplitLineArc(TEntityRecord &line, TEntityRecord &arc, TEntityRecord &arc3, TEntityRecord &arc2,
                         TEntityRecord &line3, TEntityRecord &line2);
    int32_t SplitArcArc(TEntityRecord &arcA, TEntityRecord &a2, TEntityRecord &b3, TEntityRecord &b2,
                        TEntityRecord &arcB, TEntityRecord &a3);
    void TrimStep(const TRpoint &previous, const TRpoint &p, int32_t n);
    void ExtendStep(const TRpoint &previous, const TRpoint &p, int32_t n);
    void SplitSelectedLines(bool checkZ, TSegmentTable &table);
    TSelectionSet &BreakAllAtIntersections();
    void ComputeIntersections(bool checkZ, bool selectAll, TSegmentTable &table, const TProgressSink *progress);

    // --- Fillet, chamfer and parallel copy (CadengFillet.cpp) -----------------------------------
    void FilletStep(const TRpoint &previous, const TRpoint &p, int32_t n);
    void ChamferStep(const TRpoint &previous, const TRpoint &p, int32_t n);
    bool CornerLines(const TRpoint &pick1, const TRpoint &pick2, TEntityRecord &second, TEntityRecord &first) const;
    bool FilletLines(TEntityRecord &first, TEntityRecord &second, bool store, double radius, TEntityRecord &arc);
    bool ChamferLines(TEntityRecord &first, TEntityRecord &second, bool store, double d2, double d1,
                      TEntityRecord &out);
    void ParallelCopy(const TRpoint &previous, const TRpoint &p, int32_t n);
    static bool OffsetLine(TEntityRecord &record, const TRpoint &side, bool sideFlag, double d);
    static bool OffsetArc(TEntityRecord &record, const TRpoint &side, bool sideFlag, double d);
    bool ParallelCopyPolyline(const TRpoint &side, bool sideFlag, double d);
    bool PolylineSideOfPoint(const TRpoint &p, int32_t count, const std::vector<TRpoint> &vertices) const;
    bool JoinLineEnds(TEntityRecord &first, TEntityRecord &second) const;

    // --- Hidden-line removal (CadengHidden.cpp) -------------------------------------------------
    void RemoveHiddenLines(int32_t hiddenLayer, const TProgressSink *progress);
    int32_t HiddenLineGridSize() const;
    // The drawing's extents (DrawingOrigin, DrawingSize) without touching the view; false when
    // nothing has a position.
    bool MeasureDrawing();
    void CutLineAtCells(const TEntityRecord &line, TSegmentTable &table, double cellHeight, double cellWidth) const;
    void IndexSegmentsByCell(TCellIndex &cells, const TSegmentTable &table);
    void IndexFacesByCell(TCellIndex &cells, const drawing::TListaFacce3d &faces) const;
    static bool PointInFaceXY(const TEntityRecord &face, const TRpoint &p);
    static bool FacePlaneZ(const TEntityRecord &face, TRpoint &p);
    static bool PointInFaceZ(const TEntityRecord &face, TRpoint &p);
    static bool PointOnFaceEdge(const TEntityRecord &face, TRpoint &p);
    bool SegmentVisible(const TRpoint &a, const TRpoint &b, const drawing::TListaFacce3d &faces,
                        const TCellIndex &cells, int32_t cell) const;
    bool HiddenSegmentDrawable(const TRpoint &a, const TRpoint &b, const drawing::TListaFacce3d &faces,
                               const TCellIndex &cells, int32_t cell) const;
    // Cell (1..n*n) of a point in the grid over the drawing's extents.
    int32_t CellOfPoint(double x, double y, int32_t n) const;

    // --- XOR feedback and construction steps (CadengSteps.cpp) ------------------------------
    // Feedback primitives draw in the feedback style: a second identical call takes them off.
    void DrawRecordXor(const TEntityRecord &record);
    void FeedbackLine(const TRpoint &a, const TRpoint &b, int32_t n);
    // Centre and Q in world coordinates; the corners (view) are left in InputPoints 1..4.
    void FeedbackSquare(const TRpoint &centre, const TRpoint &q, int32_t n);
    void FeedbackCircle(const TRpoint &centre, const TRpoint &q, int32_t n);
    void FeedbackArc3P(const TRpoint &reference, const TRpoint &cursor, int32_t n);
    void AddFace4FromInput(int32_t n);
    // Per-point construction steps (reference, point, point number from 1); none opens an undo
    // level: the command that installs them does.
    void NodeStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void LabelPointStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void Face3Step(const TRpoint &reference, const TRpoint &point, int32_t n);
    void Face4Step(const TRpoint &reference, const TRpoint &point, int32_t n);
    void Circle3PStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void CircleCentreRadiusStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void Arc3PStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void ArcCentreStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void SquareStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void DimensionStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void AngularDimensionStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void SetOrthoAxisStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void CopyStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void StretchStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void MirrorStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void SurfaceFromLinesStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void MoveRasterStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void ResetOrthoAxis() { OrthoAxis = {1, 0, 0}; }

    // --- Engine steps of the window's commands (CadengCommandSteps.cpp) -----------------------
    void RotateByPoleStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void RotateAboutAxisStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void RotateByDirectionsStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void ScaleStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    // Points along the picked entities into InputPoints 1.., their count in InputPoints[0].x,
    // a node stored at each; stops at the input buffer's last point.
    void ExtractPointsStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void SetCurrentLayerFromPick(const TRpoint &reference, const TRpoint &point, int32_t n);
    void CopyPropertiesStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    void CopyProperties(const TEntityRecord &source, const TSelectionSet &list);
    void SolidFromInput();
    void EllipseCentreStep(const TRpoint &reference, const TRpoint &point, int32_t n);
    static void SegmentToLine(const TSegment &segment, TEntityRecord &out);

    // --- Dimensions, splines, polygons and ellipses (CadengDimension.cpp) ----------------------
    // Each returns the index of the group head it stored, else -1. Point lists are 1-based.
    int32_t AddLinearDimension(TRpoint p1, TRpoint p2, bool store, bool asGroup, int32_t arrowKind, int32_t layer,
                               int32_t decimals, double offset, double factor, double textHeight, bool usePlacement,
                               const QString &suffix, const QString &prefix, const TRpoint &placement);
    int32_t AddFittedSpline(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup, bool closed,
                            double textHeight, const QString &comment, int32_t layer, int32_t subdivisions,
                            double step);
    int32_t AddPolygon(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup, double angle,
                       double textHeight, const QString &comment, int32_t layer);
    void AddRectangleBxH(int32_t mode, double length, double width);
    int32_t AddEllipse(const TRpoint &centre, int32_t layer, bool store, bool asGroup, double rotation,
                       double endAngle, double startAngle, double semiAxisY, double semiAxisX);
    void AddEllipse5P(const TRpoint &reference, const TRpoint &point, int32_t n);
    // The angle from the first side (P1-P2) counter-clockwise to the second (P1-P3).
    int32_t AddAngularDimension(TRpoint p1, TRpoint p2, bool store, bool asGroup, int32_t kind, int32_t layer,
                                int32_t digits, double radius, double textHeight, bool radiusFromP4,
                                const QString &suffix, const QString &prefix, TRpoint p4, TRpoint p3);

    // --- Hatches and filled areas (CadengHatch.cpp) ---------------------------------------------
    int32_t AddFilledPolygon(const std::vector<TRpoint> &points, int32_t count, int32_t layer, bool keepLayerStyle,
                             uint8_t brushStyle, const QString &comment, double textHeight, double angle,
                             bool outline, bool store);
    void FillSelection(int32_t layer, bool keepLayerStyle, bool store, bool outline, uint8_t brushStyle);
    // Boundaries are lists of line records; they grow as needed.
    int32_t HatchRecords(const std::vector<TEntityRecord> &records, int32_t layer, bool store, bool asGroup,
                         bool drawBoundary, double step, int32_t kind);
    int32_t HatchLines(const std::vector<TEntityRecord> &records, int32_t layer, bool store, double angle,
                       double step);
    int32_t AddVectorHatch(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup, double step,
                           int32_t kind, int32_t layer, int32_t outlineLayer);
    void HatchSelection(int32_t layer, int32_t kind, bool store, bool asGroup, bool drawBoundary, double step);
    int32_t AddLabelledPolygon(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup,
                               const QString &comment, double textHeight, double step, int32_t kind, int32_t layer,
                               int32_t outlineLayer);
    static void SortPointsByDistance(const TRpoint &a, const TRpoint &b, std::vector<TRpoint> &points, int32_t n);

    // --- Coordinate grids (CadengGrid.cpp) ------------------------------------------------------
    int32_t CreateViewGrid(int32_t kind, int32_t layer, double z, double x1, double y1, double x2, double y2,
                           double step, double symbolSize, double textSize, double scaleDenominator, bool store,
                           bool asGroup, int32_t digits);
    void ViewGridStep(const TRpoint &first, const TRpoint &second, int32_t n);
    // Lines every xStep and yStep across the box of input points 1 and 2; false (nothing
    // drawn) for a step that is not positive or that would give more than a million lines.
    bool AddStepGrid(double xStep, double yStep);

    // --- Plane section properties (CadengSection.cpp) -------------------------------------------
    struct TSectionProperties {
        double IxG = 0, IyG = 0, IxyG = 0, I1 = 0, I2 = 0, theta = 0, Xg = 0, Yg = 0, Sx = 0, Sy = 0, A = 0, r1 = 0,
               r2 = 0, perimeter = 0, W1 = 0, W2 = 0;
    };
    // Vertices 1..n of the list (x and y); element 0 becomes a copy of vertex n.
    bool SectionProperties(std::vector<TRpoint> &vertices, int32_t n, TSectionProperties &out) const;

    // --- DXF blocks and background (CadengBlocks.cpp) --------------------------------------------
    int32_t InsertDxfAsGroup(const QString &fileName, const TRpoint &insertion, double sx, double sy, double sz,
                             double angle);
    void PlaceEntities(const TRpoint &base, const TRpoint &insertion, const TSelectionSet &list, double sx, double sy,
                       double sz, double angle);
    void DxfBlockStep(const TRpoint &reference, const TRpoint &cursor, int32_t n);
    int32_t ReadDxfExtents(const QString &fileName, double &width, double &height);
    // True when a background is shown afterwards or none was asked for; false when the named
    // file is missing or could not be read (no background is then kept).
    bool LoadDxfBackground(const QString &fileName);

    // --- Clipboard file, flattening and small services (CadengServices.cpp) ----------------------
    void CopySelectionToClipFile(const TRpoint &reference, const TRpoint &cursor, int32_t n);
    void PasteClipFile(const TRpoint &reference, const TRpoint &cursor, int32_t n);
    // The file the two steps above use; empty means ClipboardTempFileName (tests set their own).
    QString ClipFileName;
    QString ClipFilePath() const;
    void FlattenTo2D();
    void GetPixelExtent(int32_t &width, int32_t &height) const
    {
        width = PixelMaxX;
        height = PixelMaxY;
    }
    bool SelectionIsPolyline(const TSelectionSet &list) const;
    void PickPolyline(const TRpoint &reference, const TRpoint &cursor, int32_t n);
    void ApplyClipBoxAsWorld();
    // Drawing another engine's drawing (printing, pictures): this engine takes the owner's entity
    // list and DXF background, and with raster its background picture, without copying them, and
    // counts as holding an open drawing. ReturnDrawing gives them back; the destructor does so too,
    // so that freeing this engine on any path never frees the owner's drawing. Borrowing again
    // first gives back what was borrowed before.
    void BorrowDrawing(Tcadeng &owner, bool raster);
    void ReturnDrawing();
    bool BorrowsDrawing() const { return m_borrowed; }
    void GetMemoryStats(int32_t &entities, int32_t &background, int32_t &undoLevels, int32_t &undoRecords) const;

    // The search index over Entities, brought up to date with the list.
    TEntityIndex &Index();

private:
    // WorldToScreen for the drawing loops, where it runs for every vertex.
    void toPixel(const TRpoint &p, QPoint &pixel) const
    {
        if (!(UnitsPerPixel > 0))
            return;
        // Halves go to the even neighbour: adding and taking away 1.5 * 2^52 rounds a value below
        // 2^51 as the floating-point unit does by default.
        constexpr double kMagic = 6755399441055744.0, kLimit = 1 << 30;
        double x = (p.x - WorldMin.x) / UnitsPerPixel, y = (p.y - WorldMin.y) / UnitsPerPixel;
        x = std::fabs(x) < 1e15 ? (x + kMagic) - kMagic : std::nearbyint(x);
        y = (std::fabs(y) < 1e15 ? (y + kMagic) - kMagic : std::nearbyint(y)) * YDirection + YOrigin;
        auto clamp = [](double v) { return v != v ? 0 : static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v); };
        pixel = QPoint(clamp(x), clamp(y));
    }
    // toPixel of the two ends of a line.
    void toPixels(const TRpoint &a, const TRpoint &b, QPoint &pa, QPoint &pb) const;
    int fontCellHeight(double height, bool limit) const;
    void circlePoints(const TRpoint &centre, double radius, double start, double sweep, int n,
                      std::vector<QPoint> &out) const;
    void finishDrawing();
    void rotateStoredRecords(const TMatrix3 &r);
    // Finite and orthonormal: a view that turning back by its transpose undoes.
    static bool isRotation(const TMatrix3 &m);
    // After slots were removed: old index -> new index, -1 for a removed slot.
    void renumberZClipped(const std::vector<int32_t> &newIndex);

    TCadCanvas m_canvas;
    bool m_borrowed = false;
    // While a full redraw runs, strokes are batched across records.
    bool m_batching = false;
    // A walk of every record is under way: what the progress lets through meanwhile (a client's
    // call) does not start another redraw over the picture being drawn.
    bool m_drawingAll = false;
    std::vector<QPoint> m_vertices; // work buffer of circles and arcs
    std::unique_ptr<TEntityIndex, TEntityIndexDeleter> m_index;
    // Set when an append found a list full during the running operation (told once).
    bool m_listFull = false;
    void reportListFull();
};

// A borrow for one scope: the borrower draws the owner's drawing until the guard goes.
class TDrawingBorrow
{
public:
    TDrawingBorrow(Tcadeng &borrower, Tcadeng &owner, bool raster) : m_borrower(borrower)
    {
        borrower.BorrowDrawing(owner, raster);
    }
    ~TDrawingBorrow() { m_borrower.ReturnDrawing(); }
    TDrawingBorrow(const TDrawingBorrow &) = delete;
    TDrawingBorrow &operator=(const TDrawingBorrow &) = delete;

private:
    Tcadeng &m_borrower;
};

// Writes the free entities (every record outside groups whose head has a negative owner),
// turned to the world frame, as a .DIS record file. Names not ending in ".DIS" do nothing.
void ExportFreeEntitiesDis(Tcadeng &engine, const QString &fileName);

// A copy of the drawing as it is seen (records in the view frame, deleted ones left out) in a
// ".DIS" file with its ".WCP" settings, or in a ".DXF" file; any other name does nothing. The
// drawing itself, its undo levels, its view and its modified flag stay as they were.
void ExportDrawingCopy(Tcadeng &engine, const QString &fileName);

// The 1000 layers of a new engine.
void ResetLayerTable(TLayerTable &table);

} // namespace kelvast
