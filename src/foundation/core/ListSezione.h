// Profile-point lists: cross sections, terrain and longitudinal profiles, grade lines.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace foundation {

// Longest name and second text a point keeps (the program's short strings).
inline constexpr int kSectionPointTextMax = 255;

// One profile point, always copied whole.
struct TSectionPoint {
    QString name;
    QString secondText; // carried, never interpreted by the list
    double east = 0.0;
    double north = 0.0;
    double elevation = 0.0;
    double progressive = 0.0; // the sort key
    double radius = 0.0;      // vertical curve at this vertex; a curve from 1 upward
    double furtherValue = 0.0;
    std::uint8_t flag = 0; // 1 on points made by DensifyCurves; callers give it their own meaning
};

// 0 when the progressives differ by less than 1e-10, 1 when a's is larger, else -1.
int CompareSectionPoints(const TSectionPoint &a, const TSectionPoint &b);

// A profile: points by progressive, positions 1-based. Every point handed in or out is a copy.
//
// Texts longer than 255 characters are cut and non-finite numbers are stored as 0, so a stored
// point always reads back as it can be written to a project file.
//
// With auto-sort on, an addition that does not go at the end is sorted in when the list is next
// read, so that loading a whole profile costs n log n rather than a sort per point; callers see
// the list sorted after every addition all the same.
class TlistSezione {
public:
    TlistSezione();
    ~TlistSezione();
    TlistSezione(const TlistSezione &) = delete;
    TlistSezione &operator=(const TlistSezione &) = delete;

    int count() const { return static_cast<int>(m_items.size()); }
    bool autoSort() const { return m_autoSort; }
    void setAutoSort(bool on);
    bool rejectDuplicates() const { return m_rejectDuplicates; }
    void setRejectDuplicates(bool on);
    // Free for the owner (the section drawing keeps a layer index here); 0 when created.
    std::int32_t tag() const { return m_tag; }
    void setTag(std::int32_t tag) { m_tag = tag; }

    void ClearAll();
    // Room for that many points, so that additions up to it move no stored point.
    void reserve(int points);
    void AddItem(const TSectionPoint &point);
    // AddItem of each point in turn. Points in increasing order of progressive are checked for
    // duplicates against the sorted list in one pass, without the multiset of progressives.
    void AddItems(const std::vector<TSectionPoint> &points);
    // A zeroed point outside 1..count, and for a slot freed by FreeItem.
    void GetItem(int i, TSectionPoint &point) const;
    // In place, no re-sort; ignored outside 1..count.
    void SetItem(int i, const TSectionPoint &point);
    // Frees point i and leaves an empty slot until pack() or DeleteItem.
    void FreeItem(int i);
    // Frees point i and packs the list.
    void DeleteItem(int i);
    // Drops the slots emptied by FreeItem.
    void pack();
    // By progressive. Empty slots go to the end.
    void Sort();
    // Copies of the source's points and its flags; nothing when source is null or this list.
    void Assign(const TlistSezione *source);

    // Highest position whose progressive is not greater than x; 0 when none.
    int IndexAtOrBefore(double x) const;
    // Lowest position whose progressive is at least x; 0 when none.
    int IndexAtOrAfter(double x) const;
    double Slope(int a) const;
    double SlopeChange(int a) const;
    // Straight-line elevation at x; the end points answer within 0.01 beyond the ends.
    bool ElevationAt(double &z, double x) const;
    // Elevation with the parabolic vertical curves of the inner vertices.
    bool ElevationWithCurvesAt(double &z, double x) const;
    // radius -1, midOrdinate 0, tangent -1 when vertex a carries no curve.
    void VerticalCurveAt(int a, double &radius, double &midOrdinate, double &tangent) const;
    // Adds the profile to target with every vertical curve replaced by points along it.
    void DensifyCurves(TlistSezione &target) const;
    // Signed area of the trapezoid under stretch a to a+1, and its formula for listings.
    double TrapezoidArea(int a, QString &formula, bool keepSign) const;
    // The same signed area without its formula (0 below 0.001).
    double TrapezoidArea(int a) const;
    // Where the line from (x1, z1) towards (x2, z2) meets the profile: 0 a real crossing, 1 a
    // substitute point (the line carried to an end progressive, or the profile under the
    // start), -1 nothing usable.
    int IntersectLine(double &x, double &z, double x1, double z1, double x2, double z2) const;
    // First crossing of a polyline (x progressive, y elevation) of n stretches with the
    // profile; the crossing replaces the end of the stretch that met it, whose position goes
    // to index. Results as IntersectLine.
    int IntersectPolyline(ArrayDinamicoRpoint &polyline, int n, int &index) const;

private:
    // Points are held in place (no allocation of their own); an empty slot is one freed by
    // FreeItem.
    using Slot = std::optional<TSectionPoint>;

    const TSectionPoint &at(int i) const; // 1-based, a zero point for an empty slot
    void ensureSorted() const;
    void sortNow() const;
    bool hasDuplicateOf(double progressive) const;
    // True when an addition at progressive goes at the end of a sorted list without a stored
    // point within the duplicate tolerance of it (answered from the last point alone).
    bool appendsClear(double progressive) const;
    void buildKeys() const;
    void forgetKey(double progressive);

    mutable std::vector<Slot> m_items;
    // m_items[0, m_sortedPrefix) is known to be in order.
    mutable std::size_t m_sortedPrefix = 0;
    mutable bool m_sortPending = false;
    // Progressives of the stored points, for the duplicate test without a scan. Built only
    // once an addition does not go at the end of a sorted list (a profile read in order never
    // needs it), then kept up to date until ClearAll.
    mutable std::multiset<double> m_keys;
    mutable bool m_keysBuilt = false;
    bool m_autoSort = true;
    bool m_rejectDuplicates = true;
    std::int32_t m_tag = 0;
};

// Replaces the profile by level benches and risers of gradient riserGradient wherever it is
// at least thresholdGradient steep, in steps of stepWidth.
void BuildBenching(TlistSezione &list, double riserGradient, double thresholdGradient, double stepWidth);
// Every point's E and N on the plan trace from (e0, n0) towards (e1, n1), offset + progressive
// along it.
void PlaceOnTrace(TlistSezione &list, double offset, double e0, double n0, double e1, double n1);
// Keeps the part between startX and endX, with end points interpolated onto the limits.
void TrimToRange(TlistSezione &list, double startX, double endX);
// The template at progressive x with E, N and elevation interpolated between a and b; the
// template unchanged when x is not within 0.001 of the stretch or the stretch is too short.
void InterpolatedEndPoint(const TlistSezione &list, const TSectionPoint &a, const TSectionPoint &b,
                          TSectionPoint &point, const TSectionPoint &templatePoint, double x);
// target := source shifted by x (forward), or mirrored as x - progressive (reversed).
bool CopyShiftedOrReversed(TlistSezione *target, const TlistSezione *source, bool forward, double x);

} // namespace foundation
