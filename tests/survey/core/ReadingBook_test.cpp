/*
 * Exercises a station's reading book end to end: loading, checking, storing, importing,
 * renumbering, drawing, deleting and saving readings. A fixture writes a stations file, hands the
 * book a recording CAD and captures its errors and questions, so tests compare cell texts, file
 * lines and the exact list of drawing calls. Rows count from 1. Angles are in gon, with 400 to the
 * circle, and a target's azimuth is the horizontal reading plus the station's orientation. The
 * book must be bound to the file, the CAD and the active station before its readings are loaded.
 */
#include "survey/core/ReadingBook.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "stations_fixture.h"
#include "support/core/RecordingKelvast.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace survey;
using TSt = TStationsProject::TSt;
using TRd = TStationsProject::TRd;

namespace {

// Owns all that the book points to. The stations and the recording CAD are handed over by address
// and the callbacks capture this object, so a fixture has to stay where it was built. S1 stands at
// east 1000, north 2000, height 100, with instrument height 1.5 and orientation 50; S2 is there as
// a second known station name.
struct TBookFixture : TStationsProject {
    TStationList stations;
    TReadingBook book;
    testsupport::TRecordingKelvast cad;
    QStringList questions;
    // Read when the question is asked, so a test may change it at any time before the call that
    // asks.
    bool answer = true;

    TBookFixture()
    {
        writeStations({{"S1", 1.5, 1000, 2000, 100, 50}, {"S2", 1.6, 0, 0, 0, 0}});
        stations.ResetForFile(stz);
        stations.LoadStations();
        book.Host.error = [this](const QString &m) { errors << m; };
        book.Host.askYesNo = [this](const QString &q) {
            questions << q;
            return answer;
        };
    }
    // Called without readings it leaves the file on disk alone, which lets a test put its own
    // bytes there first and bind afterwards. It can be called again on the same fixture to reload
    // the file.
    void bind(const QList<TRd> &readings = {})
    {
        if (!readings.isEmpty())
            writeReadings("S1", readings);
        book.ResetForFile(stz, &stations, true);
        book.AttachCad(&cad);
        book.SetActiveStation(stations.GetStationRow(1));
        // Comes last because it may throw on a damaged file; by then the station and the CAD are
        // already set.
        book.LoadReadings();
    }
    TSurveyReading reading(const QString &name, double Hz, double z, double s, int code = 0)
    {
        TSurveyReading r;
        r.pointName = name;
        r.horizontalReading = Hz;
        r.zenith = z;
        r.slopeDistance = s;
        r.code = code;
        return r;
    }
};

} // namespace

TEST(TReadingBook, TargetOfAReadingFromTheActiveStation)
{
    TBookFixture f;
    f.bind();
    // Azimuth is 50 + 50 = 100 gon, due east. At zenith 100 the whole slope distance is
    // horizontal, so x = 1000 + 100, and the equal instrument and prism heights of 1.5 cancel,
    // leaving z at 100.
    TSurveyReading r = f.reading("P1", 50, 100, 100);
    r.prismHeight = 1.5;
    const auto p = f.book.TargetOf(r);
    EXPECT_NEAR(p.x, 1100.0, 1e-9);
    EXPECT_NEAR(p.y, 2000.0, 1e-9);
    EXPECT_NEAR(p.z, 100.0, 1e-9);
    // and back: what the station reads to that point
    const TSurveyReading back = f.book.ReadingToward(p.x, p.y, p.z, 1.5);
    EXPECT_NEAR(back.horizontalReading, 50, 1e-9);
    EXPECT_NEAR(back.zenith, 100, 1e-9);
    EXPECT_NEAR(back.slopeDistance, 100, 1e-9);
}

