#include "sections/core/TemplateFitting.h"

#include "foundation/core/ListSezione.h"

#include <cmath>

namespace sections {

namespace {

const char *side(bool left, const char *leftKey, const char *rightKey)
{
    return left ? leftKey : rightKey;
}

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

double TTemplateFitting::CarriagewayAxisLevel() const
{
    return MedianHalfWidth() > 0.01 ? projectAxisLevel - tpl.Value("HMARCSPARTIT@") : projectAxisLevel;
}

double TTemplateFitting::SidewalkWidth(bool left) const
{
    double a = tpl.Value(side(left, "MARCIAPIEDESX@", "MARCIAPIEDEDX@"));
    if (a > 0.01 && tpl.Flag(side(left, "MARC_CUNETTA_FLAGSX", "MARC_CUNETTA_FLAGDX")))
        a += tpl.Value("MARC_CUNETTA_B");
    return a;
}

double TTemplateFitting::platformEdge(bool left) const
{
    return tpl.Value(side(left, "CARREGGIATASX", "CARREGGIATADX")) + tpl.Value(side(left, "BANCHINASX@", "BANCHINADX@"))
           + SidewalkWidth(left) + (left ? road.LeftWidening : road.RightWidening) + MedianHalfWidth();
}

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
    if (!tpl.Flag("FLAGMARCPEND@") && d > inner)
        d = inner;
    return l0 + std::fabs(d - m) * (left ? road.LeftCrossfall : road.RightCrossfall);
}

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
        return g;
    }
    g.backFace = std::sqrt((g.baseThickness - g.headThickness) * (g.baseThickness - g.headThickness) + h * h);
    return g;
}

void AddGuardRail(std::vector<TDrawItem> &items, double outerX, double y0, int towards)
{
    const double dir = towards < 0 ? -1.0 : 1.0;
    const double face = outerX + 0.05 * dir;
    TDrawItem post;
    post.kind = TDrawKind::Polygon;
    post.layer = kTemplateLineLayer;
    post.points = {{outerX, y0}, {face, y0}, {face, y0 + 0.5}, {outerX, y0 + 0.5}};
    items.push_back(post);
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
    if (type == 1 || type == 2) {
        const double x0 = type == 1 ? h - 0.15 : 0.0;
        AddGuardRail(items, x0, y0, +1);
        AddGuardRail(items, -x0, y0, -1);
    }
    const int kind = f.road.SectionKind;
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
        if (f.generated->ElevationAt(y, x))
            items.push_back(symbolItem(name, x, y));
    }
    return items;
}

} // namespace sections
