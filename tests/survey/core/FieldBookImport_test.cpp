#include "survey/core/FieldBookImport.h"

#include "foundation/core/ListingArchive.h"
#include "stations_fixture.h"

#include <gtest/gtest.h>

using namespace survey;
using TSt = TStationsProject::TSt;
using TRd = TStationsProject::TRd;

// The stations list and the reading files filled from a field book, as the import runs them.
TEST(FieldBookImport, StationsThenReadingsReplaceWhatTheStationsHeld)
{
    TStationsProject p;
    p.writeStations({{"OLD", 1.5, 1, 2, 3, 0}});
    p.writeReadings("OLD", {{"X1", 10, 100, 5, 0}});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();

    const QStringList book = {
        QStringLiteral("1|S1|1.550|20.000|760.000|100.000|200.000|10.000|12.50000|"),
        QStringLiteral("2|101|123.45670|98.76540|45.210|1.500|0||"),
        QStringLiteral("1|old|1.000|20.000|760.000|9.000|9.000|9.000|0.00000|changed"), // listed: kept as it is
        QStringLiteral("2|102|10.00000|100.00000|5.000|0.000|17|wall|"),                  // code beyond the list: 0
        QStringLiteral("1|BAD|x|20|760|0|0|0|0|"),                                        // unreadable: no station
        QStringLiteral("2|103|1|100|1|0|0||"),                                            // no current station
        QStringLiteral("1|S1|1.550|20.000|760.000|0|0|0|0|"),                             // S1 again elsewhere: its own
        QStringLiteral("2|104|20.00000|100.00000|6.000|0.000|2||"),
        QStringLiteral("2|105|x|100|6|0|2||"), // unreadable: skipped
        QStringLiteral("9|ignored"),
        QString(),
    };
    QStringList shown;
    EXPECT_EQ(AddFieldBookStations(stations, book, [&](const QString &n) { shown << n; }), 3);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("S1"), QStringLiteral("S1_2")}));
    TSurveyStation s1;
    ASSERT_TRUE(stations.GetStationByName(QStringLiteral("S1"), s1));
    EXPECT_DOUBLE_EQ(s1.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(s1.E, 100.0);
    EXPECT_DOUBLE_EQ(s1.azimuth, 12.5);
    TSurveyStation old;
    ASSERT_TRUE(stations.GetStationByName(QStringLiteral("OLD"), old));
    EXPECT_DOUBLE_EQ(old.E, 1.0);
    stations.SaveStations();

    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    ReadFieldBookReadings(readings, stations, book, nullptr);
    EXPECT_EQ(p.readingNames(QStringLiteral("S1")), QStringList{QStringLiteral("101")});
    EXPECT_EQ(p.readingNames(QStringLiteral("S1_2")), QStringList{QStringLiteral("104")});
    EXPECT_EQ(p.readingNames(QStringLiteral("OLD")), QStringList{QStringLiteral("102")});

    readings.SetActiveStation(old);
    readings.LoadReadings();
    ASSERT_EQ(readings.ReadingCount(), 1);
    const TSurveyReading r = readings.GetReadingRow(1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.description, QStringLiteral("wall"));
    EXPECT_DOUBLE_EQ(r.slopeDistance, 5.0);
}

TEST(FieldBookImport, ReadingLinesAloneCreateNothing)
{
    TStationsProject p;
    p.writeStations({{"S1", 1.5, 0, 0, 0, 0}});
    p.writeReadings("S1", {{"X1", 10, 100, 5, 0}});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    const QStringList book = {QStringLiteral("2|101|1|100|1|0|0||"), QStringLiteral("2|102|1|100|1|0|0||")};
    EXPECT_EQ(AddFieldBookStations(stations, book, nullptr), 1);
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    ReadFieldBookReadings(readings, stations, book, nullptr);
    // The stations' old readings are replaced by the book's, here none.
    EXPECT_TRUE(p.readingNames(QStringLiteral("S1")).isEmpty());
}

