quarvel_add_test(presenters_menu_bar GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuBarPresenterTest.cpp
    LIBS quarvel_menu_presenter quarvel_zelvanrc quarvel_test_window)
