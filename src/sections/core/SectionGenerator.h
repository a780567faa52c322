// The section generator: a road template fitted onto the ground of one cross section. It
// chooses the kind of section, builds the platform and the sides down (or up) to the ground,
// writes the decided values into the road data and explains every problem in its report.
#pragma once

#include "foundation/core/ListSezione.h"
#include "sections/core/TemplateFitting.h"

#include <QString>

namespace sections {

// Kinds of section (TSectionRoadData::SectionKind).
enum ESectionKind : int {
    kKindNone = 0,
    kKindFillBoth = 1,
    kKindCutRight = 2, // left in fill, right in cut
    kKindCutLeft = 3,  // left in cut, right in fill
    kKindCutBoth = 4,
    kKindViaduct = 5,
    kKindTunnel = 6,
};

// Side codes as the generator uses them: right 0, left 1.
inline constexpr int kSideRight = 0;
inline constexpr int kSideLeft = 1;

// While a deck or a tunnel is generated or drawn, its own sidewalks (and in a tunnel its
// shoulders) stand in for the template's, and sidewalks follow the crossfall. The template's
// values are put back when this goes out of scope.
class TStructureValues
{
public:
    TStructureValues(TRoadTemplate &t, bool tunnel);
    ~TStructureValues();
    TStructureValues(const TStructureValues &) = delete;
    TStructureValues &operator=(const TStructureValues &) = delete;

private:
    TRoadTemplate &m_tpl;
    TRoadTemplate m_saved;
};

class TSectionGenerator : public TTemplateFitting
{
public:
    TSectionGenerator();
    TSectionGenerator(const TSectionGenerator &) = delete;
    TSectionGenerator &operator=(const TSectionGenerator &) = delete;

    // The template in force and its number in the archive (0 or less: none).
    int templateNumber = 0;
    // Generating on the synthetic flat ground to show the template while it is edited.
    bool previewMode = false;

    // The section to fit: its ground (not owned, may be null), a copy of its road data and
    // the project level at the axis.
    void SetMountContext(const foundation::TlistSezione *ground, const TSectionRoadData &roadData, double axisLevel);
    // In preview mode: the flat ground at 100 and preview road data.
    void SetPreviewContext();
    // In preview mode: the axis level that makes the kind of the page shown.
    enum class EPreviewPage { Fill, Cut, Viaduct, Tunnel };
    void SetPreviewAxisLevel(EPreviewPage page);

    // One run. True when every side succeeded, so the template may be drawn; the points made
    // stay in GeneratedLayer() either way.
    bool GenerateSection();
    int ClassifySection();
    bool GenerateByKind(int kind);
    bool GenerateEmbankmentSide(int side);
    // One side in cut: gutter, the rising slope with its benches, a wall or gabions at the
    // foot when the criterion asks for one or the slope cannot reach the ground, the ditch at
    // the top and the backfill excavation behind the wall.
    bool GenerateCutSide(int side);
    // The whole section on a deck or in a tunnel: the riding surface with its kerbs and median,
    // the sidewalks (and, in a tunnel, the shoulders) of the structure in place of the
    // template's own.
    bool GenerateViaduct();
    bool GenerateTunnel();
    void AddProjectPoint(int side, double elevation, double offset);
    // The wall records of the sides that received a wall (kind as generated).
    void BuildWallData(int kind);
    // The record of the toe wall of a side in fill.
    void BuildEmbankmentWallData(int side);
    // The record of the retaining wall (or gabions) of a side in cut.
    void BuildCutWallData(int side);

    const foundation::TlistSezione &GeneratedLayer() const { return m_generatedLayer; }
    const foundation::TlistSezione *GroundLayer() const { return m_ground; }
    const foundation::TlistSezione &PreviewGround() const { return m_previewGround; }
    const QString &GenerationReport() const { return m_report; }
    const TSectionWallData &WallData() const { return m_wallData; }

private:
    // The part of one side from the axis to the platform edge.
    void platformPart(int side);
    double levelAt(int side, double u) const;
    bool sidewalkExists(int side) const;
    // The rising cut slope from (u, z) met with the ground into m_slopeLine; k the index of the
    // point that holds the meeting point. Returns the crossing result (0 met, 1 carried to the
    // end of the surveyed ground, -1 no ground).
    int buildCutSlope(int side, double u, double z, int &k);
    // The excavation behind a cut wall; wallStored tells whether the wall's points are already
    // in the generated layer.
    void cutBackfill(int side, int &k, bool wallStored);
    bool generateStructure(bool tunnel);
    void addLine(const QString &translated);

    const foundation::TlistSezione *m_ground = nullptr;
    foundation::TlistSezione m_generatedLayer;
    foundation::TlistSezione m_previewGround;
    foundation::ArrayDinamicoRpoint m_slopeLine;
    QString m_report;
    TSectionWallData m_wallData;
};

} // namespace sections
