// Drawing commands as a user meets them on the command line: typed points, clicks, option keys,
// remembered values, Enter to repeat, Esc to abort and one undo per step.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kelvast;
using namespace drawing;

namespace {

class CadDraw : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        refocus = false;
        CadWindowTest::SetUp();
    }

    // Live records of that type added since the test began.
    std::vector<TEntityRecord> added(int type) const
    {
        std::vector<TEntityRecord> out;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = start; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == type)
                out.push_back(*r);
        return out;
    }
};

void expectPoint(const TRpoint &p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

} // namespace

TEST_F(CadDraw, LineJoinsTypedAndClickedPointsEndsOnEnterRepeatsAndUndoesAsOneStep)
{
    typeLine(QStringLiteral("line"));
    EXPECT_TRUE(printed(QStringLiteral("Command :LINE")));
    EXPECT_EQ(shown(), QStringLiteral("Da punto :"));
    EXPECT_EQ(form->RubberKind(), 65);
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(shown(), QStringLiteral("A punto :"));
    typeLine(QStringLiteral("10,0"));
    typeLine(QStringLiteral("@0,10"));
    const TRpoint clicked = form->PixelToView(form->ViewToPixel(TRpoint{-20, 5, 0}));
    click(-20, 5);
    std::vector<TEntityRecord> lines = added(etLine);
    ASSERT_EQ(lines.size(), 3u);
    expectPoint(lines[0].p1(), 0, 0);
    expectPoint(lines[0].p2(), 10, 0);
    expectPoint(lines[1].p2(), 10, 10);
    expectPoint(lines[2].p1(), 10, 10);
    expectPoint(lines[2].p2(), clicked.x, clicked.y);
    // Enter on an empty line ends the step; again, it starts LINE anew.
    press(Qt::Key_Return);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Da punto :"));
    typeLine(QStringLiteral("50,50"));
    typeLine(QStringLiteral("60,50"));
    ASSERT_EQ(added(etLine).size(), 4u);
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(), QStringLiteral("Abort - Command :"));
    // One undo takes back the second step only, the next the whole first one.
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(added(etLine).size(), 3u);
    typeLine(QStringLiteral("u"));
    EXPECT_TRUE(added(etLine).empty());
}

TEST_F(CadDraw, CircleByCentreAndTypedRadiusOrThreePointsAndArcByCentre)
{
    typeLine(QStringLiteral("circle"));
    EXPECT_EQ(shown(), QStringLiteral("<C- centro>/ 3P:"));
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Centro del Cerchio :"));
    typeLine(QStringLiteral("10,10"));
    EXPECT_EQ(shown(), QStringLiteral("<Raggio > / Un punto del cerchio:"));
    typeLine(QStringLiteral("-5"));
    std::vector<TEntityRecord> shapes = added(etShape);
    ASSERT_EQ(shapes.size(), 1u);
    expectPoint(shapes[0].p4(), 10, 10);
    EXPECT_NEAR(shapes[0].radius(), 5, 1e-9);
    // A word that is not a number is no radius, and no point either.
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("abc"));
    EXPECT_EQ(added(etShape).size(), 1u);
    EXPECT_EQ(form->InputActive(), 1);
    press(Qt::Key_Escape);
    // The key 3: through three points.
    typeLine(QStringLiteral("cerchio"));
    typeLine(QStringLiteral("3"));
    EXPECT_EQ(shown(), QStringLiteral("Primo punto cerchio :"));
    typeLine(QStringLiteral("1,0"));
    typeLine(QStringLiteral("0,1"));
    typeLine(QStringLiteral("-1,0"));
    shapes = added(etShape);
    ASSERT_EQ(shapes.size(), 2u);
    expectPoint(shapes[1].p4(), 0, 0);
    EXPECT_NEAR(shapes[1].radius(), 1, 1e-9);
    // ARC, C: centre, start, end direction.
    typeLine(QStringLiteral("arc"));
    EXPECT_EQ(shown(), QStringLiteral("<P- punto iniziale> / C- centro:"));
    type(QStringLiteral("c"));
    EXPECT_EQ(shown(), QStringLiteral("Centro dell arco :"));
    EXPECT_EQ(form->RubberKind(), 96);
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("2,0"));
    typeLine(QStringLiteral("0,7"));
    shapes = added(etShape);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_NEAR(shapes[2].radius(), 2, 1e-9);
    EXPECT_NEAR(shapes[2].usedSweep(), M_PI / 2, 1e-9);
    // Enter repeats ARC with its option line.
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("<P- punto iniziale> / C- centro:"));
}

