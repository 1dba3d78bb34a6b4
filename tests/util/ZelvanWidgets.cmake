quarvel_add_test(test_zelvan_widgets GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelvanWidgetsTest.cpp
    LIBS quarvel_widgets quarvel_zelvanrc)
