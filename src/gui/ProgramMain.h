#pragma once

#include <functional>

class QWidget;

// The program's entry sequence: resources, logging, the unhandled-error hook, the application
// object, start-up and the event loop. Returns the process status.
//
// When afterStartUp is given, it is called with the shown main window instead of running the
// event loop (the start-up benchmark uses this to measure start-up alone).
int programMain(int argc, char** argv, const std::function<void(QWidget* window)>& afterStartUp = {});
