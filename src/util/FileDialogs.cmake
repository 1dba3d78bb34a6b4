#The dialogs that go with the file utilities : the directory chooser and the profile name and
#delete questions(library quarvel_file_dialogs; widgets, unlike quarvel_files).
add_library(quarvel_file_dialogs STATIC ${CMAKE_CURRENT_LIST_DIR} /
            FileDialogs.cpp ${CMAKE_CURRENT_LIST_DIR} / FileDialogs.h)
    target_include_directories(quarvel_file_dialogs PUBLIC ${PROJECT_SOURCE_DIR} / src)
        target_link_libraries(quarvel_file_dialogs PUBLIC quarvel_files Qt5::Widgets PRIVATE quarvel_warnings)
