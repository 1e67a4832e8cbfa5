parlan_test(test_gui_ole_bridge
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ole_bridge_test.cpp
    LIBS parlan_gui parlan_engine_fixture parlan_version)
