// Profile-point lists: cross sections, terrain and longitudinal profiles, grade lines.
#include "foundation/core/ListSezione.h"

#include "foundation/core/math_topo.h"

#include <QStringBuilder>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace foundation {

namespace {

// Ends of a profile answer for a little beyond themselves (metres).
constexpr double kEndSnap = 0.01;
// A vertical curve shorter than this on each side is no curve.
constexpr double kMinTangent = 0.1;
// Upper bound of the points laid along one vertical curve; a tangent that would need more is
// an absurd radius, not a design.
constexpr double kMaxCurvePoints = 100000.0;
// Upper bound of the steps cut by one benching; more means a step width that cannot be meant.
constexpr double kMaxBenchSteps = 1000000.0;

// A NaN compares false with everything and would break the ordering that the sorts and the key
// look-ups need, so values that are not finite are stored as 0.
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Points pass through here on their way in from AddItem, AddItems and SetItem. The rest of the
// list can therefore count on finite numbers and on texts no longer than kSectionPointTextMax.
TSectionPoint storable(const TSectionPoint &p)
{
    TSectionPoint s = p;
    if (s.name.size() > kSectionPointTextMax)
        s.name.truncate(kSectionPointTextMax);
    if (s.secondText.size() > kSectionPointTextMax)
        s.secondText.truncate(kSectionPointTextMax);
    s.east = finiteOrZero(s.east);
    s.north = finiteOrZero(s.north);
    s.elevation = finiteOrZero(s.elevation);
    s.progressive = finiteOrZero(s.progressive);
    s.radius = finiteOrZero(s.radius);
    s.furtherValue = finiteOrZero(s.furtherValue);
    return s;
}

// One shared constant that at() can return by reference when an index is out of range or a slot is
// empty.
const TSectionPoint &zeroPoint()
{
    static const TSectionPoint zero;
    return zero;
}

// Exact order for sorting: the 1e-10 comparison is not transitive and cannot drive a sort.
// Empty slots go last.
bool slotLess(const std::optional<TSectionPoint> &a, const std::optional<TSectionPoint> &b)
{
    // Tested first, so that two empty slots count as equal and the order stays strict, as the
    // standard sorts require.
    if (!a)
        return false;
    if (!b)
        return true;
    return a->progressive < b->progressive;
}

} // namespace

int CompareSectionPoints(const TSectionPoint &a, const TSectionPoint &b)
{
    const double d = a.progressive - b.progressive;
    if (std::fabs(d) < kZeroTolerance)
        return 0;
    return d > 0.0 ? 1 : -1;
}

TlistSezione::TlistSezione() = default;
TlistSezione::~TlistSezione() = default;

void TlistSezione::setAutoSort(bool on)
{
    // Points still waiting for their sort are put in order under the old setting before it
    // changes.
    ensureSorted();
    m_autoSort = on;
}

void TlistSezione::setRejectDuplicates(bool on)
{
    ensureSorted();
    m_rejectDuplicates = on;
}

// Empties the points and what is derived from them; the sorting and duplicate settings stay.
void TlistSezione::ClearAll()
{
    m_items.clear();
    m_keys.clear();
    m_keysBuilt = false;
    m_sortedPrefix = 0;
    m_sortPending = false;
}

void TlistSezione::reserve(int points)
{
    if (points > 0)
        m_items.reserve(static_cast<std::size_t>(points));
}

// Tells whether a progressive lies beyond the held ones by at least the tolerance, so that no key
// look-up is needed. This can be read off the last point only when no sort is waiting and
// m_sortedPrefix, the number of front slots known to be in order, covers the whole list.
bool TlistSezione::appendsClear(double progressive) const
{
    if (m_sortPending || m_sortedPrefix != m_items.size())
        return false;
    if (m_items.empty())
        return true;
    // Every stored progressive is at most the last one's.
    const Slot &last = m_items.back();
    return last && progressive - last->progressive >= kZeroTolerance;
}

// The keys are built at the first duplicate check that needs them, so a list filled in rising
// order does without them. From then on additions, SetItem and FreeItem keep them in step with the
// points, and ClearAll drops them.
void TlistSezione::buildKeys() const
{
    if (m_keysBuilt)
        return;
    m_keys.clear();
    for (const Slot &slot : m_items)
        if (slot)
            m_keys.insert(slot->progressive);
    m_keysBuilt = true;
}

