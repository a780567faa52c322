// What the points book's tools compute: the selection by a polygon picked in the CAD window,
// moving, turning and levelling the selected points, their properties, and the measures between
// picked points (distance, intersection of two directions, offset from an alignment).
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace survey {

class TPointBook;
using foundation::TRpoint;

// Rows whose plan position lies inside the closed polygon (its last vertex repeats the first)
// or within 1e-6 of one of its edges, in row order. Fewer than three vertices select nothing.
// Edges are sorted into horizontal bands first, so each point meets only the edges of its band.
std::vector<int> RowsInPolygon(const TPointBook &book, const std::vector<TRpoint> &polygon);

// The polygon pick of the CAD input: the k-th picked vertex opens the polyline on layer 21
// (k = 1) or draws the edge from vertex k - 1 (k >= 2).
void PolygonPickDrawn(TPointBook &book, int k);
// The end of the pick: closes the polygon through the point buffer, ends the polyline and
// answers the rows inside (SelectPointsInPolygon with the closed count). Nothing for k < 1.
std::vector<int> PolygonPickEnded(TPointBook &book, int k);
// The polygon of the CAD server's buffer points 1..count (the last repeating the first).
std::vector<int> SelectPointsInPolygon(TPointBook &book, int count);

// Adds (dE, dN, dQ) to each row and draws the book anew without zoom.
void TranslateRows(TPointBook &book, const std::vector<int> &rows, double dE, double dN, double dQ);
// Turns the rows clockwise about p1 by the angle from the ray p1->p2 to the ray p1->p3. False,
// nothing changed, when p2 and p3 are within 1 mm or the angle is below 1e-7 gon.
bool RotateRows(TPointBook &book, const std::vector<int> &rows, TRpoint p1, TRpoint p2, TRpoint p3);
// Elevations onto the plane z = -(A E + B N + D).
void AssignPlaneHeights(TPointBook &book, const std::vector<int> &rows, double A, double B, double D);

struct TPointProperties {
    bool assignElevation = false;
    double elevation = 0.0;
    bool assignCode = false;
    int code = 0;
    bool hide = false;
};
void ApplyProperties(TPointBook &book, const std::vector<int> &rows, const TPointProperties &properties);
// Deletes the book's rows bearing the names (looked up one by one, as rows move up).
void DeleteRowsByName(TPointBook &book, const QStringList &names);

// The measures answer the pending command-line message; picks are snapped to the nearest row.
QString DistanceMeasure(const TPointBook &book, TRpoint pick1, TRpoint pick2);
// Adds the intersection point to the book and draws both directions extended to it.
QString IntersectionMeasure(TPointBook &book, TRpoint a1, TRpoint b1, TRpoint a2, TRpoint b2);
// Draws the alignment, the perpendicular and its foot.
QString OffsetMeasure(TPointBook &book, TRpoint a, TRpoint b, TRpoint p);

// The planes of the plane dialog, z = -(A E + B N + D); slope as a ratio, azimuth of steepest
// ascent in gon.
struct TPlane {
    double A = 0.0;
    double B = 0.0;
    double D = 0.0;
    double slope = 0.0;
    double azimuth = 0.0;
};
// False for a vertical or degenerate plane.
bool PlaneThroughPoints(TRpoint p1, TRpoint p2, TRpoint p3, TPlane &plane);
// Through p1, rising with the slope towards p2.
void PlaneWithSlope(TRpoint p1, TRpoint p2, double slope, TPlane &plane);

} // namespace survey
