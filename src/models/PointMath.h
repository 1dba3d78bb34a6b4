#pragma once

#include "common/Records.h"

// The arithmetic of a measured point, free of any instrument contact.
namespace PointMath {

// Illuminance above this (lx), or below 0, is a sensor overflow or fault and counts as 0.
constexpr double MaxIlluminance = 400000000.0;

// Cleans a light sensor reading: out-of-range values become 0, and on the two sensitive ranges
// (index 1 and 2) a reading of exactly one resolution step is sensor noise and becomes 0.
double cleanIlluminance(double reading, int lux_range_index);

// Luminance (cd/m2) of an illuminance (lx) over a pixel area (m2).
double luminance(double illuminance, double pixel_area);

// Appends "Current Efficiency" (cd/A) and "Power Efficiency" (lm/W) computed from the record's
// "voltage", "Current" and "Luminance"; both 0 unless |current| is strictly above the threshold
// of range number led_i_range. Plain IEEE arithmetic: 0 V above threshold gives inf or nan.
PointRecord calculateEfficiency(PointRecord record, int led_i_range, double pixel_area);

// The record of a point without a reading: "voltage" the set voltage (negated for an inverted
// device, as measured voltages are), every other quantity 0.
PointRecord zeroRecord(double set_voltage, bool inverted);

// A record of the seven quantities in record order, efficiencies from calculateEfficiency.
PointRecord makeRecord(double voltage, double current, double illuminance, double luminance, double white,
                       int led_i_range, double pixel_area);

// A pixel record with the seven keys and empty lists, and appending one point to it.
PixelRecord emptyPixelRecord();
void appendPoint(PixelRecord& pixel, const PointRecord& point);

} // namespace PointMath
