# The two measurement tab views: panels, plot and message log of the characterisation and
# lifetime tabs.
quarvel_unit_library(quarvel_tab_views
    TabView.cpp TabView.h
    IVLView.cpp IVLView.h
    LifetimeView.cpp LifetimeView.h
    LiveFiguresTable.cpp LiveFiguresTable.h
    LINK Qt5::Widgets quarvel_common quarvel_files quarvel_settings_view quarvel_plots quarvel_status
    PRIVATE quarvel_models quarvel_widgets)
