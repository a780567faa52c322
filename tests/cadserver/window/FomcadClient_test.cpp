// What the CAD window does for its client: the entity selection that ends with 251, the rotated
// rectangles and the three-point plane reported through slot 7, and the snap guide square.
#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace kelvast;

namespace {

// The client's hidden receiver: the codes it hears, in order.
class TCodes : public QLineEdit
{
public:
    // The receiver lives as long as the fixture, so a test clears this list between steps to count
    // only the codes of the next one.
    QList<int> codes;

protected:
    // The base handler is not called, so a key press leaves no text in the field and only adds its
    // code here.
    void keyPressEvent(QKeyEvent *event) override { codes.append(platform::winmsg::charCodeOf(event)); }
};

// One call of OnClientPointsReady: the window that reported and the number of points it announced.
struct TReady {
    int64_t window;
    int32_t count;
};
// The callbacks are lambdas that capture nothing, so they can write only to lists at this level.
// The lists outlive a test, which is why SetUp empties them.
QList<TReady> ready;
QList<int32_t> notified;
struct TRelease {
    int64_t window;
    double x, y, z;
    int32_t button, shift;
};
QList<TRelease> releases;

class CadClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ClientCallbacks() is shared by the whole program, so the set found here is kept and put
        // back in TearDown. Without that, later tests would still write to these lists.
        saved = drawing::ClientCallbacks();
        ready.clear();
        notified.clear();
        drawing::ClientCallbacks().OnClientPointsReady = [](int64_t window, int32_t count) { ready.append({window, count}); };
        drawing::ClientCallbacks().OnClientNotify = [](int32_t code) { notified.append(code); };
        releases.clear();
        drawing::ClientCallbacks().OnClientMouseUp = [](int64_t window, double x, double y, double z, int32_t button, int32_t shift) {
            releases.append({window, x, y, z, button, shift});
        };
        // The callbacks are in place before the window exists, so nothing it reports from its
        // creation on is missed.
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        surface = form->Surface();
        form->activateWindow();
        // Key presses and focus need an active window. If it never becomes active, the assertion
        // ends SetUp here and the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->SetInputReceiver(platform::winmsg::handleOf(&receiver), 40);
        form->PrintCommandPrompt();
        // Two parallel lines and a text away from both.
        low = store({0, 0, 0}, {30, 0, 0});
        // This line is 12 above the first and lies within its span, x 5 to 20 against 0 to 30. A
        // vertical segment at x 10 therefore crosses both.
        high = store({5, 12, 0}, {20, 12, 0});
        ASSERT_TRUE(form->DrawText({-40, -30, 0}, 1, QStringLiteral("TESTO"), 5, 0, false, true));
        text = form->Engine().Entities->LastIndex();
        form->Engine().Redraw(true);
    }
    void TearDown() override
    {
        // The window is destroyed while the test's callbacks are still set, so whatever it reports
        // on closing goes to the lists and not to the restored client.
        form.reset();
        drawing::ClientCallbacks() = saved;
    }

    // Uses EXPECT and not ASSERT, because a GoogleTest ASSERT can only stand in a function that
    // returns void. The index is read straight after drawing, while the new line is still the last
    // entity.
    int32_t store(const TRpoint &p, const TRpoint &q)
    {
        EXPECT_TRUE(form->DrawLine(p, q, 1, true));
        return form->Engine().Entities->LastIndex();
    }
    QPoint pixelOf(double x, double y) { return form->ViewToPixel(TRpoint{x, y, 0}); }
    void click(double x, double y)
    {
        // The point is rounded to a whole pixel here, so tests that click compare relations
        // between points, or the cursor's own position, and not the coordinates they asked for.
        const QPoint p = pixelOf(x, y);
        QTest::mouseMove(surface, p);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, p);
    }
    // Slot 0 of the selection holds the count and the indices follow from slot 1. With one line
    // selected the set reads 1, low and the result is just low.
    std::vector<int32_t> selected() const
    {
        const TSelectionSet &s = form->Engine().Selection;
        return std::vector<int32_t>(s.begin() + 1, s.begin() + 1 + s[0]);
    }
    // InputPoint counts from 1 and the vector from 0, hence the shift by one. Only the points
    // listed are compared, so the caller checks the reported count separately.
    void expectCorners(const std::vector<TRpoint> &expected)
    {
        for (size_t i = 0; i < expected.size(); ++i) {
            const TRpoint p = form->InputPoint(static_cast<int>(i + 1));
            EXPECT_NEAR(p.x, expected[i].x, 1e-9) << "corner " << i + 1;
            EXPECT_NEAR(p.y, expected[i].y, 1e-9) << "corner " << i + 1;
            EXPECT_NEAR(p.z, expected[i].z, 1e-9) << "corner " << i + 1;
        }
    }
    bool printed(const QString &line) const { return form->CommandHistory().contains(line); }

    drawing::TClientCallbacks saved;
    std::unique_ptr<TFormcad> form;
    TCadImage *surface = nullptr;
    TCodes receiver;
    int32_t low = -1, high = -1, text = -1;
};

} // namespace

