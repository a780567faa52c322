#include "engine_fixture.h"

#include "support/drawing/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

constexpr double kPi = std::numbers::pi;
using testsupport::expectPoint;

std::vector<TEntityRecord> from(const Drawing &d, int32_t first)
{
    std::vector<TEntityRecord> out;
    for (int32_t i = first; i < d.count(); ++i)
        out.push_back(d.at(i));
    return out;
}

int countType(const std::vector<TEntityRecord> &records, int type)
{
    int n = 0;
    for (const TEntityRecord &r : records)
        n += r.type() == type;
    return n;
}

const TEntityRecord *firstOfType(const std::vector<TEntityRecord> &records, int type)
{
    for (const TEntityRecord &r : records)
        if (r.type() == type)
            return &r;
    return nullptr;
}

std::vector<TRpoint> pointList(std::initializer_list<TRpoint> points)
{
    std::vector<TRpoint> v(1);
    v.insert(v.end(), points);
    v.resize(v.size() + 4);
    return v;
}

} // namespace

TEST(CadengLinearDimension, ExchangeGapAndOutsideText)
{
    Drawing d;
    // Length 10, text "x10 " of four characters at height 1: the gap runs from 3 to 7.
    int32_t first = d.count();
    const int32_t head = d.engine.AddLinearDimension({10, 0, 0}, {0, 0, 0}, true, true, 4, 2, 0, 0, 1, 1, false,
                                                     QString(), QStringLiteral("x"), {});
    EXPECT_EQ(head, first);
    auto made = from(d, first);
    ASSERT_EQ(made.size(), 6u); // head, placement, two lines, text, end
    EXPECT_EQ(made[0].groupName(), QStringLiteral("QUOTA"));
    expectPoint(made[2].p1(), 0, 0, 0);
    expectPoint(made[2].p2(), 3, 0, 0);
    expectPoint(made[3].p1(), 7, 0, 0);
    expectPoint(made[3].p2(), 10, 0, 0);
    EXPECT_EQ(made[4].text(), QStringLiteral("x10 "));
    EXPECT_DOUBLE_EQ(made[4].textAngle(), 0);
    expectPoint(made[4].p1(), 3, -0.5, 0);
    EXPECT_EQ(made[4].byteAt(TEntityRecord::kOffTextOpaque), 1);
    EXPECT_EQ(made[5].type(), etGroupEnd);

    // Twelve characters do not fit: the line is whole (two touching lines), the text above P1.
    first = d.count();
    d.engine.AddLinearDimension({0, 0, 0}, {10, 0, 0}, true, false, 4, 2, 0, 0, 1, 1, false, QStringLiteral("m"),
                                QStringLiteral("abcdefgh"), {});
    made = from(d, first);
    ASSERT_EQ(made.size(), 3u);
    expectPoint(made[0].p2(), 5, 0, 0);
    expectPoint(made[1].p1(), 5, 0, 0);
    EXPECT_EQ(made[2].text(), QStringLiteral("abcdefgh10 m"));
    expectPoint(made[2].p1(), 0, 0.5, 0);

    // At exactly 90 degrees the order stays; at 270 the points are exchanged.
    first = d.count();
    d.engine.AddLinearDimension({0, 0, 0}, {0, 10, 0}, true, false, 4, 2, 0, 0, 1, 1, false, {}, {}, {});
    expectPoint(d.at(first).p1(), 0, 0, 0);
    first = d.count();
    d.engine.AddLinearDimension({0, 10, 0}, {0, 0, 0}, true, false, 4, 2, 0, 0, 1, 1, false, {}, {}, {});
    expectPoint(d.at(first).p1(), 0, 0, 0);
}

TEST(CadengLinearDimension, ValuePlacementAndBadInput)
{
    Drawing d;
    int32_t first = d.count();
    // Factor 1.5 and two decimals; the placement point lifts the line by 3.
    d.engine.AddLinearDimension({0, 0, 0}, {10, 0, 0}, true, false, 4, 2, 2, 0, 1.5, 0.5, true, QStringLiteral("m"),
                                QStringLiteral(" "), {5, 3, 0});
    auto made = from(d, first);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].text(), QStringLiteral(" 15.00 m"));
    expectPoint(made[0].p1(), 0, 3, 0);
    expectPoint(made[1].p2(), 10, 3, 0);

    // Negative kinds leave the value out; kind -4 draws no arrowheads.
    first = d.count();
    d.engine.AddLinearDimension({0, 0, 0}, {10, 0, 0}, true, false, -4, 2, 2, 0, 1, 0.5, false, QStringLiteral("s"),
                                QStringLiteral("p"), {});
    made = from(d, first);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].text(), QStringLiteral("p s"));

    // Zero length: nothing at all.
    first = d.count();
    EXPECT_EQ(d.engine.AddLinearDimension({1, 1, 0}, {1, 1, 0}, true, true, 1, 2, 2, 0, 1, 1, false, {}, {}, {}), -1);
    EXPECT_EQ(d.count(), first);

    // Texts are cut to 80 characters.
    first = d.count();
    d.engine.AddLinearDimension({0, 0, 0}, {10, 0, 0}, true, false, -4, 2, 2, 0, 1, 0.01, false, QString(100, 'b'),
                                QString(100, 'a'), {});
    EXPECT_EQ(from(d, first)[2].text(), QString(80, 'a'));
}

