#include "dtm_fixture.h"
#include "support/core/RecordingKelvast.h"
#include "terrain/core/CurveLivelloObj.h"

#include <random>

using namespace dtmfixture;
using terrain::TContourChord;
using terrain::TCurvaDiLivello;
using terrain::TListCorde;
using testsupport::TRecordingKelvast;

namespace {

double plane(double x, double y)
{
    return 2 * x - 3 * y + 5;
}

double bowl(double x, double y)
{
    return 0.01 * ((x - 50) * (x - 50) + (y - 50) * (y - 50));
}

// Whether triangle t holds the plan point, within 1e-10, as a query decides it.
bool holdsScan(const TDtm_Eng &e, int32_t t, double x, double y)
{
    const auto &tr = e.Triangles[t];
    const TRpoint &a = e.Points[tr.a], &b = e.Points[tr.b], &c = e.Points[tr.c];
    if (x < std::min({a.x, b.x, c.x}) - 1e-10 || x > std::max({a.x, b.x, c.x}) + 1e-10 || y < std::min({a.y, b.y, c.y}) - 1e-10
        || y > std::max({a.y, b.y, c.y}) + 1e-10)
        return false;
    const auto cr = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
    double c1 = cr(b.x - a.x, b.y - a.y, x - a.x, y - a.y), c2 = cr(c.x - b.x, c.y - b.y, x - b.x, y - b.y),
           c3 = cr(a.x - c.x, a.y - c.y, x - c.x, y - c.y);
    if (cr(b.x - a.x, b.y - a.y, c.x - b.x, c.y - b.y) <= -1e-10) {
        c1 = -c1;
        c2 = -c2;
        c3 = -c3;
    }
    return c1 >= -1e-10 && c2 >= -1e-10 && c3 >= -1e-10;
}

// Brute force: the first triangle in number order that holds the point.
int32_t scanFirst(const TDtm_Eng &e, double x, double y)
{
    for (int32_t t = 1; t <= e.TriangleCount; ++t)
        if (holdsScan(e, t, x, y))
            return t;
    return -1;
}

// The walk written plainly: the cached triangle when it holds the point, else the first in
// number order; the plane through its corners (Newell's normal), none when it is vertical.
bool plainElevation(const TDtm_Eng &e, int32_t &last, TRpoint &p)
{
    const int32_t cached = last;
    const int32_t t = cached >= 2 && cached <= e.TriangleCount && holdsScan(e, cached, p.x, p.y) ? cached : scanFirst(e, p.x, p.y);
    last = t;
    if (t < 0)
        return false;
    const auto &tr = e.Triangles[t];
    const TRpoint q[3] = {e.Points[tr.a], e.Points[tr.b], e.Points[tr.c]};
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < 3; ++i) {
        const TRpoint &u = q[i], &v = q[(i + 1) % 3];
        nx += (u.y - v.y) * (u.z + v.z);
        ny += (u.z - v.z) * (u.x + v.x);
        nz += (u.x - v.x) * (u.y + v.y);
    }
    if (std::fabs(nz) < 1e-10)
        return false;
    p.z = (nx * q[1].x + ny * q[1].y + nz * q[1].z - nx * p.x - ny * p.y) / nz;
    return true;
}

// Every query of the list answers as the plain walk: the same triangle, found or not, and
// the same elevation to the bit; FindTriangle gives the first in number order.
void expectPlainWalk(TDtm_Eng &e, const std::vector<TRpoint> &queries, const char *model)
{
    int32_t last = -1;
    e.LastTriangle = -1;
    int found = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
        TRpoint p = queries[i], q = queries[i];
        const bool in = e.ElevationAt(p);
        const bool plainIn = plainElevation(e, last, q);
        ASSERT_EQ(in, plainIn) << model << " query " << i << " at " << q.x << ", " << q.y;
        ASSERT_EQ(e.LastTriangle, last) << model << " query " << i;
        if (in) {
            ASSERT_EQ(p.z, q.z) << model << " query " << i;
        }
        found += in;
        ASSERT_EQ(e.FindTriangle(q.x, q.y), scanFirst(e, q.x, q.y)) << model << " query " << i;
    }
    EXPECT_GT(found, static_cast<int>(queries.size()) / 2) << model;
}

