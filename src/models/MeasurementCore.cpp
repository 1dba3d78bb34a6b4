#include "MeasurementCore.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Errors.h"
#include "models/PointMath.h"

using quellith::Device;

namespace {
const QString NoHolderText = QStringLiteral("No device holder detected.");

// The holder line reads 0 (or the check failed on the serial port) when no holder is fitted; any
// other reply means one is.
bool riserAbsent(const quellith::Reply& reply) {
    const double* value = std::get_if<double>(&reply);
    return value && *value == 0;
}
} // namespace

MeasurementCore::MeasurementCore(QObject* parent) : QObject(parent) {
    for (int pixel = 1; pixel <= 12; ++pixel)
        lux_map[pixel] = LUX_MAP.at(pixel);
}

MeasurementCore::~MeasurementCore() = default;

void MeasurementCore::pause() {
    std::this_thread::sleep_for(kSettingsPause);
}

void MeasurementCore::takeCommonSettings(const SettingsDict& dict) {
    setting_dict = dict;
    address = dict.text(QStringLiteral("SYSTEM"), QStringLiteral("address"));
    port = quellith::portForAddress(address);

    const int range = dict.integer(QStringLiteral("SYSTEM"), QStringLiteral("led_i_range"));
    if (range < 0 || range > RangeTables::SmallestRange)
        throw SettingsError(QStringLiteral("Current range %1 does not exist.").arg(range));
    led_auto_range = range == 0;
    led_i_range = led_auto_range ? RangeTables::LargestRange : range;

    lux_range_index = dict.integer(QStringLiteral("SYSTEM"), QStringLiteral("lux_range"));
    if (lux_range_index < 0 || lux_range_index > 2)
        throw SettingsError(QStringLiteral("Illuminance range %1 does not exist.").arg(lux_range_index));
    osr = dict.integer(QStringLiteral("SYSTEM"), QStringLiteral("osr")) + 1;

    pixel_list = dict.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"));
    for (int pixel : pixel_list)
        if (!lux_map.count(pixel))
            throw SettingsError(QStringLiteral("Pixel %1 does not exist.").arg(pixel));
    pixel_area = dict.real(QStringLiteral("DEVICE"), QStringLiteral("pixel_area")) * 0.0001;
    inverted = dict.integer(QStringLiteral("DEVICE"), QStringLiteral("inverted"));
}

void MeasurementCore::sendSetting(Device& device, const QString& noun, const quellith::Arg& value) {
    device.value(channelName()).word(QStringLiteral("set")).word(noun).call({value}, {.response = false});
    pause();
}

bool MeasurementCore::setRange(Device& device, const QString& channel, int range) {
    device.value(channel)
        .word(QStringLiteral("set"))
        .word(QStringLiteral("range"))
        .call({range}, {.response = false});
    pause();
    return false;
}

bool MeasurementCore::errorFlag(Device& device) {
    const quellith::Reply reply =
        device.value(channelName()).word(QStringLiteral("get")).word(QStringLiteral("error")).call();
    return quellith::textOf(reply) == QStringLiteral("true") + QChar(0);
}

std::optional<MeasurementCore::Reading> MeasurementCore::oneShot(Device& device, double volts) {
    const quellith::Reply reply = device.value(channelName()).word(QStringLiteral("oneshot")).call({volts});
    if (const auto* matrix = std::get_if<quellith::Matrix>(&reply);
        matrix && !matrix->isEmpty() && matrix->front().size() == 2)
        return Reading{matrix->front()[0], matrix->front()[1]};
    if (quellith::isText(reply) && quellith::textOf(reply).isEmpty())
        return std::nullopt;
    throw ConversionError(QStringLiteral("The one-shot measurement at %1 V gave no reading but %2.")
                              .arg(volts)
                              .arg(quellith::describe(reply)));
}

MeasurementCore::Reading MeasurementCore::requireOneShot(Device& device, double volts) {
    if (std::optional<Reading> reading = oneShot(device, volts))
        return *reading;
    throw ConversionError(
        QStringLiteral("The one-shot measurement at %1 V gave no reading on current range %2.")
            .arg(volts)
            .arg(led_i_range));
}

bool MeasurementCore::changeLEDRangeUp(Device& device) {
    if (led_i_range <= RangeTables::LargestRange) {
        led_i_range = RangeTables::OverRange;
        return true;
    }
    --led_i_range;
    setRange(device, channelName(), led_i_range);
    return false;
}

bool MeasurementCore::autoRangeLED(double current) {
    Device device(address, port);
    const bool tripped = errorFlag(device);
    const int n = led_i_range;
    const double magnitude = std::abs(current);
    if (magnitude > limit_i_up[std::size_t(n)] || tripped)
        return changeLEDRangeUp(device);
    if (n != RangeTables::SmallestRange && magnitude < limit_i_down[std::size_t(n + 1)]) {
        led_i_range = n + 1;
        setRange(device, channelName(), led_i_range);
    }
    return false;
}

bool MeasurementCore::resetRangeLED() {
    const double volts = rangeSearchVoltage();
    led_i_range = RangeTables::LargestRange;
    double current = 0.0;
    {
        Device device(address, port);
        setRange(device, channelName(), led_i_range);
        sendSetting(device, QStringLiteral("voltage"), volts);
        if (errorFlag(device))
            return true;
        current = requireOneShot(device, volts).current;
    }
    while (led_i_range != RangeTables::SmallestRange &&
           std::abs(current) < limit_i_down[std::size_t(led_i_range + 1)]) {
        if (autoRangeLED(current))
            return true;
        Device device(address, port);
        current = requireOneShot(device, volts).current;
    }
    return false;
}

std::optional<MeasurementCore::Reading> MeasurementCore::oneShotWithRecovery(Device& device, double volts) {
    for (;;) {
        if (std::optional<Reading> reading = oneShot(device, volts))
            return reading;
        if (!led_auto_range || changeLEDRangeUp(device))
            return std::nullopt;
    }
}

double MeasurementCore::readLight(Device& device, const QString& what, int sensor) {
    return quellith::toDouble(
        device.word(QStringLiteral("smartio")).word(QStringLiteral("get")).word(what).call({sensor}));
}

double MeasurementCore::cleanIlluminance(double reading) const {
    return PointMath::cleanIlluminance(reading, lux_range_index);
}

PointRecord MeasurementCore::calculateEfficiency(PointRecord record) const {
    return PointMath::calculateEfficiency(std::move(record), led_i_range, pixel_area);
}

void MeasurementCore::requireHolder(Device& device) {
    if (riserAbsent(getRiserConnected(device)))
        throw ConnectionError(NoHolderText);
}

void MeasurementCore::switchOff() {
    Device device(address, port);
    sendSetting(device, QStringLiteral("voltage"), 0);
    sendSetting(device, QStringLiteral("enabled"), false);
    Initialise(device);
    for (const auto& [pixel, sensor] : lux_map) {
        device.word(QStringLiteral("smartio"))
            .word(QStringLiteral("set"))
            .word(QStringLiteral("channel"))
            .call({sensor.channel});
        device.word(QStringLiteral("smartio"))
            .word(QStringLiteral("set"))
            .word(QStringLiteral("luxenable"))
            .call({sensor.lux_sensor, 0});
        pause();
    }
}
