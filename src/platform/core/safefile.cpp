// Files written whole or not at all, and the words for why a file operation failed.
#include "platform/core/safefile.h"
#include "platform/core/fileset.h"
#include "platform/core/safefile_p.h"
#include "platform/core/leftovers_p.h"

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
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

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
constexpr char kMarkerHead[] = "tvx-family 1\n";
constexpr char kMarkerTail[] = "end\n";

QByteArray encodedTempPrefix(const QString &path)
{
    const QFileInfo info(path);
    return QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + kTempInfix;
}

// An open descriptor holding an exclusive lock on the file, or -1 when another holds it (a save
// still running) or it cannot be opened.
int lockedDescriptor(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes a leftover temporary file when no running save holds it.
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
    QByteArray temp, target, backup;
    bool existed = false; // not in the marker
};

QByteArray encodeMarker(const std::vector<TFamilyEntry> &entries)
{
    QByteArray out(kMarkerHead);
    for (const TFamilyEntry &e : entries) {
        out += e.temp + '\0' + e.target + '\0' + e.backup + '\0';
    }
    out += kMarkerTail;
    return out;
}

// The entries of a whole marker; false when it is not one (cut short, or not ours).
bool decodeMarker(const QByteArray &bytes, std::vector<TFamilyEntry> &entries)
{
    entries.clear();
    const QByteArray head(kMarkerHead), tail(kMarkerTail);
    if (!bytes.startsWith(head) || !bytes.endsWith(tail))
        return false;
    const QByteArray body = bytes.mid(head.size(), bytes.size() - head.size() - tail.size());
    QList<QByteArray> fields = body.split('\0');
    if (fields.isEmpty() || !fields.last().isEmpty())
        return false;
    fields.removeLast();
    if (fields.size() % 3 != 0)
        return false;
    for (qsizetype i = 0; i < fields.size(); i += 3) {
        if (fields[i].isEmpty() || fields[i + 1].isEmpty())
            return false;
        entries.push_back({fields[i], fields[i + 1], fields[i + 2]});
    }
    return !entries.empty();
}

QString folderOfEncoded(const QByteArray &path)
{
    return folderOf(QFile::decodeName(path));
}

// Carries out the switch a killed save had announced: each new file still found takes its
// target's place; the old copies kept for an undo and the marker go.
void finishFamily(const QByteArray &marker)
{
    const int fd = lockedDescriptor(marker);
    if (fd < 0)
        return;
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buf, n);
        if (bytes.size() > (qsizetype(1) << 20))
            break; // no marker of ours is this long
    }
    std::vector<TFamilyEntry> entries;
    if (decodeMarker(bytes, entries)) {
        std::vector<QString> folders;
        for (const TFamilyEntry &e : entries) {
            if (existsNoFollow(e.temp))
                ::rename(e.temp.constData(), e.target.constData());
            const QString folder = folderOfEncoded(e.target);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        for (const QString &folder : folders)
            syncFolder(folder);
        for (const TFamilyEntry &e : entries)
            if (!e.backup.isEmpty())
                ::unlink(e.backup.constData());
    }
    // A marker that is no whole marker of ours was never put in place by a save: it is dropped
    // too (markers are renamed into place whole).
    ::unlink(marker.constData());
    ::close(fd);
    syncFolder(folderOfEncoded(marker));
}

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

