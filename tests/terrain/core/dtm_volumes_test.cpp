#include "dtm_fixture.h"
#include "support/core/RecordingKelvast.h"
#include "terrain/core/mesh_triangoli.h"

using namespace dtmfixture;
using terrain::TMeshTriangolo;
using testsupport::TRecordingKelvast;

namespace {

// A square model of side 100 sampled every `step` metres on the surface f.
void squareModel(TTestEngine &t, double step, const std::function<double(double, double)> &f, double x0 = 0)
{
    const int n = static_cast<int>(std::lround(100 / step)) + 1;
    t.grid(n, n, step, f, x0, 0);
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
}

struct TVolumes {
    bool ok = false;
    double area = 0, cut = 0, fill = 0, mean = 0;
    QStringList listing;
};

TVolumes volumes(TTestEngine &design, TTestEngine &other, double step, int drawMode = -1)
{
    TVolumes v;
    design->VolumeStep = step;
    v.ok = design->ComputeVolumes(&*other, drawMode, v.listing, v.area, v.cut, v.fill, v.mean);
    return v;
}

struct TNamedBook : terrain::IDtmPointsBook {
    QString PointName(int32_t row) const override { return QStringLiteral("P") + QString::number(row); }
    void SetTextHeight(double) override {}
    void DrawPointsAnew(bool) override {}
};

} // namespace

TEST(TMeshTriangolo, CellCountsAndCornerNodes)
{
    struct Case {
        double step;
        int nI, nJ;
    } cases[] = {
        {100, 1, 1}, // side 10: one cell each way
        {2.5, 4, 6}, // the longer of the two sides toward P3 (14.14) sets nJ
        {4, 2, 4},   // 2.5 rounds to 2, 3.54 to 4
    };
    const TRpoint P1{0, 0, 1}, P2{10, 0, 2}, P3{0, 10, 3};
    for (const Case &c : cases) {
        TMeshTriangolo m;
        ASSERT_TRUE(m.Init(P1, P2, c.step, P3));
        EXPECT_EQ(m.nI, c.nI) << c.step;
        EXPECT_EQ(m.nJ, c.nJ) << c.step;
        EXPECT_EQ(m.Node(0, 0).z, 1);
        EXPECT_EQ(m.Node(m.nI, 0).x, 10);
        for (int i = 0; i <= m.nI; ++i) {
            EXPECT_EQ(m.Node(i, m.nJ).z, 3);
            // Every node on the triangle's plane z = 1 + x / 10 + y / 5.
            for (int j = 0; j <= m.nJ; ++j) {
                const TRpoint n = m.Node(i, j);
                EXPECT_NEAR(n.z, 1 + n.x / 10 + n.y / 5, 1e-12);
            }
        }
        EXPECT_EQ(m.Node(m.nI + 1, 0).x, 0);
    }
    TMeshTriangolo m;
    EXPECT_FALSE(m.Init(P1, P2, 0, P3));
    EXPECT_FALSE(m.Init(P1, P2, -1, P3));
    EXPECT_FALSE(m.Init(P1, TRpoint{1e6, 0, 0}, 0.01, TRpoint{0, 1e6, 0})); // 1e16 nodes
}

// Planes give exact volumes at any step; where they cross, the prisms are split on the zero
// line (the plain average of the differences would net the two signs).
TEST(ComputeVolumes, PlanesAreExactAtAnyStep)
{
    struct Case {
        const char *name;
        std::function<double(double, double)> design, other;
        double cut, fill, mean;
    } cases[] = {
        {"identical", [](double x, double y) { return 0.1 * x + 0.2 * y; }, [](double x, double y) { return 0.1 * x + 0.2 * y; }, 0, 0, 0},
        {"parallel", [](double x, double) { return 10 + 0.05 * x; }, [](double x, double) { return 12.5 + 0.05 * x; }, 25000, 0, 2.5},
        {"parallel, fill", [](double, double) { return 12.5; }, [](double, double) { return 10; }, 0, -25000, -2.5},
        {"crossing", [](double, double) { return 0; }, [](double x, double) { return x - 50; }, 125000, -125000, 0},
        {"crossing askew", [](double, double y) { return 0.01 * y; }, [](double x, double y) { return 0.3 * (x + y) - 30 + 0.01 * y; },
         50000, -50000, 0},
    };
    for (const Case &c : cases) {
        TTestEngine design, other;
        squareModel(design, 50, c.design);
        squareModel(other, 25, c.other);
        for (const double step : {100.0, 7.0}) {
            const TVolumes v = volumes(design, other, step);
            ASSERT_TRUE(v.ok) << c.name;
            EXPECT_NEAR(v.area, 10000, 1e-6) << c.name;
            EXPECT_NEAR(v.cut, c.cut, 1e-6) << c.name << " step " << step;
            EXPECT_NEAR(v.fill, c.fill, 1e-6) << c.name << " step " << step;
            EXPECT_NEAR(v.mean, c.mean, 1e-9) << c.name;
        }
        for (int32_t i = 1; i <= design->PointCount; ++i)
            EXPECT_NEAR(design->OtherLevels[i], c.other(design->Points[i].x, design->Points[i].y), 1e-9) << c.name;
    }
}

