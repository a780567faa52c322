#include "QtPrinters.h"
#include "survey/core/PointTools.h"

#include "foundation/core/mie_routine.h"
#include "survey/core/PointBook.h"
#include "support/core/RecordingKelvast.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>

using namespace survey;
using foundation::TRpoint;

namespace {

struct TToolFixture {
    QTemporaryDir dir;
    TPointBook book;
    testsupport::TRecordingKelvast cad;
    TToolFixture()
    {
        book.ResetForFile(dir.filePath("T.ENQ"), false);
        book.AttachCad(&cad);
        book.SetLabelStyle(lsNode);
    }
};

} // namespace

// The filed-edge test must answer as the shared polygon routine does, boundary included.
TEST(PointTools, PolygonSelectionAgreesWithThePolygonRoutine)
{
    TToolFixture f;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 3000; ++i)
        f.book.AddPoint("P" + QString::number(i), 0, false, "", u(rng), u(rng), 0);
    // Points exactly on edges and vertices of the polygon below.
    f.book.AddPoint("EDGE", 0, false, "", 50, 10, 0);
    f.book.AddPoint("VERTEX", 0, false, "", 90, 50, 0);
    std::vector<TRpoint> polygon = {{10, 10, 0}, {90, 10, 0}, {90, 50, 0}, {60, 50, 0}, {60, 90, 0}, {10, 90, 0}, {35, 50, 0}};
    polygon.push_back(polygon.front());
    const std::vector<int> rows = RowsInPolygon(f.book, polygon);
    std::vector<int> expected;
    for (int r = 1; r <= f.book.PointCount(); ++r) {
        TRpoint p;
        f.book.GetPointENQ(r, p.x, p.y, p.z);
        if (foundation::PointInOrOnPolygon(polygon, static_cast<int>(polygon.size()) - 1, p))
            expected.push_back(r);
    }
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(std::find(rows.begin(), rows.end(), f.book.RowOfPointName("EDGE")) != rows.end());
    // Two picks make no polygon.
    EXPECT_TRUE(RowsInPolygon(f.book, {{0, 0, 0}, {100, 100, 0}, {0, 0, 0}}).empty());

    // A star of deep spikes (many edges across every horizontal line), a self-crossing bow tie
    // and a thin sliver, each against a plain even-odd ray over every edge with the 1e-6 strip
    // along the edges inside; the book holds points on a round lattice too, where grid lines of a
    // careless filing would fall.
    for (int x = 0; x <= 100; x += 5)
        for (int y = 0; y <= 100; y += 5)
            f.book.AddPoint("G" + QString::number(x) + "_" + QString::number(y), 0, false, "", x, y, 0);
    auto plainRay = [](const std::vector<TRpoint> &shape, TRpoint p) {
        bool inside = false;
        for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
            const TRpoint &a = shape[i], &c = shape[i + 1];
            const double dx = c.x - a.x, dy = c.y - a.y;
            const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            if (std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy) <= 1e-6)
                return true;
            if ((a.y > p.y) != (c.y > p.y) && p.x < a.x + (p.y - a.y) * dx / dy)
                inside = !inside;
        }
        return inside;
    };
    std::vector<TRpoint> star;
    for (int k = 0; k < 400; ++k) {
        const double t = 2 * M_PI * k / 400, r = k % 2 ? 45.0 : 30.0;
        star.push_back({50 + r * std::cos(t), 50 + r * std::sin(t), 0});
    }
    const std::vector<std::vector<TRpoint>> shapes = {
        star,
        {{10, 10, 0}, {90, 90, 0}, {90, 10, 0}, {10, 90, 0}},
        {{0, 50, 0}, {100, 50.001, 0}, {100, 50.002, 0}},
    };
    for (std::vector<TRpoint> shape : shapes) {
        shape.push_back(shape.front());
        std::vector<int> want;
        for (int r = 1; r <= f.book.PointCount(); ++r) {
            TRpoint p;
            f.book.GetPointENQ(r, p.x, p.y, p.z);
            if (plainRay(shape, p))
                want.push_back(r);
        }
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(RowsInPolygon(f.book, shape), want) << shape.size();
    }
}

