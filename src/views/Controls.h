#pragma once

#include <QGroupBox>
#include <QStringList>

class BlueButton;
class DeleteButton;
class GreenButton;
class QComboBox;
class RedButton;

// Starts and aborts runs and handles the settings profiles: "Measure", "Abort", "Save Settings",
// the profile box and the delete button beside it. The tab view connects the buttons' clicks.
class Controls : public QGroupBox {
    Q_OBJECT
public:
    explicit Controls(QWidget* parent = nullptr);

    // "Measure", "Save Settings", the profile box and the delete button together; "Abort" stays
    // usable so that a run can always be stopped. "Measure" is enabled only while an address is
    // listed as well (enableStart).
    void enableUI(bool enabled = true);
    // Whether an address is listed: "Measure" starts disabled and stays so until one is; while
    // none is, its tooltip says why.
    void enableStart(bool enabled = true, const QString& why = QString());
    // "Last Used" first when listed, then the other names in list order; the entry whose text is
    // exactly profile_name becomes current (the first one when there is none). An empty
    // profile_name makes none current: the box then says that no profile is applied.
    void setProfiles(const QStringList& profile_list, const QString& profile_name);

    GreenButton* start_btn;
    RedButton* stop_btn;
    BlueButton* save_set_btn;
    QComboBox* settings_box;
    DeleteButton* delete_btn;

signals:
    // A user's pick in the profile box, also of the entry already current; never emitted when
    // the program fills the box.
    void profile_signal(const QString& text);
    // The profile box's current text (empty when the box is empty).
    void delete_signal(const QString& text);

private:
    bool ui_enabled_ = true;
    bool address_listed_ = false;
};
