// Files written whole or not at all, alone or as a set, and the words for why a file operation
// failed: the system's reason, the file, and whether the folder, the file or the disk refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <vector>

namespace platform {

// What went wrong with one file. `error` is the system's error number (errno).
struct FileFailure {
    enum class Action { Read, Write };
    // Who refused: the file itself (read-only, missing, a folder), the folder it lies in (no
    // right to create or rename there, missing folder, read-only file system), or the disk while
    // the bytes went out (full, over quota, over the size limit, an input/output error).
    enum class Refuser { File, Folder, Disk };
    Action action = Action::Write;
    Refuser refuser = Refuser::File;
    QString path;
    int error = 0;
};

// The user's message for a failure, in the program's language (through the translator that
// setTextTranslator installed; Italian without one).
QString describeFileFailure(const FileFailure &failure);
// The system's reason for an error number in the program's language.
QString systemReason(int error);

// The translation client lives above this layer: it installs itself here so that messages made
// down here are translated like every other. A plain function pointer (no heap object crosses a
// module boundary); nullptr returns texts unchanged.
using TextTranslator = QString (*)(const QString &);
void setTextTranslator(TextTranslator translator);
QString translatedText(const QString &text);

// A failure of reading `path` with the system's error number, the folder told from the file.
FileFailure readFailure(const QString &path, int error);

// A file written beside its target under a temporary name and put in place only by
// commitStagedFiles, so that a failure anywhere leaves the old file (or no file) in place.
// Destroying a staged file that was not committed removes the temporary file.
class StagedFile
{
public:
    explicit StagedFile(const QString &path);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Creates the temporary file. False when the target may not be replaced (a read-only file)
    // or the folder refuses a new file.
    bool open();
    // The same for a file another writer puts in place (holdWrittenFile): the temporary name
    // ends with the target's extension, by which such a writer tells what to write.
    bool openForWriter();
    // Appends bytes; false (and nothing more is written) on failure.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Starts putting the bytes written since the last call on the disk without waiting for
    // them, so that finish() has less left to wait for. Errors are left for finish() to find.
    void startWriteback();
    // Flushes the bytes to the disk and closes; false on failure.
    bool finish();
    // Drops the temporary file.
    void cancel();
    // A large file this one replaces is removed on a thread of its own once the new file is in
    // place, so the caller does not wait while the system frees its blocks
    // (waitForReplacedFiles). Off unless asked for.
    void removeReplacedInBackground(bool on) { m_removeInBackground = on; }

    const QString &path() const { return m_path; }
    const FileFailure &failure() const { return m_failure; }

    // The temporary file's name once open: another writer with a safe save of its own (a
    // program module) may put a whole file there (openForWriter), which holdWrittenFile then
    // takes as this file's new bytes, so that it joins this file's family.
    QString temporaryPath() const;
    // Holds the file another writer put under the temporary name (flushed, locked) and
    // finishes this one; false when there is none (the writer failed).
    bool holdWrittenFile();

private:
    friend bool commitStagedFileList(const std::vector<StagedFile *> &files, FileFailure *failure);
    friend bool commitFamily(const std::vector<StagedFile *> &files, FileFailure *failure);
    bool fail(FileFailure::Refuser refuser, int error);
    bool openWith(const QByteArray &suffix);

    QString m_path;
    QByteArray m_temp; // encoded temporary path
    int m_fd = -1;
    qint64 m_written = 0, m_writebackFrom = 0;
    // Held from the temporary file's creation until it is committed or dropped: a lock on it
    // tells a live save from one that was killed (tidyAfterKilledSaves).
    int m_lockFd = -1;
    bool m_failed = false;
    bool m_finished = false;
    bool m_removeInBackground = false;
    FileFailure m_failure;
};

// The file a temporary name made for another writer stands for (openForWriter's
// ".<target>.tvx-XXXXXX.<ext>", the target beside it): the name to show the user while the
// writer works. Any other path is answered as it is.
QString stagedTargetOf(const QString &path);

// Puts finished staged files in place, in order, then flushes their folders. When one cannot be
// put in place the ones before it are put back as they were (where the file system can swap
// two names or link a file twice; elsewhere a target already replaced stays replaced). False
// with *failure filled on failure. Every file must be finished.
//
// Two or more files are one family: once all of them are written, a small marker naming each
// new file and its target is put beside the first target, and only then do the names change;
// the marker goes last. A save killed before the marker leaves the old family whole (and
// temporary files that the next open removes); one killed after it is finished by the next
// open of any of the family's files (tidyAfterKilledSaves).
bool commitStagedFiles(std::initializer_list<StagedFile *> files, FileFailure *failure = nullptr);
// The same for a list made at run time.
bool commitStagedFileList(const std::vector<StagedFile *> &files, FileFailure *failure = nullptr);
// The family switch of commitStagedFiles (two or more files, all in one folder).
bool commitFamily(const std::vector<StagedFile *> &files, FileFailure *failure);

// What killed saves left beside `path`: every family marker in its folder whose save is no
// longer running is carried out (each new file it names and still finds takes its target's
// place), the actions that never ended are put back, and the temporary files of `path` that no
// running save holds are removed. Markers and journals are hostile input: they name plain files
// of their folder only and change only files they prove their own (size and digest); what proves
// nothing changes nothing and is reported once (leftovers.h), as is what was put back. Every
// open and every save of a file calls it first; errors are ignored (a read-only folder keeps
// its leftovers, and says so).
void tidyAfterKilledSaves(const QString &path);
// The same for every file of a project or drawing at its opening: `base` is its path without
// extension, and the files are those named base + "." + an extension, base + ".^" + a kind's
// companion or base + "##" + anything, in any case. A file not read at each opening (a companion
// DXF) is cleared of a killed save's leftovers here. Names a save of this process or a running
// program holds are left alone.
void tidyAfterKilledSavesOfFamily(const QString &base);

// Called at each step of a family switch: 0 once the marker is in place, then k after the k-th
// new file took its place. Tests stop a save there as a kill would; nullptr (the default)
// calls nothing.
using FamilyStepHook = void (*)(int step);
void setFamilyStepHook(FamilyStepHook hook);

// Tests: called after every file operation that changes what a folder holds or what it will
// hold after a kill (a new file put in place, a file removed, an old copy kept or dropped, a
// journal record or a family marker on the disk), with the operation's kind and its path. A
// crash walk copies the folder there: the copy is what a kill at that moment leaves. nullptr (the
// default) calls nothing.
using FileStepHook = void (*)(const char *what, const QString &path);
void setFileStepHook(FileStepHook hook);

// Called when a file is put in place or removed while no file set scope is open (a write that is
// no part of an action), with its path. Tests list such writers; nullptr (the default) calls
// nothing. Returns the hook it replaces.
using LoneWriteHook = void (*)(const QString &path);
LoneWriteHook setLoneWriteHook(LoneWriteHook hook);
// Calls the hook above when no scope is open (for writers of their own that replace a file).
void noteWrite(const QString &path);

// Waits until the replaced files that saves left to a thread of their own are removed. Until
// then each lies beside its target under a temporary name, locked, so that no clean-up takes it
// for a killed save's; one that a killed program left is removed like any other leftover. A
// commit waits first, so a save never leaves more than one file's worth behind; a write that
// finds the disk full waits and tries again; the program's end waits too.
void waitForReplacedFiles();
// Tests: while held, the replaced files wait for waitForReplacedFiles (or the release) before
// they are removed.
void holdReplacedFilesForTests(bool hold);

// The marker name of a family whose first file is `path` (for tests and for the check on open).
QString familyMarkerPath(const QString &path);

} // namespace platform
