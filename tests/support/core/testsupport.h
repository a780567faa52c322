// Helpers shared by every test executable.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace testsupport {

// RUN_ALL_TESTS() for the test mains. When TVX_TEST_SKIP_CODE is set (ctest sets it) and every
// test that ran skipped itself, returns that code so ctest shows the run as skipped.
int runAllTests();

// A fixture file under tests/data.
QString dataPath(const QString &relative);

// A file of the outside test material (../shared/testdata); "" when that folder is absent.
QString sharedDataPath(const QString &relative);

// Whole file as bytes ("" when it cannot be read).
QByteArray readBytes(const QString &path);

// Writes bytes (creating folders); fails the test on error.
void writeBytes(const QString &path, const QByteArray &bytes);

// Runs a command through the shell; returns its exit code and fills *output with stdout.
int runCommand(const QString &command, QString *output = nullptr);

// True when a program is on PATH.
bool haveProgram(const QString &name);

// Runs `undo` when the scope ends, however the test leaves it: at its end, through an assertion
// that returns early, or by an exception. For anything a test changes for the whole process
// (client callbacks, factories, registrations, providers), so that later tests start clean.
class ScopeGuard
{
public:
    explicit ScopeGuard(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~ScopeGuard()
    {
        if (m_undo)
            m_undo();
    }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
    std::function<void()> m_undo;
};

// Keeps a copy of a process-wide value (reached through its reference) and puts it back when the
// scope ends.
template <class T>
class Restore
{
public:
    explicit Restore(T &value) : m_value(value), m_saved(value) {}
    ~Restore() { m_value = std::move(m_saved); }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    T &m_value;
    T m_saved;
};

// Sets an environment variable for the scope (a null value removes it); the earlier value, or its
// absence, comes back when the scope ends.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// An Italian desktop for the scope: Qt's default locale Italian (Italy) and the C library's
// numeric conventions it_IT (when that locale is installed), as the application object leaves
// them under LANG=it_IT.UTF-8; both come back when the scope ends.
class ItalianDesktop
{
public:
    ItalianDesktop();
    ~ItalianDesktop();
    ItalianDesktop(const ItalianDesktop &) = delete;
    ItalianDesktop &operator=(const ItalianDesktop &) = delete;

private:
    QLocale m_saved;
    QByteArray m_savedNumeric;
};

// How a forked child is limited: the size of any file it writes (writes past it fail with
// EFBIG, SIGXFSZ ignored), and, when the tests run as root, a plain user's rights so that
// file permissions apply.
struct ChildLimits {
    qint64 fileSize = -1;
    bool unprivileged = false;
};

// Runs body in a forked child under the limits and answers what it returned; std::nullopt when
// the child did not finish normally. The child leaves with _exit: nothing of the parent's
// clean-up runs twice.
std::optional<QByteArray> runInChild(const std::function<QByteArray()> &body, const ChildLimits &limits);

// A small file system of its own (tmpfs of `bytes`) mounted on a new folder, for a full disk;
// isMounted() is false where mounting is not allowed (not root, no rights in a container), and
// the test then skips. Unmounted on destruction.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// The files of a folder (hidden ones too, no subfolders) by name, with their bytes: a save that
// failed must leave them equal, with no file more.
QMap<QString, QByteArray> folderFiles(const QString &folder);

// A folder whose files can no longer be written, while it lives; everything as it was after.
// ReadOnly: the folder and its files read-only (as root, whom permissions do not stop, a
// read-only mount of the folder over itself). FullDisk: its files copied onto a small file
// system filled up and mounted over it (where mounting is not allowed, this process may make no
// file grow: writes fail as on a full disk). OnePageLeft: the same with one page (4 KB) left
// free (without the right to mount, no file of this process may grow past 4 KB), so that a save
// of several files fails after its first small one. isActive() is false where neither way is
// open, and the test then skips.
class UnwritableFolder
{
public:
    enum class Way { ReadOnly, FullDisk, OnePageLeft };
    UnwritableFolder(const QString &folder, Way way);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    bool isActive() const { return m_active; }

private:
    QString m_folder;
    bool m_active = false, m_mounted = false, m_limited = false;
    QMap<QString, int> m_permissions;
    std::unique_ptr<SmallDisk> m_disk;
    long long m_savedLimit = 0;
};

} // namespace testsupport
