// The lock file of a set of files.
#include "platform/core/filelock.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

TFileLock::TFileLock(const QString &lockFile) : m_path(lockFile), m_lock(lockFile)
{
    // A lock is never judged stale by its age: a project stays open for days. Only a holder
    // that is gone (its process number no longer runs the program) lets it be taken over.
    m_lock.setStaleLockTime(0);
}

TFileLock::~TFileLock() = default;

namespace {

QString g_unwritableForTests;

// A folder in which a file can be made and removed (a read-only file system refuses it to
// everyone, root included).
bool folderWritable(const QString &folder)
{
    if (!g_unwritableForTests.isEmpty() && QFileInfo(folder).canonicalFilePath() == g_unwritableForTests)
        return false;
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Whether the program a lock names still runs: its process number is alive and runs a program
// of that name, as QLockFile judges it.
bool holderRuns(const TLockHolder &h)
{
    if (h.pid <= 0)
        return true;
    if (::kill(static_cast<pid_t>(h.pid), 0) == -1 && errno == ESRCH)
        return false;
    QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(h.pid)).symLinkTarget();
    running.remove(QStringLiteral(" (deleted)"));
    running = QFileInfo(running).fileName();
    return running.isEmpty() || h.program.isEmpty() || running == h.program;
}

// What lies under the lock's name. A lock is a regular file a program wrote: anything else there
// (a pipe, a link, a device, a folder, copied in or made by hand) is no program's lock, and is
// never opened: reading a pipe would wait for a writer for good, and a link would be read where
// it points.
enum class TLockEntry { None, Regular, Other, Folder };

TLockEntry lockEntry(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return TLockEntry::None;
    if (S_ISREG(st.st_mode))
        return TLockEntry::Regular;
    return S_ISDIR(st.st_mode) ? TLockEntry::Folder : TLockEntry::Other;
}

TFileLock::Result resultOf(const QLockFile &lock)
{
    switch (lock.error()) {
    case QLockFile::NoError:
        return TFileLock::Result::Taken;
    case QLockFile::LockFailedError:
        return TFileLock::Result::Held;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        break;
    }
    return TFileLock::Result::NotLockable;
}

} // namespace

TFileLock::Result TFileLock::take()
{
    if (m_lock.isLocked())
        return Result::Taken;
    TLockEntry entry = lockEntry(m_path);
    if (!folderWritable(QFileInfo(m_path).absolutePath())) {
        // Nothing can be made or removed there: no lock can be taken, and one that is there
        // stays, whether its program still runs or not.
        if (entry != TLockEntry::Regular)
            return Result::NotLockable;
        const TLockHolder h = holder();
        return h.thisHost && !holderRuns(h) ? Result::StaleReadOnly : Result::Held;
    }
    // No program's lock under the name: it goes, and the lock is taken in its place. A folder
    // there leaves no room for a lock at all.
    if (entry == TLockEntry::Other && ::unlink(QFile::encodeName(m_path).constData()) == 0)
        entry = TLockEntry::None;
    if (entry == TLockEntry::Folder || entry == TLockEntry::Other)
        return Result::NotLockable;
    m_lock.tryLock(0);
    return resultOf(m_lock);
}

void TFileLock::setUnwritableFolderForTests(const QString &folder)
{
    g_unwritableForTests = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

TLockHolder TFileLock::holder() const
{
    TLockHolder h;
    if (lockEntry(m_path) != TLockEntry::Regular)
        return h;
    m_lock.getLockInfo(&h.pid, &h.host, &h.program);
    h.program = QFileInfo(h.program).fileName();
    h.user = QFileInfo(m_path).owner();
    h.thisHost = h.host.isEmpty() || h.host == QSysInfo::machineHostName();
    return h;
}

TFileLock::Result TFileLock::takeOver()
{
    if (m_lock.isLocked())
        return Result::Taken;
    if (!m_lock.removeStaleLockFile() && QFileInfo::exists(m_path))
        return Result::Held;
    return take();
}

} // namespace platform
