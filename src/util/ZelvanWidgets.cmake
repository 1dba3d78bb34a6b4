# Widget kit: the application's own widget classes. Each registers its class name with the
# meta-object system because the application style sheet selects widgets by class name.
quarvel_unit_library(quarvel_widgets ZelvanWidgets.cpp ZelvanWidgets.h LINK Qt5::Widgets quarvel_zelvanrc quarvel_common)