bool TlistSezione::hasDuplicateOf(double progressive) const
{
    if (appendsClear(progressive))
        return false;
    buildKeys();
    // lower_bound gives the first key not below the value. That key and the one before it are the
    // nearest on either side, so if neither is within the tolerance, no other key is.
    auto it = m_keys.lower_bound(progressive);
    if (it != m_keys.end() && std::fabs(*it - progressive) < kZeroTolerance)
        return true;
    if (it != m_keys.begin() && std::fabs(*std::prev(it) - progressive) < kZeroTolerance)
        return true;
    return false;
}

void TlistSezione::forgetKey(double progressive)
{
    if (!m_keysBuilt)
        return;
    auto it = m_keys.find(progressive);
    // Erasing through the iterator takes out one entry, not every entry equal to it.
    if (it != m_keys.end())
        m_keys.erase(it);
}

// Adds a point at the end and leaves the sorting to the next call that needs the order, so a run
// of out-of-order additions costs one sort. With duplicates rejected, a point within the tolerance
// of a held one is dropped without notice.
void TlistSezione::AddItem(const TSectionPoint &point)
{
    TSectionPoint p = storable(point);
    if (m_rejectDuplicates && hasDuplicateOf(p.progressive))
        return;
    if (!m_autoSort)
        ensureSorted(); // additions made while sorting was on come first, in order
    // Worked out before the point goes in, while back() is still the old last point. After 0 and
    // 10, another 10 extends the ordered front, while a 5 leaves it at 2 and, with sorting on,
    // marks a sort as waiting.
    const bool inOrder = m_sortedPrefix == m_items.size()
        && (m_items.empty() || (m_items.back() && m_items.back()->progressive <= p.progressive));
    if (m_keysBuilt)
        m_keys.insert(p.progressive);
    if (m_items.capacity() == 0)
        m_items.reserve(64); // a cross section's growth steps in one
    m_items.emplace_back(std::move(p));
    if (inOrder)
        m_sortedPrefix = m_items.size();
    else if (m_autoSort)
        m_sortPending = true;
}

void TlistSezione::AddItems(const std::vector<TSectionPoint> &points)
{
    // Adds many points with the same outcome as AddItem on each in turn. When both the held points
    // and the new ones are in order, a single walk along the two replaces the key look-ups.
    ensureSorted();
    // One pass needs the held points in order (SetItem leaves them as they are) and no slot
    // emptied by FreeItem.
    bool onePass = m_rejectDuplicates && m_autoSort && m_sortedPrefix == m_items.size()
        && std::all_of(m_items.begin(), m_items.end(), [](const Slot &slot) { return slot.has_value(); });
    // Compares the values as storable would keep them, since those are what the walk sees. The
    // rise must be strict; otherwise the points go in one by one.
    for (std::size_t i = 1; onePass && i < points.size(); ++i)
        onePass = finiteOrZero(points[i - 1].progressive) < finiteOrZero(points[i].progressive);
    if (!onePass) {
        for (const TSectionPoint &p : points)
            AddItem(p);
        return;
    }
    const std::size_t held = m_items.size();
    if (m_items.capacity() == 0)
        m_items.reserve(64);
    std::size_t above = 0; // the first held point not below the one being added
    bool added = false;
    double lastAdded = 0.0;
    for (const TSectionPoint &point : points) {
        TSectionPoint p = storable(point);
        // `above` only moves forward, because the new points rise. With 0, 10 and 20 held, adding
        // 10 stops at the held 10 and is skipped; adding 15 stops at 20, has 10 below it, and is
        // kept.
        while (above < held && m_items[above]->progressive < p.progressive)
            ++above;
        // The nearest held points on either side, and the last one added (every earlier
        // addition is below this one): none may lie within the tolerance.
        const auto near = [&p](double x) { return std::fabs(x - p.progressive) < kZeroTolerance; };
        // Indexes below `held` still name the old points while additions gather behind them, even
        // if the vector reallocates.
        if ((above < held && near(m_items[above]->progressive)) || (above > 0 && near(m_items[above - 1]->progressive))
            || (added && near(lastAdded)))
            continue;
        if (m_keysBuilt)
            m_keys.insert(p.progressive);
        added = true;
        lastAdded = p.progressive;
        m_items.emplace_back(std::move(p));
    }
    if (m_items.size() == held)
        return;
    // The additions are in order among themselves: the list stays sorted when they all come
    // after the last point held.
    if (held == 0 || m_items[held - 1]->progressive <= m_items[held]->progressive)
        m_sortedPrefix = m_items.size();
    else
        m_sortPending = true;
}

// Callable from const readers, so reading a list may reorder its slots. A reference or index taken
// before an out-of-order addition may name another point afterwards. The flag matters because
// SetItem and FreeItem can leave the list out of order on purpose without asking for a sort.
void TlistSezione::ensureSorted() const
{
    if (!m_sortPending)
        return;
    m_sortPending = false;
    sortNow();
}

