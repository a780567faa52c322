#pragma once

// The program's prototypes and settings in temporary folders of their own for one test, with
// the environment and the recent projects put back afterwards.

#include "foundation/core/U_Stato_form.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace testsupport {

struct TProgramFolders {
    QTemporaryDir data, config, work;
    QByteArray savedData = qgetenv("TERRAVOX_DATA_DIR");
    QByteArray savedConfig = qgetenv("TERRAVOX_CONFIG_DIR");
    TProgramFolders()
    {
        qputenv("TERRAVOX_DATA_DIR", data.path().toUtf8());
        qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        for (const char *ext : {".SIM", ".WCP", ".DIS"}) {
            QFile f(data.filePath(exe + ext));
            f.open(QIODevice::WriteOnly);
        }
        foundation::RecentProjects.clear();
    }
    ~TProgramFolders()
    {
        auto restore = [](const char *name, const QByteArray &v) {
            if (v.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, v);
        };
        restore("TERRAVOX_DATA_DIR", savedData);
        restore("TERRAVOX_CONFIG_DIR", savedConfig);
        foundation::RecentProjects.clear();
    }
};

} // namespace testsupport
