// Filled areas (a fill path of outline records) and vector hatches (families of parallel line
// records clipped to a boundary by the even-odd rule), for point lists and for the selection.
#include "cadserver/engine/Cadeng.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using namespace drawing;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kMaxHatchLines = 65535;

// Element 0 holds the count, which is limited to the entries really present: a list {5, 10, 11}
// counts as 2, so loops up to the result stay inside it.
int32_t listCount(const TSelectionSet &list)
{
    if (list.empty())
        return 0;
    return std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
}

// Averages points 1 to count - 1. The last one is left out because a closed outline repeats its
// first point there and would weight it twice. count must be at least 2, or the division is by
// zero.
TRpoint meanOf(const std::vector<TRpoint> &points, int32_t count)
{
    TRpoint c{0, 0, 0};
    for (int32_t i = 1; i < count; ++i) {
        c.x += points[static_cast<size_t>(i)].x;
        c.y += points[static_cast<size_t>(i)].y;
        c.z += points[static_cast<size_t>(i)].z;
    }
    return {c.x / (count - 1), c.y / (count - 1), c.z / (count - 1)};
}

// The lines P[i]-P[i + 1], i = 1..count - 1, as boundary records on the layer.
std::vector<TEntityRecord> outlineRecords(const std::vector<TRpoint> &points, int32_t count, int32_t layer)
{
    std::vector<TEntityRecord> out;
    out.reserve(static_cast<size_t>(std::max(count - 1, 0)));
    // No line is added from the last point back to the first, so a closed area needs points[count]
    // to repeat points[1].
    for (int32_t i = 1; i < count; ++i) {
        TEntityRecord r;
        r.setLayer(layer);
        r.setType(etLine);
        r.setP1(points[static_cast<size_t>(i)]);
        r.setP2(points[static_cast<size_t>(i + 1)]);
        out.push_back(r);
    }
    return out;
}

} // namespace

// Orders points[1] to points[n] by their position along a-b. The keys are computed once and moved
// together with the points, so each key stays with its own point throughout the sort. Slot 0 is
// not touched.
void Tcadeng::SortPointsByDistance(const TRpoint &a, const TRpoint &b, std::vector<TRpoint> &points, int32_t n)
{
    n = std::min<int32_t>(n, static_cast<int32_t>(points.size()) - 1);
    if (n < 2)
        return;
    std::vector<double> key(static_cast<size_t>(n) + 1);
    for (int32_t i = 1; i <= n; ++i)
        key[static_cast<size_t>(i)] = ProjectionParameter(a, b, points[static_cast<size_t>(i)]);
    // Shell sort, the gap starting at n / 2 and halving.
    for (int32_t gap = n / 2; gap > 0; gap /= 2)
        for (int32_t i = gap + 1; i <= n; ++i) {
            const double k = key[static_cast<size_t>(i)];
            const TRpoint p = points[static_cast<size_t>(i)];
            int32_t j = i;
            while (j > gap && key[static_cast<size_t>(j - gap)] > k) {
                key[static_cast<size_t>(j)] = key[static_cast<size_t>(j - gap)];
                points[static_cast<size_t>(j)] = points[static_cast<size_t>(j - gap)];
                j -= gap;
            }
            key[static_cast<size_t>(j)] = k;
            points[static_cast<size_t>(j)] = p;
        }
}