// Queries at every vertex, edge midpoint and cell centre of a grid (points on shared edges and
// corners, where the lowest number must win), then random ones and runs along lines.
std::vector<TRpoint> gridQueries(int n, double step, std::mt19937 &rng)
{
    std::vector<TRpoint> q;
    for (int j = 0; j < 2 * n; ++j)
        for (int i = 0; i < 2 * n; ++i)
            q.push_back(TRpoint{i * step / 2, j * step / 2, 0});
    std::uniform_real_distribution<double> u(-step, n * step);
    for (int i = 0; i < 1000; ++i)
        q.push_back(TRpoint{u(rng), u(rng), 0});
    for (int line = 0; line < 10; ++line) {
        const double x = u(rng), y = u(rng), dx = (u(rng) - x) / 50, dy = (u(rng) - y) / 50;
        for (int k = 0; k < 50; ++k)
            q.push_back(TRpoint{x + k * dx, y + k * dy, 0});
    }
    std::shuffle(q.begin(), q.begin() + 4 * n * n, rng);
    return q;
}

// The chaining written plainly: passes over every remaining chord until one adds nothing.
std::vector<std::vector<std::pair<double, double>>> chainPlainly(const std::vector<TContourChord> &chords, double level,
                                                                 std::vector<bool> *closed)
{
    std::vector<TContourChord> left = chords;
    std::vector<std::vector<std::pair<double, double>>> lines;
    while (!left.empty()) {
        TCurvaDiLivello line(level);
        bool appended = true, done = false;
        while (appended && !left.empty() && !done) {
            appended = false;
            std::vector<TContourChord> keep;
            for (size_t i = 0; i < left.size(); ++i) {
                if (done) {
                    keep.push_back(left[i]);
                    continue;
                }
                if (line.Append(left[i]))
                    appended = true;
                else if (line.Closed())
                    done = true;
                else
                    keep.push_back(left[i]);
            }
            left.swap(keep);
        }
        std::vector<std::pair<double, double>> pts;
        for (int32_t i = 1; i <= line.Count(); ++i)
            pts.emplace_back(line.Point(i).x, line.Point(i).y);
        lines.push_back(pts);
        closed->push_back(line.Closed());
    }
    return lines;
}

} // namespace

TEST(ElevationAt, PlanesAreExactInsideAndFalseOutside)
{
    TTestEngine t;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 400; ++i) {
        const double x = u(rng), y = u(rng);
        t.add(x, y, plane(x, y));
    }
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    t->ComputeNormals();
    for (int i = 0; i < 2000; ++i) {
        TRpoint p{u(rng), u(rng), 0};
        const int32_t first = scanFirst(*t, p.x, p.y);
        EXPECT_EQ(t->FindTriangle(p.x, p.y), first);
        TRpoint q = p;
        const bool in = t->ElevationAt(p);
        EXPECT_EQ(in, first > 0);
        if (in) {
            EXPECT_NEAR(p.z, plane(p.x, p.y), 1e-9);
            EXPECT_TRUE(t->SmoothElevationAt(q));
            EXPECT_NEAR(q.z, plane(q.x, q.y), 1e-8);
        }
    }
    TRpoint out{-10, -10, 0};
    EXPECT_FALSE(t->ElevationAt(out));
    EXPECT_EQ(t->LastTriangle, -1);
    const TRpoint n = t->NormalAt(TRpoint{50, 50, 0});
    EXPECT_NEAR(n.x / n.z, -2, 1e-9);
    EXPECT_NEAR(n.y / n.z, 3, 1e-9);
}

TEST(ElevationAt, CachedTriangleFirstThenTheLowestNumber)
{
    TTestEngine t;
    t.add(0, 0, 0);
    t.add(1, 0, 0);
    t.add(1, 1, 1);
    t.add(0, 1, 1);
    t->TriangulateOwn(); // (1,2,4), (2,4,3): the diagonal 2-4 is shared
    TRpoint onDiagonal{0.5, 0.5, 0};
    ASSERT_TRUE(t->ElevationAt(onDiagonal));
    EXPECT_EQ(t->LastTriangle, 1);
    TRpoint inSecond{0.9, 0.9, 0};
    ASSERT_TRUE(t->ElevationAt(inSecond));
    EXPECT_EQ(t->LastTriangle, 2);
    // The cached triangle holds the diagonal point too and answers first.
    ASSERT_TRUE(t->ElevationAt(onDiagonal));
    EXPECT_EQ(t->LastTriangle, 2);
    EXPECT_DOUBLE_EQ(onDiagonal.z, 0.5);
    // Corners come back exactly from the cubic surface.
    t->ComputeNormals();
    TRpoint corner{1, 1, 0};
    ASSERT_TRUE(t->SmoothElevationAt(corner));
    EXPECT_NEAR(corner.z, 1.0, 1e-12);
}