void TlistSezione::sortNow() const
{
    // The front is usually in order already: sort the rest and merge. A few points added out of
    // order (a breakpoint, a crossing) are moved into place one by one, without the buffers a
    // merge allocates; the order is the same.
    const std::size_t prefix = std::min(m_sortedPrefix, m_items.size());
    if (m_items.size() - prefix <= 8) {
        for (std::size_t i = prefix; i < m_items.size(); ++i) {
            const auto at = m_items.begin() + static_cast<std::ptrdiff_t>(i);
            // upper_bound places the point after its equals, and the rotation shifts the larger
            // ones up by one: 0, 10, 20, 15 becomes 0, 10, 15, 20.
            std::rotate(std::upper_bound(m_items.begin(), at, *at, slotLess), at, at + 1);
        }
    } else {
        const auto mid = m_items.begin() + static_cast<std::ptrdiff_t>(prefix);
        // Both steps are stable, so points of equal progressive keep the order they were added in,
        // as on the short path.
        std::stable_sort(mid, m_items.end(), slotLess);
        std::inplace_merge(m_items.begin(), mid, m_items.end(), slotLess);
    }
    m_sortedPrefix = m_items.size();
}

// Sorts whatever the settings are; it also restores the order after SetItem has moved a
// progressive.
void TlistSezione::Sort()
{
    m_sortPending = false;
    sortNow();
}

// Points count from 1. It does not sort, so the public methods call ensureSorted before they use
// it.
const TSectionPoint &TlistSezione::at(int i) const
{
    if (i < 1 || i > count())
        return zeroPoint();
    const Slot &slot = m_items[static_cast<std::size_t>(i) - 1];
    return slot ? *slot : zeroPoint();
}

void TlistSezione::GetItem(int i, TSectionPoint &point) const
{
    ensureSorted();
    point = at(i);
}

// Replaces a point in its place, with no duplicate check and no sort, so the indexes stay valid
// while a caller loops over the list. An empty slot is filled again.
void TlistSezione::SetItem(int i, const TSectionPoint &point)
{
    ensureSorted();
    if (i < 1 || i > count())
        return;
    Slot &slot = m_items[static_cast<std::size_t>(i) - 1];
    const TSectionPoint p = storable(point);
    if (slot)
        forgetKey(slot->progressive);
    slot = p;
    if (m_keysBuilt)
        m_keys.insert(p.progressive);
    // The new progressive may be out of order, so only the points before it remain known as
    // sorted. The next addition with sorting on then asks for a sort.
    m_sortedPrefix = std::min(m_sortedPrefix, static_cast<std::size_t>(i) - 1);
}

// Empties the slot but keeps it, so the other indexes and count() do not change. A caller can free
// several points in a loop and close the gaps once with pack().
void TlistSezione::FreeItem(int i)
{
    ensureSorted();
    if (i < 1 || i > count())
        return;
    Slot &slot = m_items[static_cast<std::size_t>(i) - 1];
    if (!slot)
        return;
    forgetKey(slot->progressive);
    slot.reset();
    m_sortedPrefix = std::min(m_sortedPrefix, static_cast<std::size_t>(i) - 1);
}

void TlistSezione::DeleteItem(int i)
{
    ensureSorted();
    if (i < 1 || i > count())
        return;
    FreeItem(i);
    pack();
}

void TlistSezione::pack()
{
    ensureSorted();
    const auto isEmpty = [](const Slot &slot) { return !slot; };
    const auto firstEmpty = std::find_if(m_items.begin(), m_items.end(), isEmpty);
    if (firstEmpty == m_items.end())
        return;
    // Removing points keeps the order of what stays.
    const auto firstIndex = static_cast<std::size_t>(firstEmpty - m_items.begin());
    // Read before the erase changes the size. A list fully in order stays so without its empty
    // slots; otherwise no more than the part before the first gap can be vouched for.
    const bool wasSorted = m_sortedPrefix == m_items.size();
    m_items.erase(std::remove_if(firstEmpty, m_items.end(), isEmpty), m_items.end());
    m_sortedPrefix = wasSorted ? m_items.size() : std::min(m_sortedPrefix, firstIndex);
}

// Copies the points together with the source's settings. An empty source just leaves this list
// empty, with its own settings.
void TlistSezione::Assign(const TlistSezione *source)
{
    if (!source || source == this)
        return;
    ClearAll();
    if (source->count() == 0)
        return;
    source->ensureSorted();
    // Set before the loop, because AddItem sorts and rejects by them.
    m_autoSort = source->m_autoSort;
    m_rejectDuplicates = source->m_rejectDuplicates;
    m_items.reserve(source->m_items.size());
    for (int i = 1; i <= source->count(); ++i)
        AddItem(source->at(i));
}

