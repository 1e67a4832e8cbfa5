parlan_test(test_platform_text_collation
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/collation_test.cpp
    LIBS parlan_text)
