// bench_plots [--max N] [--repeats R]
// The lifetime workload: 12 pixels, so 24 curves; each cycle appends one point to every curve and
// the plot is redrawn (1400 x 900, whole run in view). At 10^4, 10^5, 10^6 and 10^7 points per
// curve (up to --max) it reports the median time of R append-and-replot cycles and the process
// memory (current and peak resident size). Points are filled in between without drawing.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "views/LifetimePlot.h"

namespace {

// VmRSS and VmHWM in MiB, from /proc (Linux only; 0 elsewhere).
std::pair<double, double> memoryMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toDouble() / 1024.0;
            if (parts.size() >= 2 && parts[0] == "VmHWM:")
                hwm = parts[1].toDouble() / 1024.0;
        }
    }
    return {rss, hwm};
}

class Workload {
public:
    Workload() {
        for (int pixel = 1; pixel <= LifetimePlot::kPixels; ++pixel) {
            PointRecord p;
            for (const char* key : {"time", "voltage", "Current", "Illuminance", "Luminance", "White Count",
                                    "Current Efficiency", "Power Efficiency"})
                p.insert(QString::fromLatin1(key), 0.0);
            cycle_.insert(pixel, p);
        }
    }

    // The next cycle, one point per pixel at a 1 s interval.
    const CycleRecord& next() {
        const double t = static_cast<double>(index_++);
        for (auto& [pixel, record] : cycle_) {
            const quint64 h = (static_cast<quint64>(index_) * 31 + pixel) * 0x9E3779B97F4A7C15ull;
            const double noise = static_cast<double>((h >> 40) & 0xFFFF) / 65536.0 - 0.5;
            record.at(QStringLiteral("time")) = t;
            record.at(QStringLiteral("Current")) = 2e-3 * (1.0 + 0.01 * noise);
            record.at(QStringLiteral("Luminance")) = 1000.0 * std::exp(-t / (3e6 + 1e5 * pixel)) + 5.0 * noise;
        }
        return cycle_;
    }
    qint64 count() const { return index_; }

private:
    CycleRecord cycle_;
    qint64 index_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 maxPoints = 10000000;
    int repeats = 21;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--max") && i + 1 < args.size())
            maxPoints = static_cast<qint64>(args.at(++i).toDouble());
        else if (args.at(i) == QLatin1String("--repeats") && i + 1 < args.size())
            repeats = std::max(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_plots [--max N] [--repeats R]\n");
            return 2;
        }
    }

    LifetimePlot plot;
    plot.resize(1400, 900);
    plot.show();
    QList<int> pixels;
    for (int p = 1; p <= LifetimePlot::kPixels; ++p)
        pixels << p;
    plot.resetPlot(pixels);
    app.processEvents();

    QTextStream out(stdout);
    out << "lifetime plot, 24 curves, 1400x900, append one point to every curve + replot; bound "
        << LifetimeCurve::kBound << " stored points per curve\n";
    out << "points/curve  stored/curve  median ms  min ms  max ms  RSS MiB  peak MiB  fill s\n";
    out.flush();

    Workload workload;
    for (qint64 target = 10000; target <= maxPoints; target *= 10) {
        QElapsedTimer fill;
        fill.start();
        // Fill without drawing (the queued replot request is dropped with the posted events).
        while (workload.count() < target - repeats) {
            const CycleRecord& c = workload.next();
            plot.updatePlot(c);
        }
        const double fillSeconds = fill.elapsed() / 1000.0;
        app.processEvents();

        std::vector<double> times;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer timer;
            timer.start();
            plot.updatePlot(workload.next());
            plot.plot->replot(QCustomPlot::rpImmediateRefresh);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        const auto [rss, hwm] = memoryMiB();
        out << QString::asprintf("%12lld  %12d  %9.1f  %6.1f  %6.1f  %7.0f  %8.0f  %6.1f\n",
                                 static_cast<long long>(workload.count()), plot.primaryData(1).storedCount(),
                                 times[times.size() / 2], times.front(), times.back(), rss, hwm, fillSeconds);
        out.flush();
    }
    return 0;
}
