// Files changed by one action kept as they were until it ends well.
#include "platform/core/fileset.h"
#include "platform/core/safefile_p.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/file.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The sets the live scopes hold, innermost last.
std::mutex g_setsMutex;
std::vector<FileSet *> g_sets;
std::mutex g_listenersMutex;
std::vector<PutBackListener> g_listeners;
std::atomic<ActionHook> g_actionHook{nullptr};
// The set of the action in progress (the one the first scope held), for the hook's end.
std::atomic<const FileSet *> g_rootSet{nullptr};

FileFailure writeFailure(const QString &path, int error)
{
    FileFailure f;
    f.action = FileFailure::Action::Write;
    f.path = path;
    f.error = error;
    f.refuser = (error == ENOSPC || error == EDQUOT || error == EIO) ? FileFailure::Refuser::Disk : FileFailure::Refuser::Folder;
    return f;
}

// The file at `target` (the path `path` as the system spells it) gone, or never there; a refusal
// told in `failure`.
bool unlinkFile(const QString &path, const QByteArray &target, FileFailure *failure)
{
    if (::unlink(target.constData()) != 0 && errno != ENOENT) {
        if (failure)
            *failure = writeFailure(path, errno);
        return false;
    }
    return true;
}

// A copy of the file under `to` where the file system links no file twice.
bool copyAside(const QByteArray &from, const QByteArray &to, int &error)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = errno;
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        error = errno;
        ::close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                error = errno;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(out) != 0 && errno != EINVAL) {
        error = errno;
        ok = false;
    }
    ::close(out);
    ::close(in);
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

void syncFolderOf(const QByteArray &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QByteArray randomTail()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray tail;
    for (int i = 0; i < 6; ++i)
        tail += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return tail;
}

// The order of the journals' records, across sets and their journals: the clock's nanoseconds,
// never the same twice, so that a record made later is put back first.
quint64 nextRecordNumber()
{
    static std::atomic<quint64> last{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const quint64 clock = quint64(now.tv_sec) * 1000000000ull + quint64(now.tv_nsec);
    quint64 prev = last.load();
    quint64 next = 0;
    do
        next = std::max(prev + 1, clock);
    while (!last.compare_exchange_weak(prev, next));
    return next;
}

bool writeAllTo(int fd, const QByteArray &bytes, int &error)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray folderPartOf(const QByteArray &path)
{
    const qsizetype at = path.lastIndexOf('/');
    return at <= 0 ? QByteArray("/") : path.left(at);
}

QByteArray namePartOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The action ends once the set its first scope held has committed or put its files back.
void endOfAction(const FileSet *set)
{
    if (g_rootSet.load() != set)
        return;
    g_rootSet = nullptr;
    if (const ActionHook hook = g_actionHook.load())
        hook(false);
}

} // namespace

FileSet::~FileSet()
{
    rollBack();
}

bool FileSet::keep(const QString &path, FileFailure *failure)
{
    const std::lock_guard lock(g_setsMutex);
    return keepLocked(path, failure);
}

bool FileSet::keepLocked(const QString &path, FileFailure *failure)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.target == target; }))
        return true;
    Entry e{target, QByteArray(), false};
    struct stat st{};
    e.existed = ::lstat(target.constData(), &st) == 0;
    if (e.existed) {
        // Beside the target under a name the clean-up of killed saves knows as an old copy: one
        // that no journal names (its action ended) goes at the next opening; one that the journal
        // of an action that never ended names takes its target's place again.
        const QFileInfo info(path);
        const QByteArray prefix = QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".tvx-";
        int error = 0;
        for (int attempt = 0; attempt < 100 && e.backup.isEmpty(); ++attempt) {
            QByteArray name = prefix + randomTail() + "-old";
            markLiveName(name);
            if (::link(target.constData(), name.constData()) == 0
                || ((errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) && copyAside(target, name, error))) {
                e.backup = name;
                break;
            }
            if (error == 0)
                error = errno;
            unmarkLiveName(name);
            if (error != EEXIST)
                break;
            error = 0;
        }
        if (e.backup.isEmpty()) {
            if (failure)
                *failure = writeFailure(path, error);
            return false;
        }
    }
    // On the disk before the target may change: a kill from here on puts the target back.
    int error = 0;
    if (!record(e, error)) {
        if (!e.backup.isEmpty()) {
            ::unlink(e.backup.constData());
            unmarkLiveName(e.backup);
        }
        if (failure)
            *failure = writeFailure(path, error);
        return false;
    }
    fileStep("keep", target);
    m_entries.push_back(std::move(e));
    return true;
}