// Converts stored angle, zenith and slope distance into each display type and back. Type 0 shows
// them as stored; 1 shows the slope as a ratio and 2 as a percentage, so zenith 150 gives -100.
// Type 3 shows height difference and horizontal distance, 4 the zenith with the horizontal
// distance, and 5 the offsets east, north and up: 50, 50, 2 has a horizontal length of 1.414,
// hence 1, 1 and 1.414.
TEST(TReadingBook, ZenithTypesBothWays)
{
    struct Case {
        int type;
        double Hz, z, s;      // stored
        double A, Z, D;       // shown
    } cases[] = {
        {0, 12.5, 97.0, 80.0, 12.5, 97.0, 80.0},
        {1, 12.5, 50.0, 80.0, 12.5, 1.0, 80.0},
        {2, 12.5, 150.0, 80.0, 12.5, -100.0, 80.0},
        {3, 12.5, 90.0, 100.0, 12.5, 15.6434465, 98.7688341},
        {4, 12.5, 50.0, 100.0, 12.5, 50.0, 70.7106781},
        {5, 100.0, 100.0, 10.0, 10.0, 0.0, 0.0},
        {5, 50.0, 50.0, 2.0, 1.0, 1.0, 1.41421356},
    };
    for (const Case &c : cases) {
        const TReadingDisplay d = ReadingToDisplay(c.type, c.Hz, c.z, c.s);
        EXPECT_NEAR(d.A, c.A, 1e-6) << c.type;
        EXPECT_NEAR(d.Z, c.Z, 1e-6) << c.type;
        EXPECT_NEAR(d.D, c.D, 1e-6) << c.type;
        double Hz, z, s;
        ReadingFromDisplay(c.type, d, Hz, z, s);
        EXPECT_NEAR(Hz, c.Hz, 1e-6) << c.type;
        EXPECT_NEAR(z, c.z, 1e-6) << c.type;
        EXPECT_NEAR(s, c.s, 1e-6) << c.type;
    }
    double Hz, z, s;
    // With almost no horizontal distance the zenith falls back to exactly 100, although a height
    // difference of 5 over 0.0005 would point nearly straight up.
    ReadingFromDisplay(3, {0, 5, 0.0005}, Hz, z, s);
    EXPECT_EQ(z, 100.0);
    // The slope distance is the horizontal one divided by the sine of the zenith: 70.711 / 0.70711
    // is 100.00003, which agrees with 100 only once rounded to three decimals.
    ReadingFromDisplay(4, {0, 50, 70.711}, Hz, z, s);
    EXPECT_EQ(foundation::FloatToText3(s), "100.000");
    EXPECT_EQ(z, 50.0);
    // So close to the vertical the sine nearly vanishes and the division would give a length near
    // 891,000. Both results become 0 instead.
    ReadingFromDisplay(4, {0, 0.005, 70}, Hz, z, s);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(z, 0.0);
}

