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
#include <gtest/gtest.h>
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
        platform::setLoneWriteHook(&TCrashWalk::onLoneWrite);
    }
    ~TCrashWalk() { stop(); }
    TCrashWalk(const TCrashWalk &) = delete;
    TCrashWalk &operator=(const TCrashWalk &) = delete;

    void stop()
    {
        if (s_walk != this)
            return;
        platform::setFileStepHook(nullptr);
        platform::setLoneWriteHook(nullptr);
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
        if (walk && QFileInfo(path).absolutePath() == walk->m_folder && !path.endsWith(QStringLiteral(".LOG"), Qt::CaseInsensitive))
            walk->m_lone << QFileInfo(path).fileName();
    }

    static inline TCrashWalk *s_walk = nullptr;
    QString m_folder;
    QTemporaryDir m_dir;
    QStringList m_steps, m_lone;
};

} // namespace shelltest::crashwalk
