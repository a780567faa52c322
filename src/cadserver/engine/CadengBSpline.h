// Open uniform B-splines: the curves the polyline builder draws through its control points.
// The tables grow with the points given; nothing here bounds their number.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <cstdint>
#include <vector>

namespace kelvast {

// Knots t(0..m+order) of an open uniform B-spline of that order over the control points
// P(0..m): t(j) = 0 for j < order, j - order + 1 up to j = m, then m - order + 2.
std::vector<double> OpenUniformKnots(int32_t m, int32_t order);

// The Cox-de Boor basis N(i, k)(t): N(i, 1) is 1 on [t(i), t(i+1)), else 0; a term whose knot
// difference is 0 counts 0.
double BSplineBasis(int32_t i, int32_t k, double t, const std::vector<double> &knots);

// The curve point at t: the sum over i of N(i, order)(t) P(i), for x, y and z.
foundation::TRpoint BSplinePoint(const std::vector<foundation::TRpoint> &controls, int32_t order, double t,
                                 const std::vector<double> &knots);

// The quadratic (order 3) open uniform B-spline of the control points as a polyline of
// m × subdivisions segments (m = points - 1): the curve at 0, then at (m - 1 - 1e-6) × i / s for
// i = 1 to s. Empty with fewer than 3 points or no subdivisions.
std::vector<foundation::TRpoint> QuadraticBSplinePolyline(const std::vector<foundation::TRpoint> &controls,
                                                          int32_t subdivisions);

} // namespace kelvast
