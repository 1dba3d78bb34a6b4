# The data viewer window: saved data files' curves on the program's plots and their figures.
quarvel_unit_library(quarvel_data_viewer
    DataViewer.cpp DataViewer.h
    DataViewerPage.cpp DataViewerPage.h
    DataViewerPlot.cpp DataViewerPlot.h
    LINK Qt5::Widgets quarvel_plots quarvel_analysis quarvel_widgets)
