// Helpers shared by every test executable.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A fixture file under tests/data.
QString dataPath(const QString &relative);

// A file of the outside test material (../shared/testdata); "" when that folder is absent.
QString sharedDataPath(const QString &relative);

// Whole file as bytes ("" when it cannot be read).
QByteArray readBytes(const QString &path);

// Writes bytes (creating folders); fails the test on error.
void writeBytes(const QString &path, const QByteArray &bytes);

// Runs a command through the shell; returns its exit code and fills *output with stdout.
int runCommand(const QString &command, QString *output = nullptr);

// True when a program is on PATH.
bool haveProgram(const QString &name);

} // namespace testsupport
