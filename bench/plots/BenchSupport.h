#pragma once

// Shared by the plot benchmarks: the lifetime workload, processor-time measurement, statistics
// and the process memory.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "common/Records.h"

namespace PlotBench {

constexpr int kPixels = 12;

// VmRSS and VmHWM (peak) in MiB, from /proc (Linux only; 0 elsewhere).
inline std::pair<double, double> memoryMiB() {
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

// Processor time of the process in milliseconds: a shared, busy machine distorts it far less
// than wall time.
inline double cpuMs() {
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Stats {
    double median = 0, max = 0;
    static Stats of(std::vector<double> samples) {
        Stats s;
        if (samples.empty())
            return s;
        std::sort(samples.begin(), samples.end());
        s.median = samples[samples.size() / 2];
        s.max = samples.back();
        return s;
    }
};

// The options both lifetime benchmarks take: --max N (points per curve, up to), --repeats R and
// --noisy (noise-filled data).
struct RunOptions {
    qint64 maxPoints = 10000000;
    int repeats = 0;
    bool noisy = false;

    // Takes args[i] (and its value, moving i past it) when it is one of these options.
    bool take(const QStringList& args, int& i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--max") && hasValue)
            maxPoints = static_cast<qint64>(args.at(++i).toDouble());
        else if (arg == QLatin1String("--repeats") && hasValue)
            repeats = std::max(1, args.at(++i).toInt());
        else if (arg == QLatin1String("--noisy"))
            noisy = true;
        else
            return false;
        return true;
    }
};

inline double noise(qint64 index, int pixel) {
    const quint64 h = (static_cast<quint64>(index) * 31 + pixel) * 0x9E3779B97F4A7C15ull;
    return static_cast<double>((h >> 40) & 0xFFFF) / 65536.0 - 0.5;
}

// The lifetime workload: 12 pixels measured every second. Realistic: pixels differ by a few
// percent, decay over thousands of hours and carry 0.2 % (current) and 0.5 % (luminance) noise.
// Noise-filled: all pixels alike and flat, so the noise fills the whole plot height.
class Workload {
public:
    explicit Workload(bool noisy) : noisy_(noisy) {
        for (int pixel = 1; pixel <= kPixels; ++pixel) {
            PointRecord p;
            for (const char* key : {"time", "voltage", "Current", "Illuminance", "Luminance", "White Count",
                                    "Current Efficiency", "Power Efficiency"})
                p.insert(QString::fromLatin1(key), 0.0);
            cycle_.insert(pixel, p);
        }
    }

    const CycleRecord& next() {
        const double t = static_cast<double>(index_++);
        for (auto& [pixel, record] : cycle_) {
            const double n = noise(index_, pixel);
            record.at(QStringLiteral("time")) = t;
            if (noisy_) {
                record.at(QStringLiteral("Current")) = 2e-3 * (1.0 + 0.01 * n);
                record.at(QStringLiteral("Luminance")) = 1000.0 + 5.0 * n;
            } else {
                const double hours = t / 3600.0;
                record.at(QStringLiteral("Current")) = (2e-3 + 5e-5 * pixel) *
                                                       (1.0 + 0.03 * (1.0 - std::exp(-hours / 20.0))) *
                                                       (1.0 + 0.002 * n);
                record.at(QStringLiteral("Luminance")) =
                    (1000.0 + 30.0 * pixel) * std::exp(-hours / (400.0 + 20.0 * pixel)) * (1.0 + 0.005 * n);
            }
        }
        return cycle_;
    }
    qint64 count() const { return index_; }

private:
    bool noisy_;
    CycleRecord cycle_;
    qint64 index_ = 0;
};

} // namespace PlotBench
