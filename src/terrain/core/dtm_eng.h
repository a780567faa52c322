// The terrain model engine: points, boundary, holes, constrained edges and the triangles of the
// network, with every product computed from them (triangulation, store, queries, contours,
// grids, volumes, colour maps, LandXML).
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "terrain/core/ModelCoverage.h"
#include "terrain/core/dtm_ports.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvast {
class IComKelvast;
}

namespace terrain {

using foundation::TRpoint;

struct TTinTriangle {
    int32_t a = 0, b = 0, c = 0;
    friend bool operator==(const TTinTriangle &, const TTinTriangle &) = default;
};

struct TDtmEdge {
    int32_t a = 0, b = 0;
};

// Fixed sizes of the engine's arrays. The defaults are the program's; benchmarks and tests may
// ask for others.
struct TDtmCapacity {
    int32_t points = 262143;     // model points (slots 1..points)
    int32_t triangles = 524286;
    int32_t edges = 524286;
    int32_t boundary = 262144;   // boundary and hole slots
    int32_t rows = 262143;       // points-file rows that EngineIndex maps at first (it grows)
};

class TDtmSpatialIndex;
struct TDtmEdgeKeys;

class TDtm_Eng
{
public:
    explicit TDtm_Eng(IDtmMemo *memo = nullptr, const TDtmCapacity &capacity = TDtmCapacity());
    ~TDtm_Eng();
    TDtm_Eng(const TDtm_Eng &) = delete;
    TDtm_Eng &operator=(const TDtm_Eng &) = delete;

    const TDtmCapacity &Capacity() const { return m_capacity; }

    // --- fields, in the program's order -----------------------------------------------------
    int32_t LastTriangle = -1;
    IDtmMemo *Memo = nullptr;
    std::vector<double> Dist;
    std::vector<double> AngleSum;
    std::vector<uint8_t> SideFlag;
    std::vector<int32_t> Candidates;
    std::vector<int32_t> HoleEnds; // 1-based
    int32_t CandidateCount = 0;
    uint8_t Engine = 0;
    QString Switches;
    int32_t Draw3D = 1;
    int32_t ColourClasses = 15;
    std::vector<int32_t> SourceNumber; // 1-based per model point
    std::vector<int32_t> EngineIndex;  // 1-based per points-file row
    uint8_t Valid = 0;
    int32_t PointCount = 0;
    int32_t TriangleCount = 0;
    int32_t BoundaryCount = 0;
    int32_t EdgeCount = 0;
    int32_t HoleCount = 0;
    std::vector<TDtmEdge> Edges; // 1-based
    std::vector<TRpoint> Points; // slot 0 unused
    std::vector<TRpoint> Normals;
    std::vector<TRpoint> Boundary;
    std::vector<uint8_t> EdgeFlags; // 3 per triangle, triangle t at 3(t-1)
    std::vector<double> OtherLevels;
    std::vector<TTinTriangle> Triangles; // 1-based
    double SearchRadius = 50.0;
    double MinAngle = 0.0349065850398866;
    double ContourTextHeight = 3.0;
    double DrawingScale = 1000.0;
    QString Name;
    double GridStepX = 20.0, GridStepY = 20.0;
    double MainContourEvery = 5.0;
    double ContourInterval = 1.0;
    double VerticalScale = 1.0;
    double SectionTolerance = 1.0;
    int32_t SectionMethod = 0; // the method of the last ComputeSections
    double VolumeStep = 100.0;
    int32_t LabelDensity = 50;
    kelvast::IComKelvast *Cad = nullptr;
    IDtmPointsBook *PointsEditor = nullptr;
    IDtmSectionsList *SectionsList = nullptr;
    IDtmSectionEditor *SectionEditor = nullptr;
    IDtmAxis *VertexEditor = nullptr;

    // Hooks of the window that owns the engine. Error boxes (the text already translated);
    // letting pending window messages through; the pauses that keep a final memo visible.
    std::function<void(const QString &)> OnError;
    std::function<void()> OnProcessMessages;
    std::function<void(int milliseconds)> OnPause;
    // The prototype drawing a new drawing starts from (the executable's ".DIS").
    QString PrototypeDrawing;

