parlan_test(test_platform_text_ascii
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ascii_test.cpp
    LIBS parlan_text)
