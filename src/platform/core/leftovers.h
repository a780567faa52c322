// What the tidy of a folder found that a killed action left behind and did (or did not do) with
// it: the shell asks once an opening is over and tells the user in one box.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

struct LeftoverReport {
    // RolledBack: the action's files were put back as they were before it.
    // Unproven: its journal could not be read whole, or the files it names are not the ones it
    // wrote and kept: nothing was changed.
    // NotApplied: it could be put back, but the folder refused the change (read-only): nothing
    // was changed.
    enum class Kind { RolledBack, Unproven, NotApplied };
    Kind kind;
    QString folder;
    QStringList files;  // the files of the project it concerns (names in `folder`)
    QStringList copies; // where the old copies lie (names in `folder`), Unproven and NotApplied
    QString action;     // the action's name when the journal holds one
};

// The reports made since the last call, each leftover once per process.
std::vector<LeftoverReport> takeLeftoverReports();
// One text for the user (Italian, through the program's translator) saying all of them; empty
// for none.
QString describeLeftoverReports(const std::vector<LeftoverReport> &reports);

} // namespace platform
