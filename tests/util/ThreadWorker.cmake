quarvel_add_test(test_thread_worker SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadWorkerTest.cpp LIBS quarvel_worker)
