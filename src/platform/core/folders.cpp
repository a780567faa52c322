// Folder helpers in place of the Windows program's "beside the executable" convention.
#include "platform/core/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef TVX_SOURCE_DATA_DIR
#define TVX_SOURCE_DATA_DIR ""
#endif

namespace platform {

QString executablePath()
{
    // Qt can tell the path only once an application object exists; an earlier call asks the kernel
    // through /proc/self/exe. Following that link yields "" when it cannot be resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.canonicalFilePath();
}

QString executableFolder()
{
    return QFileInfo(executablePath()).absolutePath();
}

QString dataFolder()
{
    const QString env = qEnvironmentVariable("TERRAVOX_DATA_DIR");
    // A variable set to nothing counts as not set, so the search goes on to the installed folder.
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // An executable in /opt/tv/bin gives /opt/tv/share/terravox, the ".." being folded away as
    // text.
    const QString installed = QDir::cleanPath(executableFolder() + QStringLiteral("/../share/terravox"));
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir::cleanPath(QStringLiteral(TVX_SOURCE_DATA_DIR));
}

QString userSettingsFolder()
{
    QString dir = qEnvironmentVariable("TERRAVOX_CONFIG_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.config");
        dir += QStringLiteral("/terravox");
    }
    // Done at every call, and without effect once the folder is there. The path is returned
    // whether or not it could be made.
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString settingsFilePath(const QString &baseName, const QString &extension)
{
    return userSettingsFolder() + u'/' + baseName + extension;
}

QString mapLegacyPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    // "C:\jobs\a.dis" has become "C:/jobs/a.dis" here; "/jobs/a.dis" is returned only if it
    // exists. A bare "C:" leaves no rest and stays as it is.
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter()) {
        const QString rest = p.mid(2);
        if (!rest.isEmpty() && QFileInfo::exists(rest))
            return rest;
    }
    return p;
}

QString findFileCaseless(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString p = mapLegacyPath(path);
    if (QFileInfo::exists(p))
        return p;
    const QFileInfo info(p);
    QDir dir = info.dir();
    // Each step up shortens the path, so the recursion ends at a folder that exists or with ""
    // when some level has no match.
    if (!dir.exists()) {
        // The folder itself may differ in case: resolve it one level up.
        const QString folder = findFileCaseless(info.path());
        if (folder.isEmpty())
            return QString();
        dir = QDir(folder);
    }
    const QString name = info.fileName();
    // Hidden and system entries are listed too, so that a dot file is found like the others.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        // Of several names that differ only in case, the first one listed wins.
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    }
    return QString();
}

QString resolveFileName(const QString &path)
{
    const QString found = findFileCaseless(path);
    return found.isEmpty() ? path : found;
}

QString upperFileExt(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? QString() : file.mid(dot).toUpper();
}

QString changeFileExt(const QString &path, const QString &extension)
{
    // A dot counts only after the last separator of either kind: "v1.2/plan" with ".dis" becomes
    // "v1.2/plan.dis", not "v1.dis".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash)
        return path.left(dot) + extension;
    return path + extension;
}

} // namespace platform
