/*
 * Pins the exact names, bytes and text lines of the survey file helpers: companion file names,
 * binary polylines, eight-line text records, Leica IDX and GSI exports, and section levels. The
 * expected values are mostly literals. File tests work in their own QTemporaryDir, where bytes go
 * out through writeBytes or the writer under test and come back through the loader. Outputs are
 * often preset with stale values so that an untouched result shows. The drawing option is the one
 * setting changed here that outlives a call, so its test puts it back.
 */
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>

using namespace foundation;
using testsupport::readBytes;
using testsupport::writeBytes;

TEST(CompanionNames, BuiltFromTheProjectBaseName)
{
    struct Case {
        QString got;
        const char *expected;
    };
    // Extensions are cut from the last path part alone, with both slash kinds as separators, so
    // a.b and p.d keep their dots. Rebasing keeps the tail from the first ## or .^STAZ## of the
    // file name: old.2024.^STAZ##100.5 becomes new.^STAZ##100.5, the .2024 going with the old base
    // name. A ## in a folder name does not count. ProjectTopFileName turns inner dots into
    // underscores, so rilievo.fase2.dat gives rilievo_fase2.TOP.
    const Case cases[] = {
        {CompanionDxfName("/p/rilievo.TOP", "Vert_ASSE1"), "/p/rilievo##Vert_ASSE1.DXF"},
        {CompanionDxfName("C:\\a.b\\rilievo.TOP", "VincoliDTM"), "C:\\a.b\\rilievo##VincoliDTM.DXF"},
        {CompanionFileName("/p/rilievo.TOP", "MODELLO"), "/p/rilievo##MODELLO"},
        {CompanionFileName("/p/rilievo.TOP", ""), "/p/rilievo"},
        {CompanionFileName("/p.d/rilievo", ""), "/p.d/rilievo"},
        {RebaseCompanionName("C:\\a\\old##ASSE1.DXF", "D:\\b\\new.TOP"), "D:\\b\\new##ASSE1.DXF"},
        {RebaseCompanionName("C:\\a\\old.ENQ", "D:\\b\\new.TOP"), "D:\\b\\new.ENQ"},
        {RebaseCompanionName("/a/old##X##Y.PROFDTM", "/b/new.TOP"), "/b/new##X##Y.PROFDTM"},
        {RebaseCompanionName("/a##z/old", "/b/new.TOP"), "/b/new"},
        {RebaseCompanionName("/a/old.^STAZ##S.1", "/b/new.TOP"), "/b/new.^STAZ##S.1"},
        {RebaseCompanionName("/a/old.2024.^STAZ##100.5", "/b/new.TOP"), "/b/new.^STAZ##100.5"},
        {RebaseCompanionName("/a/old.2024##A.1.ENQ", "/b/new.TOP"), "/b/new##A.1.ENQ"},
        {ProjectTopFileName("C:\\dati.2020\\rilievo.fase2.dat"), "C:\\dati.2020\\rilievo_fase2.TOP"},
        {ProjectTopFileName("/dati.2020/rilievo.fase2.dat"), "/dati.2020/rilievo_fase2.TOP"},
        {ProjectTopFileName("/dati.2020/rilievo"), "/dati.2020/rilievo.TOP"},
        {ProfileFromDtmFileName("/p/strada.LIV", "ASSE 1", "TERRENO"), "/p/strada##ASSE 1##TERRENO.PROFDTM"},
        // The terrain model names its files the same way, so a dotted layer name loses its tail
        // on both sides and the two still meet.
        {ProfileFromDtmFileName("/p/strada.LIV", "A", "Q.5"), "/p/strada##A##Q.PROFDTM"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, QString::fromLatin1(c.expected));
}

// A station name may hold slashes, which would split the path, so '/' is stored as '}' and '\' as
// '{', and reading the name back reverses both.
TEST(CompanionNames, StationFileNameRoundTrips)
{
    EXPECT_EQ(StationFileName("P.TOP", "A/1"), "P.^STAZ##A}1");
    EXPECT_EQ(StationFileName("/dati.x/P.STZ", "B\\2"), "/dati.x/P.^STAZ##B{2");
    EXPECT_EQ(StationNameFromFile("P.^STAZ##A}1"), "A/1");
    EXPECT_EQ(StationNameFromFile(StationFileName("/dati.x/P.STZ", "B\\2")), "B\\2");
    // Dotted station names are ordinary: the name is all that follows the marker.
    EXPECT_EQ(StationNameFromFile(StationFileName("P.TOP", "S.1")), "S.1");
    // Both parts hold dots: .2024 belongs to the project name and .5 to the station, so the split
    // has to be made at the marker and not at a dot.
    EXPECT_EQ(StationNameFromFile(StationFileName("/d/P.2024.TOP", "100.5")), "100.5");
    // The marker counts only in the file name, not in a folder, and only in capitals; without it
    // the result is an empty name.
    EXPECT_EQ(StationNameFromFile("/d.^STAZ##X/P.TOP"), "");
    EXPECT_EQ(StationNameFromFile("P.^staz##A"), "");
    EXPECT_EQ(StationNameFromFile("P"), "");
}

TEST(CompanionNames, ProjectDrawingFollowsTheOption)
{
    QTemporaryDir data;
    QTemporaryDir project;
    const testsupport::ScopedEnv dataDir("TERRAVOX_DATA_DIR", data.path().toUtf8());
    const bool option = ProjectDrawingOption();
    // Locals are destroyed in reverse order, so the option is put back while the environment
    // variable still names the temporary folder.
    const testsupport::ScopeGuard putBack([option] { SetProjectDrawingOption(option); });
    const QString exeDis = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".DIS";
    // This file is never created here: the program's drawing name is returned whether or not the
    // file exists.
    const QString programDis = data.path() + u'/' + exeDis;
    const QString top = project.path() + "/lavoro.TOP";
    writeBytes(project.path() + "/lavoro.dis", "x"); // found caselessly

    SetProjectDrawingOption(false);
    EXPECT_EQ(ProjectDisFileName(top), programDis);
    SetProjectDrawingOption(true);
    EXPECT_EQ(ProjectDisFileName(top), project.path() + "/lavoro.dis");
    // With the option on but no drawing beside altro.TOP, the name falls back to the program's
    // own.
    EXPECT_EQ(ProjectDisFileName(project.path() + "/altro.TOP"), programDis);
    SetProjectDrawingOption(false);
}

namespace {

// Builds a polyline file: a 4-byte count, then 16 bytes for each point, x before y, so two points
// make 36 bytes. The count is passed apart from the points so that a test can announce more or
// fewer than follow. Copying the bits of the doubles lets NaN and infinity through unchanged.
QByteArray polylineBytes(std::int32_t count, const std::vector<TRpoint2D> &points)
{
    QByteArray out(4, '\0');
    qToLittleEndian(count, out.data());
    for (const TRpoint2D &p : points) {
        char buf[16];
        qToLittleEndian(std::bit_cast<quint64>(p.x), buf);
        qToLittleEndian(std::bit_cast<quint64>(p.y), buf + 8);
        out.append(buf, 16);
    }
    return out;
}

} // namespace

TEST(Polyline2D, LoadsLittleEndianPairs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.PROFDTM");
    const std::vector<TRpoint2D> pts = {{0.0, 101.25}, {12.5, -3.0625}, {1e-300, 1.0 / 3.0}};
    writeBytes(path, polylineBytes(3, pts));
    // The preset point must vanish: loading replaces the array and does not append to it.
    TRpoint2DArraydinamici got{{9, 9}};
    ASSERT_TRUE(LoadPolyline2D(path, got));
    ASSERT_EQ(got.size(), 3u);
    // Exact comparison is meant, as the bits are only copied; 1e-300 and 1/3 would not survive a
    // pass through float or short decimal text.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].x, pts[i].x);
        EXPECT_EQ(got[i].y, pts[i].y);
    }
    // Trailing bytes after the announced pairs are left alone.
    writeBytes(path, polylineBytes(1, pts) + QByteArray("junk"));
    ASSERT_TRUE(LoadPolyline2D(path, got));
    EXPECT_EQ(got.size(), 1u);
    // A count of zero is a valid, empty polyline, unlike an empty file, which the next test
    // expects to be refused.
    writeBytes(path, polylineBytes(0, {}));
    ASSERT_TRUE(LoadPolyline2D(path, got));
    EXPECT_TRUE(got.empty());
}

