// The plan drawing of an axis through the recording server, its fillets answered by the engine.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/VertexCad.h"
#include "alignment/forms/VertexDrawing.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/engine/enginefillet.h"

#include <gtest/gtest.h>

using namespace alignment;

namespace {

struct DrawFixture {
    testsupport::TRecordingKelvast cad;
    TVertexTable table;
    TPercors path;
    TAxisBuildServices services;
    TVertexAxisAttributes attributes;
    std::unique_ptr<TAxisBuilder> builder;

    DrawFixture()
    {
        testsupport::AnswerFilletsWithEngine(cad);
        cad.RealDecimals = 3;
        const double pts[4][3] = {{0, 0, 0}, {200, 0, 100}, {200, 200, 0}, {400, 200, 0}};
        table.SetVertexCount(4);
        for (int r = 1; r <= 4; ++r) {
            TVertexRecord rec;
            // Vertex 3 carries a plain name while the others are literal coordinates, so both
            // branches of pointOfName run and both kinds of stake label appear.
            rec.name = r == 3 ? QStringLiteral("P3") : FormatLiteralPoint(pts[r - 1][0], pts[r - 1][1], 0);
            rec.raggio = pts[r - 1][2];
            rec.fattFormaSx = rec.fattFormaDx = 1;
            // Vertex 2 drops the 100 of the array for a radius of 60 with a clothoid of parameter
            // 40 on either side, each 40² / 60 = 26.67 m long. The shift has to be stored to
            // match: it is derived from the same three numbers.
            if (r == 2) {
                rec.raggio = 60;
                rec.clotoideSx = rec.clotoideDx = 40;
                rec.scostamentoSx = rec.scostamentoDx = ClothoidShift(1, 40, 60);
            }
            table.SetVertexRow(r, rec);
        }
        attributes.values.semiCarreg = 3;
        attributes.values.banchinaSx = attributes.values.banchinaDx = 1;
        // The lambdas hold the address of this fixture, so it must stay where it was built: a copy
        // or a move would leave them calling the recorder of the old object.
        services.fillet = [this](TRpoint a, TRpoint b, TRpoint c, double R, TFillet &f) { return CadFillet(&cad, a, b, c, R, f); };
        services.constructionLine = [this](TRpoint a, TRpoint b) { CadLine(&cad, a, b, 3); };
        services.message = [](const QString &, bool) {};
        services.pointOfName = [](const QString &name) {
            double e, n, q;
            if (name == QStringLiteral("P3"))
                return TRpoint{200, 200, 0};
            ParseLiteralPoint(name, e, n, q);
            return TRpoint{e, n, q};
        };
        builder = std::make_unique<TAxisBuilder>(table, path, services);
    }
    std::int32_t draw(TAxisDrawingOptions o, std::int32_t old = 7)
    {
        TAxisDrawer d(&cad, table, path, 2.0);
        // The return type is spelled out to hand back a reference to the builder's points; a
        // deduced one would return a copy. The path is computed in here, so the extents are filled
        // at the moment the drawer asks for them.
        return d.DrawAxis(old, o, QStringLiteral("ASSE 1"), 3, [this](TAxisExtents &x) -> const std::vector<TRpoint> & {
            builder->ComputePath(attributes, 1, x);
            return builder->Points();
        });
    }
    int countOn(const QString &member, int layer) const
    {
        int n = 0;
        // The leading comma and blank keep layer 3 from matching inside 13 or 33; a call counts
        // once however often the text occurs in it.
        for (const QString &c : cad.CallsOf(member))
            if (c.contains(QStringLiteral(", %1, 0").arg(layer)))
                ++n;
        return n;
    }
};

} // namespace

TEST(DrawAxis, OneVertexDrawsAndDeletesNothing)
{
    // A single vertex makes no axis: the old group number comes back unchanged, and not even the
    // sheet's redraw is suspended.
    DrawFixture f;
    f.table.SetVertexCount(1);
    EXPECT_EQ(f.draw({}), 7);
    EXPECT_TRUE(f.cad.Calls.isEmpty());
}