// Adds one family of parallel lines at angle b, in radians, clipped to the line records among
// `records`; other types are ignored. It returns 0 when nothing can be hatched and 1 once the
// family has been worked through, even if no hatch line crossed the boundary.
int32_t Tcadeng::HatchLines(const std::vector<TEntityRecord> &records, int32_t layer, bool store, double b, double step)
{
    if (!DrawingOpen || !Entities || records.empty())
        return 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool any = false;
    for (const TEntityRecord &r : records) {
        if (r.type() != etLine)
            continue;
        for (const TRpoint &p : {r.p1(), r.p2()}) {
            if (!any) {
                xmin = xmax = p.x;
                ymin = ymax = p.y;
                any = true;
            }
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    }
    if (!any)
        return 0;
    // The box grows so that the outermost hatch lines fall outside the boundary. The second step
    // already sees the widened box: 0 to 10 becomes -1 to 11.1. A boundary that is flat in x or y
    // stays flat and is refused below.
    xmin -= (xmax - xmin) * 0.1;
    xmax += (xmax - xmin) * 0.1;
    ymin -= (ymax - ymin) * 0.1;
    ymax += (ymax - ymin) * 0.1;
    if (!(xmax - xmin >= 1e-10) || !(ymax - ymin >= 1e-10))
        return 0;

    const double cb = std::cos(b), sb = std::sin(b);
    // w is the signed distance from the line through the origin at angle b, so it is constant
    // along a hatch line and tells the lines of a family apart.
    auto wOf = [&](double x, double y) { return cb * y - sb * x; };
    // The order of the corners matters. At b = 0 two corners share each extreme w, and the strict
    // comparisons keep the first one found, so xa is xmin and xb is xmax. With another order both
    // could get the same x, and the hatch lines would have no length.
    const double corners[4][2] = {{xmin, ymin}, {xmax, ymax}, {xmax, ymin}, {xmin, ymax}};
    double lo = wOf(corners[0][0], corners[0][1]), hi = lo, xa = corners[0][0], xb = corners[0][0];
    for (int k = 1; k < 4; ++k) {
        const double w = wOf(corners[k][0], corners[k][1]);
        if (w < lo) {
            lo = w;
            xa = corners[k][0];
        }
        if (w > hi) {
            hi = w;
            xb = corners[k][0];
        }
    }
    // A zero step makes the ratio infinite and a negative one makes it negative; both fail the
    // test. The step is then adjusted to fit a whole number of gaps: with hi - lo = 12.1 and step
    // 1, n is 12 and the spacing about 1.008. A ratio of exactly 0.5 rounds to 0 and is refused
    // after that.
    const double ratio = (hi - lo) / step;
    if (!(ratio >= 0.5) || !(ratio < kMaxHatchLines + 0.5))
        return 0;
    const int32_t n = static_cast<int32_t>(std::nearbyint(ratio));
    if (n <= 0 || n > kMaxHatchLines)
        return 0;
    const double dw = (hi - lo) / n;

    // Each boundary line is offered only to the hatch lines whose w its ends span (one line of
    // margin each way); the exact crossing test then decides as it would over the whole list.
    std::vector<std::vector<int32_t>> candidates(static_cast<size_t>(n) + 1);
    for (size_t i = 0; i < records.size(); ++i) {
        const TEntityRecord &r = records[i];
        if (r.type() != etLine)
            continue;
        const double w1 = wOf(r.p1().x, r.p1().y), w2 = wOf(r.p2().x, r.p2().y);
        // The range is compared as double before the casts, so a line far outside cannot overflow
        // int32_t, and NaN is dropped by the negated tests.
        const double k1 = std::floor((std::min(w1, w2) - lo) / dw) - 1, k2 = std::ceil((std::max(w1, w2) - lo) / dw) + 1;
        if (!(k1 <= n) || !(k2 >= 0))
            continue;
        const int32_t from = static_cast<int32_t>(std::max(k1, 0.0)), to = static_cast<int32_t>(std::min<double>(k2, n));
        for (int32_t k = from; k <= to; ++k)
            candidates[static_cast<size_t>(k)].push_back(static_cast<int32_t>(i));
    }

    SetMapping();
    std::vector<TRpoint> crossings(1);
    TEntityRecord hatch, out;
    hatch.setType(etLine);
    hatch.setLayer(layer);
    for (int32_t k = 0; k <= n; ++k) {
        const double w = lo + k * (hi - lo) / n;
        TRpoint a, e;
        // The general form divides by the cosine, which vanishes for upright lines. At b = pi / 2,
        // w equals -x, so the line stands at x = -w over the height of the box.
        if (std::fabs(cb) <= 1e-10) {
            a = {-w, ymin, 0};
            e = {-w, ymax, 0};
        } else {
            // These are the points of w = cb * y - sb * x at x = xa and x = xb, solved for y. The
            // line therefore spans the box between the two extreme corners.
            a = {xa, (sb * xa + w) / cb, 0};
            e = {xb, (sb * xb + w) / cb, 0};
        }
        hatch.setP1(a);
        hatch.setP2(e);
        crossings.resize(1);
        for (const int32_t i : candidates[static_cast<size_t>(k)]) {
            double ta, tb;
            TRpoint p;
            if (IntersectLines(records[static_cast<size_t>(i)], hatch, -1e-10, false, ta, tb, p) == 0)
                crossings.push_back(p);
        }
        const int32_t c = static_cast<int32_t>(crossings.size()) - 1;
        SortPointsByDistance(a, e, crossings, c);
        // Crossings pair up in order along the line: at x = 2, 5, 7 and 9 the hatch runs 2-5 and
        // 7-9 and leaves 5-7 open. This relies on the sort above, and an odd last crossing is left
        // without a line.
        for (int32_t j = 1; j + 1 <= c; j += 2)
            AddLine(crossings[static_cast<size_t>(j)], crossings[static_cast<size_t>(j + 1)], layer, store, out);
    }
    return 1;
}

// Adds head, optional boundary, hatch and end in that order. The records clip the hatch whether or
// not they are drawn. Kinds 4 and 5 cross two families; an unknown kind adds no hatch lines. The
// head's index is returned only for a stored hatch.
int32_t Tcadeng::HatchRecords(const std::vector<TEntityRecord> &records, int32_t layer, bool store, bool asGroup,
                              bool drawBoundary, double step, int32_t kind)
{
    int32_t head = -1;
    if (asGroup)
        head = AddGroupHead(QStringLiteral("HATCHVETTORIALE"), 0, store, TGroupAttributes{}, layer);
    if (drawBoundary)
        for (const TEntityRecord &r : records)
            AddRecord(r, store);
    switch (kind) {
    case 0:
        HatchLines(records, layer, store, 0, step);
        break;
    case 1:
        HatchLines(records, layer, store, kPi / 2, step);
        break;
    case 2:
        HatchLines(records, layer, store, kPi / 4, step);
        break;
    case 3:
        HatchLines(records, layer, store, -kPi / 4, step);
        break;
    case 4:
        HatchLines(records, layer, store, 0, step);
        HatchLines(records, layer, store, kPi / 2, step);
        break;
    case 5:
        HatchLines(records, layer, store, kPi / 4, step);
        HatchLines(records, layer, store, -kPi / 4, step);
        break;
    default:
        break;
    }
    if (asGroup)
        AddGroupEnd(store);
    return store ? head : -1;
}

int32_t Tcadeng::AddVectorHatch(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup,
                                double step, int32_t kind, int32_t layer, int32_t outlineLayer)
{
    if (!DrawingOpen || !Entities || count < 3 || count >= static_cast<int32_t>(points.size()))
        return -1;
    // A negative outlineLayer means that the outline is not drawn, though it still bounds the
    // hatch.
    return HatchRecords(outlineRecords(points, count, outlineLayer), layer, store, asGroup, outlineLayer >= 0, step,
                        kind);
}

void Tcadeng::HatchSelection(int32_t layer, int32_t kind, bool store, bool asGroup, bool drawBoundary, double step)
{
    if (!DrawingOpen || !Entities || listCount(Selection) == 0)
        return;
    std::vector<TEntityRecord> boundary;
    std::vector<TRpoint> points(400);
    const int32_t n = listCount(Selection);
    for (int32_t k = 1; k <= n; ++k) {
        const TEntityRecord *r = Entities->RecordAt(Selection[static_cast<size_t>(k)]);
        if (!r)
            continue;
        if (r->type() == etLine) {
            boundary.push_back(*r);
        } else if (r->type() == etShape && (r->flags() & (kShapeArc | kShapeCircle))) {
            int32_t count = 0;
            ArcToPoints(*r, points, true, count);
            for (int32_t i = 1; i < count; ++i) {
                TEntityRecord line;
                // The chord is built without being stored, as it only serves as boundary here.
                // HatchRecords adds it later if the boundary is to be drawn, which is why it takes
                // the layer of its arc.
                AddLine(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)], -1, false, line);
                line.setLayer(r->layer());
                boundary.push_back(line);
            }
        }
    }
    HatchRecords(boundary, layer, store, asGroup, drawBoundary, step, kind);
}

