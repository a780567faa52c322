// The polyline-builder commands as a user meets them on the command line: each ends as one
// group of the chosen curve and closure, its provisional segments gone.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/D_polili.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "support/gui/formdriver.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;

namespace {

// Enters polyline commands on the command line and compares the records they add to the engine's
// entity list with the expected ones. The inherited start is the index of the first record that
// counts: added() reads from there, and shape() and lines() are built on it. A test that runs
// several commands moves start to the list's current count before the next one, or the earlier
// groups would be compared too. The last test fills a polyline panel directly, but on the same
// engine, so the same helpers read its result.
class CadPolyline : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so that the setup already finds it false.
        refocus = false;
        CadWindowTest::SetUp();
    }
    // The live records added since the test began, in order.
    std::vector<TEntityRecord> added() const
    {
        // Holds copies, so a result stays usable after a later command or undo has changed the
        // list.
        std::vector<TEntityRecord> out;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = start; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() != etDeleted)
                out.push_back(*r);
        return out;
    }
    // The added records as a type sequence: L line, H head (its name after), P its placement,
    // B/E fill begin and end, ] group end.
    QString shape() const
    {
        // The space after the name separates it from the codes that follow: an open polyline of
        // three points reads "HPOLILINEA PLL]". A type not listed becomes "?", so an unexpected
        // record breaks the comparison instead of being passed over.
        QString s;
        for (const TEntityRecord &r : added()) {
            switch (r.type()) {
            case etLine: s += u'L'; break;
            case etGroupHead: s += u'H' + r.groupName() + u' '; break;
            case etFillBegin: s += u'B'; break;
            case etFillEnd: s += u'E'; break;
            case etPlacement: s += u'P'; break;
            case etGroupEnd: s += u']'; break;
            default: s += u'?'; break;
            }
        }
        return s;
    }
    std::vector<TEntityRecord> lines() const
    {
        std::vector<TEntityRecord> out;
        for (const TEntityRecord &r : added())
            if (r.type() == etLine)
                out.push_back(r);
        return out;
    }
};

// The direction counts: a segment drawn from its end to its start fails. Z is not compared.
void expectLine(const TEntityRecord &r, double x1, double y1, double x2, double y2)
{
    EXPECT_NEAR(r.p1().x, x1, 1e-9);
    EXPECT_NEAR(r.p1().y, y1, 1e-9);
    EXPECT_NEAR(r.p2().x, x2, 1e-9);
    EXPECT_NEAR(r.p2().y, y2, 1e-9);
}

} // namespace

TEST_F(CadPolyline, PlineDrawsProvisionalSegmentsAndClosesWithCIntoOneGroupUndoneInOneStep)
{
    typeLine(QStringLiteral("pline"));
    EXPECT_TRUE(printed(QStringLiteral("Command :PLINE")));
    EXPECT_EQ(shown(), QStringLiteral("Da punto :"));
    EXPECT_EQ(form->RubberKind(), 65);
    EXPECT_EQ(form->MaxPoints(), 1000);
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(shown(), QStringLiteral("<A punto> / C- chiusa :"));
    typeLine(QStringLiteral("10,0"));
    click(10, 10);
    typeLine(QStringLiteral("0,10"));
    // Three provisional segments while the points come in.
    EXPECT_EQ(shape(), QStringLiteral("LLL"));
    type(QStringLiteral("c"));
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    // Four points closed give four lines, the three sides drawn so far and the closing one.
    // Provisional segments left behind would show as extra L's before the H.
    EXPECT_EQ(shape(), QStringLiteral("HPOLILINEA PLLLL]"));
    const std::vector<TEntityRecord> l = lines();
    ASSERT_EQ(l.size(), 4u);
    expectLine(l[3], 0, 10, 0, 0);
    // Compared exactly, since neighbouring segments must share the very same point. This one came
    // from a mouse click, so its coordinates are not compared with typed numbers.
    EXPECT_EQ(l[0].p2().x, l[1].p1().x);
    // Enter repeats; an open polyline ends on Enter.
    press(Qt::Key_Return);
    EXPECT_TRUE(form->InputActive());
    typeLine(QStringLiteral("20,0"));
    typeLine(QStringLiteral("30,0"));
    typeLine(QStringLiteral("30,5"));
    press(Qt::Key_Return);
    EXPECT_EQ(shape(), QStringLiteral("HPOLILINEA PLLLL]HPOLILINEA PLL]"));
    // One undo takes the second polyline, provisional segments and all.
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(shape(), QStringLiteral("HPOLILINEA PLLLL]"));
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(shape(), QString());
}

