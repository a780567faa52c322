// Road and retaining-wall data of a section mounted with a road template, and their sections of
// the sections file.
#pragma once

#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <array>
#include <cstdint>

namespace sections {

struct TSectionRoadData {
    bool Exists = false;
    double LeftCrossfall = 0.0;
    double RightCrossfall = 0.0;
    double LeftWidening = 0.0;
    double RightWidening = 0.0;
    double LeftPavementWidth = 0.0;
    double RightPavementWidth = 0.0;
    double RightSlopeEdge = 0.0;
    double LeftSlopeEdge = 0.0;
    std::uint8_t SectionKind = 0; // 0 none .. 6 tunnel
    bool LeftVerge = false;
    bool RightVerge = false;
    bool LeftWall = false;
    bool RightWall = false;
    double LeftWallHeight = 0.0;
    double LeftWallLevel = 0.0;
    double LeftWallOffset = 0.0;
    double RightWallHeight = 0.0;
    double RightWallLevel = 0.0;
    double RightWallOffset = 0.0;
    double LeftWallCutExcavation = 0.0;
    double RightWallCutExcavation = 0.0;
};

// A side holds at most this many ground points.
inline constexpr int kWallGroundPointMax = 10;

struct TSectionWallData {
    bool LeftExists = false;
    bool RightExists = false;
    std::int32_t LeftWallType = 0; // 1 wall, 3 gabions
    std::int32_t RightWallType = 0;
    std::int32_t LeftGroundCount = 0;
    std::int32_t RightGroundCount = 0;
    std::array<foundation::TRpoint, kWallGroundPointMax> LeftGround{};
    std::array<foundation::TRpoint, kWallGroundPointMax> RightGround{};
    // [0] left, [1] right.
    std::array<double, 2> HeadThickness{};
    std::array<double, 2> FootThickness{};
    std::array<double, 2> WallHeight{};
    std::array<double, 2> SoilHeight{};
    std::array<double, 2> FootingHeight{};
    std::array<double, 2> DownhillFootingWidth{};
    std::array<double, 2> UphillFootingWidth{};
    std::array<double, 2> DistributedLoad{};
    // [0] left layer 1, [1] left layer 2, [2] right layer 1, [3] right layer 2.
    std::array<double, 4> LayerThickness{};
    std::array<double, 4> LayerUnitWeight{};
    std::array<double, 4> LayerFrictionAngle{};
    std::array<double, 4> LayerCohesion{};
    std::array<double, 4> LayerFrictionAngle2{};
    std::array<double, 4> LayerCohesion2{};
};

// "EX_STRADALE_@" + code and "STRUTTURA_MURO_@" + code for a section mounted with a road
// template ("STANDARD", template number above 0) and a positive code; empty otherwise.
QString RoadDataSectionOf(const foundation::TSectionRecord &section);
QString WallDataSectionOf(const foundation::TSectionRecord &section);

// Read with the defaults of a missing key; an empty section name reads all zeros.
TSectionRoadData ReadRoadDataFrom(foundation::TBigIniFile &store, const QString &section);
// Keys replaced in place, in their fixed order; nothing for an empty section name.
void WriteRoadDataTo(foundation::TBigIniFile &store, const QString &section, const TSectionRoadData &data);
// A ground-point count beyond ten reads as ten.
TSectionWallData ReadWallDataFrom(foundation::TBigIniFile &store, const QString &section);
// Erases the section first; at most ten ground points a side are written.
void WriteWallDataTo(foundation::TBigIniFile &store, const QString &section, const TSectionWallData &data);

} // namespace sections
