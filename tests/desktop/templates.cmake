# The user templates on real widgets: the "Add template" dialog, and the conjugation view in
# template mode with its template menu over the real XML engine and the Spanish sample.
parlan_test(test_desktop_templates
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/dialog_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/add_template_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/wordframe_templates_test.cpp
    LIBS freeparlan_test_main freeparlan_app parlan_engine_fixture Qt6::Test
    SLOW_TESTS WordFrameTemplatesTest.*)
set_target_properties(test_desktop_templates PROPERTIES AUTOMOC ON)
add_dependencies(test_desktop_templates freeparlan)