    // --- data model and input ---------------------------------------------------------------
    void SetEngine(int value);
    void SetSwitches(const QString &text);
    void ClearConstraints();
    // False (with a message when the list is full) when nothing was added.
    bool AddEdge(int32_t a, int32_t b);
    bool BeginHole();
    bool AddHolePoint(const TRpoint &p);
    bool AddBoundaryPoint(const TRpoint &p);
    // Repeats the first boundary vertex after the last.
    void CloseBoundary();
    // The dialog's reading of the points file: row s admitted as the next model point, or
    // left out (its EngineIndex 0). False, with a message, past the capacities.
    // PrepareSourceRows first makes room for the file's rows: a book may hold more rows than
    // the model takes points, as long as its filters leave few enough.
    void PrepareSourceRows(int32_t rows);
    bool AddSourcePoint(int32_t row, const TRpoint &p);
    bool SkipSourceRow(int32_t row);
    void Triangulate();

    // --- triangulation ----------------------------------------------------------------------
    void TriangulateOwn();
    void TriangulateLibrary();

    // --- store and exchange -----------------------------------------------------------------
    bool SaveModel();
    bool LoadModel(uint8_t trianglesOnly);
    // After a triangles-only load and the points read again: the stored triangles stay only
    // when they still name the same points; otherwise they are dropped and Valid becomes 0.
    bool ConfirmStoredTriangles();
    // The last triangles-only load found a stored model with triangles whose points are not those
    // read again (the elevation limits or the boundary now set leave others): they were dropped.
    bool StoredModelOfOtherPoints() const { return m_storedOfOtherPoints; }
    bool WriteLandXml();
    QString ModelFileName() const;
    // A model stands in the engine: the last triangulation or load made one with at least one
    // triangle. Its save and every product need one.
    bool HasTriangles() const { return Valid != 0 && TriangleCount > 0; }
    // The model's points that are a corner of no triangle, those inside a hole apart: points a
    // triangulation left out of the model.
    int32_t PointsInNoTriangle() const;
    // The same points, by model number.
    std::vector<int32_t> PointsLeftOut() const;
    // Edges of the front the last own triangulation closed without a triangle because the third
    // point it found made an angle not above the minimum (it tries no other point).
    int32_t ThinEdgesClosed = 0;

    // --- queries ----------------------------------------------------------------------------
    int32_t FindTriangle(double x, double y);
    bool ElevationAt(TRpoint &point);
    bool SmoothElevationAt(TRpoint &point);
    TRpoint NormalAt(const TRpoint &point);
    void ComputeNormals();
    void Draw3DTriangles(bool coloured, bool newDrawing, bool numbering);
    // Sections, profile and axis levels store only what got ground from the model: a section
    // with fewer than two ground points, an origin off the model or a profile with no point
    // keeps what it held and is named in the result.
    TModelResult ComputeSections(int method);
    // The ground the model gives along a section's trace by `method` (0 across the triangles,
    // 1 the points within SectionTolerance, 2 the constraints), named by position, offsets from
    // the origin; left empty with fewer than two points.
    void SectionGround(const TDtmSectionRow &row, int method, foundation::TlistSezione &out);
    TModelResult ComputeProfile(const QString &name, double step, double precision);
    TModelResult ComputeAxisLevels(int32_t level);
    bool LineHitsModel(const TRpoint &A, const TRpoint &B, const TRpoint &C, TRpoint &hit);
    // The query indexes copy the triangles and their corners (elevations included); code that
    // edits either directly calls this.
    void TrianglesChanged();

    // --- the work a computation is given, against the model ---------------------------------
    // The stretches of the plan segment A-B (parameters 0..1, ascending, merged) that lie on
    // the model's triangles.
    std::vector<std::pair<double, double>> CoveredStretches(const TRpoint &A, const TRpoint &B);
    // The triangles whose plan box meets the box (x0, y0)-(x1, y1), ascending.
    std::vector<int32_t> TrianglesInBox(double x0, double y0, double x1, double y1);
    // The sections list's chosen sections: their traces, or their origins.
    TModelCoverage SectionsCoverage();
    TModelCoverage OriginsCoverage();
    // The vertex editor's axis where the profile of that step asks for elevations.
    TModelCoverage AxisCoverage(double step);
    // This model's surface on the other model, as the volumes between them measure it.
    TModelCoverage VolumeCoverage(TDtm_Eng &other);

