// Between the safe writes and the file sets: the names a save of this process holds, which the
// clean-up of killed saves leaves alone, and what a save tells the set of its action.
#pragma once

#include "platform/core/safefile.h"

#include <QByteArray>

namespace platform {

namespace leftover {
struct TFileState;
}

void markLiveName(const QByteArray &name);
void unmarkLiveName(const QByteArray &name);

// A file set's journal: in each folder whose files an action changes, a hidden file
// ".tvx-journal-XXXXXX" that the set holds locked while it lives (its format and its reading in
// leftoverformat_p.h). It is made under ".tvx-journal-XXXXXX-new" with its head, the action's
// identity and its first record, and takes its name once they are on the disk; each file the set
// keeps adds a record of the file as it was and the name of its old copy, on the disk before the
// file is replaced, and each new file the action puts there (or a removal) a record of the file
// as it will be, before it is put in place. The journal goes when the action ends (committed or
// put back), before the copies do: one found with no live set holding it is an action that never
// ended, whose files the next tidy of the folder puts back when they are the ones it recorded
// (tidyAfterKilledSaves).
inline constexpr char kJournalPrefix[] = ".tvx-journal-";

// Before a new file takes the place of `path` in the action a scope holds (if any): records what
// the file will be, read from `newFile` (a finished temporary file) or given by `state`. False,
// with the reason, when the record cannot be written (then the file must not be put there).
bool noteNewInOpenFileSet(const QString &path, const QByteArray &newFile, const leftover::TFileState *state, FileFailure *failure);

// Tells the hook of setFileStepHook that one file operation is done.
void fileStep(const char *what, const QByteArray &path);

} // namespace platform
