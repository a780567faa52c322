#include "survey/core/RecorderImport.h"

#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <cmath>
#include <gtest/gtest.h>

using namespace survey;

namespace {

QStringList convert(const QStringList &lines, int model, bool *ok = nullptr)
{
    TRecorderConverter c;
    c.input = lines;
    c.askWildDataKind = [] { return 0; };
    const bool result = c.Convert(model);
    if (ok)
        *ok = result;
    return c.output;
}

QStringList fileLines(const QString &relative)
{
    return RecorderInputLines(testsupport::readBytes(testsupport::dataPath(QStringLiteral("recorders/") + relative)));
}

// Compared as text, so a failure shows the lines.
#define EXPECT_LINES(a, b) EXPECT_EQ(QStringList(a).join(u'\n').toStdString(), QStringList(b).join(u'\n').toStdString())

} // namespace

// Real files of instruments against their field books; the first lines checked by hand.
TEST(RecorderFormats, RealFilesMatchTheirFieldBooks)
{
    const struct {
        const char *file;
        int model;
        const char *golden;
        const char *firstLines[2];
    } cases[] = {
        {"nikon_raw_v200/nikon_raw_v200.tops", 20, "nikon_raw_v200.txt",
         {"1|1|1.430|20.000|760.000|0.000|0.000|0.000|0.00000|", "2|2|107.99160|102.33760|8.986|1.500|0|P|"}},
        {"trimble/051012-1.RAW", 20, "nikon_051012-1.txt", {nullptr, nullptr}},
        {"sokkia_sdr33.tops", 4, "sokkia_sdr33.txt", {"1|31|1.505|20.000|760.000|937.274|509.970|20.053|0.00000|11", nullptr}},
        {"topcon_gts_229", 17, "topcon_gts_229.txt",
         {"1||1.540|20.000|760.000|0.000|0.000|0.000|0.00000|", "2|1|131.72600|97.09300|43.575|1.500|0||"}},
        {"trimble/BSG-08-11-19.are", 5, "geodimeter_bsg.txt", {"1|1000|1.650|20.000|760.000|490.567|498.875|-0.229|399.99713|", nullptr}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        bool ok = false;
        const QStringList out = convert(fileLines(QString::fromLatin1(c.file)), c.model, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, fileLines(QStringLiteral("golden/") + QLatin1String(c.golden)));
        for (int i = 0; i < 2; ++i)
            if (c.firstLines[i]) {
                ASSERT_GT(out.size(), i);
                EXPECT_EQ(out[i], QString::fromLatin1(c.firstLines[i]));
            }
    }
}

// Every real file through every model converts or fails, accounting for every line; none
// crashes or hangs.
TEST(RecorderFormats, EveryRealFileThroughEveryModel)
{
    QDirIterator it(testsupport::dataPath(QStringLiteral("recorders")), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/golden/")) || path.endsWith(QLatin1String(".md")) || path.contains(QLatin1String("COPYING")))
            continue;
        ++files;
        const QStringList lines = RecorderInputLines(testsupport::readBytes(path));
        for (int model = 1; model <= RecorderModelCount; ++model) {
            for (int kind = 0; kind < (model == 14 ? 3 : 1); ++kind) {
                TRecorderConverter c;
                c.input = lines;
                c.askWildDataKind = [kind] { return kind; };
                const bool ok = c.Convert(model);
                EXPECT_EQ(ok, c.output.size() > 1) << path.toStdString() << " model " << model;
                // Whatever the model makes of the file, every line has its verdict.
                EXPECT_TRUE(c.account.AddsUp() && c.account.Lines() == c.input.size()) << path.toStdString() << " model " << model;
            }
        }
    }
    EXPECT_GE(files, 14);
    // Coordinates only: the Zeiss files give nothing to models 10 and 21; TCR 705 and RW5
    // fit no model.
    for (const char *file : {"zeiss_elta_r55/zeiss_elta_r55-R4.tops", "zeiss_elta_r55/zeiss_elta_r55-R5.tops",
                             "zeiss_elta_r55/zeiss_elta_r55-REC_500.tops", "zeiss_elta_r55/zeiss_elta_r55-R_E.tops"})
        for (int model : {10, 21}) {
            bool ok = true;
            convert(fileLines(QString::fromLatin1(file)), model, &ok);
            EXPECT_FALSE(ok) << file << " model " << model;
        }
}

TEST(RecorderFormats, KeywordParsers)
{
    // NIKON standard: ZH then DO give slope and zenith; a station without readings writes
    // nothing; a bad number drops the reading.
    const QStringList nikon = {"ST P1", "HS 1.5", "IS note", "PN P101", "HP 1.3", "AZ 12.5", "ZH 1.000", "DO 10.000", "IP fence",
                               "ST 2", "ST 3", "HS 1.2", "PN 102", "AZ x", "PN 103", "AZ 1", "ZN 99", "DT 5"};
    EXPECT_LINES(convert(nikon, 1), (QStringList{"1|1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|note",
                                              "2|101|12.50000|93.65490|10.050|1.300|0|fence|",
                                              "1|3|1.200|20.000|760.000|0.000|0.000|0.000|0.00000|",
                                              "2|103|1.00000|99.00000|5.000|0.000|0||"}));
    bool ok = true;
    EXPECT_TRUE(convert({"ST 1", "HS 1.5"}, 1, &ok).isEmpty());
    EXPECT_FALSE(ok);

    const QStringList memotop = {"STAZIONE:S1", "H-STAZ.:1550", "IDENTIF.:casa", "NUMERO:7", "H-PRISMA:1300", "AZIMUT:1234567",
                                 "ZENIT:1000000", "DISTANZA:12345", "CODICE:muro"};
    EXPECT_LINES(convert(memotop, 2), (QStringList{"1|S1|1.550|20.000|760.000|0.000|0.000|0.000|0.00000|casa",
                                                "2|7|123.45670|100.00000|12.345|1.300|0|muro|"}));

    const QStringList geo = {"St,\\A/1", "hs,1.4", "In,station", "Pt,P/2", "hp,1.1", "Az1,10", "Zn,90", "Dt1,3", "In,desc"};
    EXPECT_LINES(convert(geo, 7), (QStringList{"1|A1|1.400|20.000|760.000|0.000|0.000|0.000|0.00000|station",
                                            "2|P2|10.00000|90.00000|3.000|1.100|0|desc|"}));

    const QStringList pentax = {"STA1:S-12", "INH:001.500", "PPD3:P0045", "PFH:-001.250", "RTH:100.5", "RTV:.5", "RTD:12", "PPC:x"};
    EXPECT_LINES(convert(pentax, 23), (QStringList{"1|12|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|",
                                                "2|0045|100.50000|0.50000|12.000|1.250|0|x|"}));
}

TEST(RecorderFormats, RecordParsers)
{
    // SOKKISHA SRG: stations and polar readings; with coordinates (model 9) the readings
    // follow from the station.
    const QStringList srg = {"1,S1,1.5,200,100,10,c", "2,P1,10,100,50,1.3,d", "2,P2,x,100,50,1.3,d", "3,ignored"};
    EXPECT_LINES(convert(srg, 3), (QStringList{"1|S1|1.500|20.000|760.000|100.000|200.000|10.000|0.00000|c",
                                            "2|P1|50.00000|100.00000|10.000|1.300|0|d|"}));
    EXPECT_LINES(convert({"1,S1,1.5,200,100,10,c", "2,P1,200,110,11.5,0,d"}, 9),
              (QStringList{"1|S1|1.500|20.000|760.000|100.000|200.000|10.000|0.00000|c",
                           "2|P1|100.00000|100.00000|10.000|0.000|0|d|"}));
    // SDR short layout; an 08 record without elevation gets code 4.
    const auto pad = [](const char *text, int width) { return QString::fromLatin1(text).leftJustified(width, u' '); };
    const QStringList sdr = {"02TP0001" + pad("200.000", 10) + pad("100.000", 10) + pad("10.000", 10) + pad("1.500", 10) + pad("stn", 16),
                             "03NM" + pad("1.300", 10),
                             "08TP0002" + pad("200.000", 10) + pad("110.000", 10) + pad("", 10) + pad("pt", 16),
                             "08XX0003" + pad("200.000", 10) + pad("110.000", 10) + pad("1", 10) + pad("pt", 16),
                             "09F100010002" + pad("1000.000", 10) + pad("100.00000", 10) + pad("100.00000", 10) + pad("obs", 16)};
    const QStringList sdrOut = convert(sdr, 4);
    ASSERT_EQ(sdrOut.size(), 3);
    EXPECT_EQ(sdrOut[0], QStringLiteral("1|1|1.500|20.000|760.000|100.000|200.000|10.000|0.00000|stn"));
    EXPECT_TRUE(sdrOut[1].startsWith(QStringLiteral("2|2|100.00000|"))) << sdrOut[1].toStdString();
    EXPECT_TRUE(sdrOut[1].endsWith(QStringLiteral("|1.300|4|pt|"))) << sdrOut[1].toStdString();
    EXPECT_EQ(sdrOut[2], QStringLiteral("2|2|100.00000|100.00000|1000.000|1.300|0|obs|"));
    // MM2: the group separator splits; '@' in a field becomes 'a'.
    const QChar gs(29);
    const QStringList mm2 = {QStringLiteral("S|") + gs + "S@1" + gs + "c" + gs + "1.5",
                             QStringLiteral("R|") + gs + "P1" + gs + "d" + gs + "1.5" + gs + "10" + gs + "5" + gs + "5"};
    EXPECT_LINES(convert(mm2, 6), (QStringList{"1|Sa1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|c",
                                            "2|P1|10.00000|50.00000|7.071|1.500|0|d|"}));
    // NIKON PRE: byte 148 separates records.
    const QStringList pre = RecorderInputLines(QByteArray("1|S1|c|1.5\x94" "2|P1|1.3|d|10|100|5"));
    EXPECT_LINES(convert(pre, 8), (QStringList{"1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|c",
                                            "2|P1|10.00000|100.00000|5.000|1.300|0|d|"}));
    // PENTAX PCS-215: height difference with both heights.
    const QStringList pcs = {"s1 P1 x 1.5 1.5 0 10.0 10 d"};
    EXPECT_LINES(convert({pcs[0], "s1 P2 x 1.5 1.5 0 20 10 e"}, 24),
              (QStringList{"1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|", "2|P1|10.00000|100.00000|10.000|1.500|0|d|",
                           "2|P2|20.00000|100.00000|10.000|1.500|0|e|"}));
}

TEST(RecorderFormats, ScrMeasurementAndGeodimeterLabels)
{
    EXPECT_LINES(convert({"_'ST1_(c_)1.5_+P1_ ?1234m1000000+2000000g_*d_,1.3_+P2_ R1000m0500000+0000000gxxxx"}, 17),
              (QStringList{"1|ST1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|c", "2|P1|200.00000|100.00000|1.234|1.300|0|d|",
                           "2|P2|0.00000|50.00000|1.414|0.000|0||"}));
    // Label 21 is the circle reading on the reference object, not the orientation: with no
    // positions in the file the circle is taken as oriented.
    const QStringList geodimeter = {"2=S1", "3=1.5", "21=10", "5=P1", "6=1.3", "7=100", "10=5", "11=5", "5=P2", "7=x", "5=P3", "9=4", "11=8"};
    EXPECT_LINES(convert(geodimeter, 5), (QStringList{"1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|",
                                                   "2|P1|100.00000|50.00000|7.071|1.300|0||", "2|P3|0.00000|100.00000|4.000|0.000|0||"}));
    // With both positions: from S1 (E 100, N 200) the reference object R (E 200, N 200) lies at
    // azimuth 100; the circle read 10 on it, so the orientation is 90. The face-II angle 17=330
    // is 130 in face I; 18=300 is the zenith 100.
    const QStringList oriented = {"2=S1", "37=200", "38=100", "39=5", "62=R", "37=200", "38=200", "21=10", "3=1.5", "5=P1", "17=330", "18=300", "9=4"};
    EXPECT_LINES(convert(oriented, 5), (QStringList{"1|S1|1.500|20.000|760.000|100.000|200.000|5.000|90.00000|",
                                                 "2|P1|130.00000|100.00000|4.000|0.000|0||"}));
}

TEST(RecorderFormats, BlockParsers)
{
    // SOKKISHA-3: station 1, its height line with a first sight to station 2, a skipped line,
    // a sight to another station, then the station's number, a sight and its description.
    const QStringList s3 = {"1", "1500 x 2000 10.0 99.0 50.0", "skipped", "S3 1300 20.0 98.0 60.0", "1", "7 1200 30 97 70",
                            "wall", "x 8 10 100 5 y 1.4 note"};
    EXPECT_LINES(convert(s3, 15), (QStringList{"1|1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|",
                                            "2|2000|50.00000|99.00000|10.000|2.000|0||", "2|3|60.00000|98.00000|20.000|1.300|0||",
                                            "2|7|70.00000|97.00000|30.000|1.200|0|wall|", "2|8|10.00000|100.00000|5.000|1.400|0|note|"}));
    // WILD TC 1600: a coded remark opens station S1 (height code 50: 1.5 m, target code 0:
    // 2.15 m); readings are numbered by the remark's flags.
    const QStringList tc = {"110001+00000101 21.102+01000000 22.102+10000000 31..00+00010000 87..00+00001000 71....+50010000",
                            "110002+00000102 21.102+02000000 22.102+30000000 32..00+00010000 33..00+00000000",
                            "210003+00000103 21.102+02000000"};
    EXPECT_LINES(convert(tc, 16), (QStringList{"1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|",
                                            "2|101|10.00000|100.00000|10.000|1.000|0||", "2|102|20.00000|100.00000|10.000|1.000|0||"}));
    // SOKKISHA-4: a station, its coordinates, side shots, a back sight with the height kept
    // from the previous station line.
    const QStringList s4 = {"STAZIONE 1 x 1.5 x 1.7", "100 200 10", "PT/", "P1/ x 1.3 20 99 50 d",
                            "STAZIONE 2 x 1.4 x 1.6", "300 400 20", "ST.OR.", "1 25 101 250 back", "ST.SUC.", "3 1.8 30 100 10 fwd"};
    EXPECT_LINES(convert(s4, 18), (QStringList{"1|S1|1.500|20.000|760.000|200.000|100.000|10.000|0.00000|",
                                            "2|P1|50.00000|99.00000|20.000|1.300|0|d|",
                                            "1|S2|1.400|20.000|760.000|400.000|300.000|20.000|0.00000|",
                                            "2|S1|250.00000|101.00000|25.000|1.700|0|back|",
                                            "2|S3|10.00000|100.00000|30.000|1.800|0|fwd|"}));
    // SOKKISHA-5: the first station needs its coordinates (fields 3 to 5 of its line); back and fore sights on its line;
    // a "PF" description prefixes the name and sets code 2.
    const QStringList s5 = {"1", "1500 1300 2 50 99 10 3 1400 60 101 20", "", "1", "7 1200 30 97 70", "pf point"};
    EXPECT_LINES(convert(s5, 19), (QStringList{"1|S1|1.500|20.000|760.000|50.000|99.000|10.000|0.00000|", "2|S2|10.00000|99.00000|50.000|1.300|0||", "2|S3|20.00000|101.00000|60.000|1.400|0||",
                                            "2|PF7|70.00000|97.00000|30.000|1.200|2|PF POINT|"}));
    // PSION: blocks of ten lines, each value the first word of its line.
    const QStringList psion = {"", "s1", "1.5", "1.3", "p1", "12.5", "100", "99", "desc", "-", "-", "s1", "1.5", "1.2", "p2", "5", "10", "98", "d2", "-"};
    EXPECT_LINES(convert(psion, 22), (QStringList{"1|S1|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|",
                                               "2|P1|100.00000|99.00000|12.500|1.300|0|desc|", "2|P2|10.00000|98.00000|5.000|1.200|0|d2|"}));
}

// A long framed SCR stream, its points cut across frames, reads the same whether its text is
// read a window at a time (every character Latin-1) or joined whole (a description outside
// Latin-1): only that description differs.
TEST(RecorderFormats, LongScrStreamReadsTheSameInWindows)
{
    auto frames = [](const QString &stream) {
        QStringList lines;
        for (qsizetype at = 0, b = 0; at < stream.size(); at += 57, ++b)
            lines << stream.mid(at, 57) + QString::number(b % 10) + QStringLiteral("123");
        return lines;
    };
    QString stream;
    for (int n = 1; n <= 4000; ++n) {
        if (n % 500 == 1)
            stream += QStringLiteral("_'S%1_(st_)1.%2").arg(n).arg(n % 1000, 3, 10, QLatin1Char('0'));
        stream += QStringLiteral("_+%1_ ?+%2m%3+%4g+00043530t**+00+00111_*%5_,1.%6").arg(n)
                      .arg(10000 + n % 500000, 8, 10, QLatin1Char('0'))
                      .arg(900000 + n % 200000, 7, 10, QLatin1Char('0'))
                      .arg((n * 7919) % 4000000, 7, 10, QLatin1Char('0'))
                      .arg(n == 2500 ? QStringLiteral("wall") : QStringLiteral("d%1").arg(n))
                      .arg(n % 1000, 3, 10, QLatin1Char('0'));
    }
    ASSERT_GT(stream.size(), 200000); // well beyond one window
    bool ok = false;
    const QStringList windowed = convert(frames(stream), 17, &ok);
    EXPECT_TRUE(ok);
    QString joined = stream;
    joined.replace(QStringLiteral("_*wall_"), QString::fromUtf16(u"_*wa\u2030l_"));
    const QStringList whole = convert(frames(joined), 17, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(windowed.size(), 4000 + 8);
    ASSERT_EQ(whole.size(), windowed.size());
    int differ = 0;
    for (qsizetype i = 0; i < whole.size(); ++i)
        if (whole[i] != windowed[i]) {
            ++differ;
            EXPECT_TRUE(windowed[i].contains(QLatin1String("|wall|"))) << windowed[i].toStdString();
            EXPECT_EQ(QString(whole[i]).replace(QChar(0x2030), u'l'), windowed[i]);
        }
    EXPECT_EQ(differ, 1);
    EXPECT_TRUE(windowed.last().startsWith(QLatin1String("2|4000|"))) << windowed.last().toStdString();
}
