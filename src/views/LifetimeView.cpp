/*
 * Joins the lifetime test's settings, plot and live figures into one tab on top of TabView.
 * Incoming cycles, pixel events and status go to the plot and the figures, while settings pass
 * between the panel and the profile in two parts, the measurement section and the trailing rules.
 * The pixel selection drives the interval minimum; while a profile is being applied, this is put
 * off until settingsApplied, using the pixels_changed_ flag.
 */
#include "views/LifetimeView.h"

#include <utility>

#include <QSplitter>

#include "common/Errors.h"
#include "models/SettingsDefaults.h"
#include "plots/LifetimePlot.h"
#include "plots/PlotMenu.h"
#include "views/DeviceSettings.h"
#include "views/LifetimeSettings.h"

// The base class has made its shared widgets by the time these members are set, so the pointers
// copied here name the same objects and not second ones.
LifetimeView::LifetimeView(QWidget* parent)
    : TabView(QStringLiteral("Life"), parent), life_controls(controls), life_system(system),
      life_device(device), life_settings(new LifetimeSettings), life_save(save), life_message(message),
      life_plot(new LifetimePlot), life_figures(new LiveFiguresTable) {
    setObjectName(QStringLiteral("lifetime_view"));
    life_controls->setObjectName(QStringLiteral("life_controls"));
    life_system->setObjectName(QStringLiteral("life_system"));
    life_device->setObjectName(QStringLiteral("life_device"));
    life_settings->setObjectName(QStringLiteral("life_settings"));
    life_save->setObjectName(QStringLiteral("life_save"));
    life_message->setObjectName(QStringLiteral("life_message"));
    life_plot->setObjectName(QStringLiteral("life_plot"));
    // The plot over the live figures; the user may give either more room.
    auto* plotAndFigures = new QSplitter(Qt::Vertical);
    plotAndFigures->setObjectName(QStringLiteral("life_plot_splitter"));
    // Neither part can be dragged down to nothing.
    plotAndFigures->setChildrenCollapsible(false);
    plotAndFigures->addWidget(life_plot);
    plotAndFigures->addWidget(life_figures);
    // Extra height goes to the plot, and the figures keep theirs when the window grows.
    plotAndFigures->setStretchFactor(0, 1);
    plotAndFigures->setStretchFactor(1, 0);
    layOut(life_settings, plotAndFigures);

    // A profile's pixels pass through intermediate selections; the interval follows the final one
    // (settingsApplied), so a stored interval is not raised and put back on the way.
    connect(life_device, &DeviceSettings::pixel_signal, this, [this](const QList<int>& pixels) {
        // Just the fact of a change is kept, not the list, because a later signal may replace it
        // before the profile is fully applied.
        if (applyingSettings())
            pixels_changed_ = true;
        else
            life_settings->changeIntervalMin(pixels);
    });
    // Escaping makes characters such as < and & in a note appear as typed instead of being read as
    // markup.
    connect(life_settings, &LifetimeSettings::note_signal, this,
            [this](const QString& note) { printMessage(note.toHtmlEscaped()); });
    // Given as a function, so the location is looked up at each call and follows later changes.
    life_plot->plot_menu->setSaveLocation([this] { return saveLocation(); });
}

void LifetimeView::resetPlot(const QList<int>& pixel_list) {
    life_plot->resetPlot(pixel_list);
}

void LifetimeView::plotData(const CycleRecord& data) {
    life_plot->updatePlot(data);
}

void LifetimeView::markPixel(const PixelEvent& event) {
    life_plot->markPixel(event.pixel, event.reason, event.switched_out);
}

void LifetimeView::showFigures(const StatusSnapshot& status) {
    // A status without lifetime data leaves the figures as they are.
    if (status.lifetime)
        life_figures->showPixels(status.lifetime->pixels);
}

void LifetimeView::changePlotAxes(const SettingsDict::Section& lifetime) {
    const auto name = [&lifetime](const char* key) {
        const QString k = QString::fromLatin1(key);
        // Names the absent key in the error. A value that is present but holds no text makes
        // std::get throw instead.
        if (!lifetime.contains(k))
            throw SettingsError(QStringLiteral("The lifetime settings have no %1.").arg(k));
        return std::get<QString>(lifetime.at(k));
    };
    life_plot->updateLeftAxis(name("left_axis_label"));
    life_plot->updateRightAxis(name("right_axis_label"));
}

QString LifetimeView::measurementSection() const {
    return SettingsDefaults::LIFETIME;
}

SettingsDict::Section LifetimeView::measurementSettings() const {
    return life_settings->getSettings();
}

void LifetimeView::setMeasurementSettings(const IniStore::Section& section) {
    life_settings->setSettings(section);
}

void LifetimeView::enableMeasurementUI(bool enabled) {
    // Disables the group box as a whole, which also greys its labels; the inputs' own enabled
    // state is kept and returns with it.
    life_settings->setEnabled(enabled);
}

void LifetimeView::enablePlotUI(bool enabled) {
    life_plot->enableUI(enabled);
}

void LifetimeView::addTrailingSettings(SettingsDict& settings) const {
    // The rules live in the same panel but form a section of their own, so they are added apart
    // from measurementSettings.
    settings.setSection(SettingsDefaults::RULES, life_settings->getRules());
}

void LifetimeView::setTrailingSettings(const IniStore::Profile& profile) {
    // A profile from before the rules existed reads as the defaults.
    life_settings->setRules(profile.contains(SettingsDefaults::RULES) ? profile.at(SettingsDefaults::RULES)
                                                                      : IniStore::Section());
}

void LifetimeView::settingsApplied() {
    // The flag is read and cleared in one step, so the next profile starts afresh. The selection
    // is asked from the device panel, which now holds the final pixels. If a profile moves from
    // pixel 1 to pixel 3 by way of both, the interval is adapted once, for one pixel, and an
    // interval of 0.5 stays without a note.
    if (std::exchange(pixels_changed_, false))
        life_settings->changeIntervalMin(life_device->getPixelSelection());
}