// The picked polygon once stopped at 262,144 vertices.
TEST(PointTools, PickedPolygonGrowsWithThePicksAndClosesThroughTheBuffer)
{
    TToolFixture f;
    f.book.AddPoint("IN", 0, false, "", 5, 5, 0);
    f.book.AddPoint("OUT", 0, false, "", 50, 5, 0);
    const int k = 300'000; // vertices along a square of side 10
    f.cad.PointBuffer.assign(static_cast<std::size_t>(k) + 2, {0, 0, 0});
    for (int i = 1; i <= k; ++i) {
        const double t = 40.0 * (i - 1) / k;
        std::array<double, 3> p{0, 0, 0};
        if (t < 10) p = {t, 0, 0};
        else if (t < 20) p = {10, t - 10, 0};
        else if (t < 30) p = {30 - t, 10, 0};
        else p = {0, 40 - t, 0};
        f.cad.PointBuffer[static_cast<std::size_t>(i)] = p;
    }
    f.cad.Calls.clear();
    PolygonPickDrawn(f.book, 1);
    PolygonPickDrawn(f.book, 2);
    EXPECT_EQ(f.cad.Calls.mid(0, 2), (QStringList{"Nuova_polilinea(21, 0)", "Get_Punto(1)"}));
    f.cad.Calls.clear();
    const std::vector<int> rows = PolygonPickEnded(f.book, k);
    EXPECT_EQ(rows, std::vector<int>{1});
    EXPECT_EQ(f.cad.Calls.mid(0, 5), (QStringList{"Get_Punto(1)", "set_punto(0, 0, 0, 300001)", "Get_Punto(300000)",
                                                  "traccia_retta(0, 0.0001333333333, 0, 0, 0, 0, 21, 0)", "Fine_polilinea(0)"}));
}

TEST(PointTools, RotationTranslationAndPlane)
{
    TToolFixture f;
    f.book.AddPoint("A", 0, false, "", 0, 5, 7);
    f.book.AddPoint("B", 0, false, "", 3, 3, 1);
    EXPECT_TRUE(RotateRows(f.book, {1}, {0, 0, 0}, {0, 10, 0}, {10, 0, 0}));
    EXPECT_EQ(f.book.Cell(1, colE), "5.000");
    EXPECT_EQ(f.book.Cell(1, colN), "0.000");
    EXPECT_EQ(f.book.Cell(1, colQ), "7.000");
    EXPECT_EQ(f.book.Cell(2, colE), "3.000");
    EXPECT_FALSE(RotateRows(f.book, {1}, {0, 0, 0}, {0, 10, 0}, {0, 10.0005, 0}));
    TranslateRows(f.book, {1, 2}, 1, 2, 0); // "No" to the elevation question
    EXPECT_EQ(f.book.Cell(2, colE), "4.000");
    EXPECT_EQ(f.book.Cell(2, colQ), "1.000");
    EXPECT_EQ(f.cad.Calls.last(), "Ridisegna()");

    TPlane plane;
    ASSERT_TRUE(PlaneThroughPoints({0, 0, 0}, {10, 0, 1}, {0, 10, 0}, plane));
    EXPECT_NEAR(plane.A, -0.1, 1e-12);
    EXPECT_NEAR(plane.B, 0, 1e-12);
    EXPECT_NEAR(plane.D, 0, 1e-12);
    EXPECT_NEAR(plane.slope, 0.1, 1e-12);
    EXPECT_NEAR(plane.azimuth, 100, 1e-9);
    EXPECT_FALSE(PlaneThroughPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, plane));
    PlaneWithSlope({0, 0, 10}, {0, 100, 3}, 0.05, plane);
    AssignPlaneHeights(f.book, {1}, plane.A, plane.B, plane.D);
    TRpoint p;
    f.book.GetPointENQ(1, p.x, p.y, p.z);
    EXPECT_NEAR(p.z, 10 + 0.05 * p.y, 1e-9);
}

