#include "foundation/core/math_topo.h"
#include "support/core/testsupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <numbers>

using namespace foundation;

namespace {

constexpr double kPi = std::numbers::pi;

VettoriDinPunti sampleSource()
{
    return {{100, 200, 10}, {180, 215, 12}, {160, 290, 9}, {90, 260, 11}, {130, 240, 10.5}};
}

// Decimal degrees as the d-m-s record the projection routines take (sign on every part).
TAngleDms dms(double degrees)
{
    TAngleDms a;
    EXPECT_TRUE(RadiansToDms(degrees * kPi / 180.0, a));
    return a;
}

// Numbers of a whitespace-separated text.
std::vector<double> numbersOf(const QString &text)
{
    std::vector<double> out;
    for (const QString &w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = w.toDouble(&ok); // QString::toDouble always reads '.'
        if (ok)
            out.push_back(v);
    }
    return out;
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

TEST(Helmert, IdentityFitWithAndWithoutScale)
{
    const VettoriDinPunti pts = sampleSource();
    for (bool withScale : {false, true}) {
        TMatriceRotoTrasla m;
        ASSERT_TRUE(HelmertFit(pts, pts, withScale, m));
        EXPECT_NEAR(m.S, 1, 1e-12);
        EXPECT_NEAR(m.r11, 1, 1e-12);
        EXPECT_NEAR(m.r21, 0, 1e-12);
        EXPECT_NEAR(m.Eo, 0, 1e-9);
        EXPECT_NEAR(m.No, 0, 1e-9);
        EXPECT_NEAR(m.Dz, 0, 1e-12);
        ASSERT_EQ(m.residuals.size(), pts.size());
        for (const TRpoint &r : m.residuals) {
            EXPECT_NEAR(r.x, 0, 1e-9);
            EXPECT_NEAR(r.y, 0, 1e-9);
            EXPECT_NEAR(r.z, 0, 1e-12);
        }
    }
}

TEST(Helmert, TurnedAndDoubledSet)
{
    // Target = source turned by 100 gon about the origin, doubled, shifted.
    const VettoriDinPunti src = sampleSource();
    VettoriDinPunti dst;
    for (const TRpoint &p : src)
        dst.push_back({-2 * p.y + 1000, 2 * p.x + 2000, p.z + 5});

    TMatriceRotoTrasla m;
    ASSERT_TRUE(HelmertFit(dst, src, true, m));
    EXPECT_NEAR(m.S, 2, 1e-12);
    EXPECT_NEAR(m.r11, 0, 1e-12);
    EXPECT_NEAR(m.r21, 1, 1e-12);
    EXPECT_NEAR(m.Eo, 1000, 1e-9);
    EXPECT_NEAR(m.No, 2000, 1e-9);
    EXPECT_NEAR(m.Dz, 5, 1e-12);
    for (std::size_t i = 0; i < src.size(); ++i) {
        EXPECT_NEAR(m.residuals[i].x, 0, 1e-9);
        const TRpoint t = ApplyRotoTranslation(src[i], m);
        EXPECT_NEAR(t.x, dst[i].x, 1e-9);
        EXPECT_NEAR(t.y, dst[i].y, 1e-9);
        EXPECT_NEAR(t.z, dst[i].z, 1e-12);
        const TRpoint back = InverseRotoTranslation(t, m);
        EXPECT_NEAR(back.x, src[i].x, 1e-9);
        EXPECT_NEAR(back.y, src[i].y, 1e-9);
        EXPECT_NEAR(back.z, src[i].z, 1e-12);
    }

    // Rigid: same rotation, scale 1, and the residuals carry the size difference.
    TMatriceRotoTrasla rigid;
    ASSERT_TRUE(HelmertFit(dst, src, false, rigid));
    EXPECT_EQ(rigid.S, 1.0);
    EXPECT_NEAR(rigid.r11, 0, 1e-12);
    EXPECT_NEAR(rigid.r21, 1, 1e-12);
    double sumX = 0, sumSq = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        const TRpoint t = ApplyRotoTranslation(src[i], rigid);
        EXPECT_NEAR(rigid.residuals[i].x, t.x - dst[i].x, 1e-9);
        EXPECT_NEAR(rigid.residuals[i].y, t.y - dst[i].y, 1e-9);
        sumX += rigid.residuals[i].x;
        sumSq += rigid.residuals[i].x * rigid.residuals[i].x + rigid.residuals[i].y * rigid.residuals[i].y;
    }
    EXPECT_NEAR(sumX, 0, 1e-9);
    EXPECT_GT(sumSq, 100.0);
}

TEST(Helmert, ResidualsAgreeWithNumpyLeastSquares)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (testsupport::runCommand(python + QStringLiteral(" -c 'import numpy'")) != 0)
        GTEST_SKIP() << "python3-numpy not available";
    // A survey-sized set with irregular errors.
    const VettoriDinPunti src = {{1512000.12, 4987000.55, 101.2}, {1512350.40, 4987120.10, 99.8},
                                 {1512290.75, 4987480.33, 103.1}, {1511950.05, 4987390.70, 100.4},
                                 {1512150.60, 4987250.25, 102.0}, {1512500.00, 4987300.00, 98.7}};
    const double g = 0.0123, sc = 1.00004;
    VettoriDinPunti dst;
    const double noise[][2] = {{0.012, -0.008}, {-0.004, 0.011}, {0.007, 0.002}, {-0.013, -0.006}, {0.001, 0.009}, {0.005, -0.010}};
    for (std::size_t i = 0; i < src.size(); ++i) {
        const double x = src[i].x - 1512000, y = src[i].y - 4987000;
        dst.push_back({sc * (std::cos(g) * x - std::sin(g) * y) + 1000 + noise[i][0],
                       sc * (std::sin(g) * x + std::cos(g) * y) + 2000 + noise[i][1], src[i].z + 0.3});
    }
    QString pts;
    for (std::size_t i = 0; i < src.size(); ++i)
        pts += QStringLiteral("[%1,%2,%3,%4],").arg(fixed(src[i].x - 1512000, 6), fixed(src[i].y - 4987000, 6),
                                                    fixed(dst[i].x, 9), fixed(dst[i].y, 9));
    // Linear least squares of x' = a x - b y + tx, y' = b x + a y + ty (scaled fit), and the
    // best rotation by SVD (rigid fit): independent of the closed form under test. The sources
    // go to numpy shifted near 0 to keep its system well conditioned; a, b and the residuals do
    // not depend on that shift.
    const QString script = QStringLiteral(
        "import numpy as np\n"
        "d=np.array([%1])\n"
        "s=d[:,0:2]; t=d[:,2:4]; n=len(d)\n"
        "A=np.zeros((2*n,4)); L=np.zeros(2*n)\n"
        "A[0::2,0]=s[:,0]; A[0::2,1]=-s[:,1]; A[0::2,2]=1\n"
        "A[1::2,0]=s[:,1]; A[1::2,1]=s[:,0]; A[1::2,3]=1\n"
        "L[0::2]=t[:,0]; L[1::2]=t[:,1]\n"
        "x=np.linalg.lstsq(A,L,rcond=None)[0]\n"
        "r=A@x-L\n"
        "sc=s-s.mean(0); tc=t-t.mean(0)\n"
        "U,S,Vt=np.linalg.svd(sc.T@tc); R=(U@Vt).T\n"
        "rr=(R@sc.T).T-tc\n"
        "print(' '.join('%.12f'%v for v in list(x)+list(r)+list(rr.ravel())))\n")
                               .arg(pts);
    QString out;
    ASSERT_EQ(testsupport::runCommand(python + QStringLiteral(" -c \"") + script + QStringLiteral("\""), &out), 0);
    const std::vector<double> v = numbersOf(out);
    ASSERT_EQ(v.size(), 4 + 4 * src.size());

