// Helpers shared by every test executable.
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs the tests and gives the exit code for main. The code from TVX_TEST_SKIP_CODE replaces a 0
// only when tests were skipped and none passed or failed: three skipped and nothing else gives the
// skip code, three skipped and one passed gives 0.
int runAllTests()
{
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    bool numeric = false;
    // An unset variable or one that is not a number leaves numeric false, so the plain result
    // stands.
    const int skipCode = qEnvironmentVariableIntValue("TVX_TEST_SKIP_CODE", &numeric);
    if (result == 0 && numeric && run.skipped_test_count() > 0 && run.successful_test_count() == 0
        && run.failed_test_count() == 0 && !run.ad_hoc_test_result().Failed())
        return skipCode;
    return result;
}

QString dataPath(const QString &relative)
{
    QString root = qEnvironmentVariable("TVX_TEST_DATA");
    if (root.isEmpty())
        root = QStringLiteral(TVX_TESTS_DIR "/data");
    return root + u'/' + relative;
}

QString sharedDataPath(const QString &relative)
{
    QString root = qEnvironmentVariable("TVX_SHARED_TESTDATA");
    if (root.isEmpty())
        root = QStringLiteral(TVX_TESTS_DIR "/../../shared/testdata");
    // A missing root gives an empty string, so a caller can tell that the shared data is absent;
    // whether the file itself exists is not checked.
    if (!QFileInfo(root).isDir())
        return QString();
    return root + u'/' + relative;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file both come back with size 0.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT records the failure and leaves this function only; the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The old value is read before the new one is set. The separate flag is needed because qgetenv
// gives an empty array both for an unset variable and for one set to nothing. A null value unsets
// the variable, an empty one that is not null sets it to nothing.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name.constData(), m_saved);
    else
        qunsetenv(m_name.constData());
}

// Returns the shell's exit code, or -1 when the command crashes or outlasts five minutes; after a
// timeout output is left untouched. Only standard output is collected.
int runCommand(const QString &command, QString *output)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!p.waitForFinished(300000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveProgram(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Forks, runs body in the child and brings its bytes back through a pipe. Whatever else body
// changes in memory stays in the child. Any exit code but 0, or death by a signal, gives nullopt,
// while a body that returns nothing gives an empty array.
std::optional<QByteArray> runInChild(const std::function<QByteArray()> &body, const ChildLimits &limits)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        if (limits.unprivileged && geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            // The groups go first and the user last: once the user id is given up, the process has
            // no right to change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(2);
        }
        if (limits.fileSize >= 0) {
            // With the signal ignored, a write past the limit fails with an error instead of
            // killing the child.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = static_cast<rlim_t>(limits.fileSize);
            if (setrlimit(RLIMIT_FSIZE, &r) != 0)
                _exit(3);
        }
        const QByteArray out = body();
        qsizetype done = 0;
        // A pipe may take fewer bytes than offered, so the rest is offered again.
        while (done < out.size()) {
            const ssize_t n = write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                _exit(4);
            done += n;
        }
        close(fds[1]);
        // _exit skips the exit handlers and static destructors copied from the parent.
        _exit(0);
    }
    // Unless the parent closes its own write end, read never reports the end of the data.
    close(fds[1]);
    QByteArray out;
    char chunk[4096];
    // The pipe is emptied before waitpid; a child with more output than the pipe holds would
    // otherwise block in write while the parent waits for it.
    for (;;) {
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(chunk, n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

SmallDisk::SmallDisk(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    m_mounted = m_dir.isValid() &&
                mount("tvx-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount away even if a file on it is still open.
    if (m_mounted)
        umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QMap<QString, QByteArray> folderFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, readBytes(dir.filePath(name)));
    return files;
}

UnwritableFolder::UnwritableFolder(const QString &folder, Way way) : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Permission bits do not hold root back, so root takes the mount route below instead.
    if (way == Way::ReadOnly && geteuid() != 0) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            m_permissions.insert(name, int(QFile::permissions(dir.filePath(name))));
            QFile::setPermissions(dir.filePath(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        // The folder's own permissions are kept under the empty key, which no file name can equal.
        m_permissions.insert(QString(), int(QFile::permissions(folder)));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        m_active = true;
        return;
    }
    QByteArray source = path;
    if (way == Way::FullDisk || way == Way::OnePageLeft) {
        m_disk = std::make_unique<SmallDisk>(1 << 20);
        if (m_disk->isMounted()) {
            // The files on the small disk, then the disk filled to its last byte.
            const QDir copy(m_disk->path() + QStringLiteral("/folder"));
            copy.mkpath(QStringLiteral("."));
            const QMap<QString, QByteArray> files = folderFiles(folder);
            for (auto f = files.cbegin(); f != files.cend(); ++f)
                writeBytes(copy.filePath(f.key()), f.value());
            QFile filler(m_disk->path() + QStringLiteral("/filler"));
            if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                const QByteArray block(4096, 'x');
                while (filler.write(block) == block.size() && filler.flush()) {
                }
                if (way == Way::OnePageLeft) {
                    filler.close();
                    // Rounds down to whole pages and drops one: a filler of 1024000 bytes (250
                    // pages) shrinks to 1019904. The max keeps a filler below one page from giving
                    // a negative size.
                    const qint64 size = QFileInfo(filler.fileName()).size();
                    QFile::resize(filler.fileName(), std::max<qint64>(0, (size / 4096 - 1) * 4096));
                }
            }
            source = QFile::encodeName(copy.path());
        } else {
            // No right to mount: no file of this process may grow.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            m_savedLimit = static_cast<long long>(r.rlim_cur);
            // Only the soft limit changes, so the destructor can raise it again without
            // privileges. It holds for the whole process, not just this folder.
            r.rlim_cur = way == Way::OnePageLeft ? 4096 : 0;
            m_active = m_limited = setrlimit(RLIMIT_FSIZE, &r) == 0;
            return;
        }
    }
    // The bind mount lays the filled copy, or for ReadOnly the folder itself, over the folder's
    // path. Read-only takes a second call, since a plain bind ignores that flag.
    m_mounted = mount(source.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (m_mounted && way == Way::ReadOnly)
        m_active = mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    else
        m_active = m_mounted;
}

UnwritableFolder::~UnwritableFolder()
{
    // This runs before the members are destroyed, so the folder is uncovered before the small disk
    // behind it goes.
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    if (m_limited) {
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = static_cast<rlim_t>(m_savedLimit);
        setrlimit(RLIMIT_FSIZE, &r);
    }
    const QDir dir(m_folder);
    for (auto p = m_permissions.cbegin(); p != m_permissions.cend(); ++p)
        QFile::setPermissions(p.key().isEmpty() ? m_folder : dir.filePath(p.key()), QFileDevice::Permissions(p.value()));
}

// The locale's name is copied at once, as a later setlocale may overwrite the returned string.
ItalianDesktop::ItalianDesktop() : m_savedNumeric(std::setlocale(LC_NUMERIC, nullptr))
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Both spellings of the name are tried; if neither is installed, the C library keeps its
    // number format and only Qt's default locale is Italian.
    if (!std::setlocale(LC_NUMERIC, "it_IT.UTF-8"))
        std::setlocale(LC_NUMERIC, "it_IT.utf8");
}

ItalianDesktop::~ItalianDesktop()
{
    std::setlocale(LC_NUMERIC, m_savedNumeric.constData());
    QLocale::setDefault(m_saved);
}

} // namespace testsupport
