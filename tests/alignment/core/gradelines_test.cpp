// Grade lines and crossfall nodes without windows: margins, vertical curves, the minimum radius
// and its report, the profile frame, the crossfall between nodes and the stored rows.
#include "alignment/core/GradeLines.h"
#include "foundation/core/BigIni.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace alignment;

namespace {

foundation::TSectionPoint vertex(double p, double z, double radius = 0)
{
    foundation::TSectionPoint v;
    v.progressive = p;
    v.elevation = z;
    v.radius = radius;
    v.flag = 1;
    return v;
}

} // namespace

TEST(GradeLines, ProgressiveMarginsOfANewRow)
{
    struct Case {
        double p;
        std::optional<double> prev, next;
        bool ok;
    } cases[] = {
        {0.0005, 0.0, 100.0, false}, {0.001, 0.0, 100.0, true},   {99.9995, 0.0, 100.0, false},
        {99.999, 0.0, 100.0, true},  {-50, std::nullopt, 0.0, true}, {1e6, 100.0, std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProgressiveInSequence(c.p, c.prev, c.next), c.ok) << c.p;
}

TEST(GradeLines, NeighbouringCurvesNeedRoomForBothTangents)
{
    // Slope change 0.04 at both inner vertices: T = R * 0.04 / 2, so R 300 gives T 6, R 200 T 4.
    for (auto [radius, fits] : {std::pair{300.0, false}, std::pair{200.0, true}}) {
        foundation::TlistSezione line;
        line.AddItem(vertex(0, 0));
        line.AddItem(vertex(10, 0.2, radius));
        line.AddItem(vertex(20, 0, radius));
        line.AddItem(vertex(30, 0.2));
        TCurveKeyPoints k;
        EXPECT_EQ(CurveKeyPoints(line, 2, k), fits) << radius;
        EXPECT_EQ(CurveKeyPoints(line, 3, k), fits) << radius;
        EXPECT_TRUE(CurveKeyPoints(line, 1, k));
        EXPECT_FALSE(CurveKeyPoints(line, 5, k));
        if (fits) {
            ASSERT_TRUE(CurveKeyPoints(line, 2, k));
            EXPECT_DOUBLE_EQ(k.start.x, 6);
            EXPECT_NEAR(k.start.y, 0.12, 1e-12);
            EXPECT_DOUBLE_EQ(k.end.x, 14);
            EXPECT_NEAR(k.end.y, 0.12, 1e-12);
            EXPECT_NEAR(k.middle.y, 0.2 - 4 * 0.04 / 4, 1e-12); // crest: the curve lies under the vertex
        }
    }
}

TEST(GradeLines, MinimumRadiusOfCrestSagAndSpeed)
{
    auto stoppingAt = [](int D, int V) {
        return [D, V](double, double, int &speed) {
            speed = V;
            return D;
        };
    };
    // Crest, slope change -0.04, D 100: the sight radius 2683.4 is raised to 2690.
    TRadiusCheck crest = MinimumCurveRadius(2, 0, 0, 100, 2, 200, 0, stoppingAt(100, 60));
    EXPECT_DOUBLE_EQ(crest.minimum, 2690);
    EXPECT_EQ(crest.report, QStringLiteral("CALCOLO RACCORDO Vertice: 2\r\n"
                                           "Delta pendenza (%): -4.00\r\n"
                                           "Velocità veicolo (km/h): 60\r\n"
                                           "Distanza di arresto (m): 100\r\n"
                                           "Raggio limite sagoma veicolo  (m): 20\r\n"
                                           "Raggio limite cinematico (v^2/0.6)  (m): 463\r\n"
                                           "Raggio minimo visibilità e arresto  (m): 2690\r\n"
                                           "Raggio Minimo (m): 2690\r\n"));
    // Sag, slope change 0.02, D 60: the sight radius falls below the outline and counts 0; the
    // kinematic radius of 60 km/h (463) decides.
    TRadiusCheck sag = MinimumCurveRadius(3, 0, 1, 100, 0, 200, 1, stoppingAt(60, 60));
    EXPECT_DOUBLE_EQ(sag.minimum, 463);
    EXPECT_TRUE(sag.report.contains(QStringLiteral("Raggio minimo visibilità e arresto  (m): 0\r\n")));
    EXPECT_TRUE(sag.report.contains(QStringLiteral("Raggio limite sagoma veicolo  (m): 40\r\n")));
    // Too close or too flat: nothing to check.
    TRadiusCheck close = MinimumCurveRadius(2, 0, 0, 0.5, 0, 10, 1, stoppingAt(60, 60));
    EXPECT_EQ(close.minimum, 0);
    EXPECT_EQ(close.report, QStringLiteral("CALCOLO RACCORDO Vertice: 2\r\nIMPOSSIBILE VERIFICARE RACCORDO"));
    TRadiusCheck flat = MinimumCurveRadius(2, 0, 0, 100, 1, 200, 2.00001, stoppingAt(60, 60));
    EXPECT_EQ(flat.minimum, 0);
    EXPECT_TRUE(flat.report.endsWith(QStringLiteral("Delta pendenza troppo piccola (%): 0.00\r\nIMPOSSIBILE VERIFICARE RACCORDO")));
}

TEST(GradeLines, ProfileFrameRounding)
{
    struct Case {
        TProfileFrame in, out;
    } cases[] = {
        // Untouched (nothing flagged): the empty frame, not bounds of 1e300.
        {{}, {0, 100, 0, 5}},
        // Ordinates cut toward zero half a unit out; progressives to nearest, halves to even.
        {{10.2, 89.4, 104.3, 131.7}, {10, 90, 103, 132}},
        {{3.0, 6.0, -2.2, -0.8}, {2, 6, -2, 0}},
        // A flat frame gets one unit.
        {{0, 50, 0.2, 0.2}, {0, 50, 0, 1}},
    };
    for (const Case &c : cases) {
        const TProfileFrame f = RoundedProfileFrame(c.in);
        EXPECT_EQ(f.minProg, c.out.minProg);
        EXPECT_EQ(f.maxProg, c.out.maxProg);
        EXPECT_EQ(f.minY, c.out.minY);
        EXPECT_EQ(f.maxY, c.out.maxY);
    }
}

TEST(GradeLines, CrossfallBetweenNodesWithItsTolerances)
{
    TCrossfallEntry a{0, -0.025, -0.025, -0.1, -0.1}, b{100, 0.025, 0.025, 0.1, 0.1};
    const std::vector<TCrossfallEntry> nodes{a, b};
    struct Case {
        double x, progressive, left, right;
    } cases[] = {
        {50, 50, 0, 0}, {100.004, 100.004, 0.025002, 0.025002}, {100.006, 100.006, 0, 0}, {-3, 0, -0.025, -0.025},
    };
    for (const Case &c : cases) {
        const TCrossfallEntry e = CrossfallAt(nodes, c.x);
        EXPECT_NEAR(e.progressive, c.progressive, 1e-12) << c.x;
        EXPECT_NEAR(e.leftCrossfall, c.left, 1e-9) << c.x;
        EXPECT_NEAR(e.rightCrossfall, c.right, 1e-9) << c.x;
    }
    EXPECT_DOUBLE_EQ(CrossfallAt(nodes, -3).leftRise, -0.1); // node 0 whole
    EXPECT_EQ(CrossfallAt({a}, 0).leftCrossfall, 0);       // one node: nothing to interpolate
    // Two nodes at the same progressive: the later one, whole.
    const TCrossfallEntry jump = CrossfallAt({a, {50, 0.01, 0.02, 0, 0}, {50.0005, 0.03, 0.04, 0, 0}}, 50.0052);
    EXPECT_DOUBLE_EQ(jump.leftCrossfall, 0.03);
}

TEST(GradeLines, DefaultNodesSkipEntriesCloseToTheLastKept)
{
    std::vector<TCrossfallEntry> table;
    for (double p : {0.0, 1.5, 2.5, 10.0})
        table.push_back({p, -0.025, 0.025, 0, 0});
    const std::vector<TDefaultNode> nodes = DefaultCrossfallNodes(table);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].number, 1);
    // Numbered in order: the skipped entry leaves no gap.
    EXPECT_EQ(nodes[1].number, 2);
    EXPECT_EQ(nodes[2].number, 3);
    EXPECT_EQ(nodes[1].entry.progressive, 2.5);
}

