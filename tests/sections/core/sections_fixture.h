// A temporary project folder with its settings file, for the sections tests.
#pragma once

#include "support/core/testsupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace sectionstest {

struct TProject {
    QTemporaryDir dir;
    QString sez;
    QString top;

    // Two layers, TERRENO and PROGETTO, unless other settings are given.
    explicit TProject(const QByteArray &settings = "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n")
    {
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        top = dir.filePath(QStringLiteral("PRJ.TOP"));
        testsupport::writeBytes(top, settings);
    }
    QByteArray sezBytes() const { return testsupport::readBytes(sez); }
};

} // namespace sectionstest
