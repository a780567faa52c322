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
    {"units/nikon_gon_m.raw", "nikonraw", 20},
    {"units/nikon_dms_ft.raw", "nikonraw", 20},
    {"units/nikon_dmspacked_usft.raw", "nikonraw", 20},
    {"units/nikon_deg_m_horizon.raw", "nikonraw", 20},
    {"units/nikon_bad_angle.raw", "nikonraw", 20},
    {"units/gts_gon_m.gt6", "gts", 17},
    {"units/gts_dms_ft.gt6", "gts", 17},
    {"units/gts_bad_unit.gt6", "gts", 17},
    {"units/gts7_gon_m.gt7", "gts7", 12},
    {"units/gts7_dms_ft.gt7", "gts7", 12},
    {"units/gts7_bad.gt7", "gts7", 12},
    {"units/geodimeter_gon_m.job", "geodimeter", 5},
    {"units/geodimeter_dms_ft.job", "geodimeter", 5},
    {"units/geodimeter_deg_m.job", "geodimeter", 5},
    {"units/geodimeter_bad.job", "geodimeter", 5},
    {"units/gsi_codeblock.gsi", "gsi", 14},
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
// precision the book writes (5 decimals of gon, 3 of metres).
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
    } cases[] = {{"sokkia_sdr33.tops", 1.0, false}, {"units/sdr_deg_ft_enz.sdr", 0.3048, true}, {"units/sdr_gon_m.sdr", 1.0, false}};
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
