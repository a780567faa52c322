// The "Stampe" menu, the text window's command and the accounting sibling.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "ui_mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/SiblingPrograms.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "platform/widgets/handlers.h"
#include "shell/REMain.h"

#include <QFileInfo>
#include <QMenu>

namespace shell {

using drawing::TranslateText;

namespace {

// The text window shown at normal size, its file dialogs starting in the project's folder.
void showTextWindow(Tmainform &w)
{
    TRtfMainForm *text = w.TextWindow();
    if (!text)
        return;
    if (w.ProjectOpen())
        text->SetStartFolder(QFileInfo(w.BaseName()).absolutePath());
    text->ShowRestored();
}

} // namespace

void RegisterPrintCommands(Tmainform &w, TCommandRegistry &r)
{
    using R = TCommandRule;
    // "Finestra testo" and the tool button "Editor".
    r.Register(QStringLiteral("Editor1"), R::Free, [&w](QAction *) { showTextWindow(w); });

    // Opening "Stampe" refuses while an editor is open; the menu opens in any case.
    r.Register(QStringLiteral("Stampe1"), R::EditorCommand, [](QAction *) {});
    platform::handlers::connectHandler(w.Form().Stampe1, &QMenu::aboutToShow, &w,
                                       [&w] { w.RunCommand(QStringLiteral("Stampe1"), nullptr); });

    // "Stampa Tabulati": the checked listings of the project's archive into the text window.
    r.Register(QStringLiteral("StampaTabulati1"), R::Free, [&w](QAction *) {
        TRtfMainForm *text = w.TextWindow();
        if (!text || !w.ProjectOpen())
            return;
        {
            const TProgramText listing = text->ProgramText();
            if (!listing)
                return;
            foundation::TDialogoTabulati archive(&w);
            archive.SetProject(w.BaseName() + QStringLiteral(".TOP"));
            archive.LoadCheckedDocuments(*listing);
        }
        showTextWindow(w);
    });

    // "Lumbra": the accounting sibling, when installed.
    r.Register(QStringLiteral("RunLumbra1"), R::Free, [&w](QAction *) {
        const foundation::TLumbra lumbra;
        if (lumbra.IsInstalled())
            lumbra.Launch();
        else
            w.ShowError(TranslateText(QStringLiteral("Lumbra non installato correttamente")));
    });
}

} // namespace shell
