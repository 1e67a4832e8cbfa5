parlan_test(ascii_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ascii_test.cpp
    LIBS parlan_text)
