/*
 * Checks the path from a grid of typed text cells to field book lines. Upper and lower stadia
 * readings give a distance and a middle reading, and rows then become one station line per run of
 * the same station followed by its readings. The grid is also stored as a flat list, one line per
 * cell, row after row.
 */
#include "survey/core/TacheometerInput.h"

#include <gtest/gtest.h>

using namespace survey;

namespace {
// Cells fill from the left and those not given stay empty. A row has ten cells, so the list must
// not be longer.
TTacheometerRow row(std::initializer_list<const char *> cells)
{
    TTacheometerRow r;
    int i = 0;
    for (const char *c : cells)
        r[i++] = QString::fromLatin1(c);
    return r;
}
} // namespace

TEST(TacheometerInput, StadiaDistanceAndMiddleReading)
{
    EXPECT_NEAR(StadiaDistance(100, 1.5, 1.0, 100), 50.0, 1e-9);
    // 100 * (1.5 - 1.0) = 50, times the sine of the zenith angle: 50 gon is 45 degrees, so about
    // 35.36. An upper reading below the lower one gives 0.
    EXPECT_NEAR(StadiaDistance(100, 1.5, 1.0, 50), 50.0 * std::sin(3.14159265358979323846 / 4), 1e-9);
    EXPECT_EQ(StadiaDistance(100, 1.0, 1.5, 100), 0.0);
    TTacheometerRow r = row({"S", "100", "1.5", "P", "10", "100", "1.500", "1.000"});
    FillMiddleReading(r);
    EXPECT_EQ(r[tcMiddle], QStringLiteral("1.250"));
    // Readings typed the wrong way round are exchanged, and the three cells are rewritten with
    // three decimals.
    r = row({"S", "100", "1.5", "P", "10", "100", "1", "1.5"});
    FillMiddleReading(r);
    EXPECT_EQ(r[tcUpper], QStringLiteral("1.500"));
    EXPECT_EQ(r[tcLower], QStringLiteral("1.000"));
    EXPECT_EQ(r[tcMiddle], QStringLiteral("1.250"));
    EXPECT_EQ(TacheometerNumber(QStringLiteral("x")), 0.0);
    EXPECT_EQ(TacheometerNumber(QStringLiteral("1,5")), 0.0); // '.' only
}

TEST(TacheometerInput, FieldBookOfTheGrid)
{
    TTacheometerGrid grid(TacheometerRows);
    // Rows 0 and 1 share one station line because s1 is taken as S1. Row 2 has no station and is
    // left out, as are the empty rows. In row 1 the unreadable x becomes 0 and the distance is 100
    // * 1 * sin(50 gon) = 70.711.
    grid[0] = row({"s1", "100", "1.6", "101", "12.5", "100", "1.500", "1.000", "1.250", "a|b"});
    grid[1] = row({"S1", "100", "1.6", "102", "x", "50", "2", "1", "1.5", ""});
    grid[2] = row({"", "100", "1.6", "103", "1", "100", "2", "1", "1.5", "no station"});
    grid[5] = row({"S2", "50", "1.4", "201", "1", "100", "1", "2", "", ""});
    const QStringList expected = {"1|S1|1.600|20|760|0.000|0.00|0.00|0.00|", "2|101|12.50000|100.00000|50.000|1.250|0|a b|",
                                  "2|102|0.00000|50.00000|70.711|1.500|0||", "1|S2|1.400|20|760|0.000|0.00|0.00|0.00|",
                                  "2|201|1.00000|100.00000|0.000|0.000|0||"};
    EXPECT_EQ(TacheometerFieldBook(grid), expected);
}

TEST(TacheometerInput, GridFileHasOneLinePerCellAndReadsBack)
{
    TTacheometerGrid empty(TacheometerRows);
    const QStringList lines = TacheometerGridLines(empty);
    // 2999 rows of ten cells; the last cell is at 2998 * 10 + 9 = 29989.
    EXPECT_EQ(lines.size(), 29990);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const QString &l) { return l.isEmpty(); }));
    TTacheometerGrid grid(TacheometerRows);
    grid[0][tcStation] = QStringLiteral("S1");
    grid[2998][tcDescription] = QStringLiteral("last");
    const QStringList written = TacheometerGridLines(grid);
    EXPECT_EQ(written[0], QStringLiteral("S1"));
    EXPECT_EQ(written[29989], QStringLiteral("last"));
    EXPECT_EQ(TacheometerGridFromLines(written), grid);
    // A file of another size reads row by row until it ends.
    const TTacheometerGrid shortGrid = TacheometerGridFromLines({QStringLiteral("A"), QStringLiteral("100")});
    EXPECT_EQ(shortGrid[0][tcK], QStringLiteral("100"));
    EXPECT_EQ(shortGrid.size(), static_cast<size_t>(TacheometerRows));
}
