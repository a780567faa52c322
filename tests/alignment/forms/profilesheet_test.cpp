// The profile sheet: golden call logs of a road axis and a network axis, the sheet's geometry
// cases, the rows of both styles, and what the sheet does with bad input and a failing server.
#include "alignment/core/ProfileSheet.h"
#include "foundation/core/SheetTextRow.h"
#include "platform/core/automation.h"
#include "profile_fixture.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/sheetclashes.h"
#include "support/gui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <array>
#include <functional>

using namespace alignment;
using testsupport::TProfileFixture;
using testsupport::TRecordingKelvast;

namespace {

constexpr double kNoLevel = std::numeric_limits<double>::quiet_NaN();

QStringList draw(TProfileFixture &f, TRecordingKelvast &cad)
{
    cad.RealDecimals = 3;
    f.input.cad = &cad;
    DrawProfileSheet(f.input);
    return cad.Calls;
}

QStringList goldenLog(const QString &name)
{
    return QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("alignment/") + name)))
        .split(QStringLiteral("\n"), Qt::SkipEmptyParts);
}

// Calls of a member whose text holds every part.
QStringList matching(const QStringList &calls, const QString &member, const QStringList &parts)
{
    QStringList out;
    for (const QString &c : calls) {
        if (!c.startsWith(member + u'('))
            continue;
        if (std::all_of(parts.begin(), parts.end(), [&](const QString &p) { return c.contains(p); }))
            out << c;
    }
    return out;
}

QStringList texts(const QStringList &calls)
{
    QStringList out;
    for (const QString &c : calls)
        if (c.startsWith(QLatin1String("traccia_Testo(")))
            out << c.section(u'"', 1, 1);
    return out;
}

// A small axis: ground only or with one design layer, sections at the given progressives.
void smallAxis(TProfileFixture &f, const std::vector<double> &progressives, const std::vector<std::vector<double>> &levels,
               int kind = 0)
{
    f.input.axis = {0, 1, QStringLiteral("A1"), kind};
    const std::size_t layers = levels.empty() ? 1 : levels.front().size();
    for (std::size_t j = 0; j < layers; ++j)
        f.layer(QStringLiteral("L%1").arg(j));
    for (std::size_t i = 0; i < progressives.size(); ++i)
        f.section(QStringLiteral("S%1").arg(i + 1), progressives[i],
                  levels.empty() ? std::vector<double>{100.0} : levels[std::min(i, levels.size() - 1)]);
    f.prepare();
}

} // namespace

TEST(ProfileSheet, GoldenLogsOfTheFixtureAxes)
{
    for (const char *name : {"profile_road", "profile_network"}) {
        TProfileFixture f;
        QString error;
        ASSERT_TRUE(f.load(QStringLiteral("alignment/%1.profile").arg(QLatin1String(name)), &error)) << error.toStdString();
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        const QString file = QStringLiteral("%1.log").arg(QLatin1String(name));
        if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
            testsupport::writeBytes(testsupport::dataPath(QStringLiteral("alignment/") + file), (calls.join(u'\n') + u'\n').toUtf8());
        EXPECT_EQ(calls, goldenLog(file)) << name;
        // One group named after the axis on layer 12, the screen frozen meanwhile.
        ASSERT_GE(calls.size(), 4);
        EXPECT_EQ(calls[0], QStringLiteral("Non_aggiorna_foglio()"));
        EXPECT_TRUE(calls[1].startsWith(QStringLiteral("Nuovo_Blocco(\"%1\", 0, 12, 0)").arg(f.input.axis.name)));
        EXPECT_EQ(calls[calls.size() - 2], QStringLiteral("Fine_Blocco(0)"));
        EXPECT_EQ(calls.back(), QStringLiteral("Aggiorna_foglio()"));
    }
}

