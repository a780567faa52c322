// The binary input files of the slope, retaining-wall and bulkhead siblings.
#include "foundation/core/ETerravox.h"
#include "foundation/core/ExchangeRecord.h"
#include "foundation/core/SiblingPrograms.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"

#include <algorithm>

namespace foundation {

namespace {

// Record sizes, as the siblings read them.
constexpr int kSelvaxGeneralRecord = 98;
// Each sum lists the field widths of one of the six general records in writing order: 2 bytes for
// an i16, 4 for a real, the rest text, blanks or zeros. The first is 2 + 28 + 14 + 14 + 8 + 16 +
// 16 = 98. The asserts check the constants only, not the calls that fill the records, so a changed
// field has to be changed in both places.
static_assert(2 + 7 * 4 + 14 + 14 + 2 * 4 + 4 * 4 + 4 * 4 == kSelvaxGeneralRecord);
static_assert(2 + 2 + 2 + 4 + 2 + 4 + 4 + 3 * 4 + 14 + 14 + 38 == kSelvaxGeneralRecord);
static_assert(2 + 4 * 4 + 80 == kSelvaxGeneralRecord);
static_assert(2 + 6 * 4 + 3 * 4 + 4 + 4 + 4 + 48 == kSelvaxGeneralRecord);
static_assert(5 * 2 + 88 == kSelvaxGeneralRecord);
static_assert(2 + 4 + 4 + 88 == kSelvaxGeneralRecord);
constexpr int kVersionRecord = 6;
constexpr int kAdeguaRecord = 4;
constexpr int kPointRecord = 10;
constexpr int kMagliaRecord = 30;
static_assert(2 + 7 * 4 == kMagliaRecord);

constexpr int kOrvelaGeneralRecord = 78;
static_assert(2 + 6 * 4 + 20 + 20 + 3 * 4 == kOrvelaGeneralRecord);
constexpr int kCombinRecord = 46;
static_assert(2 + 4 + 9 * 4 + 4 == kCombinRecord);
constexpr int kCariteRecord = 46;
static_assert(2 + 4 + 3 * 4 + 6 * 4 + 4 == kCariteRecord);
constexpr int kStratiRecord = 86;
static_assert(2 + 11 * 4 + 20 + 20 == kStratiRecord);
constexpr int kDaterrRecord = 126;
// The assert holds only while kOrvelaGroundPoints is 10: 46 bytes of leading fields and 10 pairs
// of 8 bytes.
static_assert(2 + 2 * 4 + 4 * 4 + 4 * 4 + 4 + kOrvelaGroundPoints * 8 == kDaterrRecord);
constexpr int kGeoparaRecord = 30;
static_assert(2 + 7 * 4 == kGeoparaRecord);
// A wall of n steps fills n - 1 rows. The assert below fixes this at 20 rows of 12 bytes, hence at
// most 21 steps; raising the limit changes the record size.
constexpr int kGeogravvRows = kOrvelaMaxSteps - 1;
constexpr int kGeogravvRecord = 262;
static_assert(2 + 5 * 4 + kGeogravvRows * 12 == kGeogravvRecord);
constexpr int kGeogravmRecord = 246;
constexpr int kGeofondRecord = 58;
static_assert(2 + 14 * 4 == kGeofondRecord);

constexpr int kMask7Record = 70;
static_assert(2 + 17 * 4 == kMask7Record);
constexpr int kMask8Record = 22;
static_assert(2 + 4 + 16 == kMask8Record);
constexpr int kMask11Record = 14;
constexpr int kMask5Record = 40;
static_assert(2 + 7 * 4 + 10 == kMask5Record);
constexpr int kMask14Record = 38;
static_assert(2 + 9 * 4 == kMask14Record);
constexpr int kMask4Record = 50;
static_assert(2 + 12 * 4 == kMask4Record);

// A file of the working folder (a folder read from a configuration may be a Windows path).
QString exchangePath(const QString &folder, const QString &name)
{
    // An empty folder is not mapped and gets no slash, so the result is the bare name, relative to
    // the current folder.
    QString base = folder.isEmpty() ? folder : platform::mapLegacyPath(folder);
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    return base + name;
}

QByteArray versionFile()
{
    return TExchangeRecord(kVersionRecord).i16(1).f32(1.0f).bytes();
}

// Angles of the soil records: two thirds of the real as stored.
float twoThirds(float angle)
{
    // The product is taken in double and narrowed once at the end, so an angle of 30 gives 20.
    return static_cast<float>(static_cast<double>(angle) * 2.0 / 3.0);
}

// The unit weight above that of water, 0 below the threshold.
float submergedWeight(float unitWeight, double threshold)
{
    // A weight of 1800 gives 800, while 1000 or less gives 0. Floats just above 1000 lie about
    // 0.00006 apart, so the two thresholds used below, 1e-6 and 1e-5, both let the first float
    // above 1000 through.
    const double value = static_cast<double>(unitWeight) - 1000.0;
    return value < threshold ? 0.0f : static_cast<float>(value);
}

// The stream object is made at its first opening and used again at later ones. The cancel call
// comes ahead of each open, on a newly made stream too.
TExchangeStream &openStream(std::unique_ptr<TExchangeStream> &stream, const QString &path)
{
    if (!stream)
        stream = std::make_unique<TExchangeStream>();
    stream->cancel();
    stream->open(path);
    return *stream;
}

// A stream that was never opened is passed over, so a close without an open does nothing. The
// object stays after closing, which is why openOf asks for isOpen as well as for the pointer.
void closeStream(std::unique_ptr<TExchangeStream> &stream)
{
    if (stream)
        stream->close();
}

// The record writers reach their stream through this check, so a record written before the open or
// after the close raises an error that names the file.
TExchangeStream &openOf(std::unique_ptr<TExchangeStream> &stream, const char *name)
{
    if (!stream || !stream->isOpen())
        throw ETerravox(QStringLiteral("File di scambio non aperto: %1").arg(QString::fromLatin1(name)));
    return *stream;
}

} // namespace

// ---- Slope sibling ---------------------------------------------------------------------------

void TSelvax::WriteGeneralData(const QString &title, const QString &comment, double smallestProgressive,
                               double smallestElevation)
{
    // The six records, 588 bytes together, are gathered in memory and written in one call, so an
    // error while building one comes before DATIGEN.dat is touched.
    QByteArray data;
    data += TExchangeRecord(kSelvaxGeneralRecord)
                .i16(1)
                .f32(1.0f)
                .f32(10.0f)
                .f32(0.0f)
                .f32(0.4f)
                .f32(2.0f)
                .f32(0.0f)
                .f32(0.0f)
                .blanks(14)
                .blanks(14)
                .f32(0.3f)
                .f32(0.05f)
                .f32s(0.0f, 4)
                .f32s(1.0f, 4)
                .bytes();
    // The title and the comment have 14 bytes each in this record, against 20 for the wall titles
    // in AddWall.
    data += TExchangeRecord(kSelvaxGeneralRecord)
                .i16(1)
                .i16(20)
                .i16(0)
                .f32(0.4f)
                .i16(2)
                .f32(0.0f)
                .f32(0.0f)
                .f32s(1.0f, 3)
                .text(title, 14)
                .text(comment, 14)
                .blanks(38)
                .bytes();
    data += TExchangeRecord(kSelvaxGeneralRecord).i16(1).f32s(0.0f, 4).blanks(80).bytes();
    // Narrowed to a float before it is used twice: as it stands and raised by 2. A smallest
    // elevation of 100 gives 95 and 97 in the record below, and a smallest progressive of 0 gives
    // -5.
    const float lowest = static_cast<float>(smallestElevation - 5.0);
    data += TExchangeRecord(kSelvaxGeneralRecord)
                .i16(1)
                .f32(static_cast<float>(smallestProgressive - 5.0))
                .f32(lowest)
                .f32(1.0f)
                .f32(1.0f)
                .f32(5.0f)
                .f32(5.0f)
                .f32s(0.3f, 3)
                .f32(1.0f)
                .f32(10.0f)
                .f32(static_cast<float>(static_cast<double>(lowest) + 2.0))
                .blanks(48)
                .bytes();
    data += TExchangeRecord(kSelvaxGeneralRecord).i16(1).i16(1).i16(0).i16(0).i16(0).blanks(88).bytes();
    // The two zeros calls count bytes, not fields: 2 + 4 + 4 + 88 = 98.
    data += TExchangeRecord(kSelvaxGeneralRecord).i16(1).zeros(4).zeros(4).blanks(88).bytes();
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("DATIGEN.dat")), data);
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("VERSWIN.dat")), versionFile());
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("adeguaSLQ.dat")), TExchangeRecord(kAdeguaRecord).i16(1).i16(1).bytes());
}

