#include "survey/core/AreaSubdivision.h"

#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <numbers>
#include <span>

namespace survey {

namespace {

double ringArea(const std::vector<TRpoint> &p)
{
    // Shoelace over the points, the last joined back to the first, about the lowest north so
    // that national-grid coordinates keep their digits.
    const std::size_t n = p.size();
    if (n < 3)
        return 0.0;
    double n0 = p[0].y;
    for (const TRpoint &q : p)
        n0 = std::min(n0, q.y);
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const TRpoint &a = p[j], &b = p[(j + 1) % n];
        s += (b.x - a.x) * (b.y + a.y - 2 * n0) / 2;
    }
    return std::fabs(s);
}

// Cut tells the parts apart by a probe a centimetre off the chord's middle; the quick polar
// measure trusts the parts' sense only with no edge this near that middle, and looks for such
// edges among those within kProbeAngle of the rays.
constexpr double kProbeClearance = 0.011;
constexpr double kProbeAngle = 1e-3;

// The part closed in a buffer kept between calls, so that a search of thousands of cuts does not
// allocate for each.
bool inOrOn(const std::vector<TRpoint> &part, TRpoint t, std::vector<TRpoint> &ring)
{
    ring.assign(part.begin(), part.end());
    ring.push_back(part.front());
    return foundation::PointInOrOnPolygon(std::span<const TRpoint>(ring), static_cast<int>(part.size()), t);
}

// The edge of the contour (from vertex k to k + 1) nearest to p, and where along it p lies.
std::pair<std::size_t, double> nearestEdge(const std::vector<TRpoint> &v, TRpoint p)
{
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity(), bestT = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const TRpoint &a = v[k], &b = v[(k + 1) % v.size()];
        const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0.0;
        const double d = std::hypot(a.x + t * ex - p.x, a.y + t * ey - p.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
            bestT = t;
        }
    }
    return {best, bestT};
}

// The area of the part of the contour right of a chord whose ends lie on its boundary: the
// boundary from the chord's first end onwards to its second, closed by the chord, is that part
// when it turns counter-clockwise (the chord then runs with the part on its right).
double areaRightOfChord(const std::vector<TRpoint> &v, TRpoint from, TRpoint to)
{
    const auto [i, ti] = nearestEdge(v, from);
    const auto [j, tj] = nearestEdge(v, to);
    std::vector<TRpoint> loop{from};
    if (i != j || tj < ti) {
        for (std::size_t k = (i + 1) % v.size();; k = (k + 1) % v.size()) {
            loop.push_back(v[k]);
            if (k == j)
                break;
        }
    }
    loop.push_back(to);
    double n0 = loop[0].y, s = 0;
    for (const TRpoint &q : loop)
        n0 = std::min(n0, q.y);
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const TRpoint &a = loop[k], &b = loop[(k + 1) % loop.size()];
        s -= (b.x - a.x) * (b.y + a.y - 2 * n0) / 2;
    }
    const double total = ringArea(v);
    return s > 0 ? std::min(s, total) : std::max(0.0, total + s);
}

} // namespace

TAreaDivider::TAreaDivider(const std::vector<TRpoint> &vertices, bool measureRight)
    : m_ring(vertices), m_n(static_cast<int>(vertices.size())), m_right(measureRight)
{
    if (!m_ring.empty())
        m_ring.push_back(m_ring.front());
    m_partA.reserve(static_cast<std::size_t>(m_n) + 3);
    m_partB.reserve(static_cast<std::size_t>(m_n) + 3);
    m_a.resize(static_cast<std::size_t>(m_n));
    m_b.resize(static_cast<std::size_t>(m_n));
    m_crossed.resize(static_cast<std::size_t>(m_n));
    if (m_n > 0) {
        m_n0 = m_ring[0].y;
        for (const TRpoint &q : m_ring)
            m_n0 = std::min(m_n0, q.y);
    }
    m_sums.assign(static_cast<std::size_t>(m_n) + 1, 0.0);
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &a = m_ring[static_cast<std::size_t>(j)], &b = m_ring[static_cast<std::size_t>(j) + 1];
        m_sums[static_cast<std::size_t>(j) + 1] = m_sums[static_cast<std::size_t>(j)] + (b.x - a.x) * (b.y + a.y - 2 * m_n0);
    }
}

