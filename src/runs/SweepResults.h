#pragma once

#include <QString>

#include "common/Records.h"

// What one characterisation run measured, kept the same way by the window and quarvel-cli. A run
// that returns hands over its results, and those are taken as they are. A run that an error ends
// returns nothing; its results are then what it sent on the way: each pixel's record as last sent.
// The sweep sends a pixel's whole record after every complete point, so that is every finished
// pixel whole and the pixel in progress up to its last whole point; a pixel announced but not
// measured has no record and no file.
class SweepResults {
public:
    // A pixel is announced (its number as text); the records that follow are its own.
    void next(const QString& pixel);
    // The growing record of the announced pixel.
    void data(const PixelRecord& record);
    // The run returned its results.
    void returned(const ResultsByPixel& results);

    bool hasReturned() const { return returned_; }
    const ResultsByPixel& results() const { return results_; }
    // Points over all pixels of the results.
    int points() const;

    // How the run ended before its last point, for the message that goes with saving its results.
    enum class Ending { Stopped, Failed };
    // "Measurement failed; saving the 2 pixel(s) measured so far (35 points)."
    QString savingSoFarMessage(Ending ending) const;

private:
    ResultsByPixel results_;
    int pixel_ = 0; // the pixel announced last, 0 when none
    bool returned_ = false;
};
