parlan_test(test_platform_text_flaws
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_flaws_test.cpp
    LIBS parlan_text)
