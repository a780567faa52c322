// Readers of the structural sibling's tables in its data folder: concrete sections ("ascem.dat")
// and steel profiles ("PROFILI.dat", with "PROFILI1.dat" and the materials of "matsteel.dat").
#pragma once

#include <QString>
#include <cstdint>

namespace kelvast {

// A concrete section as read: kind 1 rectangle, 2 T section, 0 when nothing was read.
struct TtipoSezioneCls {
    std::int32_t Kind = 0;
    QString Name;
};

// A steel profile as read. The material and extras fields are the sibling's own numbers, copied.
struct TdatiSezioneAcciaio {
    std::uint8_t Found = 0;
    std::int16_t ProfileType = 0;
    QString Name;
    double P2 = 0;          // 4 decimals
    double P1 = 0;          // 3 decimals
    double Material30 = 0;
    double Thickness = 0;   // governing thickness
    double DimB = 0;
    double DimA = 0;
    double Material2 = 0;
    double P6 = 0;          // 4 decimals; turned by the angle for type 13
    double P9 = 0;          // 4 decimals; turned by the angle for type 13
    double P3 = 0;
    double P5 = 0;
    double Material10 = 0;
    double Strength = 0;
    std::int16_t MaterialClass = 0;
    double Extra10 = 0;
    double Extra26 = 0;
};

inline constexpr int kConcreteRecordLength = 96;
inline constexpr int kProfileRecordLength = 111;
inline constexpr int kProfileExtrasRecordLength = 100;
inline constexpr int kSteelMaterialRecordLength = 82;

// With index below 1: count becomes the number of sections the table declares. With index from 1
// to count: section is that section ("Rett 30-50", "T 60-40"). Anything else, or no data folder,
// leaves section of kind 0 without a name (and, for the count, 0).
void ReadConcreteSection(int index, const QString &dataFolder, int &count, TtipoSezioneCls &section);

// Profile n of the table, Found 1 when read. An empty slot, a type outside 4 to 23, a material
// number below 1, a number outside the table (a partial last record included) or no data folder
// leave the profile cleared: only that profile is missing.
void ReadSteelProfile(const QString &dataFolder, int n, TdatiSezioneAcciaio &profile);

// Number of profile slots in the table (whole records only); 0 without a data folder.
int SteelProfileCount(const QString &dataFolder);

// The strength of a steel class for the governing thickness (the lower value from 40 on).
double SteelStrength(int materialClass, double thickness);

} // namespace kelvast