// A station set up again under its name: at the place, height and orientation of one of its
// earlier set-ups (as the book writes them) it goes on with that set-up's station, anywhere else
// it is a station of its own under the first name no station line of the book bears; the
// readings go to the station of the set-up above them, and the user is told which and why.
TEST(FieldBookImport, AStationSetUpAgainElsewhereIsAStationOfItsOwn)
{
    TStationsProject p;
    p.writeStations({});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    const auto setUp = [](const char *name, const char *hi, const char *E, const char *az) {
        return QStringLiteral("1|%1|%2|20.000|760.000|%3|200.000|10.000|%4|").arg(QLatin1String(name), QLatin1String(hi),
                                                                                 QLatin1String(E), QLatin1String(az));
    };
    // Each point in its own direction.
    const auto read = [](const char *name) {
        return QStringLiteral("2|%1|%2.00000|100.00000|5.000|0.000|0||").arg(QLatin1String(name)).arg(10 * (name[0] - 'A'));
    };
    const QStringList book = {
        setUp("S1", "1.500", "100.000", "0.00000"),    read("A"),
        setUp("s1", "1.500", "100.0001", "0.00000"),   read("B"), // the same as written: S1
        setUp("S1", "1.500", "110.000", "0.00000"),    read("C"), // 10 m east: S1_3, S1_2 is the book's
        setUp("S1", "1.650", "100.000", "0.00000"),    read("D"), // another height: S1_4
        setUp("S1", "1.500", "110.000", "0.00000"),    read("E"), // back on the second place: S1_3
        setUp("S1", "1.500", "100.000", "50.00000"),   read("F"), // another orientation: S1_5
        setUp("S1", "1.500", "100.000", "0.00000"),    read("G"), // back on the first: S1
        setUp("S1_2", "1.400", "0.000", "0.00000"),    read("H"),
    };
    std::vector<TSetUpAgain> again;
    EXPECT_EQ(AddFieldBookStations(stations, book, nullptr, {}, &again), 5);
    const struct {
        const char *station;
        double E, hi, az;
        QStringList readings;
    } expected[] = {{"S1", 100, 1.5, 0, {"A", "B", "G"}}, {"S1_3", 110, 1.5, 0, {"C", "E"}}, {"S1_4", 100, 1.65, 0, {"D"}},
                    {"S1_5", 100, 1.5, 50, {"F"}},         {"S1_2", 0, 1.4, 0, {"H"}}};
    stations.SaveStations();
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    ReadFieldBookReadings(readings, stations, book, nullptr);
    for (int row = 1; row <= 5; ++row) {
        const auto &e = expected[row - 1];
        const TSurveyStation s = stations.GetStationRow(row);
        EXPECT_EQ(s.name, QString::fromLatin1(e.station));
        EXPECT_DOUBLE_EQ(s.E, e.E) << e.station;
        EXPECT_DOUBLE_EQ(s.instrumentHeight, e.hi) << e.station;
        EXPECT_DOUBLE_EQ(s.azimuth, e.az) << e.station;
        EXPECT_EQ(p.readingNames(s.name), e.readings) << e.station;
    }
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(SetUpsAgainMessage(again),
              QStringLiteral("Stazioni messe di nuovo in stazione con lo stesso nome altrove, con un'altra altezza strumentale o un "
                             "altro orientamento; le letture che seguono sono calcolate dalla nuova stazione:\n"
                             "  S1 -> S1_3: altra posizione (10.000 m)\n"
                             "  S1 -> S1_4: altra altezza strumentale (1.650 invece di 1.500)\n"
                             "  S1 -> S1_5: altro orientamento"));
    EXPECT_TRUE(SetUpsAgainMessage({}).isEmpty());
}

