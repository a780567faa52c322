/*
 * Follows a survey from readings to coordinates and drawings. Starting at an origin station, the
 * solver places and orients the others from pairs of readings taken in both directions;
 * ComputePointBook then turns the readings into points using those stations, so it depends on
 * their being solved first. The tests work out small networks whose coordinates can be checked by
 * hand, and look at the messages, the progress and the recorded drawing calls. A generated survey
 * with known coordinates runs through both steps at the end.
 */
#include "survey/core/StationNetwork.h"

#include "foundation/core/TOPOGTYPES.h"
#include "stations_fixture.h"
#include "support/core/RecordingKelvast.h"
#include "survey/core/PointBook.h"

#include <QFileInfo>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;
using TSt = TStationsProject::TSt;
using TRd = TStationsProject::TRd;

namespace {

// Holds the three books and one recording drawing target that bind() attaches to stations and
// readings. Information and error boxes go into the same list, so comparing boxes also shows that
// no other message appeared.
struct TNetworkFixture : TStationsProject {
    TStationList stations;
    TReadingBook readings;
    TPointBook points;
    testsupport::TRecordingKelvast cad;
    TNetworkHost host;
    QStringList boxes;

    TNetworkFixture()
    {
        host.information = [this](const QString &m) { boxes << m; };
        host.error = [this](const QString &m) { boxes << m; };
    }
    // The stations are loaded before the readings book is bound, because that book is given a
    // pointer to them. Both must therefore stay alive together, as members of one fixture.
    void bind(const QList<TSt> &list, bool draw = false)
    {
        writeStations(list);
        stations.ResetForFile(stz);
        stations.AttachCad(&cad);
        stations.LoadStations();
        readings.ResetForFile(stz, &stations, draw);
        readings.AttachCad(&cad);
    }
    TSurveyStation station(const QString &name) const
    {
        TSurveyStation s;
        stations.GetStationByName(name, s);
        return s;
    }
};

} // namespace

TEST(SolveStationNetwork, TwoStationsFromReciprocalReadings)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 100, 0}, {"S2", 1.6, 0, 0, 0, 0}});
    // A reading gives the target, horizontal angle, vertical angle, distance and target height. A
    // vertical angle of 100 is level, and a horizontal one of 100 lies a quarter turn clockwise
    // from north.
    f.writeReadings("S1", {{"S2", 100, 100, 100.00, 1.3}});
    f.writeReadings("S2", {{"S1", 250, 100, 100.02, 1.8}});
    // The third argument is the row of the origin station, whose own coordinates stay as they are.
    const TNetworkResult r = SolveStationNetwork(f.stations, f.readings, 1, f.host);
    EXPECT_TRUE(r.ran);
    const QStringList l = f.lines(f.stz);
    ASSERT_EQ(l.size(), 20);
    // The distance is the mean of 100.00 and 100.02, so E = 100.010. The height is 100 + 1.5 - 1.3
    // = 100.200, and the reverse reading agrees. The bearing back to S1 is 300 and was read as
    // 250, which leaves an orientation of 50.
    EXPECT_EQ(l.mid(15, 4), (QStringList{"100.010", "0.000", "100.200", "50.00000"}));
    EXPECT_EQ(l.mid(5, 4), (QStringList{"0.000", "0.000", "100.000", "0.00000"}));
    EXPECT_EQ(f.boxes, QStringList{"Calcolo eseguito Tutte le stazioni sono collegate"});
}

TEST(SolveStationNetwork, OneWayReadingLeavesTheStationUnlinked)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 100, 0}, {"S3", 1.5, 7, 7, 7, 7}});
    // S3 has no reading back to S1, and one direction is not enough to place it. It is reported as
    // unlinked and keeps its 7s.
    f.writeReadings("S1", {{"S3", 100, 100, 100}});
    const TNetworkResult r = SolveStationNetwork(f.stations, f.readings, 1, f.host);
    EXPECT_EQ(r.unlinked, QStringList{"S3"});
    EXPECT_EQ(f.boxes, QStringList{"Calcolo eseguito Stazioni non collegate =  S3"});
    EXPECT_EQ(f.station("S3").E, 7.0);
}

