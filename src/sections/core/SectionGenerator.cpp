/*
 * Builds the cross profile of a road from template values and the ground line, and derives from it
 * the data of its retaining walls. The axis level is compared with the ground to choose between
 * fill, cut, viaduct and tunnel; then the right and the left side are generated outwards from the
 * axis into one sorted layer. The sides share a scratch line for the slope, the road record that
 * collects edges and walls, and a text report of what went wrong. Ground and road data must be set
 * before generating, except in preview mode, which supplies its own flat ground. Wall records come
 * last because they read the finished layer and the road record.
 */
#include "sections/core/SectionGenerator.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>

namespace sections {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Size of the scratch line. A slope with ten benches fills points 0 to 20, and the shift for a cut
// and the ditch write a few more behind its end, so the size must stay above their sum.
constexpr int kSlopeLinePoints = 100;

const char *bySide(int side, const char *leftKey, const char *rightKey)
{
    return side == kSideLeft ? leftKey : rightKey;
}

QString genText(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Generation works with distances from the axis, positive on both sides; stored offsets are
// negative on the left. A distance of 5 on the left becomes -5, and applying the function again
// gives the distance back.
double signedFor(int side, double u)
{
    return side == kSideLeft ? -u : u;
}

} // namespace

// Puts the sidewalk values of the structure in place of the ordinary ones for as long as this
// object lives, so that code reading the ordinary keys works unchanged for viaducts and tunnels.
// The whole template is saved first, and any other change made to it in the meantime is undone
// too.
TStructureValues::TStructureValues(TRoadTemplate &t, bool tunnel)
    : m_tpl(t)
    , m_saved(t)
{
    // In each pair the first key is overwritten with the value of the second. The tunnel table
    // replaces the BANCHINA widths as well.
    static const char *const viaduct[][2] = {{"MARCIAPIEDESX@", "VIAD_MARCIAPIEDESX"},
                                             {"MARCIAPIEDEDX@", "VIAD_MARCIAPIEDEDX"},
                                             {"HMARCIAPIEDESX@", "VIAD_HMARCIAPIEDESX"},
                                             {"HMARCIAPIEDEDX@", "VIAD_HMARCIAPIEDEDX"}};
    static const char *const gallery[][2] = {{"MARCIAPIEDESX@", "GALL_MARCIAPIEDESX"},
                                             {"MARCIAPIEDEDX@", "GALL_MARCIAPIEDEDX"},
                                             {"HMARCIAPIEDESX@", "GALL_HMARCIAPIEDESX"},
                                             {"HMARCIAPIEDEDX@", "GALL_HMARCIAPIEDEDX"},
                                             {"BANCHINASX@", "GALL_BANCHINASX"},
                                             {"BANCHINADX@", "GALL_BANCHINADX"}};
    if (tunnel) {
        for (const auto &pair : gallery)
            t.SetValue(pair[0], t.Value(pair[1]));
    } else {
        for (const auto &pair : viaduct)
            t.SetValue(pair[0], t.Value(pair[1]));
    }
    t.SetValue("FLAGMARCPEND@", 1.0);
}

// Restoring in the destructor covers each way out of the function that holds the object.
TStructureValues::~TStructureValues()
{
    m_tpl = m_saved;
}


// The layer sorts itself, so points may be added in any order, and item 1 is then the leftmost
// point and the last item the rightmost; the wall code depends on this. As it also rejects
// duplicates, vertical steps are drawn with a sideways move of 1e-5.
TSectionGenerator::TSectionGenerator()
    : m_slopeLine(kSlopeLinePoints)
{
    m_generatedLayer.setAutoSort(true);
    m_generatedLayer.setRejectDuplicates(true);
    generated = &m_generatedLayer;
    // The preview ground is flat at level 100, and the preview axis levels in this code are chosen
    // relative to that figure.
    for (const double x : {-2500.0, 2500.0}) {
        foundation::TSectionPoint p;
        p.name = QStringLiteral("1");
        p.progressive = x;
        p.elevation = 100.0;
        m_previewGround.AddItem(p);
    }
}

// Only the pointer to the ground is kept, so the list must outlive the generation. The road record
// is replaced as a whole, including results left by an earlier run.
void TSectionGenerator::SetMountContext(const foundation::TlistSezione *ground, const TSectionRoadData &roadData,
                                        double axisLevel)
{
    m_ground = ground;
    road = roadData;
    projectAxisLevel = axisLevel;
}

void TSectionGenerator::SetPreviewContext()
{
    if (!previewMode)
        return;
    TSectionRoadData r;
    r.Exists = true;
    // With ASINO@ both sides get the same crossfall of -0.025; without it the left one has the
    // opposite sign.
    r.LeftCrossfall = tpl.Flag("ASINO@") ? -0.025 : 0.025;
    r.RightCrossfall = -0.025;
    r.LeftVerge = true;
    r.RightVerge = true;
    SetMountContext(&m_previewGround, r, projectAxisLevel);
}

// Picks an axis level that makes ClassifySection arrive at the kind shown on the page. With a
// minimum tunnel depth of 20, the cut page uses 90: 10 below the ground, and so too shallow for a
// tunnel. The fill page stays below the viaduct height in the same way.
void TSectionGenerator::SetPreviewAxisLevel(EPreviewPage page)
{
    if (!previewMode)
        return;
    switch (page) {
    case EPreviewPage::Cut:
        projectAxisLevel = 100.0 - tpl.Value("QUOTAGALLERIAMINIMA") / 2.0;
        break;
    case EPreviewPage::Viaduct:
        projectAxisLevel = 100000000.0;
        break;
    case EPreviewPage::Tunnel:
        projectAxisLevel = 0.0;
        break;
    case EPreviewPage::Fill:
        projectAxisLevel = 100.0 + tpl.Value("QUOTAVIADOTTOMINIMA") / 2.0;
        break;
    }
}

void TSectionGenerator::addLine(const QString &translated)
{
    m_report += translated + kCrLf;
}

// Runs the whole generation. On failure the kind is set to none and the report tells why, but
// points added before the failure stay in the layer, so the return value has to be checked before
// the layer is used.
bool TSectionGenerator::GenerateSection()
{
    // Set before the check so that the early return leaves this message behind; a valid template
    // number clears it again.
    m_report = genText("Numero sezione non valido");
    if (templateNumber < 1)
        return false;
    m_report.clear();
    m_generatedLayer.ClearAll();
    // Has to come before the classification, which reads the ground and the road data that this
    // sets in preview mode.
    SetPreviewContext();
    road.SectionKind = static_cast<std::uint8_t>(ClassifySection());
    if (!tpl.Flag("FLAG_ALLCURVA")) {
        road.LeftWidening = 0.0;
        road.RightWidening = 0.0;
    }
    const bool ok = GenerateByKind(road.SectionKind);
    if (!ok)
        road.SectionKind = kKindNone;
    return ok;
}

// A sidewalk counts from a width above 0.01; its height plays no part. While a TStructureValues
// object lives, this sees the structure's width.
bool TSectionGenerator::sidewalkExists(int side) const
{
    return tpl.Value(bySide(side, "MARCIAPIEDESX@", "MARCIAPIEDEDX@")) > 0.01;
}

// Chooses the kind from the height of each platform edge above the ground: zero or more means
// fill, less means cut. Returns none, with a line in the report, when there is no ground or it
// does not reach far enough.
int TSectionGenerator::ClassifySection()
{
    if (!m_ground) {
        // Written as it stands: this line is not translated.
        m_report = QStringLiteral("Strato terreno non definito") + kCrLf;
        return kKindNone;
    }
    m_report.clear();
    const bool marginRight = tpl.Flag("FLAG_MARGINEDX");
    const bool marginLeft = tpl.Flag("FLAG_MARGINESX");

    // Height of the platform edge of a side above the ground just beyond its berm and gutter;
    // false when the ground does not reach that far.
    auto heightAbove = [&](int side, double &d) {
        const bool left = side == kSideLeft;
        const double gutter = tpl.Flag(bySide(side, "FLAGCUNETTARILSX@", "FLAGCUNETTARILDX@"))
                                  ? tpl.Value("LARGCUNETTARIL@")
                                  : 0.0;
        const double edge = left ? LeftPlatformEdge() : RightPlatformEdge();
        // The ground is read at the outer end of berm and gutter, since the slope would start
        // there and not at the platform edge.
        const double x = edge + tpl.Value(bySide(side, "ARGINELLOSX@", "ARGINELLODX@")) + gutter;
        double zg = 0.0;
        if (!m_ground->ElevationAt(zg, signedFor(side, x)))
            return false;
        d = (left ? LeftSurfaceLevelAt(edge) : RightSurfaceLevelAt(edge)) - zg;
        if (sidewalkExists(side))
            d += tpl.Value(bySide(side, "HMARCIAPIEDESX@", "HMARCIAPIEDEDX@"));
        return true;
    };

    // A side without a margin is not measured and keeps the value 1, which counts as fill.
    double dR = 1.0;
    double dL = 1.0;
    bool reached = true;
    // Both sides are tested so that the report names every side whose ground is too short.
    if (marginRight && !heightAbove(kSideRight, dR)) {
        addLine(genText("Fascia terreno a destra della sezione insufficiente"));
        reached = false;
    }
    if (marginLeft && !heightAbove(kSideLeft, dL)) {
        addLine(genText("Fascia terreno a sinistra della sezione insufficiente"));
        reached = false;
    }
    if (!reached)
        return kKindNone;

    // Fill on both sides is the starting value. For example, dL = 2 and dR = -1 make a cut on the
    // right only.
    int kind = kKindFillBoth;
    if (dL >= 0.0 && dR < 0.0)
        kind = kKindCutRight;
    else if (dL < 0.0 && dR >= 0.0)
        kind = kKindCutLeft;
    else if (dL < 0.0 && dR < 0.0)
        kind = kKindCutBoth;
    // Structures are considered only when both heights were really measured. One side beyond the
    // limit is enough, and the tunnel is tested last, so it wins when the sides disagree: with
    // limits of 20 and 30, dL = 25 and dR = -35 give a tunnel.
    if (marginLeft && marginRight) {
        const double viaduct = tpl.Value("QUOTAVIADOTTOMINIMA");
        const double tunnel = tpl.Value("QUOTAGALLERIAMINIMA");
        if (viaduct <= dL || viaduct <= dR)
            kind = kKindViaduct;
        if (dL <= -tunnel || dR <= -tunnel)
            kind = kKindTunnel;
    }
    if (previewMode && (!marginLeft || !marginRight))
        kind = kKindFillBoth;
    return kind;
}

// Takes the level before the offset, and the offset as a distance from the axis. The layer drops a
// point whose offset it already holds, so the first one added there stays.
void TSectionGenerator::AddProjectPoint(int side, double elevation, double offset)
{
    foundation::TSectionPoint p;
    p.progressive = signedFor(side, offset);
    p.elevation = elevation;
    m_generatedLayer.AddItem(p);
}

double TSectionGenerator::levelAt(int side, double u) const
{
    return side == kSideLeft ? LeftSurfaceLevelAt(u) : RightSurfaceLevelAt(u);
}

// Adds the bottom of the pavement box from the axis to the outer edge of the sidewalk, with u as
// the running distance. The levels follow the road surface, lowered by the box depth. Both sides
// add a point at the axis, and the layer keeps one of them.
void TSectionGenerator::platformPart(int side)
{
    const double box = tpl.Value("HCASSON@");
    const double m = MedianHalfWidth();
    const double hf = sidewalkExists(side) ? tpl.Value(bySide(side, "HFONDOMARCIAPIEDESX@", "HFONDOMARCIAPIEDEDX@"))
                                           : 0.0;
    double u = 0.0;
    // The median has a box depth of its own. With an axis level of 100, a half width of 1 and
    // depths of 0.4 and 0.6, the points are 99.6 at 0 and at 1, then 99.4 at 1.00001. That last
    // small move makes the step a separate point.
    if (m > 0.01) {
        const double l0 = CarriagewayAxisLevel();
        const double z = l0 - tpl.Value("HCASSONSPARTIT@");
        AddProjectPoint(side, z, 0.0);
        AddProjectPoint(side, z, m);
        AddProjectPoint(side, l0 - box, m + 1e-5);
        u = m;
    } else {
        AddProjectPoint(side, CarriagewayAxisLevel() - box, 0.0);
    }
    // Widening is added to the carriageway, so shoulder and sidewalk move outwards with it.
    u += tpl.Value(bySide(side, "CARREGGIATASX", "CARREGGIATADX"))
         + (side == kSideLeft ? road.LeftWidening : road.RightWidening);
    double z = levelAt(side, u) - box;
    AddProjectPoint(side, z, u);
    u += tpl.Value(bySide(side, "BANCHINASX@", "BANCHINADX@"));
    z = levelAt(side, u) - box;
    AddProjectPoint(side, z, u);
    if (hf > 0.01)
        AddProjectPoint(side, z + hf, u + 1e-5);
    u += SidewalkWidth(side == kSideLeft);
    z = levelAt(side, u) - box;
    (side == kSideLeft ? road.LeftPavementWidth : road.RightPavementWidth) = u;
    AddProjectPoint(side, z + hf, u);
}

// Generates one side in fill: platform, gutter and berm, slope, then a wall or a ditch at its
// foot. Returns false for a slope that is not positive or for ground that is too narrow; a slope
// that merely misses the ground is reported and generation goes on.
bool TSectionGenerator::GenerateEmbankmentSide(int side)
{
    using foundation::TRpoint;
    const bool left = side == kSideLeft;
    addLine(genText("GENERAZIONE RILEVATO") + QStringLiteral(" :"));
    // Both slopes are checked whichever side runs: a template with one bad slope is wrong.
    if (tpl.Value("SCARPARILEVATOSX@") <= 1e-6) {
        addLine(genText("Pend. scarpata Sx rilevato errata"));
        return false;
    }
    if (tpl.Value("SCARPARILEVATODX@") <= 1e-6) {
        addLine(genText("Pend. scarpata Dx rilevato errata"));
        return false;
    }
    const double t = tpl.Value(bySide(side, "SCARPARILEVATOSX@", "SCARPARILEVATODX@"));
    const int criterion = static_cast<int>(tpl.Value(bySide(side, "CRITERIORILEVATOSX@", "CRITERIORILEVATODX@")));
    const bool margin = tpl.Flag(bySide(side, "FLAG_MARGINESX", "FLAG_MARGINEDX"));

    double gutterB = 0.0;
    double gutterH = 0.0;
    double gutterD = 0.0;
    if (margin && tpl.Flag(bySide(side, "FLAGCUNETTARILSX@", "FLAGCUNETTARILDX@"))
        && tpl.Value("LARGCUNETTARIL@") > 0.01) {
        gutterB = tpl.Value("LARGCUNETTARIL@");
        gutterH = tpl.Value("SPESSCUNETTARIL@");
        // Depth of the gutter's bottom at its outer end: the fall across the width plus the
        // thickness. A width of 0.5, a fall of 0.1 and a thickness of 0.1 give 0.15.
        gutterD = tpl.Value("PENDCUNETTARIL@") * gutterB + gutterH;
    }

    if (previewMode) {
        // The axis is lifted 3 above the preview ground plus the tallest slope limit, and with
        // benches by at least two bench heights. Limits of 4 at a slope of 0.5 give 105. Both
        // sides' values go in, so the right and the left run arrive at the same level.
        double level = std::max(tpl.Value("HMAXRILEVATOSX@") * tpl.Value("SCARPARILEVATOSX@"),
                                tpl.Value("HMAXRILEVATODX@") * tpl.Value("SCARPARILEVATODX@"));
        if (tpl.Flag("FLAGBANCARILEVATOSX@") || tpl.Flag("FLAGBANCARILEVATODX@"))
            level = std::max(level, 2.0 * tpl.Value("HBANCARILEVATO@"));
        projectAxisLevel = 103.0 + level;
    }

    platformPart(side);

    const double edge = left ? LeftPlatformEdge() : RightPlatformEdge();
    // The small move outwards lets the rise from the box bottom to the surface be stored beside
    // the point at the platform edge.
    double u = edge + 1e-5;
    const double zt = levelAt(side, edge)
                      + (sidewalkExists(side) ? tpl.Value(bySide(side, "HMARCIAPIEDESX@", "HMARCIAPIEDEDX@")) : 0.0);
    AddProjectPoint(side, zt - gutterH, u);
    double &slopeEdge = left ? road.LeftSlopeEdge : road.RightSlopeEdge;
    // Without a margin the side ends at the platform edge, and no slope, wall or ditch follows.
    if (!margin) {
        slopeEdge = u;
        return true;
    }
    if (gutterD > 0.01) {
        u += gutterB;
        AddProjectPoint(side, zt - gutterD, u);
        AddProjectPoint(side, zt, u + 1e-10);
    }
    u += tpl.Value(bySide(side, "ARGINELLOSX@", "ARGINELLODX@"));
    AddProjectPoint(side, zt, u);
    slopeEdge = u;

    // The slope, outwards from the berm's edge: one stretch, or ten stretches each followed by
    // a level bench.
    auto &p = m_slopeLine;
    // The scratch line is shared by both sides and by cuts, so it is cleared of the points of an
    // earlier run.
    std::fill(p.begin(), p.end(), TRpoint{});
    p[0] = TRpoint{u, zt, 0.0};
    // t is the fall per unit of distance outwards; the length of 3 only serves to give the stretch
    // its direction and slope.
    p[1] = TRpoint{u + 3.0, zt - 3.0 * t, 0.0};
    int n = 1;
    const double benchWidth = tpl.Value("LBANCARILEVATO@");
    const double benchHeight = tpl.Value("HBANCARILEVATO@");
    if (tpl.Flag(bySide(side, "FLAGBANCARILEVATOSX@", "FLAGBANCARILEVATODX@")) && benchWidth > 0.01
        && benchHeight > 0.01 && t > 0.001) {
        n = 20;
        // Odd points end a sloping stretch and even points end a bench. From (10, 100) with a
        // bench height of 5, t = 0.5 and a bench width of 2, the line goes to (20, 95), (22, 95)
        // and (32, 90).
        for (int i = 1; i <= 10; ++i) {
            const TRpoint a = p[static_cast<std::size_t>(2 * i - 2)];
            p[static_cast<std::size_t>(2 * i - 1)] = TRpoint{a.x + benchHeight / t, a.y - benchHeight, 0.0};
            const TRpoint b = p[static_cast<std::size_t>(2 * i - 1)];
            p[static_cast<std::size_t>(2 * i)] = TRpoint{b.x + benchWidth, b.y, 0.0};
        }
    }

    // The ground uses signed offsets, so the line is mirrored for the intersection on the left and
    // turned back into distances afterwards.
    for (int i = 0; i <= n; ++i)
        p[static_cast<std::size_t>(i)].x = signedFor(side, p[static_cast<std::size_t>(i)].x);
    int k = 1;
    // Missing ground is treated like ground that is too narrow. From here on p[k] is taken as the
    // foot of the slope.
    const int met = m_ground ? m_ground->IntersectPolyline(p, n, k) : -1;
    for (int i = 0; i <= n; ++i)
        p[static_cast<std::size_t>(i)].x = std::fabs(p[static_cast<std::size_t>(i)].x);
    if (met == -1) {
        addLine(left ? genText("Fascia sinistra terreno troppo stretta") : genText("Fascia destra terreno troppo stretta"));
        return false;
    }
    if (met == 1)
        addLine(left ? genText("La scarpa sinistra non interseca il terreno")
                     : genText("La scarpa destra non interseca il terreno"));

    bool wall = false;
    // A wall is considered only when the slope ends in its first stretch, so a slope that has gone
    // past its first bench keeps its shape.
    if (t > 1e-6 && k == 1) {
        const double h0 = p[0].y - p[1].y;
        const double hmax = tpl.Value(bySide(side, "HMAXRILEVATOSX@", "HMAXRILEVATODX@"));
        // Criterion 1 limits the width of the slope: with t = 0.5 and hmax = 8, a drop of 6 would
        // need a width of 12, so the slope stops at 8, after falling 4.
        if (criterion == 1 && h0 > hmax * t) {
            p[1] = TRpoint{p[0].x + hmax, p[0].y - hmax * t, 0.0};
            wall = true;
        } else if (criterion == 2 && h0 > hmax) {
            // Criterion 2 limits the height left to the wall: with t = 0.5, a drop of 6 and hmax =
            // 2, the slope takes the upper 4 over a width of 8 and the wall the last 2.
            p[1] = TRpoint{p[0].x + (h0 - hmax) / t, p[0].y - (h0 - hmax), 0.0};
            wall = true;
        }
    }
    if (wall) {
        double zg = 0.0;
        // The ground is not null here, because missing ground has already returned with met = -1.
        if (!m_ground->ElevationAt(zg, signedFor(side, p[1].x))) {
            addLine(genText("Scavo verticale muro : Fascia terreno insufficiente "));
            return false;
        }
        p[2] = TRpoint{p[1].x + 1e-5, zg, 0.0};
        k = 2;
        // The wall goes HTMURO below the ground. With its top at 96, ground at 94 and HTMURO = 1,
        // the height is 3 and the base level 93; level plus height gives back the top, which
        // BuildEmbankmentWallData uses.
        const double height = tpl.Value("HTMURO") + (p[1].y - zg);
        (left ? road.LeftWallHeight : road.RightWallHeight) = height;
        (left ? road.LeftWallLevel : road.RightWallLevel) = zg - tpl.Value("HTMURO");
        (left ? road.LeftWallOffset : road.RightWallOffset) = p[1].x + tpl.Value("RILMUROTESTA@")
                                                              + tpl.Value("RILCPENDESTRMURO@@") * height
                                                              + tpl.Value("RILlARGDRENO")
                                                              + tpl.Value("RILBSCARPAMURO@");
        (left ? road.LeftWall : road.RightWall) = true;
    }

    int last = k;
    // The ditch belongs to the foot of an open slope, so a wall excludes it.
    if (!wall && tpl.Flag(bySide(side, "FLAGFOSSORILEVSX@", "FLAGFOSSORILEVDX@"))) {
        const double b1 = tpl.Value("RILEVFOSSOB1@");
        const double b2 = tpl.Value("RILEVFOSSOB2@");
        const double p1 = tpl.Value("RILEVFOSSOP1@");
        const double p2 = tpl.Value("RILEVFOSSOP2@");
        const TRpoint pk = p[static_cast<std::size_t>(k)];
        // Inner bank, flat bottom, then a point one unit further out that gives the outer bank its
        // slope; the real end is where that bank meets the ground.
        const TRpoint q1{pk.x + b1, pk.y - b1 * p1, 0.0};
        const TRpoint q2{q1.x + b2, q1.y, 0.0};
        const TRpoint q3{q2.x + 1.0, q2.y + p2, 0.0};
        double x = 0.0;
        double z = 0.0;
        // If the outer bank finds no ground, the ditch is left out with a line in the report and
        // the side still succeeds.
        if (m_ground->IntersectLine(x, z, signedFor(side, q2.x), q2.y, signedFor(side, q3.x), q3.y) == 0) {
            p[static_cast<std::size_t>(k) + 1] = q1;
            p[static_cast<std::size_t>(k) + 2] = q2;
            p[static_cast<std::size_t>(k) + 3] = TRpoint{std::fabs(x), z, 0.0};
            last = k + 3;
        } else {
            addLine(genText("Fosso con dimensioni / pendenze non congruenti"));
        }
    }
    // Starts at 1 because p[0], the edge of the berm, is already in the layer.
    for (int i = 1; i <= last; ++i)
        AddProjectPoint(side, p[static_cast<std::size_t>(i)].y, p[static_cast<std::size_t>(i)].x);
    return true;
}

// Fills the scratch line with a slope rising outwards from distance u and level z, and returns the
// intersection result: 0 for ground met, 1 for not met, -1 for ground missing or too narrow. It
// overwrites whatever the line held, so points still needed must be stored first. Failures are
// only reported, because the caller may answer them with a wall.
int TSectionGenerator::buildCutSlope(int side, double u, double z, int &k)
{
    using foundation::TRpoint;
    const bool left = side == kSideLeft;
    const double t = tpl.Value(bySide(side, "SCARPATRINCEASX@", "SCARPATRINCEADX@"));
    auto &p = m_slopeLine;
    std::fill(p.begin(), p.end(), TRpoint{});
    p[0] = TRpoint{u, z, 0.0};
    p[1] = TRpoint{u + 3.0, z + 3.0 * t, 0.0};
    int n = 1;
    const double benchWidth = tpl.Value("LBANCATRINCEA@");
    const double benchHeight = tpl.Value("HBANCATRINCEA@");
    if (tpl.Flag(bySide(side, "FLAGBANCATRINCEASX@", "FLAGBANCATRINCEADX@")) && benchWidth > 0.01
        && benchHeight > 0.01 && t > 0.001) {
        n = 20;
        for (std::size_t i = 1; i <= 10; ++i) {
            p[2 * i - 1] = TRpoint{p[2 * i - 2].x + benchHeight / t, p[2 * i - 2].y + benchHeight, 0.0};
            p[2 * i] = TRpoint{p[2 * i - 1].x + benchWidth, p[2 * i - 1].y, 0.0};
        }
    }
    for (int i = 0; i <= n; ++i)
        p[static_cast<std::size_t>(i)].x = signedFor(side, p[static_cast<std::size_t>(i)].x);
    k = 1;
    const int met = m_ground ? m_ground->IntersectPolyline(p, n, k) : -1;
    // Callers read p[k] as the end of the slope, so k is kept from pointing at its start.
    if (k < 1)
        k = 1;
    for (int i = 0; i <= n; ++i)
        p[static_cast<std::size_t>(i)].x = std::fabs(p[static_cast<std::size_t>(i)].x);
    if (met == -1)
        addLine(left ? genText("Fascia sinistra terreno troppo stretta") : genText("Fascia destra terreno troppo stretta"));
    else if (met == 1)
        addLine(left ? genText("La scarpa sinistra non interseca il terreno")
                     : genText("La scarpa destra non interseca il terreno"));
    return met;
}

// Generates one side in cut: platform, gutter, then an open slope or a wall with or without a
// slope above it, and finally the ditch and the excavation behind the wall. It fails for a slope
// that is practically zero or negative, or when the line of the wall's back finds too little
// ground; an open slope that misses the ground gets a wall instead.
bool TSectionGenerator::GenerateCutSide(int side)
{
    using foundation::TRpoint;
    const bool left = side == kSideLeft;
    addLine(genText("GENERAZIONE TRINCEA") + QStringLiteral(" :"));
    // Both slopes are checked whichever side runs, as for the fill; the right one's message
    // keeps the spelling its users know.
    if (tpl.Value("SCARPATRINCEASX@") < 1e-6) {
        addLine(genText("Pend. scarpata Sx trincea errata"));
        return false;
    }
    if (tpl.Value("SCARPATRINCEADX@") < 1e-6) {
        addLine(genText("Pend. scarpata DSx trincea errata"));
        return false;
    }
    const double hmax = tpl.Value(bySide(side, "HMAXTRINCEASX@", "HMAXTRINCEADX@"));
    const int criterion = static_cast<int>(tpl.Value(bySide(side, "CRITERIOTRINCEASX@", "CRITERIOTRINCEADX@")));

    if (previewMode) {
        // Mirrors the fill's preview level: 3 below the ground plus the deepest slope limit, the
        // same for both sides.
        double depth = std::max(tpl.Value("HMAXTRINCEADX@") * tpl.Value("SCARPATRINCEADX@"),
                                tpl.Value("HMAXTRINCEASX@") * tpl.Value("SCARPATRINCEASX@"));
        if (tpl.Flag("FLAGBANCATRINCEASX@") || tpl.Flag("FLAGBANCATRINCEADX@"))
            depth = std::max(depth, 2.0 * tpl.Value("HBANCATRINCEA@"));
        projectAxisLevel = 97.0 - depth;
    }

    platformPart(side);

    const double edge = left ? LeftPlatformEdge() : RightPlatformEdge();
    // Level of the box bottom at the platform edge, from which the gutter and the wall are set
    // out.
    const double zb = levelAt(side, edge) - tpl.Value("HCASSON@");
    double u = edge;
    if (tpl.Value("HCUNETTA@") > 0.01) {
        const double hf = tpl.Value("HFCUNETTA@") > 0.01 ? tpl.Value("HFCUNETTA@") : 0.0;
        if (hf > 0.0)
            AddProjectPoint(side, zb + hf, u + 1e-5);
        const double wallThickness = tpl.Value("SCUNETTA@");
        // A thickness of 0.1 with widths of 0.3, 0.5 and 0 gives 0.9, and the second wall added
        // below makes it 1.0.
        double width = wallThickness + tpl.Value("B1CUNETTA@") + tpl.Value("B2CUNETTA@") + tpl.Value("B3CUNETTA@");
        // A gutter "alla francese" (no B2) has no inner wall.
        if (tpl.Value("B2CUNETTA@") > 0.01)
            width += wallThickness;
        u += width;
        AddProjectPoint(side, zb + hf, u);
    }
    // z0: the foot of a wall; zs: where the slope starts, on the gutter's outer shoulder.
    const double z0 = tpl.Value("HFCUNETTA@") > 0.01 ? zb + tpl.Value("HFCUNETTA@") : zb;
    const double sidewalkHeight =
        sidewalkExists(side) ? tpl.Value(bySide(side, "HMARCIAPIEDESX@", "HMARCIAPIEDEDX@")) : 0.0;
    const double zs = levelAt(side, edge) + sidewalkHeight + tpl.Value("HSTESTACUNETTA@");
    double &slopeEdge = left ? road.LeftSlopeEdge : road.RightSlopeEdge;
    // Provisional: with a wall, the slope edge moves to the top of the wall's back.
    slopeEdge = u;

    auto &p = m_slopeLine;
    int k = 1;
    // A first slope is drawn as if there were no wall, because its width and height decide whether
    // one is needed.
    const int met = buildCutSlope(side, u, zs, k);
    const TRpoint start = p[0];

    // Whether a wall stands at the foot, and the share of the cut's height it takes. A share
    // the template leaves unset is the whole height.
    bool wall = false;
    double share = 1.0;
    if (criterion == 1) {
        // The template gives the share in percent. Above 95 it counts as the whole height, which
        // leaves no slope above the wall.
        share = tpl.Value(bySide(side, "RAPPHMUROSX@", "RAPPHMURODX@")) / 100.0;
        if (share > 0.95)
            share = 1.0;
        // Without any ground met there is no footprint to test.
        if (met != -1) {
            const double footprint = p[static_cast<std::size_t>(k)].x - start.x;
            // Criterion 1 limits the width of the cut. With no share given, the excess width sets
            // it: a width of 20 against a limit of 15 gives (20 - 15) / 20 = 0.25.
            if (footprint > hmax) {
                wall = true;
                if (share < 0.01)
                    share = (footprint - hmax) / footprint;
            }
        }
        if (share < 0.01)
            share = 1.0;
    } else if (criterion == 2 || criterion == 3) {
        // Criteria 2 and 3 limit the height of the open slope instead.
        if (met != -1 && p[static_cast<std::size_t>(k)].y - start.y > hmax)
            wall = true;
    }
    // A slope that finds no ground gets a wall whatever the criterion says.
    if (met != 0)
        wall = true;

    bool wallStored = false;
    if (wall) {
        const bool gabions = criterion == 3;
        const double head = tpl.Value("TRINCSPESMUROTESTA@");
        const double batter = tpl.Value("TRINCPENDESTRMURO@");
        const double footing = tpl.Value("TRINCB1SCARPAMURO@");
        // Foot of the line followed by the wall's back. For gabions, hmax serves as the width at
        // the base as well as the height.
        const double xb = gabions ? start.x + hmax : start.x + head + footing;
        const double xr = xb + 3.0 * batter;
        double xc = 0.0;
        double zc = 0.0;
        // The wall's back is followed upwards, leaning outwards by the batter, to find the ground
        // level zc behind it. That level bounds the height the wall would need.
        const int back = m_ground ? m_ground->IntersectLine(xc, zc, signedFor(side, xb), z0, signedFor(side, xr), z0 + 3.0)
                                  : -1;
        if (back == -1) {
            addLine(left ? genText("Muro trincea:Fascia sinistra terreno troppo stretta")
                         : genText("Muro trincea: Fascia destra terreno troppo stretta"));
            return false;
        }
        // A back line that misses the ground is only reported; the level it returned is still
        // used.
        if (back == 1)
            addLine(left ? genText("Muro trincea:La scarpa sinistra non interseca il terreno")
                         : genText("Muro trincea:La scarpa destra non interseca il terreno"));
        double zt = 0.0;
        if (criterion == 2 || criterion == 3) {
            // A fixed height: the top stays there, and a slope goes on above it when the back
            // of the wall meets the ground higher up.
            zt = z0 + hmax;
            // With the foot at 100, ground at 106 and hmax = 4, the top is at 104 and the share 4
            // / 6, so a slope follows above. With ground at 103 the share is 1, but the top stays
            // at 104.
            share = zc - z0 > hmax ? hmax / (zc - z0) : 1.0;
        } else {
            zt = z0 + (zc - z0) * share;
        }
        // The battered face needs more width the higher the wall is, so the position can be set
        // only once the top is known.
        p[1] = gabions ? TRpoint{start.x + hmax, z0, 0.0}
                       : TRpoint{start.x + head + batter * (zt - z0) + footing, z0, 0.0};
        p[2] = TRpoint{p[1].x + 1e-5, zt, 0.0};
        k = 2;
        (left ? road.LeftWallHeight : road.RightWallHeight) = zt - z0;
        (left ? road.LeftWallLevel : road.RightWallLevel) = z0;
        (left ? road.LeftWallOffset : road.RightWallOffset) = p[2].x;
        slopeEdge = p[2].x;
        // The wall's points go into the layer now, because drawing the slope above it reuses the
        // scratch line. wallStored tells cutBackfill that they are already there.
        if (share < 0.96) {
            AddProjectPoint(side, p[1].y, p[1].x);
            AddProjectPoint(side, p[2].y, p[2].x);
            wallStored = true;
            // The slope above a wall that does not take the whole height; with no ground at
            // all beyond the wall the line ends on the wall's top rather than in the air.
            if (buildCutSlope(side, p[2].x, zt, k) == -1)
                k = 0;
        }
        (left ? road.LeftWall : road.RightWall) = true;
    } else {
        // The line rises from the gutter to the slope's start.
        for (int i = k; i >= 0; --i)
            p[static_cast<std::size_t>(i) + 1] = p[static_cast<std::size_t>(i)];
        // The gutter's or platform's last point lies at the same distance but lower, so the start
        // of the slope is moved by 1e-5 to be kept as a point of its own.
        p[1] = TRpoint{start.x + 1e-5, zs, 0.0};
        ++k;
    }

    // Unlike the ditch of a fill, this one is also made beside a wall: it starts from the last
    // point of the line, which is the wall's top when k is 0.
    if (tpl.Flag(bySide(side, "FLAGFOSSOTRINCSX@", "FLAGFOSSOTRINCDX@"))) {
        const double b0 = tpl.Value("TRINCFOSSOB0@");
        const double b1 = tpl.Value("TRINCFOSSOB1@");
        const double b2 = tpl.Value("TRINCFOSSOB2@");
        const double p1 = tpl.Value("TRINCFOSSOP1@");
        const double p2 = tpl.Value("TRINCFOSSOP2@");
        const TRpoint pk = p[static_cast<std::size_t>(k)];
        // A flat strip, the inner bank, the flat bottom and a direction point for the outer bank.
        // If that bank finds no ground the line stays without a ditch.
        const TRpoint q1{pk.x + b0, pk.y, 0.0};
        const TRpoint q2{q1.x + b1, q1.y - b1 * p1, 0.0};
        const TRpoint q3{q2.x + b2, q2.y, 0.0};
        const TRpoint q4{q3.x + 1.0, q3.y + p2, 0.0};
        double x = 0.0;
        double z = 0.0;
        if (m_ground && m_ground->IntersectLine(x, z, signedFor(side, q3.x), q3.y, signedFor(side, q4.x), q4.y) == 0) {
            const auto at = static_cast<std::size_t>(k);
            p[at + 1] = q1;
            p[at + 2] = q2;
            p[at + 3] = q3;
            p[at + 4] = TRpoint{std::fabs(x), z, 0.0};
            k += 4;
        } else {
            addLine(genText("Fosso con dimensioni / pendenze non congruenti"));
        }
    }

    // The excavation's slope is a divisor in cutBackfill, hence the lower limit. The wall flag is
    // tested with the height because GenerateByKind clears the flag but leaves the height.
    if ((left ? road.LeftWallHeight : road.RightWallHeight) > 0.01 && (left ? road.LeftWall : road.RightWall)
        && tpl.Value("PENDSCAVOMUROTRINC@") > 0.1)
        cutBackfill(side, k, wallStored);

    // p[0] is skipped, as the point the line starts from is already stored.
    for (int i = 1; i <= k; ++i)
        AddProjectPoint(side, p[static_cast<std::size_t>(i)].y, p[static_cast<std::size_t>(i)].x);
    return true;
}

// Works out the excavation behind a cut wall, keeps its outline and area, and reroutes the
// generated line along the excavation's floor and past its face. Must run after the slope and
// ditch are complete and before the line is added to the layer. If the face does not meet the
// finished surface, nothing is changed.
void TSectionGenerator::cutBackfill(int side, int &k, bool wallStored)
{
    using foundation::TRpoint;
    const bool left = side == kSideLeft;
    const double wallOffset = left ? road.LeftWallOffset : road.RightWallOffset;
    const double foot = left ? road.LeftWallLevel : road.RightWallLevel;
    const double floorEnd = wallOffset + tpl.Value("LARGSCAVOMUROTRINC@");
    // Distance the face covers while rising 10: with a slope of 2 it moves 5 outwards.
    const double run = 10.0 / tpl.Value("PENDSCAVOMUROTRINC@");
    const TRpoint w{signedFor(side, wallOffset), foot, 0.0};
    const TRpoint e0{signedFor(side, floorEnd), foot, 0.0};
    const TRpoint e1{signedFor(side, floorEnd + run), foot + 10.0, 0.0};

    // The finished surface: what is generated so far, this side's slope and the ground
    // beyond both.
    auto &p = m_slopeLine;
    foundation::TlistSezione finished;
    finished.setAutoSort(true);
    finished.setRejectDuplicates(true);
    finished.Assign(&m_generatedLayer);
    // Starts at 0 so that the start of the line is there even if the layer does not hold it; a
    // duplicate is dropped.
    for (int i = 0; i <= k; ++i) {
        foundation::TSectionPoint sp;
        sp.progressive = signedFor(side, p[static_cast<std::size_t>(i)].x);
        sp.elevation = p[static_cast<std::size_t>(i)].y;
        finished.AddItem(sp);
    }
    if (finished.count() > 0 && m_ground) {
        // The two ends are read before any ground is added, since added points change which items
        // are first and last. Ground between them has been replaced by the new profile and is left
        // out.
        foundation::TSectionPoint first;
        foundation::TSectionPoint last;
        finished.GetItem(1, first);
        finished.GetItem(finished.count(), last);
        for (int i = 1; i <= m_ground->count(); ++i) {
            foundation::TSectionPoint g;
            m_ground->GetItem(i, g);
            if (g.progressive <= first.progressive || g.progressive >= last.progressive)
                finished.AddItem(g);
        }
    }
    double cx = 0.0;
    double cz = 0.0;
    if (finished.IntersectLine(cx, cz, e0.x, e0.y, e1.x, e1.y) != 0)
        return;

    // Floor, face and the finished surface between the face and the wall's back.
    std::vector<foundation::TRpoint2D> outline;
    // The surface points below follow from left to right, so the first three must end where those
    // begin: at the face's crossing on the left side, at the wall on the right. Otherwise the
    // outline would cross itself and its area would be wrong.
    if (left)
        outline = {{w.x, w.y}, {e0.x, e0.y}, {cx, cz}};
    else
        outline = {{cx, cz}, {e0.x, e0.y}, {w.x, w.y}};
    // The small margin keeps points lying exactly at either end in the outline.
    const double lo = std::min(cx, w.x) - 1e-10;
    const double hi = std::max(cx, w.x) + 1e-10;
    for (int i = 1; i <= finished.count(); ++i) {
        foundation::TSectionPoint sp;
        finished.GetItem(i, sp);
        if (sp.progressive >= lo && sp.progressive <= hi)
            outline.push_back({sp.progressive, sp.elevation});
    }
    foundation::ArrayDinamicoRpoint polygon;
    for (const auto &o : outline)
        polygon.push_back(TRpoint{o.x, o.y, 0.0});
    (left ? road.LeftWallCutExcavation : road.RightWallCutExcavation) = foundation::PolygonArea(polygon);
    backfill[left ? 0 : 1] = std::move(outline);

    // The line now runs along the excavation's floor to its far corner. A wall that takes the
    // whole height has not stored its points yet: the floor's corner is added after the gutter.
    if (wallStored) {
        // The outermost item is the wall's top and the next one its foot. The top is removed and
        // the foot moved out to the end of the floor at the same level. The index is worked out
        // again because the removal shortens the list.
        m_generatedLayer.DeleteItem(left ? 1 : m_generatedLayer.count());
        const int outer = left ? 1 : m_generatedLayer.count();
        foundation::TSectionPoint sp;
        m_generatedLayer.GetItem(outer, sp);
        sp.progressive = e0.x;
        m_generatedLayer.SetItem(outer, sp);
    } else {
        AddProjectPoint(side, foot, floorEnd);
    }

    // The slope keeps only what lies beyond the face's crossing.
    const double beyond = std::fabs(cx);
    int j = 1;
    while (j <= k && !(p[static_cast<std::size_t>(j)].x > beyond))
        ++j;
    if (j <= k) {
        // Copied through a separate list because the source and target ranges can overlap: with j
        // = 1 the points move up by one place. With k = 4 and j = 3, two points are kept and k
        // becomes 3.
        const std::vector<TRpoint> kept(p.begin() + j, p.begin() + k + 1);
        std::copy(kept.begin(), kept.end(), p.begin() + 2);
        k = static_cast<int>(kept.size()) + 1;
    } else {
        k = 1;
    }
    // The crossing takes the place after p[0], so the caller's loop continues the line from the
    // face.
    p[1] = TRpoint{beyond, cz, 0.0};
}

// Clears the flags and areas of the previous run and then generates the given kind. The right side
// runs first, and if it fails the left one is not attempted.
bool TSectionGenerator::GenerateByKind(int kind)
{
    road.LeftVerge = tpl.Flag("FLAG_MARGINESX");
    road.RightVerge = tpl.Flag("FLAG_MARGINEDX");
    road.LeftWall = false;
    road.RightWall = false;
    road.LeftWallCutExcavation = 0.0;
    road.RightWallCutExcavation = 0.0;
    m_wallData.LeftExists = false;
    m_wallData.RightExists = false;
    m_wallData.LeftWallType = 1;
    m_wallData.RightWallType = 1;
    backfill[0].clear();
    backfill[1].clear();

    bool ok = false;
    auto runSide = [&](int side, bool cut) {
        return cut ? GenerateCutSide(side) : GenerateEmbankmentSide(side);
    };
    switch (kind) {
    case kKindNone:
        return false;
    case kKindFillBoth:
    case kKindCutRight:
    case kKindCutLeft:
    case kKindCutBoth: {
        const bool rightCut = kind == kKindCutRight || kind == kKindCutBoth;
        const bool leftCut = kind == kKindCutLeft || kind == kKindCutBoth;
        ok = runSide(kSideRight, rightCut) && runSide(kSideLeft, leftCut);
        break;
    }
    case kKindViaduct:
        ok = GenerateViaduct();
        break;
    case kKindTunnel:
        ok = GenerateTunnel();
        break;
    default:
        ok = false;
        break;
    }
    // The wall records follow whatever the sides made, even after a failure.
    BuildWallData(kind);
    return ok;
}

// Walls come only from fill and cut sides. A section cut on the right has its left side in fill,
// so each side picks its builder separately.
void TSectionGenerator::BuildWallData(int kind)
{
    if (!road.Exists || kind == kKindNone)
        return;
    const bool leftFill = kind == kKindFillBoth || kind == kKindCutRight;
    const bool rightFill = kind == kKindFillBoth || kind == kKindCutLeft;
    if (leftFill && road.LeftWallHeight > 0.01 && road.LeftWall)
        BuildEmbankmentWallData(kSideLeft);
    if (rightFill && road.RightWallHeight > 0.01 && road.RightWall)
        BuildEmbankmentWallData(kSideRight);
    const bool leftCut = kind == kKindCutLeft || kind == kKindCutBoth;
    const bool rightCut = kind == kKindCutRight || kind == kKindCutBoth;
    if (leftCut && road.LeftWallHeight > 0.01 && road.LeftWall)
        BuildCutWallData(kSideLeft);
    if (rightCut && road.RightWallHeight > 0.01 && road.RightWall)
        BuildCutWallData(kSideRight);
}

// Describes the wall of a fill in a frame of its own: distances grow inwards and levels are
// relative to the wall's top. Relies on the outermost generated point being the wall's foot, which
// holds because a fill side with a wall has no ditch.
void TSectionGenerator::BuildEmbankmentWallData(int side)
{
    const bool left = side == kSideLeft;
    const std::size_t s = left ? 0 : 1;
    const double height = left ? road.LeftWallHeight : road.RightWallHeight;
    const double top = (left ? road.LeftWallLevel : road.RightWallLevel) + height;
    const double slopeEdge = left ? road.LeftSlopeEdge : road.RightSlopeEdge;
    auto &ground = left ? m_wallData.LeftGround : m_wallData.RightGround;
    auto &count = left ? m_wallData.LeftGroundCount : m_wallData.RightGroundCount;
    bool &exists = left ? m_wallData.LeftExists : m_wallData.RightExists;

    // The frame runs inwards from the outer edge of the drain behind the wall's footing.
    const double drain = tpl.Value("RILlARGDRENO");
    foundation::TSectionPoint outer;
    m_generatedLayer.GetItem(left ? 1 : m_generatedLayer.count(), outer);
    const double r = std::fabs(outer.progressive) + drain;
    ground[0] = foundation::TRpoint{drain, 0.0, 0.0};
    double z = 0.0;
    if (!m_generatedLayer.ElevationAt(z, signedFor(side, slopeEdge))) {
        count = 2;
        return;
    }
    // With the foot at 18 and a drain of 0.5, r is 18.5, so a slope edge at 10 lies at 8.5. If the
    // edge is 4 above the wall's top, the point is (8.5, 4).
    ground[1] = foundation::TRpoint{r - slopeEdge, z - top, 0.0};
    ground[2] = foundation::TRpoint{r, z - top, 0.0};
    count = 3;

    const double head = tpl.Value("RILMUROTESTA@");
    const double footing = tpl.Value("RILHFONDAZIONE@") - tpl.Value("RILHMAGRO");
    m_wallData.HeadThickness[s] = head;
    // The wall thickens downwards by the batter: a head of 0.3, a batter of 0.1 and a height of 3
    // give 0.6 at the foot.
    m_wallData.FootThickness[s] = head + tpl.Value("RILCPENDESTRMURO@@") * height;
    m_wallData.WallHeight[s] = height;
    m_wallData.FootingHeight[s] = footing;
    m_wallData.SoilHeight[s] = tpl.Value("HTMURO") + footing;
    m_wallData.DownhillFootingWidth[s] = tpl.Value("RILBSCARPAMURO@");
    m_wallData.UphillFootingWidth[s] = tpl.Value("RILB1SCARPAMURO@");
    m_wallData.DistributedLoad[s] = tpl.Value("CARICODISTR@");

    // Layer 1 the fill above the natural ground, layer 2 the natural soil.
    const std::size_t l1 = left ? 0 : 2;
    const std::size_t l2 = l1 + 1;
    // HTMURO is the part of the wall below the ground, so a height of 3 with HTMURO = 1 leaves 2
    // of fill.
    m_wallData.LayerThickness[l1] = height - tpl.Value("HTMURO");
    m_wallData.LayerThickness[l2] = 10.0;
    const char *soils[2][5] = {{"GEOT_PESOTERR_RIL", "GEOT_ANG_ATTR_TERR_RIL", "GEOT_COES_TERR_RIL",
                                "GEOT_ANG_ATTRW_TERR_RIL", "GEOT_COESW_TERR_RIL"},
                               {"GEOT_PESOTERR_TRINC", "GEOT_ANG_ATTR_TERR_TRINC", "GEOT_COES_TERR_TRINC",
                                "GEOT_ANG_ATTRW_TERR_TRINC", "GEOT_COESW_TERR_TRINC"}};
    // Row 0 of the soil table goes to the upper layer and row 1 to the lower one, so both lists
    // must keep the same order.
    const std::size_t layers[2] = {l1, l2};
    for (int i = 0; i < 2; ++i) {
        const std::size_t l = layers[i];
        m_wallData.LayerUnitWeight[l] = tpl.Value(soils[i][0]);
        m_wallData.LayerFrictionAngle[l] = tpl.Value(soils[i][1]);
        m_wallData.LayerCohesion[l] = tpl.Value(soils[i][2]);
        m_wallData.LayerFrictionAngle2[l] = tpl.Value(soils[i][3]);
        m_wallData.LayerCohesion2[l] = tpl.Value(soils[i][4]);
    }
    // Set last, so a record given up half way is not marked as existing.
    exists = true;
}

// Describes the wall of a cut, with distances growing outwards into the hill and levels relative
// to the wall's top. The profile behind the wall is made of the outermost generated point and the
// natural ground beyond it.
void TSectionGenerator::BuildCutWallData(int side)
{
    const bool left = side == kSideLeft;
    const std::size_t s = left ? 0 : 1;
    const double height = left ? road.LeftWallHeight : road.RightWallHeight;
    const double top = (left ? road.LeftWallLevel : road.RightWallLevel) + height;
    const double footing = tpl.Value("TRINCB1SCARPAMURO@");
    auto &ground = left ? m_wallData.LeftGround : m_wallData.RightGround;
    auto &count = left ? m_wallData.LeftGroundCount : m_wallData.RightGroundCount;

    // The frame runs outwards from the hill side of the footing: the back of the wall at its
    // top is the slope's start.
    const double r = (left ? road.LeftSlopeEdge : road.RightSlopeEdge) - footing;
    foundation::TSectionPoint outer;
    m_generatedLayer.GetItem(left ? 1 : m_generatedLayer.count(), outer);
    const double outerOffset = std::fabs(outer.progressive);
    ground[0] = foundation::TRpoint{footing, 0.0, 0.0};
    ground[1] = foundation::TRpoint{outerOffset - r, outer.elevation - top, 0.0};
    int n = 2;
    if (m_ground) {
        const int total = m_ground->count();
        // Items are visited from the inside outwards on either side: backwards through the list on
        // the left, forwards on the right. Points up to the generated end are skipped, and the
        // loop stops when the record's array is full.
        for (int step = 0; step < total && n < kWallGroundPointMax; ++step) {
            foundation::TSectionPoint g;
            m_ground->GetItem(left ? total - step : step + 1, g);
            const double d = signedFor(side, g.progressive);
            if (d > 0.1 && d > outerOffset)
                ground[static_cast<std::size_t>(n++)] = foundation::TRpoint{d - r, g.elevation - top, 0.0};
        }
    }
    count = n;

    const double head = tpl.Value("TRINCSPESMUROTESTA@");
    const double foundationHeight = tpl.Value("TRINCHFONDAZIONE@") - tpl.Value("TRINCHMAGRO");
    m_wallData.HeadThickness[s] = head;
    m_wallData.FootThickness[s] = head + tpl.Value("TRINCPENDESTRMURO@") * height;
    m_wallData.WallHeight[s] = height;
    m_wallData.FootingHeight[s] = foundationHeight;
    m_wallData.SoilHeight[s] = tpl.Value("HCASSON@") + foundationHeight;
    m_wallData.DownhillFootingWidth[s] = tpl.Value("TRINCBSCARPAMURO@");
    m_wallData.UphillFootingWidth[s] = footing;
    m_wallData.DistributedLoad[s] = 0.0;

    // Both layers are the natural soil the cut goes through.
    const std::size_t l1 = left ? 0 : 2;
    // Deep enough to reach below the footing: a foundation of 0.8 and a height of 4 give 5.6.
    m_wallData.LayerThickness[l1] = 2.0 * foundationHeight + height;
    m_wallData.LayerThickness[l1 + 1] = 5.0;
    for (const std::size_t l : {l1, l1 + 1}) {
        m_wallData.LayerUnitWeight[l] = tpl.Value("GEOT_PESOTERR_TRINC");
        m_wallData.LayerFrictionAngle[l] = tpl.Value("GEOT_ANG_ATTR_TERR_TRINC");
        m_wallData.LayerCohesion[l] = tpl.Value("GEOT_COES_TERR_TRINC");
        m_wallData.LayerFrictionAngle2[l] = tpl.Value("GEOT_ANG_ATTRW_TERR_TRINC");
        m_wallData.LayerCohesion2[l] = tpl.Value("GEOT_COESW_TERR_TRINC");
    }
    // Criterion 3 is the gabion choice of GenerateCutSide and makes wall type 3; the others make
    // type 1.
    const int criterion = static_cast<int>(tpl.Value(bySide(side, "CRITERIOTRINCEASX@", "CRITERIOTRINCEADX@")));
    (left ? m_wallData.LeftWallType : m_wallData.RightWallType) = criterion == 3 ? 3 : 1;
    (left ? m_wallData.LeftExists : m_wallData.RightExists) = true;
}

bool TSectionGenerator::GenerateViaduct()
{
    return generateStructure(false);
}

bool TSectionGenerator::GenerateTunnel()
{
    return generateStructure(true);
}

// Adds the road surface of a viaduct or tunnel from edge to edge in one pass, with no slopes,
// walls or look at the ground. Here the layer holds the surface itself and not the bottom of the
// pavement box.
bool TSectionGenerator::generateStructure(bool tunnel)
{
    addLine(genText(tunnel ? "GENERAZIONE GALLERIA" : "GENERAZIONE VIADOTTO") + QStringLiteral(" :"));
    if (previewMode)
        projectAxisLevel = tunnel ? 100.0 - tpl.Value("QUOTAGALLERIAMINIMA") : 100.0 + tpl.Value("QUOTAVIADOTTOMINIMA");

    // Must be created before the edges and sidewalk values are read, and must live until the last
    // level is taken, because these would otherwise come from the ordinary section's values.
    // Leaving the function restores the template.
    const TStructureValues structure(tpl, tunnel);
    const double le = LeftPlatformEdge();
    const double re = RightPlatformEdge();
    const double m = MedianHalfWidth();
    const double l0 = CarriagewayAxisLevel();
    const double wl = tpl.Value("MARCIAPIEDESX@");
    const double hl = tpl.Value("HMARCIAPIEDESX@");
    const double wr = tpl.Value("MARCIAPIEDEDX@");
    const double hr = tpl.Value("HMARCIAPIEDEDX@");
    // The right side leaves the sign of an offset alone, so x can run from negative on the left to
    // positive on the right.
    auto add = [this](double x, double z) { AddProjectPoint(kSideRight, z, x); };

    // Left sidewalk: its kerb rises at the outer edge and drops at the inner one.
    add(-le, LeftSurfaceLevelAt(le));
    if (wl > 0.01) {
        // With an edge at 5 and a sidewalk 1 wide, the points lie at -5, -4.99999, -4 and
        // -3.99999: up, across and down again.
        add(-(le - 1e-5), LeftSurfaceLevelAt(le) + hl);
        add(-(le - wl), LeftSurfaceLevelAt(le - wl) + hl);
        add(-(le - wl - 1e-5), LeftSurfaceLevelAt(le - wl));
    }
    if (m <= 0.01) {
        add(0.0, l0);
    } else {
        // The raised median goes up just inside its left edge and comes down just outside its
        // right edge.
        const double hm = tpl.Value("HMARCSPARTIT@");
        add(-m, l0);
        add(-(m - 1e-5), l0 + hm);
        add(0.0, l0 + hm);
        add(m, l0 + hm);
        add(m + 1e-5, l0);
    }
    const double w = wr > 0.01 ? wr : 0.0;
    // Without a right sidewalk w is 0 and this single point closes the profile at the platform
    // edge.
    add(re - w, RightSurfaceLevelAt(re - w));
    if (wr > 0.01) {
        add(re - w + 1e-5, RightSurfaceLevelAt(re - w) + hr);
        add(re, RightSurfaceLevelAt(re) + hr);
        add(re + 1e-5, RightSurfaceLevelAt(re));
    }
    // With no slopes, pavement and slope edge both end at the platform edge. The stored values are
    // the structure's and stay in the road record after the template is restored.
    road.LeftPavementWidth = le;
    road.LeftSlopeEdge = le;
    road.RightPavementWidth = re;
    road.RightSlopeEdge = re;
    return true;
}

} // namespace sections