bool isRandomTail(const QByteArray &tail)
{
    if (tail.size() != 6)
        return false;
    for (char c : tail)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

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

// What follows ".<target>.tvx-" in the name of a leftover of the program's own: a temporary file
// ("XXXXXX"), a marker being written ("family-XXXXXX"), a family's old copy ("XXXXXX-old") or a
// marker ("family").
enum class TLeftover { None, Temporary, OldCopy, Marker };

// A temporary file made for another writer keeps its target's extension after the random part
// ("XXXXXX.DXF" for "A.DXF"), so that the writer, which tells the kind of a file by it, writes
// that kind.
bool isWriterTail(const QByteArray &tail, const QByteArray &target)
{
    const qsizetype dot = target.lastIndexOf('.');
    return dot >= 0 && dot + 1 < target.size() && tail.size() > 7 && tail[6] == '.' && isRandomTail(tail.left(6))
           && tail.mid(7) == target.mid(dot + 1);
}

TLeftover leftoverKind(const QByteArray &rest, const QByteArray &target)
{
    if (isRandomTail(rest) || isWriterTail(rest, target) || (rest.startsWith(QByteArray(kFamilyTag) + '-') && isRandomTail(rest.mid(7))))
        return TLeftover::Temporary;
    if (rest.endsWith(kBackupTag) && (isRandomTail(rest.chopped(4)) || isWriterTail(rest.chopped(4), target)))
        return TLeftover::OldCopy;
    if (rest == kFamilyTag)
        return TLeftover::Marker;
    return TLeftover::None;
}

// The target's name of a leftover's name (".<target>.tvx-<rest>"), empty for any other name. The
// last infix counts: a target's own name may hold one.
QByteArray leftoverTarget(const QByteArray &name)
{
    const qsizetype at = name.lastIndexOf(kTempInfix);
    if (!name.startsWith('.') || at <= 1 || leftoverKind(name.mid(at + 5), name.mid(1, at - 1)) == TLeftover::None)
        return QByteArray();
    return name.mid(1, at - 1);
}

struct TJournalRecord {
    QByteArray target, backup;
    bool existed = false;
    quint64 number = 0;
};

// The whole records of a journal's bytes (one cut short by a kill is left out: its file was
// never changed).
std::vector<TJournalRecord> decodeJournal(const QByteArray &folder, const QByteArray &bytes)
{
    std::vector<TJournalRecord> records;
    const QByteArray head(kJournalHead);
    if (!bytes.startsWith(head))
        return records;
    QList<QByteArray> fields = bytes.mid(head.size()).split('\0');
    fields.removeLast(); // what follows the last NUL: empty, or a record cut short
    for (qsizetype i = 0; i + 3 < fields.size(); i += 4) {
        bool ok = false;
        const quint64 number = fields[i + 3].toULongLong(&ok);
        if (fields[i].isEmpty() || fields[i].contains('/') || fields[i + 1].contains('/') || !ok)
            break;
        records.push_back({folder + '/' + fields[i], fields[i + 1].isEmpty() ? QByteArray() : folder + '/' + fields[i + 1],
                           fields[i + 2] == "1", number});
    }
    return records;
}

QByteArray readWhole(int fd)
{
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buf, n);
        if (bytes.size() > (qsizetype(64) << 20))
            break;
    }
    return bytes;
}

