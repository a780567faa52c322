#include "survey/core/PregeoBook.h"

#include "stations_fixture.h"

#include <gtest/gtest.h>

using namespace survey;
using foundation::TSurveyReading;
using foundation::TSurveyStation;

TEST(PregeoBook, VersionComesFromTheLastTypeNineRow)
{
    const struct {
        QStringList lines;
        int version;
    } cases[] = {
        {{}, 7},
        {{QStringLiteral("9|a|b|c|d|10.00|")}, 10},
        {{QStringLiteral("9|a|b|c|d|7.10|")}, 7},
        {{QStringLiteral("9|a|b|c|d|nessuna|")}, 7},
        {{QStringLiteral("9|a|b|c|d|8|"), QStringLiteral("9|a|b|c|d|10|")}, 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PregeoBookVersion(c.lines), c.version) << c.lines.join(u' ').toStdString();
}

TEST(PregeoBook, RowsInShortAndLongFormsWithABlankForABar)
{
    TSurveyStation s;
    s.name = QStringLiteral("S|1");
    s.instrumentHeight = 1.55;
    EXPECT_EQ(PregeoStationRow(7, s), QStringLiteral("1|S 1|"));
    s.comment = QStringLiteral("vertice");
    EXPECT_EQ(PregeoStationRow(7, s), QStringLiteral("1|S 1|vertice|"));
    EXPECT_EQ(PregeoStationRow(10, s), QStringLiteral("1|S 1|1.550|vertice|"));
    TSurveyReading r;
    r.pointName = QStringLiteral("P1");
    r.horizontalReading = 12.34567;
    r.zenith = 100;
    r.slopeDistance = 25;
    r.description = QStringLiteral("muro");
    EXPECT_EQ(PregeoReadingRow(7, r), QStringLiteral("2|P1|12.34567|25.000|muro|"));
    r.zenith = 50;
    r.prismHeight = 1.2;
    r.description.clear();
    EXPECT_EQ(PregeoReadingRow(10, r), QStringLiteral("2|P1|12.34567|50.00000|25.000|1.200|"));
    EXPECT_EQ(PregeoReadingRow(7, r), QStringLiteral("2|P1|12.34567|17.678|"));
}

TEST(PregeoBook, StationsFiducialsAndReadingsOfABookAppendForAStationMetAgain)
{
    TStationsProject p;
    p.writeStations({});
    TStationList stations;
    stations.ResetForFile(p.stz);
    const QStringList book = {QStringLiteral("1|S1|1.500|prima|"),     QStringLiteral("2|P1|12.34567|50.00000|25.000|1.200|muro|"),
                              QStringLiteral("2|P2|x|50|25|0|"),        QStringLiteral("1|S2|abc|"),
                              QStringLiteral("2|P3|1.00000|100.00000|5.000|0.000|"), QStringLiteral("1|S1|1.500|"),
                              QStringLiteral("2|P4|2.00000|100.00000|6.000|0.000|"), QStringLiteral("8|PF01|5000000.00|1600000.00|"),
                              QStringLiteral("8|PF#2|1|2|")};
    std::vector<foundation::TSurveyPoint> fiducials;
    EXPECT_EQ(AddPregeoStations(stations, book, 10, fiducials, nullptr), 2);
    EXPECT_EQ(stations.GetStationRow(1).comment, QStringLiteral("prima"));
    EXPECT_DOUBLE_EQ(stations.GetStationRow(1).instrumentHeight, 1.5);
    EXPECT_DOUBLE_EQ(stations.GetStationRow(2).instrumentHeight, 0.0);
    ASSERT_EQ(fiducials.size(), 1u);
    EXPECT_DOUBLE_EQ(fiducials[0].N, 5000000.0);
    EXPECT_DOUBLE_EQ(fiducials[0].E, 1600000.0);
    EXPECT_EQ(fiducials[0].code, 2);
    stations.SaveStations();

    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    ReadPregeoReadingRows(readings, stations, book, 10, nullptr);
    EXPECT_EQ(p.readingNames(QStringLiteral("S1")), (QStringList{QStringLiteral("P1"), QStringLiteral("P4")}));
    EXPECT_EQ(p.readingNames(QStringLiteral("S2")), QStringList{QStringLiteral("P3")});
    // Written back: the same station and reading rows.
    const QStringList rows = WritePregeoRows(readings, stations, 10);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|S1|1.500|prima|"), QStringLiteral("2|P1|12.34567|50.00000|25.000|1.200|muro|"),
                                 QStringLiteral("2|P4|2.00000|100.00000|6.000|0.000|"), QStringLiteral("1|S2|0.000|"),
                                 QStringLiteral("2|P3|1.00000|100.00000|5.000|0.000|")}));
}

TEST(PregeoBook, ShortReadingIsAHorizontalDistanceOnTheStationsLevel)
{
    TStationsProject p;
    p.writeStations({{"S1", 1.5, 0, 0, 0, 0}});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    const QStringList book = {QStringLiteral("1|S1|"), QStringLiteral("2|P1|12.34567|25.000|muro|")};
    ReadPregeoReadingRows(readings, stations, book, 7, nullptr);
    readings.SetActiveStation(stations.GetStationRow(1));
    readings.LoadReadings();
    ASSERT_EQ(readings.ReadingCount(), 1);
    const TSurveyReading r = readings.GetReadingRow(1);
    EXPECT_DOUBLE_EQ(r.horizontalReading, 12.34567);
    EXPECT_DOUBLE_EQ(r.zenith, 100);
    EXPECT_DOUBLE_EQ(r.slopeDistance, 25);
    EXPECT_DOUBLE_EQ(r.prismHeight, 0);
    EXPECT_EQ(r.description, QStringLiteral("muro"));
    EXPECT_EQ(PregeoReadingRow(7, r), book[1]);
}

TEST(PregeoBook, MergeKeepsTheRowsTheProjectDoesNotHold)
{
    TPregeoMerge merge;
    merge.Load({QStringLiteral("0|testata|"), QStringLiteral("9|a|b|c|d|10.00|"), QStringLiteral("6|L2|"), QStringLiteral("1|OLD|"),
                QStringLiteral("2|X|1|2|"), QStringLiteral("3|riga tre|"), QStringLiteral("6|recinto|"), QStringLiteral("7|4|A|B|C|A|NC|"),
                QStringLiteral("8|PF01|1|2|"), QStringLiteral("4|A|B|0|"), QStringLiteral("12|nuovo tipo|"), QStringLiteral("x|y|")});
    EXPECT_EQ(merge.Version(), 10);
    merge.SetStationRows({QStringLiteral("1|S1|1.500|")});
    // Without the project's contours the book's contours stay with their descriptions.
    EXPECT_EQ(merge.Merged(), (QStringList{QStringLiteral("0|testata|"), QStringLiteral("9|a|b|c|d|10.00|"), QStringLiteral("3|riga tre|"),
                                           QStringLiteral("1|S1|1.500|"), QStringLiteral("4|A|B|0|"), QStringLiteral("6|recinto|"),
                                           QStringLiteral("7|4|A|B|C|A|NC|"), QStringLiteral("8|PF01|1|2|"),
                                           QStringLiteral("12|nuovo tipo|")}));
}