TEST(SolveStationNetwork, NoOriginComputesNothing)
{
    TNetworkFixture f;
    f.bind({{"S1"}});
    // Row 0 is the heading, not a station, so nothing is computed and the result says so.
    EXPECT_FALSE(SolveStationNetwork(f.stations, f.readings, 0, f.host).ran);
    EXPECT_EQ(f.boxes, QStringList{"-ERRORE - STAZIONE ORIGINE INESISTENTE"});
}

TEST(SolveStationNetwork, ChainIsSolvedFromTheValuesJustComputed)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 100, 0}, {"S2", 1.5, 0, 0, 0, 0}, {"S3", 1.5, 0, 0, 0, 0}});
    // S2 at (100, 0) oriented 50; S3 at (100, 100) oriented 0.
    f.writeReadings("S1", {{"S2", 100, 100, 100, 1.5}});
    // S3 depends on S2's new orientation: 50 + 350 is a full circle, so the sight points north
    // from (100, 0) to (100, 100). With S2's stored zeros it would land elsewhere.
    f.writeReadings("S2", {{"S1", 250, 100, 100, 1.5}, {"S3", 350, 100, 100, 1.5}});
    f.writeReadings("S3", {{"S2", 200, 100, 100, 1.5}});
    SolveStationNetwork(f.stations, f.readings, 1, f.host);
    const TSurveyStation s3 = f.station("S3");
    EXPECT_NEAR(s3.E, 100, 1e-3);
    EXPECT_NEAR(s3.N, 100, 1e-3);
    EXPECT_NEAR(s3.Q, 100, 1e-3);
    EXPECT_NEAR(s3.azimuth, 0, 1e-5);
}

TEST(SolveStationNetwork, StepWithoutLengthLeavesTheStationUnsolved)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 100, 0}, {"S2", 1.5, 5, 5, 5, 5}});
    // Two distances of zero give no direction between the stations. S2 must keep its old
    // coordinates and azimuth instead of taking values worked out from a step of no length.
    f.writeReadings("S1", {{"S2", 100, 100, 0.0}});
    f.writeReadings("S2", {{"S1", 100, 100, 0.0}});
    const TNetworkResult r = SolveStationNetwork(f.stations, f.readings, 1, f.host);
    EXPECT_EQ(r.unlinked, QStringList{"S2"});
    EXPECT_EQ(f.station("S2").E, 5.0);
    EXPECT_EQ(f.station("S2").azimuth, 5.0);
}

TEST(SolveStationNetwork, StationReachedTwiceInAPassIsQueuedOnceAndKeepsTheLaterComputation)
{
    TNetworkFixture f;
    // S1 reaches S2 and S3; both read S4, which reads both back, with S3 placing it 1 cm apart.
    f.bind({{"S1", 1.5, 0, 0, 0, 0}, {"S2"}, {"S3"}, {"S4"}});
    f.writeReadings("S1", {{"S2", 0, 100, 100, 1.5}, {"S3", 100, 100, 100, 1.5}});
    // By way of S2, which lies at (0, 100), S4 falls at (100, 100). By way of S3 at (100, 0) it
    // falls at (100, 100.02). The later result is kept as it is, without averaging the two.
    f.writeReadings("S2", {{"S1", 200, 100, 100, 1.5}, {"S4", 100, 100, 100, 1.5}});
    f.writeReadings("S3", {{"S1", 300, 100, 100, 1.5}, {"S4", 0, 100, 100.02, 1.5}});
    f.writeReadings("S4", {{"S2", 300, 100, 100, 1.5}, {"S3", 200, 100, 100.02, 1.5}});
    const TNetworkResult r = SolveStationNetwork(f.stations, f.readings, 1, f.host);
    EXPECT_TRUE(r.unlinked.isEmpty());
    const TSurveyStation s4 = f.station("S4");
    EXPECT_NEAR(s4.E, 100, 1e-6);
    EXPECT_NEAR(s4.N, 100.02, 1e-6);
}

