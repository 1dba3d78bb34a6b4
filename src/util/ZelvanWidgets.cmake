# Widget kit: the application's own widget classes. Each registers its class name with the
# meta-object system because the application style sheet selects widgets by class name.
add_library(quarvel_widgets STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ZelvanWidgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZelvanWidgets.h
)
target_include_directories(quarvel_widgets PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_widgets PUBLIC Qt5::Widgets quarvel_common PRIVATE quarvel_warnings)
