#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A UDP port for this test process's instrument searches, held for the life of the process by a
// socket that listens on it with address sharing (so the process's own responders and simulators
// can bind it beside) and never reads. Other processes cannot be given the port while it is held,
// so the searches of tests running side by side never reach each other's responders. 0 when no
// port could be had.
inline quint16 reserveDiscoveryPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    // The datagrams that reach it are never read; a small buffer keeps them from costing memory.
    const int small = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    return ntohs(address.sin_port); // fd stays open until the process ends
}

// The search port of this test process (see reserveDiscoveryPort), as the sandbox set it.
inline quint16 testDiscoveryPort() {
    return static_cast<quint16>(qEnvironmentVariableIntValue("QUARVEL_DISCOVERY_PORT"));
}

// The search port of this process, reserved and handed to the environment (for the window's search
// and the simulators) the first time; 0 when none could be had. Benchmarks, which run outside the
// test sandbox, get theirs here.
inline quint16 ensureDiscoveryPort() {
    if (const quint16 port = testDiscoveryPort(); port != 0)
        return port;
    const quint16 port = reserveDiscoveryPort();
    if (port != 0)
        qputenv("QUARVEL_DISCOVERY_PORT", QByteArray::number(port));
    return port;
}

// Points every location a test could write to (home, settings store, profiles, temporary folder)
// into `sandbox`, keeps the network endpoints on loopback and gives the process a search port of
// its own. Call before any Qt application object exists. Returns false when the sandbox folder
// could not be made or no search port could be had.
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
    if (ensureDiscoveryPort() == 0)
        return false;
    if (qEnvironmentVariableIsEmpty("QUARVEL_UPDATE_URL"))
        qputenv("QUARVEL_UPDATE_URL", "http://127.0.0.1:9/version.txt");
    return true;
}
