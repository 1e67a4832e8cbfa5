parlan_test(parlan_strings_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/parlan_strings_test.cpp
    LIBS parlan_strings parlan_text)
