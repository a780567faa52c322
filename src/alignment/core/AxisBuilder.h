// Turns the vertices of an axis into the chain of its elements: straights, circular arcs with
// their entry and exit clothoids, flex clothoids between opposite bends and continuity
// clothoids between bends the same way. The CAD server answers the circular fillets; the
// messages go to whoever runs the computation.
#pragma once

#include "alignment/core/VertexTable.h"

#include <QString>
#include <functional>
#include <vector>

namespace alignment {

class TArco;
class TPercors;

// The circular fillet of radius R between the lines p1-v and v-p2: the tangent points on the
// first and second line, the arc's middle point and its centre.
struct TFillet {
    TRpoint t1, middle, t2, centre;
    bool exists = false;
};

struct TAxisBuildServices {
    // Raises when the server call fails; answers whether a fillet of that radius fits.
    std::function<bool(TRpoint p1, TRpoint v, TRpoint p2, double radius, TFillet &fillet)> fillet;
    // A construction line of a continuity clothoid (layer 3).
    std::function<void(TRpoint a, TRpoint b)> constructionLine;
    // A message of the computation. `onlyOnScreen` marks those the editor shows only while it is
    // on screen.
    std::function<void(const QString &text, bool onlyOnScreen)> message;
    // The plan point of a vertex name (the origin when the name is found nowhere).
    std::function<TRpoint(const QString &name)> pointOfName;
};

struct TAxisExtents {
    double maxEast = -1e100, minEast = 1e100, maxNorth = -1e100, minNorth = 1e100;
};

class TAxisBuilder
{
public:
    TAxisBuilder(TVertexTable &table, TPercors &path, const TAxisBuildServices &services);

    // Rebuilds the path from the vertices, writing the flex and continuity solutions into the
    // table, and widens the extents to every vertex. Nothing without vertices. False when a flex
    // or continuity transition was refused before building (the path is then unchanged).
    // Raises ETerravox when a flex or continuity cannot be generated after the first build.
    bool ComputePath(const TVertexAxisAttributes &attributes, std::int32_t axisKind, TAxisExtents &extents);

    // The plan point of every row, as the last computation left it (row 0 unused).
    const std::vector<TRpoint> &Points() const { return m_points; }
    // The arc built at each vertex row by the last computation (owned by the path), or null.
    TArco *ArcOfRow(int row) const;

private:
    struct TTransition {
        TRpoint origin, directionPoint;
        TRpoint arcSide1, arcSide2; // on vertex k's arc, on vertex k+2's arc
        double parameter = 0.0, firstRadius = 0.0, secondRadius = 0.0;
        std::int32_t kind = 0;
        bool order = false;
    };

    void BuildElements(const TVertexAxisAttributes &attributes);
    void flexPass(int k);
    void continuityPass(int k);
    TRpoint P(int k) const;
    void say(const QString &text, bool onlyOnScreen = false) const;

    TVertexTable &m_table;
    TPercors &m_path;
    const TAxisBuildServices &m_services;
    std::vector<TRpoint> m_points;
    std::vector<TTransition> m_transitions;
    std::vector<TArco *> m_arcs;
};

// Middle point and angles of the arc of the circle about `centre` from `start` to `end`; false
// (outputs 0) when the ends are closer than 0.1 or the radius is below 1.
bool ArcThroughEnds(TRpoint centre, TRpoint start, TRpoint end, bool leftTurn, TRpoint &middle, double &startAngle,
                    double &sweep);

} // namespace alignment
