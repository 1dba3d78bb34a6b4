# Helpers that keep the build explicit: every unit, part and test folder is named in a list, and a
# name whose file is missing stops configuration with a message that names the file.

# quarvel_require_file(<path> <what>): FATAL_ERROR naming <path> when it does not exist.
function(quarvel_require_file path what)
    if(NOT EXISTS ${path})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
        message(FATAL_ERROR "Missing ${rel} (${what}): the build lists it, so it must exist")
    endif()
endfunction()

# quarvel_add_subdirectories(<dir>...): add_subdirectory for each folder (relative to the current
# source folder), each of which must hold a CMakeLists.txt.
macro(quarvel_add_subdirectories)
    foreach(_quarvel_dir ${ARGN})
        quarvel_require_file(${CMAKE_CURRENT_SOURCE_DIR}/${_quarvel_dir}/CMakeLists.txt
            "build folder ${_quarvel_dir}")
        add_subdirectory(${_quarvel_dir})
    endforeach()
endmacro()

# quarvel_include_parts(<Part>...): include <Part>.cmake from the current source folder. Folders
# shared by several independent parts list them here, one per line. A macro, so that each part's
# targets and variables land in the folder's scope as if written there.
macro(quarvel_include_parts)
    foreach(_quarvel_part ${ARGN})
        quarvel_require_file(${CMAKE_CURRENT_SOURCE_DIR}/${_quarvel_part}.cmake "build part ${_quarvel_part}")
        include(${CMAKE_CURRENT_SOURCE_DIR}/${_quarvel_part}.cmake)
    endforeach()
endmacro()

# quarvel_unit_library(<target> <source>... [LINK <public dependency>...] [PRIVATE <private dependency>...])
# A unit's static library: sources relative to the current source folder, headers found from src/
# ("quellith/Device.h"), project warnings as errors.
function(quarvel_unit_library target)
    cmake_parse_arguments(ARG "" "" "LINK;PRIVATE" ${ARGN})
    if(NOT ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quarvel_unit_library(${target}): no sources")
    endif()
    add_library(${target} STATIC ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE} quarvel_warnings)
endfunction()
