#pragma once

// What the window benchmarks start with: a folder of their own for everything the window writes,
// quarvel-sim serving TCP with a search responder, and both tabs given its address.
#include <chrono>
#include <cstdio>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSandbox.h"
#include "TestSupport.h"
#include "gui/InstrumentQueries.h"
#include "gui/MainWindow.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"

namespace BenchWindowSetup {

// Before the QApplication exists: home, settings store, profiles, log and temporary files go into
// `sandbox`, and the search stays on loopback with a port of its own. Offscreen unless
// QT_QPA_PLATFORM names a platform (to watch the window). False when the sandbox cannot be made.
inline bool enter(const QTemporaryDir& sandbox) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!enterTestSandbox(sandbox)) {
        std::fprintf(stderr, "the benchmark's sandbox could not be made in %s\n", qPrintable(sandbox.path()));
        return false;
    }
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    return true;
}

// False, with the reason on stderr, when the simulator does not start.
inline bool startSimulator(SimulatorFixture& sim) {
    if (sim.start(SimulatorFixture::Options{SimulatorFixture::Mode::Tcp, true, {}}))
        return true;
    std::fprintf(stderr, "quarvel-sim did not start: %s\n", qPrintable(sim.lastError()));
    return false;
}

// The folder the runs save their files in, made inside the sandbox.
inline QString runsFolder(const QTemporaryDir& sandbox) {
    const QString folder = sandbox.filePath(QStringLiteral("runs"));
    QDir().mkpath(folder);
    return folder;
}

// Both tabs list the simulator as a search would, once the window's own first search is done.
inline void giveAddress(MainWindow& window, const QString& address) {
    const OrderedMap<int, QString> own{{1234, address}};
    window.ivlPresenter()->setDeviceAddresses(own);
    window.lifePresenter()->setDeviceAddresses(own);
    TestSupport::waitFor([&] { return window.instrumentQueries()->pending() == 0; },
                         std::chrono::seconds(60));
}

} // namespace BenchWindowSetup
