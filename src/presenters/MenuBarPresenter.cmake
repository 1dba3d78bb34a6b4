# The menu bar's presenter: the menu's signals, the web pages, the information windows, the data
# viewer and the update-on-start-up switch.
quarvel_unit_library(quarvel_menu_presenter MenuBarPresenter.cpp MenuBarPresenter.h
    LINK Qt5::Widgets quarvel_menu_views quarvel_viewer_presenter
    PRIVATE quarvel_defaults)
