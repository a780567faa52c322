// The quadratic open uniform B-spline of the polyline builder.
#include "cadserver/engine/CadengBSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelvast;
using foundation::TRpoint;

TEST(BSpline, KnotsAndBasisOfTheOpenUniformCurve)
{
    // m = 4: 0 0 0 1 2 3 3 3, the range 0 to m - 1.
    EXPECT_EQ(OpenUniformKnots(4, 3), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    const std::vector<double> knots = OpenUniformKnots(4, 3);
    // The basis sums to 1 inside the range.
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.5, 3 - 1e-6}) {
        double sum = 0;
        for (int i = 0; i <= 4; ++i)
            sum += BSplineBasis(i, 3, t, knots);
        EXPECT_NEAR(sum, 1.0, 1e-12) << t;
    }
}

TEST(BSpline, ThreeControlPointsMakeTheQuadraticBezierFromFirstToNearlyLast)
{
    const std::vector<TRpoint> p{{0, 0, 0}, {4, 8, 2}, {8, 0, 4}};
    const std::vector<TRpoint> curve = QuadraticBSplinePolyline(p, 10);
    // m × subdivisions = 20 segments.
    ASSERT_EQ(curve.size(), 21u);
    EXPECT_DOUBLE_EQ(curve.front().x, 0);
    EXPECT_NEAR(curve.back().x, 8, 1e-4);
    EXPECT_NEAR(curve.back().y, 0, 1e-4);
    // Point 10 lies at t = (1 - 1e-6) / 2: (1-t)^2 P0 + 2t(1-t) P1 + t^2 P2.
    const double t = (1 - 1e-6) * 10 / 20;
    const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    EXPECT_NEAR(curve[10].x, b * 4 + c * 8, 1e-12);
    EXPECT_NEAR(curve[10].y, b * 8, 1e-12);
    EXPECT_NEAR(curve[10].z, b * 2 + c * 4, 1e-12);
    EXPECT_NEAR(a + b + c, 1, 1e-12);
}

TEST(BSpline, ControlPointsBeyondTwoHundredAndOneAreAllUsed)
{
    // A zigzag of 1000 points (the most the step takes): the curve runs to the last point and
    // stays inside the band of the control polygon.
    std::vector<TRpoint> p;
    for (int i = 0; i < 1000; ++i)
        p.push_back({double(i), (i % 2) ? 1.0 : -1.0, 0});
    p.back() = {999, 5, 0};
    const std::vector<TRpoint> curve = QuadraticBSplinePolyline(p, 3);
    ASSERT_EQ(curve.size(), 999u * 3 + 1);
    EXPECT_NEAR(curve.back().x, 999, 1e-4);
    EXPECT_NEAR(curve.back().y, 5, 1e-4);
    for (size_t i = 1; i < curve.size(); ++i) {
        ASSERT_GE(curve[i].x, curve[i - 1].x);
        ASSERT_LE(std::fabs(curve[i].y), 5.0);
    }
    // Near point 600 the curve follows its own control points, not the start of the list.
    const TRpoint mid = curve[600 * 3];
    EXPECT_NEAR(mid.x, 600.5, 1.0);
    EXPECT_LE(std::fabs(mid.y), 1.0);
}

TEST(BSpline, TooFewPointsOrNoSubdivisionsGiveNoCurve)
{
    EXPECT_TRUE(QuadraticBSplinePolyline({{0, 0, 0}, {1, 1, 0}}, 10).empty());
    EXPECT_TRUE(QuadraticBSplinePolyline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 0).empty());
}
