#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace platform;

TEST(TextFile, Windows1252RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(encode1252(decode1252(all)), all);
    EXPECT_EQ(decode1252(QByteArray("\x80\xE0", 2)), QString::fromUtf8("€à"));
    EXPECT_EQ(encode1252(QString::fromUtf8("ŝ")), QByteArray("?")); // not in the code page
}

TEST(TextFile, LinesWithAndWithoutThePagesOwnCharactersCodeAlike)
{
    // Lines without 0x80-0x9F take a shorter path than those with them: both give the page's text.
    QByteArray latin;
    for (int b = 0xA0; b < 256; ++b)
        latin.append(static_cast<char>(b));
    QString expected;
    for (int b = 0xA0; b < 256; ++b)
        expected.append(QChar(b));
    EXPECT_EQ(decode1252("plain " + latin), QStringLiteral("plain ") + expected);
    EXPECT_EQ(decode1252(QByteArray("a\x9F" "b", 3)), QString::fromUtf8("aŸb"));

    const QStringList lines{QString::fromUtf8("Areaµ Sc."), QString(), QString::fromUtf8("€ ŝ"), QStringLiteral("x")};
    EXPECT_EQ(encodeTextLines(lines), QByteArray("Area\xB5 Sc.\r\n\r\n\x80 ?\r\nx\r\n"));
    EXPECT_TRUE(encodeTextLines({}).isEmpty());
    // Characters of the page's own and outside it among long plain runs, at every place of a run.
    for (int at = 0; at < 40; ++at) {
        QString line = QString(41, u'x') + QStringLiteral("\u00b5");
        line[at] = QChar(at % 2 ? 0x20AC : 0x015D);
        QByteArray bytes = QByteArray(41, 'x') + "\xB5";
        bytes[at] = at % 2 ? '\x80' : '?';
        EXPECT_EQ(encode1252(line), bytes) << at;
    }
}

TEST(TextFile, ReadsCrLfAndLfAndWritesCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    testsupport::writeBytes(path, "one\r\ntwo\nthree\r\n\r\nlast");
    const auto lines = readTextLines(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, QStringList({"one", "two", "three", "", "last"}));

    ASSERT_TRUE(writeTextLines(path, {QString::fromUtf8("città"), ""}));
    EXPECT_EQ(testsupport::readBytes(path), QByteArray("citt\xE0\r\n\r\n"));
}

// A reading that tells its progress gives the same lines, with its steps from the first piece
// to the end: never back, never past the total, the last one at the total. A file of several
// pieces (64 KiB each) and one with a lone CR, an empty line and no final line end.
TEST(TextFile, ReadingWithProgressGivesTheSameLinesAndRunsToTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("punti.txt");
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "P" + QByteArray::number(i) + ";1500000.000;5000000.000;100.0\r\n";
    for (const QByteArray &text : {big, QByteArray("one\rtwo\n\nthree\r\nlast"), QByteArray()}) {
        testsupport::writeBytes(path, text);
        std::vector<std::pair<qint64, qint64>> steps;
        const auto told = readTextLines(path, nullptr, [&](qint64 done, qint64 total) { steps.emplace_back(done, total); });
        ASSERT_TRUE(told);
        EXPECT_EQ(*told, *readTextLines(path));
        if (text.isEmpty())
            continue;
        ASSERT_FALSE(steps.empty());
        qint64 last = 0;
        for (const auto &[done, total] : steps) {
            EXPECT_EQ(total, 2 * text.size());
            EXPECT_GE(done, last);
            EXPECT_LE(done, total);
            last = done;
        }
        EXPECT_EQ(last, 2 * text.size());
        EXPECT_GT(steps.size(), text.size() > 65536 ? std::size_t(20000) : std::size_t(3));
    }
}

TEST(TextFile, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.txt");
    testsupport::writeBytes(path, "old\r\n");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool ok = writeTextLines(path, {"new"}, &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (ok)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readBytes(path), QByteArray("old\r\n"));
}

