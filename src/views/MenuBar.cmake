# The menu bar, the two information windows it opens (About, licence) and the Remote Status dialog.
quarvel_unit_library(quarvel_menu_views
    MenuBarView.cpp MenuBarView.h
    AboutDialog.cpp AboutDialog.h
    LicenseDialog.cpp LicenseDialog.h
    RemoteStatusDialog.cpp RemoteStatusDialog.h
    LINK Qt5::Widgets Qt5::Svg quarvel_status
    PRIVATE quarvel_iconfont quarvel_zelvanrc quarvel_defaults quarvel_version_text quarvel_common)
