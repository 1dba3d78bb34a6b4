quarvel_add_test(test_smartboardv2
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Smartboardv2Test.cpp ${CMAKE_CURRENT_LIST_DIR}/Smartboardv2SimTest.cpp
    LIBS quarvel_board quarvel_link_test_peers)
add_dependencies(test_smartboardv2 quarvel-sim)
