quarvel_add_test(test_run_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunCoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RunRecordTest.cpp
    LIBS quarvel_run_core)
