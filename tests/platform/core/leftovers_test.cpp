// What killed saves leave in a folder read as hostile input: a journal or a family marker changes
// only plain files of its own folder, only when they are the files its action wrote and kept, and
// anything else changes nothing and is told once.
#include "platform/core/fileset.h"
#include "platform/core/leftoverformat_p.h"
#include "platform/core/leftovers.h"
#include "platform/core/leftovers_p.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testsupport::folderFiles;
using testsupport::readBytes;
using testsupport::writeBytes;
namespace lf = platform::leftover;

namespace {

using TFiles = QMap<QString, QByteArray>;

// The project PRJ: A and C old; the action rewrites A, makes B, removes C and writes D and E as
// one family.
const TFiles kOld = {{"PRJ.A", "old A"}, {"PRJ.C", "old C"}, {"PRJ.D", "old D"}};
const TFiles kNew = {{"PRJ.A", "new A"}, {"PRJ.B", "new B"}, {"PRJ.D", "new D\r\n"}, {"PRJ.E", "new E\r\n"}};

int g_left = -1, g_steps = 0;
void killAtStep(const char *, const QString &)
{
    ++g_steps;
    if (g_left > 0 && --g_left == 0)
        ::raise(SIGKILL);
}

// The action in a child killed after its `killAt`-th file operation (never for 0): the number of
// operations when it ran to its end.
std::optional<QByteArray> runKilledAt(const QString &folder, int killAt)
{
    return testsupport::runInChild(
        [&] {
            g_left = killAt;
            g_steps = 0;
            setFileStepHook(killAtStep);
            FileSet files;
            files.setName(QStringLiteral("Prova"));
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

void fill(const QString &folder, const TFiles &files)
{
    QDir().mkpath(folder);
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        writeBytes(folder + u'/' + f.key(), f.value());
}

// The project's own files (no hidden leftover: a pipe among them is never opened).
TFiles projectFiles(const QString &folder)
{
    TFiles files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoSymLinks))
        files.insert(name, readBytes(dir.filePath(name)));
    return files;
}

QStringList hiddenNames(const QString &folder, const QString &part)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(u'.') && name.contains(part))
            out << name;
    return out;
}

QString journalIn(const QString &folder)
{
    for (const QString &name : hiddenNames(folder, QStringLiteral(".tvx-journal-")))
        if (name.size() == 19)
            return folder + u'/' + name;
    return QString();
}

// The leftovers of the action killed at step k, in a folder of their own.
struct TKilled {
    QTemporaryDir dir;
    QString folder;
    explicit TKilled(int k) : folder(dir.filePath("prj"))
    {
        fill(folder, kOld);
        runKilledAt(folder, k);
    }
};

int stepsOfTheAction()
{
    QTemporaryDir dir;
    fill(dir.path(), kOld);
    const std::optional<QByteArray> ran = runKilledAt(dir.path(), 0);
    return ran ? ran->toInt() : 0;
}

// The hidden leftovers of a folder, in an order that does not hang on their random parts.
QStringList leftoverNames(const QString &folder)
{
    QStringList names = hiddenNames(folder, QStringLiteral(".tvx-"));
    auto key = [](const QString &name) {
        const qsizetype at = name.indexOf(QStringLiteral(".tvx-"));
        return name.left(at) + name.mid(at).remove(QRegularExpression(QStringLiteral("[A-Za-z0-9]{6}")));
    };
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return names;
}

// A step at which the journal names A (new), B (made) and C (removed): the action half-way.
int halfWayStep()
{
    const int steps = stepsOfTheAction();
    for (int k = 1; k <= steps; ++k) {
        TKilled killed(k);
        const TFiles now = projectFiles(killed.folder);
        if (now.value("PRJ.A") == "new A" && now.contains("PRJ.B") && !now.contains("PRJ.C"))
            return k;
    }
    return 0;
}

lf::TFileState stateOfBytes(const QByteArray &bytes)
{
    return {lf::TFileState::Kind::File, bytes.size(), lf::digestOf(bytes)};
}

