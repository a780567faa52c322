// An axis built and drawn through the real CAD server module, created by class identifier as the
// program does: the module's fillets give the path that the engine-backed double gives.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/VertexCad.h"
#include "alignment/forms/VertexDrawing.h"
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/engine/enginefillet.h"
#include "support/gui/kelvastmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

using namespace alignment;
using platform::TComPtr;

namespace {

// Clothoids at vertex 2, a flex between the bends at 3 and 4.
void fixtureAxis(TVertexTable &t)
{
    // Each row holds east, north, radius, clothoid parameter and clothoid kind; the two end
    // vertices have radius 0 because no bend is fitted there.
    struct V {
        double e, n, R, A;
        int kind;
    } vs[] = {{0, 0, 0, 0, 0}, {300, 0, 120, 50, 0}, {450, 250, 150, 0, 1}, {700, 250, 150, 0, 0}, {850, 500, 0, 0, 0}};
    t.SetVertexCount(5);
    // Table rows count from 1 while the array counts from 0, hence the r - 1 throughout.
    for (int r = 1; r <= 5; ++r) {
        TVertexRecord rec;
        rec.name = FormatLiteralPoint(vs[r - 1].e, vs[r - 1].n, 0);
        rec.raggio = vs[r - 1].R;
        rec.clotoideSx = rec.clotoideDx = vs[r - 1].A;
        // Only vertex 2 (A = 50, R = 120) gets a shift; the guard keeps rows without a clothoid,
        // some with radius 0, out of the calculation.
        if (vs[r - 1].A > 0)
            rec.scostamentoSx = rec.scostamentoDx = ClothoidShift(1, vs[r - 1].A, vs[r - 1].R);
        rec.fattFormaSx = rec.fattFormaDx = 1;
        rec.tipoClotoideDx = vs[r - 1].kind;
        t.SetVertexRow(r, rec);
    }
}

// The builder is declared last, so it is destroyed before the table, path and services it was made
// from. The message callback captures this, so an instance must stay where it was constructed.
struct Built {
    TVertexTable table;
    TPercors path;
    TAxisBuildServices services;
    std::unique_ptr<TAxisBuilder> builder;
    QStringList messages;

    // The server is captured as a plain pointer and not owned, so it must outlive this object.
    explicit Built(kelvast::IComKelvast *cad)
    {
        fixtureAxis(table);
        services.fillet = [cad](TRpoint a, TRpoint b, TRpoint c, double R, TFillet &f) { return CadFillet(cad, a, b, c, R, f); };
        services.constructionLine = [cad](TRpoint a, TRpoint b) { CadLine(cad, a, b, 3); };
        services.message = [this](const QString &text, bool) { messages << text; };
        // Vertex names are themselves coordinates, written by fixtureAxis with FormatLiteralPoint,
        // so a name is resolved by parsing it and no point archive is needed.
        services.pointOfName = [](const QString &name) {
            double e, n, q;
            ParseLiteralPoint(name, e, n, q);
            return TRpoint{e, n, q};
        };
        builder = std::make_unique<TAxisBuilder>(table, path, services);
    }
    void compute()
    {
        TAxisExtents x;
        // A failed ASSERT leaves only this method; the calling test goes on.
        ASSERT_TRUE(builder->ComputePath({}, 1, x));
    }
};

} // namespace

TEST(AxisThroughTheModule, TheModulesFilletsGiveTheDoublesPathAndTheAxisIsDrawn)
{
    TComPtr<kelvast::IComKelvast> cad;
    ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        kelvast::THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(&host), false, &window), platform::S_OK);

        testsupport::TRecordingKelvast rec;
        // The recording server must be given its fillet answers before the expected path is
        // computed from them.
        testsupport::AnswerFilletsWithEngine(rec);
        Built expected(&rec);
        expected.compute();
        Built real(cad.get());
        real.compute();
        EXPECT_EQ(real.messages, expected.messages);
        ASSERT_EQ(real.path.Count(), expected.path.Count());
        EXPECT_GE(real.path.Count(), 9);
        for (int i = 0; i < real.path.Count(); ++i) {
            const auto &realElement = *real.path.Element(i);
            const auto &expectedElement = *expected.path.Element(i);
            // typeid on a reference gives the element's dynamic type, so a straight and an arc of
            // equal length still differ.
            EXPECT_EQ(typeid(realElement), typeid(expectedElement)) << i;
            EXPECT_NEAR(real.path.Element(i)->Length(), expected.path.Element(i)->Length(), 1e-6) << i;
        }
        for (int r = 1; r <= 5; ++r)
            for (int c = 0; c < kVertexColumns; ++c)
                EXPECT_EQ(real.table.Cell(c, r), expected.table.Cell(c, r)) << r << " " << c;
        // Row 3 was entered with a clothoid parameter of 0, so a value above 1 shows that the
        // build wrote the flex clothoid back into the table.
        EXPECT_GT(real.table.GetVertexRow(3).clotoideDx, 1.0);

        int32_t h = 0, before = 0;
        // Records are counted by asking for successive indexes until one is refused; the cap ends
        // the loop if none ever is.
        while (cad->Da_Indice_A_Mem(before, &h) == platform::S_OK && before < 100000)
            ++before;
        TAxisDrawer drawer(cad.get(), real.table, real.path, 2.0);
        // The written return type matters: a deduced one would return a copy of the points instead
        // of a reference to the builder's own.
        const std::int32_t head = drawer.DrawAxis(-1, {}, QStringLiteral("ASSE"), 1, [&](TAxisExtents &x) -> const std::vector<TRpoint> & {
            real.builder->ComputePath({}, 1, x);
            return real.builder->Points();
        });
        EXPECT_GT(head, 0);
        int32_t after = before;
        while (cad->Da_Indice_A_Mem(after, &h) == platform::S_OK && after < 100000)
            ++after;
        EXPECT_GT(after - before, 200); // polygon, elements, clothoid polylines
        // The module is released while its host widget still exists, as host dies at the end of
        // this block.
        cad.reset();
    }
    QFile::remove(platform::classRegistryPath());
}