TEST_F(CadPolyline, FilledPolygonAndRectanglesBuildTheirGroups)
{
    // The rubber kind is also used below to decide whether the step has to be ended with Enter.
    struct Case {
        const char *word, *title;
        std::vector<const char *> points;
        const char *shape;
        int rubber;
    };
    // The polygons close by themselves: three points give three lines without a "c". The
    // rectangles get four lines from two opposite corners. In the filled kinds the lines stand
    // between B and E.
    const Case cases[] = {
        {"polyg", "Command :POLYG", {"0,0", "6,0", "3,4"}, "HCAMPITURA PBLLLE]", 65},
        {"polygon", "Command :POLYGON", {"0,0", "6,0", "3,4"}, "HPOLILINEA PLLL]", 65},
        {"rectangle", "Command :RETTANGLE", {"0,0", "4,3"}, "HPOLILINEA PLLLL]", 66},
        {"rettanglefill", "Command :RETTANGLEFILL", {"0,0", "4,3"}, "HCAMPITURA PBLLLLE]", 66},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        start = form->Engine().Entities->Count();
        typeLine(QString::fromLatin1(c.word));
        EXPECT_TRUE(printed(QString::fromLatin1(c.title)));
        EXPECT_EQ(form->RubberKind(), c.rubber);
        for (const char *p : c.points)
            typeLine(QString::fromLatin1(p));
        // A polygon takes points until Enter, while a rectangle is complete at its second corner.
        if (c.rubber == 65)
            press(Qt::Key_Return);
        EXPECT_EQ(shape(), QString::fromLatin1(c.shape));
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        if (c.word == std::string("rectangle")) {
            const std::vector<TEntityRecord> l = lines();
            expectLine(l[0], 0, 0, 4, 0);
            expectLine(l[1], 4, 0, 4, 3);
            expectLine(l[2], 4, 3, 0, 3);
            expectLine(l[3], 0, 3, 0, 0);
        }
        for (const TEntityRecord &r : added()) {
            if (r.type() == etFillEnd)
                EXPECT_EQ(r.byteAt(29), 0); // brush style 0
        }
    }
}

TEST_F(CadPolyline, SplinesAndTheRotatedRectangle)
{
    typeLine(QStringLiteral("spline"));
    EXPECT_TRUE(printed(QStringLiteral("Command :SPLINE")));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("4,8"));
    typeLine(QStringLiteral("8,0"));
    press(Qt::Key_Return);
    std::vector<TEntityRecord> l = lines();
    // Ten subdivisions a span: 20 lines from the first point to very near the last.
    ASSERT_EQ(l.size(), 20u);
    EXPECT_NEAR(l.front().p1().x, 0, 1e-12);
    // The curve ends only close to the last point, hence 1e-4 here against the 1e-9 used for the
    // hspline below.
    EXPECT_NEAR(l.back().p2().x, 8, 1e-4);
    EXPECT_NEAR(l.back().p2().y, 0, 1e-4);
    for (size_t i = 1; i < l.size(); ++i)
        EXPECT_EQ(l[i].p1().y, l[i - 1].p2().y);

    start = form->Engine().Entities->Count();
    typeLine(QStringLiteral("hspline"));
    EXPECT_TRUE(printed(QStringLiteral("Commmand :HSPLINE")));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("4,8"));
    typeLine(QStringLiteral("8,0"));
    press(Qt::Key_Return);
    l = lines();
    // The count is not fixed here. More than two lines shows that the points were not simply
    // joined by straight segments.
    EXPECT_GT(l.size(), 2u);
    EXPECT_NEAR(l.back().p2().x, 8, 1e-9);
    EXPECT_EQ(shape().left(12), QStringLiteral("HPOLILINEA P"));

    start = form->Engine().Entities->Count();
    typeLine(QStringLiteral("rettangoloruotato"));
    EXPECT_EQ(shown(), QStringLiteral("Punto iniziale :"));
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(shown(), QStringLiteral("Punto finale :"));
    typeLine(QStringLiteral("4,4"));
    EXPECT_EQ(shown(), QStringLiteral("Scostamento :"));
    typeLine(QStringLiteral("-1,1"));
    EXPECT_EQ(shape(), QStringLiteral("HPOLILINEA PLLLL]"));
    l = lines();
    // The offset (-1,1) is at right angles to the base from (0,0) to (4,4), so it is added as it
    // stands: (4,4) becomes (3,5) and (0,0) becomes (-1,1).
    expectLine(l[0], 0, 0, 4, 4);
    expectLine(l[1], 4, 4, 3, 5);
    expectLine(l[3], -1, 1, 0, 0);
}

