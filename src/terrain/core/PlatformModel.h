// A 3D platform (yard, pad, junction) given by a closed outline of 3D vertices, turned into a
// terrain model: the outline alone, or the outline with cut and fill slopes of a given gradient
// running from every vertex to a support terrain model.
#pragma once

#include "terrain/core/dtm_eng.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace foundation {
class TPolygonIndex;
}

namespace terrain {

// Kinds of outline vertex.
enum : uint8_t {
    kVertexUnclassified = 0,
    kVertexStraight = 1,     // straight, or inserted to densify an edge
    kVertexConcave = 2,
    kVertexConvex = 3,
    kVertexBeforeConcave = 4, // inserted on the edge that ends at a concave corner
    kVertexAfterConcave = 5,  // inserted on the edge that starts at a concave corner
};

struct TDatoVerticePoligono {
    double x = 0, y = 0, z = 0;
    int32_t toeCount = 0;
    uint8_t kind = kVertexUnclassified;
    std::array<int32_t, 100> toes{}; // 0-based indices into TmodelloPoligonoDTM::ToePoints
    // The vertex lies on the support model: its slope has no height and meets the ground where
    // it starts (no toe of its own, the vertex bounds the model itself).
    bool onGround = false;
};

// Vertex i (1-based) is entry i - 1.
using TarrayDatiVerticiPoligono = std::vector<TDatoVerticePoligono>;

class TmodelloPoligonoDTM : public TDtm_Eng
{
public:
    TmodelloPoligonoDTM(IDtmMemo *memo, kelvast::IComKelvast *cad, const QString &fileName,
                        const TDtmCapacity &capacity = TDtmCapacity());
    ~TmodelloPoligonoDTM();

    // +1 when the outline runs counter-clockwise (interior on the left of its edges).
    int32_t Orientation = 1;
    TarrayDatiVerticiPoligono Outline;
    std::vector<TRpoint> ToePoints; // entry k - 1 belongs to vertex k once computed

    // Mode 0 without slopes, 1 with slopes on the (triangulated) support model; slope is rise
    // over run of the slope faces, step the densification step along the outline. False for
    // fewer than three vertices or a failed triangulation; raises ETerravox on a vertex whose
    // slope cannot be formed, on a missing support model or on a bad step.
    bool Build(uint8_t mode, TDtm_Eng *support, double slope, double step);
    // The build in two steps, so that the slopes can be judged before anything is triangulated:
    // PrepareBuild (same arguments and failures as Build) finds the toes on the support model,
    // SlopeCoverage says how many vertices' slopes found none, CompleteBuild triangulates.
    bool PrepareBuild(uint8_t mode, TDtm_Eng *support, double slope, double step);
    TModelCoverage SlopeCoverage() const;
    bool CompleteBuild();
    // The built outline's edges (layer 0) and the line from each vertex to each of its toes
    // (layer 1), as one group of the drawing: its head (0 when nothing was drawn), which erases
    // it when a later build replaces what it shows.
    int32_t DrawOutline();

    // Steps of the build.
    void FindOrientation();
    uint8_t VertexKind(int32_t i) const;
    void ComputeToes(double slope);
    // The point one metre out from vertex i (1-based) along the meeting line of its two slope
    // planes, at the elevation of that line. False when a plane cannot be formed.
    bool ToePoint(int32_t i, double slope, TRpoint &toe) const;
    void ProjectToes(TDtm_Eng *support);
    void ShareCornerToes();
    int32_t PrevIndex(int32_t i) const;
    int32_t NextIndex(int32_t i) const;
    bool IsOwnToeVertex(int32_t i) const;

private:
    int32_t vertexCount() const { return static_cast<int32_t>(Outline.size()); }
    const TDatoVerticePoligono &vertex(int32_t i) const { return Outline[static_cast<size_t>(i - 1)]; }
    TDatoVerticePoligono &vertex(int32_t i) { return Outline[static_cast<size_t>(i - 1)]; }
    void insertConcaveFeet();
    void densify(double step);
    void copyOutlineToPoints();
    void addModelPointsAndConstraints();

    bool m_prepared = false, m_withSlopes = false;
    // The outline closed by its first vertex again, for the inside tests.
    std::vector<TRpoint> m_ring;
    std::unique_ptr<foundation::TPolygonIndex> m_ringIndex;
};

} // namespace terrain
