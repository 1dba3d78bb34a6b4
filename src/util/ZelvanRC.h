#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The compiled-in pictures and style sheet (":/zelvan-icon", ":/zelvan-stylesheet", ...).
// They are registered as soon as this unit is linked in and loaded; registerResources() makes
// sure of it from code that needs them (it is cheap and may be called any number of times).
namespace ZelvanRC {

void registerResources();
void unregisterResources();
bool registered();

// The application style sheet, read whole from ":/zelvan-stylesheet".
QString styleSheet();

// The window icon ":/zelvan-icon" with all its sizes, and a PNG picture of the bundle. The items
// have no file name extensions, so without the format named here Qt would load every image
// plugin to sniff the contents, which costs start-up time. A missing path gives an empty result.
QIcon windowIcon();
QPixmap picture(const QString& path);

// High-DPI forms. A PNG of the bundle that has an SVG drawing beside it ("<path>-svg") is drawn
// from that drawing wherever the screen has more pixels than the PNG: picture() renders it at the
// device pixel ratio (the pixmap carries the ratio, so its logical size is the PNG's), icon() adds
// renderings at 1.5, 2 and 3 times the PNG's size. Without a drawing both give the PNG alone.
QPixmap picture(const QString& path, qreal devicePixelRatio);
QIcon icon(const QString& path);

} // namespace ZelvanRC