// A station met again further down the book goes on with its readings in book order; a
// station line of a name not in the list leaves its readings unassigned.
TEST(FieldBookImport, RepeatedStationLinesGatherTheirReadingsInOrder)
{
    TStationsProject p;
    p.writeStations({{"S1", 1.5, 0, 0, 0, 0}, {"S2", 1.4, 10, 0, 0, 0}});
    p.writeReadings("S2", {{"OLD", 10, 100, 5, 0}});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    QStringList book;
    for (int round = 0; round < 3; ++round) {
        book << QStringLiteral("1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|")
             << QStringLiteral("2|A%1|%2|100|1|0|0||").arg(round).arg(round + 1)
             << QStringLiteral("1|NOWHERE|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|")
             << QStringLiteral("2|LOST%1|1|100|1|0|0||").arg(round)
             << QStringLiteral("1|s2|1.400|20.000|760.000|0.000|0.000|0.000|0.00000|")
             << QStringLiteral("2|B%1|%2|100|1|0|0||").arg(round).arg(round + 1);
    }
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    QStringList shown;
    ReadFieldBookReadings(readings, stations, book, [&](const QString &n) { shown << n; });
    EXPECT_EQ(p.readingNames(QStringLiteral("S1")), (QStringList{QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(p.readingNames(QStringLiteral("S2")), (QStringList{QStringLiteral("B0"), QStringLiteral("B1"), QStringLiteral("B2")}));
    EXPECT_EQ(shown.size(), 6);
    EXPECT_FALSE(readings.HasActiveStation());
    // Each station's listing is in the project's archive, stored in one pass.
    foundation::TListingArchive archive;
    archive.SetProject(p.stz);
    for (const char *station : {"S1", "S2"})
        EXPECT_TRUE(archive.ReadDocument(QStringLiteral("Libretto Misure STAZ = ") + QLatin1String(station))
                        .join(u'\n')
                        .contains(QStringLiteral("\t\tLIBRETTO DELLE MISURE STAZIONE : ") + QLatin1String(station)))
            << station;
}

// Every reading of the book is confirmed as if typed into the readings editor: the checks refuse
// with their boxes, a repeated position is asked about once, and the codes follow the names.
TEST(FieldBookImport, ReadingsPassTheReadingsEditorsChecks)
{
    TStationsProject p;
    p.writeStations({{"S1", 1.5, 0, 0, 0, 0}, {"S2", 1.4, 10, 0, 0, 0}});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    const QStringList book = {
        QStringLiteral("1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|"),
        QStringLiteral("2|101|10.00000|100.00000|5.000|0.000|0||"),     // the code's description
        QStringLiteral("2|101|11.00000|100.00000|5.000|0.000|0||"),     // name taken
        QStringLiteral("2|s1|12.00000|100.00000|5.000|0.000|0||"),      // the station's own name
        QStringLiteral("2|S2|13.00000|100.00000|10.000|0.000|0||"),     // a station: station code
        QStringLiteral("2|PF07|14.00000|100.00000|5.000|0.000|0|pf|"),  // a fiducial point
        QStringLiteral("2|102|10.00000|100.00000|5.000|0.000|0|d|"),    // 101's position: asked
        QStringLiteral("2|103|10.00100|100.00000|5.002|0.000|0||"),     // near it: not asked again
    };
    QStringList errors, questions;
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    readings.Host.error = [&](const QString &m) { errors << m; };
    readings.Host.askYesNo = [&](const QString &q) {
        questions << q;
        return true;
    };
    const TReadingImport import = ReadFieldBookReadings(readings, stations, book, nullptr);
    // One message names every reading left out, by check and station.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Letture non importate: 2\n"
                                                 "Esiste gia un punto con lo stesso codice (1):\n  Stazione S1: 101\n"
                                                 "Punto con lo stesso codice della stazione attiva (1):\n  Stazione S1: s1")});
    EXPECT_EQ(import.dropped.size(), 2u);
    EXPECT_EQ(questions.size(), 1);
    readings.SetActiveStation(stations.GetStationRow(1));
    readings.LoadReadings();
    const struct {
        const char *name;
        int code;
        const char *description;
    } expected[] = {{"101", 0, "descr NN"}, {"S2", 1, "descr NN"}, {"PF07", 2, "pf"}, {"102", 4, "d"}, {"103", 4, "descr NN"}};
    ASSERT_EQ(readings.ReadingCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const TSurveyReading r = readings.GetReadingRow(i + 1);
        EXPECT_EQ(r.pointName, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(r.code, expected[i].code) << expected[i].name;
        EXPECT_EQ(r.description, QString::fromLatin1(expected[i].description)) << expected[i].name;
    }
}

// Check shots and second faces of a job repeated many times: the same-name refusals and the
// repeated-position question of the whole import give one question and one message, naming the
// station and point of each reading left out (cut after the first names, the rest counted).
TEST(FieldBookImport, RepeatedSightingsAreLeftOutWithOneMessage)
{
    TStationsProject p;
    p.writeStations({{"S1", 1.5, 0, 0, 0, 0}, {"S2", 1.4, 10, 0, 0, 0}});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    QStringList book;
    for (int round = 0; round < 150; ++round)
        for (const char *station : {"S1", "S2"}) {
            book << QStringLiteral("1|%1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|").arg(QLatin1String(station));
            // Point 1 sighted again on its own position, point 2 on both faces (another position).
            book << QStringLiteral("2|1|10.00000|100.00000|5.000|0.000|0||")
                 << QStringLiteral("2|2|%1|100.00000|7.000|0.000|0||").arg(round % 2 ? 220.0 : 20.0, 0, 'f', 5);
        }
    QStringList errors, questions;
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    readings.Host.error = [&](const QString &m) { errors << m; };
    readings.Host.askYesNo = [&](const QString &q) {
        questions << q;
        return false;
    };
    const TReadingImport import = ReadFieldBookReadings(readings, stations, book, nullptr);
    EXPECT_EQ(p.readingNames(QStringLiteral("S1")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(p.readingNames(QStringLiteral("S2")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Esistoni punti con le stesse coordinate planimetriche, vuoi accettarli ?")});
    ASSERT_EQ(import.dropped.size(), 2u * 2 * 149);
    EXPECT_EQ(import.dropped.front().station, QStringLiteral("S1"));
    EXPECT_EQ(import.dropped.front().point, QStringLiteral("1"));
    ASSERT_EQ(errors.size(), 1);
    const QString &m = errors.first();
    EXPECT_TRUE(m.startsWith(QStringLiteral("Letture non importate: 596\nEsiste gia un punto con lo stesso codice (150):\n"
                                            "  Stazione S1: 2, 2, 2")))
        << m.left(200).toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("\n  Stazione S2: 2, 2")));
    EXPECT_TRUE(m.contains(QStringLiteral("\nEsiste gia un punto con le stesse coordinate (446):\n")));
    EXPECT_TRUE(m.endsWith(QStringLiteral("\ne altre 396"))) << m.right(100).toStdString();
    EXPECT_EQ(m.count(u'\n'), 6);

    // The message names each reading while the list is short.
    TReadingImport few;
    few.dropped = {{QStringLiteral("S1"), QStringLiteral("7"), rcSameName}, {QStringLiteral("S1"), QString(), rcNoName}};
    EXPECT_EQ(few.DroppedMessage(), QStringLiteral("Letture non importate: 2\nEsiste gia un punto con lo stesso codice (1):\n"
                                                   "  Stazione S1: 7\nNome punto non corretto (1):\n  Stazione S1: \"\""));
    EXPECT_TRUE(TReadingImport{}.DroppedMessage().isEmpty());
}

// Whether a book brings any station in, before the survey it would replace is deleted.
TEST(FieldBookImport, StationsABookWouldBringIn)
{
    const struct {
        QStringList lines;
        int stationLines;
        int stations;
    } cases[] = {
        {{QStringLiteral("2|101|1|100|1|0|0||")}, 0, 0},
        {{QStringLiteral("1||1.540|20.000|760.000|0.000|0.000|0.000|0.00000|"), QStringLiteral("2|1|1|100|1|0|0||")}, 1, 0},
        {{QStringLiteral("1|S1|x|20|760|0|0|0|0|")}, 1, 0},
        {{QStringLiteral("1|S1|1.5|20|760|0|0|0|0|"), QStringLiteral("1|s1|1.5|20|760|0|0|0|0|"), QStringLiteral("1|S2|1.5|20|760|0|0|0|0|")}, 3, 2},
    };
    for (const auto &c : cases) {
        const TFieldBookStations found = CountFieldBookStations(c.lines);
        EXPECT_EQ(found.lines, c.stationLines) << c.lines.join(u'/').toStdString();
        EXPECT_EQ(found.stations, c.stations) << c.lines.join(u'/').toStdString();
    }
}
