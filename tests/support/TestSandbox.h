#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

// Points every location a test could write to (home, settings store, profiles, temporary folder)
// into `sandbox`, and keeps the network endpoints on loopback. Call before any Qt application
// object exists. Returns false when the sandbox folder could not be made.
inline bool enterTestSandbox(const QTemporaryDir& sandbox) {
    if (!sandbox.isValid())
        return false;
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
    return true;
}