// Scans from the end, so among equal progressives the last is found; 0 means none. With points at
// 0, 10 and 20, x = 15 gives 2 here and 3 from IndexAtOrAfter.
int TlistSezione::IndexAtOrBefore(double x) const
{
    ensureSorted();
    for (int i = count(); i >= 1; --i)
        if (at(i).progressive <= x)
            return i;
    return 0;
}

int TlistSezione::IndexAtOrAfter(double x) const
{
    ensureSorted();
    for (int i = 1; i <= count(); ++i)
        if (at(i).progressive >= x)
            return i;
    return 0;
}

// Gradient of the stretch from point a to a + 1. The last point, an index out of range and a
// stretch without length give 0, so callers need no check of their own.
double TlistSezione::Slope(int a) const
{
    ensureSorted();
    if (count() <= 1 || a < 1 || a > count() - 1)
        return 0.0;
    const TSectionPoint &p = at(a);
    const TSectionPoint &q = at(a + 1);
    const double dx = q.progressive - p.progressive;
    if (std::fabs(dx) < kZeroTolerance)
        return 0.0;
    return (q.elevation - p.elevation) / dx;
}

// Gradient after the point less the gradient before it: from 0.02 to -0.03 gives -0.05, a crest,
// and a positive value is a sag. The end points have a neighbour on one side only and give 0,
// hence no curve.
double TlistSezione::SlopeChange(int a) const
{
    ensureSorted();
    if (count() < 3 || a < 2 || a > count() - 1)
        return 0.0;
    return Slope(a) - Slope(a - 1);
}

namespace {

// Straight-line value on a stretch; a stretch without length counts as one metre long so that
// nothing is divided by zero.
double onStretch(const TSectionPoint &p, const TSectionPoint &q, double x)
{
    double len = q.progressive - p.progressive;
    if (std::fabs(len) < kZeroTolerance)
        len = 1.0;
    return p.elevation + (x - p.progressive) * (q.elevation - p.elevation) / len;
}

} // namespace

// Reads the straight-line elevation at x, without vertical curves. On failure it returns false
// with z at 0.
bool TlistSezione::ElevationAt(double &z, double x) const
{
    ensureSorted();
    z = 0.0;
    const int n = count();
    if (n == 0)
        return false;
    if (n == 1) {
        if (std::fabs(at(1).progressive - x) <= kEndSnap) {
            z = at(1).elevation;
            return true;
        }
        return false;
    }
    // Sorting puts empty slots last, so a filled last slot in an ordered list means that none is
    // empty, and the search can read the slots directly.
    if (m_sortedPrefix == m_items.size() && m_items.back()) {
        // In order and without empty slots: the first stretch whose end reaches x is the only
        // candidate the scan below would find first; it holds x when its start does.
        const auto reaches = std::partition_point(m_items.begin() + 1, m_items.end(),
                                                  [x](const Slot &q) { return q->progressive + kZeroTolerance < x; });
        // The search starts at the second slot because it looks for a stretch's end. Finding the
        // third point, at offset 2, therefore means the stretch from point 2 to point 3.
        if (reaches != m_items.end()) {
            const int i = static_cast<int>(reaches - m_items.begin()); // the stretch i to i + 1
            const TSectionPoint &p = at(i);
            const TSectionPoint &q = at(i + 1);
            if (p.progressive - kZeroTolerance <= x) {
                z = onStretch(p, q, x);
                return true;
            }
        }
    } else {
        for (int i = 1; i < n; ++i) {
            const TSectionPoint &p = at(i);
            const TSectionPoint &q = at(i + 1);
            if (p.progressive - kZeroTolerance <= x && x <= q.progressive + kZeroTolerance) {
                z = onStretch(p, q, x);
                return true;
            }
        }
    }
    // Reached when no stretch holds x. With the first point at 0, x = -0.005 still takes its
    // elevation, while x = -0.02 fails.
    if (std::fabs(at(1).progressive - x) < kEndSnap) {
        z = at(1).elevation;
        return true;
    }
    if (std::fabs(at(n).progressive - x) < kEndSnap) {
        z = at(n).elevation;
        return true;
    }
    return false;
}

