#include "LifeMeasurement.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Errors.h"
#include "common/Logger.h"
#include "models/ModelMessages.h"
#include "models/PointMath.h"
#include "models/VoltageList.h"
#include "util/SmuCommands.h"

using quellith::Device;

namespace {
const QString LIFETIME = QStringLiteral("LIFETIME");
constexpr std::chrono::milliseconds CyclePoll(10);

const Logger& log() {
    static const Logger logger(QStringLiteral("models"));
    return logger;
}

// "2 min", "90 s": how long the link was waited for.
QString boundText(std::chrono::milliseconds limit) {
    const qint64 seconds = (limit.count() + 500) / 1000;
    if (seconds >= 60 && seconds % 60 == 0)
        return QStringLiteral("%1 min").arg(seconds / 60);
    return QStringLiteral("%1 s").arg(seconds);
}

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
    gave_out_ = false;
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
    clearReadingWarnings();
    ReadingChecks checks(ReadingChecks::Run::Lifetime, lux_range_index);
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
        message_callback.failure(ModelMessages::communicationError());
        trySwitchOff();
        return false;
    } catch (const ConnectionError&) {
        message_callback.failure(ModelMessages::noHolder());
        trySwitchOff();
        return false;
    }

    if (singlePixel) {
        pixelOn(pixel_list.front());
        try {
            setCurrentRange();
        } catch (const ComplianceError&) {
            message_callback.failure(ModelMessages::lifetimeCompliance());
            trySwitchOff();
            return false;
        }
    }

    // Every instrument operation of the cycles is repeated on a new connection while the link is
    // lost. The range is put back when an operation fails, so that its repeat starts where it did.
    ConnectionRetry link(address, reconnect_limit, stop, message_callback);
    const auto reach = [&](const std::function<void()>& operation) {
        return link.run([&] {
            const int range = led_i_range;
            try {
                operation();
            } catch (...) {
                led_i_range = range;
                throw;
            }
        });
    };
    const auto switchOffAtStop = [&] {
        if (const auto outcome = reach([&] { switchOff(); }); outcome != ConnectionRetry::Outcome::Done)
            return endOutage(outcome, link, message_callback);
        return false;
    };
    if (stop)
        return switchOffAtStop();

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
        if (stop)
            return switchOffAtStop();
        elapsed = offset + std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed < next_time) {
            std::this_thread::sleep_for(CyclePoll);
            continue;
        }

        // The cycle keeps the time it started at, however long the link is waited for within it.
        CycleRecord record;
        if (multiPixel) {
            if (const auto outcome = reach([&] { switchAllPixels(false); });
                outcome != ConnectionRetry::Outcome::Done)
                return endOutage(outcome, link, message_callback);
            ++cycle;
            message_callback(ModelMessages::measurementCycle(cycle));
        }
        const QList<int> measured = remaining_pixels;
        QList<bool> readings; // whether each point of the cycle found a reading, in record order
        for (int pixel : measured) {
            if (stop)
                return switchOffAtStop();
            PointRecord point;
            bool reading = true;
            const auto outcome = reach([&] {
                if (multiPixel)
                    pixelOn(pixel);
                reading = true;
                point = measurePoint(lux_map.at(pixel).lux_sensor, reading);
                if (singlePixel && led_auto_range)
                    compliance = autoRangeLED(point.at(QStringLiteral("Current")));
            });
            if (outcome != ConnectionRetry::Outcome::Done)
                return endOutage(outcome, link, message_callback);
            if (compliance) {
                message_callback.failure(ModelMessages::lifetimeCompliance());
                trySwitchOff();
                return false;
            }
            PointRecord timed{{QStringLiteral("time"), elapsed}};
            for (const auto& [key, value] : point)
                timed.insert(key, value);
            readings << reading;
            if (std::optional<ReadingWarning> warning = checks.point(pixel, timed, reading))
                warnOfReadings(*warning, message_callback);
            record.insert(pixel, std::move(timed));
            if (multiPixel)
                if (const auto off = reach([&] { disableLuxSensor(pixel); });
                    off != ConnectionRetry::Outcome::Done)
                    return endOutage(off, link, message_callback);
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
            if (const auto outcome = reach([&] { switchAllPixels(true); });
                outcome != ConnectionRetry::Outcome::Done)
                return endOutage(outcome, link, message_callback);
        // A cycle with nothing to measure takes no time: without this poll an interval of 0 would
        // send empty cycles as fast as the thread can for the whole duration.
        if (pixel_list.isEmpty())
            std::this_thread::sleep_for(CyclePoll);
    }
    if (const auto outcome = reach([&] { switchOff(); }); outcome != ConnectionRetry::Outcome::Done)
        return endOutage(outcome, link, message_callback);
    return true;
}

bool LifeMeasurement::endOutage(ConnectionRetry::Outcome outcome, const ConnectionRetry& link,
                                const MessageCallback& message_callback) {
    if (outcome == ConnectionRetry::Outcome::Stopped) {
        trySwitchOff();
        return false;
    }
    const bool switchedOff = switchOffWithin(reconnect_limit);
    gave_out_ = true;
    message_callback.failure(
        ModelMessages::connectionGaveOut(address, boundText(reconnect_limit), link.cause(), switchedOff));
    return false;
}

bool LifeMeasurement::switchOffWithin(std::chrono::milliseconds limit) {
    const auto since = std::chrono::steady_clock::now();
    std::chrono::milliseconds wait = ConnectionRetry::kFirstWait;
    for (;;) {
        const QString failure = switchOffBounded();
        if (failure.isEmpty())
            return true;
        log().info(QStringLiteral("The system at %1 is not switched off yet: %2").arg(address, failure));
        if (!ConnectionRetry::waitForAttempt(since, limit, wait, stop)) {
            log().warning(
                QStringLiteral("The system at %1 could not be switched off: %2").arg(address, failure));
            return false;
        }
    }
}

PixelEvents LifeMeasurement::startRules(const std::optional<Resume>& resume) {
    // Several pixels are read on the fixed range, or with automatic ranging on range 1.
    pixel_rules_.emplace(rules, pixel_list.size() > 1, RangeTables::efficiencyThreshold(led_i_range));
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
    // The board calls absorb a serial-port failure; here it must reach the cycle, which repeats the
    // switch-on on a reopened port.
    if (!Initialise(device))
        throw SerialPortError(ModelMessages::boardUnreachable(address));
    LuxSensor(device, false);
    if (!Pixel(device, pixel, true))
        throw SerialPortError(ModelMessages::boardUnreachable(address));
    initLuxPixel(device, lux_map.at(pixel).channel, lux_map.at(pixel).lux_sensor, resolution);
    if (!led_auto_range)
        setRange(device, led_smu_no, led_i_range);
}

bool LifeMeasurement::luxSensorOff(int pixel) {
    try {
        disableLuxSensor(pixel);
        return true;
    } catch (const SerialPortError&) {
        return false;
    } catch (const ConnectionError&) {
        return false;
    }
}

void LifeMeasurement::disableLuxSensor(int pixel) {
    Device device = openConnection();
    LuxEnable(device, lux_map.at(pixel).lux_sensor, false);
}

bool LifeMeasurement::toggleAllPixels(bool enable) {
    try {
        switchAllPixels(enable);
        return true;
    } catch (const SerialPortError&) {
        return false;
    }
}

void LifeMeasurement::switchAllPixels(bool enable) {
    Device device = openConnection();
    if (enable)
        setRange(device, led_smu_no, RangeTables::LargestRange);
    if (!PixelMultiple(device, remaining_pixels, enable))
        throw SerialPortError(ModelMessages::boardUnreachable(address));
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
