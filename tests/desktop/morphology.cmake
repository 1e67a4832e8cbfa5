# The find-infinitive pane over a morphology of the test's own: no engine implements one.
parlan_test(test_desktop_morphology
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/stub_dispatch.h
        ${CMAKE_CURRENT_LIST_DIR}/stub_dispatch.cpp
        ${CMAKE_CURRENT_LIST_DIR}/morphology_frame_test.cpp
    LIBS freeparlan_test_main freeparlan_app parlan_text Qt6::Test)
