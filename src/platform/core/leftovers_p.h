// Between the tidy of a folder and the reports it leaves for the shell.
#pragma once

#include "platform/core/leftovers.h"

#include <QByteArray>

namespace platform {

// Keeps a report for takeLeftoverReports unless one with the same key (a journal's path and what
// was found of it) was kept before in this process.
void addLeftoverReport(const LeftoverReport &report, const QByteArray &key);

// Tests: while on, the tidy takes every folder for one that refuses changes (as a read-only
// disc does; root writes into a folder whatever its modes say).
void treatFoldersAsReadOnlyForTests(bool on);
bool foldersReadOnlyForTests();

// Tests and fuzzing: forgets every report made and every leftover set aside in memory, as a new
// process would.
void forgetLeftoversForTests();
// The safe writes' part of it (the names set aside where a folder refused to rename them).
void forgetSetAsideNames();

} // namespace platform
