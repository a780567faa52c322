#include "platform/core/fileset.h"
#include "platform/core/leftovers.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <optional>
#include <stdexcept>

using namespace platform;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

QStringList namesInFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// An action over three files of a folder holding A (old) and C (old): A rewritten, B made, C
// removed, each the way the program's saves do it; then `fail` throws before the end.
void runThreeFileAction(const QString &folder, bool fail)
{
    FileSet files;
    const FileSetScope scope(files);
    ASSERT_TRUE(writeTextLines(folder + "/A.TXT", {"new A"}));
    ASSERT_TRUE(writeFileAtomic(folder + "/B.TXT", QByteArray("new B")));
    ASSERT_TRUE(removeFile(folder + "/C.TXT"));
    EXPECT_FALSE(QFile::exists(folder + "/C.TXT"));
    if (fail)
        throw std::runtime_error("disk full");
    files.commit();
}

} // namespace

// An action that fails half-way leaves every file as it was (the one it made gone, the one it
// removed back); one that ends well leaves its new files and nothing hidden beside them.
TEST(FileSet, AnActionIsWholeOrNothing)
{
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "failed" : "ended well");
        QTemporaryDir dir;
        const QString folder = dir.path();
        writeBytes(folder + "/A.TXT", "old A");
        writeBytes(folder + "/C.TXT", "old C");
        try {
            runThreeFileAction(folder, fail);
        } catch (const std::runtime_error &) {
        }
        if (fail) {
            EXPECT_EQ(namesInFolder(folder), QStringList({"A.TXT", "C.TXT"}));
            EXPECT_EQ(readBytes(folder + "/A.TXT"), "old A");
            EXPECT_EQ(readBytes(folder + "/C.TXT"), "old C");
        } else {
            EXPECT_EQ(namesInFolder(folder), QStringList({"A.TXT", "B.TXT"}));
            EXPECT_EQ(readBytes(folder + "/A.TXT"), "new A\r\n");
            EXPECT_EQ(readBytes(folder + "/B.TXT"), "new B");
        }
    }
}

// A file written twice by one action comes back as it was before the first write; a file another
// writer replaces is kept by keep().
TEST(FileSet, TheFirstStateOfAFileIsTheOneKept)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("A.TXT"), other = dir.filePath("O.DXF");
    writeBytes(a, "old A");
    writeBytes(other, "old drawing");
    {
        FileSet files;
        const FileSetScope scope(files);
        ASSERT_TRUE(writeFileAtomic(a, QByteArray("first")));
        ASSERT_TRUE(writeFileAtomic(a, QByteArray("second")));
        ASSERT_TRUE(files.keep(other));
        QFile::remove(other);
        writeBytes(other, "new drawing");
    }
    EXPECT_EQ(readBytes(a), "old A");
    EXPECT_EQ(readBytes(other), "old drawing");
    EXPECT_EQ(namesInFolder(dir.path()), QStringList({"A.TXT", "O.DXF"}));
}

// A save made of smaller saves: the inner one ending well hands its files to the outer action,
// which still puts them back when it fails later.
TEST(FileSet, AnInnerSetThatEndsWellIsUndoneWithTheOuterOne)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("A.TXT"), b = dir.filePath("B.TXT");
    writeBytes(a, "old A");
    {
        FileSet outer;
        const FileSetScope outerScope(outer);
        {
            FileSet inner;
            const FileSetScope innerScope(inner);
            ASSERT_TRUE(writeFileAtomic(a, QByteArray("new A")));
            inner.commit();
        }
        EXPECT_EQ(readBytes(a), "new A");
        ASSERT_TRUE(writeFileAtomic(b, QByteArray("new B")));
    }
    EXPECT_EQ(readBytes(a), "old A");
    EXPECT_EQ(namesInFolder(dir.path()), QStringList({"A.TXT"}));
}

// Without a scope every write and removal is the plain one it always was.
TEST(FileSet, OutsideAScopeNothingIsKept)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("A.TXT");
    FileSet unused;
    ASSERT_TRUE(writeFileAtomic(a, QByteArray("new")));
    EXPECT_TRUE(unused.isEmpty());
    ASSERT_TRUE(removeFile(a));
    EXPECT_TRUE(namesInFolder(dir.path()).isEmpty());
}

