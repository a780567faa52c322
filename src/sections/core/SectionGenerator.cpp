#include "sections/core/SectionGenerator.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>
#include <cmath>

namespace sections {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kSlopeLinePoints = 100;

const char *bySide(int side, const char *leftKey, const char *rightKey)
{
    return side == kSideLeft ? leftKey : rightKey;
}

QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

double signedFor(int side, double u)
{
    return side == kSideLeft ? -u : u;
}

} // namespace

TSectionGenerator::TSectionGenerator()
    : m_slopeLine(kSlopeLinePoints)
{
    m_generatedLayer.setAutoSort(true);
    m_generatedLayer.setRejectDuplicates(true);
    generated = &m_generatedLayer;
    for (const double x : {-2500.0, 2500.0}) {
        foundation::TSectionPoint p;
        p.name = QStringLiteral("1");
        p.progressive = x;
        p.elevation = 100.0;
        m_previewGround.AddItem(p);
    }
}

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
    r.LeftCrossfall = tpl.Flag("ASINO@") ? -0.025 : 0.025;
    r.RightCrossfall = -0.025;
    r.LeftVerge = true;
    r.RightVerge = true;
    SetMountContext(&m_previewGround, r, projectAxisLevel);
}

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

bool TSectionGenerator::notAvailable(const char *member)
{
    addLine(tr("Funzione non disponibile in questa versione") + QStringLiteral(" : ") + QLatin1String(member));
    return false;
}

bool TSectionGenerator::GenerateSection()
{
    m_report = tr("Numero sezione non valido");
    if (templateNumber < 1)
        return false;
    m_report.clear();
    m_generatedLayer.ClearAll();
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

bool TSectionGenerator::sidewalkExists(int side) const
{
    return tpl.Value(bySide(side, "MARCIAPIEDESX@", "MARCIAPIEDEDX@")) > 0.01;
}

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
        const double x = edge + tpl.Value(bySide(side, "ARGINELLOSX@", "ARGINELLODX@")) + gutter;
        double zg = 0.0;
        if (!m_ground->ElevationAt(zg, signedFor(side, x)))
            return false;
        d = (left ? LeftSurfaceLevelAt(edge) : RightSurfaceLevelAt(edge)) - zg;
        if (sidewalkExists(side))
            d += tpl.Value(bySide(side, "HMARCIAPIEDESX@", "HMARCIAPIEDEDX@"));
        return true;
    };

    double dR = 1.0;
    double dL = 1.0;
    bool reached = true;
    // Both sides are tested so that the report names every side whose ground is too short.
    if (marginRight && !heightAbove(kSideRight, dR)) {
        addLine(tr("Fascia terreno a destra della sezione insufficiente"));
        reached = false;
    }
    if (marginLeft && !heightAbove(kSideLeft, dL)) {
        addLine(tr("Fascia terreno a sinistra della sezione insufficiente"));
        reached = false;
    }
    if (!reached)
        return kKindNone;

    int kind = kKindFillBoth;
    if (dL >= 0.0 && dR < 0.0)
        kind = kKindCutRight;
    else if (dL < 0.0 && dR >= 0.0)
        kind = kKindCutLeft;
    else if (dL < 0.0 && dR < 0.0)
        kind = kKindCutBoth;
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