// The query index answers as the plain walk: on tied grids of both engines, on a model whose
// first triangle is degenerate (it holds points of its line and answers false), and on a dense
// cluster far from the rest of the model (one part of the index holding over 65,535 triangles).
TEST(ElevationAt, IndexAnswersAsThePlainWalk)
{
    std::mt19937 rng(5);
    const auto relief = [](double x, double y) { return 0.3 * x - 0.1 * y + std::round(std::sin(x + y)); };
    for (const int engine : {0, 1}) {
        TTestEngine t;
        t.grid(25, 25, 2, relief);
        t->SetEngine(engine);
        t->Triangulate();
        ASSERT_EQ(t->Valid, 1);
        expectPlainWalk(*t, gridQueries(25, 2, rng), engine ? "library grid" : "own grid");
    }
    {
        TTestEngine t;
        t.grid(10, 10, 1, relief);
        t->TriangulateOwn();
        t->Triangles[1] = terrain::TTinTriangle{1, 2, 3};
        t->TrianglesChanged();
        std::vector<TRpoint> q = gridQueries(10, 1, rng);
        for (const double x : {0.25, 0.5, 1.0, 1.5, 2.0})
            q.insert(q.begin(), TRpoint{x, 0, 0});
        expectPlainWalk(*t, q, "degenerate first triangle");
    }
    {
        TTestEngine t;
        constexpr int n = 190;
        t.grid(n, n, 1.0 / (n - 1), relief);
        t.add(1e5, 0, 0);
        t.add(1e5, 1e5, 0);
        t.add(0, 1e5, 1);
        int32_t k = 0;
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int32_t p = j * n + i + 1;
                t->Triangles[++k] = terrain::TTinTriangle{p, p + 1, p + n};
                t->Triangles[++k] = terrain::TTinTriangle{p + 1, p + n + 1, p + n};
            }
        t->Triangles[++k] = terrain::TTinTriangle{n * n + 1, n * n + 2, n * n + 3};
        t->TriangleCount = k;
        t->TrianglesChanged();
        std::vector<TRpoint> q;
        std::uniform_real_distribution<double> u(0, 1);
        for (int i = 0; i < 150; ++i) {
            q.push_back(TRpoint{u(rng), u(rng), 0});
            q.push_back(TRpoint{(i % 37) / (n - 1.0), (i % 23) / (n - 1.0), 0});
        }
        q.push_back(TRpoint{9e4, 5e4, 0});
        expectPlainWalk(*t, q, "dense cluster");
    }
}

TEST(TListCorde, CutsAtCornersAndOnLevelEdgesOnce)
{
    struct Case {
        const char *name;
        double z[3];
        int chords;
    } cases[] = {
        {"flat within 1e-10", {10, 10, 10.0000000001}, 0},
        {"through a corner and across", {10, 9, 11}, 1},
        {"touching one corner", {10, 11, 12}, 0},
        {"edge on the level", {10, 10, 12}, 1},
        {"plain crossing", {9, 11, 11}, 1},
    };
    for (const Case &c : cases) {
        TListCorde l(10);
        const double x[4] = {0, 1, 0, 0}, y[4] = {0, 0, 1, 0}, z[4] = {c.z[0], c.z[1], c.z[2], c.z[0]};
        const int32_t p[4] = {1, 2, 3, 1};
        l.CutTriangle(x, y, z, p);
        EXPECT_EQ(l.Count(), c.chords) << c.name;
    }
    // Both triangles of an edge on the level make its chord; it is kept once.
    TListCorde l(10);
    const double x1[4] = {0, 1, 0, 0}, y1[4] = {0, 0, 1, 0}, z1[4] = {10, 10, 12, 10};
    const int32_t p1[4] = {1, 2, 3, 1};
    const double x2[4] = {0, 1, 0.5, 0}, y2[4] = {0, 0, -1, 0}, z2[4] = {10, 10, 8, 10};
    const int32_t p2[4] = {1, 2, 4, 1};
    l.CutTriangle(x1, y1, z1, p1);
    l.CutTriangle(x2, y2, z2, p2);
    EXPECT_EQ(l.Count(), 1);
}

