// The program's handlers write project files only inside an action of the file set. While a
// test program runs, a file put in place or removed by a handler of the program (a button, a
// menu command, a window's close) with no file set open fails the running test, naming the file.
// The tests' own writes (fixtures made by the test's code, outside any handler) and the files
// that are no project data (the settings, the logs) are free.
#pragma once

#include <QString>

namespace testsupport {

// True for a file the program writes alone by design: under the settings' folder, a log, the
// project's settings file.
bool writtenAloneByDesign(const QString &path);

// The hook the test mains install (platform::setLoneWriteHook).
void failLoneHandlerWrite(const QString &path);

} // namespace testsupport
