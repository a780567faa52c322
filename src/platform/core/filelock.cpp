// The lock file of a set of files.
#include "platform/core/filelock.h"

#include <QFileInfo>
#include <QSysInfo>

namespace platform {

TFileLock::TFileLock(const QString &lockFile) : m_path(lockFile), m_lock(lockFile)
{
    // A lock is never judged stale by its age: a project stays open for days. Only a holder
    // that is gone (its process number no longer runs the program) lets it be taken over.
    m_lock.setStaleLockTime(0);
}

TFileLock::~TFileLock() = default;

namespace {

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
    m_lock.tryLock(0);
    return resultOf(m_lock);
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
