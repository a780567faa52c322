/*
 * Checks hidden line removal as a whole and then its building blocks: grid size, cell numbers,
 * intersections, point-in-face tests and cuts at cell borders. The whole-run tests put lines and
 * faces into a drawing, run the removal and compare the surviving lines as x intervals. The cell
 * functions depend on the measured size of the drawing, so MeasureDrawing is called before they
 * are used directly.
 */
#include "engine_fixture.h"

#include "drawing/core/CurveObj.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// An interval with x1 <= x2 whichever way the line was drawn, so results do not depend on line
// direction.
struct Piece {
    double x1, x2;
    int32_t layer;
};

// The live lines along y = 5 as x intervals, sorted.
std::vector<Piece> piecesOnY5(const Drawing &d)
{
    std::vector<Piece> out;
    for (int32_t i = 0; i < d.count(); ++i) {
        const TEntityRecord &r = d.at(i);
        // Looks at y only and ignores z, so the edges of an upright face standing on y = 5 are
        // picked up too.
        if (r.type() == etLine && std::fabs(r.p1().y - 5) < 1e-9 && std::fabs(r.p2().y - 5) < 1e-9)
            out.push_back({std::min(r.p1().x, r.p2().x), std::max(r.p1().x, r.p2().x), r.layer()});
    }
    std::sort(out.begin(), out.end(), [](const Piece &a, const Piece &b) { return a.x1 < b.x1; });
    return out;
}

// Merges touching pieces on the same layer.
std::vector<Piece> merged(std::vector<Piece> v)
{
    std::vector<Piece> out;
    // Each piece is compared with the last one kept, so the input must be sorted by x1. Pieces
    // 0..2 and 2..4 on one layer become 0..4, while a neighbour on another layer stays separate.
    for (const Piece &p : v)
        if (!out.empty() && out.back().layer == p.layer && std::fabs(out.back().x2 - p.x1) < 1e-9)
            out.back().x2 = p.x2;
        else
            out.push_back(p);
    return out;
}

} // namespace