// Chaining through the point index gives the lines, vertices and order of plain passes.
TEST(TListCorde, ChainingMatchesPlainPasses)
{
    TTestEngine t;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 1500; ++i) {
        const double x = u(rng), y = u(rng);
        t.add(x, y, std::round(bowl(x, y) * 2) / 2 + 0.3 * std::sin(x)); // some corners on the levels
    }
    t.grid(11, 11, 10, [](double x, double y) { return std::round(bowl(x, y)); }, 0.5, 0.5);
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    int rings = 0;
    for (double level = 1; level < 60; level += 3) {
        TListCorde l(level);
        for (int32_t k = 1; k <= t->TriangleCount; ++k) {
            const auto &tr = t->Triangles[k];
            const TRpoint &a = t->Points[tr.a], &b = t->Points[tr.b], &c = t->Points[tr.c];
            const double x[4] = {a.x, b.x, c.x, a.x}, y[4] = {a.y, b.y, c.y, a.y}, z[4] = {a.z, b.z, c.z, a.z};
            const int32_t p[4] = {tr.a, tr.b, tr.c, tr.a};
            l.CutTriangle(x, y, z, p);
        }
        std::vector<bool> closed;
        const auto plainLines = chainPlainly(l.AllChords(), level, &closed);
        size_t i = 0;
        while (auto line = l.NextLine()) {
            ASSERT_LT(i, plainLines.size());
            std::vector<std::pair<double, double>> pts;
            for (int32_t v = 1; v <= line->Count(); ++v)
                pts.emplace_back(line->Point(v).x, line->Point(v).y);
            EXPECT_EQ(pts, plainLines[i]) << level << " line " << i;
            EXPECT_EQ(line->Closed(), closed[i]);
            rings += line->Closed();
            ++i;
        }
        EXPECT_EQ(i, plainLines.size());
    }
    EXPECT_GT(rings, 5);
}

// The drawing of a one-triangle model, call by call.
TEST(DrawContours, GoldenCallLogOfOneTriangle)
{
    TTestEngine t;
    TRecordingKelvast cad;
    t->Cad = &cad;
    t->Name = QStringLiteral("/p/prj.ENQ");
    t.add(0, 0, 0);
    t.add(4, 0, 2);
    t.add(0, 4, 2);
    t->TriangulateOwn();
    t->ContourInterval = 1;
    t->MainContourEvery = 2;
    t->DrawContours(false, 0, 0, false); // level 0 touches a corner only: no chord
    EXPECT_EQ(cad.Calls, QStringList({
                             QStringLiteral("Non_aggiorna_foglio()"),
                             QStringLiteral("traccia_retta(2, 0, 1, 0, 2, 1, 10, 0)"),
                             QStringLiteral("traccia_retta(4, 0, 2, 0, 4, 2, 11, 0)"),
                             QStringLiteral("Aggiorna_foglio()"),
                             QStringLiteral("Zoom_ex()"),
                         }))
        << cad.Calls.join(u'\n').toStdString();
    EXPECT_EQ(t.memo.lines[1], "Attesa");
}