    TMatriceRotoTrasla m;
    ASSERT_TRUE(HelmertFit(dst, src, true, m));
    EXPECT_NEAR(m.S * m.r11, v[0], 1e-9);
    EXPECT_NEAR(m.S * m.r21, v[1], 1e-9);
    for (std::size_t i = 0; i < src.size(); ++i) {
        const TRpoint t = ApplyRotoTranslation(src[i], m);
        EXPECT_NEAR(t.x - dst[i].x, m.residuals[i].x, 1e-8) << i;
        EXPECT_NEAR(t.y - dst[i].y, m.residuals[i].y, 1e-8) << i;
        EXPECT_NEAR(m.residuals[i].x, v[4 + 2 * i], 1e-6) << i;
        EXPECT_NEAR(m.residuals[i].y, v[5 + 2 * i], 1e-6) << i;
        EXPECT_NEAR(m.residuals[i].z, 0, 1e-9);
    }
    TMatriceRotoTrasla rigid;
    ASSERT_TRUE(HelmertFit(dst, src, false, rigid));
    const std::size_t base = 4 + 2 * src.size();
    for (std::size_t i = 0; i < src.size(); ++i) {
        EXPECT_NEAR(rigid.residuals[i].x, v[base + 2 * i], 1e-6) << i;
        EXPECT_NEAR(rigid.residuals[i].y, v[base + 2 * i + 1], 1e-6) << i;
    }
}