// Writes the profile point by point, 10 bytes each, after the two grid files drawn from the same
// points. A profile of fewer than two points writes nothing, and files already in the folder stay
// as they are.
void TSelvax::WriteProfileFiles(const std::vector<float> &progressives, const std::vector<float> &elevations)
{
    if (progressives.size() < 2)
        return;
    // Goes first because it refuses a profile with fewer elevations than progressives; the loop
    // below reads elevations by the index of the progressives and relies on that check.
    WriteGridFiles(progressives, elevations);
    QByteArray data;
    for (std::size_t i = 0; i < progressives.size(); ++i)
        data += TExchangeRecord(kPointRecord).i16(1).f32(progressives[i]).f32(elevations[i]).bytes();
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("PROFPEND.dat")), data);
}

void TSelvax::WriteGridFiles(const std::vector<float> &progressives, const std::vector<float> &elevations)
{
    if (progressives.size() < 2)
        return;
    if (elevations.size() < progressives.size())
        throw ETerravox(QStringLiteral("Profilo con meno quote che progressive"));
    // The starting values lie outside the coordinates expected, so the first point replaces all
    // four. The points need not be sorted.
    double pMin = 1e20, zMin = 1e20, pMax = -1e20, zMax = -1e20;
    for (std::size_t i = 0; i < progressives.size(); ++i) {
        pMin = std::min(pMin, static_cast<double>(progressives[i]));
        pMax = std::max(pMax, static_cast<double>(progressives[i]));
        zMin = std::min(zMin, static_cast<double>(elevations[i]));
        zMax = std::max(zMax, static_cast<double>(elevations[i]));
    }
    // This record takes the first point as given, not the one with the smallest progressive.
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("CERCHPUN.dat")),
                      TExchangeRecord(kPointRecord).i16(1).f32(progressives[0]).f32(elevations[0]).bytes());
    // The horizontal extent in 25 parts serves as the step in both directions. The grid starts a
    // fifth of each extent in from the left and above the top: progressives 0 to 50 and elevations
    // 100 to 110 give a step of 2 and a start at 10, 112.
    const double step = (pMax - pMin) / 25.0;
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("MAGLIA.dat")),
                      TExchangeRecord(kMagliaRecord)
                          .i16(1)
                          .f32(static_cast<float>(pMin + (pMax - pMin) / 5.0))
                          .f32(static_cast<float>(zMax + (zMax - zMin) / 5.0))
                          .f32(5.0f)
                          .f32(5.0f)
                          .f32(static_cast<float>(step))
                          .f32(static_cast<float>(step))
                          .f32(0.0f)
                          .bytes());
}

