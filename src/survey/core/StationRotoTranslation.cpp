#include "survey/core/StationRotoTranslation.h"

#include "foundation/core/math_topo.h"

#include <cmath>
#include <numbers>

namespace survey {

using namespace foundation;

namespace {

constexpr double kGon = std::numbers::pi / 200.0;

// An angle brought into (-200, 200].
double halfTurn(double angle)
{
    double a = NormalizeGon(angle);
    if (a > 200.0)
        a -= 400.0;
    return a;
}

} // namespace

bool TStationRotoTranslation::ApplyToStation(double &E, double &N, double &Q, double &orientation) const
{
    if (computation == 1) {
        double o = AzimuthGon(E, N, E11, N11) - azimuth;
        if (o < 0.0)
            o += 400.0;
        orientation = o;
        return true;
    }
    const double tE = EOO - EO, tN = NOO - NO, tQ = QOO - QO;
    double sE = E + tE, sN = N + tN;
    const double sQ = Q + tQ;
    double pE = e1, pN = n1;
    if (directionOnly) {
        const double B = std::hypot(E11 - EOO, N11 - NOO);
        const double Do = distance0;
        if (B < 0.01 || Do < 0.01 || Do / B > 0.9)
            return false;
        const double r = std::abs(azimuth0 - azimuth);
        const double s = std::asin(std::sin(r * kGon) * Do / B) / kGon;
        const double u = 200.0 - s - r;
        const double sinR = std::sin(r * kGon);
        if (std::abs(sinR) < 1e-12)
            return false;
        const double d = B * std::sin(u * kGon) / sinR;
        const double a = azimuth + orientation;
        pE = (sE - tE) + d * std::sin(a * kGon);
        pN = (sN - tN) + d * std::cos(a * kGon);
    }
    double rho = 0.0;
    if (std::hypot(pE - E11, pN - N11) > 0.001)
        rho = DirectionDifferenceGon(EOO, NOO, pE + tE, pN + tN, E11, N11);
    // The difference of two azimuths may come near a full turn when they straddle south: the
    // rotation and the orientation take it as the equivalent turn of at most half a circle.
    rho = halfTurn(rho);
    if (std::abs(rho) > 0.000001)
        RotatePointGon(sE, sN, EOO, NOO, rho + 100.0);
    double o = orientation + rho;
    if (o < 0.0)
        o += 400.0;
    if (o > 400.0)
        o -= 400.0;
    E = sE;
    N = sN;
    Q = sQ;
    orientation = o;
    return true;
}

} // namespace survey
