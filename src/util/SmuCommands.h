#pragma once

// The SMU channel's own commands, one named helper each, beside the test board's (Smartboardv2.h):
// together the two files hold every command the measurements send. Each helper takes an open
// instrument handle and the channel name ("smu1"); opening and closing the handle is the caller's
// business. Settings are sent without awaiting a reply and followed by the fixed settings pause.

#include <chrono>

#include <QString>

#include "quellith/Device.h"

// After every settings command the channel gets this long to apply it.
inline constexpr std::chrono::milliseconds kSmuSettingPause{50};

// "<channel> set range <n>": n from 1 (200 mA) to 5 (20 uA).
void SetRange(quellith::Device& device, const QString& channel, int range);
// "<channel> set osr <n>": the oversampling setting, 1 to 9.
void SetOsr(quellith::Device& device, const QString& channel, int osr);
// "<channel> set voltage <v>": the output voltage, without measuring. The value goes in its own
// text form: a double as "1.5" or "0.0", the whole number the switch-off sends as "0".
void SetVoltage(quellith::Device& device, const QString& channel, const quellith::Arg& volts);
// "<channel> set enabled 1": output on (the instrument takes the number here).
void EnableOutput(quellith::Device& device, const QString& channel);
// "<channel> set enabled False": output off (and the word here).
void DisableOutput(quellith::Device& device, const QString& channel);
// "<channel> oneshot <v>": applies v and measures once; the converted reply (a one-row matrix
// [voltage, current], or an empty text when the present range cannot measure).
quellith::Reply OneShot(quellith::Device& device, const QString& channel, double volts);
// "<channel> get error": true when the channel has tripped (the reply is exactly "true" and NUL).
bool ChannelTripped(quellith::Device& device, const QString& channel);