int32_t Tcadeng::AddLabelledPolygon(const std::vector<TRpoint> &points, int32_t count, bool store, bool asGroup,
                                    const QString &comment, double textHeight, double step, int32_t kind,
                                    int32_t layer, int32_t outlineLayer)
{
    if (!DrawingOpen || !Entities || count <= 2 || count >= static_cast<int32_t>(points.size()))
        return -1;
    TRpoint mn = points[1], mx = points[1];
    for (int32_t i = 1; i <= count; ++i) {
        const TRpoint &p = points[static_cast<size_t>(i)];
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    }
    std::vector<TEntityRecord> boundary = outlineRecords(points, count, outlineLayer);
    const QString text = comment.left(TEntityRecord::kTextRoom);
    const double h = textHeight, c = text.size();
    // The text width is estimated as one height per character. With h = 2 and 5 characters the box
    // must be wider than 12, otherwise the label is dropped and the area hatched throughout.
    const bool fits = !text.isEmpty() && mx.x - mn.x > h + h * c;
    TRpoint at{(mx.x + mn.x - h * c) / 2, (mx.y + mn.y - h) / 2, (mx.z + mn.z) / 2};
    if (fits) {
        // The frame joins the boundary, so the even-odd pairing leaves a gap in the hatch around
        // the text. For a box from 0 to 20 with h = 2 and 5 characters, at.x is 5 and the frame
        // runs from 4 to 15.
        const double x0 = at.x - h / 2, x1 = at.x + h * c, y0 = at.y - h / 5, y1 = at.y + h + h / 5;
        const TRpoint frame[5] = {{x0, y0, at.z}, {x1, y0, at.z}, {x1, y1, at.z}, {x0, y1, at.z}, {x0, y0, at.z}};
        for (int k = 0; k < 4; ++k) {
            TEntityRecord r;
            r.setLayer(layer);
            r.setType(etLine);
            r.setP1(frame[k]);
            r.setP2(frame[k + 1]);
            boundary.push_back(r);
        }
    }
    const int32_t head =
        asGroup ? AddGroupHead(QStringLiteral("ETICHETTAVETTORIALE"), 0, store, TGroupAttributes{}, layer) : -1;
    if (fits) {
        TEntityRecord r;
        AddText(at, layer, text, h, 0, false, store, r);
    }
    // asGroup is false because the hatch belongs to the label group opened above; true would nest
    // a second group in it.
    HatchRecords(boundary, layer, store, false, outlineLayer >= 0, step, kind);
    if (asGroup)
        AddGroupEnd(store);
    return store ? head : -1;
}

