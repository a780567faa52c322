#include "shell/ProjectFiles.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <memory>
#include <vector>

namespace shell {

QString LinkSection(int kind)
{
    switch (kind) {
    case lkDxf:
        return QStringLiteral("LINKDXF");
    case lkRaster:
        return QStringLiteral("LINKRASTER");
    case lkStavix:
        return QStringLiteral("LINKSTAVIX");
    case lkPlan:
        return QStringLiteral("LINKPLANIMETRIA");
    default:
        return QString();
    }
}

QString ProjectFamilyPart(const QString &baseName, const QString &fileName)
{
    if (baseName.isEmpty() || !fileName.startsWith(baseName))
        return QString();
    const QString part = fileName.mid(baseName.size());
    if (part.startsWith(QStringLiteral("##")))
        return part;
    if (part.startsWith(QStringLiteral(".^"))) {
        // A companion of a kind: ".^" + kind + "##" + a name that may hold dots.
        const qsizetype marks = part.indexOf(QStringLiteral("##"), 2);
        if (marks > 2 && part.left(marks).indexOf(u'.', 1) < 0)
            return part;
    }
    // One extension: "Rilievo.2024.ENQ" is the project "Rilievo.2024"'s, not "Rilievo"'s.
    if (part.size() > 1 && part.startsWith(u'.') && part.indexOf(u'.', 1) < 0)
        return part;
    return QString();
}

QStringList ListProjectFiles(const QString &base)
{
    const QFileInfo info(base);
    const QDir folder = info.absoluteDir();
    const QString baseName = info.fileName();
    QStringList files, companions;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &e : entries) {
        const QString part = ProjectFamilyPart(baseName, e.fileName());
        if (part.startsWith(u'.'))
            files << e.absoluteFilePath();
        else if (!part.isEmpty())
            companions << e.absoluteFilePath();
    }
    return files + companions;
}

void ListProjectLinks(const QString &base, QStringList &list, int kind)
{
    if (kind == lkProjectFiles) {
        list << ListProjectFiles(base);
        return;
    }
    const QString linksFile = base + QStringLiteral(".#LINKEXT");
    if (!QFileInfo::exists(linksFile))
        return;
    foundation::TBigIniFile ini(linksFile);
    QStringList values;
    ini.ReadSectionValues(LinkSection(kind), values);
    for (const QString &line : values) {
        const QString value = line.mid(line.indexOf(u'=') + 1);
        if (!value.isEmpty())
            list << platform::mapLegacyPath(value);
    }
}

void ProjectFileList(const QString &base, QStringList &list, std::initializer_list<int> kinds)
{
    list.clear();
    for (int kind = lkProjectFiles; kind <= lkPlan; ++kind)
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            ListProjectLinks(base, list, kind);
}

void DeleteProjectFamily(const QString &base)
{
    // Set aside in the action that runs (platform::removeFile): a kill or a failure later puts
    // every file back. A file that cannot be set aside stops the command with the reason.
    for (const QString &f : ListProjectFiles(base))
        if (platform::FileFailure failure; !platform::removeFile(f, &failure))
            throw foundation::EFCreateError(platform::describeFileFailure(failure));
}