// ---- Retaining-wall sibling --------------------------------------------------------------------

TOrvela::TOrvela() = default;
// Destroying the unique_ptr members needs the complete TExchangeStream type, which is known in
// this source file.
TOrvela::~TOrvela() = default;

QString TOrvela::fileName(const char *name) const
{
    return exchangePath(m_workFolder, QString::fromLatin1(name));
}

// The number is that of the wall last added, so the COMBIN, CARITE and STRATI files of a wall are
// written after its AddWall and before the next one. With two walls added, COMBIN gives
// COMBIN2.DAT.
QString TOrvela::wallFileName(const char *stem) const
{
    return exchangePath(m_workFolder, QString::fromLatin1(stem) + QString::number(m_wallCount) + QStringLiteral(".DAT"));
}

// Must come before the first AddWall. It leaves m_wallCount alone, so reopening the file does not
// start the numbering of the walls again.
void TOrvela::OpenDatigen()
{
    openStream(m_datigen, fileName("DATIGEN.dat"));
}

void TOrvela::CloseDatigen()
{
    closeStream(m_datigen);
}

// Must come before WriteDaterrRecord, which adds one record for each call.
void TOrvela::OpenDaterr()
{
    openStream(m_daterr, fileName("DATERR.DAT"));
}

void TOrvela::CloseDaterr()
{
    closeStream(m_daterr);
}

