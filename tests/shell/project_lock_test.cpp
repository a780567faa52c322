// One project open in two programs: the second is told who has it open and writes nothing into
// it; a lock left by a program that is gone is taken over.
#include "platform/core/filelock.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace shell;
using namespace shelltest;
using platform::dialogs::Kind;

namespace {

// Every file of the folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        out.insert(it.fileName(), testsupport::readBytes(it.filePath()));
    }
    return out;
}

// What a program that held the lock and then ended without releasing it (killed, or its machine
// stopped) leaves: the lock file as this Qt writes it, with the given process number and machine.
void leaveLockFile(const QString &path, qint64 pid, const QByteArray &host)
{
    QByteArray contents;
    QFile::remove(path);
    {
        QLockFile own(path);
        ASSERT_TRUE(own.tryLock(0));
        contents = testsupport::readBytes(path);
    }
    QList<QByteArray> lines = contents.split('\n');
    ASSERT_GE(lines.size(), 3);
    lines[0] = QByteArray::number(pid);
    if (!host.isEmpty()) {
        lines[2] = host;
        // The machine's own number, where the lock names it, is another machine's too.
        if (lines.size() > 3 && !lines[3].isEmpty())
            lines[3] = QByteArray(lines[3].size(), 'f');
    }
    testsupport::writeBytes(path, lines.join('\n'));
}

qint64 processThatHasEnded()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    EXPECT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();
    EXPECT_TRUE(p.waitForFinished());
    return pid;
}

void openProject(Tmainform &w, testsupport::ScriptedDialogs &dialogs, const QString &top, bool opens)
{
    dialogs.expectFile(Kind::OpenFile, top);
    if (opens)
        expectPreferences(dialogs);
    else
        dialogs.expectMessage(); // who has it open
    item(w, "Apri2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
}

} // namespace

// Mended: a second program opened a project another one held open without a word, and each then
// saved over the other's save. The second is told, at "Apri" and at "Nuovo" and "Duplica" onto
// it, who has the project open, and no file of the project changes; once the first closes it,
// the second opens it and the first is told.
TEST(ProjectLock, ASecondProgramIsToldWhoHasTheProjectOpenAndWritesNothingIntoIt)
{
    TShellFixture fx;
    testsupport::ScriptedDialogs dialogs;
    const QString base = fx.project("Rilievo");
    const QString lockFile = fx.project(".Rilievo.lock");
    auto first = std::make_unique<Tmainform>();
    first->FirstIdle();
    createProject(*first, dialogs, base);
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(first->BaseName(), base);
    // The lock stands beside the project, hidden from every listing of its files.
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    testsupport::writeBytes(fx.project("Altro.TOP"), "[GENERALE]\r\nVER@=26\r\n");
    const QMap<QString, QByteArray> before = folderBytes(fx.work.path());

    // "Apri" in a second program.
    auto owner = std::make_unique<Tmainform>();
    Tmainform &second = *owner;
    second.FirstIdle();
    openProject(second, dialogs, base + ".TOP", false);
    EXPECT_FALSE(second.ProjectOpen());
    const QString told = dialogs.messages().last();
    for (const QString &word : {QDir::toNativeSeparators(base), QFileInfo(lockFile).owner(), QSysInfo::machineHostName(),
                                QString::number(QCoreApplication::applicationPid()),
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName()})
        EXPECT_TRUE(told.contains(word)) << word.toStdString() << " not in: " << told.toStdString();

    // "Nuovo" over it (the dialog asked about that file).
    dialogs.expectFile(Kind::SaveFile, base + ".TOP");
    dialogs.expectMessage();
    item(second, "Nuovo2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(second.ProjectOpen());
    // "Duplica" of another project onto it.
    openProject(second, dialogs, fx.project("Altro.TOP"), true);
    ASSERT_EQ(second.BaseName(), fx.project("Altro"));
    dialogs.expectFile(Kind::SaveFile, base + ".TOP");
    dialogs.expectMessage();
    item(second, "Duplica")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().size(), 3);
    for (const QString &message : dialogs.messages())
        EXPECT_EQ(message, told);
    QMap<QString, QByteArray> after = folderBytes(fx.work.path());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!it.key().startsWith("Altro"))
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();

    // "Chiudi progetto" lets the project go: the second opens it, and now the first is told.
    dialogs.expectMessage(platform::dialogs::Yes);
    item(*first, "chiudi")->trigger();
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    dialogs.expectMessage(platform::dialogs::Yes);
    openProject(second, dialogs, base + ".TOP", true);
    EXPECT_EQ(second.BaseName(), base);
    openProject(*first, dialogs, base + ".TOP", false);
    EXPECT_FALSE(first->ProjectOpen());
    // The first program's exit leaves the second's lock alone.
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(lockFile));

    // Opening another project lets this one go.
    dialogs.expectMessage(platform::dialogs::Yes);
    openProject(second, dialogs, fx.project("Altro.TOP"), true);
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_TRUE(QFileInfo::exists(fx.project(".Altro.lock")));
    // And so does the exit.
    dialogs.expectMessage(platform::dialogs::Yes);
    owner.reset();
    EXPECT_FALSE(QFileInfo::exists(fx.project(".Altro.lock")));
}

