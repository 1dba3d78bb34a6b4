/*
 * Passes a run's signals, stamped with elapsed seconds, to one of two estimators and asks that one
 * for the text. The constructor fills exactly one of them, and later calls go by which is present.
 */
#include "models/RunProgress.h"

#include <algorithm>

#include "common/Records.h"

RunProgress::RunProgress(Kind kind, const SettingsDict& settings) : startedAt_(QDateTime::currentDateTime()) {
    clock_.start();
    if (kind == Kind::Sweep)
        sweep_.emplace(settings);
    else
        lifetime_.emplace(settings);
}

double RunProgress::elapsed() const {
    return base_ + clock_.nsecsElapsed() / 1e9;
}

void RunProgress::resumeFrom(const QDateTime& origin, int cycles) {
    // Chosen so that elapsed() equals the wall time since the origin: for an origin 3600 s ago and
    // a clock at 2 s, the base is 3598. An origin in the future gives 0.
    base_ = std::max(0.0, double(origin.msecsTo(QDateTime::currentDateTime())) / 1000.0 -
                              clock_.nsecsElapsed() / 1e9);
    startedAt_ = origin;
    if (lifetime_)
        lifetime_->countEarlier(cycles);
}

void RunProgress::next(const QString&) {
    if (sweep_)
        sweep_->pixelStarted(elapsed());
}

void RunProgress::data(const QVariant& record) {
    // What the pixel rules decided follows its cycle; it is not a cycle of its own.
    if (record.userType() == qMetaTypeId<PixelEvents>())
        return;
    if (sweep_) {
        const PixelRecord pixel = record.value<PixelRecord>();
        // The length of the voltage list serves as the number of points so far.
        sweep_->pointMeasured(int(pixel.value(QStringLiteral("voltage")).size()), elapsed());
    } else if (lifetime_) {
        const CycleRecord cycle = record.value<CycleRecord>();
        std::optional<double> time;
        // The first pixel's time stands for the whole cycle; an empty cycle passes none.
        if (!cycle.empty())
            time = cycle.begin()->second.value(QStringLiteral("time"));
        lifetime_->cycleMeasured(elapsed(), time);
    }
}

QString RunProgress::text() const {
    if (sweep_)
        return sweep_->text(elapsed());
    if (lifetime_)
        return lifetime_->text(elapsed(), startedAt_);
    return QString();
}
