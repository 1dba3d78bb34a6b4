# SettingsView: the six settings panels the measurement tabs are built from.
quarvel_unit_library(quarvel_settings_view
    PanelSupport.cpp PanelSupport.h
    Controls.cpp Controls.h
    PlaceholderComboBox.cpp PlaceholderComboBox.h
    System.cpp System.h
    IVSettings.cpp IVSettings.h
    LifetimeSettings.cpp LifetimeSettings.h
    DeviceSettings.cpp DeviceSettings.h
    SaveDataSettings.cpp SaveDataSettings.h
    LINK Qt5::Widgets quarvel_common quarvel_files quarvel_widgets
    PRIVATE quarvel_models)
