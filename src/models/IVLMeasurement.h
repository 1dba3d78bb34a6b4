#pragma once

#include <optional>
#include <utility>

#include <QVector>

#include "models/MeasurementCore.h"
#include "util/ThreadWorker.h"

// The model of the characterisation tab: for each selected pixel, an I-V-L sweep from the start to
// the end voltage (and back for a hysteresis sweep), with automatic or fixed current ranging.
// Declares no signals: a run reports only through the three callbacks the worker hands it.
class IVLMeasurement : public MeasurementCore {
    Q_OBJECT
public:
    explicit IVLMeasurement(QObject* parent = nullptr);

    // The run: pixel number -> pixel record, in measurement order. Fails with SettingsError
    // (before any instrument contact) when the settings cannot be run.
    ResultsByPixel measurement(const SettingsDict& setting_dict, const MessageCallback& message_callback,
                               const DataCallback& data_callback, const NextCallback& next_callback);

    // Settings intake; the text of the first settings problem, or nullopt when there is none.
    std::optional<QString> updateSettings(const SettingsDict& setting_dict);

    // Channel and board ready for one pixel (output on, pixel relay on, light sensor prepared).
    void initialiseDevice(int pixel);
    // One pixel's sweep: its record and the compliance of the last range adjustment.
    std::pair<PixelRecord, bool> sweepVoltage(int pixel, const DataCallback& data_callback);
    // One point at set voltage v on the pixel's light sensor. nullopt when a stop request cut the
    // point short before its reading: a point that was not measured is no record at all.
    std::optional<PointRecord> measureIVL(int lux_sensor, double volts);

    // The one-shot with range recovery: (current, compliance).
    std::pair<double, bool> setVoltage(quellith::Device& device, double volts);
    // The in-point check right after setVoltage: steps up while the current is at or above the
    // range's up limit.
    bool checkCompliance(quellith::Device& device, double volts, double current);

    // --- Settings of the run ---
    QString smu_no = QStringLiteral("smu1");
    int lux_resolution = 4;
    int meas_light = 1;
    double start_v = 0.0;
    double end_v = 0.0;
    double inc_v = 0.0;
    double settle_time = 0.0;
    int hysteresis = 0;
    QVector<double> volt_list;

protected:
    const QString& channelName() const override { return smu_no; }
    double rangeSearchVoltage() const override { return start_v; }

private:
    // Where a run's points are judged (ReadingChecks) and its warnings told.
    struct ReadingWatch {
        ReadingChecks& checks;
        const MessageCallback& message_callback;
    };
    // sweepVoltage, with each point judged when `watch` is given, and the whole sweep at its end.
    std::pair<PixelRecord, bool> sweep(int pixel, const DataCallback& data_callback,
                                       const ReadingWatch* watch);
    // One point of a leg, appended to the record and reported; false when it was not measured.
    bool measureStep(int pixel, double volts, PixelRecord& record, const DataCallback& data_callback,
                     const ReadingWatch* watch);
    // measureIVL; `reading`: whether its one-shot found a reading (not so after compliance).
    std::optional<PointRecord> measurePoint(int lux_sensor, double volts, bool& reading);
};
