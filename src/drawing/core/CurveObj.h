// Working objects for circles, arcs and ellipses in plan: projections, tangents, intersections
// and the special points that snapping, selection and trimming ask for.
#pragma once

#include "drawing/core/BrevArray.h"
#include "foundation/core/TOPOGTYPES.h"

#include <cstdint>
#include <vector>

namespace drawing {

using foundation::TRpoint;

// Values below this are taken as zero (parallel, zero length, on the arc's end).
inline constexpr double kCurveEpsilon = 1e-10;

// One circle or arc in plan. A full circle is given with start 0 and sweep 2 pi.
class Tcerchio
{
public:
    // Implicit equation x^2 + y^2 + D x + E y + F = 0.
    double D = 0.0;
    double E = 0.0;
    double F = 0.0;
    double radius = 0.0;
    double start = 0.0; // radians, counter-clockwise from the x axis
    double sweep = 0.0; // counter-clockwise extent, radians
    double cx = 0.0;
    double cy = 0.0;
    bool arc = false;

    // Stores the circle and reduces the start into (-2 pi, 2 pi). False (nothing stored) for
    // a non-finite value.
    bool SetCircle(bool isArc, double centreX, double centreY, double r, double startAngle,
                   double sweepAngle);

    // Moves (x, y) to its projection on the circle; angle in (0, 2 pi]; true when on the arc.
    bool ProjectPoint(double &x, double &y, double &angle) const;

    // Plan distance from (x, y) to its projection, or -1 when the projection is off the arc.
    double DistanceToArc(double &px, double &py, double x, double y, double &angleFromStart) const;

    // The two points where the lines through `outside` touch the circle; false when the point
    // lies inside the circle.
    bool TangentPoints(TRpoint &first, const TRpoint &outside, TRpoint &second) const;

    // Of the two tangent points from `outside`, the one nearer the pick.
    bool TangentPointNearPick(TRpoint &result, const TRpoint &pick, const TRpoint &outside) const;

    // Points of line PQ (segment unless infiniteLine) on the arc: 0, 1 or 2. Outputs beyond the
    // count are left as they were.
    int IntersectLine(TRpoint &first, const TRpoint &P, const TRpoint &Q, TRpoint &second,
                      bool infiniteLine) const;

    // As IntersectLine on the segment, points ordered by their angle from the start.
    int IntersectLineSorted(double &angle1, double &angle2, TRpoint &first, TRpoint &second,
                            const TRpoint &P, const TRpoint &Q) const;

    // Crossings of the two circles that lie on this object's arc.
    int IntersectCircle(const Tcerchio &other, TRpoint &first, TRpoint &second) const;

    // Crossings with another arc with their angles from the start on this arc (angle1, angle2,
    // ascending with the points) and on the other arc (otherAngle1 <= otherAngle2).
    int IntersectArc(const Tcerchio &other, TRpoint &first, TRpoint &second, double &angle1,
                     double &angle2, double &otherAngle1, double &otherAngle2) const;

    // True when a side of the axis-parallel rectangle meets the arc.
    bool CrossesRectangle(double x1, double y1, double x2, double y2) const;

    // The nearer end of the arc replaces (x, y); false for a full circle.
    bool NearestEndPoint(double &x, double &y) const;

    // The point at half the sweep; false for a full circle.
    bool MidPoint(double &x, double &y) const;

private:
    double angleFromStart(double x, double y) const;
};

// Direction of (x, y) seen from the circle's centre, in (0, 2 pi].
double AngleOnCircle(const Tcerchio &circle, double x, double y);

// Counter-clockwise turn from `from` to `to`, in [0, 2 pi).
double PositiveAngleDifference(const Tcerchio &circle, double from, double to);

// The ellipse through five points in plan, with its axes and a closed outline.
class TEllisse
{
public:
    TEllisse();

    TVBDblMAT system;      // one row (x^2, x y, y^2, x, y) per point
    TVBDblArray coefficients; // A, B, C, D, E of A x^2 + B x y + C y^2 + D x + E y + 1 = 0
    double minX = 1e100;
    double maxX = -1e100;
    std::int32_t outlineSize = 200;
    double centreX = 0.0;
    double centreY = 0.0;
    double semiAxisA = 0.0; // along the axis direction
    double semiAxisB = 0.0; // across it
    double axisCos = 1.0;
    double axisSin = 0.0;
    std::vector<TRpoint> outline;

    // Row i - 1 of the system; raises the matrix range error outside 1..5.
    void SetPoint(std::int32_t i, double x, double y);
    // Coefficients from the five rows; false when a point is not finite.
    bool SolveConic();
    // False unless the conic is a real ellipse.
    bool ComputeAxes();
    // -1 on failure, else the index of the outline's last point (it repeats the first).
    std::int32_t BuildOutline(double z);
    // Centre, then the four ends of the axes: +a u, +b v, -a u, -b v.
    void AxisEndPoints(double &centreXOut, double &centreYOut, double &x1, double &y1, double &x2,
                       double &y2, double &x3, double &y3, double &x4, double &y4) const;
};

} // namespace drawing
