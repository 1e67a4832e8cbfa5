parlan_test(test_platform_text_convert
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/convert_test.cpp
    LIBS parlan_text)