// Adds the parabolic offset of the vertical curves at both ends of the stretch to the
// straight-line elevation. Unlike ElevationAt, it allows no margin beyond the end points.
bool TlistSezione::ElevationWithCurvesAt(double &z, double x) const
{
    ensureSorted();
    z = 0.0;
    const int n = count();
    if (n < 2 || x < at(1).progressive || x > at(n).progressive)
        return false;
    int i = 0;
    for (int k = 1; k < n; ++k) {
        if (at(k).progressive <= x && x <= at(k + 1).progressive) {
            i = k;
            break;
        }
    }
    if (i == 0)
        return false; // only an unsorted list leaves x between no two neighbours
    const TSectionPoint &p = at(i);
    const TSectionPoint &q = at(i + 1);
    double value = onStretch(p, q, x);
    // The half of p's curve that lies after p. The offset is t * g / 4 at the vertex and fades to
    // 0 at distance t. With g = -0.05 and radius 2000, t is 50, so the profile runs 0.625 below
    // the vertex.
    if (p.radius > 1.0) {
        const double g = SlopeChange(i);
        const double t = std::fabs(g * p.radius / 2.0);
        const double d = x - p.progressive;
        if (t > kMinTangent && d <= t)
            value += (t - d) * (t - d) * g / (4.0 * t);
    }
    // The half of q's curve that lies before q, measured from its tangent point at q - t: 0 there
    // and t * g / 4 at q, so the two halves meet at the vertex.
    if (q.radius > 1.0) {
        const double g = SlopeChange(i + 1);
        const double t = std::fabs(g * q.radius / 2.0);
        if (t > kMinTangent && x >= q.progressive - t) {
            const double d = x - q.progressive + t;
            value += d * d * g / (4.0 * t);
        }
    }
    if (!std::isfinite(value))
        return false;
    z = value;
    return true;
}

// Three outcomes are told apart: radius -1 when the point has no curve, a radius with tangent -1
// when the curve is too short to count, and all values set otherwise. For radius 2000 and a change
// of -0.05 the tangent is 50 and the mid-ordinate -0.625.
void TlistSezione::VerticalCurveAt(int a, double &radius, double &midOrdinate, double &tangent) const
{
    ensureSorted();
    radius = -1.0;
    midOrdinate = 0.0;
    tangent = -1.0;
    if (count() < 3 || a < 2 || a > count() - 1 || at(a).radius < 1.0)
        return;
    const double r = at(a).radius;
    const double g = SlopeChange(a);
    const double t = std::fabs(g * r) / 2.0;
    radius = r;
    if (t < kMinTangent || !std::isfinite(t))
        return;
    tangent = t;
    midOrdinate = t * g / 4.0;
}

void TlistSezione::DensifyCurves(TlistSezione &target) const
{
    if (&target == this) {
        // Reading the profile while it grows would lay curves along points just added.
        TlistSezione copy;
        copy.Assign(this);
        copy.DensifyCurves(target);
        return;
    }
    ensureSorted();
    // The target is not emptied: the points join those it holds. Rejecting duplicates drops a
    // curve point that falls on one already there, as where two curves touch.
    target.setAutoSort(true);
    target.setRejectDuplicates(true);
    const int n = count();
    for (int i = 1; i <= n; ++i) {
        const TSectionPoint &p = at(i);
        const double t = std::fabs(SlopeChange(i) * p.radius / 2.0);
        // Copied as it stands when there is no curve to lay. A tangent that is not finite must
        // stop here, since the conversion to int below needs a bounded number.
        if (i == 1 || i == n || p.radius < 1.0 || t < kMinTangent || !std::isfinite(t)) {
            target.AddItem(p);
            continue;
        }
        // Rounded half to even, as the program always rounded; bounded before it becomes an
        // integer.
        const double wanted = std::nearbyint(t * 2.0 / 5.0);
        // About one step per 5 metres of curve, and at least 10. A tangent of 50 gives 20 steps of
        // 5 metres, hence 21 points; a tangent of 10 would give 4 and is raised to 10 steps of 2
        // metres.
        const int steps = static_cast<int>(std::clamp(wanted, 10.0, kMaxCurvePoints));
        const double step = 2.0 * t / steps;
        for (int k = 0; k <= steps; ++k) {
            // The curve points replace the vertex and keep its remaining fields. With radius 0
            // they carry no curve of their own, so densifying the result again does not bend it
            // further.
            TSectionPoint c = p;
            c.name.clear();
            c.flag = 1;
            c.radius = 0.0;
            c.east = 0.0;
            c.north = 0.0;
            c.progressive = p.progressive - t + k * step;
            // Fails where a long tangent reaches past the ends of the profile; those points are
            // left out.
            if (!ElevationWithCurvesAt(c.elevation, c.progressive))
                continue;
            target.AddItem(c);
        }
    }
}

