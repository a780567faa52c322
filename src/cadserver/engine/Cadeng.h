// The drawing engine: one per drawing surface; it holds the open drawing and draws it on its canvas.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "drawing/core/cadWcp.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/core/dxfdrvw.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace kelvast {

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

class Tcadeng
{
public:
    static constexpr int kSelectionSize = 262144;
    static constexpr int32_t kWcpWrite = 0xFFFF;
    static constexpr int32_t kWcpRead = 0;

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
    uint8_t Modified = 0;
    TMatrix3 ViewMatrix = drawing::IdentityMatrix3(); // world to view
    TSelectionSet Selection;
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
    uint8_t InsertDxfAs2D = 1;
    uint8_t FilledShapes = 0;
    TRpoint DrawingOrigin{-100, -100, 0};
    TRpoint2D DrawingSize{0, 0};
    std::array<double, 4> DxfExtents{}; // x0, y0, width, height
    QList<TDxfFileEntry> DxfFileList;
    std::vector<double> DxfFileScales = std::vector<double>(1, 0.0);

    // --- Canvas, world window and hooks the operations below work with ---------------------
    QPainter *Canvas = nullptr;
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
    QImage Raster;
    uint8_t ShowGrid = 0;
    std::vector<int32_t> ZClippedEntities;
    int32_t InputPointCount = 0;
    std::function<void(const QString &)> OnMessage;
    std::function<void()> OnAfterRedraw;

    // --- Defaults, canvas and view mapping -----------------------------------------------
    void ResetDefaults();
    void AttachCanvas(QPainter *canvas, int deviceWidth, int deviceHeight, int logicalWidth, int logicalHeight);
    void SetMapping();
    void FitScale();
    void ClipBoxAroundWindow();
    bool ComputeExtents();
    bool ExtendExtents(const TEntityRecord &record, TRpoint &min, TRpoint &max);
    void ZoomExtents();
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

    // --- Drawing on the canvas ------------------------------------------------------------
    void Redraw(bool recomputeClip);
    void PaintBackground();
    void DrawRecord(const TEntityRecord &record, bool erase, bool selected, bool feedback);
    void DrawAllRecords();
    // Cohen-Sutherland clipping of the segment's x and y to the clipping box; false when it lies
    // wholly outside. With modify the ends are moved onto the box.
    bool ClipSegmentToBox(TRpoint &a, TRpoint &b, bool modify) const;
    // The copy to draw: lines cut to the clipping box, records wholly outside it get type 0.
    void ClipRecord(const TEntityRecord &record, TEntityRecord &clipped) const;
    // Width and height of a text in drawing units at the record's height rule.
    QPointF TextExtentWorld(const QString &text, double height) const;

    // --- Raster background ------------------------------------------------------------------
    void CloseRaster();
    bool RasterShown();
    // Raise drawing::EDrawingFile when the picture cannot be written / read.
    void SavePngRaster(const QString &fileName);
    void LoadPngRaster(const QString &fileName);

    // --- View direction ----------------------------------------------------------------------
    // Angles in degrees; with useMatrix the given matrix is the new view. (identity, false, 0, 0,
    // 0, ...) is the plan view.
    void SetViewDirection(const TMatrix3 &matrix, bool useMatrix, double angleX, double angleY,
                          double angleZ, bool zoomAfter);

    // --- Records -------------------------------------------------------------------------------
    void AddRecord(const TEntityRecord &record, bool store);
    void UpdateRecord(const TEntityRecord &record, int32_t index);
    void AddDrawingHeader(bool store, TEntityRecord &out);
    int32_t AddGroupHead(const QString &name, int32_t owner, bool store, const TGroupAttributes &attributes,
                         int32_t layer);
    void MakePlacementRecord(int32_t layer, TEntityRecord &out) const;
    void AddGroupEnd(bool store);
    void AddFace3(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled,
                  bool store, TEntityRecord &out);
    static void SetRecordZ(TEntityRecord &record, double z);
    void ExplodeSelection(bool redraw);
    void DeleteGroup(int32_t headIndex);
    void ApplyLayerVisibility();
    int32_t LayerIndexByName(const QString &name) const;
    int32_t HighestUsedLayer() const;
    void FormatDxfExtentsLine(QString &out) const;
    static int32_t DxfInvisibleEdges(uint8_t flags) { return 15 - (flags & 0x0F); }
    // indexList: element 0 the count (2), then two drawing indices.
    bool ChainSegmentPoints(TRpoint &s, TRpoint &e, const int32_t *indexList, int position) const;
    double DxfFileScale(const QString &fileName) const;
    void ResetDxfFileHandles();

    // --- Undo ------------------------------------------------------------------------------
    void BeginUndoStep();
    void SaveForUndo(int32_t index);
    void Undo();
    void Purge();

    // --- Drawing files ---------------------------------------------------------------------
    // mode kWcpRead or kWcpWrite; any other mode does nothing.
    void ReadWriteWcp(const QString &fileName, int32_t mode);
    // A record file refused by the pre-read check, or one that cannot be read, raises
    // drawing::EDrawingFile and leaves no drawing open.
    void OpenDrawing(const QString &drawingName, const QString &settingsName, uint8_t readLayers);
    void SaveDrawing(const QString &fileName, uint8_t keepView);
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
    void ExportDxf(const QString &fileName);
    void ExportSelectionDxf(const QString &fileName, const TRpoint &base);
    void ExportFreeEntitiesDxf(const QString &fileName, bool extents);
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

private:
    void drawLine(const TRpoint &a, const TRpoint &b);
    void drawShape(const TEntityRecord &r);
    void drawText(const TRpoint &p, const QString &text, double height, double angle, bool opaque,
                  const QColor &colour);
    void drawNode(const TEntityRecord &r, const QColor &colour);
    void drawCirclePoints(const TRpoint &centre, double radius, double start, double sweep, int n,
                          QPolygonF &out) const;
    int fontPixelHeight(double height, bool limit) const;

    QPainterPath m_fillPath;
    bool m_inFill = false;
};

// Writes the free entities (every record outside groups whose head has a negative owner),
// turned to the world frame, as a .DIS record file. Names not ending in ".DIS" do nothing.
void ExportFreeEntitiesDis(Tcadeng &engine, const QString &fileName);

// The 1000 layers of a new engine.
void ResetLayerTable(TLayerTable &table);

} // namespace kelvast
