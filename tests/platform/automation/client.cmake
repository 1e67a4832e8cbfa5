parlan_test(test_platform_automation_client
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_test.cpp
    LIBS parlan_ole_server parlan_registry parlan_text)
