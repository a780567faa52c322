// Files written whole or not at all, and the words for why a file operation failed.
#include "platform/core/safefile.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

TextTranslator g_translator = nullptr;

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

bool writeAll(int fd, const char *data, qint64 size, int &error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Flushes a folder so that the names just changed in it survive a power cut.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Who refused when a name could not be made or changed in a folder.
FileFailure::Refuser folderOrDisk(int error)
{
    return (error == ENOSPC || error == EDQUOT || error == EIO) ? FileFailure::Refuser::Disk
                                                                : FileFailure::Refuser::Folder;
}

} // namespace

void setTextTranslator(TextTranslator translator)
{
    g_translator = translator;
}

QString translatedText(const QString &text)
{
    return g_translator ? g_translator(text) : text;
}

QString systemReason(int error)
{
    const char *text = nullptr;
    switch (error) {
    case ENOSPC: text = "spazio esaurito sul disco"; break;
    case EDQUOT: text = "quota di spazio su disco esaurita"; break;
    case EFBIG: text = "superata la dimensione massima consentita per un file"; break;
    case EACCES:
    case EPERM: text = "permesso negato"; break;
    case EROFS: text = "il disco è in sola lettura"; break;
    case ENOENT: text = "file o cartella inesistente"; break;
    case ENOTDIR: text = "una parte del percorso non è una cartella"; break;
    case EISDIR: text = "è una cartella"; break;
    case ENAMETOOLONG: text = "nome troppo lungo"; break;
    case EIO: text = "errore di lettura o scrittura del disco"; break;
    case EMFILE:
    case ENFILE: text = "troppi file aperti"; break;
    case EBUSY:
    case ETXTBSY: text = "file in uso"; break;
    case ELOOP: text = "troppi collegamenti simbolici"; break;
    case ENOMEM: text = "memoria insufficiente"; break;
    default: break;
    }
    if (text)
        return translatedText(QString::fromUtf8(text));
    return translatedText(QStringLiteral("errore di sistema %1 (%2)"))
        .arg(error)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString describeFileFailure(const FileFailure &f)
{
    const QString reason = systemReason(f.error);
    const bool write = f.action == FileFailure::Action::Write;
    switch (f.refuser) {
    case FileFailure::Refuser::Folder:
        return translatedText(write ? QStringLiteral("Impossibile scrivere il file %1: la cartella %2 non lo permette (%3)")
                                    : QStringLiteral("Impossibile leggere il file %1: la cartella %2 non lo permette (%3)"))
            .arg(f.path, folderOf(f.path), reason);
    case FileFailure::Refuser::File:
        return translatedText(write ? QStringLiteral("Impossibile scrivere il file %1: il file non lo permette (%2)")
                                    : QStringLiteral("Impossibile leggere il file %1: %2"))
            .arg(f.path, reason);
    case FileFailure::Refuser::Disk:
        break;
    }
    return translatedText(write ? QStringLiteral("Impossibile scrivere il file %1: %2")
                                : QStringLiteral("Impossibile leggere il file %1: %2"))
        .arg(f.path, reason);
}

FileFailure readFailure(const QString &path, int error)
{
    FileFailure f;
    f.action = FileFailure::Action::Read;
    f.path = path;
    f.error = error;
    // A folder on the way that may not be entered refuses; otherwise the file does.
    const QByteArray folder = QFile::encodeName(folderOf(path));
    if ((error == EACCES || error == EPERM) && ::access(folder.constData(), X_OK) != 0)
        f.refuser = FileFailure::Refuser::Folder;
    else if ((error == ENOENT || error == ENOTDIR) && ::access(folder.constData(), F_OK) != 0)
        f.refuser = FileFailure::Refuser::Folder;
    else if (error == EIO)
        f.refuser = FileFailure::Refuser::Disk;
    return f;
}

// --- StagedFile ---------------------------------------------------------------------------

StagedFile::StagedFile(const QString &path) : m_path(path)
{
    m_failure.path = path;
}

StagedFile::~StagedFile()
{
    cancel();
}

bool StagedFile::fail(FileFailure::Refuser refuser, int error)
{
    m_failed = true;
    m_failure.action = FileFailure::Action::Write;
    m_failure.refuser = refuser;
    m_failure.error = error;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    return false;
}

bool StagedFile::open()
{
    cancel();
    m_failed = false;
    m_finished = false;
    const QByteArray target = QFile::encodeName(m_path);
    // A file the user made read-only is not replaced behind his back, though the folder would
    // let a rename through.
    struct stat st{};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(FileFailure::Refuser::File, EISDIR);
    if (exists && ::access(target.constData(), W_OK) != 0) {
        const int e = errno;
        if (e != EROFS)
            return fail(FileFailure::Refuser::File, e);
    }
    const QFileInfo info(m_path);
    QByteArray temp = QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".tvx-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(folderOrDisk(e), e);
    }
    m_fd = fd;
    m_temp = temp;
    // The new file keeps the old one's permissions; a new one gets what the user's mask allows.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    return true;
}

