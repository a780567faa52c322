// The own advancing-front triangulation. The candidates of an edge are taken nearest first
// (lowest number on equal distances) from a point tree that skips surrounded points and whole
// regions on the closed side of the edge; crossings are looked for among the triangles and
// constrained edges whose boxes meet the new triangle's; shared edges are found in an edge map.
// Each of these only narrows down where to look: every candidate is judged by the same tests,
// in the same order, as a scan of every point and triangle would judge it.
#include "terrain/core/dtm_own.h"

#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>

namespace terrain {

using namespace detail;

namespace own {

// Solves for the positions t on AB and s on CD where the two lines meet; the segments cross when
// both lie in 0 .. 1, ends included. For (0,0)-(4,0) and (2,-1)-(2,3), det is -16, t is 0.5 and s
// is 0.25, so they cross. Segments with a common point number never count as crossing, since
// neighbouring triangles meet at their corners.
bool SegmentsCross(const TDtm_Eng &e, int32_t A, int32_t B, int32_t C, int32_t D)
{
    if (A == C || A == D || B == C || B == D)
        return false;
    const TRpoint &a = e.Points[A], &b = e.Points[B], &c = e.Points[C], &d = e.Points[D];
    const double det = (b.x - a.x) * (c.y - d.y) - (c.x - d.x) * (b.y - a.y);
    // Parallel segments, also those lying on each other, and segments of no length have no single
    // meeting point and count as not crossing.
    if (std::fabs(det) < 1e-10)
        return false;
    const double t = ((c.x - a.x) * (c.y - d.y) - (c.x - d.x) * (c.y - a.y)) / det;
    const double s = ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) / det;
    return t >= 0 && t <= 1 && s >= 0 && s <= 1;
}

// Gives the plan angle at V between the directions to U and W, in radians from 0 to pi. Coincident
// points make the cosine 0 / 0, and the NaN is passed on to the caller.
static double cornerAngle(const TRpoint &V, const TRpoint &U, const TRpoint &W)
{
    const double ux = U.x - V.x, uy = U.y - V.y, wx = W.x - V.x, wy = W.y - V.y;
    const double cosine = (ux * wx + uy * wy) / (std::sqrt(ux * ux + uy * uy) * std::sqrt(wx * wx + wy * wy));
    // A right angle is answered directly, because the tangent below divides by the cosine.
    if (std::fabs(cosine) < 1e-10)
        return M_PI / 2;
    // The absolute value keeps the root real when rounding takes the cosine just past 1. For an
    // obtuse corner the arctangent is negative and pi is added: a cosine of -0.5 gives -60
    // degrees, then 120.
    double a = std::atan(std::sqrt(std::fabs(1 - cosine * cosine)) / cosine);
    if (a < 0)
        a += M_PI;
    return a;
}

// Each corner takes its turn as the vertex and all must be strictly above MinAngle, in radians.
// The three angles add up to pi, so a MinAngle of pi / 3 or more would let no triangle through.
bool AnglesAboveMinimum(const TDtm_Eng &e, int32_t P, int32_t Q, int32_t C)
{
    const TRpoint &p = e.Points[P], &q = e.Points[Q], &c = e.Points[C];
    // A NaN angle (coincident corners) is not above the minimum either.
    return cornerAngle(p, q, c) > e.MinAngle && cornerAngle(q, c, p) > e.MinAngle && cornerAngle(c, p, q) > e.MinAngle;
}

// AngleSum gathers, for each point, the angles of the triangles around it. The search compares it
// with kSurrounded to leave out points that have no open side left, so this must run once for each
// triangle built.
void AddCornerAngles(TDtm_Eng &e, int32_t P, int32_t Q, int32_t C)
{
    const TRpoint &p = e.Points[P], &q = e.Points[Q], &c = e.Points[C];
    e.AngleSum[P] += foundation::AngleBetweenVectors(p, q, c);
    e.AngleSum[Q] += foundation::AngleBetweenVectors(q, c, p);
    e.AngleSum[C] += foundation::AngleBetweenVectors(c, p, q);
}

// A point within the triangle lies on the same side of all three sides, so the cross products
// agree in sign. When the first is negative all are turned round, which makes the test work for
// either direction of the corners. The tolerance applies to the cross products, not to a distance.
bool InsideOrOn(const TRpoint &P, const TRpoint &Q, const TRpoint &C, const TRpoint &q)
{
    double c1 = cross(Q.x - P.x, Q.y - P.y, q.x - P.x, q.y - P.y);
    double c2 = cross(C.x - Q.x, C.y - Q.y, q.x - Q.x, q.y - Q.y);
    double c3 = cross(P.x - C.x, P.y - C.y, q.x - C.x, q.y - C.y);
    if (c1 < 0) {
        c1 = -c1;
        c2 = -c2;
        c3 = -c3;
    }
    return c1 > -1e-10 && c2 > -1e-10 && c3 > -1e-10;
}

bool CentroidInBoundary(const TDtm_Eng &e, int32_t P, int32_t Q, int32_t C)
{
    // Fewer than three boundary points enclose nothing, so there is no limit and every triangle
    // passes.
    if (e.BoundaryCount <= 2)
        return true;
    const TRpoint &p = e.Points[P], &q = e.Points[Q], &c = e.Points[C];
    const TRpoint g{(p.x + q.x + c.x) / 3.0, (p.y + q.y + c.y) / 3.0, 0};
    return foundation::PointInPolygon(boundarySpan(e), e.BoundaryCount, g);
}

} // namespace own

