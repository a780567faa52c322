/*
 * Checks the recent-projects list, the project log and the functions that handle a project's
 * family of files, working on real files in temporary folders. A project is a base path without
 * extension, and its files are made by appending to it, as in ".TOP" or "##a.DXF". Tests that need
 * prototypes point TERRAVOX_DATA_DIR at a folder of their own and name the prototypes after the
 * running test executable. The environment variable, the log's clock, the default locale and the
 * family step hook are shared by the whole process, so a test that changes one puts it back before
 * the next runs.
 */
#include "foundation/core/ETerravox.h"
#include "platform/core/safefile.h"
#include "shell/ProjectFiles.h"
#include "support/core/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Replaces whatever the file held, since WriteOnly truncates. A failed ASSERT_TRUE leaves only
// this helper: the calling test is marked failed but runs on.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// A missing file and an empty one both give an empty array, so tests that must tell them apart
// also ask QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's data folder pointed at a folder of the test's own, put back afterwards.
struct TDataFolderGuard {
    // Member initialisers run before the constructor's body, so this reads the old value before
    // qputenv replaces it.
    QByteArray saved = qgetenv("TERRAVOX_DATA_DIR");
    explicit TDataFolderGuard(const QString &folder) { qputenv("TERRAVOX_DATA_DIR", folder.toUtf8()); }
    ~TDataFolderGuard()
    {
        // qgetenv gives an empty array for an unset variable and for an empty one, so both end up
        // unset.
        if (saved.isEmpty())
            qunsetenv("TERRAVOX_DATA_DIR");
        else
            qputenv("TERRAVOX_DATA_DIR", saved);
    }
};

} // namespace

// A new name pushes the last of five out. A known name changes places with the head and the rest
// stay put: opening "3" in 1 2 3 4 5 gives 3 2 1 4 5, not 3 1 2 4 5. An empty name changes
// nothing.
TEST(RecentProjects, NewNamesGoFirstKnownOnesSwapWithTheHead)
{
    struct Case {
        QStringList before;
        QString opened;
        QStringList after;
    };
    const Case cases[] = {
        {{"1", "2", "3", "4", "5"}, "6", {"6", "1", "2", "3", "4"}},
        {{"1", "2", "3", "4", "5"}, "3", {"3", "2", "1", "4", "5"}},
        {{"1", "2"}, "1", {"1", "2"}},
        {{"1", "2"}, "", {"1", "2"}},
        {{"a"}, "A", {"A", "a"}}, // names compare exactly
    };
    for (const Case &c : cases) {
        QStringList list = c.before;
        UpdateRecentList(list, c.opened);
        EXPECT_EQ(list, c.after) << c.opened.toStdString();
    }
}

