# Writing tense tables, with the reference writer of the test tree for comparison.
parlan_bench(bench_tense_html
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/bench_tense_html.cpp
        ${PROJECT_SOURCE_DIR}/tests/engine/xml/interpreter_reference.cpp
    LIBS lexmon_xml_interpreter)
target_include_directories(bench_tense_html PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/xml)
