#include "survey/core/RecorderImport.h"

#include "foundation/core/mparser.h"
#include "stations_fixture.h"
#include "survey/core/FieldBookImport.h"
#include "survey/core/SurveyFieldBook.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <QHash>
#include <cmath>
#include <gtest/gtest.h>

using namespace survey;

namespace {

QStringList convert(const QStringList &lines, int model, int wildKind, bool *ok = nullptr)
{
    TRecorderConverter c;
    c.input = lines;
    c.askWildDataKind = [wildKind] { return wildKind; };
    const bool result = c.Convert(model);
    if (ok)
        *ok = result;
    return c.output;
}

QStringList fileLines(const QString &relative)
{
    return RecorderInputLines(testsupport::readBytes(testsupport::dataPath(QStringLiteral("recorders/") + relative)));
}

// The fields of a field-book line, numbers as reals.
struct Fields {
    QStringList f;
    explicit Fields(const QString &line) : f(line.split(u'|')) {}
    double num(int i) const { return f.value(i).toDouble(); }
};

double gonOfDms(int d, int m, double s)
{
    return (d + m / 60.0 + s / 3600.0) * 400.0 / 360.0;
}

// Where the project puts the points of a converted field book: the book read into an empty
// project's stations and readings as the import reads it, each reading taken to its point.
QHash<QString, foundation::TRpoint> landedPoints(const QStringList &book)
{
    TStationsProject p;
    p.writeStations({});
    TStationList stations;
    stations.ResetForFile(p.stz);
    stations.LoadStations();
    AddFieldBookStations(stations, book, nullptr);
    stations.SaveStations();
    TReadingBook readings;
    readings.ResetForFile(p.stz, &stations, false);
    readings.Host.error = [](const QString &) {};
    readings.Host.askYesNo = [](const QString &) { return true; };
    ReadFieldBookReadings(readings, stations, book, nullptr);
    QHash<QString, foundation::TRpoint> points;
    for (int s = 1; s <= stations.StationCount(); ++s) {
        readings.SetActiveStation(stations.GetStationRow(s));
        readings.LoadReadings();
        for (int r = 1; r <= readings.ReadingCount(); ++r)
            points.insert(readings.GetReadingRow(r).pointName, readings.ReadingTarget(r));
    }
    return points;
}

} // namespace

TEST(RecorderModels, ListAndFilterKeepModelOrder)
{
    EXPECT_EQ(QString::fromLatin1(RecorderModel(1)->listText), QStringLiteral("NIKON - tipo standard (*.FLD)"));
    EXPECT_EQ(QString::fromLatin1(RecorderModel(14)->mask), QStringLiteral("*.wld;*.gsi;*.txt"));
    EXPECT_EQ(QString::fromLatin1(RecorderModel(14)->statusText), QStringLiteral(" LEICA WILD Type1 - "));
    EXPECT_EQ(QString::fromLatin1(RecorderModel(24)->statusText), QStringLiteral(" - PENTAX PCS-215 - "));
    EXPECT_EQ(RecorderModel(0), nullptr);
    EXPECT_EQ(RecorderModel(25), nullptr);
    // Filter entries come in pairs (text, mask): entry n is model n.
    const QStringList parts = RecorderFileFilter().split(u'|');
    ASSERT_EQ(parts.size(), 2 * RecorderModelCount);
    for (int m = 1; m <= RecorderModelCount; ++m)
        EXPECT_EQ(parts.at(2 * m - 1), QString::fromLatin1(RecorderModel(m)->mask)) << m;
    EXPECT_EQ(parts.at(26), QStringLiteral("LEICA WILD (*.WLD; *.GSI;*.TXT)"));
}