// The three files are opened and closed together but filled by separate methods:
// WriteGeoparaRecord, WriteGeogravvRecord and WriteGeogravmRecord each add to their own file.
// Nothing here checks that the three get the same number of records.
void TOrvela::OpenGeoFiles()
{
    openStream(m_geopara, fileName("GEOPARA.DAT"));
    openStream(m_geogravv, fileName("GEOGRAVV.DAT"));
    openStream(m_geogravm, fileName("GEOGRAVM.DAT"));
}

void TOrvela::CloseGeoFiles()
{
    closeStream(m_geopara);
    closeStream(m_geogravv);
    closeStream(m_geogravm);
}

// The foundation file has its own open and close, so its records can be written apart from those
// of the other geometry files.
void TOrvela::OpenGeofond()
{
    openStream(m_geofond, fileName("GEOFOND.DAT"));
}

void TOrvela::CloseGeofond()
{
    closeStream(m_geofond);
}

void TOrvela::AddWall(const QString &title, const QString &subtitle, std::int32_t wallType)
{
    // Checked before the count goes up, so a call without an open file leaves the numbering of the
    // walls unchanged.
    TExchangeStream &stream = openOf(m_datigen, "DATIGEN.dat");
    ++m_wallCount;
    // The wall type is stored as a real, like the other numbers that follow the leading i16.
    stream.write(TExchangeRecord(kOrvelaGeneralRecord)
                     .i16(1)
                     .f32(static_cast<float>(wallType))
                     .f32(1.0f)
                     .f32(2.0f)
                     .f32(0.0f)
                     .f32(1.0f)
                     .f32(1.0f)
                     .text(title, 20)
                     .text(subtitle, 20)
                     .f32s(1.0f, 3)
                     .bytes());
}

void TOrvela::WriteCombinFile()
{
    // Nothing of the wall enters the record; only the file name depends on it, through the current
    // wall count.
    WriteExchangeFile(wallFileName("COMBIN"), TExchangeRecord(kCombinRecord).i16(1).f32(1.0f).f32s(0.0f, 9).f32(1.0f).bytes());
}

void TOrvela::WriteCariteFile(bool loadPresent, float startAbscissa, float endAbscissa, float load)
{
    TExchangeRecord record(kCariteRecord);
    // The load is divided by 1000 and the loaded stretch drawn in by 0.01 at each end: 2000 from 1
    // to 4 becomes 2 from 1.01 to 3.99. The stretch has to be longer than 0.02 to keep its ends in
    // order. Without a load the record keeps its 46 bytes, with a leading 0 and 44 zero bytes, so
    // the wall still has its file.
    if (loadPresent)
        record.i16(1)
            .zeros(4)
            .f32(static_cast<float>(static_cast<double>(load) / 1000.0))
            .f32(static_cast<float>(static_cast<double>(startAbscissa) + 0.01))
            .f32(static_cast<float>(static_cast<double>(endAbscissa) - 0.01))
            .f32s(0.0f, 6)
            .f32(1.0f);
    else
        record.i16(0).zeros(kCariteRecord - 2);
    WriteExchangeFile(wallFileName("CARITE"), record.bytes());
}

void TOrvela::WriteStratiFile(float depth1, float angle1, float cohesion1, float unitWeight1, float secondAngle1,
                              float secondCohesion1, float depth2, float angle2, float cohesion2, float unitWeight2,
                              float secondAngle2, float secondCohesion2)
{
    // Builds one layer: each of the two angles is followed by its two thirds, and the reduced
    // weight is derived from the same unit weight. The file is two such records, 172 bytes, the
    // first layer ahead of the second.
    auto layer = [](float depth, float angle, float cohesion, float unitWeight, float secondAngle, float secondCohesion) {
        return TExchangeRecord(kStratiRecord)
            .i16(1)
            .f32(depth)
            .f32(angle)
            .f32(twoThirds(angle))
            .f32(cohesion)
            .f32(0.0f)
            .f32(unitWeight)
            .f32(secondAngle)
            .f32(twoThirds(secondAngle))
            .f32(secondCohesion)
            .f32(0.0f)
            .f32(submergedWeight(unitWeight, 1e-6))
            .blanks(20)
            .blanks(20)
            .bytes();
    };
    WriteExchangeFile(wallFileName("STRATI"), layer(depth1, angle1, cohesion1, unitWeight1, secondAngle1, secondCohesion1) +
                                                  layer(depth2, angle2, cohesion2, unitWeight2, secondAngle2, secondCohesion2));
}

