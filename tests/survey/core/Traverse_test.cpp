#include "survey/core/Traverse.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "stations_fixture.h"
#include "support/core/testsupport.h"
#include "survey/core/StationList.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace survey;
using foundation::FloatToText3;
using foundation::FloatToText5;
using foundation::TextToFloat;

namespace {

struct TRowIn {
    const char *vertex;
    double bd, br, fd, fr, bdz, fdz;
};

void setRows(TTraverse &t, const std::vector<TRowIn> &rows)
{
    t.Clear();
    for (const TRowIn &in : rows) {
        const int at = t.InsertRowAfter(t.VertexCount());
        TVERTPOLIGGrid r;
        r.number = at;
        r.vertex = QString::fromLatin1(in.vertex);
        r.backDistance = in.bd;
        r.backReading = in.br;
        r.forwardDistance = in.fd;
        r.forwardReading = in.fr;
        r.backDZ = in.bdz;
        r.forwardDZ = in.fdz;
        t.SetRow(at, r);
    }
}

// A square of 100 m sides walked counter-clockwise from (0, 0) eastwards, each station oriented
// to 0, so each reading is the direction's azimuth; every vertex angle is 100 gon plus `extra`.
TTraverse square(double extra)
{
    TTraverse t;
    setRows(t, {{"A", 0, 0, 100, 100, 0, 0},
                {"B", 100, 300, 100, extra, 0, 0},
                {"C", 100, 200, 100, 300 + extra, 0, 0},
                {"D", 100, 100, 100, 200 + extra, 0, 0},
                {"A", 100, 400 - extra, 0, 0, 0, 0}});
    return t;
}

QString python()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (testsupport::runCommand(candidate + QStringLiteral(" -c 'import numpy' 2>/dev/null")) == 0)
            return candidate;
    return {};
}

struct TCheckCase {
    QString name;
    TTraverse traverse;
    double e = 0, dE = 0, dN = 0, dz = 0;
    std::vector<TTraversePoint> expected, truth;
};

TTraverseEnd endOf(const QStringList &f)
{
    TTraverseEnd e;
    e.E = f[1].toDouble();
    e.N = f[2].toDouble();
    e.Q = f[3].toDouble();
    e.azimuth = f[4].toDouble();
    e.fromPoint = f[5] == QLatin1String("1");
    e.orE = f[6].toDouble();
    e.orN = f[7].toDouble();
    e.reading = f[8].toDouble();
    return e;
}

// The cases the check script writes, computed there from the same rows without the program.
QList<TCheckCase> readCheckCases(const QString &file)
{
    QList<TCheckCase> cases;
    std::vector<TRowIn> rows;
    std::vector<QByteArray> names;
    const QStringList lines = QString::fromLatin1(testsupport::readBytes(file)).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList f = line.split(' ');
        if (f[0] == QLatin1String("case")) {
            cases.append(TCheckCase{});
            cases.last().name = f[1];
            rows.clear();
            names.clear();
            names.reserve(64);
        } else if (f[0] == QLatin1String("switches")) {
            cases.last().traverse.compensation = {f[1] == "1", f[2] == "1", f[3] == "1"};
        } else if (f[0] == QLatin1String("start")) {
            cases.last().traverse.start = endOf(f);
        } else if (f[0] == QLatin1String("end")) {
            cases.last().traverse.end = endOf(f);
        } else if (f[0] == QLatin1String("row")) {
            names.push_back(f[1].toLatin1());
            rows.push_back({names.back().constData(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble(),
                            f[6].toDouble(), f[7].toDouble()});
        } else if (f[0] == QLatin1String("expect")) {
            setRows(cases.last().traverse, rows);
            cases.last().e = f[1].toDouble();
            cases.last().dE = f[2].toDouble();
            cases.last().dN = f[3].toDouble();
            cases.last().dz = f[4].toDouble();
        } else if (f[0] == QLatin1String("point")) {
            cases.last().expected.push_back({f[2].toDouble(), f[3].toDouble(), f[4].toDouble()});
        } else if (f[0] == QLatin1String("truth")) {
            cases.last().truth.push_back({f[2].toDouble(), f[3].toDouble(), f[4].toDouble()});
        }
    }
    return cases;
}

} // namespace

