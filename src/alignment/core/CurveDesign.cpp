/*
 * Turns the deviation of a curve into circular segments, and the segments into vertices for the
 * table. A ramp from RampOf feeds either SpiralSegments or RampClothoid, while FixedRadiusSegments
 * needs no ramp. CompoundCurveRows then pairs the segments with their vertex points, which the
 * caller supplies. A segment speed of 0 is the signal between the two steps that speed and
 * crossfall are still to be chosen from the axis's attributes.
 */
#include "alignment/core/CurveDesign.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ETerravox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace alignment {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLateralAcceleration = 2.5; // m/s^2 in the arcs of a spiral

[[noreturn]] void fail(const char *text)
{
    throw ECurveStradali(drawing::TranslateText(QString::fromUtf8(text)));
}

// The run time's rounding: to nearest, ties to even.
int roundInt(double v)
{
    // A non-finite value has no integer to go to, and the clamp keeps the cast within the range of
    // int, outside which it would be undefined. Ties go to even: 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0));
}

// The radius driven at v m/s with the spiral's lateral acceleration.
double radiusAt(double v)
{
    // The added half pushes fractions upwards: at 11 m/s, 121 / 2.5 = 48.4 becomes 48.9 and rounds
    // to 49.
    return roundInt(v * v / kLateralAcceleration + 0.5);
}

// Quarter turns and the rest of the deviation, all at one radius.
void appendArcs(std::vector<TCurveSegment> &out, double &deviation, double radius, double speed, double crossfall)
{
    // An arc near half a turn would have tangents that hardly meet, so quarter turns are split off
    // first. A deviation of pi gives two arcs of pi/2; 2 pi gives three quarter turns and a rest
    // of pi/2.
    for (int i = 0; i < 3; ++i)
        if (deviation > 0.9 * kPi) {
            out.push_back({kPi / 2.0, radius, speed, crossfall});
            deviation -= kPi / 2.0;
        }
    if (deviation > 0.0001)
        out.push_back({deviation, radius, speed, crossfall});
}

} // namespace

std::vector<TCurveSegment> FixedRadiusSegments(double deviation, double radius)
{
    std::vector<TCurveSegment> out;
    // The side of the turn is dropped here; the segments carry positive angles only.
    double d = std::fabs(deviation);
    appendArcs(out, d, radius, 0.0, 0.0);
    return out;
}

TRamp RampOf(double initialSpeed, double finalSpeed, double gradePercent, bool opposite)
{
    TRamp ramp;
    const int vi = roundInt(initialSpeed), vf = roundInt(finalSpeed);
    // With the speeds swapped, the acceleration comes back for the run from final to initial
    // speed; SpiralSegments reverses its sign, so both must be given the same flag.
    ramp.length = opposite ? SpeedChangeLength(vf, vi, gradePercent / 100.0, ramp.acceleration)
                           : SpeedChangeLength(vi, vf, gradePercent / 100.0, ramp.acceleration);
    return ramp;
}

std::vector<TCurveSegment> SpiralSegments(double initialSpeed, double finalSpeed, bool opposite, const TRamp &ramp,
                                          double deviation, int roadCategory)
{
    const double a = (opposite ? -1.0 : 1.0) * ramp.acceleration;
    const double L = ramp.length;
    // Also refuses a ramp still at its default length of -1.
    if (L < 1.0 || std::fabs(a) < 0.01)
        fail("Errore nel calcolo del tronco di accelerazione");
    const int vi = roundInt(initialSpeed), vf = roundInt(finalSpeed);
    const int vMax = std::max(vi, vf), vMin = std::min(vi, vf);
    const double u = vi * 1000.0 / 3600.0;
    double d = std::fabs(deviation);
    double covered = 0.0;
    std::vector<TCurveSegment> out;
    for (int i = 0;; ++i) {
        // Speed at the start of step i, and the length run in its two seconds, 2v + 2a. From 10
        // m/s with a = 1 the steps start at 10 and 12 m/s and cover 22 and 26 m.
        const double v = u + 2.0 * a * i;
        const double s = 2.0 * (v + a);
        // A step that covers no length would never reach the end of the ramp.
        if (!(s > 0.0))
            fail("Errore nella generazione della spirale");
        const double R = radiusAt(v);
        if (R < 1.0)
            fail("Errore nel calcolo del raggio della spirale");
        double theta = s / R;
        covered += s;
        // A remainder under a tenth of the ramp joins this arc instead of making a tiny one. With
        // L = 50 the steps of 22 and 26 m reach 48; the last 2 m are added to the second arc at
        // its radius of 58. A step that passes L is kept whole.
        if (covered <= L && L - covered < L / 10.0) {
            theta += (L - covered) / R;
            covered = L;
        }
        int speed = 0;
        const double crossfall = CurveCrossfall(vMax, vMin, roadCategory, R, speed);
        if (speed < 1)
            fail("Velocità di progetto incompatibili");
        d -= theta;
        out.push_back({theta, R, static_cast<double>(speed), crossfall});
        if (!(covered < L - 0.1))
            break;
    }
    if (covered < L - 1.0)
        fail("Errore nella generazione della spirale");
    // What the spiral leaves must still hold the arc at the final speed: at least 0.2 radians,
    // about 11.5 degrees.
    if (d < 0.2)
        fail("Angolo di deviazione troppo piccolo");
    const double Rf = radiusAt(vf * 1000.0 / 3600.0);
    int speed = 0;
    const double crossfall = CurveCrossfall(vMax, vMin, roadCategory, Rf, speed);
    if (speed < 1)
        fail("Velocità di progetto incompatibili");
    appendArcs(out, d, Rf, speed, crossfall);
    return out;
}

