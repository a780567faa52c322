/*
 * Reads concrete sections and steel profiles from binary tables of fixed-length records in a data
 * folder. For concrete, a call with an index below 1 fetches the count that limits later calls, so
 * it has to come first. A steel profile is put together from three tables: its own record, an
 * extras record with the same number, and the material record its last dimension field points to.
 * Both section readers clear their result before anything else, so an early return leaves it in
 * its default state.
 */
#include "cadserver/window/LeggeDatiAcciaioVXK.h"

#include "cadserver/window/ClassiVBLike.h"
#include "foundation/core/ExchangeRecord.h"
#include "platform/core/textfile.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace kelvast {

namespace {

QString vxkTableFile(const QString &folder, const char *name)
{
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + QString::fromLatin1(name);
}

float vxkFloat(const unsigned char *record, int offset)
{
    // Reads from a byte pointer because the reals lie at unaligned offsets such as 55.
    return qFromLittleEndian<float>(record + offset);
}

std::int16_t vxkInt16(const unsigned char *record, int offset)
{
    return qFromLittleEndian<std::int16_t>(record + offset);
}

double vxkRounded(double value, int decimals)
{
    // For example, 2.34567 at 4 decimals becomes 23456.7, then 23457, then 2.3457.
    const double scale = std::pow(10.0, decimals);
    return foundation::RoundHalfEven(value * scale) / scale;
}

QString vxkWhole(double value)
{
    return QString::number(static_cast<long long>(foundation::RoundHalfEven(value)));
}

// Dimension fields q of a profile type; 0 for a type the table does not lay out. Types 7, 18 and
// 19 keep an extra pair of reals just before the name, which nothing here reads.
int vxkProfileLayout(int type)
{
    switch (type) {
    case 4: case 11: case 22: return 7;
    case 5: case 20: case 21: return 9;
    case 6: return 6;
    case 7: return 7;
    case 8: case 12: return 4;
    case 9: case 10: case 23: return 5;
    case 13: return 2;
    case 14: case 15: return 8;
    case 16: case 17: return 10;
    case 18: case 19: return 8;
    default: return 0;
    }
}

} // namespace

double SteelStrength(int materialClass, double thickness)
{
    static constexpr double below[] = {2350, 2750, 3550, 2400, 2700, 3200, 3550, 3900, 4300};
    static constexpr double from40[] = {2100, 2500, 3150, 2200, 2500, 3000, 3350, 3700, 4100};
    // Classes run from 1 to 9 and others give 0. A thickness of exactly 40 already takes the
    // second table: class 3 gives 3550 at 39.9 and 3150 at 40.
    if (materialClass < 1 || materialClass > 9)
        return 0;
    return thickness < 40 ? below[materialClass - 1] : from40[materialClass - 1];
}

void ReadConcreteSection(int index, const QString &dataFolder, int &count, TtipoSezioneCls &section)
{
    section = TtipoSezioneCls{};
    if (dataFolder.isEmpty()) {
        if (index < 1)
            count = 0;
        return;
    }
    const QString file = vxkTableFile(dataFolder, "ascem.dat");
    if (index < 1) {
        // Only the first two bytes of the file are needed for the count, so it is opened here with
        // a record length of 2.
        TVBFile head(file, 2);
        unsigned char bytes[2];
        head.ReadRecord(1, bytes);
        // A negative stored count is taken as an empty table.
        count = std::max<int>(0, vxkInt16(bytes, 0));
        return;
    }
    if (index > count)
        return;
    TVBFile table(file, kConcreteRecordLength);
    unsigned char record[kConcreteRecordLength];
    // The first record holds the count, so section 3 is in record 4.
    table.ReadRecord(static_cast<std::int64_t>(index) + 1, record);
    // The kind is stored as a real. Any value other than 1 or 2 is kept but leaves the name empty.
    section.Kind = static_cast<std::int32_t>(foundation::RoundHalfEven(vxkFloat(record, 0)));
    if (section.Kind == 1) {
        section.Name = QStringLiteral("Rett ") + vxkWhole(vxkFloat(record, 4)) + u'-' + vxkWhole(vxkFloat(record, 8));
    } else if (section.Kind == 2) {
        // The width of a T is the sum of three fields: 10, 30 and 10 with a height of 60 give "T
        // 50-60".
        const double width = double(vxkFloat(record, 4)) + double(vxkFloat(record, 8)) + double(vxkFloat(record, 12));
        section.Name = QStringLiteral("T ") + vxkWhole(width) + u'-' + vxkWhole(vxkFloat(record, 16));
    }
}

int SteelProfileCount(const QString &dataFolder)
{
    if (dataFolder.isEmpty())
        return 0;
    const TVBFile table(vxkTableFile(dataFolder, "PROFILI.dat"), kProfileRecordLength);
    // This counts records, including those ReadSteelProfile rejects, so a number within the count
    // may still give no profile.
    return static_cast<int>(std::min<std::int64_t>(table.RecordCount(), INT32_MAX));
}

