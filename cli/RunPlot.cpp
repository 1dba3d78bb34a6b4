/*
 * Keeps one plot view, for a sweep or for a lifetime test, off the screen and turns it into a file
 * or a picture's bytes. The constructor makes the view of the given kind and leaves the other
 * kind's pointer null; next() and data() choose their path by that. save() and render() both go
 * through drawn(), which fits the plot to the data so far, so a picture can be taken in the middle
 * of a run.
 */
#include "RunPlot.h"

#include <QApplication>
#include <QLayout>

#include "common/Records.h"
#include "plots/IVLPlot.h"
#include "plots/LifetimePlot.h"
#include "plots/PlotExport.h"

RunPlot::RunPlot(Kind kind, const SettingsDict& settings) {
    const QList<int> pixels = settings.intList(QStringLiteral("DEVICE"), QStringLiteral("pixel_list"));
    if (kind == Kind::Sweep) {
        // view_ owns the widget; ivl_ is a plain pointer to the same object, kept for the calls
        // QWidget does not have.
        ivl_ = new IVLPlot();
        view_.reset(ivl_);
        ivl_->resetPlot(pixels, settings.integer(QStringLiteral("IVL"), QStringLiteral("meas_light")) != 0);
    } else {
        lifetime_ = new LifetimePlot();
        view_.reset(lifetime_);
        // As the lifetime tab does at every start: reset, then the quantities of the run.
        lifetime_->resetPlot(pixels);
        const QString section = QStringLiteral("LIFETIME");
        lifetime_->updateLeftAxis(settings.text(section, QStringLiteral("left_axis_label")));
        lifetime_->updateRightAxis(settings.text(section, QStringLiteral("right_axis_label")));
    }
    // Laid out at its size without a window on any screen.
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->resize(kWidth, kHeight);
    view_->show();
    view_->layout()->activate();
}

// Defined here because the header only declares QWidget, and unique_ptr needs the complete type to
// delete it.
RunPlot::~RunPlot() = default;

void RunPlot::next(const QString& pixel) {
    if (ivl_)
        ivl_->addCurve(pixel);
}

void RunPlot::data(const QVariant& record) {
    if (ivl_) {
        ivl_->updatePlot(record.value<PixelRecord>());
    } else if (record.userType() == qMetaTypeId<PixelEvents>()) {
        for (const PixelEvent& event : record.value<PixelEvents>())
            lifetime_->markPixel(event.pixel, event.reason, event.switched_out);
    } else {
        lifetime_->updatePlot(record.value<CycleRecord>());
    }
}

QString RunPlot::save(const QString& path) {
    return PlotExport::save(drawn(), path, kWidth);
}

QByteArray RunPlot::render(PlotExport::Format format) {
    return PlotExport::render(drawn(), format, kWidth);
}

DoubleYPlot* RunPlot::drawn() {
    DoubleYPlot* plot = ivl_ ? ivl_->plot : lifetime_->plot;
    // The picture is the whole plot as the tab would show it.
    plot->resize(kWidth, kHeight);
    plot->applyAutoRange();
    plot->replot();
    return plot;
}