namespace {

// True when every point of the model stands on one straight line in plan, within a millionth of
// the points' spread: no seed triangle can be made of them, whatever the edges and boundary.
bool pointsInLine(const TDtm_Eng &e)
{
    // One point or none gives no line to speak of, so the caller falls back on its general
    // message.
    if (e.PointCount < 2)
        return false;
    const TRpoint &a = e.Points[1];
    // The point farthest from point 1 gives the longest base line, and so the steadiest direction
    // to measure the others against.
    int32_t far = 1;
    double length = 0;
    for (int32_t i = 2; i <= e.PointCount; ++i)
        if (const double d = own::planDistance(a.x, a.y, e.Points[i]); d > length) {
            length = d;
            far = i;
        }
    // All points in the same place, or a NaN length, give no direction to divide by.
    if (!(length > 0))
        return false;
    const TRpoint &b = e.Points[far];
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    for (int32_t i = 2; i <= e.PointCount; ++i) {
        const TRpoint &p = e.Points[i];
        // The left side is the distance of p from the line, since (ux, uy) has length 1. With a
        // length of 1000 the points may stray by 0.001. The negated comparison makes a NaN count
        // as off the line.
        if (!(std::fabs(ux * (p.y - a.y) - uy * (p.x - a.x)) <= 1e-6 * length))
            return false;
    }
    return true;
}

// A new box is inside out, from +infinity to -infinity, so the first point added sets all four
// limits and an empty box meets nothing. Boxes that only touch do meet.
struct TBox {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(const TRpoint &p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    TBox widened(double m) const { return TBox{x0 - m, y0 - m, x1 + m, y1 + m}; }
    bool meets(const TBox &o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// A margin well above the rounding of the tests, so a box filter never drops what a test
// would accept.
double marginOf(const TBox &b)
{
    // Rounding errors grow with the size of the coordinates, not just with that of the box, so
    // both enter the scale. Coordinates near 5000000 give a margin of about 0.005; the added
    // constant serves boxes at the origin.
    const double scale = std::max({std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0), std::fabs(b.y1), b.x1 - b.x0, b.y1 - b.y0});
    return 1e-9 * scale + 1e-9;
}

// A balanced tree over the points, each node with the box of its points and the number of
// points not yet surrounded.
class TPointTree
{
public:
    // A node owns the places begin up to, but not including, end in the order list. A left of -1
    // marks a leaf, and parent leads back to the root, whose parent is -1.
    struct Node {
        TBox box;
        int32_t begin = 0, end = 0;
        int32_t left = -1, right = -1, parent = -1;
        int32_t alive = 0;
    };

    // Points are numbered from 1, so the order list starts at 1 and the leaf list has an unused
    // place 0. Without points no node is made, and the tree has no root.
    TPointTree(const TDtm_Eng &e, int32_t n) : m_e(e)
    {
        m_order.resize(static_cast<size_t>(n));
        std::iota(m_order.begin(), m_order.end(), 1);
        m_leaf.assign(static_cast<size_t>(n) + 1, -1);
        if (n > 0)
            build(0, n, -1);
    }

    const std::vector<Node> &nodes() const { return m_nodes; }
    const std::vector<int32_t> &order() const { return m_order; }

    // Takes the point out of the counts from its leaf up to the root; the point itself stays in
    // the tree. Call it once for a point: a second call would bring a count to zero while open
    // points remain, and the searches would skip them.
    void surround(int32_t point)
    {
        for (int32_t k = m_leaf[point]; k >= 0; k = m_nodes[k].parent)
            --m_nodes[k].alive;
    }

private:
    int32_t build(int32_t begin, int32_t end, int32_t parent)
    {
        const int32_t id = static_cast<int32_t>(m_nodes.size());
        // The place is taken before the children are built, so a parent always has a lower number
        // than its children and the root is node 0. The recursion can move the vector's storage,
        // so nodes are written by index and not through a kept reference.
        m_nodes.push_back(Node{});
        Node node;
        node.begin = begin;
        node.end = end;
        node.parent = parent;
        node.alive = end - begin;
        for (int32_t i = begin; i < end; ++i)
            node.box.add(m_e.Points[m_order[i]]);
        // The range is halved by count across its longer side until at most 8 points remain: 20
        // points become 10 and 10, then 5 and 5 each. Halving by count keeps the depth logarithmic
        // even when many points coincide.
        if (end - begin > 8) {
            const bool byX = node.box.x1 - node.box.x0 >= node.box.y1 - node.box.y0;
            const int32_t mid = begin + (end - begin) / 2;
            // Equal coordinates are ordered by point number, so the comparison never leaves two
            // different points tied and the split is well defined.
            std::nth_element(m_order.begin() + begin, m_order.begin() + mid, m_order.begin() + end, [&](int32_t a, int32_t b) {
                const double va = byX ? m_e.Points[a].x : m_e.Points[a].y;
                const double vb = byX ? m_e.Points[b].x : m_e.Points[b].y;
                return va < vb || (va == vb && a < b);
            });
            m_nodes[id] = node;
            const int32_t l = build(begin, mid, id);
            const int32_t r = build(mid, end, id);
            m_nodes[id].left = l;
            m_nodes[id].right = r;
        } else {
            m_nodes[id] = node;
            for (int32_t i = begin; i < end; ++i)
                m_leaf[m_order[i]] = id;
        }
        return id;
    }

    const TDtm_Eng &m_e;
    std::vector<Node> m_nodes;
    std::vector<int32_t> m_order;
    std::vector<int32_t> m_leaf;
};

// Triangles (or constrained edges) by the grid cells their boxes cover.
class TBoxGrid
{
public:
    // The cell side is twice the mean spacing of the expected items: 100 items on 100 by 100 give
    // cells of 20 and a grid of 6 by 6. The second term holds a long, narrow extent to at most
    // 2049 cells a side, and the smallest width of 1e-9 keeps the divisions valid when the points
    // form a vertical or level line.
    void init(const TBox &extent, int32_t expected)
    {
        const double w = std::max(extent.x1 - extent.x0, 1e-9), h = std::max(extent.y1 - extent.y0, 1e-9);
        m_cell = std::max(std::sqrt(w * h / std::max(1, expected)) * 2.0, std::max(w, h) / 2048.0);
        m_x0 = extent.x0;
        m_y0 = extent.y0;
        m_nx = static_cast<int32_t>(std::floor(w / m_cell)) + 1;
        m_ny = static_cast<int32_t>(std::floor(h / m_cell)) + 1;
        m_cells.assign(static_cast<size_t>(m_nx) * m_ny, {});
    }
    // The number goes into every cell the box touches, so one item can be stored many times.
    void insert(const TBox &b, int32_t id)
    {
        int32_t cx0, cy0, cx1, cy1;
        range(b, cx0, cy0, cx1, cy1);
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                m_cells[static_cast<size_t>(cy) * m_nx + cx].push_back(id);
    }
    // Stops at the first item the test accepts. Items are only known to share a cell with the box,
    // and one that covers several cells can be offered more than once, so the test must do its own
    // exact check and give the same answer each time.
    template <class F>
    bool any(const TBox &b, F &&test) const
    {
        int32_t cx0, cy0, cx1, cy1;
        range(b, cx0, cy0, cx1, cy1);
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                for (int32_t id : m_cells[static_cast<size_t>(cy) * m_nx + cx])
                    if (test(id))
                        return true;
        return false;
    }

private:
    void range(const TBox &b, int32_t &cx0, int32_t &cy0, int32_t &cx1, int32_t &cy1) const
    {
        // Boxes beyond the extent go to the border cells, for storing and for looking up alike, so
        // they still find each other. The limits are applied before the cast, which would be
        // undefined for a NaN or a number too large.
        const auto cl = [](double v, int32_t n) {
            if (!(v > 0))
                return 0;
            if (v >= n - 1)
                return n - 1;
            return static_cast<int32_t>(v);
        };
        cx0 = cl(std::floor((b.x0 - m_x0) / m_cell), m_nx);
        cy0 = cl(std::floor((b.y0 - m_y0) / m_cell), m_ny);
        cx1 = cl(std::floor((b.x1 - m_x0) / m_cell), m_nx);
        cy1 = cl(std::floor((b.y1 - m_y0) / m_cell), m_ny);
    }

    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    int32_t m_nx = 1, m_ny = 1;
    std::vector<std::vector<int32_t>> m_cells;
};

// Undirected edge -> the triangles that have it, in the order they were built.
class TEdgeMap
{
public:
    explicit TEdgeMap(size_t expected) { m_map.reserve(expected); }
    void add(int32_t a, int32_t b, int32_t t) { m_map[key(a, b)].push_back(t); }
    // Gives null for an edge no triangle has. The list belongs to the map and grows with later
    // calls of add, so it should not be walked while triangles are being added.
    const std::vector<int32_t> *find(int32_t a, int32_t b) const
    {
        const auto it = m_map.find(key(a, b));
        return it == m_map.end() ? nullptr : &it->second;
    }

private:
    static uint64_t key(int32_t a, int32_t b)
    {
        // The lower number goes in the upper half, so 7-3 and 3-7 share one key: 3 shifted by 32
        // bits, plus 7.
        const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
        return (static_cast<uint64_t>(lo) << 32) | hi;
    }
    std::unordered_map<uint64_t, std::vector<int32_t>> m_map;
};

} // namespace

// Grows the triangulation outwards from one seed triangle, writing triangles, angle sums and side
// flags straight into the engine. Points and constrained edges must be in place before it is
// built, because the constructor indexes them and later changes would not be seen. There is one
// search at a time: startSearch sets its centre, side and queue, and the candidate tests then read
// that state.
class TOwnTriangulation
{
public:
    // A plane triangulation has fewer than three edges for each point, so the edge map is given
    // room for that many from the start.
    explicit TOwnTriangulation(TDtm_Eng &e) : m_e(e), m_tree(e, e.PointCount), m_edges(static_cast<size_t>(e.PointCount) * 3 + 16)
    {
        TBox extent;
        for (int32_t i = 1; i <= e.PointCount; ++i)
            extent.add(e.Points[i]);
        // An extent without points would be inside out and infinite, and no grid could be sized
        // from it.
        if (e.PointCount == 0)
            extent = TBox{0, 0, 1, 1};
        m_triangleGrid.init(extent, e.PointCount);
        m_constraintGrid.init(extent, std::max(1, e.EdgeCount));
        for (int32_t i = 1; i <= e.EdgeCount; ++i) {
            const TDtmEdge &ed = e.Edges[i];
            // Edges that name a point outside 1 .. PointCount are left out of the grid, so the
            // crossing tests never read their coordinates.
            if (ed.a <= 0 || ed.b <= 0 || ed.a > e.PointCount || ed.b > e.PointCount)
                continue;
            TBox b;
            b.add(e.Points[ed.a]);
            b.add(e.Points[ed.b]);
            m_constraintGrid.insert(b.widened(marginOf(b)), i);
        }
    }

