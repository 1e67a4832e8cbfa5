# The web information box against a tiny HTTP server of the test's own on the loopback, and
# the plain pieces beside it: the query, the answer scan, the endpoint and the connection check.
parlan_test(test_desktop_webinfo
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/http_stub_server.h
        ${CMAKE_CURRENT_LIST_DIR}/http_stub_server.cpp
        ${CMAKE_CURRENT_LIST_DIR}/url_opener.h
        ${CMAKE_CURRENT_LIST_DIR}/webinfo_test.cpp
    LIBS freeparlan_test_main freeparlan_webinfo parlan_gui Qt6::Test)
set_target_properties(test_desktop_webinfo PROPERTIES AUTOMOC ON)
target_include_directories(test_desktop_webinfo PRIVATE ${PROJECT_SOURCE_DIR})