// Signed area between the stretch and elevation 0, negative where the profile runs below it. Areas
// under 0.001 count as 0.
double TlistSezione::TrapezoidArea(int a) const
{
    ensureSorted();
    if (count() <= 1 || a < 1 || a > count() - 1)
        return 0.0;
    const TSectionPoint &p = at(a);
    const TSectionPoint &q = at(a + 1);
    const double area = (p.elevation + q.elevation) * (q.progressive - p.progressive) / 2.0;
    return std::fabs(area) >= 0.001 ? area : 0.0;
}

double TlistSezione::TrapezoidArea(int a, QString &formula, bool keepSign) const
{
    ensureSorted();
    formula.clear();
    if (count() <= 1 || a < 1 || a > count() - 1)
        return 0.0;
    const TSectionPoint &p = at(a);
    const TSectionPoint &q = at(a + 1);
    const double dx = q.progressive - p.progressive;
    const double area = (p.elevation + q.elevation) * dx / 2.0;
    // Written as a negation so that a NaN area also ends here, with the formula empty.
    if (!(std::fabs(area) >= 0.001))
        return 0.0;
    double z1 = p.elevation;
    double z2 = q.elevation;
    // Only the text changes sign; the area returned stays negative. With dx = 4 and elevations -1
    // and -2, the formula shows 1 and 2 while the result is -6.
    if (area < 0.0 && !keepSign) {
        z1 = -z1;
        z2 = -z2;
    }
    // The operator goes by the text shown: a value that rounds to zero has no "-" of its own.
    const QString second = FormatFixed(3, z2);
    if (second.startsWith(u'-'))
        formula = FormatFixed(3, dx) % u"*(" % FormatFixed(3, z1) % second % u")/2";
    else
        formula = FormatFixed(3, dx) % u"*(" % FormatFixed(3, z1) % u'+' % second % u")/2";
    return area;
}

// Returns 0 when the line meets a stretch of the profile, 1 when x and z come from one of the
// substitutes further down, and -1 when nothing is found.
int TlistSezione::IntersectLine(double &x, double &z, double x1, double z1, double x2, double z2) const
{
    ensureSorted();
    x = 0.0;
    z = 0.0;
    const int n = count();
    if (std::hypot(x2 - x1, z2 - z1) < kZeroTolerance || n < 2)
        return -1;
    const TRpoint a{x1, z1, 0.0};
    const TRpoint b{x2, z2, 0.0};
    for (int i = 1; i < n; ++i) {
        const TSectionPoint &p = at(i);
        const TSectionPoint &q = at(i + 1);
        double cx = 0.0;
        double cz = 0.0;
        double t = 0.0;
        if (!LineIntersectionPoint(cx, cz, t, p.progressive, p.elevation, q.progressive, q.elevation, x1, z1, x2, z2))
            continue;
        if (!(t > -kZeroTolerance && t < 1.0000000001) || !std::isfinite(cx) || !std::isfinite(cz))
            continue;
        // Only a lower bound is set, so the line counts as a ray from its first point through the
        // second and may meet the profile past the second. IntersectPolyline checks the upper end
        // itself.
        if (SegmentParameter(a, b, TRpoint{cx, cz, 0.0}) > -kBoundaryTolerance) {
            x = cx;
            z = cz;
            return 0;
        }
    }
    // No stretch was met: the line is carried on to an end of the profile, the first end if it
    // lies ahead, otherwise the last. For a profile from 0 to 10 and a line from (5, 1) to (6, 2),
    // u is -5 at the first end and 5 at the last, giving the point (10, 6). The width test keeps a
    // nearly vertical line out of the division.
    if (std::fabs(x2 - x1) > 0.0001) {
        double u = (at(1).progressive - x1) / (x2 - x1);
        double end = at(1).progressive;
        if (u < 0.0) {
            u = (at(n).progressive - x1) / (x2 - x1);
            end = at(n).progressive;
        }
        const double zu = z1 + u * (z2 - z1);
        if (u >= 0.0 && std::isfinite(zu)) {
            x = end;
            z = zu;
            return 1;
        }
    }
    // Last resort: the profile's elevation straight above or below the start of the line.
    double ze = 0.0;
    if (ElevationAt(ze, x1)) {
        x = x1;
        z = ze;
        return 1;
    }
    return -1;
}

