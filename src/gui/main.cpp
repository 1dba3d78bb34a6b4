// Entry point of Zelvan Quarvel.
#include "gui/ProgramMain.h"

int main(int argc, char** argv) {
    return programMain(argc, argv);
}
