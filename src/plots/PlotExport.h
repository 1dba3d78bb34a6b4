#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QString>

class QCustomPlot;

// Pictures of a plot as it is drawn: its curves, axes, labels and legend, through the plotting
// library's own painter (the widgets laid over a plot are not part of it). PNG at the plot's size
// on screen or at a chosen larger width, PDF and SVG as vector drawings with text kept as text.
namespace PlotExport {

enum class Format { Png, Pdf, Svg };

// By the file name's extension, in any case; nothing for other extensions.
std::optional<Format> formatOf(const QString& path);
// The file dialog's filter: PNG, PDF and SVG.
QString fileFilter();
// "{device} {what}.png", the name proposed for a plot's picture ("Device 1 IVL.png").
QString proposedFileName(const QString& device, const QString& what);

// The plot drawn into an image `width` pixels wide (0: as shown, at the screen's pixel ratio).
QImage image(QCustomPlot* plot, int width = 0);
// The plot as it shows now, at the screen's pixel ratio: copied from the pictures its last replot
// left (so it costs what copying them costs, whatever the curves hold) while it is on screen,
// drawn afresh as image() does while it is hidden.
QImage shown(QCustomPlot* plot);
// The image as PNG bytes; on any thread.
QByteArray png(const QImage& image);

// The plot's vector drawing (text kept as text) recorded, at the plot's size: what render() draws
// into an SVG drawing, for svg() to write out, on any thread.
QPicture vectorDrawing(QCustomPlot* plot);
// A recorded vector drawing as the bytes of an SVG drawing; on any thread.
QByteArray svg(const QPicture& drawing, const QString& title);
// The file's bytes in the format; a PNG `width` pixels wide as above, vector formats at the plot's
// size in points.
QByteArray render(QCustomPlot* plot, Format format, int width = 0);
// Writes the bytes whole or not at all; the problem as text, empty when written.
QString writeFile(const QString& path, const QByteArray& bytes);
// render + writeFile, the format by the extension.
QString save(QCustomPlot* plot, const QString& path, int width = 0);

void copyToClipboard(QCustomPlot* plot);

} // namespace PlotExport
