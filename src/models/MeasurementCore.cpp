/*
 * Drives one instrument channel for a measurement: reads one-shots, moves the current range to
 * suit them, and puts the channel and light sensors into the off state. The settings are taken
 * first, since they supply the address, port and range that the connections and ranging use. The
 * derived model supplies the channel name and the search voltage. led_i_range is the shared state
 * of the ranging: a higher number means a smaller range, and stepping up past the largest one
 * reports compliance as true. Warnings gather in a list guarded by a mutex until they are taken.
 */
#include "MeasurementCore.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Errors.h"
#include "common/Logger.h"
#include "models/ModelMessages.h"
#include "models/PointMath.h"
#include "util/SmuCommands.h"

using quellith::Device;

namespace {
const Logger& log() {
    static const Logger logger(QStringLiteral("models"));
    return logger;
}

// The holder line reads 0 (or the check failed on the serial port) when no holder is fitted; any
// other reply means one is.
bool riserAbsent(const quellith::Reply& reply) {
    const double* value = std::get_if<double>(&reply);
    return value && *value == 0;
}
} // namespace

// These twelve entries decide which pixels takeCommonSettings accepts and which sensors the
// switch-off disables.
MeasurementCore::MeasurementCore(QObject* parent) : QObject(parent) {
    for (int pixel = 1; pixel <= 12; ++pixel)
        lux_map[pixel] = LUX_MAP.at(pixel);
}

MeasurementCore::~MeasurementCore() = default;

Device MeasurementCore::openConnection(std::chrono::milliseconds replyLimit) const {
    Device device(address, port);
    for (const auto& connection : device.connections)
        connection->first_byte_limit = replyLimit;
    return device;
}

// Several members are assigned before the later checks run, so a SettingsError leaves the object
// partly updated.
void MeasurementCore::takeCommonSettings(const SettingsDict& dict) {
    setting_dict = dict;
    address = dict.text(QStringLiteral("SYSTEM"), QStringLiteral("address"));
    port = quellith::portForAddress(address);

    const int range = dict.integer(QStringLiteral("SYSTEM"), QStringLiteral("led_i_range"));
    if (range < 0 || range > RangeTables::SmallestRange)
        throw SettingsError(ModelMessages::noSuchCurrentRange(range));
    // A setting of 0 means automatic ranging, which starts on the largest range; any other value
    // fixes that range.
    led_auto_range = range == 0;
    led_i_range = led_auto_range ? RangeTables::LargestRange : range;

    lux_range_index = dict.integer(QStringLiteral("SYSTEM"), QStringLiteral("lux_range"));
    if (lux_range_index < 0 || lux_range_index > 2)
        throw SettingsError(ModelMessages::noSuchIlluminanceRange(lux_range_index));
    osr = dict.integer(QStringLiteral("SYSTEM"), QStringLiteral("osr")) + 1;

    pixel_list = dict.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"));
    for (int pixel : pixel_list)
        if (!lux_map.count(pixel))
            throw SettingsError(ModelMessages::noSuchPixel(pixel));
    // The factor converts cm² to m²: a setting of 0.04 becomes 0.000004.
    pixel_area = dict.real(QStringLiteral("DEVICE"), QStringLiteral("pixel_area")) * 0.0001;
    inverted = dict.integer(QStringLiteral("DEVICE"), QStringLiteral("inverted"));
}

bool MeasurementCore::setRange(Device& device, const QString& channel, int range) {
    SetRange(device, channel, range);
    return false;
}

// The reply has three outcomes: a matrix whose first row holds exactly two values is a reading, an
// empty text means none was found on this range, and anything else throws, including a row of
// another length.
std::optional<MeasurementCore::Reading> MeasurementCore::oneShot(Device& device, double volts) {
    const quellith::Reply reply = OneShot(device, channelName(), volts);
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
    // The comparison also catches the over-range state, so the number never falls below 0. From
    // range 3 the step goes to 2 and is sent to the instrument.
    if (led_i_range <= RangeTables::LargestRange) {
        led_i_range = RangeTables::OverRange;
        return true;
    }
    --led_i_range;
    setRange(device, channelName(), led_i_range);
    return false;
}

bool MeasurementCore::autoRangeLED(double current) {
    Device device = openConnection();
    const bool tripped = ChannelTripped(device, channelName());
    const int n = led_i_range;
    const double magnitude = std::abs(current);
    // A trip counts like an excessive current, whatever the reading says. Stepping up is tested
    // first, so a tripped channel is never moved to a smaller range.
    if (magnitude > limit_i_up[std::size_t(n)] || tripped)
        return changeLEDRangeUp(device);
    // The limit looked up is that of the next smaller range: on range 2 the current must lie below
    // limit_i_down[3] before range 3 is set. The test for the smallest range comes first and keeps
    // n + 1 from going past it.
    if (n != RangeTables::SmallestRange && magnitude < limit_i_down[std::size_t(n + 1)]) {
        led_i_range = n + 1;
        setRange(device, channelName(), led_i_range);
    }
    return false;
}

