// How much of a piece of work lies on the model: section traces, section origins, an axis.
// Measured before a computation from the model stores anything (the volumes' own measure is
// with the volumes).
#include "alignment/core/curve_stradali.h"
#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_index.h"
#include "terrain/core/dtm_internal.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace terrain {

using namespace detail;

namespace {

// Stretches shorter than this (metres) count as none: a trace touching the model's edge is
// off it, one leaving it by a touch is on it.
constexpr double kCoverageTolerance = 0.001;

using TStretches = std::vector<std::pair<double, double>>;

// Sorted and merged where they meet or overlap.
TStretches merged(TStretches spans)
{
    std::sort(spans.begin(), spans.end());
    TStretches out;
    for (const auto &s : spans) {
        if (!out.empty() && s.first <= out.back().second + 1e-12)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
    return out;
}

double lengthOf(const TStretches &spans)
{
    double sum = 0;
    for (const auto &[a, b] : spans)
        sum += b - a;
    return sum;
}

enum class TOnModel { On, Partly, Off };

// The list's chosen sections, counted and named as where(row) finds each on the model.
template <class F>
TModelCoverage bySection(IDtmSectionsList *list, TModelCoverage::TWork work, F &&where)
{
    TModelCoverage c;
    c.work = work;
    if (!list)
        return c;
    for (int32_t r = 1; r <= list->RowCount(); ++r) {
        const TDtmSectionRow row = list->Row(r);
        if (row.number <= 0)
            continue;
        c.total += 1;
        switch (where(row)) {
        case TOnModel::Off:
            c.outside += 1;
            c.outsideNames << row.name;
            break;
        case TOnModel::Partly:
            c.partlyNames << row.name;
            break;
        case TOnModel::On:
            break;
        }
    }
    return c;
}

} // namespace

std::vector<std::pair<double, double>> TDtm_Eng::CoveredStretches(const TRpoint &A, const TRpoint &B)
{
    TStretches spans;
    if (TriangleCount <= 0)
        return spans;
    if (!(std::hypot(B.x - A.x, B.y - A.y) > 1e-9)) {
        if (FindTriangle(A.x, A.y) >= 0)
            spans.emplace_back(0.0, 1.0);
        return spans;
    }
    const TDtmSpatialIndex &ix = index(false);
    std::unordered_set<int32_t> seen;
    // The segment clipped to each triangle by its three edges, within the 1e-10 a point query
    // allows; a touch at one point is no stretch.
    const auto clip = [&](const TIndexedTriangle &tri) {
        if (!seen.insert(tri.t).second)
            return;
        const double *c[3] = {tri.a, tri.b, tri.c};
        const double turn = cross(c[1][0] - c[0][0], c[1][1] - c[0][1], c[2][0] - c[1][0], c[2][1] - c[1][1]);
        if (std::fabs(turn) <= 1e-10)
            return;
        const double sense = turn > 0 ? 1 : -1;
        double lo = 0, hi = 1;
        for (int k = 0; k < 3; ++k) {
            const double *p = c[k], *q = c[(k + 1) % 3];
            const double ex = q[0] - p[0], ey = q[1] - p[1];
            const double f0 = sense * cross(ex, ey, A.x - p[0], A.y - p[1]);
            const double f1 = sense * cross(ex, ey, B.x - p[0], B.y - p[1]);
            const double df = f1 - f0;
            if (std::fabs(df) < 1e-300) {
                if (f0 < -1e-10)
                    return;
                continue;
            }
            const double t = (-1e-10 - f0) / df;
            if (df > 0)
                lo = std::max(lo, t);
            else
                hi = std::min(hi, t);
            if (!(lo < hi))
                return;
        }
        spans.emplace_back(lo, hi);
    };
    ix.visitAlong(A.x, A.y, B.x - A.x, B.y - A.y, 1.0, clip, [](double, double) { return false; });
    return merged(std::move(spans));
}

std::vector<int32_t> TDtm_Eng::TrianglesInBox(double x0, double y0, double x1, double y1)
{
    std::vector<int32_t> out;
    if (TriangleCount <= 0)
        return out;
    const TDtmSpatialIndex &ix = index(false);
    const auto cell = [](double f, int32_t n) { return static_cast<int64_t>(std::clamp(std::floor(f), -1.0, static_cast<double>(n))); };
    const int64_t i0 = cell(ix.gridX(std::min(x0, x1)), ix.columns()), i1 = cell(ix.gridX(std::max(x0, x1)), ix.columns());
    const int64_t j0 = cell(ix.gridY(std::min(y0, y1)), ix.rows()), j1 = cell(ix.gridY(std::max(y0, y1)), ix.rows());
    for (int64_t j = j0; j <= j1; ++j)
        for (int64_t i = i0; i <= i1; ++i)
            ix.visitCell(i, j, [&](const TIndexedTriangle &t) { out.push_back(t.t); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TModelCoverage TDtm_Eng::SectionsCoverage()
{
    QStringList origins;
    TModelCoverage c = bySection(SectionsList, TModelCoverage::TWork::Sections, [&](const TDtmSectionRow &row) {
        const TRpoint P1{row.e1, row.n1, 0}, P2{row.e2, row.n2, 0};
        const double length = foundation::Distance2D(P1, P2);
        const double on = lengthOf(CoveredStretches(P1, P2)) * length;
        if (length < kCoverageTolerance ? FindTriangle(P1.x, P1.y) < 0 : on < kCoverageTolerance)
            return TOnModel::Off;
        // A section computed from the model gets no level at an origin off it.
        TRpoint origin{row.originE, row.originN, 0};
        if (!ElevationAt(origin))
            origins << row.name;
        return length - on > kCoverageTolerance ? TOnModel::Partly : TOnModel::On;
    });
    c.originNames = origins;
    return c;
}

TModelCoverage TDtm_Eng::OriginsCoverage()
{
    return bySection(SectionsList, TModelCoverage::TWork::SectionOrigins, [&](const TDtmSectionRow &row) {
        TRpoint p{row.originE, row.originN, 0};
        return ElevationAt(p) ? TOnModel::On : TOnModel::Off;
    });
}

TModelCoverage TDtm_Eng::AxisCoverage(double step)
{
    TModelCoverage c;
    c.work = TModelCoverage::TWork::Axis;
    if (!VertexEditor || !VertexEditor->Percors())
        return c;
    c.name = VertexEditor->AxisName();
    const std::vector<TProfileSample> samples = profileSamples(*VertexEditor->Percors(), step);
    if (samples.empty())
        return c;
    const double first = samples.front().progressive, last = samples.back().progressive;
    c.total = last - first;
    // The chords between the profile's points, each the stretch of progressives it stands for.
    TStretches on;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const TProfileSample &a = samples[i], &b = samples[i + 1];
        for (const auto &[t0, t1] : CoveredStretches(a.at, b.at))
            on.emplace_back(a.progressive + t0 * (b.progressive - a.progressive), a.progressive + t1 * (b.progressive - a.progressive));
    }
    on = merged(std::move(on));
    if (lengthOf(on) < kCoverageTolerance) {
        c.outside = c.total;
        c.outsideStretches.emplace_back(first, last);
        return c;
    }
    double from = first;
    for (const auto &[a, b] : on) {
        if (a - from >= kCoverageTolerance)
            c.outsideStretches.emplace_back(from, a);
        from = std::max(from, b);
    }
    if (last - from >= kCoverageTolerance)
        c.outsideStretches.emplace_back(from, last);
    c.outside = lengthOf(c.outsideStretches);
    return c;
}

} // namespace terrain
