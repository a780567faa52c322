// What the terrain model dialog puts into its engine, without a window: the project's terrain
// settings (".TOP" sections "DTM" and "CURVE"), the survey points read from the points file, and
// the constraints of the edges and boundary editors and of the contours list.
#pragma once

#include "terrain/core/dtm_eng.h"

#include <QString>
#include <functional>

namespace foundation {
class IPointsBook;
}

namespace terrain {

class IContoursList;
class IContourVertices;

// The ".TOP" section "DTM" as the dialog's controls hold it: the texts of the real edits, the
// indexes of the lists, the checks.
struct TDtmSettings {
    QString radius = QStringLiteral("1000.0");          // RAGGIO@
    int angleTenths = 10;                                 // ANGOLO@
    QString minElevation = QStringLiteral("-10000");     // QUOTAPMIN@
    QString maxElevation = QStringLiteral("10000.000");  // QUOTAPMAX@
    QString gridDx = QStringLiteral("10.000");           // DELTAX@
    QString gridDy = QStringLiteral("10.000");           // DELTAY@
    QString verticalScale = QStringLiteral("1.000");     // SCALAZ@
    int contourKind = 1;                                  // TIPOCURVE@
    bool automaticMinimum = true;                         // FLAGQUOTAMINIMACURVE@
    double minimumContour = 0.0;                          // QUOTAMINIMACURVE@
    bool draw3D = true;                                   // FLAGCURVE3D@
    int sectionMethod = 0;                                // FLAGCALCOLOSEZ@
    double sectionTolerance = 1.0;                        // TOLLSEZPQ@
    bool numberTriangles = false;                         // NUMERAZIONETRIANGOLI@
    double slopeMin = 0.0, slopeMax = 100.0;              // MAP_PENDMIN@, MAP_PENDMAX@
    int slopeLevels = 6;                                  // MAP_LIVELLIPEND@
    double elevationMin = -1000.0, elevationMax = 1000.0; // MAP_QUOTAMIN@, MAP_QUOTAMAX@
    int elevationLevels = 16;                             // MAP_LIVELLIQUOTE@
    int engine = 0;                                       // TIPOMOTOREDTM@
};

// Reads the section "DTM" with its defaults.
TDtmSettings ReadDtmSettings(const QString &topFile);
// Rewrites the section "DTM" whole, in its order; the rest of the file stays. EInOutError when the
// file cannot be written (it keeps what it held).
void WriteDtmSettings(const QString &topFile, const TDtmSettings &settings);
// The section "CURVE" straight into the engine's parameters (never written).
void ReadContourSettings(const QString &topFile, TDtm_Eng &engine);

// The project's settings file beside a points file or a model base: the same base, ".TOP".
QString SettingsFileOf(const QString &inputPath);

// The constrained edges editor as the dialog reads it: its rows and their points-book rows.
class IDtmEdgeRows
{
public:
    virtual ~IDtmEdgeRows() = default;
    virtual int EdgeCount() const = 0;
    virtual bool EdgePointRows(int i, int &startRow, int &endRow) const = 0;
};

// The boundary editor as the dialog reads it.
class IDtmBoundaryRows
{
public:
    virtual ~IDtmBoundaryRows() = default;
    virtual int VertexCount() const = 0;
    virtual bool VertexPointRow(int i, int &row) const = 0;
    virtual void VertexPoint(int i, double &E, double &N, double &Q) const = 0;
};

// The elevation filter: lowest < Q <= highest.
inline bool AcceptsElevation(double q, double lowest, double highest)
{
    return lowest < q && q <= highest;
}

struct TDtmPointsFilter {
    double lowest = -10000.0;
    double highest = 10000.0;
    // The polygon points are taken inside of (on an edge counts as inside); fewer than three
    // vertices take every point. Open: the reader closes it.
    std::vector<TRpoint> polygon;
};

// The filter polygon of a load: the boundary editor's vertices found in the points book (a vertex
// missing from it is left out), or, without the editor, the engine's stored boundary.
std::vector<TRpoint> DtmFilterPolygon(const TDtm_Eng &engine, const IDtmBoundaryRows *boundary);

// What a reading of the points file came to.
struct TDtmPointsRead {
    bool loaded = false;   // the admitted points are the engine's points
    bool tooMany = false;  // more points passed the filters than the model takes: none was kept
    int32_t records = 0;   // points in the file
    int32_t admitted = 0;  // of them, those that passed the filters
    QString message;       // why not loaded (translated)
    explicit operator bool() const { return loaded; }
};

// Reads the points file (records of 7 lines: number, name, E, N, elevation, code, description)
// into the engine: code "2D" (trimmed, any case), elevations outside the filter and points outside
// the polygon are left out; a record cut off by the end of the file is no point. A file that
// cannot be read, or more admitted points than the model's capacity, leaves the engine without
// points, the message saying why: a model is made of all the points the filters admit or of none.
TDtmPointsRead LoadDtmPoints(TDtm_Eng &engine, const QString &pointsFile, const TDtmPointsFilter &filter);

// Where the constraint messages go (modal error boxes in the dialog); the load goes on after each.
using TDtmErrorSink = std::function<void(const QString &message)>;

// The engine's constraints from the editors, in the dialog's order: edges, boundary, breaklines
// and holes. Nothing at all without both the edges and the boundary editor; contours only with
// both the list and its vertices editor, bound to contoursFile.
void LoadDtmConstraints(TDtm_Eng &engine, const IDtmEdgeRows *edges, const IDtmBoundaryRows *boundary, IContoursList *contours,
                        IContourVertices *vertices, foundation::IPointsBook *book, const QString &contoursFile,
                        const TDtmErrorSink &error);

} // namespace terrain