// A paraboloid against a plane that cuts it: as the step shrinks the volumes approach the
// paraboloid's (sampled every 2 m, its model lies a little above it).
TEST(ComputeVolumes, ParaboloidConvergesAsTheStepShrinks)
{
    TTestEngine design, other;
    squareModel(design, 100, [](double, double) { return 20; });
    squareModel(other, 2, [](double x, double y) { return 0.01 * ((x - 50) * (x - 50) + (y - 50) * (y - 50)); });
    const double fillExact = -2 * M_PI * 10000, netExact = 166666.6666666667 - 200000, cutExact = netExact - fillExact;
    double lastCutError = INFINITY, lastFillError = INFINITY;
    for (const double step : {25.0, 10.0, 4.0, 1.0}) {
        const TVolumes v = volumes(design, other, step);
        ASSERT_TRUE(v.ok);
        const double cutError = std::fabs(v.cut - cutExact), fillError = std::fabs(v.fill - fillExact);
        EXPECT_LT(cutError, lastCutError) << step;
        EXPECT_LT(fillError, lastFillError) << step;
        lastCutError = cutError;
        lastFillError = fillError;
    }
    EXPECT_LT(lastCutError, 0.01 * cutExact);
    EXPECT_LT(lastFillError, 0.01 * -fillExact);
}

// One design triangle as one prism with differences +1, +1, -1: the fill is the corner pyramid,
// the cut the rest; the listing names the corners from the points book; the drawing splits the
// prism and marks each point with its difference.
TEST(ComputeVolumes, SplitPrismListingAndDrawing)
{
    TTestEngine design, other;
    design.add(0, 0, 0);
    design.add(10, 0, 0);
    design.add(0, 10, 0);
    design->TriangulateOwn();
    ASSERT_EQ(design->TriangleCount, 1);
    squareModel(other, 25, [](double, double y) { return 1 - 0.2 * y; }, -20);
    TNamedBook book;
    design->PointsEditor = &book;
    TRecordingKelvast cad;
    design->Cad = &cad;
    design->PrototypeDrawing = QStringLiteral("/p/proto.DIS");
    design->DrawingScale = 100;
    design->ContourTextHeight = 2;
    const TVolumes v = volumes(design, other, 100, 0);
    ASSERT_TRUE(v.ok) << design.errors.join(u'\n').toStdString();
    EXPECT_NEAR(v.fill, -12.5 / 3, 1e-9);
    EXPECT_NEAR(v.cut, 50.0 / 3 + 12.5 / 3, 1e-9);
    EXPECT_EQ(v.listing.mid(3, 1),
              QStringList({QString::fromUtf8("1\tP1\tP2\tP3\t0.000\t0.333\t50.000\t20.833\t4.167\t50.000")}));
    EXPECT_EQ(v.listing[2].count(u'\t'), 9);
    EXPECT_EQ(v.listing.mid(4), QStringList({QString(), QStringLiteral("TOTALI\t\t\t\t\t\t50.000\t20.833\t4.167\t50.000"),
                                             QStringLiteral("DIFFERENZA DI QUOTA MEDIA DI COMPENSO :0.333")}));
    EXPECT_EQ(cad.Calls, QStringList({
                             QStringLiteral("Nuovo_disegno(\"/p/proto.DIS\")"),
                             QStringLiteral("Non_aggiorna_foglio()"),
                             QStringLiteral("traccia_3D_TRIA(0, 10, -1, 0, 5, 0, 5, 5, 0, true, 26, 0)"),
                             QStringLiteral("traccia_3D_QUAD(0, 5, 0, 0, 0, 1, 10, 0, 1, 5, 5, 0, true, 25, 0)"),
                             QStringLiteral("Traccia_simbolo_danome(\"PICCHETTO\", 16, \"ANONIMO\", \"nome\", \" -1.000\", 0, 0, -1, 2, 2, 1, 0, 0)"),
                             QStringLiteral("Traccia_simbolo_danome(\"PICCHETTO\", 16, \"ANONIMO\", \"nome\", \" -1.000\", 10, 0, -1, 2, 2, 1, 0, 0)"),
                             QStringLiteral("Traccia_simbolo_danome(\"PICCHETTO\", 16, \"ANONIMO\", \"nome\", \" +1.000\", 0, 10, 1, 2, 2, 1, 0, 0)"),
                             QStringLiteral("Zoom_ex()"),
                             QStringLiteral("Aggiorna_foglio()"),
                         }))
        << cad.Calls.join(u'\n').toStdString();
}