// Finds the first of the n stretches that meets the profile and moves that stretch's end point
// onto it. index then names the moved point, counted from 0. n counts stretches, so the polyline
// needs n + 1 points.
int TlistSezione::IntersectPolyline(ArrayDinamicoRpoint &polyline, int n, int &index) const
{
    index = -1;
    // Never read or write past the caller's points.
    n = std::min<qsizetype>(n, static_cast<qsizetype>(polyline.size()) - 1);
    if (n <= 0)
        return -1;
    double x = 0.0;
    double z = 0.0;
    auto meetFirstStretch = [&]() {
        const int r = IntersectLine(x, z, polyline[0].x, polyline[0].y, polyline[1].x, polyline[1].y);
        // Nothing usable leaves the caller's stretch as it was.
        if (r != -1)
            polyline[1] = TRpoint{x, z, 0.0};
        index = 1;
        return r;
    };
    if (n == 1)
        return meetFirstStretch();
    for (int k = 0; k < n; ++k) {
        const TRpoint a = polyline[static_cast<std::size_t>(k)];
        const TRpoint b = polyline[static_cast<std::size_t>(k) + 1];
        // Only a true meeting counts here; the substitutes of IntersectLine, marked by 1, are left
        // for the fallback on the first stretch.
        if (IntersectLine(x, z, a.x, a.y, b.x, b.y) != 0)
            continue;
        const double s = SegmentParameter(a, b, TRpoint{x, z, 0.0});
        // A meeting must lie within its own stretch, except on the last one, which may be
        // prolonged to reach the profile.
        if ((s > -kZeroTolerance && s < 1.0000000001) || k == n - 1) {
            polyline[static_cast<std::size_t>(k) + 1] = TRpoint{x, z, 0.0};
            index = k + 1;
            return 0;
        }
    }
    return meetFirstStretch();
}

// Replaces the steep stretches of a profile with steps of the given width and keeps the gentler
// ones. The refusals come before the list is cleared, so a profile that cannot be benched is left
// untouched.
void BuildBenching(TlistSezione &list, double riserGradient, double thresholdGradient, double stepWidth)
{
    const int count = list.count();
    if (count < 2)
        return;
    // A riser without gradient, or steps too narrow to cut, cannot make benches: the profile
    // stays as it is rather than losing its steep stretches.
    if (!(riserGradient > 0.0) || !std::isfinite(riserGradient) || !std::isfinite(thresholdGradient)
        || !std::isfinite(stepWidth) || stepWidth < kEndSnap)
        return;
    struct Pair {
        double x, z;
    };
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        TSectionPoint p;
        list.GetItem(i, p);
        pairs.push_back({p.progressive, p.elevation});
    }
    auto slopeOf = [&](std::size_t i) {
        const double dx = pairs[i + 1].x - pairs[i].x;
        return std::fabs(dx) < kZeroTolerance ? 0.0 : (pairs[i + 1].z - pairs[i].z) / dx;
    };
    // The steps are counted beforehand, as a double, so that a tiny width on a long profile can
    // neither overflow the count nor fill the list before it is refused.
    double steps = 0.0;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
        if (!(std::fabs(slopeOf(i)) < thresholdGradient))
            steps += std::fabs(pairs[i + 1].x - pairs[i].x) / stepWidth;
    if (steps > kMaxBenchSteps)
        return;

    list.ClearAll();
    int counter = 0;
    auto add = [&](double x, double z) {
        TSectionPoint p;
        p.name = QString::number(++counter);
        p.progressive = x;
        p.elevation = z;
        list.AddItem(p);
    };
    Pair c = pairs[0];
    add(c.x, c.z);
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        const double s = slopeOf(i);
        if (std::fabs(s) < thresholdGradient) {
            c = pairs[i + 1];
            add(c.x, c.z);
            continue;
        }
        const double endX = pairs[i + 1].x;
        for (;;) {
            // The last step of a stretch takes the width that remains; a remainder under kEndSnap
            // is not cut.
            const double w = std::min(stepWidth, endX - c.x);
            if (w < kEndSnap)
                break;
            const double h = w * s;
            // Uphill the tread comes first and the riser ends the step; downhill the riser comes
            // first. From (0, 0) with width 2 and riser gradient 2, a slope of 0.5 gives (1.5, 0)
            // then (2, 1), and a slope of -0.5 gives (0.5, -1) then (2, -1).
            if (h >= 0.0)
                add(c.x + w - h / riserGradient, c.z);
            else
                add(c.x + std::fabs(h) / riserGradient, c.z + h);
            const Pair next{c.x + w, c.z + h};
            add(next.x, next.z);
            if (!(next.x > c.x))
                break; // the step vanished in rounding: the stretch cannot be cut further
            c = next;
        }
    }
}

