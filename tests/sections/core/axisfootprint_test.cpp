// The plan footprint, the outline and the 3D road model of an axis computed from its sections:
// the stretch cases on a straight axis, the failures, and (for the independent oracle) a whole
// axis of straight, clothoid and arc written out with what the module produced.
#include "sections/core/AxisFootprint.h"
#include "sections/core/SectionGenerator.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>

using namespace sections;
using foundation::TRpoint;
using foundation::TRpoint2D;

namespace {

// Eastwards from (1000, 2000): offsets to the left (negative) lie north.
bool straightAxis(double p, TRpoint &point, TRpoint &normal)
{
    if (p < -1e-9 || p > 1000.0)
        return false;
    point = {1000.0 + p, 2000.0, 0.0};
    normal = {0.0, -1.0, 0.0};
    return true;
}

// A section with a platform of half widths 5 (pavement 3.5), its slopes ending at -lEnd and
// rEnd, the platform at 100 and flat ground at `ground`.
TFootprintSection section(const char *name, double p, double ground, double lEnd = 8.0, double rEnd = 8.0, int kind = 1)
{
    TFootprintSection s;
    s.name = QString::fromLatin1(name);
    s.progressive = p;
    s.project = {{-lEnd, ground}, {-5.0, 100.0}, {5.0, 100.0}, {rEnd, ground}};
    s.ground = {{-30.0, ground}, {30.0, ground}};
    s.road.Exists = true;
    s.road.SectionKind = static_cast<std::uint8_t>(kind);
    s.road.LeftSlopeEdge = s.road.RightSlopeEdge = 5.0;
    s.road.LeftPavementWidth = s.road.RightPavementWidth = 3.5;
    s.road.LeftVerge = s.road.RightVerge = true;
    s.axisLevel = 100.0;
    s.groundAxisLevel = ground;
    return s;
}

std::vector<TDrawItem> onLayer(const std::vector<TDrawItem> &items, int layer)
{
    std::vector<TDrawItem> out;
    for (const TDrawItem &d : items)
        if (d.layer == layer)
            out.push_back(d);
    return out;
}

double length(const TDrawItem &d)
{
    return std::hypot(d.x2 - d.x1, d.y2 - d.y1);
}

} // namespace

TEST(AxisFootprint, OneSectionDrawsNothingAndTwoFillSectionsAlternateHalfHachuresAtTheEdge)
{
    const TFootprintResult one = RoadFootprint({section("A", 0, 97)}, straightAxis, 2.0, true);
    EXPECT_TRUE(one.complete);
    EXPECT_TRUE(one.items.empty());

    // Fill 3 m: the left slope ends at -8 (north 2008), the edge at -5 (2005). Step 1 m over 10 m.
    const TFootprintResult r = RoadFootprint({section("A", 0, 97), section("B", 10, 97)}, straightAxis, 2.0, true);
    ASSERT_TRUE(r.complete) << r.message.toStdString();
    EXPECT_TRUE(onLayer(r.items, kFootprintCutLayer).empty());
    const std::vector<TDrawItem> fill = onLayer(r.items, kFootprintFillLayer);
    // Per side and sample: one hachure and one slope-end segment; 11 samples per side.
    ASSERT_EQ(fill.size(), 2u * 2u * 11u);
    // Left side: hachures first, odd ones half long from the middle to the platform edge.
    EXPECT_NEAR(fill[0].x1, 1000.0 + 10.0 / 11.0, 1e-9);
    EXPECT_NEAR(fill[0].y1, 2006.5, 1e-9);
    EXPECT_NEAR(fill[0].y2, 2005.0, 1e-9);
    EXPECT_NEAR(fill[2].y1, 2005.0, 1e-9);
    EXPECT_NEAR(fill[2].y2, 2008.0, 1e-9);
    // The slope end line runs at 2008 from the first section on.
    EXPECT_NEAR(fill[1].x1, 1000.0, 1e-9);
    EXPECT_NEAR(fill[1].y1, 2008.0, 1e-9);
    EXPECT_EQ(onLayer(r.items, kFootprintPlatformLayer).size(), 22u);
    EXPECT_EQ(onLayer(r.items, kFootprintPavementLayer).size(), 22u);
    for (const TDrawItem &d : onLayer(r.items, kFootprintPavementLayer))
        EXPECT_NEAR(std::fabs(d.y1 - 2000.0), 3.5, 1e-9);
}

