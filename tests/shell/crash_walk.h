// A kill at every step of an action, without killing: while a walk lives, after each file
// operation of the safe writes and the file sets the project's folder is copied as it stands,
// which is what a kill at that moment leaves on the disk. Once the action is over, each copy is
// tidied as the opening of a project tidies its folder, and must then hold the project's files as
// they were before the action or as they are after it, whole. The walk also lists the files put
// in place or removed in the folder while no file set was open: a save that is no action.
#pragma once

#include "platform/core/fileset.h"
#include "platform/core/leftovers.h"
#include "platform/core/leftovers_p.h"
#include "platform/core/safefile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <optional>
#include <vector>

namespace shelltest::crashwalk {

// The project's files a user sees (hidden leftovers and the project's log apart, which records
// the session where there is room for a line).
inline QMap<QString, QByteArray> projectFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        if (!name.endsWith(QStringLiteral(".LOG"), Qt::CaseInsensitive))
            files.insert(name, testsupport::readBytes(dir.filePath(name)));
    return files;
}

// The names of files that differ between two looks at a folder.
inline QString differences(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList out;
    for (auto f = a.cbegin(); f != a.cend(); ++f)
        if (b.value(f.key(), QByteArray("\0gone", 5)) != f.value())
            out << f.key();
    for (auto f = b.cbegin(); f != b.cend(); ++f)
        if (!a.contains(f.key()))
            out << f.key() + QStringLiteral("(new)");
    return out.join(u' ');
}

// --- The hostile side ------------------------------------------------------------------------
// The leftovers of a kill are input like any file: the folder a kill left is also opened (a) with
// its leftovers copied into another project's folder of the same names, (b) with its journal
// damaged at a byte of its head or of a record (or cut at a record's end), (c) with a pipe, a
// folder or a link in place of a leftover, and (d) on a folder that takes no change. After the
// opening no file outside the folder changed, no file of the project is lost (the files are the
// old ones whole, or as the kill left them with every old copy still there), and whatever was
// not put back, or was, is told. With TVX_CRASH_WALK_HOSTILE=all every byte of every journal is
// damaged in turn; otherwise a sample: the head's bytes at a stride and three bytes of each record.

inline bool hostileExhaustive()
{
    return qEnvironmentVariable("TVX_CRASH_WALK_HOSTILE") == QStringLiteral("all");
}

// The hidden leftovers of a folder (journals, old copies, markers, temporary files), not read.
inline QStringList leftoverNamesIn(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.startsWith(u'.') && name.contains(QStringLiteral(".tvx-")))
            names << name;
    return names;
}

inline bool isJournalName(const QString &name)
{
    return name.startsWith(QStringLiteral(".tvx-journal-")) && name.size() == 19;
}

inline void copyRegularFiles(const QString &from, const QString &to, bool leftoversOnly)
{
    QDir().mkpath(to);
    const QDir dir(from);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (!leftoversOnly || (name.startsWith(u'.') && name.contains(QStringLiteral(".tvx-"))))
            testsupport::writeBytes(to + u'/' + name, testsupport::readBytes(dir.filePath(name)));
}

// The bytes of a journal to damage: every one, or a sample.
inline std::vector<qsizetype> damagedPlaces(const QByteArray &journal, bool all)
{
    std::vector<qsizetype> places;
    if (all) {
        for (qsizetype i = 0; i < journal.size(); ++i)
            places.push_back(i);
        return places;
    }
    qsizetype start = 0;
    int record = 0;
    for (qsizetype end = journal.indexOf('\n'); end >= 0; end = journal.indexOf('\n', start)) {
        if (record < 3) {
            // The head, the count and the identity: at a stride.
            for (qsizetype i = start; i <= end; i += 5)
                places.push_back(i);
        } else {
            places.push_back(start);
            places.push_back((start + end) / 2);
            places.push_back(end - 3);
        }
        start = end + 1;
        ++record;
    }
    return places;
}

class THostileOpening
{
public:
    // `killCopy`: the folder as a kill left it (not tidied); `tidy`: the opening's tidy of a folder.
    THostileOpening(const QString &killCopy, const QMap<QString, QByteArray> &before, std::function<void(const QString &)> tidy)
        : m_kill(killCopy), m_before(before), m_tidy(std::move(tidy)), m_atKill(projectFiles(killCopy)), m_leftovers(leftoverNamesIn(killCopy))
    {
        for (const QString &name : m_leftovers) {
            if (name.endsWith(QStringLiteral("-old")))
                m_copies << name;
            m_journal = m_journal || isJournalName(name);
        }
    }

