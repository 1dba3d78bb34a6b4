# Lifetime plot: replot cost and memory as curves grow to 10^7 points (bench_plots --help).
add_executable(bench_plots ${CMAKE_CURRENT_SOURCE_DIR}/plots/BenchLifetimePlot.cpp)
target_link_libraries(bench_plots PRIVATE quarvel_plots quarvel_warnings)