TEST(GradeLines, StoredRowsKeepTheirTextsAndMissingKeysReadZero)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("P.LIV"));
    testsupport::writeBytes(file, "[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=50.000\r\nQUOTA@1=12.500\r\nRAGGIO@1=0.000\r\n"
                                  "COMMENTO@2=fine\r\nNo@2=2\r\nPROG@2=10.000\r\nQUOTA@2=11.000\r\n"
                                  "[A@VUOTO]\r\nNo@1=1\r\n");
    foundation::TBigIniFile ini(file);
    const QList<QStringList> rows = ReadStoredRows(ini, GradeLineSection(QStringLiteral("A"), QStringLiteral("PROGETTO")), GradeLineHeadings());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"1", "0", "50.000", "12.500", "0.000"}));
    EXPECT_EQ(rows[1], (QStringList{"2", "fine", "10.000", "11.000", "0"}));
    EXPECT_TRUE(ReadStoredRows(ini, QStringLiteral("A@VUOTO"), GradeLineHeadings()).isEmpty());

    foundation::TlistSezione list;
    ReadGradeLine(ini, QStringLiteral("A@PROGETTO"), list);
    ASSERT_EQ(list.count(), 2);
    foundation::TSectionPoint first;
    list.GetItem(1, first);
    EXPECT_EQ(first.progressive, 10); // the list is sorted, the rows are not
    list.GetItem(2, first);
    EXPECT_EQ(first.name, QString()); // a missing comment reads empty here

    WriteStoredRows(ini, QStringLiteral("A@VUOTO"), GradeLineHeadings(), {});
    WriteStoredRows(ini, QStringLiteral("A@UNO"), GradeLineHeadings(), {{"1", "x", "1.000", "2.000", "0.000"}});
    ini.UpdateFile();
    const QByteArray text = testsupport::readBytes(file);
    EXPECT_FALSE(text.contains("[A@VUOTO]"));
    EXPECT_TRUE(text.contains("[A@UNO]\r\nNUMERO=1\r\nNo@1=1\r\nCOMMENTO@1=x\r\nPROG@1=1.000\r\nQUOTA@1=2.000\r\nRAGGIO@1=0.000\r\n"));
}

