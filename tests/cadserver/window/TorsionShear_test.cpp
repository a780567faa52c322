// Torsion and shear constants by boundary elements, judged three ways: a second implementation of
// the same method in Python (numpy), closed forms of the theory of elasticity where the method
// must come close to them, and the answers on sections that have no constants.
#include "cadserver/window/TorsionShear.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>

using namespace kelvast;

namespace {

constexpr double kPiTorsion = 3.14159265358979323846;

// Corners keep the order given and the first one is not repeated at the end. The order sets the
// direction, and nothing here normalises it.
TSectionContour polygon(std::initializer_list<std::pair<double, double>> pts, bool hole = false)
{
    TSectionContour c;
    for (const auto &[x, y] : pts) {
        c.x.push_back(x);
        c.y.push_back(y);
    }
    c.hole = hole;
    return c;
}

// With x0 < x1 and y0 < y1 the corners run counter-clockwise for holes as well as outlines, so
// only the flag tells the two apart.
TSectionContour rectangle(double x0, double y0, double x1, double y1, bool hole = false)
{
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, hole);
}

// The corners lie on the circle of radius r, so the sides cut inside it: the area is n/2 sin(2
// pi/n) r^2, which for n = 60 is 3.1359 r^2 instead of 3.1416 r^2.
TSectionContour regularPolygon(double cx, double cy, double r, int n, double phase = 0)
{
    TSectionContour c;
    for (int i = 0; i < n; ++i) {
        c.x.push_back(cx + r * std::cos(phase + 2 * kPiTorsion * i / n));
        c.y.push_back(cy + r * std::sin(phase + 2 * kPiTorsion * i / n));
    }
    return c;
}

// Works on its own copy. Both lists are turned together so that each x keeps its y, and the hole
// flag stays.
TSectionContour reversed(TSectionContour c)
{
    std::reverse(c.x.begin(), c.x.end());
    std::reverse(c.y.begin(), c.y.end());
    return c;
}

// Checks with EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failure the caller still gets r, and its own checks run on it.
TSectionResult solve(const std::vector<TSectionContour> &contours, int *nodes = nullptr)
{
    TSectionResult r;
    EXPECT_EQ(ComputeTorsionShear(contours, r, nodes), TSectionStatus::Ok);
    return r;
}

// Saint-Venant's torsion constant of a solid a x b rectangle (a >= b).
double saintVenantRectangle(double a, double b)
{
    // Odd terms only. They fall as 1/n^5, so those left out after n = 199 add less than 1e-10. For
    // a = b the sum is 0.92168 and the result 0.140577 a^4, the coefficient used for the squares
    // below.
    double sum = 0;
    for (int n = 1; n < 200; n += 2)
        sum += std::tanh(n * kPiTorsion * a / (2 * b)) / std::pow(n, 5);
    return a * b * b * b / 3 * (1 - 192 / std::pow(kPiTorsion, 5) * b / a * sum);
}

// Puts the contours and the results computed from them in one object, so that the script has the
// same input to work from and the figures to judge.
QJsonObject caseLine(const QString &name, const std::vector<TSectionContour> &contours)
{
    QJsonArray list;
    for (const TSectionContour &c : contours) {
        QJsonArray xs, ys;
        for (size_t i = 0; i < c.x.size(); ++i) {
            xs.append(c.x[i]);
            ys.append(c.y[i]);
        }
        list.append(QJsonObject{{QStringLiteral("x"), xs}, {QStringLiteral("y"), ys}, {QStringLiteral("hole"), c.hole}});
    }
    int nodes = 0;
    const TSectionResult r = solve(contours, &nodes);
    const QJsonObject got{{QStringLiteral("Xg"), r.Xg},     {QStringLiteral("Yg"), r.Yg},
                          {QStringLiteral("theta"), r.theta}, {QStringLiteral("A"), r.A},
                          {QStringLiteral("Iu"), r.Iu},     {QStringLiteral("Iv"), r.Iv},
                          {QStringLiteral("J"), r.J},       {QStringLiteral("Chix"), r.Chix},
                          {QStringLiteral("Chiy"), r.Chiy}, {QStringLiteral("Chixy"), r.Chixy},
                          {QStringLiteral("Xt"), r.Xt},     {QStringLiteral("Yt"), r.Yt},
                          {QStringLiteral("Wx"), r.Wx},     {QStringLiteral("Wy"), r.Wy},
                          {QStringLiteral("Wt"), r.Wt},     {QStringLiteral("perimeter"), r.perimeter},
                          {QStringLiteral("nodes"), nodes}};
    return {{QStringLiteral("name"), name}, {QStringLiteral("contours"), list}, {QStringLiteral("got"), got}};
}

} // namespace