TEST(TReadingBook, ChecksOfANewReading)
{
    TBookFixture f;
    f.bind({{"A", 10, 100, 50}, {"B", 20, 100, 30}});
    // Each call has to write the code, even when it refuses the reading: the variable is shared by
    // all the cases, and Q1 expects -2 right after pf12 has set the fiducial code.
    int code = 0;
    struct Case {
        TSurveyReading r;
        int result;
        int code;
    } cases[] = {
        {f.reading("C", 10.002, 100, 50.002), rcSamePosition, -2},
        {f.reading("C", 10.002, 100, 50.002, kCodeHiddenNode), rcOk, -2},
        {f.reading("b", 99, 100, 9), rcSameName, -2},
        {f.reading("s1", 99, 100, 9), rcStationName, -2},
        {f.reading("  ", 99, 100, 9), rcNoName, -2},
        {f.reading("s2", 99, 100, 9), rcOk, kCodeStation},
        {f.reading("pf12", 99, 100, 9), rcOk, kCodeFiducial},
        {f.reading("Q1", 99, 100, 9), rcOk, -2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(f.book.CheckReading(c.r, false, &code), c.result) << c.r.pointName.toStdString();
        EXPECT_EQ(code, c.code) << c.r.pointName.toStdString();
    }
}

// The checks look rows up by name and position instead of reading the whole book: after rows
// are appended, inserted, rewritten and deleted they answer as a scan of every row in order does,
// for the readings the edit wrote and removed, on and about the edges of the look-up's cells and
// for names met twice.
TEST(TReadingBook, ChecksAnswerAsAScanOfEveryRowAfterEdits)
{
    TBookFixture f;
    f.bind({{"A", 10, 100, 50}, {"a", 10.004, 100, 49.9}});
    // The reference answer. Rows are taken in order and the first one that matches decides, with
    // position tested before name inside a row, so a name in row 2 wins over a position in row 5.
    // Distances are compared as horizontal projections, and their difference is added to the
    // angle's against a single limit of 0.005.
    const auto scan = [&](const TSurveyReading &q, int skip) {
        const double h = q.slopeDistance * std::sin(q.zenith * std::numbers::pi / 200);
        for (int r = 1; r <= f.book.ReadingCount(); ++r) {
            if (r == skip)
                continue;
            const double hr = f.book.Cell(r, rcDistance).toDouble() * std::sin(f.book.Cell(r, rcZenith).toDouble() * std::numbers::pi / 200);
            if (q.code != kCodeHiddenNode && std::abs(hr - h) + std::abs(f.book.Cell(r, rcHz).toDouble() - q.horizontalReading) < 0.005)
                return int(rcSamePosition);
            if (f.book.Cell(r, rcName).toUpper() == q.pointName.toUpper())
                return int(rcSameName);
        }
        return int(rcOk);
    };
    std::uint32_t seed = 12345;
    const auto next = [&](int n) {
        // Unsigned arithmetic wraps by definition, and the fixed seed makes a failing step
        // repeatable. The low 8 bits are dropped because they repeat with a short period in a
        // generator of this kind. The argument must be above 0.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(n));
    };
    // Values on and about the multiples of 0.005 and 0.01.
    const auto value = [&](double base) { return base + next(20) * 0.005 + (next(3) - 1) * 0.0004; };
    const auto check = [&](TSurveyReading q, int step) {
        q.code = next(6) == 0 ? kCodeHiddenNode : 0;
        const int current = f.book.ReadingCount() > 0 ? 1 + next(f.book.ReadingCount()) : -1;
        f.book.SetCurrentRow(current);
        for (const bool skip : {false, true}) {
            const int got = f.book.CheckReading(q, skip);
            // Results the scan does not know, such as a station name, count as no match. A failed
            // assertion leaves only this lambda, so later steps still run.
            ASSERT_EQ(got == rcSamePosition || got == rcSameName ? got : int(rcOk), scan(q, skip ? current : -1))
                << "step " << step << " " << q.pointName.toStdString() << " " << q.horizontalReading << " " << q.slopeDistance;
        }
        // Walking down from the last row leaves the lowest matching row in the variable, or -1
        // when no row has the name.
        int first = -1;
        for (int k = f.book.ReadingCount(); k >= 1; --k)
            if (f.book.Cell(k, rcName).toUpper() == q.pointName.toUpper())
                first = k;
        ASSERT_EQ(f.book.RowOfPoint(q.pointName.toLower()), first) << "step " << step;
    };
    for (int step = 0; step < 500; ++step) {
        TSurveyReading r = f.reading(QStringLiteral("P%1").arg(next(60)), value(10), 100, value(50));
        const int n = f.book.ReadingCount();
        // Stays equal to the new reading when the step removes nothing; the second check then
        // repeats the first with a freshly drawn code and current row.
        TSurveyReading removed = r;
        switch (next(4)) {
        case 0: // appended
        case 1: // inserted somewhere
            // Half of these insertions go after the last row and the others after a random one.
            // Both count on the inserted row's number being returned, since that is where the
            // reading is then written.
            f.book.SetCurrentRow(next(2) == 0 ? n : 1 + next(std::max(n, 1)));
            r.number = f.book.InsertRowAfterCurrent();
            f.book.SetReadingRow(r.number, r);
            break;
        case 2: // a row rewritten
            if (n > 0) {
                const int at = 1 + next(n);
                removed = f.book.GetReadingRow(at);
                f.book.SetReadingRow(at, r);
            }
            break;
        default: // a row deleted
            // Keeps at least three rows in the book, so there is always something to collide with.
            if (n > 3) {
                const int at = 1 + next(n);
                removed = f.book.GetReadingRow(at);
                f.book.DeleteRows(at, at);
            }
            break;
        }
        check(r, step);
        check(removed, step);
        // The name of one and the position of the other.
        std::swap(r.pointName, removed.pointName);
        check(r, step);
        check(removed, step);
    }
}

TEST(TReadingBook, ConfirmationAsksOnceForRepeatedPositionsAndSetsTheCodes)
{
    TBookFixture f;
    f.bind({{"A", 10, 100, 50}});
    f.book.SetCurrentRow(1);
    f.book.InsertRowAfterCurrent();
    TSurveyReading r = f.reading("C", 10.001, 100, 50.001);
    // Writes into the current row, which is the one just inserted; that is why an insertion comes
    // before each reading to be stored. The yes to the question gives the repeated point the code
    // 2D.
    ASSERT_TRUE(f.book.ConfirmReading(r));
    EXPECT_EQ(f.questions.size(), 1);
    EXPECT_EQ(f.book.Cell(2, rcCode), "2D");
    f.book.InsertRowAfterCurrent();
    r = f.reading("D", 10.001, 100, 50.001);
    ASSERT_TRUE(f.book.ConfirmReading(r));
    EXPECT_EQ(f.questions.size(), 1); // accepted until bound again
    f.book.InsertRowAfterCurrent();
    r = f.reading("pf12", 200, 100, 5);
    ASSERT_TRUE(f.book.ConfirmReading(r));
    EXPECT_EQ(f.book.Cell(4, rcCode), "PF");
    r = f.reading("S1", 300, 100, 5);
    EXPECT_FALSE(f.book.ConfirmReading(r));
    EXPECT_EQ(f.errors, QStringList{"Punto con lo stesso codice della stazione attiva"});

    // Binding ends the acceptance given earlier, so it is this setting alone that keeps the
    // question count at 1. It has to be written before the book is bound.
    f.setTop("VARIE", "ACCETTAPUNTIRIPETUTI@", "1");
    f.bind();
    f.book.SetCurrentRow(1);
    f.book.InsertRowAfterCurrent();
    r = f.reading("E", 10.001, 100, 50.001);
    EXPECT_TRUE(f.book.ConfirmReading(r));
    EXPECT_EQ(f.questions.size(), 1);
}

TEST(TReadingBook, RefusedRepeatedPositionStoresNothing)
{
    TBookFixture f;
    f.answer = false;
    f.bind({{"A", 10, 100, 50}});
    f.book.InsertRowAfterCurrent();
    TSurveyReading r = f.reading("C", 10.001, 100, 50.001);
    // A no leaves the inserted row blank and does not turn on the lasting acceptance of repeated
    // positions.
    EXPECT_FALSE(f.book.ConfirmReading(r));
    EXPECT_TRUE(f.book.Cell(2, rcName).isEmpty());
    EXPECT_FALSE(f.book.AcceptRepeated());
}

TEST(TReadingBook, FileRoundTripWithUnknownCodeAndListing)
{
    TBookFixture f;
    // ZZ is not a known code: it loads as -1 with an empty cell, and saving writes an empty line
    // in its place. PF is known and loads as 2.
    f.bind({{"A", 10, 90, 100, 1.2, "ZZ", "muro"}, {"B", 20, 100, 30, 0, "PF", ""}});
    ASSERT_EQ(f.book.ReadingCount(), 2);
    EXPECT_EQ(f.book.Cell(1, rcCode), "");
    EXPECT_EQ(f.book.GetReadingRow(1).code, -1);
    EXPECT_EQ(f.book.GetReadingRow(2).code, 2);
    f.book.SaveReadings();
    const QStringList l = f.lines(foundation::StationFileName(f.stz, "S1"));
    // A record takes eight lines: number, name, two angles with five decimals, distance and prism
    // height with three, code and description.
    EXPECT_EQ(l.mid(0, 8), (QStringList{"1", "A", "10.00000", "90.00000", "100.000", "1.200", "", "muro"}));
    foundation::TListingArchive archive;
    archive.SetProject(f.stz);
    archive.OpenArchive();
    const QStringList doc = archive.ReadDocument("Libretto Misure STAZ = S1");
    ASSERT_EQ(doc.size(), 6) << doc.join('\n').toStdString();
    EXPECT_EQ(doc[1], "\t\tLIBRETTO DELLE MISURE STAZIONE : S1");
    EXPECT_EQ(doc[3], "Punto\tAzimut\tZenit\tDist.Incl.\tH.Prisma\tCodice\tD0\tdH\tDescrizione");
    // The last two figures come from the slope distance and zenith alone: 100 × sin(90 gon) =
    // 98.769 and 100 × cos(90 gon) = 15.643. Instrument and prism heights do not enter.
    EXPECT_EQ(doc[4], "A\t10.00000\t90.00000\t100.000\t1.200\t\t98.769\t15.643\tmuro");
    EXPECT_EQ(doc[5], "B\t20.00000\t100.00000\t30.000\t0.000\tPF\t30.000\t0.000\t");
}

TEST(TReadingBook, BadNumberLineStopsTheLoadAndACutRecordLoads)
{
    TBookFixture f;
    // The first record is whole; the second has zz where its number belongs. Loading throws there
    // but keeps the row already read. A record that merely ends early loads, with its absent
    // values as 0.
    testsupport::writeBytes(foundation::StationFileName(f.stz, "S1"),
                            "1\r\nA\r\n10\r\n100\r\n5\r\n0\r\nNN\r\n\r\nzz\r\nB\r\n");
    EXPECT_THROW(f.bind(), foundation::ETerravox);
    EXPECT_EQ(f.book.ReadingCount(), 1);
    testsupport::writeBytes(foundation::StationFileName(f.stz, "S1"), "1\r\nA\r\n10\r\n");
    f.bind();
    ASSERT_EQ(f.book.ReadingCount(), 1);
    EXPECT_EQ(f.book.GetReadingRow(1).slopeDistance, 0.0);
}

TEST(TReadingBook, DrawsAReadingAndSkipsOneWithoutLength)
{
    TBookFixture f;
    f.bind();
    TSurveyReading r = f.reading("P1", 50, 100, 100, 2);
    r.prismHeight = 1.5;
    EXPECT_GT(f.book.DrawReading(r, 0, false), 0);
    // The old group is removed first, then symbol and line are drawn inside one new block. Code 2
    // picks the SIMPF symbol, and the line starts at the station's own height of 100, not at the
    // instrument's 101.5.
    EXPECT_EQ(f.cad.Calls,
              (QStringList{"Elimina_Gruppo_entita(-1)", "Nuovo_Blocco(\"BATTUTA_TOPOG\", 0, 14, 0)",
                           "Traccia_simbolo_danome(\"SIMPF\", 12, \"\", \"nome\", \"P1\", 1100, 2000, 100, 2, 2, 1, 0, 0)",
                           "traccia_retta(1000, 2000, 100, 1100, 2000, 100, 20, 0)", "Fine_Blocco(0)"}));
    f.cad.Calls.clear();
    r.slopeDistance = 0.0005;
    // Too short to draw, yet the old drawing is still removed and the 0 returned means no group.
    // With the draw flag off, below, not even the old group is touched.
    EXPECT_EQ(f.book.DrawReading(r, 7, false), 0);
    EXPECT_EQ(f.cad.Calls, QStringList{"Elimina_Gruppo_entita(7)"});
    f.cad.Calls.clear();
    f.book.SetDrawFlag(false);
    EXPECT_EQ(f.book.DrawReading(r, 7, false), 0);
    EXPECT_TRUE(f.cad.Calls.isEmpty());
}

TEST(TReadingBook, PointsDroppedFromTheBookAndTheirRefusals)
{
    TBookFixture f;
    f.bind({{"A", 0, 100, 100, 1.5}});
    // From S1 (1000, 2000, 100, hi 1.5, orientation 50).
    foundation::TSurveyPoint p{0, "P9", 1000, 2100, 100, 3, "muro"};
    // The result is the new row, or -1 on refusal. The point lies due north, so the reading is 0 -
    // 50, brought into the circle as 350.
    EXPECT_EQ(f.book.AddReadingFromPoint(p, 1.5), 2);
    const TSurveyReading r = f.book.GetReadingRow(2);
    EXPECT_NEAR(r.horizontalReading, 350, 1e-9);
    EXPECT_EQ(f.book.Cell(2, rcCode), "VT");
    EXPECT_EQ(f.book.Cell(2, rcNumber), "2");
    const auto back = f.book.ReadingAsPoint(2);
    EXPECT_NEAR(back.N, 2100, 1e-3);
    EXPECT_EQ(back.description, "muro");

    p.name = "P10"; // where P9 stands already
    // Refused outright with an error, although the fixture would answer yes to a question. Refused
    // points leave no blank row behind: S2 lands in row 3.
    EXPECT_EQ(f.book.AddReadingFromPoint(p, 1.5), -1);
    p = {0, "s1", 0, 0, 0, 0, ""};
    EXPECT_EQ(f.book.AddReadingFromPoint(p, 1.5), -1);
    p = {0, "S2", 1000, 1900, 100, 0, ""};
    EXPECT_EQ(f.book.AddReadingFromPoint(p, 1.5), 3);
    EXPECT_EQ(f.book.Cell(3, rcCode), "ST");
    EXPECT_EQ(f.errors, (QStringList{"Esiste gia un punto con le stesse coordinate",
                                     "Punto con lo stesso codice della stazione attiva"}));
}

TEST(TReadingBook, RenumberingSkipsOtherCodesAndStopsAtAStationName)
{
    TBookFixture f;
    f.bind({{"A", 0, 100, 10, 0, "NN"}, {"B", 10, 100, 10, 0, "VT"}, {"C", 20, 100, 10, 0, "NN"}});
    std::int32_t n = 1;
    // The prefix is trimmed, and the VT row keeps its name without using up a number, so C becomes
    // P2. The counter comes back as the next free number, 3.
    EXPECT_TRUE(f.book.RenumberPoints(" P ", n).isEmpty());
    EXPECT_EQ(f.book.Cell(1, rcName), "P1");
    EXPECT_EQ(f.book.Cell(2, rcName), "B");
    EXPECT_EQ(f.book.Cell(3, rcName), "P2");
    EXPECT_EQ(n, 3);
    n = 1;
    // S1 is a station, so the message is returned before the row is renamed.
    EXPECT_EQ(f.book.RenumberPoints("S", n), "Il codice: S1 è una stazione");
    EXPECT_EQ(f.book.Cell(1, rcName), "P1");
}

TEST(TReadingBook, CsvImportStoresTheValuesAsReadWithTheHeightDifference)
{
    TBookFixture f;
    f.setTop("VARIE", "TIPOZENIT@", "3"); // the zenith type of the edit bar does not apply
    f.bind({{"A", 0, 100, 10, 0}});
    const QString csv = f.path("r.CSV");
    // Quotes are stripped and a decimal comma is accepted. N2 is skipped for its unreadable
    // distance and a for its name, leaving two rows. The last argument of the import is taken off
    // the prism height: 1.60 - 0.10 = 1.500.
    testsupport::writeBytes(csv, "\"N1\";10.5;95;20;1.60;x;\"cordolo\"\r\n"
                                 "N2;11;95;abc;1.6;x;bad\r\n"
                                 "N3;12,25;97;30;1.60\r\n"
                                 "a;13;97;31;1.60\r\n"); // A is in the book already
    EXPECT_EQ(f.book.ImportTextReadings(csv, u';', 0.10), 2);
    ASSERT_EQ(f.book.ReadingCount(), 3);
    EXPECT_EQ(f.book.Cell(2, rcName), "N1");
    EXPECT_EQ(f.book.Cell(2, rcZenith), "95.00000");
    EXPECT_EQ(f.book.Cell(2, rcDistance), "20.000");
    EXPECT_EQ(f.book.Cell(2, rcPrism), "1.500");
    EXPECT_EQ(f.book.Cell(2, rcDescription), "cordolo");
    EXPECT_EQ(f.book.Cell(3, rcHz), "12.25000");

    // Another station's file is appended as it stands.
    f.writeReadings("S2", {{"Z1", 1, 100, 5, 2.0}});
    EXPECT_EQ(f.book.ImportStationFileReadings(foundation::StationFileName(f.stz, "S2"), 0.10), 1);
    EXPECT_EQ(f.book.Cell(4, rcName), "Z1");
    // The number is the one in the source file, not the row it lands in; the prism height is still
    // lowered, from 2.0 to 1.900.
    EXPECT_EQ(f.book.Cell(4, rcNumber), "1");
    EXPECT_EQ(f.book.Cell(4, rcPrism), "1.900");
}

// Mended: "nan", "inf" and "1e999" in a readings file read as 0 without a word. The texts stay
// for the user to mend and one message names the file, the line and the column.
TEST(TReadingBook, WildNumbersInTheReadingsFileAreNamed)
{
    TBookFixture f;
    f.writeReadings("S1", {{"A", 10, 100, 50}, {"B", 20, 100, 60}});
    const QString file = foundation::StationFileName(f.stz, "S1");
    QByteArray bytes = testsupport::readBytes(file);
    bytes.replace("10.00000", "nan").replace("60.000", "1e999");
    testsupport::writeBytes(file, bytes);
    f.errors.clear();
    f.bind();
    ASSERT_EQ(f.book.ReadingCount(), 2);
    EXPECT_EQ(f.book.Cell(1, rcHz), "nan");
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_EQ(f.errors[0].split("\r\n"),
              QStringList({"Il file " + file + " è danneggiato: lette 2 battute", "riga 3 (" + ReadingColumnHeaders()[rcHz] + ") = nan",
                           "riga 13 (" + ReadingColumnHeaders()[rcDistance] + ") = 1e999"}));
}

// The whole book drawn anew: the sheet's updates suspended once for all of it (a resumption
// repaints the sheet), each row keeping its group, the bar moved by thousandths at most; a call
// that fails half-way still resumes the sheet.
TEST(TReadingBook, TheWholeBookIsDrawnUnderOneSuspensionWithABoundedBar)
{
    TBookFixture f;
    QList<TRd> readings;
    for (int i = 1; i <= 2500; ++i)
        readings.append(TRd{QStringLiteral("P%1").arg(i), std::fmod(i * 0.37, 400.0), 100, 10.0 + i * 0.01});
    f.bind(readings);
    ASSERT_EQ(f.book.ReadingCount(), 2500);
    QList<std::pair<int, int>> bar;
    f.book.Host.progress = [&bar](int position, int maximum) { bar.append({position, maximum}); };
    f.cad.Calls.clear();
    f.book.DrawAllReadingsAnew(false);
    EXPECT_EQ(f.cad.Calls.filter(QStringLiteral("Non_aggiorna_foglio")).size(), 1);
    // The filter is case-sensitive, so the capital A keeps the suspending call out of this count.
    EXPECT_EQ(f.cad.Calls.filter(QStringLiteral("Aggiorna_foglio")).size(), 1);
    EXPECT_EQ(f.cad.Calls.first(), QStringLiteral("Non_aggiorna_foglio()"));
    EXPECT_EQ(f.cad.Calls.filter(QStringLiteral("Fine_Blocco")).size(), 2500);
    EXPECT_EQ(f.cad.Calls.mid(f.cad.Calls.size() - 2), (QStringList{"Aggiorna_foglio()", "Ridisegna()"}));
    for (int r = 1; r <= 2500; ++r)
        ASSERT_GT(f.book.Handle(r), 0) << r;
    // One call per row would give over 2500; the limit allows about a thousand moves plus the
    // closing reset to 0, 0.
    EXPECT_LE(bar.size(), 1002);
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar[bar.size() - 2], std::make_pair(2500, 2500));
    EXPECT_EQ(bar.last(), std::make_pair(0, 0));

    f.cad.Calls.clear();
    // Makes the line call fail in the middle of a block; the sheet must be resumed before the
    // exception reaches the caller.
    f.cad.Failing.insert(QStringLiteral("traccia_retta"), platform::E_FAIL);
    EXPECT_ANY_THROW(f.book.RedrawAllReadings(false, true));
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("Aggiorna_foglio()"));
    // The next reading drawn alone suspends nothing: the book is live again.
    f.cad.Failing.clear();
    f.cad.Calls.clear();
    f.book.DrawReading(f.book.GetReadingRow(1), f.book.Handle(1), false);
    EXPECT_TRUE(f.cad.Calls.filter(QStringLiteral("aggiorna_foglio"), Qt::CaseInsensitive).isEmpty());
}

