#include "platform/widgets/icons.h"

#include <QStringList>

// The compiled-in resource of the program's icons (outside any namespace, as Qt names it).
static void initTerravoxIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace platform::icons {

void UseIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initTerravoxIcons();
    // The program's theme first; the system's folders stay searched for the themes it inherits.
    QStringList paths = QIcon::themeSearchPaths();
    paths.removeAll(QStringLiteral(":/tvxicons"));
    paths.prepend(QStringLiteral(":/tvxicons"));
    for (const QString &system : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
        if (!paths.contains(system))
            paths.append(system);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("terravox"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

QIcon ThemeIcon(const QString &name)
{
    UseIconTheme();
    return QIcon::fromTheme(name);
}

} // namespace platform::icons