    void run();
    bool succeeded() const { return m_ok; }

private:
    // The candidates of one edge, nearest first.
    void startSearch(double mx, double my, double radius, bool sided, int32_t P, int32_t Q, int32_t R);
    int32_t nextCandidate();
    bool inCandidates(int32_t i) const;
    int32_t findThirdVertex(int32_t P, int32_t Q);
    bool crossesExisting(int32_t P, int32_t Q, int32_t C);
    bool admissible(int32_t P, int32_t Q, int32_t C);
    bool anyCandidateInside(int32_t P, int32_t Q, int32_t C);
    bool closeSharedEdge(int32_t A, int32_t B);
    bool addTriangle(int32_t P, int32_t Q, int32_t C);
    bool boxExcluded(const TBox &b) const;

    TDtm_Eng &m_e;
    TPointTree m_tree;
    TEdgeMap m_edges;
    TBoxGrid m_triangleGrid;
    TBoxGrid m_constraintGrid;

    // An item of the search queue, with its distance from the centre; for a node this is the least
    // distance its points can have. The lowest number wins among points at the same distance,
    // which is why nodes open first: one of them may still hold such a point with a lower number.
    struct Entry {
        double d;
        int32_t kind; // 0 node, 1 point: a node at the same distance opens first
        int32_t id;
        bool operator>(const Entry &o) const
        {
            if (d != o.d)
                return d > o.d;
            if (kind != o.kind)
                return kind > o.kind;
            return id > o.id;
        }
    };
    // std::greater puts the smallest entry on top, where a priority queue would otherwise hold the
    // largest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_queue;
    double m_mx = 0, m_my = 0, m_radius = 0, m_sideR = 0;
    bool m_sided = false;
    int32_t m_P = 0, m_Q = 0;
    bool m_ok = false;
};

// Drops whatever the previous search left over and starts again at the root. A radius of 0 means
// no limit. R is read only for a sided search, where it is the corner that marks the closed side
// of the line PQ; P and Q themselves are never offered.
void TOwnTriangulation::startSearch(double mx, double my, double radius, bool sided, int32_t P, int32_t Q, int32_t R)
{
    m_queue = {};
    m_mx = mx;
    m_my = my;
    m_radius = radius;
    m_sided = sided;
    m_P = P;
    m_Q = Q;
    m_sideR = sided ? own::edgeSide(m_e.Points[P], m_e.Points[Q], m_e.Points[R]) : 0;
    if (!m_tree.nodes().empty())
        m_queue.push(Entry{0.0, 0, 0});
}

// May only answer true when no point of the box could be a candidate, as the whole box is then
// skipped. The side value is linear in x and y, so its extremes over the box lie at the corners,
// and four corners on R's side settle it for all points within.
bool TOwnTriangulation::boxExcluded(const TBox &b) const
{
    if (!m_sided)
        return false;
    if (m_sideR == 0 || std::isnan(m_sideR))
        return true; // every point is on the line's closed side
    const TRpoint &P = m_e.Points[m_P], &Q = m_e.Points[m_Q];
    const double sign = m_sideR > 0 ? 1.0 : -1.0;
    // The margin follows the size of the products in the side test, edge length times distance
    // from P, so that rounding cannot exclude a box whose points the exact test would keep.
    const double reach = std::max({std::fabs(b.x0 - P.x), std::fabs(b.x1 - P.x), std::fabs(b.y0 - P.y), std::fabs(b.y1 - P.y)});
    const double margin = 1e-9 * (std::fabs(Q.x - P.x) + std::fabs(Q.y - P.y)) * (reach + 1.0);
    const TRpoint corners[4] = {{b.x0, b.y0, 0}, {b.x1, b.y0, 0}, {b.x0, b.y1, 0}, {b.x1, b.y1, 0}};
    // A NaN fails this comparison and the box is kept, leaving the decision to the test of each
    // point.
    for (const TRpoint &c : corners)
        if (!(own::edgeSide(P, Q, c) * sign > margin))
            return false;
    return true;
}

// The tests a point must pass whatever triangle is tried: within the radius if one is set, not yet
// surrounded, and off the closed side in a sided search. Both nextCandidate and anyCandidateInside
// use it, so a point that cannot be chosen does not block a triangle either.
bool TOwnTriangulation::inCandidates(int32_t i) const
{
    const TRpoint &p = m_e.Points[i];
    const double d = own::planDistance(m_mx, m_my, p);
    if (d > m_radius && m_radius > 0)
        return false;
    if (m_e.AngleSum[i] >= own::kSurrounded)
        return false;
    if (m_sided && own::sideExcluded(m_sideR, m_e.Points[m_P], m_e.Points[m_Q], p))
        return false;
    return true;
}

// Opens nodes in order of distance and only as far as needed, so a search that ends early looks at
// few points. Each call goes on where the last one stopped. Zero means there are no more
// candidates, which is free to use as points are numbered from 1.
int32_t TOwnTriangulation::nextCandidate()
{
    const auto &nodes = m_tree.nodes();
    const auto &order = m_tree.order();
    while (!m_queue.empty()) {
        const Entry top = m_queue.top();
        m_queue.pop();
        // A node's distance is never more than that of its points, so nothing left in the queue
        // can be nearer than this point.
        if (top.kind == 1)
            return top.id;
        const auto &n = nodes[static_cast<size_t>(top.id)];
        if (n.alive == 0 || boxExcluded(n.box))
            continue;
        if (n.left < 0) {
            for (int32_t k = n.begin; k < n.end; ++k) {
                const int32_t i = order[static_cast<size_t>(k)];
                if (i == m_P || i == m_Q || !inCandidates(i))
                    continue;
                m_queue.push(Entry{own::planDistance(m_mx, m_my, m_e.Points[i]), 1, i});
            }
            continue;
        }
        for (int32_t child : {n.left, n.right}) {
            const TBox &b = nodes[static_cast<size_t>(child)].box;
            // Distance from the centre to the box, zero along an axis where the centre lies within
            // it. For a box from x 10 to 20, a centre at 4 gives 6 and a centre at 15 gives 0.
            const double dx = std::max({b.x0 - m_mx, 0.0, m_mx - b.x1});
            const double dy = std::max({b.y0 - m_my, 0.0, m_my - b.y1});
            const double md = std::sqrt(dx * dx + dy * dy);
            if (m_radius > 0 && md > m_radius)
                continue;
            m_queue.push(Entry{md, 0, child});
        }
    }
    return 0;
}

// Tells whether the new sides PC and QC would cut a built triangle, or the triangle exists
// already. The second needs its own check, because the crossing test ignores segments with a
// common corner. P and Q must be those of the running search, as its side value is used.
bool TOwnTriangulation::crossesExisting(int32_t P, int32_t Q, int32_t C)
{
    // A triangle with the corners P, Q and C is already built.
    if (const auto *list = m_edges.find(P, Q))
        for (int32_t t : *list) {
            const TTinTriangle &tr = m_e.Triangles[t];
            if (tr.a == C || tr.b == C || tr.c == C)
                return true;
        }
    TBox box;
    box.add(m_e.Points[P]);
    box.add(m_e.Points[Q]);
    box.add(m_e.Points[C]);
    box = box.widened(marginOf(box));
    return m_triangleGrid.any(box, [&](int32_t t) {
        const TTinTriangle &tr = m_e.Triangles[t];
        // A triangle with all corners on the closed side cannot be reached by one that lies beyond
        // the edge, so the six crossing tests are spared.
        if (m_sided) {
            const TRpoint &p = m_e.Points[P], &q = m_e.Points[Q];
            if (own::sideExcluded(m_sideR, p, q, m_e.Points[tr.a]) && own::sideExcluded(m_sideR, p, q, m_e.Points[tr.b])
                && own::sideExcluded(m_sideR, p, q, m_e.Points[tr.c]))
                return false;
        }
        // PQ is not tested: it is a side of a built triangle or the seed edge. Each of the two new
        // sides is tried against the three sides of the other triangle.
        return own::SegmentsCross(m_e, P, C, tr.a, tr.b) || own::SegmentsCross(m_e, Q, C, tr.a, tr.b)
            || own::SegmentsCross(m_e, P, C, tr.a, tr.c) || own::SegmentsCross(m_e, Q, C, tr.a, tr.c)
            || own::SegmentsCross(m_e, P, C, tr.b, tr.c) || own::SegmentsCross(m_e, Q, C, tr.b, tr.c);
    });
}

// The new sides may not cross a constrained edge, though they may end on one of its points, and
// the centroid must lie within the boundary if there is one.
bool TOwnTriangulation::admissible(int32_t P, int32_t Q, int32_t C)
{
    TBox box;
    box.add(m_e.Points[P]);
    box.add(m_e.Points[Q]);
    box.add(m_e.Points[C]);
    box = box.widened(marginOf(box));
    const bool crossed = m_constraintGrid.any(box, [&](int32_t i) {
        const TDtmEdge &ed = m_e.Edges[i];
        return own::SegmentsCross(m_e, ed.a, ed.b, P, C) || own::SegmentsCross(m_e, ed.a, ed.b, Q, C);
    });
    if (crossed)
        return false;
    return own::CentroidInBoundary(m_e, P, Q, C);
}

// A triangle must not cover a point that could still be chosen, or that point would end up beneath
// it. The tree is walked depth first, leaving out nodes that are used up, away from the triangle's
// box or wholly on the closed side.
bool TOwnTriangulation::anyCandidateInside(int32_t P, int32_t Q, int32_t C)
{
    const TRpoint &p = m_e.Points[P], &q = m_e.Points[Q], &c = m_e.Points[C];
    TBox box;
    box.add(p);
    box.add(q);
    box.add(c);
    box = box.widened(marginOf(box));
    const auto &nodes = m_tree.nodes();
    const auto &order = m_tree.order();
    // Each level leaves at most one sibling waiting, and the halving tree stays well under 128
    // levels for any count an int32_t can hold.
    int32_t stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const auto &n = nodes[static_cast<size_t>(stack[--top])];
        if (n.alive == 0 || !n.box.meets(box) || boxExcluded(n.box))
            continue;
        if (n.left >= 0) {
            stack[top++] = n.left;
            stack[top++] = n.right;
            continue;
        }
        for (int32_t k = n.begin; k < n.end; ++k) {
            const int32_t i = order[static_cast<size_t>(k)];
            if (i == P || i == Q || i == C || !inCandidates(i))
                continue;
            if (own::InsideOrOn(p, q, c, m_e.Points[i]))
                return true;
        }
    }
    return false;
}

// Takes the first candidate that passes all tests, or 0 when none is left. Refused candidates are
// gone from the queue, so a further call without a new startSearch yields the next acceptable
// point; the seed search relies on this.
int32_t TOwnTriangulation::findThirdVertex(int32_t P, int32_t Q)
{
    for (;;) {
        const int32_t a = nextCandidate();
        if (a == 0)
            return 0;
        if (crossesExisting(P, Q, a))
            continue;
        if (!admissible(P, Q, a))
            continue;
        if (anyCandidateInside(P, Q, a))
            continue;
        return a;
    }
}

// Looks for an older triangle on the edge AB and clears its flag there, as the edge now has a
// triangle on both sides. The result tells the caller to close the same side of the new triangle.
bool TOwnTriangulation::closeSharedEdge(int32_t A, int32_t B)
{
    const auto *list = m_edges.find(A, B);
    if (!list)
        return false;
    for (int32_t t : *list) {
        // The new triangle is in the list already and has the highest number. The lists are in
        // building order, so reaching it means there is no older one.
        if (t >= m_e.TriangleCount)
            break;
        const TTinTriangle &tr = m_e.Triangles[t];
        const auto match = [&](int32_t u, int32_t v) { return (u == A && v == B) || (u == B && v == A); };
        if (match(tr.a, tr.b))
            m_e.EdgeFlag(t, 0) = 0;
        if (match(tr.b, tr.c))
            m_e.EdgeFlag(t, 1) = 0;
        if (match(tr.c, tr.a))
            m_e.EdgeFlag(t, 2) = 0;
        return true;
    }
    return false;
}

// Enters the triangle in every structure the searches use: angle sums, tree counts, edge map and
// grid. They must change together, or later candidates would be judged against an incomplete
// model. When the capacity is reached it reports the error and changes nothing.
bool TOwnTriangulation::addTriangle(int32_t P, int32_t Q, int32_t C)
{
    if (m_e.TriangleCount >= m_e.Capacity().triangles) {
        m_e.ShowError(tr("Capacità del modello superata: ") + tr("triangoli"));
        return false;
    }
    const int32_t t = ++m_e.TriangleCount;
    // The sums from before show which corners pass the limit with this very triangle, so each
    // point is taken out of the tree's counts just once.
    const double before[3] = {m_e.AngleSum[P], m_e.AngleSum[Q], m_e.AngleSum[C]};
    own::AddCornerAngles(m_e, P, Q, C);
    const int32_t corners[3] = {P, Q, C};
    for (int k = 0; k < 3; ++k)
        if (before[k] < own::kSurrounded && m_e.AngleSum[corners[k]] >= own::kSurrounded)
            m_tree.surround(corners[k]);
    m_e.Triangles[t] = TTinTriangle{P, Q, C};
    // A flag of 1 marks a side still to be worked on. Side 0 is PQ, side 1 is QC and side 2 is CP,
    // the order that run and closeSharedEdge count on.
    m_e.EdgeFlag(t, 0) = 1;
    m_e.EdgeFlag(t, 1) = 1;
    m_e.EdgeFlag(t, 2) = 1;
    m_edges.add(P, Q, t);
    m_edges.add(Q, C, t);
    m_edges.add(C, P, t);
    TBox box;
    box.add(m_e.Points[P]);
    box.add(m_e.Points[Q]);
    box.add(m_e.Points[C]);
    m_triangleGrid.insert(box.widened(marginOf(box)), t);
    return true;
}

// Finds a seed edge, makes the first triangle on it, then extends every open side until none
// yields a new triangle. Each early return leaves m_ok false, and the caller then discards what
// was built.
void TOwnTriangulation::run()
{
    TDtm_Eng &e = m_e;
    const QString seedMessage = tr("Non e possibile generare un triangolo dal primo spigolo vincolato,")
        + tr("ovvero dal primo lato della frotiera definita!!");
    e.TriangleCount = 0;
    std::fill(e.AngleSum.begin(), e.AngleSum.begin() + e.PointCount + 1, 0.0);
    std::fill(e.SideFlag.begin(), e.SideFlag.begin() + e.PointCount + 1, 0);
    if (e.PointCount < 2) {
        e.ShowError(seedMessage);
        return;
    }

    // Seed edge: point 1 and its nearest point, or the first constrained edge.
    int32_t P = 1;
    const TRpoint &p1 = e.Points[1];
    // The centre is point 1 itself, without radius or side. Q is -1, which no point has, so only
    // point 1 is left out.
    startSearch(p1.x, p1.y, 0, false, P, -1, 0);
    const int32_t nearest = nextCandidate();
    if (nearest == 0 || own::planDistance(p1.x, p1.y, e.Points[nearest]) < 1e-10) {
        e.ShowError(tr("- Attenzione ci sono punti sovrapposti con le stesse coordinate planimetriche !!"));
        return;
    }
    int32_t Q = nearest;
    int32_t firstEdge = 0;
    // The first edge with two positive point numbers is taken; others before it are passed over.
    for (int32_t i = 1; i <= e.EdgeCount && firstEdge == 0; ++i)
        if (e.Edges[i].a > 0 && e.Edges[i].b > 0)
            firstEdge = i;
    if (e.EdgeCount > 0 && firstEdge > 0) {
        P = e.Edges[firstEdge].a;
        Q = e.Edges[firstEdge].b;
        startSearch((e.Points[P].x + e.Points[Q].x) / 2.0, (e.Points[P].y + e.Points[Q].y) / 2.0, 0, false, P, Q, 0);
    } else {
        // Continue the walk from point 1, the nearest point now excluded as well.
        m_Q = Q;
    }

    int32_t C = 0;
    bool ok = false;
    do {
        // A seed that is too thin is not the end: the search goes on with the next candidate until
        // one has wide enough angles or none is left.
        C = findThirdVertex(P, Q);
        if (C > 0)
            ok = own::AnglesAboveMinimum(e, P, Q, C);
    } while (!ok && C != 0);
    if (!ok) {
        // Points all in line are told as such (as the library's binding tells them), not as a
        // failure on a constrained edge or a boundary side the project may not have.
        e.ShowError(pointsInLine(e) ? tr("Triangolazione non eseguita: i punti del modello sono tutti allineati e non "
                                         "formano alcun triangolo. Aggiungere punti fuori dall'allineamento.")
                                    : seedMessage);
        return;
    }
    if (!addTriangle(P, Q, C))
        return;

    bool done = false;
    // Passes are repeated until one adds no triangle. TriangleCount is read afresh at each step,
    // so triangles added during a pass are visited in that same pass.
    while (!done) {
        done = true;
        for (int32_t j = 1; j <= e.TriangleCount; ++j) {
            for (int k = 0; k < 3; ++k) {
                if (e.EdgeFlag(j, k) != 1)
                    continue;
                const TTinTriangle tj = e.Triangles[j];
                // Each row holds the two ends of side k and the corner opposite it. That corner
                // marks the side of the edge where the triangle already lies, so the search looks
                // only beyond it.
                const int32_t ends[3][3] = {{tj.a, tj.b, tj.c}, {tj.b, tj.c, tj.a}, {tj.c, tj.a, tj.b}};
                const int32_t p = ends[k][0], q = ends[k][1], r = ends[k][2];
                const TRpoint &pp = e.Points[p], &pq = e.Points[q];
                startSearch((pp.x + pq.x) / 2.0, (pp.y + pq.y) / 2.0, e.SearchRadius, true, p, q, r);
                const int32_t c = findThirdVertex(p, q);
                const bool wide = c > 0 && own::AnglesAboveMinimum(e, p, q, c);
                // The edge is closed all the same: what lies beyond it is reached from
                // elsewhere, or not at all.
                if (c > 0 && !wide)
                    ++e.ThinEdgesClosed;
                if (wide) {
                    // With no room for another triangle the whole run fails, since m_ok is still
                    // false.
                    if (!addTriangle(p, q, c))
                        return;
                    const int32_t t = e.TriangleCount;
                    done = false;
                    // The new triangle has corners p, q, c, so its side 0 is the edge just worked
                    // on and is closed at once. The other two stay open unless an older triangle
                    // already has them.
                    e.EdgeFlag(t, 0) = 0;
                    if (closeSharedEdge(q, c))
                        e.EdgeFlag(t, 1) = 0;
                    if (closeSharedEdge(p, c))
                        e.EdgeFlag(t, 2) = 0;
                }
                // The side is closed whether or not a triangle was found, so it is never searched
                // twice and the loops come to an end.
                e.EdgeFlag(j, k) = 0;
            }
            if (e.TriangleCount % 100 == 0) {
                e.SetMemo(2, QString::number(e.TriangleCount));
                e.ProcessMessages();
            }
        }
    }
    m_ok = true;
}

// Valid stays 0 until the last step, so a failed or unfinished run never passes as a usable model.
// TrianglesChanged is called before every return, also when no triangles are left.
void TDtm_Eng::TriangulateOwn()
{
    Valid = 0;
    SetMemo(1, tr("Triangolazione in progress"));
    TriangleCount = 0;
    ThinEdgesClosed = 0;
    // Fewer than three points (the elevation limits or the boundary may leave them) make no
    // triangle: said as such, rather than as a failure on the first constrained edge.
    if (PointCount < 3) {
        ShowError(tr("Triangolazione non eseguita: servono almeno tre punti non allineati, il modello ne ha ") +
                  QString::number(std::max(PointCount, 0)) +
                  tr(". Controllare il file dei punti, i limiti di quota e la frontiera."));
        TrianglesChanged();
        return;
    }
    bool ok = false;
    {
        // The block frees the tree, the grids and the edge map before the steps that follow, none
        // of which use them.
        TOwnTriangulation run(*this);
        run.run();
        ok = run.succeeded();
    }
    if (!ok) {
        // Triangles from a run that stopped half way are dropped rather than left as a partial
        // model.
        TriangleCount = 0;
        TrianglesChanged();
        return;
    }
    MemoDone();
    // Holes and boundary edges are dealt with only once the triangulation is complete, and before
    // the change is announced.
    CutHoles();
    FlagBoundaryEdges();
    TrianglesChanged();
    Valid = 1;
}

} // namespace terrain
