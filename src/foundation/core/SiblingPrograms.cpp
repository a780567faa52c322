/*
 * Finds the sibling programs through a settings file of key=value lines, points their
 * configuration at a work folder named after the project, and starts them. The fourth field of a
 * sibling's configuration line holds the work folder, which the classes that write exchange files
 * keep in m_workFolder. PrepareWorkFolder creates the folder, rewrites that field and reads it
 * back, so it comes before the file writers, and Launch comes last. Launch does nothing when the
 * program is not found in its install folder, while one that is found but cannot be started raises
 * ETerravox.
 */
#include "foundation/core/SiblingPrograms.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/ExchangeRecord.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace foundation {

namespace {

constexpr int kInstallEntries = 100;
constexpr int kConfigSlots = 20;
constexpr int kLibraryThreshold = 20;

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The lines of the install settings file, empty when there is none.
QStringList installLines()
{
    const QString file = platform::findFileCaseless(InstallRootFolder() + QString::fromLatin1(kInstallSettingsFile));
    if (file.isEmpty())
        return {};
    // A file that cannot be read counts as one without lines, so the siblings then appear as not
    // installed.
    return platform::readTextLines(file).value_or(QStringList{});
}

// The value of the first line whose key matches without regard to case; null when none.
QString lookUp(const QStringList &lines, const QString &key)
{
    // The value is all that follows the first equals sign, later ones included. Neither side is
    // trimmed, so a blank before the sign keeps the key from matching.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// The last counting entry of the prefix: its number and value.
std::pair<int, QString> lastEntry(const QString &prefix)
{
    const QStringList lines = installLines();
    std::pair<int, QString> found{0, QString()};
    if (lines.isEmpty())
        return found;
    // All 100 numbers are tried, so gaps do not end the search, and the highest one filled wins:
    // with entries 1 and 3 the result is 3. Values of one or two characters, such as a bare drive,
    // are passed over.
    for (int n = 1; n <= kInstallEntries; ++n) {
        const QString value = lookUp(lines, prefix + QString::number(n));
        if (value.size() > 2)
            found = {n, value};
    }
    return found;
}

QString mappedFolder(const QString &value)
{
    return value.isEmpty() ? QString() : platform::mapLegacyPath(value);
}

// A file of an install folder, found without regard to case; the bare name in the current folder
// when the install folder is empty.
QString installedFile(const QString &folder, const char *name)
{
    const QString path = folder.isEmpty() ? QDir::current().filePath(QString::fromLatin1(name))
                                          : withSlash(folder) + QString::fromLatin1(name);
    return platform::findFileCaseless(path);
}

QString configPath(const QString &installFolder)
{
    const QString wanted = installFolder.isEmpty() ? QString::fromLatin1(kSiblingConfigFile)
                                                   : withSlash(installFolder) + QString::fromLatin1(kSiblingConfigFile);
    const QString found = platform::findFileCaseless(wanted);
    // When no file is found the wanted path is returned, so that the error raised on reading has a
    // path to work with.
    return found.isEmpty() ? wanted : found;
}

QString readFirstLine(const QString &path)
{
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(path, bytes, &failure))
        throw EFOpenError(platform::describeFileFailure(failure));
    // Without a line end the whole file is the line, and an empty file gives an empty line. A
    // carriage return before the line end is dropped.
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    QByteArray line = bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return platform::decode1252(line);
}

// The launch of a sibling with a code: program and arguments.
std::pair<QString, QStringList> launchOf(const QString &code)
{
    // Above 20 the shared launcher is started with the code as its argument; at 20 the sibling's
    // own launcher is still used. The number compared is that of the last entry, not how many
    // entries are filled.
    if (SiblingInstallCount(code) > kLibraryThreshold)
        return {withSlash(SiblingLibraryFolder()) + QString::fromLatin1(kLibraryLauncher), {code}};
    return {withSlash(SiblingInstallFolder(code)) + QString::fromLatin1(kSiblingLauncher), {}};
}

bool launcherInstalled(const QString &code)
{
    return !installedFile(SiblingInstallFolder(code), kSiblingLauncher).isEmpty();
}

QString configuredWorkFolder(const QString &code)
{
    return ReadSiblingConfig(SiblingInstallFolder(code)).value(3);
}

QString prepare(const QString &code, const QString &projectFile)
{
    const QString install = SiblingInstallFolder(code);
    const QString work = SiblingWorkFolder(projectFile, code);
    CreateWorkFolder(work);
    // The configuration must already exist, since WriteSiblingConfig reads it first. The folder is
    // read back so that the caller gets it as the sibling will, after the encoding and the
    // trimming of the fields.
    WriteSiblingConfig(install, work);
    return ReadSiblingConfig(install).value(3);
}

void launch(const QString &code)
{
    // Looks in the sibling's own install folder even when launchOf would choose the shared
    // launcher.
    if (!launcherInstalled(code))
        return;
    const auto [program, arguments] = launchOf(code);
    StartSiblingProgram(program, arguments);
}

} // namespace