TEST(ProfileSheet, RoadFixtureRows)
{
    TProfileFixture f;
    ASSERT_TRUE(f.load(QStringLiteral("alignment/profile_road.profile")));
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    // Kind-1 rows, the extra row whole, the design layers captioned by name.
    for (const char *caption : {"PENDENZA", "RACCORDI", "NOTE DI PROGETTO", "ETTOMETRICHE", "CURVATURE", "CIGLI", "QUOTA TERRENO",
                                "QUOTA PROGETTO", "QUOTA BONIFICA", "PARZIALI", "PROGRESSIVE", "SEZIONE"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(caption))) << caption;
    // The datum: R(100.0 - 1.0) = 99, the first symbol at the start of the datum line; the
    // levels rise past the top band, so the datum shifts and a new reference level is shown.
    const QStringList levels = matching(calls, QStringLiteral("Traccia_simbolo_danome"), {QStringLiteral("\"QUOTASEZIONE\"")});
    ASSERT_GE(levels.size(), 2);
    EXPECT_TRUE(levels[0].contains(QStringLiteral("\"99.000 m. \", -1.820, 99.030")));
    // Three piers on layer 7, two deck slabs on layer 6 joining them.
    EXPECT_EQ(matching(calls, QStringLiteral("Traccia_solid"), {QStringLiteral(", 7, 0)")}).size(), 3);
    EXPECT_EQ(matching(calls, QStringLiteral("Traccia_solid"), {QStringLiteral(", 6, 0)")}).size(), 2);
    // The vertical curve at 300 (Tc 24.5 m, 2.45 on the sheet): its texts start 2 left of it.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(28.000, "), QStringLiteral("Lv/2 = 24.500 m.")}).size(), 1);
    // The terrain profile of item 0 on layer 34, lines on 13 (ground), 14 and 15 (design).
    for (int layer : {13, 14, 15, 34})
        EXPECT_FALSE(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", %1, 0)").arg(layer)}).isEmpty()) << layer;
    // Arc label longer than the element on the diagram: written word by word, dimension blank.
    EXPECT_EQ(cad.CountOf(QStringLiteral("traccia_quotatura")), 3);
}

TEST(ProfileSheet, SheetGeometry)
{
    // Caption column 11 wide with the default settings; the frame from x0 to max x M + 1.
    {
        TProfileFixture f;
        smallAxis(f, {0, 100, 250}, {{103.5}});
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        EXPECT_TRUE(calls[2].startsWith(QStringLiteral("traccia_retta(-11.000, 102.000, 0.000, 26.000, 102.000")));
        // A point at 250 m and 103.5 m with no shift stands at (25, 103.5): the ordinate.
        EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(25.000, 102.000, 0.000, 25.000, 103.500, 0.000, 12, 0)")}).size(), 1);
    }
    // The datum with the lowest level 101.3: 100 at SCALAY@ 100, 99 at 200; or as typed.
    struct Datum {
        double scaleY;
        bool automatic;
        const char *symbol;
    };
    for (const Datum &c : {Datum{100, true, "\"100.000 m. \""}, Datum{200, true, "\"99.000 m. \""}, Datum{100, false, "\"95.500 m. \""}}) {
        TProfileFixture f;
        smallAxis(f, {0, 10, 20}, {{101.3}, {102.0}});
        f.input.settings.scaleY = c.scaleY;
        f.input.automaticDatum = c.automatic;
        f.input.datum = 95.5;
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        EXPECT_TRUE(matching(calls, QStringLiteral("Traccia_simbolo_danome"), {QStringLiteral("QUOTASEZIONE")}).value(0).contains(
            QString::fromUtf8(c.symbol)))
            << c.symbol;
    }
}

// The numbers of a recorded call after its quoted texts.
std::vector<double> callNumbers(const QString &call)
{
    std::vector<double> out;
    const QString args = call.mid(call.lastIndexOf(u'"') + 1);
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    for (auto it = number.globalMatch(args); it.hasNext();)
        out.push_back(it.next().captured(0).toDouble());
    return out;
}

// The datum's level is written right of its symbol (from 0.7 of the symbol's size on, a text of
// that size) at the data area's left line, and crosses no line of the sheet: neither the frame's
// nor the first section's. With the sizes a new project writes and with the fallbacks, with a
// level that fits the row height before the first section and with longer ones.
TEST(ProfileSheet, TheDatumsLevelCrossesNoLine)
{
    struct Case {
        double lowest;
        bool newProject;
        const char *text;
    };
    for (const Case &c : {Case{101.3, true, "101.00 m. "}, Case{6.3, true, "6.00 m. "}, Case{1234.3, false, "1233.000 m. "},
                          Case{101.3, false, "100.000 m. "}}) {
        TProfileFixture f;
        smallAxis(f, {0, 10, 20}, {{c.lowest}, {c.lowest + 0.7}});
        if (c.newProject) {
            f.input.settings.textHeight = 0.1;
            f.input.settings.rowHeight = 0.75;
            f.input.settings.decimals = 2;
        }
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        const QStringList symbols = matching(calls, QStringLiteral("Traccia_simbolo_danome"), {QStringLiteral("QUOTASEZIONE")});
        ASSERT_FALSE(symbols.isEmpty());
        ASSERT_TRUE(symbols[0].contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.text)))) << symbols[0].toStdString();
        const std::vector<double> at = callNumbers(symbols[0]); // x, y, z, sx, sy, sz, rotation, mode
        ASSERT_GE(at.size(), 5u);
        const double s = at[3];
        const foundation::TSheetBox box =
            foundation::SheetTextBox(at[0] + 0.7 * s, at[1] + 0.3 * s, QString::fromLatin1(c.text).trimmed(), s, 0);
        bool onDataLine = false;
        for (const QString &line : matching(calls, QStringLiteral("traccia_retta"), {})) {
            const std::vector<double> l = callNumbers(line); // xa, ya, za, xb, yb, zb, layer, mode
            ASSERT_GE(l.size(), 6u);
            const foundation::TSheetBox segment{std::min(l[0], l[3]), std::min(l[1], l[4]), std::max(l[0], l[3]), std::max(l[1], l[4])};
            EXPECT_FALSE(foundation::SheetBoxesOverlap(segment, box)) << c.text << " crossed by " << line.toStdString();
            onDataLine = onDataLine || (l[0] == l[3] && std::fabs(l[0] - at[0]) < 1e-3 && std::min(l[1], l[4]) < at[1]);
        }
        EXPECT_TRUE(onDataLine) << c.text << ": the symbol stands on the data area's left line";
    }
}