void TAreaDivider::edgesTowards(TRpoint p, double R, double from, double to, std::vector<int> &edges) const
{
    constexpr double pi = std::numbers::pi;
    edges.clear();
    if (to - from >= pi / 2 || !(R > 0)) {
        for (int j = 0; j < m_n; ++j)
            edges.push_back(j);
        return;
    }
    const double centre = (from + to) / 2, half = (to - from) / 2;
    // A crossing counts a millionth of the ray behind the pole and a millionth of an edge past
    // its ends; the ray's direction is known to the digits the pole's coordinates leave; and the
    // edges about the chord's middle are wanted by the side test (kProbeAngle).
    const double near = 1e-6 * R + 1e-6;
    const double slack = 1e-12 * (std::fabs(p.x) + std::fabs(p.y) + 1) / R + 1e-9 + kProbeAngle;
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        const double ex = w.x - v.x, ey = w.y - v.y;
        const double len2 = ex * ex + ey * ey;
        double t = len2 > 0 ? ((p.x - v.x) * ex + (p.y - v.y) * ey) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double dv = std::hypot(v.x - p.x, v.y - p.y), dw = std::hypot(w.x - p.x, w.y - p.y);
        if (std::hypot(v.x + t * ex - p.x, v.y + t * ey - p.y) <= near || std::min(dv, dw) <= near) {
            edges.push_back(j);
            continue;
        }
        const double margin = slack + 4e-6 * std::sqrt(len2) / std::min(dv, dw);
        if (margin >= 1) {
            edges.push_back(j);
            continue;
        }
        const double av = std::atan2(v.y - p.y, v.x - p.x), aw = std::atan2(w.y - p.y, w.x - p.x);
        const double turn = std::remainder(aw - av, 2 * pi);
        const double start = std::remainder(av + std::min(0.0, turn) - centre, 2 * pi);
        const double span = std::fabs(turn);
        for (const double s : {start - 2 * pi, start, start + 2 * pi})
            if (s - margin <= half && s + span + margin >= -half) {
                edges.push_back(j);
                break;
            }
    }
}

