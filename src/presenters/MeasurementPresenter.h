#pragma once

#include <chrono>
#include <map>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/OrderedMap.h"
#include "common/SettingsDict.h"
#include "models/RunProgress.h"
#include "runs/RunControl.h"
#include "runs/RunRecord.h"

// What the main window sees of either measurement presenter: the signals it wires and the
// operations it calls on both tabs alike.
class MeasurementPresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The title of the questions asked before unsaved data would be lost.
    static inline const QString UNSAVED_DATA_TITLE = QStringLiteral("Unsaved Data");
    static inline const QString UNSAVED_START_TEXT =
        QStringLiteral("There is unsaved data, start a new measurement anyway?");

    // Enables or disables the tab's controls ("Abort" stays usable).
    virtual void setEnabled(bool enabled) = 0;
    // Board number -> address, as the instrument search found them.
    virtual void setDeviceAddresses(const OrderedMap<int, QString>& addresses) = 0;
    virtual void setRiserID(int riser_id) = 0;
    // Whether a run of this tab is under way: from its start (its files being created included)
    // until every signal of the run has been delivered.
    virtual bool running() const = 0;
    virtual void startMeasurement() = 0;
    virtual void stopMeasurement() = 0;
    // Blocks until whatever the tab still has to write to its files is written (the window's close
    // after a stopped run), at most `deadline`: a sync on a hung network folder must not hold the
    // window. False when something is still on its way; unwritten() names it.
    virtual bool finishWriting(std::chrono::milliseconds deadline) = 0;
    bool finishWriting() { return finishWriting(RunControl::WRITE_BOUND); }
    // What the tab's file work still has to write, for the user.
    virtual QStringList unwritten() const = 0;
    // What the last run measured is neither saved nor given up ("Save Data" would save it).
    bool unsaved() const { return unsaved_; }
    // Saves what the last run measured without saving, on the tab's writer thread ("Save Data").
    virtual void saveData() = 0;

    // The riser id the lookup found at an address, kept for the run records (and for the lookups
    // that leave an instrument alone while a run holds it).
    void noteRiser(const QString& address, int riser_id) { risers_[address] = riser_id; }
    std::optional<int> riserAt(const QString& address) const {
        if (const auto riser = risers_.find(address); riser != risers_.end())
            return riser->second;
        return std::nullopt;
    }

    // Emits refresh_signal: the instrument list should be searched again.
    void getDeviceAddresses() { emit refresh_signal(); }
    // Emits riser_signal with the address: the riser behind it should be looked up.
    void getRiserID(const QString& address) { emit riser_signal(address); }

protected:
    // A record of a run starting now on these settings, with what the search and the riser lookup
    // knew of its system.
    RunRecord beginRecord(RunRecord::Kind kind, const SettingsDict& settings) const {
        RunRecord record = RunRecord::begin(kind, QStringLiteral("quarvel"), settings);
        if (const auto board = boards_.find(record.address); board != boards_.end())
            record.board_number = board->second;
        if (const auto riser = risers_.find(record.address); riser != risers_.end())
            record.riser_id = riser->second;
        return record;
    }
    void markUnsaved() {
        unsaved_ = true;
        emit unsaved_signal();
    }
    void markSaved() {
        unsaved_ = false;
        emit saved_signal();
    }
    // The board numbers of the last search, by address.
    void noteBoards(const OrderedMap<int, QString>& addresses) {
        boards_.clear();
        for (const auto& [board, address] : addresses)
            boards_[address] = board;
    }

signals:
    void start_signal();
    void finish_signal();
    void refresh_signal();
    void riser_signal(const QString& address);
    // The tab holds data that are not saved / no longer holds any.
    void unsaved_signal();
    void saved_signal();
    // A run has been handed to the worker with these settings (a start refused before that sends
    // only start_signal and finish_signal). Its progress follows as the worker reports it, until
    // finish_signal.
    void run_started_signal(RunProgress::Kind kind, const SettingsDict& settings);
    void run_next_signal(const QString& pixel);
    void run_data_signal(const QVariant& record);

private:
    bool unsaved_ = false;
    std::map<QString, int> boards_;
    std::map<QString, int> risers_;
};
