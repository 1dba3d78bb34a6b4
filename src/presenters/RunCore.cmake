# What the window's presenters and quarvel-cli share below them, free of widgets: the message sink,
# the save sequence with its messages, and the control of one run on a worker.
add_library(quarvel_run_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FileWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileWriter.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageSink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageSink.h
    ${CMAKE_CURRENT_LIST_DIR}/SaveFlow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveFlow.h
    ${CMAKE_CURRENT_LIST_DIR}/RunControl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunControl.h
)
target_include_directories(quarvel_run_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_run_core
    PUBLIC quarvel_files quarvel_worker quarvel_common Qt5::Core
    PRIVATE quarvel_warnings)