namespace {

// The files a kill walk works on: the project PRJ with A, C and D (old); the action rewrites A
// (inside a smaller action of its own), makes B, removes C and writes D and E as one family.
const QMap<QString, QByteArray> kOldFiles = {{"PRJ.A", "old A"}, {"PRJ.C", "old C"}, {"PRJ.D", "old D"}};
const QMap<QString, QByteArray> kNewFiles = {{"PRJ.A", "new A"}, {"PRJ.B", "new B"}, {"PRJ.D", "new D\r\n"}, {"PRJ.E", "new E\r\n"}};

int g_stepsLeft = -1;
int g_steps = 0;

void killAtStep(const char *, const QString &)
{
    ++g_steps;
    if (g_stepsLeft > 0 && --g_stepsLeft == 0)
        ::raise(SIGKILL);
}

// The action in a child killed after its `killAt`-th file operation (never when 0): answers the
// number of operations when it ran to its end.
std::optional<QByteArray> runKilledAt(const QString &folder, int killAt)
{
    return testsupport::runInChild(
        [&] {
            g_stepsLeft = killAt;
            g_steps = 0;
            setFileStepHook(killAtStep);
            FileSet files;
            const FileSetScope scope(files);
            {
                FileSet inner;
                const FileSetScope innerScope(inner);
                if (!writeFileAtomic(folder + "/PRJ.A", QByteArray("new A")))
                    return QByteArray("A failed");
                inner.commit();
            }
            if (!writeFileAtomic(folder + "/PRJ.B", QByteArray("new B")) || !removeFile(folder + "/PRJ.C")
                || !writeTextFamily({{folder + "/PRJ.D", {"new D"}}, {folder + "/PRJ.E", {"new E"}}}))
                return QByteArray("failed");
            files.commit();
            return QByteArray::number(g_steps);
        },
        {});
}

} // namespace

// The action killed after each of its file operations in turn, then the folder tidied as the
// next opening of the project does: it holds the old files whole, or (once the action recorded
// its end) the new files whole, and nothing hidden is left. Before the journal, a kill after the
// first file left the new A beside the old C and D, and the old copies went at the opening.
TEST(FileSet, AnActionKilledAtAnyStepLeavesTheOldFilesOrTheNewOnesWhole)
{
    int steps = 0;
    {
        QTemporaryDir dir;
        for (auto f = kOldFiles.cbegin(); f != kOldFiles.cend(); ++f)
            writeBytes(dir.filePath(f.key()), f.value());
        const std::optional<QByteArray> ran = runKilledAt(dir.path(), 0);
        ASSERT_TRUE(ran.has_value());
        steps = ran->toInt();
        ASSERT_GT(steps, 8) << ran->toStdString();
        EXPECT_EQ(testsupport::folderFiles(dir.path()), kNewFiles);
    }
    bool sawOld = false, sawNew = false;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(k);
        QTemporaryDir dir;
        for (auto f = kOldFiles.cbegin(); f != kOldFiles.cend(); ++f)
            writeBytes(dir.filePath(f.key()), f.value());
        EXPECT_FALSE(runKilledAt(dir.path(), k).has_value()) << "not killed";
        tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
        const QMap<QString, QByteArray> after = testsupport::folderFiles(dir.path());
        EXPECT_TRUE(after == kOldFiles || after == kNewFiles) << QStringList(after.keys()).join(u' ').toStdString();
        sawOld = sawOld || after == kOldFiles;
        sawNew = sawNew || after == kNewFiles;
    }
    EXPECT_TRUE(sawOld && sawNew);
}

namespace {

// An action that removes C, has a smaller action of its own write C anew, writes A, and then
// fails: it puts everything back, and a kill may stop it anywhere, the putting back included.
std::optional<QByteArray> runFailingKilledAt(const QString &folder, int killAt)
{
    return testsupport::runInChild(
        [&] {
            g_stepsLeft = killAt;
            g_steps = 0;
            setFileStepHook(killAtStep);
            {
                FileSet files;
                const FileSetScope scope(files);
                if (!removeFile(folder + "/PRJ.C"))
                    return QByteArray("C failed");
                {
                    FileSet inner;
                    const FileSetScope innerScope(inner);
                    if (!writeFileAtomic(folder + "/PRJ.C", QByteArray("new C")))
                        return QByteArray("C failed");
                    inner.commit();
                }
                if (!writeFileAtomic(folder + "/PRJ.A", QByteArray("new A")))
                    return QByteArray("A failed");
            } // no commit: the action is given up
            return QByteArray::number(g_steps);
        },
        {});
}

} // namespace