// A journal of one record saying the action made `name` (not there before) as `content` is now.
QByteArray journalMaking(const QByteArray &name, const QByteArray &content)
{
    const QByteArray id("0123456789abcdef");
    lf::TJournalRecord k;
    k.kind = 'K';
    k.target = name;
    k.number = 1;
    lf::TJournalRecord n = k;
    n.kind = 'N';
    n.number = 2;
    n.state = stateOfBytes(content);
    return lf::encodeJournalHead(id, "Prova", 2) + lf::encodeJournalRecord(id, k) + lf::encodeJournalRecord(id, n);
}

std::vector<LeftoverReport> reportsNow()
{
    return takeLeftoverReports();
}

} // namespace

// Markers and journals naming anything but a plain file of their own folder change nothing: the
// folder, the file outside it and the lock stay as they were, and the user is told. Before, a
// marker renamed files anywhere on the disk, and a record removed the project's lock.
TEST(Leftovers, ARecordOrMarkerNamingAnythingButAPlainFileOfItsFolderChangesNothing)
{
    const char *names[] = {"..", ".", "../OUT.TXT", "/tmp/OUT.TXT", "sub/PRJ.A", ".PRJ.lock", ".tvx-journal-abcdef", ".PRJ.A.tvx-family",
                           ".PRJ.A.tvx-abcdef", ".PRJ.A.tvx-abcdef-old", ""};
    for (const char *name : names) {
        for (const bool marker : {false, true}) {
            SCOPED_TRACE(std::string(name) + (marker ? " in a marker" : " in a journal"));
            QTemporaryDir dir;
            const QString folder = dir.filePath("prj");
            fill(folder, kOld);
            writeBytes(dir.filePath("OUT.TXT"), "outside");
            writeBytes(folder + "/.PRJ.lock", "123\nterravox\nhost\n");
            QDir().mkpath(folder + "/sub");
            writeBytes(folder + "/sub/PRJ.A", "sub A");
            const QByteArray content = QByteArray(name).startsWith('/') || QByteArray(name).contains("OUT") ? "outside"
                                       : QByteArray(name) == ".PRJ.lock"                                  ? "123\nterravox\nhost\n"
                                                                                                          : "sub A";
            if (marker) {
                // The new file the marker names is there, whole: only the name is wrong.
                writeBytes(folder + "/.PRJ.A.tvx-qwerty", content);
                lf::TMarkerEntry e{".PRJ.A.tvx-qwerty", name, "", stateOfBytes(content)};
                writeBytes(folder + "/.PRJ.A.tvx-family", lf::encodeMarker({e}));
            } else {
                writeBytes(folder + "/.tvx-journal-zzzzzz", journalMaking(name, content));
            }
            reportsNow();
            tidyAfterKilledSavesOfFamily(folder + "/PRJ");
            tidyAfterKilledSaves(folder + "/PRJ.A");
            EXPECT_EQ(projectFiles(folder), kOld);
            EXPECT_EQ(readBytes(folder + "/.PRJ.lock"), "123\nterravox\nhost\n");
            EXPECT_EQ(readBytes(dir.filePath("OUT.TXT")), "outside");
            EXPECT_EQ(readBytes(folder + "/sub/PRJ.A"), "sub A");
            if (marker)
                EXPECT_EQ(readBytes(folder + "/.PRJ.A.tvx-qwerty"), content) << "the new file it names is kept";
            const std::vector<LeftoverReport> reports = reportsNow();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].kind, LeftoverReport::Kind::Unproven);
            EXPECT_TRUE(describeLeftoverReports(reports).contains(QStringLiteral("Non è stato modificato nulla")));
        }
    }
}

// A marker of the earlier format (full paths) is carried out no more: the file outside the folder
// and the project's files stay, and it is told.
TEST(Leftovers, AnOldMarkerWithPathsChangesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("prj");
    fill(folder, kOld);
    writeBytes(dir.filePath("VICTIM.TXT"), "victim");
    writeBytes(dir.filePath("OTHER.TXT"), "other");
    const QByteArray old = QByteArray("tvx-family 1\n") + QFile::encodeName(dir.filePath("OTHER.TXT")) + '\0'
                           + QFile::encodeName(dir.filePath("VICTIM.TXT")) + '\0' + QFile::encodeName(folder + "/PRJ.A") + '\0' + "end\n";
    writeBytes(folder + "/.PRJ.A.tvx-family", old);
    reportsNow();
    tidyAfterKilledSavesOfFamily(folder + "/PRJ");
    EXPECT_EQ(readBytes(dir.filePath("VICTIM.TXT")), "victim");
    EXPECT_EQ(readBytes(dir.filePath("OTHER.TXT")), "other");
    EXPECT_EQ(projectFiles(folder), kOld);
    EXPECT_EQ(reportsNow().size(), 1u);
}