void TSectionGenerator::platformPart(int side)
{
    const double box = tpl.Value("HCASSON@");
    const double m = MedianHalfWidth();
    const double hf = sidewalkExists(side) ? tpl.Value(bySide(side, "HFONDOMARCIAPIEDESX@", "HFONDOMARCIAPIEDEDX@"))
                                           : 0.0;
    double u = 0.0;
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

bool TSectionGenerator::GenerateEmbankmentSide(int side)
{
    using foundation::TRpoint;
    const bool left = side == kSideLeft;
    addLine(tr("GENERAZIONE RILEVATO") + QStringLiteral(" :"));
    // Both slopes are checked whichever side runs: a template with one bad slope is wrong.
    if (tpl.Value("SCARPARILEVATOSX@") <= 1e-6) {
        addLine(tr("Pend. scarpata Sx rilevato errata"));
        return false;
    }
    if (tpl.Value("SCARPARILEVATODX@") <= 1e-6) {
        addLine(tr("Pend. scarpata Dx rilevato errata"));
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
        gutterD = tpl.Value("PENDCUNETTARIL@") * gutterB + gutterH;
    }

    if (previewMode) {
        double level = std::max(tpl.Value("HMAXRILEVATOSX@") * tpl.Value("SCARPARILEVATOSX@"),
                                tpl.Value("HMAXRILEVATODX@") * tpl.Value("SCARPARILEVATODX@"));
        if (tpl.Flag("FLAGBANCARILEVATOSX@") || tpl.Flag("FLAGBANCARILEVATODX@"))
            level = std::max(level, 2.0 * tpl.Value("HBANCARILEVATO@"));
        projectAxisLevel = 103.0 + level;
    }

    platformPart(side);

    const double edge = left ? LeftPlatformEdge() : RightPlatformEdge();
    double u = edge + 1e-5;
    const double zt = levelAt(side, edge)
                      + (sidewalkExists(side) ? tpl.Value(bySide(side, "HMARCIAPIEDESX@", "HMARCIAPIEDEDX@")) : 0.0);
    AddProjectPoint(side, zt - gutterH, u);
    double &slopeEdge = left ? road.LeftSlopeEdge : road.RightSlopeEdge;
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
    std::fill(p.begin(), p.end(), TRpoint{});
    p[0] = TRpoint{u, zt, 0.0};
    p[1] = TRpoint{u + 3.0, zt - 3.0 * t, 0.0};
    int n = 1;
    const double benchWidth = tpl.Value("LBANCARILEVATO@");
    const double benchHeight = tpl.Value("HBANCARILEVATO@");
    if (tpl.Flag(bySide(side, "FLAGBANCARILEVATOSX@", "FLAGBANCARILEVATODX@")) && benchWidth > 0.01
        && benchHeight > 0.01 && t > 0.001) {
        n = 20;
        for (int i = 1; i <= 10; ++i) {
            const TRpoint a = p[static_cast<std::size_t>(2 * i - 2)];
            p[static_cast<std::size_t>(2 * i - 1)] = TRpoint{a.x + benchHeight / t, a.y - benchHeight, 0.0};
            const TRpoint b = p[static_cast<std::size_t>(2 * i - 1)];
            p[static_cast<std::size_t>(2 * i)] = TRpoint{b.x + benchWidth, b.y, 0.0};
        }
    }

    for (int i = 0; i <= n; ++i)
        p[static_cast<std::size_t>(i)].x = signedFor(side, p[static_cast<std::size_t>(i)].x);
    int k = 1;
    const int met = m_ground ? m_ground->IntersectPolyline(p, n, k) : -1;
    for (int i = 0; i <= n; ++i)
        p[static_cast<std::size_t>(i)].x = std::fabs(p[static_cast<std::size_t>(i)].x);
    if (met == -1) {
        addLine(left ? tr("Fascia sinistra terreno troppo stretta") : tr("Fascia destra terreno troppo stretta"));
        return false;
    }
    if (met == 1)
        addLine(left ? tr("La scarpa sinistra non interseca il terreno")
                     : tr("La scarpa destra non interseca il terreno"));

    bool wall = false;
    if (t > 1e-6 && k == 1) {
        const double h0 = p[0].y - p[1].y;
        const double hmax = tpl.Value(bySide(side, "HMAXRILEVATOSX@", "HMAXRILEVATODX@"));
        if (criterion == 1 && h0 > hmax * t) {
            p[1] = TRpoint{p[0].x + hmax, p[0].y - hmax * t, 0.0};
            wall = true;
        } else if (criterion == 2 && h0 > hmax) {
            p[1] = TRpoint{p[0].x + (h0 - hmax) / t, p[0].y - (h0 - hmax), 0.0};
            wall = true;
        }
    }
    if (wall) {
        double zg = 0.0;
        if (!m_ground->ElevationAt(zg, signedFor(side, p[1].x))) {
            addLine(tr("Scavo verticale muro : Fascia terreno insufficiente "));
            return false;
        }
        p[2] = TRpoint{p[1].x + 1e-5, zg, 0.0};
        k = 2;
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
    if (!wall && tpl.Flag(bySide(side, "FLAGFOSSORILEVSX@", "FLAGFOSSORILEVDX@"))) {
        const double b1 = tpl.Value("RILEVFOSSOB1@");
        const double b2 = tpl.Value("RILEVFOSSOB2@");
        const double p1 = tpl.Value("RILEVFOSSOP1@");
        const double p2 = tpl.Value("RILEVFOSSOP2@");
        const TRpoint pk = p[static_cast<std::size_t>(k)];
        const TRpoint q1{pk.x + b1, pk.y - b1 * p1, 0.0};
        const TRpoint q2{q1.x + b2, q1.y, 0.0};
        const TRpoint q3{q2.x + 1.0, q2.y + p2, 0.0};
        double x = 0.0;
        double z = 0.0;
        if (m_ground->IntersectLine(x, z, signedFor(side, q2.x), q2.y, signedFor(side, q3.x), q3.y) == 0) {
            p[static_cast<std::size_t>(k) + 1] = q1;
            p[static_cast<std::size_t>(k) + 2] = q2;
            p[static_cast<std::size_t>(k) + 3] = TRpoint{std::fabs(x), z, 0.0};
            last = k + 3;
        } else {
            addLine(tr("Fosso con dimensioni / pendenze non congruenti"));
        }
    }
    for (int i = 1; i <= last; ++i)
        AddProjectPoint(side, p[static_cast<std::size_t>(i)].y, p[static_cast<std::size_t>(i)].x);
    return true;
}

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
        return cut ? notAvailable("GenerateCutSide") : GenerateEmbankmentSide(side);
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
        ok = notAvailable("GenerateViaduct");
        break;
    case kKindTunnel:
        ok = notAvailable("GenerateTunnel");
        break;
    default:
        ok = false;
        break;
    }
    // The wall records follow whatever the sides made, even after a failure.
    BuildWallData(kind);
    return ok;
}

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
    // Cut walls come with the cut side, which fails before a record could be asked for.
}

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
    ground[1] = foundation::TRpoint{r - slopeEdge, z - top, 0.0};
    ground[2] = foundation::TRpoint{r, z - top, 0.0};
    count = 3;

    const double head = tpl.Value("RILMUROTESTA@");
    const double footing = tpl.Value("RILHFONDAZIONE@") - tpl.Value("RILHMAGRO");
    m_wallData.HeadThickness[s] = head;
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
    m_wallData.LayerThickness[l1] = height - tpl.Value("HTMURO");
    m_wallData.LayerThickness[l2] = 10.0;
    const char *soils[2][5] = {{"GEOT_PESOTERR_RIL", "GEOT_ANG_ATTR_TERR_RIL", "GEOT_COES_TERR_RIL",
                                "GEOT_ANG_ATTRW_TERR_RIL", "GEOT_COESW_TERR_RIL"},
                               {"GEOT_PESOTERR_TRINC", "GEOT_ANG_ATTR_TERR_TRINC", "GEOT_COES_TERR_TRINC",
                                "GEOT_ANG_ATTRW_TERR_TRINC", "GEOT_COESW_TERR_TRINC"}};
    const std::size_t layers[2] = {l1, l2};
    for (int i = 0; i < 2; ++i) {
        const std::size_t l = layers[i];
        m_wallData.LayerUnitWeight[l] = tpl.Value(soils[i][0]);
        m_wallData.LayerFrictionAngle[l] = tpl.Value(soils[i][1]);
        m_wallData.LayerCohesion[l] = tpl.Value(soils[i][2]);
        m_wallData.LayerFrictionAngle2[l] = tpl.Value(soils[i][3]);
        m_wallData.LayerCohesion2[l] = tpl.Value(soils[i][4]);
    }
    exists = true;
}

} // namespace sections
