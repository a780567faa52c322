/*
 * Builds the drawing items of viaduct decks and tunnels from a fitted road template. Coordinates
 * are those of the section: x is 0 at the axis and negative to the left, while edges and widths
 * are kept as positive distances and negated when a left point is placed. Both drawings work on a
 * copy of the fitting whose template is handed to TStructureValues, then add the median, the guard
 * rails and the slab outline in that order. The tunnel goes on with walls and a flat or arched
 * roof. A section of another kind gives an empty list.
 */
#include "sections/core/StructureDrawing.h"

#include "drawing/core/NRPTraduci.h"
#include "sections/core/SectionGenerator.h"

#include <cmath>
#include <numbers>

namespace sections {

namespace {

TDrawItem deckLine(double x1, double y1, double x2, double y2, int layer)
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

// The prefix is read as Latin-1 and the text is 0.2 high with three decimals. The type goes
// unchanged into dimensionKind.
TDrawItem deckDimension(double x1, double y1, double x2, double y2, const char *prefix, int type)
{
    TDrawItem d;
    d.kind = TDrawKind::Dimension;
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.text = QString::fromLatin1(prefix);
    d.size = 0.2;
    d.decimals = 3;
    d.dimensionKind = type;
    d.layer = kTemplateLineLayer;
    return d;
}

// The arc is given by three points on it; the tunnel passes the left end, the crown and the right
// end.
TDrawItem deckArc(double x1, double y1, double x2, double y2, double x3, double y3, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Arc3;
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.x3 = x3;
    d.y3 = y3;
    d.layer = layer;
    return d;
}

// For points left of the axis deckOutline passes the distance, not the negative x: the level at le
// belongs to the point at -le.
double levelL(const TTemplateFitting &f, double x)
{
    return f.LeftSurfaceLevelAt(x);
}

double levelR(const TTemplateFitting &f, double x)
{
    return f.RightSurfaceLevelAt(x);
}

// A width of 0.01 or less counts as no sidewalk. Returning exactly 0 lets the outline use le - wl
// without a special case.
double sidewalkOf(const TTemplateFitting &f, bool left)
{
    const double w = f.tpl.Value(left ? "MARCIAPIEDESX@" : "MARCIAPIEDEDX@");
    return w > 0.01 ? w : 0.0;
}

// The outline of the deck (or of a tunnel's floor slab) of thickness `thickness` under the
// top of the wearing course, and the wearing course's lines.
void deckOutline(const TTemplateFitting &f, double thickness, std::vector<TDrawItem> &items)
{
    const double le = f.LeftPlatformEdge();
    const double re = f.RightPlatformEdge();
    const double m = f.MedianHalfWidth();
    const double wear = f.tpl.Value("HUSURA@");
    const double wl = sidewalkOf(f, true);
    const double wr = sidewalkOf(f, false);
    const double hl = f.tpl.Value("HMARCIAPIEDESX@");
    const double hr = f.tpl.Value("HMARCIAPIEDEDX@");

    TDrawItem deck;
    deck.kind = TDrawKind::Hatch;
    deck.layer = kTemplateOutlineLayer;
    deck.fillLayer = kTemplateLineLayer;
    deck.pattern = 2;
    deck.step = 0.1;
    auto &p = deck.points;
    // The points run from the lower left corner over the top to the lower right corner, and this
    // order must be kept for the hatch to have a proper border. With a surface level of 10, 0.1 of
    // wear and a thickness of 1.2 the corner lies at 8.7.
    p.push_back({-le, levelL(f, le) - wear - thickness});
    // The sidewalk adds its outer and inner top corners. Without one, the next point falls on -le
    // and the side simply rises to the underside of the wearing course.
    if (wl > 0.0) {
        p.push_back({-le, levelL(f, le) + hl});
        p.push_back({-(le - wl), levelL(f, le - wl) + hl});
    }
    p.push_back({-(le - wl), levelL(f, le - wl) - wear});
    p.push_back({-m, levelL(f, m) - wear});
    // A median stands up as a block between -m and m. When it is 0.01 or narrower the point at -m
    // alone marks the axis, and the outline goes on to the right side.
    if (m > 0.01) {
        const double hm = f.tpl.Value("HMARCSPARTIT@");
        p.push_back({-m, levelL(f, m) + hm});
        p.push_back({m, levelR(f, m) + hm});
        p.push_back({m, levelR(f, m) - wear});
    }
    p.push_back({re - wr, levelR(f, re - wr) - wear});
    if (wr > 0.0) {
        p.push_back({re - wr, levelR(f, re - wr) + hr});
        p.push_back({re, levelR(f, re) + hr});
    }
    p.push_back({re, levelR(f, re) - wear - thickness});
    items.push_back(deck);

    // The top of the wearing course is drawn as two lines, interrupted at the median and ending at
    // the sidewalks.
    items.push_back(deckLine(-(le - wl), levelL(f, le - wl), -m, levelL(f, m), kTemplateLineLayer));
    items.push_back(deckLine(m, levelR(f, m), re - wr, levelR(f, re - wr), kTemplateLineLayer));
}

// The second list is taken by value, so its items can be moved out without touching a list the
// caller keeps.
void appendAll(std::vector<TDrawItem> &items, std::vector<TDrawItem> more)
{
    for (TDrawItem &d : more)
        items.push_back(std::move(d));
}

} // namespace

std::vector<TDrawItem> DrawDeckGuardRails(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    for (const bool left : {true, false}) {
        const double w = f.tpl.Value(left ? "MARCIAPIEDESX@" : "MARCIAPIEDEDX@");
        // The post stands 0.1 inside the sidewalk, so a narrower one has no room for it.
        if (w < 0.1)
            continue;
        const double edge = left ? f.LeftPlatformEdge() : f.RightPlatformEdge();
        // Measured from the sidewalk's edge on the road side: a platform edge at 6.0 with a
        // sidewalk of 1.5 puts the post at 4.6.
        const double post = edge - w + 0.1;
        const double top = (left ? levelL(f, post) : levelR(f, post))
                           + f.tpl.Value(left ? "HMARCIAPIEDESX@" : "HMARCIAPIEDEDX@");
        AddGuardRail(items, left ? -post : post, top, left ? +1 : -1);
    }
    return items;
}

std::vector<TDrawItem> DrawViaduct(const TTemplateFitting &f)
{
    std::vector<TDrawItem> items;
    if (f.road.SectionKind != kKindViaduct)
        return items;
    // The deck's block stands on the template's own platform.
    const QString block = f.tpl.Text("BLK_IMPALCATO");
    if (!block.trimmed().isEmpty()) {
        bool ok = false;
        double o = ParseTemplateNumber(f.tpl.Text("BLK_IMPALCATO@@OFFSET@@"), &ok);
        // A missing or unreadable offset places the block on the axis.
        if (!ok)
            o = 0.0;
        const double le = f.LeftPlatformEdge();
        const double re = f.RightPlatformEdge();
        TDrawItem d;
        d.kind = TDrawKind::Symbol;
        d.text = block;
        d.x1 = o;
        d.y1 = levelR(f, o) - f.tpl.Value("HUSURA@") - f.tpl.Value("HSEZIONEIMPALCATO");
        // The block is tilted along the line joining the two platform edges, in radians. Levels of
        // 10.0 left and 9.8 right over a width of 10 give about -0.02.
        d.rotation = std::atan2(levelR(f, re) - levelL(f, le), le + re);
        d.layer = kDeckBlockLayer;
        items.push_back(d);
    }
    TTemplateFitting g = f;
    // Declared after g, so it is destroyed before the template it refers to. It needs a name: a
    // temporary would be gone before the items below are drawn.
    const TStructureValues substitution(g.tpl, false);
    appendAll(items, DrawMedian(g));
    appendAll(items, DrawDeckGuardRails(g));
    deckOutline(g, g.tpl.Value("HSEZIONEIMPALCATO"), items);
    return items;
}

std::vector<TDrawItem> DrawTunnel(const TTemplateFitting &f, QString *problem)
{
    std::vector<TDrawItem> items;
    if (f.road.SectionKind != kKindTunnel)
        return items;
    TTemplateFitting g = f;
    const TStructureValues substitution(g.tpl, true);
    appendAll(items, DrawMedian(g));
    appendAll(items, DrawDeckGuardRails(g));
    // The lining thickness also serves as the thickness of the floor slab.
    const double t = g.tpl.Value("GALL_H_RIVESTIMENTO");
    deckOutline(g, t, items);

    const double le = g.LeftPlatformEdge();
    const double re = g.RightPlatformEdge();
    const double wear = g.tpl.Value("HUSURA@");
    const double axis = levelL(g, 0.0);
    const double yc = axis + g.tpl.Value("HSEZIONEGALLERIA");
    // Same sum as the lower corners in deckOutline, so the walls start level with the underside of
    // the slab.
    const double y1 = levelL(g, le) - wear - t;
    const double y2 = levelR(g, re) - wear - t;
    const int in = kTemplateLineLayer;
    const int lining = kTunnelLiningLayer;
    // Rectangular tunnel: the inner faces stop at yc, the outer ones lie t further out and up, and
    // two short lines close the wall feet.
    if (g.tpl.Flag("GALL_FLAG_SEZRETTANGOLARE")) {
        items.push_back(deckLine(-le, y1, -le, yc, in));
        items.push_back(deckLine(-le, yc, re, yc, in));
        items.push_back(deckLine(re, yc, re, y2, in));
        items.push_back(deckLine(-le - t, y1, -le - t, yc + t, lining));
        items.push_back(deckLine(-le - t, yc + t, re + t, yc + t, lining));
        items.push_back(deckLine(re + t, yc + t, re + t, y2, lining));
        items.push_back(deckLine(-le, y1, -le - t, y1, lining));
        items.push_back(deckLine(re, y2, re + t, y2, lining));
        items.push_back(deckDimension(0.0, axis, 0.0, yc, " H =", 2));
        return items;
    }
    // The roof is a half circle across the full width, so its radius fixes where the walls end.
    // Edges at 5 and 5 with a height of 7 above the axis give r = 5 and walls ending 2 above it.
    const double r = (le + re) / 2.0;
    const double ys = yc - r;
    // A height of 4 with the same edges would put the wall tops 1 below the axis level. The
    // message is set if the caller gave a place for it, and the items drawn so far are returned
    // without walls or roof.
    if (ys - axis <= 0.01) {
        if (problem)
            *problem = drawing::TranslateText(QStringLiteral("Altezza inferiore alla semicarreggiata !"));
        return items;
    }
    // The centre moves off the axis when the sides differ: edges at 4 and 6 give mid = 1 and r =
    // 5, so the arc spans -4 to 6.
    const double mid = (re - le) / 2.0;
    // Horizontal and vertical reach of the arc point at 45 degrees, where the radius dimension
    // ends.
    const double c45 = r * std::numbers::sqrt2 / 2.0;
    items.push_back(deckLine(-le, y1, -le, ys, in));
    items.push_back(deckLine(re, y2, re, ys, in));
    items.push_back(deckArc(-le, ys, mid, ys + r, re, ys, in));
    const double x45 = mid + c45;
    items.push_back(deckDimension(mid, ys, x45, ys + c45, " R = ", 2));
    items.push_back(deckDimension(mid, ys, re, ys, " R ", -2));
    items.push_back(deckDimension(x45, x45 < 0.0 ? levelL(g, x45) : levelR(g, x45), x45, yc, " H = ", 2));
    items.push_back(deckLine(-le - t, y1, -le - t, ys, lining));
    items.push_back(deckLine(re + t, y2, re + t, ys, lining));
    // The outer arc shares the centre of the inner one with radius r + t, so the lining has the
    // same thickness all round.
    items.push_back(deckArc(-le - t, ys, mid, ys + r + t, re + t, ys, lining));
    items.push_back(deckLine(-le, y1, -le - t, y1, lining));
    items.push_back(deckLine(re, y2, re + t, y2, lining));
    return items;
}

} // namespace sections
