/*
 * Runs the engine with the triangulation library selected by SetEngine(1) and checks the network
 * it returns. Points, edges, holes and boundary go in through the fixture, Triangulate builds the
 * triangles, and Valid has to be 1 before they are read. Points and triangles are numbered from 1.
 * Results are compared with scipy, with areas worked out by hand and with the Italian messages for
 * refused models; the last test calls the library directly and handles its buffers itself.
 */
#include "dtm_fixture.h"
#include "support/core/testsupport.h"
#include "terrain/core/triangulation/triangulation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <random>
#include <set>

using namespace dtmfixture;

namespace {

// Corners are sorted inside each triangle and the set orders the triangles, so (3, 1, 2) and (1,
// 2, 3) compare equal. Repeated triangles would merge here, so callers that care compare the count
// too.
std::set<std::array<int32_t, 3>> triangleSet(const TDtm_Eng &e)
{
    std::set<std::array<int32_t, 3>> s;
    for (int32_t t = 1; t <= e.TriangleCount; ++t) {
        std::array<int32_t, 3> c{e.Triangles[t].a, e.Triangles[t].b, e.Triangles[t].c};
        std::sort(c.begin(), c.end());
        s.insert(c);
    }
    return s;
}

TTestEngine libraryEngine()
{
    TTestEngine t;
    t->SetEngine(1);
    return t;
}

} // namespace

// In general position and without constraints the library's network is the Delaunay one.
TEST(TriangulateLibrary, MatchesAnIndependentDelaunay)
{
    // Debian's interpreter, where the install script puts python3-scipy.
    const QString py = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    if (testsupport::runCommand(py + QStringLiteral(" -c 'import scipy.spatial'")) != 0)
        GTEST_SKIP() << "python3-scipy missing";
    TTestEngine t;
    t->SetEngine(1);
    // The fixed seed repeats the same points on each run. Random real coordinates practically
    // never put four points on one circle, so the Delaunay network is unique and two programs can
    // be compared triangle by triangle.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < 3000; ++i)
        t.add(u(rng), u(rng), u(rng));
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    QTemporaryDir dir;
    const QString pts = dir.filePath(QStringLiteral("p.txt"));
    {
        // The inner scope ends before Python starts: the stream is flushed and the file closed by
        // their destructors, otherwise the script could read a file with its tail missing.
        QFile f(pts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream s(&f);
        // Seventeen significant digits bring a double back exactly, so both sides triangulate the
        // same points.
        s.setRealNumberPrecision(17);
        for (int32_t i = 1; i <= t->PointCount; ++i)
            s << t->Points[i].x << ' ' << t->Points[i].y << '\n';
    }
    QString out;
    // Line i of the file is point i, but scipy numbers points from 0, hence the + 1. The script
    // sorts each triangle's corners, as triangleSet does.
    const int rc = testsupport::runCommand(
        py + QStringLiteral(" -c \"import numpy,scipy.spatial,sys;p=numpy.loadtxt(sys.argv[1]);"
                       "[print(*sorted(int(v)+1 for v in s)) for s in scipy.spatial.Delaunay(p).simplices]\" ")
            + pts,
        &out);
    ASSERT_EQ(rc, 0);
    std::set<std::array<int32_t, 3>> ref;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList v = line.split(u' ');
        ref.insert({v[0].toInt(), v[1].toInt(), v[2].toInt()});
    }
    // The count is compared apart from the sets because a triangle stored twice would vanish in
    // the set.
    EXPECT_EQ(ref.size(), size_t(t->TriangleCount));
    EXPECT_TRUE(ref == triangleSet(*t));
}

