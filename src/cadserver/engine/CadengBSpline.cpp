/*
 * Turns control points into a polyline along an open uniform B-spline. QuadraticBSplinePolyline
 * builds the knot table once and hands it to BSplinePoint for each sample, which sums the control
 * points weighted by the recursive BSplineBasis. Table, order and control points must belong
 * together, since indexes into the knots are not checked.
 */
#include "cadserver/engine/CadengBSpline.h"

#include <cstddef>

namespace kelvast {

using foundation::TRpoint;

std::vector<double> OpenUniformKnots(int32_t m, int32_t order)
{
    std::vector<double> t(static_cast<size_t>(m + order + 1));
    // Four points at order 3 (m = 3) give seven knots: 0 0 0 1 2 2 2.
    for (int32_t j = 0; j <= m + order; ++j)
        t[static_cast<size_t>(j)] = j < order ? 0.0 : j <= m ? double(j - order + 1) : double(m - order + 2);
    return t;
}

double BSplineBasis(int32_t i, int32_t k, double t, const std::vector<double> &knots)
{
    auto T = [&](int32_t j) { return knots[static_cast<size_t>(j)]; };
    if (k == 1)
        return T(i) <= t && t < T(i + 1) ? 1.0 : 0.0;
    double value = 0.0;
    // The repeated end knots make some differences 0; skipping those terms avoids a division by
    // zero that would spread NaN through the sum.
    if (const double d = T(i + k - 1) - T(i); d != 0.0)
        value += (t - T(i)) / d * BSplineBasis(i, k - 1, t, knots);
    if (const double d = T(i + k) - T(i + 1); d != 0.0)
        value += (T(i + k) - t) / d * BSplineBasis(i + 1, k - 1, t, knots);
    return value;
}

TRpoint BSplinePoint(const std::vector<TRpoint> &controls, int32_t order, double t, const std::vector<double> &knots)
{
    TRpoint p{0, 0, 0};
    const int32_t m = static_cast<int32_t>(controls.size()) - 1;
    for (int32_t i = 0; i <= m; ++i) {
        // N(i, order) is 0 outside [t(i), t(i+order)): skipping those terms changes no sum.
        if (t < knots[static_cast<size_t>(i)] || t >= knots[static_cast<size_t>(i + order)])
            continue;
        const double n = BSplineBasis(i, order, t, knots);
        const TRpoint &c = controls[static_cast<size_t>(i)];
        p.x += n * c.x;
        p.y += n * c.y;
        p.z += n * c.z;
    }
    return p;
}

std::vector<TRpoint> QuadraticBSplinePolyline(const std::vector<TRpoint> &controls, int32_t subdivisions)
{
    constexpr int32_t kOrder = 3;
    const int32_t m = static_cast<int32_t>(controls.size()) - 1;
    if (m < 2 || subdivisions < 1)
        return {};
    const std::vector<double> knots = OpenUniformKnots(m, kOrder);
    const int64_t s = int64_t(m) * subdivisions;
    // The basis intervals are half open, so at t = m - 1 itself each weight is 0 and the point
    // would fall on the origin.
    const double end = m - 1 - 1e-6;
    std::vector<TRpoint> out;
    out.reserve(static_cast<size_t>(s + 1));
    out.push_back(BSplinePoint(controls, kOrder, 0.0, knots));
    for (int64_t i = 1; i <= s; ++i)
        out.push_back(BSplinePoint(controls, kOrder, end * double(i) / double(s), knots));
    return out;
}

} // namespace kelvast
