quarvel_add_test(presenters_data_viewer GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataViewerTest.cpp
    LIBS quarvel_viewer_presenter quarvel_files quarvel_zelvanrc quarvel_test_window)
# Saved runs of quarvel-sim, made by quarvel-cli, opened in the viewer.
quarvel_add_test(presenters_data_viewer_runs GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataViewerRunsTest.cpp
    LIBS quarvel_viewer_presenter quarvel_zelvanrc quarvel_test_window LABELS long TIMEOUT 600)
add_dependencies(presenters_data_viewer_runs quarvel-cli quarvel-sim)
