/*
 * Checks the translation between Pregeo rows, text fields closed by bars, and the project's
 * stations, readings and fiducial points, in both directions. A book goes first through
 * AddPregeoStations, which fills the station list and the fiducials, and then through
 * ReadPregeoReadingRows, which files readings under those stations; WritePregeoRows turns the
 * project back into rows. The version number passed along picks the short form (7) or the long
 * form (10). The GPS frame lives in the station list and reaches the settings through SaveGps, so
 * the GPS tests save it and then look at the stored keys or load a second list.
 */
#include "survey/core/PregeoBook.h"

#include "stations_fixture.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/math_topo.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

using namespace survey;
using foundation::TSurveyReading;
using foundation::TSurveyStation;

// The version is the whole part of field 5, counting the type as field 0: "10.00" gives 10 and
// "7.10" gives 7. An empty book or a text that is no number falls back to 7. With two type-9 rows
// the later one wins, so 8 followed by 10 gives 10.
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

// A bar inside a name would split the field, so "S|1" is written "S 1". Version 7 leaves the
// instrument height out of the station row, while version 10 writes it with three decimals ahead
// of the comment.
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
    // Angles are in gon, so a zenith of 100 is a level sight and the slope distance of 25 is also
    // the horizontal distance that version 7 writes.
    r.zenith = 100;
    r.slopeDistance = 25;
    r.description = QStringLiteral("muro");
    EXPECT_EQ(PregeoReadingRow(7, r), QStringLiteral("2|P1|12.34567|25.000|muro|"));
    r.zenith = 50;
    r.prismHeight = 1.2;
    // An empty description adds no field at all: the row ends right after the last number, not
    // with two bars.
    r.description.clear();
    EXPECT_EQ(PregeoReadingRow(10, r), QStringLiteral("2|P1|12.34567|50.00000|25.000|1.200|"));
    // The short row has no zenith or prism height, so the distance is reduced to the horizontal:
    // 25 * sin(50 gon) = 17.678. The prism height of 1.2 does not appear in it.
    EXPECT_EQ(PregeoReadingRow(7, r), QStringLiteral("2|P1|12.34567|17.678|"));
}

TEST(PregeoBook, StationsFiducialsAndReadingsOfABookAppendForAStationMetAgain)
{
    TStationsProject p;
    p.writeStations({});
    TStationList stations;
    stations.ResetForFile(p.stz);
    // The book mixes good rows with doubtful ones: P2 has a letter for its horizontal reading, S2
    // has a word for its height, and S1 comes back after S2 with one more reading.
    const QStringList book = {QStringLiteral("1|S1|1.500|prima|"),     QStringLiteral("2|P1|12.34567|50.00000|25.000|1.200|muro|"),
                              QStringLiteral("2|P2|x|50|25|0|"),        QStringLiteral("1|S2|abc|"),
                              QStringLiteral("2|P3|1.00000|100.00000|5.000|0.000|"), QStringLiteral("1|S1|1.500|"),
                              QStringLiteral("2|P4|2.00000|100.00000|6.000|0.000|"), QStringLiteral("8|PF01|5000000.00|1600000.00|"),
                              QStringLiteral("8|PF#2|1|2|")};
    std::vector<foundation::TSurveyPoint> fiducials;
    // Three type-1 rows give 2, because the second S1 is met again and not added. The comment of
    // the first S1 row survives the later row, which has none.
    EXPECT_EQ(AddPregeoStations(stations, book, 10, fiducials, nullptr), 2);
    EXPECT_EQ(stations.GetStationRow(1).comment, QStringLiteral("prima"));
    EXPECT_DOUBLE_EQ(stations.GetStationRow(1).instrumentHeight, 1.5);
    // "abc" is no number, so S2 is still added, with height 0.
    EXPECT_DOUBLE_EQ(stations.GetStationRow(2).instrumentHeight, 0.0);
    // Only PF01 becomes a fiducial; the PF#2 row gives none. The first coordinate in the row is N
    // and the second E.
    ASSERT_EQ(fiducials.size(), 1u);
    EXPECT_DOUBLE_EQ(fiducials[0].N, 5000000.0);
    EXPECT_DOUBLE_EQ(fiducials[0].E, 1600000.0);
    EXPECT_EQ(fiducials[0].code, 2);
    stations.SaveStations();

    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    ReadPregeoReadingRows(readings, stations, book, 10, nullptr);
    // P2 is dropped for its unreadable angle, while P4 joins P1 under S1 although its row stands
    // after those of S2.
    EXPECT_EQ(p.readingNames(QStringLiteral("S1")), (QStringList{QStringLiteral("P1"), QStringLiteral("P4")}));
    EXPECT_EQ(p.readingNames(QStringLiteral("S2")), QStringList{QStringLiteral("P3")});
    // Written back: the same station and reading rows.
    const QStringList rows = WritePregeoRows(readings, stations, 10);
    // Rows come out grouped by station, so P4 moves ahead of S2 and the repeated S1 row is gone.
    // S2 shows the height 0.000 it was read with, not "abc", and the fiducials are not among these
    // rows.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|S1|1.500|prima|"), QStringLiteral("2|P1|12.34567|50.00000|25.000|1.200|muro|"),
                                 QStringLiteral("2|P4|2.00000|100.00000|6.000|0.000|"), QStringLiteral("1|S2|0.000|"),
                                 QStringLiteral("2|P3|1.00000|100.00000|5.000|0.000|")}));
}