TEST_F(CadClient, TheEntitySelectionWaitsThroughEmptyClicksAndSends251OnceWhenItTakesSomething)
{
    form->CommandSelectEntities();
    EXPECT_TRUE(printed(QStringLiteral("Selezione entita")));
    EXPECT_EQ(form->Prompts(), QStringList{QStringLiteral("Seleziona entita :")});
    // At y 40 the nearest entity is the line at y 12, 28 units away, so none of the three clicks
    // finds anything and the step must stay active.
    for (const double x : {-60.0, 60.0, 45.0})
        click(x, 40);
    EXPECT_EQ(form->InputActive(), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(receiver.codes.isEmpty());
    // This is on the lower line, which runs from x 0 to 30 at y 0; the other is 12 units off, so
    // just one index is expected.
    click(10, 0);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(selected(), std::vector<int32_t>({low}));
    EXPECT_EQ(receiver.codes, QList<int>({CadEventChannel::kSelectionDone}));

    // A point typed on a line ends it the same way, once.
    receiver.codes.clear();
    form->CommandSelectEntities();
    // Starting the command again empties the previous selection, so the result below holds the
    // upper line alone and not both.
    EXPECT_TRUE(selected().empty());
    form->SubmitCommandLine(QStringLiteral("10,12"));
    EXPECT_EQ(selected(), std::vector<int32_t>({high}));
    EXPECT_EQ(receiver.codes, QList<int>({CadEventChannel::kSelectionDone}));

    // Esc gives the client slot 8 with 0 and no 251.
    receiver.codes.clear();
    notified.clear();
    form->CommandSelectEntities();
    // Cleared a second time once the command has started, so that the list compared below holds
    // only what Esc itself sends.
    notified.clear();
    QTest::keyClick(form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT")), Qt::Key_Escape);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_TRUE(receiver.codes.isEmpty());
    EXPECT_EQ(notified, QList<int32_t>({0}));
}

TEST_F(CadClient, TheRotatedRectangleGivesItsCornersAtTheThirdPointAndStartsAgain)
{
    form->CommandRotatedRectangle();
    EXPECT_TRUE(printed(QStringLiteral("Command :RETTANGOLORUOTATO")));
    EXPECT_EQ(form->RubberKind(), TFormcad::rbLine | TFormcad::rbCrossHair);
    form->SubmitCommandLine(QStringLiteral("0,0"));
    form->SubmitCommandLine(QStringLiteral("10,0"));
    EXPECT_TRUE(ready.isEmpty());
    // The third point gives only the distance from the first side. That side runs along x, so of
    // 3,-5 just the -5 counts and the far corners become 10,-5 and 0,-5.
    form->SubmitCommandLine(QStringLiteral("3,-5"));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0].window, form->ParentHandle());
    EXPECT_EQ(ready[0].count, 4);
    expectCorners({{0, 0, 0}, {10, 0, 0}, {10, -5, 0}, {0, -5, 0}});
    // Enter on an empty line repeats it.
    form->SubmitCommandLine(QString());
    EXPECT_EQ(form->InputActive(), 1);
    // Three points are asked for although four are reported: the fourth corner is computed from
    // the others.
    EXPECT_EQ(form->MaxPoints(), 3);

    // By clicks the rectangle ends at the third click and the next one is waiting.
    ready.clear();
    form->CommandRotatedRectangle();
    click(0, 30);
    click(0, 50);
    click(-8, 40);
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0].count, 4);
    EXPECT_EQ(form->InputActive(), 1);
    EXPECT_EQ(form->PointCount(), 0);
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Punto iniziale :"));
    // PointCount is already 0 for the next rectangle, yet InputPoint still returns the four
    // corners just reported, so the client can read them after the step has restarted.
    const TRpoint first = form->InputPoint(1), second = form->InputPoint(2), third = form->InputPoint(3);
    // Opposite sides must have the same x offset, which holds whatever pixel the clicks were
    // rounded to. The third click was at x -8, left of the side at x 0, hence the next check.
    EXPECT_NEAR(third.x - second.x, form->InputPoint(4).x - first.x, 1e-9);
    EXPECT_LT(third.x, second.x);
}

