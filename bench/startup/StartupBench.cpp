// Start-up time: from starting the program's process to the first paint of its main window, as
// the median of several runs. The instrument search the window starts runs on its query thread and
// is not waited for. Target: under 0.3 s.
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

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {
// CPU seconds (user + system) used by ended child processes so far; 0 where not available. On a
// shared, busy machine the wall time mostly measures waiting for a core; the CPU time does not.
double childCpuSeconds() {
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return 0;
#endif
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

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
    std::vector<double> cpu;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        const double cpuBefore = childCpuSeconds();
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
        if (i > 0) { // the first run warms the file cache
            seconds.push_back(elapsed);
            cpu.push_back(childCpuSeconds() - cpuBefore);
        }
    }
    const double wall = median(seconds);
    std::printf("start-up to main window shown (%s): median %.3f s (min %.3f s, max %.3f s) over %zu runs; "
                "median CPU time %.3f s; target < 0.300 s: %s\n",
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))), wall,
                *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()), seconds.size(), median(cpu),
                wall < 0.3 ? "met" : "NOT met");
    return 0;
}
