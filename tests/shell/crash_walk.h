// A kill at every step of an action, without killing: while a walk lives, after each file
// operation of the safe writes and the file sets the project's folder is copied as it stands,
// which is what a kill at that moment leaves on the disk. Once the action is over, each copy is
// tidied as the opening of a project tidies its folder, and must then hold the project's files as
// they were before the action or as they are after it, whole. The walk also lists the files put
// in place or removed in the folder while no file set was open: a save that is no action.
#pragma once

#include "platform/core/fileset.h"
#include "platform/core/safefile.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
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
            const QMap<QString, QByteArray> opened = projectFiles(copy);
            if (opened != before && opened != after)
                return ::testing::AssertionFailure() << "killed after step " << k + 1 << " of " << m_steps.size() << " ("
                                                     << m_steps[k].toStdString() << "): against the old files "
                                                     << differences(before, opened).toStdString() << "; against the new "
                                                     << differences(after, opened).toStdString();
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
        std::fprintf(stderr, "crash walk: %d actions walked, %d kills tried\n", m_actions, m_kills);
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
        return projectFiles(copy);
    }

    void check(TAction &a)
    {
        const QMap<QString, QByteArray> after = openedAsItStands(a.folder, a.copies->filePath(QStringLiteral("after")));
        ++m_actions;
        for (qsizetype k = 0; k < a.steps.size(); ++k) {
            ++m_kills;
            const QString copy = a.copies->filePath(QString::number(k));
            platform::tidyAfterKilledSaves(copy + QStringLiteral("/any"));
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
    int m_actions = 0, m_kills = 0;
    QStringList m_lone, m_loneKinds;
};

} // namespace shelltest::crashwalk