bool TAreaDivider::quickPolarArea(TRpoint a1, TRpoint a2, const std::vector<int> &edges, double &area) const
{
    area = 0.0;
    if (m_n < 3)
        return true;
    const double L = std::hypot(a2.x - a1.x, a2.y - a1.y);
    if (L < 1e-6)
        return true;
    const double dx = a2.x - a1.x, dy = a2.y - a1.y;
    // The crossings as Cut finds them, over the edges the ray can meet (in the contour's order,
    // so that ties fall as there).
    int first = -1, second = -1;
    double af = 0, as = 0, bf = 0, bs = 0;
    auto crossing = [&](int j, double &a, double &b) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        const double ex = w.x - v.x, ey = w.y - v.y;
        const double det = dx * (-ey) - dy * (-ex);
        if (std::fabs(det) < 1e-10)
            return -1;
        const double rx = v.x - a1.x, ry = v.y - a1.y;
        a = (rx * (-ey) - ry * (-ex)) / det;
        b = (dx * ry - dy * rx) / det;
        return b > -1e-6 && b < 1.000001 ? 1 : 0;
    };
    for (const int j : edges) {
        double a = 0, b = 0;
        const int c = crossing(j, a, b);
        if (c < 0)
            return false; // an edge along the ray
        if (c && a > -1e-6 && (first < 0 || a < af)) {
            first = j;
            af = a;
            bf = b;
        }
    }
    if (first < 0)
        return true;
    for (const int j : edges) {
        double a = 0, b = 0;
        if (j != first && crossing(j, a, b) == 1 && a > af && (second < 0 || a < as)) {
            second = j;
            as = a;
            bs = b;
        }
    }
    if (second < 0)
        return true;
    // The chord's midpoint is inside when the ray crosses the contour an odd number of times
    // beyond it; a vertex on the ray there would count twice.
    const double am = (af + as) / 2;
    int beyond = 0;
    for (const int j : edges) {
        double a = 0, b = 0;
        if (crossing(j, a, b) != 1 || !(a > am))
            continue;
        if (b < 1e-6 || b > 1 - 1e-6)
            return false;
        ++beyond;
    }
    const int lo = std::min(first, second), hi = std::max(first, second);
    const double blo = lo == first ? bf : bs, bhi = hi == first ? bf : bs;
    const TRpoint &vl = m_ring[static_cast<std::size_t>(lo)], &wl = m_ring[static_cast<std::size_t>(lo) + 1];
    const TRpoint &vh = m_ring[static_cast<std::size_t>(hi)], &wh = m_ring[static_cast<std::size_t>(hi) + 1];
    const TRpoint xlo{vl.x + blo * (wl.x - vl.x), vl.y + blo * (wl.y - vl.y), 0};
    const TRpoint xhi{vh.x + bhi * (wh.x - vh.x), vh.y + bhi * (wh.y - vh.y), 0};
    // The side test of Cut probes a centimetre off the chord's middle: the answer below holds
    // when no edge comes near that middle. Far from the pole the edges that can are among those
    // the rays meet; near it every edge is looked at.
    if (std::hypot(xhi.x - xlo.x, xhi.y - xlo.y) < 0.05)
        return false;
    const TRpoint mid{(xlo.x + xhi.x) / 2, (xlo.y + xhi.y) / 2, 0};
    const auto nearMiddle = [&](int j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        const double ex = w.x - v.x, ey = w.y - v.y, len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? std::clamp(((mid.x - v.x) * ex + (mid.y - v.y) * ey) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(v.x + t * ex - mid.x, v.y + t * ey - mid.y) < kProbeClearance;
    };
    if (std::hypot(mid.x - a1.x, mid.y - a1.y) * kProbeAngle > 1.2 * kProbeClearance) {
        for (const int j : edges)
            if (nearMiddle(j))
                return false;
    } else {
        for (int j = 0; j < m_n; ++j)
            if (nearMiddle(j))
                return false;
    }
    if (beyond % 2 == 0)
        return true;
    auto trapezoid = [&](const TRpoint &a, const TRpoint &b) { return (b.x - a.x) * (b.y + a.y - 2 * m_n0); };
    const auto sum = [&](int k) { return m_sums[static_cast<std::size_t>(k)]; };
    // The part between the crossings (Cut's second part) and the rest, both taken round.
    const double between = trapezoid(xlo, wl) + (sum(hi) - sum(lo + 1)) + trapezoid(vh, xhi) + trapezoid(xhi, xlo);
    const double rest = sum(lo) + trapezoid(vl, xlo) + trapezoid(xlo, xhi) + trapezoid(xhi, wh) + (sum(m_n) - sum(hi + 1));
    if (std::fabs(between) < 1e-6 || std::fabs(rest) < 1e-6)
        return false;
    // The part between the crossings closes along the chord from xhi to xlo and lies left of
    // that when it runs counter-clockwise (a negative trapezoid sum).
    const bool closesAlong = (xlo.x - xhi.x) * dx + (xlo.y - xhi.y) * dy > 0;
    const bool betweenLeft = (between < 0) == closesAlong;
    // The measured part is on the right of the line when m_right, so the probe on the left
    // falls in the part between the crossings exactly when that part is on the left.
    const bool probeInBetween = betweenLeft == m_right;
    area = std::fabs(probeInBetween ? rest : between) / 2;
    return true;
}

double TAreaDivider::PolarCutOffArea(TRpoint pole, TRpoint toward)
{
    const double R = std::hypot(toward.x - pole.x, toward.y - pole.y);
    const double theta = std::atan2(toward.y - pole.y, toward.x - pole.x);
    edgesTowards(pole, R, theta, theta, m_rayEdges);
    double area = 0;
    if (!quickPolarArea(pole, toward, m_rayEdges, area))
        area = CutOffArea(true, pole, toward);
    return area;
}

double TAreaDivider::TotalArea() const
{
    return ringArea(std::vector<TRpoint>(m_ring.begin(), m_ring.begin() + m_n));
}