void ReadSteelProfile(const QString &dataFolder, int n, TdatiSezioneAcciaio &profile)
{
    profile = TdatiSezioneAcciaio{};
    if (dataFolder.isEmpty() || n < 1)
        return;
    TVBFile table(vxkTableFile(dataFolder, "PROFILI.dat"), kProfileRecordLength);
    if (n > table.RecordCount())
        return;
    unsigned char record[kProfileRecordLength];
    table.ReadRecord(n, record);
    // Only records whose first field is 1 are taken as profiles.
    if (vxkInt16(record, 0) != 1)
        return;
    const std::int16_t type = vxkInt16(record, 2);
    const int q = vxkProfileLayout(type);
    if (q == 0)
        return;
    // The 15-byte name and the q - 1 dimensions after it always end at byte 55, where the p values
    // start. With q = 7 the name is at 16 and the dimensions run from 31 to 55; the largest q, 10,
    // puts the name at 4, right after the type.
    const int nameAt = 44 - 4 * q;
    const int dimsAt = 59 - 4 * q;
    // d(k) for k from 1 to q - 1; the last one is the material number.
    auto d = [&](int k) { return double(vxkFloat(record, dimsAt + 4 * (k - 1))); };
    auto p = [&](int k) { return double(vxkFloat(record, 55 + 4 * (k - 1))); };
    // The material number is stored as a real. For type 13, where q is 2, it is the only dimension
    // field.
    const double materialNumber = foundation::RoundHalfEven(d(q - 1));
    if (materialNumber < 1)
        return;

    double thickness = 0, dimA = 0, dimB = 0;
    switch (type) {
    case 4:
    case 5:
        // The thicker of the two parts decides the strength: 8 and 12 give 12.
        thickness = std::max(d(3), d(4));
        dimA = d(1);
        dimB = d(2);
        break;
    case 7:
        thickness = d(3);
        dimA = d(2);
        dimB = d(1);
        break;
    case 8:
        thickness = d(2);
        dimA = dimB = d(1);
        break;
    // Other types keep a thickness of 0, so SteelStrength takes their value from its table for
    // less than 40.
    default:
        break;
    }

    unsigned char extras[kProfileExtrasRecordLength];
    TVBFile(vxkTableFile(dataFolder, "PROFILI1.dat"), kProfileExtrasRecordLength).ReadRecord(n, extras);
    unsigned char material[kSteelMaterialRecordLength];
    TVBFile(vxkTableFile(dataFolder, "matsteel.dat"), kSteelMaterialRecordLength)
        .ReadRecord(static_cast<std::int64_t>(materialNumber), material);

    profile.ProfileType = type;
    // The name field has a fixed length, so the size is passed explicitly and the padding is
    // trimmed.
    profile.Name = platform::decode1252(QByteArray(reinterpret_cast<const char *>(record + nameAt), 15)).trimmed();
    profile.P2 = vxkRounded(p(2), 4);
    profile.P1 = vxkRounded(p(1), 3);
    profile.Material30 = vxkFloat(material, 30);
    profile.Thickness = thickness;
    profile.DimB = dimB;
    profile.DimA = dimA;
    profile.Material2 = vxkFloat(material, 2);
    if (type == 13) {
        // The angle is in radians and weights two pairs of values: at 0 the results are p(6) and
        // p(9), at a right angle p(7) and p(10). Extra10 and Extra26 keep their defaults for this
        // type.
        const double alpha = vxkFloat(extras, 38);
        const double c2 = std::cos(alpha) * std::cos(alpha), s2 = std::sin(alpha) * std::sin(alpha);
        profile.P6 = vxkRounded(c2 * p(6) + s2 * p(7), 4);
        profile.P9 = vxkRounded(c2 * p(9) + s2 * p(10), 4);
    } else {
        profile.P6 = vxkRounded(p(6), 4);
        profile.P9 = vxkRounded(p(9), 4);
        profile.Extra10 = vxkRounded(vxkFloat(extras, 10), 4);
        profile.Extra26 = vxkRounded(vxkFloat(extras, 26), 4);
    }
    profile.P3 = vxkRounded(p(3), 4);
    profile.P5 = vxkRounded(p(5), 4);
    profile.Material10 = vxkFloat(material, 10);
    // The class has to be set before the next line uses it; one outside 1 to 9 gives a strength of
    // 0.
    profile.MaterialClass = static_cast<std::int16_t>(foundation::RoundHalfEven(vxkFloat(material, 18)));
    profile.Strength = SteelStrength(profile.MaterialClass, thickness);
    // Set last, so it marks a profile that passed every check above.
    profile.Found = 1;
}

} // namespace kelvast