TEST(AxisFootprint, CutFillChangeMeetsTheEdgeAtTheZeroProgressive)
{
    // Fill 2 m at 100 (ground 98), cut 2 m at 120 (ground 102): zero at 110.
    TFootprintSection a = section("A", 100, 98, 7.0, 7.0);
    TFootprintSection b = section("B", 120, 102, 7.0, 7.0);
    const TFootprintResult r = RoadFootprint({a, b}, straightAxis, 2.0, false);
    ASSERT_TRUE(r.complete) << r.message.toStdString();
    const std::vector<TDrawItem> fill = onLayer(r.items, kFootprintFillLayer);
    const std::vector<TDrawItem> cut = onLayer(r.items, kFootprintCutLayer);
    ASSERT_FALSE(fill.empty());
    ASSERT_FALSE(cut.empty());
    for (const TDrawItem &d : fill)
        EXPECT_LE(std::max(d.x1, d.x2), 1110.0 + 1e-9);
    for (const TDrawItem &d : cut)
        EXPECT_GE(std::min(d.x1, d.x2), 1110.0 - 1e-9);
    // The left slope end line reaches the platform edge (north 2005) at 110.
    bool met = false;
    for (const TDrawItem &d : fill)
        met = met || (std::fabs(d.x2 - 1110.0) < 1e-9 && std::fabs(d.y2 - 2005.0) < 1e-9);
    EXPECT_TRUE(met);
    // 10 m parts at a 1 m step: 11 samples each, so 11 of each kind per side and part.
    EXPECT_EQ(fill.size(), 2u * 2u * 11u);
    EXPECT_EQ(cut.size(), 2u * 2u * 11u);
}

TEST(AxisFootprint, MarginStructuresAndWallsByTheirRules)
{
    struct Case {
        const char *what;
        std::function<void(TFootprintSection &, TFootprintSection &)> change;
        std::size_t fillLines, cutLines, platformLines, zeroHachures;
    };
    const std::vector<Case> cases{
        // Left margin off at both ends: its slope end lies on the edge, no left edge lines.
        {"left margin off", [](TFootprintSection &a, TFootprintSection &b) { a.road.LeftVerge = b.road.LeftVerge = false; }, 44, 0, 11, 0},
        // Off only at the second section: the first has it, so the edge lines are drawn.
        {"left margin off at the end", [](TFootprintSection &, TFootprintSection &b) { b.road.LeftVerge = false; }, 44, 0, 22, 0},
        // Clipped inside the left edge: the margin counts as absent.
        {"clipped margin",
         [](TFootprintSection &a, TFootprintSection &b) {
             a.clipping = b.clipping = {1, -4.0, 1e100};
         },
         44, 0, 11, 0},
        {"viaduct", [](TFootprintSection &a, TFootprintSection &b) { a.road.SectionKind = b.road.SectionKind = kKindViaduct; }, 44, 0, 22, 22},
        {"tunnel", [](TFootprintSection &a, TFootprintSection &b) { a.road.SectionKind = b.road.SectionKind = kKindTunnel; }, 0, 44, 22, 22},
    };
    for (const Case &c : cases) {
        TFootprintSection a = section("A", 0, 97), b = section("B", 10, 97);
        c.change(a, b);
        const TFootprintResult r = RoadFootprint({a, b}, straightAxis, 2.0, true);
        ASSERT_TRUE(r.complete) << c.what;
        const auto fill = onLayer(r.items, kFootprintFillLayer), cut = onLayer(r.items, kFootprintCutLayer);
        EXPECT_EQ(fill.size(), c.fillLines) << c.what;
        EXPECT_EQ(cut.size(), c.cutLines) << c.what;
        EXPECT_EQ(onLayer(r.items, kFootprintPlatformLayer).size(), c.platformLines) << c.what;
        std::size_t zero = 0;
        for (const TDrawItem &d : fill.empty() ? cut : fill)
            zero += length(d) < 1e-9 ? 1 : 0;
        EXPECT_GE(zero, c.zeroHachures) << c.what;
    }

    // A left wall 1.5 m high, none at the next section: the label on the left of the stretch.
    TFootprintSection a = section("A", 0, 97), b = section("B", 10, 97);
    a.road.LeftWall = true;
    a.road.LeftWallHeight = 1.5;
    const TFootprintResult r = RoadFootprint({a, b}, straightAxis, 2.0, true);
    const auto texts = onLayer(r.items, kFootprintPlatformLayer);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().kind, TDrawKind::Text);
    EXPECT_EQ(texts.front().text, QStringLiteral("Muro H(m.) 1.50-0.00"));
    EXPECT_NEAR(texts.front().x1, 1005.0, 1e-9);
    EXPECT_NEAR(texts.front().y1, 2000.0 + 8.0 + 20 * 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(texts.front().size, 1.0);
    EXPECT_DOUBLE_EQ(texts.front().rotation, -90.0);
    // Without drawing walls there is no label.
    EXPECT_EQ(RoadFootprint({a, b}, straightAxis, 2.0, false).items.size(), r.items.size() - 1);
}