// The closed and open synthetic traverses (noisy and exact readings) and the 19-leg field
// traverse of a recorder file (Trav_19leg.rw5 of the Total Open Station test files, GPL-3.0,
// ../shared/testdata/recorders/COPYING.totalopenstation), each computed by a numpy script from
// the same rows: the program agrees within 1 mm and 0.00001 gon, and exact readings give back
// the true vertices within 1 mm.
TEST(TTraverseCompute, AgreesWithTheIndependentScript)
{
    const QString py = python();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-numpy is not installed";
    QTemporaryDir dir;
    const QString script = testsupport::dataPath(QStringLiteral("survey/traverse_check.py"));
    const QString rw5 = testsupport::sharedDataPath(QStringLiteral("recorders/carlson_rw5/Trav_19leg.rw5"));
    const bool haveRw5 = QFile::exists(rw5);
    ASSERT_EQ(testsupport::runCommand(py + QStringLiteral(" '%1' '%2' %3").arg(script, dir.path(),
                                                                             haveRw5 ? "'" + rw5 + "'" : QString())),
              0);
    QList<TCheckCase> cases = readCheckCases(dir.filePath(QStringLiteral("traverses.txt")));
    ASSERT_EQ(cases.size(), haveRw5 ? 5 : 4);
    for (TCheckCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TTraverse &t = c.traverse;
        ASSERT_TRUE(t.ComputeTraverse());
        EXPECT_NEAR(t.ErrorAng(), c.e, 0.00001);
        EXPECT_NEAR(t.ErrorE(), c.dE, 0.001);
        EXPECT_NEAR(t.ErrorN(), c.dN, 0.001);
        EXPECT_NEAR(t.ErrorQuota(), c.dz, 0.001);
        EXPECT_NEAR(t.ErrorLinear(), std::hypot(c.dE, c.dN), 0.001);
        ASSERT_EQ(static_cast<int>(c.expected.size()), t.VertexCount());
        for (int i = 1; i <= t.VertexCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(t.Point(i).E, c.expected[i - 1].E, 0.001);
            EXPECT_NEAR(t.Point(i).N, c.expected[i - 1].N, 0.001);
            EXPECT_NEAR(t.Point(i).Q, c.expected[i - 1].Q, 0.001);
            if (c.name.endsWith(QLatin1String("exact"))) {
                EXPECT_NEAR(t.Point(i).E, c.truth[i - 1].E, 0.001);
                EXPECT_NEAR(t.Point(i).N, c.truth[i - 1].N, 0.001);
                EXPECT_NEAR(t.Point(i).Q, c.truth[i - 1].Q, 0.001);
            }
        }
        if (c.name.endsWith(QLatin1String("noisy"))) { // the noise really shows in the misclosures
            EXPECT_GT(std::fabs(c.e), 1e-4);
        }
    }
}

TEST(TTraverseCompute, SquareClosesAndAnAngularErrorIsSpreadOverTheLegs)
{
    TTraverse exact = square(0.0);
    exact.compensation = {true, true, true};
    ASSERT_TRUE(exact.ComputeTraverse());
    EXPECT_TRUE(exact.IsClosedTraverse());
    EXPECT_NEAR(exact.ErrorAng(), 0.0, 1e-9);
    const TTraversePoint corners[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(exact.Point(i).E, corners[i - 1].E, 1e-6) << i;
        EXPECT_NEAR(exact.Point(i).N, corners[i - 1].N, 1e-6) << i;
    }

    // Each angle 0.001 gon too large: e = 0.004, k = 3, leg j turned back by (j - 1) * 0.004 / 3
    // (only the angular switch, so nothing else moves the points).
    TTraverse t = square(0.001);
    t.compensation = {true, false, false};
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_NEAR(t.ErrorAng(), 0.004, 1e-9);
    EXPECT_EQ(t.Cell(1, tvcVertexAngle), QStringLiteral("100.00100"));
    // Leg 2 arrives 0.001 gon past north and is turned back by 0.004 / 3; leg 3 arrives 0.002 past
    // west and is turned back by 0.008 / 3.
    const double gon = std::numbers::pi / 200.0;
    const double leg2 = (0.001 - 0.004 / 3) * gon, leg3 = (300.002 - 0.008 / 3) * gon;
    EXPECT_NEAR(t.Point(2).E, 100.0, 1e-9);
    EXPECT_NEAR(t.Point(3).E, 100.0 + 100.0 * std::sin(leg2), 1e-9);
    EXPECT_NEAR(t.Point(3).N, 100.0 * std::cos(leg2), 1e-9);
    EXPECT_NEAR(t.Point(4).E, t.Point(3).E + 100.0 * std::sin(leg3), 1e-9);
}