// A pipe, a folder or a link at a leftover's name is nobody's save: the tidy neither waits on it
// nor follows it, and the project's files stay. Before, a pipe named like a journal hung the
// opening for good.
TEST(Leftovers, APipeAFolderOrALinkAtALeftoversNameChangesNothingAndNeverBlocks)
{
    const int k = halfWayStep();
    ASSERT_GT(k, 0);
    const qsizetype leftovers = leftoverNames(TKilled(k).folder).size();
    ASSERT_GE(leftovers, 3); // the journal, the old copies of A and C
    for (const char *what : {"pipe", "folder", "link"}) {
        for (qsizetype i = 0; i < leftovers; ++i) {
            TKilled killed(k);
            const QString name = leftoverNames(killed.folder).value(i);
            SCOPED_TRACE(std::string(what) + " at " + name.toStdString());
            QTemporaryDir elsewhere;
            const QString target = elsewhere.filePath("TARGET");
            writeBytes(target, "elsewhere");
            const QString path = killed.folder + u'/' + name;
            const TFiles atKill = projectFiles(killed.folder);
            ASSERT_TRUE(QFile::remove(path));
            const QByteArray encoded = QFile::encodeName(path);
            if (QByteArray(what) == "pipe")
                ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
            else if (QByteArray(what) == "folder")
                ASSERT_TRUE(QDir().mkpath(path));
            else
                ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), encoded.constData()), 0);
            const std::optional<QByteArray> ran = testsupport::runInChild(
                [&] {
                    ::alarm(20);
                    tidyAfterKilledSavesOfFamily(killed.folder + "/PRJ");
                    return QByteArray("done");
                },
                {});
            ASSERT_TRUE(ran.has_value()) << "the tidy hung or crashed";
            const TFiles after = projectFiles(killed.folder);
            EXPECT_TRUE(after == atKill || after == kOld) << QStringList(after.keys()).join(u' ').toStdString();
            EXPECT_EQ(readBytes(target), "elsewhere");
            EXPECT_TRUE(QFileInfo(path).isSymLink() || QFileInfo(path).exists() || QFileInfo(path + "-unproven").exists());
        }
    }
}

// A journal copied into another project's folder of the same names proves nothing there: no file
// of that project changes, and it is told. Before, a journal of a killed "Nuovo Progetto" copied
// beside another project removed its files.
TEST(Leftovers, AJournalCopiedFromAnotherFolderChangesNothing)
{
    const int steps = stepsOfTheAction();
    ASSERT_GT(steps, 8);
    const TFiles other = {{"PRJ.A", "their A"}, {"PRJ.B", "their B"}, {"PRJ.C", "their C"}, {"PRJ.D", "their D"}, {"PRJ.E", "their E"}};
    int copied = 0;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(k);
        TKilled killed(k);
        if (journalIn(killed.folder).isEmpty())
            continue;
        for (const bool withCopies : {false, true}) {
            QTemporaryDir dir;
            fill(dir.path(), other);
            // The journal alone, or with every hidden leftover beside it.
            const TFiles leftovers = folderFiles(killed.folder);
            for (auto f = leftovers.cbegin(); f != leftovers.cend(); ++f)
                if (f.key().startsWith(u'.') && (withCopies || f.key().startsWith(QStringLiteral(".tvx-journal-"))))
                    writeBytes(dir.filePath(f.key()), f.value());
            reportsNow();
            tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
            EXPECT_EQ(projectFiles(dir.path()), other);
            ++copied;
        }
    }
    EXPECT_GT(copied, 4);
}