QString InstallRootFolder()
{
    const QByteArray named = qgetenv(kInstallFolderVariable);
    // The variable wins without a check that the settings file is there; the folders below are
    // tried only when it is empty or unset.
    if (!named.isEmpty())
        return withSlash(QString::fromLocal8Bit(named));
    QString userConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (userConfig.isEmpty())
        userConfig = QDir::homePath() + QStringLiteral("/.config");
    const QString user = withSlash(userConfig) + QStringLiteral("NRP/");
    const QString name = QString::fromLatin1(kInstallSettingsFile);
    if (!platform::findFileCaseless(user + name).isEmpty())
        return user;
    const QString system = QStringLiteral("/etc/xdg/NRP/");
    if (!platform::findFileCaseless(system + name).isEmpty())
        return system;
    // With no settings file in either place the user's folder is the answer, and the lookups then
    // find no entries.
    return user;
}

int SiblingInstallCount(const QString &code)
{
    return lastEntry(code + QStringLiteral("_DIRINST_")).first;
}

QString SiblingInstallFolder(const QString &code)
{
    return mappedFolder(lastEntry(code + QStringLiteral("_DIRINST_")).second);
}

QString SiblingLibraryFolder()
{
    return mappedFolder(lastEntry(QStringLiteral("LIB_DIRINST_")).second);
}

QString SiblingLaunchCommand(const QString &code)
{
    const auto [program, arguments] = launchOf(code);
    return arguments.isEmpty() ? program : program + QStringLiteral("  ") + arguments.join(u' ');
}

void CreateWorkFolder(const QString &path)
{
    // Creates one level only, so the folder above must exist. A folder already there keeps its
    // contents.
    QDir().mkdir(path);
}

QStringList ReadSiblingConfig(const QString &installFolder)
{
    QString rest = readFirstLine(configPath(installFolder));
    QStringList fields;
    // Splits at each comma, with no quoting, so a path containing a comma would come apart. "a,
    // b,,c" gives a, b, an empty field and c; a comma at the very end adds no field.
    while (!rest.isEmpty()) {
        rest = rest.trimmed();
        const qsizetype comma = rest.indexOf(u',');
        if (comma >= 0) {
            fields << rest.left(comma).trimmed();
            rest = rest.mid(comma + 1);
        } else {
            fields << rest;
            rest.clear();
        }
    }
    // Filling up to 20 slots lets WriteSiblingConfig set the fourth field even when the line was
    // shorter.
    while (fields.size() < kConfigSlots)
        fields << QString();
    return fields;
}

QString SiblingConfigLine(const QStringList &fields)
{
    // Drops the empty slots at the end, which undoes the filling done on reading, and keeps the
    // inner ones, so that fields hold their positions: a, empty, c, empty gives "a,,c".
    qsizetype last = fields.size() - 1;
    while (last >= 0 && fields[last].isEmpty())
        --last;
    QString line;
    for (qsizetype i = 0; i <= last; ++i) {
        if (i > 0)
            line += u',';
        line += fields[i];
    }
    return line;
}

void WriteSiblingConfig(const QString &installFolder, const QString &workFolder)
{
    const QString path = configPath(installFolder);
    QStringList fields = ReadSiblingConfig(installFolder);
    // The other fields of the line are kept. The file is written as this single line, without a
    // line end.
    fields[3] = workFolder;
    platform::FileFailure failure;
    if (!platform::writeFileAtomic(path, platform::encode1252(SiblingConfigLine(fields)), &failure))
        throw EFCreateError(platform::describeFileFailure(failure));
}

QString SiblingWorkFolder(const QString &projectFile, const QString &code)
{
    const QFileInfo info(projectFile);
    QString name = info.fileName();
    // Only the last extension goes: "/data/bridge.v2.prj" with code X gives "/data/bridge.v2_X/".
    // A project name without a slash gives a relative folder.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    const QString folder = projectFile.contains(u'/') ? withSlash(info.path()) : QString();
    return folder + name + u'_' + code + u'/';
}