TEST(RecorderModels, CleanPointName)
{
    const std::pair<const char *, const char *> cases[] = {
        {"P105", "105"}, {" PF12 ", "PF12"}, {"PF", ""}, {"XPF7", "PF7"}, {"A1B2", "1 2"}, {"  ", ""}, {"12", "12"}, {"pf12", "12"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CleanPointName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(RecorderGsi, WordFunctions)
{
    EXPECT_EQ(GsiInteger(QStringLiteral("+00012345")), 12345);
    EXPECT_EQ(GsiInteger(QStringLiteral("-00012345")), -12345);
    EXPECT_EQ(GsiInteger(QStringLiteral("+00000000")), 0);
    EXPECT_EQ(GsiInteger(QStringLiteral("+000000AB")), 0);
    EXPECT_EQ(GsiInteger(QString()), 0);
    EXPECT_EQ(GsiText(QStringLiteral("+00000P01")), QStringLiteral("P01"));
    EXPECT_EQ(GsiText(QStringLiteral("+00000000GDEM5415")), QStringLiteral("GDEM5415"));
    EXPECT_EQ(GsiRemark(QStringLiteral("+000--0ab")), QStringLiteral("ab"));
    EXPECT_EQ(GsiText(QStringLiteral("+000--0ab")), QStringLiteral("--0ab"));

    const TGsiWord star = SplitGsiWord(QStringLiteral("*110002+00000000GDEM5415"));
    EXPECT_EQ(star.index, QStringLiteral("11"));
    EXPECT_EQ(star.value, QStringLiteral("+00000000GDEM5415"));
    // Units of the sixth character: gon, decimal degrees, DMS, mil; lengths in mm, ft, 1/10 mm.
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("21.102+12345678"))), 123.45678, 1e-9);
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("21...2+12345678"))), 123.45678, 1e-9);
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("21....+12345678"))), 123.45678, 1e-9);
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("21.103+09000000"))), 100.0, 1e-9);
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("21.104+09030000"))), gonOfDms(90, 30, 0), 1e-9);
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("22.024+0000000009117510"))), gonOfDms(91, 17, 51.0), 1e-9);
    EXPECT_NEAR(GsiAngle(SplitGsiWord(QStringLiteral("21.105+16000000"))), 100.0, 1e-9);
    EXPECT_NEAR(GsiLength(SplitGsiWord(QStringLiteral("31..00+00012345"))), 12.345, 1e-12);
    EXPECT_NEAR(GsiLength(SplitGsiWord(QStringLiteral("31..01+00010000"))), 3.048, 1e-12);
    EXPECT_NEAR(GsiLength(SplitGsiWord(QStringLiteral("31..06+00123456"))), 12.3456, 1e-12);
    EXPECT_NEAR(GsiLength(SplitGsiWord(QStringLiteral("31...8+00123456"))), 1.23456, 1e-12);
    EXPECT_NEAR(GsiLength(SplitGsiWord(QStringLiteral("83..00-00001500"))), -1.5, 1e-12);
}

TEST(RecorderGsi, PolarReadingsOfGsi16AndFaceTwo)
{
    // Five words of sixteen digits: point 101, 123.45678 gon, 100 gon, 12.345 m, prism 1.500.
    const QStringList in = {QStringLiteral("*110001+0000000000000101 21.002+0000000012345678 22.002+0000000010000000 "
                                           "31..00+0000000000012345 87..00+0000000000001500"),
                            QStringLiteral("110002+00000102 21.102+05000000 22.102+30000000 31..00+00001000"),
                            QStringLiteral("110003+00000103 21.102+25000000 22.102+30000000"),
                            QStringLiteral("110004+00000104 21.102+01000000 22.102+10000000 71....+00000012"),
                            QStringLiteral("110005+00000105 21.102+01000000 22.102+10000000 71....+00000001")};
    bool ok = false;
    const QStringList out = convert(in, 14, 0, &ok);
    ASSERT_TRUE(ok);
    const QStringList expected = {QStringLiteral("2|101|123.45678|100.00000|12.345|1.500|0||"),
                                  QStringLiteral("2|102|250.00000|100.00000|1.000|1.500|0||"),
                                  QStringLiteral("2|103|50.00000|100.00000|0.000|1.500|0||"),
                                  QStringLiteral("2|104|10.00000|100.00000|0.000|1.500|12||"),
                                  QStringLiteral("2|105|10.00000|100.00000|0.000|1.500|0|1|")};
    EXPECT_EQ(out, expected);
}

