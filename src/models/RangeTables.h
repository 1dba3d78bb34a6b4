#pragma once

#include <array>

// Current ranges of the SMU channel and the light sensor ranges, shared by both models.
//
// Range numbers: 1 = 200 mA, 2 = 20 mA, 3 = 2000 uA, 4 = 200 uA, 5 = 20 uA; 0 is the over-range
// state (a step up from range 1 reported compliance; the channel itself stays on range 1).
namespace RangeTables {

constexpr int LargestRange = 1;
constexpr int SmallestRange = 5;
constexpr int OverRange = 0;

// Largest current accepted on range n (A): 110 % of full scale on range 1, 75 % below it.
// Indexed by the range number itself; entry 0 serves the over-range state like range 1.
constexpr std::array<double, 6> limit_i_up{0.22, 0.22, 0.015, 0.0015, 0.00015, 1.5e-05};
// limit_i_down[n + 1]: current below which range n steps down to range n + 1 (A).
constexpr std::array<double, 6> limit_i_down{0.1, 0.1, 0.01, 0.001, 0.0001, 1e-05};
// i_accuracy[n - 1]: smallest current on range n for which efficiencies are computed (A).
constexpr std::array<double, 5> i_accuracy{0.0005, 1e-05, 1e-06, 1e-07, 1e-08};

// Light sensor ranges by illuminance range index 0..2 ("100000 lx", "5000 lx", "500 lx").
constexpr std::array<double, 3> lux_res_list{1.8432, 0.1152, 0.0144}; // resolution (lx)
constexpr std::array<int, 3> lux_resolution_codes{0, 4, 7};           // sensor resolution code
constexpr std::array<double, 3> lux_delays{0.0, 0.05, 0.4};           // lifetime light delay (s)

// Efficiency threshold for a range number. The over-range state uses range 1's threshold: the
// channel is physically on range 1 then, and the up and down tables treat it as range 1 too.
constexpr double efficiencyThreshold(int range) {
    if (range <= LargestRange)
        return i_accuracy[0];
    if (range >= SmallestRange)
        return i_accuracy[SmallestRange - 1];
    return i_accuracy[range - 1];
}

} // namespace RangeTables
