#pragma once

#include <exception>
#include <optional>

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "common/Logger.h"
#include "common/SettingsDict.h"
#include "util/IniStore.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/DeviceSettings.h"
#include "views/SaveDataSettings.h"
#include "views/System.h"

class QGridLayout;
class QGroupBox;

// What the two measurement tabs share: the controls, system, device and save panels, the message
// log, the signals a presenter listens to and the operations it calls. A tab makes no decision of
// its own: every operation forwards to one panel or to the plot.
//
// Layout: an outer grid of one row, the panels and the log in column 0 (at least 280 px wide), the
// plot in column 1 taking the rest; the panels stacked as controls, system, device (at least
// 150 px high), measurement settings, save, then the log.
class TabView : public QWidget {
    Q_OBJECT
public:
    // Settings sections: SYSTEM, the measurement section, DEVICE, SAVE, then the tab's trailing
    // sections, in this order.
    SettingsDict getSettings() const;
    // Applies SYSTEM, the measurement section, DEVICE, SAVE and the trailing sections in this order,
    // a profile whole or not at all: with any problem (profileProblems) it throws SettingsError
    // listing them before any panel changes. A trailing section may be missing: it reads as its
    // defaults.
    void setSettings(const IniStore::Profile& profile);
    // Every problem that keeps a profile from being applied whole, for the user; empty when there
    // is none. `lines` names the line of each key.
    QStringList profileProblems(const IniStore::Profile& profile,
                                const IniStore::LineNumbers* lines = nullptr) const;
    void enableUI(bool enabled);
    void setProfiles(const QStringList& profile_names, const QString& profile_name);
    // Refills the address box (emitting address_signal with the first address, if any) and enables
    // "Measure" exactly when an address is listed.
    void setAddresses(const AddressMap& addresses);
    // The address box's current text: the system the tab would measure (empty when none is listed).
    QString address() const;
    void setRiserPixels(int riser_id);
    void setDirectory(const QString& directory);
    // The save directory and the device label as they stand in the save panel; the plot's save
    // dialog starts there.
    QPair<QString, QString> saveLocation() const;
    void printMessage(const QString& text);
    void printError(const QString& text);
    void printError(const std::exception& error);
    // A non-modal error dialog replacing the previous one; the report goes to the log at error
    // level, and becomes the dialog's detailed text when a traceback is given.
    void showErrorDialog(const QString& error_type, const QString& error_value,
                         const std::optional<QString>& full_traceback = std::nullopt);

    // A modal Yes/No question with No the default; true when the answer is Yes.
    bool askQuestion(const QString& title, const QString& text);

    QMessageBox* errorDialog() const { return error_dialog.data(); }

signals:
    void start_signal();
    void stop_signal();
    void refresh_signal();
    void profile_signal(const QString& profile_name);
    void profile_save_signal();
    void delete_signal(const QString& profile_name);
    void directory_signal(const QString& directory);
    // "Save Data": what the last run measured without saving should be saved now.
    void data_save_signal();
    // The address box's current text changed to a non-empty text.
    void address_signal(const QString& address);

protected:
    // meas_type: the save panel's mode, "IV" or "Life".
    TabView(const QString& meas_type, QWidget* parent);

    // Places the panels, the log and the plot; called once by the tab's constructor after it has
    // built its measurement panel and plot.
    void layOut(QGroupBox* measurement_panel, QWidget* plot);

    void logMessage(Logger::Level level, const QString& text) const;

    virtual QString measurementSection() const = 0;
    virtual SettingsDict::Section measurementSettings() const = 0;
    virtual void setMeasurementSettings(const IniStore::Section& section) = 0;
    virtual void enableMeasurementUI(bool enabled) = 0;
    virtual void enablePlotUI(bool enabled) = 0;
    // Sections after SAVE that only this tab has (none unless the tab says so).
    virtual void addTrailingSettings(SettingsDict& /*settings*/) const {}
    virtual void setTrailingSettings(const IniStore::Profile& /*profile*/) {}
    // Called once every section of a profile is applied, for what depends on several panels.
    virtual void settingsApplied() {}
    // Whether setSettings is under way: the panels then pass through intermediate states.
    bool applyingSettings() const { return applying_settings_; }

    Controls* controls;
    System* system;
    DeviceSettings* device;
    SaveDataSettings* save;
    MessageText* message;

private:
    QPointer<QMessageBox> error_dialog;
    bool applying_settings_ = false;
};