TEST(Helmert, RefusedInputLeavesTheMatrixAlone)
{
    const VettoriDinPunti src = sampleSource();
    TMatriceRotoTrasla m;
    m.Eo = 7;
    m.residuals.assign(2, TRpoint{9, 9, 9});
    const VettoriDinPunti one = {src[0]};
    const VettoriDinPunti four(src.begin(), src.begin() + 4);
    const VettoriDinPunti together = {{5, 5, 0}, {5.0003, 5.0002, 0}, {5.0001, 4.9999, 0}};
    const VettoriDinPunti spread = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    VettoriDinPunti withNan = src;
    withNan[2].y = std::nan("");
    const VettoriDinPunti sameTarget(5, TRpoint{3, 3, 3});
    EXPECT_FALSE(HelmertFit(one, one, true, m));
    EXPECT_FALSE(HelmertFit(src, four, true, m));
    EXPECT_FALSE(HelmertFit(spread, together, true, m)); // sources closer than 0.001 about their centre
    EXPECT_FALSE(HelmertFit(src, withNan, true, m));
    EXPECT_FALSE(HelmertFit(withNan, src, false, m));
    // All targets at one place: no rotation exists (used to give NaN cosine and sine).
    EXPECT_FALSE(HelmertFit(sameTarget, src, false, m));
    EXPECT_FALSE(HelmertFit(sameTarget, src, true, m));
    EXPECT_EQ(m.Eo, 7.0);
    EXPECT_EQ(m.S, 1.0);
    EXPECT_EQ(m.residuals.size(), 2u);
    EXPECT_EQ(m.residuals[0].x, 9.0);
}

TEST(Projections, RadiansToDmsTruncatesTowardZero)
{
    TAngleDms a;
    ASSERT_TRUE(RadiansToDms(-0.5 * kPi / 180, a));
    EXPECT_EQ(a.degrees, 0);
    EXPECT_EQ(a.minutes, -30);
    EXPECT_NEAR(a.seconds, 0, 1e-9);
    ASSERT_TRUE(RadiansToDms((45 + 30 / 60.0 + 45.5 / 3600) * kPi / 180, a));
    EXPECT_EQ(a.degrees, 45);
    EXPECT_EQ(a.minutes, 30);
    EXPECT_NEAR(a.seconds, 45.5, 1e-8);
    EXPECT_FALSE(RadiansToDms(std::nan(""), a));
    EXPECT_FALSE(RadiansToDms(1e300, a));
    EXPECT_EQ(a.degrees, 0);
}