    // `all`: every byte of the journal damaged in turn, and each kind of file at each leftover's
    // name; `light`: only the copy beside another project and the read-only folder.
    ::testing::AssertionResult run(bool all, bool light = false)
    {
        if (m_leftovers.isEmpty())
            return ::testing::AssertionSuccess();
        std::vector<std::string> faults;
        checkCopiedIntoAnotherProject(faults);
        for (const QString &name : light ? QStringList() : m_leftovers)
            if (isJournalName(name)) {
                const QByteArray bytes = testsupport::readBytes(m_kill + u'/' + name);
                for (const qsizetype at : damagedPlaces(bytes, all)) {
                    QByteArray damaged = bytes;
                    damaged[at] = char(damaged[at] ^ 0x21);
                    checkOpening("byte " + std::to_string(at) + " of " + name.toStdString() + " changed",
                                 [&](const QString &folder) { testsupport::writeBytes(folder + u'/' + name, damaged); }, faults);
                }
                const qsizetype lastEnd = bytes.lastIndexOf('\n', bytes.size() - 2);
                checkOpening(name.toStdString() + " without its last record",
                             [&](const QString &folder) { testsupport::writeBytes(folder + u'/' + name, bytes.left(lastEnd + 1)); }, faults);
            }
        for (qsizetype i = 0; i < (light ? 0 : m_leftovers.size()); ++i)
            for (int kind = 0; kind < 3; ++kind) {
                if (!all && kind != i % 3)
                    continue;
                const QString name = m_leftovers[i];
                static const char *kinds[] = {"a pipe", "a folder", "a link"};
                checkOpening(std::string(kinds[kind]) + " at " + name.toStdString(),
                             [&](const QString &folder) {
                                 const QString path = folder + u'/' + name;
                                 QFile::remove(path);
                                 const QByteArray encoded = QFile::encodeName(path);
                                 if (kind == 0)
                                     ::mkfifo(encoded.constData(), 0600);
                                 else if (kind == 1)
                                     QDir().mkpath(path);
                                 else
                                     ::symlink(QFile::encodeName(m_outside).constData(), encoded.constData());
                             },
                             faults);
            }
        platform::treatFoldersAsReadOnlyForTests(true);
        checkOpening("on a read-only folder", [](const QString &) {}, faults, true);
        platform::treatFoldersAsReadOnlyForTests(false);
        if (faults.empty())
            return ::testing::AssertionSuccess();
        std::string text;
        for (const std::string &f : faults)
            text += "\n  " + f;
        return ::testing::AssertionFailure() << faults.size() << " hostile openings went wrong:" << text;
    }

private:
    // No file of the project lost: the old files whole, or the files as the kill left them with
    // every old copy still there; nothing outside changed; the user told.
    void checkOpening(const std::string &how, const std::function<void(const QString &)> &spoil, std::vector<std::string> &faults,
                      bool readOnly = false)
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("prj"));
        m_outside = dir.filePath(QStringLiteral("OUTSIDE.TXT"));
        testsupport::writeBytes(m_outside, "outside");
        copyRegularFiles(m_kill, folder, false);
        spoil(folder);
        platform::takeLeftoverReports();
        m_tidy(folder);
        const bool told = !platform::takeLeftoverReports().empty();
        const QMap<QString, QByteArray> opened = projectFiles(folder);
        if (testsupport::readBytes(m_outside) != "outside" || QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() != 2)
            faults.push_back(how + ": a file outside the folder changed");
        if (opened == m_before && !readOnly) {
            if (m_atKill != m_before && !told)
                faults.push_back(how + ": the files were put back without a word");
            return;
        }
        if (opened != m_atKill) {
            faults.push_back(how + ": neither the old files nor the kill's: " + differences(m_atKill, opened).toStdString());
            return;
        }
        // Old copies no journal names are an ended action's, which the opening removes.
        for (const QString &copy : m_journal ? m_copies : QStringList()) {
            const QFileInfo info(folder + u'/' + copy);
            if (!info.exists() && !info.isSymLink() && how.find(copy.toStdString()) == std::string::npos) {
                faults.push_back(how + ": the old copy " + copy.toStdString() + " went");
                break;
            }
        }
        if (m_atKill != m_before && m_journal && !told)
            faults.push_back(how + ": an action left half-way and nothing said");
    }

    // (a) The leftovers beside another project of the same names: its files stay as they are.
    void checkCopiedIntoAnotherProject(std::vector<std::string> &faults)
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("other"));
        QMap<QString, QByteArray> other;
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            other.insert(it.key(), "another project's " + it.value());
        for (auto it = m_atKill.cbegin(); it != m_atKill.cend(); ++it)
            other.insert(it.key(), "another project's " + it.value());
        for (auto it = other.cbegin(); it != other.cend(); ++it)
            testsupport::writeBytes(folder + u'/' + it.key(), it.value());
        const QString outside = dir.filePath(QStringLiteral("OUTSIDE.TXT"));
        testsupport::writeBytes(outside, "outside");
        copyRegularFiles(m_kill, folder, true);
        platform::takeLeftoverReports();
        m_tidy(folder);
        const bool told = !platform::takeLeftoverReports().empty();
        if (projectFiles(folder) != other)
            faults.push_back("copied into another project: its files changed: " + differences(other, projectFiles(folder)).toStdString());
        if (testsupport::readBytes(outside) != "outside")
            faults.push_back("copied into another project: a file outside changed");
        bool left = false;
        for (const QString &name : leftoverNamesIn(folder))
            left = left || name.startsWith(QStringLiteral(".tvx-journal-"));
        if (left && !told)
            faults.push_back("copied into another project: a journal left there and nothing said");
    }

    QString m_kill;
    QMap<QString, QByteArray> m_before;
    std::function<void(const QString &)> m_tidy;
    QMap<QString, QByteArray> m_atKill;
    QStringList m_leftovers, m_copies;
    QString m_outside;
    bool m_journal = false;
};

