# The page editors and the table dialog on real widgets.
parlan_test(test_constructor_editor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_editor_test.cpp
    LIBS parlan6qpm_editor parlan6qpm_project parlan6qpm_test_main parlan_text Qt6::Test
        Qt6::Network Qt6::WebEngineWidgets
    SLOW_TESTS PageEditor.*)
