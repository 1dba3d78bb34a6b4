# Build constants (Defaults) and the compiled-in resources (ZelvanRC).
add_library(quarvel_defaults STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Defaults.cpp ${CMAKE_CURRENT_LIST_DIR}/Defaults.h)
target_include_directories(quarvel_defaults PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_defaults PUBLIC Qt5::Core Qt5::Gui PRIVATE quarvel_warnings)

add_library(quarvel_zelvanrc STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ZelvanRC.cpp ${CMAKE_CURRENT_LIST_DIR}/ZelvanRC.h)
target_include_directories(quarvel_zelvanrc PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_zelvanrc PUBLIC Qt5::Gui quarvel_resources PRIVATE quarvel_warnings)