TEST(Polyline2D, RefusesMissingOrDamagedFilesWithEmptyArray)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.PROFDTM");
    const std::vector<TRpoint2D> two = {{0, 1}, {2, 3}};
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The announced count has to be checked against the bytes present before it is used:
    // 0x7fffffff pairs would need about 32 GB, and their size overflows 32 bits. The half pair
    // case keeps 4 + 24 bytes, the count with one and a half points. The last two have a correct
    // length and fail on their values alone.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short count", QByteArray("\x01\x00", 2)},
        {"negative count", polylineBytes(-1, two)},
        {"count beyond the pairs", polylineBytes(3, two)},
        {"half a pair", polylineBytes(2, two).left(4 + 24)},
        {"huge count", polylineBytes(0x7fffffff, two)},
        {"most negative count", polylineBytes(INT32_MIN, two)},
        {"not a number", polylineBytes(2, {{0, 1}, {2, std::nan("")}})},
        {"infinity", polylineBytes(2, {{-HUGE_VAL, 1}, {2, 3}})},
    };
    for (const Case &c : cases) {
        writeBytes(path, c.bytes);
        TRpoint2DArraydinamici got{{9, 9}};
        QString error;
        EXPECT_FALSE(LoadPolyline2D(path, got, &error)) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
        EXPECT_TRUE(error.contains("danneggiato")) << c.what;
    }
    TRpoint2DArraydinamici got{{9, 9}};
    // The error text is optional, and a missing file empties the array just as a damaged one does.
    EXPECT_FALSE(LoadPolyline2D(dir.filePath("none.PROFDTM"), got));
    EXPECT_TRUE(got.empty());
}