TEST_F(CadClient, TheSelectionAlongASegmentGivesTheRectangleOfTheLinesItCrossed)
{
    form->CommandRotatedRectangleSelection();
    EXPECT_TRUE(printed(QStringLiteral("Command :RETTANGOLORUOTATOSELEZIONE")));
    EXPECT_EQ(form->Prompts(), QStringList({QStringLiteral("Primo punto segmento : "), QStringLiteral("Secondo punto segmento : ")}));
    // The segment is vertical at x 10, from y -5 to 20, so it cuts both lines, at y 0 and y 12.
    form->SubmitCommandLine(QStringLiteral("10,-5"));
    form->SubmitCommandLine(QStringLiteral("10,20"));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0].count, 4);
    // Along the longer line, reaching the other.
    expectCorners({{0, 0, 0}, {30, 0, 0}, {30, 12, 0}, {0, 12, 0}});
    // The crossed lines only serve to compute the rectangle and do not stay selected after it is
    // reported.
    EXPECT_TRUE(selected().empty());
}

TEST_F(CadClient, ThePickedLineAndAnOffsetPointGiveTheRectangleAndAnythingElseGivesNothing)
{
    form->CommandRotatedRectanglePick();
    EXPECT_TRUE(printed(QStringLiteral("Command :RETTANGOLORUOTATOSELEZIONEPICK")));
    click(8, 12);
    EXPECT_EQ(selected(), std::vector<int32_t>({high}));
    // The line picked is at y 12, so this point puts the opposite side 8 units above it. Its x of
    // 0 is dropped, and the corners keep the line's own 5 and 20.
    form->SubmitCommandLine(QStringLiteral("0,20"));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0].count, 4);
    expectCorners({{5, 12, 0}, {20, 12, 0}, {20, 20, 0}, {5, 20, 0}});
    EXPECT_TRUE(selected().empty());

    // A text is no side: nothing is selected and the offset point reports nothing.
    ready.clear();
    form->CommandRotatedRectanglePick();
    click(-38, -28);
    EXPECT_TRUE(selected().empty());
    form->SubmitCommandLine(QStringLiteral("0,20"));
    EXPECT_TRUE(ready.isEmpty());
}

TEST_F(CadClient, TheThreePointPlaneReportsOnceAtTheThirdPoint)
{
    const TRpoint a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
    // The second argument is the point being given and the third its number. The first is the
    // point before it, which for number 1 is the point itself.
    form->UcsPoint(a, a, 1);
    form->UcsPoint(a, b, 2);
    EXPECT_TRUE(ready.isEmpty());
    form->UcsPoint(b, c, 3);
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0].count, 3);
    expectCorners({a, b, c});
}

