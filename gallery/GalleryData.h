#pragma once

#include "common/Records.h"

// Made-up but plausible measurement data for the gallery pictures.
namespace GalleryData {

// An OLED-like sweep from 0 V to end_voltage in steps; with hysteresis the sweep runs back down
// and the return leg carries less current than the forward one. strength scales the pixel.
PixelRecord sweep(double end_voltage, double step, bool hysteresis, double strength);

// One lifetime cycle at time_s for the given pixels: slowly decaying luminance, constant drive.
CycleRecord lifetimeCycle(const QList<int>& pixels, double time_s);

} // namespace GalleryData
