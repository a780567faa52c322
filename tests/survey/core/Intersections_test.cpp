/*
 * Checks stations and points worked out from angles in gon, 400 to the circle: two sights from the
 * ends of a base, and three known points sighted from an unknown station. Expected results come
 * from plane figures whose coordinates are known beforehand. The resection tests share a helper
 * that turns a station and an orientation into readings; each test then alters those readings or
 * solves them as they are. The last test takes both its readings and its answer from a Python
 * script.
 */
#include "survey/core/Intersections.h"

#include "foundation/core/math_topo.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;

TEST(ForwardIntersection, PointsOnEitherSideAndTheFailures)
{
    // a1 and a2 lie between the base and each sight: (40, 60) is seen from (0, 0) at atan(60/40) =
    // 62.56659 gon and from (100, 0) at 50. Taking both from 400 mirrors the point to (40, -60).
    struct Case {
        double e1, n1, e2, n2, a1, a2;
        int code;
        double e, n;
    } cases[] = {
        {0, 0, 100, 0, 62.56659, 50, fwOk, 40, 60},
        {0, 0, 100, 0, 337.43341, 350, fwOk, 40, -60},
        {5, 5, 5, 5.0005, 50, 50, fwCoincident, 0, 0},
        {0, 0, 100, 0, 100, 100, fwBadData, 0, 0}, // parallel sights
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that a failed call still writes both outputs, since its cases
        // expect 0.
        double e = -1, n = -1;
        EXPECT_EQ(ForwardIntersection(c.e1, c.n1, c.e2, c.n2, c.a1, c.a2, e, n), c.code);
        EXPECT_NEAR(e, c.e, 1e-3);
        EXPECT_NEAR(n, c.n, 1e-3);
    }
    EXPECT_EQ(ForwardIntersectionMessage(fwCoincident), "Punti coincidenti");
    EXPECT_EQ(ForwardIntersectionMessage(fwBadData), "Dati non corretti");
}

TEST(Intersections, EachFailureCodeHasItsMessage)
{
    EXPECT_EQ(HansenMessage(-1), "Angoli non corretti");
    EXPECT_EQ(HansenMessage(-2), "Scelta dei punti non corretta");
    EXPECT_EQ(HansenMessage(-3), "Errore nella soluzione");
    EXPECT_EQ(SnelliusMessage(-1), "Angoli non corretti");
    EXPECT_EQ(SnelliusMessage(-2), "Scelta dei punti non corretta");
    double e, n;
    EXPECT_EQ(foundation::CassiniResection(0, 100, 100, 100, 100, 0, 0, 50, e, n), -1);
}

namespace {

// Station at (50, 50, axis 10), orientation 30: readings of P1 (0, 100), P2 (100, 100), P3 (100, 0).
void sightsFor(TResectionSight s[3], double orientation)
{
    const double pts[3][2] = {{0, 100}, {100, 100}, {100, 0}};
    for (int i = 0; i < 3; ++i) {
        s[i].E = pts[i][0];
        s[i].N = pts[i][1];
        // Point height 8.5 plus target height 1.5 is 10, and a zenith of 100 gon is a level sight,
        // so the station axis must come out at 10 and the slope distance equals the plan distance.
        s[i].Q = 8.5;
        s[i].targetHeight = 1.5;
        s[i].zenith = 100.0;
        s[i].slopeDistance = std::hypot(pts[i][0] - 50, pts[i][1] - 50);
        // The azimuths are 350, 50 and 150. Normalizing keeps readings within the circle: with
        // orientation 80, P2 gives 50 - 80 = -30, which becomes 370.
        s[i].Hz = foundation::NormalizeGon(foundation::AzimuthGon(50, 50, pts[i][0], pts[i][1]) - orientation);
    }
}

} // namespace

TEST(ResectStationFromSights, SequenceAcrossTheZeroOfTheCircle)
{
    TResectionSight s[3];
    sightsFor(s, 0);
    // Made-up readings, so only the angles are checked: 20 - 390 + 400 = 30 and 60 - 20 = 40.
    s[0].Hz = 390;
    s[1].Hz = 20;
    s[2].Hz = 60;
    const TStationResection r = ResectStationFromSights(s);
    EXPECT_NEAR(r.alpha, 30, 1e-9);
    EXPECT_NEAR(r.beta, 40, 1e-9);

    // A real figure whose readings straddle 0: orientation 80 puts P1 at 270, P2 at 370, P3 at 70.
    sightsFor(s, 80);
    ASSERT_GT(s[0].Hz, 200);
    const TStationResection k = ResectStationFromSights(s);
    ASSERT_TRUE(k.solved);
    EXPECT_NEAR(k.E, 50, 1e-6);
    EXPECT_NEAR(k.N, 50, 1e-6);
    EXPECT_NEAR(k.Q, 10, 1e-6);
    EXPECT_NEAR(k.orientation, 80, 1e-6);
    EXPECT_NEAR(k.error, 0, 1e-6);
}

TEST(ResectStationFromSights, RefusedSequencesAndAMissingDistance)
{
    TResectionSight s[3];
    sightsFor(s, 0);
    TResectionSight zero[3] = {s[0], s[1], s[2]};
    zero[1].Hz = zero[0].Hz;
    EXPECT_FALSE(ResectStationFromSights(zero).solved);
    // P3 moves to 350 + 10 = 360, so the angles are 100 and 360 - 50 = 310, together 410.
    TResectionSight turn[3] = {s[0], s[1], s[2]};
    turn[2].Hz = turn[0].Hz + 10; // the two angles make more than a turn
    EXPECT_FALSE(ResectStationFromSights(turn).solved);

    // The angles alone fix the station. The mean must leave the zero out: counted in, it would
    // drop from 70.711 to 47.140.
    s[0].slopeDistance = 0;
    const TStationResection r = ResectStationFromSights(s);
    ASSERT_TRUE(r.solved);
    EXPECT_EQ(r.error, 0.0);
    EXPECT_NEAR(r.meanDistance, std::hypot(50, 50), 1e-6);
}

TEST(ResectStationFromSights, SyntheticStationComesBackWithinAMillimetre)
{
    QString python;
    // The first interpreter that can import numpy wins; with neither, the test is skipped, not
    // failed.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (python.isEmpty() && testsupport::runCommand(candidate + QStringLiteral(" -c 'import numpy' 2>/dev/null")) == 0)
            python = candidate;
    if (python.isEmpty())
        GTEST_SKIP() << "python3-numpy is not installed";
    QTemporaryDir dir;
    const QString script = testsupport::dataPath(QStringLiteral("survey/synthetic_survey.py"));
    ASSERT_EQ(testsupport::runCommand(python + QStringLiteral(" '%1' '%2'").arg(script, dir.path())), 0);
    const QStringList lines =
        QString::fromLatin1(testsupport::readBytes(dir.filePath("resection.txt"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    TResectionSight s[3];
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(' ');
        // Field 0 is passed over; the other seven fill the struct in its declaration order, so
        // reordering its members would break this.
        s[i] = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                f[5].toDouble(), f[6].toDouble(), f[7].toDouble()};
    }
    const QStringList t = lines[3].split(' ');
    const TStationResection r = ResectStationFromSights(s);
    ASSERT_TRUE(r.solved);
    EXPECT_NEAR(r.E, t[1].toDouble(), 0.001);
    EXPECT_NEAR(r.N, t[2].toDouble(), 0.001);
    EXPECT_NEAR(r.Q, t[3].toDouble(), 0.001);
    EXPECT_NEAR(r.orientation, t[4].toDouble(), 1e-4);
}
