/*
 * Checks the traverse from its rows of back and forward measurements to coordinates, misclosures,
 * stored file, listing, stations and drawing. Most tests fill a TTraverse through setRows, set its
 * start, end and compensation switches, and then compute, since the results depend on all of
 * these. Expected values come from small figures worked out by hand, from a numpy script that
 * computes the same rows independently, or from golden files. Rows and points are numbered from 1,
 * angles are in gon and lengths in metres. The later tests use a temporary project on disk, so
 * that what was saved is read back by fresh objects.
 */
#include "survey/core/Traverse.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "stations_fixture.h"
#include "support/core/RecordingKelvast.h"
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

// The fields are the back distance and reading, the forward distance and reading, then the back
// and forward height differences. The vertex is a borrowed pointer, so its text must live until
// setRows has copied it into a QString.
struct TRowIn {
    const char *vertex;
    double bd, br, fd, fr, bdz, fdz;
};

// Replaces the rows already there. Inserting after the current count appends, and the returned
// index is used both as the row's number and as the place to store it.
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
    // The angle at A is split over two rows, the forward reading in the first and the back reading
    // in the last: 100 - (400 - extra) + 400 = 100 + extra. At B it is extra - 300 + 400, the same
    // value, so the four angles together are 4 * extra too large.
    setRows(t, {{"A", 0, 0, 100, 100, 0, 0},
                {"B", 100, 300, 100, extra, 0, 0},
                {"C", 100, 200, 100, 300 + extra, 0, 0},
                {"D", 100, 100, 100, 200 + extra, 0, 0},
                {"A", 100, 400 - extra, 0, 0, 0, 0}});
    return t;
}

// Takes the first interpreter that can really import numpy, the system's own before the one found
// through PATH. An empty result tells the caller to skip the test instead of failing it.
QString numpyPython()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (testsupport::runCommand(candidate + QStringLiteral(" -c 'import numpy' 2>/dev/null")) == 0)
            return candidate;
    return {};
}

// The expected points are what the script computed from the rows, the truth is where the vertices
// really lie. The two agree only when the readings carry no noise, so the truth is compared in the
// exact cases alone.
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
    // A case line opens a new entry and the other tags fill the last one, so it has to come first
    // in its block. The rows are gathered until the expect line hands them to setRows, which means
    // every row line must precede it.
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
            // The row keeps a pointer to bytes owned by names, so names may be cleared only after
            // setRows has copied them, as happens at the next case line.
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
    const QString py = numpyPython();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-numpy is not installed";
    QTemporaryDir dir;
    const QString script = testsupport::dataPath(QStringLiteral("survey/traverse_check.py"));
    const QString rw5 = testsupport::sharedDataPath(QStringLiteral("recorders/carlson_rw5/Trav_19leg.rw5"));
    const bool haveRw5 = QFile::exists(rw5);
    // The recorder file is passed, in shell quotes, only if it exists; the script then writes five
    // cases instead of four. Its exit code must be 0 before the output is trusted.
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
        // An ASSERT, because the loop below indexes the expected points by the program's vertex
        // count. Point counts from 1 and the vector from 0, hence i - 1.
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
    // The first row's angle uses the back reading of the last row, 399.999: 100 - 399.999 + 400 =
    // 100.001, shown with five decimals.
    EXPECT_EQ(t.Cell(1, tvcVertexAngle), QStringLiteral("100.00100"));
    // Leg 2 arrives 0.001 gon past north and is turned back by 0.004 / 3; leg 3 arrives 0.002 past
    // west and is turned back by 0.008 / 3.
    const double gon = std::numbers::pi / 200.0;
    const double leg2 = (0.001 - 0.004 / 3) * gon, leg3 = (300.002 - 0.008 / 3) * gon;
    // Leg 1 has the factor j - 1 = 0 and gets no correction, so B stays exactly 100 m east.
    EXPECT_NEAR(t.Point(2).E, 100.0, 1e-9);
    EXPECT_NEAR(t.Point(3).E, 100.0 + 100.0 * std::sin(leg2), 1e-9);
    EXPECT_NEAR(t.Point(3).N, 100.0 * std::cos(leg2), 1e-9);
    EXPECT_NEAR(t.Point(4).E, t.Point(3).E + 100.0 * std::sin(leg3), 1e-9);
}

