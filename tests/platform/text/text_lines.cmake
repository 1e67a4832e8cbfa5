parlan_test(test_platform_text_lines
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_lines_test.cpp
    LIBS parlan_text)
