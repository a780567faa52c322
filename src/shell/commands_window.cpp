// Windows, languages and help.
#include "shell/mainunit.h"

#include "ui_mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/core/folders.h"
#include "shell/ProjectFiles.h"
#include "shell/d_Lista_Toolbar.h"
#include "shell/d_about.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace shell {

using drawing::TranslateText;

void RegisterWindowCommands(Tmainform &w, TCommandRegistry &r)
{
    using R = TCommandRule;
    r.Register(QStringLiteral("Nuova1"), R::Free, [&w](QAction *) {
        // The editors keep drawing into the first CAD host window.
        w.CreateCadHost();
    });
    // "Sezioni Tipo" acts through its drop-down menu only.
    r.Register(QStringLiteral("ToolButton28"), R::Free, [](QAction *) {});
    r.Register(QStringLiteral("Disponiorizzontali1"), R::Free, [&w](QAction *) { w.TileChildWindows(Qt::Horizontal); });
    r.Register(QStringLiteral("Disponi1"), R::Free, [&w](QAction *) { w.TileChildWindows(Qt::Vertical); });

    // Language items, in the order of the translator's language index.
    static const char *const kLanguages[][2] = {{"Italiano1", "ITA"}, {"English1", "ENG"},  {"Francais1", "FRA"},   {"Espanol1", "ESP"},
                                                {"Tedesco1", "TED"},  {"Albanese1", "ALB"}, {"Portoghese1", "POR"}, {"Greco1", "GRE"}};
    for (const auto &language : kLanguages) {
        const QString code = QString::fromLatin1(language[1]);
        r.Register(QString::fromLatin1(language[0]), R::Free, [code](QAction *) { drawing::SetTranslatorLanguage(code); });
    }
    r.Register(QStringLiteral("SelectLANGUAGE"), R::Free, [&w](QAction *) {
        const int current = drawing::TranslatorLanguageIndex();
        int i = 0;
        for (const auto &language : kLanguages) {
            if (QAction *item = w.findChild<QAction *>(QString::fromLatin1(language[0])))
                item->setChecked(i == current);
            ++i;
        }
    });
    r.Register(QStringLiteral("Stringmanipulation1"), R::Free, [](QAction *) { drawing::ReloadTranslatorLanguage(); });

    r.Register(QStringLiteral("Menu_About"), R::Free, [&w](QAction *) { ShowAboutBox(&w); });
    r.Register(QStringLiteral("NRPOnLine1"), R::Free, [&w](QAction *) { ShowWebPage(&w); });
    r.Register(QStringLiteral("Strumenti1"), R::Free, [&w](QAction *) { ShowToolbarList(w.ToolBars(), &w); });

    // "&Guida": the manual beside the program's data. The program ships none: a manual put
    // there is opened, and its absence is said as such.
    r.Register(QStringLiteral("Menu_Guida"), R::Free, [&w](QAction *) {
        const QString manual = platform::dataFolder() + QStringLiteral("/viatrix.pdf");
        if (!QFileInfo(manual).isFile()) {
            w.ShowError(TranslateText(QStringLiteral("Il manuale del programma non è installato")) + QStringLiteral(" : ") + manual);
            return;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
            w.ShowError(TranslateText(QStringLiteral("Nessun programma del desktop può aprire il manuale")) + QStringLiteral(" : ") + manual);
    });
}

} // namespace shell
