/*
 * Checks how values become colour layers and how slope and elevation maps are drawn, with no real
 * drawing involved. Triangles are written straight into the engine, and a recording canvas set as
 * its Cad keeps each drawing call as text. The tests then compare those texts, so number
 * formatting, layers and call order are all part of what is checked. Cad has to be set before a
 * map is drawn.
 */
#include "dtm_fixture.h"
#include "support/core/RecordingKelvast.h"

using namespace dtmfixture;
using testsupport::TRecordingKelvast;

namespace {

// Right triangles of legs 10 side by side, each rising along x with the given slope (percent).
void slopedTriangles(TTestEngine &t, std::initializer_list<double> slopes)
{
    double x = 0;
    for (const double s : slopes) {
        // Taken before the three points are added, so it is the number the first of them will get.
        const int32_t first = t->PointCount + 1;
        t.add(x, 0, 0);
        // The leg is 10 long, so a slope of s percent rises s / 10: 50 percent ends at elevation
        // 5.
        t.add(x + 10, 0, s / 10);
        t.add(x, 10, 0);
        // The count is raised first because triangles are numbered from 1.
        t->Triangles[++t->TriangleCount] = terrain::TTinTriangle{first, first + 1, first + 2};
        // A step of 20 leaves a gap of 10 between triangles, so they share no points or edges; the
        // fourth one starts at x = 60.
        x += 20;
    }
    // Triangulate is not run here, so the model has to be marked valid by hand.
    t->Valid = 1;
}

} // namespace

TEST(ColourClass, RoundsHalvesToEvenAndClamps)
{
    TTestEngine t;
    // With the engine's 15 classes the layer is 46 plus the rounded 15 * (value - lowest) /
    // (highest - lowest), held between 46 and 61. For 3 in 0..30 that is 1.5, rounded to 2, layer
    // 48.
    struct Case {
        double value, lowest, highest;
        int32_t layer;
    } cases[] = {
        {50, 0, 100, 54},  // 7.5 rounds to 8
        {10, 0, 30, 51},   // 5
        {1, 0, 30, 46},    // 0.5 rounds to 0
        {3, 0, 30, 48},    // 1.5 rounds to 2
        {0, 0, 100, 46},
        {120, 0, 100, 61}, // clamped to the last class
        {-5, 0, 100, 46},
        {7, 7, 7, 46},     // no range: every value on the first class
        {NAN, 0, 100, 46},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t->ColourClass(c.value, c.lowest, c.highest), c.layer) << c.value << " in " << c.lowest << ".." << c.highest;
}

// Flat, 50 %, 100 % and 200 % triangles on a 0..100 % map in 15 classes: the values span 0..100
// (the steep one counts as the maximum and is outlined), the 50 % one lands on layer 54.
TEST(DrawSlopeMap, ClassesOutlinesAndLegendBoxes)
{
    TTestEngine t;
    TRecordingKelvast cad;
    t->Cad = &cad;
    slopedTriangles(t, {0, 50, 100, 200});
    TRpoint n, s;
    t->TriangleSlope(2, n, s);
    EXPECT_NEAR(s.z, 50, 1e-9);
    EXPECT_NEAR(s.x, -1, 1e-12); // the normal leans back against the rise
    t->TriangleSlope(1, n, s);
    EXPECT_EQ(s.z, 0);
    t->DrawSlopeMap(false, 15, 0, 100);
    ASSERT_TRUE(t.errors.isEmpty()) << t.errors.join(u'\n').toStdString();
    const QStringList solids = cad.CallsOf(QStringLiteral("Traccia_solid"));
    // Three triangles are filled and the fourth is outlined instead. The legend adds 16 boxes, one
    // more than the classes, since layers 46 to 61 are 16 colours.
    ASSERT_EQ(solids.size(), 3 + 16);
    EXPECT_TRUE(solids[0].endsWith(QStringLiteral(", 46, 0)"))) << solids[0].toStdString();
    EXPECT_TRUE(solids[1].endsWith(QStringLiteral(", 54, 0)"))) << solids[1].toStdString();
    EXPECT_TRUE(solids[2].endsWith(QStringLiteral(", 61, 0)"))) << solids[2].toStdString();
    EXPECT_TRUE(solids.last().endsWith(QStringLiteral(", 61, 0)")));
    // The outline is drawn flat: its second corner has elevation 20 in the model but 0 in the
    // call.
    EXPECT_EQ(cad.CallsOf(QStringLiteral("traccia_3D_TRIA")),
              QStringList({QStringLiteral("traccia_3D_TRIA(60, 0, 0, 70, 0, 0, 60, 10, 0, false, 27, 0)")}));
    EXPECT_EQ(t->ColourClasses, 15);
    // Every value equal: all on the first class.
    {
        TTestEngine flat;
        TRecordingKelvast flatCad;
        flat->Cad = &flatCad;
        slopedTriangles(flat, {0, 0});
        // The map below is asked for 10 classes, so finding 4 again afterwards shows that a map's
        // own class count does not stay in the engine.
        flat->ColourClasses = 4;
        flat->DrawElevationMap(false, 10, -100, 100);
        EXPECT_EQ(flat->ColourClasses, 4);
        const QStringList flatSolids = flatCad.CallsOf(QStringLiteral("Traccia_solid"));
        // Two triangles and 10 + 1 legend boxes: the legend is complete even when all values are
        // equal.
        ASSERT_EQ(flatSolids.size(), 2 + 11);
        EXPECT_TRUE(flatSolids[0].endsWith(QStringLiteral(", 46, 0)")));
        EXPECT_TRUE(flatSolids[1].endsWith(QStringLiteral(", 46, 0)")));
    }
    // A class count the layer table cannot hold.
    cad.Calls.clear();
    // Both counts have to be refused before anything is drawn, with one error each. Layers start
    // at 46, so 954 classes would reach 46 + 954 = 1000.
    t->DrawSlopeMap(false, -1, 0, 100);
    t->DrawSlopeMap(false, 954, 0, 100);
    EXPECT_TRUE(cad.Calls.isEmpty());
    EXPECT_EQ(t.errors.size(), 2);
}