TEST(Projections, CentralMeridiansAndMonteMario)
{
    TRpoint p;
    // 3 27' 8.4" west and 2 32' 51.6" east of Monte Mario.
    ASSERT_TRUE(GeographicToGaussBoaga({42, 10, 0}, {3, 27, 8.4}, -1, p, true));
    EXPECT_DOUBLE_EQ(p.x, 1500000.0);
    EXPECT_EQ(p.z, 0.0);
    const double north = p.y;
    ASSERT_TRUE(GeographicToGaussBoaga({42, 10, 0}, {2, 32, 51.6}, +1, p, true));
    EXPECT_DOUBLE_EQ(p.x, 2520000.0);
    EXPECT_DOUBLE_EQ(p.y, north);
    // From Greenwich, 9 degrees is the west zone's central meridian.
    ASSERT_TRUE(GeographicToGaussBoaga({42, 10, 0}, {9, 0, 0}, +1, p, false));
    EXPECT_NEAR(p.x, 1500000.0, 1e-6);
    // 12 degrees east of Greenwich is west of Monte Mario (west zone); 13 east of it.
    ASSERT_TRUE(GeographicToGaussBoaga({42, 0, 0}, {12, 0, 0}, +1, p, false));
    EXPECT_GT(p.x, 1500000.0);
    EXPECT_LT(p.x, 2000000.0);
    ASSERT_TRUE(GeographicToGaussBoaga({42, 0, 0}, {13, 0, 0}, +1, p, false));
    EXPECT_GT(p.x, 2000000.0);
    EXPECT_LT(p.x, 2520000.0);

    EXPECT_FALSE(GeographicToGaussBoaga({42, 0, std::nan("")}, {13, 0, 0}, +1, p, false));
    EXPECT_EQ(p.x, 0.0);
}

TEST(Projections, GaussBoagaAgreesWithProjAcrossItaly)
{
    if (!testsupport::haveProgram(QStringLiteral("cs2cs")))
        GTEST_SKIP() << "cs2cs not installed";
    struct Geo {
        double lat, lon;
    };
    std::vector<Geo> pts;
    for (double lat = 36.6; lat <= 47.1; lat += 1.05)
        for (double lon = 6.6; lon <= 18.6; lon += 0.8)
            pts.push_back({lat, lon});
    pts.push_back({45.4642, 9.19});   // Milano
    pts.push_back({41.9022, 12.4533}); // just east of Monte Mario
    pts.push_back({41.9022, 12.4513}); // just west of it
    pts.push_back({38.1157, 13.3615}); // Palermo
    pts.push_back({40.3515, 18.1750}); // Lecce

    QString west, east;
    for (const Geo &g : pts) {
        const QString line = fixed(g.lat, 10) + u' ' + fixed(g.lon, 10) + u'\n';
        (g.lon < 12.452333333 ? west : east) += line;
    }
    auto run = [](const QString &input, const char *target) {
        QString out;
        const int rc = testsupport::runCommand(QStringLiteral("printf '%1' | cs2cs -f %.4f EPSG:4265 %2")
                                                   .arg(input, QString::fromLatin1(target)),
                                               &out);
        EXPECT_EQ(rc, 0);
        return numbersOf(out);
    };
    const std::vector<double> w = run(west, "EPSG:3003");
    const std::vector<double> e = run(east, "EPSG:3004");
    std::size_t iw = 0, ie = 0;
    double worst = 0;
    for (const Geo &g : pts) {
        const bool isWest = g.lon < 12.452333333;
        const std::vector<double> &v = isWest ? w : e;
        std::size_t &i = isWest ? iw : ie;
        ASSERT_LT(i + 2, v.size() + 1);
        TRpoint p;
        ASSERT_TRUE(GeographicToGaussBoaga(dms(g.lat), dms(g.lon), +1, p, false));
        const double err = std::hypot(p.x - v[i], p.y - v[i + 1]);
        worst = std::max(worst, err);
        // The closed formulas drift with the distance from the central meridian: within 1 cm
        // up to 3 degrees (each zone's own span), up to 1.6 cm in the stripe between 12 degrees
        // and Monte Mario that the west zone takes as well (3.2 to 3.45 degrees out).
        const double dl = isWest ? g.lon - 9.0 : g.lon - 15.0;
        const double tol = std::fabs(dl) <= 3.05 ? 0.01 : 0.016;
        EXPECT_LT(err, tol) << g.lat << " " << g.lon << ": " << p.x << " " << p.y << " vs " << v[i] << " "
                            << v[i + 1];
        i += 3;
    }
    RecordProperty("worst_m", QString::number(worst, 'g', 3).toStdString());
}