TEST(ComputePointBook, RunningPairwiseMeanAndStationsKeepTheirCoordinates)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 0, 0}, {"S2", 1.5, 0, 0, 0, 0}, {"S3", 1.5, 0, 0, 0, 0}});
    f.points.ResetForFile(f.path("RIL.ENQ"), false);
    f.writeReadings("S1", {{"P", 100, 100, 10.00, 1.5}, {"S2", 0, 100, 50, 1.5}});
    f.writeReadings("S2", {{"P", 100, 100, 10.02, 1.5}});
    f.writeReadings("S3", {{"P", 100, 100, 10.09, 1.5, "PF", "chiodo"}});
    int fits = 0;
    // The steps left empty are skipped, and the one supplied must run exactly once.
    ComputePointBook(f.stations, f.readings, f.points, {{}, [&fits] { ++fits; }, {}, {}}, f.host);
    EXPECT_EQ(fits, 1);
    // Three stations and P. S2 was also sighted from S1, but that does not add a second row for
    // it.
    ASSERT_EQ(f.points.PointCount(), 4);
    const int p = f.points.RowOfPointName("P");
    // ((10.00 + 10.02) / 2 + 10.09) / 2, not the mean of the three (10.037)
    EXPECT_EQ(f.points.Cell(p, colE), "10.050");
    // Only the last of the three readings of P carries a code, and the point takes it.
    EXPECT_EQ(f.points.Cell(p, colCode), "PF");
    EXPECT_EQ(f.points.Cell(f.points.RowOfPointName("S2"), colE), "0.000");
    EXPECT_EQ(f.points.Cell(f.points.RowOfPointName("S2"), colCode), "ST");
}

// The book computed from the readings is drawn once, the whole book under one suspension of the
// sheet (as the points book's own redraw), after the computation's progress ended: its bar runs
// in thousandths to the end, at a bounded rate.
TEST(ComputePointBook, DrawsTheWholeBookOnceAfterTheProgressEnds)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 0, 0}});
    f.points.ResetForFile(f.path("RIL.ENQ"), false);
    f.points.AttachCad(&f.cad);
    f.points.SetLabelStyle(lsNode);
    QList<TRd> sights;
    // Distances grow by one per point, so no two of the 300 points coincide. With the station that
    // makes 301 nodes to draw.
    for (int i = 1; i <= 300; ++i)
        sights.append({QStringLiteral("P%1").arg(i), std::fmod(i * 1.3, 400.0), 100, 10.0 + i, 1.5});
    f.writeReadings("S1", sights);
    QList<int> bars;
    QStringList order;
    f.host.progress = [&](int position, int maximum) {
        bars << position;
        EXPECT_EQ(maximum, 1000);
    };
    TPointBookSteps steps;
    // Notes how many nodes have been drawn when the computation reports its end. Zero shows that
    // drawing waits for the draw step.
    steps.computed = [&] { order << "computed:" + QString::number(f.cad.CountOf("traccia_Nodo")); };
    steps.draw = [&] {
        order << "draw";
        f.points.DrawPoints(true);
    };
    // Clears whatever the setup recorded, so the counts below belong to this computation.
    f.cad.Calls.clear();
    ComputePointBook(f.stations, f.readings, f.points, steps, f.host);
    EXPECT_EQ(order, (QStringList{"computed:0", "draw"}));
    EXPECT_EQ(f.points.PointCount(), 301);
    EXPECT_EQ(f.cad.CountOf("traccia_Nodo"), 301);
    // One suspension and one release for 301 points; a sheet updated point by point would raise
    // both counts.
    EXPECT_EQ(f.cad.CountOf("Non_aggiorna_foglio"), 1);
    EXPECT_EQ(f.cad.CountOf("Aggiorna_foglio"), 1);
    EXPECT_EQ(f.cad.CountOf("Ridisegna"), 0);
    EXPECT_EQ(f.cad.Calls.last(), "Zoom_ex()");
    ASSERT_GE(bars.size(), 2);
    // The bar must reach 1000, but 300 readings may not cause 300 updates.
    EXPECT_LE(bars.size(), 12);
    EXPECT_EQ(bars.front(), 0);
    EXPECT_EQ(bars.back(), 1000);
}

