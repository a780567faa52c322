#include "support/gui/lonewrites.h"

#include "platform/widgets/handlers.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

bool writtenAloneByDesign(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    // The project's log, and its settings file (".TOP": the preferences, the terrain model's
    // settings, where the windows stood), which no action's data depends on.
    for (const QString &settings : {QStringLiteral(".LOG"), QStringLiteral(".TOP")})
        if (file.endsWith(settings, Qt::CaseInsensitive))
            return true;
    const QString settings = qEnvironmentVariable("TERRAVOX_CONFIG_DIR");
    return !settings.isEmpty() && file.startsWith(QFileInfo(settings).absoluteFilePath() + u'/');
}

void failLoneHandlerWrite(const QString &path)
{
    // Outside the program's handlers the write is the test's own.
    if (platform::handlers::runningHandlers() == 0 || writtenAloneByDesign(path))
        return;
    ADD_FAILURE() << "the program wrote " << QDir::toNativeSeparators(path).toStdString()
                  << " outside any action (no file set open): a save that is not one action";
}

} // namespace testsupport
