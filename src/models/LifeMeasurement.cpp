#include "LifeMeasurement.h"

#include <chrono>
#include <thread>

#include "common/Errors.h"
#include "models/PointMath.h"

using quellith::Device;

namespace {
const QString LIFETIME = QStringLiteral("LIFETIME");
const QString CommunicationText = QStringLiteral("Error communicating with system.");
const QString NoHolderText = QStringLiteral("No device holder detected.");
const QString ComplianceText = QStringLiteral("Current compliance reached, stopping measurement");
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
}

bool LifeMeasurement::measurement(const SettingsDict& dict, const MessageCallback& message_callback,
                                  const DataCallback& data_callback, const NextCallback& /*next_callback*/) {
    stop = false;
    updateSettings(dict);
    bool compliance = false;
    const bool multiPixel = pixel_list.size() > 1;
    const bool singlePixel = pixel_list.size() == 1;

    try {
        initialiseDevice();
    } catch (const SerialPortError&) {
        message_callback(CommunicationText);
        return false;
    } catch (const ConnectionError&) {
        message_callback(NoHolderText);
        switchOff();
        return false;
    }

    if (singlePixel) {
        pixelOn(pixel_list.front());
        try {
            setCurrentRange();
        } catch (const ComplianceError&) {
            message_callback(ComplianceText);
            switchOff();
            return false;
        }
    }
    if (stop) {
        switchOff();
        return false;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double next_time = 0.0;
    double elapsed = 0.0;
    int cycle = 0;
    while (elapsed < duration) {
        if (stop) {
            switchOff();
            return false;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed < next_time) {
            std::this_thread::sleep_for(CyclePoll);
            continue;
        }

        CycleRecord record;
        if (multiPixel) {
            toggleAllPixels(false);
            ++cycle;
            message_callback(QStringLiteral("Measurement cycle %1").arg(cycle));
        }
        for (int pixel : pixel_list) {
            if (stop) {
                switchOff();
                return false;
            }
            if (multiPixel) {
                try {
                    pixelOn(pixel);
                } catch (const SerialPortError&) {
                    message_callback(CommunicationText);
                    switchOff();
                    return false;
                } catch (const ConnectionError& error) {
                    message_callback(QString::fromUtf8(error.what()));
                    switchOff();
                    return false;
                }
            }
            const PointRecord point = measureIVL(lux_map.at(pixel).lux_sensor);
            if (singlePixel && led_auto_range)
                compliance = autoRangeLED(point.at(QStringLiteral("Current")));
            if (compliance) {
                message_callback(ComplianceText);
                switchOff();
                return false;
            }
            PointRecord timed{{QStringLiteral("time"), elapsed}};
            for (const auto& [key, value] : point)
                timed.insert(key, value);
            record.insert(pixel, std::move(timed));
            if (multiPixel)
                luxSensorOff(pixel);
        }
        data_callback(QVariant::fromValue(record));
        next_time += interval;
        if (multiPixel)
            toggleAllPixels(true);
    }
    switchOff();
    return true;
}

void LifeMeasurement::initialiseDevice() {
    Device device(address, port);
    setRange(device, led_smu_no,
             led_i_range == RangeTables::OverRange ? RangeTables::LargestRange : led_i_range);
    sendSetting(device, QStringLiteral("osr"), osr);
    sendSetting(device, QStringLiteral("voltage"), hold_v);
    requireHolder(device);
    device.value(led_smu_no)
        .word(QStringLiteral("set"))
        .word(QStringLiteral("enabled"))
        .call({1}, {.response = false});
    std::this_thread::sleep_for(kOutputSettle);
}

void LifeMeasurement::pixelOn(int pixel) {
    Device device(address, port);
    Initialise(device);
    LuxSensor(device, false);
    Pixel(device, pixel, true);
    initLuxPixel(device, lux_map.at(pixel).channel, lux_map.at(pixel).lux_sensor, resolution);
    if (!led_auto_range)
        setRange(device, led_smu_no, led_i_range);
}

bool LifeMeasurement::luxSensorOff(int pixel) {
    try {
        Device device(address, port);
        device.word(QStringLiteral("smartio"))
            .word(QStringLiteral("set"))
            .word(QStringLiteral("luxenable"))
            .call({lux_map.at(pixel).lux_sensor, 0});
        return true;
    } catch (const SerialPortError&) {
        return false;
    } catch (const ConnectionError&) {
        return false;
    }
}

bool LifeMeasurement::toggleAllPixels(bool enable) {
    try {
        Device device(address, port);
        if (enable)
            setRange(device, led_smu_no, RangeTables::LargestRange);
        return PixelMultiple(device, pixel_list, enable);
    } catch (const SerialPortError&) {
        return false;
    }
}

PointRecord LifeMeasurement::measureIVL(int lux_sensor) {
    double voltage = 0.0;
    double current = 0.0;
    double illuminance = 0.0;
    double white = 0.0;
    {
        Device device(address, port);
        std::tie(voltage, current, std::ignore) = measureLED(device);
        sleepSeconds(delay);
        illuminance = cleanIlluminance(readLight(device, QStringLiteral("lux"), lux_sensor));
        white = readLight(device, QStringLiteral("white"), lux_sensor);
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
    Device device(address, port);
    setRange(device, led_smu_no, led_i_range);
}
