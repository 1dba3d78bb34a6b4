quarvel_add_test(test_zelvan_widgets GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelvanWidgetsTest.cpp
    LIBS quarvel_widgets)
# With the compiled-in style sheet present, the sizes it imposes are checked too.
if(TARGET quarvel_zelvanrc)
    target_link_libraries(test_zelvan_widgets PRIVATE quarvel_zelvanrc)
    target_compile_definitions(test_zelvan_widgets PRIVATE QUARVEL_HAVE_RESOURCES)
endif()