// Starts on the largest range and moves towards smaller ones while the current is below the next
// range's limit. Returns true for compliance, and throws if a one-shot comes back empty.
bool MeasurementCore::resetRangeLED() {
    const double volts = rangeSearchVoltage();
    led_i_range = RangeTables::LargestRange;
    double current = 0.0;
    {
        // The inner block ends this handle before autoRangeLED opens its own connection.
        Device device = openConnection();
        setRange(device, channelName(), led_i_range);
        SetVoltage(device, channelName(), volts);
        if (ChannelTripped(device, channelName()))
            return true;
        current = requireOneShot(device, volts).current;
    }
    while (led_i_range != RangeTables::SmallestRange &&
           std::abs(current) < limit_i_down[std::size_t(led_i_range + 1)]) {
        if (autoRangeLED(current))
            return true;
        Device device = openConnection();
        // The limits must be compared with a current read on the range just set, hence a new
        // one-shot after each adjustment.
        current = requireOneShot(device, volts).current;
    }
    return false;
}

std::optional<MeasurementCore::Reading> MeasurementCore::oneShotWithRecovery(Device& device, double volts) {
    // The loop ends because each retry lowers led_i_range. Starting from range 3 with empty
    // replies throughout, it reads on 3, 2 and 1, then leaves the over-range state behind and
    // returns nullopt. With a fixed range it reads once.
    for (;;) {
        if (std::optional<Reading> reading = oneShot(device, volts))
            return reading;
        if (!led_auto_range || changeLEDRangeUp(device))
            return std::nullopt;
    }
}

double MeasurementCore::cleanIlluminance(double reading) const {
    return PointMath::cleanIlluminance(reading, lux_range_index);
}

// The threshold comes from the range set now, so call this before ranging on from the record's
// reading.
PointRecord MeasurementCore::calculateEfficiency(PointRecord record) const {
    return PointMath::calculateEfficiency(std::move(record), led_i_range, pixel_area);
}

void MeasurementCore::requireHolder(Device& device) {
    if (riserAbsent(getRiserConnected(device)))
        throw ConnectionError(ModelMessages::noHolder());
}

namespace {

// The switch-off sequence on an open handle. The output goes first: it is what must not stay on.
void switchOffOn(Device& device, const QString& channel, const std::map<int, LuxMap>& lux_map) {
    SetVoltage(device, channel, 0);
    DisableOutput(device, channel);
    Initialise(device);
    // Goes through every mapped pixel, not just those in pixel_list, and pauses after each board
    // write.
    for (const auto& [pixel, sensor] : lux_map) {
        SelectLuxChannel(device, sensor.channel);
        LuxEnable(device, sensor.lux_sensor, false);
        std::this_thread::sleep_for(kBoardWritePause);
    }
}

} // namespace

void MeasurementCore::switchOff() {
    Device device = openConnection();
    switchOffOn(device, channelName(), lux_map);
}

// The deadline is tested only after a failed open, so at least one attempt is made. Only a busy
// port is retried; any other error leaves at once. If opening fails instantly, 3000 ms with pauses
// of 100 ms gives about 30 attempts.
Device MeasurementCore::openForSwitchOff() const {
    const auto giveUp = std::chrono::steady_clock::now() + SwitchOffOpenRetry;
    for (;;) {
        try {
            return openConnection(SwitchOffReplyLimit);
        } catch (const SerialPortBusyError&) {
            if (std::chrono::steady_clock::now() >= giveUp)
                throw;
        }
        std::this_thread::sleep_for(SwitchOffOpenPause);
    }
}

void MeasurementCore::trySwitchOff() noexcept {
    if (const QString failure = switchOffBounded(); !failure.isEmpty())
        log().warning(QStringLiteral("The instrument at %1 could not be switched off after the failure: %2")
                          .arg(address, failure));
}

// Both handlers are needed: an exception leaving a noexcept function would end the program, and
// with it the report of the original failure.
QString MeasurementCore::switchOffBounded() noexcept {
    try {
        Device device = openForSwitchOff();
        switchOffOn(device, channelName(), lux_map);
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

ReadingWarnings MeasurementCore::takeReadingWarnings() {
    const QMutexLocker lock(&warnings_mutex_);
    ReadingWarnings taken;
    // Swapping under the lock hands each warning out once; one added afterwards waits for the next
    // call.
    taken.swap(warnings_);
    return taken;
}

void MeasurementCore::clearReadingWarnings() {
    const QMutexLocker lock(&warnings_mutex_);
    warnings_.clear();
}

void MeasurementCore::warnOfReadings(const ReadingWarning& warning, const MessageCallback& message_callback) {
    {
        // The lock is released before the callback runs, so a callback that takes the warnings
        // does not deadlock on this mutex.
        const QMutexLocker lock(&warnings_mutex_);
        warnings_.append(warning);
    }
    message_callback.failure(warning.text);
}