TEST(DrawSlopeMap, GoldenCallLogWithItsLegend)
{
    TTestEngine t;
    TRecordingKelvast cad;
    t->Cad = &cad;
    t->Name = QStringLiteral("/p/prj.ENQ");
    t->PrototypeDrawing = QStringLiteral("/p/proto.DIS");
    slopedTriangles(t, {0, 50}); // extent 0..30 x 0..10; slopes 0 and 50
    // One class gives the two layers 46 and 47. The scale is the span of the slopes found, 0 to
    // 50, so 50 falls on 47; measured on 0..100 it would give 0.5, which rounds to 0 and layer 46.
    t->DrawSlopeMap(true, 1, 0, 100);
    // A triangle is a solid whose third corner is given twice. The legend starts 5 to the right of
    // the extent, at x = 35, and splits the height of 10 into two boxes of 5, labelled 0, 25 and
    // 50. With true as first argument the map opens a new drawing from the prototype, and holds
    // the sheet's updating until all is drawn. It then saves under the model's name without .ENQ
    // plus ##PENDENZE.DXF.
    EXPECT_EQ(cad.Calls, QStringList({
                             QStringLiteral("Nuovo_disegno(\"/p/proto.DIS\")"),
                             QStringLiteral("Non_aggiorna_foglio()"),
                             QStringLiteral("Traccia_solid(0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 10, 0, 46, 0)"),
                             QStringLiteral("Traccia_solid(20, 0, 0, 30, 0, 0, 20, 10, 0, 20, 10, 0, 47, 0)"),
                             QStringLiteral("Traccia_solid(35, 0, 0, 40, 0, 0, 35, 5, 0, 40, 5, 0, 46, 0)"),
                             QStringLiteral("traccia_Testo(41, 0, 0, \"0.000\", 1, 0, false, 14, 0)"),
                             QStringLiteral("Traccia_solid(35, 5, 0, 40, 5, 0, 35, 10, 0, 40, 10, 0, 47, 0)"),
                             QStringLiteral("traccia_Testo(41, 5, 0, \"25.000\", 1, 0, false, 14, 0)"),
                             QStringLiteral("traccia_Testo(41, 10, 0, \"50.000\", 1, 0, false, 14, 0)"),
                             QStringLiteral("traccia_retta(-5, 0, 0, 40, 0, 0, 13, 0)"),
                             QStringLiteral("traccia_retta(-5, 10, 0, 40, 10, 0, 13, 0)"),
                             QStringLiteral("traccia_retta(-5, 0, 0, -5, 10, 0, 13, 0)"),
                             QStringLiteral("traccia_retta(0, 0, 0, 0, 10, 0, 13, 0)"),
                             QStringLiteral("traccia_Testo(-0.5, 0.5, 0, \"PENDENZE\", 4, 90, false, 13, 0)"),
                             QStringLiteral("traccia_retta(35, 0, 0, 35, 10, 0, 13, 0)"),
                             QStringLiteral("traccia_retta(40, 0, 0, 40, 10, 0, 13, 0)"),
                             QStringLiteral("Aggiorna_foglio()"),
                             QStringLiteral("Salva_disegno(\"/p/prj##PENDENZE.DXF\")"),
                             QStringLiteral("AggiungiInListaFilesDXF(\"/p/prj##PENDENZE.DXF\")"),
                         }))
        << cad.Calls.join(u'\n').toStdString();
    EXPECT_EQ(t.memo.lines[1], "Attesa");
}
