// Files changed by one action kept as they were until it ends well.
#include "platform/core/fileset.h"
#include "platform/core/safefile_p.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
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
        // Beside the target under a name the clean-up of killed saves knows as a family's old
        // copy: a program killed before the end leaves the new files, and the copy goes at the
        // next opening.
        const QFileInfo info(path);
        const QByteArray prefix = QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".tvx-";
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        int error = 0;
        for (int attempt = 0; attempt < 100 && e.backup.isEmpty(); ++attempt) {
            QByteArray name = prefix;
            for (int i = 0; i < 6; ++i)
                name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
            name += "-old";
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
    m_entries.push_back(std::move(e));
    return true;
}

bool FileSet::remove(const QString &path, FileFailure *failure)
{
    return keep(path, failure) && unlinkFile(path, QFile::encodeName(QFileInfo(path).absoluteFilePath()), failure);
}

void FileSet::drop(std::vector<Entry> &entries)
{
    for (const Entry &e : entries)
        if (!e.backup.isEmpty()) {
            ::unlink(e.backup.constData());
            unmarkLiveName(e.backup);
        }
    entries.clear();
}

void FileSet::commit()
{
    const std::lock_guard lock(g_setsMutex);
    // A set around this one decides for both.
    FileSet *outer = nullptr;
    for (auto it = g_sets.rbegin(); it != g_sets.rend(); ++it)
        if (*it != this) {
            outer = *it;
            break;
        }
    if (outer) {
        for (Entry &e : m_entries) {
            const bool known = std::any_of(outer->m_entries.begin(), outer->m_entries.end(),
                                           [&](const Entry &o) { return o.target == e.target; });
            if (known) {
                if (!e.backup.isEmpty()) {
                    ::unlink(e.backup.constData());
                    unmarkLiveName(e.backup);
                }
            } else {
                outer->m_entries.push_back(std::move(e));
            }
        }
        m_entries.clear();
        return;
    }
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
}

void addPutBackListener(PutBackListener listener)
{
    const std::lock_guard lock(g_listenersMutex);
    if (std::find(g_listeners.begin(), g_listeners.end(), listener) == g_listeners.end())
        g_listeners.push_back(listener);
}

void FileSet::rollBackLocked()
{
    if (m_entries.empty())
        return;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->backup.isEmpty()) {
            if (::rename(it->backup.constData(), it->target.constData()) == 0)
                unmarkLiveName(it->backup);
        } else if (!it->existed) {
            ::unlink(it->target.constData());
        }
    }
    for (const Entry &e : m_entries)
        syncFolderOf(e.target);
    // A copy that could not be put back (the folder refused the rename) stays where it lies.
    m_entries.clear();
}

FileSetScope::FileSetScope(FileSet &set) : m_set(set)
{
    const std::lock_guard lock(g_setsMutex);
    g_sets.push_back(&set);
}

FileSetScope::~FileSetScope()
{
    const std::lock_guard lock(g_setsMutex);
    const auto it = std::find(g_sets.rbegin(), g_sets.rend(), &m_set);
    if (it != g_sets.rend())
        g_sets.erase(std::next(it).base());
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
            return set->keepLocked(path, failure)
                   && unlinkFile(path, QFile::encodeName(QFileInfo(path).absoluteFilePath()), failure);
        }
    }
    return unlinkFile(path, QFile::encodeName(path), failure);
}

} // namespace platform