// The edge height of a first section whose other side has no margin is worked out from its own
// edge, so a cut side starts on the cut layer instead of an undefined one.
TEST(AxisFootprint, FirstSectionEdgeHeightFromItsOwnEdge)
{
    TFootprintSection a = section("A", 0, 103), b = section("B", 10, 103);
    a.road.RightVerge = b.road.RightVerge = false;
    const TFootprintResult r = RoadFootprint({a, b}, straightAxis, 2.0, false);
    ASSERT_TRUE(r.complete);
    // Left: cut both ends; right: no margin, fill replacement.
    for (const TDrawItem &d : onLayer(r.items, kFootprintCutLayer))
        EXPECT_GT(d.y1, 2000.0);
    for (const TDrawItem &d : onLayer(r.items, kFootprintFillLayer))
        EXPECT_LT(d.y1, 2000.0);
    EXPECT_EQ(onLayer(r.items, kFootprintCutLayer).size(), 22u);
}

TEST(AxisFootprint, SampleCountsRoundHalvesToEven)
{
    EXPECT_EQ(RoundHalfToEven(2.5), 2.0);
    EXPECT_EQ(RoundHalfToEven(3.5), 4.0);
    EXPECT_EQ(RoundHalfToEven(-2.5), -2.0);
    // 5 m at a 2 m step: round(2.5) = 2, so 3 samples (half away from zero would give 4).
    const TFootprintResult r = RoadFootprint({section("A", 0, 97), section("B", 5, 97)}, straightAxis, 4.0, false);
    EXPECT_EQ(onLayer(r.items, kFootprintPavementLayer).size(), 2u * 3u);
}

TEST(AxisFootprint, FailuresNameTheSectionAndKeepWhatWasDrawn)
{
    struct Case {
        const char *what;
        std::vector<TFootprintSection> sections;
        QString message;
    };
    TFootprintSection noProject = section("C", 20, 97);
    noProject.project.clear();
    TFootprintSection shortGround = section("C", 20, 97);
    shortGround.ground = {{-3.0, 97.0}, {3.0, 97.0}};
    const std::vector<Case> cases{
        {"no project", {section("A", 0, 97), section("B", 10, 97), noProject}, QStringLiteral("Errore sezione :Cprog:20.000")},
        {"off the axis", {section("A", 0, 97), section("B", 10, 97), section("C", 1200, 97)}, QStringLiteral("Errore sezione :Cprog:1200.000")},
        {"same progressive", {section("A", 0, 97), section("B", 10, 97), section("C", 10.0004, 97)},
         QStringLiteral("Errore sequenza sezione :Cprog:10.000")},
        {"ground short of the edge", {section("A", 0, 97), section("B", 10, 97), shortGround},
         QStringLiteral("Errore strato terreno sezione :Cprog:20.000")},
    };
    for (const Case &c : cases) {
        const TFootprintResult r = RoadFootprint(c.sections, straightAxis, 2.0, false);
        EXPECT_FALSE(r.complete) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(onLayer(r.items, kFootprintPavementLayer).size(), 22u) << c.what;
    }
}

TEST(AxisFootprint, NetworkSymbolsAndOutline)
{
    const TFootprintResult r = NetworkFootprint({{0, QStringLiteral(" POZZETTO1 "), QStringLiteral("P1")}, {5, QString(), QString()}},
                                                straightAxis, 2.0);
    ASSERT_TRUE(r.complete);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].text, QStringLiteral("POZZETTO1"));
    EXPECT_EQ(r.items[0].field, QStringLiteral("nome"));
    EXPECT_EQ(r.items[0].value, QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(r.items[0].sx, 2.0);
    // The normal (to the right of an eastward axis) turned a right angle clockwise: west.
    EXPECT_NEAR(std::fabs(r.items[0].rotation), M_PI, 1e-12);
    const TFootprintResult off = NetworkFootprint({{0, QStringLiteral("P"), {}}, {2000, QStringLiteral("P"), {}}}, straightAxis, 2.0);
    EXPECT_FALSE(off.complete);
    EXPECT_EQ(off.message, QStringLiteral("Errore sezione :2 prog:2000.000"));

    // A section without project points is left out: no line to the origin.
    const std::vector<TRpoint2D> outline = FootprintOutline({{{0, 8}, {0, -8}}, {}, {{20, 9}, {20, -7}}});
    const std::vector<TRpoint2D> expected{{0, 8}, {20, 9}, {20, -7}, {0, -8}};
    ASSERT_EQ(outline.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outline[i].x, expected[i].x);
        EXPECT_EQ(outline[i].y, expected[i].y);
    }
}

