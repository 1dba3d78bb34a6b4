#pragma once

#include <QGroupBox>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

class BlueButton;
class DirectoryLineEdit;
class QRadioButton;
class SaveLineEdit;

// The SAVE section: automatic saving, the save directory and the device label, and the "Save Data"
// button for what a run measured without saving. Built in the mode "IV" (characterisation tab:
// saving after the run) or "Life" (lifetime tab: saving during the run).
class SaveDataSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit SaveDataSettings(const QString& meas_type, QWidget* parent = nullptr);

    SettingsDict::Section getSettings() const;
    // Throws ConversionError when auto_save is not a whole number. Texts set here are not checked
    // by the device field's validator.
    void setSettings(const IniStore::Section& section);
    void setDirectory(const QString& text);
    void enableUI(bool enabled);

    QRadioButton* auto_save_on;
    QRadioButton* auto_save_off;
    DirectoryLineEdit* directory_box;
    SaveLineEdit* device_box;
    BlueButton* save_btn;

signals:
    // The directory field's text, when its folder icon is clicked.
    void directory_signal(const QString& text);
    void save_data_signal();
};