TEST(Polyline2D, ValueAtInterpolatesInsideTolerances)
{
    // The middle stretch is only 5e-7 wide while y jumps from 110 to 200, so interpolating over it
    // would divide by almost nothing.
    const TRpoint2DArraydinamici pts = {{10, 100}, {20, 110}, {20.0000005, 200}, {30.0000005, 300}};
    struct Case {
        double x;
        bool found;
        double y;
    };
    // Half a millimetre before the first point is accepted and 2 mm is not; the far end behaves
    // alike. Inside, an x within 5 mm of an end takes that end's y: 10.005 gives 100, not 100.05,
    // and 29.995 gives 300. Elsewhere the value is linear: 15 gives 100 + 10 * 5/10 = 105.
    const Case cases[] = {
        {10 - 0.0005, true, 100}, {10 - 0.002, false, 0}, {10.005, true, 100}, {15, true, 105},
        {20, true, 200},          // the stretch of 5e-7 takes its end point's y
        {25.0000005, true, 250},          {29.995, true, 300}, {30.0009, true, 300},  {30.0021, false, 0},
        {std::nan(""), false, 0},
    };
    for (const Case &c : cases) {
        // The preset of -1 shows that a miss writes 0 to y and does not leave it alone.
        double y = -1;
        EXPECT_EQ(PolylineValueAt(y, pts, c.x), c.found) << c.x;
        EXPECT_NEAR(y, c.y, 1e-9) << c.x;
    }
    double y = -1;
    // A single point forms no stretch, so even its own x is not found.
    EXPECT_FALSE(PolylineValueAt(y, {{10, 100}}, 10));
    EXPECT_EQ(y, 0.0);
}