TEST(ProfileSheet, HectometresAlternateAndRestartEachKilometre)
{
    TProfileFixture f;
    smallAxis(f, {0, 600, 1234}, {}, 1);
    f.sections.path = nullptr;
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    const QStringList expected = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                  QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                  QStringLiteral("9"), QStringLiteral("km.1"), QStringLiteral("1"), QStringLiteral("2")};
    // The hectometre labels follow the captions of the kind-1 rows.
    const int start = static_cast<int>(t.indexOf(QStringLiteral("CIGLI")));
    ASSERT_GE(start, 0);
    EXPECT_EQ(t.mid(start + 1, 12), expected);
    // The bar: 0-100 on 16, 100-200 on 13, 200-300 on 16 ... 1100-1200 on 13, 1200-1234 on 16.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(0.000, "), QStringLiteral(", 10.000, "), QStringLiteral(", 16, 0)")}).size(), 1);
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(10.000, "), QStringLiteral(", 20.000, "), QStringLiteral(", 13, 0)")}).size(), 1);
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(20.000, "), QStringLiteral(", 30.000, "), QStringLiteral(", 16, 0)")}).size(), 1);
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(120.000, "), QStringLiteral(", 123.400, "), QStringLiteral(", 16, 0)")}).size(), 1);

    // From 250 the first hectometre is 300.
    TProfileFixture g;
    smallAxis(g, {250, 300, 420}, {}, 1);
    TRecordingKelvast cad2;
    const QStringList t2 = texts(draw(g, cad2));
    const int s2 = static_cast<int>(t2.indexOf(QStringLiteral("CIGLI")));
    EXPECT_EQ(t2.mid(s2 + 1, 2), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}

TEST(ProfileSheet, CloseProgressivesFanOut)
{
    TProfileFixture f;
    smallAxis(f, {10.0, 10.05, 10.10}, {});
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    // Own positions 1.000, 1.005, 1.010 plus t/2: the second and third 0.22 and 0.44 further.
    for (const char *call : {"traccia_Testo(1.100, ", "traccia_Testo(1.325, ", "traccia_Testo(1.550, "})
        EXPECT_FALSE(matching(calls, QStringLiteral("traccia_Testo"), {QString::fromUtf8(call).mid(14), QStringLiteral(", 90.000, ")}).isEmpty()) << call;
}

TEST(ProfileSheet, LayersNotDrawnKeepTheirCaptionsAndLines)
{
    TProfileFixture f;
    smallAxis(f, {0, 50, 100}, {{100, 101, 102, 103}});
    f.input.settings.layerDrawn = {true, true, false, true};
    for (int j = 1; j <= 3; ++j) {
        f.vertex(j, 0, 100 + j);
        f.vertex(j, 100, 100 + j);
    }
    f.prepare();
    f.sectionLists[0]->count();
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    EXPECT_TRUE(t.contains(QStringLiteral("QUOTA L3")));
    EXPECT_FALSE(t.contains(QStringLiteral("QUOTA L2")));
    EXPECT_FALSE(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("103.000, 0.000, 15, 0)")}).isEmpty());
    EXPECT_TRUE(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 16, 0)"), QStringLiteral("102.000, 0.000, 10")}).isEmpty());
    // The three lists stay aligned: ground, layer 1, layer 3.
    ASSERT_EQ(f.sectionLists.size(), 3u);
    EXPECT_EQ(f.sectionLists[2]->tag(), 3);
    EXPECT_EQ(f.gradeLines.size(), 3u);
    EXPECT_EQ(f.designLists.size(), 3u);
}

