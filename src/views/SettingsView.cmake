# SettingsView: the six settings panels the measurement tabs are built from.
add_library(quarvel_settings_view STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PanelSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/Controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Controls.h
    ${CMAKE_CURRENT_LIST_DIR}/System.cpp
    ${CMAKE_CURRENT_LIST_DIR}/System.h
    ${CMAKE_CURRENT_LIST_DIR}/IVSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IVSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/DeviceSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/SaveDataSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveDataSettings.h
)
target_include_directories(quarvel_settings_view PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_settings_view
    PUBLIC Qt5::Widgets quarvel_common quarvel_files quarvel_widgets
    PRIVATE quarvel_models quarvel_warnings)