// What is typed at an option line and confirmed with Enter: an option's word, a point for the
// default's step (its first point), a command word; anything else is said, and the line waits.
TEST_F(CadDraw, OptionLinesTakeAPointForTheDefaultAndSayWhyOtherTextIsNotTaken)
{
    const struct {
        const char *word, *typed, *shown;
    } cases[] = {
        {"cerchio", "100,50", "<Raggio > / Un punto del cerchio:"},
        {"cerchio", "3p", "Primo punto cerchio :"},
        {"cerchio", "abc", "Opzione non valida (abc) - <C- centro>/ 3P:"},
        {"arco", "0,0", "Punto intermedio :"},
        {"arco", "linea", "Da punto :"},
        {"arco", "1,abc", "Opzione non valida (1,abc) - <P- punto iniziale> / C- centro:"},
        {"zoom", "-5,-5", "Secondo angolo finestra :"},
        {"zoom", "x", "Opzione non valida (x) - <W- finestra> / S- scala / P- precedente / A- tutto :"},
    };
    for (const auto &c : cases) {
        typeLine(QString::fromLatin1(c.word));
        typeLine(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown)) << c.word << " " << c.typed;
        press(Qt::Key_Escape);
    }
    // A centre whose first digit is the 3 of the three-point option is the centre.
    typeLine(QStringLiteral("cerchio"));
    typeLine(QStringLiteral("30,40"));
    typeLine(QStringLiteral("5"));
    const std::vector<TEntityRecord> shapes = added(etShape);
    ASSERT_EQ(shapes.size(), 1u);
    expectPoint(shapes[0].p4(), 30, 40);
    EXPECT_NEAR(shapes[0].radius(), 5, 1e-9);
    // A point typed at ZOOM is the window's first corner.
    Tcadeng &e = form->Engine();
    typeLine(QStringLiteral("zoom"));
    typeLine(QStringLiteral("20,30"));
    typeLine(QStringLiteral("40,50"));
    EXPECT_LT(e.WorldMax.x - e.WorldMin.x, 30);
    EXPECT_EQ(form->InputActive(), 0);
}

TEST_F(CadDraw, EllipseSemiAxesAreRememberedAndAnUnreadableValueIsAskedAgain)
{
    Tcadeng &e = form->Engine();
    typeLine(QStringLiteral("ellipse"));
    EXPECT_EQ(shown(), QStringLiteral("Semiasse X:0.000000"));
    replaceValue(QStringLiteral("4"));
    // Y never set takes X.
    EXPECT_EQ(shown(), QStringLiteral("Semiasse Y :4.000000"));
    replaceValue(QStringLiteral("zz"));
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 4);
    EXPECT_DOUBLE_EQ(e.OffsetDistance2, 4);
    EXPECT_EQ(shown(), QStringLiteral("Valore non valido (zz) - Semiasse Y :4.000000"));
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Centro :"));
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(added(etLine).size(), 400u);
    // Next time: the values are proposed; a negative one is refused and changes nothing.
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Semiasse X:4.000000"));
    replaceValue(QStringLiteral("3"));
    replaceValue(QStringLiteral("-2"));
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 3);
    EXPECT_DOUBLE_EQ(e.OffsetDistance2, 4);
    EXPECT_EQ(shown(), QStringLiteral("Valore non valido (-2) - Semiasse Y :4.000000"));
    replaceValue(QStringLiteral("2"));
    typeLine(QStringLiteral("0,0"));
    EXPECT_EQ(added(etLine).size(), 800u);
}

// Commands whose points alone make their entities.
struct TPointCase {
    const char *word;
    const char *title;
    std::vector<const char *> points; // "" is Enter on an empty line
    int type;
    size_t count;
    std::vector<double> firstPoints; // p1 then p2 of the first new record of that type (x, y)
};

class CadDrawPoints : public CadDraw, public ::testing::WithParamInterface<TPointCase>
{};