bool FileSet::record(const Entry &entry, int &error)
{
    std::vector<Journal> &journals = m_journals;
    const QByteArray folder = folderPartOf(entry.target);
    auto journal = std::find_if(journals.begin(), journals.end(), [&](const Journal &j) { return j.folder == folder; });
    if (journal == journals.end()) {
        Journal j{folder, QByteArray(), -1};
        for (int attempt = 0; attempt < 100 && j.fd < 0; ++attempt) {
            j.path = folder + '/' + kJournalPrefix + randomTail();
            // This process's own before the name exists: no tidy takes it for a dead set's.
            markLiveName(j.path);
            j.fd = ::open(j.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (j.fd < 0) {
                error = errno;
                unmarkLiveName(j.path);
                if (error != EEXIST)
                    return false;
            }
        }
        if (j.fd < 0)
            return false;
        // Held while the set lives: another program's tidy tells a running action by it.
        ::flock(j.fd, LOCK_EX);
        if (!writeAllTo(j.fd, QByteArray(kJournalHead), error) || (::fsync(j.fd) != 0 && errno != EINVAL)) {
            if (error == 0)
                error = errno;
            ::close(j.fd);
            ::unlink(j.path.constData());
            unmarkLiveName(j.path);
            return false;
        }
        syncFolderOf(j.path);
        fileStep("journal", j.path);
        journals.push_back(j);
        journal = journals.end() - 1;
    }
    const QByteArray line = namePartOf(entry.target) + '\0' + (entry.backup.isEmpty() ? QByteArray() : namePartOf(entry.backup))
                            + '\0' + (entry.existed ? '1' : '0') + '\0' + QByteArray::number(nextRecordNumber()) + '\0';
    // A record cut short by a full disk is taken back, so that the records after it are read
    // whole.
    const off_t end = ::lseek(journal->fd, 0, SEEK_END);
    bool written = writeAllTo(journal->fd, line, error);
    if (written && ::fsync(journal->fd) != 0 && errno != EINVAL) {
        error = errno;
        written = false;
    }
    if (!written && end >= 0 && ::ftruncate(journal->fd, end) == 0)
        ::lseek(journal->fd, end, SEEK_SET);
    return written;
}

void FileSet::endJournals()
{
    for (const Journal &j : m_journals) {
        ::unlink(j.path.constData());
        syncFolderOf(j.path);
        ::close(j.fd);
        unmarkLiveName(j.path);
        fileStep("end", j.path);
    }
    m_journals.clear();
}

bool FileSet::remove(const QString &path, FileFailure *failure)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (!keep(path, failure) || !unlinkFile(path, target, failure))
        return false;
    fileStep("remove", target);
    return true;
}

void FileSet::drop(std::vector<Entry> &entries)
{
    for (const Entry &e : entries)
        if (!e.backup.isEmpty()) {
            ::unlink(e.backup.constData());
            unmarkLiveName(e.backup);
            fileStep("drop", e.backup);
        }
    entries.clear();
}

void FileSet::commit()
{
    {
        const std::lock_guard lock(g_setsMutex);
        commitLocked();
    }
    endOfAction(this);
}

