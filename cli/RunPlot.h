#pragma once

#include <memory>

#include <QString>
#include <QVariant>

#include "common/SettingsDict.h"
#include "plots/PlotExport.h"

class DoubleYPlot;
class IVLPlot;
class LifetimePlot;
class QWidget;

// The run's plot for --plot FILE: the application's own plot view, never shown, fed the run's data
// as it arrives exactly as the tab feeds it, and saved at the end (PNG, PDF or SVG by extension).
class RunPlot {
public:
    enum class Kind { Sweep, Lifetime };

    RunPlot(Kind kind, const SettingsDict& settings);
    ~RunPlot();

    // The worker's next_signal and measdata.
    void next(const QString& pixel);
    void data(const QVariant& record);

    // The problem as text, empty when the file was written.
    QString save(const QString& path);
    // The same picture's bytes (the status server's /plot.svg and /plot.png).
    QByteArray render(PlotExport::Format format);

    // The pixel size of pictures and the page size of drawings.
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;

private:
    // The plot laid out at the picture's size, its ranges over all the data, drawn.
    DoubleYPlot* drawn();

    std::unique_ptr<QWidget> view_;
    IVLPlot* ivl_ = nullptr;
    LifetimePlot* lifetime_ = nullptr;
};