TEST(ProfileSheet, TerrainProfilesClippedPerStretchAndLowered)
{
    TProfileFixture f;
    smallAxis(f, {0, 100, 200}, {{100.0}, {110.0}, {125.0}});
    f.terrain(QStringLiteral("A"), false, {0, 100, 200, 100});
    f.terrain(QStringLiteral("B"), true, {0, 100, 200, 100});
    f.input.terrainItems.push_back({QStringLiteral("C"), true}); // no file: skipped
    f.terrain(QStringLiteral("D"), true, {-50, 99, 150, 101});
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList b = matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 35, 0)")});
    const QStringList d = matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 37, 0)")});
    EXPECT_TRUE(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 34, 0)")}).isEmpty());
    EXPECT_TRUE(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 36, 0)")}).isEmpty());
    // Cut at the section between the two stretches. The level 125 at the third section passes
    // the top band (113.5): that stretch is lowered by 10, the terrain there as the ground is.
    ASSERT_EQ(b.size(), 2);
    EXPECT_TRUE(b[0].startsWith(QStringLiteral("traccia_retta(0.000, 100.000, 0.000, 10.000, 100.000")));
    EXPECT_TRUE(b[1].startsWith(QStringLiteral("traccia_retta(10.000, 90.000, 0.000, 20.000, 90.000")));
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(10.000, 100.000, 0.000, 20.000, 115.000, 0.000, 13, 0)")}).size(), 1);
    ASSERT_EQ(d.size(), 2);
    EXPECT_TRUE(d[0].startsWith(QStringLiteral("traccia_retta(0.000, 99.500, 0.000, 10.000, 100.500")));
    EXPECT_TRUE(d[1].startsWith(QStringLiteral("traccia_retta(10.000, 90.500, 0.000, 15.000, 91.000")));
}

TEST(ProfileSheet, DatumShiftsWhereTheLevelsLeaveTheSheet)
{
    TProfileFixture f;
    smallAxis(f, {0, 100, 200, 300}, {{100.0}, {110.0}, {120.0}, {130.0}});
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList levels = matching(calls, QStringLiteral("Traccia_simbolo_danome"), {QStringLiteral("QUOTASEZIONE")});
    // Ground-only road sheet of kind 0: bands 0.5 + 1 + 0.5 + 1 under the datum 99, T3 at
    // 99 + 20 - 3 - 2.5 = 113.5. Section 3 (120) passes it: shift R(110 - 99 - 1) = 10 shown at
    // section 2; section 4 (130): 130 - 10 > 113.5, shift R(120 - 99 - 1) = 20 shown at 3.
    ASSERT_EQ(levels.size(), 3);
    EXPECT_TRUE(levels[1].contains(QStringLiteral("\"109.000 m. \", 10.000, 99.030")));
    EXPECT_TRUE(levels[2].contains(QStringLiteral("\"119.000 m. \", 20.000, 99.030")));
    // The ground segment into section 3 is lowered by its shift.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(10.000, 100.000, 0.000, 20.000, 110.000, 0.000, 13, 0)")}).size(), 1);
}

