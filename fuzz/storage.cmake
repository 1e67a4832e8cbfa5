parlan_fuzz(fuzz_compound_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_compound_file.cpp
    LIBS parlan_storage)
