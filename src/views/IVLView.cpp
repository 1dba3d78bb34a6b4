/*
 * Joins the sweep settings and the IVL plot to the panels that TabView provides. Plot calls are
 * handed straight to ivl_plot, and the protected overrides give the base class access to this
 * tab's settings and enabled state. Signals link the parts: the lux range box drives the settle
 * time limit, and the plot's axis_signal is passed on as the view's own.
 */
#include "views/IVLView.h"

#include <QComboBox>

#include "models/SettingsDefaults.h"
#include "plots/IVLPlot.h"
#include "plots/PlotMenu.h"
#include "views/IVSettings.h"
#include "views/SaveDataSettings.h"

// The controls, system, device, save and message members are second names for the base class's
// panels; only the settings and the plot are created here.
IVLView::IVLView(QWidget* parent)
    : TabView(QStringLiteral("IV"), parent), ivl_controls(controls), ivl_system(system), ivl_device(device),
      ivl_settings(new IVSettings), ivl_save(save), ivl_message(message), ivl_plot(new IVLPlot) {
    setObjectName(QStringLiteral("ivl_view"));
    ivl_controls->setObjectName(QStringLiteral("ivl_controls"));
    ivl_system->setObjectName(QStringLiteral("ivl_system"));
    ivl_device->setObjectName(QStringLiteral("ivl_device"));
    ivl_settings->setObjectName(QStringLiteral("ivl_settings"));
    ivl_save->setObjectName(QStringLiteral("ivl_save"));
    ivl_message->setObjectName(QStringLiteral("ivl_message"));
    ivl_plot->setObjectName(QStringLiteral("ivl_plot"));
    layOut(ivl_settings, ivl_plot);

    connect(ivl_system->lux_range_box, qOverload<int>(&QComboBox::currentIndexChanged), ivl_settings,
            &IVSettings::luxRangeChanged);
    connect(ivl_plot, &IVLPlot::axis_signal, this, &IVLView::axis_signal);
    // Passed as a function, so the location is looked up when it is asked for rather than fixed at
    // construction.
    ivl_plot->plot_menu->setSaveLocation([this] { return saveLocation(); });
}

void IVLView::resetPlot(const QList<int>& pixel_list, bool meas_light) {
    ivl_plot->resetPlot(pixel_list, meas_light);
}

void IVLView::addCurve(const QString& pixel_str) {
    ivl_plot->addCurve(pixel_str);
}

void IVLView::plotData(const PixelRecord& data) {
    ivl_plot->updatePlot(data);
}

void IVLView::changePlottedData(const ResultsByPixel& results) {
    ivl_plot->changePlottedData(results);
}

// Has to be the section IVSettings uses for its own lookups, or settings and defaults would no
// longer belong together.
QString IVLView::measurementSection() const {
    return SettingsDefaults::IVL;
}

SettingsDict::Section IVLView::measurementSettings() const {
    return ivl_settings->getSettings();
}

void IVLView::setMeasurementSettings(const IniStore::Section& section) {
    ivl_settings->setSettings(section);
}

void IVLView::enableMeasurementUI(bool enabled) {
    ivl_settings->setEnabled(enabled);
}

void IVLView::enablePlotUI(bool enabled) {
    ivl_plot->enableUI(enabled);
}