TEST(ProfileSheet, RoadRows)
{
    // Two close vertices: texts pushed right by t + 0.03; curves of Tc 15 and 30; Tc 0.1 none.
    TProfileFixture f;
    smallAxis(f, {0, 100, 200, 300, 400}, {{100.0, 100.0}});
    f.vertex(1, 0, 100);
    f.vertex(1, 100, 101, 1000); // 0.01 then -0.02: Tc = 15
    f.vertex(1, 200, 99, 2000);  // -0.02 then 0.01: Tc = 30
    f.vertex(1, 300, 100, 6);    // 0.01 then 0: Tc 0.03
    f.vertex(1, 300.5, 100);
    f.vertex(1, 400, 100.7);
    f.prepare();
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    // The vertex at 300 has its texts at 29.97 and 30.23, the one at 300.5 pushed to 30.46 and 30.69.
    for (const char *at : {"(29.970, ", "(30.230, ", "(30.460, ", "(30.690, "})
        EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QString::fromUtf8(at), QStringLiteral(", 0.200, 90.000")}).size(), 1) << at;
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(8.530, "), QStringLiteral("Lv/2 = 15.000 m.")}).size(), 1);
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(18.000, "), QStringLiteral("Lv/2 = 30.000 m.")}).size(), 1);
    EXPECT_EQ(t.filter(QStringLiteral("Lv/2")).size(), 2);
    // The last vertex is never written; kind 0 has no kind-1 rows and ends with PROGRESSIVE.
    EXPECT_FALSE(t.contains(QStringLiteral("+100.700")));
    EXPECT_TRUE(t.contains(QStringLiteral("+100.000")));
    EXPECT_FALSE(t.contains(QStringLiteral("ETTOMETRICHE")));
    EXPECT_FALSE(t.contains(QStringLiteral("CURVATURE")));
}

TEST(ProfileSheet, CrossfallAndCurvatureDiagrams)
{
    TProfileFixture f;
    smallAxis(f, {0, 100, 200}, {}, 1);
    f.straight(100);
    f.arc(50, 500);
    f.straight(50);
    f.sections.crossfall.nodes = {{0, -0.025, -0.025}, {100, -0.025, -0.025}, {200, 0.025, 0.03}};
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    // Equal sides: one Sx text, both lines; different: Sx and Dx.
    EXPECT_EQ(t.filter(QStringLiteral("Sx=")).size(), 2);
    EXPECT_EQ(t.filter(QStringLiteral("Dx=")), QStringList{QStringLiteral("Dx=3.00%")});
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 27, 0)")}).size(), 2);
    // A positive end value puts its text t lower than the line's end.
    // Row "CIGLI" from 92.5 to 94.0, values -2.5 .. 3.0 over 1.5 - 2t, lifted by t: the end of
    // the second pair's left line at 93.7 and its text at 93.5, the right one's at 93.8 and 93.6.
    // The right one's text would stand over the left one's: it moves right, just clear of it
    // (8 characters of 0.9 x 0.2 and a gap of 0.02).
    for (const char *at : {"(10.000, 92.700, 0.000, \"Sx=-2.50%\"", "(20.000, 93.500, 0.000, \"Sx=2.50%\"",
                           "(21.460, 93.600, 0.000, \"Dx=3.00%\""})
        EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QString::fromUtf8(at)}).size(), 1) << at;
    // The arc's label is too long for it: words upright, the dimension text blank.
    const QStringList dims = matching(calls, QStringLiteral("traccia_quotatura"), {});
    ASSERT_EQ(dims.size(), 3);
    EXPECT_TRUE(dims[1].contains(QStringLiteral("\"\", \"     \", 0.200, 1.000, 0.000, false, 3, 16, -2, 0")));
    EXPECT_TRUE(t.contains(QStringLiteral("R=500")));

    // Without a crossfall form (or a path) the two diagram rows stay empty.
    TProfileFixture g;
    smallAxis(g, {0, 100, 200}, {}, 1);
    g.sections.hasCrossfallForm = false;
    TRecordingKelvast cad2;
    const QStringList calls2 = draw(g, cad2);
    EXPECT_EQ(cad2.CountOf(QStringLiteral("traccia_quotatura")), 0);
    EXPECT_TRUE(texts(calls2).filter(QStringLiteral("Sx=")).isEmpty());
    EXPECT_TRUE(texts(calls2).contains(QStringLiteral("CIGLI")));
}

// Two short arcs side by side, a longer one after them, and crossfall nodes whose two sides differ a little: the upright
// words of the curvature row and the end texts of the crossfall row keep clear of each other.
TEST(ProfileSheet, DiagramTextsKeepClearOfEachOther)
{
    TProfileFixture f;
    smallAxis(f, {0, 100, 200}, {}, 1);
    f.straight(90);
    f.arc(6, 500);
    f.arc(6, 450);
    f.arc(20, 100);
    f.straight(78);
    f.sections.crossfall.nodes = {{0, -0.025, -0.025}, {90, -0.025, -0.02}, {96, 0.025, -0.025}, {200, -0.00001, 0.0}};
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    struct TText {
        double x, y, size, rotation;
        QString text;
    };
    std::vector<TText> words, ends;
    for (const QString &c : matching(calls, QStringLiteral("traccia_Testo"), {})) {
        const QStringList head = c.section(u'(', 1).section(u'"', 0, 0).split(u',');
        const QStringList tail = c.section(u'"', 2).split(u',');
        const TText t{head[0].toDouble(), head[1].toDouble(), tail[1].toDouble(), tail[2].toDouble(), c.section(u'"', 1, 1)};
        if (t.text.startsWith(QLatin1String("Sx=")) || t.text.startsWith(QLatin1String("Dx=")))
            ends.push_back(t);
        else if (t.rotation == 90.0 && QRegularExpression(QStringLiteral("^(Sv|R|Tg|Bs)=")).match(t.text).hasMatch())
            words.push_back(t);
    }
    ASSERT_GE(words.size(), 4u);
    ASSERT_GE(ends.size(), 4u);
    for (const std::vector<TText> *row : {&words, &ends})
        for (std::size_t a = 0; a < row->size(); ++a)
            for (std::size_t b = a + 1; b < row->size(); ++b) {
                const TText &u = (*row)[a], &v = (*row)[b];
                EXPECT_FALSE(foundation::SheetBoxesOverlap(foundation::SheetTextBox(u.x, u.y, u.text, u.size, u.rotation),
                                                           foundation::SheetTextBox(v.x, v.y, v.text, v.size, v.rotation)))
                    << u.text.toStdString() << " at " << u.x << " and " << v.text.toStdString() << " at " << v.x;
            }
    // Three arcs' words; the first arc's stand where the element puts them, centred on it:
    // (9.0 + 9.6 - 4 x 0.23) / 2 + 0.23. A crossfall that rounds to zero reads without a sign.
    EXPECT_EQ(words.size(), 12u);
    EXPECT_NEAR(words.front().x, 9.07, 1e-9);
    EXPECT_FALSE(texts(calls).contains(QStringLiteral("Sx=-0.00%")));
    EXPECT_TRUE(texts(calls).contains(QStringLiteral("Sx=0.00%")));
}

