/*
 * Feeds the DTM engine in the ways a project does and checks what it holds afterwards. Settings go
 * from a .TOP file to a struct and back, points are read from a file through the elevation, code
 * and polygon filters, and edges, boundary and contours become constraints. The doubles answer in
 * points-book rows, which the engine turns into its own point numbers through the rows map, so
 * points have to be loaded before constraints. Row, vertex and contour numbers passed to the
 * doubles start at 1, while their vectors start at 0.
 */
#include "foundation/core/IPointsBook.h"
#include "support/core/testsupport.h"
#include "terrain/core/ContourPorts.h"
#include "terrain/core/DtmInput.h"

#include <QMap>
#include <QStringList>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace terrain;

namespace {

// A small engine: the program's capacities cost a second to allocate.
const TDtmCapacity kSmall{1000, 2000, 2000, 1000, 1000};

// A points file of records (name, E, N, Q, code); rows numbered from 1.
QByteArray pointsFile(const std::vector<std::tuple<const char *, double, double, double, const char *>> &rows)
{
    // Each record takes seven lines ended by CRLF: number, name, E, N, Q, code and an empty line.
    // The number comes from n, so the first tuple is row 1, the index the tests later use in
    // EngineIndex. Coordinates keep three decimals; test values needing more would be rounded.
    QByteArray out;
    int n = 0;
    for (const auto &[name, e, nn, q, code] : rows)
        out += QByteArray::number(++n) + "\r\n" + name + "\r\n" + QByteArray::number(e, 'f', 3) + "\r\n" + QByteArray::number(nn, 'f', 3)
               + "\r\n" + QByteArray::number(q, 'f', 3) + "\r\n" + code + "\r\n\r\n";
    return out;
}

// Editors' rows given as points-book rows (0: not in the book).
struct TEdgesDouble : IDtmEdgeRows {
    std::vector<std::pair<int, int>> rows;
    int EdgeCount() const override { return static_cast<int>(rows.size()); }
    bool EdgePointRows(int i, int &a, int &b) const override
    {
        // Both rows are written even when the answer is false. A pair such as {4, 0} gives a = 4,
        // b = 0 and false, since one end is not in the book.
        a = rows[i - 1].first;
        b = rows[i - 1].second;
        return a > 0 && b > 0;
    }
};

// Vertices are points-book rows, with 0 for a vertex missing from the book. `at` has to cover each
// positive row that VertexPoint is asked for; the constraints test fills `rows` alone, so
// coordinates there have to come from the engine's points.
struct TBoundaryDouble : IDtmBoundaryRows {
    std::vector<int> rows;
    std::vector<TRpoint> at; // the book's points by row (from 1)
    int VertexCount() const override { return static_cast<int>(rows.size()); }
    bool VertexPointRow(int i, int &row) const override
    {
        row = rows[i - 1];
        return row > 0;
    }
    void VertexPoint(int i, double &E, double &N, double &Q) const override
    {
        // Row 0 has no entry in `at`, so it yields a default point instead of indexing before the
        // start of the vector.
        const int r = rows[i - 1];
        const TRpoint p = r > 0 ? at[r - 1] : TRpoint{};
        E = p.x;
        N = p.y;
        Q = p.z;
    }
};

// The cases build this by position: {"a", true, false, false, {1, 2}} is an edge contour, not a
// hole, open, with two vertices. Changing the order of the three flags would silently change the
// cases.
struct TContour {
    QString name;
    bool edge, hole, closed;
    std::vector<int> rows; // points-book rows of its vertices
};

// One object plays both the contour list and the vertex reader, and LoadDtmConstraints gets it
// twice. `current` joins the two roles: SetContour selects a contour by its number and the vertex
// methods then read that one.
struct TContoursDouble : IContoursList, IContourVertices {
    std::vector<TContour> contours;
    int current = 0;
    int ContourCount() const override { return static_cast<int>(contours.size()); }
    TSurveyContour GetContourRow(int r) const override
    {
        // The number is the row counted from 1, which SetContour later stores in `current`; 0 is
        // left to mean that no contour is selected.
        TSurveyContour c;
        c.number = r;
        c.name = contours[r - 1].name;
        return c;
    }
    bool IsDtmEdge(int r) const override { return contours[r - 1].edge; }
    bool IsDtmHole(int r) const override { return contours[r - 1].hole; }
    // After a reset VertexCount answers 0, but VertexPointRow and IsClosedContour index
    // contours[current - 1], so they need a SetContour first.
    void ResetForFile(const QString &, IContoursList *, foundation::IPointsBook *) override { current = 0; }
    void SetContour(const TSurveyContour &c) override { current = c.number; }
    void LoadContourVertices(bool) override {}
    int VertexCount() const override { return current ? static_cast<int>(contours[current - 1].rows.size()) : 0; }
    bool VertexPointRow(int i, int &row) const override
    {
        row = contours[current - 1].rows[i - 1];
        return row > 0;
    }
    bool IsClosedContour() const override { return contours[current - 1].closed; }
};

// Engine loaded from points rows 1..n at (i, i*i, 10+i); row `filtered` left out.
void loadPoints(TDtm_Eng &engine, int n, int filtered = 0)
{
    // The count restarts at 0, then each row is announced with SkipSourceRow, and the filtered one
    // gets no point after it. With n = 6 and filtered = 3 five points are added. The points lie on
    // a parabola, so no three of them are in line.
    engine.PointCount = 0;
    for (int s = 1; s <= n; ++s) {
        engine.SkipSourceRow(s);
        if (s != filtered)
            engine.AddSourcePoint(s, TRpoint{double(s), double(s * s), 10.0 + s});
    }
}

} // namespace

