// What the CAD window and its script window do when a handler fails: the failure is reported
// and the window goes on, whichever control it came from.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "drawing/core/Cadtypes.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kelvast;

namespace {

// Makes handlers throw and checks that the exception ends as a message to the user. In the hosted
// CAD window the throwing code is a client callback, swapped into the shared callback table and
// set off by a mouse or key event; the text is then read from the message hint. In the script
// window it is a drawing whose store calls throw through this function, and the text is read from
// the scripted dialogs. The callback table outlives a test, so it has to be put back afterwards.
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(what);
}

// Stores nothing: every line fails as a full disk would.
class TFailingDrawing final : public IScriptDrawing
{
public:
    // Both conversions leave the point untouched, so a script's coordinates reach the store calls
    // as they were written.
    void WorldToView(TRpoint &) const override {}
    void ViewToWorld(TRpoint &) const override {}
    int InputPointCapacity() const override { return 16; }
    TRpoint InputPoint(int) const override { return {}; }
    void SetInputPoint(int, const TRpoint &) override {}
    // This function returns bool but needs no return statement, because fail is [[noreturn]]. The
    // same holds for the store calls below.
    bool StoreLine(const TRpoint &, const TRpoint &, int32_t) override { fail("disco pieno"); }
    bool StoreSolid(const TRpoint &, const TRpoint &, const TRpoint &, const TRpoint &, int32_t) override { fail("disco pieno"); }
    bool StoreArc(const TRpoint &, const TRpoint &, const TRpoint &, int32_t) override { fail("disco pieno"); }
    bool StoreCircle(const TRpoint &, const TRpoint &, const TRpoint &, int32_t) override { fail("disco pieno"); }
    bool StoreText(const TRpoint &, int32_t, const QString &, double, double, bool) override { fail("disco pieno"); }
    bool StorePolygon(int, const QString &, double, int32_t) override { fail("disco pieno"); }
    bool StoreHatch(int, int32_t, int32_t, int32_t, double) override { fail("disco pieno"); }
    bool InsertSymbol(const QString &, int32_t, const QString &, const QString &, const TRpoint &, double, double, double, double, bool,
                      bool) override
    {
        fail("disco pieno");
    }
    bool StoreDimension(const TRpoint &, const TRpoint &, const QString &, const QString &, double, double, double, int32_t, int32_t,
                        int32_t) override
    {
        fail("disco pieno");
    }
};

} // namespace

TEST(CadWindowHandlers, AFailingHandlerIsReportedInTheHintAndTheWindowGoesOn)
{
    // A copy, not a reference: the table itself is overwritten below. It is taken before the first
    // callback is replaced, and the guard puts it back however the test is left.
    const drawing::TClientCallbacks saved = drawing::ClientCallbacks();
    const auto restore = qScopeGuard([&] { drawing::ClientCallbacks() = saved; });
    std::unique_ptr<TFormcad> form(TFormcad::CreateHosted(nullptr, false, 0));
    testsupport::FormDriver driver(form.get());
    TCadImage *surface = form->Surface();
    const QPoint at(60, 60);

    // Arming is kept apart from the user's action so that the callback is replaced just before the
    // event that reaches it, and after the table has been reset.
    struct TCase {
        const char *message;
        std::function<void()> arm;  // makes the client's callback fail
        std::function<void()> user; // what the user does through the widgets
    } cases[] = {
        {"rilascio fallito",
         [] { drawing::ClientCallbacks().OnClientMouseUp = [](int64_t, double, double, double, int32_t, int32_t) { fail("rilascio fallito"); }; },
         [&] { QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, at); }},
        {"pressione fallita",
         [] {
             drawing::ClientCallbacks().OnClientMouseDown = [](int64_t, double, double, double, double, double, double, int32_t, int32_t,
                                                               int32_t) { fail("pressione fallita"); };
         },
         [&] {
             // Only the press callback throws here. The release goes to the saved callback and
             // leaves no button down for the next case, and the hint must still show the text of
             // the press.
             QTest::mousePress(surface, Qt::MiddleButton, Qt::NoModifier, at);
             QTest::mouseRelease(surface, Qt::MiddleButton, Qt::NoModifier, at);
         }},
        {"movimento fallito",
         [] { drawing::ClientCallbacks().OnClientMouseMove = [](int64_t, double, double, double, int32_t) { fail("movimento fallito"); }; },
         [&] { QTest::mouseMove(surface, at + QPoint(7, 3)); }},
        // Esc aborts, and the abort tells the client.
        {"annullo fallito", [] { drawing::ClientCallbacks().OnClientNotify = [](int32_t) { fail("annullo fallito"); }; },
         [&] {
             form->FocusCommandLine();
             driver.pressKey(Qt::Key_Escape);
         }},
    };
    for (const TCase &c : cases) {
        // Starts each case from the saved table, so that one callback at a time throws. The form
        // is not rebuilt: a later case also shows that the window survived the earlier failures.
        drawing::ClientCallbacks() = saved;
        c.arm();
        c.user();
        // Each case has its own text, so a hint left over from the case before cannot pass for
        // this one.
        EXPECT_EQ(form->MessageHint()->Text(), QString::fromLatin1(c.message)) << c.message;
        EXPECT_TRUE(form->MessageHint()->isVisible()) << c.message;
    }

    // The window still takes commands.
    drawing::ClientCallbacks() = saved;
    form->FocusCommandLine();
    driver.typeKeys(QStringLiteral("SETCERCHIO3D"));
    driver.pressKey(Qt::Key_Return);
    // Both are checked: the dispatcher says that the command ran, and the engine's switch shows
    // that it took effect.
    EXPECT_EQ(form->LastDispatch(), TDispatchResult::Ran);
    EXPECT_EQ(form->Engine().Circles3D, 1);
}

TEST(CadWindowHandlers, AScriptRunThatFailsIsReportedAsAnError)
{
    testsupport::ScriptedDialogs dialogs;
    TFailingDrawing drawing;
    // The window gets a plain pointer to the drawing, which is declared first and so is destroyed
    // after the window.
    Tform_nrpCadInterprete window(nullptr, &drawing);
    testsupport::FormDriver driver(&window);
    driver.setText(QStringLiteral("editor_comandi"), QStringLiteral("LINE;1;0;0;0;1;1;0"));
    // The answer must be queued before the click, since the script runs and reports its failure
    // while the click is being handled.
    dialogs.expectMessage();
    driver.click(QStringLiteral("butt_esegui"));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().join(u'\n').contains(QStringLiteral("disco pieno"))) << dialogs.messages().join(u'\n').toStdString();
}

// Window rules and translation find these windows by their class names.
TEST(CadWindowHandlers, TheWindowsAnswerToTheirOwnClassNames)
{
    std::unique_ptr<TFormcad> form(TFormcad::CreateHosted(nullptr, false, 0));
    // metaObject() gives the class's own name only if the class declares Q_OBJECT; without it the
    // name of a base class would come back.
    EXPECT_STREQ(form->metaObject()->className(), "kelvast::TFormcad");
    EXPECT_STREQ(form->ScriptWindow().metaObject()->className(), "kelvast::Tform_nrpCadInterprete");
}
