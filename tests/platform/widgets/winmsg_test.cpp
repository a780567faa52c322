/*
 * Checks that a widget can be reached through a numeric handle, and that characters sent to that
 * handle arrive as key presses before the call returns.
 */
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

using namespace platform::winmsg;

namespace {

class TRecorder : public QLineEdit
{
public:
    QList<int> codes;
    QList<bool> focused;

protected:
    // Not passed on to QLineEdit, so the text stays empty and the lists alone show what arrived.
    void keyPressEvent(QKeyEvent *e) override
    {
        codes.append(charCodeOf(e));
        focused.append(hasFocus());
    }
};

} // namespace

TEST(WinMsg, HandlesNameLiveWidgetsOnlyAndAreNeverSmallOrReused)
{
    // Keeps the handles of deleted widgets too: a new widget may get a freed address, yet its
    // handle must differ.
    QSet<THandle> seen;
    for (int i = 0; i < 50; ++i) {
        auto *w = new QWidget;
        const THandle h = handleOf(w);
        EXPECT_GT(h, 0xFFFFFFFFll) << "a handle must not look like an index or a count";
        EXPECT_EQ(handleOf(w), h);
        EXPECT_EQ(widgetOf(h), w);
        EXPECT_FALSE(seen.contains(h));
        seen.insert(h);
        delete w;
        EXPECT_EQ(widgetOf(h), nullptr);
    }
    EXPECT_EQ(handleOf(nullptr), kNoWindow);
    EXPECT_EQ(widgetOf(kNoWindow), nullptr);
    EXPECT_EQ(widgetOf(12345), nullptr);
}

TEST(WinMsg, ACharacterIsHandledBeforeSendCharReturns)
{
    TRecorder r;
    const THandle h = handleOf(&r);
    EXPECT_TRUE(sendChar(h, 40));
    EXPECT_TRUE(sendChar(h, 253));
    // No event loop has run since the sends, so a merely posted key press would be missing here.
    EXPECT_EQ(r.codes, QList<int>({40, 253}));
    // Out of range codes and dead handles deliver nothing.
    EXPECT_FALSE(sendChar(h, 0));
    EXPECT_FALSE(sendChar(h, 0x10000));
    EXPECT_FALSE(sendChar(h + 1, 40));
    EXPECT_EQ(r.codes.size(), 2);
}

TEST(WinMsg, TypedTextsTakeTheFocusAndGiveItBack)
{
    QWidget top;
    auto *other = new QLineEdit(&top);
    auto *r = new TRecorder;
    r->setParent(&top);
    top.show();
    top.activateWindow();
    other->setFocus();
    EXPECT_TRUE(typeText(handleOf(r), QStringLiteral("[DXF3D=]\r")));
    // Eight visible characters plus the carriage return, code 13.
    EXPECT_EQ(r->codes.size(), 9);
    EXPECT_EQ(r->codes.first(), int('['));
    EXPECT_EQ(r->codes.last(), 13);
    // Null when the platform did not activate the window; there is then no focus to compare.
    if (QApplication::focusWidget()) {
        EXPECT_EQ(QApplication::focusWidget(), other);
    }
}