// The short row gives only an angle and a distance. Reading it as a level sight, zenith 100 and
// prism height 0, keeps the distance unchanged when written again: 25 * sin(100 gon) = 25.000.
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
    // Readings are loaded for the active station, so it must be set before LoadReadings.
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

// The project's station rows replace the book's type 1 and 2 rows. The "6|L2|" row and the row
// whose type is no number drop out, while the unknown type 12 is kept at the end. The type-4 row
// moves ahead of the contour, and "6|recinto|" stays directly before its type-7 row.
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

namespace {

// A GPS book: a station on its geocentric position, two "L2" rows (the first is kept) and two
// baselines from it.
const QStringList kGpsBook = {QStringLiteral("9|a|b|c|d|10.00|"),
                              QStringLiteral("1|S1|4642432.123,1028629.456,4236854.789|1|base nord|"),
                              QStringLiteral("6|L2|rinex 1|"),
                              QStringLiteral("2|P1|12.345,-23.456,7.890|0,0,0,0,0,0|PDOP=2|0.000|muro|"),
                              QStringLiteral("2|P2|-50.000,40.000,-3.000|0,0,0,0,0,0|PDOP=2|0.000|"),
                              QStringLiteral("6|L2|rinex 2|"),
                              QStringLiteral("2|P3|1.5|20.000|")};

// A GPS reading row cut into "2|name|", its vector and what follows it.
struct TmParserLine {
    QString prefix, suffix;
    double xyz[3] = {0, 0, 0};
    explicit TmParserLine(const QString &row)
    {
        // The search starts at 2 to pass the bar after the type. For "2|P1|12.345,..." it finds
        // the bar at 4, so a is 5 and the prefix is "2|P1|"; the suffix keeps its leading bar.
        const qsizetype a = row.indexOf(u'|', 2) + 1, b = row.indexOf(u'|', a);
        prefix = row.left(a);
        suffix = row.mid(b);
        EXPECT_TRUE(ReadPregeoXyz(row.mid(a, b - a), xyz[0], xyz[1], xyz[2])) << row.toStdString();
    }
};

} // namespace

TEST(PregeoBook, GpsBookKeepsItsRowsAndOriginInTheProjectSettings)
{
    TStationsProject p;
    p.writeStations({});
    // A key of the section that this book does not write stays.
    p.setTop("GPS", "ALTRO@", "x");
    TStationList stations;
    stations.ResetForFile(p.stz);
    std::vector<foundation::TSurveyPoint> fiducials;
    ASSERT_EQ(AddPregeoStations(stations, kGpsBook, 10, fiducials, nullptr), 1);
    const TSurveyStation s = stations.GetStationRow(1);
    EXPECT_EQ(s.comment, QStringLiteral("base nord"));
    // The field after the name holds the geocentric triple here, so it must not be taken for an
    // instrument height.
    EXPECT_DOUBLE_EQ(s.instrumentHeight, 0.0);
    stations.SaveGps();
    stations.SaveStations();

    // A second list proves that the frame comes from the saved settings: its GPS mode is off after
    // ResetForFile and on only once LoadStations has run.
    TStationList again;
    again.ResetForFile(p.stz);
    EXPECT_FALSE(again.Gps().on);
    again.LoadStations();
    const TGpsFrame &g = again.Gps();
    ASSERT_TRUE(g.on);
    EXPECT_EQ(g.stationRow, kGpsBook[1]);
    EXPECT_EQ(g.type6Row, kGpsBook[2]);
    EXPECT_DOUBLE_EQ(g.X0, 4642432.123);
    EXPECT_DOUBLE_EQ(g.Z0, 4236854.789);
    // The local frame is the one at the origin read back: north-east-up about 42 degrees north.
    EXPECT_NEAR(foundation::GpsDatumLatitude(g.datum) * 180 / std::numbers::pi, 41.9, 0.2);
    foundation::TBigIniFile top(p.path(QStringLiteral("RIL.TOP")));
    EXPECT_EQ(top.ReadString("GPS", "X0@", ""), QStringLiteral("4642432.12300"));
    EXPECT_EQ(top.ReadString("GPS", "ALTRO@", ""), QStringLiteral("x"));
}

