quarvel_add_test(views_menu_bar GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuBarViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/InfoDialogsTest.cpp
    LIBS quarvel_menu_views quarvel_iconfont quarvel_zelvanrc quarvel_version_text)