// --- Filled areas --------------------------------------------------------------------------------

int32_t Tcadeng::AddFilledPolygon(const std::vector<TRpoint> &points, int32_t count, int32_t layer,
                                  bool keepLayerStyle, uint8_t brushStyle, const QString &comment, double textHeight,
                                  double angle, bool outline, bool store)
{
    if (count <= 2 || count >= static_cast<int32_t>(points.size()))
        return -1;
    const int32_t head = AddGroupHead(QStringLiteral("CAMPITURA"), 0, store, TGroupAttributes{}, layer);
    AddFillBegin(layer, store);
    TEntityRecord r;
    // The outline lines must lie between AddFillBegin and AddFillEnd, as they form the path to be
    // filled. The comment text is added after the end and so stays out of it.
    for (int32_t i = 1; i < count; ++i)
        AddLine(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)], layer, store, r);
    AddFillEnd(layer, keepLayerStyle, brushStyle, outline, store);
    const QString text = comment.left(TEntityRecord::kTextRoom);
    if (!text.isEmpty()) {
        const TRpoint c = meanOf(points, count);
        const QPointF extent = TextExtentWorld(text, textHeight);
        AddText({c.x - extent.x() / 2, c.y - extent.y() / 2, c.z}, layer, text, textHeight, angle, true, store, r);
    }
    AddGroupEnd(store);
    return store ? head : -1;
}

void Tcadeng::FillSelection(int32_t layer, bool keepLayerStyle, bool store, bool outline, uint8_t brushStyle)
{
    if (!DrawingOpen || !Entities || listCount(Selection) == 0)
        return;
    // Selection serves as a work list here: it is emptied, refilled with the records that can
    // bound a fill, and set back to the saved list after the fill has been added.
    const TSelectionSet saved = Selection;
    EmptySelection();
    const int32_t n = listCount(saved);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = saved[static_cast<size_t>(k)];
        const TEntityRecord *r = Entities->RecordAt(i);
        if (!r)
            continue;
        if (r->type() == etGroupHead && r->groupName().trimmed().toUpper() == QLatin1String("POLILINEA")) {
            const int32_t end = GroupEndOf(i);
            // The polyline's own end record is left out, since the fill group gets its own: with
            // the head at 10 and the end at 15, records 10 to 14 are taken. If no end record is
            // found there, the last record is a member and is included.
            const bool closed = Entities->RecordAt(end) && Entities->RecordAt(end)->type() == etGroupEnd;
            for (int32_t j = i; j < end + (closed ? 0 : 1); ++j)
                AppendToList(Selection, j);
        } else if ((r->type() == etShape && (r->flags() & kShapeCircle)) || r->type() == etText) {
            AppendToList(Selection, i);
        }
    }
    const int32_t m = listCount(Selection);
    if (m > 0) {
        AddGroupHead(QStringLiteral("CAMPITURA"), 0, store, TGroupAttributes{}, layer);
        AddFillBegin(layer, store);
        std::vector<TRpoint> points(400);
        for (int32_t k = 1; k <= m; ++k) {
            const TEntityRecord *stored = Entities->RecordAt(Selection[static_cast<size_t>(k)]);
            if (!stored)
                continue;
            // Working on a copy keeps the source record on its own layer and does not depend on
            // `stored` while AddLine or AddRecord adds to the drawing.
            TEntityRecord r = *stored;
            if (r.type() == etShape && (r.flags() & kShapeCircle)) {
                int32_t count = 0;
                ArcToPoints(r, points, true, count);
                TEntityRecord line;
                for (int32_t i = 1; i < count; ++i)
                    AddLine(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)], layer, store, line);
            } else if (r.type() >= 1 && r.type() <= 123 && r.type() != etShape) {
                r.setLayer(layer);
                AddRecord(r, store);
            }
        }
        AddFillEnd(layer, keepLayerStyle, brushStyle, outline, store);
        AddGroupEnd(store);
        Selection = saved;
    }
}

} // namespace kelvast