void StartSiblingProgram(const QString &program, const QStringList &arguments)
{
    const QString file = platform::findFileCaseless(platform::mapLegacyPath(program));
    // Always throws, so the code after each call to it can rely on the condition having been ruled
    // out.
    auto fail = [&program](const QString &reason) {
        throw ETerravox(platform::translatedText(QStringLiteral("Impossibile avviare il programma")) + QStringLiteral(" ") +
                        program + QStringLiteral(" : ") + reason);
    };
    if (file.isEmpty())
        fail(platform::translatedText(QStringLiteral("file non trovato")));
    QProcess process;
    process.setWorkingDirectory(QFileInfo(file).absolutePath());
    if (QFileInfo(file).isExecutable()) {
        process.setProgram(file);
        process.setArguments(arguments);
    } else {
        Tconfigurazione settings;
        const QString runner =
            settings.ReadString(QString::fromLatin1(kRunnerSection), QString::fromLatin1(kRunnerKey), QString()).trimmed();
        if (runner.isEmpty())
            fail(platform::translatedText(QStringLiteral("non è eseguibile su questo sistema e nessun programma per eseguirlo è "
                                                          "indicato nelle impostazioni")));
        // The runner setting may carry arguments of its own: its first word is the program, then
        // come its other words, the sibling's file and the sibling's arguments. "run -q" starts
        // run with -q and the file.
        QStringList words = QProcess::splitCommand(runner);
        if (words.isEmpty())
            fail(platform::translatedText(QStringLiteral("programma per eseguirlo non valido")) + QStringLiteral(" : ") + runner);
        process.setProgram(words.takeFirst());
        process.setArguments(words + QStringList{file} + arguments);
    }
    // Success means only that the process started; it runs on by itself and its exit is not
    // awaited.
    if (!process.startDetached())
        fail(process.errorString());
}

bool TSelvax::IsInstalled()
{
    if (!launcherInstalled(QString::fromLatin1(kSelvaxCode)))
        return false;
    // Asking also sets m_workFolder, to the folder now in the configuration. A launcher without a
    // readable configuration raises EFOpenError instead of giving false.
    m_workFolder = configuredWorkFolder(QString::fromLatin1(kSelvaxCode));
    return true;
}

void TSelvax::PrepareWorkFolder(const QString &projectFile)
{
    m_workFolder = prepare(QString::fromLatin1(kSelvaxCode), projectFile);
}

void TSelvax::Launch()
{
    launch(QString::fromLatin1(kSelvaxCode));
}

bool TOrvela::IsInstalled()
{
    if (!launcherInstalled(QString::fromLatin1(kOrvelaCode)))
        return false;
    m_workFolder = configuredWorkFolder(QString::fromLatin1(kOrvelaCode));
    return true;
}

void TOrvela::PrepareWorkFolder(const QString &projectFile)
{
    m_workFolder = prepare(QString::fromLatin1(kOrvelaCode), projectFile);
}

// Only works out the name: no folder is created, and neither the configuration nor m_workFolder
// changes.
QString TOrvela::WorkFolderFor(const QString &projectFile) const
{
    return SiblingWorkFolder(projectFile, QString::fromLatin1(kOrvelaCode));
}

void TOrvela::Launch()
{
    launch(QString::fromLatin1(kOrvelaCode));
}

bool TParvix::IsInstalled()
{
    if (!launcherInstalled(QString::fromLatin1(kParvixCode)))
        return false;
    m_workFolder = configuredWorkFolder(QString::fromLatin1(kParvixCode));
    return true;
}

void TParvix::PrepareWorkFolder(const QString &projectFile)
{
    m_workFolder = prepare(QString::fromLatin1(kParvixCode), projectFile);
}

void TParvix::Launch()
{
    launch(QString::fromLatin1(kParvixCode));
}

bool TLumbra::IsInstalled() const
{
    return !installedFile(SiblingInstallFolder(QString::fromLatin1(kLumbraCode)), "Lumbra.EXE").isEmpty();
}

void TLumbra::Launch() const
{
    if (!IsInstalled())
        return;
    // The letter case differs from the name tested in IsInstalled, which does no harm because both
    // are looked up without regard to case.
    StartSiblingProgram(withSlash(SiblingInstallFolder(QString::fromLatin1(kLumbraCode))) + QStringLiteral("lumbra.exe"), {});
}

} // namespace foundation
