parlan_test(test_platform_memory_large_blocks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/large_blocks_test.cpp
    LIBS parlan_memory)
