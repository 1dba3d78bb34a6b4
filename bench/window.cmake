# Event-loop latency of the main window while it runs measurements and searches against quarvel-sim.
add_executable(bench_window_latency ${CMAKE_CURRENT_LIST_DIR}/window/BenchWindowLatency.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/BenchWindowSetup.h)
target_link_libraries(bench_window_latency PRIVATE quarvel_gui_lib quarvel_finder quarvel_test_support
    quarvel_test_window PkgConfig::CPPHTTPLIB quarvel_warnings)
add_dependencies(bench_window_latency quarvel-sim)

# Soak run of the main window: a single-pixel lifetime test at interval 0 for many minutes, memory
# and latency minute by minute (Linux: memory from /proc).
add_executable(bench_soak ${CMAKE_CURRENT_LIST_DIR}/window/BenchSoak.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/BenchWindowSetup.h)
target_link_libraries(bench_soak PRIVATE quarvel_gui_lib quarvel_finder quarvel_test_support quarvel_test_window
    quarvel_warnings)
add_dependencies(bench_soak quarvel-sim)
