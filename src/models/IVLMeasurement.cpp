/*
 * Runs a voltage sweep on each selected pixel and collects current and, if wanted, light readings
 * into one record per pixel. measurement checks the settings, then for each pixel prepares channel
 * and board, searches the start range when ranging is automatic, sweeps and switches off. A point
 * sets its voltage, raises the range if needed, waits for the pixel to settle and only then takes
 * the reading that is kept. The stop flag is tested between these steps, and a stopped run still
 * returns what it has measured.
 */
#include "IVLMeasurement.h"

#include <cmath>

#include "common/Errors.h"
#include "models/ModelMessages.h"
#include "models/PointMath.h"
#include "models/SettleWait.h"
#include "models/VoltageList.h"
#include "util/SmuCommands.h"

using quellith::Device;

namespace {
const QString IVL = QStringLiteral("IVL");

// A hand-edited profile can hold any number; the channel is never driven past the panel's bound.
std::optional<QString> outsideVoltageLimit(const QString& what, double volts) {
    // Exactly the limit still passes, in either polarity; NaN and infinity are refused.
    if (std::isfinite(volts) && std::abs(volts) <= kVoltageLimit)
        return std::nullopt;
    return ModelMessages::voltageOutOfRange(what, kVoltageLimit);
}
} // namespace

IVLMeasurement::IVLMeasurement(QObject* parent) : MeasurementCore(parent) {}

std::optional<QString> IVLMeasurement::updateSettings(const SettingsDict& dict) {
    takeCommonSettings(dict);
    lux_resolution = RangeTables::lux_resolution_codes[std::size_t(lux_range_index)];

    meas_light = dict.integer(IVL, QStringLiteral("meas_light"));
    start_v = dict.real(IVL, QStringLiteral("start_v"));
    end_v = dict.real(IVL, QStringLiteral("end_v"));
    inc_v = dict.real(IVL, QStringLiteral("inc_v"));
    settle_time = dict.real(IVL, QStringLiteral("settle_time"));
    hysteresis = dict.integer(IVL, QStringLiteral("hysteresis"));

    // From here on the voltages are those driven on the channel: a sweep from 0 to 5 V in steps of
    // 0.5 becomes 0 to -5 V in steps of -0.5. measurePoint turns the readings back.
    if (inverted == 1) {
        start_v = -start_v;
        end_v = -end_v;
        inc_v = -inc_v;
    }
    if (inc_v == 0)
        return ModelMessages::zeroIncrement();
    if (start_v == end_v)
        return ModelMessages::equalEnds();
    if (auto problem = outsideVoltageLimit(QStringLiteral("Start voltage"), start_v))
        return problem;
    if (auto problem = outsideVoltageLimit(QStringLiteral("End voltage"), end_v))
        return problem;
    // The step must point from start to end, so its sign in the settings does not matter: 5 to 0 V
    // with a step of 0.5 uses -0.5.
    if ((start_v < end_v && inc_v < 0) || (start_v > end_v && inc_v > 0))
        inc_v = -inc_v;

    volt_list = voltageList(start_v, end_v, inc_v);
    return std::nullopt;
}

