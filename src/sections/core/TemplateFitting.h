// A road template fitted onto a section: the template as its window's fields hold it, the road
// data and project level of the section, the generated project layer, and what is computed and
// drawn from them (platform edges, surface levels, walls, median and service blocks).
#pragma once

#include "sections/core/RoadTemplate.h"
#include "sections/core/SectionDrawing.h"
#include "sections/core/SectionRoadData.h"

#include <array>
#include <vector>

namespace foundation {
class TlistSezione;
}

namespace sections {

// CAD layers of the template drawing.
inline constexpr int kTemplateOutlineLayer = 13;
inline constexpr int kTemplateBlockLayer = 15;
inline constexpr int kTemplateLineLayer = 16;

// The dimensions of the retaining wall of one side.
struct TWallGeometry {
    double height = 0.0;
    double depth = 0.0;         // foundation depth below ground (fill walls)
    double leanConcrete = 0.0;
    double third = 0.0;         // fill: drain width; cut: footing projection B1
    double headThickness = 0.0; // S
    double baseThickness = 0.0; // T = P x H + S
    double footingWidth = 0.0;
    double footingHeight = 0.0;
    double backFace = 0.0;      // length of the back face
};

class TTemplateFitting
{
public:
    TRoadTemplate tpl;
    TSectionRoadData road;
    double projectAxisLevel = 0.0;
    const foundation::TlistSezione *generated = nullptr; // the generated project layer
    double hatchStep = 0.1;
    // The backfill outlines behind the cut walls, left and right, as the cut side leaves them.
    std::array<std::vector<foundation::TRpoint2D>, 2> backfill;

    // ProjectAxisLevel less the median height when there is a median.
    double CarriagewayAxisLevel() const;
    // Half the median width.
    double MedianHalfWidth() const { return tpl.Value("SPARTITRAFFICO@") / 2.0; }
    // Width of the sidewalk of a side with its gutter, a(s).
    double SidewalkWidth(bool left) const;
    double LeftPlatformEdge() const { return platformEdge(true); }
    double RightPlatformEdge() const { return platformEdge(false); }
    double LeftSurfaceLevelAt(double x) const { return surfaceLevelAt(true, x); }
    double RightSurfaceLevelAt(double x) const { return surfaceLevelAt(false, x); }

    // Sides in fill and in cut by the kind of section.
    bool InFill(bool left) const;
    bool InCut(bool left) const;

    double FillImprovementWidth(double leftWidth, double rightWidth) const;
    double CutImprovementWidth(double leftWidth, double rightWidth) const;
    TWallGeometry WallGeometry(bool left) const;

private:
    double platformEdge(bool left) const;
    double surfaceLevelAt(bool left, double x) const;
};

// The guard-rail figure: a post 0.05 wide and 0.5 high whose outer face stands at `outerX`,
// reaching towards the road (`towards` +1 or -1 in offset), with its two rail bulges on the
// road-side face.
void AddGuardRail(std::vector<TDrawItem> &items, double outerX, double y0, int towards);
// The median's block, guard rails and box hatch.
std::vector<TDrawItem> DrawMedian(const TTemplateFitting &f);
// The blocks of the underground services placed on the generated layer.
std::vector<TDrawItem> DrawServiceBlocks(const TTemplateFitting &f);

// The part drawers of the template drawing, in the order the drawing runs them.
std::vector<TDrawItem> DrawPlatform(const TTemplateFitting &f, bool preview);
std::vector<TDrawItem> DrawCutGutter(const TTemplateFitting &f);
std::vector<TDrawItem> DrawEmbankmentGutter(const TTemplateFitting &f);
std::vector<TDrawItem> DrawCutWall(const TTemplateFitting &f);
std::vector<TDrawItem> DrawGabions(const TTemplateFitting &f);
std::vector<TDrawItem> DrawBackfill(const TTemplateFitting &f);
std::vector<TDrawItem> DrawEmbankmentWall(const TTemplateFitting &f);
std::vector<TDrawItem> DrawBermGuardRail(const TTemplateFitting &f);
std::vector<TDrawItem> DrawSidewalkGuardRails(const TTemplateFitting &f);

} // namespace sections
