/*
 * Finds positions from angles in gon. ForwardIntersection crosses two directions from known
 * points; ResectStationFromSights reduces three sights to two angles, has CassiniResection solve
 * the plan position, then shifts it along the line from the first point using the measured
 * distance. Failures come back as a code or an unset solved flag, and the message functions put
 * codes into words.
 */
#include "survey/core/Intersections.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/math_topo.h"

#include <cmath>
#include <numbers>

namespace survey {

using namespace foundation;

namespace {

constexpr double kGon = std::numbers::pi / 200.0;

QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

} // namespace

int ForwardIntersection(double e1, double n1, double e2, double n2, double alpha1, double alpha2, double &e, double &n)
{
    e = n = 0.0;
    if (std::hypot(e2 - e1, n2 - n1) < 0.001)
        return fwCoincident;
    const double a12 = AzimuthGon(e1, n1, e2, n2);
    const double a21 = AzimuthGon(e2, n2, e1, n1);
    // Tangents repeat every 200 gon, so whole lines are crossed and a crossing behind P1 or P2
    // also counts. P1 (0,0), P2 (100,0) and both angles 50 give tangents 1 and -1, w = -100 and X
    // (50,50).
    const double t1 = std::tan((a12 - alpha1) * kGon);
    const double t2 = std::tan((a21 + alpha2) * kGon);
    // The negated comparison also refuses NaN.
    if (!(std::abs(t2 - t1) >= 0.000001) || !std::isfinite(t1) || !std::isfinite(t2))
        return fwBadData;
    const double w = (n2 - n1) * t2 - (e2 - e1);
    e = e1 + t1 * w / (t2 - t1);
    n = n1 + w / (t2 - t1);
    return fwOk;
}

QString ForwardIntersectionMessage(int code)
{
    switch (code) {
    case fwCoincident:
        return tr("Punti coincidenti");
    case fwBadData:
        return tr("Dati non corretti");
    default:
        return QString();
    }
}

QString HansenMessage(int code)
{
    switch (code) {
    case -1:
        return tr("Angoli non corretti");
    case -2:
        return tr("Scelta dei punti non corretta");
    case -3:
        return tr("Errore nella soluzione");
    default:
        return QString();
    }
}

QString SnelliusMessage(int code)
{
    switch (code) {
    case -1:
        return tr("Angoli non corretti");
    case -2:
        return tr("Scelta dei punti non corretta");
    default:
        return QString();
    }
}

TStationResection ResectStationFromSights(const TResectionSight s[3])
{
    TStationResection r;
    // The angles are taken clockwise in [0, 400), so a sequence that passes the zero of the
    // circle (390, 20, 60) is as good as any other.
    r.alpha = NormalizeGon(s[1].Hz - s[0].Hz);
    r.beta = NormalizeGon(s[2].Hz - s[1].Hz);
    // Points sighted anticlockwise, such as 60, 20, 390, give 360 and 370 and are refused here.
    if (r.alpha <= 0.0 || r.beta <= 0.0 || r.alpha + r.beta >= 400.0)
        return r;
    double e = 0.0, n = 0.0;
    if (CassiniResection(s[0].E, s[0].N, s[1].E, s[1].N, s[2].E, s[2].N, r.alpha, r.beta, e, n) != 0)
        return r;
    double measured = s[0].slopeDistance * std::sin(s[0].zenith * kGon);
    const double c = std::hypot(e - s[0].E, n - s[0].N);
    // Without a measured distance the resected one is used, so the error becomes 0.
    if (measured < 0.01)
        measured = c;
    r.error = std::abs(measured - c);
    r.meanDistance = (c + measured) / 2.0;
    const double theta = AzimuthGon(s[0].E, s[0].N, e, n);
    r.E = s[0].E + r.meanDistance * std::sin(theta * kGon);
    r.N = s[0].N + r.meanDistance * std::cos(theta * kGon);
    // This is the elevation of the instrument axis: no instrument height is taken off.
    r.Q = s[0].Q - r.meanDistance / std::tan(s[0].zenith * kGon) + s[0].targetHeight;
    // theta runs from P1 to the station, so 200 gon reverse it: theta 250 and Hz 30 give 20.
    r.orientation = NormalizeGon(theta - s[0].Hz - 200.0);
    r.solved = true;
    return r;
}

} // namespace survey