void TOrvela::WriteDaterrRecord(std::int32_t pointCount, double wallHeight, double soilHeight, double angle,
                                const std::array<float, kOrvelaGroundPoints> &x, const std::array<float, kOrvelaGroundPoints> &y)
{
    // The limit is the size of the arrays and of the record. It is checked before the stream is
    // asked for, so too many points raise this error even when the file is not open.
    if (pointCount > kOrvelaGroundPoints)
        throw ETerravox(QStringLiteral("Più di %1 punti del terreno per un muro").arg(kOrvelaGroundPoints));
    TExchangeStream &stream = openOf(m_daterr, "DATERR.DAT");
    const float a = static_cast<float>(angle);
    TExchangeRecord record(kDaterrRecord);
    // The wall height goes in a hundredth lower than given, rounded to hundredths: 3.00 becomes
    // 299 / 100 = 2.99. The soil height is not lowered.
    record.i16(1)
        .f32(static_cast<float>(RoundHalfEven(wallHeight * 100.0 - 1.0) / 100.0))
        .f32(ToHundredth(soilHeight))
        .f32s(0.0f, 4)
        .f32(a)
        .f32(0.0f)
        .f32(a)
        .f32(0.0f)
        .f32(static_cast<float>(pointCount));
    // All the pairs are written whatever pointCount says, since the record has a fixed length. The
    // pairs past the count go out as the caller left them, so the arrays should be filled to the
    // end.
    for (int i = 0; i < kOrvelaGroundPoints; ++i)
        record.f32(x[i]).f32(y[i]);
    stream.write(record.bytes());
}

// The height passes through ToHundredth and the two thicknesses through Hundredths. They are
// different conversions, and swapping them would change the values in the file.
void TOrvela::WriteGeoparaRecord(float height, float crestThickness, float baseThickness)
{
    openOf(m_geopara, "GEOPARA.DAT")
        .write(TExchangeRecord(kGeoparaRecord)
                   .i16(1)
                   .f32(ToHundredth(height))
                   .f32(Hundredths(crestThickness))
                   .f32(0.0f)
                   .f32(Hundredths(baseThickness))
                   .f32s(0.0f, 3)
                   .bytes());
}

void TOrvela::WriteGeofondRecord(float toeWidth, float foundationHeight, float heelWidth)
{
    // Converted once, since the foundation height fills four of the fourteen reals, in two pairs
    // after the toe width and the heel width.
    const float t = Hundredths(toeWidth), f = Hundredths(foundationHeight), e = Hundredths(heelWidth);
    openOf(m_geofond, "GEOFOND.DAT")
        .write(TExchangeRecord(kGeofondRecord)
                   .i16(1)
                   .f32(t)
                   .f32(f)
                   .f32(f)
                   .f32(e)
                   .f32(f)
                   .f32(f)
                   .f32(0.0f)
                   .f32(10.0f)
                   .f32(0.0f)
                   .f32(0.0f)
                   .f32(30.0f)
                   .f32(20.0f)
                   .f32(1.0f)
                   .f32(0.0f)
                   .bytes());
}

void TOrvela::WriteGeogravvRecord(std::int32_t stepCount, float height)
{
    // The limit also keeps the row padding below from going negative: at the limit, the rows fill
    // the record exactly and no zeros are added.
    if (stepCount > kOrvelaMaxSteps)
        throw ETerravox(QStringLiteral("Più di %1 gradoni per un muro").arg(kOrvelaMaxSteps));
    TExchangeStream &stream = openOf(m_geogravv, "GEOGRAVV.DAT");
    const bool stepped = stepCount > 1;
    // The height times 100, divided evenly among the steps: a height of 3 with 6 steps gives 50.
    // One step or fewer counts as not stepped, which also keeps a count of 0 out of the division.
    const float step = stepped ? static_cast<float>(static_cast<double>(height) * 100.0 / stepCount) : 0.0f;
    TExchangeRecord record(kGeogravvRecord);
    record.i16(stepped ? 1 : 0)
        .f32(ToHundredth(height))
        .f32(step)
        .f32(0.0f)
        .f32(Hundredths(height))
        .f32(stepped ? static_cast<float>(stepCount - 1) : 0.0f);
    const int rows = stepped ? stepCount - 1 : 0;
    for (int k = 0; k < rows; ++k)
        record.f32(step).f32(step).f32(0.0f);
    // Fills the unused rows so that each record has 262 bytes. With 6 steps, 5 rows are written
    // and 15 * 12 = 180 zero bytes follow; a wall without steps has all 20 rows zero.
    record.zeros((kGeogravvRows - rows) * 12);
    stream.write(record.bytes());
}

