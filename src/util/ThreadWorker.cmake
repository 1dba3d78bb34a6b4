# Background worker: runs one function on a QThreadPool thread and reports through signals.
add_library(quarvel_worker STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ThreadWorker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadWorker.h
)
target_include_directories(quarvel_worker PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_worker PUBLIC Qt5::Core quarvel_common PRIVATE quarvel_warnings)
