/*
 * Turns a drive voltage into a pixel's terminal and junction currents, and a junction current into
 * light and ageing stress. The junction current of an operating point is what luminance,
 * illuminance and age work from. The accumulated stress feeds back into later results, lowering
 * the efficiency and raising the turn-on voltage. A pixel's condition acts through the effective
 * values, except for a short, which adds to the terminal current alone and so gives no light.
 */
#include "PixelModel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDeadShunt = 1.0e12;
constexpr double kShortedOhm = 2.0;
constexpr double kWeakEfficiency = 0.15;
constexpr double kWeakTurnOnRise = 0.4;
constexpr double kMaxExponent = 700.0;
} // namespace

PixelCondition pixelConditionFromText(const QString& text, bool* ok) {
    const QString t = text.trimmed().toLower();
    if (ok)
        *ok = true;
    if (t == "dead")
        return PixelCondition::Dead;
    if (t == "weak")
        return PixelCondition::Weak;
    if (t == "shorted" || t == "short")
        return PixelCondition::Shorted;
    // Unknown text also returns Normal, so only ok tells it from a real "normal".
    if (ok)
        *ok = t == "normal" || t == "ok";
    return PixelCondition::Normal;
}

QString pixelConditionText(PixelCondition condition) {
    switch (condition) {
    case PixelCondition::Dead:
        return QStringLiteral("dead");
    case PixelCondition::Weak:
        return QStringLiteral("weak");
    case PixelCondition::Shorted:
        return QStringLiteral("shorted");
    case PixelCondition::Normal:
        break;
    }
    return QStringLiteral("normal");
}

PixelModel::PixelModel(const PixelParams& params) : params_(params) {}

double PixelModel::effectiveTurnOn() const {
    double v = params_.turn_on_v + voltageShift();
    if (params_.condition == PixelCondition::Weak)
        v += kWeakTurnOnRise;
    return v;
}

double PixelModel::effectiveShunt() const {
    switch (params_.condition) {
    case PixelCondition::Dead:
        // With the junction gone as well, only this leakage is left: 5 V drives about 5 pA.
        return kDeadShunt;
    default:
        return params_.shunt_ohm;
    }
}

double PixelModel::effectiveEfficiency() const {
    double eta = params_.efficiency_cd_a * ageingFactor();
    if (params_.condition == PixelCondition::Weak)
        eta *= kWeakEfficiency;
    if (params_.condition == PixelCondition::Dead)
        eta = 0.0;
    return eta;
}

OperatingPoint PixelModel::solve(double volts) const {
    if (!params_.inverted)
        return solveForward(volts);
    // An inverted device is the same diode mounted the other way round.
    OperatingPoint p = solveForward(-volts);
    // junction keeps its sign, so an inverted pixel still emits when driven at a negative voltage.
    p.current = -p.current;
    return p;
}

OperatingPoint PixelModel::solveForward(double volts) const {
    const double nvt = params_.ideality * kThermalVoltage;
    // Scaled so that the junction carries kTurnOnDensity at the turn-on voltage: with the default
    // parameters, 0.04 A/m² over 1e-4 m² gives 4 µA at 2.6 V.
    const double saturation =
        hasJunction() ? kTurnOnDensity * areaM2() * std::exp(-std::min(kMaxExponent, effectiveTurnOn() / nvt))
                      : 0.0;
    const double shunt = effectiveShunt();
    const double series = std::max(0.0, params_.series_ohm);
    // The capped exponent keeps the result finite, since exp overflows a double just above 709.
    auto diode = [&](double vj) { return saturation * std::expm1(std::min(kMaxExponent, vj / nvt)); };
    auto inner = [&](double vj) { return diode(vj) + vj / shunt; };

    double vj = volts;
    if (series > 0.0) {
        // Kirchhoff at the junction node: inner(vj) = (volts - vj) / series, monotonic in vj.
        double lo = std::min(0.0, volts);
        double hi = std::max(0.0, volts);
        // The root lies between 0 and volts, so halving closes in on it. The count ends the loop
        // where neighbouring doubles are more than 1e-15 apart, as they are from 8 V up.
        for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (inner(mid) - (volts - mid) / series > 0.0)
                hi = mid;
            else
                lo = mid;
        }
        vj = 0.5 * (lo + hi);
    }
    OperatingPoint p;
    p.junction = diode(vj);
    p.current = inner(vj);
    // A short bridges the pixel's terminals, past the series resistance.
    if (params_.condition == PixelCondition::Shorted)
        p.current += volts / kShortedOhm;
    return p;
}

double PixelModel::luminance(double junctionAmps) const {
    if (junctionAmps <= 0.0)
        return 0.0;
    const double density = junctionAmps / areaM2();
    const double eta = effectiveEfficiency() / (1.0 + density / params_.rolloff_a_m2);
    return eta * density;
}

double PixelModel::illuminance(double junctionAmps) const {
    return luminance(junctionAmps) * params_.area_cm2;
}

void PixelModel::age(double hours, double junctionAmps) {
    if (hours <= 0.0 || junctionAmps <= 0.0 || !hasJunction())
        return;
    const double density = junctionAmps / areaM2();
    // At twice the reference density and the default acceleration, one hour counts as 2^1.7, about
    // 3.2 hours.
    stress_h_ += hours * std::pow(density / params_.reference_a_m2, params_.acceleration);
}

double PixelModel::ageingFactor() const {
    if (stress_h_ <= 0.0 || params_.lifetime_h <= 0.0)
        return 1.0;
    // When the stress equals lifetime_h, exp(-1) leaves 37 % whatever the stretch.
    return std::exp(-std::pow(stress_h_ / params_.lifetime_h, params_.stretch));
}

double PixelModel::voltageShift() const {
    return params_.drift_v * (1.0 - ageingFactor());
}