TEST(CadengLinearDimension, ArrowKinds)
{
    struct Case {
        int32_t kind;
        int lines, solids, circles;
    } const cases[] = {{1, 4, 0, 0}, {2, 2, 2, 0}, {3, 2, 0, 2}, {5, 6, 0, 0}, {4, 2, 0, 0}, {7, 2, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Drawing d;
        const int32_t first = d.count();
        d.engine.AddLinearDimension({0, 0, 0}, {10, 0, 0}, true, false, c.kind, 2, 0, 0, 1, 1, false, {}, {}, {});
        const auto made = from(d, first);
        int lines = 0, solids = 0, circles = 0;
        for (const TEntityRecord &r : made) {
            lines += r.type() == etLine;
            solids += r.type() == etShape && (r.flags() & kShapeSolid);
            circles += r.type() == etShape && (r.flags() & kShapeCircle);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(solids, c.solids);
        EXPECT_EQ(circles, c.circles);
        if (c.kind == 1) {
            // A tick across the line at P1, h / 2 long.
            expectPoint(made[3].p1(), 0, -0.25, 0);
            expectPoint(made[3].p2(), 0, 0.25, 0);
        }
        if (c.kind == 2) {
            const TEntityRecord &s = made[3];
            expectPoint(s.p1(), 0.5 * std::cos(-kPi / 6), 0.5 * std::sin(-kPi / 6), 0);
            expectPoint(s.p3(), 0, 0, 0);
            const TEntityRecord &t = made[4];
            expectPoint(t.p1(), 10 - 0.5 * std::cos(kPi / 6), -0.5 * std::sin(kPi / 6), 0);
        }
    }
}

TEST(CadengAngularDimension, MeasuresCounterClockwiseInTheHalfTurn)
{
    Drawing d;
    d.engine.HalfTurn = 180;
    int32_t first = d.count();
    const double h = 0.5;
    const int32_t head = d.engine.AddAngularDimension({0, 0, 0}, {10, 0, 0}, true, true, 1, 2, 1, 4, h, false,
                                                      QStringLiteral("s"), QStringLiteral("p"), {5, 5, 0}, {0, 10, 0});
    EXPECT_EQ(head, first);
    auto made = from(d, first);
    ASSERT_EQ(made.size(), 5u); // head, placement, text, arc, end
    EXPECT_EQ(made[0].groupName(), QStringLiteral("QUOTAANGOLARE"));
    EXPECT_EQ(made[2].text(), QStringLiteral("p90.0 s"));
    const double k = (4 + h) / std::sqrt(2.0);
    expectPoint(made[2].p1(), k, k, 0);
    EXPECT_NEAR(made[2].textAngle(), -45, 1e-9);
    expectPoint(made[3].p1(), 4, 0, 0);
    expectPoint(made[3].p2(), 4 / std::sqrt(2.0), 4 / std::sqrt(2.0), 0);
    expectPoint(made[3].p3(), 0, 4, 0);

    // Sides exchanged: 270, in gon too.
    d.engine.HalfTurn = 200;
    first = d.count();
    d.engine.AddAngularDimension({0, 0, 0}, {0, 10, 0}, true, false, 1, 2, 1, 4, h, false, {}, {}, {-5, -5, 0},
                                 {10, 0, 0});
    EXPECT_EQ(from(d, first)[0].text(), QStringLiteral("300.0 "));

    // Kind -2: prefix, a space and suffix, and both sides.
    first = d.count();
    d.engine.AddAngularDimension({0, 0, 0}, {10, 0, 0}, true, false, -2, 2, 1, 0, h, true, QStringLiteral("s"),
                                 QStringLiteral("p"), {3, 4, 0}, {0, 10, 0});
    made = from(d, first);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].text(), QStringLiteral("p s"));
    EXPECT_NEAR(made[1].radius(), 5, 1e-9) << "radius from P4";
    EXPECT_EQ(countType(made, etLine), 2);

    // No radius, or a kind above 2: nothing.
    first = d.count();
    EXPECT_EQ(d.engine.AddAngularDimension({0, 0, 0}, {10, 0, 0}, true, true, 1, 2, 1, 0, h, false, {}, {}, {5, 5, 0},
                                           {0, 10, 0}),
              -1);
    EXPECT_EQ(d.count(), first);
    EXPECT_EQ(d.engine.AddAngularDimension({0, 0, 0}, {10, 0, 0}, true, true, 3, 2, 1, 4, h, false, {}, {}, {5, 5, 0},
                                           {0, 10, 0}),
              -1);
    // Both sides in one direction make no arc: nothing is drawn rather than a text at no angle.
    first = d.count();
    EXPECT_EQ(d.engine.AddAngularDimension({0, 0, 0}, {10, 0, 0}, true, true, 1, 2, 1, 4, h, false, {}, {}, {5, 0, 0},
                                           {20, 0, 0}),
              -1);
    EXPECT_EQ(d.count(), first);
}