TEST(PointTools, MeasuresOnTheCommandLine)
{
    TToolFixture f;
    EXPECT_EQ(DistanceMeasure(f.book, {0, 0, 0}, {1, 1, 0}), "Non esistono punti");
    f.book.AddPoint("A", 0, false, "", 0, 0, 10);
    f.book.AddPoint("B", 0, false, "", 3, 4, 12);
    EXPECT_EQ(DistanceMeasure(f.book, {0.1, 0, 0}, {3, 3.9, 0}), "A-->B Do:5.000 Dh:2.000 Az.40.96655c    -");
    f.book.AddPoint("C", 0, false, "", 10, 0, 0);
    f.book.AddPoint("P", 0, false, "", 5, 3, 0);
    f.cad.Calls.clear();
    EXPECT_EQ(OffsetMeasure(f.book, {0, 0, 0}, {10, 0, 0}, {5, 3, 0}), "A-->C_|_P Dist:5.000 Sq= -3.000");
    EXPECT_EQ(f.cad.Calls, (QStringList{"traccia_retta(0, 0, 10, 10, 0, 0, 21, 0)", "traccia_retta(5, 3, 0, 5, 0, 5, 21, 0)",
                                        "traccia_Nodo(5, 0, 5, -1, -19, 15, 0)"}));
    EXPECT_EQ(OffsetMeasure(f.book, {0, 0, 0}, {0, 0, 0}, {5, 3, 0}), "Vertici coincidenti");
}

TEST(PointTools, IntersectionExtendsTheDirectionsAndAddsThePoint)
{
    TToolFixture f;
    f.book.AddPoint("A1", 0, false, "", 0, 0, 0);
    f.book.AddPoint("B1", 0, false, "", 2, 0, 2);
    f.book.AddPoint("A2", 0, false, "", 4, -1, 0);
    f.book.AddPoint("B2", 0, false, "", 4, 1, 0);
    f.cad.Calls.clear();
    const QString message = IntersectionMeasure(f.book, {0, 0, 0}, {2, 0, 0}, {4, -1, 0}, {4, 1, 0});
    const QString cross = QStringLiteral(" |") + QChar(0xAF) + QStringLiteral("| ");
    EXPECT_EQ(message, "A1-->B1" + cross + "A2-->B2  E=4.000 N=0.000 Q=4.000      -");
    EXPECT_EQ(f.cad.CallsOf("traccia_retta").value(0), "traccia_retta(0, 0, 0, 4, 0, 4, 21, 0)");
    const int row = f.book.RowOfPointName("A1->B1" + cross + "A2->B2");
    ASSERT_EQ(row, 5);
    EXPECT_EQ(f.book.Cell(row, colDescription), "Intersezione tra: A1-->B1 e la direzione: A2-->B2");
    // The macron is the Windows-1252 byte 175 in the points file.
    f.book.SavePointBook();
    QFile enq(f.book.FileName());
    ASSERT_TRUE(enq.open(QIODevice::ReadOnly));
    EXPECT_TRUE(enq.readAll().contains("A1->B1 |\xAF| A2->B2"));
    // Parallel directions add nothing.
    const int before = f.book.PointCount();
    EXPECT_TRUE(IntersectionMeasure(f.book, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}).endsWith("Non esiste Intersezione   -"));
    EXPECT_EQ(f.book.PointCount(), before);
}

