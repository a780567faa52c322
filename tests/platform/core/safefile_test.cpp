#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A folder a plain user may enter and write in (the temporary folder itself is the owner's
// alone), so that a child that gave up root rights reaches it.
QString openFolder(const QTemporaryDir &dir, const QString &name)
{
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString folder = dir.filePath(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    return folder;
}

} // namespace

// Mended: a full disk read "Unknown error" and a read-only folder was called a read-only file, in
// English. Each message names the file, the system's reason and what refused.
TEST(SafeFile, FailuresSayWhatRefusedAndWhy)
{
    QTemporaryDir dir;
    const QString folder = openFolder(dir, QStringLiteral("work"));
    const QString path = folder + QStringLiteral("/keep.txt");
    const QString roFolder = openFolder(dir, QStringLiteral("locked"));
    const QString inRoFolder = roFolder + QStringLiteral("/keep.txt");
    writeBytes(inRoFolder, "old");
    QFile::setPermissions(inRoFolder, QFileDevice::Permissions(0x6666));
    QFile::setPermissions(roFolder, QFileDevice::Permissions(0x5555));
    const QString roFile = folder + QStringLiteral("/ro.txt");
    writeBytes(roFile, "old");
    QFile::setPermissions(roFile, QFileDevice::Permissions(0x4444));

    struct Case {
        QString path;
        testsupport::ChildLimits limits;
        QString message;
    } cases[] = {
        {path, {4096, false},
         "Impossibile scrivere il file " + path + ": superata la dimensione massima consentita per un file"},
        {inRoFolder, {-1, true},
         "Impossibile scrivere il file " + inRoFolder + ": la cartella " + roFolder + " non lo permette (permesso negato)"},
        {roFile, {-1, true}, "Impossibile scrivere il file " + roFile + ": il file non lo permette (permesso negato)"},
    };
    writeBytes(path, "old");
    QFile::setPermissions(path, QFileDevice::Permissions(0x6666));
    for (const Case &c : cases) {
        const auto message = testsupport::runInChild(
            [&] {
                QString error;
                if (writeFileAtomic(c.path, QByteArray(100000, 'x'), &error))
                    return QByteArray("written");
                return error.toUtf8();
            },
            c.limits);
        ASSERT_TRUE(message) << c.path.toStdString();
        EXPECT_EQ(QString::fromUtf8(*message), c.message);
        EXPECT_EQ(readBytes(c.path), QByteArray("old"));
    }
    QFile::setPermissions(roFolder, QFileDevice::Permissions(0x7777));
    EXPECT_EQ(filesIn(folder), QStringList({"keep.txt", "ro.txt"}));
    EXPECT_EQ(filesIn(roFolder), QStringList{"keep.txt"});
}

TEST(SafeFile, FullDiskSaysSo)
{
    testsupport::SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString path = disk.path() + QStringLiteral("/keep.txt");
    writeBytes(path, "old");
    QString error;
    EXPECT_FALSE(writeFileAtomic(path, QByteArray(256 * 1024, 'x'), &error));
    EXPECT_EQ(error, "Impossibile scrivere il file " + path + ": spazio esaurito sul disco");
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    EXPECT_EQ(filesIn(disk.path()), QStringList{"keep.txt"});
}

TEST(SafeFile, MessagesGoThroughTheInstalledTranslator)
{
    setTextTranslator([](const QString &t) { return QStringLiteral("<") + t + u'>'; });
    const testsupport::ScopeGuard untranslated([] { setTextTranslator(nullptr); });
    FileFailure f;
    f.path = QStringLiteral("/x/a.dis");
    f.error = ENOSPC;
    f.refuser = FileFailure::Refuser::Disk;
    const QString message = describeFileFailure(f);
    setTextTranslator(nullptr);
    EXPECT_EQ(message, QStringLiteral("<Impossibile scrivere il file /x/a.dis: <spazio esaurito sul disco>>"));
    f.error = 9999; // a reason with no words of ours still tells the number
    EXPECT_TRUE(describeFileFailure(f).contains("errore di sistema 9999"));
}

