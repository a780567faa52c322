#include "dtm_fixture.h"
#include "support/terrain/plain_triangulation.h"

#include <QRegularExpression>
#include <cmath>
#include <numbers>
#include <random>

using namespace dtmfixture;
using terrain::TDtmCapacity;
using terrain::TTinTriangle;

namespace {

std::vector<TTinTriangle> triangles(const TDtm_Eng &e)
{
    return std::vector<TTinTriangle>(e.Triangles.begin() + 1, e.Triangles.begin() + 1 + e.TriangleCount);
}

std::vector<uint8_t> flags(const TDtm_Eng &e)
{
    return std::vector<uint8_t>(e.EdgeFlags.begin(), e.EdgeFlags.begin() + 3 * e.TriangleCount);
}

} // namespace

TEST(TDtm_Eng, SettingsAtCreation)
{
    TTestEngine t;
    EXPECT_EQ(t->Switches, "pzAevnY");
    EXPECT_EQ(t->LastTriangle, -1);
    EXPECT_EQ(t->Valid, 0);
    EXPECT_DOUBLE_EQ(t->MinAngle, 2 * std::numbers::pi / 180);
    EXPECT_EQ(t->Points.size(), 262144u);
    EXPECT_EQ(t->Triangles.size() - 1, 524286u);
}

TEST(TDtm_Eng, SwitchesGetNAndZ)
{
    TTestEngine t;
    t->SetSwitches(QStringLiteral("  pA  "));
    EXPECT_EQ(t->Switches, "pAnz");
    t->SetSwitches(QStringLiteral("pzAevnY"));
    EXPECT_EQ(t->Switches, "pzAevnY");
}

TEST(TDtm_Eng, EdgesAreKeptOncePerPair)
{
    TTestEngine t;
    t->AddEdge(9, 5);
    t->AddEdge(5, 9);
    t->AddEdge(0, 3);
    ASSERT_EQ(t->EdgeCount, 1);
    EXPECT_EQ(t->Edges[1].a, 9);
}

