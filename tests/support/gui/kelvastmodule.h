// The real CAD server module, as the program reaches it: the module built beside the test
// program registered afresh by class identifier and its automation object created.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "platform/core/automation.h"
#include "platform/core/classregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

inline ::testing::AssertionResult CreateKelvastModule(platform::TComPtr<kelvast::IComKelvast> &cad)
{
    QFile::remove(platform::classRegistryPath());
    const QString module =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kelvast::kKelvastModuleName));
    QString error;
    if (platform::registerServer(module, &error) != platform::S_OK)
        return ::testing::AssertionFailure() << "registering the module: " << error.toStdString();
    if (platform::createInstance(kelvast::CLSID_ComKelvast, cad, &error) != platform::S_OK)
        return ::testing::AssertionFailure() << "creating the automation object: " << error.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
