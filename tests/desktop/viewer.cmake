# The page viewer: its link protocol as plain functions, the frame on real widgets offscreen.
parlan_test(test_desktop_viewer
    SOURCES link_protocol_test.cpp browser_frame_test.cpp url_opener.h
        dialog_fixture.cpp http_stub_server.h http_stub_server.cpp data_folder_test.cpp
    LIBS freeparlan_test_main freeparlan_app parlan_engine_fixture Qt6::Test
    SLOW_TESTS BrowserFrameTest.* DataFolderTest.*)
set_target_properties(test_desktop_viewer PROPERTIES AUTOMOC ON)
add_dependencies(test_desktop_viewer freeparlan)
