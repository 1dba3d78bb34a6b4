// Start-up time: from starting the program's process to its main window being shown, as the
// median of several runs. There is no instrument search in these runs (no instruments and no
// search yet at start-up). Target: under 0.3 s.
//
// Usage: bench_startup [runs] (default 9). Uses QT_QPA_PLATFORM when set (e.g. xcb under Xvfb),
// otherwise the offscreen platform.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_probe");

    // A private settings store and temporary folder, and loopback-only endpoints.
    QTemporaryDir sandbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), sandbox.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.path() + "/config");
    env.insert(QStringLiteral("TMPDIR"), sandbox.path());
    env.insert(QStringLiteral("QUARVEL_DISCOVERY_ADDRESS"), QStringLiteral("127.255.255.255"));
    env.insert(QStringLiteral("QUARVEL_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9/version.txt"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> seconds;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        process.start(probe, QStringList());
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        const double elapsed = clock.nsecsElapsed() / 1e9;
        process.waitForFinished(30000);
        if (!out.startsWith("shown")) {
            std::fprintf(stderr, "run %d: the main window was not shown (%s)\n", i, out.constData());
            return 1;
        }
        if (i > 0) // the first run warms the file cache
            seconds.push_back(elapsed);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.size() % 2 ? seconds[seconds.size() / 2]
                                             : (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]) / 2;
    std::printf("start-up to main window shown (%s): median %.3f s, min %.3f s, max %.3f s over %zu runs; "
                "target < 0.300 s: %s\n",
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))), median, seconds.front(),
                seconds.back(), seconds.size(), median < 0.3 ? "met" : "NOT met");
    return 0;
}
