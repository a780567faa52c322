// The real CAD server module, as the program reaches it: the module built beside the test
// program registered afresh by class identifier and its automation object created.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "platform/core/automation.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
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

// The module's CAD window opened in host as the program opens it: the host shown at 1000 x 760,
// the window made (init_Cadform), shown and placed over the whole host; cadWindow is its widget.
inline ::testing::AssertionResult OpenKelvastWindow(kelvast::IComKelvast *cad, QWidget &host, QWidget *&cadWindow)
{
    host.resize(1000, 760);
    host.show();
    kelvast::THwnd window = 0;
    if (cad->init_Cadform(platform::winmsg::handleOf(&host), false, &window) != platform::S_OK)
        return ::testing::AssertionFailure() << "init_Cadform failed";
    cadWindow = platform::winmsg::widgetOf(window);
    if (!cadWindow)
        return ::testing::AssertionFailure() << "init_Cadform gave no window";
    if (cad->mostra() != platform::S_OK || cad->ModificaDimFormCad(0, 0, 1000, 760) != platform::S_OK)
        return ::testing::AssertionFailure() << "the CAD window was not shown in its place";
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
