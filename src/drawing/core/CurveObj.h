// Working objects for circles, arcs and ellipses in plan (projections, tangents, intersections and
// the special points snapping, selection and trimming ask for) and the small lists of split points,
// faces by height and polyline vertices.
#pragma once

#include "drawing/core/BrevArray.h"
#include "drawing/core/cadMemlist.h"
#include "foundation/core/TOPOGTYPES.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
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

// --- The small owning lists: split points of a segment, faces by height, polyline vertices ---
// Raised for a position a list does not have where the caller must give a valid one.
class EListIndexError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// A point of a segment with its parameter t (0 at the segment's start, 1 at its end).
struct TSplitPoint {
    double x = 0, y = 0, z = 0, t = 0;
};

// The points at which one segment is to be split, in order along it, unique within Tolerance.
class TlistSezioneCAD
{
public:
    TlistSezioneCAD() = default;

    void SetSegment(const TRpoint &start, const TRpoint &end);
    // Adds a copy unless a point with the same t (within Tolerance) is present; keeps t order.
    void Add(const TSplitPoint &point);
    // 1 when the segments cross in plan (tA along A from As, tB along B from Be towards Bs),
    // else 0; tA and tB are -1 when the segments are parallel within Tolerance.
    int IntersectSegments(const TRpoint &as, const TRpoint &ae, const TRpoint &bs, const TRpoint &be,
                          bool zTest, double &tA, double &tB) const;
    // Adds the crossing of the stored segment with P-Q when it lies on both.
    void AddIntersection(const TRpoint &p, const TRpoint &q, bool zTest);
    // 1-based; all zeros out of range.
    TSplitPoint GetPoint(int i) const;
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }

    double Tolerance = 0.001;
    TSplitPoint Start{0, 0, 0, 0};
    TSplitPoint End{0, 0, 0, 1};
    bool Sorted = true;
    bool Unique = true;

private:
    std::vector<TSplitPoint> m_items;
};

// A face or solid of the drawing and its highest elevation.
struct TFaceDepth {
    int32_t index = 0;
    double z = 0;
};

// Faces and solids ordered from the highest down, for hidden-line drawing.
class TListaFacce3d
{
public:
    // Takes only type-4 records that are 3D faces or solids; keeps the list highest first.
    void AddFace(const TEntityRecord &record, int32_t index);
    // 1-based; a position out of range raises EListIndexError.
    TFaceDepth GetFace(int i) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }

    double Tolerance = 1e-6;

private:
    std::vector<TFaceDepth> m_items;
};

// A polyline vertex; the two further reals belong to the list's users.
struct TPolylineVertex {
    double x = 0, y = 0, z = 0;
    double extra1 = 0, extra2 = 0;
};

// The vertices of a polyline gathered from its line and arc records, without duplicates.
class TListaVerticiPolilinea
{
public:
    static constexpr int kArcBufferSlots = 1000;

    void Add(const TPolylineVertex &vertex);
    bool Contains(const TRpoint &point) const;
    void AddLine(const TEntityRecord &line);
    void AddEntity(const TEntityRecord &record);
    void AddArcPoints(const TEntityRecord &record, bool forward);
    // Appends the sample points of an arc or circle record to buffer[count + 1], ... (slots from
    // 1; buffer.size() - 1 slots in all) and raises count. A sweep beyond a full turn is taken
    // as a full turn and the sampling is coarsened so that the points fit the buffer.
    void ArcSamplePoints(const TEntityRecord &record, std::vector<TRpoint> &buffer, bool forward,
                         int &count) const;
    // Inserts before position i (1..Count() + 1, else EListIndexError); no duplicate test.
    void Insert(const TPolylineVertex &vertex, int i);
    // 1-based; zeros out of range.
    TPolylineVertex GetVertex(int i) const;
    void PutVertex(int i, const TPolylineVertex &vertex);
    void Delete(int i);
    void Clear()
    {
        m_items.clear();
        m_cells.clear();
        m_cellsValid = true;
    }
    void ZeroLastField();
    int Count() const { return static_cast<int>(m_items.size()); }

    double Tolerance = 1e-10;
    bool Closed = false;
    double ArcStep = 6; // degrees

private:
    void indexVertex(int i) const;
    std::vector<TPolylineVertex> m_items;
    // The vertices by 1e-6 cell, for the duplicate test of Add; rebuilt on demand after any other
    // change to the list.
    mutable std::unordered_map<std::uint64_t, std::vector<int>> m_cells;
    mutable bool m_cellsValid = true;
};

} // namespace drawing
