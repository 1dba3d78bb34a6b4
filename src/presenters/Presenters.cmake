# The two measurement presenters (library quarvel_presenters).
quarvel_unit_library(quarvel_presenters
    ${CMAKE_CURRENT_LIST_DIR}/IVLPresenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IVLPresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/LifePresenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifePresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/MeasurementPresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/TabPresenter.h
    ${CMAKE_CURRENT_LIST_DIR}/ViewMessages.h
    LINK quarvel_runs quarvel_status quarvel_file_dialogs quarvel_tab_views quarvel_models Qt5::Widgets
)
