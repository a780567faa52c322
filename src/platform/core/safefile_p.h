// Between the safe writes and the file sets: the names a save of this process holds, which the
// clean-up of killed saves leaves alone.
#pragma once

#include <QByteArray>

namespace platform {

void markLiveName(const QByteArray &name);
void unmarkLiveName(const QByteArray &name);

// A file set's journal: in each folder whose files an action changes, a hidden file
// ".tvx-journal-XXXXXX" that the set holds locked while it lives. It starts with kJournalHead;
// each file the set keeps adds one record, on the disk before the file is replaced: the file's
// name, the name of its kept copy (empty when there was no file) and '1' or '0' (the file was
// there or not), each ended by a NUL byte. A record cut short by a kill was never acted on.
// The journal goes when the action ends (committed or put back), before the copies do: one found
// with no live set holding it is an action that never ended, whose files the next tidy of the
// folder puts back (tidyAfterKilledSaves).
inline constexpr char kJournalPrefix[] = ".tvx-journal-";
inline constexpr char kJournalHead[] = "tvx-journal 1\n";

// Tells the hook of setFileStepHook that one file operation is done.
void fileStep(const char *what, const QByteArray &path);

} // namespace platform
