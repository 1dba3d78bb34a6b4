# The two measurement tab views: panels, plot and message log of the characterisation and
# lifetime tabs.
add_library(quarvel_tab_views STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TabView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TabView.h
    ${CMAKE_CURRENT_LIST_DIR}/IVLView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IVLView.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeView.h
)
target_include_directories(quarvel_tab_views PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_tab_views
    PUBLIC Qt5::Widgets quarvel_common quarvel_files quarvel_settings_view quarvel_plots
    PRIVATE quarvel_models quarvel_widgets quarvel_warnings)