TEST(TriangulateLibrary, KeepsConstraintsAndCutsHoles)
{
    TTestEngine t = libraryEngine();
    t.grid(11, 11, 1, [](double x, double y) { return x * y; });
    t->AddEdge(111, 11); // the long diagonal (0,10)-(10,0), through grid points
    // Grid points are numbered along x first: point (x, y) is 11y + x + 1, so these are (2, 2),
    // (4, 3) and (3, 5), the corners of the hole given next.
    const int32_t h[3] = {25, 38, 59};
    t.hole({{2, 2, 0}, {4, 3, 0}, {3, 5, 0}});
    // The hole's ring does not close itself: its sides have to be edges as well, and k = 2 joins
    // the last corner back to the first.
    for (int k = 0; k < 3; ++k)
        t->AddEdge(h[k], h[(k + 1) % 3]);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1) << t.errors.join(u'|').toStdString();
    // The square measures 10 x 10 = 100. The hole has sides (2, 1) and (1, 3) from its first
    // corner, so its area is (2 * 3 - 1 * 1) / 2 = 2.5.
    expectSoundNetwork(*t, 100.0 - 2.5, false);
    // The diagonal, split at the points it passes, is kept edge by edge.
    for (int i = 0; i < 10; ++i) {
        // One step along the diagonal is a row down and a column right, -11 + 1 = -10. The pairs
        // run from 111-101 to 21-11.
        const int32_t a = 111 - 10 * i, b = a - 10;
        bool found = false;
        for (int32_t k = 1; k <= t->TriangleCount && !found; ++k) {
            const auto &x = t->Triangles[k];
            found = std::set<int32_t>{x.a, x.b, x.c}.count(a) && std::set<int32_t>{x.a, x.b, x.c}.count(b);
        }
        EXPECT_TRUE(found) << a << "-" << b;
    }
    // Flags: 1 exactly where no other triangle has the edge.
    int open = 0;
    for (int32_t k = 1; k <= t->TriangleCount; ++k)
        open += t->EdgeFlag(k, 0) + t->EdgeFlag(k, 1) + t->EdgeFlag(k, 2);
    // The square's outline has 4 x 10 unit sides. The three sides of the hole pass through no
    // other grid point, so each stays a single edge.
    EXPECT_EQ(open, 40 + 3);
    // The stored file and the LandXML faces follow the triangles' order: a second run of the
    // same model gives the same triangles in the same order.
    const std::vector<terrain::TTinTriangle> first(t->Triangles.begin() + 1, t->Triangles.begin() + 1 + t->TriangleCount);
    // Nothing is added or cleared between the runs, so the second one also has to replace the
    // triangles instead of appending to them.
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    EXPECT_TRUE(first == std::vector<terrain::TTinTriangle>(t->Triangles.begin() + 1, t->Triangles.begin() + 1 + t->TriangleCount));
}

TEST(TriangulateLibrary, BoundaryLeavesOutTrianglesWhoseCentroidIsOutside)
{
    TTestEngine t = libraryEngine();
    t.grid(11, 11, 1, [](double, double) { return 0.0; });
    // An L-shaped boundary on grid points, its sides constrained.
    const TRpoint b[6] = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}};
    for (const TRpoint &p : b)
        t->AddBoundaryPoint(p);
    // The vertices go in order round the outline, and CloseBoundary comes after the last one and
    // before Triangulate.
    t->CloseBoundary();
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    // The full square less the missing 5 x 5 corner: 100 - 25 = 75. Triangles that fill the notch
    // would raise the area.
    expectSoundNetwork(*t, 75.0, false);
}

TEST(TriangulateLibrary, CoincidentPointsLeaveTheTrianglesToTheFirst)
{
    TTestEngine t = libraryEngine();
    t.add(0, 0);
    t.add(1, 0);
    t.add(0, 1);
    // Coincidence is judged on x and y, since the elevations 0 and 5 differ. Point 4 stays in the
    // model, so the count is 4, but no triangle uses it.
    t.add(1, 0, 5); // the same place as point 2
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    ASSERT_EQ(t->TriangleCount, 1);
    EXPECT_EQ(triangleSet(*t), (std::set<std::array<int32_t, 3>>{{1, 2, 3}}));
    EXPECT_EQ(t->PointCount, 4);
}