TEST(ComputeVolumes, RefusalsAndTheOtherModelCoveringPartOrNothing)
{
    TTestEngine design, other, far, half;
    squareModel(design, 50, [](double, double) { return 0; });
    squareModel(far, 50, [](double, double) { return 5; }, 1000);
    // Nothing on the other model: nothing measured, no result; the points keep their level.
    TVolumes v = volumes(design, far, 10);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.cut, 0);
    EXPECT_EQ(v.fill, 0);
    EXPECT_EQ(design->OtherLevels[5], 0);
    terrain::TModelCoverage c = design->VolumeCoverage(*far);
    EXPECT_TRUE(c.None());
    EXPECT_EQ(c.pointsOutside, 9);
    // The other model from x = 37 on, z = 1 + x / 100: only the part on it is measured, exactly
    // where its edge cuts the prisms (63 x 100 m; 100 (63 + (100^2 - 37^2) / 200) m3), at any
    // step; the rest is said.
    squareModel(half, 50, [](double x, double) { return 1 + x / 100; }, 37);
    for (const double step : {10.0, 7.0, 100.0}) {
        double outside = 0;
        design->VolumeStep = step;
        v.listing.clear();
        v.ok = design->ComputeVolumes(&*half, -1, v.listing, v.area, v.cut, v.fill, v.mean, &outside);
        ASSERT_TRUE(v.ok) << step;
        EXPECT_NEAR(v.area, 6300, 1e-6) << step;
        EXPECT_NEAR(v.cut, 10615.5, 1e-6) << step;
        EXPECT_EQ(v.fill, 0) << step;
        EXPECT_NEAR(v.mean, 10615.5 / 6300, 1e-9) << step;
        EXPECT_NEAR(outside, 3700, 1e-6) << step;
        EXPECT_EQ(v.listing.last(), QStringLiteral("AREA FUORI DAL MODELLO DI CONFRONTO :3700.000")) << step;
        c = design->VolumeCoverage(*half);
        EXPECT_FALSE(c.None() || c.Whole());
        EXPECT_NEAR(c.total, 10000, 1e-6);
        EXPECT_NEAR(c.outside, 3700, 1e-6);
        EXPECT_EQ(c.pointsOutside, 3);
    }
    design->VolumeStep = 10;
    // The other model must be triangulated; this one too for the triangles to be measured.
    EXPECT_FALSE(volumes(design, other, 10).ok);
    squareModel(other, 50, [](double, double) { return 1; });
    design->Valid = 0;
    v = volumes(design, other, 10);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.listing.size(), 3);
    EXPECT_EQ(design->OtherLevels[5], 1);
    design->Valid = 1;
    // A step that is no length: a message, no result.
    v = volumes(design, other, 0);
    EXPECT_FALSE(v.ok);
    ASSERT_EQ(design.errors.size(), 1);
    // A failed server status ends the drawing with its message.
    TRecordingKelvast cad;
    cad.Failing.insert(QStringLiteral("Traccia_simbolo_danome"), platform::E_UNEXPECTED);
    design->Cad = &cad;
    EXPECT_FALSE(volumes(design, other, 50, 2).ok);
    ASSERT_EQ(design.errors.size(), 2);
    EXPECT_TRUE(design.errors[1].contains(QStringLiteral("Traccia_simbolo_danome")));
}
