// The lock file of a set of files.
#include "platform/core/filelock.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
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
    if (!folderWritable(QFileInfo(m_path).absolutePath())) {
        // Nothing can be made or removed there: no lock can be taken, and one that is there
        // stays, whether its program still runs or not.
        if (!QFileInfo(m_path).isFile())
            return Result::NotLockable;
        const TLockHolder h = holder();
        return h.thisHost && !holderRuns(h) ? Result::StaleReadOnly : Result::Held;
    }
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