// Carries the same stepped or not flag as WriteGeogravvRecord, so both need the same stepCount for
// a wall. The other 244 bytes are zero.
void TOrvela::WriteGeogravmRecord(std::int32_t stepCount)
{
    openOf(m_geogravm, "GEOGRAVM.DAT")
        .write(TExchangeRecord(kGeogravmRecord).i16(stepCount > 1 ? 1 : 0).zeros(kGeogravmRecord - 2).bytes());
}

// ---- Bulkhead sibling ------------------------------------------------------------------------

void TParvix::WriteGeneralFiles()
{
    // The 17 reals are fixed settings and take nothing from the project. Their order is the
    // layout, so a value may be changed in place but not moved.
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("mask7.dat")),
                      TExchangeRecord(kMask7Record)
                          .i16(1)
                          .f32(1.0f)
                          .f32(1.0f)
                          .f32(0.0f)
                          .f32(0.0f)
                          .f32(1.0f)
                          .f32(2.0f)
                          .f32s(1.0f, 4)
                          .f32(5.0f)
                          .f32(1.0f)
                          .f32(8.0f)
                          .f32(16.0f)
                          .f32(1.0f)
                          .f32(2600.0f)
                          .f32(0.0f)
                          .bytes());
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("VERSWIN.dat")), versionFile());
    // The zeros are counted in bytes: 2 + 4 + 16 = 22.
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("mask8.dat")),
                      TExchangeRecord(kMask8Record).i16(1).f32(2.0f).zeros(16).bytes());
}

// The second real is twice the first, so an x of 5 writes 5, 10 and the fixed 200000.
void TParvix::WriteMask11File(float x)
{
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("mask11.dat")),
                      TExchangeRecord(kMask11Record)
                          .i16(1)
                          .f32(x)
                          .f32(static_cast<float>(2.0 * static_cast<double>(x)))
                          .f32(200000.0f)
                          .bytes());
}

void TParvix::WriteMask5File(float cohesion1, float angle1, float unitWeight1, float depth1, float cohesion2, float angle2,
                             float unitWeight2, float depth2)
{
    // The order differs from the layer of WriteStratiFile: cohesion comes first and depth last,
    // and there is a single angle with its two thirds. The two builders cannot stand in for each
    // other.
    auto layer = [](float cohesion, float angle, float unitWeight, float depth) {
        return TExchangeRecord(kMask5Record)
            .i16(1)
            .f32(cohesion)
            .f32(0.0f)
            .f32(angle)
            .f32(unitWeight)
            .f32(submergedWeight(unitWeight, 1e-5))
            .f32(twoThirds(angle))
            .f32(depth)
            .blanks(10)
            .bytes();
    };
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("mask5.dat")),
                      layer(cohesion1, angle1, unitWeight1, depth1) + layer(cohesion2, angle2, unitWeight2, depth2));
}

// The third value does not follow the second directly: two zeros stand between them, and four more
// close the record.
void TParvix::WriteMask14File(float load, float second, float third)
{
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("mask14.dat")),
                      TExchangeRecord(kMask14Record)
                          .i16(1)
                          .f32(load)
                          .f32(second)
                          .f32(0.0f)
                          .f32(0.0f)
                          .f32(third)
                          .f32s(0.0f, 4)
                          .bytes());
}

void TParvix::WriteMask4File(float excavationHeight, float retainedHeight, float slopeAngle, float slopeLength)
{
    // The four arguments fill the third, fourth, seventh and ninth reals, with fixed values
    // between them. They are written as given, without a change of unit or rounding.
    WriteExchangeFile(exchangePath(m_workFolder, QStringLiteral("mask4.dat")),
                      TExchangeRecord(kMask4Record)
                          .i16(1)
                          .f32(1.0f)
                          .f32(0.0f)
                          .f32(excavationHeight)
                          .f32(retainedHeight)
                          .f32(10.0f)
                          .f32(10.0f)
                          .f32(slopeAngle)
                          .f32(0.0f)
                          .f32(slopeLength)
                          .f32(0.25f)
                          .f32(0.0f)
                          .f32(0.0f)
                          .bytes());
}

} // namespace foundation
