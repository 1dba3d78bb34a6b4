/*
 * Keeps the latest record of each announced pixel while a run goes on, and replaces them all once
 * the run returns its own results.
 */
#include "runs/SweepResults.h"

// Text that is not a number sets the pixel to 0, and data() then drops records until a valid pixel
// is announced.
void SweepResults::next(const QString& pixel) {
    bool ok = false;
    const int number = pixel.toInt(&ok);
    pixel_ = ok ? number : 0;
}

void SweepResults::data(const PixelRecord& record) {
    if (pixel_ != 0)
        results_.insert(pixel_, record);
}

void SweepResults::returned(const ResultsByPixel& results) {
    results_ = results;
    returned_ = true;
}

// Counts voltage values: records with 20 and 15 give 35, and a record without a voltage column
// adds nothing.
int SweepResults::points() const {
    int points = 0;
    for (const auto& [pixel, record] : results_) {
        Q_UNUSED(pixel);
        if (record.contains(QStringLiteral("voltage")))
            points += int(record.at(QStringLiteral("voltage")).size());
    }
    return points;
}

QString SweepResults::savingSoFarMessage(Ending ending) const {
    return QStringLiteral("Measurement %1; saving the %2 pixel(s) measured so far (%3 points).")
        .arg(ending == Ending::Stopped ? QStringLiteral("stopped") : QStringLiteral("failed"))
        .arg(results_.size())
        .arg(points());
}