bool TAreaDivider::Cut(TRpoint &a1, TRpoint &a2, bool bounded)
{
    m_partA.clear();
    m_partB.clear();
    if (m_n < 3)
        return false;
    const double L = std::hypot(a2.x - a1.x, a2.y - a1.y);
    if (L < 1e-6)
        return false;
    const double dx = a2.x - a1.x, dy = a2.y - a1.y;
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        const double ex = w.x - v.x, ey = w.y - v.y;
        const double det = dx * (-ey) - dy * (-ex);
        m_crossed[static_cast<std::size_t>(j)] = 0;
        if (std::fabs(det) < 1e-10)
            continue;
        // a1 + a (a2 - a1) = v + b (w - v)
        const double rx = v.x - a1.x, ry = v.y - a1.y;
        const double a = (rx * (-ey) - ry * (-ex)) / det;
        const double b = (dx * ry - dy * rx) / det;
        m_a[static_cast<std::size_t>(j)] = a;
        m_b[static_cast<std::size_t>(j)] = b;
        m_crossed[static_cast<std::size_t>(j)] = b > -1e-6 && b < 1.000001;
    }
    int first = -1, second = -1;
    if (bounded) {
        for (int j = 0; j < m_n; ++j)
            if (m_crossed[static_cast<std::size_t>(j)] && m_a[static_cast<std::size_t>(j)] > -1e-6
                && (first < 0 || m_a[static_cast<std::size_t>(j)] < m_a[static_cast<std::size_t>(first)]))
                first = j;
        if (first < 0)
            return false;
        const double af = m_a[static_cast<std::size_t>(first)];
        for (int j = 0; j < m_n; ++j)
            if (j != first && m_crossed[static_cast<std::size_t>(j)] && m_a[static_cast<std::size_t>(j)] > af
                && (second < 0 || m_a[static_cast<std::size_t>(j)] < m_a[static_cast<std::size_t>(second)]))
                second = j;
        if (second < 0)
            return false;
    }
    bool sideA = true;
    int crossings = 0;
    m_partA.push_back(m_ring[0]);
    for (int j = 0; j < m_n; ++j) {
        const bool crossing = bounded ? (j == first || j == second) : m_crossed[static_cast<std::size_t>(j)] != 0;
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        if (crossing) {
            const double b = m_b[static_cast<std::size_t>(j)];
            const TRpoint x{v.x + b * (w.x - v.x), v.y + b * (w.y - v.y), v.z + b * (w.z - v.z)};
            m_partA.push_back(x);
            m_partB.push_back(x);
            sideA = !sideA;
            ++crossings;
        }
        (sideA ? m_partA : m_partB).push_back(w);
    }
    if (m_partB.size() < 3)
        return false;
    TRpoint c1 = m_partB.front(), c2 = m_partB.back();
    if ((c2.x - c1.x) * dx + (c2.y - c1.y) * dy < 0) {
        std::swap(c1.x, c2.x);
        std::swap(c1.y, c2.y);
    }
    a1 = c1;
    a2 = c2;
    const double wx = -dy / L, wy = dx / L;
    const TRpoint mid{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2, 0};
    const double s = m_right ? 0.01 : -0.01;
    const TRpoint t{mid.x + s * wx, mid.y + s * wy, 0};
    if (inOrOn(m_partA, t, m_closed))
        std::swap(m_partA, m_partB);
    const bool midInside = foundation::PointInOrOnPolygon(std::span<const TRpoint>(m_ring), m_n, mid);
    return midInside && crossings <= 2;
}

double TAreaDivider::CutOffArea(bool bounded, TRpoint a1, TRpoint a2)
{
    if (!Cut(a1, a2, bounded))
        return 0.0;
    return ringArea(m_partA);
}

