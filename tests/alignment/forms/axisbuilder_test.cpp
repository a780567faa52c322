// The axis built from its vertices, with the fillets answered as the CAD module answers them.
#include "alignment/core/AxisBuilder.h"
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/VertexCad.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "support/core/RecordingKelvast.h"
#include "support/engine/enginefillet.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace alignment;

// Lets gtest print a QString as readable text when a comparison fails. gtest finds it through the
// namespace of the argument, and QString lives in the global one, so the function must stay
// outside the unnamed namespace below.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A table row in short form, filled by position, with values left out counting as 0. The eighth
// value is the transition kind and the ninth the vertex flag: {300, 0, 150, 0, 0, 0, 0, 1} is a
// vertex at (300, 0) with radius 150 and a flex starting there.
struct V {
    double e, n, R = 0, Asx = 0, Adx = 0, sSx = 0, sDx = 0;
    int kind = 0, flag = 0;
};

// Holds everything a TAxisBuilder is given. The service lambdas capture this, so a Fixture must
// not be copied or moved and has to outlive the builder that uses it.
struct Fixture {
    testsupport::TRecordingKelvast cad;
    TVertexTable table;
    TPercors path;
    TAxisBuildServices services;
    QStringList messages;
    TVertexAxisAttributes attributes;

    explicit Fixture(const std::vector<V> &vertices)
    {
        testsupport::AnswerFilletsWithEngine(cad);
        cad.RealDecimals = 3;
        table.SetVertexCount(static_cast<int>(vertices.size()));
        for (int r = 1; r <= static_cast<int>(vertices.size()); ++r) {
            const V &v = vertices[static_cast<std::size_t>(r - 1)];
            TVertexRecord rec;
            rec.name = FormatLiteralPoint(v.e, v.n, 0);
            rec.raggio = v.R;
            rec.clotoideSx = v.Asx;
            rec.clotoideDx = v.Adx;
            // A clothoid without its shift gets the one of its parameter, as the clothoid page
            // writes it.
            rec.scostamentoSx = v.sSx != 0 || v.Asx <= 1 ? v.sSx : ClothoidShift(1, v.Asx, v.R);
            // A shift given in the test wins. With a parameter of 1 or less there is no clothoid,
            // so the shift stays 0 and is not computed.
            rec.scostamentoDx = v.sDx != 0 || v.Adx <= 1 ? v.sDx : ClothoidShift(1, v.Adx, v.R);
            rec.fattFormaSx = rec.fattFormaDx = 1;
            rec.tipoClotoideDx = v.kind;
            rec.flagTipoVertice = v.flag;
            table.SetVertexRow(r, rec);
        }
        attributes.values.vMax = 100;
        services.fillet = [this](TRpoint a, TRpoint b, TRpoint c, double R, TFillet &f) {
            return CadFillet(&cad, a, b, c, R, f);
        };
        services.constructionLine = [this](TRpoint a, TRpoint b) { CadLine(&cad, a, b, 3); };
        // The prefix lets a test tell messages meant just for the screen from the others.
        services.message = [this](const QString &text, bool onScreenOnly) {
            messages << (onScreenOnly ? QStringLiteral("[screen] ") : QString()) + text;
        };
        // Enough for these tests because the fixture writes each vertex name as a literal point,
        // so no project points have to be looked up.
        services.pointOfName = [](const QString &name) {
            double e, n, q;
            ParseLiteralPoint(name, e, n, q);
            return TRpoint{e, n, q};
        };
    }
    bool compute(TAxisBuilder &b)
    {
        TAxisExtents x;
        return b.ComputePath(attributes, 1, x);
    }
    // Spells the path with one letter per element: S for a straight, A for an arc, C for whatever
    // is left, which here means a clothoid. SCACS is a bend with entry and exit clothoids between
    // two straights.
    QString kinds() const
    {
        QString s;
        for (int i = 0; i < path.Count(); ++i) {
            auto *e = path.Element(i);
            s += dynamic_cast<Trettifilo *>(e) ? u'S' : dynamic_cast<TArco *>(e) ? u'A' : u'C';
        }
        return s;
    }
};

// Asks the element itself for its last point, so the continuity check also covers PointAt. The
// first output is not needed.
TRpoint endOf(const TElemStradale *e)
{
    TRpoint n, p;
    e->PointAt(e->EndProgressive(), n, p);
    return p;
}
TRpoint startOf(const TElemStradale *e)
{
    TRpoint n, p;
    e->PointAt(e->StartProgressive(), n, p);
    return p;
}