// A kill while an action puts its files back leaves the old files whole: a file kept twice (by
// the action, then again by a smaller action inside it) comes back as it was before the whole
// action, not as the smaller action found it. Before, a kill after the first copy went back
// left the file deleted by the later record.
TEST(FileSet, AnActionKilledWhilePuttingBackLeavesTheOldFiles)
{
    int steps = 0;
    {
        QTemporaryDir dir;
        for (auto f = kOldFiles.cbegin(); f != kOldFiles.cend(); ++f)
            writeBytes(dir.filePath(f.key()), f.value());
        const std::optional<QByteArray> ran = runFailingKilledAt(dir.path(), 0);
        ASSERT_TRUE(ran.has_value());
        steps = ran->toInt();
        ASSERT_GT(steps, 6) << ran->toStdString();
        EXPECT_EQ(testsupport::folderFiles(dir.path()), kOldFiles);
    }
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(k);
        QTemporaryDir dir;
        for (auto f = kOldFiles.cbegin(); f != kOldFiles.cend(); ++f)
            writeBytes(dir.filePath(f.key()), f.value());
        EXPECT_FALSE(runFailingKilledAt(dir.path(), k).has_value()) << "not killed";
        tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
        EXPECT_EQ(testsupport::folderFiles(dir.path()), kOldFiles);
    }
}

// A journal left by a kill is no running action's only when no program holds it: the tidy of a
// folder while the action runs leaves its old copies and its journal alone.
TEST(FileSet, ATidyWhileTheActionRunsLeavesItsCopies)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("PRJ.A"), "old A");
    {
        FileSet files;
        const FileSetScope scope(files);
        ASSERT_TRUE(writeFileAtomic(dir.filePath("PRJ.A"), QByteArray("new A")));
        tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
        EXPECT_EQ(testsupport::folderFiles(dir.path()).size(), 3); // the file, its copy, the journal
    }
    EXPECT_EQ(testsupport::folderFiles(dir.path()), (QMap<QString, QByteArray>{{"PRJ.A", "old A"}}));
}

namespace {

QStringList g_lone;
void noteLone(const QString &path)
{
    g_lone << QFileInfo(path).fileName();
}

} // namespace

// The writes the tests list as no part of an action: every file put in place or removed while no
// scope is open, whichever way it is written, and none written inside one.
TEST(FileSet, AWriteOutsideAnyScopeIsToldToTheHook)
{
    QTemporaryDir dir;
    g_lone.clear();
    setLoneWriteHook(noteLone);
    {
        FileSet files;
        const FileSetScope scope(files);
        ASSERT_TRUE(writeFileAtomic(dir.filePath("IN.TXT"), QByteArray("in")));
        ASSERT_TRUE(removeFile(dir.filePath("IN.TXT")));
        files.commit();
    }
    ASSERT_TRUE(writeTextLines(dir.filePath("A.TXT"), {"a"}));
    ASSERT_TRUE(writeTextFamily({{dir.filePath("B.TXT"), {"b"}}, {dir.filePath("C.TXT"), {"c"}}}));
    ASSERT_TRUE(removeFile(dir.filePath("A.TXT")));
    setLoneWriteHook(nullptr);
    EXPECT_EQ(g_lone, QStringList({"A.TXT", "B.TXT", "C.TXT", "A.TXT"}));
}

// A rollback at the opening is told: the report names the files put back, once.
TEST(FileSet, ARollBackAtTheOpeningIsReportedOnce)
{
    QTemporaryDir dir;
    for (auto f = kOldFiles.cbegin(); f != kOldFiles.cend(); ++f)
        writeBytes(dir.filePath(f.key()), f.value());
    takeLeftoverReports();
    EXPECT_FALSE(runKilledAt(dir.path(), 4).has_value());
    tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
    EXPECT_EQ(testsupport::folderFiles(dir.path()), kOldFiles);
    const std::vector<LeftoverReport> reports = takeLeftoverReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, LeftoverReport::Kind::RolledBack);
    EXPECT_FALSE(reports[0].files.isEmpty());
    EXPECT_TRUE(describeLeftoverReports(reports).startsWith(QStringLiteral("Un'operazione non conclusa è stata annullata: PRJ.")))
        << describeLeftoverReports(reports).toStdString();
    tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
    EXPECT_TRUE(takeLeftoverReports().empty());
}