void TAreaDivider::ScanParallel(TRpoint &a1, TRpoint &a2, double target)
{
    const double L = std::hypot(a2.x - a1.x, a2.y - a1.y);
    if (L < 1e-10 || m_n < 1)
        return;
    const double wx = -(a2.y - a1.y) / L, wy = (a2.x - a1.x) / L;
    double dmin = 0, dmax = 0;
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)];
        const double d = (v.x - a1.x) * wx + (v.y - a1.y) * wy;
        if (j == 0 || d < dmin)
            dmin = d;
        if (j == 0 || d > dmax)
            dmax = d;
    }
    if (dmax - dmin < 0.1)
        return;
    double best = 0;
    bool found = false;
    TRpoint b1 = a1, b2 = a2;
    for (int k = 1; k <= 9; ++k) {
        const double d = dmin + k * (dmax - dmin) / 10;
        const TRpoint c1{a1.x + d * wx, a1.y + d * wy, a1.z}, c2{a2.x + d * wx, a2.y + d * wy, a2.z};
        const double area = CutOffArea(false, c1, c2);
        if (!(area > 0.001))
            continue;
        const double score = std::fabs(target - area);
        if (!found || score < best) {
            found = true;
            best = score;
            b1 = c1;
            b2 = c2;
        }
    }
    a1 = b1;
    a2 = b2;
}

bool TAreaDivider::RefineParallel(TRpoint &a1, TRpoint &a2, double target)
{
    const double L = std::hypot(a2.x - a1.x, a2.y - a1.y);
    if (L < 1e-6)
        return false;
    const double wx = -(a2.y - a1.y) / L, wy = (a2.x - a1.x) / L;
    const double h = 0.1;
    TRpoint p1 = a1, p2 = a2;
    double r = 0;
    for (int round = 0; round < 20; ++round) {
        const double area0 = CutOffArea(false, p1, p2);
        r = target - area0;
        const double areah = CutOffArea(false, {p1.x + h * wx, p1.y + h * wy, p1.z}, {p2.x + h * wx, p2.y + h * wy, p2.z});
        const double slope = (areah - area0) / h;
        if (std::fabs(slope) < 1e-6)
            return false;
        const double step = r / slope;
        // A line already on the area stays where it is.
        if (std::fabs(r) < 1e-6)
            break;
        p1 = {p1.x + step * wx, p1.y + step * wy, p1.z};
        p2 = {p2.x + step * wx, p2.y + step * wy, p2.z};
    }
    if (std::fabs(r) > 1e-6) {
        // The last move is measured too: the rounds may end on the area.
        r = target - CutOffArea(false, p1, p2);
        if (std::fabs(r) > 1e-6)
            return false;
    }
    if (!Cut(p1, p2, false))
        return false;
    a1 = p1;
    a2 = p2;
    return true;
}

bool TAreaDivider::SearchPolar(TRpoint &a1, TRpoint &a2, double target)
{
    const TRpoint p = a1;
    const double R = std::hypot(a2.x - p.x, a2.y - p.y);
    if (R < 1e-10)
        return false;
    auto score = [&](double theta) {
        const TRpoint toward{p.x + R * std::cos(theta), p.y + R * std::sin(theta), 0};
        double area = 0;
        if (!quickPolarArea(p, toward, m_rayEdges, area))
            area = CutOffArea(true, p, toward);
        return std::fabs(target - area);
    };
    constexpr double pi = std::numbers::pi;
    auto stage = [&](double start, double step, int count, double &bestScore) {
        // Only the edges that the stage's rays can meet are looked at.
        edgesTowards(p, R, start, start + (count - 1) * step, m_rayEdges);
        double best = start;
        bestScore = 0;
        for (int k = 0; k < count; ++k) {
            const double theta = start + k * step;
            const double s = score(theta);
            if (k == 0 || s < bestScore) {
                bestScore = s;
                best = theta;
            }
        }
        return best;
    };
    double s = 0;
    const double t1 = stage(0, pi / 50, 100, s);
    const double t2 = stage(t1 - pi / 50, pi / 50000, 2001, s);
    double t3 = stage(t2 - pi / 50000, pi / 50000000, 2001, s);
    if (!(s < 1.0))
        return false;
    // The last stage's step still moves a divider of a large contour by a few square
    // millimetres: the angle is closed in on between its neighbours when they bracket the area.
    auto signed_ = [&](double theta) {
        return CutOffArea(true, p, {p.x + R * std::cos(theta), p.y + R * std::sin(theta), 0}) - target;
    };
    const double step = pi / 50000000;
    for (const double other : {t3 - step, t3 + step}) {
        double lo = t3, hi = other;
        double flo = signed_(lo), fhi = signed_(hi);
        if (flo == 0 || !(flo * fhi < 0))
            continue;
        for (int k = 0; k < 50; ++k) {
            const double mid = (lo + hi) / 2, fmid = signed_(mid);
            if ((fmid < 0) == (flo < 0)) {
                lo = mid;
                flo = fmid;
            } else {
                hi = mid;
            }
        }
        t3 = std::fabs(flo) < std::fabs(signed_(hi)) ? lo : hi;
        break;
    }
    TRpoint c1 = p, c2{p.x + R * std::cos(t3), p.y + R * std::sin(t3), 0};
    if (!Cut(c1, c2, true))
        return false;
    a1 = c1;
    a2 = c2;
    return true;
}