TEST(DrawContours, PlaneLevelsPolylinesAndTheServerStatus)
{
    TTestEngine t;
    TRecordingKelvast cad;
    t->Cad = &cad;
    t->Name = QStringLiteral("/p/prj.ENQ");
    t.grid(11, 11, 10, [](double x, double) { return x / 10; }); // z = x / 10: lines x = 10 z
    t.boundary({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    t->TriangulateOwn();
    t->ContourInterval = 0.5;
    t->DrawContours(false, 1, 0, true);
    const QStringList splines = cad.CallsOf(QStringLiteral("traccia_Spline_Fitting"));
    // Levels 0.5 .. 9.5 inside, 0 and 10 on the sides: one open line each.
    EXPECT_EQ(splines.size(), 21) << cad.Calls.join(u'\n').toStdString();
    for (const QString &c : cad.CallsOf(QStringLiteral("set_punto"))) {
        const QStringList a = c.mid(10, c.size() - 11).split(QStringLiteral(", "));
        EXPECT_NEAR(a[0].toDouble(), 10 * a[2].toDouble(), 1e-9) << c.toStdString();
    }
    EXPECT_TRUE(splines.contains(QStringLiteral("traccia_Spline_Fitting(0, false, 11, 1, 30, 11, \" 6.0\", 30, true, 0)")))
        << splines.join(u'\n').toStdString();
    EXPECT_EQ(cad.CountOf(QStringLiteral("traccia_retta")), 4); // the boundary
    // Interval 0 draws nothing.
    cad.Calls.clear();
    t->ContourInterval = 0;
    t->DrawContours(true, 0, 0, true);
    EXPECT_TRUE(cad.Calls.isEmpty());
    // More levels than a drawing holds (a tiny interval, a far minimum): refused with a
    // message, the sheet drawn again.
    for (const auto &[interval, minimum] : {std::pair{1e-9, 0.0}, std::pair{1.0, -1e12}}) {
        t.errors.clear();
        t->ContourInterval = interval;
        t->DrawContours(false, 0, minimum, minimum == 0);
        EXPECT_EQ(cad.Calls, QStringList({QStringLiteral("Non_aggiorna_foglio()"), QStringLiteral("Aggiorna_foglio()")})) << interval;
        ASSERT_EQ(t.errors.size(), 1);
        EXPECT_TRUE(t.errors[0].contains(QStringLiteral("Troppi livelli"))) << interval;
        cad.Calls.clear();
    }
    // A failed server status stops the product with a message.
    t.errors.clear();
    t->ContourInterval = 1;
    cad.Failing.insert(QStringLiteral("traccia_Spline_Fitting"), platform::E_OUTOFMEMORY);
    t->DrawContours(false, 1, 0, true);
    ASSERT_EQ(t.errors.size(), 1);
    EXPECT_TRUE(t.errors[0].contains(QStringLiteral("traccia_Spline_Fitting")));
}

// The contours draw what plain passes draw: at every level every triangle cut in number order
// and the chords chained, on a model with corners and edges on the levels and flat triangles.
TEST(DrawContours, SameDrawingAsPlainPassesOverEveryTriangle)
{
    TTestEngine t;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, 60);
    for (int i = 0; i < 800; ++i) {
        const double x = u(rng), y = u(rng);
        t.add(x, y, std::round(bowl(x, y) * 4) / 4 + (i % 3 ? 0.0 : 0.1 * std::sin(x)));
    }
    t.grid(7, 7, 10, [](double x, double y) { return std::round(bowl(x, y)); }, 0.5, 0.5);
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    constexpr double interval = 0.5, from = -1;
    t->ContourInterval = interval;
    t->MainContourEvery = 0; // every line on layer 10, no labels
    double zmax = -INFINITY;
    for (int32_t i = 1; i <= t->PointCount; ++i)
        zmax = std::max(zmax, t->Points[i].z);
    const auto drawing = [](const QStringList &calls) {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(QStringLiteral("traccia_retta")) || c.startsWith(QStringLiteral("set_punto"))
                || c.startsWith(QStringLiteral("traccia_Spline_Fitting")))
                out << c;
        return out;
    };
    for (const int kind : {0, 1}) {
        TRecordingKelvast cad, plain;
        cad.RealDecimals = plain.RealDecimals = 17;
        t->Cad = &cad;
        t->DrawContours(false, kind, from, false);
        int32_t h = 0;
        const long long n = static_cast<long long>(std::nearbyint((zmax + 3 * interval - from) / interval));
        for (long long k = 0; k <= n; ++k) {
            const double level = from + k * interval;
            TListCorde l(level);
            for (int32_t i = 1; i <= t->TriangleCount; ++i) {
                const auto &tr = t->Triangles[i];
                const TRpoint &a = t->Points[tr.a], &b = t->Points[tr.b], &c = t->Points[tr.c];
                const double x[4] = {a.x, b.x, c.x, a.x}, y[4] = {a.y, b.y, c.y, a.y}, z[4] = {a.z, b.z, c.z, a.z};
                const int32_t p[4] = {tr.a, tr.b, tr.c, tr.a};
                l.CutTriangle(x, y, z, p);
            }
            if (kind == 0) {
                for (const TContourChord &c : l.AllChords())
                    plain.traccia_retta(c.v[0].x, c.v[0].y, level, c.v[1].x, c.v[1].y, level, 10, 0, &h);
                continue;
            }
            while (auto line = l.NextLine()) {
                for (int32_t i = 1; i <= line->Count(); ++i)
                    plain.set_punto(line->Point(i).x, line->Point(i).y, level, i);
                plain.traccia_Spline_Fitting(0, line->Closed(), line->Count(), 1, 30, 10, QString(), 30, true, 0, &h);
            }
        }
        const QStringList got = drawing(cad.Calls), want = drawing(plain.Calls);
        EXPECT_GT(want.size(), 1000);
        ASSERT_EQ(got.size(), want.size()) << "kind " << kind;
        for (qsizetype i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "kind " << kind << " call " << i;
    }
}