// Every element starts where the previous one ended, on the ground and in progressives.
void expectContinuous(const TPercors &path, double tolerance = 0.01)
{
    // Progressives must agree to 1e-6 and ground positions to the tolerance; heights are not
    // compared. A path of one element or none passes with nothing checked.
    for (int i = 1; i < path.Count(); ++i) {
        const TElemStradale *a = path.Element(i - 1), *b = path.Element(i);
        EXPECT_NEAR(a->EndProgressive(), b->StartProgressive(), 1e-6) << i;
        const TRpoint pa = endOf(a), pb = startOf(b);
        EXPECT_NEAR(std::hypot(pa.x - pb.x, pa.y - pb.y), 0.0, tolerance) << "element " << i;
    }
}

} // namespace

TEST(ComputePath, ElementsAndMessagesOfSmallAxes)
{
    // In a right-angle bend the tangent length equals the radius: 50 fits on sides of 100, 500
    // does not. A clothoid turns by its parameter squared over twice the radius squared: 140 at
    // radius 100 gives 0.98 rad, and two of them, 1.96, exceed the bend's 1.57. The exit of 180
    // alone gives 1.62. The entry of 120 turns by just 0.72 but needs more than the 150 of
    // straight before it.
    struct Case {
        const char *what;
        std::vector<V> vertices;
        const char *kinds;
        QStringList messages;
    } cases[] = {
        {"two vertices", {{0, 0}, {100, 0}}, "S", {}},
        {"no radius", {{0, 0}, {100, 0, 0}, {100, 100}}, "SS", {}},
        {"radius 1 is no curve", {{0, 0}, {100, 0, 1}, {100, 100}}, "SS", {}},
        {"radius 50", {{0, 0}, {100, 0, 50}, {100, 100}}, "SAS", {}},
        {"radius too large", {{0, 0}, {100, 0, 500}, {100, 100}}, "SS", {"Curva 2 Raggio eccessivo"}},
        {"parameter 1 is no clothoid", {{0, 0}, {200, 0, 100, 1, 1}, {200, 200}}, "SAS", {}},
        {"entry and exit", {{0, 0}, {200, 0, 100, 60, 60}, {200, 200}}, "SCACS", {}},
        {"clothoids too long",
         {{0, 0}, {400, 0, 100, 140, 140}, {400, 400}},
         "SAS",
         {"Curva 2 Sviluppo delle Clotoidi eccessivo"}},
        {"exit too long", {{0, 0}, {200, 0, 100, 0, 180}, {200, 600}}, "SAS", {"Curva 2 Sviluppo delle Clotoidi eccessivo"}},
        {"entry too long for the straight",
         {{0, 0}, {150, 0, 100, 120, 0}, {150, 400}},
         "SAS",
         {"Curva 2 Parametro Clotoide di ingresso errato"}},
        {"coincident vertices", {{0, 0}, {0, 0, 50}, {100, 0}}, "S", {"Rettifilo 1-2 Lunghezza nulla"}},
        {"construction vertex", {{0, 0}, {100, 0, 0, 0, 0, 0, 0, 0, 1}, {100, 100}}, "", {}},
    };
    for (const Case &c : cases) {
        Fixture f(c.vertices);
        TAxisBuilder b(f.table, f.path, f.services);
        // A curve that does not fit is simplified and reported, and the computation still
        // succeeds. The construction vertex leaves an empty path and returns true as well.
        EXPECT_TRUE(f.compute(b)) << c.what;
        EXPECT_EQ(f.kinds(), QString::fromLatin1(c.kinds)) << c.what;
        EXPECT_EQ(f.messages, c.messages) << c.what;
        expectContinuous(f.path);
        // The names are never touched.
        for (int r = 1; r <= f.table.VertexCount(); ++r)
            EXPECT_TRUE(f.table.Cell(vcVertice, r).startsWith(u'=')) << c.what;
    }
}