// A library failure is reported and leaves the model invalid; a hole without a boundary
// still gets its interior point, one with no side inside the boundary is reported. The user
// reads each refusal in Italian, with what to do: never the library's own words.
TEST(TriangulateLibrary, FailuresAreReportedInItalianAndLeaveTheModelInvalid)
{
    // Each setup runs after the unit square's corners are in as points 1 (0, 0), 2 (1, 0), 3 (0,
    // 1) and 4 (1, 1). Edges 1-4 and 2-3 therefore cross in the middle, and setting PointCount to
    // 2 keeps just the bottom side.
    struct Case {
        const char *name;
        std::function<void(TTestEngine &)> setup;
        const char *said; // a part of the message; null when the model triangulates
    } cases[] = {
        {"crossing constraints", [](TTestEngine &t) { t->AddEdge(1, 4); t->AddEdge(2, 3); },
         "due linee di rottura si incrociano. Correggerle"},
        {"collinear points", [](TTestEngine &t) { t->PointCount = 2; t.add(2, 0); t.add(3, 0); },
         "sono tutti allineati e non formano alcun triangolo. Aggiungere punti fuori dall'allineamento."},
        {"two points", [](TTestEngine &t) { t->PointCount = 2; },
         "servono almeno tre punti non allineati, il modello ne ha 2"},
        {"a coordinate that is no number", [](TTestEngine &t) { t->Points[3].y = std::nan(""); },
         "il punto n° 3 ha coordinate non valide. Correggerlo"},
        {"unclosed hole", [](TTestEngine &t) { t.hole({{0.2, 0.2, 0}, {0.8, 0.2, 0}, {0.5, 0.8, 0}}); },
         "un foro non è chiuso da linee di rottura"},
        {"closed hole, no boundary",
         [](TTestEngine &t) {
             // These become points 5, 6 and 7, which the three edges then join into a closed ring
             // round the hole.
             t.add(0.2, 0.2);
             t.add(0.8, 0.2);
             t.add(0.5, 0.8);
             t->AddEdge(5, 6);
             t->AddEdge(6, 7);
             t->AddEdge(7, 5);
             t.hole({{0.2, 0.2, 0}, {0.8, 0.2, 0}, {0.5, 0.8, 0}});
         },
         nullptr},
        {"hole outside the boundary",
         [](TTestEngine &t) {
             t.boundary({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
             t.hole({{5, 5, 0}, {6, 5, 0}, {5.5, 6, 0}});
         },
         "Foro senza un punto interno"},
        {"boundary around no point",
         [](TTestEngine &t) { t.boundary({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}}); },
         "Controllare che la frontiera racchiuda i punti"},
    };
    for (const Case &c : cases) {
        TTestEngine t = libraryEngine();
        t.add(0, 0);
        t.add(1, 0);
        t.add(0, 1);
        t.add(1, 1);
        c.setup(t);
        t->Triangulate();
        EXPECT_EQ(t->Valid, c.said ? 0 : 1) << c.name;
        if (!c.said) {
            EXPECT_TRUE(t.errors.isEmpty()) << c.name;
            // The hole has base 0.6 and height 0.6, so 0.6 * 0.6 / 2 = 0.18 is missing from the
            // unit square.
            expectSoundNetwork(*t, 1.0 - 0.18, false);
            continue;
        }
        // Exactly one message per refusal: a second report of the same failure would fail the
        // case.
        ASSERT_EQ(t.errors.size(), 1) << c.name;
        EXPECT_TRUE(t.errors[0].contains(QString::fromUtf8(c.said))) << c.name << ": " << t.errors[0].toStdString();
    }
}

TEST(TriangulationLibrary, RefusesWithoutItsBufferAndFreesWhatItGave)
{
    using namespace terrain::triangulation;
    double xy[6] = {0, 0, 1, 0, 0, 1};
    TTriangulationIO in, out, vor;
    in.numberofpoints = 3;
    in.pointlist = xy;
    // This call expects that no buffer is open yet, so code that opens one earlier in the same
    // process has to free it again.
    EXPECT_EQ(_triangulate("pzn", &in, &out, &vor), kTriNoBuffer);
    _openiobuffer(80, 80);
    EXPECT_EQ(_triangulate("pzn", &in, &out, &vor), kTriOk);
    EXPECT_EQ(out.numberoftriangles, 1);
    // A lone triangle has no neighbour on any side, and -1 marks a side without one.
    EXPECT_EQ(out.neighborlist[0], -1);
    // The output lists belong to the library and go back through this call, which also clears the
    // pointer. The input is not passed, as its points are the local array.
    _freetriangleio(&out);
    EXPECT_EQ(out.trianglelist, nullptr);
    _freeiobuffer();
}