TEST_P(CadDrawPoints, BuildsItsRecordsFromTypedPoints)
{
    const TPointCase &c = GetParam();
    typeLine(QString::fromLatin1(c.word));
    EXPECT_TRUE(printed(QString::fromLatin1(c.title)));
    for (const char *p : c.points)
        typeLine(QString::fromLatin1(p));
    const std::vector<TEntityRecord> records = added(c.type);
    ASSERT_EQ(records.size(), c.count);
    if (c.firstPoints.size() >= 2)
        expectPoint(records[0].p1(), c.firstPoints[0], c.firstPoints[1]);
    if (c.firstPoints.size() >= 4)
        expectPoint(records[0].p2(), c.firstPoints[2], c.firstPoints[3]);
    // One undo takes the step back.
    typeLine(QStringLiteral("u"));
    EXPECT_TRUE(added(c.type).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CadDrawPoints,
    ::testing::Values(
        // Three vertices and Enter: a triangle, the third vertex standing for the fourth.
        TPointCase{"solid", "Command :SOLID", {"0,0", "4,0", "0,3", ""}, etShape, 1, {0, 0, 4, 0}},
        TPointCase{"square", "Command :SQUARE", {"0,0", "10,0"}, etLine, 2, {0, 0, 10, 0}},
        TPointCase{"point", "Command :POINT", {"1,2", "3,4", ""}, etNode, 2, {1, 2}},
        TPointCase{"3dface", "Command :3DFACE", {"0,0", "1,0", "1,1", "0,1"}, etShape, 1, {0, 0, 1, 0}},
        TPointCase{"dim", "Command :DIM", {"0,0", "10,0", "5,3"}, etGroupHead, 1, {}},
        TPointCase{"dimangle", "Command :DIMANGLE", {"0,0", "10,0", "0,10", "3,3"}, etGroupHead, 1, {}},
        TPointCase{"ellisse5p", "Command :ELLISSE5P", {"2,0", "0,1", "-2,0", "0,-1", "1.4142135623730951,0.7071067811865476"},
                   etGroupHead, 1, {}}),
    [](const ::testing::TestParamInfo<TPointCase> &info) { return std::string(info.param.word); });

TEST_F(CadDraw, SolidTakesItsFourthVertexAndSquareItsPerpendicular)
{
    typeLine(QStringLiteral("solid"));
    for (const char *p : {"0,0", "4,0", "0,3"})
        typeLine(QString::fromLatin1(p));
    EXPECT_EQ(shown(), QStringLiteral("Quarto vertice o Invio :"));
    press(Qt::Key_Return);
    std::vector<TEntityRecord> s = added(etShape);
    ASSERT_EQ(s.size(), 1u);
    expectPoint(s[0].p3(), 0, 3);
    expectPoint(s[0].p4(), 0, 3);
    typeLine(QStringLiteral("square"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("10,0"));
    const std::vector<TEntityRecord> l = added(etLine);
    ASSERT_EQ(l.size(), 2u);
    expectPoint(l[1].p1(), 0, -5);
    expectPoint(l[1].p2(), 0, 5);
}

TEST_F(CadDraw, BaseTimesHeightRectangleAndStepGridAskTheirTwoNumbersAfterTheBox)
{
    form->BxHMode = 0;
    typeLine(QStringLiteral("rettangolobxh"));
    EXPECT_TRUE(printed(QStringLiteral("Command :RETTANGOLOBxH")));
    typeLine(QStringLiteral("0,0"));
    // This prompt has no ':' to type after: the second point is clicked.
    EXPECT_EQ(shown(), QStringLiteral("A punto"));
    click(10, 0);
    EXPECT_EQ(shown(), QStringLiteral("Base,Altezza:"));
    typeLine(QStringLiteral("3,2"));
    EXPECT_TRUE(printed(QStringLiteral("3:2")));
    std::vector<TEntityRecord> l = added(etLine);
    ASSERT_EQ(l.size(), 4u);
    std::vector<double> sides;
    for (const TEntityRecord &r : l)
        sides.push_back(std::hypot(r.p2().x - r.p1().x, r.p2().y - r.p1().y));
    std::sort(sides.begin(), sides.end());
    EXPECT_NEAR(sides[0], 2, 1e-9);
    EXPECT_NEAR(sides[1], 2, 1e-9);
    EXPECT_NEAR(sides[2], 3, 1e-9);
    EXPECT_NEAR(sides[3], 3, 1e-9);
    // On the corner: the first point is a corner of the rectangle.
    bool corner = false;
    for (const TEntityRecord &r : l)
        corner = corner || std::hypot(r.p1().x, r.p1().y) < 1e-9 || std::hypot(r.p2().x, r.p2().y) < 1e-9;
    EXPECT_TRUE(corner);
    EXPECT_EQ(form->InputActive(), 0);
    // A missing number is asked again; Enter alone ends the step and builds nothing.
    press(Qt::Key_Return);
    EXPECT_TRUE(printed(QStringLiteral("Command :RETTANGOLOBxH")));
    typeLine(QStringLiteral("0,0"));
    click(10, 0);
    typeLine(QStringLiteral("3"));
    EXPECT_EQ(shown(), QStringLiteral("Valore non valido (3) - Base,Altezza:"));
    EXPECT_EQ(form->InputActive(), 1);
    press(Qt::Key_Return);
    EXPECT_EQ(added(etLine).size(), 4u);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    // The step grid: lines every 5 by 10 across the box.
    typeLine(QStringLiteral("grigliaxy"));
    EXPECT_EQ(form->RubberKind(), 66);
    typeLine(QStringLiteral("0,0"));
    click(20, 20);
    EXPECT_EQ(shown(), QStringLiteral("StepX,StepY:"));
    typeLine(QStringLiteral("5,10"));
    EXPECT_EQ(added(etLine).size(), 4u + 3u + 5u);
}

// --- view commands -----------------------------------------------------------------------------------

TEST_F(CadDraw, ZoomWindowNestedInLineResumesItsPromptAndBandAndOtherKeysAbort)
{
    Tcadeng &e = form->Engine();
    typeLine(QStringLiteral("line"));
    typeLine(QStringLiteral("0,0"));
    const TRpoint before = e.WorldMax;
    typeLine(QStringLiteral("zoom"));
    EXPECT_TRUE(printed(QStringLiteral("Command:ZOOM")));
    EXPECT_EQ(shown(), QStringLiteral("<W- finestra> / S- scala / P- precedente / A- tutto :"));
    press(Qt::Key_Return);
    EXPECT_EQ(form->NestedInput(), 1);
    EXPECT_EQ(shown(), QStringLiteral("Primo angolo finestra :"));
    typeLine(QStringLiteral("-5,-5"));
    typeLine(QStringLiteral("5,5"));
    EXPECT_NE(e.WorldMax.x, before.x);
    EXPECT_LT(e.WorldMax.x - e.WorldMin.x, 20);
    // LINE goes on from its first point, with its band.
    EXPECT_EQ(form->NestedInput(), 0);
    EXPECT_EQ(form->InputActive(), 1);
    EXPECT_EQ(shown(), QStringLiteral("A punto :"));
    EXPECT_EQ(form->RubberKind(), 65);
    typeLine(QStringLiteral("3,4"));
    std::vector<TEntityRecord> lines = added(etLine);
    ASSERT_EQ(lines.size(), 1u);
    expectPoint(lines[0].p1(), 0, 0);
    expectPoint(lines[0].p2(), 3, 4);
    // ZOOM P gives the view back; ZOOM and an unknown option are refused, the option line
    // waits again and the command goes on; Esc aborts.
    typeLine(QStringLiteral("zoom"));
    type(QStringLiteral("p"));
    EXPECT_TRUE(printed(QStringLiteral("ZOOM PRECEDENTE")));
    EXPECT_DOUBLE_EQ(e.WorldMax.x, before.x);
    EXPECT_EQ(form->InputActive(), 1);
    typeLine(QStringLiteral("zoom"));
    typeLine(QStringLiteral("x"));
    EXPECT_EQ(shown(), QStringLiteral("Opzione non valida (x) - <W- finestra> / S- scala / P- precedente / A- tutto :"));
    EXPECT_EQ(form->InputActive(), 1);
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(), QStringLiteral("Abort - Command :"));
    EXPECT_EQ(form->InputActive(), 0);
    // PAN alone: Enter on the empty line repeats it.
    typeLine(QStringLiteral("pan"));
    EXPECT_EQ(shown(), QStringLiteral("Punto base :"));
    const double left = e.WorldMin.x;
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("10,0"));
    EXPECT_NEAR(e.WorldMin.x, left - 10, 1e-9);
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Punto base :"));
}