TEST(CadengSpline, TwoPointsAndBadInput)
{
    Drawing d;
    int32_t first = d.count();
    EXPECT_EQ(d.engine.AddFittedSpline(pointList({{0, 0, 0}, {10, 0, 0}}), 2, true, true, false, 1, {}, 2, 0, 0), -1);
    EXPECT_EQ(d.count(), first);

    // Without a comment: one plain line in a 3D polyline.
    EXPECT_EQ(d.engine.AddFittedSpline(pointList({{0, 0, 0}, {10, 0, 0}}), 2, true, true, false, 1, {}, 2, 1, 0), first);
    auto made = from(d, first);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].groupName(), QStringLiteral("POLILINEA"));

    // With one: a kind -4 dimension, the comment and a space in its gap.
    first = d.count();
    d.engine.AddFittedSpline(pointList({{0, 0, 0}, {10, 0, 0}}), 2, true, true, false, 1, QStringLiteral("ab"), 2, 1, 0);
    made = from(d, first);
    EXPECT_EQ(made[0].groupName(), QStringLiteral("CURVA:ab"));
    ASSERT_EQ(countType(made, etLine), 2);
    expectPoint(made[2].p2(), 3.5, 0, 0);
    EXPECT_EQ(firstOfType(made, etText)->text(), QStringLiteral("ab "));
}

