/*
 * Joins the panels of a measurement tab into one widget and passes calls and signals between them
 * and a presenter. Button and panel signals are re-emitted as the tab's own, while settings are
 * gathered from and spread over the panels section by section. A derived tab supplies its
 * measurement section through virtual methods and must call layOut once its own panel and plot
 * exist. Applying a profile checks it first, then runs in a fixed order with a flag raised, so
 * that derived code can tell intermediate states from the final one. Messages go both to the
 * visible log and to the logger.
 */
#include "views/TabView.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTextDocumentFragment>

#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "models/ProfileSettings.h"
#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/DeviceSettings.h"
#include "views/SaveDataSettings.h"

// The measurement methods are pure virtual and the derived tab is not yet built here, so this
// constructor must not call them. The panels have no parent until layOut places them.
TabView::TabView(const QString& meas_type, QWidget* parent)
    : QWidget(parent), controls(new Controls), system(new System), device(new DeviceSettings),
      save(new SaveDataSettings(meas_type)), message(new MessageText) {
    controls->setObjectName(QStringLiteral("controls"));
    system->setObjectName(QStringLiteral("system"));
    device->setObjectName(QStringLiteral("device"));
    save->setObjectName(QStringLiteral("save"));
    message->setAccessibleName(QStringLiteral("Messages"));

    connect(controls->start_btn, &QPushButton::clicked, this, &TabView::start_signal);
    connect(controls->stop_btn, &QPushButton::clicked, this, &TabView::stop_signal);
    connect(controls->save_set_btn, &QPushButton::clicked, this, &TabView::profile_save_signal);
    connect(controls, &Controls::profile_signal, this, &TabView::profile_signal);
    connect(controls, &Controls::delete_signal, this, &TabView::delete_signal);
    connect(system->refresh_btn, &QPushButton::clicked, this, &TabView::refresh_signal);
    // Refilling the address box empties it first, which reports an empty text. That step is held
    // back, so listeners hear only of real addresses.
    connect(system->address_box, &QComboBox::currentTextChanged, this, [this](const QString& address) {
        if (!address.isEmpty())
            emit address_signal(address);
    });
    connect(save, &SaveDataSettings::directory_signal, this, &TabView::directory_signal);
    connect(save, &SaveDataSettings::save_data_signal, this, &TabView::data_save_signal);
}

void TabView::layOut(QGroupBox* measurement_panel, QWidget* plot) {
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* inner = new QGridLayout;
    // Attached before it is filled: a layout that already belongs to the tab makes the tab the
    // parent of each widget as it is added.
    outer->addLayout(inner, 0, 0);
    // Added top to bottom, so the keyboard's tab order runs down the panels.
    inner->addWidget(controls, 0, 0);
    inner->addWidget(system, 1, 0);
    inner->addWidget(device, 2, 0);
    inner->addWidget(measurement_panel, 3, 0);
    inner->addWidget(save, 4, 0);
    inner->addWidget(message, 5, 0);
    inner->setRowMinimumHeight(2, 150);
    outer->addWidget(plot, 0, 1);
    outer->setColumnStretch(1, 1);
    outer->setColumnMinimumWidth(0, 280);
}

SettingsDict TabView::getSettings() const {
    SettingsDict settings;
    settings.setSection(SettingsDefaults::SYSTEM, system->getSettings());
    settings.setSection(measurementSection(), measurementSettings());
    settings.setSection(SettingsDefaults::DEVICE, device->getSettings());
    settings.setSection(SettingsDefaults::SAVE, save->getSettings());
    // Comes last, so a derived tab sees the four common sections already in place.
    addTrailingSettings(settings);
    return settings;
}

QStringList TabView::profileProblems(const IniStore::Profile& profile,
                                     const IniStore::LineNumbers* lines) const {
    // Every measurement section other than LIFETIME is checked by the characterisation rules; a
    // third kind of tab would need its own case here.
    const ProfileSettings::Tab tab = measurementSection() == SettingsDefaults::LIFETIME
                                         ? ProfileSettings::Tab::Lifetime
                                         : ProfileSettings::Tab::Characterisation;
    return ProfileSettings::problems(profile, tab, lines);
}

