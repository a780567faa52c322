// The project file family: which files belong to a project, its external links as stored, the
// files copied beside a project when it opens, duplication, the recent-projects list and the
// project log. No window here: the main window's commands call these.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace shell {

// Link kinds of the project's ".#LINKEXT" (kind 0 is the project's own files, listed from disk).
enum TLinkKind { lkProjectFiles = 0, lkDxf = 1, lkRaster = 2, lkStavix = 3, lkPlan = 4 };

// Section of the links file holding a kind (1..4); "" for kind 0.
QString LinkSection(int kind);

// The part of a file name that makes it a file of the project named baseName (no folder): "."
// and one extension without a further dot, ".^" + kind + "##" + a name (dots allowed), or "##"
// and anything. Empty for any other file, another project's ("Rilievo.2024.ENQ" beside
// "Rilievo") among them.
QString ProjectFamilyPart(const QString &baseName, const QString &fileName);
// Every file (not folder) of the project folder of the project's own family (ProjectFamilyPart):
// first those whose part starts with ".", then the "##" companions, with full paths; each group
// in name order.
QStringList ListProjectFiles(const QString &base);
// Appends the paths of one kind: kind 0 from the disk, kinds 1..4 the non-empty values of the
// kind's section in file order (paths written by the Windows program mapped to '/').
void ListProjectLinks(const QString &base, QStringList &list, int kind);
// Empties the list, then appends every kind of the set in increasing order.
void ProjectFileList(const QString &base, QStringList &list, std::initializer_list<int> kinds);

// Deletes every file of the project's own family through the action that runs (each set aside,
// put back when the action does not end well). A file that cannot be set aside raises
// EFCreateError with the reason; the files removed before it come back with the action.
void DeleteProjectFamily(const QString &base);

// Copies a file of the project through a staged file: written whole beside the target, then put
// in place (kept first by the action that runs, if any). A read or write failure raises the file
// and the reason (EFOpenError, EFCreateError, EInOutError); the target stays as it was.
void CopyProjectFile(const QString &source, const QString &target);

// The lock file that says which program has the project open: hidden beside the project's
// files (".Rilievo.lock"), so that no listing of its family counts, copies or deletes it, and
// named from the folder's real path, so that a project reached through a link has one lock.
QString ProjectLockFile(const QString &base);

// A program file shipped in the data folder, named after the executable with the extension.
QString ProgramFile(const QString &extension);

// Opening a project: copies the program's ".SIM" beside the project when it has none and, when
// the project has no ".WCP", the program's ".WCP", and the program's ".DIS" when the project has
// no drawing of its own. Every prototype needed is checked before anything is copied: a missing
// one raises EFOpenError naming it and leaves the folder as it was. Each copy is written beside
// its name and put in place in the action that runs, so that an opening stopped afterwards (the
// user kept the drawing, a kill) takes them away again with the action. Answers the files made.
QStringList CopyProjectPrototypes(const QString &base);

// Before a survey is replaced by an import: deletes the offsets and fiducial file and the points
// file, lets deleteStations remove the stations list with every readings file (it receives the
// ".STZ" path), deletes the contours, then puts the program's ".WCP" and ".DIS" in place of the
// project's (ResetDrawingToPrototypes). The prototypes are read first: a missing one raises
// EFOpenError and nothing is deleted.
void ClearSurveyFiles(const QString &base, const std::function<void(const QString &stzFile)> &deleteStations);

// Puts copies of the program's ".WCP" and ".DIS" in place of the project's, both written as one
// family beside their targets and renamed over them: a failure or a kill leaves both old files
// or both new ones, never a project without them. A prototype that cannot be read raises
// EFOpenError naming it, a copy that cannot be written EFCreateError with the reason; either
// way the project's files are as they were.
void ResetDrawingToPrototypes(const QString &base);

// Copies every file of the source project's family beside the target ".TOP", each renamed to
// the target's base with its own part kept (RebaseCompanionName). The target family is emptied
// first. One action of the file set (inside the one that runs, if any): a failure raises the
// reason and leaves the target's files as they were; a kill leaves them so at the next tidy.
void DuplicateProject(const QString &sourceBase, const QString &targetTopFile);

// The recent list after a project became current: a new name goes to the head (at most 5
// entries kept), a known one swaps places with the head; an empty name changes nothing.
void UpdateRecentList(QStringList &recent, const QString &base);

// The project log (base + ".LOG").
class TProjectLog
{
public:
    // The time stamp of a line: "hh:mm dd <full month name of the locale> yyyy".
    static QString TimeStamp(const QDateTime &when);
    // The login name of the user (the account name), for the first line of a new log.
    static QString UserLabel();
    // Appends one line (and the LOGIN line first when the log is new). Nothing when base + ".TOP"
    // does not exist. False, with *error set, when the log cannot be written.
    static bool Write(const QString &base, const QString &text, QString *error = nullptr);
    // For tests: the clock of the time stamps (empty: the system clock).
    static std::function<QDateTime()> &Clock();
};

} // namespace shell
