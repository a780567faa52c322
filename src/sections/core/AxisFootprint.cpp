/*
 * Turns road cross sections and an axis function into drawing items: a plan footprint with slope
 * hachures, plan symbols along an axis, an outline ring, and a 3D face model. The axis function
 * answers a station with a plan point and a normal, and offsets across the road are laid along
 * that normal, negative to the left. RoadFootprint and RoadModel3D walk the sections in the order
 * given, and each joins the current section to the one before it, so little is drawn until the
 * second. Both stop at the first section they cannot read: the result then carries a message,
 * keeps the items made so far and leaves its complete flag unset.
 */
#include "sections/core/AxisFootprint.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/mie_routine.h"
#include "sections/core/SectionGenerator.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace sections {

using foundation::TRpoint;
using foundation::TRpoint2D;

namespace {

// Only the fixed text goes through translation; the section name and the station are appended as
// they are.
QString fpSectionMessage(const char *text, const QString &name, double progressive)
{
    return drawing::TranslateText(QString::fromLatin1(text)) + QStringLiteral(" :") + name + QStringLiteral("prog:")
           + foundation::FloatToText3(progressive);
}

// Offsets become the list's progressive and heights its elevation, so that ElevationAt can be
// asked for a height at an offset across the section.
std::unique_ptr<foundation::TlistSezione> fpList(const std::vector<TRpoint2D> &points)
{
    auto list = std::make_unique<foundation::TlistSezione>();
    for (const TRpoint2D &p : points) {
        foundation::TSectionPoint s;
        s.progressive = p.x;
        s.elevation = p.y;
        list->AddItem(s);
    }
    return list;
}

// The offset is multiplied by the normal as it comes, so it is a true distance only when the axis
// function gives a normal of length one.
TRpoint fpPlaced(const TRpoint &origin, const TRpoint &normal, double offset, double z = 0.0)
{
    return {origin.x + offset * normal.x, origin.y + offset * normal.y, z};
}

TDrawItem fpLine(const TRpoint &a, const TRpoint &b, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Line;
    d.x1 = a.x;
    d.y1 = a.y;
    d.x2 = b.x;
    d.y2 = b.y;
    d.layer = layer;
    return d;
}

TDrawItem fpFace(std::vector<TRpoint> corners, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Face3D;
    d.points3 = std::move(corners);
    d.layer = layer;
    return d;
}

// One side of a section as the footprint carries it from section to section.
struct TFpSide {
    double s = 0.0; // slope end offset
    double e = 0.0; // platform edge offset
    double v = 0.0; // pavement edge offset
    double h = 0.0; // edge height: fill above 0, cut below
    double w = 0.0; // wall height
    bool m = false; // margin present
    TRpoint S, E, V;
    // Running count of hachures, carried from section to section so that long and short ones keep
    // alternating across a section.
    int hachures = 0;
};

// A piece of a stretch that is wholly fill or wholly cut, from station a to station b. The offsets
// ending in 0 hold at a, those ending in 1 at b.
struct TFpPart {
    double a, b;
    double s0, e0, v0, s1, e1, v1;
    bool fill;
};

// Draws one side from the previous section (A, at pA) to this one (B, at pB); A's plan points
// and hachure counter go on to the last sample. False with the message when it cannot.
bool fpStretch(std::vector<TDrawItem> &items, const TAxisPointFn &axis, double step, double pA, double pB, TFpSide &A,
               const TFpSide &B, QString &failure, const QString &name)
{
    std::vector<TFpPart> parts;
    // Heights of opposite sign mean that fill turns into cut on the way, and the stretch is split
    // where the height passes zero. With heights 2 at station 100 and -3 at 150, z = 100 - 50 * 2
    // / -5 = 120.
    if (A.h * B.h < -0.001) {
        double z = pA - (pB - pA) * A.h / (B.h - A.h);
        if (z < pA - 0.01 || z > pB + 0.01) {
            failure = fpSectionMessage("Errore scarpate sezione", name, pB);
            return false;
        }
        // A crossing this close to the end is moved onto it. The second part then has no length,
        // but still gets one sample, which brings the points to B's own offsets.
        if (std::fabs(z - pB) < 0.1)
            z = pB;
        // Computed after the move above, so r is exactly 1 there. At the crossing the slope has no
        // width: its end falls on the platform edge, which is why eZ serves for both offsets.
        const double r = (z - pA) / (pB - pA);
        const double eZ = A.e + r * (B.e - A.e);
        const double vZ = A.v + r * (B.v - A.v);
        parts.push_back({pA, z, A.s, A.e, A.v, eZ, eZ, vZ, A.h >= 0.0});
        parts.push_back({z, pB, eZ, eZ, vZ, B.s, B.e, B.v, B.h >= 0.0});
    } else {
        parts.push_back({pA, pB, A.s, A.e, A.v, B.s, B.e, B.v, A.h >= 0.0});
    }
    const bool edges = A.m || B.m;
    for (const TFpPart &part : parts) {
        const int layer = part.fill ? kFootprintFillLayer : kFootprintCutLayer;
        long long k = 1;
        // The length is rounded to a whole number before the division, and the quotient again
        // after it. A part 50 long with step 4 gives 12.5, rounded to the even 12, plus one: 13
        // samples. A step of zero leaves a single sample at the end.
        if (step > 0.0)
            k = static_cast<long long>(std::fabs(RoundHalfToEven(RoundHalfToEven(part.b - part.a) / step))) + 1;
        // Starts at 1 because A already holds the points of the part's start; the last sample has
        // t = 1 and so lands on the end offsets.
        for (long long j = 1; j <= k; ++j) {
            const double t = static_cast<double>(j) / static_cast<double>(k);
            const double p = part.a + static_cast<double>(j) * (part.b - part.a) / static_cast<double>(k);
            TRpoint at, n;
            if (!axis(p, at, n)) {
                failure = fpSectionMessage("Errore sezione", name, pB);
                return false;
            }
            const TRpoint S = fpPlaced(at, n, part.s0 + t * (part.s1 - part.s0));
            const TRpoint E = fpPlaced(at, n, part.e0 + t * (part.e1 - part.e0));
            const TRpoint V = fpPlaced(at, n, part.v0 + t * (part.v1 - part.v0));
            // Even hachures run the whole way from platform edge to slope end. Odd ones cover
            // half: the half at the platform edge in fill, the half at the slope end in cut, which
            // is the upper half of the slope in both cases.
            ++A.hachures;
            const bool odd = (A.hachures % 2) != 0;
            const TRpoint from = odd ? TRpoint{(E.x + S.x) / 2.0, (E.y + S.y) / 2.0, 0.0} : E;
            items.push_back(fpLine(from, part.fill && odd ? E : S, layer));
            items.push_back(fpLine(A.S, S, layer));
            if (edges) {
                items.push_back(fpLine(A.E, E, kFootprintPlatformLayer));
                items.push_back(fpLine(A.V, V, kFootprintPavementLayer));
            }
            // The next sample, the next part and the next section all draw their edge lines from
            // these points, so they must move on only after the lines above are made.
            A.S = S;
            A.E = E;
            A.V = V;
        }
    }
    return true;
}

// The label shows the wall height at the previous and at the current section. On the left it is
// moved outward by half the text size for each character, so 20 characters at size 2 shift it by
// 20; on the right it starts 1 unit outside the offset. The angle is in degrees.
TDrawItem fpWallLabel(const TRpoint &at, const TRpoint &n, double offset, double previousHeight, double height,
                      double planTextSize, bool left, double angle)
{
    TDrawItem d;
    d.kind = TDrawKind::Text;
    d.text = drawing::TranslateText(QStringLiteral("Muro")) + QStringLiteral(" H(m.) ") + foundation::FloatToText2(previousHeight)
             + QStringLiteral("-") + foundation::FloatToText2(height);
    const double o = left ? offset - d.text.length() * planTextSize / 2.0 : offset + 1.0;
    d.x1 = at.x + o * n.x;
    d.y1 = at.y + o * n.y;
    d.size = planTextSize / 2.0;
    d.rotation = angle;
    d.layer = kFootprintPlatformLayer;
    return d;
}

} // namespace