TEST(TextFile, WriteCutShortLeavesTheOldFileWhateverTheRights)
{
    // A file-size limit stops the write half way, also for root (for whom folder permissions
    // mean nothing): the old file must stay whole and no temporary file may be left.
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.txt");
    testsupport::writeBytes(path, "old\r\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const testsupport::ScopeGuard putBack([&saved, oldHandler] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    });
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool ok = writeTextLines(path, QStringList(2000, QStringLiteral("a long enough line")), &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readBytes(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.txt"});
}

// A family whose first file runs to several megabytes (lines of every length, one longer than
// any buffer, characters of the page's own) is written byte for byte as its encoded lines; cut
// short part way through that file, it leaves both old files and no temporary file.
TEST(TextFile, LongFamilyIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString listing = dir.filePath("LIST.STM");
    const QString bill = dir.filePath("LIST.COMPUTI");
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QString(i % 301, QChar(u'a' + i % 26)) + QString::fromUtf8(i % 7 ? "" : "µ€");
    lines.insert(9000, QString(1500000, u'z'));
    const QStringList billLines{QStringLiteral("[A]"), QStringLiteral("x=1")};
    const QByteArray expected = encodeTextLines(lines);
    ASSERT_GT(expected.size(), 4000000);

    ASSERT_TRUE(writeTextFamily({{listing, lines}, {bill, billLines}}));
    EXPECT_EQ(testsupport::readBytes(listing), expected);
    EXPECT_EQ(testsupport::readBytes(bill), QByteArray("[A]\r\nx=1\r\n"));

    testsupport::writeBytes(listing, "old listing\r\n");
    testsupport::writeBytes(bill, "old bill\r\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const testsupport::ScopeGuard putBack([&saved, oldHandler] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    });
    rlimit small = saved;
    small.rlim_cur = 2500000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool ok = writeTextFamily({{listing, lines}, {bill, billLines}}, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readBytes(listing), QByteArray("old listing\r\n"));
    EXPECT_EQ(testsupport::readBytes(bill), QByteArray("old bill\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"LIST.COMPUTI", "LIST.STM"}));
}

TEST(TextFile, MissingFileIsNotRead)
{
    EXPECT_FALSE(readTextLines("/nonexistent/folder/x.txt"));
}

TEST(Folders, FindsFilesWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Project");
    testsupport::writeBytes(dir.filePath("Project/ROAD.TOP"), "x");
    EXPECT_EQ(findFileCaseless(dir.filePath("Project/ROAD.TOP")), dir.filePath("Project/ROAD.TOP"));
    EXPECT_EQ(findFileCaseless(dir.filePath("project/road.top")), dir.filePath("Project/ROAD.TOP"));
    EXPECT_EQ(findFileCaseless(dir.filePath("Project\\road.Top")), dir.filePath("Project/ROAD.TOP"));
    EXPECT_EQ(findFileCaseless(dir.filePath("Project/other.top")), QString());
    EXPECT_EQ(findFileCaseless("C:\\LAVORI\\ROAD.TOP"), QString());
}

TEST(Folders, ChangesExtensions)
{
    EXPECT_EQ(changeFileExt("/a/b/road.top", ".XSTFORM"), "/a/b/road.XSTFORM");
    EXPECT_EQ(changeFileExt("/a.b/road", ".INI"), "/a.b/road.INI");
    EXPECT_EQ(changeFileExt("/a/road.top", ""), "/a/road");
}

TEST(Folders, UpperExtensionIsTakenFromTheFileNameOnly)
{
    EXPECT_EQ(upperFileExt("/a/b/Road.dxf"), ".DXF");
    EXPECT_EQ(upperFileExt("/a/b/road.tar.Gz"), ".GZ");
    EXPECT_EQ(upperFileExt("/a.b/road"), "");
    EXPECT_EQ(upperFileExt("road."), ".");
    EXPECT_EQ(upperFileExt(""), "");
}
