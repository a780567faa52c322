// Trench templates: the archive section written byte for byte, stored values through the fields,
// the trench levels and items at one section, and its drawing.
#include "foundation/core/BigIni.h"
#include "sections/core/TrenchTemplate.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using foundation::TBigIniFile;
using namespace sections;

namespace {

QByteArray templateFixture(const char *name)
{
    return testsupport::readBytes(testsupport::dataPath(QStringLiteral("templates/") + QLatin1String(name)));
}

// A template of plain numbers: Bo 0.8, no inclination, no pipe, every layer 0 unless set.
TTrenchTemplate bare()
{
    TTrenchTemplate t = TTrenchTemplate::NewTemplate();
    for (const char *k : {"INCLINAZSCAVO", "DIAMETROTUBO1", "HUSURA", "HBINDER", "HBASE", "HMISTOCEME", "HFONDAZ", "HSABBIA_SUP",
                          "HSABBIA_INF"})
        t.SetValue(k, 0.0);
    t.SetValue("LARGSCAVO", 0.8);
    return t;
}

TTrenchContext levels(double ground, double project)
{
    TTrenchContext c;
    c.groundLevel = ground;
    c.projectLevel = project;
    return c;
}

TQuantityItems itemsAt(const TTrenchTemplate &t, const TTrenchContext &c)
{
    TTrenchGeometry g;
    EXPECT_TRUE(ComputeTrenchGeometry(t, c, g, nullptr));
    return TrenchQuantities(t, c, g);
}

} // namespace

TEST(TTrenchTemplate, ArchiveSectionIsRewrittenInTableOrderAndRoadTemplatesSurvive)
{
    // Unknown key dropped, unreadable and missing values, values outside their field (a pipe of
    // 12 m, binder 1.5 m, level reference 7, manhole kind 3, top layer 9), rounding; a new
    // template with a code typed between blanks; the road template before them untouched.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PRJ.SXP"));
    testsupport::writeBytes(path, templateFixture("trench_in.SXP"));
    {
        TBigIniFile ini(path);
        ASSERT_TRUE(TTrenchTemplate::Exists(ini, 2));
        EXPECT_FALSE(TTrenchTemplate::Exists(ini, 3));
        TTrenchTemplate::Read(ini, 2).Write(ini, 2);
        TTrenchTemplate fresh = TTrenchTemplate::NewTemplate();
        fresh.SetText("CAP_TUBO", QStringLiteral("  Tubo PVC  "));
        fresh.Write(ini, 3);
        ini.UpdateFile();
    }
    const QByteArray expected = templateFixture("trench_out.SXP");
    EXPECT_EQ(testsupport::readBytes(path), expected);
    {
        TBigIniFile ini(path);
        TTrenchTemplate::Read(ini, 2).Write(ini, 2);
        TTrenchTemplate::Read(ini, 3).Write(ini, 3);
        ini.UpdateFile();
    }
    EXPECT_EQ(testsupport::readBytes(path), expected) << "a written section reads back unchanged";
}

TEST(TTrenchTemplate, StoredValueOutsideItsFieldTakesTheNewTemplateValue)
{
    struct Case {
        const char *key;
        const char *stored; // nullptr: missing
        double expected;
    } cases[] = {
        {"POSIZ_QUOTA", "4", 0},     {"POSIZ_QUOTA", "-1", 0},          {"POSIZ_QUOTA", "3", 3},
        {"POSIZ_QUOTA", "1.5", 0},   {"LARGSCAVO", "10.5", 0.6},        {"LARGSCAVO", nullptr, 0},
        {"LARGSCAVO", "x", 0},       {"HSABBIA_INF", "1.0004", 0.1},    {"POZZETTO_Hf", nullptr, 0.8},
        {"POZZETTO_STRATOFONDO", nullptr, 1}, {"POZZETTO_STRATOFONDO", "10", 1}, {"CAP_UM_BITUME", "2", 0},
        {"CAP_FLAG_COMPENSO", nullptr, 1},    {"FLAGVOLDIST3D", "5", 1},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "(missing)"));
        TBigIniFile ini(dir.filePath(QStringLiteral("A.SXP")));
        ini.WriteString(TrenchTemplateSection(1), QStringLiteral("FLAGESISTENZA"), QStringLiteral("1"));
        if (c.stored)
            ini.WriteString(TrenchTemplateSection(1), QString::fromLatin1(c.key), QString::fromLatin1(c.stored));
        EXPECT_DOUBLE_EQ(TTrenchTemplate::Read(ini, 1).Value(c.key), c.expected);
        ini.DiscardChanges();
    }
}