// 2.5 becomes 2 and 3.5 becomes 4, unlike std::round, which would give 3 and 4. The hachure count
// depends on this.
double RoundHalfToEven(double x)
{
    return std::nearbyint(x); // the default rounding mode sends halves to the even neighbour
}

// Stations must grow by at least 0.001 from one section to the next. An empty list of sections
// gives a complete result without items.
TFootprintResult RoadFootprint(const std::vector<TFootprintSection> &sections, const TAxisPointFn &axis, double planTextSize,
                               bool drawWalls)
{
    TFootprintResult out;
    const double step = planTextSize / 2.0;
    // Index 0 is the left side and 1 the right, here and in the side array of the current section.
    TFpSide prev[2];
    double prevP = 0.0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const TFootprintSection &sec = sections[i];
        const double p = sec.progressive;
        TRpoint at, n;
        if (sec.project.empty() || !axis(p, at, n)) {
            out.message = fpSectionMessage("Errore sezione", sec.name, p);
            return out;
        }
        const TSectionRoadData &rd = sec.road;
        const bool clipped = sec.clipping.Flag != 0;
        TFpSide side[2];
        side[0].s = sec.project.front().x;
        side[1].s = sec.project.back().x;
        side[0].e = -rd.LeftSlopeEdge;
        side[1].e = rd.RightSlopeEdge;
        side[0].v = -rd.LeftPavementWidth;
        side[1].v = rd.RightPavementWidth;
        // With clipping on, a side whose platform edge lies outside the clipping limit counts as
        // having no margin, even if the road data gives it one.
        side[0].m = rd.LeftVerge && (!clipped || side[0].e >= sec.clipping.Left);
        side[1].m = rd.RightVerge && (!clipped || side[1].e <= sec.clipping.Right);
        side[0].w = drawWalls && rd.LeftWall ? rd.LeftWallHeight : 0.0;
        side[1].w = drawWalls && rd.RightWall ? rd.RightWallHeight : 0.0;

        // The label stands midway between the two sections, and one wall at either end is enough
        // for it. It must come before the slope ends of this section are pulled to the edge below.
        // When the axis has no answer at the midpoint, the labels are left out without an error.
        if (i > 0) {
            TRpoint mid, nm;
            if (axis((p + prevP) / 2.0, mid, nm)) {
                const double angle = std::atan2(nm.y, nm.x) * 180.0 / std::numbers::pi;
                if (side[0].w > 0.01 || prev[0].w > 0.01)
                    out.items.push_back(fpWallLabel(mid, nm, (side[0].s + prev[0].s) / 2.0, prev[0].w, side[0].w, planTextSize, true, angle));
                if (side[1].w > 0.01 || prev[1].w > 0.01)
                    out.items.push_back(fpWallLabel(mid, nm, (side[1].s + prev[1].s) / 2.0, prev[1].w, side[1].w, planTextSize, false, angle));
            }
        }

        // Edge heights: each side with its margin from its own edge (right first), unless the
        // section is a viaduct or a tunnel; a side without margin ends its slope at the edge.
        const int kind = rd.SectionKind;
        const bool structure = kind == kKindViaduct || kind == kKindTunnel;
        const auto projectList = fpList(sec.project);
        const auto groundList = fpList(sec.ground);
        side[0].h = prev[0].h;
        side[1].h = prev[1].h;
        for (const int k : {1, 0}) {
            if (structure || !side[k].m)
                continue;
            const double e = side[k].e;
            double zp = 0.0, zg = 0.0;
            // The project is read 0.001 inside the platform edge, towards the axis, so that a
            // break exactly at the edge does not decide the height. The ground is read at the edge
            // itself: project 102.5 over ground 100 gives 2.5, a fill.
            if (!projectList->ElevationAt(zp, k == 0 ? e + 0.001 : e - 0.001)) {
                out.message = fpSectionMessage("Errore strato progetto sezione", sec.name, p);
                return out;
            }
            if (!groundList->ElevationAt(zg, e)) {
                out.message = fpSectionMessage("Errore strato terreno sezione", sec.name, p);
                return out;
            }
            side[k].h = zp - zg;
        }
        for (TFpSide &s : side) {
            // The slope shrinks to nothing at the edge, and the tiny height only picks the layer:
            // positive for fill. It is small enough that its product with a neighbouring cut of
            // less than 100 stays above -0.001, so fpStretch does not split the stretch.
            if (!s.m || kind == kKindViaduct) {
                s.s = s.e;
                s.h = 1e-5;
            }
            // Comes after the case above and overrides it, so a tunnel side without margin still
            // ends up with a negative height, on the cut layer.
            if (kind == kKindTunnel) {
                s.s = s.e;
                s.h = -0.0001;
            }
        }

        // The first section only sets the points from which the next stretch starts.
        if (i == 0) {
            for (TFpSide &s : side) {
                s.S = fpPlaced(at, n, s.s);
                s.E = fpPlaced(at, n, s.e);
                s.V = fpPlaced(at, n, s.v);
            }
        } else {
            if (p - prevP < 0.001) {
                out.message = fpSectionMessage("Errore sequenza sezione", sec.name, p);
                return out;
            }
            for (int k = 0; k < 2; ++k) {
                // fpStretch leaves its last points and hachure count in prev[k]. They are copied
                // to the current side before that side replaces prev, otherwise the next stretch
                // would start from the origin.
                if (!fpStretch(out.items, axis, step, prevP, p, prev[k], side[k], out.message, sec.name))
                    return out;
                side[k].S = prev[k].S;
                side[k].E = prev[k].E;
                side[k].V = prev[k].V;
            }
        }
        side[0].hachures = prev[0].hachures;
        side[1].hachures = prev[1].hachures;
        prev[0] = side[0];
        prev[1] = side[1];
        prevP = p;
    }
    out.complete = true;
    return out;
}

