// Files changed by one action kept as they were until it ends well.
#include "platform/core/fileset.h"
#include "platform/core/safefile_p.h"
#include "platform/core/leftoverformat_p.h"
#include "platform/core/leftovers_p.h"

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

struct FileSet::Entry {
    QByteArray target, backup;
    bool existed = false;
    leftover::TFileState old;              // the file as the set found it
    std::vector<leftover::TFileState> put; // the files the action put there, as recorded
    // The target as last seen (kind, inode, size, time of change): a change made by another
    // writer (a rename, a module's own save) is recorded at the set's next record.
    bool seenThere = false;
    struct stat seen{};
};

namespace {

bool sameLook(bool there, const struct stat &a, bool wasThere, const struct stat &b)
{
    if (there != wasThere)
        return false;
    return !there
           || (a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size && a.st_mode == b.st_mode
               && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec);
}

bool lookAt(const QByteArray &path, struct stat &st)
{
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray randomId()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

} // namespace

FileSet::FileSet() = default;

FileSet::~FileSet()
{
    rollBack();
}

bool FileSet::isEmpty() const
{
    return m_entries.empty();
}

const QByteArray &FileSet::identity()
{
    // The action's journals in every folder (a set's and the sets' inside it) share the
    // identity of its outermost set.
    if (m_id.isEmpty()) {
        FileSet *root = g_sets.empty() ? this : g_sets.front();
        m_id = root == this ? randomId() : root->identity();
    }
    return m_id;
}

bool FileSet::keep(const QString &path, FileFailure *failure)
{
    const std::lock_guard lock(g_setsMutex);
    return keepLocked(path, failure);
}

bool FileSet::keepLocked(const QString &path, FileFailure *failure)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // A leftover of the safe writes (the temporary file another writer fills) is no file of the
    // action: it is never kept, and no journal may name it.
    if (leftover::isReservedName(namePartOf(target)))
        return true;
    if (std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.target == target; }))
        return true;
    Entry e;
    e.target = target;
    e.existed = lookAt(target, e.seen);
    e.seenThere = e.existed;
    if (e.existed) {
        e.old = leftover::stateOf(target);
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

void FileSet::watchChanges()
{
    for (Entry &e : m_entries) {
        struct stat st{};
        const bool there = lookAt(e.target, st);
        if (sameLook(there, st, e.seenThere, e.seen))
            continue;
        e.seenThere = there;
        e.seen = st;
        const leftover::TFileState now = leftover::stateOf(e.target);
        if (now == e.old || std::find(e.put.begin(), e.put.end(), now) != e.put.end())
            continue;
        leftover::TJournalRecord r;
        r.kind = 'N';
        r.target = namePartOf(e.target);
        r.number = nextRecordNumber();
        r.state = now;
        int error = 0;
        // Not on the disk (a full disk): a kill now leaves a journal that proves nothing, which
        // changes nothing and is told.
        if (append(folderPartOf(e.target), leftover::encodeJournalRecord(identity(), r), 1, error))
            e.put.push_back(now);
    }
}

bool FileSet::append(const QByteArray &folder, const QByteArray &records, quint32 count, int &error)
{
    auto journal = std::find_if(m_journals.begin(), m_journals.end(), [&](const Journal &j) { return j.folder == folder; });
    if (journal != m_journals.end()) {
        // A record cut short by a full disk is taken back, so that the journal stays whole. The
        // count in the head follows the records, both on the disk before the file changes.
        const off_t end = ::lseek(journal->fd, 0, SEEK_END);
        bool written = writeAllTo(journal->fd, records, error);
        const QByteArray countLine = leftover::encodeJournalCount(identity(), journal->records + count);
        if (written && ::pwrite(journal->fd, countLine.constData(), size_t(countLine.size()), leftover::kJournalCountAt) != countLine.size()) {
            error = errno;
            written = false;
        }
        if (written && ::fsync(journal->fd) != 0 && errno != EINVAL) {
            error = errno;
            written = false;
        }
        if (written) {
            journal->records += count;
        } else if (end >= 0 && ::ftruncate(journal->fd, end) == 0) {
            ::lseek(journal->fd, end, SEEK_SET);
            // Where the old count cannot be written back either, the journal tells more records
            // than it holds and proves nothing: that changes nothing and is told.
            const QByteArray back = leftover::encodeJournalCount(identity(), journal->records);
            [[maybe_unused]] const ssize_t n = ::pwrite(journal->fd, back.constData(), size_t(back.size()), leftover::kJournalCountAt);
        }
        return written;
    }
    // A new journal: its head, its identity and its first record are written under a name no
    // tidy replays, and take the journal's name once on the disk, so that a journal is never
    // found without them.
    Journal j{folder, QByteArray(), -1};
    QByteArray making;
    for (int attempt = 0; attempt < 100 && j.fd < 0; ++attempt) {
        j.path = folder + '/' + kJournalPrefix + randomTail();
        making = j.path + "-new";
        // This process's own before the names exist: no tidy takes them for a dead set's.
        markLiveName(j.path);
        markLiveName(making);
        j.fd = ::open(making.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (j.fd < 0) {
            error = errno;
            unmarkLiveName(j.path);
            unmarkLiveName(making);
            if (error != EEXIST)
                return false;
        }
    }
    if (j.fd < 0)
        return false;
    // Held while the set lives: another program's tidy tells a running action by it.
    ::flock(j.fd, LOCK_EX);
    FileSet *root = g_sets.empty() ? this : g_sets.front();
    const QByteArray head = leftover::encodeJournalHead(identity(), (root->m_name.isEmpty() ? m_name : root->m_name).toUtf8().left(200), count);
    j.records = count;
    if (!writeAllTo(j.fd, head + records, error) || (::fsync(j.fd) != 0 && errno != EINVAL)
        || ::rename(making.constData(), j.path.constData()) != 0) {
        if (error == 0)
            error = errno;
        ::close(j.fd);
        ::unlink(making.constData());
        unmarkLiveName(j.path);
        unmarkLiveName(making);
        return false;
    }
    unmarkLiveName(making);
    syncFolderOf(j.path);
    fileStep("journal", j.path);
    m_journals.push_back(j);
    return true;
}

bool FileSet::record(const Entry &entry, int &error)
{
    watchChanges();
    const QByteArray folder = folderPartOf(entry.target);
    const QByteArray id = identity();
    leftover::TJournalRecord k;
    k.kind = 'K';
    k.target = namePartOf(entry.target);
    k.backup = entry.backup.isEmpty() ? QByteArray() : namePartOf(entry.backup);
    k.existed = entry.existed;
    k.number = nextRecordNumber();
    k.state = entry.old;
    QByteArray bytes = leftover::encodeJournalRecord(id, k);
    quint32 count = 1;
    for (const leftover::TFileState &state : entry.put) {
        ++count;
        leftover::TJournalRecord n;
        n.kind = 'N';
        n.target = k.target;
        n.number = nextRecordNumber();
        n.state = state;
        bytes += leftover::encodeJournalRecord(id, n);
    }
    return append(folder, bytes, count, error);
}

bool FileSet::noteNewLocked(const QByteArray &target, const QByteArray &newFile, const leftover::TFileState &state, int &error)
{
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.target == target; });
    if (entry == m_entries.end())
        return true; // no file the set keeps
    watchChanges();
    // What the target will look like once the new file is there (a rename keeps its inode and
    // times): no change for watchChanges to record again.
    entry->seenThere = !newFile.isEmpty() && lookAt(newFile, entry->seen);
    if (state == entry->old || std::find(entry->put.begin(), entry->put.end(), state) != entry->put.end())
        return true;
    leftover::TJournalRecord r;
    r.kind = 'N';
    r.target = namePartOf(target);
    r.number = nextRecordNumber();
    r.state = state;
    if (!append(folderPartOf(target), leftover::encodeJournalRecord(identity(), r), 1, error))
        return false;
    entry->put.push_back(state);
    return true;
}

