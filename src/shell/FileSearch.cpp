// The file finder's search.
#include "shell/FileSearch.h"

#include <QDir>
#include <QStorageInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace shell {

namespace {

QChar fold(QChar c)
{
    return c.toCaseFolded();
}

// Extension as the finder compares it: from the last '.', upper case; empty without a dot.
QString extensionOf(QStringView name)
{
    const auto dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toString().toUpper();
}

bool excludedFolder(const QByteArray &path)
{
    return path == "/proc/" || path == "/sys/" || path == "/dev/";
}

} // namespace

bool MatchesMask(QStringView name, QStringView mask)
{
    // Iterative match with one back-track point for the last '*'.
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && fold(mask[m]) == fold(name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

TFileSearchResult SearchFiles(const QString &rootIn, const QString &maskIn, const std::function<void()> &progress)
{
    TFileSearchResult result;
    QString root = rootIn.trimmed();
    const QString mask = maskIn.trimmed();
    if (root.isEmpty())
        root = QStringLiteral("/");
    if (!root.endsWith(u'/'))
        root += u'/';
    // A mask without a dot names no extension, so it puts no condition on one.
    const bool extensionRule = mask.contains(u'.');
    const QString maskExt = extensionOf(mask);
    const bool anyExtension = maskExt == QStringLiteral(".*");
    // "*." names files without an extension.
    const QString wantedExt = maskExt == QStringLiteral(".") ? QString() : maskExt;
    QString nameMask = mask;
    if (mask.endsWith(u'.'))
        nameMask.chop(1);
    else if (anyExtension)
        nameMask.chop(2); // "*.*" also takes names without a dot, as the system's finder did

    // Folders are kept as the bytes the system gave, so names in any encoding are walked.
    QList<QByteArray> folders{QFile::encodeName(root)};
    int readCount = 0;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QByteArray folder = folders[i];
        std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.constData()), closedir);
        if (!dir)
            continue;
        const QString folderText = QFile::decodeName(folder);
        while (const dirent *e = readdir(dir.get())) {
            if (progress && ++readCount % 101 == 0)
                progress();
            const char *raw = e->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (lstat((folder + raw).constData(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR) {
                QByteArray sub = folder + raw + '/';
                if (raw[0] != '.' && !excludedFolder(sub))
                    folders.append(std::move(sub));
                continue;
            }
            // Links are listed as what they name when that is a file; a link to a folder is
            // neither walked nor listed.
            if (type == DT_LNK) {
                struct stat st;
                if (stat((folder + raw).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
            } else if (type != DT_REG) {
                continue;
            }
            const QString name = QFile::decodeName(raw);
            if (!MatchesMask(name, nameMask) && !(anyExtension && MatchesMask(name, mask)))
                continue;
            if (extensionRule && !anyExtension && !MatchesMask(extensionOf(name), wantedExt))
                continue;
            result.files.append(folderText + name);
        }
    }
    result.folders = static_cast<int>(folders.size());
    return result;
}

QStringList SearchRoots()
{
    QStringList roots{QStringLiteral("/"), QDir::homePath()};
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            roots << v.rootPath();
    roots.removeDuplicates();
    roots.sort();
    return roots;
}

} // namespace shell
