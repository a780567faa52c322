// The axis path: its chain of elements, look-ups by progressive, projection and trace
// crossing; the road network that holds the paths.
#include "alignment/core/curve_stradali_p.h"

#include <algorithm>
#include <limits>

namespace alignment {

// ============================================================================================
// Axis path
// ============================================================================================

// What the path keeps about its elements to find them quickly: their progressive ranges (in
// chain order they rise, which lets a look-up start by bisection) and their bounding circles.
struct TPercors::Index {
    std::vector<double> start;
    std::vector<double> end;
    std::vector<TRpoint> centre;
    std::vector<double> radius;
    bool ordered = true;
};

TPercors::TPercors() = default;

TPercors::~TPercors() = default;

void TPercors::Add(TElemStradale *element)
{
    if (!element)
        return;
    m_elements.emplace_back(element);
    m_index.reset();
}

void TPercors::Clear()
{
    m_elements.clear();
    m_index.reset();
}

TElemStradale *TPercors::Element(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

const TPercors::Index &TPercors::index() const
{
    if (m_index)
        return *m_index;
    auto ix = std::make_unique<Index>();
    const size_t n = m_elements.size();
    ix->start.resize(n);
    ix->end.resize(n);
    ix->centre.resize(n);
    ix->radius.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TElemStradale &e = *m_elements[i];
        ix->start[i] = e.StartProgressive();
        ix->end[i] = e.EndProgressive();
        e.BoundingCircle(ix->centre[i], ix->radius[i]);
        if (!std::isfinite(ix->start[i]) || !std::isfinite(ix->end[i]))
            ix->ordered = false;
        if (i > 0 && (ix->start[i] < ix->start[i - 1] || ix->end[i] < ix->end[i - 1]))
            ix->ordered = false;
    }
    m_index = std::move(ix);
    return *m_index;
}

// The first element that may hold s within the tolerance: every earlier one ends before it.
int TPercors::firstCandidate(double s, double tolerance) const
{
    const Index &ix = index();
    if (!ix.ordered)
        return 0;
    const auto it = std::partition_point(ix.end.begin(), ix.end.end(),
                                         [&](double e) { return e + tolerance < s; });
    return static_cast<int>(it - ix.end.begin());
}

bool TPercors::OnlyStraights() const
{
    for (const auto &e : m_elements)
        if (!dynamic_cast<const Trettifilo *>(e.get()))
            return false;
    return true;
}

int TPercors::ElementIndexAt(double s) const
{
    const Index &ix = index();
    const int n = Count();
    for (int i = firstCandidate(s, 0.0051); i < n; ++i) {
        if (ix.ordered && ix.start[static_cast<size_t>(i)] > s)
            break; // this one and every later one start after s
        if (m_elements[static_cast<size_t>(i)]->LocalAbscissa(s) > -0.005)
            return i;
    }
    return -1;
}

void TPercors::NearestProjectionByScan(double x, double y, TAxisProjection &projection) const
{
    projection = {x, y, -100.0};
    double best = 1e300;
    for (const auto &e : m_elements) {
        double fx = 0.0, fy = 0.0, p = 0.0;
        const auto *c = dynamic_cast<const Tclotoide *>(e.get());
        const double d = c ? c->ProjectByScan(x, y, fx, fy, p) : e->Project(x, y, fx, fy, p);
        if (d > -1e-10 && d < best) {
            projection = {fx, fy, p};
            best = d;
        }
    }
}

// The answer of asking every element in order (the nearest foot, the first element on a tie);
// elements whose bounding circle lies farther than the best foot so far cannot change it and
// are not asked. The element whose circle is nearest is asked first, so that the bound is
// tight from the start.
void TPercors::NearestProjection(double x, double y, TAxisProjection &projection) const
{
    projection = {x, y, -100.0};
    const int n = Count();
    if (n == 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    const Index &ix = index();
    std::vector<double> lower(static_cast<size_t>(n));
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        lower[k] = planLength(x - ix.centre[k].x, y - ix.centre[k].y) - ix.radius[k];
        if (std::isnan(lower[k]))
            lower[k] = -std::numeric_limits<double>::infinity();
        if (lower[k] < lower[static_cast<size_t>(first)])
            first = i;
    }
    double best = 1e300;
    int bestIndex = -1;
    const auto ask = [&](int i) {
        double fx = 0.0, fy = 0.0, p = 0.0;
        const double d = m_elements[static_cast<size_t>(i)]->Project(x, y, fx, fy, p);
        if (d > -1e-10 && (d < best || (d == best && i < bestIndex))) {
            projection = {fx, fy, p};
            best = d;
            bestIndex = i;
        }
    };
    ask(first);
    for (int i = 0; i < n; ++i) {
        if (i == first)
            continue;
        if (lower[static_cast<size_t>(i)] > best + 1e-9 * (1.0 + best))
            continue;
        ask(i);
    }
}

bool TPercors::PointAt(double s, bool orientation, TRpoint &normal, TRpoint &point) const
{
    normal = {};
    point = {};
    const Index &ix = index();
    const int n = Count();
    for (int i = firstCandidate(s, 0.0011); i < n; ++i) {
        if (ix.ordered && ix.start[static_cast<size_t>(i)] - 0.0011 > s)
            break;
        TRpoint nv, pv;
        if (m_elements[static_cast<size_t>(i)]->PointAt(s, nv, pv)) {
            if (orientation)
                nv = plan(-nv.x, -nv.y);
            normal = nv;
            point = pv;
            return true;
        }
    }
    return false;
}

double TPercors::CurvatureAt(double s) const
{
    const int i = ElementIndexAt(s);
    return i < 0 ? 0.0 : m_elements[static_cast<size_t>(i)]->CurvatureAt(s);
}

double TPercors::WideningAt(bool orientation, double s) const
{
    const int i = ElementIndexAt(s);
    if (i < 0)
        return 0.0;
    const double w = m_elements[static_cast<size_t>(i)]->WideningAt(s);
    return orientation ? -w : w;
}

double TPercors::SpeedAt(double s) const
{
    const int i = ElementIndexAt(s);
    return i < 0 ? 0.0 : m_elements[static_cast<size_t>(i)]->SpeedAt(s);
}

double TPercors::TotalLength() const
{
    double sum = 0.0;
    for (const auto &e : m_elements)
        sum += e->Length();
    return sum;
}

double TPercors::LengthOfFirst(int n) const
{
    if (n < 1 || n > Count())
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += m_elements[static_cast<size_t>(i)]->Length();
    return sum;
}

int TPercors::StoppingDistanceAt(int roadType, double grade, double s, int &speed) const
{
    const std::int64_t v = std::clamp<std::int64_t>(RoundHalfEven(SpeedAt(s)), -2147483647, 2147483647);
    speed = static_cast<int>(v);
    return StoppingDistance(roadType, speed, grade);
}

// Where a section trace (through T along D) meets the axis: the progressive s' at which the
// normal of the axis meets the trace at a point I as far from T as from the axis point, found
// by a scan of 5 m either side of T's projection and refined by Newton steps on
// f = (|T - I| - |P' - I|)^2. The answer is a crossing only where f comes down to 0.01 m^2.
bool TPercors::TraceCrossing(double &progressive, TRpoint &point, bool orientation, double dx,
                             double dy, double dz, double x, double y, double z) const
{
    progressive = 0.0;
    point = {};
    (void)dz;
    const double s0 = LengthOfFirst(0);
    const double sE = LengthOfFirst(Count());
    const TRpoint T{x, y, z};
    TAxisProjection proj;
    NearestProjection(x, y, proj);
    double s = proj.progressive;
    if (!(s > -0.001))
        return false;
    TRpoint N, P;
    if (!PointAt(s, true, N, P))
        return false;
    point = plan((P.x + T.x) / 2.0, (P.y + T.y) / 2.0);
    const double nLen = planLength(N.x, N.y);
    const double dLen = planLength(dx, dy);
    if (!(nLen >= 1e-6) || !(dLen >= 1e-6))
        return false;
    if (std::fabs(N.x * dx + N.y * dy) / (nLen * dLen) > 0.9999) {
        progressive = s;
        return true;
    }
    const auto f = [&](double sp, double &value) {
        TRpoint n, p;
        if (!PointAt(sp, orientation, n, p))
            return false;
        TRpoint a = plan(T.x + 10.0 * dx, T.y + 10.0 * dy);
        TRpoint b = p;
        if (!LineIntersection(T, a, plan(p.x + 10.0 * n.x, p.y + 10.0 * n.y), b))
            return false;
        const double dt = planLength(T.x - a.x, T.y - a.y);
        const double dp = planLength(p.x - a.x, p.y - a.y);
        value = (dt - dp) * (dt - dp);
        point = plan(a.x, a.y);
        return std::isfinite(value);
    };
    const double lo = std::max(s - 5.0, s0 + 0.001);
    const double hi = std::min(s + 5.0, sE - 0.001);
    const double h = (hi - lo) / 100.0;
    double best = std::numeric_limits<double>::infinity();
    double v = 0.0;
    if (f(s, v))
        best = v;
    for (int j = 0; j <= 100; ++j) {
        const double sj = lo + j * h;
        if (f(sj, v) && v < best) {
            best = v;
            s = sj;
        }
    }
    bool converged = false;
    for (int step = 0; step < 1000; ++step) {
        double fa = 0.0, fb = 0.0, g;
        bool ok;
        if (s < s0 + 0.001) {
            ok = f(s + 0.001, fa) && f(s, fb);
            g = (fa - fb) / 0.001;
        } else if (s > sE - 0.001) {
            ok = f(s, fa) && f(s - 0.001, fb);
            g = (fa - fb) / 0.001;
        } else {
            ok = f(s + 0.001, fa) && f(s - 0.001, fb);
            g = (fa - fb) / 0.002;
        }
        if (!ok || !(std::fabs(g) >= 1e-6))
            break;
        if (!f(s, v))
            break;
        const double next = s - v / g;
        if (std::fabs(v) <= 0.01) {
            // Settled: keep the step only when it stays on the axis.
            if (next >= s0 && next <= sE)
                s = next;
            converged = true;
            break;
        }
        s = next;
    }
    // A walk that stopped without settling is a crossing only when it stopped on one.
    if (!converged)
        converged = f(s, v) && std::fabs(v) <= 0.01;
    progressive = s;
    return converged;
}

// ============================================================================================
// Road network
// ============================================================================================

TReteStradale::~TReteStradale() = default;

void TReteStradale::AddPercors(TPercors *path)
{
    if (path)
        m_paths.emplace_back(path);
}

void TReteStradale::Clear()
{
    m_paths.clear();
}

TPercors *TReteStradale::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_paths[static_cast<size_t>(index)].get();
}

} // namespace alignment
