// One survey traverse without its window: the vertex rows (the cell texts its grid and its file
// section hold), the fixed data at both ends, the compensation switches, the computation of
// vertex angles, azimuths and coordinates with the angular, linear and elevation misclosures,
// the stations update, the listing and the traverse's section of the traverses file.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/SurveyRecords.h"
#include "foundation/core/math_topo.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace survey {

class TStationList;

// What the drawing of a traverse takes from the project's ".TOP".
struct TTraverseDrawSettings {
    std::int32_t stationLayer = 0; // layer of point code 1
    std::int32_t vertexLayer = 0;  // layer of point code 3
    double symbolScale = 2.0;
};
// Read beside the traverses file (the same name with ".TOP"); defaults without one.
TTraverseDrawSettings ReadTraverseDrawSettings(const QString &traversesFile);

enum TTraverseColumn : int {
    tvcNumber = 0, tvcVertex, tvcBackDistance, tvcBackReading, tvcForwardDistance, tvcForwardReading,
    tvcVertexAngle, tvcAzimuth, tvcBackDZ, tvcForwardDZ, kTraverseColumns
};

// "No", "Vertice", "Distanza Ind", ... : the grid's headers, also the prefixes of the cell keys.
const std::array<QString, kTraverseColumns> &TraverseColumnHeaders();

// One vertex row as the computation reads and writes it.
struct TVERTPOLIGGrid {
    std::int32_t number = 0;
    QString vertex;
    double backDistance = 0.0;    // horizontal, to the previous vertex
    double backReading = 0.0;     // horizontal reading on the previous vertex, gon
    double forwardDistance = 0.0; // horizontal, to the next vertex
    double forwardReading = 0.0;  // horizontal reading on the next vertex, gon
    double vertexAngle = 0.0;     // computed
    double azimuth = 0.0;         // computed: the leg from this vertex to the next
    double backDZ = 0.0;          // height of the previous vertex above this one
    double forwardDZ = 0.0;       // height of the next vertex above this one
};

// The fixed data at one end of the traverse.
struct TTraverseEnd {
    double E = 0.0, N = 0.0, Q = 0.0;
    double azimuth = 0.0;   // station orientation: direction azimuth = reading + this
    bool fromPoint = false; // orientation computed from a point of known position
    QString pointName;
    double orE = 0.0, orN = 0.0;
    double reading = 0.0; // horizontal reading on that point
};

struct TTraverseCompensation {
    bool angular = false;
    bool linear = false;
    bool elevation = false;
};

struct TTraversePoint {
    double E = 0.0, N = 0.0, Q = 0.0;
};

using TTraverseCells = std::array<QString, kTraverseColumns>;

class TTraverse
{
public:
    TTraverse();

    // --- rows (1-based; the header is not stored) ---
    int VertexCount() const { return static_cast<int>(m_rows.size()); }
    const QString &Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    // A zeroed record outside 1..n; unreadable numbers read as 0.
    TVERTPOLIGGrid GetRow(int row) const;
    void SetRow(int row, const TVERTPOLIGGrid &record);
    // Adds an empty row after `after` (0 = at the top) and renumbers; returns its number.
    int InsertRowAfter(int after);
    void DeleteRows(int first, int last);
    void Clear();

    // --- fixed data ---
    TTraverseEnd start;
    TTraverseEnd end;
    TTraverseCompensation compensation;

    // --- computation ---
    // Closed when the first and the last row name the same vertex once blanks are trimmed
    // (letter case counts).
    bool IsClosedTraverse() const;
    // Distinct vertices: n - 1 when closed, n when open.
    int DistinctVertices() const;
    // Length along the traverse from vertex 1 to vertex i; 0 before the legs are known.
    double CumulativeLength(int i) const;

    bool PrepareTraverse();
    bool AngularMisclosure(double &e);
    bool ComputeVertexCoordinates(double e, double dE, double dN, double dz);
    void LinearMisclosure(double &dE, double &dN);
    double ElevationMisclosure();
    // The whole computation; the misclosures are kept as shown (ErrorAng etc.).
    bool ComputeTraverse();

