// The engine's search index: a compact copy of what the searches need of every record (kind,
// extent, line ends) and the group and fill structure, kept in step with the entity list.
// Only the engine's own units include it.
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "drawing/core/CurveObj.h"

#include <QHash>
#include <numbers>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvast {

// Small helpers the engine's search and editing units share.
namespace detail {

// The count of an index list (element 0), kept within the list.
inline int32_t listCount(const TSelectionSet &list)
{
    if (list.empty())
        return 0;
    return std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
}

inline double distance3D(const TRpoint &a, const TRpoint &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// True when the segment a-b meets the closed box (plan); false for points that are no numbers.
inline bool segmentMeetsBox(const TRpoint &a, const TRpoint &b, double x0, double y0, double x1, double y1)
{
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    double t0 = 0, t1 = 1;
    auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    const double dx = b.x - a.x, dy = b.y - a.y;
    return clip(-dx, a.x - x0) && clip(dx, x1 - a.x) && clip(-dy, a.y - y0) && clip(dy, y1 - a.y);
}

inline bool pointInBox(const TRpoint &p, double x0, double y0, double x1, double y1)
{
    return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1;
}

// Membership of drawing indices in a count-first list, so that building a list stays linear.
class TMembers
{
public:
    TMembers(const TSelectionSet &list, int32_t size) : m_bits((static_cast<size_t>(std::max(size, 0)) + 63) / 64)
    {
        const int32_t n = listCount(list);
        for (int32_t i = 1; i <= n; ++i)
            add(list[static_cast<size_t>(i)]);
    }
    bool has(int32_t i) const
    {
        return i >= 0 && static_cast<size_t>(i) / 64 < m_bits.size() && (m_bits[static_cast<size_t>(i) / 64] >> (i % 64) & 1);
    }
    void add(int32_t i)
    {
        if (i >= 0 && static_cast<size_t>(i) / 64 < m_bits.size())
            m_bits[static_cast<size_t>(i) / 64] |= uint64_t(1) << (i % 64);
    }

private:
    std::vector<uint64_t> m_bits;
};

// The record's arc or circle as a curve object; false for any other record or a curve whose
// numbers are not finite.
inline bool curveOf(const TEntityRecord &r, drawing::Tcerchio &c)
{
    if (r.absType() != drawing::etShape || !(r.flags() & (drawing::kShapeArc | drawing::kShapeCircle)))
        return false;
    const TRpoint p4 = r.p4();
    const bool arc = (r.flags() & drawing::kShapeArc) != 0;
    return c.SetCircle(arc, p4.x, p4.y, r.radius(), arc ? r.startAngle() : 0.0,
                       arc ? r.sweep() : 2 * std::numbers::pi);
}

inline bool isCurve(const TEntityRecord &r)
{
    return r.absType() == drawing::etShape && (r.flags() & (drawing::kShapeArc | drawing::kShapeCircle));
}

// A type-4 record that is not an arc or circle: a solid, a 3D face or a bare shape.
inline bool isFaceLike(const TEntityRecord &r)
{
    return r.absType() == drawing::etShape && !(r.flags() & (drawing::kShapeArc | drawing::kShapeCircle));
}

} // namespace detail

class TEntityIndex
{
public:
    enum Kind : uint8_t {
        kNone,      // deleted, or a type no search looks at
        kLine,      // g: p1 x y z, p2 x y z
        kText,      // g: anchor x y, width per unit of cell height, stored height
        kPoint3,    // type 3: g: p1 x y
        kCurve,     // arc or circle: g: box x0 y0 x1 y1
        kFace,      // other shapes: g: box x0 y0 x1 y1
        kNode,      // g: p x y z
        kOther,
        kFillBegin,
        kFillEnd,
        kHead,
        kEnd,
    };
    static constexpr uint32_t bit(Kind k) { return 1u << k; }

    struct Entry {
        double g[6];
        uint8_t kind;
        uint8_t visible; // the stored type is positive
    };

    // The visible lines in drawing order with their plan ends side by side, for the snaps that
    // must weigh every line (extension, virtual intersections) in one tight pass. A line that has
    // since become something else keeps its slot with `at` -1 until the list is next rebuilt.
    struct LineList {
        std::vector<int32_t> at;
        std::vector<double> x1, y1, x2, y2;
        int32_t Count() const { return static_cast<int32_t>(at.size()); }
    };

    // Brings the index up to date with the engine's list (appends, logged rewrites, moved slots,
    // a new list, a turned view, another text font).
    void Sync(const Tcadeng &engine);

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    const Entry &At(int32_t i) const { return m_entries[static_cast<size_t>(i)]; }