QString ProjectLockFile(const QString &base)
{
    const QFileInfo info(base);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

QString ProgramFile(const QString &extension)
{
    return foundation::ProgramDataFile(extension);
}

void CopyProjectFile(const QString &source, const QString &target)
{
    // Only a regular file is read: a pipe or a device named like a project's file would block
    // the copy or never end.
    if (!QFileInfo(source).isFile())
        throw foundation::EFOpenError(drawing::TranslateText(QStringLiteral("ERRORE APERTURA FILE")) + u' ' + source);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw foundation::EFOpenError(platform::describeFileFailure(platform::readFailure(source, errno)));
    platform::StagedFile out(target);
    if (!out.open())
        throw foundation::EFCreateError(platform::describeFileFailure(out.failure()));
    char buffer[65536];
    for (;;) {
        errno = 0;
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            throw foundation::EInOutError(platform::describeFileFailure(platform::readFailure(source, errno ? errno : EIO)));
        if (got == 0)
            break;
        if (!out.write(buffer, got))
            throw foundation::EInOutError(platform::describeFileFailure(out.failure()));
    }
    platform::FileFailure failure;
    if (!out.finish())
        throw foundation::EInOutError(platform::describeFileFailure(out.failure()));
    if (!platform::commitStagedFiles({&out}, &failure))
        throw foundation::EFCreateError(platform::describeFileFailure(failure));
}

QStringList CopyProjectPrototypes(const QString &base)
{
    const QString sim = base + QStringLiteral(".SIM");
    const QString wcp = base + QStringLiteral(".WCP");
    const QString dis = base + QStringLiteral(".DIS");
    QList<QPair<QString, QString>> copies;
    if (!QFileInfo::exists(sim))
        copies.append({ProgramFile(QStringLiteral(".SIM")), sim});
    if (!QFileInfo::exists(wcp)) {
        copies.append({ProgramFile(QStringLiteral(".WCP")), wcp});
        // The project's own drawing is kept: only a project without one gets the prototype.
        if (!QFileInfo::exists(dis))
            copies.append({ProgramFile(QStringLiteral(".DIS")), dis});
    }
    for (const auto &c : copies)
        if (!QFileInfo(c.first).isFile())
            throw foundation::EFOpenError(drawing::TranslateText(QStringLiteral("ERRORE APERTURA FILE")) + u' ' + c.first);
    // Each copy kept in the action that runs: a failure or a kill takes the copies made so far
    // away again with the rest of the action.
    QStringList copied;
    for (const auto &c : copies) {
        CopyProjectFile(c.first, c.second);
        copied << c.second;
    }
    return copied;
}

namespace {

struct TPrototypeCopy {
    QString target;
    QByteArray bytes;
};

// The drawing's prototypes read whole before anything of the project is touched.
std::vector<TPrototypeCopy> ReadDrawingPrototypes(const QString &base)
{
    std::vector<TPrototypeCopy> copies;
    for (const QString &ext : {QStringLiteral(".WCP"), QStringLiteral(".DIS")}) {
        const QString prototype = ProgramFile(ext);
        QFile in(prototype);
        if (!QFileInfo(prototype).isFile() || !in.open(QIODevice::ReadOnly))
            throw foundation::EFOpenError(drawing::TranslateText(QStringLiteral("ERRORE APERTURA FILE")) + u' ' + prototype);
        copies.push_back({base + ext, in.readAll()});
    }
    return copies;
}

void WritePrototypeCopies(const std::vector<TPrototypeCopy> &copies)
{
    std::vector<std::unique_ptr<platform::StagedFile>> staged;
    std::vector<platform::StagedFile *> family;
    platform::FileFailure failure;
    for (const TPrototypeCopy &c : copies) {
        staged.push_back(std::make_unique<platform::StagedFile>(c.target));
        platform::StagedFile &f = *staged.back();
        if (!(f.open() && f.write(c.bytes) && f.finish()))
            throw foundation::EFCreateError(platform::describeFileFailure(f.failure()));
        family.push_back(&f);
    }
    if (!platform::commitStagedFileList(family, &failure))
        throw foundation::EFCreateError(platform::describeFileFailure(failure));
}

} // namespace

void ResetDrawingToPrototypes(const QString &base)
{
    WritePrototypeCopies(ReadDrawingPrototypes(base));
}

void ClearSurveyFiles(const QString &base, const std::function<void(const QString &stzFile)> &deleteStations)
{
    // The drawing is not removed before its new files are written: they replace it in one step.
    const std::vector<TPrototypeCopy> prototypes = ReadDrawingPrototypes(base);
    // Set aside while a save that replaces the survey runs (platform::removeFile).
    platform::removeFile(base + QStringLiteral(".TOPOGRAFIA"));
    platform::removeFile(base + QStringLiteral(".ENQ"));
    if (deleteStations)
        deleteStations(base + QStringLiteral(".STZ"));
    platform::removeFile(base + QStringLiteral(".ARE"));
    WritePrototypeCopies(prototypes);
}

void DuplicateProject(const QString &sourceBase, const QString &targetTopFile)
{
    // One action from its first change: the target's old family is set aside and every copy is
    // written beside its name and put in place, so that a failure or a kill anywhere leaves the
    // target as it was, or the duplicate whole.
    platform::FileSet files;
    const platform::FileSetScope writing(files);
    const QString targetBase = platform::changeFileExt(targetTopFile, QString());
    DeleteProjectFamily(targetBase);
    for (const QString &f : ListProjectFiles(sourceBase)) {
        const QString target = foundation::RebaseCompanionName(f, targetTopFile);
        if (!QFileInfo(target).fileName().isEmpty())
            CopyProjectFile(f, target);
    }
    files.commit();
}

void UpdateRecentList(QStringList &recent, const QString &base)
{
    const qsizetype at = recent.indexOf(base);
    if (at < 0) {
        if (base.isEmpty())
            return;
        recent.prepend(base);
        while (recent.size() > 5)
            recent.removeLast();
    } else if (at > 0) {
        recent.swapItemsAt(0, at);
    }
}

std::function<QDateTime()> &TProjectLog::Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString TProjectLog::TimeStamp(const QDateTime &when)
{
    const QLocale locale = foundation::UserLocale(); // month names in the user's language
    return when.toString(QStringLiteral("hh:mm dd ")) + locale.monthName(when.date().month(), QLocale::LongFormat)
           + when.toString(QStringLiteral(" yyyy"));
}

QString TProjectLog::UserLabel()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QFileInfo(QDir::homePath()).fileName();
    return user;
}

bool TProjectLog::Write(const QString &base, const QString &text, QString *error)
{
    if (base.isEmpty() || !QFileInfo::exists(base + QStringLiteral(".TOP")))
        return true;
    const QString stamp = TimeStamp(Clock() ? Clock()() : QDateTime::currentDateTime());
    QFile log(base + QStringLiteral(".LOG"));
    const bool isNew = !log.exists();
    QByteArray out;
    if (isNew)
        out += (stamp + QStringLiteral(" LOGIN : ") + UserLabel() + QStringLiteral("\r\n")).toUtf8();
    out += (stamp + QStringLiteral(" MESSAGGIO : ") + text + QStringLiteral("\r\n")).toUtf8();
    const qint64 size = isNew ? 0 : log.size();
    // raw-write: log
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(out) != out.size() || !log.flush()) {
        if (error)
            *error = log.fileName() + QStringLiteral(" : ") + log.errorString();
        // A line cut by a full disk is taken back (what the disk did not take is dropped with the
        // file's closing): the log keeps whole lines only.
        log.close();
        if (isNew)
            QFile::remove(log.fileName()); // raw-write: log
        else
            QFile::resize(log.fileName(), size); // raw-write: log
        return false;
    }
    return true;
}

} // namespace shell