void TabView::setSettings(const IniStore::Profile& profile) {
    // Runs before any panel changes. All problems are joined with spaces into one exception, so
    // the user sees the full list rather than the first entry.
    if (const QStringList problems = profileProblems(profile); !problems.isEmpty())
        throw SettingsError(problems.join(QLatin1Char(' ')));
    // The return type is spelled out because a lambda would otherwise deduce a value and copy the
    // section. The reference points into the profile, which outlives its use here.
    const auto section = [&profile](const QString& name) -> const IniStore::Section& {
        if (!profile.contains(name))
            throw SettingsError(QStringLiteral("The settings profile has no [%1] section.").arg(name));
        return profile.at(name);
    };
    // In this order: the illuminance range sets the settle-time minimum before the settle time is
    // restored, and the pixels adapt the lifetime interval after it was restored.
    const QScopedValueRollback<bool> applying(applying_settings_, true);
    system->setSettings(section(SettingsDefaults::SYSTEM));
    setMeasurementSettings(section(measurementSection()));
    device->setSettings(section(SettingsDefaults::DEVICE));
    save->setSettings(section(SettingsDefaults::SAVE));
    setTrailingSettings(profile);
    // Lowered by hand before the hook runs, so settingsApplied() sees a finished state. The
    // rollback at the end of the scope then just writes the same false again.
    applying_settings_ = false;
    settingsApplied();
}

void TabView::enableUI(bool enabled) {
    controls->enableUI(enabled);
    system->setEnabled(enabled);
    device->setEnabled(enabled);
    enableMeasurementUI(enabled);
    save->enableUI(enabled);
    enablePlotUI(enabled);
}

void TabView::setProfiles(const QStringList& profile_names, const QString& profile_name) {
    controls->setProfiles(profile_names, profile_name);
}

void TabView::setAddresses(const AddressMap& addresses) {
    // address_signal is emitted during this call when an address is found, so a directly connected
    // listener runs before the start button is updated below.
    const bool found = system->setAddresses(addresses);
    controls->enableStart(found, System::noSystemText());
}

QString TabView::address() const {
    return system->address_box->currentText();
}

void TabView::setRiserPixels(int riser_id) {
    device->setRiserPixels(riser_id);
}

void TabView::setDirectory(const QString& directory) {
    save->setDirectory(directory);
}

QPair<QString, QString> TabView::saveLocation() const {
    return qMakePair(save->directory_box->text(), save->device_box->text());
}

// The log shows only its last lines; the log file keeps every one, as plain text.
void TabView::printMessage(const QString& text) {
    message->addText(text);
    logMessage(Logger::Level::Info, text);
}

void TabView::printError(const QString& text) {
    message->addText(text, QStringLiteral("r"));
    logMessage(Logger::Level::Warning, text);
}

void TabView::logMessage(Logger::Level level, const QString& text) const {
    // metaObject() is virtual, so the log category carries the class name of the derived tab,
    // provided that class has its own Q_OBJECT. The text is read as HTML and stripped of markup:
    // "<b>Done</b>" is logged as "Done".
    Logger(QStringLiteral("views.") + QString::fromLatin1(metaObject()->className()))
        .log(level, QTextDocumentFragment::fromHtml(text).toPlainText());
}

void TabView::printError(const std::exception& error) {
    // what() is decoded as UTF-8, so exceptions shown this way must carry their message in that
    // encoding.
    printError(QString::fromUtf8(error.what()));
}

bool TabView::askQuestion(const QString& title, const QString& text) {
    // Only an explicit Yes gives true; dismissing the box counts as No.
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void TabView::showErrorDialog(const QString& error_type, const QString& error_value,
                              const std::optional<QString>& full_traceback) {
    // The pointer is a QPointer and the dialogs delete themselves on closing, so it is null once
    // the user has closed the last one. This branch therefore runs only while an earlier dialog
    // still exists.
    if (error_dialog) {
        error_dialog->close();
        error_dialog->deleteLater();
    }
    auto* dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("An Error Has Occurred"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":/zelvan-icon")));
    dialog->setIcon(QMessageBox::Critical);
    dialog->setText(error_value);

    const Logger log(QStringLiteral("views.error"));
    if (full_traceback) {
        // The report: the trace, ending in the error's kind and message.
        QString report = *full_traceback;
        // Appended only if the trace does not already end with it; trimming keeps a trailing
        // newline from hiding a match. With kind "IOError" and message "no reply", the trace "step
        // 1" becomes "step 1", a line break, then "IOError: no reply". An empty trace becomes that
        // last line alone, without a leading break.
        const QString last = error_type + QStringLiteral(": ") + error_value;
        if (!report.trimmed().endsWith(last))
            report +=
                (report.endsWith(QLatin1Char('\n')) || report.isEmpty() ? QString() : QStringLiteral("\n")) +
                last;
        log.error(report);
        dialog->setDetailedText(report);
    } else {
        log.error(error_type + QStringLiteral(": ") + error_value);
    }
    // show() returns at once and the tab stays usable, so a measurement can still be stopped while
    // the error is on screen.
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    // Remembered so that the next error replaces this dialog instead of stacking a second one on
    // top.
    error_dialog = dialog;
    dialog->show();
}
