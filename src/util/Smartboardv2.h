#pragma once

// The test board behind the instrument: pixel relays, light sensors, control lines and riser
// detection, all driven by "smartio" commands through an open instrument handle. No state of its
// own; opening and closing the handle is the caller's business.

#include <chrono>
#include <map>

#include <QList>

#include "quellith/Device.h"

// Named lines of the board (pins 0 to 11 are the pixel relays, pixel p on pin p - 1).
struct SmartboardPins {
    int EXTERNAL = 12;        // external BNC output
    int SMU_SWITCH = 13;      // 0 selects SMU 1, 1 selects SMU 2
    int LUX_SENSOR = 14;      // external light sensor enable, written inverted
    int RISER_CONNECTED = 15; // reads whether a device holder is fitted
};
inline constexpr SmartboardPins SB_PINS{};

// Light sensor over a pixel: channel to select (0 to 5) and sensor number on it (0 or 1).
struct LuxMap {
    int channel;
    int lux_sensor;
    bool operator==(const LuxMap&) const = default;
};
// Pixel (1 to 12) -> its light sensor, in ascending pixel order.
extern const std::map<int, LuxMap> LUX_MAP;

// Every pin and direction write is followed by this pause, which gives the board time to switch.
inline constexpr std::chrono::milliseconds kBoardWritePause{50};

// Board reset: both pin ports to direction 0, pixels 1..12 off in order, SMU 1 selected.
// false only when a direction write fails with a serial-port error.
bool Initialise(quellith::Device& device);
// Pixel 1..12 on or off. false on a serial-port error.
bool Pixel(quellith::Device& device, int pixel, bool enable);
// Each pixel in list order; a serial-port error stops the list and gives false.
bool PixelMultiple(quellith::Device& device, const QList<int>& pixels, bool enable);
// Selects the channel and prepares the sensor (enable, initialise, resolution). Throws
// LidOpenWarning ("Warning: sensor lid open.") when the channel selection answers -1, sending
// nothing more. Serial-port errors reach the caller.
bool initLuxPixel(quellith::Device& device, int channel, int sensor, int resolution);
// The light sensor commands one by one, each awaiting its reply. SelectLuxChannel gives the
// converted reply (-1 means the sensor lid is open); LuxEnable ignores its reply.
quellith::Reply SelectLuxChannel(quellith::Device& device, int channel);
void LuxEnable(quellith::Device& device, int sensor, bool enable);
// The sensor's readings, converted to numbers; ConversionError for a reply that is not one.
double ReadLux(quellith::Device& device, int sensor);
double ReadWhite(quellith::Device& device, int sensor);
bool ExternalBNC(quellith::Device& device, bool enable);
// 0 selects SMU 1, 1 selects SMU 2.
bool SwitchSMU(quellith::Device& device, int smu);
// External light sensor on or off (the line is inverted on the wire).
bool LuxSensor(quellith::Device& device, bool enable);
// The riser board id, 0 when none or on a serial-port error. ConversionError for a reply that is
// neither empty nor a sequence whose first element is a whole number.
int getRiserType(quellith::Device& device);
// The converted reply of the riser line read (0 means no device holder); 0.0 on a serial-port error.
quellith::Reply getRiserConnected(quellith::Device& device);