bool StagedFile::write(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return false;
    int e = 0;
    if (!writeAll(m_fd, data, size, e))
        return fail(FileFailure::Refuser::Disk, e);
    return true;
}

bool StagedFile::finish()
{
    if (m_failed || m_fd < 0)
        return false;
    // Written and on the disk before it takes the old file's place: a power cut after the
    // rename never leaves an empty file under the real name.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        const int e = errno;
        return fail(FileFailure::Refuser::Disk, e);
    }
    if (::close(m_fd) != 0) {
        m_fd = -1;
        const int e = errno;
        return fail(FileFailure::Refuser::Disk, e);
    }
    m_fd = -1;
    m_finished = true;
    return true;
}

void StagedFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    m_finished = false;
}

bool commitStagedFiles(std::initializer_list<StagedFile *> files, FileFailure *failure)
{
    // How a target took its new file: a new name (undone by removing it), swapped with the old
    // file that now lies under the temporary name (undone by swapping back), or renamed over it
    // where names cannot be swapped (cannot be undone).
    enum class How { Created, Swapped, Replaced };
    struct Done {
        StagedFile *file;
        How how;
    };
    std::vector<Done> done;
    auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const QByteArray target = QFile::encodeName(it->file->m_path);
            if (it->how == How::Swapped)
                ::renameat2(AT_FDCWD, it->file->m_temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
            else if (it->how == How::Created)
                ::unlink(target.constData());
        }
    };
    for (StagedFile *f : files) {
        if (!f->m_finished || f->m_temp.isEmpty()) {
            undo();
            if (failure)
                *failure = f->m_failure;
            return false;
        }
        const QByteArray target = QFile::encodeName(f->m_path);
        How how = How::Created;
        int rc = -1;
        if (::access(target.constData(), F_OK) == 0) {
            how = How::Swapped;
            rc = ::renameat2(AT_FDCWD, f->m_temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
            // File systems that cannot swap two names get a plain rename.
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                how = How::Replaced;
                rc = ::rename(f->m_temp.constData(), target.constData());
            }
        } else {
            rc = ::rename(f->m_temp.constData(), target.constData());
        }
        if (rc != 0) {
            const int e = errno;
            undo();
            f->fail(folderOrDisk(e), e);
            if (failure)
                *failure = f->m_failure;
            return false;
        }
        done.push_back({f, how});
    }
    // Every new file is in place: the old contents go, and the folders are flushed so the new
    // names are on the disk.
    std::vector<QString> folders;
    for (const Done &d : done) {
        if (d.how == How::Swapped)
            ::unlink(d.file->m_temp.constData());
        d.file->m_temp.clear();
        d.file->m_finished = false;
        const QString folder = folderOf(d.file->m_path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    return true;
}

} // namespace platform