TEST(TorsionShear, AgreesWithASecondImplementationOfTheMethod)
{
    std::vector<std::pair<QString, std::vector<TSectionContour>>> cases = {
        {QStringLiteral("rectangle"), {rectangle(5, 7, 25, 17)}},
        {QStringLiteral("tube"), {rectangle(0, 0, 100, 100), rectangle(5, 5, 95, 95, true)}},
        {QStringLiteral("angle"), {polygon({{0, 0}, {60, 0}, {60, 10}, {10, 10}, {10, 60}, {0, 60}})}},
        {QStringLiteral("channel"), {polygon({{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 190}, {100, 190}, {100, 200}, {0, 200}})}},
        {QStringLiteral("unequal angle turned"), {polygon({{0, 0}, {60, 0}, {60, 6}, {6, 6}, {6, 40}, {0, 40}})}},
        {QStringLiteral("box with two cells"),
         {rectangle(0, 0, 80, 30), rectangle(4, 4, 38, 26, true), reversed(rectangle(42, 4, 76, 26, true))}},
    };
    // Random star-shaped outlines with a hole, in any orientation.
    QRandomGenerator rng(4821);
    // The angles only grow and the radii stay between 25 and 40, so the sides cannot cross. The
    // middle outline (k = 1) is reversed while its hole is not, which mixes the directions.
    for (int k = 0; k < 3; ++k) {
        TSectionContour outer;
        // bounded(6) stops at 5, so there are 5 to 10 corners.
        const int n = 5 + rng.bounded(6);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPiTorsion * i / n, r = 25 + rng.bounded(15.0);
            outer.x.push_back(100 + r * std::cos(a));
            outer.y.push_back(-40 + r * std::sin(a));
        }
        // The hole stays clear of the outline: it reaches at most 8 + 4 * sqrt(2) = 13.7 from
        // (100, -40), while the nearest an outline side can come is 25 cos 36° = 20.2, with five
        // corners. Larger offsets or radii need this sum again.
        TSectionContour hole = regularPolygon(100 + rng.bounded(4.0), -40 + rng.bounded(4.0), 8, 7, rng.bounded(1.0));
        hole.hole = true;
        cases.push_back({QStringLiteral("random %1").arg(k), {k % 2 ? reversed(outer) : outer, hole}});
    }
    // One section per line: the compact form has no line breaks of its own, so the newline is a
    // sure separator.
    QByteArray lines;
    for (const auto &[name, contours] : cases)
        lines += QJsonDocument(caseLine(name, contours)).toJson(QJsonDocument::Compact) + '\n';
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TVX_TESTS_DIR "/cadserver/window/torsion_reference.py")});
    python.write(lines);
    // Gives the script its end of input; a reader that waits for it would otherwise run into the
    // timeout.
    python.closeWriteChannel();
    // Stops here on a timeout, since the exit code means nothing until the process has ended.
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString() << python.readAllStandardError().toStdString();
}

TEST(TorsionShear, GivesTheKnownFiguresOfTheMethod)
{
    int nodes = 0;
    TSectionResult r = solve({rectangle(5, 7, 25, 17)}, &nodes);
    // The node counts in this test fit side/3 rounded, plus one, for each side: 20 gives 8 and 10
    // gives 4, so 2 * (8 + 4) = 24.
    EXPECT_EQ(nodes, 24);
    EXPECT_DOUBLE_EQ(r.A, 200);
    EXPECT_NEAR(r.Xg, 15, 1e-12);
    EXPECT_NEAR(r.Yg, 12, 1e-12);
    EXPECT_EQ(r.theta, 0);
    // By hand: 20 * 10^3 / 12 = 1666.67 and 10 * 20^3 / 12 = 6666.67. Divided by the half depths 5
    // and 10 they give the Wx and Wy below.
    EXPECT_NEAR(r.Iu, 1666.6667, 1e-3);
    EXPECT_NEAR(r.Iv, 6666.6667, 1e-3);
    // This is the method's figure, not the exact one: the series solution gives about 4574, some
    // 3% less. A finer division of the sides would move it.
    EXPECT_NEAR(r.J, 4716.63, 0.01);
    EXPECT_NEAR(r.Chix, 1.2155, 1e-4);
    EXPECT_NEAR(r.Chiy, 1.2000, 1e-4);
    EXPECT_NEAR(r.Wx, 333.333, 1e-3);
    EXPECT_NEAR(r.Wy, 666.667, 1e-3);
    EXPECT_NEAR(r.Wt, 421.87, 0.01);
    EXPECT_DOUBLE_EQ(r.perimeter, 60);

    r = solve({rectangle(0, 0, 100, 100), rectangle(5, 5, 95, 95, true)}, &nodes);
    EXPECT_EQ(nodes, 260);
    EXPECT_NEAR(r.A, 1900, 1e-9);
    // The thin-wall formula gives 95^3 * 5 = 4.29e6, about 3% below, so it serves only as a rough
    // check.
    EXPECT_NEAR(r.J / 4.4184e6, 1, 1e-4);
    // Only the outline counts; the 360 around the hole is left out.
    EXPECT_DOUBLE_EQ(r.perimeter, 400);

    r = solve({polygon({{0, 0}, {60, 0}, {60, 10}, {10, 10}, {10, 60}, {0, 60}})}, &nodes);
    EXPECT_EQ(nodes, 86);
    // Equal legs make the diagonal an axis of symmetry, so the principal axes lie at 45 degrees.
    EXPECT_NEAR(r.theta, -kPiTorsion / 4, 1e-12);
    EXPECT_NEAR(r.J, 36178.49, 0.01);
    double x = 0, y = 0;
    // Xt and Yt refer to the section's own axes; this call gives the point in drawing coordinates.
    // It falls near (5, 5), where the centre lines of the two legs meet.
    ShearCentreInDrawing(r, x, y);
    EXPECT_NEAR(x, 5.53, 0.005);
    EXPECT_NEAR(y, 5.55, 0.005);

    r = solve({polygon({{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 190}, {100, 190}, {100, 200}, {0, 200}})});
    // The section is symmetric about y = 100, so the shear centre lies on that line and one
    // coordinate vanishes. Thin-wall theory puts it 35.6 to the left of the web's centre line, at
    // x = -30.6; the centroid is at x = 28.7, hence about 59 between them.
    EXPECT_NEAR(r.Yt, 58.87, 0.005);
    EXPECT_NEAR(r.Xt, 0, 0.05);
}