TEST(TTraverseCompute, OpenTraverseWithThreeVerticesTurnsOnlyTheSecondLeg)
{
    // A(0,0) -> B(0,100) -> C(100,100); orientation 0 at A and C; end reading on B is 300 gon.
    TTraverse t;
    setRows(t, {{"A", 0, 0, 100, 0, 0, 1}, {"B", 100, 200, 100, 100.004, -1, 2}, {"C", 100, 300, 0, 0, -2, 0}});
    t.start = {0, 0, 10, 0, false, "OrigA", 0, 0, 0};
    t.end = {100, 100, 13, 0, false, "OrigB", 0, 0, 0};
    t.compensation = {true, false, false};
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_EQ(t.StateText(), QStringLiteral("Poligonale aperta"));
    // The last row's azimuth is the computed back direction C -> B.
    EXPECT_NEAR(TextToFloat(t.Cell(3, tvcAzimuth)), 300.004, 1e-5);
    EXPECT_NEAR(t.ErrorAng(), 0.004, 1e-5);
    EXPECT_NEAR(t.Point(2).E, 0.0, 1e-9);
    EXPECT_NEAR(t.Point(2).N, 100.0, 1e-9);
    EXPECT_NEAR(t.Point(3).N, 100.0 + 100.0 * std::cos((100.004 - 0.002) * std::numbers::pi / 200.0), 1e-9);
    EXPECT_NEAR(t.Point(3).Q, 13.0, 1e-9); // (1 + 1) / 2 + (2 + 2) / 2 on 10
}

TEST(TTraverseCompute, LinearSwitchPutsTheLastVertexOnTheEndConstraint)
{
    TTraverse t;
    setRows(t, {{"A", 0, 0, 100, 0, 0, 0}, {"B", 100, 200, 100, 100, 0, 0}, {"C", 100, 300, 0, 0, 0, 0}});
    t.end = {100.3, 99.8, 0.25, 0, false, "OrigB", 0, 0, 0};
    t.compensation = {false, true, true};
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_NEAR(t.Point(3).E, 100.3, 1e-9);
    EXPECT_NEAR(t.Point(3).N, 99.8, 1e-9);
    EXPECT_NEAR(t.Point(3).Q, 0.25, 1e-9);
    EXPECT_NEAR(t.ErrorLinear(), std::hypot(0.3, 0.2), 0.0005); // shown to the millimetre
    EXPECT_NEAR(t.Point(2).E, 0.15, 1e-9); // half the correction half way
    t.compensation = {false, false, false};
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_NEAR(t.Point(3).E, 100.0, 1e-9); // the end floats
    EXPECT_EQ(t.ErrorLinear(), 0.0);
}

// An open traverse whose observed end direction lies across north from the computed one: the
// misclosure is the small turn between them, not a difference near 400.
TEST(TTraverseCompute, OpenAngularMisclosureAcrossNorthIsReduced)
{
    struct {
        double endOrientation, expected;
    } cases[] = {{0.003, 0.003}, {399.997, -0.003}, {0.0, 0.0}};
    for (const auto &c : cases) {
        TTraverse t;
        // Southwards A(0,200) -> B(0,100) -> C(0,0): the back direction at C is north, observed
        // with the end orientation 0 as 400 - endOrientation.
        setRows(t, {{"A", 0, 0, 100, 200, 0, 0}, {"B", 100, 0, 100, 200, 0, 0}, {"C", 100, 400 - c.endOrientation, 0, 0, 0, 0}});
        t.start.N = 200;
        t.compensation = {true, false, false};
        ASSERT_TRUE(t.ComputeTraverse());
        EXPECT_NEAR(t.ErrorAng(), c.expected, 1e-5) << c.endOrientation;
    }
}

TEST(TTraverseCompute, BackDistanceOfOneCentimetreCountsAsMissing)
{
    struct {
        double backDistance;
        double legLength, height;
    } cases[] = {{0.01, 100.0, 1.0}, {0.011, (0.011 + 100.0) / 2.0, (1.0 - 3.0) / 2.0}, {0.0, 100.0, 1.0}};
    for (const auto &c : cases) {
        TTraverse t;
        setRows(t, {{"A", 0, 0, 100, 0, 0, 1}, {"B", c.backDistance, 200, 100, 200, 3, 0}, {"C", 0, 0, 0, 0, 0, 0}});
        ASSERT_TRUE(t.ComputeTraverse());
        EXPECT_NEAR(t.CumulativeLength(2), c.legLength, 1e-9) << c.backDistance;
        EXPECT_NEAR(t.Point(2).Q, c.height, 1e-9) << c.backDistance;
    }
}

