# Start-up time of the program (process start to main window shown).
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup/StartupProbe.cpp)
target_link_libraries(startup_probe PRIVATE quarvel_gui_lib quarvel_warnings)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup/StartupBench.cpp)
target_link_libraries(bench_startup PRIVATE Qt5::Core quarvel_warnings)
add_dependencies(bench_startup startup_probe)