// The comparisons with PROJ leave a centimetre of room, which the series needs far from the
// central meridians (1.5 cm at 47.1 N, 12.4 E against PROJ's exact projection, from the
// series itself). A slip in a constant or a term of ours could hide in that room: these values
// are the same series evaluated independently with 40-digit arithmetic (mpmath).
TEST(Projections, SeriesReproduceTheirHighPrecisionValues)
{
    struct Geo {
        TAngleDms lat, lon;
        double east, north;
    };
    const Geo geo[] = {
        {{47, 6, 0}, {12, 24, 0}, 1758005.442543, 5221988.202637}, // west zone, 3.45 degrees out
        {{36, 36, 0}, {18, 30, 0}, 2833110.539637, 4056272.245508},
        {{44, 0, 0}, {7, 30, 0}, 1379732.774989, 4873055.759453},
    };
    for (const Geo &g : geo) {
        TRpoint p;
        ASSERT_TRUE(GeographicToGaussBoaga(g.lat, g.lon, +1, p, false));
        EXPECT_NEAR(p.x, g.east, 1e-5) << g.lat.degrees << " " << g.lon.degrees;
        EXPECT_NEAR(p.y, g.north, 1e-5) << g.lat.degrees << " " << g.lon.degrees;
    }
    struct Cadastral {
        double X, Y, east, north;
    };
    const Cadastral cad[] = {
        {20000, -15000, 2363415.933139, 4659348.453406},
        {-12000, 9000, 2386769.776720, 4626890.022849},
    };
    for (const Cadastral &c : cad) {
        TRpoint p;
        ASSERT_TRUE(CassiniToGaussBoaga({41, 53, 24.0}, {0, 50, 10.5}, +1, c.X, c.Y, p));
        EXPECT_NEAR(p.x, c.east, 1e-5) << c.X << "," << c.Y;
        EXPECT_NEAR(p.y, c.north, 1e-5) << c.X << "," << c.Y;
    }
}

TEST(Projections, CassiniToGaussBoaga)
{
    const TAngleDms lat0{44, 25, 8.235};
    const TAngleDms lon0{1, 10, 30.0}; // west of Monte Mario
    TRpoint origin, p;
    ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, 0, 0, origin));
    TRpoint direct;
    ASSERT_TRUE(GeographicToGaussBoaga(lat0, lon0, -1, direct, true));
    EXPECT_NEAR(origin.x, direct.x, 1e-6);
    EXPECT_NEAR(origin.y, direct.y, 1e-6);

    // Quadrants: X north, Y east of the origin; a few kilometres keep the plane distance
    // within a few parts in ten thousand of the cadastral one.
    struct Case {
        double X, Y;
    };
    const Case cases[] = {{3000, 4000}, {-3000, 4000}, {-3000, -4000}, {3000, -4000}, {5000, 0}, {0, -5000}, {-5000, 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, c.X, c.Y, p));
        const double dE = p.x - origin.x, dN = p.y - origin.y;
        EXPECT_NEAR(std::hypot(dE, dN), std::hypot(c.X, c.Y), 5e-3 * std::hypot(c.X, c.Y)) << c.X << "," << c.Y;
        // Within the meridian convergence (under 2 degrees here) of the cadastral direction.
        const double cadastral = std::atan2(c.Y, c.X), plane = std::atan2(dE, dN);
        EXPECT_LT(std::fabs(std::remainder(plane - cadastral, 2 * kPi)), 0.035) << c.X << "," << c.Y;
    }
    ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, -3000, -4000, p));
    EXPECT_LT(p.x, origin.x);
    EXPECT_LT(p.y, origin.y);

    EXPECT_FALSE(CassiniToGaussBoaga(lat0, lon0, -1, std::nan(""), 0, p));
    EXPECT_EQ(p.x, 0.0);
}