TEST(CadengHidden, AFaceAboveHidesThePartOfTheLineBelowIt)
{
    struct Case {
        const char *name;
        double faceZ;
        int32_t hiddenLayer;
        bool vertical;
        std::vector<Piece> expected;
    };
    // The flat face covers x = 4 to 8 across the line. Hidden layer -1 deletes what lies below it,
    // while layer 5 keeps that part and moves it there. A face only 0.0005 above the line counts
    // as lying in the same plane.
    const Case cases[] = {
        {"face above: the middle goes", 10, -1, false, {{0, 4, 0}, {8, 12, 0}}},
        {"hidden layer keeps the middle there", 10, 5, false, {{0, 4, 0}, {4, 8, 5}, {8, 12, 0}}},
        {"a line on the face's plane stays", 0.0005, -1, false, {{0, 12, 0}}},
        // Its bottom and top edges lie over the line and stay as well.
        {"a vertical face hides nothing", 10, -1, true, {{0, 12, 0}, {4, 8, 0}, {4, 8, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        d.line({0, 5, 0}, {12, 5, 0});
        if (c.vertical)
            d.face({4, 5, 0}, {8, 5, 0}, {8, 5, 20}, {4, 5, 20});
        else
            d.face({4, 3, c.faceZ}, {8, 3, c.faceZ}, {8, 7, c.faceZ}, {4, 7, c.faceZ});
        // The sink only collects phase names; the next test passes nullptr, so progress reporting
        // is optional.
        TProgressSink sink;
        QStringList phases;
        sink.phase = [&](const QString &p) { phases << p; };
        d.engine.RemoveHiddenLines(c.hiddenLayer, &sink);
        EXPECT_EQ(d.at(0).type(), drawing::etDrawingHeader);
        const std::vector<Piece> got = merged(piecesOnY5(d));
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x1, c.expected[i].x1, 1e-9);
            EXPECT_NEAR(got[i].x2, c.expected[i].x2, 1e-9);
            EXPECT_EQ(got[i].layer, c.expected[i].layer);
        }
        EXPECT_TRUE(phases.contains(QStringLiteral("Eliminazione segmenti nascosti")));
        // The faces are replaced by their edges, and the removal leaves no undo level.
        for (int32_t i = 0; i < d.count(); ++i)
            EXPECT_NE(d.at(i).type(), etShape);
        // The removal cannot be undone as a step: the undo counter must be 0 after it.
        EXPECT_EQ(d.engine.UndoStack->Counter(), 0);
    }
}

TEST(CadengHidden, FlatResultOrThreeDimensionalAndTheGridSize)
{
    for (const bool threeD : {false, true}) {
        Drawing d;
        d.line({0, 5, 2}, {12, 5, 2});
        d.engine.SetViewDirection(IdentityMatrix3(), false, 0, 0, 30, false);
        const TMatrix3 view = d.engine.ViewMatrix;
        d.engine.HiddenLine3D = threeD;
        d.engine.RemoveHiddenLines(-1, nullptr);
        // The flat result drops z to 0 and resets the view to identity, since the points are
        // already projected. The three-dimensional one keeps both z = 2 and the view.
        EXPECT_EQ(d.at(d.count() - 1).p1().z, threeD ? 2 : 0);
        EXPECT_EQ(d.engine.ViewMatrix == IdentityMatrix3(), !threeD);
        EXPECT_EQ(d.engine.ViewMatrix == view, threeD);
    }
    Drawing g;
    for (int i = 0; i < 248; ++i)
        g.line({double(i), 0, 0}, {double(i), 1, 0});
    // The drawing header has index 0, so 248 lines end at index 248. The cell grid grows with the
    // number of records, from 1 here to 8 at index 2548.
    EXPECT_EQ(g.engine.Entities->LastIndex(), 248);
    EXPECT_EQ(g.engine.HiddenLineGridSize(), 1);
    for (int i = 0; i < 2300; ++i)
        g.line({double(i), 0, 0}, {double(i), 1, 0});
    EXPECT_EQ(g.engine.HiddenLineGridSize(), 8);
}

// Regression: a drawing of zero width (every point on one vertical) is one cell across instead
// of a division by zero; the removal still splits at crossings.
TEST(CadengHidden, RegressionZeroWidthDrawingIsOneCellAcross)
{
    Drawing d;
    for (int i = 0; i < 599; ++i)
        d.line({3, double(i), 0}, {3, double(i) + 1, 0});
    d.line({3, 0, 0}, {3, 600, 0});
    d.engine.MeasureDrawing();
    EXPECT_EQ(d.engine.DrawingSize.x, 0);
    // Cells are numbered from 1, row by row. With two cells each way the upper row starts at 3,
    // and at zero width every point falls into the first column.
    EXPECT_EQ(d.engine.CellOfPoint(3, 0, 2), 1);
    EXPECT_EQ(d.engine.CellOfPoint(3, 599, 2), 3);
    TSegmentTable table;
    d.engine.ComputeIntersections(false, true, table, nullptr);
    // The long line is cut at y = 300 into two. The short lines already end there, so they stay
    // whole: 599 + 2 segments.
    EXPECT_EQ(table.size(), 599u + 2); // the long line is cut at the one cell boundary
    for (const TSegment &s : table)
        EXPECT_TRUE(std::isfinite(s.a.x) && std::isfinite(s.b.y));
}

TEST(CadengHidden, PointInFaceEdgeAndCellCuts)
{
    Drawing d;
    TEntityRecord f;
    // The face rises with x, so on it z equals x; that is where the 5 at the centre comes from.
    d.engine.AddFace4({0, 0, 0}, {10, 0, 10}, {10, 10, 10}, {0, 10, 0}, -1, false, false, f);
    TRpoint p{5, 5, 0};
    EXPECT_TRUE(Tcadeng::PointInFaceZ(f, p));
    EXPECT_NEAR(p.z, 5, 1e-12);
    p = {10, 5, 0}; // on the border counts
    EXPECT_TRUE(Tcadeng::PointInFaceXY(f, p));
    p = {11, 5, 0};
    EXPECT_FALSE(Tcadeng::PointInFaceXY(f, p));
    // Slightly outside the face but still within the edge tolerance. The z written back is that of
    // the edge, 10, not 10.001.
    p = {10.001, 5, 0};
    EXPECT_TRUE(Tcadeng::PointOnFaceEdge(f, p));
    EXPECT_NEAR(p.z, 10, 1e-9);
    TEntityRecord line;
    d.engine.AddLine({0, 0, 0}, {0, 0, 0}, -1, false, line);
    EXPECT_FALSE(Tcadeng::PointInFaceXY(line, p));

    // A line across a 2 x 2 grid over (0, 0)-(10, 10) is cut at both middles.
    d.line({0, 0, 0}, {10, 10, 0});
    // The nodes only raise the record count, so that the grid size becomes 2.
    for (int i = 0; i < 600; ++i)
        d.node({5, 5, 0});
    d.engine.MeasureDrawing();
    ASSERT_EQ(d.engine.HiddenLineGridSize(), 2);
    TSegmentTable table;
    d.engine.CutLineAtCells(d.at(1), table, 5, 5);
    // The diagonal meets both middles in the same point (5, 5), so there must be two pieces and no
    // zero-length one between them.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_NEAR(table[0].b.x, 5, 1e-12);
    EXPECT_NEAR(table[1].a.y, 5, 1e-12);
}