TEST(ComputePath, ArcsRunFromTheirFirstToTheirSecondTangentPointInBothBends)
{
    // The sign makes the bend turn left or right. The tangent length is 40 both times, so the arc
    // starts at x = 100 - 40 = 60 and ends 40 above or below the corner.
    for (double turn : {100.0, -100.0}) {
        Fixture f({{0, 0}, {100, 0, 40}, {100, turn}});
        TAxisBuilder b(f.table, f.path, f.services);
        ASSERT_TRUE(f.compute(b));
        ASSERT_EQ(f.kinds(), QStringLiteral("SAS")) << turn;
        auto *arc = dynamic_cast<TArco *>(f.path.Element(1));
        EXPECT_NEAR(arc->StartPoint().x, 60, 1e-6) << turn;
        EXPECT_NEAR(arc->StartPoint().y, 0, 1e-6) << turn;
        EXPECT_NEAR(arc->EndPoint().x, 100, 1e-6) << turn;
        EXPECT_NEAR(arc->EndPoint().y, turn > 0 ? 40 : -40, 1e-6) << turn;
        EXPECT_EQ(arc->IsLeftTurn(), turn > 0);
        EXPECT_NEAR(arc->Length(), 40 * M_PI / 2, 1e-6);
        // The same object as in the path is expected here, not an equal copy.
        EXPECT_EQ(b.ArcOfRow(2), arc);
        expectContinuous(f.path, 1e-6);
        // Two straights of 60 and a quarter circle of 62.83 make about 182.83.
        EXPECT_NEAR(f.path.TotalLength(), 60 + 40 * M_PI / 2 + 60, 1e-6);
    }
}

TEST(ComputePath, ADroppedClothoidLeavesNoGapBeforeTheArc)
{
    // The entry clothoid is wanted with a shift, then dropped because the two clothoids turn
    // by more than the bend: the arc is the plain fillet again.
    Fixture f({{0, 0}, {400, 0, 100, 140, 140, 8, 8}, {400, 400}});
    TAxisBuilder b(f.table, f.path, f.services);
    ASSERT_TRUE(f.compute(b));
    ASSERT_EQ(f.kinds(), QStringLiteral("SAS"));
    // The tight tolerance matters: an arc still displaced by the shift of 8 would miss the ends of
    // the straights by far more.
    expectContinuous(f.path, 1e-6);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Curva 2 Sviluppo delle Clotoidi eccessivo")});
    // The plain fillet has a tangent length of 100, which leaves 400 - 100 = 300 of straight on
    // each side.
    EXPECT_NEAR(f.path.TotalLength(), 300 + 100 * M_PI / 2 + 300, 1e-6);
}

TEST(ComputePath, AFlexIsSolvedIntoTheGridAndJoinsTheTwoArcs)
{
    // Left bend at 2, right bend at 3.
    Fixture f({{0, 0}, {300, 0, 150, 0, 0, 0, 0, 1}, {500, 250, 150}, {800, 250}});
    TAxisBuilder b(f.table, f.path, f.services);
    ASSERT_TRUE(f.compute(b)) << f.messages.join(u'|').toStdString();
    EXPECT_EQ(f.messages, QStringList());
    const TVertexRecord r2 = f.table.GetVertexRow(2), r3 = f.table.GetVertexRow(3);
    // Both parameters went in as 0. The solved values are written back to the table, on the exit
    // side of row 2 and the entry side of row 3, with one parameter shared by both halves.
    EXPECT_GT(r2.clotoideDx, 1.0);
    EXPECT_GT(r2.scostamentoDx, 0.0);
    EXPECT_EQ(r3.clotoideSx, r2.clotoideDx);
    EXPECT_GT(r3.scostamentoSx, 0.0);
    EXPECT_EQ(f.table.Cell(vcClotoideDx, 2), foundation::FloatToText3(r2.clotoideDx));
    EXPECT_EQ(f.table.Cell(vcVertice, 2), FormatLiteralPoint(300, 0, 0));
    // The two clothoids meet directly, with no straight between the opposite arcs.
    EXPECT_EQ(f.kinds(), QStringLiteral("SACCAS"));
    expectContinuous(f.path, 0.05);
}

TEST(ComputePath, AContinuityClothoidJoinsTwoArcsTurningTheSameWay)
{
    // Two left bends: a large arc at 2 and a small one at 4, vertex 3 only shapes the polygon.
    Fixture f({{0, 0}, {400, 0, 400, 0, 0, 0, 0, 2}, {600, 100}, {700, 400, 80}, {600, 700}, {300, 800}});
    TAxisBuilder b(f.table, f.path, f.services);
    ASSERT_TRUE(f.compute(b)) << f.messages.join(u'|').toStdString();
    const TVertexRecord r2 = f.table.GetVertexRow(2);
    EXPECT_GT(r2.clotoideDx, 1.0) << f.messages.join(u'|').toStdString();
    // The row went in with flag 0. Solving the transition turns it into a construction vertex, so
    // that it no longer breaks the axis between the two arcs.
    EXPECT_EQ(f.table.GetVertexRow(3).flagTipoVertice, 1);
    // A single clothoid joins the arcs here, where a flex needs two.
    EXPECT_EQ(f.kinds().left(4), QStringLiteral("SACA"));
    // Construction lines reach the CAD recorder through the constructionLine service and are
    // counted there by call name.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_retta")), 2);
    expectContinuous(f.path, 0.05);
}

