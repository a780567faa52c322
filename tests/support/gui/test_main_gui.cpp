// Test main for layers with windows: one QApplication on the offscreen platform.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/core/testsupport.h"

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
    // An import whose account of its lines does not add up stops the run.
    qputenv("TERRAVOX_STRICT_LINE_ACCOUNTS", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return testsupport::runAllTests();
}
