// Recorder files in every unit their family declares, converted and compared with an
// independent reading of the same files (tests/data/recorders/units/reference_reader.py,
// written from the formats' public descriptions; it never calls the program).
#include "survey/core/RecorderImport.h"

#include "support/core/testsupport.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace survey;

namespace {

struct Converted {
    bool ok = false;
    TRecorderConverter c;
};

void convertFile(const QString &path, int model, int kind, Converted &out)
{
    out.c.input = RecorderInputLines(testsupport::readBytes(path));
    out.c.askWildDataKind = [kind] { return kind; };
    out.ok = out.c.Convert(model);
}

struct Case {
    const char *file;
    const char *family;
    int model;
};

const Case fixtures[] = {
    {"units/sdr_gon_m.sdr", "sdr", 4},
    {"units/sdr_deg_ft_enz.sdr", "sdr", 4},
    {"units/sdr_mil_horizon.sdr", "sdr", 4},
    {"units/sdr_bad_angle.sdr", "sdr", 4},
    {"units/sdr_deg_decimal_framed.sdr", "sdr", 4},
    {"units/nikon_gon_m.raw", "nikonraw", 20},
    {"units/nikon_dms_ft.raw", "nikonraw", 20},
    {"units/nikon_dddmmss_usft.raw", "nikonraw", 20},
    {"units/nikon_not_sexagesimal.raw", "nikonraw", 20},
    {"units/nikon_deg_m_horizon.raw", "nikonraw", 20},
    {"units/nikon_bad_angle.raw", "nikonraw", 20},
    {"units/gts_gon_m.gt6", "gts", 17},
    {"units/gts_dms_ft.gt6", "gts", 17},
    {"units/gts_bad_unit.gt6", "gts", 17},
    {"units/gts_not_sexagesimal.gt6", "gts", 17},
    {"units/gts7_gon_m.gt7", "gts7", 12},
    {"units/gts7_dms_ft.gt7", "gts7", 12},
    {"units/gts7_bad.gt7", "gts7", 12},
    {"units/gts7_backsight.gt7", "gts7", 12},
    {"units/gts7_not_sexagesimal.gt7", "gts7", 12},
    {"units/geodimeter_gon_m.job", "geodimeter", 5},
    {"units/geodimeter_dms_ft.job", "geodimeter", 5},
    {"units/geodimeter_deg_m.job", "geodimeter", 5},
    {"units/geodimeter_bad.job", "geodimeter", 5},
    {"units/geodimeter_area_hd.are", "geodimeter", 5},
    {"units/geodimeter_not_sexagesimal.job", "geodimeter", 5},
    {"units/geodimeter_dms_m_known.job", "geodimeter", 5},
    {"units/gsi_codeblock.gsi", "gsi", 14},
    {"units/gsi_setup_anywhere.gsi", "gsi", 14},
    {"units/gsi_not_sexagesimal.gsi", "gsi", 14},
};

// The instruments' own files.
const Case realFiles[] = {
    {"sokkia_sdr33.tops", "sdr", 4},
    {"nikon_raw_v200/nikon_raw_v200.tops", "nikonraw", 20},
    {"trimble/051012-1.RAW", "nikonraw", 20},
    {"topcon_gts_229", "gts", 17},
    {"trimble/BSG-08-11-19.are", "geodimeter", 5},
    {"leica_gsi/leica_gsi16_gurob.gsi", "gsi", 14},
    {"leica_gsi/RILIEVO.gsi", "gsi", 14},
};

QString recorderPath(const char *file)
{
    return testsupport::dataPath(QStringLiteral("recorders/") + QLatin1String(file));
}

// The reference reading of every file, read in one run of the reader: per file "S name hi E N
// Q", "R name hz zenith slope target" or "REFUSED unit".
const QMap<QString, QStringList> &referenceReadings()
{
    static const QMap<QString, QStringList> readings = [] {
        QString args;
        for (const Case &k : fixtures)
            args += QStringLiteral(" %1 '%2'").arg(QLatin1String(k.family), recorderPath(k.file));
        for (const Case &k : realFiles)
            args += QStringLiteral(" %1 '%2'").arg(QLatin1String(k.family), recorderPath(k.file));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        const QString script = testsupport::dataPath(QStringLiteral("recorders/units/reference_reader.py"));
        EXPECT_EQ(testsupport::runCommand(QStringLiteral("python3 '%1'%2 > '%3'").arg(script, args, out)), 0);
        QMap<QString, QStringList> m;
        QString current;
        for (const QString &line : QString::fromUtf8(testsupport::readBytes(out)).split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("FILE ")))
                current = line.mid(5);
            else
                m[current] << line;
        return m;
    }();
    return readings;
}

