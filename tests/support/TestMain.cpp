// Test entry point: every test binary runs in a sandbox of its own, so nothing a test writes
// lands in the real home folder and nothing it sends leaves the loopback network.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef QUARVEL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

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
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
