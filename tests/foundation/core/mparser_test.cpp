/*
 * Checks a line parser that is itself a list of strings, and the function that classes an import
 * file by its name. The parser tests share one path: set the separator, append or load lines, call
 * SplitLine with an index, then read the fields of that one split. The split is state kept between
 * calls, so a read refers to the last line split, and changing the lines calls for a new SplitLine
 * before reading. Most tests run a table of inputs with expected results and print the input on a
 * mismatch. The number tests also switch the process-wide default locale, which a guard object
 * puts back.
 */
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mparser.h"
#include "support/core/testsupport.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Uses a fresh parser for each call, so no fields or separator carry over from the case before.
QStringList splitOne(const QString &line, QChar separator)
{
    TmParser p;
    p.SetSeparator(separator);
    p.append(line);
    p.SplitLine(0);
    EXPECT_EQ(p.FieldCount(), p.Fields().size());
    return p.Fields();
}

// Makes a locale the default one for the lifetime of the object.
struct DefaultLocale {
    // Initialised before the constructor body runs, so it captures the old default before
    // setDefault replaces it.
    QLocale saved;
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

} // namespace

TEST(TmParser, SplitsIntoTrimmedFieldsAtOneSeparator)
{
    struct Case {
        QString line;
        QChar separator;
        QStringList fields;
    };
    // Empty fields count at the start and in the middle, but a separator that ends the line adds
    // none: "a;;b;" gives three fields, not four. A line that is blank after trimming gives no
    // fields at all.
    const Case cases[] = {
        {"  12   ab \t 3.5  ", u' ', {"12", "ab", "3.5"}},
        {"1,,3", u',', {"1", "", "3"}},
        {"a;;b;", u';', {"a", "", "b"}},
        {";a", u';', {"", "a"}},
        {" a | b |  | c |  ", u'|', {"a", "b", "", "c"}},
        {"a b|c", u'|', {"a b", "c"}},
        {"", u' ', {}},
        {" \t ", u';', {}},
        // Trimming takes blanks and control characters, so runs of tabs collapse like blanks;
        // a no-break space is part of the field.
        {"a\t\t\tb", u'\t', {"a", "b"}},
        {"a\tb c", u' ', {"a\tb", "c"}},
        {QString::fromUtf8("\u00a0x\u00a0; y"), u';', {QString::fromUtf8("\u00a0x\u00a0"), "y"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitOne(c.line, c.separator), c.fields) << c.line.toStdString();
}

TEST(TmParser, OutOfRangeReadsKeepOrEmpty)
{
    TmParser p;
    EXPECT_EQ(p.Separator(), u' ');
    p << "a b c" << "d";
    p.SplitLine(0);
    p.SplitLine(2);
    p.SplitLine(-1);
    EXPECT_EQ(p.Fields(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(p.FieldText(-1), "");
    EXPECT_EQ(p.FieldText(p.FieldCount()), "");
    EXPECT_EQ(p.FieldText(2), "c");
    // Both start at 5 so that the zeros below prove a failed read writes its result.
    double r = 5;
    std::int32_t n = 5;
    EXPECT_FALSE(p.FieldFloat(3, r));
    EXPECT_FALSE(p.FieldInt(-1, n));
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(n, 0);
}

TEST(TmParser, FieldIntReadsTheWholeField)
{
    struct Case {
        const char *field;
        bool ok;
        std::int32_t value;
    };
    // The number must fill the field and fit 32 bits: 2147483648 is one above the maximum and
    // fails, while -2147483648 just fits. Both "$" and "0x" mark hexadecimal, so "$1F" is 16 + 15
    // = 31.
    const Case cases[] = {
        {"12", true, 12},          {"12x", false, 0},  {"-7", true, -7},        {"$1F", true, 31},
        {"0x10", true, 16},        {"", false, 0},     {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
        {"1.0", false, 0},         {"+3", true, 3},
    };
    TmParser p;
    p.SetSeparator(u';');
    for (const Case &c : cases) {
        p.clear();
        p.append(QString::fromLatin1(c.field) + ";");
        p.SplitLine(0);
        // No case expects -99, so a read that left the variable alone would show up.
        std::int32_t v = -99;
        EXPECT_EQ(p.FieldInt(0, v), c.ok) << c.field;
        EXPECT_EQ(v, c.value) << c.field;
    }
    p.clear();
    p.append(" 12;");
    p.SplitLine(0);
    std::int32_t v = 0;
    EXPECT_TRUE(p.FieldInt(0, v));
    EXPECT_EQ(v, 12);
}

TEST(TmParser, FieldFloatTakesPointOrTheLocaleSeparator)
{
    TmParser p;
    p.SetSeparator(u';');
    // Field 7 is built with the separator of the current locale, so the test does not depend on
    // the machine's settings.
    p.append("1.5;-2.5e3;;abc;1.5x;.25;1e;" + QLocale().decimalPoint() + "75");
    p.SplitLine(0);
    double v = -1;
    EXPECT_TRUE(p.FieldFloat(0, v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(p.FieldFloat(1, v));
    EXPECT_EQ(v, -2500.0);
    EXPECT_FALSE(p.FieldFloat(2, v)); // empty field
    EXPECT_FALSE(p.FieldFloat(3, v));
    EXPECT_FALSE(p.FieldFloat(4, v));
    EXPECT_TRUE(p.FieldFloat(5, v));
    EXPECT_EQ(v, 0.25);
    EXPECT_FALSE(p.FieldFloat(6, v));
    EXPECT_TRUE(p.FieldFloat(7, v)); // whatever locale the run has
    EXPECT_EQ(v, 0.75);

    p.clear();
    p.SetSeparator(u' ');
    p.append("1,5 1.5 1.234,5");
    p.SplitLine(0);
    {
        // The line was split before the locale changed, so the separator is looked up when the
        // field is read. "1.234,5" fails because a grouping point is not accepted.
        DefaultLocale italian(QLocale(QLocale::Italian, QLocale::Italy));
        EXPECT_TRUE(p.FieldFloat(0, v));
        EXPECT_EQ(v, 1.5);
        EXPECT_TRUE(p.FieldFloat(1, v));
        EXPECT_EQ(v, 1.5);
        EXPECT_FALSE(p.FieldFloat(2, v));
    }
    // A user whose separator is the point.
    DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The same "1,5" that read as 1.5 under the Italian locale now fails, since the comma is no
    // longer the decimal separator.
    EXPECT_FALSE(p.FieldFloat(0, v));
}

TEST(TmParser, PregeoVersionFromFieldFive)
{
    struct Case {
        const char *field;
        int version;
    };
    // Without usable digits the version falls back to 7, as it does on overflow. With "V10-G" the
    // length is 5 and "-G" stands at position 4 counting from 1, so just "V" is scanned and the
    // result is 7, not 10.
    const Case cases[] = {
        {"5.10", 5},     {"10.02", 10},  {"ABC", 7},   {"V 9", 9},      {"", 7},
        {"10.5-G3", 10}, // only the first length - position("-G") characters are scanned
        {"V10-G", 7},    {"99999999999", 7},
    };
    TmParser p;
    p.SetSeparator(u'|');
    for (const Case &c : cases) {
        p.clear();
        p.append(QString("9|a|b|c|d| %1 |").arg(QString::fromLatin1(c.field)));
        p.SplitLine(0);
        EXPECT_EQ(p.PregeoVersion(), c.version) << c.field;
    }
    p.clear();
    // Here field five does not exist, which gives the same fallback as an empty one.
    p.append("9|a");
    p.SplitLine(0);
    EXPECT_EQ(p.PregeoVersion(), 7);
}

TEST(TmParser, ReadsAFieldBookFile)
{
    TmParser p;
    p.SetSeparator(u'|');
    ASSERT_TRUE(p.LoadFromFile(testsupport::dataPath("exchange/pregeo_l2.dat")));
    ASSERT_EQ(p.size(), 5);
    p.SplitLine(0);
    EXPECT_EQ(p.FieldText(2), QString::fromUtf8("città"));
    p.SplitLine(1);
    EXPECT_EQ(p.PregeoVersion(), 10);
    EXPECT_TRUE(p.HasL2Row());
    EXPECT_EQ(p.Fields(), QStringList({"7", "1"})); // the scan leaves the last line split

    QTemporaryDir dir;
    ASSERT_TRUE(p.SaveToFile(dir.filePath("copy.dat")));
    EXPECT_EQ(testsupport::readBytes(dir.filePath("copy.dat")),
              testsupport::readBytes(testsupport::dataPath("exchange/pregeo_l2.dat")));

    struct Case {
        const char *text;
        bool l2;
    };
    // The first field is compared as a number, so "06" and "$6" both match 6; the second must be
    // exactly "L2", in capitals.
    const Case cases[] = {
        {"1|x\n6|l2\n", false}, {" 06 | L2 |\n", true}, {"$6|L2", true}, {"6|L2x\n7|L2", false}, {"", false},
    };
    for (const Case &c : cases) {
        p.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(p.HasL2Row(), c.l2) << c.text;
    }
    EXPECT_FALSE(p.LoadFromFile(dir.filePath("missing.dat")));
    EXPECT_TRUE(p.isEmpty());
}

TEST(TmParser, TextRoundTripsLineEnds)
{
    TmParser p;
    // CR LF, LF and CR each end one line, and the final end adds no empty line. Text writes CR LF
    // throughout, so mixed ends come back uniform.
    p.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(p, QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(p.Text(), "a\r\nb\r\nc\r\nd\r\n");
    // Binary bytes are lines like any other: nothing to crash on.
    QTemporaryDir dir;
    QByteArray junk;
    // 37 is odd, so each run of 256 steps yields every byte value once, including zero, CR and LF;
    // 4096 bytes hold 16 such runs.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 37) & 0xff);
    testsupport::writeBytes(dir.filePath("junk"), junk);
    ASSERT_TRUE(p.LoadFromFile(dir.filePath("junk")));
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        double v;
        std::int32_t n;
        for (int k = 0; k < p.FieldCount(); ++k) {
            p.FieldFloat(k, v);
            p.FieldInt(k, n);
        }
        p.PregeoVersion();
    }
}

TEST(ImportFileKind, ByExtensionNameAndStationFile)
{
    struct Case {
        QString name;
        int kind;
    };
    // Letter case is ignored and the last extension decides, so "fili.dat.csv" is 3. A ".dat" file
    // gets 4 by its full name "fili.dat", whatever its folder, and "altri.dat" falls to 9. A dot
    // in a folder name is no extension.
    const Case cases[] = {
        {"/d/rilievo.txt", 0},
        {"C:\\d\\rilievo.Dxf", 1},
        {"x.DWG", 2},
        {"/any/where/fili.dat", 4},
        {"C:\\any\\FILI.DAT", 4},
        {"/d/altri.dat", 9},
        {"/d/fili.dat.csv", 3},
        {"p.CSV", 3},
        {"p.coo", 5},
        {"p.Pqr", 6},
        {"p.gsi", 8},
        {StationFileName("/d/P.STZ", "S1"), 7},
        {StationFileName("/d/P.STZ", "A/1"), 7},
        {StationFileName("/d/P.STZ", "S"), 9},
        {StationFileName("/d/P.STZ", " S "), 9},
        {"/d.txt/noext", 9},
        {"", 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImportFileKind(c.name), c.kind) << c.name.toStdString();
}
