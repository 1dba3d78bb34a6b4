quarvel_add_test(test_settings_panels GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsPanelsTest.cpp
    LIBS quarvel_settings_view quarvel_models)
quarvel_add_test(test_tab_views GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TabViewsTest.cpp
    LIBS quarvel_tab_views quarvel_models quarvel_test_log)
quarvel_add_test(test_live_figures GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveFiguresTest.cpp
    LIBS quarvel_tab_views quarvel_menu_views quarvel_status)