TEST(DrawAxis, StylesLayersAndTables)
{
    // The options are filled by position: style, construction flag, grouped tables, table offset,
    // batch, layer. Batch wins over style 1, dropping its tables and moving to layer 16; a layer
    // given outright wins over the style's 13.
    struct Case {
        const char *what;
        TAxisDrawingOptions options;
        int elementLayer;
        bool tables, edges;
    } cases[] = {
        {"axis only", {0}, 13, false, false},
        {"dimensioned", {1}, 13, true, false},
        {"dimensioned, grouped tables", {1, false, true, 50}, 13, true, false},
        {"carriageway", {2}, 27, false, true},
        {"batch, even with the construction flag", {1, true, false, 0, true}, 16, false, false},
        {"override", {0, false, false, 0, false, 33}, 33, false, false},
    };
    for (const Case &c : cases) {
        DrawFixture f;
        f.cad.Calls.clear();
        EXPECT_EQ(f.draw(c.options), 1) << c.what; // the head the double answers
        const QStringList &calls = f.cad.Calls;
        ASSERT_GE(calls.size(), 4) << c.what;
        // Redraw goes off first, then the old group is deleted, and the new block is closed before
        // redraw comes back on.
        EXPECT_TRUE(calls[0].startsWith(QStringLiteral("Non_aggiorna_foglio"))) << c.what;
        EXPECT_EQ(calls[1], QStringLiteral("Elimina_Gruppo_entita(7)")) << c.what;
        EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")),
                  QStringList{QStringLiteral("Nuovo_Blocco(\"POLIGONALE_TOPOG\", 0, %1, 0)").arg(c.elementLayer)})
            << c.what;
        EXPECT_TRUE(calls.last().startsWith(QStringLiteral("Aggiorna_foglio"))) << c.what;
        EXPECT_TRUE(calls[calls.size() - 2].startsWith(QStringLiteral("Fine_Blocco"))) << c.what;
        // polygon, stakes with their labels, the arc and the clothoids on the element layer
        EXPECT_EQ(f.countOn(QStringLiteral("traccia_retta"), 14), 3) << c.what;
        // A literal vertex is labelled with the axis number and its row, so axis 3 and row 1 give
        // 3V1; a named vertex keeps its name. The quotes in the filter shut out longer labels such
        // as 3V10.
        EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Traccia_simbolo_danome")).filter(QStringLiteral("\"3V1\"")).size(), 1) << c.what;
        EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Traccia_simbolo_danome")).filter(QStringLiteral("\"P3\"")).size(), 1) << c.what;
        EXPECT_EQ(f.countOn(QStringLiteral("traccia_Arco2D"), c.elementLayer), 1) << c.what;
        // Only a lower bound, unlike the other counts, so the exact number of short lines is left
        // free.
        EXPECT_GE(f.countOn(QStringLiteral("traccia_retta"), c.elementLayer), 200 + 3) << c.what;
        EXPECT_EQ(f.cad.CallsOf(QStringLiteral("traccia_Testo")).filter(QStringLiteral("\" ASSE 1\"")).size(), 1) << c.what;
        const QStringList texts = f.cad.CallsOf(QStringLiteral("traccia_Testo"));
        EXPECT_EQ(texts.filter(QStringLiteral("\"Inizio\"")).size(), c.tables ? 1 : 0) << c.what;
        EXPECT_EQ(texts.filter(QStringLiteral("\"CURVA:3V2\"")).size(), c.tables ? 1 : 0) << c.what;
        // Vertices 3 and 4 both lie at north 200, hence two matches.
        EXPECT_EQ(texts.filter(QStringLiteral("\"N= 200.000\"")).size(), c.tables ? 2 : 0) << c.what;
        EXPECT_EQ(f.cad.CallsOf(QStringLiteral("traccia_quotatura")).filter(QStringLiteral("\" L = \"")).size(),
                  c.tables ? 3 : 0)
            << c.what;
        // The carriageway style adds two edge arcs to that of the axis. They must lie off layer
        // 27, where exactly one arc was counted above.
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_Arco2D")), c.edges ? 3 : 1) << c.what;
        // The batch case has the construction flag set and still draws no circle.
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_Cerchio2D")), 0) << c.what;
    }
}