// On a full disk a line the log could not finish is taken back, and a log the disk could not
// take is not left behind empty: the log keeps whole lines only.
TEST(ProjectLog, AFullDiskLeavesNoCutLineAndNoEmptyLog)
{
    testsupport::SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString base = disk.path() + "/prog";
    writeText(base + ".TOP", "");
    const QString fresh = disk.path() + "/nuovo";
    writeText(fresh + ".TOP", "");
    // Written while there is still room, so that this log has a whole content to compare with
    // later, while the other project has no log yet.
    ASSERT_TRUE(TProjectLog::Write(base, "INIZIO SESSIONE"));
    const QByteArray before = readAll(base + ".LOG");
    {
        QFile filler(disk.path() + "/filler");
        // Unbuffered, so that a write the disk cannot take comes back short at once; a buffered
        // one could report success for bytes still in memory, and the loop below would go on.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    QString error;
    // 6000 characters are more than one 4096-byte block, so the line cannot slip into spare room
    // at the end of the log's last block.
    EXPECT_FALSE(TProjectLog::Write(base, QString(6000, 'm'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(base + ".LOG"), before);
    EXPECT_FALSE(TProjectLog::Write(fresh, QString(6000, 'm')));
    EXPECT_FALSE(QFile::exists(fresh + ".LOG"));
}

TEST(ProjectLog, ANewLogStartsWithTheLoginLineAndUsesTheLocaleMonth)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("prog");
    // Without the .TOP nothing is written and the result is still true, so true alone does not
    // prove that a line reached the log.
    EXPECT_TRUE(TProjectLog::Write(base, "INIZIO SESSIONE"));
    EXPECT_FALSE(QFile::exists(base + ".LOG")) << "no log before the project has its .TOP";

    writeText(base + ".TOP", "");
    const QDateTime when(QDate(2026, 12, 3), QTime(9, 5));
    // A fixed time makes the stamps predictable; the clock is cleared after the writes so that
    // later tests do not inherit it.
    TProjectLog::Clock() = [when] { return when; };
    EXPECT_TRUE(TProjectLog::Write(base, "INIZIO SESSIONE"));
    EXPECT_TRUE(TProjectLog::Write(base, "FINE SESSIONE"));
    TProjectLog::Clock() = nullptr;
    const QString stamp = TProjectLog::TimeStamp(when);
    // The first write adds two lines, the login and its own message; the second adds only its
    // message, because the log then exists.
    EXPECT_EQ(QString::fromUtf8(readAll(base + ".LOG")), stamp + " LOGIN : " + TProjectLog::UserLabel() + "\r\n" + stamp
                                                             + " MESSAGGIO : INIZIO SESSIONE\r\n" + stamp
                                                             + " MESSAGGIO : FINE SESSIONE\r\n");
    EXPECT_FALSE(TProjectLog::UserLabel().isEmpty());

    // The month as the system's date command names it in Italian.
    QProcess date;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "it_IT.UTF-8");
    date.setProcessEnvironment(env);
    date.start("date", {"-d", "2026-12-03 09:05", "+%H:%M %d %B %Y"});
    if (date.waitForFinished() && date.exitCode() == 0) {
        const QString expected = QString::fromUtf8(date.readAllStandardOutput()).trimmed();
        // Where the Italian locale is not installed, date names the month in another language, and
        // the comparison is skipped rather than failed.
        if (expected.contains("dicembre")) {
            // A default-constructed QLocale is a copy of the current default, which is what has to
            // be restored.
            const QLocale saved;
            QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
            EXPECT_EQ(TProjectLog::TimeStamp(when), expected);
            QLocale::setDefault(saved);
        }
    }
}

TEST(ProjectLog, ALogThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("prog");
    writeText(base + ".TOP", "");
    // Opening a folder for writing fails even for root, which removing write permission would not
    // ensure.
    ASSERT_TRUE(QDir().mkpath(base + ".LOG")); // a folder where the log should be
    QString error;
    EXPECT_FALSE(TProjectLog::Write(base, "x", &error));
    EXPECT_TRUE(error.contains("prog.LOG"));
}

TEST(ProjectFamily, ListsOwnFilesThenCompanionsAndLinksWithMappedPaths)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("prog");
    // "progx.TOP" shares the prefix but belongs to another project, and the b companion is created
    // before the a one so that the expected order must come from sorting.
    for (const char *name : {"prog.TOP", "prog.ENQ", "prog##b.DXF", "prog##a.DXF", "progx.TOP", "other.TOP"})
        writeText(dir.filePath(name), "x");
    QDir().mkpath(dir.filePath("prog.dir"));
    writeText(base + ".#LINKEXT", "[LINKDXF]\r\nLINK8=/d/a.dxf\r\nLINK9=\r\nLINK10=C:\\d\\b.dxf\r\n[LINKPLANIMETRIA]\r\nLINK12=/d/p.dwg\r\n");
    // The old entry must vanish: the list is replaced, not added to.
    QStringList list{"stale"};
    ProjectFileList(base, list, {lkPlan, lkDxf});
    // The empty LINK9 is dropped, backslashes become slashes, and the DXF links come before the
    // plan although the call names the plan first.
    EXPECT_EQ(list, QStringList({"/d/a.dxf", "C:/d/b.dxf", "/d/p.dwg"}));
    ProjectFileList(base, list, {lkProjectFiles});
    EXPECT_EQ(list, QStringList({base + ".#LINKEXT", base + ".ENQ", base + ".TOP", base + "##a.DXF", base + "##b.DXF"}));
}

