# The menu bar's presenter: the menu's signals, the web pages, the information windows and the
# update-on-start-up switch.
add_library(quarvel_menu_presenter STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MenuBarPresenter.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuBarPresenter.h)
target_include_directories(quarvel_menu_presenter PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_menu_presenter
    PUBLIC Qt5::Widgets quarvel_menu_views
    PRIVATE quarvel_defaults quarvel_warnings)
