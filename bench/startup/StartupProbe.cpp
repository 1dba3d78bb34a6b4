// The program's start-up, ended as soon as the main window is shown: writes "shown" on standard
// output and leaves at once, so the driver's clock stops there and not after tear-down.
#include <cstdio>
#include <cstdlib>

#include <QWidget>
#include <QWindow>

#include "gui/ProgramMain.h"

int main(int argc, char** argv) {
    return programMain(argc, argv, [](QWidget* window) {
        std::fputs(window && window->isVisible() ? "shown\n" : "not shown\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    });
}
