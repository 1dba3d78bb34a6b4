#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <tuple>

#include <QDateTime>

#include "models/ConnectionRetry.h"
#include "models/LifetimeRules.h"
#include "models/MeasurementCore.h"
#include "models/PixelRules.h"
#include "util/ThreadWorker.h"

// The model of the lifetime tab: the selected pixels are held at a constant voltage for a number
// of hours and measured at a fixed interval. One pixel stays on and is measured in place (with
// automatic ranging if chosen); several pixels are driven together between cycles and measured
// one at a time. Declares no signals: a run reports only through the worker's callbacks.
class LifeMeasurement : public MeasurementCore {
    Q_OBJECT
public:
    explicit LifeMeasurement(QObject* parent = nullptr);

    // After the output is switched on the channel gets this long to settle, the settings pause of
    // the switch-on included.
    static constexpr std::chrono::milliseconds kOutputSettle{1000};

    // The run: true when it reached its duration, or when its rules switched out the last pixel;
    // false when it was stopped or ended after reporting a failure by message. data_callback
    // receives one CycleRecord per cycle, followed by the PixelEvents of the cycle when its rules
    // decided anything; next_callback is not used. A link lost during the cycles is waited for
    // (ConnectionRetry) up to reconnect_limit; past it the system is switched off within the same
    // bound and the run ends with connectionGaveOut() set.
    bool measurement(const SettingsDict& setting_dict, const MessageCallback& message_callback,
                     const DataCallback& data_callback, const NextCallback& next_callback);

    // Where an interrupted test goes on from.
    // The caller fixes the test's time at one instant (from the wall clock and the rows already
    // written); the run counts on from there on the monotonic clock, which no clock setting moves.
    struct Resume {
        Resume(double offset_, std::chrono::steady_clock::time_point at_, int cycles_)
            : offset(offset_), at(at_), cycles(cycles_) {}

        double offset = 0.0; // the test's time (s) at `at`
        std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
        int cycles = 0; // cycles the first run completed
        // What the pixel rules go on from: the pixels the test switched out or marked open, and
        // the rows already in its files, handed one cycle at a time to the function given (a test
        // of millions of rows is read back as it is handed over, never held whole).
        QList<int> switched_out;
        QList<int> open;
        using Cycles = std::function<void(const std::function<void(const CycleRecord& cycle)>& each)>;
        Cycles rows;
    };
    // The run of an interrupted test going on: the instrument is initialised as at a start, the
    // first cycle comes at once, and the time counts on from the first run's time 0, so the outage
    // shows as a gap; later cycles keep to the first run's schedule and the run ends at its end
    // (time 0 plus the duration).
    bool resumeMeasurement(const SettingsDict& setting_dict, const Resume& resume,
                           const MessageCallback& message_callback, const DataCallback& data_callback,
                           const NextCallback& next_callback);

    // The switch-off sequence sent to the system at an address that no run drives, bounded whether
    // or not anything answers: the failure's text, empty when the sequence went out.
    static QString switchOffSystem(const QString& address);
    // Whether the system at an address answers, asked before an interrupted test is resumed into its
    // files: why not (a refused connection, no reply, no device holder), empty when it answers.
    // Bounded as the switch-off is; changes nothing on the system.
    static QString whyUnreachable(const QString& address);

    // The settings intake. Refuses (SettingsError) a negative or non-finite duration or interval
    // and a hold voltage beyond the panel's bound, before any instrument contact.
    void updateSettings(const SettingsDict& setting_dict);
    // Channel set up and output on, once per run.
    void initialiseDevice();
    // One pixel on alone, its light sensor prepared (and the fixed range re-applied).
    void pixelOn(int pixel);
    // The pixel's light sensor disabled; false on a serial-port or connection error.
    bool luxSensorOff(int pixel);
    // All selected pixels off or on (on: with the channel on range 1 first); false on a
    // serial-port error.
    bool toggleAllPixels(bool enable);
    // One point at the hold voltage, light always read.
    PointRecord measureIVL(int lux_sensor);
    // The same; `reading` tells whether the one-shot found a reading (a point without one holds the
    // hold voltage and a current of 0).
    PointRecord measurePoint(int lux_sensor, bool& reading);

    // The one-shot with range recovery at the hold voltage: (voltage, current, compliance).
    std::tuple<double, double, bool> measureLED(quellith::Device& device);
    // Start range of a run: the start-range search (ComplianceError when it ends in compliance)
    // or the fixed range.
    void setCurrentRange();

    // Whether the last run ended because its link stayed lost past reconnect_limit: its test was
    // cut off, not failed, and can be resumed into its files. Read once the run has ended.
    bool connectionGaveOut() const { return gave_out_; }
    // How long a lost link is waited for during the cycles, and then the switch-off.
    std::chrono::milliseconds reconnect_limit = ConnectionRetry::reconnectLimit();

    // --- Settings of the run ---
    QString led_smu_no = QStringLiteral("smu1");
    int resolution = 4;
    double delay = 0.05;   // s before each light reading
    double duration = 0.0; // s
    double interval = 0.0; // s
    double hold_v = 0.0;   // V, negated for an inverted device
    LifetimeRules rules;   // from the RULES section
    // The pixels still in the test, in measurement order: the pixel list without those its rules
    // switched out. Only these are switched on, alone or together.
    QList<int> remaining_pixels;

protected:
    const QString& channelName() const override { return led_smu_no; }
    double rangeSearchVoltage() const override { return hold_v; }

private:
    // The run after the settings intake: initialisation, single-pixel preparation, cycle loop.
    bool run(const SettingsDict& setting_dict, const std::optional<Resume>& resume,
             const MessageCallback& message_callback, const DataCallback& data_callback);
    bool runCycles(const std::optional<Resume>& resume, const MessageCallback& message_callback,
                   const DataCallback& data_callback);
    // The rules of this run, going on from what a resumed test decided; the events its rows decide
    // that the cut-off run could not act on.
    PixelEvents startRules(const std::optional<Resume>& resume);
    // Judges the cycle's points (`readings`: whether each found one, in record order); a pixel
    // switched out leaves remaining_pixels.
    void applyRules(const CycleRecord& record, const QList<bool>& readings, PixelEvents& events);

    std::optional<PixelRules> pixel_rules_;

    // toggleAllPixels and luxSensorOff with their failures going on to the caller, for the cycle,
    // which repeats them while the link is lost.
    void switchAllPixels(bool enable);
    void disableLuxSensor(int pixel);
    // The end of a run whose cycle operation did not go through: stopped during the outage (the
    // bounded switch-off), or given out (the switch-off retried within reconnect_limit, and the
    // failure said). Always false.
    bool endOutage(ConnectionRetry::Outcome outcome, const ConnectionRetry& link,
                   const MessageCallback& message_callback);
    // The switch-off sequence tried again after 1, 2, 4, ... s until it goes out or the limit has
    // passed: whether it went out.
    bool switchOffWithin(std::chrono::milliseconds limit);

    bool gave_out_ = false;
};