TEST(PregeoBook, BookWithoutL2RowTurnsTheGpsModeOffInTheSettings)
{
    TStationsProject p;
    p.writeStations({});
    p.setTop("GPS", "ISGPS@", "1");
    p.setTop("GPS", "X0@", "4642432.12300");
    p.setTop("GPS", "Riga1@", "1|OLD|");
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    // The mode must be on beforehand, or the later check that the book turns it off would prove
    // nothing.
    ASSERT_TRUE(stations.Gps().on);
    std::vector<foundation::TSurveyPoint> fiducials;
    // An "L2" that is not field 1 of a type-6 row makes no GPS book.
    AddPregeoStations(stations, {QStringLiteral("1|S1|1,2,3|"), QStringLiteral("3|L2|"), QStringLiteral("6|x|L2|")}, 10, fiducials,
                      nullptr);
    EXPECT_FALSE(stations.Gps().on);
    EXPECT_DOUBLE_EQ(stations.GetStationRow(1).instrumentHeight, 0.0);
    // Saving with the mode off overwrites the old origin and rows, so nothing of the earlier GPS
    // book is left to be loaded. The default "?" tells a key that is missing from one written as
    // zero.
    stations.SaveGps();
    foundation::TBigIniFile top(p.path(QStringLiteral("RIL.TOP")));
    EXPECT_EQ(top.ReadString("GPS", "ISGPS@", "?"), QStringLiteral("0"));
    for (const char *key : {"X0@", "Y0@", "Z0@"})
        EXPECT_EQ(top.ReadString("GPS", key, "?"), QStringLiteral("0.0")) << key;
    EXPECT_EQ(top.ReadString("GPS", "Riga1@", "?"), QString());
    EXPECT_EQ(top.ReadString("GPS", "Riga6@", "?"), QString());
}

TEST(PregeoBook, GpsBaselinesBecomeReadingsAndAreWrittenBackAsBaselines)
{
    for (const int version : {10, 7}) {
        SCOPED_TRACE(version);
        TStationsProject p;
        p.writeStations({});
        TStationList stations;
        stations.ResetForFile(p.stz);
        std::vector<foundation::TSurveyPoint> fiducials;
        AddPregeoStations(stations, kGpsBook, version, fiducials, nullptr);
        stations.SaveStations();
        TReadingBook readings;
        readings.ResetForFile(p.stz, &stations, false);
        ReadPregeoReadingRows(readings, stations, kGpsBook, version, nullptr);
        readings.SetActiveStation(stations.GetStationRow(1));
        readings.LoadReadings();
        // A row that is no baseline reads as an ordinary one.
        ASSERT_EQ(readings.ReadingCount(), 3);
        const TSurveyReading r1 = readings.GetReadingRow(1);
        EXPECT_EQ(r1.description, QStringLiteral("muro"));
        EXPECT_DOUBLE_EQ(r1.prismHeight, 0.0);
        // The reading spans the baseline: its length, and the baseline's up part (the up axis is
        // near the geocentric direction of the origin) shows in the zenith in either version.
        EXPECT_NEAR(r1.slopeDistance, std::sqrt(12.345 * 12.345 + 23.456 * 23.456 + 7.89 * 7.89), 0.001);
        // A level sight would read 100. Here the up part is about 10.5 over a length of 27.66,
        // which puts the zenith near 75; the two bounds only ask that the sight be neither
        // vertical nor level.
        EXPECT_LT(std::abs(r1.zenith - 100), 100);
        EXPECT_GT(std::abs(r1.zenith - 100), 1);
        EXPECT_EQ(readings.GetReadingRow(3).pointName, QStringLiteral("P3"));

        const QStringList rows = WritePregeoRows(readings, stations, version);
        // Seven rows went in and five come out: the type-9 row and the second L2 row are not
        // written.
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rows[0], kGpsBook[1]);
        EXPECT_EQ(rows[1], kGpsBook[2]);
        // Only P1 and P2 are compared. P3 has no vector of three numbers, so the parser could not
        // read it.
        for (int i = 0; i < 2; ++i) {
            TmParserLine written(rows[2 + i]), read(kGpsBook[3 + i]);
            EXPECT_EQ(written.prefix, read.prefix);
            // What follows the vector must return character for character, with or without a
            // description; the vector itself is compared as numbers, within 0.0015.
            EXPECT_EQ(written.suffix, read.suffix);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(written.xyz[k], read.xyz[k], 0.0015) << rows[2 + i].toStdString();
        }
    }
}