// Field-book lines against the reference lines, in order: names, then values to the
// precision the book writes (5 decimals of gon, 3 of metres); a station's orientation too.
void expectSameBook(const QStringList &book, const QStringList &reference)
{
    ASSERT_EQ(book.size(), reference.size()) << book.join(u'\n').toStdString() << "\n--\n" << reference.join(u'\n').toStdString();
    for (qsizetype i = 0; i < book.size(); ++i) {
        SCOPED_TRACE(book[i].toStdString() + "  vs  " + reference[i].toStdString());
        const QStringList b = book[i].split(u'|');
        const QStringList r = reference[i].split(u' ');
        if (r[0] == QLatin1String("S")) {
            ASSERT_EQ(b[0], QStringLiteral("1"));
            EXPECT_EQ(b[1], r[1]);
            EXPECT_NEAR(b[2].toDouble(), r[2].toDouble(), 0.0006);
            EXPECT_NEAR(b[5].toDouble(), r[3].toDouble(), 0.0006);
            EXPECT_NEAR(b[6].toDouble(), r[4].toDouble(), 0.0006);
            EXPECT_NEAR(b[7].toDouble(), r[5].toDouble(), 0.0006);
            EXPECT_NEAR(b[8].toDouble(), r[6].toDouble(), 0.000006);
        } else {
            ASSERT_EQ(b[0], QStringLiteral("2"));
            EXPECT_EQ(b[1], r[1]);
            EXPECT_NEAR(b[2].toDouble(), r[2].toDouble(), 0.000006);
            EXPECT_NEAR(b[3].toDouble(), r[3].toDouble(), 0.000006);
            EXPECT_NEAR(b[4].toDouble(), r[4].toDouble(), 0.0006);
            EXPECT_NEAR(b[5].toDouble(), r[5].toDouble(), 0.0006);
        }
    }
}

void checkAgainstReference(const Case &k)
{
    SCOPED_TRACE(k.file);
    const QString path = recorderPath(k.file);
    Converted got;
    convertFile(path, k.model, 0, got);
    const QStringList reference = referenceReadings().value(path);
    ASSERT_FALSE(reference.isEmpty());
    if (reference[0].startsWith(QLatin1String("NOT_SEXAGESIMAL "))) {
        // A declared sexagesimal angle that is none: refused at its line, nothing written.
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.c.refusal, QString::fromLatin1(NotSexagesimalText));
        EXPECT_EQ(got.c.refusedLine, reference[0].mid(16).toInt());
        EXPECT_FALSE(got.c.refusedUnit.isEmpty());
        EXPECT_TRUE(got.c.output.isEmpty());
        return;
    }
    if (reference[0].startsWith(QLatin1String("REFUSED "))) {
        // A unit that cannot be converted: refused, the unit named, nothing written.
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.c.refusal, QString::fromLatin1(UnknownUnitText));
        EXPECT_EQ(got.c.refusedUnit, reference[0].mid(8));
        EXPECT_TRUE(got.c.output.isEmpty());
        return;
    }
    EXPECT_TRUE(got.ok);
    EXPECT_TRUE(got.c.refusal.isEmpty()) << got.c.refusal.toStdString();
    expectSameBook(got.c.output, reference);
    EXPECT_EQ(got.c.counts.stations, reference.filter(QRegularExpression(QStringLiteral("^S "))).size());
    EXPECT_EQ(got.c.counts.readings, reference.filter(QRegularExpression(QStringLiteral("^R "))).size());
}

} // namespace

// Hand-written files of each family in each unit it declares, and declared units that cannot
// be converted.
TEST(RecorderUnits, FixturesAgreeWithTheReferenceReading)
{
    for (const Case &k : fixtures)
        checkAgainstReference(k);
}