ResultsByPixel IVLMeasurement::measurement(const SettingsDict& dict, const MessageCallback& message_callback,
                                           const DataCallback& data_callback,
                                           const NextCallback& next_callback) {
    // Clears the stop left by an earlier run, which would otherwise end this one before its first
    // pixel.
    stop = false;
    if (std::optional<QString> problem = updateSettings(dict))
        throw SettingsError(*problem);

    // From here to the end of its switch-off the run holds the instrument: searches and riser
    // lookups leave it alone.
    const quellith::InstrumentHolds::RunHold hold(address);
    clearReadingWarnings();
    ReadingChecks checks(ReadingChecks::Run::Sweep, lux_range_index);
    const ReadingWatch watch{checks, message_callback};
    // The two handlers below cover only the preparation of a pixel: they report the failure and
    // return the pixels finished so far. Exceptions from the range search or the sweep leave the
    // lambda instead.
    return switchingOffOnFailure([&] {
        ResultsByPixel result;
        for (int pixel : pixel_list) {
            if (stop) {
                switchOff();
                return result;
            }
            next_callback(QString::number(pixel));
            try {
                initialiseDevice(pixel);
            } catch (const SerialPortError&) {
                message_callback(ModelMessages::communicationError());
                trySwitchOff();
                return result;
            } catch (const ConnectionError& error) {
                message_callback(QString::fromUtf8(error.what()));
                trySwitchOff();
                return result;
            }
            // Needs the output on, so it follows initialiseDevice. Compliance here is only
            // reported; the sweep runs all the same.
            if (led_auto_range && resetRangeLED())
                message_callback(ModelMessages::ivlCompliance());
            message_callback(ModelMessages::measuringPixel(pixel));
            auto [record, compliance] = sweep(pixel, data_callback, &watch);
            // A sweep cut short by a stop is kept with the points it has. The next pass of the
            // loop then sees the stop.
            result.insert(pixel, std::move(record));
            if (compliance)
                message_callback(ModelMessages::ivlCompliance());
            switchOff();
        }
        return result;
    });
}

// The order matters: the voltage is set before the output goes on, so the channel does not start
// at an old value, and the holder is checked before the board is reset and a pixel relay switched.
// The output comes last, once relay and light sensor are ready.
void IVLMeasurement::initialiseDevice(int pixel) {
    Device device = openConnection();
    // The over-range state leaves the channel on range 1.
    setRange(device, smu_no, led_i_range == RangeTables::OverRange ? RangeTables::LargestRange : led_i_range);
    SetOsr(device, smu_no, osr);
    SetVoltage(device, smu_no, start_v);
    requireHolder(device);
    Initialise(device);
    LuxSensor(device, false);
    Pixel(device, pixel, true);
    if (meas_light)
        initLuxPixel(device, lux_map.at(pixel).channel, lux_map.at(pixel).lux_sensor, lux_resolution);
    EnableOutput(device, smu_no);
}

bool IVLMeasurement::measureStep(int pixel, double volts, PixelRecord& record,
                                 const DataCallback& data_callback, const ReadingWatch* watch) {
    bool reading = true;
    // Nothing is appended or reported for a point without a value, so the record holds measured
    // points and compliance zeros only.
    const std::optional<PointRecord> point = measurePoint(lux_map.at(pixel).lux_sensor, volts, reading);
    if (!point)
        return false;
    PointMath::appendPoint(record, *point);
    // Each report is a copy of the record as it stands now; the sweep goes on growing its own.
    data_callback(QVariant::fromValue(record));
    if (watch)
        if (std::optional<ReadingWarning> warning = watch->checks.point(pixel, *point, reading))
            warnOfReadings(*warning, watch->message_callback);
    return true;
}

std::pair<PixelRecord, bool> IVLMeasurement::sweepVoltage(int pixel, const DataCallback& data_callback) {
    return sweep(pixel, data_callback, nullptr);
}

std::pair<PixelRecord, bool> IVLMeasurement::sweep(int pixel, const DataCallback& data_callback,
                                                   const ReadingWatch* watch) {
    bool compliance = false;
    PixelRecord record = PointMath::emptyPixelRecord();

    for (double volts : volt_list) {
        if (stop)
            return {record, compliance};
        if (!measureStep(pixel, volts, record, data_callback, watch))
            continue; // stopped inside the point: the next stop test ends the leg
        // measureStep returned true, so a current has just been appended and back() is valid. The
        // range chosen here serves the next point, and compliance keeps only the latest result.
        if (led_auto_range && !stop)
            compliance = autoRangeLED(record.at(QStringLiteral("Current")).back());
    }
    if (hysteresis != 0) {
        // Starts one below the end voltage, which the way up has already measured: 0, 1, 2
        // continues with 1, 0. A list of one voltage has no way back.
        for (int i = int(volt_list.size()) - 2; i >= 0; --i) {
            if (stop)
                return {record, compliance};
            if (!measureStep(pixel, volt_list[i], record, data_callback, watch))
                continue;
            if (led_auto_range)
                compliance = autoRangeLED(record.at(QStringLiteral("Current")).back());
        }
    }
    // Only a whole sweep shows that a pixel draws nothing anywhere on it.
    if (watch && !stop)
        if (std::optional<ReadingWarning> warning = watch->checks.sweepEnded(pixel))
            warnOfReadings(*warning, watch->message_callback);
    return {record, compliance};
}