TEST(RecorderGsi, StationsAndTargetHeightLines)
{
    const QStringList in = {
        QStringLiteral("410001+00000001 42....+000000S1 43....+00001550 84..00+00100000 85..00+00200000 86..00+00010000 71....+00-abc"),
        // A target-height line, GSI-16: the height is the whole word, whatever its width.
        QStringLiteral("*410002+0000000000000004 42....+0000000000001300"),
        QStringLiteral("110003+00000201 21.102+10000000 22.102+10000000 32..00+00005000 33..00+00005000"),
        QStringLiteral("110004+00000202 21.102+10000000 22.102+05000000 32..00+00005000"),
        QStringLiteral("110005+00000203 21.102+10000000 33..00+00005000"),
        QStringLiteral("110006+0000000S2 84..00+00300000 85..00+00400000 86..00+00020000"),
        QStringLiteral("short line"),
        QStringLiteral(""),
    };
    const QStringList out = convert(in, 14, 0);
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[0], QStringLiteral("1|S1|1.550|20.000|760.000|100.000|200.000|10.000|0.00000|abc"));
    // Horizontal distance 5 and height difference 5: slope sqrt(50), zenith 50.
    EXPECT_EQ(out[1], QStringLiteral("2|201|100.00000|50.00000|7.071|1.300|0||"));
    const Fields r2(out[2]);
    EXPECT_NEAR(r2.num(4), 5.0 / std::sin(50.0 * M_PI / 200.0), 1e-3); // from the zenith read
    EXPECT_EQ(out[3], QStringLiteral("2|203|100.00000|100.00000|0.000|1.300|0||")); // no horizontal distance
    EXPECT_EQ(out[4], QStringLiteral("1|S2|0.000|20.000|760.000|300.000|400.000|20.000|0.00000|"));
}

TEST(RecorderGsi, CoordinateKindTakesStationsFromTheirReadings)
{
    QStringList in;
    // Many stations set up by code blocks whose place the file gives nowhere: neither they nor
    // the readings taken from them are written, and each is named once.
    for (int i = 1; i <= 304; ++i)
        in << QStringLiteral("410001+00000001 42....+") + QStringLiteral("S%1").arg(i).rightJustified(8, u'0');
    in << QStringLiteral("410001+00000001 42....+000000S1");
    in << QStringLiteral("110001+00000P01 21.102+10000000 22.102+10000000 31..00+00010000");
    in << QStringLiteral("110002+0000S305 81..00+00100000 82..00+00200000 83..00+00010000");
    in << QStringLiteral("110003+00000P02 81..00+00110000 82..00+00200000 83..00+00010000");
    in << QStringLiteral("410001+00000001 42....+000S305 43....+00001500");
    in << QStringLiteral("110004+00000P03 81..00+00110000 82..00+00200000 83..00+00011500");
    TRecorderConverter c;
    c.input = in;
    c.askWildDataKind = [] { return 1; };
    ASSERT_TRUE(c.Convert(14));
    const QStringList out = c.output;
    ASSERT_EQ(c.counts.unplacedStations.size(), 304);
    EXPECT_EQ(c.counts.unplacedStations.front(), QStringLiteral("S1"));
    EXPECT_EQ(c.counts.unplacedStations.back(), QStringLiteral("S304"));
    int fromUnplaced = 0;
    for (const auto &line : c.account.LeftOutLines())
        fromUnplaced += line.reason == QStringLiteral("lettura da una stazione senza posizione");
    EXPECT_EQ(fromUnplaced, 3);
    // The station placed by its reading is the origin of the next reading: 10 m east, level
    // with the instrument.
    EXPECT_EQ(out, QStringList({QStringLiteral("1|S305|1.500|20.000|760.000|100.000|200.000|10.000|0.00000|"),
                                QStringLiteral("2|P03|100.00000|100.00000|10.000|0.000|0||")}));
}