TEST(ProfileSheet, NetworkFixtureRows)
{
    TProfileFixture f;
    ASSERT_TRUE(f.load(QStringLiteral("alignment/profile_network.profile")));
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    // The double section: no second progressive, its name still written.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral(", 96.030, 0.000, \"20.000\"")}).size(), 1);
    EXPECT_TRUE(t.contains(QStringLiteral("S3")));
    // Manhole rows: the depth of the first, the distance between the two.
    EXPECT_TRUE(t.contains(QStringLiteral("-1.850")));
    EXPECT_TRUE(t.contains(QStringLiteral("FONDO SCAVO POZZ.")));
    EXPECT_TRUE(t.contains(QStringLiteral("PARZIALI SCORRIMENTO")));
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 7, 0)")}).size(), 8);
    // Pipe top and bottom 0.30 apart, and the trench bottom, from P1 to S2.
    for (const char *line : {"(0.000, 99.000, 0.000, 2.000, 98.900", "(0.000, 99.650, 0.000, 2.000, 99.550",
                             "(0.000, 99.350, 0.000, 2.000, 99.250"})
        EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QString::fromUtf8(line).mid(1), QStringLiteral(", 16, 0)")}).size(), 1) << line;
    // S6 has no level on the pipe and no template: the pipe from S4 to P2 goes on, and S7 joins
    // P2 only if the section before it (S6) has a ground level, which it has.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(6.000, 98.700, 0.000, 10.000, 98.500")}).size(), 1);
}

TEST(ProfileSheet, NetworkWithoutManholeOrDesignLayer)
{
    TProfileFixture f;
    smallAxis(f, {0, 20, 40}, {{100.0, 99.0}});
    f.input.style = TProfileStyle::Network;
    f.input.settings.layerDrawn = {true, false};
    f.prepare();
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    EXPECT_FALSE(t.contains(QStringLiteral("FONDO SCAVO POZZ.")));
    EXPECT_FALSE(t.contains(QStringLiteral("PARZIALI L1")));
    EXPECT_FALSE(t.contains(QStringLiteral("PROGRESSIVE L1")));
    EXPECT_TRUE(t.contains(QStringLiteral("PARZIALI TERRENO")));
    // Nine lines in the bottom band; without a manhole the top band has two rows and three
    // distinct lines; and the frame's left edge.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral("(-11.000, ")}).size(), 9 + 3 + 1);
}

TEST(ProfileSheet, BadInput)
{
    // Fewer than three sections: nothing at all.
    {
        TProfileFixture f;
        smallAxis(f, {0, 10}, {});
        TRecordingKelvast cad;
        EXPECT_TRUE(draw(f, cad).isEmpty());
    }
    // No level in the range: the warning, default extents, and the sheet still drawn.
    {
        TProfileFixture f;
        smallAxis(f, {0, 10, 20}, {{kNoLevel}});
        testsupport::ScriptedDialogs dialogs;
        dialogs.expectMessage();
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Attenzione non esistono sezioni con quote attive")});
        EXPECT_EQ(calls.back(), QStringLiteral("Aggiorna_foglio()"));
        EXPECT_TRUE(calls[2].startsWith(QStringLiteral("traccia_retta(-11.000, -1.000, 0.000, 11.000, -1.000")));
    }
}

TEST(ProfileSheet, AFailedCallClosesTheGroupAndStillEndsTheRun)
{
    TProfileFixture f;
    smallAxis(f, {0, 10, 20}, {});
    TRecordingKelvast cad;
    cad.FailNthCall(QStringLiteral("traccia_Testo"), 3);
    EXPECT_THROW(draw(f, cad), platform::EOleSysError);
    ASSERT_GE(cad.Calls.size(), 2);
    EXPECT_EQ(cad.Calls[cad.Calls.size() - 2], QStringLiteral("Fine_Blocco(0)"));
    EXPECT_EQ(cad.Calls.back(), QStringLiteral("Aggiorna_foglio()"));
    EXPECT_EQ(cad.CountOf(QStringLiteral("traccia_Testo")), 3);

    // A member the module does not offer yet is skipped and the sheet goes on.
    TRecordingKelvast cad2;
    cad2.Failing.insert(QStringLiteral("Traccia_simbolo_danome"), platform::E_NOTIMPL);
    EXPECT_NO_THROW(draw(f, cad2));
    EXPECT_EQ(cad2.Calls.back(), QStringLiteral("Aggiorna_foglio()"));
}

