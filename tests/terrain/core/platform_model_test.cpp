#include "dtm_fixture.h"
#include "foundation/core/ETerravox.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "terrain/core/PlatformModel.h"

#include <QRegularExpression>

using namespace dtmfixture;
using terrain::TDatoVerticePoligono;
using terrain::TmodelloPoligonoDTM;
using testsupport::TRecordingKelvast;

namespace {

terrain::TDtmCapacity smallCapacity()
{
    terrain::TDtmCapacity c;
    c.points = c.rows = 4000;
    c.triangles = c.edges = 8000;
    c.boundary = 4000;
    return c;
}

struct TPlatform {
    TRecordingMemo memo;
    QStringList errors;
    TmodelloPoligonoDTM m{&memo, nullptr, QStringLiteral("/tmp/platform"), smallCapacity()};

    explicit TPlatform(std::initializer_list<TRpoint> outline, int engine = 0)
    {
        m.OnError = [this](const QString &t) { errors << t; };
        m.SetEngine(engine);
        for (const TRpoint &p : outline) {
            TDatoVerticePoligono v;
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            m.Outline.push_back(v);
        }
    }
    std::vector<int> kinds() const
    {
        std::vector<int> k;
        for (const auto &v : m.Outline)
            k.push_back(v.kind);
        return k;
    }
};

// A support model: the plane z = z0 + gx x over [-60, 80] x [-60, 80].
void planeSupport(TTestEngine &s, double z0, double gx = 0)
{
    s.grid(8, 8, 20, [&](double x, double) { return z0 + gx * x; }, -60, -60);
    s->Triangulate();
    ASSERT_EQ(s->Valid, 1);
}

double polygonArea(const std::vector<TRpoint> &ring)
{
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const TRpoint &p = ring[i], &q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

QString thrownBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const foundation::ETerravox &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(TmodelloPoligonoDTM, OrientationAndKinds)
{
    struct Case {
        const char *what;
        std::initializer_list<TRpoint> outline;
        int orientation;
        std::vector<int> kinds;
    } cases[] = {
        {"square counter-clockwise", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 1, {3, 3, 3, 3}},
        {"square clockwise", {{0, 0}, {0, 20}, {20, 20}, {20, 0}}, -1, {3, 3, 3, 3}},
        {"L counter-clockwise", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 1, {3, 3, 3, 2, 3, 3}},
        {"L clockwise", {{0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}}, -1, {3, 3, 2, 3, 3, 3}},
        // Cross product 0.0004 at vertex 2: within the millimetre tolerance.
        {"nearly collinear", {{0, 0}, {10, 0.00002}, {20, 0}, {20, 20}}, 1, {3, 1, 3, 3}},
        // Narrower than the metre a probe beside the first edge would reach.
        {"strip 0.4 m wide, clockwise", {{0, 0}, {0, 0.4}, {30, 0.4}, {30, 0}}, -1, {3, 3, 3, 3}},
        {"strip 0.4 m wide, counter-clockwise", {{0, 0}, {30, 0}, {30, 0.4}, {0, 0.4}}, 1, {3, 3, 3, 3}},
    };
    for (const Case &c : cases) {
        TPlatform p(c.outline);
        p.m.FindOrientation();
        EXPECT_EQ(p.m.Orientation, c.orientation) << c.what;
        std::vector<int> kinds;
        for (int i = 1; i <= static_cast<int>(p.m.Outline.size()); ++i)
            kinds.push_back(p.m.VertexKind(i));
        EXPECT_EQ(kinds, c.kinds) << c.what;
    }
}

TEST(TmodelloPoligonoDTM, IndexWrapAndTooFewVertices)
{
    TPlatform tri({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(tri.m.PrevIndex(1), 3);
    EXPECT_EQ(tri.m.NextIndex(3), 1);
    EXPECT_EQ(tri.m.NextIndex(2), 3);

    TPlatform two({{0, 0, 10}, {10, 0, 10}});
    EXPECT_EQ(two.m.PrevIndex(1), 0);
    EXPECT_EQ(two.m.NextIndex(1), 0);
    TTestEngine support(smallCapacity());
    planeSupport(support, 8);
    EXPECT_FALSE(two.m.Build(0, nullptr, 0.66, 5));
    EXPECT_FALSE(two.m.Build(1, &*support, 0.66, 5));
    EXPECT_EQ(two.m.TriangleCount, 0);
}

TEST(TmodelloPoligonoDTM, WithoutSlopesTriangulatesTheOutlineAlone)
{
    TRecordingKelvast cad;
    TPlatform p({{0, 0, 10}, {20, 0, 10}, {20, 10, 11}, {10, 10, 11}, {10, 20, 12}, {0, 20, 12}});
    p.m.Cad = &cad;
    ASSERT_TRUE(p.m.Build(0, nullptr, 0, 0));
    EXPECT_EQ(p.m.PointCount, 6);
    EXPECT_EQ(p.m.BoundaryCount, 6);
    EXPECT_EQ(p.m.EdgeCount, 6);
    expectSoundNetwork(p.m, 300);
    // The build draws nothing; its drawing is the outline edges on layer 0, no slope lines, as
    // one group.
    EXPECT_TRUE(cad.Calls.isEmpty());
    EXPECT_GT(p.m.DrawOutline(), 0);
    const QStringList expected = {
        QStringLiteral("Nuovo_Blocco(\"MODELLI3D_SCARPATE\", 0, 0, 0)"),
        QStringLiteral("traccia_retta(0, 0, 10, 20, 0, 10, 0, 0)"),   QStringLiteral("traccia_retta(20, 0, 10, 20, 10, 11, 0, 0)"),
        QStringLiteral("traccia_retta(20, 10, 11, 10, 10, 11, 0, 0)"), QStringLiteral("traccia_retta(10, 10, 11, 10, 20, 12, 0, 0)"),
        QStringLiteral("traccia_retta(10, 20, 12, 0, 20, 12, 0, 0)"),  QStringLiteral("traccia_retta(0, 20, 12, 0, 0, 10, 0, 0)"),
        QStringLiteral("Fine_Blocco(0)"),
    };
    EXPECT_EQ(cad.Calls, expected);
}

TEST(TmodelloPoligonoDTM, DensificationSteps)
{
    // Rectangles built with step 5 on a flat support below: how many vertices each edge gets.
    struct Case {
        double w, h;
        size_t vertices;
    } cases[] = {
        {12, 3, 8},     // 2.4 -> 2 and 0.6 -> at least 2
        {17.5, 12.5, 12}, // 3.5 -> 4, 2.5 -> 2 (halves to even)
        {22.5, 27.5, 20}, // 4.5 -> 4, 5.5 -> 6
    };
    TTestEngine support(smallCapacity());
    planeSupport(support, 8);
    for (const Case &c : cases) {
        TPlatform p({{0, 0, 10}, {c.w, 0, 10}, {c.w, c.h, 10}, {0, c.h, 10}});
        ASSERT_TRUE(p.m.Build(1, &*support, 0.66, 5)) << c.w;
        EXPECT_EQ(p.m.Outline.size(), c.vertices) << c.w;
        // Inserted vertices sit at equal spacing along the first edge.
        const auto &v = p.m.Outline;
        EXPECT_NEAR(v[1].x - v[0].x, v[2].x - v[1].x, 1e-12) << c.w;
    }
}

TEST(TmodelloPoligonoDTM, FlatPlatformOverFlatGroundIsAFrustum)
{
    // 20 x 20 m at 10 m, slope 0.66, ground at 8 m: toes 2 / 0.66 out from every edge.
    const double out = 2 / 0.66;
    for (int engine : {0, 1}) {
        TTestEngine support(smallCapacity());
        planeSupport(support, 8);
        TRecordingKelvast cad;
        TPlatform p({{0, 0, 10}, {20, 0, 10}, {20, 20, 10}, {0, 20, 10}}, engine);
        p.m.Cad = &cad;
        ASSERT_TRUE(p.m.Build(1, &*support, 0.66, 5)) << engine;
        ASSERT_EQ(p.m.Outline.size(), 16u);
        for (const TDatoVerticePoligono &v : p.m.Outline) {
            ASSERT_EQ(v.toeCount, 1);
            const TRpoint &t = p.m.ToePoints[static_cast<size_t>(v.toes[0])];
            EXPECT_NEAR(t.z, 8, 1e-9);
            const double ex = v.x == 0 ? -out : v.x == 20 ? 20 + out : v.x;
            const double ey = v.y == 0 ? -out : v.y == 20 ? 20 + out : v.y;
            EXPECT_NEAR(t.x, ex, 1e-9) << v.x << "," << v.y;
            EXPECT_NEAR(t.y, ey, 1e-9) << v.x << "," << v.y;
        }
        EXPECT_EQ(p.m.PointCount, 32);
        const double side = 20 + 2 * out;
        expectSoundNetwork(p.m, side * side);
        // 16 outline edges on layer 0, then 16 slope lines on layer 1 down to the ground, in
        // one group.
        p.m.DrawOutline();
        ASSERT_EQ(cad.Calls.size(), 34);
        for (int i = 1; i <= 32; ++i)
            EXPECT_TRUE(cad.Calls[i].endsWith(i <= 16 ? QStringLiteral(", 10, 0, 0)") : QStringLiteral(", 8, 1, 0)")))
                << cad.Calls[i].toStdString();

        // Fill against the ground: h/3 (A1 + A2 + sqrt(A1 A2)).
        const double a1 = 400, a2 = side * side;
        const double frustum = 2.0 / 3.0 * (a1 + a2 + std::sqrt(a1 * a2));
        EXPECT_NEAR(frustum, 1066.9, 0.05);
        p.m.VolumeStep = 0.5;
        QStringList listing;
        double area = 0, cut = 0, fill = 0, mean = 0;
        ASSERT_TRUE(p.m.ComputeVolumes(&*support, -1, listing, area, cut, fill, mean));
        EXPECT_NEAR(std::fabs(cut) + std::fabs(fill), frustum, 0.005 * frustum) << engine;
        EXPECT_LT(std::min(std::fabs(cut), std::fabs(fill)), 1e-6) << engine;
    }
}

TEST(TmodelloPoligonoDTM, ConcaveCornerInsertsFeetThatShareItsToe)
{
    // An L at 10 m over ground at 8 m; the concave corner (10, 10) is vertex 4.
    TTestEngine support(smallCapacity());
    planeSupport(support, 8);
    TPlatform p({{0, 0, 10}, {20, 0, 10}, {20, 10, 10}, {10, 10, 10}, {10, 20, 10}, {0, 20, 10}});
    ASSERT_TRUE(p.m.Build(1, &*support, 0.5, 5));
    const auto &o = p.m.Outline;
    int corner = -1;
    for (size_t i = 0; i < o.size(); ++i)
        if (o[i].kind == terrain::kVertexConcave)
            corner = static_cast<int>(i);
    ASSERT_GE(corner, 1);
    const auto &before = o[static_cast<size_t>(corner - 1)], &after = o[static_cast<size_t>(corner + 1)];
    ASSERT_EQ(before.kind, terrain::kVertexBeforeConcave);
    ASSERT_EQ(after.kind, terrain::kVertexAfterConcave);
    // The corner's toe runs diagonally into the notch: (10 + 4/sqrt2 / sqrt2 ...) = (14, 14)
    // for a drop of 2 m at slope 0.5 on each face; the feet are its projections on the edges.
    const TRpoint &toe = p.m.ToePoints[static_cast<size_t>(o[static_cast<size_t>(corner)].toes[0])];
    EXPECT_NEAR(toe.x, 14, 1e-9);
    EXPECT_NEAR(toe.y, 14, 1e-9);
    EXPECT_NEAR(before.x, 14, 1e-9);
    EXPECT_NEAR(before.y, 10, 1e-9);
    EXPECT_NEAR(after.x, 10, 1e-9);
    EXPECT_NEAR(after.y, 14, 1e-9);
    EXPECT_EQ(before.toeCount, 1);
    EXPECT_EQ(before.toes[0], o[static_cast<size_t>(corner)].toes[0]);
    EXPECT_EQ(after.toes[0], o[static_cast<size_t>(corner)].toes[0]);
    // No new vertex between the feet and the corner.
    for (const TDatoVerticePoligono &v : o)
        if (v.kind == terrain::kVertexStraight)
            EXPECT_FALSE((v.x > 10 && v.x < 14 && v.y == 10) || (v.y > 10 && v.y < 14 && v.x == 10)) << v.x << "," << v.y;

    // The model: the toe ring as boundary, its area the L grown by 4 m minus nothing in the
    // notch beyond the corner's toe.
    std::vector<TRpoint> ring(p.m.Boundary.begin(), p.m.Boundary.begin() + p.m.BoundaryCount);
    EXPECT_EQ(p.m.PointCount, static_cast<int32_t>(o.size() + o.size() - 2));
    expectSoundNetwork(p.m, std::fabs(polygonArea(ring)));
    // Outer L from (-4,-4) to (24,24) with the notch beyond (14, 14).
    EXPECT_NEAR(std::fabs(polygonArea(ring)), 28 * 28 - 10 * 10, 1e-6);
}

TEST(TmodelloPoligonoDTM, CutSlopesRiseToGroundAbove)
{
    // A pad at 10 m dug into ground at 12 m: toes go up, 2 / 0.5 = 4 m out.
    TTestEngine support(smallCapacity());
    planeSupport(support, 12);
    TPlatform p({{0, 0, 10}, {20, 0, 10}, {20, 20, 10}, {0, 20, 10}});
    ASSERT_TRUE(p.m.Build(1, &*support, 0.5, 10));
    for (const TDatoVerticePoligono &v : p.m.Outline) {
        ASSERT_EQ(v.toeCount, 1);
        const TRpoint &t = p.m.ToePoints[static_cast<size_t>(v.toes[0])];
        EXPECT_NEAR(t.z, 12, 1e-9);
        if (v.x == 20 && v.y > 0 && v.y < 20)
            EXPECT_NEAR(t.x, 24, 1e-9);
    }
    expectSoundNetwork(p.m, 28 * 28);
}

TEST(TmodelloPoligonoDTM, SlopesMissingTheSupportLeaveTheVertexOnTheBoundary)
{
    // Ground only over x >= -1: the slopes of the west side never reach it.
    TTestEngine support(smallCapacity());
    support.grid(6, 8, 20, [](double, double) { return 8.0; }, -1, -60);
    support->Triangulate();
    ASSERT_EQ(support->Valid, 1);
    TPlatform p({{0, 0, 10}, {20, 0, 10}, {20, 20, 10}, {0, 20, 10}});
    ASSERT_TRUE(p.m.Build(1, &*support, 0.66, 10));
    int bare = 0;
    for (const TDatoVerticePoligono &v : p.m.Outline)
        if (v.x == 0) {
            EXPECT_EQ(v.toeCount, 0) << v.y;
            ++bare;
        } else {
            EXPECT_EQ(v.toeCount, 1) << v.x << "," << v.y;
        }
    EXPECT_EQ(bare, 3);
    std::vector<TRpoint> ring(p.m.Boundary.begin(), p.m.Boundary.begin() + p.m.BoundaryCount);
    expectSoundNetwork(p.m, std::fabs(polygonArea(ring)));
}

// Mended: a platform whose vertices lie on the support model (a pad not raised) was refused as
// "no slope meets the model": a slope of no height met nothing, since a ray from a vertex on the
// ground meets it only where it starts. Such a vertex bounds the model itself; a vertex off the
// ground still gets its toe, whether its neighbours are on the ground or not.
TEST(TmodelloPoligonoDTM, VerticesOnTheGroundStartTheirSlopeThere)
{
    // Ground on the plane 8 + 0.02 x; a 30 x 30 m pad, step 10: 12 outline vertices, the corners
    // at the ground's height plus the case's lift.
    TTestEngine support(smallCapacity());
    planeSupport(support, 8, 0.02);
    const auto ground = [](double x) { return 8 + 0.02 * x; };
    struct Case {
        const char *what;
        std::array<double, 4> lift;
        int onGround; // of the 12 vertices
        bool cut, fill;
    } cases[] = {
        {"all on the ground", {0, 0, 0, 0}, 12, false, false},
        {"within the fall over the rays' centimetre", {0.004, 0, -0.004, 0}, 12, false, false},
        {"two corners raised 1 m", {1, 1, 0, 0}, 4, false, true},
        {"one corner 1 m below", {-1, 0, 0, 0}, 7, true, false},
        {"all 2 cm above", {0.02, 0.02, 0.02, 0.02}, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double xy[4][2] = {{-10, -10}, {20, -10}, {20, 20}, {-10, 20}};
        TPlatform p({});
        for (int k = 0; k < 4; ++k) {
            TDatoVerticePoligono v;
            v.x = xy[k][0];
            v.y = xy[k][1];
            v.z = ground(v.x) + c.lift[static_cast<size_t>(k)];
            p.m.Outline.push_back(v);
        }
        ASSERT_TRUE(p.m.PrepareBuild(1, &*support, 0.66, 10));
        ASSERT_EQ(p.m.Outline.size(), 12u);
        const terrain::TModelCoverage coverage = p.m.SlopeCoverage();
        EXPECT_EQ(coverage.total, 12);
        EXPECT_EQ(coverage.outside, 0) << "slopes said to miss the ground";
        int onGround = 0;
        for (const TDatoVerticePoligono &v : p.m.Outline) {
            onGround += v.onGround ? 1 : 0;
            EXPECT_EQ(v.toeCount, v.onGround ? 0 : 1) << v.x << "," << v.y;
        }
        EXPECT_EQ(onGround, c.onGround);
        ASSERT_TRUE(p.m.CompleteBuild());
        std::vector<TRpoint> ring(p.m.Boundary.begin(), p.m.Boundary.begin() + p.m.BoundaryCount);
        const double area = std::fabs(polygonArea(ring));
        expectSoundNetwork(p.m, area);
        if (c.onGround == 12)
            EXPECT_NEAR(area, 900, 1e-6);
        else
            EXPECT_GT(area, 900);

        p.m.VolumeStep = 0.5;
        QStringList listing;
        double measured = 0, cut = 0, fill = 0, mean = 0;
        ASSERT_TRUE(p.m.ComputeVolumes(&*support, -1, listing, measured, cut, fill, mean));
        EXPECT_NEAR(measured, area, 1e-3);
        // (4 mm over 900 m2 is half a cubic metre: the pad's own.)
        EXPECT_EQ(std::fabs(cut) > 1, c.cut) << cut;
        EXPECT_EQ(std::fabs(fill) > 1, c.fill) << fill;
        if (c.lift == std::array<double, 4>{}) {
            EXPECT_NEAR(cut, 0, 0.01);
            EXPECT_NEAR(fill, 0, 0.01);
        }
    }
}

TEST(TmodelloPoligonoDTM, BuildErrors)
{
    TTestEngine support(smallCapacity());
    planeSupport(support, 8);
    TTestEngine empty(smallCapacity());
    struct Case {
        const char *what;
        std::initializer_list<TRpoint> outline;
        TDtm_Eng *support;
        double slope, step;
        const char *message;
    } cases[] = {
        {"no support", {{0, 0, 10}, {20, 0, 10}, {20, 20, 10}}, nullptr, 0.66, 5,
         "Modello numerico di supporto non corretto"},
        {"support not triangulated", {{0, 0, 10}, {20, 0, 10}, {20, 20, 10}}, &*empty, 0.66, 5,
         "Modello numerico di supporto non corretto"},
        {"repeated vertex", {{0, 0, 10}, {20, 0, 10}, {20, 0, 10}, {20, 20, 10}}, &*support, 0.66, 5,
         "Errore nella generazione della scarpa\r\nVertice n°2"},
        {"level slope", {{0, 0, 10}, {20, 0, 10}, {20, 20, 10}}, &*support, 0, 5,
         "Errore nella generazione della scarpa\r\nVertice n°1"},
        {"no step", {{0, 0, 10}, {20, 0, 10}, {20, 20, 10}}, &*support, 0.66, 0, "Passo di densificazione non valido"},
    };
    for (const Case &c : cases) {
        // Built once, then refilled with the bad outline: the earlier model must not stay valid.
        TPlatform p({{0, 0, 10}, {20, 0, 10}, {20, 20, 10}, {0, 20, 10}});
        ASSERT_TRUE(p.m.Build(1, &*support, 0.66, 5));
        TPlatform bad(c.outline);
        p.m.Outline = bad.m.Outline;
        EXPECT_EQ(thrownBy([&] { p.m.Build(1, c.support, c.slope, c.step); }), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(p.m.Valid, 0) << c.what;
    }
}

// Random convex and concave outlines, both senses of turn, built over level ground and checked
// against platform_outlines.py: kinds, inserted feet, densification and every toe.
TEST(TmodelloPoligonoDTM, RandomOutlinesMatchTheReference)
{
    const QByteArray text = testsupport::readBytes(testsupport::dataPath(QStringLiteral("terrain/platform_outlines.txt")));
    ASSERT_FALSE(text.isEmpty());
    const QStringList lines = QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts);
    auto fields = [&](int k) { return lines[k].split(u' ', Qt::SkipEmptyParts); };
    int at = 0, outlines = 0;
    while (at < lines.size()) {
        const QStringList head = fields(at++);
        ASSERT_EQ(head[0], QStringLiteral("outline"));
        const int n = head[1].toInt();
        const double ground = head[2].toDouble(), slope = head[3].toDouble(), step = head[4].toDouble();
        TTestEngine support(smallCapacity());
        support.grid(21, 21, 20, [&](double, double) { return ground; }, -200, -200);
        support->Triangulate();
        ASSERT_EQ(support->Valid, 1);
        TPlatform p({});
        for (int i = 0; i < n; ++i) {
            const QStringList f = fields(at++);
            TDatoVerticePoligono v;
            v.x = f[0].toDouble();
            v.y = f[1].toDouble();
            v.z = f[2].toDouble();
            p.m.Outline.push_back(v);
        }
        const QStringList res = fields(at++);
        ASSERT_EQ(res[0], QStringLiteral("result"));
        const int m = res[1].toInt();
        EXPECT_TRUE(p.m.Build(1, &*support, slope, step)) << "outline " << outlines;
        EXPECT_EQ(p.m.Orientation, res[2].toInt()) << "outline " << outlines;
        EXPECT_EQ(static_cast<int>(p.m.Outline.size()), m) << "outline " << outlines;
        for (int i = 0; i < m; ++i) {
            const QStringList f = fields(at++);
            if (i >= static_cast<int>(p.m.Outline.size()))
                continue;
            const TDatoVerticePoligono &v = p.m.Outline[static_cast<size_t>(i)];
            const std::string where = "outline " + std::to_string(outlines) + " vertex " + std::to_string(i + 1);
            EXPECT_NEAR(v.x, f[0].toDouble(), 1e-9) << where;
            EXPECT_NEAR(v.y, f[1].toDouble(), 1e-9) << where;
            EXPECT_NEAR(v.z, f[2].toDouble(), 1e-9) << where;
            EXPECT_EQ(v.kind, f[3].toInt()) << where;
            ASSERT_EQ(v.toeCount, f[4].toInt()) << where;
            if (v.toeCount == 1) {
                const TRpoint &t = p.m.ToePoints[static_cast<size_t>(v.toes[0])];
                EXPECT_NEAR(t.x, f[5].toDouble(), 1e-9) << where;
                EXPECT_NEAR(t.y, f[6].toDouble(), 1e-9) << where;
                EXPECT_NEAR(t.z, f[7].toDouble(), 1e-9) << where;
            }
        }
        ++outlines;
    }
    EXPECT_EQ(outlines, 12);
}
