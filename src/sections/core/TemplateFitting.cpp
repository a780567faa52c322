/*
 * Works out the levels, edges and wall sizes of a road template laid on a section, and turns them
 * into lists of drawing items. The fitting's methods read template values by text key and combine
 * them with the section's road data. The part drawers take the fitting as const, ask it for levels
 * and for the sides in fill or cut, and return their own list, empty when the part does not apply.
 * Most drawers work in positive distances from the axis and apply the side's sign only when a
 * point is made. The generated layer and the backfill outlines must be set beforehand, or the
 * service blocks and the backfill stay undrawn.
 */
#include "sections/core/TemplateFitting.h"

#include "foundation/core/ListSezione.h"

#include <cmath>

namespace sections {

namespace {

const char *side(bool left, const char *leftKey, const char *rightKey)
{
    return left ? leftKey : rightKey;
}

// Text that does not parse as a number counts as offset 0, so the block is still drawn, at its
// reference position.
double blockOffset(const TRoadTemplate &t, const char *key)
{
    bool ok = false;
    const double v = ParseTemplateNumber(t.Text(key), &ok);
    return ok ? v : 0.0;
}

TDrawItem symbolItem(const QString &name, double x, double y)
{
    TDrawItem d;
    d.kind = TDrawKind::Symbol;
    d.text = name;
    d.x1 = x;
    d.y1 = y;
    d.layer = kTemplateBlockLayer;
    return d;
}

} // namespace

// The test is on half the width, so the drop applies to medians wider than 0.02. With a project
// level of 100 and a median height of 0.2 the carriageways start from 99.8.
double TTemplateFitting::CarriagewayAxisLevel() const
{
    return MedianHalfWidth() > 0.01 ? projectAxisLevel - tpl.Value("HMARCSPARTIT@") : projectAxisLevel;
}

// The gutter counts only when the sidewalk itself is wider than 0.01; its flag alone adds nothing.
// A sidewalk of 1.5 with a gutter of 0.3 gives 1.8.
double TTemplateFitting::SidewalkWidth(bool left) const
{
    double a = tpl.Value(side(left, "MARCIAPIEDESX@", "MARCIAPIEDEDX@"));
    if (a > 0.01 && tpl.Flag(side(left, "MARC_CUNETTA_FLAGSX", "MARC_CUNETTA_FLAGDX")))
        a += tpl.Value("MARC_CUNETTA_B");
    return a;
}

// A distance from the axis, not a signed offset. It is summed from template widths plus the side's
// widening, whereas pavedEdge takes its distance from the road data.
double TTemplateFitting::platformEdge(bool left) const
{
    return tpl.Value(side(left, "CARREGGIATASX", "CARREGGIATADX")) + tpl.Value(side(left, "BANCHINASX@", "BANCHINADX@"))
           + SidewalkWidth(left) + (left ? road.LeftWidening : road.RightWidening) + MedianHalfWidth();
}

// The sign of x is ignored. The level stays flat across the median and where the section has no
// road; beyond that the crossfall is added, so a negative one falls outwards. From 100, with a
// half median of 1 and a crossfall of -0.025, the level at distance 5 is 100 - 4 x 0.025 = 99.9.
double TTemplateFitting::surfaceLevelAt(bool left, double x) const
{
    const double l0 = CarriagewayAxisLevel();
    if (!road.Exists)
        return l0;
    const double m = MedianHalfWidth();
    double d = std::fabs(x);
    if (m > d)
        return l0;
    const double inner = platformEdge(left) - SidewalkWidth(left);
    // Unless the flag lets the sidewalk follow the crossfall, the slope stops at its road-side
    // edge, gutter included. With that edge at 5, a point at 6.8 gets the level of 5.
    if (!tpl.Flag("FLAGMARCPEND@") && d > inner)
        d = inner;
    return l0 + std::fabs(d - m) * (left ? road.LeftCrossfall : road.RightCrossfall);
}

// Kind 1 is fill on both sides, 2 is fill on the left and cut on the right, 3 the reverse, 4 cut
// on both. Any other kind is neither, so InFill and InCut can both be false.
bool TTemplateFitting::InFill(bool left) const
{
    const int k = road.SectionKind;
    return left ? (k == 1 || k == 2) : (k == 1 || k == 3);
}

bool TTemplateFitting::InCut(bool left) const
{
    const int k = road.SectionKind;
    return left ? (k == 3 || k == 4) : (k == 2 || k == 4);
}

// Adds up only the sides in fill, and gives 0 when the improvement value is under 0.01. Widths may
// come with either sign: for kind 2, -4 and 5 give 4 here and 5 in CutImprovementWidth.
double TTemplateFitting::FillImprovementWidth(double leftWidth, double rightWidth) const
{
    if (tpl.Value("RILBONIFICA") < 0.01)
        return 0.0;
    return (InFill(true) ? std::fabs(leftWidth) : 0.0) + (InFill(false) ? std::fabs(rightWidth) : 0.0);
}

double TTemplateFitting::CutImprovementWidth(double leftWidth, double rightWidth) const
{
    if (tpl.Value("TRINCBONIFICA") < 0.01)
        return 0.0;
    return (InCut(true) ? std::fabs(leftWidth) : 0.0) + (InCut(false) ? std::fabs(rightWidth) : 0.0);
}

TWallGeometry TTemplateFitting::WallGeometry(bool left) const
{
    TWallGeometry g;
    g.height = left ? road.LeftWallHeight : road.RightWallHeight;
    const double h = g.height;
    if (InFill(left)) {
        g.depth = tpl.Value("HTMURO");
        g.leanConcrete = tpl.Value("RILHMAGRO");
        g.third = tpl.Value("RILlARGDRENO");
        g.headThickness = tpl.Value("RILMUROTESTA@");
        g.baseThickness = tpl.Value("RILCPENDESTRMURO@@") * h + g.headThickness;
        g.footingWidth = tpl.Value("RILBSCARPAMURO@") + g.baseThickness + tpl.Value("RILB1SCARPAMURO@");
        g.footingHeight = tpl.Value("RILHFONDAZIONE@");
    } else if (InCut(left)) {
        g.leanConcrete = tpl.Value("TRINCHMAGRO");
        g.third = tpl.Value("TRINCB1SCARPAMURO@");
        g.headThickness = tpl.Value("TRINCSPESMUROTESTA@");
        g.baseThickness = tpl.Value("TRINCPENDESTRMURO@") * h + g.headThickness;
        g.footingWidth = tpl.Value("TRINCBSCARPAMURO@") + g.baseThickness + tpl.Value("TRINCB1SCARPAMURO@");
        g.footingHeight = tpl.Value("TRINCHFONDAZIONE@");
    } else {
        // A side neither in fill nor in cut returns its height alone, with every other dimension
        // at 0.
        return g;
    }
    // The sloping face is the hypotenuse of the height and the extra thickness at the base: 4 and
    // 0.4 give about 4.02.
    g.backFace = std::sqrt((g.baseThickness - g.headThickness) * (g.baseThickness - g.headThickness) + h * h);
    return g;
}

// The post grows from outerX in the direction of `towards`, and 0 counts as +1. With outerX 2 and
// -1 the face is at 1.95 and the bulges reach 1.90.
void AddGuardRail(std::vector<TDrawItem> &items, double outerX, double y0, int towards)
{
    const double dir = towards < 0 ? -1.0 : 1.0;
    const double face = outerX + 0.05 * dir;
    TDrawItem post;
    post.kind = TDrawKind::Polygon;
    post.layer = kTemplateLineLayer;
    post.points = {{outerX, y0}, {face, y0}, {face, y0 + 0.5}, {outerX, y0 + 0.5}};
    items.push_back(post);
    // Each bulge is a half circle of radius 0.05 given by its top, middle and bottom points. The
    // upper one spans 0.50 to 0.40 above y0 and the lower one 0.37 to 0.27.
    for (const double top : {y0 + 0.5, y0 + 0.5 - 0.13}) {
        TDrawItem arc;
        arc.kind = TDrawKind::Arc3;
        arc.layer = kTemplateLineLayer;
        arc.x1 = face;
        arc.y1 = top;
        arc.x2 = face + 0.05 * dir;
        arc.y2 = top - 0.05;
        arc.x3 = face;
        arc.y3 = top - 0.10;
        items.push_back(arc);
    }
}

// Draws nothing for a half width under 0.05, although CarriagewayAxisLevel already lowers the
// carriageways above 0.01.
std::vector<TDrawItem> DrawMedian(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    const double h = f.MedianHalfWidth();
    const double y0 = f.projectAxisLevel;
    if (h < 0.05)
        return items;
    const QString block = f.tpl.Text("BLK_SPARTITRAFFICO");
    if (!block.trimmed().isEmpty())
        items.push_back(symbolItem(block, blockOffset(f.tpl, "BLK_SPARTITRAFFICO@@OFFSET@@"), y0));
    const int type = static_cast<int>(f.tpl.Value("TIPOSPARTITRAFFICO@"));
    // Type 1 sets one rail near each edge of the median, type 2 sets two back to back on the axis;
    // both face outwards. With a half width of 1, type 1 puts the posts at 0.85 to 0.90 and the
    // bulges out to 0.95.
    if (type == 1 || type == 2) {
        const double x0 = type == 1 ? h - 0.15 : 0.0;
        AddGuardRail(items, x0, y0, +1);
        AddGuardRail(items, -x0, y0, -1);
    }
    const int kind = f.road.SectionKind;
    // The box runs from the project level down past the carriageway level by its own depth: level
    // 100, median height 0.2 and depth 0.3 give a bottom at 99.5. The sum is tested so that a box
    // without height is not hatched.
    if (kind != 5 && kind != 6 && f.tpl.Value("HMARCSPARTIT@") + f.tpl.Value("HCASSONSPARTIT@") > 0.01) {
        const double c = f.CarriagewayAxisLevel();
        const double b = f.tpl.Value("HCASSONSPARTIT@");
        TDrawItem hatch;
        hatch.kind = TDrawKind::Hatch;
        hatch.layer = kTemplateOutlineLayer;
        hatch.fillLayer = kTemplateLineLayer;
        hatch.pattern = 4;
        hatch.step = f.hatchStep;
        hatch.points = {{-h, c - b}, {-h, y0}, {h, y0}, {h, c - b}};
        items.push_back(hatch);
    }
    return items;
}

std::vector<TDrawItem> DrawServiceBlocks(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    const int kind = f.road.SectionKind;
    if (kind == 0 || kind == 5 || kind == 6 || !f.generated)
        return items;
    const char *rows[][2] = {{"BLK_SOTTOSERVIZIO_1", "BLK_SOTTOSERVIZIO_1@@OFFSET@@"},
                             {"BLK_SOTTOSERVIZIO_2", "BLK_SOTTOSERVIZIO_2@@OFFSET@@"},
                             {"BLK_SOTTOSERVIZIO_3", "BLK_SOTTOSERVIZIO_3@@OFFSET@@"}};
    for (const auto &row : rows) {
        const QString name = f.tpl.Text(row[0]);
        if (name.trimmed().isEmpty())
            continue;
        const double x = blockOffset(f.tpl, row[1]);
        double y = 0.0;
        // The elevation comes first in the argument list, then the offset. A block is left out
        // where the generated layer gives no elevation at its offset.
        if (f.generated->ElevationAt(y, x))
            items.push_back(symbolItem(name, x, y));
    }
    return items;
}

} // namespace sections

