// The maker's sibling programs: where each is installed (the maker's install settings file), the
// one-line configuration file in its install folder that names its working folder, the working
// folder made for a project, and how a sibling is started.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace foundation {

// Codes of the siblings, used in install keys, working folder names and launch commands.
inline const char *const kSelvaxCode = "SLQ";
inline const char *const kOrvelaCode = "OVK";
inline const char *const kParvixCode = "PVK";
inline const char *const kLumbraCode = "lbk";

// The file names the maker's installation uses.
inline const char *const kInstallSettingsFile = "NRPinstallazione.ini";
inline const char *const kSiblingConfigFile = "config.vxk";
inline const char *const kSiblingLauncher = "Dorvane.EXE";
inline const char *const kLibraryLauncher = "go.exe";

// The environment variable naming the folder of the install settings file.
inline const char *const kInstallFolderVariable = "TERRAVOX_NRP_DIR";

// The program settings' section and key naming the command that runs a sibling which cannot
// run here by itself (a Windows program under a compatibility layer): "PROGRAMMI_COLLEGATI",
// "ESEGUI_CON", for instance "wine".
inline const char *const kRunnerSection = "PROGRAMMI_COLLEGATI";
inline const char *const kRunnerKey = "ESEGUI_CON";

// The folder of the install settings file, ending in '/': the folder the environment variable
// names; otherwise the user's configuration folder's "NRP/" when the file is there, else the
// system's "/etc/xdg/NRP/" when it is there, else the user's.
QString InstallRootFolder();
// The highest n (1 to 100) whose install entry for the code counts (a value longer than 2
// characters); 0 when none counts or there is no install settings file.
int SiblingInstallCount(const QString &code);
// That entry's folder (Windows paths mapped); empty when none.
QString SiblingInstallFolder(const QString &code);
// The folder of the maker's library launcher, from the highest counting "LIB_DIRINST_" entry.
QString SiblingLibraryFolder();
// The command line that starts the sibling: its install folder and "Dorvane.EXE", or, past 20
// install entries, the library folder, "go.exe", two blanks and the code.
QString SiblingLaunchCommand(const QString &code);
// Creates one folder level; a failure is ignored (the first file written there will tell).
void CreateWorkFolder(const QString &path);

// The fields of the first line of the sibling's "config.vxk": at least 20, field 1 first,
// missing fields empty; a line of more fields keeps them all. Raises EFOpenError when the file
// cannot be read.
QStringList ReadSiblingConfig(const QString &installFolder);
// Sets field 4 to the work folder and rewrites the file as one line without a line end. Empty
// fields keep their place up to the last field that is not empty, so field 4 reads back as the
// work folder. Raises EFOpenError or EFCreateError.
void WriteSiblingConfig(const QString &installFolder, const QString &workFolder);
// The line written for the fields (the rewriting rule above).
QString SiblingConfigLine(const QStringList &fields);

// The working folder of a project for a sibling: the project file's folder, its name without its
// last extension, and the suffix, ending in '/'.
QString SiblingWorkFolder(const QString &projectFile, const QString &code);

// Starts the program with the arguments without waiting: directly when the file can run here,
// otherwise through the runner command of the program settings. Raises ETerravox naming the
// program and the reason when it cannot be started.
void StartSiblingProgram(const QString &program, const QStringList &arguments);

// The slope sibling.
class TSelvax
{
public:
    TSelvax() = default;
    // True when "Dorvane.EXE" lies in the install folder; the working folder then becomes field
    // 4 of its configuration.
    bool IsInstalled();
    void PrepareWorkFolder(const QString &projectFile);
    void Launch();
    const QString &WorkFolder() const { return m_workFolder; }

private:
    QString m_workFolder;
};

// The retaining-wall sibling.
class TOrvela
{
public:
    TOrvela() = default;
    bool IsInstalled();
    void PrepareWorkFolder(const QString &projectFile);
    // The working folder's name, nothing created.
    QString WorkFolderFor(const QString &projectFile) const;
    void Launch();
    const QString &WorkFolder() const { return m_workFolder; }
    std::int32_t WallCount() const { return m_wallCount; }

private:
    QString m_workFolder;
    std::int32_t m_wallCount = 0;
};

// The bulkhead sibling.
class TParvix
{
public:
    TParvix() = default;
    bool IsInstalled();
    void PrepareWorkFolder(const QString &projectFile);
    void Launch();
    const QString &WorkFolder() const { return m_workFolder; }

private:
    QString m_workFolder;
};

// The accounting sibling: started by its own program, whatever its install count.
class TLumbra
{
public:
    TLumbra() = default;
    // True when "Lumbra.EXE" lies in the install folder of "lbk".
    bool IsInstalled() const;
    void Launch() const;
};

} // namespace foundation