// Mended: a reading or station holding "nan", "inf" or "1e999" (read so from a damaged file,
// the text kept) was computed as 0: its point landed at a wrong place, or a station's points
// around the origin. They give no point, and one message names them.
TEST(ComputePointBook, StationsAndReadingsThatHoldNoNumberGiveNoPoint)
{
    TNetworkFixture f;
    QByteArray stz = TStationsProject::stzOf({{"S1", 1.5, 0, 0, 0, 0}, {"S2", 1.5, 123, 0, 0, 0}});
    // 123.000 occurs once in the file, as S2's E, so the replacement spoils that value alone. The
    // 77.00000 replaced further down picks out the reading of Q in the same way.
    testsupport::writeBytes(f.stz, stz.replace("123.000", "inf"));
    f.stations.ResetForFile(f.stz);
    f.stations.LoadStations();
    f.readings.ResetForFile(f.stz, &f.stations, false);
    f.points.ResetForFile(f.path("RIL.ENQ"), false);
    f.writeReadings("S1", {{"P", 100, 100, 10, 1.5}, {"Q", 77, 100, 10, 1.5}});
    f.writeReadings("S2", {{"R", 100, 100, 10, 1.5}});
    const QString s1 = foundation::StationFileName(f.stz, "S1");
    testsupport::writeBytes(s1, testsupport::readBytes(s1).replace("77.00000", "nan"));
    ComputePointBook(f.stations, f.readings, f.points, {}, f.host);
    EXPECT_GE(f.points.RowOfPointName("S1"), 1);
    EXPECT_EQ(f.points.Cell(f.points.RowOfPointName("P"), colE), "10.000");
    // A row below 1 means that the name is not in the book.
    for (const char *name : {"Q", "S2", "R"})
        EXPECT_LT(f.points.RowOfPointName(name), 1) << name;
    // The count is 2: one reading and one station. R is left out of the message because its
    // station, S2, already accounts for it.
    EXPECT_EQ(f.boxes, QStringList{"Valori non numerici: punti non calcolati : 2\r\nS1 > Q\r\nstazione S2"});
}

TEST(DrawSurveyScheme, DrawsActiveStationsAndSavesTheRilievoDxf)
{
    TNetworkFixture f;
    f.bind({{"S1", 1.5, 0, 0, 0, 0}, {"S2", 1.5, 100, 0, 0, 0}}, true);
    // S1 is switched off, so its reading and its symbol must both be missing. One block and one
    // symbol remain, those of S2.
    f.stations.SetStationActive(1, false);
    f.writeReadings("S1", {{"A", 0, 100, 10, 1.5}});
    f.writeReadings("S2", {{"B", 0, 100, 10, 1.5}});
    DrawSurveyScheme(f.stations, f.readings, f.host);
    EXPECT_EQ(f.cad.Calls.filter("Nuovo_Blocco(\"BATTUTA_TOPOG\"").size(), 1);
    EXPECT_EQ(f.cad.Calls.filter("Traccia_simbolo_danome(\"STAZIONE\"").size(), 1);
    EXPECT_TRUE(f.cad.Calls.filter("Traccia_simbolo_danome(\"STAZIONE\"").first().contains("\"S2\""));
    const QString dxf = foundation::CompanionDxfName(f.stz, "Rilievo");
    EXPECT_EQ(f.cad.CallsOf("Salva_disegno"), QStringList{"Salva_disegno(\"" + dxf + "\")"});
    // The saved drawing is also entered in the list of DXF files under the same name.
    EXPECT_EQ(f.cad.CallsOf("AggiungiInListaFilesDXF"), QStringList{"AggiungiInListaFilesDXF(\"" + dxf + "\")"});
}