// --- the part drawers ----------------------------------------------------------------------

namespace sections {

namespace {

constexpr int kAxisLineLayer = 27;
constexpr int kDrainLayer = 14;
constexpr int kBackfillLayer = 15;

using Pt = foundation::TRpoint2D;

TDrawItem lineItem(double x1, double y1, double x2, double y2, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Line;
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.layer = layer;
    return d;
}

// The points are taken by value so callers can move them in. The step defaults to a fixed 0.1, not
// to the fitting's hatchStep.
TDrawItem filled(std::vector<Pt> points, int outline = kTemplateOutlineLayer, int fill = kTemplateLineLayer, int pattern = 3,
                 double step = 0.1)
{
    TDrawItem d;
    d.kind = TDrawKind::Hatch;
    d.points = std::move(points);
    d.layer = outline;
    d.fillLayer = fill;
    d.pattern = pattern;
    d.step = step;
    return d;
}

// Offsets of a side: s = -1 on the left, +1 on the right.
double sgn(bool left)
{
    return left ? -1.0 : 1.0;
}

// Takes a positive distance on either side and supplies the signed offset itself.
double level(const TTemplateFitting &f, bool left, double d)
{
    return left ? f.LeftSurfaceLevelAt(-d) : f.RightSurfaceLevelAt(d);
}

bool marginOn(const TTemplateFitting &f, bool left)
{
    return f.tpl.Flag(left ? "FLAG_MARGINESX" : "FLAG_MARGINEDX");
}

// Gives 0 when the side has no sidewalk, so callers can add it to the surface level without a test
// of their own.
double sidewalkHeight(const TTemplateFitting &f, bool left)
{
    return f.tpl.Value(left ? "MARCIAPIEDESX@" : "MARCIAPIEDEDX@") > 0.01 ? f.tpl.Value(left ? "HMARCIAPIEDESX@" : "HMARCIAPIEDEDX@")
                                                                           : 0.0;
}

// Outer edge of the paved width (the sidewalk's, or the shoulder's) as a distance.
double pavedEdge(const TTemplateFitting &f, bool left)
{
    return std::fabs(left ? f.road.LeftPavementWidth : f.road.RightPavementWidth);
}

double platformEdgeOf(const TTemplateFitting &f, bool left)
{
    return left ? f.LeftPlatformEdge() : f.RightPlatformEdge();
}

// Both are needed: the side's wall must be switched on and be higher than 0.01.
bool wallOn(const TTemplateFitting &f, bool left)
{
    return (left ? f.road.LeftWall : f.road.RightWall) && (left ? f.road.LeftWallHeight : f.road.RightWallHeight) > 0.01;
}

// The wall's outer toe as a signed offset: negative on the left whichever sign the road data
// keeps it with.
double wallOffset(const TTemplateFitting &f, bool left)
{
    return sgn(left) * std::fabs(left ? f.road.LeftWallOffset : f.road.RightWallOffset);
}

// Viaducts (5) and tunnels (6) are excluded because their structure is drawn with its own
// sidewalks.
bool platformKinds(const TTemplateFitting &f)
{
    return f.road.SectionKind != 5 && f.road.SectionKind != 6;
}

} // namespace

std::vector<TDrawItem> DrawSidewalkGuardRails(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    if (!platformKinds(f))
        return items;
    for (const bool left : {true, false}) {
        if (!f.tpl.Flag(left ? "MARC_FLAG_PROTTETOSX" : "MARC_FLAG_PROTTETODX") || !marginOn(f, left)
            || f.tpl.Value(left ? "MARCIAPIEDESX@" : "MARCIAPIEDEDX@") <= 0.01)
            continue;
        // The rail is set 0.15 outwards from the road-side edge of the sidewalk with its gutter,
        // and faces the axis. A paved edge at 6.8 and a width of 1.8 give an edge at 5.0, a post
        // from 5.15 to 5.10 and bulges reaching 5.05.
        const double inner = pavedEdge(f, left) - f.SidewalkWidth(left);
        const double x = inner + 0.15;
        AddGuardRail(items, sgn(left) * x, level(f, left, inner) + sidewalkHeight(f, left), left ? +1 : -1);
    }
    return items;
}

std::vector<TDrawItem> DrawPlatform(const TTemplateFitting &f, bool preview)
{
    std::vector<TDrawItem> items;
    // The preview mark and axis line come before the test on the kind, so they appear for viaducts
    // and tunnels too.
    if (preview) {
        const double apex = f.projectAxisLevel;
        TDrawItem mark;
        mark.kind = TDrawKind::Solid;
        mark.layer = kTemplateLineLayer;
        // The tip is repeated because the solid is given as four points; the shape is a triangle
        // pointing down at the axis level.
        mark.points = {{-0.2, apex + 0.2}, {0.2, apex + 0.2}, {0.0, apex}, {0.0, apex}};
        items.push_back(mark);
        items.push_back(lineItem(0.0, apex, 0.0, apex + 1.0, kAxisLineLayer));
    }
    if (!platformKinds(f))
        return items;
    for (TDrawItem &d : DrawSidewalkGuardRails(f))
        items.push_back(std::move(d));
    for (TDrawItem &d : DrawMedian(f))
        items.push_back(std::move(d));
    const double m = f.MedianHalfWidth() > 0.01 ? f.MedianHalfWidth() : 0.0;
    for (const bool left : {true, false}) {
        const double inner = pavedEdge(f, left) - f.SidewalkWidth(left);
        // There is no carriageway to draw when the sidewalk starts at or inside the edge of the
        // median.
        if (inner <= m)
            continue;
        const double s = sgn(left);
        items.push_back(lineItem(s * m, level(f, left, m), s * inner, level(f, left, inner), kTemplateOutlineLayer));
        double depth = 0.0;
        // The depths accumulate, so each line is the underside of its course, parallel to the
        // surface. Courses of 0.04 and 0.06 give lines at 0.04 and 0.10; one of 0.001 or less is
        // skipped and leaves the depth unchanged.
        for (const char *key : {"HUSURA@", "HBINDER@", "HBASE@", "HMISTOCEME@"}) {
            const double t = f.tpl.Value(key);
            if (t <= 0.001)
                continue;
            depth += t;
            items.push_back(lineItem(s * m, level(f, left, m) - depth, s * inner, level(f, left, inner) - depth, kTemplateLineLayer));
        }
    }
    // The right side comes first here, unlike the other loops over the sides, and this fixes the
    // order of the items returned.
    for (const bool left : {false, true}) {
        const double width = f.tpl.Value(left ? "MARCIAPIEDESX@" : "MARCIAPIEDEDX@");
        if (width <= 0.01)
            continue;
        const double s = sgn(left);
        const double outer = pavedEdge(f, left);
        // The gutter, when there is one, lies on the road side of the sidewalk: from the inner
        // edge of the sidewalk with its gutter to the kerb.
        const double gutterStart = outer - f.SidewalkWidth(left);
        // The difference is the gutter width alone, 0 without one. A paved edge at 6.8, total
        // width 1.8 and sidewalk 1.5 give a gutter from 5.0 to 5.3.
        const double gutter = f.SidewalkWidth(left) - width;
        const double inner = gutterStart + gutter;
        // The level is taken once, at the road edge, so the sidewalk's top and bottom are drawn
        // horizontal whatever the crossfall flag says.
        const double surface = level(f, left, gutterStart);
        const double top = surface + sidewalkHeight(f, left);
        // Measured down from the road surface by the box depth and back up by the side's own
        // value: 0.5 and 0.1 put the bottom 0.4 below the surface.
        const double bottom = surface - f.tpl.Value("HCASSON@") + f.tpl.Value(left ? "HFONDOMARCIAPIEDESX@" : "HFONDOMARCIAPIEDEDX@");
        TDrawItem outline;
        outline.kind = TDrawKind::Polygon;
        outline.layer = kTemplateOutlineLayer;
        outline.points = {{s * outer, top}, {s * inner, top}, {s * inner, bottom}, {s * outer, bottom}};
        items.push_back(outline);
        items.push_back(lineItem(s * outer, top, s * inner, bottom, kTemplateLineLayer));
        items.push_back(lineItem(s * inner, top, s * outer, bottom, kTemplateLineLayer));
        if (gutter > 0.01) {
            // From the formation at the kerb back to the road edge, up to the road surface, down
            // the bottom slope to the foot of the kerb, up its face to the head and across the
            // head to the sidewalk top.
            const double head = f.tpl.Value("MARC_CUNETTA_B1");
            const double foot = f.tpl.Value("MARC_CUNETTA_B2");
            const double slope = f.tpl.Value("MARC_CUNETTA_phB");
            // Here d runs outwards from the road edge of the gutter, while y is an absolute level.
            // A gutter of 0.3 with foot 0.05 and slope 0.1 is 0.025 below the surface at the foot
            // of the kerb.
            const auto at = [&](double d, double y) { return Pt{s * (gutterStart + d), y}; };
            items.push_back(filled({at(gutter, bottom), at(0, bottom), at(0, surface),
                                    at(gutter - foot, surface - slope * (gutter - foot)), at(gutter - head, top), at(gutter, top)}));
        }
        const QString block = f.tpl.Text(left ? "BLK_MARCIAPIEDESX" : "BLK_MARCIAPIEDEDX");
        if (!block.trimmed().isEmpty()) {
            // The block's offset is added after the side's sign, so a positive value moves the
            // block to the right on both sides, which on the left means towards the axis.
            TDrawItem d = symbolItem(block, s * outer + blockOffset(f.tpl, left ? "BLK_MARCIAPIEDESX@@OFFSET@@" : "BLK_MARCIAPIEDEDX@@OFFSET@@"), top);
            d.layer = kTemplateLineLayer;
            items.push_back(d);
        }
    }
    return items;
}

// Traces the section outwards from the platform edge: across the channel, over the outer lip, then
// down to the foundation and back under the edge. `u` is the running distance, so the order of the
// steps matters.
std::vector<TDrawItem> DrawCutGutter(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    const double h = f.tpl.Value("HCUNETTA@"), b1 = f.tpl.Value("B1CUNETTA@"), b2 = f.tpl.Value("B2CUNETTA@"),
                 b3 = f.tpl.Value("B3CUNETTA@"), wall = f.tpl.Value("SCUNETTA@");
    if (h < 0.01 || b1 + b2 + b3 < 0.01)
        return items;
    for (const bool left : {true, false}) {
        if (!f.InCut(left))
            continue;
        const double s = sgn(left);
        const double edge = platformEdgeOf(f, left);
        const double y0 = level(f, left, edge) + sidewalkHeight(f, left);
        const double foundation = level(f, left, edge) - f.tpl.Value("HCASSON@") + f.tpl.Value("HFCUNETTA@");
        std::vector<Pt> pts;
        double u = edge;
        pts.push_back({s * u, y0});
        // The inner wall exists only with a flat bottom; otherwise the slope starts right at the
        // platform edge and the channel is a V. From edge 6 with wall 0.1 and widths 0.5, 0.4 and
        // 0.3, the points fall at 6.1, 6.6, 7.0, 7.3 and 7.4.
        if (b2 > 0.01) {
            u += wall;
            pts.push_back({s * u, y0});
        }
        u += b1;
        pts.push_back({s * u, y0 - h});
        u += b2;
        pts.push_back({s * u, y0 - h});
        u += b3;
        pts.push_back({s * u, y0 + f.tpl.Value("HSTESTACUNETTA@")});
        u += wall;
        pts.push_back({s * u, y0 + f.tpl.Value("HSTESTACUNETTA@")});
        pts.push_back({s * u, foundation});
        pts.push_back({s * edge, foundation});
        items.push_back(filled(std::move(pts)));
    }
    return items;
}

std::vector<TDrawItem> DrawEmbankmentGutter(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    const double b = f.tpl.Value("LARGCUNETTARIL@"), p = f.tpl.Value("PENDCUNETTARIL@"), h = f.tpl.Value("SPESSCUNETTARIL@");
    if (b < 0.01 || h < 0.01)
        return items;
    for (const bool left : {true, false}) {
        if (!f.InFill(left) || !marginOn(f, left) || !f.tpl.Flag(left ? "FLAGCUNETTARILSX@" : "FLAGCUNETTARILDX@"))
            continue;
        const double s = sgn(left);
        const double e = platformEdgeOf(f, left);
        const double yT = level(f, left, e) + sidewalkHeight(f, left);
        const double foot = f.tpl.Value("PIEDECUNETTARIL@");
        const auto at = [&](double d, double y) { return Pt{s * (e + d), y}; };
        items.push_back(filled({at(0, yT - h), at(b, yT - h - p * b), at(b, yT), at(b - f.tpl.Value("TESTACUNETTARIL@"), yT),
                                at(b - foot, yT - p * (b - foot)), at(0, yT)}));
    }
    return items;
}

// Distances run from the outer toe towards the axis, and z is the top of the footing. The stem's
// inner face is vertical and its outer face leans.
std::vector<TDrawItem> DrawEmbankmentWall(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    for (const bool left : {true, false}) {
        if (!f.InFill(left) || !wallOn(f, left))
            continue;
        const double w = wallOffset(f, left);
        const double z = left ? f.road.LeftWallLevel : f.road.RightWallLevel;
        const double hw = left ? f.road.LeftWallHeight : f.road.RightWallHeight;
        const double in = -sgn(left); // inwards, towards the axis
        const double S = f.tpl.Value("RILMUROTESTA@"), P = f.tpl.Value("RILCPENDESTRMURO@@"), B = f.tpl.Value("RILBSCARPAMURO@"),
                     B1 = f.tpl.Value("RILB1SCARPAMURO@"), hf = f.tpl.Value("RILHFONDAZIONE@");
        // The footing width, equal to WallGeometry's for a fill side. With S 0.3, P 0.1, height 4,
        // B 0.5 and B1 0.4 it is 1.6; the stem covers 0.5 to 1.2 at its base and 0.9 to 1.2 at its
        // head.
        const double F = S + P * hw + B + B1;
        const auto at = [&](double d, double y) { return Pt{w + in * d, y}; };
        items.push_back(filled({at(0, z), at(0, z - hf), at(F, z - hf), at(F, z), at(F - B1, z), at(F - B1, z + hw),
                                at(F - B1 - S, z + hw), at(B, z)}));
        // The drain against the stem's back face, on the fill side, its top notched by the
        // guard ditch.
        const double bd = f.tpl.Value("RILlARGDRENO");
        if (bd > 0.01) {
            const double back = F - B1, hc = f.tpl.Value("RILCHFOSSOMURO");
            items.push_back(filled({at(back, z), at(back + bd, z), at(back + bd, z + hw - hc), at(back, z + hw)}, kDrainLayer,
                                   kDrainLayer, 4));
        }
    }
    return items;
}

// Mirrors the fill wall: the vertical face is on the ground side, at B1, and B projects towards
// the road. Criterion 3 is left to DrawGabions, so a side gets one or the other.
std::vector<TDrawItem> DrawCutWall(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    for (const bool left : {true, false}) {
        if (!f.InCut(left) || !wallOn(f, left)
            || static_cast<int>(f.tpl.Value(left ? "CRITERIOTRINCEASX@" : "CRITERIOTRINCEADX@")) == 3)
            continue;
        const double w = wallOffset(f, left);
        const double z = left ? f.road.LeftWallLevel : f.road.RightWallLevel;
        const double hw = left ? f.road.LeftWallHeight : f.road.RightWallHeight;
        const double in = -sgn(left);
        const double S = f.tpl.Value("TRINCSPESMUROTESTA@"), P = f.tpl.Value("TRINCPENDESTRMURO@"),
                     B = f.tpl.Value("TRINCBSCARPAMURO@"), B1 = f.tpl.Value("TRINCB1SCARPAMURO@"),
                     hf = f.tpl.Value("TRINCHFONDAZIONE@");
        const double F = S + P * hw + B + B1;
        const double edge = platformEdgeOf(f, left);
        // The level of the cut gutter's outer lip, as in DrawCutGutter. The road face rises
        // vertically to here and leans back only above it, so the wall meets the gutter flush.
        const double shoulder = level(f, left, edge) + sidewalkHeight(f, left) + f.tpl.Value("HSTESTACUNETTA@");
        const auto at = [&](double d, double y) { return Pt{w + in * d, y}; };
        items.push_back(filled({at(0, z), at(0, z - hf), at(F, z - hf), at(F, z), at(S + P * hw + B1, z),
                                at(S + P * hw + B1, shoulder), at(S + B1, z + hw), at(B1, z + hw), at(B1, z)}));
        // The drain behind the stem, over the footing's projection B1, its top notched by the
        // guard ditch.
        if (B1 > 0.01) {
            const double hc = f.tpl.Value("TRINCHFOSSOMURO");
            items.push_back(filled({at(B1, z), at(0, z), at(0, z + hw - hc), at(B1, z + hw)}, kDrainLayer, kDrainLayer, 4));
        }
    }
    return items;
}

std::vector<TDrawItem> DrawGabions(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    for (const bool left : {true, false}) {
        if (!f.InCut(left) || !wallOn(f, left)
            || static_cast<int>(f.tpl.Value(left ? "CRITERIOTRINCEASX@" : "CRITERIOTRINCEADX@")) != 3)
            continue;
        const double w = wallOffset(f, left);
        const double z = left ? f.road.LeftWallLevel : f.road.RightWallLevel;
        const double hmax = f.tpl.Value(left ? "HMAXTRINCEASX@" : "HMAXTRINCEADX@");
        // At least one step, which keeps the division below valid; the value is rounded, so 2.6
        // gives 3 steps.
        const int n = std::max(1, static_cast<int>(std::lround(f.tpl.Value(left ? "NUMGRADONIMUROTRINCSX@" : "NUMGRADONIMUROTRINCDX@"))));
        const double step = hmax / n;
        const double in = -sgn(left);
        // The base is as wide as the full height, and the steps are cut on the road side while the
        // outer face stays vertical. Height 3 in 3 steps gives widths of 3, 2 and 1, each 1 high.
        // The height drawn is the template's; the road data's wall height only decides whether
        // there is a wall.
        std::vector<Pt> pts = {{w, z}, {w + in * hmax, z}};
        for (int k = 1; k <= n; ++k) {
            pts.push_back({w + in * (hmax - (k - 1) * step), z + k * step});
            pts.push_back({w + in * (hmax - k * step), z + k * step});
        }
        items.push_back(filled(std::move(pts)));
    }
    return items;
}

// Draws the stored outlines as they are, index 0 for the left, and computes no geometry. Fewer
// than three points enclose no area and are skipped.
std::vector<TDrawItem> DrawBackfill(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    if (f.tpl.Value("PENDSCAVOMUROTRINC@") <= 0.1)
        return items;
    for (const bool left : {true, false}) {
        const auto &outline = f.backfill[left ? 0 : 1];
        if (!f.InCut(left) || !wallOn(f, left) || outline.size() < 3)
            continue;
        items.push_back(filled(outline, kTemplateOutlineLayer, kBackfillLayer, 5));
    }
    return items;
}

// The post's outer face stands at the middle of the berm and the rail faces the axis: edge 6.8 and
// berm 1 give 7.3. Its foot takes the level of the platform edge plus the sidewalk height.
std::vector<TDrawItem> DrawBermGuardRail(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    for (const bool left : {true, false}) {
        const double berm = f.tpl.Value(left ? "ARGINELLOSX@" : "ARGINELLODX@");
        if (!f.InFill(left) || !marginOn(f, left) || berm < 0.1)
            continue;
        const double edge = platformEdgeOf(f, left);
        AddGuardRail(items, sgn(left) * (edge + berm / 2.0), level(f, left, edge) + sidewalkHeight(f, left), left ? +1 : -1);
    }
    return items;
}

} // namespace sections