bool noteNewInOpenFileSet(const QString &path, const QByteArray &newFile, const leftover::TFileState *state, FileFailure *failure)
{
    const std::lock_guard lock(g_setsMutex);
    if (g_sets.empty())
        return true;
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const leftover::TFileState now = state ? *state : newFile.isEmpty() ? leftover::TFileState{} : leftover::stateOf(newFile);
    int error = 0;
    if (g_sets.back()->noteNewLocked(target, newFile, now, error))
        return true;
    if (failure)
        *failure = writeFailure(path, error);
    return false;
}

void nameOpenAction(const QString &name)
{
    const std::lock_guard lock(g_setsMutex);
    if (!g_sets.empty())
        g_sets.front()->m_name = name;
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
    const std::lock_guard lock(g_setsMutex);
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int error = 0;
    if (!keepLocked(path, failure))
        return false;
    if (!noteNewLocked(target, QByteArray(), leftover::TFileState{}, error)) {
        if (failure)
            *failure = writeFailure(path, error);
        return false;
    }
    if (!unlinkFile(path, target, failure))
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
        // Its copies become the outer set's, and its records (what each file was, and what the
        // action put there) go into the outer set's journal before its own journal goes, so that
        // the whole action ends with the removal of one journal (in each folder it touches). The
        // first record of a file decides what it comes back as; a kill between the two finds the
        // records twice, in two journals of the same action, which puts back the same files.
        // Where the outer journal cannot take them (a full disk) this journal stays, the outer
        // set's to end.
        watchChanges();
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
        putBack = rollBackLocked();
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

std::vector<QString> FileSet::rollBackLocked()
{
    std::vector<QString> putBack;
    QStringList left, copies;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->backup.isEmpty()) {
            if (::rename(it->backup.constData(), it->target.constData()) == 0) {
                unmarkLiveName(it->backup);
                fileStep("put back", it->target);
                putBack.push_back(QFile::decodeName(it->target));
            } else {
                left << QFile::decodeName(namePartOf(it->target));
                copies << QFile::decodeName(namePartOf(it->backup));
            }
        } else if (!it->existed) {
            if (::unlink(it->target.constData()) == 0) {
                fileStep("put back", it->target);
                putBack.push_back(QFile::decodeName(it->target));
            } else if (errno != ENOENT) {
                left << QFile::decodeName(namePartOf(it->target));
            }
        }
    }
    for (const Entry &e : m_entries)
        syncFolderOf(e.target);
    if (left.isEmpty()) {
        endJournals();
    } else {
        // A copy that could not be put back (the folder refused the rename) stays where it lies,
        // and so does the journal that names it: the next tidy of the folder puts back what it
        // can prove. The user is told which files are left as the action made them.
        const QByteArray folder = folderPartOf(m_entries.front().target);
        addLeftoverReport(LeftoverReport{LeftoverReport::Kind::NotApplied, QFile::decodeName(folder), left, copies, m_name},
                          (m_journals.empty() ? folder + '/' + identity() : m_journals.front().path) + "#put back");
        for (const Journal &j : m_journals) {
            ::close(j.fd);
            unmarkLiveName(j.path);
        }
        m_journals.clear();
        for (const Entry &e : m_entries)
            unmarkLiveName(e.backup);
    }
    m_entries.clear();
    return putBack;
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
            int error = 0;
            if (!set->keepLocked(path, failure))
                return false;
            if (!set->noteNewLocked(target, QByteArray(), leftover::TFileState{}, error)) {
                if (failure)
                    *failure = writeFailure(path, error);
                return false;
            }
            if (!unlinkFile(path, target, failure))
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