TEST(DrawAxis, TheConstructionFlagAddsTheFullCircles)
{
    // One curved vertex gives one circle; vertex 3 has radius 0 and adds none.
    DrawFixture f;
    TAxisDrawingOptions o;
    o.construction = true;
    f.draw(o);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("traccia_Cerchio2D")).size(), 1);
    EXPECT_EQ(f.countOn(QStringLiteral("traccia_Cerchio2D"), 27), 1);
}

TEST(DrawAxis, AFailedCallClosesTheGroupAndResumesTheSheetBeforeItIsRaised)
{
    DrawFixture f;
    f.cad.FailNthCall(QStringLiteral("traccia_Arco2D"), 1);
    EXPECT_ANY_THROW(f.draw({}));
    const QStringList &calls = f.cad.Calls;
    ASSERT_GE(calls.size(), 3);
    // The failing call is itself logged, so it stands third from the end, with just the two
    // closing calls after it.
    EXPECT_TRUE(calls[calls.size() - 3].startsWith(QStringLiteral("traccia_Arco2D")));
    EXPECT_TRUE(calls[calls.size() - 2].startsWith(QStringLiteral("Fine_Blocco")));
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("Aggiorna_foglio")));
}

namespace {

// A right-angled bend of radius 100 between two straights of 100 m, no clothoids.
struct ArcFixture : DrawFixture {
    // The base constructor has already filled four rows; the count is cut to three and every row
    // left is overwritten whole. With a 90 degree bend the tangent is 100 · tan 45° = 100 m, half
    // of each 200 m side.
    ArcFixture()
    {
        table.SetVertexCount(3);
        const double pts[3][2] = {{0, 0}, {200, 0}, {200, 200}};
        for (int r = 1; r <= 3; ++r) {
            TVertexRecord rec;
            rec.name = FormatLiteralPoint(pts[r - 1][0], pts[r - 1][1], 0);
            rec.raggio = r == 2 ? 100 : 0;
            rec.fattFormaSx = rec.fattFormaDx = 1;
            table.SetVertexRow(r, rec);
        }
    }
};

QStringList goldenLog(const char *name)
{
    // Skipping empty parts drops the piece after the final newline, which the writer below adds;
    // otherwise the list would be one entry longer than the log.
    return QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("alignment/") + QLatin1String(name))))
        .split(QStringLiteral("\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(DrawAxis, GoldenLogsOfABendInEachStyle)
{
    struct Case {
        const char *file;
        TAxisDrawingOptions options;
    } cases[] = {
        {"vertex_draw_style0.log", {0}},
        {"vertex_draw_style1.log", {1}},
        {"vertex_draw_style1_grouped.log", {1, false, true, 10}},
        {"vertex_draw_style2.log", {2}},
        {"vertex_draw_batch.log", {1, true, false, 0, true}},
        {"vertex_draw_construction.log", {0, true}},
    };
    for (const Case &c : cases) {
        ArcFixture f;
        f.draw(c.options);
        // With the variable set, the file is rewritten before the comparison, which then reads
        // back what was just written. A meaningful check needs a run without it.
        if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
            testsupport::writeBytes(testsupport::dataPath(QStringLiteral("alignment/") + QLatin1String(c.file)),
                                    (f.cad.Calls.join(u'\n') + u'\n').toUtf8());
        EXPECT_EQ(f.cad.Calls, goldenLog(c.file)) << c.file;
    }
}
