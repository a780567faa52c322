#include "drawing/core/CurveObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;

struct Ellipse {
    double cx, cy, a, b, angle; // angle of the a axis, radians
    TRpoint at(double t) const
    {
        const double p = a * std::cos(t), q = b * std::sin(t);
        return {cx + p * std::cos(angle) - q * std::sin(angle), cy + p * std::sin(angle) + q * std::cos(angle), 0};
    }
    // Zero on the curve (normalised form).
    double residual(double x, double y) const
    {
        const double dx = x - cx, dy = y - cy;
        const double u = dx * std::cos(angle) + dy * std::sin(angle);
        const double v = -dx * std::sin(angle) + dy * std::cos(angle);
        return u * u / (a * a) + v * v / (b * b) - 1;
    }
};

void feed(TEllisse &e, const Ellipse &el)
{
    const double ts[5] = {0.1, 1.3, 2.2, 3.9, 5.0};
    for (int i = 0; i < 5; ++i) {
        const TRpoint p = el.at(ts[i]);
        e.SetPoint(i + 1, p.x, p.y);
    }
}

} // namespace

TEST(TEllisse, CircleThroughFivePoints)
{
    TEllisse e;
    EXPECT_EQ(e.outline.size(), 200u);
    feed(e, {10, 5, 2, 2, 0});
    ASSERT_EQ(e.BuildOutline(3.5), 199);
    EXPECT_NEAR(e.centreX, 10, 1e-9);
    EXPECT_NEAR(e.centreY, 5, 1e-9);
    EXPECT_NEAR(e.semiAxisA, 2, 1e-9);
    EXPECT_NEAR(e.semiAxisB, 2, 1e-9);
    EXPECT_EQ(e.axisCos, 1.0); // a circle keeps the x axis
    EXPECT_EQ(e.outline[0].x, e.outline[199].x);
    EXPECT_EQ(e.outline[0].y, e.outline[199].y);
    EXPECT_EQ(e.outline[100].z, 3.5);
    for (const TRpoint &p : e.outline)
        EXPECT_NEAR(std::hypot(p.x - 10, p.y - 5), 2, 1e-9);
    EXPECT_NEAR(e.minX, 10 + 2 * std::cos(3.9), 1e-12);
    EXPECT_NEAR(e.maxX, 10 + 2 * std::cos(0.1), 1e-12);
}

