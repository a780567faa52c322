// Helpers shared by every test executable.
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace testsupport {

QString dataPath(const QString &relative)
{
    QString root = qEnvironmentVariable("TVX_TEST_DATA");
    if (root.isEmpty())
        root = QStringLiteral(TVX_TESTS_DIR "/data");
    return root + u'/' + relative;
}

QString sharedDataPath(const QString &relative)
{
    QString root = qEnvironmentVariable("TVX_SHARED_TESTDATA");
    if (root.isEmpty())
        root = QStringLiteral(TVX_TESTS_DIR "/../../shared/testdata");
    if (!QFileInfo(root).isDir())
        return QString();
    return root + u'/' + relative;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

int runCommand(const QString &command, QString *output)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!p.waitForFinished(300000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveProgram(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace testsupport
