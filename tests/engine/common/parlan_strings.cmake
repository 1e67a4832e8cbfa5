parlan_test(test_engine_common_parlan_strings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/parlan_strings_test.cpp
    LIBS parlan_strings parlan_text)
