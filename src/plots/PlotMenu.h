#pragma once

#include <functional>

#include <QObject>
#include <QPair>
#include <QString>

class DoubleYPlot;
class QAction;
class QMenu;

// The plot's own context menu: copy the plot as an image, save it as PNG, PDF or SVG (and as a PNG
// of a chosen larger width), and switch either y axis to a logarithmic scale. The scales are kept
// per plot in the per-user settings store and restored when the menu is made.
//
// Saving: the file dialog starts in the tab's save directory with "{device} {what}.png"; the
// picture is drawn at once, and the file written on a pool thread, so a slow disk cannot hold up
// the window.
class PlotMenu : public QObject {
    Q_OBJECT
public:
    // `what` names the plot in file names and settings: "IVL" or "Lifetime".
    PlotMenu(DoubleYPlot* plot, const QString& what);

    // The tab's save directory and device label, asked for when a dialog opens.
    void setSaveLocation(std::function<QPair<QString, QString>()> location);
    // Directory and file name the save dialog proposes.
    QString proposedPath() const;

    // Writes the plot's picture (format by extension; PNG `width` pixels wide, 0 as shown); ends
    // with saved_signal.
    void saveTo(const QString& path, int width = 0);

    QMenu* menu() const { return menu_; }
    QAction* copy_action;
    QAction* save_action;
    QAction* save_large_action;
    QAction* log_left_action;
    QAction* log_right_action;

signals:
    // After saveTo: the path and the problem, empty when the file was written.
    void saved_signal(const QString& path, const QString& problem);

private:
    void saveAs(bool large);
    void write(const QString& path, int width, bool warn);
    void report(const QString& path, const QString& problem, bool warn);
    void setLogarithmic(bool left, bool on);
    QString settingsKey(bool left) const;

    DoubleYPlot* plot_;
    QString what_;
    QMenu* menu_;
    std::function<QPair<QString, QString>()> location_;
};
