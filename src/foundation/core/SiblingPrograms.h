// The maker's sibling programs: where each is installed (the maker's install settings file), the
// one-line configuration file in its install folder that names its working folder, the working
// folder made for a project, and how a sibling is started.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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
    // Tests and callers that write into a folder of their own.
    void SetWorkFolder(const QString &folder) { m_workFolder = folder; }

    // "DATIGEN.dat" (six records), "VERSWIN.dat" and "adeguaSLQ.dat". Reals are stored as
    // float32 after the sums.
    void WriteGeneralData(const QString &title, const QString &comment, double smallestProgressive,
                          double smallestElevation);
    // With two points or more: the grid files, then "PROFPEND.dat" (one record a point); nothing
    // with fewer. Raises ETerravox when the elevations are fewer than the progressives.
    void WriteProfileFiles(const std::vector<float> &progressives, const std::vector<float> &elevations);
    // With two points or more: "CERCHPUN.dat" and "MAGLIA.dat".
    void WriteGridFiles(const std::vector<float> &progressives, const std::vector<float> &elevations);

private:
    QString m_workFolder;
};

// Size of one record of the retaining-wall sibling's terrain-points lists.
inline constexpr int kOrvelaGroundPoints = 10;
// Steps a "GEOGRAVV.DAT" record holds: s - 1 rows of 20.
inline constexpr int kOrvelaMaxSteps = 21;

// The retaining-wall sibling.
class TExchangeStream;

class TOrvela
{
public:
    TOrvela();
    // Open files that were not closed are dropped: the files of those names stay as they were.
    ~TOrvela();
    TOrvela(const TOrvela &) = delete;
    TOrvela &operator=(const TOrvela &) = delete;
    bool IsInstalled();
    void PrepareWorkFolder(const QString &projectFile);
    // The working folder's name, nothing created.
    QString WorkFolderFor(const QString &projectFile) const;
    void Launch();
    const QString &WorkFolder() const { return m_workFolder; }
    void SetWorkFolder(const QString &folder) { m_workFolder = folder; }
    std::int32_t WallCount() const { return m_wallCount; }

    // The files that collect one record a wall, open from their open call to their close call.
    void OpenDatigen();
    void CloseDatigen();
    void OpenDaterr();
    void CloseDaterr();
    // "GEOPARA.DAT", "GEOGRAVV.DAT" and "GEOGRAVM.DAT" together.
    void OpenGeoFiles();
    void CloseGeoFiles();
    void OpenGeofond();
    void CloseGeofond();

    // One wall more, and its "DATIGEN.dat" record.
    void AddWall(const QString &title, const QString &subtitle, std::int32_t wallType);
    // The current wall's own files: "COMBIN", "CARITE", "STRATI" + wall count + ".DAT".
    void WriteCombinFile();
    void WriteCariteFile(bool loadPresent, float startAbscissa, float endAbscissa, float load);
    void WriteStratiFile(float depth1, float angle1, float cohesion1, float unitWeight1, float secondAngle1,
                         float secondCohesion1, float depth2, float angle2, float cohesion2, float unitWeight2,
                         float secondAngle2, float secondCohesion2);
    // Ten pairs are written whatever the count; a count above ten is refused (ETerravox).
    void WriteDaterrRecord(std::int32_t pointCount, double wallHeight, double soilHeight, double angle,
                           const std::array<float, kOrvelaGroundPoints> &x, const std::array<float, kOrvelaGroundPoints> &y);
    void WriteGeoparaRecord(float height, float crestThickness, float baseThickness);
    void WriteGeofondRecord(float toeWidth, float foundationHeight, float heelWidth);
    // A step count above 21 does not fit the record and is refused (ETerravox).
    void WriteGeogravvRecord(std::int32_t stepCount, float height);
    void WriteGeogravmRecord(std::int32_t stepCount);

private:
    QString fileName(const char *name) const;
    QString wallFileName(const char *stem) const;
    QString m_workFolder;
    std::int32_t m_wallCount = 0;
    std::unique_ptr<TExchangeStream> m_datigen, m_daterr, m_geopara, m_geogravv, m_geogravm, m_geofond;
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
    void SetWorkFolder(const QString &folder) { m_workFolder = folder; }

    // "mask7.dat", "VERSWIN.dat" and "mask8.dat".
    void WriteGeneralFiles();
    void WriteMask11File(float x);
    void WriteMask5File(float cohesion1, float angle1, float unitWeight1, float depth1, float cohesion2, float angle2,
                        float unitWeight2, float depth2);
    void WriteMask14File(float load, float second, float third);
    void WriteMask4File(float excavationHeight, float retainedHeight, float slopeAngle, float slopeLength);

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
