#The window's watchers: the status feed, server and notifiers, and the Remote Status dialog.
quarvel_unit_library(quarvel_remote_status_presenter ${CMAKE_CURRENT_LIST_DIR} /
                     RemoteStatusPresenter.cpp ${CMAKE_CURRENT_LIST_DIR} /
                     RemoteStatusPresenter.h LINK quarvel_status quarvel_plots quarvel_menu_views
                         Qt5::Widgets PRIVATE quarvel_common)