// The rotation is the angle of the direction less a quarter turn, in radians: a direction along +y
// gives 0, one along +x gives minus half pi.
TDrawItem PlanSymbolItem(const QString &symbol, const QString &value, const TRpoint &point, const TRpoint &direction, int layer,
                         double planTextSize)
{
    TDrawItem d;
    d.kind = TDrawKind::Symbol;
    d.text = symbol;
    d.field = QStringLiteral("nome");
    d.value = value;
    d.x1 = point.x;
    d.y1 = point.y;
    d.sx = planTextSize;
    d.sy = planTextSize;
    d.rotation = std::atan2(-direction.x, direction.y);
    d.layer = layer;
    return d;
}

// The axis must answer for each symbol reached, even one with a blank name, which is then skipped.
// The message names the symbol by its place in the list, counted from 1.
TFootprintResult NetworkFootprint(const std::vector<TPlanSymbolAt> &symbols, const TAxisPointFn &axis, double planTextSize)
{
    TFootprintResult out;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        TRpoint at, n;
        if (!axis(symbols[i].progressive, at, n)) {
            out.message = drawing::TranslateText(QStringLiteral("Errore sezione")) + QStringLiteral(" :") + QString::number(i + 1)
                          + QStringLiteral(" prog:") + foundation::FloatToText3(symbols[i].progressive);
            return out;
        }
        if (!symbols[i].symbol.trimmed().isEmpty())
            out.items.push_back(PlanSymbolItem(symbols[i].symbol.trimmed(), symbols[i].value, at, n, 1, planTextSize));
    }
    out.complete = true;
    return out;
}

