/*
 * Sends commands to the SMU channel the caller names in each call. The setters share one helper
 * that awaits no reply and then sleeps for kSmuSettingPause, so their return does not show that
 * the instrument accepted the value. OneShot and ChannelTripped wait for a reply and work from it.
 */
#include "util/SmuCommands.h"

#include <thread>

using quellith::Device;

namespace {

const quellith::CallOptions kNoReply{.response = false};

void setting(Device& device, const QString& channel, const char* noun, const quellith::Arg& value) {
    device.value(channel).word("set").word(noun).call({value}, kNoReply);
    std::this_thread::sleep_for(kSmuSettingPause);
}

} // namespace

void SetRange(Device& device, const QString& channel, int range) {
    setting(device, channel, "range", range);
}

void SetOsr(Device& device, const QString& channel, int osr) {
    setting(device, channel, "osr", osr);
}

void SetVoltage(Device& device, const QString& channel, const quellith::Arg& volts) {
    setting(device, channel, "voltage", volts);
}

void EnableOutput(Device& device, const QString& channel) {
    setting(device, channel, "enabled", 1);
}

void DisableOutput(Device& device, const QString& channel) {
    setting(device, channel, "enabled", false);
}

quellith::Reply OneShot(Device& device, const QString& channel, double volts) {
    return device.value(channel).word("oneshot").call({volts});
}

bool ChannelTripped(Device& device, const QString& channel) {
    const quellith::Reply reply = device.value(channel).word("get").word("error").call();
    // The comparison covers the whole text, so the NUL has to be appended: "true" alone, four
    // characters instead of five, counts as not tripped.
    return quellith::textOf(reply) == QStringLiteral("true") + QChar(0);
}