// Dots are free only after "##". Before it, one extension is allowed, and only the "^" kind may
// carry a "##" after it. So "Rilievo.2024.TOP" is refused, since it is the .TOP of a project named
// "Rilievo.2024", and "Rilievo.^X.Y##S" fails for its second dot before the "##".
TEST(ProjectFamily, OwnFilesAreOneExtensionAKindsCompanionOrAHashCompanion)
{
    struct Case {
        const char *file;
        const char *part; // "" when the file is not Rilievo's
    };
    const Case cases[] = {
        {"Rilievo.TOP", ".TOP"},
        {"Rilievo.#LINKEXT", ".#LINKEXT"},
        {"Rilievo.$XX", ".$XX"},
        {"Rilievo.^STAZ##S1", ".^STAZ##S1"},
        {"Rilievo.^STAZ##S.1", ".^STAZ##S.1"},
        {"Rilievo.^STAZ##100.5", ".^STAZ##100.5"},
        {"Rilievo##Plan.DXF", "##Plan.DXF"},
        {"Rilievo##A.1.ENQ", "##A.1.ENQ"},
        {"Rilievo.2024.TOP", ""},
        {"Rilievo.2024.^STAZ##S.1", ""},
        {"Rilievo.2024##Plan.DXF", ""},
        {"Rilievo.bak.ENQ", ""},
        {"Rilievo.^X.Y##S", ""},
        {"Rilievo.", ""},
        {"Rilievo", ""},
        {"Rilievo2.TOP", ""},
        {"rilievo.TOP", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectFamilyPart("Rilievo", c.file), QString::fromLatin1(c.part)) << c.file;
}

TEST(ProjectFamily, DuplicateRebasesEveryFileAndEmptiesTheTargetFirst)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("prog");
    writeText(base + ".TOP", "top");
    writeText(base + "##x.DXF", "dxf");
    // The source has no .ENQ to overwrite this one, so unless the target is emptied first the
    // duplicate would take over these points.
    writeText(dir.filePath("prog1.ENQ"), "old points of the target");
    DuplicateProject(base, dir.filePath("prog1.TOP"));
    EXPECT_EQ(readAll(dir.filePath("prog1.TOP")), "top");
    EXPECT_EQ(readAll(dir.filePath("prog1##x.DXF")), "dxf");
    EXPECT_FALSE(QFile::exists(dir.filePath("prog1.ENQ")));
    EXPECT_TRUE(QFile::exists(base + ".TOP"));
}

TEST(ProjectFamily, OpeningCopiesMissingPrototypesAndKeepsTheProjectDrawing)
{
    QTemporaryDir data, dir;
    // Declared after the folders, so it is destroyed first and the variable is restored before the
    // data folder is removed.
    TDataFolderGuard guard(data.path());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString base = dir.filePath("prog");
    // A missing prototype is named and nothing is copied.
    writeText(data.filePath(exe + ".SIM"), "sim");
    try {
        CopyProjectPrototypes(base);
        ADD_FAILURE() << "no error for a missing prototype";
    } catch (const foundation::EFOpenError &e) {
        EXPECT_TRUE(e.message().contains(exe + ".WCP")) << e.message().toStdString();
    }
    // The .SIM prototype was available, so its absence here shows that the prototypes are looked
    // up before the first copy.
    EXPECT_FALSE(QFile::exists(base + ".SIM"));

    writeText(data.filePath(exe + ".WCP"), "wcp");
    writeText(data.filePath(exe + ".DIS"), "dis");
    struct Case {
        const char *present; // project files there before opening
        QByteArray sim, wcp, dis;
    };
    // The .DIS prototype is copied only when the project lacks both .WCP and .DIS. With "SIM WCP"
    // present, .DIS stays missing and reads as empty; with "DIS" present, .WCP is copied and the
    // project's own .DIS is kept.
    const Case cases[] = {
        {"", "sim", "wcp", "dis"},
        {"SIM WCP", "own", "own", ""},
        // Without .WCP the settings come from the prototype, the project's drawing stays.
        {"DIS", "sim", "wcp", "own"},
    };
    for (const Case &c : cases) {
        for (const char *ext : {".SIM", ".WCP", ".DIS"})
            QFile::remove(base + ext);
        // SkipEmptyParts matters for the first case: splitting "" would otherwise give one empty
        // part and create a file named "prog.".
        for (const QString &ext : QString::fromLatin1(c.present).split(' ', Qt::SkipEmptyParts))
            writeText(base + "." + ext, "own");
        CopyProjectPrototypes(base);
        EXPECT_EQ(readAll(base + ".SIM"), c.sim) << c.present;
        EXPECT_EQ(readAll(base + ".WCP"), c.wcp) << c.present;
        EXPECT_EQ(readAll(base + ".DIS"), c.dis) << c.present;
    }
}

