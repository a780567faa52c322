// Contour chords and lines. Chaining looks only at the chords that share a point with the
// line's ends, in list order, which is what walking the whole list pass after pass finds.
#include "terrain/core/CurveLivelloObj.h"

#include <algorithm>
#include <cmath>

namespace terrain {

// Cuts triangles at one elevation into chords and strings the chords into open or closed lines.
// CutTriangle finds where the level crosses a triangle's sides and hands a chord to AddChord,
// which stores it and links its position under the point numbers of its ends. NextLine follows
// those links through nextTouching and grows a line with Append until nothing more fits or the
// ring closes. Taken chords are flagged in m_freed, not removed, so the positions held in the
// links stay valid until Reset.
bool TCurvaDiLivello::Append(const TContourChord &chord)
{
    m_closed = false;
    if (m_vertices.empty()) {
        m_vertices.push_back(chord.v[0]);
        if (!VerticesTouch(chord.v[1], chord.v[0]))
            m_vertices.push_back(chord.v[1]);
        return true;
    }
    const TContourVertex first = m_vertices.front(), last = m_vertices.back();
    TContourVertex candidate;
    bool a = false, b = false;
    if (VerticesTouch(first, chord.v[0])) {
        a = true;
        candidate = chord.v[1];
    } else if (VerticesTouch(first, chord.v[1])) {
        a = true;
        candidate = chord.v[0];
    }
    if (VerticesTouch(last, chord.v[0])) {
        b = true;
        candidate = chord.v[1];
    } else if (VerticesTouch(last, chord.v[1])) {
        b = true;
        candidate = chord.v[0];
    }
    // The chord touches both ends and closes the ring: after vertices 1, 2, 3 a chord 3-1 brings
    // no new point, so the first vertex is repeated. The answer is false here too; Closed() tells
    // this case from a refused chord.
    if (a && b) {
        m_vertices.push_back(first);
        m_closed = true;
        return false;
    }
    if (b) {
        m_vertices.push_back(candidate);
        return true;
    }
    if (a) {
        m_vertices.push_front(candidate);
        return true;
    }
    return false;
}

TRpoint TCurvaDiLivello::Point(int32_t i) const
{
    if (i < 1 || i > Count())
        return TRpoint{};
    const TContourVertex &v = m_vertices[static_cast<size_t>(i - 1)];
    return TRpoint{v.x, v.y, m_level};
}

TContourVertex TCurvaDiLivello::Vertex(int32_t i) const
{
    if (i < 1 || i > Count())
        return TContourVertex{};
    return m_vertices[static_cast<size_t>(i - 1)];
}

void TCurvaDiLivello::FreeVertex(int32_t i)
{
    if (i >= 1 && i <= Count())
        m_vertices.erase(m_vertices.begin() + (i - 1));
}

void TListCorde::CutTriangle(const double x[4], const double y[4], const double z[4], const int32_t point[4])
{
    if ((std::fabs(z[1] - z[0]) + std::fabs(z[2] - z[1]) + std::fabs(z[3] - z[2])) / 3 <= 1e-10)
        return;
    const double L = m_level;
    bool onLevel = false;
    TContourVertex found[3];
    int crossings = 0;
    for (int j = 0; j < 3; ++j) {
        // Stays at -1, outside the accepted range, for a horizontal side away from the level. With
        // L 15 and corners at 10, 20, 10 the first two sides give t 0.5 and the third is skipped.
        double t = -1;
        if (std::fabs(z[j] - z[j + 1]) > 1e-10)
            t = (L - z[j]) / (z[j + 1] - z[j]);
        else if (std::fabs(z[j] - L) <= 1e-10) {
            // The side lies in the level: its first corner is taken here, the other comes from a
            // neighbouring side. The triangle across it may give the same chord, so AddChord is
            // asked to look for duplicates.
            onLevel = true;
            t = 0;
        }
        if (!(t >= -1e-10 && t <= 1.0000000001))
            continue;
        TContourVertex v;
        v.x = (1 - t) * x[j] + t * x[j + 1];
        v.y = (1 - t) * y[j] + t * y[j + 1];
        // A corner at the level is met by two sides, at t 1 and then t 0, and taken twice it would
        // fill both ends of the chord. With corners 10, 15, 20 and L 15 the second side's crossing
        // is dropped and the third side gives the other end.
        if (crossings > 0) {
            // The distance is at least either difference: hypot only when both are that small.
            const double dx = v.x - found[crossings - 1].x, dy = v.y - found[crossings - 1].y;
            if (std::fabs(dx) <= 1e-10 && std::fabs(dy) <= 1e-10 && std::hypot(dx, dy) <= 1e-10)
                continue;
        }
        // At a corner both numbers become that point, so VerticesTouch joins it to chords on the
        // other edges that end there.
        int ea = j, eb = j + 1;
        if (std::fabs(t) < 1e-10)
            eb = j;
        else if (std::fabs(1 - t) < 1e-10)
            ea = j + 1;
        v.a = point[ea];
        v.b = point[eb];
        found[crossings++] = v;
    }
    // A triangle touched at one corner leaves one crossing. When the level passes through the
    // first corner and also crosses elsewhere, the last side finds that corner again as a third;
    // the first two are the distinct ones.
    if (crossings < 2)
        return;
    AddChord(TContourChord{{found[0], found[1]}}, onLevel);
}

void TListCorde::Reset(double level)
{
    m_level = level;
    m_chords.clear();
    m_freed.clear();
    m_remaining = 0;
    m_firstLive = 0;
    // Only lists named in m_keys can be in use, so the cost follows the points touched, not the
    // size of m_ends. The tails may stay: index reads a tail only when there is a head.
    for (const int32_t k : m_keys)
        m_ends[static_cast<size_t>(k)].head = -1;
    m_keys.clear();
    m_links.clear();
}

void TListCorde::ReservePoints(int32_t points)
{
    if (points >= 0 && static_cast<size_t>(points) >= m_ends.size())
        m_ends.resize(static_cast<size_t>(points) + 1);
}

void TListCorde::index(int32_t key, int32_t pos)
{
    if (key < 0)
        return;
    const size_t k = static_cast<size_t>(key);
    if (k >= m_ends.size())
        m_ends.resize(std::max(k + 1, 2 * m_ends.size()));
    const int32_t link = static_cast<int32_t>(m_links.size());
    m_links.push_back(TLink{pos, -1});
    TEnds &ends = m_ends[k];
    if (ends.head < 0) {
        ends.head = link;
        m_keys.push_back(key);
    } else {
        m_links[static_cast<size_t>(ends.tail)].next = link;
    }
    ends.tail = link;
}

void TListCorde::AddChord(const TContourChord &chord, bool checkDuplicates)
{
    if (checkDuplicates) {
        // Only chords with a vertex at one of these points can touch both ends.
        const TContourVertex &p = chord.v[0], &q = chord.v[1];
        for (const int32_t key : {p.a, p.b}) {
            if (key < 0 || static_cast<size_t>(key) >= m_ends.size())
                continue;
            for (int32_t l = m_ends[static_cast<size_t>(key)].head; l >= 0; l = m_links[static_cast<size_t>(l)].next) {
                const TContourChord &c = m_chords[static_cast<size_t>(m_links[static_cast<size_t>(l)].pos)];
                if ((VerticesTouch(p, c.v[0]) && VerticesTouch(q, c.v[1])) || (VerticesTouch(p, c.v[1]) && VerticesTouch(q, c.v[0])))
                    return;
            }
        }
    }
    const int32_t pos = static_cast<int32_t>(m_chords.size());
    m_chords.push_back(chord);
    m_freed.push_back(0);
    ++m_remaining;
    // Each distinct point number gets one link, since a repeated key would list the chord twice:
    // ends on 5-5 and 5-9 give 5, 5, 5, 9 and the links go under 5 and 9.
    int32_t keys[4] = {chord.v[0].a, chord.v[0].b, chord.v[1].a, chord.v[1].b};
    std::sort(keys, keys + 4);
    for (int k = 0; k < 4; ++k)
        if (k == 0 || keys[k] != keys[k - 1])
            index(keys[k], pos);
}

int32_t TListCorde::firstRemaining() const
{
    int32_t p = m_firstLive;
    while (p < static_cast<int32_t>(m_chords.size()) && m_freed[static_cast<size_t>(p)])
        ++p;
    return p < static_cast<int32_t>(m_chords.size()) ? p : -1;
}

int32_t TListCorde::nextTouching(const TContourVertex &v, int32_t pos) const
{
    int32_t best = -1;
    // Two vertices that touch share a point number, so the lists of v's two points hold every
    // chord that can match.
    for (const int32_t key : {v.a, v.b}) {
        if (key < 0 || static_cast<size_t>(key) >= m_ends.size())
            continue;
        for (int32_t l = m_ends[static_cast<size_t>(key)].head; l >= 0; l = m_links[static_cast<size_t>(l)].next) {
            const int32_t p = m_links[static_cast<size_t>(l)].pos;
            if (p <= pos)
                continue;
            // Positions ascend along a list, so from here on this one cannot improve on the first
            // list's find.
            if (best >= 0 && p >= best)
                break;
            if (m_freed[static_cast<size_t>(p)])
                continue;
            const TContourChord &c = m_chords[static_cast<size_t>(p)];
            if (VerticesTouch(v, c.v[0]) || VerticesTouch(v, c.v[1])) {
                best = p;
                break;
            }
        }
    }
    return best;
}

std::unique_ptr<TCurvaDiLivello> TListCorde::NextLine()
{
    int32_t pos = firstRemaining();
    if (pos < 0)
        return nullptr;
    m_firstLive = pos;
    auto line = std::make_unique<TCurvaDiLivello>(m_level);
    const auto take = [&](int32_t p) {
        m_freed[static_cast<size_t>(p)] = 1;
        --m_remaining;
    };
    line->Append(m_chords[static_cast<size_t>(pos)]);
    take(pos);
    bool appended = true;
    // The last answer for each end: the end's edge, the position searched after and the chord
    // found (-1: none). While that end stays and the chord found lies beyond the new position,
    // the answer stands: only chords were freed in between.
    struct TAnswer {
        int32_t a = 0, b = 0, after = 0, found = 0;
        bool known = false;
    } answers[2];
    const auto touching = [&](TAnswer &ans, const TContourVertex &v) {
        if (!(ans.known && ans.a == v.a && ans.b == v.b && pos >= ans.after && (ans.found < 0 || ans.found > pos)))
            ans = TAnswer{v.a, v.b, pos, nextTouching(v, pos), true};
        return ans.found;
    };
    // Each pass runs towards higher positions. With chords A-B, C-D, B-C at 0, 1, 2 the first pass
    // adds B-C, as C-D touches neither end yet; the next starts from -1 and adds C-D, giving
    // A-B-C-D.
    while (m_remaining > 0) {
        const TContourVertex first = line->Vertex(1), last = line->Vertex(line->Count());
        int32_t p = touching(answers[0], first);
        const int32_t q = touching(answers[1], last);
        if (p < 0 || (q >= 0 && q < p))
            p = q;
        if (p < 0) {
            // End of a pass: another only when this one added something.
            if (!appended)
                break;
            appended = false;
            pos = -1;
            continue;
        }
        const bool accepted = line->Append(m_chords[static_cast<size_t>(p)]);
        take(p);
        pos = p;
        if (accepted)
            appended = true;
        if (line->Closed())
            break; // a closed ring is complete
    }
    return line;
}

TContourChord TListCorde::Chord(int32_t i) const
{
    int32_t seen = 0;
    for (size_t p = 0; p < m_chords.size(); ++p)
        if (!m_freed[p] && ++seen == i)
            return m_chords[p];
    return TContourChord{};
}

// A number outside 1..Count() changes nothing. The chords after the freed one move down by one
// number, which a loop freeing several has to allow for.
void TListCorde::FreeChord(int32_t i)
{
    int32_t seen = 0;
    for (size_t p = 0; p < m_chords.size(); ++p)
        if (!m_freed[p] && ++seen == i) {
            m_freed[p] = 1;
            --m_remaining;
            return;
        }
}

} // namespace terrain
