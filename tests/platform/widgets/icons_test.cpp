// Tool icons: the program's own, the system theme's through the program's theme, and nothing for
// a name no theme has (the caller's fallback then shows).
#include "platform/widgets/icons.h"

#include <QPixmap>
#include <gtest/gtest.h>

TEST(ToolIcons, OwnAndSystemIconsAreFoundAndUnknownNamesAreNull)
{
    for (const char *name : {"tvx-total-station", "tvx-cross-section", "tvx-grade-line", // the program's own
                             "document-open", "zoom-in", "draw-line"}) {                // the system's theme
        SCOPED_TRACE(name);
        const QIcon icon = platform::icons::ThemeIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        // It draws: an SVG that does not load gives an empty picture.
        const QImage image = icon.pixmap(24, 24).toImage();
        ASSERT_FALSE(image.isNull());
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 20);
    }
    EXPECT_TRUE(platform::icons::ThemeIcon(QStringLiteral("tvx-no-such-icon")).isNull());
    EXPECT_TRUE(platform::icons::ThemeIcon(QString()).isNull());
}
