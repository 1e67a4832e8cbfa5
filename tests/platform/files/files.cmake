parlan_test(atomic_file_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
    LIBS parlan_files)
