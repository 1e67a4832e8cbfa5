parlan_test(test_platform_automation
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_test.cpp
    LIBS parlan_ole_server parlan_text)