TEST(TrenchLevels, BottomLevelFollowsTheLevelReference)
{
    // P = 100, D = 0.25, hi = 0.1, Hf = 0.8.
    const double bottom[] = {100.0, 99.775, 99.65, 99.9};
    for (int ref = 0; ref <= 3; ++ref) {
        TTrenchTemplate t = TTrenchTemplate::NewTemplate();
        t.SetValue("POSIZ_QUOTA", ref);
        EXPECT_NEAR(TrenchBottomLevel(t, 100.0), bottom[ref], 1e-12) << ref;
        EXPECT_NEAR(PipeBedLevel(t, 100.0), bottom[ref] + 0.1, 1e-12) << ref;
        EXPECT_NEAR(ManholeBaseLevel(t, 100.0), bottom[ref] + 0.1 - 0.8, 1e-12) << ref;
        // In preview the trench on the ground at 100 is the structure plus Bo / 2 deep, deeper
        // by the pipe terms of the reference.
        double g = 0.0, p = 0.0;
        TrenchPreviewLevels(t, g, p);
        EXPECT_NEAR(TrenchDepth(t, g, p), StructureThickness(t) + 0.3 + (100.0 - bottom[ref]), 1e-12) << ref;
    }
}

TEST(TrenchQuantities, LayerItemsUnitsAndCompensation)
{
    TTrenchTemplate t = bare();
    t.SetValue("HUSURA", 0.03);
    t.SetValue("HFONDAZ", 0.2);
    t.SetValue("DIAMETROTUBO1", 0.2);
    t.SetValue("HSABBIA_INF", 0.1);
    t.SetValue("HSABBIA_SUP", 0.1);
    // Ground 101, bottom 100: H = 1, Bt = Bo = 0.8.
    const TQuantityItems items = itemsAt(t, levels(101.0, 100.0));
    ASSERT_EQ(items.size(), 13u);
    EXPECT_NEAR(items[1].quantity, 2.4, 1e-12) << "mq*cm: 3 cm over 0.8 m";
    EXPECT_EQ(items[1].formula, QStringLiteral("( 3.00 * 0.80 )"));
    for (int i : {2, 3, 4}) {
        EXPECT_EQ(items[static_cast<std::size_t>(i)].quantity, 0.0) << i;
        EXPECT_EQ(items[static_cast<std::size_t>(i)].formula, QStringLiteral("( 0.00 * 0.00 )")) << i;
    }
    EXPECT_NEAR(items[5].quantity, 0.16, 1e-12);
    const double backfill = (1.0 - 0.23 - 0.4) * 0.8;
    EXPECT_NEAR(items[6].quantity, backfill, 1e-12);
    EXPECT_NEAR(items[7].quantity, 0.4 * 0.8 - 0.2 * 0.2 * M_PI / 4.0, 1e-12);
    EXPECT_EQ(items[7].formula, QStringLiteral("( 0.40 * 0.80 - 3.14159 * 0.20 * 0.20 /4  )"));
    EXPECT_NEAR(items[8].quantity, 0.8, 1e-12);
    EXPECT_NEAR(items[10].quantity, 0.8 - backfill, 1e-12);
    EXPECT_EQ(items[10].formula, QStringLiteral("0.50"));
    EXPECT_EQ(items[9].formula, QStringLiteral("2"));
    EXPECT_EQ(items[11].formula, QStringLiteral("1"));
    EXPECT_EQ(items[12].quantity, 0.0) << "not a manhole";
    EXPECT_TRUE(items[12].formula.isEmpty());
    EXPECT_EQ(items[1].code, QStringLiteral("Bitume0001"));
    EXPECT_EQ(items[12].code, QStringLiteral("Pozzetto0001"));

    t.SetValue("CAP_UM_BITUME", 1);
    EXPECT_NEAR(itemsAt(t, levels(101.0, 100.0))[1].quantity, 0.024, 1e-12) << "mc";

    // All backfill: nothing is carried away with compensation, everything without.
    TTrenchTemplate fill = bare();
    EXPECT_EQ(itemsAt(fill, levels(101.0, 100.0))[10].quantity, 0.0);
    fill.SetValue("CAP_FLAG_COMPENSO", 0);
    EXPECT_NEAR(itemsAt(fill, levels(101.0, 100.0))[10].quantity, 0.8, 1e-12);
}

TEST(TrenchQuantities, ManholeItem)
{
    TTrenchTemplate t = bare();
    t.SetValue("FLAGPOZZETTO", 1);
    t.SetValue("POZZETTO_A", 1.2);
    t.SetText("POZZETTO_DESCRIZ", QStringLiteral("P60"));
    // Bottom 100, bed 100, base 99.2: depth 1.8 under the ground at 101.
    const TQuantityItems items = itemsAt(t, levels(101.0, 100.0));
    EXPECT_EQ(items[12].quantity, 1.0);
    EXPECT_EQ(items[12].formula, QStringLiteral("< P60 A x B x Hs =1.20 x  1.00 x 1.80> ( 1 ) "));
}