TEST(TDtm_Eng, HolesFollowTheClosedBoundary)
{
    TTestEngine t;
    for (int i = 0; i < 10; ++i)
        t->AddBoundaryPoint(TRpoint{double(i), 0, 0});
    t->CloseBoundary();
    t.hole({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    t.hole({{3, 1, 0}, {4, 1, 0}, {4, 2, 0}, {3, 3, 0}, {3, 2, 0}});
    EXPECT_EQ(t->HoleEnds[1], 15);
    EXPECT_EQ(t->HoleEnds[2], 21);
    EXPECT_DOUBLE_EQ(t->Boundary[11].x, 1);
    EXPECT_DOUBLE_EQ(t->Boundary[16].x, 3);
    EXPECT_DOUBLE_EQ(t->Boundary[21].x, 3);
}

TEST(TDtm_Eng, UnknownEngineChangesNothing)
{
    TTestEngine t;
    t.grid(2, 2, 1, [](double, double) { return 0.0; });
    t->SetEngine(2);
    t->Triangulate();
    EXPECT_EQ(t->TriangleCount, 0);
    EXPECT_EQ(t->Valid, 0);
}

// Rows past the capacity would overflow the row map: refused with a message, nothing written.
TEST(TDtm_Eng, CapacitiesRefuseWithAMessage)
{
    TDtmCapacity cap;
    cap.points = 3;
    cap.rows = 4;
    cap.edges = 1;
    cap.boundary = 3;
    TTestEngine t(cap);
    EXPECT_TRUE(t->AddSourcePoint(1, {0, 0, 0}));
    EXPECT_TRUE(t->SkipSourceRow(2));
    EXPECT_TRUE(t->AddSourcePoint(3, {1, 0, 0}));
    EXPECT_TRUE(t->AddSourcePoint(4, {0, 1, 0}));
    EXPECT_FALSE(t->AddSourcePoint(5, {1, 1, 0})); // row 5 beyond the row map
    EXPECT_FALSE(t->SkipSourceRow(262144));
    EXPECT_EQ(t->PointCount, 3);
    EXPECT_TRUE(t->AddEdge(1, 2));
    EXPECT_FALSE(t->AddEdge(2, 3));
    EXPECT_TRUE(t->AddBoundaryPoint({0, 0, 0}));
    EXPECT_TRUE(t->AddBoundaryPoint({1, 0, 0}));
    EXPECT_FALSE(t->AddBoundaryPoint({1, 1, 0})); // its closing copy would not fit
    EXPECT_EQ(t.errors.size(), 4);
    EXPECT_TRUE(t.errors.front().contains(QStringLiteral("Capacità")));
    // A network of more triangles than the model holds is refused by either engine.
    for (const int engine : {0, 1}) {
        TDtmCapacity one;
        one.triangles = 1;
        TTestEngine u(one);
        u.grid(2, 2, 1, [](double, double) { return 0.0; });
        u->SetEngine(engine);
        u->Triangulate();
        EXPECT_EQ(u->Valid, 0) << engine;
        EXPECT_EQ(u->TriangleCount, 0) << engine;
        ASSERT_EQ(u.errors.size(), 1) << engine;
        EXPECT_TRUE(u.errors[0].contains(QStringLiteral("Capacità"))) << engine;
    }
}

TEST(TriangulateOwn, UnitSquareGivesTwoTrianglesWithTheDiagonalShared)
{
    TTestEngine t;
    t.add(0, 0);
    t.add(1, 0);
    t.add(1, 1);
    t.add(0, 1);
    t->TriangulateOwn();
    ASSERT_EQ(t->Valid, 1);
    ASSERT_EQ(t->TriangleCount, 2);
    EXPECT_EQ(triangles(*t), (std::vector<TTinTriangle>{{1, 2, 4}, {2, 4, 3}}));
    EXPECT_EQ(flags(*t), (std::vector<uint8_t>{1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(t.memo.lines[1], "Attesa");
}

TEST(TriangulateOwn, FailuresLeaveNoTrianglesAndAMessage)
{
    constexpr double kOneDegree = std::numbers::pi / 180;
    struct Case {
        const char *name;
        std::vector<TRpoint> pts;
        const char *message;
    } cases[] = {
        {"no point", {}, "servono almeno tre punti non allineati, il modello ne ha 0"},
        {"one point", {{0, 0, 0}}, "servono almeno tre punti non allineati, il modello ne ha 1"},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, "servono almeno tre punti non allineati, il modello ne ha 2"},
        {"coincident seed", {{0, 0, 0}, {0, 0, 1}, {5, 5, 0}}, "punti sovrapposti"},
        // Points in line are told as such, wherever point 1 stands among them.
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "i punti del modello sono tutti allineati"},
        {"collinear, point 1 between", {{1, 2, 0}, {0, 0, 0}, {3, 6, 0}, {2, 4, 1}}, "i punti del modello sono tutti allineati"},
        // Not in line: the seed's own failure (a one-degree sliver under the two-degree minimum).
        {"sliver", {{0, 0, 0}, {10, 0, 0}, {10 * std::cos(kOneDegree), 10 * std::sin(kOneDegree), 0}}, "Non e possibile generare"},
    };
    for (const Case &c : cases) {
        TTestEngine t;
        for (const TRpoint &p : c.pts)
            t.add(p.x, p.y, p.z);
        t->TriangulateOwn();
        EXPECT_EQ(t->Valid, 0) << c.name;
        EXPECT_EQ(t->TriangleCount, 0) << c.name;
        ASSERT_EQ(t.errors.size(), 1) << c.name;
        EXPECT_TRUE(t.errors[0].contains(QString::fromLatin1(c.message))) << c.name;
    }
}

TEST(TriangulateOwn, MinimumAngleIsStrict)
{
    // A sliver whose smallest angle is 9.9 degrees, and an isosceles one with exactly 10.
    for (const double angle : {9.9, 10.0, 10.1}) {
        TTestEngine t;
        t->MinAngle = 10 * std::numbers::pi / 180;
        const double a = angle * std::numbers::pi / 180;
        t.add(0, 0);
        t.add(10, 0);
        t.add(10 * std::cos(a), 10 * std::sin(a)); // isosceles: the apex angle is the smallest
        t->TriangulateOwn();
        EXPECT_EQ(t->TriangleCount, angle > 10.0 ? 1 : 0) << angle;
    }
}

TEST(TriangulateOwn, BoundaryHolesAndConstraintsHold)
{
    TTestEngine t;
    t.grid(11, 11, 1, [](double x, double y) { return x + y; });
    // The seed is the constrained edge, far from point 1.
    t->AddEdge(61, 73); // (5,5)-(6,6)
    t.boundary({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // A hole whose sides pass no grid point, its sides constrained as the dialog adds them.
    const int32_t h[3] = {25, 38, 59}; // (2,2), (4,3), (3,5)
    t.hole({{2, 2, 0}, {4, 3, 0}, {3, 5, 0}});
    for (int k = 0; k < 3; ++k)
        t->AddEdge(h[k], h[(k + 1) % 3]);
    t->TriangulateOwn();
    ASSERT_EQ(t->Valid, 1);
    EXPECT_EQ(t->Triangles[1].a, 61);
    EXPECT_EQ(t->Triangles[1].b, 73);
    expectSoundNetwork(*t, 100.0 - 2.5);
    for (int k = 0; k < 3; ++k) {
        const int32_t u = h[k], v = h[(k + 1) % 3];
        int uses = 0;
        for (int32_t tr = 1; tr <= t->TriangleCount; ++tr) {
            const auto &x = t->Triangles[tr];
            const int32_t c[3] = {x.a, x.b, x.c};
            for (int s = 0; s < 3; ++s)
                if ((c[s] == u && c[(s + 1) % 3] == v) || (c[s] == v && c[(s + 1) % 3] == u)) {
                    ++uses;
                    EXPECT_EQ(t->EdgeFlag(tr, s), 1);
                }
        }
        EXPECT_EQ(uses, 1) << u << "-" << v;
    }
}

TEST(TriangulateOwn, SearchRadiusLimitsCandidates)
{
    for (const double radius : {0.0, 5.0}) {
        TTestEngine t;
        t->SearchRadius = radius;
        t.add(0, 0);
        t.add(1, 0);
        t.add(0, 1);
        t.add(20, 20);
        t->TriangulateOwn();
        EXPECT_EQ(t->TriangleCount, radius == 0 ? 2 : 1) << radius;
    }
}

// A side whose nearest point on its open side makes a triangle thinner than the minimum angle is
// closed without one, and no other point is tried: the region reached only across such sides
// stays empty, whatever the search radius. Over a grid 10 m apart, a first constrained edge 106 m
// long: the seed triangle's other two sides are closed so and nothing more is built; a boundary
// just outside a grid 5 m apart, with a hole in it, the same. The closures are counted for the
// message; a smaller minimum angle takes every point.
TEST(TriangulateOwn, SidesClosedOnAThinTriangleAreCounted)
{
    const auto longEdge = [](TTestEngine &t) {
        t.grid(11, 4, 10, [](double, double) { return 100.0; });
        t.add(-3, -3, 100);
        t.add(103, -3, 100);
        t->AddEdge(45, 46);
    };
    const auto boundaryAndHole = [](TTestEngine &t) {
        t.grid(21, 13, 5, [](double x, double y) { return x + y; });
        const int32_t b = t->PointCount + 1;
        t.add(-3, -3, 0);
        t.add(103, -3, 0);
        t.add(103, 63, 0);
        t.add(-3, 63, 0);
        for (int k = 0; k < 4; ++k) {
            t->AddBoundaryPoint(t->Points[static_cast<size_t>(b + k)]);
            t->AddEdge(b + k, b + (k + 1) % 4);
        }
        t->CloseBoundary();
        // The hole (42, 22)-(58, 22)-(58, 33)-(42, 33), points of its own, its sides constrained.
        const int32_t h[4] = {t->PointCount + 1, t->PointCount + 2, t->PointCount + 3, t->PointCount + 4};
        t.add(42, 22, 0);
        t.add(58, 22, 0);
        t.add(58, 33, 0);
        t.add(42, 33, 0);
        t->BeginHole();
        for (int k = 0; k <= 4; ++k)
            t->AddHolePoint(t->Points[static_cast<size_t>(h[k % 4])]);
        for (int k = 0; k < 4; ++k)
            t->AddEdge(h[k], h[(k + 1) % 4]);
    };
    for (const auto &[what, setup] : {std::pair<const char *, std::function<void(TTestEngine &)>>{"long edge", longEdge},
                                      {"boundary and hole", boundaryAndHole}})
        for (const double degrees : {1.0, 0.01}) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(degrees));
            TTestEngine t;
            t->SearchRadius = 1000;
            t->MinAngle = degrees * std::numbers::pi / 180;
            setup(t);
            t->TriangulateOwn();
            ASSERT_EQ(t->Valid, 1);
            EXPECT_EQ(t->PointsInNoTriangle() > 0, degrees > 0.5) << t->PointsInNoTriangle();
            EXPECT_EQ(t->ThinEdgesClosed > 0, degrees > 0.5) << t->ThinEdgesClosed;
        }
}

// The indexed search against the plain transcription: same triangles, same order, same flags.
TEST(TriangulateOwn, SameNetworkAsThePlainAlgorithm)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0, 100);
    struct Setup {
        const char *name;
        bool gridded;
        double radius;
        bool constraints;
    } setups[] = {
        {"random", false, 0, false},
        {"random, radius, edges, boundary, holes", false, 15, true},
        {"tied grid", true, 0, false},
        {"tied grid, edges, boundary, holes", true, 50, true},
    };
    for (const Setup &s : setups) {
        TTestEngine t;
        t->SearchRadius = s.radius;
        if (s.gridded)
            t.grid(45, 45, 2.5, [](double x, double y) { return std::sin(x) + y; });
        else
            for (int i = 0; i < 2000; ++i)
                t.add(u(rng), u(rng), u(rng));
        if (s.constraints) {
            // Short breaklines: each chosen point to its nearest neighbour.
            for (int i = 0; i < 40; ++i) {
                int32_t a = 1 + static_cast<int32_t>(rng() % t->PointCount);
                if (i == 0) // the seed edge lies well inside the boundary
                    for (int32_t k = 1; k <= t->PointCount; ++k)
                        if (std::hypot(t->Points[k].x - 50, t->Points[k].y - 65) < std::hypot(t->Points[a].x - 50, t->Points[a].y - 65))
                            a = k;
                int32_t b = 0;
                double best = 1e300;
                for (int32_t k = 1; k <= t->PointCount; ++k) {
                    const double d = std::hypot(t->Points[k].x - t->Points[a].x, t->Points[k].y - t->Points[a].y);
                    if (k != a && d < best) {
                        best = d;
                        b = k;
                    }
                }
                t->AddEdge(a, b);
            }
            t.boundary({{5, 3, 0}, {95, 8, 0}, {90, 97, 0}, {50, 80, 0}, {4, 92, 0}});
            t.hole({{20, 20, 0}, {30, 21, 0}, {25, 35, 0}});
            t.hole({{60, 40, 0}, {70, 40, 0}, {70, 50, 0}, {60, 50, 0}});
        }
        const plain::TResult ref = plain::triangulate(*t);
        t->TriangulateOwn();
        ASSERT_EQ(ref.ok, t->Valid == 1) << s.name;
        EXPECT_GT(t->TriangleCount, 100) << s.name << " " << t.errors.join(u'|').toStdString() << " edge " << t->Edges[1].a << "-" << t->Edges[1].b;
        ASSERT_EQ(ref.triangles.size(), size_t(t->TriangleCount)) << s.name;
        EXPECT_TRUE(ref.triangles == triangles(*t)) << s.name;
        EXPECT_TRUE(ref.flags == flags(*t)) << s.name;
    }
}
