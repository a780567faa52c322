// A lock file that tells other programs a set of files is in use, and who uses it: where Windows
// refused a second writer by the files' share mode, here a program takes the lock before it
// writes and leaves the files alone while another holds it.
#pragma once

#include <QLockFile>
#include <QString>

namespace platform {

// Who holds a lock, as its file names them.
struct TLockHolder {
    qint64 pid = 0;
    QString host;    // the machine's name
    QString program; // the holder's executable
    QString user;    // the account that made the lock file
    bool thisHost = false;
};

class TFileLock
{
public:
    enum class Result {
        Taken,       // this program holds the lock now
        Held,        // another program holds it (holder() names it)
        NotLockable, // no lock file can be made there (a read-only folder): nobody can hold one
        // A lock left by a program of this machine that no longer runs, in a folder where no file
        // can be made or removed (read-only): it cannot be taken over, and nobody can hold the
        // files or write them either. holder() names the program that left it.
        StaleReadOnly,
    };

    explicit TFileLock(const QString &lockFile);
    // Releases the lock (the file goes) when this program holds it.
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Takes the lock. A lock left by a program that ended without releasing it (a process of this
    // machine that no longer runs, or runs another program under its number) is taken over; a
    // lock of another machine is never judged here, since its processes cannot be seen.
    Result take();
    // After Held: who holds it (as far as its file could be read).
    TLockHolder holder() const;
    // The user's word that the holder (on another machine) is gone: its lock file is removed and
    // the lock taken. Fails while the holder still has the file locked.
    Result takeOver();
    bool held() const { return m_lock.isLocked(); }
    const QString &path() const { return m_path; }

    // Tests: a folder that counts as one where no file can be made or removed, as a read-only
    // file system is (a test running as root writes into any folder whatever its rights). Empty
    // for none.
    static void setUnwritableFolderForTests(const QString &folder);

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace platform
