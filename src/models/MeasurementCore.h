#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <optional>

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include "common/Records.h"
#include "common/SettingsDict.h"
#include "models/RangeTables.h"
#include "models/ReadingChecks.h"
#include "quellith/Device.h"
#include "quellith/InstrumentHolds.h"
#include "util/Smartboardv2.h"
#include "util/ThreadWorker.h"

// What both measurement models share: the current ranging and compliance of the LED channel, the
// light readings and efficiencies of a point, and the switch-off sequence. The members keep the
// names the two models give them; the models add their own settings, point and run.
//
// Everything here runs on the worker thread of a run, except setStop(), which the GUI thread
// calls; the stop request is the one member the two threads share, hence atomic.
class MeasurementCore : public QObject {
    Q_OBJECT
public:
    explicit MeasurementCore(QObject* parent = nullptr);
    ~MeasurementCore() override;

    // One one-shot reading: measured voltage and current, both signed as the instrument gives them.
    struct Reading {
        double voltage = 0.0;
        double current = 0.0;
    };

    // Asks the run to stop at its next stop test. Safe from any thread.
    void setStop() { stop = true; }

    // What the readings of the run showed (ReadingChecks) since the last call, in the order decided.
    // Safe from any thread: the run's session takes them into the run's record as the run goes on.
    ReadingWarnings takeReadingWarnings();

    // --- Ranging and compliance. Compliance is a result (true), not an error. ---

    // "<channel> set range <n>" without awaiting a reply, then the 50 ms pause. Always false.
    bool setRange(quellith::Device& device, const QString& channel, int range);
    // One range towards larger currents; from range 1 or the over-range state it enters the
    // over-range state (0) without a command and reports compliance.
    bool changeLEDRangeUp(quellith::Device& device);
    // The range adjustment after a reading with the given current (own connection).
    bool autoRangeLED(double current);
    // The start-range search from range 1 at the search voltage (own connections).
    bool resetRangeLED();

    // Adds "Current Efficiency" and "Power Efficiency" to a record holding "voltage", "Current"
    // and "Luminance"; both 0 unless the current's magnitude exceeds the threshold of the range.
    PointRecord calculateEfficiency(PointRecord record) const;
    // Light sensor reading cleaned of overflow and single-step noise.
    double cleanIlluminance(double reading) const;

    // Channel output to 0 V and off, board reset, all twelve light sensors disabled.
    void switchOff();
    // The switch-off sequence on the way out of a failure: its own errors are logged and
    // swallowed, so the failure that ended the run is the one reported. A link that is gone is
    // given up at once (a refused or lost connection) or after a short reply limit (a silent one);
    // a serial port that another program holds is tried again for SwitchOffOpenRetry.
    void trySwitchOff() noexcept;
    // The switch-off sequence with the same bounds, for a system no run of this process drives (the
    // system of an interrupted lifetime test): the failure's text, empty when the sequence went out.
    QString switchOffBounded() noexcept;

    // Every instrument connection of the models opens here: a handle on the run's instrument,
    // whose awaited replies give up after replyLimit.
    quellith::Device
    openConnection(std::chrono::milliseconds replyLimit = quellith::Limits::kFirstByteLimit) const;

    // Reply limit of the switch-off after a failure: long enough for any instrument that still
    // answers, short enough that a silent one does not hold the run's end for minutes.
    static constexpr std::chrono::milliseconds SwitchOffReplyLimit{2000};
    // How long the switch-off after a failure keeps trying to open a serial port that another
    // program holds (a terminal or a modem manager probing it takes it for a moment), and how
    // often.
    static constexpr std::chrono::milliseconds SwitchOffOpenRetry{3000};
    static constexpr std::chrono::milliseconds SwitchOffOpenPause{100};

    // --- State ---
    SettingsDict setting_dict;
    QString address;
    int port = 0;

    bool led_auto_range = true;
    int led_i_range = RangeTables::LargestRange;
    std::array<double, 6> limit_i_up = RangeTables::limit_i_up;
    std::array<double, 6> limit_i_down = RangeTables::limit_i_down;
    std::array<double, 5> i_accuracy = RangeTables::i_accuracy;
    std::array<double, 3> lux_res_list = RangeTables::lux_res_list;

    int lux_range_index = 1;
    int osr = 6;
    QList<int> pixel_list;
    double pixel_area = 0.0001; // m2
    int inverted = 0;
    // Pixel -> light sensor channel and number, in ascending pixel order.
    std::map<int, LuxMap> lux_map;

    std::atomic<bool> stop{false};

protected:
    // The channel name ("smu1") under the model's own member name.
    virtual const QString& channelName() const = 0;
    // The voltage of the start-range search: start voltage (IVL) or hold voltage (lifetime).
    virtual double rangeSearchVoltage() const = 0;

    // The settings both models read the same way: address and port, current range, illuminance
    // range, oversampling, and the DEVICE section.
    void takeCommonSettings(const SettingsDict& dict);

    // Runs the instrument part of a run. Any failure that escapes it gets the best-effort
    // switch-off first and then goes on to the worker unchanged.
    template <class Body> auto switchingOffOnFailure(Body&& body) -> decltype(body()) {
        try {
            return body();
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            trySwitchOff();
            std::rethrow_exception(failure);
        }
    }
    // One one-shot at v; nullopt for an empty reply (no reading on the present range).
    std::optional<Reading> oneShot(quellith::Device& device, double volts);
    // One one-shot at v where an empty reply cannot be interpreted: it is an error.
    Reading requireOneShot(quellith::Device& device, double volts);
    // The one-shot with range recovery behind setVoltage and measureLED: on an empty reply with
    // automatic ranging, step up and try again. nullopt with compliance when nothing was read.
    std::optional<Reading> oneShotWithRecovery(quellith::Device& device, double volts);
    // Device holder check: a missing holder is a connection error, as the callers treat it.
    void requireHolder(quellith::Device& device);
    // The connection of trySwitchOff, retried while another program holds the serial port.
    quellith::Device openForSwitchOff() const;

    // A run begins: nothing is kept from an earlier one.
    void clearReadingWarnings();
    // Tells the user in red and keeps it for the run's record.
    void warnOfReadings(const ReadingWarning& warning, const MessageCallback& message_callback);

private:
    QMutex warnings_mutex_;
    ReadingWarnings warnings_;
};
