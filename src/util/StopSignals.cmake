# What ends a program from outside (signals, the console's close, the session's end) as a Qt
# signal, shared by the window and quarvel-cli; the operating-system part in one platform file.
if(WIN32)
    set(quarvel_stop_signals_platform ${CMAKE_CURRENT_LIST_DIR}/StopSignals_win.cpp)
else()
    set(quarvel_stop_signals_platform ${CMAKE_CURRENT_LIST_DIR}/StopSignals_posix.cpp)
endif()
quarvel_unit_library(quarvel_stop_signals ${CMAKE_CURRENT_LIST_DIR}/StopSignals.h ${quarvel_stop_signals_platform}
    LINK Qt5::Core)
