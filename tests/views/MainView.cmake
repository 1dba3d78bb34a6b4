quarvel_add_test(views_main_view GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainViewTest.cpp LIBS quarvel_mainview)
