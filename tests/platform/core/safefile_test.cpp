#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
