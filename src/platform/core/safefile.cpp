// Files written whole or not at all, and the words for why a file operation failed.
#include "platform/core/safefile.h"
#include "platform/core/fileset.h"
#include "platform/core/safefile_p.h"
#include "platform/core/leftovers_p.h"
#include "platform/core/leftoverformat_p.h"

#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <sys/file.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

using leftover::isRandomTail;
using leftover::isWriterTail;
using leftover::leftoverTarget;

namespace {

TextTranslator g_translator = nullptr;
FamilyStepHook g_familyStep = nullptr;
std::atomic<FileStepHook> g_fileStep{nullptr};
std::atomic<LoneWriteHook> g_loneWrite{nullptr};

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// `done` tells how many bytes went out.
bool writeAll(int fd, const char *data, qint64 size, int &error, qint64 &done)
{
    done = 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= n;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const char *data, qint64 size, int &error)
{
    qint64 done = 0;
    return writeAll(fd, data, size, error, done);
}

// Flushes a folder so that the names just changed in it survive a power cut.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Who refused when a name could not be made or changed in a folder.
FileFailure::Refuser folderOrDisk(int error)
{
    return (error == ENOSPC || error == EDQUOT || error == EIO) ? FileFailure::Refuser::Disk
                                                                : FileFailure::Refuser::Folder;
}

// The temporary files, old copies and markers of the saves running in this process, by their
// encoded paths. A clean-up leaves them alone whatever their locks say: a temporary file lies
// unlocked for a moment after it is made, and a replaced one after the swap that put it there.
// The clean-up holds the mutex while it looks and removes, a save while it makes such a name.
std::mutex g_liveMutex;
std::vector<QByteArray> g_liveNames;
// The names a folder holds that are set aside in this process: a journal or marker that proved
// nothing (or could not be carried out) where the folder refused to rename it. Never read again
// here; held under g_liveMutex.
std::set<QByteArray> g_setAside;

void addLive(const QByteArray &name)
{
    g_liveNames.push_back(name);
}

void dropLive(const QByteArray &name)
{
    if (name.isEmpty())
        return;
    const std::lock_guard lock(g_liveMutex);
    const auto it = std::find(g_liveNames.begin(), g_liveNames.end(), name);
    if (it != g_liveNames.end())
        g_liveNames.erase(it);
}

bool isLive(const QByteArray &name)
{
    return std::find(g_liveNames.begin(), g_liveNames.end(), name) != g_liveNames.end();
}

// The name part that follows a file's name in the names of its temporary files.
constexpr char kTempInfix[] = ".tvx-";
constexpr char kFamilyTag[] = "family";
constexpr char kBackupTag[] = "-old";

QByteArray encodedTempPrefix(const QString &path)
{
    const QFileInfo info(path);
    return QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + kTempInfix;
}

// An open descriptor holding an exclusive lock on the file, or -1 when another holds it (a save
// still running) or it cannot be opened.
int lockedDescriptor(const QByteArray &path)
{
    // A pipe, a folder or a link under a leftover's name is nobody's save: never opened, never
    // waited on.
    const int fd = leftover::openRegular(path);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes a leftover temporary file when no running save holds it (a regular file only).
void removeIfUnheld(const QByteArray &path)
{
    const int fd = lockedDescriptor(path);
    if (fd < 0)
        return;
    ::unlink(path.constData());
    ::close(fd);
}

bool existsNoFollow(const QByteArray &path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0;
}

struct TFamilyEntry {
    QByteArray temp, target, backup; // encoded paths
    bool existed = false;
    leftover::TFileState state; // the new file's
};

// A replaced file from this size on is removed on a thread of its own when its save asks for it:
// freeing the blocks (and the cached pages) of a large file takes the system tens of
// milliseconds, a small one's nothing worth a thread.
constexpr off_t kBackgroundRemovalBytes = off_t(8) << 20;

// Removes replaced files one after the other. Each comes with a descriptor that holds its lock
// (tidyAfterKilledSaves leaves a locked file alone); the name goes first, the blocks when the
// descriptor closes.
class TReplacedFileRemover;
// The remover while it lives: none before a removal is first handed over, nor once the program's
// end has stopped it.
std::atomic<TReplacedFileRemover *> g_remover{nullptr};
// The remover whose lock a fork in progress holds.
TReplacedFileRemover *g_forkLocked = nullptr;

class TReplacedFileRemover
{
public:
    TReplacedFileRemover()
    {
        // A child made by fork has no thread: the lock is free in it and the parent's removals
        // stay the parent's.
        ::pthread_atfork(
            [] {
                g_forkLocked = g_remover.load();
                if (g_forkLocked)
                    g_forkLocked->m_mutex.lock();
            },
            [] {
                if (g_forkLocked)
                    g_forkLocked->m_mutex.unlock();
            },
            [] {
                if (g_forkLocked)
                    g_forkLocked->forgetAfterFork();
            });
    }

    // Removes what is left and stops the thread; later removals are the caller's.
    void shutdown()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
            m_held = false;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Takes the removal over; false when no thread is to be had (the caller removes).
    bool add(int fd, const QByteArray &path)
    {
        std::unique_lock lock(m_mutex);
        if (m_stop)
            return false;
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error &) {
                return false;
            }
        }
        try {
            m_queue.emplace_back(fd, path);
        } catch (const std::bad_alloc &) {
            return false;
        }
        lock.unlock();
        m_wake.notify_all();
        return true;
    }

    // True when something was pending (and now is not).
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.empty() && !m_busy)
            return false;
        ++m_waiting;
        m_wake.notify_all();
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
        --m_waiting;
        return true;
    }

    void hold(bool on)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = on;
        }
        m_wake.notify_all();
    }

