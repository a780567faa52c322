// Helpers shared by every test executable.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace testsupport {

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

} // namespace testsupport
