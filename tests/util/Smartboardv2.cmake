set(smartboard_test_sources ${CMAKE_CURRENT_LIST_DIR}/Smartboardv2Test.cpp)
# Against the simulated test system once it is part of the tree.
if(EXISTS ${PROJECT_SOURCE_DIR}/tests/support/SimulatorFixture.h AND TARGET quarvel-sim)
    list(APPEND smartboard_test_sources ${CMAKE_CURRENT_LIST_DIR}/Smartboardv2SimTest.cpp)
endif()
quarvel_add_test(test_smartboardv2
    SOURCES ${smartboard_test_sources}
    LIBS quarvel_board quarvel_link_test_peers)
if(TARGET quarvel-sim)
    add_dependencies(test_smartboardv2 quarvel-sim)
endif()
