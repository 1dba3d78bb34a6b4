# MainView: the main window's tab container, holding the two measurement tab views.
quarvel_unit_library(quarvel_mainview MainView.cpp MainView.h LINK Qt5::Widgets quarvel_tab_views quarvel_defaults)
