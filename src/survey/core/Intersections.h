// Positions from angles measured to or from points of known coordinates: the forward
// intersection and the resection of a station from its readings on three known points. Hansen's
// problem and the three-point resection themselves are the foundation's.
#pragma once

#include <QString>

namespace survey {

// Forward intersection: X from P1, P2, the angle at P1 from X to P2 and the angle at P2 from P1 to
// X (gon). 0 solved; 1 the points coincide; 2 the directions do not meet.
enum TForwardResult : int { fwOk = 0, fwCoincident = 1, fwBadData = 2 };
int ForwardIntersection(double e1, double n1, double e2, double n2, double alpha1, double alpha2, double &e, double &n);
// The message of a failure code of each computation; "" for success.
QString ForwardIntersectionMessage(int code);
QString HansenMessage(int code);
QString SnelliusMessage(int code);

// One known point of the station resection and the station's reading of it.
struct TResectionSight {
    double E = 0.0, N = 0.0, Q = 0.0;
    double Hz = 0.0;     // horizontal reading, gon
    double zenith = 100.0;
    double slopeDistance = 0.0;
    double targetHeight = 0.0;
};

struct TStationResection {
    bool solved = false;
    double alpha = 0.0, beta = 0.0; // the angles P1^P2 and P2^P3, gon
    double E = 0.0, N = 0.0, Q = 0.0;
    double orientation = 0.0;
    double error = 0.0;       // |measured - resected| distance to P1
    double meanDistance = 0.0; // the distance to P1 used
};

// The station from its readings on three known points, in clockwise order. The angles are
// reduced to [0, 400); a sequence with a zero angle or whose two angles make a full turn or more
// is refused, as is a figure the three-point resection cannot solve.
TStationResection ResectStationFromSights(const TResectionSight sights[3]);

} // namespace survey
