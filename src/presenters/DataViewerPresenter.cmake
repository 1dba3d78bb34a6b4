# The data viewer's presenter: saved data files read and analysed off the window's thread.
quarvel_unit_library(quarvel_viewer_presenter DataViewerPresenter.cpp DataViewerPresenter.h
    LINK Qt5::Widgets quarvel_data_viewer quarvel_analysis)
