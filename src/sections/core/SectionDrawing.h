// What the sections list and the section editor draw, as plain items: the windows replay them
// through the CAD server, and the computations (extent, reference line, marks) stay testable
// without one.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <vector>

namespace sections {

class TSectionsList;
class TSectionEditor;

enum class TDrawKind { Line, Text, Node, Circle, Arc3, Polygon, Hatch, Solid, Symbol, Dimension, Commands, GroupMove, Face3D, Circle3 };

// Line: (x1, y1) to (x2, y2). Text: at (x1, y1) with size, rotation (degrees) and opaque.
// Node: at (x1, y1) with number and size. Circle: centre (x1, y1), radius size. Arc3: through
// (x1, y1), (x2, y2), (x3, y3). Polygon: the outline of `points` (text size 1). Hatch: the
// outline of `points` on `layer`, filled on fillLayer with `pattern` at `step`. Solid: the
// filled four `points`. Symbol: the library symbol `text` at (x1, y1), scales sx, sy (1 unless
// set), rotation in radians, its field `field` showing `value` (none when empty). Dimension: the
// linear dimension from (x1, y1) to (x2, y2), its text `text` (prefix), the measured length with
// `decimals` digits and `suffix`, text height size, drawn `offset` away from the measured line,
// of the server's `dimensionKind`, unit scale. Commands: the command text the CAD server holds,
// executed with origin (x1, y1) and scales (x2, y2): number 0 plainly, 1 with the mirror flags
// mirrorX, mirrorY. GroupMove: the group opened last, selected by its head and moved from
// (x1, y1) to (x2, y2). Face3D: the unfilled 3D triangle or quadrilateral through `points3`.
// Circle3: the circle through (x1, y1), (x2, y2), (x3, y3). z is always 0 but in Face3D.
struct TDrawItem {
    TDrawKind kind = TDrawKind::Line;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    QString text;
    double size = 0.0;
    double rotation = 0.0;
    bool opaque = false;
    int number = 0;
    int layer = 0;
    double x3 = 0.0;
    double y3 = 0.0;
    std::vector<foundation::TRpoint2D> points;
    int fillLayer = 0;
    int pattern = 0;
    double step = 0.0;
    QString field;
    QString value;
    double sx = 1.0;
    double sy = 1.0;
    bool mirrorX = false;
    bool mirrorY = false;
    QString suffix;
    double offset = 0.0;
    int decimals = 3;
    int dimensionKind = 2;
    std::vector<foundation::TRpoint> points3;
};

// One named group of entities, opened with owner 0 on `layer`.
struct TGroupDrawing {
    QString name;
    int layer = 0;
    std::vector<TDrawItem> items;
};

// The plan trace of a section ("SEZIONE_TOPOG") on `layer`: a free section gets its line and
// its name at both ends along the trace; a section of an axis gets the lines to its children
// (layer 1), its name across the trace at the start, then the line.
TGroupDrawing TraceDrawing(const TSectionsList &list, const foundation::TSectionRecord &record, double textSize, int layer);

// The live drawing of the section editor ("TERRENO_TOPOG"): the current layer from the point
// rows, every other layer trimmed to the clipping, the base and reference lines, the title, the
// master section's meeting line and the clipping marks.
TGroupDrawing LayersDrawing(TSectionEditor &editor);

} // namespace sections
