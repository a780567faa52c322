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
    void AddProjectPoint(int side, double elevation, double offset);
    // The wall records of the sides that received a wall (kind as generated).
    void BuildWallData(int kind);
    // The record of the toe wall of a side in fill.
    void BuildEmbankmentWallData(int side);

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
    bool notAvailable(const char *member);
    void addLine(const QString &translated);

    const foundation::TlistSezione *m_ground = nullptr;
    foundation::TlistSezione m_generatedLayer;
    foundation::TlistSezione m_previewGround;
    foundation::ArrayDinamicoRpoint m_slopeLine;
    QString m_report;
    TSectionWallData m_wallData;
};

} // namespace sections
