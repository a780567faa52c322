// Contour chords cut from triangles at one level, and their chaining into contour lines.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace terrain {

using foundation::TRpoint;

// A crossing on the triangle edge (A, B) (A = B when it is at that point).
struct TContourVertex {
    int32_t a = 0, b = 0;
    double x = 0, y = 0;
};

struct TContourChord {
    TContourVertex v[2];
};

// Same edge in either orientation, or one at a point that ends the other's edge.
inline bool VerticesTouch(const TContourVertex &v, const TContourVertex &w)
{
    if ((v.a == w.a && v.b == w.b) || (v.a == w.b && v.b == w.a))
        return true;
    if (v.a == v.b && (v.a == w.a || v.a == w.b))
        return true;
    return w.a == w.b && (w.a == v.a || w.a == v.b);
}

class TCurvaDiLivello
{
public:
    explicit TCurvaDiLivello(double level) : m_level(level) {}
    bool Append(const TContourChord &chord);
    bool Closed() const { return m_closed; }
    int32_t Count() const { return static_cast<int32_t>(m_vertices.size()); }
    double Level() const { return m_level; }
    // 1-based; zeros when out of range. z is the level.
    TRpoint Point(int32_t i) const;
    TContourVertex Vertex(int32_t i) const;
    void FreeVertex(int32_t i);

private:
    std::deque<TContourVertex> m_vertices;
    bool m_closed = false;
    double m_level;
};

class TListCorde
{
public:
    explicit TListCorde(double level) : m_level(level) {}
    double Level() const { return m_level; }
    // Empties the list for another level, keeping its storage (the contours of a model reuse
    // one list for all their levels).
    void Reset(double level);
    // Makes room for chords on the edges of points 0..points at once (the list otherwise grows
    // as higher point numbers come).
    void ReservePoints(int32_t points);
    // Corners a, b, c, a of one triangle with their point numbers.
    void CutTriangle(const double x[4], const double y[4], const double z[4], const int32_t point[4]);
    void AddChord(const TContourChord &chord, bool checkDuplicates);
    // The next contour line, its chords taken from the list; null when none remain.
    std::unique_ptr<TCurvaDiLivello> NextLine();
    // Chords still in the list, in order (1-based copy; zeros when out of range).
    int32_t Count() const { return m_remaining; }
    TContourChord Chord(int32_t i) const;
    void FreeChord(int32_t i);
    // Every chord ever added, freed or not, in order: what kind 0 draws.
    const std::vector<TContourChord> &AllChords() const { return m_chords; }

private:
    int32_t firstRemaining() const;
    void index(int32_t key, int32_t pos);
    // Smallest remaining position after pos holding a chord that touches v.
    int32_t nextTouching(const TContourVertex &v, int32_t pos) const;

    double m_level;
    std::vector<TContourChord> m_chords;
    std::vector<uint8_t> m_freed;
    int32_t m_remaining = 0;
    int32_t m_firstLive = 0;
    // Point number -> positions of the chords with a vertex on an edge at that point, ascending:
    // a list per point threaded through m_links, heads and tails indexed by point number.
    struct TLink {
        int32_t pos, next;
    };
    std::vector<TLink> m_links;
    struct TEnds {
        int32_t head = -1, tail = -1;
    };
    std::vector<TEnds> m_ends; // a point's list: both ends side by side, one memory line
    std::vector<int32_t> m_keys; // points with a list, to empty them again
};

} // namespace terrain