TEST(Projections, CassiniNearTheOriginAgreesWithProj)
{
    if (!testsupport::haveProgram(QStringLiteral("cct")))
        GTEST_SKIP() << "cct not installed";
    // PROJ's Soldner inverse on Bessel, then the Gauss-Boaga west zone on Hayford with the same
    // numbers (no datum shift, as the cadastral conversion does). The cadastral series is a
    // short-range one, so the check stays within 7 km of an origin on the latitude of its radii.
    const TAngleDms lat0{44, 25, 8.235};
    const TAngleDms lon0{1, 10, 30.0};
    const double lat0Deg = 44 + 25 / 60.0 + 8.235 / 3600;
    const double lon0Greenwich = 12.452333333333333 - (1 + 10 / 60.0 + 30 / 3600.0);
    const double xy[][2] = {{5000, 5000},   {-5000, 5000}, {-5000, -5000}, {5000, -5000}, {0, 7000},
                            {7000, 0},      {-7000, 0},    {0, -7000},     {1234.5, -321.75}};
    QString input;
    for (const auto &c : xy)
        input += QStringLiteral("%1 %2 0 0\\n").arg(fixed(c[1], 4), fixed(c[0], 4)); // easting first
    QString out;
    ASSERT_EQ(testsupport::runCommand(
                  QStringLiteral("printf '%1' | cct -d 4 +proj=pipeline +step +inv +proj=cass +lat_0=%2 +lon_0=%3 "
                                 "+ellps=bessel +step +proj=tmerc +lon_0=9 +k=0.9996 +x_0=1500000 +ellps=intl")
                      .arg(input, fixed(lat0Deg, 12), fixed(lon0Greenwich, 12)),
                  &out),
              0);
    const std::vector<double> v = numbersOf(out);
    ASSERT_EQ(v.size(), 4 * std::size(xy));
    for (std::size_t i = 0; i < std::size(xy); ++i) {
        TRpoint p;
        ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, xy[i][0], xy[i][1], p));
        EXPECT_NEAR(p.x, v[4 * i], 0.01) << xy[i][0] << "," << xy[i][1];
        EXPECT_NEAR(p.y, v[4 * i + 1], 0.01) << xy[i][0] << "," << xy[i][1];
    }
}

TEST(Projections, CassiniPointJustSouthOfTheOriginParallelStaysWest)
{
    // X between -0.01 and 0 with Y well west used to take the eastward direction.
    const TAngleDms lat0{44, 25, 8.235};
    const TAngleDms lon0{1, 10, 30.0};
    TRpoint origin, below, above;
    ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, 0, 0, origin));
    ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, -0.005, -1000, below));
    ASSERT_TRUE(CassiniToGaussBoaga(lat0, lon0, -1, 0.005, -1000, above));
    EXPECT_LT(below.x, origin.x - 990);
    EXPECT_NEAR(below.x, above.x, 1e-3);
    EXPECT_NEAR(below.y, above.y, 0.02);
}

