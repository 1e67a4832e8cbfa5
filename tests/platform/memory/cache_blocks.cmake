parlan_test(test_platform_memory_cache_blocks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cache_blocks_test.cpp
    LIBS parlan_memory)
