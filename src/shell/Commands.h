// How menu items and tool buttons reach their handlers. Each command family registers its
// handlers by item object name in one registration function; CommandFamilies() is the one list
// of those functions. An item without a registered handler answers "Funzione non disponibile in
// questa versione : " + its caption and changes nothing.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/ParentRows.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace alignment {
class TFormPolig;
}

namespace shell {

class Tmainform;

enum class TCommandRule {
    // Refused with "CHIUDI GLI ALTRI DIALOGHI !" while an editor of the main window is visible
    // (checked by the dispatcher before the handler runs).
    EditorCommand,
    // The handler applies its own checks (the project commands, windows, languages, help).
    Free,
};

struct TCommand {
    std::function<void(QAction *sender)> run;
    TCommandRule rule = TCommandRule::EditorCommand;
};

class TCommandRegistry
{
public:
    void Register(const QString &itemName, TCommandRule rule, std::function<void(QAction *sender)> run);
    const TCommand *Find(const QString &itemName) const;
    QStringList Names() const { return m_commands.keys(); }

private:
    QHash<QString, TCommand> m_commands;
};

using TCommandFamily = void (*)(Tmainform &window, TCommandRegistry &registry);

// A command that writes the project's files itself (it creates, reads, computes, fills or
// mounts): its whole run one action of the file set (see foundation::RunSaveAction), so that a
// kill or a failure in the middle leaves the files it found. A command that opens a window for
// the user's own saves is no such action: each save of the window is one.
std::function<void(QAction *sender)> AsOneAction(std::function<void(QAction *sender)> run);

// The project menu and "Preferenze".
void RegisterProjectCommands(Tmainform &window, TCommandRegistry &registry);
// Windows, languages and help.
void RegisterWindowCommands(Tmainform &window, TCommandRegistry &registry);
// The survey books ("Libretti").
void RegisterSurveyCommands(Tmainform &window, TCommandRegistry &registry);

// The contours list and its vertices editor ("Aree/Contorni"); the contours layer of the plan.
void RegisterContourCommands(Tmainform &window, TCommandRegistry &registry);
void DrawContoursLayer(Tmainform &window);
void DrawOffsetsLayer(Tmainform &window);
// "Leggi libretto" and "Scrivi libretto" of the cadastral field book.
void RegisterPregeoCommands(Tmainform &window, TCommandRegistry &registry);

// The sections list and the section editor.
void RegisterSectionCommands(Tmainform &window, TCommandRegistry &registry);

// The axes list and the axis editors ("Assi").
void RegisterAxisCommands(Tmainform &window, TCommandRegistry &registry);
// The crossfall nodes ("Profili dei cigli") and the grade lines ("Livellette").
void RegisterGradeCommands(Tmainform &window, TCommandRegistry &registry);
// The window bound to the axes list is told of the axis it shows renamed or deleted there; the
// project's sections name a renamed axis anew.
void BindAxisWindow(Tmainform &window, alignment::TFormPolig *list, foundation::TRowsWindow rows);
// The same for an axis window whose own close asks and saves.
template <class TWindow> void BindAxisWindow(Tmainform &window, alignment::TFormPolig *list, TWindow *editor)
{
    BindAxisWindow(window, list,
                   {[editor] { return editor->ShownAxis(); }, [editor](const QString &name) { editor->TakeAxisName(name); },
                    foundation::CloseWindow(editor)});
}
// Before sections of the sections file are mounted: when any of them, mounted with a road
// template on a road axis, holds a crossfall other than its axis's crossfall nodes give, the user
// is told and, on "Sì", the crossfall and widening of those axes are written into their sections
// as saving them does, asked over `asker`. The section editor is left as it is.
void OfferCrossfallUpdate(Tmainform &window, QWidget *asker, const QString &sectionsFile,
                          const std::vector<foundation::TSectionRecord> &sections);
// The section editor's own mounting ("Monta tipo") makes the same offer for its section.
void InstallMountingCrossfallCheck(Tmainform &window);

// The "Stavix" menu: boreholes and the structural exchange.
void RegisterStructuralCommands(Tmainform &window, TCommandRegistry &registry);

// The "Stampe" menu, the text window and the accounting sibling.
void RegisterPrintCommands(Tmainform &window, TCommandRegistry &registry);

// The terrain model ("DTM" menu and the model items of "Sezioni").
void RegisterTerrainCommands(Tmainform &window, TCommandRegistry &registry);

// Every family, in registration order; the survey, axes/sections/print and terrain families
// join this list when they exist.
const std::vector<TCommandFamily> &CommandFamilies();

} // namespace shell