// The instruments' own files: set-ups, readings and angles as the reference reads them.
TEST(RecorderUnits, RealFilesAgreeWithTheReferenceReading)
{
    for (const Case &k : realFiles)
        checkAgainstReference(k);
}

// Coordinates only: the points rebuilt from the readings the conversion made of a file's
// coordinate records land where the file puts them.
TEST(RecorderUnits, CoordinateRecordsComeBackWithinAMillimetre)
{
    const struct {
        const char *file;
        double toMetre;
        bool eastFirst;
    } cases[] = {{"sokkia_sdr33.tops", 1.0, false},
                 {"units/sdr_deg_ft_enz.sdr", 0.3048, true},
                 {"units/sdr_gon_m.sdr", 1.0, false},
                 {"units/sdr_deg_decimal_framed.sdr", 1.0, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = testsupport::dataPath(QStringLiteral("recorders/") + QLatin1String(k.file));
        Converted got;
        convertFile(path, 4, 0, got);
        ASSERT_TRUE(got.ok);
        // The file's coordinate records, read column by column.
        QMap<QString, std::array<double, 3>> points;
        const bool longLayout = testsupport::readBytes(path).contains("00NMSDR33");
        for (const QString &line : RecorderInputLines(testsupport::readBytes(path)))
            if (line.startsWith(QLatin1String("08TP")) || line.startsWith(QLatin1String("08KI"))) {
                const int w = longLayout ? 16 : 10;
                const QString name = QString::number(line.mid(4, longLayout ? 16 : 4).trimmed().toLongLong());
                const double a = line.mid(4 + (longLayout ? 16 : 4), w).toDouble() * k.toMetre;
                const double b = line.mid(4 + (longLayout ? 16 : 4) + w, w).toDouble() * k.toMetre;
                const double q = line.mid(4 + (longLayout ? 16 : 4) + 2 * w, w).toDouble() * k.toMetre;
                points[name] = {k.eastFirst ? a : b, k.eastFirst ? b : a, q};
            }
        ASSERT_FALSE(points.isEmpty());
        double E = 0, N = 0, Q = 0, hi = 0;
        int checked = 0;
        for (const QString &line : std::as_const(got.c.output)) {
            const QStringList f = line.split(u'|');
            if (f[0] == QLatin1String("1")) {
                hi = f[2].toDouble(), E = f[5].toDouble(), N = f[6].toDouble(), Q = f[7].toDouble();
                continue;
            }
            if (!points.contains(f[1]))
                continue;
            const double hz = f[2].toDouble() * M_PI / 200.0, z = f[3].toDouble() * M_PI / 200.0;
            const double sd = f[4].toDouble(), hp = f[5].toDouble();
            const auto &p = points[f[1]];
            EXPECT_NEAR(E + sd * std::sin(z) * std::sin(hz), p[0], 0.001) << f[1].toStdString();
            EXPECT_NEAR(N + sd * std::sin(z) * std::cos(hz), p[1], 0.001) << f[1].toStdString();
            EXPECT_NEAR(Q + hi + sd * std::cos(z) - hp, p[2], 0.001) << f[1].toStdString();
            ++checked;
        }
        EXPECT_EQ(checked, points.size());
    }
}

// Readings whose values are beyond doubt, checked by hand.
TEST(RecorderUnits, HandCheckedReadings)
{
    const struct {
        const char *file;
        int model;
        int line; // of the field book
        const char *name;
        double hz, zenith, slope;
        const char *description;
    } cases[] = {
        // SDR "degrees" are decimal: 201.27666667 deg = 201 deg 16' 36" (read as DDD.MMSS its
        // 27' 66.67" would be no angle) x 400 / 360 = 223.640741 gon; 88.5 deg = 98.333333 gon.
        {"units/sdr_deg_decimal_framed.sdr", 4, 2, "10", 223.64074, 98.33333, 50.000, "edge"},
        // An angle-only backsight (no distance); the 13F1 notes between the records are none.
        {"units/sdr_deg_decimal_framed.sdr", 4, 1, "5", 0.0, 100.0, 0.0, "bs"},
        // Nikon "DDDMMSS" is written DDD.MMSS: 29.0840 = 29 deg 08' 40" = 29.144444 deg =
        // 32.382716 gon; 88.1520 = 88.255556 deg = 98.061728 gon; 300 US ft = 91.440183 m.
        {"units/nikon_dddmmss_usft.raw", 20, 1, "2", 32.38272, 98.06173, 91.440, "P"},
        // 268.2305 = 268 deg 23' 05" = 268.384722 deg = 298.205247 gon.
        {"units/nikon_dddmmss_usft.raw", 20, 2, "3", 298.20525, 100.0, 36.728, ""},
        // SS,2,1.500,8.986,107.9916,102.3376,14:00:04,P: the seventh field is the time, the
        // eighth the code, which the description takes.
        {"nikon_raw_v200/nikon_raw_v200.tops", 20, 1, "2", 107.99160, 102.33760, 8.986, "P"},
        // A GTS-7 backsight with angles only: HV 29.0840,90.0000 in DDD.MMSS.
        {"units/gts7_backsight.gt7", 12, 1, "S2", 32.38272, 100.0, 0.0, ""},
        {"units/gts7_backsight.gt7", 12, 2, "101", 298.20525, 98.06173, 25.430, ""},
        // Geodimeter sightings of a horizontal angle and distance only are level: 7 and 11,
        // 24 in place of 7, and 17 (face II) 326.6519 - 200 = 126.6519.
        {"units/geodimeter_area_hd.are", 5, 1, "1", 92.4486, 100.0, 9.499, "RO"},
        {"units/geodimeter_area_hd.are", 5, 2, "2", 107.1313, 100.0, 9.070, ""},
        {"units/geodimeter_area_hd.are", 5, 3, "3", 126.6519, 100.0, 9.868, ""},
        // A GSI set-up whose 84, 85, 86 stand after a word 25; its 87 is the next target height.
        {"units/gsi_setup_anywhere.gsi", 14, 2, "102", 210.0, 101.0, 40.000, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.file) + " line " + std::to_string(k.line));
        Converted got;
        convertFile(recorderPath(k.file), k.model, 0, got);
        ASSERT_TRUE(got.ok) << got.c.refusal.toStdString();
        ASSERT_GT(got.c.output.size(), k.line);
        const QStringList f = got.c.output[k.line].split(u'|');
        EXPECT_EQ(f[0], QStringLiteral("2"));
        EXPECT_EQ(f[1], QLatin1String(k.name));
        EXPECT_NEAR(f[2].toDouble(), k.hz, 0.000006);
        EXPECT_NEAR(f[3].toDouble(), k.zenith, 0.000006);
        EXPECT_NEAR(f[4].toDouble(), k.slope, 0.0006);
        EXPECT_EQ(f[7], QLatin1String(k.description));
    }
}