TEST_F(CadDraw, WheelZoomsAboutTheCursorOnlyWhileThePointerIsInside)
{
    Tcadeng &e = form->Engine();
    TCadImage *surface = form->Surface();
    const QPoint at(100, 100);
    auto wheel = [&](int delta) {
        QWheelEvent event(at, surface->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &event);
        return event.isAccepted();
    };
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(surface, &leave);
    const double width = e.WorldMax.x - e.WorldMin.x;
    EXPECT_FALSE(wheel(120));
    EXPECT_DOUBLE_EQ(e.WorldMax.x - e.WorldMin.x, width);
    QEnterEvent enter(at, at, surface->mapToGlobal(at));
    QApplication::sendEvent(surface, &enter);
    QTest::mouseMove(surface, at);
    EXPECT_TRUE(wheel(120));
    EXPECT_NEAR(e.WorldMax.x - e.WorldMin.x, width * 0.9, width * 1e-9);
    EXPECT_TRUE(wheel(-120));
    EXPECT_NEAR(e.WorldMax.x - e.WorldMin.x, width * 0.99, width * 1e-9);
}

TEST_F(CadDraw, OrbitStepsWrapTheAzimuthAndClampTheElevation)
{
    Tcadeng &e = form->Engine();
    struct {
        int azimuth, elevation, dx, dy, wantAzimuth, wantElevation;
    } cases[] = {
        {358, 0, 5, 0, 359, 0}, {359, 0, 5, 0, 0, 0}, {0, 0, -5, 0, -1, 0}, {0, 89, 0, 5, 0, 89}, {0, -89, 0, -5, 0, -89},
        {0, 10, 0, -1, 0, 10}, // a small upward move is no step
    };
    for (const auto &c : cases) {
        e.OrbitAzimuth = c.azimuth;
        e.OrbitElevation = c.elevation;
        form->OrbitByMouse(c.dx, c.dy);
        EXPECT_EQ(e.OrbitAzimuth, c.wantAzimuth) << c.azimuth << " " << c.dx;
        EXPECT_EQ(e.OrbitElevation, c.wantElevation) << c.elevation << " " << c.dy;
    }
}

