# Plots: drawing cost and memory of the lifetime plot as curves grow to 10^7 points, appends drawn
# alone, the characterisation plot during a sweep (bench_plots --help), and the same lifetime curves
# drawn by plain QCustomPlot graphs for comparison (bench_plots_plain); bench/plots/compare.sh runs
# both and prints the ratio.
add_executable(bench_plots ${CMAKE_CURRENT_SOURCE_DIR}/plots/BenchLifetimePlot.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/plots/BenchSupport.h)
target_link_libraries(bench_plots PRIVATE quarvel_plots quarvel_warnings)
add_executable(bench_plots_plain ${CMAKE_CURRENT_SOURCE_DIR}/plots/BenchPlainGraph.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/plots/BenchSupport.h)
target_link_libraries(bench_plots_plain PRIVATE quarvel_plots quarvel_warnings)