TEST(DtmSettings, DefaultsReadBackAndTheSectionIsWrittenWholeInItsOrder)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("P.TOP"));
    // The [CURVE] section has to come through the write unchanged. In [DTM] the unknown key OLD@
    // has to disappear and RAGGIO@=5 has to be replaced, which shows that the section is rewritten
    // and not merged.
    testsupport::writeBytes(top, "[CURVE]\r\nISOCURVE@=0.5\r\n\r\n[DTM]\r\nOLD@=1\r\nRAGGIO@=5\r\n\r\n");
    // Reading a file that does not exist gives the defaults. Reading P.TOP here would bring in its
    // radius of 5.
    TDtmSettings s = ReadDtmSettings(dir.filePath(QStringLiteral("none.TOP")));
    EXPECT_EQ(s.radius, QStringLiteral("1000.0"));
    EXPECT_EQ(s.angleTenths, 10);
    EXPECT_EQ(s.maxElevation, QStringLiteral("10000.000"));
    EXPECT_EQ(s.contourKind, 1);
    EXPECT_TRUE(s.automaticMinimum && s.draw3D && !s.numberTriangles);
    EXPECT_EQ(s.engine, 0);
    WriteDtmSettings(top, s);
    EXPECT_EQ(testsupport::readBytes(top),
              QByteArray("[CURVE]\r\nISOCURVE@=0.5\r\n\r\n[DTM]\r\nRAGGIO@=1000.0\r\nANGOLO@=10\r\nDELTAX@=10.000\r\nDELTAY@=10.000\r\n"
                         "SCALAZ@=1.000\r\nQUOTAPMIN@=-10000\r\nQUOTAPMAX@=10000.000\r\nFLAGCALCOLOSEZ@=0\r\nTOLLSEZPQ@=1.00000\r\n"
                         "MAP_PENDMIN@=0.00000\r\nMAP_PENDMAX@=100.00000\r\nMAP_LIVELLIPEND@=6\r\nMAP_QUOTAMIN@=-1000.00000\r\n"
                         "MAP_QUOTAMAX@=1000.00000\r\nMAP_LIVELLIQUOTE@=16\r\nTIPOCURVE@=1\r\nFLAGQUOTAMINIMACURVE@=1\r\n"
                         "QUOTAMINIMACURVE@=0.000\r\nFLAGCURVE3D@=1\r\nNUMERAZIONETRIANGOLI@=0\r\nTIPOMOTOREDTM@=0\r\n\r\n"));
    // Of the four values checked below, the [CURVE] section holds the interval 0.5; the text
    // height, main contour step and volume step have no key there and are the fallbacks.
    TDtm_Eng engine;
    ReadContourSettings(top, engine);
    EXPECT_EQ(engine.ContourInterval, 0.5);
    EXPECT_EQ(engine.ContourTextHeight, 2.0);
    EXPECT_EQ(engine.MainContourEvery, 5.0);
    EXPECT_EQ(engine.VolumeStep, 100.0);
}

