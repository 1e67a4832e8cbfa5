# The definition converted from the peer conjugator's French data, conjugated by the XML
# interpreter and compared with the peer's own tables (skipped where the peer is not installed).
parlan_test(test_bench_verbiste_definition
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/verbiste_definition_test.cpp
        ${PROJECT_SOURCE_DIR}/bench/verbiste_definition.cpp
    LIBS lexmon_xml_interpreter parlan_files parlan_text parlan_xml)
