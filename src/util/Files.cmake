# Data files, save-path checks and the settings-profile store (library quarvel_files).
set(quarvel_files_platform)
if(WIN32)
    list(APPEND quarvel_files_platform ${CMAKE_CURRENT_LIST_DIR}/DurableSync_win.cpp)
else()
    list(APPEND quarvel_files_platform ${CMAKE_CURRENT_LIST_DIR}/DurableSync_posix.cpp)
endif()

quarvel_unit_library(quarvel_files
    ${CMAKE_CURRENT_LIST_DIR}/FileFunctions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileFunctions.h
    ${CMAKE_CURRENT_LIST_DIR}/FilePathCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilePathCheck.h
    ${CMAKE_CURRENT_LIST_DIR}/IniStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IniStore.h
    ${CMAKE_CURRENT_LIST_DIR}/DataFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/DurableSync.h
    ${quarvel_files_platform}
    LINK quarvel_common Qt5::Core
)
