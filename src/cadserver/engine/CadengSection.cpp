// Geometric properties of one closed plane polygon: area, static moments, centroid, centroidal
// and principal moments of inertia, radii of gyration, section moduli and perimeter.
#include "cadserver/engine/Cadeng.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

// Vertices occupy v[1] to v[n], so v needs at least n + 1 elements. v[0] is overwritten with the
// last vertex to close the outline. A false return leaves out value-initialized.
bool Tcadeng::SectionProperties(std::vector<TRpoint> &v, int32_t n, TSectionProperties &out) const
{
    out = TSectionProperties{};
    if (n < 3 || n >= static_cast<int32_t>(v.size()))
        return false;
    v[0] = v[static_cast<size_t>(n)];

    double area = 0, sx = 0, sy = 0, pxy = 0, pyy = 0, pxx = 0;
    // Adds the signed triangle formed by the edge and the origin; parts outside the polygon cancel
    // over the closed loop.
    auto edge = [&](const TRpoint &p0, const TRpoint &p1) {
        const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
        const double w = (x1 * y0 - x0 * y1) / 2;
        area += w;
        sx += w * (y0 + y1) / 3;
        sy += w * (x0 + x1) / 3;
        pxy += w * (x0 * y0 + x0 * y1 / 2 + y0 * x1 / 2 + x1 * y1) / 6;
        pyy += w * (x0 * x0 + x0 * x1 + x1 * x1) / 6;
        pxx += w * (y0 * y0 + y0 * y1 + y1 * y1) / 6;
    };
    double perimeter = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TRpoint &a = v[static_cast<size_t>(i)], &b = v[static_cast<size_t>(i + 1)];
        edge(a, b);
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    // The negated comparison also rejects a NaN area.
    if (!(std::fabs(area) >= 1e-6))
        return false;
    // The unit square (0,0), (1,0), (1,1), (0,1) sums to -1 and comes here. The sums must restart
    // at zero because edge accumulates; perimeter doesn't depend on direction.
    if (area < -1e-6) {
        // Clockwise: the edges again, taken backwards, make the area positive.
        area = sx = sy = pxy = pyy = pxx = 0;
        for (int32_t i = n; i > 0; --i)
            edge(v[static_cast<size_t>(i)], v[static_cast<size_t>(i - 1)]);
    }
    out.A = area;
    out.Sx = sx;
    out.Sy = sy;
    out.perimeter = perimeter;
    out.Xg = sy / area;
    out.Yg = sx / area;
    // Parallel-axis shift to the centroid: for that square, 1/3 - 1 * 0.5 * 0.5 = 1/12.
    out.IxG = pxx - area * out.Yg * out.Yg;
    out.IyG = pyy - area * out.Xg * out.Xg;
    out.IxyG = pxy - area * out.Xg * out.Yg;

    const double t = std::min(out.IxG, out.IyG) * 1e-5;
    double c = 1, s = 0;
    // A product of inertia within the relative tolerance t counts as zero, so x and y are already
    // principal.
    if (std::fabs(out.IxyG) > t) {
        const double r = std::sqrt((out.IxG - out.IyG) * (out.IxG - out.IyG) / 4 + out.IxyG * out.IxyG);
        out.I1 = (out.IxG + out.IyG) / 2 + r;
        out.I2 = (out.IxG + out.IyG) / 2 - r;
        double a = 0, b = 1;
        // (b, a) points along the I1 axis; the test avoids dividing by a tiny difference, keeping
        // the x axis instead.
        if (std::fabs(out.I1 - out.IxG) >= t) {
            a = 1;
            b = -out.IxyG / (out.I1 - out.IxG);
        }
        const double l = std::hypot(a, b);
        const double sa = a / l, sb = b / l;
        out.theta = std::atan2(sa, sb);
        c = sb;
        s = sa;
    } else {
        // No sorting here: a rectangle 4 wide and 2 high gives I1 = 2.67 and I2 = 10.67.
        out.I1 = out.IxG;
        out.I2 = out.IyG;
        out.theta = 0;
    }
    out.r1 = std::sqrt(out.I1 / area);
    out.r2 = std::sqrt(out.I2 / area);
    double u = 0, w = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double dx = v[static_cast<size_t>(i)].x - out.Xg, dy = v[static_cast<size_t>(i)].y - out.Yg;
        // u is the farthest vertex distance along axis 1, w the farthest across it, hence I1 is
        // divided by w.
        u = std::max(u, std::fabs(c * dx + s * dy));
        w = std::max(w, std::fabs(-s * dx + c * dy));
    }
    out.W1 = w > 1e-6 ? out.I1 / w : 0;
    out.W2 = u > 1e-6 ? out.I2 / u : 0;
    return true;
}

} // namespace kelvast