TEST(DtmPoints, CodeElevationAndPolygonFilterTheRecordsAndTheRowsMap)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("P.ENQ"));
    QByteArray bytes = pointsFile({{"A", 0, 0, 5, ""},          // row 1: on the lower filter bound, out
                                   {"B", 1, 1, 6, " 2d "},      // row 2: a 2D point, out
                                   {"C", 2, 2, 100, "X"},       // row 3: on the upper bound, in
                                   {"D", 50, 50, 7, ""},        // row 4: outside the polygon, out
                                   {"E", 10, 0, 8, ""}});       // row 5: on the polygon's edge, in
    bytes += "6\r\nCUT\r\n1.0\r\n";                             // a record cut off by the end of the file
    testsupport::writeBytes(enq, bytes);
    TDtm_Eng engine;
    TDtmPointsFilter filter;
    // The bounds equal the elevations of A and C on purpose: a point at the lowest value is left
    // out, one at the highest is kept.
    filter.lowest = 5;
    filter.highest = 100;
    filter.polygon = {{-1, -1, 0}, {10, -1, 0}, {10, 10, 0}, {-1, 10, 0}};
    ASSERT_TRUE(LoadDtmPoints(engine, enq, filter));
    // Of the five whole records C and E remain. The cut record 6 has no elevation and adds
    // nothing, yet it does not make the load fail.
    ASSERT_EQ(engine.PointCount, 2);
    EXPECT_EQ(engine.Points[1].z, 100.0);
    EXPECT_EQ(engine.Points[2].x, 10.0);
    // The rows map is indexed by file row and holds the engine's point number, 0 for a row left
    // out. Rows 3 and 5 become points 1 and 2.
    EXPECT_EQ((std::vector<int32_t>{engine.EngineIndex[1], engine.EngineIndex[2], engine.EngineIndex[3], engine.EngineIndex[4],
                                    engine.EngineIndex[5]}),
              (std::vector<int32_t>{0, 0, 1, 0, 2}));
    // SourceNumber is the way back, from engine point 2 to file row 5.
    EXPECT_EQ(engine.SourceNumber[2], 5);

    // A file that cannot be read also converts to false, so tooMany is what tells it from a model
    // over capacity.
    const TDtmPointsRead missing = LoadDtmPoints(engine, dir.filePath(QStringLiteral("missing.ENQ")), filter);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.tooMany);
    EXPECT_FALSE(missing.message.isEmpty());
}