void PlaceOnTrace(TlistSezione &list, double offset, double e0, double n0, double e1, double n1)
{
    const double len = std::hypot(e1 - e0, n1 - n0);
    // A trace without length has no direction to divide by; the negated test also stops a NaN
    // length.
    if (list.count() == 0 || !(len >= kZeroTolerance))
        return;
    const double ux = (e1 - e0) / len;
    const double uy = (n1 - n0) / len;
    for (int i = 1; i <= list.count(); ++i) {
        TSectionPoint p;
        list.GetItem(i, p);
        // Distance along the trace from its start, not limited to its end. On a trace from (0, 0)
        // to (3, 4), offset 5 and progressive 5 give d = 10 and the point (6, 8).
        const double d = offset + p.progressive;
        p.east = e0 + d * ux;
        p.north = n0 + d * uy;
        list.SetItem(i, p);
    }
}

void InterpolatedEndPoint(const TlistSezione &list, const TSectionPoint &a, const TSectionPoint &b,
                          TSectionPoint &point, const TSectionPoint &templatePoint, double x)
{
    (void)list; // the stretch is given whole; the list only names where it comes from
    // Starts as the template, so outside the stretch, or on one without length, the caller gets
    // the template back unchanged. Inside, only the progressive, the coordinates and the elevation
    // are replaced.
    point = templatePoint;
    const double span = b.progressive - a.progressive;
    if (!(a.progressive - kCoincidenceTolerance <= x && x <= b.progressive + kCoincidenceTolerance)
        || !(std::fabs(span) > kCoincidenceTolerance))
        return;
    const double f = (x - a.progressive) / span;
    point.progressive = x;
    point.east = a.east + f * (b.east - a.east);
    point.north = a.north + f * (b.north - a.north);
    point.elevation = a.elevation + f * (b.elevation - a.elevation);
}

// Cuts the profile to the range, sliding the nearest point outside each end along its stretch onto
// the limit. Points at 0, 10, 20 and 30 cut to 12 and 25 lose the 0, then 10 moves to 12 and 30 to
// 25, leaving 12, 20 and 25.
void TrimToRange(TlistSezione &list, double startX, double endX)
{
    if (list.count() < 2)
        return;
    TSectionPoint first, second, last, beforeLast;
    list.GetItem(list.count(), last);
    const double lastProgressive = last.progressive;

    list.GetItem(1, first);
    if (first.progressive < startX - kEndSnap) {
        const int k = list.IndexAtOrBefore(startX);
        for (int i = 1; i < k; ++i)
            list.FreeItem(i);
        // Closes the gaps first, so that indexes 1 and 2 below are the kept point and its
        // neighbour.
        list.pack();
        // A lone point left has no neighbour to slide along: it stays where it is.
        if (list.count() >= 2) {
            list.GetItem(1, first);
            list.GetItem(2, second);
            TSectionPoint moved;
            InterpolatedEndPoint(list, first, second, moved, first, startX);
            list.SetItem(1, moved);
        }
    }
    if (lastProgressive > endX + kEndSnap) {
        const int k = list.IndexAtOrAfter(endX);
        if (k >= 1) {
            // count() is steady during the loop because FreeItem keeps the slots.
            for (int i = k + 1; i <= list.count(); ++i)
                list.FreeItem(i);
            list.pack();
        }
        const int n = list.count();
        if (n >= 2) {
            list.GetItem(n - 1, beforeLast);
            list.GetItem(n, last);
            TSectionPoint moved;
            InterpolatedEndPoint(list, beforeLast, last, moved, last, endX);
            list.SetItem(n, moved);
        }
    }
}

// Fills the target with the source shifted by x, or mirrored about it. Without a source, its
// points or a target it returns false and changes nothing. The target keeps its own sorting and
// duplicate settings.
bool CopyShiftedOrReversed(TlistSezione *target, const TlistSezione *source, bool forward, double x)
{
    if (!source || source->count() == 0 || !target)
        return false;
    TlistSezione copy;
    // When both are the same list, ClearAll would wipe the points before they are read, so a copy
    // stands in as the source.
    if (target == source) {
        copy.Assign(source);
        source = &copy;
    }
    target->ClearAll();
    const int n = source->count();
    for (int k = 1; k <= n; ++k) {
        TSectionPoint p;
        if (forward) {
            source->GetItem(k, p);
            p.progressive += x;
        } else {
            // Read from the last point back, so that the mirrored values rise again: 0, 4 and 10
            // with x = 10 become 0, 6 and 10.
            source->GetItem(n + 1 - k, p);
            p.progressive = x - p.progressive;
        }
        target->AddItem(p);
    }
    return true;
}

} // namespace foundation