TEST(AxisModel3D, FacesStructuresFansAndStops)
{
    // Two fill sections: two slope faces, two platform faces, ground stitched on each side.
    TFootprintSection a = section("A", 0, 97), b = section("B", 10, 97);
    b.ground = {{-30.0, 97.0}, {-20.0, 97.0}, {-12.0, 97.0}, {30.0, 97.0}};
    TModelResult m = RoadModel3D({a, b}, straightAxis);
    ASSERT_TRUE(m.complete);
    ASSERT_EQ(m.axisPoints.size(), 2u);
    EXPECT_EQ(onLayer(m.items, kModelSlopeLayer).size(), 2u);
    EXPECT_EQ(onLayer(m.items, kModelPlatformLayer).size(), 2u);
    // Left chains: previous 2 points, current 4: one pair (2 triangles) and a fan of 2.
    // Right chains: 2 and 2: two triangles.
    EXPECT_EQ(onLayer(m.items, kModelGroundLayer).size(), 4u + 2u);
    const TDrawItem slope = onLayer(m.items, kModelSlopeLayer).front();
    ASSERT_EQ(slope.points3.size(), 4u);
    EXPECT_NEAR(slope.points3[0].y, 2008.0, 1e-9);
    EXPECT_NEAR(slope.points3[0].z, 97.0, 1e-9);
    EXPECT_NEAR(slope.points3[1].y, 2005.0, 1e-9);
    EXPECT_NEAR(slope.points3[1].z, 100.0, 1e-9);

    // Viaduct: sides down 1.5, the underside between them; tunnel: sides up 6.
    for (const int kind : {kKindViaduct, kKindTunnel}) {
        TFootprintSection v1 = section("A", 0, 90, 8, 8, kind), v2 = section("B", 10, 90, 8, 8, kind);
        m = RoadModel3D({v1, v2}, straightAxis);
        ASSERT_TRUE(m.complete);
        const auto faces = onLayer(m.items, kModelPlatformLayer);
        ASSERT_EQ(faces.size(), 5u);
        EXPECT_NEAR(faces[0].points3[0].z, kind == kKindViaduct ? 98.5 : 106.0, 1e-9);
        EXPECT_NEAR(faces[2].points3[1].y, 1995.0, 1e-9);
        // The ground passes under the axis at ground level.
        const auto ground = onLayer(m.items, kModelGroundLayer);
        ASSERT_FALSE(ground.empty());
        EXPECT_NEAR(ground.back().points3[0].y, 2000.0, 1e-9);
        EXPECT_NEAR(ground.back().points3[0].z, 90.0, 1e-9);
    }

    // The same progressive twice: no faces between them.
    m = RoadModel3D({a, section("B", 0.0005, 97)}, straightAxis);
    EXPECT_TRUE(m.complete);
    EXPECT_TRUE(m.items.empty());
    EXPECT_EQ(m.axisPoints.size(), 2u);

    // A section without kind stops the model.
    m = RoadModel3D({a, section("B", 10, 97, 8, 8, 0)}, straightAxis);
    EXPECT_FALSE(m.complete);
    EXPECT_TRUE(m.notMounted);
    EXPECT_EQ(m.message, QStringLiteral("Errore  Sezione non montata"));
    TFootprintSection empty = section("B", 10, 97);
    empty.project.clear();
    m = RoadModel3D({a, empty}, straightAxis);
    EXPECT_FALSE(m.notMounted);
    EXPECT_EQ(m.message, QStringLiteral("Errore sezione :Bprog:10.000"));
}

// --- the whole axis for the independent oracle ------------------------------------------------