    bool HasCoordinates() const { return !m_points.empty(); }
    // P[i], i = 1..n; zeros outside.
    TTraversePoint Point(int i) const;
    const QString &StateText() const { return m_state; }
    double ErrorAng() const { return m_errorAng; }
    double ErrorLinear() const { return m_errorLinear; }
    double ErrorQuota() const { return m_errorQuota; }
    double ErrorE() const { return m_dE; }
    double ErrorN() const { return m_dN; }
    // Forgets the computed coordinates, legs, misclosures and state text.
    void ClearComputed();

    // Writes the computed positions and orientations of the traverse's stations into the list,
    // with e the angular misclosure as shown; vertices that are no station are skipped.
    void StoreStationsFromTraverse(TStationList &stations, double e) const;
    // The lines of the listing of the traverse; its title is ListingTitle(name).
    QStringList ListingLines(const QString &name) const;
    static QString ListingTitle(const QString &name);
    // The listing's line that names the traverse.
    static QString ListingHeading(const QString &name);
    // Plan length of the computed polyline.
    double PlanLength() const;

    // --- file ---
    static QString SectionName(const QString &name) { return QStringLiteral("VERTICI@") + name; }
    // Reads the traverse's section; missing keys give their defaults.
    void Load(foundation::TBigIniFile &file, const QString &name);
    // Erases the traverse's section and writes switches, constraints and cells.
    void Save(foundation::TBigIniFile &file, const QString &name) const;

    // The editor's save: the traverse's section is always written whole; only when the current
    // rows compute are the stations updated (then saved, when a list is given) and the listing
    // stored beside the traverses file. False when nothing but the section was written.
    // `saveStations` writes the list (the stations window also saves its points book); without
    // it the list is saved alone.
    bool SaveTraverse(foundation::TBigIniFile &file, const QString &name, TStationList *stations,
                      const std::function<void()> &saveStations = {});

    // --- drawing ---
    // Computes the traverse and draws it as one group "POLIGONALE_TOPOGRAFICA" (legs, vertex
    // symbols, orientation lines), every point through `roto`; the old group is erased first.
    // Returns the new group (0 when none); when the computation fails nothing is drawn or erased
    // and `previous` comes back.
    std::int32_t DrawTraverse(kelvast::IComKelvast &cad, const TTraverseDrawSettings &settings,
                              const foundation::TMatriceRotoTrasla &roto, std::int32_t previous, bool live, bool eraseOnly);

    // --- reading from the survey ---
    // What the traverse asks of the readings book: the readings of a station (none when it
    // has no book).
    using TReadingsOf = std::function<QList<foundation::TSurveyReading>(const foundation::TSurveyStation &)>;
    // Fills the end points and every row's measurements from the stations list and the
    // station's readings; the vertex angles and azimuths are zeroed. Returns false with fewer
    // than three rows (nothing changed). `missing` receives the vertices that are no station:
    // they get zero measurements.
    bool ReadTraverseFromSurvey(const TStationList &stations, const TReadingsOf &readingsOf, QStringList &missing);

    // The row whose computed point has the smallest |x - E| + |y - N| (the first of equal
    // sums); 0 unless every row has computed coordinates.
    int NearestVertex(double x, double y) const;

private:
    void computeOrientation(TTraverseEnd &end) const;

    std::vector<TTraverseCells> m_rows;
    std::vector<TTraversePoint> m_points; // index 0 = vertex 1
    std::vector<double> m_legs;           // D[1..n-1] at 0..n-2
    std::vector<double> m_heights;        // H[1..n] at 0..n-1
    std::vector<double> m_azimuths;       // the azimuth cells as computed, row i at i - 1
    std::vector<double> m_vertexAngles;   // the vertex angle cells likewise
    std::vector<TTraversePoint> m_workPoints;
    QString m_state;
    double m_errorAng = 0.0, m_errorLinear = 0.0, m_errorQuota = 0.0;
    double m_dE = 0.0, m_dN = 0.0;
};

} // namespace survey