// Many readings deleted at once mark their drawings deleted under one suspension and compact
// the drawing once (a deletion by handle compacts it each time); one reading alone goes by its
// handle.
TEST(TReadingBook, ManyRowsDeletedCompactTheDrawingOnce)
{
    TBookFixture f;
    f.bind({{"A", 10, 100, 10}, {"B", 20, 100, 10}, {"C", 30, 100, 10}, {"D", 40, 100, 10}});
    f.book.DrawAllReadingsAnew(false);
    // Handles have to be read before the deletion, because the rows below move up afterwards.
    const QString b = QString::number(f.book.Handle(2)), c = QString::number(f.book.Handle(3));
    f.cad.Calls.clear();
    // Both ends of the range are included. D moves up into row 2, is renumbered to 2 and takes its
    // drawing handle along, which the single deletion then uses.
    f.book.DeleteRows(2, 3);
    EXPECT_EQ(f.cad.Calls, (QStringList{"Non_aggiorna_foglio()", "Cancella_Gruppo_entita(" + b + ")",
                                        "Cancella_Gruppo_entita(" + c + ")", "Purge()", "Aggiorna_foglio()"}));
    ASSERT_EQ(f.book.ReadingCount(), 2);
    EXPECT_EQ(f.book.Cell(2, rcName), "D");
    EXPECT_EQ(f.book.Cell(2, rcNumber), "2");
    const QString d = QString::number(f.book.Handle(2));
    f.cad.Calls.clear();
    f.book.DeleteRows(2, 2);
    EXPECT_EQ(f.cad.Calls, (QStringList{"Elimina_Gruppo_entita(" + d + ")"}));
}