// Mended: "nan", "inf" and "1e999" in grade lines and crossfall nodes read as 0, and a 16 MiB
// cell made every repaint of the grid take half a minute. Refused numbers are named with their
// file, section and key (the vertex left out of the line, the text kept in the grid), and long
// cells are cut to their room.
TEST(StoredRows, WildNumbersAreRefusedAndNamedAndLongCellsCut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.LIV"));
    const QByteArray longText(1024 * 1024, 'c');
    testsupport::writeBytes(path, "[Strada@TERRENO]\r\nNUMERO=3\r\nCOMMENTO@1=" + longText
                                      + "\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=nan\r\nQUOTA@2=101\r\n"
                                        "PROG@3=30\r\nQUOTA@3=1e999\r\nRAGGIO@3=inf\r\n");
    foundation::TBigIniFile ini(path);
    foundation::TlistSezione line;
    ReadGradeLine(ini, QStringLiteral("Strada@TERRENO"), line);
    ASSERT_EQ(line.count(), 1);
    foundation::TSectionPoint first;
    line.GetItem(1, first);
    EXPECT_EQ(first.name.size(), foundation::kSectionPointTextMax);
    EXPECT_EQ(ini.Damage(), QStringList({"[Strada@TERRENO] COMMENTO@1=cccccccccccccccccccc... (1048576)",
                                         "[Strada@TERRENO] PROG@2=nan", "[Strada@TERRENO] RAGGIO@3=inf",
                                         "[Strada@TERRENO] QUOTA@3=1e999"}));
    foundation::TBigIniFile again(path);
    const QList<QStringList> rows = ReadStoredRows(again, QStringLiteral("Strada@TERRENO"), GradeLineHeadings());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][1].size(), kStoredCellRoom);
    EXPECT_EQ(rows[1][2], "nan");
    EXPECT_EQ(rows[2][4], "inf");
    EXPECT_EQ(again.Damage().size(), 4);
    EXPECT_TRUE(again.DamageMessage().startsWith("Il file " + path + " è danneggiato"));
}

// Mended: a grade lines or crossfall file cut short loaded its missing rows as rows of 0 with no
// word (a count of 5 with two rows left gave three vertices at progressive 0), and a count that
// was no number read as no rows silently. The rows that are there are read, and the count is
// named as damage.
TEST(StoredRows, ACountBeyondTheRowsHeldIsDamageNotRowsOfZero)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.LIV"));
    struct Case {
        QByteArray count;
        int rows;
        QString damage;
    } cases[] = {
        {"2", 2, QString()},
        {"5", 2, "[A@PROGETTO] NUMERO=5 (righe presenti: 2)"},
        {"2147483647", 2, "[A@PROGETTO] NUMERO=2147483647 (righe presenti: 2)"},
        {"dieci", 0, "[A@PROGETTO] NUMERO=dieci"},
    };
    for (const Case &c : cases) {
        // The file ends after the second row.
        testsupport::writeBytes(path, "[A@PROGETTO]\r\nNUMERO=" + c.count
                                          + "\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=50\r\nQUOTA@2=101\r\n");
        foundation::TBigIniFile ini(path);
        EXPECT_EQ(ReadStoredRows(ini, QStringLiteral("A@PROGETTO"), GradeLineHeadings()).size(), c.rows) << c.count.constData();
        foundation::TlistSezione line;
        ReadGradeLine(ini, QStringLiteral("A@PROGETTO"), line);
        EXPECT_EQ(line.count(), c.rows);
        const QStringList expected = c.damage.isEmpty() ? QStringList() : QStringList{c.damage, c.damage};
        EXPECT_EQ(ini.Damage(), expected) << c.count.constData();
    }
}

// A crossfall node's kind is a text ("Nodo", "Utente"): only its numbers are checked.
TEST(StoredRows, ACrossfallNodesKindIsTextNotDamage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.POL"));
    testsupport::writeBytes(path, "[NODICIGLI@A]\r\nNUMERO=2\r\nNo@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0\r\nPend. sx@1=-2.5\r\n"
                                  "Pend. dx@1=-2.5\r\nNo@2=2\r\nTIPO NODO@2=Utente\r\nPROG@2=50\r\nPend. sx@2=-2.5\r\nPend. dx@2=nan\r\n");
    foundation::TBigIniFile ini(path);
    EXPECT_EQ(ReadStoredRows(ini, QStringLiteral("NODICIGLI@A"), CrossfallHeadings()).size(), 2);
    EXPECT_EQ(ini.Damage(), QStringList{"[NODICIGLI@A] Pend. dx@2=nan"});
}