private:
    static void removeNow(int fd, const QByteArray &path)
    {
        ::unlink(path.constData());
        ::close(fd);
    }

    void forgetAfterFork()
    {
        // The handle names a thread of the parent, and the parent's thread may have been waiting
        // on the conditions: they are dropped as they are and the state begins anew.
        new (&m_thread) std::thread();
        new (&m_wake) std::condition_variable();
        new (&m_idle) std::condition_variable();
        for (const auto &entry : m_queue)
            ::close(entry.first);
        m_queue.clear();
        m_busy = false;
        m_waiting = 0;
        m_mutex.unlock();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || (!m_queue.empty() && (!m_held || m_waiting > 0)); });
            if (m_queue.empty())
                return; // stopped with nothing left
            const auto [fd, path] = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            removeNow(fd, path);
            lock.lock();
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::pair<int, QByteArray>> m_queue;
    std::thread m_thread;
    int m_waiting = 0;
    bool m_busy = false, m_stop = false, m_held = false;
};

std::atomic<bool> g_removerEnded{false};

// The remover, started at the first call; none once the program's end has stopped it (a save
// made later removes its replaced file itself). When the program ends its thread finishes the
// removals left and stops.
TReplacedFileRemover *startedRemover()
{
    struct THolder {
        TReplacedFileRemover remover;
        THolder() { g_remover.store(&remover); }
        ~THolder()
        {
            g_removerEnded.store(true);
            g_remover.store(nullptr);
            remover.shutdown();
        }
    };
    if (g_removerEnded.load())
        return nullptr;
    static THolder holder;
    return g_remover.load();
}

// Waits for the removals handed over; true when something was pending. Starts no remover.
bool waitForRemovals()
{
    TReplacedFileRemover *remover = g_remover.load();
    return remover && remover->wait();
}

// Removes the file a commit swapped out of its target's place (it lies under the temporary
// name): at once, or on the remover's thread for a large file whose save asked for it.
void removeReplaced(const QByteArray &path, bool inBackground)
{
    if (inBackground) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st{};
        TReplacedFileRemover *remover = nullptr;
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
            && st.st_size >= kBackgroundRemovalBytes && (remover = startedRemover()) && remover->add(fd, path))
            return;
        if (fd >= 0)
            ::close(fd);
    }
    ::unlink(path.constData());
}

// After a write refused for want of space: true when replaced files were still waiting to be
// removed (they are gone now, and the write may be tried again).
bool freedReplacedFiles(int error)
{
    return (error == ENOSPC || error == EDQUOT) && waitForRemovals();
}

} // namespace

void forgetSetAsideNames()
{
    const std::lock_guard lock(g_liveMutex);
    g_setAside.clear();
}

void markLiveName(const QByteArray &name)
{
    const std::lock_guard lock(g_liveMutex);
    addLive(name);
}

void unmarkLiveName(const QByteArray &name)
{
    dropLive(name);
}

void waitForReplacedFiles()
{
    waitForRemovals();
}

void holdReplacedFilesForTests(bool hold)
{
    if (TReplacedFileRemover *remover = startedRemover())
        remover->hold(hold);
}

void setFamilyStepHook(FamilyStepHook hook)
{
    g_familyStep = hook;
}

void setFileStepHook(FileStepHook hook)
{
    g_fileStep = hook;
}

void fileStep(const char *what, const QByteArray &path)
{
    if (const FileStepHook hook = g_fileStep.load())
        hook(what, QFile::decodeName(path));
}

LoneWriteHook setLoneWriteHook(LoneWriteHook hook)
{
    return g_loneWrite.exchange(hook);
}

void noteWrite(const QString &path)
{
    if (const LoneWriteHook hook = g_loneWrite.load(); hook && !fileSetScopeOpen())
        hook(path);
}

QString familyMarkerPath(const QString &path)
{
    return QFile::decodeName(encodedTempPrefix(path) + kFamilyTag);
}

namespace {

// The names in `folder` that may be leftovers of a save (hidden, with the infix).
std::vector<QByteArray> tempNamesIn(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && std::strstr(name, kTempInfix))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}


constexpr char kSetAsideTag[] = "-unproven";

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QString decoded(const QByteArray &name)
{
    return QFile::decodeName(name);
}

// One tidy of one folder.
struct TTidy {
    QByteArray folder;
    std::function<bool(const QByteArray &target)> wanted;
    bool family = false;  // the files of one project or drawing only
    bool refuses = false; // the folder takes no change
    std::vector<QByteArray> names;
    // Something in the folder proved nothing or was not carried out: no old copy and no
    // temporary file goes, since they may be all that is left of the files it names.
    bool keepLeftovers = false;
    std::unordered_set<QByteArray> held; // old copies the journals of running actions name
    QByteArray path(const QByteArray &name) const { return folder + '/' + name; }
};

QStringList existingNames(const TTidy &t, const std::vector<QByteArray> &names)
{
    QStringList out;
    for (const QByteArray &n : names)
        if (!n.isEmpty() && existsNoFollow(t.path(n)))
            out << decoded(n);
    out.removeDuplicates();
    return out;
}

// Every old copy lying in the folder (for a journal that tells nothing of its own).
QStringList oldCopiesIn(const TTidy &t)
{
    QStringList out;
    for (const QByteArray &name : t.names) {
        const QByteArray target = leftover::leftoverTarget(name);
        if (!target.isEmpty() && leftover::isOldCopyOf(name, target))
            out << decoded(name);
    }
    return out;
}

void report(LeftoverReport::Kind kind, const TTidy &t, const QStringList &files, const QStringList &copies, const QByteArray &action,
            const QByteArray &key)
{
    const char *tag = kind == LeftoverReport::Kind::RolledBack ? "#rolled back" : kind == LeftoverReport::Kind::NotApplied ? "#not applied" : "#unproven";
    addLeftoverReport(LeftoverReport{kind, QFile::decodeName(t.folder), files, copies, QString::fromUtf8(action)}, key + tag);
}

// A journal or marker that proved nothing, or could not be carried out whole: renamed to a name
// that no tidy reads again (or, where the folder refuses, remembered here), so that it is told
// once and never replayed; the folder's old copies stay.
void setAside(TTidy &t, const QByteArray &name)
{
    t.keepLeftovers = true;
    const QByteArray full = t.path(name);
    if (t.refuses || ::rename(full.constData(), (full + kSetAsideTag).constData()) != 0)
        g_setAside.insert(full);
    else
        syncFolder(QFile::decodeName(t.folder));
}