std::optional<PointRecord> IVLMeasurement::measureIVL(int lux_sensor, double volts) {
    // The flag is needed by measurePoint but of no interest to this caller.
    bool reading = true;
    return measurePoint(lux_sensor, volts, reading);
}

std::optional<PointRecord> IVLMeasurement::measurePoint(int lux_sensor, double volts, bool& read) {
    const bool isInverted = inverted == 1;
    const PointRecord zero = PointMath::zeroRecord(volts, isInverted);
    // Set to true only once the final one-shot has delivered, so every early return and a missing
    // reading leave it false.
    read = false;

    Device device = openConnection();
    const auto [firstCurrent, compliance] = setVoltage(device, volts);
    if (compliance)
        return zero;
    // Ranges up on the first current, before the settle time, so that the kept reading is taken on
    // a range that can hold it.
    const bool inPointCompliance = checkCompliance(device, volts, firstCurrent);
    if (!settleWait(settle_time, stop, inPointCompliance)) {
        // Compliance is a result and keeps its zero record; a stop leaves the point unmeasured,
        // and a point that was not measured is no row.
        if (inPointCompliance)
            return zero;
        return std::nullopt;
    }

    // Stands in when the one-shot finds nothing: the set voltage with zero current.
    Reading reading{volts, 0.0};
    if (std::optional<Reading> measured = oneShot(device, volts)) {
        reading = *measured;
        read = true;
    }
    // Undoes the sign change of updateSettings: -3 V and -0.002 A are recorded as 3 V and 0.002 A.
    if (isInverted) {
        reading.voltage = -reading.voltage;
        reading.current = -reading.current;
    }
    if (!meas_light) {
        // The zero record supplies the remaining fields, so records with and without light
        // measurement go through appendPoint alike.
        PointRecord record = zero;
        record.insert(QStringLiteral("voltage"), reading.voltage);
        record.insert(QStringLiteral("Current"), reading.current);
        return record;
    }
    const double illuminance = cleanIlluminance(ReadLux(device, lux_sensor));
    const double lum = PointMath::luminance(illuminance, pixel_area);
    const double white = ReadWhite(device, lux_sensor);
    PointRecord record{{QStringLiteral("voltage"), reading.voltage},
                       {QStringLiteral("Current"), reading.current},
                       {QStringLiteral("Illuminance"), illuminance},
                       {QStringLiteral("Luminance"), lum},
                       {QStringLiteral("White Count"), white}};
    // Comes last because it works on the finished record, with current, voltage and luminance
    // already in their recorded signs.
    record = calculateEfficiency(std::move(record));
    device.close();
    return record;
}

std::pair<double, bool> IVLMeasurement::setVoltage(Device& device, double volts) {
    if (std::optional<Reading> reading = oneShotWithRecovery(device, volts))
        return {reading->current, false};
    // No reading even after recovery counts as compliance, and measurePoint then returns its zero
    // record.
    return {0.0, true};
}

bool IVLMeasurement::checkCompliance(Device& device, double volts, double current) {
    // On a fixed range the current is not checked at all.
    if (!led_auto_range)
        return false;
    bool compliance = false;
    // The magnitude is compared because an inverted pixel draws negative current. The limit is
    // looked up again on each pass, and a current exactly at the limit still steps up.
    while (std::abs(current) >= limit_i_up[std::size_t(led_i_range)]) {
        compliance = changeLEDRangeUp(device);
        if (compliance || stop)
            break;
        // The old current belongs to the previous range, so it is measured again before the next
        // comparison.
        current = requireOneShot(device, volts).current;
    }
    // After a stop this can be false with the current still too high; settleWait gets the same
    // stop flag next.
    return compliance;
}
