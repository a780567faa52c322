// Tool icons: the program's own small icons first, then the system's icon theme (Breeze, then
// hicolor). A name found nowhere gives a null icon, so the caller can keep a fallback of its own.
#pragma once

#include <QIcon>
#include <QString>

namespace platform::icons {

// Makes the program's icon theme current (once; later calls do nothing). The theme holds the
// program's own icons and inherits the system's.
void UseIconTheme();

// The themed icon of that name (the theme made current first); null when no theme has it.
QIcon ThemeIcon(const QString &name);

} // namespace platform::icons