TEST(GpsDatum, LocalFrameRoundTrip)
{
    TGPSDatum d;
    d.text1 = QStringLiteral("keep");
    ASSERT_TRUE(GpsDatumSetOrigin(d, 4420625.528, 715985.1023, 4526576.1934));
    EXPECT_EQ(d.text1, QStringLiteral("keep"));
    EXPECT_EQ(GpsDatumOriginX(d), 4420625.528);
    EXPECT_EQ(GpsDatumOriginY(d), 715985.1023);
    EXPECT_EQ(GpsDatumOriginZ(d), 4526576.1934);
    EXPECT_DOUBLE_EQ(d.a, 6378137.0);
    EXPECT_NEAR(d.e2, 0.00669438, 1e-8);
    const double local[][3] = {{0, 0, 0}, {1200.5, -830.25, 14.2}, {-15000, 22000, -300}};
    for (const auto &l : local) {
        double x, y, z, e, n, h;
        GpsLocalToGeocentric(d, x, y, z, l[0], l[1], l[2]);
        GpsGeocentricToLocal(d, e, n, h, x, y, z);
        EXPECT_NEAR(e, l[0], 1e-8);
        EXPECT_NEAR(n, l[1], 1e-8);
        EXPECT_NEAR(h, l[2], 1e-8);
    }
    // The rotation is orthonormal.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += d.rotation[i][k] * d.rotation[j][k];
            EXPECT_NEAR(s, i == j ? 1 : 0, 1e-15);
        }

    TGPSDatum bad;
    EXPECT_FALSE(GpsDatumSetOrigin(bad, std::nan(""), 0, 0));
    EXPECT_FALSE(std::isnan(GpsDatumLatitude(bad)));
}

TEST(GpsDatum, AgreesWithProjTopocentricFrame)
{
    if (!testsupport::haveProgram(QStringLiteral("cct")))
        GTEST_SKIP() << "cct not installed";
    // Origin and points given geodetically; PROJ turns them geocentric and into its
    // topocentric east-north-up frame.
    const double lon0 = 9.2, lat0 = 45.5, h0 = 150;
    const double pts[][3] = {{9.2, 45.5, 150}, {9.21, 45.505, 160}, {9.15, 45.48, 120}, {9.4, 45.7, 400}};
    QString input = QStringLiteral("%1 %2 %3\\n").arg(fixed(lon0, 9), fixed(lat0, 9), fixed(h0, 4));
    for (const auto &p : pts)
        input += QStringLiteral("%1 %2 %3\\n").arg(fixed(p[0], 9), fixed(p[1], 9), fixed(p[2], 4));
    QString out;
    ASSERT_EQ(testsupport::runCommand(
                  QStringLiteral("printf '%1' | cct -d 5 +proj=cart +ellps=WGS84").arg(input), &out),
              0);
    const std::vector<double> geo = numbersOf(out);
    ASSERT_EQ(geo.size(), 4 * (1 + std::size(pts)));
    const double X0 = geo[0], Y0 = geo[1], Z0 = geo[2];

    QString geoInput;
    for (std::size_t i = 1; i <= std::size(pts); ++i)
        geoInput += QStringLiteral("%1 %2 %3\\n").arg(fixed(geo[4 * i], 5), fixed(geo[4 * i + 1], 5), fixed(geo[4 * i + 2], 5));
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("printf '%1' | cct -d 5 +proj=topocentric +ellps=WGS84 "
                                                     "+X_0=%2 +Y_0=%3 +Z_0=%4")
                                          .arg(geoInput, fixed(X0, 5), fixed(Y0, 5), fixed(Z0, 5)),
                                      &out),
              0);
    const std::vector<double> enu = numbersOf(out);
    ASSERT_EQ(enu.size(), 4 * std::size(pts));

    TGPSDatum d;
    ASSERT_TRUE(GpsDatumSetOrigin(d, X0, Y0, Z0));
    EXPECT_NEAR(GpsDatumLatitude(d) * 180 / kPi, lat0, 1e-9);
    EXPECT_NEAR(GpsDatumLongitude(d) * 180 / kPi, lon0, 1e-9);
    const double R = GpsDatumNormalRadius(d);
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        const double X = geo[4 * (i + 1)], Y = geo[4 * (i + 1) + 1], Z = geo[4 * (i + 1) + 2];
        double e, n, h;
        GpsGeocentricToLocal(d, e, n, h, X - X0, Y - Y0, Z - Z0);
        EXPECT_NEAR(e, enu[4 * i], 1e-3) << i;
        EXPECT_NEAR(n, enu[4 * i + 1], 1e-3) << i;
        // Our elevation keeps the earth-curvature drop added back.
        EXPECT_NEAR(h - (e * e + n * n) / (2 * R), enu[4 * i + 2], 1e-3) << i;
    }
}
