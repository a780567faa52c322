// The correction of a station's position and orientation from two of its readings: on an origin
// point and on an orientation point, both of known true position.
#pragma once

namespace survey {

struct TStationRotoTranslation {
    int computation = 0; // 0 roto-translation about the origin point, 1 orientation alone
    double EO = 0, NO = 0, QO = 0;    // origin point as computed from the station
    double EOO = 0, NOO = 0, QOO = 0; // origin point, true position
    double azimuth0 = 0;  // horizontal reading on the origin point
    double distance0 = 0; // horizontal distance to the origin point
    double e1 = 0, n1 = 0;   // orientation point as computed from the station
    double E11 = 0, N11 = 0; // orientation point, true position
    double azimuth = 0;      // horizontal reading on the orientation point
    bool directionOnly = true; // only the direction to the orientation point was measured

    // Moves and turns the station (E, N, Q, orientation); false, station unchanged, when the data
    // do not allow it.
    bool ApplyToStation(double &E, double &N, double &Q, double &orientation) const;
};

} // namespace survey
