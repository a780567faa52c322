// A test that needs a session without a print system from its start (CUPS_SERVER at a dead
// socket, no PRINTER chosen) runs again in a process of its own.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

// True in the process without a print system (marked by the variable `marker`), where the test
// goes on. Elsewhere the running test is run again in such a process, whose failure is this
// test's, and false: the test has nothing more to do.
inline bool InProcessWithoutPrinter(const char *marker)
{
    if (qEnvironmentVariableIsSet(marker))
        return true;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    env.insert(QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("nessun-cups.sock")));
    env.remove(QStringLiteral("PRINTER"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
    if (!child.waitForFinished(60000)) {
        ADD_FAILURE() << "the run without a print system did not end";
        return false;
    }
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    return false;
}

} // namespace testsupport
