# The data viewer opening 100 IVL files and one lifetime file of 10^6 rows, to the plot and table
# shown.
add_executable(bench_viewer ${CMAKE_CURRENT_LIST_DIR}/viewer/BenchViewer.cpp)
target_link_libraries(bench_viewer PRIVATE quarvel_viewer_presenter Qt5::Test quarvel_warnings)
