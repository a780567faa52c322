// Grade lines and crossfall nodes without windows: the rows as their files keep them, the
// progressive margins, vertical-curve key points, the minimum vertical-curve radius, the frame
// of the profile drawing and the crossfall between nodes.
#pragma once

#include "alignment/core/curve_stradali.h"
#include "foundation/core/ListSezione.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace alignment {

// Neighbouring rows keep their progressives at least this far apart.
inline constexpr double kProgressiveMargin = 0.001;

// Whether progressive p lies within its neighbours' progressives less the margin; a missing
// neighbour sets no limit on its side.
bool ProgressiveInSequence(double p, std::optional<double> previous, std::optional<double> next);

// --- rows as stored ---------------------------------------------------------------------------
// A grid kept in a project file: "NUMERO" rows, one key per cell named heading + "@" + row.

// The room of a stored grid cell: a longer text is damage, cut to it when read.
inline constexpr int kStoredCellRoom = 255;

// The cell texts of the stored rows; a missing key reads "0", a missing count no rows. Texts
// beyond kStoredCellRoom are cut, and numbers that are no finite number kept as read; both are
// noted in the file's Damage() for the caller to show.
QList<QStringList> ReadStoredRows(foundation::TBigIniFile &ini, const QString &section, const QStringList &headings);
// Replaces the section by the rows; the count is written only when there are rows.
void WriteStoredRows(foundation::TBigIniFile &ini, const QString &section, const QStringList &headings,
                     const QList<QStringList> &rows);

// The grade lines file: one section per axis and layer.
QString GradeLineSection(const QString &axis, const QString &layer);
const QStringList &GradeLineHeadings(); // "No", "COMMENTO", "PROG", "QUOTA", "RAGGIO"
// Adds the stored vertices of a section to a layer list (comment, progressive, elevation,
// radius; flag set). A missing comment reads empty, a missing number 0; a vertex whose number is
// no finite number is left out and noted in the file's Damage().
void ReadGradeLine(foundation::TBigIniFile &ini, const QString &section, foundation::TlistSezione &list);

// What the stored grade line of an axis on a layer gives a section at its progressive: `exists`
// when the file holds a vertex of that line; `reached` with the level (vertical curves included)
// when the progressive lies within it. A section beyond its ends has no level on that layer, as
// saving the grade line writes it.
struct TStoredGradeLevel {
    bool exists = false;
    bool reached = false;
    double level = 0.0;
};
TStoredGradeLevel StoredGradeLevelAt(foundation::TBigIniFile &ini, const QString &axis, const QString &layer, double progressive);

// The crossfall nodes of an axis in the axes file.
QString CrossfallSection(const QString &axis);
const QStringList &CrossfallHeadings(); // "No", "TIPO NODO", "PROG", "Pend. sx", "Pend. dx"

// --- vertical curves ----------------------------------------------------------------------------

struct TCurveKeyPoints {
    TRpoint start, middle, end; // x progressive, y elevation (not scaled), z 0
};

// The curve at vertex a (1-based) of a grade line: start, middle and end; all three the vertex
// itself for an end vertex or a vertex without a curve. False for a vertex outside the line,
// a curve without room between its neighbours' curves, or an end that leaves the line.
bool CurveKeyPoints(const foundation::TlistSezione &line, int a, TCurveKeyPoints &points);

// The stopping distance on the axis for a grade at a progressive, and the speed there.
using TStoppingDistance = std::function<int(double grade, double progressive, int &speed)>;

struct TRadiusCheck {
    double minimum = 0.0; // 0 when it cannot be computed
    QString report;       // lines ended by CR LF
};

// The smallest admissible radius at vertex n of the stored rows (p, z of rows n - 1, n, n + 1)
// from the vehicle outline, the kinematic limit and the stopping sight distance, with its
// report.
TRadiusCheck MinimumCurveRadius(int n, double p0, double z0, double p1, double z1, double p2, double z2,
                                const TStoppingDistance &stopping);

// --- profile frame ---------------------------------------------------------------------------

struct TProfileFrame {
    double minProg = 1e300;
    double maxProg = -1e300;
    double minY = 1e300;
    double maxY = -1e300;
    void take(double x, double y);
    bool touched() const { return minProg <= maxProg && minY <= maxY; }
};

// The frame the drawing uses: an untouched frame becomes 0 to 100 by 0 to 5; ordinates are cut
// to whole numbers outwards by half a unit (toward zero), a frame thinner than half a unit gets
// one unit; progressives go to the nearest whole number half a unit outwards, halves to even.
TProfileFrame RoundedProfileFrame(TProfileFrame frame);

// --- crossfall ----------------------------------------------------------------------------

// The crossfall at x between nodes kept in progressive order (see the nodes editor).
TCrossfallEntry CrossfallAt(const std::vector<TCrossfallEntry> &nodes, double x);

struct TDefaultNode {
    int number = 0; // the node's place among the nodes, from 1
    TCrossfallEntry entry;
};

// The path's crossfall table as nodes: entries 2 m or less after the last kept one are left out;
// the nodes kept are numbered 1, 2, 3, ...
std::vector<TDefaultNode> DefaultCrossfallNodes(const std::vector<TCrossfallEntry> &table);

} // namespace alignment
