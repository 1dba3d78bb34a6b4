#pragma once

#include <array>
#include <map>
#include <memory>

#include <QCheckBox>
#include <QGroupBox>
#include <QList>

#include "common/Records.h"
#include "plots/DoubleYPlot.h"
#include "plots/LifetimeCurve.h"

class BlueButton;
class PlotMenu;
class QCPGraph;
class QCPItemTracer;
class PixelLegendItem;

// The lifetime plot: every pixel's primary (solid, left axis) and secondary (dashed, right axis)
// quantity against the elapsed time in hours. Its 24 curves are built once; a pixel keeps its
// colour whichever pixels run with it. Curves append point by point and hold a bounded number of
// points (LifetimeCurve), so a test of thousands of hours does not exhaust memory.
class LifetimePlot : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kPixels = 12;

    explicit LifetimePlot(QWidget* parent = nullptr);
    ~LifetimePlot() override;

    void resetPlot(const QList<int>& pixel_list);
    void updatePlot(const CycleRecord& cycle);
    // What the test's rules decided about a pixel: its legend entry says why ("Pixel 2 (shorted)"),
    // and the curves of a pixel switched out end with a mark at their last point.
    void markPixel(int pixel, const QString& reason, bool switched_out);
    // The legend label of a pixel of the run, "" for a pixel not in it.
    QString legendLabel(int pixel) const;
    // The marks at the curves' ends, primary and secondary, of a pixel switched out.
    QList<QCPItemTracer*> endMarks(int pixel) const;

    void updateLeftAxis(const QString& name);
    void updateRightAxis(const QString& name);
    void showHideLeft(bool show = true);
    void showHideRight(bool show = true);
    void resetView();
    void enableUI(bool enabled = true);

    // pixel 1 to 12
    QCPGraph* primaryCurve(int pixel) const;
    QCPGraph* secondaryCurve(int pixel) const;
    const LifetimeCurve& primaryData(int pixel) const;
    const LifetimeCurve& secondaryData(int pixel) const;
    const QList<int>& pixelList() const { return pixel_list_; }
    // The cursor readout of a curve's point: pixel, elapsed hours and both quantities as drawn.
    QString readout(const QCPAbstractPlottable* curve, int index) const;
    QString primaryQuantity() const { return primary_; }
    QString secondaryQuantity() const { return secondary_; }

    DoubleYPlot* plot;
    BlueButton* reset_button;
    QCheckBox* left_check;
    QCheckBox* right_check;
    PlotMenu* plot_menu;

signals:
    void axis_signal();

private:
    std::array<std::unique_ptr<LifetimeCurve>, kPixels> primary_curves_;
    std::array<std::unique_ptr<LifetimeCurve>, kPixels> secondary_curves_;
    QList<int> pixel_list_;
    std::map<int, PixelLegendItem*> legend_items_;
    std::map<int, QList<QCPItemTracer*>> end_marks_;
    QString primary_;
    QString secondary_;
};