    // Calls f(index) in ascending order for every entry of the kinds in `mask` whose extent may
    // meet the box; f returns false to stop. Exact tests are the caller's: the index only leaves
    // out what cannot qualify. Fill ends are always offered (their region is built on demand).
    template <typename F>
    void ForEachInBox(const Tcadeng &engine, double x0, double y0, double x1, double y1, uint32_t mask, F &&f)
    {
        // Rounding in the exact tests must not make a record qualify whose extent misses the box.
        const double mx = 1e-9 * (std::fabs(x0) + std::fabs(x1) + (x1 - x0)) + 1e-12;
        const double my = 1e-9 * (std::fabs(y0) + std::fabs(y1) + (y1 - y0)) + 1e-12;
        x0 -= mx, x1 += mx, y0 -= my, y1 += my;
        const double upp = std::fabs(engine.UnitsPerPixel), fh = std::fabs(engine.DefaultFont.height() / 26.0);
        auto may = [&](const Entry &e) {
            switch (e.kind) {
            case kLine:
                return std::min(e.g[0], e.g[3]) <= x1 && std::max(e.g[0], e.g[3]) >= x0 &&
                       std::min(e.g[1], e.g[4]) <= y1 && std::max(e.g[1], e.g[4]) >= y0;
            case kText: {
                const double h = e.g[3] > 0 ? e.g[3] * fh + upp : (std::fabs(e.g[3]) + 1) * upp;
                const double reach = (e.g[2] + 1.0) * h * 1.001 + 1e-9;
                return e.g[0] - reach <= x1 && e.g[0] + reach >= x0 && e.g[1] - reach <= y1 && e.g[1] + reach >= y0;
            }
            case kPoint3:
            case kNode:
                return e.g[0] <= x1 && e.g[0] >= x0 && e.g[1] <= y1 && e.g[1] >= y0;
            case kCurve:
            case kFace:
                return e.g[0] <= x1 && e.g[2] >= x0 && e.g[1] <= y1 && e.g[3] >= y0;
            case kFillEnd:
                return true;
            default:
                return false;
            }
        };
        if (gridCandidates(x0, y0, x1, y1)) {
            for (const int32_t i : m_candidates) {
                const Entry &e = m_entries[static_cast<size_t>(i)];
                if ((mask & bit(static_cast<Kind>(e.kind))) && may(e) && !f(i))
                    return;
            }
            return;
        }
        const int32_t n = Count();
        for (int32_t i = 0; i < n; ++i) {
            const Entry &e = m_entries[static_cast<size_t>(i)];
            if ((mask & bit(static_cast<Kind>(e.kind))) && may(e) && !f(i))
                return;
        }
    }

    // The indices of the nodes, ascending.
    const std::vector<int32_t> &Nodes();

    const LineList &Lines();

    // Drawings of at least this many records answer box searches from a grid of cells.
    int32_t GridFrom = 20000;

    // Group and fill structure (nested groups counted; deleted records do not count): the
    // innermost open group head at a record, the innermost one with a composite name, the open
    // fill begin; -1 for none.
    int32_t GroupOf(int32_t i) const { return m_group[static_cast<size_t>(i)]; }
    int32_t CompositeGroupOf(int32_t i) const { return m_composite[static_cast<size_t>(i)]; }
    int32_t FillOf(int32_t i) const { return m_fill[static_cast<size_t>(i)]; }
    // The group end that closes the head at i; -1 for a group left open.
    int32_t EndOf(int32_t head) const { return m_end[static_cast<size_t>(head)]; }
    // Brings the structure up to date (only the searches that need it pay for it).
    void SyncStructure(const Tcadeng &engine);

private:
    void rebuild(const Tcadeng &engine);
    void entryOf(const TEntityRecord *r, Entry &e) const;
    // A text's width per unit of cell height on the face, measured once per build: the widths
    // of the texts of the last build are kept for the next.
    double textWidth(const QString &text) const;
    static constexpr qsizetype kKeptWidths = 262144;
    mutable QHash<QString, double> m_widths, m_lastWidths;
    QString m_widthsFace;

    std::vector<Entry> m_entries;
    std::vector<int32_t> m_group, m_composite, m_fill, m_end;
    bool m_structureValid = false;
    uint64_t m_instance = 0, m_layout = 0, m_serial = 0;
    TMatrix3 m_view{};
    QString m_face;
    std::vector<int32_t> m_changed;

    // The grid over the extents as they were when it was built; records changed or appended
    // since stand in `m_recent` and are offered besides whatever their old cells hold.
    bool gridCandidates(double x0, double y0, double x1, double y1);
    void buildGrid();
    void noteRecent(int32_t i);
    bool m_gridValid = false;
    bool m_nodesValid = false;
    std::vector<int32_t> m_nodes;

    static bool listedLine(const Entry &e) { return e.kind == kLine && e.visible; }
    void lineChanged(int32_t i, bool wasListed);
    bool m_linesValid = false;
    int32_t m_deadLines = 0, m_lineTail = -1;
    LineList m_lines;
    std::vector<int32_t> m_linePos; // slot in m_lines of every entry, -1 for none
    double m_gx0 = 0, m_gy0 = 0, m_cw = 1, m_ch = 1;
    int32_t m_g = 0;
    std::vector<std::vector<int32_t>> m_cells;
    std::vector<int32_t> m_big, m_recent, m_candidates, m_merged;
    std::vector<uint8_t> m_isRecent;
};

} // namespace kelvast
