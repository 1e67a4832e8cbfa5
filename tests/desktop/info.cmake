# The language information page: its text over object models of the test's own and the real
# engines, and the "Info" tab that writes and shows it.
parlan_test(test_desktop_info
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/stub_dispatch.h
        ${CMAKE_CURRENT_LIST_DIR}/stub_dispatch.cpp
        ${CMAKE_CURRENT_LIST_DIR}/info_page_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/info_frame_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/http_stub_server.h
        ${CMAKE_CURRENT_LIST_DIR}/http_stub_server.cpp
    LIBS freeparlan_test_main freeparlan_app parlan_engine_fixture parlan_text Qt6::Test
    SLOW_TESTS InfoFrameTest.*)
set_target_properties(test_desktop_info PROPERTIES AUTOMOC ON)
add_dependencies(test_desktop_info freeparlan)
