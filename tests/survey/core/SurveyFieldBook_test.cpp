/*
 * Checks the text form of a field book: '|' separated lines of kind 1 for stations and kind 2 for
 * readings. Station and reading records are turned into lines by the writers, and lines go through
 * a TmParser split on the bar before the readers fill a record from them. The tests fix the exact
 * decimals, the handling of bars and long texts, the refusal of bad numbers and the effect of the
 * default locale on both directions.
 */
#include "survey/core/SurveyFieldBook.h"

#include "foundation/core/mparser.h"

#include <QLocale>
#include <gtest/gtest.h>

using foundation::TmParser;
using foundation::TSurveyReading;
using foundation::TSurveyStation;
using namespace survey;

namespace {

TmParser split(const QString &line)
{
    TmParser p;
    p.SetSeparator(u'|');
    p.SetText(line);
    p.SplitLine(0);
    return p;
}

// The member saved is built before the constructor body runs, and a default QLocale is a copy of
// the current default, so it holds the old locale when setDefault replaces it. The destructor puts
// it back even when a failed ASSERT leaves the test early.
struct LocaleGuard {
    QLocale saved;
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(saved); }
};

} // namespace

TEST(SurveyFieldBook, WritesLinesWithFixedDecimalsAndDefaults)
{
    TSurveyStation s = FieldBookStationDefaults();
    s.name = QStringLiteral("S1");
    s.instrumentHeight = 1.55;
    // Heights and coordinates take three decimals, the azimuth five. The closing bar is written
    // even with an empty comment, so the comment is always the tenth field.
    EXPECT_EQ(FieldBookStationLine(s), QStringLiteral("1|S1|1.550|20.000|760.000|0.000|0.000|0.000|0.00000|"));
    s.comment = QStringLiteral("muro");
    s.azimuth = -0.25;
    EXPECT_EQ(FieldBookStationLine(s), QStringLiteral("1|S1|1.550|20.000|760.000|0.000|0.000|0.000|-0.25000|muro"));

    TSurveyReading r = FieldBookReadingDefaults();
    EXPECT_DOUBLE_EQ(r.zenith, 100.0);
    EXPECT_EQ(r.code, 0);
    r.pointName = QStringLiteral("102");
    r.horizontalReading = 123.4567;
    r.zenith = 98.7654;
    r.slopeDistance = 45.21;
    r.prismHeight = 1.5;
    EXPECT_EQ(FieldBookReadingLine(r), QStringLiteral("2|102|123.45670|98.76540|45.210|1.500|0||"));

    // The tacheometer's station line has its own decimals: 20 and 760 without any, and two for N,
    // Q and the azimuth.
    EXPECT_EQ(TacheometerStationLine(QStringLiteral("ST"), 1.6), QStringLiteral("1|ST|1.600|20|760|0.000|0.00|0.00|0.00|"));
}

TEST(SurveyFieldBook, WritesUnderACommaLocaleWithPoints)
{
    LocaleGuard guard(QLocale(QLocale::Italian, QLocale::Italy));
    TSurveyReading r = FieldBookReadingDefaults();
    r.slopeDistance = 1.5;
    EXPECT_EQ(FieldBookReadingLine(r), QStringLiteral("2||0.00000|100.00000|1.500|0.000|0||"));
}

// A '|' inside a text would shift every later field; writers put a blank in its place.
TEST(SurveyFieldBook, BarInATextBecomesABlankAndLongTextsAreCut)
{
    TSurveyReading r = FieldBookReadingDefaults();
    r.pointName = QStringLiteral("A|B");
    r.description = QStringLiteral("x|y");
    r.code = 3;
    const TmParser p = split(FieldBookReadingLine(r));
    TSurveyReading back;
    // The second argument is the highest code accepted; 3 lies under 5 and so survives the round
    // trip.
    ASSERT_TRUE(ReadFieldBookReading(p, 5, back));
    EXPECT_EQ(back.pointName, QStringLiteral("A B"));
    EXPECT_EQ(back.description, QStringLiteral("x y"));
    EXPECT_EQ(back.code, 3);

    TSurveyStation s = FieldBookStationDefaults();
    s.name = QString(300, u'N');
    s.comment = QStringLiteral("c|d");
    const TmParser ps = split(FieldBookStationLine(s));
    TSurveyStation sb;
    ASSERT_TRUE(ReadFieldBookStation(ps, sb));
    EXPECT_EQ(sb.name.size(), 255);
    EXPECT_EQ(sb.comment, QStringLiteral("c d"));
    EXPECT_DOUBLE_EQ(sb.pressure, 760.0);
}