TEST(TrenchQuantities, LayerPairItems)
{
    // Pairs as the settings list them: entry 1 (index 0) gives no item, entry i gives item 11 + i.
    TTrenchTemplate t = bare();
    t.SetValue("INCLINAZSCAVO", 0.5);
    TTrenchContext c = levels(101.0, 99.0); // H = 2, Bt = 2.8
    c.levels = {101.0, 99.0, 100.5, 100.0, 102.0, 103.0, 99.5};
    c.pairs = {{0, 1}, {2, 3}, {6, 4}, {4, 5}, {-1, 2}, {2, 7}};
    c.names = {QStringLiteral("first"), QStringLiteral("below"), QStringLiteral("straddle"), QStringLiteral("above"),
               QStringLiteral("none"), QStringLiteral("beyond")};
    const TQuantityItems items = itemsAt(t, c);
    ASSERT_EQ(items.size(), 18u); // m = 6 + 11
    EXPECT_EQ(items[13].code, QStringLiteral("below"));
    EXPECT_EQ(items[17].code, QStringLiteral("beyond"));
    struct Case {
        std::size_t item;
        double quantity;
        const char *formula;
    } cases[] = {
        // 0.5 thick, its middle 0.75 under the ground: width 2.8 - 0.75.
        {13, 0.5 * 2.05, "( 0.50 * 2.05 )"},
        // The ground lies between the two: the whole thickness, at its middle 0.25 down.
        {14, 2.5 * 2.55, "( 2.50 * 2.55 )"},
        // Wholly above the ground: both at the ground, nothing.
        {15, 0.0, "( 0.00 * 0.00 )"},
        {16, 0.0, "0"},
        {17, 0.0, "0"},
    };
    for (const Case &k : cases) {
        EXPECT_NEAR(items[k.item].quantity, k.quantity, 1e-12) << k.item;
        EXPECT_EQ(items[k.item].formula, QString::fromLatin1(k.formula)) << k.item;
    }
}

TEST(TrenchQuantities, InsufficientDepthRaisesTheFlagAndKeepsTheLastGeometry)
{
    TTrenchCalculator calc;
    calc.SetTemplate(TTrenchTemplate::NewTemplate()); // structure 1.0 m
    calc.SetContext(levels(102.0, 100.0));
    const TQuantityItems deep = calc.SectionQuantities();
    EXPECT_EQ(calc.TakeErrorFlag(), 0);
    calc.SetContext(levels(100.9, 100.0));
    const TQuantityItems shallow = calc.SectionQuantities();
    EXPECT_EQ(calc.TakeErrorFlag(), 1);
    EXPECT_EQ(calc.TakeErrorFlag(), 0) << "taken once";
    EXPECT_EQ(calc.TakeMessages(), QStringLiteral("Scavo insufficiente, controllare le quote progetto"));
    EXPECT_TRUE(calc.TakeMessages().isEmpty());
    EXPECT_EQ(shallow[8].formula, deep[8].formula);
}

TEST(DrawTrench, LayersWithoutThicknessAreNotDrawn)
{
    // No reinstatement layers: outline, pipe, sand, backfill, pipe and bed labels, inclination,
    // three dimensions; then the quantity list outside preview.
    TTrenchTemplate t = TTrenchTemplate::NewTemplate();
    for (const char *k : {"HUSURA", "HBINDER", "HBASE", "HMISTOCEME", "HFONDAZ"})
        t.SetValue(k, 0.0);
    TTrenchGeometry g;
    ASSERT_TRUE(ComputeTrenchGeometry(t, levels(101.5, 100.0), g, nullptr));
    auto count = [](const std::vector<TDrawItem> &items, TDrawKind kind) {
        return std::count_if(items.begin(), items.end(), [kind](const TDrawItem &d) { return d.kind == kind; });
    };
    const std::vector<TDrawItem> preview = DrawTrench(t, g, {}, true, 0.03);
    EXPECT_EQ(count(preview, TDrawKind::Polygon), 1);
    EXPECT_EQ(count(preview, TDrawKind::Circle3), 1);
    EXPECT_EQ(count(preview, TDrawKind::Dimension), 3);
    QStringList texts;
    for (const TDrawItem &d : preview)
        if (d.kind == TDrawKind::Text)
            texts << d.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("STRATO DI SABBIA m. 0.450"), QStringLiteral("RINTERRO Hvar. "),
                                  QStringLiteral("TUBO \u00f8 m. 0.250"), QStringLiteral("LETTO POSA TUBO m. 0.10"),
                                  QStringLiteral("i=0.200")}));
    const TDrawItem &outline = preview.front();
    ASSERT_EQ(outline.points.size(), 4u);
    EXPECT_NEAR(outline.points[2].x, (0.6 + 2 * 0.2 * 1.5) / 2.0, 1e-12);
    EXPECT_NEAR(outline.points[2].y, 101.5, 1e-12);

    TTrenchCalculator calc;
    calc.SetTemplate(t);
    calc.SetContext(levels(101.5, 100.0));
    const TQuantityItems items = calc.SectionQuantities();
    const std::vector<TDrawItem> mounted = DrawTrench(t, g, items, false, 0.03);
    // Items above 0.001: backfill, bed, excavation, cutting, carrying away, pipe.
    EXPECT_EQ(count(mounted, TDrawKind::Text), 5 + 6);
    EXPECT_EQ(mounted.back().text, QStringLiteral("Tubo0001: 1= 1.00"));
}
