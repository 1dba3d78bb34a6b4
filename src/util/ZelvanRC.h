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

} // namespace ZelvanRC
