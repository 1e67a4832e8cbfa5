parlan_test(test_platform_files_atomic_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
    LIBS parlan_files)
