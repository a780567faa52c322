// The computations behind the curve design dialogs and commands of the vertex editor: the
// circular segments of a compound curve (one radius, or a spiral of arcs driven at a changing
// speed on a ramp), the clothoid of a speed-change ramp, and the vertices that replace the
// tangents of a compound curve.
#pragma once

#include "alignment/core/VertexTable.h"
#include "alignment/core/curve_stradali.h"

#include <QString>
#include <vector>

namespace alignment {

struct TCurveSegment {
    double angle = 0.0;     // radians
    double radius = 0.0;    // m
    double speed = 0.0;     // km/h, 0 when the segment has none of its own
    double crossfall = 0.0; // percent
};

// Quarter turns while more than 0.9 pi is left (at most three), then the rest when above 1e-4.
std::vector<TCurveSegment> FixedRadiusSegments(double deviation, double radius);

// The speed change of a ramp: its length (m) and acceleration (m/s^2, negative when slowing).
struct TRamp {
    int length = -1;
    double acceleration = 0.0;
};
// Speeds rounded to integers; a ramp run "in verso opposto" changes from the final speed to the
// initial one. The grade is in percent, positive uphill.
TRamp RampOf(double initialSpeed, double finalSpeed, double gradePercent, bool opposite);

// The spiral of arcs of two seconds of travel each along the ramp, then the arc at the final
// speed over what is left of the deviation. Raises ECurveStradali with the translated message
// when the ramp, a radius, a speed or the spiral cannot be made, or the deviation is too small.
std::vector<TCurveSegment> SpiralSegments(double initialSpeed, double finalSpeed, bool opposite, const TRamp &ramp,
                                          double deviation, int roadCategory);

// The clothoid of a ramp: the exponent from the ratio of the speeds and the parameter (rounded)
// for the ramp's length and the design's radius, written into the design. False when a speed is
// missing; raises ECurveStradali (message with a trailing blank) for a ramp that cannot be made.
bool RampClothoid(double initialSpeed, double finalSpeed, const TRamp &ramp, TClothoidDesign &design);

// A vertex to insert into the table.
struct TNewVertex {
    QString name;
    double radius = 0.0;
    double speed = 0.0;
    double curveCrossfall = 0.0;
    double straightCrossfall = 0.0;
    double halfWidth = 0.0;
    double widening = 0.0;
    int type = 0;
};

// The vertices of a compound curve, from the vertex points of its segments and the point on the
// exit tangent. A segment without a speed of its own takes VMIN and the base crossfall, or the
// standard's crossfall and speed when its radius is at least Rmin. Raises ETerravox
// "Attributi non definiti o non corretti" when such a segment finds no VMIN, before anything is
// returned.
std::vector<TNewVertex> CompoundCurveRows(const std::vector<TCurveSegment> &segments, const std::vector<TRpoint> &points,
                                          const TVertexAxisAttributes &attributes);

// The vertex of an arc on a chord: a literal point with the radius and the axis's defaults.
TNewVertex ChordArcRow(TRpoint vertex, double radius, const TVertexAxisAttributes &attributes);

} // namespace alignment