namespace {

// The tidy of a damaged copy of the leftovers: the project's files as the kill left them (and no
// old copy gone), or the old files whole. Never a mix, never a file outside changed.
::testing::AssertionResult damagedChangesNothingOrRollsBackWhole(const TKilled &killed, const QString &journal, const QByteArray &bytes,
                                                                 const char *how)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("prj");
    const TFiles leftovers = folderFiles(killed.folder);
    fill(folder, leftovers);
    writeBytes(dir.filePath("OUT.TXT"), "outside");
    writeBytes(folder + u'/' + QFileInfo(journal).fileName(), bytes);
    const QStringList copies = hiddenNames(folder, QStringLiteral("-old"));
    tidyAfterKilledSavesOfFamily(folder + "/PRJ");
    const TFiles after = projectFiles(folder);
    if (readBytes(dir.filePath("OUT.TXT")) != "outside")
        return ::testing::AssertionFailure() << how << ": a file outside changed";
    if (after == kOld)
        return ::testing::AssertionSuccess();
    if (after != projectFiles(killed.folder))
        return ::testing::AssertionFailure() << how << ": a mix " << QStringList(after.keys()).join(u' ').toStdString();
    for (const QString &copy : copies)
        if (!QFile::exists(folder + u'/' + copy))
            return ::testing::AssertionFailure() << how << ": the old copy " << copy.toStdString() << " went";
    return ::testing::AssertionSuccess();
}

} // namespace

// A journal damaged at any byte (or cut short at any length) changes nothing, or puts the old
// files back whole: never a mix, never an old copy lost. Before, one byte of its head made the
// tidy remove it unread and delete the old copy it named.
TEST(Leftovers, AJournalDamagedAtAnyByteChangesNothingOrRollsBackWhole)
{
    const int k = halfWayStep();
    ASSERT_GT(k, 0);
    TKilled killed(k);
    const QString journal = journalIn(killed.folder);
    ASSERT_FALSE(journal.isEmpty());
    const QByteArray bytes = readBytes(journal);
    reportsNow();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray damaged = bytes;
        damaged[i] = char(damaged[i] ^ 0x21);
        EXPECT_TRUE(damagedChangesNothingOrRollsBackWhole(killed, journal, damaged, "byte changed")) << "at " << i;
        // Cut short at each record's end and around it, and at every fourth byte elsewhere.
        const bool nearAnEnd = bytes[i] == '\n' || (i > 0 && bytes[i - 1] == '\n') || (i + 1 < bytes.size() && bytes[i + 1] == '\n');
        if (nearAnEnd || i % 4 == 0)
            EXPECT_TRUE(damagedChangesNothingOrRollsBackWhole(killed, journal, bytes.left(i), "cut short")) << "at " << i;
    }
    EXPECT_TRUE(damagedChangesNothingOrRollsBackWhole(killed, journal, QByteArray(200, '\0'), "zeros"));
    EXPECT_TRUE(damagedChangesNothingOrRollsBackWhole(killed, journal, bytes + "K\0PRJ.A", "bytes after the last record"));
    EXPECT_FALSE(reportsNow().empty());
}

// What proves nothing is set aside and told once: the next tidy neither replays it nor tells it
// again, and the old copies stay while it lies there.
TEST(Leftovers, AnUnprovenJournalIsToldOnceAndKeepsTheOldCopies)
{
    const int k = halfWayStep();
    TKilled killed(k);
    const QString journal = journalIn(killed.folder);
    QByteArray bytes = readBytes(journal);
    bytes[3] = 'X';
    writeBytes(journal, bytes);
    const TFiles atKill = folderFiles(killed.folder);
    reportsNow();
    tidyAfterKilledSavesOfFamily(killed.folder + "/PRJ");
    std::vector<LeftoverReport> reports = reportsNow();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, LeftoverReport::Kind::Unproven);
    EXPECT_FALSE(reports[0].copies.isEmpty());
    const QString text = describeLeftoverReports(reports);
    EXPECT_TRUE(text.contains(reports[0].copies.front())) << text.toStdString();
    // The user saves A again: the next reads put nothing back.
    writeBytes(killed.folder + "/PRJ.A", "saved since");
    tidyAfterKilledSavesOfFamily(killed.folder + "/PRJ");
    tidyAfterKilledSaves(killed.folder + "/PRJ.A");
    EXPECT_TRUE(reportsNow().empty());
    EXPECT_EQ(readBytes(killed.folder + "/PRJ.A"), "saved since");
    for (auto f = atKill.cbegin(); f != atKill.cend(); ++f)
        if (f.key().endsWith(QStringLiteral("-old")))
            EXPECT_TRUE(QFile::exists(killed.folder + u'/' + f.key())) << f.key().toStdString();
}

