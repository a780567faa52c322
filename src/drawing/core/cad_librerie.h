// 3D points, directions, rotations, planes and circles, and the moves that place one entity record.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "foundation/core/TOPOGTYPES.h"

#include <array>

namespace drawing {

using foundation::TRpoint;

// A 3x3 matrix as three rows; M applied to p gives M·p.
using TMatrix3 = std::array<std::array<double, 3>, 3>;

TMatrix3 IdentityMatrix3();
TMatrix3 TransposeMatrix3(const TMatrix3 &m);
TMatrix3 MultiplyMatrix3(const TMatrix3 &a, const TMatrix3 &b);

// The unit vector of v; the zero vector when |v| <= 1e-10.
void NormalizeVector3(const TRpoint &v, TRpoint &out);
// (cos e cos a, cos e sin a, sin e) from azimuth a and elevation e in degrees, normalised.
void UnitVectorFromAngles(TRpoint &out, double azimuthDeg, double elevationDeg);
// Direction angle of (dx, dy) in [0, 2π), counter-clockwise from +x. The zero vector gives π/2.
double VectorAngle2D(double dx, double dy);
// Signed plan distance of p from the line record's infinite line, positive on its left; 0 for
// any record that is not a line (type exactly 1) or a line shorter than 1e-20.
double LineOffsetOfPoint(const TEntityRecord &line, const TRpoint &p);
// Direction of B minus direction of A, in (-2π, 2π); 0 unless both are lines.
double AngleBetweenLineRecords(const TEntityRecord &a, const TEntityRecord &b);
// v := M·v; returns v.
TRpoint &MatrixTimesPoint(TRpoint &v, const TMatrix3 &m);
// The right-handed rotation by theta (radians) about the direction from p1 to p2 (a rotation of
// vectors); the identity when the two points coincide.
void AxisRotationMatrix(const TRpoint &p1, const TRpoint &p2, TMatrix3 &m, double theta);
// Rows of m: the plane's x axis (p1 to p2), y axis and normal. False when the points do not span
// a plane (1e-10).
bool PlaneAxesFrom3Points(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, TMatrix3 &m);
// The circle (arc false) or counter-clockwise arc (arc true) through three points, in plan.
// Points turning clockwise are exchanged (p1 and p3) in the caller's variables. Degenerate
// points leave every output as it was (a vertical plane sets only centre.z).
void CircleThrough3Points(TRpoint &p1, TRpoint &p2, TRpoint &p3, TRpoint &centre, double &radius,
                          double &start, double &sweep, bool arc);

// Record transforms, by the type's absolute value (hidden records move like shown ones).
void MoveEntityRecord(TEntityRecord &record, double dx, double dy, double dz);
// Per-axis: each coordinate about the base point by sx, sy, sz. Directional (perAxis false):
// the component along the unit direction u is stretched by sx. Text heights and node sizes by
// (|sx| + |sy|) / 2; arcs and circles are rebuilt through their scaled points.
void ScaleEntityRecord(const TRpoint &base, const TRpoint &u, bool perAxis, double sx, double sy,
                       double sz, TEntityRecord &record);
void RotateEntityRecord(TEntityRecord &record, const TMatrix3 &m);
// Block insertion: move by -base, scale per axis about the origin, rotate, move to insertion.
void PlaceEntityRecord(const TRpoint &base, const TRpoint &insertion, const TMatrix3 &m, double sx,
                       double sy, double sz, TEntityRecord &record);

} // namespace drawing