// The file's set-ups and the notes it passes over: an SDR file framed by STX/ETX lines with
// resection shots as notes holds four readings; a GSI set-up line with its words in any order.
TEST(RecorderUnits, NotesAndSetUpsAreCounted)
{
    Converted sdr;
    convertFile(recorderPath("units/sdr_deg_decimal_framed.sdr"), 4, 0, sdr);
    ASSERT_TRUE(sdr.ok);
    EXPECT_EQ(sdr.c.counts.stations, 1);
    EXPECT_EQ(sdr.c.counts.readings, 4);
    EXPECT_EQ(sdr.c.notes, 3);
    Converted gsi;
    convertFile(recorderPath("units/gsi_setup_anywhere.gsi"), 14, 0, gsi);
    ASSERT_TRUE(gsi.ok);
    EXPECT_EQ(gsi.c.counts.stations, 1);
    EXPECT_EQ(gsi.c.counts.readings, 2);
    EXPECT_EQ(gsi.c.output[0], QStringLiteral("1|1000|1.550|20.000|760.000|100.000|200.000|10.000|0.00000|"));
    Converted geo;
    convertFile(recorderPath("units/geodimeter_area_hd.are"), 5, 0, geo);
    EXPECT_EQ(geo.c.counts.horizontalOnly, 3);
}