int TAreaDivider::meetings(TRpoint a1, TRpoint a2, bool ray) const
{
    const double dx = a2.x - a1.x, dy = a2.y - a1.y, L = std::hypot(dx, dy);
    if (!(L > 0) || m_n < 3)
        return 0;
    // Where along the line (in lengths of a1 -> a2) it meets each edge; an edge along the line
    // meets it at both its ends.
    std::vector<double> at;
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        const double ex = w.x - v.x, ey = w.y - v.y;
        const double det = dx * (-ey) - dy * (-ex);
        const double rx = v.x - a1.x, ry = v.y - a1.y;
        if (std::fabs(det) < 1e-10) {
            if (std::fabs(rx * dy - ry * dx) / L < 1e-6) {
                at.push_back((rx * dx + ry * dy) / (L * L));
                at.push_back(((w.x - a1.x) * dx + (w.y - a1.y) * dy) / (L * L));
            }
            continue;
        }
        const double a = (rx * (-ey) - ry * (-ex)) / det;
        const double b = (dx * ry - dy * rx) / det;
        if (b > -1e-6 && b < 1.000001)
            at.push_back(a);
    }
    std::sort(at.begin(), at.end());
    const double same = 1e-6 / L + 1e-9;
    int count = 0;
    for (std::size_t k = 0; k < at.size(); ++k) {
        if (ray && at[k] < -same)
            continue;
        if (count == 0 || at[k] - at[k - 1] > same)
            ++count;
    }
    return count;
}

double TAreaDivider::sideArea(TRpoint a1, TRpoint a2) const
{
    const double dx = a2.x - a1.x, dy = a2.y - a1.y, L = std::hypot(dx, dy);
    if (!(L > 0) || m_n < 3)
        return 0.0;
    // Positive on the measured side: right of the direction when m_right, else left.
    const auto side = [&](const TRpoint &p) {
        const double left = ((p.y - a1.y) * dx - (p.x - a1.x) * dy) / L;
        return m_right ? -left : left;
    };
    // The contour clipped to that half-plane (the clipped ring's area is the part's, concave or
    // not).
    std::vector<TRpoint> kept;
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)], &w = m_ring[static_cast<std::size_t>(j) + 1];
        const double sv = side(v), sw = side(w);
        if (sv >= 0)
            kept.push_back(v);
        if ((sv >= 0) != (sw >= 0)) {
            const double t = sv / (sv - sw);
            kept.push_back({v.x + t * (w.x - v.x), v.y + t * (w.y - v.y), 0});
        }
    }
    return ringArea(kept);
}