TEST(TorsionShear, ComesCloseToTheClosedFormsOfElasticity)
{
    // A circle: no warping, J is the polar moment of the polygon drawn.
    const TSectionResult circle = solve({regularPolygon(10, 20, 60, 60)});
    EXPECT_NEAR(circle.J / (circle.Iu + circle.Iv), 1, 1e-4);
    // Wider than the check above because the 60-sided polygon itself has 0.36% less polar moment
    // than the true circle.
    EXPECT_NEAR(circle.J / (kPiTorsion * std::pow(60, 4) / 2), 1, 0.004);

    // Squares: the coefficient 0.140577 of a^4; small sections have few elements per side.
    const TSectionResult big = solve({rectangle(0, 0, 120, 120)});
    EXPECT_NEAR(big.J / std::pow(120, 4) / 0.140577, 1, 1e-3);
    const TSectionResult small = solve({rectangle(0, 0, 12, 12)});
    // Centred on 1.035, not 1: the excess of the coarse division is part of the expected answer,
    // so a more exact result would fail here too.
    EXPECT_NEAR(small.J / std::pow(12, 4) / 0.140577, 1.035, 0.005);

    // Narrow rectangles against the series solution.
    EXPECT_NEAR(solve({rectangle(0, 0, 300, 30)}).J / saintVenantRectangle(300, 30), 1, 0.005);
    EXPECT_NEAR(solve({rectangle(0, 0, 300, 10)}).J / saintVenantRectangle(300, 10), 1, 0.04);
}

TEST(TorsionShear, TakesContoursInEitherDirection)
{
    const std::vector<TSectionContour> drawn = {rectangle(0, 0, 100, 100), rectangle(5, 5, 95, 95, true)};
    const TSectionResult a = solve(drawn);
    for (const auto &contours : {std::vector<TSectionContour>{reversed(drawn[0]), drawn[1]},
                                 std::vector<TSectionContour>{drawn[0], reversed(drawn[1])},
                                 std::vector<TSectionContour>{reversed(drawn[0]), reversed(drawn[1])}}) {
        const TSectionResult b = solve(contours);
        EXPECT_NEAR(b.A, a.A, 1e-9);
        // Relative, as J is about 4.4e6 here and an absolute 1e-9 would be below the precision of
        // a double.
        EXPECT_NEAR(b.J, a.J, 1e-6 * a.J);
        EXPECT_NEAR(b.Chix, a.Chix, 1e-9);
        EXPECT_NEAR(b.Iu, a.Iu, 1e-6);
    }
}

TEST(TorsionShear, RefusesSectionsWithoutConstants)
{
    TSectionResult r;
    // A leftover value, to show that a refused call clears the result instead of leaving the
    // previous section's figures.
    r.J = 99;
    EXPECT_EQ(ComputeTorsionShear({}, r), TSectionStatus::NoContours);
    EXPECT_EQ(r.J, 0);
    EXPECT_EQ(ComputeTorsionShear({polygon({{0, 0}, {1, 1}})}, r), TSectionStatus::NoContours);
    // All on one line; a hole as large as its outline.
    EXPECT_EQ(ComputeTorsionShear({polygon({{0, 0}, {10, 0}, {20, 0}})}, r), TSectionStatus::Degenerate);
    // The areas cancel, 100 - 100 = 0, so there is nothing to divide the moments by.
    EXPECT_EQ(ComputeTorsionShear({rectangle(0, 0, 10, 10), rectangle(0, 0, 10, 10, true)}, r), TSectionStatus::Degenerate);
    for (double v : {r.Xg, r.Yg, r.A, r.Iu, r.J, r.Chix, r.Wt})
        EXPECT_EQ(v, 0);
    // A section too large for the matrix gives its node count.
    int nodes = 0;
    EXPECT_EQ(ComputeTorsionShear({rectangle(0, 0, 6000, 6000)}, r, &nodes), TSectionStatus::TooManyNodes);
    // The count is reported even though the section is refused: 4 * (6000 / 3 + 1) = 8004.
    EXPECT_EQ(nodes, 8004);
}
