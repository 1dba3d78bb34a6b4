/*
 * Drives the test board by sending "smartio" command words through the caller's device handle and
 * turning the replies into results. Pin and direction writes go through writePin and
 * writeDirection, which await no reply and then sleep, so each write in a series adds at least 50
 * ms. The queries and the channel, lux and white commands wait for their replies instead. The pin
 * helpers and the riser queries turn a SerialPortError into a return value, while the channel, lux
 * and white commands let it through to the caller.
 */
#include "util/Smartboardv2.h"

#include <cmath>
#include <limits>
#include <thread>

#include "common/Errors.h"

using quellith::Device;
using quellith::Reply;

// Two neighbouring pixels share a channel: pixel p is on channel (p - 1) / 2 in whole-number
// division, with sensor 1 for an odd p and sensor 0 for an even one. Pixel 7 gives channel 3,
// sensor 1.
const std::map<int, LuxMap> LUX_MAP = {
    {1, {0, 1}}, {2, {0, 0}}, {3, {1, 1}}, {4, {1, 0}},  {5, {2, 1}},  {6, {2, 0}},
    {7, {3, 1}}, {8, {3, 0}}, {9, {4, 1}}, {10, {4, 0}}, {11, {5, 1}}, {12, {5, 0}},
};

namespace {

const quellith::CallOptions kNoReply{.response = false};

void pause() {
    std::this_thread::sleep_for(kBoardWritePause);
}

// "smartio set value pin <pin> <state>" without a reply, then the pause.
void writePin(Device& device, int pin, const quellith::Arg& state) {
    device.word("smartio").word("set").word("value").word("pin").call({pin, state}, kNoReply);
    pause();
}

void writeDirection(Device& device, int port, int direction) {
    device.word("smartio").word("set").word("direction").word("ppins").call({port, direction}, kNoReply);
    pause();
}

// The checks come before the cast because converting a double outside the range of int is
// undefined behaviour. NaN needs the isfinite test, as the size comparison alone would be false
// for it.
int wholeNumber(double value, const Reply& reply) {
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<int>::max()))
        throw ConversionError(QStringLiteral("The riser board id reply (%1) is not a whole number.")
                                  .arg(quellith::describe(reply)));
    return static_cast<int>(std::trunc(value));
}

} // namespace

bool Initialise(Device& device) {
    try {
        writeDirection(device, 0, 0);
        writeDirection(device, 1, 0);
    } catch (const SerialPortError&) {
        return false;
    }
    // Both absorb their own serial-port errors; the reset goes on regardless.
    PixelMultiple(device, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false);
    SwitchSMU(device, 0);
    return true;
}

bool Pixel(Device& device, int pixel, bool enable) {
    try {
        writePin(device, pixel - 1, enable);
    } catch (const SerialPortError&) {
        return false;
    }
    return true;
}

bool PixelMultiple(Device& device, const QList<int>& pixels, bool enable) {
    try {
        // Pixels before a failing one have already been sent their state, and those after it get
        // no command: if {1, 2, 3} fails at 2, pixel 3 is never addressed.
        for (int pixel : pixels)
            writePin(device, pixel - 1, enable);
    } catch (const SerialPortError&) {
        return false;
    }
    return true;
}

bool initLuxPixel(Device& device, int channel, int sensor, int resolution) {
    const Reply selected = SelectLuxChannel(device, channel);
    // Only a numeric reply of exactly -1.0 counts as an open lid; a reply of another type passes
    // this test and the setup goes on.
    if (const double* value = std::get_if<double>(&selected); value && *value == -1.0)
        throw LidOpenWarning(QStringLiteral("Warning: sensor lid open."));
    LuxEnable(device, sensor, true);
    device.word("smartio").word("initlux").call({sensor});
    device.word("smartio").word("set").word("luxres").call({sensor, resolution});
    return true;
}

Reply SelectLuxChannel(Device& device, int channel) {
    return device.word("smartio").word("set").word("channel").call({channel});
}

void LuxEnable(Device& device, int sensor, bool enable) {
    // The sensor takes its state as a number, unlike the pins.
    device.word("smartio").word("set").word("luxenable").call({sensor, enable ? 1 : 0});
}

double ReadLux(Device& device, int sensor) {
    return quellith::toDouble(device.word("smartio").word("get").word("lux").call({sensor}));
}

double ReadWhite(Device& device, int sensor) {
    return quellith::toDouble(device.word("smartio").word("get").word("white").call({sensor}));
}

bool ExternalBNC(Device& device, bool enable) {
    try {
        writePin(device, SB_PINS.EXTERNAL, enable);
    } catch (const SerialPortError&) {
        return false;
    }
    return true;
}

bool SwitchSMU(Device& device, int smu) {
    try {
        writePin(device, SB_PINS.SMU_SWITCH, smu);
    } catch (const SerialPortError&) {
        return false;
    }
    return true;
}

bool LuxSensor(Device& device, bool enable) {
    try {
        // With enable true the pin is written false, and the other way round.
        writePin(device, SB_PINS.LUX_SENSOR, !enable);
    } catch (const SerialPortError&) {
        return false;
    }
    return true;
}

int getRiserType(Device& device) {
    Reply reply;
    try {
        reply = device.word("smartio").word("get").word("rbid").call();
    } catch (const SerialPortError&) {
        return 0;
    }
    if (const auto* array = std::get_if<QVector<double>>(&reply))
        return array->isEmpty() ? 0 : wholeNumber(array->front(), reply);
    if (const auto* matrix = std::get_if<quellith::Matrix>(&reply)) {
        // A matrix's first element is a whole row, which is no id.
        if (matrix->isEmpty())
            return 0;
        throw ConversionError(
            QStringLiteral("The riser board id reply (%1) is not an id.").arg(quellith::describe(reply)));
    }
    // For a reply of text lines only the first line counts, so " 12 " gives 12. An empty list
    // gives 0 without toInt ever setting ok, which is why the return condition tests for emptiness
    // again.
    if (const auto* lines = std::get_if<QStringList>(&reply)) {
        bool ok = false;
        const int id = lines->isEmpty() ? 0 : lines->front().trimmed().toInt(&ok);
        if (lines->isEmpty() || ok)
            return id;
    }
    if (quellith::isText(reply) && quellith::textOf(reply).isEmpty())
        return 0;
    throw ConversionError(
        QStringLiteral("The riser board id reply (%1) is not an id.").arg(quellith::describe(reply)));
}

Reply getRiserConnected(Device& device) {
    try {
        // Both ports are put in direction 1 for the read and then back to 0, the direction
        // Initialise gives them. The reply is held in a local so that the restoring writes run
        // before it is returned.
        writeDirection(device, 0, 1);
        writeDirection(device, 1, 1);
        const Reply reply =
            device.word("smartio").word("get").word("value").word("pin").call({SB_PINS.RISER_CONNECTED});
        writeDirection(device, 0, 0);
        writeDirection(device, 1, 0);
        return reply;
    } catch (const SerialPortError&) {
        return 0.0;
    }
}
