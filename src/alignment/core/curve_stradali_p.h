// What the road geometry files share among themselves and keep from the unit's callers.
#pragma once

#include "alignment/core/curve_stradali.h"
#include "foundation/core/mie_routine.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace alignment {

using foundation::Distance2D;
using foundation::FloatToText3;
using foundation::FloatToText5;
using foundation::FloatToTextN;
using foundation::SignEps;
using foundation::VectorAngle;

namespace internal {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline double finiteOr0(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Rounding of the run time the formulas were tabulated with: to nearest, ties to even.
std::int64_t RoundHalfEven(double v);

inline TRpoint plan(double x, double y)
{
    return {x, y, 0.0};
}

inline double planLength(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

// An element answers for the progressives from its start to 5 mm past its end.
inline bool withinElement(double s, double startProgressive, double length)
{
    return !(s < startProgressive || s > startProgressive + length + 0.005);
}

// A widening below 20 cm is not built.
inline double builtWidening(double w)
{
    return std::fabs(w) < 0.2 ? 0.0 : w;
}

// The pieces of the elements' reports.
QString pointText(const QString &label, double x, double y);
QString progressivesLine(double from, double to);
inline const QString kCrLf = QStringLiteral("\r\n");

// Samples an arc or a clothoid: every step from the start, the first and last moved 1 mm
// inside the element.
int sampleCurve(const TElemStradale &element, TarraYpuntoPercorso3D &samples, double step);

} // namespace internal

using namespace internal;

} // namespace alignment