// A book with more points than the model takes is refused whole, saying both counts; the
// filters decide what counts, and rows past the first capacity of the rows map still map.
TEST(DtmPoints, MorePointsThanTheModelTakesRefuseTheWholeModel)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("P.ENQ"));
    // The three groups of records react to different filters: D is out by its code in all cases,
    // F1 and F2 at elevation 500 fall to a limit of 100, and the others depend on the polygon.
    testsupport::writeBytes(enq, pointsFile({{"A", 0, 0, 10, ""},
                                             {"B", 10, 0, 10, ""},
                                             {"F1", 50, 50, 500, ""},
                                             {"F2", 60, 60, 500, ""},
                                             {"C", 10, 10, 10, ""},
                                             {"D", 0, 10, 10, "2D"},
                                             {"M", 5, 5, 10, ""},
                                             {"N", 3, 7, 10, ""}}));
    const QString tail = QStringLiteral(".\nIl modello non è stato generato: restringere i limiti di quota o la frontiera.");
    const QString head = QStringLiteral("Capacità del modello superata: il modello prende al massimo 5 punti, il libretto dei punti ne contiene 8");
    struct TCase {
        const char *what;
        double highest;
        std::vector<TRpoint> polygon;
        QString refusal;              // empty: loaded
        std::vector<int32_t> rowsMap; // rows 1..8 when loaded
    };
    // Of 8 records D is out, which leaves 7. The square up to 55 also drops F2, which leaves 6,
    // still over 5. The limit of 100 drops F1 and F2, which leaves exactly 5. The last triangle
    // keeps M, on its diagonal, but drops N at (3, 7), so 4 remain.
    const std::vector<TCase> cases = {
        {"seven admitted (one is 2D)", 10000, {}, head + QStringLiteral(", di cui 7 ammessi al modello") + tail, {}},
        {"six inside the polygon", 10000, {{-1, -1, 0}, {55, -1, 0}, {55, 55, 0}, {-1, 55, 0}},
         head + QStringLiteral(", di cui 6 ammessi al modello") + tail, {}},
        {"five under the elevation limit, as many as the model takes", 100, {}, QString(), {1, 2, 0, 0, 3, 0, 4, 5}},
        {"four under the limit and inside the polygon", 100, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, QString(), {1, 2, 0, 0, 3, 0, 4, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Five points are taken but the file has eight rows, so rows 7 and 8 go past five and
        // still have to find their point.
        TDtm_Eng engine(nullptr, TDtmCapacity{5, 20, 20, 20, 5});
        QStringList errors;
        engine.OnError = [&errors](const QString &text) { errors << text; };
        // With three points already in, a refused load has to clear them as well, or the old model
        // would pass for the new one.
        loadPoints(engine, 3); // what an earlier load left
        TDtmPointsFilter filter;
        filter.highest = c.highest;
        filter.polygon = c.polygon;
        const TDtmPointsRead read = LoadDtmPoints(engine, enq, filter);
        // The refusal travels in the returned message and not through OnError, so the engine
        // reports no error even when the load is refused.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        // The record count covers the whole file, whatever the filters admit.
        EXPECT_EQ(read.records, 8);
        EXPECT_EQ(read.message, c.refusal);
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(read.tooMany);
            EXPECT_EQ(engine.PointCount, 0);
            // The whole rows map has to be zero, including the entries the earlier load had set.
            EXPECT_EQ(std::count(engine.EngineIndex.begin(), engine.EngineIndex.end(), 0), std::ssize(engine.EngineIndex));
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_FALSE(read.tooMany);
        // Engine numbers run from 1 without gaps, so the largest one in the map is also the number
        // of points.
        EXPECT_EQ(engine.PointCount, std::ranges::max(c.rowsMap));
        // Entry 0 of the map is not a row, so rows 1 to 8 are the entries from begin + 1 up to,
        // but not including, begin + 9.
        EXPECT_EQ(std::vector<int32_t>(engine.EngineIndex.begin() + 1, engine.EngineIndex.begin() + 9), c.rowsMap);
        for (int32_t row = 1; row <= 8; ++row)
            if (const int32_t k = c.rowsMap[static_cast<std::size_t>(row) - 1])
                EXPECT_EQ(engine.SourceNumber[static_cast<std::size_t>(k)], row);
    }
}

TEST(DtmPoints, TheFilterPolygonLeavesOutBoundaryVerticesMissingFromTheBook)
{
    TBoundaryDouble boundary;
    boundary.at = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    // The second vertex, row 0, is skipped and the other three still make a polygon.
    boundary.rows = {1, 0, 2, 3};
    TDtm_Eng engine;
    EXPECT_EQ(DtmFilterPolygon(engine, &boundary).size(), 3u);
    boundary.rows = {1, 0, 2};
    EXPECT_TRUE(DtmFilterPolygon(engine, &boundary).empty()); // two vertices filter nothing
}

TEST(DtmConstraints, EdgesBoundaryBreaklinesAndHolesByTheirRules)
{
    struct Case {
        const char *what;
        int filtered;              // points-file row left out by the filter
        std::vector<std::pair<int, int>> edges;
        std::vector<int> boundary; // points-book rows
        std::vector<TContour> contours;
        int edgeCount, boundaryCount, holeCount;
        QStringList messages;
    };
    // An open line of n vertices gives n - 1 edges and a closed one n: the open two and the closed
    // three make 1 + 3 = 4. A filtered vertex stops the line, so {2, 3, 4, 5} without row 4 keeps
    // edge 2-3 and does not go on to 5. The message then says 3, the vertex's place in the
    // contour, not its row. A boundary cut this way keeps its first edge but counts as no
    // boundary.
    const Case cases[] = {
        {"edge with a filtered or missing point", 3, {{1, 2}, {2, 3}, {4, 0}}, {}, {}, 1, 0, 0, {}},
        {"two boundary vertices build nothing", 0, {}, {1, 2}, {}, 0, 0, 0, {}},
        {"boundary of three", 0, {}, {1, 2, 3}, {}, 3, 3, 0, {}},
        {"boundary whose third vertex was filtered", 3, {}, {1, 2, 3, 4}, {}, 1, 0, 0, {"Vertice della frontiera non ammesso: 3"}},
        {"open breakline of two, closed of three", 0, {}, {}, {{"a", true, false, false, {1, 2}}, {"b", true, false, true, {3, 4, 5}}}, 4, 0, 0, {}},
        {"breakline stops at a filtered vertex", 4, {}, {}, {{"c", true, false, false, {2, 3, 4, 5}}}, 1, 0, 0,
         {"Vertice della  discontinuità : < c >  non ammesso n° : 3"}},
        {"hole of three", 0, {}, {}, {{"h", false, true, true, {1, 2, 3}}}, 3, 0, 1, {}},
    };
    for (const Case &c : cases) {
        TDtm_Eng engine(nullptr, kSmall);
        loadPoints(engine, 6, c.filtered);
        TEdgesDouble edges;
        edges.rows = c.edges;
        TBoundaryDouble boundary;
        boundary.rows = c.boundary;
        TContoursDouble contours;
        contours.contours = c.contours;
        QStringList messages;
        LoadDtmConstraints(engine, &edges, &boundary, &contours, &contours, nullptr, QStringLiteral("P.ARE"),
                           [&](const QString &m) { messages << m; });
        EXPECT_EQ(engine.EdgeCount, c.edgeCount) << c.what;
        EXPECT_EQ(engine.BoundaryCount, c.boundaryCount) << c.what;
        EXPECT_EQ(engine.HoleCount, c.holeCount) << c.what;
        // An edge with an unusable end is dropped without a message, as is a boundary of two
        // vertices; the cases expect an empty list for both.
        EXPECT_EQ(messages, c.messages) << c.what;
        // The boundary is stored closed: with three vertices, entry 3 has to repeat entry 0. The x
        // values 1, 2 and 3 differ, so a match cannot come from another vertex.
        if (c.boundaryCount > 0)
            EXPECT_EQ(engine.Boundary[static_cast<std::size_t>(c.boundaryCount)].x, engine.Boundary[0].x) << c.what;
    }
}

TEST(DtmConstraints, WithoutTheEdgesOrTheBoundaryEditorNothingIsLoaded)
{
    TDtm_Eng engine(nullptr, kSmall);
    loadPoints(engine, 4);
    TEdgesDouble edges;
    edges.rows = {{1, 2}};
    TContoursDouble contours;
    contours.contours = {{"h", false, true, true, {1, 2, 3}}};
    // The boundary editor is the null one here. The edge 1-2 and the closed hole are valid and
    // would load if it were present, so zero counts show that the whole step is skipped.
    LoadDtmConstraints(engine, &edges, nullptr, &contours, &contours, nullptr, QString(), {});
    EXPECT_EQ(engine.EdgeCount, 0);
    EXPECT_EQ(engine.HoleCount, 0);
}