TEST(ProjectFamily, ClearingTheSurveyDeletesItsFilesAndPutsThePrototypeDrawingBack)
{
    QTemporaryDir data, dir;
    TDataFolderGuard guard(data.path());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString base = dir.filePath("prog");
    for (const char *ext : {".TOPOGRAFIA", ".ENQ", ".STZ", ".ARE", ".WCP", ".DIS", ".POL"})
        writeText(base + ext, "own");
    QStringList stations;
    // Without the prototypes nothing is deleted.
    EXPECT_THROW(ClearSurveyFiles(base, [&](const QString &stz) { stations << stz; }), foundation::EFOpenError);
    EXPECT_TRUE(QFile::exists(base + ".ENQ"));
    EXPECT_TRUE(stations.isEmpty());
    writeText(data.filePath(exe + ".WCP"), "wcp");
    writeText(data.filePath(exe + ".DIS"), "dis");
    ClearSurveyFiles(base, [&](const QString &stz) { stations << stz; });
    // The .STZ goes to the callback, which here only records the path, so the deletion checks
    // below leave that file out.
    EXPECT_EQ(stations, QStringList{base + ".STZ"});
    for (const char *ext : {".TOPOGRAFIA", ".ENQ", ".ARE"})
        EXPECT_FALSE(QFile::exists(base + ext)) << ext;
    EXPECT_EQ(readAll(base + ".WCP"), "wcp");
    EXPECT_EQ(readAll(base + ".DIS"), "dis");
    EXPECT_EQ(readAll(base + ".POL"), "own");
}

namespace {

// The hook receives nothing but a step number, so the base path goes in, and what it saw comes
// out, through these variables.
QString g_clearedBase;
QByteArray g_drawingAtSwitch;
int g_switches = 0;

// Only step 0 is recorded, when both old files must still be whole; ignoring later steps makes
// g_switches count switches, not steps. The '|' keeps the two contents apart, so a file already
// gone would show as an empty side.
void recordDrawingAtSwitch(int step)
{
    if (step != 0)
        return;
    ++g_switches;
    g_drawingAtSwitch = readAll(g_clearedBase + ".WCP") + '|' + readAll(g_clearedBase + ".DIS");
}

} // namespace

// Mended: clearing the survey removed the project's ".WCP" and ".DIS" and then wrote the
// prototypes over them in place: a kill in between left the project without its drawing. The
// copies are written beside them and take their place together; the other files go as before
// and a file of the user's with a temporary-looking name is left alone.
TEST(ProjectFamily, ClearingTheSurveyReplacesTheDrawingInOneStep)
{
    QTemporaryDir data, dir;
    TDataFolderGuard guard(data.path());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString base = dir.filePath("prog");
    // The length is given because the text holds a zero byte, where a plain C string would end
    // after 5 of the 11 bytes. The space after \xff also ends the escape, which would otherwise
    // swallow the "e" as a hex digit.
    const QByteArray dis("dis\r\n\0\xff end", 11);
    writeText(data.filePath(exe + ".WCP"), "wcp\r\n");
    writeText(data.filePath(exe + ".DIS"), dis);
    for (const char *ext : {".ENQ", ".WCP", ".DIS", ".~WCP", ".DIS.tmp"})
        writeText(base + ext, "own");
    g_clearedBase = base;
    g_switches = 0;
    platform::setFamilyStepHook(&recordDrawingAtSwitch);
    ClearSurveyFiles(base, nullptr);
    platform::setFamilyStepHook(nullptr);
    EXPECT_EQ(g_switches, 1);
    EXPECT_EQ(g_drawingAtSwitch, "own|own");
    EXPECT_FALSE(QFile::exists(base + ".ENQ"));
    EXPECT_EQ(readAll(base + ".WCP"), "wcp\r\n");
    EXPECT_EQ(readAll(base + ".DIS"), dis);
    EXPECT_EQ(readAll(base + ".~WCP"), "own");
    EXPECT_EQ(readAll(base + ".DIS.tmp"), "own");
    // QDir::Hidden is needed to see names that begin with a dot, which the listing would otherwise
    // pass over.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".tvx").isEmpty());
}