// The first points of the layers go forward and the last points come back in reverse, which makes
// a ring: two layers give L1, L2, R2, R1. The first point is not repeated at the end, and a layer
// of one point appears on both sides.
std::vector<TRpoint2D> FootprintOutline(const std::vector<std::vector<TRpoint2D>> &placed)
{
    std::vector<TRpoint2D> left, right;
    for (const auto &layer : placed) {
        if (layer.empty())
            continue;
        left.push_back(layer.front());
        right.push_back(layer.back());
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

namespace {

// The ground between two chains of points, previous and current, as triangles; the longer
// chain's extra points fan out from the last point of the shorter one.
void fpStitch(std::vector<TDrawItem> &items, const std::vector<TRpoint> &P, const std::vector<TRpoint> &C)
{
    if (P.empty() || C.empty())
        return;
    // These are last indices, not counts. Chains of 3 and 5 points give m = 2: four triangles from
    // the paired points, then two in the fan, and only one of the two fan loops runs.
    const std::size_t p = P.size() - 1, c = C.size() - 1, m = std::min(p, c);
    for (std::size_t i = 0; i < m; ++i) {
        items.push_back(fpFace({P[i], C[i], C[i + 1]}, kModelGroundLayer));
        items.push_back(fpFace({P[i], C[i + 1], P[i + 1]}, kModelGroundLayer));
    }
    for (std::size_t j = m + 1; j <= c; ++j)
        items.push_back(fpFace({P[m], C[j - 1], C[j]}, kModelGroundLayer));
    for (std::size_t j = m + 1; j <= p; ++j)
        items.push_back(fpFace({C[m], P[j - 1], P[j]}, kModelGroundLayer));
}

// One section placed in space: O on the axis, P where the ground chains meet the road, Q the
// platform edges at axis level, E the outer corners of the side faces.
struct TModelSection {
    double p = 0.0;
    TRpoint O, PL, PR, QL, QR, EL, ER;
    std::vector<TRpoint> left, right;
};

} // namespace

// A section with kind 0 ends the model with the notMounted flag, but its axis point has already
// been added by then.
TModelResult RoadModel3D(const std::vector<TFootprintSection> &sections, const TAxisPointFn &axis)
{
    TModelResult out;
    TModelSection prev;
    for (std::size_t r = 0; r < sections.size(); ++r) {
        const TFootprintSection &sec = sections[r];
        TRpoint o, n;
        if (sec.project.empty() || !axis(sec.progressive, o, n)) {
            out.message = fpSectionMessage("Errore sezione", sec.name, sec.progressive);
            return out;
        }
        TModelSection cur;
        cur.p = sec.progressive;
        cur.O = {o.x, o.y, sec.axisLevel};
        out.axisPoints.push_back(cur.O);
        const int K = sec.road.SectionKind;
        const bool structure = K == kKindViaduct || K == kKindTunnel;
        // For a viaduct or a tunnel both offsets are 0, so the left and right ground chains meet
        // on the axis at ground level and the ground runs on unbroken past the structure.
        const double oL = structure ? 0.0 : sec.project.front().x;
        const double oR = structure ? 0.0 : sec.project.back().x;
        double zL = sec.groundAxisLevel, zR = sec.groundAxisLevel;
        if (!structure) {
            const auto project = fpList(sec.project);
            if (!project->ElevationAt(zL, oL) || !project->ElevationAt(zR, oR)) {
                out.message = fpSectionMessage("Errore strato progetto sezione", sec.name, sec.progressive);
                return out;
            }
        }
        cur.PL = fpPlaced(o, n, oL, zL);
        cur.PR = fpPlaced(o, n, oR, zR);
        cur.QL = fpPlaced(o, n, -sec.road.LeftSlopeEdge, sec.axisLevel);
        cur.QR = fpPlaced(o, n, sec.road.RightSlopeEdge, sec.axisLevel);
        // Strict comparisons keep a ground point that lies exactly at the road's end from doubling
        // the end point. The left chain ends at the road and the right one begins there, and
        // section after section must keep that order for fpStitch to pair the points.
        for (const TRpoint2D &g : sec.ground)
            if (g.x < oL)
                cur.left.push_back(fpPlaced(o, n, g.x, g.y));
        cur.left.push_back(cur.PL);
        cur.right.push_back(cur.PR);
        for (const TRpoint2D &g : sec.ground)
            if (g.x > oR)
                cur.right.push_back(fpPlaced(o, n, g.x, g.y));
        if (K == 0) {
            out.notMounted = true;
            out.message = drawing::TranslateText(QStringLiteral("Errore  Sezione non montata"));
            return out;
        }
        cur.EL = cur.PL;
        cur.ER = cur.PR;
        if (structure) {
            // The side faces reach 1.5 below the platform edge for a viaduct and 6 above it for a
            // tunnel.
            const double dz = K == kKindViaduct ? -1.5 : 6.0;
            cur.EL = {cur.QL.x, cur.QL.y, cur.QL.z + dz};
            cur.ER = {cur.QR.x, cur.QR.y, cur.QR.z + dz};
        }
        // Sections closer than this, or out of order, get no faces between them but are no error
        // here; the current one still becomes the start of the next stretch.
        if (r > 0 && cur.p - prev.p > 0.001) {
            // The kind of the current section alone picks the layer and the closing face, also
            // where a plain road meets a structure.
            const int sideLayer = structure ? kModelPlatformLayer : kModelSlopeLayer;
            out.items.push_back(fpFace({prev.EL, prev.QL, cur.QL, cur.EL}, sideLayer));
            out.items.push_back(fpFace({prev.ER, prev.QR, cur.QR, cur.ER}, sideLayer));
            // Joins the two outer corners: the underside of a viaduct or the top of a tunnel.
            if (structure)
                out.items.push_back(fpFace({prev.EL, prev.ER, cur.ER, cur.EL}, kModelPlatformLayer));
            out.items.push_back(fpFace({prev.O, prev.QL, cur.QL, cur.O}, kModelPlatformLayer));
            out.items.push_back(fpFace({prev.O, prev.QR, cur.QR, cur.O}, kModelPlatformLayer));
            fpStitch(out.items, prev.left, cur.left);
            fpStitch(out.items, prev.right, cur.right);
        }
        prev = std::move(cur);
    }
    out.complete = true;
    return out;
}

} // namespace sections