TEST(CadengSpline, SpansTangentsAndTheCommentGap)
{
    Drawing d;
    // Subdivisions from the step: a span of 10 at step 4 is round(2.5) + 1 = 3 lines, a span of
    // 6 is round(1.5) + 1 = 3 as well; the points are those of the Hermite curve.
    int32_t first = d.count();
    const auto pts = pointList({{0, 0, 0}, {10, 0, 0}, {10, 6, 0}});
    d.engine.AddFittedSpline(pts, 3, true, false, false, 1, {}, 2, 0, 4);
    auto made = from(d, first);
    ASSERT_EQ(made.size(), 6u);
    // T1 = (10, 0); T2 = unit((0,1) + (1,0)) * 6; at s = 1/3 on the first span:
    const double s = 1.0 / 3, h10 = s * s * s - 2 * s * s + s, h11 = s * s * s - s * s, h01 = -2 * s * s * s + 3 * s * s;
    const double t2 = 6 / std::sqrt(2.0);
    expectPoint(made[0].p2(), h01 * 10 + h10 * 10 + h11 * t2, h11 * t2, 0);
    expectPoint(made[5].p2(), 10, 6, 0);

    // At most 1000 lines a span.
    first = d.count();
    d.engine.AddFittedSpline(pts, 3, true, false, false, 1, {}, 2, 0, 1e-6);
    EXPECT_EQ(d.count() - first, 2000);

    // Closed: one tangent at the first and the last point (the curve leaves as it arrives).
    first = d.count();
    const auto ring = pointList({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    d.engine.AddFittedSpline(ring, 5, true, false, true, 1, {}, 2, 50, 0);
    made = from(d, first);
    ASSERT_EQ(made.size(), 200u);
    // Leaving along (1, -1) / sqrt 2 and arriving along the same direction, to within the
    // curvature over one fiftieth of a span.
    const TRpoint out = made.front().p2(), in = made.back().p1();
    const double lo = std::hypot(out.x, out.y), li = std::hypot(in.x, in.y);
    EXPECT_NEAR(out.x / lo, 1 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(out.y / lo, -1 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(-in.x / li, 1 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(-in.y / li, -1 / std::sqrt(2.0), 0.03);

    // The comment "abcd" (U = 4) on the first of two spans of 10 at 20 subdivisions (tangents
    // equal to the chords: evenly spaced points): j0 = 6, j1 = 16, so the lines ending at points
    // 7 .. 15 are left out and the comment spans points 6 to 15.
    first = d.count();
    d.engine.AddFittedSpline(pointList({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 3, true, false, false, 1,
                             QStringLiteral("abcd"), 2, 20, 0);
    made = from(d, first);
    EXPECT_EQ(countType(made, etLine), 20 - 9 + 20 + 2);
    EXPECT_EQ(firstOfType(made, etText)->text(), QStringLiteral("abcd "));
    expectPoint(made[5].p2(), 3, 0, 0);
    expectPoint(made[6].p1(), 7.5, 0, 0);
    expectPoint(made[11].p1(), 3, 0, 0); // the comment's dimension, after the span
}

TEST(CadengPolygonEllipse, PolygonEllipsesAndRectangle)
{
    Drawing d;
    int32_t first = d.count();
    EXPECT_EQ(d.engine.AddPolygon(pointList({{0, 0, 0}, {4, 0, 0}}), 2, true, true, 0, 1, {}, 1), -1);
    EXPECT_EQ(d.count(), first);
    const auto square = pointList({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
    EXPECT_EQ(d.engine.AddPolygon(square, 5, true, true, 0, 1, QStringLiteral("A"), 1), first);
    auto made = from(d, first);
    EXPECT_EQ(made[0].groupName(), QStringLiteral("POLIGONO"));
    EXPECT_EQ(countType(made, etLine), 4);
    const TEntityRecord *t = firstOfType(made, etText);
    ASSERT_TRUE(t);
    const QPointF extent = d.engine.TextExtentWorld(QStringLiteral("A"), 1);
    expectPoint(t->p1(), 2 - extent.x() / 2, 2 - extent.y() / 2, 0);

    first = d.count();
    EXPECT_EQ(d.engine.AddEllipse({5, 5, 1}, 2, true, true, 0, 2 * kPi, 0, 0, 3), -1);
    EXPECT_EQ(d.count(), first);
    EXPECT_EQ(d.engine.AddEllipse({5, 5, 1}, 2, true, true, kPi / 2, 2 * kPi, 0, 1, 3), first);
    made = from(d, first);
    EXPECT_EQ(countType(made, etLine), 400);
    expectPoint(made[2].p1(), 5, 8, 1); // (3, 0) turned a quarter
    expectPoint(made[101].p2(), 4, 5, 1);

    d.engine.CurrentLayer = 6;
    d.engine.InputPoints[1] = {0, 0, 0};
    d.engine.InputPoints[2] = {10, 0, 0};
    first = d.count();
    d.engine.AddRectangleBxH(0, 5, 2);
    made = from(d, first);
    ASSERT_EQ(made.size(), 7u);
    expectPoint(made[2].p1(), 0, 2, 0);
    expectPoint(made[2].p2(), 5, 2, 0);
    expectPoint(made[5].p2(), 0, 2, 0);
}

TEST(CadengPolygonEllipse, EllipseThroughFivePoints)
{
    Drawing d;
    d.engine.CurrentLayer = 995;
    const TRpoint pts[5] = {{5, 0, 1}, {0, 2, 1}, {-5, 0, 1}, {0, -2, 1}, {3, 1.6, 1}};
    const int32_t first = d.count();
    for (int i = 0; i < 4; ++i)
        d.engine.AddEllipse5P({}, pts[i], i + 1);
    EXPECT_EQ(d.count(), first);
    d.engine.AddEllipse5P({}, pts[4], 5);
    const auto made = from(d, first);
    ASSERT_GT(made.size(), 10u);
    EXPECT_EQ(made[0].groupName(), QStringLiteral("PLOTRAENT=@@CERCHIO3D"));
    EXPECT_EQ(made[2].type(), etNode);
    EXPECT_EQ(made[2].int32At(TEntityRecord::kOffNodeNumber), Tcadeng::CentreMarkerNodeNumber);
    expectPoint(made[2].p1(), 0, 0, 1, 1e-6);
    double longest = 0;
    for (int k = 3; k < 7; ++k) {
        EXPECT_EQ(made[k].layer(), 999) << "axes ten layers up, at most the last layer";
        const TRpoint e = made[k].p2();
        longest = std::max(longest, std::hypot(e.x, e.y));
    }
    EXPECT_NEAR(longest, 5, 1e-6);
    for (size_t k = 7; k + 1 < made.size(); ++k) {
        EXPECT_EQ(made[k].layer(), 995);
        const TRpoint p = made[k].p1();
        EXPECT_NEAR(p.x * p.x / 25 + p.y * p.y / 4, 1, 1e-6);
    }
    EXPECT_EQ(made.back().type(), etGroupEnd);
}
