# The dialogs that go with the file utilities: the directory chooser and the profile name and
# delete questions (library quarvel_file_dialogs; widgets, unlike quarvel_files).
quarvel_unit_library(quarvel_file_dialogs
    ${CMAKE_CURRENT_LIST_DIR}/FileDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileDialogs.h
    LINK quarvel_files Qt5::Widgets
)
