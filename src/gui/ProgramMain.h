#pragma once

#include <functional>

class QWidget;

// What follows afterStartUp: programMain returns at once (the start-up benchmark measures start-up
// alone), or the event loop runs as it does for the program (a test drives the real program).
enum class AfterStartUp { Return, RunEventLoop };

// The program's entry sequence: resources, logging, the unhandled-error hook, the application
// object, start-up (with the answers to what ends the program from outside) and the event loop.
// Returns the process status.
//
// When afterStartUp is given, it is called with the shown main window; `then` says what follows.
int programMain(int argc, char** argv, const std::function<void(QWidget* window)>& afterStartUp = {},
                AfterStartUp then = AfterStartUp::Return);