TEST(SafeFile, ReadFailuresTellTheFolderFromTheFile)
{
    QTemporaryDir dir;
    QString error;
    const QString missingFolder = dir.filePath(QStringLiteral("none/a.txt"));
    EXPECT_FALSE(readTextLines(missingFolder, &error));
    EXPECT_EQ(error, "Impossibile leggere il file " + missingFolder + ": la cartella " + dir.filePath("none") +
                         " non lo permette (file o cartella inesistente)");
    const QString missingFile = dir.filePath(QStringLiteral("b.txt"));
    EXPECT_FALSE(readTextLines(missingFile, &error));
    EXPECT_EQ(error, "Impossibile leggere il file " + missingFile + ": file o cartella inesistente");
    EXPECT_FALSE(readTextLines(dir.path(), &error));
    EXPECT_EQ(error, "Impossibile leggere il file " + dir.path() + ": è una cartella");
}

// Files staged together go in place together: when the second cannot, the first is put back.
TEST(SafeFile, AFailedSetPutsBackWhatItReplaced)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("A.DIS"));
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    const QString second = dir.filePath(QStringLiteral("sub/A.WCP"));
    writeBytes(first, "old drawing");
    writeBytes(second, "old settings");
    {
        StagedFile a(first), b(second);
        ASSERT_TRUE(a.open() && a.write("new drawing") && a.finish());
        ASSERT_TRUE(b.open() && b.write("new settings") && b.finish());
        // The second file's folder goes away before the names change.
        ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("moved"))));
        FileFailure failure;
        EXPECT_FALSE(commitStagedFiles({&a, &b}, &failure));
        EXPECT_EQ(failure.path, second);
        EXPECT_EQ(failure.error, ENOENT);
    }
    EXPECT_EQ(readBytes(first), QByteArray("old drawing"));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("moved/A.WCP"))), QByteArray("old settings"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"A.DIS"});

    // Both in place, new and replaced, and no temporary file left.
    const QString fresh = dir.filePath(QStringLiteral("NEW.WCP"));
    StagedFile a(first), b(fresh);
    ASSERT_TRUE(a.open() && a.write("new drawing") && a.finish());
    ASSERT_TRUE(b.open() && b.write("new settings") && b.finish());
    EXPECT_TRUE(commitStagedFiles({&a, &b}));
    EXPECT_EQ(readBytes(first), QByteArray("new drawing"));
    EXPECT_EQ(readBytes(fresh), QByteArray("new settings"));
    EXPECT_EQ(filesIn(dir.path()), QStringList({"A.DIS", "NEW.WCP"}));
}