// A rollback carried out is told with the files it put back, once, with the action's name.
TEST(Leftovers, ARollBackIsToldWithItsFilesAndAction)
{
    const int k = halfWayStep();
    TKilled killed(k);
    reportsNow();
    tidyAfterKilledSavesOfFamily(killed.folder + "/PRJ");
    EXPECT_EQ(folderFiles(killed.folder), kOld);
    const std::vector<LeftoverReport> reports = reportsNow();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, LeftoverReport::Kind::RolledBack);
    EXPECT_EQ(reports[0].action, "Prova");
    EXPECT_TRUE(reports[0].files.contains("PRJ.A") && reports[0].files.contains("PRJ.B") && reports[0].files.contains("PRJ.C"));
    EXPECT_TRUE(describeLeftoverReports(reports).startsWith(QStringLiteral("Un'operazione non conclusa è stata annullata: ")));
}

// On a folder that takes no change (a read-only disc) the leftovers change nothing, and the user
// is told the action could not be put back. As root the modes stop nothing: the tidy's seam for
// a refusing folder stands in where a read-only mount is not to be had.
TEST(Leftovers, OnAReadOnlyFolderNothingChangesAndItIsTold)
{
    const int k = halfWayStep();
    for (const bool seam : {true, false}) {
        SCOPED_TRACE(seam ? "folder taken as read-only" : "read-only folder");
        TKilled killed(k);
        const TFiles atKill = folderFiles(killed.folder);
        reportsNow();
        {
            std::optional<testsupport::UnwritableFolder> readOnly;
            if (seam) {
                treatFoldersAsReadOnlyForTests(true);
            } else {
                readOnly.emplace(killed.folder, testsupport::UnwritableFolder::Way::ReadOnly);
                if (!readOnly->isActive())
                    continue;
            }
            tidyAfterKilledSavesOfFamily(killed.folder + "/PRJ");
            treatFoldersAsReadOnlyForTests(false);
        }
        EXPECT_EQ(folderFiles(killed.folder), atKill);
        const std::vector<LeftoverReport> reports = reportsNow();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, LeftoverReport::Kind::NotApplied);
        EXPECT_TRUE(describeLeftoverReports(reports).contains(QStringLiteral("non permette modifiche")));
        // Writable again: the next process would put it back; this one said it already.
        tidyAfterKilledSavesOfFamily(killed.folder + "/PRJ");
        EXPECT_EQ(folderFiles(killed.folder), atKill);
    }
}

// A large journal is read in linear time, and one beyond any journal of ours is not read at all
// (told, nothing changed). Before, 40,000 records took seconds at every read, 64 MB gigabytes.
TEST(Leftovers, ALargeJournalIsReadInLinearTimeAndAHugeOneNotAtAll)
{
    auto tidyWith = [](int records) {
        QTemporaryDir dir;
        fill(dir.path(), kOld);
        const QByteArray id("0123456789abcdef");
        QByteArray bytes = lf::encodeJournalHead(id, "", quint32(records));
        for (int i = 0; i < records; ++i) {
            lf::TJournalRecord r;
            r.target = "PRJ.X" + QByteArray::number(i);
            r.number = quint64(i + 1);
            bytes += lf::encodeJournalRecord(id, r);
        }
        writeBytes(dir.filePath(".tvx-journal-abcdef"), bytes);
        QElapsedTimer timer;
        timer.start();
        tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
        const qint64 ms = timer.elapsed();
        EXPECT_EQ(folderFiles(dir.path()), kOld) << "a journal of files never made goes, nothing else";
        return ms;
    };
    tidyWith(1000);
    const qint64 small = std::max<qint64>(tidyWith(10000), 5), large = tidyWith(40000);
    EXPECT_LT(large, small * 10) << small << " ms for 10000 records, " << large << " for 40000";

    QTemporaryDir dir;
    fill(dir.path(), kOld);
    writeBytes(dir.filePath("PRJ.B"), "made");
    writeBytes(dir.filePath(".tvx-journal-abcdef"), journalMaking("PRJ.B", "made") + QByteArray(lf::kJournalLimit, 'x'));
    reportsNow();
    tidyAfterKilledSavesOfFamily(dir.filePath("PRJ"));
    EXPECT_EQ(readBytes(dir.filePath("PRJ.B")), "made");
    EXPECT_EQ(reportsNow().size(), 1u);
}

