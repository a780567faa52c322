// The progress window of a long redraw: shown once a redraw lasts past its delay, the drawing's
// picture held meanwhile, gone at the end with the picture the redraw made.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/RedrawProgress.h"
#include "cadserver/window/d_form_messaggi.h"
#include "cadwindow_fixture.h"

#include <functional>

using namespace kelvast;

namespace {

class RedrawProgressWindow : public cadwindowtest::CadWindowTest
{
protected:
    // Lines and texts enough for the redraw to tell its progress a few times.
    void bigDrawing()
    {
        Tcadeng &e = form->Engine();
        TEntityRecord r;
        for (int i = 0; i < 30000; ++i) {
            e.AddLine({i * 0.01, 0, 0}, {i * 0.01, 5.0 + i % 7, 0}, 0, true, r);
            if (i % 10 == 0)
                e.AddText({i * 0.01, -1, 0}, 0, QStringLiteral("P%1").arg(i), 0.3, 90, false, true, r);
        }
        e.ZoomExtents();
    }
    // What the progress showed the first time events went through with its window up, during
    // the command (a posted call looks each time events go through, and posts itself again).
    struct Seen {
        bool window = false, visible = false, frozen = false;
        QString phase, info;
        int position = -1;
    };
    Seen regenWatching()
    {
        Seen seen;
        bool watching = true;
        std::function<void()> look = [&] {
            if (!watching)
                return;
            TRedrawProgress &p = form->RedrawProgress();
            if (!p.Window()) {
                QMetaObject::invokeMethod(form.get(), look, Qt::QueuedConnection);
                return;
            }
            seen.window = true;
            seen.visible = p.Window()->isVisible();
            seen.phase = p.Window()->Phase();
            seen.info = p.Window()->Information();
            seen.position = p.Window()->Position();
            seen.frozen = form->Surface()->Frozen();
            // A client's redraw meanwhile does not start over the picture being drawn.
            form->Engine().Redraw(true);
        };
        QMetaObject::invokeMethod(form.get(), look, Qt::QueuedConnection);
        typeLine(QStringLiteral("regen"));
        watching = false;
        QCoreApplication::processEvents();
        return seen;
    }
};

TEST_F(RedrawProgressWindow, ALongRedrawShowsItsBarAndLeavesThePictureItWouldHaveMade)
{
    bigDrawing();
    TRedrawProgress &progress = form->RedrawProgress();
    // A redraw shorter than the delay shows nothing.
    progress.SetDelay(1000000);
    const Seen quiet = regenWatching();
    EXPECT_FALSE(quiet.window);
    EXPECT_FALSE(form->Surface()->Frozen());
    EXPECT_EQ(progress.TimesShown(), 0);
    const QImage without = form->Surface()->Surface().copy();

    // Past the delay: the bar shows while the picture is drawn, the surface holds the last one.
    progress.SetDelay(0);
    const Seen shown = regenWatching();
    EXPECT_TRUE(shown.window);
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(shown.frozen);
    EXPECT_EQ(shown.phase, QStringLiteral("RIGENERAZIONE DISEGNO"));
    EXPECT_TRUE(shown.info.startsWith(QStringLiteral("Entità ridisegnate: "))) << shown.info.toStdString();
    EXPECT_GT(shown.position, 0);
    EXPECT_LE(shown.position, 1000);
    EXPECT_EQ(progress.TimesShown(), 1);
    // At the end the window is gone, the surface shows again, and the picture is the same.
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_FALSE(form->Surface()->Frozen());
    EXPECT_EQ(form->Surface()->Surface(), without);
}

TEST_F(RedrawProgressWindow, ARedrawStartedInsideAnotherCountsAsTheOuterOne)
{
    TRedrawProgress &progress = form->RedrawProgress();
    progress.SetDelay(0);
    progress.Step(0, 100000);
    progress.Step(0, 5);        // a client redrew while the bar let events through
    progress.Step(5, 5);        // its end does not close the outer window
    progress.Step(40000, 100000);
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_EQ(progress.Window()->Position(), 400);
    EXPECT_TRUE(form->Surface()->Frozen());
    progress.Step(100000, 100000);
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_FALSE(form->Surface()->Frozen());
}

} // namespace
