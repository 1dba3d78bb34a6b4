# The menu bar and the two information windows it opens (About, licence).
add_library(quarvel_menu_views STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MenuBarView.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuBarView.h
    ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/LicenseDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/LicenseDialog.h)
target_include_directories(quarvel_menu_views PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_menu_views
    PUBLIC Qt5::Widgets Qt5::Svg
    PRIVATE quarvel_iconfont quarvel_zelvanrc quarvel_defaults quarvel_version quarvel_common quarvel_warnings)
