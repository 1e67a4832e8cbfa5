# The generated French-like definition of the benchmarks, conjugated by the XML interpreter.
parlan_test(test_bench_french_like_definition
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/french_like_definition_test.cpp
        ${PROJECT_SOURCE_DIR}/bench/french_like_definition.cpp
    LIBS lexmon_xml_interpreter parlan_files parlan_text)