// Geodimeter area files: the station keeps its coordinates and is oriented on its reference
// object, so every sighting lands where the file's own coordinates put it. Hand check of the
// first station of the instrument's file: from 1000 (E 490.567, N 498.875) to its reference
// object 1 (E 500, N 500) the azimuth is atan2(9.433, 1.125) = 92.44323 gon, the circle read
// 92.4461 on it (21), so the orientation is -0.00287 gon; the sighting 7=92.4486, 11=9.499 then
// lands at E 490.567 + 9.499 sin(92.44573 gon) = 500.000, N 498.875 + 9.499 cos(...) = 500.000.
TEST(RecorderUnits, GeodimeterSightingsLandOnTheirCoordinates)
{
    for (const char *file : {"units/geodimeter_area_hd.are", "trimble/BSG-08-11-19.are"}) {
        SCOPED_TRACE(file);
        const QString path = recorderPath(file);
        Converted got;
        convertFile(path, 5, 0, got);
        ASSERT_TRUE(got.ok);
        // The coordinates the file gives each point (37 north, 38 east after its label 5), in
        // file order: a name can stand for several points.
        QMap<QString, QList<std::array<double, 2>>> points;
        QString name;
        for (const QString &line : RecorderInputLines(testsupport::readBytes(path))) {
            const QString label = line.section(u'=', 0, 0), value = line.section(u'=', 1);
            if (label == QLatin1String("5") || label == QLatin1String("2") || label == QLatin1String("62")) {
                name = label == QLatin1String("5") ? value : QString();
                if (!name.isEmpty())
                    points[name].append({qQNaN(), qQNaN()});
            } else if (!name.isEmpty() && label == QLatin1String("37"))
                points[name].last()[1] = value.toDouble();
            else if (!name.isEmpty() && label == QLatin1String("38"))
                points[name].last()[0] = value.toDouble();
        }
        if (QLatin1String(file).startsWith(QLatin1String("units/")))
            points[QStringLiteral("1")] = {{500.0, 500.0}};
        double E = 0, N = 0, orientation = 0;
        int checked = 0;
        for (const QString &line : std::as_const(got.c.output)) {
            const QStringList f = line.split(u'|');
            if (f[0] == QLatin1String("1")) {
                E = f[5].toDouble(), N = f[6].toDouble(), orientation = f[8].toDouble();
                continue;
            }
            if (points.value(f[1]).isEmpty())
                continue;
            const std::array<double, 2> at = points[f[1]].takeFirst();
            if (std::isnan(at[0]) || std::isnan(at[1]))
                continue;
            const double az = (f[2].toDouble() + orientation) * M_PI / 200.0, z = f[3].toDouble() * M_PI / 200.0;
            const double hd = f[4].toDouble() * std::sin(z);
            EXPECT_NEAR(E + hd * std::sin(az), at[0], 0.01) << f[1].toStdString();
            EXPECT_NEAR(N + hd * std::cos(az), at[1], 0.01) << f[1].toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

// Geodimeter label 23 gives the angle unit first and the distance unit second: "23=2112" is
// DDD.MMSS and metres. Hand check of units/geodimeter_dms_m_known.job: station 100 at E 2000,
// N 1000, Q 50 (instrument 1.5) sights its reference object 200 at E 2100, N 1100 (azimuth
// 45 deg) with the circle at 15.0000 (15 deg), so the circle is turned by 30 deg. Point 1:
// 60.0000 + 30 = 90 deg, zenith 90.0000, 25 m: E 2025, N 1000, Q 50. Point 2: 330.0000 + 30 =
// 360 deg, zenith 53.0748 (53 deg 07' 48", tan 4/3) at 50 m: 40 m north and 30 m up: E 2000,
// N 1040, Q 80. Point 3: 6.5212 (6 deg 52' 12") + 30 = 36 deg 52' 12" (tan 3/4), zenith 90,
// 50 m: E 2030, N 1040, Q 50. Prism and instrument heights are both 1.5. Read as feet and gon
// every distance would be 0.3048 of that and every direction another.
TEST(RecorderUnits, GeodimeterUnitsGiveTheAngleDigitFirst)
{
    Converted got;
    convertFile(recorderPath("units/geodimeter_dms_m_known.job"), 5, 0, got);
    ASSERT_TRUE(got.ok) << got.c.refusal.toStdString();
    const struct {
        const char *name;
        double E, N, Q;
    } points[] = {{"1", 2025.0, 1000.0, 50.0}, {"2", 2000.0, 1040.0, 80.0}, {"3", 2030.0, 1040.0, 50.0}};
    ASSERT_EQ(got.c.output.size(), 4);
    const QStringList s = got.c.output[0].split(u'|');
    const double hi = s[2].toDouble(), E = s[5].toDouble(), N = s[6].toDouble(), Q = s[7].toDouble(), o = s[8].toDouble();
    EXPECT_NEAR(o, 33.33333, 0.000006);
    for (int i = 0; i < 3; ++i) {
        const QStringList f = got.c.output[i + 1].split(u'|');
        SCOPED_TRACE(f.join(u'|').toStdString());
        ASSERT_EQ(f[1], QLatin1String(points[i].name));
        const double az = (f[2].toDouble() + o) * M_PI / 200.0, z = f[3].toDouble() * M_PI / 200.0;
        const double sd = f[4].toDouble(), hp = f[5].toDouble();
        EXPECT_NEAR(E + sd * std::sin(z) * std::sin(az), points[i].E, 0.001);
        EXPECT_NEAR(N + sd * std::sin(z) * std::cos(az), points[i].N, 0.001);
        EXPECT_NEAR(Q + hi + sd * std::cos(z) - hp, points[i].Q, 0.001);
    }

    // Each digit on its own: a sighting of a right angle at 10 units of length. A digit that
    // names no unit refuses the file, whichever of the two it is.
    const struct {
        const char *units;
        const char *angle;
        double metres;
    } digits[] = {{"1111", "100", 10.0},     {"2112", "90.0000", 10.0}, {"3111", "90", 10.0}, {"4111", "1600", 10.0},
                  {"1211", "100", 3.048},    {"2222", "90.0000", 3.048}, {"5111", nullptr, 0}, {"1311", nullptr, 0},
                  {"0111", nullptr, 0},      {"2", nullptr, 0}};
    for (const auto &k : digits) {
        SCOPED_TRACE(k.units);
        Converted one;
        one.c.input = RecorderInputLines(QByteArray("23=") + k.units + "\n2=S1\n3=0\n5=1\n7=" + (k.angle ? k.angle : "100")
                                         + "\n8=" + (k.angle ? k.angle : "100") + "\n9=10\n");
        one.ok = one.c.Convert(5);
        if (!k.angle) {
            EXPECT_FALSE(one.ok);
            EXPECT_EQ(one.c.refusal, QString::fromLatin1(UnknownUnitText));
            EXPECT_EQ(one.c.refusedUnit, QStringLiteral("23=") + QLatin1String(k.units));
            continue;
        }
        ASSERT_TRUE(one.ok) << one.c.refusal.toStdString();
        ASSERT_EQ(one.c.output.size(), 2);
        const QStringList f = one.c.output[1].split(u'|');
        EXPECT_NEAR(f[2].toDouble(), 100.0, 0.000006);
        EXPECT_NEAR(f[3].toDouble(), 100.0, 0.000006);
        EXPECT_NEAR(f[4].toDouble(), k.metres, 0.0006);
    }
}

// DDD.MMSS values at the edges of minutes and seconds, and the same written without the point.
TEST(RecorderUnits, SexagesimalValuesStopAtSixty)
{
    const struct {
        double value;
        bool sexagesimal;
    } cases[] = {{29.0840, true},       {10.5959, true},        {359.59599999, true}, {10.5960, false}, {10.6000, false},
                 {201.27666667, false}, {-12.3075, false},      {-12.3059, true},     {0.0, true},      {123.45300, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(IsSexagesimal(k.value, TAngleUnit::DegreesDotMinutesSeconds), k.sexagesimal);
        EXPECT_EQ(IsSexagesimal(k.value * 10000.0, TAngleUnit::DegreesMinutesSeconds), k.sexagesimal);
    }
    EXPECT_TRUE(IsSexagesimal(201.27666667, TAngleUnit::DecimalDegrees));
}
