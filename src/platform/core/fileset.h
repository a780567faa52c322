// A user action that writes or removes several files, whole or not at all: every file it touches
// is kept as it was until the action ends well, and put back when it does not.
#pragma once

#include "platform/core/safefile.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace platform {

namespace leftover {
struct TFileState;
}

// The files one action changes. While a FileSetScope holds the set, every staged file put in
// place (commitStagedFiles, writeTextLines, writeFileAtomic, writeTextFamily) first keeps what
// its target was; a file another writer replaces (a program module's own save) is kept by
// keep() before that writer runs, and a file the action deletes goes through remove(). The old
// files stay on the disk beside their targets, under hidden names, until commit() drops them;
// a set destroyed (or rolled back) without commit() puts every file back as it was: replaced
// files take their place again, removed ones come back, new ones go.
//
// A set committed while another set is held by a scope around it hands what it kept to that
// set: the outer action decides for both.
//
// What a set keeps survives a kill: before a kept file can be replaced, a journal beside it (one
// hidden file in each folder the action touches) names the file and its old copy with the size
// and digest of each, and before a new file takes its place, what that file is. The action's end
// removes the journal before the copies go, so that a finished action is never undone; the next
// tidy of the folder (every opening of a project, every save) puts back the files of a journal no
// running set holds when they are the ones it recorded (and says so, leftovers.h): a kill loses
// the action in progress, never what was there before it. A journal that proves nothing changes
// nothing.
class FileSet
{
public:
    FileSet();
    ~FileSet();
    FileSet(const FileSet &) = delete;
    FileSet &operator=(const FileSet &) = delete;

    // Keeps what `path` is now (a file or none) unless the set keeps it already. False, with
    // the reason in *failure, when the old file cannot be kept aside (then it must not be
    // replaced).
    bool keep(const QString &path, FileFailure *failure = nullptr);
    // Sets the file aside (kept, then gone from its name). False when it cannot be.
    bool remove(const QString &path, FileFailure *failure = nullptr);
    // The action ended well: what was kept is let go.
    void commit();
    // Every file back as it was when the set first kept it.
    void rollBack();
    bool isEmpty() const;
    // The action's name, for the user's word on a journal a kill left (recorded when the set
    // makes its first journal, so given before its first file is kept).
    void setName(const QString &name) { m_name = name; }

private:
    friend class FileSetScope;
    friend bool keepInOpenFileSet(const QString &path, FileFailure *failure);
    friend bool removeFile(const QString &path, FileFailure *failure);
    struct Entry;
    // The set's journal in one folder (see safefile_p.h): held open and locked while the set
    // lives.
    struct Journal {
        QByteArray folder, path;
        int fd = -1;
        quint32 records = 0;
    };
    friend bool noteNewInOpenFileSet(const QString &, const QByteArray &, const leftover::TFileState *, FileFailure *);
    friend void nameOpenAction(const QString &name);
    bool keepLocked(const QString &path, FileFailure *failure);
    bool record(const Entry &entry, int &error);
    bool append(const QByteArray &folder, const QByteArray &records, quint32 count, int &error);
    bool noteNewLocked(const QByteArray &target, const QByteArray &newFile, const leftover::TFileState &state, int &error);
    void watchChanges();
    const QByteArray &identity();
    void endJournals();
    void commitLocked();
    void drop(std::vector<Entry> &entries);
    std::vector<QString> rollBackLocked();
    std::vector<Entry> m_entries;
    std::vector<Journal> m_journals;
    QByteArray m_id;
    QString m_name;
};

// While it lives, the set is the one every put in place of this process keeps its targets in
// (the innermost scope's set, on any thread).
class FileSetScope
{
public:
    explicit FileSetScope(FileSet &set);
    ~FileSetScope();
    FileSetScope(const FileSetScope &) = delete;
    FileSetScope &operator=(const FileSetScope &) = delete;

private:
    FileSet &m_set;
};

// Tests: called when an action begins (a scope opens while none is open) and when it ends (the
// last scope closes), on the thread that opens or closes it. nullptr (the default) calls nothing.
using ActionHook = void (*)(bool begins);
void setActionHook(ActionHook hook);

// Names the action in progress (the outermost set a scope holds), as setName does; nothing when
// none is open.
void nameOpenAction(const QString &name);

// True while a scope holds a set on this process (a file put in place now is part of an action).
bool fileSetScopeOpen();

// What a save calls before it puts a file in place: kept in the set a scope holds, if any.
// True when there is none.
bool keepInOpenFileSet(const QString &path, FileFailure *failure);

// Called once a set has put files back, with each file's path, on the thread that rolled the set
// back: a holder of a file's content in memory reads it again, so that it does not take the
// content of a save given up for saved.
using PutBackListener = void (*)(const QString &path);
void addPutBackListener(PutBackListener listener);

// Removes a file: set aside in the open set (see FileSet::remove) while a scope holds one,
// at once otherwise. True when the file is gone (or was not there).
bool removeFile(const QString &path, FileFailure *failure = nullptr);

} // namespace platform
