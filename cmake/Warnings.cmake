# Project code builds with warnings as errors; third-party headers come in as SYSTEM includes.
add_library(quarvel_warnings INTERFACE)
target_compile_options(quarvel_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror
    -Wno-deprecated-declarations)
