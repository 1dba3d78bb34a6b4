// Entry point for the tests of the unhandled-error hook. They need the program's own application
// object (whose notify() catches errors escaping event handlers and slots), so this binary makes
// a QuarvelApplication in the same sandbox that the shared test entry point sets up.
#include "TestSandbox.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "gui/LogSetup.h"
#include "gui/QuarvelApplication.h"
#include "util/ZelvanRC.h"

int main(int argc, char** argv) {
    QTemporaryDir sandbox(QDir::tempPath() + "/quarvel-test-XXXXXX");
    if (!enterTestSandbox(sandbox))
        return 2;

    ::testing::InitGoogleTest(&argc, argv);
    ZelvanRC::registerResources();
    LogSetup::configureLogging();
    QuarvelApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
