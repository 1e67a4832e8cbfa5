parlan_test(test_platform_registry
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/text_format_test.cpp
    LIBS parlan_registry
    SLOW_TESTS RegistryTest.ConcurrentWritersLoseNothingAndReadersSeeWholeFiles)
