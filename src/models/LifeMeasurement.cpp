#include "LifeMeasurement.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Errors.h"
#include "models/ModelMessages.h"
#include "models/PointMath.h"
#include "models/VoltageList.h"
#include "util/SmuCommands.h"

using quellith::Device;

namespace {
const QString LIFETIME = QStringLiteral("LIFETIME");
constexpr std::chrono::milliseconds CyclePoll(10);

void sleepSeconds(double seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
} // namespace

LifeMeasurement::LifeMeasurement(QObject* parent) : MeasurementCore(parent) {}

void LifeMeasurement::updateSettings(const SettingsDict& dict) {
    takeCommonSettings(dict);
    resolution = RangeTables::lux_resolution_codes[std::size_t(lux_range_index)];
    delay = RangeTables::lux_delays[std::size_t(lux_range_index)];
    duration = dict.real(LIFETIME, QStringLiteral("duration")) * 3600;
    interval = dict.real(LIFETIME, QStringLiteral("interval")) * 60;
    hold_v = dict.real(LIFETIME, QStringLiteral("hold_v"));
    if (inverted == 1)
        hold_v = -hold_v;
    rules = LifetimeRules::of(dict);
    remaining_pixels = pixel_list;

    // A hand-edited profile can hold anything. A negative or non-finite time would make the cycle
    // loop spin or never end, and a voltage past the panel's bound must never reach the channel.
    if (!std::isfinite(duration) || duration < 0)
        throw SettingsError(ModelMessages::badDuration());
    if (!std::isfinite(interval) || interval < 0)
        throw SettingsError(ModelMessages::badInterval());
    if (!std::isfinite(hold_v) || std::abs(hold_v) > kVoltageLimit)
        throw SettingsError(ModelMessages::voltageOutOfRange(QStringLiteral("Hold voltage"), kVoltageLimit));
}

bool LifeMeasurement::measurement(const SettingsDict& dict, const MessageCallback& message_callback,
                                  const DataCallback& data_callback, const NextCallback& /*next_callback*/) {
    return run(dict, std::nullopt, message_callback, data_callback);
}

bool LifeMeasurement::resumeMeasurement(const SettingsDict& dict, const Resume& resume,
                                        const MessageCallback& message_callback,
                                        const DataCallback& data_callback,
                                        const NextCallback& /*next_callback*/) {
    return run(dict, resume, message_callback, data_callback);
}

QString LifeMeasurement::switchOffSystem(const QString& address) {
    LifeMeasurement model;
    model.address = address;
    model.port = quellith::portForAddress(address);
    // Searches and riser lookups leave the instrument alone while it is switched off.
    const quellith::InstrumentHolds::RunHold hold(address);
    return model.switchOffBounded();
}

bool LifeMeasurement::run(const SettingsDict& dict, const std::optional<Resume>& resume,
                          const MessageCallback& message_callback, const DataCallback& data_callback) {
    stop = false;
    updateSettings(dict);
    // From here to the end of its switch-off the run holds the instrument: searches and riser
    // lookups leave it alone.
    const quellith::InstrumentHolds::RunHold hold(address);
    return switchingOffOnFailure([&] { return runCycles(resume, message_callback, data_callback); });
}

bool LifeMeasurement::runCycles(const std::optional<Resume>& resume, const MessageCallback& message_callback,
                                const DataCallback& data_callback) {
    bool compliance = false;
    const bool multiPixel = pixel_list.size() > 1;
    const bool singlePixel = pixel_list.size() == 1;
    PixelEvents events = startRules(resume);
    if (!pixel_list.isEmpty() && remaining_pixels.isEmpty()) {
        // A resumed test whose rules had already ended it: nothing is left to measure.
        data_callback(QVariant::fromValue(events));
        switchOff();
        return true;
    }

    try {
        initialiseDevice();
    } catch (const SerialPortError&) {
        message_callback(ModelMessages::communicationError());
        trySwitchOff();
        return false;
    } catch (const ConnectionError&) {
        message_callback(ModelMessages::noHolder());
        trySwitchOff();
        return false;
    }

    if (singlePixel) {
        pixelOn(pixel_list.front());
        try {
            setCurrentRange();
        } catch (const ComplianceError&) {
            message_callback(ModelMessages::lifetimeCompliance());
            trySwitchOff();
            return false;
        }
    }
    if (stop) {
        switchOff();
        return false;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // A resumed run counts on from the time its caller fixed; the monotonic clock times the rest,
    // the instrument's initialisation included.
    const double offset =
        resume ? resume->offset + std::chrono::duration<double>(Clock::now() - resume->at).count() : 0.0;
    double next_time = offset; // the first cycle at once, on a resume too
    double elapsed = offset;
    int cycle = resume ? resume->cycles : 0;
    bool on_schedule = !resume;
    while (elapsed < duration) {
        if (stop) {
            switchOff();
            return false;
        }
        elapsed = offset + std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed < next_time) {
            std::this_thread::sleep_for(CyclePoll);
            continue;
        }

        CycleRecord record;
        if (multiPixel) {
            toggleAllPixels(false);
            ++cycle;
            message_callback(ModelMessages::measurementCycle(cycle));
        }
        const QList<int> measured = remaining_pixels;
        QList<bool> readings; // whether each point of the cycle found a reading, in record order
        for (int pixel : measured) {
            if (stop) {
                switchOff();
                return false;
            }
            if (multiPixel) {
                try {
                    pixelOn(pixel);
                } catch (const SerialPortError&) {
                    message_callback(ModelMessages::communicationError());
                    trySwitchOff();
                    return false;
                } catch (const ConnectionError& error) {
                    message_callback(QString::fromUtf8(error.what()));
                    trySwitchOff();
                    return false;
                }
            }
            bool reading = true;
            const PointRecord point = measurePoint(lux_map.at(pixel).lux_sensor, reading);
            if (singlePixel && led_auto_range)
                compliance = autoRangeLED(point.at(QStringLiteral("Current")));
            if (compliance) {
                message_callback(ModelMessages::lifetimeCompliance());
                trySwitchOff();
                return false;
            }
            PointRecord timed{{QStringLiteral("time"), elapsed}};
            for (const auto& [key, value] : point)
                timed.insert(key, value);
            readings << reading;
            record.insert(pixel, std::move(timed));
            if (multiPixel)
                luxSensorOff(pixel);
        }
        applyRules(record, readings, events);
        data_callback(QVariant::fromValue(record));
        if (!events.isEmpty()) {
            data_callback(QVariant::fromValue(events));
            events.clear();
        }
        // The rules switched out the last pixel: the test has answered its question.
        if (!pixel_list.isEmpty() && remaining_pixels.isEmpty())
            break;
        if (on_schedule) {
            next_time += interval;
        } else {
            // After the resume's first cycle, the next due time of the first run's schedule.
            next_time = interval > 0 ? (std::floor(elapsed / interval) + 1) * interval : elapsed;
            on_schedule = true;
        }
        if (multiPixel)
            toggleAllPixels(true);
        // A cycle with nothing to measure takes no time: without this poll an interval of 0 would
        // send empty cycles as fast as the thread can for the whole duration.
        if (pixel_list.isEmpty())
            std::this_thread::sleep_for(CyclePoll);
    }
    switchOff();
    return true;
}

PixelEvents LifeMeasurement::startRules(const std::optional<Resume>& resume) {
    pixel_rules_.emplace(rules, pixel_list.size() > 1);
    PixelEvents events;
    if (!resume)
        return events;
    for (int pixel : resume->switched_out)
        remaining_pixels.removeAll(pixel);
    for (int pixel : resume->open)
        pixel_rules_->markOpen(pixel);
    // The rows are read back only where a rule goes on from them.
    const bool seeded = rules.stop_at != 0 || (rules.switch_out && pixel_list.size() > 1);
    if (resume->rows && seeded)
        resume->rows([&](const CycleRecord& cycle) {
            for (const auto& [pixel, row] : cycle)
                if (remaining_pixels.contains(pixel))
                    if (std::optional<PixelEvent> event = pixel_rules_->seed(pixel, row)) {
                        if (event->switched_out)
                            remaining_pixels.removeAll(pixel);
                        events << *event;
                    }
        });
    return events;
}

void LifeMeasurement::applyRules(const CycleRecord& record, const QList<bool>& readings,
                                 PixelEvents& events) {
    // When no pixel of several found a reading, the channel failed, not each pixel.
    const bool channel_silent = readings.size() > 1 && !readings.contains(true);
    int i = 0;
    for (const auto& [pixel, point] : record) {
        std::optional<PixelEvent> event =
            pixel_rules_->judge(pixel, point, readings.value(i++), channel_silent);
        if (!event)
            continue;
        if (event->switched_out)
            remaining_pixels.removeAll(pixel);
        events << *event;
    }
}

void LifeMeasurement::initialiseDevice() {
    Device device = openConnection();
    setRange(device, led_smu_no,
             led_i_range == RangeTables::OverRange ? RangeTables::LargestRange : led_i_range);
    SetOsr(device, led_smu_no, osr);
    SetVoltage(device, led_smu_no, hold_v);
    requireHolder(device);
    // The switch-on's own settings pause is the first part of the settling time.
    EnableOutput(device, led_smu_no);
    std::this_thread::sleep_for(kOutputSettle - kSmuSettingPause);
}

void LifeMeasurement::pixelOn(int pixel) {
    Device device = openConnection();
    Initialise(device);
    LuxSensor(device, false);
    Pixel(device, pixel, true);
    initLuxPixel(device, lux_map.at(pixel).channel, lux_map.at(pixel).lux_sensor, resolution);
    if (!led_auto_range)
        setRange(device, led_smu_no, led_i_range);
}

bool LifeMeasurement::luxSensorOff(int pixel) {
    try {
        Device device = openConnection();
        LuxEnable(device, lux_map.at(pixel).lux_sensor, false);
        return true;
    } catch (const SerialPortError&) {
        return false;
    } catch (const ConnectionError&) {
        return false;
    }
}

bool LifeMeasurement::toggleAllPixels(bool enable) {
    try {
        Device device = openConnection();
        if (enable)
            setRange(device, led_smu_no, RangeTables::LargestRange);
        return PixelMultiple(device, remaining_pixels, enable);
    } catch (const SerialPortError&) {
        return false;
    }
}

PointRecord LifeMeasurement::measureIVL(int lux_sensor) {
    bool reading = true;
    return measurePoint(lux_sensor, reading);
}

PointRecord LifeMeasurement::measurePoint(int lux_sensor, bool& reading) {
    double voltage = 0.0;
    double current = 0.0;
    double illuminance = 0.0;
    double white = 0.0;
    {
        Device device = openConnection();
        bool none = false;
        std::tie(voltage, current, none) = measureLED(device);
        reading = !none;
        sleepSeconds(delay);
        illuminance = cleanIlluminance(ReadLux(device, lux_sensor));
        white = ReadWhite(device, lux_sensor);
    }
    const double lum = PointMath::luminance(illuminance, pixel_area);
    if (inverted == 1) {
        voltage = -voltage;
        current = -current;
    }
    PointRecord record{{QStringLiteral("voltage"), voltage},
                       {QStringLiteral("Current"), current},
                       {QStringLiteral("Illuminance"), illuminance},
                       {QStringLiteral("Luminance"), lum},
                       {QStringLiteral("White Count"), white}};
    return calculateEfficiency(std::move(record));
}

std::tuple<double, double, bool> LifeMeasurement::measureLED(Device& device) {
    if (std::optional<Reading> reading = oneShotWithRecovery(device, hold_v))
        return {reading->voltage, reading->current, false};
    return {hold_v, 0.0, true};
}

void LifeMeasurement::setCurrentRange() {
    if (led_auto_range) {
        if (resetRangeLED())
            throw ComplianceError(std::string());
        return;
    }
    Device device = openConnection();
    setRange(device, led_smu_no, led_i_range);
}