// Puts back the files of the actions that never ended in one folder: every journal that no live
// set holds (not this process's, not locked by a running program) is undone, its records last
// first, then removed. The old copies the journals of running sets name go into `held`.
void rollBackDeadJournals(const QByteArray &folder, const std::vector<QByteArray> &names, std::vector<QByteArray> &held)
{
    const QByteArray prefix(kJournalPrefix);
    std::vector<TJournalRecord> records;
    std::vector<std::pair<QByteArray, int>> dead;
    for (const QByteArray &name : names) {
        if (!name.startsWith(prefix) || !isRandomTail(name.mid(prefix.size())))
            continue;
        const QByteArray full = folder + '/' + name;
        const int fd = isLive(full) ? -1 : lockedDescriptor(full);
        if (fd < 0) {
            // A running action's: its copies are not leftovers.
            const int reader = ::open(full.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (reader >= 0) {
                for (const TJournalRecord &r : decodeJournal(folder, readWhole(reader)))
                    if (!r.backup.isEmpty())
                        held.push_back(r.backup);
                ::close(reader);
            }
            continue;
        }
        const std::vector<TJournalRecord> found = decodeJournal(folder, readWhole(fd));
        records.insert(records.end(), found.begin(), found.end());
        dead.emplace_back(full, fd);
    }
    if (dead.empty())
        return;
    // A file's first record holds what it was before the action; later records of the same file
    // (a set inside the action that kept it again) hold states in between. So the first record
    // alone decides: its copy takes the file's place again; with the copy gone, the action was
    // already putting things back and the file is the old one again (a kill in the middle of
    // a rollback); a file that was not there goes. Putting back a later record first would
    // undo a file the rollback had already put back, whose copy is gone.
    std::sort(records.begin(), records.end(), [](const TJournalRecord &a, const TJournalRecord &b) { return a.number < b.number; });
    std::vector<QByteArray> decided;
    bool whole = true;
    LeftoverReport report{LeftoverReport::Kind::RolledBack, QFile::decodeName(folder), {}, {}, {}};
    for (const TJournalRecord &r : records) {
        if (std::find(decided.begin(), decided.end(), r.target) != decided.end())
            continue;
        decided.push_back(r.target);
        if (!r.backup.isEmpty() && existsNoFollow(r.backup)) {
            if (::rename(r.backup.constData(), r.target.constData()) != 0)
                whole = false;
            else
                report.files << QFile::decodeName(r.target.mid(folder.size() + 1));
        } else if (!r.existed) {
            if (::unlink(r.target.constData()) != 0 && errno != ENOENT)
                whole = false;
            else
                report.files << QFile::decodeName(r.target.mid(folder.size() + 1));
        }
    }
    if (!report.files.isEmpty())
        addLeftoverReport(report, dead.front().first + "/rolled back");
    syncFolder(folderOfEncoded(folder + "/x"));
    // A folder that refused a name keeps the journals for a later try.
    for (const auto &[path, fd] : dead) {
        if (whole)
            ::unlink(path.constData());
        ::close(fd);
    }
    if (!whole)
        for (const TJournalRecord &r : records)
            if (!r.backup.isEmpty())
                held.push_back(r.backup);
    syncFolder(folderOfEncoded(folder + "/x"));
}

// Carries out the markers and removes the leftovers of the targets `wanted` names in one folder.
// Names a save of this process holds are left alone.
void tidyFolder(const QByteArray &folder, const std::function<bool(const QByteArray &target)> &wanted)
{
    const std::vector<QByteArray> names = tempNamesIn(folder);
    if (names.empty())
        return;
    const std::lock_guard lock(g_liveMutex);
    const QByteArray familySuffix = QByteArray(kTempInfix) + kFamilyTag;
    // Families first: their new files are not leftovers but the save's result.
    for (const QByteArray &name : names)
        if (name.endsWith(familySuffix) && !isLive(folder + '/' + name))
            finishFamily(folder + '/' + name);
    // Then the actions that never ended, whose families were parts of them: their files back as
    // they were before the action.
    std::vector<QByteArray> held;
    rollBackDeadJournals(folder, names, held);
    for (const QByteArray &name : names) {
        const QByteArray target = leftoverTarget(name);
        if (target.isEmpty() || !wanted(target))
            continue;
        const QByteArray full = folder + '/' + name;
        if (isLive(full))
            continue;
        const TLeftover kind = leftoverKind(name.mid(1 + target.size() + 5), target);
        if (kind == TLeftover::Temporary) {
            removeIfUnheld(full);
        } else if (kind == TLeftover::OldCopy) {
            // The old copy of a family's file: kept while the save that made it runs, or while
            // the action whose journal names it runs.
            const QByteArray temp = full.left(full.size() - 4);
            if (isLive(temp) || std::find(held.begin(), held.end(), full) != held.end())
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
               [&own](const QByteArray &target) { return target == own || leftoverTarget(target) == own; });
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
    });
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
    if (files.size() > 1)
        return commitFamily(files, failure);
    // An action writing several files keeps each target as it was before it is replaced.
    for (StagedFile *f : files) {
        FileFailure kept;
        if (f->m_finished && !keepInOpenFileSet(f->m_path, &kept)) {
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
    for (StagedFile *f : files) {
        FileFailure kept;
        if (!keepInOpenFileSet(f->m_path, &kept)) {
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
        TFamilyEntry e{f->m_temp, QFile::encodeName(QFileInfo(f->m_path).absoluteFilePath()), QByteArray()};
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
    const QByteArray text = encodeMarker(entries);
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