namespace {

// Straight 60 m east from (1000, 2000), a clothoid of 40 m to radius 100 turning left, then the
// arc of radius 100 for 50 m. The clothoid by its series.
constexpr double kStraight = 60.0, kClothoid = 40.0, kArc = 50.0, kRadius = 100.0;

void clothoidAt(double s, double &x, double &y)
{
    const double a = 1.0 / (2.0 * kRadius * kClothoid);
    x = 0.0;
    y = 0.0;
    double fact = 1.0;
    for (int k = 0; k < 12; ++k) {
        // cos: (-1)^k a^2k s^(4k+1) / ((2k)! (4k+1)); sin: (-1)^k a^(2k+1) s^(4k+3) / ((2k+1)! (4k+3))
        const double sign = (k % 2) ? -1.0 : 1.0;
        const double f2k = fact;
        const double f2k1 = fact * (2 * k + 1);
        x += sign * std::pow(a, 2 * k) * std::pow(s, 4 * k + 1) / (f2k * (4 * k + 1));
        y += sign * std::pow(a, 2 * k + 1) * std::pow(s, 4 * k + 3) / (f2k1 * (4 * k + 3));
        fact = f2k1 * (2 * k + 2);
    }
}

bool mixedAxis(double p, TRpoint &point, TRpoint &normal)
{
    if (p < -1e-9 || p > kStraight + kClothoid + kArc + 1e-9)
        return false;
    double x = 0.0, y = 0.0, t = 0.0;
    if (p <= kStraight) {
        x = p;
    } else if (p <= kStraight + kClothoid) {
        const double s = p - kStraight;
        clothoidAt(s, x, y);
        x += kStraight;
        t = s * s / (2.0 * kRadius * kClothoid);
    } else {
        double xc = 0.0, yc = 0.0;
        clothoidAt(kClothoid, xc, yc);
        xc += kStraight;
        const double t0 = kClothoid / (2.0 * kRadius);
        const double cx = xc - kRadius * std::sin(t0), cy = yc + kRadius * std::cos(t0);
        t = t0 + (p - kStraight - kClothoid) / kRadius;
        x = cx + kRadius * std::sin(t);
        y = cy - kRadius * std::cos(t);
    }
    point = {1000.0 + x, 2000.0 + y, 0.0};
    normal = {std::sin(t), -std::cos(t), 0.0};
    return true;
}

struct TOracleSection {
    const char *name;
    double p, gL, gR, lEnd, rEnd;
    int kind;
    bool lVerge, rVerge;
    double lWall, rWall;
    int clipFlag;
    double clipL, clipR;
};

std::vector<TFootprintSection> oracleSections()
{
    const std::vector<TOracleSection> table{
        {"A", 0, 97, 97, 9.5, 9.5, 1, true, true, 1.2, 0, 0, 0, 0},
        {"B", 18, 97.5, 102, 8.75, 8, 3, true, true, 0, 0, 0, 0, 0},
        {"C", 35, 101, 103, 7, 8.5, 2, true, true, 0, 0, 0, 0, 0},
        {"D", 52, 98, 98, 8, 8, 1, false, true, 0, 0, 0, 0, 0},
        {"E", 70, 96, 99, 11, 7, 1, true, true, 0, 2.0, 2, -1e100, 6},
        {"F", 88, 90, 90, 9, 9, 5, true, true, 0, 0, 0, 0, 0},
        {"G", 100, 90, 91, 9, 9, 5, true, true, 0, 0, 0, 0, 0},
        {"H", 112, 95, 96, 12, 10, 1, true, true, 0, 0, 1, -20, 1e100},
        {"I", 125, 106, 106, 6, 6, 6, true, true, 0, 0, 0, 0, 0},
        {"J", 140, 107, 106, 6, 6, 6, true, true, 0, 0, 0, 0, 0},
        {"K", 150, 103, 102, 9, 8, 2, true, false, 0, 0, 0, 0, 0},
    };
    std::vector<TFootprintSection> out;
    int i = 0;
    for (const TOracleSection &t : table) {
        TFootprintSection s = section(t.name, t.p, t.gL, t.lEnd, t.rEnd, t.kind);
        const double mid = (t.gL + t.gR) / 2.0 + 0.3;
        s.project = {{-t.lEnd, t.gL + 0.1}, {-5.0, 100.0}, {0.0, 100.2}, {5.0, 100.0}, {t.rEnd, t.gR - 0.1}};
        s.ground = {{-30.0, t.gL}, {0.0, mid}, {30.0, t.gR}};
        // Ground chains of different lengths along the axis.
        for (int k = 0; k < i % 3; ++k) {
            s.ground.insert(s.ground.begin() + 1, {-29.0 + 4.0 * (i % 3 - k), t.gL + 0.2 * k});
            s.ground.push_back({31.0 + k, t.gR - 0.1 * k});
        }
        s.road.SectionKind = static_cast<std::uint8_t>(t.kind);
        s.road.LeftVerge = t.lVerge;
        s.road.RightVerge = t.rVerge;
        s.road.LeftWall = t.lWall > 0;
        s.road.RightWall = t.rWall > 0;
        s.road.LeftWallHeight = t.lWall;
        s.road.RightWallHeight = t.rWall;
        s.road.LeftSlopeEdge = 5.0;
        s.road.RightSlopeEdge = 5.0 + 0.05 * (i % 2);
        s.clipping = {t.clipFlag, t.clipL, t.clipR};
        s.axisLevel = 100.2;
        s.groundAxisLevel = mid;
        out.push_back(std::move(s));
        ++i;
    }
    return out;
}

QString num(double v)
{
    return QString::number(v, 'g', 17);
}

void writeItems(QTextStream &out, const std::vector<TDrawItem> &items)
{
    for (const TDrawItem &d : items) {
        if (d.kind == TDrawKind::Line)
            out << "L " << d.layer << ' ' << num(d.x1) << ' ' << num(d.y1) << ' ' << num(d.x2) << ' ' << num(d.y2) << '\n';
        else if (d.kind == TDrawKind::Text)
            out << "T " << d.layer << ' ' << num(d.x1) << ' ' << num(d.y1) << ' ' << num(d.size) << ' ' << num(d.rotation) << ' ' << d.text << '\n';
        else if (d.kind == TDrawKind::Face3D) {
            out << "F " << d.layer << ' ' << d.points3.size();
            for (const TRpoint &p : d.points3)
                out << ' ' << num(p.x) << ' ' << num(p.y) << ' ' << num(p.z);
            out << '\n';
        } else {
            out << "? " << static_cast<int>(d.kind) << '\n';
        }
    }
}

} // namespace