TEST(ProfileSheet, SectionNumbersBeyondSixteenBitsAndBeyondTheOldArrays)
{
    // The last section given as 40,000 of 40,001 is that section, not "to the end"; and a range
    // near section 262,150 is drawn with working arrays sized to it.
    struct Case {
        int sections, first, last;
    };
    for (const Case &c : {Case{40001, 39998, 40000}, Case{262150, 262140, 262150}}) {
        TProfileFixture f;
        f.input.axis = {0, 1, QStringLiteral("LUNGO"), 0};
        f.layer(QStringLiteral("T"));
        auto list = std::make_unique<foundation::TlistSezione>();
        for (int i = 1; i <= c.sections; ++i) {
            foundation::TSectionPoint p;
            p.name = QStringLiteral("S%1").arg(i);
            p.progressive = i * 10.0;
            p.elevation = 100;
            p.flag = 1;
            list->AddItem(p);
        }
        f.sectionLists.push_back(std::move(list));
        f.designLists.push_back(std::make_unique<foundation::TlistSezione>());
        f.input.sections = nullptr;
        f.input.firstSection = c.first;
        f.input.lastSection = c.last;
        TRecordingKelvast cad;
        const QStringList t = texts(draw(f, cad));
        EXPECT_TRUE(t.contains(QStringLiteral("S%1").arg(c.last))) << c.sections;
        EXPECT_TRUE(t.contains(QStringLiteral("S%1").arg(c.first))) << c.sections;
        EXPECT_FALSE(t.contains(QStringLiteral("S%1").arg(c.last + 1))) << c.sections;
        EXPECT_FALSE(t.contains(QStringLiteral("S%1").arg(c.first - 1))) << c.sections;
    }
}

TEST(ProfileSheet, LevelDifferencesInTheirRowsAndBesideTheProfile)
{
    TProfileFixture f;
    smallAxis(f, {0, 100, 200}, {{100.0, 100.5}, {100.0, 99.9}, {100.0, kNoLevel}});
    f.input.settings.levelDifferences = true;
    f.input.settings.drawnDifferences = true;
    TRecordingKelvast cad;
    const QStringList calls = draw(f, cad);
    const QStringList t = texts(calls);
    EXPECT_TRUE(t.contains(QStringLiteral("DISLIVELLO L1")));
    // Datum 99: stakes row to 98.5, ground row to 97.5, layer 1 to 96.5, its differences to 95.5.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(0.100, 95.530, 0.000, \"0.500\"")}).size(), 1);
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(10.100, 95.530, 0.000, \"-0.100\"")}).size(), 1);
    // Beside the profile: a rise at its level, a small drop lowered by (3 + 3) x 0.2.
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(0.100, 100.500, 0.000, \"0.500\"")}).size(), 1);
    EXPECT_EQ(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(10.100, 98.700, 0.000, \"-0.100\"")}).size(), 1);
    // No level on layer 1 at the third section: no texts and the line ends there.
    EXPECT_TRUE(matching(calls, QStringLiteral("traccia_Testo"), {QStringLiteral("(20.100, 96.530")}).isEmpty());
    EXPECT_TRUE(matching(calls, QStringLiteral("traccia_retta"), {QStringLiteral(", 20.000, "), QStringLiteral(", 14, 0)")}).isEmpty());
}

namespace {

// The settings a new project writes for its profiles.
void newProjectSettings(TProfileFixture &f)
{
    TProfileSettings &s = f.input.settings;
    s.textHeight = 0.1;
    s.scaleX = 2000;
    s.scaleY = 200;
    s.rowHeight = 0.75;
    s.pageHeight = 60;
    s.decimals = 2;
    s.verticalStakes = true;
}

// A road axis of sections every 40 m from 0 to 440, the ground given by a function, one design
// layer with the grade line's vertices (progressive, level, radius).
void gradedAxis(TProfileFixture &f, const std::function<double(double)> &ground, const std::vector<std::array<double, 3>> &vertices)
{
    f.input.axis = {0, 1, QStringLiteral("Strada"), 0};
    f.layer(QStringLiteral("TERRENO"));
    f.layer(QStringLiteral("PROGETTO"));
    for (int i = 0; i <= 11; ++i)
        f.section(QStringLiteral("S%1").arg(i + 1), 40.0 * i, {ground(40.0 * i), kNoLevel});
    for (const auto &[p, z, r] : vertices)
        f.vertex(1, p, z, r);
    f.prepare();
}

} // namespace

