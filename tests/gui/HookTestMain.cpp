// Entry point for the tests of the unhandled-error hook. They need the program's own application
// object (whose notify() catches errors escaping event handlers and slots), so this binary makes
// a QuarvelApplication in the same sandbox that the shared test entry point sets up.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "gui/LogSetup.h"
#include "gui/QuarvelApplication.h"
#include "util/ZelvanRC.h"

int main(int argc, char** argv) {
    QTemporaryDir sandbox(QDir::tempPath() + "/quarvel-test-XXXXXX");
    if (!sandbox.isValid())
        return 2;
    const QString root = sandbox.path();
    for (const char* sub : {"home", "config", "localappdata", "tmp", "data"})
        QDir(root).mkpath(sub);
    qputenv("HOME", (root + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    qputenv("LOCALAPPDATA", (root + "/localappdata").toLocal8Bit());
    qputenv("TMPDIR", (root + "/tmp").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUARVEL_DISCOVERY_ADDRESS", "127.255.255.255");
    if (qEnvironmentVariableIsEmpty("QUARVEL_UPDATE_URL"))
        qputenv("QUARVEL_UPDATE_URL", "http://127.0.0.1:9/version.txt");

    ::testing::InitGoogleTest(&argc, argv);
    ZelvanRC::registerResources();
    LogSetup::configureLogging();
    QuarvelApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
