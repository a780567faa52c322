// Road axis geometry: what every element shares (report pieces, sampling, the bounding
// circle) and the small look-ups.
#include "alignment/core/curve_stradali_p.h"

#include "drawing/core/NRPTraduci.h"

#include <limits>

namespace alignment {

namespace internal {

// Rounding of the run time the formulas were tabulated with: to nearest, ties to even.
std::int64_t RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v > 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::nearbyint(v));
}

QString pointText(const QString &label, double x, double y)
{
    return label + QStringLiteral("=(") + FloatToText3(x) + QStringLiteral(",") + FloatToText3(y) +
           QStringLiteral(")");
}

QString progressivesLine(double from, double to)
{
    return drawing::TranslateText(QStringLiteral("Da progressiva")) + QStringLiteral("= ") +
           FloatToText3(from) + QStringLiteral(" ") +
           drawing::TranslateText(QStringLiteral("A progressiva")) + QStringLiteral("= ") +
           FloatToText3(to);
}

// Samples an arc or a clothoid: every step from the start, the first and last moved 1 mm
// inside the element.
int sampleCurve(const TElemStradale &element, TarraYpuntoPercorso3D &samples, double step)
{
    samples.clear();
    if (!(step >= 0.001))
        return 0;
    const double sp = element.StartProgressive();
    const double ep = element.EndProgressive();
    const std::int64_t n = RoundHalfEven((ep - sp) / step) + 1;
    // Ten million samples (10 km at a millimetre) is beyond any drawing or listing; more
    // would only exhaust memory.
    if (n < 1 || n > 10000000)
        return 0;
    samples.reserve(static_cast<size_t>(n + 1));
    for (std::int64_t i = 0; i <= n; ++i) {
        double s = sp + static_cast<double>(i) * step;
        if (i == 0)
            s = sp + 0.001;
        if (i == n)
            s = ep - 0.001;
        TRpoint normal, point;
        if (element.PointAt(s, normal, point))
            samples.push_back({s, point.x, point.y, point.z});
    }
    return static_cast<int>(samples.size());
}

} // namespace internal

// ============================================================================================
// Look-ups and listings
// ============================================================================================

double PiecewiseLinearAt(const std::vector<TRpoint2D> &points, double v)
{
    if (points.empty())
        return 0.0;
    if (points.size() == 1)
        return points.front().y;
    if (v <= points.front().x + 1e-6)
        return points.front().y;
    if (v >= points.back().x - 1e-6)
        return points.back().y;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TRpoint2D &a = points[i];
        const TRpoint2D &b = points[i + 1];
        if (a.x - 1e-6 <= v && v <= b.x + 1e-6) {
            if (b.x - a.x < 1e-6)
                return (a.y + b.y) / 2.0;
            return a.y + (v - a.x) * (b.y - a.y) / (b.x - a.x);
        }
    }
    return points.back().y;
}

void SampleListing(const TarraYpuntoPercorso3D *samples, int count, QString &text)
{
    text.clear();
    if (!samples || count < 1 || static_cast<int>(samples->size()) < count)
        return;
    for (int i = 0; i < count; ++i) {
        const TPathSample &s = (*samples)[static_cast<size_t>(i)];
        text += QStringLiteral("Prog. ") + FloatToText3(s.progressive) + QStringLiteral("\t\t") +
                FloatToText3(s.x) + QStringLiteral("\t\t") + FloatToText3(s.y) + kCrLf;
    }
}

// ============================================================================================
// What every element shares
// ============================================================================================

void TElemStradale::BoundingCircle(TRpoint &centre, double &radius) const
{
    const double L = Length();
    TRpoint normal;
    if (PointAt(StartProgressive() + L / 2.0, normal, centre) && std::isfinite(L)) {
        // Arc length bounds the chord; the margin covers the projection tolerances.
        radius = L / 2.0 * 1.01 + 0.01;
        return;
    }
    centre = {};
    radius = std::numeric_limits<double>::infinity();
}

} // namespace alignment
