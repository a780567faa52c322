// Test main for headless layers: one QCoreApplication for the whole run.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

#include "support/core/testsupport.h"

int main(int argc, char **argv)
{
    // Settings written by code under test go to a private folder, never the user's.
    QTemporaryDir config;
    qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
    // An import whose account of its lines does not add up stops the run.
    qputenv("TERRAVOX_STRICT_LINE_ACCOUNTS", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv); // also applies the environment's locale (LC_ALL)
    ::testing::InitGoogleTest(&argc, argv);
    return testsupport::runAllTests();
}