    // --- contours ---------------------------------------------------------------------------
    void DrawContours(bool newDrawing, int kind, double minimumLevel, bool automaticMinimum);

    // --- grids ------------------------------------------------------------------------------
    // The ".grd" values and ".GR1" flags of the cubic surface; Name takes the extension ".grd".
    void BuildGrid();
    // Contour segments of the grid; false (the reason in memo line 2) when nothing was drawn.
    bool DrawSmoothContours(bool newDrawing, int kind, double minimumLevel, bool automaticMinimum);
    bool DrawGridMesh();

    // --- volumes ----------------------------------------------------------------------------
    // Cut and fill between this (design) model and another over the part of this model that
    // lies on the other; fill is negative, area the part measured, outsideArea the rest. False
    // when nothing was measured.
    bool ComputeVolumes(TDtm_Eng *other, int32_t drawMode, QStringList &listing, double &area, double &cut, double &fill,
                        double &meanDifference, double *outsideArea = nullptr);

    // --- colour maps ------------------------------------------------------------------------
    void DrawSlopeMap(bool newDrawing, int32_t classes, double minimum, double maximum);
    void DrawElevationMap(bool newDrawing, int32_t classes, double minimum, double maximum);
    void TriangleSlope(int32_t t, TRpoint &normal, TRpoint &slope) const;
    int32_t ColourClass(double value, double lowest, double highest) const;
    void DrawColourMap(bool newDrawing, const std::vector<double> &values, const QString &title, const std::vector<bool> &inRange);
    void DrawMapLegend(const TRpoint &lowCorner, const TRpoint &highCorner, double lowest, double highest, const QString &title);

    // Shared by the products.
    void SetMemo(int line, const QString &text);
    void MemoDone();
    void ProcessMessages();
    void ShowError(const QString &translatedText);
    bool CornersValid(int32_t t) const;
    uint8_t &EdgeFlag(int32_t t, int k) { return EdgeFlags[3 * static_cast<size_t>(t - 1) + k]; }
    uint8_t EdgeFlag(int32_t t, int k) const { return EdgeFlags[3 * static_cast<size_t>(t - 1) + k]; }

private:
    friend class TOwnTriangulation;
    bool capacityRefused(const QString &what);
    TDtmSpatialIndex &index(bool smooth);
    void drawBoundary();
    void FlagBoundaryEdges();
    void CutHoles();
    bool holeInteriorPoint(int k, double &x, double &y) const;
    bool runContours(bool newDrawing, int kind, double minimumLevel, bool automaticMinimum);
    void drawMap(bool newDrawing, int32_t classes, double minimum, double maximum, std::vector<double> &values, const QString &title);

    TDtmCapacity m_capacity;
    std::unique_ptr<TDtmSpatialIndex> m_index;
    std::unique_ptr<TDtmSpatialIndex> m_smoothIndex;
    // The constrained edges by their two points, for the duplicate check of AddEdge; rebuilt
    // when the list was replaced or no longer matches what was filed.
    std::unique_ptr<TDtmEdgeKeys> m_edgeKeys;
    void edgesReplaced();
    // The plain index's slot (block, entry) of the triangle ElevationAt found last.
    int64_t m_lastBlock = -1;
    int32_t m_lastEntry = -1;
    // Points of a triangles-only load, kept to check the points read again.
    std::vector<TRpoint> m_storedPoints;
    bool m_storedPending = false;
    bool m_storedOfOtherPoints = false;
};

// Whether the stored model beside `name` (its extension replaced by ".OBJDTM3D") holds at least
// one triangle: the file can be read and its triangle count is positive. A quick look that
// reads four bytes; LoadModel still judges the whole file.
bool ModelFileHasTriangles(const QString &name);

// Start and end slot (inclusive) of hole k (1-based) in Boundary.
void HoleSlots(const TDtm_Eng &e, int k, int32_t &first, int32_t &last);

} // namespace terrain