// A real GSI-8 job read as coordinates: every point measured once lands on its own 81, 82, 83,
// although each line carries its horizontal distance (32) after them, and the points taken
// after the second set-up line of STAZLIB4 (a slightly different position) land there too.
TEST(RecorderGsi, CoordinateKindPutsEveryPointOnItsOwnCoordinates)
{
    const QStringList in = fileLines(QStringLiteral("leica_gsi/leica_gsi8_ertola.gsi"));
    // The file read here on its own: point name and 81, 82, 83 of each line (all in mm).
    QHash<QString, int> measured;
    QHash<QString, foundation::TRpoint> own;
    for (const QString &line : in) {
        QHash<QString, QString> words;
        for (const QString &w : line.split(u' ', Qt::SkipEmptyParts))
            words.insert(w.left(2), w.mid(6));
        if (!words.contains(QStringLiteral("11")) || words.contains(QStringLiteral("84")))
            continue;
        QString name = words.value(QStringLiteral("11")).mid(1);
        while (name.startsWith(u'0'))
            name.remove(0, 1);
        ++measured[name];
        if (words.contains(QStringLiteral("83")))
            own.insert(name, {words.value(QStringLiteral("81")).toDouble() / 1000.0,
                              words.value(QStringLiteral("82")).toDouble() / 1000.0,
                              words.value(QStringLiteral("83")).toDouble() / 1000.0});
    }
    bool ok = false;
    const QStringList book = convert(in, 14, 1, &ok);
    ASSERT_TRUE(ok);
    const QHash<QString, foundation::TRpoint> landed = landedPoints(book);
    int compared = 0;
    for (auto it = landed.cbegin(); it != landed.cend(); ++it) {
        if (measured.value(it.key()) != 1 || !own.contains(it.key()))
            continue;
        ++compared;
        const foundation::TRpoint &o = own[it.key()];
        EXPECT_NEAR(it->x, o.x, 0.001) << it.key().toStdString();
        EXPECT_NEAR(it->y, o.y, 0.001) << it.key().toStdString();
        EXPECT_NEAR(it->z, o.z, 0.001) << it.key().toStdString();
    }
    EXPECT_EQ(compared, 193);
    const foundation::TRpoint p1100 = landed.value(QStringLiteral("1100"));
    EXPECT_NEAR(p1100.x, 517.387, 0.001);
    EXPECT_NEAR(p1100.y, 457.379, 0.001);
}

