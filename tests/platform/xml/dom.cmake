parlan_test(test_platform_xml_dom
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dom_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dom_budget_test.cpp
    LIBS parlan_xml parlan_text
    SLOW_TESTS DomBudgets.FileAtTheLimitIsRead)

# The compact tree against libxml2's own tree, over samples, generated definitions, a table of
# tricky documents and random ones.
find_package(LibXml2 REQUIRED)
parlan_test(test_platform_xml_dom_differential
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dom_differential_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dom_reference.cpp
            ${PROJECT_SOURCE_DIR}/bench/french_like_definition.cpp
            ${PROJECT_SOURCE_DIR}/bench/generated_definition.cpp
    LIBS parlan_xml parlan_text parlan_files LibXml2::LibXml2
    SLOW_TESTS DomDifferential.TrickyDocumentsAnswerAsTheLibxmlTree)
target_compile_definitions(test_platform_xml_dom_differential
    PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