TEST(TTraverseCompute, OpenTraverseWithThreeVerticesTurnsOnlyTheSecondLeg)
{
    // A(0,0) -> B(0,100) -> C(100,100); orientation 0 at A and C; end reading on B is 300 gon.
    TTraverse t;
    // The back height differences have the opposite sign of the forward ones, so a leg's rise is
    // (forward - back) / 2: (1 + 1) / 2 = 1 for the first and (2 + 2) / 2 = 2 for the second.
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
    // The misclosure is 300.004 - 300 = 0.004. With three vertices half of it falls on the second
    // leg, which goes out at 100.002, and the first leg keeps its direction.
    EXPECT_NEAR(t.Point(3).N, 100.0 + 100.0 * std::cos((100.004 - 0.002) * std::numbers::pi / 200.0), 1e-9);
    EXPECT_NEAR(t.Point(3).Q, 13.0, 1e-9); // (1 + 1) / 2 + (2 + 2) / 2 on 10
}

TEST(TTraverseCompute, LinearSwitchPutsTheLastVertexOnTheEndConstraint)
{
    TTraverse t;
    setRows(t, {{"A", 0, 0, 100, 0, 0, 0}, {"B", 100, 200, 100, 100, 0, 0}, {"C", 100, 300, 0, 0, 0, 0}});
    // The rows alone lead to C (100, 100, 0), so this end asks for corrections of 0.3 in E, -0.2
    // in N and 0.25 in height.
    t.end = {100.3, 99.8, 0.25, 0, false, "OrigB", 0, 0, 0};
    t.compensation = {false, true, true};
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_NEAR(t.Point(3).E, 100.3, 1e-9);
    EXPECT_NEAR(t.Point(3).N, 99.8, 1e-9);
    EXPECT_NEAR(t.Point(3).Q, 0.25, 1e-9);
    EXPECT_NEAR(t.ErrorLinear(), std::hypot(0.3, 0.2), 0.0005); // shown to the millimetre
    // The correction grows with the length walked: B lies at 100 of 200 m and takes 0.3 / 2 =
    // 0.15.
    EXPECT_NEAR(t.Point(2).E, 0.15, 1e-9); // half the correction half way
    // The same traverse computed again with the switches off must not keep anything of the first
    // result: C returns to its uncorrected place and no linear error is reported against the end.
    t.compensation = {false, false, false};
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_NEAR(t.Point(3).E, 100.0, 1e-9); // the end floats
    EXPECT_EQ(t.ErrorLinear(), 0.0);
}

// An open traverse whose observed end direction lies across north from the computed one: the
// misclosure is the small turn between them, not a difference near 400.
TEST(TTraverseCompute, OpenAngularMisclosureAcrossNorthIsReduced)
{
    // With 0.003 the computed back direction is 0 and the observed one 399.997; the difference
    // -399.997 is brought to 0.003. With 399.997 the observed one is 0.003 and the result -0.003.
    // The last case compares 0 with a reading of 400, which is the same direction.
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
    // At 0.01 the back measurement is dropped whole, its height difference too: length 100, height
    // 1. At 0.011 both sides are averaged: length 50.0055, height (1 - 3) / 2 = -1. The odd back
    // height of 3 is there to make the two results differ clearly.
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
        // When the first and last names match, they are one vertex written in two rows, so four
        // rows hold three distinct vertices.
        EXPECT_EQ(t.DistinctVertices(), c.closed ? 3 : 4);
    }
}

