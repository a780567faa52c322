/*
 * Computes the geometric constants of a flat section bounded by straight-edged contours, holes
 * included: area, moments, torsion constant, shear centre and shear factors. Plain polynomials
 * integrated along the edges give the centroid, moments and principal axes. The contours are then
 * turned into the principal frame and cut into short elements, and a boundary integral system is
 * solved for two shear potentials and the warping function. Their boundary sums complete the
 * torsion and shear values. The order matters, because each stage overwrites the contour
 * coordinates that the next one reads. The shear centre stays in the principal frame until
 * ShearCentreInDrawing turns it back.
 */
#include "cadserver/window/TorsionShear.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <utility>

namespace kelvast {

namespace {

constexpr double kQuarterPi = 0.78539816339744830962;

// Edge lengths and unit normals of closed polygons: (dy, -dx) / L for an outer contour,
// (-dy, dx) / L for a hole; both point out of the material when the contour runs
// counter-clockwise.
struct TEdges {
    // L is the edge length, a and b the x and y components of its normal; entry j belongs to the
    // edge from vertex j to the next one, the last edge closing the contour.
    std::vector<double> L, a, b;
};

// An edge of zero length, as two equal vertices in a row give, keeps a zero normal, so it adds
// nothing to the edge integrals instead of dividing by zero.
void edgesOf(const TSectionContour &c, TEdges &e)
{
    const size_t m = c.x.size();
    e.L.assign(m, 0);
    e.a.assign(m, 0);
    e.b.assign(m, 0);
    for (size_t j = 0; j < m; ++j) {
        const size_t k = (j + 1) % m;
        const double dx = c.x[k] - c.x[j], dy = c.y[k] - c.y[j];
        const double L = std::hypot(dx, dy);
        e.L[j] = L;
        if (L > 0) {
            e.a[j] = (c.hole ? -dy : dy) / L;
            e.b[j] = (c.hole ? dx : -dx) / L;
        }
    }
}

// Shoelace sum, positive for a counter-clockwise contour, whether it is a hole or not. The
// rectangle (0,0), (30,0), (30,50), (0,50) sums to 0 + 1500 + 1500 + 0, so the area is 1500;
// listed the other way round it gives -1500.
double signedArea(const TSectionContour &c)
{
    double s = 0;
    const size_t m = c.x.size();
    for (size_t j = 0; j < m; ++j) {
        const size_t k = (j + 1) % m;
        s += c.x[j] * c.y[k] - c.x[k] * c.y[j];
    }
    return s / 2;
}

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. nearbyint follows the current
// rounding mode, so the mode is set for the call and the caller's put back afterwards.
double roundHalfEven(double v)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    return r;
}

// Twelve times the integral, over an edge of unit length, of the square of a linear quantity (a at
// this end, b at the other) weighted by the shape function that falls from 1 here to 0 there. With
// a = b = 1 it gives 6, and 6/12 is the expected half.
double q3(double a, double b)
{
    return 3 * a * a + 2 * a * b + b * b;
}

// LU factorisation with partial pivoting of the n x n row-major matrix, then three solutions.
// False when a pivot is below 1e-15. The columns go in panels, so that the rest of the matrix is
// read from memory once a panel rather than once a column; the pivots and the order of the
// updates are those of plain elimination.
bool solveThree(std::vector<double> &m, int n, std::vector<double> &r1, std::vector<double> &r2, std::vector<double> &r3)
{
    // The matrix is overwritten by its factors: multipliers below the diagonal, the upper factor
    // on and above it. The three right-hand sides are replaced by the solutions, and stay
    // untouched when false is returned.
    const auto row = [&](int i) { return &m[static_cast<size_t>(i) * static_cast<size_t>(n)]; };
    std::vector<int> perm(static_cast<size_t>(n));
    constexpr int kPanel = 48;
    // With n = 100 the panels are columns 0 to 47, 48 to 95 and 96 to 99. Each is factorised over
    // its full height before anything to its right is updated.
    for (int kb = 0; kb < n; kb += kPanel) {
        const int ke = std::min(n, kb + kPanel);
        for (int k = kb; k < ke; ++k) {
            int piv = k;
            double best = std::fabs(row(k)[k]);
            for (int i = k + 1; i < n; ++i)
                if (std::fabs(row(i)[k]) > best) {
                    best = std::fabs(row(i)[k]);
                    piv = i;
                }
            // Written as a negation so that a NaN pivot is refused too.
            if (!(best >= 1e-15))
                return false;
            perm[static_cast<size_t>(k)] = piv;
            // Whole rows are exchanged: the multipliers already stored on the left must follow
            // their row, and the columns right of the panel, not yet updated, must be in the final
            // order when the stored multipliers are applied to them.
            if (piv != k)
                std::swap_ranges(row(k), row(k) + n, row(piv));
            const double *rk = row(k);
            const double d = rk[k];
            for (int i = k + 1; i < n; ++i) {
                double *ri = row(i);
                const double f = ri[k] / d;
                // The multiplier takes the place of the eliminated entry; the later updates and
                // the forward substitution read it from there.
                ri[k] = f;
                if (f != 0)
                    for (int j = k + 1; j < ke; ++j)
                        ri[j] -= f * rk[j];
            }
        }
        if (ke == n)
            break;
        // The panel's rows to the right of it.
        for (int k = kb; k < ke; ++k) {
            // Row k is already final here, having received the updates of the panel rows above it,
            // so k has to run upwards.
            const double *rk = row(k);
            for (int i = k + 1; i < ke; ++i) {
                double *ri = row(i);
                const double f = ri[k];
                if (f != 0)
                    for (int j = ke; j < n; ++j)
                        ri[j] -= f * rk[j];
            }
        }
        // The rest of the matrix.
        for (int i = ke; i < n; ++i) {
            double *ri = row(i);
            for (int k = kb; k < ke; ++k) {
                const double f = ri[k];
                if (f == 0)
                    continue;
                const double *rk = row(k);
                for (int j = ke; j < n; ++j)
                    ri[j] -= f * rk[j];
            }
        }
    }
    // The right-hand sides get the row exchanges in the order they were made; perm holds
    // successive swaps, not a finished permutation, so the order cannot be changed.
    for (int k = 0; k < n; ++k) {
        const size_t a = static_cast<size_t>(k), b = static_cast<size_t>(perm[a]);
        if (a != b) {
            std::swap(r1[a], r1[b]);
            std::swap(r2[a], r2[b]);
            std::swap(r3[a], r3[b]);
        }
    }
    // Forward substitution. The lower factor has an implied diagonal of ones, hence no division;
    // the division by the pivots comes in the backward pass.
    for (int i = 0; i < n; ++i) {
        const double *ri = row(i);
        double s1 = r1[static_cast<size_t>(i)], s2 = r2[static_cast<size_t>(i)], s3 = r3[static_cast<size_t>(i)];
        for (int j = 0; j < i; ++j) {
            s1 -= ri[j] * r1[static_cast<size_t>(j)];
            s2 -= ri[j] * r2[static_cast<size_t>(j)];
            s3 -= ri[j] * r3[static_cast<size_t>(j)];
        }
        r1[static_cast<size_t>(i)] = s1;
        r2[static_cast<size_t>(i)] = s2;
        r3[static_cast<size_t>(i)] = s3;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double *ri = row(i);
        double s1 = r1[static_cast<size_t>(i)], s2 = r2[static_cast<size_t>(i)], s3 = r3[static_cast<size_t>(i)];
        for (int j = i + 1; j < n; ++j) {
            s1 -= ri[j] * r1[static_cast<size_t>(j)];
            s2 -= ri[j] * r2[static_cast<size_t>(j)];
            s3 -= ri[j] * r3[static_cast<size_t>(j)];
        }
        r1[static_cast<size_t>(i)] = s1 / ri[i];
        r2[static_cast<size_t>(i)] = s2 / ri[i];
        r3[static_cast<size_t>(i)] = s3 / ri[i];
    }
    return true;
}

bool allFinite(const TSectionResult &r)
{
    for (double v : {r.Xg, r.Yg, r.theta, r.A, r.Iu, r.Iv, r.J, r.Chix, r.Chiy, r.Chixy, r.Xt, r.Yt, r.Wx, r.Wy, r.Wt, r.perimeter})
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

// Expects contours that already run counter-clockwise, since the normals are taken from the
// direction of travel and the hole flag. Nodes of all contours lie one after another, count
// telling how many belong to each; length, nx and ny at a node describe the element from it to the
// next node of the same contour.
void ResampleSectionContours(const std::vector<TSectionContour> &contours, TSectionNodes &nodes)
{
    nodes = TSectionNodes{};
    for (const TSectionContour &c : contours) {
        const size_t m = c.x.size();
        const size_t first = nodes.x.size();
        for (size_t j = 0; j < m; ++j) {
            const size_t k = (j + 1) % m;
            const double dx = c.x[k] - c.x[j], dy = c.y[k] - c.y[j];
            // The added 1 guarantees at least one part and keeps the elements short: an edge of
            // 2.5 element lengths rounds to 2 and is cut in 3, one of 3.5 rounds to 4 and is cut
            // in 5.
            const int parts = static_cast<int>(roundHalfEven(std::hypot(dx, dy) / kSectionElementLength)) + 1;
            // Only the starting vertex and the inner points are stored; the end vertex is the
            // first point of the next edge, so no node appears twice at a corner.
            for (int s = 0; s < parts; ++s) {
                nodes.x.push_back(c.x[j] + dx * s / parts);
                nodes.y.push_back(c.y[j] + dy * s / parts);
            }
        }
        const size_t last = nodes.x.size();
        nodes.count.push_back(static_cast<int>(last - first));
        for (size_t i = first; i < last; ++i) {
            const size_t k = i + 1 < last ? i + 1 : first;
            const double dx = nodes.x[k] - nodes.x[i], dy = nodes.y[k] - nodes.y[i];
            const double L = std::hypot(dx, dy);
            nodes.length.push_back(L);
            nodes.nx.push_back(L > 0 ? (c.hole ? -dy : dy) / L : 0);
            nodes.ny.push_back(L > 0 ? (c.hole ? dx : -dx) / L : 0);
        }
    }
}

// Undoes the turn into the principal frame and the shift to the centroid, so it needs theta, Xg
// and Yg from the same result as Xt and Yt. With theta 0 it gives x = Xg - Yt and y = Yg + Xt.
void ShearCentreInDrawing(const TSectionResult &r, double &x, double &y)
{
    const double s = std::sin(r.theta), c = std::cos(r.theta);
    x = r.Xg - r.Xt * s - r.Yt * c;
    y = r.Yg + r.Xt * c - r.Yt * s;
}

namespace {

TSectionStatus computeSection(std::vector<TSectionContour> contours, TSectionResult &R, int *nodeCount)
{
    R = TSectionResult{};
    if (nodeCount)
        *nodeCount = 0;
    // Fewer than three vertices enclose nothing, and the loops below index y by the size of x, so
    // contours with unequal lists must go first.
    contours.erase(std::remove_if(contours.begin(), contours.end(),
                                  [](const TSectionContour &c) { return c.x.size() < 3 || c.y.size() != c.x.size(); }),
                   contours.end());
    if (contours.empty())
        return TSectionStatus::NoContours;
    // Every contour counter-clockwise: the normals of the rule then point out of the material.
    for (TSectionContour &c : contours)
        if (signedArea(c) < 0) {
            std::reverse(c.x.begin(), c.x.end());
            std::reverse(c.y.begin(), c.y.end());
        }

    std::vector<TEdges> edges(contours.size());
    for (size_t i = 0; i < contours.size(); ++i)
        edgesOf(contours[i], edges[i]);

    // Centroid (both denominators are twice the area).
    double nx = 0, dxs = 0, ny = 0, dys = 0;
    // Each numerator is twice a first moment, turned into an edge integral. For a rectangle 30
    // wide and 50 high with a corner at the origin, only the top edge counts for Xg: 45000 / 3000
    // = 15. Hole normals are reversed, so holes subtract themselves.
    for (size_t i = 0; i < contours.size(); ++i) {
        const TSectionContour &c = contours[i];
        const TEdges &e = edges[i];
        const size_t m = c.x.size();
        for (size_t j = 0; j < m; ++j) {
            const size_t k = (j + 1) % m;
            const double xj = c.x[j], yj = c.y[j], xk = c.x[k], yk = c.y[k];
            nx += e.L[j] * e.b[j] * (xj * (2 * yj + yk) + xk * (2 * yk + yj)) / 3;
            dxs += (yj + yk) * e.L[j] * e.b[j];
            ny += e.L[j] * e.a[j] * (yj * (2 * xj + xk) + yk * (2 * xk + xj)) / 3;
            dys += (xj + xk) * e.L[j] * e.a[j];
        }
    }
    const double Xg = nx / dxs, Yg = ny / dys;
    // A net area of zero makes the quotients infinite or NaN, and the section is given up here.
    if (!std::isfinite(Xg) || !std::isfinite(Yg))
        return TSectionStatus::Degenerate;
    R.Xg = Xg;
    R.Yg = Yg;
    // The edge lengths and normals do not change under a shift, so the edges computed above remain
    // valid for the next loop.
    for (TSectionContour &c : contours) {
        for (double &x : c.x)
            x -= Xg;
        for (double &y : c.y)
            y -= Yg;
    }

    // Perimeter, area and centroidal moments.
    double A = 0, Ixx = 0, Iyy = 0, Ixy = 0, perimeter = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        const TSectionContour &c = contours[i];
        const TEdges &e = edges[i];
        const size_t m = c.x.size();
        for (size_t j = 0; j < m; ++j) {
            const size_t k = (j + 1) % m;
            const double xj = c.x[j], yj = c.y[j], xk = c.x[k], yk = c.y[k];
            const double L = e.L[j], a = e.a[j], b = e.b[j];
            // Holes do not count towards the perimeter, though they do take part in the area and
            // the moments.
            if (!c.hole)
                perimeter += L;
            // The mean of the two edge formulas for the area, one along x and one along y. A
            // square of side 2 about the origin gets 1 from each edge, 4 in all.
            A += L * ((yj + yk) * b + (xj + xk) * a) / 4;
            Ixx += L * a * (xj * (3 * yj * yj + 2 * yj * yk + yk * yk) + xk * (yj * yj + 2 * yj * yk + 3 * yk * yk)) / 12;
            Iyy += L * b * (yj * (3 * xj * xj + 2 * xj * xk + xk * xk) + yk * (xj * xj + 2 * xj * xk + 3 * xk * xk)) / 12;
            Ixy += L * (b * (2 * (yj * yj * xj + yk * yk * xk) + (xj + xk) * (yj + yk) * (yj + yk)) +
                        a * (2 * (xj * xj * yj + xk * xk * yk) + (yj + yk) * (xj + xk) * (xj + xk))) /
                   48;
        }
    }
    R.A = A;
    R.perimeter = perimeter;
    // The negated comparisons also refuse NaN. They protect the divisions by A's companions Iu and
    // Iv further down.
    if (!(A > 1e-6) || !(Ixx > 0) || !(Iyy > 0))
        return TSectionStatus::Degenerate;

    // Principal axes.
    double theta = 0;
    // The arctangent keeps theta within an eighth of a turn either way. Equal moments would divide
    // by zero, so there the sign of Ixy picks the limit angle, and theta stays 0 when Ixy is 0 as
    // well, every axis then being principal.
    if (Iyy - Ixx != 0)
        theta = std::atan(2 * Ixy / (Iyy - Ixx)) / 2;
    else if (Ixy > 0)
        theta = kQuarterPi;
    else if (Ixy < 0)
        theta = -kQuarterPi;
    const double cos2 = std::cos(2 * theta), sin2 = std::sin(2 * theta);
    const double Iu = (Ixx + Iyy) / 2 + (Ixx - Iyy) / 2 * cos2 - Ixy * sin2;
    const double Iv = (Ixx + Iyy) / 2 - (Ixx - Iyy) / 2 * cos2 + Ixy * sin2;
    R.theta = theta;
    R.Iu = Iu;
    R.Iv = Iv;
    if (!(Iu > 0) || !(Iv > 0))
        return TSectionStatus::Degenerate;

    // The principal frame: u across the axis at theta, v along it (turned back).
    const double st = std::sin(theta), ct = std::cos(theta);
    double maxU = 0, maxV = 0;
    for (TSectionContour &c : contours) {
        for (size_t j = 0; j < c.x.size(); ++j) {
            const double x = c.x[j], y = c.y[j];
            // A pure rotation, so the contours stay counter-clockwise. With theta 0 a point (x, y)
            // becomes (y, -x): u measures the old height, and Iu is the integral of u squared.
            c.x[j] = -x * st + y * ct;
            c.y[j] = -x * ct - y * st;
            maxU = std::max(maxU, std::fabs(c.x[j]));
            maxV = std::max(maxV, std::fabs(c.y[j]));
        }
    }
    // The turn changed the normals, and the polynomial integrals near the end need them in the
    // principal frame.
    for (size_t i = 0; i < contours.size(); ++i)
        edgesOf(contours[i], edges[i]);
    // For the rectangle 30 by 50, Iu = 312500 and maxU = 25 give Wx = 12500; Iv = 112500 and maxV
    // = 15 give Wy = 7500.
    R.Wx = Iu / maxU;
    R.Wy = Iv / maxV;

    TSectionNodes nd;
    ResampleSectionContours(contours, nd);
    const int N = static_cast<int>(nd.x.size());
    // Set before the limit is tested, so the caller learns the count that was refused.
    if (nodeCount)
        *nodeCount = N;
    // The matrix grows with the square of the node count and the elimination with its cube; 3000
    // nodes would already take 72 MB for one matrix.
    if (N > kMaxSectionNodes)
        return TSectionStatus::TooManyNodes;

    // Contour of each node and its neighbours.
    std::vector<int> owner(static_cast<size_t>(N)), prev(static_cast<size_t>(N)), next(static_cast<size_t>(N));
    {
        // Neighbours wrap inside their own contour: if one starts at node 10 and has 4 nodes, the
        // node before 10 is 13 and the node after 13 is 10. Adding cnt before subtracting 1 avoids
        // a negative remainder.
        int first = 0;
        for (size_t c = 0; c < nd.count.size(); ++c) {
            const int cnt = nd.count[c];
            for (int i = 0; i < cnt; ++i) {
                const int g = first + i;
                owner[static_cast<size_t>(g)] = static_cast<int>(c);
                prev[static_cast<size_t>(g)] = first + (i + cnt - 1) % cnt;
                next[static_cast<size_t>(g)] = first + (i + 1) % cnt;
            }
            first += cnt;
        }
    }
    const double nu = kSectionPoisson / (1 + kSectionPoisson);
    // Two-point Gauss rule on -1 to 1, both weights being 1. N1 and N2 are the linear shape
    // functions at those points, about 0.789 and 0.211 for N1 and the reverse for N2; the half
    // length of the element is applied later.
    const double g0 = -1 / std::sqrt(3.0), g1 = 1 / std::sqrt(3.0);
    const double N1[2] = {(1 - g0) / 2, (1 - g1) / 2}, N2[2] = {(1 + g0) / 2, (1 + g1) / 2};
    // The Gauss points of every element (node q to the next).
    std::vector<double> gx(static_cast<size_t>(N) * 2), gy(static_cast<size_t>(N) * 2);
    for (int q = 0; q < N; ++q) {
        const int qp = next[static_cast<size_t>(q)];
        for (int g = 0; g < 2; ++g) {
            gx[static_cast<size_t>(q) * 2 + static_cast<size_t>(g)] = N1[g] * nd.x[static_cast<size_t>(q)] + N2[g] * nd.x[static_cast<size_t>(qp)];
            gy[static_cast<size_t>(q) * 2 + static_cast<size_t>(g)] = N1[g] * nd.y[static_cast<size_t>(q)] + N2[g] * nd.y[static_cast<size_t>(qp)];
        }
    }

    std::vector<double> H(static_cast<size_t>(N) * static_cast<size_t>(N), 0.0);
    std::vector<double> B1(static_cast<size_t>(N), 0.0), B2(static_cast<size_t>(N), 0.0), B3(static_cast<size_t>(N), 0.0);
    // Per element e, for the current collocation point: the Gauss sums weighted by N1 (the
    // element as e+ of its first node) and by N2 (as e- of its last node).
    std::vector<double> dPlus(static_cast<size_t>(N)), dMinus(static_cast<size_t>(N));
    // Row p states the integral equation seen from node p. The Gauss sums are made once per
    // element and then shared by its two end nodes.
    for (int p = 0; p < N; ++p) {
        const size_t ps = static_cast<size_t>(p);
        const double px = nd.x[ps], py = nd.y[ps];
        for (int e = 0; e < N; ++e) {
            double sp = 0, sm = 0;
            for (int g = 0; g < 2; ++g) {
                const double rx = gx[static_cast<size_t>(e) * 2 + static_cast<size_t>(g)] - px;
                const double ry = gy[static_cast<size_t>(e) * 2 + static_cast<size_t>(g)] - py;
                const double f = (rx * nd.nx[static_cast<size_t>(e)] + ry * nd.ny[static_cast<size_t>(e)]) / (rx * rx + ry * ry);
                sp += N1[g] * f;
                sm += N2[g] * f;
            }
            dPlus[static_cast<size_t>(e)] = sp;
            dMinus[static_cast<size_t>(e)] = sm;
        }
        double *row = &H[ps * static_cast<size_t>(N)];
        for (int q = 0; q < N; ++q) {
            const size_t qs = static_cast<size_t>(q);
            const int qm = prev[qs], qp = next[qs];
            const double lPlus = nd.length[qs], lMinus = nd.length[static_cast<size_t>(qm)];
            double Dp = dPlus[qs], Dm = dMinus[static_cast<size_t>(qm)];
            double Cu = 0, Cv = 0, E1 = 0, E2 = 0;
            const bool sameContour = owner[qs] == owner[ps];
            const double uQ = nd.x[qs], vQ = nd.y[qs], uQp = nd.x[static_cast<size_t>(qp)], vQp = nd.y[static_cast<size_t>(qp)];
            // The element starts at the collocation point, where the logarithm is singular and the
            // Gauss rule would be poor, so its integrals are taken in closed form. Both elements
            // touching p are straight lines through it, at right angles to their normals, so the D
            // terms vanish.
            if (sameContour && q == p) {
                Dp = Dm = 0;
                const double lnl = std::log(lPlus);
                Cu = 2.0 / 3.0 * lnl * (uQ * uQ + uQ * uQp + uQp * uQp) - (11 * uQ * uQ + 5 * uQ * uQp + 2 * uQp * uQp) / 9;
                Cv = 2.0 / 3.0 * lnl * (vQ * vQ + vQ * vQp + vQp * vQp) - (11 * vQ * vQ + 5 * vQ * vQp + 2 * vQp * vQp) / 9;
                E1 = lnl - 1.5;
                E2 = lnl - 0.5;
            } else if (sameContour && qp == p) {
                // The element from q ends at the collocation point: the same closed forms with the
                // ends exchanged. Here (dx, dy) runs along the element, so its product with the
                // normal is zero but for rounding.
                const double dx = uQ - px, dy = vQ - py;
                Dp = 2 * (dx * nd.nx[qs] + dy * nd.ny[qs]) / (dx * dx + dy * dy);
                const double lnl = std::log(lPlus);
                Cu = 2.0 / 3.0 * lnl * (uQ * uQ + uQ * px + px * px) - (2 * uQ * uQ + 5 * uQ * px + 11 * px * px) / 9;
                Cv = 2.0 / 3.0 * lnl * (vQ * vQ + vQ * py + py * py) - (2 * vQ * vQ + 5 * vQ * py + 11 * py * py) / 9;
                E1 = lnl - 0.5;
                E2 = lnl - 1.5;
            } else {
                if (sameContour && qm == p) {
                    const double dx = uQ - px, dy = vQ - py;
                    Dm = 2 * (dx * nd.nx[static_cast<size_t>(qm)] + dy * nd.ny[static_cast<size_t>(qm)]) / (dx * dx + dy * dy);
                }
                for (int g = 0; g < 2; ++g) {
                    const double xg = gx[qs * 2 + static_cast<size_t>(g)], yg = gy[qs * 2 + static_cast<size_t>(g)];
                    // Half the logarithm of the squared distance is the logarithm of the distance,
                    // without a square root.
                    const double lr = 0.5 * std::log((xg - px) * (xg - px) + (yg - py) * (yg - py));
                    Cu += xg * xg * lr;
                    Cv += yg * yg * lr;
                    E1 += N1[g] * lr;
                    E2 += N2[g] * lr;
                }
            }
            // Node q carries a hat function over the element before it and the one after it, each
            // scaled by its half length.
            row[q] = (lMinus * Dm + lPlus * Dp) / 2;
            const double al = nd.nx[qs], be = nd.ny[qs];
            B1[ps] += lPlus * al * (Cu - nu * Cv) / (4 * Iu);
            B2[ps] += lPlus * be * (Cv - nu * Cu) / (4 * Iv);
            // The quarter holds one factor 1/2 more than the half length of the element needs, so
            // omega comes out as half the warping; the nodal weights w, divided by 3 rather than
            // 6, make up for it in J.
            B3[ps] += lPlus * ((vQ * al - uQ * be) * E1 + (vQp * al - uQp * be) * E2) / 4;
        }
        double off = 0;
        for (int q = 0; q < N; ++q)
            if (q != p)
                off += row[q];
        // A constant potential must satisfy the equations with no load, so each row has to sum to
        // zero; the diagonal is therefore the negated sum of the others.
        row[p] -= off;
    }

    // Nodal weights.
    std::vector<double> w(static_cast<size_t>(N)), s1(static_cast<size_t>(N)), s2(static_cast<size_t>(N)),
        s3(static_cast<size_t>(N)), s4(static_cast<size_t>(N));
    for (int p = 0; p < N; ++p) {
        const size_t ps = static_cast<size_t>(p), pm = static_cast<size_t>(prev[ps]), pp = static_cast<size_t>(next[ps]);
        const double u = nd.x[ps], v = nd.y[ps], um = nd.x[pm], vm = nd.y[pm], up = nd.x[pp], vp = nd.y[pp];
        const double lm = nd.length[pm], am = nd.nx[pm], bm = nd.ny[pm];
        const double lp = nd.length[ps], ap = nd.nx[ps], bp = nd.ny[ps];
        // Twice the integral of the hat function times the torsion lever along the two elements
        // meeting at the node. The shear centre formulas halve their sums of w for that reason.
        w[ps] = (lm * ((2 * u + um) * bm - (2 * v + vm) * am) + lp * ((2 * u + up) * bp - (2 * v + vp) * ap)) / 3;
        s1[ps] = lm * am * (q3(u, um) + nu * q3(v, vm)) + lp * ap * (q3(u, up) + nu * q3(v, vp));
        s2[ps] = lm * bm * (q3(v, vm) + nu * q3(u, um)) + lp * bp * (q3(v, vp) + nu * q3(u, up));
        s3[ps] = lm * bm * q3(v, vm) + lp * bp * q3(v, vp);
        s4[ps] = lm * am * q3(v, vm) + lp * ap * q3(v, vp);
    }

    // The potentials are defined up to a constant: the last node's is 0.
    const int n1 = N - 1;
    std::vector<double> phi1(static_cast<size_t>(N), 0.0), phi2(static_cast<size_t>(N), 0.0), omega(static_cast<size_t>(N), 0.0);
    {
        std::vector<double> M(static_cast<size_t>(n1) * static_cast<size_t>(n1));
        for (int i = 0; i < n1; ++i)
            std::copy_n(&H[static_cast<size_t>(i) * static_cast<size_t>(N)], n1, &M[static_cast<size_t>(i) * static_cast<size_t>(n1)]);
        // The full matrix is no longer needed once its leading block is copied, and is given back
        // before the long elimination.
        H.clear();
        H.shrink_to_fit();
        std::copy_n(B1.begin(), n1, phi1.begin());
        std::copy_n(B2.begin(), n1, phi2.begin());
        std::copy_n(B3.begin(), n1, omega.begin());
        std::vector<double> r1(phi1.begin(), phi1.begin() + n1), r2(phi2.begin(), phi2.begin() + n1),
            r3(omega.begin(), omega.begin() + n1);
        if (!solveThree(M, n1, r1, r2, r3))
            return TSectionStatus::Singular;
        std::copy(r1.begin(), r1.end(), phi1.begin());
        std::copy(r2.begin(), r2.end(), phi2.begin());
        std::copy(r3.begin(), r3.end(), omega.begin());
    }

    double sumW = 0, sumW1 = 0, sumW2 = 0, sum1 = 0, sum2 = 0, sum34 = 0;
    for (size_t p = 0; p < static_cast<size_t>(N); ++p) {
        sumW += w[p] * omega[p];
        sumW1 += w[p] * phi1[p];
        sumW2 += w[p] * phi2[p];
        sum1 += s1[p] * phi1[p];
        sum2 += s2[p] * phi2[p];
        sum34 += s4[p] * phi2[p] / (24 * Iu) + s3[p] * phi1[p] / (24 * Iv);
    }
    // The polar moment corrected by the warping. In a nearly round section the warping almost
    // vanishes and J stays close to Iu + Iv.
    R.J = Iu + Iv + sumW;

    // Polynomial integrals over the vertex polygons in the principal frame.
    double T1 = 0, T2 = 0, T3 = 0, T4 = 0, cx = 0, cy = 0, cxy = 0;
    // The original vertices suffice here: these integrals are exact on a straight edge, so cutting
    // it into elements would change nothing. T1 to T4 are the third moments of u³, u²v, uv² and v³
    // over the area, all zero for a section symmetric about both axes.
    for (size_t i = 0; i < contours.size(); ++i) {
        const TSectionContour &c = contours[i];
        const TEdges &e = edges[i];
        const size_t m = c.x.size();
        for (size_t j = 0; j < m; ++j) {
            const size_t k = (j + 1) % m;
            const double uj = c.x[j], vj = c.y[j], uk = c.x[k], vk = c.y[k];
            const double L = e.L[j], a = e.a[j], b = e.b[j];
            T1 += L * b *
                  (vj * (4 * uj * uj * uj + 3 * uj * uj * uk + 2 * uj * uk * uk + uk * uk * uk) +
                   vk * (uj * uj * uj + 2 * uj * uj * uk + 3 * uj * uk * uk + 4 * uk * uk * uk)) /
                  20;
            const double Rr = (3 * uj * uk + uj * uj + 6 * uk * uk) * vk * vk + (4 * uj * uk + 3 * uj * uj + 3 * uk * uk) * vj * vk +
                              (3 * uj * uk + 6 * uj * uj + uk * uk) * vj * vj;
            T2 += L * b * Rr / 60;
            T3 += L * a * Rr / 60;
            T4 += L * a *
                  (uj * (4 * vj * vj * vj + 3 * vj * vj * vk + 2 * vj * vk * vk + vk * vk * vk) +
                   uk * (vj * vj * vj + 2 * vj * vj * vk + 3 * vj * vk * vk + 4 * vk * vk * vk)) /
                  20;
            // U5, V5, U3V2 and V3U2 are each twice the mean of the fifth-degree product along the
            // edge; with all end coordinates equal to 1 each comes to 2.
            const double U5 = (uj * uj * uj + uk * uk * uk) * (uj * uj + uj * uk + uk * uk) / 3;
            const double V5 = (vj * vj * vj + vk * vk * vk) * (vj * vj + vj * vk + vk * vk) / 3;
            const double U3V2 = ((4 * vj * vk + vj * vj + 10 * vk * vk) * uk * uk * uk + (4 * vj * vk + 10 * vj * vj + vk * vk) * uj * uj * uj) / 30 +
                                (uk * uk * uj * (2 * vj * vk + vj * vj + 2 * vk * vk) + uj * uj * uk * (2 * vj * vk + 2 * vj * vj + vk * vk)) / 10;
            const double V3U2 = ((4 * uj * uk + uj * uj + 10 * uk * uk) * vk * vk * vk + (4 * uj * uk + 10 * uj * uj + uk * uk) * vj * vj * vj) / 30 +
                                (vk * vk * vj * (2 * uj * uk + uj * uj + 2 * uk * uk) + vj * vj * vk * (2 * uj * uk + 2 * uj * uj + uk * uk)) / 10;
            cx += L * (a * (5 * nu * U3V2 - 7 * U5) + nu * b * (3 * nu * V5 - 5 * V3U2));
            cy += L * (b * (5 * nu * V3U2 - 7 * V5) + nu * a * (3 * nu * U5 - 5 * U3V2));
            cxy += L * (a * (V3U2 - nu * V5) + b * (U3V2 - nu * U5));
        }
    }
    R.Xt = -(T3 - nu * T1) / (2 * Iv) + sumW2 / 2;
    R.Yt = -(T2 - nu * T4) / (2 * Iu) - sumW1 / 2;
    // The distance to the shear centre is greatest at a vertex, never inside a straight edge, so
    // testing the vertices is enough.
    double far = 0;
    for (const TSectionContour &c : contours)
        for (size_t j = 0; j < c.x.size(); ++j)
            far = std::max(far, std::hypot(c.x[j] - R.Xt, c.y[j] - R.Yt));
    R.Wt = R.J / far;
    R.Chix = A * (cx / (120 * Iu * Iu) + sum1 / (24 * Iu));
    R.Chiy = A * (cy / (120 * Iv * Iv) + sum2 / (24 * Iv));
    R.Chixy = A * (-cxy / (24 * Iu * Iv) + sum34);
    // Catches whatever overflowed or became NaN along the way, such as a solution spoiled by a
    // nearly singular system.
    return allFinite(R) ? TSectionStatus::Ok : TSectionStatus::Degenerate;
}

} // namespace

TSectionStatus ComputeTorsionShear(std::vector<TSectionContour> contours, TSectionResult &result, int *nodeCount)
{
    // Nothing but zeros leaves a computation that failed.
    const TSectionStatus status = computeSection(std::move(contours), result, nodeCount);
    // A late failure leaves fields already filled, such as the centroid or the moments, and they
    // are wiped here. The node count is kept, so it can still be reported with the status.
    if (status != TSectionStatus::Ok)
        result = TSectionResult{};
    return status;
}

} // namespace kelvast
