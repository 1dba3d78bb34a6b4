#pragma once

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

} // namespace ZelvanRC
