// The axis listing's design-standard checks: verdicts of straights, arcs and clothoids, what is
// translated, and the listing of an axis that is not a road.
#include "alignment/core/AxisListing.h"
#include "drawing/core/faketranslator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace alignment;

namespace {

// Elements of given lengths and speeds; the checks read nothing else of them.
struct TPathFixture {
    // The checks read these elements in the order added, so each test builds its road from start
    // to end.
    TPercors path;
    // Distance reached so far. Each element gets the value before its own length is added, so
    // straight(50) then arc(100) start at 0 and 50.
    double progressive = 0;
    void straight(double L, double V)
    {
        path.Add(new Trettifilo(0, 0, L, 0, progressive, V, 2.5, 2.5, 0));
        progressive += L;
    }
    void arc(double L, double R, double V)
    {
        // L / R is the angle swept in radians: 100 m at radius 300 gives 0.333. R must not be
        // zero.
        path.Add(new TArco(2, 0, 0, 0, 0, 0, 0, 0, R, R, 0, L / R, progressive, V, 0, 2.5, 2.5));
        progressive += L;
    }
};

// Members are built in the order declared, so the fake translator is in place before the
// constructor body runs, and it goes last. The source keeps pointers to table and path, and its
// lambda captures this, so a fixture must not be copied or moved.
struct TListingFixture {
    testsupport::TFakeTranslatorScope translator;
    TVertexTable table;
    TPathFixture elements;
    // Entry 0 is a filler, so that vertex rows 1 to 3 index the vector directly. The three real
    // points make a left turn of 90 degrees at vertex 2.
    std::vector<TRpoint> points{{}, {0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    TAxisListingSource source;

    TListingFixture()
    {
        drawing::InitTranslator(QStringLiteral("/nonexistent/terravox"), false);
        table.SetVertexCount(3);
        for (int r = 1; r <= 3; ++r)
            table.SetCell(vcVertice, r, FormatLiteralPoint(points[r].x, points[r].y, 0));
        // v is a local record: the changes below reach the table with SetVertexRow.
        TVertexRecord v = table.GetVertexRow(2);
        v.raggio = 300;
        v.pendenza = v.pendCurva = 2.5;
        v.semilarghezza = 3.5;
        v.clotoideSx = 99.9996; // within the tolerance of the minimum 100
        v.fattFormaSx = 1;
        // Both parameters print as 100.00, so the verdict alone tells them apart: the left one is
        // 0.0004 short, the right one 0.002.
        v.clotoideDx = 99.998;  // beyond it
        v.fattFormaDx = 1.2;
        table.SetVertexRow(2, v);
        source.axis = {0, 3, QStringLiteral("Asse"), 1};
        source.table = &table;
        // Rows outside 1 to 3 get a zero point, which keeps the lookup inside the vector.
        source.vertexPoint = [this](int r) { return r >= 1 && r <= 3 ? points[static_cast<size_t>(r)] : TRpoint{}; };
        source.attributes.values.tipoStrada = QStringLiteral("CATEGORIA C ");
        source.attributes.values.vMin = 60;
        source.attributes.values.vMax = 100;
        source.attributes.rMin = 250;
        source.path = &elements.path;
    }
};

} // namespace

TEST(AxisListing, ChecksTextGivesEachElementItsVerdict)
{
    TListingFixture f;
    // A straight sets the radius asked of the arcs after it, until the next straight: element 4
    // asks 400 of arcs 5 and 6, element 8 asks 250 of arcs 9 and 10.
    TPathFixture &e = f.elements;
    e.arc(100, 300, 80);     // before any straight: compared with a required radius of 0
    e.straight(50, 100);     // exactly Lmin
    // The minimum arc length follows the speed: 69 at 100 km/h and 56 at 80, equal to 2.5 s of
    // travel in whole metres (69.44 and 55.56).
    e.arc(69.2, 260, 100);   // Larc = 69 <= 69.2
    e.straight(350, 100);    // asks for 400 m after it
    // This arc fails twice, as 380 is also below 400, and the plain failure is expected. The
    // coordination verdict needs a long enough arc, like the next one.
    e.arc(68.9, 380, 100);   // too short
    e.arc(100, 380, 100);    // below the required 400
    e.straight(2200.5, 100); // beyond Lmax: no verdict
    e.straight(120, 100);    // shorter than Rmin: asks for Rmin
    // Below Rmin 250 the verdict is the plain failure, not the coordination text. The next arc, at
    // exactly 250, passes.
    e.arc(100, 240, 100);    // below Rmin
    e.arc(100, 250, 100);

    // Each element gets its own heading, even after one of its own kind (5 and 6, 7 and 8). Pieces
    // without EN: are expected untranslated.
    const QString arcHead = QStringLiteral("EN:ARCO n°\tEN:LUNGHEZZA\tV [km/h]\tEN:RAGGIO\tEN:LUNG MIN\tRm. rett. \tEN:CONTROLLO\r\n");
    const QString straightHead = QStringLiteral("EN:RETTIFILO n°\tEN:LUNGHEZZA\tV [km/h]\tEN:CONTROLLO\r\n");
    // The text is compared whole, so tabs, trailing blanks and the differing ESPON and EXP
    // headings count.
    const QString expected =
        QStringLiteral("\r\n\t\tEN:VERIFICHE PLANIMETRICHE\r\n"
                       "EN:STRADA TIPO : CATEGORIA C \r\n"
                       "EN:INTERVALLO VELOCITA [km/h] : 60 - 100\r\n"
                       "EN:LUNGHEZZA RETTIFILO AMMISSIBILE [m.] : 50 - 2200\r\n\r\n"
                       "EN:RAGGIO MINIMO CINEMATICA VEICOLO [m.] : 250\r\n") +
        arcHead + QStringLiteral("1\t100.00\t80\t300.00\t56.00\t0\tEN:VERIFICA\r\n") + straightHead +
        QStringLiteral("2\t50.00\t100\tEN:VERIFICA\r\n") + arcHead +
        QStringLiteral("3\t69.20\t100\t260.00\t69.00\t250\tEN:VERIFICA\r\n") + straightHead +
        QStringLiteral("4\t350.00\t100\tEN:VERIFICA\r\n") + arcHead +
        QStringLiteral("5\t68.90\t100\t380.00\t69.00\t400\tEN:NON VERIFICA\r\n") + arcHead +
        QStringLiteral("6\t100.00\t100\t380.00\t69.00\t400\tEN:RAGGIO DA EVITARE PER COORDINAMENTO\r\n") + straightHead +
        QStringLiteral("7\t2200.50\t100\t\r\n") + straightHead + QStringLiteral("8\t120.00\t100\tEN:VERIFICA\r\n") + arcHead +
        QStringLiteral("9\t100.00\t100\t240.00\t69.00\t250\tEN:NON VERIFICA\r\n") + arcHead +
        QStringLiteral("10\t100.00\t100\t250.00\t69.00\t250\tEN:VERIFICA\r\n") +
        QStringLiteral("CLOT Sx n°\tPARAM\tESPON\tEN:PARAM MINIMO\tEN:CONTROLLO\r\n"
                       "2\t100.00\t1.00\t100.00\t\tEN:VERIFICA\r\n"
                       "CLOT Dx n°\tPARAM\tEXP\tEN:PARAM MINIMO\tEN:CONTROLLO\r\n"
                       "2\t100.00\t1.20\t100.00\t\tEN:NON VERIFICA\r\n") +
        QString(55, u'_') + QStringLiteral("  \r\n\r\n");
    EXPECT_EQ(PlanimetricChecksText(f.source).toStdString(), expected.toStdString());
}

TEST(AxisListing, ClothoidLinesOnlyForInteriorVerticesWithAParameter)
{
    TListingFixture f;
    TVertexRecord v = f.table.GetVertexRow(2);
    v.clotoideSx = 1;  // 1 or less: no line
    // The right parameter is still 99.998, so its line can disappear only because of the radius.
    v.raggio = 0.5;    // and without a radius no design at all
    f.table.SetVertexRow(2, v);
    EXPECT_FALSE(PlanimetricChecksText(f.source).contains(QStringLiteral("CLOT")));
    TClothoidDesign d;
    // An unlikely value, to show that a refused design leaves d as it was.
    d.parameter = -7;
    EXPECT_FALSE(BuildClothoidDesign(f.source, v, EClothoidSide::Exit, d));
    EXPECT_EQ(d.parameter, -7);
    // First and last vertex.
    for (int row : {1, 3}) {
        TVertexRecord end = f.table.GetVertexRow(row);
        // With a valid radius, the refusal comes from the missing neighbour on one side.
        end.raggio = 300;
        EXPECT_FALSE(BuildClothoidDesign(f.source, end, EClothoidSide::Entry, d)) << row;
    }
}

TEST(AxisListing, ClothoidDesignFromTheVertexAndItsNeighbours)
{
    TListingFixture f;
    f.source.attributes.values.vMax = 99.5; // rounds to even
    TVertexRecord v = f.table.GetVertexRow(2);
    v.velocita = 70.4;
    f.table.SetVertexRow(2, v);
    TClothoidDesign d;
    ASSERT_TRUE(BuildClothoidDesign(f.source, v, EClothoidSide::Exit, d));
    EXPECT_EQ(d.maxSpeed, 100);
    EXPECT_EQ(d.minSpeed, 60);
    EXPECT_EQ(d.vertexSpeed, 70);
    EXPECT_DOUBLE_EQ(d.arcCurvature, 1.0 / 300);
    // The quarter turn comes from the points the source supplies: east to vertex 2, then north.
    EXPECT_DOUBLE_EQ(d.deflection, std::acos(-1.0) / 2);
    EXPECT_DOUBLE_EQ(d.parameter, 99.998);
    EXPECT_DOUBLE_EQ(d.exponent, 1.2);
    EXPECT_DOUBLE_EQ(d.halfWidth, 3.5);
}

TEST(AxisListing, AxisThatIsNoRoadHasNoChecks)
{
    TListingFixture f;
    // The path is not empty, so the missing checks are due to the kind alone.
    f.elements.straight(10, 50);
    f.source.axis.kind = 0;
    EXPECT_TRUE(PlanimetricChecksText(f.source).isEmpty());
    const QStringList lines = AxisListingLines(f.source);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral(" "));
    EXPECT_EQ(lines[1], QStringLiteral("\t\tEN:PLANIMETRIA DI  TRACCIAMENTO ASSE: Asse"));
    EXPECT_EQ(lines[3], QStringLiteral("EN:VERTICE\t\tEST\t\tNORD\t\tQ"));
    EXPECT_EQ(lines[4], QStringLiteral("3V1\t\t0.000\t\t0.000\t\t0.000"));
    EXPECT_EQ(AxisListingTitle(QStringLiteral("Asse")), QStringLiteral("EN:DATI PLANIMETRICI ASSE :Asse"));
}