// The texts of each vertical curve in the "RACCORDI" row are crossed by no line (the curve's
// own ends, the next curve's, the frame) and run into no other text: the block stays where the
// vertex puts it when it is clear there, otherwise it goes beside a line, as near its vertex as
// it can.
TEST(ProfileSheet, VerticalCurveTextsKeepClearOfTheRowsLines)
{
    struct Case {
        const char *name;
        std::vector<std::array<double, 3>> vertices;
        std::vector<const char *> expected;
    };
    const Case cases[] = {
        // R = 3000 at 220: Lv/2 = 16.33 m, 1.63 on the sheet, narrower than the texts.
        {"narrow curve", {{0, 100, 0}, {220, 102.2, 3000}, {440, 102.005, 0}}, {"Lv/2 = 16.33 m.", "R = 3000.00 m. ", "Prog. 220.00 m. "}},
        // Two curves 40 m apart, each narrower than its texts.
        {"close curves", {{0, 100, 0}, {100, 102, 500}, {140, 100, 500}, {440, 101.875, 0}}, {"Lv/2 = 17.50 m.", "Lv/2 = 14.06 m."}},
        // A curve at the sheet's start: its texts stay right of the data area's left line.
        {"curve at the start", {{0, 100, 0}, {30, 100.6, 3000}, {440, 100.395, 0}}, {"Prog. 30.00 m. "}},
    };
    for (const Case &c : cases) {
        TProfileFixture f;
        newProjectSettings(f);
        gradedAxis(f, [](double p) { return 100.5 + p / 200.0; }, c.vertices);
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        std::vector<testsupport::TSheetText> texts;
        std::vector<testsupport::TSheetSegment> lines;
        testsupport::RecordedSheet(calls, texts, lines);
        // The curve texts (D / 5 high) first, then the others.
        std::stable_partition(texts.begin(), texts.end(), [](const testsupport::TSheetText &t) { return std::fabs(t.height - 0.15) < 1e-9; });
        const std::size_t curveTexts = static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(), [](const testsupport::TSheetText &t) { return std::fabs(t.height - 0.15) < 1e-9; }));
        for (const char *text : c.expected)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(curveTexts),
                                    [&](const testsupport::TSheetText &t) { return t.text == QString::fromUtf8(text); }))
                << c.name << ": " << text;
        EXPECT_EQ(testsupport::SheetClashes(texts, lines, curveTexts), QStringList()) << c.name;
    }
}

// "Altezza ingombro" is the most the sheet takes: the top band stands a row height over the
// profile's highest line, also where the profile rises past the page and is lowered in steps.
TEST(ProfileSheet, TheSheetTakesThePageOnlyWhenTheProfileNeedsIt)
{
    const auto sheet = [](TProfileFixture &f, double &height, double &bandToProfile) {
        TRecordingKelvast cad;
        const QStringList calls = draw(f, cad);
        double left = 1e300, top = -1e300, bottom = 1e300, highest = -1e300;
        std::vector<std::vector<double>> lines;
        for (const QString &c : matching(calls, QStringLiteral("traccia_retta"), {}))
            lines.push_back(testsupport::RecordedNumbers(c));
        for (const auto &n : lines)
            left = std::min(left, std::min(n[0], n[3]));
        for (const auto &n : lines) {
            if (n[0] == left && n[3] == left) {
                top = std::max({top, n[1], n[4]});
                bottom = std::min({bottom, n[1], n[4]});
            }
            if (n[6] == 13 || n[6] == 14)
                highest = std::max({highest, n[1], n[4]});
        }
        height = top - bottom;
        // The lowest line of the top band: the horizontal frame line right under the "PENDENZA",
        // "RACCORDI" and extra rows, 2.5 rows under the top.
        bandToProfile = top - 2.5 * f.input.settings.rowHeight - highest;
    };
    {
        // 10 m of relief at 1:200 (5 units) on a page of 60.
        TProfileFixture f;
        newProjectSettings(f);
        gradedAxis(f, [](double p) { return 100.0 + p / 44.0; }, {{0, 100.5, 0}, {220, 106, 3000}, {440, 110.2, 0}});
        double height = 0, gap = 0;
        sheet(f, height, gap);
        EXPECT_LT(height, 30.0);
        EXPECT_NEAR(gap, 0.75, 1e-6);
    }
    {
        // Levels rising 30 m on a page of 20 at 1:100: the datum shifts and the page is used whole.
        TProfileFixture f;
        smallAxis(f, {0, 100, 200, 300}, {{100.0}, {110.0}, {120.0}, {130.0}});
        double height = 0, gap = 0;
        sheet(f, height, gap);
        EXPECT_LE(height, 20.0 + 1e-6);
        EXPECT_NEAR(gap, 1.0, 1e-6);
    }
}