TEST_F(CadClient, TheGuideSquareDrawnTwiceLeavesTheSurfaceAsItWas)
{
    // A deep copy, so drawing on the surface later cannot change the image it is compared with.
    const QImage clean = surface->Surface().copy();
    const QPoint at(200, 150);
    // The two flags say whether the pixel 5 up and left of the point, and the point itself, must
    // change. Mode 0 changes the first only, mode 1 both and mode 2 neither.
    struct TCase {
        int32_t mode;
        bool edge, centre;
    };
    for (const TCase t : {TCase{0, true, false}, TCase{1, true, true}, TCase{2, false, false}}) {
        form->DrawGuideSquare(at, 0x0000FF, t.mode);
        const QImage drawn = surface->Surface().copy();
        EXPECT_EQ(drawn.pixel(at - QPoint(5, 5)) != clean.pixel(at - QPoint(5, 5)), t.edge) << "mode " << t.mode;
        EXPECT_EQ(drawn.pixel(at) != clean.pixel(at), t.centre) << "mode " << t.mode;
        // The same call with the same arguments takes the square away again. The whole image is
        // compared, and the next mode then starts from an unmarked surface.
        form->DrawGuideSquare(at, 0x0000FF, t.mode);
        EXPECT_EQ(surface->Surface(), clean) << "mode " << t.mode;
    }
}

TEST_F(CadClient, TheClientHearsAReleaseOnlyWhenNoStepRuns)
{
    struct TCase {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int32_t code, shift;
    };
    const QPoint at = pixelOf(10, -20);
    // The left button must arrive as 0 and the right as 1. Shift with Ctrl must arrive as 3, and
    // Alt alone as 4.
    for (const TCase t : {TCase{Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, 0, 3},
                          TCase{Qt::RightButton, Qt::AltModifier, 1, 4}}) {
        releases.clear();
        QTest::mouseMove(surface, at);
        QTest::mouseClick(surface, t.button, t.modifiers, at);
        ASSERT_EQ(releases.size(), 1) << t.code;
        EXPECT_EQ(releases[0].window, form->ParentHandle());
        // Compared with the window's own cursor position and not with 10,-20, because the click
        // was rounded to a pixel.
        EXPECT_DOUBLE_EQ(releases[0].x, form->CursorPoint().x);
        EXPECT_DOUBLE_EQ(releases[0].y, form->CursorPoint().y);
        EXPECT_EQ(releases[0].button, t.code);
        EXPECT_EQ(releases[0].shift, t.shift);
    }
    // A step running: the release is the step's.
    releases.clear();
    form->CommandRotatedRectangle();
    click(0, 0);
    EXPECT_TRUE(releases.isEmpty());
    // The release that ends a drag ends its step, and the client hears nothing of it.
    QTest::keyClick(form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT")), Qt::Key_Escape);
    QTest::mousePress(surface, Qt::MiddleButton, Qt::NoModifier, at);
    // Esc has ended the rectangle's step, so the one active now was started by the middle button's
    // press.
    EXPECT_EQ(form->InputActive(), 1);
    QTest::mouseMove(surface, at + QPoint(30, 10));
    QTest::mouseRelease(surface, Qt::MiddleButton, Qt::NoModifier, at + QPoint(30, 10));
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_TRUE(releases.isEmpty());
}

TEST_F(CadClient, TheCommandLineTakesTheBottomBarRightOfTheCoordinatesLessSixteenPixels)
{
    auto *bar = form->findChild<QWidget *>(QStringLiteral("Toolbassa"));
    auto *coordinates = form->findChild<QWidget *>(QStringLiteral("Panel_Coordinate"));
    auto *line = form->findChild<QWidget *>(QStringLiteral("Edit_INPUT"));
    const struct {
        int windowWidth, layerList, coordinatePanel;
    } cases[] = {{900, 150, 200}, {1200, 250, 150}, {700, 100, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowWidth);
        form->SetWindowBounds(0, 0, c.windowWidth, 700);
        form->ResizeBottomBar(c.layerList, c.coordinatePanel);
        // Qt lays widgets out when events are next processed. Activating the layout applies the
        // new sizes at once; without it the widths read below could still be those of the previous
        // case.
        bar->layout()->activate();
        EXPECT_EQ(coordinates->width(), c.coordinatePanel);
        // The command line gets what remains right of the panel's edge, less 16. With a bar 900
        // wide and a panel 200 wide starting at x 150, that is 900 - 150 - 200 - 16 = 534.
        EXPECT_EQ(line->width(), bar->width() - coordinates->x() - coordinates->width() - 16);
    }
}
