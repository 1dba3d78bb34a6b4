# Data files, save-path checks and the profile store.
quarvel_add_test(test_files
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/files/FilesTestSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/files/CsvWriterTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/files/ProfileStoreTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/files/FilePathCheckTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/files/DataFilesTest.cpp
    LIBS quarvel_files)
