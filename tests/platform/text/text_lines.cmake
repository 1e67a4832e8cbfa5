parlan_test(text_lines_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_lines_test.cpp
    LIBS parlan_text)