namespace {

int g_stopAt = -1;
void stopHere(int step)
{
    if (step == g_stopAt)
        ::raise(SIGKILL);
}

// Saves the family {A.ENQ, A.IDX, A.STM} with `text` in a child that a kill stops at `step`
// (-1: not stopped); answers whether the child was killed.
bool saveFamilyKilledAt(const QString &folder, const QByteArray &text, int step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        g_stopAt = step;
        setFamilyStepHook(&stopHere);
        StagedFile a(folder + "/A.ENQ"), b(folder + "/A.IDX"), c(folder + "/A.STM");
        for (StagedFile *f : {&a, &b, &c})
            if (!(f->open() && f->write(text) && f->finish()))
                ::_exit(2);
        ::_exit(commitStagedFiles({&a, &b, &c}) ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

} // namespace

// Mended: a kill during a save of files that belong together left a new file beside old ones,
// and the hidden temporary files of killed saves stayed for good. Killed at every step, the
// next open finds the whole old family or the whole new one, and no leftovers.
TEST(SafeFile, AFamilyKilledAtAnyStepIsFoundWholeByTheNextOpen)
{
    for (int step = -1; step <= 3; ++step) {
        QTemporaryDir dir;
        for (const char *name : {"A.ENQ", "A.IDX", "A.STM"})
            writeBytes(dir.filePath(name), "old");
        const bool killed = saveFamilyKilledAt(dir.path(), "new", step);
        EXPECT_EQ(killed, step >= 0) << step;
        if (killed) {
            EXPECT_TRUE(QFile::exists(familyMarkerPath(dir.filePath("A.ENQ")))) << step;
        }
        // Opening any one of them finishes the switch the marker announced.
        QByteArray bytes;
        ASSERT_TRUE(readFileBytes(dir.filePath("A.IDX"), bytes));
        for (const char *name : {"A.ENQ", "A.IDX", "A.STM"})
            EXPECT_EQ(readBytes(dir.filePath(name)), QByteArray("new")) << step << name;
        EXPECT_EQ(filesIn(dir.path()), QStringList({"A.ENQ", "A.IDX", "A.STM"})) << step;
    }
}

// A file another writer saves safely on its own (the CAD module's drawing) into the temporary
// name of a family's member takes its place with the family: killed before the writer ended
// (step -2), after it (-3) or in the switch (0..2), or not at all (-1), the next open finds all
// old or all new.
TEST(SafeFile, AFileWrittenByAnotherWriterTakesItsPlaceWithTheFamily)
{
    for (int step = -3; step <= 2; ++step) {
        QTemporaryDir dir;
        for (const char *name : {"A.ENQ", "A.DXF"})
            writeBytes(dir.filePath(name), "old");
        const pid_t child = ::fork();
        if (child == 0) {
            g_stopAt = step;
            setFamilyStepHook(&stopHere);
            StagedFile book(dir.filePath("A.ENQ")), drawing(dir.filePath("A.DXF"));
            if (!drawing.openForWriter() || !drawing.temporaryPath().endsWith(".DXF"))
                ::_exit(2);
            if (step == -2) {
                StagedFile writer(drawing.temporaryPath());
                if (writer.open() && writer.write("half"))
                    ::raise(SIGKILL);
                ::_exit(2);
            }
            if (!writeFileAtomic(drawing.temporaryPath(), QByteArray("new")))
                ::_exit(2);
            if (step == -3)
                ::raise(SIGKILL);
            if (!(drawing.holdWrittenFile() && book.open() && book.write("new") && book.finish()))
                ::_exit(2);
            ::_exit(commitStagedFiles({&book, &drawing}) ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << step;
        tidyAfterKilledSavesOfFamily(dir.filePath("A"));
        const QByteArray expected = step >= -1 ? "new" : "old";
        EXPECT_EQ(readBytes(dir.filePath("A.ENQ")), expected) << step;
        EXPECT_EQ(readBytes(dir.filePath("A.DXF")), expected) << step;
        EXPECT_EQ(filesIn(dir.path()), QStringList({"A.DXF", "A.ENQ"})) << step;
    }
}

// The name a writer shows for the temporary file it writes another file's bytes under is the
// file it stands for; any other name, even one that looks alike, is shown as it is.
TEST(SafeFile, AWritersTemporaryNameStandsForItsTarget)
{
    QTemporaryDir dir;
    StagedFile drawing(dir.filePath("rilievo##Pianoquotato.DXF"));
    ASSERT_TRUE(drawing.openForWriter());
    EXPECT_NE(drawing.temporaryPath(), drawing.path());
    EXPECT_EQ(stagedTargetOf(drawing.temporaryPath()), drawing.path());
    for (const char *other : {"rilievo.DXF", ".rilievo.DXF.tvx-notes", ".rilievo.DXF.tvx-a1B2c3.DWG", "rilievo.DXF.tvx-a1B2c3.DXF"})
        EXPECT_EQ(stagedTargetOf(dir.filePath(other)), dir.filePath(other)) << other;
}

TEST(SafeFile, LeftoversOfAKillBeforeTheMarkerGoAndTheOldFamilyStays)
{
    QTemporaryDir dir;
    for (const char *name : {"A.ENQ", "A.IDX", "A.STM"})
        writeBytes(dir.filePath(name), "old");
    // A save killed while its new files were still being written: no marker yet.
    const pid_t child = ::fork();
    if (child == 0) {
        StagedFile a(dir.filePath("A.ENQ")), b(dir.filePath("A.IDX"));
        if (a.open() && a.write("half") && b.open() && b.write("ha"))
            ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(filesIn(dir.path()).size(), 5u);
    // A running save's files are left alone by another open.
    StagedFile live(dir.filePath("A.ENQ"));
    ASSERT_TRUE(live.open() && live.write("live"));
    QByteArray bytes;
    ASSERT_TRUE(readFileBytes(dir.filePath("A.ENQ"), bytes));
    EXPECT_EQ(bytes, QByteArray("old"));
    // The killed save's temporary file of A.ENQ went with that open; the one of A.IDX goes
    // when A.IDX is opened or saved.
    EXPECT_EQ(filesIn(dir.path()).size(), 5u);
    ASSERT_TRUE(writeFileAtomic(dir.filePath("A.IDX"), QByteArray("idx")));
    EXPECT_EQ(filesIn(dir.path()).size(), 4u);
    live.cancel();
    EXPECT_EQ(filesIn(dir.path()), QStringList({"A.ENQ", "A.IDX", "A.STM"}));
    EXPECT_EQ(readBytes(dir.filePath("A.ENQ")), QByteArray("old"));
}

// Mended: a save killed half-way left its temporary file (a 2 MB companion drawing's) until that
// very file was written again, through every restart. Opening the project (or the drawing) clears
// the leftovers of all its files, in any case, and nothing else: not a neighbour project's, not
// a name that only looks like one, not a save running now in this process.
TEST(SafeFile, OpeningAFamilyClearsTheLeftoversOfItsKilledSavesOnly)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath("Prog1##Pianoquotato.DXF");
    writeBytes(dir.filePath("Prog1.TOP"), "[GENERALE]\r\n");
    writeBytes(plan, "old");
    const pid_t child = ::fork();
    if (child == 0) {
        StagedFile f(plan);
        if (f.open() && f.write(QByteArray(2 << 20, 'x')))
            ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList killedOfTheProject = {".PROG1.ENQ.tvx-a1B2c3", ".Prog1.^STAZ##S1.tvx-Zz9yY8",
                                            ".Prog1.DIS.tvx-q1W2e3-old", ".Prog1.ENQ.tvx-family-k3J4h5",
                                            ".Prog1##Pianoquotato.DXF.tvx-m4N5b6.DXF",
                                            "..Prog1##Pianoquotato.DXF.tvx-m4N5b6.DXF.tvx-Qq1Ww2"};
    const QStringList others = {".Prog1.2024.ENQ.tvx-a1B2c3", ".Altro.ENQ.tvx-a1B2c3", ".Prog1.ENQ.tvx-notes",
                                ".Prog1.ENQ.tvx-a1B2c3.bak", "Prog1.ENQ.tvx-a1B2c3", ".Prog12.ENQ.tvx-a1B2c3",
                                ".Prog1##Pianoquotato.DXF.tvx-m4N5b6.WCP"};
    for (const QString &name : killedOfTheProject + others)
        writeBytes(dir.filePath(name), "left");
    StagedFile live(dir.filePath("Prog1.STM"));
    ASSERT_TRUE(live.open() && live.write("live"));
    const QStringList before = filesIn(dir.path());
    ASSERT_EQ(before.size(), 2 + 1 + killedOfTheProject.size() + others.size() + 1);

    tidyAfterKilledSavesOfFamily(dir.filePath("prog1"));

    QStringList expected = {"Prog1##Pianoquotato.DXF", "Prog1.TOP"};
    expected += others;
    for (const QString &name : before)
        if (name.startsWith(".Prog1.STM.tvx-"))
            expected << name; // the running save's
    expected.sort();
    EXPECT_EQ(filesIn(dir.path()), expected);
    EXPECT_EQ(readBytes(plan), QByteArray("old"));
    ASSERT_TRUE(live.finish() && commitStagedFiles({&live}));
    EXPECT_EQ(readBytes(dir.filePath("Prog1.STM")), QByteArray("live"));
}

namespace {

// A save that asks for the file it replaces to be removed on the remover's thread.
bool saveLeavingTheOldFile(const QString &path, const QByteArray &bytes)
{
    StagedFile f(path);
    f.removeReplacedInBackground(true);
    return f.open() && f.write(bytes) && f.finish() && commitStagedFiles({&f});
}

// Replaced files wait while it lives; it lets them go, and waits for them, when it ends.
struct THeldRemovals {
    THeldRemovals() { holdReplacedFilesForTests(true); }
    ~THeldRemovals()
    {
        holdReplacedFilesForTests(false);
        waitForReplacedFiles();
    }
};

QStringList hiddenIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(QRegularExpression("^\\."));
}

} // namespace

// A large file a save replaced is removed on a thread of its own: until then it lies beside the
// target, locked, with its old bytes (the clean-up every open makes leaves it alone); the next
// commit waits for it, so no more than one is ever left; a small replaced file goes at once.
TEST(SafeFile, ALargeReplacedFileIsRemovedOnAThreadOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.dat");
    const QByteArray one(9 << 20, '1'), two(9 << 20, '2'), three(9 << 20, '3');
    writeBytes(path, one);
    {
        const THeldRemovals held;
        const QString small = dir.filePath("small.dat");
        writeBytes(small, "old");
        ASSERT_TRUE(saveLeavingTheOldFile(small, "new"));
        EXPECT_TRUE(hiddenIn(dir.path()).isEmpty());

        ASSERT_TRUE(saveLeavingTheOldFile(path, two));
        EXPECT_TRUE(readBytes(path) == two);
        QStringList hidden = hiddenIn(dir.path());
        ASSERT_EQ(hidden.size(), 1);
        const QString first = dir.filePath(hidden[0]);
        EXPECT_TRUE(readBytes(first) == one);
        tidyAfterKilledSaves(path);
        EXPECT_TRUE(QFile::exists(first));

        ASSERT_TRUE(saveLeavingTheOldFile(path, three));
        EXPECT_TRUE(readBytes(path) == three);
        hidden = hiddenIn(dir.path());
        ASSERT_EQ(hidden.size(), 1);
        EXPECT_NE(dir.filePath(hidden[0]), first);
        EXPECT_TRUE(readBytes(dir.filePath(hidden[0])) == two);
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList({"big.dat", "small.dat"}));
}

// A disk full of replaced files still waiting to go: the write waits for them and goes on.
TEST(SafeFile, AWriteThatFindsTheDiskFullWaitsForTheReplacedFiles)
{
    testsupport::SmallDisk disk(26 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString path = disk.path() + "/big.dat";
    const QByteArray one(10 << 20, '1'), two(10 << 20, '2'), three(10 << 20, '3');
    writeBytes(path, one);
    {
        const THeldRemovals held;
        ASSERT_TRUE(saveLeavingTheOldFile(path, two));
        ASSERT_EQ(hiddenIn(disk.path()).size(), 1);
        StagedFile f(path);
        f.removeReplacedInBackground(true);
        ASSERT_TRUE(f.open());
        EXPECT_TRUE(f.write(three)) << describeFileFailure(f.failure()).toStdString();
        ASSERT_TRUE(f.finish());
        ASSERT_TRUE(commitStagedFiles({&f}));
    }
    EXPECT_TRUE(readBytes(path) == three);
    EXPECT_EQ(filesIn(disk.path()), QStringList{"big.dat"});
}

// A program that ends removes what its thread still held; one killed leaves the old file
// beside the target, which the next open removes.
TEST(SafeFile, ReplacedFilesGoWhenTheProgramEndsOrAtTheNextOpen)
{
    for (const bool killed : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.dat");
        const QByteArray one(9 << 20, '1'), two(9 << 20, '2');
        writeBytes(path, one);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);
            holdReplacedFilesForTests(true);
            const bool saved = saveLeavingTheOldFile(path, two) && hiddenIn(dir.path()).size() == 1;
            if (killed)
                ::_exit(saved ? 0 : 3);
            std::exit(saved ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << killed;
        EXPECT_TRUE(readBytes(path) == two);
        EXPECT_EQ(hiddenIn(dir.path()).size(), killed ? 1 : 0);
        QByteArray bytes;
        ASSERT_TRUE(readFileBytes(path, bytes));
        EXPECT_EQ(filesIn(dir.path()), QStringList{"big.dat"}) << killed;
    }
}
