# MainView: the main window's tab container, holding the two measurement tab views.
add_library(quarvel_mainview STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MainView.cpp ${CMAKE_CURRENT_LIST_DIR}/MainView.h)
target_include_directories(quarvel_mainview PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_mainview PUBLIC Qt5::Widgets quarvel_tab_views quarvel_defaults PRIVATE quarvel_warnings)