TEST(EightLineRecord, WritesAndReadsRecordsInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("P.^STAZ##S1");
    TTextFile out;
    out.openWrite(path);
    WriteEightLineRecord(out, "1", "P1", "123.4560", "98.7650", "12.345", "1.500", "", "città");
    // A line break typed into a value must not shift the next record.
    WriteEightLineRecord(out, "2", "P2", "a\r\nb", "c\nd", "e\rf", "6", "7", "8");
    EXPECT_FALSE(QFile::exists(path)); // nothing reaches the disk before close
    out.close();
    const QByteArray bytes = readBytes(path);
    // The empty seventh value still takes a line, which keeps the eighth in place, and the
    // accented letter is stored as one byte, not as UTF-8.
    EXPECT_TRUE(bytes.startsWith("1\r\nP1\r\n123.4560\r\n98.7650\r\n12.345\r\n1.500\r\n\r\ncitt\xe0\r\n2\r\n"));
    // Two records of eight lines; a break let through from a value would raise the count. A CR LF
    // pair becomes one space, not two, as the values read back below show.
    EXPECT_EQ(bytes.count('\n'), 16);

    TTextFile in;
    in.openRead(path);
    QString t[8];
    ReadEightLineRecord(in, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    EXPECT_EQ(t[1], "P1");
    EXPECT_EQ(t[6], "");
    EXPECT_EQ(t[7], QString::fromUtf8("città"));
    ASSERT_FALSE(in.atEnd());
    ReadEightLineRecord(in, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    EXPECT_EQ(t[0], "2");
    EXPECT_EQ(t[2], "a b");
    EXPECT_EQ(t[3], "c d");
    EXPECT_EQ(t[4], "e f");
    EXPECT_EQ(t[7], "8");
    EXPECT_TRUE(in.atEnd());
}

TEST(EightLineRecord, ShortLastRecordReadsEmptyValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.txt");
    // Mixed line ends, and a last line with none, must still read as three values.
    writeBytes(path, "a\r\nb\nc");
    TTextFile in;
    in.openRead(path);
    // Presets show that values past the end of the file are overwritten with empty text, not left
    // as they were.
    QString t[8] = {"x", "x", "x", "x", "x", "x", "x", "x"};
    ReadEightLineRecord(in, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    EXPECT_EQ(t[2], "c");
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(t[i], "") << i;
    EXPECT_TRUE(in.atEnd());
}

TEST(EightLineRecord, FileErrorsRaiseInOutError)
{
    QTemporaryDir dir;
    TTextFile in;
    EXPECT_THROW(in.openRead(dir.filePath("missing")), EInOutError);

    // A file whose folder cannot be made (a plain file stands in its place).
    writeBytes(dir.filePath("plain"), "x");
    TTextFile out;
    // Opening does not fail here; since the file is written at close, that is where the error
    // comes out, and a caller must not take a quiet openWrite as success.
    out.openWrite(dir.filePath("plain/r.txt"));
    WriteEightLineRecord(out, "1", "2", "3", "4", "5", "6", "7", "8");
    EXPECT_THROW(out.close(), EInOutError);

    TTextFile never;
    EXPECT_THROW(never.writeLine("x"), EInOutError);
}

TEST(LeicaIdx, HeaderPointsAndFooterAreColumnExact)
{
    // The header replaces the list's contents, while the point and footer writers add to it, so
    // the header has to come first.
    QStringList lines{"stale"};
    WriteIdxHeader(lines, "C:\\lavori.2024\\Rilievo.fase.TOP");
    ASSERT_EQ(lines.size(), 17);
    const QStringList expected = {
        "HEADER",
        "  VERSION      1.31",
        "  SYSTEM       \"Viatrix  5.0\"",
        "  SEPARATOR    ','",
        "  TERMINATOR   ';'",
        "  UNITS",
        "    LINEAR     METRE",
        "  END UNITS",
        "  PROJECT",
        "    NAME           \"Rilievo.fase\"",
        "<date>",
        "  END PROJECT",
        "END HEADER",
        " ",
        " ",
        "DATABASE",
        "  POINTS (PointNo,PointID,East,North,Elevation,CLASS)",
    };
    for (int i = 0; i < expected.size(); ++i) {
        if (i == 10)
            EXPECT_TRUE(QRegularExpression(R"(^    CREATION_DATE  \d\d-\d\d-\d{4}/\d\d:\d\d:\d\d\.0$)")
                            .match(lines[i])
                            .hasMatch())
                << lines[i].toStdString();
        else
            EXPECT_EQ(lines[i], expected[i]) << i;
    }

    lines.clear();
    // The arguments after the list are elevation and then north, while the written line has east,
    // north, elevation. Swapping them would compile without complaint.
    WriteIdxPoint(7, "P1", "1234.568", lines, "12.300", "5678.900");
    WriteIdxPoint(123456, "LUNGONOME", "123456.789", lines, "-1234.567", "-5.000");
    WriteIdxFooter(lines);
    // Widths are minimums: 7 is padded to five columns, but 123456 takes six and pushes the rest
    // of the line along instead of being cut.
    const QStringList points = {
        "    7,   \"P1\", 1234.568, 5678.900,  12.300,  FIX;",
        "123456,\"LUNGONOME\",123456.789,   -5.000,-1234.567,  FIX;",
        "  END POINTS",
        "END DATABASE",
    };
    EXPECT_EQ(lines, points);
}

TEST(LeicaGsi, PointLineIsFourSixteenCharacterWords)
{
    QStringList lines;
    // The GSI header and footer take no list, and the single line counted below comes from the
    // point.
    WriteGsiHeader();
    WriteGsiPoint(7, " P1 ", "1234.5678", lines, "-0.4", "0.0004");
    WriteGsiFooter();
    ASSERT_EQ(lines.size(), 1);
    // A word is a two-digit code, four characters, a sign, eight data characters and a blank.
    // Names are trimmed and padded with zeros on the left. Coordinates become whole millimetres:
    // 1234.5678 gives 1234567.8, rounded to 01234568, and 0.0004 rounds to zero with a plus sign.
    EXPECT_EQ(lines[0], "110007+000000P1 "
                        "81..00+01234568 "
                        "82..00+00000000 "
                        "83..00-00000400 ");
    // Exactly representable limits of the data field, and the Pascal-style defaults for
    // texts that do not read (0).
    WriteGsiPoint(9999, "ABCDEFGH", "99999.999", lines, "xyz", "-99999.999");
    EXPECT_EQ(lines[1], "119999+ABCDEFGH 81..00+99999999 82..00-99999999 83..00+00000000 ");
    WriteGsiPoint(0, "", "0.0005", lines, "-0.0005", "1e-9");
    // Half a millimetre rounds away from zero on both sides, giving 1 and -1, and an empty name is
    // written as eight zeros.
    EXPECT_EQ(lines[2], "110000+00000000 81..00+00000001 82..00+00000000 83..00-00000001 ");
}

TEST(LeicaGsi, ValuesBeyondTheDataFieldAreRefused)
{
    struct Case {
        std::int32_t row;
        const char *name;
        const char *e;
    };
    // Each entry passes a limit by little or by far: row 10000 needs a fifth digit, NOVECHARS has
    // nine letters, and 100000.000 m is 100000000 mm, nine digits. 1e400 does not fit a double.
    const Case cases[] = {
        {10000, "P", "1"}, {-1, "P", "1"}, {1, "NOVECHARS", "1"}, {1, "P", "100000.000"}, {1, "P", "-100000"}, {1, "P", "1e400"},
    };
    for (const Case &c : cases) {
        QStringList lines{"kept"};
        EXPECT_THROW(WriteGsiPoint(c.row, c.name, c.e, lines, "0", "0"), ETerravox) << c.name << c.e;
        // A refused point must leave the list as it was, with no partial line.
        EXPECT_EQ(lines, QStringList{"kept"});
    }
}

// The excerpt is taken from leica_gsi8_ertola.gsi of the Total Open Station project's sample
// data (GPL-3.0), recorded by a real instrument. Every line holding words 11, 81, 82 and 83 is
// rebuilt from the values it carries and must come out byte for byte.
TEST(LeicaGsi, MatchesWordsOfARealRecorderFile)
{
    QStringList files = {testsupport::dataPath("exchange/leica_gsi8_ertola_excerpt.gsi")};
    const QString full = testsupport::sharedDataPath("recorders/leica_gsi/leica_gsi8_ertola.gsi");
    if (!full.isEmpty() && QFile::exists(full))
        files << full;
    for (const QString &file : files) {
        const auto lines = platform::readTextLines(file);
        ASSERT_TRUE(lines) << file.toStdString();
        int checked = 0;
        int negative = 0;
        for (const QString &line : *lines) {
            QString w11, coord[3];
            // Words are cut at fixed 16-character steps; a shorter remainder at the end of the
            // line is not looked at.
            for (qsizetype at = 0; at + 16 <= line.size(); at += 16) {
                const QString word = line.mid(at, 16);
                if (word.startsWith("11"))
                    w11 = word;
                for (int k = 0; k < 3; ++k)
                    if (word.startsWith(QString("8%1..00").arg(k + 1)))
                        coord[k] = word;
            }
            if (w11.isEmpty() || coord[0].isEmpty() || coord[1].isEmpty() || coord[2].isEmpty())
                continue;
            const int row = w11.mid(2, 4).toInt();
            // The leading zeros may be padding or part of the name; dropping them is harmless
            // because the writer pads back to eight.
            QString name = w11.mid(7, 8);
            while (name.startsWith(u'0'))
                name.remove(0, 1);
            QString text[3];
            for (int k = 0; k < 3; ++k) {
                // The sign is taken from its own character, since mm / 1000 is 0 below one metre
                // and would lose it: -00000400 becomes "-0.400".
                const qint64 mm = coord[k].mid(7, 8).toLongLong();
                text[k] = QString("%1%2.%3")
                              .arg(coord[k][6] == u'-' ? "-" : "")
                              .arg(mm / 1000)
                              .arg(mm % 1000, 3, 10, QChar(u'0'));
                negative += coord[k][6] == u'-';
            }
            QStringList out;
            WriteGsiPoint(row, name, text[0], out, text[2], text[1]);
            ASSERT_EQ(out.size(), 1);
            EXPECT_EQ(out[0], w11 + coord[0] + coord[1] + coord[2]) << line.toStdString();
            ++checked;
        }
        // Guards against a pass in which no line, or no negative value, was ever compared.
        EXPECT_GE(checked, 8) << file.toStdString();
        EXPECT_GT(negative, 0) << file.toStdString();
    }
}

TEST(Sections, LevelByIndexFollowsTheLayerOrder)
{
    TSectionRecord s;
    // Distinct values make two swapped levels show up.
    for (int i = 0; i < 10; ++i)
        s.Levels[static_cast<std::size_t>(i)] = 100.0 + i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(SectionLevelByIndex(i, s), 100.0 + i);
    // Indexes just outside 0 to 9 give 0 and do not read past the levels.
    EXPECT_EQ(SectionLevelByIndex(-1, s), 0.0);
    EXPECT_EQ(SectionLevelByIndex(10, s), 0.0);
}
