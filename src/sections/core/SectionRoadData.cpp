// Road and retaining-wall data of a section and their sections of the sections file.
#include "sections/core/SectionRoadData.h"

#include <algorithm>

using foundation::TBigIniFile;

namespace sections {

namespace {

// Decimals of the reals both writers store, so anything finer than a thousandth does not survive a
// write followed by a read.
constexpr int kDecimals = 3;

// Codes, points and layers go into key names as plain digits without padding: point 7 of the left
// side is `PTERR_SX_X_7`.
QString n(int k)
{
    return QString::number(k);
}

// Each real field of the road record with its key, in the file's order (flags and the kind of
// section sit between them and are handled where they fall).
struct RealKey {
    // A key paired with a pointer to its member lets the reader and the writer walk one table, so
    // a field cannot be read under one key and written under another.
    const char *key;
    double TSectionRoadData::*field;
};

// The order here is the order of writing. The right slope edge comes before the left one, unlike
// the other pairs; the member pointer, not the position, decides which field a key fills.
const RealKey kRoadReals1[] = {
    {"PENDSX", &TSectionRoadData::LeftCrossfall},       {"PENDDX", &TSectionRoadData::RightCrossfall},
    {"ALLARGCSX", &TSectionRoadData::LeftWidening},     {"ALLARGCDX", &TSectionRoadData::RightWidening},
    {"LARGPAVSX", &TSectionRoadData::LeftPavementWidth}, {"LARGPAVDX", &TSectionRoadData::RightPavementWidth},
    {"BORDOSCDX", &TSectionRoadData::RightSlopeEdge},   {"BORDOSCSX", &TSectionRoadData::LeftSlopeEdge},
};

// Kept apart from the first table because the kind of section and the four flags are written
// between the two.
const RealKey kRoadReals2[] = {
    {"MURO_H_SX", &TSectionRoadData::LeftWallHeight},
    {"MURO_H_DX", &TSectionRoadData::RightWallHeight},
    {"MURO_Z_SX", &TSectionRoadData::LeftWallLevel},
    {"MURO_Z_DX", &TSectionRoadData::RightWallLevel},
    {"MURO_PROG_SX", &TSectionRoadData::LeftWallOffset},
    {"MURO_PROG_DX", &TSectionRoadData::RightWallOffset},
    {"MURO_SCAVO_TRINC_SX", &TSectionRoadData::LeftWallCutExcavation},
    {"MURO_SCAVO_TRINC_DX", &TSectionRoadData::RightWallCutExcavation},
};

// The side is both the suffix of the key and the index of the array: `HMURO_` with side 1 is
// `HMURO_DX` and goes to `WallHeight[1]`.
struct SideKey {
    const char *key; // followed by "SX" or "DX"
    std::array<double, 2> TSectionWallData::*field;
};

const SideKey kWallScalars[] = {
    {"SPESTESTA_", &TSectionWallData::HeadThickness},     {"SPESPIEDE_", &TSectionWallData::FootThickness},
    {"HMURO_", &TSectionWallData::WallHeight},            {"HTERRA_", &TSectionWallData::SoilHeight},
    {"HFONDAZ_", &TSectionWallData::FootingHeight},       {"LARGVALLE_", &TSectionWallData::DownhillFootingWidth},
    {"LARGMONTE_", &TSectionWallData::UphillFootingWidth}, {"CARICODIST_", &TSectionWallData::DistributedLoad},
};

// A layer's key takes side and number, so `HSTRATO_` for the right side's second layer is
// `HSTRATO_DX_2`, held at index 3 of the array.
struct LayerKey {
    const char *key; // followed by "SX_" or "DX_" and the layer number
    std::array<double, 4> TSectionWallData::*field;
};

const LayerKey kWallLayers[] = {
    {"HSTRATO_", &TSectionWallData::LayerThickness},      {"PESOSTRATO_", &TSectionWallData::LayerUnitWeight},
    {"ANGSTRATO_", &TSectionWallData::LayerFrictionAngle}, {"COESSTRATO_", &TSectionWallData::LayerCohesion},
    {"ANGSTRATOW_", &TSectionWallData::LayerFrictionAngle2}, {"COESSTRATOW_", &TSectionWallData::LayerCohesion2},
};

// The family is compared exactly, letter case and blanks included. The code must be positive
// because it is all that tells one section's data from another's in the file.
bool mountedWithRoadTemplate(const foundation::TSectionRecord &s)
{
    return s.TemplateFamily == QStringLiteral("STANDARD") && s.TemplateNumber > 0 && s.Code > 0;
}

} // namespace

// Code 12 gives `EX_STRADALE_@12`. The empty name for other sections is what makes the reader
// return defaults and the writer do nothing, so callers can pass the result straight on.
QString RoadDataSectionOf(const foundation::TSectionRecord &s)
{
    return mountedWithRoadTemplate(s) ? QStringLiteral("EX_STRADALE_@") + n(s.Code) : QString();
}

QString WallDataSectionOf(const foundation::TSectionRecord &s)
{
    return mountedWithRoadTemplate(s) ? QStringLiteral("STRUTTURA_MURO_@") + n(s.Code) : QString();
}

TSectionRoadData ReadRoadDataFrom(TBigIniFile &store, const QString &section)
{
    TSectionRoadData d;
    // The record's own defaults are returned here, with both verges false, whereas a named section
    // that lacks the verge keys reads them as true.
    if (section.isEmpty())
        return d;
    d.Exists = store.ReadBool(section, QStringLiteral("ESISTE"), false);
    for (const RealKey &k : kRoadReals1)
        d.*k.field = store.ReadFloat(section, QLatin1String(k.key), 0.0);
    // Clamped before it is narrowed to eight bits: 300 becomes 255 instead of wrapping round to
    // 44, and a negative number becomes 0.
    d.SectionKind = static_cast<std::uint8_t>(std::clamp(store.ReadInteger(section, QStringLiteral("TIPOSCARPA"), 0), 0, 255));
    d.LeftVerge = store.ReadBool(section, QStringLiteral("FLAG_MARGINESX"), true);
    d.RightVerge = store.ReadBool(section, QStringLiteral("FLAG_MARGINEDX"), true);
    d.LeftWall = store.ReadBool(section, QStringLiteral("MURO_FLAG_SX"), false);
    d.RightWall = store.ReadBool(section, QStringLiteral("MURO_FLAG_DX"), false);
    for (const RealKey &k : kRoadReals2)
        d.*k.field = store.ReadFloat(section, QLatin1String(k.key), 0.0);
    return d;
}

void WriteRoadDataTo(TBigIniFile &store, const QString &section, const TSectionRoadData &d)
{
    if (section.isEmpty())
        return;
    // Written as true whatever `d.Exists` says: storing a record is what makes it exist for the
    // next read.
    store.WriteBool(section, QStringLiteral("ESISTE"), true);
    for (const RealKey &k : kRoadReals1)
        store.WriteFloatFixed(section, QLatin1String(k.key), d.*k.field, kDecimals);
    store.WriteInteger(section, QStringLiteral("TIPOSCARPA"), d.SectionKind);
    store.WriteBool(section, QStringLiteral("FLAG_MARGINESX"), d.LeftVerge);
    store.WriteBool(section, QStringLiteral("FLAG_MARGINEDX"), d.RightVerge);
    store.WriteBool(section, QStringLiteral("MURO_FLAG_SX"), d.LeftWall);
    store.WriteBool(section, QStringLiteral("MURO_FLAG_DX"), d.RightWall);
    for (const RealKey &k : kRoadReals2)
        store.WriteFloatFixed(section, QLatin1String(k.key), d.*k.field, kDecimals);
}

// Reads the two sides in turn with the same code, the side choosing key suffix, fields and array
// index. A side not marked as existing keeps the zeros of a new record.
TSectionWallData ReadWallDataFrom(TBigIniFile &store, const QString &section)
{
    TSectionWallData d;
    if (section.isEmpty())
        return d;
    for (int side = 0; side < 2; ++side) {
        const QString s = side == 0 ? QStringLiteral("SX") : QStringLiteral("DX");
        const bool exists = store.ReadBool(section, QStringLiteral("ESISTE_") + s, false);
        (side == 0 ? d.LeftExists : d.RightExists) = exists;
        // The wall type of a skipped side stays 0, while an existing side without a `TIPOMURO_`
        // key reads as type 1.
        if (!exists)
            continue;
        // The record holds ten points a side: a larger count in the file is cut to them.
        const int count = std::clamp(store.ReadInteger(section, QStringLiteral("NPTERR_") + s, 0), 0, kWallGroundPointMax);
        (side == 0 ? d.LeftGroundCount : d.RightGroundCount) = count;
        auto &ground = side == 0 ? d.LeftGround : d.RightGround;
        // Points are numbered from 1 in the file and from 0 in the array. The clamped count keeps
        // the index inside the ten places.
        for (int k = 1; k <= count; ++k) {
            auto &p = ground[static_cast<std::size_t>(k - 1)];
            p.x = store.ReadFloat(section, QStringLiteral("PTERR_") + s + QStringLiteral("_X_") + n(k), 0.0);
            p.y = store.ReadFloat(section, QStringLiteral("PTERR_") + s + QStringLiteral("_Y_") + n(k), 0.0);
            // The file holds only two coordinates for a ground point.
            p.z = 0.0;
        }
        for (const SideKey &k : kWallScalars)
            (d.*k.field)[static_cast<std::size_t>(side)] = store.ReadFloat(section, QLatin1String(k.key) + s, 0.0);
        (side == 0 ? d.LeftWallType : d.RightWallType) = store.ReadInteger(section, QStringLiteral("TIPOMURO_") + s, 1);
        // Two places a side: left layers go to 0 and 1, right ones to 2 and 3, as side 1 with
        // layer 2 gives 1 * 2 + 2 - 1 = 3.
        for (int layer = 1; layer <= 2; ++layer)
            for (const LayerKey &k : kWallLayers)
                (d.*k.field)[static_cast<std::size_t>(side * 2 + layer - 1)] =
                    store.ReadFloat(section, QLatin1String(k.key) + s + u'_' + n(layer), 0.0);
    }
    return d;
}

void WriteWallDataTo(TBigIniFile &store, const QString &section, const TSectionWallData &d)
{
    if (section.isEmpty())
        return;
    // Without this, keys no longer written would stay behind: going from eight points to five
    // would leave points 6 to 8, and a removed side would leave all its figures.
    store.EraseSection(section);
    for (int side = 0; side < 2; ++side) {
        const QString s = side == 0 ? QStringLiteral("SX") : QStringLiteral("DX");
        const bool exists = side == 0 ? d.LeftExists : d.RightExists;
        // Written for a missing side too, so an erased wall is stated as absent and not just left
        // without keys.
        store.WriteBool(section, QStringLiteral("ESISTE_") + s, exists);
        if (!exists)
            continue;
        // The count comes from the caller's record, so it is held to the size of the array before
        // it drives the loop; a negative one writes no points.
        const int count = std::clamp(side == 0 ? d.LeftGroundCount : d.RightGroundCount, 0, kWallGroundPointMax);
        store.WriteInteger(section, QStringLiteral("NPTERR_") + s, count);
        const auto &ground = side == 0 ? d.LeftGround : d.RightGround;
        for (int k = 1; k <= count; ++k) {
            const auto &p = ground[static_cast<std::size_t>(k - 1)];
            store.WriteFloatFixed(section, QStringLiteral("PTERR_") + s + QStringLiteral("_X_") + n(k), p.x, kDecimals);
            store.WriteFloatFixed(section, QStringLiteral("PTERR_") + s + QStringLiteral("_Y_") + n(k), p.y, kDecimals);
        }
        for (const SideKey &k : kWallScalars)
            store.WriteFloatFixed(section, QLatin1String(k.key) + s, (d.*k.field)[static_cast<std::size_t>(side)], kDecimals);
        store.WriteInteger(section, QStringLiteral("TIPOMURO_") + s, side == 0 ? d.LeftWallType : d.RightWallType);
        for (int layer = 1; layer <= 2; ++layer)
            for (const LayerKey &k : kWallLayers)
                store.WriteFloatFixed(section, QLatin1String(k.key) + s + u'_' + n(layer),
                                      (d.*k.field)[static_cast<std::size_t>(side * 2 + layer - 1)], kDecimals);
    }
}

} // namespace sections
