# The two measurement presenters (library quarvel_presenters).
add_library(quarvel_presenters STATIC
    ${CMAKE_CURRENT_LIST_DIR}/IVLPresenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IVLPresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/LifePresenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifePresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/MeasurementPresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/TabPresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/ViewMessages.h
)
target_include_directories(quarvel_presenters PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_presenters
    PUBLIC quarvel_run_core quarvel_file_dialogs quarvel_tab_views quarvel_models Qt5::Widgets
    PRIVATE quarvel_warnings)