TEST_F(CadPolyline, StepsEndedTooEarlyLeaveNothingBehind)
{
    // One point of a polyline, two of a rotated rectangle: the provisional segments go, no group.
    typeLine(QStringLiteral("pline"));
    typeLine(QStringLiteral("0,0"));
    press(Qt::Key_Return);
    EXPECT_EQ(shape(), QString());
    typeLine(QStringLiteral("rettangoloruotato"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("5,0"));
    // The base side exists as a provisional segment at this point, so the empty shape after Enter
    // proves that it was removed.
    EXPECT_EQ(shape(), QStringLiteral("L"));
    press(Qt::Key_Return);
    EXPECT_EQ(shape(), QString());
    // Esc aborts as every command does.
    typeLine(QStringLiteral("spline"));
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(), QStringLiteral("Abort - Command :"));
}

TEST_F(CadPolyline, BSplineOfMoreThanTwoHundredAndOneControlPointsUsesThemAll)
{
    typeLine(QStringLiteral("spline"));
    const int n = 300;
    for (int i = 0; i < n; ++i)
        form->SubmitCommandLine(QStringLiteral("%1,%2").arg(i).arg(i % 2 ? 1 : -1));
    // The last point, 299, is odd.
    ASSERT_EQ(form->PolylineDialog()->PointCount(), n);
    press(Qt::Key_Return);
    const std::vector<TEntityRecord> l = lines();
    // 300 points make 299 spans of ten lines each, 2990 in all. Points dropped beyond some limit
    // would lower the count and move the end away from x = 299.
    ASSERT_EQ(l.size(), size_t(n - 1) * 10);
    EXPECT_NEAR(l.back().p2().x, n - 1, 1e-3);
    EXPECT_NEAR(l.back().p2().y, 1, 1e-3);
}

TEST_F(CadPolyline, PanelSettingsArcFitIgnoresPointsAfterTheThird)
{
    // Built on the form's engine, so that what the panel draws lands in the list that lines()
    // reads.
    TDialogo_polilinea panel(nullptr, form->Engine());
    FormDriver drive(&panel);
    EXPECT_EQ(drive.text(QStringLiteral("edit_sudd")), QStringLiteral("10"));
    drive.setText(QStringLiteral("edit_sudd"), QStringLiteral("8"));
    EXPECT_EQ(panel.Subdivisions(), 8);
    // Text that is no integer keeps the subdivisions.
    drive.setText(QStringLiteral("edit_sudd"), QStringLiteral("8x"));
    EXPECT_EQ(panel.Subdivisions(), 8);
    drive.tick(QStringLiteral("Tipo_curva_3"));
    EXPECT_EQ(panel.CurveKind(), TDialogo_polilinea::cvArcFit);
    const TRpoint pts[] = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {50, 50, 0}};
    // Each call passes the previous point, the new one and a count from 1. The first has no
    // previous point and passes its own twice; the third passes (0,10), (-10,0) and 3.
    for (int i = 0; i < 4; ++i)
        panel.AddPolylinePoint(i ? pts[i - 1] : pts[0], pts[i], i + 1);
    panel.FinishPolyline();
    const std::vector<TEntityRecord> l = lines();
    // The arc from the first point through the second to the third, in 8 chords.
    ASSERT_EQ(l.size(), 8u);
    // The three points lie on a half circle of radius 10 about the origin. Eight chords take 22.5
    // degrees each, so the first ends near (9.24, 3.83).
    expectLine(l.front(), 10, 0, 10 * std::cos(M_PI / 8), 10 * std::sin(M_PI / 8));
    EXPECT_NEAR(l.back().p2().x, -10, 1e-9);
    // Each chord must end on the circle. The fourth point (50,50) is about 70.7 from the origin,
    // so a chord reaching it would fail here.
    for (const TEntityRecord &r : l)
        EXPECT_NEAR(std::hypot(r.p2().x, r.p2().y), 10, 1e-9);
}
