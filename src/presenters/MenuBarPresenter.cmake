# The menu bar's presenter: the menu's signals, the web pages, the information windows and the
# update-on-start-up switch.
quarvel_unit_library(quarvel_menu_presenter MenuBarPresenter.cpp MenuBarPresenter.h
    LINK Qt5::Widgets quarvel_menu_views
    PRIVATE quarvel_defaults)
