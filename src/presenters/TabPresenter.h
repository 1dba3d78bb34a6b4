#pragma once

#include <QDir>
#include <QStringList>
#include <QThreadPool>

#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "common/SlotGuard.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/ViewMessages.h"
#include "runs/FileWriter.h"
#include "runs/SaveFlow.h"
#include "util/FileDialogs.h"
#include "util/FileFunctions.h"
#include "util/ThreadWorker.h"

// What both measurement presenters do alike on their own tab view: addresses and riser, the
// directory chooser, messages and error reports, the save-field check, the settings profiles, and
// the writer thread that takes the synced file work of the tab off the GUI thread (a network folder
// or an on-access scanner can hold a sync for seconds).
template <class View> class TabPresenter : public MeasurementPresenter {
public:
    struct Texts {
        QString profile_path;   // "Quarvel/<tab folder>"
        QString delete_refused; // a deletion the system refused
    };

    TabPresenter(View& view, QThreadPool& pool, Texts texts, QObject* parent)
        : MeasurementPresenter(parent), view_(view), pool_(pool),
          profile_path_(std::move(texts.profile_path)), default_name_(FileFunctions::lastUsedProfile()),
          delete_refused_(std::move(texts.delete_refused)), messages_(view), writer_(messages_) {}

    void setEnabled(bool enabled) override { view_.enableUI(enabled); }
    // Filling the address list enables "Measure" when an address is listed, unless a run holds the
    // controls disabled (the view keeps both conditions).
    void setDeviceAddresses(const OrderedMap<int, QString>& addresses) override {
        noteBoards(addresses);
        view_.setAddresses(addresses);
    }
    void setRiserID(int riser_id) override { view_.setRiserPixels(riser_id); }

    // Waits until every file job of the tab has run and its messages are shown, at most `deadline`.
    using MeasurementPresenter::finishWriting;
    bool finishWriting(std::chrono::milliseconds deadline) override { return writer_.drain(deadline); }
    QStringList unwritten() const override { return writer_.unfinished(); }
    // File jobs posted and not yet run.
    int pendingWrites() const { return writer_.pending(); }

    void printMessage(const QString& message) { messages_.message(message); }
    void displayError(const ErrorReport& report) {
        view_.showErrorDialog(report.error_type, report.error_value, report.full_traceback);
    }

    // The directory chooser, opened at the folder in the save-directory field.
    void updateDirectory(const QString& start_folder) {
        const QString chosen = FileFunctions::directoryFromDialog(&view_, start_folder);
        if (!chosen.isEmpty())
            view_.setDirectory(chosen);
    }

    // The message for missing save fields, empty when both are there.
    QString checkSaveFields(const SettingsDict& settings) const {
        return SaveFlow::checkSaveFields(settings);
    }

    // --- Settings profiles ---

    void getProfileName() {
        const FileFunctions::ProfileNameChoice choice = FileFunctions::getProfileName(&view_, profile_path_);
        if (!choice.message.isEmpty())
            messages_.message(choice.message);
        else if (choice.name)
            saveSettings(*choice.name);
    }

    void saveSettings(const QString& name) {
        if (FileFunctions::writeConfigFile(profile_path_, name, view_.getSettings()))
            applied_ = name;
        findSettingsProfiles(name);
    }

    // saveSettings of "Last Used" with the settings of a start, on the writer thread: the profile
    // is synced to the disk, and the start does not wait for it. The profile list is refreshed
    // once it is written.
    void saveLastUsed(const SettingsDict& settings) {
        writer_.post([path = profile_path_, name = default_name_,
                      settings](MessageSink&) { FileFunctions::writeConfigFile(path, name, settings); },
                     [this] {
                         applied_ = default_name_;
                         findSettingsProfiles(default_name_);
                     });
    }

    // A profile is applied whole or not at all: with any problem, every one is listed and the
    // panels and the profile box keep what was applied before.
    void loadSettings(const QString& name) {
        try {
            const IniStore::Reading read = FileFunctions::readConfigReading(profile_path_, name);
            const QStringList problems = read.problems + view_.profileProblems(read.profile, &read.lines);
            if (problems.isEmpty())
                applyProfile(name, read.profile);
            else
                refuseProfile(name, problems);
        } catch (const FileNotFoundError&) {
            messages_.failure(QStringLiteral("Settings profile not found."));
            findSettingsProfiles(applied_);
        }
        getDeviceAddresses();
    }

    void deleteProfile(const QString& name) {
        try {
            FileFunctions::deleteConfigFile(&view_, profile_path_, name);
        } catch (const PermissionError&) {
            messages_.failure(delete_refused_);
        } catch (const IOError&) {
            messages_.failure(QStringLiteral("Settings profile not found."));
        }
        findSettingsProfiles();
    }

    // The profile whose settings the panels were last given whole (empty when none was).
    const QString& appliedProfile() const { return applied_; }

    // An empty name selects no entry: no profile is applied.
    void findSettingsProfiles(const QString& selected = FileFunctions::lastUsedProfile()) {
        QStringList profiles = FileFunctions::getConfigList(profile_path_);
        if (profiles.isEmpty()) {
            FileFunctions::writeConfigFile(profile_path_, default_name_, view_.getSettings());
            profiles = FileFunctions::getConfigList(profile_path_);
        }
        view_.setProfiles(profiles, selected);
    }

private:
    void applyProfile(const QString& name, const IniStore::Profile& profile) {
        try {
            view_.setSettings(profile);
            applied_ = name;
        } catch (const QuarvelError& e) {
            // The check above lets through only what the panels take: this is a fault of the
            // program, reported as such.
            const ErrorReport report = ErrorReport::fromException(e);
            qWarning("%s", qUtf8Printable(report.lines.join(QString())));
            messages_.failure(QStringLiteral("Error loading settings."));
            messages_.message(QString::fromUtf8(e.what()));
            findSettingsProfiles(applied_);
        }
    }

    void refuseProfile(const QString& name, const QStringList& problems) {
        messages_.failure(QStringLiteral("Error loading settings."));
        messages_.failure(
            QStringLiteral("Settings profile \"%1\" was not applied; nothing was changed. Correct %2 in %3:")
                .arg(name,
                     problems.size() == 1 ? QStringLiteral("this problem")
                                          : QStringLiteral("these %1 problems").arg(problems.size()),
                     QDir::toNativeSeparators(FileFunctions::profileFile(profile_path_, name))));
        for (const QString& problem : problems)
            messages_.failure(problem);
        findSettingsProfiles(applied_);
    }

protected:
    // Unsaved data are given up only when the user agrees: false when the start should not go on.
    bool mayGiveUpUnsaved() {
        return !unsaved() || view_.askQuestion(UNSAVED_DATA_TITLE, UNSAVED_START_TEXT);
    }

    // The view signals both tabs have, to their operations. Guarded: a failing operation is
    // reported and the view carries on.
    void connectCommonViewSignals() {
        using Self = TabPresenter<View>;
        SlotGuard::connect(&view_, &View::start_signal, this, &MeasurementPresenter::startMeasurement);
        SlotGuard::connect(&view_, &View::stop_signal, this, &MeasurementPresenter::stopMeasurement);
        SlotGuard::connect(&view_, &View::refresh_signal, this, &MeasurementPresenter::getDeviceAddresses);
        SlotGuard::connect(&view_, &View::profile_signal, this, &Self::loadSettings);
        SlotGuard::connect(&view_, &View::profile_save_signal, this, &Self::getProfileName);
        SlotGuard::connect(&view_, &View::delete_signal, this, &Self::deleteProfile);
        SlotGuard::connect(&view_, &View::directory_signal, this, &Self::updateDirectory);
        SlotGuard::connect(&view_, &View::data_save_signal, this, &MeasurementPresenter::saveData);
        SlotGuard::connect(&view_, &View::address_signal, this, &MeasurementPresenter::getRiserID);
    }

    // Announces the run about to start on the worker and passes the worker's progress on; called
    // just before the worker starts.
    void announceRun(RunProgress::Kind kind, const SettingsDict& settings, WorkerSignals* worker_signals) {
        connect(worker_signals, &WorkerSignals::next_signal, this, &MeasurementPresenter::run_next_signal);
        connect(worker_signals, &WorkerSignals::measdata, this, &MeasurementPresenter::run_data_signal);
        emit run_started_signal(kind, settings);
    }

    View& view_;
    QThreadPool& pool_;
    const QString profile_path_;
    const QString default_name_;
    const QString delete_refused_;
    ViewMessages<View> messages_;
    FileWriter writer_; // the tab's file jobs, in the order posted
    QString applied_;   // see appliedProfile()
};