bool RampClothoid(double initialSpeed, double finalSpeed, const TRamp &ramp, TClothoidDesign &design)
{
    // A zero speed makes the product 0 and leaves here, before the ratio below would divide by it.
    if (initialSpeed * finalSpeed < 1.0)
        return false;
    const double q = std::max(initialSpeed, finalSpeed) / std::min(initialSpeed, finalSpeed);
    if (ramp.length < 1 || std::fabs(ramp.acceleration) < 0.01)
        fail("Errore nel calcolo del tronco di accelerazione ");
    const double n = TransitionExponent(100000.0, q);
    design.exponent = n;
    // The design's radius is an input and must be set before the call; only the exponent and the
    // parameter are overwritten.
    design.parameter = roundInt(ClothoidParameter(n, ramp.length, design.radius));
    return true;
}

std::vector<TNewVertex> CompoundCurveRows(const std::vector<TCurveSegment> &segments, const std::vector<TRpoint> &points,
                                          const TVertexAxisAttributes &attributes)
{
    const TRoadAttributes &at = attributes.values;
    const int vMax = roundInt(at.vMax), vMin = roundInt(at.vMin);
    std::vector<TNewVertex> rows;
    const std::size_t m = segments.size();
    // Each segment needs its own point, and the last row one more; with fewer points the result is
    // empty.
    if (points.size() < m + 1)
        return rows;
    for (std::size_t i = 0; i < m; ++i) {
        const TCurveSegment &seg = segments[i];
        TNewVertex v;
        v.name = FormatLiteralPoint(points[i].x, points[i].y, 0.0);
        v.radius = seg.radius;
        v.speed = roundInt(seg.speed);
        v.curveCrossfall = seg.crossfall;
        v.straightCrossfall = BaseCrossfall();
        v.halfWidth = at.semiCarreg;
        v.widening = at.allCurva;
        // Segments from FixedRadiusSegments come this way. The VMIN and base crossfall set first
        // stay for a radius below Rmin; from Rmin up both are replaced.
        if (seg.speed <= 0.0) {
            if (vMin < 1)
                throw foundation::ETerravox(drawing::TranslateText(QStringLiteral("Attributi non definiti o non corretti")));
            v.speed = vMin;
            v.curveCrossfall = BaseCrossfall();
            if (seg.radius >= attributes.rMin) {
                int speed = 0;
                v.curveCrossfall = CurveCrossfall(vMax, vMin, attributes.category, seg.radius, speed);
                v.speed = speed;
            }
        }
        rows.push_back(v);
    }
    // The closing vertex on the exit tangent keeps radius 0, so it adds no arc of its own.
    TNewVertex last;
    last.name = FormatLiteralPoint(points[m].x, points[m].y, 0.0);
    last.speed = at.vMax;
    last.curveCrossfall = last.straightCrossfall = 2.5;
    last.halfWidth = at.semiCarreg;
    last.widening = at.allCurva;
    rows.push_back(last);
    return rows;
}

TNewVertex ChordArcRow(TRpoint vertex, double radius, const TVertexAxisAttributes &attributes)
{
    TNewVertex v;
    v.name = FormatLiteralPoint(vertex.x, vertex.y, 0.0);
    v.radius = radius;
    v.speed = attributes.values.vMax;
    v.curveCrossfall = v.straightCrossfall = 2.5;
    v.halfWidth = attributes.values.semiCarreg;
    v.widening = attributes.values.allCurva;
    return v;
}

} // namespace alignment
