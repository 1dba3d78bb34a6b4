# Script mode (cmake -P): fails when a C++ source of the tree does not follow .clang-format.
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<checkout> -P cmake/CheckFormat.cmake
# Every .cpp and .h file under the project's code folders is checked, so a new file is covered
# without being listed anywhere.
if(NOT CLANG_FORMAT OR NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckFormat.cmake needs -DCLANG_FORMAT=... and -DSOURCE_DIR=...")
endif()
set(folders src sim cli tests bench fuzz gallery)
set(sources)
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "No sources found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run -Werror ${sources}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Files above do not follow .clang-format; fix them with: clang-format -i <file>")
endif()
message(STATUS "${count} files follow .clang-format")
