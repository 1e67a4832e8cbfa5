# The snippet aid: its text functions, the snippets loaded by the XML engine, and the window.
parlan_test(parlan6qpm_xmlsnippets_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_snippets_test.cpp
    LIBS parlan6qpm_xmlsnippets parlan_xml)
parlan_test(parlan6qpm_snippets_engine_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/snippets_engine_test.cpp
    LIBS parlan6qpm_xmlsnippets parlan_engine_fixture parlan_text Qt6::Gui)
parlan_test(parlan6qpm_xmlform_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_form_test.cpp
    LIBS parlan6qpm_snippets parlan6qpm_test_main Qt6::Test)
