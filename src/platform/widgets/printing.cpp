// Where a print goes when the user named no printer, and the words for a print that cannot go.
#include "platform/widgets/printing.h"

#include "platform/core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::printing {

namespace {

// The PDF files this process named for a choice of the user's (a file without a folder, a folder,
// nothing), with that choice: the printer holds the file named for the last job, and the next job
// is named by the same choice again.
QHash<QString, QString> &namedFor()
{
    static QHash<QString, QString> names;
    return names;
}

// A file name made of a job's title: no folder separators nor characters other systems refuse, no
// dots or blanks at the end (the extension follows).
QString fileStemOf(const QString &title)
{
    QString stem = title.simplified();
    for (QChar &c : stem)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    while (stem.endsWith(u'.') || stem.endsWith(u' '))
        stem.chop(1);
    if (stem.isEmpty())
        stem = translatedText(QStringLiteral("Stampa"));
    return stem.left(180);
}

// A PDF named after the title in the folder that no earlier print took.
QString freshPdf(const QString &folder, const QString &title)
{
    const QDir dir(folder);
    const QString stem = fileStemOf(title);
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path) && n < 100000; ++n)
        path = dir.filePath(stem + QStringLiteral(" (%1).pdf").arg(n));
    return path;
}

QString refusal(FileFailure::Refuser refuser, const QString &path, int error)
{
    FileFailure f;
    f.action = FileFailure::Action::Write;
    f.refuser = refuser;
    f.path = path;
    f.error = error;
    return describeFileFailure(f);
}

// Why the file cannot be written, or nothing when it can (as far as can be told without
// writing it).
QString writeRefusal(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat st{};
    if (::stat(folder.constData(), &st) != 0)
        return refusal(FileFailure::Refuser::Folder, path, errno);
    if (!S_ISDIR(st.st_mode))
        return refusal(FileFailure::Refuser::Folder, path, ENOTDIR);
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return refusal(FileFailure::Refuser::Folder, path, errno);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    if (::stat(file.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return refusal(FileFailure::Refuser::File, path, EISDIR);
        if (::access(file.constData(), W_OK) != 0)
            return refusal(FileFailure::Refuser::File, path, errno);
    }
    return QString();
}

// A PDF ends with its end-of-file marker, which the writer puts last: a file without it was cut
// short, or never written at all.
bool pdfEndsWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 5)
        return false;
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.readAll().trimmed().endsWith("%%EOF");
}

// Why the file could not be written: the folder's or the file's refusal, or the system's own
// answer to a block written where the print went (a full disk, a size limit).
QString unwrittenReason(const QString &path)
{
    if (const QString refused = writeRefusal(path); !refused.isEmpty())
        return refused;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return refusal(FileFailure::Refuser::File, path, errno);
    int error = EIO;
    static const char block[1 << 16] = {};
    const ssize_t written = ::write(fd, block, sizeof block);
    if (written < 0)
        error = errno;
    else if (written < static_cast<ssize_t>(sizeof block))
        error = ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return refusal(FileFailure::Refuser::Disk, path, error);
}

} // namespace

QString prepareOutput(QPrinter &printer, const QString &title, const QString &folderGiven)
{
    const QString folder = QDir(folderGiven.isEmpty() ? QDir::currentPath() : folderGiven).absolutePath();
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QString queue = printer.printerName();
        if (!queue.isEmpty() && !QPrinterInfo::printerInfo(queue).isNull())
            return QString();
        if (!queue.isEmpty())
            return translatedText(QStringLiteral("La stampante %1 non è disponibile: sceglierne un'altra o un file PDF")).arg(queue);
        // No queue at all: the print is kept as a PDF beside the user's work.
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    const QString current = printer.outputFileName();
    const QString choice = namedFor().value(current, current);
    QString path;
    if (choice.isEmpty()) {
        path = freshPdf(folder, title);
    } else {
        const QString chosen = QDir::isRelativePath(choice) ? QDir(folder).filePath(choice) : choice;
        if (choice.endsWith(u'/') || QFileInfo(chosen).isDir())
            path = freshPdf(chosen, title);
        else
            path = QDir::cleanPath(chosen);
    }
    if (path != current)
        printer.setOutputFileName(path);
    if (path != choice)
        namedFor().insert(path, choice);
    return writeRefusal(path);
}

QString startFailure(const QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return translatedText(QStringLiteral("Impossibile avviare la stampa sulla stampante %1")).arg(printer.printerName());
    const QString path = printer.outputFileName();
    if (path.isEmpty())
        return translatedText(QStringLiteral("Nessuna stampante installata"));
    if (const QString refused = writeRefusal(path); !refused.isEmpty())
        return refused;
    // The system's own reason, from an attempt to open the file as the print does.
    const QByteArray name = QFile::encodeName(path);
    const bool existed = ::access(name.constData(), F_OK) == 0;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return refusal(FileFailure::Refuser::File, path, errno);
    ::close(fd);
    if (!existed)
        ::unlink(name.constData());
    return translatedText(QStringLiteral("Impossibile avviare la stampa sul file %1")).arg(path);
}

QString unwrittenOutput(const QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return QString();
    const QString path = printer.outputFileName();
    if (pdfEndsWhole(path))
        return QString();
    const QString reason = unwrittenReason(path);
    QFile::remove(path);
    return reason;
}

} // namespace platform::printing
