# MainView: the main window's tab container.
quarvel_unit_library(quarvel_mainview MainView.cpp MainView.h LINK Qt5::Widgets quarvel_defaults)