// Writes the axis, its sections and what the module drew into TVX_FOOTPRINT_CASES_OUT for the
// oracle (tests/sections/footprint_oracle.py); on its own it only checks that both complete.
TEST(AxisFootprintOracle, MixedAxisWrittenOut)
{
    const std::vector<TFootprintSection> sections = oracleSections();
    const double textSize = 2.0;
    const TFootprintResult footprint = RoadFootprint(sections, mixedAxis, textSize, true);
    const TModelResult model = RoadModel3D(sections, mixedAxis);
    ASSERT_TRUE(footprint.complete) << footprint.message.toStdString();
    ASSERT_TRUE(model.complete) << model.message.toStdString();
    const QByteArray folder = qgetenv("TVX_FOOTPRINT_CASES_OUT");
    if (folder.isEmpty())
        return;
    QFile file(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("mixed_axis.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    out << "AXIS 1000 2000 " << num(kStraight) << ' ' << num(kClothoid) << ' ' << num(kArc) << ' ' << num(kRadius) << '\n';
    out << "TEXTSIZE " << num(textSize) << "\nWALLS 1\n";
    for (const TFootprintSection &s : sections) {
        const TSectionRoadData &r = s.road;
        out << "SECTION " << s.name << ' ' << num(s.progressive) << ' ' << int(r.SectionKind) << ' ' << num(r.LeftSlopeEdge) << ' '
            << num(r.RightSlopeEdge) << ' ' << num(r.LeftPavementWidth) << ' ' << num(r.RightPavementWidth) << ' ' << int(r.LeftVerge) << ' '
            << int(r.RightVerge) << ' ' << int(r.LeftWall) << ' ' << int(r.RightWall) << ' ' << num(r.LeftWallHeight) << ' '
            << num(r.RightWallHeight) << ' ' << s.clipping.Flag << ' ' << num(s.clipping.Left) << ' ' << num(s.clipping.Right) << ' '
            << num(s.axisLevel) << ' ' << num(s.groundAxisLevel) << '\n';
        out << "PROJECT " << s.project.size();
        for (const TRpoint2D &p : s.project)
            out << ' ' << num(p.x) << ' ' << num(p.y);
        out << "\nGROUND " << s.ground.size();
        for (const TRpoint2D &p : s.ground)
            out << ' ' << num(p.x) << ' ' << num(p.y);
        out << '\n';
    }
    out << "FOOTPRINT\n";
    writeItems(out, footprint.items);
    out << "MODEL\n";
    writeItems(out, model.items);
    for (const TRpoint &p : model.axisPoints)
        out << "A " << num(p.x) << ' ' << num(p.y) << ' ' << num(p.z) << '\n';
    out << "END\n";
}