// A program of this machine that ended without letting the project go (killed, crashed) leaves
// its lock: the next opening takes it over without a word. One of another machine cannot be
// judged from here: the user is told and asked; No leaves the project as it was.
TEST(ProjectLock, ALockLeftByAProgramThatIsGoneIsTakenOver)
{
    TShellFixture fx;
    testsupport::ScriptedDialogs dialogs;
    const QString top = fx.project("Rilievo.TOP");
    const QString lockFile = fx.project(".Rilievo.lock");
    testsupport::writeBytes(top, "[GENERALE]\r\nVER@=26\r\n");
    Tmainform w;
    w.FirstIdle();

    leaveLockFile(lockFile, processThatHasEnded(), QByteArray());
    openProject(w, dialogs, top, true);
    EXPECT_EQ(w.BaseName(), fx.project("Rilievo"));
    EXPECT_TRUE(testsupport::readBytes(lockFile).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    dialogs.expectMessage(platform::dialogs::Yes);
    item(w, "chiudi")->trigger();
    ASSERT_FALSE(QFileInfo::exists(lockFile));

    // Another machine's program, alive or not: asked.
    const QByteArray otherMachine = "cantiere-pc";
    for (const int answer : {platform::dialogs::No, platform::dialogs::Yes}) {
        SCOPED_TRACE(answer);
        leaveLockFile(lockFile, QCoreApplication::applicationPid(), otherMachine);
        const QByteArray left = testsupport::readBytes(lockFile);
        dialogs.expectFile(Kind::OpenFile, top);
        dialogs.expectMessage(answer);
        if (answer == platform::dialogs::Yes)
            expectPreferences(dialogs);
        item(w, "Apri2")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_TRUE(dialogs.messages().last().contains(QString::fromLatin1(otherMachine)));
        EXPECT_EQ(w.ProjectOpen(), answer == platform::dialogs::Yes);
        if (answer == platform::dialogs::No)
            EXPECT_EQ(testsupport::readBytes(lockFile), left);
        else
            EXPECT_TRUE(testsupport::readBytes(lockFile).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    }
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: a pipe under the lock's name (copied with the folder, or made by hand) hung "Apri
// Progetto" for good: the lock's holder was read from it, waiting for a writer. A link there was
// read where it pointed. Neither is any program's lock: it goes, the lock is taken in its place,
// and what a link pointed to is left alone.
TEST(ProjectLock, APipeOrALinkUnderTheLocksNameIsNoLock)
{
    TShellFixture fx;
    testsupport::ScriptedDialogs dialogs;
    const QString top = fx.project("Rilievo.TOP");
    const QString lockFile = fx.project(".Rilievo.lock");
    testsupport::writeBytes(top, "[GENERALE]\r\nVER@=26\r\n");
    QTemporaryDir outside;
    const QString pipe = outside.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Tmainform w;
    w.FirstIdle();
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link);
        if (link)
            ASSERT_TRUE(QFile::link(pipe, lockFile));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
        openProject(w, dialogs, top, true);
        EXPECT_EQ(w.BaseName(), fx.project("Rilievo"));
        EXPECT_FALSE(QFileInfo(lockFile).isSymLink());
        EXPECT_TRUE(testsupport::readBytes(lockFile).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        struct stat st{};
        EXPECT_TRUE(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        dialogs.expectMessage(platform::dialogs::Yes);
        item(w, "chiudi")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        ASSERT_FALSE(QFileInfo::exists(lockFile));
    }
}

// Mended: after a kill, a project on a read-only folder (a disc, a share mounted read-only) was
// refused with "è già aperto in un altro programma … processo N", process N long gone: its lock
// cannot be removed there. Nobody can write there either, so the project opens unguarded, and
// the user is told why its lock stays; its preferences close without a save that could not end.
// A holder that still runs is refused as before. The folder is made read-only for real (a
// read-only bind mount, or its rights where the test does not run as root); where neither is
// allowed, the lock's test seam makes it count as one.
TEST(ProjectLock, AStaleLockOnAReadOnlyFolderOpensTheProjectAndSaysSo)
{
    TShellFixture fx;
    testsupport::ScriptedDialogs dialogs;
    const QString top = fx.project("Rilievo.TOP");
    const QString lockFile = fx.project(".Rilievo.lock");
    testsupport::writeBytes(top, "[GENERALE]\r\nPROG@=VIATRIX  2026\r\nVER@=26\r\n");
    for (const char *ext : {".SIM", ".WCP", ".DIS"})
        testsupport::writeBytes(fx.project("Rilievo") + ext, "own");
    const qint64 gone = processThatHasEnded();
    leaveLockFile(lockFile, gone, QByteArray());
    const QMap<QString, QByteArray> before = folderBytes(fx.work.path());
    Tmainform w;
    w.FirstIdle();
    {
        testsupport::UnwritableFolder readOnly(fx.work.path(), testsupport::UnwritableFolder::Way::ReadOnly);
        if (!readOnly.isActive())
            platform::TFileLock::setUnwritableFolderForTests(fx.work.path());
        const auto seam = qScopeGuard([] { platform::TFileLock::setUnwritableFolderForTests(QString()); });
        dialogs.expectFile(Kind::OpenFile, top);
        dialogs.expectMessage();
        expectPreferences(dialogs);
        item(w, "Apri2")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_TRUE(w.ProjectOpen());
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString told = dialogs.messages().first();
        EXPECT_TRUE(told.contains("sola lettura")) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::number(gone))) << told.toStdString();
        EXPECT_FALSE(told.contains("già aperto")) << told.toStdString();
        QMap<QString, QByteArray> after = folderBytes(fx.work.path());
        after.remove("Rilievo.LOG");
        EXPECT_EQ(after, before);

        // A program that still runs holds it, read-only folder or not.
        dialogs.expectMessage(platform::dialogs::Yes);
        item(w, "chiudi")->trigger();
    }
    leaveLockFile(lockFile, QCoreApplication::applicationPid(), QByteArray());
    {
        testsupport::UnwritableFolder readOnly(fx.work.path(), testsupport::UnwritableFolder::Way::ReadOnly);
        if (!readOnly.isActive())
            platform::TFileLock::setUnwritableFolderForTests(fx.work.path());
        const auto seam = qScopeGuard([] { platform::TFileLock::setUnwritableFolderForTests(QString()); });
        openProject(w, dialogs, top, false);
        EXPECT_FALSE(w.ProjectOpen());
        EXPECT_TRUE(dialogs.messages().last().contains("già aperto"));
    }
}