TEST(PointTools, PropertiesAndEraseByName)
{
    TToolFixture f;
    f.book.AddPoint("A", 0, true, "", 0, 0, 0);
    f.book.AddPoint("B", 0, true, "", 5, 0, 0);
    f.book.AddPoint("C", 0, true, "", 9, 0, 0);
    TPointProperties props;
    props.assignElevation = true;
    props.elevation = 12.5;
    props.hide = true;
    ApplyProperties(f.book, {1, 3}, props);
    EXPECT_EQ(f.book.Cell(1, colQ), "12.500");
    EXPECT_EQ(f.book.Handle(1), 0);
    EXPECT_GT(f.book.Handle(2), 0);
    DeleteRowsByName(f.book, {"a", "C"});
    EXPECT_EQ(f.book.PointCount(), 1);
    EXPECT_EQ(f.book.Cell(1, colName), "B");
    EXPECT_EQ(f.book.Cell(1, colNumber), "1");
    // Most of the book gone, its indexes are made anew: names and positions answer as before.
    EXPECT_EQ(f.book.RowOfPointName("b"), 1);
    EXPECT_EQ(f.book.RowOfPointName("A"), -1);
    TSurveyPoint there;
    there.name = "Z";
    there.E = 5;
    EXPECT_EQ(f.book.CheckDuplicate(there, false), 1);
    there.E = 0;
    EXPECT_EQ(f.book.CheckDuplicate(there, false), 0);
}

// A selection as big as the book: its drawings are marked deleted under one suspension of the
// sheet and the drawing compacted once (a deletion by handle compacts the whole drawing, so one
// per row costs the square of the book); the rows go in one pass. Deleting by names takes, the
// k-th time a name comes, the k-th row holding it, as one deletion after another did (a name
// given twice for one row finds nothing the second time), and leaves the current row where the
// last one found was.
TEST(PointTools, WholeSelectionsAreRedrawnAndErasedInOnePass)
{
    TToolFixture f;
    for (const char *name : {"A", "B", "C", "D", "E", "F"})
        f.book.AddPoint(name, 0, true, "", f.book.PointCount() * 3.0, 0, 0);
    const std::int32_t handleB = f.book.Handle(2);
    f.cad.Calls.clear();
    TPointProperties props;
    props.assignCode = true;
    props.code = 0;
    ApplyProperties(f.book, {5, 1, 2, 3, 4, 6}, props);
    EXPECT_EQ(f.cad.CountOf("Non_aggiorna_foglio"), 2);
    EXPECT_EQ(f.cad.CountOf("Aggiorna_foglio"), 2);
    EXPECT_EQ(f.cad.CountOf("Cancella_Gruppo_entita"), 6);
    EXPECT_EQ(f.cad.CountOf("Purge"), 1);
    EXPECT_EQ(f.cad.CountOf("Elimina_Gruppo_entita"), 0);
    EXPECT_EQ(f.cad.CountOf("traccia_Nodo"), 6);
    EXPECT_NE(f.book.Handle(2), handleB);
    EXPECT_GT(f.book.Handle(6), 0);

    const auto cancel = [&f](int r) { return "Cancella_Gruppo_entita(" + QString::number(f.book.Handle(r)) + ")"; };
    const QStringList expected{"Non_aggiorna_foglio()", cancel(1), cancel(3), cancel(5), "Purge()", "Aggiorna_foglio()"};
    f.cad.Calls.clear();
    DeleteRowsByName(f.book, {"a", "E", "C", "X", "Punto", "a"});
    EXPECT_EQ(f.cad.Calls, expected);
    ASSERT_EQ(f.book.PointCount(), 3);
    EXPECT_EQ(f.book.Cell(1, colName), "B");
    EXPECT_EQ(f.book.Cell(2, colName), "D");
    EXPECT_EQ(f.book.Cell(3, colName), "F");
    EXPECT_EQ(f.book.Cell(3, colNumber), "3");
    EXPECT_EQ(f.book.RowOfPointName("F"), 3);
    EXPECT_EQ(f.book.RowOfPointName("A"), -1);
    // The last found, "C", was row 2 once row 1 had gone before it.
    EXPECT_EQ(f.book.CurrentRow(), 2);
    // One row alone is deleted by its handle, as before.
    f.cad.Calls.clear();
    DeleteRowsByName(f.book, {"B"});
    EXPECT_EQ(f.cad.CountOf("Elimina_Gruppo_entita"), 1);
    EXPECT_EQ(f.cad.CountOf("Purge") + f.cad.CountOf("Non_aggiorna_foglio"), 0);
}