TEST(TTraverseCompute, TooFewRowsOrNoLengthFailAndKeepThePreviousCoordinates)
{
    TTraverse t = square(0.0);
    ASSERT_TRUE(t.ComputeTraverse());
    EXPECT_EQ(t.StateText(), QStringLiteral("Poligonale chiusa"));
    const TTraversePoint before = t.Point(3);
    // Both ends of the range are deleted, which leaves A and B, one row too few to compute.
    t.DeleteRows(3, 5);
    EXPECT_FALSE(t.ComputeTraverse());
    EXPECT_EQ(t.StateText(), QStringLiteral("Numero Vertici inferiori a tre"));
    // Point(3) still answers from the earlier computation although there are only two rows now.
    // Code that calls Point must therefore rely on the result of ComputeTraverse and not on the
    // presence of coordinates.
    EXPECT_EQ(t.Point(3).E, before.E);

    TTraverse flat;
    // Forward distances of 4 mm with no back distance count as no length at all, so the
    // computation fails and no coordinates appear.
    setRows(flat, {{"A", 0, 0, 0.004, 0, 0, 0}, {"B", 0, 0, 0.004, 0, 0, 0}, {"C", 0, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(flat.ComputeTraverse());
    EXPECT_FALSE(flat.HasCoordinates());
    // Unreadable cells count as 0.
    setRows(flat, {{"A", 0, 0, 10, 0, 0, 0}, {"B", 0, 0, 10, 0, 0, 0}, {"C", 0, 0, 0, 0, 0, 0}});
    flat.SetCell(1, tvcForwardReading, QStringLiteral("abc"));
    EXPECT_TRUE(flat.ComputeTraverse());
    // The unreadable reading counts as 0, which is north, so B lies 10 m north of A.
    EXPECT_NEAR(flat.Point(2).N, 10.0, 1e-9);
}

TEST(TTraverseCompute, OrientationFromAPointIsTheAzimuthLessTheReading)
{
    // The third case gives -0.000004, which must become 0 and not 399.999996. For coincident
    // points the expected value is taken from AzimuthGon itself, less 30 and brought into 0 to
    // 400, so the test does not fix what that function returns there.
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
        // ComputeTraverse writes the orientation it derived from the point back into
        // start.azimuth.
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
    // The sum of the E and N differences is 3 + 0 for A and 2 + 2 for B, while the straight
    // distances are 3 and about 2.83. The two measures choose differently here, which is the
    // reason for this figure.
    ASSERT_NEAR(t.Point(2).N, 2.0, 1e-4);
    // From (0, 0) the sums are 3 and 4: A, although B is nearer.
    EXPECT_EQ(t.NearestVertex(0, 0), 1);
    EXPECT_EQ(t.NearestVertex(2.1, 2.5), 2);
}

namespace {

// Adds a traverse file and a station list to the stations fixture. The error handler captures
// this, so the object must stay where it was built while the list is in use.
struct TTraverseProject : TStationsProject {
    QString file = path(QStringLiteral("RIL.POLTPG"));
    TStationList stations;

    void loadStations(const QList<TSt> &list)
    {
        // The station file must exist before the list is pointed at it and loaded. The error
        // handler is set first so that a message during loading is caught in errors.
        writeStations(list);
        stations.Host.error = [this](const QString &m) { errors << m; };
        stations.ResetForFile(stz);
        stations.LoadStations();
    }
    QStringList listing(const QString &title) const
    {
        // A new archive object is opened for each call, so a listing is found only if it was
        // really stored for this project.
        foundation::TListingArchive archive;
        archive.SetProject(file);
        archive.OpenArchive();
        return archive.ReadDocument(title);
    }
};

} // namespace

TEST(TTraverseSave, StationsTakeTheComputedPositionsAndOrientations)
{
    TTraverseProject p;
    // D is no station: it is skipped.
    p.loadStations({{"A", 1.5, 9, 9, 9, 50}, {"B", 1.5, 9, 9, 9, 50}, {"C", 1.5, 9, 9, 9, 50}, {"X"}});
    TTraverse t = square(0.0);
    t.start.Q = 100;
    t.compensation = {true, true, true};
    foundation::TBigIniFile file(p.file);
    // The traverse has not been computed yet: saving does that itself and then moves the stations.
    EXPECT_TRUE(t.SaveTraverse(file, QStringLiteral("P1"), &p.stations));
    // A second list reads the station file again, so the checks see what was written to disk and
    // not what the first list holds in memory.
    TStationList again;
    again.ResetForFile(p.stz);
    again.LoadStations();
    const struct {
        const char *name;
        double E, N;
    } expected[] = {{"A", 0, 0}, {"B", 100, 0}, {"C", 100, 100}};
    for (const auto &e : expected) {
        TSurveyStation s;
        ASSERT_TRUE(again.GetStationByName(QString::fromLatin1(e.name), s));
        EXPECT_NEAR(s.E, e.E, 0.0005) << e.name;
        EXPECT_NEAR(s.N, e.N, 0.0005) << e.name;
        EXPECT_NEAR(s.Q, 100.0, 0.0005) << e.name;
        EXPECT_NEAR(std::fmod(s.azimuth + 200.0, 400.0) - 200.0, 0.0, 0.00001) << e.name;
    }
    // Row 0 is no station, so four stations make a count of 5; D was not added as a new one.
    EXPECT_EQ(again.RowCount(), 5);
    EXPECT_FALSE(p.listing(TTraverse::ListingTitle(QStringLiteral("P1"))).isEmpty());
}

// A traverse that cannot be computed (rows deleted below three after a computation that worked)
// is still written whole, but neither moves the stations nor stores a listing.
TEST(TTraverseSave, UncomputableRowsAreKeptWithoutTouchingStationsOrListing)
{
    TTraverseProject p;
    p.loadStations({{"A", 1.5, 9, 9, 9, 50}, {"B", 1.5, 9, 9, 9, 50}});
    const QByteArray stzBefore = testsupport::readBytes(p.stz);
    TTraverse t = square(0.0);
    t.start.pointName = QStringLiteral("P9");
    // The linear switch differs from the angular one so that a mix-up between the stored keys
    // would show when the section is loaded again.
    t.compensation = {true, false, true};
    ASSERT_TRUE(t.ComputeTraverse());
    t.DeleteRows(3, 5);
    {
        foundation::TBigIniFile file(p.file);
        EXPECT_FALSE(t.SaveTraverse(file, QStringLiteral("P1"), &p.stations));
    }
    EXPECT_EQ(testsupport::readBytes(p.stz), stzBefore);
    EXPECT_TRUE(p.listing(TTraverse::ListingTitle(QStringLiteral("P1"))).isEmpty());
    foundation::TBigIniFile file(p.file);
    TTraverse back;
    back.Load(file, QStringLiteral("P1"));
    ASSERT_EQ(back.VertexCount(), 2);
    EXPECT_EQ(back.Cell(2, tvcVertex), QStringLiteral("B"));
    EXPECT_EQ(back.start.pointName, QStringLiteral("P9"));
    EXPECT_TRUE(back.compensation.angular);
    EXPECT_FALSE(back.compensation.linear);
}

TEST(TTraverseFile, SectionKeysInOrderAndTheFileComesBackByteForByte)
{
    QTemporaryDir dir;
    TTraverse t;
    setRows(t, {{"S1", 0, 0, 120.5, 33.3, 0, 1.25}, {"S2", 120.49, 233.31, 0, 0, -1.24, 0}});
    t.start = {1000.25, 2000.5, 10, 12.34567, true, "PT", 900, 2100, 0.5};
    t.end.Q = -3.5;
    t.compensation = {true, false, true};
    const QString a = dir.filePath("A.POLTPG"), b = dir.filePath("B.POLTPG");
    {
        foundation::TBigIniFile file(a);
        t.Save(file, QStringLiteral("Pol 1"));
    }
    const QStringList lines = QString::fromLatin1(testsupport::readBytes(a)).split(QStringLiteral("\r\n"));
    // Positive numbers of the two ends carry a leading blank where a negative one has its minus
    // sign, as Qb shows. The row cells have fixed decimals instead, three for lengths and heights
    // and five for angles, and their keys end in @ and the row number.
    const QStringList expectedHead = {
        "[VERTICI@Pol 1]", "CheckCompAng=1", "CheckCompLin=0", "CheckCompQuota=1",
        "Ea= 1.00025000000000E+0003", "Na= 2.00050000000000E+0003", "Qa= 1.00000000000000E+0001", "NomeOrA=PT",
        "AZa= 1.23456700000000E+0001", "CheckOrA=1", "OrEa= 9.00000000000000E+0002", "OrNa= 2.10000000000000E+0003",
        "AngoloMiraZa= 5.00000000000000E-0001", "Eb= 0.00000000000000E+0000", "Nb= 0.00000000000000E+0000",
        "Qb=-3.50000000000000E+0000", "NomeOrB=OrigB", "AZb= 0.00000000000000E+0000", "CheckOrB=0",
        "OrEb= 0.00000000000000E+0000", "OrNb= 0.00000000000000E+0000", "AngoloMiraZb= 0.00000000000000E+0000",
        "NUMERO=2", "No@1=1", "Vertice@1=S1", "Distanza Ind@1=0.000", "Lettura In@1=0.00000", "Distanza Av@1=120.500",
        "Lettura Av@1=33.30000", "Angolo Vertice@1=0.00000", "Azimut@1=0.00000", "Dislivello In@1=0.000",
        "Dislivello Av@1=1.250", "No@2=2", "Vertice@2=S2"};
    ASSERT_GE(lines.size(), expectedHead.size());
    // Only the head is compared literally; the remaining lines are covered by loading the file,
    // saving it to a second one and comparing the bytes.
    EXPECT_EQ(lines.mid(0, expectedHead.size()), expectedHead);
    {
        foundation::TBigIniFile in(a);
        TTraverse back;
        back.Load(in, QStringLiteral("Pol 1"));
        foundation::TBigIniFile out(b);
        back.Save(out, QStringLiteral("Pol 1"));
    }
    EXPECT_EQ(testsupport::readBytes(b), testsupport::readBytes(a));
}

TEST(TTraverseFile, MissingKeysReadAsDefaultsAndUnreadableCellsAsZero)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("A.POLTPG");
    testsupport::writeBytes(a, "[VERTICI@P]\r\nNUMERO=1\r\nVertice@1=S1\r\nDistanza Av@1=xyz\r\nEa=abc\r\n");
    foundation::TBigIniFile file(a);
    TTraverse t;
    // Loading must overwrite what the object held: the unreadable Ea turns this 5 into 0 instead
    // of leaving it.
    t.start.E = 5;
    t.Load(file, QStringLiteral("P"));
    ASSERT_EQ(t.VertexCount(), 1);
    EXPECT_EQ(t.start.E, 0.0);
    EXPECT_EQ(t.start.pointName, QStringLiteral("OrigA"));
    EXPECT_EQ(t.end.pointName, QStringLiteral("OrigB"));
    EXPECT_FALSE(t.compensation.angular);
    // A missing key gives the cell the text 0, whereas the unreadable xyz is checked through its
    // numeric value in GetRow.
    EXPECT_EQ(t.Cell(1, tvcBackReading), QStringLiteral("0"));
    EXPECT_EQ(t.GetRow(1).forwardDistance, 0.0);
    EXPECT_EQ(t.GetRow(1).vertex, QStringLiteral("S1"));
    EXPECT_EQ(t.GetRow(7).vertex, QString()); // outside the rows: zeroed
}

// The listing of a closed traverse with two compensations, against a golden file.
TEST(TTraverseListing, LinesAsTheGoldenFile)
{
    TTraverse t = square(0.001);
    t.start.Q = 50;
    // The orientation point (0, 10) lies due north of the start and is read at 0, so the
    // orientation is 0 and the square keeps its known position.
    t.start.fromPoint = true;
    t.start.orE = 0;
    t.start.orN = 10;
    t.start.reading = 0;
    t.compensation = {true, false, true};
    ASSERT_TRUE(t.ComputeTraverse());
    const QStringList lines = t.ListingLines(QStringLiteral("Anello"));
    const QString golden = testsupport::dataPath(QStringLiteral("survey/traverse_listing.txt"));
    const QStringList expected = QString::fromUtf8(testsupport::readBytes(golden)).split('\n');
    // Splitting a file that ends in a line break leaves an empty last element, so joining it again
    // restores that break. The listing needs its own added to match.
    EXPECT_EQ(lines.join('\n') + '\n', expected.join('\n'));
    EXPECT_EQ(TTraverse::ListingTitle(QStringLiteral("Anello")), QStringLiteral("CALCOLI POLIGONALE :Anello"));

    t.compensation = {};
    ASSERT_TRUE(t.ComputeTraverse());
    const QStringList plain = t.ListingLines(QStringLiteral("Anello"));
    EXPECT_TRUE(plain.contains(QStringLiteral("COMPENSAZIONI: Nessuna")));
    EXPECT_FALSE(plain.contains(QStringLiteral("Errori compensati")));
}

TEST(TTraverseSurvey, RowsFilledFromStationsAndReadingsWithHeights)
{
    TTraverseProject p;
    p.loadStations({{"S1", 1.5, 100, 200, 10, 5}, {"S2", 1.6, 0, 0, 0, 0}, {"S3", 1.4, 300, 400, 12, 7}});
    // S1 names its target in small letters, yet the first row must find it as S2. The closure
    // test, in contrast, tells S1 from s1.
    p.writeReadings("S1", {{"s2", 50, 100, 80, 1.5}});
    p.writeReadings("S2", {{"S1", 150, 90, 100, 1.3}, {"S3", 250, 110, 90, 1.2}});
    p.writeReadings("S3", {{"S2", 10, 101, 89.9, 2.0}, {"S1", 33, 100, 1, 1}});
    TReadingBook book;
    TTraverse::TReadingsOf readingsOf = [&](const TSurveyStation &s) {
        // The book has to be reset to the file and given its active station before the readings
        // can load. Row 0 is no reading, so the loop starts at 1 and ends below RowCount.
        book.ResetForFile(p.stz, &p.stations, false);
        book.SetActiveStation(s);
        book.LoadReadings();
        QList<TSurveyReading> out;
        for (int r = 1; r < book.RowCount(); ++r)
            out << book.GetReadingRow(r);
        return out;
    };
    TTraverse t;
    setRows(t, {{"S1", 9, 9, 9, 9, 9, 9}, {"S2", 9, 9, 9, 9, 9, 9}, {"S3", 9, 9, 9, 9, 9, 9}});
    // Both flags are set on purpose: filling from the survey takes position and orientation from
    // the end stations and must switch them off.
    t.start.fromPoint = t.end.fromPoint = true;
    QStringList missing;
    ASSERT_TRUE(t.ReadTraverseFromSurvey(p.stations, readingsOf, missing));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_FALSE(t.start.fromPoint);
    EXPECT_FALSE(t.end.fromPoint);
    EXPECT_EQ(t.start.E, 100.0);
    EXPECT_EQ(t.start.azimuth, 5.0);
    EXPECT_EQ(t.end.N, 400.0);
    EXPECT_EQ(t.end.Q, 12.0);
    const double g = std::numbers::pi / 200.0;
    const TVERTPOLIGGrid r2 = t.GetRow(2);
    EXPECT_EQ(t.Cell(2, tvcBackDistance), FloatToText3(std::sin(90 * g) * 100));
    EXPECT_EQ(r2.backReading, 150.0);
    // The height difference is the vertical part of the slope distance, less the prism height,
    // plus the instrument height: 100 * cos(90 gon) = 15.643, and 15.643 - 1.3 + 1.6 = 15.943.
    EXPECT_EQ(t.Cell(2, tvcBackDZ), FloatToText3(std::cos(90 * g) * 100 - 1.3 + 1.6));
    EXPECT_EQ(t.Cell(2, tvcForwardDZ), FloatToText3(std::cos(110 * g) * 90 - 1.2 + 1.6));
    EXPECT_EQ(r2.vertexAngle, 0.0);
    EXPECT_EQ(t.GetRow(1).backDistance, 0.0); // the first row has no back
    EXPECT_EQ(t.GetRow(1).forwardReading, 50.0);
    // S3 did read S1, at 33, but the last row has no next vertex, so that reading is not used.
    EXPECT_EQ(t.GetRow(3).forwardReading, 0.0); // the last row has no forward
    EXPECT_EQ(t.Cell(3, tvcBackDZ), FloatToText3(std::cos(101 * g) * 89.9 - 2.0 + 1.4));

    // A vertex that is no station gets zero measurements and is named, not another's readings.
    t.SetCell(2, tvcVertex, QStringLiteral("S9"));
    ASSERT_TRUE(t.ReadTraverseFromSurvey(p.stations, readingsOf, missing));
    EXPECT_EQ(missing, QStringList{QStringLiteral("S9")});
    EXPECT_EQ(t.GetRow(2).backDistance, 0.0);
    EXPECT_EQ(t.GetRow(2).forwardDZ, 0.0);
    EXPECT_EQ(t.GetRow(1).forwardDistance, 0.0); // S1 read nothing named S9

    TTraverse two;
    setRows(two, {{"S1", 9, 9, 9, 9, 9, 9}, {"S2", 9, 9, 9, 9, 9, 9}});
    EXPECT_FALSE(two.ReadTraverseFromSurvey(p.stations, readingsOf, missing));
    EXPECT_EQ(two.StateText(), QStringLiteral("Numero Vertici inferiori a tre "));
    // With two rows the call fails before anything is replaced, so the typed 9 is still there.
    EXPECT_EQ(two.GetRow(1).backDistance, 9.0);
}

// An open traverse with orientation points at both ends, drawn shifted by the roto-translation:
// legs on layer 16, end vertices as "VERTICE" on the code-3 layer, the middle one as "STAZIONE"
// on the code-1 layer, orientation lines on layer 12.
TEST(TTraverseDrawing, OneGroupWithLegsSymbolsAndOrientationLines)
{
    TTraverse t;
    setRows(t, {{"A", 0, 0, 100, 0, 0, 1}, {"B", 100, 200, 100, 100, -1, 2}, {"C", 100, 300, 0, 0, -2, 0}});
    // Both orientation points give 0: (0, 50) lies north of A and is read at 0, while (200, 100)
    // lies east of C at azimuth 100 and is read at 100.
    t.start = {0, 0, 10, 0, true, "OA", 0, 50, 0};
    t.end = {100, 100, 13, 0, true, "OB", 200, 100, 100};
    foundation::TMatriceRotoTrasla roto;
    roto.Eo = 1000;
    roto.No = 2000;
    TTraverseDrawSettings settings{11, 13, 2.5};
    testsupport::TRecordingKelvast cad;
    cad.RealDecimals = 3;
    EXPECT_EQ(t.DrawTraverse(cad, settings, roto, 7, false, false), 1);
    EXPECT_EQ(cad.Calls, QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("survey/traverse_draw.log"))))
                             .split('\n', Qt::SkipEmptyParts))
        << cad.Calls.join('\n').toStdString();

    // A traverse that does not compute leaves the drawing alone.
    t.DeleteRows(2, 3);
    cad.Calls.clear();
    // When nothing can be computed the call hands back the 5 it was given, and the log, cleared
    // just before, must stay empty.
    EXPECT_EQ(t.DrawTraverse(cad, settings, roto, 5, true, false), 5);
    EXPECT_TRUE(cad.Calls.isEmpty());
}

TEST(TTraverseDrawing, SettingsComeFromTheProjectTop)
{
    TStationsProject p;
    p.setTop(QStringLiteral("PLANIMETRIE"), QStringLiteral("SCALA@"), QStringLiteral("500"));
    const TTraverseDrawSettings s = ReadTraverseDrawSettings(p.path(QStringLiteral("RIL.POLTPG")));
    EXPECT_EQ(s.stationLayer, 11); // the fixture's code 1
    EXPECT_EQ(s.vertexLayer, 13);
    EXPECT_DOUBLE_EQ(s.symbolScale, 1.0);
    // Without a project file the symbol scale falls back to 2.0, while the project's 500 gives
    // 1.0.
    EXPECT_DOUBLE_EQ(ReadTraverseDrawSettings(QString()).symbolScale, 2.0);
}