TEST(ComputePath, RefusedTransitionsKeepThePreviousPath)
{
    struct Case {
        const char *what;
        std::vector<V> vertices;
        QString message;
    } cases[] = {
        {"flex on two left bends",
         {{0, 0}, {300, 0, 100, 0, 0, 0, 0, 1}, {300, 300, 100}, {0, 300}},
         QStringLiteral("[screen] Clotoide di flesso definito su due curve equiverse.\r\nVertici : 2-3")},
        {"continuity on opposite bends",
         {{0, 0}, {300, 0, 100, 0, 0, 0, 0, 2}, {400, 100}, {600, 100, 100}, {700, -100}},
         QStringLiteral("[screen] Clotoide di continuità definita su due curve non equiverse\r\nVertici : 2-3")},
        {"continuity with no arc after it",
         {{0, 0}, {300, 0, 100, 0, 0, 0, 0}, {400, 100, 0, 0, 0, 0, 0, 2}, {600, 100}, {700, 300}},
         QStringLiteral("[screen] Clotoide di continuità definita su due curve non equiverse\r\nVertici : 3-4")},
    };
    for (const Case &c : cases) {
        Fixture f(c.vertices);
        // Stands for the result of an earlier computation. It must still be there after the
        // refusal, so the builder may not give up the old path before the transitions are solved.
        f.path.Add(new Trettifilo(0, 0, 1, 1, 0, 0, 0, 0, 0));
        TAxisBuilder b(f.table, f.path, f.services);
        // Unlike a curve that does not fit, a transition between unsuitable bends stops the whole
        // computation, with one message for the screen. That message names the starting row and
        // the one after it, even where the next arc is at row 4.
        EXPECT_FALSE(f.compute(b)) << c.what;
        EXPECT_EQ(f.path.Count(), 1) << c.what;
        EXPECT_EQ(f.messages, QStringList{c.message}) << c.what;
    }
}

TEST(ComputePath, AFailedFilletCallEndsTheComputation)
{
    Fixture f({{0, 0}, {100, 0, 40}, {100, 100}});
    // The recorder answers this call with E_FAIL. Such a failure must come out as an exception,
    // since a missing answer is not the same as a radius that is too large.
    f.cad.Failing.insert(QStringLiteral("Calcola_Raccordo_circolare"), platform::E_FAIL);
    TAxisBuilder b(f.table, f.path, f.services);
    EXPECT_ANY_THROW(f.compute(b));
}

TEST(ComputePath, AFlexFarDownALongAxisIsSolvedLikeOneNearItsStart)
{
    // 2000 vertices on a straight line, then the flex of the small fixture: its transition sits
    // on row 2002, beyond any fixed table of 2000 entries.
    std::vector<V> vertices;
    // These fill rows 1 to 2000, from x = -2000 to -1. The point (0, 0) is then row 2001, the flex
    // starts on row 2002 and its second arc is on row 2003.
    for (int i = 0; i < 2000; ++i)
        vertices.push_back({-2000.0 + i, 0});
    vertices.push_back({0, 0});
    vertices.push_back({300, 0, 150, 0, 0, 0, 0, 1});
    vertices.push_back({500, 250, 150});
    vertices.push_back({800, 250});
    Fixture f(vertices);
    TAxisBuilder b(f.table, f.path, f.services);
    ASSERT_TRUE(f.compute(b));
    EXPECT_EQ(f.messages, QStringList());
    const TVertexRecord flex = f.table.GetVertexRow(2002);
    EXPECT_GT(flex.clotoideDx, 1.0);
    EXPECT_EQ(f.table.GetVertexRow(2003).clotoideSx, flex.clotoideDx);
    // Each vertex without a radius ends one straight and starts another, so just the tail of the
    // path can match the letters of the small fixture.
    EXPECT_TRUE(f.kinds().endsWith(QStringLiteral("SACCAS")));
    expectContinuous(f.path, 0.05);
}