TEST(DrawStationLinks, FiducialChainAndStationLines)
{
    TNetworkFixture f;
    f.bind({{"S1"}, {"S2"}, {"S3"}});
    f.points.ResetForFile(f.path("RIL.ENQ"), false);
    f.points.AddPoint("S1", 1, false, {}, 0, 0, 10);
    f.points.AddPoint("S2", 1, false, {}, 100, 0, 11);
    f.points.AddPoint("PF1", 2, false, {}, 1, 1, 5);
    f.points.AddPoint("PF2", 2, false, {}, 2, 2, 5);
    f.points.AddPoint("PF3", 2, false, {}, 3, 3, 5);
    // PF2 is read here with the code ST although the book holds it with the fiducial code 2, and
    // it still joins the chain.
    f.writeReadings("S1", {{"PF1", 0, 100, 1, 0, "PF"}, {"S2", 0, 100, 1}, {"PF2", 0, 100, 1, 0, "ST"}});
    f.writeReadings("S2", {{"S1", 0, 100, 1}, {"PF3", 0, 100, 1, 0, "PF"}});
    DrawStationLinks(f.stations, f.readings, f.points, f.host);
    // The chain continues from one station to the next: PF1 to PF2, PF2 to PF3, then PF1 to PF3 to
    // close it. These lines lie at height 0, while the station line keeps heights 10 and 11. S1
    // and S2 sight each other but are joined by a single line.
    EXPECT_EQ(f.cad.Calls, (QStringList{"traccia_retta(1, 1, 0, 2, 2, 0, 3, 0)",
                                        "traccia_retta(0, 0, 10, 100, 0, 11, 19, 0)",
                                        "traccia_retta(2, 2, 0, 3, 3, 0, 3, 0)",
                                        "traccia_retta(1, 1, 0, 3, 3, 0, 3, 0)", "Zoom_ex()"}));
}

TEST(SolveStationNetwork, SyntheticSurveyComesBackWithinAMillimetre)
{
    // The system's python carries Debian's numpy; another python3 first on the path may not.
    QString python;
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (python.isEmpty() && testsupport::runCommand(candidate + QStringLiteral(" -c 'import numpy' 2>/dev/null")) == 0)
            python = candidate;
    if (python.isEmpty())
        GTEST_SKIP() << "python3-numpy is not installed";
    QTemporaryDir dir;
    const QString script = testsupport::dataPath(QStringLiteral("survey/synthetic_survey.py"));
    // The script fills the folder with the project and a truth.txt holding the expected values.
    ASSERT_EQ(testsupport::runCommand(python + QStringLiteral(" '%1' '%2'").arg(script, dir.path())), 0);
    const QString stz = dir.filePath(QStringLiteral("SYN.STZ"));
    TStationList stations;
    stations.ResetForFile(stz);
    stations.LoadStations();
    TReadingBook readings;
    readings.ResetForFile(stz, &stations, false);
    // The host is empty, so solving has to work without anyone listening for messages or progress.
    // The solved coordinates stay in stations, which ComputePointBook uses next.
    const TNetworkResult solved = SolveStationNetwork(stations, readings, 1, {});
    EXPECT_TRUE(solved.unlinked.isEmpty());
    TPointBook points;
    points.ResetForFile(dir.filePath(QStringLiteral("SYN.ENQ")), false);
    ComputePointBook(stations, readings, points, {}, {});

    const QStringList truth = QString::fromLatin1(testsupport::readBytes(dir.filePath("truth.txt"))).split('\n', Qt::SkipEmptyParts);
    // Guards against a short or empty truth file, with which the loop would check too little and
    // still pass.
    ASSERT_EQ(truth.size(), 4 + 12 + 4);
    for (const QString &line : truth) {
        const QStringList f = line.split(' ');
        // Lines starting with @ give a station's azimuth; the others give a point name with E, N
        // and Q.
        if (f[0].startsWith('@')) {
            TSurveyStation s;
            ASSERT_TRUE(stations.GetStationByName(f[0].mid(1), s));
            // An angle of 0.0002 moves a point 100 m away by about 0.3 mm, which stays within the
            // millimetre asked of the coordinates.
            EXPECT_NEAR(s.azimuth, f[1].toDouble(), 2e-4) << f[0].toStdString();
            continue;
        }
        const int r = points.RowOfPointName(f[0]);
        // Stops at a name that was not computed, before its row is used to fetch coordinates.
        ASSERT_GE(r, 1) << f[0].toStdString();
        double E, N, Q;
        points.GetPointENQ(r, E, N, Q);
        EXPECT_NEAR(E, f[1].toDouble(), 0.001) << f[0].toStdString();
        EXPECT_NEAR(N, f[2].toDouble(), 0.001) << f[0].toStdString();
        EXPECT_NEAR(Q, f[3].toDouble(), 0.001) << f[0].toStdString();
    }
}
