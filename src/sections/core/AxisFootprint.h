// What the sections of an axis occupy in plan and in space, as plain items that the axis
// sections window replays through the CAD server: the plan footprint of a road (slope ends,
// platform and pavement edges, cut/fill hachures, wall labels), the plan symbols of a network,
// the closed outline of a road, and the 3D road model (slope, platform and structure faces, the
// ground stitched to them and the axis line).
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "sections/core/SectionDrawing.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionRoadData.h"

#include <QString>
#include <functional>
#include <vector>

namespace sections {

// The axis point and unit normal at a progressive (normal already turned by the project's
// section orientation); false outside the axis.
using TAxisPointFn = std::function<bool(double progressive, foundation::TRpoint &point, foundation::TRpoint &normal)>;

// CAD layers of the plan footprint.
inline constexpr int kFootprintGroupLayer = 14;
inline constexpr int kFootprintFillLayer = 14;
inline constexpr int kFootprintCutLayer = 7;
inline constexpr int kFootprintPlatformLayer = 16;
inline constexpr int kFootprintPavementLayer = 13;
inline constexpr int kFootprintOutlineLayer = 29;
// CAD layers of the 3D model.
inline constexpr int kModelSlopeLayer = 32;
inline constexpr int kModelPlatformLayer = 33;
inline constexpr int kModelGroundLayer = 28;
inline constexpr int kModelAxisLayer = 27;

// One section as the footprint and the 3D model read it. Layers are (offset, level) pairs in
// order of offset, already trimmed to the section's clipping.
struct TFootprintSection {
    QString name;
    double progressive = 0.0;
    std::vector<foundation::TRpoint2D> project; // empty: the section has no project layer
    std::vector<foundation::TRpoint2D> ground;
    TSectionRoadData road;
    TClipping clipping;
    double axisLevel = 0.0;       // project level at the axis (3D model)
    double groundAxisLevel = 0.0; // ground level at the axis (3D model, viaduct and tunnel)
};

struct TFootprintResult {
    std::vector<TDrawItem> items; // what was drawn up to the end or the failure
    bool complete = false;
    // The translated failure with the section and its progressive; empty when complete.
    QString message;
};

// The rounding of the sample counts: halves go to the even neighbour.
double RoundHalfToEven(double x);

// The plan footprint of a road axis over its sections in order of progressive.
TFootprintResult RoadFootprint(const std::vector<TFootprintSection> &sections, const TAxisPointFn &axis, double planTextSize,
                               bool drawWalls);

// A structure to insert in plan at a section of a network axis.
struct TPlanSymbolAt {
    double progressive = 0.0;
    QString symbol;
    QString value;
};

// The library symbol `symbol` with its field "nome" showing `value` at the plan point, scaled by
// the plan text size and turned a right angle clockwise from the direction.
TDrawItem PlanSymbolItem(const QString &symbol, const QString &value, const foundation::TRpoint &point,
                         const foundation::TRpoint &direction, int layer, double planTextSize);

// The plan symbols of a network axis (rows numbered from 1 in the messages); a blank symbol
// name inserts nothing.
TFootprintResult NetworkFootprint(const std::vector<TPlanSymbolAt> &symbols, const TAxisPointFn &axis, double planTextSize);

// The closed outline round the placed project layers of the sections (plan points in order of
// offset): left ends from the first section to the last, then the right ends back. A section
// without project points is left out.
std::vector<foundation::TRpoint2D> FootprintOutline(const std::vector<std::vector<foundation::TRpoint2D>> &placedProjectLayers);

// The 3D road model: faces between consecutive sections in the group items, then the axis line
// (a Polyline3D item) when complete. `notMounted` is set when it stopped at a section without
// section kind (the message then is the translated "Errore  Sezione non montata").
struct TModelResult {
    std::vector<TDrawItem> items;
    std::vector<foundation::TRpoint> axisPoints;
    bool complete = false;
    bool notMounted = false;
    QString message;
};
TModelResult RoadModel3D(const std::vector<TFootprintSection> &sections, const TAxisPointFn &axis);

} // namespace sections
