# Build constants (Defaults) and the compiled-in resources (ZelvanRC).
quarvel_unit_library(quarvel_defaults Defaults.cpp Defaults.h LINK Qt5::Core Qt5::Gui)
quarvel_unit_library(quarvel_zelvanrc ZelvanRC.cpp ZelvanRC.h LINK Qt5::Gui Qt5::Svg quarvel_resources)
