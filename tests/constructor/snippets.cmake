# The snippet aid: its text functions, the snippets loaded by the XML engine, and the window.
parlan_test(test_constructor_xmlsnippets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_snippets_test.cpp
    LIBS parlan6qpm_xmlsnippets parlan_xml)
parlan_test(test_constructor_snippets_engine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/snippets_engine_test.cpp
    LIBS parlan6qpm_xmlsnippets parlan_engine_fixture parlan_text Qt6::Gui)
parlan_test(test_constructor_xmlform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_form_test.cpp
    LIBS parlan6qpm_snippets parlan6qpm_test_main Qt6::Test)
