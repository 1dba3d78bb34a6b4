#pragma once

#include <QString>

// What is wrong with a pixel, if anything.
enum class PixelCondition { Normal, Dead, Weak, Shorted };

PixelCondition pixelConditionFromText(const QString& text, bool* ok = nullptr);
QString pixelConditionText(PixelCondition condition);

// Parameters of one pixel of the device under test: an organic or inorganic LED described as a
// diode with ideality factor, series and shunt resistance, an efficiency that rolls off at high
// current density, and stretched-exponential ageing that speeds up with current density.
struct PixelParams {
    double area_cm2 = 1.0;         // light-emitting area
    double turn_on_v = 2.6;        // junction voltage at which the current density reaches kTurnOnDensity
    double ideality = 3.5;         // diode ideality factor
    double series_ohm = 50.0;      // contacts and transport layers
    double shunt_ohm = 1.0e8;      // leakage path around the junction
    double efficiency_cd_a = 25.0; // current efficiency at low density, before ageing
    double rolloff_a_m2 = 2000.0;  // current density at which the efficiency has halved
    double lifetime_h = 500.0;     // ageing time constant at the reference density
    double reference_a_m2 = 100.0; // reference current density of lifetime_h (10 mA/cm²)
    double acceleration = 1.7;     // lifetime scales with (J / reference)^-acceleration
    double stretch = 0.6;          // stretched-exponential exponent of the decay
    double drift_v = 0.8;          // rise of the turn-on voltage when the luminance has decayed fully
    bool inverted = false;         // conducts at negative drive voltages
    PixelCondition condition = PixelCondition::Normal;
};

// The state of a pixel at one drive voltage.
struct OperatingPoint {
    double current = 0.0;  // terminal current in A, signed as the drive
    double junction = 0.0; // current through the emitting junction in forward direction (>= 0 emits)
};

class PixelModel {
public:
    // 1 cd/m² at 25 cd/A: the density that defines the turn-on voltage.
    static constexpr double kTurnOnDensity = 0.04;      // A/m²
    static constexpr double kThermalVoltage = 0.025852; // V at 300 K

    explicit PixelModel(const PixelParams& params = {});

    const PixelParams& params() const { return params_; }
    // A failure that sets in while the pixel ages: its accumulated stress stays.
    void setCondition(PixelCondition condition) { params_.condition = condition; }

    // Operating point at the given voltage across the pixel's terminals.
    OperatingPoint solve(double volts) const;
    double current(double volts) const { return solve(volts).current; }

    // Luminance (cd/m²) for a junction current; nothing for reverse current.
    double luminance(double junctionAmps) const;
    // Illuminance (lx) at the sensor over the pixel: the sensor sits so that illuminance ×
    // 0.0001 ÷ area in m² gives back the luminance, as the application computes it.
    double illuminance(double junctionAmps) const;

    // Accumulates stress for the given hours at the given junction current.
    void age(double hours, double junctionAmps);
    // Fraction of the initial efficiency left (1 when new).
    double ageingFactor() const;
    // Present rise of the turn-on voltage.
    double voltageShift() const;
    double stressHours() const { return stress_h_; }

private:
    double areaM2() const { return params_.area_cm2 * 1e-4; }
    double effectiveTurnOn() const;
    double effectiveShunt() const;
    double effectiveEfficiency() const;
    bool hasJunction() const { return params_.condition != PixelCondition::Dead; }
    OperatingPoint solveForward(double volts) const;

    PixelParams params_;
    double stress_h_ = 0.0; // hours at reference density
};