void TAreaDivider::ExplainFailure(bool pole, TRpoint a1, TRpoint a2, double target, TDivideFailure &failure)
{
    failure.reason = TDivideReason::NotReached;
    failure.meetings = 0;
    failure.nearest = -1;
    const double R = std::hypot(a2.x - a1.x, a2.y - a1.y);
    if (!(R >= 1e-6) || m_n < 3) {
        failure.reason = TDivideReason::NoDirection;
        return;
    }
    if (pole) {
        // A pole inside (not on the boundary): every ray from it leaves the contour once.
        const auto [edge, t] = nearestEdge(std::vector<TRpoint>(m_ring.begin(), m_ring.begin() + m_n), a1);
        const TRpoint &v = m_ring[edge], &w = m_ring[edge + 1];
        const bool onBoundary = std::hypot(v.x + t * (w.x - v.x) - a1.x, v.y + t * (w.y - v.y) - a1.y) < 1e-6;
        if (!onBoundary && foundation::PointInOrOnPolygon(std::span<const TRpoint>(m_ring), m_n, a1)) {
            failure.reason = TDivideReason::PoleInside;
            return;
        }
        // The rays of a turn, by tenths of a degree: where the area they cut off passes the
        // target between two neighbours, the turn between them is halved down to where the area
        // jumps over it; the rays there meet the boundary at more than two points where the
        // contour turns back on itself. With no such place, the nearest area is told.
        constexpr int kRays = 3600;
        const auto toward = [&](double theta) { return TRpoint{a1.x + R * std::cos(theta), a1.y + R * std::sin(theta), 0}; };
        const auto areaAt = [&](double theta) { return CutOffArea(true, a1, toward(theta)); };
        std::vector<double> areas(kRays);
        for (int k = 0; k < kRays; ++k)
            areas[static_cast<std::size_t>(k)] = areaAt(2 * std::numbers::pi * k / kRays);
        double bestGap = std::numeric_limits<double>::infinity();
        for (int k = 0; k < kRays; ++k) {
            double lo = 2 * std::numbers::pi * k / kRays, hi = 2 * std::numbers::pi * (k + 1) / kRays;
            double flo = areas[static_cast<std::size_t>(k)], fhi = areas[static_cast<std::size_t>((k + 1) % kRays)];
            if ((flo - target) * (fhi - target) > 0)
                continue;
            for (int step = 0; step < 60; ++step) {
                const double mid = (lo + hi) / 2, fmid = areaAt(mid);
                if ((fmid - target) * (flo - target) > 0) {
                    lo = mid;
                    flo = fmid;
                } else {
                    hi = mid;
                    fhi = fmid;
                }
            }
            if (std::fabs(fhi - flo) < bestGap) {
                bestGap = std::fabs(fhi - flo);
                failure.gapFrom = std::min(flo, fhi);
                failure.gapTo = std::max(flo, fhi);
                failure.meetings = std::max(meetings(a1, toward(lo), true), meetings(a1, toward(hi), true));
            }
        }
        if (failure.gapFrom < 0) {
            double bestScore = std::numeric_limits<double>::infinity();
            for (const double a : areas)
                if (std::fabs(target - a) < bestScore) {
                    bestScore = std::fabs(target - a);
                    failure.nearest = a;
                }
            return;
        }
        if (failure.meetings > 2)
            failure.reason = TDivideReason::Reentrant;
        return;
    }
    // The parallels: the area on the measured side grows steadily across the contour, so the
    // one that cuts off the target is found by halving; it fails when it meets the boundary at
    // more than two points.
    const double wx = -(a2.y - a1.y) / R, wy = (a2.x - a1.x) / R;
    double dmin = 0, dmax = 0;
    for (int j = 0; j < m_n; ++j) {
        const TRpoint &v = m_ring[static_cast<std::size_t>(j)];
        const double d = (v.x - a1.x) * wx + (v.y - a1.y) * wy;
        dmin = j == 0 ? d : std::min(dmin, d);
        dmax = j == 0 ? d : std::max(dmax, d);
    }
    const auto shifted = [&](double d, TRpoint &p1, TRpoint &p2) {
        p1 = {a1.x + d * wx, a1.y + d * wy, 0};
        p2 = {a2.x + d * wx, a2.y + d * wy, 0};
    };
    TRpoint p1, p2;
    shifted(dmin, p1, p2);
    const bool growing = sideArea(p1, p2) < TotalArea() / 2;
    double lo = dmin, hi = dmax;
    for (int k = 0; k < 200 && hi - lo > 1e-9 * (1 + std::fabs(dmax - dmin)); ++k) {
        const double mid = (lo + hi) / 2;
        shifted(mid, p1, p2);
        if ((sideArea(p1, p2) < target) == growing)
            lo = mid;
        else
            hi = mid;
    }
    shifted((lo + hi) / 2, p1, p2);
    const int met = meetings(p1, p2, false);
    if (met > 2) {
        failure.reason = TDivideReason::Reentrant;
        failure.meetings = met;
    }
}

