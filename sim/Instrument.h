#pragma once

#include <array>
#include <random>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "PixelModel.h"
#include "SimClock.h"

// Scenario of the test board and the SMU's identity.
struct BoardConfig {
    int riser_id = 70;     // 70: twelve-pixel riser
    bool holder = true;    // device holder fitted (pin 15)
    bool lid_open = false; // sensor lid open: channel selection answers -1
    quint64 board_number = 1234;
    quint64 week = 20;
    quint64 year = 23;
    quint64 model = 2;
    quint64 product = 5;
};

// A pixel that fails part-way through a test: from the given simulated time on it has the
// condition (a short, or an open contact).
struct ScheduledFailure {
    int pixel = 1;        // 1 to 12
    double after_h = 0.0; // simulated hours since the simulator started
    PixelCondition condition = PixelCondition::Shorted;
};

struct InstrumentConfig {
    BoardConfig board;
    std::array<PixelParams, 12> pixels{};
    QList<ScheduledFailure> failures;
    quint64 seed = 1;
    double spread = 0.02;   // relative pixel-to-pixel variation drawn from the seed
    double noise = 1.0;     // measurement noise multiplier (0: noise-free readings)
    double sample_us = 0.0; // time per sample of a one-shot (0: answers at once)
};

// The SMU channel "smu1" and the test board behind it, driven by the text commands of the
// instrument protocol. Replies are the exact bytes the hardware sends; commands that the
// hardware does not answer give no reply.
class Instrument {
public:
    static constexpr int kPixels = 12;
    static constexpr int kChannels = 6;
    static constexpr int kRanges = 5;
    // Full scale of ranges 1 (largest) to 5; index 0 unused.
    static constexpr std::array<double, 6> kFullScale{0.0, 0.2, 0.02, 0.002, 0.0002, 0.00002};
    // Each range measures up to 110 % of its full scale.
    static constexpr double kRangeHeadroom = 1.1;
    static constexpr int kSensorCounts = 65535;
    static constexpr double kWhitePerLux = 0.6;

    struct Result {
        bool replies = false; // the hardware sends a reply to this command
        QByteArray bytes;     // the reply
        bool recognised = true;
        QString note;   // why a command was ignored, for the command log
        int busyMs = 0; // how long the instrument takes before it can answer
    };

    struct Sensor {
        bool enabled = false;
        bool initialised = false;
        int resolution = 0; // code 0..7; resolution = 1.8432 lx / 2^code
    };

    struct ChannelState {
        double current = 0.0;                   // terminal current (limited)
        std::array<double, kPixels> junction{}; // per pixel, forward junction current
        bool overRange = false;                 // demand above the present range's limit
    };

    Instrument(const InstrumentConfig& config, SimClock& clock);

    Result handle(const QString& command);
    // True when the text is a whole command of the command set with well-formed arguments.
    static bool isComplete(const QString& command);

    // Brings the pixels' ageing up to the present simulated time, and gives pixels whose scheduled
    // failure has come their new condition.
    void advanceAgeing();

    static double sensorResolution(int code);
    static quint64 serialNumber(const BoardConfig& board);

    // State, for tests and the command log.
    int range() const { return range_; }
    int osr() const { return osr_; }
    double outputVoltage() const { return voltage_; }
    bool outputEnabled() const { return enabled_; }
    bool relay(int pixel) const { return pins_.at(pixel - 1) != 0; }
    int pin(int pin) const { return pins_.at(pin); }
    int direction(int port) const { return directions_.at(port); }
    int selectedChannel() const { return channel_; }
    const Sensor& sensor(int channel, int number) const { return sensors_.at(channel).at(number); }
    const PixelModel& pixel(int pixel) const { return pixels_.at(pixel - 1); }
    PixelModel& pixel(int pixel) { return pixels_.at(pixel - 1); }
    BoardConfig& board() { return config_.board; }
    ChannelState channelState() const;
    // Illuminance at a board sensor now, before quantisation.
    double illuminanceAt(int channel, int number) const;

private:
    Result oneshot(double volts);
    Result readLight(int number, bool white);
    double gaussian(double sigma);
    double samples() const;

    InstrumentConfig config_;
    SimClock& clock_;
    std::mt19937_64 random_;
    std::array<PixelModel, kPixels> pixels_;
    double aged_until_ = 0.0;

    // SMU channel
    int range_ = 1;
    int osr_ = 1;
    double voltage_ = 0.0;
    bool enabled_ = false;

    // Test board: pins 0-11 pixel relays, 12 external BNC, 13 SMU switch, 14 external lux line.
    std::array<int, 16> pins_{};
    std::array<int, 2> directions_{};
    int channel_ = -1;
    std::array<std::array<Sensor, 2>, kChannels> sensors_{};
};
