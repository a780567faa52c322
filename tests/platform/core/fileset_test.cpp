#include "platform/core/fileset.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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