namespace {

QStringList g_toldPutBack;
void notePutBack(const QString &path)
{
    g_toldPutBack << QFileInfo(path).fileName();
}

} // namespace

// A set that cannot put a file back (the folder refuses the rename) tells the listeners only the
// files it put back, and the user which stayed as the action made them.
TEST(Leftovers, ARollBackThatFailsATellsOnlyWhatItPutBack)
{
    QTemporaryDir dir;
    fill(dir.path(), kOld);
    addPutBackListener(notePutBack);
    g_toldPutBack.clear();
    reportsNow();
    {
        FileSet files;
        const FileSetScope scope(files);
        ASSERT_TRUE(writeFileAtomic(dir.filePath("PRJ.A"), QByteArray("new A")));
        ASSERT_TRUE(writeFileAtomic(dir.filePath("PRJ.B"), QByteArray("new B")));
        // A's place taken by a folder with a file in it: its old copy cannot go back.
        ASSERT_TRUE(QFile::remove(dir.filePath("PRJ.A")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("PRJ.A/in")));
    }
    EXPECT_EQ(g_toldPutBack, QStringList({"PRJ.B"}));
    const std::vector<LeftoverReport> reports = reportsNow();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, LeftoverReport::Kind::NotApplied);
    EXPECT_EQ(reports[0].files, QStringList({"PRJ.A"}));
    ASSERT_EQ(reports[0].copies.size(), 1);
    EXPECT_EQ(readBytes(dir.filePath(reports[0].copies[0])), "old A");
}

// The decoders take back what the writers wrote, and refuse any change of it.
TEST(Leftovers, TheDecodersReadWhatTheWritersWrite)
{
    const QByteArray id("00112233aabbccdd");
    lf::TJournalRecord k{'K', "PRJ.A", ".PRJ.A.tvx-abcdef-old", true, 7, stateOfBytes("old")};
    lf::TJournalRecord n{'N', "PRJ.A", "", false, 8, stateOfBytes("new")};
    const QByteArray bytes = lf::encodeJournalHead(id, "Nuovo Progetto", 2) + lf::encodeJournalRecord(id, k) + lf::encodeJournalRecord(id, n);
    lf::TJournal j;
    ASSERT_EQ(lf::decodeJournal(bytes, j), lf::TJournalRead::Whole);
    EXPECT_EQ(j.id, id);
    EXPECT_EQ(j.action, "Nuovo Progetto");
    ASSERT_EQ(j.records.size(), 2u);
    EXPECT_EQ(j.records[0].backup, k.backup);
    EXPECT_EQ(j.records[1].state, n.state);
    EXPECT_EQ(lf::decodeJournal("tvx-journal 1\nPRJ.A\0\0" "0\0" "1\0", j), lf::TJournalRead::OldFormat);
    // A record whose old copy is another file's copy.
    lf::TJournalRecord wrong = k;
    wrong.backup = ".PRJ.B.tvx-abcdef-old";
    EXPECT_EQ(lf::decodeJournal(lf::encodeJournalHead(id, "", 1) + lf::encodeJournalRecord(id, wrong), j), lf::TJournalRead::Damaged);
    // Records of another journal's identity.
    EXPECT_EQ(lf::decodeJournal(lf::encodeJournalHead(id, "", 1) + lf::encodeJournalRecord("ffffffffffffffff", k), j), lf::TJournalRead::Damaged);

    std::vector<lf::TMarkerEntry> entries = {{".PRJ.D.tvx-abcdef", "PRJ.D", ".PRJ.D.tvx-abcdef-old", stateOfBytes("d")},
                                             {".PRJ.E.tvx-ghijkl.E", "PRJ.E", "", stateOfBytes("e")}};
    std::vector<lf::TMarkerEntry> back;
    ASSERT_EQ(lf::decodeMarker(lf::encodeMarker(entries), "PRJ.D", back), lf::TMarkerRead::Whole);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].temp, entries[1].temp);
    EXPECT_EQ(lf::decodeMarker(lf::encodeMarker(entries), "PRJ.E", back), lf::TMarkerRead::Damaged) << "not its own marker";
    entries[1].temp = ".PRJ.D.tvx-ghijkl";
    EXPECT_EQ(lf::decodeMarker(lf::encodeMarker(entries), "PRJ.D", back), lf::TMarkerRead::Damaged) << "another file's temporary";
}
