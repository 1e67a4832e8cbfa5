parlan_test(automation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_test.cpp
    LIBS parlan_ole_server parlan_text)