void FileSet::commitLocked()
{
    // A set around this one decides for both.
    FileSet *outer = nullptr;
    for (auto it = g_sets.rbegin(); it != g_sets.rend(); ++it)
        if (*it != this) {
            outer = *it;
            break;
        }
    if (outer) {
        // Its copies become the outer set's, and its records go into the outer set's journal
        // before its own journal goes, so that the whole action ends with the removal of one
        // journal (in each folder it touches). Put back last first, a file both kept comes back
        // as the outer set found it; a kill between the two finds the records twice, which puts
        // back the same files. Where the outer journal cannot take them (a full disk) this
        // journal stays, the outer set's to end.
        bool recorded = true;
        for (Entry &e : m_entries) {
            int error = 0;
            recorded = recorded && outer->record(e, error);
            outer->m_entries.push_back(std::move(e));
        }
        m_entries.clear();
        if (recorded)
            endJournals();
        for (Journal &j : m_journals)
            outer->m_journals.push_back(j);
        m_journals.clear();
        return;
    }
    // The end on the disk first: from here on a kill keeps the new files.
    endJournals();
    drop(m_entries);
}

void FileSet::rollBack()
{
    std::vector<QString> putBack;
    {
        const std::lock_guard lock(g_setsMutex);
        for (const Entry &e : m_entries)
            putBack.push_back(QFile::decodeName(e.target));
        rollBackLocked();
    }
    std::vector<PutBackListener> listeners;
    {
        const std::lock_guard lock(g_listenersMutex);
        listeners = g_listeners;
    }
    for (const QString &path : putBack)
        for (PutBackListener listener : listeners)
            listener(path);
    endOfAction(this);
}

void addPutBackListener(PutBackListener listener)
{
    const std::lock_guard lock(g_listenersMutex);
    if (std::find(g_listeners.begin(), g_listeners.end(), listener) == g_listeners.end())
        g_listeners.push_back(listener);
}

void FileSet::rollBackLocked()
{
    bool whole = true;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->backup.isEmpty()) {
            if (::rename(it->backup.constData(), it->target.constData()) == 0) {
                unmarkLiveName(it->backup);
                fileStep("put back", it->target);
            } else {
                whole = false;
            }
        } else if (!it->existed) {
            if (::unlink(it->target.constData()) == 0)
                fileStep("put back", it->target);
            else if (errno != ENOENT)
                whole = false;
        }
    }
    for (const Entry &e : m_entries)
        syncFolderOf(e.target);
    if (whole) {
        endJournals();
    } else {
        // A copy that could not be put back (the folder refused the rename) stays where it lies,
        // and so does the journal that names it: the next tidy of the folder tries again.
        for (const Journal &j : m_journals) {
            ::close(j.fd);
            unmarkLiveName(j.path);
        }
        m_journals.clear();
        for (const Entry &e : m_entries)
            unmarkLiveName(e.backup);
    }
    m_entries.clear();
}

FileSetScope::FileSetScope(FileSet &set) : m_set(set)
{
    bool begins = false;
    {
        const std::lock_guard lock(g_setsMutex);
        begins = g_sets.empty();
        g_sets.push_back(&set);
    }
    if (begins) {
        g_rootSet = &set;
        if (const ActionHook hook = g_actionHook.load())
            hook(true);
    }
}

FileSetScope::~FileSetScope()
{
    const std::lock_guard lock(g_setsMutex);
    const auto it = std::find(g_sets.rbegin(), g_sets.rend(), &m_set);
    if (it != g_sets.rend())
        g_sets.erase(std::next(it).base());
}


void setActionHook(ActionHook hook)
{
    g_actionHook = hook;
}

bool fileSetScopeOpen()
{
    const std::lock_guard lock(g_setsMutex);
    return !g_sets.empty();
}

bool keepInOpenFileSet(const QString &path, FileFailure *failure)
{
    const std::lock_guard lock(g_setsMutex);
    if (g_sets.empty())
        return true;
    return g_sets.back()->keepLocked(path, failure);
}

bool removeFile(const QString &path, FileFailure *failure)
{
    {
        const std::lock_guard lock(g_setsMutex);
        if (!g_sets.empty()) {
            FileSet *set = g_sets.back();
            const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
            if (!set->keepLocked(path, failure) || !unlinkFile(path, target, failure))
                return false;
            fileStep("remove", target);
            return true;
        }
    }
    noteWrite(path);
    const QByteArray target = QFile::encodeName(path);
    if (!unlinkFile(path, target, failure))
        return false;
    fileStep("remove", target);
    return true;
}

} // namespace platform
