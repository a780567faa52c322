// The CAD server's small owning lists: split points of a segment, faces by height, polyline vertices.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "foundation/core/TOPOGTYPES.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace drawing {

using foundation::TRpoint;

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
    void Clear() { m_items.clear(); }
    void ZeroLastField();
    int Count() const { return static_cast<int>(m_items.size()); }

    double Tolerance = 1e-10;
    bool Closed = false;
    double ArcStep = 6; // degrees

private:
    std::vector<TPolylineVertex> m_items;
};

} // namespace drawing
