/*
 * Turns a plot into an image, a vector drawing or file bytes, and writes such bytes to disk. The
 * functions that take the plot widget belong on the GUI thread; png, svg and writeFile work on
 * plain data and can run elsewhere. save chains formatOf, render and writeFile, and a failure
 * travels back as text.
 */
#include "plots/PlotExport.h"

#include <cmath>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <qcustomplot.h>

namespace PlotExport {

std::optional<Format> formatOf(const QString& path) {
    // suffix() is what follows the last dot: "run.1.PNG" gives "png", and a name without a dot
    // gives an empty suffix and so no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return Format::Png;
    if (suffix == QLatin1String("pdf"))
        return Format::Pdf;
    if (suffix == QLatin1String("svg"))
        return Format::Svg;
    return std::nullopt;
}

QString fileFilter() {
    return QStringLiteral("PNG image (*.png);;PDF document (*.pdf);;SVG drawing (*.svg)");
}

QString proposedFileName(const QString& device, const QString& what) {
    return QStringLiteral("%1 %2.png").arg(device, what);
}

QImage image(QCustomPlot* plot, int width) {
    const QSize size = plot->size();
    // The plot is laid out at its on-screen size and scaled as a whole, so text and lines grow
    // with it: 3000 pixels from a plot 1000 wide gives scale 3.
    const double scale =
        width > 0 && size.width() > 0 ? double(width) / size.width() : plot->devicePixelRatioF();
    QImage picture = plot->toPixmap(size.width(), size.height(), scale).toImage();
    // With a ratio of 1 the image's nominal size equals its pixel count, whatever screen it came
    // from.
    picture.setDevicePixelRatio(1.0);
    return picture;
}

QImage shown(QCustomPlot* plot) {
    if (!plot->isVisible())
        return image(plot);
    const double ratio = plot->devicePixelRatioF();
    // The image is sized in device pixels, and the ratio set on it lets render() paint in widget
    // coordinates: at ratio 2 a plot of 800 x 600 fills 1600 x 1200 pixels. A new QImage holds
    // uninitialised memory, hence the fill.
    QImage picture(plot->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    // Without the widgets laid over the plot, as image() leaves them out.
    plot->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    picture.setDevicePixelRatio(1.0);
    return picture;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

// Vector output: no cached pixmaps of text or layers, so every label is drawn as text.
void paintVector(QCustomPlot* plot, QPaintDevice* device, const QSize& size) {
    QCPPainter painter;
    painter.begin(device);
    // Each call switches one flag on and leaves the other alone, so both modes hold.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    // Maps the plot's coordinates onto the whole device whatever its resolution; a PDF writer
    // counts in much finer units than the plot's pixels.
    painter.setWindow(0, 0, size.width(), size.height());
    plot->toPainter(&painter, size.width(), size.height());
    painter.end();
}

} // namespace

QPicture vectorDrawing(QCustomPlot* plot) {
    QPicture drawing;
    paintVector(plot, &drawing, plot->size());
    // The size itself, so that svg() need not ask the widget.
    drawing.setBoundingRect(QRect(QPoint(0, 0), plot->size()));
    return drawing;
}

QByteArray svg(const QPicture& drawing, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSize size = drawing.boundingRect().size();
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    QPainter painter(&generator);
    painter.drawPicture(0, 0, drawing);
    // The generator writes its SVG text when painting ends, so the bytes are complete only after
    // this.
    painter.end();
    return bytes;
}

QByteArray render(QCustomPlot* plot, Format format, int width) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSize size = plot->size();
    switch (format) {
    case Format::Png:
        bytes = png(image(plot, width));
        break;
    case Format::Pdf: {
        QPdfWriter writer(&buffer);
        writer.setCreator(QApplication::applicationName());
        writer.setTitle(plot->window()->windowTitle());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
        paintVector(plot, &writer, size);
        break;
    }
    case Format::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(plot->window()->windowTitle());
        paintVector(plot, &generator, size);
        break;
    }
    }
    return bytes;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    // Empty bytes mean that drawing failed; stopping here keeps an existing file from being
    // replaced by an empty one.
    if (bytes.isEmpty())
        return QStringLiteral("The plot could not be drawn for %1.").arg(path);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() renames over the target, so a failure in
    // any of the three steps leaves an older file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Could not save the plot to %1: %2").arg(path, file.errorString());
    return QString();
}

QString save(QCustomPlot* plot, const QString& path, int width) {
    const std::optional<Format> format = formatOf(path);
    if (!format)
        return QStringLiteral("Cannot tell the picture format of %1: use .png, .pdf or .svg.").arg(path);
    return writeFile(path, render(plot, *format, width));
}

void copyToClipboard(QCustomPlot* plot) {
    QApplication::clipboard()->setImage(image(plot));
}

} // namespace PlotExport
