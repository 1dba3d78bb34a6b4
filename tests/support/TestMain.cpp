// Test entry point: every test binary runs in a sandbox of its own, so nothing a test writes
// lands in the real home folder and nothing it sends leaves the loopback network.
#include "TestSandbox.h"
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
    if (!enterTestSandbox(sandbox))
        return 2;

    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
