/*
 * Keeps command handlers under their item names: the family functions listed here fill a registry,
 * lookups read it back, and a wrapper turns a handler's whole run into one save action.
 */
#include "shell/Commands.h"

#include "foundation/widgets/GridEditor.h"

namespace shell {

std::function<void(QAction *sender)> AsOneAction(std::function<void(QAction *sender)> run)
{
    return [run = std::move(run)](QAction *sender) { foundation::RunSaveAction([&] { run(sender); }); };
}

void TCommandRegistry::Register(const QString &itemName, TCommandRule rule, std::function<void(QAction *sender)> run)
{
    // QHash::insert replaces the value of an existing key, so of two registrations under one name
    // the later stays.
    m_commands.insert(itemName, TCommand{std::move(run), rule});
}

const TCommand *TCommandRegistry::Find(const QString &itemName) const
{
    // The pointer returned leads into the hash, so it may dangle after a further Register.
    auto it = m_commands.constFind(itemName);
    return it == m_commands.constEnd() ? nullptr : &it.value();
}

const std::vector<TCommandFamily> &CommandFamilies()
{
    static const std::vector<TCommandFamily> families = {
        &RegisterProjectCommands,
        &RegisterWindowCommands,
        &RegisterSurveyCommands,
        &RegisterContourCommands,
        &RegisterPregeoCommands,
        &RegisterSectionCommands,
        &RegisterAxisCommands,
        &RegisterGradeCommands,
        &RegisterPrintCommands,
        &RegisterTerrainCommands,
        &RegisterStructuralCommands,
    };
    return families;
}

} // namespace shell