TEST(TTraverseCompute, ClosureComparesTrimmedNamesWithCase)
{
    struct {
        const char *first, *last;
        bool closed;
    } cases[] = {{"S1", "S1", true}, {" S1 ", "S1  ", true}, {"S1", "s1", false}, {"S1", "S2", false}};
    for (const auto &c : cases) {
        TTraverse t;
        setRows(t, {{c.first, 0, 0, 100, 0, 0, 0}, {"X", 100, 200, 100, 100, 0, 0}, {"Y", 100, 300, 100, 100, 0, 0},
                    {c.last, 100, 0, 0, 0, 0, 0}});
        EXPECT_EQ(t.IsClosedTraverse(), c.closed) << c.first << "|" << c.last;
        EXPECT_EQ(t.DistinctVertices(), c.closed ? 3 : 4);
    }
}

TEST(TTraverseCompute, TooFewRowsOrNoLengthFailAndKeepThePreviousCoordinates)
{
    TTraverse t = square(0.0);
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_EQ(t.StateText(), QStringLiteral("Poligonale chiusa"));
    const TTraversePoint before = t.Point(3);
    t.DeleteRows(3, 5);
    EXPECT_FALSE(t.ComputeTraverse());
    EXPECT_EQ(t.StateText(), QStringLiteral("Numero Vertici inferiori a tre"));
    EXPECT_EQ(t.Point(3).E, before.E);

    TTraverse flat;
    setRows(flat, {{"A", 0, 0, 0.004, 0, 0, 0}, {"B", 0, 0, 0.004, 0, 0, 0}, {"C", 0, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(flat.ComputeTraverse());
    EXPECT_FALSE(flat.HasCoordinates());
    // Unreadable cells count as 0.
    setRows(flat, {{"A", 0, 0, 10, 0, 0, 0}, {"B", 0, 0, 10, 0, 0, 0}, {"C", 0, 0, 0, 0, 0, 0}});
    flat.SetCell(1, tvcForwardReading, QStringLiteral("abc"));
    EXPECT_TRUE(flat.ComputeTraverse());
    EXPECT_NEAR(flat.Point(2).N, 10.0, 1e-9);
}

TEST(TTraverseCompute, OrientationFromAPointIsTheAzimuthLessTheReading)
{
    struct {
        double orE, orN, reading, expected;
    } cases[] = {
        {100, 100, 10, 40},        // azimuth 50
        {0, -100, 300, 300},       // 200 - 300 = -100 -> +400
        {0, 100, 0.000004, 0},     // within the tolerance of 0
        {0, 0, 30, std::fmod(foundation::AzimuthGon(0, 0, 0, 0) + 370, 400)}, // coincident points
    };
    for (const auto &c : cases) {
        TTraverse t;
        setRows(t, {{"A", 0, 0, 100, 0, 0, 0}, {"B", 100, 200, 100, 200, 0, 0}, {"C", 100, 0, 0, 0, 0, 0}});
        t.start.fromPoint = true;
        t.start.orE = c.orE;
        t.start.orN = c.orN;
        t.start.reading = c.reading;
        ASSERT_TRUE(t.ComputeTraverse());
        EXPECT_NEAR(t.start.azimuth, c.expected, 1e-9) << c.orE << "," << c.orN;
    }
}

TEST(TTraverseCompute, NearestVertexIsChosenBySumOfDifferences)
{
    // A(3,0) -> B(2,2) -> C(10,10)
    TTraverse t;
    setRows(t, {{"A", 0, 0, std::hypot(1.0, 2.0), foundation::AzimuthGon(3, 0, 2, 2), 0, 0},
                {"B", 0, 0, std::hypot(8.0, 8.0), 50, 0, 0},
                {"C", 0, 0, 0, 0, 0, 0}});
    t.start.E = 3;
    EXPECT_EQ(t.NearestVertex(0, 0), 0); // nothing computed yet
    ASSERT_TRUE(t.ComputeTraverse());
    ASSERT_NEAR(t.Point(2).E, 2.0, 1e-4);
    ASSERT_NEAR(t.Point(2).N, 2.0, 1e-4);
    // From (0, 0) the sums are 3 and 4: A, although B is nearer.
    EXPECT_EQ(t.NearestVertex(0, 0), 1);
    EXPECT_EQ(t.NearestVertex(2.1, 2.5), 2);
}