TEST(SurveyFieldBook, ReadsStationLinesWithOrWithoutTheClosingBar)
{
    // The three forms must read alike: with the closing bar, without it, and with blanks around
    // the fields. The station starts with an old comment to show that a line without one clears
    // it, where a reading keeps its old description.
    for (const char *line : {"1|S1|1.550|20.000|760.000|10.000|20.000|30.000|12.34560|",
                             "1|S1|1.550|20.000|760.000|10.000|20.000|30.000|12.34560", " 1 | S1 |1.55|20|760|10|20|30|12.3456| "}) {
        SCOPED_TRACE(line);
        const TmParser p = split(QString::fromLatin1(line));
        EXPECT_EQ(FieldBookLineKind(p), 1);
        TSurveyStation s;
        s.comment = QStringLiteral("old");
        ASSERT_TRUE(ReadFieldBookStation(p, s));
        EXPECT_EQ(s.name, QStringLiteral("S1"));
        EXPECT_TRUE(s.comment.isEmpty());
        EXPECT_DOUBLE_EQ(s.instrumentHeight, 1.55);
        EXPECT_DOUBLE_EQ(s.E, 10.0);
        EXPECT_DOUBLE_EQ(s.N, 20.0);
        EXPECT_DOUBLE_EQ(s.Q, 30.0);
        EXPECT_DOUBLE_EQ(s.azimuth, 12.3456);
    }
}

TEST(SurveyFieldBook, RejectsLinesWithUnreadableNumbers)
{
    TSurveyStation s;
    EXPECT_FALSE(ReadFieldBookStation(split(QStringLiteral("1|S1|x|20|760|0|0|0|0|")), s));
    EXPECT_FALSE(ReadFieldBookStation(split(QStringLiteral("1|S1|1|20|760|0|0|0|")), s)); // azimuth missing
    TSurveyReading r;
    EXPECT_FALSE(ReadFieldBookReading(split(QStringLiteral("2|P|1|100|5|1.5|x|d|")), 9, r));
    // A number with trailing text such as 5m fails the whole line instead of being read as 5.
    EXPECT_FALSE(ReadFieldBookReading(split(QStringLiteral("2|P|1|100|5m|1.5|0|d|")), 9, r));
    EXPECT_EQ(FieldBookLineKind(split(QStringLiteral("X|1|2"))), 0);
    EXPECT_EQ(FieldBookLineKind(split(QString())), 0);
}

TEST(SurveyFieldBook, ReadingCodeBeyondTheListIsZeroAndEmptyDescriptionKeepsTheOld)
{
    TSurveyReading r;
    r.description = QStringLiteral("kept");
    // Code 7 is above the highest code 4 and becomes 0 without failing the line. The second line
    // shows that the limit itself is still a valid code.
    ASSERT_TRUE(ReadFieldBookReading(split(QStringLiteral("2|P1|10.5|99|12.3|1.4|7||")), 4, r));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.description, QStringLiteral("kept"));
    ASSERT_TRUE(ReadFieldBookReading(split(QStringLiteral("2|P1|10.5|99|12.3|1.4|4|new|")), 4, r));
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.description, QStringLiteral("new"));
}

TEST(SurveyFieldBook, LocaleCommaReadsOnlyWhereTheLocaleUsesIt)
{
    const QString line = QStringLiteral("2|P|1,5|100|2|0|0||");
    TSurveyReading r;
    {
        LocaleGuard guard(QLocale(QLocale::Italian, QLocale::Italy));
        ASSERT_TRUE(ReadFieldBookReading(split(line), 0, r));
        EXPECT_DOUBLE_EQ(r.horizontalReading, 1.5);
        // Numbers the program wrote read in every locale.
        EXPECT_TRUE(ReadFieldBookReading(split(QStringLiteral("2|P|1.5|100|2|0|0||")), 0, r));
    }
    {
        LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
        // With a comma as thousands separator, 1,5 must be refused; reading it as 15 would be a
        // silent error of a factor of ten.
        EXPECT_FALSE(ReadFieldBookReading(split(line), 0, r));
    }
}
