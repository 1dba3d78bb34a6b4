# Test board control and the SMU channel's commands: free operations on an open instrument handle.
add_library(quarvel_board STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Smartboardv2.cpp ${CMAKE_CURRENT_LIST_DIR}/Smartboardv2.h
    ${CMAKE_CURRENT_LIST_DIR}/SmuCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/SmuCommands.h)
target_include_directories(quarvel_board PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quarvel_board PUBLIC quarvel_quellith quarvel_common PRIVATE quarvel_warnings)