TEST_F(CadDraw, GetPointsFillsTheInputBufferUntilEnterAndStaysWithinIt)
{
    Tcadeng &e = form->Engine();
    int done = 0;
    form->CommandGetPoints([&] { ++done; });
    EXPECT_TRUE(printed(QStringLiteral("Command :GETPOINTS")));
    // The buffer's slot 0 is no point: one point fewer than its size.
    EXPECT_EQ(form->MaxPoints(), Tcadeng::kInputPointCount - 1);
    typeLine(QStringLiteral("1,2"));
    typeLine(QStringLiteral("3,4"));
    click(5, 5);
    EXPECT_EQ(e.InputPointCount, 3);
    expectPoint(e.InputPoints[2], 3, 4);
    EXPECT_EQ(done, 0);
    press(Qt::Key_Return);
    EXPECT_EQ(done, 1);
    form->CommandGetBox([&] { ++done; });
    EXPECT_EQ(form->RubberKind(), 66);
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("7,7"));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(e.InputPointCount, 2);
}

// A client that resumes the sheet after every point of a long series, letting events through for
// its progress: the surface is painted every few hundredths of a second, not once a point, and
// the last points are on the screen once the interval has passed.
TEST_F(CadDraw, ResumingTheSheetAfterEveryPointPaintsTheSurfaceAtIntervals)
{
    struct TPaints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    QWidget *surface = form->findChild<TCadImage *>(QStringLiteral("image1"));
    ASSERT_NE(surface, nullptr);
    surface->installEventFilter(&paints);
    QTest::qWait(100);
    paints.count = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 300; ++i) {
        form->SetSheetUpdates(false);
        form->DrawLine({i * 0.1, 0, 0}, {i * 0.1, 10, 0}, 1, true);
        form->SetSheetUpdates(true);
        QApplication::processEvents();
    }
    EXPECT_LE(paints.count, clock.elapsed() / 50 + 10); // the first few at once, then at intervals
    paints.count = 0;
    QTest::qWait(150);
    EXPECT_GE(paints.count, 1);
    surface->removeEventFilter(&paints);
}