class TCrashWalk
{
public:
    explicit TCrashWalk(const QString &folder) : m_folder(QFileInfo(folder).absoluteFilePath())
    {
        s_walk = this;
        platform::setFileStepHook(&TCrashWalk::onStep);
        m_outer = platform::setLoneWriteHook(&TCrashWalk::onLoneWrite);
    }
    ~TCrashWalk() { stop(); }
    TCrashWalk(const TCrashWalk &) = delete;
    TCrashWalk &operator=(const TCrashWalk &) = delete;

    void stop()
    {
        if (s_walk != this)
            return;
        platform::setFileStepHook(nullptr);
        platform::setLoneWriteHook(m_outer);
        s_walk = nullptr;
    }

    int steps() const { return static_cast<int>(m_steps.size()); }
    // The files of the folder put in place or removed outside any action.
    const QStringList &loneWrites() const { return m_lone; }

    // Each copy tidied as the opening of the project `stem` (its base name) does holds `before`
    // or `after`; the failure names the step and the files that are neither.
    ::testing::AssertionResult wholeAfterEveryKill(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after,
                                                   const QString &stem) const
    {
        for (qsizetype k = 0; k < m_steps.size(); ++k) {
            const QString copy = m_dir.filePath(QString::number(k));
            platform::tidyAfterKilledSavesOfFamily(copy + u'/' + stem);
            platform::takeLeftoverReports();
            const QMap<QString, QByteArray> opened = projectFiles(copy);
            if (opened != before && opened != after)
                return ::testing::AssertionFailure() << "killed after step " << k + 1 << " of " << m_steps.size() << " ("
                                                     << m_steps[k].toStdString() << "): against the old files "
                                                     << differences(before, opened).toStdString() << "; against the new "
                                                     << differences(after, opened).toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // The hostile side (THostileOpening) of each kill's copy, before wholeAfterEveryKill tidies
    // them.
    // Each kill's copy is copied beside another project and opened read-only; the kills that leave
    // the longest journal and the first family marker are also damaged and given pipes, folders
    // and links (every kill with TVX_CRASH_WALK_HOSTILE=all).
    ::testing::AssertionResult hostileAfterEveryKill(const QMap<QString, QByteArray> &before, const QString &stem) const
    {
        qsizetype longest = -1, marker = -1;
        qint64 longestBytes = 0;
        for (qsizetype k = 0; k < m_steps.size(); ++k)
            for (const QString &name : leftoverNamesIn(m_dir.filePath(QString::number(k)))) {
                const qint64 size = QFileInfo(m_dir.filePath(QString::number(k)) + u'/' + name).size();
                if (isJournalName(name) && size > longestBytes) {
                    longest = k;
                    longestBytes = size;
                }
                if (marker < 0 && name.endsWith(QStringLiteral(".tvx-family")))
                    marker = k;
            }
        for (qsizetype k = 0; k < m_steps.size(); ++k) {
            THostileOpening opening(m_dir.filePath(QString::number(k)), before,
                                    [&stem](const QString &folder) { platform::tidyAfterKilledSavesOfFamily(folder + u'/' + stem); });
            const bool all = hostileExhaustive();
            const ::testing::AssertionResult result = opening.run(all, !all && k != longest && k != marker);
            if (!result)
                return ::testing::AssertionFailure() << "killed after step " << k + 1 << " (" << m_steps[k].toStdString() << "): " << result.message();
        }
        return ::testing::AssertionSuccess();
    }

private:
    static void onStep(const char *what, const QString &path)
    {
        TCrashWalk *walk = s_walk;
        if (!walk || !QFileInfo(path).absolutePath().startsWith(walk->m_folder))
            return;
        const QString copy = walk->m_dir.filePath(QString::number(walk->m_steps.size()));
        QDir().mkpath(copy);
        const QMap<QString, QByteArray> files = testsupport::folderFiles(walk->m_folder);
        for (auto f = files.cbegin(); f != files.cend(); ++f)
            testsupport::writeBytes(copy + u'/' + f.key(), f.value());
        walk->m_steps << QString::fromLatin1(what) + u' ' + QFileInfo(path).fileName();
    }

    static void onLoneWrite(const QString &path)
    {
        TCrashWalk *walk = s_walk;
        if (walk && walk->m_outer)
            walk->m_outer(path);
        if (walk && QFileInfo(path).absolutePath() == walk->m_folder && !path.endsWith(QStringLiteral(".LOG"), Qt::CaseInsensitive))
            walk->m_lone << QFileInfo(path).fileName();
    }

    static inline TCrashWalk *s_walk = nullptr;
    platform::LoneWriteHook m_outer = nullptr;
    QString m_folder;
    QTemporaryDir m_dir;
    QStringList m_steps, m_lone;
};

// The same walk for every action of the process while it lives, found as the program runs them
// (no list of actions to keep): each action's folder copied after each of its file operations,
// and at its end (committed, or its files put back) each copy tidied and compared with the
// project's files before and after the action. A copy that is neither fails the running test.
class TActionWalk
{
public:
    TActionWalk()
    {
        s_walk = this;
        platform::setActionHook(&TActionWalk::onAction);
        platform::setFileStepHook(&TActionWalk::onStep);
        m_outer = platform::setLoneWriteHook(&TActionWalk::onLoneWrite);
    }
    ~TActionWalk()
    {
        std::fprintf(stderr, "crash walk: %d actions walked, %d kills tried, %d kills' leftovers opened as hostile input\n", m_actions, m_kills,
                     m_hostile);
        // The files written outside any action, by the test that wrote them: the writers that are
        // no action yet (the settings and the project's creation among them, which need none).
        for (const QString &lone : m_lone)
            std::fprintf(stderr, "crash walk: written outside an action: %s\n", qPrintable(lone));
        platform::setLoneWriteHook(m_outer);
        platform::setActionHook(nullptr);
        platform::setFileStepHook(nullptr);
        s_walk = nullptr;
    }
    TActionWalk(const TActionWalk &) = delete;
    TActionWalk &operator=(const TActionWalk &) = delete;

private:
    struct TAction {
        QString folder;
        QMap<QString, QByteArray> before;
        QStringList steps;
        std::optional<QTemporaryDir> copies;
    };

    static void onAction(bool begins)
    {
        TActionWalk *walk = s_walk;
        if (!walk)
            return;
        const std::lock_guard lock(walk->m_mutex);
        if (begins) {
            walk->m_action.emplace();
            return;
        }
        if (walk->m_action && !walk->m_action->folder.isEmpty())
            walk->check(*walk->m_action);
        walk->m_action.reset();
    }

    static void onStep(const char *what, const QString &path)
    {
        TActionWalk *walk = s_walk;
        if (!walk)
            return;
        const std::lock_guard lock(walk->m_mutex);
        if (!walk->m_action)
            return;
        TAction &a = *walk->m_action;
        const QString folder = QFileInfo(path).absolutePath();
        if (a.folder.isEmpty()) {
            // The first operation of an action keeps a file aside: the files a user sees are
            // still the ones from before it.
            a.folder = folder;
            a.copies.emplace();
            a.before = openedAsItStands(folder, a.copies->filePath(QStringLiteral("before")));
        }
        if (folder != a.folder)
            return;
        const QString copy = a.copies->filePath(QString::number(a.steps.size()));
        QDir().mkpath(copy);
        const QMap<QString, QByteArray> files = testsupport::folderFiles(folder);
        for (auto f = files.cbegin(); f != files.cend(); ++f)
            testsupport::writeBytes(copy + u'/' + f.key(), f.value());
        a.steps << QString::fromLatin1(what) + u' ' + QFileInfo(path).fileName();
    }

    static void onLoneWrite(const QString &path)
    {
        TActionWalk *walk = s_walk;
        if (!walk)
            return;
        if (walk->m_outer)
            walk->m_outer(path);
        const std::lock_guard lock(walk->m_mutex);
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        QString name = QFileInfo(path).fileName();
        // One line for every file of a kind: the project's name left out.
        const qsizetype dot = name.indexOf(u'.'), hashes = name.indexOf(QStringLiteral("##"));
        const qsizetype cut = hashes >= 0 && (dot < 0 || hashes < dot) ? hashes : dot;
        if (cut > 0)
            name = u'*' + name.mid(cut);
        const QString line = name + QStringLiteral("  (") + QString::fromLatin1(test ? test->test_suite_name() : "?") + u'.'
                             + QString::fromLatin1(test ? test->name() : "?") + u')';
        if (!walk->m_lone.contains(line) && !walk->m_loneKinds.contains(name)) {
            walk->m_lone << line;
            walk->m_loneKinds << name;
        }
    }

    // What the opening of the project would show if the program were killed now: the folder as
    // it stands, copied to `copy` and tidied. Another action still open (a set that outlives its
    // scope, such as a terrain model built from rows not saved yet) is put back there too, so the
    // files before and after an action are seen as a kill would leave them.
    static QMap<QString, QByteArray> openedAsItStands(const QString &folder, const QString &copy)
    {
        QDir().mkpath(copy);
        const QMap<QString, QByteArray> files = testsupport::folderFiles(folder);
        for (auto f = files.cbegin(); f != files.cend(); ++f)
            testsupport::writeBytes(copy + u'/' + f.key(), f.value());
        platform::tidyAfterKilledSaves(copy + QStringLiteral("/any"));
        platform::takeLeftoverReports();
        return projectFiles(copy);
    }

    void check(TAction &a)
    {
        const QMap<QString, QByteArray> after = openedAsItStands(a.folder, a.copies->filePath(QStringLiteral("after")));
        ++m_actions;
        // The hostile side: at every kill with TVX_CRASH_WALK_HOSTILE=all, else at the kill half-way
        // through the action: copied beside another project and read-only for every action, and
        // for every fourth also damaged (its journal's bytes sampled) and given pipes, folders and
        // links, so that the walk stays within the time of a test run.
        const bool all = hostileExhaustive();
        const bool light = !all && m_actions % 4 != 1;
        for (qsizetype k = all ? 0 : a.steps.size() / 2; k < (all ? a.steps.size() : std::min<qsizetype>(a.steps.size(), a.steps.size() / 2 + 1)); ++k) {
            THostileOpening opening(a.copies->filePath(QString::number(k)), a.before,
                                    [](const QString &folder) { platform::tidyAfterKilledSaves(folder + QStringLiteral("/any")); });
            const ::testing::AssertionResult result = opening.run(all, light);
            if (!result) {
                ADD_FAILURE() << "an action killed after step " << k + 1 << " of " << a.steps.size() << " ("
                              << a.steps.join(QStringLiteral(", ")).toStdString() << "), its leftovers hostile: " << result.message();
                break;
            }
            ++m_hostile;
        }
        for (qsizetype k = 0; k < a.steps.size(); ++k) {
            ++m_kills;
            const QString copy = a.copies->filePath(QString::number(k));
            platform::tidyAfterKilledSaves(copy + QStringLiteral("/any"));
            platform::takeLeftoverReports();
            const QMap<QString, QByteArray> opened = projectFiles(copy);
            if (opened != a.before && opened != after) {
                ADD_FAILURE() << "an action killed after step " << k + 1 << " of " << a.steps.size() << " ("
                              << a.steps.join(QStringLiteral(", ")).toStdString() << ") leaves against the old files "
                              << differences(a.before, opened).toStdString() << "; against the new "
                              << differences(after, opened).toStdString();
                return;
            }
        }
    }

    static inline TActionWalk *s_walk = nullptr;
    platform::LoneWriteHook m_outer = nullptr;
    std::recursive_mutex m_mutex;
    std::optional<TAction> m_action;
    int m_actions = 0, m_kills = 0, m_hostile = 0;
    QStringList m_lone, m_loneKinds;
};

} // namespace shelltest::crashwalk