// A set-up written again under its name (here with another position and instrument height): the
// readings after it are taken from it, and the project files them under a station of its own.
TEST(RecorderGsi, CoordinateKindReadingsAfterASetUpAgainAreTakenFromIt)
{
    const QStringList in = {
        QStringLiteral("110001+000000S1 25.342+00000000 84..40+00100000 85..40+00200000 86..40+00010000 88..10+00001500"),
        QStringLiteral("110002+000000P1 81..00+00090000 82..00+00200000 83..00+00010000"),
        QStringLiteral("110003+000000s1 25.342+00000000 84..40+00100500 85..40+00200300 86..40+00010200 88..10+00001600"),
        QStringLiteral("110004+000000P2 81..00+00110000 82..00+00205000 83..00+00011000"),
        QStringLiteral("110005+000000P3 21.322+10000000 22.322+10000000 31..00+00005000 81..00+00100000 82..00+00190000 83..00+00009000 32..10+00004000"),
    };
    bool ok = false;
    const QStringList book = convert(in, 14, 1, &ok);
    ASSERT_TRUE(ok);
    const QHash<QString, foundation::TRpoint> landed = landedPoints(book);
    const struct {
        const char *name;
        double x, y, z;
    } cases[] = {{"P1", 90, 200, 10}, {"P2", 110, 205, 11}, {"P3", 100, 190, 9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(landed.contains(QString::fromLatin1(c.name)));
        const foundation::TRpoint p = landed.value(QString::fromLatin1(c.name));
        EXPECT_NEAR(p.x, c.x, 0.001);
        EXPECT_NEAR(p.y, c.y, 0.001);
        EXPECT_NEAR(p.z, c.z, 0.001);
    }
}

TEST(RecorderGsi, GpsKindTakesTheOriginFromTheFirstLineStarOrNot)
{
    for (const char *first : {"110001+000000B1 81..00+00100000 82..00+00200000 83..00+00010000",
                              "*110001+00000000000000B1 81..00+0000000000100000 82..00+0000000000200000 83..00+0000000000010000"}) {
        SCOPED_TRACE(first);
        const QStringList in = {QString::fromLatin1(first),
                                QStringLiteral("110002+000000P1 81..00+00100000 82..00+00190000 83..00+00010000")};
        bool ok = false;
        const QStringList out = convert(in, 14, 2, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(out.size(), 2);
        EXPECT_EQ(out[0], QStringLiteral("1|B1|0.000|20.000|760.000|100.000|200.000|10.000|0.00000|"));
        EXPECT_EQ(out[1], QStringLiteral("2|P1|200.00000|100.00000|10.000|0.000|0||"));
    }
}

// GPS coordinates govern as the coordinates kind's do: angle and distance words after the 83 of
// a line leave the reading on its own 81, 82, 83.
TEST(RecorderGsi, GpsKindReadingsStayOnTheirCoordinates)
{
    const QStringList in = {
        QStringLiteral("110001+000000B1 81..00+00100000 82..00+00200000 83..00+00010000"),
        QStringLiteral("110002+000000P1 81..00+00100000 82..00+00190000 83..00+00010000 32..10+00004000"),
        QStringLiteral("110003+000000P2 81..00+00110000 82..00+00200000 83..00+00010000 21.322+30000000 31..00+00020000"),
    };
    bool ok = false;
    const QStringList out = convert(in, 14, 2, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[1], QStringLiteral("2|P1|200.00000|100.00000|10.000|0.000|0||"));
    EXPECT_EQ(out[2], QStringLiteral("2|P2|100.00000|100.00000|10.000|0.000|0||"));
}

TEST(RecorderGsi, NoOutputMeansNoConversion)
{
    bool ok = true;
    EXPECT_TRUE(convert({QStringLiteral("garbage"), QString()}, 14, 0, &ok).isEmpty());
    EXPECT_FALSE(ok);
    convert({QStringLiteral("110001+00000101 21.102+10000000 22.102+10000000")}, 14, 0, &ok);
    EXPECT_FALSE(ok); // one line is not enough
    convert({}, 0, 0, &ok);
    EXPECT_FALSE(ok);
}

// The three real GSI files against their field books; a few lines checked by hand below.
TEST(RecorderGsi, RealFilesMatchTheirFieldBooks)
{
    const struct {
        const char *file;
        const char *golden;
    } cases[] = {{"leica_gsi/RILIEVO.gsi", "RILIEVO.txt"},
                 {"leica_gsi/leica_gsi16_gurob.gsi", "leica_gsi16_gurob.txt"},
                 {"leica_gsi/leica_gsi8_ertola.gsi", "leica_gsi8_ertola.txt"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        bool ok = false;
        const QStringList out = convert(fileLines(QString::fromLatin1(c.file)), 14, 0, &ok);
        EXPECT_TRUE(ok);
        const QStringList golden = fileLines(QStringLiteral("golden/") + QLatin1String(c.golden));
        EXPECT_EQ(out, golden);
    }
    // RILIEVO.gsi, CR line ends: point 102 with its horizontal distance turned into the slope.
    const QStringList rilievo = convert(fileLines(QStringLiteral("leica_gsi/RILIEVO.gsi")), 14, 0);
    ASSERT_GE(rilievo.size(), 3);
    EXPECT_EQ(rilievo[0], QStringLiteral("2|100|115.45200|98.85300|0.000|0.000|0||"));
    const Fields p102(rilievo[2]);
    EXPECT_EQ(p102.f[1], QStringLiteral("102"));
    EXPECT_NEAR(p102.num(4), 5.156 / std::sin(103.782 * M_PI / 200.0), 0.0005);
    // GSI-16 with degrees, minutes and seconds: 35°45'10.0" and 91°17'51.0".
    const QStringList gurob = convert(fileLines(QStringLiteral("leica_gsi/leica_gsi16_gurob.gsi")), 14, 0);
    ASSERT_FALSE(gurob.isEmpty());
    const Fields g(gurob[0]);
    EXPECT_EQ(g.f[1], QStringLiteral("GDEM5415"));
    EXPECT_NEAR(g.num(2), gonOfDms(35, 45, 10.0), 0.000005);
    EXPECT_NEAR(g.num(3), gonOfDms(91, 17, 51.0), 0.000005);
    EXPECT_DOUBLE_EQ(g.num(4), 13.825);
    EXPECT_DOUBLE_EQ(g.num(5), 1.3);
    // GSI-8 with coordinates, read as polar readings: the prism of word 87, description "1".
    const QStringList ertola = convert(fileLines(QStringLiteral("leica_gsi/leica_gsi8_ertola.gsi")), 14, 0);
    ASSERT_FALSE(ertola.isEmpty());
    const Fields e(ertola[0]);
    EXPECT_EQ(e.f[1], QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(e.num(2), 34.9694);
    EXPECT_DOUBLE_EQ(e.num(3), 93.6436);
    EXPECT_NEAR(e.num(4), 30.333 / std::sin(93.6436 * M_PI / 200.0), 0.0005);
    EXPECT_DOUBLE_EQ(e.num(5), 1.5);
    EXPECT_EQ(e.f[7], QStringLiteral("1"));
}

TEST(RecorderImport, InputIsWindows1252WithoutZeroBytes)
{
    const QByteArray bytes("  a\x1D\x94\0b \r\nline2\rline3\n", 22);
    const QStringList lines = RecorderInputLines(bytes);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromUtf16(u"a\u001D\u201Db"));
    EXPECT_EQ(lines[1], QStringLiteral("line2"));
    EXPECT_EQ(lines[2], QStringLiteral("line3"));
}

// The compact line store hands back every line as it was given, in order and by index, for
// lines given as text and for the recorder file's own bytes.
TEST(RecorderImport, CompactLinesKeepEveryLine)
{
    QStringList given = {QString(), QStringLiteral("a|b"), QString::fromUtf16(u"\u201D\u00E8x"), QString(300, u'z'),
                         QString::fromUtf16(u"\u00E8\u00FF")};
    for (int i = 0; i < 20; ++i)
        given << QString::number(i * 7919);
    const TRecorderLines lines(given);
    EXPECT_EQ(lines.toStringList(), given);
    ASSERT_EQ(lines.size(), given.size());
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        EXPECT_EQ(lines.at(i), given.at(i)) << i;
    EXPECT_TRUE(lines.at(lines.size()).isEmpty());

    QByteArray bytes;
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        // CR, zero bytes and LF end one line; so do LF and a lone CR.
        bytes += " L" + QByteArray::number(i);
        if (i % 3 == 0)
            bytes += QByteArray("\r\0\0\n", 4);
        else
            bytes += i % 3 == 1 ? '\n' : '\r';
        expected << QStringLiteral("L") + QString::number(i);
    }
    bytes += "\x80 last";
    expected << QString::fromUtf16(u"\u20AC last");
    const TRecorderLines raw = RecorderInputLines(bytes);
    EXPECT_EQ(raw.toStringList(), expected);
    for (qsizetype i = raw.size() - 1; i >= 0; i -= 3)
        EXPECT_EQ(raw.at(i), expected.at(i)) << i;
    // Appending turns the file's lines into lines of their own.
    TRecorderLines more = raw;
    more.append(QStringLiteral("extra"));
    expected << QStringLiteral("extra");
    EXPECT_EQ(more.toStringList(), expected);
    EXPECT_EQ(raw.size(), expected.size() - 1);
}

// Lines the conversion writes are the field-book writer's lines, for values whose rounding is
// a tie, that round to zero from below, that are too large for a short form, and for texts
// outside Latin-1 or holding the separator.
TEST(RecorderImport, WrittenLinesAreTheFieldBookWritersLines)
{
    const double values[] = {0.0, -0.0, 1.0625, -1.0625, 0.0625, 2.5, 0.000005, 0.0000049, -0.0000004, 123.456789,
                             399.999996, 1e14 + 0.5, 1e15, -2e16, 1e300, std::nan(""), INFINITY, 0.1 + 0.2, 1.00005,
                             2.000005, 7.1875};
    const QString names[] = {QStringLiteral("P1"), QStringLiteral("a|b"), QString::fromUtf16(u"\u201Dx"), QString(300, u'n')};
    TRecorderConverter c;
    QStringList expected;
    int n = 0;
    for (double v : values)
        for (const QString &name : names) {
            c.StartReading();
            c.reading.pointName = name;
            c.reading.description = names[(n + 1) % 4];
            c.reading.horizontalReading = v;
            c.reading.zenith = -v;
            c.reading.slopeDistance = v * 3;
            c.reading.prismHeight = v / 7;
            c.reading.code = n++ - 5;
            c.WriteReadingLine();
            expected << FieldBookReadingLine(c.reading);
            c.StartStation();
            c.station.name = name;
            c.station.comment = names[n % 4];
            c.station.instrumentHeight = v;
            c.station.E = -v;
            c.station.N = v * 1000;
            c.station.Q = v / 3;
            c.station.azimuth = v;
            c.WriteStationLine();
            expected << FieldBookStationLine(c.station);
        }
    EXPECT_EQ(c.output.toStringList(), expected);
}

// What a conversion tells of its readings: set-ups, readings, horizontal-only readings, readings
// that reach no named set-up, points read again from the same set-up; and whether any reading
// can reach the project at all.
TEST(RecorderImport, CountsTellWhatCanReachTheProject)
{
    const QString s1 = QStringLiteral("410001+00000001 42....+000000S1 43....+00001550");
    const QString s2 = QStringLiteral("410002+00000001 42....+000000s2 43....+00001550");
    const QString unnamed = QStringLiteral("110009+00000000 84..00+00100000 85..00+00200000 86..00+00010000");
    auto polar = [](const char *point, const char *hz, const char *rest = " 22.102+10000000 31..00+00010000") {
        return QStringLiteral("110001+") + QString::fromLatin1(point).rightJustified(8, u'0') + QStringLiteral(" 21.102+")
               + QLatin1String(hz) + QLatin1String(rest);
    };
    const QString planimetric = QStringLiteral(" 32..00+00010000");
    const struct {
        const char *what;
        QStringList lines;
        int stations, unnamedStations, readings, horizontalOnly, withoutStation, repeated;
        bool reachesProject;
    } cases[] = {
        {"readings of a file without set-up", {polar("101", "10000000"), polar("102", "20000000")}, 0, 0, 2, 0, 2, 0, false},
        {"a set-up without name", {unnamed, polar("101", "10000000"), polar("102", "20000000")}, 1, 1, 2, 0, 2, 0, false},
        {"readings before the first set-up",
         {polar("100", "05000000"), s1, polar("101", "10000000"), polar("102", "20000000", planimetric.toLatin1().constData())},
         1, 0, 3, 1, 1, 0, true},
        // Check shots and both faces; the same point from another set-up is no repetition, a
        // set-up met again (its name in another case) goes on with its points.
        {"points read again",
         {s1, polar("A7", "10000000"), polar("A7", "10000000"), polar("A7", "30000000", " 22.102+30000000 31..00+00010000"), s2,
          polar("A7", "10000000"), QStringLiteral("410003+00000001 42....+000000S1 43....+00001550"), polar("a7", "10000000")},
         3, 0, 5, 0, 0, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TRecorderConverter conv;
        conv.input = c.lines;
        conv.askWildDataKind = [] { return 0; };
        ASSERT_TRUE(conv.Convert(14));
        EXPECT_EQ(conv.counts.stations, c.stations);
        EXPECT_EQ(conv.counts.unnamedStations, c.unnamedStations);
        EXPECT_EQ(conv.counts.readings, c.readings);
        EXPECT_EQ(conv.counts.horizontalOnly, c.horizontalOnly);
        EXPECT_EQ(conv.counts.readingsWithoutStation, c.withoutStation);
        EXPECT_EQ(conv.counts.repeated, c.repeated);
        EXPECT_EQ(conv.ProjectRefusal(), c.reachesProject ? QString() : QString::fromLatin1(NoStationText));
    }
}