TEST(TEllisse, AxesFollowEveryOrientation)
{
    // 45 and 135 degrees used to come out along x (A = C with B not zero); 0 degrees with the
    // long axis along x (A < C, B = 0) used to divide 0 by 0.
    const double angles[] = {0, 10, 30, 45, 60, 90, 120, 135, 170};
    for (double deg : angles) {
        SCOPED_TRACE(deg);
        const Ellipse el{200, -50, 7, 3, deg * kPi / 180};
        TEllisse e;
        feed(e, el);
        ASSERT_EQ(e.BuildOutline(0), 199);
        EXPECT_NEAR(e.centreX, 200, 1e-7);
        EXPECT_NEAR(e.centreY, -50, 1e-7);
        // a belongs to the axis along u, whichever of the two it is.
        const double along = std::fabs(e.axisCos * std::cos(el.angle) + e.axisSin * std::sin(el.angle));
        if (e.semiAxisA > e.semiAxisB) {
            EXPECT_NEAR(e.semiAxisA, 7, 1e-7);
            EXPECT_NEAR(e.semiAxisB, 3, 1e-7);
            EXPECT_NEAR(along, 1, 1e-9);
        } else {
            EXPECT_NEAR(e.semiAxisA, 3, 1e-7);
            EXPECT_NEAR(e.semiAxisB, 7, 1e-7);
            EXPECT_NEAR(along, 0, 1e-9);
        }
        EXPECT_GE(e.axisSin, -1e-12);
        EXPECT_NEAR(std::hypot(e.axisCos, e.axisSin), 1, 1e-12);
        for (int i = 0; i < 200; i += 7)
            EXPECT_NEAR(el.residual(e.outline[i].x, e.outline[i].y), 0, 1e-8) << i;

        double cx, cy, x[4], y[4];
        e.AxisEndPoints(cx, cy, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
        EXPECT_NEAR(cx, 200, 1e-7);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(el.residual(x[k], y[k]), 0, 1e-8) << k;
        EXPECT_NEAR(std::hypot(x[0] - cx, y[0] - cy), e.semiAxisA, 1e-9);
        EXPECT_NEAR(std::hypot(x[1] - cx, y[1] - cy), e.semiAxisB, 1e-9);
        EXPECT_NEAR(x[0] + x[2], 2 * cx, 1e-9);
        EXPECT_NEAR(y[1] + y[3], 2 * cy, 1e-9);
    }
}

TEST(TEllisse, NearlyFlatXCoefficientStillUsesTheMixedTerm)
{
    // |A| below the relative threshold with B not zero: a long ellipse tilted by 1e-4 rad.
    // The old shortcut took lambda1 = A, lambda2 = C and the x axis, ignoring B.
    const double a = 3000, b = 1, t = 1e-4;
    const double c = std::cos(t), s = std::sin(t);
    // (u/a)^2 + (v/b)^2 = 1 with u, v the rotated coordinates, about the centre (0, 0), scaled
    // so that the constant term is +1.
    const double A = c * c / (a * a) + s * s / (b * b);
    const double B = 2 * c * s * (1 / (a * a) - 1 / (b * b));
    const double C = s * s / (a * a) + c * c / (b * b);
    ASSERT_LE(std::fabs(A), (std::fabs(A) + std::fabs(C)) * 1e-6);
    TEllisse e;
    e.coefficients.items = {-A, -B, -C, 0, 0};
    ASSERT_TRUE(e.ComputeAxes());
    // With the constant term +1 both eigenvalues are negative: u goes with the short axis,
    // across the long one (tilted by t).
    EXPECT_NEAR(e.semiAxisA, b, 1e-9);
    EXPECT_NEAR(e.semiAxisB, a, 1e-6 * a);
    EXPECT_NEAR(std::atan2(e.axisSin, e.axisCos), t + kPi / 2, 1e-9);
}

TEST(TEllisse, ImaginaryEllipseIsRefused)
{
    // x^2 + y^2 + 1 = 0: elliptic type, no real point. The square roots used to give NaN.
    TEllisse e;
    e.coefficients.items = {1, 0, 1, 0, 0};
    EXPECT_FALSE(e.ComputeAxes());
    EXPECT_EQ(e.semiAxisA, 0.0);
    EXPECT_EQ(e.semiAxisB, 0.0);
    EXPECT_FALSE(std::isnan(e.centreX));

    e.coefficients.items = {2, 1, 3, 0.5, 0.2};
    EXPECT_FALSE(e.ComputeAxes());
    EXPECT_FALSE(std::isnan(e.semiAxisA));
}

TEST(TEllisse, DegenerateAndNonEllipticFiguresFail)
{
    // Three points on y = 1 and two off it: a line pair.
    TEllisse lines;
    lines.SetPoint(1, 0, 1);
    lines.SetPoint(2, 2, 1);
    lines.SetPoint(3, 5, 1);
    lines.SetPoint(4, 1, 4);
    lines.SetPoint(5, 3, 7);
    EXPECT_EQ(lines.BuildOutline(0), -1);

    // (x - 10)(y - 10) = 4: a hyperbola.
    TEllisse hyp;
    const double xs[5] = {11, 12, 14, 8, 6};
    for (int i = 0; i < 5; ++i)
        hyp.SetPoint(i + 1, xs[i], 10 + 4 / (xs[i] - 10));
    ASSERT_TRUE(hyp.SolveConic());
    EXPECT_FALSE(hyp.ComputeAxes());
    EXPECT_EQ(hyp.BuildOutline(0), -1);

    // The same point five times: a singular system, zero coefficients.
    TEllisse same;
    for (int i = 1; i <= 5; ++i)
        same.SetPoint(i, 3, 4);
    ASSERT_TRUE(same.SolveConic());
    for (double v : same.coefficients.items)
        EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(same.ComputeAxes());

    TEllisse nan;
    feed(nan, {10, 5, 2, 2, 0});
    nan.SetPoint(3, std::nan(""), 1);
    EXPECT_FALSE(nan.SolveConic());
    EXPECT_EQ(nan.BuildOutline(0), -1);

    TEllisse none;
    none.outlineSize = 0;
    feed(none, {10, 5, 2, 2, 0});
    EXPECT_EQ(none.BuildOutline(0), -1);
}

TEST(TEllisse, PointIndexIsRangeChecked)
{
    TEllisse e;
    try {
        e.SetPoint(6, 1, 1);
        FAIL() << "no error";
    } catch (const EBrevArray &err) {
        EXPECT_EQ(err.message(), QStringLiteral("Indice1 <5> non compreso nell intervallo  [0,4]"));
    }
    EXPECT_THROW(e.SetPoint(0, 1, 1), EBrevArray);
    // A point given twice under one index replaces the earlier row.
    e.SetPoint(2, 1, 2);
    e.SetPoint(2, 3, 4);
    EXPECT_EQ(GetDblMatrixItem(e.system, 1, 3), 3.0);
    EXPECT_EQ(GetDblMatrixItem(e.system, 1, 1), 12.0);
}