TDivideOutcome DivideContour(TAreaDivider &divider, bool pole, TRpoint a1, TRpoint a2, double area, double parts,
                             std::vector<TDividerRow> &rows, TDivideFailure *failure)
{
    const double total = divider.TotalArea();
    if (total - 0.01 < area)
        return TDivideOutcome::AreaTooLarge;
    auto place = [&](TRpoint &p1, TRpoint &p2, double target) {
        if (pole)
            return divider.SearchPolar(p1, p2, target);
        divider.ScanParallel(p1, p2, target);
        return divider.RefineParallel(p1, p2, target);
    };
    // The divider that failed, told with why.
    const auto failed = [&](int part, int count, double target) {
        if (failure) {
            *failure = TDivideFailure{};
            failure->part = part;
            failure->parts = count;
            failure->target = target;
            divider.ExplainFailure(pole, a1, a2, target, *failure);
        }
        return TDivideOutcome::Failed;
    };
    if (area > 0.1) {
        TRpoint p1 = a1, p2 = a2;
        if (!place(p1, p2, area))
            return failed(0, 0, area);
        rows.push_back({p1, p2, area});
        rows.push_back({p2, p1, total - area});
    }
    if (parts > 1.9) {
        const double part = total / parts;
        const int count = static_cast<int>(std::lround(parts)) - 1;
        TRpoint last1, last2;
        for (int k = 1; k <= count; ++k) {
            TRpoint p1 = a1, p2 = a2;
            if (!place(p1, p2, k * part))
                return failed(k, count + 1, k * part);
            rows.push_back({p1, p2, part});
            last1 = p1;
            last2 = p2;
        }
        rows.push_back({last2, last1, part});
    }
    return TDivideOutcome::Done;
}

std::vector<TRpoint> DividerLabelPoints(const std::vector<TRpoint> &vertices, const std::vector<TDividerRow> &rows,
                                        double textSize)
{
    std::vector<TRpoint> at;
    at.reserve(rows.size());
    // +1: the parts lie right of the dividers' directions, -1: left.
    double side = -1;
    if (vertices.size() >= 3 && !rows.empty()) {
        const double right = areaRightOfChord(vertices, rows[0].from, rows[0].to);
        const double left = ringArea(vertices) - right;
        side = std::fabs(right - rows[0].area) <= std::fabs(left - rows[0].area) ? 1 : -1;
    }
    // How far from (x, y) along (dx, dy) the first edge of the contour or another divider lies.
    auto clearance = [&](std::size_t self, double x, double y, double dx, double dy) {
        double best = std::numeric_limits<double>::infinity();
        auto meet = [&](const TRpoint &a, const TRpoint &b) {
            const double ex = b.x - a.x, ey = b.y - a.y;
            const double det = dx * ey - dy * ex;
            if (std::fabs(det) < 1e-12)
                return;
            const double t = ((a.x - x) * ey - (a.y - y) * ex) / det;
            const double u = ((a.x - x) * dy - (a.y - y) * dx) / det;
            if (t > 1e-9 && u >= -1e-9 && u <= 1 + 1e-9)
                best = std::min(best, t);
        };
        for (std::size_t j = 0; j < vertices.size(); ++j)
            meet(vertices[j], vertices[(j + 1) % vertices.size()]);
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (k != self)
                meet(rows[k].from, rows[k].to);
        return best;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TRpoint &a = rows[r].from, &b = rows[r].to;
        const double L = std::hypot(b.x - a.x, b.y - a.y);
        if (!(L > 0.1)) {
            at.push_back({a.x, a.y, 0});
            continue;
        }
        // The left normal, turned to the part's side.
        const double nx = -side * -(b.y - a.y) / L, ny = -side * (b.x - a.x) / L;
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        const double d = std::min(2 * textSize, clearance(r, mx, my, nx, ny) / 2);
        at.push_back({mx + d * nx, my + d * ny, 0});
    }
    return at;
}

} // namespace survey
