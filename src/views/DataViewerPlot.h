#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QTimer>
#include <QVector>

#include "analysis/DataFile.h"
#include "common/Records.h"
#include "plots/DoubleYPlot.h"

class BlueButton;
class PlotMenu;

// The data viewer's plot of one kind of file: every open file's primary (solid, left axis) and
// secondary (dashed, right axis) quantity, against voltage for IVL files and against elapsed
// hours for lifetime files, on the program's two-axis plot with its controls, context menu
// (export, logarithmic axes) and cursor readout. A file's curves carry its label in the legend
// and the readout, and can be hidden and shown again.
class DataViewerPlot : public QGroupBox {
    Q_OBJECT
public:
    explicit DataViewerPlot(DataKind kind, QWidget* parent = nullptr);

    // A file's curves. Its record holds "voltage" (IVL) or "time" in seconds (lifetime) and the
    // six quantities, as read from the file.
    void addFile(const QString& label, const PixelRecord& record);
    void replaceFile(int index, const QString& label, const PixelRecord& record);
    void setFileShown(int index, bool shown);
    int fileCount() const { return static_cast<int>(files_.size()); }
    bool fileShown(int index) const { return files_.at(index).shown; }
    QCPAbstractPlottable* primaryCurve(int index) const { return files_.at(index).primary; }
    QCPAbstractPlottable* secondaryCurve(int index) const { return files_.at(index).secondary; }

    void updateLeftAxis(const QString& name);
    void updateRightAxis(const QString& name);
    void resetView();

    // The cursor readout of a curve's point: the file's label, the x value and both quantities
    // as read from the file.
    QString readout(const QCPAbstractPlottable* curve, int index) const;
    QString primaryQuantity() const { return primary_; }
    QString secondaryQuantity() const { return secondary_; }
    // False while the curves of a long lifetime test are still being built.
    bool curvesReady() const { return building_ == 0; }

    DoubleYPlot* plot;
    QComboBox* left_box;
    QComboBox* right_box;
    BlueButton* reset_button;
    QCheckBox* left_check;
    QCheckBox* right_check;
    PlotMenu* plot_menu;

signals:
    // The curves being built are all in place.
    void curves_signal();

private:
    struct FileCurves {
        QString label;
        PixelRecord record;
        QCPAbstractPlottable* primary = nullptr;
        QCPAbstractPlottable* secondary = nullptr;
        // The file's row of each drawn point, where they differ (points left out on a logarithmic
        // axis, rows sorted by time, the rows of a long test merged); empty when point i is row i.
        QVector<int> primaryRows;
        QVector<int> secondaryRows;
        // Counts the data each curve was given; points built for an older one are dropped.
        quint64 primaryRevision = 0;
        quint64 secondaryRevision = 0;
        bool shown = true;
    };
    // A lifetime curve's points, in hours, as drawn on its axis.
    struct TimePoints {
        QVector<QCPGraphData> points;
        QVector<int> rows; // as FileCurves' rows
        DataBounds bounds;
    };
    static TimePoints timePoints(const QVector<double>& seconds, const QVector<double>& values,
                                 bool logarithmic);
    void applyTimePoints(int index, bool primary, quint64 revision, TimePoints built);

    QCPAbstractPlottable* makeCurve(QCPAxis* valueAxis, Qt::PenStyle style);
    void setCurveData(int index, bool primary);
    // Colours the files' curves and puts the shown ones into the views and the legend, in file
    // order.
    void placeCurves();
    QString xKey() const;
    void redraw();

    DataKind kind_;
    QList<FileCurves> files_;
    int building_ = 0;
    bool placing_ = false; // placeCurves is queued
    QTimer replot_timer_;
    QString primary_;
    QString secondary_;
};