bool isSetAsideName(const QByteArray &name)
{
    if (!name.endsWith(kSetAsideTag))
        return false;
    const QByteArray stem = name.chopped(int(sizeof kSetAsideTag) - 1);
    const QByteArray prefix(kJournalPrefix);
    if (stem.startsWith(prefix))
        return leftover::isRandomTail(stem.mid(prefix.size()));
    return stem.endsWith(QByteArray(kTempInfix) + kFamilyTag) && stem.startsWith('.');
}

// Carries out the switch a killed save had announced, when its marker is whole and every file it
// names is the one the save wrote: each new file still found takes its target's place; the old
// copies kept for an undo and the marker go. Anything else changes nothing, is told and set aside.
void finishFamily(TTidy &t, const QByteArray &name)
{
    using namespace leftover;
    const QByteArray full = t.path(name);
    const int fd = openRegular(full);
    if (fd < 0) {
        // A pipe, a folder or a link under a marker's name: no marker of ours.
        report(LeftoverReport::Kind::Unproven, t, {}, oldCopiesIn(t), {}, full);
        setAside(t, name);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // a running save's
        return;
    }
    QByteArray bytes;
    std::vector<TMarkerEntry> entries;
    const TMarkerRead read = readBounded(fd, kMarkerLimit, bytes) ? decodeMarker(bytes, leftoverTarget(name), entries) : TMarkerRead::Damaged;
    if (read == TMarkerRead::Whole && t.family
        && std::none_of(entries.begin(), entries.end(), [&](const TMarkerEntry &e) { return t.wanted(e.target); })) {
        ::close(fd); // another project's, for its own opening
        return;
    }
    QStringList files;
    std::vector<QByteArray> copies;
    bool proven = read == TMarkerRead::Whole, pending = false;
    for (const TMarkerEntry &e : entries) {
        files << decoded(e.target);
        copies.push_back(e.backup);
        const TFileState temp = stateOf(t.path(e.temp));
        const TFileState target = stateOf(t.path(e.target));
        if (temp.kind == TFileState::Kind::Absent) {
            proven = proven && target == e.state; // already in place
        } else {
            // The new file is the one the save wrote, and its target still the file the save
            // replaces: the old copy beside it (a second name of it), or none.
            proven = proven && temp == e.state
                     && (e.backup.isEmpty() ? target.kind == TFileState::Kind::Absent
                                            : target.kind == TFileState::Kind::File && stateOf(t.path(e.backup)) == target);
        }
        pending = pending || temp.kind != TFileState::Kind::Absent;
    }
    if (!proven) {
        report(LeftoverReport::Kind::Unproven, t, files, read == TMarkerRead::Whole ? existingNames(t, copies) : oldCopiesIn(t), {}, full);
        setAside(t, name);
        ::close(fd);
        return;
    }
    if (t.refuses) {
        if (pending)
            report(LeftoverReport::Kind::NotApplied, t, files, existingNames(t, copies), {}, full);
        t.keepLeftovers = true;
        g_setAside.insert(full);
        ::close(fd);
        return;
    }
    bool whole = true;
    for (const TMarkerEntry &e : entries)
        if (existsNoFollow(t.path(e.temp)) && ::rename(t.path(e.temp).constData(), t.path(e.target).constData()) != 0)
            whole = false;
    syncFolder(QFile::decodeName(t.folder));
    if (!whole) {
        report(LeftoverReport::Kind::NotApplied, t, files, existingNames(t, copies), {}, full);
        setAside(t, name);
        ::close(fd);
        return;
    }
    for (const TMarkerEntry &e : entries) {
        struct stat st{};
        if (!e.backup.isEmpty() && ::lstat(t.path(e.backup).constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(t.path(e.backup).constData());
    }
    ::unlink(full.constData());
    ::close(fd);
    syncFolder(QFile::decodeName(t.folder));
}

// A journal no live set holds, read whole.
struct TDeadJournal {
    QByteArray name;
    int fd = -1;
    leftover::TJournal journal;
};

// What one file of an action needs to be as it was before the action: its first record decides
// (the file as the action found it); every state the action put there (its later records) is
// one the file may be found in.
struct TFilePlan {
    const leftover::TJournalRecord *first = nullptr;
    std::vector<leftover::TFileState> put;
    enum class Do { Nothing, PutCopyBack, Remove } what = Do::Nothing;
};

// Puts back the files of the actions that never ended in one folder, when every journal of the
// action is whole and every file it names is either as the action left it or as it found it, and
// every old copy is the one it kept. Anything else changes nothing, is told once and set aside.
struct TDeadJournals {
    std::vector<TDeadJournal> dead;
    std::set<QByteArray> damagedIds; // actions with a journal that could not be read whole
    bool damagedUnknown = false;     // a journal whose action could not be read at all
    bool anyDamaged() const { return damagedUnknown || !damagedIds.empty(); }
};

// Reads the journals no live set holds: the whole ones into `found.dead`; the others are told and
// set aside at once.
void readDeadJournals(TTidy &t, TDeadJournals &found)
{
    using namespace leftover;
    const QByteArray prefix(kJournalPrefix);
    std::vector<TDeadJournal> &dead = found.dead;
    std::set<QByteArray> &damagedIds = found.damagedIds;
    bool &damagedUnknown = found.damagedUnknown;
    for (const QByteArray &name : t.names) {
        if (!name.startsWith(prefix))
            continue;
        const QByteArray rest = name.mid(prefix.size());
        const QByteArray full = t.path(name);
        if (isSetAsideName(name)) {
            t.keepLeftovers = true;
            continue;
        }
        if (rest.size() == 10 && rest.endsWith("-new") && isRandomTail(rest.left(6))) {
            // A journal being made when its program was killed: no file was changed under it.
            if (!t.refuses && !isLive(full))
                removeIfUnheld(full);
            continue;
        }
        if (!isRandomTail(rest) || isLive(full))
            continue;
        if (g_setAside.count(full)) {
            t.keepLeftovers = true;
            continue;
        }
        const int fd = openRegular(full);
        if (fd < 0) {
            report(LeftoverReport::Kind::Unproven, t, {}, oldCopiesIn(t), {}, full);
            setAside(t, name);
            damagedUnknown = true;
            continue;
        }
        QByteArray bytes;
        TJournal journal;
        const bool read = readBounded(fd, kJournalLimit, bytes);
        const TJournalRead decoded = read ? decodeJournal(bytes, journal) : TJournalRead::Damaged;
        bytes.clear();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // A running action's: its copies are not leftovers.
            if (decoded == TJournalRead::Whole) {
                for (const TJournalRecord &r : journal.records)
                    if (!r.backup.isEmpty())
                        t.held.insert(t.path(r.backup));
            } else {
                t.keepLeftovers = true;
            }
            ::close(fd);
            continue;
        }
        if (decoded == TJournalRead::Whole && t.family
            && std::none_of(journal.records.begin(), journal.records.end(), [&](const TJournalRecord &r) { return t.wanted(r.target); })) {
            // Another project's action (none of its files is this project's): for its own
            // opening. Its copies stay.
            for (const TJournalRecord &r : journal.records)
                if (!r.backup.isEmpty())
                    t.held.insert(t.path(r.backup));
            ::close(fd);
            continue;
        }
        if (decoded != TJournalRead::Whole) {
            QStringList files;
            for (const TJournalRecord &r : journal.records)
                files << QFile::decodeName(r.target);
            files.removeDuplicates();
            report(LeftoverReport::Kind::Unproven, t, files, oldCopiesIn(t), journal.action, full);
            setAside(t, name);
            if (journal.id.isEmpty())
                damagedUnknown = true;
            else
                damagedIds.insert(journal.id);
            ::close(fd);
            continue;
        }
        dead.push_back({name, fd, std::move(journal)});
    }
}

// One action that never ended: its journals, its records by file, and what each file needs.
struct TDeadAction {
    std::vector<TDeadJournal *> journals;
    std::vector<const leftover::TJournalRecord *> records;
    std::unordered_map<QByteArray, TFilePlan> plans;
    std::vector<QByteArray> order; // the files, first kept first
    bool readable = true;          // its records can be trusted to be all there is
    bool proven = true;
    QByteArray action;
};

// The actions of the whole journals found, their records by file. A journal of an action that
// could not be read may hold what the others miss; one whose identity could not be read may be
// any action's. A file named by two actions proves neither.
std::vector<TDeadAction> deadActions(TDeadJournals &found)
{
    using namespace leftover;
    std::map<QByteArray, std::vector<TDeadJournal *>> byId;
    for (TDeadJournal &j : found.dead)
        byId[j.journal.id].push_back(&j);
    std::vector<TDeadAction> actions;
    std::unordered_map<QByteArray, int> owner;
    for (auto &[id, journals] : byId) {
        TDeadAction a;
        a.journals = journals;
        a.action = journals.front()->journal.action;
        a.readable = !found.damagedUnknown && !found.damagedIds.count(id);
        for (TDeadJournal *j : journals)
            for (const TJournalRecord &r : j->journal.records)
                a.records.push_back(&r);
        std::stable_sort(a.records.begin(), a.records.end(), [](const TJournalRecord *x, const TJournalRecord *y) { return x->number < y->number; });
        for (const TJournalRecord *r : a.records) {
            auto [it, fresh] = a.plans.try_emplace(r->target);
            if (fresh) {
                a.order.push_back(r->target);
                if (r->kind != 'K')
                    a.readable = false; // what the file was before is not told
                it->second.first = r;
                auto [o, first] = owner.try_emplace(r->target, int(actions.size()));
                if (!first && o->second != int(actions.size())) {
                    a.readable = false;
                    if (o->second >= 0)
                        actions[std::size_t(o->second)].readable = false;
                    o->second = -1;
                }
            } else {
                it->second.put.push_back(r->state);
            }
        }
        actions.push_back(std::move(a));
    }
    return actions;
}

// Whether each file of the action is as the action found it or as it put it, and its old copy
// the one it kept: then what the file needs to be as before.
void prove(const TTidy &t, TDeadAction &a)
{
    using namespace leftover;
    a.proven = a.readable;
    for (const QByteArray &target : a.order) {
        if (!a.proven)
            return;
        TFilePlan &p = a.plans[target];
        p.what = TFilePlan::Do::Nothing;
        const TJournalRecord &first = *p.first;
        const TFileState now = stateOf(t.path(target));
        const bool putThere = std::find(p.put.begin(), p.put.end(), now) != p.put.end();
        if (first.existed) {
            const TFileState copy = stateOf(t.path(first.backup));
            if (copy.kind == TFileState::Kind::Absent) {
                a.proven = now == first.state; // put back already (a kill while putting back)
            } else if (copy != first.state || copy.kind != TFileState::Kind::File) {
                a.proven = false;
            } else if (now != first.state) {
                a.proven = putThere;
                p.what = TFilePlan::Do::PutCopyBack;
            }
        } else if (now.kind != TFileState::Kind::Absent) {
            a.proven = putThere && now.kind == TFileState::Kind::File;
            p.what = TFilePlan::Do::Remove;
        }
    }
}

// A family marker still in the folder whose files an action put back was part of that action:
// it goes, so that no later tidy carries it out over the files put back.
void dropMarkersOf(const TTidy &t, const TDeadAction &a)
{
    const QByteArray familySuffix = QByteArray(kTempInfix) + kFamilyTag;
    for (const QByteArray &name : t.names) {
        if (!name.endsWith(familySuffix))
            continue;
        const QByteArray first = leftover::leftoverTarget(name);
        if (!first.isEmpty() && a.plans.count(first) && existsNoFollow(t.path(name)))
            ::unlink(t.path(name).constData());
    }
}

// Puts back the files of the actions when every one of the folder is proven (and no journal of
// it was unreadable): actions of one program that ended in the same kill are put back together
// or not at all, so that a folder never holds one undone and the other not. Anything else
// changes nothing, is told once and set aside.
void rollBackDeadActions(TTidy &t, std::vector<TDeadAction> &actions, bool anyDamaged)
{
    bool allProven = !anyDamaged;
    for (TDeadAction &a : actions) {
        prove(t, a);
        allProven = allProven && a.proven;
    }
    for (TDeadAction &a : actions) {
        a.proven = a.proven && allProven;
        QStringList files;
        std::vector<QByteArray> backups;
        for (const QByteArray &target : a.order) {
            files << decoded(target);
            backups.push_back(a.plans[target].first->backup);
        }
        const QByteArray key = t.path(a.journals.front()->name);
        const bool anything = std::any_of(a.order.begin(), a.order.end(), [&](const QByteArray &f) { return a.plans[f].what != TFilePlan::Do::Nothing; });
        if (!a.proven) {
            report(LeftoverReport::Kind::Unproven, t, files, existingNames(t, backups), a.action, key);
            for (TDeadJournal *j : a.journals)
                setAside(t, j->name);
            continue;
        }
        if (t.refuses) {
            if (anything)
                report(LeftoverReport::Kind::NotApplied, t, files, existingNames(t, backups), a.action, key);
            t.keepLeftovers = true;
            for (TDeadJournal *j : a.journals)
                g_setAside.insert(t.path(j->name));
            continue;
        }
        QStringList changed, left;
        for (const QByteArray &target : a.order) {
            const TFilePlan &p = a.plans[target];
            bool done = true;
            if (p.what == TFilePlan::Do::PutCopyBack)
                done = ::rename(t.path(p.first->backup).constData(), t.path(target).constData()) == 0;
            else if (p.what == TFilePlan::Do::Remove)
                done = ::unlink(t.path(target).constData()) == 0 || errno == ENOENT;
            if (p.what == TFilePlan::Do::Nothing)
                continue;
            (done ? changed : left) << decoded(target);
        }
        dropMarkersOf(t, a);
        syncFolder(QFile::decodeName(t.folder));
        if (!changed.isEmpty())
            report(LeftoverReport::Kind::RolledBack, t, changed, {}, a.action, key);
        if (!left.isEmpty()) {
            report(LeftoverReport::Kind::NotApplied, t, left, existingNames(t, backups), a.action, key);
            for (TDeadJournal *j : a.journals)
                setAside(t, j->name);
            continue;
        }
        for (TDeadJournal *j : a.journals)
            ::unlink(t.path(j->name).constData());
    }
    syncFolder(QFile::decodeName(t.folder));
}

// Carries out the markers, puts back the actions that never ended and removes the leftovers of
// the targets `wanted` names in one folder. Names a save of this process holds are left alone.
void tidyFolder(const QByteArray &folder, const std::function<bool(const QByteArray &target)> &wanted, bool family)
{
    TTidy t;
    t.names = tempNamesIn(folder);
    if (t.names.empty())
        return;
    t.folder = folder;
    t.wanted = wanted;
    t.family = family;
    t.refuses = foldersReadOnlyForTests() || ::access(folder.constData(), W_OK) != 0;
    const std::lock_guard lock(g_liveMutex);
    const QByteArray familySuffix = QByteArray(kTempInfix) + kFamilyTag;
    // The journals first, read and proved: one that cannot be read whole or proved may be the
    // action a family switch was part of, which then stays as the kill left it.
    TDeadJournals journals;
    readDeadJournals(t, journals);
    std::vector<TDeadAction> actions = deadActions(journals);
    bool allProven = !journals.anyDamaged();
    for (TDeadAction &a : actions) {
        prove(t, a);
        allProven = allProven && a.proven;
    }
    // Families next: their new files are not leftovers but the save's result.
    for (const QByteArray &name : t.names) {
        if (isSetAsideName(name) || (name.endsWith(familySuffix) && g_setAside.count(t.path(name)))) {
            t.keepLeftovers = true;
            continue;
        }
        if (!name.endsWith(familySuffix) || leftover::leftoverTarget(name).isEmpty() || isLive(t.path(name)))
            continue;
        if (allProven)
            finishFamily(t, name);
        else
            t.keepLeftovers = true;
    }
    // Then the actions that never ended, whose families were parts of them: their files back as
    // they were before the action (proved again: a family finished changed them).
    rollBackDeadActions(t, actions, journals.anyDamaged());
    for (TDeadJournal &j : journals.dead)
        ::close(j.fd);
    if (t.keepLeftovers || t.refuses)
        return;
    for (const QByteArray &name : t.names) {
        const QByteArray target = leftover::leftoverTarget(name);
        if (target.isEmpty() || !wanted(target))
            continue;
        const QByteArray full = t.path(name);
        if (isLive(full))
            continue;
        const leftover::TLeftover kind = leftover::leftoverKind(name.mid(1 + target.size() + 5), target);
        if (kind == leftover::TLeftover::Temporary) {
            removeIfUnheld(full);
        } else if (kind == leftover::TLeftover::OldCopy) {
            // The old copy of a family's file: kept while the save that made it runs, or while
            // the action whose journal names it runs.
            const QByteArray temp = full.left(full.size() - 4);
            struct stat st{};
            if (isLive(temp) || t.held.count(full) || ::lstat(full.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const int fd = existsNoFollow(temp) ? lockedDescriptor(temp) : -2;
            if (fd == -1)
                continue;
            if (fd >= 0)
                ::close(fd);
            ::unlink(full.constData());
        }
    }
}

// True when `name` is a file of the project or drawing `stem` (caseless, as the program looks its
// files up): stem + "." + one extension, stem + ".^" + a kind's companion, or stem + "##" + anything.
bool belongsTo(const QString &name, const QString &stem)
{
    if (stem.isEmpty() || !name.startsWith(stem, Qt::CaseInsensitive))
        return false;
    const QString part = name.mid(stem.size());
    if (part.startsWith(QStringLiteral("##")) || part.startsWith(QStringLiteral(".^")))
        return true;
    return part.size() > 1 && part.startsWith(u'.') && part.indexOf(u'.', 1) < 0;
}

} // namespace

void tidyAfterKilledSaves(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QByteArray own = QFile::encodeName(info.fileName());
    // The temporary files of a writer that wrote into one of this file's temporary files go too.
    tidyFolder(QFile::encodeName(info.absolutePath()),
               [&own](const QByteArray &target) { return target == own || leftoverTarget(target) == own; }, false);
}

void tidyAfterKilledSavesOfFamily(const QString &base)
{
    if (base.isEmpty())
        return;
    const QFileInfo info(base);
    const QString stem = info.fileName();
    tidyFolder(QFile::encodeName(info.absolutePath()), [&stem](const QByteArray &target) {
        const QByteArray outer = leftoverTarget(target);
        return belongsTo(QFile::decodeName(outer.isEmpty() ? target : outer), stem);
    }, true);
}

void setTextTranslator(TextTranslator translator)
{
    g_translator = translator;
}

QString translatedText(const QString &text)
{
    return g_translator ? g_translator(text) : text;
}

QString systemReason(int error)
{
    const char *text = nullptr;
    switch (error) {
    case ENOSPC: text = "spazio esaurito sul disco"; break;
    case EDQUOT: text = "quota di spazio su disco esaurita"; break;
    case EFBIG: text = "superata la dimensione massima consentita per un file"; break;
    case EACCES:
    case EPERM: text = "permesso negato"; break;
    case EROFS: text = "il disco è in sola lettura"; break;
    case ENOENT: text = "file o cartella inesistente"; break;
    case ENOTDIR: text = "una parte del percorso non è una cartella"; break;
    case EISDIR: text = "è una cartella"; break;
    case ENAMETOOLONG: text = "nome troppo lungo"; break;
    case EIO: text = "errore di lettura o scrittura del disco"; break;
    case EMFILE:
    case ENFILE: text = "troppi file aperti"; break;
    case EBUSY:
    case ETXTBSY: text = "file in uso"; break;
    case ELOOP: text = "troppi collegamenti simbolici"; break;
    case ENOMEM: text = "memoria insufficiente"; break;
    default: break;
    }
    if (text)
        return translatedText(QString::fromUtf8(text));
    return translatedText(QStringLiteral("errore di sistema %1 (%2)"))
        .arg(error)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString describeFileFailure(const FileFailure &f)
{
    const QString reason = systemReason(f.error);
    const bool write = f.action == FileFailure::Action::Write;
    switch (f.refuser) {
    case FileFailure::Refuser::Folder:
        return translatedText(write ? QStringLiteral("Impossibile scrivere il file %1: la cartella %2 non lo permette (%3)")
                                    : QStringLiteral("Impossibile leggere il file %1: la cartella %2 non lo permette (%3)"))
            .arg(f.path, folderOf(f.path), reason);
    case FileFailure::Refuser::File:
        return translatedText(write ? QStringLiteral("Impossibile scrivere il file %1: il file non lo permette (%2)")
                                    : QStringLiteral("Impossibile leggere il file %1: %2"))
            .arg(f.path, reason);
    case FileFailure::Refuser::Disk:
        break;
    }
    return translatedText(write ? QStringLiteral("Impossibile scrivere il file %1: %2")
                                : QStringLiteral("Impossibile leggere il file %1: %2"))
        .arg(f.path, reason);
}

FileFailure readFailure(const QString &path, int error)
{
    FileFailure f;
    f.action = FileFailure::Action::Read;
    f.path = path;
    f.error = error;
    // A folder on the way that may not be entered refuses; otherwise the file does.
    const QByteArray folder = QFile::encodeName(folderOf(path));
    if ((error == EACCES || error == EPERM) && ::access(folder.constData(), X_OK) != 0)
        f.refuser = FileFailure::Refuser::Folder;
    else if ((error == ENOENT || error == ENOTDIR) && ::access(folder.constData(), F_OK) != 0)
        f.refuser = FileFailure::Refuser::Folder;
    else if (error == EIO)
        f.refuser = FileFailure::Refuser::Disk;
    return f;
}

// --- StagedFile ---------------------------------------------------------------------------

StagedFile::StagedFile(const QString &path) : m_path(path)
{
    m_failure.path = path;
}

StagedFile::~StagedFile()
{
    cancel();
}

bool StagedFile::fail(FileFailure::Refuser refuser, int error)
{
    m_failed = true;
    m_failure.action = FileFailure::Action::Write;
    m_failure.refuser = refuser;
    m_failure.error = error;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        dropLive(m_temp);
        m_temp.clear();
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return false;
}

bool StagedFile::open()
{
    return openWith(QByteArray());
}

bool StagedFile::openForWriter()
{
    const QString ext = QFileInfo(m_path).suffix();
    return openWith(ext.isEmpty() ? QByteArray() : '.' + QFile::encodeName(ext));
}

bool StagedFile::openWith(const QByteArray &suffix)
{
    cancel();
    m_failed = false;
    m_finished = false;
    m_written = m_writebackFrom = 0;
    tidyAfterKilledSaves(m_path);
    const QByteArray target = QFile::encodeName(m_path);
    // A file the user made read-only is not replaced behind his back, though the folder would
    // let a rename through.
    struct stat st{};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(FileFailure::Refuser::File, EISDIR);
    if (exists && ::access(target.constData(), W_OK) != 0) {
        const int e = errno;
        if (e != EROFS)
            return fail(FileFailure::Refuser::File, e);
    }
    const QFileInfo info(m_path);
    const QByteArray pattern = QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".tvx-XXXXXX" + suffix;
    QByteArray temp = pattern;
    int fd = -1;
    // The name is this process's own from the moment it is made until the lock holds it.
    auto make = [&] {
        const std::lock_guard lock(g_liveMutex);
        temp = pattern;
        fd = ::mkostemps(temp.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd >= 0)
            addLive(temp);
        return fd >= 0 ? 0 : errno;
    };
    int e = make();
    if (fd < 0 && freedReplacedFiles(e))
        e = make();
    if (fd < 0)
        return fail(folderOrDisk(e), e);
    m_fd = fd;
    m_temp = temp;
    // Held until the file is committed or dropped: the next open, here or in another program,
    // tells a running save by it.
    m_lockFd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (m_lockFd >= 0)
        ::flock(m_lockFd, LOCK_EX);
    // The new file keeps the old one's permissions; a new one gets what the user's mask allows.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    return true;
}

bool StagedFile::write(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return false;
    int e = 0;
    qint64 done = 0;
    if (!writeAll(m_fd, data, size, e, done)) {
        // The disk may fill with replaced files still waiting to go: once they are gone the
        // rest is tried again.
        if (!freedReplacedFiles(e) || !writeAll(m_fd, data + done, size - done, e, done))
            return fail(FileFailure::Refuser::Disk, e);
    }
    m_written += size;
    return true;
}

void StagedFile::startWriteback()
{
    if (m_failed || m_fd < 0 || m_written <= m_writebackFrom)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(m_fd, m_writebackFrom, m_written - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
#endif
    m_writebackFrom = m_written;
}

bool StagedFile::finish()
{
    if (m_failed || m_fd < 0)
        return false;
    // Written and on the disk before it takes the old file's place: a power cut after the
    // rename never leaves an empty file under the real name.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        const int e = errno;
        return fail(FileFailure::Refuser::Disk, e);
    }
    if (::close(m_fd) != 0) {
        m_fd = -1;
        const int e = errno;
        return fail(FileFailure::Refuser::Disk, e);
    }
    m_fd = -1;
    m_finished = true;
    return true;
}

QString StagedFile::temporaryPath() const
{
    return QFile::decodeName(m_temp);
}

QString stagedTargetOf(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const qsizetype at = name.lastIndexOf(kTempInfix);
    if (at <= 1 || !isWriterTail(name.mid(at + 5), name.mid(1, at - 1)))
        return path;
    const QByteArray target = leftoverTarget(name);
    return target.isEmpty() ? path : info.path() + u'/' + QFile::decodeName(target);
}

bool StagedFile::holdWrittenFile()
{
    if (m_failed || m_fd < 0 || m_temp.isEmpty())
        return false;
    // The writer renamed its file over the empty one this staged file made: the descriptors
    // still name the empty one, which is gone.
    struct stat held{}, there{};
    if (::fstat(m_fd, &held) != 0 || ::stat(m_temp.constData(), &there) != 0)
        return fail(FileFailure::Refuser::File, errno);
    if (held.st_ino == there.st_ino && held.st_dev == there.st_dev)
        return fail(FileFailure::Refuser::File, ENOENT);
    ::close(m_fd);
    m_fd = ::open(m_temp.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return fail(FileFailure::Refuser::File, errno);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = ::open(m_temp.constData(), O_RDONLY | O_CLOEXEC);
    if (m_lockFd >= 0)
        ::flock(m_lockFd, LOCK_EX);
    m_written = m_writebackFrom = there.st_size;
    return finish();
}

void StagedFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        dropLive(m_temp);
        m_temp.clear();
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_finished = false;
}

namespace {

void releaseCommitted(QByteArray &temp, int &lockFd, bool &finished)
{
    dropLive(temp);
    temp.clear();
    finished = false;
    if (lockFd >= 0) {
        ::close(lockFd);
        lockFd = -1;
    }
}

} // namespace

bool commitStagedFiles(std::initializer_list<StagedFile *> files, FileFailure *failure)
{
    return commitStagedFileList(std::vector<StagedFile *>(files), failure);
}

bool commitStagedFileList(const std::vector<StagedFile *> &files, FileFailure *failure)
{
    for (StagedFile *f : files)
        noteWrite(f->m_path);
    // A family's marker names files of its own folder only: files of several folders are put in
    // place one after the other (put back as they were on a failure, not after a kill).
    if (files.size() > 1
        && std::all_of(files.begin(), files.end(), [&](StagedFile *f) { return folderOf(f->m_path) == folderOf(files.front()->m_path); }))
        return commitFamily(files, failure);
    // An action writing several files keeps each target as it was before it is replaced.
    for (StagedFile *f : files) {
        FileFailure kept;
        if (f->m_finished && (!keepInOpenFileSet(f->m_path, &kept) || !noteNewInOpenFileSet(f->m_path, f->m_temp, nullptr, &kept))) {
            f->fail(kept.refuser, kept.error);
            if (failure)
                *failure = kept;
            return false;
        }
    }
    // How a target took its new file: a new name (undone by removing it), swapped with the old
    // file that now lies under the temporary name (undone by swapping back), or renamed over it
    // where names cannot be swapped (cannot be undone).
    enum class How { Created, Swapped, Replaced };
    struct Done {
        StagedFile *file;
        How how;
    };
    // A replaced file another save left to be removed goes first: no more than one save's worth
    // is ever waiting.
    waitForRemovals();
    std::vector<Done> done;
    auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const QByteArray target = QFile::encodeName(it->file->m_path);
            if (it->how == How::Swapped)
                ::renameat2(AT_FDCWD, it->file->m_temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
            else if (it->how == How::Created)
                ::unlink(target.constData());
        }
    };
    for (StagedFile *f : files) {
        if (!f->m_finished || f->m_temp.isEmpty()) {
            undo();
            if (failure)
                *failure = f->m_failure;
            return false;
        }
        const QByteArray target = QFile::encodeName(f->m_path);
        How how = How::Created;
        int rc = -1;
        if (::access(target.constData(), F_OK) == 0) {
            how = How::Swapped;
            rc = ::renameat2(AT_FDCWD, f->m_temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
            // File systems that cannot swap two names get a plain rename.
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                how = How::Replaced;
                rc = ::rename(f->m_temp.constData(), target.constData());
            }
        } else {
            rc = ::rename(f->m_temp.constData(), target.constData());
        }
        if (rc != 0) {
            const int e = errno;
            undo();
            f->fail(folderOrDisk(e), e);
            if (failure)
                *failure = f->m_failure;
            return false;
        }
        done.push_back({f, how});
        fileStep("put in place", target);
    }
    // Every new file is in place: the old contents go, and the folders are flushed so the new
    // names are on the disk.
    std::vector<QString> folders;
    for (const Done &d : done) {
        if (d.how == How::Swapped)
            removeReplaced(d.file->m_temp, d.file->m_removeInBackground);
        releaseCommitted(d.file->m_temp, d.file->m_lockFd, d.file->m_finished);
        const QString folder = folderOf(d.file->m_path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    return true;
}

bool commitFamily(const std::vector<StagedFile *> &files, FileFailure *failure)
{
    // Marker records are separated by NUL bytes, which no file name holds.
    for (StagedFile *f : files)
        if (!f->m_finished || f->m_temp.isEmpty()) {
            if (failure)
                *failure = f->m_failure;
            return false;
        }
    const QString firstFolder = folderOf(files.front()->m_path);
    if (std::any_of(files.begin(), files.end(), [&](StagedFile *f) { return folderOf(f->m_path) != firstFolder; })) {
        if (failure)
            *failure = readFailure(files.front()->m_path, EXDEV);
        return false; // commitStagedFileList puts such files in place
    }
    std::vector<leftover::TFileState> states;
    for (StagedFile *f : files) {
        FileFailure kept;
        states.push_back(leftover::stateOf(f->m_temp));
        if (!keepInOpenFileSet(f->m_path, &kept) || !noteNewInOpenFileSet(f->m_path, f->m_temp, &states.back(), &kept)) {
            f->fail(kept.refuser, kept.error);
            if (failure)
                *failure = kept;
            return false;
        }
    }
    // The old files stay reachable under a second name until the switch is over, so that a
    // failure half-way puts them back.
    std::vector<TFamilyEntry> entries;
    for (StagedFile *f : files) {
        TFamilyEntry e{f->m_temp, QFile::encodeName(QFileInfo(f->m_path).absoluteFilePath()), QByteArray(), false, states[entries.size()]};
        e.existed = ::access(e.target.constData(), F_OK) == 0;
        if (e.existed) {
            const QByteArray backup = f->m_temp + kBackupTag;
            const std::lock_guard lock(g_liveMutex);
            if (::link(e.target.constData(), backup.constData()) == 0) {
                e.backup = backup;
                addLive(backup);
            }
        }
        entries.push_back(std::move(e));
    }
    auto dropBackups = [&] {
        for (const TFamilyEntry &e : entries)
            if (!e.backup.isEmpty()) {
                ::unlink(e.backup.constData());
                dropLive(e.backup);
            }
    };

    // The marker, whole and on the disk before any name changes.
    StagedFile *first = files.front();
    const QByteArray marker = QFile::encodeName(familyMarkerPath(first->m_path));
    QByteArray markerTemp = marker + "-XXXXXX";
    int markerFd = -1, markerError = 0;
    {
        const std::lock_guard lock(g_liveMutex);
        markerFd = ::mkostemp(markerTemp.data(), O_CLOEXEC);
        markerError = errno;
        if (markerFd >= 0) {
            addLive(markerTemp);
            addLive(marker);
        }
    }
    // Both names are this save's until it ends, whichever way.
    struct TMarkerNames {
        QByteArray temp, marker;
        ~TMarkerNames()
        {
            dropLive(temp);
            dropLive(marker);
        }
    } markerNames{markerFd >= 0 ? markerTemp : QByteArray(), markerFd >= 0 ? marker : QByteArray()};
    auto failWith = [&](StagedFile *f, int e) {
        dropBackups();
        f->fail(folderOrDisk(e), e);
        if (failure)
            *failure = f->m_failure;
        return false;
    };
    if (markerFd < 0)
        return failWith(first, markerError);
    ::flock(markerFd, LOCK_EX);
    std::vector<leftover::TMarkerEntry> named;
    for (const TFamilyEntry &en : entries)
        named.push_back({nameOf(en.temp), nameOf(en.target), nameOf(en.backup), en.state});
    const QByteArray text = leftover::encodeMarker(named);
    int e = 0;
    if (!writeAll(markerFd, text.constData(), text.size(), e) || ::fsync(markerFd) != 0
        || ::rename(markerTemp.constData(), marker.constData()) != 0) {
        if (e == 0)
            e = errno;
        ::unlink(markerTemp.constData());
        ::close(markerFd);
        return failWith(first, e);
    }
    syncFolder(folderOf(first->m_path));
    fileStep("marker", marker);
    if (g_familyStep)
        g_familyStep(0);

    std::size_t done = 0;
    for (StagedFile *f : files) {
        const TFamilyEntry &entry = entries[done];
        if (::rename(f->m_temp.constData(), entry.target.constData()) != 0) {
            const int err = errno;
            // Back as it was: replaced files from their old copies, new names removed.
            for (std::size_t i = 0; i < done; ++i) {
                const TFamilyEntry &d = entries[i];
                if (!d.backup.isEmpty())
                    ::rename(d.backup.constData(), d.target.constData());
                else if (!d.existed)
                    ::unlink(d.target.constData());
            }
            ::unlink(marker.constData());
            ::close(markerFd);
            return failWith(f, err);
        }
        ++done;
        fileStep("put in place", entry.target);
        if (g_familyStep)
            g_familyStep(static_cast<int>(done));
    }
    std::vector<QString> folders;
    for (StagedFile *f : files) {
        releaseCommitted(f->m_temp, f->m_lockFd, f->m_finished);
        const QString folder = folderOf(f->m_path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    dropBackups();
    ::unlink(marker.constData());
    ::close(markerFd);
    syncFolder(folderOf(first->m_path));
    fileStep("marker gone", marker);
    return true;
}

} // namespace platform
